#pragma once
// Sounds: one PCM WAV sound per EngSound, loaded once and played from its start
// on demand with a volume, plus the module that starts and stops the sound
// system. A sound plays once per Play; there is no looping, stopping or panning.
//
// The class dispatches on the chosen sound system; only system 1 plays (through
// the audio device of PlatAudio). Without an audio device the start fails and
// sound stays off: every sound is then silent and the game carries on.
#include "EngTypes.h"
#include "PlatAudio.h"

enum _EngSoundSystem : EngInt32
{
    ENG_SOUND_SYSTEM_NONE = 0,
    ENG_SOUND_SYSTEM_DIRECTSOUND = 1,
};

#define ENG_SOUND_SAMPLE_NAME_SIZE 512

char EngSoundInit(_EngSoundSystem system, char allow3d, char frequencyControl, char currentPositionControl,
                  const char* sampleFile, int unused);
char EngSoundUpdate(const char* unused);
void EngSoundShutdown();
char EngSoundIsInitialised();
void EngSoundSetGlobalFocus(char on);

class EngSound
{
  public:
    EngSound();
    EngSound(const char* file, char want3d, const char* unused);
    ~EngSound();
    EngSound(const EngSound&) = delete;
    EngSound& operator=(const EngSound&) = delete;

    char LoadSoundFromFile(const char* file, char want3d);
    void SetVolume(float volume);
    char Play();
    char Exists();
    void Destroy();

    // What the last load found.
    char IsLoaded() const { return m_loaded; }
    float GetDuration() const { return m_duration; }
    EngUInt32 GetFrequency() const { return m_frequency; }
    const PlatAudioWaveFormat& GetFormat() const { return m_format; }
    // The mixer voice (null without one).
    PlatAudioVoice* GetVoice() { return m_buffer; }

  private:
    char LoadSoundFromFileDX(const char* file, char want3d);
    void SetVolumeDX(float volume);
    EngUInt32 GetFrequencyDX();
    char PlayDX();
    char ExistsDX();
    void DestroyDX();

    char m_loaded = 0;
    float m_duration = 0.0f;
    EngUInt32 m_frequency = 0;
    PlatAudioVoice* m_buffer = nullptr;
    PlatAudioWaveFormat m_format = {};
};

// Results of the sound system's operations: 0 or more is success. The values
// are the ones the program's logs have always shown for these failures.
#define ENG_SOUND_OK 0
#define ENG_SOUND_E_FAIL ((EngInt32)0x80004005)
#define ENG_SOUND_E_NOINTERFACE ((EngInt32)0x80004002)
#define ENG_SOUND_E_NOTIMPL ((EngInt32)0x80004001)
#define ENG_SOUND_E_POINTER ((EngInt32)0x80004003)
#define ENG_SOUND_E_NOAGGREGATION ((EngInt32)0x80040110)
#define ENG_SOUND_E_ACCESSDENIED ((EngInt32)0x80070005)
#define ENG_SOUND_E_CLASSNOTREG ((EngInt32)0x80040154)
#define ENG_SOUND_E_OUTOFMEMORY ((EngInt32)0x8007000E)
#define ENG_SOUND_E_INVALIDARG ((EngInt32)0x80070057)
#define ENG_SOUND_E_ALLOCATED ((EngInt32)0x8878000A)
#define ENG_SOUND_E_ALREADYINITIALIZED ((EngInt32)0x88780082)
#define ENG_SOUND_E_BADFORMAT ((EngInt32)0x88780064)
#define ENG_SOUND_E_BUFFERLOST ((EngInt32)0x88780096)
#define ENG_SOUND_E_BUFFERTOOSMALL ((EngInt32)0x887800B4)
#define ENG_SOUND_E_CONTROLUNAVAIL ((EngInt32)0x8878001E)
#define ENG_SOUND_E_DS8_REQUIRED ((EngInt32)0x887800BE)
#define ENG_SOUND_E_INVALIDCALL ((EngInt32)0x88780032)
#define ENG_SOUND_E_NODRIVER ((EngInt32)0x88780078)
#define ENG_SOUND_E_OTHERAPPHASPRIO ((EngInt32)0x887800A0)
#define ENG_SOUND_E_PRIOLEVELNEEDED ((EngInt32)0x88780046)
#define ENG_SOUND_E_UNINITIALIZED ((EngInt32)0x887800AA)
#define ENG_SOUND_E_OBJECTNOTFOUND ((EngInt32)0x88781161)

// The sound system's halves.
char EngSoundInit_DX9();
void EngSoundShutdown_DX9();
char EngSoundErrorCheck_DX9(EngInt32 result, const char* label, const char* call);
