// Sounds on SDL's dummy audio driver: the module's start and stop, WAV loading
// from hostile bytes, volume, playing, and the game's generated sound files.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngLogProbe.h"
#include "EngSound.h"
#include "ImageFixtures.h"

namespace
{
// WAV files store numbers with the low byte first: 44100 is 0xAC44 and goes out as 44 AC. Bits
// above the sixteenth are dropped.
void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, EngUInt32 v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((v >> (8 * i)) & 0xFF);
}

// One chunk, padded to an even length as files are written.
Bytes Chunk(const char* id, const Bytes& body, EngUInt32 claimed = 0xFFFFFFFFu)
{
    // Exactly four characters are copied, without the terminator, so shorter names need their
    // space, as in "fmt ".
    Bytes b(id, id + 4);
    // The default value of claimed means the true size of the body; other values let a test write
    // a header that lies about it. The padding byte is not part of the size.
    Put32(b, claimed != 0xFFFFFFFFu ? claimed : (EngUInt32)body.size());
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

// Builds a format chunk whose fields agree unless a test asks otherwise. A size of 14 cuts off the
// bits field, 18 adds two zero bytes, and an align of 0 or more replaces the computed frame size.
Bytes Fmt(unsigned tag, unsigned channels, EngUInt32 rate, unsigned bits, size_t size = 16, int align = -1)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // Bytes per second, then bytes per frame: 44100 Hz mono with 16 bits gives 88200 and 2.
    Put32(b, rate * channels * bits / 8);
    Put16(b, align >= 0 ? (unsigned)align : channels * bits / 8);
    Put16(b, bits);
    b.resize(size, 0);
    return Chunk("fmt ", b);
}

// The size field counts "WAVE" and the chunks but not the eight bytes before them. A 16-byte
// format and 8 bytes of data give 4 + 24 + 16 = 44.
Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, (EngUInt32)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Samples16(const std::vector<EngInt16>& values)
{
    Bytes b;
    // The cast keeps the bit pattern of negative samples: -100 becomes 0xFF9C and is written as 9C
    // FF.
    for (EngInt16 v : values)
        Put16(b, (EngUInt16)v);
    return b;
}

// A failed write fails the test but still returns the path, so the caller goes on and its own
// checks fail as well.
std::string WriteSound(const std::string& name, const Bytes& bytes)
{
    std::string path = TestScratchFolder("sounds") + "/" + name;
    EXPECT_TRUE(WriteBytes(path, bytes));
    return path;
}

// Every sound test starts the system afresh, without a sample file.
class SoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Clears the log first, so that error counts and searches see only what this test caused.
        DebugResetForTests();
        ASSERT_EQ(1, EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 0, 1, 0, nullptr, 0));
    }
    // Also runs after tests that have shut the system down themselves, so a second shutdown must
    // do no harm.
    void TearDown() override { EngSoundShutdown(); }
};
} // namespace

