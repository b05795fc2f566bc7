// The card-face generator: the sizes and places of the layers, tinting, the
// blur, missing and optional elements, halving, the atlas, and a contact sheet
// of the standard everyday deck.
#include <cmath>
#include <cstring>
#include <lodepng.h>

#include "DecksTestSupport.h"
#include "EngTga.h"

namespace
{
// Starts inside out, so the first pixel met sets all four edges through min and max. Edges are
// inclusive, hence the + 1: columns 10 to 12 give a width of 3. Test Empty() before using the
// sizes, because an untouched box gives a large negative width.
struct Box
{
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
    bool Empty() const { return x1 < 0; }
};

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue, so the shifts
// don't depend on byte order in memory.
unsigned Red(EngUInt32 p)
{
    return (p >> 16) & 255;
}
unsigned Green(EngUInt32 p)
{
    return (p >> 8) & 255;
}
unsigned Blue(EngUInt32 p)
{
    return p & 255;
}

// Gives each test a cache folder, plain one-colour elements and all optional layers switched off.
// With a white card and black elements, whatever isn't white must have come from the layer under
// test.
class GenerateTest : public DecksTest
{
  protected:
    // The base set-up has to run first, as the engine and the root and elements folders are used
    // straight away. Files are saved before their slots are set, because setting a slot fails when
    // the file does not exist.
    void SetUp() override
    {
        DecksTest::SetUp();
        cache = root + "/cache";
        MakeDir(cache);
        ASSERT_TRUE(engine->GenerateSetGeneratedCardsPath(root.c_str(), "cache", false, 0));
        // Solid elements: an opaque white card, black suit and rank cells.
        SaveSolid(elements + "/shape", 64, 64, 1, 1, 1, 1);
        SaveSolid(elements + "/base", 64, 64, 1, 1, 1, 1);
        SaveSolid(elements + "/suits", 64, 64, 0, 0, 0, 1);
        SaveSolid(elements + "/ranks", 64, 64, 0, 0, 0, 1);
        SaveSolid(elements + "/back", 64, 64, 0.2f, 0.3f, 0.6f, 1);
        SaveSolid(elements + "/side", 64, 16, 0.5f, 0.5f, 0.5f, 1);
        SetSlot(CARDS_ELEMENT_SHAPE, "shape");
        SetSlot(CARDS_ELEMENT_BASE, "base");
        SetSlot(CARDS_ELEMENT_SUITS, "suits");
        SetSlot(CARDS_ELEMENT_RANKS, "ranks");
        SetSlot(CARDS_ELEMENT_BACK, "back");
        SetSlot(CARDS_ELEMENT_SIDE, "side");
        // Texture size 512, no halving and no blur, so measured pixels can be compared directly
        // with the layer sizes.
        ASSERT_TRUE(engine->GenerateSetCardTextureSize(512, 0, 0));
        // One layer at a time unless a test turns more on.
        Settings().ranks_on = 0;
        Settings().side_pips_on = 0;
        Settings().main_pips_on = 0;
        Settings().add_pips_to_court_cards = 0;
    }

    // The helpers return void because ASSERT macros need it. A failed ASSERT leaves only the
    // helper, and the calling test goes on.
    static void SaveSolid(const std::string& path, int w, int h, float r, float g, float b, float a)
    {
        EngTga tga;
        ASSERT_TRUE(tga.CreateWithColour(w, h, 32, r, g, b, a));
        ASSERT_TRUE(tga.SaveToFile((path + ".tga").c_str()));
    }
    void SetSlot(int slot, const char* name)
    {
        ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(slot, elements.c_str(), name));
    }
    // A reference to the engine's own settings, so a change made through it applies to the next
    // card composed.
    _McgSettings& Settings() { return *engine->GenerateGetWorkingSettings(); }

