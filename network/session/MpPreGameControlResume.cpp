// Resuming a saved network match before each game. The host asks every
// player in turn whether it has a saved match with these opponents and wants
// to go on with it; when one does, the others are asked to agree, the match
// travels from that player through the host to everybody, and all start from
// it. Whether a program has a saved match it learns only through the
// session's saved-match callbacks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "EngBytes.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MpPreGameControl.h"

namespace
{
// Indexed directly by the preGameState value in GetResumeGameStateString, so the entries must stay
// in the order of the MPPG_RESUME_ states, and a new state needs its name at the matching place.
const char* const k_state_names[] = {"UNSET",
                                     "NOT_CHECKED",
                                     "WAITING_FOR_TURN",
                                     "GOT_TURN",
                                     "WAITING_FOR_SERVER",
                                     "SHOWING_RESUME_POPUP",
                                     "SHOWING_REQUEST_POPUP",
                                     "AWAITING_READY_MSG",
                                     "READY_TO_RESUME",
                                     ""};
} // namespace

// Formats into a local buffer and passes the result on as a plain argument to "%s:%s", so a
// percent sign in a player's name is not read as a format again. Text beyond 399 characters is cut
// off by vsnprintf.
void MpPreGameControl::ResumeNote(const char* format, ...)
{
    if (!logFlags[2]) return;
    char text[400];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DebugNote("%s:%s", GameName(), text);
}

const char* MpPreGameControl::GetResumeGameStateString(int state)
{
    // Keeps the index inside the name table: states run from 0 up to and including
    // MPPG_RESUME_NONE. The "?" returned otherwise lets callers print the result without a check.
    if (state < 0 || state > MPPG_RESUME_NONE)
    {
        DebugError(ENG_FN, "Unknown state %d.", state);
        return "?";
    }
    return k_state_names[state];
}

// Each callback gets the same context back. The code below copes with some of them being null:
// without getSavedGame a player counts as having no saved match, without prepare a received match
// counts as accepted, and without declined nothing is told.
void MpPreGameControl::SetupResumeCallbacks(MpPgGetSavedGameCB getSavedGame, MpPgPrepareSavedGameCB prepare,
                                            MpPgStartSavedGameCB startSavedGame, MpPgDeclinedCB declined, void* context)
{
    resumeCallbacks.getSavedGame = getSavedGame;
    resumeCallbacks.prepare = prepare;
    resumeCallbacks.startSavedGame = startSavedGame;
    resumeCallbacks.declined = declined;
    resumeCallbacks.context = context;
}

// ---------------------------------------------------------------------------
// Resets.

void MpPreGameControl::ResetResumeVars(char full)
{
    // Everything up to preGameState belongs to one program's own part: pending turn, cancel and
    // data requests, with -1 for "none". A partial reset stops there and leaves the host's round
    // alone, so turnPlayer, resumer and the ready flags survive EndResume.
    resume.turn = -1;
    resume.requester = -1;
    resume.wantData = 0;
    resume.readyMessage = 0;
    resume.cancelPlayer = -1;
    resume.cancelDoesNotWant = 0;
    resume.cancelError = 0;
    resume.nextWaitingNote = 0;
    preGameState = MPPG_RESUME_NOT_CHECKED;
    if (!full) return;
    resume.turnPlayer = -1;
    resume.nextStep = 0;
    resume.responsePlayer = -1;
    // 255 marks an empty answer slot, together with responsePlayer at -1. The server tick puts the
    // same pair back once it has taken an answer.
    resume.response = 255;
    resume.resumer = MPPG_RESUMER_UNDECIDED;
    resume.resuming = 0;
    resume.requestPopupPlayer = -1;
    memset(resume.ready, 0, sizeof(resume.ready));
    resume.allReady = 0;
    resume.nextNotWantingNote = 0;
}

void MpPreGameControl::ResetResume()
{
    EngFree(resume.data, 0, ENG_FN);
    resume.data = nullptr;
    resume.dataSize = 0;
    memset(resume.header, 0, sizeof(resume.header));
    // The full reset leaves the state at NOT_CHECKED, so UNSET has to be written after it. In
    // UNSET the host's tick does nothing.
    ResetResumeVars(1);
    preGameState = MPPG_RESUME_UNSET;
}

// Drops the match and clears this program's pending messages, then settles where it goes from
// here: with checkAgain it returns to NOT_CHECKED and waits for another turn, without it the state
// becomes NONE and its own tick stops. The host's record of whose turn it is and who wants to
// resume is kept.
void MpPreGameControl::EndResume(char checkAgain)
{
    bool locked = Lock();
    EngFree(resume.data, 0, ENG_FN);
    resume.data = nullptr;
    resume.dataSize = 0;
    if (locked) Unlock();
    ResetResumeVars(0);
    // Must follow ResetResumeVars, which itself writes NOT_CHECKED into the state. Going through
    // SetResumeState also refreshes the screen buttons.
    SetResumeState(checkAgain ? MPPG_RESUME_NOT_CHECKED : MPPG_RESUME_NONE);
}

