// The session's messages: the frame, sending through the host, receiving
// from the peer, routing and the two dispatchers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngBytes.h"
#include "EngDebug.h"
#include "EngList.h"
#include "EngMemory.h"
#include "EngWhichDevice.h"
#include "EngZlib.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSystemMsgs.h"

namespace
{
// Pairs a message's type byte with the text that stands for it in the logs.
struct MessageName
{
    EngUInt8 type;
    const char* name;
};

// Searched from the top, and the first match wins. A session type missing here is still sent and
// routed; it just shows in the logs under the name of the game's callback or a made-up one.
const MessageName k_names[] = {
    {WANT_INITIAL_MSG_S, "WANT_INITIAL_MSG_S"},
    {PLAYER_IN_MENUS_S, "PLAYER_IN_MENUS_S"},
    {WANT_PLAYER_DETAILS_S, "WANT_PLAYER_DETAILS_S"},
    {PLAYER_DETAILS_S, "PLAYER_DETAILS_S"},
    {DID_SERVER_GET_AVATARS_S, "DID_SERVER_GET_AVATARS_S"},
    {WANT_AVATAR_S, "WANT_AVATAR_S"},
    {AVATAR_DETAILS_S, "AVATAR_DETAILS_S"},
    {AVATAR_PART_S, "AVATAR_PART_S"},
    {CLIENT_GOT_AVATARS_S, "CLIENT_GOT_AVATARS_S"},
    {WANT_SERVER_VARS_S, "WANT_SERVER_VARS_S"},
    {WANT_PLAYER_SETTINGS_S, "WANT_PLAYER_SETTINGS_S"},
    {PLAYER_SETTINGS_S, "PLAYER_SETTINGS_S"},
    {RESUME_GAME_TURN_RESPONSE_S, "RESUME_GAME_TURN_RESPONSE_S"},
    {WANT_RESUME_GAME_DATA_S, "WANT_RESUME_GAME_DATA_S"},
    {RESUME_GAME_DATA_S, "RESUME_GAME_DATA_S"},
    {CANCEL_RESUME_GAME_S, "CANCEL_RESUME_GAME_S"},
    {CHAT_S, "CHAT_S"},
    {START_BUTTON_S, "START_BUTTON_S"},
    {PING_S, "PING_S"},
    {GAME_SUSPENDED_S, "GAME_SUSPENDED_S"},
    {GAME_END_REQUEST_S, "GAME_END_REQUEST_S"},
    {GAME_ENDED_S, "GAME_ENDED_S"},
    {PLAYER_LEAVE_REQUEST_S, "PLAYER_LEAVE_REQUEST_S"},
    {PLAYER_LEFT_S, "PLAYER_LEFT_S"},
    {INITIAL_MSG_C, "INITIAL_MSG_C"},
    {WANT_PLAYER_DETAILS_C, "WANT_PLAYER_DETAILS_C"},
    {PLAYER_DETAILS_C, "PLAYER_DETAILS_C"},
    {WANT_AVATAR_C, "WANT_AVATAR_C"},
    {AVATAR_DETAILS_C, "AVATAR_DETAILS_C"},
    {AVATAR_PART_C, "AVATAR_PART_C"},
    {SERVER_GOT_AVATARS_C, "SERVER_GOT_AVATARS_C"},
    {DID_CLIENT_GET_AVATARS_C, "DID_CLIENT_GET_AVATARS_C"},
    {SERVER_VARS_C, "SERVER_VARS_C"},
    {WANT_PLAYER_SETTINGS_C, "WANT_PLAYER_SETTINGS_C"},
    {PLAYER_SETTINGS_C, "PLAYER_SETTINGS_C"},
    {RESUME_GAME_TURN_C, "RESUME_GAME_TURN_C"},
    {WANT_RESUME_GAME_DATA_C, "WANT_RESUME_GAME_DATA_C"},
    {RESUME_GAME_DATA_C, "RESUME_GAME_DATA_C"},
    {RESUME_GAME_READY_C, "RESUME_GAME_READY_C"},
    {CANCEL_RESUME_GAME_C, "CANCEL_RESUME_GAME_C"},
    {CHAT_C, "CHAT_C"},
    {START_BUTTON_C, "START_BUTTON_C"},
    {START_GAME_C, "START_GAME_C"},
    {PING_C, "PING_C"},
    {GAME_SUSPENDED_C, "GAME_SUSPENDED_C"},
    {GAME_END_REQUEST_C, "GAME_END_REQUEST_C"},
    {GAME_ENDED_C, "GAME_ENDED_C"},
    {PLAYER_LEAVE_REQUEST_C, "PLAYER_LEAVE_REQUEST_C"},
    {PLAYER_LEFT_C, "PLAYER_LEFT_C"},
    {IN_GAME, "IN_GAME"},
    {NOT_IN_GAME, "NOT_IN_GAME"},
};

// A new frame: the 4-byte header and the payload.
EngUInt8* BuildFrame(EngUInt8 type, EngUInt8 direction, EngUInt8 compressed, const void* data, EngUInt32 size,
                     EngUInt32* length)
{
    // The caller owns the frame and frees it with EngFree. On failure the result is null and
    // *length is not written. A payload of 10 bytes makes a frame of 14.
    EngUInt8* frame = (EngUInt8*)EngMalloc(MPPG_HEADER_SIZE + size, ENG_FN, 0);
    if (!frame) return nullptr;
    frame[0] = MPPG_PROGRAM_ID;
    frame[1] = type;
    frame[2] = direction;
    frame[3] = compressed;
    // The data may be null when the size is 0, so the copy is skipped then.
    if (size) memcpy(frame + MPPG_HEADER_SIZE, data, size);
    *length = MPPG_HEADER_SIZE + size;
    return frame;
}

// The types that always go to the session, even while the game runs.
// Chat goes there too: the requests of a running game ask for answers in the
// chat, so its lines must be seen while the game runs.
bool IsSessionRuleType(EngUInt8 type)
{
    // The ranges rest on the order of the type values: a new type placed between the ends of a
    // range is taken to the session too, and one placed outside goes to the game's callback while
    // that is set. PLAYER_LEFT_C is not covered by the second range and is named by itself.
    return (type >= PING_S && type <= PLAYER_LEFT_S) || (type >= PING_C && type <= PLAYER_LEAVE_REQUEST_C) ||
           type == PLAYER_LEFT_C || type == CHAT_S || type == CHAT_C;
}

void GuidText(const MpBasePeerID* id, char* out, int size)
{
    // A missing id still gives a printable text, so the log lines need no test of their own.
    if (!id)
    {
        snprintf(out, size, "?");
        return;
    }
    id->guid.ToString(out, size);
}
} // namespace

