// A whole network match between two instances of the program on 127.0.0.1:
// both log in to a private room of cribbage-lobby, one makes a table and the
// other joins it through the lobby interface, the host accepts, both press
// Start, and each side plays itself with the computer player's choices until
// the game is over. Both must end with the same scores and the same winner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DrivenMatch.h"
#include "DrivenProgram.h"
#include "ToolServer.h"

namespace
{
class NetworkMatchTest : public LobbyMatchTest
{
  protected:
    // Both programs logged in, the host's table joined and started, the match
    // at the table with its pauses and animations ten times as fast.
    void ToTheTable(DrivenProgram* h, DrivenProgram* g)
    {
        ASSERT_NO_FATAL_FAILURE(Launch(h, g));
        ASSERT_NO_FATAL_FAILURE(MeetAndStart(h, g));

        // The match's pauses and animations run ten times as fast as a player sees them.
        ASSERT_TRUE(Both(*h, *g, "clock 10")) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, "fps 30")) << h->Failure() << g->Failure();
    }

    // From the table into the play of the first deal; there both hold still.
    void IntoTheFirstPlay(DrivenProgram* h, DrivenProgram* g)
    {
        ASSERT_TRUE(Both(*h, *g, "autoplay on")) << h->Failure() << g->Failure();
        ASSERT_TRUE(h->Until("gamestate", "6", 120)) << h->Failure();
        ASSERT_TRUE(Both(*h, *g, "autoplay off")) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, "frames 30")) << h->Failure() << g->Failure();
    }

    // Both programs at their main menus, with short and fast games.
    void Launch(DrivenProgram* h, DrivenProgram* g)
    {
        for (DrivenProgram* p : {h, g})
            ASSERT_NO_FATAL_FAILURE(LaunchForMatch(p));
    }

    // From the menus: both in the private room and logged in, the host's
    // table joined and started, the match at the table (or, without start,
    // both on the pre-game screen).
    void MeetAndStart(DrivenProgram* h, DrivenProgram* g, bool start = true)
    {
        for (DrivenProgram* p : {h, g})
            ASSERT_TRUE(p->Ok("net setup 10 1 Back Room")) << p->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("screen", "mpNW"))) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, "net login")) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("loggedin", "1"))) << h->Failure() << g->Failure();

        // The host's table once both are listed, the guest's request, the host's answer.
        ASSERT_TRUE(Both(*h, *g, UntilCommand("players", "2"))) << h->Failure() << g->Failure();
        ASSERT_TRUE(h->Ok("lobby create")) << h->Failure();
        ASSERT_TRUE(h->Until("hosting", "1", 120)) << h->Failure();
        ASSERT_TRUE(g->Until("tables", "1", 120)) << g->Failure();
        ASSERT_TRUE(g->Ok("lobby join")) << g->Failure();
        ASSERT_TRUE(h->Until("request", "1", 120)) << h->Failure();
        ASSERT_TRUE(h->Ok("lobby accept")) << h->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("seated", "2"))) << h->Failure() << g->Failure();

        // The table goes to the pre-game control; each player presses Start.
        ASSERT_TRUE(h->Ok("lobby start")) << h->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("pregame", "details"))) << h->Failure() << g->Failure();
        if (!start) return;
        ASSERT_TRUE(Both(*h, *g, "match start")) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("netgame", "1"))) << h->Failure() << g->Failure();
        ASSERT_TRUE(Both(*h, *g, UntilCommand("mode", "3"))) << h->Failure() << g->Failure();
    }

    // The main loop's waits and frames drawn a second over six seconds of
    // the program's time, from "passes" ("PASSES WAITS SECONDS", then named
    // counts, among them the frames drawn); -1 when they cannot be read.
    struct Rates
    {
        double waits = -1, drawn = -1, seconds = 0;
        std::string text;
    };
    static Rates LoopRates(DrivenProgram& p)
    {
        double waits[2] = {-1, -1}, clock[2] = {0, 0}, drawn[2] = {-1, -1};
        Rates r;
        for (int i = 0; i < 2; i++)
        {
            if (i == 1)
                while (clock[1] < clock[0] + 6.0)
                {
                    sleep(1);
                    std::istringstream in(p.Get("passes"));
                    double passes = 0;
                    in >> passes >> waits[1] >> clock[1];
                }
            const std::string text = p.Get("passes");
            r.text += (i ? " / " : "") + text;
            std::istringstream in(text);
            double passes = 0;
            in >> passes >> waits[i] >> clock[i];
            std::string word;
            double value = 0;
            while (in >> word >> value)
                if (word == "drawn") drawn[i] = value;
        }
        r.seconds = clock[1] - clock[0];
        if (r.seconds > 0 && waits[0] >= 0 && drawn[0] >= 0)
        {
            r.waits = (waits[1] - waits[0]) / r.seconds;
            r.drawn = (drawn[1] - drawn[0]) / r.seconds;
        }
        return r;
    }
    // A screen whose only change is a cursor's, measured left alone and then
    // in focus: a frame for each of the cursor's steps, STEP seconds apart
    // (one at the edge of the span aside), and no wake-up of its own beside
    // the network's polls (twenty a second), which the steps share.
    static void ExpectDrawnOnlyForCursorSteps(const char* what, const Rates& alone, const Rates& focus, double step)
    {
        ASSERT_GE(alone.waits, 0) << alone.text;
        ASSERT_GE(focus.waits, 0) << focus.text;
        printf("%s left alone: %.1f waits and %.1f frames drawn a second; in focus: %.1f and %.1f\n", what, alone.waits,
               alone.drawn, focus.waits, focus.drawn);
        EXPECT_LE(focus.drawn * focus.seconds, focus.seconds / step + 1) << focus.text;
        EXPECT_LE(focus.waits, alone.waits + 1.5) << alone.text << " // " << focus.text;
    }
};
} // namespace

