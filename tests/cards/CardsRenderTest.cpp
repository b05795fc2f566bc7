// Card pictures and drawing on the recording back-end: file names, the order
// the two sides of a card are drawn in, the face override, piles with their
// side model, and the back's fallback.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CardsTestSupport.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngTextureDX9.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatRender.h"

namespace
{
// Adds nothing to EngProgram; the fixture only needs a program that can open a window and a
// device.
class PlainProgram : public EngProgram
{
};

// The callbacks are plain function pointers and can't capture the fixture, so the test folder is
// shared through this variable.
std::string g_dir;

// Only kind 0 has a folder; the others give null, which leaves a texture name without a path. The
// pointer is into g_dir and holds until that string changes.
const char* PathCB(int kind)
{
    return kind == 0 ? g_dir.c_str() : nullptr;
}
const char* ModelCB(int kind)
{
    return kind == 0 ? "0180.dat" : nullptr;
}

// Back files in the test folder: the normal one is "ba.tga", the fallback "fallback.png".
const char* TextureCB(CardsRegistry*, Cards*, int kind, char* shrink, char custom, void*)
{
    // Static because the caller gets a pointer into it. The next call overwrites the text.
    static std::string path;
    *shrink = 0;
    if (custom) return nullptr;
    if (kind == 0)
        path = g_dir + "/ba.tga";
    else if (kind == 1)
        path = g_dir + "/fallback.png";
    else if (kind == 3)
        path = g_dir + "/side.png";
    else
        return nullptr;
    return path.c_str();
}

void WritePng(const std::string& path, unsigned char grey)
{
    // The one value fills all four channels, alpha included.
    std::vector<unsigned char> pixels(8 * 8 * 4, grey);
    ASSERT_EQ(0u, lodepng_encode32_file(path.c_str(), pixels.data(), 8, 8));
}

class CardsRenderTest : public CardsTest
{
  protected:
    // The recording back-end is selected before the window and device are created. The folder must
    // exist before the engine's callbacks and cache path are set up, as they use its name.
    void SetUp() override
    {
        EngMainResetForTests();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        PlatNullRenderReset();
        program = new PlainProgram();
        _EngCreateWindowParms parms{};
        parms.x = parms.y = -1;
        parms.width = 640;
        parms.height = 480;
        parms.bit_depth = 32;
        parms.windowed = 1;
        ASSERT_EQ(1, program->CreateMainWindowAndDevice("Cards", "TestClass", &parms));
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/cards_render_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        g_dir = pattern;
        CardsTest::SetUp();
        engine->SetPathCB(PathCB);
        engine->SetModelFileCB(ModelCB);
        engine->SetTextureFilenameCB(TextureCB, nullptr);
        engine->SetTextureDefaults();
        // Generated faces come from the cache folder.
        ASSERT_TRUE(engine->GenerateSetGeneratedCardsPath(g_dir.c_str(), "Deck", true, 1));
        WritePng(g_dir + "/fallback.png", 40);
    }
    void TearDown() override
    {
        // Textures are released while the device still exists, then the engine goes and the
        // program last.
        engine->DestroyGraphics();
        engine.reset();
        delete program;
        EngMainResetForTests();
        ASSERT_EQ(system(("rm -rf '" + g_dir + "'").c_str()), 0);
        CardsTest::TearDown();
    }
    // A face picture for the card, in the deck's cache folder.
    void WriteFace(int suit, int rank, unsigned char grey)
    {
        std::string name = engine->GetCardFilenameLetters(suit, rank);
        std::string folder = engine->GenerateGetGeneratedCardsPath();
        // The engine builds the path with backslashes, which are ordinary characters in a file
        // name here, so they are turned round before writing.
        for (char& c : folder)
            if (c == '\\') c = '/';
        WritePng(folder + "/" + name + ".png", grey);
    }
    // The textures drawn since the last call.
    std::vector<PlatTextureHandle> Drawn()
    {
        // The record keeps growing, so seen marks how far it has been read. Calling Drawn() and
        // ignoring the result skips whatever was drawn before.
        PlatNullRenderRecord* record = PlatNullRenderGetRecord();
        std::vector<PlatTextureHandle> out(record->drawn_textures.begin() + seen, record->drawn_textures.end());
        seen = record->drawn_textures.size();
        return out;
    }
    static PlatTextureHandle Handle(EngTexture* texture)
    {
        // The record holds device handles, so an engine texture is followed through its serial
        // number to the handle to compare.
        return EngTextureDX9_GetDeviceTexture(texture->GetDX9()->GetDeviceTextureSerial());
    }

