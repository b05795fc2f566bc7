#include "Sounds.h"

#include "EngDebug.h"
#include "EngSound.h"
#include "Game.h"
#include "Resolution.h"
#include "UserInfo.h"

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

Sounds::Sounds(Game* game) : m_game(game), m_loaded(0), m_card_volume(0.0f) {}

Sounds::~Sounds()
{
    UnloadAllSounds();
}

bool Sounds::LoadAllSounds()
{
    m_loaded = 1;
    return true;
}

void Sounds::UnloadAllSounds()
{
    m_loaded = 0;
}

void Sounds::UpdateCardSoundsVolume()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (options) m_card_volume = options->CardSoundsVol;
}

void Sounds::Play(int) {}

void SoundPlay(int number, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "No user data");
    if (user) ((Sounds*)user)->Play(number);
}
