// The session's two dispatchers (the host's and every player's), the details
// exchange, the server vars, the settings blocks and the chat relay.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AccountRecord.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngList.h"
#include "EngMemory.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "NetworkRegistry.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// Stays null until MpPreGameControlSetPlatformLetterHook gives it a function; OwnPlatformLetter
// then calls that function each time instead of using its fallback letter.
char (*g_platformLetter)() = nullptr;

// A size rule of a message type: exactly, or at least, this many bytes.
struct SizeRule
{
    EngUInt8 type;
    // With atLeast set this is only a lower limit, so a handler of such a type must still compare
    // the size with whatever length the message itself declares.
    EngUInt32 size;
    bool atLeast;
    const char* text;
};

// The handlers in IncomingMessageForServer read fixed bytes such as b[0] and b[1] without testing
// the size again, so they depend on these rows. WANT_INITIAL_MSG_S, WANT_AVATAR_S and CHAT_S have
// no row: they reach their cases with any size, even zero, and nothing there may touch the data
// before a size test.
const SizeRule k_server_sizes[] = {
    {PLAYER_IN_MENUS_S, 1, false, "Bad length (pim)."},
    {WANT_PLAYER_DETAILS_S, 1, false, "Bad length (wpd)."},
    {PLAYER_DETAILS_S, MPPG_MSG_PLAYER_DETAILS_SIZE, false, "Bad size in message (pd)."},
    {DID_SERVER_GET_AVATARS_S, 1, false, "Bad size in message (dsga)."},
    {AVATAR_PART_S, MPPG_AVATAR_PART_HEADER_SIZE + 1, true, "Bad size in message (avp)."},
    {CLIENT_GOT_AVATARS_S, 2, false, "Bad size in message (cga)."},
    // Either version's size; the handler tells them apart.
    {AVATAR_DETAILS_S, MPPG_AVATAR_DETAILS_V1_SIZE, true, "Bad size in message (ad)."},
    {WANT_SERVER_VARS_S, 0, false, "Bad length (wsv)."},
    {WANT_PLAYER_SETTINGS_S, 2, false, "Bad length (wps)."},
    {PLAYER_SETTINGS_S, 8, true, "Bad length (ps)."},
    {RESUME_GAME_TURN_RESPONSE_S, 2, false, "Bad length (rgtr)."},
    {RESUME_GAME_DATA_S, 8, true, "Bad length (rgg)."},
    {CANCEL_RESUME_GAME_S, 3, false, "Bad length (crg)."},
    {START_BUTTON_S, 1, false, "Bad length (sm)."},
    {PING_S, 1, false, "Bad length (ping)."},
    {GAME_SUSPENDED_S, 2, false, "Bad length (gs)."},
    {GAME_END_REQUEST_S, 3, false, "Bad length (ger)."},
    {GAME_ENDED_S, 1, false, "Bad length (ge)."},
    {PLAYER_LEAVE_REQUEST_S, 3, false, "Bad length (plr)."},
    {PLAYER_LEFT_S, 2, false, "Bad length (pl)."},
};

// The same contract for IncomingMessageForClient: a row must cover the highest byte its case
// reads. CHAT_C, START_GAME_C, IN_GAME, WANT_AVATAR_C and AVATAR_DETAILS_C have no row and hand
// the size on to the method that reads them.
const SizeRule k_client_sizes[] = {
    {INITIAL_MSG_C, 1, false, "Bad length (im)."},
    {WANT_PLAYER_DETAILS_C, 1, false, "Bad length (wpd)."},
    {PLAYER_DETAILS_C, MPPG_MSG_PLAYER_DETAILS_SIZE, false, "Bad size in message (pd)."},
    {SERVER_VARS_C, 4, true, "Bad size in message (sv)."},
    {WANT_PLAYER_SETTINGS_C, 2, false, "Bad length (wps)."},
    {PLAYER_SETTINGS_C, 8, true, "Bad size in message (ps)."},
    {START_BUTTON_C, 1, false, "Bad length (sm)."},
    {PING_C, 1, false, "Bad length (ping)."},
    {GAME_SUSPENDED_C, 2, false, "Bad length (gs)."},
    {GAME_END_REQUEST_C, 3, false, "Bad length (ger)."},
    {GAME_ENDED_C, 1, false, "Bad length (ge)."},
    {PLAYER_LEAVE_REQUEST_C, 3, false, "Bad length (plr)."},
    {PLAYER_LEFT_C, 2, false, "Bad length (pl)."},
    {NOT_IN_GAME, 1, false, "Bad size in message (nig)."},
    {SERVER_GOT_AVATARS_C, 2, false, "Bad length (sga)."},
    {DID_CLIENT_GET_AVATARS_C, 2, false, "Bad length (dcga)."},
    {AVATAR_PART_C, MPPG_AVATAR_PART_HEADER_SIZE, true, "Bad size in message."},
    {RESUME_GAME_TURN_C, 2, false, "Bad length (rgr)."},
    {WANT_RESUME_GAME_DATA_C, 0, false, "Bad length (wrgd)."},
    {RESUME_GAME_DATA_C, MPPG_RESUME_HEADER_SIZE, true, "Bad length (rgg)."},
    {RESUME_GAME_READY_C, 0, false, "Bad length (rgrd)."},
    {CANCEL_RESUME_GAME_C, 3, false, "Bad length (crg)."},
};

// The first row with the type decides, so a type belongs in a table once. N comes from the array,
// and a new row needs no other change. For example, START_BUTTON_S with 2 bytes fails because 2 !=
// 1, while PLAYER_SETTINGS_S with 20 bytes passes because 20 is not below 8.
template <size_t N> bool SizeOk(const SizeRule (&rules)[N], EngUInt8 type, EngUInt32 size, const char* caller)
{
    for (const SizeRule& rule : rules)
    {
        if (rule.type != type) continue;
        if (rule.atLeast ? size < rule.size : size != rule.size)
        {
            DebugError(caller, "%s", rule.text);
            return false;
        }
        return true;
    }
    // A type without a row passes, because game messages and unknown types also come through here;
    // the dispatcher sorts them out after its switch.
    return true;
}

char OwnPlatformLetter()
{
    return g_platformLetter ? g_platformLetter() : 'W';
}

// A chat payload: sender, target, excluded, 0, length n (16-bit), n bytes of
// text and a terminating zero, all inside the message.
bool ChatPayloadOk(const EngUInt8* bytes, EngUInt32 size)
{
    // Six bytes are the fixed header. Without this test the read of the length at offset 4 could
    // run past the end of a short message.
    if (!bytes || size < 6) return false;
    // The text "Hi" has n = 2, so the message needs 6 + 2 + 1 = 9 bytes and a zero at index 8. As
    // n is at most 65535, the sum cannot overflow. The zero matters later: the client side uses
    // the text in place as a C string.
    EngUInt32 n = EngBytesGetUInt16BE(bytes, 4);
    return 6 + n + 1 <= size && bytes[6 + n] == 0;
}

// Cuts the text to fit and terminates it whenever there is room for at least one byte: "Hello"
// into 4 bytes becomes "Hel". A null source gives an empty text. strnlen keeps the read within
// size - 1 bytes, even if the source has no terminator there.
void CopyText(char* to, size_t size, const char* from)
{
    if (size == 0) return;
    if (!from) from = "";
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}
} // namespace

void MpPreGameControlSetPlatformLetterHook(char (*letter)())
{
    // Passing null brings back the fallback letter of OwnPlatformLetter.
    g_platformLetter = letter;
}

// ---------------------------------------------------------------------------
// The host's dispatcher.

