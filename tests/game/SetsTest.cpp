// Board sets without a device: the set files, the list, the standard
// pictures and the colour pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngTga.h"
#include "Game.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Sets.h"
#include "UserInfo.h"

namespace
{
// Checks the set files and the list made from them in a temporary home folder, then the passes
// that colour an image. A test writes .brd files into the user's folder, calls
// UpdateSetsListDesktop to list them, puts a position in Number() and calls LoadCurrentSet, after
// which GetCurrentSet shows the result. The nine built-in sets hold positions 0 to 8, so a single
// user file is found at 9. Refusals are seen through return values and the engine's log, which
// SetUp clears.
class SetsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/sets_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        // By the XDG convention this variable would outrank HOME and lead the files out of the
        // temporary folder.
        unsetenv("XDG_DATA_HOME");
        // The folder kept from an earlier test is forgotten before the new one is set up, and HOME
        // must already point to the new place by then.
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        DebugResetForTests();
        EngMainResetForTests();
        game = new Game(&program, nullptr, -1);
        sets = game->GetSets();
        // A null name asks for the folder itself. The result is copied into dir before the second
        // call below, so it does not matter whether that call reuses the text.
        const char* d = sets->GetDirOrFileNameDesktop(nullptr, true, 1);
        ASSERT_NE(d, nullptr);
        dir = d;
        // The game builds paths with backslashes, which the file streams here would take as part
        // of a name.
        for (char& c : dir)
            if (c == '\\') c = '/';
        // Root 0 made too, so both roots are listed.
        sets->GetDirOrFileNameDesktop(nullptr, true, 0);
    }
    void TearDown() override
    {
        delete game;
        std::string command = "rm -rf '" + home + "'";
        EXPECT_EQ(0, system(command.c_str()));
        // The remembered folder has just been removed, so the next test must not find it.
        PrefFolderResetForTests();
    }
    std::string PathOf(const std::string& name) { return dir + "/" + name + ".brd"; }
    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the game reads it. Binary mode keeps the line ends as given.
        std::ofstream(PathOf(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name)
    {
        // A file that cannot be opened gives an empty string.
        std::ifstream in(PathOf(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A reference to the game's own set number; writing it selects a set but does not load it.
    EngInt16& Number() { return *sets->GetCurrentSetNumDesktop(); }

    // A member of the fixture, so it outlives the game, which TearDown deletes and which holds its
    // address.
    Program program;
    Game* game = nullptr;
    Sets* sets = nullptr;
    std::string home, dir;
};

TEST_F(SetsTest, AUserSetFileFillsOnlyTheFieldsItHoldsAndTheRestComeFromTheFirstSet)
{
    // The lines end in three ways, with LF, CR LF and CR CR LF, to show that stray carriage
    // returns do not get into the values.
    Write("Mine", "TABLE_TYPE: 2\nTABLE_FILENAME: /pictures/oak.png\r\n  TABLE_SHAPE: 3\r\r\nTABLE_LIT: 0\n");
    ASSERT_EQ(10, sets->UpdateSetsListDesktop());
    Number() = 9;
    ASSERT_TRUE(sets->LoadCurrentSet());
    const _BoardSet* s = sets->GetCurrentSet();
    EXPECT_EQ(2, s->table_type);
    EXPECT_STREQ("/pictures/oak.png", s->table_filename);
    EXPECT_EQ(0, s->table_lit);
    // The number line with leading blanks is not taken.
    EXPECT_EQ(sets_built_in[0].table_shape, s->table_shape);
    // Neither field is named in the file, so both show the values of the first built-in set.
    EXPECT_STREQ("Wood & Velvet 1", s->table_std_tex);
    EXPECT_FLOAT_EQ(0.168f, s->bg_col_1[1]);
}

TEST_F(SetsTest, TooLongTextValuesAreCutToTheirFieldAndLogged)
{
    Write("Long", "BG_FILENAME: " + std::string(580, 'a') + "\nTABLE_STD_TEX: " + std::string(100, 'b') + "\n");
    sets->UpdateSetsListDesktop();
    Number() = 9;
    ASSERT_TRUE(sets->LoadCurrentSet());
    // 511 characters and the terminator fill a field of 512 bytes; the picture name below has 64
    // bytes and keeps 63 characters.
    EXPECT_EQ(511u, strlen(sets->GetCurrentSet()->bg_filename));
    EXPECT_EQ(63u, strlen(sets->GetCurrentSet()->table_std_tex));
    EXPECT_TRUE(EngLogHasError("cut to 511"));
}

TEST_F(SetsTest, NumbersThatAreNoColourKeepTheFirstSetsValuesAndAreLoggedOnce)
{
    const _BoardSet& first = sets_built_in[0];
    // Each row holds a line with one bad number, the field it aims at and the value expected to
    // stay. The addresses are taken once before the loop, so they rely on LoadCurrentSet filling
    // the same _BoardSet in place.
    const struct
    {
        const char* line;
        const float* field;
        const float* kept;
    } rows[] = {
        {"BG_COL_1: nan 0.5 0.5", &sets->GetCurrentSet()->bg_col_1[0], &first.bg_col_1[0]},
        {"BG_COL_2: 0.5 inf 0.5", &sets->GetCurrentSet()->bg_col_2[1], &first.bg_col_2[1]},
        {"TABLE_COL_1: 0.5 0.5 1e300", &sets->GetCurrentSet()->table_col_1[2], &first.table_col_1[2]},
        {"TABLE_COL_2: -inf 0 0", &sets->GetCurrentSet()->table_col_2[0], &first.table_col_2[0]},
        {"TABLE_COL_1: 1.5 0 0", &sets->GetCurrentSet()->table_col_1[0], &first.table_col_1[0]},
        {"TABLE_COL_2: 0 -0.25 0", &sets->GetCurrentSet()->table_col_2[1], &first.table_col_2[1]},
        {"TABLE_EXTRA_SIZE: 1e300 0", &sets->GetCurrentSet()->table_extra_size[0], &first.table_extra_size[0]},
        {"TABLE_EXTRA_SIZE: 0 nan", &sets->GetCurrentSet()->table_extra_size[1], &first.table_extra_size[1]},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.line);
        // Two good lines follow the bad one, which shows that a refused number does not end the
        // reading of the file.
        Write("Odd", std::string(row.line) + "\r\nTABLE_GRADIENT_TYPE: 5\r\nBG_GRADIENT_TYPE: 4\r\n");
        sets->UpdateSetsListDesktop();
        Number() = 9;
        // Cleared after the list is made, so the single error counted below comes from this load.
        DebugResetForTests();
        ASSERT_TRUE(sets->LoadCurrentSet());
        // An exact comparison works because the value is copied, not calculated. It would also
        // catch a stored nan, which equals nothing, not even itself.
        EXPECT_EQ(*row.kept, *row.field);
        EXPECT_EQ(5, sets->GetCurrentSet()->table_gradient_type);
        EXPECT_EQ(1, EngLogErrorCount()) << EngLogErrorRecords();
        EXPECT_TRUE(EngLogHasError("out of range"));
        // The picture passes take the set as it is.
        EngTga image;
        ASSERT_TRUE(image.CreateWithColour(256, 256, 32, 0.5f, 0.5f, 0.5f, 1.0f));
        // The flag picks the fields to colour by: false the table's, true the background's. The
        // file gave them gradients 5 and 4.
        EXPECT_TRUE(sets->BoardApplyColourToData(false, &image));
        EXPECT_TRUE(sets->BoardApplyColourToData(true, &image));
    }
    // Whole colours and a large table at the ends of their ranges are kept.
    Write("Odd", "BG_COL_1: 0 1 0.25\nTABLE_EXTRA_SIZE: 2.5 -1\n");
    DebugResetForTests();
    // The file was rewritten under the same name, so its position is still 9 and the list need not
    // be made again.
    ASSERT_TRUE(sets->LoadCurrentSet());
    EXPECT_EQ(1.0f, sets->GetCurrentSet()->bg_col_1[1]);
    // An extra size may go above 1, unlike a colour: 1.5 was refused as a colour above, while 2.5
    // is kept here.
    EXPECT_EQ(2.5f, sets->GetCurrentSet()->table_extra_size[0]);
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
}

TEST_F(SetsTest, StandardPicturesByNameWithTheOlderWoodNameAndUnknownNamesFallingBackToPlain)
{
    EXPECT_EQ(16, sets->GetStandardTextureNumDesktop("Wood"));
    EXPECT_EQ(26, sets->GetStandardTextureNumDesktop("Wood & Velvet 1"));
    // No name and an unknown name both give picture 0, but only the unknown one is logged. The log
    // is therefore checked before "Marble" is tried.
    EXPECT_EQ(0, sets->GetStandardTextureNumDesktop(""));
    EXPECT_FALSE(EngLogHasError("Unknown name"));
    EXPECT_EQ(0, sets->GetStandardTextureNumDesktop("Marble"));
    EXPECT_TRUE(EngLogHasError("Unknown name <Marble>"));
    // The older name leads to the file Wood1.jpg. The path really has two backslashes before the
    // file name.
    EXPECT_STREQ("Data\\Boards\\\\Wood1.jpg", sets->GetStandardTextureFileNameDesktop("Wood"));
}

TEST_F(SetsTest, TheListKeepsFiftySetsSkipsEmptyAndOverlongNamesAndIsSorted)
{
    // This makes a file called just ".brd", whose set name is empty.
    Write("", "");
    Write(std::string(64, 'n'), "");
    // 63 characters is the longest name accepted; the 64 above are one too many.
    Write(std::string(63, 'm'), "");
    for (int i = 0; i < 45; i++)
    {
        char name[16];
        snprintf(name, sizeof(name), "Set %02d", i);
        Write(name, "");
    }
    std::ofstream(dir + "/notes.txt") << "x";
    // Nine built-in sets, the long m name and 45 numbered ones would make 55. The list stops at
    // 50, so Set 00 to Set 39 stay and the last five drop out.
    EXPECT_EQ(50, sets->UpdateSetsListDesktop());
    EXPECT_STREQ("Default Board 9", sets->GetSetName(8));
    // Sorted without case: the m's come before "Set".
    EXPECT_EQ(9, sets->FindSetByName(std::string(63, 'm').c_str()));
    EXPECT_STREQ("Set 00", sets->GetSetName(10));
    EXPECT_STREQ("Set 39", sets->GetSetName(49));
    EXPECT_EQ(-1, sets->FindSetByName(std::string(64, 'n').c_str()));
    EXPECT_EQ(-1, sets->FindSetByName("Set 40"));
    // The text file is passed over because it does not end in .brd.
    EXPECT_EQ(-1, sets->FindSetByName("notes"));
}

TEST_F(SetsTest, ANumberPastTheEndFallsBackToTheLastSetAndDeletingShowsTheFollowingOne)
{
    Write("A", "TABLE_SHAPE: 1\n");
    Write("B", "TABLE_SHAPE: 2\n");
    Write("C", "TABLE_SHAPE: 3\n");
    Number() = 40;
    EXPECT_EQ(12, sets->UpdateSetsListDesktop());
    // Positions 9, 10 and 11 hold A, B and C, so 40 becomes 11. The shape of 3 below shows that
    // updating the list also loaded the set.
    EXPECT_EQ(11, Number());
    EXPECT_EQ(3, sets->GetCurrentSet()->table_shape);

    Number() = 3;
    sets->DeleteCurrentSet();
    // Position 3 is a built-in set, so nothing is deleted and the number stays.
    EXPECT_EQ(3, Number());
    EXPECT_EQ(12, sets->GetNumSets());

    Number() = 9;
    sets->DeleteCurrentSet();
    EXPECT_FALSE(std::ifstream(PathOf("A")).good());
    EXPECT_EQ(11, sets->GetNumSets());
    // B has moved up into A's place, so the unchanged number now means B, and its shape of 2 is
    // already loaded.
    EXPECT_EQ(9, Number());
    EXPECT_EQ(2, sets->GetCurrentSet()->table_shape);

    // Deleting the last set shows the new last one.
    Number() = 10;
    sets->DeleteCurrentSet();
    // C was at position 10, the end of the list. With it gone the number steps back to 9, which is
    // B.
    EXPECT_EQ(9, Number());
    EXPECT_EQ(2, sets->GetCurrentSet()->table_shape);
}

TEST_F(SetsTest, CreatingKeepsAnExistingFileAndAWriteAndReadGiveBackTheSet)
{
    Write("Kept", "TABLE_SHAPE: 7\n");
    // The result tells three cases apart: 255 when the file exists, 1 when it was made and, in the
    // test of refused names below, 0 for a bad name.
    EXPECT_EQ(255, sets->CreateNewSet("Kept"));
    EXPECT_EQ("TABLE_SHAPE: 7\n", Read("Kept"));
    EXPECT_EQ(1, sets->CreateNewSet("Fresh"));
    const std::string fresh = Read("Fresh");
    // Finding the text at position 0 means the file begins with it. Empty texts are written too,
    // and colours get three decimals.
    EXPECT_EQ(0u, fresh.find("BG_TYPE: 0\r\nBG_FILENAME: \r\nBG_STD_TEX: \r\nBG_COL_1: 0.077 0.168 0.125\r\n"));
    EXPECT_NE(std::string::npos, fresh.find("\r\nTABLE_EXTRA_SIZE: 0.000 0.000\r\nTABLE_LIT: 1\r\n"));

    // A copy, so the built-in table itself stays as it is.
    _BoardSet set = sets_built_in[8];
    set.table_col_1[0] = 0.1234f;
    set.bg_tiling[0] = 3;
    snprintf(set.bg_filename, sizeof(set.bg_filename), "%s", "/home/me/pictures/a b.jpg");
    ASSERT_TRUE(sets->SaveSetToFile("Round", &set));
    sets->UpdateSetsListDesktop();
    // The position is looked up by name, since it depends on what else is in the folder.
    Number() = (EngInt16)sets->FindSetByName("Round");
    ASSERT_TRUE(sets->LoadCurrentSet());
    const _BoardSet* back = sets->GetCurrentSet();
    // 0.1234 was written as 0.123, so a set read back matches only to three decimals.
    EXPECT_NEAR(0.123f, back->table_col_1[0], 1e-6);
    EXPECT_NEAR(0.665f, back->table_extra_size[0], 1e-6);
    EXPECT_NEAR(0.090f, back->table_extra_size[1], 1e-6);
    EXPECT_EQ(3, back->bg_tiling[0]);
    // The blank inside the path survives, so a value runs to the end of its line.
    EXPECT_STREQ("/home/me/pictures/a b.jpg", back->bg_filename);
    EXPECT_STREQ("Wood Table", back->table_std_tex);
    EXPECT_EQ(1, back->table_lit);
}

TEST_F(SetsTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    // The names try a step up, both kinds of slash, a control character and the parent folder by
    // itself.
    for (const char* name : {"../up", "a/b", "a\\b", "tab\there", ".."})
    {
        EXPECT_EQ(nullptr, sets->GetDirOrFileNameDesktop(name, false, 1)) << name;
        EXPECT_EQ(0, sets->CreateNewSet(name)) << name;
    }
    EXPECT_EQ(nullptr, sets->GetDirOrFileNameDesktop(std::string(64, 'x').c_str(), false, 1));
    EXPECT_TRUE(EngLogHasError("Invalid name <../up>"));
    // A dot or a blank inside a name is allowed; the refusals above are not about dots as such.
    EXPECT_NE(nullptr, sets->GetDirOrFileNameDesktop("My table. Green", false, 1));
}

TEST_F(SetsTest, BuiltInSetsCannotBeSavedOrDeleted)
{
    Number() = 4;
    EXPECT_FALSE(sets->SaveCurrentSet());
    sets->DeleteCurrentSet();
    // Making the list again confirms that neither call added or removed a set.
    EXPECT_EQ(9, sets->UpdateSetsListDesktop());
    EXPECT_EQ(4, Number());
    EXPECT_STREQ("Green Felt", sets->GetCurrentSet()->table_std_tex);
}

// The colour pass on a 256 x 256 image whose pixels are given by a function.
struct ColourCase
{
    int gradient;
    float c1, c2;
};

TEST_F(SetsTest, TheColourPassTintsByGradient)
{
    EngTga image;
    ASSERT_TRUE(image.CreateWithColour(256, 256, 32, 0.5f, 0.5f, 0.5f, 1.0f));
    // Column x holds grey level x with an alpha of 0x80, so column 17 is 0x80111111. That gives an
    // expected value for each column.
    for (int i = 0; i < 256 * 256; i++)
        image.m_data[i] = 0x80000000u | (EngUInt32)((i % 256) * 0x010101u);
    _BoardSet* s = sets->GetCurrentSet();

    // A colour of 0.5 leaves the picture as it was (within a step of rounding).
    s->table_gradient_type = 1;
    s->table_col_1[0] = s->table_col_1[1] = s->table_col_1[2] = 0.5f;
    ASSERT_TRUE(sets->BoardApplyColourToData(false, &image));
    for (int x = 0; x < 256; x += 17)
    {
        const int got = (int)(image.m_data[5 * 256 + x] & 0xff);
        EXPECT_NEAR(x, got, 2) << x;
        // The alpha byte must come through the pass unchanged.
        EXPECT_EQ(0x80u, image.m_data[5 * 256 + x] >> 24);
    }

    // Gradient 2: colour 2 on row 0, colour 1 on the last row. Grey 128
    // pixels show the colour itself.
    for (int i = 0; i < 256 * 256; i++)
        image.m_data[i] = 0xff808080u;
    s->table_gradient_type = 2;
    // Colour 1 is pure red and colour 2 pure blue, so the two ends of the gradient cannot be
    // confused.
    s->table_col_1[0] = 1.0f, s->table_col_1[1] = 0.0f, s->table_col_1[2] = 0.0f;
    s->table_col_2[0] = 0.0f, s->table_col_2[1] = 0.0f, s->table_col_2[2] = 1.0f;
    ASSERT_TRUE(sets->BoardApplyColourToData(false, &image));
    // Pixels are laid out as alpha, red, green, blue from the high byte down, so this is full
    // blue. The results fit twice the picture times the colour, cut at 255: 128 * 1.0 * 2 is 256
    // and becomes 255.
    EXPECT_EQ(0xff0000ffu, image.m_data[0]);
    EXPECT_EQ(0xffff0000u, image.m_data[255 * 256 + 100]);

    // Gradient 0 leaves it; small images are refused.
    const EngUInt32 before = image.m_data[300];
    s->table_gradient_type = 0;
    // Having nothing to do counts as success, unlike the small image below, which returns false.
    EXPECT_TRUE(sets->BoardApplyColourToData(false, &image));
    EXPECT_EQ(before, image.m_data[300]);
    EngTga small;
    ASSERT_TRUE(small.Create(128, 128, 32));
    EXPECT_FALSE(sets->BoardApplyColourToData(false, &small));
}

TEST_F(SetsTest, FillingTheViewportIsNotForTheDesktop)
{
    // Both calls belong to other platforms and answer with a logged error. The count of 1 also
    // shows that SetUp itself logged none.
    sets->BoardSetDimensionsToFillViewport(0);
    EXPECT_EQ(1, EngLogErrorCount());
    sets->UpdateSetsListMobile();
    EXPECT_TRUE(EngLogHasError("Should not be called."));
}
} // namespace
