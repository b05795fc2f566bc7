// The discard to the crib and the play to 31: selection and card keys, the
// animated moves, who acts when, the computer's pacing and the network
// opponent's cards. The rules engine checks and scores; the table moves.
#include <cstring>

#include "Cards.h"
#include "CribMpGame.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "MWin.h"
#include "UserInfoRecords.h"

namespace
{
// In seconds. It is added to the timer, so with a chosen delay of 1.2 the computer's first card is
// due 1.7 seconds after the player's throw.
const double first_throw_restart = 0.5;            // the computer's wait after the player's first throw
// Indexed by the card's position in the hand, so the first key stands for card 0.
const int hand_keys[6] = {81, 87, 69, 82, 84, 89}; // Q W E R T Y
const int key_enter = 13;
// Seconds that the "GO" text takes to fade in, and again to fade out.
const float go_fade = 0.5f;

// Cards are matched by suit and rank because the table's hand and the rules engine's hand can be
// in a different order. Gives -1 when the card is not there.
int FindCard(CardGroup* group, int suit, int rank)
{
    for (int i = 0; i < group->num_cards; i++)
        if (group->cards[i].suit == suit && group->cards[i].rank == rank) return i;
    return -1;
}

// Returns a copy in the rules engine's form, which stays usable after the table card has left its
// slot.
_CribCard CardOf(const Card& card)
{
    _CribCard c = {(EngInt8)card.suit, (EngInt8)card.rank, 0};
    CribSetValue(&c);
    return c;
}
} // namespace

// Called when a moved card has landed. The hand it left is closed up next, and only after that
// does the game step advance.
void CribbagePlayRearrageHand(int, void* user)
{
    if (user) static_cast<Cribbage*>(user)->PlayRearrangeHand();
}

// Called when the hand has closed up, which is the point where a throw or a play counts as done.
void CribbagePlayDoneRearrangingHand(int, void* user)
{
    if (user) static_cast<Cribbage*>(user)->PlayDoneRearrangingHand();
}

// ---------------------------------------------------------------- the discard

void Cribbage::PlayDiscardInit()
{
    _GameVars* v = m_vars;
    // Step 1 sorts the hand, 2 waits until both sides are ready, 3 takes the player's throws, 4
    // means that only the opponent still has to throw, and 5 that both have thrown two cards.
    v->DiscardStep = 1;
    // -1 matches no hand position, so no card is protected as the last one chosen.
    v->LastSelectedCard = -1;
    v->DiscardPending = 0;
    v->Arranging[0] = v->Arranging[1] = 0;
    v->DiscardsDone[0] = v->DiscardsDone[1] = 0;
    v->CompDiscardStep = 0;
    v->RoundCardsTurned = 0;
    m_mp_vars.ReadyToDiscard[0] = m_mp_vars.ReadyToDiscard[1] = 0;
    ResetHandHighlight(0);
    SetComputerDiscardTimes();
}

// A higher speed factor shortens both waits: at factor 2 a range of 1 to 3 seconds becomes 0.5 to
// 1.5.
void Cribbage::SetComputerDiscardTimes()
{
    const float s = GetSpeedFactor();
    m_discard_timer = eng_main_time;
    m_discard_delay[0] = EngMiscRandDoubleInRange(m_timings.CompDiscard1[0] / s, m_timings.CompDiscard1[1] / s, 0);
    m_discard_delay[1] = EngMiscRandDoubleInRange(m_timings.CompDiscard2[0] / s, m_timings.CompDiscard2[1] / s, 0);
}

// Sorts the player's hand, or both hands, by visible swaps. It has to be called on each tick until
// it returns true. Per side, Arranging is 0 when idle, 1 when looking for the next swap, 2 while a
// swap runs and 3 when nothing is left to swap.
bool Cribbage::PlayArrangeHands(char both)
{
    _GameVars* v = m_vars;
    const int sides = both ? 2 : 1;
    // Only the first call gets in here. The rules engine's sorted hand is then the target that the
    // table's cards are moved towards.
    if (v->Arranging[0] == 0 && (!both || v->Arranging[1] == 0))
    {
        m_crib->Sync();
        m_crib->SortHands();
        for (int side = 0; side < sides; side++)
            v->Arranging[side] = 1;
    }
    for (int side = 0; side < sides; side++)
    {
        if (v->Arranging[side] == 2 && !m_cards->AnimIsOn(side)) v->Arranging[side] = 1;
        if (v->Arranging[side] != 1 || m_cards->AnimIsOn(side)) continue;
        CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
        const _CribCard* sorted = side == 0 ? v->Crib.PlayerHand : v->Crib.ComputerHand;
        const int n = CribHeldCount(side == 0 ? v->Crib.PlayerHandCount : v->Crib.ComputerHandCount, CRIB_HAND_SIZE);
        // Taken as finished until the loop finds a card out of place, which sets 2 again.
        v->Arranging[side] = 3;
        // Works from the last place down, so places already right are not disturbed. With ranks 5
        // 9 2 and the target 2 5 9, the first swap gives 5 2 9, the second 2 5 9, and a third pass
        // finds nothing and leaves the state at 3.
        for (int i = (n < hand->num_cards ? n : hand->num_cards) - 1; i >= 0; i--)
        {
            if (hand->cards[i].suit == sorted[i].Suit && hand->cards[i].rank == sorted[i].Rank) continue;
            const int other = FindCard(hand, sorted[i].Suit, sorted[i].Rank);
            // A card missing from the table ends the sorting for this side as finished, so the
            // deal does not hang on it.
            if (other < 0) break;
            // One swap at a time, in this side's own animation slot.
            m_cards->SetAnimationSetupNumber(side);
            const float speed = EngMiscRandFloatInRange(m_timings.SortSwapSpeed[0], m_timings.SortSwapSpeed[1], 0);
            if (m_cards->AnimSwapTwoCardsInAGroup(hand, i, other, speed, nullptr, nullptr, 1))
                m_cards->AnimSetSoundsForAllCardsCB(nullptr, CribbageAnimGetCardDropSoundCB, this);
            m_cards->SetAnimationSetupNumber(0);
            v->Arranging[side] = 2;
            break;
        }
    }
    if (m_cards->AnimIsAnyOn()) return false;
    for (int side = 0; side < sides; side++)
        if (v->Arranging[side] != 3) return false;
    // Back to idle, so that the next use sorts afresh.
    v->Arranging[0] = v->Arranging[1] = 0;
    m_cards->SetAnimationSetupNumber(0);
    return true;
}

