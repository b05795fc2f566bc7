/*
 * Keeps the rules state of a cribbage deal in the shared _CribVars record and awards the points of
 * the play to 31. Sync copies the table's groups into that record. A played card then leaves its
 * hand through PlayerPlayedCard or PlayChosenCard, and AppendPlayed adds it to the running count
 * and the sequence. ScorePlayedCard must follow each play, because it scores the end of the
 * sequence and notes the length that AfterRound compares. AfterRound awards the go or thirty-one
 * once neither side can play, and AfterRound2 starts the next sequence or ends the play.
 */
#include "Crib.h"

#include <cstring>

#include "EngDebug.h"
#include "EngRandom.h"

// Indexed by _CribScoreType, so the order must follow the enum: fifteen, runs of three to seven,
// pair, pair royal, double pair royal, nibs, thirty-one, go.
const EngInt8 crib_score_points[CRIB_NUM_SCORE_TYPES] = {2, 3, 4, 5, 6, 7, 2, 6, 12, 2, 2, 1};

void CribCopyCribCard(_CribCard* to, _CribCard from)
{
    if (to == nullptr)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    *to = from;
}

bool CribCardsEqual(_CribCard a, _CribCard b)
{
    return a.Suit == b.Suit && a.Rank == b.Rank;
}

void CribSetValue(_CribCard* card)
{
    if (card == nullptr)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // A king (13) counts 10, an ace 1, and an empty slot with rank 0 counts 0.
    card->Value = card->Rank > 10 ? 10 : card->Rank;
}

char CribRemoveCribCardFromGroup(_CribCard* cards, char* count, _CribCard card)
{
    if (cards == nullptr || count == nullptr)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    if (*count <= 0)
    {
        DebugError(ENG_FN, "No cards in group [%d]", *count);
        return 0;
    }
    for (int i = 0; i < *count; i++)
        if (CribCardsEqual(cards[i], card))
        {
            // Closes the gap and keeps the order of the rest: with 5 cards and i = 1, three cards
            // move down. The ranges overlap, hence memmove; for the last card the size is zero.
            memmove(&cards[i], &cards[i + 1], (size_t)(*count - 1 - i) * sizeof(_CribCard));
            (*count)--;
            return 1;
        }
    DebugError(ENG_FN, "Card [%d:%d] not found in group.", card.Suit, card.Rank);
    return 0;
}

namespace
{
_CribCard NoCard()
{
    _CribCard card = {CRIB_SUIT_NONE, 0, 0};
    return card;
}

} // namespace

// The length m of the longest run (3 or more) that ends the sequence, 0 when
// none does. The order the cards were played in does not matter; a repeated
// rank breaks a run.
int Crib::RunAtEnd(const _CribCard* sequence, int n)
{
    // Starts with the whole sequence and drops the oldest card each time, so the first run found
    // is the longest. For 5, 3, 4, 5 the four cards fail on the second 5, then 3, 4, 5 returns 3.
    for (int start = 0; start < n - 2; start++)
    {
        int m = n - start;
        bool seen[14] = {false};
        int low = 14;
        bool ok = true;
        for (int i = start; i < n && ok; i++)
        {
            int r = sequence[i].Rank;
            // The range test must come before seen[r], since a rank from a damaged record would
            // index outside the array.
            if (r < 1 || r > 13 || seen[r])
                ok = false;
            else
            {
                seen[r] = true;
                if (r < low) low = r;
            }
        }
        // m distinct ranks make a run when they are m consecutive ones from the lowest.
        for (int r = low; ok && r < low + m; r++)
            if (r > 13 || !seen[r]) ok = false;
        if (ok) return m;
    }
    return 0;
}

namespace
{
// How many cards at the end of the sequence share the last card's rank.
int SameRankAtEnd(const _CribCard* sequence, int n)
{
    if (n < 1) return 0;
    int k = 1;
    while (k < n && sequence[n - 1 - k].Rank == sequence[n - 1].Rank)
        k++;
    return k;
}
} // namespace

// The pointers are borrowed, not owned. The table and the vars are used without further null
// checks, so both must outlive this object.
Crib::Crib(GameRegistry* game, Cribbage* cribbage, CribTable* table, _CribVars* vars)
    : m_game(game), m_cribbage(cribbage), m_table(table), m_vars(vars)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    DebugAssert(cribbage != nullptr, ENG_FN, "No cribbage");
    DebugAssert(table != nullptr, ENG_FN, "No gen");
    DebugAssert(vars != nullptr, ENG_FN, "No gv");
}

