/*
 * Tells which sound numbers belong to the network layer and turns them into slots counted from
 * zero; no sound is loaded or played here.
 */
#include "MpSounds.h"

#include <new>

#include "EngDebug.h"

MpSounds::MpSounds(GameRegistry* game) : m_game(game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
}

bool MpSounds::LoadSounds()
{
    return true;
}

int MpSounds::GetSlotFromSoundNum(int number) const
{
    // Number 23 gives slot 0 and 32 gives slot 9, while 22 and 33 both give -1.
    if (number < MP_SOUNDS_FIRST || number >= MP_SOUNDS_FIRST + MP_SOUNDS_COUNT) return -1;
    return number - MP_SOUNDS_FIRST;
}

bool MpSounds::PlaySoundA(int number)
{
    return GetSlotFromSoundNum(number) >= 0;
}

void MpSounds::PlayChatSound()
{
    PlaySoundA(MP_SOUNDS_FIRST + MP_SOUNDS_COUNT - 1);
}

SoundsNetworkSet* MpSoundsMake(GameRegistry* game)
{
    // When memory runs out the result is null rather than an exception, so the caller has to allow
    // for null.
    return new (std::nothrow) MpSounds(game);
}
