// A whole network match between two instances of the program on 127.0.0.1:
// both log in to a private room of cribbage-lobby, one makes a table and the
// other joins it through the lobby interface, the host accepts, both press
// Start, and each side plays itself with the computer player's choices until
// the game is over. Both must end with the same scores and the same winner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "DrivenProgram.h"
#include "ToolServer.h"

namespace
{
// Sends the same command to both programs and waits for both answers, so
// that neither waits on the other while it is held.
bool Both(DrivenProgram& a, DrivenProgram& b, const std::string& command, double seconds = 60)
{
    if (!a.Send(command) || !b.Send(command)) return false;
    const bool first = DrivenProgram::IsOk(a.Reply(seconds + 60));
    const bool second = DrivenProgram::IsOk(b.Reply(seconds + 60));
    return first && second;
}

std::string UntilCommand(const std::string& query, const std::string& value, double seconds = 60)
{
    return "until " + std::to_string(seconds) + " " + query + " = " + value;
}

class NetworkMatchTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        lobby = new ToolServer;
        started = lobby->Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--seconds", "600"}) &&
                  lobby->Ports().size() == 2;
    }
    static void TearDownTestSuite()
    {
        delete lobby;
        lobby = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(started) << lobby->Error(); }

    std::unique_ptr<DrivenProgram> Program(const char* player)
    {
        return std::make_unique<DrivenProgram>(
            player, std::vector<std::pair<std::string, std::string>>{
                        {"CRIBBAGE_LOBBY_SERVER", "127.0.0.1:" + std::to_string(lobby->Port(0))},
                        {"CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby->Port(1))},
                        {"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"},
                        {"CRIBBAGE_UPNP", "0"}});
    }

    static ToolServer* lobby;
    static bool started;
};
ToolServer* NetworkMatchTest::lobby = nullptr;
bool NetworkMatchTest::started = false;
} // namespace

TEST_F(NetworkMatchTest, TwoProgramsPlayAWholeMatchInAPrivateRoomAndAgreeOnItsEnd)
{
    auto host = Program("Hester");
    auto guest = Program("Gideon");
    const int port = 20000 + getpid() % 20000;
    int n = 0;
    for (DrivenProgram* p : {host.get(), guest.get()})
    {
        ASSERT_TRUE(p->Launch()) << p->Failure();
        ASSERT_TRUE(p->Ok("start")) << p->Failure();
        // A short game at full speed, without muggins.
        for (const char* option : {"option GameSpeed 255", "option CountSpeed 20", "option AnimSpeed 40",
                                   "option NetGameLength 1", "option NetMuggins 0"})
            ASSERT_TRUE(p->Ok(option)) << p->Failure();
        ASSERT_TRUE(p->Ok("net port " + std::to_string(port + 2 * n++))) << p->Failure();
        ASSERT_TRUE(p->Ok("net setup 10 1 Back Room")) << p->Failure();
    }
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("screen", "mpNW")))
        << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "net login")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("loggedin", "1")))
        << host->Failure() << guest->Failure();

    // The host's table once both are listed, the guest's request, the host's answer.
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("players", "2"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(host->Ok("lobby create")) << host->Failure();
    ASSERT_TRUE(host->Until("hosting", "1", 60)) << host->Failure();
    ASSERT_TRUE(guest->Until("tables", "1", 60)) << guest->Failure();
    ASSERT_TRUE(guest->Ok("lobby join")) << guest->Failure();
    ASSERT_TRUE(host->Until("request", "1", 60)) << host->Failure();
    ASSERT_TRUE(host->Ok("lobby accept")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("seated", "2")))
        << host->Failure() << guest->Failure();

    // The table goes to the pre-game control; each player presses Start.
    ASSERT_TRUE(host->Ok("lobby start")) << host->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("pregame", "details")))
        << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "match start")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("netgame", "1"))) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("mode", "3"))) << host->Failure() << guest->Failure();

    // The match's pauses and animations run ten times as fast as a player sees them.
    ASSERT_TRUE(Both(*host, *guest, "clock 10")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "fps 30")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, "autoplay on")) << host->Failure() << guest->Failure();
    ASSERT_TRUE(Both(*host, *guest, UntilCommand("gameover", "2", 300), 300))
        << host->Failure() << guest->Failure() << host->LogTail() << guest->LogTail();

    // Each side sees its own score first.
    std::istringstream hostScores(host->Get("scores")), guestScores(guest->Get("scores"));
    int hostOwn = -1, hostOpp = -1, guestOwn = -1, guestOpp = -1;
    hostScores >> hostOwn >> hostOpp;
    guestScores >> guestOwn >> guestOpp;
    EXPECT_EQ(hostOwn, guestOpp);
    EXPECT_EQ(hostOpp, guestOwn);
    EXPECT_GE(std::max(hostOwn, hostOpp), 61);
    const std::string hostWinner = host->Get("winner"), guestWinner = guest->Get("winner");
    EXPECT_TRUE((hostWinner == "0" && guestWinner == "1") || (hostWinner == "1" && guestWinner == "0"))
        << hostWinner << " / " << guestWinner;
    EXPECT_EQ(hostWinner == "0", hostOwn > hostOpp);
    // Both played their moves and nothing went wrong on either side.
    EXPECT_NE(host->Get("moves"), "0");
    EXPECT_NE(guest->Get("moves"), "0");
    for (DrivenProgram* p : {host.get(), guest.get()})
        for (const char* fault : {"Communication Error", "Data Corruption", "Dec failed", "Msg too small"})
            EXPECT_EQ(p->Get(std::string("log ") + fault), "0") << p->Player() << ": " << fault;
}