// ---------------------------------------------------------------------------
// Names.

const char* MpPreGameControl::MessageNameCB(EngUInt8 type)
{
    // The session's own names come first, so the game's callback cannot rename them; it is asked
    // only about types the table lacks.
    for (const MessageName& entry : k_names)
        if (entry.type == type) return entry.name;
    if (messageNameCB) return messageNameCB(type, messageContext);
    if (type >= MPPG_FIRST_SESSION_TYPE && type <= 127)
    {
        DebugError(ENG_FN, "Unknown user message %d.", (int)type);
        // The made-up names are written to one buffer in the session, so such a result holds only
        // until the next one is made. A type 200 that neither the table nor a callback names
        // becomes "Game_200".
        snprintf(messageName, sizeof(messageName), "?_%d", (int)type);
    }
    else
        snprintf(messageName, sizeof(messageName), "Game_%d", (int)type);
    return messageName;
}

bool MpPreGameControl::SetupUserMessageCallbacks(MpPgMessageCB callback, MpPgMessageNameCB nameCallback, void* context)
{
    // Setting a callback needs a start state of at least 2. Passing null to remove it is allowed
    // in any state, and the types that went to the game then go to the session's own dispatchers.
    if (callback && startState < 2)
    {
        DebugError(ENG_FN, "Game not started.");
        return false;
    }
    // All three are replaced together, so removing the message callback while passing a name
    // callback leaves the names in use.
    messageCB = callback;
    messageNameCB = nameCallback;
    messageContext = context;
    return true;
}

