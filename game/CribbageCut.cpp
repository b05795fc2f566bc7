// The three cuts: a pile fanned in a row, a marker sliding along it, the cards
// left of the marker lifted out of the row, and the cut when the cutter
// confirms. The local player moves the marker with the mouse or the arrow
// keys, the computer slides it to a random target, a network opponent's
// marker and final card arrive as messages.
#include <algorithm>
#include <cmath>

#include "Cards.h"
#include "CribMpGame.h"
#include "CribMpMessages.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "EngWindow.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "MWin.h"

namespace
{
// Where the marker is put at the start of each cut. CutUpdateCut clamps it to the row's right end
// when it lies beyond it, and there the marker stands for index 0, the row's first card.
const float marker_start = 100.0f;
const float marker_spacings_per_second = 50.0f; // the player's arrow keys, in card spacings
const float lifted_y_local = 6.0f;
const float lifted_y_other = 2.0f;
const float cut_row_x = 22.0f; // the first card of every cut row
// Seconds between two marker positions sent to the peer: at most four a second, or twenty a second
// with the fast value used for LAN games.
const double send_interval = 0.25;
const double send_interval_fast = 0.05;
const int key_left = 37, key_right = 39, key_enter = 13;

const char* const rank_names[13] = {"Ace",   "Two",  "Three", "Four", "Five",  "Six", "Seven",
                                    "Eight", "Nine", "Ten",   "Jack", "Queen", "King"};

// Ranks count from 1 for the ace, so rank 11 reads entry 10, "Jack". Anything outside 1 to 13
// gives "?", which covers the 0 that CutForDealerTick passes when the pile has no top card.
const char* RankName(int rank)
{
    return rank >= 1 && rank <= 13 ? rank_names[rank - 1] : "?";
}

// Down now, or pressed and let go since the last tick: a quick press moves
// or cuts as a held one does.
bool KeyHeld(MWin* mwin, int key)
{
    return mwin ? mwin->IsKeyDownInPass(key) : eng_key_states[key] > 1;
}

// Returns a point on the eng_main_time clock, not a duration, so the result can be stored and
// tested later with EngDue.
double RandTime(double low, double high)
{
    return eng_main_time + EngMiscRandDoubleInRange(low, high, 0);
}
} // namespace

// Animation end callback for the move started in CutDeckSetup. It enters the same method a second
// time, now with the deck emptied into the cut pile.
void Cribbage_CutDeckSetup(int, void* user)
{
    if (user) static_cast<Cribbage*>(user)->CutDeckSetup();
}

// End callback of both moves in CutDoCutDeck. CutDeckStep tells the re-entered method how far the
// cut has come.
void CribbageCutDoCutDeck(int, void* user)
{
    if (user) static_cast<Cribbage*>(user)->CutDoCutDeck();
}

// Returns 0 for the local player, 1 for a network opponent and 2 for the computer. The one who is
// not the dealer cuts: Dealer 1 means the other side deals, so the local player cuts, and any
// other value gives the cut to the other side.
int Cribbage::CutWhoCuts()
{
    if (m_vars->Crib.Dealer == 1) return 0;
    return IsNetworkGame() ? 1 : 2;
}

// The log steps become -1, which no real step equals, so the first tick logs its state. The last
// sent position is put off the row so that the first marker position counts as changed and is
// sent.
bool Cribbage::CutResetVars()
{
    m_cut_marker_x = 0.0f;
    m_cut_time = 0.0;
    m_cut_reveal_time = 0.0;
    m_cut_starter_time = 0.0;
    m_cut_log_step[0] = m_cut_log_step[1] = -1;
    m_cut_log_anim[0] = m_cut_log_anim[1] = 0;
    m_cut_last_sent_x = -100.0f;
    m_cut_send_time = 0.0;
    return false;
}

// Both peers must cut the same deck. The server fills it from its own group and sends it, while
// the guest clears the flag, and CutForDealerTick copies a received deck into the group only when
// that flag is set.
void Cribbage::CutForDealerSetupDeck()
{
    CutResetVars();
    if (!IsNetworkGame())
        m_mp_vars.CutForDealerDeckSetUp = 1;
    else if (MpIsServer())
    {
        DebugNoteWithCaller(ENG_FN, "CUT:FD> Sending cut for dealer deck.");
        MpFillDeckFromGroup();
        m_mp_vars.CutForDealerDeckSetUp = 1;
        MpSendDeck(1);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "CUT:FD> Waiting for cut for dealer deck.");
        m_mp_vars.CutForDealerDeckSetUp = 0;
    }
}

