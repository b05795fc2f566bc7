#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CardsTestSupport.h"
#include "EngMain.h"

namespace
{
const float k_pi = 3.14159265f;

// What the engine reported, in order: "end 0", "state 0 1 0", "sound 5".
struct Events
{
    std::vector<std::string> list;
    void Add(const std::string& text) { list.push_back(text); }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& e : list)
            n += e == text;
        return n;
    }
};

void EndCB(int slot, void* user)
{
    static_cast<Events*>(user)->Add("end " + std::to_string(slot));
}
void StateCB(int slot, char on, char ended, void* user)
{
    static_cast<Events*>(user)->Add("state " + std::to_string(slot) + " " + std::to_string(on) + " " +
                                    std::to_string(ended));
}
void SoundCB(int sound, void* user)
{
    static_cast<Events*>(user)->Add("sound " + std::to_string(sound));
}
int PickupFive(_CardsAnimCard*, int, void*)
{
    return 5;
}
int DropZero(_CardsAnimCard*, int, void*)
{
    return 0;
}

class CardsAnimTest : public CardsTest
{
  protected:
    void SetUp() override
    {
        CardsTest::SetUp();
        eng_frame_time = 1.0f / 60.0f;
        engine->SetAnimEndedCB(StateCB, &events);
        engine->SetPlaySoundCB(SoundCB, &events);
        deck = std::make_unique<CardGroup>(engine.get(), "Deck");
        hand = std::make_unique<CardGroup>(engine.get(), "Hand");
        other = std::make_unique<CardGroup>(engine.get(), "Other");
        SetupGroup(*deck, "Deck", CARDS_ALIGN_PILE, 52, 1, 0);
        ASSERT_TRUE(hand->Setup(engine.get(), "Hand", 6, 0, 1, 1, 10, 0, 0, 1, CARDS_ALIGN_HORZ_CENTRED, 6, 0, 1.0f, 0,
                                0, 0, -1, -1));
        ASSERT_TRUE(other->Setup(engine.get(), "Other", 6, 0, 1, 1, -10, 5, 0, 1, CARDS_ALIGN_HORZ_CENTRED, 6, 0, 1.0f,
                                 0, 0, 0, -1, -1));
        events.list.clear();
    }
    void TearDown() override
    {
        eng_frame_time = 1.0f / 60.0f;
        CardsTest::TearDown();
    }

    // Ticks until no slot runs; the number of ticks, or -1 after far too many.
    int RunToEnd(const std::function<void(int)>& each_tick = nullptr)
    {
        for (int tick = 1; tick <= 10000; tick++)
        {
            engine->DoAnimTickAll();
            if (each_tick) each_tick(tick);
            if (!engine->AnimIsAnyOn()) return tick;
        }
        return -1;
    }

    const _CardsAnimSlot& Slot(int slot = 0) { return *engine->GetAnimSlot(slot); }

    Events events;
    std::unique_ptr<CardGroup> deck, hand, other;
};
} // namespace

TEST_F(CardsAnimTest, OneByOneCardsFlyOneAfterAnother)
{
    ASSERT_TRUE(engine->AnimMoveCardsToEndOfGroup(3, 1, 0, deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
    ASSERT_TRUE(engine->AnimIsOn(0));
    EXPECT_TRUE(engine->IsAnimating());
    std::vector<int> started, landed;
    int deck_count = deck->num_cards, hand_count = hand->num_cards;
    const int ticks = RunToEnd(
        [&](int tick)
        {
            if (deck->num_cards != deck_count) started.push_back(tick);
            if (hand->num_cards != hand_count) landed.push_back(tick);
            // Never two cards in the air.
            EXPECT_LE((int)started.size() - (int)landed.size(), 1) << tick;
            deck_count = deck->num_cards;
            hand_count = hand->num_cards;
        });
    ASSERT_EQ(started.size(), 3u);
    ASSERT_EQ(landed.size(), 3u);
    for (int k = 0; k < 3; k++)
    {
        EXPECT_GE(landed[k] - started[k], 58) << k; // about a second at speed 1
        if (k > 0)
        {
            EXPECT_EQ(started[k], landed[k - 1] + 1) << k;
        }
    }
    EXPECT_EQ(ticks, landed[2]);
    EXPECT_EQ(deck->num_cards, 49);
    ASSERT_EQ(hand->num_cards, 3);
    // The deck's last card goes first; every card lands face up in its place.
    EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    EXPECT_TRUE(hand->cards[2].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_JACK));
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(hand->cards[i].face_up, 1);
        EXPECT_EQ(hand->cards[i].group, hand.get());
        EXPECT_EQ(hand->cards[i].hidden, 0);
    }
    // Laid out for six cards one apart.
    EXPECT_FLOAT_EQ(hand->cards[2].position.x, -0.5f);
    const std::vector<std::string> expected = {"state 0 1 0", "end 0", "state 0 0 1"};
    EXPECT_EQ(events.list, expected);
}

