/*
 * Runs the sound system and the sounds played through it. EngSoundInit stores the caller's choices
 * in g_sound and EngSoundUpdate acts on them, starting the audio device and, when a sample file is
 * named, giving the device that file's format. An EngSound reads a whole wave file, has it
 * converted for the device and keeps the result as one mixer voice, which SetVolume and Play then
 * work on. The device has to be running before a sound is loaded, since a load without it fails at
 * once.
 */
#include "EngSound.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"

namespace
{
// WAV files above this size are not sounds of this program; refusing them keeps
// a forged or wrong file from taking the memory.
const EngUInt32 k_max_wave_file_size = 32u * 1024u * 1024u;

// Settings and state shared by the module functions and the sounds. The sounds go by requested,
// while active serves EngSoundUpdate and EngSoundShutdown in deciding whether a start is due.
struct SoundModule
{
    _EngSoundSystem requested = ENG_SOUND_SYSTEM_NONE;
    _EngSoundSystem active = ENG_SOUND_SYSTEM_NONE;
    char allow3d = 0;
    char frequencyControl = 0;
    char currentPositionControl = 0;
    char globalFocus = 0;
    char primaryFormat = 0;
    char sampleName[ENG_SOUND_SAMPLE_NAME_SIZE] = {0};
    PlatAudioWaveFormat primaryWaveFormat = {};
    // Set only where EngSoundInit_DX9 succeeds, so a start that failed halfway is not taken for a
    // finished one.
    char initialised = 0;
};
SoundModule g_sound;

bool DeviceExists()
{
    return PlatAudioIsStarted();
}

void NotImplemented(const char* caller)
{
    DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, caller, "%s", DebugGetResultCodeText(ENG_RESULT_NIMP));
}

EngInt32 ResultFromPlat(PlatAudioResult result)
{
    switch (result)
    {
    case PLAT_AUDIO_OK:
        return ENG_SOUND_OK;
    case PLAT_AUDIO_NO_DRIVER:
        return ENG_SOUND_E_NODRIVER;
    case PLAT_AUDIO_BAD_FORMAT:
        return ENG_SOUND_E_BADFORMAT;
    case PLAT_AUDIO_NO_MEMORY:
        return ENG_SOUND_E_OUTOFMEMORY;
    // A sound over the size limit has no code of its own and is reported as lack of memory;
    // LoadSoundFromFileDX logs the real reason beside it.
    case PLAT_AUDIO_TOO_LARGE:
        return ENG_SOUND_E_OUTOFMEMORY;
    }
    return ENG_SOUND_E_FAIL;
}

// The format of a wave file, read without a device; false when the file
// cannot be read or is no wave file this program plays. Loading it logs why.
bool PeekWaveFormat(const char* file, PlatAudioWaveFormat* format)
{
    if (!EngFileExists(file, 0)) return false;
    EngFile in;
    if (!in.OpenForReading(file, 0, 0)) return false;
    const EngUInt32 size = in.GetSize();
    // A RIFF wave header alone takes 12 bytes: the RIFF tag, a size and the WAVE tag, four bytes
    // each. The upper bound is tested before the allocation, so an oversized file costs no memory.
    if (size < 12 || size > k_max_wave_file_size) return false;
    unsigned char* bytes = (unsigned char*)EngMalloc(size, ENG_FN, 0);
    if (!bytes) return false;
    const unsigned char* data = nullptr;
    EngUInt32 data_size = 0;
    const bool read =
        in.Read(bytes, size, 1) && PlatAudioParseWave(bytes, size, format, &data, &data_size) == PLAT_AUDIO_WAVE_OK;
    EngFree(bytes, 0, ENG_FN);
    return read;
}
} // namespace

// ---------------------------------------------------------------- module