TEST_F(NetworkMatchTest, TwoProgramsPlayAWholeMatchInAPrivateRoomAndAgreeOnItsEnd)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();

    // Each side sees its own score first.
    const auto [hostOwn, hostOpp] = ExpectMirroredScores(*host, *guest);
    const std::string hostWinner = host->Get("winner"), guestWinner = guest->Get("winner");
    EXPECT_TRUE((hostWinner == "0" && guestWinner == "1") || (hostWinner == "1" && guestWinner == "0"))
        << hostWinner << " / " << guestWinner;
    EXPECT_EQ(hostWinner == "0", hostOwn > hostOpp);
    // Every game message one side sent reached the other's game, except those
    // still on their way as the match ended.
    std::istringstream hostMessages(host->Get("messages")), guestMessages(guest->Get("messages"));
    unsigned hostSent = 0, hostTaken = 0, guestSent = 0, guestTaken = 0;
    hostMessages >> hostSent >> hostTaken;
    guestMessages >> guestSent >> guestTaken;
    EXPECT_GT(hostTaken, 50u);
    EXPECT_GT(guestTaken, 50u);
    EXPECT_LE(hostTaken, guestSent);
    EXPECT_LE(guestTaken, hostSent);
    EXPECT_GE(hostTaken + 5, guestSent);
    EXPECT_GE(guestTaken + 5, hostSent);
    // Both played their moves and nothing went wrong on either side.
    EXPECT_NE(host->Get("moves"), "0");
    EXPECT_NE(guest->Get("moves"), "0");
    ExpectNoneLogged(*host, *guest, {"Communication Error", "Data Corruption", "Dec failed", "Msg too small"});
}