void MpPreGameControl::SetResumeState(int state)
{
    ResumeNote("RSG> State is now %s.", GetResumeGameStateString(state));
    preGameState = state;
    UpdateScreenButtons();
}

// ---------------------------------------------------------------------------
// Messages out.

bool MpPreGameControl::SendTurnResponse(int answer)
{
    // The answer may be taken at once (the host answering itself), so the
    // state is set first.
    SetResumeState(MPPG_RESUME_WAITING_FOR_SERVER);
    // Byte 0 is the answering player, byte 1 the answer. The host compares byte 0 with the real
    // sender and drops the message if they differ.
    EngUInt8 message[2] = {(EngUInt8)localPlayerNum, (EngUInt8)answer};
    if (!MessagesSendMessageToServer(RESUME_GAME_TURN_RESPONSE_S, message, 2, 0))
    {
        ResumeNote("RSG> Could not send resume game turn response message.");
        return false;
    }
    return true;
}

// The three bytes are read back in the same order by both message handlers: player, does-not-want
// flag, error number. A refused match from player 1 goes out as {1, 0, 1}, and the other programs
// then show an error with that player's name and the number 1.
bool MpPreGameControl::SendCancelResume(int player, int doesNotWant, int error)
{
    EngUInt8 message[3] = {(EngUInt8)player, (EngUInt8)doesNotWant, (EngUInt8)error};
    return MessagesSendMessageToServer(CANCEL_RESUME_GAME_S, message, 3, 0);
}

// Fetches the match from the callback, compresses it and sends it behind a header: sender number
// in byte 0, unpacked size big-endian in bytes 4 to 7, the zlib data from MPPG_RESUME_HEADER_SIZE
// on. SetResumeGameDataFromIncomingMessage reads exactly this layout, so the two must change
// together.
bool MpPreGameControl::SendSavedGame()
{
    if (!resumeCallbacks.getSavedGame)
    {
        DebugError(ENG_FN, "No callback.");
        return false;
    }
    EngUInt32 size = 0;
    // The block handed out by the callback belongs to this code, which frees it on each path. The
    // third argument is 1 here, where the match is really sent, and 0 in the client tick, which
    // just looks whether there is one.
    void* match = resumeCallbacks.getSavedGame(this, &size, 1, resumeCallbacks.context);
    if (!match)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    if (!size)
    {
        EngFree(match, 0, ENG_FN);
        DebugError(ENG_FN, "No data size.");
        return false;
    }
    EngUInt32 packedSize = 0;
    void* packed = EngZlibCompressData(match, size, &packedSize);
    EngFree(match, 0, ENG_FN);
    // Allocated only if compression worked, so the single check below covers both failures, and
    // packed is released there in either case.
    EngUInt8* message = packed ? (EngUInt8*)EngMalloc(MPPG_RESUME_HEADER_SIZE + packedSize, ENG_FN, 1) : nullptr;
    if (!message)
    {
        EngFree(packed, 0, ENG_FN);
        DebugError(ENG_FN, "Could not compress data.");
        return false;
    }
    message[0] = (EngUInt8)localPlayerNum;
    // Stores the unpacked size, not packedSize: the receiver uses it as the limit for inflating
    // and then as the exact size to expect.
    EngBytesPutUInt32BE(message, 4, size);
    memcpy(message + MPPG_RESUME_HEADER_SIZE, packed, packedSize);
    EngFree(packed, 0, ENG_FN);
    const bool sent = MessagesSendMessageToServer(RESUME_GAME_DATA_S, message, MPPG_RESUME_HEADER_SIZE + packedSize, 0);
    EngFree(message, 0, ENG_FN);
    if (sent) Note("MPPG> Sent saved game [%u kb] to server.", (unsigned)(size / 1024));
    return sent;
}

