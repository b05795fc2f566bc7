/*
 * Checks the fixed-offset byte record that a card group is written to and read back from. The
 * first test stores one card with telling values and reads them at literal offsets, so a moved
 * field shows up even if writer and reader move together. The second sends a full deck through
 * FillCompactCardGroup and SetupFromCompactCardGroup and compares the slots. The rest use records
 * that are not set up, have bad counts or hold empty or out-of-range cards, and set what
 * CardGroup_IsCompactCardGroupOK rejects against what the reader rejects. Before most log checks
 * DebugResetForTests runs, so older messages cannot satisfy them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "CardsTestSupport.h"
#include "EngBytes.h"

namespace
{
// Every field of a card compared, matrix included; engine and group are links, not values.
void ExpectSameCard(const Card& a, const Card& b, int slot)
{
    // Adds the slot number to a failure reported below, since one call compares a single slot out
    // of many.
    SCOPED_TRACE(slot);
    EXPECT_EQ(a.suit, b.suit);
    EXPECT_EQ(a.rank, b.rank);
    EXPECT_EQ(a.render_num, b.render_num);
    EXPECT_EQ(a.second_deck, b.second_deck);
    EXPECT_EQ(a.face_up, b.face_up);
    EXPECT_EQ(a.both_sides, b.both_sides);
    // Vectors are compared byte for byte, which is stricter than ==: 0.0f and -0.0f would count as
    // different.
    EXPECT_EQ(0, memcmp(&a.base_position, &b.base_position, sizeof(_Vector3d)));
    EXPECT_EQ(0, memcmp(&a.position, &b.position, sizeof(_Vector3d)));
    EXPECT_EQ(0, memcmp(&a.base_rotations, &b.base_rotations, sizeof(_Vector3d)));
    EXPECT_EQ(0, memcmp(&a.rotations, &b.rotations, sizeof(_Vector3d)));
    EXPECT_EQ(a.scaled, b.scaled);
    EXPECT_EQ(0, memcmp(&a.scale, &b.scale, sizeof(_Vector3d)));
    EXPECT_EQ(a.horz_gap_factor, b.horz_gap_factor);
    EXPECT_EQ(a.vert_gap_factor, b.vert_gap_factor);
    EXPECT_EQ(a.horz_jitter, b.horz_jitter);
    EXPECT_EQ(a.vert_jitter, b.vert_jitter);
    EXPECT_EQ(a.random_angle, b.random_angle);
    EXPECT_EQ(a.extra_gap, b.extra_gap);
    EXPECT_EQ(a.hidden, b.hidden);
    EXPECT_EQ(a.selected, b.selected);
    EXPECT_EQ(a.back, b.back);
    EXPECT_EQ(a.game_value_1, b.game_value_1);
    EXPECT_EQ(a.game_value_2, b.game_value_2);
    EXPECT_EQ(0, memcmp(a.matrix.m, b.matrix.m, sizeof(a.matrix.m)));
}

// Overwrites just the two counts in a record that is already filled, leaving the cards as they
// are. Both go in as 16-bit values, so arguments must fit that range; -1 does and is used as a bad
// count.
void SetCount(_CardGroupCompact* c, int count, int max_cards)
{
    EngBytesPutInt16(c->Header, CARDGROUP_COMPACT_NUM_CARDS, (EngInt16)count);
    EngBytesPutInt16(c->Header, CARDGROUP_COMPACT_MAX_CARDS, (EngInt16)max_cards);
}
} // namespace

class CardCompactTest : public CardsTest
{
  protected:
    // Held on the heap because the record is large: 156 slots of at least 140 bytes each come to
    // more than 21 KB. Each test gets its own fixture object and so its own record.
    std::unique_ptr<_CardGroupCompact> compact = std::make_unique<_CardGroupCompact>();
};

TEST_F(CardCompactTest, OneCardAndTheHeaderLieAtTheirOffsets)
{
    CardGroup group(engine.get(), "H_Hand");
    SetupGroup(group, "H_Hand", CARDS_ALIGN_HORZ_CENTRED, 0, 0, 1, 0, 0.5f);
    ASSERT_TRUE(group.AddCard(1, CARDS_SUIT_DIAMONDS, CARDS_RANK_QUEEN, 1, 0));
    Card& c = group.cards[0];
    // The fractions here are sums of powers of two, so a float holds them exactly and the
    // comparisons below can ask for equality.
    c.base_position = {1.5f, 2.5f, 3.5f};
    c.position = {4, 5, 6};
    c.base_rotations = {0.25f, 0.5f, 0.75f};
    c.rotations = {7, 8, 9};
    c.reserved_3[2] = 0xA1B2C3D4u;
    c.scaled = 1;
    c.scale = {2, 3, 4};
    c.horz_gap_factor = 1.25f;
    c.vert_gap_factor = 0.75f;
    c.horz_jitter = -0.125f;
    c.vert_jitter = 0.0625f;
    c.random_angle = -0.5f;
    c.extra_gap = 10;
    c.hidden = 1;
    c.back = 3;
    c.game_value_1 = -2;
    c.game_value_2 = 0x01020304;
    group.position = {-1, -2, -3};
    group.angle = 0.5f;
    group.game_values[2] = 77;
    group.marker_colour = -5;
    group.horz_limit_active = 1;
    group.horz_limit = 12.5f;
    group.vert_limit_active = 1;
    group.vert_limit = -7.5f;
    group.vert_limit_is_coord = 1;
    group.vert_coord = 3.25f;

    ASSERT_TRUE(group.FillCompactCardGroup(compact.get(), 1));
    const EngUInt8* h = compact->Header;
    EXPECT_STREQ((const char*)h, "H_Hand");
    EXPECT_EQ(h[16], 1);
    EXPECT_EQ(h[17], 1);
    EXPECT_EQ(EngBytesGetFloat(h, 20), 3.25f);
    EXPECT_EQ(EngBytesGetInt16(h, 40), 1);
    EXPECT_EQ(EngBytesGetInt16(h, 42), 156);
    EXPECT_EQ(EngBytesGetFloat(h, 44), -1.0f);
    EXPECT_EQ(EngBytesGetFloat(h, 52), -3.0f);
    EXPECT_EQ(EngBytesGetInt32(h, 60), CARDS_ALIGN_HORZ_CENTRED);
    EXPECT_EQ(EngBytesGetFloat(h, 64), 0.5f);
    EXPECT_EQ(EngBytesGetFloat(h, 84), 0.5f);
    // The colour is stored in a single byte, so it must be read back as signed: -5 lies there as
    // 251.
    EXPECT_EQ((EngInt8)h[95], -5);
    EXPECT_EQ(EngBytesGetInt32(h, 104), 77);
    EXPECT_EQ(EngBytesGetInt16(h, 108), -1);
    EXPECT_EQ(h[111], 1);
    EXPECT_EQ(EngBytesGetFloat(h, 112), 12.5f);
    EXPECT_EQ(h[116], 1);
    EXPECT_EQ(EngBytesGetFloat(h, 120), -7.5f);
    // Gaps between fields must be written as zero. Bytes 18 and 19, for example, only bring the
    // float at 20 to a multiple of four after the single bytes at 16 and 17.
    for (int pad : {18, 19, 29, 30, 31, 117, 118, 119})
        EXPECT_EQ(h[pad], 0) << pad;

    const EngUInt8* b = compact->Cards[0].Bytes;
    // The first card starts right after the 124-byte header, whose last field is the float at 120.
    EXPECT_EQ(b - h, 124);
    EXPECT_EQ(b[0], CARDS_SUIT_DIAMONDS);
    EXPECT_EQ(b[1], CARDS_RANK_QUEEN);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 1);
    // A vector takes three consecutive floats, so x at 8 puts z at 16 and the next vector begins
    // at 20.
    EXPECT_EQ(EngBytesGetFloat(b, 8), 1.5f);
    EXPECT_EQ(EngBytesGetFloat(b, 16), 3.5f);
    EXPECT_EQ(EngBytesGetFloat(b, 20), 4.0f);
    EXPECT_EQ(EngBytesGetFloat(b, 44), 0.25f);
    EXPECT_EQ(EngBytesGetFloat(b, 64), 9.0f);
    EXPECT_EQ(EngBytesGetUInt32(b, 76), 0xA1B2C3D4u);
    EXPECT_EQ(b[80], 1);
    EXPECT_EQ(EngBytesGetFloat(b, 92), 4.0f);
    EXPECT_EQ(EngBytesGetFloat(b, 96), 1.25f);
    EXPECT_EQ(EngBytesGetFloat(b, 100), 0.75f);
    EXPECT_EQ(EngBytesGetFloat(b, 104), -0.125f);
    EXPECT_EQ(EngBytesGetFloat(b, 108), 0.0625f);
    EXPECT_EQ(EngBytesGetFloat(b, 112), -0.5f);
    EXPECT_EQ(EngBytesGetFloat(b, 116), 10.0f);
    // Render numbers leave 14 places per suit: diamonds are suit 2 and the queen is rank 12,
    // giving 40.
    EXPECT_EQ(EngBytesGetInt16(b, 124), 2 * 14 + 12);
    EXPECT_EQ(b[126], 1);
    EXPECT_EQ(b[127], 0);
    EXPECT_EQ(b[128], 3);
    EXPECT_EQ(EngBytesGetInt32(b, 132), -2);
    EXPECT_EQ(EngBytesGetInt32(b, 136), 0x01020304);
    for (int pad : {5, 6, 7, 81, 82, 83, 129, 130, 131})
        EXPECT_EQ(b[pad], 0) << pad;
    // A spare slot is written too: no card, render number -1.
    EXPECT_EQ((EngInt8)compact->Cards[155].Bytes[0], -1);
    EXPECT_EQ(EngBytesGetInt16(compact->Cards[155].Bytes, 124), -1);
}

TEST_F(CardCompactTest, ALaidOutGroupComesBackWithIdenticalCards)
{
    engine->m_vert_jitter_on = 1;
    engine->m_vert_jitter = 0.3f;
    CardGroup source(engine.get(), "Deck");
    SetupGroup(source, "Deck", CARDS_ALIGN_VERT_FROM_TOP, 52, 1, 0, 0.2f, 0, 0.1f);
    source.SetPositionAndAngle(nullptr, 0.3f);
    source.cards[3].selected = 1;
    // Set to something other than -1 so that the check on the copy can tell that this value does
    // not travel with the record.
    source.marker_model = 4;
    ASSERT_TRUE(source.FillCompactCardGroup(compact.get(), 0));

    CardGroup copy(engine.get(), "Other");
    // Clears the log after both groups are built, so the error count below covers the read alone.
    DebugResetForTests();
    ASSERT_TRUE(copy.SetupFromCompactCardGroup(engine.get(), compact.get(), 1, 0));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    EXPECT_STREQ(copy.name, "Deck");
    EXPECT_EQ(copy.set_up, 1);
    EXPECT_EQ(copy.num_cards, 52);
    EXPECT_EQ(copy.alignment, CARDS_ALIGN_VERT_FROM_TOP);
    EXPECT_EQ(copy.face_down_gap, source.face_down_gap);
    EXPECT_EQ(copy.angle, 0.3f);
    EXPECT_EQ(0, memcmp(copy.matrix.m, source.matrix.m, sizeof(copy.matrix.m)));
    EXPECT_EQ(copy.marker_model, -1);
    // Goes through all 156 slots, not just the 52 in use, because the empty ones must match as
    // well.
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
    {
        ExpectSameCard(copy.cards[i], source.cards[i], i);
        EXPECT_EQ(copy.cards[i].engine, engine.get());
        // The links are set for the receiving group: slots 0 to 51 point to the copy, later ones
        // to no group.
        EXPECT_EQ(copy.cards[i].group, i < 52 ? &copy : nullptr);
    }
}

TEST_F(CardCompactTest, ANeverSetUpGroupReadsBackEmptyWithTheResetFlag)
{
    CardGroup never(engine.get(), "Spare");
    // The last argument decides whether a group that is not set up is reported. With 0 the record
    // is written silently, with 1 the same call also logs a warning; both return true.
    ASSERT_TRUE(never.FillCompactCardGroup(compact.get(), 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_EQ(compact->Header[CARDGROUP_COMPACT_SET_UP], 0);
    ASSERT_TRUE(never.FillCompactCardGroup(compact.get(), 1));
    EXPECT_TRUE(EngLogHasError("Warning: Not setup [0]"));

    CardGroup target(engine.get(), "RunPile");
    SetupGroup(target, "RunPile", CARDS_ALIGN_PILE);
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(target.AddCard(1, CARDS_SUIT_CLUBS, (_CardsRank)(i + 1), 0, 0));
    target.game_values[0] = 9;
    DebugResetForTests();
    // The third argument turns on reporting and the fourth allows a record that is not set up to
    // reset the target. With both at 0 the read fails without a message and the ten cards stay.
    EXPECT_FALSE(target.SetupFromCompactCardGroup(engine.get(), compact.get(), 0, 0));
    EXPECT_EQ(target.num_cards, 10); // refused without the flag
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_TRUE(target.SetupFromCompactCardGroup(engine.get(), compact.get(), 0, 1));
    EXPECT_EQ(target.set_up, 0);
    EXPECT_EQ(target.num_cards, 0);
    // The reset empties the group but keeps its game values, so the 9 stored above survives.
    EXPECT_EQ(target.game_values[0], 9);
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_TRUE(target.SetupFromCompactCardGroup(engine.get(), compact.get(), 1, 1));
    // The message names the target, not the stored "Spare", so the target's own name outlived the
    // reset.
    EXPECT_TRUE(EngLogHasError("(RunPile) Not setup [0]"));
}

TEST_F(CardCompactTest, TheCheckAndTheReaderOnBadCounts)
{
    CardGroup group(engine.get(), "Deal");
    SetupGroup(group, "Deal", CARDS_ALIGN_PILE);
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(group.AddCard(1, CARDS_SUIT_HEARTS, (_CardsRank)(i + 1), 0, 0));
    ASSERT_TRUE(group.FillCompactCardGroup(compact.get(), 0));
    EXPECT_TRUE(CardGroup_IsCompactCardGroupOK(compact.get()));

    // Count 3 with max 2 fails the check but is still read.
    SetCount(compact.get(), 3, 2);
    DebugResetForTests();
    EXPECT_FALSE(CardGroup_IsCompactCardGroupOK(compact.get()));
    EXPECT_TRUE(EngLogHasError("To many cards 3 (2)."));
    CardGroup target(engine.get(), "Deal");
    DebugResetForTests();
    // The reader warns even though reporting is off, then takes both numbers as stored, which
    // leaves num_cards at 3 and max_cards at 2.
    EXPECT_TRUE(target.SetupFromCompactCardGroup(engine.get(), compact.get(), 0, 0));
    EXPECT_TRUE(EngLogHasError("(Deal) Warning: Card group is not ok."));
    EXPECT_EQ(target.num_cards, 3);
    EXPECT_EQ(target.max_cards, 2);

    // The check compares the counts with zero and with each other, while the reader also holds
    // them to the 156 slots. So 3 cards with a maximum of 200 pass the check, as 3 is not above
    // 200, but the reader refuses them.
    struct Row
    {
        int count, max_cards;
        const char* check; // null: the check passes
        const char* read;  // null: the record is read
    } rows[] = {
        {-1, 10, "Bad num cards -1.", "(Deal) Invalid num cards in compact card group"},
        {2, -1, "Bad max cards -1.", "(Deal) Invalid max cards in compact card group (-1,156)"},
        {157, 157, nullptr, "(Deal) Invalid num cards in compact card group"},
        {3, 200, nullptr, "(Deal) Invalid max cards in compact card group (200,156)"},
        {0, 0, nullptr, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.count);
        SetCount(compact.get(), row.count, row.max_cards);
        // A count beyond the slots may name no card: every slot holds one here.
        for (int i = 3; i < CARDGROUP_MAX_CARDS; i++)
            compact->Cards[i] = compact->Cards[0];
        DebugResetForTests();
        EXPECT_EQ(CardGroup_IsCompactCardGroupOK(compact.get()), row.check == nullptr);
        if (row.check)
        {
            EXPECT_TRUE(EngLogHasError(row.check)) << EngLogErrorRecords();
        }
        // A fresh group for each row, so that set_up can only be 1 if this very read succeeded.
        CardGroup reader(engine.get(), "Deal");
        DebugResetForTests();
        EXPECT_EQ(reader.SetupFromCompactCardGroup(engine.get(), compact.get(), 0, 0), row.read == nullptr);
        if (row.read)
        {
            EXPECT_TRUE(EngLogHasError(row.read)) << EngLogErrorRecords();
            EXPECT_EQ(reader.set_up, 0);
        }
    }

    // A slot among the cards without a real card fails the check.
    SetCount(compact.get(), 3, 52);
    // Rank 14 is the highest accepted, so 15 is the first bad one. The message gives slot, suit
    // and rank: slot 1, hearts as 0, rank 15.
    compact->Cards[1].Bytes[CARD_COMPACT_RANK] = 15;
    DebugResetForTests();
    EXPECT_FALSE(CardGroup_IsCompactCardGroupOK(compact.get()));
    EXPECT_TRUE(EngLogHasError("Bad card 1: [0 15]."));
    // Slot 1 has to be valid again, or the check would stop there and never report slot 2. Suits
    // run from 0 to 3, so 4 is the first bad one.
    compact->Cards[1].Bytes[CARD_COMPACT_RANK] = 14;
    compact->Cards[2].Bytes[CARD_COMPACT_SUIT] = 4;
    DebugResetForTests();
    EXPECT_FALSE(CardGroup_IsCompactCardGroupOK(compact.get()));
    EXPECT_TRUE(EngLogHasError("Bad card 2: [4 3]."));
    EXPECT_FALSE(CardGroup_IsCompactCardGroupOK(nullptr));
    EXPECT_TRUE(EngLogHasError("No card group."));
}

TEST_F(CardCompactTest, AnEmptyStoredSlotKeepsTheOldCardButTakesItsRenderNumber)
{
    Card queen(engine.get(), 1, CARDS_SUIT_HEARTS, CARDS_RANK_QUEEN, 0);
    Card none(engine.get());
    _CardCompact stored;
    ASSERT_TRUE(none.FillCompactCard(&stored));
    // Suit and rank take one byte each, so the -1 of a card without identity must be read back as
    // signed.
    EXPECT_EQ((EngInt8)stored.Bytes[CARD_COMPACT_SUIT], -1);
    EXPECT_EQ((EngInt8)stored.Bytes[CARD_COMPACT_RANK], -1);
    ASSERT_TRUE(queen.SetupFromCompactCard(&stored));
    EXPECT_EQ(queen.suit, CARDS_SUIT_HEARTS);
    EXPECT_EQ(queen.rank, CARDS_RANK_QUEEN);
    // Before the read this was 12, from suit 0 and rank 12. The -1 comes from the stored slot,
    // although suit and rank were left alone.
    EXPECT_EQ(queen.render_num, -1);
    EXPECT_EQ(queen.engine, engine.get());
    EXPECT_FALSE(queen.SetupFromCompactCard(nullptr));
    EXPECT_FALSE(queen.FillCompactCard(nullptr));
}
