#pragma once
// The session between the programs of one network game, from the moment a
// lobby table has connected them until the game is over and the players have
// left. One program hosts: every other program talks only to it, and it
// relays what is meant for other players. The host is a player too: what it
// sends to the server it delivers to itself, and what it sends to all
// players includes itself.
//
// The session carries the players' details and settings, the Start
// handshake, the game's own messages, chat, pings, leave and end requests,
// suspension, disconnection and reconnection.
//
// Every session message is one program message over the peer:
// [98, type, direction (10 to the server, 11 to a client), compressed] and
// the payload, multi-byte numbers in network byte order.
//
// Main thread only. The lock brackets every change of the shared state; it is
// not re-entrant, so it is released around every send and every call out.
//
// The code is split by subject: MpPreGameControl.cpp (life, set-up, reset,
// getters), MpPreGameControlMsgs.cpp (the frame, sending, receiving, routing
// and the dispatchers).
#include "EngDebug.h"
#include "EngTypes.h"
#include "MpBase.h"

class EngIndexedList;
class EngMutex;
class EngTexture;
class GameRegistry;
class MWin;
class MWinButton;
class MWinTabPanel;
class MpChat;
class MpPreGameControl;
struct _ColourRGBA;
struct _Dimension;
struct _MpSystemConnectedGame;

#define MPPG_MAX_PLAYERS 11
#define MPPG_PROGRAM_ID 98
#define MPPG_HEADER_SIZE 4
#define MPPG_DIRECTION_TO_SERVER 10
#define MPPG_DIRECTION_TO_CLIENT 11
// A lobby START_GAME is an external message of the same program id.
#define MPPG_LOBBY_START_GAME_TYPE 8
#define MPPG_LOBBY_START_GAME_SIZE 6
#define MPPG_SYSTEM_SENDER 157
#define MPPG_ALL_PLAYERS 255
#define MPPG_LOCK_TIMEOUT 2.0
#define MPPG_NAME_SIZE 64
#define MPPG_GAME_START_SIZE 32
#define MPPG_COUNTRY_SIZE 3
#define MPPG_GUID_TEXT_SIZE 32
#define MPPG_PLAYER_DETAILS_SIZE 188
#define MPPG_MSG_PLAYER_DETAILS_SIZE 192
#define MPPG_CELL_TEXT_SIZE 32
#define MPPG_MESSAGE_NAME_SIZE 16
// The user id of details that come from the player's network account.
#define MPPG_ACCOUNT_USER_ID 30090
// The most a settings block may hold: its size comes from the peer.
#define MPPG_MAX_SETTINGS_SIZE (64u * 1024u)
#define MPPG_PRE_START_INTERVAL 0.5
#define MPPG_REQUEST_WAIT 5.0
#define MPPG_SERVER_VARS_INTERVAL 3.0
// Types below this one are the game's own messages.
#define MPPG_FIRST_SESSION_TYPE 70
// What an inflated payload may hold: every type but an avatar part fits in
// 16 KB; an avatar part is its 8-byte head and 10,000 bytes of picture.
#define MPPG_INFLATE_LIMIT (16u * 1024u)
#define MPPG_AVATAR_PART_INFLATE_LIMIT 10008u
// The chat log's growth block.
#define MPPG_CHAT_LOG_BLOCK 64

enum _MpPgMsgType : EngUInt8
{
    WANT_INITIAL_MSG_S = 71,
    PLAYER_IN_MENUS_S = 72,
    WANT_PLAYER_DETAILS_S = 73,
    PLAYER_DETAILS_S = 74,
    DID_SERVER_GET_AVATARS_S = 75,
    WANT_AVATAR_S = 76,
    AVATAR_DETAILS_S = 77,
    AVATAR_PART_S = 78,
    CLIENT_GOT_AVATARS_S = 79,
    WANT_SERVER_VARS_S = 80,
    WANT_PLAYER_SETTINGS_S = 81,
    PLAYER_SETTINGS_S = 82,
    RESUME_GAME_TURN_RESPONSE_S = 83,
    WANT_RESUME_GAME_DATA_S = 84,
    RESUME_GAME_DATA_S = 85,
    CANCEL_RESUME_GAME_S = 86,
    CHAT_S = 87,
    START_BUTTON_S = 88,
    PING_S = 89,
    GAME_SUSPENDED_S = 90,
    GAME_END_REQUEST_S = 91,
    GAME_ENDED_S = 92,
    PLAYER_LEAVE_REQUEST_S = 93,
    PLAYER_LEFT_S = 94,
    INITIAL_MSG_C = 100,
    WANT_PLAYER_DETAILS_C = 101,
    PLAYER_DETAILS_C = 102,
    WANT_AVATAR_C = 103,
    AVATAR_DETAILS_C = 104,
    AVATAR_PART_C = 105,
    SERVER_GOT_AVATARS_C = 106,
    DID_CLIENT_GET_AVATARS_C = 107,
    SERVER_VARS_C = 108,
    WANT_PLAYER_SETTINGS_C = 109,
    PLAYER_SETTINGS_C = 110,
    RESUME_GAME_TURN_C = 111,
    WANT_RESUME_GAME_DATA_C = 112,
    RESUME_GAME_DATA_C = 113,
    RESUME_GAME_READY_C = 114,
    CANCEL_RESUME_GAME_C = 115,
    CHAT_C = 116,
    START_BUTTON_C = 117,
    START_GAME_C = 118,
    PING_C = 119,
    GAME_SUSPENDED_C = 120,
    GAME_END_REQUEST_C = 121,
    GAME_ENDED_C = 122,
    PLAYER_LEAVE_REQUEST_C = 123,
    PLAYER_LEFT_C = 125,
    IN_GAME = 126,
    NOT_IN_GAME = 127,
};

