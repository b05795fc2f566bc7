// Card animations: cards taken out of their groups fly as copies along an arc,
// turning over on the way, and are put into their target groups on landing.
// Four slots run side by side, ticked once per frame on the frame clock.
#include <algorithm>
#include <cmath>

#include "Cards.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"

namespace
{
// Angles throughout are in radians: k_pi is half a turn, and the shorter-way test in AnimStart and
// the card flip both rest on it.
const float k_pi = 3.14159265f;
const _Vector3d k_zero = {0, 0, 0};

// Gives the step that Interpolate scales, so that the two together reach exactly "to" at t = 1,
// apart from rounding.
_Vector3d Difference(const _Vector3d& from, const _Vector3d& to)
{
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

// Straight-line motion: start 2 and delta 6 give 5 at t = 0.5. t is not clamped, so callers pass
// only a progress below 1.
_Vector3d Interpolate(const _Vector3d& start, const _Vector3d& delta, float t)
{
    return {start.x + delta.x * t, start.y + delta.y * t, start.z + delta.z * t};
}

// The face the argument asks for: with its top bit set the card keeps its own.
EngUInt8 FaceFromArgument(char face, EngUInt8 own_face)
{
    // Testing the bit works whether char is signed or not: -1 has the top bit set and keeps
    // own_face, 0 gives 0, and 1 or 5 both give 1.
    return (face & 0x80) ? own_face : (face ? 1 : 0);
}

// Only loop modes 0 and 1 count as constant, and without a main program the answer is no. The
// caller merely reports a negative answer; the timed move still goes ahead.
bool ConstantFrameRate()
{
    if (!eng_main_program) return false;
    const int mode = eng_main_program->GetLoopMode();
    return mode == 0 || mode == 1;
}
} // namespace

// Each work group is initialised here and not in AnimClearSlot, so it outlives the many resets of
// its slot. The speed is read through a pointer from the start, aimed at the member until the game
// supplies its own variable.
void Cards::AnimInit()
{
    m_anim_speed = 1.0f;
    m_anim_speed_ptr = &m_anim_speed;
    m_anim_timed_move_factor = 3.0f;
    m_anim_lift = 3.0f;
    m_anim_vert_turn = 0;
    m_anim_current = 0;
    m_anim_state_cb = nullptr;
    m_anim_state_user = nullptr;
    m_play_sound_cb = nullptr;
    m_play_sound_user = nullptr;
    for (int slot = 0; slot < CARDS_NUM_ANIMS; slot++)
    {
        m_anims[slot].work_group.Init(this, "AnimWork");
        AnimClearSlot(slot);
    }
}

// The error is logged under the caller's name, so the log shows which public method was given the
// bad number.
bool Cards::AnimSlotValid(int slot, const char* caller)
{
    if (slot >= 0 && slot < CARDS_NUM_ANIMS) return true;
    DebugError(caller, "Bad animation number %d", slot);
    return false;
}

// Puts a slot back to idle without calling callbacks or touching groups. Callers that still need
// end_cb or end_user must copy them first, as AnimEnd does.
void Cards::AnimClearSlot(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    for (_CardsAnimCard& anim_card : anim.cards)
        anim_card = _CardsAnimCard();
    anim.on = 0;
    anim.kind = CARDS_ANIM_NONE;
    anim.card_count = 0;
    anim.vert_turn = anim.flip_side = 0;
    anim.next_card = 0;
    anim.timed_accumulator = 0;
    anim.at_once = 0;
    anim.as_a_group = anim.group_order = anim.timed = anim.all_landed = 0;
    anim.speed = 0;
    anim.end_cb = nullptr;
    anim.end_user = nullptr;
    anim.realign_uses_gaps = 0;
    for (float& gap : anim.realign_gaps)
        gap = 0;
}

// One factor serves all slots and multiplies each card's own speed. It is read afresh on every
// tick, so a change also affects cards already in the air.
float Cards::AnimSpeedFactor() const
{
    return m_anim_speed_ptr ? *m_anim_speed_ptr : m_anim_speed;
}

// Chooses the slot that the start methods, AnimGetCurrentCard and the card sounds work on. A bad
// number is reported and leaves the earlier choice in force.
void Cards::SetAnimationSetupNumber(int slot)
{
    if (AnimSlotValid(slot, ENG_FN)) m_anim_current = slot;
}

bool Cards::AnimIsOn(int slot)
{
    return AnimSlotValid(slot, ENG_FN) && m_anims[slot].on;
}

bool Cards::AnimIsAnyOn()
{
    for (const _CardsAnimSlot& anim : m_anims)
        if (anim.on) return true;
    return false;
}

// Unlike the other slot queries this one reports nothing: a number out of range just gives null.
const _CardsAnimSlot* Cards::GetAnimSlot(int slot) const
{
    return slot >= 0 && slot < CARDS_NUM_ANIMS ? &m_anims[slot] : nullptr;
}

// The pointer leads into the slot itself, so its contents are reset when the animation ends.
// Between Begin and End card_count is already the announced total, so entries not yet added can be
// returned too.
_CardsAnimCard* Cards::AnimGetCurrentCard(int index)
{
    _CardsAnimSlot& anim = m_anims[m_anim_current];
    return index >= 0 && index < anim.card_count ? &anim.cards[index] : nullptr;
}

// Ends the animation and tells the game, the slot's own callback first and the general state
// callback second.
void Cards::AnimEnd(int slot, char call_callbacks)
{
    if (!AnimSlotValid(slot, ENG_FN)) return;
    // Clearing the slot wipes the callback, so it is copied first. The slot is already off when
    // end_cb runs, which lets that callback start the next animation in the same slot.
    const CardsAnimEndCB end_cb = m_anims[slot].end_cb;
    void* const end_user = m_anims[slot].end_user;
    AnimClearSlot(slot);
    if (call_callbacks && end_cb) end_cb(slot, end_user);
    if (m_anim_state_cb) m_anim_state_cb(slot, 0, 1, m_anim_state_user);
}

// Stops without calling the slot's end callback and leaves the groups as they stand. The state
// callback is called even if the slot was idle, so AnimCancelAll reports each slot once.
void Cards::AnimCancel(int slot)
{
    if (!AnimSlotValid(slot, ENG_FN)) return;
    AnimClearSlot(slot);
    if (m_anim_state_cb) m_anim_state_cb(slot, 0, 1, m_anim_state_user);
}

void Cards::AnimCancelAll()
{
    for (int slot = 0; slot < CARDS_NUM_ANIMS; slot++)
        AnimCancel(slot);
}

// Also detaches any variable given to SetAnimSpeedPointer; otherwise the new value would be stored
// but not used.
void Cards::SetAnimSpeed(float speed)
{
    m_anim_speed = speed;
    m_anim_speed_ptr = &m_anim_speed;
}

// The variable stays the caller's and must live as long as it is set here, since every tick reads
// it. Null goes back to the value from SetAnimSpeed.
void Cards::SetAnimSpeedPointer(float* speed)
{
    m_anim_speed_ptr = speed ? speed : &m_anim_speed;
}

void Cards::SetAnimEndedCB(CardsAnimStateCB callback, void* user)
{
    m_anim_state_cb = callback;
    m_anim_state_user = user;
}

void Cards::SetPlaySoundCB(CardsPlaySoundCB callback, void* user)
{
    m_play_sound_cb = callback;
    m_play_sound_user = user;
}

// Works only on a running animation, so it belongs after the start call. Pickup sounds play on a
// card's first tick, so it must also come before the next tick to cover the first card.
bool Cards::AnimSetSoundsForAllCardsCB(CardsAnimCardSoundCB pickup, CardsAnimCardSoundCB drop, void* user)
{
    _CardsAnimSlot& anim = m_anims[m_anim_current];
    if (!anim.on)
    {
        DebugError(ENG_FN, "Animation not on");
        return false;
    }
    for (int j = 0; j < anim.card_count; j++)
    {
        _CardsAnimCard& anim_card = anim.cards[j];
        // Sounds are stored one higher so that 0 can mean silence: a callback result of 0 is
        // stored as 1 and played as sound 0, while -1 is stored as 0 and plays nothing.
        anim_card.pickup_sound = pickup ? pickup(&anim_card, j, user) + 1 : 0;
        anim_card.drop_sound = drop ? drop(&anim_card, j, user) + 1 : 0;
    }
    return true;
}

void Cards::AnimPlayCardSound(int sound, int kind, _CardsAnimCard* anim_card, char picked_up)
{
    (void)kind;
    (void)picked_up;
    // Takes the stored number, one above the real one, and undoes that shift when calling the
    // game.
    if (sound <= 0 || !anim_card) return;
    if (m_play_sound_cb) m_play_sound_cb(sound - 1, m_play_sound_user);
}

// ---------------------------------------------------------------------------
// Starting

bool Cards::AnimMoveCardsFromGroupToGroup(int count, int at_once, char timed, int order, CardGroup* from, CardGroup* to,
                                          int from_index, char face, float speed, CardsAnimEndCB end_cb, void* user,
                                          char adjust_target)
{
    // Fills the current slot with one entry per card and hands it to AnimStart. No card leaves its
    // group here; that happens on the ticks.
    const int slot = m_anim_current;
    _CardsAnimSlot& anim = m_anims[slot];
    if (anim.on)
    {
        DebugError(ENG_FN, "Animation already on");
        return false;
    }
    if (count < 1 || speed <= 0)
    {
        DebugError(ENG_FN, "Invalid num cards or speed");
        return false;
    }
    if (!from || from->num_cards < count)
    {
        DebugError(ENG_FN, "Invalid from cards");
        return false;
    }
    if (!to)
    {
        DebugError(ENG_FN, "Invalid \"to\" cards (1)");
        return false;
    }
    // A move within one group needs no free room, because the group ends up with as many cards as
    // before.
    if (to != from && to->max_cards - to->num_cards < count)
    {
        DebugError(ENG_FN, "Invalid \"to\" cards (2)");
        return false;
    }
    // This and the frame rate message below are only reports: the move is still set up.
    if (from_index >= 0 && at_once != 1 && !timed)
        DebugError(ENG_FN, "Can only move a bunch of cards together from the end of a group");
    if (timed && !ConstantFrameRate()) DebugError(ENG_FN, "Timed moves need a constant frame rate.");

    // From here on a failure leaves the slot idle but already cleared. The checks above return
    // before this, so they leave the slot's contents alone.
    AnimClearSlot(slot);
    anim.at_once = at_once;
    anim.group_order = (EngUInt8)order;
    // A block flies only as a whole: at_once must equal count, because AnimTickMoveGroup starts
    // and lands all cards on the same ticks.
    if (!timed && at_once > 1)
    {
        if (at_once != count)
        {
            DebugError(ENG_FN, "Moving subset of cards not supported");
            return false;
        }
        anim.as_a_group = 1;
    }
    // Within a single group the timed flag is dropped and, as no block is set up for a timed
    // request, the cards go one by one.
    if (timed && from != to) anim.timed = 1;

    for (int i = 0; i < count; i++)
    {
        int source, target;
        if (from == to)
        {
            // Targets count down from the end of the group: with 10 cards they are 9, 8, 7. The
            // sources are the same places, or run upwards from from_index if one is given.
            target = from->num_cards - i - 1;
            source = from_index < 0 ? target : from_index + i;
        }
        else if (anim.timed && order == 1)
        {
            // The block is taken lowest first: 3 of 10 cards give sources 7, 8, 9, and a target
            // group of 5 gives 5, 6, 7. With from_index 4 the sources are 6, 5, 4.
            source = from_index < 0 ? from->num_cards - count + i : from_index + count - 1 - i;
            target = to->num_cards + i;
        }
        else
        {
            // Cards come off the end, so 3 of 10 give sources 9, 8, 7. With 5 cards in the target,
            // order 2 gives places 7, 6, 5 and any other order gives 5, 6, 7.
            source = from_index < 0 ? from->num_cards - i - 1 : from_index + i;
            target = order == 2 ? to->num_cards + count - i - 1 : to->num_cards + i;
        }
        // Targets are checked against max_cards, not num_cards, because the place a card flies to
        // is normally one the group does not use yet.
        if (source < 0 || source >= from->num_cards || target < 0 || target >= to->max_cards)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return false;
        }
        _CardsAnimCard& anim_card = anim.cards[i];
        anim_card.card = from->cards[source];
        anim_card.drawn = anim_card.card;
        // The game adjusts the slot itself, so the flight ends where the card will lie.
        if (adjust_target) to->cards[target].CallAdjustmentCB();
        // The whole card at the target place is copied for its position and rotations, even past
        // num_cards. Only its face is then replaced, by the one the moved card shall land with.
        anim_card.target = to->cards[target];
        anim_card.target.face_up = FaceFromArgument(face, anim_card.card.face_up);
        anim_card.from_index = source;
        anim_card.to_index = target;
        anim_card.from_group = from;
        anim_card.to_group = to;
        anim_card.card_speed = speed;
        anim_card.state = 0;
    }
    anim.card_count = count;
    anim.kind = CARDS_ANIM_MOVE;
    // The source group's flip_side decides which way round the cards turn if their face changes.
    anim.flip_side = from->flip_side;
    return AnimStart(speed, end_cb, user);
}

