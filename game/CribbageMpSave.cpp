/*
 * Saves a network cribbage match as one flat byte record and rebuilds a running game from such a
 * record. The record holds a compact game, the multiplayer variables and the match settings, one
 * behind the other. Saving is refused unless the game stands at a check point, and loading puts
 * the record through the same test before it changes the game. The loaded record goes into the
 * shared buffer m_mp_saved_game; on the side that is not host the two seats are then exchanged,
 * the result is saved again, and the current step is started afresh.
 */
#include <cstddef>
#include <cstring>
#include <new>

#include "CribMpMatchRecords.h"
#include "CribMpSavedGame.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "GameRegistry.h"
#include "GenSave.h"

// The code below casts addresses inside a byte buffer to this type and to its card groups. With an
// alignment above 1 such a cast could yield a misaligned pointer.
static_assert(alignof(_GenCompact) == 1, "the compact record is plain bytes");
// Each section must end exactly where the next begins. If one of these structs grows and the
// offsets stay, the build stops here instead of letting one section overwrite the next.
static_assert(CRIB_MP_SAVED_GAME_GEN + sizeof(_GenCompact) == CRIB_MP_SAVED_GAME_MP_VARS &&
                  CRIB_MP_SAVED_GAME_MP_VARS + sizeof(_CribbageMpVars) == CRIB_MP_SAVED_GAME_MATCH &&
                  CRIB_MP_SAVED_GAME_MATCH + MP_GAME_VARS_SIZE == CRIB_MP_SAVED_GAME_SIZE,
              "saved match layout");