// Needs all 52 cards in the deck, because the loop addresses fixed positions 51 to 0. Returns
// false if the move could not be set up. The user pointer is passed only together with a callback.
bool Cribbage::CutMoveCompleteDeckToCutPile(CardGroup* pile, CardsAnimEndCB end_cb)
{
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    if (!pile || deck->num_cards != 52)
    {
        DebugError(ENG_FN, "Internal Error");
        return false;
    }
    DebugNoteWithCaller(ENG_FN, "CUT> Moving full deck to cut pile");
    if (!m_cards->AnimMoveCardsBetweenGroupsBegin(52, 52, m_timings.CutDeckMoveSpeed, end_cb, end_cb ? this : nullptr))
        return false;
    // A block lands last card added first: the deck's order is kept.
    for (int i = 51; i >= 0; i--)
        if (!m_cards->AnimMoveCardsBetweenGroupsAddCard(deck, i, pile, i, 0, 1)) return false;
    if (!m_cards->AnimMoveCardsBetweenGroupsEnd(0)) return false;
    SetCardSoundCallbacks(1, 0);
    return true;
}

// Same move for a deck that has already been dealt from. At least five cards are needed, since
// CutUpdateCut limits the starter cut to index n - 5, which would be negative for four or fewer.
bool Cribbage::CutMovePartialDeckToCutPile(CardGroup* pile, CardsAnimEndCB end_cb)
{
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    const int n = deck->num_cards;
    if (!pile || n <= 4)
    {
        DebugError(ENG_FN, "Internal Error (%d)", n);
        return false;
    }
    DebugNoteWithCaller(ENG_FN, "CUT> Moving partial deck to cut pile");
    if (!m_cards->AnimMoveCardsBetweenGroupsBegin(n, n, m_timings.CutDeckMoveSpeed, end_cb, end_cb ? this : nullptr))
        return false;
    for (int i = n - 1; i >= 0; i--)
        if (!m_cards->AnimMoveCardsBetweenGroupsAddCard(deck, i, pile, i, 0, 1)) return false;
    if (!m_cards->AnimMoveCardsBetweenGroupsEnd(0)) return false;
    SetCardSoundCallbacks(1, 0);
    return true;
}

// Runs twice for one cut. With 52 cards in the deck it starts the move to the cut pile and names
// itself as the end callback; on the second call the deck no longer holds 52, so it goes on to
// CutDeckSetup2.
void Cribbage::CutDeckSetup()
{
    m_vars->CutDeckStep = 0;
    if (m_gen_class->GetGroup(GEN_GROUP_DECK)->num_cards == 52)
        CutMoveCompleteDeckToCutPile(m_gen_class->GetGroup(GEN_GROUP_CUT_DECK), Cribbage_CutDeckSetup);
    else
        CutDeckSetup2();
}

// Prepares the deck cut once the cards lie in the row. The emptied deck group is set up again at
// the dealer's place, where CutDoCutDeck later gathers the cards.
void Cribbage::CutDeckSetup2()
{
    _GameVars* v = m_vars;
    switch (CutWhoCuts())
    {
    case 0:
        SetStatusText("Cut the cards for the deal");
        break;
    case 1:
        SetStatusTextFormatted("%s is cutting for the deal", MpGetOppName() ? MpGetOppName() : "");
        break;
    default:
        SetStatusText("Computer is cutting for the deal");
        break;
    }
    BoardSetupLayout();
    int dealer = v->Crib.Dealer;
    if (dealer < 0)
    {
        DebugError(ENG_FN, "Dealer not set");
        dealer = 0;
    }
    const _GamePoint& place = m_layout->Deck[dealer ? 1 : 0];
    m_gen_class->GetGroup(GEN_GROUP_DECK)
        ->Setup(m_cards, "Deck2", 52, 0, 0, 1, place.x, place.y, 0, 1, CARDS_ALIGN_PILE, 0, 0, 0, 0, 0, 0, -1, -1);
    // The state has to be set before CutUpdateCut below, which picks its pile, index and target by
    // GameState and does nothing in other states.
    v->GameState = GS_CUT_DECK;
    v->CutDeckStep = 0;
    // A slot counted from the row's left end, not a card index. CutUpdateCut turns it into a
    // marker position.
    v->CutDeckTarget = (EngInt8)(EngRandomNext() % 52);
    v->CutDeckIndex = 0;
    m_cut_marker_x = marker_start;
    m_cut_marker_from_index = false;
    m_cut_time = RandTime(m_timings.CompCutWait[0], m_timings.CompCutWait[1]);
    CutUpdateCut();
}