TEST_F(CardsAnimTest, AtOnceMovesTheBlockTogether)
{
    struct Row
    {
        int order;
        _CardsRank first_in_hand;
    };
    for (const Row& row : {Row{0, CARDS_RANK_JACK}, Row{1, CARDS_RANK_KING}})
    {
        SetUp();
        ASSERT_TRUE(
            engine->AnimMoveCardsToEndOfGroup(3, 3, row.order, deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
        ASSERT_TRUE(engine->AnimSetSoundsForAllCardsCB(PickupFive, DropZero, nullptr));
        int landing_tick = 0;
        const int ticks = RunToEnd(
            [&](int tick)
            {
                if (tick == 1)
                {
                    EXPECT_EQ(deck->num_cards, 49); // all three picked up at once
                }
                if (hand->num_cards != 0 && !landing_tick)
                {
                    landing_tick = tick;
                    EXPECT_EQ(hand->num_cards, 3);
                }
                if (engine->AnimIsOn(0) && tick > 1)
                {
                    for (int i = 0; i < 3; i++)
                        EXPECT_EQ(Slot().cards[i].visible, 1);
                }
            });
        EXPECT_EQ(ticks, landing_tick) << row.order;
        EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, row.first_in_hand)) << row.order;
        const std::vector<std::string> expected = {"state 0 1 0", "sound 5", "sound 0", "end 0", "state 0 0 1"};
        EXPECT_EQ(events.list, expected) << row.order;
        // The block ends up laid out as the hand's layout says.
        EXPECT_FLOAT_EQ(hand->cards[0].position.x, -2.5f);
        EXPECT_FLOAT_EQ(hand->cards[2].position.x, -0.5f);
    }

    DebugResetForTests();
    EXPECT_FALSE(engine->AnimMoveCardsToEndOfGroup(3, 2, 0, deck.get(), hand.get(), 1, 1.0f, nullptr, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Moving subset of cards not supported"));
    EXPECT_FALSE(engine->AnimIsAnyOn());
}

TEST_F(CardsAnimTest, TurnOverFollowsTheFlipSide)
{
    struct Row
    {
        char face_up_before;
        char face_after;
        EngUInt8 flip_side;
        float y_start, y_middle, y_end;
    };
    const Row rows[] = {
        {0, 1, 0, k_pi, 1.5f * k_pi, 2 * k_pi}, {0, 1, 1, k_pi, 0.5f * k_pi, 0}, {1, 0, 0, 0, -0.5f * k_pi, -k_pi},
        {1, 0, 1, 0, 0.5f * k_pi, k_pi},        {0, 0, 0, k_pi, k_pi, k_pi},     {1, 1, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SetUp();
        deck->flip_side = row.flip_side;
        deck->cards[51].face_up = row.face_up_before;
        ASSERT_TRUE(
            engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), row.face_after, 1.0f, nullptr, nullptr, 0));
        engine->DoAnimTick(0);
        _CardsAnimCard card = Slot().cards[0];
        const float ts[] = {0, 0.5f, 1};
        const float ys[] = {row.y_start, row.y_middle, row.y_end};
        for (int i = 0; i < 3; i++)
        {
            card.progress = ts[i];
            engine->AnimTickGetCardRenderPosAndRots(0, &card);
            EXPECT_NEAR(card.rot_now.y, ys[i], 1e-5f)
                << (int)row.face_up_before << (int)row.face_after << " flip " << (int)row.flip_side << " t " << ts[i];
        }
        // Every move rises and falls back once: the lift at the top of the arc.
        card.progress = 0.5f;
        engine->AnimTickGetCardRenderPosAndRots(0, &card);
        EXPECT_NEAR(card.pos_now.z, card.start_pos.z + 0.5f * card.pos_delta.z + 3.0f + card.pos_delta.z, 1e-5f);
        EXPECT_EQ(card.turned, 1);
        ASSERT_GT(RunToEnd(), 0);
        EXPECT_EQ(hand->cards[0].face_up, row.face_after);
    }
    // The top bit of the face argument keeps the card's own face.
    SetUp();
    deck->cards[51].face_up = 1;
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), -1, 1.0f, nullptr, nullptr, 0));
    ASSERT_GT(RunToEnd(), 0);
    EXPECT_EQ(hand->cards[0].face_up, 1);
}