// The kind of event the game's message callback receives.
enum _MpPgMessageType
{
    MPPG_MESSAGE_USER = 1,
};

// Why a player left.
enum _MpPgPlayerLeftReason : EngInt32
{
    MPPG_LEFT_NONE = 0,
    MPPG_LEFT_QUIT = 1,
    MPPG_LEFT_AGREED = 2,
    MPPG_LEFT_CLOSED_IN_GAME = 3,
    MPPG_LEFT_IDLE = 4,
    MPPG_LEFT_QUIT_BEFORE_GAME = 5,
    MPPG_LEFT_CONNECTION_LOST = 6,
    MPPG_LEFT_HOST_UNREACHABLE = 7,
    MPPG_LEFT_SETUP_ERROR = 8,
};

// A player's details (host byte order in memory). `state`: 0 not asked,
// 1 asked, 2 received, 10 or more complete.
#define MPPG_DETAILS_NOT_ASKED 0
#define MPPG_DETAILS_ASKED 1
#define MPPG_DETAILS_RECEIVED 2
#define MPPG_DETAILS_COMPLETE 10
struct _MpPgPlayerDetails
{
    EngUInt8 state;
    EngInt32 playerId;
    EngUInt16 userId;
    char name[MPPG_NAME_SIZE];
    char country[MPPG_COUNTRY_SIZE];
    char platform;
    EngUInt16 rating;
    EngUInt16 previousRating;
    MpBaseAddress address;
    char guidText[MPPG_GUID_TEXT_SIZE];
    EngUInt8 accountFlag;
};
// The 188 bytes of the wire layout, multi-byte numbers in network order. The
// reader terminates every text and fails on a null pointer.
void MpPgPlayerDetailsWrite(const _MpPgPlayerDetails* details, EngUInt8 out[MPPG_PLAYER_DETAILS_SIZE]);
bool MpPgPlayerDetailsRead(const EngUInt8* in, _MpPgPlayerDetails* details);
// PLAYER_DETAILS_S and _C: the player number, three zero bytes and the details.
void MpPgMsgPlayerDetailsWrite(int player, const _MpPgPlayerDetails* details,
                               EngUInt8 out[MPPG_MSG_PLAYER_DETAILS_SIZE]);

// What only the host keeps of each player.
struct _MpPgServerPlayerInfo
{
    EngUInt16 rating;
    EngUInt16 previousRating;
    MpBaseAddress address;
};

// A player's game settings block, owned by the session.
struct _MpPgPlayerSettings
{
    EngUInt8 state;
    EngUInt32 size;
    EngUInt8* data;
};

// The pre-game screen's controls of one player slot; any may be null.
struct _MpPgPlayerButtons
{
    MWinButton* nameButton;
    MWinButton* flagButton;
    MWinButton* platformButton;
    MWinTabPanel* tabPanel;
};

// What the game's message callback receives.
struct _MpPgMessageInfo
{
    EngInt8 fromPlayer;
    EngUInt8 type;
    const void* data;
    EngUInt32 size;
};

// The pre-game screen's callbacks: the session passes itself first, the
// screen's context last.
typedef bool (*MpPgInitCB)(MpPreGameControl* session, void* context);
typedef void (*MpPgButtonsCB)(MpPreGameControl* session, void* context);
// Mode 1 (host): *data becomes a new block of *size bytes that the session
// frees with EngFree. Mode 0 (player): applies the *size bytes at *data.
typedef bool (*MpPgServerVarsCB)(MpPreGameControl* session, char mode, void** data, EngUInt32* size, void* context);
// A null buffer asks only for the size; otherwise fills *size bytes.
typedef bool (*MpPgSettingsCB)(MpPreGameControl* session, void* buffer, EngUInt32* size, void* context);
typedef bool (*MpPgStartGameCB)(MpPreGameControl* session, void* context);
typedef void (*MpPgReturnToScreenCB)(MpPreGameControl* session, void* context);
typedef void (*MpPgGraphicsCB)(MpPreGameControl* session, char created, void* context);
typedef bool (*MpPgWaitedOnCB)(MpPreGameControl* session, char questionVoid, void* context);
typedef void (*MpPgGameEndedFromLeavingCB)(MpPreGameControl* session, int player, int reason, void* context);
typedef bool (*MpPgTakeOverCB)(MpPreGameControl* session, int player, int reason, char check, void* context);
typedef void (*MpPgDisconnectedCB)(MpPreGameControl* session, int reason, const char* text, void* context);

struct _MpPgScreenCallbacks
{
    MpPgInitCB init;
    MpPgButtonsCB setupButtons;
    MpPgButtonsCB buttonsUpdated;
    MpPgButtonsCB buttonsCleared;
    MpPgServerVarsCB serverVars;
    MpPgSettingsCB settings;
    MpPgStartGameCB startGame;
    MpPgReturnToScreenCB returnToScreen;
    MpPgGraphicsCB graphics;
    MpPgWaitedOnCB waitedOn;
    MpPgGameEndedFromLeavingCB gameEndedFromLeaving;
    MpPgTakeOverCB takeOver;
    MpPgDisconnectedCB disconnected;
    void* context;
};

