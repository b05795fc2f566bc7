#pragma once
// The lobby client: logs the player in at the lobby server over one peer,
// keeps the login's state and hands what the lobby screen needs over to the
// main thread through the interface block.
//
// One MpSystem lives in the network thread, which ticks it and receives its
// events through the seven callbacks. The main thread only reads the
// interface block and calls the few functions its comments name.
//
// The code is split by subject: MpSystem.cpp (life, set-up, queries, sending,
// interface block, logout), MpSystemLogin.cpp (connecting and the login),
// MpSystemPlayers.cpp (the player list, details and lookups),
// MpSystemTick.cpp (the network thread's step, dispatch, keep-alive, chat),
// MpSystemLobby.cpp (the lobby's tables and joins).
#include <atomic>
#include <functional>
#include <utility>
#include <mutex>
#include <vector>

#include "EngThread.h"
#include "EngTypes.h"
#include "MpBase.h"
#include "MpSystemMsgs.h"
#include "UserInfo.h"

class NatPunchthroughClient;
class MpSystemNPCDebugInterface;

struct _MpSystemConnectedGame;

#define MPS_NAME_SIZE 32
#define MPS_ERROR_TEXT_SIZE 128
#define MPS_STATUS_TEXT_SIZE 512
#define MPS_MESSAGE_TEXT_SIZE 30
#define MPS_LIST_TEXTS 10
#define MPS_LIST_TEXT_NAME_SIZE 20
#define MPS_SERVER_IP_SIZE 16

// The lobby server's port and the punch-through facilitator's, unless the
// settings say otherwise (MpSystemGetLobbyServerPort, MpSystemGetFacilitatorPort).
#define MPS_LOBBY_SERVER_PORT 2994
#define MPS_FACILITATOR_PORT 61122
// Waits of the login, in seconds.
#define MPS_CONNECT_WAIT 6.0
#define MPS_ANSWER_WAIT 6.0
#define MPS_POLL_INTERVAL 0.01
#define MPS_LOGIN_ATTEMPTS 3
#define MPS_LOGIN_PEER_INCOMING 64
#define MPS_MIN_LOGIN_PORT 1024
#define MPS_MAX_LOAD_COUNT 10000
#define MPS_MUTEX_TIMEOUT 1.0
// The player list.
#define MPS_MAX_PLAYERS 100
#define MPS_LIST_WAIT 5.0
#define MPS_LIST_RETRY 3.0
#define MPS_DETAILS_CHECK_INTERVAL 0.5
#define MPS_DETAILS_WAIT 5.0
// Silence from the server, in seconds, after which the client logs itself out.
#define MPS_KEEP_ALIVE_SILENCE 35.0
// The longest rest of the network thread between two ticks with nothing due:
// arriving packets and the main thread's requests wake it before.
#define MPS_LONGEST_REST 2.0
#define MPS_CHAT_TEXT_MAX 127

enum _MpSystemGameType
{
    MPS_GAME_TYPE_NONE = 0,
    MPS_GAME_TYPE_OLD = 1,
    MPS_GAME_TYPE_COMPETITIVE = 2,
    MPS_GAME_TYPE_CASUAL = 3,
    MPS_GAME_TYPE_TEST = 4, // no text, but rated
    MPS_GAME_TYPE_PRIVATE = 10,
    MPS_GAME_TYPE_LOCAL = 11,
};

// The text of a game type, in brackets after a blank when asked ("(Local)");
// "" for any other value, logged when report is set.
const char* MpSystem_GetGameTypeAsString(int type, bool brackets, bool report = false);

enum _MpSystemState
{
    MPS_STATE_UNSET = 0,
    MPS_STATE_DISCONNECTED = 1,
    MPS_STATE_LOGGING_IN = 2,
    MPS_STATE_IDLE = 3,
    MPS_STATE_GETTING_PLAYERS_LIST = 4,
    MPS_STATE_DONE_GETTING_PLAYERS_LIST = 5,
};

// The lobby status beside the state: 0 not logged in (also while a login
// runs), 2 logged in and free, 3 logged in and busy with a request.
#define MPS_LOBBY_STATUS_NONE 0
#define MPS_LOBBY_STATUS_FREE 2
#define MPS_LOBBY_STATUS_BUSY 3

enum _MpSystemSoundType
{
    MPS_SOUND_LOGIN = 0,
    MPS_SOUND_LOGOUT = 1,
    MPS_SOUND_PLAYER_JOINED = 2,
    MPS_SOUND_PLAYER_LEFT = 3,
    MPS_SOUND_INCOMING_REQUEST = 4,
    MPS_SOUND_CONNECTION_OK = 5,
    MPS_SOUND_CONNECTION_FAILED = 6,
};

// Where a player of a lobby table stands in joining it.
enum _MpSystemLobbyGamePlayerStatus
{
    MPS_GP_UNSET = 0,
    MPS_GP_HOSTING = 1,
    MPS_GP_JOIN_INIT = 2,
    MPS_GP_CONNECTING_1 = 3,
    MPS_GP_CONNECTING_2 = 4,
    MPS_GP_WAITING = 5,
    MPS_GP_AWAITING_HOST = 6,
    MPS_GP_JOIN_FAILED = 7,
    MPS_GP_CONNECTED = 8,
    MPS_GP_PREPARING = 9,
    MPS_GP_CONTACTING = 10,
};

