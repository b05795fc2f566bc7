// The game clock and the table's overlays: the clock's text through a game,
// pauses and a resumed game; the wall clock; the boxes' places; the menu
// button's fading; the battery gauge's polling and flashing.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Battery.h"
#include "Cards.h"
#include "EngDevice.h"
#include "EngTga.h"
#include "EngWindow.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "PlatRender.h"
#include "PowerSupplyTree.h"
#include "ProgramWindow.h"

#include "CribbageFixture.h"

namespace
{
// Keeps the profile, the game clock and the table overlays at hand. Time passes here when a test
// says so: Advance() moves the engine's clock without ticking anything, and After() adds the
// clock's own tick.
class GameOverlayTest : public CribbageTest
{
  protected:
    void SetUp() override
    {
        CribbageTest::SetUp();
        info = game.GetUserInfo();
        clock = game.GetGameTime();
        misc = game.GetGameMisc();
    }
    void TearDown() override
    {
        // The time-of-day source and the battery status are global, so a test that changed them
        // would pass them on to the next one.
        GameMiscSetTimeOfDaySourceForTests(nullptr);
        BatteryResetForTests();
        CribbageTest::TearDown();
    }
    void Advance(double seconds) { eng_main_time = (double)eng_main_time + seconds; }
    // The clock as the table's tick sees it: once a second, then the text.
    std::string After(double seconds)
    {
        Advance(seconds);
        clock->Tick();
        // Returned as a std::string, so that EXPECT_EQ compares the characters and not two
        // pointers.
        return clock->GetText();
    }