bool MpPreGameControl::IncomingMessageForServer(const MpBasePeerID* sender, int senderPlayer, EngUInt8 type,
                                                const void* data, EngUInt32 size)
{
    // Only the upper end is tested here. A negative number, a sender with no player number, gets
    // past, which is why many cases below test senderPlayer < 0 before they answer or pass it on.
    if (senderPlayer > 10)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (!hosting)
    {
        DebugError(ENG_FN, "Not hosting");
        return false;
    }
    if (!SizeOk(k_server_sizes, type, size, ENG_FN)) return false;
    const EngUInt8* b = (const EngUInt8*)data;
    // What the host delivers to itself it has checked already; another
    // program may only speak for its own player.
    const bool fromOther = sender && !MpBaseArePeerIDsTheSame(sender, &ownPeerID);
    // Passes any number when the sender is null or is this program's own peer; otherwise the
    // number in the message must be the sender's. If player 2 sends a message naming player 1, it
    // is logged under the tag and refused.
    auto ownNumber = [&](int player, const char* tag)
    {
        if (!fromOther || player == senderPlayer) return true;
        DebugError(ENG_FN, "Player num problem (%s) (%d != %d).", tag, player, senderPlayer);
        return false;
    };

    switch (type)
    {
    case WANT_INITIAL_MSG_S:
    {
        if (senderPlayer < 0) return false;
        MessagesServerGotAValidMessageFromClient(senderPlayer);
        Note("Sending initial message to player %d.", senderPlayer);
        // The count travels as one byte. The client accepts it only from 1 to MPPG_MAX_PLAYERS and
        // takes its numPlayers from it, so everything it range-checks later depends on this
        // message.
        EngUInt8 count = (EngUInt8)numPlayers;
        return MessagesSendMessageFromServerToPlayer(senderPlayer, INITIAL_MSG_C, &count, 1);
    }
    case PLAYER_IN_MENUS_S:
    {
        // Player numbers travel as a byte and are read as signed here, so 255 becomes -1 and falls
        // to the tests for negative numbers instead of looking like a large index.
        int player = (EngInt8)b[0];
        // Stricter than ownNumber: the numbers must match even when the host delivers the message
        // to itself.
        if (player != senderPlayer)
        {
            DebugError(ENG_FN, "Player num problem (pim) (%d != %d).", player, senderPlayer);
            return false;
        }
        MessagesServerGotAValidMessageFromClient(player);
        Note("Server> PLAYER_IN_MENUS: pl %d (%d)", player, senderPlayer);
        if (!Lock()) return false;
        // The player may have missed the request for its details, so a pending one is reopened and
        // PreStartSteps can ask again without waiting for the deadline. Details that have already
        // arrived keep their state.
        if (player >= 0 && player < MPPG_MAX_PLAYERS && playerDetails[player].state == MPPG_DETAILS_ASKED)
            playerDetails[player].state = MPPG_DETAILS_NOT_ASKED;
        Unlock();
        return true;
    }
    case WANT_PLAYER_DETAILS_S:
    {
        int player = (EngInt8)b[0];
        Note("Server> Incoming WANT_PLAYER_DETAILS_S for player %d from player %d", player, senderPlayer);
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad player %d (wpd).", player);
            return false;
        }
        // The host cannot answer yet, so it passes the question to the player concerned. The asker
        // gets no direct reply; it learns the details when that player's answer arrives and is
        // relayed to everyone as PLAYER_DETAILS_C.
        if (playerDetails[player].state < MPPG_DETAILS_COMPLETE)
        {
            Note("Server> Sending want player details to player %d (as player %d wants them).", player, senderPlayer);
            EngUInt8 wanted = (EngUInt8)player;
            return MessagesSendMessageFromServerToPlayer(player, WANT_PLAYER_DETAILS_C, &wanted, 1);
        }
        if (senderPlayer < 0) return false;
        // Refreshes the levels and the address from serverPlayerInfo before the record is copied,
        // so the reply carries the host's values and not older ones.
        UpdateExtraPlayerDetailsOnServer(player);
        EngUInt8 message[MPPG_MSG_PLAYER_DETAILS_SIZE];
        if (!Lock()) return false;
        _MpPgPlayerDetails copy = playerDetails[player];
        Unlock();
        // The state only tracks progress inside one program, so it is cleared in the copy that
        // goes out. The receiver keeps its own state in any case, and the stored record is
        // untouched.
        copy.state = 0;
        MpPgMsgPlayerDetailsWrite(player, &copy, message);
        Note("Server> Sending player details [for: %d] back to player %d.", player, senderPlayer);
        return MessagesSendMessageFromServerToPlayer(senderPlayer, PLAYER_DETAILS_C, message, sizeof(message));
    }
    case PLAYER_DETAILS_S:
        // The first details to arrive show that the session works, which completes the setup. The
        // pointer is cleared before the call, so the callback runs once and may install a new one
        // without having it wiped afterwards.
        if (setupResultCB)
        {
            Note("MPPG> Game has started ok.");
            MpPgSetupResultCB callback = setupResultCB;
            setupResultCB = nullptr;
            callback(1, setupResultContext);
        }
        return MessagesProcessIncomingPlayerDetailsMessage(b, 1);
    case DID_SERVER_GET_AVATARS_S:
        if (senderPlayer < 0) return false;
        MessagesServerGotAValidMessageFromClient(senderPlayer);
        return AvatarsIncomingDidServerGetAvatarsMessage(senderPlayer, b, size);
    case WANT_AVATAR_S:
        if (senderPlayer < 0) return false;
        MessagesServerGotAValidMessageFromClient(senderPlayer);
        return AvatarsServerGotWantAvatarMessage(senderPlayer, b, size);
    case CLIENT_GOT_AVATARS_S:
        if (senderPlayer < 0) return false;
        MessagesServerGotAValidMessageFromClient(senderPlayer);
        return AvatarsIncomingClientGotAvatarsMessage(senderPlayer, b, size);
    case AVATAR_DETAILS_S:
        if (senderPlayer < 0 || !ownNumber((EngInt8)b[0], "ad")) return false;
        return AvatarsIncomingAvatarDetailsMessageAtServer(senderPlayer, b, size);
    case AVATAR_PART_S:
        if (senderPlayer < 0 || size < 1 || !ownNumber((EngInt8)b[0], "avp")) return false;
        return AvatarsIncomingAvatarPartMessageAtServer(senderPlayer, b, size);
    case RESUME_GAME_TURN_RESPONSE_S:
    case RESUME_GAME_DATA_S:
    case CANCEL_RESUME_GAME_S:
        if (senderPlayer < 0) return false;
        return ResumeIncomingMessageForServer(senderPlayer, type, b, size);
    case WANT_SERVER_VARS_S:
        return SendServerVarsToPlayer(senderPlayer);
    case WANT_PLAYER_SETTINGS_S:
    {
        int player = (EngInt8)b[0];
        if (player < 0 || player >= numPlayers || senderPlayer < 0)
        {
            DebugError(ENG_FN, "Bad player %d (wps).", player);
            return false;
        }
        Note("Server> Sending want player settings [p: %d] from player %d to player %d.", player, senderPlayer, player);
        // The second byte becomes the number of the player that asked, whatever the request held
        // there; PreStartSteps sends it as 0.
        EngUInt8 message[2] = {(EngUInt8)player, (EngUInt8)senderPlayer};
        return MessagesSendMessageFromServerToPlayer(player, WANT_PLAYER_SETTINGS_C, message, 2);
    }
    case PLAYER_SETTINGS_S:
    {
        EngUInt32 declared = EngBytesGetUInt32BE(b, 4);
        // The block is copied by every player: its size is bounded first.
        if (declared > MPPG_MAX_SETTINGS_SIZE)
        {
            DebugError(ENG_FN, "Bad length (ps) (%u).", (unsigned)declared);
            return false;
        }
        // The total must match exactly: a block of 20 bytes comes in a message of 28, and an empty
        // block in one of 8. The message is then relayed unchanged, and each client makes the same
        // test again.
        if (size != 8 + declared)
        {
            DebugError(ENG_FN, "Bad length (ps2) (%u != %u + %u (%u).", (unsigned)size, 8u, (unsigned)declared,
                       (unsigned)(8 + declared));
            return false;
        }
        Note("Server> Sending player settings [p: %d] to other players...", (int)(EngInt8)b[0]);
        return MessagesSendMessageFromServerToAllPlayers(PLAYER_SETTINGS_C, data, size);
    }
    case CHAT_S:
        // A player posts system lines (157) of the requests too.
        if (size >= 1 && b[0] != MPPG_SYSTEM_SENDER && !ownNumber((EngInt8)b[0], "chat"))
        {
            DebugError(ENG_FN, "Bad chat message.");
            return false;
        }
        // An empty message skips the sender test above, as it has no first byte, and is refused
        // here by ChatPayloadOk.
        if (!ProcessServerChatMessage(data, size))
        {
            DebugError(ENG_FN, "Bad chat message.");
            return false;
        }
        return true;
    case START_BUTTON_S:
    {
        int player = (EngInt8)b[0];
        if (!ownNumber(player, "sm")) return false;
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad pn %d (%d).", player, (int)numPlayers);
            return false;
        }
        Note("Server> Sending start message [p: %d] to all players...", player);
        // The relay decides the result. The system line after it is only news for the chat, and
        // its failure does not turn a relayed start into an error.
        bool ok = MessagesSendMessageFromServerToAllPlayers(START_BUTTON_C, data, size);
        char line[100];
        snprintf(line, sizeof(line), "%s started.", playerDetails[player].name);
        SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, line);
        return ok;
    }
    case PING_S:
    {
        // Read unsigned first, because MPPG_SYSTEM_SENDER, 157, would turn into -99 as a signed
        // byte and never match. Such an answer is logged and swallowed; after this test the byte
        // is read again as a signed player number.
        int player = b[0];
        if (player == MPPG_SYSTEM_SENDER)
        {
            Note("Server> Got incorrect ping response from player %d.", senderPlayer);
            return true;
        }
        player = (EngInt8)b[0];
        if (!ownNumber(player, "ping")) return false;
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad player num %d (%d) in ping.", player, (int)numPlayers);
            return false;
        }
        MessagesServerGotAValidMessageFromClient(player);
        // A player's answer proves the host is reachable.
        if (player != localPlayerNum) session.noInternet = 0;
        // A time above zero means the player was counted as disconnected, so this ping also brings
        // it back.
        if (session.disconnectedSince[player] > 0) MessasgesPlayerHasBeenReconnected(player);
        MessageNote(2, "Server> Got ping for player %d.", player);
        return true;
    }
    case GAME_SUSPENDED_S:
    {
        // When ownNumber is reached in this condition the sender is another program and the number
        // is not its own, so it is sure to refuse; it is called for its log line.
        int player = (EngInt8)b[0];
        // A player may announce the host's resumption too.
        if (fromOther && player != senderPlayer && player != serverPlayerNum && !ownNumber(player, "gs")) return false;
        Note("Server> Sending game suspended message [p:%d, s:%d] to all players...", player, (int)b[1]);
        return MessagesSendMessageFromServerToAllPlayers(GAME_SUSPENDED_C, data, size);
    }
    // The first byte is the requester, the second the answerer, the third the answer, which is
    // relayed unread. Say player 1 asks: the second byte is MPPG_ALL_PLAYERS, so the speaker is 1.
    // When player 2 answers, the bytes begin 1, 2 and the speaker is 2, so nobody can answer for
    // somebody else.
    case GAME_END_REQUEST_S:
    case PLAYER_LEAVE_REQUEST_S:
    {
        // The answerer speaks, or the requester when nobody answers yet.
        int speaker = b[1] == MPPG_ALL_PLAYERS ? (EngInt8)b[0] : (EngInt8)b[1];
        if (!ownNumber(speaker, type == GAME_END_REQUEST_S ? "ger" : "plr")) return false;
        if (type == GAME_END_REQUEST_S)
        {
            Note("Server> Sending game end request message [p:%d] to all players...", (int)(EngInt8)b[0]);
            return MessagesSendMessageFromServerToAllPlayers(GAME_END_REQUEST_C, data, size);
        }
        Note("Server> Sending player leave request message [p:%d] to all players...", (int)(EngInt8)b[0]);
        return MessagesSendMessageFromServerToAllPlayers(PLAYER_LEAVE_REQUEST_C, data, size);
    }
    case GAME_ENDED_S:
        Note("Server> Sending game ended message [p:%d] to all players...", (int)(EngInt8)b[0]);
        return MessagesSendMessageFromServerToAllPlayers(GAME_ENDED_C, data, size);
    case PLAYER_LEFT_S:
    {
        int player = (EngInt8)b[0];
        if (!ownNumber(player, "pl")) return false;
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad pnum %d.", player);
            return false;
        }
        Note("Server> Sending player left message [p:%d, r:%d] to all players...", player, (int)b[1]);
        return MessagesSendMessageFromServerToAllPlayers(PLAYER_LEFT_C, data, size);
    }
    default:
        break;
    }
    // A game message while no messageCB is set means a player is ahead of the host. In state 1 the
    // host moves to 2, and OnTickCB calls StartGame on a later tick. In other states the message
    // is dropped, but true is returned, since early arrival is not an error.
    if (type < MPPG_FIRST_SESSION_TYPE && !messageCB)
    {
        if (startState == 1)
        {
            Note("Got game message while starting game. Trying to start.");
            startState = 2;
        }
        else
            Warning("Ignoring game msg %d from player %d (sg:%d).", (int)type, senderPlayer, (int)startState);
        return true;
    }
    DebugError(ENG_FN, "Got unknown user message %d from player %d.", (int)type, senderPlayer);
    return false;
}

