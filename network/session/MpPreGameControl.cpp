/*
 * Builds, resets and tears down the state of one network game session, and packs player details
 * into a fixed 188-byte record and back. The owner installs the screen callbacks first, then hands
 * a connected table to the set-up, which takes over its peer, fills the player tables for a host
 * or a client, and asks the server for the initial message. The resets are layered: the full one
 * contains the peer and player reset, which contains the session variables' reset, while a lighter
 * one serves a restart between games. Blocks, chat and peer must be released before the full
 * reset, because it only clears their pointers.
 */
#include "MpPreGameControl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "EngBytes.h"
#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngList.h"
#include "EngMemory.h"
#include "EngThread.h"
#include "MpChat.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "MpSystemGetIp.h"
#include "NetworkRegistry.h"

namespace
{
// Copies at most size - 1 characters and terminates the result, so a longer text is cut: with size
// 3, "ABCD" becomes "AB". A null source gives an empty text.
void CopyText(char* to, size_t size, const char* from)
{
    // Without this, size - 1 would wrap round to a huge length and the terminator would be written
    // outside the buffer.
    if (size == 0) return;
    if (!from) from = "";
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}
} // namespace

// ---------------------------------------------------------------------------
// The details record on the wire.

void MpPgPlayerDetailsWrite(const _MpPgPlayerDetails* d, EngUInt8 out[MPPG_PLAYER_DETAILS_SIZE])
{
    // Clearing first keeps old memory off the wire: bytes 1-3, 82-83, 182-183 and 185-187 belong
    // to no field, and short texts leave the rest of theirs unwritten. Null details therefore go
    // out as a record of zeros, with state 0.
    memset(out, 0, MPPG_PLAYER_DETAILS_SIZE);
    if (!d) return;
    out[0] = d->state;
    EngBytesPutInt32BE(out, 4, d->playerId);
    EngBytesPutUInt16BE(out, 8, d->userId);
    CopyText((char*)out + 10, MPPG_NAME_SIZE, d->name);
    CopyText((char*)out + 74, MPPG_COUNTRY_SIZE, d->country);
    out[77] = (EngUInt8)d->platform;
    EngBytesPutUInt16BE(out, 78, d->rating);
    EngBytesPutUInt16BE(out, 80, d->previousRating);
    CopyText((char*)out + 84, MPBASE_IP_TEXT_SIZE, d->address.ip);
    EngBytesPutUInt16BE(out, 148, d->address.port);
    CopyText((char*)out + 150, MPPG_GUID_TEXT_SIZE, d->guidText);
    out[184] = d->accountFlag;
}

// Takes no length, so the caller must have checked that the whole 188-byte record is there. The
// offsets must stay in step with MpPgPlayerDetailsWrite, as both programs rely on the same layout.
bool MpPgPlayerDetailsRead(const EngUInt8* in, _MpPgPlayerDetails* d)
{
    if (!in || !d)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    memset(d, 0, sizeof(*d));
    d->state = in[0];
    d->playerId = EngBytesGetInt32BE(in, 4);
    d->userId = EngBytesGetUInt16BE(in, 8);
    // A name that fills all 64 bytes without a terminator is cut to 63 characters, because
    // CopyText never looks past size - 1.
    CopyText(d->name, sizeof(d->name), (const char*)in + 10);
    // The fixed fields need not be terminated on the wire.
    memcpy(d->country, in + 74, MPPG_COUNTRY_SIZE - 1);
    // Only two letters are taken from the three bytes; whatever the third one holds is replaced by
    // the terminator.
    d->country[MPPG_COUNTRY_SIZE - 1] = 0;
    d->platform = (char)in[77];
    d->rating = EngBytesGetUInt16BE(in, 78);
    d->previousRating = EngBytesGetUInt16BE(in, 80);
    CopyText(d->address.ip, sizeof(d->address.ip), (const char*)in + 84);
    d->address.port = EngBytesGetUInt16BE(in, 148);
    CopyText(d->guidText, sizeof(d->guidText), (const char*)in + 150);
    d->accountFlag = in[184];
    return true;
}