    _UserInfo* info = nullptr;
    GameTime* clock = nullptr;
    GameMisc* misc = nullptr;
};

TEST(GameTimeFormatTest, SecondsAndMinutesFormats)
{
    // With minutes 0 the hour appears once there is one: 36125 s is 10 h, 2 min and 5 s. With
    // minutes 1 the text is hours and minutes, and left-over seconds are dropped, not rounded:
    // 3599 gives 0:59 and 7259 gives 2:00.
    struct
    {
        unsigned seconds;
        char minutes;
        const char* text;
    } cases[] = {{0, 0, "0:00"},         {59, 0, "0:59"},   {3599, 0, "59:59"}, {3600, 0, "1:00:00"},
                 {36125, 0, "10:02:05"}, {3599, 1, "0:59"}, {3600, 1, "1:00"},  {7259, 1, "2:00"}};
    for (const auto& c : cases)
    {
        char text[GAME_TIME_TEXT_SIZE];
        GameTime::FormatText(c.seconds, c.minutes, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.seconds << " " << (int)c.minutes;
    }
}

TEST_F(GameOverlayTest, TheClockCountsIntoTheProfileAndPassesTheHour)
{
    clock->Start();
    EXPECT_EQ(info->GameSeconds, 0);
    EXPECT_EQ(std::string(clock->GetText()), "0:00");
    // The fraction is cut off in both the text and the profile: 3599.2 s reads 59:59 and is stored
    // as 3599.
    EXPECT_EQ(After(3599.2), "59:59");
    EXPECT_EQ(info->GameSeconds, 3599);
    EXPECT_EQ(After(1.0), "1:00:00");
    options->TimeFormat = 1;
    // The format changes while the time stands still, so the text is brought up to date by an
    // explicit call rather than by a tick.
    clock->Update(1);
    EXPECT_STREQ(clock->GetText(), "1:00");

    // The ticks bring the profile up to date at most once a second.
    options->TimeFormat = 0;
    clock->Start();
    clock->GetText();
    // The running totals are 0.5, 1.1, 2.05 and 2.2 s. At 2.05 two whole seconds have passed, but
    // just 0.95 s since the profile was written at 1.1, so it still says 1. At 2.2 the gap is 1.1
    // s and it becomes 2.
    const int expected[] = {0, 1, 1, 2};
    const double steps[] = {0.5, 0.6, 0.95, 0.15};
    for (int i = 0; i < 4; i++)
    {
        Advance(steps[i]);
        clock->Tick();
        EXPECT_EQ(info->GameSeconds, expected[i]) << i;
    }
}

TEST_F(GameOverlayTest, AResumedGameGoesOnFromItsSecondsAndPausesAddNothing)
{
    // Continue() takes the profile's count as its starting point, where Start() sets it back to 0.
    // 125 s is 2:05.
    info->GameSeconds = 125;
    clock->Continue();
    EXPECT_STREQ(clock->GetText(), "2:05");
    EXPECT_EQ(After(10.0), "2:15");

    clock->Pause();
    // If the pause were counted, the text after it would be 2:46 instead of 2:16.
    Advance(30.0);
    clock->Tick();
    EXPECT_STREQ(clock->GetText(), "2:15");
    clock->Unpause();
    EXPECT_EQ(After(1.0), "2:16");
    EXPECT_EQ(info->GameSeconds, 136);

    // A damaged profile's negative count reads as none.
    info->GameSeconds = -40;
    clock->Continue();
    EXPECT_STREQ(clock->GetText(), "0:00");

    // A stopped clock keeps the time it stopped at.
    clock->Stop();
    EXPECT_EQ(After(50.0), "0:00");
}

TEST_F(GameOverlayTest, ANewGamesClockWaitsForTheDealsAnimations)
{
    Cards* cards = game.GetCards();
    // A fixed seed gives the same deal in each run of the test.
    ASSERT_TRUE(gen_class->NewGameWithSeed(5));
    clock->Start();
    int animating_frames = 0;
    for (int i = 0; i < 3600 && animating_frames < 120; i++)
    {
        Frame();
        clock->Tick();
        if (cards->AnimIsAnyOn())
        {
            // Counts just the frames in which cards move. The loop gives up after 3600 frames, a
            // minute, and the assertion below then reports that too few were seen.
            animating_frames++;
            EXPECT_STREQ(clock->GetText(), "0:00");
        }
    }
    ASSERT_EQ(animating_frames, 120) << "two seconds of card moves";
    RunAnims();
    // The cards have been moving for over two seconds, so a clock that ran during the deal would
    // be past 0:00 by now. It counts from here, and five seconds later it reads 0:05.
    EXPECT_STREQ(clock->GetText(), "0:00");
    EXPECT_FALSE(clock->IsFresh());
    EXPECT_EQ(After(5.0), "0:05");
}

// The time source is a plain function with no state of its own, so the tests set its hour and
// minute through these globals.
int g_hour = 0, g_minute = 0;
void FixedTimeOfDay(int* hour, int* minute, int* second)
{
    *hour = g_hour;
    *minute = g_minute;
    *second = 0;
}

TEST_F(GameOverlayTest, TheWallClockIsTwelveHourAndChangesAtMostOnceAMinute)
{
    GameMiscSetTimeOfDaySourceForTests(FixedTimeOfDay);
    // Hours above 12 lose 12, noon stays 12, and midnight shows as 0, not as 12.
    struct
    {
        int hour, minute;
        const char* text;
    } cases[] = {{0, 5, "0:05"}, {13, 5, "1:05"}, {12, 30, "12:30"}, {23, 59, "11:59"}};
    for (const auto& c : cases)
    {
        g_hour = c.hour, g_minute = c.minute;
        // The text is renewed once 60 s have passed since the last time, so without this step a
        // case would still show the one before it.
        Advance(60.0);
        EXPECT_STREQ(misc->GetClockText(), c.text);
    }
    g_hour = 0, g_minute = 0;
    // The source already says midnight, but after 59 s the old text stands; the sixtieth second
    // brings the new one.
    Advance(59.0);
    EXPECT_STREQ(misc->GetClockText(), "11:59");
    Advance(1.0);
    EXPECT_STREQ(misc->GetClockText(), "0:00");
}

TEST_F(GameOverlayTest, TheClockBoxMovesDownWhenTheGameTimeShows)
{
    // Both boxes are at x = 580. With the game time on, it has the top of the screen and the wall
    // clock goes to y = 460; with it off the clock takes y = 0.
    struct
    {
        EngUInt8 show_time;
        float clock_y;
    } cases[] = {{1, 460.0f}, {0, 0.0f}};
    for (const auto& c : cases)
    {
        options->ShowTime = c.show_time;
        // The places are worked out in this call, so it has to follow each change of the option.
        misc->SetupMenuButtonAreas();
        const _Dimension* menu = misc->GetMenuButtonRect();
        const _Dimension* time = misc->GetGameTimeRect();
        const _Dimension* box = misc->GetClockRect();
        EXPECT_EQ(menu->x, 0.0f);
        EXPECT_EQ(menu->y, 0.0f);
        EXPECT_EQ(menu->w, 60.0f);
        EXPECT_EQ(menu->h, 20.0f);
        EXPECT_EQ(time->x, 580.0f);
        EXPECT_EQ(time->y, 0.0f);
        EXPECT_EQ(box->x, 580.0f);
        EXPECT_EQ(box->y, c.clock_y) << (int)c.show_time;
    }
}

TEST_F(GameOverlayTest, AnAutoHiddenMenuButtonFadesAndCannotBeHoveredOnceGone)
{
    options->HideMenu = 1;
    // 5 switches the battery gauge off, which leaves the button's fade as what Tick() has to
    // report here.
    options->ShowBattery = 5;
    game.SetScreenMode(GAME_MODE_TABLE);
    EXPECT_FLOAT_EQ(misc->GetOverlayAlpha(), 0.75f);
    misc->HideMenuButton();
    int frames = 0;
    while (misc->GetMenuButtonAlpha() > 0.0f && frames < 1000)
    {
        Advance(eng_frame_time);
        // Tick() returns true as long as the fade is changing something and false once it has come
        // to rest. The limit of 1000 frames keeps a fade that never ends from hanging the test.
        EXPECT_TRUE(misc->Tick(0));
        frames++;
    }
    // 1 / 0.6 s at 60 frames a second.
    EXPECT_NEAR(frames, 100, 1);
    EXPECT_FALSE(misc->Tick(0));
    // The point lies inside the 60 x 20 button, so it is the missing button and not the place that
    // prevents the hover.
    misc->MouseMove(10.0f, 10.0f);
    EXPECT_FALSE(misc->IsMenuButtonHovered());

    // Back in the corner it fades in within half a second and can be hovered.
    misc->ShowMenuButton(0);
    for (int i = 0; i < 31; i++)
        misc->Tick(0);
    // The clock was not advanced in this loop, so the fade goes by the frame time of each tick. 31
    // ticks are 0.517 s, just over the half second, and the value stops at exactly 1.
    EXPECT_FLOAT_EQ(misc->GetMenuButtonAlpha(), 1.0f);
    misc->MouseMove(10.0f, 10.0f);
    EXPECT_TRUE(misc->IsMenuButtonHovered());
    // The right edge is outside the button: x = 60 with a width of 60 no longer hovers.
    misc->MouseMove(60.0f, 10.0f);
    EXPECT_FALSE(misc->IsMenuButtonHovered());

    // Without auto-hide the button stays and the overlay takes its option.
    options->HideMenu = 0;
    options->ScoresTimeBlend = 0.4f;
    // With HideMenu off the request to hide has no effect: nothing fades and the button keeps its
    // full opacity.
    misc->HideMenuButton();
    EXPECT_FALSE(misc->Tick(0));
    EXPECT_FLOAT_EQ(misc->GetMenuButtonAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(misc->GetOverlayAlpha(), 0.4f);
}

TEST_F(GameOverlayTest, TheBatteryIsPolledEveryFifteenSecondsUnlessSwitchedOff)
{
    PowerSupplyTree tree;
    // Adding BAT0 again changes the reading of the same battery. A new charge that does not show
    // up in battery_status therefore means that no poll has been made.
    tree.AddDrainingBattery("BAT0", 40);
    options->ShowBattery = 3;
    misc->Tick(0);
    EXPECT_EQ(battery_status.Charge, 40);
    tree.AddDrainingBattery("BAT0", 30);
    Advance(14.9);
    misc->Tick(0);
    EXPECT_EQ(battery_status.Charge, 40);
    Advance(0.1);
    misc->Tick(0);
    EXPECT_EQ(battery_status.Charge, 30);

    options->ShowBattery = 5;
    tree.AddDrainingBattery("BAT0", 20);
    // Twice the polling interval passes, and still the charge of 20 is not read.
    Advance(30.0);
    misc->Tick(0);
    EXPECT_EQ(battery_status.Charge, 30);
}

TEST(GameOverlayDrawTest, ALowDrainingBatteryPulsesInTheFlashingMode)
{
    EngFrameReset reset;
    PlatRenderSetKind(PLAT_RENDER_NULL);
    PowerSupplyTree tree;
    // mkstemps fills in the X's in this array, so it must be writable; the 4 is the length of
    // ".tga", which is kept as the ending.
    char path[] = "/tmp/battery_gauge_XXXXXX.tga";
    ASSERT_NE(mkstemps(path, 4), -1);
    {
        Program program;
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(1, program.CreateMainWindowAndDevice("Battery", "TestClass", &parms));
        EngTga picture;
        ASSERT_TRUE(picture.CreateWithColour(64, 64, 32, 1.0f, 1.0f, 1.0f, 1.0f));
        ASSERT_TRUE(picture.SaveToFile(path));
        // The gauge's graphics are made from the named file, so the picture is saved and its name
        // set before they are created.
        ASSERT_TRUE(BatterySetTextureFilename(path));
        ASSERT_TRUE(BatteryCreateGraphics());

        Game game(&program, nullptr, -1);
        _UserOptions* options = game.GetUserOptions();
        GameMisc* misc = game.GetGameMisc();
        // Mode 4 shows the gauge only at or below the FlashBattery charge: at 10 the charges 9 and
        // 10 show it and 11 does not. Game time and clock are switched off to keep their drawing
        // out of the record.
        options->ShowBattery = 4;
        options->FlashBattery = 10;
        options->ShowTime = options->ShowClock = 0;
        eng_frame_time = 1.0f / 60.0f;
        struct
        {
            int percent;
            bool shown;
        } cases[] = {{11, false}, {9, true}, {10, true}};
        for (const auto& c : cases)
        {
            tree.AddDrainingBattery("BAT0", c.percent);
            // A whole polling interval, so that the next tick reads the charge just set.
            eng_main_time = (double)eng_main_time + 15.0;
            misc->Tick(0);
            ASSERT_EQ(battery_status.Charge, c.percent);
            std::set<unsigned> alphas;
            ASSERT_TRUE(eng_main_device->BeginRendering());
            // One pulse lasts about 3.1 s.
            for (int frame = 0; frame < 200; frame++)
            {
                // Just Render() runs in this loop and the clock stands still, so the pulse moves
                // on with each drawing. 200 frames at 1/60 s make 3.3 s, enough for one whole
                // pulse.
                PlatNullRenderGetRecord()->drawn.clear();
                misc->Render();
                // The gauge's pieces are single quads; the menu's text comes in longer lists.
                std::vector<unsigned> quads;
                for (const auto& vertices : PlatNullRenderGetRecord()->drawn)
                    if (vertices.size() == 4) quads.push_back(vertices[0].diffuse >> 24);
                ASSERT_EQ(quads.size(), c.shown ? 3u : 0u) << c.percent;
                // The opacity is the colour's top byte. The set keeps different values once, so
                // its size tells how smooth the pulse is, and its first and last entries how far
                // it goes.
                if (c.shown) alphas.insert(quads[0]);
            }
            eng_main_device->EndRendering();
            // A pulse: many opacities between clear and opaque.
            if (c.shown)
            {
                EXPECT_GT(alphas.size(), 20u) << c.percent;
                EXPECT_LT(*alphas.begin(), 40u);
                EXPECT_GT(*alphas.rbegin(), 215u);
            }
        }
        // Given up while the program, and with it the device, still exists.
        BatteryDestroyGraphics();
    }
    remove(path);
    BatteryResetForTests();
    eng_frame_time = 0.0f;
}
} // namespace