    EngProgram* program = nullptr;
    size_t seen = 0;
};

TEST_F(CardsRenderTest, CardLettersAndTextureNames)
{
    struct
    {
        int suit, rank;
        const char* letters;
    } cases[] = {{1, 10, "ts"}, {2, 0, "ba"}, {0, -1, "ds"}, {0, 1, "ah"}, {3, 14, "ac"}, {3, 13, "kc"}};
    // An ace is "a" as rank 1 and as rank 14. Back and side have fixed names, "ba" and "ds", in
    // place of rank and suit letters.
    for (const auto& c : cases)
        EXPECT_STREQ(engine->GetCardFilenameLetters(c.suit, c.rank), c.letters);
    EXPECT_EQ(DebugGetNumMessages(), 0);
    // A bad suit or rank puts a question mark in its own position and logs an error, so the result
    // is still a two-character string.
    EXPECT_STREQ(engine->GetCardFilenameLetters(4, 3), "3?");
    EXPECT_TRUE(LogHasAny("Invalid suit specified"));
    EXPECT_STREQ(engine->GetCardFilenameLetters(1, 15), "?s");
    EXPECT_TRUE(LogHasAny("Invalid rank specified"));

    // Kind 4 looks in the generated deck's folder, kind 0 in the callback's folder, and kind 2
    // gets no folder. The last argument switches the extension from .tga to .png.
    EXPECT_EQ(std::string(engine->GetTextureFileName("ah", 4, 0)),
              std::string(engine->GenerateGetGeneratedCardsPath()) + "/ah.tga");
    EXPECT_EQ(std::string(engine->GetTextureFileName("x", 0, 1)), g_dir + "/x.png");
    EXPECT_STREQ(engine->GetTextureFileName("x", 2, 0), "x.tga");
    // The limit lies between 59 and 60 characters: 59, four for the extension and the terminator
    // come to 64.
    EXPECT_NE(engine->GetTextureFileName(std::string(59, 'n').c_str(), 2, 0), nullptr);
    EXPECT_EQ(engine->GetTextureFileName(std::string(60, 'n').c_str(), 2, 0), nullptr);
    EXPECT_TRUE(LogHasAny("Invalid prefix"));
}

TEST_F(CardsRenderTest, TheSideFacingTheViewerIsDrawnLastAndTheOverrideShowsFaces)
{
    engine->SetTextureDefaults();
    EngSafeStrcpy(engine->m_texture_ext, ".png", sizeof(engine->m_texture_ext));
    WriteFace(0, 1, 200);
    // The callback asks for ba.tga, which isn't there, so this file is passed over and the
    // fallback picture is loaded.
    WritePng(g_dir + "/ba.png", 90);
    ASSERT_TRUE(engine->LoadCardFace(0, 1));
    ASSERT_TRUE(engine->LoadCardBack(TestGame()));
    ASSERT_TRUE(LogHasAny("Normal texture does not exist - using fallback"));
    const PlatTextureHandle face =
        Handle(engine->GetFaceTexture(CardsGetNumberFromSuitAndRank(CARDS_SUIT_HEARTS, (_CardsRank)1)));
    const PlatTextureHandle back = Handle(engine->GetBackTexture());
    // A zero handle would mean no device texture, and the comparisons of draw order would prove
    // nothing.
    ASSERT_NE(face, 0u);
    ASSERT_NE(back, 0u);

    CardGroup group;
    SetupGroup(group, "Hand", CARDS_ALIGN_HORZ_CENTRED);
    ASSERT_TRUE(group.AddCard(0, CARDS_SUIT_HEARTS, (_CardsRank)1, 0, 1));
    Card* card = group.GetCardAt(0);
    Drawn();
    // With both sides on, the side facing the viewer comes last: face then back for a card lying
    // face down. With one side on, an override of 1 shows the face and -1 the back, whatever
    // face_up says. The final row shows that the override does not alter the order when both sides
    // are drawn.
    struct
    {
        EngUInt8 face_up, both_sides;
        EngInt8 override_value;
        std::vector<PlatTextureHandle> drawn;
    } cases[] = {{0, 1, 0, {face, back}}, {1, 1, 0, {back, face}}, {0, 0, 0, {back}},      {0, 0, 1, {face}},
                 {1, 0, -1, {back}},      {1, 0, 0, {face}},       {0, 1, 1, {face, back}}};
    for (const auto& c : cases)
    {
        card->face_up = c.face_up;
        card->both_sides = c.both_sides;
        engine->SetFaceOverride(c.override_value);
        engine->RenderCardGroup(&group);
        EXPECT_EQ(Drawn(), c.drawn) << (int)c.face_up << (int)c.both_sides << (int)c.override_value;
    }
    engine->ResetFaceOverride();
    // A hidden card draws neither side.
    card->hidden = 1;
    engine->RenderCardGroup(&group);
    EXPECT_TRUE(Drawn().empty());
}
TEST_F(CardsRenderTest, APileDrawsItsSideForAllButTheTopCardThenTheTopTwo)
{
    // The deck-side model of the data folder, with its side and back pictures here.
    ASSERT_EQ(system(("cp Data/Deck/0180.dat '" + g_dir + "/'").c_str()), 0);
    WritePng(g_dir + "/side.png", 150);
    ASSERT_TRUE(engine->LoadCardBack(TestGame()));
    ASSERT_TRUE(engine->LoadDeckSide(TestGame(), 0.029f, 0.0406f, 0.01f));
    const PlatTextureHandle back = Handle(engine->GetBackTexture());

    CardGroup pile;
    SetupGroup(pile, "Deck", CARDS_ALIGN_PILE);
    // The three cards lie face down and their faces are never loaded; the pile needs only the back
    // and side pictures.
    for (int rank = 1; rank <= 3; rank++)
        ASSERT_TRUE(pile.AddCard(0, CARDS_SUIT_HEARTS, (_CardsRank)rank, 0, 1));
    Drawn();
    engine->RenderCardGroup(&pile);
    std::vector<PlatTextureHandle> drawn = Drawn();
    // The side model's four sides and its top (the back), then two backs.
    ASSERT_GE(drawn.size(), 3u);
    // Only the end of the list is fixed exactly, since the number of draws for the side depends on
    // the model file.
    EXPECT_EQ(std::vector<PlatTextureHandle>(drawn.end() - 2, drawn.end()),
              (std::vector<PlatTextureHandle>{back, back}));
    EXPECT_GE(drawn.size() - 2, 1u);
    EXPECT_FLOAT_EQ(pile.stack_height, 3 * 0.1f) << "restored after the side";

    // The side on its own is scaled to the stack's height.
    pile.num_cards = 2;
    // The count was changed directly, so the height has to be worked out again: two cards at 0.1
    // each.
    pile.UpdateStackHeight();
    engine->RenderPileSide(&pile);
    // Element [2][2] is the depth scale of the last world matrix, which must equal the stack
    // height of 0.2.
    EXPECT_NEAR(PlatNullRenderGetRecord()->transforms[PLAT_TRANSFORM_WORLD].m[2][2], 2 * 0.1f, 1e-5f);

    // Two cards: no side; none: nothing without a marker.
    Drawn();
    engine->RenderCardGroup(&pile);
    EXPECT_EQ(Drawn(), (std::vector<PlatTextureHandle>{back, back}));
    pile.num_cards = 0;
    engine->RenderCardGroup(&pile);
    EXPECT_TRUE(Drawn().empty());
}
} // namespace
