// The skin on the toolkit's real stores without a graphics device, and the
// generated sheet against the rectangles the skin cuts from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CribbageMWinSkin.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "MWin.h"
#include "PlatImage.h"

namespace
{
// The edges of one piece as fractions of the sheet, in the order left, top, right, bottom. They
// are not pixels: 0.752 on a sheet 1024 wide is column 770. A mirrored piece has its right edge
// smaller than its left, so no order between the two may be assumed.
struct Rect
{
    float l, t, r, b;
};

// Gives each test a new toolkit, so the numbers that textures and buttons get in one test do not
// depend on what another test added. The lookups return the stored record, and the Expect helpers
// compare one part of it each, naming the button in their messages.
class SkinTest : public ::testing::Test
{
  protected:
    // The log is cleared before the toolkit is made, so the tests that count or search error
    // records see only their own.
    void SetUp() override
    {
        DebugResetForTests();
        mwin = new MWin(nullptr);
    }
    // The toolkit goes first and the log is cleared after it, so records written while it is
    // destroyed do not reach the next test.
    void TearDown() override
    {
        delete mwin;
        DebugResetForTests();
    }

    // Goes from ID to number and from number to record. An ID the store does not have gives the
    // number -1, so check the returned pointer before its fields are read.
    const _MWinTextureButton* Button(const char* id)
    {
        return mwin->GetTextures()->GetTextureButton(mwin->GetTextures()->GetTexButNumFromID(id));
    }
    // A slot is the toolkit's fixed place for a look, not the number of the button in it. After
    // the skin's set-up slot 27 leads to button 45, for example, and the record is fetched by that
    // second number.
    const _MWinTextureButton* Standard(int slot)
    {
        return mwin->GetTextures()->GetTextureButton(mwin->GetTextures()->GetStandardTexButNum(slot));
    }

    // A state with a rectangle must also name texture 0, which holds because the skin registers a
    // single sheet in an empty store. A second texture added ahead of it would fail here first.
    static void ExpectRect(const _MWinTextureButton* b, int state, Rect r)
    {
        const _MWinTextureButtonState& s = b->states[state];
        EXPECT_EQ(0, s.texture) << b->id << " state " << state;
        EXPECT_FLOAT_EQ(r.l, s.tex_left) << b->id << " state " << state;
        EXPECT_FLOAT_EQ(r.t, s.tex_top) << b->id << " state " << state;
        EXPECT_FLOAT_EQ(r.r, s.tex_right) << b->id << " state " << state;
        EXPECT_FLOAT_EQ(r.b, s.tex_bottom) << b->id << " state " << state;
    }
    // The arguments are the horizontal style, slice and border, then the same three for the
    // vertical direction, so that a call reads like a row of the skin's table.
    static void ExpectStyle(const _MWinTextureButton* b, int hs, float hsl, float hb, int vs, float vsl, float vb)
    {
        EXPECT_EQ(hs, b->horz_style) << b->id;
        EXPECT_FLOAT_EQ(hsl, b->horz_slice) << b->id;
        EXPECT_FLOAT_EQ(hb, b->horz_border) << b->id;
        EXPECT_EQ(vs, b->vert_style) << b->id;
        EXPECT_FLOAT_EQ(vsl, b->vert_slice) << b->id;
        EXPECT_FLOAT_EQ(vb, b->vert_border) << b->id;
    }
    static void ExpectExtra(const _MWinTextureButton* b, float w, float t, float bottom)
    {
        EXPECT_FLOAT_EQ(w, b->extra_w) << b->id;
        EXPECT_FLOAT_EQ(t, b->extra_top) << b->id;
        EXPECT_FLOAT_EQ(bottom, b->extra_bottom) << b->id;
    }
    // The assertion leaves only this helper when the state's colour is off: the four components
    // are then not compared, and the calling test goes on with its next check.
    static void ExpectColour(const _MWinTextureButton* b, int state, float r, float g, float bl, float a)
    {
        const _MWinTextureButtonState& s = b->states[state];
        ASSERT_EQ(1, s.colour_on) << b->id << " state " << state;
        EXPECT_FLOAT_EQ(r, s.colour.r);
        EXPECT_FLOAT_EQ(g, s.colour.g);
        EXPECT_FLOAT_EQ(bl, s.colour.b);
        EXPECT_FLOAT_EQ(a, s.colour.a);
    }

