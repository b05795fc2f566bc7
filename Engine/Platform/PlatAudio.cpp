/*
 * Plays 16-bit sounds through one SDL output device and prepares WAV data for it. A WAV image is
 * parsed in place, converted to the device's rate and channel count, and handed to a voice, which
 * joins the mixer's linked list. SDL's audio thread then sums the playing voices, while other
 * threads change voices only under the device lock. After half a second of silence the device is
 * paused by a thread that keeps that lock, so starting a sound has to go through the resume steps
 * first. Conversion reads the device's current format, so samples suit the format in force when
 * they were converted.
 */
#include "PlatAudio.h"
#include "PlatClock.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <SDL.h>

namespace
{
// Assembled byte by byte, so neither the alignment of the file data nor the machine's byte order
// matters: the bytes 0x44 0xAC give 0xAC44, which is 44100.
EngUInt16 Get16(const unsigned char* p)
{
    return (EngUInt16)(p[0] | (p[1] << 8));
}
// Each byte is widened before its shift, so a top byte of 0x80 or more does not land in the sign
// bit of an int.
EngUInt32 Get32(const unsigned char* p)
{
    return (EngUInt32)p[0] | ((EngUInt32)p[1] << 8) | ((EngUInt32)p[2] << 16) | ((EngUInt32)p[3] << 24);
}

// A null or zero-sized buffer means the caller wants no text. Longer texts are cut to fit and
// still end in a zero, and passing the text through "%s" keeps percent signs in SDL's messages
// literal.
void SetError(char* error, size_t error_size, const char* text)
{
    if (error && error_size > 0) snprintf(error, error_size, "%s", text);
}

// Rates outside this range are not sounds a device can play.
const EngUInt32 k_min_rate = 1000;
const EngUInt32 k_max_rate = 192000;
// These also stand as the device format before a start and after a stop, so a conversion made then
// targets 44100 Hz stereo.
const int k_default_rate = 44100;
const int k_default_channels = 2;

// How long the device plays silence before it is paused.
const Uint32 k_pause_after_ms = 500;

struct Device
{
    bool started = false;
    SDL_AudioDeviceID id = 0;
    int rate = k_default_rate;
    int channels = k_default_channels;
    // SDL keeps this member's address as the callback's user data for as long as the device is
    // open, so it must not move.
    PlatAudioMixer mixer;
    // Paused: the pausing thread holds the device's lock, on which the
    // audio thread then waits (a paused SDL device alone still wakes its
    // thread for every buffer of silence).
    bool paused = false;
    // Meaningful only while paused is true. This is the thread whose held lock Resume gives back.
    SDL_threadID holder = 0;
    Uint32 silent_since = 0; // 0: a voice was playing at the last look
};
Device g_device;
// Counts attempts to open, including those that fail and the reopening of an old format.
int g_device_opens = 0;
// Another thread waits for the lock of the paused device.
std::atomic<bool> g_resume_wanted{false};

// Undoes PlatAudioPauseWhenSilent, so it belongs on the thread that paused. The unlock comes last:
// waiting threads and the audio thread get in only after the device runs and the paused state is
// cleared. Clearing silent_since makes the silence count start afresh.
void Resume()
{
    if (!g_device.paused) return;
    SDL_PauseAudioDevice(g_device.id, 0);
    g_device.paused = false;
    g_device.silent_since = 0;
    g_resume_wanted = false;
    SDL_UnlockAudioDevice(g_device.id);
}

// Keeps the mix callback out while voices or their list change. A null mixer, or one whose device
// is closed, needs no lock because no audio thread reads it; Unlock makes the same test so that
// the two stay paired.
void Lock(const PlatAudioMixer* mixer)
{
    if (!mixer || !mixer->device) return;
    // The pausing thread holds the lock already (it is recursive); any other
    // waits until that thread's next look gives the device back.
    if (g_device.paused && mixer->device == g_device.id && SDL_ThreadID() != g_device.holder)
    {
        g_resume_wanted = true;
        // The pausing thread may be resting until its next frame is due.
        PlatClockWakeWaiter();
    }
    SDL_LockAudioDevice(mixer->device);
}
void Unlock(const PlatAudioMixer* mixer)
{
    if (mixer && mixer->device) SDL_UnlockAudioDevice(mixer->device);
}

// SDL calls this on its audio thread with the device lock already held, so the mixer's list is
// stable without locking here. The length arrives in bytes: 4096 bytes of stereo are 4096 / 4 =
// 1024 frames.
void MixCallback(void* user, Uint8* stream, int len)
{
    PlatAudioMixer* mixer = (PlatAudioMixer*)user;
    int frame_bytes = (int)sizeof(EngInt16) * mixer->channels;
    PlatAudioMixerMix(mixer, (EngInt16*)stream, len / frame_bytes);
}

// Opens the device in the given format; the mixer follows its channel count.
PlatAudioResult OpenDevice(int rate, int channels, char* error, size_t error_size)
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    // Frames per callback, about 23 ms at 44100 Hz. A smaller buffer would answer sooner but wake
    // the audio thread more often.
    want.samples = 1024;
    want.callback = MixCallback;
    want.userdata = &g_device.mixer;
    // SDL converts to what the hardware takes; the mixer always sees this format.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    g_device_opens++;
    if (id == 0)
    {
        SetError(error, error_size, SDL_GetError());
        return PLAT_AUDIO_NO_DRIVER;
    }
    // A newly opened SDL device starts out paused, so the mixer's channel count and device are in
    // place before the first callback. On failure none of these fields have been touched.
    g_device.id = id;
    g_device.rate = rate;
    g_device.channels = channels;
    g_device.mixer.channels = channels;
    g_device.mixer.device = id;
    SDL_PauseAudioDevice(id, 0);
    return PLAT_AUDIO_OK;
}