void MpPgMsgPlayerDetailsWrite(int player, const _MpPgPlayerDetails* details,
                               EngUInt8 out[MPPG_MSG_PLAYER_DETAILS_SIZE])
{
    // Only the 4-byte head needs clearing here, since the details writer clears its own 188 bytes:
    // 4 + 188 = 192.
    memset(out, 0, 4);
    out[0] = (EngUInt8)player;
    MpPgPlayerDetailsWrite(details, out + 4);
}

// ---------------------------------------------------------------------------
// Life.

double MpPreGameControl::Now()
{
    return (double)eng_main_time;
}

// The raw members are cleared before FullReset runs, because the resets it calls work on them. A
// failed allocation of the lock or the chat log is not fatal here: Lock then reports failure, and
// the uses of the chat log in these methods check for null.
MpPreGameControl::MpPreGameControl(GameRegistry* game)
    : exitSerial(0), game(game), chat(nullptr), chatLog(nullptr), lock(nullptr)
{
    MpPreGameControlRegisterLive(this, true);
    DebugAssert(game != nullptr, ENG_FN, "No game.");
    memset(&peer, 0, sizeof(peer));
    chatLog = new (std::nothrow) EngIndexedList(0);
    lock = new (std::nothrow) EngMutex(MPPG_LOCK_TIMEOUT);
    memset(playerSettings, 0, sizeof(playerSettings));
    FullReset(true);
}

// The session leaves the live register before anything is freed, so a late popup answer that asks
// MpPreGameControlIsLive no longer finds it. The chat log and the lock go last, after the steps
// that may still use them.
MpPreGameControl::~MpPreGameControl()
{
    MpPreGameControlRegisterLive(this, false);
    FreePlayersData();
    DestroyChatAndPeer();
    ResetAvatars();
    ResetResume();
    delete chatLog;
    delete lock;
}

const char* MpPreGameControl::GameName() const
{
    return game ? NetworkView(game)->GetName() : "(no game)";
}

// Shown only while the first log flag is set. The text is formatted into 400 bytes, so anything
// beyond 399 characters is cut; the game's name is added afterwards and doesn't count towards
// that.
void MpPreGameControl::Note(const char* format, ...)
{
    if (!logFlags[0]) return;
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNote("%s:%s", GameName(), text);
}

// The second log flag is a threshold, not a switch: with the flag at 2, notes of level 1 and 2
// appear and those of level 3 are dropped.
void MpPreGameControl::MessageNote(int level, const char* format, ...)
{
    if (logFlags[1] < level) return;
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNote("%s:%s", GameName(), text);
}

// Unlike the notes, a warning doesn't depend on the log flags.
void MpPreGameControl::Warning(const char* format, ...)
{
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNoteTyped(DEBUG_NOTE_TYPE_2, "%s: Warning: %s", GameName(), text);
}

// False means the lock is not held, either because there is no mutex or because it could not be
// taken. A caller must then not call Unlock; the resets remember the result in a local variable
// for that reason and carry on without the lock.
bool MpPreGameControl::Lock()
{
    if (!lock || !lock->Lock())
    {
        DebugError(ENG_FN, "Could not lock mutex.");
        return false;
    }
    return true;
}

void MpPreGameControl::Unlock()
{
    if (lock) lock->Unlock();
}