    // Prepares and composes one card, then reads it back.
    void Compose(int suit, int rank, EngTga& out)
    {
        // Both 0 and 1 are accepted: preparing gives 0 when an element such as the ranks is
        // absent, and cards can still be made then.
        ASSERT_GE(engine->GeneratePrepareForGenerating(), 0);
        ASSERT_TRUE(engine->GenerateASingleCard(suit, rank));
        // The card has already been written to the cache by now, so the prepared parts can go
        // before the file is read.
        engine->GenerateFreeElementParts();
        Load(suit, rank, out);
    }
    void Load(int suit, int rank, EngTga& out)
    {
        char name[16];
        ASSERT_TRUE(CardsGenerateCardFilename(suit, rank, name, sizeof(name)));
        // Clears the previous picture, so that one EngTga can be passed to several Compose or Load
        // calls in a row.
        out.Destroy();
        ASSERT_TRUE(out.LoadFromFile((cache + "/" + name).c_str(), 1));
    }

    // The box of the pixels that are not white, within a part of the card.
    static Box Ink(const EngTga& tga, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
    {
        // A negative right or bottom edge stands for the last column or row, so a call without a
        // box scans the whole card.
        if (x1 < 0) x1 = tga.m_width - 1;
        if (y1 < 0) y1 = tga.m_height - 1;
        Box box;
        // Both ends are included. The alpha byte is masked out of the comparison, so a white pixel
        // counts as blank whatever its alpha.
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                if ((tga.m_data[y * tga.m_width + x] & 0x00FFFFFFu) != 0x00FFFFFFu)
                {
                    box.x0 = std::min(box.x0, x);
                    box.y0 = std::min(box.y0, y);
                    box.x1 = std::max(box.x1, x);
                    box.y1 = std::max(box.y1, y);
                }
        return box;
    }

    std::string cache;
};
} // namespace

// With the default settings and a 512 texture each layer has the size its
// factors of the inner card give, in its place and nowhere else.
TEST_F(GenerateTest, LayersTakeTheirSizesFromTheInnerCard)
{
    EngTga face;
    Settings().main_pips_on = 1;
    Compose(CARDS_SUIT_HEARTS, 2, face);
    // A two has one pip in each half. Splitting between rows 255 and 256 measures them separately;
    // one box over the whole face would span both.
    Box top = Ink(face, 0, 0, 511, 255), bottom = Ink(face, 0, 256, 511, 511);
    EXPECT_EQ(top.Width(), 105);
    EXPECT_EQ(top.Height(), 86);
    EXPECT_NEAR((top.x0 + top.x1) / 2.0, 256, 1.5);
    // The inner card is 506.88 high (0.99 of 512) with 2.56 left above it. A pip centre at 0.29 of
    // that height lies at 146.995 + 2.56, about row 149.6.
    EXPECT_NEAR((top.y0 + top.y1) / 2.0, 0.29 * 506.88 + 2.56, 1.5);
    EXPECT_EQ(bottom.Width(), 105);
    EXPECT_EQ(bottom.Height(), 86);
    // The ink is the suit's colour, fully.
    EngUInt32 centre = face.m_data[((top.y0 + top.y1) / 2) * 512 + 256];
    // The black element has taken the hearts colour 1.0, 0.3, 0.2. In bytes this is 255, 76.5 cut
    // to 76, and 51.
    EXPECT_EQ(Red(centre), 255u);
    EXPECT_EQ(Green(centre), 76u);
    EXPECT_EQ(Blue(centre), 51u);

    // The ace's single pip is about one and a half times the size of the others: 157 against 105
    // wide, 129 against 86 high. With just one pip the whole face can be measured at once.
    Compose(CARDS_SUIT_HEARTS, 1, face);
    EXPECT_EQ(Ink(face).Width(), 157);
    EXPECT_EQ(Ink(face).Height(), 129);

    // The layers are swapped one at a time, since Ink cannot tell a corner pip from a centre pip
    // or an index.
    Settings().main_pips_on = 0;
    Settings().side_pips_on = 1;
    Compose(CARDS_SUIT_CLUBS, 5, face);
    Box corner = Ink(face);
    EXPECT_EQ(corner.Width(), 67);
    EXPECT_EQ(corner.Height(), 70);
    // The size alone would not show a misplaced pip, so the box must also end within the left
    // quarter and the upper half.
    EXPECT_LT(corner.x1, 128);
    EXPECT_LT(corner.y1, 256);

    Settings().side_pips_on = 0;
    Settings().ranks_on = 1;
    Compose(CARDS_SUIT_CLUBS, 5, face);
    Box index = Ink(face);
    EXPECT_EQ(index.Width(), 78);
    EXPECT_EQ(index.Height(), 70);
    EXPECT_LT(index.y1, 128);

    Settings().ranks_on = 0;
    // Court pictures have no element in the common set-up, so one is made here. With pips and
    // ranks off, the box is that of the picture alone.
    SaveSolid(elements + "/kings", 64, 64, 0, 0, 0, 1);
    SetSlot(CARDS_ELEMENT_KINGS, "kings");
    Compose(CARDS_SUIT_SPADES, 13, face);
    EXPECT_EQ(Ink(face).Width(), 251);
    EXPECT_EQ(Ink(face).Height(), 372);
}

