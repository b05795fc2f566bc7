#pragma once
// The overlays drawn over the table: the in-game "Menu" button (which can hide
// itself until the pointer comes near a corner), a box with the game time, a
// box with the wall clock and the battery gauge. It also draws the board set's
// table in its place and polls the battery. Game owns it.
#include "EngMath.h"
#include "EngTypes.h"

class GameRegistry;
class MWin;

#define GAME_MISC_TEXT_SIZE 32

// Test support: the local time of day the wall clock reads (null: the system's).
typedef void (*GameMiscTimeOfDaySource)(int* hour, int* minute, int* second);
void GameMiscSetTimeOfDaySourceForTests(GameMiscTimeOfDaySource source);

// The program's battery reader and gauge drawer, which the table's overlays
// poll and draw through; without them the gauge is neither read nor drawn.
typedef bool (*GameMiscBatteryUpdate)(bool with_time);
typedef void (*GameMiscBatteryRender)(bool prepare_2d);
void GameMiscSetBatteryHooks(GameMiscBatteryUpdate update, GameMiscBatteryRender render);
// Puts the battery gauge where a battery position option (0-3) names; any
// other value is the right edge.
void GameMiscPlaceBatteryGauge(EngUInt8 position);

class GameMisc
{
  public:
    explicit GameMisc(GameRegistry* game);
    ~GameMisc();
    GameMisc(const GameMisc&) = delete;
    GameMisc& operator=(const GameMisc&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    // True when the overlay changed this tick.
    bool Tick(char screens_shown);
    // The menu button at the top left of the 640 x 480 layout space, the game
    // time at the top right and the clock at the right, at the bottom when the
    // game time shows; the battery gauge where the player put it.
    void SetupMenuButtonAreas();
    void ShowMenuButton(char force);
    void HideMenuButton();
    bool IsMenuButtonShown() const { return m_menu_button_shown != 0; }
    bool IsMenuButtonHovered() const { return m_menu_button_hovered != 0; }
    float GetMenuButtonAlpha() const { return m_menu_button_alpha; }
    // Left and top edges inside.
    bool IsInMenuButton(float x, float y) const;
    void MouseMove(float x, float y);
    float GetOverlayAlpha();
    const char* GetClockText();
    void Render();
    void RenderBoard();
    // The next tick polls the battery at once.
    void ResetBatteryPollTime() { m_next_battery_poll = 0.0; }

    const _Dimension* GetMenuButtonRect() const { return &m_menu_rect; }
    const _Dimension* GetGameTimeRect() const { return &m_game_time_rect; }
    const _Dimension* GetClockRect() const { return &m_clock_rect; }

  private:
    void RenderBattery();

    GameRegistry* m_game;
    MWin* m_mwin;
    char m_menu_button_shown;
    char m_menu_button_hovered;
    float m_table_offset;
    char m_clock_text[GAME_MISC_TEXT_SIZE];
    double m_clock_built; // 0: never
    _Dimension m_menu_rect;
    _DimensionVars m_menu_vars;
    _Dimension m_game_time_rect;
    _DimensionVars m_game_time_vars;
    _Dimension m_clock_rect;
    _DimensionVars m_clock_vars;
    float m_menu_button_alpha;
    double m_next_battery_poll;
    // The gauge's pulse while the battery runs low.
    float m_battery_phase;
    char m_battery_flashing;
};