void Crib::NewGame()
{
    // The low bit picks side 0 or 1. Nothing else in the record is reset here, the points
    // included.
    m_vars->Dealer = (EngInt8)(EngRandomNext() & 1);
    DebugNoteWithCaller(ENG_FN, "Crib> New game. Dealer: %d", m_vars->Dealer);
}

void Crib::InitRound(char set_leader)
{
    _CribVars* v = m_vars;
    if (set_leader) v->Leader = (EngInt8)(1 - v->Dealer);
    v->PlayOver = 0;
    v->RunningCount = 0;
    v->SequenceLength = 0;
    // Zeroed cards have suit 0, not CRIB_SUIT_NONE, so they do not read as the mark of a side that
    // cannot play.
    memset(&v->PlayerLastCard, 0, sizeof(v->PlayerLastCard));
    memset(&v->ComputerLastCard, 0, sizeof(v->ComputerLastCard));
}

void Crib::Sync()
{
    _CribVars* v = m_vars;
    // Copies a group into a list of the given size; cards beyond it are not taken.
    auto copy_group = [this](_CribGroup group, _CribCard* cards, int size) -> EngInt8
    {
        int n = CribHeldCount(m_table->GroupNumCards(group), size);
        for (int i = 0; i < n; i++)
        {
            EngInt8 owner = 0;
            // Cleared first so that a slot the table does not fill holds no card instead of one
            // from an earlier copy.
            cards[i] = NoCard();
            m_table->GroupGetCard(group, i, &cards[i].Suit, &cards[i].Rank, &owner);
            CribSetValue(&cards[i]);
        }
        return (EngInt8)n;
    };
    v->DeckCount = copy_group(CRIB_GROUP_DECK, v->Deck, CRIB_DECK_SIZE);
    v->ComputerHandCount = copy_group(CRIB_GROUP_COMPUTER_HAND, v->ComputerHand, CRIB_HAND_SIZE);
    v->PlayerHandCount = copy_group(CRIB_GROUP_PLAYER_HAND, v->PlayerHand, CRIB_HAND_SIZE);
    v->CribCount = copy_group(CRIB_GROUP_CRIB, v->Crib, CRIB_CRIB_SIZE);

    // The run pile goes to the played lists by the side that played each card.
    v->ComputerPlayedCount = 0;
    v->PlayerPlayedCount = 0;
    int pile = m_table->GroupNumCards(CRIB_GROUP_RUN_PILE);
    for (int i = 0; i < pile; i++)
    {
        _CribCard card = NoCard();
        EngInt8 owner = 0;
        if (!m_table->GroupGetCard(CRIB_GROUP_RUN_PILE, i, &card.Suit, &card.Rank, &owner)) continue;
        CribSetValue(&card);
        if (owner == 0 && v->PlayerPlayedCount < CRIB_PLAYED_SIZE)
            v->PlayerPlayed[v->PlayerPlayedCount++] = card;
        else if (owner != 0 && v->ComputerPlayedCount < CRIB_PLAYED_SIZE)
            v->ComputerPlayed[v->ComputerPlayedCount++] = card;
    }

    // The starter is the deck's top card. Until the cut, the discard choice
    // weighs its keeps with this card as the fifth; that gains the computer
    // nothing, because the starter cut never turns the top card (the cut
    // leaves at least five cards above it).
    v->Starter = v->DeckCount > 0 ? v->Deck[v->DeckCount - 1] : NoCard();
}

void Crib::SortCards(_CribCard* cards, int count)
{
    if (cards == nullptr) return;
    // Insertion sort: at most six cards, and equal keys cannot occur in one deck.
    for (int i = 1; i < count; i++)
    {
        _CribCard card = cards[i];
        // Rank decides and suit breaks ties: rank 5 suit 3 gives 503, ahead of rank 6 suit 0 with
        // 600. CanPlay relies on the lowest rank coming first.
        int key = card.Rank * 100 + card.Suit;
        int j = i - 1;
        while (j >= 0 && cards[j].Rank * 100 + cards[j].Suit > key)
        {
            cards[j + 1] = cards[j];
            j--;
        }
        cards[j + 1] = card;
    }
}

