// Count lines: the five count cards they refer to, their texts, the checks
// that decide whether a line obeys the hand-count rules, and the claiming of
// a line by the local player with the message of each refusal.
#include <cstdio>
#include <cstring>

#include "Card.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "GenClass.h"
#include "Sounds.h"

// Selectors for CountList: 0 picks the lines already claimed, 1 the second list kept beside them.
// The pair, run and DTR checks take one of these so the same rules can be tested against either
// list; CountCheckLine passes 0 throughout.
#define COUNT_CLAIMED_LIST 0
#define COUNT_FULL_LIST 1
#define COUNT_LINE_SOUND 18

namespace
{
// Indexed directly by rank: 0 gives '?', 1 the ace, 10 'T', 11 'J' and 13 'K'. Index 14 is an ace
// as well.
const char count_rank_letters[] = "?A23456789TJQKA";
// Indexed by the suit number, so the order of the letters must match the suit numbering of the
// cards.
const char count_suit_letters[] = "hsdc";

// Cards of one line that the other line holds too.
int CountSharedCards(const _CountLine* a, const _CountLine* b)
{
    int shared = 0;
    for (int i = 0; i < a->NumCards; i++)
        for (int j = 0; j < b->NumCards; j++)
            if (a->CardNums[i] == b->CardNums[j]) shared++;
    return shared;
}

// Compares position by position, so the same cards in another order are not equal. CountAddLine
// collects cards in ascending number, which gives equal selections equal lists.
bool CountSameCards(const _CountLine* a, const _CountLine* b)
{
    if (a->NumCards != b->NumCards) return false;
    for (int i = 0; i < a->NumCards; i++)
        if (a->CardNums[i] != b->CardNums[i]) return false;
    return true;
}

// Whether the ranks are distinct and consecutive.
bool CountRanksAreRun(const EngInt8* ranks, int count)
{
    if (count < 1) return false;
    unsigned present = 0;
    int low = 99, high = -1;
    for (int i = 0; i < count; i++)
    {
        int r = ranks[i];
        if (r < 1 || r > 13 || (present & (1u << r))) return false;
        present |= 1u << r;
        if (r < low) low = r;
        if (r > high) high = r;
    }
    return high - low == count - 1;
}

// The buffer is written for runs only, and the returned pointer then refers to it, so it must
// outlive the use of the name. Other kinds return literals.
const char* CountLineName(const _CountLine* line, char* buffer, size_t size)
{
    switch (line->Kind)
    {
    case COUNT_LINE_FIFTEEN:
        return "15";
    case COUNT_LINE_PAIRS:
        return line->NumCards >= 4 ? "Pair D. Royal" : line->NumCards == 3 ? "Pair Royal" : "Pair";
    case COUNT_LINE_RUN:
        snprintf(buffer, size, "Run of %d", line->NumCards);
        return buffer;
    case COUNT_LINE_FLUSH:
        return "Flush";
    case COUNT_LINE_NOBS:
        return "Nobs";
    case COUNT_LINE_DTR:
        // The variety of a DTR is read back from its points, so they must be set before the name
        // is asked for.
        return line->Points == 15 ? "T. Run" : line->Points == 16 ? "D.D. Run" : "D. Run";
    default:
        return "?";
    }
}
} // namespace

// With show zero nothing happens, which lets the checks test a line silently. Text too long for
// m_count_message is cut there, while SetErrorMessage gets it whole.
void Cribbage::CountShowMessage(char show, const char* text)
{
    if (!show) return;
    snprintf(m_count_message, sizeof(m_count_message), "%s", text);
    SetErrorMessage(text);
}

// Hands back the lines and, through count, a pointer to their live counter. Any value other than
// COUNT_FULL_LIST selects the claimed lines.
_CountLine* Cribbage::CountList(char list, EngInt8** count)
{
    if (list == COUNT_FULL_LIST)
    {
        *count = &m_vars->NumFullLines;
        return m_vars->FullLines;
    }
    *count = &m_vars->NumCountLines;
    return m_vars->CountLines;
}