// The game's message callbacks: true when it handled the message.
typedef bool (*MpPgMessageCB)(char toServer, _MpPgMessageType kind, const _MpPgMessageInfo* info, void* context);
typedef const char* (*MpPgMessageNameCB)(EngUInt8 type, void* context);
// Called once: 1 when the first answer shows the session works, 0 from Exit.
typedef void (*MpPgSetupResultCB)(char result, void* context);

// Requests (end of game, leaving) with their answers: 0 none, 1 no, 2 yes.
struct _MpPgRequest
{
    EngUInt8 active;
    EngInt8 requester;
    double timeout;
    EngUInt8 answers[MPPG_MAX_PLAYERS];
};

// Requests, leaving, suspension, disconnection and the timers; cleared
// together by ResetSessionVars.
struct _MpPgSessionVars
{
    EngUInt8 waitingForInitialMsg;
    double nextInitialMsgRequest;
    _MpPgRequest endRequest;
    _MpPgRequest leaveRequest;
    void (*endOrQuitPopupCB)(MpPreGameControl*, void*);
    void* endOrQuitPopupContext;
    EngUInt8 gameEndedState;
    EngInt8 gameEndedPlayer;
    EngUInt8 anySuspended;
    EngUInt8 suspended[MPPG_MAX_PLAYERS];
    double suspendedSince[MPPG_MAX_PLAYERS];
    EngUInt8 localLeftState;
    EngInt32 localLeftReason;
    double localLeftDelayEnd;
    EngUInt8 playerLeft[MPPG_MAX_PLAYERS];
    EngInt32 playerLeftReason[MPPG_MAX_PLAYERS];
    EngInt8 pendingHostChange;
    EngInt8 pendingTakeOverPlayer;
    EngInt32 pendingTakeOverReason;
    EngInt8 lastPlayerLeft;
    double lastPlayerLeftTime;
    EngUInt8 localDisconnected;
    double localDisconnectedSince;
    double localNextReconnect;
    double hostSilenceDeadline;
    EngInt16 hostMissed;
    EngUInt8 anyPlayerDisconnected;
    double disconnectedSince[MPPG_MAX_PLAYERS];
    double reconnectedAt[MPPG_MAX_PLAYERS];
    double nextPingCheck;
    double nextPing[MPPG_MAX_PLAYERS];
    double lastHeard[MPPG_MAX_PLAYERS];
    EngInt16 missedPings[MPPG_MAX_PLAYERS];
    double lastTick;
    double nextTickCheck;
    EngUInt8 noInternet;
    double noInternetSince;
    double lastInternetLoss;
    double nextInternetCheck;
    EngUInt8 idleState;
    double idleSince;
    double nextIdleCheck;
};

// A player's avatar picture, as the session collects it before a game.
#define MPPG_AVATAR_PART_SIZE 10000u
#define MPPG_AVATAR_MAX_PARTS 255u
#define MPPG_AVATAR_MAX_SIZE (MPPG_AVATAR_PART_SIZE * MPPG_AVATAR_MAX_PARTS)
#define MPPG_AVATAR_EXTENSION_SIZE 5
// Pictures from peers are decoded only up to this side.
#define MPPG_AVATAR_MAX_SIDE 4096
// transferState
#define MPPG_AVATAR_IDLE 0
#define MPPG_AVATAR_TO_REQUEST 1
#define MPPG_AVATAR_REQUESTED 2
#define MPPG_AVATAR_DONE 10
// presence
#define MPPG_AVATAR_NOT_READ 0
#define MPPG_AVATAR_PRESENT 1
#define MPPG_AVATAR_NONE (-1)
#define MPPG_WANT_AVATAR_V1_SIZE 5
#define MPPG_WANT_AVATAR_V2_SIZE 13
#define MPPG_AVATAR_DETAILS_V1_SIZE 16
#define MPPG_AVATAR_DETAILS_V2_SIZE 32
#define MPPG_AVATAR_PART_HEADER_SIZE 8
struct _MpPgAvatar
{
    EngUInt8 transferState;
    EngInt8 presence;
    char* path; // EngMalloc'ed
    EngUInt8 complete;
    char extension[MPPG_AVATAR_EXTENSION_SIZE];
    EngUInt8 blendType;
    EngTexture* texture;
    EngUInt8* data; // EngMalloc'ed
    EngUInt32 size;
    EngUInt8 parts;
    EngUInt8 partsReceived;
};
struct _MpPgAvatarState
{
    EngUInt8 serverGotAllAvatars;
    EngUInt8 serverAvatarVersion;
    EngUInt8 allAvatarsDone;
    double requestDeadlines[MPPG_MAX_PLAYERS];
    double nextDidServerGetAvatars;
    EngUInt8 allClientsConfirmed;
    EngUInt8 clientGotAvatars[MPPG_MAX_PLAYERS];
    double nextDidClientGetAvatars;
};

