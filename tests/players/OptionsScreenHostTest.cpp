// The options screen over a recording host and recording pages: which page
// hears the window's clicks, ticks and drawing, which page's leaving work
// runs, and Back while the board set editor fills the window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "EngDebug.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "PlayersRegistry.h"
#include "UserInfoRecords.h"

namespace
{
// Only what the options screen asks of the game: the root, the options and the mode.
class FakeGame : public PlayersRegistry
{
  public:
    // The root, the options and the mode are the only state kept here. The getters for users,
    // cards, sounds and the like return null, so a test that makes the screen reach for one of
    // them needs a real object here first.
    MWin* GetMWin(char) override { return mwin; }
    UserClass* GetUser(char) override { return nullptr; }
    _UserInfo* GetUserInfo(char) override { return nullptr; }
    bool IsUserLoaded() override { return true; }
    _UserOptions* GetUserOptions(char) override { return &options; }
    EngFont* GetFont() override { return nullptr; }
    Cribbage* GetCribbage(char) override { return nullptr; }
    Cards* GetCards(char) override { return nullptr; }
    LoadCards* GetLoadCards(char) override { return nullptr; }
    Stats* GetStats(char) override { return nullptr; }
    Sounds* GetSounds(char) override { return nullptr; }
    Cameras* GetCameras(char) override { return nullptr; }
    Sets* GetSets(char) override { return nullptr; }
    GameTime* GetGameTime(char) override { return nullptr; }
    GameMisc* GetGameMisc(char) override { return nullptr; }
    GenClass* GetGenClass() override { return nullptr; }
    _Gen* GetGen() override { return nullptr; }
    _GameVars* GetGameVars() override { return nullptr; }
    _GameLayoutValues* GetLayoutValues() override { return nullptr; }
    void UpdatePlatformVars() override {}
    _LoadedDeckInfo* GetLoadedDeckInfo() override { return nullptr; }
    const char* GetProgramTitle() override { return "test"; }
    void SetGameType(EngInt32) override {}
    bool IsGameOver() override { return false; }
    bool IsNetworkGame() override { return false; }
    // Tests write the mode field directly, and the screen reads it through this getter to tell the
    // menus from the table.
    EngInt8 GetScreenMode() const override { return mode; }
    void SetScreenMode(EngInt8 m) override { mode = m; }
    void MarkActivity() override {}
    void DrawMenuButton(const float*, float, char) override {}
    void SetBackgroundColour(char) override {}
    void ApplySceneSettings() override {}
    void ApplyLightsAndBackground() override {}
    void RenderScene(char) override {}
    void DoneWithScreen() override {}

    MWin* mwin = nullptr;
    _UserOptions options{};
    EngInt8 mode = GAME_MODE_MENUS;
};

struct Calls
{
    int starts = 0, ticks = 0, renders = 0, clicks = 0;
};

// A page of one background row that counts what reaches it.
const _ScreenRow k_bg_rows[] = {
    {0, "Bg", MWIN_BUTTON_PUSH, "Back3", "", 10, 50, 620, 385, "Main", 1, 1, 1, 0.7f, 1, 1, 1, 0, 0, 0, 0, 0, 0}};
const _ScreenTable k_bg_normal = {0, 0, 640, 480, k_bg_rows, 1};
// Every RecordingPage shares this definition, including its name, so pages are told apart by their
// key in the host's map. Only the first layout is given; the other four are null.
const _ScreenDef k_page_def = {"Decks",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_bg_normal, nullptr, nullptr, nullptr, nullptr},
                               1};

// The pointer storage is the first base and so is built before the controller base, whose
// constructor takes the addresses of those pointers. Swapping the two bases would hand over
// addresses of members not yet constructed.
class RecordingPage : private ScreenPointers<1>, public ScreenLayoutController
{
  public:
    explicit RecordingPage(MWinScreens* screens)
        : ScreenLayoutController(&k_page_def, &m_collection_p, &m_window_p, m_buttons_p)
    {
        if (screens) SetScreensVar(screens);
    }
    void StartingCB(void*) override
    {
        // Counted before the placement below, so a start is recorded even if the page has no
        // button yet.
        calls.starts++;
        // Inside the options the page has no collection of its own and is laid under the choice.
        if (!GetCollection() && GetButton(0)) OptionsControlMoveButtons(m_game, GetButton(0));
    }
    // Null until the page has been built, which is how the tests see that a page is really in the
    // window.
    MWinButton* Bg() const { return GetButton(0); }
    void TickCB() override { calls.ticks++; }
    void RenderCB(_MWinRenderStage) override { calls.renders++; }
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override
    {
        calls.clicks++;
        // Answers 1, so that when the options screen returns 1 for this button the click was
        // passed on and its result was handed back.
        return 1;
    }
    Calls calls;
};

