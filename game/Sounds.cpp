/*
 * Keeps the table of sound objects, fills it from files and plays sounds by number. The setting
 * reached through g_sound_setting is read afresh at nearly every step, so turning it off silences
 * loading, playing and unloading at once. The hook has to be installed before SoundInit, and the
 * network maker before a Sounds object is built, because the constructor is where the maker is
 * used. LoadAllSounds then fills the slots and sets the volumes, and Play offers a number to the
 * network set before trying the table's own slot.
 */
#include "Sounds.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngSound.h"
#include "GameRegistry.h"
#include "UserInfoRecords.h"

namespace
{
// Ends in a separator because LoadAllSounds joins folder and file name without adding one.
const char* const k_default_folder = "Data\\Main\\";
const char* g_folder = k_default_folder;

struct SoundFile
{
    // Appended to g_folder to make the path; the entry's index is the slot it loads into.
    const char* name;
    const char* failure;
};

// In slot order.
const SoundFile k_files[SOUNDS_NUM_GAME_FILES] = {
    {"0220.dat", "Could not load card drop sound 1"},   {"0221.dat", "Could not load card drop sound 2"},
    {"0222.dat", "Could not load card drop sound 3"},   {"0223.dat", "Could not load card drop sound 4"},
    {"0224.dat", "Could not load card drop sound 5"},   {"0230.dat", "Could not load card pickup sound 1"},
    {"0231.dat", "Could not load card pickup sound 2"}, {"0232.dat", "Could not load card pickup sound 3"},
    {"0233.dat", "Could not load card pickup sound 4"}, {"0234.dat", "Could not load card pickup sound 5"},
    {"0210.dat", "Could not load deal sound 1"},        {"0211.dat", "Could not load deal sound 2"},
    {"0212.dat", "Could not load deal sound 3"},        {"0213.dat", "Could not load deal sound 4"},
    {"0214.dat", "Could not load deal sound 5"},        {"0250.dat", "Could not load peg 1 sound"},
    {"0251.dat", "Could not load peg 2 sound"},         {"0252.dat", "Could not load click 1 sound"},
    {"0253.dat", "Could not load click 2 sound"},       {"0254.dat", "Could not load skunk good sound"},
    {"0255.dat", "Could not load skunk bad sound"},     {"0256.dat", "Could not load win game sound"},
    {"0257.dat", "Could not load lose game sound"},
};

// Yields the address of the setting and not its value, so SoundInit can also switch it off.
unsigned char* (*g_sound_setting)() = nullptr;
SoundsNetworkSet* (*g_network_maker)(GameRegistry* game) = nullptr;

// The display settings' sound choice.
bool SoundOn()
{
    // No hook counts as sound off. An installed hook must return a valid address, since it is read
    // without a check.
    return g_sound_setting && *g_sound_setting() != 0;
}
} // namespace

// The order matters: AddSound turns index i into slot 23 + i.
const char* const sounds_network_files[SOUNDS_NUM_NETWORK_FILES] = {
    "Data\\Common\\MpSounds\\MpLogin.wav",       "Data\\Common\\MpSounds\\MpLogout.wav",
    "Data\\Common\\MpSounds\\MpPlOnline.wav",    "Data\\Common\\MpSounds\\MpPlOffline.wav",
    "Data\\Common\\MpSounds\\MpIncomingReq.wav", "Data\\Common\\MpSounds\\MpConnectOk.wav",
    "Data\\Common\\MpSounds\\MpConnectFail.wav", "Data\\Common\\MpSounds\\MpStartGame.wav",
    "Data\\Common\\MpSounds\\MpForceLogout.wav", "Data\\Common\\MpSounds\\MpChat.wav",
};

void SoundsSetFolderForTests(const char* folder)
{
    // The pointer is kept, not the text, so the caller's string must outlive the loading.
    g_folder = folder ? folder : k_default_folder;
}

void SoundsSetNetworkMaker(SoundsNetworkSet* (*make)(GameRegistry* game))
{
    g_network_maker = make;
}

void SoundsSetSettingHook(unsigned char* (*setting)())
{
    g_sound_setting = setting;
}

bool SoundInit()
{
    if (!SoundOn()) return true;
    if (!EngSoundInit(ENG_SOUND_SYSTEM_DIRECTSOUND, 1, 0, 0, "Data\\Main\\0210.dat", SOUNDS_NUM_SLOTS))
    {
        // Clearing the setting makes SoundOn false from here on, so later loads and plays do
        // nothing and SoundShutdown does not stop an engine that did not start.
        DebugError(ENG_FN, "EngSoundInit() Failed - turning off sound");
        *g_sound_setting() = 0;
        return false;
    }
    // Sounds keep playing when the window is not in front.
    EngSoundSetGlobalFocus(1);
    return true;
}

void SoundShutdown()
{
    if (SoundOn()) EngSoundShutdown();
}

// Makes empty sound objects only; files are read later by LoadAllSounds.
Sounds::Sounds(GameRegistry* game) : m_game(game), m_mp_sounds(nullptr), m_loaded(0), m_card_volume(0.0f), m_slots{}
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (g_network_maker)
    {
        m_mp_sounds = g_network_maker(game);
        DebugAssert(m_mp_sounds != nullptr, ENG_FN, "No mp sounds");
    }
    CreateMissingSlots();
}

