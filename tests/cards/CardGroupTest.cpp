/*
 * Checks how a card group is set up, laid out, changed, searched and shuffled. The expected
 * numbers rest on the test cards being 2 wide, 3 high and 0.1 thick, and card positions are
 * relative to their group. Limits and fan settings are written to a group before Setup, because
 * Setup already lays the cards out with them; tests that change a group afterwards call
 * UpdateLayout or UpdateAlignment. Engine settings, the log and the random state outlive a single
 * group, so tests set or clear them before the step that depends on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CardsTestSupport.h"
#include "EngRandom.h"

namespace
{
// Gives the render numbers in slot order for the cards in use, so that two shuffles can be
// compared as plain vectors.
std::vector<int> Order(const CardGroup& group)
{
    std::vector<int> order;
    for (int i = 0; i < group.num_cards; i++)
        order.push_back(group.cards[i].render_num);
    return order;
}
} // namespace

TEST_F(CardsTest, SetupFillsDecksAndCallsTheGameBack)
{
    // Shared by both callbacks through the user pointer, since the lambdas capture nothing. The
    // counts run on from the deck to the hand.
    struct Calls
    {
        int setups = 0;
        int adjustments = 0;
        CardGroup* group = nullptr;
    } calls;
    engine->SetSetupCardGroupCB(
        [](CardGroup* g, void* user)
        {
            static_cast<Calls*>(user)->setups++;
            static_cast<Calls*>(user)->group = g;
        },
        &calls);
    engine->SetCardAdjustmentCB([](Card*, void* user) { static_cast<Calls*>(user)->adjustments++; }, &calls);
    // Must be set before Setup, which picks the ace's rank while it fills the deck. Slot 0 then
    // holds the ace as rank 14 instead of 1.
    engine->m_ace_high = 1;

    CardGroup deck(engine.get(), "Deck");
    ASSERT_TRUE(
        deck.Setup(engine.get(), "Deck", 104, 104, 0, 1, 1, 2, 3, 1, CARDS_ALIGN_PILE, 0, 0, 0, 0, 0, 1, 7, -1));
    EXPECT_EQ(calls.setups, 1);
    EXPECT_EQ(calls.group, &deck);
    EXPECT_EQ(calls.adjustments, 0); // never for a pile
    EXPECT_EQ(deck.num_cards, 104);
    EXPECT_EQ(deck.game_values[0], 7);
    // The -1 passed for the second game value is not stored; the value reads 0.
    EXPECT_EQ(deck.game_values[1], 0);
    EXPECT_TRUE(deck.cards[0].IsSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_ACE_HIGH));
    EXPECT_TRUE(deck.cards[51].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    EXPECT_EQ(deck.cards[51].second_deck, 0);
    // A fill of 104 makes two decks one after the other: slots 0 to 51 are marked 0 and slots 52
    // to 103 are marked 1.
    EXPECT_EQ(deck.cards[52].second_deck, 1);
    EXPECT_TRUE(deck.cards[103].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    EXPECT_EQ(deck.cards[103].group, &deck);
    EXPECT_EQ(deck.cards[104].group, nullptr);
    EXPECT_FLOAT_EQ(deck.stack_height, 104 * 0.1f);
    // Slot 10 lies at 10 * 0.1 = 1.0. The group's own z of 3 is not added here but shows up in the
    // group matrix below.
    EXPECT_FLOAT_EQ(deck.cards[10].position.z, 1.0f); // the pile stacks by thickness
    EXPECT_FLOAT_EQ(deck.matrix.m[12], 1);
    EXPECT_FLOAT_EQ(deck.matrix.m[14], 3);

    // Every laid-out slot, for as many as the max-cards argument, gets the callback.
    CardGroup hand(engine.get(), "Hand");
    ASSERT_TRUE(hand.Setup(engine.get(), "Hand", 6, 0, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_HORZ_CENTRED, 6, 0.5f, 0, 0, 0, 0,
                           -1, -1));
    // The hand holds no cards, so these six calls come from the empty slots. The deck before it
    // added none, which is why the running total is exactly 6.
    EXPECT_EQ(calls.adjustments, 6);
    // Base positions follow the layout when the position is set.
    EXPECT_FLOAT_EQ(hand.cards[5].base_position.x, hand.cards[5].position.x);
}

TEST_F(CardsTest, SetupFailures)
{
    // A bad count fails before the group counts as set up. The listed alignments fail later, in
    // the layout step, so Setup returns false and yet set_up is already 1. The 53 in the third row
    // fits the slots but is refused for a deck fill, which accepts 52 and 104 in other tests.
    struct Row
    {
        int max_cards, count;
        _CardsGroupAlignType alignment;
        char fill;
        const char* message;
        bool set_up_after;
    };
    const Row rows[] = {
        {157, 0, CARDS_ALIGN_PILE, 0, "(G) Invalid max cards num [157]", false},
        {52, 53, CARDS_ALIGN_PILE, 0, "(G) Invalid num cards [53]", false},
        {0, 53, CARDS_ALIGN_PILE, 1, "(G) Invalid num cards to fill for deck", false},
        {0, 0, CARDS_ALIGN_NONE, 0, nullptr, true},
        {0, 0, (_CardsGroupAlignType)8, 0, nullptr, true},
        {0, 0, (_CardsGroupAlignType)9, 0, nullptr, true},
        {0, 0, (_CardsGroupAlignType)11, 0, nullptr, true},
    };
    for (const Row& row : rows)
    {
        DebugResetForTests();
        CardGroup group(engine.get(), "G");
        EXPECT_FALSE(group.Setup(engine.get(), "G", row.max_cards, row.count, 1, 1, 0, 0, 0, 1, row.alignment, 0, 0, 0,
                                 0, 0, row.fill, -1, -1))
            << row.alignment;
        EXPECT_EQ(group.set_up, row.set_up_after ? 1 : 0) << row.alignment;
        if (row.message)
            EXPECT_TRUE(EngLogHasError(row.message)) << row.message;
        else
            EXPECT_EQ(EngLogErrorCount(), 0) << row.alignment; // these layouts fail silently
    }

    // A group that was set up is not left holding more cards than it has slots.
    CardGroup group(engine.get(), "G");
    SetupGroup(group, "G", CARDS_ALIGN_PILE, 10);
    // The refused 200 does not stay behind: max_cards ends at the slot count, and the ten cards
    // from the earlier set-up remain.
    EXPECT_FALSE(group.Setup(engine.get(), "G", 200, -1, 1, 0, 0, 0, 0, 0, CARDS_ALIGN_PILE, 0, 0, 0, 0, 0, 0, -1, -1));
    EXPECT_EQ(group.max_cards, CARDGROUP_MAX_CARDS);
    EXPECT_EQ(group.num_cards, 10);

    // Setting up without a name removes the old one with a warning.
    EXPECT_TRUE(
        group.Setup(engine.get(), nullptr, 0, -1, 1, 0, 0, 0, 0, 0, CARDS_ALIGN_PILE, 0, 0, 0, 0, 0, 0, -1, -1));
    EXPECT_TRUE(EngLogHasError("Warning removing old name: G"));
    EXPECT_STREQ(group.name, "");
}

TEST_F(CardsTest, ResetKeepsTheLowHalfOfGameValues)
{
    CardGroup group(engine.get(), "A name longer than fifteen");
    // The name keeps 15 characters and a terminator; anything longer is cut.
    EXPECT_STREQ(group.name, "A name longer t");
    EXPECT_EQ(group.signature[0], 11);
    EXPECT_EQ(group.signature[1], 22);
    SetupGroup(group, "Crib", CARDS_ALIGN_FAN, 4, 0, 1, 0, 0, 0, 0, 4);
    // Only the low 16 bits survive the reset, read as signed. 0x12345 becomes 0x2345, 0x1FFFF
    // becomes 0xFFFF and so -1, and -70000 becomes -70000 + 65536 = -4464.
    group.game_values[0] = 0x12345;
    group.game_values[1] = 0x1FFFF;
    group.game_values[2] = -70000;
    group.SetPosition(1, 2, 3);
    // The second argument asks to keep the game values; the later call with 0 clears them.
    // Everything else goes back to its default except the name.
    group.Reset(engine.get(), 1);
    EXPECT_EQ(group.game_values[0], 0x2345);
    EXPECT_EQ(group.game_values[1], -1);
    EXPECT_EQ(group.game_values[2], -4464);
    EXPECT_EQ(group.set_up, 0);
    EXPECT_EQ(group.num_cards, 0);
    EXPECT_EQ(group.max_cards, CARDGROUP_MAX_CARDS);
    EXPECT_FLOAT_EQ(group.fan_spacing, 1.0f);
    EXPECT_EQ(group.alignment, CARDS_ALIGN_NONE);
    EXPECT_EQ(group.cards[0].group, nullptr);
    EXPECT_FLOAT_EQ(group.matrix.m[12], 0);
    EXPECT_STREQ(group.name, "Crib");
    group.Reset(engine.get(), 0);
    EXPECT_EQ(group.game_values[0], 0);
    // A group that is not set up refuses its operations.
    EXPECT_FALSE(group.AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 0, 1));
    EXPECT_FALSE(group.RemoveAllCards());
    EXPECT_FALSE(group.UpdateAlignment(1, 0, 0, 0, 0));
    EXPECT_EQ(group.GetCardAtPoint(0, 0), -1);
}

TEST_F(CardsTest, GapRules)
{
    // With cards 2 wide and 3 high, a fraction of 0.2 gives 0.6 in a column, and 0.25 gives 0.5 in
    // a row. A side that gets neither fraction nor gap keeps what Setup gave it, 0.7 face up and
    // 0.1 face down, unless the remembered fractions step in.
    struct Row
    {
        _CardsGroupAlignType alignment;
        float default_up, default_down; // remembered at set-up
        float up_fraction, up_gap, down_fraction, down_gap;
        bool ok;
        float expect_up, expect_down;
    };
    const Row rows[] = {
        // Fractions of the card height in a column, of the width in rows and spreads.
        {CARDS_ALIGN_VERT_FROM_TOP, 0, 0, 0.2f, 0, 0.1f, 0, true, 0.6f, 0.3f},
        {CARDS_ALIGN_HORZ_FROM_LEFT, 0, 0, 0.25f, 0, 0, 0.5f, true, 0.5f, 0.5f},
        {CARDS_ALIGN_HORZ_SPREAD_FAN, 0, 0, 0.5f, 0, 0, 0, true, 1.0f, 0.1f},
        // A pile has no measure: the gap stays as it was.
        {CARDS_ALIGN_PILE, 0, 0, 0.5f, 0, 0, 0, true, 0.7f, 0.1f},
        // No gap given: the remembered fractions apply when both are set...
        {CARDS_ALIGN_HORZ_CENTRED, 0.5f, 0.25f, 0, 0, 0, 0, true, 1.0f, 0.5f},
        // ...and replace a given fraction too, since the whole step starts again.
        {CARDS_ALIGN_HORZ_CENTRED, 0.5f, 0.25f, 0.1f, 0, 0, 0, true, 1.0f, 0.5f},
        // ...otherwise the old gaps stay.
        {CARDS_ALIGN_HORZ_CENTRED, 0.5f, 0, 0, 0, 0, 0, true, 0.7f, 0.1f},
        // Both kinds for one side is an error.
        {CARDS_ALIGN_HORZ_FROM_LEFT, 0, 0, 0.2f, 0.5f, 0, 0, false, 0.7f, 0.1f},
        {CARDS_ALIGN_HORZ_FROM_LEFT, 0, 0, 0, 0, 0.2f, 0.5f, false, 0.7f, 0.1f},
    };
    for (const Row& row : rows)
    {
        DebugResetForTests();
        CardGroup group(engine.get(), "Gaps");
        ASSERT_TRUE(
            group.Setup(engine.get(), "Gaps", 0, 2, 1, 1, 0, 0, 0, 1, row.alignment, 2, 0, 0.7f, 0, 0.1f, 0, -1, -1));
        // Written after Setup, so the group starts from the plain gaps 0.7 and 0.1 and the
        // remembered fractions first count in the UpdateAlignment call below.
        group.default_face_up_gap_fraction = row.default_up;
        group.default_face_down_gap_fraction = row.default_down;
        EXPECT_EQ(group.UpdateAlignment(0, row.up_fraction, row.up_gap, row.down_fraction, row.down_gap), row.ok)
            << row.alignment;
        EXPECT_FLOAT_EQ(group.face_up_gap, row.expect_up) << row.alignment << " " << row.up_fraction;
        EXPECT_FLOAT_EQ(group.face_down_gap, row.expect_down) << row.alignment << " " << row.down_fraction;
        // The message must appear exactly when the call fails, so a stray message in a good row is
        // caught as well.
        EXPECT_EQ(EngLogHasError("(Gaps) Specify only one gap parameter"), !row.ok);
    }
}

TEST_F(CardsTest, ColumnFitsAboveItsLimit)
{
    // The last card's centre may go no lower than the limit plus one card height. A limit at -10
    // gives -7, so the gaps shrink by 7/19. A limit at -4 would need 1/19, but the factor stops at
    // 0.1 and the card ends at -1.9. With the group at 5 and a length of 12, the bottom is at -7,
    // the card at -4, and -9 relative to the group.
    struct Row
    {
        const char* what;
        float group_y, vert_length;
        char is_coord;
        float coord;
        char engine_on;
        float engine_limit;
        float last_y; // relative to the group
        bool limited;
    };
    // 20 face-down cards 1 apart: unfitted the last lies at -19.
    const Row rows[] = {
        {"coordinate", 0, 0, 1, -10, 0, 0, -7, true},
        {"coordinate below the column", 0, 0, 1, -300, 0, 0, -19, true},
        {"factor stops at 0.1", 0, 0, 1, -4, 0, 0, -1.9f, true},
        {"length below the group", 5, 12, 0, 0, 0, 0, -9, true},
        {"engine limit", 0, 0, 0, 0, 1, -10, -7, true},
        {"no limit", 0, 0, 0, 0, 0, 0, -19, false},
    };
    for (const Row& row : rows)
    {
        // The limits go in before Setup, which keeps them and fits the column during its own
        // layout.
        CardGroup column(engine.get(), "Column");
        column.vert_length = row.vert_length;
        column.vert_limit_is_coord = row.is_coord;
        column.vert_coord = row.coord;
        // The engine is shared by all rows, so both settings are written each time. The last row
        // switches the limit off, which also leaves the mixed column below unfitted.
        engine->m_vert_limit_on = row.engine_on;
        engine->m_vert_limit = row.engine_limit;
        ASSERT_TRUE(column.Setup(engine.get(), "Column", 0, 20, 0, 1, 0, row.group_y, 0, 1, CARDS_ALIGN_VERT_FROM_TOP,
                                 0, 0, 0, 0, 1.0f, 0, -1, -1));
        EXPECT_NEAR(column.cards[19].position.y, row.last_y, 1e-4f) << row.what;
        // The flag tells that a limit applies, not that the column was squeezed: the row with its
        // limit at -300 sets it too, although the cards keep their full gaps.
        EXPECT_EQ(column.vert_limit_active, row.limited ? 1 : 0) << row.what;
        // Every slot is scaled alike, so the gaps stay even.
        EXPECT_NEAR(column.cards[10].position.y, row.last_y * 10 / 19, 1e-4f) << row.what;
        // The card matrix holds the place within the group as well, since the row with the group
        // at y = 5 still finds -9 here.
        EXPECT_FLOAT_EQ(column.cards[19].matrix.m[13], column.cards[19].position.y) << row.what;
    }
    // Face-up cards take the face-up gap.
    CardGroup mixed(engine.get(), "Mixed");
    ASSERT_TRUE(mixed.Setup(engine.get(), "Mixed", 0, 3, 0, 1, 0, 0, 0, 1, CARDS_ALIGN_VERT_FROM_TOP, 0, 0, 0.5f, 0,
                            0.25f, 0, -1, -1));
    mixed.cards[0].face_up = 1;
    mixed.UpdateLayout(1);
    // The gap below a card follows that card's own face. Card 0 is face up and puts card 1 at
    // -0.5; card 1 is face down and adds only 0.25.
    EXPECT_FLOAT_EQ(mixed.cards[1].position.y, -0.5f);
    EXPECT_FLOAT_EQ(mixed.cards[2].position.y, -0.75f);
}

TEST_F(CardsTest, RowsFitTheirLimitsAndTakeExtraGaps)
{
    // Ten face-up cards 1 apart from x = 0.
    CardGroup right(engine.get(), "Right");
    right.horz_limit_is_coord = 1;
    right.horz_coord = 6;
    ASSERT_TRUE(right.Setup(engine.get(), "Right", 0, 10, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_HORZ_FROM_LEFT, 0, 0, 1.0f, 0,
                            0, 0, -1, -1));
    EXPECT_NEAR(right.cards[9].position.x, 4.0f, 1e-4f); // 6 less the card width
    EXPECT_EQ(right.horz_limit_active, 1);
    // The stored limit is where the last card may lie, with the card width already taken off, not
    // the coordinate that was given.
    EXPECT_FLOAT_EQ(right.horz_limit, 4.0f);

    CardGroup left(engine.get(), "Left");
    left.horz_length = 6;
    ASSERT_TRUE(left.Setup(engine.get(), "Left", 0, 10, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_HORZ_FROM_RIGHT, 0, 0, 1.0f, 0, 0,
                           0, -1, -1));
    // Unfitted, the last card would lie at -9. It is pulled in to -8, so each step shrinks from 1
    // to 8/9.
    EXPECT_NEAR(left.cards[9].position.x, -8.0f, 1e-4f);
    EXPECT_NEAR(left.cards[1].position.x, -8.0f / 9, 1e-4f);

    // An extra gap widens a row after its card, in both directions.
    CardGroup loose(engine.get(), "Loose");
    SetupGroup(loose, "Loose", CARDS_ALIGN_HORZ_FROM_LEFT, 4, 0, 1, 0, 1.0f);
    loose.cards[1].extra_gap = 0.5f;
    loose.UpdateLayout(1);
    // Card 1 itself does not move; its extra gap of 0.5 comes after it and pushes card 2 from 2 to
    // 2.5.
    EXPECT_FLOAT_EQ(loose.cards[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(loose.cards[2].position.x, 2.5f);
    loose.alignment = CARDS_ALIGN_HORZ_FROM_RIGHT;
    loose.UpdateLayout(1);
    EXPECT_FLOAT_EQ(loose.cards[2].position.x, -1.5f);
}

TEST_F(CardsTest, CentredSpread)
{
    CardGroup spread(engine.get(), "Spread");
    SetupGroup(spread, "Spread", CARDS_ALIGN_HORZ_CENTRED, 4, 0, 0, 0, 1.0f, 0, 0.25f, 4);
    // Face-down cards take the face-up gap here; the four sit centred.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(spread.cards[i].position.x, -1.5f + (float)i) << i;
    spread.cards[1].extra_gap = 1.0f;
    spread.UpdateLayout(1);
    // Here the extra gap opens before its card, unlike in the row from the left. The spread grows
    // from 3 to 4 and is centred again, so it starts at -2 and card 1 follows after 1 + 1, at 0.
    const float expected[] = {-2.0f, 0.0f, 1.0f, 2.0f};
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(spread.cards[i].position.x, expected[i]) << i;
}

TEST_F(CardsTest, FansLeanFromPlusToMinusSixDegreesPerCard)
{
    // The lean of the end cards is 6 degrees times the number of cards, and the arc grows with it
    // by 0.8 in x and 0.9 in y per card. Six cards give 36 degrees with 4.8 and 5.4, two give 12
    // degrees with 1.6 and 1.8. Mirroring flips the lean and y but not x. A single card lies
    // straight at the origin.
    struct Row
    {
        _CardsGroupAlignType alignment;
        int n;
        float first_degrees, last_degrees;
        float first_x, first_y;
    };
    const Row rows[] = {
        {CARDS_ALIGN_FAN, 6, 36, -36, -4.8f * 0.58778525f, -5.4f * (1 - 0.80901699f)},
        {CARDS_ALIGN_FAN_MIRRORED, 6, -36, 36, -4.8f * 0.58778525f, 5.4f * (1 - 0.80901699f)},
        {CARDS_ALIGN_FAN, 2, 12, -12, -1.6f * 0.20791169f, -1.8f * (1 - 0.97814760f)},
        {CARDS_ALIGN_FAN, 1, 0, 0, 0, 0},
        {CARDS_ALIGN_FAN_MIRRORED, 1, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        CardGroup hand(engine.get(), "Hand");
        SetupGroup(hand, "Hand", row.alignment, row.n, 0, 1, 0, 0, 0, 0, row.n);
        const Card& first = hand.cards[0];
        const Card& last = hand.cards[row.n - 1];
        EXPECT_NEAR(Degrees(first.rotations.z), row.first_degrees, 1e-3f) << row.alignment << " " << row.n;
        EXPECT_NEAR(Degrees(last.rotations.z), row.last_degrees, 1e-3f);
        EXPECT_NEAR(first.position.x, row.first_x, 1e-4f);
        EXPECT_NEAR(first.position.y, row.first_y, 1e-4f);
        // Symmetric about the middle.
        EXPECT_NEAR(last.position.x, -row.first_x, 1e-4f);
        EXPECT_NEAR(last.position.y, row.first_y, 1e-4f);
    }
    CardGroup bad(engine.get(), "Bad");
    // The 0 after the alignment is the number of cards used for spacing, and a fan cannot be laid
    // out without it.
    EXPECT_FALSE(bad.Setup(engine.get(), "Bad", 0, 0, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_FAN, 0, 0, 0, 0, 0, 0, -1, -1));
    EXPECT_TRUE(EngLogHasError("(Bad) Invalid num cards for spacing"));
}

TEST_F(CardsTest, SpreadFanOnAnArc)
{
    struct Row
    {
        const char* what;
        float max_angle_degrees;
        char limited;
        float last_theta; // radians, of the fifth card
    };
    // Radius 2 heights (6) and spacing half a width: step = atan(1 / 7.5).
    const float step = atanf(1.0f / 7.5f);
    // A maximum of 20 degrees, turned into radians and shared by the four steps between five
    // cards, leaves 5 degrees a step.
    const float capped = 20.0f * 0.017453292f / 4;
    // At two capped steps, 10 degrees, the last card would lie at 6 * sin(10) = 1.042. The limit
    // allows 3 - 2 = 1, so the angles are scaled by about 0.96.
    const float squeeze = 1.0f / (6.0f * sinf(2 * capped));
    const Row rows[] = {
        {"free", 0, 0, 2 * step},
        {"capped by the maximum angle", 20, 0, 2 * capped},
        {"squeezed into the limit", 20, 1, 2 * capped * squeeze},
    };
    for (const Row& row : rows)
    {
        CardGroup fan(engine.get(), "Fan");
        fan.fan_radius = 2;
        fan.fan_spacing = 0.5f;
        // A maximum of 0 means no cap, as the free row shows.
        fan.fan_max_angle = row.max_angle_degrees;
        fan.horz_limit_is_coord = row.limited;
        // The coordinate is given in every row but takes effect only where horz_limit_is_coord is
        // set.
        fan.horz_coord = 3;
        SetupGroup(fan, "Fan", CARDS_ALIGN_HORZ_SPREAD_FAN, 5, 0, 1, 0, 0, 0, 0, 5);
        const Card& last = fan.cards[4];
        // Cards right of the middle lean the negative way, hence the sign. The fifth card is two
        // steps from the middle one, which stays at x = 0.
        EXPECT_NEAR(-last.rotations.z, row.last_theta, 1e-5f) << row.what;
        EXPECT_NEAR(last.position.x, 6 * sinf(row.last_theta), 1e-4f) << row.what;
        EXPECT_NEAR(last.position.y, 6 * cosf(row.last_theta) - 6, 1e-4f) << row.what;
        EXPECT_NEAR(fan.cards[2].position.x, 0, 1e-5f) << row.what;
        EXPECT_NEAR(fan.cards[0].position.x, -last.position.x, 1e-4f) << row.what;
        EXPECT_EQ(fan.horz_limit_active, row.limited) << row.what;
    }
    // Squeezed, the last card ends at about the limit: 3 less the card width.
    CardGroup fan(engine.get(), "Fan");
    fan.fan_radius = 2;
    fan.fan_spacing = 0.5f;
    fan.fan_max_angle = 20;
    fan.horz_limit_is_coord = 1;
    fan.horz_coord = 3;
    SetupGroup(fan, "Fan", CARDS_ALIGN_HORZ_SPREAD_FAN, 5, 0, 1, 0, 0, 0, 0, 5);
    // The tolerance is wider because the angle is scaled, not the distance. At about 9.6 degrees
    // the card lands near 1.0004, not exactly on 1.
    EXPECT_NEAR(fan.cards[4].position.x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(fan.horz_limit, 1.0f);
}

TEST_F(CardsTest, AddingAndRemovingCards)
{
    CardGroup row(engine.get(), "Row");
    // The maximum of 3 is what makes the fourth card fail further down.
    ASSERT_TRUE(row.Setup(engine.get(), "Row", 3, 0, 1, 1, 0, 0, 0, 1, CARDS_ALIGN_HORZ_FROM_LEFT, 0, 0, 1.0f, 0, 0, 0,
                          -1, -1));
    ASSERT_TRUE(row.AddCard(1, CARDS_SUIT_HEARTS, CARDS_RANK_ACE, 0, 1));
    ASSERT_TRUE(row.AddCard(1, CARDS_SUIT_SPADES, (_CardsRank)2, 0, 1));

    // A card from elsewhere takes the place the layout prepared, unless it keeps its own.
    Card flying(engine.get(), 1, CARDS_SUIT_CLUBS, CARDS_RANK_KING, 0);
    flying.position = {40, 50, 60};
    // The two zeros give up the card's own position and rotations. Slot 2 was laid out at x = 2
    // while still empty, so the card lands there and not at 40.
    ASSERT_TRUE(row.AddCard(&flying, 0, 0, 1));
    EXPECT_FLOAT_EQ(row.cards[2].position.x, 2.0f);
    EXPECT_FLOAT_EQ(row.cards[2].position.y, 0.0f);
    EXPECT_EQ(row.cards[2].group, &row);
    EXPECT_EQ(row.num_cards, 3);

    // A full group refuses.
    EXPECT_FALSE(row.AddCard(&flying, 1, 1, 1));
    EXPECT_TRUE(EngLogHasError("(Row) Too many cards in group"));
    EXPECT_EQ(row.num_cards, 3);

    // Removing from the middle moves the later cards down whole, places included.
    row.cards[2].position.y = 9;
    ASSERT_TRUE(row.RemoveCard(1, 0));
    EXPECT_EQ(row.num_cards, 2);
    EXPECT_TRUE(row.cards[1].IsSuitAndRank(CARDS_SUIT_CLUBS, CARDS_RANK_KING));
    EXPECT_FLOAT_EQ(row.cards[1].position.y, 9);
    EXPECT_EQ(row.cards[2].group, nullptr);
    // Removing the last card realigns even when asked not to.
    row.cards[0].position.y = 5;
    // Index 1 is now the last of two cards. The mark of 5 on card 0 is gone afterwards, which
    // shows that the layout ran despite the 0.
    ASSERT_TRUE(row.RemoveCard(1, 0));
    EXPECT_FLOAT_EQ(row.cards[0].position.y, 0);
    EXPECT_EQ(row.num_cards, 1);

    DebugResetForTests();
    EXPECT_FALSE(row.RemoveCard(4, 1));
    EXPECT_TRUE(EngLogHasError("(Row) Card num invalid 4 [1]"));
    // Emptying the group does not undo its set-up, so a card can still be added below.
    EXPECT_TRUE(row.RemoveAllCards());
    EXPECT_EQ(row.num_cards, 0);
    EXPECT_FALSE(row.RemoveCardFromEnd());
    EXPECT_TRUE(EngLogHasError("(Row) No cards in group"));

    // A card keeping its own place and rotations.
    flying.rotations.z = 0.3f;
    flying.both_sides = 1;
    ASSERT_TRUE(row.AddCard(&flying, 1, 1, 0));
    // The 40 also shows that adding this card earlier copied it and left the source's own position
    // alone.
    EXPECT_FLOAT_EQ(row.cards[0].position.x, 40);
    EXPECT_FLOAT_EQ(row.cards[0].rotations.z, 0.3f);
    ASSERT_TRUE(row.RemoveCardFromEnd());
    // The vacated slot is cleared, so the next card placed there does not inherit the flag.
    EXPECT_EQ(row.cards[0].both_sides, 0);
}

TEST_F(CardsTest, CardLookups)
{
    CardGroup row(engine.get(), "Row");
    SetupGroup(row, "Row", CARDS_ALIGN_HORZ_FROM_LEFT, 3, 0, 1, 0, 1.0f);
    EXPECT_EQ(row.GetCardAt(2), &row.cards[2]);
    // This lookup stops at the number of cards held and returns null without a message, unlike
    // GetCard below.
    EXPECT_EQ(row.GetCardAt(3), nullptr);
    EXPECT_EQ(row.GetCardAt(-1), nullptr);
    EXPECT_EQ(DebugGetNumMessages(), 0);
    EXPECT_EQ(row.GetLastCard(), &row.cards[2]);

    // GetCard reaches every slot, held or not, so index 3 is valid in a row of three. The second
    // argument only silences the note about an empty slot; index 156 is past the last slot and is
    // an error even then.
    EXPECT_EQ(row.GetCard(3, 1), &row.cards[3]);
    EXPECT_EQ(DebugGetNumMessages(), 0);
    EXPECT_EQ(row.GetCard(3, 0), &row.cards[3]);
    EXPECT_TRUE(LogHasAny("CardGroup::GetCard > No card 3 (num cards: 3)"));
    EXPECT_EQ(row.GetCard(156, 1), nullptr);
    EXPECT_TRUE(EngLogHasError("(Row) Bad card num 156"));

    // Overlapping cards 1 apart and 2 wide: the later card is on top.
    EXPECT_EQ(row.GetCardAtPoint(1.5f, 0), 2);
    EXPECT_EQ(row.GetCardAtPoint(0.5f, 0), 1);
    EXPECT_EQ(row.GetCardAtPoint(-0.9f, 1.4f), 0);
    EXPECT_EQ(row.GetCardAtPoint(3.0f, 0), -1);

    // A pile answers for its top card only.
    CardGroup pile(engine.get(), "Pile");
    SetupGroup(pile, "Pile", CARDS_ALIGN_PILE, 3);
    pile.cards[0].position.x = 5;
    // Brings the matrix in line with the new position, so card 0 really lies at x = 5 and is
    // missed only because it is not the top card.
    pile.cards[0].UpdateMatrix();
    EXPECT_EQ(pile.GetCardAtPoint(5, 0), -1);
    EXPECT_EQ(pile.GetCardAtPoint(0, 0), 2);
    CardGroup empty(engine.get(), "Empty");
    SetupGroup(empty, "Empty", CARDS_ALIGN_PILE);
    EXPECT_EQ(empty.GetCardAtPoint(0, 0), -1);
    EXPECT_EQ(empty.GetLastCard(), nullptr);
}

TEST_F(CardsTest, ShuffleMovesOnlyTheIdentity)
{
    // Builds a new deck for each call, so all shuffles start from the same order and differ only
    // by the random state. That state is not part of the deck and carries over to the next call.
    auto shuffled = [this](char seeded, EngUInt32 seed, char keep_state)
    {
        CardGroup deck(engine.get(), "Deck");
        SetupGroup(deck, "Deck", CARDS_ALIGN_HORZ_FROM_LEFT, 52, 1, 1, 0, 0.5f);
        deck.cards[3].face_up = 0;
        deck.Shuffle(seeded, seed, keep_state);
        return Order(deck);
    };
    const std::vector<int> first = shuffled(1, 1234, 0);
    const std::vector<int> again = shuffled(1, 1234, 0);
    // Has to follow directly on a shuffle seeded with 1234, since it goes on from the state that
    // one left behind.
    const std::vector<int> continued = shuffled(0, 0, 1);
    EXPECT_EQ(first, again);
    EXPECT_NE(shuffled(1, 1235, 0), first);
    // Keeping the state continues the sequence instead of starting it again.
    EXPECT_NE(continued, first);
    // Puts the state back to where it stood before the continued shuffle, because the 1235 shuffle
    // has moved it since. The resulting order is not needed.
    shuffled(1, 1234, 0);
    EXPECT_EQ(shuffled(0, 0, 1), continued);
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // Render numbers run 1 to 13, 15 to 27, 29 to 41 and 43 to 55, so each suit skips one. Index
    // 13 gives 1 + 13 + 1 = 15. A match means that no card was lost or doubled.
    for (int i = 0; i < 52; i++)
        EXPECT_EQ(sorted[i], 1 + i + i / 13) << i;

    // Places stay with the slots; face and identity travel together.
    CardGroup deck(engine.get(), "Deck");
    SetupGroup(deck, "Deck", CARDS_ALIGN_HORZ_FROM_LEFT, 52, 1, 1, 0, 0.5f);
    // Slot 0 holds the ace of hearts, render number 1. Being the only card face down, it can be
    // found again after the shuffle.
    deck.cards[0].face_up = 0;
    deck.cards[0].game_value_1 = 5;
    deck.Shuffle(1, 99, 0);
    int face_down = 0;
    for (int i = 0; i < 52; i++)
    {
        const Card& card = deck.cards[i];
        EXPECT_FLOAT_EQ(card.position.x, 0.5f * (float)i);
        EXPECT_EQ(card.render_num, CardsGetNumberFromSuitAndRank(card.suit, card.rank));
        if (!card.face_up)
        {
            face_down++;
            EXPECT_EQ(card.render_num, 1);
        }
    }
    EXPECT_EQ(face_down, 1);
    // Game values stay with the slot like the positions do; only face, suit, rank and render
    // number are seen to move.
    EXPECT_EQ(deck.cards[0].game_value_1, 5);
}
