#pragma once
// The lobby side of a network session on the main thread. It owns the lobby's
// worker thread (with the lobby client), the lobby interface and the lobby
// chat panel. Each frame its Tick opens the game's ports before a login, logs
// in and out, takes a started table from the thread and hands it to the
// session, reacts to the thread's state changes and plays the sounds the
// thread asked for.
//
// The object is also the session lock (its EngMutex): the thread holds it
// from creating a started table's record until the table has started or was
// given up, which covers the wait for the players to be ready. LockMutex never
// waits for the other thread's hold: it fails at once while the lock is held.
//
// Everything else the thread reports (sounds, state changes, logins and
// logouts, screen requests, wake-ups, the finished connection, chat lines)
// goes into one queue under a short lock of its own, which the next Tick
// empties in order. So nothing is lost while the main thread holds the
// session lock, and the main thread alone touches what those events change.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "EngThread.h"
#include "EngTypes.h"
#include "MpSystemConnectedGame.h"

class EngFont;
class GameRegistry;
class MWin;
class MWinButton;
struct _MWinButtonCallbackInfo;
class MWinTabPanel;
class Mp;
class MpChat;
class MpSystem;
class MpSystemInterface;
class NetworkControlThread;

#define NC_MUTEX_TIMEOUT 3.0
#define NC_PORTS_WAIT 6.0
#define NC_CREATE_RETRY 0.01
#define NC_THREAD_TICK 0.01
#define NC_THREAD_TICK_ASLEEP 0.05
#define NC_SLEEPING_TICK 0.2
#define NC_REPORT_PAUSE 15.0
#define NC_THREAD_MAX_MUTEX_HOLD 6.0
#define NC_PICTURE_NAME_SIZE 128
#define NC_FAILURE_TEXT_SIZE 128
#define NC_NEWS_LINE_SIZE 512
#define NC_SWITCHES 10
#define NC_NETWORK_SCREEN_ID ENG_FOURCC('m', 'p', 'N', 'W')
#define NC_OPTIONS_SCREEN_ID ENG_FOURCC('O', 'P', 'T', 'N')

// connectionState
#define NC_CONNECTION_NONE 0
#define NC_CONNECTION_COMPLETE 1
#define NC_CONNECTION_HANDED_OVER 2
#define NC_CONNECTION_STARTED 3

// The Network screen as the lobby control sees it; its controller implements
// it and tells the lobby control while it is shown (SetNetworkCC).
class NetworkScreenLink
{
  public:
    virtual ~NetworkScreenLink() {}
    // A button of the screen by its id ("ChatTexts", "Players", ...); null when none.
    virtual MWinButton* GetButton(const char* id) = 0;
    // The chat's table of lines ("ChatTexts").
    virtual MWinTabPanel* GetChatPanel() = 0;
    // Removes the screen's collection (or empties it) and forgets its pointers.
    virtual void ReleaseScreen() = 0;
    virtual void SetTitle(const char* title) = 0;
    // The window's Back and Help buttons.
    virtual bool IsBackButton(const MWinButton*) { return false; }
    virtual bool IsHelpButton(const MWinButton*) { return false; }
};

// What the lobby control needs of the screens above its floor; the program
// installs them. An empty hook is skipped.
struct NetworkControlHooks
{
    // Refreshes the options screen's page (its type callback with no click).
    void (*refreshOptionsPage)(GameRegistry* game);
    // MpOptionsCC::UpdateButtons of the network options page, when it exists.
    void (*updateMpOptionsButtons)(GameRegistry* game, int flag);
    // The game's name, version and platform letter, for the help page's
    // address and a player report.
    const char* (*gameName)();
    float (*gameVersion)();
    char (*platformLetter)();
};
void NetworkControlSetHooks(const NetworkControlHooks* hooks);
const NetworkControlHooks& NetworkControlGetHooks();

// The port mapping as the lobby control polls it: 1 opened (the external port
// and LAN address filled), 0 still working, -1 no devices. The default asks
// the router by UPnP; tests install their own.
typedef int (*NetworkControlPortPollFn)(EngUInt16 port, EngUInt16* externalPort, char* lanIp, const char* description,
                                        char verbose);
typedef void (*NetworkControlPortStopFn)();
void NetworkControlSetPortMapping(NetworkControlPortPollFn poll, NetworkControlPortStopFn stop);
// Forgets which once-per-run notices were shown (tests start a new run).
void NetworkControlResetNoticesForTests();

typedef void (*NetworkControlGoToScreenCB)(void* context, int list, int options);
typedef void (*NetworkControlContextCB)(void* context);
typedef bool (*NetworkControlCanUseLoginNowCB)(void* context);
typedef void (*NetworkControlDrawCB)(void* context);
typedef void (*NetworkControlPlaySoundCB)(int sound, void* context);
typedef void (*NetworkControlGameHasStartedCB)(void* context, char ok);