// Drives the discard from tick to tick and returns true only at step 5. Throws merely start here;
// PlayDoneRearrangingHand counts them when they have landed and chooses the next step.
bool Cribbage::PlayDiscardTick()
{
    _GameVars* v = m_vars;
    switch (v->DiscardStep)
    {
    case 1:
        if (PlayArrangeHands(0)) v->DiscardStep = 2;
        return false;
    case 2:
        if (!MpWait(PLAY_WANT_READY_FOR_DISCARD)) return false;
        v->DiscardStep = 3;
        PlayDiscardSetupButton();
        if (v->Crib.Dealer == 0)
            SetStatusText("Discard 2 cards to your crib");
        else if (IsNetworkGame())
            SetStatusTextFormatted("Discard 2 cards to %s crib", m_mp_vars.OppNamePossessive);
        else
            SetStatusText("Discard 2 cards to the computer's crib");
        EnableHandInput(0);
        // The computer's wait counts from the moment the player is asked to discard, not from the
        // time spent sorting.
        if (!IsNetworkGame()) m_discard_timer = eng_main_time;
        m_discard_wait_noted = false;
        return false;
    case 3:
    case 4:
    {
        const bool animating = m_cards->AnimIsAnyOn();
        if (!IsNetworkGame())
        {
            // Step 0 chooses both cards, 1 throws the first and 3 the second. Steps 2 and 4 last
            // while a card is on its way and are left by PlayDoneRearrangingHand, so a throw that
            // could not start is tried again on a later tick.
            switch (v->CompDiscardStep)
            {
            case 0:
                if (EngDue(m_discard_timer + m_discard_delay[0]) && !animating)
                {
                    m_crib->Sync();
                    // Called once per deal; the two cards it picks are fetched from the engine in
                    // steps 1 and 3.
                    m_crib->ChooseDiscards();
                    v->CompDiscardStep++;
                }
                break;
            case 1:
                if (!animating && PlayDiscardMoveCardToCrib(1, *m_crib->GetComputerDiscard(0))) v->CompDiscardStep++;
                break;
            case 2:
                // The landing of the first card moves on; its delay counts from then.
                m_discard_timer = eng_main_time;
                break;
            case 3:
                if (EngDue(m_discard_timer + m_discard_delay[1]) && !animating &&
                    PlayDiscardMoveCardToCrib(1, *m_crib->GetComputerDiscard(1)))
                    v->CompDiscardStep++;
                break;
            default:
                break;
            }
        }
        // Asks for running animations again instead of using the value from above, since the
        // computer's throw may have started one in this same call. A held-back button press and
        // the second of two chosen cards both go out here.
        if (v->DiscardPending && !m_cards->AnimIsAnyOn()) PlayDiscardButtonCB();
        // The log shows when the table has settled for the player's throw.
        if (!m_discard_wait_noted && v->DiscardsDone[1] == 2 && !v->DiscardsDone[0] && !v->DiscardPending &&
            !m_cards->AnimIsAnyOn())
        {
            m_discard_wait_noted = true;
            DebugNoteWithCaller(ENG_FN, "DISCARD> The table waits for the player's discard");
        }
        return false;
    }
    case 5:
        return true;
    default:
        return false;
    }
}

// Flips one card and then drops others if too many are selected. With cards 1 and 4 up and 4
// chosen last, picking 2 makes three, so 1 goes down and 2 and 4 remain.
void Cribbage::PlayDiscardToggleCard(int index)
{
    CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_H_HAND);
    if (index < 0 || index >= hand->num_cards) return;
    Card& flipped = hand->cards[index];
    flipped.selected = flipped.selected ? 0 : 1;
    int selected = 0;
    for (int i = 0; i < hand->num_cards; i++)
        selected += hand->cards[i].selected ? 1 : 0;
    const int last = m_vars->LastSelectedCard;
    // Five cards left means one has been thrown already, so only one more may be selected.
    if (hand->num_cards == 5 && selected > 1)
    {
        for (int i = 0; i < hand->num_cards; i++)
            if (i != index) hand->cards[i].selected = 0;
    }
    else if (selected > 2)
    {
        for (int i = 0; i < hand->num_cards; i++)
            if (i != index && i != last) hand->cards[i].selected = 0;
    }
    // Putting a card down does not change which one counts as the last chosen.
    if (flipped.selected) m_vars->LastSelectedCard = (EngInt8)index;
}

