#pragma once
// One network session of the program. While the player is in the lobby it
// owns the lobby control (with the lobby's thread); when a table starts it
// takes the started table from that thread and gives it to the peer session.
// Every frame it ticks, draws and feeds input to whichever of the two exists.
#include <string>
#include <utility>
#include <vector>

#include "EngTypes.h"
#include "MpSystem.h"
#include "NetworkControl.h"

class Account;
class GameRegistry;
class MpChat;
class MpPreGameControl;
struct _MpSystemPlayerQuittingGameVars;
struct _MpSystemServerIP;

#define MP_PROGRAM_NAME_SIZE 32
#define MP_ROOM_NAME_SIZE 64
#define MP_USER_NAME_SIZE 64
#define MP_COUNTRY_SIZE 3
#define MP_GAME_EXTRA_TEXT_SIZE 64
#define MP_SESSION_FLAGS 13
// The login program name and version the lobby knows this program by.
#define MP_LOGIN_PROGRAM_NAME "RerazazaV1"
#define MP_LOGIN_PROGRAM_VERSION 4.21f

// The user id every competitive and casual session logs in with.
#define MP_NETWORK_ACCOUNT_USER_ID 30090
#define MP_MAX_SAVED_PLAYERS 11

typedef void (*MpContextCB)(void* context);
typedef char (*MpContextCharCB)(void* context);

// Tests of the lobby control may stand in for the peer session's set-up
// from a started table: (session, record, game type, result callback, its
// context, log details) -> set up. Without a hook the peer session sets up.
typedef bool (*MpPreGameSetupHook)(class Mp* mp, _MpSystemConnectedGame* connectedGame, int gameType,
                                   NetworkControlGameHasStartedCB resultCB, void* context, char logDetails);
void MpSetPreGameSetupHook(MpPreGameSetupHook hook);

// The quitter report lives with the online account requests, a floor above:
// (quitter, net program name, room, game type, reporter, the sender's
// credential) -> reported. The application installs it; without it a report
// fails.
typedef bool (*MpReportQuitterFn)(const char* quitter, const char* program, const char* room, EngInt8 gameType,
                                  const char* reporter, const char* credential);
// What proves to the web service that a request comes from this account: its
// password digest, or a social account's identifier; empty without one.
std::string MpAccountCredential(Account* account);
void MpSetReportQuitterHook(MpReportQuitterFn report);

// The players of the last rated game, kept for reporting a player until the
// next game begins. One for the program; never written to a file.
struct _MpSavedPlayer
{
    EngUInt16 userId;
    char name[MP_USER_NAME_SIZE];
    EngInt8 leftReason; // -1: has not left
    EngUInt8 reported;
};
struct _MpSavedPlayers
{
    EngUInt16 userId;
    char userName[MP_USER_NAME_SIZE];
    EngUInt8 gameType;
    char netProgramName[MP_PROGRAM_NAME_SIZE];
    char roomName[MP_ROOM_NAME_SIZE];
    EngUInt8 numPlayers;
    _MpSavedPlayer players[MP_MAX_SAVED_PLAYERS];
    EngUInt8 gameFinished;
    double updated;
};

// The final clean-up of the network layers when the player is unloaded:
// removeMappings also takes back the router's port mappings of this run.
void MpFinalExit(char removeMappings);

// What the session is made with.
struct _MpSetup
{
    EngUInt8 gameType;
    char oldNetworkSystem;
    const char* programName;
    float programVersion;
    const char* roomName;
    EngUInt16 userId;
    const char* userName;
    const char* countryCode;
    const char* gameExtraText;
    EngUInt8 accountVerified;
    _MpSystemServerIP* lobbyServerIP;
    _MpSystemPlayerQuittingGameVars* quittingRecord;
    EngInt16 minPlayers, maxPlayers;
    EngUInt8 showOnline, showOffline;
    // The lobby control's values (its switches are taken from the session flags).
    _NetworkControlSetup lobby;
    MpContextCB networkControlDestroyedCB;
    void* networkControlDestroyedContext;
    MpContextCharCB setupPreMpGameCB;
    MpContextCharCB goToPreMpGameScreenCB;
    void* preMpGameContext;
    char sessionFlags[MP_SESSION_FLAGS];
};

class Mp
{
  public:
    Mp(GameRegistry* game, const _MpSetup& setup);
    ~Mp();
    Mp(const Mp&) = delete;
    Mp& operator=(const Mp&) = delete;

    bool SetupNetworkControl(const _NetworkControlSetup& lobby);
    NetworkControl* GetNetworkControl(char quiet = 0);
    // Ends the lobby control with its thread, the match's session and the
    // started table's record, when they exist (the account's sign-out).
    void CloseNetworkControl();
    MpPreGameControl* GetMpPreGameControl(char quiet = 0);
    // The peer session's chat panel; null without a peer session.
    MpChat* GetChat();
    _MpSystemConnectedGame* GetConnectedGame() { return connectedGame; }

    bool IsGameTypeCompetitiveOrCasual() const { return gameType == 2 || gameType == 3; }
    bool IsGameTypeCompetitiveOrCasualOrTest() const { return gameType == 2 || gameType == 3 || gameType == 4; }