int MpPreGameControl::GetPlayerNumberFromGUID(const MpBasePeerID* guid, char allowOwn)
{
    // Looks in three places in turn: our own id, the host's id, then the players' table. An id
    // found in none of them gives -1 and a warning, and callers treat a negative number as an
    // unknown sender.
    if (!guid || !MpBaseIsPeerIDOk(guid)) return -1;
    if (MpBaseArePeerIDsTheSame(guid, &ownPeerID))
    {
        // Callers that expect a remote player pass 0 for allowOwn, and then meeting our own id is
        // an error. Those that may meet it, such as the disconnect handling, pass 1 and get the
        // local number.
        if (allowOwn) return localPlayerNum;
        DebugError(ENG_FN, "MPPG> Got our own peer data.");
        return -1;
    }
    if (MpBaseArePeerIDsTheSame(guid, &hostPeerID))
    {
        if (serverPlayerNum < 0)
        {
            DebugError(ENG_FN, "Bad server num %d.", (int)serverPlayerNum);
            return -1;
        }
        return serverPlayerNum;
    }
    // Goes through the whole table and not just numPlayers entries. The validity test keeps unused
    // entries from being compared.
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
        if (MpBaseIsPeerIDOk(&playerPeerIDs[i]) && MpBaseArePeerIDsTheSame(guid, &playerPeerIDs[i])) return i;
    char text[24];
    GuidText(guid, text, sizeof(text));
    Warning("MPPG> Unknown GUID [%s].", text);
    return -1;
}

void MpPreGameControl::MessagesConvertPlayerDetails(_MpPgPlayerDetails* details, char toNetwork)
{
    (void)toNetwork;
    if (!details)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // Host and network order differ by a byte swap both ways.
    EngUInt8 bytes[4];
    // Writing in network order and reading back swaps the bytes on a little-endian machine: a
    // rating of 1500, 0x05DC, becomes 0xDC05, or 56325, and a second call makes it 1500 again. So
    // a record must be converted exactly once on each side. The change is made in place; whoever
    // still needs the readable values must convert a copy. Fields not named here stay as they are.
    EngBytesPutInt32BE(bytes, 0, details->playerId);
    details->playerId = EngBytesGetInt32(bytes, 0);
    EngBytesPutUInt16BE(bytes, 0, details->userId);
    details->userId = EngBytesGetUInt16(bytes, 0);
    EngBytesPutUInt16BE(bytes, 0, details->rating);
    details->rating = EngBytesGetUInt16(bytes, 0);
    EngBytesPutUInt16BE(bytes, 0, details->previousRating);
    details->previousRating = EngBytesGetUInt16(bytes, 0);
    EngBytesPutUInt16BE(bytes, 0, details->address.port);
    details->address.port = EngBytesGetUInt16(bytes, 0);
}

// ---------------------------------------------------------------------------
// Sending.

bool MpPreGameControl::MessagesSendMessageToServer(EngUInt8 type, const void* data, EngUInt32 size, char compress)
{
    // Values from 128 up are refused by both sending methods.
    if (type >= 128)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* name = MessageNameCB(type);
    // A message without a payload is fine: size 0 may come with null data.
    if (size && !data)
    {
        DebugError(ENG_FN, "No data [%s]", name);
        return false;
    }
    // The host needs no working peer here, since its message does not leave the program.
    if (!hosting && !MpBaseIsPeerOk(&peer))
    {
        DebugError(ENG_FN, "Not setup [%s]", name);
        return false;
    }
    const void* payload = data;
    EngUInt32 payloadSize = size;
    void* packed = nullptr;
    EngUInt8 compressed = 0;
    // Asking to compress an empty message is logged, but the message still goes out, uncompressed.
    if (compress)
    {
        if (size == 0)
            DebugError(ENG_FN, "No data to compress [%s]", name);
        else
        {
            EngUInt32 packedSize = 0;
            packed = EngZlibCompressData(data, size, &packedSize);
            if (!packed)
            {
                DebugError(ENG_FN, "Could not compress data [%s]", name);
                return false;
            }
            // The percentage is what remains: 1000 bytes packed into 250 are logged as 25.0%.
            MessageNote(1, "MPPG> Compressed msg %s from %u to %u (%.1f%%).", name, (unsigned)size,
                        (unsigned)packedSize, size ? packedSize * 100.0 / size : 0.0);
            // From here the payload points into the packed buffer, which therefore has to live
            // until the sending below is done.
            payload = packed;
            payloadSize = packedSize;
            compressed = 1;
        }
    }
    // The meaning depends on the branch. For the host the message is handled inside this call, so
    // true means the handler accepted it, and the session's state may have changed by the time it
    // returns. For a client true means just that the frame was handed to the peer; the server's
    // answer comes later as a message of its own.
    bool ok;
    if (hosting)
    {
        // The host is a player too: its messages to the server stay here.
        ok = IncomingMessage(&ownPeerID, 1, localPlayerNum, type, payload, payloadSize, compressed);
        if (!ok)
            DebugError(ENG_FN, "Could not send msg %s to ourself.", name);
        else
            MessageNote(2, "MPPG> Client sent message %s to ourself.", name);
    }
    else if (!peer.peer)
    {
        DebugError(ENG_FN, "No client");
        ok = false;
    }
    else
    {
        EngUInt32 length = 0;
        EngUInt8* frame = BuildFrame(type, MPPG_DIRECTION_TO_SERVER, compressed, payload, payloadSize, &length);
        ok = frame && MpBaseSendMessageFromPeerToPeer(&peer, &hostPeerID, frame, length, 1, 0);
        EngFree(frame, 0, ENG_FN);
        if (!ok)
            DebugError(ENG_FN, "Could not send message to server [%s].", name);
        else
            MessageNote(2, "MPPG> Client sent message %s to server.", name);
    }
    // Reached whether or not the sending worked, so a new early return between the packing and
    // this line would leak the buffer.
    EngFree(packed, 0, ENG_FN);
    return ok;
}