// The values the session hands to its lobby control.
struct _NetworkControlSetup
{
    EngFont* font;
    MWin* mwin;
    NetworkControlGoToScreenCB goToScreenCB;
    NetworkControlContextCB gotOldVersionCB;
    NetworkControlCanUseLoginNowCB canUseLoginNowCB;
    NetworkControlContextCB onlineOptionsDoneCB;
    void* callbackContext;
    EngUInt32 mainScreenId;
    EngUInt32 optionsScreenId;
    EngUInt8* showNumOnline;
    char oldNetworkSystem;
    EngUInt16 port;
    const char* pictureName;
    NetworkControlDrawCB drawCB;
    void* drawContext;
    NetworkControlPlaySoundCB playSoundCB;
    void* playSoundContext;
    char switches[NC_SWITCHES];
};

class NetworkControl : public EngMutex
{
  public:
    NetworkControl(GameRegistry* game, Mp* mp, const _NetworkControlSetup& setup);
    virtual ~NetworkControl();
    NetworkControl(const NetworkControl&) = delete;
    NetworkControl& operator=(const NetworkControl&) = delete;

    // The session lock.
    bool LockMutex();
    void UnlockMutex();
    bool IsMutexLocked() const { return locked.load() != 0; }

    // Main thread: the session's per-frame calls. Tick is true while asleep.
    bool Tick();
    void Render();
    bool ProcessInput(int type, int value, int value2);
    bool CreateGraphics();
    void DestroyGraphics();
    void ResolutionChanged();
    void HandleWindowWasMinimized(char minimised);
    bool IsChatActive();
    bool IsLobbyChatShown(char popupsAllowed);
    // The options page's calls are virtual, so that its tests can record them.
    virtual void RequestLogin();
    virtual void RequestLogout();
    virtual bool IsUserLoggedIn();
    // True while asleep and logged in; asleep without a login asks to wake.
    bool IsAsleep();
    // The flag alone, without the check.
    bool IsAsleepFlag() const { return asleep != 0; }
    bool CanUserLogin();
    void Exit();
    void FinalExit();
    void SetInterfaceBright(float bright, char fade);
    virtual void PortChangedFromOptions(EngUInt16 newPort);
    virtual void UpdateInterfaceVariables();
    // The player leaves the network options: the session decides where to.
    virtual void OnlineOptionsDone();
    void LeaveNetworkScreen(char keepLogin);
    void BackCB();
    void ReleaseNetworkScreen();
    void UpdateLobbyScreenState();
    void UpdateLobbyTitle();
    bool SendChatText(const char* text);
    void GotoOptionsScreenCB();
    // Opens the Network screen unless it is shown or a popup is open.
    void ShowPlayers();
    // The Network screen's controller while it is shown, null when it goes.
    void SetNetworkCC(NetworkScreenLink* link) { networkCC = link; }