// A move of one card with order 0, where a from_index below 0 takes the last card.
bool Cards::AnimMoveOneCardFromGroupToGroup(CardGroup* from, CardGroup* to, int from_index, char face, float speed,
                                            CardsAnimEndCB end_cb, void* user, char adjust_target)
{
    return AnimMoveCardsFromGroupToGroup(1, 1, 0, 0, from, to, from_index, face, speed, end_cb, user, adjust_target);
}

// Passing -1 as from_index takes the cards from the end of the source, which is also the only
// place a block may come from.
bool Cards::AnimMoveCardsToEndOfGroup(int count, int at_once, int order, CardGroup* from, CardGroup* to, char face,
                                      float speed, CardsAnimEndCB end_cb, void* user, char adjust_target)
{
    return AnimMoveCardsFromGroupToGroup(count, at_once, 0, order, from, to, -1, face, speed, end_cb, user,
                                         adjust_target);
}

bool Cards::AnimMoveOneCardToEndOfGroup(CardGroup* from, CardGroup* to, char face, float speed, CardsAnimEndCB end_cb,
                                        void* user, char adjust_target)
{
    return AnimMoveCardsFromGroupToGroup(1, 1, 0, 0, from, to, -1, face, speed, end_cb, user, adjust_target);
}

// Prepares a move whose cards can have different sources and targets. Call this, then
// AnimMoveCardsBetweenGroupsAddCard exactly count times, then AnimMoveCardsBetweenGroupsEnd, all
// with the same current slot. The slot stays off until the last call; its kind alone marks it as
// prepared.
bool Cards::AnimMoveCardsBetweenGroupsBegin(int count, int at_once, float speed, CardsAnimEndCB end_cb, void* user)
{
    const int slot = m_anim_current;
    _CardsAnimSlot& anim = m_anims[slot];
    if (anim.on)
    {
        DebugError(ENG_FN, "Animation already on");
        return false;
    }
    // The upper limit matters because AnimTickMoveGroup keeps its work arrays on the stack with
    // room for CARDGROUP_MAX_CARDS entries.
    if (count < 1 || count > CARDGROUP_MAX_CARDS)
    {
        DebugError(ENG_FN, "Invalid num cards: %d", count);
        return false;
    }
    if (speed <= 0)
    {
        DebugError(ENG_FN, "Invalid speed: %f", (double)speed);
        return false;
    }
    if (at_once > 1 && at_once != count)
    {
        DebugError(ENG_FN, "Moving subset of cards not supported");
        return false;
    }
    if (end_cb && !user) DebugError(ENG_FN, "Warning: no context.");
    AnimClearSlot(slot);
    anim.kind = CARDS_ANIM_MOVE;
    anim.card_count = count;
    anim.at_once = at_once;
    anim.as_a_group = at_once > 1 ? 1 : 0;
    anim.speed = speed;
    anim.end_cb = end_cb;
    anim.end_user = user;
    anim.next_card = 0; // cards added so far
    return true;
}

