// The network's sounds in the game's sound table on SDL's dummy audio driver:
// which are heard under the player's options, the numbers and slots, the
// refused file names, and the ten generated files themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngSound.h"
#include "Game.h"
#include "MpSounds.h"
#include "PlatAudio.h"
#include "Program.h"
#include "Resolution.h"
#include "Sounds.h"
#include "UserInfo.h"

namespace
{
class MpSoundsTest : public ::testing::Test
{
  protected:
    MpSoundsTest()
    {
        EngMainResetForTests();
        DebugResetForTests();
    }
    ~MpSoundsTest() override { EngMainResetForTests(); }
    void SetUp() override
    {
        SoundsSetSettingHook([]() { return &ResolutionGetSettings()->Sound; });
        ResolutionGetSettings()->Sound = 1;
        ASSERT_TRUE(SoundInit());
        ASSERT_NE(mp, nullptr);
        ASSERT_TRUE(sounds->LoadAllSounds());
        options->NetworkOptions.ConnectionSounds = 2;
        options->NetworkOptions.ChatSounds = 1;
    }
    void TearDown() override
    {
        sounds->UnloadAllSounds();
        SoundShutdown();
    }
    // Stops every voice, so that each step hears only its own sounds.
    void Hush()
    {
        for (int n = 23; n < 33; n++)
        {
            EngSound* sound = sounds->GetSound(n);
            if (sound) PlatAudioVoiceStop(sound->GetVoice());
        }
    }
    std::vector<int> Heard()
    {
        std::vector<int> heard;
        for (int n = 23; n < 33; n++)
        {
            EngSound* sound = sounds->GetSound(n);
            if (sound && sound->GetVoice() && PlatAudioVoiceIsPlaying(sound->GetVoice())) heard.push_back(n - 23);
        }
        return heard;
    }
    // The slots heard when each of the ten is asked for.
    std::vector<int> HeardOfAll()
    {
        Hush();
        for (int slot = 0; slot < 10; slot++)
            EXPECT_TRUE(mp->PlaySoundA(slot));
        return Heard();
    }