// This does not use the fixture, since the refusals must be seen on a system that has not been
// started.
TEST(EngSoundModule, RefusesMissingParametersAndUnknownSystems)
{
    DebugResetForTests();
    EXPECT_EQ(0, EngSoundInit(ENG_SOUND_SYSTEM_NONE, 0, 0, 0, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Sound parameters not setup"));
    EXPECT_EQ(0, EngSoundIsInitialised());

    // The length of the name alone causes the refusal; no such file is looked for in the check,
    // and no device is left open.
    std::string longName(512, 'a');
    EXPECT_EQ(0, EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 0, 0, 0, longName.c_str(), 0));
    EXPECT_TRUE(EngLogHasError("Sample sound filename too long"));
    EXPECT_FALSE(PlatAudioIsStarted());

    // The cast makes a value that names no known system, which must end in an error and not in a
    // started device.
    EXPECT_EQ(0, EngSoundInit((_EngSoundSystem)2, 0, 0, 0, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("Unknown sound system 2"));
    EXPECT_FALSE(PlatAudioIsStarted());
    EngSoundShutdown();
}

TEST_F(SoundTest, StartsOnceAndASecondUpdateLeavesItRunning)
{
    EXPECT_TRUE(PlatAudioIsStarted());
    EXPECT_EQ(1, EngSoundIsInitialised());
    int rate = 0, channels = 0;
    PlatAudioGetDeviceFormat(&rate, &channels);
    // Without a sample file the device opens at 44100 Hz in stereo. Other tests count on these two
    // values.
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(2, channels);

    EngSound sound(WriteSound("short.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Samples16({1, 2, 3}))})).c_str(),
                   0, nullptr);
    ASSERT_EQ(1, sound.Exists());
    // Updating a running system reports success and must not reopen the device, since loaded
    // voices hold on to its mixer.
    EXPECT_EQ(1, EngSoundUpdate(nullptr));
    EXPECT_EQ(PlatAudioGetMixer(), sound.GetVoice()->mixer) << "the device was not restarted under the sound";
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
}

TEST_F(SoundTest, DeviceTakesTheSampleFilesFormat)
{
    std::string sample = WriteSound("sample.wav", Riff({Fmt(1, 1, 22050, 16), Chunk("data", Samples16({0, 0}))}));
    // The fixture has already started the system in the default format, so it has to stop before
    // the sample file can decide.
    EngSoundShutdown();
    // Read after the shutdown, so the difference below covers this start alone.
    const int opens = PlatAudioGetDeviceOpensForTests();
    ASSERT_EQ(1, EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 0, 0, 0, sample.c_str(), 0));
    int rate = 0, channels = 0;
    PlatAudioGetDeviceFormat(&rate, &channels);
    EXPECT_EQ(22050, rate);
    EXPECT_EQ(1, channels);
    // Opened in that format at once: reopening a running device waits for its thread.
    EXPECT_EQ(opens + 1, PlatAudioGetDeviceOpensForTests());

    // Sounds are converted to the device's format when they load.
    std::string second = WriteSound("second.wav", Riff({Fmt(1, 2, 44100, 16), Chunk("data", Bytes(4 * 4410, 0))}));
    EngSound sound(second.c_str(), 0, nullptr);
    ASSERT_EQ(1, sound.Exists());
    // The file holds 4410 stereo frames, a tenth of a second at 44100 Hz. At the device's 22050 Hz
    // that is 2205 frames; the margin of 20 leaves room for the resampler at the ends.
    EXPECT_NEAR(2205.0, (double)sound.GetVoice()->frames, 20.0);
}

TEST_F(SoundTest, AMissingOrUnplayableSampleFileLeavesTheDefaultFormat)
{
    // The file is well formed, but its rate of 500 Hz is too low for the device to be opened with.
    const std::string too_slow = WriteSound("slow.wav", Riff({Fmt(1, 1, 500, 16), Chunk("data", Samples16({0, 0}))}));
    for (const std::string& sample : {std::string("scratch_sounds/none.wav"), too_slow})
    {
        SCOPED_TRACE(sample);
        // Each round needs a stopped system, or the second sample file would meet a device that is
        // already open.
        EngSoundShutdown();
        // The sample file only suggests a format: when it cannot be used the start still succeeds.
        ASSERT_EQ(1, EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 0, 0, 0, sample.c_str(), 0));
        int rate = 0, channels = 0;
        PlatAudioGetDeviceFormat(&rate, &channels);
        EXPECT_EQ(44100, rate);
        EXPECT_EQ(2, channels);
    }
}

TEST(EngSoundModule, AFailedStartIsRetriedByTheNextUpdate)
{
    DebugResetForTests();
    // The setting is copied because the pointer from getenv may no longer hold after setenv
    // changes the variable.
    const char* driver = getenv("SDL_AUDIODRIVER");
    std::string saved = driver ? driver : "";
    // SDL finds no driver of this name, which makes opening the device fail in a repeatable way.
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    EXPECT_EQ(0, EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 0, 0, 0, nullptr, 0));
    EXPECT_TRUE(EngLogHasError("DirectSoundCreate - No sound driver is available for use"));
    EXPECT_FALSE(PlatAudioIsStarted());

    EngSound sound;
    // Playing an empty sound returns 0 here as well, but without the error that a running system
    // logs for it.
    EXPECT_EQ(0, sound.Play());
    EXPECT_FALSE(EngLogHasError("Sound called but no buffer present")) << "no complaint while sound is off";

    // The driver must be back before the update, which would otherwise fail in the same way, as
    // would the tests that follow. An empty setting is treated as none.
    if (saved.empty())
        unsetenv("SDL_AUDIODRIVER");
    else
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    // The null argument brings no settings, so the retry works with those kept from the failed
    // start.
    EXPECT_EQ(1, EngSoundUpdate(nullptr)) << "a failed start is not reported as running";
    EXPECT_TRUE(PlatAudioIsStarted());
    EngSoundShutdown();
}

