// A whole network match between two instances of the program on 127.0.0.1,
// played as players do it on the lobby's Network screen: each enters a
// private room of cribbage-lobby and the screen logs in as it opens, one
// presses Create Game and the other Join Game, the host accepts, both press
// Start Game on the pre-game screen, and each side plays itself with the
// computer player's choices until the game is over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "DrivenMatch.h"
#include "DrivenProgram.h"
#include "ToolServer.h"

namespace
{
class NetworkScreenMatchTest : public LobbyMatchTest
{
};

// Whether the button is shown and takes presses, looked at for a minute. The
// lobby client's state (a table made, a player seated) reaches the screen's
// buttons on the main thread's next pass, so a press waits for the button as
// a player's would.
bool UntilActive(DrivenProgram& program, const std::string& button)
{
    for (int tries = 0; tries < 600; tries++)
    {
        if (program.Get("button " + button).rfind("shown active", 0) == 0) return true;
        usleep(100 * 1000);
    }
    return false;
}
} // namespace

TEST_F(NetworkScreenMatchTest, TwoPlayersMeetOnTheNetworkScreenAndPlayTheMatchToItsEnd)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    // A third player in the room watches the lobby's list.
    auto watcher = Program("Wilma");
    for (DrivenProgram* p : {host.get(), guest.get(), watcher.get()})
    {
        ASSERT_NO_FATAL_FAILURE(LaunchForMatch(p));
        // The private room's session opens the Network screen, which logs in.
        ASSERT_TRUE(p->Ok("net setup 10 1 Back Room")) << p->Failure();
    }
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "mpNW"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("loggedin", "1"))) << host->Failure() << guest->Failure();
    EXPECT_EQ(host->Get("button Sleep"), "shown active Sleep");

    // Once both are listed: the host's Create Game, the guest's Join Game on the one table listed.
    ASSERT_TRUE(watcher->Until("loggedin", "1", 60)) << watcher->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("players", "3"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(UntilActive(*host, "CreateGame")) << host->Get("button CreateGame");
    ASSERT_TRUE(host->Ok("press CreateGame")) << host->Failure();
    ASSERT_TRUE(host->Until("hosting", "1", 60)) << host->Failure();
    ASSERT_TRUE(guest->Until("tables", "1", 60)) << guest->Failure();
    ASSERT_TRUE(UntilActive(*guest, "JoinGame")) << guest->Get("button JoinGame");
    ASSERT_TRUE(guest->Ok("press JoinGame")) << guest->Failure();
    ASSERT_TRUE(host->Until("request", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("lobby accept")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("seated", "2"))) << host->Failure() << guest->Failure();

    // The host's Start hands the table over; each presses Start Game on the pre-game screen.
    ASSERT_TRUE(UntilActive(*host, "GameStart")) << host->Get("button GameStart");
    ASSERT_TRUE(host->Ok("press GameStart")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "PRMP"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("pregame", "details"))) << host->Failure() << guest->Failure();
    // The lobby is left behind: neither program is logged in to it, nor listed there any more.
    EXPECT_EQ(host->Get("loggedin"), "0");
    EXPECT_EQ(guest->Get("loggedin"), "0");
    EXPECT_TRUE(watcher->Until("players", "1", 60)) << watcher->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("button Start", "shown active Start")))
        << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "press Start")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("netgame", "1"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("mode", "3"))) << host->Failure() << guest->Failure();
    // The match's pauses and animations ten times as fast as a player sees them.
    ASSERT_TRUE(Both(*host, *guest, "clock 10")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "fps 30")) << host->Failure() << guest->Failure();

    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();

    // Each side sees its own score first.
    ExpectMirroredScores(*host, *guest);
    const std::string hostWinner = host->Get("winner"), guestWinner = guest->Get("winner");
    EXPECT_TRUE((hostWinner == "0" && guestWinner == "1") || (hostWinner == "1" && guestWinner == "0"))
        << hostWinner << " / " << guestWinner;
}

// The players' flags are found beside the program, whatever folder it was
// started from: two programs started in their own homes show them on the
// Network screen's list and on the pre-game screen's player panels.
TEST_F(NetworkScreenMatchTest, FlagsShowOnTheLobbyAndThePreGameScreenOfAProgramStartedElsewhere)
{
    auto host = Program("Hermia");
    auto guest = Program("Gaspard");
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        p->StartInHome();
        ASSERT_NO_FATAL_FAILURE(LaunchForMatch(p));
        ASSERT_TRUE(p->Ok("net setup 10 1 Flag Room")) << p->Failure();
    }
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "mpNW"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("players", "2"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("flags", "1 1", 60))) << host->Get("flags") << guest->Get("flags");
    ASSERT_TRUE(UntilActive(*host, "CreateGame")) << host->Get("button CreateGame");
    ASSERT_TRUE(host->Ok("press CreateGame")) << host->Failure();
    ASSERT_TRUE(guest->Until("tables", "1", 60)) << guest->Failure();
    ASSERT_TRUE(UntilActive(*guest, "JoinGame")) << guest->Get("button JoinGame");
    ASSERT_TRUE(guest->Ok("press JoinGame")) << guest->Failure();
    ASSERT_TRUE(host->Until("request", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("lobby accept")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("seated", "2"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(UntilActive(*host, "GameStart")) << host->Get("button GameStart");
    ASSERT_TRUE(host->Ok("press GameStart")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "PRMP"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("pregame", "details"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("flags", "1 1", 60))) << host->Get("flags") << guest->Get("flags");
    for (DrivenProgram* p : {host.get(), guest.get()})
        EXPECT_EQ(p->Get("log Flags texture file does not exist"), "0") << p->Player();
}

// The Players Online list keeps every player's flag on both programs once a
// table is made: a player who comes to the lobby then is announced on both
// programs' status boxes with a flag that fades out, and the list's flags do
// not fade with it.
TEST_F(NetworkScreenMatchTest, TheListKeepsEveryFlagOnBothProgramsOnceATableIsMade)
{
    auto host = Program("Hanna");
    auto guest = Program("Gordon");
    auto latecomer = Program("Lorna");
    for (DrivenProgram* p : {host.get(), guest.get(), latecomer.get()})
        ASSERT_NO_FATAL_FAILURE(LaunchForMatch(p));
    for (DrivenProgram* p : {host.get(), guest.get()})
        ASSERT_TRUE(p->Ok("net setup 10 1 Table Room")) << p->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("players", "2"))) << host->Failure() << guest->Failure();
    // The screen takes the press once it has shown the login.
    ASSERT_TRUE(UntilActive(*host, "CreateGame")) << host->Get("button CreateGame");
    ASSERT_TRUE(host->Ok("press CreateGame")) << host->Failure();
    ASSERT_TRUE(guest->Until("tables", "1", 60)) << guest->Failure();
    ASSERT_TRUE(UntilActive(*guest, "JoinGame")) << guest->Get("button JoinGame");
    ASSERT_TRUE(guest->Ok("press JoinGame")) << guest->Failure();
    ASSERT_TRUE(host->Until("request", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("lobby accept")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("seated", "2"))) << host->Failure() << guest->Failure();

    ASSERT_TRUE(latecomer->Ok("net setup 10 1 Table Room")) << latecomer->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("announced", "1"))) << host->Failure() << guest->Failure();
    // Once the announcement has gone, each list shows its three players' flags.
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("announced", "0"))) << host->Failure() << guest->Failure();
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        EXPECT_TRUE(p->Until("flagsshown", "3", 60)) << p->Player() << ": " << p->Get("flagsshown");
        EXPECT_EQ(p->Get("players"), "3");
    }
}