// The side whose game reaches the winning score first waits for the other's
// to reach it too; its game is over all the same, and its clock stands still
// from that moment, through the wait and once both show the end.
TEST_F(NetworkMatchTest, TheSideThatReachesTheEndFirstStopsItsClockWhileItWaits)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    // Near the end the guest's clock slows to the real one: its moves and
    // pegs take their time, so that one side waits for the other at the end.
    for (int i = 0; i < 3000; i++)
    {
        int own = 0, opp = 0;
        std::istringstream(host->Get("scores")) >> own >> opp;
        if (own >= 40 || opp >= 40) break;
        usleep(100000);
    }
    ASSERT_TRUE(guest->Ok("clock 1")) << guest->Failure();
    DrivenProgram* waiting = nullptr;
    DrivenProgram* other = nullptr;
    for (int i = 0; i < 30000 && !waiting; i++)
    {
        const std::string h = host->Get("gameover"), g = guest->Get("gameover");
        if (h == "1") waiting = host.get(), other = guest.get();
        if (g == "1") waiting = guest.get(), other = host.get();
        if (h == "2" && g == "2") break;
        if (!waiting) usleep(10000);
    }
    ASSERT_NE(waiting, nullptr) << "neither side waited at the end\n" << host->LogTail() << guest->LogTail();
    ASSERT_TRUE(other->Ok("run off")) << other->Failure();
    const std::string at_end = waiting->Get("gametime");
    EXPECT_NE(at_end, "0:00");
    const double from = atof(waiting->Get("clock").c_str());
    for (int i = 0; i < 1000 && atof(waiting->Get("clock").c_str()) < from + 5; i++)
        ASSERT_TRUE(waiting->Ok("frames 10")) << waiting->Failure();
    EXPECT_EQ(waiting->Get("gameover"), "1");
    EXPECT_EQ(waiting->Get("gametime"), at_end);
    ASSERT_TRUE(other->Ok("run on")) << other->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();
    EXPECT_EQ(waiting->Get("gametime"), at_end);
}

// A player asks to end the match from its paused page; the other sees the
// request in the chat drawn over its table and answers it there with Y: both
// programs end the match by agreement and return to the pre-game screen.
TEST_F(NetworkMatchTest, AnEndRequestAnsweredWithYInTheChatEndsTheMatchByAgreement)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("chatdrawn", "1"))) << host->Failure() << guest->Failure();

    ASSERT_TRUE(guest->Ok("menu")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "PSMP", 30)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("press QuitGame")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("popup 1")) << guest->Failure();
    ASSERT_TRUE(host->Until("chat Enter  Y  into the chat to agree.", "1", 60)) << host->Failure() << host->LogTail(20);
    EXPECT_EQ(guest->Get("chat Enter  Y  into the chat to agree."), "0") << "the asker is not asked";

    // Space opens the chat's line at the table, Y and Enter answer.
    ASSERT_TRUE(host->Ok("key 32")) << host->Failure();
    ASSERT_TRUE(host->Ok("type Y")) << host->Failure();
    ASSERT_TRUE(host->Ok("key 13")) << host->Failure();
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_TRUE(p->Until("log MPPG> Most players have agreed to end the game.", "1", 60))
            << p->Failure() << p->LogTail(20);
        EXPECT_TRUE(p->Until("screen", "PRMP", 60)) << p->Failure() << p->LogTail(20);
    }
    EXPECT_EQ(host->Get("log End game request timeout"), "0");
    EXPECT_EQ(host->Get("chat Hester: Y"), "0") << "the answer is not sent as a chat line";
}