namespace
{
// Where a record may be made and a game rebuilt: at the start of a step,
// where both programs wait for each other and nothing is in flight.
bool IsSafeCheckPoint(EngInt32 state, EngInt8 cut_for_dealer, EngInt8 cut_deck, EngInt8 deal_counter, EngInt32 discard,
                      EngInt32 play_run, EngInt32 count)
{
    // The state decides which step value counts; the others are ignored, so a stale discard step
    // does not block a save during the deal. Saving and loading both ask here, and a new accepted
    // value also needs a matching way to resume in MpRestartCurrentStep.
    switch (state)
    {
    case GS_CUT_FOR_DEALER:
        // Either value resumes the same way, since the restart sets CutForDealerStep back to 0.
        return cut_for_dealer == 0 || cut_for_dealer == 13;
    case GS_CUT_DECK:
        return cut_deck == 0;
    case GS_DEAL:
        // The deck as the cut left it, no card dealt yet.
        return deal_counter == 0;
    case GS_DISCARD:
        return discard == 0;
    case GS_PLAY:
        // On resuming, 0 starts a new round, while 2 and 3 carry on the run that is already on the
        // table.
        return play_run == 0 || play_run == 2 || play_run == 3;
    case GS_COUNT:
        return count == CS_INIT || count == CS_HANDS_SORTED;
    default:
        // A state without a restart branch is refused, so no record is made that could not be
        // resumed.
        return false;
    }
}

// Offsets of the game vars' fields in a saved match.
#define SAVED_VARS(field) ((int)(CRIB_MP_SAVED_GAME_GEN + offsetof(_GenHeader, Vars) + offsetof(_GameVars, field)))

// Points into the record itself, so the result lives no longer than the buffer. The index is not
// checked here: callers keep it from 0 to GEN_NUM_GROUPS - 1. Group 2, for example, starts two
// compact groups past the start of Groups.
const _CardGroupCompact* SavedGroup(const EngUInt8* record, int group)
{
    return (const _CardGroupCompact*)(record + CRIB_MP_SAVED_GAME_GEN + offsetof(_GenCompact, Groups) +
                                      sizeof(_CardGroupCompact) * group);
}

template <typename T> void Exchange(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

// Turns a side number around: 0 becomes 1 and 1 becomes 0. Other values, such as -1, stay as they
// are, so a field that names neither side keeps its meaning.
void Toggle(EngInt8* value)
{
    if (*value == 0 || *value == 1) *value = (EngInt8)(1 - *value);
}

// Two groups exchange their cards; each keeps its own name and place on the
// table. Without room for the copies both stay as they are.
void ExchangeGroupCards(Cards* cards, CardGroup* a, CardGroup* b)
{
    // The cards travel through compact copies, and the groups themselves are written only in the
    // last two calls. That is why either allocation may fail without leaving a group half changed.
    std::unique_ptr<_CardGroupCompact[]> copies(new (std::nothrow) _CardGroupCompact[2]);
    if (!copies)
    {
        DebugError(ENG_FN, "No memory.");
        return;
    }
    a->FillCompactCardGroup(&copies[0], 0);
    b->FillCompactCardGroup(&copies[1], 0);
    // Only the two header entries from CARDGROUP_COMPACT_NUM_CARDS on change places. The rest of
    // each header goes back to the group it came from.
    for (int i = 0; i < 2; i++)
        Exchange(copies[0].Header[CARDGROUP_COMPACT_NUM_CARDS + i], copies[1].Header[CARDGROUP_COMPACT_NUM_CARDS + i]);
    std::unique_ptr<_CardCompact[]> slots(new (std::nothrow) _CardCompact[CARDGROUP_MAX_CARDS]);
    if (!slots)
    {
        DebugError(ENG_FN, "No memory.");
        return;
    }
    memcpy(slots.get(), copies[0].Cards, sizeof(copies[0].Cards));
    memcpy(copies[0].Cards, copies[1].Cards, sizeof(copies[0].Cards));
    memcpy(copies[1].Cards, slots.get(), sizeof(copies[1].Cards));
    a->SetupFromCompactCardGroup(cards, &copies[0], 0, 1);
    b->SetupFromCompactCardGroup(cards, &copies[1], 0, 1);
}
} // namespace

// Never returns null: without a records object, or while that has no match record, the pre-game
// settings stand in.
const _MpGameVars* Cribbage::MpMatchSettings()
{
    if (m_mp_records)
        if (const _MpGameVars* vars = m_mp_records->GetMatchRecord()) return vars;
    return &m_mp_pre_game;
}

// Builds the record in m_mp_saved_game and, if write_file is set, hands it to the match records.
// True means the record was made and, where asked for, also written. The refusals at a bad moment
// come before the buffer is touched, so an earlier record survives them.
bool Cribbage::MpSaveCurrentGame(char write_file)
{
    if (!IsNetworkGame()) return false;
    const _GameVars& v = *m_vars;
    if (m_gen->GameOver || (m_cards && m_cards->IsAnimating()))
    {
        DebugNoteWithCaller(ENG_FN, "Not a good time (A) (go:%d)", m_gen->GameOver);
        return false;
    }
    if (!IsSafeCheckPoint(v.GameState, v.CutForDealerStep, v.CutDeckStep, v.DealCounter, v.DiscardStep, v.PlayStep,
                          v.CountState))
    {
        DebugNoteWithCaller(ENG_FN, "Not a good time (B) (ps:%d cds:%d cdks: %d pdcs:%d prs:%d cs:%d)", v.GameState,
                            v.CutForDealerStep, v.CutDeckStep, v.DiscardStep, v.PlayStep, v.CountState);
        return false;
    }
    if (!m_mp_saved_game) m_mp_saved_game.reset(new (std::nothrow) EngUInt8[CRIB_MP_SAVED_GAME_SIZE]);
    if (!m_mp_saved_game)
    {
        DebugError(ENG_FN, "No memory.");
        return false;
    }
    EngUInt8* record = m_mp_saved_game.get();
    // The buffer is reused from save to save, so it is cleared first: bytes that no section fills
    // are then zero and not left over from an earlier record.
    memset(record, 0, CRIB_MP_SAVED_GAME_SIZE);
    m_gen_class->FillCompactGen(m_gen, (_GenCompact*)(record + CRIB_MP_SAVED_GAME_GEN));
    CribbageMpVarsWrite(&m_mp_vars, record + CRIB_MP_SAVED_GAME_MP_VARS);
    MpGameVarsStore(MpMatchSettings(), record + CRIB_MP_SAVED_GAME_MATCH);
    // This lands on the first bytes of the compact game, so it must follow FillCompactGen, which
    // would otherwise overwrite it. MpVerifySavedGameOkCB looks for this value.
    EngBytesPutFloat(record, CRIB_MP_SAVED_GAME_GEN, CRIB_MP_SAVED_GEN_VERSION);
    EngBytesPutUInt32(record, CRIB_MP_SAVED_GAME_RECORD_VERSION, CRIB_MP_SAVED_GAME_VERSION);
    if (!write_file) return true;
    // The record in memory is complete at this point, although the result is false because nothing
    // was written.
    if (!m_mp_records)
    {
        DebugNoteWithCaller(ENG_FN, "No match records to save to.");
        return false;
    }
    // A write that failed is reported as such: the file then still holds the
    // last good record, not this one.
    return m_mp_records->SaveCurrentGame(record, CRIB_MP_SAVED_GAME_SIZE);
}

// Writes the record once per deal and state, however often it is called.
void Cribbage::MpSaveDealCheckPoint()
{
    if (!IsNetworkGame() || m_gen->GameOver || (m_cards && m_cards->IsAnimating())) return;
    const _GameVars& v = *m_vars;
    // Deal and state are packed into one number: deal 3 in state s gives 48 + s. Two deals stay
    // distinct as long as state values lie between 0 and 15.
    const EngInt32 point = v.DealIndex * 16 + v.GameState;
    if (point == m_mp_deal_check_point) return;
    // The point is remembered only after a successful save, so a refused or failed one is tried
    // again on the next call.
    if (MpSaveCurrentGame(1)) m_mp_deal_check_point = point;
}

bool Cribbage::MpVerifySavedGameOkCB(void*, const void* data, EngUInt32 size)
{
    // The size comes first, because the reads below use fixed offsets and rely on a full record.
    if (!data || size != CRIB_MP_SAVED_GAME_SIZE)
    {
        DebugError(ENG_FN, "Invalid data size %lu", (unsigned long)size);
        return false;
    }
    const EngUInt8* record = (const EngUInt8*)data;
    const EngUInt32 version = EngBytesGetUInt32(record, CRIB_MP_SAVED_GAME_RECORD_VERSION);
    if (version != CRIB_MP_SAVED_GAME_VERSION)
    {
        DebugError(ENG_FN, "Invalid version %lu", (unsigned long)version);
        return false;
    }
    const float gen_version = EngBytesGetFloat(record, CRIB_MP_SAVED_GAME_GEN);
    // A float is compared with a tolerance, not bit by bit.
    if (!EngMiscAreFloatsNearlyEqual(gen_version, CRIB_MP_SAVED_GEN_VERSION))
    {
        DebugError(ENG_FN, "Invalid gen version %f", gen_version);
        return false;
    }
    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        if (!CardGroup_IsCompactCardGroupOK(SavedGroup(record, g)))
        {
            DebugError(ENG_FN, "Corrupted saved game.");
            return false;
        }
    return true;
}

// Works directly on the caller's buffer, which must hold exactly one record; to_network gives the
// direction.
bool Cribbage::MpConvertSavedGameCB(void*, void* data, EngUInt32 size, bool to_network)
{
    if (!data || size != CRIB_MP_SAVED_GAME_SIZE)
    {
        DebugError(ENG_FN, "Invalid data size %lu", (unsigned long)size);
        return false;
    }
    return CribMpSavedGameConvert((EngUInt8*)data, size, to_network);
}

// Rebuilds the game from a record seen from the host's seat. With check_only set it reports
// whether the record would be accepted and leaves the running game alone. Otherwise the order
// matters: the compact game is set up, the seats are exchanged if needed, the multiplayer
// variables follow, and only then is the step restarted.
bool Cribbage::MpStartGameFromSavedGameCB(bool as_host, const void* data, EngUInt32 size, bool check_only)
{
    if (!data || size != CRIB_MP_SAVED_GAME_SIZE)
    {
        DebugError(ENG_FN, "Invalid data size");
        return false;
    }
    const EngUInt8* in = (const EngUInt8*)data;
    const EngInt32 state = EngBytesGetInt32(in, SAVED_VARS(GameState));
    const EngInt8 cut_for_dealer = (EngInt8)in[SAVED_VARS(CutForDealerStep)];
    const EngInt8 cut_deck = (EngInt8)in[SAVED_VARS(CutDeckStep)];
    const EngInt8 deal_counter = (EngInt8)in[SAVED_VARS(DealCounter)];
    const EngInt32 discard = EngBytesGetInt32(in, SAVED_VARS(DiscardStep));
    const EngInt32 play_run = EngBytesGetInt32(in, SAVED_VARS(PlayStep));
    const EngInt32 count = EngBytesGetInt32(in, SAVED_VARS(CountState));
    if (!IsSafeCheckPoint(state, cut_for_dealer, cut_deck, deal_counter, discard, play_run, count))
    {
        DebugError(ENG_FN, "Play state problem: %d %d %d %d %d", state, cut_for_dealer, discard, play_run, count);
        return false;
    }
    // A record from the other program or a file is checked whole before the
    // game is touched.
    if (!MpVerifySavedGameOkCB(nullptr, data, size)) return false;
    if (check_only) return true;

    if (!m_mp_saved_game) m_mp_saved_game.reset(new (std::nothrow) EngUInt8[CRIB_MP_SAVED_GAME_SIZE]);
    if (!m_mp_saved_game)
    {
        DebugError(ENG_FN, "No memory.");
        return false;
    }
    EngUInt8* record = m_mp_saved_game.get();
    // The caller may pass m_mp_saved_game itself, and memcpy must not be given overlapping ranges.
    if (record != in) memcpy(record, in, CRIB_MP_SAVED_GAME_SIZE);
    MpInitForNewGame();
    if (m_cards) m_cards->AnimCancelAll();
    if (!m_gen_class->SetupFromCompactGen((const _GenCompact*)(record + CRIB_MP_SAVED_GAME_GEN), m_gen))
    {
        DebugError(ENG_FN, "Could not set up the game from the saved game.");
        return false;
    }
    // Needs the groups and game variables already set up, and the record still as the host made
    // it, since the match settings are read from it.
    if (!as_host) MpTurnGameToOwnSeat();

    // Read into a temporary because only part of it is taken over; the discard flags and the
    // opponent's crib count start from zero below.
    _CribbageMpVars saved;
    CribbageMpVarsRead(record + CRIB_MP_SAVED_GAME_MP_VARS, &saved);
    _CribbageMpVars& v = m_mp_vars;
    memcpy(v.ReadyToCutForDealer, saved.ReadyToCutForDealer, 2);
    memcpy(v.ReadyToCutDeck, saved.ReadyToCutDeck, 2);
    v.OppCutCard[0] = saved.OppCutCard[0];
    v.OppCutCard[1] = saved.OppCutCard[1];
    memcpy(v.ReadyToRestart, saved.ReadyToRestart, 2);
    v.DealDeckSetUp = saved.DealDeckSetUp;
    memcpy(v.ReadyToCutForStarter, saved.ReadyToCutForStarter, 2);
    memcpy(v.CountReadyToInit, saved.CountReadyToInit, 2);
    memcpy(v.CountReadyToCount, saved.CountReadyToCount, 2);
    v.OppGameOver = saved.OppGameOver;
    // A rebuilt game that is over tells the opponent so again.
    m_mp_game_over_sent = 0;
    m_mp_game_over_answered = 0;
    v.NumOppCribCards = 0;
    v.ReadyToDiscard[0] = v.ReadyToDiscard[1] = 0;
    MpDropOppPlays();

    for (int g = 0; g < GEN_NUM_GROUPS; g++)
        m_gen_class->GetGroup((_GenGroup)g)->FixCardPointers(m_cards);
    GameLoaded();
    // The host's groups lay where the host sees them: this side's hands, deck
    // and crib go to their places on this side of the table.
    if (!as_host) UpdateLayout();
    m_crib->Sync();
    // Replaces the buffer's content with the game as seen from this seat. It comes before the
    // restart, which resets step values that the check point test looks at.
    MpSaveCurrentGame(1);
    MpRestartCurrentStep();
    m_crib->Sync();
    return true;
}

// Exchanges whatever belongs to a side: cards, scores, counts and side numbers. Pairs of fields
// are swapped, while single fields that name a side are toggled. A new field that depends on the
// side must be added here, or this seat would see it from the host's view.
void Cribbage::MpTurnGameToOwnSeat()
{
    Cards* cards = m_cards;
    CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_H_HAND);
    CardGroup* opp_hand = m_gen_class->GetGroup(GEN_GROUP_C_HAND);
    ExchangeGroupCards(cards, hand, opp_hand);
    // The hands have changed owners, so the facing is set anew: this side's cards show, the
    // opponent's do not.
    for (int i = 0; i < hand->num_cards && i < CARDGROUP_MAX_CARDS; i++)
        hand->cards[i].face_up = 1;
    for (int i = 0; i < opp_hand->num_cards && i < CARDGROUP_MAX_CARDS; i++)
        opp_hand->cards[i].face_up = 0;
    CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
    for (int i = 0; i < run->num_cards && i < CARDGROUP_MAX_CARDS; i++)
    {
        Card& card = run->cards[i];
        // The pile is shared, so its cards stay and just their side changes. A card with
        // game_value_2 of 0 gets 1, and game_value_1 becomes 2; cards with other values are left
        // alone.
        if (card.game_value_2 != 0 && card.game_value_2 != 1) continue;
        card.game_value_2 = 1 - card.game_value_2;
        card.game_value_1 = card.game_value_2 + 1;
    }
    ExchangeGroupCards(cards, m_gen_class->GetGroup(GEN_GROUP_H_DISCARD), m_gen_class->GetGroup(GEN_GROUP_C_DISCARD));
    Toggle(&m_gen->Winner);