// Puts every field back to its starting value, including the screen callbacks, chat options and
// log flags, so after Exit the owner must install these again before the next set-up. firstTime is
// true only from the constructor and decides whether the mutex is set up and held during the peer
// reset.
void MpPreGameControl::FullReset(bool firstTime)
{
    memset(&screenCallbacks, 0, sizeof(screenCallbacks));
    setupResultCB = nullptr;
    setupResultContext = nullptr;
    chatSizeOption = nullptr;
    chatAlphaOption = nullptr;
    memset(playerButtons, 0, sizeof(playerButtons));
    playersTabPanel = nullptr;
    startButton = nullptr;
    statusButton = nullptr;
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        detailsDeadlines[i] = 0;
        settingsDeadlines[i] = 0;
        pressedStart[i] = 0;
    }
    leftPlayerColour[0] = leftPlayerColour[1] = leftPlayerColour[2] = 1.0f;
    leftPlayerColour[3] = 0.3f;
    cellText[0] = 0;
    messageName[0] = 0;
    gameStart[0] = 0;
    startState = 0;
    startTime = 0;
    gotServerVars = 0;
    nextServerVarsRequest = 0;
    buttonsUpdatePending = 0;
    haveAllDetails = 0;
    avatarRebuildRequest = 0;
    allPressedStart = 0;
    nextDetailsCheck = 0;
    levelsTaken = 0;
    memset(logFlags, 0, sizeof(logFlags));
    memset(logThrottles, 0, sizeof(logThrottles));
    memset(serverPlayerInfo, 0, sizeof(serverPlayerInfo));
    memset(playerDetails, 0, sizeof(playerDetails));
    // The settings' blocks were freed before the reset (FreePlayersData).
    memset(playerSettings, 0, sizeof(playerSettings));
    ResetPeerAndPlayers(firstTime);
    memset(&resumeCallbacks, 0, sizeof(resumeCallbacks));
    ResetResume();
    ResetAvatars();
}

// The chat pointer is dropped, not deleted, so DestroyChatAndPeer must have run before this
// whenever a chat exists; otherwise the panel would leak.
void MpPreGameControl::ResetPeerAndPlayers(bool firstTime)
{
    chat = nullptr;
    messageCB = nullptr;
    messageNameCB = nullptr;
    messageContext = nullptr;
    bool locked = false;
    if (firstTime && lock)
    {
        lock->SetupIfNeeded(MPPG_LOCK_TIMEOUT);
        locked = Lock();
    }
    localPlayerNum = -1;
    hosting = 0;
    serverPlayerNum = -1;
    localPlayerId = 0;
    tableName[0] = 0;
    tableCountry[0] = 0;
    // -1 means the number of players is not known yet. Until it is, GetPlayerDetails refuses every
    // player and IsSetup is false, while IsOk still accepts the session.
    numPlayers = -1;
    gameType = 0;
    rated = 0;
    lanGame = 0;
    MpBaseResetPeer(&peer);
    MpBaseResetPeerID(&ownPeerID);
    MpBaseResetPeerID(&hostPeerID);
    MpBaseResetAddress(&hostAddress);
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        MpBaseResetPeerID(&playerPeerIDs[i]);
        MpBaseResetAddress(&playerAddresses[i]);
    }
    ResetSessionVars();
    if (locked) Unlock();
}

// Doesn't take the lock itself, because the set-up and the first reset call it with the lock
// already held.
void MpPreGameControl::ResetSessionVars()
{
    memset(&session, 0, sizeof(session));
    // 0 is a real player number, the host's, so the fields that name a player need -1 for nobody
    // after the clearing.
    session.endRequest.requester = -1;
    session.leaveRequest.requester = -1;
    session.gameEndedPlayer = -1;
    session.pendingHostChange = -1;
    session.pendingTakeOverPlayer = -1;
    session.lastPlayerLeft = -1;
    // Each player's first ping falls due one second after the reset rather than at once.
    double now = Now();
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
        session.nextPing[i] = now + 1.0;
}

// Frees the settings blocks and empties the chat log. Each slot is cleared after its block is
// freed, so a second call, for example from the destructor after Exit, finds no stale pointer.
void MpPreGameControl::FreePlayersData()
{
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        EngFree(playerSettings[i].data, 0, ENG_FN);
        memset(&playerSettings[i], 0, sizeof(playerSettings[i]));
    }
    if (chatLog) chatLog->RemoveAllEntries();
}

// Needs hosting and hostPeerID as they were during the session, so it has to run before the reset
// clears them. It leaves no chat and an empty peer behind, which makes a repeated call harmless.
void MpPreGameControl::DestroyChatAndPeer()
{
    delete chat;
    chat = nullptr;
    if (peer.peer && MpBaseIsPeerOk(&peer))
    {
        // Only a client closes its connection to the host explicitly; a host goes straight on to
        // destroying its peer.
        if (!hosting && MpBaseIsPeerIDOk(&hostPeerID)) MpBaseDisconnectPeerFromPeer(&peer, &hostPeerID, 0);
    }
    if (peer.peer) MpBaseSafelyDestroyPeer(&peer);
    MpBaseResetPeer(&peer);
    MpBaseResetPeerID(&ownPeerID);
}