struct WaveCase
{
    const char* name;
    Bytes bytes;
    bool loads;
    // Frames, not samples: a stereo frame holds two samples. Not looked at for files that must be
    // refused.
    EngUInt32 frames;
};

TEST_F(SoundTest, ReadsOnlyWellFormedPcmFiles)
{
    Bytes four = Samples16({100, -100, 200, -200});
    // Two extra bytes after the sixteen known ones are allowed and must be skipped to find the
    // next chunk.
    Bytes fmt18 = Fmt(1, 1, 44100, 16, 18);
    Bytes data = Chunk("data", four);
    // The header claims 1000 bytes where only 8 follow, so a reader that believed it would run
    // past the end of the file.
    Bytes pastEnd = Chunk("data", four, 1000);
    // Each refused file breaks one rule at a time where possible. In "odd_pad" the reader must
    // step over the padding byte after three bytes of LIST to find the data. "bad_align" gives 3
    // bytes a frame where two 16-bit channels need 4. "8bit_stereo" has five bytes at two a frame,
    // so two frames load and the last byte is left out.
    const WaveCase cases[] = {
        {"pcm16", Riff({Fmt(1, 1, 44100, 16), data}), true, 4},
        {"fmt18", Riff({fmt18, data}), true, 4},
        {"adpcm", Riff({Fmt(2, 1, 44100, 4), data}), false, 0},
        {"float", Riff({Fmt(3, 1, 44100, 32), data}), false, 0},
        {"odd_pad", Riff({Fmt(1, 1, 44100, 16), Chunk("LIST", {'a', 'b', 'c'}), data}), true, 4},
        {"data_past_end", Riff({Fmt(1, 1, 44100, 16), pastEnd}), false, 0},
        {"fmt_past_end", Riff({Chunk("fmt ", Bytes(16, 0), 0x7FFFFFF0u), data}), false, 0},
        {"no_data", Riff({Fmt(1, 1, 44100, 16), Chunk("LIST", {'x', 'y'})}), false, 0},
        {"no_fmt", Riff({data}), false, 0},
        {"short_fmt", Riff({Fmt(1, 1, 44100, 16, 14), data}), false, 0},
        {"bad_align", Riff({Fmt(1, 2, 44100, 16, 16, 3), data}), false, 0},
        {"24_bit", Riff({Fmt(1, 1, 44100, 24), data}), false, 0},
        {"six_channels", Riff({Fmt(1, 6, 44100, 16), data}), false, 0},
        {"zero_rate", Riff({Fmt(1, 1, 0, 16), data}), false, 0},
        {"8bit_stereo", Riff({Fmt(1, 2, 44100, 8), Chunk("data", {0xFF, 0x00, 0x80, 0x80, 0x01})}), true, 2},
        {"not_riff", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, false, 0},
        {"header_only", Bytes{'R', 'I', 'F', 'F'}, false, 0},
    };
    for (const WaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty log, since the loading cases expect no errors and a
        // refused one before them leaves its own.
        DebugResetForTests();
        std::string path = WriteSound(std::string(c.name) + ".wav", c.bytes);
        EngSound sound;
        EXPECT_EQ(c.loads ? 1 : 0, sound.LoadSoundFromFile(path.c_str(), 0));
        EXPECT_EQ(c.loads ? 1 : 0, sound.Exists());
        if (c.loads)
        {
            // An assertion, because the next line reads through the pointer.
            ASSERT_NE(nullptr, sound.GetVoice());
            EXPECT_EQ(c.frames, sound.GetVoice()->frames);
            EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
        }
        else
            EXPECT_TRUE(EngLogHasError("Invalid format in " + path)) << EngLogErrorRecords();
    }
}

TEST_F(SoundTest, EightBitSamplesBecomeSignedSixteenBit)
{
    std::string path = WriteSound("u8.wav", Riff({Fmt(1, 2, 44100, 8), Chunk("data", {0xFF, 0x00, 0x80, 0x80})}));
    EngSound sound(path.c_str(), 0, nullptr);
    ASSERT_EQ(1, sound.IsLoaded());
    // Samples of the two channels alternate, so the first two values are the left and right of
    // frame one.
    const EngInt16* s = sound.GetVoice()->samples;
    // Eight-bit samples are unsigned around 0x80: (0xFF - 0x80) * 256 = 32512 and (0x00 - 0x80) *
    // 256 = -32768, while 0x80 is silence and must give exactly 0. The bounds leave room for
    // slightly different scaling.
    EXPECT_GT(s[0], 32000);
    EXPECT_LE(s[1], -32000);
    EXPECT_EQ(0, s[2]);
    EXPECT_EQ(0, s[3]);
}

