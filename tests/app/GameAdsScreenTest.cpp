// The promotion screen on the whole program with the null renderer: reached
// from the main menu's Other Games and left with Back, the entry's title,
// captions and pictures by edition, Prev and Next with the buttons and the
// arrow keys, the pulse of the action button, and the actions that end the
// program before they open a page or download.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameAds.h"
#include "GameAdsScreen.h"
#include "LocalWebServer.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PopupTexts.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "Updater.h"
#include "UserInfo.h"
#include "Various.h"

namespace
{
// Addresses passed to the opener, in call order. It is global because the opener is a plain
// function, so SetUp has to empty it for each test.
std::vector<std::string> g_opened;
// Takes the place of the real opener, so no browser starts. Returning true reports the page as
// opened.
bool RecordOpen(const char* url, double)
{
    g_opened.push_back(url);
    return true;
}

// Message boxes of the updater, each kept as "title|text" so that a test can check the title by
// its prefix.
std::vector<std::string> g_boxes;
// The hooks are filled by position, so their order must follow UpdaterWindowHooks. Only the last
// one records; the others draw nothing and return fixed answers, which lets a download run without
// a window. The updater is handed the address of this table, so it has to outlive the program.
const UpdaterWindowHooks k_quiet_windows = {[](int, int, const char*, bool) { return true; },
                                            [](const char*) {},
                                            []() { return true; },
                                            []() {},
                                            [](const char*) { return false; },
                                            [](const char*) {},
                                            [](const char* title, const char* text, bool)
                                            { g_boxes.push_back(std::string(title) + "|" + text); }};

// The body served for every download name; the test compares the saved file with it byte for byte.
const std::string k_installer(2000, 'i');

// The whole program on the null renderer, in a home of its own with a
// desktop folder, at the main menu with the stand-in player "Anna"; the web
// site, which the updater asks too, is a loopback server.
class GameAdsScreenTest : public ::testing::Test
{
  protected:
    // The environment, the server and the module resets all come before Program is made, so that
    // its start already sees the private home and the loopback site. The updater hooks and the
    // opener are in place by then too.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/gameads_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        desktop = home + "/Desktop";
        ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
        // The XDG variables are taken away because they would win over HOME and lead the program
        // out of the temporary home. The ScopedEnv objects live in the vector so that the settings
        // last beyond SetUp.
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        env.emplace_back(new ScopedEnv("USER", "Anna"));
        // The pattern accepts exactly one path segment after /downloads/, whatever its name.
        web.server.Get(R"(/downloads/([^/]+))", [](const httplib::Request&, httplib::Response& res)
                       { res.set_content(k_installer, "application/octet-stream"); });
        ASSERT_TRUE(web.Start());
        // The address is known only once the server has started, so this setting cannot join the
        // ones above.
        env.emplace_back(new ScopedEnv("CRIBBAGE_WEB_SITE", web.Url("").c_str()));
        FreshPrefFolder();
        EngMainResetForTests();
        DebugResetForTests();
        VariousResetForTests();
        GameAdsResetForTests();
        UpdaterResetForTests();
        UpdaterSetWindowHooks(&k_quiet_windows);
        g_opened.clear();
        g_boxes.clear();
        VariousSetOpenerForTests(RecordOpen);
        ResolutionResetForTests();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        // One frame brings the program to its first screen; the next, after the player question is
        // skipped, settles it on the main menu, where OpenFromMenu expects to start.
        Frame();
        options = game->GetUserOptions();
        SkipPlayerTypeQuestion(game);
        Frame();
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        menu = game->GetScreens()->GetMainCC();
        cc = game->GetScreens()->GetGameAdsCC();
    }
    // Shutdown comes first, while the recorders and the web server still stand, because a page or
    // download held back until the end of the program runs inside it. Tests that call Shutdown
    // themselves make this the second call.
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        UpdaterSetWindowHooks(nullptr);
        UpdaterResetForTests();
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
        GameAdsResetForTests();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        web.Stop();
        env.clear();
        // The name comes from mkdtemp under /tmp and holds no quote, so single quotes are enough
        // for the shell.
        std::string command = "rm -rf '" + home + "'";
        EXPECT_EQ(0, system(command.c_str()));
    }
    void Frame() { RunFrames(*program, 1); }
    // A press as the toolkit reports it, then the frame that acts on it.
    void Press(MWinCollectionController* controller, MWinButton* button)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_NE(button, nullptr);
        controller->ButtonsCallback(button, nullptr);
        Frame();
    }
    // Needs the main menu to be the current screen. The stored entry is written before the press
    // because the screen picks its entry from the option as it opens.
    void OpenFromMenu(int stored)
    {
        options->GameAdsCurrentAd = stored;
        Press(menu, menu->GetButton(MAIN_OTHERGAMES));
        ASSERT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_ADS) << EngLogErrorRecords();
        ASSERT_NE(cc->GetWindow(), nullptr);
    }
    MWinButton* Button(int member) { return cc->GetButton(member); }
    // A button that does not exist counts as hidden, so the callers need no null check of their
    // own.
    bool Shown(int member) { return Button(member) && Button(member)->IsShown(); }
    // A missing button and a button without text both give an empty string, which keeps a null
    // pointer out of std::string.
    std::string Text(int member)
    {
        return Button(member) && Button(member)->GetTextP() ? Button(member)->GetTextP() : "";
    }
    bool HasPicture(int member) { return Button(member) && Button(member)->HasCustomTexBut(); }
    // A quick press, down and up before the frame, as the window sends it.
    void Key(int key)
    {
        // The state is back at 0 before the frame runs, so a screen that only looked at
        // eng_key_states during the frame would miss the press. The down and up events have to
        // carry it.
        eng_key_states[key] = 2;
        program->InputEventCB(ENG_INPUT_KEY_DOWN, key, 0);
        eng_key_states[key] = 0;
        program->InputEventCB(ENG_INPUT_KEY_UP, key, 0);
        Frame();
    }

    // The raw pointers below are borrowed through program and end with it; only env, web and
    // program own what they hold.
    std::string home, desktop;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    LocalWebServer web;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    _UserOptions* options = nullptr;
    MainCC* menu = nullptr;
    GameAdsCC* cc = nullptr;
};
} // namespace

