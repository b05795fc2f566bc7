/*
 * Checks the values a new player's options start with. The fixture tests fill a whole user record
 * with junk, run SetDefaultUserOptions over it and look at the result, so a field that the
 * defaults skip shows up as leftover junk. The OptionDefaultsTest cases instead call the default
 * functions of single sections on records they prepare, to see which fields are written and which
 * are kept.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Cameras.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "OptionDefaults.h"
#include "UserDefaults.h"

namespace
{
class UserDefaultsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // Leftovers of an earlier player must not survive the defaults.
        memset(&info, 0x5A, sizeof(info));
        SetDefaultUserOptions(nullptr, &info);
    }
    _UserInfo info;
    // An alias into info rather than a copy, so a change made through either one is seen by both.
    _UserOptions& o = info.Options;
};

TEST_F(UserDefaultsTest, NewPlayersFirstGameIsTo121WithMugginsAgainstTheNormalComputer)
{
    EXPECT_EQ(o.GameLength, 0);
    EXPECT_EQ(o.MugginsOn, 1);
    EXPECT_EQ(o.MugginsTime, 2);
    EXPECT_EQ(o.Dtr, 0);
    EXPECT_EQ(o.CompLevel, 1);
    EXPECT_EQ(o.CardSoundsVol, 0.25f);
    EXPECT_EQ(o.GameSoundsVol, 0.5f);
    EXPECT_EQ(o.AnimSpeed, 4.0f);
    EXPECT_EQ(o.ShowBattery, 5);
    EXPECT_EQ(o.FlashBattery, 5);
    EXPECT_EQ(o.BatteryTrans, 30);
    EXPECT_EQ(o.ShowKeys, 1);
    EXPECT_EQ(o.ScoresTimeBlend, 0.5f);
    // The table shows the game time and not the wall clock.
    EXPECT_EQ(o.ShowTime, 1);
    EXPECT_EQ(o.ShowClock, 0);
}

// SetUp filled the record with 0x5A bytes, so a zero here proves that the defaults wrote it.
TEST_F(UserDefaultsTest, EverythingElseStartsCleared)
{
    EXPECT_EQ(o.PictureFolder[0], 0);
    EXPECT_EQ(o.StatsTab, 0);
    EXPECT_EQ(o.StatsOpponent[0], 0);
    EXPECT_EQ(o.LoadCount, 0u);
    EXPECT_EQ(o.DeckOptions.FourColour, 0);
    for (int i = 0; i < DECK_OPTIONS_NUM_BACK_SLOTS; i++)
        EXPECT_EQ(o.DeckOptions.OwnBackPaths[i][0], 0) << i;
    EXPECT_EQ(o.DeckGenOptions.PublishTexts[0][0], 0);
    // MpOptionsSetDefaultOptions alone leaves this second byte as it was, so this checks the
    // clearing done for the whole record.
    EXPECT_EQ(o.NetworkOptions.LobbyServerIP.Address[1], 0);
    EXPECT_EQ(o.NetworkOptions.QuittingRecord.Mark, 0);
    EXPECT_EQ(info.Reserved11220, 0);
    EXPECT_EQ(info.GameSeconds, 0);
    // The identity is not part of the options.
    EXPECT_EQ((unsigned char)info.Name[0], 0x5A);
}

TEST_F(UserDefaultsTest, ClearingTheGameTimeZeroesBothFields)
{
    info.Reserved11220 = 77;
    info.GameSeconds = -3;
    GameClearUserGameTime(&info);
    EXPECT_EQ(info.Reserved11220, 0);
    EXPECT_EQ(info.GameSeconds, 0);
    // There is nothing to compare here: the call only has to return without crashing.
    GameClearUserGameTime(nullptr);
}

TEST_F(UserDefaultsTest, CameraDefaultsRestoreOnePresetAllOrNone)
{
    _CameraPreset defaults[USER_NUM_CAMERA_PRESETS];
    // Taken before any preset is altered, as the reference for the comparisons below.
    memcpy(defaults, o.CameraPresets, sizeof(defaults));
    EXPECT_EQ(defaults[0].Height, 215.92625f);
    EXPECT_EQ(defaults[8].Height, 111.20173f);
    EXPECT_EQ(defaults[11].Aspect, 1.1f);

    auto scramble = [&]
    {
        for (auto& preset : o.CameraPresets)
            preset.Fov = 0.0f;
    };
    scramble();
    // An index in range restores that preset alone: preset 4 gets its Fov of 30 back while the
    // others keep the scrambled 0.
    CamerasSetDefaultOptions(o.CameraPresets, 4);
    for (int i = 0; i < USER_NUM_CAMERA_PRESETS; i++)
        EXPECT_EQ(o.CameraPresets[i].Fov, i == 4 ? 30.0f : 0.0f) << i;
    EXPECT_EQ(memcmp(&o.CameraPresets[4], &defaults[4], sizeof(_CameraPreset)), 0);

    // Indexes past the last preset must change nothing, so preset 4 still has 30 from the call
    // above and the rest still have 0.
    for (int n : {12, 100})
    {
        CamerasSetDefaultOptions(o.CameraPresets, n);
        for (int i = 0; i < USER_NUM_CAMERA_PRESETS; i++)
            EXPECT_EQ(o.CameraPresets[i].Fov, i == 4 ? 30.0f : 0.0f) << n << " " << i;
    }

    // Preset 4 was already restored, so it is spoiled again before the negative index, which has
    // to bring back the whole array.
    scramble();
    CamerasSetDefaultOptions(o.CameraPresets, -3);
    EXPECT_EQ(memcmp(o.CameraPresets, defaults, sizeof(defaults)), 0);
}

TEST(OptionDefaultsTest, DeckDefaultsClearTheRecordOnlyWhenAsked)
{
    _DeckOptionsNew deck;
    memset(&deck, 0, sizeof(deck));
    deck.Deck = 7;
    deck.FourColour = 1;
    strcpy(deck.OwnBackPaths[3], "back.png");

    // Without the clear flag only the deck choice returns to 1; the colour setting and the card
    // back path survive.
    DecksSetDefaultOptions(&deck, false);
    EXPECT_EQ(deck.Deck, 1);
    EXPECT_EQ(deck.FourColour, 1);
    EXPECT_STREQ(deck.OwnBackPaths[3], "back.png");

    DecksSetDefaultOptions(&deck, true);
    EXPECT_EQ(deck.Deck, 1);
    EXPECT_EQ(deck.CardBack, 0);
    EXPECT_EQ(deck.FourColour, 0);
    EXPECT_STREQ(deck.OwnBackPaths[3], "");
}

TEST(OptionDefaultsTest, LightColourSetsAndTheirErrors)
{
    // Empties what earlier tests logged, so the error found at the end comes from this one.
    DebugResetForTests();
    _LightOptions lights{};
    LightsSetupMainColourInOptions(1, &lights);
    EXPECT_EQ(lights.CustomColour[1], 0.8946f);
    lights.CustomColour[0] = 0.3f;
    LightsSetupMainColourInOptions(4, &lights); // the player's own colour stays
    EXPECT_EQ(lights.CustomColour[0], 0.3f);
    LightsSetupMainColourInOptions(5, &lights);
    EXPECT_EQ(lights.CustomColour[0], 0.3f);
    EXPECT_TRUE(EngLogHasError("Unexpected setting 5"));
}

TEST(OptionDefaultsTest, NetworkDefaultsKeepThePreGameChoicesAndTheRestOfTheAddress)
{
    _MpOptions mp;
    // Every byte becomes 7, so a field that still reads 7 afterwards was left alone. The lobby
    // address loses only its first byte, which is enough to make it an empty string.
    memset(&mp, 7, sizeof(mp));
    MpOptionsSetDefaultOptions(&mp);
    EXPECT_EQ(mp.Port, 43310);
    EXPECT_EQ(mp.LobbyServerIP.Address[0], 0);
    EXPECT_EQ(mp.LobbyServerIP.Address[1], 7);
    EXPECT_EQ(mp.NetGameLength, 7);
    EXPECT_EQ(mp.Unused56, 7);
    EXPECT_EQ(mp.ConnectionSounds, 1);
    EXPECT_EQ(mp.PortsClose, 0);
    EXPECT_EQ(mp.ChatSize, 75);
    EXPECT_EQ(mp.QuittingRecord.Day, 0);
}

TEST(OptionDefaultsTest, NullRecordsChangeNothing)
{
    DebugResetForTests();
    DecksSetDefaultOptions(nullptr, true);
    DeckGenSetDefaultOptions(nullptr);
    LightsSetDefaultOptions(nullptr);
    SetsSetDefaultOptions(nullptr);
    MpOptionsSetDefaultOptions(nullptr);
    CamerasSetDefaultOptions(nullptr, -1);
    PrintCardsSetDefaultOptions(nullptr);
    // One matching message is enough, so this does not tell which of the calls above logged it.
    EXPECT_TRUE(EngLogHasError("No options."));
    SetDefaultUserOptions(nullptr, nullptr);
}
} // namespace
