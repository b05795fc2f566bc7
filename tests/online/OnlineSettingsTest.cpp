// The web site's script addresses and the keys shared with it, and what the
// online requests do when no site is set.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "CurlInterface.h"
#include "DataQuery.h"
#include "EngDebug.h"
#include "EngJson.h"
#include "OnlineSettings.h"
#include "ScopedEnv.h"

namespace
{
// Counts the logged messages that contain the text, so a test can tell a note made once from one
// repeated.
int NotesWith(const std::string& text)
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) count++;
    return count;
}

TEST(OnlineSettingsTest, WithoutASiteNoRequestLeavesTheMachine)
{
    // Both resets come first, so the count of notes further down does not take in anything from
    // earlier tests.
    DebugResetForTests();
    OnlineSettingsResetForTests();
    CurlInterface_InitCurl();
    // A listener where any request would go.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, (sockaddr*)&address, sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof(address);
    // The port was left at 0 for the system to choose a free one, and is read back here to build
    // the address.
    ASSERT_EQ(getsockname(listener, (sockaddr*)&address, &length), 0);
    const std::string site = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    {
        ScopedEnv unset("CRIBBAGE_WEB_SITE", nullptr);
        // Every web request, to whatever site, goes through the listener as
        // its proxy: one the code made would reach it.
        ScopedEnv http("http_proxy", site.c_str()), https("https_proxy", site.c_str()), all("all_proxy", site.c_str());
        // These variables name hosts that bypass the proxy. Left set, they could let a request go
        // out without touching the listener.
        ScopedEnv direct("no_proxy", nullptr), direct_too("NO_PROXY", nullptr);
        EXPECT_EQ(OnlineSettingsGetScriptAddress("/cgi-bin/network/GetRatings.cgi"), nullptr);
        json::Object query;
        EXPECT_EQ(OnlineSettingsDataQuery("/cgi-bin/network/GetRatings.cgi", &query, ONLINE_KEY_RATINGS, 65536),
                  nullptr);
        // Two calls above found no site, but the note may appear only once.
        EXPECT_EQ(NotesWith("No web site set (CRIBBAGE_WEB_SITE)"), 1);
        // A negative result means that no connection is waiting, so neither call tried to send
        // anything.
        EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    }
    {
        ScopedEnv set("CRIBBAGE_WEB_SITE", site.c_str());
        const char* script = OnlineSettingsGetScriptAddress("/cgi-bin/network/GetRatings.cgi");
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(std::string(script), site + "/cgi-bin/network/GetRatings.cgi");
        // An address that does not fit is none, never one cut short.
        EXPECT_EQ(OnlineSettingsGetScriptAddress(("/" + std::string(2000, 'a')).c_str()), nullptr);
    }
    close(listener);
    DebugResetForTests();
}

TEST(OnlineSettingsTest, EachKeyIsItsSettingOrTheServersDefault)
{
    // Pairs each key with the variable that overrides it and the value used without one. The
    // defaults are shared with the server, so changing one on this side alone would stop the two
    // from reading each other.
    const struct
    {
        OnlineKey key;
        const char* name;
        const char* fallback;
    } keys[] = {
        {ONLINE_KEY_DETAILS, "CRIBBAGE_DETAILS_KEY", "KTX_WORLF_58"},
        {ONLINE_KEY_EMAIL, "CRIBBAGE_EMAIL_KEY", "VRQ_J_PLOVU_73"},
        {ONLINE_KEY_QUITTER, "CRIBBAGE_QUITTER_KEY", "TWD_HAK_SM_64"},
        {ONLINE_KEY_RATINGS, "CRIBBAGE_RATINGS_KEY", "PLW_SOMBERLY_37"},
        {ONLINE_KEY_GAMES, "CRIBBAGE_GAMES_KEY", "QZT_HOLVER_82"},
        {ONLINE_KEY_AVATAR, "CRIBBAGE_AVATAR_KEY", "HMS_OKEZ_29"},
        {ONLINE_KEY_SERVER_TIME, "CRIBBAGE_SERVER_TIME_KEY", "KT_WNOPSLA"},
        {ONLINE_KEY_CHALLENGES, "CRIBBAGE_CHALLENGES_KEY", "MOVADSEK"},
        {ONLINE_KEY_RANKINGS, "CRIBBAGE_RANKINGS_KEY", "TOLM_VAN_473"},
        {ONLINE_KEY_TOURNAMENT, "CRIBBAGE_TOURNAMENT_KEY", "MapleQuivers"},
    };
    for (const auto& k : keys)
    {
        EXPECT_STREQ(OnlineSettingsGetKeyName(k.key), k.name);
        {
            ScopedEnv unset(k.name, nullptr);
            EXPECT_STREQ(OnlineSettingsGetKey(k.key), k.fallback);
        }
        {
            // A variable set to nothing counts as not set, so an empty setting never becomes an
            // empty key.
            ScopedEnv empty(k.name, "");
            EXPECT_STREQ(OnlineSettingsGetKey(k.key), k.fallback);
        }
        // Lives to the end of this pass of the loop, so the next key is tested without it.
        ScopedEnv set(k.name, "OWN_KEY_12345");
        EXPECT_STREQ(OnlineSettingsGetKey(k.key), "OWN_KEY_12345");
    }
}
} // namespace