// Resuming a saved network match (preGameState).
#define MPPG_RESUME_UNSET 0
#define MPPG_RESUME_NOT_CHECKED 1
#define MPPG_RESUME_WAITING_FOR_TURN 2
#define MPPG_RESUME_GOT_TURN 3
#define MPPG_RESUME_WAITING_FOR_SERVER 4
#define MPPG_RESUME_SHOWING_RESUME_POPUP 5
#define MPPG_RESUME_SHOWING_REQUEST_POPUP 6
#define MPPG_RESUME_AWAITING_READY_MSG 7
#define MPPG_RESUME_READY_TO_RESUME 8
#define MPPG_RESUME_NONE 9
// The turn answers.
#define MPPG_RESUME_NO_SAVED_GAME 255
#define MPPG_RESUME_DOES_NOT_WANT 0
#define MPPG_RESUME_WANTS 1
#define MPPG_RESUME_DECLINES 10
#define MPPG_RESUME_AGREES 11
#define MPPG_RESUME_HAS_DATA 20
// The resumer: nobody resumes, or not decided yet.
#define MPPG_RESUMER_NOBODY (-2)
#define MPPG_RESUMER_UNDECIDED (-1)
#define MPPG_RESUME_HEADER_SIZE 8
// The largest saved match that is taken from a peer.
#define MPPG_RESUME_MAX_SIZE 264144u
#define MPPG_RESUME_TURN_STEP 20.0
#define MPPG_RESUME_DATA_WAIT 120.0

// The saved-match callbacks, the session first and their context last. Get:
// a new block (EngFree) with this pair of players' saved match, null when
// there is none. Prepare: whether a received match can be used. Start: the
// game starts from the received match. Declined: the local player declined.
typedef void* (*MpPgGetSavedGameCB)(MpPreGameControl* session, EngUInt32* size, char networkOrder, void* context);
typedef bool (*MpPgPrepareSavedGameCB)(MpPreGameControl* session, const void* data, EngUInt32 size, char flag,
                                       void* context);
typedef bool (*MpPgStartSavedGameCB)(MpPreGameControl* session, const void* data, EngUInt32 size, char flag,
                                     void* context);
typedef void (*MpPgDeclinedCB)(MpPreGameControl* session, void* context);
struct _MpPgResumeCallbacks
{
    MpPgGetSavedGameCB getSavedGame;
    MpPgPrepareSavedGameCB prepare;
    MpPgStartSavedGameCB startSavedGame;
    MpPgDeclinedCB declined;
    void* context;
};
struct _MpPgResumeVars
{
    // The host's part.
    EngInt8 turnPlayer;
    double nextStep;
    EngInt8 responsePlayer;
    EngUInt8 response;
    EngInt8 resumer;
    EngUInt8 resuming;
    EngUInt8 ready[MPPG_MAX_PLAYERS];
    EngUInt8 allReady;
    double nextNotWantingNote;
    // Every program's own part.
    EngInt8 requestPopupPlayer;
    EngInt8 turn;
    EngInt8 requester;
    EngUInt8 wantData;
    EngUInt8 readyMessage;
    EngInt8 cancelPlayer;
    EngUInt8 cancelDoesNotWant;
    EngUInt8 cancelError;
    double nextWaitingNote;
    // The received match: its header (sender, size) and the match.
    EngUInt8 header[MPPG_RESUME_HEADER_SIZE];
    EngUInt32 dataSize;
    EngUInt8* data; // EngMalloc'ed
};

// The letter of this program's platform in the players' details; the
// application installs its own (null: the desktop's 'W').
void MpPreGameControlSetPlatformLetterHook(char (*letter)());
// Draws a platform's mark; the application installs its own (null: none).
void MpPreGameControlSetPlatformIconHook(void (*draw)(char letter, const _Dimension* area, float alpha));
// Kept by every session from its making to its end.
void MpPreGameControlRegisterLive(const MpPreGameControl* session, bool live);
// Whether the session still exists (a popup's answer may come after it went).
bool MpPreGameControlIsLive(const MpPreGameControl* session);
// The MD5 digest of the data; without data its first byte is 0.
void MpPreGameControl_GetMd5HashOfData(const void* data, EngUInt32 size, EngUInt8 digest[16]);

class MpPreGameControl
{
  public:
    explicit MpPreGameControl(GameRegistry* game);
    ~MpPreGameControl();
    MpPreGameControl(const MpPreGameControl&) = delete;
    MpPreGameControl& operator=(const MpPreGameControl&) = delete;

    // Set-up from the started table: the peer is taken over.
    bool SetupFromConnectedGame(EngUInt8 gameType, _MpSystemConnectedGame* connectedGame, MpPgSetupResultCB resultCB,
                                void* resultContext, char logDetails, char chatLogLevel);
    void SetupScreenCallbacks(MpPgInitCB init, MpPgButtonsCB setupButtons, MpPgButtonsCB buttonsUpdated,
                              MpPgButtonsCB buttonsCleared, MpPgServerVarsCB serverVars, MpPgSettingsCB settings,
                              MpPgStartGameCB startGame, MpPgReturnToScreenCB returnToScreen, MpPgGraphicsCB graphics,
                              MpPgWaitedOnCB waitedOn, MpPgGameEndedFromLeavingCB gameEndedFromLeaving,
                              MpPgTakeOverCB takeOver, MpPgDisconnectedCB disconnected, void* context);
    void SetChatDisplayVars(EngUInt8* sizeOption, EngUInt8* alphaOption);
    void UpdateChatFromDisplayVars();
    void SetLogFlags(char notes, char messageNotes, char resumeNotes, char avatarNotes);
    MpChat* GetChat() { return chat; }
    EngIndexedList* GetChatLog() { return chatLog; }
    void ClearChatLog();
    void Exit();
    void ResetForRestartingAfterGameEnd();
    void ResetSessionVars();

