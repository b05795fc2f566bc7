// The two social sign-ins through the real browser program (on the tests' own
// X server, started by cribbage-xserver-run) against the loopback stand-in sites: the web view follows the
// sites' redirects, and the sign-in objects read the token from its address
// and the code from its title. Without the program built, or without a
// display, the tests report themselves skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "Facebook.h"
#include "GPlus.h"
#include "SocialStandIns.h"

namespace
{
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class SocialSignInBrowserTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::string program = std::string(EngFileGetExecutableFolder()) + "/cribbage-web";
        if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "the browser program is not built";
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        EngBrowser::SetProgramForTests(program.c_str());
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        ASSERT_TRUE(facebook_site.Start());
        ASSERT_TRUE(google_site.Start());
        eng_main_time = 100.0;
        Facebook::ResetTickClock();
        GPlus::ResetTickClock();
    }
    void TearDown() override
    {
        EngBrowser::SetProgramForTests(nullptr);
        std::string log;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            log += std::string(DebugGetMessage(i)) + "\n";
        for (const std::string& secret : {facebook_site.token, google_site.code, google_site.access_token,
                                          google_site.refresh_token, google_site.client_secret})
            EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // Ticks on the program's clock, which here runs as fast as the real one:
    // the sign-in's deadline for the site's next page is the player's, and
    // the web view must meet it in real time. Waits for the object to answer
    // anything but "working" (the sign-in gives up by its own deadline first).
    template <class SignIn> int TickUntilDone(SignIn& sign_in)
    {
        const double start = Seconds(), program_start = eng_main_time;
        while (Seconds() < start + 300)
        {
            eng_main_time = program_start + (Seconds() - start);
            const int result = sign_in.Tick();
            if (result != 1) return result;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 1;
    }
    FacebookStandIn facebook_site;
    GoogleStandIn google_site;
};

int g_callbacks = 0;
void Count(void*)
{
    g_callbacks++;
}

TEST_F(SocialSignInBrowserTest, FacebookReadsTheTokenFromTheWebViewsAddress)
{
    Facebook facebook("Accounts", nullptr, 1);
    g_callbacks = 0;
    ASSERT_TRUE(facebook.UpdateFriendsList(Count, nullptr));
    EXPECT_EQ(TickUntilDone(facebook), FB_TICK_DETAILS);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_STREQ(facebook.GetUserId(), "1000234");
    EXPECT_STREQ(facebook.GetUserEmail(0), "ann.lee@example.org");
    EXPECT_FALSE(facebook.GetBrowser()->IsOn());
}

TEST_F(SocialSignInBrowserTest, GoogleReadsTheCodeFromTheWebViewsTitle)
{
    GPlus gplus("Accounts", nullptr, 1);
    g_callbacks = 0;
    ASSERT_TRUE(gplus.ConnectAndGetDetails(Count, nullptr));
    EXPECT_EQ(TickUntilDone(gplus), GP_TICK_DETAILS);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_STREQ(gplus.GetUserId(), "118822");
    EXPECT_EQ(google_site.token_requests.load(), 1);
    EXPECT_FALSE(gplus.GetBrowser()->IsOn());
}
} // namespace