// Layers whose size truncates to nothing (a small texture, odd factors) are
// left out; the face is still made.
TEST_F(GenerateTest, ALayerWithoutSizeIsSkipped)
{
    Settings().main_pips_on = 1;
    // One zero side is enough to drop a layer: the pips lose their width here and the index its
    // height below, while their other sides keep the default factors.
    Settings().main_pip_w = 0.005f; // 105 * 0.005 truncates to 0
    Settings().ranks_on = 1;
    Settings().rank_h = 0.01f;
    EngTga face;
    // Clears the log after the set-up, so that the error count covers this composition only.
    DebugResetForTests();
    Compose(CARDS_SUIT_SPADES, 9, face);
    EXPECT_TRUE(Ink(face).Empty());
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    // The same face at a sixteenth of the width. Only the picture's size and the absence of errors
    // are checked, because the pips may be too small to measure reliably.
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(32, 0, 0));
    Settings().main_pip_w = 1.0f;
    Compose(CARDS_SUIT_SPADES, 9, face);
    EXPECT_EQ(face.m_width, 32);
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

// Tinting works in place and treats dark as full colour and light as white. Mid grey lands about
// half way: green 166 lies between 76 and 255, blue 154 between 51 and 255. Pure red comes out
// like black, so the source's red does not lighten the result. Alpha is kept, and even a fully
// transparent pixel has its colour changed.
TEST(GenerateTint, BlackBecomesTheColourAndWhiteStays)
{
    EngTga tga;
    ASSERT_TRUE(tga.Create(5, 1, 32));
    const EngUInt32 in[5] = {0xFF000000u, 0xFFFFFFFFu, 0x80808080u, 0xFFFF0000u, 0x00000000u};
    const EngUInt32 out[5] = {0xFFFF4C33u, 0xFFFFFFFFu, 0x80FFA69Au, 0xFFFF4C33u, 0x00FF4C33u};
    memcpy(tga.m_data, in, sizeof(in));
    const float hearts[3] = {1.0f, 0.3f, 0.2f};
    CardsGenerateTintTga(&tga, hearts);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(tga.m_data[i], out[i]) << i;
}

