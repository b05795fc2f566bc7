// The load screen, the selection screen of tablets and the language choice in
// the whole program on the null renderer, in a home of the test's own with
// player files laid down beforehand: listing, loading, resetting and deleting
// players, the selection screen's automatic load, and a language picked from
// two.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Country.h"
#include "CribScreens.h"
#include "EngEncryption.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngWhichDevice.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserInfo.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
// These values select a button for PopupGetButton and are not the answers that PopupButtonPressed
// takes. There 0 cancels, 1 presses the OK button and 2 the No button, so the No button is 3 here
// and 2 there.
enum
{
    POPUP_BUTTON_OK = 1,
    POPUP_BUTTON_CANCEL = 2,
    POPUP_BUTTON_NO = 3,
    POPUP_BUTTON_PANEL = 4
};

// Works on its own copy of the path, turning for example "Users\Anna" into "Users/Anna", so that
// the tests can append "/name" and hand the result to stat, streams and the shell.
std::string Unix(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A test lays down its player files and forces the tablet kind before it calls Start, because the
// first screen depends on both. The folder paths are ready after SetUp, while game and mwin are
// usable only after Start.
class UserLoadScreensTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the real name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/userload_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home, "Anna");
        FreshPrefFolder();
        users = Unix(PrefFolderGetSubFolder("Users", 1));
        saved = Unix(PrefFolderGetSubFolder("SavedGames", 1));
        // The getter hands out the buffer itself, so writing a zero empties the chosen country.
        // Otherwise a choice made by an earlier test in the same process could decide the country
        // of a new player.
        CountryGetChosenCode()[0] = 0;
    }
    void TearDown() override
    {
        // The forced tablet kind belongs to the process and not to this fixture. It is put back
        // even if the test stopped before it had a program.
        EngWhichDeviceForceTabletKindForTests(0);
        if (program)
        {
            // Shutdown runs while the Program object still exists and its home folder is still on
            // disk. After the reset, game and mwin point to nothing usable.
            program->Shutdown();
            program.reset();
        }
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }
    // An empty last_player stands for a start with no player remembered. The name is stored before
    // the program is initialised, so the first screen already finds it.
    void Start(const std::string& last_player)
    {
        ResetProgramModules();
        ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
        ResolutionSetStoredLastPlayerForTests(last_player.c_str());
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        // One frame runs so that the first screen is up before a test asks which screen is
        // current.
        RunFrames(*program, 1);
    }
    // From the start screen's Load Player to the load screen.
    UserLoadCC* OpenLoadScreen()
    {
        UsersCC* start = UserScreensGetGroup()->GetUsersCC();
        // The callback is called directly in place of a click, and 1 means that it handled the
        // button. EXPECT is used because gtest's ASSERT macros return without a value, which a
        // function returning a pointer can't do.
        EXPECT_EQ(1, start->ButtonsCallback(start->GetButton(USERS_MANAGE), nullptr));
        RunFrames(*program, 1);
        EXPECT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_LOAD);
        return UserScreensGetGroup()->GetUserLoadCC();
    }
    // A player file of the current form but stamped with an old file
    // version, which the program refuses to load.
    void LayDownOldPlayer(const char* name)
    {
        std::vector<EngUInt8> image(USER_RECORD_SIZE);
        {
            // A new player makes its account, which wants the account globals.
            _AccountGlobals globals{};
            // maker is declared after globals and so is destroyed before it, at the closing brace.
            // The stored globals are cleared after the block, so they don't remain set for the
            // program that Start creates.
            globals.RatedGameTypes = 1;
            AccountStoreGlobals(&globals);
            UserClass maker(nullptr, nullptr, 0, 0);
            ASSERT_TRUE(maker.CreateNewUser(name, "FR", 0));
            // The version is changed after CreateNewUser and before the record is written, so
            // everything but the stamp comes from a normal new player.
            maker.GetInfo()->FileVersion = 4.0f;
            UserInfoWriteRecord(maker.GetInfo(), image.data());
        }
        AccountStoreGlobals(nullptr);
        // The encrypted block is longer than the image by ENG_ENCRYPTION_IV_SIZE, and the write
        // below must include those bytes or the end of the record would be lost.
        void* block = EngEncryptionEncrypt(image.data(), (EngUInt32)image.size());
        ASSERT_NE(block, nullptr);
        std::ofstream(users + "/" + name + ".usr", std::ios::binary)
            .write((const char*)block, (std::streamsize)(image.size() + ENG_ENCRYPTION_IV_SIZE));
        EngFree(block, 0, "test");
    }
    // The temporary stream closes at the end of the statement, so the text is on disk when the
    // call returns. An existing file is replaced, which one test uses to spoil a player file.
    void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    // A statistics file with no games in it yet.
    void WriteStats(const std::string& path)
    {
        // The buffer is exactly one header long and starts as zeros. Nothing follows the header,
        // which is what makes the file one without games.
        std::string bytes(STATS_HEADER_SIZE, 0);
        StatsWriteHeader(STATS_VERSION, (EngUInt8*)&bytes[0]);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // The panel's row of that player, picked as a click picks it.
    void Pick(ScreenLayoutController* screen, int panel_member, const char* name)
    {
        UserLoadCC* list = UserScreensGetGroup()->GetUserLoadCC();
        MWinButton* panel = screen->GetButton(panel_member);
        for (int i = 0; i < list->GetNumUsers(); i++)
            if (strcmp(list->GetUserName(i), name) == 0) panel->PanelSetPos(i, 0, 0);
        ASSERT_STREQ(list->GetUserName(panel->PanelGetPos()), name);
        screen->ButtonsCallback(panel, nullptr);
    }
    // Without a popup the title is empty, so a comparison fails with a readable message instead of
    // following a null pointer.
    std::string PopupTitle() { return mwin->PopupGetWindow() ? mwin->PopupGetWindow()->GetTitleText() : ""; }
    std::string Caption(int which)
    {
        MWinButton* button = mwin->PopupGetButton(which);
        return button ? button->GetCaption() : "";
    }

    std::string home, users, saved;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<Program> program;
    // Program owns the game, and these two pointers are merely borrowed from it. They must not be
    // used after TearDown has shut the program down.
    Game* game = nullptr;
    MWin* mwin = nullptr;
};
} // namespace

