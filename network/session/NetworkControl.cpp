// The lobby control on the main thread.
#include "NetworkControl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngMisc.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpSystem.h"
#include "MpSystemInterface.h"
#include "NetworkControlThread.h"
#include "NetworkRegistry.h"
#include "PlatClock.h"
#include "UPnPObject.h"
#include "Various.h"

namespace
{
NetworkControlHooks g_hooks = {};

// The default port poll. IsLocalPortOpened() reads the answer: above 0 the port is open, 0 means
// ask again later, below 0 it cannot be opened.
int MapPortOnRouter(EngUInt16 port, EngUInt16* externalPort, char* lanIp, const char* description, char verbose)
{
    return PortMappingThreadedHasLocalPortBeenOpened2(port, externalPort, lanIp, description, verbose);
}
NetworkControlPortPollFn g_portPoll = MapPortOnRouter;
NetworkControlPortStopFn g_portStop = PortMappingThreadedDestroy;

// Whether a kind-3 or kind-5 notice was shown in this run of the program.
bool g_noticeShown[2] = {false, false};

double Now()
{
    return eng_main_time;
}

// Indexed by the network thread's state number, so the order must follow the NCT_STATE values.
// DoStateChange() checks the range before it looks here.
const char* const k_ncStateTexts[] = {"NC> State: LOGGED OUT", "NC> State: NEED LOGIN", "NC> State: LOGGED IN",
                                      "NC> State: LOGIN FAILED"};
} // namespace

void NetworkControlSetHooks(const NetworkControlHooks* hooks)
{
    // Passing null empties the hooks, which is why the places that call a hook test its pointer
    // first.
    g_hooks = hooks ? *hooks : NetworkControlHooks{};
}

const NetworkControlHooks& NetworkControlGetHooks()
{
    return g_hooks;
}

void NetworkControlResetNoticesForTests()
{
    g_noticeShown[0] = g_noticeShown[1] = false;
}

void NetworkControlSetPortMapping(NetworkControlPortPollFn poll, NetworkControlPortStopFn stop)
{
    // Each function falls back to the router's own on null, independently of the other. A poll and
    // a stop that belong together should be passed together.
    g_portPoll = poll ? poll : MapPortOnRouter;
    g_portStop = stop ? stop : PortMappingThreadedDestroy;
}

// Starts no thread and opens no port: that waits for RequestLogin() and the following ticks.
// selectedPlayerP and selectedReasonP point at this object's own members, so a plain copy of the
// object would still point into the original.
NetworkControl::NetworkControl(GameRegistry* gameArg, Mp* mpArg, const _NetworkControlSetup& setup)
    : EngMutex(NC_MUTEX_TIMEOUT), locked(0), lockedForHandOver(0), threadStateChanged(0), loginFailed(0),
      connectionState(NC_CONNECTION_NONE), loginRequested(0), logoutRequested(0), screenRequest(0), asleep(0),
      leftFullScreen(0), sleepTransition(0), wakeRequested(0), wakeWindowRestored(0), keepAfterLogout(0),
      reportQuestionAnswered(0), lastReportTime(0), selectedPlayer(-1), selectedReason(-1),
      selectedPlayerP(&selectedPlayer), selectedReasonP(&selectedReason), threadCreated(0),
      showNumOnline(setup.showNumOnline), portsDeadline(0), portsCancelled(0), oldNetworkSystem(setup.oldNetworkSystem),
      port(setup.port), portsPopupShown(0), mainScreenId(setup.mainScreenId), optionsScreenId(setup.optionsScreenId),
      drawCB(setup.drawCB), drawContext(setup.drawContext), infoShown(0), infoIndex(0), infoTimer(0),
      loggedInOrOutEvent(0), chat(nullptr), networkCC(nullptr), game(gameArg), mp(mpArg), lobbyInterface(nullptr),
      thread(nullptr), font(setup.font), mwin(setup.mwin), goToScreenCB(setup.goToScreenCB),
      gotOldVersionCB(setup.gotOldVersionCB), canUseLoginNowCB(setup.canUseLoginNowCB),
      onlineOptionsDoneCB(setup.onlineOptionsDoneCB), callbackContext(setup.callbackContext),
      playSoundCB(setup.playSoundCB), playSoundContext(setup.playSoundContext)
{
    DebugAssert(game != nullptr, ENG_FN, "No game_p");
    DebugAssert(font != nullptr, ENG_FN, "No font_p");
    DebugAssert(mwin != nullptr, ENG_FN, "No mwin_p");
    openedPorts[0] = openedPorts[1] = 0;
    lanAddress[0] = 0;
    // A null name becomes an empty one, and DoStateChange() takes an empty name to mean that there
    // are no lobby graphics to create.
    snprintf(pictureName, sizeof(pictureName), "%s", setup.pictureName ? setup.pictureName : "");
    failureText[0] = 0;
    memcpy(switches, setup.switches, sizeof(switches));
    logNotes = switches[9];
}

NetworkControl::~NetworkControl()
{
    Exit();
}

// ---------------------------------------------------------------------------
// The session lock

bool NetworkControl::TryLock()
{
    // Claiming the flag first makes the claim and the hold one step: whoever
    // set it is the only one to take the mutex, which is then free at once.
    char expected = 0;
    // A flag already set is an ordinary answer here and is not logged, because the network thread
    // calls this repeatedly while it waits. LockMutex() does log it.
    if (!locked.compare_exchange_strong(expected, 1)) return false;
    if (!Lock())
    {
        // Gives the claim back; otherwise later attempts would find the flag set with nobody
        // holding the mutex.
        locked = 0;
        DebugError(ENG_FN, "Could not lock mutex.");
        return false;
    }
    return true;
}

bool NetworkControl::LockMutex()
{
    // A quick look first; the exchange below is what decides, since another thread may set the
    // flag between the two.
    if (locked.load())
    {
        DebugError(ENG_FN, "Already locked");
        return false;
    }
    char expected = 0;
    if (!locked.compare_exchange_strong(expected, 1))
    {
        DebugError(ENG_FN, "Already locked");
        return false;
    }
    if (!Lock())
    {
        locked = 0;
        DebugError(ENG_FN, "Could not lock mutex.");
        return false;
    }
    return true;
}

void NetworkControl::UnlockMutex()
{
    if (!locked.load())
    {
        DebugError(ENG_FN, "Mutex not locked.");
        return;
    }
    // Only the holder's unlock goes through; the flag follows it.
    if (Unlock()) locked = 0;
}

// ---------------------------------------------------------------------------
// Hand-offs from the network thread