// The weights are 1 for the pixel itself, 0.5 for each side neighbour and 0.25 for each diagonal
// one, 4 in total. Results are cut, not rounded: 63.75 becomes 63.
TEST(GenerateBlur, WeighsTheNeighboursAndRefusesOddSizes)
{
    DebugResetForTests();
    EngTga tga;
    ASSERT_TRUE(tga.CreateWithColour(64, 64, 32, 0, 0, 0, 0));
    // Alpha is 0 here, yet the red still spreads, so colour is averaged without being weighted by
    // alpha.
    tga.m_data[10 * 64 + 10] = 0x00FF0000u; // red 255
    tga.m_data[0] = 0xFF000000u;            // alpha 255 in the corner
    ASSERT_TRUE(CardsGenerateApplyBlurToData(1, &tga));
    EXPECT_EQ(Red(tga.m_data[10 * 64 + 10]), 63u); // 255 / 4
    EXPECT_EQ(Red(tga.m_data[10 * 64 + 11]), 31u); // 127.5 / 4
    EXPECT_EQ(Red(tga.m_data[11 * 64 + 11]), 15u); // 63.75 / 4
    // A corner pixel has two side neighbours and one diagonal, so its weights add up to 1 + 0.5 +
    // 0.5 + 0.25 = 2.25. Dividing by 4 would darken the borders.
    EXPECT_EQ(tga.m_data[0] >> 24, 113u);          // 255 / 2.25: the outside is left out
    // On the top edge the weights are 1 + 3 * 0.5 + 2 * 0.25 = 3, and 42.5 is cut to 42.
    EXPECT_EQ(tga.m_data[1] >> 24, 42u);           // 127.5 / 3: six neighbours
    // Three columns away is beyond the reach of the blur.
    EXPECT_EQ(Red(tga.m_data[10 * 64 + 13]), 0u);

    struct Case
    {
        int w, h;
        const char* message;
    };
    // The 48 x 48 picture is square and gets past the first check, so it is refused by a second
    // one with its own message.
    const Case refused[] = {{32, 32, "Invalid data dimensions"},
                            {64, 128, "Invalid data dimensions"},
                            {48, 48, "Invalid data dimensions (2)"}};
    for (const Case& c : refused)
    {
        EngTga small;
        ASSERT_TRUE(small.Create(c.w, c.h, 32));
        EXPECT_FALSE(CardsGenerateApplyBlurToData(1, &small));
        EXPECT_TRUE(EngLogHasError(c.message)) << c.w << "x" << c.h;
    }
    // Never created, so it has no pixel data at all, which is reported separately from a wrong
    // size.
    EngTga none;
    EXPECT_FALSE(CardsGenerateApplyBlurToData(1, &none));
    EXPECT_TRUE(EngLogHasError("Invalid data"));
}

TEST_F(GenerateTest, WithoutRanksTheDeckIsStillMadeWithoutIndices)
{
    // Two null pointers empty the slot that SetUp filled.
    engine->GenerateSetElementPathAndFilename(CARDS_ELEMENT_RANKS, nullptr, nullptr);
    Settings().ranks_on = 2;
    Settings().main_pips_on = 1;
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(128, 1, 0));
    // The result is 0 and not 1 because ranks are switched on but have no element. That is not a
    // failure: the whole deck below still succeeds.
    EXPECT_EQ(engine->GeneratePrepareForGenerating(), 0);
    // GenerateAllCards prepares its own parts, so those from the separate call are released first.
    engine->GenerateFreeElementParts();
    EXPECT_EQ(engine->GenerateAllCards(), 1);
    // Rank 0 is the back and rank -1 the side; 1 to 13 are the faces. The back is looked up once,
    // under suit 0.
    for (int suit = 0; suit < 4; suit++)
        for (int rank = -1; rank <= 13; rank++)
        {
            if (rank == 0 && suit > 0) continue;
            char name[16];
            CardsGenerateCardFilename(suit, rank, name, sizeof(name));
            struct stat info;
            EXPECT_EQ(stat((cache + "/" + name).c_str(), &info), 0) << name;
        }
    EngTga face;
    Load(CARDS_SUIT_SPADES, 12, face);
    // 128 halved once.
    EXPECT_EQ(face.m_width, 64);
    EXPECT_TRUE(Ink(face).Empty()); // a queen without a picture, pips or index
}

TEST_F(GenerateTest, OneAcePictureGoesOnTheAceOfSpadesOnly)
{
    SaveSolid(elements + "/aces", 64, 64, 0, 0, 0, 1);
    // With a single picture, the spade ace takes it and the diamond ace keeps the enlarged pip of
    // 157 x 129 measured in the first test.
    Settings().num_aces_pics = 1;
    // The centre pip is turned off so that the pixel read in the middle belongs to the picture.
    Settings().add_aces_center_pip = 0;
    Settings().main_pips_on = 1;
    SetSlot(CARDS_ELEMENT_ACES, "aces");
    EngTga face;
    Compose(CARDS_SUIT_SPADES, 1, face);
    Box ace = Ink(face);
    EXPECT_EQ(ace.Width(), 251);
    EXPECT_EQ(ace.Height(), 294);                              // trunc(501.76 * 150 / 256)
    EXPECT_EQ(face.m_data[256 * 512 + 256] & 0x00FFFFFFu, 0u); // the picture's own black, no pip
    Compose(CARDS_SUIT_DIAMONDS, 1, face);
    EXPECT_EQ(Ink(face).Width(), 157);
    EXPECT_EQ(Ink(face).Height(), 129);
}