TEST_F(UserLoadScreensTest, AnOldPlayerIsListedWithoutAFlagAndResetKeepsHerStatistics)
{
    // The old Anna is stored with country FR, so a DE after the reset shows that the country came
    // from this locale and not from her old file.
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    LayDownPlayer("x", 0);
    LayDownOldPlayer("Anna");
    Write(users + "/notes.txt", "not a player");
    // A stem longer than any name the program makes.
    ASSERT_EQ(0, system(("cp '" + users + "/x.usr' '" + users + "/Abcdefghijklmnopqrstuvwxy.usr'").c_str()));
    WriteStats(users + "/Anna.sta");
    Write(saved + "/Anna.dat", "saved");
    Start("");
    UserLoadCC* screen = OpenLoadScreen();
    // Two remain, x and Anna: the text file and the player file with the 25-letter stem are left
    // out. Anna is listed although her file can't be loaded.
    ASSERT_EQ(2, screen->GetNumUsers());
    for (int i = 0; i < 2; i++)
        EXPECT_STREQ(strcmp(screen->GetUserName(i), "x") == 0 ? "GB" : "", screen->GetUserCountry(i))
            << screen->GetUserName(i);
    MWinButton* panel = screen->GetButton(USERLOAD_PANEL);
    EXPECT_EQ(2, panel->PanelGetNumEntries());
    EXPECT_EQ(7, panel->PanelGetNumPerPage());
    EXPECT_FALSE(screen->GetButton(USERLOAD_SETTINGS)->IsShown());
    EXPECT_FALSE(screen->GetButton(USERLOAD_LOADPROGRESS)->IsShown());
    // Nothing chosen yet: the list works, Load and Delete wait for a row.
    EXPECT_TRUE(panel->IsActive());
    EXPECT_FALSE(screen->GetButton(USERLOAD_LOAD)->IsActive());
    EXPECT_FALSE(screen->GetButton(USERLOAD_DELETE)->IsActive());
    // Without a chosen row the load is refused quietly, with no popup.
    EXPECT_FALSE(screen->LoadSelectedUser());
    EXPECT_FALSE(mwin->IsPopupOn());

    Pick(screen, USERLOAD_PANEL, "Anna");
    EXPECT_TRUE(screen->GetButton(USERLOAD_LOAD)->IsActive());
    EXPECT_TRUE(screen->GetButton(USERLOAD_DELETE)->IsActive());
    // Cancel leaves everything as it was.
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERLOAD_LOAD), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Unable to load player.", PopupTitle());
    EXPECT_EQ("Reset", Caption(POPUP_BUTTON_OK));
    EXPECT_EQ("Delete", Caption(POPUP_BUTTON_NO));
    EXPECT_EQ("Cancel", Caption(POPUP_BUTTON_CANCEL));
    // 0 is the Cancel answer. The three files checked below must survive it.
    mwin->PopupButtonPressed(0);
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_LOAD);
    for (const std::string& file : {users + "/Anna.usr", users + "/Anna.sta", saved + "/Anna.dat"})
        EXPECT_TRUE(Exists(file)) << file;

    // Reset: a fresh Anna in the new-player screen's country, her
    // statistics kept, and on to the menu.
    screen->ButtonsCallback(screen->GetButton(USERLOAD_LOAD), nullptr);
    ASSERT_TRUE(mwin->IsPopupOn());
    // 1 presses the OK button, which this popup captions Reset.
    mwin->PopupButtonPressed(1);
    RunFrames(*program, 2);
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ("Anna", game->GetUser()->GetName());
    EXPECT_STREQ("DE", game->GetUserInfo(0)->CountryCode);
    EXPECT_EQ(0, game->GetUserOptions()->GameLength);
    // The stamp has gone from 4.0 to the current version, so the player was made anew and not just
    // loaded.
    EXPECT_EQ(MainGetFileVersion(), game->GetUserInfo(0)->FileVersion);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    EXPECT_EQ(0, screen->GetNumUsers()) << "the list goes with the choice";
    EXPECT_TRUE(Exists(users + "/Anna.sta"));
    // The saved game goes with the old player, while the statistics file checked above stays.
    EXPECT_FALSE(Exists(saved + "/Anna.dat"));
    EXPECT_TRUE(Exists(users + "/x.usr"));
}