// Shared by the three cuts: moves the marker for whoever cuts, derives the card index from it,
// lifts the cards past that index and returns true when the cutter confirms. It does not advance
// any step, so callers may ignore the result, as the setup code and CutUpdateMousePos do.
bool Cribbage::CutUpdateCut()
{
    _GameVars* v = m_vars;
    CardGroup* pile;
    int n, kind;
    EngInt8* index;
    EngInt8 target;
    switch (v->GameState)
    {
    case GS_CUT_FOR_DEALER:
        pile = m_gen_class->GetGroup(GEN_GROUP_CUT_DEALER);
        n = 52;
        kind = 0;
        index = &v->CutIndex;
        target = v->CompCutTarget;
        break;
    case GS_CUT_DECK:
        pile = m_gen_class->GetGroup(GEN_GROUP_CUT_DECK);
        n = 52;
        kind = 1;
        index = &v->CutDeckIndex;
        target = v->CutDeckTarget;
        break;
    case GS_CUT_STARTER:
        pile = m_gen_class->GetGroup(GEN_GROUP_CUT_STARTER);
        n = pile->num_cards;
        kind = 2;
        index = &v->CutStarterIndex;
        target = v->CutStarterTarget;
        break;
    default:
        return false;
    }
    // The starter cut must leave at least four cards above the cut: with 40 cards the highest
    // index is 35, and cards 36 to 39 are lifted. The other two cuts may take any card.
    const int highest = kind == 2 ? n - 5 : n - 1;
    // The spacing is measured from the first two cards, so a pile with fewer than two has none. A
    // starter pile with fewer than five cards has no allowed index.
    if (n < 2 || highest < 0) return false;

    const float w = m_load_cards ? m_load_cards->GetCardWidth() : 0.0f;
    const float g = pile->position.x;
    const float x0 = pile->cards[0].position.x, x1 = pile->cards[1].position.x;
    const float xl = pile->cards[n - 1].position.x;
    // Card 0 is the rightmost and x falls as the index rises, so this is half the distance between
    // neighbours and positive for a fanned row.
    const float h = (x0 - x1) * 0.5f;
    // The row is split into n slots, each 2h wide, from left to right. The leftmost slot belongs
    // to card n - 1 and the rightmost to card 0, and both ends are shifted by half a card's width.
    const float left = w * 0.5f + xl + g - h;
    const float right = w * 0.5f + h + x0 + g;
    m_cut_half_spacing = h;
    // A loaded cut goes on from the card it had reached.
    if (m_cut_marker_from_index && h > 0.0f)
    {
        m_cut_marker_x = left + 2.0f * h * (float)(n - 1 - *index) + h;
        m_cut_marker_from_index = false;
    }

    bool cut = false;
    bool index_given = false;
    const int who = CutWhoCuts();
    if (who == 0)
    {
        if (!IsChatActive())
        {
            if (KeyHeld(m_mwin, key_left)) CutChangeXPos(-1);
            if (KeyHeld(m_mwin, key_right)) CutChangeXPos(1);
            if (KeyHeld(m_mwin, key_enter)) cut = true;
        }
        // Sent only when the marker has moved and the interval has passed. The position just shows
        // the peer where the marker is; the cut itself is settled by the card index sent on
        // confirmation.
        if (IsNetworkGame() && m_cut_marker_x != m_cut_last_sent_x && EngDue(m_cut_send_time))
        {
            MpSendCutPos(m_cut_marker_x);
            m_cut_last_sent_x = m_cut_marker_x;
            const bool fast = m_mp_game && m_mp_game->IsLanGame();
            m_cut_send_time = eng_main_time + (fast ? send_interval_fast : send_interval);
        }
    }
    else if (who == 1)
    {
        static const char* const names[3] = {"cut for dealer", "cut deck", "cut for starter"};
        // Slots follow kind: 0 for the dealer cut, 1 for the deck cut, 2 for the starter cut. The
        // slot is not cleared here, so repeated calls give the same index until the cut has
        // finished.
        const EngUInt8 received = m_mp_vars.OppCutCard[kind];
        if (received != CRIB_MP_NO_CARD)
        {
            // The peer's index is held to this cut's range before it is used.
            int value = received;
            if (value > highest) value = highest;
            *index = (EngInt8)value;
            index_given = true;
            DebugNoteWithCaller(ENG_FN, "CUT> Processing received %s card [state:%d]", names[kind],
                                kind == 0   ? v->CutForDealerStep
                                : kind == 1 ? v->CutDeckStep
                                            : v->CutStarterStep);
            cut = true;
        }
    }
    else if (EngDue(m_cut_time))
    {
        // The target counts slots from the left. With 40 starter cards, target 3 ends on the
        // boundary 4 slots in, giving index 40 - 4 - 1 = 35, the highest allowed, and target 38
        // gives index 0.
        const float t = left + 2.0f * h * (float)(target + 1);
        if (m_cut_marker_x > t)
        {
            EngMiscStepFloatTowardsTarget(&m_cut_marker_x, t, m_timings.CompMarkerSpeed * eng_frame_time);
            // On arrival the computer waits another 0.3 to 0.5 seconds. Only a later call, with
            // the marker already at the target, reports the cut.
            if (m_cut_marker_x <= t) m_cut_time = RandTime(0.3, 0.5);
        }
        else
            cut = true;
    }

    // Clamping comes after all movement, so keys, mouse and peer positions are held to the row
    // alike.
    if (m_cut_marker_x < left) m_cut_marker_x = left;
    if (m_cut_marker_x > right) m_cut_marker_x = right;
    // Without spacing between the cards there is no slot to compute and the division below would
    // be by zero, so the index and the cards stay as they were.
    if (h > 0.0f)
    {
        // A received index takes precedence over the marker, whose last sent position may lag
        // behind the card the peer really cut.
        if (!index_given)
        {
            // A small allowance keeps a marker exactly on a boundary on its side.
            int i = n - (int)std::floor((m_cut_marker_x - left) / (2.0f * h) + 1e-3f) - 1;
            if (i < 0) i = 0;
            if (i > highest) i = highest;
            *index = (EngInt8)i;
        }
        const float lifted = who == 0 ? lifted_y_local : lifted_y_other;
        // Cards at or below the index are set back to 0 on each pass, so cards drop again when the
        // marker moves back to the left of them.
        for (int i = 0; i < pile->num_cards && i < CARDGROUP_MAX_CARDS; i++)
        {
            Card& card = pile->cards[i];
            card.position.y = card.base_position.y = i > *index ? lifted : 0.0f;
            card.UpdateMatrix();
        }
    }
    return cut;
}