Sounds::~Sounds()
{
    UnloadAllSounds();
    // With sound off the slots were never unloaded; their objects are still ours.
    for (EngSound*& slot : m_slots)
    {
        delete slot;
        slot = nullptr;
    }
    delete m_mp_sounds;
    m_mp_sounds = nullptr;
}

void Sounds::CreateMissingSlots()
{
    for (int i = 0; i < SOUNDS_NUM_SLOTS; i++)
    {
        // Slots already filled are left alone, so this can run again after UnloadAllSounds has
        // deleted the objects.
        if (m_slots[i]) continue;
        m_slots[i] = new (std::nothrow) EngSound();
        DebugAssert(m_slots[i] != nullptr, ENG_FN, "No sound %d.", i);
    }
}

// A slot can have an object without a loaded sound; this asks for both, and accepts numbers
// outside the table.
bool Sounds::SlotHoldsSound(int slot)
{
    return slot >= 0 && slot < SOUNDS_NUM_SLOTS && m_slots[slot] && m_slots[slot]->Exists();
}

bool Sounds::LoadAllSounds()
{
    if (!SoundOn() || m_loaded) return true;
    CreateMissingSlots();
    for (int i = 0; i < SOUNDS_NUM_GAME_FILES; i++)
    {
        char path[512];
        snprintf(path, sizeof(path), "%s%s", g_folder, k_files[i].name);
        // A file that fails is logged and the rest still load, so one missing sound does not
        // silence the game.
        if (!m_slots[i] || !m_slots[i]->LoadSoundFromFile(path, 0)) DebugError(ENG_FN, "%s", k_files[i].failure);
    }
    if (m_mp_sounds) m_mp_sounds->LoadSounds();
    // One loaded slot is enough: if just "0251.dat" loads, slot 16 sets the flag and Play works
    // for that sound.
    for (int i = 0; i < SOUNDS_NUM_SLOTS && !m_loaded; i++)
        if (SlotHoldsSound(i)) m_loaded = 1;
    if (!m_loaded) DebugNoteWithCaller(ENG_FN, "No sounds were loaded");
    UpdateCardSoundsVolume();
    return true;
}

void Sounds::UnloadAllSounds()
{
    if (!SoundOn()) return;
    for (EngSound*& slot : m_slots)
    {
        if (!slot) continue;
        slot->Destroy();
        delete slot;
        slot = nullptr;
    }
    m_loaded = 0;
}

void Sounds::UpdateCardSoundsVolume()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    // Recorded before the sound check, so GetAppliedCardVolume follows the options even with sound
    // off.
    m_card_volume = options->CardSoundsVol;
    if (!SoundOn()) return;
    if (!SlotHoldsSound(SOUNDS_FIRST_GAME_SOUND))
    {
        DebugError(ENG_FN, "Sounds not loaded.");
        return;
    }
    // Slots 0-14 take the card volume and 15-22 the game volume; the network slots from 23 up are
    // not touched here.
    for (int i = 0; i <= SOUNDS_LAST_GAME_SOUND; i++)
        if (SlotHoldsSound(i))
            m_slots[i]->SetVolume(i < SOUNDS_FIRST_GAME_SOUND ? options->CardSoundsVol : options->GameSoundsVol);
}

void Sounds::Play(int number)
{
    if (!SoundOn() || !m_loaded) return;
    if (number >= SOUNDS_FIRST_GAME_SOUND && number <= SOUNDS_LAST_GAME_SOUND)
    {
        _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
        if (options && !options->GameSounds) return;
    }
    if (m_mp_sounds)
    {
        // Number 25 is the network set's slot 2. When the set does not claim the number, the
        // table's own slot is tried below.
        const int slot = m_mp_sounds->GetSlotFromSoundNum(number);
        if (slot >= 0 && m_mp_sounds->PlaySoundA(slot)) return;
    }
    // A negative number would index before the table: it is as bad as one past it.
    if (number >= SOUNDS_NUM_SLOTS || number < 0)
    {
        DebugError(ENG_FN, "Bad sound num %d.", number);
        return;
    }
    if (SlotHoldsSound(number)) m_slots[number]->Play();
}

int Sounds::AddSound(const char* file)
{
    if (!file || !file[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return -1;
    }
    int number = -1;
    // The whole path must match exactly. The chat file is at index 9, so it gives number 32.
    for (int i = 0; i < SOUNDS_NUM_NETWORK_FILES && number < 0; i++)
        if (strcmp(file, sounds_network_files[i]) == 0) number = SOUNDS_FIRST_NETWORK_SOUND + i;
    if (number < 0)
    {
        DebugError(ENG_FN, "Unuspported sound [%s]", file);
        return -1;
    }
    if (!m_slots[number])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return -1;
    }
    if (!m_slots[number]->LoadSoundFromFile(file, 0))
    {
        DebugError(ENG_FN, "Could not mp sound %d.", number);
        return -1;
    }
    return number;
}

EngSound* Sounds::GetSound(int number)
{
    if (number >= SOUNDS_NUM_SLOTS || number < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return nullptr;
    }
    if (!m_slots[number])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    // The table still owns the object; UnloadAllSounds deletes it, so callers should not keep the
    // pointer across an unload.
    return m_slots[number];
}

void SoundPlay(int number, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "No user data");
    // The cast is unchecked: user must have been registered as a Sounds pointer.
    if (user) ((Sounds*)user)->Play(number);
}