void CloseDevice()
{
    // The audio thread must be free to end.
    Resume();
    if (g_device.id) SDL_CloseAudioDevice(g_device.id);
    // The voices stay linked. With the device at 0, Lock and Unlock do nothing until another
    // device is open.
    g_device.id = 0;
    g_device.mixer.device = 0;
}
} // namespace

// ---------------------------------------------------------------- WAV reading

PlatAudioWaveResult PlatAudioParseWave(const unsigned char* file, size_t size, PlatAudioWaveFormat* format,
                                       const unsigned char** data, EngUInt32* data_size)
{
    memset(format, 0, sizeof(*format));
    *data = nullptr;
    *data_size = 0;
    if (!file || size < 12 || memcmp(file, "RIFF", 4) != 0 || memcmp(file + 8, "WAVE", 4) != 0)
        return PLAT_AUDIO_WAVE_NOT_RIFF;
    // The RIFF size may claim less than the file holds (trailing bytes are not
    // ours) but never more.
    size_t end = size;
    EngUInt32 riff_size = Get32(file + 4);
    // The stored size leaves out the 8 bytes of tag and size before it, so a claim of 36 makes the
    // end 44. Taking the smaller value keeps the walk inside the buffer.
    if ((size_t)riff_size + 8 < end) end = (size_t)riff_size + 8;

    bool have_format = false;
    const unsigned char* found_data = nullptr;
    EngUInt32 found_size = 0;
    size_t pos = 12;
    // Walks the chunks after the 12-byte header and stops at the first data chunk. Chunks of other
    // kinds are stepped over by their size.
    while (pos + 8 <= end && !found_data)
    {
        const unsigned char* chunk = file + pos;
        EngUInt32 chunk_size = Get32(chunk + 4);
        size_t left = end - pos - 8;
        // The loop condition guarantees room for the 8-byte chunk header, so left cannot wrap
        // below zero. This test then keeps the chunk's body, and the data pointer returned later,
        // within the file.
        if (chunk_size > left) return PLAT_AUDIO_WAVE_BAD_CHUNK;
        if (memcmp(chunk, "fmt ", 4) == 0 && !have_format)
        {
            if (chunk_size < 16) return PLAT_AUDIO_WAVE_NO_FORMAT;
            // A format chunk of 16 bytes has no extra-size field. The zeroed buffer makes that
            // field read as 0, and bytes beyond 18 are ignored.
            unsigned char raw[18] = {0};
            memcpy(raw, chunk + 8, chunk_size < 18 ? chunk_size : 18);
            format->format_tag = Get16(raw);
            format->channels = Get16(raw + 2);
            format->samples_per_sec = Get32(raw + 4);
            format->avg_bytes_per_sec = Get32(raw + 8);
            format->block_align = Get16(raw + 12);
            format->bits_per_sample = Get16(raw + 14);
            format->extra_size = Get16(raw + 16);
            have_format = true;
        }
        else if (memcmp(chunk, "data", 4) == 0)
        {
            // The format has to come before the data; a file with the two reversed is refused.
            if (!have_format) return PLAT_AUDIO_WAVE_NO_FORMAT;
            found_data = chunk + 8;
            found_size = chunk_size;
        }
        // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
        pos += 8 + (size_t)chunk_size + (chunk_size & 1);
    }
    if (!have_format) return PLAT_AUDIO_WAVE_NO_FORMAT;
    if (format->format_tag != 1) return PLAT_AUDIO_WAVE_NOT_PCM;
    // The block alignment must agree with channels and sample width, for example 2 * 16 / 8 = 4.
    // That also makes it non-zero for the remainder taken below, which cuts a data size of 10 down
    // to 8 so that only whole frames are returned.
    if ((format->channels != 1 && format->channels != 2) ||
        (format->bits_per_sample != 8 && format->bits_per_sample != 16) ||
        format->block_align != format->channels * format->bits_per_sample / 8 || format->samples_per_sec < k_min_rate ||
        format->samples_per_sec > k_max_rate)
        return PLAT_AUDIO_WAVE_BAD_FORMAT;
    if (!found_data) return PLAT_AUDIO_WAVE_NO_DATA;
    *data = found_data;
    *data_size = found_size - found_size % format->block_align;
    return PLAT_AUDIO_WAVE_OK;
}