// Relies on m_cut_half_spacing, which CutUpdateCut refreshes before it calls this. At 0.02 seconds
// a frame the step is 50 * 0.02 = 1 spacing. The result may leave the row; CutUpdateCut clamps it
// afterwards.
void Cribbage::CutChangeXPos(int direction)
{
    const EngInt32 state = m_vars->GameState;
    if (state != GS_CUT_FOR_DEALER && state != GS_CUT_DECK && state != GS_CUT_STARTER)
    {
        DebugError(ENG_FN, "Should not be called");
        return;
    }
    m_cut_marker_x += (float)direction * marker_spacings_per_second * 2.0f * m_cut_half_spacing * eng_frame_time;
}

// Cuts at the index last worked out by CutUpdateCut. Returns true when the press belongs to a cut
// of the local player, even if the current step does not take it, and false otherwise.
bool Cribbage::CutMouseButton(int button, char pressed)
{
    _GameVars* v = m_vars;
    if (button != 0 || !pressed || CutWhoCuts() != 0) return false;
    switch (v->GameState)
    {
    case GS_CUT_FOR_DEALER:
        // Steps 1 and 8 are the two marker steps of CutForDealerTick. Advancing the step here
        // means that a second press finds another step and neither sends nor cuts again.
        if (v->CutForDealerStep == 1 || v->CutForDealerStep == 8)
        {
            if (IsNetworkGame())
            {
                DebugNoteWithCaller(ENG_FN, "CUT> Sending cut for dealer card [state:%d]", v->CutForDealerStep);
                // The message's second argument numbers the cuts differently from OppCutCard: here
                // 1 is the dealer cut and 0 the deck cut, while their slots are 0 and 1. The
                // starter cut is 2 in both. CutIncomingMpOpponentCutCard maps one to the other.
                MpSendCutCard(v->CutIndex, 1);
            }
            v->CutForDealerStep++;
            DebugNoteWithCaller(ENG_FN, "CUT> Done player cut for dealer [state:%d]", v->CutForDealerStep);
        }
        return true;
    case GS_CUT_DECK:
        if (v->CutDeckStep != 0) return true;
        if (IsNetworkGame()) MpSendCutCard(v->CutDeckIndex, 0);
        CutDoCutDeck();
        DebugNoteWithCaller(ENG_FN, "CUT> Done player cut deck [state:%d]", v->CutDeckStep);
        return true;
    case GS_CUT_STARTER:
        if (v->CutStarterStep == 1)
        {
            DebugNoteWithCaller(ENG_FN, "CUT> Starter card: %d", v->CutStarterIndex);
            if (IsNetworkGame())
            {
                DebugNoteWithCaller(ENG_FN, "CUT> Sending cut starter card [state:%d]", v->CutStarterStep);
                MpSendCutCard(v->CutStarterIndex, 2);
            }
            v->CutStarterStep++;
            DebugNoteWithCaller(ENG_FN, "CUT> Done player cut for starter [state:%d]", v->CutStarterStep);
        }
        return true;
    default:
        return false;
    }
}

// Acts only in the steps where the local player holds the marker. The index is updated at once, so
// a click that follows cuts at the position just pointed to, without waiting for a tick.
void Cribbage::CutUpdateMousePos()
{
    const _GameVars* v = m_vars;
    if (CutWhoCuts() != 0) return;
    bool marker_step = false;
    switch (v->GameState)
    {
    case GS_CUT_FOR_DEALER:
        marker_step = v->CutForDealerStep == 1 || v->CutForDealerStep == 8;
        break;
    case GS_CUT_DECK:
        marker_step = v->CutDeckStep == 0;
        break;
    case GS_CUT_STARTER:
        marker_step = v->CutStarterStep == 1;
        break;
    default:
        break;
    }
    if (!marker_step) return;
    float x = 0, y = 0;
    m_gen_class->GetTableMousePosition(&x, &y);
    m_cut_marker_x = x;
    CutUpdateCut();
}

