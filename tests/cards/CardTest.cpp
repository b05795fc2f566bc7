#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CardsTestSupport.h"
#include "EngRandom.h"

namespace
{
// Where a card vertex lands with a matrix (row vectors).
_Vector3d Apply(const EngMatrix& m, _Vector3d v)
{
    return {v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + m.m[12], v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + m.m[13],
            v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + m.m[14]};
}
} // namespace

TEST_F(CardsTest, RenderNumbersFromSuitAndRank)
{
    struct Row
    {
        _CardsSuit suit;
        _CardsRank rank;
        int number;
        bool logs;
    };
    const Row rows[] = {
        {CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 1, false},  {CARDS_SUIT_HEARTS, CARDS_RANK_ACE_HIGH, 1, false},
        {CARDS_SUIT_SPADES, CARDS_RANK_TEN, 24, false}, {CARDS_SUIT_CLUBS, CARDS_RANK_KING, 55, false},
        {(_CardsSuit)4, CARDS_RANK_ACE, -1, true},      {CARDS_SUIT_HEARTS, (_CardsRank)0, -1, true},
        {CARDS_SUIT_NONE, CARDS_RANK_KING, -1, true},   {CARDS_SUIT_HEARTS, (_CardsRank)15, -1, true},
    };
    for (const Row& row : rows)
    {
        DebugResetForTests();
        EXPECT_EQ(CardsGetNumberFromSuitAndRank(row.suit, row.rank), row.number) << row.suit << "/" << row.rank;
        const std::string message =
            "Invalid suit/rank [" + std::to_string(row.suit) + "/" + std::to_string(row.rank) + "]";
        EXPECT_EQ(EngLogHasError(message), row.logs) << message;
    }
}

TEST_F(CardsTest, SuitAndRankFromRenderNumbers)
{
    struct Row
    {
        int number;
        bool ok;
        bool logs;
        _CardsSuit suit;
        _CardsRank rank;
    };
    const Row rows[] = {
        {1, true, false, CARDS_SUIT_HEARTS, CARDS_RANK_ACE},    {55, true, false, CARDS_SUIT_CLUBS, CARDS_RANK_KING},
        {29, true, false, CARDS_SUIT_DIAMONDS, CARDS_RANK_ACE}, {0, false, false, CARDS_SUIT_NONE, CARDS_RANK_NONE},
        {14, false, false, CARDS_SUIT_NONE, CARDS_RANK_NONE},   {28, false, false, CARDS_SUIT_NONE, CARDS_RANK_NONE},
        {42, false, false, CARDS_SUIT_NONE, CARDS_RANK_NONE},   {56, false, true, CARDS_SUIT_NONE, CARDS_RANK_NONE},
        {-1, false, true, CARDS_SUIT_NONE, CARDS_RANK_NONE},
    };
    for (const Row& row : rows)
    {
        DebugResetForTests();
        _CardsSuit suit = CARDS_SUIT_NONE;
        _CardsRank rank = CARDS_RANK_NONE;
        EXPECT_EQ(CardsGetSuitAndRankFromNumber(row.number, &suit, &rank), row.ok) << row.number;
        EXPECT_EQ(suit, row.suit) << row.number;
        EXPECT_EQ(rank, row.rank) << row.number;
        EXPECT_EQ(EngLogHasError("Invalid render num " + std::to_string(row.number) + "]"), row.logs) << row.number;
    }
    // Either output may be left out.
    EXPECT_TRUE(CardsGetSuitAndRankFromNumber(20, nullptr, nullptr));
}