    // Owned by the fixture: made in SetUp and deleted in TearDown, so tests must not delete it or
    // keep pointers from its stores.
    MWin* mwin = nullptr;
};
} // namespace

TEST_F(SkinTest, TexturesAndButtonsMatchTheSkinTables)
{
    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin)) << EngLogErrorRecords();
    // A result of 1 is not enough on its own: the set-up must also have logged no error on the
    // way.
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
    // One texture in all, so every rectangle below is cut from the same sheet, under the number 0
    // that ExpectRect asks for.
    ASSERT_EQ(1, mwin->GetTextures()->GetNumTextures());

    const _MWinTextureButton* main = Button("Main");
    ASSERT_NE(nullptr, main);
    // On the 1024 pixel sheet this piece runs from column 770 to 1021 and from row 5 to 59.
    ExpectRect(main, 0, {0.752f, 0.005f, 0.998f, 0.058f});
    ExpectRect(main, 1, {0.752f, 0.068f, 0.998f, 0.12f});
    ExpectRect(main, 2, {0.752f, 0.13f, 0.998f, 0.183f});
    ExpectRect(main, 3, {0.752f, 0.192f, 0.998f, 0.246f});
    ExpectStyle(main, 2, 0.11f, 6, 2, 0.28f, 4);
    ExpectExtra(main, 6, 1.75f, 1.75f);
    ExpectColour(main, 0, 0.874f, 0.874f, 0.874f, 1);
    ExpectColour(main, 2, 0.81f, 0.81f, 0.81f, 1);
    // The colour is a matter of each state: states 0 and 2 of this button carry one, while state 1
    // has it switched off.
    EXPECT_EQ(0, main->states[1].colour_on);

    const _MWinTextureButton* back3 = Button("Back3");
    ASSERT_NE(nullptr, back3);
    ExpectRect(back3, 0, {0, 0.002f, 0.249f, 0.248f});
    ExpectStyle(back3, 2, 0.073f, 6.3f, 2, 0.068f, 4.1f);
    ExpectExtra(back3, 4, 2, 2);
    ExpectColour(back3, 0, 0.597f, 0.597f, 0.597f, 1);
    // A state without a rectangle has no picture of its own.
    EXPECT_EQ(-1, back3->states[1].texture);

    const _MWinTextureButton* panel = Button("Panel");
    ASSERT_NE(nullptr, panel);
    ExpectRect(panel, 1, {0.502f, 0.313f, 0.749f, 0.374f});
    ExpectRect(panel, 3, {0.501f, 0.375f, 0.749f, 0.436f});
    ExpectColour(panel, 3, 0.475f, 0.475f, 0.475f, 1);

    // ArrowR is ArrowL mirrored: its right edges lie left of its left edges.
    const _MWinTextureButton* right = Button("ArrowR");
    ASSERT_NE(nullptr, right);
    for (int state = 0; state < 4; state++)
        EXPECT_LT(right->states[state].tex_right, right->states[state].tex_left) << state;
    // Style 1 across and 0 down, with no slices or borders, unlike the frames above, which use
    // style 2 and slices in both directions.
    ExpectStyle(right, 1, 0, 0, 0, 0, 0);
    ExpectRect(Button("ArrowL"), 0, {0.007f, 0.635f, 0.124f, 0.875f});

    const _MWinTextureButton* push = Standard(27);
    ASSERT_NE(nullptr, push);
    EXPECT_STREQ("StdPushButton", push->id);
    // The disabled face is its own cell of the sheet, and faded.
    ExpectRect(push, 3, {0.752f, 0.192f, 0.998f, 0.246f});
    // The fade is in the last component: 0.55 here, where the pressed state's colour below keeps
    // 1.
    ExpectColour(push, 3, 0.6f, 0.6f, 0.6f, 0.55f);
    ExpectStyle(push, 2, 0.122f, 7.5f, 2, 0.335f, 4.8f);
    ExpectColour(push, 2, 0.81f, 0.81f, 0.81f, 1);

    const _MWinTextureButton* edit = Standard(28);
    ASSERT_NE(nullptr, edit);
    EXPECT_STREQ("StdTextEdit", edit->id);
    ExpectRect(edit, 1, {0.503f, 0.25f, 0.746f, 0.311f});
    ExpectRect(edit, 2, {0.503f, 0.312f, 0.746f, 0.374f});
    ExpectExtra(edit, 0, 2, 2);
    ExpectColour(edit, 0, 0.837f, 0.837f, 0.837f, 1);
    // All ones is still a colour that is switched on, which is not the same record as a state
    // whose colour is off.
    ExpectColour(edit, 1, 1, 1, 1, 1);
    ExpectColour(edit, 3, 0.625f, 0.625f, 0.625f, 1);

    const _MWinTextureButton* choice = Standard(29);
    ASSERT_NE(nullptr, choice);
    EXPECT_STREQ("StdChoice", choice->id);
    ExpectRect(choice, 2, {0.503f, 0.439f, 0.746f, 0.498f});
    ExpectStyle(choice, 2, 0.08f, 8, 0, 0, 0);
    ExpectColour(choice, 1, 0.925f, 0.925f, 0.925f, 1);
    // The reverse of the Main button's case: here state 0 has no colour and state 1 has one.
    EXPECT_EQ(0, choice->states[0].colour_on);

    // Slot 4 keeps the toolkit's own look.
    EXPECT_EQ(-1, mwin->GetTextures()->GetStandardTexButNum(4));
}