TEST_F(UserLoadScreensTest, DeleteRemovesThePlayersFilesAndTheLastOneLeavesNothingToChoose)
{
    LayDownPlayer("x", 0);
    LayDownOldPlayer("Anna");
    WriteStats(users + "/Anna.sta");
    WriteStats(users + "/x.sta");
    // A network opponent's statistics of hers.
    WriteStats(users + "/x_7_Bob.sta");
    Write(saved + "/Anna.dat", "saved");
    Start("");
    UserLoadCC* screen = OpenLoadScreen();

    // Delete from the popup of a player that did not load.
    Pick(screen, USERLOAD_PANEL, "Anna");
    screen->ButtonsCallback(screen->GetButton(USERLOAD_LOAD), nullptr);
    ASSERT_TRUE(mwin->IsPopupOn());
    // 2 presses the No button, which carries the caption Delete in this popup. In the Delete User
    // question further down the same answer keeps the player.
    mwin->PopupButtonPressed(2);
    for (const std::string& file : {users + "/Anna.usr", users + "/Anna.sta", saved + "/Anna.dat"})
        EXPECT_FALSE(Exists(file)) << file;
    // No frame has run since the answer, so the list must have been read again within the popup's
    // own handling.
    ASSERT_EQ(1, screen->GetNumUsers());
    EXPECT_STREQ("x", screen->GetUserName(0));
    EXPECT_FALSE(screen->GetButton(USERLOAD_LOAD)->IsActive()) << "the list was rebuilt without a choice";

    // The question first: Escape and No keep the player, Yes deletes her.
    Pick(screen, USERLOAD_PANEL, "x");
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERLOAD_DELETE), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Delete User", PopupTitle());
    // 27 is the Escape character. The popup is checked after the following tick, which gives it
    // the chance to act on the key.
    mwin->HandleInput(5, 27, 0);
    mwin->Tick();
    EXPECT_FALSE(mwin->IsPopupOn()) << "Escape left the question open";
    EXPECT_TRUE(Exists(users + "/x.usr"));
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERLOAD_DELETE), nullptr));
    mwin->PopupButtonPressed(2);
    EXPECT_TRUE(Exists(users + "/x.usr"));
    screen->ButtonsCallback(screen->GetButton(USERLOAD_DELETE), nullptr);
    mwin->PopupButtonPressed(1);
    EXPECT_FALSE(Exists(users + "/x.usr"));
    EXPECT_FALSE(Exists(users + "/x.sta"));
    // The opponent file starts with the player's name, as in x_7_Bob.sta, so deleting x has to
    // remove more than x.sta.
    EXPECT_FALSE(Exists(users + "/x_7_Bob.sta"));
    EXPECT_EQ(0, screen->GetNumUsers());
    for (int member : {USERLOAD_PANEL, USERLOAD_LOAD, USERLOAD_DELETE})
        EXPECT_FALSE(screen->GetButton(member)->IsActive()) << member;
    EXPECT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_LOAD);
    // Nobody is loaded here: the files went by the name, with no error.
    EXPECT_EQ(EngLogErrorRecords(), "");
}