    Program program;
    Game game{&program, nullptr, -1};
    Sounds* sounds = game.GetSounds();
    MpSounds* mp = MpSoundsOf(sounds);
    _UserOptions* options = game.GetUserOptions();
};

TEST_F(MpSoundsTest, TheConnectionSoundsChoiceDecidesWhatIsHeardAndChatStaysSilentWithoutAShownChat)
{
    for (int slot = 0; slot < 10; slot++)
        EXPECT_EQ(mp->GetSoundNum(slot), 23 + slot) << slot;
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    // "All": every connection sound; the chat line needs a chat on screen,
    // which only a session shows, and this game has none.
    EXPECT_EQ(HeardOfAll(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // "Requests": requests, connections and the start of a game only.
    options->NetworkOptions.ConnectionSounds = 1;
    EXPECT_EQ(HeardOfAll(), (std::vector<int>{4, 5, 6, 7}));
    Hush();
    mp->PlayMpSoundCB(2); // a player came into the lobby
    EXPECT_TRUE(Heard().empty());
    MpSounds::PlayMpSoundCB_Static(4, mp); // an incoming join request
    EXPECT_EQ(Heard(), std::vector<int>{4});
    // "Off": nothing.
    options->NetworkOptions.ConnectionSounds = 0;
    EXPECT_TRUE(HeardOfAll().empty());

    // Slots outside the ten are not the network's; types beyond 8 play nothing.
    options->NetworkOptions.ConnectionSounds = 2;
    Hush();
    EXPECT_FALSE(mp->PlaySoundA(10));
    EXPECT_FALSE(mp->PlaySoundA(-1));
    mp->PlayMpSoundCB(9);
    mp->PlayChatSound();
    EXPECT_TRUE(Heard().empty());
    MpSounds::PlayMpSoundCB_Static(0, nullptr);
    EXPECT_TRUE(EngLogHasError("PlayMpSoundCB_Static@MpSounds")) << EngLogErrorRecords();
}

TEST_F(MpSoundsTest, TheGameTablePassesItsNetworkNumbersOnAsSlots)
{
    struct Case
    {
        int number, slot;
    } cases[] = {{22, -1}, {23, 0}, {27, 4}, {32, 9}, {33, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(mp->GetSlotFromSoundNum(c.number), c.slot) << c.number;

    // With "Requests" a player coming online (25, slot 2) stays silent while
    // an incoming request (27) is heard: the table asked by slot.
    options->NetworkOptions.ConnectionSounds = 1;
    Hush();
    sounds->Play(25);
    EXPECT_TRUE(Heard().empty());
    sounds->Play(27);
    EXPECT_EQ(Heard(), std::vector<int>{4});
}

TEST_F(MpSoundsTest, OnlyTheTenNamesLoadAndAnUnloadedSlotIsSilent)
{
    EXPECT_EQ(sounds->AddSound("Data\\Common\\MpSounds\\MpOther.wav"), -1);
    EXPECT_TRUE(EngLogHasError("Unuspported sound [Data\\Common\\MpSounds\\MpOther.wav]")) << EngLogErrorRecords();
    EXPECT_EQ(sounds->AddSound(""), -1);
    EXPECT_EQ(sounds->AddSound(nullptr), -1);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_BAPA))) << EngLogErrorRecords();
    EXPECT_EQ(sounds->AddSound(sounds_network_files[4]), 27);

    // A set of network sounds that loaded nothing claims its slots and plays none.
    MpSounds unloaded(&game);
    EXPECT_EQ(unloaded.GetSoundNum(4), -1);
    Hush();
    EXPECT_TRUE(unloaded.PlaySoundA(4));
    EXPECT_TRUE(Heard().empty());
    // Nor does the game's once the table is unloaded.
    sounds->UnloadAllSounds();
    EXPECT_TRUE(mp->PlaySoundA(4));
}

// The generated files as a player hears them: PCM 16-bit, 44,100 Hz, mono, of
// their lengths, peaking about 6 dB below full scale, rising softly and
// ending in silence, with no sample-to-sample jump that would click.
struct Wav
{
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

bool ReadWav(const std::string& path, Wav* wav)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(&bytes[8], "WAVE", 4) != 0) return false;
    auto u32 = [&](size_t at)
    { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | (uint32_t)bytes[at + 3] << 24; };
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = u32(at + 4);
        if (at + 8 + size > bytes.size()) return false;
        if (memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16)
        {
            if (u16(at + 8) != 1) return false; // PCM
            wav->channels = u16(at + 10);
            wav->rate = (int)u32(at + 12);
            wav->bits = u16(at + 22);
        }
        else if (memcmp(&bytes[at], "data", 4) == 0)
        {
            wav->samples.resize(size / 2);
            memcpy(wav->samples.data(), &bytes[at + 8], wav->samples.size() * 2);
            return wav->channels > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

TEST(MpSoundFilesTest, TheTenGeneratedSoundsKeepTheirFormatLengthsAndLevels)
{
    const struct
    {
        const char* file;
        double seconds;
    } files[] = {{"MpLogin.wav", 0.4},        {"MpLogout.wav", 0.4},      {"MpPlOnline.wav", 0.15},
                 {"MpPlOffline.wav", 0.15},   {"MpIncomingReq.wav", 0.7}, {"MpConnectOk.wav", 0.4},
                 {"MpConnectFail.wav", 0.35}, {"MpStartGame.wav", 0.8},   {"MpForceLogout.wav", 0.5},
                 {"MpChat.wav", 0.08}};
    for (int i = 0; i < 10; i++)
    {
        SCOPED_TRACE(files[i].file);
        EXPECT_NE(strstr(sounds_network_files[i], files[i].file), nullptr) << sounds_network_files[i];
        Wav wav;
        ASSERT_TRUE(ReadWav(std::string("Data/Common/MpSounds/") + files[i].file, &wav));
        EXPECT_EQ(wav.channels, 1);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_EQ(wav.rate, 44100);
        EXPECT_EQ((int)wav.samples.size(), (int)std::lround(files[i].seconds * 44100));
        int peak = 0, step = 0;
        for (size_t n = 0; n < wav.samples.size(); n++)
        {
            peak = std::max(peak, std::abs((int)wav.samples[n]));
            if (n) step = std::max(step, std::abs(wav.samples[n] - wav.samples[n - 1]));
        }
        const double peak_db = 20 * std::log10(peak / 32768.0);
        EXPECT_NEAR(peak_db, -6.0, 0.5);
        // Soft at both ends: the first millisecond well below the peak, the last sample silent.
        double first_ms = 0;
        for (int n = 0; n < 44; n++)
            first_ms = std::max(first_ms, (double)std::abs((int)wav.samples[n]));
        EXPECT_LT(first_ms, 0.5 * peak);
        EXPECT_LT(std::abs((int)wav.samples.back()), peak / 100);
        EXPECT_LT(step, peak / 2);
    }
}
} // namespace