// Copies one card and its landing place into the next free entry; the groups themselves stay
// unchanged. A refused card leaves the preparation intact, so another can be added in its stead.
bool Cards::AnimMoveCardsBetweenGroupsAddCard(CardGroup* from, int from_index, CardGroup* to, int to_index, char face,
                                              char adjust_target)
{
    _CardsAnimSlot& anim = m_anims[m_anim_current];
    // Off but of kind MOVE is the state between Begin and End; an idle slot has kind NONE.
    if (anim.on || anim.kind != CARDS_ANIM_MOVE)
    {
        DebugError(ENG_FN, "Not prepared");
        return false;
    }
    if (!from || from_index < 0 || from_index >= from->num_cards)
    {
        DebugError(ENG_FN, "Invalid from card");
        return false;
    }
    // A to_index of -1 is allowed and means that no particular place in the target is asked for.
    if (!to || to_index < -1 || to_index >= to->max_cards)
    {
        DebugError(ENG_FN, "Invalid \"to\" card");
        return false;
    }
    if (anim.next_card >= anim.card_count)
    {
        DebugError(ENG_FN, "Too many cards being added (%d)", anim.next_card + 1);
        return false;
    }
    if (from == to)
    {
        DebugError(ENG_FN, "Same groups not supported.");
        return false;
    }
    _CardsAnimCard& anim_card = anim.cards[anim.next_card];
    anim_card.card = from->cards[from_index];
    anim_card.drawn = anim_card.card;
    // With -1 there is no place to copy from. The target is cleared, and AnimBeginFlight then aims
    // at the group's own origin.
    if (to_index == -1)
        anim_card.target.Clear();
    else
        anim_card.target = to->cards[to_index];
    // The landing face is set before the adjustment, so the callback works on the card as it will
    // land. Here it adjusts the slot's copy and not the card in the group.
    anim_card.target.face_up = FaceFromArgument(face, anim_card.card.face_up);
    if (adjust_target) anim_card.target.CallAdjustmentCB();
    anim_card.from_index = from_index;
    anim_card.to_index = to_index;
    anim_card.from_group = from;
    anim_card.to_group = to;
    anim_card.card_speed = anim.speed;
    anim_card.state = 0;
    anim.next_card++;
    return true;
}

// Starts the prepared move. If cards are still lacking it returns false but keeps the preparation,
// so the rest can be added and End called again.
bool Cards::AnimMoveCardsBetweenGroupsEnd(char timed)
{
    _CardsAnimSlot& anim = m_anims[m_anim_current];
    if (anim.on || anim.kind != CARDS_ANIM_MOVE)
    {
        DebugError(ENG_FN, "Not prepared");
        return false;
    }
    if (anim.next_card < anim.card_count)
    {
        DebugError(ENG_FN, "Incorrect number of cards added");
        return false;
    }
    // The cards may come from several groups, so no single group's flip_side could apply; 0 fixes
    // one turning direction for all.
    anim.flip_side = 0;
    if (timed) anim.timed = 1;
    return AnimStart(anim.speed, anim.end_cb, anim.end_user);
}