TEST_F(CardsTest, ShortNamesAndRankChanges)
{
    Card ace_low(engine.get(), 1, CARDS_SUIT_SPADES, CARDS_RANK_ACE, 0);
    Card ace_high(engine.get(), 1, CARDS_SUIT_SPADES, CARDS_RANK_ACE_HIGH, 0);
    Card ten(engine.get(), 1, CARDS_SUIT_HEARTS, CARDS_RANK_TEN, 0);
    Card queen(engine.get(), 0, CARDS_SUIT_DIAMONDS, CARDS_RANK_QUEEN, 1);
    Card blank(engine.get());
    EXPECT_STREQ(blank.short_name, "??");
    EXPECT_STREQ(ace_low.GetShortName(), "as");
    EXPECT_STREQ(ace_high.GetShortName(), "As");
    EXPECT_STREQ(ten.GetShortName(), "Th");
    EXPECT_STREQ(queen.GetShortName(), "Qd");
    EXPECT_STREQ(blank.GetShortName(), "--");
    EXPECT_EQ(blank.render_num, -1);
    EXPECT_EQ(ace_high.render_num, 15);

    // A rank of 0 or below and a negative suit keep the old values; the
    // render number follows every change.
    ten.SetSuitAndRank(CARDS_SUIT_CLUBS, (_CardsRank)0);
    EXPECT_TRUE(ten.IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_TEN));
    EXPECT_EQ(ten.render_num, 52);
    ten.SetSuitAndRank(CARDS_SUIT_NONE, CARDS_RANK_JACK);
    EXPECT_TRUE(ten.IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_JACK));
    EXPECT_EQ(ten.render_num, 53);
    EXPECT_STREQ(ten.GetShortName(), "Jc");

    Card odd(engine.get());
    odd.suit = (_CardsSuit)7;
    odd.rank = (_CardsRank)20;
    EXPECT_STREQ(odd.GetShortName(), "??");
}

TEST_F(CardsTest, MatrixIsScaleThenYThenZWithRandomAngleThenXThenMove)
{
    Card card(engine.get(), 1, CARDS_SUIT_HEARTS, CARDS_RANK_KING, 0);
    card.random_angle = 0.2f;
    card.scale = {1.5f, 0.5f, 2.0f};
    card.scaled = 1;
    const _Vector3d position = {3, -2, 1};
    const _Vector3d rotations = {0.3f, 0.7f, -1.1f};
    card.position = position;
    card.rotations = rotations;
    card.UpdateMatrix();

    EngMatrix expected, step;
    expected.SetScale(1.5f, 0.5f, 2.0f);
    expected.Multiply(step.SetRotationY(0.7f));
    expected.Multiply(step.SetRotationZ(-1.1f + 0.2f));
    expected.Multiply(step.SetRotationX(0.3f));
    expected.Multiply(step.SetTranslation(3, -2, 1));
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(card.matrix.m[i], expected.m[i], 1e-5f) << i;

    // The scale only counts with its flag; a flat card is just moved.
    card.scaled = 0;
    card.rotations = {0, 0, 0};
    card.random_angle = 0;
    card.UpdateMatrix();
    const _Vector3d corner = Apply(card.matrix, {1, 1.5f, 0});
    EXPECT_FLOAT_EQ(corner.x, 4);
    EXPECT_FLOAT_EQ(corner.y, -0.5f);
    EXPECT_FLOAT_EQ(corner.z, 1);
}

TEST_F(CardsTest, HitTestFollowsTheCardOutline)
{
    // Card 2 wide and 3 high, in a group standing at (10, 20).
    CardGroup group(engine.get(), "Hand");
    SetupGroup(group, "Hand", CARDS_ALIGN_PILE, 1);
    group.SetPosition(10, 20, 0);
    Card& card = group.cards[0];
    card.position = {0, 0, 0};

    struct Row
    {
        float z_rotation;
        float x, y;
        bool inside;
    };
    const float quarter = 1.5707964f;
    const Row rows[] = {
        // Unturned: half-open on the left and bottom edges.
        {0, 9.0f, 18.5f, true},
        {0, 11.0f, 20.0f, false},
        {0, 10.0f, 21.5f, false},
        {0, 10.99f, 21.49f, true},
        {0, 8.99f, 20.0f, false},
        // Quarter-turned: 3 wide and 2 high on the table.
        {quarter, 11.4f, 20.0f, true},
        {quarter, 8.6f, 20.9f, true},
        {quarter, 10.0f, 21.2f, false},
        {quarter, 11.51f, 20.0f, false},
        {quarter, 10.0f, 18.9f, false},
    };
    for (const Row& row : rows)
    {
        card.rotations.z = row.z_rotation;
        EXPECT_EQ(card.IsPointInside(row.x, row.y), row.inside) << row.z_rotation << " " << row.x << "," << row.y;
    }

    // The corners of the turned card: A and its neighbours C and D.
    card.rotations.z = quarter;
    _Vector2d a, b, c, d;
    ASSERT_TRUE(card.GetCornerPoints(&a, &b, &c, &d));
    EXPECT_NEAR(a.x, 8.5f, 1e-4f);
    EXPECT_NEAR(a.y, 21.0f, 1e-4f);
    EXPECT_NEAR(b.x, 11.5f, 1e-4f);
    EXPECT_NEAR(b.y, 19.0f, 1e-4f);
    EXPECT_NEAR(c.x, 11.5f, 1e-4f);
    EXPECT_NEAR(c.y, 21.0f, 1e-4f);
    EXPECT_NEAR(d.x, 8.5f, 1e-4f);
    EXPECT_NEAR(d.y, 19.0f, 1e-4f);

    Card loose;
    EXPECT_FALSE(loose.IsPointInside(0, 0));
    EXPECT_FALSE(loose.GetCornerPoints(&a, nullptr, nullptr, nullptr));
    EXPECT_TRUE(EngLogHasError("No cards class"));
}