bool MpPreGameControl::MessagesDoSendMessageFromServerToPlayers(int target, int excluded, EngUInt8 type,
                                                                const void* data, EngUInt32 size)
{
    // The one path for everything the host sends to players. A target of 0 or more means that
    // player alone and the excluded number is ignored; a negative target means all players but the
    // excluded one, where -1 excludes nobody.
    if (type >= 128)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* name = MessageNameCB(type);
    // Only the upper end is tested, because a negative target has its own meaning here.
    if (target >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad pnum %d [%s].", target, name);
        return false;
    }
    if (size && !data)
    {
        DebugError(ENG_FN, "No data  [%s].", name);
        return false;
    }
    if (!hosting)
    {
        DebugError(ENG_FN, "Not setup  [%s].", name);
        return false;
    }
    if (!peer.peer)
    {
        DebugError(ENG_FN, "No client");
        return false;
    }
    EngUInt32 length = 0;
    // Built once and reused for all remote players, with the compressed byte at 0. The host's own
    // player gets the bare data instead, as no frame is parsed on that way.
    EngUInt8* frame = BuildFrame(type, MPPG_DIRECTION_TO_CLIENT, 0, data, size, &length);
    if (!frame) return false;

    bool result;
    if (target >= 0)
    {
        if (target == localPlayerNum)
        {
            // Nothing is sent to a player who has left, but the result differs: true for the
            // host's own player, false for another one. A false result thus need not mean that the
            // network failed.
            if (session.playerLeft[target])
            {
                Warning("Not sending message %s to ourself as we have left the game.", name);
                result = true;
            }
            else
            {
                // Handled at once, as a message to a client that came from the server's player
                // number, so the host's own player goes through the same client code as the
                // others.
                result = IncomingMessage(&ownPeerID, 0, serverPlayerNum, type, data, size, 0);
                if (!result) DebugError(ENG_FN, "Could not send msg %s to ourself.", name);
            }
        }
        else if (session.playerLeft[target])
        {
            Warning("Not sending message %s to player %d as player has left.", name, target);
            result = false;
        }
        else
        {
            result = MpBaseSendMessageFromPeerToPeer(&peer, &playerPeerIDs[target], frame, length, 1, 0);
            if (!result)
            {
                // Failing to reach a player already known to be disconnected is expected and just
                // a warning; with a player thought to be connected it is an error.
                if (session.disconnectedSince[target] > 0)
                    Warning("MPPG> Could not send message %s to disconnected player %d", name, target);
                else
                    DebugError(ENG_FN, "Could not send message %s to player %d", name, target);
            }
            else
                MessageNote(2, "MPPG> Server sent message %s to player %d", name, target);
        }
    }
    else
    {
        // Whether a player has left is asked at its turn: the host's own
        // player may mark a leaver while it processes this very message.
        result = true;
        for (int p = 0; p < numPlayers && p < MPPG_MAX_PLAYERS; p++)
        {
            // With 4 players, 1 excluded and 2 gone, the message goes to 0 and 3.
            if (p == excluded || session.playerLeft[p]) continue;
            if (p == localPlayerNum)
            {
                // In a message to all, this is what sets the result: it tells how the host's own
                // player took the message, not whether the remote players were reached.
                result = IncomingMessage(&ownPeerID, 0, serverPlayerNum, type, data, size, 0);
                if (!result)
                    DebugError(ENG_FN, "Could not send msg %s to ourself.", name);
                else
                    MessageNote(2, "MPPG> Server sent message to its own player");
                // The handler just called may have ended the session. Without a peer there is
                // nobody left to send to, and leaving by break still reaches the line that frees
                // the frame.
                if (!peer.peer) break;
                continue;
            }
            MpBaseSendMessageFromPeerToPeer(&peer, &playerPeerIDs[p], frame, length, 1, 0);
        }
        MessageNote(2, "MPPG> Server sent message %s to all other players", name);
    }
    EngFree(frame, 0, ENG_FN);
    return result;
}