// Unpacks a match message into resume.data. Used by the host for the message from the resuming
// player and by the other programs for the copy the host passes on. On any failure after the
// length check no match is held, because the old one has already been dropped.
bool MpPreGameControl::SetResumeGameDataFromIncomingMessage(const EngUInt8* data, EngUInt32 length)
{
    if (!data)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    // A message of exactly the header size carries no compressed data, so it is refused too. This
    // also guarantees that the size field can be read and that the length passed to the inflater
    // is above zero.
    if (length <= MPPG_RESUME_HEADER_SIZE)
    {
        DebugError(ENG_FN, "Bad length.");
        return false;
    }
    // The old match is dropped under the lock, which is then released while the new one is
    // inflated. The result is built in a local pointer and put in place under a second lock, so
    // others holding the lock see either no match or a complete one.
    bool locked = Lock();
    EngFree(resume.data, 0, ENG_FN);
    resume.data = nullptr;
    resume.dataSize = 0;
    if (locked) Unlock();
    // The match comes from a peer: it is inflated no further than the size
    // its header states, which no saved match exceeds.
    const EngUInt32 declared = EngBytesGetUInt32BE(data, 4);
    if (declared == 0 || declared > MPPG_RESUME_MAX_SIZE)
    {
        DebugError(ENG_FN, "Size problem %d != %d.", (int)declared, (int)MPPG_RESUME_MAX_SIZE);
        return false;
    }
    EngUInt32 inflated = 0;
    void* match = EngZlibInflateDataLimited(data + MPPG_RESUME_HEADER_SIZE, length - MPPG_RESUME_HEADER_SIZE, declared,
                                            &inflated);
    if (!match)
    {
        DebugError(ENG_FN, "Could not uncompress data.");
        return false;
    }
    // The limit stops output that is too long; this catches output that is too short. With 300000
    // stated and 299000 inflated, the block is freed and the message refused.
    if (inflated != declared)
    {
        EngFree(match, 0, ENG_FN);
        DebugError(ENG_FN, "Size problem %d != %d.", (int)declared, (int)inflated);
        return false;
    }
    locked = Lock();
    memcpy(resume.header, data, 4);
    // The first four bytes are kept as they came, but the size is stored in this machine's own
    // byte order, unlike the big-endian field in the message. Read it from here with memcpy, not
    // with EngBytesGetUInt32BE.
    memcpy(resume.header + 4, &declared, sizeof(declared));
    resume.data = (EngUInt8*)match;
    resume.dataSize = declared;
    if (locked) Unlock();
    return true;
}

// Gives out the held match itself, not a copy: the caller must not free it, and the pointer is
// dead after EndResume, ResetResume or a new incoming match. quiet silences only the "not
// resuming" case, and *resuming is written only on success, so the caller must set it beforehand.
const void* MpPreGameControl::GetResumeGameData(EngUInt32 expectedSize, char* resuming, char quiet)
{
    if (!IsResuming())
    {
        if (!quiet) DebugError(ENG_FN, "Not resuming.");
        return nullptr;
    }
    if (!resume.data)
    {
        DebugError(ENG_FN, "No data.");
        return nullptr;
    }
    // The caller states the size it is going to read, and a match of any other size is withheld
    // rather than being read past its end or in part.
    if (resume.dataSize != expectedSize)
    {
        DebugError(ENG_FN, "Data size problem (%d != %d)", (int)resume.dataSize, (int)expectedSize);
        return nullptr;
    }
    if (resuming) *resuming = 1;
    return resume.data;
}

// ---------------------------------------------------------------------------
// The host's part.

void MpPreGameControl::ResumeSavedGameTick()
{
    // The host's part runs first, so a ready or cancel mark it leaves for its own program is
    // picked up by the client part in the same tick.
    ResumeSavedGameServerTick();
    ResumeSavedGameClientTick();
}