char EngSoundInit(_EngSoundSystem system, char allow3d, char frequencyControl, char currentPositionControl,
                  const char* sampleFile, int)
{
    // The choices are stored before EngSoundUpdate runs because it and EngSoundInit_DX9 read them
    // from g_sound. While the same system is already active the update returns early, so a new
    // sample file takes effect only after EngSoundShutdown.
    g_sound.requested = system;
    g_sound.allow3d = allow3d;
    g_sound.frequencyControl = frequencyControl;
    g_sound.currentPositionControl = currentPositionControl;
    g_sound.sampleName[0] = 0;
    if (system == ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        g_sound.primaryFormat = sampleFile && sampleFile[0] ? 1 : 0;
        if (g_sound.primaryFormat)
        {
            // The terminator needs one byte of the array, so with a size of 512 a name of 511
            // characters still fits and one of 512 is refused.
            if (strlen(sampleFile) > ENG_SOUND_SAMPLE_NAME_SIZE - 1)
            {
                DebugError(ENG_FN, "Sample sound filename too long");
                return 0;
            }
            EngSafeStrcpy(g_sound.sampleName, sampleFile, sizeof(g_sound.sampleName));
        }
        return EngSoundUpdate(nullptr);
    }
    if (system == ENG_SOUND_SYSTEM_NONE)
    {
        DebugError(ENG_FN, "Sound parameters not setup");
        return 0;
    }
    return EngSoundUpdate(nullptr);
}

// Brings the running system in line with the requested one and gives 1 when they already match.
// Otherwise the old device is stopped first, which also clears initialised; without that
// EngSoundInit_DX9 would return at once and keep the old setup. The request survives
// EngSoundShutdown, so calling this afterwards starts the same system again.
char EngSoundUpdate(const char*)
{
    if (g_sound.requested == g_sound.active && g_sound.active != ENG_SOUND_SYSTEM_NONE) return 1;
    g_sound.active = g_sound.requested;
    EngSoundShutdown_DX9();
    if (g_sound.active == ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        if (EngSoundInit_DX9()) return 1;
        // A failed start is not a running system: the next update tries again.
        g_sound.active = ENG_SOUND_SYSTEM_NONE;
        return 0;
    }
    DebugError(ENG_FN, "Unknown sound system %d", (int)g_sound.active);
    return 0;
}

// Clearing active lets the next EngSoundUpdate start the system again. Sounds still alive keep
// their voices, and their owners must still destroy them.
void EngSoundShutdown()
{
    EngSoundShutdown_DX9();
    g_sound.active = ENG_SOUND_SYSTEM_NONE;
}

// Tells whether a system was requested, not whether its device runs: after a failed start or a
// shutdown it still gives 1.
char EngSoundIsInitialised()
{
    return g_sound.requested != ENG_SOUND_SYSTEM_NONE ? 1 : 0;
}

// Every sound of this program plays whether or not the window is in front; the
// option is kept for the sounds' creation flags.
void EngSoundSetGlobalFocus(char on)
{
    g_sound.globalFocus = on;
}

// Starts the device if needed, then learns the sample's format and sets it. The two steps cannot
// be swapped: the sample is loaded through EngSound, which fails without a running device.
char EngSoundInit_DX9()
{
    if (g_sound.initialised) return 1;
    if (!DeviceExists())
    {
        char reason[256] = "";
        // The device opens in the sample's format at once when that can be
        // read, rather than in the default one and again after the sample.
        PlatAudioWaveFormat sample_format;
        // Begins as a failure so that the default start below runs when no sample is named or its
        // format cannot be read, as well as when the start in that format fails.
        PlatAudioResult started = PLAT_AUDIO_NO_DRIVER;
        if (g_sound.primaryFormat && PeekWaveFormat(g_sound.sampleName, &sample_format))
            started = PlatAudioStartAt((int)sample_format.samples_per_sec, sample_format.channels, nullptr, 0);
        if (started != PLAT_AUDIO_OK) started = PlatAudioStart(reason, sizeof(reason));
        if (started != PLAT_AUDIO_OK)
        {
            if (reason[0]) DebugNoteWithCaller(ENG_FN, "Audio device: %s", reason);
            EngSoundErrorCheck_DX9(ResultFromPlat(started), "EngSoundInit_DX9", "DirectSoundCreate");
            return 0;
        }
    }
    if (!g_sound.primaryFormat)
    {
        g_sound.initialised = 1;
        return 1;
    }
    // The sample sound is loaded only to learn its format, which the device then takes.
    EngSound* sample = new (std::nothrow) EngSound(g_sound.sampleName, 0, nullptr);
    if (!sample) return 0;
    // GetFormat returns a reference into the sample, so the format is copied before the sample is
    // deleted.
    g_sound.primaryWaveFormat = sample->IsLoaded() ? sample->GetFormat() : PlatAudioWaveFormat{};
    delete sample;
    const PlatAudioWaveFormat& f = g_sound.primaryWaveFormat;
    // A sample that did not load leaves the device in its default format
    // rather than without sound.
    if (f.samples_per_sec != 0)
    {
        char reason[256] = "";
        PlatAudioResult set = PlatAudioSetFormat((int)f.samples_per_sec, f.channels, reason, sizeof(reason));
        if (set != PLAT_AUDIO_OK)
        {
            if (reason[0]) DebugNoteWithCaller(ENG_FN, "Audio device: %s", reason);
            EngSoundErrorCheck_DX9(ResultFromPlat(set), "EngSoundInit_DX9", "(primary)SetFormat");
            // With the device stopped, the next attempt goes through the whole start again instead
            // of skipping it.
            PlatAudioStop();
            return 0;
        }
    }
    g_sound.initialised = 1;
    return 1;
}