    _GameVars& v = *m_vars;
    Exchange(v.PlayerCutRank, v.OppCutRank);
    Exchange(v.HandInput[0], v.HandInput[1]);
    for (int i = 0; i < GEN_HAND_SLOTS; i++)
        Exchange(v.CardUnderMouse[0][i], v.CardUnderMouse[1][i]);
    Exchange(v.Arranging[0], v.Arranging[1]);
    Exchange(v.DiscardsDone[0], v.DiscardsDone[1]);
    Toggle(&v.CountingSide);
    // Stops at the entries in use, and at the array size should the stored length be larger.
    for (int i = 0; i < v.ScoreQueueLength && i < GEN_SCORE_QUEUE_SIZE; i++)
        Toggle(&v.ScoreQueue[i].Player);
    Exchange(v.Scores[0], v.Scores[1]);
    Exchange(v.PrevScores[0], v.PrevScores[1]);

    _CribVars& c = v.Crib;
    Toggle(&c.Leader);
    Toggle(&c.Dealer);
    Toggle(&c.LastPlayer);
    for (int j = 0; j < CRIB_HAND_SIZE; j++)
        Exchange(c.PlayerHand[j], c.ComputerHand[j]);
    for (int j = 0; j < CRIB_PLAYED_SIZE; j++)
        Exchange(c.PlayerPlayed[j], c.ComputerPlayed[j]);
    for (int j = 0; j < CRIB_KEPT_SIZE; j++)
        Exchange(c.Kept[0][j], c.Kept[1][j]);
    Exchange(c.PlayerLastCard, c.ComputerLastCard);
    Exchange(c.PlayerPoints, c.ComputerPoints);
    Exchange(c.PlayerHandCount, c.ComputerHandCount);
    Exchange(c.PlayerPlayedCount, c.ComputerPlayedCount);
    for (int i = 0; i < v.DealIndex && i < GEN_NUM_DEAL_RECORDS; i++)
    {
        // Each side's record moves to the other row, and the dealer noted inside both is turned
        // around as well.
        Exchange(v.DealRecords[0][i], v.DealRecords[1][i]);
        Toggle(&v.DealRecords[0][i].Dealer);
        Toggle(&v.DealRecords[1][i].Dealer);
    }

