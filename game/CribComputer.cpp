// The computer player: which two cards to throw to the crib, and which card to
// play. Both work only on the rules state.
#include <cstring>
#include <initializer_list>

#include "Crib.h"
#include "EngDebug.h"
#include "EngRandom.h"

namespace
{
int Rnd(int n)
{
    return (int)(EngRandomNext() % (EngUInt32)n);
}
} // namespace

void Crib::ScoreHand(int slot, int /*unused*/)
{
    _CribVars* v = m_vars;
    v->HandScore = 0;
    memset(v->FoundRuns, CRIB_NO_POSITION, sizeof(v->FoundRuns));
    v->FoundRunCount = 0;
    if (slot < 0 || slot >= CRIB_NUM_KEPT)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    const _CribCard* kept = v->Kept[slot];
    _CribCard five[5] = {kept[0], kept[1], kept[2], kept[3], v->Starter};
    SortCards(five, 5);

    // Every subset once, longest first, so that a run inside a longer one is
    // recognised as already counted.
    _CribCard cards[5];
    EngInt8 positions[5];
    auto evaluate = [&](std::initializer_list<int> pick)
    {
        int n = 0;
        for (int p : pick)
        {
            cards[n] = five[p];
            positions[n++] = (EngInt8)p;
        }
        FindRun(cards, positions, n, 0);
    };
    evaluate({0, 1, 2, 3, 4});
    for (int out = 0; out < 5; out++)
    {
        int n = 0;
        for (int p = 0; p < 5; p++)
            if (p != out)
            {
                cards[n] = five[p];
                positions[n++] = (EngInt8)p;
            }
        FindRun(cards, positions, n, 0);
    }
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++)
            for (int k = j + 1; k < 5; k++)
                evaluate({i, j, k});
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++)
            evaluate({i, j});

    int score = v->HandScore;
    for (int i = 0; i < 4; i++)
        if (kept[i].Rank == 11 && kept[i].Suit == v->Starter.Suit) score++;
    // Only the flush of all five counts here; four cards of a suit add nothing.
    bool flush = true;
    for (int i = 1; i < 5; i++)
        if (five[i].Suit != five[0].Suit) flush = false;
    if (flush) score += 5;
    v->HandScore = (EngInt8)score;
}

void Crib::FindRun(const _CribCard* cards, const EngInt8* positions, int n, int /*unused*/)
{
    _CribVars* v = m_vars;
    if (cards == nullptr || positions == nullptr || n < 2 || n > 5)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    int score = v->HandScore;
    if (n >= 3)
    {
        int ranks[5];
        for (int i = 0; i < n; i++)
            ranks[i] = cards[i].Rank;
        for (int i = 1; i < n; i++) // at most five: a plain insertion sort
            for (int j = i; j > 0 && ranks[j - 1] > ranks[j]; j--)
            {
                int t = ranks[j];
                ranks[j] = ranks[j - 1];
                ranks[j - 1] = t;
            }
        bool run = true;
        for (int i = 1; i < n; i++)
            if (ranks[i] != ranks[i - 1] + 1) run = false;
        if (run)
        {
            // A run of these very cards may already be part of a longer one.
            int found = CribHeldCount(v->FoundRunCount, CRIB_MAX_FOUND_RUNS);
            int last_start = n == 3 ? 2 : n == 4 ? 1 : 0;
            bool scored = false;
            for (int f = 0; f < found && !scored; f++)
                for (int start = 0; start <= last_start && !scored; start++)
                    scored = memcmp(&v->FoundRuns[f][start], positions, (size_t)n) == 0;
            if (!scored)
            {
                if (found < CRIB_MAX_FOUND_RUNS)
                {
                    memset(v->FoundRuns[found], CRIB_NO_POSITION, CRIB_FOUND_RUN_SIZE);
                    memcpy(v->FoundRuns[found], positions, (size_t)n);
                    v->FoundRunCount = (EngInt8)(found + 1);
                }
                score += n;
            }
        }
    }
    if (n == 2 && cards[0].Rank == cards[1].Rank) score += 2;
    int sum = 0;
    for (int i = 0; i < n; i++)
        sum += cards[i].Value;
    if (sum == 15) score += 2;
    v->HandScore = (EngInt8)score;
}

void Crib::ChooseDiscards()
{
    _CribVars* v = m_vars;
    int n = CribHeldCount(v->ComputerHandCount, CRIB_HAND_SIZE);
    if (n < 2)
    {
        DebugError(ENG_FN, "Crib> No cards to discard [%d]", n);
        return;
    }
    // Each card collects the scores of the keeps that hold it. The fifth card of
    // every keep is the starter field, which Sync has set to the deck's top card.
    int sum[CRIB_HAND_SIZE] = {0};
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++)
                for (int l = k + 1; l < n; l++)
                {
                    _CribCard* scratch = v->Kept[CRIB_KEPT_SCRATCH];
                    scratch[0] = v->ComputerHand[i];
                    scratch[1] = v->ComputerHand[j];
                    scratch[2] = v->ComputerHand[k];
                    scratch[3] = v->ComputerHand[l];
                    ScoreHand(CRIB_KEPT_SCRATCH, 0);
                    sum[i] += v->HandScore;
                    sum[j] += v->HandScore;
                    sum[k] += v->HandScore;
                    sum[l] += v->HandScore;
                }
    // A 5 thrown into the opponent's crib is worth most to the opponent.
    if (v->Dealer == 0)
        for (int i = 0; i < n; i++)
            if (v->ComputerHand[i].Rank == 5) sum[i] += 10;

    int first = 0;
    for (int i = 1; i < n; i++)
        if (sum[i] < sum[first]) first = i;
    int second = first == 0 ? 1 : 0;
    for (int i = 0; i < n; i++)
        if (i != first && sum[i] < sum[second]) second = i;
    if (second < first)
    {
        int t = first;
        first = second;
        second = t;
    }
    v->ComputerDiscards[0] = v->ComputerHand[first];
    v->ComputerDiscards[1] = v->ComputerHand[second];
}