TEST_F(UserLoadScreensTest, TheSelectionScreenLoadsTheAlwaysLoadPlayerOnceAfterItsDelay)
{
    // With Anna these make ten players, so the panel has a list long enough for the check of the
    // displayed range to mean something.
    for (const char* name : {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"})
        LayDownPlayer(name, 0);
    LayDownPlayer("Anna", 1);
    // A kind other than 0 makes the program open the selection screen first instead of the start
    // screen. It must be set before Start.
    EngWhichDeviceForceTabletKindForTests(1);
    Start("Anna");
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_SELECT);
    UserSelectCC* screen = UserScreensGetGroup()->GetUserSelectCC();
    UserLoadCC* list = UserScreensGetGroup()->GetUserLoadCC();
    MWinButton* panel = screen->GetButton(USERSEL_PANEL);
    ASSERT_EQ(10, list->GetNumUsers());
    EXPECT_STREQ("Anna", list->GetUserName(panel->PanelGetPos()));
    int first = 0, end = 0;
    // The range is half open: first is a displayed row, and end is one past the last.
    ASSERT_TRUE(panel->PanelGetDisplayedRange(&first, &end));
    EXPECT_TRUE(panel->PanelGetPos() >= first && panel->PanelGetPos() < end) << "scrolled to her";
    EXPECT_STREQ("GB", screen->GetLastCountry());

    // Pending: the choices wait, and nothing loads before the delay.
    EXPECT_EQ(1, screen->GetState());
    EXPECT_STREQ("Loading player Anna...", screen->GetButton(USERSEL_SELTEXT)->GetTextP());
    for (int member : {USERSEL_NEW, USERSEL_DELETE, USERSEL_PANEL})
        EXPECT_FALSE(screen->GetButton(member)->IsActive()) << member;
    const double due = screen->GetLoadTime();
    // The clock is set by hand and the tick called directly, so no real waiting is needed. At 0.01
    // before the due time the state stays 1. At 0.001 after it one tick goes to state 2, and a
    // second tick at the same time loads.
    eng_main_time = due - 0.01;
    program->TickCB();
    EXPECT_EQ(1, screen->GetState());
    // The tick that finds the time come only moves on; the next one loads.
    eng_main_time = due + 0.001;
    program->TickCB();
    EXPECT_EQ(2, screen->GetState());
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    program->TickCB();
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ("Anna", game->GetUser()->GetName());
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
}

TEST_F(UserLoadScreensTest, TheSelectionScreenTriesAFailingLoadOnceAndTheListLoadsWithTheBox)
{
    LayDownPlayer("x", 0);
    LayDownPlayer("Anna", 1);
    EngWhichDeviceForceTabletKindForTests(2);
    Start("Anna");
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_SELECT);
    // The tablet's own layout, with the always-load box.
    mwin->SetScreenLayout(ENG_LAYOUT_TABLET_LANDSCAPE);
    // The reload builds the screen in the new layout, so its pointer is fetched afterwards. State
    // 1 must still hold then: the pending load isn't lost by the rebuild.
    game->GetScreens()->ReloadCurrentScreen();
    UserSelectCC* screen = UserScreensGetGroup()->GetUserSelectCC();
    ASSERT_EQ(1, screen->GetState());
    ASSERT_NE(screen->GetButton(USERSEL_ALWAYSLOAD), nullptr);
    EXPECT_EQ(nullptr, screen->GetButton(USERSEL_EXIT));
    EXPECT_FALSE(screen->GetButton(USERSEL_DEVICE)->IsShown());

    // Her file goes bad between the start check and the load.
    Write(users + "/Anna.usr", std::string(11227, 'x'));
    // This tick finds the time come and moves from state 1 to 2. The load of the spoiled file is
    // tried in the tick after it.
    eng_main_time = screen->GetLoadTime() + 0.001;
    program->TickCB();
    // The messages are cleared between the two ticks, so the count taken below covers the failed
    // load and not the start.
    DebugResetForTests();
    program->TickCB();
    EXPECT_FALSE(game->GetUser()->IsLoaded());
    // A failed load returns to state 0 and not to 1. With 1 the due time would already have
    // passed, and the next ticks would try again.
    EXPECT_EQ(0, screen->GetState());
    for (int member : {USERSEL_NEW, USERSEL_DELETE, USERSEL_PANEL})
        EXPECT_TRUE(screen->GetButton(member)->IsActive()) << member;
    EXPECT_TRUE(screen->GetButton(USERSEL_ALWAYSLOAD)->IsShown());
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Unable to load player.", PopupTitle());
    const int notes = DebugGetNumMessages();
    program->TickCB();
    program->TickCB();
    // A further attempt on the bad file would add to the messages, so an unchanged count after two
    // ticks stands for no retry.
    EXPECT_EQ(notes, DebugGetNumMessages()) << "no second attempt";
    mwin->PopupButtonPressed(0);

    // A click on x with the box ticked loads him and marks him.
    screen->GetButton(USERSEL_ALWAYSLOAD)->CheckboxSet(1, 0);
    // On this screen picking a row loads the player at once, without a Load button. The box is
    // therefore ticked before the pick.
    Pick(screen, USERSEL_PANEL, "x");
    ASSERT_TRUE(game->GetUser()->IsLoaded());
    EXPECT_STREQ("x", game->GetUser()->GetName());
    // x was laid down with the mark at 0, so the 1 can only have come from the box.
    EXPECT_EQ(1, game->GetUserOptions()->AlwaysLoad);
    RunFrames(*program, 1);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
}

