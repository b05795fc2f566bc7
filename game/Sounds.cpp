#include "Sounds.h"

#include "EngDebug.h"
#include "EngSound.h"
#include "Resolution.h"

bool SoundInit()
{
    _ResolutionSettings* settings = ResolutionGetSettings();
    if (!settings->Sound) return true;
    if (!EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 1, 0, 0, "Data\\Main\\0210.dat", 33))
    {
        DebugError(ENG_FN, "EngSoundInit() Failed - turning off sound");
        settings->Sound = 0;
        return false;
    }
    EngSoundSetGlobalFocus(1);
    return true;
}

void SoundShutdown()
{
    if (ResolutionGetSettings()->Sound) EngSoundShutdown();
}

Sounds::Sounds(Game* game) : m_game(game) {}

Sounds::~Sounds() {}