// The answer to a join or an invitation; the reason a table player failed.
enum BWsLobbyJoinResultValue
{
    BWS_JOIN_RESULT_NONE = 0,
    BWS_JOIN_RESULT_ACCEPTED = 1,
    BWS_JOIN_RESULT_PROBLEM = 2,
    BWS_JOIN_RESULT_BUSY = 3,
    BWS_JOIN_RESULT_REJECTED = 4,
    BWS_JOIN_RESULT_LATER = 5,
    BWS_JOIN_RESULT_NO_RESPONSE = 6,
    BWS_JOIN_RESULT_COULD_NOT_CONNECT = 7,
    BWS_JOIN_RESULT_OWN_JOIN_FAILED = 8,
    BWS_JOIN_RESULT_ENDED = 9,
};

// The texts the lobby screen shows for a table player's status (the result's
// text for a failed one) and for a join result.
const char* MpSystemLobbyGetGamePlayerStatusText(int status, int joinResult);
const char* MpSystemLobbyGetJoinResultText(int joinResult);

// One player of a lobby table. Player 0 is always the table's host.
struct _MpSystemLobbyGamePlayer
{
    EngUInt16 tableId;
    EngUInt16 userId;
    int status;          // _MpSystemLobbyGamePlayerStatus
    int joinResult;      // BWsLobbyJoinResultValue, for a failed player
    int connectionKind;  // the address kind the join connected through
    EngUInt8 accepted;   // the host took this player in
    double deadline;     // end of the current NAT opening or connecting step
    double statusTime;   // when the player failed
    MpBasePeerID peerId; // the player's program, once known
};

// One lobby table: an entry of the games list, or the table we host or joined.
struct _MpSystemLobbyGame
{
    EngUInt8 hosting; // the current table, created by us
    char name[MPS_GAME_NAME_SIZE];
    char type;
    int numPlayers;
    _MpSystemLobbyGamePlayer players[MPS_LOBBY_MAX_GAME_PLAYERS];
};

// The addresses of a lobby player, by kind: the one a NAT punch-through
// produced, LAN, local public, external public, the one the lobby server sees
// (net), and STUN's.
#define MPS_ADDRESS_KINDS 6
#define MPS_ADDRESS_NATPT 0
#define MPS_ADDRESS_LAN 1
#define MPS_ADDRESS_LOCAL_PUBLIC 2
#define MPS_ADDRESS_EXTERNAL_PUBLIC 3
#define MPS_ADDRESS_NET 4
#define MPS_ADDRESS_STUN 5

// The address-and-port variants a join tries, 1 ("NatPT") to 14 ("Stun C").
#define MPS_JOIN_VARIANTS 14
const char* MpSystemLobbyGetVariantName(int variant);
// The address kind of a variant (its connection kind); -1 outside 1 to 14.
int MpSystemLobbyGetVariantAddressKind(int variant);

// A dotted IPv4 address text with a port above 0: four numbers of 0 to 255,
// not "0.0.0.0".
bool MpSystemIsValidIPAddress(const char* text, EngUInt16 port);

#define MPS_MAX_JOIN_CLIENTS 16

// The search toward one other player's program. A slot is in use from its
// creation until it is removed: its user id says so.
struct _MpSystemLobbyJoinClient
{
    MpBasePeerID peerId; // once connected
    EngInt8 variant;     // 1 to 14; 0 after the last
    EngInt8 state;       // 0 to 7
    double deadline;
    char addresses[MPS_ADDRESS_KINDS][MPS_IP_SIZE];
    EngUInt16 ports[MPS_ADDRESS_KINDS];
    int connectedKind;
    EngUInt8 fromCreator; // made by an invitation
    EngUInt16 tableId;
    EngUInt16 userId;
    double nextNote;
};

#define MPS_REQUEST_NONE 0
#define MPS_REQUEST_INVITATION 1
#define MPS_REQUEST_JOIN 2

// The one question put to the user: an invitation to a table, or a player
// asking to join ours.
struct _MpSystemLobbyConnectionRequest
{
    EngUInt8 kind;
    char name[MPS_USER_NAME_SIZE];
    char country[MPS_COUNTRY_SIZE];
    char device;
    int joinClientIndex; // an invitation's join client; -1 for a join
    MpBasePeerID peerId; // a join's player
    EngUInt16 tableId;
    EngUInt16 userId;
    double deadline;
};

// A player's status in the lobby, from the player's details.
#define MPS_PLAYER_STATUS_IDLE 1
#define MPS_PLAYER_STATUS_HOSTING 2
#define MPS_PLAYER_STATUS_JOINING 3
#define MPS_PLAYER_STATUS_REQUEST_PENDING 4

// Where an entry's details stand.
#define MPS_DETAILS_NEEDED 0
#define MPS_DETAILS_ASKED 1
#define MPS_DETAILS_RECEIVED 2