    // Getters ("Bad player num %d." and null out of range).
    _MpPgPlayerDetails* GetPlayerDetails(int player);
    const char* GetPlayerName(int player);
    _MpPgPlayerSettings* GetPlayerSettings(int player);
    _MpPgPlayerButtons* GetPlayerButtons(int player);
    const char* GetLocalPlayerName();
    bool IsSetup();
    bool IsOk();
    int GetLocalPlayerNum() const { return localPlayerNum; }
    int GetNumPlayers() const { return numPlayers; }
    int GetServerPlayerNum() const { return serverPlayerNum; }
    EngUInt8 GetGameType() const { return gameType; }
    bool IsHosting() const { return hosting != 0; }
    bool IsRated() const { return rated != 0; }
    // The running game's start as the host stamped it ("" before the first
    // start): both programs' reports of one game carry it alike.
    const char* GetGameStart() const { return gameStart; }
    bool IsLanGame() const { return lanGame != 0; }
    bool IsCompetitiveOrCasualGame() const { return gameType == 2 || gameType == 3; }
    int GetStartState() const { return startState; }
    // The host's own START_GAME_C moves it on at once, so tests put it in a
    // state that only a lost self-delivery leaves it in; the steps of a
    // resumed game are not offered, so tests set their states too.
    void SetStartStateForTests(EngUInt8 state) { startState = state; }
    void SetPreGameStateForTests(int state) { preGameState = state; }
    // A match as the screen sees it, without peers.
    void SetMatchForTests(EngUInt8 type, int players, int local, int server, bool host)
    {
        gameType = type;
        numPlayers = (EngInt16)players;
        localPlayerNum = (EngInt16)local;
        serverPlayerNum = server;
        hosting = host ? 1 : 0;
    }
    int GetPreGameState() const { return preGameState; }
    bool IsWaitingForInitialMsg() const { return session.waitingForInitialMsg != 0; }
    const MpBasePeerID& GetOwnPeerID() const { return ownPeerID; }
    MpBasePeer* GetPeer() { return &peer; }
    const _MpPgScreenCallbacks& GetScreenCallbacks() const { return screenCallbacks; }
    const _MpPgSessionVars& GetSessionVars() const { return session; }
    const MpBaseAddress* GetPlayerAddress(int player);
    _MpPgServerPlayerInfo* GetServerPlayerInfo(int player);

    // Players who leave, and why.
    bool HasPlayerLeft(int player);
    bool HasPlayerLeftFromAgreement(int player);
    int GetPlayerLeftReason(int player);
    bool HasAnyPlayerLeft();
    bool AreOtherPlayersStillIn();
    // Reason 7 counts only while the program has no internet access.
    bool IsLeftReasonABadReason(int reason);
    // The text a player is shown when it leaves for the reason; null for none.
    static const char* GetLeftReasonText(int reason, char* buffer, int size);
    // A player left (fromMessage: a PLAYER_LEFT_C told so); a repeat is
    // ignored. Without a message the program waits wait x 2 s, ticking the
    // session and the pump; the wait ends at once when the session ends.
    bool PlayerLeft(int player, int reason, char fromMessage, int wait, void (*pump)(void*) = nullptr,
                    void* pumpContext = nullptr);
    bool LocalPlayerLeft(int reason, int wait = 0, void (*pump)(void*) = nullptr, void* pumpContext = nullptr);
    bool RecoverFromPlayerLeft(int player, int reason);
    // Moving the host role and taking over a player who left; only with a
    // take-over callback. The owner's tick carries the pending ones out.
    bool ServerChanged(int player);
    bool DoServerChange(int player);
    bool GetExternalToTakeOverPlayer(int player, int reason);

    // The Start handshake.
    void OnStartCB();
    bool StartGame();
    void PreGameScreenStarted();
    // The pre-game screen is left: its buttons go with it and must not be touched.
    void PreGameScreenEnded();
    bool UpdatePlayersRatings(int count, const EngUInt16* ratings);

    // Ending and leaving by agreement.
    bool LocalPlayerRequestingGameEnd(char isAnswer, char answer);
    bool LocalPlayerRequestingToLeaveGame(char isAnswer, char answer);
    bool GameEndRequest(int requester, int answering, int answer);
    bool PlayerLeaveRequest(int requester, int answering, int answer);
    bool IsEndRequestActive() const { return session.endRequest.active != 0; }
    bool IsLeaveRequestActive() const { return session.leaveRequest.active != 0; }
    bool ProcessGameEnded(int player, char fromMessage);
    // The in-game choice of ending by agreement, leaving by agreement or
    // quitting; the callback runs once the choice is made.
    bool ShowInGameEndOrQuitGamePopup(MWin* mwin, void (*callback)(MpPreGameControl*, void*), void* context);
    // 1 End, 2 Leave, 0 Quit: the popup's results for its three buttons.
    void EndOrQuitPopupCB(int choice);
    bool MessagesCheckIfInternetAccessAvailable();

