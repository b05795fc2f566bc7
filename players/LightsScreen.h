#pragma once
// The light options page: the ambient level, one directional or one point
// light, its colour (four fixed ones or the player's own) and the point
// light's position and height. Every change goes straight into the player's
// options and to the scene, which lights the table with it at once; in the
// menus it is only stored, and the preview frame (drawn by the cameras page)
// shows the board unlit.
#include "ScreenLayouts.h"

class LightsCollectionController : private ScreenPointers<13>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_AMBIENT_LEVEL_TEXT,
        M_AMBIENT_LEVEL,
        M_SYSTEM_TEXT,
        M_SYSTEM,
        M_COLOUR_SET_TEXT,
        M_COLOUR_SET,
        M_CUSTOM_COLOUR,
        M_POS_SET_TEXT,
        M_POS_SET,
        M_HEIGHT_TEXT,
        M_HEIGHT,
        M_RENDER_BG,
        M_NUM
    };
    explicit LightsCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
    MWinButton* RenderBg() const { return GetButton(M_RENDER_BG); }
};

class LightsCC : public LightsCollectionController
{
  public:
    explicit LightsCC(MWinScreens* screens) : LightsCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    void ApplyLights();
    void CustomColourCB();
    void SliderCB();
    void BackCB();
};

const char* LightsControlGetSystemListStringsCB(int entry, MWinButton* button, void* user);
const char* LightsControlGetColourListStringsCB(int entry, MWinButton* button, void* user);
const char* LightsControlGetPosListStringsCB(int entry, MWinButton* button, void* user);