// Entered once by the cutter and again when each move ends. With 52 cards and index 20, the first
// call moves the 31 cards above the cut, the second moves the remaining 21 on top of them, and the
// third finds the pile empty and starts the dealing.
void Cribbage::CutDoCutDeck()
{
    _GameVars* v = m_vars;
    CardGroup* pile = m_gen_class->GetGroup(GEN_GROUP_CUT_DECK);
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    const int count = pile->num_cards;
    DebugNoteWithCaller(ENG_FN, "CUT> Cutting deck [state:%d, num_cards:%d, cut_deck_card:%d]", v->CutDeckStep, count,
                        v->CutDeckIndex);
    // Only the first entry finds step 0. Leaving it also stops CutDeckTick and CutMouseButton from
    // starting the same cut again.
    if (v->CutDeckStep == 0) v->CutDeckStep = v->CutDeckIndex < count ? 1 : 2;
    if (v->CutDeckStep == 1)
    {
        const int above = count - v->CutDeckIndex - 1;
        // None lies above when the last card was chosen, or when the callback returns after the
        // first move. In both cases the code falls through to the rest of the pile.
        if (above > 0)
        {
            // The part above the cut goes under first.
            if (m_cards->AnimMoveCardsToEndOfGroup(above, above, 2, pile, deck, 0, m_timings.CutMoveSpeed,
                                                   CribbageCutDoCutDeck, this, 1))
                SetCardSoundCallbacks(1, 0);
            return;
        }
        v->CutDeckStep = 2;
    }
    if (v->CutDeckStep == 2)
    {
        if (count > 0)
        {
            if (m_cards->AnimMoveCardsToEndOfGroup(count, count, 2, pile, deck, 0, m_timings.CutMoveSpeed,
                                                   CribbageCutDoCutDeck, this, 1))
                SetCardSoundCallbacks(1, 0);
            return;
        }
        v->CutDeckStep = 3;
    }
    if (v->CutDeckStep == 3)
    {
        m_mp_vars.ReadyToCutDeck[0] = m_mp_vars.ReadyToCutDeck[1] = 0;
        // The opponent's cut is used up: the next deck cut waits for a new one.
        m_mp_vars.OppCutCard[1] = CRIB_MP_NO_CARD;
        SetupForDealing();
    }
}

// Returns true on the tick that starts the cut. A click does not pass through here; CutMouseButton
// calls CutDoCutDeck itself.
bool Cribbage::CutDeckTick()
{
    _GameVars* v = m_vars;
    if (v->CutDeckStep != 0) return false;
    // The cut moves on whether or not it is time for it.
    const bool cut = CutUpdateCut();
    // The initial wait applies to each cutter here, so Enter has no effect before m_cut_time. A
    // peer's card is not lost by this, as it stays in OppCutCard until CutDoCutDeck has finished.
    if (!EngDue(m_cut_time) || !cut) return false;
    if (IsNetworkGame() && CutWhoCuts() == 0)
    {
        DebugNoteWithCaller(ENG_FN, "CUT> Sending cut deck card [state:%d]", v->CutDeckStep);
        MpSendCutCard(v->CutDeckIndex, 0);
    }
    DebugNoteWithCaller(ENG_FN, "CUT> Doing deck cut [state:%d]", v->CutDeckStep);
    CutDoCutDeck();
    return true;
}

// Drops any starter card left from an earlier cut, which CutUpdateCut would otherwise take as the
// opponent's new choice.
void Cribbage::CutStarterInit()
{
    m_vars->CutStarterStep = 0;
    m_mp_vars.ReadyToCutForStarter[0] = m_mp_vars.ReadyToCutForStarter[1] = 0;
    m_mp_vars.OppCutCard[2] = CRIB_MP_NO_CARD;
}

namespace
{
// The cards above the cut go back to the deck; true once none is left above it.
bool ReturnCardsAboveCut(Cards* cards, CardGroup* pile, CardGroup* deck, int index, float speed, const char* prefix,
                         const char* what, Cribbage* cribbage)
{
    // The pile keeps index + 1 cards. With 52 cards and index 20, the first call sends 31 away and
    // returns false; once they have landed, the next call finds 21 cards and returns true. Callers
    // must therefore not call it during an animation.
    const int c = pile->num_cards, d = index + 1;
    if (d < c)
    {
        DebugNoteWithCaller("Cribbage::CutUpdate", "%s> Deck 1", prefix);
        if (cards->AnimMoveCardsToEndOfGroup(c - d, c - d, 2, pile, deck, 0, speed, nullptr, nullptr, 1))
            cribbage->SetCardSoundCallbacks(1, 0);
        return false;
    }
    if (d == c)
        DebugNoteWithCaller("Cribbage::CutUpdate", "%s> Cards moved.", prefix);
    else
        DebugNoteWithCaller("Cribbage::CutUpdate", "%s> Not enough cards in %s pile.", prefix, what);
    return true;
}

// Turns the pile's top card over where it lies.
bool TurnTopCard(Cards* cards, CardGroup* pile, float speed, const char* prefix, Cribbage* cribbage)
{
    Card* top = pile->GetLastCard();
    if (!top)
    {
        DebugError("Cribbage::CutTurnTopCard", "No top card to turn");
        return false;
    }
    DebugNoteWithCaller("Cribbage::CutTurnTopCard", "%s> Turning over top card (%s)", prefix, top->GetShortName());
    if (cards->AnimMoveCardsFromGroupToGroup(1, 1, 0, 0, pile, pile, -1, 1, speed, nullptr, nullptr, 0))
        cribbage->SetCardSoundCallbacks(0, 0);
    return true;
}
} // namespace