// Ends the session but keeps the object, which can be set up again later. The order matters: the
// callbacks run while the session's data still exists, then the data, chat and peer are released,
// and the full reset comes last because it wipes the pointers to them.
void MpPreGameControl::Exit()
{
    // A wait that ticks the program stops when the session ends under it.
    exitSerial++;
    // A callback still stored here was never told how the set-up went, so it now gets 0.
    if (setupResultCB)
    {
        DebugError(ENG_FN, "Game did not start correctly.");
        MpPgSetupResultCB callback = setupResultCB;
        void* context = setupResultContext;
        // Cleared before the call, so the callback runs only once even if it leads back into Exit.
        setupResultCB = nullptr;
        callback(0, context);
    }
    if (screenCallbacks.graphics) screenCallbacks.graphics(this, 0, screenCallbacks.context);
    FreePlayersData();
    DestroyChatAndPeer();
    FullReset(false);
}

// Prepares a newly connected table: everything a restart resets, and the avatars as well. It must
// be called without the lock, which the restart reset takes itself.
void MpPreGameControl::ResetForNewSession()
{
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
        playerSettings[i].state = 0;
    ResetForRestartingAfterGameEnd();
    // A new table collects its players' pictures again.
    ResetAvatars();
    // Checking for a previous game to resume comes first.
    preGameState = 1;
}

// Clears what belongs to one game, so the same players can go through settings and Start again.
// The peer, the player numbers and the chat log stay as they are.
void MpPreGameControl::ResetForRestartingAfterGameEnd()
{
    bool locked = Lock();
    startState = 0;
    startTime = 0;
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        settingsDeadlines[i] = 0;
        EngFree(playerSettings[i].data, 0, ENG_FN);
        memset(&playerSettings[i], 0, sizeof(playerSettings[i]));
        pressedStart[i] = 0;
        // Only the state goes back to not asked, so the details are requested again; the name and
        // other fields keep their last values meanwhile.
        playerDetails[i].state = 0;
    }
    haveAllDetails = 0;
    avatarRebuildRequest = 0;
    gotServerVars = 0;
    allPressedStart = 0;
    // The next game looks for a saved match to resume first.
    ResetResumeVars(1);
    if (locked) Unlock();
}

// Must be called before SetupFromConnectedGame, which fails without an init callback. The pointers
// are stored as given, and Exit clears them all.
void MpPreGameControl::SetupScreenCallbacks(MpPgInitCB init, MpPgButtonsCB setupButtons, MpPgButtonsCB buttonsUpdated,
                                            MpPgButtonsCB buttonsCleared, MpPgServerVarsCB serverVars,
                                            MpPgSettingsCB settings, MpPgStartGameCB startGame,
                                            MpPgReturnToScreenCB returnToScreen, MpPgGraphicsCB graphics,
                                            MpPgWaitedOnCB waitedOn, MpPgGameEndedFromLeavingCB gameEndedFromLeaving,
                                            MpPgTakeOverCB takeOver, MpPgDisconnectedCB disconnected, void* context)
{
    screenCallbacks.init = init;
    screenCallbacks.setupButtons = setupButtons;
    screenCallbacks.buttonsUpdated = buttonsUpdated;
    screenCallbacks.buttonsCleared = buttonsCleared;
    screenCallbacks.serverVars = serverVars;
    screenCallbacks.settings = settings;
    screenCallbacks.startGame = startGame;
    screenCallbacks.returnToScreen = returnToScreen;
    screenCallbacks.graphics = graphics;
    screenCallbacks.waitedOn = waitedOn;
    screenCallbacks.gameEndedFromLeaving = gameEndedFromLeaving;
    screenCallbacks.takeOver = takeOver;
    screenCallbacks.disconnected = disconnected;
    screenCallbacks.context = context;
}

