// The players' avatar pictures before a game. Each program reads its own
// player's picture; the host collects everybody's, asking the owners for
// details and then for parts of 10,000 bytes, and the other programs fetch
// theirs from the host once it has them all. A picture already on disk with
// the same size and MD5 digest is not sent again.
#include <tomcrypt.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "AccountRecord.h"
#include "EngBytes.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngTexture.h"
#include "MpPreGameControl.h"
#include "NetworkRegistry.h"
#include "PlatImage.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
// File-scope, so one hook serves all the game controls in the program. While it is null, the own
// picture comes from the user's account instead.
MpPreGameControl::OwnAvatarFn g_ownAvatar = nullptr;

// An extension as a file name may carry it: one to four letters or digits.
bool IsPlainExtension(const char* extension)
{
    // The length is bounded by the field size because the extension may come from a message and
    // need not end in a zero. The alphanumeric test keeps out dots, colons and slashes, so the
    // result cannot add a folder or a second extension when it is put into a path.
    size_t n = strnlen(extension, MPPG_AVATAR_EXTENSION_SIZE);
    if (n < 1 || n > 4) return false;
    for (size_t i = 0; i < n; i++)
        if (!isalnum((unsigned char)extension[i])) return false;
    return true;
}

// The sides a picture's header states, without decoding it; false for a
// kind the decoders do not take or a header cut short.
bool PictureSides(const EngUInt8* data, EngUInt32 size, int* width, int* height)
{
    // Each case first checks that the bytes it reads are there, then takes the sides from their
    // fixed place in that format's header. On false the outputs may be untouched, so the caller
    // sets them to 0 beforehand.
    switch (PlatImageDetectKind(data, size))
    {
    case PLAT_IMAGE_PNG:
        // The width and height are the first fields of the IHDR chunk, at bytes 16 to 19 and 20 to
        // 23, high byte first.
        if (size < 24) return false;
        *width = (int)EngBytesGetUInt32BE(data, 16);
        *height = (int)EngBytesGetUInt32BE(data, 20);
        return true;
    case PLAT_IMAGE_GIF:
        // GIF stores its sides low byte first: bytes 0x40 0x01 give 0x40 + 0x01 * 256 = 320.
        if (size < 10) return false;
        *width = data[6] | data[7] << 8;
        *height = data[8] | data[9] << 8;
        return true;
    case PLAT_IMAGE_BMP:
    {
        if (size < 26) return false;
        // The top byte is made unsigned before it is shifted by 24, because a value of 128 or more
        // would not fit a signed int there.
        EngInt32 w = (EngInt32)(data[18] | data[19] << 8 | data[20] << 16 | (EngUInt32)data[21] << 24);
        // A BMP stored from the top row down has a negative height, so the sign is dropped below
        // and only the extent is compared with the limit.
        EngInt32 h = (EngInt32)(data[22] | data[23] << 8 | data[24] << 16 | (EngUInt32)data[25] << 24);
        *width = w < 0 ? -w : w;
        *height = h < 0 ? -h : h;
        return true;
    }
    case PLAT_IMAGE_TGA:
        if (size < 16) return false;
        *width = data[12] | data[13] << 8;
        *height = data[14] | data[15] << 8;
        return true;
    case PLAT_IMAGE_JPEG:
    {
        // The frame header follows the markers before it.
        EngUInt32 at = 2;
        // Walks the JPEG segments from just after the two-byte start marker. A first segment at 2
        // whose length field says 16 moves the walk to 2 + 2 + 16 = 20, where the next 0xFF must
        // stand. Running out of data before a frame header ends in false.
        while (at + 4 <= size)
        {
            if (data[at] != 0xFF) return false;
            const EngUInt8 marker = data[at + 1];
            if (marker == 0xFF)
            {
                // A marker may be preceded by extra 0xFF fill bytes, so step one byte and look
                // again.
                at++;
                continue;
            }
            const EngUInt32 length = EngBytesGetUInt16BE(data, at + 2);
            // The frame headers are C0 to CF without C4 (Huffman tables), C8 (reserved) and CC
            // (arithmetic coding conditions), which share the range but hold no sides.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame)
            {
                // The fields used end at byte 9 of the segment: two for the marker, two for the
                // length, one for the sample precision, then two each for height and width. Height
                // comes before width here, unlike in the other formats.
                if (at + 9 > size) return false;
                *height = EngBytesGetUInt16BE(data, at + 5);
                *width = EngBytesGetUInt16BE(data, at + 7);
                return true;
            }
            // The length counts its own two bytes, so a smaller value is malformed and the walk
            // stops.
            if (length < 2) return false;
            at += 2 + length;
        }
        return false;
    }
    default:
        return false;
    }
}
} // namespace

// The hook is only consulted by AvatarsFillOurAvatarDetailsIfNeeded while the own picture is still
// unread, so it has to be set before that. Passing null goes back to the account's picture.
void MpPreGameControl::SetOwnAvatarHook(OwnAvatarFn own)
{
    g_ownAvatar = own;
}

// Writes a log line with the game's name in front, but only when log flag 3 is on. The flag is
// tested before formatting, so a disabled log costs little. Text beyond 399 characters is cut by
// vsnprintf.
void MpPreGameControl::AvatarNote(const char* format, ...)
{
    if (!logFlags[3]) return;
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNote("%s:%s", GameName(), text);
}