void Crib::SortHands()
{
    SortCards(m_vars->PlayerHand, CribHeldCount(m_vars->PlayerHandCount, CRIB_HAND_SIZE));
    SortCards(m_vars->ComputerHand, CribHeldCount(m_vars->ComputerHandCount, CRIB_HAND_SIZE));
}

// Saves four cards per group before the play empties the hands. The size is that of a kept row,
// not of a six-card hand, so the two discards must already be out of the hands.
void Crib::DoneThrowTwo()
{
    _CribVars* v = m_vars;
    memcpy(v->Kept[CRIB_KEPT_PLAYER], v->PlayerHand, sizeof(v->Kept[0]));
    memcpy(v->Kept[CRIB_KEPT_COMPUTER], v->ComputerHand, sizeof(v->Kept[0]));
    memcpy(v->Kept[CRIB_KEPT_CRIB], v->Crib, sizeof(v->Kept[0]));
}

char Crib::TurnCard()
{
    _CribVars* v = m_vars;
    int n = m_table->GroupNumCards(CRIB_GROUP_DECK);
    v->Starter = NoCard();
    EngInt8 owner = 0;
    // Reads the top card from the table itself, not from the Deck copy, so no Sync is needed
    // first. An empty deck leaves the starter as no card.
    if (n <= 0 || !m_table->GroupGetCard(CRIB_GROUP_DECK, n - 1, &v->Starter.Suit, &v->Starter.Rank, &owner)) return 0;
    CribSetValue(&v->Starter);
    if (v->Starter.Rank != 11) return 0;
    AddScoreOfType(CRIB_SCORE_NIBS, v->Dealer);
    return 1;
}

// After sorting, hand[0] has the lowest value, so if it does not fit, no card does: at a count of
// 25 a 6 fits and a 7 does not. The sort may move cards, so hand positions taken earlier can go
// stale.
char Crib::CanPlay(_CribCard* hand, EngInt8* count)
{
    *count = (EngInt8)CribHeldCount(*count, CRIB_HAND_SIZE);
    SortCards(hand, *count);
    return *count > 0 && hand[0].Value <= 31 - m_vars->RunningCount;
}

char Crib::SetupForPlayerToPlay()
{
    if (CanPlayerPlay()) return 1;
    m_vars->PlayerLastCard.Suit = CRIB_SUIT_NONE;
    return 0;
}

char Crib::CanPlayerPlay()
{
    return CanPlay(m_vars->PlayerHand, &m_vars->PlayerHandCount);
}

char Crib::CanComputerPlay()
{
    return CanPlay(m_vars->ComputerHand, &m_vars->ComputerHandCount);
}

// Does not test the limit of 31 or touch the hand; callers do that first. When a list is full the
// card is not stored, but the running count still rises.
void Crib::AppendPlayed(_CribCard card, char who)
{
    _CribVars* v = m_vars;
    v->RunningCount = (EngInt16)(v->RunningCount + card.Value);
    int n = CribHeldCount(v->SequenceLength, CRIB_SEQUENCE_SIZE);
    if (n < CRIB_SEQUENCE_SIZE) v->Sequence[n++] = card;
    v->SequenceLength = (EngInt8)n;
    _CribCard* played = who == 0 ? v->PlayerPlayed : v->ComputerPlayed;
    EngInt8* played_count = who == 0 ? &v->PlayerPlayedCount : &v->ComputerPlayedCount;
    int p = CribHeldCount(*played_count, CRIB_PLAYED_SIZE);
    if (p < CRIB_PLAYED_SIZE) played[p++] = card;
    *played_count = (EngInt8)p;
    v->LastPlayer = who;
}

char Crib::PlayerPlayedCard(int index, char test_only)
{
    _CribVars* v = m_vars;
    int n = CribHeldCount(v->PlayerHandCount, CRIB_HAND_SIZE);
    if (index < 0 || index >= n) return 0;
    _CribCard card = v->PlayerHand[index];
    if (card.Value > 31 - v->RunningCount) return 0;
    // A test leaves before anything changes, so asking and playing share the same legality checks.
    if (test_only) return 1;
    v->PlayerLastCard = card;
    memmove(&v->PlayerHand[index], &v->PlayerHand[index + 1], (size_t)(n - 1 - index) * sizeof(_CribCard));
    v->PlayerHandCount = (EngInt8)(n - 1);
    AppendPlayed(card, 0);
    return 1;
}

