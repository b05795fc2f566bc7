// The mixer beneath the sounds, run on mixers of the test's own (no device thread), the conversion of samples for
// the device, and the device's rest between sounds.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "PlatAudio.h"

namespace
{
PlatAudioVoice* MakeVoice(PlatAudioMixer* mixer, const std::vector<EngInt16>& samples)
{
    EngInt16* copy = (EngInt16*)malloc(samples.size() * sizeof(EngInt16));
    memcpy(copy, samples.data(), samples.size() * sizeof(EngInt16));
    return PlatAudioVoiceCreate(mixer, copy, (EngUInt32)(samples.size() / mixer->channels));
}

std::vector<EngInt16> Mix(PlatAudioMixer* mixer, int frames)
{
    std::vector<EngInt16> out((size_t)frames * mixer->channels, 12345);
    PlatAudioMixerMix(mixer, out.data(), frames);
    return out;
}
} // namespace

TEST(PlatAudioMixer, FullGainCopiesAndStopsAtTheEnd)
{
    PlatAudioMixer mixer;
    mixer.channels = 2;
    PlatAudioVoice* voice = MakeVoice(&mixer, {100, -200, 32767, -32768, 7, -7});
    EXPECT_EQ(std::vector<EngInt16>(8, 0), Mix(&mixer, 4)) << "a voice is silent until played";

    PlatAudioVoicePlay(voice);
    EXPECT_TRUE(PlatAudioVoiceIsPlaying(voice));
    EXPECT_EQ((std::vector<EngInt16>{100, -200, 32767, -32768, 7, -7, 0, 0}), Mix(&mixer, 4));
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(voice));
    EXPECT_EQ(std::vector<EngInt16>(8, 0), Mix(&mixer, 4));
    PlatAudioVoiceDestroy(voice);
}

TEST(PlatAudioMixer, LoudVoicesClipToSixteenBits)
{
    PlatAudioMixer mixer;
    mixer.channels = 1;
    PlatAudioVoice* a = MakeVoice(&mixer, {30000, -30000, 20000});
    PlatAudioVoice* b = MakeVoice(&mixer, {30000, -30000, -25000});
    PlatAudioVoicePlay(a);
    PlatAudioVoicePlay(b);
    EXPECT_EQ((std::vector<EngInt16>{32767, -32768, -5000}), Mix(&mixer, 3));
    PlatAudioVoiceDestroy(a);
    PlatAudioVoiceDestroy(b);
}

TEST(PlatAudioMixer, PlayAgainRestartsAtTheFirstSample)
{
    PlatAudioMixer mixer;
    mixer.channels = 1;
    PlatAudioVoice* voice = MakeVoice(&mixer, {1, 2, 3, 4, 5});
    PlatAudioVoicePlay(voice);
    EXPECT_EQ((std::vector<EngInt16>{1, 2}), Mix(&mixer, 2));
    PlatAudioVoicePlay(voice);
    EXPECT_EQ((std::vector<EngInt16>{1, 2, 3, 4, 5, 0}), Mix(&mixer, 6));
    PlatAudioVoiceDestroy(voice);
}

TEST(PlatAudioMixer, VolumeScalesByHundredthsOfADecibel)
{
    PlatAudioMixer mixer;
    mixer.channels = 1;
    PlatAudioVoice* voice = MakeVoice(&mixer, {20000, -20000});
    PlatAudioVoiceSetVolume(voice, -602); // half the amplitude
    PlatAudioVoicePlay(voice);
    std::vector<EngInt16> half = Mix(&mixer, 2);
    EXPECT_NEAR(10000, half[0], 3);
    EXPECT_NEAR(-10000, half[1], 3);

    PlatAudioVoiceSetVolume(voice, 500);
    EXPECT_EQ(0, PlatAudioVoiceGetVolume(voice)) << "no amplification";
    PlatAudioVoiceSetVolume(voice, -20000);
    EXPECT_EQ(-10000, PlatAudioVoiceGetVolume(voice));
    PlatAudioVoicePlay(voice);
    std::vector<EngInt16> quiet = Mix(&mixer, 2);
    EXPECT_EQ(0, quiet[0]) << "-100 dB is below the smallest step";
    PlatAudioVoiceDestroy(voice);
}

