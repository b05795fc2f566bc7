// Printing a deck: the print screen and its controls, the sheets' geometry and
// order read back from the JPEG files, the colour mode, cache and table deck
// restored on every way out, the output folder, and the failures. The whole
// program runs on the null renderer in a home folder of its own with a
// Desktop; a quick generator writes small plain faces where the real one
// would take long.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "Cards.h"
#include "CardsGenerate.h"
#include "CribScreens.h"
#include "DecksManage.h"
#include "LoadCards.h"
#include "MWinDesktop.h"
#include "EngTga.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "PrintScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "UserInfo.h"

namespace
{
// A JPEG file as libjpeg reads it.
struct Jpeg
{
    // The fields up to the densities describe the file's header, while rgb holds the decoded
    // picture: three bytes a pixel, rows from the top, no padding between rows.
    int width = 0, height = 0, components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int density_unit = 0, x_density = 0, y_density = 0;
    std::vector<unsigned char> rgb;

    // The pixel at x, y as one number per channel.
    std::vector<int> At(int x, int y) const
    {
        // The cast to size_t comes first so that the product is not worked out in int. In a sheet
        // 2480 wide, pixel 144, 197 starts at byte (197 * 2480 + 144) * 3 = 1466112. Nothing is
        // range-checked here, so the caller must know the picture's size first.
        const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The manager must stay the first member: libjpeg hands back a pointer to it, and OnJpegError
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegError
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. Jumping back
// into ReadJpeg turns a broken file into a failed check instead of the end of the test run.
void OnJpegError(j_common_ptr info)
{
    longjmp(((JpegError*)info->err)->jump, 1);
}

// False means that the file could not be opened or that libjpeg reported a fatal error. In the
// second case out may already be partly filled.
bool ReadJpeg(const std::string& path, Jpeg* out)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info;
    JpegError error;
    // The error manager goes in before jpeg_create_decompress, because creating the object can
    // itself raise an error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // setjmp gives 0 when first called and 1 after OnJpegError's longjmp, so this branch is the
    // shared clean-up for a failure in any libjpeg call below.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // These are taken from the header as the file stores them. The colour space asked for below
    // changes the decoded output, not these values.
    out->space = info.jpeg_color_space;
    out->components = info.num_components;
    out->density_unit = info.density_unit;
    out->x_density = info.X_density;
    out->y_density = info.Y_density;
    // Asking for RGB output fixes three bytes a pixel, which the buffer size and Jpeg::At rely on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The output size is settled by jpeg_start_decompress, so it is read after that call.
    out->width = (int)info.output_width;
    out->height = (int)info.output_height;
    out->rgb.resize((size_t)out->width * out->height * 3);
    // jpeg_read_scanlines moves output_scanline on by the rows it delivered, which both ends the
    // loop and picks the next row's place in the buffer.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = &out->rgb[(size_t)info.output_scanline * out->width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    return true;
}

// The quick generator's faces: one plain colour per card that tells its suit
// and rank, and a back of its own colour.
const char k_ranks[] = "a23456789tjqk";
// A suit's number is its index here, and a rank's number is its index in k_ranks plus one. Suit 2
// with rank 13 makes "kd", and suit 0 with rank 1 makes "ah".
const char k_suits[] = "hsdc";
std::vector<int> FaceColour(int suit, int rank)
{
    // Suits lie 60 apart in red and ranks 18 apart in green, well beyond the tolerance of 6 in
    // Near, so a misplaced card cannot pass for another. The king of diamonds (2, 13) becomes 140,
    // 244, 128, and the highest values, 200 and 244, still fit a byte.
    return {20 + 60 * suit, 10 + 18 * rank, 128};
}
// The blue of 220 keeps the back apart from the faces, which all have 128 there.
const std::vector<int> k_back_colour = {200, 40, 220};
const std::vector<int> k_white = {255, 255, 255};

// What the quick generator saw, and what it leaves out.
struct QuickGeneratorLog
{
    // The generator hook takes nothing but the Cards object, so the tests reach it through this
    // one global. The fields skip and fail are set by a test before the job; the others are
    // written by QuickGenerate. SetUp resets them all.
    int runs = 0;
    bool four_colours = false;
    int texture_size = 0;
    int blur_passes = 0;
    std::string shape, base, cache;
    std::string skip;  // a card whose face it does not write
    bool fail = false; // fails once it has seen what it was given
} g_quick;

bool WriteFace(const std::string& path, const std::vector<int>& colour)
{
    EngTga face;
    // The colour goes in as fractions of 255, with full alpha. A face that cannot be created is
    // not saved, and either failure gives false.
    return face.CreateWithColour(48, 64, 32, colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, 1.0f) &&
           face.SaveToFile(path.c_str());
}

// Takes the place of the card generator during a print job. It notes the settings the job gave the
// Cards object, then writes 52 faces and a back into that object's cache folder. It returns 1 on
// success and -1 on failure.
EngInt8 QuickGenerate(Cards* cards)
{
    g_quick.runs++;
    g_quick.four_colours = cards->DecksGetUseFourColours();
    g_quick.texture_size = cards->GenerateGetCardTextureSize();
    g_quick.blur_passes = cards->GenerateGetBlurPasses();
    g_quick.shape = cards->GenerateGetElementFilename(CARDS_ELEMENT_SHAPE, false);
    g_quick.base = cards->GenerateGetElementFilename(CARDS_ELEMENT_BASE, false);
    g_quick.cache = cards->GenerateGetGeneratedCardsPath();
    // The failure comes after the settings are noted, so a test can check what the job asked for
    // without waiting for sheets.
    if (g_quick.fail) return -1;
    for (int suit = 0; suit < 4; suit++)
        for (int rank = 1; rank <= 13; rank++)
        {
            // The braces build a string of two characters. Rank 10 takes k_ranks[9], so the ten of
            // hearts is "th".
            std::string name = {k_ranks[rank - 1], k_suits[suit]};
            // A skipped face does not make the generator fail: it still returns 1, and the gap
            // shows up later, when the job needs that card.
            if (name == g_quick.skip) continue;
            if (!WriteFace(g_quick.cache + "/" + name + ".tga", FaceColour(suit, rank))) return -1;
        }
    return WriteFace(g_quick.cache + "/ba.tga", k_back_colour) ? 1 : -1;
}

// JPEG is lossy, so a channel may be off by up to 6 either way: a wanted 128 accepts 122 to 134.
bool Near(const std::vector<int>& got, const std::vector<int>& want)
{
    for (size_t i = 0; i < 3; i++)
        if (got[i] < want[i] - 6 || got[i] > want[i] + 6) return false;
    return true;
}

std::string Text(const std::vector<int>& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

// Builds a whole program for each test in a fresh temporary home and takes it down again. Derived
// fixtures vary the set-up through the two virtual functions, which works because they are called
// from SetUp and not from a constructor.
class PrintTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/print_XXXXXX";
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        // Both environment guards are in place before the program is created, and TearDown drops
        // them after the program is gone.
        home_env = std::make_unique<ProgramHome>(home);
        config_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
        desktop = home + "/Desktop";
        out = desktop + "/Brindlewood Cribbage Printing";
        if (DesktopIsAFolder())
            mkdir(desktop.c_str(), 0700);
        else
            std::ofstream(desktop) << "not a folder";
        g_quick = QuickGeneratorLog();
        // The hook is global to the process, so it is set for each test and cleared again in
        // TearDown. A null hook leaves the job with the card engine's own generator.
        PrintSetGenerateCardsHook(UseRealGenerator() ? nullptr : QuickGenerate);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        cards = game->GetCards();
        RunFrames(*program, 1);
        options = game->GetUserOptions();
        SkipPlayerTypeQuestion(game);
        RunFrames(*program, 1);
        print = game->GetScreens()->GetCardsScreens()->GetPrintCC();
        // This is the folder for the print job's own faces. The tests look for it after a job to
        // see that it was removed.
        cache = Slashed(PrefFolderGetSubFolder("PrintDeckGen", 0)) + "/PrintDeck";
    }
    // The program is shut down and destroyed before the module state is reset, and the home folder
    // is deleted last, when nothing of the program is left to use it.
    void TearDown() override
    {
        PrintSetGenerateCardsHook(nullptr);
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        config_env.reset();
        home_env.reset();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }
    virtual bool DesktopIsAFolder() const { return true; }
    virtual bool UseRealGenerator() const { return false; }