// ComputerChosenCard must already hold a card from the computer's hand that fits under 31; neither
// is checked here.
void Crib::PlayChosenCard()
{
    _CribVars* v = m_vars;
    _CribCard card = v->ComputerChosenCard;
    v->ComputerLastCard = card;
    char count = (char)CribHeldCount(v->ComputerHandCount, CRIB_HAND_SIZE);
    CribRemoveCribCardFromGroup(v->ComputerHand, &count, card);
    v->ComputerHandCount = (EngInt8)count;
    AppendPlayed(card, 1);
}

char Crib::ScorePlayedCard()
{
    _CribVars* v = m_vars;
    int n = CribHeldCount(v->SequenceLength, CRIB_SEQUENCE_SIZE);
    char who = v->LastPlayer;
    // Set before the early return, so that a first card, which cannot score, also counts as scored
    // in AfterRound.
    v->ScoredLength = (EngInt8)n;
    if (n < 2) return 0;
    char scored = 0;
    if (v->RunningCount == 15)
    {
        AddScoreOfType(CRIB_SCORE_FIFTEEN, who);
        scored = 1;
    }
    int m = RunAtEnd(v->Sequence, n);
    if (m >= 3)
    {
        // A run of eight would need at least 1+2+...+8 = 36, so under 31 m stops at 7, which maps
        // to CRIB_SCORE_RUN7.
        AddScoreOfType((_CribScoreType)(CRIB_SCORE_RUN3 + (m - 3)), who);
        scored = 1;
    }
    // A pair at the end rules out a run, because each tail of three or more holds both equal
    // ranks. A fifteen can go with either: 5, 5, 5 scores 2 and 6.
    int k = SameRankAtEnd(v->Sequence, n);
    if (k >= 2)
    {
        AddScoreOfType(k == 2 ? CRIB_SCORE_PAIR : k == 3 ? CRIB_SCORE_PAIR_ROYAL : CRIB_SCORE_DOUBLE_PAIR_ROYAL, who);
        return 1;
    }
    return scored;
}

void Crib::AfterRound()
{
    _CribVars* v = m_vars;
    // Differing lengths mean the last card has not been scored yet, so the table gets the chance
    // to take over first.
    if (v->SequenceLength != v->ScoredLength && m_table->PlayCheckPlay(2)) return;
    // Below 31 the sequence goes on while either side holds a card that fits. At 27, with 5 and 6
    // as the lowest cards, neither does, and the last player gets the go.
    if (v->RunningCount != 31 && (CanPlayerPlay() || CanComputerPlay())) return;
    // A sequence that ends on 31 scores only the thirty-one, never a go as well.
    AddScoreOfType(v->RunningCount == 31 ? CRIB_SCORE_THIRTY_ONE : CRIB_SCORE_GO, v->LastPlayer);
    if (m_table->PlayCheckScoreOn(3)) return;
    AfterRound2();
}

void Crib::AfterRound2()
{
    _CribVars* v = m_vars;
    if (v->PlayerHandCount > 0 || v->ComputerHandCount > 0)
        v->RunningCount = 0;
    else
        v->PlayOver = 1;
    // Resetting the length is enough, as the old cards beyond it are not read. When both hands are
    // empty the running count keeps its last value until InitRound.
    v->SequenceLength = 0;
}

char Crib::IsRoundOver()
{
    return m_vars->PlayOver;
}

void Crib::AddScoreOfType(_CribScoreType type, char who)
{
    if (type < 0 || type >= CRIB_NUM_SCORE_TYPES)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    AddPoints(type, crib_score_points[type], who);
}

void Crib::AddPoints(_CribScoreType type, int points, char who)
{
    if (who == 0)
        m_vars->PlayerPoints = (EngInt16)(m_vars->PlayerPoints + points);
    else
        m_vars->ComputerPoints = (EngInt16)(m_vars->ComputerPoints + points);
    // The total and the queue entry are made together, so each award reaches both. Any nonzero
    // side is credited to the computer.
    m_table->ScoreAddToQueue(type, points, who, -1);
}
