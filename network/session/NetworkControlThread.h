#pragma once
// The lobby's worker thread: it owns the lobby client, ticks it every 10 ms
// while something is under way, logs in when the main thread asks, and passes
// the client's events on to the lobby control. With nothing under way it rests
// until the client's next timer (at most two seconds), woken at once by a packet
// arriving on the client's peer and by the main thread's requests. Made and
// destroyed by the lobby control on the main thread.
#include <atomic>
#include <memory>
#include <mutex>

#include "EngThread.h"
#include "MpSystem.h"

class GameRegistry;
class NetworkControl;

enum _NetworkControlThreadState
{
    NCT_STATE_LOGGED_OUT = 0,
    NCT_STATE_NEED_LOGIN = 1,
    NCT_STATE_LOGGED_IN = 2,
    NCT_STATE_LOGIN_FAILED = 3,
    NCT_STATE_AWAIT_EXIT = 4,
};

// The note of a state ("NCT> State: LOGGED IN"), null for an unknown value.
const char* NetworkControlThreadStateText(int state);

class NetworkControlThread : public EngThread
{
  public:
    NetworkControlThread(GameRegistry* game, NetworkControl* networkControl, const char* threadName,
                         char oldNetworkSystem, char logNotes, int debugLevel, int verboseLevel, char lobbyVerbose,
                         char lobbyPeerVerbose, char threadValue);
    ~NetworkControlThread() override;

    char InitCB() override;
    char TickCB() override;
    void ExitCB(char exitRequestedByOwner) override;

    // Main thread.
    bool SetupMpSystem();
    bool RequestLogin();
    // Waits for a tick in progress (a login blocks for its whole length), so
    // that the two threads never use the lobby peer at once.
    void Logout();
    bool IsUserLoggedIn();
    // Tells the lobby client how the handed-over table's game began, between
    // two of its ticks.
    void GameHasStarted(bool ok);
    void StopProcessing() { initialised = 0; }
    // Replaces the lobby client's user record between two ticks. A login in
    // progress reads the record for its whole length: the record then stays
    // as it is (false).
    bool ReplaceUserInfo(const _MpSystemUserInfo& fresh);

    // Either thread.
    void SetState(int newState);
    int GetState() const { return state.load(); }
    MpSystem* GetMpSystem() { return mpSystem; }
    _MpSystemUserInfo* GetUserInfo() { return &userInfo; }

    // The lobby client's callbacks; the context is this object.
    static void UserLoggedInOrOutCB_Static(void* context, int loggedOut);
    static void GotoListScreenCB_Static(void* context);
    static void IncomingChatTextCB_Static(void* context, const char* name, const char* text);
    static void PlaySoundCB_Static(void* context, int sound);
    static void WakeUpIfAsleepCB_Static(void* context);
    static _MpSystemConnectedGame* GetConnectedGameForStartingCB_Static(void* context, char create, char started,
                                                                        char release);
    static void ConnectionCompleteCB_Static(void* context);

    void UserLoggedInOrOutCB(int loggedOut);
    void GotoListScreenCB();
    void IncomingChatTextCB(const char* name, const char* text);
    void PlaySoundCB(int sound);
    void WakeUpIfAsleepCB();
    _MpSystemConnectedGame* GetConnectedGameForStartingCB(char create, char started, char release);
    void ConnectionCompleteCB();

  private:
    GameRegistry* game;
    NetworkControl* networkControl;
    MpSystem* mpSystem;
    std::atomic<char> initialised;
    std::atomic<int> state;
    _MpSystemUserInfo userInfo;
    _MpSystemUserInfo* userInfoPointer;
    char logNotes;
    double nextTickNote;
    // Held by a tick from start to end, and by the main thread's logout.
    std::mutex tickLock;
    // What the lobby client's waker reaches: this thread until it goes. A
    // peer handed on to the game may keep the waker a little longer.
    struct WakeTarget
    {
        std::mutex lock;
        EngThread* thread = nullptr;
    };
    std::shared_ptr<WakeTarget> wakeTarget;
};