// Throws one card per call, the leftmost selected one. For a pair it leaves DiscardPending set,
// and PlayDiscardTick calls again when the first card has settled.
void Cribbage::PlayDiscardButtonCB()
{
    _GameVars* v = m_vars;
    v->DiscardPending = 0;
    CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_H_HAND);
    int selected = 0, first = -1;
    for (int i = 0; i < hand->num_cards; i++)
        if (hand->cards[i].selected)
        {
            selected++;
            if (first < 0) first = i;
        }
    if (selected == 0)
    {
        SetErrorMessage("Select one or two cards first");
        return;
    }
    // A press during an animation is kept rather than lost; the tick repeats it when the table is
    // still.
    if (m_cards->AnimIsAnyOn())
    {
        v->DiscardPending = 1;
        return;
    }
    // The button goes when this press brings the hand to four cards: six with two selected, or
    // five with one. Six with one selected leaves five, so it stays for the second throw.
    const bool remove_buttons = hand->num_cards - selected <= 4;
    Card* card = hand->GetCardAt(first);
    if (!card)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // With this card deselected, the follow-up call for a pair finds the other one.
    card->selected = 0;
    // Copied before the move, because card points into the hand's own slots and the suit and rank
    // are still needed for the message.
    const _CribCard thrown = CardOf(*card);
    const bool first_of_deal = v->DiscardsDone[0] == 0;
    if (!PlayDiscardMoveCardToCrib(0, thrown))
    {
        DebugError(ENG_FN, "Internal Error");
        return;
    }
    if (selected == 2) v->DiscardPending = 1;
    ResetHandHighlight(0);
    // The opponent's program is told of each card separately. Against the computer only the first
    // throw restarts the wait, so the second does not delay its answer.
    if (IsNetworkGame())
        MpSendHandCard(thrown.Suit, thrown.Rank, 2);
    else if (first_of_deal)
        m_discard_timer = eng_main_time + first_throw_restart;
    if (remove_buttons) SceneButtonsRemoveAll(1);
}

void Cribbage::PlayDiscardSetupButton()
{
    SceneButtonsRemoveAll(0);
    const _GameRect& place = m_layout->CountButtons[0][GAME_LAYOUT_NUM_COUNT_BUTTONS - 1];
    // Starts 2 units further left and is 2 units wider, so the right edge stays where the layout
    // has it. Half the height is taken off y to centre the button on the hand.
    _Dimension rect;
    rect.x = place.x - 2.0f;
    rect.w = place.w + 2.0f;
    rect.h = place.h;
    rect.y = m_layout->Hand[0].y - place.h * 0.5f;
    SceneButtonsAdd(&rect, 0, m_layout->SceneButtonLabelOffset, "Discard", 1.0f, 1, 7);
}

// A card leaving a hand by an animated move: none may be running, the card
// must be in the side's hand; it becomes the moving card. Its index, or -1.
int Cribbage::PlayTakeCardFromHand(int side, _CribCard card, CardGroup** hand_out)
{
    // Only one card may be on the move, because MovingSide and MovingCard hold a single move for
    // the landing callbacks.
    if (m_cards->AnimIsAnyOn())
    {
        DebugError(ENG_FN, "Animation already on");
        return -1;
    }
    CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
    const int index = FindCard(hand, card.Suit, card.Rank);
    if (index < 0)
    {
        DebugError(ENG_FN, "Card %d:%d not in hand %d.", card.Suit, card.Rank, side);
        return -1;
    }
    // Read again when the card lands, to know which hand to close up and whose throw or play to
    // count.
    m_vars->MovingSide = (EngInt8)side;
    m_vars->MovingCard = (EngInt8)index;
    *hand_out = hand;
    return index;
}

// Run-pile cards lie toward their owner: the local player's lower.
static float RunPileOffsetY(int side, float card_height)
{
    // Side 0 gives minus a quarter of the card height and side 1 plus a quarter, so neighbouring
    // cards of the two owners lie half a card height apart.
    return (float)(2 * side - 1) * card_height * 0.25f;
}

// True means the throw has started. The discard is counted later, when the landing callback has
// closed up the hand.
bool Cribbage::PlayDiscardMoveCardToCrib(int side, _CribCard card)
{
    CardGroup* hand = nullptr;
    const int index = PlayTakeCardFromHand(side, card, &hand);
    if (index < 0) return false;
    hand->cards[index].selected = 0;
    if (!m_cards->AnimMoveOneCardFromGroupToGroup(hand, m_gen_class->GetGroup(GEN_GROUP_CRIB), index, 0,
                                                  m_timings.CribThrowSpeed, CribbagePlayRearrageHand, this, 1))
        return false;
    SetCardSoundCallbacks(0, 0);
    return true;
}

bool Cribbage::PlaySetRunPileCardPos(int side)
{
    return PlaySetRunPileCardPos(m_gen_class->GetGroup(GEN_GROUP_RUN_PILE), side);
}