// Signed in to the lobby, a player sends a chat line and leaves the program
// alone: the chat box keeps the keyboard and only its cursor changes, a blink
// every 0.3 s. The loop draws a frame for each blink and no other, and waits
// for nothing but the network's polls, twenty a second, which the blinks
// share. Other load on the machine makes the passes later, never more.
TEST_F(NetworkMatchTest, AChatBoxInFocusLeftAloneIsDrawnOnlyForItsBlinks)
{
    auto anna = Program("Anna");
    ASSERT_NO_FATAL_FAILURE(LaunchForMatch(anna.get()));
    ASSERT_TRUE(anna->Ok("net setup 10 1 Back Room")) << anna->Failure();
    ASSERT_TRUE(anna->Until("screen", "mpNW", 120)) << anna->Failure();
    ASSERT_TRUE(anna->Ok("net login")) << anna->Failure();
    ASSERT_TRUE(anna->Until("loggedin", "1", 120)) << anna->Failure();
    // The lobby's screen stands ready (its status box lit after the sign-in
    // for five seconds, then dimmed) before the player turns to the chat.
    ASSERT_TRUE(anna->Until("still 8.0", "1", 120)) << anna->Failure();
    const Rates alone = LoopRates(*anna);
    // Space opens the chat box, Return sends the line; the box stays open.
    ASSERT_TRUE(anna->Ok("key 32")) << anna->Failure();
    ASSERT_TRUE(anna->Until("editing", "1", 60)) << anna->Failure();
    ASSERT_TRUE(anna->Ok("type Hello all")) << anna->Failure();
    ASSERT_TRUE(anna->Ok("key 13")) << anna->Failure();
    ASSERT_TRUE(anna->Until("editing", "1", 60)) << anna->Failure();
    ASSERT_TRUE(anna->Until("atrest", "1", 60)) << anna->Failure();
    sleep(2);
    const Rates focus = LoopRates(*anna);
    // A blink every 0.3 s: the box in focus adds none of its own three
    // wake-ups a second.
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnOnlyForCursorSteps("lobby, chat box", alone, focus, 0.3));
    EXPECT_EQ(anna->Get("editing"), "1") << anna->Failure();
}

// On the pre-game screen a player sends a line in the match's chat, which
// the screen shows over itself, opens it again with Space and leaves the
// program alone: only the cursor moves, its throb in steps as far apart as
// a text box's caret blinks, 0.3 s. The loop draws a frame for each step and no other, and
// waits for nothing but the network's polls, twenty a second, which the
// steps share.
TEST_F(NetworkMatchTest, TheMatchChatInFocusOnThePreGameScreenIsDrawnOnlyForItsCursorSteps)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(Launch(host.get(), guest.get()));
    ASSERT_NO_FATAL_FAILURE(MeetAndStart(host.get(), guest.get(), false));
    ASSERT_TRUE(host->Until("screen", "PRMP", 60)) << host->Failure();
    ASSERT_TRUE(host->Until("still 3.0", "1", 120)) << host->Failure();
    const Rates alone = LoopRates(*host);
    ASSERT_TRUE(host->Ok("key 32")) << host->Failure();
    ASSERT_TRUE(host->Until("chatting", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("type Hello")) << host->Failure();
    ASSERT_TRUE(host->Ok("key 13")) << host->Failure();
    ASSERT_TRUE(host->Until("chat Hello", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("key 32")) << host->Failure();
    ASSERT_TRUE(host->Until("chatting", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Until("atrest", "1", 60)) << host->Failure();
    sleep(2);
    const Rates focus = LoopRates(*host);
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnOnlyForCursorSteps("pre-game screen, match chat", alone, focus, 0.3));
    EXPECT_EQ(host->Get("chatting"), "1") << host->Failure();
}

// The lobby only brings the players together: once the table is handed over
// the two programs talk to each other directly, so a lobby server that goes
// away in the middle of the match leaves it to be played to its end.
TEST_F(NetworkMatchTest, AMatchPlaysToItsEndAfterTheLobbyServerHasGone)
{
    ToolServer ownLobby;
    ASSERT_TRUE(ownLobby.Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--seconds", "600"}) &&
                ownLobby.Ports().size() == 2)
        << ownLobby.Error();
    auto host = Program("Hester", &ownLobby);
    auto guest = Program("Gideon", &ownLobby);
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    // The match under way at the table, the lobby ends.
    ASSERT_EQ(ownLobby.Stop(), 0);
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail(40) << guest->LogTail(40);
    ExpectMirroredScores(*host, *guest);
    ExpectNoneLogged(*host, *guest, {"Communication Error", "Dec failed"});
    // Nor did the game's peer keep a connection to the lobby's facilitator,
    // which a whole game's length after the lobby ended would have been lost.
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        std::ifstream log(p->Get("logfile"));
        ASSERT_TRUE(log.good()) << p->Player();
        int lost = 0;
        for (std::string line; std::getline(log, line);)
            lost += line.find("The connection has been lost") != std::string::npos ? 1 : 0;
        EXPECT_EQ(lost, 0) << p->Player();
    }
}