// Serves as both the screen store and the options host, so OptionsCC gets one object for both.
// What the screen asks of the host is counted or listed instead of carried out.
class RecordingHost : public MWinScreens, public OptionsHost
{
  public:
    explicit RecordingHost(MWin* mwin) : MWinScreens(mwin, 0) {}
    const char* MissingOptionsGroup() override { return nullptr; }
    ScreenLayoutController* GetOptionsPageCC(int kind) override
    {
        // Uses find, so asking for a page that was not made returns null and adds no empty entry
        // to the map, which the tests loop over without a null check.
        auto page = pages.find(kind);
        return page == pages.end() ? nullptr : page->second.get();
    }
    void OptionsPageBack(int kind) override { left.push_back(kind); }
    bool IsBoardEditorShown() override { return editor_shown; }
    void ForgetBoardEditor() override { editor_shown = false; }
    void CloseBoardEditor() override
    {
        editor_closes++;
        // Closing also takes the editor off the screen; otherwise the next Back would be taken as
        // another close.
        editor_shown = false;
    }
    // Saving and writing share one counter, so a rise of one means that just one of the two calls
    // was made.
    void SaveDisplaySettings() override { saves++; }
    void WriteDisplaySettings() override { saves++; }
    unsigned char* StartupWindowSetting() override { return &startup_window; }
    bool IsSoundSwitchedOn() override { return true; }
    void DoneWithScreen() override { done++; }
    void SetMainReturning() override { returning++; }

    // The host owns the pages, so they live until it is deleted.
    std::map<int, std::unique_ptr<RecordingPage>> pages;
    std::vector<int> left;
    bool editor_shown = false;
    unsigned char startup_window = 0;
    int editor_closes = 0, saves = 0, done = 0, returning = 0;
};

class OptionsScreenHostTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        eng_screen_width = 640;
        eng_screen_height = 480;
        mwin = new MWin(&game);
        // The game and the root point at each other: the root is made with the game as its host,
        // and the game has to know the root before Startup runs.
        game.mwin = mwin;
        mwin->Startup();
        host = new RecordingHost(mwin);
        // The System page is left out on purpose; it stands for a page without a controller.
        for (int kind : {OPTIONS_PAGE_MAIN, OPTIONS_PAGE_DISPLAY, OPTIONS_PAGE_DECKS, OPTIONS_PAGE_BOARDS,
                         OPTIONS_PAGE_CAMERAS, OPTIONS_PAGE_LIGHTS, OPTIONS_PAGE_KEYS})
            host->pages[kind] = std::make_unique<RecordingPage>(host);
        cc = std::make_unique<OptionsCC>(host);
        ASSERT_EQ(1, host->AddScreen(OPTIONS_SCREEN_ID, cc.get()));
        host->StartScreen(OPTIONS_SCREEN_ID, 1);
        ASSERT_NE(nullptr, cc->Type());
    }
    void TearDown() override
    {
        // Screens and collections are removed while their controllers still exist. The options
        // controller then goes before the host it was given, and the root goes last because the
        // host was built on it.
        host->RemoveAllScreens();
        mwin->GetDesktop()->RemoveAllCollections();
        cc.reset();
        delete host;
        delete mwin;
        DebugResetForTests();
    }
    // Only for kinds made in SetUp: indexing the map with another kind would add an empty entry.
    RecordingPage* Page(int kind) { return host->pages[kind].get(); }
    void Show(int kind)
    {
        // The selection is changed without a notification, so the callback below runs once and
        // with a known info, as if the user had clicked the choice.
        cc->Type()->ChoiceSetSel(cc->GetMenuType(kind), MWIN_NOTIFY_NEVER);
        _MWinButtonCallbackInfo info{};
        ASSERT_EQ(1, cc->ButtonsCallback(cc->Type(), &info));
        // A failed ASSERT here ends Show only; the test that called it goes on.
        ASSERT_NE(nullptr, Page(kind)->Bg()) << kind;
        // Building a page calls its StartingCB and the change may run leaving work, so the records
        // are cleared last and hold only what the test does next.
        for (auto& page : host->pages)
            page.second->calls = Calls();
        host->left.clear();
    }

    FakeGame game;
    MWin* mwin = nullptr;
    RecordingHost* host = nullptr;
    std::unique_ptr<OptionsCC> cc;
};
} // namespace

