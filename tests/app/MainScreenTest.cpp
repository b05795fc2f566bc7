// The main menu and the new-game dialog: the player-type presets, the rules a
// new game takes, the dialog's note, and the whole program from the menu to
// the table with a deal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "Account.h"
#include "CribScreens.h"
#include "EngBrowser.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "Game.h"
#include "GenClass.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PopupTexts.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "PrefFolder.h"
#include "Resolution.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserInfo.h"
#include "Various.h"

TEST(MainScreenTest, EachPlayerTypePresetsItsSpeedsAndSaysSo)
{
    // One row per player type with the values to be stored and the words the message uses for
    // them: a MugginsTime of 2 reads "long" and 1 "medium", a Dtr of 1 reads "enabled".
    const struct
    {
        int type;
        float count_speed;
        int game_speed, dtr, muggins_time;
        const char *speed, *runs, *time;
    } cases[] = {{0, 1.1f, 30, 0, 2, "slow", "turned off", "long"},
                 {1, 1.5f, 45, 0, 1, "medium", "turned off", "medium"},
                 {2, 2.4f, 60, 1, 1, "fast", "enabled", "medium"}};
    for (const auto& c : cases)
    {
        _UserOptions options{};
        options.MugginsTime = 0;
        MainCC::PresetForPlayerType(&options, c.type);
        EXPECT_FLOAT_EQ(options.CountSpeed, c.count_speed) << c.type;
        EXPECT_EQ(options.GameSpeed, c.game_speed) << c.type;
        EXPECT_EQ(options.Dtr, c.dtr) << c.type;
        EXPECT_EQ(options.MugginsTime, c.muggins_time) << c.type;
        EXPECT_EQ(options.ExperienceLevel, c.type);
        char text[256];
        ASSERT_TRUE(MainCC::FormatPlayerTypeMessage(&options, c.type, text, sizeof(text)));
        const std::string message = text;
        // The closing full stop is part of the search, so the word must end the sentence and a
        // longer one starting the same way does not match.
        EXPECT_NE(message.find(std::string("set to ") + c.speed + "."), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("have been ") + c.runs + "."), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("time is ") + c.time + "."), std::string::npos) << message;
    }
    // No answer changes nothing; a buffer too small gives no message.
    _UserOptions options{};
    // Type 3 lies past the three presets, so the zeroed options must stay as they are.
    MainCC::PresetForPlayerType(&options, 3);
    EXPECT_EQ(options.GameSpeed, 0);
    char small[40];
    EXPECT_FALSE(MainCC::FormatPlayerTypeMessage(&options, 0, small, sizeof(small)));
}

TEST(MainScreenTest, AChallengeSeedFixesTheRulesWhateverTheOptions)
{
    // With seed 0 the player's options count, and GameLength is turned round: 1 asks for the short
    // game and gives LongGame 0. With seed 12345 the game is long, with Muggins and level 1,
    // whichever options are set, so that everyone playing a challenge has the same rules.
    const struct
    {
        EngUInt32 seed;
        int short_game, muggins, level;
        int long_game, gen_muggins, gen_level, type;
    } cases[] = {{0, 1, 0, 0, 0, 0, 0, GAME_TYPE_SINGLE},
                 {0, 0, 1, 1, 1, 1, 1, GAME_TYPE_SINGLE},
                 {12345, 1, 0, 0, 1, 1, 1, GAME_TYPE_CHALLENGE},
                 {12345, 0, 1, 1, 1, 1, 1, GAME_TYPE_CHALLENGE}};
    for (const auto& c : cases)
    {
        auto gen = std::make_unique<_GenHeader>();
        _UserOptions options{};
        options.GameLength = (EngUInt8)c.short_game;
        options.MugginsOn = (EngUInt8)c.muggins;
        options.CompLevel = (EngUInt8)c.level;
        options.Dtr = 1;
        MainCC::CopyRulesIntoGen(static_cast<_Gen*>(gen.get()), &options, c.seed);
        EXPECT_EQ(gen->LongGame, c.long_game) << c.seed << " " << c.short_game;
        EXPECT_EQ(gen->Muggins, c.gen_muggins) << c.seed;
        EXPECT_EQ(gen->CompLevel, c.gen_level) << c.seed;
        EXPECT_EQ(gen->GameType, c.type) << c.seed;
        // Dtr is taken from the options even for a challenge; it is not among the rules a seed
        // fixes.
        EXPECT_EQ(gen->Dtr, 1);
    }
}