TEST_F(GameAdsScreenTest, OtherGamesOpensTheScreenWhichCyclesAndBackReturnsToTheMenu)
{
    // Entries count from 0 and titles from 1, so entry 30 is "CARD TABLE CLASSICS 31".
    OpenFromMenu(30);
    EXPECT_STREQ(cc->GetWindow()->GetTitleText(), "Also by Brindlewood");
    EXPECT_EQ(Text(GAMEADS_TITLE), "CARD TABLE CLASSICS 31");
    EXPECT_EQ(Text(GAMEADS_DESC4), GameAdsGetEntry(30)->desc4);
    EXPECT_TRUE(HasPicture(GAMEADS_PIC1));
    EXPECT_TRUE(HasPicture(GAMEADS_PIC2));
    EXPECT_FALSE(Shown(GAMEADS_PICCEN));
    // The links path is the site address with "/cribbage/iga/" added, so it follows
    // CRIBBAGE_WEB_SITE.
    EXPECT_STREQ(GameAdsGetLinksPath(), (web.Url("") + "/cribbage/iga/").c_str());
    EXPECT_STREQ(GameAdsGetFromProg(), "Riveruzu_RA");
    EXPECT_STREQ(GameAdsGetPlayerName(), "Anna");

    // Next from the last enabled entry wraps to the first, Prev back again;
    // the player's option follows.
    Press(cc, Button(GAMEADS_NEXT));
    EXPECT_EQ(Text(GAMEADS_TITLE), "CARD TABLE CLASSICS 1");
    EXPECT_EQ(options->GameAdsCurrentAd, 0);
    Press(cc, Button(GAMEADS_PREV));
    EXPECT_EQ(options->GameAdsCurrentAd, 30);
    Key(39); // Right
    EXPECT_EQ(options->GameAdsCurrentAd, 0);
    // Handling the key must not leave it marked as held, or the second press below would not start
    // from a released key.
    EXPECT_EQ(eng_key_states[39], 0);
    Key(39);
    EXPECT_EQ(options->GameAdsCurrentAd, 1);
    Key(37); // Left
    EXPECT_EQ(options->GameAdsCurrentAd, 0);

    // Back leaves for the menu, and the screen reopens at the title last shown.
    MWinButton* back = cc->GetBackButton();
    ASSERT_NE(back, nullptr);
    // Back is the window's own hide button, not a second button beside it.
    EXPECT_EQ(back, cc->GetWindow()->GetHideButton());
    Press(cc, back);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    Press(menu, menu->GetButton(MAIN_OTHERGAMES));
    ASSERT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_ADS);
    EXPECT_EQ(Text(GAMEADS_TITLE), "CARD TABLE CLASSICS 1");
    // The log is checked last so that it covers opening, cycling, leaving and reopening.
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

