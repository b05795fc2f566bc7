// The mixer beneath the sounds, run on mixers of the test's own (no device thread).
#include <cstdlib>
#include <cstring>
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
