// The options screen inside the whole program on the null device: the page
// kept in the player's options, switching pages, the layout of a page under
// the choice, and the ways out from the menu and from the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Cards.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "Sounds.h"
#include "UserInfoRecords.h"

namespace
{
// Checks the controller that holds the option pages: which page opens, how one page replaces
// another in the same window, where a page is placed, and where Back leads. OpenFromMenu starts
// the screen from the main menu, and Choose switches pages by setting the choice and calling the
// controller's callback. The controller outlives the screen, but its buttons do not, so cc->Type()
// and the pages' Bg() are null once the screen or page is gone and must be read again after each
// change.
class OptionsScreenTest : public ::testing::Test
{
  protected:
    // The program has to reach the main menu before its screens and options are fetched. Type() is
    // not read here, as the options screen has not been opened yet.
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        program = std::make_unique<Program>();
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(*program, &game, 1));
        screens = game->GetScreens();
        options = game->GetUserOptions();
        cc = screens->GetOptionsCC();
    }
    // Shuts the program down before destroying it, and resets the engine and the log last, so the
    // next test starts without this one's errors.
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
    }
    void OpenFromMenu()
    {
        screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
        ASSERT_NE(nullptr, cc->Type());
    }
    // The player picks an entry of the choice, as the toolkit reports it.
    void Choose(int page)
    {
        // Setting the selection does not notify the controller, so the change is handled once, by
        // the direct call below.
        cc->Type()->ChoiceSetSel(page, MWIN_NOTIFY_NEVER);
        _MWinButtonCallbackInfo info{};
        ASSERT_EQ(1, cc->ButtonsCallback(cc->Type(), &info));
    }
    std::vector<std::string> WindowIds()
    {
        // Keeps the order of the window's list, so comparing the result checks the order of the
        // rows as well as which ones are there.
        std::vector<std::string> ids;
        for (MWinButton* b = cc->GetWindow()->GetFirstButton(); b; b = b->GetNext())
            ids.push_back(b->GetID());
        return ids;
    }
    static void ExpectArea(MWinButton* b, float x, float y, float w, float h)
    {
        ASSERT_NE(nullptr, b);
        const _Dimension* a = b->GetAreaP();
        EXPECT_FLOAT_EQ(x, a->x) << b->GetID();
        EXPECT_FLOAT_EQ(y, a->y) << b->GetID();
        EXPECT_FLOAT_EQ(w, a->w) << b->GetID();
        EXPECT_FLOAT_EQ(h, a->h) << b->GetID();
    }

    std::unique_ptr<Program> program;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
    _UserOptions* options = nullptr;
    OptionsCC* cc = nullptr;
};
} // namespace

TEST_F(OptionsScreenTest, TheStoredPageOpensAndOneOutsideTheDevicesTypesBecomesMain)
{
    // Valid positions run from 0 to 9. Both 12 and 253 lie outside and open Main, and the stored
    // value is corrected to 0 as well.
    const struct
    {
        int stored, shown;
        const char* title;
    } cases[] = {
        {9, 9, "Network Options"}, {12, 0, "Main Options"}, {253, 0, "Main Options"}, {1, 1, "Display Options"}};
    for (const auto& c : cases)
    {
        options->OptionsPage = (EngUInt8)c.stored;
        OpenFromMenu();
        EXPECT_EQ(c.shown, options->OptionsPage) << c.stored;
        EXPECT_EQ(c.shown, cc->Type()->ChoiceGetSel()) << c.stored;
        EXPECT_STREQ(c.title, cc->GetWindow()->GetTitleText()) << c.stored;
        screens->GoBack();
        RunFrames(*program, 2);
    }
    // The choice names the ten desktop pages; Sounds has none.
    EXPECT_EQ(10, cc->GetNumMenuTypes());
    EXPECT_EQ(-1, cc->GetMenuType(OPTIONS_PAGE_SOUNDS));
    EXPECT_STREQ("Startup", cc->GetTypeHeading(4, nullptr));
    EXPECT_STREQ("Network", cc->GetTypeHeading(9, nullptr));
    // Clears the log so that the two errors counted below come from the two bad positions, 10 and
    // -1.
    DebugResetForTests();
    EXPECT_STREQ("?", cc->GetTypeHeading(10, nullptr));
    EXPECT_FALSE(cc->IsMenuType(-1));
    EXPECT_EQ(2, EngLogErrorCount());
}