// The valid entries end at 31, so 40 can only come from a damaged option. The screen still opens,
// and the option itself is put back to 0 rather than just the entry on show.
TEST_F(GameAdsScreenTest, AStoredEntryOutsideTheTableIsLoggedAndTheFirstEnabledShown)
{
    OpenFromMenu(40);
    EXPECT_TRUE(EngLogHasError("Invalid ad num 40"));
    EXPECT_EQ(options->GameAdsCurrentAd, 0);
    EXPECT_EQ(Text(GAMEADS_TITLE), "CARD TABLE CLASSICS 1");
}

TEST_F(GameAdsScreenTest, CaptionsFollowTheEditionAndOnlyADownloadPulses)
{
    // One entry for each kind of edition: computer, phone, tablet and Android. The edition decides
    // the title's suffix, the action button's caption and whether that button pulses.
    const struct
    {
        int entry;
        const char* title;
        const char* action;
        bool pulse;
    } cases[] = {{0, "CARD TABLE CLASSICS 1", "Instant Download", true},
                 {12, "CARD TABLE CLASSICS 13  (iPhone)", "App Store", false},
                 {13, "CARD TABLE CLASSICS 14  (iPad)", "App Store", false},
                 {14, "CARD TABLE CLASSICS 15  (Android)", "Play Store", false}};
    for (const auto& c : cases)
    {
        OpenFromMenu(c.entry);
        EXPECT_EQ(Text(GAMEADS_TITLE), c.title);
        ASSERT_EQ(cc->GetActionButton(), Button(GAMEADS_DOWNLOAD));
        EXPECT_EQ(Text(GAMEADS_DOWNLOAD), c.action);
        EXPECT_EQ(cc->IsPulsing() != 0, c.pulse) << c.entry;
        // Both start outside the range of an alpha value, on the wrong side, so the first frame
        // replaces them.
        float low = 2, high = -1;
        for (int i = 0; i < 120; i++)
        {
            Frame();
            const float a = Button(GAMEADS_DOWNLOAD)->GetColourMultiplier().a;
            low = std::min(low, a);
            high = std::max(high, a);
        }
        // The first two limits keep the alpha within 0.7 to 1.0, with a little room for rounding.
        // The other two demand that it really travels: an alpha resting at 0.8 would pass the
        // first pair and fail the second.
        if (c.pulse)
        {
            EXPECT_GE(low, 0.7f - 1e-4f);
            EXPECT_LE(high, 1.0f + 1e-4f);
            EXPECT_LT(low, 0.75f);
            EXPECT_GT(high, 0.95f);
        }
        else
        {
            // Without a pulse the alpha must stay at 1 in all 120 frames, since one lower value
            // would show in low.
            EXPECT_FLOAT_EQ(low, 1.0f);
            EXPECT_FLOAT_EQ(high, 1.0f);
        }
        // Back to the menu, because the next round opens the screen from there.
        Press(cc, cc->GetBackButton());
    }
}