// A button's number is its place in the order of adding, and the standard slots refer to buttons
// by number, so the whole order is pinned here.
TEST_F(SkinTest, ButtonsAreAddedInTableOrder)
{
    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin));
    // The first 19 entries, numbers 0 to 18, are the skin's named buttons. The standard ones
    // follow in slot order from number 19, with nothing for slot 4: StdButtonBack is slot 3 and
    // StdLeftArrow is already slot 5. A new named button moves all the standard ones up and
    // changes the 19 in the formula below.
    const std::vector<std::string> expected = {"ArrowL",
                                               "ArrowR",
                                               "Back1",
                                               "Back1NoHead",
                                               "Back2",
                                               "Back3",
                                               "Back4",
                                               "Black",
                                               "Black2",
                                               "Box",
                                               "Close",
                                               "Heading",
                                               "HorzLine",
                                               "Main",
                                               "Panel",
                                               "Start",
                                               "Title",
                                               "TitleBack",
                                               "TitleInv",
                                               "StdWinBack",
                                               "StdWinTitle",
                                               "StdButtonHide",
                                               "StdButtonBack",
                                               "StdLeftArrow",
                                               "StdRightArrow",
                                               "StdUpArrow",
                                               "StdDownArrow",
                                               "StdScrollButton",
                                               "StdScrollBack",
                                               "StdVScrollButton",
                                               "StdVScrollBack",
                                               "StdListOpenMain",
                                               "StdListOpenTop",
                                               "StdListOpenBot",
                                               "StdListOpenSel",
                                               "StdCheckButton",
                                               "StdUnCheckButton",
                                               "StdTabPanelHeading",
                                               "StdTabPanelVertDiv",
                                               "StdTabPanelRowBack1",
                                               "StdTabPanelRowBack2",
                                               "StdTabPanelRowSel",
                                               "StdTabPanelRowEmpty",
                                               "StdBackHeading",
                                               "StdBackMain",
                                               "StdPushButton",
                                               "StdTextEdit",
                                               "StdChoice",
                                               "StdPanel",
                                               "StdBlack",
                                               "StdWhite"};
    // Stops the test when the counts differ, so the loop does not ask the store for buttons it
    // lacks.
    ASSERT_EQ((int)expected.size(), mwin->GetTextures()->GetNumTextureButtons());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(expected[i], mwin->GetTextures()->GetTextureButton((int)i)->id) << i;
    // Every standard slot but 4 points at the button added for it.
    for (int slot = 0; slot < MWIN_NUM_STANDARD_TEXBUTS; slot++)
    {
        if (slot == 4) continue;
        // Slots below 4 are simply 19 further on, and those above 4 are one less because of the
        // gap. Slot 0 gives 19, slot 5 gives 19 + 5 - 1 = 23, and slot 32 gives 50, the last of
        // the 51 buttons.
        EXPECT_EQ(19 + slot - (slot > 4 ? 1 : 0), mwin->GetTextures()->GetStandardTexButNum(slot)) << slot;
    }
}

