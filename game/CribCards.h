#pragma once
// The object that keeps the game's hooks on the card engine. Game owns it; its work comes with its own
// module.
class Game;

class CribCards
{
  public:
    explicit CribCards(Game* game);
    ~CribCards();
    CribCards(const CribCards&) = delete;
    CribCards& operator=(const CribCards&) = delete;

    Game* GetGame() const { return m_game; }

    // One of the five stages of loading the card graphics; false on failure.
    bool CreateGraphicsPart(int part);
    void DestroyGraphics();

  private:
    Game* m_game;
};