_CribCard* Crib::GetComputerDiscard(int i)
{
    if (i < 0 || i > 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    return &m_vars->ComputerDiscards[i];
}

_CribCard* Crib::ChooseCardToPlay()
{
    _CribVars* v = m_vars;
    if (!CanComputerPlay())
    {
        v->ComputerLastCard.Suit = CRIB_SUIT_NONE; // the computer says go
        return nullptr;
    }
    const int n = v->ComputerHandCount; // held and sorted by CanComputerPlay
    const _CribCard* hand = v->ComputerHand;
    const int count = v->RunningCount;
    const int seq_n = CribHeldCount(v->SequenceLength, CRIB_SEQUENCE_SIZE);

    // The pair weight falls as the player nears the winning score: a pair hands
    // the player a likely pair royal.
    const int s = m_table->GetBoardScore(0);
    const int w = m_table->GetWinningScore();
    const int pair_weight = s > w - 6 ? 1 : s > w - 12 ? 5 : s > w - 18 ? 8 : s > w - 24 ? 10 : 14;

    int total[CRIB_HAND_SIZE] = {0};
    bool fits[CRIB_HAND_SIZE];
    int t[CRIB_HAND_SIZE];
    for (int c = 0; c < n; c++)
    {
        t[c] = count + hand[c].Value;
        fits[c] = hand[c].Value <= 31 - count;
        int tc = t[c];
        if (tc == 31) total[c] += 20;
        if (tc == 29 || tc == 30) total[c] += 2 * tc - 53;
        if (tc >= 26 && tc <= 28) total[c] += 2;
        if (tc >= 23 && tc <= 25) total[c] += 1;
        if (tc == 15) total[c] += 15;
        if (tc < 5) total[c] += 5;
        if (tc == 5) total[c] -= 5;
        if (tc == 21) total[c] -= 7;
        if (tc == 10) total[c] -= 3;
    }

    // Pairs and runs the card would make, tested on a copy of the sequence with the card added.
    _CribCard test[CRIB_SEQUENCE_SIZE + 1];
    memcpy(test, v->Sequence, sizeof(v->Sequence));
    const _CribCard* last = seq_n > 0 ? &v->Sequence[seq_n - 1] : nullptr;
    for (int c = 0; c < n && last != nullptr; c++)
    {
        if (!fits[c]) continue;
        test[seq_n] = hand[c];
        if (hand[c].Rank == last->Rank)
        {
            int k = 1;
            while (k < seq_n + 1 && test[seq_n - k].Rank == hand[c].Rank)
                k++;
            total[c] += k == 2 ? pair_weight : k == 3 ? 25 : 30;
        }
    }
    for (int c = 0; c < n && seq_n >= 2; c++)
    {
        if (!fits[c]) continue;
        test[seq_n] = hand[c];
        int m = RunAtEnd(test, seq_n + 1);
        if (m >= 3) total[c] += 2 * m + 22;
    }

    // A card next to the last one, or one rank from it, invites the player to
    // make or fill a run: a small random bonus when this hand could answer,
    // a small random penalty when it could not.
    for (int c = 0; c < n && last != nullptr; c++)
    {
        if (!fits[c]) continue;
        const int r = hand[c].Rank;
        const int lr = last->Rank;
        if (lr == r - 1 || lr == r + 1)
        {
            const int higher = lr > r ? last->Value : hand[c].Value;
            const int x = t[c] + higher + 1;
            bool low = false, high = false;
            for (int i = 0; i < n; i++)
            {
                if (i == c || hand[i].Value + x > 31) continue;
                int ri = hand[i].Rank;
                if (lr == r - 1 ? ri == r - 2 : ri == r - 1) low = true;
                if (lr == r - 1 ? ri == r + 1 : ri == r + 2) high = true;
            }
            if (low && high)
                total[c] += 2 + Rnd(6);
            else if (!low && !high)
                total[c] -= 2 + Rnd(6);
        }
        else if (lr == r - 2 || lr == r + 2)
        {
            const int y = t[c] + hand[c].Value + (last->Value - hand[c].Value) / 2;
            bool flag = false;
            for (int i = 0; i < n; i++)
            {
                if (i == c || hand[i].Value + y > 31) continue;
                int ri = hand[i].Rank;
                if (lr == r - 2 ? (ri == r - 3 || ri == r + 1) : (ri == r + 3 || ri == r - 1)) flag = true;
            }
            if (flag)
                total[c] += 1 + Rnd(5);
            else
                total[c] -= 1 + Rnd(5);
        }
    }

    int best = total[0];
    for (int c = 1; c < n; c++)
        if (total[c] > best) best = total[c];
    const int window = Rnd(3);
    int candidates[CRIB_HAND_SIZE];
    int num_candidates = 0;
    for (int c = 0; c < n; c++)
        if (fits[c] && total[c] >= best - window && total[c] <= best + window) candidates[num_candidates++] = c;
    int chosen = 0; // the lowest card, which always fits
    if (num_candidates > 1)
        chosen = candidates[Rnd(num_candidates)];
    else if (num_candidates == 1)
        chosen = candidates[0];
    v->ComputerChosenCard = hand[chosen];
    return &v->ComputerChosenCard;
}
