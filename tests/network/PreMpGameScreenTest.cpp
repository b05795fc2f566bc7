// The pre-game screen's stand-in answers the peer session: the match record
// as server vars in network order, and the player's two-byte settings.
#include <gtest/gtest.h>

#include <cstring>

#include "CribMpMessages.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "MpPreGameControl.h"
#include "PreMpGameScreen.h"
#include "Program.h"

namespace
{
class PreMpGameScreenTest : public ::testing::Test
{
  protected:
    PreMpGameScreenTest()
    {
        EngMainResetForTests();
        DebugResetForTests();
    }
    ~PreMpGameScreenTest() override { EngMainResetForTests(); }

    // Mode 1: a new block from the screen, freed here.
    std::vector<EngUInt8> HostVars(PreMpGameCC& cc)
    {
        void* block = nullptr;
        EngUInt32 size = 0;
        EXPECT_TRUE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 1, &block, &size, &cc));
        std::vector<EngUInt8> bytes((EngUInt8*)block, (EngUInt8*)block + size);
        EngFree(block, 0, "test");
        return bytes;
    }

    Program program;
    Game game{&program, nullptr, -1};
    MpPreGameControl session{&game};
};
} // namespace

TEST_F(PreMpGameScreenTest, ServerVarsWrittenByTheHostReadBackAsTheSameRecord)
{
    PreMpGameCC host(nullptr);
    std::vector<EngUInt8> bytes = HostVars(host);
    ASSERT_EQ(bytes.size(), (size_t)MP_GAME_VARS_SIZE);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_LE(bytes[41], 1) << "the first cutter is a random 0 or 1";
    EXPECT_EQ(bytes[42], 255) << "no last loser yet";
    // Set once: a second request gives the same record.
    EXPECT_EQ(HostVars(host), bytes);

    PreMpGameCC player(nullptr);
    void* data = bytes.data();
    EngUInt32 size = (EngUInt32)bytes.size();
    ASSERT_TRUE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 0, &data, &size, &player));
    EXPECT_EQ(memcmp(&player.GetGameVars(), &host.GetGameVars(), sizeof(_MpGameVars)), 0);

    size = 87;
    EXPECT_FALSE(PreMpGameCC::GetOrFillServerVarsInNetworkFormat(&session, 0, &data, &size, &player));
    EXPECT_TRUE(EngLogHasError("Bad size 87."));
}

TEST_F(PreMpGameScreenTest, TheSettingsBlockIsTwoBytes)
{
    PreMpGameCC cc(nullptr);
    EngUInt32 size = 0;
    ASSERT_TRUE(PreMpGameCC::FillPlayerSettings(&session, nullptr, &size, &cc));
    EXPECT_EQ(size, 2u);
    EngUInt8 block[2] = {9, 9};
    ASSERT_TRUE(PreMpGameCC::FillPlayerSettings(&session, block, &size, &cc));
    EXPECT_EQ(size, 2u);
    EXPECT_FALSE(PreMpGameCC::LocalPlayerWaitedOnCB(&session, 0, &cc));
    // Without the program's own game there is no match to start.
    EXPECT_FALSE(PreMpGameCC::StartGame(&session, &cc));
}
