// Port forwarding on the router by UPnP, against a gateway on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "LoopbackGateway.h"
#include "MpSystemGetIp.h"
#include "PlatClock.h"
#include "ScopedEnv.h"
#include "UPnPObject.h"

namespace
{
const char* const k_description = "RerazazaV1";
const char* const k_other_machine = "192.168.1.77";

bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Gives each test its own gateway and points the port mapping code at it through the environment.
// The state of that code is shared by the whole process, so it is reset both before and after a
// test.
class UPnPTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        MpSystemGetIpResetForTests();
        PortMappingThreadedResetForTests();
        // A short interval lets the test with ten failed attempts finish quickly. TearDown sets
        // 0.3 again.
        PortMappingThreadedSetRetryIntervalForTests(0.01);
        gateway.reset(new LoopbackGateway());
        url.reset(new ScopedEnv("CRIBBAGE_UPNP_IGD_URL", gateway->Url().c_str()));
    }
    void TearDown() override
    {
        // The port mapping is shut down while the gateway and its setting still exist. After that
        // the setting goes before the gateway whose address it holds.
        PortMappingThreadedDestroy();
        PortMappingThreadedFinalExit(0);
        PortMappingThreadedResetForTests();
        PortMappingThreadedSetRetryIntervalForTests(0.3);
        url.reset();
        gateway.reset();
        MpSystemGetIpResetForTests();
        DebugResetForTests();
    }

    // Polls as the lobby control does, every frame, until an answer other than 0.
    int PollUntilAnswered(int port, EngUInt16* external = nullptr, std::string* lan = nullptr)
    {
        // Both start empty, so a caller that gets no mapping sees port 0 and an empty address.
        EngUInt16 externalPort = 0;
        char lanIp[UPNP_LAN_IP_SIZE] = {0};
        const double end = PlatClockNowSeconds() + 60.0;
        int answer = 0;
        // An answer of 1 means mapped and -1 that there is no device. 0 means not yet, so a
        // returned 0 says that the 60 seconds ran out. The port must stay the same during the
        // loop, since asking for another one starts over.
        while ((answer = PortMappingThreadedHasLocalPortBeenOpened2(port, &externalPort, lanIp, k_description, 1)) ==
                   0 &&
               PlatClockNowSeconds() < end)
            EngMiscSleep(0.005);
        if (external) *external = externalPort;
        if (lan) *lan = lanIp;
        return answer;
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        const double end = PlatClockNowSeconds() + 60.0;
        // The condition is tested before the clock, so one that already holds returns true without
        // sleeping.
        while (!done())
        {
            if (PlatClockNowSeconds() > end) return false;
            EngMiscSleep(0.005);
        }
        return true;
    }

    // As a member it is set before SetUp runs and lasts beyond TearDown.
    ScopedEnv lanAddress{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    std::unique_ptr<LoopbackGateway> gateway;
    // A pointer, so that a test can end the setting and make another while it runs.
    std::unique_ptr<ScopedEnv> url;
};

TEST_F(UPnPTest, PortsOutsideTheUsersRangeAreRefusedWithoutAsking)
{
    for (int port : {1023, 65536})
    {
        SCOPED_TRACE(port);
        // A refusal answers 0, just as an unfinished mapping does; the logged error is what tells
        // them apart.
        EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(port, nullptr, nullptr, k_description, 0), 0);
        EXPECT_TRUE(EngLogHasError("Invalid port number: " + std::to_string(port)));
    }
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3000, nullptr, nullptr, "", 0), 0);
    EXPECT_TRUE(EngLogHasError("No description"));
    // Counts cannot be negative, so a sum of 0 means that neither call was made.
    EXPECT_EQ(gateway->Calls("GetSpecificPortMappingEntry") + gateway->Calls("AddPortMapping"), 0);
}