// Runs one step per tick and returns true once the dealer is decided. Steps 0 to 6 are the first
// player's cut, 7 to 13 the same for the other player, and 14 is the pause before a tie is cut
// again.
bool Cribbage::CutForDealerTick()
{
    _GameVars* v = m_vars;
    CardGroup* pile = m_gen_class->GetGroup(GEN_GROUP_CUT_DEALER);
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    const bool animating = m_cards->AnimIsAnyOn();
    // Logs on a step change or when an animation has just ended, instead of on each tick.
    if (v->CutForDealerStep != m_cut_log_step[0] || (m_cut_log_anim[0] && !animating))
        DebugNoteWithCaller(ENG_FN, "CUT:FD> state:%d, num_cards:%d, cut_for_dealer_card:%d, deck:%d",
                            v->CutForDealerStep, pile->num_cards, v->CutIndex, deck->num_cards);
    m_cut_log_step[0] = v->CutForDealerStep;
    m_cut_log_anim[0] = animating ? 1 : 0;
    const int who = CutWhoCuts();
    const char* opp = who == 1 && MpGetOppName() ? MpGetOppName() : "";

    switch (v->CutForDealerStep)
    {
    case 0:
    case 7:
    {
        const bool first = v->CutForDealerStep == 0;
        if (who == 0)
            SetStatusText(first ? "Cut to see who deals" : "Your turn to cut");
        else if (who == 1)
            SetStatusTextFormatted(first ? "%s is cutting to see who deals" : "%s is cutting", opp);
        else
            SetStatusText(first ? "Computer is cutting to see who deals" : "Computer is cutting");
        // The guest cuts the host's deck.
        if (IsNetworkGame() && !MpIsServer() && m_mp_vars.CutForDealerDeckSetUp) MpApplyDeckToGroup();
        // Has to come after the guest has taken over the host's deck and before the move empties
        // the group. Steps 6 and 13 write these cards back, since returning the pile in two blocks
        // changes the order.
        for (int i = 0; i < 52; i++)
        {
            v->SavedDeck[i][0] = (EngInt8)deck->cards[i].suit;
            v->SavedDeck[i][1] = (EngInt8)deck->cards[i].rank;
        }
        // On failure the step is not advanced, so the next tick tries the whole step again.
        if (!CutMoveCompleteDeckToCutPile(pile, nullptr)) return false;
        v->CompCutTarget = (EngInt8)(EngRandomNext() % 52);
        v->CutIndex = 0;
        m_cut_marker_x = marker_start;
        m_cut_marker_from_index = false;
        m_cut_time = RandTime(m_timings.CompCutWait[0], m_timings.CompCutWait[1]);
        CutUpdateCut();
        v->CutForDealerStep++;
        break;
    }
    case 1:
    case 8:
        if (!animating && CutUpdateCut())
        {
            // A confirmation by key is sent here; one by mouse was already sent by CutMouseButton,
            // which also moved the step on, so each cut is sent once.
            if (IsNetworkGame() && who == 0) MpSendCutCard(v->CutIndex, 1);
            v->CutForDealerStep++;
        }
        break;
    case 2:
    case 9:
        if (!animating && ReturnCardsAboveCut(m_cards, pile, deck, v->CutIndex, m_timings.CutMoveSpeed, "CUT:FD",
                                              "cut for dealer", this))
            v->CutForDealerStep++;
        break;
    case 3:
    case 10:
        if (!animating && TurnTopCard(m_cards, pile, m_timings.CutTurnSpeed, "CUT:FD", this)) v->CutForDealerStep++;
        break;
    case 4:
    case 11:
        if (!animating)
        {
            Card* top = pile->GetLastCard();
            const int rank = top ? top->rank : 0;
            if (who == 0)
                SetStatusTextFormatted("You turned a %s", RankName(rank));
            else if (who == 1)
                SetStatusTextFormatted("%s turned a %s", opp, RankName(rank));
            else
                SetStatusTextFormatted("Computer turned a %s", RankName(rank));
            if (who == 0)
                v->PlayerCutRank = (EngInt8)rank;
            else
                v->OppCutRank = (EngInt8)rank;
            // The turned card stays in view for 0.7 to 0.9 seconds before step 5 or 12 takes the
            // pile away.
            m_cut_reveal_time = RandTime(0.7, 0.9);
            v->CutForDealerStep++;
        }
        break;
    case 5:
    case 12:
        if (EngDue(m_cut_reveal_time))
        {
            DebugNoteWithCaller(ENG_FN, "CUT:FD> Deck 2.");
            if (pile->num_cards > 0 &&
                m_cards->AnimMoveCardsToEndOfGroup(pile->num_cards, pile->num_cards, 2, pile, deck, 0,
                                                   m_timings.CutMoveSpeed, nullptr, nullptr, 1))
                SetCardSoundCallbacks(1, 0);
            v->CutForDealerStep++;
        }
        break;
    case 6:
        if (!animating)
        {
            // The deck is as before the cut: the deal's shuffle is not changed.
            for (int i = 0; i < 52 && i < deck->num_cards; i++)
            {
                deck->cards[i].SetSuitAndRank((_CardsSuit)v->SavedDeck[i][0], (_CardsRank)v->SavedDeck[i][1]);
                deck->cards[i].face_up = 0;
            }
            // Swapping the dealer makes CutWhoCuts name the other player, so steps 7 to 12 can
            // reuse the code of the first cut. The value is only provisional until step 13
            // decides.
            v->Crib.Dealer = (EngInt8)(1 - v->Crib.Dealer);
            v->CutForDealerStep++;
        }
        break;
    case 13:
        if (!animating)
        {
            // The second cut leaves the deck as it was too.
            for (int i = 0; i < 52 && i < deck->num_cards; i++)
            {
                deck->cards[i].SetSuitAndRank((_CardsSuit)v->SavedDeck[i][0], (_CardsRank)v->SavedDeck[i][1]);
                deck->cards[i].face_up = 0;
            }
            // A tie keeps the swapped dealer, so the player who cut second goes first in the next
            // round.
            if (v->PlayerCutRank == v->OppCutRank)
            {
                SetStatusText("Ranks are the same - need to cut again");
                DebugNoteWithCaller(ENG_FN, "CUT:FD> Ranks the same");
                m_cut_reveal_time = RandTime(1.4, 2.0);
                v->CutForDealerStep++;
            }
            // Cleared on a tie as well. Otherwise the opponent's card from this round would at
            // once be used as the cut in the next one.
            m_mp_vars.ReadyToCutForDealer[0] = m_mp_vars.ReadyToCutForDealer[1] = 0;
            m_mp_vars.OppCutCard[0] = CRIB_MP_NO_CARD;
            if (v->PlayerCutRank != v->OppCutRank)
            {
                // The lower rank deals, with the ace lowest: if the player turns a 5 and the
                // opponent a 9, Dealer becomes 0 and the player deals.
                const bool opp_deals = v->PlayerCutRank > v->OppCutRank;
                DebugNoteWithCaller(ENG_FN, opp_deals ? "CUT:FD> Opp will be dealer" : "CUT:FD> Player will be dealer");
                v->Crib.Dealer = opp_deals ? 1 : 0;
                GotoNextDeal();
                return true;
            }
        }
        break;
    case 14:
        if (EngDue(m_cut_reveal_time)) v->CutForDealerStep = 0;
        break;
    default:
        break;
    }
    return false;
}