TEST_F(UserLoadScreensTest, TheSelectionScreenDeletesThePlayerPickedFromItsList)
{
    LayDownPlayer("x", 0);
    LayDownPlayer("Anna", 0);
    WriteStats(users + "/Anna.sta");
    EngWhichDeviceForceTabletKindForTests(1);
    Start("");
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_SELECT) << EngLogErrorRecords();
    UserSelectCC* screen = UserScreensGetGroup()->GetUserSelectCC();
    ASSERT_EQ(0, screen->GetState());
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERSEL_DELETE), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Select User to Delete", PopupTitle());
    MWinButton* list = mwin->PopupGetButton(POPUP_BUTTON_PANEL);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(2, list->PanelGetNumEntries());
    // The order of the list isn't assumed. The rows of the popup follow the load screen's list, so
    // Anna's index there is also her row here.
    const int anna = strcmp(UserScreensGetGroup()->GetUserLoadCC()->GetUserName(0), "Anna") == 0 ? 0 : 1;
    _MWinButtonCallbackInfo info{};
    info.panel_position = anna;
    mwin->PopupPanelEvent(&info);
    // The picked row is kept on the screen while a second popup asks for confirmation. The answer
    // to that popup carries no player of its own.
    EXPECT_EQ(anna, screen->GetDeleteIndex());
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Delete User", PopupTitle());
    // Escape answers No: she is kept, and asked about again.
    mwin->HandleInput(5, 27, 0);
    mwin->Tick();
    EXPECT_FALSE(mwin->IsPopupOn()) << "Escape left the question open";
    EXPECT_TRUE(Exists(users + "/Anna.usr"));
    // After a No the deletion starts over from the list, so both the pick and the question are
    // repeated.
    ASSERT_EQ(1, screen->ButtonsCallback(screen->GetButton(USERSEL_DELETE), nullptr));
    // The event takes a pointer through which the struct could be changed, so the row is set again
    // before its second use.
    info.panel_position = anna;
    mwin->PopupPanelEvent(&info);
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupButtonPressed(1);
    EXPECT_FALSE(Exists(users + "/Anna.usr"));
    EXPECT_FALSE(Exists(users + "/Anna.sta"));
    ASSERT_EQ(1, UserScreensGetGroup()->GetUserLoadCC()->GetNumUsers());
    EXPECT_EQ(1, screen->GetButton(USERSEL_PANEL)->PanelGetNumEntries());
    EXPECT_EQ(EngLogErrorRecords(), "");
}

