// The computer's count of a hand: every line of the five count cards, built
// with the same checks as the player's claims. At the lower computer level
// some lines are forgotten with fixed odds per kind, which gives the player
// something to call muggins on.
#include <cstring>

#include "Cribbage.h"
#include "EngDebug.h"
#include "EngRandom.h"
#include "GenClass.h"

namespace
{
// Places in the timings' forget odds.
enum
{
    // These values index ForgetOdds through CompKeeps, so they must match the order of that table.
    // Two-card fifteens, pairs and runs have no place here because they are never forgotten.
    FORGET_NOBS = 0,
    FORGET_FLUSH = 1,
    FORGET_456_STARTER = 2,
    FORGET_456_HAND = 3,
    FORGET_3_STARTER = 4,
    FORGET_3_HAND = 5,
    FORGET_4_STARTER = 6,
    FORGET_4_HAND = 7,
    FORGET_5 = 8,
};

// Bit i of the mask selects count card i: 0x13 gives cards 0, 1 and 4. The card numbers come out
// ascending, so a starter is always the last one, which CompAddFifteens relies on.
_CountLine CompNewLine(int kind, unsigned mask)
{
    _CountLine line;
    memset(&line, 0, sizeof(line));
    line.Kind = kind;
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
        if (mask & (1u << i)) line.CardNums[line.NumCards++] = (EngInt8)i;
    return line;
}

int CompMaskSize(unsigned mask)
{
    int n = 0;
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
        if (mask & (1u << i)) n++;
    return n;
}
} // namespace

bool Cribbage::CompKeeps(int odds_index)
{
    // Above level 0 nothing is forgotten and no random number is drawn. Otherwise each call is a
    // fresh draw, so asking twice about one line can give different answers.
    if (m_gen->CompLevel > 0) return true;
    return EngMiscRandIntNonZero(m_timings.ForgetOdds[odds_index]);
}

void Cribbage::CompAddLine(_CountLine* line, char into_claimed)
{
    EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
    _CountLine* list = into_claimed ? m_vars->CountLines : m_vars->FullLines;
    // A full list drops the line without notice, and a negative count is refused before it can be
    // used as an index.
    if (*count < 0 || *count >= COUNT_MAX_LINES) return;
    if (CompLineInList(line, list, *count)) return;
    list[(*count)++] = *line;
}

void Cribbage::CompAddDTRs(char into_claimed)
{
    if (!m_gen->Dtr) return;
    // All five cards first, then the five ways to leave one out: 0x0f omits the starter, 0x17 card
    // 3, down to 0x1e, which omits card 0.
    const unsigned sets[6] = {0x1f, 0x0f, 0x17, 0x1b, 0x1d, 0x1e};
    for (unsigned mask : sets)
    {
        _CountLine line = CompNewLine(COUNT_LINE_DTR, mask);
        CompSetCountLineSuitsAndRanks(&line);
        EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
        if (CompLineInList(&line, into_claimed ? m_vars->CountLines : m_vars->FullLines, *count)) continue;
        if (CountIsDTRValid(&line, 0, into_claimed ? 0 : 1)) CompAddLine(&line, into_claimed);
    }
}