// ---------------------------------------------------------------------------
// Every player's dispatcher.

bool MpPreGameControl::IncomingMessageForClient(const MpBasePeerID* sender, int senderPlayer, EngUInt8 type,
                                                const void* data, EngUInt32 size)
{
    (void)sender;
    if (senderPlayer > 10)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // Until the initial message arrives, numPlayers does not hold the host's count, and the range
    // checks below rely on it. Anything earlier is dropped with true, as it is expected and not a
    // fault, and before its size is even looked at.
    if (session.waitingForInitialMsg && type != INITIAL_MSG_C)
    {
        Note("MPPG> Ignoring message %s as still waiting for initial message.", MessageNameCB(type));
        return true;
    }
    if (!SizeOk(k_client_sizes, type, size, ENG_FN)) return false;
    const EngUInt8* b = (const EngUInt8*)data;
    switch (type)
    {
    case INITIAL_MSG_C:
    {
        if (!Lock()) return false;
        // The test further up lets this type through in every state, so a repeated initial message
        // is caught here, under the lock, and cannot change numPlayers in the middle of the
        // preparations.
        if (!session.waitingForInitialMsg)
        {
            Unlock();
            Note("Client> Ignoring initial message from server %d.", senderPlayer);
            return true;
        }
        int count = b[0];
        // The local number must fit the announced count: with 2 players only 0 and 1 are possible,
        // so a program that holds number 2 refuses the message and goes on waiting.
        if (count < 1 || count > MPPG_MAX_PLAYERS || localPlayerNum >= count)
        {
            Unlock();
            DebugError(ENG_FN, "Bad num players: %d", count);
            return false;
        }
        session.waitingForInitialMsg = 0;
        numPlayers = (EngInt16)count;
        if (!hosting) MessagesClientGotAValidMessageFromServer();
        // Runs after numPlayers is set, so the callback sees the final count, and with the lock
        // still held. As at the host, the pointer is cleared first so that it fires only once.
        if (setupResultCB)
        {
            Note("MPPG> Game has started ok.");
            MpPgSetupResultCB callback = setupResultCB;
            setupResultCB = nullptr;
            callback(1, setupResultContext);
        }
        Unlock();
        Note("Client> Got initial message [np:%d] from server %d.", count, senderPlayer);
        return true;
    }
    case WANT_PLAYER_DETAILS_C:
    {
        int player = (EngInt8)b[0];
        // Only the player concerned may answer this; what others know of it comes from the host's
        // relay.
        if (player != localPlayerNum)
        {
            DebugError(ENG_FN, "WANT_PLAYER_DETAILS_C: Num %d != %d", player, (int)localPlayerNum);
            return false;
        }
        _MpPgPlayerDetails details;
        // Fields that are not filled below, the levels among them, go out as zero. The host puts
        // its own values in before it relays the record.
        memset(&details, 0, sizeof(details));
        details.playerId = localPlayerId;
        MpBaseFillServerAddress(&details.address, 0, 1);
        // The IP text is left empty on purpose of the record's layout only up to here: the host
        // replaces the whole address from serverPlayerInfo in UpdateExtraPlayerDetailsOnServer.
        details.address.ip[0] = 0;
        UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
        Account* account = user ? user->GetAccount(1) : nullptr;
        bool hasAccount = account && account->HasNetworkAccount();
        // These two game types take the identity from the network account, and without one no
        // answer is sent at all. The other types use the local profile, or the table's name when
        // no profile is loaded.
        if (gameType == MPS_GAME_TYPE_COMPETITIVE || gameType == MPS_GAME_TYPE_CASUAL)
        {
            if (!hasAccount)
            {
                DebugError(ENG_FN, "No account.");
                return false;
            }
            CopyText(details.name, sizeof(details.name), account->GetUserNameA());
            CopyText(details.country, sizeof(details.country), account->GetCountryCode());
            details.userId = MPPG_ACCOUNT_USER_ID;
        }
        else
        {
            _UserInfo* info = game && game->IsUserLoaded() ? game->GetUserInfo(1) : nullptr;
            if (info)
            {
                CopyText(details.name, sizeof(details.name), info->Name);
                CopyText(details.country, sizeof(details.country), info->CountryCode);
                // Only the low 16 bits fit the field: 0x12345678 is sent as 0x5678.
                details.userId = (EngUInt16)(info->RandomNumber & 0xFFFF);
            }
            else
            {
                // Without a profile the player is known by the table's name.
                CopyText(details.name, sizeof(details.name), tableName);
                CopyText(details.country, sizeof(details.country), tableCountry);
            }
        }
        details.accountFlag = hasAccount && account->GetLevelFlag() ? 2 : 0;
        // The receivers parse this text back as a decimal number to learn which peer belongs to
        // the player, so it has to stay plain digits.
        ownPeerID.guid.ToString(details.guidText, sizeof(details.guidText));
        details.platform = OwnPlatformLetter();
        EngUInt8 message[MPPG_MSG_PLAYER_DETAILS_SIZE];
        MpPgMsgPlayerDetailsWrite(player, &details, message);
        MessagesClientGotAValidMessageFromServer();
        Note("Client> Sending details message [p:%d, %d] to server.", player, (int)localPlayerId);
        return MessagesSendMessageToServer(PLAYER_DETAILS_S, message, sizeof(message), 0);
    }
    case PLAYER_DETAILS_C:
        return MessagesProcessIncomingPlayerDetailsMessage(b, 0);
    case SERVER_VARS_C:
    {
        EngUInt32 declared = EngBytesGetUInt32BE(b, 0);
        // The length covers the block without its own 4 bytes: a message of 104 bytes must declare
        // 100. The size is tested first, so size - 4 cannot wrap below zero.
        if (size <= 3 || declared != size - 4)
        {
            DebugError(ENG_FN, "Bad size in message (sv2).");
            return false;
        }
        return IncomingServerVars(b + 4, declared);
    }
    case WANT_PLAYER_SETTINGS_C:
    {
        int player = (EngInt8)b[0];
        if (player != localPlayerNum)
        {
            DebugError(ENG_FN, "WANT_PLAYER_SETTINGS_C: Num %d != %d", player, (int)localPlayerNum);
            return false;
        }
        MessagesClientGotAValidMessageFromServer();
        // Fetches the settings afresh from the screen and, with 1, sends them to the host, so the
        // answer does not use an old copy.
        return LocalPlayerSettingsUpdated(1);
    }
    case PLAYER_SETTINGS_C:
    {
        EngUInt32 declared = EngBytesGetUInt32BE(b, 4);
        if (declared > MPPG_MAX_SETTINGS_SIZE || size != 8 + declared)
        {
            DebugError(ENG_FN, "Bad size in message (ps2).");
            return false;
        }
        int player = (EngInt8)b[0];
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad player num %d (%d).", player, (int)numPlayers);
            return false;
        }
        Note("Client> PLAYER_SETTINGS: pl %d (%d)", player, (int)declared);
        EngUInt8* copy = nullptr;
        // The copy is made before the lock is taken, which keeps the allocation out of the locked
        // part. A declared size of 0 is valid and means empty settings, so copy may be null
        // without an error.
        if (declared)
        {
            copy = (EngUInt8*)EngMalloc(declared, ENG_FN, 0);
            if (copy) memcpy(copy, b + 8, declared);
        }
        if (!Lock())
        {
            // The copy has no owner yet at this point, so it has to be released here.
            EngFree(copy, 0, ENG_FN);
            return false;
        }
        _MpPgPlayerSettings& settings = playerSettings[player];
        // playerSettings owns its block. A second message for the same player replaces the first,
        // and without this the old block would leak.
        EngFree(settings.data, 0, ENG_FN);
        settings.data = copy;
        // If the allocation failed, the size is set to 0, so it never promises bytes that data
        // does not hold; the method then returns false.
        settings.size = copy || !declared ? declared : 0;
        settings.state = MPPG_DETAILS_RECEIVED;
        Unlock();
        RequestScreenButtonsUpdate();
        return copy || !declared;
    }
    case CHAT_C:
        if (!ProcessClientIncomingChatMessage(data, size))
        {
            DebugError(ENG_FN, "Bad chat message.");
            return false;
        }
        return true;
    case START_BUTTON_C:
    {
        int player = (EngInt8)b[0];
        if (player < 0 || player >= numPlayers)
        {
            DebugError(ENG_FN, "Bad pn %d (%d).", player, (int)numPlayers);
            return false;
        }
        if (!Lock()) return false;
        pressedStart[player] = 1;
        Unlock();
        RequestScreenButtonsUpdate();
        Note("Client> START_BUTTON: pl %d.", player);
        return true;
    }
    case START_GAME_C:
        // The host stamped its own when it sent this. A player that takes it
        // before it knows everybody pressed Start starts on the host's first
        // game message instead: its report names the same game all the same.
        if (!hosting) StampGameStart(b, size);
        // Accepts the start while the program is waiting for it or while a start time is running.
        // It only sets the state here: StartGame is called from OnTickCB and not from within the
        // handling of a message.
        if (startState == 1 || (startState == 0 && startTime > 0) || preGameState == 8)
        {
            Note("Client> START_GAME:");
            startState = 2;
            return true;
        }
        DebugError(ENG_FN, "Got start game but state is %d.", (int)startState);
        return false;
    case PING_C:
        return AnswerPing((EngInt8)b[0]);
    case GAME_SUSPENDED_C:
        Note("Client> Got game suspended message [p:%d, s:%d].", (int)(EngInt8)b[0], (int)b[1]);
        return GameWasSuspended((EngInt8)b[0], b[1], 1, 0, nullptr, nullptr);
    case GAME_END_REQUEST_C:
        return GameEndRequest((EngInt8)b[0], (EngInt8)b[1], b[2]);
    case GAME_ENDED_C:
        return ProcessGameEnded((EngInt8)b[0], 1);
    case PLAYER_LEAVE_REQUEST_C:
        return PlayerLeaveRequest((EngInt8)b[0], (EngInt8)b[1], b[2]);
    case PLAYER_LEFT_C:
        return PlayerLeft((EngInt8)b[0], b[1], 1, 0);
    case IN_GAME:
        return ProcessInGameMessage(data, size);
    case WANT_AVATAR_C:
        return AvatarsClientGotWantAvatarMessage(senderPlayer, b, size);
    case AVATAR_DETAILS_C:
        return AvatarsClientGotAvatarDetailsMessageFromServer(senderPlayer, b, size);
    case AVATAR_PART_C:
        return AvatarsIncomingAvatarPartMessage(b, size);
    case SERVER_GOT_AVATARS_C:
        return AvatarsClientGotServerGotAvatarsMessageFromServer(senderPlayer, b, size);
    case DID_CLIENT_GET_AVATARS_C:
        return AvatarsIncomingDidClientGetAvatarsMessage();
    case RESUME_GAME_TURN_C:
    case WANT_RESUME_GAME_DATA_C:
    case RESUME_GAME_DATA_C:
    case RESUME_GAME_READY_C:
    case CANCEL_RESUME_GAME_C:
        return ResumeIncomingMessageForClient(type, b, size);
    case NOT_IN_GAME:
        Note("Client> Ignoring NOT_IN_GAME message. pl %d (%d).", (int)(EngInt8)b[0], senderPlayer);
        return true;
    default:
        break;
    }
    if (type < MPPG_FIRST_SESSION_TYPE && !messageCB)
    {
        // A game message shows that the opponent is already playing. Any start under way, or a
        // running start time, is enough to follow at once, whereas the host moves on from state 1
        // only. With no start in sight, the answer NOT_IN_GAME goes to the host and the message is
        // dropped.
        if (startState != 0 || startTime > 0)
        {
            Note("Client> Starting game as got game message from opponent.");
            startState = 2;
        }
        else
        {
            EngUInt8 own = (EngUInt8)localPlayerNum;
            MessagesSendMessageToServer(NOT_IN_GAME, &own, 1, 0);
            Warning("Ignoring game msg %d from player %d (sg:%d).", (int)type, senderPlayer, (int)startState);
        }
        return true;
    }
    DebugError(ENG_FN, "Got unknown user message %d from player %d.", (int)type, senderPlayer);
    return false;
}