void EngSoundShutdown_DX9()
{
    PlatAudioStop();
    g_sound.primaryWaveFormat = PlatAudioWaveFormat{};
    g_sound.initialised = 0;
}

// Gives 1 for success and 0 for failure, logging the failure's text. The failure codes have their
// top bit set and are negative as EngInt32: 0x80004005 is -2147467259, so the sign alone separates
// the two.
char EngSoundErrorCheck_DX9(EngInt32 result, const char* label, const char* call)
{
    if (result >= 0) return 1;
    static const struct
    {
        EngInt32 result;
        const char* text;
    } k_texts[] = {
        {ENG_SOUND_E_FAIL, "An undetermined error occurred inside the DirectSound subsystem."},
        {ENG_SOUND_E_NOINTERFACE, "The requested COM interface is not available."},
        {ENG_SOUND_E_NOTIMPL, "The function called is not supported at this time."},
        {ENG_SOUND_E_POINTER, "An invalid pointer, usually NULL, was passed as a parameter."},
        {ENG_SOUND_E_NOAGGREGATION, "The object does not support aggregation."},
        {ENG_SOUND_E_ACCESSDENIED, "The request failed because access was denied."},
        {ENG_SOUND_E_CLASSNOTREG, "The object class is not registered."},
        {ENG_SOUND_E_OUTOFMEMORY,
         "The DirectSound subsystem could not allocate sufficient memory to complete the caller's request."},
        {ENG_SOUND_E_INVALIDARG, "An invalid parameter was passed to the returning function."},
        {ENG_SOUND_E_ALLOCATED,
         "The request failed because resources, such as a priority level, were already in use by another caller."},
        {ENG_SOUND_E_ALREADYINITIALIZED, "The object is already initialized."},
        {ENG_SOUND_E_BADFORMAT, "The specified wave format is not supported."},
        {ENG_SOUND_E_BUFFERLOST, "The buffer memory has been lost and must be restored."},
        {ENG_SOUND_E_BUFFERTOOSMALL, "The buffer size is not great enough to enable effects processing."},
        {ENG_SOUND_E_CONTROLUNAVAIL,
         "The buffer control (volume, pan, and so on) requested by the caller is not available."},
        {ENG_SOUND_E_DS8_REQUIRED,
         "A DirectSound object of class CLSID_DirectSound8 or later is required for the requested functionality. "
         "For more information, see IDirectSound8."},
        {ENG_SOUND_E_INVALIDCALL, "This function is not valid for the current state of this object."},
        {ENG_SOUND_E_NODRIVER,
         "No sound driver is available for use, or the given GUID is not a valid DirectSound device ID."},
        {ENG_SOUND_E_OTHERAPPHASPRIO,
         "Another application has a higher priority level, preventing this call from succeeding."},
        {ENG_SOUND_E_PRIOLEVELNEEDED,
         "The caller does not have the priority level required for the function to succeed."},
        {ENG_SOUND_E_UNINITIALIZED,
         "The IDirectSound8::Initialize method has not been called or has not been called successfully before "
         "other methods were called."},
        {ENG_SOUND_E_OBJECTNOTFOUND, "The requested object was not found."},
    };
    for (const auto& entry : k_texts)
        if (entry.result == result)
        {
            DebugError(label, "%s - %s", call, entry.text);
            return 0;
        }
    char unknown[64];
    snprintf(unknown, sizeof(unknown), "Unknown Error (%d) (0x%x)", (int)result, (unsigned)result);
    DebugError(label, "%s - %s", call, unknown);
    return 0;
}

