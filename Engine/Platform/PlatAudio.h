#pragma once
// Sound output beneath EngSound, in place of the system's sound buffers: one
// audio device, a mixer that sums one voice per loaded sound, and a reader for
// PCM WAV files held in memory.
//
// The device plays 16-bit samples at the rate and channel count it was opened
// with; each voice holds its samples already converted to that format, so the
// mixer only scales, sums and clips. Voices attached to the device are changed
// only under the device's lock, because the mixer runs on the audio thread.
#include <cstddef>

#include "EngTypes.h"

// The format fields of a WAV file's "fmt " chunk, in file order.
struct PlatAudioWaveFormat
{
    EngUInt16 format_tag;
    EngUInt16 channels;
    EngUInt32 samples_per_sec;
    EngUInt32 avg_bytes_per_sec;
    EngUInt16 block_align;
    EngUInt16 bits_per_sample;
    EngUInt16 extra_size;
};

enum PlatAudioWaveResult
{
    PLAT_AUDIO_WAVE_OK = 0,
    PLAT_AUDIO_WAVE_NOT_RIFF = 1,   // no "RIFF"/"WAVE" header
    PLAT_AUDIO_WAVE_BAD_CHUNK = 2,  // a chunk runs past the end of the file
    PLAT_AUDIO_WAVE_NO_FORMAT = 3,  // no "fmt " chunk, or one too short
    PLAT_AUDIO_WAVE_NOT_PCM = 4,    // a format tag other than 1
    PLAT_AUDIO_WAVE_BAD_FORMAT = 5, // channels, bits, rate or block alignment unusable
    PLAT_AUDIO_WAVE_NO_DATA = 6,    // no "data" chunk
};

// Finds the format and the sample bytes of a RIFF/WAVE file held in memory.
// Every chunk size is checked against the bytes that are left; "fmt " is read
// as at most 18 bytes (missing ones are zero). On success *data points into
// the given bytes and *data_size is a whole number of sample frames.
PlatAudioWaveResult PlatAudioParseWave(const unsigned char* file, size_t size, PlatAudioWaveFormat* format,
                                       const unsigned char** data, EngUInt32* data_size);

// ---------------------------------------------------------------- mixer

struct PlatAudioMixer;

struct PlatAudioVoice
{
    EngInt16* samples = nullptr; // interleaved, in the mixer's channel count; owned
    EngUInt32 frames = 0;
    EngUInt32 position = 0; // next frame to play
    char playing = 0;
    float gain = 1.0f;
    int volume = 0; // hundredths of a decibel, -10000..0
    PlatAudioMixer* mixer = nullptr;
    PlatAudioVoice* next = nullptr;
};

struct PlatAudioMixer
{
    int channels = 2;
    EngUInt32 device = 0; // the SDL device whose lock guards the voices; 0: none
    PlatAudioVoice* voices = nullptr;
};

// Sums every playing voice, each scaled by its gain, into out (frames x the
// mixer's channels), clipped to 16 bits. A voice that reaches its end stops.
void PlatAudioMixerMix(PlatAudioMixer* mixer, EngInt16* out, int frames);

// Takes ownership of samples (malloc'ed) and attaches the new voice, stopped.
PlatAudioVoice* PlatAudioVoiceCreate(PlatAudioMixer* mixer, EngInt16* samples, EngUInt32 frames);
// Detaches the voice from its mixer (if any) and frees it and its samples.
void PlatAudioVoiceDestroy(PlatAudioVoice* voice);
// Restarts the voice at its first frame.
void PlatAudioVoicePlay(PlatAudioVoice* voice);
// Silences the voice where it is.
void PlatAudioVoiceStop(PlatAudioVoice* voice);
// Volume in hundredths of a decibel, limited to -10000..0.
void PlatAudioVoiceSetVolume(PlatAudioVoice* voice, int volume);
int PlatAudioVoiceGetVolume(const PlatAudioVoice* voice);
bool PlatAudioVoiceIsPlaying(const PlatAudioVoice* voice);

// ---------------------------------------------------------------- device

enum PlatAudioResult
{
    PLAT_AUDIO_OK = 0,
    PLAT_AUDIO_NO_DRIVER = 1,
    PLAT_AUDIO_BAD_FORMAT = 2,
    PLAT_AUDIO_NO_MEMORY = 3,
    PLAT_AUDIO_TOO_LARGE = 4, // more than PLAT_AUDIO_MAX_DECODED_BYTES once converted
};

// The most one sound may take once converted for the device (about six
// minutes of 48 kHz stereo).
#define PLAT_AUDIO_MAX_DECODED_BYTES (64u * 1024u * 1024u)

// Starts the audio system and opens the default device at 44,100 Hz, 16-bit
// stereo. The reason for a failure goes into error when given.
PlatAudioResult PlatAudioStart(char* error, size_t error_size);
// The same with the device opened at the given rate and channel count (1 or
// 2) at once. Reopening a running device in another format waits for its
// audio thread to end, tens of milliseconds.
PlatAudioResult PlatAudioStartAt(int rate, int channels, char* error, size_t error_size);
// Reopens the device at the given rate and channel count (1 or 2); it always
// plays 16-bit samples. Voices are kept, but their samples were made for the
// old format: set the format before loading sounds.
PlatAudioResult PlatAudioSetFormat(int rate, int channels, char* error, size_t error_size);
// Closes the device and the audio system. Voices still attached are detached,
// not freed: their owners free them.
void PlatAudioStop();
bool PlatAudioIsStarted();
// Called by the thread that plays the sounds, at every pass of its loop: once
// no voice has played for half a second the device is paused, and its audio
// thread sleeps instead of waking for every buffer of silence. The next
// sound played from this thread goes on at once; another thread that plays
// one (or changes a voice) waits until this thread's next call.
void PlatAudioPauseWhenSilent();
bool PlatAudioIsPaused();
// How many times a device was opened since the process began.
int PlatAudioGetDeviceOpensForTests();
// The device's mixer (null when not started).
PlatAudioMixer* PlatAudioGetMixer();
void PlatAudioGetDeviceFormat(int* rate, int* channels);

// Converts PCM samples (8-bit unsigned or 16-bit signed, 1 or 2 channels) into
// 16-bit samples at the device's rate and channel count. *samples is malloc'ed
// and holds just the converted frames; PLAT_AUDIO_TOO_LARGE when they would
// pass PLAT_AUDIO_MAX_DECODED_BYTES.
PlatAudioResult PlatAudioConvertForDevice(const PlatAudioWaveFormat* format, const unsigned char* data, EngUInt32 size,
                                          EngInt16** samples, EngUInt32* frames);