TEST_F(OptionsScreenHostTest, OnlyTheCurrentPageHearsTheWindow)
{
    // shown is the page selected and drawn is the page whose RenderCB must run. They differ for
    // the lights page, whose preview is drawn by the camera page, and drawn is -1 where nothing
    // may be drawn.
    const struct
    {
        EngInt8 mode;
        int shown;
        int drawn; // -1: no page draws
    } cases[] = {
        {GAME_MODE_MENUS, OPTIONS_PAGE_MAIN, -1},
        {GAME_MODE_MENUS, OPTIONS_PAGE_BOARDS, OPTIONS_PAGE_BOARDS},
        {GAME_MODE_MENUS, OPTIONS_PAGE_DECKS, OPTIONS_PAGE_DECKS},
        // The camera page draws the lights page's preview too.
        {GAME_MODE_MENUS, OPTIONS_PAGE_LIGHTS, OPTIONS_PAGE_CAMERAS},
        {GAME_MODE_MENUS, OPTIONS_PAGE_CAMERAS, OPTIONS_PAGE_CAMERAS},
        // Over the table the preview pages draw nothing.
        {GAME_MODE_TABLE, OPTIONS_PAGE_CAMERAS, -1},
        {GAME_MODE_TABLE, OPTIONS_PAGE_BOARDS, OPTIONS_PAGE_BOARDS},
    };
    for (const auto& c : cases)
    {
        // Set before Show, so that the page is also built in the mode under test.
        game.mode = c.mode;
        Show(c.shown);
        cc->TickCB();
        cc->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
        _MWinButtonCallbackInfo info{};
        // The background belongs to the page and not to the options screen, so the click has to be
        // passed on to reach a counter.
        EXPECT_EQ(1, cc->ButtonsCallback(Page(c.shown)->Bg(), &info));
        for (auto& page : host->pages)
        {
            const int kind = page.first;
            const Calls& calls = page.second->calls;
            EXPECT_EQ(kind == c.shown ? 1 : 0, calls.ticks) << c.shown << " tick at " << kind;
            EXPECT_EQ(kind == c.shown ? 1 : 0, calls.clicks) << c.shown << " click at " << kind;
            EXPECT_EQ(kind == c.drawn ? 1 : 0, calls.renders) << c.shown << " drawing at " << kind;
            // Ticks, drawing and clicks must not build a page again.
            EXPECT_EQ(0, calls.starts) << kind;
        }
    }
    // A page without a controller hears nothing and handles nothing.
    cc->Type()->ChoiceSetSel(cc->GetMenuType(OPTIONS_PAGE_SYSTEM), MWIN_NOTIFY_NEVER);
    _MWinButtonCallbackInfo info{};
    cc->ButtonsCallback(cc->Type(), &info);
    for (auto& page : host->pages)
        page.second->calls = Calls();
    cc->TickCB();
    // With no page to pass the click to, the screen reports it as not handled.
    EXPECT_EQ(0, cc->ButtonsCallback(cc->TypeBg(), &info));
    for (auto& page : host->pages)
        EXPECT_EQ(0, page.second->calls.ticks + page.second->calls.clicks);
}

TEST_F(OptionsScreenHostTest, OnlyMainDecksAndBoardsHaveLeavingWork)
{
    const struct
    {
        int kind;
        bool works;
    } cases[] = {{OPTIONS_PAGE_MAIN, true},   {OPTIONS_PAGE_DISPLAY, false}, {OPTIONS_PAGE_DECKS, true},
                 {OPTIONS_PAGE_BOARDS, true}, {OPTIONS_PAGE_CAMERAS, false}, {OPTIONS_PAGE_KEYS, false}};
    for (const auto& c : cases)
    {
        Show(c.kind);
        // Read after Show, so that a save made while changing pages is not counted as part of
        // Back.
        const int saves = host->saves;
        cc->BackCB(0);
        // Show emptied the list, so it holds only what this Back added: the page's own kind once,
        // or nothing.
        EXPECT_EQ(c.works ? std::vector<int>{c.kind} : std::vector<int>{}, host->left) << c.kind;
        // Every page's leaving rewrites the display settings; none leaves the screen.
        EXPECT_EQ(saves + 1, host->saves) << c.kind;
        // Both counters only ever grow, so a sum of zero means that neither call was made.
        EXPECT_EQ(0, host->done + host->returning) << c.kind;
    }
}

TEST_F(OptionsScreenHostTest, BackWhileTheBoardEditorFillsTheWindowClosesItAndStays)
{
    Show(OPTIONS_PAGE_BOARDS);
    // Only the host's flag is set. The screen learns about the editor by asking the host, so no
    // real editor is needed.
    host->editor_shown = true;
    const int saves = host->saves;
    ASSERT_NE(nullptr, cc->GetWindow()->GetHideButton());
    // The window's hide button acts as Back and is handled without any callback info.
    EXPECT_EQ(1, cc->ButtonsCallback(cc->GetWindow()->GetHideButton(), nullptr));
    EXPECT_EQ(1, host->editor_closes);
    // The Boards page is built again in the window, and nothing of leaving ran.
    EXPECT_EQ(1, Page(OPTIONS_PAGE_BOARDS)->calls.starts);
    EXPECT_NE(nullptr, Page(OPTIONS_PAGE_BOARDS)->Bg());
    EXPECT_TRUE(host->left.empty());
    EXPECT_EQ(saves, host->saves);
    EXPECT_EQ(0, host->done + host->returning);
    EXPECT_EQ((EngUInt32)OPTIONS_SCREEN_ID, host->GetCurrentScreen());

    // The next Back leaves: from the table, back to the game.
    game.mode = GAME_MODE_TABLE;
    cc->BackCB(1);
    // Still 1: the first Back cleared the flag, so this one takes the ordinary way out.
    EXPECT_EQ(1, host->editor_closes);
    EXPECT_EQ(std::vector<int>{OPTIONS_PAGE_BOARDS}, host->left);
    // Counted from before the first Back, so the two together saved once, and that was on leaving.
    EXPECT_EQ(saves + 1, host->saves);
    EXPECT_EQ(1, host->done);
}