// Runs the starter cut one step per tick and returns true when the cards are back in the deck with
// the starter on top. It leaves CutStarterStep at 6; CutStarterInit sets it back to 0 for the next
// cut.
bool Cribbage::CutStarterTick()
{
    _GameVars* v = m_vars;
    CardGroup* pile = m_gen_class->GetGroup(GEN_GROUP_CUT_STARTER);
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    const bool animating = m_cards->AnimIsAnyOn();
    if (v->CutStarterStep != m_cut_log_step[1] || (m_cut_log_anim[1] && !animating))
        DebugNoteWithCaller(ENG_FN, "CUT:S> state:%d, num_cards:%d, cut_for_starter_card:%d, deck:%d",
                            v->CutStarterStep, pile->num_cards, v->CutStarterIndex, deck->num_cards);
    m_cut_log_step[1] = v->CutStarterStep;
    m_cut_log_anim[1] = animating ? 1 : 0;
    const int who = CutWhoCuts();

    switch (v->CutStarterStep)
    {
    case 0:
    {
        if (who == 0)
            SetStatusText("Cut for the starter card");
        else if (who == 1)
            SetStatusTextFormatted("%s is cutting for the starter card", MpGetOppName() ? MpGetOppName() : "");
        else
            SetStatusText("Computer is cutting for the starter card");
        const int nc = deck->num_cards;
        if (nc <= 4)
        {
            DebugError(ENG_FN, "nc: %d", nc);
            return false;
        }
        // The crib lies on the table by now, right of the row's usual first
        // card and within half a card of it: the row starts a quarter card
        // clear of the crib instead, or its right end would lie over it.
        float row_x = cut_row_x;
        const float half_width = m_load_cards ? m_load_cards->GetHalfCardWidth() : 0.0f;
        const CardGroup* crib = m_gen_class->GetGroup(GEN_GROUP_CRIB);
        // Two and a half half-widths are half a card for each of the two cards plus a quarter card
        // of gap. With a half width of 3, a crib at 25 moves the row to 17.5, while a crib at 40
        // gives 32.5 and the row stays at 22.
        if (crib->position.x > row_x) row_x = std::min(row_x, crib->position.x - half_width * 2.5f);
        pile->Setup(m_cards, "CutStarter2", 52, 0, 0, 1, row_x, m_layout->Run.y, 0, 1, CARDS_ALIGN_HORZ_FROM_RIGHT, 52,
                    0.1f, 0, 0.1f, 0, 0, -1, -1);
        if (!CutMovePartialDeckToCutPile(pile, nullptr)) return false;
        // Gives 3 to nc - 2, which CutUpdateCut maps to index nc - 5 down to 0, exactly the range
        // allowed for this cut. With 40 cards that is 3 to 38.
        v->CutStarterTarget = (EngInt8)(EngRandomNext() % (EngUInt32)(nc - 4) + 3);
        v->CutStarterIndex = 0;
        m_cut_marker_x = marker_start;
        m_cut_marker_from_index = false;
        m_cut_time = RandTime(m_timings.CompCutWait[0], m_timings.CompCutWait[1]);
        CutUpdateCut();
        v->CutStarterStep++;
        break;
    }
    case 1:
        if (!animating && CutUpdateCut())
        {
            if (IsNetworkGame() && who == 0) MpSendCutCard(v->CutStarterIndex, 2);
            v->CutStarterStep++;
        }
        break;
    case 2:
        if (!animating && ReturnCardsAboveCut(m_cards, pile, deck, v->CutStarterIndex, m_timings.CutMoveSpeed, "CUT:S",
                                              "cut for starter", this))
            v->CutStarterStep++;
        break;
    case 3:
        if (!animating && TurnTopCard(m_cards, pile, m_timings.CutTurnSpeed, "CUT:S", this)) v->CutStarterStep++;
        break;
    case 4:
        if (!animating)
        {
            m_cut_starter_time = RandTime(0.7, 0.9);
            v->CutStarterStep++;
        }
        break;
    case 5:
        if (EngDue(m_cut_starter_time))
        {
            // The cards above the cut already lie in the deck, so this block goes on top of them
            // and its last card, the starter, ends up uppermost.
            const int n = pile->num_cards;
            if (n > 0 &&
                m_cards->AnimMoveCardsToEndOfGroup(n, n, 2, pile, deck, 0, m_timings.CutMoveSpeed, nullptr, nullptr, 1))
            {
                // The turned starter flies and lands face up on top of the deck.
                if (_CardsAnimCard* starter = m_cards->AnimGetCurrentCard(0))
                {
                    starter->card.face_up = 1;
                    starter->target.face_up = 1;
                }
                SetCardSoundCallbacks(1, 0);
            }
            v->CutStarterStep++;
        }
        break;
    case 6:
        if (!animating)
        {
            m_mp_vars.ReadyToCutForStarter[0] = m_mp_vars.ReadyToCutForStarter[1] = 0;
            m_mp_vars.OppCutCard[2] = CRIB_MP_NO_CARD;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// Moves only the shown marker. The next CutUpdateCut clamps it to the row and lifts the cards to
// match, but the opponent's cut waits for the card message.
void Cribbage::CutIncomingMpOpponentCutPos(float x)
{
    // A position that is no number would carry into the marker and the cut.
    if (IsNetworkGame() && std::isfinite(x)) m_cut_marker_x = x;
}

// Only stores the index; CutUpdateCut picks it up on a later tick, when this side has reached the
// marker step. A card whose cut number does not fit the current state is logged and dropped.
void Cribbage::CutIncomingMpOpponentCutCard(char which, char position)
{
    if (!IsNetworkGame()) return;
    // The index is a signed byte from the peer: below 0 it is held to 0 here,
    // above the cut's highest card when it is used.
    const EngUInt8 index = (EngUInt8)(position < 0 ? 0 : position);
    _CribbageMpVars& v = m_mp_vars;
    switch (m_vars->GameState)
    {
    case GS_CUT_FOR_DEALER:
        DebugNoteWithCaller(ENG_FN, "CUT> Incoming cut for dealer card [state:%d]", m_vars->CutForDealerStep);
        if (which == 1)
            v.OppCutCard[0] = index;
        else
            DebugError(ENG_FN, "Got unexpected cut for dealer card [%d]", which);
        break;
    case GS_CUT_DECK:
    // Also taken in GS_NEXT_DEAL, before CutDeckSetup2 has set GS_CUT_DECK. The deck cut's setup
    // does not clear the slot, so a card that comes early is kept until the marker step uses it.
    case GS_NEXT_DEAL:
        DebugNoteWithCaller(ENG_FN, "CUT> Incoming cut deck card [state:%d]", m_vars->CutDeckStep);
        if (which == 0)
            v.OppCutCard[1] = index;
        else
            DebugError(ENG_FN, "Got unexpected cut deck card [%d]", which);
        break;
    case GS_CUT_STARTER:
        DebugNoteWithCaller(ENG_FN, "CUT> Incoming cut starter card [state:%d]", m_vars->CutStarterStep);
        if (which == 2)
            v.OppCutCard[2] = index;
        else
            DebugError(ENG_FN, "Got unexpected cut for starter card [%d]", which);
        break;
    default:
        DebugError(ENG_FN, "Got card in state %d", m_vars->GameState);
        break;
    }
}
