// Address discovery: which addresses count as a LAN's, the web site's answer,
// the rules that drop unusable addresses, and the "GetLocalIP" lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngThread.h"
#include "MpSystemGetIp.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
// Counts records, not occurrences: a record that holds the text twice counts once. It looks at
// everything since the last DebugClearMessages, so tests clear first.
int LogCount(const std::string& text)
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) count++;
    return count;
}

std::string AnswerFile()
{
    // One file per test process: CTest runs the tests of this program side by side.
    return ::testing::TempDir() + "getip_answer_" + std::to_string(getpid()) + ".txt";
}

void SetAnswer(const std::string& text)
{
    // Opened in binary and truncated, so the service gets exactly these bytes: a line feed stays
    // one byte, and an empty text leaves an empty file.
    FILE* file = fopen(AnswerFile().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// The web service, shared by the tests, answering what the test last wrote.
std::string g_site;
const char* Site()
{
    return g_site.c_str();
}
// A hook that is set but has no site to give, as opposed to the null hook that TearDown leaves.
const char* NoSite()
{
    return nullptr;
}

void UseWebService()
{
    // Started on first use and kept for the whole process, so tests that never need the service do
    // not start it.
    static std::unique_ptr<ToolServer> server;
    static struct RemoveAnswerFile
    {
        ~RemoveAnswerFile() { remove(AnswerFile().c_str()); }
    } remove_at_exit;
    if (!server)
    {
        // Written before the start, so that the file named on the command line already exists.
        SetAnswer("203.0.113.1");
        server.reset(new ToolServer);
        ASSERT_TRUE(server->Start("cribbage-webservice", {"--ip-answer-file", AnswerFile()})) << server->Error();
        g_site = "http://127.0.0.1:" + std::to_string(server->Port());
    }
    // Outside the block above because TearDown removes the hook after each test, while the server
    // goes on.
    MpSystemSetWebSiteHook(Site);
}

class GetIp : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The program sets the transfer library up at its start.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        UseWebService();
    }
    void TearDown() override
    {
        // The verbosity, the hook and the remembered addresses belong to the module and not to the
        // fixture, so they would otherwise carry over into the next test.
        MpSystemGetIpSetVerbose(false);
        MpSystemSetWebSiteHook(nullptr);
        MpSystemGetIpResetForTests();
    }
};
} // namespace

TEST(GetIpRules, WhichAddressesAreOnALan)
{
    struct Case
    {
        const char* ip;
        int withoutLoopback, withLoopback;
    } cases[] = {
        {"", 0, 0},           {"10.1.2.3", 1, 1},    {"192.168.0.1", 1, 1}, {"172.15.0.1", 0, 0},
        {"172.16.0.1", 1, 1}, {"172.31.0.1", 1, 1},  {"172.32.0.1", 0, 0},  {"127.0.0.1", 0, 2},
        {"127.0.1.1", 0, 2},  {"203.0.113.5", 0, 0}, {"192.169.0.1", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MpSystemIsIpOnLan(c.ip, false), c.withoutLoopback) << c.ip;
        EXPECT_EQ(MpSystemIsIpOnLan(c.ip, true), c.withLoopback) << c.ip;
    }
    EXPECT_EQ(MpSystemIsIpOnLan(nullptr, true), 0);
}

TEST_F(GetIp, TheWebSitesAnswerMustBeAnAddress)
{
    // The length is judged on the raw answer, line feed included, and the form of the address
    // separately. The 16 characters of "203.113.100.2001" are no more than those of the accepted
    // answer with a line feed, yet it is refused because 2001 is no part of an address.
    struct Case
    {
        const char* answer;
        bool ok;
        const char* address;
    } cases[] = {
        {"1.2.34", false, ""},                          // 6 characters
        {"1.2.3.4", true, "1.2.3.4"},                   // 7
        {"203.113.100.200\n", true, "203.113.100.200"}, // 16: 15 and a line feed
        {"1.2.3.4\n", true, "1.2.3.4"},
        {"203.113.100.2001", false, ""},  // 16, but no address
        {"2033.113.100.2001", false, ""}, // 17
        {"<b>1.2</b>", false, ""},        // the right length, but markup
        {"", false, ""},
    };
    MpSystemGetIpSetVerbose(true);
    for (const Case& c : cases)
    {
        SetAnswer(c.answer);
        DebugClearMessages();
        // Starts as "x" so that a refusal must actively empty it. Sixteen bytes hold the longest
        // dotted address, 15 characters, and its terminator.
        char out[16] = "x";
        char error[128] = "";
        EXPECT_EQ(MpSystemGetExternalPublicIPAddress(out, error), c.ok) << c.answer << " " << error;
        EXPECT_STREQ(out, c.address) << c.answer;
        // Refused for what it said, not for want of an answer.
        EXPECT_EQ(LogCount(c.ok ? "IP> (Web) Got external public IP [" : "IP> (Web) Got invalid external public IP ["),
                  1)
            << c.answer;
    }
}