TEST_F(SkinTest, AStandardSlotIsReplacedNotDoubled)
{
    // A look the toolkit already has in a slot is removed first.
    MWinTextures* t = mwin->GetTextures();
    // The slot is filled before the skin's set-up runs, which then has to clear it to put its own
    // push button there.
    ASSERT_EQ(
        1, t->AddStandardTextureButton(27, "OldPush", "", 0, 0, 1, 1, "", 0, 0, 1, 1, "", 0, 0, 1, 1, "", 0, 0, 1, 1));
    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin)) << EngLogErrorRecords();
    EXPECT_STREQ("StdPushButton", t->GetStandardTexButID(27));
    // The old button must leave the store as well as the slot; if only the slot were pointed
    // elsewhere, its ID would still be found.
    EXPECT_EQ(-1, t->GetTexButNumFromID("OldPush"));
}

TEST_F(SkinTest, ASheetThatCannotBeRegisteredFailsButTheButtonsStay)
{
    // The store refuses the sheet when it is full: the same path as a sheet
    // whose file is missing.
    MWinTextures* t = mwin->GetTextures();
    // Takes every place in the store under names of its own, T0, T1 and so on, which leaves none
    // for the skin's sheet.
    for (int i = 0; i < MWIN_MAX_TEXTURES; i++)
        ASSERT_EQ(1, t->AddTexture(("T" + std::to_string(i)).c_str(), "Data\\Main\\0160.dat", 1, 2));
    // Clears what the filling may have logged, so the error looked for below comes from the
    // set-up.
    DebugResetForTests();
    // The result is 0 although the buttons are added: one failed step decides the result, but does
    // not stop the steps after it.
    EXPECT_EQ(0, CribbageMWinSetupTexturesAndTexButs(mwin));
    EXPECT_TRUE(EngLogHasError("Could not load texture <Data\\Main\\0101.dat>")) << EngLogErrorRecords();
    EXPECT_GE(t->GetTexButNumFromID("Main"), 0);
    EXPECT_GE(t->GetTexButNumFromID("TitleInv"), 0);
    // The last entry of the button table, so finding it shows that the set-up ran to its end after
    // the sheet was refused.
    EXPECT_STREQ("StdWhite", t->GetStandardTexButID(32));
}

TEST_F(SkinTest, FailingStepsNameTheirButtonAndTheRestRuns)
{
    // Running the set-up twice: every named button exists already, so each
    // is refused by name, while the standard ones are replaced again.
    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin));
    // Needed for the check below that an error is absent, which must look at the second run only.
    DebugResetForTests();
    EXPECT_EQ(0, CribbageMWinSetupTexturesAndTexButs(mwin));
    EXPECT_TRUE(EngLogHasError("Could not load texbut <ArrowL>"));
    EXPECT_TRUE(EngLogHasError("Could not load texbut <TitleInv>"));
    // The standard buttons take another path than the named ones: their slot is emptied first, so
    // a second run meets no clash of IDs.
    EXPECT_FALSE(EngLogHasError("Could not load standard texbut"));
    EXPECT_STREQ("StdPushButton", mwin->GetTextures()->GetStandardTexButID(27));
}

TEST_F(SkinTest, MissingStoresFailAtOnce)
{
    // Each of the three entry points has to return 0 for a missing toolkit before it reaches for a
    // store in it.
    EXPECT_EQ(0, CribbageMWinSetupTexturesAndTexButs(nullptr));
    EXPECT_TRUE(EngLogHasError("No mwinp"));
    EXPECT_EQ(0, CribbageMWinAddFirstUserFontsStylesToFont(nullptr, 0));
    EXPECT_EQ(0, CribbageMWinSetupLayoutSettings(nullptr));
}