Card* Cribbage::CountCardOf(int card_num)
{
    if (card_num < 0 || card_num >= COUNT_NUM_CARDS) return nullptr;
    EngUInt32 ref = m_vars->CountCards[card_num].CardRef;
    // The upper 16 bits hold the group plus one and the lower 16 the index in it. A zeroed
    // reference therefore yields group -1 and is refused instead of pointing at the first card of
    // some group.
    int group = (int)(ref >> 16) - 1;
    if (group != GEN_GROUP_H_HAND && group != GEN_GROUP_C_HAND && group != GEN_GROUP_DECK) return nullptr;
    return m_gen_class->GetGroup((_GenGroup)group)->GetCardAt((int)(ref & 0xffff));
}

// Rebuilds the count cards from the hand, followed by the last card of the deck group as the
// starter. Both size checks come before any card is read, so on failure the old count cards stay
// untouched. Card numbers in lines are indexes into this array and mean something only while it
// describes the same hand.
char Cribbage::CountGetSetCards(char group)
{
    _GenGroup hand_group = group == 1 ? GEN_GROUP_C_HAND : GEN_GROUP_H_HAND;
    CardGroup* hand = m_gen_class->GetGroup(hand_group);
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    if (hand->num_cards < CRIB_KEPT_SIZE)
    {
        DebugError(ENG_FN, "Card not in hand");
        return 0;
    }
    if (deck->num_cards < 1)
    {
        DebugError(ENG_FN, "No cards in deck");
        return 0;
    }
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
    {
        _GenGroup g = i < COUNT_STARTER ? hand_group : GEN_GROUP_DECK;
        int index = i < COUNT_STARTER ? i : deck->num_cards - 1;
        Card* card = m_gen_class->GetGroup(g)->GetCardAt(index);
        _CountCard& c = m_vars->CountCards[i];
        c.Suit = (EngInt8)card->suit;
        c.Rank = (EngInt8)card->rank;
        // Court cards count ten for fifteens: a queen has rank 12 but value 10, while a seven
        // keeps 7. Runs and pairs use the rank instead.
        c.Value = (EngInt8)(card->rank > 10 ? 10 : card->rank);
        c.Selected = card->selected ? 1 : 0;
        c.CardRef = CountCardRef(g, index);
    }
    return 1;
}

// Clears the flag on the cards themselves as well as the copy in the count cards, so the two stay
// in step.
void Cribbage::CountUnselectCards(char group)
{
    CardGroup* hand = m_gen_class->GetGroup(group == 1 ? GEN_GROUP_C_HAND : GEN_GROUP_H_HAND);
    for (int i = 0; i < CRIB_KEPT_SIZE; i++)
        if (Card* card = hand->GetCardAt(i)) card->selected = 0;
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    if (Card* card = deck->GetCardAt(deck->num_cards - 1)) card->selected = 0;
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
        m_vars->CountCards[i].Selected = 0;
}

// CardNums and NumCards must be filled in first; the rest is copied from the count cards. A card
// number out of range is logged and its entry left as it was.
void Cribbage::CompSetCountLineSuitsAndRanks(_CountLine* line)
{
    for (int i = 0; i < line->NumCards && i < COUNT_LINE_MAX_CARDS; i++)
    {
        int n = line->CardNums[i];
        if (n < 0 || n >= COUNT_NUM_CARDS)
        {
            DebugError(ENG_FN, "Internal Error [%d %d]", i, n);
            continue;
        }
        line->Suits[i] = m_vars->CountCards[n].Suit;
        line->Ranks[i] = m_vars->CountCards[n].Rank;
        line->Values[i] = m_vars->CountCards[n].Value;
    }
}

char Cribbage::CompLineInList(const _CountLine* line, const _CountLine* list, int count)
{
    // The kind must match too, so the same cards may score under different kinds: 4, 5, 6, 7 of
    // one suit can be both a run and a flush.
    for (int i = 0; i < count && i < COUNT_MAX_LINES; i++)
        if (list[i].Kind == line->Kind && CountSameCards(&list[i], line)) return 1;
    return 0;
}

