#pragma once
// The player's online challenges. There are none yet: loading, saving and
// freeing keep no lists and touch no file, so a player's ".cha" file is left
// as it is.
class GameRegistry;

class Challenges
{
  public:
    explicit Challenges(GameRegistry* game);
    ~Challenges();
    Challenges(const Challenges&) = delete;
    Challenges& operator=(const Challenges&) = delete;

    bool LoadFromFile(const char* path);
    bool SaveToFile(const char* path);
    void FreeLists();

  private:
    GameRegistry* m_game;
};