    // Suspended programs. Mode 0: the local program's own change, announced;
    // 1: a GAME_SUSPENDED_C told so; 2: a message showed the program is back,
    // announced. With wait set the program ticks up to 2 s afterwards.
    bool GameWasSuspended(int player, int suspended, int mode, char wait, void (*pump)(void*) = nullptr,
                          void* pumpContext = nullptr);
    bool LocalPlayerSuspendedOrResumed(char suspended, char wait, void (*pump)(void*) = nullptr,
                                       void* pumpContext = nullptr);
    // Under the caller's lock.
    void ClearPlayerSuspendedFlagIfSet(int player);
    bool IsPlayerSuspended(int player) const
    {
        return player >= 0 && player < MPPG_MAX_PLAYERS && session.suspended[player] != 0;
    }

    // Connections lost and found.
    void MessagesLocalPlayerWasDisconnected(char flag);
    void MessagesAPlayerHasBeenDisconnected(int player, const MpBasePeerID* peerID);
    void MessasgesPlayerHasBeenReconnected(int player);
    bool IsLocalDisconnected() const { return session.localDisconnected != 0; }
    bool IsPlayerDisconnected(int player) const
    {
        return player >= 0 && player < MPPG_MAX_PLAYERS && session.disconnectedSince[player] > 0;
    }
    // The status box's lines in the first case that applies; false: none.
    // light: the one-line box over a lighter dim.
    bool GetStatusBoxLines(char* line1, int size1, char* line2, int size2, char* light);

    // Messages: sending, receiving and routing.
    bool MessagesSendMessageToServer(EngUInt8 type, const void* data, EngUInt32 size, char compress);
    bool MessagesDoSendMessageFromServerToPlayers(int target, int excluded, EngUInt8 type, const void* data,
                                                  EngUInt32 size);
    bool MessagesSendMessageFromServerToPlayer(int target, EngUInt8 type, const void* data, EngUInt32 size);
    bool MessagesSendMessageFromServerToAllPlayers(EngUInt8 type, const void* data, EngUInt32 size);
    bool MessagesSendMessageFromServerToOtherPlayers(int excluded, EngUInt8 type, const void* data, EngUInt32 size);
    void MessagesGetMessages();
    void MessagesCheckConnections();
    bool IncomingMessage(const MpBasePeerID* sender, char toServer, int senderPlayer, EngUInt8 type, const void* data,
                         EngUInt32 size, char compressed);
    bool IncomingMessageForServer(const MpBasePeerID* sender, int senderPlayer, EngUInt8 type, const void* data,
                                  EngUInt32 size);
    bool IncomingMessageForClient(const MpBasePeerID* sender, int senderPlayer, EngUInt8 type, const void* data,
                                  EngUInt32 size);
    bool SetupUserMessageCallbacks(MpPgMessageCB messageCB, MpPgMessageNameCB nameCB, void* context);
    const char* MessageNameCB(EngUInt8 type);
    int GetPlayerNumberFromGUID(const MpBasePeerID* guid, char allowOwn);
    void MessagesConvertPlayerDetails(_MpPgPlayerDetails* details, char toNetwork);
    bool MessagesProcessIncomingPlayerDetailsMessage(const EngUInt8* message, char atHost);
    bool ProcessIncomingMessageWhilePlaying(char toServer, int sender, EngUInt8 type, const void* data, EngUInt32 size);
    bool SendServerVarsToPlayer(int player);
    bool IncomingServerVars(const void* data, EngUInt32 size);
    bool LocalPlayerSettingsUpdated(char send);
    bool SendLocalPlayerSettingsToServer();
    bool UpdateExtraPlayerDetailsOnServer(int player);
    // A player's record takes the levels of the host's details, unless this
    // program took newer ones from its own report; true when they changed.
    bool TakeHostsLevels(int player, const _MpPgPlayerDetails& incoming);
    // Chat: the host relays every line to all players and keeps it.
    bool SendChatTextToAllPlayers(char system, int target, int excluded, const char* text);
    bool ProcessServerChatMessage(const void* data, EngUInt32 size);
    bool ProcessClientIncomingChatMessage(const void* data, EngUInt32 size);
    // The owner's frame: the network and the chat panel; then the drawing.
    void TickExternal();
    // The owner's input and screen changes go to the chat panel; true when
    // the panel used the input.
    bool ProcessInputExternal(int type, int value, int value2);
    void ResolutionChangedExternal();
    // The platform's text entry for the chat on tablets; refused elsewhere.
    bool StartChatExternal_Mobile();
    // The avatar textures and the screen's graphics callback (player -1: all).
    bool CreateGraphicsObjects(int player);
    void DestroyGraphicsObjects(int player);
    // The chat panel, then the status box over the game.
    void RenderExternal();
    // Where the match chat's history starts, clear of the screen's top-left buttons.
    float ChatHistoryTop();
    // The chat history's own area on the pre-game screen; false elsewhere.
    bool ChatHistoryArea(float* top, float* right, float* bottom);
    // light: the one-line box over a lighter dim.
    void RenderStatusBox(const char* line1, const char* line2, char light);
    // The pre-game screen's tick: the details, server vars and settings
    // steps every 0.5 s.
    void OnTickCB();
    // The screen: its Start button and status line, updated at once or on
    // the next tick; the players' lists' cells (slot -1: the list of all).
    void SetScreenButtons(MWinButton* start, MWinButton* status);
    // The list of all players; each slot's controls are in GetPlayerButtons.
    void SetPlayersTabPanel(MWinTabPanel* panel);
    // Slot -1: the list of all players. False: not a tab panel.
    bool SetupPlayersTabPanelCB(MWinButton* panel, int slot);
    void RenderPlayersTabPanelCB(MWinTabPanel* panel);
    // The slot of a slot's tab panel, -1 for any other.
    int GetSlotOfTabPanel(const MWinTabPanel* panel) const;
    void DrawCountryFlagCB(MWinButton* button, const _Dimension* area, int state, int slot);
    void DrawPlatformCB(MWinButton* button, const _Dimension* area, int state, int slot);
    void UpdateScreenButtons();
    bool IsStartButtonActive();
    // 0 the players agree on the settings, 1 some are missing, 2 they differ.
    int GetSettingsAgreement();
    // Null while there is no local player (the line is hidden).
    const char* GetStatusLineText();
    const char* GetPlayersTabPanelCellText(int slot, int row, int column);
    // Null: the panel's own colour.
    const float* GetPlayersTabPanelCellColour(int slot, int row, int column);
    bool HaveAllDetails() const { return haveAllDetails != 0; }
    bool GotServerVars() const { return gotServerVars != 0; }
    bool HasPressedStart(int player) const
    {
        return player >= 0 && player < MPPG_MAX_PLAYERS && pressedStart[player] != 0;
    }
    // Signs of life for the connection watch.
    void MessagesServerGotAValidMessageFromClient(int player);
    void MessagesClientGotAValidMessageFromServer();