TEST_F(UPnPTest, APortIsMappedForUdpAndTcpAndAskedAgainAnswersAtOnce)
{
    EngUInt16 external = 0;
    std::string lan;
    ASSERT_EQ(PollUntilAnswered(3000, &external, &lan), 1);
    EXPECT_EQ(external, 3000);
    EXPECT_EQ(lan, "127.0.0.1");
    for (const char* protocol : {"UDP", "TCP"})
    {
        LoopbackGateway::Mapping mapping = gateway->Get(3000, protocol);
        EXPECT_EQ(mapping.client, "127.0.0.1") << protocol;
        EXPECT_EQ(mapping.internalPort, 3000) << protocol;
        EXPECT_EQ(mapping.description, k_description) << protocol;
    }
    // One call for each protocol.
    EXPECT_EQ(gateway->Calls("AddPortMapping"), 2);

    // The same port again: answered from what was done, nothing asked.
    DebugResetForTests();
    // The log was cleared just before, so the line looked for next must come from this poll.
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3000, &external, nullptr, k_description, 1), 1);
    EXPECT_TRUE(LogHas("Port Mapping > Ports already opened before"));
    EXPECT_EQ(gateway->Calls("AddPortMapping"), 2);

    // Another port starts over and maps that one.
    ASSERT_EQ(PollUntilAnswered(3001, &external), 1);
    EXPECT_EQ(external, 3001);
    EXPECT_TRUE(gateway->Has(3001, "UDP") && gateway->Has(3001, "TCP"));
    EXPECT_EQ(gateway->Calls("AddPortMapping"), 4);
}

TEST_F(UPnPTest, OnlyAPairOfMappingsToThisMachineIsAdopted)
{
    // The adds are 0 or 2: unless both mappings point to this machine, both are made again, even
    // the one that was already right.
    struct Case
    {
        const char* name;
        const char* udpClient; // null: no mapping
        const char* tcpClient;
        int adds;
    } cases[] = {
        {"both ours", "127.0.0.1", "127.0.0.1", 0},
        {"both another machine's", k_other_machine, k_other_machine, 2},
        {"only UDP", "127.0.0.1", nullptr, 2},
        {"UDP ours, TCP another's", "127.0.0.1", k_other_machine, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All passes use port 4000, so the result of the previous pass has to be dropped or it
        // would answer this one.
        PortMappingThreadedDestroy();
        url.reset();
        gateway.reset(new LoopbackGateway());
        url.reset(new ScopedEnv("CRIBBAGE_UPNP_IGD_URL", gateway->Url().c_str()));
        if (c.udpClient) gateway->Set(4000, "UDP", c.udpClient, 4000);
        if (c.tcpClient) gateway->Set(4000, "TCP", c.tcpClient, 4000);
        std::string lan;
        ASSERT_EQ(PollUntilAnswered(4000, nullptr, &lan), 1);
        EXPECT_EQ(lan, "127.0.0.1");
        EXPECT_EQ(gateway->Calls("AddPortMapping"), c.adds);
        EXPECT_EQ(gateway->Get(4000, "UDP").client, "127.0.0.1");
        EXPECT_EQ(gateway->Get(4000, "TCP").client, "127.0.0.1");
    }
}

TEST_F(UPnPTest, TheRoutersAnswersForAMissingMappingMeanItDoesNotExist)
{
    // Used directly, without the thread. The gateway has to be found by GetValidIGD before
    // mappings can be asked about.
    UPnPObject upnp(1);
    ASSERT_TRUE(upnp.GetValidIGD());
    for (int code : {402, 501, 714, -3})
    {
        SCOPED_TRACE(code);
        gateway->MissingEntryCode(code);
        // Starts at 1, so the 0 proves that the call wrote it. The return value says whether the
        // question was answered, and exists holds the answer.
        char exists = 1;
        EXPECT_TRUE(upnp.DoesSpecificPortMappingEntryExist(5000, "UDP", &exists));
        EXPECT_EQ(exists, 0);
    }
    // 606 is not among the codes that mean "no such mapping", so the call itself fails and is
    // logged.
    gateway->MissingEntryCode(606);
    char exists = 1;
    EXPECT_FALSE(upnp.DoesSpecificPortMappingEntryExist(5000, "UDP", &exists));
    EXPECT_TRUE(EngLogHasError("Error: 606"));
    gateway->Set(5000, "UDP", k_other_machine, 5000);
    EXPECT_TRUE(upnp.DoesSpecificPortMappingEntryExist(5000, "UDP", &exists));
    EXPECT_EQ(exists, 1);
}

TEST_F(UPnPTest, WithoutDevicesEveryPollOfTheRunAnswersMinusOne)
{
    // Mapping switched off: discovery sends nothing and finds nothing.
    ScopedEnv off("CRIBBAGE_UPNP", "0");
    // The old setting is ended first. A single reset with the new object would run the old
    // destructor last, after the new value was set.
    url.reset();
    url.reset(new ScopedEnv("CRIBBAGE_UPNP_IGD_URL", nullptr));
    EXPECT_EQ(PollUntilAnswered(3000), -1);
    PortMappingThreadedDestroy();
    // The lack of a device is remembered across the shutdown and for another port: this first poll
    // answers -1 without waiting.
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3002, nullptr, nullptr, k_description, 1), -1);
    EXPECT_EQ(gateway->Calls("GetSpecificPortMappingEntry"), 0);
}