void NetworkControl::Post(Event event)
{
    {
        // The guard covers just the push and is released before the main loop is woken, so that
        // the main thread does not wake up only to wait for this lock.
        std::lock_guard<std::mutex> guard(eventsLock);
        events.push_back(std::move(event));
    }
    // The main loop may be resting on a still screen: it takes the event now.
    EngProgramWakeMainLoop();
}

void NetworkControl::UserLoggedInOrOutFromThread(int loggedOut)
{
    Post({EVENT_LOGGED_IN_OR_OUT, loggedOut, {}, {}});
}
void NetworkControl::GotoListScreenFromThread()
{
    // The value 1 asks for the list screen. GotoOptionsScreenCB() uses 2 for the options, and
    // Tick() tells the two apart.
    Post({EVENT_SCREEN_REQUEST, 1, {}, {}});
}
void NetworkControl::IncomingChatTextFromThread(const char* name, const char* text)
{
    // A std::string cannot be built from a null pointer, so null becomes an empty text.
    Post({EVENT_CHAT, 0, name ? name : "", text ? text : ""});
}
void NetworkControl::PlaySoundFromThread(int sound)
{
    Post({EVENT_SOUND, sound, {}, {}});
}
void NetworkControl::WakeUpIfAsleepFromThread()
{
    Post({EVENT_WAKE, 0, {}, {}});
}
void NetworkControl::ConnectionCompleteFromThread()
{
    Post({EVENT_CONNECTION_COMPLETE, 0, {}, {}});
}

void NetworkControl::ThreadStateChanged(NetworkControlThread* changed, int state)
{
    std::string text;
    // The error text is copied into the event on the calling side, so the main thread can show it
    // later without going back to the client.
    if (state == NCT_STATE_LOGIN_FAILED && changed && changed->GetMpSystem())
        text = changed->GetMpSystem()->GetErrorText();
    Post({EVENT_STATE, state, text, {}});
}

void NetworkControl::TakeEvents()
{
    std::vector<Event> taken;
    {
        std::lock_guard<std::mutex> guard(eventsLock);
        // The queue is emptied in one swap and handled without the lock. The network thread is
        // held up only for the swap, and a handler may itself post. Events posted meanwhile wait
        // for the next tick.
        taken.swap(events);
    }
    for (Event& event : taken)
    {
        switch (event.kind)
        {
        case EVENT_SOUND:
            if (!asleep) soundQueue.push_back(event.value);
            break;
        case EVENT_STATE:
            // Just a flag: DoStateChange() reads the thread's state at that time, so several
            // changes within one tick are handled as one. A login failure has its own flag and
            // text, so a later state does not hide it.
            threadStateChanged = 1;
            if (event.value == NCT_STATE_LOGIN_FAILED)
            {
                snprintf(failureText, sizeof(failureText), "%s", event.first.c_str());
                loginFailed = 1;
            }
            break;
        case EVENT_LOGGED_IN_OR_OUT:
            // Stored one higher so that 0 can mean no event: logged in (0) becomes 1, logged out
            // (1) becomes 2. Tick() takes the 1 off again.
            loggedInOrOutEvent = event.value + 1;
            break;
        case EVENT_SCREEN_REQUEST:
            screenRequest = (char)event.value;
            break;
        case EVENT_WAKE:
            // A wake asked for while awake would end the next sleep at once.
            if (!asleep) break;
            wakeRequested = 1;
            if (event.value) wakeWindowRestored = 1;
            break;
        case EVENT_CONNECTION_COMPLETE:
            if (logNotes) DebugNote("NC> Connection Complete.");
            // The hand-over itself is left to Tick(), after the remaining events have been taken.
            connectionState = NC_CONNECTION_COMPLETE;
            break;
        case EVENT_CHAT:
            if (chat) chat->IncomingChatText(event.first.c_str(), event.second.c_str(), 0);
            break;
        }
    }
}

