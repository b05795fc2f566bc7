// The lobby's worker thread.
#include "NetworkControlThread.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMisc.h"
#include "NetworkControl.h"
#include "NetworkRegistry.h"
#include "PlatClock.h"

// Runs the lobby client on a worker thread and carries traffic between it and the lobby control.
// Setup, logout and changes of the user record take tickLock, which TickCB holds for its whole
// length, so they fall between two ticks. A login is only a change of the atomic state:
// RequestLogin sets it, and the next tick does the work and reports how it ended. Events go the
// other way, from the client through a static function with this object as context, then a member,
// to the control. The texts below are indexed by state, so their order must follow the enum.
static const char* const k_stateTexts[] = {"NCT> State: LOGGED OUT", "NCT> State: NEED LOGIN", "NCT> State: LOGGED IN",
                                           "NCT> State: LOGIN FAILED", "NCT> State: AWAIT EXIT"};

const char* NetworkControlThreadStateText(int state)
{
    // Both ends are checked because the value is used as an index: 4 gives the last text, while -1
    // and 5 give null.
    return state >= 0 && state <= NCT_STATE_AWAIT_EXIT ? k_stateTexts[state] : nullptr;
}

NetworkControlThread::NetworkControlThread(GameRegistry* gameArg, NetworkControl* networkControlArg,
                                           const char* threadName, char oldNetworkSystem, char logNotesArg,
                                           int debugLevel, int verboseLevel, char lobbyVerbose, char lobbyPeerVerbose,
                                           char threadValue)
    : EngThread(threadName, debugLevel, threadValue), game(gameArg), networkControl(networkControlArg),
      mpSystem(nullptr), initialised(0), state(NCT_STATE_LOGGED_OUT), userInfoPointer(&userInfo), logNotes(logNotesArg),
      nextTickNote(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    DebugAssert(networkControl != nullptr, ENG_FN, "No nc");
    memset(&userInfo, 0, sizeof(userInfo));
    char name[MPS_NAME_SIZE];
    snprintf(name, sizeof(name), "%s:NCT", game ? NetworkView(game)->GetName() : "");
    // The nothrow form gives null when memory is out. The constructor then leaves before any
    // callback or wakeTarget is set, which is why the other methods test mpSystem and the
    // destructor tests wakeTarget.
    mpSystem = new (std::nothrow) MpSystem(name, oldNetworkSystem, verboseLevel, lobbyVerbose, lobbyPeerVerbose);
    DebugAssert(mpSystem != nullptr, ENG_FN, "No memory");
    if (!mpSystem) return;
    mpSystem->userLoggedInOrOutCB = {UserLoggedInOrOutCB_Static, this};
    mpSystem->gotoListScreenCB = {GotoListScreenCB_Static, this};
    mpSystem->incomingChatTextCB = {IncomingChatTextCB_Static, this};
    mpSystem->playSoundCB = {PlaySoundCB_Static, this};
    mpSystem->wakeUpIfAsleepCB = {WakeUpIfAsleepCB_Static, this};
    mpSystem->getConnectedGameForStartingCB = {GetConnectedGameForStartingCB_Static, this};
    mpSystem->connectionCompleteCB = {ConnectionCompleteCB_Static, this};
    wakeTarget = std::make_shared<WakeTarget>();
    wakeTarget->thread = this;
    // The waker captures a shared copy of the target and not this object, so the lock and the
    // pointer stay valid for as long as the client or a peer keeps the waker.
    std::shared_ptr<WakeTarget> target = wakeTarget;
    mpSystem->SetThreadWaker(
        [target]
        {
            // Held across Wake, so the destructor cannot go on to tear the thread down while a
            // wake is still using it.
            std::lock_guard<std::mutex> hold(target->lock);
            if (target->thread) target->thread->Wake();
        });
}

NetworkControlThread::~NetworkControlThread()
{
    if (wakeTarget)
    {
        // Clearing the pointer first turns later wakes into nothing. The lock is released before
        // Destroy, so a worker that calls the waker while it winds down is not held up by this
        // thread.
        std::lock_guard<std::mutex> hold(wakeTarget->lock);
        wakeTarget->thread = nullptr;
    }
    // The worker must be gone before the client it ticks.
    Destroy(1);
    delete mpSystem;
    mpSystem = nullptr;
}