bool Cards::AnimRelaignCardsInGroup(CardGroup* group, float speed, int face_change, CardsAnimEndCB end_cb, void* user,
                                    char adjust_target, char use_gaps, float face_up_gap_fraction, float face_up_gap,
                                    float face_down_gap_fraction, float face_down_gap)
{
    // The cards stay in their group throughout. Each entry holds the card as it lies now and a
    // target as it will lie, and AnimTickRepositionAll moves the group's own cards between the
    // two.
    const int slot = m_anim_current;
    _CardsAnimSlot& anim = m_anims[slot];
    if (anim.on)
    {
        DebugError(ENG_FN, "Animation already on");
        return false;
    }
    if (speed <= 0)
    {
        DebugError(ENG_FN, "Invalid speed");
        return false;
    }
    if (!group) return false;
    if (group->alignment != CARDS_ALIGN_HORZ_CENTRED && group->alignment != CARDS_ALIGN_FAN &&
        group->alignment != CARDS_ALIGN_FAN_MIRRORED && group->alignment != CARDS_ALIGN_HORZ_SPREAD_FAN)
    {
        DebugError(ENG_FN, "Not supported for that alignment");
        return false;
    }
    // With nothing to move the end callback runs at once and the call succeeds. The slot never
    // turns on, and the state callback is not called.
    if (group->num_cards == 0)
    {
        if (end_cb) end_cb(slot, user);
        return true;
    }

    AnimClearSlot(slot);
    const int count = group->num_cards;
    for (int i = 0; i < count; i++)
    {
        _CardsAnimCard& anim_card = anim.cards[i];
        anim_card.card = group->cards[i];
        anim_card.drawn = anim_card.card;
        anim_card.from_group = anim_card.to_group = group;
        // No card changes its index, so both are -1. That value would make AnimBeginFlight aim at
        // the origin, which is why the realign tick sets the end itself and tells AnimBeginFlight
        // to keep it.
        anim_card.from_index = anim_card.to_index = -1;
        anim_card.card_speed = speed;
    }
    // Lay the group out as it will be, note each card's new place, then put
    // the cards back where they are: they fly from there.
    group->RealignCards(count, use_gaps, face_up_gap_fraction, face_up_gap, face_down_gap_fraction, face_down_gap);
    for (int i = 0; i < count; i++)
    {
        Card& target = anim.cards[i].target;
        target = group->cards[i];
        // The change is 1 to turn over, 2 for face down, 3 for face up; other values keep the
        // face. Only the target gets it, and the difference from the card's present face is what
        // makes it turn in flight.
        switch (face_change)
        {
        case 1:
            target.face_up = target.face_up ? 0 : 1;
            break;
        case 2:
            target.face_up = 0;
            break;
        case 3:
            target.face_up = 1;
            break;
        default:
            break;
        }
        if (adjust_target) target.CallAdjustmentCB();
    }
    for (int i = 0; i < count; i++)
        group->cards[i] = anim.cards[i].card;

    anim.card_count = count;
    anim.kind = CARDS_ANIM_REALIGN;
    anim.flip_side = group->flip_side;
    // The gaps are kept because the layout is computed once more with them when all cards have
    // arrived.
    anim.realign_uses_gaps = use_gaps ? 1 : 0;
    anim.realign_gaps[0] = face_up_gap_fraction;
    anim.realign_gaps[1] = face_up_gap;
    anim.realign_gaps[2] = face_down_gap_fraction;
    anim.realign_gaps[3] = face_down_gap;
    anim.speed = speed;
    return AnimStart(speed, end_cb, user);
}

// Two entries fly to each other's places within the group. Both copies are taken here, before
// either place is overwritten, so neither card can be lost on landing.
bool Cards::AnimSwapTwoCardsInAGroup(CardGroup* group, int index_a, int index_b, float speed, CardsAnimEndCB end_cb,
                                     void* user, char adjust_targets)
{
    const int slot = m_anim_current;
    _CardsAnimSlot& anim = m_anims[slot];
    if (anim.on)
    {
        DebugError(ENG_FN, "Animation already on");
        return false;
    }
    if (speed <= 0)
    {
        DebugError(ENG_FN, "Invalid speed");
        return false;
    }
    if (!group) return false;
    if (index_a < 0 || index_b < 0 || index_a >= group->num_cards || index_b >= group->num_cards)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return false;
    }
    if (group->alignment == CARDS_ALIGN_PILE)
    {
        DebugError(ENG_FN, "Not supported for that alignment");
        return false;
    }
    AnimClearSlot(slot);
    // Entry i goes from from[i] to from[1 - i]: for indices 2 and 5, entry 0 flies from 2 to 5 and
    // entry 1 from 5 to 2.
    const int from[2] = {index_a, index_b};
    for (int i = 0; i < 2; i++)
    {
        _CardsAnimCard& anim_card = anim.cards[i];
        anim_card.card = group->cards[from[i]];
        anim_card.drawn = anim_card.card;
        anim_card.target = group->cards[from[1 - i]];
        // The place is the other card's but the face stays the card's own, so neither turns over
        // on the way.
        anim_card.target.face_up = anim_card.card.face_up;
        if (adjust_targets) anim_card.target.CallAdjustmentCB();
        anim_card.from_group = anim_card.to_group = group;
        anim_card.from_index = from[i];
        anim_card.to_index = from[1 - i];
        anim_card.card_speed = speed;
        anim_card.visible = 1;
    }
    anim.card_count = 2;
    anim.at_once = 2;
    anim.kind = CARDS_ANIM_SWAP;
    anim.flip_side = group->flip_side;
    anim.speed = speed;
    return AnimStart(speed, end_cb, user);
}

// The common last step of all start methods, which must have filled the cards and card_count of
// the current slot. It resets the run state, works out how the group frame moves, and turns the
// slot on.
bool Cards::AnimStart(float speed, CardsAnimEndCB end_cb, void* user)
{
    const int slot = m_anim_current;
    _CardsAnimSlot& anim = m_anims[slot];
    // A callback stored earlier stays if none is passed here.
    if (end_cb)
    {
        anim.end_cb = end_cb;
        anim.end_user = user;
    }
    if (speed > 0) anim.speed = speed;
    anim.timed_accumulator = 0;
    // While a move is being prepared this counted the cards added; from now on it is the next card
    // to take off, or in the one-by-one move the one in flight.
    anim.next_card = 0;
    anim.vert_turn = m_anim_vert_turn;
    // A timed move must know all landing places before the first card leaves, as several cards are
    // in the air together. If they can't be found the slot is cleared and no callback is called.
    if (anim.timed && !AnimTickMoveOneByOneTimedGetFinalPositions(slot))
    {
        AnimClearSlot(slot);
        return false;
    }
    for (int i = 0; i < anim.card_count; i++)
    {
        _CardsAnimCard& anim_card = anim.cards[i];
        const CardGroup* from = anim_card.from_group;
        const CardGroup* to = anim_card.to_group;
        // Card positions are relative to their group, so a flight has two parts: the frame moves
        // from one group's position and angle to the other's while the card moves within it.
        anim_card.group_start = from ? from->position : k_zero;
        anim_card.group_end = to ? to->position : anim_card.group_start;
        anim_card.group_start_angle = from ? from->angle : 0;
        anim_card.group_end_angle = to ? to->angle : anim_card.group_start_angle;
        anim_card.group_delta = Difference(anim_card.group_start, anim_card.group_end);
        // The group frame turns the short way round.
        float turn = anim_card.group_end_angle - anim_card.group_start_angle;
        // For example, from 3.0 to -3.0 the turn is -6.0, so the end becomes about 3.283 and the
        // frame turns by 0.283 instead of nearly a full circle.
        if (turn > k_pi)
            anim_card.group_end_angle -= 2 * k_pi;
        else if (turn < -k_pi)
            anim_card.group_end_angle += 2 * k_pi;
        anim_card.group_angle_delta = anim_card.group_end_angle - anim_card.group_start_angle;
        anim_card.group_pos_now = anim_card.group_start;
        anim_card.group_angle_now = anim_card.group_start_angle;
        anim_card.state = 0;
        anim_card.progress = 0;
        anim_card.drawn.both_sides = 1;
    }
    // Turned on before the state callback, so the game finds the animation running when it asks
    // from there.
    anim.on = 1;
    if (m_anim_state_cb) m_anim_state_cb(slot, 1, 0, m_anim_state_user);
    return true;
}