TEST_F(UserLoadScreensTest, TheLanguageChoiceKeepsTheEnglishNameAndRebuildsTheScreen)
{
    // The start screen is built before the two text files are loaded, so a new caption at the end
    // can't come from the first build.
    Start("");
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)USER_SCREEN_USERS);
    const std::string texts = home + "/Texts";
    ASSERT_EQ(0, system(("mkdir -p '" + texts + "'").c_str()));
    Write(texts + "/English.txt", "Language=English\nFlagCountryCode=GB\nUsers_New=Setup Player\n"
                                  "Users_SelectALanguage=Select a language\n");
    // The c with a cedilla is two bytes in UTF-8. The literal is split after it because the a of
    // "ais" is a hex digit and would be read as part of the escape.
    Write(texts + "/French.txt", "Language=Fran\xC3\xA7"
                                 "ais\nFlagCountryCode=FR\nUsers_New=Nouveau joueur\n");
    // The language is asked for in lower case and still finds English, which is number 0, with
    // French as number 1.
    ASSERT_TRUE(EngLanguagesInit(texts.c_str(), "english", 0));
    ASSERT_TRUE(EngLanguagesInitFinished());
    ASSERT_EQ(2, EngLanguagesGetNumLanguages());

    UsersCC* start = UserScreensGetGroup()->GetUsersCC();
    ASSERT_EQ(1, start->ButtonsCallback(start->GetButton(USERS_LANGFLAG), nullptr));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_EQ("Select a language", PopupTitle());
    MWinButton* list = mwin->PopupGetButton(POPUP_BUTTON_PANEL);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(2, list->PanelGetNumEntries());
    // The panel holds the name with the single Windows-1252 byte E7, so the text was converted
    // from the file's UTF-8 while loading.
    EXPECT_STREQ("Fran\xE7"
                 "ais",
                 list->PanelGetEntryString(1));
    EXPECT_EQ(0, list->PanelGetPos()) << "the current language";
    _MWinButtonCallbackInfo info{};
    info.panel_position = 1;
    mwin->PopupPanelEvent(&info);
    EXPECT_FALSE(mwin->IsPopupOn());
    EXPECT_EQ(1, EngLanguagesGetCurrentLanguageNumber());
    // The setting keeps French and not the name shown in the list, so the stored choice has no
    // accented letter in it.
    EXPECT_STREQ("French", ResolutionGetSettings()->LanguageName);
    EXPECT_EQ(1, ResolutionGetSettings()->LanguageChosen);
    // The pointer is fetched again because the choice rebuilt the screen, and the one taken before
    // may no longer be valid.
    start = UserScreensGetGroup()->GetUsersCC();
    EXPECT_STREQ("Nouveau joueur", start->GetButton(USERS_NEW)->GetTextP()) << "the screen was built again";
}
