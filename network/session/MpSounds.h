#pragma once
// The ten short sounds of network play, kept in numbers 23 to 32 of the game's
// sound table: logging in and out, players coming and going, requests,
// connections, the start of a game, a forced logout and an arriving chat line.
// Which are heard follows the player's connection-sounds and chat-sounds
// options. Main thread only: the lobby's thread queues its sounds with the
// lobby control, which plays them here.
#include "EngTypes.h"
#include "Sounds.h"

class GameRegistry;

#define MP_SOUNDS_FIRST SOUNDS_FIRST_NETWORK_SOUND
#define MP_SOUNDS_COUNT SOUNDS_NUM_NETWORK_FILES
// The slots, in the order of the lobby's sound types (0-8) and the chat's.
#define MP_SOUNDS_SLOT_LOGIN 0
#define MP_SOUNDS_SLOT_LOGOUT 1
#define MP_SOUNDS_SLOT_PLAYER_ONLINE 2
#define MP_SOUNDS_SLOT_PLAYER_OFFLINE 3
#define MP_SOUNDS_SLOT_INCOMING_REQUEST 4
#define MP_SOUNDS_SLOT_CONNECT_OK 5
#define MP_SOUNDS_SLOT_CONNECT_FAIL 6
#define MP_SOUNDS_SLOT_START_GAME 7
#define MP_SOUNDS_SLOT_FORCE_LOGOUT 8
#define MP_SOUNDS_SLOT_CHAT 9
// With connection sounds on "Requests" only these slots are heard.
#define MP_SOUNDS_FIRST_REQUEST_SLOT 4
#define MP_SOUNDS_LAST_REQUEST_SLOT 7

class MpSounds : public SoundsNetworkSet
{
  public:
    explicit MpSounds(GameRegistry* game);
    MpSounds(const MpSounds&) = delete;
    MpSounds& operator=(const MpSounds&) = delete;

    // Loads the ten files into the game's sound table; false without a sound system.
    bool LoadSounds() override;
    // 0-9 for 23-32, else -1.
    int GetSlotFromSoundNum(int number) const override;
    // True when the slot is one of its own, heard or not.
    bool PlaySoundA(int slot) override;
    void PlayChatSound();
    // A lobby sound type 0-8 plays its slot; other types nothing.
    void PlayMpSoundCB(int type);
    // The lobby code's callback; the context is the MpSounds.
    static void PlayMpSoundCB_Static(int type, void* context);

    // The game-table number a slot loaded into, -1 until loaded.
    int GetSoundNum(int slot) const { return slot >= 0 && slot < MP_SOUNDS_COUNT ? m_numbers[slot] : -1; }

  private:
    bool ChatIsShown() const;

    GameRegistry* m_game;
    EngInt32 m_numbers[MP_SOUNDS_COUNT];
};

// The maker the program installs in the game's sound table.
SoundsNetworkSet* MpSoundsMake(GameRegistry* game);
// The network sounds of the game's sound table (null when it has none).
inline MpSounds* MpSoundsOf(Sounds* sounds)
{
    return sounds ? static_cast<MpSounds*>(sounds->GetMpSounds()) : nullptr;
}
