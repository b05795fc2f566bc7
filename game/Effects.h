#pragma once
// The game-over effects on the table: a particle effect for a win of the local
// player (a burst of rising gold sparkles) or for a loss (slow grey drops),
// repeating until stopped, and for a skunk a tinted skunk picture that fades
// in and out in the bottom-right corner with its sound. The game starts them
// when a game ends and stops them when the table is left.
#include "EngTexture.h"
#include "EngTypes.h"

class Cribbage;
class EngParticles;
class GameRegistry;
class MWin;
struct _EngParticleSystemParms;

#define EFFECTS_NONE 255
#define EFFECTS_LOSS 0
#define EFFECTS_WIN 1

// Skunk kinds: the local player was skunked, or skunked the opponent.
#define EFFECTS_SKUNK_NONE 0
#define EFFECTS_SKUNK_AGAINST 1
#define EFFECTS_SKUNK_FOR 2

// One particle effect: its parameter record, its running system (none while
// stopped) and the system's running time.
class GameOverEffect
{
  public:
    GameOverEffect();
    virtual ~GameOverEffect();
    GameOverEffect(const GameOverEffect&) = delete;
    GameOverEffect& operator=(const GameOverEffect&) = delete;

    // n: the count argument (0 for the effect's own counts); s: a scale for
    // its two size-giving values (0 leaves them).
    virtual char SetupParameters(int n, float s, EngTexture* texture) = 0;
    // advance: run the new system on by 0.1 s at once; replace: a running
    // system is replaced instead of refused.
    char CreateSystem(char advance, char replace);
    // Runs the system on by the frame time; a finished system starts again.
    void Tick(char unused);
    char Render();
    void DestroySystem(char release_graphics);
    _EngParticleSystemParms* GetParms() { return m_parms; }
    EngParticles* GetSystem() { return m_system; }
    bool IsRunning() const;
    float GetRunningTime() const { return m_running_time; }
    int GetCount() const { return m_count; }

  protected:
    virtual EngInt32 GetCapacity() const = 0;

    EngParticles* m_system;
    _EngParticleSystemParms* m_parms;
    float m_running_time;
    // Frame time not yet given to the system: while nothing else on the table
    // changes the effect moves in a few steps a second, and the frames between
    // repeat the one on screen.
    float m_held_time = 0.0f;
    // At rest: when the held time began (the frames between steps are far
    // apart then, and each counts one frame's time); below 0 when not at rest.
    double m_rest_from = -1.0;
    int m_count;
    // The first update of a new system releases its opening burst.
    char m_released;
};

class GameOverWinEffect : public GameOverEffect
{
  public:
    char SetupParameters(int n, float s, EngTexture* texture) override;

  protected:
    EngInt32 GetCapacity() const override;
};

class GameOverLoseEffect : public GameOverEffect
{
  public:
    char SetupParameters(int n, float s, EngTexture* texture) override;

  protected:
    EngInt32 GetCapacity() const override;
};

class Effects
{
  public:
    Effects(GameRegistry* game, Cribbage* cribbage);
    ~Effects();
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    char CreateGraphics();
    void DestroyGraphics();
    void Start(char won);
    void StartSkunk(char won);
    void StopSkunk();
    void Stop();
    void Tick();
    void Render();
    void SetDraw2D(char on);

    // The names the game's end and its loading use.
    void StartWinLose(bool local_won) { Start(local_won ? 1 : 0); }
    void Reset() { Stop(); }

    GameOverWinEffect* GetWinEffect() { return m_win; }
    GameOverLoseEffect* GetLoseEffect() { return m_lose; }
    EngUInt8 GetInProgress() const { return m_in_progress; }
    int GetSkunkKind() const { return m_skunk_kind; }
    int GetSkunkPhase() const { return m_skunk_phase; }
    float GetSkunkAlpha() const { return m_skunk_alpha; }
    // The skunk picture's place in the 640 x 480 overlay space (x, y, w, h).
    const float* GetSkunkRect() const { return m_skunk_rects[m_skunk_kind == EFFECTS_SKUNK_FOR ? 1 : 0]; }
    EngTexture* GetTexture(int which) { return which >= 0 && which < 3 ? &m_textures[which] : nullptr; }

  private:
    bool ScreensAreOn();
    void TickSkunk();
    void RenderSkunk();
    void AttachTexture(GameOverEffect* effect, EngTexture* texture);

    GameRegistry* m_game;
    MWin* m_mwin;
    Cribbage* m_cribbage;
    GameOverWinEffect* m_win;
    GameOverLoseEffect* m_lose;
    EngUInt8 m_in_progress;
    // Win particle, loss particle, skunk picture.
    EngTexture m_textures[3];
    int m_skunk_kind;
    int m_skunk_phase;
    float m_skunk_alpha;
    double m_skunk_hold_until;
    // Per kind (against, for): x, y, w, h.
    float m_skunk_rects[2][4];
    char m_draw_2d;
};