// One player online. Integers are in host order.
struct _MpSystemPlayerList
{
    EngUInt16 tableId;
    EngUInt16 userId;
    char userName[MPS_USER_NAME_SIZE];
    char countryCode[MPS_COUNTRY_SIZE];
    char userExtraInfo[MPS_EXTRA_INFO_SIZE];
    EngUInt16 userExtraInfoLength;
    EngUInt16 loadCount;
    EngUInt8 extraFlag;
    char extraText[MPS_EXTRA_TEXT_SIZE];
    EngUInt8 extraValue; // 1 without extra info, else its first character minus 'A' (1 when negative)
    char platform;
    EngUInt8 ourselves;
    char seenIp[MPS_IP_SIZE];
    EngUInt16 seenPort;
    char externalIp[MPS_IP_SIZE];
    char localPublicIp[MPS_IP_SIZE];
    char lanIp[MPS_IP_SIZE];
    EngUInt16 loginPort;
    char stunIp[MPS_IP_SIZE];
    EngUInt16 stunPort;
    EngUInt8 status;
    EngUInt8 available;
    EngUInt8 detailsState;
    double detailsDeadline;
    NetGUID guid;
    NetSystemAddress systemAddress;
};

// Results of the dispatcher and its handlers.
enum _MpSystemTickReturnValue
{
    MPS_TICK_LOGGED_OUT = -2,
    MPS_TICK_NOT_LOGGED_IN = -1,
    MPS_TICK_OK = 0,
    MPS_TICK_PLAYER_JOINED = 1,
    MPS_TICK_PLAYER_LEFT = 2,
    MPS_TICK_LIST_OUT_OF_DATE = 3,
    MPS_TICK_UNEXPECTED = 4,
    MPS_TICK_PUSH_BACK = 5,
};

// A name without the characters the lobby does not show (quotes, brackets,
// slashes, punctuation and the like). The result lies in one buffer that the
// next call overwrites: only the network thread calls it. An empty name, or
// one of 128 characters or more, logs "Invalid name" and comes back as given.
const char* MpSytemFormatName(const char* name);

// What the client needs to log in, filled by the network thread's owner from
// the network options and the current player.
struct _MpSystemUserInfo
{
    EngUInt8 setUp; // 1 once ControlSetup accepted it
    EngUInt8 gameType;
    char loginProgramName[MPS_PROGRAM_NAME_SIZE];
    float loginVersion;
    char netProgramName[MPS_PROGRAM_NAME_SIZE];
    char userExtraInfo[MPS_EXTRA_INFO_SIZE];   // a private game's room name
    _MpSystemServerIP* lobbyServer;            // the options' LobbyServerIP
    _MpSystemPlayerQuittingGameVars* quitting; // the options' QuittingRecord
    EngUInt16 userId;
    char userName[MPS_USER_NAME_SIZE];
    char countryCode[MPS_COUNTRY_SIZE];
    char gameExtraText[MPS_GAME_EXTRA_SIZE];
    EngUInt8 extraFlag; // the account is set up and verified
    EngUInt16 loginPort;
    EngInt16 minPlayers;
    EngInt16 maxPlayers;
    EngUInt8 announceJoining;
    EngUInt8 announceLeaving;
    EngUInt16 loadCount;
};

// The callbacks the network thread installs; one that is not installed is skipped.
typedef void (*MpSystemUserLoggedInOrOutCB)(void* context, int loggedOut);
typedef void (*MpSystemGotoListScreenCB)(void* context);
typedef void (*MpSystemIncomingChatTextCB)(void* context, const char* name, const char* text);
typedef void (*MpSystemPlaySoundCB)(void* context, int soundType);
typedef void (*MpSystemWakeUpIfAsleepCB)(void* context);
typedef _MpSystemConnectedGame* (*MpSystemGetConnectedGameForStartingCB)(void* context, char a, char b, char c);
typedef void (*MpSystemConnectionCompleteCB)(void* context);

template <class F> struct MpSystemCallback
{
    F function = nullptr;
    void* context = nullptr;
};

// One "joined" or "left" line of the lobby screen.
struct _MpSystemListText
{
    char name[MPS_LIST_TEXT_NAME_SIZE];
    char country[MPS_COUNTRY_SIZE];
    char platform;
    EngUInt8 joined;
};

// The hand-over to the lobby screen on the main thread. The client writes the
// data and raises the item's flag and the changed flag under the lobby lock;
// the screen takes the raised items under the same lock
// (InterfaceTakeRequests), which clears them.
struct _MpSystemInterfaceBlock
{
    int buttonsValue;
    char statusText[MPS_STATUS_TEXT_SIZE];
    _MpSystemListText listTexts[MPS_LIST_TEXTS];
    int numListTexts;
    char messageTitle[MPS_MESSAGE_TEXT_SIZE];
    char messageText[MPS_MESSAGE_TEXT_SIZE];
    EngUInt8 brightValue;
    EngUInt8 brightImmediate;