// ---------------------------------------------------------------------------
// Ticking

void Cards::AnimTickGetCardRenderPosAndRots(int slot, _CardsAnimCard* anim_card)
{
    // Works out where the card is from its progress alone, without changing that progress, so it
    // can be called again at will for the same tick.
    if (!AnimSlotValid(slot, ENG_FN) || !anim_card) return;
    const _CardsAnimSlot& anim = m_anims[slot];
    _CardsAnimCard& c = *anim_card;
    const float t = c.progress;
    c.group_pos_now = Interpolate(c.group_start, c.group_delta, t);
    c.group_angle_now = c.group_start_angle + c.group_angle_delta * t;
    c.pos_now = Interpolate(c.start_pos, c.pos_delta, t);
    c.rot_now = Interpolate(c.start_rot, c.rot_delta, t);
    const bool realign = anim.kind == CARDS_ANIM_REALIGN;
    const bool face_changes = c.card.face_up != c.target.face_up;
    // A realigned card that keeps its face slides flat.
    if (realign && !face_changes) return;

    // Sets the height of the arc above the straight line. The rise in z is added to the lift, so a
    // card bound for a higher place also climbs higher.
    float arc = m_anim_lift + c.pos_delta.z;
    if (anim.vert_turn)
        DebugError(ENG_FN, "Vert rotate not supported");
    else
    {
        // Face down is half a turn about y. A card that stays face down keeps that turn all the
        // way; one turning up goes from k_pi to 2 * k_pi or to 0, and one turning down from 0 to
        // -k_pi or k_pi, as flip_side says. When the face changes, the interpolated y rotation is
        // replaced, not added to.
        if (!c.card.face_up && !c.target.face_up)
            c.rot_now.y += k_pi;
        else if (!c.card.face_up && c.target.face_up)
            c.rot_now.y = anim.flip_side == 0 ? k_pi + k_pi * t : k_pi - k_pi * t;
        else if (c.card.face_up && !c.target.face_up)
            c.rot_now.y = anim.flip_side == 0 ? -k_pi * t : k_pi * t;
        // A hand turned over in place rises higher to clear its neighbours.
        if (realign && face_changes) arc *= 2;
        c.turned = 1;
    }
    // Replaces the straight z from above. The sine is 0 at both ends and 1 halfway: with lift 3,
    // start z 1 and end z 3 the arc is 5, so the card is at 7 for t = 0.5 and comes down to 3.
    c.pos_now.z = c.start_pos.z + c.pos_delta.z * t + arc * sinf(k_pi * t);
}

// Starts from the place stored in the entry's copy, which was taken when the animation was set up.
// With end_from_target 0 the caller must have filled end_pos and end_rot already.
void Cards::AnimBeginFlight(_CardsAnimCard* anim_card, char end_from_target)
{
    _CardsAnimCard& c = *anim_card;
    c.progress = 0;
    c.start_pos = c.card.position;
    c.start_rot = c.card.rotations;
    if (end_from_target)
    {
        c.end_pos = c.to_index == -1 ? k_zero : c.target.position;
        c.end_rot = c.to_index == -1 ? k_zero : c.target.rotations;
    }
    c.pos_delta = Difference(c.start_pos, c.end_pos);
    c.rot_delta = Difference(c.start_rot, c.end_rot);
    // State 1 means in the air, and AnimReturnFlyingCards goes by it when a move is broken off.
    c.state = 1;
}

// On false the move has been aborted and the slot ended, so the caller must return without using
// the entry again.
bool Cards::AnimTakeFromSource(int slot, _CardsAnimCard* anim_card, const char* missing_message)
{
    // Taking cards 2, 3 and 4 of a group of 5 hides 2 and 3 and removes 4 at once; AnimFinishMove
    // removes the two hidden ones at the end.
    CardGroup* from = anim_card->from_group;
    if (anim_card->from_index < 0 || anim_card->from_index >= from->num_cards)
    {
        DebugError(ENG_FN, "%s", missing_message);
        AnimAbortMove(slot);
        return false;
    }
    // The last card leaves at once; any other stays in place, hidden, until
    // the move ends, so the indices of the cards still to go stay right.
    if (anim_card->from_index == from->num_cards - 1)
        from->RemoveCardFromEnd();
    else
        from->cards[anim_card->from_index].hidden = 1;
    return true;
}

// Only judges and reports; undoing the move is left to the caller. This lets the search for final
// positions use it before anything has started.
bool Cards::AnimLandingAllowed(int slot, _CardsAnimCard* anim_card)
{
    const char* problem = nullptr;
    const CardGroup* to = anim_card->to_group;
    // A target with 5 cards accepts index 5 or 6, and -1 always passes this test. Moves within one
    // group skip it, since their targets lie among the cards already there.
    if (anim_card->from_group != to && anim_card->to_index != -1 && anim_card->to_index != to->num_cards &&
        anim_card->to_index != to->num_cards + 1)
        problem = "Unmatched to cards";
    else if (to->num_cards >= to->max_cards)
        problem = "Too many cards in to group";
    if (!problem) return true;
    DebugError(ENG_FN, "%s", problem);
    (void)slot;
    return false;
}

void Cards::AnimReturnFlyingCards(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    // Latest started first: cards taken from the end go back in the reverse order.
    for (int i = anim.card_count - 1; i >= 0; i--)
    {
        _CardsAnimCard& c = anim.cards[i];
        CardGroup* from = c.from_group;
        // Only state 1 is in the air: cards at 0 have not left yet and cards at 2 belong to their
        // target already.
        if (c.state != 1 || !from) continue;
        c.visible = 0;
        c.state = 0;
        // A card that was only hidden is shown again in its old place. One that was removed from
        // the end goes back through AddCard.
        if (c.from_index >= 0 && c.from_index < from->num_cards && from->cards[c.from_index].hidden)
            from->cards[c.from_index].hidden = 0;
        else
            from->AddCard(&c.card, 0, 1, 1);
    }
}

// Hands the flying card over to its target group. On false the move was aborted and the slot
// cleared, so callers must stop at once.
bool Cards::AnimLandCard(int slot, _CardsAnimCard* anim_card)
{
    _CardsAnimCard& c = *anim_card;
    c.visible = 0;
    // The card still has state 1 here, so if it may not land the abort returns it to its source
    // with the others.
    if (!AnimLandingAllowed(slot, anim_card))
    {
        AnimAbortMove(slot);
        return false;
    }
    c.card.face_up = c.target.face_up;
    // Without a particular place there are no target rotations to take over, and the card keeps
    // its own.
    if (c.to_index != -1)
    {
        c.card.base_rotations = c.target.base_rotations;
        c.card.rotations = c.target.rotations;
    }
    c.to_group->AddCard(&c.card, 0, 1, 1);
    // The timed move counts cards in this state to see whether all have arrived.
    c.state = 2;
    return true;
}

