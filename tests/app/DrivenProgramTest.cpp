// The whole program in a child process of its own, driven over a pipe: it
// starts in its own home with its own player, moves through its screens on
// the commands, and tells what went wrong when a command cannot be done.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "DrivenProgram.h"

TEST(DrivenProgramTest, TheProgramStartsInItsOwnHomeAndGoesFromTheMenuToTheTable)
{
    DrivenProgram mabel("Mabel");
    ASSERT_TRUE(mabel.Launch()) << mabel.Failure();
    EXPECT_EQ(mabel.Ask("start"), "ok MAIN") << mabel.Failure();
    EXPECT_EQ(mabel.Get("button Welcome"), "shown active Welcome, Mabel.");
    // Her file lies in the program's folder under her own home.
    struct stat info;
    EXPECT_EQ(stat((mabel.Home() + "/.local/share/Brindlewood/Brindlewood Cribbage").c_str(), &info), 0);

    // The menu's New Game opens the dialog on the next frame; its Start deals.
    ASSERT_TRUE(mabel.Ok("press New Game")) << mabel.Failure();
    ASSERT_TRUE(mabel.Until("button Start", "shown active Start")) << mabel.Failure();
    ASSERT_TRUE(mabel.Ok("press Start")) << mabel.Failure();
    ASSERT_TRUE(mabel.Until("mode", "3")) << mabel.Failure();
    EXPECT_EQ(mabel.Get("screen"), "none");
    EXPECT_EQ(mabel.Get("errors"), "0") << mabel.Failure();
    // A finished match sends the table back to the main menu on the next tick.
    ASSERT_TRUE(mabel.Ok("menus soon")) << mabel.Failure();
    ASSERT_TRUE(mabel.Until("mode", "2")) << mabel.Failure();
    EXPECT_EQ(mabel.Get("screen"), "MAIN");
    EXPECT_GT(atol(mabel.Get("memory").c_str()), 0);

    // The display settings go to the program's own file, naming her the last
    // player, for a later start of the program itself in this home.
    const std::string settings = mabel.Home() + "/.local/share/Brindlewood/Brindlewood Cribbage/Resolution.dat";
    EXPECT_NE(stat(settings.c_str(), &info), 0);
    ASSERT_TRUE(mabel.Ok("settings save")) << mabel.Failure();
    std::ifstream file(settings, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("Mabel") + '\0'), std::string::npos);
    EXPECT_EQ(mabel.Close(), 0);
}