// Works through one round in steps, usually one send per call: take the waiting answer, ask the
// next player, then fetch the match, then wait until all hold it and give the start.
// resume.turnPlayer at numPlayers means the asking is finished; resume.nextStep paces the sends.
// Each path has to release the lock before it sends or returns.
void MpPreGameControl::ResumeSavedGameServerTick()
{
    // Once this program starts from the match or fresh, the asking is over.
    if (!hosting || numPlayers <= 0 || preGameState >= MPPG_RESUME_READY_TO_RESUME || preGameState == MPPG_RESUME_UNSET)
        return;
    const double now = Now();
    if (!Lock()) return;
    if (resume.turnPlayer < 0)
    {
        ResumeNote("RSG> Server> Switching to turn 0.");
        resume.turnPlayer = 0;
    }
    // A departed player ends the whole asking round instead of being skipped. What follows then
    // depends on resumer and resuming as they stand at that moment. The range test comes first so
    // that playerLeft is not indexed with numPlayers.
    if (resume.turnPlayer < numPlayers && session.playerLeft[resume.turnPlayer])
    {
        ResumeNote("RSG> Server> Player %d has left.", (int)resume.turnPlayer);
        resume.turnPlayer = (EngInt8)numPlayers;
    }
    int cancelFor = -1;
    if (resume.responsePlayer >= 0)
    {
        const int player = resume.responsePlayer;
        const int answer = resume.response;
        // The slot holds a single answer and is emptied before it is handled, so one answer cannot
        // move the turn on twice.
        resume.responsePlayer = -1;
        resume.response = 255;
        // During the asking, only the player whose turn it is may move the round on. HAS_DATA
        // arrives later, when turnPlayer equals numPlayers and so matches no player, and is
        // therefore handled in the other branch.
        if (player == resume.turnPlayer)
        {
            ResumeNote("RSG> Server> Got turn response %d from  player %d.", answer, player);
            switch (answer)
            {
            case MPPG_RESUME_NO_SAVED_GAME:
            case MPPG_RESUME_AGREES:
                break;
            // One player who has a saved match but refuses it settles the matter for everybody:
            // the players after it are not asked, and the code below tells all to stop.
            case MPPG_RESUME_DOES_NOT_WANT:
                resume.resumer = MPPG_RESUMER_NOBODY;
                resume.resuming = 0;
                resume.turnPlayer = (EngInt8)numPlayers;
                break;
            case MPPG_RESUME_WANTS:
                resume.resumer = (EngInt8)player;
                resume.resuming = 1;
                // Restarts the round so that the others can be asked to agree; the increment below
                // turns -1 into 0. With two players and player 1 wanting to resume, player 0 is
                // asked again, now with 1 as requester, then player 1 is passed over and the round
                // ends at 2.
                resume.turnPlayer = -1;
                break;
            case MPPG_RESUME_DECLINES:
                // The cancel message is sent only once the decliner's details are complete, since
                // the other programs build their popup text from its name.
                if (playerDetails[player].state >= MPPG_DETAILS_COMPLETE) cancelFor = player;
                resume.resumer = (EngInt8)player;
                resume.resuming = 0;
                resume.turnPlayer = (EngInt8)numPlayers;
                break;
            default:
                ResumeNote("RSG> Server> Bad turn response %d from player %d.", answer, player);
                break;
            }
            if (resume.turnPlayer < numPlayers)
            {
                resume.turnPlayer++;
                // Clears the wait set when the last turn message went out, so the next player is
                // asked in this same call and not after MPPG_RESUME_TURN_STEP.
                resume.nextStep = 0;
                if (resume.turnPlayer < numPlayers)
                    ResumeNote("RSG> Server> Going on to next player %d.", (int)resume.turnPlayer);
                else
                    ResumeNote("RSG> Server> All players done.");
            }
            else
                ResumeNote("RSG> Server> All players done.");
        }
        else if (answer == MPPG_RESUME_HAS_DATA && IsPlayer(player))
        {
            ResumeNote("RSG> Server> Player %d is ready to resume.", player);
            resume.ready[player] = 1;
            bool all = true;
            // Players who have left do not hold up the start. With three players, player 1 gone
            // and 0 and 2 ready, allReady becomes 1.
            for (int i = 0; i < numPlayers; i++)
                if (!resume.ready[i] && !session.playerLeft[i]) all = false;
            resume.allReady = all ? 1 : 0;
            resume.nextStep = now + 1.0;
        }
        else
            ResumeNote("RSG> Server> Got turn response %d from player %d but turn player is %d.", answer, player,
                       (int)resume.turnPlayer);
    }
    if (cancelFor >= 0)
    {
        // The lock is let go before any message is sent, here and below, because a message to the
        // host itself may be handled at once, and those handlers take the lock again.
        Unlock();
        // A player declined another's request: nobody resumes, this program
        // included.
        EngUInt8 message[3] = {(EngUInt8)cancelFor, 1, 0};
        if (!MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, CANCEL_RESUME_GAME_C, message, 3))
            ResumeNote("RSG> Server> Could not send cancel resume game message.");
        resume.cancelPlayer = (EngInt8)cancelFor;
        resume.cancelDoesNotWant = 1;
        resume.cancelError = 0;
        return;
    }
    // The resuming player has already said yes by asking. Passing over it may bring turnPlayer to
    // numPlayers, in which case this same call goes straight on to fetching the match.
    if (resume.turnPlayer < numPlayers && resume.turnPlayer == resume.resumer && resume.resuming)
    {
        ResumeNote("RSG> Server> Not asking player %d as he/she wants to resume.", (int)resume.turnPlayer);
        resume.turnPlayer++;
        resume.nextStep = 0;
    }
    if (resume.turnPlayer < numPlayers)
    {
        const int turn = resume.turnPlayer;
        if (now < resume.nextStep || playerDetails[turn].state < MPPG_DETAILS_COMPLETE)
        {
            Unlock();
            return;
        }
        // Set before sending: if the host asks itself, its handler runs this tick again, and the
        // new time keeps that inner call from sending the same turn twice. Without an answer the
        // turn is sent again after MPPG_RESUME_TURN_STEP.
        resume.nextStep = now + MPPG_RESUME_TURN_STEP;
        // Without a request the second byte is -1, which travels as 255 and becomes -1 again
        // through the EngInt8 cast on the other side. The receiver then looks for its own saved
        // match instead of showing a request.
        EngUInt8 message[2] = {(EngUInt8)turn, (EngUInt8)(resume.resuming ? resume.resumer : -1)};
        Unlock();
        ResumeNote("RSG> Server> Sending turn message to player %d.", turn);
        if (!MessagesSendMessageFromServerToPlayer(turn, RESUME_GAME_TURN_C, message, 2))
            ResumeNote("RSG> Server> Could not send resume game turn message.");
        return;
    }
    if (resume.resumer == MPPG_RESUMER_NOBODY || resume.resumer == MPPG_RESUMER_UNDECIDED)
    {
        Unlock();
        if (preGameState == MPPG_RESUME_NONE) return;
        ResumeNote("RSG> Server> No saved games to resume - telling others to stop resuming.");
        resume.nextStep = now + 1.0;
        EndResume(0);
        // All zeros means a quiet end: player 0 counts as a valid cancel, but with neither flag
        // set the receivers write a note, show no popup and go to NONE.
        EngUInt8 message[3] = {0, 0, 0};
        if (!MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, CANCEL_RESUME_GAME_C, message, 3))
            ResumeNote("RSG> Server> Could not send cancel resume game message to other clients.");
        return;
    }
    // Reached after a decline, where resumer holds the player who said no. Nothing more is sent;
    // the note is limited to one a second as this may run on every tick.
    if (!resume.resuming)
    {
        Unlock();
        if (now >= resume.nextNotWantingNote)
        {
            resume.nextNotWantingNote = now + 1.0;
            ResumeNote("RSG> Server> Player %d does not want to resume.", (int)resume.resumer);
        }
        return;
    }
    if (now < resume.nextStep)
    {
        Unlock();
        return;
    }
    const int resumer = resume.resumer;
    if (!resume.data)
    {
        if (!IsPlayer(resumer) || playerDetails[resumer].state < MPPG_DETAILS_COMPLETE)
        {
            Unlock();
            return;
        }
        ResumeNote("RSG> Server> Getting resuming game data from player %d (%s).", resumer,
                   playerDetails[resumer].name);
        // Ready marks count for one delivery of the match, so they are cleared before it is asked
        // for. If it has not arrived after MPPG_RESUME_DATA_WAIT, this branch runs again and
        // repeats the request.
        memset(resume.ready, 0, sizeof(resume.ready));
        resume.allReady = 0;
        resume.nextStep = now + MPPG_RESUME_DATA_WAIT;
        Unlock();
        if (!MessagesSendMessageFromServerToPlayer(resumer, WANT_RESUME_GAME_DATA_C, nullptr, 0))
            ResumeNote("RSG> Server> Could not send want resume game data message.");
        return;
    }
    if (resume.allReady)
    {
        // The long wait keeps the start message from being repeated on each tick. Normally the
        // host's own part sees readyMessage first and goes to READY_TO_RESUME, which ends this
        // function at its opening test.
        resume.nextStep = now + 10.0;
        // This program's own part hears it here: the message goes to the others.
        resume.readyMessage = 1;
        Unlock();
        ResumeNote("RSG> Server> All players ready to resume.");
        if (!MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, RESUME_GAME_READY_C, nullptr, 0))
            ResumeNote("RSG> Server> Could not send resume game ready message.");
        return;
    }
    resume.nextStep = now + 1.0;
    Unlock();
    ResumeNote("RSG> Server> Waiting for players to get game data.");
}