// ---------------------------------------------------------------------------
// Messages while the game runs.

bool MpPreGameControl::ProcessIncomingMessageWhilePlaying(char toServer, int sender, EngUInt8 type, const void* data,
                                                          EngUInt32 size)
{
    (void)data;
    (void)size;
    // Must come first and must not be answered: the code below answers with IN_GAME, so two
    // playing programs would otherwise send it to each other without end.
    if (type == IN_GAME) return true;
    // A program still preparing may ask for the server vars after the host has begun to play. It
    // needs the real block to get any further, so it is served here and not just told that the
    // game is on.
    if (type == WANT_SERVER_VARS_S && toServer && hosting)
    {
        Warning("MPPG> (Playing) Sending SERVER_VARS to player %d.", sender);
        SendServerVarsToPlayer(sender);
        return true;
    }
    Warning("MPPG> (Playing) Got msg %s from player %d.", MessageNameCB(type), sender);
    EngUInt8 own = (EngUInt8)localPlayerNum;
    // Tells the sender that this program has left the pre-game stage. The host answers the one
    // player it heard from, and nobody if the number is negative; a player can only answer through
    // the host.
    if (hosting)
    {
        if (sender >= 0) MessagesSendMessageFromServerToPlayer(sender, IN_GAME, &own, 1);
    }
    else
        MessagesSendMessageToServer(IN_GAME, &own, 1, 0);
    return true;
}