TEST_F(GenerateTest, CornerPipModesPlaceOneTwoOrFourPips)
{
    struct Case
    {
        int mode;
        bool corners[4]; // top left, top right, bottom left, bottom right
    };
    // The setting is a mode and not a plain switch: 1 is top left alone, 2 adds the opposite
    // corner, 3 fills all four.
    const Case cases[] = {
        {1, {true, false, false, false}}, {2, {true, false, false, true}}, {3, {true, true, true, true}}};
    for (const Case& c : cases)
    {
        Settings().side_pips_on = c.mode;
        EngTga face;
        Compose(CARDS_SUIT_HEARTS, 7, face);
        // The quarters are 256 x 256 and don't overlap, so each pip is counted in one of them
        // only.
        const Box quarters[4] = {Ink(face, 0, 0, 255, 255), Ink(face, 256, 0, 511, 255), Ink(face, 0, 256, 255, 511),
                                 Ink(face, 256, 256, 511, 511)};
        for (int q = 0; q < 4; q++)
        {
            EXPECT_EQ(!quarters[q].Empty(), c.corners[q]) << "mode " << c.mode << " quarter " << q;
            if (!quarters[q].Empty())
            {
                // The same width as in the first test: further pips are added without shrinking
                // any.
                EXPECT_EQ(quarters[q].Width(), 67);
            }
        }
    }
}

TEST_F(GenerateTest, AMirroredCourtIsSqueezedAboveAndTurnedBelow)
{
    // Each suit's cell red above, blue below.
    EngTga kings;
    // Blue all over first, then the two red bands. From the top the rows become red 0 to 15, blue
    // 16 to 31, red 32 to 47 and blue 48 to 63, which gives both rows of cells the same pattern.
    ASSERT_TRUE(kings.CreateWithColour(64, 64, 32, 0, 0, 1, 1));
    kings.SetDataPartColour(0, 48, 64, 16, 1, 0, 0, 1); // counted from the bottom
    kings.SetDataPartColour(0, 16, 64, 16, 1, 0, 0, 1);
    ASSERT_TRUE(kings.SaveToFile((elements + "/kings.tga").c_str()));
    SetSlot(CARDS_ELEMENT_KINGS, "kings");
    Settings().court_cards_mirrored = 1;
    EngTga face;
    Compose(CARDS_SUIT_HEARTS, 13, face);
    Box court = Ink(face);
    // The sampling points below are fractions of this height, so a wrong height ends the test
    // here.
    ASSERT_EQ(court.Height(), 372);
    auto colour_at = [&](double fraction)
    {
        int y = court.y0 + (int)(fraction * court.Height());
        return face.m_data[y * 512 + 256] & 0x00FFFFFFu;
    };
    // The whole cell is pressed into the upper half and repeated upside down below, giving red,
    // blue, blue, red in quarters. An unmirrored picture would be red at 0.4 and blue at 0.9, so
    // those two points tell the cases apart.
    EXPECT_EQ(colour_at(0.1), 0xFF0000u);
    EXPECT_EQ(colour_at(0.4), 0x0000FFu);
    EXPECT_EQ(colour_at(0.6), 0x0000FFu);
    EXPECT_EQ(colour_at(0.9), 0xFF0000u);
}