// ---------------------------------------------------------------- mixer

void PlatAudioMixerMix(PlatAudioMixer* mixer, EngInt16* out, int frames)
{
    if (!out || frames <= 0) return;
    // Without a mixer the output is still filled, with silence for one channel.
    int channels = mixer && mixer->channels == 2 ? 2 : 1;
    // Sums are kept wide so that loud voices clip once, at the end; the
    // audio thread must not allocate, so they are made block by block.
    const int block_frames = 512;
    float sum[block_frames * 2];
    // A callback of 1024 frames is made in two blocks of 512. Voice positions carry over from one
    // block to the next.
    for (int done = 0; done < frames; done += block_frames)
    {
        int todo = frames - done < block_frames ? frames - done : block_frames;
        size_t count = (size_t)todo * channels;
        memset(sum, 0, count * sizeof(float));
        for (PlatAudioVoice* v = mixer ? mixer->voices : nullptr; v; v = v->next)
        {
            if (!v->playing) continue;
            EngUInt32 left = v->frames - v->position;
            // A voice ending inside the block adds only what it has left; the rest of the block
            // keeps the sum of the other voices.
            EngUInt32 take = (EngUInt32)todo < left ? (EngUInt32)todo : left;
            const EngInt16* src = v->samples + (size_t)v->position * channels;
            size_t n = (size_t)take * channels;
            for (size_t i = 0; i < n; i++)
                sum[i] += src[i] * v->gain;
            v->position += take;
            if (v->position >= v->frames) v->playing = 0;
        }
        EngInt16* dst = out + (size_t)done * channels;
        for (size_t i = 0; i < count; i++)
        {
            float s = sum[i];
            // Limits are applied before the conversion, since a value outside 16 bits would not
            // convert properly. Two voices at 20000 with gain 1 sum to 40000 and come out as
            // 32767.
            dst[i] = s >= 32767.0f ? 32767 : s <= -32768.0f ? -32768 : (EngInt16)lrintf(s);
        }
    }
}

// Takes ownership of samples, which must come from malloc, even when creation fails. Frames must
// be counted in the mixer's channel layout. Null samples give a voice of length 0 that never
// starts, and a null mixer gives one that belongs to no list.
PlatAudioVoice* PlatAudioVoiceCreate(PlatAudioMixer* mixer, EngInt16* samples, EngUInt32 frames)
{
    PlatAudioVoice* voice = new (std::nothrow) PlatAudioVoice;
    if (!voice)
    {
        free(samples);
        return nullptr;
    }
    voice->samples = samples;
    voice->frames = samples ? frames : 0;
    voice->mixer = mixer;
    if (mixer)
    {
        Lock(mixer);
        voice->next = mixer->voices;
        mixer->voices = voice;
        Unlock(mixer);
    }
    return voice;
}