    void OpenScreen()
    {
        game->GetScreens()->GotoScreen(PRINT_SCREEN_ID, nullptr);
        RunFrames(*program, 1);
    }
    // Paths from the program may hold backslashes, which stat would take as part of a file name on
    // this platform.
    static std::string Slashed(std::string path)
    {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    // True for a folder as well as for a file.
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    std::string PopupTexts() { return PopupTitlesAndTexts(mwin); }
    // An unreadable sheet is recorded as a failure but the test goes on with whatever was read, so
    // callers assert the width and height before they ask for a pixel.
    Jpeg Sheet(const std::string& name)
    {
        Jpeg jpeg;
        EXPECT_TRUE(ReadJpeg(out + "/" + name, &jpeg)) << name;
        return jpeg;
    }

    std::string home, desktop, out, cache;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<ScopedEnv> config_env;
    std::unique_ptr<Program> program;
    // These plain pointers are reached through the program and not owned here, so they must not be
    // used once TearDown has destroyed it.
    Game* game = nullptr;
    MWin* mwin = nullptr;
    Cards* cards = nullptr;
    _UserOptions* options = nullptr;
    PrintCC* print = nullptr;
};

// The position matters: 0 is the sheet of backs, and sheet s from 1 to 6 holds the front places
// from (s - 1) * 9 on.
const char* const k_sheets[] = {"Card Backs.jpg",    "Card Fronts 1.jpg", "Card Fronts 2.jpg", "Card Fronts 3.jpg",
                                "Card Fronts 4.jpg", "Card Fronts 5.jpg", "Card Fronts 6.jpg"};
} // namespace

TEST_F(PrintTest, SheetsHoldTheDeckInOrderOnA4PagesOrAsTheBareBlock)
{
    // The block is three cells of 732 by three of 1039, so 2196 by 3117. Centred on a page of 2480
    // by 3508 it starts at (2480 - 2196) / 2 = 142 and (3508 - 3117) / 2 = 195, rounded down. Size
    // 1 is the block alone, starting at 0, 0.
    const struct
    {
        int size, width, height, x, y;
    } pages[] = {{0, 2480, 3508, 142, 195}, {1, 2196, 3117, 0, 0}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.size);
        options->PrintOptions.ImagesSize = (EngUInt8)page.size;
        // The job runs to its end inside this call, so its popup and files can be checked straight
        // away without running frames.
        print->DoCreateFiles();
        EXPECT_EQ(PopupTexts(), "The files for printing were created in the folder \"Brindlewood Cribbage Printing\" "
                                "on your desktop.|OK|");
        mwin->PopupTurnOff();
        EXPECT_FALSE(Exists(cache));

        for (int s = 0; s < 7; s++)
        {
            SCOPED_TRACE(k_sheets[s]);
            Jpeg jpeg = Sheet(k_sheets[s]);
            // The size must be right before any pixel is read, since the positions below are
            // worked out from it.
            ASSERT_EQ(jpeg.width, page.width);
            ASSERT_EQ(jpeg.height, page.height);
            EXPECT_EQ(jpeg.components, 3);
            EXPECT_EQ(jpeg.space, JCS_YCbCr); // colour, as every RGB JPEG is stored
            EXPECT_EQ(jpeg.density_unit, 1);  // dots per inch
            EXPECT_EQ(jpeg.x_density, 300);
            EXPECT_EQ(jpeg.y_density, 300);
            // Every cell: its first and last pixels inside, and the margin beyond the block white.
            for (int cell = 0; cell < 9; cell++)
            {
                std::vector<int> want = k_back_colour;
                if (s > 0)
                {
                    // Six sheets of nine give 54 places for 52 cards, so places 13 and 40 stay
                    // white. Sheet 5, cell 3 is place 39, which is card 38: suit 2, rank 13, the
                    // king of diamonds. The last place, 53, is card 51, the king of clubs.
                    const int place = (s - 1) * 9 + cell;
                    // Hearts, a gap, spades, diamonds, a gap, clubs.
                    const int order = place < 13    ? place
                                      : place == 13 ? -1
                                      : place < 40  ? place - 1
                                      : place == 40 ? -1
                                                    : place - 2;
                    want = order < 0 ? k_white : FaceColour(order / 13, order % 13 + 1);
                }
                // Cells run left to right, then down. On the A4 page cell 5 is column 2 of row 1,
                // so it starts at 142 + 1464 = 1606 and 195 + 1039 = 1234.
                const int x = page.x + (cell % 3) * 732, y = page.y + (cell / 3) * 1039;
                EXPECT_PRED2(Near, jpeg.At(x + 2, y + 2), want)
                    << "cell " << cell << " " << Text(jpeg.At(x + 2, y + 2));
                // 729 and 1036 are the third pixels from the right and bottom edges, matching the
                // 2, 2 of the first check. Testing near both corners catches a card that is
                // shifted or does not fill its cell.
                EXPECT_PRED2(Near, jpeg.At(x + 729, y + 1036), want) << "cell " << cell;
            }
            // The bare block has no margin, and three pixels before its start would lie outside
            // the picture.
            if (page.x > 0)
            {
                EXPECT_PRED2(Near, jpeg.At(page.x - 3, page.y - 3), k_white);
                EXPECT_PRED2(Near, jpeg.At(page.x + 2196 + 2, page.y + 3117 + 2), k_white);
            }
        }
    }
    // One run for each page size: since the cache is removed after a job, the second job has to
    // make its faces again.
    EXPECT_EQ(g_quick.runs, 2);
    EXPECT_EQ(g_quick.texture_size, 1024); // print size
    EXPECT_NE(g_quick.cache.find("PrintDeckGen"), std::string::npos) << g_quick.cache;
}