TEST_F(GenerateTest, HalvedFacesAreBlurredButNotTheBackOrSide)
{
    // A back with a sharp edge down its middle.
    EngTga back;
    ASSERT_TRUE(back.CreateWithColour(64, 64, 32, 0, 0, 0, 1));
    back.SetDataPartColour(32, 0, 32, 64, 1, 1, 1, 1);
    ASSERT_TRUE(back.SaveToFile((elements + "/back.tga").c_str()));
    // Halving twice takes 128 to 64 and then 32. The last argument asks for the blur.
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(128, 2, 1));
    ASSERT_GE(engine->GeneratePrepareForGenerating(), 0);
    DebugResetForTests();
    // The refused blur is logged, but the card is still written and the call succeeds.
    EXPECT_TRUE(engine->GenerateASingleCard(CARDS_SUIT_HEARTS, 3));
    EXPECT_TRUE(EngLogHasError("Invalid data dimensions")); // 32 x 32 is not blurred
    EngTga face;
    Load(CARDS_SUIT_HEARTS, 3, face);
    EXPECT_EQ(face.m_width, 32);
    EXPECT_EQ(face.m_height, 32);

    // The parts prepared earlier are still in use, so only the size is changed. Halving 256 once
    // gives the 128 checked below.
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(256, 1, 1));
    ASSERT_TRUE(engine->GenerateASingleCard(0, 0));
    engine->GenerateFreeElementParts();
    Load(0, 0, face);
    ASSERT_EQ(face.m_width, 128);
    // The edge lies between columns 63 and 64. A blur would have let the white column in with a
    // quarter of the weight, making column 63 about 63 instead of 0.
    EXPECT_EQ(face.m_data[60 * 128 + 63] & 0x00FFFFFFu, 0u);
    EXPECT_EQ(face.m_data[60 * 128 + 64] & 0x00FFFFFFu, 0xFFFFFFu);
}

TEST_F(GenerateTest, TheAtlasHoldsRanksThenSuits)
{
    // Asks for the atlas at 256 x 256. GenerateAllCards then writes it next to the cards.
    engine->GenerateSetRanksAndSuitsOptions(true, 256);
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(64, 0, 0));
    EXPECT_EQ(engine->GenerateAllCards(), 1);
    EngTga atlas;
    ASSERT_TRUE(atlas.LoadFromFile((cache + "/RanksAndSuits.tga").c_str(), 1));
    ASSERT_EQ(atlas.m_width, 256);
    ASSERT_EQ(atlas.m_height, 256);
    auto alpha_at = [&](int cell) { // the middle of cell i: 5 columns of 51, 4 rows of 64
        // Cell 7, for example, is column 2 of row 1: x = 2 * 51 + 25 = 127 and y = 64 + 32 = 96.
        // The column width is 256 / 5 cut to 51.
        return atlas.m_data[((cell / 5) * 64 + 32) * 256 + (cell % 5) * 51 + 25] >> 24;
    };
    // Thirteen ranks and four suits fill 17 of the 20 cells; the last three stay transparent.
    for (int cell = 0; cell < 17; cell++)
        EXPECT_EQ(alpha_at(cell), 255u) << cell;
    for (int cell = 17; cell < 20; cell++)
        EXPECT_EQ(alpha_at(cell), 0u) << cell;
    // The rank element is black, so white here shows that the shape is held in alpha and the
    // colour is left for later.
    EXPECT_EQ(atlas.m_data[32 * 256 + 25] & 0x00FFFFFFu, 0xFFFFFFu); // only alpha is written
    EXPECT_FALSE(engine->GenerateCreateRanksAndSuitsTexture());      // no device in these tests
}

