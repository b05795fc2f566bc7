// The game's sound table on SDL's dummy audio driver: loading the 23 files,
// the display settings' switch, the game-sounds switch, the volumes per slot
// and the numbers that are refused.
#include <gtest/gtest.h>

#include <string>

#include "CribbageFixture.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngSound.h"
#include "Game.h"
#include "Program.h"
#include "Resolution.h"
#include "Sounds.h"
#include "UserInfo.h"

namespace
{
class SoundsTest : public ::testing::Test, private EngFrameReset
{
  protected:
    void SetUp() override
    {
        SoundsSetSettingHook([]() { return &ResolutionGetSettings()->Sound; });
        ResolutionGetSettings()->Sound = 1;
        ASSERT_TRUE(SoundInit());
        options->CardSoundsVol = 0.5f;
        options->GameSounds = 1;
        options->GameSoundsVol = 0.25f;
    }
    void TearDown() override
    {
        ResolutionGetSettings()->Sound = 1;
        sounds->UnloadAllSounds();
        SoundShutdown();
        SoundsSetFolderForTests(nullptr);
    }
    bool Playing(int number)
    {
        EngSound* sound = sounds->GetSound(number);
        return sound && sound->GetVoice() && PlatAudioVoiceIsPlaying(sound->GetVoice());
    }
    int Volume(int number) { return PlatAudioVoiceGetVolume(sounds->GetSound(number)->GetVoice()); }

    Program program;
    Game game{&program, nullptr, -1};
    Sounds* sounds = game.GetSounds();
    _UserOptions* options = game.GetUserOptions();
};

TEST_F(SoundsTest, LoadsTheGameSoundsAndPutsEachVolumeOnItsSlots)
{
    ASSERT_TRUE(sounds->LoadAllSounds());
    EXPECT_TRUE(sounds->IsLoaded());
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    for (int n = 0; n < 23; n++)
    {
        SCOPED_TRACE(n);
        ASSERT_TRUE(sounds->GetSound(n)->Exists());
        // 1 is full volume; each halving is about -6 dB (hundredths of a decibel).
        EXPECT_EQ(Volume(n), n < 15 ? -602 : -1204);
    }
    // The network's sounds fill the rest of the table through its maker.
    for (int n = 23; n < 33; n++)
        EXPECT_TRUE(sounds->GetSound(n)->Exists()) << n;

    options->CardSoundsVol = 1.0f;
    options->GameSoundsVol = 0.5f;
    sounds->UpdateCardSoundsVolume();
    EXPECT_EQ(Volume(14), 0);
    EXPECT_EQ(Volume(15), -602);
    EXPECT_EQ(Volume(22), -602);
}

TEST_F(SoundsTest, WithTheSoundChoiceOffNothingLoadsOrPlays)
{
    ResolutionGetSettings()->Sound = 0;
    EXPECT_TRUE(sounds->LoadAllSounds());
    EXPECT_FALSE(sounds->IsLoaded());
    for (int n : {0, 15, 21, 33})
        sounds->Play(n);
    sounds->UpdateCardSoundsVolume();
    EXPECT_EQ(DebugGetNumMessages(), 0);
    for (int n = 0; n < 33; n++)
        EXPECT_EQ(sounds->GetSound(n)->GetVoice(), nullptr);
}

TEST_F(SoundsTest, TheGameSoundsSwitchSilencesPegsClicksSkunksWinAndLoseOnly)
{
    ASSERT_TRUE(sounds->LoadAllSounds());
    options->GameSounds = 0;
    for (int n = 0; n < 23; n++)
        sounds->Play(n);
    for (int n = 0; n < 23; n++)
        EXPECT_EQ(Playing(n), n < 15) << n;

    options->GameSounds = 1;
    sounds->Play(21);
    EXPECT_TRUE(Playing(21));
}

TEST_F(SoundsTest, NumbersOutsideTheTableAreLoggedAndNetworkNumbersLeftToTheNetwork)
{
    ASSERT_TRUE(sounds->LoadAllSounds());
    sounds->Play(33);
    EXPECT_TRUE(EngLogHasError("Bad sound num 33."));
    // Below the table is as wrong as above it.
    sounds->Play(-1);
    EXPECT_TRUE(EngLogHasError("Bad sound num -1."));
    // The program's table holds the network's sounds, made through its maker.
    ASSERT_NE(sounds->GetMpSounds(), nullptr);
    EXPECT_EQ(sounds->GetMpSounds()->GetSlotFromSoundNum(32), 9);
    sounds->Play(23);
    sounds->Play(32);
    EXPECT_EQ(EngLogErrorCount(), 2) << EngLogErrorRecords();

    EXPECT_EQ(sounds->GetSound(33), nullptr);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_DNEX)));
    sounds->UnloadAllSounds();
    EXPECT_FALSE(sounds->IsLoaded());
    EXPECT_EQ(sounds->GetSound(0), nullptr);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_NSTP)));
}

TEST_F(SoundsTest, WithEveryFileMissingEachSlotSaysSoAndNothingPlays)
{
    // A table without the network's sounds, which would load from their own folder.
    SoundsSetNetworkMaker(nullptr);
    Sounds own(&game);
    sounds->UnloadAllSounds();
    sounds = &own;
    SoundsSetFolderForTests("Data\\NoSuchSounds\\");
    EXPECT_TRUE(sounds->LoadAllSounds());
    EXPECT_FALSE(sounds->IsLoaded());
    EXPECT_EQ(LogCount("No sounds were loaded"), 1);
    for (const char* text :
         {"Could not load card drop sound 1", "Could not load card pickup sound 5", "Could not load deal sound 3",
          "Could not load peg 2 sound", "Could not load click 1 sound", "Could not load skunk good sound",
          "Could not load lose game sound"})
        EXPECT_TRUE(EngLogHasError(text)) << text;
    EXPECT_TRUE(EngLogHasError("Sounds not loaded."));
    for (int n = 0; n < 23; n++)
        sounds->Play(n);
    for (int n = 0; n < 23; n++)
        EXPECT_FALSE(Playing(n)) << n;

    // A later load with the files in place fills the table.
    SoundsSetFolderForTests(nullptr);
    EXPECT_TRUE(sounds->LoadAllSounds());
    EXPECT_TRUE(sounds->IsLoaded());
    EXPECT_EQ(LogCount("No sounds were loaded"), 1);
    sounds->UnloadAllSounds();
    sounds = game.GetSounds();
}
} // namespace
