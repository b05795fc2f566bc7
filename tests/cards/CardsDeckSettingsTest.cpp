// A deck's settings file: reading over the defaults, the key rules, the held
// ranges, writing user decks only, the round trip and the records' bytes.
#include <clocale>
#include <cmath>
#include <cstring>

#include "ReplaceTemporary.h"
#include "DecksTestSupport.h"

namespace
{
class DeckSettingsTest : public DecksTest
{
  protected:
    // Gives deck 0, Classic, with an empty settings file, and deck 1, the user deck Mine. There is
    // no deck 2, which the failure test uses.
    void SetUp() override
    {
        DecksTest::SetUp();
        MakeStandardElements();
        Write(settings + "/Classic.dat", "");
        MakeUserDeck(0, "Mine");
        ASSERT_TRUE(SetPaths());
        ASSERT_EQ(DeckNames(), (std::vector<std::string>{"Classic", "Mine"}));
    }
    std::string UserFile() const { return UserRoot(0) + "/Mine/Settings.dat"; }
    // Replaces the whole file and loads it again, so each call starts from the defaults and
    // nothing from an earlier text remains.
    bool LoadStandard(const std::string& text)
    {
        Write(settings + "/Classic.dat", text);
        return engine->DecksLoadDeckSettings(0);
    }
    // The record is fetched from the engine on each call, so a check made after another load sees
    // the new values.
    const _McgSettings& Mcg() { return *engine->DecksGetMcgSettings(); }
    const _DgSettings& Dg() { return *engine->DecksGetDgSettings(); }
    // Compares the byte forms, because padding inside the structs may hold leftover values, while
    // the byte form writes its gaps as zero.
    bool McgIsDefault()
    {
        EngUInt8 a[DECKS_MCG_SETTINGS_BYTES], b[DECKS_MCG_SETTINGS_BYTES];
        DecksMcgSettingsToBytes(&Mcg(), a);
        DecksMcgSettingsToBytes(&g_mcg_default_settings, b);
        return memcmp(a, b, sizeof(a)) == 0;
    }
};
} // namespace

TEST_F(DeckSettingsTest, MissingKeysKeepTheirDefaults)
{
    // An empty file is a valid one: loading succeeds and every value is the default.
    EXPECT_TRUE(LoadStandard(""));
    EXPECT_TRUE(McgIsDefault());
    EXPECT_EQ(Dg().default_kings, 0);

    // Lines may end in CRLF or in a bare LF, and a line without a known key is skipped without
    // failing the load. The keys that are not in the text are checked against their defaults
    // below.
    EXPECT_TRUE(LoadStandard("MCG_RANKS_ON: 2\r\nMCG_SIDE_PIPS_X: 0.25\nnonsense line\r\n"));
    EXPECT_EQ(Mcg().ranks_on, 2);
    EXPECT_FLOAT_EQ(Mcg().side_pips_x, 0.25f);
    EXPECT_FLOAT_EQ(Mcg().court_cards_height, 0.742f);
    EXPECT_FLOAT_EQ(Mcg().hearts_col[1], 0.3f);
    EXPECT_EQ(Mcg().side_pips_on, 2);
}

TEST_F(DeckSettingsTest, EachLineIsMatchedByItsKey)
{
    struct Case
    {
        const char* line;
        float base[3];
        int use_base;
    };
    // The defaults are 1 1 1 for the colour and 0 for its use. MCG_USE_BASE_COL must not be taken
    // for MCG_BASE_COL, nor the other way round. Leading blanks stop an MCG key from matching,
    // while a missing blank after the colon or an extra carriage return does no harm.
    const Case cases[] = {
        {"MCG_USE_BASE_COL: 1", {1, 1, 1}, 1},
        {"MCG_BASE_COL: 0.5 0.5 0.5", {0.5f, 0.5f, 0.5f}, 0},
        {"MCG_BASE_COL: 0.5 0.25", {1, 1, 1}, 0}, // incomplete: left alone
        {"  MCG_BASE_COL: 0.5 0.5 0.5", {1, 1, 1}, 0},
        {"  MCG_USE_BASE_COL: 1", {1, 1, 1}, 0},
        {"MCG_BASE_COL:0.2 0.3 0.4\r\r\n", {0.2f, 0.3f, 0.4f}, 0},
    };
    for (const Case& c : cases)
    {
        // A line that is ignored is no failure, so the load succeeds for each row.
        EXPECT_TRUE(LoadStandard(c.line));
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(Mcg().base_col[i], c.base[i]) << c.line;
        EXPECT_EQ(Mcg().use_base_col, c.use_base) << c.line;
    }
}