TEST_F(CardsAnimTest, SlotsRunSideBySide)
{
    CardGroup second_deck(engine.get(), "Deck2");
    SetupGroup(second_deck, "Deck2", CARDS_ALIGN_PILE, 52, 1, 0);
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
    engine->SetAnimationSetupNumber(1);
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(&second_deck, other.get(), 1, 2.0f, EndCB, &events, 0));
    EXPECT_TRUE(engine->AnimIsOn(0));
    EXPECT_TRUE(engine->AnimIsOn(1));
    EXPECT_FALSE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), other.get(), 1, 1.0f, nullptr, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Animation already on"));
    ASSERT_GT(RunToEnd(), 0);
    EXPECT_EQ(hand->num_cards, 1);
    EXPECT_EQ(other->num_cards, 1);
    // The faster slot ended first.
    EXPECT_EQ(events.list[2], "end 1");
    EXPECT_EQ(events.list[4], "end 0");

    DebugResetForTests();
    engine->SetAnimationSetupNumber(4);
    EXPECT_TRUE(EngLogHasError("Bad animation number 4"));
    EXPECT_FALSE(engine->DoAnimTick(4));
    EXPECT_FALSE(engine->AnimIsOn(4));
    engine->AnimCancel(-1);
    EXPECT_TRUE(EngLogHasError("Bad animation number -1"));
    EXPECT_TRUE(engine->DoAnimTickAll());
    EXPECT_FALSE(engine->AnimSetSoundsForAllCardsCB(PickupFive, DropZero, nullptr));
    EXPECT_TRUE(EngLogHasError("Animation not on"));
}

TEST_F(CardsAnimTest, StartChecks)
{
    struct Row
    {
        int count, at_once;
        CardGroup* from;
        CardGroup* to;
        int from_index;
        float speed;
        const char* message;
    };
    CardGroup full(engine.get(), "Full");
    SetupGroup(full, "Full", CARDS_ALIGN_PILE, 0);
    full.max_cards = 2;
    full.num_cards = 1;
    const Row rows[] = {
        {0, 1, deck.get(), hand.get(), -1, 1, "Invalid num cards or speed"},
        {1, 1, deck.get(), hand.get(), -1, 0, "Invalid num cards or speed"},
        {1, 1, nullptr, hand.get(), -1, 1, "Invalid from cards"},
        {53, 1, deck.get(), hand.get(), -1, 1, "Invalid from cards"},
        {1, 1, deck.get(), nullptr, -1, 1, "Invalid \"to\" cards (1)"},
        {2, 1, deck.get(), &full, -1, 1, "Invalid \"to\" cards (2)"},
        {1, 1, deck.get(), hand.get(), 52, 1, "Internal error"},
    };
    for (const Row& row : rows)
    {
        DebugResetForTests();
        EXPECT_FALSE(engine->AnimMoveCardsFromGroupToGroup(row.count, row.at_once, 0, 0, row.from, row.to,
                                                           row.from_index, 1, row.speed, nullptr, nullptr, 0))
            << row.message;
        EXPECT_EQ(EngLogErrorCount(), 1) << row.message;
        EXPECT_FALSE(engine->AnimIsAnyOn());
    }
    // An explicit index with several cards only warns.
    DebugResetForTests();
    EXPECT_TRUE(
        engine->AnimMoveCardsFromGroupToGroup(2, 2, 0, 1, deck.get(), hand.get(), 10, 1, 1.0f, nullptr, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Can only move a bunch of cards together from the end of a group"));
    ASSERT_GT(RunToEnd(), 0);
    // The two cards taken from the middle are the ones that arrive.
    EXPECT_EQ(deck->num_cards, 50);
    EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_JACK));
    EXPECT_TRUE(hand->cards[1].IsSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_QUEEN));
    EXPECT_TRUE(deck->cards[10].IsSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_KING));
}