TEST_F(SkinTest, FontStylesAreAddedInOrder)
{
    EngFont font;
    // The styles belong to a font's number, so a font has to be registered first. Nothing is drawn
    // with it.
    int number = mwin->GetFonts()->AddUserFontPointer("Main", &font);
    ASSERT_GE(number, 0);

    // A negative number is refused with its value in the log. The last check of this test covers
    // the other case, a number that looks valid but has no font behind it.
    EXPECT_EQ(0, CribbageMWinAddFirstUserFontsStylesToFont(mwin, -1));
    EXPECT_TRUE(EngLogHasError("Bad font num -1:"));
    // The refused call must not have put its styles on the font that does exist.
    EXPECT_EQ(nullptr, mwin->GetFonts()->GetFontStyle(number, "Buttons"));

    ASSERT_EQ(1, CribbageMWinAddFirstUserFontsStylesToFont(mwin, number));
    // One style with different scales across and down and with an alpha below 1, so that swapped
    // or dropped arguments show up.
    const MWinFontStyle* yellow = mwin->GetFonts()->GetFontStyle(number, "Heading 2 Yellow");
    ASSERT_NE(nullptr, yellow);
    EXPECT_FLOAT_EQ(1.3f, yellow->scale_x);
    EXPECT_FLOAT_EQ(1.42f, yellow->scale_y);
    EXPECT_FLOAT_EQ(0.99f, yellow->red);
    EXPECT_FLOAT_EQ(0.93f, yellow->green);
    EXPECT_FLOAT_EQ(0.21f, yellow->blue);
    EXPECT_FLOAT_EQ(0.75f, yellow->alpha);
    const MWinFontStyle* title = mwin->GetFonts()->GetFontStyle(number, "Title");
    ASSERT_NE(nullptr, title);
    EXPECT_FLOAT_EQ(1.3f, title->scale_y);
    EXPECT_FLOAT_EQ(0, title->red);
    // A font the store does not have takes no style.
    EXPECT_EQ(0, CribbageMWinAddFirstUserFontsStylesToFont(mwin, number + 5));
}