TEST_F(GenerateTest, ElementFilesAreFoundAndCheckedBySlot)
{
    EXPECT_FALSE(engine->GenerateSetElementPathAndFilename(11, "a", "b"));
    EXPECT_TRUE(EngLogHasError("Invalid element num 11"));
    EXPECT_FALSE(engine->GenerateSetElementPathAndFilename(CARDS_ELEMENT_BASE, elements.c_str(), nullptr));
    EXPECT_TRUE(EngLogHasError("Invalid path/filename for element 1"));
    EXPECT_FALSE(engine->GenerateSetElementPathAndFilename(CARDS_ELEMENT_BASE, elements.c_str(), "nothing"));
    EXPECT_TRUE(EngLogHasError("Element 1 does not exist <"));
    // SetUp had given this slot a file. The failed call above has emptied it, so the old name does
    // not survive an error.
    EXPECT_FALSE(engine->GenerateCheckElementFileExists(CARDS_ELEMENT_BASE, true));
    EXPECT_TRUE(EngLogHasError("Element 1 - no filename"));
    EXPECT_TRUE(engine->GenerateCheckElementFileExists(CARDS_ELEMENT_ACES, true)); // no ace pictures wanted
    // The stored name has a backslash as separator and the extension that was found on disk.
    EXPECT_EQ(std::string(engine->GenerateGetElementFilename(CARDS_ELEMENT_SUITS, false)), elements + "\\suits.tga");

    std::string own = root + "/own";
    MakeDir(own);
    // The content is not a picture at all; only the presence of the files is tested, with other
    // extensions and capital letters.
    Write(own + "/Base.jpg", "x");
    Write(own + "/Suits.png", "x");
    EXPECT_EQ(engine->GenerateSetFrontElementsPath(own.c_str(), false), 0);
    EXPECT_TRUE(engine->GenerateCheckElementFileExists(CARDS_ELEMENT_BASE, false));
    // The shape set by SetUp is gone: switching the folder replaces all the front slots, and this
    // folder has no shape.
    EXPECT_FALSE(engine->GenerateCheckElementFileExists(CARDS_ELEMENT_SHAPE, false));
    // A folder that doesn't exist gives -1, where a usable one gave 0 even with elements lacking.
    EXPECT_EQ(engine->GenerateSetFrontElementsPath((root + "/none").c_str(), false), -1);
    EXPECT_FALSE(engine->GenerateSetCardTextureSize(100, 0, 0));
    EXPECT_TRUE(EngLogHasError("Size not ok (100)"));
}