TEST_F(DeckSettingsTest, NameKeysTakeExactNamesOfTheirList)
{
    struct Case
    {
        const char* line;
        int kings;
    };
    // "None" holds index 0 of the courts, so Classic is 1. Case counts, and an unknown or empty
    // name ends at 0. Unlike the MCG keys above, a name key still matches after leading blanks.
    const Case cases[] = {
        {"DG_DEFAULT_KINGS_STR: Classic", 1}, {"DG_DEFAULT_KINGS_STR: None", 0}, {"DG_DEFAULT_KINGS_STR: classic", 0},
        {"DG_DEFAULT_KINGS_STR: Unknown", 0}, {"DG_DEFAULT_KINGS_STR: ", 0},     {"  DG_DEFAULT_KINGS_STR: Classic", 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(LoadStandard(c.line));
        EXPECT_EQ(Dg().default_kings, c.kings) << c.line;
    }
    // The suits have no built-in first entry, so "Type 1" is index 0 there. The queens take index
    // 1 and the kings keep 0, as each court has a key of its own.
    EXPECT_TRUE(LoadStandard("DG_DEFAULT_SUITS_STR: Type 1\r\nDG_DEFAULT_QUEENS_STR: Classic\r\n"));
    EXPECT_EQ(Dg().default_suits, 0);
    EXPECT_EQ(Dg().default_queens, 1);
    EXPECT_EQ(Dg().default_kings, 0);
}

TEST_F(DeckSettingsTest, ValuesThatBecomePixelSizesAreHeldInRange)
{
    // Finite values are moved to the nearest limit: 7 becomes 2, -2 and -1 become 0, and 1e30
    // becomes 4. Infinity has no useful nearest limit and gives the default 0.5, and nan gives 1.
    // The 3.5 is within range and stays.
    EXPECT_TRUE(LoadStandard("MCG_NUM_ACES_PICS: 3\r\nMCG_RANKS_ON: 7\r\nMCG_SIDE_PIPS_ON: -2\r\n"
                             "MCG_RANK_W: nan\r\nMCG_RANK_H: 1e30\r\nMCG_MAIN_PIP_W: -1\r\n"
                             "MCG_COURT_CARDS_WIDTH: inf\r\nMCG_SIDE_PIPS_W: 3.5\r\n"));
    // The number of ace pictures is not a plain range: 3 becomes 4, while 1 is kept further down.
    EXPECT_EQ(Mcg().num_aces_pics, 4);
    EXPECT_EQ(Mcg().ranks_on, 2);
    EXPECT_EQ(Mcg().side_pips_on, 0);
    EXPECT_FLOAT_EQ(Mcg().rank_w, 1.0f);
    EXPECT_FLOAT_EQ(Mcg().rank_h, 4.0f);
    EXPECT_FLOAT_EQ(Mcg().main_pip_w, 0.0f);
    EXPECT_FLOAT_EQ(Mcg().court_cards_width, 0.5f);
    EXPECT_FLOAT_EQ(Mcg().side_pips_w, 3.5f);
    bool noted = false;
    // The correction is looked for among all messages by part of its text, so what stands before
    // or after it does not matter.
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find("MCG_NUM_ACES_PICS 3 out of range") != std::string::npos) noted = true;
    EXPECT_TRUE(noted);

    EXPECT_TRUE(LoadStandard("MCG_NUM_ACES_PICS: 1\r\n"));
    EXPECT_EQ(Mcg().num_aces_pics, 1);
}

TEST_F(DeckSettingsTest, AFailedReadLeavesTheDefaults)
{
    // Loads a value other than the default first, so that the failed load below can be seen to
    // reset the records.
    EXPECT_TRUE(LoadStandard("MCG_RANKS_ON: 2\r\n"));
    EXPECT_FALSE(engine->DecksLoadDeckSettings(1)); // the user deck has no file yet
    // The text stops at the bracket, so the path that follows is not compared.
    EXPECT_TRUE(EngLogHasError("Settings file does not exist <"));
    EXPECT_TRUE(McgIsDefault());
    // Only decks 0 and 1 exist, so 2 is the first invalid number.
    EXPECT_FALSE(engine->DecksLoadDeckSettings(2));
    EXPECT_TRUE(EngLogHasError("Invalid deck num 2"));
}

