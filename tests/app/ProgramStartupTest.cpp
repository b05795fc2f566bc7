/*
 * Checks what happens between the command line and a running game: the weekly check, the loading
 * of the settings, the choice to show the settings dialog, the saving and the log's banner. The
 * display settings module answers as scripted and records its calls as lines of text, so a test
 * sets the answers, runs the checks and compares the record. Later tests go through InitCB to see
 * the game made and deleted and the texture choices applied. The last one reads web page addresses
 * from the environment and needs no program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "Cards.h"
#include "Game.h"
#include "LoadCards.h"
#include "MainConstants.h"
#include "Program.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "Sets.h"

namespace
{
class ProgramStartupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
    }
    void TearDown() override
    {
        ResolutionResetForTests();
        EngMainResetForTests();
        DebugResetForTests();
    }
    std::string Calls() { return ResolutionGetCallsForTests(); }
    // One program object at a time: each records the thread it starts on.
    char Check(const char* command_line)
    {
        // The main module is reset on both sides of the program's life, and the inner block makes
        // sure that the object is gone before the second reset.
        EngMainResetForTests();
        char result;
        {
            Program program;
            result = program.DoStartupChecks(command_line);
        }
        EngMainResetForTests();
        return result;
    }
};

TEST_F(ProgramStartupTest, OnlyTheExactWordForcesTheDialog)
{
    // The comparison is exact: lower case, a trailing space or a leading slash all fail to force
    // the dialog. The scripted settings do not ask for it themselves, so a dialog in the record
    // comes from the word alone.
    struct
    {
        const char* command_line;
        bool dialog;
    } cases[] = {{"CONFIGURATION", true},
                 {"configuration", false},
                 {"CONFIGURATION ", false},
                 {"/CONFIGURATION", false},
                 {"", false},
                 {nullptr, false}};
    for (const auto& c : cases)
    {
        // This clears the calls of the row before as well as the answers; otherwise an earlier
        // dialog would still be found.
        ResolutionResetForTests();
        EXPECT_EQ(Check(c.command_line), 1);
        EXPECT_EQ(Calls().find("Dialog") != std::string::npos, c.dialog) << (c.command_line ? c.command_line : "null");
    }
}

TEST_F(ProgramStartupTest, TheSettingsDecideWhetherTheDialogShows)
{
    // The dialog shows when loading fails, when the flag is set, or when the file's version is too
    // far from the game's 4.210. A tenth of a percent of that is about 0.0042: 4.2 is off by 0.010
    // and brings the dialog, 4.213 is off by 0.003 and does not. A version of -1 does not bring
    // it.
    struct
    {
        bool load;
        float version;
        char flag;
        bool dialog;
    } cases[] = {{false, -1.0f, 0, true},
                 {true, -1.0f, 1, true},
                 {true, 4.2f, 0, true},
                 {true, 4.213f, 0, false}, // within 0.1 %
                 {true, -1.0f, 0, false}};
    for (const auto& c : cases)
    {
        ResolutionResetForTests();
        ResolutionSetAnswersForTests(c.load, c.version, c.flag, false, 1);
        EXPECT_EQ(Check(nullptr), 1);
        // The whole record is compared, so the order counts too: the weekly check precedes the
        // loading, and the dialog comes before the save.
        std::string expected =
            c.dialog ? "WeeklyCheck\nLoad\nDialog\nSave 1\nLog -1\n" : "WeeklyCheck\nLoad\nSave 1\nLog -1\n";
        EXPECT_EQ(Calls(), expected) << c.load << " " << c.version << " " << (int)c.flag;
    }
}

TEST_F(ProgramStartupTest, TheSavedFlagIsSetWhileMemoryKeepsThePlayersChoice)
{
    EXPECT_EQ(Check(nullptr), 1);
    EXPECT_NE(Calls().find("Save 1"), std::string::npos);
    // The save was made with 1, yet the value in memory is still the 0 that was loaded.
    EXPECT_EQ(ResolutionGetSettings()->StartupWindow, 0);
}

TEST_F(ProgramStartupTest, AClosedDialogOrTheWeeklyCheckStopQuietly)
{
    // The last answer, -1, is the closed dialog. The settings would not show it, so the command
    // line has to.
    ResolutionSetAnswersForTests(true, -1.0f, 0, false, -1);
    EXPECT_EQ(Check("CONFIGURATION"), -1);
    EXPECT_EQ(Calls().find("Save"), std::string::npos);

    ResolutionResetForTests();
    // The flag asks for the dialog here, but the weekly check stops the start before the settings
    // are even loaded. That is why the record ends after one line and the flag in memory stays 0.
    ResolutionSetAnswersForTests(true, -1.0f, 1, true, 1);
    EngMainResetForTests();
    {
        Program program;
        EXPECT_EQ(program.InitCB(nullptr), -1);
        EXPECT_EQ(program.GetGame(), nullptr);
        // The shut-down hook has to cope with a start that never made a game.
        program.ShutdownCB();
    }
    EXPECT_EQ(Calls(), "WeeklyCheck\n");
    EXPECT_EQ(ResolutionGetSettings()->StartupWindow, 0);
}

TEST_F(ProgramStartupTest, TheBannerNamesTheVersions)
{
    EXPECT_EQ(Check(nullptr), 1);
    std::vector<std::string> lines;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (DebugGetMessageCode(i) == DEBUG_MSG_RAW) lines.push_back(DebugGetMessage(i));
    const std::string dashes(75, '-');
    // An assertion that ends the test, because the loop below indexes the lines without a check of
    // its own.
    ASSERT_GE(lines.size(), 7u);
    const std::vector<std::string> expected = {
        "Brindlewood Cribbage", dashes, "Game Version:  4.210", "File Versions: 4.100 4.100 4.100 3.000", dashes,
        "Architecture: PC",     dashes};
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST_F(ProgramStartupTest, AStartMakesTheGameAndShutDownDeletesIt)
{
    Program program;
    ASSERT_EQ(program.InitCB(nullptr), 1);
    ASSERT_NE(program.GetGame(), nullptr);
    EXPECT_EQ(program.GetGame()->GetProgram(), &program);
    EXPECT_EQ(program.GetGame()->GetValue(), -1);
    program.ShutdownCB();
    EXPECT_EQ(program.GetGame(), nullptr);
    EXPECT_FALSE(EngLanguagesAreLoaded());
}

TEST_F(ProgramStartupTest, TheTextureChoicesSetTheSizeOfTheCardFacesAndTheBoard)
{
    // The settings as loaded here choose Low for both.
    Program program;
    ASSERT_EQ(program.InitCB(nullptr), 1);
    Game* game = program.GetGame();
    EXPECT_EQ(ResolutionGetSettings()->BoardTextures, 0);
    EXPECT_EQ(game->GetSets()->GetTextureQuality(), 0);
    // The faces are made at the size of the card choice as it stands.
    const struct
    {
        // Choices 0, 1 and 2 give 128, 256 and 512, and 3 stays at 512. Taking 2 before 1 shows
        // that the size can also go down again.
        unsigned char choice;
        int face_size;
    } rows[] = {{0, 128}, {2, 512}, {1, 256}, {3, 512}};
    for (const auto& row : rows)
    {
        ResolutionGetSettings()->CardTextures = row.choice;
        // A changed choice reaches the card faces through this call, so it is repeated for every
        // row.
        ASSERT_TRUE(game->GetLoadCards()->SetGenerateTextureQuality(0));
        EXPECT_EQ(game->GetCards()->GenerateGetCardTextureSize(), row.face_size) << (int)row.choice;
    }
    program.ShutdownCB();
    // Without the program's settings both are Medium.
    EXPECT_EQ(LoadCardsGetCardTextureQuality(), 1);
    EXPECT_EQ(LoadCardsGetBoardTextureQuality(), 1);
}

TEST(MainWebPageTest, OnlyTheHomePageAndTheForumHaveAddresses)
{
    unsetenv("CRIBBAGE_WEB_SITE");
    for (int page : {0, 1, 2, 3, -1})
        EXPECT_EQ(MainGetWebPageUrl(page), nullptr) << page;
    setenv("CRIBBAGE_WEB_SITE", "http://127.0.0.1:8080", 1);
    EXPECT_STREQ(MainGetWebPageUrl(1), "http://127.0.0.1:8080/cribbage/index.html");
    EXPECT_STREQ(MainGetWebPageUrl(2), "http://127.0.0.1:8080/cribbage/forums/index.html");
    for (int page : {0, 3, -1})
        EXPECT_EQ(MainGetWebPageUrl(page), nullptr) << page;
    // An address built on 600 characters is too long and gives null, not a shortened address.
    setenv("CRIBBAGE_WEB_SITE", std::string(600, 'x').c_str(), 1);
    EXPECT_EQ(MainGetWebPageUrl(1), nullptr);
    unsetenv("CRIBBAGE_WEB_SITE");
}
} // namespace