char Cribbage::CountLineExists(const _CountLine* line)
{
    return CompLineInList(line, m_vars->CountLines, m_vars->NumCountLines);
}

char Cribbage::CountCardsAreRun(const _CountLine* line, char show)
{
    if (CountRanksAreRun(line->Ranks, line->NumCards)) return 1;
    CountShowMessage(show, "Cards are not in a run");
    return 0;
}

char Cribbage::CountIsPairValid(const _CountLine* line, char show, char list)
{
    if (line->NumCards < 2 || line->NumCards > 4)
    {
        CountShowMessage(show, "Select two, three or four cards");
        return 0;
    }
    for (int i = 1; i < line->NumCards; i++)
        if (line->Ranks[i] != line->Ranks[0])
        {
            CountShowMessage(show, "Cards are not the same");
            return 0;
        }
    EngInt8* count;
    const _CountLine* lines = CountList(list, &count);
    for (int i = 0; i < *count; i++)
        if (lines[i].Kind == COUNT_LINE_PAIRS && CountSameCards(&lines[i], line))
        {
            CountShowMessage(show, "Pair sequence already counted");
            return 0;
        }
    // Sharing one card is allowed, sharing two is not. With three fives as cards 0, 1 and 2, the
    // pairs 0-1, 0-2 and 1-2 can be claimed separately for 2 each, 6 in all. Once 0-1 is claimed,
    // the pair royal 0-1-2 shares two cards and is refused.
    for (int i = 0; i < *count; i++)
        if (lines[i].Kind == COUNT_LINE_PAIRS && CountSharedCards(&lines[i], line) > 1)
        {
            CountShowMessage(show, "Some cards have already been in a pair");
            return 0;
        }
    // A DTR already includes the points of its pairs, so claiming 5-5 after 3-4-5-5 would score
    // that pair twice.
    for (int i = 0; i < *count; i++)
        if (lines[i].Kind == COUNT_LINE_DTR && CountSharedCards(&lines[i], line) > 1)
        {
            CountShowMessage(show, "Some cards have already been in a DTR");
            return 0;
        }
    return 1;
}

char Cribbage::CountIsRunValid(const _CountLine* line, char show, char list, char dtr_overlap_one)
{
    if (line->NumCards < 3)
    {
        CountShowMessage(show, "Run must have at least 3 cards");
        return 0;
    }
    // A run of more of the five count cards outranks this one.
    for (unsigned mask = 0; mask < (1u << COUNT_NUM_CARDS); mask++)
    {
        EngInt8 ranks[COUNT_NUM_CARDS];
        int n = 0;
        for (int i = 0; i < COUNT_NUM_CARDS; i++)
            if (mask & (1u << i)) ranks[n++] = m_vars->CountCards[i].Rank;
        if (n >= 4 && n > line->NumCards && CountRanksAreRun(ranks, n))
        {
            CountShowMessage(show, "A longer run exists");
            return 0;
        }
    }
    if (!CountCardsAreRun(line, show)) return 0;
    EngInt8* count;
    const _CountLine* lines = CountList(list, &count);
    // An ordinary run may share up to two cards with a claimed DTR, the run inside a new DTR only
    // one.
    int allowed = dtr_overlap_one ? 1 : 2;
    for (int i = 0; i < *count; i++)
        if (lines[i].Kind == COUNT_LINE_DTR && CountSharedCards(&lines[i], line) > allowed)
        {
            CountShowMessage(show, "Some cards have already been in a DTR");
            return 0;
        }
    return 1;
}

