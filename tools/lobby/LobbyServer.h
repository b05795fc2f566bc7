#pragma once
// The lobby server for a LAN and for the tests: programs log in over one peer
// (INIT_REQUEST, LOGIN_V6, LOGOUT), get a table id, and are kept alive; they
// list the players of their own program, room and game type, learn who comes
// and goes, swap their details and chat; they create, update and end tables
// and list the tables of their group; join requests and their answers are
// passed on, and a JOIN_FORWARD becomes a PEER_JOIN with the sender's addresses. A second peer is the punch-through
// facilitator. The server makes its peers
// through NetPeerGetInstance, so the tests run it in-process on the in-memory
// network; cribbage-lobby (LobbyMain.cpp) runs it on ENet.
//
// Nothing here blocks: whoever owns the server calls Tick often (a thread of
// its own, or a ticker of the in-memory network).
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MpSystemMsgs.h"
#include "NetPeer.h"

struct LobbyServerOptions
{
    std::string address = "127.0.0.1"; // to bind to; "" for every interface
    int lobbyPort = 0;                 // 0: any free port
    int facilitatorPort = 0;
    unsigned maxConnections = 1000; // programs connected at once (cribbage-lobby's --max-clients)
    unsigned maxPerAddress = 8;     // connections from one address at once; 0: no limit
    double loginDeadline = 10.0;    // a connection not logged in this long is closed
    int chatLinesPerSecond = 3;     // lines a program may have passed on in a second; 0: no limit
    double keepAlivePeriod = 10.0;
    std::string news;   // "" sends none
    int noticeKind = 0; // 1 to 5 with noticeTexts[0] set: a notice follows the news
    std::string noticeTexts[3];

    // Faults, for the clients' tests.
    int rejectReason = 0;                                // every login refused with this reason (0: none)
    std::string rejectText;                              // the text of reason 3
    unsigned rejectedSize = MPS_LOGIN_REJECTED_MSG_SIZE; // 141 or 143: a malformed refusal
    bool noInitResponse = false;
    int initResponseUserId = -1; // >= 0: INIT_RESPONSE names this user id instead
    bool zeroTableId = false;
    bool badLengths = false;        // LOGIN_ACCEPTED's lengths do not add up
    bool unterminatedTexts = false; // the news and the notice's texts lose their terminators
    bool keepAlivesStopped = false;
    double forceLogoutAfter = 0;       // > 0: LOGOUT to each program this long after its login
    bool facilitatorSilent = false;    // no facilitator: connections to it go unanswered
    int listExtraRecords = 0;          // made-up players added to every LIST_RESPONSE
    bool listDuplicateTableId = false; // LIST_RESPONSE repeats its first table id under another player
    int listCountExtra = 0;            // LIST_RESPONSE announces this many records more than it holds
    bool returningPlayer = false;      // after a LIST_RESPONSE, the first other player comes back under a new table id
    std::string loginNotice;           // "" sends none: a "System" chat line to every login
    bool gamesListBadSize = false;     // every games list carries one byte more than its tables
    bool gamesListZeroPlayers = false; // every games list ends with a made-up table of 0 players
    bool gamesListElevenPlayers = false; // ... with a made-up table announcing 11 players
    bool gamesListUnknownPlayer = false; // ... with a made-up table whose host nobody lists
    int createResult = 0;                // > 0: every LOBBY_CREATE_GAME is answered with this, 1 creating
    bool joinForwardSwallowed = false;   // LOBBY_JOIN_FORWARD_V6 makes no PEER_JOIN_V6
};

// A table of the lobby: its host and its entry as the games list gives it.
struct LobbyTable
{
    NetGUID host;
    BWsLobbyGameEntry entry;
};

// One program connected to the lobby.
struct LobbyProgram
{
    NetGUID guid;
    NetSystemAddress seen; // where the connection comes from
    bool initDone = false;
    bool loggedIn = false;
    EngUInt16 tableId = 0;
    EngUInt16 userId = 0;
    BWsLoginMsg login{}; // names, room, type, version, addresses, GUID text
    double loginTime = 0;
    double outSince = 0;   // connected or logged out at this time, and not logged in since
    double chatWindow = 0; // the second that chatLines counts
    int chatLines = 0;
    double nextKeepAlive = 0;
    double lastKeepAliveEcho = -1;
    bool forcedOut = false;
    bool hasDetails = false;
    EngUInt8 details[MPS_PLAYER_DETAILS_PAYLOAD_SIZE] = {};
};

class LobbyServer
{
  public:
    explicit LobbyServer(const LobbyServerOptions& options);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    // Starts both peers; false (with the reason in Error) when one cannot start.
    bool Start();
    void Stop();
    // Handles what arrived and sends what is due; now in seconds on the peers' clock.
    void Tick(double now);

    EngUInt16 LobbyPort() const { return m_lobbyPort; }
    EngUInt16 FacilitatorPort() const { return m_facilitatorPort; }
    const std::string& Error() const { return m_error; }