_MpSystemConnectedGame* NetworkControl::GetConnectedGameForStartingFromThread(char create, char started, char release)
{
    // The three flags are steps of one transaction that keeps the lock between calls. A successful
    // create returns with the lock held; a later call with started or release gives it back. A
    // create with no such follow-up would block the main thread's screen changes and hand-over.
    if (create)
    {
        if (!mp)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
            return nullptr;
        }
        // The main thread holds the lock only for short steps: wait them out,
        // so that the record is made under the lock.
        while (!TryLock())
        {
            // DestroyThread() clears this flag before it waits for the network thread to end.
            // Without the test that thread could keep trying for the lock while the main thread
            // waits for it.
            if (!threadCreated.load()) return nullptr;
            EngMiscSleep(NC_CREATE_RETRY);
        }
        _MpSystemConnectedGame* record = mp->CreateConnectedGame();
        // With no record there will be no started or release step, so the lock has to be given
        // back here.
        if (!record) UnlockMutex();
        return record;
    }
    // The game goes ahead: the record stays for the main thread to use and only the lock is given
    // up.
    if (started)
    {
        UnlockMutex();
        return nullptr;
    }
    if (release)
    {
        if (mp)
            mp->FreeConnectedGame();
        else
            DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        UnlockMutex();
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The main thread's tick

bool NetworkControl::Tick()
{
    // Events come first because the rest of the tick acts on the flags they set, and because a
    // wake request must be known before the sleeping tick runs.
    TakeEvents();
    if (asleep)
    {
        DoSleepingTick();
        return true;
    }

    PlayQueuedSounds();
    if (lobbyInterface) lobbyInterface->Tick();
    if (chat) chat->Tick();

    // If the lock is held elsewhere, the request stays set and is tried again on the next tick.
    if (screenRequest && LockMutex())
    {
        if (screenRequest == 1)
            DoGotoListScreen();
        else if (screenRequest == 2)
            DoGotoOptionsScreen();
        screenRequest = 0;
        UnlockMutex();
    }

    // At most one of these branches runs per tick, in this order: login, hand-over, logout, login
    // event, routine checks. While a login waits for its ports, the later branches wait too.
    if (loginRequested)
    {
        // Asked afresh on each tick and does not block: false means that the router has not
        // finished yet.
        if (IsLocalPortOpened())
        {
            DoLogin("Login");
            // Cleared whatever DoLogin() returned, so a failed login is not repeated until someone
            // asks again.
            loginRequested = 0;
        }
    }
    else if (connectionState.load() == NC_CONNECTION_COMPLETE)
    {
        DoHandOver();
    }
    else if (logoutRequested)
    {
        // The flag and the pointer are set and cleared together on this thread; if they disagree
        // here, a creation or destruction did not run to its end.
        if ((threadCreated.load() != 0) != (thread != nullptr))
            DebugError(ENG_FN, "Internal Error on logout (%d)", (int)threadCreated.load());
        connectionState = NC_CONNECTION_NONE;
        logoutRequested = 0;
        if (thread) DestroyThread("NC:Logout", true);
    }
    else if (loggedInOrOutEvent)
    {
        if (LockMutex())
        {
            DoUserLoggedInOrOut(loggedInOrOutEvent - 1);
            // Cleared only under the lock. If the lock could not be taken, the event is still
            // there for the next tick.
            loggedInOrOutEvent = 0;
            UnlockMutex();
        }
    }
    else
    {
        CheckThread();
        DoStateChange();
    }
    return false;
}

void NetworkControl::PlayQueuedSounds()
{
    std::vector<int> sounds;
    // The queue is emptied before playing, so a sound queued during a callback is heard on the
    // next tick. Without a callback the sounds are dropped.
    sounds.swap(soundQueue);
    for (int sound : sounds)
        if (playSoundCB) playSoundCB(sound, playSoundContext);
}

void NetworkControl::CheckThread()
{
    if (!thread) return;
    const int state = thread->GetState();
    // A thread that is still starting is not running yet either; this test comes first so that it
    // is not logged out by the branch below.
    if (!thread->IsCreated() && (state == NCT_STATE_NEED_LOGIN || state == NCT_STATE_LOGGED_IN))
    {
        DebugNote("NC> Thread not initialised yet.");
    }
    else if (!thread->IsRunning())
    {
        if (logNotes && state != NCT_STATE_LOGGED_OUT) DebugNote("NC> Thread not running anymore.");
        // A thread that has stopped by itself still carries its old state; Logout() is called so
        // that it does not stay that way.
        if (state != NCT_STATE_LOGGED_OUT) thread->Logout();
    }
}

void NetworkControl::DoStateChange()
{
    MpSystem* client = GetMpSystem();
    // Without a client or thread the change flag is left set, so the change is handled once they
    // exist.
    if (!client || !threadStateChanged || !thread) return;
    const int state = thread->GetState();
    if (state >= 0 && state <= NCT_STATE_LOGIN_FAILED)
    {
        if (logNotes) DebugNote("%s", k_ncStateTexts[state]);
    }
    else
        DebugNote("Unknown state: %d", state);
    UpdateInterfaceVariables();

    if (loginFailed)
    {
        if (client->IsVersionTooOld())
        {
            DebugNote("NC> Version too old.");
            if (gotOldVersionCB) gotOldVersionCB(callbackContext);
        }
        if (mwin && mwin->IsOn() && !mwin->IsPopupOn())
        {
            // Leaves the lobby before the message opens, so that the message appears over the
            // screen the user ends up on. The 1 means that no logout is requested.
            if (OnNetworkScreen()) LeaveNetworkScreen(1);
            mwin->PopupMessageTitled("Login Failed", failureText);
        }
        // Cleared even when no message could be shown, for instance because another popup was
        // open; it is not shown later.
        loginFailed = 0;
    }
    else
    {
        if (pictureName[0])
        {
            if (state == NCT_STATE_LOGGED_OUT)
            {
                if (lobbyInterface) lobbyInterface->DestroyGraphics();
                // No logout is needed, as the thread is already logged out. This also deletes the
                // lobby interface and the chat, so the steps below must test their pointers again.
                DestroyThread("NC:Tick(LoggedOut)", false);
            }
            else if (lobbyInterface)
                lobbyInterface->CreateGraphics(1, pictureName);
        }
        // The thread may be gone now.
        const bool stillThere = thread != nullptr;
        if (stillThere && state == NCT_STATE_LOGGED_IN && lobbyInterface)
        {
            UpdateLobbyScreenState();
            lobbyInterface->UpdateButtons(0, 1);
        }
        if (stillThere) SetUpChat(state);
        UpdateMpOptionsButtons();
        if (stillThere && state == NCT_STATE_LOGGED_IN)
        {
            TakeNews();
            ShowLoginNotice();
        }
        UpdateLobbyScreenState();
    }
    // Cleared last, once the steps above have dealt with the state.
    threadStateChanged = 0;
}

void NetworkControl::SetUpChat(int state)
{
    if (!chat) return;
    MpSystem* client = GetMpSystem();
    _MpSystemUserInfo* info = client ? client->GetUserInfo(false) : nullptr;
    // Two groups of states are handled here: logged in connects the chat, a failed login or a
    // coming exit disconnects it. In other states it stays as it is.
    if (state == NCT_STATE_LOGGED_IN)
    {
        if (info && networkCC)
        {
            chat->Setup(info->userName, 0, 0);
            // The lobby server sends every line back to its sender too: that
            // copy is the one shown.
            chat->SetSendTextCB(SendChatTextCB_Static, this, 0);
            // The chat gets the screen's buttons only while that screen is showing; otherwise it
            // is given nulls, so that it does not hold on to buttons of a screen that has gone.
            if (OnNetworkScreen())
                chat->SetButtons(networkCC->GetChatPanel(), networkCC->GetButton("ChatEntry"),
                                 networkCC->GetButton("ChatSend"));
            else
                chat->SetButtons(nullptr, nullptr, nullptr);
        }
        else
        {
            chat->SetSendTextCB(nullptr, nullptr, 0);
            chat->SetButtons(nullptr, nullptr, nullptr);
        }
    }
    else if (state == NCT_STATE_LOGIN_FAILED || state == NCT_STATE_AWAIT_EXIT)
    {
        chat->ClearPlayerName();
        chat->SetSendTextCB(nullptr, nullptr, 0);
        chat->SetButtons(nullptr, nullptr, nullptr);
    }
}

void NetworkControl::TakeNews()
{
    MpSystem* client = GetMpSystem();
    if (!client || !client->GetNews()) return;
    infoMessages.clear();
    infoShown = infoIndex = 0;
    infoTimer = 0;
    // The reader starts at offset 0, and each call moves it on by a line until 0 is returned. Its
    // buffer sets the longest line that can be read in one go.
    _EngMiscGetLineFromDataInfo reader = {client->GetNews(), 0};
    char line[NC_NEWS_LINE_SIZE];
    while (EngMiscGetLineFromData(&reader, line, sizeof(line)) != 0)
        infoMessages.push_back(line);
    // The empty line ends the cycle: without it a single line would never
    // move on and the Info button would not come back to the lobby.
    if (!infoMessages.empty()) infoMessages.push_back("");
    if (lobbyInterface) lobbyInterface->ClearInfoControl();
    // The reader points into the client's text, so it may be freed only after the last line has
    // been taken out.
    client->FreeNewsText();
}

void NetworkControl::ShowLoginNotice()
{
    MpSystem* client = GetMpSystem();
    // Returning here does not free the message: it stays with the client and can still be shown by
    // a later call.
    if (!client || !client->HasCustomLoginMessage() || !OnNetworkScreen() || !mwin || !mwin->IsOn() ||
        mwin->IsPopupOn())
        return;
    const int kind = client->GetCustomMessageKind();
    const char* title = client->GetCustomMessageText(0);
    const char* text = client->GetCustomMessageText(1);
    const char* link = client->GetCustomMessageText(2);
    if (!title) title = "";
    if (!text) text = "";
    // An empty link is treated as none, so the tests below need to look at the pointer only.
    if (link && !link[0]) link = nullptr;
    // Kinds 3 and 5 are shown once per run of the program. The comparison serves as the index:
    // kind 3 uses entry 0 and kind 5 entry 1. A repeat is freed unshown.
    if ((kind == 3 || kind == 5) && g_noticeShown[kind == 5])
    {
        client->FreeLoginMessages();
        return;
    }
    if (link)
    {
        if (kind == 1)
        {
            DebugNote("Notice and link not supported.");
            link = nullptr;
        }
        else
            mwin->PopupSetButtonTexts("Ok", "Go Online");
    }
    // Kind 1 closes by itself after five seconds and has no callback, so its texts are freed at
    // once. The others keep them until AfterLoginMessagePopupCB(), which still needs the link.
    // With a link the popup has two buttons; without one, 4 and 5 use the error popup.
    switch (kind)
    {
    case 1:
        mwin->PopupShowForTime(title, text, 5.0, 1);
        client->FreeLoginMessages();
        return;
    case 2:
    case 3:
        if (link)
            mwin->PopupOkCancel(title, text, AfterLoginMessagePopupCB_Static, this);
        else
            mwin->PopupMessageCB(title, text, AfterLoginMessagePopupCB_Static, this);
        break;
    case 4:
    case 5:
        if (link)
            mwin->PopupOkCancel(title, text, AfterLoginMessagePopupCB_Static, this);
        else
            mwin->PopupErrorCB(title, text, AfterLoginMessagePopupCB_Static, this);
        break;
    default:
        return;
    }
    // Reached only when a popup was opened, so a notice that could not be shown does not count as
    // seen.
    if (kind == 3 || kind == 5) g_noticeShown[kind == 5] = true;
}

void NetworkControl::AfterLoginMessagePopupCB_Static(MWin*, char result, void* context)
{
    if (context) ((NetworkControl*)context)->AfterLoginMessagePopupCB(result);
}

void NetworkControl::AfterLoginMessagePopupCB(int result)
{
    MpSystem* client = GetMpSystem();
    // The popup may stay open while the user is logged out or the thread destroyed, so the client
    // is looked up again here.
    if (!client || !client->IsUserLoggedIn()) return;
    // 1 is the "Ok" button and 0 the other one, "Go Online".
    if (result == 0)
    {
        const char* link = client->GetCustomMessageText(2);
        if (link && link[0])
            VariousGoOnline(mwin, nullptr, link, 0, 0, 1, 1);
        else
            DebugNote("No link.");
    }
    client->FreeLoginMessages();
}

void NetworkControl::DoHandOver()
{
    // A login or logout event that is still waiting is dropped: the connected game takes the user
    // off the lobby screen anyway.
    loggedInOrOutEvent = 0;
    if (logNotes) DebugNote("NC> CONNECTION MADE => DESTROYING THREAD");
    if (!GetMpSystem() || !mp || !mp->GetConnectedGame())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        connectionState = NC_CONNECTION_NONE;
        return;
    }
    // The chat and the lobby interface let go of the screen's buttons before the game takes over.
    ReleaseNetworkScreen();
    if (!LockMutex()) return; // again on a later tick
    lockedForHandOver = 1;
    const bool ok = mp->SetupConnectedGameForMpPreGame(GameHasStartedCB_Static, this, logNotes);
    UnlockMutex();
    if (!ok)
    {
        // A failed set-up takes the same path as a failed start: the thread is told, then
        // destroyed, and the state returns to none.
        GameHasStartedCB(0);
        return;
    }
    int expected = NC_CONNECTION_COMPLETE;
    // Moves on only if the state is still "complete". If GameHasStartedCB() already ran during the
    // set-up and stored its own result, that result must not be overwritten.
    connectionState.compare_exchange_strong(expected, NC_CONNECTION_HANDED_OVER);
    ReleaseNetworkScreen();
    mp->GotToMpPreGameScreen();
}