// Entry 12 is the iPhone edition, which has nothing to download to a computer. The same button
// therefore answers with a popup, and the program neither ends nor opens a page.
TEST_F(GameAdsScreenTest, AStoreEditionShowsWhereToFindItInsteadOfDownloading)
{
    OpenFromMenu(12);
    Press(cc, Button(GAMEADS_DOWNLOAD));
    ASSERT_TRUE(mwin->IsPopupOn());
    MWinButton* message = mwin->PopupGetWindow()->GetButtonFromID("MSG", 0);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->GetTextP(), "Search the App Store on your iPhone for \"Brindlewood\" to find the app.");
    EXPECT_FALSE(program->IsQuitRequested());
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(GameAdsScreenTest, ACentredPictureEntryShowsOnlyTheCentredPicture)
{
    OpenFromMenu(13);
    EXPECT_TRUE(Shown(GAMEADS_PICCEN));
    EXPECT_TRUE(Shown(GAMEADS_PICCENBG));
    EXPECT_TRUE(HasPicture(GAMEADS_PICCEN));
    // Each picture has a background button of its own, so both must be hidden together or an empty
    // frame would remain.
    for (int member : {GAMEADS_PIC1BG, GAMEADS_PIC1, GAMEADS_PIC2BG, GAMEADS_PIC2})
        EXPECT_FALSE(Shown(member)) << member;

    // The next entry has two pictures; the centred one keeps no texture
    // that was destroyed under it.
    Press(cc, Button(GAMEADS_NEXT));
    EXPECT_EQ(options->GameAdsCurrentAd, 14);
    EXPECT_FALSE(Shown(GAMEADS_PICCEN));
    EXPECT_FALSE(Shown(GAMEADS_PICCENBG));
    EXPECT_FALSE(HasPicture(GAMEADS_PICCEN));
    for (int member : {GAMEADS_PIC1BG, GAMEADS_PIC1, GAMEADS_PIC2BG, GAMEADS_PIC2})
        EXPECT_TRUE(Shown(member)) << member;
    EXPECT_TRUE(HasPicture(GAMEADS_PIC1));
    EXPECT_TRUE(HasPicture(GAMEADS_PIC2));
}

// The module holds the textures and the buttons refer to them. Destroying must clear both sides,
// and creating must load the files again and attach them to the buttons without the screen being
// reopened.
TEST_F(GameAdsScreenTest, APictureComesBackAfterTheDeviceIsMadeAgain)
{
    OpenFromMenu(0);
    ASSERT_TRUE(HasPicture(GAMEADS_PIC1));
    game->GetScreens()->DestroyGraphics();
    EXPECT_FALSE(HasPicture(GAMEADS_PIC1));
    EXPECT_EQ(GameAdsGetPicTexture1(), nullptr);
    game->GetScreens()->CreateGraphics();
    ASSERT_NE(GameAdsGetPicTexture1(), nullptr);
    EXPECT_TRUE(HasPicture(GAMEADS_PIC1));
    EXPECT_TRUE(HasPicture(GAMEADS_PIC2));
}

TEST_F(GameAdsScreenTest, WithOneEnabledEntryPrevAndNextAreHiddenAndTheKeysKeepIt)
{
    OpenFromMenu(0);
    ASSERT_TRUE(Shown(GAMEADS_PREV));
    // Entry 7 alone: an Android edition with one picture, a PNG with alpha.
    for (int n = 0; n < GAME_ADS_NUM_ENTRIES; n++)
        GameAdsEnableForTests(n, n == 7);
    // Going to the same screen again makes it read the enabled set anew: the stored 0 is no longer
    // enabled, so the entry moves on to 7, and the option with it.
    game->GetScreens()->GotoScreen(CRIB_SCREEN_ADS, nullptr);
    Frame();
    EXPECT_EQ(options->GameAdsCurrentAd, 7);
    EXPECT_FALSE(Shown(GAMEADS_PREV));
    EXPECT_FALSE(Shown(GAMEADS_NEXT));
    // The keys do not depend on the hidden buttons, so they are tried separately: one step in
    // either direction from the only enabled entry lands on it again.
    Key(39);
    Key(37);
    EXPECT_EQ(options->GameAdsCurrentAd, 7);
    EXPECT_EQ(Text(GAMEADS_TITLE), "CARD TABLE CLASSICS 8  (Android)");
    EXPECT_EQ(Text(GAMEADS_DOWNLOAD), "Play Store");
    ASSERT_NE(GameAdsGetPicTexture1(), nullptr);
    EXPECT_TRUE(GameAdsGetPicTexture1()->IsCreated());
    EXPECT_TRUE(HasPicture(GAMEADS_PIC1));
    EXPECT_FALSE(HasPicture(GAMEADS_PIC2));
}

