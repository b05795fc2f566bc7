// The program's cribbage game switches on the notes of the network address
// discovery as it is made.
#include <gtest/gtest.h>

#include "EngMain.h"
#include "Game.h"
#include "MpSystemGetIp.h"
#include "Program.h"

TEST(AddressNotesTest, TheCribbageGameSwitchesTheAddressDiscoveryNotesOn)
{
    EngMainResetForTests();
    MpSystemGetIpSetVerbose(false);
    {
        Program program;
        Game game(&program, nullptr, -1);
        EXPECT_TRUE(MpSystemGetIpIsVerbose());
    }
    MpSystemGetIpSetVerbose(false);
    EngMainResetForTests();
}