void NetworkControl::GameHasStartedCB_Static(void* context, char ok)
{
    if (context) ((NetworkControl*)context)->GameHasStartedCB(ok);
}

void NetworkControl::GameHasStartedCB(char ok)
{
    if (logNotes) DebugNote("NC> Game has started.");
    if (thread && GetMpSystem())
        thread->GameHasStarted(ok != 0);
    else
        DebugNote("No mpsystem.");
    connectionState = ok ? NC_CONNECTION_STARTED : NC_CONNECTION_NONE;
    if ((threadCreated.load() != 0) != (thread != nullptr))
        DebugError(ENG_FN, "Internal Error on connection made (%d)", (int)threadCreated.load());
    // Destroyed without a logout, so mp does not get the call that it has been destroyed, which
    // DestroyThread() makes only for logouts.
    if (thread) DestroyThread("NC:ConnectionMade", false);
    // DestroyThread() has normally deleted the chat already; this covers the case where there was
    // no thread.
    if (chat)
    {
        chat->Exit();
        delete chat;
        chat = nullptr;
    }
    lockedForHandOver = 0;
}

// ---------------------------------------------------------------------------
// Login, logout and the thread

void NetworkControl::RequestLogin()
{
    connectionState = NC_CONNECTION_NONE;
    // Only notes the wish. Tick() waits for the ports and then calls DoLogin(), so the caller is
    // not held up.
    loginRequested = 1;
}

void NetworkControl::RequestLogout()
{
    logoutRequested = 1;
    // Tick() looks at a login request before a logout, so a login still waiting for its ports must
    // be cancelled here or it would go first.
    loginRequested = 0;
    connectionState = NC_CONNECTION_NONE;
}

bool NetworkControl::IsUserLoggedIn()
{
    return thread && thread->IsUserLoggedIn();
}

bool NetworkControl::CanUserLogin()
{
    if (!canUseLoginNowCB)
    {
        // With no callback set, the login is allowed and the omission logged.
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return true;
    }
    return canUseLoginNowCB(callbackContext);
}

MpSystem* NetworkControl::GetMpSystem()
{
    // The client belongs to the thread and goes with it. Callers get null while there is no thread
    // and must not keep the pointer past DestroyThread().
    return thread ? thread->GetMpSystem() : nullptr;
}