TEST_F(CardsAnimTest, RealignSlidesOrTurnsTheHand)
{
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(hand->AddCard(1, CARDS_SUIT_HEARTS, (_CardsRank)(i + 2), 0, 1));
    const float old_x = hand->cards[0].position.x; // -2.5: laid out for six

    // Wider gaps, faces kept: the cards slide flat.
    ASSERT_TRUE(engine->AnimRelaignCardsInGroup(hand.get(), 1.0f, 0, EndCB, &events, 0, 1, 0, 1.5f, 0, 0));
    float highest = 0;
    bool moved_between = false;
    ASSERT_GT(RunToEnd(
                  [&](int)
                  {
                      for (int i = 0; i < 3; i++)
                          highest = std::max(highest, hand->cards[i].position.z);
                      const float x = hand->cards[0].position.x;
                      moved_between |= x > old_x + 0.1f && x < -1.5f - 0.1f;
                  }),
              0);
    EXPECT_EQ(highest, 0);
    EXPECT_TRUE(moved_between);
    EXPECT_FLOAT_EQ(hand->cards[0].position.x, -1.5f);
    EXPECT_FLOAT_EQ(hand->cards[2].position.x, 1.5f);
    EXPECT_EQ(events.Count("end 0"), 1);

    // Turned over in place: twice the lift at the top of the arc.
    ASSERT_TRUE(engine->AnimRelaignCardsInGroup(hand.get(), 1.0f, 1, nullptr, nullptr, 0, 0, 0, 0, 0, 0));
    _CardsAnimCard card = Slot().cards[1];
    card.progress = 0.5f;
    card.start_pos = card.card.position;
    card.pos_delta = {0, 0, 0};
    engine->AnimTickGetCardRenderPosAndRots(0, &card);
    EXPECT_NEAR(card.pos_now.z, 6.0f, 1e-5f);
    highest = 0;
    ASSERT_GT(RunToEnd(
                  [&](int)
                  {
                      highest = std::max(highest, hand->cards[1].position.z);
                      if (engine->AnimIsOn(0) && Slot().cards[1].state == 1)
                      {
                          EXPECT_EQ(hand->cards[1].both_sides, 1);
                      }
                  }),
              0);
    EXPECT_NEAR(highest, 6.0f, 0.01f);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(hand->cards[i].face_up, 0) << i;
        EXPECT_EQ(hand->cards[i].position.z, 0) << i;
    }

    DebugResetForTests();
    EXPECT_FALSE(engine->AnimRelaignCardsInGroup(deck.get(), 1.0f, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(EngLogHasError("Not supported for that alignment"));
    EXPECT_FALSE(engine->AnimRelaignCardsInGroup(hand.get(), 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(EngLogHasError("Invalid speed"));
    EXPECT_FALSE(engine->AnimRelaignCardsInGroup(nullptr, 1, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0));

    events.list.clear();
    ASSERT_TRUE(engine->AnimRelaignCardsInGroup(other.get(), 1.0f, 0, EndCB, &events, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(engine->AnimIsAnyOn());
    const std::vector<std::string> expected = {"end 0"};
    EXPECT_EQ(events.list, expected);
}

TEST_F(CardsAnimTest, CancelAndEndReportDifferently)
{
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
    engine->DoAnimTick(0);
    engine->AnimCancel(0);
    std::vector<std::string> expected = {"state 0 1 0", "state 0 0 1"};
    EXPECT_EQ(events.list, expected);
    EXPECT_FALSE(engine->AnimIsOn(0));

    events.list.clear();
    engine->SetAnimationSetupNumber(2);
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
    engine->AnimEnd(2, 1);
    expected = {"state 2 1 0", "end 2", "state 2 0 1"};
    EXPECT_EQ(events.list, expected);

    events.list.clear();
    ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), 1, 1.0f, EndCB, &events, 0));
    engine->AnimEnd(2, 0);
    expected = {"state 2 1 0", "state 2 0 1"};
    EXPECT_EQ(events.list, expected);

    events.list.clear();
    engine->AnimCancelAll();
    EXPECT_EQ(events.list.size(), 4u);
}

TEST_F(CardsAnimTest, SpeedPointerScalesEveryAnimation)
{
    const std::vector<std::function<bool()>> starts = {
        [&]
        { return engine->AnimMoveCardsToEndOfGroup(2, 1, 0, deck.get(), hand.get(), 1, 1.0f, nullptr, nullptr, 0); },
        [&]
        { return engine->AnimMoveCardsToEndOfGroup(2, 2, 0, deck.get(), hand.get(), 1, 1.0f, nullptr, nullptr, 0); },
        [&]
        {
            hand->AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 0, 1);
            hand->AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_KING, 0, 1);
            return engine->AnimRelaignCardsInGroup(hand.get(), 1.0f, 1, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
        },
        [&]
        {
            hand->AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 0, 1);
            hand->AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_KING, 0, 1);
            return engine->AnimSwapTwoCardsInAGroup(hand.get(), 0, 1, 1.0f, nullptr, nullptr, 0);
        },
    };
    for (size_t i = 0; i < starts.size(); i++)
    {
        int ticks[2];
        float speeds[2] = {1.0f, 2.0f};
        for (int s = 0; s < 2; s++)
        {
            SetUp();
            engine->SetAnimSpeedPointer(&speeds[s]);
            ASSERT_TRUE(starts[i]()) << i;
            ticks[s] = RunToEnd();
            ASSERT_GT(ticks[s], 0) << i;
        }
        EXPECT_GE(ticks[0], 60) << i;
        EXPECT_NEAR(ticks[1] * 2, ticks[0], 2) << i << ": " << ticks[0] << " then " << ticks[1];
    }
    // The speed value itself, set through the engine, points the pointer back at it.
    float outside = 5.0f;
    engine->SetAnimSpeedPointer(&outside);
    engine->SetAnimSpeed(0.5f);
    EXPECT_EQ(engine->m_anim_speed_ptr, &engine->m_anim_speed);
    engine->SetAnimSpeedPointer(nullptr);
    EXPECT_EQ(engine->m_anim_speed_ptr, &engine->m_anim_speed);
}