char NetworkControlThread::InitCB()
{
    if (logNotes) DebugNote("NCT> Init");
    initialised = 1;
    return 1;
}

char NetworkControlThread::TickCB()
{
    std::lock_guard<std::mutex> hold(tickLock);
    // InitCB sets the flag to 1 and StopProcessing clears it, so after that call a tick no longer
    // touches the client.
    if (initialised.load() != 1 || IsExiting())
    {
        if (logNotes) DebugNote("NCT> Not processing tick [%d].", (int)initialised.load());
        return 1;
    }
    if (logNotes > 1)
    {
        const double now = PlatClockNowSeconds();
        if (now >= nextTickNote)
        {
            // At most one note in five seconds: after one at 12.0 the next is due at 17.0.
            nextTickNote = now + 5.0;
            DebugNote("NCT> [%d] Tick", state.load());
        }
    }
    if (!mpSystem) return 1;
    mpSystem->ControlTick();
    // Read after ControlTick, so a user whom the client already has logged in is only recorded as
    // such and not logged in again.
    if (state.load() == NCT_STATE_NEED_LOGIN)
    {
        if (mpSystem->IsUserLoggedIn())
        {
            if (logNotes) DebugNote("NCT> User logged in so do not need to.");
            SetState(NCT_STATE_LOGGED_IN);
        }
        else if (mpSystem->ControlLoginUser(false))
        {
            SetState(NCT_STATE_LOGGED_IN);
        }
        else
        {
            // The control hears of the failure before the client exits. This is the one path on
            // which the tick returns 0.
            SetState(NCT_STATE_LOGIN_FAILED);
            mpSystem->Exit(false);
            return 0;
        }
    }
    // Nothing under way: rest until the client's next timer, unless a packet
    // or a request wakes the thread first.
    const double rest = mpSystem->RestSeconds();
    // The rest is in seconds and the tick's sleep in milliseconds. With a sleep of 10, a rest of
    // 0.5 counts as 500 and sets a pause, while 0.005 counts as 5 and leaves the usual sleep.
    if (rest * 1000.0 > GetTickSleepMs()) SetNextPause(rest);
    return 1;
}

void NetworkControlThread::ExitCB(char)
{
    if (logNotes) DebugNote("NCT> Exit(%d)", state.load());
}

bool NetworkControlThread::ReplaceUserInfo(const _MpSystemUserInfo& fresh)
{
    // Tested before the lock is taken: a login holds tickLock until it ends, so the caller gets
    // its false at once instead of waiting.
    if (state.load() == NCT_STATE_NEED_LOGIN) return false;
    std::lock_guard<std::mutex> hold(tickLock);
    userInfo = fresh;
    return true;
}

bool NetworkControlThread::SetupMpSystem()
{
    // The client is set up between two ticks, which read what it sets.
    std::lock_guard<std::mutex> hold(tickLock);
    if (!mpSystem || !mpSystem->ControlSetup(&userInfoPointer))
    {
        DebugError(ENG_FN, "MpSystemControlSetup() failed");
        return false;
    }
    if (logNotes) DebugNote("NCT> Setup MPS");
    return true;
}

bool NetworkControlThread::RequestLogin()
{
    if (!networkControl->CanUserLogin()) return false;
    // The state is set before the wake, so the woken tick finds the request.
    SetState(NCT_STATE_NEED_LOGIN);
    Wake();
    return true;
}

void NetworkControlThread::Logout()
{
    // A login that was asked for but not begun is simply dropped.
    int expected = NCT_STATE_NEED_LOGIN;
    // Done without the lock, so a waiting request is withdrawn before the next tick can see it. A
    // failed exchange writes the actual state into expected, which must therefore be set again
    // before the second try.
    if (!state.compare_exchange_strong(expected, NCT_STATE_LOGGED_OUT))
    {
        expected = NCT_STATE_LOGIN_FAILED;
        state.compare_exchange_strong(expected, NCT_STATE_LOGGED_OUT);
    }
    std::lock_guard<std::mutex> hold(tickLock);
    if (mpSystem)
    {
        if (!mpSystem->IsUserLoggedIn() && logNotes) DebugNote("NCT> Logout: User not logged in.");
        mpSystem->LogoutUser();
    }
    // Set last and under the lock, so it replaces whatever a login that was just finishing wrote,
    // and tells the control, which the exchanges above do not.
    SetState(NCT_STATE_LOGGED_OUT);
}