// Computes the MD5 digest that decides whether a file on disk is the same picture as the owner's.
// Details of the second version carry it, and the receiver compares it with the digest of its own
// file.
void MpPreGameControl_GetMd5HashOfData(const void* data, EngUInt32 size, EngUInt8 digest[16])
{
    if (!data || !size)
    {
        // With no data only the first byte is set and the other fifteen keep what they held, so
        // the digest must not be compared after this. Both callers in this file make sure the size
        // is not zero.
        digest[0] = 0;
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    hash_state state;
    md5_init(&state);
    md5_process(&state, (const unsigned char*)data, size);
    md5_done(&state, digest);
}

// Gives null for a number outside the player range. The pointer is to the live record, so its
// contents change as transfers go on, and its data and path can be freed by later calls.
const _MpPgAvatar* MpPreGameControl::GetAvatar(int player) const
{
    return player >= 0 && player < MPPG_MAX_PLAYERS ? &avatars[player] : nullptr;
}

// The records own their path, data and texture, so these are released before the memset wipes the
// pointers to them. The order matters: zeroing first would leak all three.
void MpPreGameControl::ClearAvatarRecords()
{
    for (_MpPgAvatar& a : avatars)
    {
        EngFree(a.path, 0, ENG_FN);
        EngFree(a.data, 0, ENG_FN);
        delete a.texture;
        memset(&a, 0, sizeof(a));
    }
}

// Brings the whole exchange back to its start: the records, the flags and deadlines shared with
// the host, and any pending request to rebuild textures.
void MpPreGameControl::ResetAvatars()
{
    ClearAvatarRecords();
    memset(&avatarState, 0, sizeof(avatarState));
    avatarRebuildRequest = 0;
}

// A client is done when the host has all the pictures and it has them too. The host must also have
// heard from the players still present that they are finished, since it is the one that serves
// them.
bool MpPreGameControl::AvatarsAreDone() const
{
    return avatarState.serverGotAllAvatars && avatarState.allAvatarsDone &&
           (!hosting || avatarState.allClientsConfirmed);
}

// Reads a whole picture into a new buffer that the caller must release with EngFree. On failure
// the outputs stay null and 0, so callers can free the pointer without looking at the result.
// Empty files and files above MPPG_AVATAR_MAX_SIZE are refused before anything is allocated.
bool MpPreGameControl::AvatarsReadFile(const char* path, EngUInt8** data, EngUInt32* size)
{
    *data = nullptr;
    *size = 0;
    if (!path || !path[0] || !EngFileExists(path, 0)) return false;
    EngFile file;
    if (!file.OpenForReading(path, 0, 1)) return false;
    const EngUInt32 length = file.GetSize();
    if (length == 0) return false;
    if (length > MPPG_AVATAR_MAX_SIZE)
    {
        DebugError(ENG_FN, "Avatar data too large (%d).", (int)length);
        return false;
    }
    EngUInt8* bytes = (EngUInt8*)EngMalloc(length, ENG_FN, 0);
    if (!bytes) return false;
    if (!file.Read(bytes, length, 1))
    {
        EngFree(bytes, 0, ENG_FN);
        DebugError(ENG_FN, "Could not read avatar data.");
        return false;
    }
    *data = bytes;
    *size = length;
    return true;
}

// Runs its work once per reset: after it the presence is either PRESENT or NONE and later calls
// return at once. It has to come before a want for our picture is answered, because
// AvatarsDoSendAvatarToPlayer refuses while the record is unread.
void MpPreGameControl::AvatarsFillOurAvatarDetailsIfNeeded()
{
    if (localPlayerNum < 0 || localPlayerNum >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad local player num  %d (%d).", (int)localPlayerNum, (int)numPlayers);
        return;
    }
    _MpPgAvatar& own = avatars[localPlayerNum];
    if (own.presence != MPPG_AVATAR_NOT_READ) return;
    char path[1024] = "";
    EngUInt8 blend = 0;
    if (g_ownAvatar)
    {
        // A hook that reports failure may have written part of a path, so the path is emptied and
        // the player counts as having no picture.
        if (!g_ownAvatar(this, path, sizeof(path), &blend)) path[0] = 0;
    }
    else
    {
        UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
        Account* account = user ? user->GetAccount(1) : nullptr;
        const char* file = account && account->HasNetworkAccount() ? account->GetAvatarPath() : nullptr;
        if (file) snprintf(path, sizeof(path), "%s", file);
        if (account) blend = (EngUInt8)account->GetAvatarBlendType();
    }
    const char* dot = strrchr(path, '.');
    char extension[MPPG_AVATAR_EXTENSION_SIZE] = "";
    // The text after the last dot is taken, so me.old.png gives png. A longer tail than the field
    // holds is not cut but left empty, which IsPlainExtension then refuses.
    if (dot && strlen(dot + 1) < sizeof(extension)) snprintf(extension, sizeof(extension), "%s", dot + 1);
    EngUInt8* data = nullptr;
    EngUInt32 size = 0;
    char* copy = nullptr;
    // The tests run left to right, so the file is read only when the extension is acceptable, and
    // the path is copied only after the read. On any failure the copy is therefore still null and
    // only the data may need freeing.
    if (!path[0] || !IsPlainExtension(extension) || !AvatarsReadFile(path, &data, &size) ||
        !(copy = EngMallocStringFromString(path, 1, ENG_FN)))
    {
        EngFree(data, 0, ENG_FN);
        own.presence = MPPG_AVATAR_NONE;
        return;
    }
    // Reading the file happens before the lock is taken, so it is held only while the record is
    // filled. If the lock fails, the presence stays NOT_READ and a later call starts over.
    if (!Lock())
    {
        EngFree(data, 0, ENG_FN);
        EngFree(copy, 0, ENG_FN);
        return;
    }
    EngFree(own.data, 0, ENG_FN);
    EngFree(own.path, 0, ENG_FN);
    own.data = data;
    own.size = size;
    // Rounds up to whole parts: with parts of 10,000 bytes, 25,000 bytes make 3 and exactly 20,000
    // make 2. Receivers repeat this sum on the size we send and refuse details where the two
    // disagree.
    own.parts = (EngUInt8)((size + MPPG_AVATAR_PART_SIZE - 1) / MPPG_AVATAR_PART_SIZE);
    own.partsReceived = own.parts;
    memcpy(own.extension, extension, sizeof(own.extension));
    own.blendType = blend;
    own.path = copy;
    own.complete = 1;
    own.presence = MPPG_AVATAR_PRESENT;
    Unlock();
    AvatarNote("MPPG %.1f > Own avatar read (%u bytes, %d parts).", Now(), (unsigned)size, (int)own.parts);
}

// Builds the path under which a received picture is kept, from the extension already in the
// record. On success the record owns the new path; on failure past the first two checks it has
// none. AvatarsIncomingAvatarPartMessage and AvatarsCreateGraphics both take a path to mean that
// the picture is there.
bool MpPreGameControl::AvatarsSetAvatarFilenameForPlayer(int player)
{
    if (!game || !game->IsUserLoaded())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    _MpPgAvatar& a = avatars[player];
    // The old path goes before the remaining checks, so a failure below cannot leave the record
    // pointing at an earlier picture.
    EngFree(a.path, 0, ENG_FN);
    a.path = nullptr;
    // The name and extension come from the peer: they must make one plain
    // file in the folder.
    if (!IsPlainExtension(a.extension))
    {
        DebugError(ENG_FN, "Bad avatar extension for player %d.", player);
        return false;
    }
    const char* folder = PrefFolderGetSubSubFolder("Avatars", "Online", 1);
    if (!folder || !folder[0]) return false;
    char name[MPPG_NAME_SIZE + 32];
    // In these games the file is named after the player, so it can be found again in another
    // session and matched by size and digest. Otherwise the name is built from the user's
    // RandomNumber and the player number, for example Avatar_1234_2.
    if (IsCompetitiveOrCasualGame())
    {
        if (EngFileMakeSafeFileName(playerDetails[player].name, name, sizeof(name)) != ENG_FILE_NAME_OK)
        {
            DebugError(ENG_FN, "Bad avatar name for player %d.", player);
            return false;
        }
    }
    else
    {
        _UserInfo* info = game->GetUserInfo(1);
        snprintf(name, sizeof(name), "Avatar_%d_%d", info ? (int)info->RandomNumber : 0, player);
    }
    char path[1024];
    // snprintf returns the length it needed, so a value at or above the buffer size means the path
    // was cut. A cut path would name a different file and is refused.
    if (snprintf(path, sizeof(path), "%s\\%s.%s", folder, name, a.extension) >= (int)sizeof(path)) return false;
    a.path = EngMallocStringFromString(path, 1, ENG_FN);
    return a.path != nullptr;
}

// Asks the host for an owner's details or for the next part, whichever the record lacks. Until it
// is known that the host speaks the second version, the want goes out in both lengths and the
// host's answer settles which one counts.
bool MpPreGameControl::AvatarsSendWant(int owner)
{
    const _MpPgAvatar& a = avatars[owner];
    EngUInt8 want[MPPG_WANT_AVATAR_V2_SIZE] = {};
    want[0] = (EngUInt8)localPlayerNum;
    want[1] = (EngUInt8)owner;
    // While nothing is known about the owner's picture, ask for the details.
    want[2] = a.presence == MPPG_AVATAR_NOT_READ ? 1 : 0;
    // Parts are taken strictly in order, so the number received is also the index of the next one:
    // after parts 0 and 1 the count is 2 and part 2 is asked for.
    want[3] = want[2] ? 0 : a.partsReceived;
    want[4] = 255;
    if (hosting) avatarState.serverAvatarVersion = 2;
    if (avatarState.serverAvatarVersion == 2)
        return MessagesSendMessageToServer(WANT_AVATAR_S, want, MPPG_WANT_AVATAR_V2_SIZE, 0);
    if (avatarState.serverAvatarVersion != 1 && (hosting || avatarState.serverAvatarVersion != 0))
        Warning("MPPG %.1f > Warning server avatar version is %d.", Now(), (int)avatarState.serverAvatarVersion);
    // A host that speaks only the first version ignores the longer want.
    bool sent = MessagesSendMessageToServer(WANT_AVATAR_S, want, MPPG_WANT_AVATAR_V2_SIZE, 0);
    // The version is read again because an answer handled during the send may have set it to 2,
    // which makes the shorter want needless.
    if (avatarState.serverAvatarVersion == 2) return sent;
    // One of the two sends getting through is enough. The second send comes first in the
    // expression so that it is made even when the first one worked.
    return MessagesSendMessageToServer(WANT_AVATAR_S, want, MPPG_WANT_AVATAR_V1_SIZE, 0) || sent;
}

// Called repeatedly, it moves each player from IDLE through TO_REQUEST and REQUESTED to DONE, then
// handles the agreement between host and clients. Apart from the sends it does not wait: progress
// depends on deadlines compared with Now(), and the message handlers move the same states between
// calls. Returns what AvatarsAreDone says.
bool MpPreGameControl::AvatarsTick()
{
    if (localPlayerNum < 0 || localPlayerNum >= MPPG_MAX_PLAYERS || numPlayers <= 0) return false;
    const double now = Now();
    // The host collects from the start, while a client holds back until the host has reported that
    // it has everything. The block stops running once allAvatarsDone is set.
    if ((hosting || avatarState.serverGotAllAvatars) && !avatarState.allAvatarsDone)
    {
        bool all = true;
        for (int i = 0; i < numPlayers; i++)
        {
            _MpPgAvatar& a = avatars[i];
            _MpPgPlayerDetails& d = playerDetails[i];
            if (a.transferState == MPPG_AVATAR_IDLE)
            {
                // A player without the account flag has no picture to fetch and is finished at
                // once.
                if (!d.accountFlag)
                {
                    a.transferState = MPPG_AVATAR_DONE;
                    RequestScreenButtonsUpdate();
                }
                else
                    a.transferState = MPPG_AVATAR_TO_REQUEST;
            }
            // Not an else of the block above, so a player that has just left IDLE can be asked
            // about in the same pass.
            if (a.transferState == MPPG_AVATAR_TO_REQUEST)
            {
                if (i == localPlayerNum)
                {
                    if (a.presence == MPPG_AVATAR_PRESENT)
                        avatarRebuildRequest = avatarRebuildRequest ? 1 : (EngUInt8)(2 + i);
                    a.transferState = MPPG_AVATAR_DONE;
                    RequestScreenButtonsUpdate();
                }
                else if (a.presence == MPPG_AVATAR_NONE || session.playerLeft[i])
                {
                    if (!session.playerLeft[i]) AvatarNote("Did not get avatar for player %d.", i);
                    d.accountFlag = 0;
                    a.transferState = MPPG_AVATAR_DONE;
                    RequestScreenButtonsUpdate();
                }
                else if (now >= avatarState.requestDeadlines[i])
                {
                    // The parts are all counted but the record was never finished. Taking one off
                    // the count makes the next pass ask for the last part again, and its arrival
                    // runs the finishing steps once more.
                    if (a.presence == MPPG_AVATAR_PRESENT && a.parts && a.partsReceived >= a.parts)
                    {
                        DebugError(ENG_FN, "Avatar was not created.");
                        a.partsReceived--;
                    }
                    else if (AvatarsSendWant(i))
                    {
                        // On the host the answer may have come during the send.
                        if (a.transferState == MPPG_AVATAR_TO_REQUEST)
                        {
                            avatarState.requestDeadlines[i] = now + MPPG_REQUEST_WAIT;
                            a.transferState = MPPG_AVATAR_REQUESTED;
                        }
                    }
                    else
                        avatarState.requestDeadlines[i] = now + 1.0;
                }
            }
            else if (a.transferState == MPPG_AVATAR_REQUESTED && now > avatarState.requestDeadlines[i])
            {
                AvatarNote("MPPG %.1f > No avatar received for player %d.", now, i);
                // The deadline has passed already, so the next pass asks again straight away. The
                // count of received parts is kept, and the transfer goes on from the part that is
                // missing.
                a.transferState = MPPG_AVATAR_TO_REQUEST;
            }
            if (a.transferState < MPPG_AVATAR_DONE) all = false;
        }
        if (all)
        {
            // Set before the messages below, because the answers to the other side's questions
            // report this flag and may be produced while a send is still running.
            avatarState.allAvatarsDone = 1;
            AvatarNote("MPPG %.1f > Got all players avatars.", now);
            RequestScreenButtonsUpdate();
            EngUInt8 got[2] = {(EngUInt8)localPlayerNum, 1};
            // The host sends this to itself as well, which is how its own entry in
            // clientGotAvatars gets filled.
            MessagesSendMessageToServer(CLIENT_GOT_AVATARS_S, got, 2, 0);
            if (hosting)
            {
                AvatarNote("MPPG %.1f > Telling all clients that server got all avatars.", now);
                // The loop includes the host's own number. Its serverGotAllAvatars is set by
                // receiving this message, just as on the clients.
                for (int n = 0; n < numPlayers; n++)
                {
                    EngUInt8 message[2] = {(EngUInt8)n, 1};
                    MessagesSendMessageFromServerToPlayer(n, SERVER_GOT_AVATARS_C, message, 2);
                }
            }
        }
    }
    if (avatarState.serverGotAllAvatars)
    {
        if (!hosting) return AvatarsAreDone();
        if (!avatarState.allClientsConfirmed && now >= avatarState.nextDidClientGetAvatars)
        {
            avatarState.nextDidClientGetAvatars = now + 2.0;
            // Assumes everybody is finished, and the loop takes it back for each player who is
            // present and has not confirmed. Those are asked again every two seconds until the
            // flag survives a round.
            avatarState.allClientsConfirmed = 1;
            for (int n = 0; n < numPlayers; n++)
            {
                if (avatarState.clientGotAvatars[n] || session.playerLeft[n]) continue;
                AvatarNote("MPPG %.1f > Waiting for client %d to get all avatars.", now, n);
                EngUInt8 message[2] = {(EngUInt8)n, 255};
                MessagesSendMessageFromServerToPlayer(n, DID_CLIENT_GET_AVATARS_C, message, 2);
                avatarState.allClientsConfirmed = 0;
            }
            if (avatarState.allClientsConfirmed) RequestScreenButtonsUpdate();
        }
    }
    else if (now >= avatarState.nextDidServerGetAvatars)
    {
        // Until the host reports success, it is asked every two seconds. This also covers a
        // program that did not get the host's announcement, since the reply carries the same flag.
        avatarState.nextDidServerGetAvatars = now + 2.0;
        AvatarNote("MPPG %.1f > Waiting for server to get avatars.", now);
        EngUInt8 own = (EngUInt8)localPlayerNum;
        MessagesSendMessageToServer(DID_SERVER_GET_AVATARS_S, &own, 1, 0);
    }
    return AvatarsAreDone();
}

// ---------------------------------------------------------------------------
// Answering a want.

bool MpPreGameControl::AvatarsDoSendAvatarToPlayer(const EngUInt8* want, EngUInt32 length)
{
    // Answers a want with details or with one part, read from the record. The answer goes to the
    // server even when this program is the host; the server handlers then pass it on to the
    // requester, so both cases share one route.
    const int version = length == MPPG_WANT_AVATAR_V2_SIZE ? 2 : 1;
    // The bytes are read as signed, so 255 becomes -1 and cannot pass for a high player number.
    const int requester = (EngInt8)want[0];
    const int owner = (EngInt8)want[1];
    const bool wantsDetails = want[2] != 0;
    const int part = want[3];
    if (!IsPlayer(requester))
    {
        DebugError(ENG_FN, "Bad player requesting num %d (%d).", requester, (int)numPlayers);
        return false;
    }
    if (!IsPlayer(owner))
    {
        DebugError(ENG_FN, "Bad player needed num %d (%d).", owner, (int)numPlayers);
        return false;
    }
    // Only the host holds other players' pictures for passing on. A client answers for its own and
    // nothing else.
    if (!hosting && owner != localPlayerNum)
    {
        DebugError(ENG_FN, "Player needed not local player num %d (%d).", owner, (int)localPlayerNum);
        return false;
    }
    if (!Lock()) return false;
    _MpPgAvatar& a = avatars[owner];
    if (a.presence == MPPG_AVATAR_NOT_READ)
    {
        Unlock();
        if (owner == localPlayerNum)
        {
            DebugError(ENG_FN, "Our avatar not setup.");
            return false;
        }
        AvatarNote("MPPG %.1f > Do not have avatar of player %d to send to player %d.", Now(), owner, requester);
        // Not an error: the requester's deadline runs out and it asks again, by which time the
        // picture may be here.
        return true;
    }
    if (wantsDetails)
    {
        EngUInt8 details[MPPG_AVATAR_DETAILS_V2_SIZE] = {};
        const bool present = a.presence == MPPG_AVATAR_PRESENT;
        details[0] = (EngUInt8)owner;
        details[1] = (EngUInt8)requester;
        // Without a picture the size and the part count are both sent as 0, which the receiver
        // reads as no avatar. The layout is owner, requester, two zero bytes, the size high byte
        // first, parts, blend type, extension from byte 10, and in the second version the digest
        // from byte 16.
        EngBytesPutUInt32BE(details, 4, present ? a.size : 0);
        details[8] = present ? a.parts : 0;
        details[9] = a.blendType;
        // One byte less than the field is sent, so the ending zero does not travel and the
        // receiver supplies it.
        memcpy(details + 10, a.extension, MPPG_AVATAR_EXTENSION_SIZE - 1);
        if (present && !a.size) DebugError(ENG_FN, "Avatar exists but has no data size.");
        if (version == 2 && present && a.data && a.size)
            MpPreGameControl_GetMd5HashOfData(a.data, a.size, details + 16);
        Unlock();
        const EngUInt32 size = version == 2 ? MPPG_AVATAR_DETAILS_V2_SIZE : MPPG_AVATAR_DETAILS_V1_SIZE;
        if (!MessagesSendMessageToServer(AVATAR_DETAILS_S, details, size, 0))
        {
            DebugError(ENG_FN, "Could not send avatar details V%d for player %d that player %d wants to server.",
                       version, owner, requester);
            return false;
        }
        AvatarNote("MPPG %.1f > Sent avatar details V%d for player %d to server that player %d wants.", Now(), version,
                   owner, requester);
        return true;
    }
    if (a.presence == MPPG_AVATAR_NONE || !a.data || !a.size)
    {
        Unlock();
        DebugError(ENG_FN, "Do not have an avatar for player %d.", owner);
        return false;
    }
    if (part >= a.parts)
    {
        Unlock();
        DebugError(ENG_FN, "Bad part num %d (%d).", part, (int)a.parts);
        return false;
    }
    const EngUInt32 offset = (EngUInt32)part * MPPG_AVATAR_PART_SIZE;
    if (offset >= a.size)
    {
        Unlock();
        DebugError(ENG_FN, "Internal error (%d >= %d).", (int)offset, (int)a.size);
        return false;
    }
    // The last part carries the remainder. For 25,000 bytes in 3 parts, parts 0 and 1 hold 10,000
    // each and part 2 starts at 20,000 and holds 5,000.
    EngUInt32 count = part == a.parts - 1 ? a.size - offset : MPPG_AVATAR_PART_SIZE;
    if (count > MPPG_AVATAR_PART_SIZE)
    {
        Unlock();
        DebugError(ENG_FN, "Internal error 2 (%d > %d).", (int)count, (int)MPPG_AVATAR_PART_SIZE);
        return false;
    }
    EngUInt8* message = (EngUInt8*)EngMalloc(MPPG_AVATAR_PART_HEADER_SIZE + count, ENG_FN, 1);
    if (!message)
    {
        Unlock();
        return false;
    }
    message[0] = (EngUInt8)owner;
    message[1] = (EngUInt8)requester;
    message[2] = (EngUInt8)part;
    EngBytesPutUInt32BE(message, 4, count);
    // The bytes are copied into the message under the lock, so the record may change or be freed
    // while the message is being sent.
    memcpy(message + MPPG_AVATAR_PART_HEADER_SIZE, a.data + offset, count);
    Unlock();
    const bool sent = MessagesSendMessageToServer(AVATAR_PART_S, message, MPPG_AVATAR_PART_HEADER_SIZE + count, 1);
    EngFree(message, 0, ENG_FN);
    if (!sent)
    {
        DebugError(ENG_FN, "Could not send avatar %d part_num %d to server (%d).", owner, part, requester);
        return false;
    }
    AvatarNote("MPPG %.1f > Sent avatar %d part_num %d to server (%d).", Now(), owner, part, requester);
    return true;
}

// ---------------------------------------------------------------------------
// Taking details and parts.

bool MpPreGameControl::AvatarsDoIncomingAvatarDetailsMessage(const EngUInt8* details, EngUInt32 length)
{
    // Sets up an owner's record from its details: either there is no picture, or the file on disk
    // already matches, or a buffer is prepared for the parts. Details that cannot be used count as
    // no picture and still return true, since the message itself has been dealt with.
    const int version = length == MPPG_AVATAR_DETAILS_V2_SIZE ? 2 : 1;
    const int owner = (EngInt8)details[0];
    if (!IsPlayer(owner))
    {
        DebugError(ENG_FN, "Bad player num %d (%d).", owner, (int)numPlayers);
        return false;
    }
    if (version == 2)
        avatarState.serverAvatarVersion = 2;
    else if (avatarState.serverAvatarVersion == 2)
    {
        // The first version of details the host sent alongside: taking it
        // would undo what the second version set up.
        AvatarNote("MPPG %.1f > Ignoring avatar details V1 of player %d as server is V2.", Now(), owner);
        return true;
    }
    const EngUInt32 size = EngBytesGetUInt32BE(details, 4);
    const int parts = details[8];
    AvatarNote("MPPG %.1f > Incoming avatar details V%d from pl %d (parts:%d).", Now(), version, owner, parts);
    if (!Lock()) return false;
    _MpPgAvatar& a = avatars[owner];
    // Whatever was there is dropped first, so new details restart the transfer from part 0.
    EngFree(a.path, 0, ENG_FN);
    a.path = nullptr;
    EngFree(a.data, 0, ENG_FN);
    a.data = nullptr;
    a.parts = 0;
    a.partsReceived = 0;
    a.complete = 0;
    char extension[MPPG_AVATAR_EXTENSION_SIZE] = {};
    memcpy(extension, details + 10, MPPG_AVATAR_EXTENSION_SIZE - 1);
    // The part count must be what the size gives, for example 3 for 25,000 bytes, because the
    // buffer, the offsets and the test for completion rely on the two agreeing.
    const bool sizeFits = parts == (int)((size + MPPG_AVATAR_PART_SIZE - 1) / MPPG_AVATAR_PART_SIZE);
    if (parts == 0 || size == 0)
    {
        AvatarNote("MPPG %.1f > No avatar exists for pl %d.", Now(), owner);
        a.size = 0;
        // The transfer state is left as it is. AvatarsTick sees the NONE once it handles the
        // player again and closes the transfer there.
        a.presence = MPPG_AVATAR_NONE;
        Unlock();
        return true;
    }
    if (!IsPlainExtension(extension))
    {
        DebugError(ENG_FN, "Bad avatar extension for player %d.", owner);
        a.size = 0;
        a.presence = MPPG_AVATAR_NONE;
        Unlock();
        return true;
    }
    if (size > MPPG_AVATAR_MAX_SIZE || !sizeFits)
    {
        DebugError(ENG_FN, "Data size %d too big (%d).", (int)size, parts);
        a.size = 0;
        a.presence = MPPG_AVATAR_NONE;
        Unlock();
        return true;
    }
    a.data = (EngUInt8*)EngMalloc(size, ENG_FN, 1);
    if (!a.data)
    {
        DebugError(ENG_FN, "No memory to store avatar of pl %d.", owner);
        a.size = 0;
        a.presence = MPPG_AVATAR_NONE;
        Unlock();
        return true;
    }
    a.size = size;
    a.parts = (EngUInt8)parts;
    a.blendType = details[9];
    memcpy(a.extension, extension, sizeof(a.extension));
    a.presence = MPPG_AVATAR_PRESENT;
    // Only the second version carries a digest, so with the first one a file on disk cannot be
    // compared and the picture is always fetched.
    if (version == 2 && AvatarsSetAvatarFilenameForPlayer(owner))
    {
        if (EngFileExists(a.path, 0))
        {
            AvatarNote("MPPG %.1f > Avatar file exists for player %d.", Now(), owner);
            // The size is compared first, both to skip pointless reading and because the file is
            // read into a buffer of exactly this many bytes.
            if (EngFileGetFileSize(a.path, 0) == size)
            {
                AvatarNote("MPPG %.1f > Avatar file same size for player %d [%d KB].", Now(), owner,
                           (int)(size / 1024));
                EngUInt8 digest[16];
                // Reads straight into the record's buffer, so on a match the data is already in
                // place for the host to serve to others.
                if (EngFileOpenReadAndClose(a.path, 0, a.data, size))
                {
                    MpPreGameControl_GetMd5HashOfData(a.data, size, digest);
                    if (memcmp(digest, details + 16, sizeof(digest)) == 0)
                    {
                        // Counts as fully received. The path stays set, which makes any part that
                        // still arrives be ignored.
                        a.partsReceived = a.parts;
                        a.complete = 1;
                        avatarRebuildRequest = avatarRebuildRequest ? 1 : (EngUInt8)(2 + owner);
                        a.transferState = MPPG_AVATAR_DONE;
                        AvatarNote("MPPG %.1f > Have avatar for player %d from before.", Now(), owner);
                        RequestScreenButtonsUpdate();
                        Unlock();
                        return true;
                    }
                }
            }
            AvatarNote("MPPG %.1f > Deleting older avatar picture for pl %d.", Now(), owner);
            EngFileDelete(a.path, 0);
            memset(a.data, 0, size);
        }
        // The path must go again before the parts are fetched: AvatarsIncomingAvatarPartMessage
        // takes a set path to mean that the picture is there and would ignore every part.
        EngFree(a.path, 0, ENG_FN);
        a.path = nullptr;
    }
    AvatarNote("MPPG %.1f > Requesting first part of avatar for pl %d.", Now(), owner);
    a.transferState = MPPG_AVATAR_TO_REQUEST;
    // A deadline of 0 has always passed, so the next tick sends the want for part 0 without delay.
    avatarState.requestDeadlines[owner] = 0;
    RequestScreenButtonsUpdate();
    Unlock();
    return true;
}

// Puts one part into the buffer that the details prepared. After the last one it writes the file,
// and whatever comes of that, the player is DONE. Duplicates and parts out of order return true,
// as they are expected after a repeated want.
bool MpPreGameControl::AvatarsIncomingAvatarPartMessage(const EngUInt8* data, EngUInt32 length)
{
    // The length is tested before the count is read from bytes 4 to 7, so a message too short for
    // the header is not read past its end.
    if (!data || length < MPPG_AVATAR_PART_HEADER_SIZE ||
        length != MPPG_AVATAR_PART_HEADER_SIZE + EngBytesGetUInt32BE(data, 4))
    {
        DebugError(ENG_FN, "Bad size in message.");
        return false;
    }
    const int owner = (EngInt8)data[0];
    const int requester = (EngInt8)data[1];
    const int part = data[2];
    const EngUInt32 count = length - MPPG_AVATAR_PART_HEADER_SIZE;
    if (!IsPlayer(owner))
    {
        DebugError(ENG_FN, "Bad player num %d (%d).", owner, (int)numPlayers);
        return false;
    }
    if (requester != localPlayerNum)
    {
        DebugError(ENG_FN, "Avatar %d part is not for us (%d != %d).", owner, requester, (int)localPlayerNum);
        return false;
    }
    if (!Lock()) return false;
    _MpPgAvatar& a = avatars[owner];
    const EngUInt32 offset = (EngUInt32)part * MPPG_AVATAR_PART_SIZE;
    if (a.path && a.path[0])
    {
        Unlock();
        Warning("Ignoring data for part_num %d as have avatar already.", part);
        return true;
    }
    // With a size of 25,000 in 3 parts, part 2 has offset 20,000 and may bring up to 5,000 bytes.
    // One more would run past the buffer, and part 3 does not exist.
    if (count == 0 || part >= a.parts || offset + count > a.size)
    {
        Unlock();
        DebugError(ENG_FN, "Bad avatar part for player %d (%d,%d,%d).", owner, part, (int)a.parts, (int)count);
        return false;
    }
    // Only the next part in order is taken. Counting a repeated part would make the picture look
    // complete while a later piece of the buffer was still unfilled.
    if (part != a.partsReceived)
    {
        Unlock();
        Warning("Ignoring data for part_num %d as expecting part %d.", part, (int)a.partsReceived);
        return true;
    }
    if (!a.data || !a.extension[0])
    {
        Unlock();
        DebugError(ENG_FN, "Internal error (%s).", !a.data ? "no data" : "no extension");
        return true;
    }
    memcpy(a.data + offset, data + MPPG_AVATAR_PART_HEADER_SIZE, count);
    a.partsReceived++;
    if (a.partsReceived < a.parts)
    {
        // The next part is asked on the next pass.
        a.transferState = MPPG_AVATAR_TO_REQUEST;
        avatarState.requestDeadlines[owner] = 0;
        Unlock();
        return true;
    }
    bool written = false;
    // The path is set only now that all the bytes are in, because from here on it marks the
    // picture as present.
    if (AvatarsSetAvatarFilenameForPlayer(owner))
    {
        a.complete = 1;
        EngFileDelete(a.path, 0);
        EngFile file;
        // A failed Close counts as not written too, as the last bytes may reach the disk only
        // then.
        written = file.CreateForWriting(a.path, 0) && file.Write(a.data, a.size) && file.Close();
    }
    if (written)
    {
        avatarRebuildRequest = avatarRebuildRequest ? 1 : (EngUInt8)(2 + owner);
        AvatarNote("MPPG %.1f > Got avatar for player %d.", Now(), owner);
    }
    else
    {
        DebugError(ENG_FN, "Could not create avatar for P%d.", owner);
        // Removes a half-written file, then gives up the picture and clears the account flag, so
        // the player goes on as one without an avatar.
        if (a.path) EngFileDelete(a.path, 0);
        EngFree(a.path, 0, ENG_FN);
        a.path = nullptr;
        EngFree(a.data, 0, ENG_FN);
        a.data = nullptr;
        a.size = 0;
        a.complete = 0;
        playerDetails[owner].accountFlag = 0;
    }
    // Set after failure as well, since AvatarsTick cannot finish while one player is short of
    // DONE.
    a.transferState = MPPG_AVATAR_DONE;
    RequestScreenButtonsUpdate();
    Unlock();
    return true;
}

// ---------------------------------------------------------------------------
// The host's answers.

bool MpPreGameControl::AvatarsIncomingDidServerGetAvatarsMessage(int sender, const EngUInt8* data, EngUInt32)
{
    // The host's answer to the question each program repeats in AvatarsTick. It sends
    // allAvatarsDone as it stands, so a reply of 0 tells the asker to keep waiting.
    const int player = (EngInt8)data[0];
    if (player != sender)
    {
        DebugError(ENG_FN, "Server> DID_SERVER_GET_AVATAR from player %d but has player %d.", sender, player);
        return false;
    }
    AvatarNote("MPPG %.1f > Server: Replying to DID_SERVER_GET_AVATAR message [%d] to player %d.", Now(),
               (int)avatarState.allAvatarsDone, player);
    EngUInt8 message[2] = {(EngUInt8)player, avatarState.allAvatarsDone};
    return MessagesSendMessageFromServerToPlayer(player, SERVER_GOT_AVATARS_C, message, 2);
}

// Records whether a client has all the pictures, which AvatarsTick checks before it sets
// allClientsConfirmed. The value may be 0 when the client is answering the host's question too
// early.
bool MpPreGameControl::AvatarsIncomingClientGotAvatarsMessage(int sender, const EngUInt8* data, EngUInt32)
{
    const int player = (EngInt8)data[0];
    if (player != sender || !IsPlayer(player))
    {
        DebugError(ENG_FN, "Msg from player %d but has player %d.", sender, player);
        return false;
    }
    avatarState.clientGotAvatars[player] = data[1];
    AvatarNote("MPPG %.1f > Server: Client %d GOT_AVATARS: %d.", Now(), player, (int)data[1]);
    return true;
}

// Sorts a want that reached the host. A picture the host has finished with is answered from its
// record, the host's own want is forwarded to the owner, and a client's want that came too soon is
// left unanswered.
bool MpPreGameControl::AvatarsServerGotWantAvatarMessage(int sender, const EngUInt8* data, EngUInt32 length)
{
    if (length != MPPG_WANT_AVATAR_V1_SIZE && length != MPPG_WANT_AVATAR_V2_SIZE)
    {
        DebugError(ENG_FN, "Bad length (wa).");
        return false;
    }
    const int version = length == MPPG_WANT_AVATAR_V2_SIZE ? 2 : 1;
    const int requester = (EngInt8)data[0];
    const int owner = (EngInt8)data[1];
    // The bytes are signed, so 200 arrives as -56 and is caught by the lower bound. Both numbers
    // must be in range before they index the records.
    if (requester < 0 || requester >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player_requesting (wa,%d).", requester);
        return false;
    }
    if (owner < 0 || owner >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player_avatar_needed (wa,%d).", owner);
        return false;
    }
    if (requester == owner)
    {
        DebugError(ENG_FN, "Player %d requesting his/her own avatar.", requester);
        return false;
    }
    // A program may only ask on its own behalf, since the answer goes to the requester named in
    // the message.
    if (requester != sender)
    {
        DebugError(ENG_FN, "Player problem (wa) (%d != %d).", requester, sender);
        return false;
    }
    if (avatars[owner].transferState >= MPPG_AVATAR_DONE)
    {
        AvatarNote("MPPG %.1f > Server sending avatar of player %d that player %d needs (fp:%d).", Now(), owner,
                   requester, sender);
        return AvatarsDoSendAvatarToPlayer(data, length);
    }
    if (requester != localPlayerNum)
    {
        AvatarNote("Server does not have avatar for player %d yet (pr:%d).", owner, requester);
        // No reply is sent. The client's request times out and it asks again later.
        return true;
    }
    AvatarNote("MPPG %.1f > Server needs avatar [V%d] of player %d [%d:%d:%d/%d].", Now(), version, owner, (int)data[2],
               (int)data[3], (int)avatars[owner].partsReceived, (int)avatars[owner].parts);
    EngUInt8 forward[MPPG_WANT_AVATAR_V2_SIZE] = {};
    // Only the bytes both versions share are copied, and the rest of the longer message stays
    // zero.
    memcpy(forward, data, MPPG_WANT_AVATAR_V1_SIZE);
    bool ok = true;
    // The longer want goes first. An owner that understands it notes version 2 and then ignores
    // the shorter one that follows, while an owner that knows only the first version can answer
    // the shorter.
    if (!MessagesSendMessageFromServerToPlayer(owner, WANT_AVATAR_C, forward, MPPG_WANT_AVATAR_V2_SIZE))
    {
        DebugError(ENG_FN, "Could not forward WANT_AVATAR V2 to player %d.", owner);
        ok = false;
    }
    if (!MessagesSendMessageFromServerToPlayer(owner, WANT_AVATAR_C, forward, MPPG_WANT_AVATAR_V1_SIZE))
    {
        DebugError(ENG_FN, "Could not forward WANT_AVATAR V1 to player %d.", owner);
        ok = false;
    }
    return ok;
}

// Passes an owner's details on to the requester unchanged, in the version they came in. Only the
// length is checked here; the owner number and the contents are checked by the program that takes
// them in.
bool MpPreGameControl::AvatarsIncomingAvatarDetailsMessageAtServer(int sender, const EngUInt8* data, EngUInt32 length)
{
    if (length != MPPG_AVATAR_DETAILS_V1_SIZE && length != MPPG_AVATAR_DETAILS_V2_SIZE)
    {
        DebugError(ENG_FN, "Bad size in message (ad).");
        return false;
    }
    const int owner = (EngInt8)data[0];
    const int requester = (EngInt8)data[1];
    AvatarNote("MPPG %.1f > Server: Forwarding AVATAR_DETAILS of player %d to player %d (fp:%d).", Now(), owner,
               requester, sender);
    if (!MessagesSendMessageFromServerToPlayer(requester, AVATAR_DETAILS_C, data, length))
    {
        DebugError(ENG_FN, "Could not forward AVATAR_DETAILS to player %d.", requester);
        return false;
    }
    return true;
}

bool MpPreGameControl::AvatarsIncomingAvatarPartMessageAtServer(int sender, const EngUInt8* data, EngUInt32 length)
{
    // A message of just the header holds no picture bytes, so equality is refused too.
    if (length <= MPPG_AVATAR_PART_HEADER_SIZE)
    {
        DebugError(ENG_FN, "Bad size in message (avp).");
        return false;
    }
    const int requester = (EngInt8)data[1];
    AvatarNote("MPPG %.1f > Server: Forwarding AVATAR_PART %d of player %d to player %d (fp:%d).", Now(), (int)data[2],
               (int)(EngInt8)data[0], requester, sender);
    if (!MessagesSendMessageFromServerToPlayer(requester, AVATAR_PART_C, data, length))
    {
        DebugError(ENG_FN, "Could not forward AVATAR_PART to player %d.", requester);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Every program's answers to the host.

bool MpPreGameControl::AvatarsClientGotServerGotAvatarsMessageFromServer(int, const EngUInt8* data, EngUInt32 length)
{
    // Handles both the host's announcement and its replies to our question. Either way, players
    // not yet finished go back to IDLE with a new deadline, so that AvatarsTick starts on them
    // again. Their received parts are kept, and a transfer goes on where it stopped.
    if (length != 2)
    {
        DebugError(ENG_FN, "Bad length (sga).");
        return false;
    }
    const int player = (EngInt8)data[0];
    if (player != localPlayerNum)
    {
        DebugError(ENG_FN, "Got SERVER_GOT_AVATARS msg for %d but we are player %d.", player, (int)localPlayerNum);
        return false;
    }
    avatarState.serverGotAllAvatars = data[1];
    RequestScreenButtonsUpdate();
    const double now = Now();
    for (int i = 0; i < numPlayers && i < MPPG_MAX_PLAYERS; i++)
    {
        if (avatars[i].transferState > MPPG_AVATAR_REQUESTED) continue;
        avatars[i].transferState = MPPG_AVATAR_IDLE;
        if (data[1])
        {
            // The host has the pictures now, so the wait that was running is shortened to a tenth
            // of a second.
            avatarState.requestDeadlines[i] = now + 0.1;
            AvatarNote("MPPG %.1f > Going to ask for avatar of player %d now", now, i);
        }
        else
        {
            avatarState.requestDeadlines[i] = now + MPPG_REQUEST_WAIT;
            AvatarNote("MPPG %.1f > Waiting some more before asking for avatar of player %d.", now, i);
        }
    }
    return true;
}

// Answers with the current allAvatarsDone, be it 0 or 1. It makes up for a CLIENT_GOT_AVATARS_S
// that the host has not recorded.
bool MpPreGameControl::AvatarsIncomingDidClientGetAvatarsMessage()
{
    AvatarNote("MPPG %.1f > Client: Sending CLIENT_GOT_AVATAR [%d,%d]", Now(), (int)localPlayerNum,
               (int)avatarState.allAvatarsDone);
    EngUInt8 message[2] = {(EngUInt8)localPlayerNum, avatarState.allAvatarsDone};
    return MessagesSendMessageToServer(CLIENT_GOT_AVATARS_S, message, 2, 0);
}

// Takes a want that the host forwarded to us as the owner. The host sends it in two lengths, and
// once the longer one has been seen the shorter is dropped, so that the answer does not go out
// twice.
bool MpPreGameControl::AvatarsClientGotWantAvatarMessage(int sender, const EngUInt8* data, EngUInt32 length)
{
    if (length != MPPG_WANT_AVATAR_V1_SIZE && length != MPPG_WANT_AVATAR_V2_SIZE)
    {
        DebugError(ENG_FN, "Bad length (wa).");
        return false;
    }
    const int version = length == MPPG_WANT_AVATAR_V2_SIZE ? 2 : 1;
    if (version == 1 && avatarState.serverAvatarVersion == 2)
    {
        AvatarNote("MPPG %.1f > Ignoring WANT_AVATAR_C V1 message [%d,%d] as server is V2.", Now(),
                   (int)(EngInt8)data[0], (int)(EngInt8)data[1]);
        return true;
    }
    // Remembered before answering, and AvatarsSendWant uses it later to choose which wants to
    // send.
    avatarState.serverAvatarVersion = (EngUInt8)version;
    AvatarNote("MPPG %.1f > Client: Server wants avatar of player %d that player %d needs (fp:%d).", Now(),
               (int)(EngInt8)data[1], (int)(EngInt8)data[0], sender);
    return AvatarsDoSendAvatarToPlayer(data, length);
}

// Accepts just the two known lengths, because the handler it calls takes any other length for the
// first version and reads fixed offsets without checking.
bool MpPreGameControl::AvatarsClientGotAvatarDetailsMessageFromServer(int, const EngUInt8* data, EngUInt32 length)
{
    if (length != MPPG_AVATAR_DETAILS_V1_SIZE && length != MPPG_AVATAR_DETAILS_V2_SIZE)
    {
        DebugError(ENG_FN, "Bad size in message (ad).");
        return false;
    }
    if (!AvatarsDoIncomingAvatarDetailsMessage(data, length))
    {
        DebugError(ENG_FN, length == MPPG_AVATAR_DETAILS_V2_SIZE ? "Did not process message (ad v2)."
                                                                 : "Did not process message (ad v1).");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Textures and the records' data.

bool MpPreGameControl::AvatarsCreateGraphics(int player)
{
    // Builds the texture of one player, or of all when the number is negative, from the file at
    // the record's path and not from the data in memory. It therefore still works after
    // AvatarsFreeData. Records without a path are skipped and do not count as failures.
    bool ok = true;
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        if (player >= 0 && i != player) continue;
        _MpPgAvatar& a = avatars[i];
        delete a.texture;
        a.texture = nullptr;
        if (!a.path || !a.path[0]) continue;
        // A picture from a peer is decoded only when its header keeps it
        // within the sides a texture of it needs.
        EngUInt8* bytes = nullptr;
        EngUInt32 size = 0;
        int width = 0, height = 0;
        bool fits = AvatarsReadFile(a.path, &bytes, &size) && PictureSides(bytes, size, &width, &height) && width > 0 &&
                    height > 0 && width <= MPPG_AVATAR_MAX_SIDE && height <= MPPG_AVATAR_MAX_SIDE;
        // The bytes were read only to look at the header. The loader below opens the file again by
        // its path.
        EngFree(bytes, 0, ENG_FN);
        if (fits)
        {
            a.texture = new (std::nothrow) EngTexture(nullptr, 1);
            fits = a.texture && Account_LoadAvatarTextureToTexture(a.path, (EngInt8)a.blendType, a.texture);
        }
        if (!fits)
        {
            DebugError(ENG_FN, "Could not make the avatar of player %d (%d x %d).", i, width, height);
            // Forgetting the path means that later calls skip this player instead of failing on
            // the same file again.
            EngFree(a.path, 0, ENG_FN);
            a.path = nullptr;
            delete a.texture;
            a.texture = nullptr;
            ok = false;
        }
    }
    AvatarNote("MPPG %.1f > Avatars: Created Graphics [%d]", Now(), player);
    return ok;
}

// Drops the texture of one player, or of all when the number is negative. Paths and data stay, so
// AvatarsCreateGraphics can build the textures again.
void MpPreGameControl::AvatarsDestroyGraphics(int player)
{
    if (!IsOk())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        if (player >= 0 && i != player) continue;
        _MpPgAvatar& a = avatars[i];
        if (a.texture && a.presence != MPPG_AVATAR_PRESENT) AvatarNote("Avatar %d does not exist. but has tex.", i);
        delete a.texture;
        a.texture = nullptr;
    }
    AvatarNote("MPPG %.1f > Avatars: Destroyed Graphics", Now());
}

// Frees the picture bytes but keeps paths and textures. From then on AvatarsDoSendAvatarToPlayer
// has no parts to give, so the host should call this only when nobody needs pictures from it any
// more.
void MpPreGameControl::AvatarsFreeData()
{
    for (_MpPgAvatar& a : avatars)
    {
        EngFree(a.data, 0, ENG_FN);
        a.data = nullptr;
        a.size = 0;
    }
}

// Without the paths AvatarsCreateGraphics has nothing to build from, so textures that are still
// wanted must exist before this call. They are not touched here.
void MpPreGameControl::AvatarsFreeDataAndPaths()
{
    AvatarsFreeData();
    for (_MpPgAvatar& a : avatars)
    {
        EngFree(a.path, 0, ENG_FN);
        a.path = nullptr;
    }
}
