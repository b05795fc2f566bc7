/*
 * Carries game messages between the local Cribbage object and the session's transport. The
 * constructor copies the session's player numbers and details, and the local player stays -1
 * unless that setup goes through. An outgoing payload gets a header in front and goes to the
 * transport. An arriving message is checked, then handed to Cribbage if it is meant for the local
 * player, or relayed if the host received it for another one.
 */
#include "CribMpGame.h"

#include <cstring>
#include <new>

#include "Cribbage.h"
#include "EngDebug.h"

namespace
{
CribMpAddressNotesHook g_address_notes = nullptr;
} // namespace

void CribMpSetAddressNotesHook(CribMpAddressNotesHook hook)
{
    g_address_notes = hook;
}

void CribMpSetAddressNotesVerbose(bool verbose)
{
    if (g_address_notes) g_address_notes(verbose);
}

CribMpGame::CribMpGame(GameRegistry* game, Cribbage* cribbage, CribMpTransport* transport)
    : m_game(game), m_cribbage(cribbage), m_transport(transport), m_game_type(0), m_local_player(-1),
      m_server_player(-1), m_players(0)
{
    memset(m_player_info, 0, sizeof(m_player_info));
    DebugAssert(game != nullptr, ENG_FN, "No game.");
    DebugAssert(cribbage != nullptr, ENG_FN, "No cribbage.");
    DebugAssert(transport != nullptr, ENG_FN, "No cc.");
    if (!transport) return;
    int players = transport->GetNumPlayers();
    int local = transport->GetLocalPlayerNum();
    DebugAssert(players <= CRIB_MP_MAX_PLAYERS && local >= 0 && local < players, ENG_FN, "Bad local player num.");
    // Leaving here keeps the local player at -1 and the player count at 0, so IsServer and
    // SendMessageToPlayer report failure and GetOppDetails returns null.
    if (players > CRIB_MP_MAX_PLAYERS || local < 0 || local >= players) return;
    m_local_player = local;
    m_server_player = transport->GetServerPlayerNum();
    m_players = players;
    m_game_type = transport->GetGameType();
    for (int i = 0; i < players; i++)
    {
        if (!transport->GetPlayerDetails(i, &m_player_info[i])) continue;
        // The last byte is forced to zero because the name is later printed with %s.
        m_player_info[i].Name[MP_PG_NAME_SIZE - 1] = 0;
        m_player_info[i].CountryCode[2] = 0;
        if (m_player_info[i].UserId == 0)
        {
            // Competitive and casual lobby games are the ones that should know it.
            if (m_game_type == 2 || m_game_type == 3)
                DebugError(ENG_FN, "User id is %u (pg).", m_player_info[i].UserId);
            else
                DebugError(ENG_FN, "User id is %u.", m_player_info[i].UserId);
        }
    }
    DebugNoteWithCaller(ENG_FN, "lpn:%d  spn:%d  np:%d  gt:%d.", m_local_player, m_server_player, m_players,
                        m_game_type);
}

CribMpGame::~CribMpGame()
{
    DebugNoteWithCaller(ENG_FN, "~CribMpGame");
}

bool CribMpGame::IsServer()
{
    if (m_local_player < 0)
    {
        DebugError(ENG_FN, "Not setup.");
        return false;
    }
    return m_local_player == m_server_player;
}

_MpPgPlayerInfo* CribMpGame::GetOppDetails()
{
    // A session with a single player has no opponent, so callers must be ready for null.
    if (m_local_player < 0 || m_players < 2) return nullptr;
    int opp = m_local_player == 0 ? 1 : 0;
    return &m_player_info[opp];
}

bool CribMpGame::IsLanGame()
{
    return m_transport && m_transport->IsLanGame();
}

bool CribMpGame::SendMessageToPlayer(char target, char id, const void* data, unsigned len, char)
{
    if (!m_transport || m_local_player < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // With players 0 and 1, 1 - m_local_player gives the other one: 1 for player 0, 0 for player
    // 1.
    int to = target == -1 ? 1 - m_local_player : target;
    if (to < 0 || to > 1 || to >= m_players)
    {
        DebugError(ENG_FN, "Bad player num %d.", to);
        return false;
    }
    _MpPgPlayerInfo target_details;
    // Fetched only to test that the session has details of the target; the log below uses the name
    // copied at construction.
    if (!m_transport->GetPlayerDetails(to, &target_details))
    {
        DebugError(ENG_FN, "No details of player %d.", to);
        return false;
    }
    // A length without data becomes an empty message, so the header never announces bytes that
    // were not copied.
    if (len && !data) len = 0;
    EngUInt8* message = new (std::nothrow) EngUInt8[CRIB_MP_HEADER_SIZE + len];
    if (!message)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // The length counts the payload alone, without the header.
    _MsgHeader header = {(EngInt8)m_local_player, (EngInt8)to, (EngInt8)id, len};
    MsgHeaderWrite(&header, message);
    if (len) memcpy(message + CRIB_MP_HEADER_SIZE, data, len);
    // The buffer is deleted right after this call, so the transport must not keep the pointer.
    bool sent = m_transport->SendMessageToPlayer(to, message, CRIB_MP_HEADER_SIZE + len);
    if (sent) m_messages_sent++;
    if (!sent)
        DebugError(ENG_FN, "Could not send msg %s to server (%d) (%s:%d).", GetMessageName(id), to,
                   m_player_info[to].Name, m_transport->GetPlayerPort(to));
    delete[] message;
    return sent;
}

bool CribMpGame::UserMessagesCB(char at_server, int sender, int type, const void* data, unsigned len)
{
    if (type != CRIB_MP_MESSAGE_TYPE_GAME)
    {
        DebugError(ENG_FN, "Got unsupported message %d.", type);
        return false;
    }
    if (len < CRIB_MP_HEADER_SIZE)
    {
        DebugError(ENG_FN, "Msg too small [%d]", (int)len);
        return false;
    }
    _MsgHeader header;
    // This also refuses a header whose length exceeds the bytes that follow it, so the payload
    // passed on below lies within data.
    if (!MsgHeaderRead(data, len, &header))
    {
        DebugError(ENG_FN, "Dec failed.");
        return false;
    }
    // Tested before relaying, so the host takes messages for its own player here. An empty payload
    // reaches Cribbage as null.
    if (header.Target == m_local_player)
    {
        const EngUInt8* payload = header.Length ? (const EngUInt8*)data + CRIB_MP_HEADER_SIZE : nullptr;
        m_messages_taken++;
        return m_cribbage->MessagesIncomingMessage((char)sender, header.Target, header.Id, payload, header.Length);
    }
    // Only the host relays, and it passes the whole message, header included. With local player 0
    // at the host, a message for player 1 goes on from here; elsewhere it is refused.
    if (at_server && header.Target >= 0 && header.Target < m_players)
        return m_transport->RelayMessageToPlayer(header.Target, data, len);
    DebugError(ENG_FN, "Message %d not meant for our player [%d not %d]", header.Id, header.Target, m_local_player);
    return false;
}

const char* CribMpGame::GetMessageName(int id)
{
    return m_cribbage ? MpGetIdName(id) : "";
}