// Keeps the pointers, not the values, so both options must outlive the session or be replaced.
// Either may be null, and that setting is then left alone. If no chat exists yet, the set-up
// applies the options when it makes one.
void MpPreGameControl::SetChatDisplayVars(EngUInt8* sizeOption, EngUInt8* alphaOption)
{
    chatSizeOption = sizeOption;
    chatAlphaOption = alphaOption;
    if (chat) UpdateChatFromDisplayVars();
}

void MpPreGameControl::UpdateChatFromDisplayVars()
{
    if (!chat)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // The options are percentages: 75 becomes 0.75.
    if (chatSizeOption) chat->SetSize(*chatSizeOption / 100.0f);
    if (chatAlphaOption) chat->SetAlpha(*chatAlphaOption / 100.0f);
}

void MpPreGameControl::SetLogFlags(char notes, char messageNotes, char resumeNotes, char avatarNotes)
{
    logFlags[0] = (EngUInt8)notes;
    logFlags[1] = (EngUInt8)messageNotes;
    logFlags[2] = (EngUInt8)resumeNotes;
    logFlags[3] = (EngUInt8)avatarNotes;
}

void MpPreGameControl::ClearChatLog()
{
    if (chatLog) chatLog->RemoveAllEntries();
}

// ---------------------------------------------------------------------------
// Set-up.

bool MpPreGameControl::IsLocalAddress(const NetSystemAddress& address)
{
    if (address.IsLANAddress()) return true;
    char ip[24];
    address.ToString(false, ip, sizeof(ip));
    return MpSystemIsIpOnLan(ip, true) > 0;
}