bool MpPreGameControl::MessagesSendMessageFromServerToPlayer(int target, EngUInt8 type, const void* data,
                                                             EngUInt32 size)
{
    // A negative number must stop here, since the common method would take it for all players.
    if (target < 0)
    {
        DebugError(ENG_FN, "Bad pnum %d.", target);
        return false;
    }
    return MessagesDoSendMessageFromServerToPlayers(target, -1, type, data, size);
}

bool MpPreGameControl::MessagesSendMessageFromServerToAllPlayers(EngUInt8 type, const void* data, EngUInt32 size)
{
    return MessagesDoSendMessageFromServerToPlayers(-1, -1, type, data, size);
}

bool MpPreGameControl::MessagesSendMessageFromServerToOtherPlayers(int excluded, EngUInt8 type, const void* data,
                                                                   EngUInt32 size)
{
    // The host's own player gets the message too, unless it is the excluded one.
    return MessagesDoSendMessageFromServerToPlayers(-1, excluded, type, data, size);
}

// ---------------------------------------------------------------------------
// Receiving.

void MpPreGameControl::MessagesGetMessages()
{
    // Called from TickExternal. Reads and handles all waiting packets; the handlers run inside
    // this call and may change or end the session.
    if (!peer.peer || !MpBaseIsPeerOk(&peer))
    {
        // The flag keeps a lost peer from being logged again on each tick. It is cleared below as
        // soon as a working peer is found, so a later loss is logged anew.
        if (!noPeerLogged && AreOtherPlayersStillIn())
        {
            DebugError(ENG_FN, "No client anymore.");
            noPeerLogged = 1;
        }
        return;
    }
    noPeerLogged = 0;
    // Done before the packets are read, on each call that has a working peer, whether or not
    // anything has arrived.
    MessagesCheckConnections();
    for (;;)
    {
        // The peer is read again for each packet and remembered, so that the end of the loop can
        // tell whether a handler has ended or replaced it.
        NetPeer* from = peer.peer;
        if (!from)
        {
            Note("MPPG> No peer anymore.");
            return;
        }
        NetPacket* packet = from->Receive();
        if (!packet) return;
        MpBasePeerID senderID;
        MpBaseSetPeerIDFromGuid(&senderID, packet->guid);
        char guid[24], address[24];
        packet->guid.ToString(guid, sizeof(guid));
        packet->systemAddress.ToString(true, address, sizeof(address));
        // An empty packet gets -1, so its data is not read and it ends up among the unexpected
        // messages.
        int id = packet->length ? packet->data[0] : -1;
        switch (id)
        {
        case NET_ID_CONNECTION_REQUEST_ACCEPTED:
            // Only the host's acceptance counts, and only on a client that had lost its
            // connection; other cases are logged and change nothing.
            if (!MpBaseArePeerIDsTheSame(&senderID, &hostPeerID))
                Note("MPPG> Unexpected connection request accepted [%s] [%s].", guid, address);
            else if (!hosting && session.localDisconnected)
            {
                Note("MPPG> Local player (%d) reconnected.", (int)localPlayerNum);
                // If the lock is not obtained, the player stays marked as disconnected.
                if (Lock())
                {
                    session.localDisconnected = 0;
                    session.localDisconnectedSince = 0;
                    Unlock();
                }
            }
            else
                Warning("MPPG> Not expecting a reconnection.");
            break;
        case NET_ID_CONNECTION_ATTEMPT_FAILED:
            Note("MPPG> Unexpected connection attempt failed [%s] [%s].", guid, address);
            break;
        case NET_ID_NEW_INCOMING_CONNECTION:
            if (!hosting)
            {
                // On a client the connection may also be opened from the host's side; that ends
                // the local disconnection just as an accepted request does.
                if (MpBaseArePeerIDsTheSame(&senderID, &hostPeerID))
                {
                    Note("MPPG> Got a reconnect for our local player (%d).", (int)localPlayerNum);
                    session.localDisconnected = 0;
                    session.localDisconnectedSince = 0;
                }
            }
            else
            {
                int player = GetPlayerNumberFromGUID(&senderID, 0);
                if (player >= 0) Note("MPPG> Got re-connect for player %d.", player);
                // Someone who has left the game is not taken back by connecting again; this is for
                // players who merely lost the connection.
                if (player >= 0 && player != localPlayerNum && !session.playerLeft[player])
                {
                    // A time of 0 or less means that no loss was noted for this player. The
                    // reconnection is carried out all the same.
                    if (session.disconnectedSince[player] <= 0)
                        Warning("MPPG> Player %d was not disconnected.", player);
                    Note("MPPG> Player %d reconnected.", player);
                    MessasgesPlayerHasBeenReconnected(player);
                }
                else
                    Warning("MPPG> Unexpected connect from %d [%s] [%s].", player, guid, address);
            }
            break;
        case NET_ID_NO_FREE_INCOMING_CONNECTIONS:
            Note("MPPG> The server is full.");
            break;
        case NET_ID_DISCONNECTION_NOTIFICATION:
        {
            Note("MPPG> Received Disconnect from [%s] [%s].", guid, address);
            // Our own id is allowed, so a notice that carries it can be told from one that carries
            // no known id.
            int player = GetPlayerNumberFromGUID(&senderID, 1);
            if (player < 0)
                Warning("Unexpected disconnect %d [%s] [%sd].", player, guid, address);
            else if (player == localPlayerNum)
            {
                if (hosting)
                    DebugError(ENG_FN, "Local player disconnected but is host.");
                else
                    MessagesLocalPlayerWasDisconnected(1);
            }
            else
            {
                Note("MPPG> Player %d disconnected.", player);
                // A client loses the game's connection whoever the notice names, so both cases
                // below end in the same call; a player other than the server is logged as an error
                // first. The host marks just the one player and plays on with the rest.
                if (!hosting)
                {
                    if (player == serverPlayerNum)
                        Note("MPPG> Server has been disconnected.");
                    else
                        DebugError(ENG_FN, "Got disconnect for player %d but server: %d (%d).", player,
                                   (int)serverPlayerNum, (int)localPlayerNum);
                    MessagesLocalPlayerWasDisconnected(1);
                }
                else if (player == serverPlayerNum)
                    Note("MPPG> Got disconnect for server player %d.", player);
                else
                    MessagesAPlayerHasBeenDisconnected(player, &senderID);
            }
            break;
        }
        case NET_ID_CONNECTION_LOST:
            Note("MPPG> The connection has been lost.");
            DebugError(ENG_FN, "update here");
            break;
        case NET_ID_REMOTE_DISCONNECTION_NOTIFICATION:
            Note("MPPG> Another client has disconnected.");
            break;
        case NET_ID_REMOTE_CONNECTION_LOST:
            Note("MPPG> Another client has lost the connection.");
            break;
        case NET_ID_REMOTE_NEW_INCOMING_CONNECTION:
            Note("MPPG> Got a remote connection [%s] [%s].", guid, address);
            break;
        case NET_ID_READY_EVENT_ALL_SET:
            Note("MPPG> Ignoring ID_READY_EVENT_ALL_SET message.");
            break;
        default:
            // Ids from here up belong to programs; the lower ones are the network library's own
            // notices.
            if (id >= NET_ID_USER_PACKET_ENUM)
                HandleProgramMessage(packet);
            else
                Warning("MPPG> Unexpected message (%s)", NetGetMessageName(id));
            break;
        }
        // A handler may have ended the session and its peer with it; packets
        // of every kind of peer are freed alike.
        if (peer.peer == from)
            from->DeallocatePacket(packet);
        else
        {
            // Taken when the peer is gone and also when another one has replaced it. Reading stops
            // in both cases, because the loop started with a session that is no longer the same.
            free(packet);
            Note("MPPG> No peer anymore.");
            return;
        }
    }
}

