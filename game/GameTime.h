#pragma once
// The clock of the single-player game being played. It counts whole seconds
// into the loaded player's profile, so the time survives a saved and resumed
// game, holds still while the menus are over the table, and gives the text the
// table's overlay shows. A new game's clock starts once the deal's opening card
// animations have finished. Game owns it; every time is the engine clock.
#include "EngTypes.h"

class GameRegistry;

#define GAME_TIME_TEXT_SIZE 32

class GameTime
{
  public:
    explicit GameTime(GameRegistry* game);
    ~GameTime();
    GameTime(const GameTime&) = delete;
    GameTime& operator=(const GameTime&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    // A new game: the stored seconds start again from 0.
    void Start();
    // A resumed game: counting goes on from the stored seconds.
    void Continue();
    // Menu screens over the table hold the clock; the time spent there is not counted.
    void Pause();
    void Unpause();
    // The game is over.
    void Stop();
    // Writes the elapsed seconds into the profile and rebuilds the text; unless
    // forced, only when the elapsed time changed.
    void Update(char force);
    // At most once a second the shown time is brought up to date.
    void Tick();
    const char* GetText();
    // "m:ss", "h:mm:ss" past an hour, or "h:mm" in the minutes format.
    static void FormatText(EngUInt32 seconds, char minutes_format, char* out, int size);

    bool IsRunning() const { return m_running != 0; }
    bool IsPaused() const { return m_paused != 0; }
    bool IsFresh() const { return m_fresh != 0; }

  private:
    double Now() const;
    EngUInt32 GetStoredSeconds();
    void SetStoredSeconds(EngUInt32 seconds);
    char MinutesFormat();

    GameRegistry* m_game;
    char m_running;
    char m_paused;
    char m_fresh;
    double m_start;
    double m_pause_time;
    char m_stopped;
    double m_stop_time;
    char m_text[GAME_TIME_TEXT_SIZE];
    double m_last_update;
    double m_last_elapsed;
};