TEST_F(UPnPTest, AfterTenFailedAttemptsTheThreadEndsAndEachNewThreadTriesOnce)
{
    gateway->FailWith("AddPortMapping", 501);
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3000, nullptr, nullptr, k_description, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return EngLogHasError("Giving up."); }));
    // One call for each attempt: when the first protocol fails, the second is not tried.
    EXPECT_EQ(gateway->Calls("AddPortMapping"), 10);
    // The ended thread is cleaned up by a poll, which answers 0.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // The message about giving up can be seen before the thread has ended, so the poll is
            // repeated until one finds it stopped. The poll stands first so that the log is
            // searched after it.
            return PortMappingThreadedHasLocalPortBeenOpened2(3000, nullptr, nullptr, k_description, 0) == 0 &&
                   EngLogHasError("Thread is not running");
        }));
    // The next poll starts a thread that makes one attempt and gives up.
    DebugResetForTests();
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3000, nullptr, nullptr, k_description, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return EngLogHasError("Giving up."); }));
    // 10 + 1: the count of failures outlives the thread, so the new one does not get ten attempts
    // again.
    EXPECT_EQ(gateway->Calls("AddPortMapping"), 11);
    EXPECT_EQ(PortMappingThreadedHasLocalPortBeenOpened2(3000, nullptr, nullptr, k_description, 0), 0);
}

TEST_F(UPnPTest, TheFinalExitRemovesTheMappingsOfTheRunFromTheLowestPortUp)
{
    ASSERT_EQ(PollUntilAnswered(1024), 1);
    ASSERT_EQ(PollUntilAnswered(3000), 1);
    // Set at the gateway and not through a poll, so it is not among the mappings of the run.
    gateway->Set(5000, "UDP", k_other_machine, 5000);
    PortMappingThreadedDestroy();
    // The ports mapped in the run are still known after the shutdown above, both 1024 and 3000,
    // although asking for 3000 started over.
    PortMappingThreadedFinalExit(1);
    EXPECT_FALSE(gateway->Has(1024, "UDP") || gateway->Has(1024, "TCP"));
    EXPECT_FALSE(gateway->Has(3000, "UDP") || gateway->Has(3000, "TCP"));
    // Another machine's mapping stays.
    EXPECT_EQ(gateway->Count(), 1u);

    // "BOT" removes both; a mapping that was never there is not removed.
    gateway->Set(6000, "UDP", "127.0.0.1", 6000);
    gateway->Set(6000, "TCP", "127.0.0.1", 6000);
    EXPECT_TRUE(PortMappingThreadedRemoveMapping(6000, "BOT", 0));
    EXPECT_FALSE(gateway->Has(6000, "UDP") || gateway->Has(6000, "TCP"));
    // Removing fails when the gateway has no such entry, and the error names the protocol and the
    // port.
    EXPECT_FALSE(PortMappingThreadedRemoveMapping(6001, "UDP", 0));
    EXPECT_TRUE(EngLogHasError("Could not remove mapping [UDP 6001]"));
}
} // namespace