bool MpPreGameControl::HandleProgramMessage(NetPacket* packet)
{
    int programId = packet->data[0] - MPBASE_MESSAGE_ID_OFFSET;
    // The three header bytes after the first are read below, so at least 4 bytes are needed. A
    // packet of exactly 4 is a message without a payload.
    if (programId != MPPG_PROGRAM_ID || packet->length <= 3)
    {
        Warning("MPPG> Unexpected or invalid user message (%s)", MpSystem_GetMessageName(programId));
        return false;
    }
    EngUInt8 type = packet->data[1];
    EngUInt8 direction = packet->data[2];
    // The lobby's START_GAME shares the program id; its table id may put 10
    // or 11 where the direction sits, so it is told apart first.
    if (type == MPPG_LOBBY_START_GAME_TYPE && packet->length == MPPG_LOBBY_START_GAME_SIZE)
    {
        Note("MPPG> Ignoring MPS START GAME message.");
        return true;
    }
    // The direction picks the dispatcher later on, so a value that is neither of the two cannot be
    // routed.
    if (direction != MPPG_DIRECTION_TO_SERVER && direction != MPPG_DIRECTION_TO_CLIENT)
    {
        Warning("MPPG> Unexpected message [%d,%d].", (int)type, (int)direction);
        return false;
    }
    MpBasePeerID sender;
    MpBaseSetPeerIDFromGuid(&sender, packet->guid);
    // The player's number comes from the id of the connection and not from the message, which has
    // no field for it in its header.
    int player = GetPlayerNumberFromGUID(&sender, 1);
    if (player < 0)
    {
        char guid[24], address[24];
        packet->guid.ToString(guid, sizeof(guid));
        packet->systemAddress.ToString(true, address, sizeof(address));
        Warning("MPPG> Message received from unknown player [%s] [%s].", guid, address);
        return false;
    }
    // The payload still lies inside the packet, which is freed after the handler returns, so a
    // handler must copy what it wants to keep.
    return IncomingMessage(&sender, direction == MPPG_DIRECTION_TO_SERVER ? 1 : 0, player, type,
                           packet->data + MPPG_HEADER_SIZE, packet->length - MPPG_HEADER_SIZE, (char)packet->data[3]);
}