bool NetworkControl::DoLogin(const char* reason)
{
    if (asleep)
    {
        DebugError(ENG_FN, "Asleep.");
        return false;
    }
    // Being logged in already counts as success; the running thread is left alone.
    if (thread && thread->IsUserLoggedIn())
    {
        if (logNotes) DebugNote("NC> Already logged in.");
        return true;
    }
    if (!MpBaseIsSetup())
    {
        if (logNotes) DebugNote("NC> Initialising MpBase");
        if (!MpBaseSetup(switches[0])) return false;
    }
    if (!CreateThreadIfNeeded(reason)) return false;
    if (lobbyInterface)
    {
        lobbyInterface->ClearControls();
        lobbyInterface->SetTextureName(pictureName);
    }
    UpdateInterfaceVariables();
    // The port and the user's details must be in the thread before SetupMpSystem() is called on
    // it.
    UpdateThreadsDetails();
    if (!thread->SetupMpSystem())
    {
        DebugError(ENG_FN, "Could not setup mps (%s)", reason);
        // A half-made login is taken down completely, so the next attempt starts with a new
        // thread. The same is done if the request below fails.
        DestroyThread(reason, true);
        return false;
    }
    UpdateInterfaceVariables();
    UpdateLobbyTitle();
    if (!thread->RequestLogin())
    {
        DebugError(ENG_FN, "Could not login (%s)", reason);
        DestroyThread(reason, true);
        return false;
    }
    UpdateInterfaceVariables();
    return true;
}

bool NetworkControl::CreateThreadIfNeeded(const char* reason)
{
    // A thread object that is not marked as created cannot be used for a login, so it is replaced.
    // One that is created is used again.
    if (thread && !thread->IsCreated())
    {
        if (logNotes) DebugNote("NC> Deleting thread as not created");
        DestroyThread(reason, false);
    }
    return thread ? true : CreateThread(reason);
}

bool NetworkControl::CreateThread(const char* reason)
{
    if (asleep)
    {
        DebugError(ENG_FN, "Asleep (%s)", reason);
        return false;
    }
    if (threadCreated.load())
    {
        DebugError(ENG_FN, "Thread already created (%s)", reason);
        return false;
    }
    if (thread)
    {
        DebugError(ENG_FN, "Thread already exists (%s)", reason);
        return false;
    }
    // The old interface was built on an earlier thread's client, so it must not outlive the change
    // to a new thread.
    if (lobbyInterface)
    {
        if (logNotes) DebugNote("NC> Deleting MPSI pre create thread. (%s)", reason);
        lobbyInterface->Exit();
        delete lobbyInterface;
        lobbyInterface = nullptr;
    }
    if (chat)
    {
        chat->Exit();
        delete chat;
        chat = nullptr;
    }
    char name[32];
    if (reason)
        snprintf(name, sizeof(name), "%s:NCT:%s", NetworkView(game)->GetName(), reason);
    else
        snprintf(name, sizeof(name), "%s:NCT", NetworkView(game)->GetName());
    // Removes the text of an earlier failure, so that a new one is not reported with old words.
    failureText[0] = 0;
    thread = new (std::nothrow) NetworkControlThread(game, this, name, oldNetworkSystem, switches[8], switches[7],
                                                     switches[1], switches[2], switches[0], 1);
    if (!thread)
    {
        DebugError(ENG_FN, "Create thread failed (%s)", reason);
        return false;
    }
    // Set before the thread starts, because a create step on the network thread gives up when it
    // finds this flag clear.
    threadCreated = 1;
    thread->Create(name);
    thread->SetMaxMutexHoldTime(NC_THREAD_MAX_MUTEX_HOLD);
    thread->SetTickInterval(NC_THREAD_TICK);
    if (logNotes)
    {
        DebugNote("NC> Thread created by (%s)", reason);
        DebugNote("NC> Creaing MPSI (%s)", reason);
    }
    char interfaceName[MPSI_NAME_SIZE];
    snprintf(interfaceName, sizeof(interfaceName), "%s:MPSI", NetworkView(game)->GetName());
    // The interface is given the thread's client, which is why DestroyThread() deletes the
    // interface before the thread.
    lobbyInterface = new (std::nothrow) MpSystemInterface(thread->GetMpSystem(), this, interfaceName, switches[3]);
    if (!lobbyInterface)
    {
        DebugError(ENG_FN, "MPSI created failed (%s)", reason);
        // Without the interface the lobby cannot be shown, so the thread that was just started is
        // taken down again. A failed chat below is tolerated: its users test for null.
        DestroyThread(reason, false);
        return false;
    }
    chat = new (std::nothrow) MpChat(game, font, mwin, switches[5]);
    return true;
}

void NetworkControl::DestroyThread(const char* reason, bool logout)
{
    if (!game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return;
    }
    if (!threadCreated.load()) DebugError(ENG_FN, "Thread not created (%s)", reason);
    if (!thread)
    {
        DebugError(ENG_FN, "Thread does not exist (%s)", reason);
        return;
    }
    if (logout)
    {
        if (logNotes) DebugNote("NC> Logging out as destroying thread.");
        // The logout has to come before StopProcessing(), while the thread still works.
        thread->Logout();
    }
    // The thread stops its work first; then the interface and the chat go, and the thread and its
    // client last, since those two depend on the client.
    thread->StopProcessing();
    if (lobbyInterface)
    {
        if (logNotes) DebugNote("NC> Deleting MPSI pre destroy thread. (%s)", reason);
        lobbyInterface->Exit();
        delete lobbyInterface;
        lobbyInterface = nullptr;
    }
    if (chat)
    {
        chat->Exit();
        delete chat;
        chat = nullptr;
    }
    // A (create) step waiting for the lock gives up once this is clear.
    threadCreated = 0;
    thread->Destroy(1);
    // The client's last error, read once its thread has ended.
    if (thread->GetMpSystem()) snprintf(failureText, sizeof(failureText), "%s", thread->GetMpSystem()->GetErrorText());
    // The failure text has been copied by now, so the client's own string may go with the thread.
    delete thread;
    thread = nullptr;
    if (logNotes) DebugNote("NC> Thread destroyed by (%s)", reason);
    UpdateMpOptionsButtons();
    // A logout for the computer's sleep keeps this object for the login on waking.
    if (logout && mp && !keepAfterLogout) mp->NetworkControlThreadHasBeenDestroyed();
    // Good for one destruction only; the next logout informs mp again.
    keepAfterLogout = 0;
}

