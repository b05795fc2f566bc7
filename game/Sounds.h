#pragma once
// The object that keeps the game's sounds. Game owns it; its work comes with its own
// module.
class Game;

// The engine's sound system, when the display settings have sound on; a
// failure turns sound off for this run and is not an error.
bool SoundInit();
void SoundShutdown();

class Sounds
{
  public:
    explicit Sounds(Game* game);
    ~Sounds();
    Sounds(const Sounds&) = delete;
    Sounds& operator=(const Sounds&) = delete;

    Game* GetGame() const { return m_game; }

    // The sounds come with their module: loading marks them loaded and the
    // volumes are taken from the player's options.
    bool LoadAllSounds();
    void UnloadAllSounds();
    bool IsLoaded() const { return m_loaded != 0; }
    void UpdateCardSoundsVolume();
    // The card-sound volume last applied.
    float GetAppliedCardVolume() const { return m_card_volume; }
    void Play(int number);

  private:
    Game* m_game;
    char m_loaded;
    float m_card_volume;
};

// The sound callback of the card engine; user is the Sounds object.
void SoundPlay(int number, void* user);