TEST_F(CardsAnimTest, GroupFrameTurnsTheShortWay)
{
    struct Row
    {
        float from_degrees, to_degrees, turn_degrees;
    };
    const Row rows[] = {{350, 10, 20}, {10, 350, -20}, {90, 180, 90}, {0, 0, 0}};
    for (const Row& row : rows)
    {
        SetUp();
        deck->SetPositionAndAngle(&deck->position, row.from_degrees * 0.017453292f);
        hand->SetPositionAndAngle(&hand->position, row.to_degrees * 0.017453292f);
        ASSERT_TRUE(engine->AnimMoveOneCardToEndOfGroup(deck.get(), hand.get(), 1, 1.0f, nullptr, nullptr, 0));
        const _CardsAnimCard& card = Slot().cards[0];
        EXPECT_NEAR(Degrees(card.group_angle_delta), row.turn_degrees, 1e-3f) << row.from_degrees;
        // Half way the card is drawn in a frame half way between the groups.
        engine->DoAnimTick(0);
        _CardsAnimCard copy = card;
        copy.progress = 0.5f;
        engine->AnimTickGetCardRenderPosAndRots(0, &copy);
        EXPECT_NEAR(Degrees(copy.group_angle_now), row.from_degrees + row.turn_degrees / 2, 1e-3f);
        EXPECT_NEAR(copy.group_pos_now.x, 5.0f, 1e-5f);
    }
}

