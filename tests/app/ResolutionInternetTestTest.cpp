// The internet test after the start-up dialog: a web half against a local
// server, a fake UDP half, quiet ends without a box, and a start that does
// not wait for it.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "LocalWebServer.h"
#include "PlatMessageBox.h"
#include "Program.h"
#include "Resolution.h"
#include "ResolutionInternetTest.h"
#include "ScopedEnv.h"
#include "ThreadNames.h"

namespace
{
// Server ports FakeUdp was asked about, in call order. SetUp clears the list, so within one test
// it runs on over several runs.
std::vector<int> g_ports;
bool g_udp_answer = true;

// Stands in for the UDP half once it is installed with ResolutionSetUdpTestCB. It notes the server
// port, checks the client port and answers as g_udp_answer says, with a message bounded by size
// when the answer is a failure.
bool FakeUdp(int server_port, int client_port, char* message, int size)
{
    g_ports.push_back(server_port);
    EXPECT_EQ(3234, client_port);
    if (!g_udp_answer) snprintf(message, (size_t)size, "Could not create test client.");
    return g_udp_answer;
}

// Whether a thread of this process carries the name.
class ResolutionInternetTestTest : public ::testing::Test
{
  protected:
    // As the program does once at its start.
    static void SetUpTestSuite()
    {
        // The guard matters because the library may already be up, set up by another suite in the
        // same process.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    }
    void SetUp() override
    {
        DebugResetForTests();
        ResolutionResetForTests();
        ResolutionInternetTestResetForTests();
        PlatResetMessageBoxRecord();
        g_ports.clear();
        g_udp_answer = true;
        // -1 means no result yet, 1 a pass and 0 a failure. It is set after the resets so that
        // they cannot overwrite it.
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
        // EXPECT is used here because gtest's ASSERT macros need a function that returns void.
        // Collecting with true waits for the worker, so the value read below is the finished one.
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
    // Declared after the server, so the variable is put back before the server goes.
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    char text[64];
    EXPECT_TRUE(UpdaterTestInternetAccess(text, sizeof(text)));
    EXPECT_STREQ("Internet Test Ok", text);

    ResolutionSetUdpTestCB(FakeUdp);
    EXPECT_EQ(1, RunOnce());
    // Cleared so that the 0 below can come from the second run alone. The web site still answers,
    // which leaves the UDP half to fail the test.
    ResolutionGetSettings()->InternetTest[0] = -1;
    g_udp_answer = false;
    EXPECT_EQ(0, RunOnce());
    // Two runs made two UDP calls in all, the first to 3232 and the second to 3233.
    EXPECT_EQ((std::vector<int>{3232, 3233}), g_ports);
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
}

TEST_F(ResolutionInternetTestTest, WithoutTheUdpHalfTheWebDecides)
{
    // A port that refuses connections, so the web half fails. FakeUdp is not installed here, which
    // the empty port list confirms.
    LocalSilentPort refused(false);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(refused.Port())).c_str());
    EXPECT_EQ(0, RunOnce());
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
    EXPECT_TRUE(g_ports.empty());
}

TEST_F(ResolutionInternetTestTest, WithoutAWebSiteNothingRuns)
{
    ScopedEnv site("CRIBBAGE_WEB_SITE", nullptr);
    // The start is refused, so there is nothing to collect even with waiting, and the setting
    // stays at -1.
    EXPECT_FALSE(ResolutionStartInternetTest(0));
    EXPECT_FALSE(ResolutionCollectInternetTest(true));
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    EXPECT_EQ(0, PlatGetMessageBoxRecord()->count);
}

TEST_F(ResolutionInternetTestTest, TheTestRunsBesideTheCaller)
{
    // The site answers once the caller has looked, so a start that waited
    // for the test would never come back to look.
    std::atomic<bool> looked{false};
    // Declared after the flag, which the handler holds by reference, so the flag still exists
    // while the server is destroyed.
    LocalWebServer web;
    web.server.Get("/cgi-bin/common/updater/CheckVersionV2.cgi",
                   [&looked](const httplib::Request&, httplib::Response& res)
                   {
                       // At most 6000 waits of 10 ms, about 60 seconds, so a test that never sets
                       // the flag still ends.
                       for (int i = 0; i < 6000 && !looked; i++)
                           std::this_thread::sleep_for(std::chrono::milliseconds(10));
                       res.set_content("4.21", "text/plain");
                   });
    ASSERT_TRUE(web.Start());
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    ASSERT_TRUE(ResolutionStartInternetTest(0));
    EXPECT_TRUE(ResolutionIsInternetTestRunning());
    // Without waiting, a collect during the run reports false and leaves the stored result alone.
    EXPECT_FALSE(ResolutionCollectInternetTest(false));
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    // Must come before the waiting collect, or that would sit there while the handler holds back
    // its answer.
    looked = true;
    EXPECT_TRUE(ResolutionCollectInternetTest(true));
    EXPECT_EQ(1, ResolutionGetSettings()->InternetTest[0]);
}

TEST_F(ResolutionInternetTestTest, AnyTwoHundredAnswerPassesWhateverItsLengthAndAnErrorStatusFails)
{
    LocalWebServer web;
    // The first path segment lands in matches[1] and picks the answer, so one server serves the
    // four cases.
    web.server.Get(R"(/(\w+)/cgi-bin/common/updater/CheckVersionV2.cgi)",
                   [](const httplib::Request& req, httplib::Response& res)
                   {
                       const std::string kind = req.matches[1];
                       if (kind == "page") res.set_content(std::string(10 * 1024, 'p'), "text/html");
                       if (kind == "empty") res.status = 204;
                       if (kind == "broken")
                       {
                           res.status = 500;
                           res.set_content("server error", "text/plain");
                       }
                       if (kind == "missing") res.status = 404;
                   });
    ASSERT_TRUE(web.Start());
    struct Case
    {
        const char* kind;
        bool passes;
        const char* text;
    } cases[] = {
        {"page", true, "Internet Test Ok"},
        {"empty", true, "Internet Test Ok"},
        {"broken", false, "Internet test - The web site answered HTTP 500"},
        {"missing", false, "Internet test - The web site answered HTTP 404"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // For "page" the site ends in /page, and the request becomes
        // /page/cgi-bin/common/updater/CheckVersionV2.cgi.
        ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url(std::string("/") + c.kind).c_str());
        char text[128] = "";
        // The direct call shows the message text, and RunOnce below shows the stored result for
        // the same site.
        EXPECT_EQ(c.passes, UpdaterTestInternetAccess(text, sizeof(text)));
        EXPECT_STREQ(c.text, text);
        ResolutionGetSettings()->InternetTest[0] = -1;
        EXPECT_EQ(c.passes ? 1 : 0, RunOnce());
    }
}

TEST_F(ResolutionInternetTestTest, ShutDownStopsAWaitingTestAndJoinsItBeforeTheLibraryGoes)
{
    // The server takes the connection and never answers.
    LocalSilentPort silent(true);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(silent.Port())).c_str());
    ASSERT_TRUE(ResolutionStartInternetTest(0));
    // Waits up to 60 seconds for the worker to connect, so that the shutdown below meets a
    // transfer already under way.
    ASSERT_TRUE(silent.WaitForConnection(60000));
    EXPECT_TRUE(ThreadNamed("NetTest"));
    ProgramEndTransfers();
    EXPECT_FALSE(CurlInterface_IsCurlInitialised());
    EXPECT_TRUE(ThreadGone("NetTest"));
    EXPECT_FALSE(ResolutionIsInternetTestRunning());
    // The stop flag ended the wait, not the read's own time-out, which would
    // have noted the failed read before the worker ended.
    int failed_reads = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        failed_reads += std::string(DebugGetMessage(i)).find("Updater: reading") != std::string::npos ? 1 : 0;
    EXPECT_EQ(failed_reads, 0);
    // A stopped test counts neither as a pass nor as a failure.
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    // SetUpTestSuite runs once for the suite, so the library is brought back here for the tests
    // that follow.
    CurlInterface_InitCurl();
}
