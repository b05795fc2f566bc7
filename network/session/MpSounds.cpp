/*
 * Loads the network sounds into the game's sound table and plays them by slot. LoadSounds stores
 * each slot's table number, which playback later looks up. Lobby callbacks and chat lines both end
 * in PlaySoundA, where the player's options decide what is heard.
 */
#include "MpSounds.h"

#include <new>

#include "EngDebug.h"
#include "EngSound.h"
#include "Mp.h"
#include "NetworkRegistry.h"
#include "UserInfo.h"

MpSounds::MpSounds(GameRegistry* game) : m_game(game)
{
    DebugAssert(game != nullptr, ENG_FN, "%s", DebugGetResultCodeText(ENG_RESULT_NOGM));
    // Marks each slot as not loaded, so playing before LoadSounds stays silent.
    for (EngInt32& number : m_numbers)
        number = -1;
}

bool MpSounds::LoadSounds()
{
    if (!EngSoundIsInitialised())
    {
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, "Warning: %s", DebugGetResultCodeText(ENG_RESULT_NSTP));
        return false;
    }
    Sounds* sounds = m_game ? m_game->GetSounds(1) : nullptr;
    if (!sounds)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    for (int slot = 0; slot < MP_SOUNDS_COUNT; slot++)
    {
        m_numbers[slot] = sounds->AddSound(sounds_network_files[slot]);
        // One failed file doesn't stop the rest; its negative number just keeps that slot silent.
        if (m_numbers[slot] < 0) DebugError(ENG_FN, "Could not load sound %d.", slot);
    }
    return true;
}

int MpSounds::GetSlotFromSoundNum(int number) const
{
    // With the first number at 23, sound 27 gives slot 4, while 22 and 33 give -1.
    if (number < MP_SOUNDS_FIRST || number >= MP_SOUNDS_FIRST + MP_SOUNDS_COUNT) return -1;
    return number - MP_SOUNDS_FIRST;
}

bool MpSounds::ChatIsShown() const
{
    // Only a session shows a chat (the lobby's on the Network screen or a
    // game's panel); without one a chat line stays silent.
    Mp* mp = m_game ? NetworkView(m_game)->GetMp(1) : nullptr;
    return mp && mp->IsChatShown(1);
}

// A muted or unloaded sound still returns true; false means a bad slot or no sound table.
bool MpSounds::PlaySoundA(int slot)
{
    if (slot < 0 || slot >= MP_SOUNDS_COUNT) return false;
    Sounds* sounds = m_game ? m_game->GetSounds(1) : nullptr;
    if (!sounds)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    _UserOptions* options = m_game->GetUserOptions(1);
    bool heard = true;
    if (slot < MP_SOUNDS_SLOT_CHAT)
    {
        // Without options all connection sounds play. Choice 1 lets slot 5 through but mutes slot
        // 2.
        const int choice = options ? options->NetworkOptions.ConnectionSounds : 2;
        if (choice == 0)
            heard = false;
        else if (choice == 1)
            heard = slot >= MP_SOUNDS_FIRST_REQUEST_SLOT && slot <= MP_SOUNDS_LAST_REQUEST_SLOT;
    }
    else
        heard = (!options || options->NetworkOptions.ChatSounds) && ChatIsShown();
    // A table that was unloaded keeps no sound, whatever number was loaded into it.
    if (!heard || m_numbers[slot] < 0 || !sounds->IsLoaded()) return true;
    EngSound* sound = sounds->GetSound(m_numbers[slot]);
    if (sound && sound->Exists()) sound->Play();
    return true;
}

void MpSounds::PlayChatSound()
{
    PlaySoundA(MP_SOUNDS_SLOT_CHAT);
}

// Lobby types equal slot numbers, and the chat slot can't be reached from here.
void MpSounds::PlayMpSoundCB(int type)
{
    if (type >= 0 && type < MP_SOUNDS_SLOT_CHAT) PlaySoundA(type);
}

void MpSounds::PlayMpSoundCB_Static(int type, void* context)
{
    // The context is cast back unchecked, so it must be a live MpSounds pointer.
    if (!context)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    ((MpSounds*)context)->PlayMpSoundCB(type);
}

SoundsNetworkSet* MpSoundsMake(GameRegistry* game)
{
    return new (std::nothrow) MpSounds(game);
}
