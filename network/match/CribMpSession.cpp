// The cribbage game's messages over the peer session.
#include "CribMpSession.h"

#include <cstdlib>
#include <cstring>

#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "GenClass.h"

namespace
{
// Outgoing game messages carry this type, and incoming ones are matched against it once the chat
// and pre-game types have been dealt with.
const EngUInt8 k_game_message = CRIB_MP_MESSAGE_TYPE_GAME;
// The session's chat types, and the first of its own types.
const EngUInt8 k_chat_at_server = 'W';
const EngUInt8 k_chat_at_client = 't';
// A lower bound, not a single type: 'F' is 70, so it also covers both chat letters ('W' is 87, 't'
// is 116). The game message type must stay below it.
const EngUInt8 k_first_pre_game_type = 'F';
} // namespace

// The environment is read at each call, and a variable that is set but empty counts as not set.
// The result belongs to the environment or is a literal, so callers must not free it.
const char* CribMpSessionGetMessageKey()
{
    const char* key = getenv("CRIBBAGE_GAME_MSG_KEY");
    return key && key[0] ? key : "DECK_NW_KEY_847";
}

// Only stores the two pointers, which the caller keeps owning. No message arrives until Register()
// has succeeded.
CribMpSession::CribMpSession(MpPreGameControl* sessionArg, Cribbage* cribbageArg)
    : session(sessionArg), cribbage(cribbageArg), registered(false), currentText(nullptr), currentSize(0)
{
}

CribMpSession::~CribMpSession()
{
    // The session holds this object as its callback context, so it has to let go before the object
    // disappears. A session still registered here must therefore outlive this object.
    Unregister();
}

bool CribMpSession::Register()
{
    if (!session || !cribbage)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    registered = session->SetupUserMessageCallbacks(MessagesCB_Static, GetMessageName_Static, this);
    return registered;
}

void CribMpSession::Unregister()
{
    // Done only if Register() succeeded, so an object that never registered does not clear
    // callbacks that someone else installed. Clearing the flag below makes a second call harmless.
    if (registered && session) session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr);
    registered = false;
}

int CribMpSession::GetLocalPlayerNum()
{
    // -1 stands for no session; it can't be mistaken for a real player, since those count from 0.
    return session ? session->GetLocalPlayerNum() : -1;
}

int CribMpSession::GetServerPlayerNum()
{
    return session ? session->GetServerPlayerNum() : -1;
}

int CribMpSession::GetNumPlayers()
{
    return session ? session->GetNumPlayers() : 0;
}

EngUInt8 CribMpSession::GetGameType()
{
    return session ? session->GetGameType() : 0;
}

bool CribMpSession::GetPlayerDetails(int player, _MpPgPlayerInfo* out)
{
    // Player numbers run from 0 to GetNumPlayers() - 1: in a match of two, 0 and 1 pass while 2 is
    // refused. On a false return the caller's structure is left untouched.
    if (!session || !out || player < 0 || player >= session->GetNumPlayers()) return false;
    const _MpPgPlayerDetails* details = session->GetPlayerDetails(player);
    if (!details || details->state < MPPG_DETAILS_RECEIVED) return false;
    // Zeroed first, so that fields not copied below read as zero instead of whatever the caller
    // had there.
    memset(out, 0, sizeof(*out));
    out->UserId = details->userId;
    snprintf(out->Name, sizeof(out->Name), "%s", details->name);
    snprintf(out->CountryCode, sizeof(out->CountryCode), "%s", details->country);
    out->PlatformLetter = details->platform;
    return true;
}

bool CribMpSession::IsLanGame()
{
    return session && session->IsLanGame();
}

int CribMpSession::GetPlayerPort(int player)
{
    const MpBaseAddress* address = session ? session->GetPlayerAddress(player) : nullptr;
    return address ? address->port : 0;
}