TEST(PlatAudioMixer, AVoiceDestroyedWhilePlayingIsNeverReadAgain)
{
    PlatAudioMixer mixer;
    mixer.channels = 1;
    PlatAudioVoice* first = MakeVoice(&mixer, std::vector<EngInt16>(4000, 1000));
    PlatAudioVoice* second = MakeVoice(&mixer, std::vector<EngInt16>(4000, 10));
    PlatAudioVoicePlay(first);
    PlatAudioVoicePlay(second);
    EXPECT_EQ(1010, Mix(&mixer, 1)[0]);
    // Its samples are freed at once; a later read would be a use after free.
    PlatAudioVoiceDestroy(first);
    std::vector<EngInt16> after = Mix(&mixer, 1500);
    EXPECT_EQ(std::vector<EngInt16>(1500, 10), after);
    PlatAudioVoiceDestroy(second);
    EXPECT_EQ(nullptr, mixer.voices);
}

TEST(PlatAudioConvert, ALowRateSoundTakesRoomForItsFramesOnlyAndATooLongOneIsRefused)
{
    int rate = 0, channels = 0;
    PlatAudioGetDeviceFormat(&rate, &channels);
    ASSERT_GT(rate, 0);
    ASSERT_GT(channels, 0);
    PlatAudioWaveFormat format = {1, 1, 1000, 1000, 1, 8, 0};

    // One second at 1000 Hz becomes one second at the device's rate.
    std::vector<unsigned char> second(1000);
    for (size_t i = 0; i < second.size(); i++)
        second[i] = (unsigned char)(128 + 100 * ((i / 10) % 2));
    EngInt16* samples = nullptr;
    EngUInt32 frames = 0;
    ASSERT_EQ(PlatAudioConvertForDevice(&format, second.data(), (EngUInt32)second.size(), &samples, &frames),
              PLAT_AUDIO_OK);
    EXPECT_NEAR((double)frames, (double)rate, rate * 0.01);
    const size_t needed = (size_t)frames * channels * sizeof(EngInt16);
    EXPECT_LE(malloc_usable_size(samples), needed + needed / 16 + 64);
    free(samples);

    // 35 minutes at 1000 Hz would pass the cap at the device's rate.
    std::vector<unsigned char> long_sound(2 * 1024 * 1024, 128);
    samples = (EngInt16*)1;
    frames = 7;
    EXPECT_EQ(PlatAudioConvertForDevice(&format, long_sound.data(), (EngUInt32)long_sound.size(), &samples, &frames),
              PLAT_AUDIO_TOO_LARGE);
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(frames, 0u);
}

namespace
{
// How often the device's audio thread has given up the processor, or -1 when
// it is not found: each wake for a buffer of sound counts once.
long AudioThreadWakes()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    long wakes = -1;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudio", 0) != 0) continue;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) wakes = atol(line.c_str() + 24);
    }
    closedir(tasks);
    return wakes;
}

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Between sounds the device is paused and its thread sleeps, where SDL's
// paused device alone would still wake it for every buffer of silence; the
// next sound plays at once.
TEST(PlatAudioDevice, TheDeviceRestsWhileNoSoundPlaysAndASoundWakesIt)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char error[256] = "";
    if (PlatAudioStart(error, sizeof(error)) != PLAT_AUDIO_OK) GTEST_SKIP() << "no audio device: " << error;
    int rate = 0, channels = 0;
    PlatAudioGetDeviceFormat(&rate, &channels);
    // A tenth of a second of sound.
    std::vector<EngInt16> samples((size_t)rate / 10 * channels, 1000);
    PlatAudioMixer* mixer = PlatAudioGetMixer();
    PlatAudioVoice* voice = MakeVoice(mixer, samples);
    PlatAudioVoicePlay(voice);
    // The loop's calls: no pause while the sound plays.
    const double start = Seconds();
    while (!PlatAudioIsPaused() && Seconds() - start < 60.0)
    {
        const bool playing = PlatAudioVoiceIsPlaying(voice);
        PlatAudioPauseWhenSilent();
        if (playing)
        {
            EXPECT_FALSE(PlatAudioIsPaused());
        }
        usleep(10 * 1000);
    }
    ASSERT_TRUE(PlatAudioIsPaused());
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(voice));
    const long before = AudioThreadWakes();
    ASSERT_GE(before, 0) << "the audio thread was not found";
    // Half a second of the loop going on: some twenty buffers' worth.
    for (int i = 0; i < 50; i++)
    {
        PlatAudioPauseWhenSilent();
        usleep(10 * 1000);
    }
    EXPECT_LE(AudioThreadWakes() - before, 2);
    PlatAudioVoicePlay(voice);
    EXPECT_FALSE(PlatAudioIsPaused());
    const double played = Seconds();
    while (PlatAudioVoiceIsPlaying(voice) && Seconds() - played < 60.0)
        usleep(10 * 1000);
    EXPECT_FALSE(PlatAudioVoiceIsPlaying(voice)) << "the sound did not play to its end";
    PlatAudioVoiceDestroy(voice);
    PlatAudioStop();
}