TEST_F(DeckSettingsTest, AStandardDeckIsNeverWritten)
{
    // A save would write the full set of keys, so a file that still holds this single line was not
    // touched.
    Write(settings + "/Classic.dat", "MCG_RANKS_ON: 2\r\n");
    EXPECT_FALSE(engine->DecksSaveDeckSettings(0));
    EXPECT_TRUE(EngLogHasError("Cannot change standard deck (0)"));
    EXPECT_EQ(Read(settings + "/Classic.dat"), "MCG_RANKS_ON: 2\r\n");
}

TEST_F(DeckSettingsTest, AWrittenFileReadsBackTheSameRecords)
{
    // These are references to the engine's own records, so each assignment below changes what the
    // save will write.
    _McgSettings& mcg = *engine->DecksGetMcgSettings();
    _DgSettings& dg = *engine->DecksGetDgSettings();
    // Has one decimal more than the file keeps. Five are written, so 0.123456 comes back as
    // 0.12346 and 0.333333 as 0.33333.
    mcg.fade_level = 0.123456f;
    mcg.use_base_col = 1;
    mcg.base_col[1] = 0.25f;
    mcg.court_cards_mirrored = 1;
    mcg.add_pips_to_court_cards = -1;
    mcg.num_aces_pics = 4;
    mcg.aces_center_pip_shift[0] = 0.5f; // no key: comes back at its default
    mcg.clubs_col[2] = 0.75f;
    // Has no key in the file either, so it comes back as its default 1.
    mcg.reserved[0] = 7;
    mcg.side_pips_on = 3;
    mcg.main_pips_y = 0.333333f;
    // The type is a plain number and not an index into a list of names, so 5 survives the round
    // trip.
    dg.kings_type = 5;
    dg.default_kings = 1;
    dg.default_queens = 9; // outside the list: written as "???", read back as 0
    dg.default_suits = 0;
    dg.aces_have_center_pip = 1;
    // Copied by value before the load, because mcg refers to the live record that the load
    // overwrites. The lines after it change just the fields that the file cannot carry exactly.
    _McgSettings expected_mcg = mcg;
    expected_mcg.fade_level = 0.12346f;
    expected_mcg.main_pips_y = 0.33333f;
    expected_mcg.aces_center_pip_shift[0] = 0;
    expected_mcg.reserved[0] = 1;
    _DgSettings expected_dg = dg;
    expected_dg.default_queens = 0;

    ASSERT_TRUE(engine->DecksSaveDeckSettings(1));
    std::string text = Read(UserFile());
    EXPECT_NE(text.find("DG_DEFAULT_QUEENS_STR: ???\r\n"), std::string::npos);
    // A negative flag has to be written with its sign and not as 255.
    EXPECT_NE(text.find("MCG_ADD_PIPS_TO_COURT_CARDS: -1\r\n"), std::string::npos);
    // No temporary file may remain beside the settings file once the save is done.
    EXPECT_FALSE(HasReplaceTemporary(UserFile()));

    ASSERT_TRUE(engine->DecksLoadDeckSettings(1));
    EngUInt8 got[DECKS_MCG_SETTINGS_BYTES], want[DECKS_MCG_SETTINGS_BYTES];
    DecksMcgSettingsToBytes(&Mcg(), got);
    DecksMcgSettingsToBytes(&expected_mcg, want);
    // Compares byte by byte so that a failure names the offset. This asks for exact floats: the
    // text 0.12346 has to read back to the very bits of the literal.
    for (int i = 0; i < DECKS_MCG_SETTINGS_BYTES; i++)
        EXPECT_EQ(got[i], want[i]) << "byte " << i;
    EngUInt8 got_dg[DECKS_DG_SETTINGS_BYTES], want_dg[DECKS_DG_SETTINGS_BYTES];
    DecksDgSettingsToBytes(&Dg(), got_dg);
    DecksDgSettingsToBytes(&expected_dg, want_dg);
    EXPECT_EQ(memcmp(got_dg, want_dg, sizeof(got_dg)), 0);
}

