#pragma once
// What the tests of a network match between driven programs share: one
// command to both programs at once, the "until" command, and game ports that
// nobody holds now, since test programs run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrivenProgram.h"
#include "FreePorts.h"
#include "ToolServer.h"

// Sends the same command to both programs and waits for both answers, so
// that neither waits on the other while it is held.
inline bool Both(DrivenProgram& a, DrivenProgram& b, const std::string& command, double seconds = 120)
{
    if (!a.Send(command) || !b.Send(command)) return false;
    const bool first = DrivenProgram::IsOk(a.Reply(seconds + 60));
    const bool second = DrivenProgram::IsOk(b.Reply(seconds + 60));
    return first && second;
}

// The driven program's wait for a query's value, in real seconds.
inline std::string UntilCommand(const std::string& query, const std::string& value, double seconds = 120)
{
    return "until " + std::to_string(seconds) + " " + query + " = " + value;
}

// The scores at the end of a match, each side's own first: they must mirror
// each other and the game must have been played out. Returns the host's
// (own, opponent's).
inline std::pair<int, int> ExpectMirroredScores(DrivenProgram& host, DrivenProgram& guest)
{
    std::istringstream hostScores(host.Get("scores")), guestScores(guest.Get("scores"));
    int hostOwn = -1, hostOpp = -1, guestOwn = -1, guestOpp = -1;
    hostScores >> hostOwn >> hostOpp;
    guestScores >> guestOwn >> guestOpp;
    EXPECT_EQ(hostOwn, guestOpp);
    EXPECT_EQ(hostOpp, guestOwn);
    EXPECT_GE(std::max(hostOwn, hostOpp), 61);
    return {hostOwn, hostOpp};
}

// None of the faults stands in either program's log.
inline void ExpectNoneLogged(DrivenProgram& host, DrivenProgram& guest, std::initializer_list<const char*> faults)
{
    for (DrivenProgram* p : {&host, &guest})
        for (const char* fault : faults)
        {
            const std::string found = p->Get(std::string("log ") + fault);
            EXPECT_EQ(found, "0") << p->Player() << ": " << fault << "\n" << (found != "0" ? p->LogAround(fault) : "");
        }
}

// A driven program at its main menu, set for short games at full speed
// without muggins, on a game port nobody holds now (test programs run side
// by side).
inline void LaunchForMatch(DrivenProgram* p)
{
    const int port = FreePortPair();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(p->Launch()) << p->Failure();
    ASSERT_TRUE(p->Ok("start")) << p->Failure();
    for (const char* option : {"option GameSpeed 255", "option CountSpeed 20", "option AnimSpeed 40",
                               "option NetGameLength 1", "option NetMuggins 0"})
        ASSERT_TRUE(p->Ok(option)) << p->Failure();
    ASSERT_TRUE(p->Ok("net port " + std::to_string(port))) << p->Failure();
}

// A test suite's own cribbage-lobby on 127.0.0.1, and driven programs set to
// log in to it (or to another lobby the test starts).
class LobbyMatchTest : public ::testing::Test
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

    std::unique_ptr<DrivenProgram> Program(const char* player, ToolServer* server = nullptr)
    {
        if (!server) server = lobby;
        return std::make_unique<DrivenProgram>(
            player, std::vector<std::pair<std::string, std::string>>{
                        {"CRIBBAGE_LOBBY_SERVER", "127.0.0.1:" + std::to_string(server->Port(0))},
                        {"CRIBBAGE_FACILITATOR_PORT", std::to_string(server->Port(1))},
                        {"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"},
                        {"CRIBBAGE_UPNP", "0"}});
    }

    static inline ToolServer* lobby = nullptr;
    static inline bool started = false;
};