void PlatAudioVoiceDestroy(PlatAudioVoice* voice)
{
    if (!voice) return;
    PlatAudioMixer* mixer = voice->mixer;
    if (mixer)
    {
        // Once unlinked under the lock the audio thread can no longer reach it.
        Lock(mixer);
        // Walking the links rather than the voices lets the head of the list be removed in the
        // same way as the others.
        for (PlatAudioVoice** link = &mixer->voices; *link; link = &(*link)->next)
            if (*link == voice)
            {
                *link = voice->next;
                break;
            }
        Unlock(mixer);
    }
    free(voice->samples);
    delete voice;
}

// Rewinds to the start, so a voice that is already playing begins again. The holder of a paused
// device must resume it itself, because its own recursive lock would not block and the sound would
// stay unheard. Another thread waits in Lock until the holder's next PlatAudioPauseWhenSilent.
void PlatAudioVoicePlay(PlatAudioVoice* voice)
{
    if (!voice) return;
    if (g_device.paused && voice->mixer && voice->mixer->device == g_device.id && SDL_ThreadID() == g_device.holder)
        Resume();
    Lock(voice->mixer);
    voice->position = 0;
    voice->playing = voice->frames > 0;
    Unlock(voice->mixer);
}

void PlatAudioVoiceStop(PlatAudioVoice* voice)
{
    if (!voice) return;
    Lock(voice->mixer);
    voice->playing = 0;
    Unlock(voice->mixer);
}

// Volume is in hundredths of a decibel, from 0 (full) down to -10000, and values outside are
// clamped. The gain is 10^(volume / 2000): -2000 gives 0.1. It is worked out before locking to
// keep the audio thread's wait short.
void PlatAudioVoiceSetVolume(PlatAudioVoice* voice, int volume)
{
    if (!voice) return;
    if (volume > 0) volume = 0;
    if (volume < -10000) volume = -10000;
    float gain = (float)pow(10.0, volume / 2000.0);
    Lock(voice->mixer);
    voice->volume = volume;
    voice->gain = gain;
    Unlock(voice->mixer);
}

int PlatAudioVoiceGetVolume(const PlatAudioVoice* voice)
{
    return voice ? voice->volume : 0;
}

bool PlatAudioVoiceIsPlaying(const PlatAudioVoice* voice)
{
    if (!voice) return false;
    Lock(voice->mixer);
    bool playing = voice->playing != 0;
    Unlock(voice->mixer);
    return playing;
}

// ---------------------------------------------------------------- device

PlatAudioResult PlatAudioStart(char* error, size_t error_size)
{
    return PlatAudioStartAt(k_default_rate, k_default_channels, error, error_size);
}

PlatAudioResult PlatAudioStartAt(int rate, int channels, char* error, size_t error_size)
{
    // An already running device keeps its format, whatever was asked for; PlatAudioSetFormat is
    // the way to change it.
    if (g_device.started) return PLAT_AUDIO_OK;
    if (rate < (int)k_min_rate || rate > (int)k_max_rate || (channels != 1 && channels != 2))
    {
        SetError(error, error_size, "Unsupported format");
        return PLAT_AUDIO_BAD_FORMAT;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        SetError(error, error_size, SDL_GetError());
        return PLAT_AUDIO_NO_DRIVER;
    }
    PlatAudioResult result = OpenDevice(rate, channels, error, error_size);
    if (result != PLAT_AUDIO_OK)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return result;
    }
    g_device.started = true;
    return PLAT_AUDIO_OK;
}