// Split "STATE DEALER OWN OPP | own hand | opponent's hand | run pile | own
// played | opponent's played | crib" into its parts.
static std::vector<std::string> SeatParts(const std::string& seat)
{
    std::vector<std::string> parts;
    std::istringstream in(seat);
    std::string word;
    for (int i = 0; i < 4 && in >> word; i++)
        parts.push_back(word);
    size_t at = seat.find(" | ");
    while (at != std::string::npos)
    {
        const size_t next = seat.find(" | ", at + 3);
        parts.push_back(seat.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3));
        at = next;
    }
    return parts;
}

TEST_F(NetworkMatchTest, ACorruptionInTheMiddleOfADealBringsBothTablesToTheHostsGameAndItPlaysOn)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstPlay(host.get(), guest.get()));
    // Each has saved the match at its last check-point.
    EXPECT_EQ(host->Get("savedmatch"), "264144");
    EXPECT_EQ(guest->Get("savedmatch"), "264144");

    // The guest's game goes wrong: its own score has drifted when it finds the data corrupt.
    ASSERT_TRUE(guest->Ok("corrupt 7")) << guest->Failure();
    ASSERT_TRUE(guest->Until("log CribbageMP> Got <sync done> from server", "1", 60))
        << guest->Failure() << guest->LogTail();
    ASSERT_TRUE(host->Until("log CribbageMP> Sent SYNC_DONE to all opponents", "1", 60))
        << host->Failure() << host->LogTail();
    EXPECT_EQ(host->Get("syncing"), "0");
    EXPECT_EQ(guest->Get("syncing"), "0");
    EXPECT_GE(std::stoi(guest->Get("log CribbageMP> Got game state from server")), 1);
    // The forced corruption was the only one.
    EXPECT_EQ(guest->Get("log Data Corruption"), "1");
    EXPECT_EQ(host->Get("log Data Corruption"), "0");
    ASSERT_TRUE(Both(*host, *guest, "frames 30")) << host->Failure() << guest->Failure();

    // Both hold the host's game, each from its own seat.
    const std::vector<std::string> h = SeatParts(host->Get("seat")), g = SeatParts(guest->Get("seat"));
    ASSERT_EQ(h.size(), 10u) << host->Get("seat");
    ASSERT_EQ(g.size(), 10u) << guest->Get("seat");
    EXPECT_EQ(h[0], g[0]) << "play state";
    EXPECT_NE(h[1], g[1]) << "the dealer";
    EXPECT_EQ(h[2], g[3]) << "the host's score";
    EXPECT_EQ(h[3], g[2]) << "the guest's score, without its drift";
    EXPECT_EQ(h[4], g[5]) << "the host's hand";
    EXPECT_EQ(h[5], g[4]) << "the guest's hand";
    EXPECT_EQ(h[6], g[6]) << "the run pile";
    EXPECT_EQ(h[7], g[8]) << "the host's played cards";
    EXPECT_EQ(h[8], g[7]) << "the guest's played cards";
    EXPECT_EQ(h[9], g[9]) << "the crib";

    // And the game plays on to its end, both agreeing on it.
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();
    ExpectMirroredScores(*host, *guest);
    ExpectNoneLogged(*host, *guest, {"Communication Error", "Could not start from saved game", "Dec failed"});
}