// ---------------------------------------------------------------------------
// Details.

bool MpPreGameControl::UpdateExtraPlayerDetailsOnServer(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad pn %d (%d)", player, (int)numPlayers);
        return false;
    }
    // The host's own table overrides what the player sent for these three fields. The rest of the
    // record stays as the player gave it.
    playerDetails[player].rating = serverPlayerInfo[player].rating;
    playerDetails[player].previousRating = serverPlayerInfo[player].previousRating;
    playerDetails[player].address = serverPlayerInfo[player].address;
    return true;
}

// Returns true only when the host's values changed the stored ones, which tells the caller that
// the screen needs an update. If stored and incoming levels are equal, nothing is written and the
// result is false.
bool MpPreGameControl::TakeHostsLevels(int player, const _MpPgPlayerDetails& incoming)
{
    // Levels this program took from its own report of the last game are
    // news the host may not have yet: they stay.
    _MpPgPlayerDetails& stored = playerDetails[player];
    if (levelsTaken)
    {
        stored.rating = serverPlayerInfo[player].rating;
        stored.previousRating = serverPlayerInfo[player].previousRating;
        return false;
    }
    if (stored.rating == incoming.rating && stored.previousRating == incoming.previousRating) return false;
    stored.rating = incoming.rating;
    stored.previousRating = incoming.previousRating;
    return true;
}

