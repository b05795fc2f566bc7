#pragma once
// Three small full-screen pages: help ("HELP", a framed page with an empty
// script area), pause ("PAUS", "GAME PAUSED" with Resume) and the message
// page ("POPU", which closes the screens as soon as it starts); and the
// callback that finishes a screen reached from the menus or from the game.
#include "MainScreen.h"
#include "ScreenLayouts.h"

class Game;

enum HelpMember
{
    HELP_BG,
    HELP_TITLE,
    HELP_SCRIPT,
    HELP_DONE,
    HELP_NUM_MEMBERS
};

enum PauseMember
{
    PAUSE_DONE,
    PAUSE_BG,
    PAUSE_NUM_MEMBERS
};

enum PopupMember
{
    POPUP_FRAME1,
    POPUP_TITLE,
    POPUP_TEXT,
    POPUP_OK,
    POPUP_SHOWAGAIN,
    POPUP_NUM_MEMBERS
};

// Back one screen from the menus (and from the player screens, which have no
// game to go back to); from the game, the screens end and the table returns.
void HelpDoneCB(Game* game);

class HelpCollectionController : private ScreenPointers<HELP_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit HelpCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The rows, with the script area made as a script button.
    char CreateCollection(MWin* mwin) override;
};

class HelpCC : public HelpCollectionController
{
  public:
    explicit HelpCC(MWinScreens* screens) : HelpCollectionController(screens) {}
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
};

class PauseCollectionController : private ScreenPointers<PAUSE_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit PauseCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
};

class PauseCC : public PauseCollectionController
{
  public:
    explicit PauseCC(MWinScreens* screens) : PauseCollectionController(screens) {}
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
};

class PopupCollectionController : private ScreenPointers<POPUP_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit PopupCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The rows, the text with its second line.
    char CreateCollection(MWin* mwin) override;
};

class PopupCC : public PopupCollectionController
{
  public:
    explicit PopupCC(MWinScreens* screens) : PopupCollectionController(screens) {}
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

  private:
    void Close();
};
