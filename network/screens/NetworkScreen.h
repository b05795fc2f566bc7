#pragma once
// The lobby's screen 'mpNW': the players online, the lobby's tables, the
// player's own table with its buttons, the lobby chat, the news and the
// status line. The screen's controller hands everything to the session's
// lobby control, which keeps the lobby interface and the chat in step with
// the lobby.
#include "EngTypes.h"
#include "NetworkControl.h"
#include "ScreenLayouts.h"

class MWinScreens;

enum NetworkMember
{
    NETWORK_PLAYERS_TEXT,
    NETWORK_PLAYERS,
    NETWORK_REPORT_PLAYER,
    NETWORK_PLAYERS_INFO,
    NETWORK_INFO,
    NETWORK_STATUS,
    NETWORK_GAMES_TEXT,
    NETWORK_GAMES,
    NETWORK_JOIN_GAME,
    NETWORK_CREATE_GAME,
    NETWORK_GAME_TEXT,
    NETWORK_GAME_BG,
    NETWORK_GAME_PLAYERS,
    NETWORK_GAME_INVITE,
    NETWORK_GAME_START,
    NETWORK_GAME_END,
    NETWORK_SLEEP,
    NETWORK_SLEEP_INFO,
    NETWORK_CHAT_TITLE_TEXT,
    NETWORK_CHAT_TEXTS,
    NETWORK_CHAT_SEND,
    NETWORK_CHAT_ENTRY,
    NETWORK_CHAT_INFO,
    NETWORK_NUM_MEMBERS
};

class NetworkCollectionController : public ScreenPointers<NETWORK_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit NetworkCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
};

class NetworkCC : public NetworkCollectionController, public NetworkScreenLink
{
  public:
    explicit NetworkCC(MWinScreens* screens) : NetworkCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void ClearPointers() override;

    // The lobby control's view of the screen.
    MWinButton* GetButton(const char* id) override;
    MWinTabPanel* GetChatPanel() override;
    void ReleaseScreen() override;
    void SetTitle(const char* title) override;
    bool IsBackButton(const MWinButton* button) override;
    bool IsHelpButton(const MWinButton* button) override;
    using ScreenLayoutController::GetButton;

  private:
    NetworkControl* Control();
};