// Builds a German locale for the test when the system has its sources; the
// file must not change with it.
TEST_F(DeckSettingsTest, ADefaultsFileIsWrittenInTheCLocalesForm)
{
    // The locale is built inside the test's own folder, and LOCPATH points the C library at it, so
    // nothing has to be installed on the system.
    std::string locales = root + "/locales";
    MakeDir(locales);
    std::string command = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
    bool german = system(command.c_str()) == 0;
    ScopedEnv path("LOCPATH", german ? locales.c_str() : nullptr);
    // The flag turns false again if the C library refuses the locale. The checks of the file then
    // still run, under whatever locale is active.
    if (german) german = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    char buffer[32];
    // Proves that the decimal comma is really in force; without that the checks of the file would
    // say nothing about the locale.
    snprintf(buffer, sizeof(buffer), "%.1f", 0.5);
    if (german)
    {
        EXPECT_EQ(std::string(buffer), "0,5");
    }

    ASSERT_TRUE(engine->DecksSaveDeckSettings(1));
    std::string text = Read(UserFile());
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. It fixes the order of the first keys as well as their form.
    EXPECT_EQ(text.rfind("MCG_FADE_LEVEL: 0.00000\r\nMCG_USE_BASE_COL: 0\r\nMCG_BASE_COL: 1.00000 1.00000 1.00000\r\n"
                         "MCG_COURT_CARDS_MIRRORED: 0\r\nMCG_COURT_CARDS_WIDTH: 0.50000\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("MCG_HEARTS_COL: 1.00000 0.30000 0.20000\r\n"), std::string::npos);
    EXPECT_NE(text.find("DG_DEFAULT_ACES_STR: Use Suits\r\n"), std::string::npos);
    EXPECT_NE(text.find("DG_DEFAULT_KINGS_STR: None\r\nDG_ACES_HAVE_CENTER_PIP: 0\r\n"), std::string::npos);
    int lines = 0;
    // Steps over both characters of each line end before searching on. A colour takes one line for
    // its three numbers, so the count is of keys and not of values.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        lines++;
    EXPECT_EQ(lines, 56);

    // Reading must not follow the locale either. Under a decimal comma the usual number functions
    // stop at the point and would read 1.25 as 1.
    Write(UserFile(), "MCG_RANK_W: 1.25\r\nMCG_HEARTS_COL: 0.5 0.25 0.125\r\n");
    ASSERT_TRUE(engine->DecksLoadDeckSettings(1));
    EXPECT_FLOAT_EQ(Mcg().rank_w, 1.25f);
    EXPECT_FLOAT_EQ(Mcg().hearts_col[2], 0.125f);
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    setlocale(LC_ALL, "C");
}

// The shipped standard decks: deck 1, a new profile's deck, is the everyday one,
// and every deck names the standard elements.
TEST_F(DecksTest, TheShippedStandardDecksNameTheStandardElements)
{
    MakeStandardElements();
    // The settings come from the program's own data folder, while the element pictures are those
    // the fixture makes. The names in the shipped files therefore have to match the fixture's
    // names.
    ASSERT_TRUE(engine->DecksSetPaths("Data\\DeckSettings", elements.c_str(), nullptr, deck_gen.c_str()));
    ASSERT_GE(engine->DecksGetNumStandardDecks(), 2);
    EXPECT_EQ(std::string(engine->DecksGetDeckNameDesktop(1)), "Classic");
    for (int deck = 0; deck < engine->DecksGetNumStandardDecks(); deck++)
    {
        // Empties the log so that the error count at the end of the loop belongs to this deck
        // alone.
        DebugResetForTests();
        ASSERT_TRUE(engine->DecksLoadDeckSettings(deck));
        const _DgSettings& dg = *engine->DecksGetDgSettings();
        // Compares names and not indices, since an index depends on which pictures are in the
        // folder and on how they are sorted.
        EXPECT_EQ(std::string(CardsDecksGetShapesTypeName(dg.default_shape)), "Normal");
        EXPECT_EQ(std::string(CardsDecksGetBasesTypeName(dg.default_base)), "Plain");
        EXPECT_EQ(std::string(CardsDecksGetSuitsTypeName(dg.default_suits)), "Type 1");
        EXPECT_EQ(std::string(CardsDecksGetRanksTypeName(dg.default_ranks)), "Type 1");
        EXPECT_EQ(std::string(CardsDecksGetAcesTypeName(dg.default_aces)), "Use Suits");
        for (EngInt32 court : {dg.default_jacks, dg.default_queens, dg.default_kings})
            EXPECT_EQ(std::string(CardsDecksGetCourtsTypeName(court)), "Classic");
        const _McgSettings& mcg = *engine->DecksGetMcgSettings();
        // The default is 1, so each shipped file has to set this value itself.
        EXPECT_EQ(mcg.ranks_on, 2);
        EXPECT_EQ(memcmp(mcg.hearts_col, g_mcg_default_settings.hearts_col, sizeof(mcg.hearts_col)), 0);
        EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    }
    // Deck 1 is a standard deck, so the save is refused and the shipped file stays as it is.
    EXPECT_FALSE(engine->DecksSaveDeckSettings(1));
}

// Works on the records alone and needs no engine. The offsets are written out as numbers so that a
// moved, added or resized field fails here.
TEST(DeckSettingsRecords, FieldsSitAtTheirPublishedOffsets)
{
    EngUInt8 bytes[DECKS_MCG_SETTINGS_BYTES];
    DecksMcgSettingsToBytes(&g_mcg_default_settings, bytes);
    // Copies the four bytes out, because a float or an int may not be read through a pointer into
    // a byte array at any offset.
    auto float_at = [&](int offset)
    {
        float value;
        memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto int_at = [&](int offset)
    {
        EngInt32 value;
        memcpy(&value, bytes + offset, 4);
        return value;
    };
    EXPECT_EQ(float_at(8), 1.0f);    // base colour
    EXPECT_EQ(float_at(24), 0.742f); // court cards height
    EXPECT_EQ(bytes[38], 1);         // pips on court cards
    EXPECT_EQ(float_at(40), 0.1f);   // court pips x
    // Each colour is three floats, 12 bytes. Hearts start at 80, diamonds at 92, spades at 104 and
    // clubs at 116, so the green of hearts is at 84 and the blue of clubs at 124.
    EXPECT_EQ(float_at(84), 0.3f);   // hearts green
    EXPECT_EQ(float_at(92), 0.23f);  // diamonds red
    EXPECT_EQ(float_at(104), 0.1f);  // spades red
    EXPECT_EQ(float_at(124), 0.43f); // clubs blue
    EXPECT_EQ(bytes[128], 1);        // reserved
    EXPECT_EQ(bytes[129], 1);
    EXPECT_EQ(int_at(132), 1);       // ranks on
    EXPECT_EQ(float_at(140), 0.05f); // rank y
    EXPECT_EQ(int_at(156), 1);       // main pips on
    EXPECT_EQ(float_at(168), 0.85f); // main pips w
    EXPECT_EQ(int_at(184), 2);       // side pips on
    EXPECT_EQ(float_at(200), 1.0f);  // side pips h
    // These are gap bytes between fields. The OR is 0 only if each of them is 0, which lets whole
    // records be compared with memcmp.
    EXPECT_EQ(bytes[5] | bytes[6] | bytes[7] | bytes[39] | bytes[153], 0);

    // Left without values on purpose of the check: a field that the reader does not fill could
    // show up as a difference in the second set of bytes.
    _McgSettings back;
    DecksMcgSettingsFromBytes(bytes, &back);
    EngUInt8 again[DECKS_MCG_SETTINGS_BYTES];
    DecksMcgSettingsToBytes(&back, again);
    EXPECT_EQ(memcmp(bytes, again, sizeof(bytes)), 0);

    _DgSettings dg = {};
    // Four different bytes show the order: the lowest, 4, comes first at 56 and the highest, 1,
    // last at 59, which is little-endian.
    dg.default_jacks = 0x01020304;
    dg.aces_have_center_pip = 1;
    EngUInt8 dg_bytes[DECKS_DG_SETTINGS_BYTES];
    DecksDgSettingsToBytes(&dg, dg_bytes);
    EXPECT_EQ(dg_bytes[56], 4);
    EXPECT_EQ(dg_bytes[59], 1);
    EXPECT_EQ(dg_bytes[60], 1);
    _DgSettings dg_back;
    DecksDgSettingsFromBytes(dg_bytes, &dg_back);
    EXPECT_EQ(dg_back.default_jacks, 0x01020304);
}