// The guest's "Game Frozen?" on its paused page brings both tables in step
// again: the guest's status line tells whose turn it is at once, and the two
// game clocks still agree.
TEST_F(NetworkMatchTest, GameFrozenOnTheGuestsPausedPageLeavesItsStatusAndClockInStep)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstPlay(host.get(), guest.get()));

    ASSERT_TRUE(guest->Ok("menu")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "PSMP", 30)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("frames 60")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("press Sync")) << guest->Failure();
    ASSERT_TRUE(guest->Until("log CribbageMP> Got <sync done> from server", "1", 60))
        << guest->Failure() << guest->LogTail();
    ASSERT_TRUE(Both(*host, *guest, "frames 30")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "run off")) << host->Failure() << guest->Failure();
    auto seconds = [](const std::string& text)
    {
        int m = 0, s = 0;
        return sscanf(text.c_str(), "%d:%d", &m, &s) == 2 ? m * 60 + s : -1000;
    };
    const std::string host_time = host->Get("gametime"), guest_time = guest->Get("gametime");
    EXPECT_LE(std::abs(seconds(host_time) - seconds(guest_time)), 2) << host_time << " / " << guest_time;
    // Each status line tells whose turn it is, the guest's too, with no move made since.
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        const std::string status = p->Get("status");
        EXPECT_NE(status, "") << p->Player();
        EXPECT_EQ(status.find("Synchronizing"), std::string::npos) << p->Player() << ": " << status;
    }
}

// "Game Frozen?" asked while the deck waits for its cut in the second deal
// brings both tables back to that cut, not into the first deal's count that
// was already counted and closed: the scores stay as they were, the deal
// count too, and the game goes on from the cut.
TEST_F(NetworkMatchTest, GameFrozenAtTheCutOfANewDealLeavesTheClosedCountClosed)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    // The first deal is played and counted; the second one's cut is held.
    ASSERT_TRUE(Both(*host, *guest, "autoplay holdcut 1")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("deals", "1", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gamestate", "2", 120), 120)) << host->Failure() << guest->Failure();
    // Nobody moves now: a count that came back would wait for its counter.
    ASSERT_TRUE(Both(*host, *guest, "autoplay off")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "frames 60")) << host->Failure() << guest->Failure();
    const std::string host_scores = host->Get("scores"), guest_scores = guest->Get("scores");
    ASSERT_NE(host_scores, "0 0") << "the first deal's count scored";

    ASSERT_TRUE(guest->Ok("menu")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "PSMP", 30)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("frames 60")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("press Sync")) << guest->Failure();
    ASSERT_TRUE(guest->Until("log CribbageMP> Got <sync done> from server", "1", 60))
        << guest->Failure() << guest->LogTail();
    ASSERT_TRUE(Both(*host, *guest, "frames 60")) << host->Failure() << guest->Failure();
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_EQ(p->Get("gamestate"), "2") << p->Player() << ": the cut, not the count";
        EXPECT_EQ(p->Get("deals"), "1") << p->Player();
    }
    EXPECT_EQ(host->Get("scores"), host_scores);
    EXPECT_EQ(guest->Get("scores"), guest_scores);

    // The cut is made once, and the deal goes on to the discards.
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gamestate", "4", 120), 120))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();
    EXPECT_EQ(host->Get("scores"), host_scores);
    ExpectNoneLogged(*host, *guest, {"Communication Error", "Could not start from saved game"});
}