// The next slot of a play pile (the table's or a replay's) for a card of the side.
bool Cribbage::PlaySetRunPileCardPos(CardGroup* run, int side)
{
    if ((side != 0 && side != 1) || !run)
    {
        DebugError(ENG_FN, "Invalid parameters.");
        return false;
    }
    // The slot prepared is the one just past the last card, so a full pile has none to offer.
    if (run->num_cards >= CARDGROUP_MAX_CARDS) return false;
    Card& slot = run->cards[run->num_cards];
    // game_value_2 records the owner, which the end of the round uses to return each card to its
    // hand. game_value_1 is always that number plus one while the card lies in the run pile.
    slot.game_value_1 = side + 1;
    slot.game_value_2 = side;
    const float height = m_load_cards ? m_load_cards->GetCardHeight() : 0.0f;
    slot.base_position.y = RunPileOffsetY(side, height);
    slot.position.y = slot.base_position.y;
    slot.position.x = slot.base_position.x;
    slot.UpdateMatrix();
    return true;
}

// Lays out the whole pile again from the owner kept in each card; an owner value other than 1
// counts as the local player.
void Cribbage::PlaySetAllRunPileCardPos()
{
    CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
    const int count = run->num_cards;
    const float height = m_load_cards ? m_load_cards->GetCardHeight() : 0.0f;
    for (int i = 0; i < count; i++)
    {
        Card& card = run->cards[i];
        const int side = card.game_value_2 == 1 ? 1 : 0;
        card.game_value_1 = side + 1;
        card.base_position.y = RunPileOffsetY(side, height);
        m_gen_class->SetCardAdjustment(&card);
        // Last in the loop, so that the matrix is built from the new position.
        card.UpdateMatrix();
    }
}

// Marks the owner on the card and prepares the pile's next slot before the move, as the animation
// then heads for that slot. As with the crib, true means started and not yet played.
bool Cribbage::PlayRunMoveCardToRunPile(int side, _CribCard card)
{
    CardGroup* hand = nullptr;
    const int index = PlayTakeCardFromHand(side, card, &hand);
    if (index < 0) return false;
    hand->cards[index].game_value_2 = side;
    hand->cards[index].selected = 0;
    if (!PlaySetRunPileCardPos(side)) return false;
    if (!m_cards->AnimMoveOneCardFromGroupToGroup(hand, m_gen_class->GetGroup(GEN_GROUP_RUN_PILE), index, 1,
                                                  m_timings.RunPileSpeed, CribbagePlayRearrageHand, this, 1))
        return false;
    SetCardSoundCallbacks(0, 0);
    return true;
}

// Second stage of a move. It resets game_value_1 for every group, since a card may have just
// changed from one kind of group to another, and then closes the gap in the hand the card left or
// joined.
void Cribbage::PlayRearrangeHand()
{
    for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_CRIB, GEN_GROUP_H_DISCARD, GEN_GROUP_C_DISCARD})
    {
        CardGroup* group = m_gen_class->GetGroup(g);
        for (int i = 0; i < group->num_cards; i++)
            group->cards[i].game_value_1 = 0;
    }
    CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
    for (int i = 0; i < run->num_cards; i++)
        run->cards[i].game_value_1 = run->cards[i].game_value_2 + 1;
    const int side = m_vars->MovingSide == 1 ? 1 : 0;
    CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
    // If no closing animation starts, the last stage is called directly; otherwise the game would
    // wait for a callback that does not come.
    if (m_cards->AnimRelaignCardsInGroup(hand, m_timings.HandCloseSpeed, 0, CribbagePlayDoneRearrangingHand, this, 1, 0,
                                         0, 0, 0, 0))
    {
        if (hand->num_cards > 0) SetCardSoundCallbacks(0, 0);
    }
    else
        PlayDoneRearrangingHand();
}

// Last stage of each card move and the place where the game goes on. In the play it counts only
// below step 5, because the cards going back to the hands in step 9 come through the same
// callbacks and must not be played again.
void Cribbage::PlayDoneRearrangingHand()
{
    _GameVars* v = m_vars;
    const int side = v->MovingSide == 1 ? 1 : 0;
    m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND)->UpdateStackHeight();
    if (v->GameState == GS_DISCARD)
    {
        v->DiscardsDone[side]++;
        if (v->DiscardsDone[0] == 2 && side == 0) SetStatusText("");
        // Leaves the in-flight step, 2 to 3 after the first card and 4 to 5 after the second.
        if (side == 1) v->CompDiscardStep++;
        const bool player_done = v->DiscardsDone[0] >= 2, opp_done = v->DiscardsDone[1] >= 2;
        if (player_done && opp_done)
            v->DiscardStep = 5;
        else if (!player_done && !opp_done)
        {
            if (v->DiscardStep == 3) EnableHandInput(0);
        }
        else if (!player_done)
        {
            // The opponent is done and the player is not, so input stays open for the remaining
            // throw.
            v->DiscardStep = 3;
            EnableHandInput(0);
        }
        else
            v->DiscardStep = 4;
    }
    else if (v->GameState == GS_PLAY && v->PlayStep < 5)
        PlayRunCardPlaced();
}

// ---------------------------------------------------------------- the play

void Cribbage::PlayNewRound()
{
    // Clears both sides' ready marks for every stage, so that none from this deal can let a stage
    // of the next one start early.
    _CribbageMpVars& mp = m_mp_vars;
    for (EngUInt8* flags : {mp.ReadyToCutForDealer, mp.ReadyToCutDeck, mp.ReadyToRestart, mp.ReadyToDeal,
                            mp.ReadyToDiscard, mp.ReadyToCutForStarter, mp.CountReadyToInit, mp.CountReadyToCount})
        flags[0] = flags[1] = 0;
    // The opponent's lead can come in while this side still turns the
    // starter; it is kept for the play, or the play would wait for it forever.
    if (m_vars->Crib.Dealer != 0) MpDropOppPlays();
    mp.NumOppCribCards = 0;
    m_crib->Sync();
    m_crib->DoneThrowTwo();
    m_vars->PlayStep = 1;
    // Sets the play step and may pass the lead on, so the leader is read only afterwards. The
    // texts below replace the one it has put up.
    PlayRunInitRound(1);
    if (m_vars->Crib.Leader == 0)
    {
        SetStatusText("New round - You start");
        EnableHandInput(0);
    }
    else if (IsNetworkGame())
        SetStatusTextFormatted("New round - %s starts", MpGetOppName() ? MpGetOppName() : "");
    else
        SetStatusText("New round - Computer starts");
}