TEST(MainScreenTest, TheDialogsNoteFollowsTheLevelAndMuggins)
{
    // Level 0 gives the same note with and without Muggins. Level 1 needs a note only when Muggins
    // is on, and otherwise gets an empty string, not null.
    EXPECT_STREQ(GameCC::InfoTextFor(0, 0), "Note: The computer may forget to count some cards on the low A.I. level.");
    EXPECT_STREQ(GameCC::InfoTextFor(0, 1), GameCC::InfoTextFor(0, 0));
    EXPECT_STREQ(GameCC::InfoTextFor(1, 1),
                 "As the computer won't make mistakes on this A.I. level, you won't get to call Muggins.");
    EXPECT_STREQ(GameCC::InfoTextFor(1, 0), "");
}

TEST(MainScreenTest, TheHelpPagesLieOnTheEncyclopediaSite)
{
    char url[128];
    // The site is looked up anew on each call, so setting and clearing the variable here takes
    // effect at once. Choice 1 is the page about cribbage and 2 its rules.
    setenv("CRIBBAGE_ENCYCLOPEDIA_SITE", "http://127.0.0.1:9", 1);
    ASSERT_TRUE(MainCC::GetHelpPageUrl(2, url, sizeof(url)));
    EXPECT_STREQ(url, "http://127.0.0.1:9/wiki/Rules_of_cribbage");
    unsetenv("CRIBBAGE_ENCYCLOPEDIA_SITE");
    ASSERT_TRUE(MainCC::GetHelpPageUrl(1, url, sizeof(url)));
    EXPECT_STREQ(url, "https://en.wikipedia.org/wiki/Cribbage");
    // Choice 0 stands for no page, and a buffer of 10 bytes cannot hold the address; both report
    // failure.
    EXPECT_FALSE(MainCC::GetHelpPageUrl(0, url, sizeof(url)));
    EXPECT_FALSE(MainCC::GetHelpPageUrl(1, url, 10));
}

namespace
{
// Searches the messages the log still holds, old ones included. A test that may have logged the
// same text earlier has to call DebugResetMessages first.
bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

// The last address passed to the desktop's opener, empty when nothing was opened. RecordOpen
// reports success without starting a real browser.
std::string g_opened;
bool RecordOpen(const char* url, double)
{
    g_opened = url;
    return true;
}

// The whole program started on the null renderer, ticked until the stand-in
// player is loaded and the main menu shows.
class MainMenuFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A home of its own: the player made here stays out of other tests.
        home = std::make_unique<TempProgramHome>();
        ASSERT_FALSE(home->dir.empty());
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        // Init takes a writable char pointer, so the switch text is copied into a string first; an
        // empty one still gives a valid pointer to its terminator.
        std::string line = command_line;
        ASSERT_EQ(program->Init(nullptr, &line[0]), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        mwin = game->GetMWin();
        Frame();
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        // Both controllers belong to the game's screens and are borrowed here, so they are gone
        // once TearDown has reset the program.
        menu = game->GetScreens()->GetMainCC();
        dialog = game->GetScreens()->GetGameCC();
    }
    void TearDown() override
    {
        // The program is destroyed before the state it uses is reset, and the home folder goes
        // last because the program's files lie in it.
        program->Shutdown();
        program.reset();
        VariousSetOpenerForTests(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        home.reset();
    }
    void Frame() { RunFrames(*program, 1); }
    // A press as the toolkit reports it, then the frame after it.
    void Press(MWinCollectionController* controller, MWinButton* button)
    {
        ASSERT_NE(button, nullptr);
        controller->ButtonsCallback(button, nullptr);
        Frame();
    }
    // The argument is the popup's result, not the player type: result 0 is the Expert button and
    // leads to the presets of type 2. The message that may follow is closed as well, so the caller
    // gets a menu without a popup.
    void AnswerPlayerType(char result)
    {
        ASSERT_TRUE(mwin->IsPopupOn());
        mwin->PopupButtonPressed(result);
        Frame();
        if (mwin->IsPopupOn()) mwin->PopupButtonPressed(1); // the message after it
        Frame();
    }

    // Read by SetUp when it starts the program; a derived fixture has to change it before calling
    // the base SetUp.
    const char* command_line = "";
    std::unique_ptr<TempProgramHome> home;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    MainCC* menu = nullptr;
    GameCC* dialog = nullptr;
};

class StartupTimingFixture : public MainMenuFixture
{
  protected:
    void SetUp() override
    {
        // Set before the base SetUp, which hands it to Init; any later and the program would
        // already be running without the switch.
        command_line = "-startuptime";
        MainMenuFixture::SetUp();
    }
};
} // namespace