TEST_F(CardsAnimTest, MultiGroupMoves)
{
    struct Step
    {
        std::function<bool()> call;
        const char* message;
    };
    auto begin = [&](int count, int at_once, float speed)
    { return engine->AnimMoveCardsBetweenGroupsBegin(count, at_once, speed, EndCB, &events); };
    auto add = [&](CardGroup* from, int from_index, CardGroup* to, int to_index)
    { return engine->AnimMoveCardsBetweenGroupsAddCard(from, from_index, to, to_index, 1, 0); };
    const std::vector<std::vector<Step>> cases = {
        {{[&] { return begin(0, 1, 1); }, "Invalid num cards: 0"}},
        {{[&] { return begin(2, 1, 0); }, "Invalid speed: 0.000000"}},
        {{[&] { return begin(3, 2, 1); }, "Moving subset of cards not supported"}},
        {{[&] { return add(deck.get(), 51, hand.get(), 0); }, "Not prepared"}},
        {{[&] { return engine->AnimMoveCardsBetweenGroupsEnd(0); }, "Not prepared"}},
        {{[&] { return begin(1, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 51, deck.get(), 0); }, "Same groups not supported."}},
        {{[&] { return begin(1, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 52, hand.get(), 0); }, "Invalid from card"}},
        {{[&] { return begin(1, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 51, hand.get(), -2); }, "Invalid \"to\" card"}},
        {{[&] { return begin(1, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 51, hand.get(), 6); }, "Invalid \"to\" card"}},
        {{[&] { return begin(1, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 51, hand.get(), 0); }, nullptr},
         {[&] { return add(deck.get(), 50, hand.get(), 1); }, "Too many cards being added (2)"}},
        {{[&] { return begin(2, 1, 1); }, nullptr},
         {[&] { return add(deck.get(), 51, hand.get(), 0); }, nullptr},
         {[&] { return engine->AnimMoveCardsBetweenGroupsEnd(0); }, "Incorrect number of cards added"}},
    };
    for (const std::vector<Step>& steps : cases)
    {
        SetUp();
        for (const Step& step : steps)
        {
            DebugResetForTests();
            EXPECT_EQ(step.call(), step.message == nullptr) << (step.message ? step.message : "(ok)");
            if (step.message)
            {
                EXPECT_TRUE(EngLogHasError(step.message)) << step.message;
            }
        }
        EXPECT_FALSE(engine->AnimIsAnyOn());
    }

    // A deal: two cards each, alternately, from the deck's top.
    SetUp();
    DebugResetForTests();
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsBegin(
        4, 1, 2.0f, [](int, void*) {}, nullptr));
    EXPECT_TRUE(EngLogHasError("Warning: no context."));
    EXPECT_FALSE(engine->AnimMoveCardsBetweenGroupsAddCard(nullptr, 0, hand.get(), 0, 1, 0));
    for (int k = 0; k < 4; k++)
        ASSERT_TRUE(add(deck.get(), 51 - k, k % 2 ? other.get() : hand.get(), k / 2)) << k;
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsEnd(0));
    EXPECT_EQ(Slot().flip_side, 0);
    const int ticks = RunToEnd();
    EXPECT_NEAR(ticks, 4 * 30, 4);
    EXPECT_EQ(deck->num_cards, 48);
    ASSERT_EQ(hand->num_cards, 2);
    ASSERT_EQ(other->num_cards, 2);
    EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    EXPECT_TRUE(other->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_QUEEN));
    EXPECT_TRUE(hand->cards[1].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_JACK));
    EXPECT_EQ(events.Count("state 0 0 1"), 1);
}

TEST_F(CardsAnimTest, TimedMoveStartsCardsAtItsRate)
{
    DebugResetForTests();
    ASSERT_TRUE(
        engine->AnimMoveCardsFromGroupToGroup(3, 1, 1, 1, deck.get(), hand.get(), -1, 1, 1.0f, EndCB, &events, 0));
    EXPECT_TRUE(EngLogHasError("Timed moves need a constant frame rate."));
    // Finding the final places leaves the hand as it was.
    EXPECT_EQ(hand->num_cards, 0);
    EXPECT_NEAR(Slot().cards[2].end_pos.x, -0.5f, 1e-5f);
    std::vector<int> started;
    int in_air = 0;
    const int ticks = RunToEnd(
        [&](int tick)
        {
            if (!engine->AnimIsOn(0)) return;
            if (Slot().next_card > (int)started.size()) started.push_back(tick);
            int flying = 0;
            for (int i = 0; i < 3; i++)
                flying += Slot().cards[i].state == 1;
            in_air = std::max(in_air, flying);
        });
    // Three cards a second: one every 20 ticks, several in the air at once.
    ASSERT_EQ(started.size(), 3u);
    EXPECT_NEAR(started[1] - started[0], 20, 1);
    EXPECT_NEAR(started[2] - started[1], 20, 1);
    EXPECT_GE(in_air, 2);
    EXPECT_NEAR(ticks, started[2] + 60, 2);
    EXPECT_EQ(deck->num_cards, 49);
    ASSERT_EQ(hand->num_cards, 3);
    // The block keeps its order.
    EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_JACK));
    EXPECT_TRUE(hand->cards[2].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    for (int i = 0; i < deck->num_cards; i++)
        EXPECT_EQ(deck->cards[i].hidden, 0) << i;
    EXPECT_EQ(events.Count("end 0"), 1);
}