void Cribbage::CompAddFifteens(char into_claimed)
{
    // Goes through all 32 masks for each size, so the lines come out with the fewest cards first.
    // Size 2, for example, accepts 10 of them.
    for (int size = 2; size <= COUNT_NUM_CARDS; size++)
        for (unsigned mask = 0; mask < (1u << COUNT_NUM_CARDS); mask++)
        {
            if (CompMaskSize(mask) != size) continue;
            _CountLine line = CompNewLine(COUNT_LINE_FIFTEEN, mask);
            CompSetCountLineSuitsAndRanks(&line);
            int sum = 0;
            for (int i = 0; i < size; i++)
                sum += line.Values[i];
            // Values are counting values, so a king and a five make 10 + 5 = 15.
            if (sum != 15) continue;
            EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
            // CompAddLine would refuse a duplicate too, but testing here keeps a line already
            // listed from using up a draw or being logged as forgotten.
            if (CompLineInList(&line, into_claimed ? m_vars->CountLines : m_vars->FullLines, *count)) continue;
            bool with_starter = line.CardNums[size - 1] == COUNT_STARTER;
            if (size == 3)
            {
                bool keep = CompKeeps(with_starter ? FORGET_3_STARTER : FORGET_3_HAND);
                char lost_456 = 0;
                // The 4-5-6 fifteen is easy to overlook: a second draw, by card order.
                if (line.Values[0] == 4 && line.Values[1] == 5 && line.Values[2] == 6)
                {
                    DebugNoteWithCaller(ENG_FN, "MUGGINS(Comp)> Got a 456 15");
                    // Drawn only if the first draw kept the line, so a 4-5-6 must survive both.
                    // The same cards held as 5, 4, 6 get just the first draw.
                    if (keep && !CompKeeps(with_starter ? FORGET_456_STARTER : FORGET_456_HAND)) lost_456 = 1;
                }
                if (!keep || lost_456)
                {
                    DebugNoteWithCaller(ENG_FN, "MUGGINS(Comp)> Forgetting a 3 card 15 (456=%d)", lost_456);
                    continue;
                }
            }
            else if (size == 4 && !CompKeeps(with_starter ? FORGET_4_STARTER : FORGET_4_HAND))
            {
                DebugNoteWithCaller(ENG_FN, "MUGGINS(Comp)> Forgetting a 4 card 15");
                continue;
            }
            else if (size == 5 && !CompKeeps(FORGET_5))
            {
                DebugNoteWithCaller(ENG_FN, "MUGGINS(Comp)> Forgetting a 5 card 15");
                continue;
            }
            line.Points = 2;
            CompAddLine(&line, into_claimed);
        }
}

void Cribbage::CompAddPairs(char into_claimed)
{
    // Larger sets come first, so four of a kind is listed before the triples and pairs within it
    // are tested.
    for (int size = 4; size >= 2; size--)
        for (unsigned mask = 0; mask < (1u << COUNT_NUM_CARDS); mask++)
        {
            if (CompMaskSize(mask) != size) continue;
            _CountLine line = CompNewLine(COUNT_LINE_PAIRS, mask);
            CompSetCountLineSuitsAndRanks(&line);
            EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
            if (CompLineInList(&line, into_claimed ? m_vars->CountLines : m_vars->FullLines, *count)) continue;
            if (!CountIsPairValid(&line, 0, into_claimed ? 0 : 1)) continue;
            // Two points for each pair contained: three cards hold 3 pairs for 6 points, four
            // cards hold 6 pairs for 12.
            line.Points = (EngInt8)(size == 2 ? 2 : size == 3 ? 6 : 12);
            CompAddLine(&line, into_claimed);
        }
}

void Cribbage::CompAddRuns(char into_claimed)
{
    // Sizes go up, so a longer run that contains this one may not be listed yet; whether the
    // shorter one stands is left to CountIsRunValid.
    for (int size = 3; size <= COUNT_NUM_CARDS; size++)
        for (unsigned mask = 0; mask < (1u << COUNT_NUM_CARDS); mask++)
        {
            if (CompMaskSize(mask) != size) continue;
            _CountLine line = CompNewLine(COUNT_LINE_RUN, mask);
            CompSetCountLineSuitsAndRanks(&line);
            EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
            if (CompLineInList(&line, into_claimed ? m_vars->CountLines : m_vars->FullLines, *count)) continue;
            if (!CountIsRunValid(&line, 0, into_claimed ? 0 : 1, 0)) continue;
            line.Points = (EngInt8)size;
            CompAddLine(&line, into_claimed);
        }
}