// The first frame of the main menu logs the time since the process started
// and ends the program; without the switch the program runs on.
TEST_F(StartupTimingFixture, TheFirstMenuFrameLogsTheTimeAndEndsTheProgram)
{
    // SetUp has already drawn the first menu frame, so the request to quit is there before the
    // test does anything.
    EXPECT_TRUE(program->IsQuitRequested());
    // Counts the reports and checks each time on the way. atof reads the number behind the label
    // and stops at the first character that does not belong to it; text without a number gives 0
    // and fails the lower bound.
    auto reports = []()
    {
        int found = 0;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (const char* at = strstr(DebugGetMessage(i), "Startup time: "))
            {
                found++;
                const double seconds = atof(at + strlen("Startup time: "));
                EXPECT_GT(seconds, 0.0);
                EXPECT_LT(seconds, 600.0);
            }
        return found;
    };
    EXPECT_EQ(reports(), 1);
    // Once only.
    Frame();
    EXPECT_EQ(reports(), 1);
}

TEST_F(MainMenuFixture, TheMenuGreetsThePlayerAndAsksTheirTypeUntilAnswered)
{
    EXPECT_FALSE(program->IsQuitRequested());
    EXPECT_FALSE(LogHas("Startup time: "));
    for (int member : {MAIN_MPDIRECT, MAIN_CHALLENGES, MAIN_AWARDS, MAIN_DEBUG, MAIN_UPDATE, MAIN_VERSION})
        EXPECT_FALSE(menu->GetButton(member)->IsShown()) << member;
    EXPECT_TRUE(menu->GetButton(MAIN_NEWGAME)->IsShown());
    // The player was made in a fresh home, so there is no saved game to continue.
    EXPECT_FALSE(menu->GetButton(MAIN_CONTINUEGAME)->IsActive());
    EXPECT_STREQ(menu->GetButton(MAIN_WELCOME)->GetTextP(), "Welcome, Anna.");
    ASSERT_TRUE(mwin->IsPopupOn());
    // Escape does not answer the question.
    mwin->GetDesktop()->HandleKeyDown(27);
    Frame();
    EXPECT_TRUE(mwin->IsPopupOn());
    _UserOptions* options = game->GetUserOptions();
    // Still 0 after Escape, so the question would come back at a later start.
    EXPECT_EQ(options->ExperienceAsked, 0);
    AnswerPlayerType(0); // Expert
    EXPECT_EQ(options->ExperienceAsked, 1);
    // The values of type 2 in the presets tested above, reached here through the popup.
    EXPECT_FLOAT_EQ(options->CountSpeed, 2.4f);
    EXPECT_EQ(options->GameSpeed, 60);
    EXPECT_EQ(options->Dtr, 1);
    EXPECT_FALSE(mwin->IsPopupOn());
    // Never asked again once answered.
    menu->StartingCB(nullptr);
    EXPECT_FALSE(mwin->IsPopupOn());
}

TEST_F(MainMenuFixture, ThePlayerTypeIsNotAskedOverTheDialogOrAnotherPopup)
{
    AnswerPlayerType(1);
    _UserOptions* options = game->GetUserOptions();
    // Put back to "not asked", so that nothing but the open popup, and later the dialog, can hold
    // the question back.
    options->ExperienceAsked = 0;
    mwin->PopupMessage("Something else.");
    menu->StartingCB(nullptr);
    // The popup's first button carries its message; the old text still there proves that the
    // question did not take its place.
    EXPECT_STREQ(mwin->PopupGetButton(0)->GetTextP(), "Something else.");
    mwin->PopupButtonPressed(1);
    Frame();
    Press(menu, menu->GetButton(MAIN_NEWGAME));
    ASSERT_NE(dialog->GetWindow(), nullptr);
    menu->StartingCB(nullptr);
    EXPECT_FALSE(mwin->IsPopupOn());
}