// ---------------------------------------------------------------------------
// Routing.

bool MpPreGameControl::IncomingMessage(const MpBasePeerID* sender, char toServer, int senderPlayer, EngUInt8 type,
                                       const void* data, EngUInt32 size, char compressed)
{
    // Both ways in meet here: packets from the network, and the host's messages to itself, which
    // come straight from the sending methods. The toServer flag says which role is to handle the
    // message, as a host plays both.
    void* inflated = nullptr;
    if (compressed)
    {
        if (!data || size == 0)
        {
            DebugError(ENG_FN, "No data to decompress.");
            return false;
        }
        // Only an avatar part may be larger than the common cap; nothing is
        // allocated for a payload beyond it.
        EngUInt32 limit =
            (type == AVATAR_PART_S || type == AVATAR_PART_C) ? MPPG_AVATAR_PART_INFLATE_LIMIT : MPPG_INFLATE_LIMIT;
        EngUInt32 inflatedSize = 0;
        inflated = EngZlibInflateDataLimited(data, size, limit, &inflatedSize);
        if (!inflated)
        {
            // The message is dropped before it reaches a handler, and the sender is not told.
            DebugError(ENG_FN, "Could not uncompress data.");
            return false;
        }
        // From here on the handlers see the unpacked data and need not know that it was
        // compressed. The buffer is freed at the end of this method, so pointers into it must not
        // be kept.
        data = inflated;
        size = inflatedSize;
    }
    bool result;
    // Three ways lead on: types of the session's own rules go to the dispatchers, other types go
    // to the game's callback while one is set, and without a callback they go to the dispatchers
    // as well.
    if (IsSessionRuleType(type))
    {
        // A message callback still set means that the game is running. The screen is brought back
        // first, so that the dispatcher handles the end of the game with the game's screen already
        // gone.
        if ((type == GAME_ENDED_S || type == GAME_ENDED_C) && messageCB)
        {
            if (!screenCallbacks.returnToScreen)
                DebugError(ENG_FN, "No return to screen cb setup.");
            else
                screenCallbacks.returnToScreen(this, screenCallbacks.context);
            // The return to the screen is expected to have removed the callback, so it is asked
            // for a second time.
            if (messageCB) DebugError(ENG_FN, "Messages cb still setup.");
        }
        result = toServer ? IncomingMessageForServer(sender, senderPlayer, type, data, size)
                          : IncomingMessageForClient(sender, senderPlayer, type, data, size);
    }
    else if (messageCB)
    {
        // Lives on the stack and points at the payload, so it is good only during the callback.
        _MpPgMessageInfo info = {(EngInt8)senderPlayer, type, data, size};
        result = messageCB(toServer, MPPG_MESSAGE_USER, &info, messageContext);
        // Only a message the game accepts counts as a sign of life from the other side: on the
        // host for the player who sent it, on a client for the server. What the host sends to
        // itself as a client is not counted.
        if (result)
        {
            if (hosting && toServer && senderPlayer >= 0)
                MessagesServerGotAValidMessageFromClient(senderPlayer);
            else if (!hosting && !toServer)
                MessagesClientGotAValidMessageFromServer();
        }
    }
    else
        result = toServer ? IncomingMessageForServer(sender, senderPlayer, type, data, size)
                          : IncomingMessageForClient(sender, senderPlayer, type, data, size);
    EngFree(inflated, 0, ENG_FN);
    return result;
}