// ---------------------------------------------------------------------------
// Every program's own part.

bool MpPreGameControl::ResumeSavedGameClientTick()
{
    // Returning here also keeps the match alive: in READY_TO_RESUME, resume.data must stay for
    // GetResumeGameData and must not reach the resets below. It also means that a cancel arriving
    // in either state is not acted on.
    if (preGameState == MPPG_RESUME_READY_TO_RESUME || preGameState == MPPG_RESUME_NONE) return false;
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    // A popup on screen may belong to some other part of the game, so a cancel closes it only if
    // this program is in one of the two question states.
    const bool ownPopup =
        preGameState == MPPG_RESUME_SHOWING_RESUME_POPUP || preGameState == MPPG_RESUME_SHOWING_REQUEST_POPUP;
    // A cancel comes before all else, so no turn or match that arrived with it is acted on.
    // EndResume sets cancelPlayer back to -1, so the message appears once.
    if (resume.cancelPlayer >= 0)
    {
        const int player = resume.cancelPlayer;
        const char* name = IsPlayer(player) ? playerDetails[player].name : "?";
        if (ownPopup && mwin && mwin->IsPopupOn()) mwin->PopupTurnOff();
        char text[200];
        // The player who declined is not told of its own refusal: for it the test fails and, with
        // no error set, only a note is written.
        if (resume.cancelDoesNotWant && player != localPlayerNum)
        {
            snprintf(text, sizeof(text), "%s does not want to resume the game.", name);
            if (mwin) mwin->PopupMessage(text);
        }
        else if (resume.cancelError)
        {
            snprintf(text, sizeof(text), "An error (%s:%d) occurred while trying to resume the game.", name,
                     (int)resume.cancelError);
            if (mwin) mwin->PopupMessage(text);
        }
        else
            ResumeNote("RSG> Got cancel message.");
        EndResume(0);
        return false;
    }
    if (resume.turn >= 0)
    {
        bool locked = Lock();
        const int requester = resume.requester;
        // The turn is taken and cleared together under the lock, so each turn message is acted on
        // once.
        resume.turn = -1;
        if (locked) Unlock();
        switch (preGameState)
        {
        case MPPG_RESUME_NOT_CHECKED:
        case MPPG_RESUME_WAITING_FOR_TURN:
            ResumeNote("RSG> Got our turn.");
            resume.requester = (EngInt8)requester;
            SetResumeState(MPPG_RESUME_GOT_TURN);
            break;
        // The host has repeated its turn because no answer came. The state is kept, so the switch
        // further down puts the question up again once no popup is on.
        case MPPG_RESUME_SHOWING_RESUME_POPUP:
        case MPPG_RESUME_SHOWING_REQUEST_POPUP:
            ResumeNote("RSG> Got our turn but still showing popup.");
            if (mwin && mwin->IsPopupOn()) mwin->PopupTurnOff();
            break;
        // A second turn is normal here: this player has answered, for instance that it has no
        // saved match, and now another player wishes to resume. The turn must therefore name that
        // player.
        case MPPG_RESUME_WAITING_FOR_SERVER:
            if (IsPlayer(requester))
            {
                ResumeNote("RSG> Got our turn while waiting for server, request from %d.", requester);
                resume.requestPopupPlayer = (EngInt8)requester;
                SetResumeState(MPPG_RESUME_SHOWING_REQUEST_POPUP);
            }
            else
                DebugError(ENG_FN, "Got turn in state %s with no game request.",
                           GetResumeGameStateString(preGameState));
            break;
        default:
            DebugError(ENG_FN, "Got turn in state %s.", GetResumeGameStateString(preGameState));
            break;
        }
    }
    // The match is requested from the player who answered that it wants to resume, and that answer
    // left it in WAITING_FOR_SERVER. In any other state the request does not fit, so this program
    // starts over and waits for a new turn.
    if (resume.wantData && preGameState != MPPG_RESUME_WAITING_FOR_SERVER)
    {
        DebugError(ENG_FN, "Resetting as got want data and state is %s.", GetResumeGameStateString(preGameState));
        EndResume(1);
        return false;
    }
    // A match may be present in just two states at this point: just arrived and still to be
    // prepared, or accepted and waiting for the start.
    if (resume.data && preGameState != MPPG_RESUME_WAITING_FOR_SERVER && preGameState != MPPG_RESUME_AWAITING_READY_MSG)
    {
        DebugError(ENG_FN, "Resetting as got incoming resume game as state is %s.",
                   GetResumeGameStateString(preGameState));
        EndResume(1);
        return false;
    }
    switch (preGameState)
    {
    case MPPG_RESUME_NOT_CHECKED:
        SetResumeState(MPPG_RESUME_WAITING_FOR_TURN);
        return true;
    case MPPG_RESUME_WAITING_FOR_TURN:
        return true;
    case MPPG_RESUME_GOT_TURN:
    {
        // The saved match is the one with this opponent: it can only be
        // looked for once the opponent's details are in.
        if (!HaveAllDetails()) return true;
        const int requester = resume.requester;
        // Another player's request goes first: this program's own saved match is not looked up, so
        // the player sees one question, not two.
        if (IsPlayer(requester) && requester != localPlayerNum)
        {
            ResumeNote("RSG> Got resume request from player %d.", requester);
            resume.requestPopupPlayer = (EngInt8)requester;
            SetResumeState(MPPG_RESUME_SHOWING_REQUEST_POPUP);
            return true;
        }
        EngUInt32 size = 0;
        void* match = resumeCallbacks.getSavedGame
                          ? resumeCallbacks.getSavedGame(this, &size, 0, resumeCallbacks.context)
                          : nullptr;
        if (match)
        {
            ResumeNote("RSG> Saved game found, asking if wish to resume.");
            // The match was fetched only to learn that it exists. It is freed at once, and
            // SendSavedGame fetches it anew if the host asks for it.
            EngFree(match, 0, ENG_FN);
            SetResumeState(MPPG_RESUME_SHOWING_RESUME_POPUP);
            return true;
        }
        ResumeNote("RSG> No saved game found.");
        SendTurnResponse(MPPG_RESUME_NO_SAVED_GAME);
        return true;
    }
    case MPPG_RESUME_WAITING_FOR_SERVER:
        // Comes before the test for resume.data because the resuming player first sends its match
        // and later gets it back through the host, then prepares it as the others do.
        if (resume.wantData)
        {
            if (SendSavedGame())
            {
                ResumeNote("RSG> Sent game data to server.");
                resume.wantData = 0;
            }
            else
            {
                ResumeNote("RSG> No saved game data exists.");
                EndResume(0);
            }
            return true;
        }
        if (resume.data)
        {
            ResumeNote("RSG> Got resume game from player %d of size %u kb.", (int)(EngInt8)resume.header[0],
                       (unsigned)(resume.dataSize / 1024));
            if (resumeCallbacks.prepare &&
                !resumeCallbacks.prepare(this, resume.data, resume.dataSize, 1, resumeCallbacks.context))
            {
                DebugError(ENG_FN, "Resume game received not ok.");
                // The refused match is freed first, then the host is told, which passes the error
                // on to the others. This program is already in NONE by then, so it ignores the
                // cancel that comes back and shows its own popup, for three seconds.
                EndResume(0);
                SendCancelResume(localPlayerNum, 0, 1);
                if (mwin)
                {
                    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
                    mwin->PopupShowForTime(nullptr, "There was a problem receiving the saved game", 3.0, 0);
                }
                return false;
            }
            SendTurnResponse(MPPG_RESUME_HAS_DATA);
            // Has to come after SendTurnResponse, which sets WAITING_FOR_SERVER. In the opposite
            // order the state would end there with the match still held, and the next tick would
            // prepare and report it again.
            SetResumeState(MPPG_RESUME_AWAITING_READY_MSG);
        }
        return true;
    case MPPG_RESUME_SHOWING_RESUME_POPUP:
        // Runs on every tick in this state, so the question waits until any other popup is gone,
        // or until there is a window to show it in. The state changes through the answer, or
        // through a cancel or reset.
        if (mwin && !mwin->IsPopupOn())
            mwin->PopupYesNo(nullptr, "Do you wish to continue a previous game you were playing?",
                             AfterSaveGameResumePopupCB_Static, this);
        return true;
    case MPPG_RESUME_SHOWING_REQUEST_POPUP:
    {
        const int player = resume.requestPopupPlayer;
        if (IsPlayer(player) && playerDetails[player].state >= MPPG_DETAILS_COMPLETE)
        {
            if (mwin && !mwin->IsPopupOn())
            {
                if (localPlayerNum >= 0) pressedStart[localPlayerNum] = 0;
                // The fixed words and line breaks take 61 characters, so 80 beyond the name size
                // leaves room for them and the terminator. When the text grows, this must grow
                // too, or snprintf cuts the question short.
                char text[MPPG_NAME_SIZE + 80];
                snprintf(text, sizeof(text), "%s wishes to resume a previous game.\n\nDo you want to resume it?",
                         playerDetails[player].name);
                mwin->PopupYesNo(nullptr, text, AfterSaveGameRequestPopupCB_Static, this);
            }
        }
        else if (Now() >= resume.nextWaitingNote)
        {
            resume.nextWaitingNote = Now() + 1.0;
            ResumeNote("Cannot show request popup now - waiting [%d].", player);
        }
        return true;
    }
    case MPPG_RESUME_AWAITING_READY_MSG:
        if (resume.readyMessage)
        {
            ResumeNote("RSG> Ready to resume.");
            SetResumeState(MPPG_RESUME_READY_TO_RESUME);
        }
        return true;
    // UNSET ends up here, since the states NONE and READY_TO_RESUME have already returned at the
    // top.
    default:
        DebugError(ENG_FN, "Unexpected state %s.", GetResumeGameStateString(preGameState));
        return false;
    }
}

