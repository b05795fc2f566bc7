// The lobby client against cribbage-lobby and cribbage-stun as programs on
// 127.0.0.1, over the real peer transport: a login with its news and STUN
// address, the LOGOUT the server sees, and a second login that asks STUN nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMisc.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "PlatClock.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits, in real time, until the file holds the text.
bool WaitForLine(const std::string& path, const std::string& text, double seconds = 10.0)
{
    const double end = PlatClockNowSeconds() + seconds;
    while (ReadAll(path).find(text) == std::string::npos)
    {
        if (PlatClockNowSeconds() > end) return false;
        EngMiscSleep(0.01);
    }
    return true;
}
} // namespace

TEST(MpSystemEndToEnd, AClientLogsInToTheLobbyProgramAndOut)
{
    DebugResetForTests();
    if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    MpSystemGetIpResetForTests();
    NetPeerEnetOptions enet;
    enet.pollMs = 5;
    NetPeerEnetSetDefaultOptions(&enet);
    MpBaseSetup(0);

    const std::string log = testing::TempDir() + "lobby_end_to_end_" + std::to_string(getpid()) + ".log";
    remove(log.c_str());
    ToolServer stun, lobby;
    ASSERT_TRUE(stun.Start("cribbage-stun", {"--primary", "127.0.0.1:0", "--alternate", "127.0.0.1:0", "--seconds",
                                             "120"}))
        << stun.Error();
    ASSERT_TRUE(lobby.Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--news",
                                               "Welcome to the LAN", "--log", log, "--seconds", "120"}))
        << lobby.Error();
    ASSERT_EQ(2u, lobby.Ports().size()) << lobby.ReadyLine();
    const std::string stunServer = "127.0.0.1:" + std::to_string(stun.Port());
    ScopedEnv lan("CRIBBAGE_LAN_ADDRESS", "127.0.0.1");
    ScopedEnv servers("CRIBBAGE_STUN_SERVERS", (stunServer + "," + stunServer).c_str());
    ScopedEnv server("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(lobby.Port(0))).c_str());
    ScopedEnv facilitator("CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby.Port(1)).c_str());

    _MpOptions options{};
    _MpSystemUserInfo info{};
    info.gameType = MPS_GAME_TYPE_CASUAL;
    strcpy(info.loginProgramName, "Cribbage");
    info.loginVersion = 1.85f;
    strcpy(info.netProgramName, "CribbageNet");
    info.lobbyServer = &options.LobbyServerIP;
    info.quitting = &options.QuittingRecord;
    info.userId = 4660;
    strcpy(info.userName, "Mabel Brindle");
    strcpy(info.countryCode, "GB");
    // A port of its own, so that test programs running side by side do not meet.
    info.loginPort = (EngUInt16)(20000 + getpid() % 20000);
    _MpSystemUserInfo* pointer = &info;

    {
        MpSystem client("E2E", 0, 1, 0, 0);
        ASSERT_TRUE(client.ControlSetup(&pointer));
        ASSERT_TRUE(client.ControlLoginUser(true)) << client.GetErrorText();
        EXPECT_STREQ("Welcome to the LAN", client.GetNews());
        const std::string table = std::to_string(client.GetTableId());
        EXPECT_TRUE(WaitForLine(log, "login: Mabel Brindle (4660) of Cribbage 1850, room [], LAN 127.0.0.1, STUN "
                                     "127.0.0.1:"))
            << ReadAll(log);
        EXPECT_TRUE(WaitForLine(log, "accepted: " + table + ":4660")) << ReadAll(log);
        MpSystemStunResult found;
        MpSystemGetStunResult(&found);
        EXPECT_TRUE(found.gotAddress);
        EXPECT_EQ(1, found.lookups);

        // The logout that tells the server, then the peer goes.
        EXPECT_TRUE(client.LogoutAtBrindlewoodServer(false, true));
        EXPECT_TRUE(WaitForLine(log, "logout: " + table + ":4660")) << ReadAll(log);
        EXPECT_FALSE(client.IsPeerOk());
    }
    {
        // The address is known: the second login asks STUN nothing.
        info.setUp = 0;
        MpSystem again("E2E", 0, 1, 0, 0);
        ASSERT_TRUE(again.ControlSetup(&pointer));
        ASSERT_TRUE(again.ControlLoginUser(true)) << again.GetErrorText();
        MpSystemStunResult stillOne;
        MpSystemGetStunResult(&stillOne);
        EXPECT_EQ(1, stillOne.lookups);
        again.LogoutUser();
        EXPECT_TRUE(WaitForLine(log, "gone: ")) << ReadAll(log);
    }

    MpBaseExit();
    NetPeerEnetSetDefaultOptions(nullptr);
    MpSystemGetIpResetForTests();
    remove(log.c_str());
    DebugResetForTests();
}
