// The display, main, keys and start-up pages of the options inside the whole
// program on the null device: their bindings, what each change applies at
// once, the battery warning and what a player's load takes from the options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BatteryGauge.h"
#include "CardGroup.h"
#include "Cards.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "Sounds.h"
#include "UserInfo.h"
#include "UserInfoRecords.h"

namespace
{
// Runs the display, main, keys and start-up option pages in a started Program and checks what the
// rest of the program does with a changed option. A test opens a page from the main menu through
// Open, writes a field of the player's options, then reports the change through Click, which calls
// the options controller directly. Effects are read back from the gauge, the clock, the cards, the
// sounds, the texture record or the popup that TakePopup collects and closes. Much of that state
// lives outside Program, so SetUp and TearDown reset it around every run.
class OptionsPagesTest : public ::testing::Test
{
  protected:
    // The resets come before the Program is built, so it starts from known module state and not
    // from what the last test left. A failed start ends SetUp at the fatal-failure check, before
    // game is used.
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        DisplayResetBatteryWarningForTests();
        // The last argument overwrites a USER already set, so the name does not depend on the
        // account running the tests.
        setenv("USER", "Anna", 1);
        program = std::make_unique<Program>();
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(*program, &game, 1));
        screens = game->GetScreens();
        options = game->GetUserOptions();
        mwin = game->GetMWin();
    }
    // Shutdown runs while the Program still exists, and the engine and log are reset only after it
    // is destroyed. One test also calls this by hand and must call SetUp afterwards, because the
    // framework calls TearDown again at the end.
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
    }
    // Takes a page kind, not a position in the choice. The controller's type table turns the kind
    // into the position kept in OptionsPage, so the table is set up first. The two frames let the
    // screen change finish before the current screen is checked.
    void Open(int kind)
    {
        OptionsCC* cc = screens->GetOptionsCC();
        cc->SetupMenuTypes();
        options->OptionsPage = (EngUInt8)cc->GetMenuType(kind);
        screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
    }
    // The player's change as the toolkit reports it: the bound field is
    // already written when the window's controller hears of it.
    char Click(MWinButton* button, EngUInt8 list_event = 0)
    {
        // An ASSERT cannot be used in a function that returns a value, so a missing button is
        // recorded here and 0 is returned, which also fails the callers' check for 1.
        EXPECT_NE(nullptr, button);
        if (!button) return 0;
        // All members start at zero; only list_event differs between callers, with 1 passed for a
        // pick from a list.
        _MWinButtonCallbackInfo info{};
        info.list_event = list_event;
        return screens->GetOptionsCC()->ButtonsCallback(button, &info);
    }
    // The texts of the popup shown, then closed; empty when none shows.
    std::string TakePopup()
    {
        std::string texts;
        MWinCollection* popup = mwin->GetPopupCollection();
        // With no popup the loop has no first window and the result stays empty.
        for (MWinWindow* w = popup ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
        {
            // Every text ends in a bar, so a search can pin the end of a text as well as its
            // words, as "Muggins Time|" does.
            if (w->GetTitleText()) texts += std::string(w->GetTitleText()) + "|";
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                if (b->GetTextP()) texts += std::string(b->GetTextP()) + "|";
        }
        // Closed after the walk, since the walk reads its windows. The next call then reports only
        // a popup opened later.
        if (popup) mwin->PopupCloseCollection();
        return texts;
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

    // Owns the program. The raw pointers below are fetched by SetUp and must be fetched again
    // after a restart.
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    CribScreens* screens = nullptr;
    // The record the pages' controls are bound to; writing a field here stands for the control
    // having written it.
    _UserOptions* options = nullptr;
    MWin* mwin = nullptr;
};

const char* const k_battery_warning = "battery polling system can be slow";
} // namespace