TEST(DrivenProgramTest, CommandsThatCannotBeDoneSayWhy)
{
    DrivenProgram otto("Otto");
    ASSERT_TRUE(otto.Launch()) << otto.Failure();
    // Nothing but the start, the help and the end before the program runs.
    EXPECT_EQ(otto.Ask("press New Game"), "error not started");
    ASSERT_TRUE(otto.Ok("start")) << otto.Failure();
    const struct
    {
        const char* command;
        const char* answer;
    } cases[] = {
        {"dance", "error no command dance"},
        {"get weather", "error no query weather"},
        {"press Nothing Here", "error no button Nothing Here"},
        {"goto MAINX", "error not a screen id: MAINX"},
        {"popup 1", "error no popup"},
        {"until 0.2 screen = OPTN", "error timeout: screen is \"MAIN\", not \"OPTN\""},
        {"until 5 screen OPTN", "error no ' = ' in until"},
        {"start", "error already started"},
        {"settings load", "error no settings load"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(otto.Ask(c.command), c.answer) << c.command;
    // The program is still there and answers.
    EXPECT_EQ(otto.Get("player"), "Otto");
    EXPECT_EQ(otto.Ask("goto OPTN"), "ok OPTN");
}

// A change the player has finished (a page left, a question answered) is on
// disk at once: the program killed right after it starts again with it. Each
// step is followed by its own kill, so that no later save carries an earlier
// change to disk.
TEST(DrivenProgramTest, WhatThePlayerConfirmedOutlivesAKilledProgram)
{
    DrivenProgram anna("Anna");
    ASSERT_TRUE(anna.Launch()) << anna.Failure();
    ASSERT_EQ(anna.Ask("start"), "ok MAIN") << anna.Failure();

    // An option set on the options screen, which is then left.
    ASSERT_EQ(anna.Ask("goto OPTN"), "ok OPTN") << anna.Failure();
    ASSERT_TRUE(anna.Ok("option AnimSpeed 7")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("close")) << anna.Failure();
    ASSERT_TRUE(anna.Until("screen", "MAIN")) << anna.Failure();
    ASSERT_TRUE(anna.CrashAndRelaunch()) << anna.Failure();
    ASSERT_EQ(anna.Ask("start"), "ok MAIN") << anna.Failure();
    EXPECT_EQ(anna.Get("option AnimSpeed"), "7.000000");

    // Back at the menu the player-type question, not yet answered, is asked
    // and answered; the program dies while the answer's message is up.
    ASSERT_TRUE(anna.Ok("option ExperienceAsked 0")) << anna.Failure();
    ASSERT_EQ(anna.Ask("goto OPTN"), "ok OPTN") << anna.Failure();
    ASSERT_TRUE(anna.Ok("close")) << anna.Failure();
    ASSERT_TRUE(anna.Until("popup", "What type of cribbage player are you?|Beginner|Expert|Intermediate|"))
        << anna.Failure();
    ASSERT_EQ(anna.Get("option ExperienceLevel"), "0.000000");
    ASSERT_TRUE(anna.Ok("popup 0")) << anna.Failure(); // Expert
    ASSERT_EQ(anna.Get("option ExperienceLevel"), "2.000000");
    ASSERT_TRUE(anna.CrashAndRelaunch()) << anna.Failure();
    ASSERT_EQ(anna.Ask("start"), "ok MAIN") << anna.Failure();
    EXPECT_EQ(anna.Get("option ExperienceLevel"), "2.000000");
    EXPECT_EQ(anna.Get("option ExperienceAsked"), "1.000000");

    // The network options page: a game port of her own.
    ASSERT_TRUE(anna.Ok("option Port 45000")) << anna.Failure();
    ASSERT_EQ(anna.Ask("goto mpOL"), "ok mpOL") << anna.Failure();
    ASSERT_TRUE(anna.Ok("close")) << anna.Failure();
    ASSERT_TRUE(anna.Until("screen", "MAIN")) << anna.Failure();
    ASSERT_TRUE(anna.CrashAndRelaunch()) << anna.Failure();
    ASSERT_EQ(anna.Ask("start"), "ok MAIN") << anna.Failure();
    EXPECT_EQ(anna.Get("option AnimSpeed"), "7.000000");
    EXPECT_EQ(anna.Get("option ExperienceLevel"), "2.000000");
    EXPECT_EQ(anna.Get("option Port"), "45000.000000");
}

namespace
{
// The first two numbers of a query's answer.
std::pair<double, double> Pair(const std::string& answer)
{
    std::istringstream in(answer);
    double a = -1, b = -1;
    in >> a >> b;
    return {a, b};
}
} // namespace

// Between frames the main loop sleeps until the next one is due, not a
// millisecond at a time, and input arriving meanwhile still wakes it at once.
TEST(DrivenProgramTest, TheMainLoopWaitsForTheNextFrameOrForInput)
{
    DrivenProgram ida("Ida");
    ASSERT_TRUE(ida.Launch()) << ida.Failure();
    ASSERT_EQ(ida.Ask("start"), "ok MAIN") << ida.Failure();
    // Ten frames a second leave about 100 ms to wait in each: a loop that
    // slept a millisecond at a time would wake about a hundred times a frame.
    ASSERT_TRUE(ida.Ok("fps 10")) << ida.Failure();
    const auto before = Pair(ida.Get("wakeups"));
    sleep(3);
    const auto after = Pair(ida.Get("wakeups"));
    const double frames = after.second - before.second, wakeups = after.first - before.first;
    ASSERT_GE(frames, 3) << "the program ran no frames";
    EXPECT_LE(wakeups, 3 * frames) << wakeups << " wake-ups in " << frames << " frames";

    // One frame a minute: a pointer move that arrives 0.3 s into the wait
    // ends it, and the frame with it.
    ASSERT_TRUE(ida.Ok("run off")) << ida.Failure();
    ASSERT_TRUE(ida.Ok("fps 0.0166")) << ida.Failure();
    const double start = Pair(ida.Get("clock")).first;
    ASSERT_TRUE(ida.Ok("nudge 300")) << ida.Failure();
    ASSERT_TRUE(ida.Ok("frames 1", 180)) << ida.Failure();
    const double took = Pair(ida.Get("clock")).first - start;
    EXPECT_LT(took, 30.0) << "the frame waited on through the input";
    EXPECT_EQ(ida.Get("errors"), "0") << ida.Failure();
}

// However the program got to its start screen, a screen that stands still is
// soon neither drawn nor presented: every frame is left out.
TEST(DrivenProgramTest, TheStartScreenComesToRest)
{
    const struct
    {
        const char* name;
        const char* open;
        const char* screen;
        bool back;
        const char* hold; // a key held down meanwhile, its repeats changing nothing
    } cases[] = {
        {"a fresh home", "open fresh", "uUSR", false, nullptr},
        {"a saved player, loaded by the start", "open saved", "MAIN", false, nullptr},
        {"after the start-up dialog's PLAY", "open fresh -- CONFIGURATION", "uUSR", false, nullptr},
        {"after Back from the player set-up", "open fresh", "uUSR", true, nullptr},
        {"while a key is held down", "open fresh", "uUSR", false, "hold 120"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrivenProgram ann("Ann");
        ASSERT_TRUE(ann.Launch()) << ann.Failure();
        ASSERT_TRUE(ann.Ok(c.open)) << ann.Failure();
        ASSERT_TRUE(ann.Until("screen", c.screen, 60)) << ann.Failure();
        if (c.back)
        {
            ASSERT_TRUE(ann.Ok("press Setup Player")) << ann.Failure();
            ASSERT_TRUE(ann.Until("screen", "aNSL", 60)) << ann.Failure();
            ASSERT_TRUE(ann.Ok("press Back")) << ann.Failure();
            ASSERT_TRUE(ann.Until("screen", "uUSR", 60)) << ann.Failure();
        }
        if (c.hold)
        {
            ASSERT_TRUE(ann.Ok(c.hold)) << ann.Failure();
        }
        EXPECT_TRUE(ann.Until("still 2", "1", 60))
            << ann.Failure() << " frames drawn and left out: " << ann.Get("rest");
        EXPECT_EQ(ann.Get("errors"), "0") << ann.Failure();
    }
}

// A still screen at rest: the main loop passes a few times a second (for
// what may be due), not at every frame, and each of its waits lasts until
// then. Counted by the program itself over a few seconds of its own clock:
// the loop's passes, its waits that ended and the frames it drew. A text box
// being edited changes only its cursor, which blinks every 0.3 s: a frame
// for each blink and no other. Other load on the machine makes the passes
// later, never more. What resting costs the system (the main thread's
// wake-ups as the system counts them, the share of a core) is measured by
// scripts/idle_cpu.sh.
TEST(DrivenProgramTest, AStillScreenWakesTheMainThreadAFewTimesASecond)
{
    const struct
    {
        const char* name;
        double most_per_second;
    } cases[] = {{"start screen", 5}, {"main menu", 5}, {"dealt table", 5}, {"player name box in focus", 5}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DrivenProgram eve("Eve");
        ASSERT_TRUE(eve.Launch()) << eve.Failure();
        const std::string name = c.name;
        if (name == "start screen" || name == "player name box in focus")
        {
            ASSERT_TRUE(eve.Ok("open fresh")) << eve.Failure();
            ASSERT_TRUE(eve.Until("screen", "uUSR", 60)) << eve.Failure();
            // The splash over it shows its picture, which may stand still a
            // while, then fades out: the screen is still once it has gone.
            ASSERT_TRUE(eve.Until("splash", "off", 60)) << eve.Failure();
        }
        else
        {
            ASSERT_EQ(eve.Ask("start"), "ok MAIN") << eve.Failure();
        }
        if (name == "dealt table")
        {
            ASSERT_TRUE(eve.Ok("press New Game")) << eve.Failure();
            ASSERT_TRUE(eve.Until("button Start", "shown active Start", 60)) << eve.Failure();
            ASSERT_TRUE(eve.Ok("press Start")) << eve.Failure();
            ASSERT_TRUE(eve.Until("mode", "3", 60)) << eve.Failure();
            // The cuts taken with Return (the second only when the computer
            // deals), each once the table stands waiting for it; the frames
            // after the key take it (a key that came too early moves nothing).
            // Each try waits half a second of the program's time still, and
            // the table can stand still longer than a few of them while the
            // computer takes its turn: tries for twenty seconds at least.
            for (int i = 0; i < 40 && eve.Get("gamestate") != "4"; i++)
            {
                ASSERT_TRUE(eve.Until("still 0.5", "1", 60)) << eve.Failure();
                if (eve.Get("gamestate") == "4") break;
                ASSERT_TRUE(eve.Ok("key 13")) << eve.Failure();
                ASSERT_TRUE(eve.Ok("frames 2")) << eve.Failure();
            }
            ASSERT_TRUE(eve.Until("gamestate", "4", 60)) << eve.Failure();
            ASSERT_EQ(eve.Get("gamestate"), "4") << eve.Failure();
            // The computer's two cards laid away, which move over the table.
            ASSERT_TRUE(eve.Until("discards", "0 2", 60)) << eve.Failure();
        }
        if (name == "player name box in focus")
        {
            // The new player's Name button asks for the name in a popup
            // whose box is being edited from the start.
            ASSERT_TRUE(eve.Ok("press Setup Player")) << eve.Failure();
            ASSERT_TRUE(eve.Until("screen", "aNSL", 60)) << eve.Failure();
            ASSERT_TRUE(eve.Ok("press Create offline account")) << eve.Failure();
            ASSERT_TRUE(eve.Until("screen", "uNEW", 60)) << eve.Failure();
            if (eve.Get("editing") != "1")
            {
                ASSERT_TRUE(eve.Ok("press Name")) << eve.Failure();
            }
            ASSERT_TRUE(eve.Until("editing", "1", 60)) << eve.Failure();
        }
        else
        {
            // Left alone until nothing on screen changes.
            ASSERT_TRUE(eve.Until("still 0.5", "1", 60)) << eve.Failure() << " frames: " << eve.Get("rest");
        }
        ASSERT_TRUE(eve.Until("atrest", "1", 60)) << eve.Failure();
        const std::string at_start = eve.Get("passes");
        sleep(4);
        const std::string at_end = eve.Get("passes");
        // "PASSES WAITS SECONDS", then named counts: the frames drawn and
        // the passes made at once after one, which follow a frame drawn at
        // rest without a wait.
        double passes[2] = {-1, -1}, waits[2] = {-1, -1}, clock[2] = {0, 0}, drawn[2] = {-1, -1};
        double at_once[2] = {-1, -1};
        for (int i = 0; i < 2; i++)
        {
            std::istringstream in(i == 0 ? at_start : at_end);
            in >> passes[i] >> waits[i] >> clock[i];
            std::string word;
            double value = 0;
            while (in >> word >> value)
            {
                if (word == "drawn") drawn[i] = value;
                if (word == "atonce") at_once[i] = value;
            }
        }
        const double seconds = clock[1] - clock[0];
        ASSERT_GE(passes[0], 0);
        ASSERT_GE(drawn[0], 0);
        ASSERT_GE(at_once[0], 0);
        ASSERT_GT(seconds, 3.0);
        const double passes_per_second = (passes[1] - passes[0] - (at_once[1] - at_once[0])) / seconds;
        const double waits_per_second = (waits[1] - waits[0]) / seconds;
        const double drawn_per_second = (drawn[1] - drawn[0]) / seconds;
        printf("%s: %.1f passes after a wait, %.1f waits and %.1f frames drawn a second\n", c.name, passes_per_second,
               waits_per_second, drawn_per_second);
        EXPECT_LE(passes_per_second, c.most_per_second) << at_start << " / " << at_end;
        EXPECT_LE(waits_per_second, c.most_per_second) << at_start << " / " << at_end;
        // A blink every 0.3 s, one at the edge of the span aside.
        EXPECT_LE(drawn[1] - drawn[0], seconds / 0.3 + 1) << at_start << " / " << at_end;
        // And the blink says when it is due: the rest ends for it, not a
        // half second later at the rest's longest (a busy machine's passes
        // may come a little late).
        if (name == "player name box in focus")
        {
            EXPECT_GE(drawn[1] - drawn[0], seconds / 0.45) << at_start << " / " << at_end;
        }
        // The new-player screen logs that the system names no country.
        if (name == "player name box in focus")
            EXPECT_EQ(eve.Get("editing"), "1") << eve.Failure();
        else
            EXPECT_EQ(eve.Get("errors"), "0") << eve.Failure();
    }
}