    // The match record as the host keeps it, seen from this side.
    _MpGameVars match;
    MpGameVarsLoad(m_mp_saved_game.get() + CRIB_MP_SAVED_GAME_MATCH, &match);
    if (m_mp_records)
    {
        m_mp_records->SetMatchRecord(&match);
        m_mp_records->SwapPlayersAroundInGameVars();
        if (const _MpGameVars* swapped = m_mp_records->GetMatchRecord()) match = *swapped;
    }
    else
        MpGameVarsSwapPlayers(&match);
    // Keeps the pre-game settings in step, as MpMatchSettings falls back on them.
    MpSetPreGameRecord(&match);
}

// The stage letter tells the log lines of one restart apart: a before the run resumes, b after it,
// c after the pending call.
void Cribbage::MpLogPlayRun(char stage)
{
    const _GameVars& v = *m_vars;
    const _CribVars& c = v.Crib;
    DebugNoteWithCaller(ENG_FN, "PS_RUN(%c)> r:%d  pl:%d  lp:%d  np:%d  nc:%d  npp:%d  ncp:%d  so:%d  sc:%d", stage,
                        c.RunningCount, v.PlayStep, c.LastPlayer, c.PlayerHandCount, c.ComputerHandCount,
                        c.PlayerPlayedCount, c.ComputerPlayedCount, c.PlayOver, c.SequenceLength);
}