TEST_F(PrintTest, AFourColourTablePrintsTwoColoursAndGetsItsFourColoursBack)
{
    options->DeckOptions.FourColour = 1;
    // The table deck has to exist in four colours before printing, otherwise there would be no
    // state for the job to restore.
    ASSERT_GE(game->GetLoadCards()->GenerateDeckIfNeeded(0, 0, 1), 0);
    ASSERT_TRUE(cards->DecksGetUseFourColours());
    const std::string table_cache = cards->GenerateGetGeneratedCardsPath();
    ASSERT_NE(table_cache.find("4Cols"), std::string::npos) << table_cache;

    print->DoCreateFiles();
    // The count started at zero in SetUp, so a single run shows that neither making the table deck
    // nor restoring it went through the print hook.
    EXPECT_EQ(g_quick.runs, 1);
    EXPECT_FALSE(g_quick.four_colours);
    EXPECT_TRUE(cards->DecksGetUseFourColours());
    // The table's generator is back at its own cache and size, with the faces there.
    EXPECT_EQ(cards->GenerateGetGeneratedCardsPath(), table_cache);
    EXPECT_NE(cards->GenerateGetCardTextureSize(), 1024);
    EXPECT_TRUE(Exists(Slashed(table_cache) + "/ah.tga"));
    EXPECT_FALSE(Exists(cache));
}

