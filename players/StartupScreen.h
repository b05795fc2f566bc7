#pragma once
// The start-up page of the options: whether the current player loads by
// itself at the next start, and whether the start-up settings window opens
// at every start (a display setting, whose file is rewritten at once).
#include "ScreenLayouts.h"

class StartupCollectionController : private ScreenPointers<6>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_ALWAYS_START_TEXT,
        M_ALWAYS_START,
        M_ALWAYS_START_INFO,
        M_SHOW_RES_WIN_TEXT,
        M_SHOW_RES_WIN,
        M_NUM
    };
    explicit StartupCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
};

class StartupCC : public StartupCollectionController
{
  public:
    explicit StartupCC(MWinScreens* screens) : StartupCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
};