// ---------------------------------------------------------------------------
// The two questions.

void MpPreGameControl::AfterSaveGameResumePopupCB_Static(MWin*, char result, void* context)
{
    MpPreGameControl* session = (MpPreGameControl*)context;
    // The popup holds a bare pointer to the session and may be answered after the session is gone,
    // so the pointer is checked against the live sessions before any member is touched.
    if (session && MpPreGameControlIsLive(session)) session->AfterSaveGameResumePopupCB(result);
}

void MpPreGameControl::AfterSaveGameRequestPopupCB_Static(MWin*, char result, void* context)
{
    MpPreGameControl* session = (MpPreGameControl*)context;
    if (session && MpPreGameControlIsLive(session)) session->AfterSaveGameRequestPopupCB(result);
}

void MpPreGameControl::AfterSaveGameResumePopupCB(char answer)
{
    // An answer may come after the state has moved on, for instance after a cancel. It is dropped
    // then, as sending it would put this program back to WAITING_FOR_SERVER.
    if (preGameState != MPPG_RESUME_SHOWING_RESUME_POPUP)
    {
        DebugError(ENG_FN, "Not showing popup.");
        return;
    }
    // Only a result of 1 counts as yes; any other result is taken as a refusal, which ends the
    // resuming for all players.
    if (answer == 1)
    {
        SendTurnResponse(MPPG_RESUME_WANTS);
        return;
    }
    if (resumeCallbacks.declined) resumeCallbacks.declined(this, resumeCallbacks.context);
    SendTurnResponse(MPPG_RESUME_DOES_NOT_WANT);
}