// Starts a count from zero up to 31. For the first one of a deal the leader stands as set; for
// later ones the lead changes sides, unless that side has no cards left.
void Cribbage::PlayRunInitRound(char first)
{
    _GameVars* v = m_vars;
    m_crib->InitRound(first);
    if (!first)
    {
        v->Crib.Leader = (EngInt8)(1 - v->Crib.Leader);
        DebugNoteWithCaller(ENG_FN, "PlayRunInitRound - Changed player to %d", v->Crib.Leader);
    }
    if (m_gen_class->GetGroup(GEN_GROUP_H_HAND)->num_cards == 0 &&
        m_gen_class->GetGroup(GEN_GROUP_C_HAND)->num_cards == 0)
    {
        DebugError(ENG_FN, "Cannot start round as no cards left.");
        // Step 6 leads through the push and the pause to the check that ends the round.
        v->PlayStep = 6;
        return;
    }
    // A side whose hand is empty passes the lead on: a warning, not a fault.
    if (v->Crib.Leader == 0 && !m_crib->CanPlayerPlay())
    {
        DebugNoteWithCaller(ENG_FN, "Local player cannot play.");
        v->Crib.Leader = 1;
    }
    if (v->Crib.Leader == 1 && !m_crib->CanComputerPlay())
    {
        DebugNoteWithCaller(ENG_FN, "Comp player cannot play.");
        v->Crib.Leader = 0;
    }
    // Step 3 is the opponent's turn and step 2 the local player's.
    v->PlayStep = v->Crib.Leader == 1 ? 3 : 2;
    m_play_timer = eng_main_time;
    m_comp_play_delay = 0.001; // the mark for the longer first delay
    m_comp_delay_chosen = 0;
    v->GoShown = 0;
    if (v->Crib.Leader == 0)
    {
        SetStatusText("You start");
        EnableHandInput(0);
    }
    else if (IsNetworkGame())
        SetStatusTextFormatted("New round - %s starts", MpGetOppName() ? MpGetOppName() : "");
    else
        SetStatusText("Computer's play");
}

// Tells the rules engine about a card once it lies on the pile, then scores it. For side 1 the
// engine already holds the chosen card, picked by the computer or set from the network message;
// for the player it must be found in the engine's hand.
void Cribbage::PlayRunCardPlaced()
{
    _GameVars* v = m_vars;
    if (v->MovingSide == 1)
        m_crib->PlayChosenCard();
    else
    {
        // The card played is the run pile's last; the rules engine's hand is sorted.
        Card* played = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE)->GetLastCard();
        int index = -1;
        const int n = CribHeldCount(v->Crib.PlayerHandCount, CRIB_HAND_SIZE);
        for (int i = 0; played && i < n && index < 0; i++)
            if (v->Crib.PlayerHand[i].Suit == played->suit && v->Crib.PlayerHand[i].Rank == played->rank) index = i;
        // The 0 makes the play count; PlayerPlaysCard asked with 1 beforehand only to learn
        // whether the card was allowed.
        m_crib->PlayerPlayedCard(index, 0);
    }
    if (IsNetworkGame()) MpSaveCurrentGame(1);
    // When PlayCheckPlay returns true, the next turn is not chosen here but later through
    // PlayDoAfterScoresCall, whose case 1 makes the same call.
    if (!PlayCheckPlay(1)) PlayRunAfterScores();
}

// Picks up the game where it was left for the scores to be shown; the number says which step was
// put off.
void Cribbage::PlayDoAfterScoresCall(int call)
{
    switch (call)
    {
    case 1:
        PlayRunAfterScores();
        break;
    case 2:
        m_crib->AfterRound();
        break;
    case 3:
        m_crib->AfterRound2();
        break;
    default:
        DebugError(ENG_FN, "Unknown call [%d]", call);
        break;
    }
}