TEST_F(PrintTest, AFaceMissingDuringTheJobEndsItAfterTheSheetsBeforeAndCleansUp)
{
    // This is card 38 at place 39, cell 3 of that sheet, so the job has already placed some cards
    // on it when the face turns out to be missing.
    g_quick.skip = "kd"; // on sheet 5
    const std::string table_cache = cards->GenerateGetGeneratedCardsPath();
    print->DoCreateFiles();
    EXPECT_EQ(PopupTexts(), "ERROR|Problem generating deck|OK|");
    // Index 4 is "Card Fronts 4.jpg": the backs and the first four front sheets stay on disk,
    // while the sheet being filled and the one after it are not written.
    for (int s = 0; s < 7; s++)
        EXPECT_EQ(Exists(out + "/" + k_sheets[s]), s <= 4) << k_sheets[s];
    EXPECT_FALSE(Exists(cache));
    EXPECT_EQ(cards->GenerateGetGeneratedCardsPath(), table_cache);
    EXPECT_NE(cards->GenerateGetCardTextureSize(), 1024);
}

TEST_F(PrintTest, OutputFolderNamesDropTheTitlesApostrophes)
{
    const struct
    {
        const char* title;
        const char* name;
    } cases[] = {{"Brindlewood Cribbage", "Brindlewood Cribbage Printing"},
                 {"Brindlewood's Cribbage", "Brindlewoods Cribbage Printing"},
                 {"'Crib' 'n' Peg'", "Crib n Peg Printing"}};
    for (const auto& c : cases)
    {
        char name[PRINT_FOLDER_NAME_SIZE];
        ASSERT_TRUE(PrintMakeOutputFolderName(c.title, name, sizeof(name)));
        EXPECT_STREQ(name, c.name);
    }
    // The full name has 29 characters and needs 30 bytes with its end mark, so ten bytes must give
    // false and not a shortened name.
    char small[10];
    EXPECT_FALSE(PrintMakeOutputFolderName("Brindlewood Cribbage", small, sizeof(small)));
}