// The target goes unused, because a message always goes to the host, whose server part decides
// where it ends up. The message must hold at least a whole header.
bool CribMpSession::SendMessageToPlayer(int, const EngUInt8* message, unsigned size)
{
    if (!session || !message || size < CRIB_MP_HEADER_SIZE)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char* text =
        EngZlibEncryptCompressAndEncodeToBase64Data(CribMpSessionGetMessageKey(), message, size, 0, 0, nullptr);
    if (!text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // The terminating zero is counted and travels too, as the receiver checks for it: a text of 40
    // characters goes out as 41 bytes.
    const EngUInt32 length = (EngUInt32)strlen(text) + 1;
    // Takes its own copy, without the zero, since the text itself is freed below.
    lastSent.assign(text, length - 1);
    // The envelope is deflated already: the session sends it as it is.
    const bool sent = session->MessagesSendMessageToServer(k_game_message, text, length, 0);
    EngFree(text, 0, ENG_FN);
    return sent;
}

// While UserMessagesCB is handing a message to the game, the message and size given here are
// ignored in favour of the envelope being handled. At other times a new envelope is made from
// them, and lastSent is not changed.
bool CribMpSession::RelayMessageToPlayer(int target, const void* message, unsigned size)
{
    if (!session) return false;
    // The text as it came, not a new envelope of what it said.
    if (currentText)
        return session->MessagesDoSendMessageFromServerToPlayers(target, -1, k_game_message, currentText, currentSize);
    char* text =
        EngZlibEncryptCompressAndEncodeToBase64Data(CribMpSessionGetMessageKey(), message, size, 0, 0, nullptr);
    if (!text) return false;
    const bool sent = session->MessagesDoSendMessageFromServerToPlayers(target, -1, k_game_message, text,
                                                                        (EngUInt32)strlen(text) + 1);
    EngFree(text, 0, ENG_FN);
    return sent;
}

bool CribMpSession::MessagesCB_Static(char atServer, _MpPgMessageType kind, const _MpPgMessageInfo* info, void* context)
{
    // The context is the object given to Register(); the cast relies on nothing else being
    // registered with this callback.
    return context && ((CribMpSession*)context)->MessagesCB(atServer, kind, info);
}

const char* CribMpSession::GetMessageName_Static(EngUInt8 type, void*)
{
    return type == k_game_message ? "GAME_MSG" : nullptr;
}

bool CribMpSession::MessagesCB(char atServer, _MpPgMessageType kind, const _MpPgMessageInfo* info)
{
    if (kind != MPPG_MESSAGE_USER || !info)
    {
        DebugError(ENG_FN, "Unexpected message type %d.", (int)kind);
        return false;
    }
    return UserMessagesCB(atServer, info->fromPlayer, info->type, info->data, info->size);
}

bool CribMpSession::UserMessagesCB(char atServer, int sender, int type, const void* data, unsigned size)
{
    // Both chat types have to be tested before the pre-game range, which includes their values;
    // otherwise chat would be handled as a pre-game message.
    if (type == k_chat_at_server) return session->ProcessServerChatMessage(data, size);
    if (type == k_chat_at_client) return session->ProcessClientIncomingChatMessage(data, size);
    if (type >= k_first_pre_game_type)
    {
        // With the game over, such a message is taken as a sign that the others are moving on. It
        // is reported as handled without being given to the session, and the game is told to go
        // back to the menus.
        if (cribbage && cribbage->GetGen()->GameOver)
        {
            DebugNote("Got Pre game message %d from player %d - returning to pre game screen soon.", type, sender);
            cribbage->MpReturnToMenusSoon();
            return true;
        }
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Warning: %s: Unexpected PreMpGame message %d from player %d.",
                       "CribMpSession", type, sender);
        session->ProcessIncomingMessageWhilePlaying(atServer, sender, (EngUInt8)type, data, size);
    }
    if (type != k_game_message)
    {
        DebugError(ENG_FN, "Got unsupported message %d.", type);
        return false;
    }
    if (!data || size < CRIB_MP_HEADER_SIZE)
    {
        DebugError(ENG_FN, "Msg too small [%d]", (int)size);
        return false;
    }
    // The text with its terminating zero, nothing after it.
    const char* text = (const char*)data;
    // The first zero must be the last byte. With size 41, strnlen gives 40 for a proper text, 41
    // if there is no zero and less if one comes early; only 40 is accepted. The decoder below
    // takes no length, so it depends on this zero.
    if (strnlen(text, size) != size - 1)
    {
        DebugError(ENG_FN, "Dec failed.");
        return false;
    }
    EngUInt32 decodedSize = 0;
    // The limit bounds how far a small envelope may inflate. The decoded buffer is owned here and
    // has to be freed on each way out below.
    EngUInt8* decoded = (EngUInt8*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytItLimited(
        CribMpSessionGetMessageKey(), text, CRIB_MP_SESSION_MAX_DECODED, &decodedSize);
    // The tests run in order: Length is looked at only after MsgHeaderRead has filled the header.
    // The sum is made in 64 bits so that a huge Length can't wrap round to a small number and
    // pass. Bytes beyond the stated length are tolerated.
    _MsgHeader header;
    if (!decoded || decodedSize == 0 || !MsgHeaderRead(decoded, decodedSize, &header) ||
        decodedSize < CRIB_MP_HEADER_SIZE + (unsigned long long)header.Length)
    {
        DebugError(ENG_FN, "Dec failed.");
        EngFree(decoded, 0, ENG_FN);
        return false;
    }
    // A message speaks for the player whose program sent it: the host takes
    // only what a player says for itself, and a player takes only what the
    // host passes on from the opponent.
    const int local = session->GetLocalPlayerNum();
    bool believed;
    // Say the host is player 0 and this program is player 1. A message from 0 whose header names 0
    // is taken; one naming 1 is refused as our own, and one naming 2 is out of range with two
    // players. On the host, a message from 1 must name 1.
    if (atServer)
        believed = header.Sender == sender;
    else
        believed = sender == session->GetServerPlayerNum() && header.Sender != local && header.Sender >= 0 &&
                   header.Sender < session->GetNumPlayers();
    if (!believed)
    {
        DebugError(ENG_FN, "Message %d from player %d claims sender %d.", header.Id, sender, header.Sender);
        EngFree(decoded, 0, ENG_FN);
        return false;
    }
    // Recorded only once the sender is believed, but before the game sees it, so it also holds
    // messages the game then turns down.
    lastTaken.assign(text, size - 1);
    CribMpGame* game = cribbage ? cribbage->GetMpGame() : nullptr;
    bool result = false;
    if (!game)
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
    else
    {
        // Borrowed from the session's buffer for the length of this call, so that a
        // RelayMessageToPlayer made inside it sends the same text, zero included.
        currentText = text;
        currentSize = size;
        // The game gets the header and the stated payload, not decodedSize, so extra bytes at the
        // end never reach it.
        result = game->UserMessagesCB(atServer, header.Sender, type, decoded,
                                      (unsigned)(CRIB_MP_HEADER_SIZE + header.Length));
        // Must be cleared before returning: the buffer is not ours to keep, and a later relay
        // would otherwise send this old text in place of its own message.
        currentText = nullptr;
        currentSize = 0;
    }
    EngFree(decoded, 0, ENG_FN);
    return result;
}