TEST_F(CardsTest, UntidinessOffIsExactlyRegular)
{
    // Angles set but switched off, jitter amounts set but switched off.
    engine->m_vert_jitter = engine->m_horz_jitter = 0.3f;
    engine->m_max_angle_pile = engine->m_max_angle_spread = engine->m_max_angle_spread_fan = 0.2f;
    for (_CardsGroupAlignType alignment : {CARDS_ALIGN_PILE, CARDS_ALIGN_VERT_FROM_TOP, CARDS_ALIGN_HORZ_FROM_LEFT,
                                           CARDS_ALIGN_FAN, CARDS_ALIGN_HORZ_SPREAD_FAN})
    {
        CardGroup group(engine.get(), "Deck");
        SetupGroup(group, "Deck", alignment, 52, 1, 1, 0, 0.5f, 0, 0.25f, 6);
        group.AddCard(0, CARDS_SUIT_SPADES, CARDS_RANK_ACE, 0, 1);
        for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
        {
            const Card& card = group.cards[i];
            EXPECT_EQ(card.vert_gap_factor, 0) << alignment << " " << i;
            EXPECT_EQ(card.horz_gap_factor, 0);
            EXPECT_EQ(card.horz_jitter, 0);
            EXPECT_EQ(card.vert_jitter, 0);
            EXPECT_EQ(card.random_angle, 0);
        }
    }
    // A row then lies at exact multiples of its gap.
    CardGroup row(engine.get(), "Row");
    SetupGroup(row, "Row", CARDS_ALIGN_HORZ_FROM_LEFT, 5, 0, 1, 0, 0.5f);
    for (int i = 0; i < 5; i++)
        EXPECT_FLOAT_EQ(row.cards[i].position.x, 0.5f * (float)i);
}

TEST_F(CardsTest, UntidinessStaysInRangeAndLeavesTheDeckGeneratorAlone)
{
    engine->m_vert_jitter_on = engine->m_horz_jitter_on = 1;
    engine->m_vert_jitter = 0.2f;
    engine->m_horz_jitter = 0.4f;
    engine->m_max_angle_pile_on = 1;
    engine->m_max_angle_pile = 0.1f;

    EngRandomSeed(4242);
    const EngUInt32 first = EngRandomNext();
    EngRandomSeed(4242);
    CardGroup pile(engine.get(), "Pile");
    SetupGroup(pile, "Pile", CARDS_ALIGN_PILE);
    bool any_angle = false, any_above_one = false, any_below_one = false;
    for (int i = 0; i < 40; i++)
    {
        ASSERT_TRUE(pile.AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 0, 1));
        const Card& card = pile.cards[i];
        const float f = card.vert_gap_factor;
        EXPECT_TRUE((f > 0.8f && f <= 1.0f) || (f >= 1.0f && f < 1.0f / 0.8f)) << f;
        any_above_one |= f > 1.0f;
        any_below_one |= f < 1.0f;
        EXPECT_GE(card.horz_gap_factor, 0.6f);
        EXPECT_LT(card.horz_gap_factor, 1.0f / 0.6f);
        EXPECT_LT(std::fabs(card.horz_jitter), 0.4f);
        EXPECT_LT(std::fabs(card.vert_jitter), 0.2f);
        EXPECT_LT(std::fabs(card.random_angle), 0.1f);
        any_angle |= card.random_angle != 0;
    }
    EXPECT_TRUE(any_angle);
    EXPECT_TRUE(any_above_one && any_below_one);
    // Forty cards of untidiness took nothing from the seeded generator.
    EXPECT_EQ(EngRandomNext(), first);

    // An amount of 1 or more counts as none.
    engine->m_vert_jitter = 1.0f;
    Card card(engine.get(), 1, CARDS_SUIT_HEARTS, (_CardsRank)2, 0);
    EXPECT_EQ(card.vert_gap_factor, 0);
    EXPECT_EQ(card.vert_jitter, 0);
}