// A player who quits a running match (the table's menu button, End / Quit
// and Quit) is back at the menus; the one left behind quits the emptied
// pre-game screen. Both go to the lobby again, log in and start a match at
// a new table.
TEST_F(NetworkMatchTest, PlayersWhoQuitAMatchLogInAgainAndMeetAtANewTable)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));

    // The guest clicks the table's menu button for the paused page and quits from there.
    ASSERT_TRUE(guest->Ok("menu")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "PSMP", 30)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("press QuitGame")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("popup 3")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "MAIN", 30)) << guest->Failure() << guest->LogTail(20);
    // The host is told and goes back to the pre-game screen, now alone.
    ASSERT_TRUE(host->Until("screen", "PRMP", 60)) << host->Failure() << host->LogTail(20);
    ASSERT_TRUE(host->Ok("close")) << host->Failure();
    ASSERT_TRUE(host->Until("screen", "MAIN", 30)) << host->Failure() << host->LogTail(20);

    ASSERT_NO_FATAL_FAILURE(MeetAndStart(host.get(), guest.get()));
    ExpectNoneLogged(*host, *guest, {"Could not login", "Communication Error", "Dec failed"});
}

// The network session goes (a new choice of game type replaces it) while a
// match still runs on it: the match is left first, as the player's own Quit
// leaves it, so the pre-game screen and the game never work through a session
// that is gone, and the opponent hears of it. Sleep while the player looks at
// the opponent's statistics from the pre-game screen keeps the match.
TEST_F(NetworkMatchTest, ASessionReplacedUnderAMatchLeavesTheMatchFirst)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(Launch(host.get(), guest.get()));
    ASSERT_NO_FATAL_FAILURE(MeetAndStart(host.get(), guest.get(), false));
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "PRMP"))) << host->Failure() << guest->Failure();

    // The statistics screen, as the Stats button opens it for a known opponent.
    ASSERT_TRUE(guest->Ok("goto STAT")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "STAT", 30)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("sleep 1")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("frames 10")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("sleep 0")) << guest->Failure();
    EXPECT_EQ(guest->Get("screen"), "STAT");
    EXPECT_EQ(guest->Get("pregame"), "details") << "the match is kept";

    // On the pre-game screen: the guest's session is replaced.
    ASSERT_TRUE(guest->Ok("goto PRMP")) << guest->Failure();
    ASSERT_TRUE(guest->Ok("net remove")) << guest->Failure();
    ASSERT_TRUE(guest->Until("screen", "MAIN", 30)) << guest->Failure() << guest->LogTail(20);
    ASSERT_TRUE(guest->Ok("frames 30")) << guest->Failure();
    ASSERT_TRUE(host->Until("log MPPG> Player 1 left", "1", 60)) << host->Failure() << host->LogTail(30);
    ASSERT_TRUE(host->Ok("close")) << host->Failure();
    ASSERT_TRUE(host->Until("screen", "MAIN", 30)) << host->Failure() << host->LogTail(20);

    // At the table: the host's session is replaced; the guest is told and
    // goes back to its pre-game screen.
    ASSERT_NO_FATAL_FAILURE(MeetAndStart(host.get(), guest.get()));
    ASSERT_TRUE(host->Ok("net remove")) << host->Failure();
    ASSERT_TRUE(host->Ok("frames 30")) << host->Failure();
    EXPECT_NE(host->Get("mode"), "3");
    EXPECT_EQ(host->Get("netgame"), "0");
    ASSERT_TRUE(guest->Until("screen", "PRMP", 60)) << guest->Failure() << guest->LogTail(30);
    ASSERT_TRUE(guest->Ok("frames 30")) << guest->Failure();
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_EQ(p->Get("log Communication Error"), "0") << p->Player();
}