void NetworkControlThread::GameHasStarted(bool ok)
{
    {
        // The inner block releases the lock before Wake, so the woken tick need not wait for it.
        std::lock_guard<std::mutex> hold(tickLock);
        if (mpSystem) mpSystem->LobbyGameHasStarted(ok);
    }
    Wake();
}

bool NetworkControlThread::IsUserLoggedIn()
{
    return mpSystem && mpSystem->IsUserLoggedIn();
}

void NetworkControlThread::SetState(int newState)
{
    const char* text = NetworkControlThreadStateText(newState);
    if (!text)
        DebugNote("Unknown state: %d", newState);
    else if (logNotes)
        DebugNote("%s", text);
    // Stored before the control is told, so GetState already gives the new value there. Ticks and
    // Logout come here holding tickLock, which one thread cannot lock twice: ThreadStateChanged
    // must not call a method that takes it.
    state = newState;
    networkControl->ThreadStateChanged(this, newState);
}

// Ends in an open if, so the statement written after the macro runs when the context is null. That
// lets each callback choose its own return, plain or with a value. It declares self, so it fits
// once in a function.
#define NCT_CONTEXT(context)                                                                                           \
    NetworkControlThread* self = (NetworkControlThread*)(context);                                                     \
    DebugAssert(self != nullptr, ENG_FN, "No context");                                                                \
    if (!self)

void NetworkControlThread::UserLoggedInOrOutCB_Static(void* context, int loggedOut)
{
    NCT_CONTEXT(context) return;
    self->UserLoggedInOrOutCB(loggedOut);
}
void NetworkControlThread::GotoListScreenCB_Static(void* context)
{
    NCT_CONTEXT(context) return;
    self->GotoListScreenCB();
}
void NetworkControlThread::IncomingChatTextCB_Static(void* context, const char* name, const char* text)
{
    NCT_CONTEXT(context) return;
    self->IncomingChatTextCB(name, text);
}
void NetworkControlThread::PlaySoundCB_Static(void* context, int sound)
{
    NCT_CONTEXT(context) return;
    self->PlaySoundCB(sound);
}
void NetworkControlThread::WakeUpIfAsleepCB_Static(void* context)
{
    NCT_CONTEXT(context) return;
    self->WakeUpIfAsleepCB();
}
_MpSystemConnectedGame* NetworkControlThread::GetConnectedGameForStartingCB_Static(void* context, char create,
                                                                                   char started, char release)
{
    NCT_CONTEXT(context) return nullptr;
    return self->GetConnectedGameForStartingCB(create, started, release);
}
void NetworkControlThread::ConnectionCompleteCB_Static(void* context)
{
    NCT_CONTEXT(context) return;
    self->ConnectionCompleteCB();
}

// An event raised inside ControlTick arrives here with tickLock still held, so the control must
// not wait in it for a call that needs that lock.
void NetworkControlThread::UserLoggedInOrOutCB(int loggedOut)
{
    networkControl->UserLoggedInOrOutFromThread(loggedOut);
}
void NetworkControlThread::GotoListScreenCB()
{
    networkControl->GotoListScreenFromThread();
}
void NetworkControlThread::IncomingChatTextCB(const char* name, const char* text)
{
    networkControl->IncomingChatTextFromThread(name, text);
}
void NetworkControlThread::PlaySoundCB(int sound)
{
    networkControl->PlaySoundFromThread(sound);
}
void NetworkControlThread::WakeUpIfAsleepCB()
{
    networkControl->WakeUpIfAsleepFromThread();
}
_MpSystemConnectedGame* NetworkControlThread::GetConnectedGameForStartingCB(char create, char started, char release)
{
    // The client gets null here just as it does for a missing context, so it has one answer to
    // handle for both.
    if (!networkControl)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return networkControl->GetConnectedGameForStartingFromThread(create, started, release);
}
void NetworkControlThread::ConnectionCompleteCB()
{
    networkControl->ConnectionCompleteFromThread();
}