    // Avatars: each program reads its own player's picture, and the pictures
    // travel in parts through the host; one known from before (same size
    // and digest) is not sent again.
    void AvatarsFillOurAvatarDetailsIfNeeded();
    // True once every avatar is collected here and, on the host, at every player.
    bool AvatarsTick();
    bool AvatarsAreDone() const;
    bool AvatarsDoSendAvatarToPlayer(const EngUInt8* want, EngUInt32 length);
    bool AvatarsDoIncomingAvatarDetailsMessage(const EngUInt8* details, EngUInt32 length);
    bool AvatarsIncomingAvatarPartMessage(const EngUInt8* data, EngUInt32 length);
    bool AvatarsServerGotWantAvatarMessage(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsIncomingAvatarDetailsMessageAtServer(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsIncomingAvatarPartMessageAtServer(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsIncomingDidServerGetAvatarsMessage(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsIncomingClientGotAvatarsMessage(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsClientGotWantAvatarMessage(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsClientGotAvatarDetailsMessageFromServer(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsClientGotServerGotAvatarsMessageFromServer(int sender, const EngUInt8* data, EngUInt32 length);
    bool AvatarsIncomingDidClientGetAvatarsMessage();
    bool AvatarsSetAvatarFilenameForPlayer(int player);
    bool AvatarsCreateGraphics(int player);
    void AvatarsDestroyGraphics(int player);
    void AvatarsFreeData();
    void AvatarsFreeDataAndPaths();
    void ResetAvatars();
    // Null out of range.
    const _MpPgAvatar* GetAvatar(int player) const;
    const _MpPgAvatarState& GetAvatarState() const { return avatarState; }
    // Where a session reads its local player's own picture: by default the
    // account's avatar file; a test gives each of its sessions its own.
    typedef bool (*OwnAvatarFn)(MpPreGameControl* session, char* path, int size, EngUInt8* blendType);
    static void SetOwnAvatarHook(OwnAvatarFn own);

    // Resuming a saved match, before each game.
    void SetupResumeCallbacks(MpPgGetSavedGameCB getSavedGame, MpPgPrepareSavedGameCB prepare,
                              MpPgStartSavedGameCB startSavedGame, MpPgDeclinedCB declined, void* context);
    void ResumeSavedGameTick();
    void ResumeSavedGameServerTick();
    bool ResumeSavedGameClientTick();
    static const char* GetResumeGameStateString(int state);
    const void* GetResumeGameData(EngUInt32 expectedSize, char* resuming, char quiet);
    bool SendSavedGame();
    bool SetResumeGameDataFromIncomingMessage(const EngUInt8* data, EngUInt32 length);
    void AfterSaveGameResumePopupCB(char answer);
    void AfterSaveGameRequestPopupCB(char answer);
    static void AfterSaveGameResumePopupCB_Static(MWin* mwin, char result, void* context);
    static void AfterSaveGameRequestPopupCB_Static(MWin* mwin, char result, void* context);
    bool IsResuming() const { return preGameState == 7 || preGameState == 8; }
    void SetResumeState(int state);
    void EndResume(char checkAgain);
    bool SendTurnResponse(int answer);
    bool SendCancelResume(int player, int doesNotWant, int error);
    void ResetResumeVars(char full);
    void ResetResume();
    const _MpPgResumeVars& GetResumeVars() const { return resume; }
    bool ResumeIncomingMessageForServer(int sender, EngUInt8 type, const EngUInt8* data, EngUInt32 size);
    bool ResumeIncomingMessageForClient(EngUInt8 type, const EngUInt8* data, EngUInt32 size);

    // For tests: the session's clock is the engine's frame time.
    static double Now();

  private:
    void FullReset(bool firstTime);
    void ResetPeerAndPlayers(bool firstTime);
    void FreePlayersData();
    void DestroyChatAndPeer();
    void ResetForNewSession();
    bool Lock();
    void Unlock();
    void Note(const char* format, ...) ENG_PRINTF(2, 3);
    void MessageNote(int level, const char* format, ...) ENG_PRINTF(3, 4);
    void Warning(const char* format, ...) ENG_PRINTF(2, 3);
    const char* GameName() const;
    bool IsLocalAddress(const NetSystemAddress& address);
    bool HandleProgramMessage(NetPacket* packet);
    bool PreStartSteps();
    void RequestScreenButtonsUpdate() { buttonsUpdatePending = 1; }
    void UpdatePlayerSlots();
    int LayoutIndex();
    // Handlers of the rules and the connection watch that the dispatchers call.
    bool ProcessInGameMessage(const void* data, EngUInt32 size);
    bool AnswerPing(int player);
    double ReconnectLimit();
    void CheckRequests();
    void StartSteps();
    bool SendSystemLine(const char* text, int excluded = MPPG_ALL_PLAYERS);
    bool SessionStillThere(unsigned serial);
    // Ticks the session and the pump for up to the given time while some
    // other player is still in; stops at once when the session ends.
    void WaitTicking(double seconds, void (*pump)(void*), void* pumpContext);
    void ResumeImplicitly(int sender);
    void ClearOwnersQuittingRecord();
    unsigned exitSerial;
    static void ChatSendTextCB(const char* playerName, const char* text, void* context);

    GameRegistry* game;
    MpChat* chat;
    EngInt16 localPlayerNum;
    EngInt32 localPlayerId;
    // The table's name and country of the local player, for details when no
    // profile is loaded.
    char tableName[MPPG_NAME_SIZE];
    char tableCountry[MPPG_COUNTRY_SIZE];
    // The host stamps each game's start (UTC "YYYY-MM-DD HH:MM:SS") and sends
    // it with START_GAME_C; from a host that sends none it stays "".
    char gameStart[MPPG_GAME_START_SIZE];
    void StampGameStart(const EngUInt8* text, EngUInt32 size);
    EngInt16 numPlayers;
    EngUInt8 gameType;
    EngUInt8 rated;
    EngUInt8 lanGame;
    _MpPgServerPlayerInfo serverPlayerInfo[MPPG_MAX_PLAYERS];
    _MpPgPlayerDetails playerDetails[MPPG_MAX_PLAYERS];
    _MpPgPlayerSettings playerSettings[MPPG_MAX_PLAYERS];
    MpBasePeerID playerPeerIDs[MPPG_MAX_PLAYERS];
    MpBaseAddress playerAddresses[MPPG_MAX_PLAYERS];
    float leftPlayerColour[4];
    char cellText[MPPG_CELL_TEXT_SIZE];
    EngIndexedList* chatLog;
    // "No client anymore." was logged and the peer has not come back since:
    // a session left without its peer says so once, not at every tick.
    char noPeerLogged = 0;
    // This program's own report of the last game was answered with the
    // players' levels (in serverPlayerInfo): a player keeps them over the
    // host's until the next game starts.
    char levelsTaken = 0;
    _MpPgScreenCallbacks screenCallbacks;
    MpPgSetupResultCB setupResultCB;
    void* setupResultContext;
    EngUInt8* chatSizeOption;
    EngUInt8* chatAlphaOption;
    MWinButton* startButton;
    MWinButton* statusButton;
    _MpPgPlayerButtons playerButtons[MPPG_MAX_PLAYERS];
    MWinTabPanel* playersTabPanel;
    EngUInt8 haveAllDetails;
    EngUInt8 avatarRebuildRequest;
    EngUInt8 gotServerVars;
    double nextServerVarsRequest;
    EngUInt8 buttonsUpdatePending;
    EngUInt8 allPressedStart;
    double nextDetailsCheck;
    double detailsDeadlines[MPPG_MAX_PLAYERS];
    double settingsDeadlines[MPPG_MAX_PLAYERS];
    EngUInt8 pressedStart[MPPG_MAX_PLAYERS];
    double startTime;
    EngUInt8 startState;
    char messageName[MPPG_MESSAGE_NAME_SIZE];
    EngMutex* lock;
    MpBasePeer peer;
    MpBasePeerID ownPeerID;
    MpBaseAddress hostAddress;
    MpBasePeerID hostPeerID;
    EngUInt8 hosting;
    EngInt32 serverPlayerNum;
    _MpPgSessionVars session;
    MpPgMessageCB messageCB;
    MpPgMessageNameCB messageNameCB;
    void* messageContext;
    EngInt32 preGameState;
    EngUInt8 logFlags[4];
    double logThrottles[4];
    _MpPgAvatar avatars[MPPG_MAX_PLAYERS] = {};
    _MpPgAvatarState avatarState = {};
    _MpPgResumeCallbacks resumeCallbacks = {};
    _MpPgResumeVars resume = {};
    void AvatarNote(const char* format, ...) ENG_PRINTF(2, 3);
    void ResumeNote(const char* format, ...) ENG_PRINTF(2, 3);
    void ClearAvatarRecords();
    bool AvatarsSendWant(int owner);
    bool AvatarsReadFile(const char* path, EngUInt8** data, EngUInt32* size);
    bool IsPlayer(int player) const { return player >= 0 && player < numPlayers && player < MPPG_MAX_PLAYERS; }
};