TEST_F(SkinTest, LayoutValuesGoToTheirFieldsAndTheRestStays)
{
    // The toolkit's own values, read before the skin changes them. They are what the untouched
    // words are compared with further down.
    _MWinSettings before;
    mwin->GetSettings(&before);
    ASSERT_EQ(1, CribbageMWinSetupLayoutSettings(mwin));
    _MWinSettings after;
    mwin->GetSettings(&after);

    // Fields numbered from 1: field 9 is the default button height.
    const struct
    {
        // Counted from 1, while WordPtr counts from 0: field 9 is read as WordPtr(8).
        int field;
        // One value for each layout, in layout order. The loop below runs to MWIN_NUM_LAYOUTS, so
        // these rows have to grow if the toolkit gains a layout.
        float v[5];
    } checks[] = {{8, {60, 60, 60, 60, 60}},
                  {9, {20, 45, 50, 30, 35}},
                  {11, {3, 6, 6, 3, 3}},
                  {16, {0, 2.5f, 1.7f, 1.6f, 1.4f}},
                  {20, {7.1f, 8, 6, 6.6f, 6}},
                  {26, {27.1f, 75, 45.1f, 44.3f, 45.1f}},
                  {34, {15.6f, 25.5f, 32.1f, 16.1f, 32.5f}},
                  {39, {3, 9.3f, 6.1f, 9, 5.9f}}};
    for (const auto& c : checks)
        for (int layout = 0; layout < MWIN_NUM_LAYOUTS; layout++)
            EXPECT_FLOAT_EQ(c.v[layout], after.layouts[layout].WordPtr(c.field - 1)->f)
                << "field " << c.field << " layout " << layout;
    // Ties the numbering to a named member: field 9 of layout 0 is 20 in the table above, and the
    // default button height must read the same.
    EXPECT_FLOAT_EQ(20, after.layouts[0].default_button_height);

    // Every field the skin may change, numbered from 1 like the table above: 8 to 11, 16 to 20 and
    // 22 to 39. A field newly set by the skin has to be added here, or the loop below reports its
    // word as changed.
    const int written[] = {8,  9,  10, 11, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26,
                           27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    for (int layout = 0; layout < MWIN_NUM_LAYOUTS; layout++)
        for (int word = 0; word < MWIN_LAYOUT_WORDS; word++)
        {
            // A word is listed when its number plus one is among the fields, so word 8 is matched
            // by field 9, and word 11 by nothing, since field 12 is not written.
            bool listed = false;
            for (int f : written)
                listed = listed || f - 1 == word;
            if (listed) continue;
            // Compared as integers, so the stored bits must be the same, with no tolerance and
            // whether or not the word holds a float.
            EXPECT_EQ(before.layouts[layout].WordPtr(word)->i, after.layouts[layout].WordPtr(word)->i)
                << "word " << word << " layout " << layout;
        }
    EXPECT_EQ(1, after.shrink_to_fit);
    EXPECT_EQ(0, after.choice_highlight);
    // The value before the set-up is checked too, which proves that the 0 after it is a change
    // made by the skin and not the toolkit's default.
    EXPECT_EQ(2, before.choice_highlight);
    // The general part beyond the two flags is the toolkit's.
    EXPECT_EQ(before.activate_collection_under_mouse, after.activate_collection_under_mouse);
    EXPECT_EQ(before.tab_alternate_rows, after.tab_alternate_rows);
}

// The generated sheet: a 32-bit bottom-up TGA of 1024 x 1024 in which every
// rectangle the skin cuts is painted, pressed push buttons darker than
// normal ones.
TEST_F(SkinTest, TheSheetHoldsEveryPieceTheSkinCuts)
{
    // The raw header is read first, apart from the decoder, because the decoded picture no longer
    // tells how the file was stored.
    EngFile file;
    ASSERT_TRUE(file.OpenForReading("Data\\Main\\0101.dat", 0, 1));
    // A TGA header is 18 bytes long, with sizes stored low byte first: 1024 is the bytes 0 and 4,
    // and 0 | 4 << 8 gives 1024 again.
    unsigned char header[18];
    ASSERT_TRUE(file.Read(header, sizeof(header), 1));
    file.Close();
    EXPECT_EQ(2, header[2]); // uncompressed true colour
    EXPECT_EQ(1024, header[12] | header[13] << 8);
    EXPECT_EQ(1024, header[14] | header[15] << 8);
    EXPECT_EQ(32, header[16]);
    EXPECT_EQ(0, header[17] & 0x20); // rows bottom-up
    EXPECT_EQ(8, header[17] & 0x0F); // eight alpha bits

    PlatImage sheet;
    ASSERT_TRUE(PlatImageLoadFile("Data\\Main\\0101.dat", &sheet, nullptr, 0));
    // The measuring below steps through the pixels with a fixed row length of 1024, so another
    // width would read the wrong ones.
    ASSERT_EQ(1024, sheet.width);
    // Returns the share of a rectangle's pixels that are not fully transparent, and on request
    // their mean grey from 0 to 255. For the first ArrowL piece, 0.007 to 0.124 across and 0.635
    // to 0.875 down, it visits columns 7 to 125 and rows 650 to 895.
    auto alpha_and_grey = [&](float l, float t, float r, float b, double* grey)
    {
        // The smaller edge is taken as the start, because the mirrored ArrowR pieces have their
        // right edge left of the left one and the loops would otherwise visit nothing.
        int x0 = (int)(std::min(l, r) * 1024), x1 = (int)(std::max(l, r) * 1024);
        int y0 = (int)(std::min(t, b) * 1024), y1 = (int)(std::max(t, b) * 1024);
        long covered = 0, count = 0;
        double sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
            {
                EngUInt32 p = sheet.pixels[y * 1024 + x];
                count++;
                // Alpha is the top byte of the pixel. Even the faintest value counts as painted.
                if ((p >> 24) > 0) covered++;
                // Adds all three colour bytes, whatever the pixel's alpha, which is why the mean
                // divides by three times the count.
                sum += ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255);
            }
        if (grey) *grey = count ? sum / (3.0 * count) : 0;
        // A rectangle that shrinks to no pixels gives 0 instead of a division by zero, and so
        // fails the coverage check below.
        return count ? (double)covered / count : 0.0;
    };

    ASSERT_EQ(1, CribbageMWinSetupTexturesAndTexButs(mwin));
    MWinTextures* t = mwin->GetTextures();
    for (int i = 0; i < t->GetNumTextureButtons(); i++)
    {
        const _MWinTextureButton* b = t->GetTextureButton(i);
        for (int state = 0; state < 4; state++)
        {
            const _MWinTextureButtonState& s = b->states[state];
            // A state without a rectangle has texture -1, and its edges mean nothing to measure.
            if (s.texture < 0) continue;
            // A fifth is enough, since a piece need not fill its rectangle. The check catches
            // rectangles that lie over an empty part of the sheet.
            EXPECT_GT(alpha_and_grey(s.tex_left, s.tex_top, s.tex_right, s.tex_bottom, nullptr), 0.2)
                << b->id << " state " << state;
        }
    }
    // A pressed push button's body is clearly darker than at rest; the
    // frames round it are measured apart (a pressed one is wider).
    const _MWinTextureButton* push = Standard(27);
    // Cuts a quarter of the width from each side and three tenths of the height from top and
    // bottom, leaving the middle half by two fifths. The border would otherwise weigh on the mean.
    auto body_grey = [&](const _MWinTextureButtonState& s)
    {
        const float w = s.tex_right - s.tex_left, h = s.tex_bottom - s.tex_top;
        double grey = 0;
        alpha_and_grey(s.tex_left + w * 0.25f, s.tex_top + h * 0.3f, s.tex_right - w * 0.25f, s.tex_bottom - h * 0.3f,
                       &grey);
        return grey;
    };
    // Both means come from the sheet's own pixels; the colours that the skin sets for these states
    // play no part.
    const double normal = body_grey(push->states[0]), pressed = body_grey(push->states[2]);
    // At least 20 of the 255 grey levels must lie between the two, so a barely visible difference
    // does not pass.
    EXPECT_LT(pressed + 20, normal) << "normal " << normal << ", pressed " << pressed;
    PlatImageFree(&sheet);
}