// Decides who plays next after a card has been scored. The turn passes to the other side if it can
// play, else the same side goes on after a "GO" and a pause, and if neither can play the count
// ends with step 5.
void Cribbage::PlayRunAfterScores()
{
    _GameVars* v = m_vars;
    if (m_gen->GameOver) return;
    const bool player_can = m_crib->CanPlayerPlay(), comp_can = m_crib->CanComputerPlay();
    if (!player_can && !comp_can)
    {
        v->PlayStep = 5;
        return;
    }
    m_play_timer = eng_main_time;
    // Exactly 0.0 marks the computer's ordinary delay, in contrast to the 0.001 set for a first
    // play.
    m_comp_play_delay = 0.0;
    m_comp_delay_chosen = 0;
    const char* opp = IsNetworkGame() && MpGetOppName() ? MpGetOppName() : nullptr;
    if (v->Crib.LastPlayer == 1)
    {
        if (m_crib->SetupForPlayerToPlay())
        {
            v->Crib.Leader = 0;
            v->PlayStep = 2;
            SetStatusText("Your play");
            EnableHandInput(0);
        }
        else
        {
            v->Crib.Leader = 1;
            // Step 4 is a pause that gives the "GO" time to be seen; NextPlayStep says whose turn
            // follows it.
            v->PlayStep = 4;
            v->NextPlayStep = 3;
            if (opp)
                SetStatusTextFormatted("%s to play", opp);
            else
                SetStatusText("Computer to play");
            // 1 puts the "GO" at the player's hand and 2 at the opponent's: it appears with the
            // side that cannot play.
            v->GoShown = 1;
            m_go_time = eng_main_time;
        }
    }
    else if (comp_can)
    {
        v->Crib.Leader = 1;
        v->PlayStep = 3;
        if (opp)
            SetStatusTextFormatted("%s to play", opp);
        else
            SetStatusText("Computer to play");
    }
    else
    {
        v->Crib.Leader = 0;
        v->PlayStep = 4;
        v->NextPlayStep = 2;
        if (opp)
            SetStatusTextFormatted("%s can't play - Your turn", opp);
        else
            SetStatusText("The computer can't play - Your turn");
        EnableHandInput(0);
        v->GoShown = 2;
        m_go_time = eng_main_time;
    }
    // A side without cards cannot be the one to play.
    if (v->Crib.Leader == 0 && m_gen_class->GetGroup(GEN_GROUP_H_HAND)->num_cards == 0)
    {
        DebugError(ENG_FN, "Human player has no cards");
        v->Crib.Leader = 1;
        // Both the current step and the one after a pause must follow the new leader, or the pause
        // would hand the turn back to the empty hand.
        if (v->PlayStep == 2) v->PlayStep = 3;
        if (v->NextPlayStep == 2) v->NextPlayStep = 3;
        SetStatusText("");
    }
    else if (v->Crib.Leader == 1 && m_gen_class->GetGroup(GEN_GROUP_C_HAND)->num_cards == 0)
    {
        DebugError(ENG_FN, "Comp player has no cards");
        v->Crib.Leader = 0;
        if (v->PlayStep == 3) v->PlayStep = 2;
        if (v->NextPlayStep == 3) v->NextPlayStep = 2;
        SetStatusText("");
    }
}

// Plays the card named by the opponent's message. If it is not in the hand held here, the two
// programs no longer agree on the cards, and MpDataCorrupted takes over.
void Cribbage::PlayRunPlayMpOppCard(int suit, int rank)
{
    CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_C_HAND);
    const int index = FindCard(hand, suit, rank);
    if (index < 0)
    {
        DebugError(ENG_FN, "Communication Error [no card (%d:%d) in hand]", suit, rank);
        MpDataCorrupted();
        return;
    }
    m_crib->Sync();
    const _CribCard card = CardOf(hand->cards[index]);
    // PlayRunCardPlaced lets the engine play its chosen card for side 1, so a network card has to
    // be put where the computer's own choice would be.
    m_vars->Crib.ComputerChosenCard = card;
    PlayRunMoveCardToRunPile(1, card);
}