char Cribbage::CountIsDTRValid(_CountLine* line, char show, char list)
{
    // Points start at zero so that a refused line never carries a score from an earlier check.
    line->Points = 0;
    if (line->NumCards < 4)
    {
        CountShowMessage(show, "DTR must have at least 4 cards");
        return 0;
    }
    EngInt8* count;
    const _CountLine* lines = CountList(list, &count);
    for (int i = 0; i < *count; i++)
        if ((lines[i].Kind == COUNT_LINE_PAIRS || lines[i].Kind == COUNT_LINE_RUN) &&
            CountSharedCards(&lines[i], line) > 0)
        {
            CountShowMessage(show, "Some cards used already");
            return 0;
        }
    // The run under the pairs: the first card of each rank.
    _CountLine run;
    memset(&run, 0, sizeof(run));
    run.Kind = COUNT_LINE_RUN;
    int copies[16] = {};
    for (int i = 0; i < line->NumCards; i++)
    {
        int r = line->Ranks[i];
        // Keeps the rank inside the copies array before it is used as an index.
        if (r < 0 || r > 15) return 0;
        if (copies[r]++ == 0)
        {
            run.CardNums[run.NumCards] = line->CardNums[i];
            run.Suits[run.NumCards] = line->Suits[i];
            run.Ranks[run.NumCards] = line->Ranks[i];
            run.Values[run.NumCards] = line->Values[i];
            run.NumCards++;
        }
    }
    // The run inside must be valid by itself, which also demands three different ranks: 5-5-5-6-6
    // reduces to 5-6 and fails. It must also be the longest one, so with 3, 4, 5, 5, 6 a DTR of
    // 3-4-5-5 is refused.
    if (!CountIsRunValid(&run, show, list, 1)) return 0;
    int twice = 0, thrice = 0;
    for (int r = 0; r < 16; r++)
    {
        if (copies[r] == 2) twice++;
        if (copies[r] == 3) thrice++;
    }
    if (twice == 0 && thrice == 0)
    {
        CountShowMessage(show, "No pair in DTR");
        return 0;
    }
    // The points cover all runs and pairs together. 3-3-4-4-5 holds four runs of three and two
    // pairs, 12 + 4 = 16; 3-3-3-4-5 gives 9 + 6 = 15; 3-3-4-5-6 gives 8 + 2 = 10. With four cards,
    // 3-3-4-5 gives 6 + 2 = 8.
    if (line->NumCards == 5)
        line->Points = (EngInt8)(twice == 2 ? 16 : thrice == 1 ? 15 : twice == 1 ? 10 : 0);
    else if (twice == 1)
        line->Points = 8;
    return line->Points > 0;
}

void Cribbage::CountLineSetText(int line, char muggins_mark)
{
    if (line < 0 || line >= COUNT_MAX_LINES) return;
    _CountLine* l = &m_vars->CountLines[line];
    // Adds to the running total on each call, so call this once per stored line, after its points
    // are set. The name shows the total rather than the line's own points: a run of three after 5
    // points reads "Run of 3 for 8".
    m_vars->CountTotal = (EngInt8)(m_vars->CountTotal + l->Points);
    char name[16];
    snprintf(l->NameText, sizeof(l->NameText), "%s for %d", CountLineName(l, name, sizeof(name)), m_vars->CountTotal);
    size_t at = (size_t)snprintf(l->CardsText, sizeof(l->CardsText), "( ");
    for (int i = 0; i < l->NumCards && i < COUNT_LINE_MAX_CARDS; i++)
    {
        int r = l->Ranks[i], s = l->Suits[i];
        char rank = r >= 0 && r < (int)sizeof(count_rank_letters) - 1 ? count_rank_letters[r] : '?';
        char suit = s >= 0 && s < 4 ? count_suit_letters[s] : '?';
        at += (size_t)snprintf(l->CardsText + at, sizeof(l->CardsText) - at, "%c%c ", rank, suit);
    }
    snprintf(l->CardsText + at, sizeof(l->CardsText) - at, ")");
    l->Muggins = muggins_mark;
}