TEST_F(OptionsPagesTest, DisplayTimeRowsFollowTheGameTimeAndTheFormatShowsWhileTheClockStaysStopped)
{
    options->ShowTime = 0;
    // 125 seconds read 2:05 as minutes and seconds, and 0:02 as hours and minutes, so the two
    // formats cannot be mistaken for each other.
    game->GetUserInfo()->GameSeconds = 125;
    GameTime* time = game->GetGameTime();
    // Leaves the clock stopped whatever its state was before; the last check expects it still
    // stopped after the format change.
    time->Continue();
    time->Pause();
    Open(OPTIONS_PAGE_DISPLAY);
    DisplayCC* page = screens->GetDisplayCC();
    MWinButton* format = page->GetButton(DisplayCC::M_TIME_FORMAT);
    ASSERT_NE(nullptr, format);
    EXPECT_FALSE(format->IsActive());
    // Each change lays the menu button areas out again: the clock moves
    // to the bottom while the game time takes the top.
    EXPECT_FLOAT_EQ(0, game->GetGameMisc()->GetClockRect()->y);
    options->ShowTime = 1;
    EXPECT_EQ(1, Click(page->GetButton(DisplayCC::M_SHOW_TIME)));
    EXPECT_TRUE(format->IsActive());
    EXPECT_GT(game->GetGameMisc()->GetClockRect()->y, 400);

    // This format is set without a Click, so Update is called by hand to renew the text. The next
    // change goes through Click, which has to renew the text by itself.
    options->TimeFormat = 0;
    time->Update(1);
    EXPECT_STREQ("2:05", time->GetText());
    options->TimeFormat = 1;
    EXPECT_EQ(1, Click(format));
    EXPECT_STREQ("0:02", time->GetText());
    EXPECT_TRUE(time->IsPaused());
}