// Moves the play on by one step at most and returns true only when the counting has been set up.
// Steps 2 to 4 are the turns and the pause, 5 to 8 close one count, 9 returns the cards and 10
// ends the play.
bool Cribbage::PlayRunTick()
{
    _GameVars* v = m_vars;
    // No step is taken while a card moves, so each case can count on the previous move having
    // landed.
    if (m_cards->AnimIsAnyOn()) return false;
    const float s = GetSpeedFactor();
    const char* opp = IsNetworkGame() && MpGetOppName() ? MpGetOppName() : nullptr;
    switch (v->PlayStep)
    {
    case 2:
        m_crib->Sync();
        if (m_crib->CanPlayerPlay()) return false;
        if (opp)
            SetStatusTextFormatted("You cannot play - %s plays", opp);
        else
            SetStatusText("You cannot play - Computer plays");
        v->PlayStep = 3;
        m_play_timer = eng_main_time;
        m_comp_play_delay = 0.001;
        m_comp_delay_chosen = 0;
        ResetHandHighlight(0);
        return false;
    case 3:
    {
        if (IsNetworkGame())
        {
            int suit = 0, rank = 0;
            // Without a card from the opponent the step stays at 3 and the next tick asks again.
            if (MpTakeOppPlay(&suit, &rank)) PlayRunPlayMpOppCard(suit, rank);
            return false;
        }
        // The random delay is drawn once per turn; drawing it on each tick would keep moving the
        // due time.
        if (!m_comp_delay_chosen)
        {
            // A last card is played almost at once, whichever mark is set. With more cards, 0.0
            // takes the ordinary range and the 0.001 mark falls through to the range for a first
            // play.
            if (m_comp_play_delay < 0.002 && m_gen_class->GetGroup(GEN_GROUP_C_HAND)->num_cards <= 1)
                m_comp_play_delay = EngMiscRandDoubleInRange(0.05, 0.2, 0);
            else if (m_comp_play_delay == 0.0)
                m_comp_play_delay = EngMiscRandDoubleInRange(m_timings.CompPlay[0] / s, m_timings.CompPlay[1] / s, 0);
            else
                m_comp_play_delay =
                    EngMiscRandDoubleInRange(m_timings.CompPlayFirst[0] / s, m_timings.CompPlayFirst[1] / s, 0);
            m_comp_delay_chosen = 1;
        }
        if (!EngDue(m_play_timer + m_comp_play_delay)) return false;
        m_crib->Sync();
        _CribCard* choice = m_crib->ChooseCardToPlay();
        if (choice)
            PlayRunMoveCardToRunPile(1, *choice);
        else
        {
            v->PlayStep = 2;
            SetStatusText("Computer cannot play - Your play");
            EnableHandInput(0);
        }
        return false;
    }
    case 4:
        if (EngDue(m_play_timer + m_timings.CannotPlayPause / s))
        {
            // With the timer at 0 the computer's next delay has normally run out already, so the
            // pause takes the place of its thinking time instead of adding to it.
            m_play_timer = 0.0;
            m_comp_play_delay = 0.0;
            m_comp_delay_chosen = 0;
            v->PlayStep = v->NextPlayStep;
        }
        return false;
    case 5:
        // The step moves on straight away, but step 6 holds until no scores are pending.
        m_crib->AfterRound();
        v->PlayStep = 6;
        return false;
    case 6:
    {
        if (v->ScoresPending) return false;
        CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
        for (int i = 0; i < run->num_cards; i++)
            run->cards[i].game_value_1 = run->cards[i].game_value_2 + 1;
        // Only cards played since the last push are moved: with 9 on the pile and 5 turned before,
        // k is 4. A negative stored number is taken as 0.
        const int turned = v->RoundCardsTurned < 0 ? 0 : v->RoundCardsTurned;
        const int k = run->num_cards - turned;
        if (k > 0 && m_cards->AnimMoveCardsFromGroupToGroup(k, k, 0, 0, run, run, -1, 0, m_timings.RoundPushSpeed,
                                                            nullptr, nullptr, 0))
            SetCardSoundCallbacks(0, 0);
        v->RoundCardsTurned = (EngInt8)run->num_cards;
        v->PlayStep = 7;
        return false;
    }
    case 7:
        // Entered only after the push has finished, so the pause is measured from the cards coming
        // to rest.
        v->PlayStep = 8;
        m_play_timer = eng_main_time;
        return false;
    case 8:
        if (!EngDue(m_play_timer + m_timings.AfterPushPause / s)) return false;
        if (m_crib->IsRoundOver())
        {
            SetStatusText("Round over");
            v->PlayStep = 9;
        }
        else
        {
            // Another count follows with the cards still in the hands; PlayRunInitRound chooses
            // the step.
            m_crib->Sync();
            PlayRunInitRound(0);
        }
        return false;
    case 9:
    {
        CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
        // Takes the cards back one at a time from the end of the pile. The step stays at 9, and
        // each tick after a landing fetches the next one until the pile is empty.
        Card* top = run->GetLastCard();
        if (!top)
        {
            v->PlayStep = 10;
            return false;
        }
        const int owner = top->game_value_2 == 1 ? 1 : 0;
        // Set before the move because the landing callbacks close up the hand of MovingSide, here
        // the hand that receives the card.
        v->MovingSide = (EngInt8)owner;
        CardGroup* hand = m_gen_class->GetGroup(owner == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
        if (m_cards->AnimMoveOneCardToEndOfGroup(run, hand, owner == 0 ? 1 : 0, m_timings.ReturnToHandSpeed,
                                                 CribbagePlayRearrageHand, this, 1))
            m_cards->AnimSetSoundsForAllCardsCB(nullptr, CribbageAnimGetCardDropSoundCB, this);
        return false;
    }
    case 10:
        CountInit();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- input

bool Cribbage::PlayDiscardMouseButtonPressed(int button, char pressed)
{
    // The result tells whether the click hit a card. It is taken even during an animation, as
    // choosing a card moves nothing.
    if (m_vars->DiscardStep != 3 || button != 0 || !pressed) return false;
    const int index = GetCardUnderMouse();
    if (index >= 0) PlayDiscardToggleCard(index);
    return index >= 0;
}

namespace
{
// Plays the hand card at index for the local player when the rules allow it.
void PlayerPlaysCard(Cribbage* cribbage, CardGroup* hand, int index)
{
    Card* card = hand->GetCardAt(index);
    if (!card)
    {
        DebugErrorCode("Cribbage::PlayRunMouseButtonPressed", ENG_RESULT_IERR);
        return;
    }
    Crib* crib = cribbage->GetCrib();
    crib->Sync();
    const _CribVars* v = crib->GetVars();
    int crib_index = -1;
    const int n = CribHeldCount(v->PlayerHandCount, CRIB_HAND_SIZE);
    // The engine's hand is sorted while the table's may not be, so the table index cannot be used
    // for it.
    for (int i = 0; i < n && crib_index < 0; i++)
        if (v->PlayerHand[i].Suit == card->suit && v->PlayerHand[i].Rank == card->rank) crib_index = i;
    // The 1 asks only for permission. The play itself is entered by PlayRunCardPlaced when the
    // card has landed.
    if (!crib->PlayerPlayedCard(crib_index, 1))
    {
        cribbage->SetErrorMessage("You cannot play this card");
        return;
    }
    const _CribCard played = CardOf(*card);
    // If the move does not start, nothing is sent, so the opponent is not told of a card that is
    // still in the hand.
    if (!cribbage->PlayRunMoveCardToRunPile(0, played)) return;
    cribbage->ResetHandHighlight(0);
    if (cribbage->IsNetworkGame()) cribbage->MpSendHandCard(played.Suit, played.Rank, 0);
}
} // namespace

bool Cribbage::PlayRunMouseButtonPressed(int button, char pressed)
{
    const EngInt32 step = m_vars->PlayStep;
    if ((step != 2 && step != 3) || button != 0 || !pressed || m_cards->AnimIsAnyOn()) return false;
    const int index = GetCardUnderMouse();
    if (index < 0) return false;
    PlayerPlaysCard(this, m_gen_class->GetGroup(GEN_GROUP_H_HAND), index);
    return true;
}

// True means one of the six card keys was used, also when the hand has no card at that position.
// Enter throws the selected cards but still returns false.
bool Cribbage::PlayKeyPressed(int key)
{
    _GameVars* v = m_vars;
    const bool discard = v->GameState == GS_DISCARD && v->DiscardStep == 3;
    const bool play = v->GameState == GS_PLAY && v->PlayStep == 2;
    if (!discard && !play) return false;
    if (key == key_enter && discard)
    {
        PlayDiscardButtonCB();
        return false;
    }
    for (int position = 0; position < 6; position++)
    {
        if (key != hand_keys[position]) continue;
        CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_H_HAND);
        if (position >= hand->num_cards) return true;
        if (discard)
            PlayDiscardToggleCard(position);
        else if (!m_cards->AnimIsAnyOn())
            PlayerPlaysCard(this, hand, position);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- drawing

namespace
{
// Text centred on the world matrix's origin, in the table's own transforms.
void DrawHintText(EngFont* font, char h_align, const char* text)
{
    EngFontPrepareForDrawingPure2();
    font->DrawString(0, 0, h_align, 1, text, 0);
    EngFontRestoreAfterDrawing();
}
} // namespace

// Draws each key's letter above its card, in hand order, and "Enter" beside the button it presses.
void Cribbage::RenderKeyboardHints()
{
    const _UserOptions* options = Options();
    EngDevice* device = eng_main_device;
    if (!options || !options->ShowKeys || !m_font || !device) return;
    // Under a screen over the table the keys are the screen's: the letters
    // would only peek out under its panels.
    if (m_mwin && m_mwin->AreScreensOn()) return;
    static const char* const letters[7] = {"Q", "W", "E", "R", "T", "Y", "U"};
    CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_H_HAND);
    // The font's scale is read first and put back at the end, so that other text drawn with the
    // same font keeps its size.
    float old_x = 1.0f, old_y = 1.0f;
    m_font->GetScale(&old_x, &old_y);
    m_font->SetScale(0.07f, 0.11f);
    const float lift = m_layout->KeyHintHeights[0];
    // The first pass draws everything in black, 0.07 to the right and below; the second draws it
    // in grey on top, which leaves a shadow.
    for (int pass = 0; pass < 2; pass++)
    {
        const float shadow = pass == 0 ? 0.07f : 0.0f;
        const float grey = pass == 0 ? 0.0f : 0.7f;
        m_font->SetColour(grey, grey, grey, 0.6f);
        for (int i = 0; i < hand->num_cards && i < 7; i++)
        {
            const Card& card = hand->cards[i];
            device->SetWorldMatrixToPosition(hand->position.x + card.position.x + shadow,
                                             hand->position.y + card.position.y + lift - shadow, 0.0f);
            DrawHintText(m_font, 1, letters[i]);
        }
        const int count = SceneButtonsGetCount();
        // Enter belongs to the last button: the only one during the discard, and in the count only
        // when there are more than four.
        const bool enter =
            (m_vars->GameState == GS_DISCARD && count == 1) || (m_vars->GameState == GS_COUNT && count > 4);
        if (enter && m_vars->SceneButtons[count - 1].enabled)
        {
            const _SceneButton& b = m_vars->SceneButtons[count - 1];
            // One unit to the right of the button and level with its middle.
            device->SetWorldMatrixToPosition(b.x + b.width + 1.0f + shadow, b.y + b.height * 0.5f - shadow, 0.0f);
            DrawHintText(m_font, 0, "Enter");
        }
    }
    m_font->SetScale(old_x, old_y);
}

// Shows "GO" for 1.5 seconds at the hand of the side that cannot play and then clears GoShown
// itself, so the play need not end it.
void Cribbage::RenderGoText()
{
    _GameVars* v = m_vars;
    if (v->GoShown != 1 && v->GoShown != 2) return;
    const double t = eng_main_time - m_go_time;
    if (EngDue(m_go_time + 1.5))
    {
        v->GoShown = 0;
        return;
    }
    CardGroup* hand = m_gen_class->GetGroup(v->GoShown == 1 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
    if (!m_font || !eng_main_device || hand->num_cards == 0) return;
    // Fades in over the first half second, stays full until 1.0 and fades out by 1.5. At 0.25 and
    // at 1.25 seconds the fade is 0.5, which gives an opacity of 0.35.
    const float fade = t < go_fade ? (float)(t / go_fade) : t < 1.0 ? 1.0f : (float)((1.5 - t) / go_fade);
    float old_x = 1.0f, old_y = 1.0f;
    m_font->GetScale(&old_x, &old_y);
    m_font->SetScale(m_layout->GoTextScale[0], m_layout->GoTextScale[1]);
    m_font->SetColour(1, 1, 1, 0.7f * fade);
    eng_main_device->SetWorldMatrixToPosition(0.0f, hand->position.y, 0.0f);
    DrawHintText(m_font, 1, "GO");
    m_font->SetScale(old_x, old_y);
}