TEST_F(CardsTest, PositionsOffsetsAndCopies)
{
    Card card(engine.get(), 1, CARDS_SUIT_HEARTS, CARDS_RANK_KING, 0);
    card.SetPosition(1, 2, 3, 0, 0);
    EXPECT_FLOAT_EQ(card.position.y, 2);
    // Raised by 0.5, then moved with its base: still raised.
    card.position.y += 0.5f;
    card.SetPosition(4, 5, 6, 1, 0);
    EXPECT_FLOAT_EQ(card.base_position.y, 5);
    EXPECT_FLOAT_EQ(card.position.x, 4);
    EXPECT_FLOAT_EQ(card.position.y, 5.5f);
    EXPECT_FLOAT_EQ(card.matrix.m[13], 5.5f);
    card.SetPosition(0, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(card.position.y, 0);

    // The adjustment callback sees the placed card, before its matrix is rebuilt.
    struct Seen
    {
        int calls = 0;
        Card* card = nullptr;
    } seen;
    engine->SetCardAdjustmentCB(
        [](Card* c, void* user)
        {
            auto* s = static_cast<Seen*>(user);
            s->calls++;
            s->card = c;
            c->position.z = 9;
        },
        &seen);
    card.SetPosition(1, 1, 1, 0, 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.card, &card);
    EXPECT_FLOAT_EQ(card.matrix.m[14], 9);

    // Copying keeps the copy's own engine and group.
    CardGroup a(engine.get(), "A"), b(engine.get(), "B");
    SetupGroup(a, "A", CARDS_ALIGN_PILE, 52, 1);
    SetupGroup(b, "B", CARDS_ALIGN_PILE, 1);
    Cards* other_engine = reinterpret_cast<Cards*>(&seen);
    b.cards[0].engine = other_engine;
    a.cards[7].game_value_2 = 77;
    ASSERT_TRUE(b.cards[0].CopyFromOtherCard(&a.cards[7]));
    EXPECT_EQ(b.cards[0].group, &b);
    EXPECT_EQ(b.cards[0].engine, other_engine);
    EXPECT_TRUE(b.cards[0].IsSuitAndRank(CARDS_SUIT_HEARTS, (_CardsRank)8));
    EXPECT_EQ(b.cards[0].game_value_2, 77);
    EXPECT_FALSE(b.cards[0].CopyFromOtherCard(nullptr));
    EXPECT_TRUE(EngLogHasError("No card."));

    // Setting a pose leaves the base alone; a unit scale counts as none.
    const _Vector3d at = {1, 2, 3}, turned = {0, 0.5f, 0}, unit = {1, 1, 1}, big = {2, 2, 2};
    Card pose(engine.get(), 1, CARDS_SUIT_HEARTS, CARDS_RANK_KING, 0);
    pose.SetPositionAndRotations(&at, &turned, &unit);
    EXPECT_EQ(pose.scaled, 0);
    EXPECT_FLOAT_EQ(pose.base_position.x, 0);
    pose.SetPositionAndRotations(&at, nullptr, &big);
    EXPECT_EQ(pose.scaled, 1);
    EXPECT_FLOAT_EQ(pose.rotations.y, 0);
    pose.SetPositionAndRotationsUnscaled(nullptr, &turned);
    EXPECT_EQ(pose.scaled, 0);
    EXPECT_FLOAT_EQ(pose.scale.x, 2);
    EXPECT_FLOAT_EQ(pose.position.x, 0);

    Card* none = nullptr;
    EXPECT_FALSE(CardsSetCardPosToAnotherCardPos(none, &pose));
    EXPECT_TRUE(EngLogHasError("Invalid parameters."));
    Card target(engine.get());
    pose.horz_gap_factor = 1.25f;
    ASSERT_TRUE(CardsSetCardPosToAnotherCardPos(&target, &pose));
    EXPECT_FLOAT_EQ(target.rotations.y, 0.5f);
    EXPECT_FLOAT_EQ(target.horz_gap_factor, 1.25f);
}