TEST_F(GetIp, WithoutAWebSiteNothingIsAskedAndThatIsSaidOnce)
{
    MpSystemSetWebSiteHook(NoSite);
    DebugClearMessages();
    char out[16] = "x";
    EXPECT_FALSE(MpSystemGetExternalPublicIPAddress(out, nullptr));
    EXPECT_STREQ(out, "");
    char external[16], lan[16];
    // The second lookup goes through the other entry point, and the count after it is still 1.
    // Null marks the outputs that are not wanted.
    MpSystemGetIpAddresses(external, nullptr, lan, nullptr, nullptr);
    EXPECT_STREQ(external, "");
    EXPECT_EQ(LogCount("IP> (Web) No web site set"), 1);
    EXPECT_FALSE(MpSystemGetExternalPublicIPAddress(nullptr, nullptr)) << "a null output";
}

TEST_F(GetIp, RulesDropUnusableAddresses)
{
    struct Case
    {
        const char* what;
        const char* webAnswer;
        const char* machine;
        const char* lanSetting;
        const char* external;
        const char* localPublic;
        const char* lan;
    } cases[] = {
        {"an external address on a LAN", "192.168.4.4", "10.0.0.5", nullptr, "", "", "10.0.0.5"},
        {"a public machine address", "203.0.113.9", "198.51.100.7", nullptr, "203.0.113.9", "198.51.100.7", ""},
        {"equal public addresses", "203.0.113.9", "203.0.113.9", nullptr, "203.0.113.9", "", ""},
        {"the LAN setting's loopback", "203.0.113.9", "10.0.0.5", "127.0.0.1", "203.0.113.9", "", "127.0.0.1"},
        {"the LAN setting over a public machine", "203.0.113.9", "198.51.100.7", "10.9.9.9", "203.0.113.9",
         "198.51.100.7", "10.9.9.9"},
        {"a LAN setting that is no address", "203.0.113.9", "10.0.0.5", "10.0.0", "203.0.113.9", "", "10.0.0.5"},
    };
    for (const Case& c : cases)
    {
        // Needed in each round, because found addresses are reused and the second case would
        // otherwise get the answers of the first.
        MpSystemGetIpResetForTests();
        SetAnswer(c.webAnswer);
        MpSystemGetIpSetMachineAddressForTests(c.machine);
        ScopedEnv setting("CRIBBAGE_LAN_ADDRESS", c.lanSetting);
        char external[16] = "x", localPublic[16] = "x", lan[16] = "x", name[256] = "";
        EXPECT_TRUE(MpSystemGetIpAddresses(external, localPublic, lan, name, nullptr)) << c.what;
        EXPECT_STREQ(external, c.external) << c.what;
        EXPECT_STREQ(localPublic, c.localPublic) << c.what;
        EXPECT_STREQ(lan, c.lan) << c.what;
        // Only checked for being filled, as the name depends on the machine that runs the test.
        EXPECT_STRNE(name, "") << c.what;
    }
}

TEST_F(GetIp, EarlierAnswersAreReusedButLoopbackOnlyWhileTheSettingNamesIt)
{
    MpSystemGetIpSetVerbose(true);
    SetAnswer("203.0.113.9");
    MpSystemGetIpSetMachineAddressForTests("10.0.0.5");
    char external[16], lan[16];
    {
        ScopedEnv setting("CRIBBAGE_LAN_ADDRESS", "127.0.0.1");
        EXPECT_TRUE(MpSystemGetIpAddresses(external, nullptr, lan, nullptr, nullptr));
        EXPECT_STREQ(lan, "127.0.0.1");
    }
    // The web site now says otherwise, but the first answer stands; the
    // loopback LAN address kept from before is dropped now the setting is gone.
    SetAnswer("198.51.100.1");
    DebugClearMessages();
    ScopedEnv unset("CRIBBAGE_LAN_ADDRESS", nullptr);
    EXPECT_TRUE(MpSystemGetIpAddresses(external, nullptr, lan, nullptr, nullptr));
    EXPECT_STREQ(external, "203.0.113.9");
    EXPECT_STREQ(lan, "");
    EXPECT_EQ(LogCount("IP> Using previous external public IP [203.0.113.9]."), 1);
    EXPECT_EQ(LogCount("IP> Local LAN IP [127.0.0.1] is not on LAN - not using it."), 1);

    // With no output asked for, the call reports failure.
    EXPECT_FALSE(MpSystemGetIpAddresses(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(GetIp, TheLocalIpThreadFillsTheSlotsBeforeItClearsTheBusyFlag)
{
    SetAnswer("203.0.113.9");
    MpSystemGetIpSetMachineAddressForTests("192.168.7.7");
    // The test raises the flag itself, so finding it down afterwards shows that the lookup lowered
    // it.
    MpSystemGetIpSetBusy(true);
    EngThreadCallFunctionWithTimeout(MpSystemGetLocalIPThread, nullptr, 60.0, "GetLocalIP", 0);
    EXPECT_FALSE(MpSystemGetIpIsBusy());
    MpSystemIpSlots slots;
    MpSystemGetIpReadSlots(&slots);
    EXPECT_STREQ(slots.external, "203.0.113.9");
    EXPECT_STREQ(slots.localPublic, "");
    EXPECT_STREQ(slots.lan, "192.168.7.7");

    // The LAN alone leaves the other slots as they are.
    MpSystemGetIpResetForTests();
    MpSystemGetIpSetMachineAddressForTests("10.1.1.1");
    EXPECT_TRUE(MpSystemGetIpLookupIntoSlots(true));
    MpSystemGetIpReadSlots(&slots);
    EXPECT_STREQ(slots.lan, "10.1.1.1");
    EXPECT_STREQ(slots.external, "");
}