TEST_F(SoundTest, DurationFrequencyAndConstructionFailures)
{
    // 88200 zero bytes are 44100 mono frames of 16 bits, one second at this rate.
    std::string second = WriteSound("second.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Bytes(88200, 0))}));
    EngSound sound(second.c_str(), 1, nullptr);
    EXPECT_EQ(1, sound.IsLoaded());
    EXPECT_FLOAT_EQ(1.0f, sound.GetDuration());
    EXPECT_EQ(44100u, sound.GetFrequency());
    EXPECT_EQ(0, EngLogErrorCount()) << "a 3-D request gives a plain sound: " << EngLogErrorRecords();

    // A constructor has no result to return, so a failure shows only in the log and in IsLoaded.
    EngSound noName("", 0, nullptr);
    EXPECT_TRUE(EngLogHasError("No filename"));
    EngSound missing("scratch_sounds/absent.wav", 0, nullptr);
    EXPECT_TRUE(EngLogHasError("Filename does not exist <scratch_sounds/absent.wav>"));
    EXPECT_EQ(0, missing.IsLoaded());
    EngSound unreadable;
    // Loading directly reports a missing file with another message than the constructor, which
    // logs that the name does not exist.
    EXPECT_EQ(0, unreadable.LoadSoundFromFile("scratch_sounds/absent.wav", 0));
    EXPECT_TRUE(EngLogHasError("Can not open wafefile scratch_sounds/absent.wav"));
}

TEST_F(SoundTest, VolumeMapsToHundredthsOfADecibel)
{
    std::string path = WriteSound("vol.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Samples16({1000}))}));
    EngSound sound(path.c_str(), 0, nullptr);
    ASSERT_EQ(1, sound.Exists());
    const struct
    {
        float volume;
        // The attenuation is 2000 * log10(volume), held between -10000 and 0: 0.5 gives -602.06,
        // cut to -602, and 0.00001 gives -10000. Volumes of 0 and below have no usable logarithm
        // and count as silence; those above 1 are not amplified.
        int attenuation;
    } cases[] = {{0.0f, -10000}, {0.5f, -602}, {1.0f, 0}, {2.0f, 0}, {0.00001f, -10000}, {-1.0f, -10000}};
    for (const auto& c : cases)
    {
        sound.SetVolume(c.volume);
        EXPECT_EQ(c.attenuation, PlatAudioVoiceGetVolume(sound.GetVoice())) << c.volume;
    }

    EngSound empty;
    EXPECT_EQ(0, empty.Play());
    EXPECT_TRUE(EngLogHasError("Sound called but no buffer present"));
    // Without this the message left by Play would satisfy the check on SetVolume.
    DebugResetForTests();
    empty.SetVolume(0.5f);
    EXPECT_TRUE(EngLogHasError("Sound called but no buffer present"));
}

TEST_F(SoundTest, PlayRestartsFromTheStart)
{
    // One second of sound, long enough to be still playing when the checks run.
    std::string path = WriteSound("play.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Bytes(44100 * 2, 1))}));
    EngSound sound(path.c_str(), 0, nullptr);
    ASSERT_EQ(1, sound.Play());
    EXPECT_TRUE(PlatAudioVoiceIsPlaying(sound.GetVoice()));
    ASSERT_EQ(1, sound.Play());
    // The position is checked against a limit of half a second and not against 0, as the device
    // may already have moved it on.
    EXPECT_LT(sound.GetVoice()->position, 44100u / 2) << "a second Play goes back to the start";
}

TEST_F(SoundTest, ASoundDestroyedAfterShutdownIsReportedAndFreed)
{
    std::string path = WriteSound("late.wav", Riff({Fmt(1, 1, 44100, 16), Chunk("data", Samples16({5, 6}))}));
    // Made with new so that the test can choose the moment of destruction and place it after the
    // shutdown.
    EngSound* sound = new EngSound(path.c_str(), 0, nullptr);
    ASSERT_EQ(1, sound->Play());
    EngSoundShutdown();
    delete sound; // the leak checker sees whether its samples went with it
    EXPECT_TRUE(EngLogHasError("Sound was not released"));
}

TEST(EngSoundErrorCheck, NamesKnownResultsAndNumbersOthers)
{
    DebugResetForTests();
    // Zero and positive results count as success and log nothing; only negative ones are failures.
    EXPECT_EQ(1, EngSoundErrorCheck_DX9(0, "Label", "Call"));
    EXPECT_EQ(1, EngSoundErrorCheck_DX9(5, "Label", "Call"));
    EXPECT_EQ(0, EngLogErrorCount());
    EXPECT_EQ(0, EngSoundErrorCheck_DX9(ENG_SOUND_E_BADFORMAT, "Label", "Call"));
    EXPECT_TRUE(EngLogHasError("( Label )    Call - The specified wave format is not supported."));
    // A result without a known text is given as a number in both forms: -5 is 0xfffffffb in 32
    // bits.
    EXPECT_EQ(0, EngSoundErrorCheck_DX9(-5, "Label", "Call"));
    EXPECT_TRUE(EngLogHasError("Call - Unknown Error (-5) (0xfffffffb)"));
}

TEST_F(SoundTest, EveryGameSoundLoadsAndIsHeard)
{
    // Each file with the length its kind calls for: card sounds and pegs are
    // short taps and swishes, clicks shorter, the skunk stingers about a
    // second, the win and lose jingles short tunes.
    const struct
    {
        // Kinds with fewer than five files leave the rest of the array null, and the loop passes
        // over those.
        const char* names[5];
        float shortest, longest;
    } kinds[] = {
        {{"0210", "0211", "0212", "0213", "0214"}, 0.08f, 0.3f}, // deals
        {{"0220", "0221", "0222", "0223", "0224"}, 0.04f, 0.2f}, // drops
        {{"0230", "0231", "0232", "0233", "0234"}, 0.04f, 0.2f}, // pick-ups
        {{"0250", "0251"}, 0.05f, 0.2f},                         // pegs
        {{"0252", "0253"}, 0.02f, 0.1f},                         // clicks
        {{"0254", "0255"}, 0.8f, 1.2f},                          // skunk good and bad
        {{"0256", "0257"}, 0.5f, 1.5f},                          // win and lose
    };
    // 32767 * 10^(-1/20) is about 29203.7, rounded up. The lower limit further down is a tenth of
    // 32767, which is 20 dB less.
    const int below1dB = 29204; // 32767 at -1 dBFS
    std::vector<std::vector<EngInt16>> heard;
    for (const auto& kind : kinds)
        for (const char* name : kind.names)
        {
            if (!name) continue;
            SCOPED_TRACE(name);
            std::string path = std::string("Data\\Main\\") + name + ".dat";
            EngSound sound;
            ASSERT_EQ(1, sound.LoadSoundFromFile(path.c_str(), 0));
            // This is the format of the file, which is mono, and not that of the converted samples
            // in the voice.
            const PlatAudioWaveFormat& f = sound.GetFormat();
            EXPECT_EQ(1, f.format_tag);
            EXPECT_EQ(1, f.channels);
            EXPECT_EQ(44100u, f.samples_per_sec);
            EXPECT_EQ(16, f.bits_per_sample);
            EXPECT_GE(sound.GetDuration(), kind.shortest);
            EXPECT_LE(sound.GetDuration(), kind.longest);
            const PlatAudioVoice* v = sound.GetVoice();
            // The fixture opens the device in stereo, so each frame of the voice holds two samples
            // although the file has one channel.
            const size_t n = (size_t)v->frames * 2;
            int peak = 0;
            // Widening to int first lets -32768 have an absolute value, which 16 bits cannot hold.
            for (size_t i = 0; i < n; i++)
                peak = std::max(peak, std::abs((int)v->samples[i]));
            EXPECT_LT(peak, below1dB);
            EXPECT_GT(peak, 3277) << "not silent (above -20 dBFS)";
            // Faded at both ends, so that starting and stopping does not click.
            EXPECT_LT(std::abs((int)v->samples[0]), 64);
            EXPECT_LT(std::abs((int)v->samples[n - 1]), 64);
            // The samples are copied because the sound is destroyed at the end of each pass, while
            // the comparison needs them all.
            heard.emplace_back(v->samples, v->samples + n);
        }
    // 5 + 5 + 5 + 2 + 2 + 2 + 2 = 23, so a name dropped from the table is noticed.
    ASSERT_EQ(heard.size(), 23u);
    // Every pair is compared once, so a file copied under a second name is found even if both pass
    // the checks above.
    for (size_t a = 0; a < heard.size(); a++)
        for (size_t b = a + 1; b < heard.size(); b++)
            EXPECT_NE(heard[a], heard[b]) << "sounds " << a << " and " << b;
}