TEST_F(PrintTest, PrintBackgroundsReplaceTheShapeAndOnlyAStandardBaseAndBlurAddsAPass)
{
    ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
    DecksRefreshDeckList(game);
    const int mine = DecksFindDeckByName(game, "Mine");
    ASSERT_GE(mine, 0);
    // The deck's base type is changed in its settings file on disk, which gives one deck with a
    // base of its own to set against the standard deck.
    const std::string settings = Slashed(cards->DecksGetUserDecksDirectory("Mine", 0, 1)) + "/Settings.dat";
    {
        std::ifstream in(settings);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("DG_BASE_TYPE: 0");
        // The replacement below needs a valid position, so a settings file without this text stops
        // the test here.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, strlen("DG_BASE_TYPE: 0"), "DG_BASE_TYPE: 1");
        // The temporary stream is destroyed at the end of this statement, so the new text is
        // written out and closed before a job reads it.
        std::ofstream(settings) << text;
    }
    const int standard = DecksGetCurrentDeckNum(game);
    // The quick generator still notes the paths and sizes, then returns -1. That is why each case
    // below expects the error popup.
    g_quick.fail = true; // no sheets needed
    // The blur choice goes along: one pass at print size.
    const struct
    {
        // Background 0 keeps the deck's own shape and base. Backgrounds 1 and 2 both bring in the
        // print shape, but the base changes just for the standard deck; the deck named Mine keeps
        // its own base in all three cases.
        int deck, background, blur;
        const char *shape, *base;
    } cases[] = {{standard, 0, 0, "Normal Shape", "Plain Base"}, {standard, 1, 1, "Print Shape", "Print Base"},
                 {standard, 2, 0, "Print Shape", "Print2 Base"}, {mine, 0, 1, "Normal Shape", "Mine/Base"},
                 {mine, 1, 0, "Print Shape", "Mine/Base"},       {mine, 2, 0, "Print Shape", "Mine/Base"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.deck) + " " + std::to_string(c.background));
        options->DeckOptions.Deck = (EngInt16)c.deck;
        options->PrintOptions.CardShape = (EngUInt8)c.background;
        options->PrintOptions.BlurCards = (EngUInt8)c.blur;
        print->DoCreateFiles();
        // The noted paths are changed in place, because a wanted text such as "Mine/Base" would
        // not match one with backslashes.
        for (std::string* path : {&g_quick.shape, &g_quick.base})
            for (char& ch : *path)
                if (ch == '\\') ch = '/';
        EXPECT_NE(g_quick.shape.find(c.shape), std::string::npos) << g_quick.shape;
        EXPECT_NE(g_quick.base.find(c.base), std::string::npos) << g_quick.base;
        EXPECT_EQ(g_quick.texture_size, 1024);
        EXPECT_EQ(g_quick.blur_passes, c.blur);
        EXPECT_EQ(PopupTexts(), "ERROR|Problem generating deck|OK|");
        mwin->PopupTurnOff();
    }
}