TEST_F(CardsAnimTest, TimedMoveThatCannotPlaceACardDoesNotStart)
{
    // Both cards claim the hand's first free slot: the second cannot be placed.
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsBegin(2, 1, 1.0f, EndCB, &events));
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsAddCard(deck.get(), 51, hand.get(), 0, 1, 0));
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsAddCard(deck.get(), 50, hand.get(), 0, 1, 0));
    EXPECT_FALSE(engine->AnimMoveCardsBetweenGroupsEnd(1));
    EXPECT_TRUE(EngLogHasError("Unmatched to cards"));
    EXPECT_FALSE(engine->AnimIsAnyOn());
    EXPECT_EQ(hand->num_cards, 0);
    EXPECT_EQ(deck->num_cards, 52);
    EXPECT_TRUE(events.list.empty());
}

TEST_F(CardsAnimTest, SwapExchangesPlaces)
{
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(hand->AddCard(1, CARDS_SUIT_SPADES, (_CardsRank)(i + 2), 0, 1));
    const float x0 = hand->cards[0].position.x, x2 = hand->cards[2].position.x;
    ASSERT_TRUE(engine->AnimSwapTwoCardsInAGroup(hand.get(), 0, 2, 1.0f, EndCB, &events, 0));
    EXPECT_EQ(Slot().at_once, 2);
    engine->DoAnimTick(0);
    engine->AnimDoRender(0);
    // The flying copy is drawn in its own frame: the work group stands where the hand does.
    EXPECT_FLOAT_EQ(Slot().work_group.position.x, hand->position.x);
    EXPECT_FLOAT_EQ(Slot().cards[0].drawn.position.x, Slot().cards[0].pos_now.x);
    EXPECT_EQ(Slot().cards[0].drawn.both_sides, 1);
    ASSERT_GT(RunToEnd(), 0);
    EXPECT_TRUE(hand->cards[0].IsSuitAndRank(CARDS_SUIT_SPADES, (_CardsRank)4));
    EXPECT_TRUE(hand->cards[2].IsSuitAndRank(CARDS_SUIT_SPADES, (_CardsRank)2));
    EXPECT_FLOAT_EQ(hand->cards[0].position.x, x0);
    EXPECT_FLOAT_EQ(hand->cards[2].position.x, x2);
    EXPECT_FLOAT_EQ(hand->cards[0].matrix.m[12], x0);
    EXPECT_FLOAT_EQ(hand->cards[2].matrix.m[12], x2);
    EXPECT_EQ(hand->cards[0].group, hand.get());
    EXPECT_EQ(events.Count("end 0"), 1);

    DebugResetForTests();
    EXPECT_FALSE(engine->AnimSwapTwoCardsInAGroup(hand.get(), 0, 3, 1.0f, nullptr, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Invalid Parameters"));
    EXPECT_FALSE(engine->AnimSwapTwoCardsInAGroup(deck.get(), 0, 1, 1.0f, nullptr, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Not supported for that alignment"));
}

TEST_F(CardsAnimTest, LandingInAFullGroupEndsTheSlot)
{
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(hand->AddCard(1, CARDS_SUIT_SPADES, (_CardsRank)(i + 2), 0, 1));
    // Two cards for the hand's end, wherever that is when they land.
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsBegin(2, 1, 1.0f, EndCB, &events));
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsAddCard(deck.get(), 51, hand.get(), -1, 1, 0));
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsAddCard(deck.get(), 50, hand.get(), -1, 1, 0));
    ASSERT_TRUE(engine->AnimMoveCardsBetweenGroupsEnd(0));
    bool filled = false;
    RunToEnd(
        [&](int)
        {
            // The game fills the hand while the second card is in the air.
            if (!filled && Slot().next_card == 1 && Slot().cards[1].state == 1)
                filled = hand->AddCard(1, CARDS_SUIT_SPADES, CARDS_RANK_ACE, 0, 1);
        });
    ASSERT_TRUE(filled);
    EXPECT_TRUE(EngLogHasError("Too many cards in to group"));
    EXPECT_EQ(events.Count("end 0"), 1);
    // The first card landed and stays; the second goes back onto the deck.
    ASSERT_EQ(hand->num_cards, 6);
    EXPECT_TRUE(hand->cards[4].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    ASSERT_EQ(deck->num_cards, 51);
    EXPECT_TRUE(deck->cards[50].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_QUEEN));
    EXPECT_EQ(deck->cards[50].group, deck.get());
    EXPECT_EQ(deck->cards[50].hidden, 0);
}