// ---------------------------------------------------------------- EngSound

EngSound::EngSound() {}

// A failed load leaves a valid object without a voice; callers find out through IsLoaded or
// Exists. want3d does not change the result, since LoadSoundFromFileDX ignores it.
EngSound::EngSound(const char* file, char want3d, const char*)
{
    if (!file || !file[0])
    {
        DebugError(ENG_FN, "No filename");
        return;
    }
    if (!EngFileExists(file, 0))
    {
        DebugError(ENG_FN, "Filename does not exist <%s>", file);
        return;
    }
    if (g_sound.requested != ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        NotImplemented(ENG_FN);
        return;
    }
    m_loaded = LoadSoundFromFileDX(file, g_sound.allow3d ? want3d : 0);
    if (!m_loaded) DebugError(ENG_FN, "Could not load sound");
}

EngSound::~EngSound()
{
    Destroy();
}

char EngSound::LoadSoundFromFile(const char* file, char want3d)
{
    if (g_sound.requested != ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        NotImplemented(ENG_FN);
        return 0;
    }
    m_loaded = LoadSoundFromFileDX(file, want3d);
    return m_loaded;
}

void EngSound::SetVolume(float volume)
{
    if (g_sound.requested != ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        NotImplemented(ENG_FN);
        return;
    }
    SetVolumeDX(volume);
}

char EngSound::Play()
{
    if (g_sound.requested != ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        NotImplemented(ENG_FN);
        return 0;
    }
    return PlayDX();
}

char EngSound::Exists()
{
    if (g_sound.requested != ENG_SOUND_SYSTEM_DIRECTSOUND)
    {
        NotImplemented(ENG_FN);
        return 0;
    }
    return ExistsDX();
}

// Frees the voice but leaves IsLoaded, the duration and the format as the last load set them, so
// Exists is the test for a voice that can play.
void EngSound::Destroy()
{
    // Samples are always freed, whatever the system: they are this sound's memory.
    if (m_buffer)
    {
        DestroyDX();
        return;
    }
    if (g_sound.requested == ENG_SOUND_SYSTEM_DIRECTSOUND) DestroyDX();
}