TEST_F(OptionsScreenTest, ChangingThePageAppliesTheLeftPageAndShowsOnlyTheNewRows)
{
    options->OptionsPage = 0;
    options->CardSounds = 1;
    OpenFromMenu();
    MWinButton* main_bg = screens->GetGeneralCC()->Bg();
    ASSERT_NE(nullptr, main_bg);
    const size_t calls = std::string(ResolutionGetCallsForTests()).size();
    // Takes the sound callback away and writes a volume without applying it, so finding both in
    // place later shows that the page change applied them.
    game->GetCards()->SetPlaySoundCB(nullptr, nullptr);
    options->CardSoundsVol = 0.37f;

    Choose(1);
    EXPECT_EQ(1, options->OptionsPage);
    // The choice and its background stay first in the window, followed by the new page's rows in
    // the order of their numbers.
    std::vector<std::string> display_rows{"TypeBg", "Type"};
    for (int row = 0; row < DisplayCollectionController::M_NUM; row++)
    {
        ASSERT_NE(nullptr, screens->GetDisplayCC()->GetButton(row)) << row;
        display_rows.push_back(screens->GetDisplayCC()->GetButton(row)->GetID());
    }
    EXPECT_EQ(display_rows, WindowIds());
    // Both pages use the same ID for their background, so finding the display page's one here
    // shows the old one is gone.
    EXPECT_EQ(screens->GetDisplayCC()->Bg(), cc->GetWindow()->GetButtonFromID("Bg", 0));
    // The page left forgets its rows at once.
    EXPECT_EQ(nullptr, screens->GetGeneralCC()->Bg());
    EXPECT_STREQ("Display Options", cc->GetWindow()->GetTitleText());
    EXPECT_NE(std::string::npos, std::string(ResolutionGetCallsForTests()).find("Save", calls))
        << "the display settings were not rewritten";
    EXPECT_EQ(&SoundPlay, game->GetCards()->GetPlaySoundCB());
    EXPECT_FLOAT_EQ(0.37f, game->GetSounds()->GetAppliedCardVolume()) << "the volumes were not applied";
    // Card sounds off: the next change takes the callback away again.
    options->CardSounds = 0;
    // Leaving the display page applies the sound options too, not just leaving the page that holds
    // them.
    Choose(4);
    EXPECT_EQ(nullptr, game->GetCards()->GetPlaySoundCB());
    EXPECT_STREQ("Startup Options", cc->GetWindow()->GetTitleText());
    EXPECT_EQ(nullptr, screens->GetDisplayCC()->Bg());
    // A screen change leaves no page pointer behind.
    screens->GoBack();
    RunFrames(*program, 2);
    EXPECT_EQ(nullptr, screens->GetStartupCC()->Bg());
    EXPECT_EQ(nullptr, cc->Type());
}

TEST_F(OptionsScreenTest, APageWithoutShownRowsSaysSo)
{
    options->OptionsPage = 9;
    OpenFromMenu();
    EXPECT_STREQ("Network Options", cc->GetWindow()->GetTitleText());
    MWinButton* bg = screens->GetMpScreens()->GetMpOptionsCC()->Bg();
    ASSERT_NE(nullptr, bg);
    // A page whose rows are all hidden.
    for (MWinButton* row = bg->GetNext(); row; row = row->GetNext())
        row->Hide();
    // With no background passed, the controller uses the one it already knows. With no shown row
    // to fit, the page shrinks to a 40 high note.
    cc->MoveButtons(nullptr);
    EXPECT_FLOAT_EQ(40, bg->GetAreaP()->h);
    EXPECT_STREQ("No Options Available", bg->GetTextP());
    EXPECT_FLOAT_EQ(0.5f, bg->GetColourMultiplier().a);
    // 10 below the choice.
    EXPECT_FLOAT_EQ(48, bg->GetAreaP()->y);
    EXPECT_FALSE(cc->TypeBg()->IsShown());
}

