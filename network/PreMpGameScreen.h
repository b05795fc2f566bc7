#pragma once
// The network game's pre-game screen, so far without a page of its own: it
// installs its callbacks into the peer session and answers them without
// drawing. The session's server vars are the match record; the settings
// block is the player's game length and muggins choices.
#include <memory>

#include "CribMpMessages.h"
#include "ScreenLayouts.h"

class CribMpSession;
class MpPreGameControl;

class PreMpGameCollectionController : public EmptyPageController
{
  public:
    explicit PreMpGameCollectionController(MWinScreens* screens);

  protected:
    void Leave() override;
};

#define PRE_MP_GAME_SCREEN_ID ENG_FOURCC('P', 'R', 'M', 'P')
#define PAUSED_MP_GAME_SCREEN_ID ENG_FOURCC('P', 'S', 'M', 'P')

#define PRE_MP_GAME_SETTINGS_SIZE 2

class PreMpGameCC : public PreMpGameCollectionController
{
  public:
    explicit PreMpGameCC(MWinScreens* screens);
    ~PreMpGameCC() override;

    // Needs the cribbage game ("No cribbage.") and the player's account ("No account.").
    bool SetupCallbacks(MpPreGameControl* session);

    static bool InitAndStartScreen(MpPreGameControl* session, void* context);
    static void SetupButtonsCB(MpPreGameControl* session, void* context);
    static void UpdateButtons(MpPreGameControl* session, void* context);
    static void ButtonsClearedCB(MpPreGameControl* session, void* context);
    static bool GetOrFillServerVarsInNetworkFormat(MpPreGameControl* session, char mode, void** data,
                                                   EngUInt32* size, void* context);
    static bool FillPlayerSettings(MpPreGameControl* session, void* buffer, EngUInt32* size, void* context);
    static bool StartGame(MpPreGameControl* session, void* context);
    static void ReturnToScreenCB(MpPreGameControl* session, void* context);
    static void GraphicsBeingCreatedOrDestroyedCB(MpPreGameControl* session, char created, void* context);
    static bool LocalPlayerWaitedOnCB(MpPreGameControl* session, char questionVoid, void* context);
    static void GameEndedFromPlayerLeavingCB(MpPreGameControl* session, int player, int reason, void* context);
    static void DisconnectedFromGameCB(MpPreGameControl* session, int reason, const char* text, void* context);

    // The local player quits the match (the program is closing): the session
    // ends and the match record is cleared.
    void LeaveMatch();
    // The computer went to sleep (1) or woke (0): the session tells the others.
    void SetLocalPlayerSuspended(char suspended);

    // The match record as the host keeps it (machine order).
    const _MpGameVars& GetGameVars() const { return m_vars; }
    void ClearGameVars();

  private:
    GameRegistry* Registry();
    // The match is over: the game lets go of the session's messages.
    void EndMatch(MpPreGameControl* session);
    MpPreGameControl* Session();

    _MpGameVars m_vars;
    // The game's messages over the session while a match runs.
    std::unique_ptr<CribMpSession> m_transport;
};