TEST_F(GameAdsScreenTest, TellAFriendAsksBeforeItEndsTheProgramAndThenOpensThePage)
{
    OpenFromMenu(5);
    ASSERT_TRUE(Shown(GAMEADS_TELLAFRIEND));
    // Cancel keeps the program and opens nothing.
    Press(cc, Button(GAMEADS_TELLAFRIEND));
    ASSERT_TRUE(mwin->IsPopupOn());
    EXPECT_NE(PopupTitlesAndTexts(mwin).find("Exit Program and Go Online ?"), std::string::npos)
        << PopupTitlesAndTexts(mwin);
    EXPECT_FALSE(program->IsQuitRequested());
    // The argument is the answer to the popup: 0 is Cancel, and 1 further down is OK.
    mwin->PopupFinish(0);
    Frame();
    EXPECT_FALSE(program->IsQuitRequested());
    EXPECT_EQ(mwin->GetCurrentScreen(), CRIB_SCREEN_ADS);

    // OK ends the program, and the page opens once it has ended.
    Press(cc, Button(GAMEADS_TELLAFRIEND));
    ASSERT_TRUE(mwin->IsPopupOn());
    mwin->PopupFinish(1);
    Frame();
    EXPECT_TRUE(program->IsQuitRequested());
    // OK only asks the program to quit. The address waits until Shutdown, so nothing may be
    // recorded yet.
    EXPECT_TRUE(g_opened.empty());
    program->Shutdown();
    ASSERT_EQ(g_opened.size(), 1u);
    // Entry 5 is recommended as Game06, again counted from 1.
    EXPECT_EQ(g_opened[0], web.Url("") + "/cgi-bin/common/friend/ShowTellAFriend.cgi?from_prog=Riveruzu_RA&rec=Game06&&"
                                         "user_name=Anna");
}

TEST_F(GameAdsScreenTest, WithoutAWebSiteTellAFriendIsHidden)
{
    // Replaces the fixture's setting after the program has started, so the screen must look at the
    // variable when it opens. The Prev button shows that only this one button is withheld.
    ScopedEnv no_site("CRIBBAGE_WEB_SITE", nullptr);
    OpenFromMenu(5);
    EXPECT_FALSE(Shown(GAMEADS_TELLAFRIEND));
    EXPECT_TRUE(Shown(GAMEADS_PREV));
}

TEST_F(GameAdsScreenTest, InstantDownloadEndsTheProgramAndThenDownloadsToTheDesktop)
{
    OpenFromMenu(0);
    // Unlike Tell a Friend, the download asks nothing first: one press requests the quit.
    Press(cc, Button(GAMEADS_DOWNLOAD));
    EXPECT_TRUE(program->IsQuitRequested());
    const std::string file = desktop + "/game01.tar.gz";
    struct stat info;
    // The file must not exist before Shutdown, which does the downloading; otherwise the check
    // after it would prove nothing.
    EXPECT_NE(stat(file.c_str(), &info), 0);
    program->Shutdown();
    ASSERT_EQ(stat(file.c_str(), &info), 0) << EngLogErrorRecords();
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), k_installer);
    ASSERT_EQ(g_boxes.size(), 1u);
    // rfind with position 0 matches only at the start, so this tests the title and leaves the text
    // after the bar free.
    EXPECT_EQ(g_boxes[0].rfind("Download Complete|", 0), 0u) << g_boxes[0];
    EXPECT_TRUE(g_opened.empty());
}