    // The Network screen: its start (the login starts with it), the news
    // lines cycling on its Info button, its buttons and the help page.
    void StartingCB(NetworkScreenLink* controller);
    void TickInfoMessages();
    bool ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info);
    void AskNetworkHelp();
    static void AfterHelpPopupCB_Static(MWin* mwin, char result, void* context);
    void AfterHelpPopupCB(char result);

    // Sleep mode: the program waits minimised while the lobby runs on the
    // network thread, until the window is restored or someone in the lobby
    // wants a game.
    void SleepButtonCB();
    bool GoToSleep();
    static void MinimizedTickAndRenderCB_Static(char tick, char render, void* context);
    void MinimizedTickAndRenderCB(char tick, char render);
    bool DoSleepingTick();
    bool RequestWakeUp(char windowRestored);
    bool DoWakeUp();
    // Logs out for the computer's sleep, keeping this lobby control (and the
    // session) so that waking can log in again.
    void LogoutForComputerSleep();

    // Reporting an opponent of the last rated game.
    void ReportPlayerButtonCB();
    static void AfterReportPlayerCB_Static(MWin* mwin, char result, void* context);
    void AfterReportPlayerCB(char result);
    static void AfterReportPlayerSelectedCB_Static(MWin* mwin, char result, void* context);
    void AfterReportPlayerSelectedCB(char result);
    static void AfterReportReasonSelectedCB_Static(MWin* mwin, char result, void* context);
    void AfterReportReasonSelectedCB(char result);
    bool DoReportPlayer(char player, char reason);
    static const char* GetReportablePlayerName_Static(int row, MWinButton* panel, void* context);
    const char* GetReportablePlayerName(int row);
    // The saved player shown on a row of the player panel; -1 when none.
    int GetReportablePlayerIndex(int row);
    static const char* GetReportReasonText_Static(int row, MWinButton* panel, void* context);
    const char* GetReportReasonText(int row);
    double GetLastReportTime() const { return lastReportTime; }
    bool IsReportQuestionAnswered() const { return reportQuestionAnswered != 0; }

    // The peer session's answer to the hand-over (also with 0 when it ends
    // before the game started).
    static void GameHasStartedCB_Static(void* context, char ok);
    void GameHasStartedCB(char ok);

    // Network thread.
    void UserLoggedInOrOutFromThread(int loggedOut);
    void GotoListScreenFromThread();
    void IncomingChatTextFromThread(const char* name, const char* text);
    void PlaySoundFromThread(int sound);
    void WakeUpIfAsleepFromThread();
    _MpSystemConnectedGame* GetConnectedGameForStartingFromThread(char create, char started, char release);
    void ConnectionCompleteFromThread();
    // Either thread, from NetworkControlThread::SetState.
    void ThreadStateChanged(NetworkControlThread* changed, int state);

    // Read by the session, the screens and the tests.
    NetworkControlThread* GetThread() { return thread; }
    MpSystem* GetMpSystem();
    MpChat* GetChat() { return chat; }
    MpSystemInterface* GetLobbyInterface() { return lobbyInterface; }
    int GetConnectionState() const { return connectionState.load(); }
    const char* GetFailureText() const { return failureText; }
    const std::vector<std::string>& GetInfoMessages() const { return infoMessages; }
    const EngUInt16* GetOpenedPorts() const { return openedPorts; }
    EngUInt16 GetPort() const { return port; }
    bool ArePortsCancelled() const { return portsCancelled != 0; }

  private:
    enum EventKind
    {
        EVENT_SOUND,
        EVENT_STATE,
        EVENT_LOGGED_IN_OR_OUT,
        EVENT_SCREEN_REQUEST,
        EVENT_WAKE,
        EVENT_CONNECTION_COMPLETE,
        EVENT_CHAT,
    };
    struct Event
    {
        EventKind kind;
        int value;
        std::string first, second;
    };
    void Post(Event event);
    void TakeEvents();
    bool TryLock();

    void PlayQueuedSounds();
    void DoGotoListScreen();
    void DoGotoOptionsScreen();
    void DoHandOver();
    void CheckThread();
    void DoStateChange();
    void TakeNews();
    void ShowLoginNotice();
    void SetUpChat(int state);
    void DoUserLoggedInOrOut(int loggedOut);
    bool DoLogin(const char* reason);
    bool CreateThreadIfNeeded(const char* reason);
    bool CreateThread(const char* reason);
    void DestroyThread(const char* reason, bool logout);
    bool UpdateThreadsDetails();
    bool IsLocalPortOpened();
    void StopPortMapping();
    void ClosePortsPopup();
    bool OnNetworkScreen();
    bool PopupShown();
    void UpdateMpOptionsButtons();

    static void OpeningPortsCancelledCB_Static(MWin* mwin, char result, void* context);
    static void AfterPortErrorPopupCB_Static(MWin* mwin, char result, void* context);
    static void AfterLoginMessagePopupCB_Static(MWin* mwin, char result, void* context);
    static void SendChatTextCB_Static(const char* playerName, const char* text, void* context);
    void AfterLoginMessagePopupCB(int result);

    std::atomic<char> locked;
    std::atomic<char> lockedForHandOver;
    char threadStateChanged;
    char loginFailed;
    std::atomic<int> connectionState;
    char loginRequested;
    char logoutRequested;
    char screenRequest;
    char asleep;
    char leftFullScreen;
    char sleepTransition;
    char wakeRequested;
    char wakeWindowRestored;
    // A logout for the computer's sleep keeps the lobby control.
    char keepAfterLogout;
    char reportQuestionAnswered;
    double lastReportTime;
    int selectedPlayer;
    int selectedReason;
    int* selectedPlayerP;
    int* selectedReasonP;
    std::atomic<char> threadCreated;
    EngUInt8* showNumOnline;
    double portsDeadline;
    char portsCancelled;
    char oldNetworkSystem;
    EngUInt16 port;
    EngUInt16 openedPorts[2];
    char portsPopupShown;
    char lanAddress[16]; // the LAN address the port mapping reported
    EngUInt32 mainScreenId;
    EngUInt32 optionsScreenId;
    char pictureName[NC_PICTURE_NAME_SIZE];
    std::vector<int> soundQueue;
    NetworkControlDrawCB drawCB;
    void* drawContext;
    char failureText[NC_FAILURE_TEXT_SIZE];
    std::vector<std::string> infoMessages;
    int infoShown;
    int infoIndex;
    float infoTimer;
    int loggedInOrOutEvent;
    MpChat* chat;
    NetworkScreenLink* networkCC;
    char switches[NC_SWITCHES];
    GameRegistry* game;
    Mp* mp;
    MpSystemInterface* lobbyInterface;
    NetworkControlThread* thread;
    EngFont* font;
    MWin* mwin;
    NetworkControlGoToScreenCB goToScreenCB;
    NetworkControlContextCB gotOldVersionCB;
    NetworkControlCanUseLoginNowCB canUseLoginNowCB;
    NetworkControlContextCB onlineOptionsDoneCB;
    void* callbackContext;
    NetworkControlPlaySoundCB playSoundCB;
    void* playSoundContext;

    // The thread's hand-offs.
    std::mutex eventsLock;
    std::vector<Event> events;
    char logNotes;
};

// Refreshes the lobby interface of the game's lobby control, when it has one.
void NetworkControlUpdateInterfaceVariables(GameRegistry* game);