// ---------------------------------------------------------------------------
// The owner's frame.

void MpPreGameControl::TickExternal()
{
    // A pending host change holds up everything else: it is tried once per tick, and until it
    // succeeds neither the network nor the chat gets its turn. A value of -1 means that none is
    // pending.
    if (session.pendingHostChange >= 0)
    {
        if (DoServerChange(session.pendingHostChange)) session.pendingHostChange = -1;
        return;
    }
    // A take-over waits for the players to find the new host, which needs
    // the network read below: only a finished one ends the tick.
    if (session.pendingTakeOverPlayer >= 0 &&
        GetExternalToTakeOverPlayer(session.pendingTakeOverPlayer, session.pendingTakeOverReason))
    {
        // Cleared only once the take-over is finished, so an unfinished one is tried again on the
        // next tick, after this tick's messages have been read.
        session.pendingTakeOverPlayer = -1;
        return;
    }
    // Messages can end the session while they are handled. The pointer is noted beforehand, and if
    // it has changed afterwards the tick stops without going on to the chat.
    GameRegistry* before = game;
    MessagesGetMessages();
    if (game != before)
    {
        Warning("Class gone.");
        return;
    }
    if (chat) chat->Tick();
}

bool MpPreGameControl::ProcessInputExternal(int type, int value, int value2)
{
    // Without a chat the answer is false, the same as for input the chat did not take.
    return chat && chat->ProcessInput(type, value, value2);
}

void MpPreGameControl::ResolutionChangedExternal()
{
    if (chat) chat->ResolutionChanged();
}

bool MpPreGameControl::StartChatExternal_Mobile()
{
    // Device kind 0 is refused in the same way as a missing chat, with an error and false.
    if (EngWhichDeviceGetKind() == 0 || !chat)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    chat->GetAndSendText_Mobile();
    // True means that the chat was asked to get the text, not that a line has been sent.
    return true;
}

bool MpPreGameControl::CreateGraphicsObjects(int player)
{
    const bool ok = AvatarsCreateGraphics(player);
    // Runs after the avatars' graphics are made, even if that failed; the result tells the caller
    // about the avatars alone.
    if (screenCallbacks.graphics) screenCallbacks.graphics(this, 1, screenCallbacks.context);
    return ok;
}

void MpPreGameControl::DestroyGraphicsObjects(int player)
{
    // The reverse of the order in CreateGraphicsObjects: the screen is told first, while the
    // avatars' graphics still exist, so it can let go of them before they are destroyed.
    if (screenCallbacks.graphics) screenCallbacks.graphics(this, 0, screenCallbacks.context);
    AvatarsDestroyGraphics(player);
}