// Puts a plain file where the desktop folder should be, so the output folder cannot be created
// inside it.
class PrintOnAFileDesktopTest : public PrintTest
{
  protected:
    bool DesktopIsAFolder() const override { return false; }
};

TEST_F(PrintOnAFileDesktopTest, ADesktopThatIsAFileFailsTheJobAndNothingIsWrittenElsewhere)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    print->DoCreateFiles();
    EXPECT_EQ(PopupTexts(), "ERROR|Problem generating deck|OK|");
    // The job has to give up before generating: with no folder for the sheets, the slow step is
    // never started.
    EXPECT_EQ(g_quick.runs, 0);
    // No sheet anywhere: not in the home, not where the program runs.
    std::string found = "find '" + home + "' '" + cwd + "' -maxdepth 3 -name '*.jpg' -newer '" + desktop + "'";
    FILE* pipe = popen(found.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[1024];
    std::string lines;
    // fgets may return part of a long line, so the pieces are simply joined; any output at all
    // fails the check.
    while (fgets(line, sizeof(line), pipe))
        lines += line;
    pclose(pipe);
    EXPECT_EQ(lines, "");
    EXPECT_FALSE(Exists(std::string(cwd) + "/Brindlewood Cribbage Printing"));
}

TEST_F(PrintTest, TheScreenBindsThePrintOptionsAndExplainsThem)
{
    OpenScreen();
    ASSERT_EQ(mwin->GetCurrentScreen(), PRINT_SCREEN_ID);
    ASSERT_NE(print->GetWindow(), nullptr);
    EXPECT_STREQ(print->GetWindow()->GetTitleText(), "Print Card Deck");
    MWinButton* shape = print->GetButton(PRINT_CARD_SHAPE);
    MWinButton* size = print->GetButton(PRINT_IMAGES_SIZE);
    MWinButton* blur = print->GetButton(PRINT_BLUR_CARDS);
    ASSERT_TRUE(shape && size && blur);
    EXPECT_STREQ(shape->ListGetStringAtPos(2), "Print Background 2");
    EXPECT_STREQ(print->GetButton(PRINT_CARD_SHAPE_TEXT)->GetTextP(), "Background");
    EXPECT_NE(std::string(print->GetButton(PRINT_INFO)->GetTextP()).find("300 dots per inch"), std::string::npos);

    // The controls are moved through their own setters, and the options are read back with no
    // frame in between, so the values must arrive during these calls.
    shape->ListSetPos(2, 1);
    size->ChoiceSetSel(1, 1);
    blur->ChoiceSetSel(1, 1);
    EXPECT_EQ(options->PrintOptions.CardShape, 2);
    EXPECT_EQ(options->PrintOptions.ImagesSize, 1);
    EXPECT_EQ(options->PrintOptions.BlurCards, 1);

    const struct
    {
        int member;
        const char* popup;
    } infos[] = {{PRINT_CARD_SHAPE_INFO, "Cards Background|"},
                 {PRINT_IMAGES_SIZE_INFO, "Images Size|"},
                 {PRINT_BLUR_INFO, "Apply Blur|"}};
    for (const auto& info : infos)
    {
        // The callback is called directly with the info button, as a press would do, so no mouse
        // position is needed.
        EXPECT_EQ(print->ButtonsCallback(print->GetButton(info.member), nullptr), 1);
        // rfind from position 0 can match at the very start alone, which makes this a test of the
        // popup's title and leaves its longer text open.
        EXPECT_EQ(PopupTexts().rfind(info.popup, 0), 0u) << PopupTexts();
        mwin->PopupTurnOff();
    }
    // Opening the screen, changing its options and reading the explanations must not start a print
    // job.
    EXPECT_EQ(g_quick.runs, 0);

    // Back goes where the screen was opened from.
    EXPECT_EQ(print->ButtonsCallback(print->GetWindow()->GetHideButton(), nullptr), 1);
    RunFrames(*program, 1);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
}