// Replaces this sound's voice with one made from the file. Without a device it returns before
// touching anything; past that point the old voice is gone, so a failure leaves the sound empty.
// Once allocated, bytes has to be freed on each way out.
char EngSound::LoadSoundFromFileDX(const char* file, char)
{
    if (!DeviceExists()) return 0;
    if (m_buffer) DestroyDX();
    m_duration = 0.0f;
    m_frequency = 0;
    m_format = PlatAudioWaveFormat{};

    EngFile in;
    if (!file || !in.OpenForReading(file, 0, 0))
    {
        DebugError(ENG_FN, "Can not open wafefile %s", file ? file : "");
        return 0;
    }
    EngUInt32 size = in.GetSize();
    if (size < 12 || size > k_max_wave_file_size)
    {
        DebugError(ENG_FN, "Invalid format in %s", file);
        return 0;
    }
    unsigned char* bytes = (unsigned char*)EngMalloc(size, ENG_FN, 0);
    if (!bytes) return 0;
    if (!in.Read(bytes, size, 1))
    {
        EngFree(bytes, 0, ENG_FN);
        DebugError(ENG_FN, "Can not open wafefile %s", file);
        return 0;
    }
    in.Close();

    PlatAudioWaveFormat format;
    const unsigned char* data = nullptr;
    EngUInt32 dataSize = 0;
    if (PlatAudioParseWave(bytes, size, &format, &data, &dataSize) != PLAT_AUDIO_WAVE_OK)
    {
        EngFree(bytes, 0, ENG_FN);
        DebugError(ENG_FN, "Invalid format in %s", file);
        return 0;
    }
    EngInt16* samples = nullptr;
    EngUInt32 frames = 0;
    PlatAudioResult converted = PlatAudioConvertForDevice(&format, data, dataSize, &samples, &frames);
    EngFree(bytes, 0, ENG_FN);
    // Only adds the detail to the log; the check below still handles the failure and returns.
    if (converted == PLAT_AUDIO_TOO_LARGE)
        DebugError(ENG_FN, "Sound %s is too long: more than %u bytes once converted", file,
                   (unsigned)PLAT_AUDIO_MAX_DECODED_BYTES);
    if (converted != PLAT_AUDIO_OK)
    {
        EngSoundErrorCheck_DX9(ResultFromPlat(converted), "LoadSoundFromFileDX", "IDirectSound8_CreateSoundBuffer");
        return 0;
    }
    m_buffer = PlatAudioVoiceCreate(PlatAudioGetMixer(), samples, frames);
    if (!m_buffer)
    {
        EngSoundErrorCheck_DX9(ENG_SOUND_E_OUTOFMEMORY, "LoadSoundFromFileDX", "IDirectSound8_CreateSoundBuffer");
        return 0;
    }
    // Sounds are plain: positioned (3-D) sounds have no counterpart here.
    m_format = format;
    // Taken from the file's own data, not the converted samples: 88200 bytes at 176400 bytes per
    // second (16-bit stereo at 44100 Hz) give 0.5 seconds. A rate of 0 in the file gives 0 instead
    // of a division by zero.
    m_duration = format.avg_bytes_per_sec ? (float)dataSize / (float)format.avg_bytes_per_sec : 0.0f;
    // GetFrequencyDX reads m_buffer and m_format, so both are set before it, and it logs an error
    // when frequency control is off, hence the test.
    m_frequency = g_sound.frequencyControl ? GetFrequencyDX() : 0;
    return 1;
}

void EngSound::SetVolumeDX(float volume)
{
    if (!m_buffer)
    {
        // Without a device a missing voice is expected, so it is passed over silently.
        if (DeviceExists()) DebugError(ENG_FN, "Sound called but no buffer present");
        return;
    }
    // Hundredths of a decibel: 1 is full volume, 0.5 about -602; NaN counts as silence.
    double v = volume > 0.00001f ? (double)volume : 0.00001;
    // 0.1 becomes -2000, that is -20 dB, and the floor of 0.00001 becomes -10000, the lowest value
    // passed on. A volume of 2 gives about 602 and is cut to 0 below.
    double attenuation = 2000.0 * log10(v);
    if (attenuation > 0.0) attenuation = 0.0;
    if (attenuation < -10000.0) attenuation = -10000.0;
    PlatAudioVoiceSetVolume(m_buffer, (int)attenuation);
}

EngUInt32 EngSound::GetFrequencyDX()
{
    if (!g_sound.frequencyControl)
    {
        DebugError(ENG_FN, "Frequency operations not enabled.");
        return 0;
    }
    if (!m_buffer)
    {
        if (DeviceExists()) DebugError(ENG_FN, "No buffer for sound");
        return 0;
    }
    return m_format.samples_per_sec;
}

char EngSound::PlayDX()
{
    if (!m_buffer)
    {
        if (DeviceExists()) DebugError(ENG_FN, "Sound called but no buffer present");
        return 0;
    }
    PlatAudioVoicePlay(m_buffer);
    return 1;
}

char EngSound::ExistsDX()
{
    return m_buffer ? 1 : 0;
}

void EngSound::DestroyDX()
{
    if (!m_buffer) return;
    // A voice whose device has been shut down was left behind by its owner;
    // its samples are still ours to free.
    if (!m_buffer->mixer) DebugError(ENG_FN, "Sound was not released");
    PlatAudioVoiceDestroy(m_buffer);
    // Clearing the pointer makes a second call, such as the destructor's after Destroy, do nothing
    // instead of freeing the voice twice.
    m_buffer = nullptr;
}