TEST_F(OptionsPagesTest, DisplayBatteryRowsPlaceTheGaugeAndTheFlashSliderShowsItsValue)
{
    Open(OPTIONS_PAGE_DISPLAY);
    DisplayCC* page = screens->GetDisplayCC();
    // Positions 2 and 7 stand the gauge upright, 14 wide and 40 high, near the left and right
    // edges. Positions 1 and 0 swap the sides and centre it across the screen, 300 + 40 / 2 = 320,
    // at the top and the bottom.
    const struct
    {
        int pos;
        float x, y, w, h;
        int horizontal;
    } cases[] = {{2, 4, 220, 14, 40, 0}, {7, 622, 220, 14, 40, 0}, {1, 300, 2, 40, 14, 1}, {0, 300, 463, 40, 14, 1}};
    for (const auto& c : cases)
    {
        options->BatteryPos = (EngUInt8)c.pos;
        EXPECT_EQ(1, Click(page->GetButton(DisplayCC::M_BATTERY_POS)));
        EXPECT_FLOAT_EQ(c.x, battery_gauge.x) << c.pos;
        EXPECT_FLOAT_EQ(c.y, battery_gauge.y) << c.pos;
        EXPECT_FLOAT_EQ(c.w, battery_gauge.w) << c.pos;
        EXPECT_FLOAT_EQ(c.h, battery_gauge.h) << c.pos;
        EXPECT_EQ(c.horizontal, battery_gauge.Horizontal) << c.pos;
    }
    // The option is the alpha in per cent: 40 gives 0.4, not 0.6.
    options->BatteryTrans = 40;
    EXPECT_EQ(1, Click(page->GetButton(DisplayCC::M_BATTERY_TRANS)));
    EXPECT_FLOAT_EQ(0.4f, battery_gauge.Colour.a);

    MWinHorzScrollbar* flash = page->GetHorzScrollbar(DisplayCC::M_FLASH_BATTERY);
    ASSERT_NE(nullptr, flash);
    EXPECT_DOUBLE_EQ(1, flash->GetMin());
    EXPECT_DOUBLE_EQ(95, flash->GetMax());
    // Moves the slider itself instead of writing the option, so this also checks that the bound
    // field and the slider's text follow it.
    flash->SetPosInt(20, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(20, options->FlashBattery);
    EXPECT_STREQ("20 %", flash->GetTextP());
}

TEST_F(OptionsPagesTest, DisplayWarnsOnceARunWhenTheIndicatorComesOnFromNever)
{
    // 5 is "Never". In the first row the pick of 3 warns, and the later move from 5 to 0 stays
    // silent because the run has had its warning. In the second the page opened on 3, so passing
    // through 5 on the same visit does not count. In the third picking 5 again changes nothing,
    // and 4 then warns.
    const struct
    {
        int first;                // the option when the page first opens
        std::vector<int> changes; // the player's picks from the list
        int warnings;
    } cases[] = {{5, {3, 5, 0, 5, 1}, 1}, {3, {5, 3, 0}, 0}, {5, {5, 4}, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        // The warning comes once a run, so each case needs a program of its own. The restart
        // replaces the fixture's pointers, which is why options and the page are read only after
        // it.
        TearDown();
        SetUp();
        options->ShowBattery = (EngUInt8)c.first;
        Open(OPTIONS_PAGE_DISPLAY);
        DisplayCC* page = screens->GetDisplayCC();
        EXPECT_EQ(c.first, page->GetRememberedShowBattery());
        int warnings = 0;
        for (int pick : c.changes)
        {
            options->ShowBattery = (EngUInt8)pick;
            EXPECT_EQ(1, Click(page->GetButton(DisplayCC::M_SHOW_BATTERY), 1));
            // Taking the popup also closes it, so one warning is not counted again for the next
            // pick.
            if (TakePopup().find(k_battery_warning) != std::string::npos) warnings++;
        }
        EXPECT_EQ(c.warnings, warnings);
    }
}

TEST_F(OptionsPagesTest, DisplayTakesAStoredPegsTypeOutsideItsChoiceBackToTheFirst)
{
    // The choice has entries 0 to 2: 3 and 7 fall back to 0, while 2, the last valid one, is kept.
    for (int stored : {3, 7, 2})
    {
        options->PegsType = (EngUInt8)stored;
        Open(OPTIONS_PAGE_DISPLAY);
        const int expected = stored >= 3 ? 0 : stored;
        // The stored option itself must be corrected, not just the entry shown.
        EXPECT_EQ(expected, options->PegsType) << stored;
        EXPECT_EQ(expected, screens->GetDisplayCC()->GetButton(DisplayCC::M_PEGS_TYPE)->ChoiceGetSel()) << stored;
        // Open presses the main menu's button, so each turn goes back to the menu first.
        screens->GoBack();
        RunFrames(*program, 2);
    }
}

// The pictures of the live textures, as the back-end was given them.
std::vector<EngUInt32> LiveTexturePictures()
{
    // Only the sums are kept, without their keys, and they are sorted, so a rebuilt texture
    // matches under another key or in another order. Repeated sums stay in the list, so a texture
    // left behind makes it longer.
    std::vector<EngUInt32> sums;
    for (const auto& texture : PlatNullRenderGetRecord()->texture_sums)
        sums.push_back(texture.second);
    std::sort(sums.begin(), sums.end());
    return sums;
}

TEST_F(OptionsPagesTest, DisplayPegsTypeRebuildsTheBoardWithThePegsOfTheChoice)
{
    Open(OPTIONS_PAGE_DISPLAY);
    MWinButton* pegs = screens->GetDisplayCC()->GetButton(DisplayCC::M_PEGS_TYPE);
    std::vector<EngUInt32> shown[4];
    // The first kind is picked again at the end; comparing its list with the first one shows up
    // any texture that was not released.
    const int picks[4] = {0, 1, 2, 0};
    for (int i = 0; i < 4; i++)
    {
        options->PegsType = (EngUInt8)picks[i];
        EXPECT_EQ(1, Click(pegs, 1));
        shown[i] = LiveTexturePictures();
    }
    EXPECT_FALSE(EngLogHasError("Cannot load"));
    // Each kind of peg brings its own pictures in place of the last ones,
    // and the first kind comes back as it was, with nothing left over.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_NE(shown[0], shown[2]);
    EXPECT_EQ(shown[0], shown[3]);
}

TEST_F(OptionsPagesTest, DisplayCardAlignmentReLaysTheCardsOnTheTable)
{
    Open(OPTIONS_PAGE_DISPLAY);
    DisplayCC* page = screens->GetDisplayCC();
    GenClass* gen = game->GetGenClass();
    CardGroup* hand = gen->GetGroup(GEN_GROUP_H_HAND);
    CardGroup* pile = gen->GetGroup(GEN_GROUP_RUN_PILE);
    ASSERT_TRUE(gen->NewGameWithSeed(5));
    // Both groups get four cards, hearts in the hand and clubs in the pile, so each alignment
    // option has cards to move.
    for (int rank = 1; rank <= 4; rank++)
    {
        ASSERT_TRUE(hand->AddCard(1, CARDS_SUIT_HEARTS, (_CardsRank)rank, 0, 1));
        ASSERT_TRUE(pile->AddCard(1, CARDS_SUIT_CLUBS, (_CardsRank)rank, 0, 1));
    }
    for (int i = 0; i < pile->num_cards; i++)
        pile->cards[i].game_value_1 = 1; // played cards
    // How far the cards of a group lie from their places, at most.
    auto spread = [](CardGroup* group, float* dx, float* dy, float* da)
    {
        *dx = *dy = *da = 0;
        // Keeps the largest absolute offset on each axis. The angle is turned from radians to
        // degrees, the unit of the limits in the table below.
        for (int i = 0; i < group->num_cards; i++)
        {
            const Card& c = group->cards[i];
            *dx = std::max(*dx, std::fabs(c.position.x - c.base_position.x));
            *dy = std::max(*dy, std::fabs(c.position.y - c.base_position.y));
            *da = std::max(*da, std::fabs(c.rotations.z - c.base_rotations.z) * 180 / 3.14159265f);
        }
    };
    // Each row switches on one alignment and leaves the other at 0. At hand level 3 a card may lie
    // up to 0.3 across, 0.6 down and 3 degrees off; at play level 2 up to 0.8, 1.4 and 8 degrees.
    const struct
    {
        int row;
        int hand_align, play_align;
        CardGroup* moved;
        float rx, ry, ra; // the level's largest offsets
    } cases[] = {{DisplayCC::M_HAND_ALIGN, 3, 0, hand, 0.3f, 0.6f, 3.0f},
                 {DisplayCC::M_PLAY_ALIGN, 0, 2, pile, 0.8f, 1.4f, 8.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row);
        // Everything neat first, over cards left well out of place.
        for (CardGroup* group : {hand, pile})
            for (int i = 0; i < group->num_cards; i++)
                group->cards[i].position.x += 5;
        // Level 0 puts cards exactly on their places. The shift of 5 above makes sure the cards
        // have to be laid again for this to hold.
        options->HandAlign = 0;
        options->PlayAlign = 0;
        EXPECT_EQ(1, Click(page->GetButton(c.row), 1));
        float dx, dy, da;
        for (CardGroup* group : {hand, pile})
        {
            spread(group, &dx, &dy, &da);
            // None of the three can be negative, so a sum of exactly 0 means that all of them are
            // 0.
            EXPECT_EQ(0, dx + dy + da);
        }
        options->HandAlign = (EngUInt8)c.hand_align;
        options->PlayAlign = (EngUInt8)c.play_align;
        EXPECT_EQ(1, Click(page->GetButton(c.row), 1));
        spread(c.moved, &dx, &dy, &da);
        // The sum is tested because a single offset could happen to be 0. The small additions to
        // the limits allow for float rounding.
        EXPECT_GT(dx + dy + da, 0);
        EXPECT_LE(dx, c.rx + 1e-4f);
        EXPECT_LE(dy, c.ry + 1e-4f);
        EXPECT_LE(da, c.ra + 1e-3f);
        // The group whose option stayed at 0 must still be neat, although the same click laid the
        // cards again.
        CardGroup* still = c.moved == hand ? pile : hand;
        spread(still, &dx, &dy, &da);
        EXPECT_EQ(0, dx + dy + da);
    }
}

TEST_F(OptionsPagesTest, ALoadTakesTheBatteryAndAnimationSpeedFromTheOptionsWithoutAWarning)
{
    // "Never" from the start and the page never opened: no warning.
    options->ShowBattery = 5;
    options->BatteryPos = 1;
    options->BatteryTrans = 30;
    options->AnimSpeed = 7.5f;
    // A speed unlike the option's, so 7.5 can only have come from the load.
    game->GetCards()->SetAnimSpeed(1.0f);
    game->AfterUserLoaded(0, 0);
    RunFrames(*program, 2);
    EXPECT_FLOAT_EQ(300, battery_gauge.x);
    EXPECT_FLOAT_EQ(2, battery_gauge.y);
    EXPECT_FLOAT_EQ(0.3f, battery_gauge.Colour.a);
    EXPECT_FLOAT_EQ(7.5f, game->GetCards()->GetAnimSpeed());
    EXPECT_EQ(std::string::npos, TakePopup().find(k_battery_warning));
    // Remembered "Never", then on: the next load warns.
    options->OptionsPage = 1;
    // Opening and leaving the page while the option is still 5 makes the page remember "Never".
    // The option is then changed without a Click, so the warning can only come from the load.
    Open(OPTIONS_PAGE_DISPLAY);
    screens->GoBack();
    RunFrames(*program, 2);
    options->ShowBattery = 3;
    game->AfterUserLoaded(0, 0);
    RunFrames(*program, 2);
    EXPECT_NE(std::string::npos, TakePopup().find(k_battery_warning));
}

TEST_F(OptionsPagesTest, MainPageBindsItsRowsAndSaysWhatItsChoicesMean)
{
    // A stored speed below the slider's range is replaced by 30 when the page opens, not raised to
    // the minimum of 20.
    options->GameSpeed = 5;
    Open(OPTIONS_PAGE_MAIN);
    GeneralCC* page = screens->GetGeneralCC();
    EXPECT_EQ(30, options->GameSpeed);
    EXPECT_DOUBLE_EQ(30, page->GetHorzScrollbar(GeneralCC::M_GAME_SPEED)->GetPos());
    EXPECT_DOUBLE_EQ(20, page->GetHorzScrollbar(GeneralCC::M_GAME_SPEED)->GetMin());
    EXPECT_DOUBLE_EQ(90, page->GetHorzScrollbar(GeneralCC::M_GAME_SPEED)->GetMax());
    EXPECT_TRUE(page->GetHorzScrollbar(GeneralCC::M_CARD_SOUNDS_VOL)->IsLogScale());
    EXPECT_FALSE(page->GetButton(GeneralCC::M_HYBRID_MODE)->IsShown());

    // The run buttons' note shows on every change, both ways.
    for (int dtr : {1, 0, 1})
    {
        options->Dtr = (EngUInt8)dtr;
        EXPECT_EQ(1, Click(page->GetButton(GeneralCC::M_DTR)));
        EXPECT_NE(std::string::npos, TakePopup().find("next new game against the computer")) << dtr;
    }
    EXPECT_EQ(1, Click(page->GetButton(GeneralCC::M_MUGGINS_TIME_INFO)));
    // Kept in a string because taking the popup closes it, and two texts are looked for.
    const std::string muggins = TakePopup();
    EXPECT_NE(std::string::npos, muggins.find("Muggins Time|")) << muggins;
    EXPECT_NE(std::string::npos, muggins.find("\"Call Muggins?\" button")) << muggins;
    // Only the info button explains the row; a change of the row itself opens nothing.
    EXPECT_EQ(1, Click(page->GetButton(GeneralCC::M_MUGGINS_TIME)));
    EXPECT_EQ("", TakePopup());

    // The animation speed reaches the cards at once.
    page->GetHorzScrollbar(GeneralCC::M_ANIM_SPEED)->SetPos(6.0f, MWIN_NOTIFY_ALWAYS);
    EXPECT_FLOAT_EQ(6.0f, options->AnimSpeed);
    EXPECT_FLOAT_EQ(6.0f, game->GetCards()->GetAnimSpeed());
}

TEST_F(OptionsPagesTest, MainPageSoundRowsNeedTheDisplaySettingsSound)
{
    for (unsigned char sound : {0, 1})
    {
        // Changed while the page is closed, so the rows are set up afresh for each value.
        ResolutionGetSettings()->Sound = sound;
        Open(OPTIONS_PAGE_MAIN);
        GeneralCC* page = screens->GetGeneralCC();
        for (int row : {GeneralCC::M_CARD_SOUNDS, GeneralCC::M_CARD_SOUNDS_VOL, GeneralCC::M_GAME_SOUNDS,
                        GeneralCC::M_GAME_SOUNDS_VOL})
            EXPECT_EQ(sound != 0, page->GetButton(row)->IsActive() != 0) << (int)sound << " row " << row;
        // A row that has nothing to do with sound stays usable either way.
        EXPECT_TRUE(page->GetButton(GeneralCC::M_DTR)->IsActive());
        screens->GoBack();
        RunFrames(*program, 2);
    }
}

TEST_F(OptionsPagesTest, KeysPageListsTheShortcutsAndKLeavesWithoutTheOptionsBackWork)
{
    Open(OPTIONS_PAGE_KEYS);
    KeysCC* page = screens->GetKeysCC();
    const struct
    {
        int row;
        const char* text;
        float x, y, w, h;
    } rows[] = {{KeysCC::M_MAIN_OPTIONS_KEY, "O", 321.8f, 260, 154, 13},
                {KeysCC::M_COUNT_DONE, "Finish Counting", 165.75f, 242, 153.51f, 11.93f},
                {KeysCC::M_TOGGLE_FULLSCREEN_KEY, "Alt+Enter", 321.8f, 348, 154, 13}};
    // The rows keep their places to each other wherever the page is put.
    const float dy = page->GetButton(KeysCC::M_TEXT_BG)->GetAreaP()->y - 111;
    for (const auto& r : rows)
    {
        MWinButton* b = page->GetButton(r.row);
        ASSERT_NE(nullptr, b) << r.text;
        EXPECT_STREQ(r.text, b->GetTextP());
        ExpectArea(b, r.x, r.y + dy, r.w, r.h);
    }

    for (EngInt8 mode : {GAME_MODE_MENUS, GAME_MODE_TABLE})
    {
        SCOPED_TRACE((int)mode);
        if (mode == GAME_MODE_TABLE)
        {
            // At the table there is no main menu to press, so the old screen is ended, the mode
            // changed and the options started directly. The Keys page must still be the stored one
            // from the first turn.
            screens->End(1);
            game->SetScreenMode(GAME_MODE_TABLE);
            screens->StartScreen(CRIB_SCREEN_OPTIONS, 1);
            RunFrames(*program, 2);
            ASSERT_EQ(screens->GetOptionsCC()->GetMenuType(OPTIONS_PAGE_KEYS), options->OptionsPage);
        }
        // The call log only grows here, so its length now marks where the search for a new "Save"
        // begins.
        const size_t calls = std::string(ResolutionGetCallsForTests()).size();
        const float applied = game->GetSounds()->GetAppliedCardVolume();
        // Makes the option differ from the volume in use, so applying it would show: 1.0 gives 0.6
        // and 0 gives 0.1. Only 0.2 would map to itself.
        options->CardSoundsVol = applied / 2 + 0.1f;
        // 0x4B is the K key. The key table and the event are both fed by hand, and the entry is
        // cleared before the key-up so the next turn starts with the key released.
        eng_key_states[0x4B] = 2;
        program->InputEventCB(ENG_INPUT_KEY_DOWN, 0x4B, 0);
        eng_key_states[0x4B] = 0;
        program->InputEventCB(ENG_INPUT_KEY_UP, 0x4B, 0);
        RunFrames(*program, 2);
        if (mode == GAME_MODE_MENUS)
            EXPECT_EQ((EngUInt32)CRIB_SCREEN_MAIN, screens->GetCurrentScreen());
        else
        {
            EXPECT_FALSE(screens->IsOn());
            EXPECT_EQ(GAME_MODE_TABLE, game->GetScreenMode());
        }
        // Leaving by K neither saves the display settings nor applies the changed volume.
        EXPECT_EQ(std::string::npos, std::string(ResolutionGetCallsForTests()).find("Save", calls));
        EXPECT_FLOAT_EQ(applied, game->GetSounds()->GetAppliedCardVolume());
    }
}

TEST_F(OptionsPagesTest, StartupPageBindsThePlayersLoadAndTheStartupWindow)
{
    Open(OPTIONS_PAGE_STARTUP);
    StartupCC* page = screens->GetStartupCC();
    MWinButton* always = page->GetButton(StartupCC::M_ALWAYS_START);
    ASSERT_NE(nullptr, always);
    EXPECT_STREQ("Yes", always->ListGetStringAtPos(1));
    // Sets the bound field without notifying the controller, so this checks the binding alone.
    always->ChoiceSetSel(1, MWIN_NOTIFY_NEVER);
    EXPECT_EQ(1, options->AlwaysLoad);
    std::vector<EngUInt8> record(USER_RECORD_SIZE);
    UserInfoWriteRecord(game->GetUserInfo(), record.data());
    // Pins the place of the option in the stored player record; moving it would misread records
    // already saved.
    EXPECT_EQ(1, record[8853]);

    MWinButton* show = page->GetButton(StartupCC::M_SHOW_RES_WIN);
    // Turning the window off explains itself in a popup each time, turning it on does not.
    const struct
    {
        int value;
        bool explained;
    } changes[] = {{0, true}, {1, false}, {0, true}};
    for (const auto& c : changes)
    {
        const size_t calls = std::string(ResolutionGetCallsForTests()).size();
        show->ChoiceSetSel(c.value, MWIN_NOTIFY_NEVER);
        EXPECT_EQ(1, Click(show));
        EXPECT_EQ(c.explained, !TakePopup().empty()) << c.value;
        // The setting is saved on each change, without waiting for the page to be left.
        EXPECT_NE(std::string::npos, std::string(ResolutionGetCallsForTests()).find("Save", calls)) << c.value;
        unsigned char bytes[RESOLUTION_FILE_SIZE];
        ResolutionWriteRecord(ResolutionGetSettings(), bytes);
        // The value must also land in byte 8 of the display settings record, where the next start
        // reads it.
        EXPECT_EQ(c.value, bytes[8]) << c.value;
    }
}