// Checks the table, takes over its peer, makes the chat, fills the player tables, resets the
// per-game state and then asks the server for the initial message. True means only that the
// request was sent and the screen's init callback was called; the answer comes later, and resultCB
// reports it.
bool MpPreGameControl::SetupFromConnectedGame(EngUInt8 type, _MpSystemConnectedGame* cg, MpPgSetupResultCB resultCB,
                                              void* resultContext, char logDetails, char chatLogLevel)
{
    if (!cg)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (type == 0)
    {
        DebugError(ENG_FN, "Bad game type %d.", (int)type);
        return false;
    }
    // Stored before the remaining checks, so if one of them fails, a later Exit still finds the
    // callback and reports 0 through it. A null table or game type 0 returns earlier and leaves
    // the previous callback in place.
    setupResultCB = resultCB;
    setupResultContext = resultContext;
    if (!MpBaseIsPeerOk(&cg->peer))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // A peer of an earlier set-up goes: the session owns one at a time.
    if (peer.peer && peer.peer != cg->peer.peer) MpBaseSafelyDestroyPeer(&peer);
    // Ownership moves here: the table's peer is emptied so that it can't be destroyed twice. If a
    // later check fails, the peer stays with the session, and Exit or the destructor destroys it.
    peer.peer = cg->peer.peer;
    peer.kind = cg->peer.kind;
    MpBaseResetPeer(&cg->peer);
    MpBaseSetPeerIDFromPeer(&ownPeerID, &peer);
    MpBaseCopyPeerIDs(&hostPeerID, &cg->hostPeerId);
    for (int i = 0; i < MPPG_MAX_PLAYERS; i++)
    {
        MpBaseResetPeerID(&playerPeerIDs[i]);
        MpBaseResetAddress(&playerAddresses[i]);
    }

    // The host is always player 0 and a client is 1 or higher, so a number that doesn't fit the
    // role means the table is inconsistent.
    if (cg->localPlayerNum < 0 || (cg->isHost && cg->localPlayerNum != 0) || (!cg->isHost && cg->localPlayerNum < 1))
    {
        DebugError(ENG_FN, "Bad local player num %d", cg->localPlayerNum);
        return false;
    }
    if (cg->localId <= 1000 || cg->localUserId == 0 || cg->localName[0] == 0)
    {
        DebugError(ENG_FN, "Bad local player (pid: %u, uid: %d, name: %s)", (unsigned)cg->localId, (int)cg->localUserId,
                   cg->localName);
        return false;
    }
    if (!cg->isHost && !MpBaseIsPeerIDOk(&cg->hostPeerId))
    {
        DebugError(ENG_FN, "No host peer ID set");
        return false;
    }
    NetGUID connected[64];
    int numConnected = peer.peer->GetConnectedGUIDs(connected, 64);
    if (cg->isHost)
    {
        if (cg->numPlayers < 1 || cg->numPlayers > MPPG_MAX_PLAYERS)
        {
            DebugError(ENG_FN, "Bad num players: %d", cg->numPlayers);
            return false;
        }
        // Starts at 1 because player 0 is the host itself and has no connection to its own peer.
        // Every other player must have a GUID and be among the connected ones, or the set-up fails
        // before the tables are filled.
        for (int i = 1; i < cg->numPlayers; i++)
        {
            const MpBasePeerID* id = &cg->players[i].peerId;
            if (!MpBaseIsPeerIDOk(id))
            {
                DebugError(ENG_FN, "Player %d has not GUID", i);
                return false;
            }
            bool found = false;
            for (int c = 0; c < numConnected && !found; c++)
                found = connected[c] == id->guid;
            if (!found)
            {
                char text[24];
                id->guid.ToString(text, sizeof(text));
                DebugError(ENG_FN, "Could not find player %d (%s).", i, text);
                return false;
            }
        }
    }
    if (logDetails)
    {
        DebugNote("%s:**************************************", GameName());
        for (int c = 0; c < numConnected; c++)
        {
            char guid[24], address[24];
            connected[c].ToString(guid, sizeof(guid));
            peer.peer->GetSystemAddressFromGuid(connected[c]).ToString(true, address, sizeof(address));
            DebugNote("%s:MPPG> Host list %d:  %s at %s.", GameName(), c, guid, address);
        }
        DebugNote("%s:**************************************", GameName());
    }

    if (!screenCallbacks.init)
    {
        DebugError(ENG_FN, "No init CB setup.");
        return false;
    }
    // A chat left from an earlier set-up is reported and replaced, so its panel isn't leaked.
    if (chat)
    {
        DebugError(ENG_FN, "Chat already existed.");
        delete chat;
        chat = nullptr;
    }
    chat = new (std::nothrow) MpChat(game, game->GetFont(), game->GetMWin(1), (EngInt8)chatLogLevel);
    if (!chat)
    {
        // The session goes on without a chat; running out of memory here doesn't fail the set-up.
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
    }
    else
    {
        if (cg->localName[0])
            chat->Setup(cg->localName, 0, 1);
        else
        {
            DebugError(ENG_FN, "No local player name [%d].", cg->localPlayerNum);
            chat->Setup("You", 0, 1);
        }
        // The host relays every line to its sender too, so the panel shows
        // none of its own.
        chat->SetSendTextCB(ChatSendTextCB, this, 0);
        // No list or entry field of a screen: the match chat draws itself
        // over the pre-game screen and the table.
        chat->SetButtons(nullptr, nullptr, nullptr);
        if (chatSizeOption || chatAlphaOption) UpdateChatFromDisplayVars();
    }

    if (!Lock()) return false;
    ResetSessionVars();
    // Message callbacks installed before this point are lost, so the game has to install its own
    // after it, for instance from the init callback.
    messageCB = nullptr;
    messageNameCB = nullptr;
    messageContext = nullptr;
    localPlayerNum = (EngInt16)cg->localPlayerNum;
    localPlayerId = cg->localId;
    CopyText(tableName, sizeof(tableName), cg->localName);
    CopyText(tableCountry, sizeof(tableCountry), cg->localCountry);
    if (!cg->isHost)
    {
        hosting = 0;
        MpBaseCopyPeerIDs(&playerPeerIDs[0], &hostPeerID);
        // A client doesn't know the number of players yet. It knows only the host, which it enters
        // as player 0 with its peer id and address.
        numPlayers = -1;
        serverPlayerNum = 0;
        NetSystemAddress hostSystem = peer.peer->GetSystemAddressFromGuid(hostPeerID.guid);
        MpBaseFillAddressFromSystemAddress(&playerAddresses[0], hostSystem);
        MpBaseFillAddressFromSystemAddress(&hostAddress, hostSystem);
        lanGame = IsLocalAddress(hostSystem) ? 1 : 0;
    }
    else
    {
        hosting = 1;
        serverPlayerNum = localPlayerNum;
        numPlayers = (EngInt16)cg->numPlayers;
        // Assumed to be a LAN game until one player proves otherwise: with two players on the
        // local network and a third outside it, the third sets this to 0.
        lanGame = 1;
        for (int i = 0; i < numPlayers; i++)
        {
            const _MpSystemConnectedGamePlayer& p = cg->players[i];
            // Both ratings start from the level in the table, so there is no difference between
            // them before a game has changed one.
            serverPlayerInfo[i].rating = p.level;
            serverPlayerInfo[i].previousRating = p.level;
            MpBaseCopyPeerIDs(&playerPeerIDs[i], &p.peerId);
            if (i == localPlayerNum)
            {
                MpBaseAddress* own = &serverPlayerInfo[i].address;
                MpBaseFillAddressFromPeersAddress(own, &peer);
                if (logDetails)
                {
                    char guid[24];
                    ownPeerID.guid.ToString(guid, sizeof(guid));
                    DebugNote("%s:MPPG> Our server details: [%d] [%s] [%s:%u]", GameName(), i, guid, own->ip,
                              (unsigned)own->port);
                }
                // The host's own address is read just for the log line above; its record keeps an
                // empty one. Its peer id comes from the session's own peer and not from the table.
                memset(own, 0, sizeof(*own));
                MpBaseCopyPeerIDs(&playerPeerIDs[i], &ownPeerID);
                continue;
            }
            if (!MpBaseIsPeerIDOk(&p.peerId))
            {
                Warning("MPPG> No peer id for player %d", i);
                memset(&serverPlayerInfo[i].address, 0, sizeof(serverPlayerInfo[i].address));
                continue;
            }
            NetSystemAddress system = peer.peer->GetSystemAddressFromGuid(p.peerId.guid);
            MpBaseFillAddressFromSystemAddress(&playerAddresses[i], system);
            if (!IsLocalAddress(system)) lanGame = 0;
            MpBaseFillAddressFromPeerAndOtherPeerID(&serverPlayerInfo[i].address, &peer, &p.peerId);
            if (logDetails)
            {
                char guid[24];
                p.peerId.guid.ToString(guid, sizeof(guid));
                DebugNote("%s:MPPG> PL %d GUID: %s", GameName(), i, guid);
            }
        }
        MpBaseResetAddress(&hostAddress);
    }
    Unlock();

    if (!Lock()) return false;
    gameType = type;
    // Competitive and test games are always rated, casual games only when the system says so, and
    // every other type is unrated.
    rated = (type == MPS_GAME_TYPE_COMPETITIVE || type == MPS_GAME_TYPE_TEST ||
             (type == MPS_GAME_TYPE_CASUAL && MpSystemAreCasualGamesRated()))
                ? 1
                : 0;
    Unlock();

    // The lock was released above because this takes it again and it is not re-entrant.
    ResetForNewSession();

    if (Lock())
    {
        // Set before the request goes out, because a host delivers its message to itself and the
        // answer must find the session waiting. The lock is released again before the send. The
        // next request is due one second later.
        session.waitingForInitialMsg = 1;
        session.nextInitialMsgRequest = Now() + 1.0;
        Unlock();
    }
    if (!MessagesSendMessageToServer(WANT_INITIAL_MSG_S, nullptr, 0, 0))
    {
        DebugError(ENG_FN, "Could not send initial message to server.");
        // A request that can't be sent ends the local player's session with the set-up error
        // reason, not just with a false result.
        LocalPlayerLeft(MPPG_LEFT_SETUP_ERROR, 0, nullptr, nullptr);
        return false;
    }

    // Called after the tables are filled and the request is sent, so the screen can already read
    // the session's state. The table must stay valid through this call, since the log below still
    // reads its players.
    screenCallbacks.init(this, screenCallbacks.context);
    if (logDetails)
    {
        DebugNote("%s:MPPG> Player: %d,   PID: %d,  Hosting: %d.", GameName(), (int)localPlayerNum, (int)localPlayerId,
                  (int)hosting);
        if (!hosting)
        {
            char own[24], host[24];
            ownPeerID.guid.ToString(own, sizeof(own));
            hostPeerID.guid.ToString(host, sizeof(host));
            DebugNote("%s:MPPG> Client [%s] [%s]", GameName(), own, host);
        }
        else
        {
            for (int i = 0; i < numPlayers; i++)
            {
                const _MpSystemConnectedGamePlayer& p = cg->players[i];
                char guid[24];
                playerPeerIDs[i].guid.ToString(guid, sizeof(guid));
                DebugNote("%s:MPPG> P %d (%s): [ %s, %s, %c, %d, %d ]", GameName(), i, guid, p.name, p.country,
                          p.device ? p.device : '?', p.id, (int)p.userId);
            }
        }
        DebugNote("%s:MPPG> Waiting for initial messages from server...", GameName());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Getters.

_MpPgPlayerDetails* MpPreGameControl::GetPlayerDetails(int player)
{
    if (player < 0 || player >= numPlayers)
    {
        DebugError(ENG_FN, "Bad player num %d.", player);
        return nullptr;
    }
    return &playerDetails[player];
}

// Null for a bad player number, but an empty text for a valid player whose details have not
// arrived yet.
const char* MpPreGameControl::GetPlayerName(int player)
{
    _MpPgPlayerDetails* details = GetPlayerDetails(player);
    return details ? details->name : nullptr;
}

// Accepts every slot up to MPPG_MAX_PLAYERS, even while the number of players is still unknown.
// The block inside stays the session's: a caller must not free it or keep its pointer across a
// reset.
_MpPgPlayerSettings* MpPreGameControl::GetPlayerSettings(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player num %d.", player);
        return nullptr;
    }
    return &playerSettings[player];
}

_MpPgPlayerButtons* MpPreGameControl::GetPlayerButtons(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player num %d.", player);
        return nullptr;
    }
    return &playerButtons[player];
}