PlatAudioResult PlatAudioSetFormat(int rate, int channels, char* error, size_t error_size)
{
    if (!g_device.started)
    {
        SetError(error, error_size, "Audio is not started");
        return PLAT_AUDIO_NO_DRIVER;
    }
    if (rate < (int)k_min_rate || rate > (int)k_max_rate || (channels != 1 && channels != 2))
    {
        SetError(error, error_size, "Unsupported format");
        return PLAT_AUDIO_BAD_FORMAT;
    }
    if (rate == g_device.rate && channels == g_device.channels) return PLAT_AUDIO_OK;
    int old_rate = g_device.rate, old_channels = g_device.channels;
    CloseDevice();
    PlatAudioResult result = OpenDevice(rate, channels, error, error_size);
    // The old format is reopened without an error buffer, so the caller's text still gives the
    // first failure. The result also stays that failure even when the old device is back and audio
    // goes on.
    if (result != PLAT_AUDIO_OK && OpenDevice(old_rate, old_channels, nullptr, 0) != PLAT_AUDIO_OK)
    {
        // Without any device the audio system is of no further use.
        PlatAudioStop();
    }
    return result;
}

// Voices outlive the device: they still belong to their owners and must be destroyed by them. With
// the mixer pointer cleared, later calls on them take no lock and touch no list.
void PlatAudioStop()
{
    if (!g_device.started) return;
    CloseDevice();
    // The audio thread has ended with the device: voices can be detached freely.
    for (PlatAudioVoice* v = g_device.mixer.voices; v;)
    {
        PlatAudioVoice* next = v->next;
        v->mixer = nullptr;
        v->next = nullptr;
        v->playing = 0;
        v = next;
    }
    g_device.mixer.voices = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_device.started = false;
    g_device.rate = k_default_rate;
    g_device.channels = k_default_channels;
}

// Meant to be called regularly from one thread, as it both pauses the device and answers other
// threads' wishes to resume. The first silent look notes the time and a later one pauses: silence
// noted at 1000 ms leaves the device running at 1499 and pauses it at 1500.
void PlatAudioPauseWhenSilent()
{
    if (!g_device.started || !g_device.id) return;
    if (g_device.paused)
    {
        // Only the thread that holds the lock can release it, so a look from another thread leaves
        // the request standing.
        if (g_resume_wanted && SDL_ThreadID() == g_device.holder) Resume();
        return;
    }
    SDL_LockAudioDevice(g_device.id);
    bool playing = false;
    for (const PlatAudioVoice* v = g_device.mixer.voices; v && !playing; v = v->next)
        playing = v->playing != 0;
    const Uint32 now = SDL_GetTicks();
    if (playing || g_device.silent_since == 0)
    {
        // A tick count of 0 is stored as 1, because 0 means that a voice was playing.
        g_device.silent_since = playing ? 0 : (now ? now : 1);
        SDL_UnlockAudioDevice(g_device.id);
        return;
    }
    // The unsigned difference stays right when the millisecond counter wraps round.
    if (now - g_device.silent_since < k_pause_after_ms)
    {
        SDL_UnlockAudioDevice(g_device.id);
        return;
    }
    // The lock stays held until a sound plays.
    SDL_PauseAudioDevice(g_device.id, 1);
    g_device.paused = true;
    g_device.holder = SDL_ThreadID();
}

bool PlatAudioIsPaused()
{
    return g_device.paused;
}

bool PlatAudioIsStarted()
{
    return g_device.started;
}

int PlatAudioGetDeviceOpensForTests()
{
    return g_device_opens;
}

PlatAudioMixer* PlatAudioGetMixer()
{
    return g_device.started ? &g_device.mixer : nullptr;
}

void PlatAudioGetDeviceFormat(int* rate, int* channels)
{
    if (rate) *rate = g_device.rate;
    if (channels) *channels = g_device.channels;
}