// The everyday standard deck from the data step's elements at the highest
// quality, with a plain back and side. With CRIBBAGE_CONTACT_SHEET set to a
// file name, every face, the back and the side are laid out on one picture
// there, each at the card's proportions, to be looked at.
TEST_F(GenerateTest, TheEverydayDeckGeneratesWholly)
{
    // The paths are relative, so the test has to run from the folder that holds Data.
    ASSERT_TRUE(engine->DecksSetPaths("Data\\DeckSettings", "Data\\Elements", nullptr, deck_gen.c_str()));
    ASSERT_EQ(std::string(engine->DecksGetDeckNameDesktop(1)), "Classic");
    ASSERT_TRUE(engine->DecksLoadDeckSettings(1));
    // Refers to the engine's settings for the deck just loaded, so loading must come before the
    // names are built from it.
    const _DgSettings& dg = *engine->DecksGetDgSettings();
    *engine->GenerateGetWorkingSettings() = *engine->DecksGetMcgSettings();
    // File names are put together from the type's name and a word, such as "<type> Shape" in
    // "Element Shapes". The extension is left for the engine to find.
    std::string folder = "Data\\Elements\\Element ";
    ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(
        CARDS_ELEMENT_SHAPE, (folder + "Shapes").c_str(),
        (std::string(CardsDecksGetShapesTypeName(dg.default_shape)) + " Shape").c_str()));
    ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(
        CARDS_ELEMENT_BASE, (folder + "Bases").c_str(),
        (std::string(CardsDecksGetBasesTypeName(dg.default_base)) + " Base").c_str()));
    ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(
        CARDS_ELEMENT_SUITS, (folder + "Suits").c_str(),
        (std::string(CardsDecksGetSuitsTypeName(dg.default_suits)) + " Suits").c_str()));
    ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(
        CARDS_ELEMENT_RANKS, (folder + "Ranks").c_str(),
        (std::string(CardsDecksGetRanksTypeName(dg.default_ranks)) + " Ranks").c_str()));
    // The three arrays run in step: entry i holds the slot, the chosen style and the file-name
    // ending of one court rank.
    const int courts[3] = {CARDS_ELEMENT_JACKS, CARDS_ELEMENT_QUEENS, CARDS_ELEMENT_KINGS};
    const EngInt32 chosen[3] = {dg.default_jacks, dg.default_queens, dg.default_kings};
    const char* words[3] = {" Jacks", " Queens", " Kings"};
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(
            courts[i], (folder + "Courts").c_str(),
            (std::string(CardsDecksGetCourtsTypeName(chosen[i])) + words[i]).c_str()));
    ASSERT_TRUE(engine->GenerateSetCardTextureSize(512, 1, 1));

    DebugResetForTests();
    // Here 1 is demanded, not just 0 or more, so every element the settings call for must have
    // been found.
    EXPECT_EQ(engine->GeneratePrepareForGenerating(), 1) << EngLogErrorRecords();
    engine->GenerateFreeElementParts();
    EXPECT_EQ(engine->GenerateAllCards(), 1) << EngLogErrorRecords();

    // The king of hearts: a red index and pip, the figure in colour.
    EngTga king;
    Load(CARDS_SUIT_HEARTS, 13, king);
    ASSERT_EQ(king.m_width, 256);
    // Red minus green is 0 for white, grey and black, and 255 - 76 = 179 for the pure hearts
    // colour. Asking for more than 120 leaves room for the softening by halving and blur.
    int reddest = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 60; x++)
        {
            EngUInt32 p = king.m_data[y * 256 + x];
            reddest = std::max(reddest, (int)Red(p) - (int)Green(p));
        }
    EXPECT_GT(reddest, 120);

    const char* sheet_path = getenv("CRIBBAGE_CONTACT_SHEET");
    // Without the variable the test ends here, its checks done; the rest only makes the picture.
    if (!sheet_path || !sheet_path[0]) return;
    // The sheet is 13 * 192 + 12 = 2508 wide and 5 * 264 + 12 = 1332 high, with a gap on every
    // side.
    const int cw = 180, ch = 252, gap = 12, columns = 13;
    EngTga sheet;
    ASSERT_TRUE(sheet.CreateWithColour(columns * (cw + gap) + gap, 5 * (ch + gap) + gap, 32, 0.11f, 0.36f, 0.2f, 1));
    for (int row = 0; row < 5; row++)
        for (int column = 0; column < columns; column++)
        {
            int suit = row, rank = column + 1;
            // The fifth row holds just two pictures: column 0 gives rank 0, the back, and column 1
            // gives rank -1, the side.
            if (row == 4)
            {
                if (column > 1) break;
                suit = 0;
                rank = -column;
            }
            EngTga card;
            Load(suit, rank, card);
            // Cached pictures are square, so they are stretched to the card's shape here. The side
            // gets a strip a quarter as high, 63 pixels.
            int w = cw, h = rank == -1 ? ch / 4 : ch;
            ASSERT_TRUE(sheet.FillFromOtherTga(0, 0, -1, -1, &card, gap + column * (cw + gap), gap + row * (ch + gap),
                                               w, h, 0, 0, ETAT_BLEND, 0, 1.0f, 0));
        }
    // The encoder takes bytes in the order red, green, blue, alpha, so the pixel words are taken
    // apart. Casting to size_t first keeps the product out of int arithmetic.
    std::vector<unsigned char> rgba((size_t)sheet.m_width * sheet.m_height * 4);
    for (size_t i = 0; i < (size_t)sheet.m_width * sheet.m_height; i++)
    {
        EngUInt32 p = sheet.m_data[i];
        rgba[i * 4 + 0] = (unsigned char)Red(p);
        rgba[i * 4 + 1] = (unsigned char)Green(p);
        rgba[i * 4 + 2] = (unsigned char)Blue(p);
        // Alpha is forced to opaque, so that anything left in the sheet's own alpha cannot show in
        // the viewer.
        rgba[i * 4 + 3] = 255;
    }
    // lodepng returns 0 for success.
    EXPECT_EQ(lodepng_encode32_file(sheet_path, rgba.data(), (unsigned)sheet.m_width, (unsigned)sheet.m_height), 0u);
}