const MpBaseAddress* MpPreGameControl::GetPlayerAddress(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player num %d.", player);
        return nullptr;
    }
    return &playerAddresses[player];
}

_MpPgServerPlayerInfo* MpPreGameControl::GetServerPlayerInfo(int player)
{
    if (player < 0 || player >= MPPG_MAX_PLAYERS)
    {
        DebugError(ENG_FN, "Bad player num %d.", player);
        return nullptr;
    }
    return &serverPlayerInfo[player];
}

// Null, with an error logged, until the local player's own details hold a name; the name from the
// table is not used in its place.
const char* MpPreGameControl::GetLocalPlayerName()
{
    if (localPlayerNum >= 0 && localPlayerNum < MPPG_MAX_PLAYERS && playerDetails[localPlayerNum].name[0])
        return playerDetails[localPlayerNum].name;
    DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
    return nullptr;
}

// The strict check: the local player's number and the number of players must both be known and in
// range. On a client it stays false after the set-up until the number of players is known.
bool MpPreGameControl::IsSetup()
{
    if (!game || localPlayerNum == -1) return false;
    // A session without a peer and with no players returns false quietly, without the error logged
    // below.
    if (!MpBaseIsPeerOk(&peer) && numPlayers == 0) return false;
    if (numPlayers >= 0 && numPlayers <= MPPG_MAX_PLAYERS && localPlayerNum >= 0 && localPlayerNum < MPPG_MAX_PLAYERS &&
        hosting <= 1)
        return true;
    DebugError(ENG_FN, "Not setup [np:%d lpn:%d h:%d]", (int)numPlayers, (int)localPlayerNum, (int)hosting);
    return false;
}

// The looser check: -1 is allowed for both numbers, so a session that was just made or reset
// passes. It fails when there is no game or when a value is out of range.
bool MpPreGameControl::IsOk()
{
    if (!game) return false;
    if (numPlayers >= -1 && numPlayers <= MPPG_MAX_PLAYERS && localPlayerNum >= -1 &&
        localPlayerNum < MPPG_MAX_PLAYERS && hosting <= 1)
        return true;
    DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    return false;
}