bool NetworkControl::UpdateThreadsDetails()
{
    if (!thread)
    {
        DebugError(ENG_FN, "No thread");
        return false;
    }
    if (!mp)
    {
        DebugError(ENG_FN, "No mp.");
        return false;
    }
    // Made apart and put in whole between the thread's ticks, which read it.
    _MpSystemUserInfo fresh = *thread->GetUserInfo();
    // Starts from the thread's current information, so fields that GetDetails() does not fill keep
    // their values. The port comes from this object afterwards and wins over what mp wrote.
    mp->GetDetails(&fresh);
    fresh.loginPort = port;
    // A refusal is not a failure: the login under way keeps its details and the method still
    // returns true.
    if (!thread->ReplaceUserInfo(fresh) && logNotes) DebugNote("NC> Details kept during the login.");
    return true;
}

// ---------------------------------------------------------------------------
// Ports

void NetworkControl::StopPortMapping()
{
    g_portStop();
}

void NetworkControl::ClosePortsPopup()
{
    // Closes the popup only if this code opened it and the lobby is still showing. Elsewhere the
    // open popup may belong to someone else.
    if (portsPopupShown && OnNetworkScreen() && mwin && mwin->IsPopupOn()) mwin->PopupTurnOff();
    portsPopupShown = 0;
}

bool NetworkControl::IsLocalPortOpened()
{
    if (!game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return false;
    }
    if (!MpBaseIsSetup())
    {
        if (logNotes) DebugNote("NC> Initialising MpBase (ports)");
        if (!MpBaseSetup(switches[0])) return false;
    }
    bool done = false;
    // True from this method means that the login need not wait any longer, not that the router
    // opened the ports. Two recorded numbers, real or assumed, are enough, so later logins pass
    // straight through.
    if (openedPorts[0] && openedPorts[1])
    {
        if (portsCancelled && portsPopupShown)
        {
            portsPopupShown = 0;
            StopPortMapping();
        }
        done = true;
    }
    else if (portsCancelled)
    {
        if (portsPopupShown)
        {
            portsPopupShown = 0;
            StopPortMapping();
        }
        // Cancelling does not cancel the login: it goes ahead without waiting for the router.
        done = true;
    }
    if (!done)
    {
        // A deadline of 0 means that the attempt has not begun. The first call opens the popup and
        // sets the time limit; later calls just poll.
        if (portsDeadline == 0)
        {
            if (logNotes) DebugNote("NC > Opening ports...");
            if (OnNetworkScreen() && mwin && !mwin->IsPopupOn())
            {
                mwin->PopupSetButtonTexts("Cancel", nullptr);
                mwin->PopupMessageCB(nullptr, "Opening Ports...", OpeningPortsCancelledCB_Static, this);
                portsPopupShown = 1;
            }
            portsCancelled = 0;
            portsDeadline = Now() + NC_PORTS_WAIT;
        }
        // The time is up: the local numbers are recorded as if they had been opened, so that the
        // login can continue and the next call finds both set. With port 5000 these are 5000 and
        // 5001.
        if (Now() >= portsDeadline)
        {
            if (OnNetworkScreen())
            {
                if (mwin && mwin->IsPopupOn()) mwin->PopupTurnOff();
                if (!portsCancelled && mwin)
                {
                    char title[64];
                    snprintf(title, sizeof(title), "Error opening port %d", (int)port);
                    const char* text =
                        "You may have problems connecting.\n\nSee the game's forums for more information.";
                    // The forums live on the maker's web site: no site, no button.
                    const char* site = getenv("CRIBBAGE_WEB_SITE");
                    if (site && site[0])
                    {
                        mwin->PopupSetButtonTexts("Ok", "Forums");
                        mwin->PopupOkCancel(title, text, AfterPortErrorPopupCB_Static, this);
                    }
                    else
                        mwin->PopupMessageCB(title, text, AfterPortErrorPopupCB_Static, this);
                }
                portsPopupShown = 0;
                StopPortMapping();
            }
            openedPorts[0] = port;
            openedPorts[1] = (EngUInt16)(port + 1);
        }
        else
        {
            if (!mp)
            {
                DebugError(ENG_FN, "No mp.");
                return false;
            }
            _MpSystemUserInfo details;
            memset(&details, 0, sizeof(details));
            mp->GetDetails(&details);
            // Without a program name the router is not asked. The method returns true and leaves
            // the ports unset, so the next login checks again.
            if (!details.loginProgramName[0])
            {
                DebugNote("Not opening ports as no login program name set.");
            }
            else
            {
                int opened = 0;
                int answer = 0;
                for (int i = 0; i < 2; i++)
                {
                    // Already open from an earlier tick: it is counted but not asked for again.
                    if (openedPorts[i])
                    {
                        opened++;
                        continue;
                    }
                    EngUInt16 external = 0;
                    answer =
                        g_portPoll((EngUInt16)(port + i), &external, lanAddress, details.loginProgramName, switches[6]);
                    if (answer > 0)
                    {
                        // The router may have given another outside number; 0 means that it is the
                        // same as the local one.
                        openedPorts[i] = external ? external : (EngUInt16)(port + i);
                        opened++;
                        continue;
                    }
                    // The ports are opened one after the other, so the second is not asked for
                    // until the first is open. If the first opens now and the second answers 0,
                    // the next tick asks for the second only.
                    break;
                }
                if (opened < 2)
                {
                    // 0 is "not finished": return and poll again on the next tick. A negative
                    // answer falls through, and the local numbers are used without the router.
                    if (answer == 0) return false;
                    if (logNotes) DebugNote("NC > Ports could not be opened (No devices).");
                    StopPortMapping();
                    openedPorts[0] = port;
                    openedPorts[1] = (EngUInt16)(port + 1);
                }
                else if (logNotes)
                    DebugNote("NC > Opened ports okay.");
                ClosePortsPopup();
            }
        }
    }
    if (logNotes)
        DebugNote("NC > Local lan IP: [%s] [LP: %u] [ELP: %u,%u]", lanAddress, (unsigned)port, (unsigned)openedPorts[0],
                  (unsigned)openedPorts[1]);
    return true;
}

void NetworkControl::OpeningPortsCancelledCB_Static(MWin*, char, void* context)
{
    NetworkControl* self = (NetworkControl*)context;
    if (!self) return;
    // Only leaves a mark; the next tick's IsLocalPortOpened() sees it, stops the port mapping and
    // lets the login go on.
    self->portsCancelled = 1;
    self->portsDeadline = Now();
}

void NetworkControl::AfterPortErrorPopupCB_Static(MWin* mwin, char result, void*)
{
    // 1 is the "Ok" button; other results open the forums page.
    if (result != 1) VariousGoOnlineToWebSitePage(mwin, nullptr, "forums", 1, 0, 1, 0);
}

void NetworkControl::OnlineOptionsDone()
{
    if (!onlineOptionsDoneCB)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    onlineOptionsDoneCB(callbackContext);
}