TEST_F(MainMenuFixture, APressActsOnTheNextTickAndRulesOpensThePageThen)
{
    AnswerPlayerType(1);
    // Called directly and not through Press, which would run the frame as well and hide the state
    // between the press and the tick.
    menu->ButtonsCallback(menu->GetButton(MAIN_NEWGAME), nullptr);
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    Frame();
    EXPECT_NE(dialog->GetWindow(), nullptr);
    dialog->BackCB();

    // A site that cannot be reached opens nothing; the game says so.
    VariousSetOpenerForTests(RecordOpen);
    g_opened.clear();
    EngBrowser::SetProgramForTests((std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake").c_str());
    LocalSilentPort refused(false);
    setenv("CRIBBAGE_ENCYCLOPEDIA_SITE", ("http://127.0.0.1:" + std::to_string(refused.Port())).c_str(), 1);
    Press(menu, menu->GetButton(MAIN_HELP));
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupButtonPressed(2); // Rules
    Frame();
    EXPECT_TRUE(g_opened.empty());
    EXPECT_FALSE(menu->GetBrowser()->IsOn());
    EXPECT_NE(PopupButtonTexts(mwin).find("Could not reach the help pages."), std::string::npos)
        << PopupButtonTexts(mwin);
    mwin->PopupButtonPressed(1);

    // Without the browser program the desktop's browser shows the page.
    LocalWebServer site;
    for (const char* path : {"/wiki/Cribbage", "/wiki/Rules_of_cribbage"})
        site.server.Get(path, [](const httplib::Request&, httplib::Response& answer)
                        { answer.set_content("<html><body>Cribbage</body></html>", "text/html"); });
    ASSERT_TRUE(site.Start());
    setenv("CRIBBAGE_ENCYCLOPEDIA_SITE", site.Url("").c_str(), 1);
    // A path with no program behind it makes the game fall back to the desktop's opener, here
    // RecordOpen.
    EngBrowser::SetProgramForTests("/nonexistent/cribbage-web");
    Press(menu, menu->GetButton(MAIN_HELP));
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupButtonPressed(2); // Rules
    // The answer only stores the choice; the frame below opens the page and sets the choice back
    // to 0, so it opens once.
    EXPECT_EQ(menu->GetHelpPageChoice(), 2);
    EXPECT_TRUE(g_opened.empty());
    Frame();
    EXPECT_EQ(g_opened, site.Url("/wiki/Rules_of_cribbage"));
    EXPECT_EQ(menu->GetHelpPageChoice(), 0);
    EXPECT_FALSE(menu->GetBrowser()->IsOn());

    // With it (a stand-in here) the page opens in the game's own browser
    // window on the next tick; a second choice replaces the first page.
    g_opened.clear();
    EngBrowser::SetProgramForTests((std::string(EngFileGetExecutableFolder()) + "/cribbage-web-fake").c_str());
    for (const auto& c : {std::make_pair(1, "/wiki/Cribbage"), std::make_pair(2, "/wiki/Rules_of_cribbage")})
    {
        Press(menu, menu->GetButton(MAIN_HELP));
        ASSERT_TRUE(mwin->IsPopupOn());
        mwin->PopupButtonPressed((char)c.first);
        EXPECT_EQ(menu->GetHelpPageChoice(), c.first);
        Frame();
        EngBrowser* browser = menu->GetBrowser();
        ASSERT_TRUE(browser->IsOn()) << c.second << EngLogErrorRecords();
        // The browser reports its address once it has gone there.
        const std::string expected = site.Url(c.second);
        std::string address;
        // The browser is a process of its own and reaches the page in its own time. The loop asks
        // again every 10 ms and gives up after 60 seconds, leaving the comparison below to fail
        // with the last address seen.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (address != expected && std::chrono::steady_clock::now() < end)
        {
            char owns = 0;
            // GetURL says through owns whether the text is the caller's to free. It is copied into
            // address first, since it must not be read after EngFree.
            char* text = browser->GetURL(&owns);
            ASSERT_NE(text, nullptr);
            address = text;
            if (owns) EngFree(text, 1, "test");
            if (address != expected) usleep(10000);
        }
        EXPECT_EQ(address, expected);
    }
    EXPECT_TRUE(g_opened.empty());
    // The browser is stopped and the program path and site are put back by hand, because TearDown
    // does not reset them and later tests would inherit them.
    menu->GetBrowser()->Stop();
    EngBrowser::SetProgramForTests(nullptr);
    unsetenv("CRIBBAGE_ENCYCLOPEDIA_SITE");
}

TEST_F(MainMenuFixture, TheDialogOpensOverTheMenuAndStartsAGameWithItsChoices)
{
    AnswerPlayerType(2);
    _UserOptions* options = game->GetUserOptions();
    // Set after the player type is answered and before the dialog opens, so the dialog starts from
    // known choices.
    options->GameLength = 1;
    options->MugginsOn = 1;
    options->CompLevel = 0;
    Press(menu, menu->GetButton(MAIN_NEWGAME));
    ASSERT_NE(dialog->GetWindow(), nullptr);
    EXPECT_STREQ(dialog->GetButton(GAME_INFOTEXT)->GetTextP(),
                 "Note: The computer may forget to count some cards on the low A.I. level.");
    // The callback takes the level from the options to pick the note, so the new value has to be
    // there before the press is reported.
    options->CompLevel = 1;
    dialog->ButtonsCallback(dialog->GetButton(GAME_COMPLEVEL), nullptr);
    EXPECT_STREQ(dialog->GetButton(GAME_INFOTEXT)->GetTextP(),
                 "As the computer won't make mistakes on this A.I. level, you won't get to call Muggins.");
    // Drawn areas come from drawing, so a frame has to pass before the two buttons can be
    // compared.
    Frame();
    // Start lies where New Game was clicked.
    const _Dimension* start = dialog->GetButton(GAME_START)->GetDrawnAreaP();
    const _Dimension* new_game = menu->GetButton(MAIN_NEWGAME)->GetDrawnAreaP();
    EXPECT_FLOAT_EQ(start->x, new_game->x);
    EXPECT_FLOAT_EQ(start->y, new_game->y);

    // New Game again: the old dialog goes, one is left.
    Press(menu, menu->GetButton(MAIN_NEWGAME));
    EXPECT_TRUE(LogHas("Game already on"));
    int dialogs = 0;
    // The list is walked and counted because HasCollection answers yes or no and would not reveal
    // a second dialog left beneath the first.
    for (MWinCollection* c = mwin->GetDesktop()->GetFirstCollection(); c; c = c->GetNext())
        if (strcmp(c->GetID(), "Game") == 0) dialogs++;
    EXPECT_EQ(dialogs, 1);

    // Escape cancels; the choices stay.
    mwin->GetDesktop()->HandleKeyDown(27);
    Frame();
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    EXPECT_FALSE(mwin->GetDesktop()->HasCollection("Game"));
    EXPECT_EQ(options->GameLength, 1);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);

    Press(menu, menu->GetButton(MAIN_NEWGAME));
    dialog->ButtonsCallback(dialog->GetButton(GAME_START), nullptr);
    Frame();
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    EXPECT_FALSE(mwin->AreScreensOn());
    EXPECT_EQ(dialog->GetWindow(), nullptr);
    _Gen* gen = game->GetGen();
    ASSERT_NE(gen, nullptr);
    // GameLength 1 is the short game, hence LongGame 0. Muggins and the level arrive as chosen in
    // the dialog.
    EXPECT_EQ(gen->LongGame, 0);
    EXPECT_EQ(gen->Muggins, 1);
    EXPECT_EQ(gen->CompLevel, 1);
    EXPECT_EQ(gen->GameType, GAME_TYPE_SINGLE);
    EXPECT_EQ(gen->ChallengeFlag, 0);
    // The game advances with the frames; thirty of them give it time to leave state 0, which shows
    // that play has begun.
    for (int i = 0; i < 30; i++)
        Frame();
    EXPECT_NE(gen->Vars.GameState, 0);
}

TEST_F(MainMenuFixture, StartWithoutTheMenusControllerLeavesTheDialogOpen)
{
    AnswerPlayerType(1);
    Press(menu, menu->GetButton(MAIN_NEWGAME));
    ASSERT_NE(dialog->GetWindow(), nullptr);
    // A dialog made apart from the screens has no menu to start a game with.
    GameCC lone(nullptr);
    // With no button the callback returns 0, meaning not handled. NewGameCB on a dialog without a
    // menu has to come back with an error in the log and not follow the null pointer.
    EXPECT_EQ(lone.ButtonsCallback(nullptr, nullptr), 0);
    lone.NewGameCB();
    EXPECT_TRUE(EngLogHasError("NewGameCB@GameCC")) << EngLogErrorRecords();
}

namespace
{
// The menu with a home of its own, where the saved game lies.
class MainMenuSavedGameTest : public MainMenuFixture
{
  protected:
    void SetUp() override
    {
        // The base SetUp must come first, since gen_class and the file name come from the running
        // game, and the name depends on the loaded player.
        MainMenuFixture::SetUp();
        AnswerPlayerType(2);
        gen_class = game->GetGenClass();
        const char* made = gen_class->MakeSavedGameFilename(0);
        ASSERT_NE(made, nullptr);
        path = made;
        // The name may come with backslashes; ifstream and access need forward slashes here to
        // find the file.
        for (char& c : path)
            if (c == '\\') c = '/';
    }
    void TearDown() override { MainMenuFixture::TearDown(); }
    // A game of the given state saved as the file.
    void SaveAGame(EngInt32 state)
    {
        // Saves a real game and then overwrites four bytes at offset 32 + 116 = 148, where the
        // state lies. The rest of the file stays as the game wrote it, so a state such as 99 is
        // the one thing that makes it unreadable.
        game->GetGen()->GameType = GAME_TYPE_SINGLE;
        ASSERT_TRUE(gen_class->NewGame());
        ASSERT_TRUE(gen_class->SaveGame(0, 0));
        // Opening for both reading and writing keeps the contents; with out alone the stream would
        // empty the file before the state is written.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(32 + 116);
        file.write((const char*)&state, 4);
    }
    bool Exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

    std::string path;
    GenClass* gen_class = nullptr;
};
} // namespace

TEST_F(MainMenuSavedGameTest, AnUnreadableGameIsKeptAsideAndSaidSoAndANewGameReplacesASoundOne)
{
    // The second round finds the first refused file still there and has to choose the next free
    // name, so "Anna.dat.bad" is not overwritten.
    for (const char* aside : {"Anna.dat.bad", "Anna.dat.bad2"})
    {
        SCOPED_TRACE(aside);
        SaveAGame(99);
        Press(menu, menu->GetButton(MAIN_CONTINUEGAME));
        ASSERT_TRUE(mwin->IsPopupOn());
        EXPECT_NE(PopupButtonTexts(mwin).find("could not be read"), std::string::npos) << PopupButtonTexts(mwin);
        EXPECT_NE(PopupButtonTexts(mwin).find(aside), std::string::npos) << PopupButtonTexts(mwin);
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
        EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        // The refused file has been moved away from the name the button looks for, so there is
        // nothing left to continue.
        EXPECT_FALSE(menu->GetButton(MAIN_CONTINUEGAME)->IsActive());
        mwin->PopupButtonPressed(1);
        Frame();
    }
    // Both refused files are kept.
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(path + ".bad"));
    EXPECT_TRUE(Exists(path + ".bad2"));

    // A sound game goes on.
    SaveAGame(GS_CUT_FOR_DEALER);
    Press(menu, menu->GetButton(MAIN_CONTINUEGAME));
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);

    // New Game takes up an unfinished game first, then replaces it.
    SaveAGame(GS_CUT_FOR_DEALER);
    // Continue Game above has loaded a game too; clearing the messages makes sure that the line
    // found below comes from StartNewGame.
    DebugResetMessages();
    menu->StartNewGame(0);
    EXPECT_TRUE(LogHas("Crib> Game loaded"));
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    // The new game replaces it: the next save writes over the file.
    for (int i = 0; i < 10; i++)
        Frame();
    ASSERT_TRUE(gen_class->SaveGame(0, 0));
    std::ifstream in(path, std::ios::binary);
    // Starts at 0 so that a failed read also fails the check below. The state is read from the
    // same offset 148 that SaveAGame writes.
    EngInt32 state = 0;
    in.seekg(32 + 116);
    in.read((char*)&state, 4);
    EXPECT_NE(state, 0);
    // The sound file was loaded and replaced, not set aside, so no third name has been used yet.
    EXPECT_FALSE(Exists(path + ".bad3"));

    // A bad file is set aside on the way.
    SaveAGame(99);
    // An unreadable game does not stop New Game: the file moves to the next free name and the
    // table opens all the same.
    menu->StartNewGame(0);
    EXPECT_TRUE(Exists(path + ".bad3"));
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
}