    // Per frame.
    bool Tick();
    void Render();
    bool ProcessInput(int type, int value, int value2);
    bool IsChatActive();
    bool IsChatShown(char popupsAllowed);
    bool CreateGraphics();
    void DestroyGraphics();
    void ResolutionChanged();
    void HandleWindowWasMinimized(char minimised);

    // The hand-over of a started table.
    _MpSystemConnectedGame* CreateConnectedGame();
    void FreeConnectedGame();
    bool SetupConnectedGameForMpPreGame(NetworkControlGameHasStartedCB resultCB, void* context, char logDetails);
    bool GotToMpPreGameScreen();
    void NetworkControlThreadHasBeenDestroyed();

    // Copies each member whose pointer is given; the net program name comes
    // from the player's account.
    bool GetDetails(EngUInt8* gameTypeOut, char* programNameOut, float* versionOut, char* netProgramNameOut,
                    char* roomNameOut, EngUInt16* userIdOut, char* userNameOut, char* countryCodeOut,
                    char* gameExtraTextOut, EngUInt8* accountVerifiedOut, _MpSystemServerIP** lobbyServerIPOut,
                    _MpSystemPlayerQuittingGameVars** quittingRecordOut, EngInt16* minPlayersOut,
                    EngInt16* maxPlayersOut, EngUInt8* showOnlineOut, EngUInt8* showOfflineOut);
    // Fills the lobby client's record, all but its set-up flag and login port.
    bool GetDetails(_MpSystemUserInfo* info);

    // A game of the peer session starts.
    void NewGameStarted();
    // The record of a game the local player quit: quit 0 clears it, 1 marks
    // the current game. Competitive and casual games only, unless anyGameType.
    bool UpdateLocalPlayerQuittingVar(char quit, char anyGameType);
    // Reports a quit of the last three days to the web server and clears the
    // record; true when one was reported.
    bool CheckLocalPlayerQuittingVar();

    _MpSavedPlayers* GetSavedPlayers(char quiet = 0);
    bool SaveCurrentPlayersIfNeeded(char finished);
    void ClearSavedPlayers();

    // Results sent to the web server (synchronous, 15 s at most).
    bool SubmitGameToServer(const char* rulesText, const EngInt16* scores, EngUInt16 unused1, EngUInt16 unused2,
                            char lowScoreFirst);
    bool SubmitGameChatTextsToServer(int minimumLines, EngUInt16 unused1, EngUInt16 unused2);
    // The web site counts a rated game once both players have reported it,
    // and only the later report is answered with the new levels. A side that
    // reported first sends the very same report again when it is back at the
    // match with every player's details, and then after growing pauses
    // until levels come back (the other side's report may be one that is
    // sent again later): a repeat of its own report, never another's. True
    // when levels came back; a no-op without a report waiting for them, or
    // before the next ask is due.
    bool ResendGameReportForLevels();
    // A kept report of this match's last game that the site answered at last
    // (MpKeptReports): its levels are taken, or, answered without them, it
    // waits for them as a first report does.
    void KeptReportAnswered(const std::string& envelope, const std::string& answer);
    bool NetworkGameHasBeenFinished();

  private:
    const char* NetProgramName();
    Account* GetAccount();
    static void PreGameResultCB(char result, void* context);
    // A "Y LEVEL..." answer to a game report: the levels, in the report's
    // order, go to the players' seats.
    bool TakeReportedLevels(const std::string& answer);
    // The report was answered without levels: they are asked for again.
    void WaitForLevels(const std::string& report);

    GameRegistry* game;
    EngUInt8 gameType;
    char programName[MP_PROGRAM_NAME_SIZE];
    float programVersion;
    char roomName[MP_ROOM_NAME_SIZE];
    EngUInt16 userId;
    char userName[MP_USER_NAME_SIZE];
    char countryCode[MP_COUNTRY_SIZE];
    char gameExtraText[MP_GAME_EXTRA_TEXT_SIZE];
    EngUInt8 accountVerified;
    _MpSystemServerIP* lobbyServerIP;
    _MpSystemPlayerQuittingGameVars* quittingRecord;
    EngInt16 minPlayers, maxPlayers;
    EngUInt8 showOnline, showOffline;
    MpContextCB networkControlDestroyedCB;
    void* networkControlDestroyedContext;
    MpContextCharCB setupPreMpGameCB;
    MpContextCharCB goToPreMpGameScreenCB;
    void* preMpGameContext;
    char logNotes;
    char networkControlFlags[NC_SWITCHES];
    NetworkControl* networkControl;
    _MpSystemConnectedGame* connectedGame;
    char threadDestroyed;
    char preGameSetUp; // the started table is set up
    MpPreGameControl* preGameControl;
    // The lobby control's callback for the set-up's result.
    NetworkControlGameHasStartedCB startedCB;
    void* startedContext;
    // The last game report while the web site's answer had no levels, and
    // its players (user id, name) in the report's order.
    std::string waitingReport;
    std::vector<std::pair<EngUInt16, std::string>> reportOrder;
    // The asks for levels made for the waiting report, and the clock's time
    // of the next one.
    int levelAsks = 0;
    double nextLevelAsk = 0;
    // The last game's report as it was sent, whatever its answer.
    std::string lastReport;
    static void KeptReportAnswered_Static(const std::string& envelope, const std::string& answer, void* context);
};
