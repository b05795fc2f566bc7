// The internet test after the start-up dialog: a web half against a local
// server, a fake UDP half, quiet ends without a box, and a start that does
// not wait for it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "EngDebug.h"
#include "LocalWebServer.h"
#include "PlatMessageBox.h"
#include "Resolution.h"
#include "ResolutionInternetTest.h"
#include "ScopedEnv.h"

namespace
{
std::vector<int> g_ports;
bool g_udp_answer = true;

bool FakeUdp(int server_port, int client_port, char* message, int size)
{
    g_ports.push_back(server_port);
    EXPECT_EQ(3234, client_port);
    if (!g_udp_answer) snprintf(message, (size_t)size, "Could not create test client.");
    return g_udp_answer;
}

class ResolutionInternetTestTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        ResolutionResetForTests();
        ResolutionInternetTestResetForTests();
        PlatResetMessageBoxRecord();
        g_ports.clear();
        g_udp_answer = true;
        ResolutionGetSettings()->InternetTest[0] = -1;
    }
    void TearDown() override
    {
        ResolutionInternetTestResetForTests();
        ResolutionResetForTests();
        DebugResetForTests();
    }
    // Runs one test to its end; the stored result.
    int RunOnce()
    {
        EXPECT_TRUE(ResolutionStartInternetTest(0));
        EXPECT_TRUE(ResolutionCollectInternetTest(true));
        return ResolutionGetSettings()->InternetTest[0];
    }
};
} // namespace

TEST_F(ResolutionInternetTestTest, ALocalServerAndAUdpReplyPass)
{
    LocalWebServer web;
    web.server.Get("/cgi-bin/common/updater/CheckVersionV2.cgi",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("4.21", "text/plain"); });
    ASSERT_TRUE(web.Start());
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    char text[64];
    EXPECT_TRUE(UpdaterTestInternetAccess(text, sizeof(text)));
    EXPECT_STREQ("Internet Test Ok", text);

    ResolutionSetUdpTestCB(FakeUdp);
    EXPECT_EQ(1, RunOnce());
    ResolutionGetSettings()->InternetTest[0] = -1;
    g_udp_answer = false;
    EXPECT_EQ(0, RunOnce());
    EXPECT_EQ((std::vector<int>{3232, 3233}), g_ports);
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
}

TEST_F(ResolutionInternetTestTest, WithoutTheUdpHalfTheWebDecides)
{
    LocalSilentPort refused(false);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(refused.Port())).c_str());
    EXPECT_EQ(0, RunOnce());
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
    EXPECT_TRUE(g_ports.empty());
}

TEST_F(ResolutionInternetTestTest, WithoutAWebSiteNothingRuns)
{
    ScopedEnv site("CRIBBAGE_WEB_SITE", nullptr);
    EXPECT_FALSE(ResolutionStartInternetTest(0));
    EXPECT_FALSE(ResolutionCollectInternetTest(true));
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
}

TEST_F(ResolutionInternetTestTest, TheTestRunsBesideTheCaller)
{
    LocalWebServer web;
    web.server.Get("/cgi-bin/common/updater/CheckVersionV2.cgi",
                   [](const httplib::Request&, httplib::Response& res)
                   {
                       std::this_thread::sleep_for(std::chrono::milliseconds(600));
                       res.set_content("4.21", "text/plain");
                   });
    ASSERT_TRUE(web.Start());
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    ASSERT_TRUE(ResolutionStartInternetTest(0));
    EXPECT_TRUE(ResolutionIsInternetTestRunning());
    EXPECT_FALSE(ResolutionCollectInternetTest(false));
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    EXPECT_TRUE(ResolutionCollectInternetTest(true));
    EXPECT_EQ(1, ResolutionGetSettings()->InternetTest[0]);
}
