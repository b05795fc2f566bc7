#pragma once
// The game's sound table: 33 slots, one EngSound each. The game fills 0-22
// from "Data\Main" (card drops 0-4, pick-ups 5-9, deals 10-14, pegs 15-16,
// clicks 17-18, skunk for and against 19-20, win 21, lose 22); the network
// sounds keep 23-32. The display settings' sound choice is the global switch:
// with it off, nothing here loads or plays.
class EngSound;
class GameRegistry;

#define SOUNDS_NUM_SLOTS 33
#define SOUNDS_NUM_GAME_FILES 23
// The sounds that the player's game-sounds switch and volume govern.
#define SOUNDS_FIRST_GAME_SOUND 15
#define SOUNDS_LAST_GAME_SOUND 22
#define SOUNDS_SKUNK_GOOD 19
#define SOUNDS_SKUNK_BAD 20
#define SOUNDS_WIN_GAME 21
#define SOUNDS_LOSE_GAME 22

// Starts the engine's sound system when the display settings have sound on; a
// failure turns sound off for this run and is not an error.
// The display settings' sound choice (0 off), which the program owns and installs
// before SoundInit; without it sound stays off.
void SoundsSetSettingHook(unsigned char* (*setting)());
bool SoundInit();
void SoundShutdown();

// The network's sounds, which keep the table's numbers 23-32. The table sees
// only this face of them and makes them through the maker the program installs,
// so the game floor never links the network one; without a maker the table
// has no network sounds.
class SoundsNetworkSet
{
  public:
    virtual ~SoundsNetworkSet() = default;
    virtual bool LoadSounds() = 0;
    // 0-9 for a number of its own, else -1.
    virtual int GetSlotFromSoundNum(int number) const = 0;
    // True when the slot (0-9) is one of its own, heard or not.
    virtual bool PlaySoundA(int slot) = 0;
};
void SoundsSetNetworkMaker(SoundsNetworkSet* (*make)(GameRegistry* game));

// The network's ten sound files, in the order of their numbers 23-32.
#define SOUNDS_FIRST_NETWORK_SOUND 23
#define SOUNDS_NUM_NETWORK_FILES 10
extern const char* const sounds_network_files[SOUNDS_NUM_NETWORK_FILES];

class Sounds
{
  public:
    explicit Sounds(GameRegistry* game);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    bool LoadAllSounds();
    void UnloadAllSounds();
    bool IsLoaded() const { return m_loaded != 0; }
    void UpdateCardSoundsVolume();
    // The card-sound volume the last volume update took from the options.
    float GetAppliedCardVolume() const { return m_card_volume; }
    // Numbers 23-32 go to the network's sounds as their slots 0-9.
    void Play(int number);
    // Loads one of the network's ten files into its number (23-32) and returns
    // the number; -1 for any other name or a failed load.
    int AddSound(const char* file);
    // The slot's sound object (null: 'DNEX' for a number outside the table,
    // 'NSTP' for a slot without one).
    EngSound* GetSound(int number);
    SoundsNetworkSet* GetMpSounds() { return m_mp_sounds; }

  private:
    bool SlotHoldsSound(int slot);
    void CreateMissingSlots();

    GameRegistry* m_game;
    SoundsNetworkSet* m_mp_sounds;
    char m_loaded;
    float m_card_volume;
    EngSound* m_slots[SOUNDS_NUM_SLOTS];
};

// The sound callback of the card engine; user is the Sounds object.
void SoundPlay(int number, void* user);

// Test support: the folder the game's sound files are read from (null: the
// program's own "Data\Main\").
void SoundsSetFolderForTests(const char* folder);