void NetworkControl::PortChangedFromOptions(EngUInt16 newPort)
{
    port = newPort;
    // Everything known about the old port is forgotten, including the deadline, so the next login
    // opens the new pair from the start.
    openedPorts[0] = openedPorts[1] = 0;
    portsDeadline = 0;
    portsPopupShown = 0;
    portsCancelled = 0;
    DebugNote("Using port %d.", (int)port);
}

// ---------------------------------------------------------------------------
// Screens

bool NetworkControl::OnNetworkScreen()
{
    return mwin && mwin->GetCurrentScreen() == NC_NETWORK_SCREEN_ID;
}

bool NetworkControl::PopupShown()
{
    return mwin && mwin->IsPopupOn();
}

void NetworkControl::UpdateMpOptionsButtons()
{
    if (g_hooks.updateMpOptionsButtons) g_hooks.updateMpOptionsButtons(game, 1);
}

void NetworkControl::DoUserLoggedInOrOut(int loggedOut)
{
    if (PopupShown()) return;
    if (mwin && mwin->GetCurrentScreen() == optionsScreenId)
    {
        if (g_hooks.refreshOptionsPage) g_hooks.refreshOptionsPage(game);
    }
    else if (OnNetworkScreen() && loggedOut)
    {
        // Only a logout leaves the lobby; a login while it is showing stays there. The buttons are
        // released before the screen changes.
        ReleaseNetworkScreen();
        if (mwin->GetScreens()) mwin->GetScreens()->GotoScreen(mainScreenId, nullptr);
    }
    UpdateLobbyScreenState();
}

void NetworkControl::DoGotoListScreen()
{
    if (OnNetworkScreen()) return;
    ReleaseNetworkScreen();
    if (PopupShown()) return;
    // The two flags choose the target: 1, 0 for the list screen and 0, 1 for the options.
    if (goToScreenCB) goToScreenCB(callbackContext, 1, 0);
    UpdateLobbyScreenState();
}

void NetworkControl::DoGotoOptionsScreen()
{
    if (PopupShown()) return;
    ReleaseNetworkScreen();
    if (goToScreenCB) goToScreenCB(callbackContext, 0, 1);
    UpdateLobbyScreenState();
}

void NetworkControl::ShowPlayers()
{
    if (!OnNetworkScreen() && !PopupShown())
    {
        ReleaseNetworkScreen();
        if (goToScreenCB) goToScreenCB(callbackContext, 1, 0);
    }
    UpdateLobbyScreenState();
}

void NetworkControl::GotoOptionsScreenCB()
{
    if (!LockMutex())
    {
        DebugError(ENG_FN, "Could not locak mutex.");
        return;
    }
    // The screen is not changed inside this callback. Tick() does it later and takes the lock
    // itself, so it must be free again by then.
    screenRequest = 2;
    UnlockMutex();
}

void NetworkControl::LeaveNetworkScreen(char keepLogin)
{
    // Any value but 1 also logs out, on a later tick; the state is reset at once so that a
    // finished connection is not handed over meanwhile.
    if (keepLogin != 1)
    {
        connectionState = NC_CONNECTION_NONE;
        logoutRequested = 1;
    }
    ReleaseNetworkScreen();
    MWinScreens* screens = mwin ? mwin->GetScreens() : nullptr;
    if (screens)
    {
        const EngUInt32 current = screens->GetCurrentScreen();
        // From the three multiplayer screens the way out leads straight to the main screen, so the
        // user does not step back through them. From other screens it goes back one.
        if (current == ENG_FOURCC('m', 'p', 'O', 'L') || current == ENG_FOURCC('m', 'p', 'S', 'L') ||
            current == NC_NETWORK_SCREEN_ID)
            screens->GotoScreen(mainScreenId, nullptr);
        else
            screens->GoBack();
    }
    UpdateLobbyScreenState();
}

void NetworkControl::BackCB()
{
    if (asleep)
    {
        DebugError(ENG_FN, "Should not be called while asleep");
        return;
    }
    if (PopupShown()) mwin->PopupTurnOff();
    LeaveNetworkScreen(1);
}

void NetworkControl::ReleaseNetworkScreen()
{
    // The chat and the interface drop their button pointers before the screen itself is released,
    // so neither is left holding one to it.
    if (chat) chat->SetButtons(nullptr, nullptr, nullptr);
    if (lobbyInterface) lobbyInterface->ClearControls();
    if (networkCC) networkCC->ReleaseScreen();
}

void NetworkControl::UpdateLobbyScreenState()
{
    MpSystem* client = GetMpSystem();
    if (client) client->SetOnLobbyScreen(OnNetworkScreen());
}

void NetworkControl::UpdateLobbyTitle()
{
    if (!networkCC) return;
    char title[128];
    const int type = thread ? thread->GetUserInfo()->gameType : 0;
    if (!mp)
        snprintf(title, sizeof(title), "Lobby");
    else if (type == MPS_GAME_TYPE_COMPETITIVE)
        snprintf(title, sizeof(title), "%s",
                 MpSystemAreCasualGamesAvailable() ? "Competitive Games Lobby" : "Network Games Lobby");
    else if (type == MPS_GAME_TYPE_CASUAL)
        snprintf(title, sizeof(title), "%s",
                 MpSystemAreCasualGamesAvailable() ? "Casual Games Lobby" : "Network Games Lobby");
    else if (type == MPS_GAME_TYPE_LOCAL)
        snprintf(title, sizeof(title), "Local Network Games Lobby");
    else if (type == MPS_GAME_TYPE_PRIVATE)
    {
        // With setUp equal to 1, userExtraInfo is used as the private lobby's name; otherwise a
        // general title is shown.
        if (thread->GetUserInfo()->setUp == 1)
            snprintf(title, sizeof(title), "Lobby for \"%s\"", thread->GetUserInfo()->userExtraInfo);
        else
            snprintf(title, sizeof(title), "Private Lobby");
    }
    else
        snprintf(title, sizeof(title), "Online Lobby");
    networkCC->SetTitle(title);
}