TEST_F(MainMenuSavedGameTest, AnAccountsNameTakesEveryFileOfThePlayerAlongAndThePlayerIsTold)
{
    SaveAGame(GS_CUT_FOR_DEALER);
    // Adds a game to the statistics so that there is an Anna.sta for the renaming to move.
    ASSERT_TRUE(game->GetStats()->AddCurrentGame(0, nullptr, 1, 0));
    std::string users = PrefFolderGetSubFolder("Users", 1);
    for (char& c : users)
        if (c == '\\') c = '/';
    // The saved game's path without its file name; the renamed game is expected in the same
    // folder.
    const std::string saved_games = path.substr(0, path.rfind('/'));
    // Reads a whole file as bytes. A missing file gives an empty string, and two missing files
    // would compare equal, which is why the originals are checked for being non-empty below.
    auto read = [](const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // A saved network match and the statistics of games against that opponent.
    std::ofstream(users + "/Anna_Bob_GB_P.cmp", std::ios::binary) << "match";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // account is made. The player's name comes first and the opponent's later; only the first part
    // may change, giving AnnaW_7_Bob.sta.
    std::ofstream(users + "/Anna_7_Bob.sta", std::ios::binary) << "against Bob";
    // Kept from before the change, because the files under the old name are gone afterwards.
    const std::string game_bytes = read(path), stats_bytes = read(users + "/Anna.sta");
    ASSERT_FALSE(game_bytes.empty());
    ASSERT_FALSE(stats_bytes.empty());

    // The account made for her offline player is called otherwise.
    ASSERT_TRUE(UserCreateOrUpdateUserFromNetworkAccount(game, "AnnaW", "Anna", ACCOUNT_TYPE_OWN, "hash", nullptr,
                                                         "anna@example.org", "GB", nullptr, 0));
    // The reloading and the notice to the player happen in frames after the call, not inside it.
    Frame();
    // The first-run question, asked again of the reloaded player, may come first.
    if (PopupButtonTexts(mwin).find("What type") != std::string::npos) AnswerPlayerType(2);
    Frame();
    EXPECT_STREQ(game->GetUser()->GetName(), "AnnaW");
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_NE(PopupButtonTexts(mwin).find("Anna is now called AnnaW"), std::string::npos) << PopupButtonTexts(mwin);
    EXPECT_EQ(read(saved_games + "/AnnaW.dat"), game_bytes);
    EXPECT_EQ(read(users + "/AnnaW.sta"), stats_bytes);
    EXPECT_EQ(read(users + "/AnnaW_Bob_GB_P.cmp"), "match");
    EXPECT_EQ(read(users + "/AnnaW_7_Bob.sta"), "against Bob");
    // Checking the new names alone would also pass if the files had been copied; the old ones must
    // have disappeared as well.
    for (const std::string& gone :
         {path, users + "/Anna.usr", users + "/Anna.sta", users + "/Anna_Bob_GB_P.cmp", users + "/Anna_7_Bob.sta"})
        EXPECT_FALSE(Exists(gone)) << gone;
    mwin->PopupButtonPressed(1);
    Frame();
    EXPECT_FALSE(mwin->IsPopupOn()) << "told once";

    // Continue Game takes up the same game under the new name.
    ASSERT_TRUE(menu->GetButton(MAIN_CONTINUEGAME)->IsActive());
    // Drops earlier messages, so the load found below is the one made under the new name.
    DebugResetMessages();
    Press(menu, menu->GetButton(MAIN_CONTINUEGAME));
    EXPECT_TRUE(LogHas("Crib> Game loaded"));
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
}