TEST_F(PrintTest, ADeckOutsideTheListLeavesTheScreenAtOnceWithoutAWord)
{
    // The valid deck numbers run from 0 to the count less one, so these are the nearest bad values
    // on either side.
    for (int deck : {-1, (int)DecksGetNumDecks(game, false)})
    {
        options->DeckOptions.Deck = (EngInt16)deck;
        OpenScreen();
        // OpenScreen has already run one frame; this second one lets the change back to the main
        // screen finish before it is checked.
        RunFrames(*program, 1);
        EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << deck;
        EXPECT_FALSE(mwin->IsPopupOn());
    }
}

namespace
{
// Runs the same fixture with a null hook, so the faces come from the card engine, with real
// artwork and rounded corners.
class PrintWithTheRealGeneratorTest : public PrintTest
{
  protected:
    bool UseRealGenerator() const override { return true; }
};
} // namespace

// The default deck as the player gets it: seven sheets of cards made by the
// card engine itself, kept under CRIBBAGE_SCREENSHOT_DIR for a look.
TEST_F(PrintWithTheRealGeneratorTest, TheDefaultDeckMakesSevenA4Sheets)
{
    print->DoCreateFiles();
    EXPECT_NE(PopupTexts().find("were created"), std::string::npos) << PopupTexts();
    // Null when the variable is not set; the sheets are then checked but not copied before
    // TearDown deletes the home folder.
    const char* keep = getenv("CRIBBAGE_SCREENSHOT_DIR");
    for (const char* name : k_sheets)
    {
        SCOPED_TRACE(name);
        Jpeg jpeg = Sheet(name);
        ASSERT_EQ(jpeg.width, 2480);
        ASSERT_EQ(jpeg.height, 3508);
        // White margins, and white where a card's rounded corner leaves its
        // cell clear; the card itself is not white.
        EXPECT_PRED2(Near, jpeg.At(60, 60), k_white);
        EXPECT_PRED2(Near, jpeg.At(2440, 3460), k_white);
        EXPECT_PRED2(Near, jpeg.At(142 + 2, 195 + 2), k_white);
        // 519 is half the cell height of 1039, so this point lies 20 pixels in from the left edge
        // at mid-height, well away from the rounded corners and on the card itself.
        EXPECT_FALSE(Near(jpeg.At(142 + 20, 195 + 519), k_white)) << Text(jpeg.At(142 + 20, 195 + 519));
        if (keep)
        {
            EXPECT_EQ(0, system(("cp '" + out + "/" + name + "' '" + keep + "/'").c_str()));
        }
    }
    EXPECT_FALSE(Exists(cache));
}