TEST_F(OptionsScreenTest, MoveButtonsFitsThePageUnderTheChoiceAndIsStable)
{
    options->OptionsPage = 1;
    OpenFromMenu();
    MWinWindow* window = cc->GetWindow();
    // Removes everything after the choice, leaving a bare window for a page built by hand. The
    // display page's pointers are cleared next, since they would still point at the removed
    // buttons.
    while (cc->Type()->GetNext())
        window->RemoveButton(cc->Type()->GetNext());
    screens->GetDisplayCC()->ClearPointers();
    MWinButton* bg = window->AddButton("PageBg", MWIN_BUTTON_PUSH, "Back3", "", 70, 60, 500, 375);
    MWinButton* first = window->AddButton("First", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 80, 70, 100, 20);
    // Lies above the first shown row, so counting it by mistake would make the page taller.
    MWinButton* hidden = window->AddButton("Hidden", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 80, 30, 100, 20);
    MWinButton* last = window->AddButton("Last", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "", 80, 395, 100, 30);
    hidden->Hide();
    for (int run = 0; run < 2; run++)
    {
        // The second run finds the background by the ID it remembered.
        cc->MoveButtons(run == 0 ? bg : nullptr);
        // Shown rows span 70 to 395 + 30 = 425, which is 355; 15 above and below gives 385. The
        // page starts at 8 + 30 + 10 = 48, so the first row goes to 63 and every row, the hidden
        // one too, moves up by 7. A second run must move nothing further.
        ExpectArea(bg, 70, 48, 500, 385);
        ExpectArea(first, 80, 63, 100, 20);
        ExpectArea(hidden, 80, 23, 100, 20);
        ExpectArea(last, 80, 388, 100, 30);
        ExpectArea(cc->Type(), 10, 8, 620, 30);
    }
}

TEST_F(OptionsScreenTest, BackFromTheMenuReturnsToItWithItsFlagSet)
{
    OpenFromMenu();
    ExpectArea(cc->Type(), 10, 8, 620, 30);
    ASSERT_NE(nullptr, cc->GetWindow()->GetHideButton());
    // The window's hide button acts as Back.
    EXPECT_EQ(1, cc->ButtonsCallback(cc->GetWindow()->GetHideButton(), nullptr));
    RunFrames(*program, 2);
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
    // The flag is up between Back and the menu's start, which takes it down.
    OpenFromMenu();
    // The screens are ended and Back called directly, with no frame run in between, so the flag
    // can be seen before the menu's start clears it.
    screens->End(1);
    cc->BackCB(1);
    EXPECT_TRUE(screens->GetMainCC()->IsReturning());
    screens->StartScreen(CRIB_SCREEN_MAIN, 1);
    RunFrames(*program, 2);
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
    EXPECT_FALSE(screens->GetMainCC()->IsReturning());
}

TEST_F(OptionsScreenTest, FromTheTableTheChoiceSitsAtTheTopAndBackEndsTheScreens)
{
    options->OptionsPage = 1;
    // Started without the menu, as from a game in play, so there is no menu for Back to return to.
    screens->End(1);
    game->SetScreenMode(GAME_MODE_TABLE);
    screens->StartScreen(CRIB_SCREEN_OPTIONS, 1);
    RunFrames(*program, 2);
    ASSERT_NE(nullptr, cc->Type());
    // Narrower than from the menu but still centred, 60 + 520 / 2 = 320. The page follows 5 below
    // it, 3 + 30 + 5 = 38, instead of 10.
    ExpectArea(cc->Type(), 60, 3, 520, 30);
    EXPECT_FALSE(cc->TypeBg()->IsShown());
    // The page is centred across the window.
    const _Dimension* bg = screens->GetDisplayCC()->Bg()->GetAreaP();
    EXPECT_NEAR(320, bg->x + bg->w / 2, 1);
    EXPECT_FLOAT_EQ(38, bg->y);
    cc->BackCB(1);
    RunFrames(*program, 2);
    EXPECT_FALSE(screens->IsOn());
    // Back at the table just ends the screens, so the menu's returning flag must stay down.
    EXPECT_FALSE(screens->GetMainCC()->IsReturning());
    EXPECT_EQ(nullptr, cc->Type());
}
