#pragma once
// The camera presets page: the ten cameras through which the table is seen,
// each eight numbers of the player's options moved by sliders and applied to
// the view at once. Inside the options screen in the menus a frame on the
// right shows the board through the edited camera (the lights page borrows
// it); at the table the game's own view behind the page shows each change.
#include "EngDevice.h"
#include "ScreenLayouts.h"

struct _CameraPreset;

// The player's cameras 1 to 10; the presets after them belong to the previews.
#define CAMERAS_NUM_PLAYER_CAMERAS 10

class CamerasCollectionController : private ScreenPointers<17>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_CAMERA_TEXT,
        M_CURRENT,
        M_RESTORE,
        M_FROM_X,
        M_CENTER_FROM_X,
        M_FROM_Y,
        M_FROM_Z,
        M_SIDE,
        M_CENTER_SIDE,
        M_DISTANCE,
        M_HEIGHT,
        M_FOV,
        M_FOV_DEFAULT,
        M_ASPECT,
        M_ASPECT_DEFAULT,
        M_RENDER_BG,
        M_NUM
    };
    explicit CamerasCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
    MWinButton* Current() const { return GetButton(M_CURRENT); }
    MWinButton* RenderBg() const { return GetButton(M_RENDER_BG); }
};

class CamerasCC : public CamerasCollectionController
{
  public:
    explicit CamerasCC(MWinScreens* screens);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // The game turns the side row on before the device is made.
    void SetSideEnabled(bool on) { m_side_enabled = on ? 1 : 0; }
    bool IsSideEnabled() const { return m_side_enabled != 0; }
    void UpdateButtons();
    void SetupSliders(_CameraPreset* preset);
    void UpdatePreviewViewport();
    const _EngViewport& GetPreviewViewport() const { return m_preview; }

  private:
    // The preset in use; a stored camera outside 0-9 is taken back to 0 first.
    _CameraPreset* CurrentPreset();
    void LayOutSideRows();
    void ApplyCamera();
    // A slider's range: the table's, stopped where the table would stop
    // being usable with the preset's other values as they are.
    void SetSliderRange(_CameraPreset* preset, int member);
    void RangeOtherSliders(int moved);

    _EngViewport m_preview;
    EngUInt8 m_side_enabled = 0;
    float m_center_width = 0;
    bool m_binding = false;
};

// "1" to "10" for entries 0 to 9, "-" for any other.
const char* CamerasControlGetCameraListStringsCB(int entry, MWinButton* button, void* user);

// The preview's viewport from its frame's drawn rectangle in the 640 x 480
// design space: 4 units inside the frame, scaled to a screen of the given
// size in whole pixels, and mapped into the renderer's current viewport when
// that is not the whole screen.
void CamerasPreviewViewportFromFrame(const _Dimension* frame, int screen_width, int screen_height,
                                     const _EngViewport* current, _EngViewport* out);
