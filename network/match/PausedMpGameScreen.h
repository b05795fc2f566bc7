#pragma once
// The paused network game ('PSMP'), opened from the table's menu while a
// network game is on: back to the table, resynchronise a frozen game, end or
// quit it through the session's own popup, the logs, the options, and the
// size and fade of the chat texts.
#include "ScreenLayouts.h"

class MpPreGameControl;

enum PausedMpGameMember
{
    PAUSEDMP_BG,
    PAUSEDMP_RESUME,
    PAUSEDMP_SYNC,
    PAUSEDMP_QUIT_GAME,
    PAUSEDMP_LOGS,
    PAUSEDMP_OPTIONS,
    PAUSEDMP_PICS,
    PAUSEDMP_CHAT_SIZE,
    PAUSEDMP_CHAT_ALPHA,
    PAUSEDMP_CHAT_INFO,
    PAUSEDMP_NUM_MEMBERS
};

class PausedMpGameCollectionController : public ScreenPointers<PAUSEDMP_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    PausedMpGameCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
};

class PausedMpGameCC : public PausedMpGameCollectionController
{
  public:
    explicit PausedMpGameCC(MWinScreens* screens);

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void ResumeGame();
    void OptionsCB();
    void LogsCB();
    void SyncCB();
    void UpdateChatTextsCB();
    void EndOrQuitGameCB();
    // End / Quit is offered while no end or leave vote is on; looked at only
    // when the screen starts.
    void UpdateQuitButton();
    // The session's popup was answered: back to the table unless the screen
    // has changed meanwhile.
    static void AfterEndOrQuitPopup(MpPreGameControl* session, void* context);

  private:
    MpPreGameControl* Session();
};
