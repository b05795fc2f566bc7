// The machine's own addresses and the address texts beneath the network floor.
#include <gtest/gtest.h>

#include <cstdint>

#include "PlatSocket.h"

// Runs a table of texts through PlatIPv4FromText, writes each accepted address back with
// PlatIPv4ToText, and then checks the list from PlatGetIPv4Interfaces.
TEST(PlatSocket, AddressTextsAndTheMachinesOwnAddresses)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t ip;
    } cases[] = {{"1.2.3.4", true, 0x01020304}, {"255.255.255.255", true, 0xFFFFFFFF},
                 {"1.2.3", false, 0},           {"1.2.3.4\n", false, 0},
                 {"256.1.1.1", false, 0},       {"<b>1.2</b>", false, 0},
                 {"01.2.3.4", false, 0},        {"", false, 0}};
    for (const Case& c : cases)
    {
        uint32_t ip = 0;
        EXPECT_EQ(PlatIPv4FromText(c.text, &ip), c.ok) << c.text;
        if (c.ok)
        {
            char text[16];
            PlatIPv4ToText(ip, text, sizeof(text));
            EXPECT_EQ(ip, c.ip);
            EXPECT_STREQ(text, c.text);
        }
    }
    // Never a loopback address, and none twice.
    uint32_t addresses[16];
    int count = PlatGetIPv4Interfaces(addresses, 16);
    // With no interface listed the loop does nothing and the test passes.
    for (int i = 0; i < count; i++)
    {
        EXPECT_NE(addresses[i] >> 24, 127u);
        for (int j = 0; j < i; j++)
            EXPECT_NE(addresses[i], addresses[j]);
    }
}