void Cards::AnimAbortMove(int slot)
{
    // Cards in the air go back where they came from instead of vanishing from
    // the table; the sources of cards that landed lose them as usual.
    AnimReturnFlyingCards(slot);
    // Must come after the return above: it removes whatever is still hidden in the source groups,
    // and by now the returned cards are shown again. It also calls the end callback, so an aborted
    // move ends like a finished one.
    AnimFinishMove(slot);
}

// Removes the cards left hidden in the source groups and then ends the slot, so the game's
// callback sees groups without leftovers.
void Cards::AnimFinishMove(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    for (int i = 0; i < anim.card_count; i++)
    {
        CardGroup* from = anim.cards[i].from_group;
        // Several cards often share a source, and each group is swept only at its first entry.
        bool seen = !from;
        for (int j = 0; j < i && !seen; j++)
            seen = anim.cards[j].from_group == from;
        if (seen) continue;
        // Runs downwards because a removal shifts only the cards above it, which have been looked
        // at already.
        for (int index = from->num_cards - 1; index >= 0; index--)
            if (from->cards[index].hidden) from->RemoveCard(index, 0);
    }
    AnimEnd(slot, 1);
}

// Advances one slot by a frame. False means only a bad slot number; an idle slot counts as
// success.
bool Cards::DoAnimTick(int slot)
{
    if (!AnimSlotValid(slot, ENG_FN)) return false;
    _CardsAnimSlot& anim = m_anims[slot];
    if (!anim.on) return true;
    switch (anim.kind)
    {
    case CARDS_ANIM_MOVE:
    {
        bool finished;
        if (anim.as_a_group)
        {
            AnimTickMoveGroup(slot);
            finished = anim.next_card >= anim.card_count;
        }
        else if (anim.timed)
        {
            AnimTickMoveOneByOneTimed(slot);
            finished = anim.all_landed != 0;
        }
        else
        {
            AnimTickMoveOneByOne(slot);
            // If at_once is below 1 no card would ever fly, so the move finishes on its first
            // tick.
            finished = anim.next_card >= anim.card_count || anim.at_once < 1;
        }
        // The tick may have aborted and cleared the slot. next_card and card_count are then both
        // 0, which looks finished, so without the test of "on" the move would be ended twice.
        if (anim.on && finished) AnimFinishMove(slot);
        break;
    }
    case CARDS_ANIM_REALIGN:
        AnimTickRepositionAll(slot);
        break;
    case CARDS_ANIM_SWAP:
        AnimTickSwapTwoCards(slot);
        break;
    default:
        break;
    }
    return true;
}

bool Cards::DoAnimTickAll()
{
    bool all = true;
    // The tick stands before "&& all" so that it is not skipped once an earlier slot has failed.
    for (int slot = 0; slot < CARDS_NUM_ANIMS; slot++)
        all = DoAnimTick(slot) && all;
    return all;
}

// One card is in the air at a time, the one at next_card. The next takes off on the tick after it
// lands.
void Cards::AnimTickMoveOneByOne(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    if (anim.at_once < 1 || anim.next_card >= anim.card_count) return;
    _CardsAnimCard& c = anim.cards[anim.next_card];
    if (!c.from_group || !c.to_group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        AnimAbortMove(slot);
        return;
    }
    if (c.state == 0)
    {
        if (c.to_index < -1)
        {
            DebugError(ENG_FN, "Bad to num %d.", c.to_index);
            return;
        }
        // The flight is set up from the entry's own copy, so it does not matter that the group's
        // card is removed or hidden next.
        AnimBeginFlight(&c, 1);
        if (!AnimTakeFromSource(slot, &c, "Bad from card")) return;
        c.visible = 1;
        AnimTickGetCardRenderPosAndRots(slot, &c);
        AnimPlayCardSound(c.pickup_sound, anim.kind, &c, 1);
    }
    // The take-off tick already moves the card on. With speed 2, factor 1 and a frame time of 0.02
    // each tick adds 0.04, so a flight takes about 25 ticks.
    c.progress += AnimSpeedFactor() * c.card_speed * eng_frame_time;
    if (c.progress < 1)
    {
        AnimTickGetCardRenderPosAndRots(slot, &c);
        return;
    }
    // Progress beyond 1 is dropped, not carried over to the next card.
    if (!AnimLandCard(slot, &c)) return;
    anim.next_card++;
    AnimPlayCardSound(c.drop_sound, anim.kind, &c, 0);
}

