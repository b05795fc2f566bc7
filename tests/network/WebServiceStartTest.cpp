// The program's start against the project's own web service: the internet
// test and the version check it makes beside the start both find their page.
#include <gtest/gtest.h>

#include "DrivenProgram.h"
#include "ToolServer.h"

TEST(WebServiceStart, TheInternetTestAndTheVersionCheckFindTheirPage)
{
    ToolServer site;
    ASSERT_TRUE(site.Start("cribbage-webservice", {"--seconds", "600"})) << site.Error();
    DrivenProgram anna("Anna", {{"CRIBBAGE_WEB_SITE", "http://127.0.0.1:" + std::to_string(site.Port())}});
    ASSERT_TRUE(anna.Launch()) << anna.Failure();
    ASSERT_TRUE(anna.Ok("start")) << anna.Failure();
    ASSERT_TRUE(anna.Ok("startchecks")) << anna.Failure();
    EXPECT_EQ(anna.Ask("until 60 internettest = idle"), "ok idle") << anna.Ask("get logtail 20");
    EXPECT_EQ(anna.Ask("until 60 versioncheck = done"), "ok done") << anna.Ask("get logtail 20");
    // The web half of the test passed (its UDP half is the network layer's).
    EXPECT_EQ(anna.Ask("get log Internet Test Ok"), "ok 1") << anna.Ask("get logtail 20");
    EXPECT_EQ(anna.Ask("get log HTTP 404"), "ok 0");
    EXPECT_EQ(anna.Ask("get log version check failed"), "ok 0") << anna.Ask("get logtail 20");
    anna.Ok("quit");
    EXPECT_EQ(site.Stop(), 0);
}