// A match broken off by a crash in the middle of a deal is taken up again at
// a new table: the player whose program kept the saved match is asked whether
// to continue it, the other agrees, both reach the resume step and start from
// the saved game at its scores, each from its own seat, and play it to its end.
TEST_F(NetworkMatchTest, AMatchBrokenOffByACrashIsResumedAtANewTableAndPlayedToItsEnd)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    ASSERT_NO_FATAL_FAILURE(ToTheTable(host.get(), guest.get()));
    ASSERT_NO_FATAL_FAILURE(IntoTheFirstPlay(host.get(), guest.get()));
    ASSERT_EQ(guest->Get("savedmatch"), "264144");
    const std::vector<std::string> before = SeatParts(guest->Get("seat"));
    ASSERT_EQ(before.size(), 10u) << guest->Get("seat");

    // The guest's program dies; the host, told its opponent has gone, quits
    // the pre-game screen. The guest starts its program again.
    ASSERT_TRUE(guest->CrashAndRelaunch()) << guest->Failure();
    ASSERT_TRUE(host->Until("screen", "PRMP", 120)) << host->Failure() << host->LogTail(20);
    ASSERT_TRUE(host->Ok("close")) << host->Failure();
    ASSERT_TRUE(host->Until("screen", "MAIN", 30)) << host->Failure();
    ASSERT_TRUE(guest->Ok("start")) << guest->Failure();
    for (const char* option : {"option GameSpeed 255", "option CountSpeed 20", "option AnimSpeed 40"})
        ASSERT_TRUE(guest->Ok(option)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("net port " + std::to_string(FreePortPair()))) << guest->Failure();

    ASSERT_TRUE(Both(*host, *guest, "resume on")) << host->Failure() << guest->Failure();
    ASSERT_NO_FATAL_FAILURE(MeetAndStart(host.get(), guest.get(), false));
    // The guest is asked whether to continue, and says yes; the host is asked
    // whether to resume the guest's game, and says yes.
    ASSERT_TRUE(guest->Until("resumestate", "5", 120)) << guest->Failure() << guest->Get("savedmatch");
    ASSERT_TRUE(guest->Until("popup", "Do you wish to continue a previous game you were playing?|Yes|No|", 30))
        << guest->Failure();
    ASSERT_TRUE(guest->Ok("popup 1")) << guest->Failure();
    ASSERT_TRUE(host->Until("resumestate", "6", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("frames 5")) << host->Failure();
    EXPECT_NE(host->Get("popup").find("Gideon wishes to resume a previous game."), std::string::npos)
        << host->Get("popup");
    ASSERT_TRUE(host->Ok("popup 1")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("resumestate", "8"))) << host->Failure() << guest->Failure();
    EXPECT_EQ(host->Get("button Start"), "shown active Resume");

    ASSERT_TRUE(Both(*host, *guest, "match start")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("mode", "3"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "frames 10")) << host->Failure() << guest->Failure();
    // The saved deal goes on by itself (a starter's points, say) and a slower
    // program gets there later: the tables are compared once the guest's
    // scores mirror the host's.
    {
        std::istringstream scores(host->Get("scores"));
        std::string own, opp;
        scores >> own >> opp;
        ASSERT_TRUE(guest->Until("scores", opp + " " + own, 60)) << guest->Failure() << host->Get("scores");
    }
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_EQ(p->Get("log Resumed game"), "1") << p->Player();
        EXPECT_EQ(p->Get("netgame"), "1") << p->Player();
    }
    // The saved deal on both sides, each from its own seat.
    const std::vector<std::string> h = SeatParts(host->Get("seat")), g = SeatParts(guest->Get("seat"));
    ASSERT_EQ(h.size(), 10u) << host->Get("seat");
    ASSERT_EQ(g.size(), 10u) << guest->Get("seat");
    EXPECT_EQ(g[2], before[2]) << "the guest's score";
    EXPECT_EQ(g[3], before[3]) << "the host's score";
    EXPECT_EQ(g[4], before[4]) << "the guest's hand";
    EXPECT_NE(h[1], g[1]) << "the dealer";
    EXPECT_EQ(h[2], g[3]) << "the host's score";
    EXPECT_EQ(h[3], g[2]) << "the guest's score";
    EXPECT_EQ(h[4], g[5]) << "the host's hand";
    EXPECT_EQ(h[5], g[4]) << "the guest's hand";

    ASSERT_TRUE(Both(*host, *guest, "clock 10")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "fps 30")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();
    ExpectMirroredScores(*host, *guest);
    ExpectNoneLogged(*host, *guest, {"Communication Error", "Data Corruption", "Dec failed", "Did not resume"});
}