// Whether a line obeys the hand-count rules against the lines already
// claimed; sets its points. With show, a refusal is shown.
char Cribbage::CountCheckLine(_CountLine* line, char show)
{
    _GameVars* v = m_vars;
    line->Points = 0;
    if (line->NumCards < 0 || line->NumCards > COUNT_LINE_MAX_CARDS) return 0;
    // Nobs is exempt because it takes a single card; its own case reports a wrong number of cards.
    if (line->Kind != COUNT_LINE_NOBS && line->NumCards < 2)
    {
        CountShowMessage(show, line->NumCards == 0 ? "Select some cards first" : "Not enough cards in sequence");
        return 0;
    }
    if (CountLineExists(line))
    {
        CountShowMessage(show, "Sequence already counted");
        return 0;
    }
    const int n = line->NumCards;
    int sum = 0;
    for (int i = 0; i < n; i++)
        sum += line->Values[i];
    switch (line->Kind)
    {
    case COUNT_LINE_FIFTEEN:
        if (sum != 15)
        {
            CountShowMessage(show, "Cards do not add up to 15");
            return 0;
        }
        line->Points = 2;
        break;
    case COUNT_LINE_PAIRS:
        if (!CountIsPairValid(line, show, COUNT_CLAIMED_LIST)) return 0;
        // These are 2 points for every pair contained: one pair in two cards, three in three, six
        // in four.
        line->Points = (EngInt8)(n == 2 ? 2 : n == 3 ? 6 : 12);
        break;
    case COUNT_LINE_RUN:
        for (int l = 0; l < v->NumCountLines; l++)
        {
            const _CountLine& e = v->CountLines[l];
            if (e.Kind != COUNT_LINE_RUN) continue;
            int same = 0;
            for (int i = 0; i < n; i++)
                for (int j = 0; j < e.NumCards; j++)
                    if (i != j && line->CardNums[i] == e.CardNums[j]) same++;
            if (same >= n || same >= e.NumCards)
            {
                CountShowMessage(show, "Run already used");
                return 0;
            }
        }
        if (!CountIsRunValid(line, show, COUNT_CLAIMED_LIST, 0)) return 0;
        line->Points = (EngInt8)n;
        break;
    case COUNT_LINE_FLUSH:
    {
        const _CountCard* c = v->CountCards;
        // Tests the first four count cards, not the selection, so a hand without a flush is
        // reported as such whatever was selected.
        if (c[1].Suit != c[0].Suit || c[2].Suit != c[0].Suit || c[3].Suit != c[0].Suit)
        {
            CountShowMessage(show, "There is no flush in your hand");
            return 0;
        }
        if (n == 5 && c[COUNT_STARTER].Suit != c[0].Suit)
        {
            CountShowMessage(show, "Cards are not all the same");
            return 0;
        }
        if (n < 4)
        {
            CountShowMessage(show, "A flush must be in your hand only");
            return 0;
        }
        // When the starter matches too, the player must claim all five cards.
        if (n == 4 && c[COUNT_STARTER].Suit == c[0].Suit)
        {
            CountShowMessage(show, "A longer flush exists");
            return 0;
        }
        // Rejects a four-card selection that includes the starter in place of a hand card, for
        // example cards 0, 1, 2 and 4. It relies on the numbers being in ascending order.
        for (int i = 0; i < 4; i++)
            if (line->CardNums[i] != i)
            {
                CountShowMessage(show, "A flush must be in your hand only");
                return 0;
            }
        if (n == 4 && v->CountingCrib)
        {
            CountShowMessage(show, "Can only have 5 card flushes for the crib hand");
            return 0;
        }
        line->Points = (EngInt8)(n == 5 ? 5 : 4);
        break;
    }
    case COUNT_LINE_NOBS:
        if (n == 0)
        {
            CountShowMessage(show, "Select a card first");
            return 0;
        }
        if (n > 1)
        {
            CountShowMessage(show, "Can only select one card");
            return 0;
        }
        if (line->CardNums[0] == COUNT_STARTER)
        {
            CountShowMessage(show, "Must be a card from your hand");
            return 0;
        }
        if (line->Ranks[0] != 11)
        {
            CountShowMessage(show, "Card is not a Jack");
            return 0;
        }
        if (line->Suits[0] != v->CountCards[COUNT_STARTER].Suit)
        {
            CountShowMessage(show, "Card's suit does not match");
            return 0;
        }
        line->Points = 1;
        break;
    case COUNT_LINE_DTR:
        for (int l = 0; l < v->NumCountLines; l++)
        {
            const _CountLine& e = v->CountLines[l];
            if (e.Kind != COUNT_LINE_PAIRS && e.Kind != COUNT_LINE_RUN) continue;
            int same = CountSharedCards(line, &e);
            // Catches a pair or run lying entirely within the other line; CountIsDTRValid then
            // refuses even a single shared card.
            if (same >= n || same >= e.NumCards)
            {
                CountShowMessage(show, "Some cards already used");
                return 0;
            }
        }
        if (!CountIsDTRValid(line, show, COUNT_CLAIMED_LIST)) return 0;
        break;
    }
    return line->Points > 0 ? 1 : 0;
}