// Used on both sides: with atHost set the record is stored and then relayed to everyone, without
// it the record is only stored. The player number is in byte 0 and the record starts at byte 4.
bool MpPreGameControl::MessagesProcessIncomingPlayerDetailsMessage(const EngUInt8* message, char atHost)
{
    if (!message)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    int player = (EngInt8)message[0];
    _MpPgPlayerDetails incoming;
    MpPgPlayerDetailsRead(message + 4, &incoming);
    Note("MPPG> Incoming PLAYER_DETAILS: %d [%s] [ %s %s %c %d %u %s:%d ]", player, incoming.guidText, incoming.name,
         incoming.country, incoming.platform ? incoming.platform : '?', (int)incoming.playerId,
         (unsigned)incoming.userId, incoming.address.ip, (int)incoming.address.port);
    if (player < 0 || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad player num %d (%d).", player, (int)numPlayers);
        return false;
    }
    // Complete details are final apart from the levels, and the host does not relay them again. In
    // the state received, a repeat is not stored either, but the host still relays its stored
    // record. Only in the earlier states does the message fill the record.
    if (playerDetails[player].state > MPPG_DETAILS_RECEIVED)
    {
        Note("MPPG> Already have details for player %d (filled:%d).", player, (int)playerDetails[player].state);
        // Levels move between games: a player takes the host's news of them.
        if (!atHost && !hosting && TakeHostsLevels(player, incoming)) RequestScreenButtonsUpdate();
        return true;
    }
    if (!Lock()) return false;
    // The incoming message is read-only, and the host has to change the relayed bytes, so it works
    // on a copy.
    EngUInt8 copy[MPPG_MSG_PLAYER_DETAILS_SIZE];
    memcpy(copy, message, sizeof(copy));
    _MpPgPlayerDetails& stored = playerDetails[player];
    if (stored.state < MPPG_DETAILS_RECEIVED)
    {
        Note("MPPG> Server got details for player %d.", player);
        // The assignment overwrites the whole record, including the state, with what another
        // program sent. The local state is put back at once, and moves to received only when the
        // levels and address are in place.
        EngUInt8 state = stored.state;
        stored = incoming;
        stored.state = state;
        // For a player the incoming levels are already in the record by now, so TakeHostsLevels
        // matters only when levelsTaken is set: it then puts this program's own newer values back.
        if (atHost)
            UpdateExtraPlayerDetailsOnServer(player);
        else if (!hosting)
            TakeHostsLevels(player, incoming);
        stored.state = MPPG_DETAILS_RECEIVED;
    }
    // The relayed copy carries what the host keeps, never the sender's own
    // record: a player does not know its levels, and a second copy of its
    // details would hand out none.
    if (atHost)
    {
        EngUInt8 wire[MPPG_PLAYER_DETAILS_SIZE];
        MpPgPlayerDetailsWrite(&stored, wire);
        // The 4 header bytes and the first 4 bytes of the record stay as sent. The 180 bytes after
        // them, at offsets 8 to 187 of the message, are replaced with the stored record, so the
        // two offsets must change together if the layout does.
        memcpy(copy + 4 + 4, wire + 4, 180);
    }
    // The GUID text names the player's peer when it has none yet.
    char* end = nullptr;
    unsigned long long value = strtoull(incoming.guidText, &end, 10);
    // The whole text has to be a number: an empty text or one such as "12x" leaves the peer table
    // alone, while the details themselves are still kept.
    if (incoming.guidText[0] && end && *end == 0)
    {
        MpBasePeerID id;
        NetGUID guid = NET_UNASSIGNED_GUID;
        guid.g = value;
        MpBaseSetPeerIDFromGuid(&id, guid);
        if (MpBaseIsPeerIDOk(&id))
        {
            // The first known peer wins. A different GUID later is only logged and never replaces
            // it, and the host says nothing when the GUID is that of hostPeerID.
            if (!MpBaseIsPeerIDOk(&playerPeerIDs[player]))
                MpBaseCopyPeerIDs(&playerPeerIDs[player], &id);
            else if (!MpBaseArePeerIDsTheSame(&id, &playerPeerIDs[player]) &&
                     !(atHost && MpBaseArePeerIDsTheSame(&id, &hostPeerID)))
            {
                char known[24];
                playerPeerIDs[player].guid.ToString(known, sizeof(known));
                Warning("GUID problem for P%d (%s != %s)", player, incoming.guidText, known);
            }
        }
    }
    // The relay below works on the local copy, so the lock need not be held while sending.
    Unlock();
    RequestScreenButtonsUpdate();
    if (atHost)
    {
        Note("MPPG> Server sending details for player %d to everyone.", player);
        return MessagesSendMessageFromServerToAllPlayers(PLAYER_DETAILS_C, copy, sizeof(copy));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Server vars and settings.

bool MpPreGameControl::SendServerVarsToPlayer(int player)
{
    if (!hosting)
    {
        DebugError(ENG_FN, "Not server.");
        return false;
    }
    if (!screenCallbacks.serverVars)
    {
        DebugError(ENG_FN, "No callback setup.");
        return false;
    }
    if (!Lock()) return false;
    // The flag may be out of date if a player's details were reopened after it was set. It is then
    // withdrawn together with allPressedStart, and PreStartSteps collects the details again.
    if (haveAllDetails)
    {
        for (int i = 0; i < numPlayers; i++)
            if (playerDetails[i].state < MPPG_DETAILS_COMPLETE)
            {
                DebugError(ENG_FN, "Have all details but player not filled.");
                haveAllDetails = 0;
                allPressedStart = 0;
                break;
            }
    }
    if (!haveAllDetails)
    {
        Unlock();
        Note("Not sending server vars as do not have all players' details.");
        // Not a failure: the asking player repeats its request in PreStartSteps until the vars
        // arrive, so nothing needs to be queued here.
        return true;
    }
    Note("MPPG> Sending server vars to player %d.", player);
    void* block = nullptr;
    EngUInt32 size = 0;
    // With 1 as its second argument the callback produces the block and this method becomes its
    // owner, so every way out from here has to free it. A callback that succeeds but gives no
    // block counts as a failure.
    bool ok = screenCallbacks.serverVars(this, 1, &block, &size, screenCallbacks.context) && block;
    Unlock();
    if (!ok)
    {
        EngFree(block, 0, ENG_FN);
        return false;
    }
    EngUInt8* message = (EngUInt8*)EngMalloc(size + 4, ENG_FN, 0);
    if (!message)
    {
        EngFree(block, 0, ENG_FN);
        return false;
    }
    // The leading length lets the receiver check the message against its own size before it uses
    // the block.
    EngBytesPutUInt32BE(message, 0, size);
    memcpy(message + 4, block, size);
    ok = MessagesSendMessageFromServerToPlayer(player, SERVER_VARS_C, message, size + 4);
    if (!ok) DebugError(ENG_FN, "Could not send server vars message to player %d.", player);
    EngFree(message, 0, ENG_FN);
    EngFree(block, 0, ENG_FN);
    return ok;
}

bool MpPreGameControl::IncomingServerVars(const void* data, EngUInt32 size)
{
    if (!screenCallbacks.serverVars)
    {
        DebugError(ENG_FN, "No callback setup.");
        return false;
    }
    Note("MPPG> Incoming server vars.");
    if (!Lock()) return false;
    // Here the callback gets 0 and reads a block that points straight into the incoming message.
    // It is not a copy and is not freed here, unlike the block in SendServerVarsToPlayer.
    void* block = (void*)data;
    EngUInt32 blockSize = size;
    bool ok = screenCallbacks.serverVars(this, 0, &block, &blockSize, screenCallbacks.context);
    // Set only when the callback accepted the block; otherwise PreStartSteps goes on asking for
    // the vars.
    if (ok) gotServerVars = 1;
    Unlock();
    RequestScreenButtonsUpdate();
    return ok;
}

bool MpPreGameControl::LocalPlayerSettingsUpdated(char send)
{
    if (localPlayerNum < 0)
    {
        DebugError(ENG_FN, "No local player.");
        return false;
    }
    if (!screenCallbacks.settings)
    {
        DebugError(ENG_FN, "No callback.");
        return false;
    }
    if (!Lock()) return false;
    _MpPgPlayerSettings& own = playerSettings[localPlayerNum];
    // The old block is dropped before the callback is asked, so if anything fails below, the
    // settings are empty and not out of date. The state is left alone; it changes when
    // PLAYER_SETTINGS_C arrives.
    EngFree(own.data, 0, ENG_FN);
    own.data = nullptr;
    own.size = 0;
    EngUInt32 size = 0;
    // The callback is called twice: with a null buffer it only reports the size, then it fills the
    // buffer allocated for it. A size of 0 or above MPPG_MAX_SETTINGS_SIZE leaves the settings
    // empty.
    screenCallbacks.settings(this, nullptr, &size, screenCallbacks.context);
    if (size > 0 && size <= MPPG_MAX_SETTINGS_SIZE)
    {
        own.data = (EngUInt8*)EngMalloc(size, ENG_FN, 1);
        // The size is stored only after the buffer was filled. If the second call fails, the
        // buffer stays with size 0 and is freed on the next update.
        if (own.data && screenCallbacks.settings(this, own.data, &size, screenCallbacks.context)) own.size = size;
    }
    Unlock();
    bool ok = true;
    if (send) ok = SendLocalPlayerSettingsToServer();
    RequestScreenButtonsUpdate();
    return ok;
}

bool MpPreGameControl::SendLocalPlayerSettingsToServer()
{
    if (localPlayerNum < 0)
    {
        DebugError(ENG_FN, "No local player.");
        return false;
    }
    const _MpPgPlayerSettings& own = playerSettings[localPlayerNum];
    // A size without data would make the copy below read from null, so this is refused. Size 0 is
    // fine and sends a message of just the 8 header bytes.
    if (own.size && !own.data)
    {
        DebugError(ENG_FN, "No settings.");
        return false;
    }
    EngUInt8* message = (EngUInt8*)EngMalloc(8 + own.size, ENG_FN, 1);
    if (!message) return false;
    message[0] = (EngUInt8)localPlayerNum;
    // The length sits at offset 4 and the block at 8, as both dispatchers expect: 12 bytes of
    // settings give a message of 20.
    EngBytesPutUInt32BE(message, 4, own.size);
    if (own.size) memcpy(message + 8, own.data, own.size);
    Note("MPPG> Sending settings message [p:%d] to server.", (int)localPlayerNum);
    bool ok = MessagesSendMessageToServer(PLAYER_SETTINGS_S, message, 8 + own.size, 0);
    EngFree(message, 0, ENG_FN);
    return ok;
}

// ---------------------------------------------------------------------------
// Chat.

void MpPreGameControl::ChatSendTextCB(const char* playerName, const char* text, void* context)
{
    (void)playerName;
    // The context is the session object that was registered with the callback. The player's name
    // is not needed, since receivers look it up in playerDetails by the number in the message.
    MpPreGameControl* self = (MpPreGameControl*)context;
    if (self) self->SendChatTextToAllPlayers(0, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, text);
}

bool MpPreGameControl::SendChatTextToAllPlayers(char system, int target, int excluded, const char* text)
{
    if (localPlayerNum < 0)
    {
        DebugError(ENG_FN, "No local player.");
        return false;
    }
    if (!text || !text[0])
    {
        DebugError(ENG_FN, "No text.");
        return false;
    }
    // While a request is on, a lone Y or N answers it.
    if (!system && (session.endRequest.active || session.leaveRequest.active) && text[1] == 0 &&
        strchr("YyNn", text[0]))
    {
        // "y" gives 1 and "n" gives 0, and neither is posted as chat; "Yes" is longer than one
        // letter and goes out as normal text. If both requests are on, the answer goes to the end
        // request. System lines skip this, so the program's own text cannot answer a request.
        char yes = (text[0] == 'Y' || text[0] == 'y') ? 1 : 0;
        if (session.endRequest.active)
            LocalPlayerRequestingGameEnd(1, yes);
        else
            LocalPlayerRequestingToLeaveGame(1, yes);
        return true;
    }
    size_t n = strlen(text);
    // The length field has 16 bits, so longer text is cut. Without this the field would wrap and
    // no longer match the bytes that follow it.
    if (n > 65535) n = 65535;
    EngUInt32 size = (EngUInt32)(6 + n + 1);
    EngUInt8* payload = (EngUInt8*)EngMalloc(size, ENG_FN, 1);
    if (!payload) return false;
    // A system line carries the marker instead of a player number, so receivers show it without a
    // name.
    payload[0] = system ? MPPG_SYSTEM_SENDER : (EngUInt8)localPlayerNum;
    payload[1] = (EngUInt8)target;
    payload[2] = (EngUInt8)excluded;
    EngBytesPutUInt16BE(payload, 4, (EngUInt16)n);
    memcpy(payload + 6, text, n);
    Note("MPPG> Sending chat text [p:%d] [%s] to server.", (int)(EngInt8)payload[0], text);
    bool ok = MessagesSendMessageToServer(CHAT_S, payload, size, 0);
    if (!ok) DebugError(ENG_FN, "Could not send chat message to server.");
    EngFree(payload, 0, ENG_FN);
    return true;
}

bool MpPreGameControl::ProcessServerChatMessage(const void* data, EngUInt32 size)
{
    if (!hosting)
    {
        DebugError(ENG_FN, "Not host.");
        return false;
    }
    if (!data)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    if (!ChatPayloadOk((const EngUInt8*)data, size))
    {
        DebugError(ENG_FN, "Bad length.");
        return false;
    }
    Note("Server> Sending chat message [p: %d] to all players...", (int)(EngInt8)((const EngUInt8*)data)[0]);
    bool ok = MessagesSendMessageFromServerToAllPlayers(CHAT_C, data, size);
    // The log stores the whole payload, with its header, and not just the text. It is filled after
    // the relay, and failing to get the lock costs only the log entry, not the result.
    if (Lock())
    {
        if (chatLog) chatLog->Add(data, (int)size);
        Unlock();
    }
    return ok;
}

bool MpPreGameControl::ProcessClientIncomingChatMessage(const void* data, EngUInt32 size)
{
    const EngUInt8* b = (const EngUInt8*)data;
    if (!ChatPayloadOk(b, size))
    {
        DebugError(ENG_FN, "Bad length.");
        return false;
    }
    // As with the ping, the marker is compared unsigned and only then is the byte read as a signed
    // player number. The range check protects the lookup of playerDetails[sender] further down.
    int sender = b[0];
    if (sender != MPPG_SYSTEM_SENDER)
    {
        sender = (EngInt8)b[0];
        if (sender < 0 || sender >= numPlayers)
        {
            DebugError(ENG_FN, "Bad pn %d (%d).", sender, (int)numPlayers);
            return false;
        }
    }
    int target = b[1];
    int excluded = b[2];
    // The host relays every line to everyone, so the filtering happens here. A line with target 2
    // is dropped by all but player 2, and the excluded player drops it as well. Both count as
    // handled and return true. Without a local number there is nothing to compare, and the line is
    // shown.
    if (localPlayerNum >= 0)
    {
        if (target != MPPG_ALL_PLAYERS && target != localPlayerNum)
        {
            Note("Client> Ignoring chat message from server meant for player %d.", target);
            return true;
        }
        if (excluded == localPlayerNum)
        {
            Note("Client> Ignoring chat message from server.");
            return true;
        }
    }
    if (!chat)
    {
        DebugError(ENG_FN, "Could not process chat message.");
        return false;
    }
    // Used in place without a copy; ChatPayloadOk has already made sure that a zero ends it inside
    // the message.
    const char* text = (const char*)b + 6;
    Note("Client> Got chat message [%d] from server: [%s].", sender, text);
    if (sender == MPPG_SYSTEM_SENDER)
    {
        // The same system line twice in a row shows once.
        int last = chat->GetLineCount() - 1;
        // Only the last line is compared, so the same system line shows again once something else
        // has been written in between.
        if (last >= 0 && chat->GetChatEntryName(last)[0] == 0 && strcmp(chat->GetChatEntryText(last), text) == 0)
            return true;
        chat->IncomingChatText("", text, 0);
    }
    else
        chat->IncomingChatText(playerDetails[sender].name, text, sender == localPlayerNum ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------------------
// The pre-game steps.

void MpPreGameControl::OnTickCB()
{
    // The tick works down a list of conditions, and each one that returns holds back everything
    // after it: no local player, leaving, the end of the game, the initial message, a suspension,
    // the host gone. Only when none applies does it start the game or take the next step of the
    // preparations, so the order of the blocks matters.
    double now = Now();
    if (localPlayerNum < 0)
    {
        // The tick runs far more often than the log needs, so each waiting reason has its own
        // throttle and is logged at most once in 3 seconds.
        if (now >= logThrottles[0])
        {
            logThrottles[0] = now + 3.0;
            DebugNote("%s: OnTickCB() > No local player yet.", GameName());
        }
        return;
    }
    if (avatarRebuildRequest)
    {
        // The request is cleared before the rebuild, so one raised during it survives until the
        // next tick. The value 1 is passed on as -1, and larger ones are shifted by two: 2 means
        // player 0 and 5 means player 3.
        const int request = avatarRebuildRequest;
        avatarRebuildRequest = 0;
        CreateGraphicsObjects(request == 1 ? -1 : request - 2);
    }
    if (buttonsUpdatePending) UpdateScreenButtons();
    if (session.localLeftState)
    {
        // Leaving moves one state per tick: 1 logs the reason, 2 sets a delay of 2 seconds, 3
        // waits for it and reports, and 4 does nothing more. While any of them is set, the return
        // below keeps the rest of the tick from running.
        switch (session.localLeftState)
        {
        case 1:
            Note("MPPG> Local player left [reason:%d].", (int)session.localLeftReason);
            session.localLeftState = 2;
            break;
        case 2:
            Note("MPPG> Waiting a bit before leaving.");
            session.localLeftState = 3;
            session.localLeftDelayEnd = now + 2.0;
            break;
        case 3:
            if (now >= session.localLeftDelayEnd)
            {
                char buffer[64];
                const char* text = GetLeftReasonText(session.localLeftReason, buffer, sizeof(buffer));
                int reason = session.localLeftReason;
                // Set before the callback is called, so that the disconnect is reported once even
                // if the callback leads to another tick.
                session.localLeftState = 4;
                Note("MPPG> Calling disconnected from game cb [r:%d].", reason);
                if (screenCallbacks.disconnected)
                    screenCallbacks.disconnected(this, reason, text, screenCallbacks.context);
                else
                    DebugError(ENG_FN, "Disconnected from game CB not setup.");
            }
            break;
        default:
            break;
        }
        return;
    }
    if (session.gameEndedState)
    {
        Note("MPPG> Ending the game.");
        if (hosting) SendChatTextToAllPlayers(1, MPPG_ALL_PLAYERS, MPPG_ALL_PLAYERS, "Ending the game.");
        // Cleared so that the announcement goes out once; only the host posts it, and players
        // receive it through the relay.
        session.gameEndedState = 0;
        return;
    }
    if (session.waitingForInitialMsg) return;
    if (session.anySuspended)
    {
        if (now >= logThrottles[1])
        {
            logThrottles[1] = now + 3.0;
            DebugNote("%s: OnTickCB() > A player has suspended.", GameName());
        }
        return;
    }
    if (!hosting && session.playerLeft[0])
    {
        if (now >= logThrottles[2])
        {
            logThrottles[2] = now + 3.0;
            DebugNote("%s: OnTickCB() > Host has left.", GameName());
        }
        return;
    }
    // Stands before the interval test, so a start that a message has triggered does not wait for
    // the next check.
    if (startState == 2)
    {
        StartGame();
        return;
    }
    if (now < nextDetailsCheck) return;
    // The preparations send requests, so they run only once per interval and not on every tick.
    nextDetailsCheck = now + MPPG_PRE_START_INTERVAL;
    if (PreStartSteps()) StartSteps();
}

// Takes the details, the server vars and the settings in that order, and returns false while the
// details or the vars are missing. It never waits: each call advances what it can, and OnTickCB
// calls it again. Details and settings share the same cycle: not asked, asked with a deadline,
// received, complete.
bool MpPreGameControl::PreStartSteps()
{
    double now = Now();
    if (!haveAllDetails)
    {
        bool all = true;
        for (int i = 0; i < numPlayers; i++)
        {
            _MpPgPlayerDetails& d = playerDetails[i];
            if (d.state >= MPPG_DETAILS_COMPLETE && d.name[0]) continue;
            all = false;
            if (d.state == MPPG_DETAILS_NOT_ASKED)
            {
                if (session.playerLeft[i])
                {
                    Note("MPPG> Not getting player details for player that has left (%d).", i);
                    d.state = MPPG_DETAILS_COMPLETE;
                    RequestScreenButtonsUpdate();
                    continue;
                }
                Note("MPPG> Sending WANT_PLAYER_DETAILS_S for player %d to server", i);
                EngUInt8 wanted = (EngUInt8)i;
                // On the host the answer may come during the send.
                if (MessagesSendMessageToServer(WANT_PLAYER_DETAILS_S, &wanted, 1, 0) &&
                    d.state == MPPG_DETAILS_NOT_ASKED)
                {
                    d.state = MPPG_DETAILS_ASKED;
                    detailsDeadlines[i] = now + MPPG_REQUEST_WAIT;
                }
            }
            else if (d.state == MPPG_DETAILS_ASKED && now > detailsDeadlines[i])
            {
                Note("MPPG> Did not get details for player %d yet.", i);
                // The request or its answer may have been lost, so the player is asked again on
                // the next pass.
                d.state = MPPG_DETAILS_NOT_ASKED;
            }
            else if (d.state == MPPG_DETAILS_RECEIVED)
            {
                // The step from received to complete takes a pass of its own: all is already false
                // here, so the flag for all details can be set on the next pass at the earliest.
                d.state = MPPG_DETAILS_COMPLETE;
                RequestScreenButtonsUpdate();
            }
        }
        if (!all) return false;
        for (int i = 0; i < numPlayers; i++)
            if (playerDetails[i].state < MPPG_DETAILS_COMPLETE) return false;
        Note("MPPG> Got all players details.");
        haveAllDetails = 1;
        RequestScreenButtonsUpdate();
    }
    if (!gotServerVars)
    {
        // There is no deadline for the vars; the request is simply repeated at each interval until
        // they arrive. If the send fails, the time is not moved on, and the next pass tries again.
        if (now >= nextServerVarsRequest && MessagesSendMessageToServer(WANT_SERVER_VARS_S, nullptr, 0, 0))
            nextServerVarsRequest = now + MPPG_SERVER_VARS_INTERVAL;
        return false;
    }
    for (int i = 0; i < numPlayers; i++)
    {
        _MpPgPlayerSettings& s = playerSettings[i];
        if (s.state == MPPG_DETAILS_NOT_ASKED)
        {
            if (session.playerLeft[i])
            {
                Note("MPPG> Not getting settings for player that has left (%d).", i);
                s.state = MPPG_DETAILS_COMPLETE;
                RequestScreenButtonsUpdate();
                continue;
            }
            // The second byte stays 0 because the host fills in the number of the asking player
            // before it passes the request on.
            EngUInt8 wanted[2] = {(EngUInt8)i, 0};
            if (MessagesSendMessageToServer(WANT_PLAYER_SETTINGS_S, wanted, 2, 0) && s.state == MPPG_DETAILS_NOT_ASKED)
            {
                // Marked as asked only if the state is still unchanged after the send; otherwise
                // an answer that arrived during the send would be overwritten and requested a
                // second time.
                s.state = MPPG_DETAILS_ASKED;
                settingsDeadlines[i] = now + MPPG_REQUEST_WAIT;
            }
        }
        else if (s.state == MPPG_DETAILS_ASKED && now > settingsDeadlines[i])
        {
            Warning("MPPG> No player settings received for player %d.", i);
            s.state = MPPG_DETAILS_NOT_ASKED;
        }
        else if (s.state == MPPG_DETAILS_RECEIVED)
        {
            s.state = MPPG_DETAILS_COMPLETE;
            RequestScreenButtonsUpdate();
        }
    }
    // The avatars and the check for a saved match come next; the start
    // waits for both.
    const bool avatarsDone = AvatarsTick();
    // Runs even while avatars are missing, so both make progress in the same pass. That is why the
    // result of AvatarsTick is kept in a variable: joined with && directly, an unfinished avatar
    // would hold this call back.
    ResumeSavedGameTick();
    // The saved match must be settled one way or the other: either it is ready to resume or there
    // is none. Any state in between keeps the game from starting.
    return avatarsDone && (preGameState == MPPG_RESUME_READY_TO_RESUME || preGameState == MPPG_RESUME_NONE);
}