    // What the server has seen, for the tests and the log.
    std::vector<LobbyProgram> Programs();
    int LogoutsSeen();
    int LoginsSeen();
    int InitRequestsSeen();
    // A "System" chat line to everyone logged in.
    void SendNotice(const std::string& text);
    int ChatLinesSeen();
    int JoinForwardsSeen();
    // The last LOBBY_JOIN_RESULTs the server passed on (at most 16), as they came.
    std::vector<std::vector<EngUInt8>> JoinResultsSeen();
    std::vector<LobbyTable> Tables();
    // Changes the faults of a running server.
    void SetOptions(const LobbyServerOptions& options);
    // Where lines go: every refused connection and login with its reason (at
    // most one a second for each address), and with everything a line about
    // each other event too (cribbage-lobby's --verbose).
    void SetLog(void (*log)(const char* line), bool everything = true)
    {
        m_log = log;
        m_logEverything = everything;
    }

  private:
    void HandleLobbyPacket(NetPacket* packet, double now);
    void HandleInit(LobbyProgram& program, const NetPacket* packet);
    void HandleLogin(LobbyProgram& program, const NetPacket* packet, double now);
    void SendAccepted(LobbyProgram& program);
    void SendRejected(LobbyProgram& program, int reason);
    void SendKeepAlives(double now);
    void HandleList(LobbyProgram& program, const NetPacket* packet);
    void HandleGetDetails(LobbyProgram& program, const NetPacket* packet);
    void HandleDetails(LobbyProgram& program, const NetPacket* packet);
    void HandleChat(LobbyProgram& program, const NetPacket* packet);
    void HandleGetGamesList(LobbyProgram& program, const NetPacket* packet);
    void HandleCreateGame(LobbyProgram& program, const NetPacket* packet);
    void HandleUpdateGame(LobbyProgram& program, const NetPacket* packet);
    void HandleEndGame(LobbyProgram& program, const NetPacket* packet);
    void HandleJoinRequest(LobbyProgram& program, const NetPacket* packet);
    void HandleJoinResult(LobbyProgram& program, const NetPacket* packet);
    void HandleJoinForward(LobbyProgram& program, const NetPacket* packet);
    // Drops the tables the program hosts; true when there were some.
    bool DropTables(const LobbyProgram& program);
    // LOBBY_GAMES_UPDATED to everyone of the program's group.
    void AnnounceGamesUpdated(const LobbyProgram& program);
    const LobbyProgram* FindLoggedIn(EngUInt16 tableId, EngUInt16 userId) const;
    void SendChat(const LobbyProgram& to, EngUInt16 tableId, EngUInt16 userId, const char* text);
    // Tells the others of the program's group that it came or went.
    void AnnounceJoined(const LobbyProgram& program);
    void AnnounceLeft(const LobbyProgram& program);
    BWsPlayerMsg Record(const LobbyProgram& program) const;
    bool SameGroup(const LobbyProgram& a, const LobbyProgram& b) const;
    bool Send(const NetGUID& to, EngUInt8* data, unsigned length);
    LobbyProgram* Find(const NetGUID& guid);
    void Remove(const NetGUID& guid);
    EngUInt16 NextTableId();
    // Closes the connections that did not log in within the deadline.
    void CloseLoginsOverdue(double now);
    // A line to the log, with control characters escaped: names, chat lines
    // and table names come from the programs as they are. Note writes only
    // when everything is logged.
    void Note(const char* format, ...);
    void Write(const char* format, va_list args);
    void WriteFormatted(const char* format, ...);
    // A refusal of a connection or a login from the address, unless one from
    // that address was logged less than a second ago.
    void NoteRefused(const char* where, const NetSystemAddress& from, const char* format, ...);
    // Logs what the peers have turned away since the last tick.
    void NoteRefusedConnections(double now);

    // A join request passed on to its target, whose refusal (which comes back
    // through the server) is passed to the requester; nothing else is.
    struct PendingJoin
    {
        NetGUID requester;
        NetGUID target;
        double until;
    };

    std::mutex m_lock;
    LobbyServerOptions m_options;
    NetPeer* m_lobby = nullptr;
    NetPeer* m_facilitator = nullptr;
    EngUInt16 m_lobbyPort = 0;
    EngUInt16 m_facilitatorPort = 0;
    EngUInt16 m_lastTableId = 0;
    std::vector<LobbyProgram> m_programs;
    std::vector<LobbyTable> m_tables;
    int m_logouts = 0;
    int m_logins = 0;
    int m_inits = 0;
    int m_chats = 0;
    int m_joinForwards = 0;
    std::vector<std::vector<EngUInt8>> m_joinResults;
    std::vector<PendingJoin> m_pendingJoins;
    double m_now = 0;
    std::string m_error;
    void (*m_log)(const char* line) = nullptr;
    bool m_logEverything = true;
    // What each peer turned away, held for the tick (see LobbyServer.cpp).
    class Refusals;
    std::unique_ptr<Refusals> m_lobbyRefusals, m_facilitatorRefusals;
    // By address: when its last refusal was logged, within the last second.
    std::map<EngUInt32, double> m_refusalNoted;
};