void Cribbage::CompAddFlush(char into_claimed)
{
    const _CountCard* c = m_vars->CountCards;
    // The four hand cards must agree among themselves; three of them plus the starter make no
    // flush.
    if (c[1].Suit != c[0].Suit || c[2].Suit != c[0].Suit || c[3].Suit != c[0].Suit) return;
    bool five = c[COUNT_STARTER].Suit == c[0].Suit;
    // With four hearts and a spade starter, a hand scores 4 points and a crib nothing.
    if (!five && m_vars->CountingCrib) return;
    _CountLine line = CompNewLine(COUNT_LINE_FLUSH, five ? 0x1f : 0x0f);
    CompSetCountLineSuitsAndRanks(&line);
    EngInt8* count = into_claimed ? &m_vars->NumCountLines : &m_vars->NumFullLines;
    if (CompLineInList(&line, into_claimed ? m_vars->CountLines : m_vars->FullLines, *count)) return;
    if (!CompKeeps(FORGET_FLUSH))
    {
        DebugNoteWithCaller(ENG_FN,
                            five ? "MUGGINS(Comp)> Forgetting 5 card flush" : "MUGGINS(Comp)> Forgetting 4 card flush");
        return;
    }
    line.Points = (EngInt8)(five ? 5 : 4);
    CompAddLine(&line, into_claimed);
}

void Cribbage::CompAddNobs(char into_claimed)
{
    const _CountCard* c = m_vars->CountCards;
    // Looks for the jack before drawing, so that hands without nobs use no random number.
    bool any = false;
    for (int i = 0; i < COUNT_STARTER; i++)
        if (c[i].Rank == 11 && c[i].Suit == c[COUNT_STARTER].Suit) any = true;
    if (!any) return;
    if (!CompKeeps(FORGET_NOBS))
    {
        DebugNoteWithCaller(ENG_FN, "MUGGINS(Comp)> Forgetting Nobs");
        return;
    }
    for (int i = 0; i < COUNT_STARTER; i++)
        if (c[i].Rank == 11 && c[i].Suit == c[COUNT_STARTER].Suit)
        {
            _CountLine line = CompNewLine(COUNT_LINE_NOBS, 1u << i);
            CompSetCountLineSuitsAndRanks(&line);
            line.Points = 1;
            CompAddLine(&line, into_claimed);
        }
}

char Cribbage::CompCountLines(int, char group, char into_claimed)
{
    if (!CountGetSetCards(group)) return 0;
    // The full list is rebuilt from empty, while the claimed list is added to, so the player's own
    // lines stay in front.
    if (!into_claimed) m_vars->NumFullLines = 0;
    int before = into_claimed ? m_vars->NumCountLines : m_vars->NumFullLines;
    CompAddDTRs(into_claimed);
    CompAddFifteens(into_claimed);
    CompAddPairs(into_claimed);
    CompAddRuns(into_claimed);
    CompAddFlush(into_claimed);
    CompAddNobs(into_claimed);
    int after = into_claimed ? m_vars->NumCountLines : m_vars->NumFullLines;
    // Tells whether this call added a line, not whether the list holds any.
    return after > before ? 1 : 0;
}

void Cribbage::CompCount(char crib)
{
    // Must be set before the lines are built, because CompAddFlush reads it to refuse four-card
    // flushes in the crib.
    m_vars->CountingCrib = crib ? 1 : 0;
    CompCountLines(0, 1, 0);
}

// Uses the claimed list as scratch space: the computer's lines are appended, duplicates of claims
// are refused, and what lies past the old end was missed. With 3 claims and 2 lines added, entries
// 3 and 4 are copied out and the count returns to 3.
char Cribbage::CompFindMissedLines(char crib)
{
    _GameVars* v = m_vars;
    v->NumMissedLines = 0;
    v->CountingCrib = crib ? 1 : 0;
    int claimed = v->NumCountLines;
    if (claimed < 0 || claimed > COUNT_MAX_LINES) return 0;
    // The forget draws apply here too, so at the lower level a line the computer overlooks is not
    // reported as missed.
    CompCountLines(0, 0, 1);
    for (int i = claimed; i < v->NumCountLines; i++)
        v->MissedLines[v->NumMissedLines++] = v->CountLines[i];
    // Takes the appended lines off again, so that only the player's claims remain counted.
    v->NumCountLines = (EngInt8)claimed;
    return v->NumMissedLines > 0 ? 1 : 0;
}