void MpPreGameControl::AfterSaveGameRequestPopupCB(char answer)
{
    if (preGameState != MPPG_RESUME_SHOWING_REQUEST_POPUP)
    {
        DebugError(ENG_FN, "Not showing popup.");
        return;
    }
    const int player = resume.requestPopupPlayer;
    // The request must still come from another valid player. The same goes for the details below:
    // if the requester has no complete details, name or id by the time of the answer, this program
    // gives up resuming instead of agreeing.
    if (!IsPlayer(player) || player == localPlayerNum)
    {
        DebugError(ENG_FN, "Internal error.");
        EndResume(0);
        return;
    }
    const _MpPgPlayerDetails& d = playerDetails[player];
    if (d.state < MPPG_DETAILS_COMPLETE || !d.name[0] || d.playerId <= 0)
    {
        DebugError(ENG_FN, "Internal error (no pd).");
        EndResume(0);
        return;
    }
    if (answer == 1)
    {
        SendTurnResponse(MPPG_RESUME_AGREES);
        return;
    }
    // DECLINES differs from DOES_NOT_WANT in what the others see: the host sends a cancel with the
    // does-not-want flag, so they are told by name who refused, whereas DOES_NOT_WANT ends
    // quietly.
    SendTurnResponse(MPPG_RESUME_DECLINES);
    if (resumeCallbacks.declined) resumeCallbacks.declined(this, resumeCallbacks.context);
}

