/*
 * Keeps two machines playing the same cribbage game by exchanging small messages and checking
 * arriving ones against the current game state. MpSetupAndStartGame has to create the match object
 * before anything can be sent, and MpInitForNewGame clears the shared flags for each game.
 * Outgoing messages pass through MessagesSendMessage, while arriving ones enter at
 * MessagesIncomingMessage and are handed on by id. At a wait point one side sends a WANT id and
 * the other answers READY; both facts land in m_mp_vars, where MpReadyToGoOn reads them. Data that
 * does not fit goes to MpDataCorrupted, which starts a sync.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "CribMpGame.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "GameRegistry.h"

namespace
{
// In seconds, on the scale of eng_main_time.
const double mp_repeat_interval = 1.0;
} // namespace

void Cribbage::MpInit()
{
    m_mp_repeat_time = 0.0;
    m_mp_return_to_menus = 0;
    CribMpSetAddressNotesVerbose(true);
    MpResetSync();
}

// The transport is checked before the old match is destroyed, so a bad one leaves a running match
// alone. After a failed allocation there is no match at all.
bool Cribbage::MpSetupAndStartGame(CribMpTransport* transport)
{
    if (!transport)
    {
        DebugError(ENG_FN, "No cc.");
        return false;
    }
    int local = transport->GetLocalPlayerNum();
    if (local < 0 || local >= transport->GetNumPlayers())
    {
        DebugError(ENG_FN, "Bad local player num %d.", local);
        return false;
    }
    MpDestroyGame();
    // The nothrow form yields null instead of an exception, which lets the failure be reported
    // through the return value.
    m_mp_game = new (std::nothrow) CribMpGame(m_game, this, transport);
    if (!m_mp_game)
    {
        DebugError(ENG_FN, "No memory.");
        return false;
    }
    return true;
}

// Clears all per-game network state, then builds the opponent's possessive name for a network
// game. A missing name returns false, but the state has been cleared by then.
bool Cribbage::MpInitForNewGame()
{
    memset(&m_mp_vars, 0, sizeof(m_mp_vars));
    m_mp_game_over_sent = 0;
    m_mp_opp_game_over_early = 0;
    m_mp_game_over_answered = 0;
    // The empty marker has to be written after the memset, because MpIncomingHandCard takes any
    // other value in slot 2 as the opponent's cut having arrived.
    for (EngUInt8& card : m_mp_vars.OppCutCard)
        card = CRIB_MP_NO_CARD;
    MpDropOppPlays();
    if (!IsNetworkGame()) return true;
    const char* name = MpGetOppName();
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No opp name.");
        return false;
    }
    size_t length = strlen(name);
    // A name ending in s takes only an apostrophe: James gives James', Anna gives Anna's. The
    // check above rules out an empty name, so length - 1 is a valid index.
    const char* format = name[length - 1] == 's' || name[length - 1] == 'S' ? "%s'" : "%s's";
    snprintf(m_mp_vars.OppNamePossessive, sizeof(m_mp_vars.OppNamePossessive), format, name);
    return true;
}

// Also runs when there is no match, since deleting null does nothing. MpSetupAndStartGame relies
// on that for the first game.
void Cribbage::MpDestroyGame()
{
    delete m_mp_game;
    // Nulled at once, so later sends and queries stop at their null checks instead of using the
    // deleted object.
    m_mp_game = nullptr;
    // A return to the menus asked for the game that is gone is not made
    // later, from whatever screen the player has reached by then.
    m_mp_return_to_menus = 0;
    MpEndSync();
    // The records belong to the match that ends here.
    m_mp_records = nullptr;
}

// False means either the client side or no match at all; only the logged error tells the two
// apart.
bool Cribbage::MpIsServer()
{
    if (!m_mp_game)
    {
        DebugError(ENG_FN, "No mp game.");
        return false;
    }
    return m_mp_game->IsServer();
}

_MpPgPlayerInfo* Cribbage::MpGetOppInfo()
{
    if (!m_mp_game)
    {
        DebugError(ENG_FN, "No mp game.");
        return nullptr;
    }
    _MpPgPlayerInfo* info = m_mp_game->GetOppDetails();
    if (!info) DebugError(ENG_FN, "No opp details.");
    return info;
}

// Null when there is no match or no details, so callers have to supply a text of their own.
const char* Cribbage::MpGetOppName()
{
    _MpPgPlayerInfo* info = MpGetOppInfo();
    return info ? info->Name : nullptr;
}

// Carries out a return to the menus that was requested earlier through the flag; without a request
// it does nothing.
void Cribbage::MpTick()
{
    if (!m_mp_return_to_menus) return;
    DebugNoteWithCaller(ENG_FN, "Returning to menus [%d].", m_mp_return_to_menus);
    MpDestroyGame();
    m_mp_return_to_menus = 0;
    // Only the object registered in slot 1 leads the program back to the menu; any other instance
    // just gives up its match.
    if (m_game && m_game->GetCribbage(1) == this) m_game->ReturnToMainMenu();
}

// The common end for messages that do not fit: the two games are brought together again by a sync
// instead of going on apart.
void Cribbage::MpDataCorrupted()
{
    DebugError(ENG_FN, "CRIB_MP>  Data Corruption");
    MpStartSync();
}

// In each pair of flags, element 0 is set when the opponent's READY arrives and element 1 when
// this side has answered the opponent's WANT.
bool Cribbage::MpReadyToGoOn(char want_id)
{
    const _CribbageMpVars& v = m_mp_vars;
    switch (want_id)
    {
    case WANT_CUT_FOR_DEAL_DECK:
        return v.CutForDealerDeckSetUp != 0;
    case WANT_DEAL_DECK:
        return v.DealDeckSetUp != 0;
    // A cut goes on once either side has seen the other ready.
    case WANT_READY_TO_CUT_FOR_DEALER:
        // A step other than 0 means the cut is already under way, so the flags no longer matter.
        return m_vars->CutForDealerStep != 0 || v.ReadyToCutForDealer[0] || v.ReadyToCutForDealer[1];
    case WANT_READY_TO_CUT_DECK:
        return m_vars->CutDeckStep != 0 || v.ReadyToCutDeck[0] || v.ReadyToCutDeck[1];
    case WANT_READY_TO_CUT_FOR_STARTER:
        return m_vars->CutStarterStep != 0 || v.ReadyToCutForStarter[0] || v.ReadyToCutForStarter[1];
    // The deal, the discard, the count and the next deal need both.
    case WANT_READY_TO_DEAL:
        // Needs both the opponent's READY and this side's own answer, so neither side can start
        // while the other is still asking.
        return v.ReadyToDeal[0] && v.ReadyToDeal[1];
    case PLAY_WANT_READY_FOR_DISCARD:
        return v.ReadyToDiscard[0] && v.ReadyToDiscard[1];
    case COUNT_WANT_READY_TO_INIT:
        return v.CountReadyToInit[0] && v.CountReadyToInit[1];
    case COUNT_WANT_READY_TO_COUNT:
        return v.CountReadyToCount[0] && v.CountReadyToCount[1];
    case WANT_READY_TO_RESTART:
        return v.ReadyToRestart[0] && v.ReadyToRestart[1];
    default:
        DebugError(ENG_FN, "Not a wait point %d", want_id);
        return false;
    }
}

// The single way out for messages. It refuses to send without a match, and it keeps targets within
// -1 to 1 and ids within the protocol's range, the same id range the receiving side accepts.
bool Cribbage::MessagesSendMessage(char target, char id, const void* data, unsigned len)
{
    if (!m_mp_game)
    {
        DebugError(ENG_FN, "No mp game.");
        return false;
    }
    if (target < -1 || target > 1 || id < CRIB_MP_FIRST_ID || id > CRIB_MP_LAST_ID)
    {
        DebugError(ENG_FN, "Bad message [%d, %d]", target, id);
        return false;
    }
    return m_mp_game->SendMessageToPlayer(target, id, data, len, 0);
}

// The id is the whole message. The receiver insists on length 0 for these, so no data may be added
// here.
void Cribbage::MpSendIdMessage(char id)
{
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> OUT> ID [%s]", MpGetIdName(id));
    MessagesSendMessage(-1, id, nullptr, 0);
}

void Cribbage::MpSendIdMessageEverySecond(char id)
{
    // One repeat time serves every request, so at most one goes out a second.
    if (!EngDue(m_mp_repeat_time)) return;
    // A request sent at 10.0 blocks the next until 11.0. One with another id at 10.4 is dropped,
    // not queued, so a waiting caller has to keep calling.
    m_mp_repeat_time = eng_main_time + mp_repeat_interval;
    MpSendIdMessage(id);
}

void Cribbage::MpSendGameOver()
{
    // Once: the channel delivers it, and an opponent not over yet keeps it.
    if (m_mp_game_over_sent) return;
    // Marked before sending, so the message is not tried again even if the send fails.
    m_mp_game_over_sent = 1;
    MpSendIdMessage(GAME_OVER);
}

// Takes up a game over that arrived before this side had finished. It returns true just once,
// because setting OppGameOver makes the next call fail the first test.
bool Cribbage::MpTakeEarlyGameOver()
{
    if (m_mp_vars.OppGameOver || !m_mp_opp_game_over_early || !m_gen->GameOver) return false;
    // The stored value is the sender plus 1, which keeps 0 free to mean that nothing came early.
    DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> Game Over [p:%d].", m_mp_opp_game_over_early - 1);
    m_mp_vars.OppGameOver = 1;
    return true;
}

// Hands out the stored array itself, not a copy, so a later MpSetDeck changes what the caller
// sees. The count pointer may be null.
EngUInt8* Cribbage::MpGetDeck(EngUInt8* num_cards)
{
    if (num_cards) *num_cards = m_mp_deck_num_cards;
    return m_mp_deck;
}

// Limits the count to 0 through MSG_DECK_NUM_SLOTS and clears the whole array first, so no cards
// of a longer earlier deck remain behind the new ones.
void Cribbage::MpSetDeck(const EngUInt8* cards, int num_cards)
{
    if (num_cards < 0) num_cards = 0;
    if (num_cards > MSG_DECK_NUM_SLOTS) num_cards = MSG_DECK_NUM_SLOTS;
    memset(m_mp_deck, 0, sizeof(m_mp_deck));
    if (cards) memcpy(m_mp_deck, cards, (size_t)num_cards);
    m_mp_deck_num_cards = (EngUInt8)num_cards;
}

// Kind 1 is the deck for the dealer cut and kind 2 the one for the deal. The stored deck is what
// goes out, so it has to be filled beforehand.
void Cribbage::MpSendDeck(char kind)
{
    _MsgDeck deck;
    deck.Kind = kind;
    deck.NumCards = m_mp_deck_num_cards;
    // All slots are copied whatever the count, as the message has one fixed size that the receiver
    // checks.
    memcpy(deck.Cards, m_mp_deck, sizeof(deck.Cards));
    MessagesSendMessage(-1, DECK, &deck, sizeof(deck));
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> OUT> Sent opp deck [%d, %d]", deck.NumCards, kind);
}

void Cribbage::MpSendCutPos(float x)
{
    EngUInt8 data[MSG_CUT_POS_SIZE];
    MsgCutPosWrite(x, data);
    MessagesSendMessage(-1, CUT_POS, data, sizeof(data));
}

void Cribbage::MpSendCutCard(char position, char which)
{
    // The position travels first and the cut second; the receiver reads the bytes in this order.
    EngUInt8 data[MSG_CUT_CARD_SIZE] = {(EngUInt8)position, (EngUInt8)which};
    MessagesSendMessage(-1, CUT_CARD, data, sizeof(data));
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> OUT> Sent cut card [%d, %d]", position, which);
}

// Kind 2 marks a card laid away to the crib and kind 0 a card played; the receiver sorts them by
// it.
void Cribbage::MpSendHandCard(char suit, char rank, char kind)
{
    EngUInt8 data[MSG_HAND_CARD_SIZE] = {(EngUInt8)suit, (EngUInt8)rank, (EngUInt8)kind};
    MessagesSendMessage(-1, HAND_CARD, data, sizeof(data));
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> OUT> HandCard [%d, %d, %d]", suit, rank, kind);
}

void Cribbage::MpSendCountLine(char crib, char line_num, char kind, char num_cards, char card0, char card1, char card2,
                               char card3, char card4, char points, char muggins)
{
    // The values are matched to the members of _MsgCountLine by position, so a change of order
    // there has to be repeated here.
    _MsgCountLine line = {crib, line_num, kind, num_cards, {card0, card1, card2, card3, card4}, points, muggins};
    EngUInt8 data[MSG_COUNT_LINE_SIZE];
    MsgCountLineWrite(&line, data);
    MessagesSendMessage(-1, COUNT_LINE, data, sizeof(data));
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> OUT> CountLine [crib:%d, line_num:%d, type:%d, muggins:%d]", crib, line_num,
                        kind, muggins);
}

// Each case checks the length before it reads a byte, then hands the content on. A malformed
// message starts a sync, whereas an id outside the range is only logged and refused.
bool Cribbage::MessagesIncomingMessage(char sender, char target, char id, const void* data, unsigned len)
{
    if (id < CRIB_MP_FIRST_ID || id > CRIB_MP_LAST_ID)
    {
        DebugError(ENG_FN, "Unexpected message from player %d to %d: %d (len:%lu)", sender, target, id,
                   (unsigned long)len);
        return false;
    }
    const EngUInt8* in = (const EngUInt8*)data;
    // Missing data is acceptable only for a message of length 0.
    bool ok = in != nullptr || len == 0;
    switch (id)
    {
    case DECK:
        ok = ok && len == MSG_DECK_SIZE;
        if (ok)
        {
            _MsgDeck deck;
            // Copied into a local struct, so nothing depends on how the received bytes are
            // aligned.
            memcpy(&deck, in, sizeof(deck));
            MpIncomingDeck(&deck);
        }
        break;
    case CUT_POS:
        ok = ok && len == MSG_CUT_POS_SIZE;
        if (ok) CutIncomingMpOpponentCutPos(MsgCutPosRead(in));
        break;
    case CUT_CARD:
        ok = ok && len == MSG_CUT_CARD_SIZE;
        if (ok)
        {
            DebugNoteWithCaller(ENG_FN, "CRIB_MP> IN>  Cut card [%d, %d]", (EngInt8)in[0], (EngInt8)in[1]);
            // The handler takes which cut first and the position second, the reverse of the order
            // in the message.
            CutIncomingMpOpponentCutCard((char)in[1], (char)in[0]);
        }
        break;
    case HAND_CARD:
        ok = ok && len == MSG_HAND_CARD_SIZE;
        if (ok)
        {
            // Reading the bytes as signed turns 255 into -1, which the range check in
            // MpIncomingHandCard then rejects.
            _MsgHandCard card = {(EngInt8)in[0], (EngInt8)in[1], (EngInt8)in[2]};
            MpIncomingHandCard(&card);
        }
        break;
    case COUNT_LINE:
    {
        _MsgCountLine line;
        ok = ok && MsgCountLineRead(in, len, &line);
        if (ok)
        {
            DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> CountLine [crib:%d, line_num:%d, type:%d]", line.Crib,
                                line.LineNum, line.Kind);
            CountIncomingMpOpponentCountLine(&line);
        }
        break;
    }
    case GAME_STATE:
        // An empty message is passed on as null, and the handler's own verdict replaces the check
        // made above.
        ok = MpIncomingGameStateFromServer(len ? in : nullptr, len);
        break;
    default:
        ok = len == 0;
        if (ok) MpIncomingIdMessage(sender, target, id);
        break;
    }
    if (!ok)
    {
        // The peer does not send a move twice: a message that cannot be used
        // leaves the two games apart until they are brought together again.
        DebugError(ENG_FN, "Problem in message [id = %d, len = %lu]", id, (unsigned long)len);
        MpDataCorrupted();
    }
    // True means the message was well formed. A handler may still have found its content unfit for
    // the current state and started a sync itself.
    return ok;
}

// A WANT that comes at the wrong moment gets no answer, which costs nothing because requests can
// be repeated. Muggins and counting messages that come at the wrong moment start a sync, except
// for late ones that are known to be harmless.
void Cribbage::MpIncomingIdMessage(char sender, char, char id)
{
    if (!IsNetworkGame()) return;
    const _GameVars& p = *m_vars;
    _CribbageMpVars& v = m_mp_vars;
    DebugNoteWithCaller(ENG_FN, "CRIB_MP> IN>  CIM: %s  [PS:%d]  [PDCS:%d] [CS:%d]", MpGetIdName(id), p.GameState,
                        p.DiscardStep, p.CountState);
    // Answers a WANT with its READY and notes the answer as sent.
    auto answer = [this](char ready_id, EngUInt8* sent)
    {
        MpSendIdMessage(ready_id);
        *sent = 1;
    };
    switch (id)
    {
    case WANT_CUT_FOR_DEAL_DECK:
        // Until this side has a deck itself the request stays unanswered; a repeated request just
        // gets the same deck again.
        if (v.CutForDealerDeckSetUp)
        {
            DebugNoteWithCaller(ENG_FN, "WANT_CUT_FOR_DEAL_DECK => SENDING DECK");
            MpSendDeck(1);
        }
        break;
    case WANT_READY_TO_CUT_FOR_DEALER:
        if (p.GameState == GS_CUT_FOR_DEALER && p.CutForDealerStep == 0)
            answer(READY_TO_CUT_FOR_DEALER, &v.ReadyToCutForDealer[1]);
        break;
    case READY_TO_CUT_FOR_DEALER:
        if (p.GameState == GS_CUT_FOR_DEALER) v.ReadyToCutForDealer[0] = 1;
        break;
    case WANT_READY_TO_RESTART:
        if (p.GameState == GS_NEXT_DEAL) answer(READY_TO_RESTART, &v.ReadyToRestart[1]);
        break;
    case READY_TO_RESTART:
        if (p.GameState == GS_NEXT_DEAL) v.ReadyToRestart[0] = 1;
        break;
    case WANT_DEAL_DECK:
        if (p.GameState == GS_NEXT_DEAL && v.DealDeckSetUp)
        {
            DebugNoteWithCaller(ENG_FN, "RESTARTING - SENDING DEAL DECK AS REQUESTED");
            MpSendDeck(2);
        }
        else if (p.GameState == GS_COUNT && p.CountState == CS_WAITING_FOR_MP_OPP)
        {
            DebugNoteWithCaller(ENG_FN, "Got want deck while counting and waiting for mp");
            // An opponent asking for the next deal's deck has left the count behind, so the wait
            // ends as if it had declined to call muggins.
            CountIncomingPlayerCallingMuggins(0);
        }
        break;
    case WANT_READY_TO_CUT_DECK:
        // Also answered from the deal: this side may have cut and moved on while the opponent
        // still waits, and without the answer it would be stuck there.
        if (p.GameState == GS_CUT_DECK || p.GameState == GS_DEAL) answer(READY_TO_CUT_DECK, &v.ReadyToCutDeck[1]);
        break;
    case READY_TO_CUT_DECK:
        if (p.GameState == GS_CUT_DECK && p.CutDeckStep == 0) v.ReadyToCutDeck[0] = 1;
        break;
    case WANT_READY_TO_DEAL:
        if (p.GameState == GS_DEAL) answer(READY_TO_DEAL, &v.ReadyToDeal[1]);
        break;
    case READY_TO_DEAL:
        if (p.GameState == GS_DEAL) v.ReadyToDeal[0] = 1;
        break;
    case PLAY_WANT_READY_FOR_DISCARD:
        if (p.GameState == GS_DISCARD && p.DiscardStep == 2) answer(PLAY_READY_TO_DISCARD, &v.ReadyToDiscard[1]);
        break;
    case PLAY_READY_TO_DISCARD:
        if (p.GameState == GS_DISCARD && p.DiscardStep == 2) v.ReadyToDiscard[0] = 1;
        break;
    case WANT_READY_TO_CUT_FOR_STARTER:
        if (p.GameState == GS_CUT_STARTER && p.CutStarterStep == 0)
            answer(READY_TO_CUT_FOR_STARTER, &v.ReadyToCutForStarter[1]);
        break;
    case READY_TO_CUT_FOR_STARTER:
        if (p.GameState == GS_CUT_STARTER && p.CutStarterStep == 0) v.ReadyToCutForStarter[0] = 1;
        break;
    case COUNT_WANT_READY_TO_INIT:
        if (p.GameState == GS_COUNT && p.CountState >= 0) answer(COUNT_READY_TO_INIT, &v.CountReadyToInit[1]);
        break;
    case COUNT_READY_TO_INIT:
        if (p.GameState == GS_COUNT && p.CountState >= 0) v.CountReadyToInit[0] = 1;
        break;
    case COUNT_WANT_READY_TO_COUNT:
        if (p.GameState == GS_COUNT && p.CountState == CS_HANDS_SORTED)
            answer(COUNT_READY_TO_COUNT, &v.CountReadyToCount[1]);
        break;
    case COUNT_READY_TO_COUNT:
        if (p.GameState == GS_COUNT && p.CountState == CS_HANDS_SORTED) v.CountReadyToCount[0] = 1;
        break;
    case COUNT_PLAYER_CALLING_MUGGINS:
        if (p.GameState == GS_COUNT)
            CountIncomingPlayerCallingMuggins(1);
        else
        {
            DebugError(ENG_FN, "Communication Error [muggins not expected]");
            MpDataCorrupted();
        }
        break;
    case COUNT_PLAYER_NOT_CALLING_MUGGINS:
        // The opponent's answer can arrive after this side has gone on to the next deal. There it
        // no longer matters, so it is noted and dropped instead of causing a sync.
        if (p.GameState == GS_COUNT)
            CountIncomingPlayerCallingMuggins(0);
        else if (p.GameState == GS_NEXT_DEAL)
            DebugNoteWithCaller(ENG_FN, "Ignoring player not calling muggins message while restarting.");
        else
        {
            DebugError(ENG_FN, "Communication Error [muggins not expected]");
            MpDataCorrupted();
        }
        break;
    case COUNT_PLAYER_CALLING_MUGGINS_ACK:
        if (p.GameState == GS_COUNT)
            CountIncomingPlayerCallingMugginsAck();
        else
        {
            DebugError(ENG_FN, "Communication Error [muggins ack not expected]");
            MpDataCorrupted();
        }
        break;
    // Request and acknowledgement share one handler, which tells them apart by the id.
    case COUNT_MUGGINS_DONE_REQ:
    case COUNT_MUGGINS_DONE_ACK:
        if (p.GameState == GS_COUNT)
            CountIncomingMugginsDone(id);
        else if (p.GameState == GS_NEXT_DEAL)
            DebugNoteWithCaller(ENG_FN, "Ignoring muggins done while restarting.");
        else
        {
            DebugError(ENG_FN, "Not expected muggins done [%d]", p.GameState);
            MpDataCorrupted();
        }
        break;
    case COUNT_DONE_COUNTING:
        // Valid only while this side waits for the opponent; it moves the count straight to its
        // next stage.
        if (p.GameState == GS_COUNT && p.CountState == CS_WAITING_FOR_MP_OPP)
            m_vars->CountState = CS_PLAYER_COUNT2;
        else
        {
            DebugError(ENG_FN, "Communication Error [not expected]");
            MpDataCorrupted();
        }
        break;
    case NEED_SYNC:
        MpSyncIncomingNeedSyncMessage(sender);
        break;
    case GOT_GAME_STATE:
        // Only the server acts on this id, and only the client on SYNC_DONE below. In the wrong
        // role both are logged without starting another sync.
        if (MpIsServer())
            MpSyncIncomingGotGameStateMessage(sender);
        else
            DebugNoteWithCaller(ENG_FN, "server prob [%d %d]", id, sender);
        break;
    case SYNC_DONE:
        if (!MpIsServer())
            MpSyncIncomingSyncDoneMessage();
        else
            DebugNoteWithCaller(ENG_FN, "server prob [%d %d]", id, sender);
        break;
    case GAME_OVER:
        MpIncomingGameOver(sender);
        break;
    default:
        DebugError(ENG_FN, "Communication Error [unknown id %d]", id);
        MpDataCorrupted();
        break;
    }
}

// Takes a deck only when its kind fits the current state. One that comes at another time is
// dropped without a sync, as the side that needs it can ask again.
void Cribbage::MpIncomingDeck(const _MsgDeck* deck)
{
    DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> Got deck [%d, %d]", deck->NumCards, deck->Kind);
    if (!IsNetworkGame()) return;
    _CribbageMpVars& v = m_mp_vars;
    if (deck->Kind == 1 && m_vars->GameState == GS_CUT_FOR_DEALER)
    {
        // A repeated deck is only noted and then replaces the one already held.
        if (v.CutForDealerDeckSetUp)
            DebugNoteWithCaller(ENG_FN, "Warning: already got a cut for deal deck");
        else
            DebugNoteWithCaller(ENG_FN, "Got cut for deal deck");
    }
    else if (deck->Kind == 2 && m_vars->GameState == GS_NEXT_DEAL)
    {
        if (v.DealDeckSetUp)
            DebugNoteWithCaller(ENG_FN, "Warning: already got a deal deck");
        else
            DebugNoteWithCaller(ENG_FN, "Got deal deck");
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "Got a deck [type:%d] when state: %d", deck->Kind, m_vars->GameState);
        return;
    }
    // Checked before the loop, which would otherwise read past the end of the card array.
    if (deck->NumCards > MSG_DECK_NUM_SLOTS)
    {
        DebugError(ENG_FN, "Invalid num cards passed in (%d)", deck->NumCards);
        MpDataCorrupted();
        return;
    }
    // Every card is checked before the deck is taken, so a bad one leaves the
    // deck as it was.
    for (int i = 0; i < deck->NumCards; i++)
    {
        // Undoes suit x 20 + rank: 51 is suit 2, rank 11. A byte of 80 fails as suit 4, and 20
        // fails as rank 0.
        int suit = deck->Cards[i] / 20, rank = deck->Cards[i] % 20;
        if (suit > 3)
        {
            DebugError(ENG_FN, "Invalid suit received [%d:%d])", i, suit);
            MpDataCorrupted();
            return;
        }
        if (rank < 1 || rank > 13)
        {
            DebugError(ENG_FN, "Invalid rank received [%d:%d])", i, rank);
            MpDataCorrupted();
            return;
        }
    }
    // The flag is raised only after the cards are stored, because it is what lets the game go on
    // with them.
    MpSetDeck(deck->Cards, deck->NumCards);
    if (deck->Kind == 1)
        v.CutForDealerDeckSetUp = 1;
    else
        v.DealDeckSetUp = 1;
}

// Sorts an opponent's card into one of three places: the crib cards, the slot for the next play,
// or the queue behind that slot. What is allowed depends on the game state and the card's kind.
void Cribbage::MpIncomingHandCard(const _MsgHandCard* card)
{
    if (!IsNetworkGame()) return;
    _CribbageMpVars& v = m_mp_vars;
    const _GameVars& p = *m_vars;
    if (card->Suit < 0 || card->Suit > 3 || card->Rank < 1 || card->Rank > 13)
    {
        DebugError(ENG_FN, "Communication Error [bad card %d:%d]", card->Suit, card->Rank);
        MpDataCorrupted();
        return;
    }
    DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> HandCard [%d, %d, %d] [PS:%d] [PLS:%d]", card->Suit, card->Rank,
                        card->Kind, p.GameState, p.PlayStep);
    // Both the marker and 0 mean an empty slot, since real ranks start at 1.
    bool waiting = v.OppCardRank != CRIB_MP_NO_CARD && v.OppCardRank != 0;
    if (p.GameState == GS_DISCARD)
    {
        if (card->Kind == 2)
        {
            // Only two cards go to the crib from each side.
            if (v.NumOppCribCards >= 2)
            {
                DebugError(ENG_FN, "Communication Error [discards=%d]", v.NumOppCribCards);
                MpDataCorrupted();
                return;
            }
            v.OppCribCards[v.NumOppCribCards][0] = (EngUInt8)card->Suit;
            v.OppCribCards[v.NumOppCribCards][1] = (EngUInt8)card->Rank;
            v.NumOppCribCards++;
            return;
        }
        // During the discard a card of kind 0 is the opponent's first play arriving early. It
        // passes through to the slot at the end and is kept for the play.
        if (card->Kind != 0)
        {
            DebugError(ENG_FN, "Communication Error [deal_hand=%d]", card->Kind);
            MpDataCorrupted();
            return;
        }
        if (waiting)
        {
            DebugError(ENG_FN, "Communication Error [discard, already have run card]");
            MpDataCorrupted();
            return;
        }
    }
    else if (p.GameState == GS_PLAY)
    {
        if (card->Kind != 0)
        {
            DebugError(ENG_FN, "Communication Error [incoming card is a deal hand (%d)]", card->Kind);
            MpDataCorrupted();
            return;
        }
        if (waiting)
        {
            // The opponent plays on while this side cannot (a go, or no cards
            // left); those plays wait in order behind the first. More than the
            // opponent still holds is a fault.
            const int held = m_gen_class->GetGroup(GEN_GROUP_C_HAND)->num_cards;
            // The 2 counts the play in the slot and the one arriving now. With 3 cards held and 1
            // queued, 1 + 2 = 3 is accepted; with 2 queued, 4 exceeds 3 and is refused.
            if (m_mp_num_later_plays >= (int)(sizeof(m_mp_later_plays) / sizeof(m_mp_later_plays[0])) ||
                m_mp_num_later_plays + 2 > held)
            {
                DebugNoteWithCaller(ENG_FN, "Plays waiting: %d behind the first, %d held.", m_mp_num_later_plays, held);
                DebugError(ENG_FN, "Communication Error [already have run card]");
                MpDataCorrupted();
                return;
            }
            m_mp_later_plays[m_mp_num_later_plays][0] = (EngUInt8)card->Suit;
            m_mp_later_plays[m_mp_num_later_plays][1] = (EngUInt8)card->Rank;
            m_mp_num_later_plays++;
            return;
        }
    }
    // The opponent leads once its own cut for the starter is done, and a
    // slower machine may still be turning the starter here: from the
    // opponent's cut on, the lead is kept for the play.
    else if (p.GameState == GS_CUT_STARTER && (p.CutStarterStep >= 5 || v.OppCutCard[2] != CRIB_MP_NO_CARD))
        DebugNoteWithCaller(ENG_FN, "Got hand card while doing cut for starter.");
    else
    {
        // Any other state has no use for a card, so the two games must have drifted apart.
        DebugError(ENG_FN, "Communication Error [PS=%d CFDS=%d CDS=%d CFSS=%d AO:%d]", p.GameState, p.CutForDealerStep,
                   p.CutDeckStep, p.CutStarterStep, 0);
        MpDataCorrupted();
        return;
    }
    // Reached only by cards that are to be played; crib cards and queued plays have returned
    // above. MpTakeOppPlay collects the card from here.
    v.OppCardRank = (EngUInt8)card->Rank;
    v.OppCardSuit = (EngUInt8)card->Suit;
}

// The rank alone marks the slot as empty, and the queue is emptied by its count, so its old bytes
// may stay.
void Cribbage::MpDropOppPlays()
{
    m_mp_vars.OppCardRank = CRIB_MP_NO_CARD;
    m_mp_vars.OppCardSuit = 0;
    m_mp_num_later_plays = 0;
}

// Hands over the oldest waiting play and moves the next queued one into the slot. On false the two
// outputs are left untouched, so the caller must test the result first.
bool Cribbage::MpTakeOppPlay(int* suit, int* rank)
{
    _CribbageMpVars& v = m_mp_vars;
    if (v.OppCardRank == CRIB_MP_NO_CARD || v.OppCardRank == 0) return false;
    *suit = v.OppCardSuit;
    *rank = v.OppCardRank;
    v.OppCardRank = CRIB_MP_NO_CARD;
    v.OppCardSuit = 0;
    if (m_mp_num_later_plays > 0)
    {
        v.OppCardSuit = m_mp_later_plays[0][0];
        v.OppCardRank = m_mp_later_plays[0][1];
        // Lowered before the move, so it gives the number of plays still to shift. With two
        // queued, the first goes to the slot and one entry moves to the front; with one queued,
        // nothing is moved.
        m_mp_num_later_plays--;
        memmove(m_mp_later_plays, m_mp_later_plays + 1, sizeof(m_mp_later_plays[0]) * m_mp_num_later_plays);
    }
    return true;
}

// Handles three cases: a repeat after the opponent's game over is known, one that comes before
// this side has finished, and the normal one where both are over.
void Cribbage::MpIncomingGameOver(char sender)
{
    if (m_mp_vars.OppGameOver)
    {
        // The opponent sends again only when it has not had ours: answer once,
        // so two repeats can never keep each other going.
        if (m_mp_game_over_answered) return;
        m_mp_game_over_answered = 1;
        DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> Ignoring incoming game over message [p:%d]", sender);
        // The answer goes out directly, because MpSendGameOver would hold it back once this side
        // has already sent its own.
        if (m_gen->GameOver) MpSendIdMessage(GAME_OVER);
    }
    else if (!m_gen->GameOver)
    {
        // Kept for when this side's game is over: the opponent sends it once.
        if (m_mp_opp_game_over_early) return;
        // Stored as the sender plus 1, so player 0 gives 1 and still counts as set;
        // MpTakeEarlyGameOver picks it up later.
        m_mp_opp_game_over_early = (char)(sender + 1);
        DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> Ignoring incoming game over as not ready yet [p:%d].", sender);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "CRIB_MP>  IN> Game Over [p:%d].", sender);
        m_mp_vars.OppGameOver = 1;
    }
}