void Cribbage::CountAddLine(int kind)
{
    _GameVars* v = m_vars;
    // Drops the message of an earlier refusal, so what remains afterwards belongs to this attempt.
    m_count_message[0] = 0;
    if (kind < COUNT_LINE_FIFTEEN || kind > COUNT_LINE_DTR) return;
    if (v->NumCountLines >= COUNT_MAX_LINES) return;
    // In this state the cards come from the other hand, and the line is marked so in its text and
    // in the network message.
    char muggins = v->CountState == CS_PLAYER_MUGGINS5 ? 1 : 0;
    char group = muggins ? 1 : 0;
    if (!CountGetSetCards(group)) return;

    _CountLine line;
    memset(&line, 0, sizeof(line));
    line.Kind = kind;
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
    {
        // The selection lives on the card itself; a reference that leads
        // nowhere refuses the line rather than being followed.
        Card* card = CountCardOf(i);
        if (!card)
        {
            DebugError(ENG_FN, "Card is not setup");
            CountUnselectCards(group);
            return;
        }
        if (card->selected) line.CardNums[line.NumCards++] = (EngInt8)i;
    }
    CompSetCountLineSuitsAndRanks(&line);
    // The selection is cleared before the check, so a refused line also leaves the player starting
    // from an empty selection. The card numbers are already in the local line.
    CountUnselectCards(group);
    if (!CountCheckLine(&line, 1)) return;

    int at = v->NumCountLines;
    // The line was checked as a local copy, so a refusal leaves the list untouched. The texts are
    // then written into the stored entry, not the local one.
    v->CountLines[at] = line;
    CountLineSetText(at, muggins);
    if (IsNetworkGame())
    {
        const EngInt8* cn = line.CardNums;
        DebugNoteWithCaller(ENG_FN, "SENDING [%d] >  %d %d %d   %d %d %d %d %d   %d", at, v->CountingCrib, line.Kind,
                            line.NumCards, cn[0], cn[1], cn[2], cn[3], cn[4], line.Points);
        // Five card numbers are sent whatever the line holds. Unused ones are 0 from the memset,
        // which is also a real card number, so NumCards has to go along to tell them apart.
        MpSendCountLine(v->CountingCrib, (char)at, (char)line.Kind, line.NumCards, cn[0], cn[1], cn[2], cn[3], cn[4],
                        line.Points, muggins);
    }
    // Counted only now, so the index used for the text and the message is that of the new line.
    v->NumCountLines++;
    if (m_sounds) m_sounds->Play(COUNT_LINE_SOUND);
}

// This and the callbacks after it recover the game object from the user pointer, which must have
// been registered as a Cribbage pointer. Null is ignored, and the kind is all that differs between
// them.
void Cribbage::CountAdd15CB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_FIFTEEN);
}

void Cribbage::CountAddPairCB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_PAIRS);
}

void Cribbage::CountAddRunCB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_RUN);
}

void Cribbage::CountAddFlushCB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_FLUSH);
}

void Cribbage::CountAddNobsCB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_NOBS);
}

void Cribbage::CountAddDTRCB(void* user)
{
    if (user) ((Cribbage*)user)->CountAddLine(COUNT_LINE_DTR);
}