// ---------------------------------------------------------------------------
// The messages.

bool MpPreGameControl::ResumeIncomingMessageForServer(int sender, EngUInt8 type, const EngUInt8* data, EngUInt32 size)
{
    switch (type)
    {
    case RESUME_GAME_TURN_RESPONSE_S:
    {
        const int player = (EngInt8)data[0];
        // A player may answer only for itself. The signed cast makes a byte of 255 into -1, so it
        // cannot pass as a high player number.
        if (player != sender || !IsPlayer(player))
        {
            DebugError(ENG_FN, "Player num problem (rgtr) (%d != %d).", player, sender);
            return false;
        }
        Note("Server> RESUME_GAME_TURN_RESPONSE: res: %d  fpl: %d", (int)data[1], sender);
        if (!Lock()) return false;
        resume.responsePlayer = (EngInt8)player;
        resume.response = data[1];
        Unlock();
        // Handled at once instead of at the next tick, because there is room for one answer only
        // and another player's could overwrite it.
        ResumeSavedGameServerTick();
        return true;
    }
    case RESUME_GAME_DATA_S:
        // The first match to arrive is kept. A second copy can come when the host repeated its
        // request after MPPG_RESUME_DATA_WAIT; it is reported as handled but not passed on.
        if (resume.data)
        {
            Note("Server> Ignoring RESUME_GAME_DATA message (fpl: %d size: %dk).", sender, (int)(size / 1024));
            return true;
        }
        // The host unpacks the match before forwarding it, so one that does not inflate to its
        // stated size goes no further. The others get the original message bytes and unpack them
        // themselves.
        if (!SetResumeGameDataFromIncomingMessage(data, size)) return false;
        Note("Server> Sending game data (fpl: %d size: %dk) to non-server players...", sender, (int)(size / 1024));
        return MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, RESUME_GAME_DATA_C, data, size);
    case CANCEL_RESUME_GAME_S:
        Note("Server> Sending cancel resume game to other players...");
        // The host's own part is told as well: the resume is over for all.
        resume.cancelPlayer = (EngInt8)data[0];
        resume.cancelDoesNotWant = data[1];
        resume.cancelError = data[2];
        return MessagesSendMessageFromServerToOtherPlayers(localPlayerNum, CANCEL_RESUME_GAME_C, data, size);
    default:
        return false;
    }
}

// Apart from the turn, these messages leave a mark or the match in resume, and the next client
// tick acts on it. That keeps popups and callbacks out of the message handling for them.
bool MpPreGameControl::ResumeIncomingMessageForClient(EngUInt8 type, const EngUInt8* data, EngUInt32 size)
{
    switch (type)
    {
    case RESUME_GAME_TURN_C:
    {
        const int player = (EngInt8)data[0];
        if (player != localPlayerNum)
        {
            DebugError(ENG_FN, "Bad player num in turn message %d (%d).", player, (int)localPlayerNum);
            return false;
        }
        Note("Client> RESUME_GAME_TURN: pl: %d  pl wants: %d", player, (int)(EngInt8)data[1]);
        if (!Lock()) return false;
        resume.turn = (EngInt8)player;
        resume.requester = (EngInt8)data[1];
        Unlock();
        // On the host this runs the server part again from within its own send; the nextStep set
        // before that send holds it back. The client part then takes the turn at once.
        ResumeSavedGameTick();
        return true;
    }
    case WANT_RESUME_GAME_DATA_C:
        Note("Client> WANT_RESUME_GAME_DATA");
        resume.wantData = 1;
        return true;
    case RESUME_GAME_DATA_C:
        // Protects a match that may already be prepared and reported to the host: replacing it
        // here would free the block behind any pointer given out by GetResumeGameData.
        if (resume.data)
        {
            Note("Client> Ignoring RESUME_GAME_DATA message (fpl: %d size: %dk).", (int)(EngInt8)data[0],
                 (int)(size / 1024));
            return true;
        }
        if (!SetResumeGameDataFromIncomingMessage(data, size)) return false;
        // The match brings its own settings: the host's are asked again.
        gotServerVars = 0;
        Note("Client> RESUME_GAME_GAME: fpl: %d size: %dk.", (int)(EngInt8)data[0], (int)(size / 1024));
        return true;
    case RESUME_GAME_READY_C:
        Note("Client> RESUME_GAME_READY.");
        resume.readyMessage = 1;
        return true;
    case CANCEL_RESUME_GAME_C:
        Note("Client> CANCEL_RESUME_GAME: pl: %d  does_not_want: %d  error: %d", (int)(EngInt8)data[0], (int)data[1],
             (int)data[2]);
        resume.cancelPlayer = (EngInt8)data[0];
        resume.cancelDoesNotWant = data[1];
        resume.cancelError = data[2];
        return true;
    default:
        return false;
    }
}
