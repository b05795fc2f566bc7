#pragma once
// The game's side of a network match: it carries the game messages between
// this program's Cribbage and the opponent's over the match's session. The
// session is reached through CribMpTransport, so the game does not depend on
// how messages travel; the transport wraps each message for the wire and
// hands received ones, unwrapped, to UserMessagesCB.
#include "CribMpMessages.h"
#include "EngTypes.h"

// The network floor's switch for the notes of its address discovery, which
// the program installs; a cribbage game turns the notes on as it starts.
typedef void (*CribMpAddressNotesHook)(bool verbose);
void CribMpSetAddressNotesHook(CribMpAddressNotesHook hook);
// Through the installed switch; nothing without one.
void CribMpSetAddressNotesVerbose(bool verbose);

class Cribbage;
class GameRegistry;

// Message types of the session that concern the game.
#define CRIB_MP_MESSAGE_TYPE_GAME 2

class CribMpTransport
{
  public:
    virtual ~CribMpTransport() {}
    virtual int GetLocalPlayerNum() = 0;
    virtual int GetServerPlayerNum() = 0;
    virtual int GetNumPlayers() = 0;
    virtual EngUInt8 GetGameType() = 0;
    // False when the session has no details of that player.
    virtual bool GetPlayerDetails(int player, _MpPgPlayerInfo* out) = 0;
    // Every connection of the session is a local one.
    virtual bool IsLanGame() = 0;
    // One message (header and payload) to a player, through the host.
    virtual bool SendMessageToPlayer(int target, const EngUInt8* message, unsigned size) = 0;
    // The host passes on, unchanged, a message meant for another player.
    virtual bool RelayMessageToPlayer(int target, const void* message, unsigned size) = 0;
    // The port the player is reached at, for the log; 0 when not known.
    virtual int GetPlayerPort(int player)
    {
        (void)player;
        return 0;
    }
};

class CribMpGame
{
  public:
    // The game, its Cribbage and the session must exist, and the session's
    // local player must be one of its players.
    CribMpGame(GameRegistry* game, Cribbage* cribbage, CribMpTransport* transport);
    ~CribMpGame();
    CribMpGame(const CribMpGame&) = delete;
    CribMpGame& operator=(const CribMpGame&) = delete;

    bool IsServer();
    _MpPgPlayerInfo* GetOppDetails();
    // The fast-update flag: the cut marker goes out every 0.05 s, not 0.25 s.
    bool IsLanGame();
    int GetLocalPlayerNum() const { return m_local_player; }

    // Target -1 is the other player.
    bool SendMessageToPlayer(char target, char id, const void* data, unsigned len, char unused);
    // A message of the session arrived (at_server: the host's server part got it).
    bool UserMessagesCB(char at_server, int sender, int type, const void* data, unsigned len);
    const char* GetMessageName(int id);
    // The game messages this side sent, and those meant for its player that it took.
    unsigned GetMessagesSent() const { return m_messages_sent; }
    unsigned GetMessagesTaken() const { return m_messages_taken; }

  private:
    GameRegistry* m_game;
    Cribbage* m_cribbage;
    CribMpTransport* m_transport;
    EngUInt8 m_game_type;
    EngInt32 m_local_player;
    EngInt32 m_server_player;
    EngInt32 m_players;
    _MpPgPlayerInfo m_player_info[CRIB_MP_MAX_PLAYERS];
    unsigned m_messages_sent = 0;
    unsigned m_messages_taken = 0;
};
