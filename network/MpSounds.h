#pragma once
// The network layer's sounds, kept in sound numbers 23 to 32 of the game's
// sound table. This stand-in loads none yet: it only claims its own numbers,
// so that the game's table leaves them to it.
#include "Sounds.h"

class GameRegistry;

#define MP_SOUNDS_FIRST 23
#define MP_SOUNDS_COUNT 10

class MpSounds : public SoundsNetworkSet
{
  public:
    explicit MpSounds(GameRegistry* game);
    MpSounds(const MpSounds&) = delete;
    MpSounds& operator=(const MpSounds&) = delete;

    // Loads the network sounds into their numbers; true.
    bool LoadSounds() override;
    // 0-9 for a number of its own, else -1.
    int GetSlotFromSoundNum(int number) const override;
    // True when the number is one of its own (played when it holds a sound).
    bool PlaySoundA(int number) override;
    // The sound of an arriving chat line.
    void PlayChatSound();

  private:
    GameRegistry* m_game;
};

// The maker the program installs in the game's sound table.
SoundsNetworkSet* MpSoundsMake(GameRegistry* game);
// The network sounds of the game's sound table (null when it has none).
inline MpSounds* MpSoundsOf(Sounds* sounds)
{
    return sounds ? static_cast<MpSounds*>(sounds->GetMpSounds()) : nullptr;
}