// Moves the whole block in step. The first tick takes all cards out and finds their landing
// places, later ticks move them, and the last puts them into the target together.
void Cards::AnimTickMoveGroup(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    const int count = anim.card_count;
    if (count < 1) return;
    for (int i = 0; i < count; i++)
        if (!anim.cards[i].from_group || !anim.cards[i].to_group)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            AnimAbortMove(slot);
            return;
        }
    // The order in which the block lands: its own, or reversed.
    auto card_at = [&](int k) -> _CardsAnimCard& { return anim.cards[anim.group_order == 1 ? k : count - 1 - k]; };
    // The first card speaks for the block: its state tells whether the flight has begun, its
    // progress when to land, and its sounds are the only ones played.
    _CardsAnimCard& first = anim.cards[0];

    if (first.state == 0)
    {
        for (int i = 0; i < count; i++)
        {
            _CardsAnimCard& c = anim.cards[i];
            c.progress = 0;
            c.state = 1;
            c.visible = 1;
            c.start_pos = c.card.position;
            c.start_rot = c.card.rotations;
        }
        // Highest index first, so that every removal takes the card it means.
        int by_index[CARDGROUP_MAX_CARDS];
        for (int i = 0; i < count; i++)
            by_index[i] = i;
        // For sources 2, 5, 3 the cards are removed as 5, 3, 2. Removing 2 first would shift the
        // others down by one and take the wrong cards.
        std::stable_sort(by_index, by_index + count,
                         [&](int a, int b) { return anim.cards[a].from_index > anim.cards[b].from_index; });
        for (int i = 0; i < count; i++)
        {
            const _CardsAnimCard& c = anim.cards[by_index[i]];
            c.from_group->RemoveCard(c.from_index, 1);
        }
        // Put the cards into their targets for a moment to learn where they will lie.
        int landed_at[CARDGROUP_MAX_CARDS];
        for (int k = 0; k < count; k++)
        {
            _CardsAnimCard& c = card_at(k);
            // The count before adding is the index the new card gets at the end of the group. If
            // AddCard refuses the card, -1 is noted instead.
            const int index = c.to_group->num_cards;
            landed_at[&c - anim.cards] = c.to_group->AddCard(&c.card, 0, 1, 0) ? index : -1;
        }
        for (int i = 0; i < count; i++)
            anim.cards[i].to_group->UpdateLayout(1);
        // Positions are read only after every card is in and the layout is updated, because each
        // added card can shift the others. A refused card gets its start as its end.
        for (int i = 0; i < count; i++)
        {
            _CardsAnimCard& c = anim.cards[i];
            const int index = landed_at[i];
            c.end_pos = index >= 0 ? c.to_group->cards[index].position : c.start_pos;
            c.end_rot = index >= 0 ? c.to_group->cards[index].rotations : c.start_rot;
        }
        // Takes out exactly as many cards as were added, the last added first, which leaves the
        // groups' own cards in place.
        for (int k = count - 1; k >= 0; k--)
        {
            _CardsAnimCard& c = card_at(k);
            if (landed_at[&c - anim.cards] >= 0) c.to_group->RemoveCardFromEnd();
        }
        for (int i = 0; i < count; i++)
        {
            _CardsAnimCard& c = anim.cards[i];
            c.pos_delta = Difference(c.start_pos, c.end_pos);
            c.rot_delta = Difference(c.start_rot, c.end_rot);
            AnimTickGetCardRenderPosAndRots(slot, &c);
        }
        AnimPlayCardSound(first.pickup_sound, anim.kind, &first, 1);
        // No progress is made on the first tick; the block is shown at its start.
        return;
    }

    const float speed = AnimSpeedFactor();
    for (int i = 0; i < count; i++)
        anim.cards[i].progress += speed * anim.cards[i].card_speed * eng_frame_time;
    if (first.progress < 1)
    {
        for (int i = 0; i < count; i++)
            AnimTickGetCardRenderPosAndRots(slot, &anim.cards[i]);
        return;
    }
    // The whole block lands on this tick.
    for (int i = 0; i < count; i++)
        anim.cards[i].visible = 0;
    // The same order as in the trial on the first tick, so each card gets the index its flight was
    // computed for.
    for (int k = 0; k < count; k++)
    {
        _CardsAnimCard& c = card_at(k);
        c.card.face_up = c.target.face_up;
        c.card.position = c.target.position;
        c.card.base_position = c.target.base_position;
        c.card.base_rotations = c.target.base_rotations;
        c.card.rotations = c.target.rotations;
        c.card.UpdateMatrix();
        c.to_group->AddCard(&c.card, 1, 1, 1);
        c.state = 2;
    }
    // Tells DoAnimTick that the move is finished.
    anim.next_card = count;
    AnimPlayCardSound(first.drop_sound, anim.kind, &first, 0);
}

// Puts the cards into their targets one after another, reads where each one lies, and takes them
// all out again before the first takes off. Called by AnimStart; on false it has undone its own
// additions.
bool Cards::AnimTickMoveOneByOneTimedGetFinalPositions(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    const int count = anim.card_count;
    int added = 0;
    bool ok = true;
    for (; added < count; added++)
    {
        _CardsAnimCard& c = anim.cards[added];
        if (!c.from_group || !c.to_group)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            ok = false;
            break;
        }
        // Each card is judged with the earlier ones already in place: for targets 5, 6 and 7 the
        // group holds 5, 6 and 7 cards in turn, as it will when they really land.
        if (!AnimLandingAllowed(slot, &c) || !c.to_group->AddCard(&c.card, 0, 1, 1))
        {
            ok = false;
            break;
        }
        c.end_pos = c.to_index == -1 ? k_zero : c.to_group->cards[c.to_index].position;
        c.end_rot = c.to_index == -1 ? k_zero : c.to_group->cards[c.to_index].rotations;
    }
    // Every target gives its visiting cards back, whether the places were all
    // found or not: no group keeps part of a move that did not start.
    for (int i = added - 1; i >= 0; i--)
    {
        CardGroup* to = anim.cards[i].to_group;
        to->RemoveCardFromEnd();
        to->RealignCards(0, 0, 0, 0, 0, 0);
    }
    if (!ok) return false;
    // With one speed for all, the cards land in the order they took off, and the landing check
    // relies on that order.
    for (int i = 0; i < count; i++)
        anim.cards[i].card_speed = anim.cards[0].card_speed;
    return true;
}

// Cards leave at a steady pace without waiting for the ones before, so several can be in the air
// at once.
void Cards::AnimTickMoveOneByOneTimed(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    // No card has left its group at this point, so it is enough to end the slot.
    if (anim.at_once != 1)
    {
        DebugError(ENG_FN, "Only one card at a time supported");
        AnimEnd(slot, 1);
        return;
    }
    // The whole part of this sum is the number of cards that should have left. With factor 3 and
    // speed 1, three cards leave per unit of frame time.
    anim.timed_accumulator += AnimSpeedFactor() * m_anim_timed_move_factor * eng_frame_time;
    // At 2.4 cards 0 and 1 have left. The first waits until the sum reaches 1, and after a long
    // frame the loop sends off several at once.
    while (anim.next_card < anim.card_count && (float)anim.next_card < floorf(anim.timed_accumulator))
    {
        _CardsAnimCard& c = anim.cards[anim.next_card];
        if (!c.from_group || !c.to_group)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            AnimAbortMove(slot);
            return;
        }
        // The end was found before the start by the trial landing, so it is kept and not taken
        // from the target.
        AnimBeginFlight(&c, 0);
        if (!AnimTakeFromSource(slot, &c, "No fc.")) return;
        c.visible = 1;
        AnimTickGetCardRenderPosAndRots(slot, &c);
        AnimPlayCardSound(c.pickup_sound, anim.kind, &c, 1);
        anim.next_card++;
    }
    const float speed = AnimSpeedFactor();
    // Includes cards sent off just above, so they too move on during their first tick.
    for (int i = 0; i < anim.next_card; i++)
    {
        _CardsAnimCard& c = anim.cards[i];
        if (c.state != 1) continue;
        c.progress += speed * c.card_speed * eng_frame_time;
        if (c.progress < 1)
        {
            AnimTickGetCardRenderPosAndRots(slot, &c);
            continue;
        }
        if (!AnimLandCard(slot, &c)) return;
        AnimPlayCardSound(c.drop_sound, anim.kind, &c, 0);
    }
    for (int i = 0; i < anim.card_count; i++)
        if (anim.cards[i].state != 2) return;
    anim.all_landed = 1;
}