    std::atomic<EngUInt8> reinitialise;
    std::atomic<EngUInt8> clearRequestState;
    std::atomic<EngUInt8> layOut;
    std::atomic<EngUInt8> updateButtons;
    std::atomic<EngUInt8> statusTextChanged;
    std::atomic<EngUInt8> playersListChanged;
    std::atomic<EngUInt8> gamesListChanged;
    std::atomic<EngUInt8> gameDetailsChanged;
    std::atomic<EngUInt8> listTextsChanged;
    std::atomic<EngUInt8> showMessage;
    std::atomic<EngUInt8> close;
    std::atomic<EngUInt8> turnOffMessage;
    std::atomic<EngUInt8> bright;
    std::atomic<EngUInt8> changed;
};

// The raised items of the block as the lobby screen takes them, in a plain
// copy of its own.
struct _MpSystemInterfaceRequests
{
    EngUInt8 any;
    EngUInt8 init;
    EngUInt8 reset;
    EngUInt8 layout;
    EngUInt8 messageOff;
    EngUInt8 buttons;
    EngUInt8 refreshLists;
    char statusText[MPS_STATUS_TEXT_SIZE];
    EngUInt8 status;
    EngUInt8 players;
    EngUInt8 games;
    EngUInt8 details;
    _MpSystemListText listTexts[MPS_LIST_TEXTS];
    int numListTexts;
    EngUInt8 bright;
    EngUInt8 brightValue;
    EngUInt8 brightImmediate;
    char message1[MPS_MESSAGE_TEXT_SIZE];
    char message2[MPS_MESSAGE_TEXT_SIZE];
    EngUInt8 message;
    EngUInt8 exit;
};

// Where the client stands, as the network thread last published it for the
// lobby screen.
struct _MpSystemLobbyShown
{
    int state;               // _MpSystemState
    EngUInt8 loggedIn;       // IsLoggedIn
    EngUInt16 tableId;       // our lobby number
    EngUInt8 hosting;        // we created the current table
    EngUInt8 joined;         // we joined someone else's table
    EngUInt8 starting;       // the table's game is starting
    EngUInt8 requestPending; // a join or an invitation waits for our answer
};

// Process-wide switches of which games are rated.
void MpSystemSetCasualGamesAvailable(bool available);
bool MpSystemAreCasualGamesAvailable();
bool MpSystemAreCasualGamesRated();
bool MpSystemAreOnlyCompetitiveGamesRated();

// The settings: CRIBBAGE_LOBBY_SERVER ("address[:port]") gives the built-in
// lobby server and its port (2994 without one); CRIBBAGE_FACILITATOR_PORT the
// punch-through facilitator's port on the lobby server (61122). The default
// address is "" when the setting is missing or not a dotted IPv4 address.
const char* MpSystemGetDefaultLobbyServer();
EngUInt16 MpSystemGetLobbyServerPort();
EngUInt16 MpSystemGetFacilitatorPort();

class MpSystem
{
  public:
    MpSystem(const char* name, char oldLogin, int verbose, char lobbyVerbose, char lobbyPeerVerbose);
    ~MpSystem();
    MpSystem(const MpSystem&) = delete;
    MpSystem& operator=(const MpSystem&) = delete;

    void ResetVars();
    void ResetControlVars();
    void ResetStates(bool logout, bool clearList);
    void Exit(bool closeInterface);
    void ExitAndDestroyPeer();

    // Set-up and queries. ControlSetup is called from the main thread before
    // a login is asked for.
    bool ControlSetup(_MpSystemUserInfo** info);
    _MpSystemUserInfo* GetUserInfo(bool report);
    bool IsLoggedIn();
    bool IsUserLoggedIn();
    bool IsPeerOk();
    bool IsGameTypeCompetitiveOrCasualOrTest();
    bool IsGameTypeCasual();
    void UpdateLastKeepAliveTime();
    void PlaySound(int soundType);
    const char* GetStateText() const;
    static const char* GetStateText(int state);

    // Sending to the lobby server (program ids 34 to 154).
    bool SendMessageToPeer(MpBasePeer* peer, void* data, unsigned length);
    bool SendMessageToServer(void* data, unsigned length);
    bool SendMessageToIP(void* data, unsigned length, const char* ip, EngUInt16 port);

    // Connecting and the login (MpSystemLogin.cpp).
    int ConnectToBWServer(const MpBaseAddress* address, const char* tag);
    void Disconnect(bool sendDisconnect, bool destroy);
    bool ControlLoginUser(bool sendDetails);
    EngUInt16 LoginAtBrindlewoodServer();
    bool GetLocalIPAddress(bool lanOnly);
    bool ControlReconnect();

    // Logout. LogoutUser runs on the network thread, or on the main thread
    // once the network thread has stopped ticking: never beside the message loop.
    bool LogoutAtBrindlewoodServer(bool disconnecting, bool destroy);
    bool LogoutAtBrindlewoodServer();
    void LogoutUser();
    void LogoutForStartingGame(bool destroyPeer, bool quiet);