void NetworkControl::UpdateInterfaceVariables()
{
    if (!lobbyInterface)
    {
        if (thread) UpdateThreadsDetails();
        return;
    }
    _MpSystemInterfaceSettings* settings = lobbyInterface->GetSettings();
    // In the order of the interface's controls.
    static const char* const k_controls[MPSI_CONTROLS] = {"Players",    "Games",     "CreateGame", "JoinGame",
                                                          "Status",     "Info",      "Back",       "GamePlayers",
                                                          "GameInvite", "GameStart", "GameEnd"};
    // The position in the list is the control's number, so the names must keep the order of the
    // MPSI_CONTROL values. Without a network screen the pointers become null, and TableReady()
    // then skips the tables.
    for (int i = 0; i < MPSI_CONTROLS; i++)
        settings->controls[i] = networkCC ? networkCC->GetButton(k_controls[i]) : nullptr;
    // The news lines keep the Info button until the last one has gone.
    if (!infoMessages.empty()) settings->controls[MPSI_CONTROL_INFO] = nullptr;
    lobbyInterface->SetTextureName(pictureName);
    // Read through the pointer each time, so a change of the option takes effect with the next
    // update. No pointer counts as off.
    settings->showPlayerCount = showNumOnline ? (EngUInt8)showNumOnline[0] : 0;
    settings->designWidth = 640;
    settings->designHeight = 480;
    settings->brightAlpha = 0.8f;
    settings->font = font;
    settings->mwin = mwin;
    const bool tablet = EngWhichDeviceGetKind() != 0;
    const float desktopColour[4] = {0.7f, 0.6f, 0.4f, 1.0f};
    const float tabletColour[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    memcpy(settings->textColour, tablet ? tabletColour : desktopColour, sizeof(settings->textColour));
    settings->fadeEnabled = 1;
    settings->dimAlpha = 0.3f;
    // Text scale and offset by screen layout.
    static const float k_scales[ENG_NUM_LAYOUTS][3] = {
        {1.0f, 1.0f, 0.0f}, {2.2f, 1.2f, -0.7f}, {1.8f, 1.9f, -0.7f}, {1.7f, 1.0f, 0.0f}, {1.3f, 1.3f, 0.0f}};
    int kind = (int)EngLayoutGetKind(-1);
    // An unknown layout uses the first row, which leaves the text unscaled. Layout 1, for example,
    // gives 2.2 across, 1.2 down and an offset of -0.7.
    if (kind < 0 || kind >= ENG_NUM_LAYOUTS) kind = 0;
    settings->textScaleX = k_scales[kind][0];
    settings->textScaleY = k_scales[kind][1];
    settings->textOffset = k_scales[kind][2];
    if (thread) UpdateThreadsDetails();
    // Must follow the assignments above, as the interface works from these settings.
    lobbyInterface->UpdateRenderVariables();
    lobbyInterface->UpdateButtons(0, 0);
}

void NetworkControlUpdateInterfaceVariables(GameRegistry* game)
{
    NetworkControl* control = game ? NetworkView(game)->GetNetworkControl(1) : nullptr;
    if (control) control->UpdateInterfaceVariables();
}

// ---------------------------------------------------------------------------
// Drawing, input and chat

void NetworkControl::Render()
{
    if (asleep)
    {
        DebugError(ENG_FN, "Should not be called while asleep");
        return;
    }
    if (lobbyInterface) lobbyInterface->Render();
    // IsLobbyChatShown() is false without a chat, so the pointer needs no test of its own here.
    // With a popup open the chat is not drawn.
    if (IsLobbyChatShown(0)) chat->Render();
}

bool NetworkControl::ProcessInput(int type, int value, int value2)
{
    if (asleep)
    {
        DebugError(ENG_FN, "Should not be called while asleep");
        return false;
    }
    // The chat has first refusal: input it uses does not reach the lobby's buttons.
    if (IsLobbyChatShown(0) && chat->ProcessInput(type, value, value2)) return true;
    return lobbyInterface && lobbyInterface->ProcessInput(type, value, value2);
}

bool NetworkControl::IsLobbyChatShown(char popupsAllowed)
{
    return chat && mwin && mwin->AreScreensOn() && OnNetworkScreen() && (popupsAllowed || !mwin->IsPopupOn());
}

bool NetworkControl::IsChatActive()
{
    return chat && chat->IsActive(0);
}

void NetworkControl::SendChatTextCB_Static(const char*, const char* text, void* context)
{
    if (context) ((NetworkControl*)context)->SendChatText(text);
}

bool NetworkControl::SendChatText(const char* text)
{
    MpSystem* client = GetMpSystem();
    // Text is refused until the login is complete; the caller gets false and nothing is queued.
    if (!client || !client->IsUserLoggedIn()) return false;
    return client->SendChatText(text);
}

bool NetworkControl::CreateGraphics()
{
    // Having no interface counts as success, since there is nothing to create.
    return !lobbyInterface || lobbyInterface->CreateGraphics(0, nullptr);
}

void NetworkControl::DestroyGraphics()
{
    if (lobbyInterface) lobbyInterface->DestroyGraphics();
}

void NetworkControl::ResolutionChanged()
{
    if (lobbyInterface) lobbyInterface->UpdateRenderVariables();
    if (chat) chat->ResolutionChanged();
}

void NetworkControl::SetInterfaceBright(float bright, char fade)
{
    if (lobbyInterface) lobbyInterface->SetBright(bright, fade);
}

// ---------------------------------------------------------------------------
// Exit

void NetworkControl::Exit()
{
    if (asleep)
    {
        DebugError(ENG_FN, "Called while asleep");
        // The sleeping state is lifted, since the teardown below has to run in full.
        asleep = 0;
    }
    // The program frame must not call a minimised callback of a lobby control that is gone.
    if (eng_main_program && eng_main_program->m_minimised_cb_context == this)
    {
        eng_main_program->m_minimised_cb = nullptr;
        eng_main_program->m_minimised_cb_context = nullptr;
    }
    // The buttons are released first, while the chat and the interface that hold them still exist.
    ReleaseNetworkScreen();
    soundQueue.clear();
    infoMessages.clear();
    infoShown = infoIndex = 0;
    infoTimer = 0;
    if ((threadCreated.load() != 0) != (thread != nullptr))
        DebugError(ENG_FN, "Internal Error (%d)", (int)threadCreated.load());
    connectionState = NC_CONNECTION_NONE;
    screenRequest = 0;
    // Ends the thread with a logout and takes the interface and the chat with it; the block below
    // handles a chat that is there without a thread.
    if (thread) DestroyThread("NC:Exit", true);
    if (chat)
    {
        chat->Exit();
        delete chat;
        chat = nullptr;
    }
    // Comes after the thread has ended, so nothing it posted during its last moments is left
    // behind. The port numbers are kept: FinalExit() clears those.
    std::lock_guard<std::mutex> guard(eventsLock);
    events.clear();
}

void NetworkControl::FinalExit()
{
    if (asleep)
    {
        DebugError(ENG_FN, "Called while asleep");
        asleep = 0;
    }
    // Forgetting the ports makes a later login open them again; Exit() alone leaves them recorded.
    openedPorts[0] = openedPorts[1] = 0;
    portsPopupShown = 0;
    portsDeadline = 0;
}