// The shell's other generated pictures: their formats and power-of-two sizes.
TEST(ShellPictures, FormatsAndSizes)
{
    // Expected values for each picture. The names all end in .dat, so the format can only be told
    // from the contents.
    const struct
    {
        const char* file;
        PlatImageKind kind;
        int w, h;
    } pictures[] = {{"Data\\Main\\0147.dat", PLAT_IMAGE_JPEG, 1024, 1024},
                    {"Data\\Main\\0160.dat", PLAT_IMAGE_TGA, 32, 32},
                    {"Data\\Main\\0161.dat", PLAT_IMAGE_PNG, 128, 64},
                    {"Data\\Main\\0171.dat", PLAT_IMAGE_PNG, 512, 128},
                    {"Data\\Main\\0173.dat", PLAT_IMAGE_PNG, 512, 512}};
    for (const auto& p : pictures)
    {
        EngFile file;
        ASSERT_TRUE(file.OpenForReading(p.file, 0, 1)) << p.file;
        // The whole file is read into memory once, and the same bytes serve both the format check
        // and the decoding.
        std::vector<unsigned char> data((size_t)file.GetSize());
        ASSERT_TRUE(file.Read(data.data(), (int)data.size(), 1)) << p.file;
        // Looks at the bytes alone, before decoding, so a picture saved in another format is
        // reported as such even when it decodes well.
        EXPECT_EQ(p.kind, PlatImageDetectKind(data.data(), data.size())) << p.file;
        PlatImage image;
        ASSERT_TRUE(PlatImageDecode(data.data(), data.size(), &image, nullptr, 0)) << p.file;
        EXPECT_EQ(p.w, image.width) << p.file;
        EXPECT_EQ(p.h, image.height) << p.file;
        // The pixels belong to this round of the loop and are released before the next picture is
        // decoded.
        PlatImageFree(&image);
    }
}