// Starts the step named by GameState again from its beginning, or resumes a run of play. It
// expects a game at a point that IsSafeCheckPoint accepts.
void Cribbage::MpRestartCurrentStep()
{
    _GameVars& v = *m_vars;
    _CribbageMpVars& mp = m_mp_vars;
    // The cut timers are set one second ahead of the current engine time.
    const double soon = eng_main_time + 1.0;
    switch (v.GameState)
    {
    case GS_CUT_FOR_DEALER:
        mp.ReadyToCutForDealer[0] = mp.ReadyToCutForDealer[1] = 0;
        mp.ReadyToCutDeck[0] = mp.ReadyToCutDeck[1] = 0;
        mp.OppCutCard[0] = mp.OppCutCard[1] = CRIB_MP_NO_CARD;
        v.CutForDealerStep = 0;
        v.CutIndex = v.CompCutTarget = v.PlayerCutRank = v.OppCutRank = -1;
        v.CutDeckStep = v.CutDeckIndex = v.CutDeckTarget = -1;
        v.CutStarterIndex = v.CutStarterTarget = -1;
        v.CutStarterStep = 0;
        CutForDealerSetupDeck();
        m_cut_time = m_cut_reveal_time = m_cut_starter_time = m_cut_send_time = soon;
        break;
    case GS_CUT_DECK:
        mp.ReadyToCutDeck[0] = mp.ReadyToCutDeck[1] = 0;
        mp.OppCutCard[1] = CRIB_MP_NO_CARD;
        v.CutDeckStep = v.CutDeckIndex = v.CutDeckTarget = -1;
        v.CutStarterIndex = v.CutStarterTarget = -1;
        v.CutStarterStep = 0;
        m_cut_time = m_cut_reveal_time = m_cut_starter_time = soon;
        // Marks this point as saved already, so that MpSaveDealCheckPoint does not write the same
        // deal and state again.
        m_mp_deal_check_point = v.DealIndex * 16 + v.GameState;
        CutDeckSetup2();
        break;
    case GS_DEAL:
        m_mp_deal_check_point = v.DealIndex * 16 + v.GameState;
        SetupForDealing();
        break;
    case GS_DISCARD:
        PlayDiscardInit();
        break;
    case GS_PLAY:
        if (v.PlayStep != 0)
        {
            MpLogPlayRun('a');
            PlaySetAllRunPileCardPos();
            PlayRunAfterScores();
            MpLogPlayRun('b');
            const EngInt32 call = v.PendingCall;
            if (call > 0)
            {
                // Cleared before the call, so it cannot run twice and a new call set during it is
                // not wiped out.
                v.PendingCall = 0;
                PlayDoAfterScoresCall(call);
            }
            MpLogPlayRun('c');
        }
        else
            PlayNewRound();
        break;
    case GS_COUNT:
        // The two branches match the two count states accepted as check points: one begins the
        // count, the other has its hands sorted and needs just the status text and buttons.
        if (v.CountState == CS_INIT)
            CountInit();
        else if (v.CountState == CS_HANDS_SORTED)
        {
            SetStatusText("");
            CountInitButtons();
        }
        break;
    default:
        break;
    }
}