// Moves the group's own cards to their new places all at once. The three state checks are not
// exclusive: a card can take off, fly and arrive within one tick if the frame is long enough.
void Cards::AnimTickRepositionAll(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    CardGroup* group = anim.card_count > 0 ? anim.cards[0].from_group : nullptr;
    if (!group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        AnimEnd(slot, 1);
        return;
    }
    if (group->num_cards == 0)
    {
        DebugError(ENG_FN, "No cards in from group");
        AnimEnd(slot, 1);
        return;
    }
    // Stays false only when every card was done before this tick, so the animation ends one tick
    // after the last arrival.
    bool changed = false;
    for (int i = 0; i < anim.card_count; i++)
    {
        _CardsAnimCard& c = anim.cards[i];
        // The group's own card follows the flight: a realign draws nothing of its own.
        Card* own = i < group->num_cards ? &group->cards[i] : nullptr;
        if (c.state == 0)
        {
            // Must be filled before AnimBeginFlight, which computes the deltas from it and is told
            // here to leave the end alone.
            c.end_pos = c.target.position;
            c.end_rot = c.target.rotations;
            AnimBeginFlight(&c, 0);
            AnimTickGetCardRenderPosAndRots(slot, &c);
            if (own)
            {
                own->SetPositionAndRotationsUnscaled(&c.pos_now, &c.rot_now);
                own->both_sides = c.card.face_up != c.target.face_up ? 1 : 0;
            }
            AnimPlayCardSound(c.pickup_sound, anim.kind, &c, 1);
            changed = true;
        }
        if (c.state == 1)
        {
            c.progress += AnimSpeedFactor() * anim.speed * eng_frame_time;
            if (c.progress < 1)
            {
                AnimTickGetCardRenderPosAndRots(slot, &c);
                if (own) own->SetPositionAndRotationsUnscaled(&c.pos_now, &c.rot_now);
            }
            else
                c.state = 2;
            changed = true;
        }
        if (c.state == 2)
        {
            // Takes over the complete target, including the new face and the exact place, so no
            // rounding from the flight remains.
            if (own) own->CopyFromOtherCard(&c.target);
            group->UpdateLayout(1);
            AnimPlayCardSound(c.drop_sound, anim.kind, &c, 0);
            // State 3 is passed over by all the checks above, so the drop sound plays once.
            c.state = 3;
            changed = true;
        }
    }
    if (changed) return;
    // The final layout is computed again with the gaps given at the start.
    if (anim.realign_uses_gaps)
        group->RealignCards(group->num_cards, 1, anim.realign_gaps[0], anim.realign_gaps[1], anim.realign_gaps[2],
                            anim.realign_gaps[3]);
    AnimEnd(slot, 1);
}

// Flies the two cards across each other and writes each into the other's place on arrival. Both
// have the same speed and start together, so they land on the same tick.
void Cards::AnimTickSwapTwoCards(int slot)
{
    _CardsAnimSlot& anim = m_anims[slot];
    CardGroup* group = anim.card_count > 0 ? anim.cards[0].from_group : nullptr;
    if (!group)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        AnimEnd(slot, 1);
        return;
    }
    // The group may have fewer cards than at the start; an index no longer in it gives null and
    // the write is skipped.
    auto slot_card = [group](int index)
    { return index >= 0 && index < group->num_cards ? &group->cards[index] : nullptr; };
    bool changed = false;
    for (int i = 0; i < anim.card_count; i++)
    {
        _CardsAnimCard& c = anim.cards[i];
        Card* own = slot_card(c.from_index);
        if (c.state == 0)
        {
            c.end_pos = c.target.position;
            c.end_rot = c.target.rotations;
            AnimBeginFlight(&c, 0);
            AnimTickGetCardRenderPosAndRots(slot, &c);
            if (own) own->SetPositionAndRotationsUnscaled(&c.start_pos, &c.start_rot);
            AnimPlayCardSound(c.pickup_sound, anim.kind, &c, 1);
            changed = true;
        }
        if (c.state != 1) continue;
        changed = true;
        c.progress += AnimSpeedFactor() * anim.speed * eng_frame_time;
        if (c.progress < 1)
        {
            AnimTickGetCardRenderPosAndRots(slot, &c);
            if (own) own->SetPositionAndRotationsUnscaled(&c.pos_now, &c.rot_now);
            continue;
        }
        c.visible = 0;
        Card* destination = slot_card(c.to_index);
        if (destination)
        {
            // The card comes from the copy made at the start, since the group's card at that index
            // may just have been overwritten by the other. Its place is then set from the target,
            // because the copy still has the old one.
            destination->CopyFromOtherCard(&c.card);
            destination->base_position = c.target.base_position;
            destination->position = c.target.position;
            destination->base_rotations = c.target.base_rotations;
            destination->rotations = c.target.rotations;
            destination->UpdateMatrix();
        }
        AnimPlayCardSound(c.drop_sound, anim.kind, &c, 0);
        c.state = 3;
    }
    // On the tick of landing this is still true, so the slot ends on the next one.
    if (!changed) AnimEnd(slot, 1);
}

// ---------------------------------------------------------------------------
// Drawing

void Cards::AnimRenderCard(int slot, _CardsAnimCard* anim_card)
{
    if (!AnimSlotValid(slot, ENG_FN) || !anim_card) return;
    CardGroup& work = m_anims[slot].work_group;
    // Each card has its own moving frame, so the shared work group is set anew for every card
    // before drawing.
    work.SetPositionAndAngle(&anim_card->group_pos_now, anim_card->group_angle_now);
    // A scale of 0 in both x and y stands for none, and null is passed in its place.
    const bool scaled = anim_card->scale_now.x != 0 || anim_card->scale_now.y != 0;
    // Only the drawn copy is placed for the frame. The card itself keeps its old place, as it is
    // what goes into the target or back to the source.
    anim_card->drawn.SetPositionAndRotations(&anim_card->pos_now, &anim_card->rot_now,
                                             scaled ? &anim_card->scale_now : nullptr);
    RenderCard(&work, 0, &anim_card->drawn);
}

void Cards::AnimDoRender(int slot)
{
    if (!AnimSlotValid(slot, ENG_FN)) return;
    _CardsAnimSlot& anim = m_anims[slot];
    if (!anim.on) return;
    auto draw = [&](int i)
    {
        // In a one-by-one move next_card can equal card_count, and a card is visible only between
        // take-off and landing, so both are checked here.
        if (i >= 0 && i < anim.card_count && anim.cards[i].visible) AnimRenderCard(slot, &anim.cards[i]);
    };
    // A realign has no branch, because the group's own cards carry the motion and are drawn with
    // the group.
    if (anim.kind == CARDS_ANIM_MOVE)
    {
        // A block is drawn from its last entry to its first, a timed move in the order of
        // take-off, and otherwise just the card at next_card.
        if (anim.as_a_group)
            for (int i = anim.card_count - 1; i >= 0; i--)
                draw(i);
        else if (anim.timed)
            for (int i = 0; i < anim.next_card; i++)
                draw(i);
        else
            draw(anim.next_card);
    }
    else if (anim.kind == CARDS_ANIM_SWAP)
    {
        draw(0);
        draw(1);
    }
}