// On success the caller owns a malloc block of interleaved 16-bit samples, fit to pass to
// PlatAudioVoiceCreate. On failure samples stays null and frames 0.
PlatAudioResult PlatAudioConvertForDevice(const PlatAudioWaveFormat* format, const unsigned char* data, EngUInt32 size,
                                          EngInt16** samples, EngUInt32* frames)
{
    *samples = nullptr;
    *frames = 0;
    if (!format || (format->bits_per_sample != 8 && format->bits_per_sample != 16) ||
        (format->channels != 1 && format->channels != 2) || format->samples_per_sec < k_min_rate ||
        format->samples_per_sec > k_max_rate)
        return PLAT_AUDIO_BAD_FORMAT;
    const SDL_AudioFormat from = format->bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    const EngUInt32 frame_in = format->channels * format->bits_per_sample / 8;
    size -= size % frame_in;
    const uint64_t frames_in = size / frame_in;
    const size_t frame_out = sizeof(EngInt16) * (size_t)g_device.channels;
    // The size after conversion, known before any of it is made: a
    // low-rate file grows many times over at the device's rate.
    const uint64_t expected_frames =
        (frames_in * (uint64_t)g_device.rate + format->samples_per_sec - 1) / format->samples_per_sec;
    if (expected_frames * frame_out > PLAT_AUDIO_MAX_DECODED_BYTES) return PLAT_AUDIO_TOO_LARGE;
    // First the sample format and channels at the file's own rate (at most
    // four times the input), then the rate, into a block of the final size.
    SDL_AudioCVT cvt;
    // The file's rate is given on both sides so that SDL changes only sample format and channels.
    // The rate is handled by the interpolation below.
    if (SDL_BuildAudioCVT(&cvt, from, (Uint8)format->channels, (int)format->samples_per_sec, AUDIO_S16SYS,
                          (Uint8)g_device.channels, (int)format->samples_per_sec) < 0)
        return PLAT_AUDIO_BAD_FORMAT;
    // SDL converts in place, so the block must have room for the largest intermediate size,
    // len_mult times the input.
    size_t capacity = (size_t)size * (size_t)(cvt.len_mult > 0 ? cvt.len_mult : 1);
    Uint8* converted = (Uint8*)malloc(capacity > 0 ? capacity : 1);
    if (!converted) return PLAT_AUDIO_NO_MEMORY;
    if (size) memcpy(converted, data, size);
    size_t converted_bytes = size;
    if (cvt.needed && size)
    {
        cvt.buf = converted;
        cvt.len = (int)size;
        if (SDL_ConvertAudio(&cvt) != 0)
        {
            free(converted);
            return PLAT_AUDIO_NO_MEMORY;
        }
        converted_bytes = (size_t)cvt.len_cvt;
    }
    const uint64_t frames_converted = converted_bytes / frame_out;
    // Equal rates need no interpolation. Should shrinking the block fail, the larger one is still
    // valid and is returned instead.
    if ((int)format->samples_per_sec == g_device.rate)
    {
        // Only the block's used part is kept.
        Uint8* fitted = (Uint8*)realloc(converted, converted_bytes > 0 ? converted_bytes : 1);
        *samples = (EngInt16*)(fitted ? fitted : converted);
        *frames = (EngUInt32)frames_converted;
        return PLAT_AUDIO_OK;
    }
    const EngInt16* in = (const EngInt16*)converted;
    EngInt16* out = (EngInt16*)malloc(expected_frames > 0 ? (size_t)expected_frames * frame_out : 1);
    if (!out)
    {
        free(converted);
        return PLAT_AUDIO_NO_MEMORY;
    }
    // Linear interpolation between the two nearest source frames.
    const int channel_count = g_device.channels;
    // Source frames per output frame. From 22050 to 44100 Hz it is 0.5, so output frame 3 sits at
    // 1.5, halfway between source frames 1 and 2.
    const double step = (double)format->samples_per_sec / (double)g_device.rate;
    for (uint64_t i = 0; i < expected_frames; i++)
    {
        const double position = (double)i * step;
        uint64_t first = (uint64_t)position;
        // Rounding must not carry the position past the last source frame. At the end second
        // equals first, so the last frame is repeated instead of reading beyond the block.
        if (first >= frames_converted) first = frames_converted ? frames_converted - 1 : 0;
        const uint64_t second = first + 1 < frames_converted ? first + 1 : first;
        const double weight = position - (double)first;
        for (int c = 0; c < channel_count; c++)
        {
            const double a = frames_converted ? in[first * channel_count + c] : 0;
            const double b = frames_converted ? in[second * channel_count + c] : 0;
            // With the weight held to at most 1 the result lies between two 16-bit samples, so it
            // needs no clipping.
            out[i * channel_count + c] = (EngInt16)lrint(a + (b - a) * (weight > 1.0 ? 1.0 : weight));
        }
    }
    free(converted);
    *samples = out;
    *frames = (EngUInt32)expected_frames;
    return PLAT_AUDIO_OK;
}