    // The lobby's tables (MpSystemLobby.cpp), on the network thread.
    void LobbyResetVars();
    void LobbyExit(int result);
    void LobbyDisconnectAll(int result);
    bool LobbyTick();
    int LobbyProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data, unsigned length);
    bool LobbyGetGamesListFromBwServer();
    bool LobbyCreateNewGame(const char* name);
    void LobbyProcessIncomingCreateGameResultMessage(const EngUInt8* data, unsigned length);
    bool LobbyProcessIncomingGamesList(const EngUInt8* data, unsigned length);
    bool LobbyInvitePlayersCB(const int* indices, int count);
    bool LobbyTellBwServerOurGameHasBeenUpdated();
    bool LobbyEndGameCB();
    void LobbyResetGame();
    bool LobbyCheckCurrentGameStillOk();
    // A table player known to this client: listed, or the local player itself,
    // whose own entry can be missing while the player list is fetched again.
    bool LobbyIsPlayerKnown(EngUInt16 tableId, EngUInt16 userId);
    bool LobbySendExternalMessageToPeer(const MpBasePeerID* peerId, int subtype, const void* payload, unsigned length);
    const char* LobbyGetStringForExtMsgType(int subtype);
    bool LobbyCheckGameCompactMessageOk(const _MpSystemLobbyGameCompact* compact, bool strict);
    bool LobbySendGameDetailsToClient(int playerListIndex);
    bool LobbySendGameDetailsToAllClients();
    bool LobbyProcessIncomingGameDetails(const MpBasePeerID* from, const EngUInt8* data, unsigned length);
    void LobbyWantGameDetails(bool later);
    // The lookups: an index below 0 or a null pointer when not found.
    int LobbyGetPlayerNumForLobbyGamePlayerNum(int gp);
    int LobbyGetCurrentGameHostsPlayerNumber();
    int LobbyGetPlayerNumberInLobbyGame(EngUInt16 tableId, EngUInt16 userId, bool log);
    int LobbyGetOurPlayerNumberInLobbyGame(bool log);
    int LobbyGetOurGamePlayerNumberInCurrentGame(bool log);
    _MpSystemLobbyGamePlayer* LobbyGetOurGamePlayer(bool log);
    _MpSystemLobbyGamePlayer* LobbyGetCurrentGamePlayerFromIDs(EngUInt16 tableId, EngUInt16 userId, bool log);

    // Joining a table and the answers to joins and invitations
    // (MpSystemLobbyJoin.cpp, MpSystemLobbyHandshake.cpp), on the network thread.
    bool LobbyJoinGame(int gameIndex);
    bool LobbyJoinTick1(int* tickValue);
    bool LobbyJoinTick2(int* tickValue);
    bool LobbyJoinProcessIncomingMessage(const MpBasePeerID* from, int id, const EngUInt8* data, unsigned length,
                                         int* tickValue);
    bool LobbyProcessIncomingExternalMessage(const MpBasePeerID* from, const EngUInt8* data, unsigned length);
    void LobbyJoinProcessNatPTMessage(NetPacket* packet);
    // False when the peer is none of the table's.
    bool LobbyPeerDisconnected(const MpBasePeerID* peer);
    bool LobbyDoAcceptOrRejectCurrentConnectionRequest();
    void LobbyClearConnectionRequest();
    bool LobbyIsFreeToJoin(bool log);
    bool LobbyCanAcceptJoin();
    // A join request or invitation from sender, its own fields already set in
    // m_lobbyRequest, is filled with who asks and put to the player, who has
    // until its deadline to answer; the lobby counts as busy meanwhile.
    void LobbyRaiseRequest(const _MpSystemPlayerList& sender);
    void LobbyRemoveAllJoinClients(int result);
    void LobbyRemoveJoinClient(int index, int result);
    bool LobbyProcessIncomingJoinRequestMessage(const BWsLobbyJoinRequestMsg& request, bool internal);
    bool LobbyProcessIncomingJoinResultMessage(const MpBasePeerID* from, const BWsLobbyJoinResultMsg& result);
    bool LobbyUpdatePlayerAfterJoinResponse(bool accept, bool noResponse, int joinClientIndex);
    void LobbySetGamePlayersStatusToJoinFailed(int gp, int result);
    // The address and port of a variant, from a join client or else from a
    // player-list entry; false when there is none. duplicate (when given) is
    // set when a lower variant gives the same address and port.
    bool LobbyGetIpAndPortFromCsWhich(int variant, const _MpSystemLobbyJoinClient* joinClient,
                                      const _MpSystemPlayerList* entry, char* ip, EngUInt16* port, bool* duplicate);
    bool LobbyJoinAddNatPTEntry(const NetGUID& guid, const NetSystemAddress& address);
    NetSystemAddress LobbyFindNatPTAddress(const NetGUID& guid);
    const _MpSystemLobbyJoinClient* GetJoinClient(int index) const
    {
        return index >= 0 && index < MPS_MAX_JOIN_CLIENTS ? &m_lobbyJoinClients[index] : nullptr;
    }
    int GetNumJoinClients() const { return m_lobbyNumJoinClients; }
    // Starting the table's game (MpSystemLobbyStart.cpp): the start on the
    // network thread, and on the main thread, after the hand-over, the end of
    // the lobby's part in it.
    bool LobbyStartGameCB();
    bool LobbyStartGame_RK_EN(_MpSystemConnectedGame* connectedGame);
    void LobbyGameHasStarted(bool ok);

    // Main thread (or any): the lobby screen's requests, which the next lobby
    // tick carries out, and copies of what it shows, taken under a short lock.
    void LobbyRequestCreateGame();
    void LobbyRequestJoinGame(int gameIndex);
    void LobbyRequestInvitePlayers(const int* playerListIndices, int count);
    void LobbyRequestStartGame();
    void LobbyRequestEndGame();
    // The Accept and Reject buttons, and the message tick when nobody answered.
    void LobbyRequestAcceptOrReject(bool accept, bool noResponse);
    // Both lists fetched again after the delay (2 s when not above 0).
    void RequestListsAgain(double delay);
    // The current table's details sent again to its players (when we host it).
    void LobbyRequestSendGameDetails();
    std::vector<_MpSystemLobbyGame> GetGamesListCopy();
    _MpSystemLobbyGame GetCurrentGameCopy();
    _MpSystemLobbyConnectionRequest GetConnectionRequestCopy();

    bool IsLobbyGameStarting() const { return m_lobbyStarting != 0; }
    bool IsLobbyJoining() const { return m_lobbyJoining != 0; }
    bool IsLobbyHosting() const { return m_lobbyHosting != 0; }
    bool IsLobbyRequestPending() const { return m_lobbyRequestPending != 0; }
    bool IsLobbyReadyToStart() const { return m_lobbyReadyToStart != 0; }

    // The network thread's step and its dispatch (MpSystemTick.cpp).
    int ControlTick();
    int DoMessagesTick();
    int TickProcessEvent(MpBaseEvent* event, bool allowLogout);
    int GetLastTickResult() const { return m_lastTickResult; }
    double GetLastKeepAliveTime() const { return m_lastKeepAlive; }
    // How long the thread that ticks the client may rest after this tick: 0
    // while something its ticks drive is under way (a packet just handled,
    // a join, a request, a game starting), else until its next timer is
    // due, at most MPS_LONGEST_REST.
    double RestSeconds();
    // What wakes the thread that ticks the client: called, from any thread,
    // when a packet arrives on the client's peer and when the main thread
    // hands the client a request. The client's peers carry it from their start.
    void SetThreadWaker(std::function<void()> waker);
    bool ProcessIncomingKeepAliveMessage(const EngUInt8* message, unsigned length);
    int ProcessLogoutMessage(bool allowLogout, int id, const EngUInt8* data, unsigned length);
    // Main thread: the lobby control's flags and the chat line.
    void SetOnLobbyScreen(bool flag);
    void SetAsleep(bool flag);
    bool SendChatText(const char* text);
    bool ProcessIncomingChatTextMsg(const EngUInt8* data, unsigned length);

    // The player list (MpSystemPlayers.cpp); network thread unless noted.
    bool GetListOfPlayersOnline();
    int PlayerListProcessIncomingMessage(int id, const EngUInt8* data, unsigned length);
    void PlayerListClear();
    int GetNumPlayers() const { return m_numPlayers; }
    // mode 0: not our own entry; 1: any; 2: our own entry.
    const char* GetPlayerName(int index, int mode);
    int GetPlayerNumberFromIDs(EngUInt16 tableId, EngUInt16 userId, int mode, bool logNotFound);
    _MpSystemPlayerList* GetPlayerFromIDs(EngUInt16 tableId, EngUInt16 userId, int mode, bool logNotFound);
    bool IsPlayerOurself(EngUInt16 tableId, EngUInt16 userId);
    void PlayerListPlayerUserExtraInfoSet(_MpSystemPlayerList* entry);
    bool SendPlayersDetails();
    bool SendPlayersDetailsMessageToServer(EngUInt16 tableId, EngUInt16 userId, const void* data, unsigned size);
    void PlayerListTick();
    // Any thread: a copy of the list taken under a short lock, since the
    // network thread appends, updates and moves entries.
    std::vector<_MpSystemPlayerList> GetPlayersCopy();

    // The interface block's setters; without user info only InterfaceClose acts.
    void InterfaceResetRequestState();
    void InterfaceUpdateButtons(int value);
    void InterfaceSetStatusText(const char* text);
    void InterfacePlayersListChanged();
    void InterfaceGamesListChanged();
    void InterfaceGameDetailsChanged();
    void InterfaceAddListText(const char* name, const char* country, char platform, bool joined);
    void InterfaceShowMessage(const char* title, const char* text);
    void InterfaceShowTitle(const char* title);
    void InterfaceClose();
    void InterfaceTurnOffMessage();
    void InterfaceSetBright(bool bright, bool immediate);
    // Main thread: one consistent look at what the lobby screen shows. Under
    // the lobby lock the raised items are copied and cleared (when requests is
    // given) with the games list, the current table, the pending request and
    // the published state; then under the players' lock the players.
    void InterfaceTakeSnapshot(_MpSystemInterfaceRequests* requests, std::vector<_MpSystemLobbyGame>* games,
                               _MpSystemLobbyGame* game, _MpSystemLobbyConnectionRequest* request,
                               _MpSystemLobbyShown* shown, _MpSystemPlayerList* players, int* numPlayers);
    // Test support: the records as the network thread would publish them,
    // written under the same locks.
    void SetPlayersForTests(const _MpSystemPlayerList* players, int count);
    void SetLobbyForTests(const std::vector<_MpSystemLobbyGame>& games, const _MpSystemLobbyGame& game,
                          const _MpSystemLobbyConnectionRequest& request, const _MpSystemLobbyShown& shown);
    // Test support: what the main thread asked and the tick has not taken yet
    // (join index -1 for no join; answer -1 none, 1 accept, 0 reject).
    void PeekRequestsForTests(bool* create, int* joinIndex, std::vector<int>* invites, bool* start, bool* end,
                              int* answer, bool* sendDetails);
    // Test support: writes into the block under the lock, as the network thread does.
    void WithInterfaceLockForTests(void (*write)(_MpSystemInterfaceBlock* block, void* context), void* context);

    // Login texts from LOGIN_ACCEPTED.
    void FreeLoginMessages();
    void FreeNewsText();
    // A notice came with the login: its kind and text are set.
    bool HasCustomLoginMessage() const { return m_customKind != 0 && m_customTexts[1] != nullptr; }
    const char* GetNews() const { return m_news.load(); }
    int GetCustomMessageKind() const { return m_customKind; }
    const char* GetCustomMessageText(int index) const;

    // Read by the tests and the lobby screen.
    const char* GetName() const { return m_name; }
    const char* GetErrorText() const { return m_errorText; }
    bool IsVersionTooOld() const { return m_versionTooOld != 0; }
    int GetState() const { return m_state; }
    int GetLobbyStatus() const { return m_lobbyStatus; }
    EngUInt16 GetTableId() const { return m_tableId; }
    int GetLoginAttemptCounter() const { return m_loginAttempts; }
    _MpSystemInterfaceBlock& GetInterfaceBlock() { return m_interface; }
    const MpBasePeerID& GetServerPeerID() const { return m_serverID; }
    MpBasePeer* GetPeer() { return &m_peer; }

    MpSystemCallback<MpSystemUserLoggedInOrOutCB> userLoggedInOrOutCB;
    MpSystemCallback<MpSystemGotoListScreenCB> gotoListScreenCB;
    MpSystemCallback<MpSystemIncomingChatTextCB> incomingChatTextCB;
    MpSystemCallback<MpSystemPlaySoundCB> playSoundCB;
    MpSystemCallback<MpSystemWakeUpIfAsleepCB> wakeUpIfAsleepCB;
    MpSystemCallback<MpSystemGetConnectedGameForStartingCB> getConnectedGameForStartingCB;
    MpSystemCallback<MpSystemConnectionCompleteCB> connectionCompleteCB;

  private:
    // Login steps (MpSystemLogin.cpp).
    bool LoginParametersOk();
    void ConnectFacilitator();
    bool ReadServerAddressScript();
    bool WaitForInitResponse();
    bool SendLogin();
    EngUInt16 WaitForLoginAnswer();
    bool TakeLoginAccepted(const BWsLoginAcceptedMsg& accepted);
    EngUInt16 FailLogin(const char* text, bool disconnect = true);
    bool IsFromServer(const NetPacket* packet) const;
    bool ModeOk(const _MpSystemPlayerList& entry, int mode);
    void AppendPlayer(const BWsPlayerMsg& record, bool ourselves);
    void FillPlayer(_MpSystemPlayerList& entry, const BWsPlayerMsg& record);
    void RemovePlayer(int index);
    int HandlePlayerJoined(const EngUInt8* data, unsigned length);
    int HandlePlayerLeft(const EngUInt8* data, unsigned length);
    int HandlePlayerDetails(const EngUInt8* data, unsigned length);
    void DeleteNatClient();
    void Raise(std::atomic<EngUInt8>& flag);
    double Now() const;
    void WakeThread();
    void InstallWakerOnPeer();

    char m_name[MPS_NAME_SIZE];
    char m_oldLogin;
    int m_verbose;
    char m_lobbyVerbose;
    char m_lobbyPeerVerbose;

    EngMutex m_mutex;
    EngUInt16 m_tableId;
    // Set by the network thread, read by the main thread's checks.
    std::atomic<char> m_loggedIn;
    std::atomic<char> m_onLobbyScreen;
    double m_lastKeepAlive;
    bool m_lastTickHadPacket = false;
    std::mutex m_wakerLock;
    std::function<void()> m_threadWaker;
    EngUInt8 m_loginMsg[MPS_LOGIN_MSG_SIZE];
    // Made by the network thread's login, read by the main thread.
    std::atomic<char*> m_news;
    int m_customKind;
    char* m_customTexts[3];
    int m_loginAttempts;
    char m_serverAddressBuffer[MPS_SERVER_IP_SIZE];

    _MpSystemInterfaceBlock m_interface;

    MpBasePeer m_peer;
    MpBasePeerID m_serverID;
    NatPunchthroughClient* m_natClient;
    MpSystemNPCDebugInterface* m_natDebug;

    std::atomic<int> m_state;
    EngUInt16 m_loginResult;
    std::atomic<char> m_asleep;
    char m_listFetched;
    double m_nextListFetch;
    int m_lastTickResult;

    // Guards the list against the copies the main thread takes; the network
    // thread alone writes it.
    std::mutex m_playersLock;
    _MpSystemPlayerList m_players[MPS_MAX_PLAYERS];
    int m_numPlayers;

    // The lobby's tables and joins (network thread).
    // Set by the network thread, asked by the main thread's screens.
    std::atomic<char> m_lobbyStarting;
    std::atomic<char> m_lobbyJoining;
    std::atomic<char> m_lobbyHosting; // we created the current table
    std::atomic<char> m_lobbyRequestPending;
    std::atomic<char> m_lobbyReadyToStart;
    double m_lobbyRequestDeadline;
    std::vector<_MpSystemLobbyGame> m_lobbyGames;
    char m_lobbyCreateName[MPS_GAME_NAME_SIZE];
    _MpSystemLobbyGame m_lobbyGame;
    char m_lobbyWantDetails;
    double m_lobbyWantDetailsTime;
    char m_lobbyRefreshGames;
    double m_lobbyRefreshGamesTime;
    _MpSystemLobbyJoinClient m_lobbyJoinClients[MPS_MAX_JOIN_CLIENTS];
    int m_lobbyNumJoinClients;
    _MpSystemLobbyConnectionRequest m_lobbyRequest;
    std::vector<std::pair<NetGUID, NetSystemAddress>> m_lobbyNatPT;
    double m_lobbyNextForwardA, m_lobbyNextForwardB, m_lobbyNextForwardC;
    double m_lobbyNextNoteA, m_lobbyNextNoteB, m_lobbyNextNoteC, m_lobbyNextNoteJoinInit, m_lobbyNextNoteNat,
        m_lobbyNextNotePeerJoin;
    char m_lobbyHostAddress[MPS_IP_SIZE]; // where our join reached the host
    EngUInt16 m_lobbyHostPort;
    bool LobbyDue(double* next, double interval);
    void LobbyResetJoinVars();
    bool LobbySendJoinResult(const MpBasePeerID* to, const BWsLobbyJoinResultMsg& result);
    bool LobbySendToAddress(const void* data, unsigned length, const char* ip, EngUInt16 port);
    void LobbySendJoinForwardToVariants(const EngUInt8* msg, const _MpSystemPlayerList* target);
    bool LobbyProcessIncomingPeerJoin(const EngUInt8* data, unsigned length);
    bool LobbyJoinTick1Client(int index, int* tickValue);
    int LobbyFindJoinClient(EngUInt16 tableId, EngUInt16 userId);
    bool LobbyIsTableParty(const MpBasePeerID* from);
    _MpSystemConnectedGame* m_lobbyConnectedGame; // the record being started and handed over
    _MpSystemConnectedGame* LobbyConnectedGameCB(char create, char started, char release);
    bool LobbyFailStart(int gp);
    // The requests the tick carries out.
    struct LobbyRequests
    {
        bool create = false;
        bool join = false;
        int joinIndex = -1;
        bool invite = false;
        std::vector<int> inviteIndices;
        bool acceptOrReject = false;
        bool accept = false;
        bool noResponse = false;
        bool start = false;
        bool end = false;
        bool sendDetails = false;
        double listsDelay = -1; // >= 0: both lists again after it
    };
    LobbyRequests m_lobbyRequests;

    // What the main thread hands over and takes away, under this lock: its
    // requests, and the copies of the games list and the current table the
    // network thread publishes after each change.
    std::mutex m_lobbyLock;
    LobbyRequests m_lobbyAsked;
    // A request of the main thread: written into m_lobbyAsked under the lock,
    // then the network thread is woken to carry it out.
    void AskLobby(const std::function<void(LobbyRequests&)>& ask);
    std::vector<_MpSystemLobbyGame> m_lobbyGamesShown;
    _MpSystemLobbyGame m_lobbyGameShown;
    _MpSystemLobbyConnectionRequest m_lobbyRequestShown;
    _MpSystemLobbyShown m_lobbyShown;
    bool m_lobbyGamesDirty;
    void LobbyTakeRequests();
    void LobbyPublish();
    bool LobbyTickSteps();
    void LobbyTableChanged();
    void LobbyGamesListChanged();
    bool LobbyIsLoggedIn();
    void LobbyUserMessage(const char* text);
    _MpSystemLobbyGameCompact LobbyMakeCompact();

    _MpSystemUserInfo* m_userInfo;
    std::atomic<int> m_lobbyStatus;
    char m_errorText[MPS_ERROR_TEXT_SIZE];
    char m_versionTooOld;
};
