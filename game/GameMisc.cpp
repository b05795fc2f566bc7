/*
 * Looks after what lies around the cards on the table: Tick moves the menu button's fade along and
 * polls the battery, and Render draws the boxes, the gauge and their text with the alpha that
 * results. SetupMenuButtonAreas works out the rectangles which drawing and hit testing share, so
 * it has to run again when the layout or the options behind them change. ShowMenuButton and
 * HideMenuButton mostly set a flag that later ticks act on. The battery is read and drawn through
 * two installed hooks, with battery_status and battery_gauge as the shared data.
 */
#include "GameMisc.h"

#include <cstdio>

#include "BatteryGauge.h"
#include "EngDebug.h"
#include "EngProgram.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngMiscDate.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "GameTime.h"
#include "MWin.h"
#include "Sets.h"
#include "UserInfoRecords.h"

namespace
{
GameMiscTimeOfDaySource g_time_of_day = nullptr;

const float table_offset = 5.0f;
const double battery_poll_seconds = 15.0;
const double clock_rebuild_seconds = 60.0;
const float fade_in_per_second = 2.0f;
const float fade_out_per_second = 0.6f;
const float auto_hide_overlay_alpha = 0.75f;
const float overlay_text_grey = 0.7f;
const float overlay_text_scale[2] = {0.9f, 1.0f};

// The values are compared with the ShowBattery option, so they cannot be renumbered on their own.
// Only battery_never stops the polling in Tick; a value not listed here is still polled for but
// draws nothing.
enum BatteryMode
{
    battery_when_draining = 0,
    battery_draining_half = 1,
    battery_draining_quarter = 2,
    battery_always = 3,
    battery_only_flashing = 4,
    battery_never = 5,
};

// The derived values, such as the centre at which Render places the text, come from the rectangle,
// so it is filled in first and the two are set together.
void SetRect(_Dimension* rect, _DimensionVars* vars, float x, float y, float w, float h)
{
    *rect = {x, y, w, h};
    EngMathFillDimensionVars(rect, vars);
}

GameMiscBatteryUpdate g_battery_update = nullptr;
GameMiscBatteryRender g_battery_render = nullptr;
} // namespace

// Where the display options put the gauge.
void GameMiscPlaceBatteryGauge(EngUInt8 position)
{
    // Positions are in the 640 x 480 layout space. The gauge is centred along its edge: 300 + 40 /
    // 2 = 320 at the bottom and top, 220 + 40 / 2 = 240 at the sides. The right one ends at 622 +
    // 14 = 636, as far from its edge as the left one.
    switch (position)
    {
    case 0:
        battery_gauge.Horizontal = 1;
        battery_gauge.x = 300.0f, battery_gauge.y = 463.0f, battery_gauge.w = 40.0f, battery_gauge.h = 14.0f;
        break;
    case 1:
        battery_gauge.Horizontal = 1;
        battery_gauge.x = 300.0f, battery_gauge.y = 2.0f, battery_gauge.w = 40.0f, battery_gauge.h = 14.0f;
        break;
    case 2:
        battery_gauge.Horizontal = 0;
        battery_gauge.x = 4.0f, battery_gauge.y = 220.0f, battery_gauge.w = 14.0f, battery_gauge.h = 40.0f;
        break;
    default:
        battery_gauge.Horizontal = 0;
        battery_gauge.x = 622.0f, battery_gauge.y = 220.0f, battery_gauge.w = 14.0f, battery_gauge.h = 40.0f;
        break;
    }
}

void GameMiscSetBatteryHooks(GameMiscBatteryUpdate update, GameMiscBatteryRender render)
{
    g_battery_update = update;
    g_battery_render = render;
}

void GameMiscSetTimeOfDaySourceForTests(GameMiscTimeOfDaySource source)
{
    g_time_of_day = source;
}

// The areas are set up last, since they need m_game. The hovered flag starts set and holds until
// the first MouseMove, and a next poll time of 0 lets the first tick read the battery.
GameMisc::GameMisc(GameRegistry* game)
    : m_game(game), m_mwin(nullptr), m_menu_button_shown(1), m_menu_button_hovered(1), m_table_offset(table_offset),
      m_clock_built(0.0), m_menu_rect{0, 0, 0, 0}, m_menu_vars{}, m_game_time_rect{0, 0, 0, 0}, m_game_time_vars{},
      m_clock_rect{0, 0, 0, 0}, m_clock_vars{}, m_menu_button_alpha(1.0f), m_next_battery_poll(0.0),
      m_battery_phase(0.0f), m_battery_flashing(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    m_mwin = game ? game->GetMWin(1) : nullptr;
    DebugAssert(m_mwin != nullptr, ENG_FN, "No mwin");
    m_clock_text[0] = 0;
    SetupMenuButtonAreas();
}

GameMisc::~GameMisc() {}

void GameMisc::SetupMenuButtonAreas()
{
    const _GameLayoutValues* layout = m_game ? m_game->GetLayoutValues() : nullptr;
    // Only the width follows the layout scale. The right-hand boxes start at 640 - w, so they end
    // at the screen's edge whatever the scale: a width of 60 puts them at 580.
    const float w = (layout ? layout->MenuButtonSize[0] : 60.0f) * eng_layout_scale_x;
    const float h = layout ? layout->MenuButtonSize[1] : 20.0f;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    const bool game_time_shown = options && options->ShowTime;
    SetRect(&m_menu_rect, &m_menu_vars, 0.0f, 0.0f, w, h);
    SetRect(&m_game_time_rect, &m_game_time_vars, 640.0f - w, 0.0f, w, h);
    // The clock has the top right corner to itself until the game time needs it; then a box 20
    // high moves down to 460. A change of ShowTime therefore needs this method again.
    SetRect(&m_clock_rect, &m_clock_vars, 640.0f - w, game_time_shown ? 480.0f - h : 0.0f, w, h);
    if (options) GameMiscPlaceBatteryGauge(options->BatteryPos);
}

// With HideMenu on and no force, the alpha is left as it is and Tick fades the button in from
// there; force shows it at once.
void GameMisc::ShowMenuButton(char force)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    m_menu_button_shown = 1;
    if (!options || !options->HideMenu || force) m_menu_button_alpha = 1.0f;
    if (m_game) m_game->MarkActivity();
}

// Takes effect only with HideMenu on, and even then the button does not vanish here: Tick lowers
// its alpha. Without the option the button is put back to fully shown.
void GameMisc::HideMenuButton()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (options && options->HideMenu)
        m_menu_button_shown = 0;
    else
    {
        m_menu_button_alpha = 1.0f;
        m_menu_button_shown = 1;
    }
    if (m_game) m_game->MarkActivity();
}

bool GameMisc::IsInMenuButton(float x, float y) const
{
    return EngMathIsPointInArea(x, y, &m_menu_rect);
}

// Hovering only changes the button's look; it neither shows the button nor starts a fade.
void GameMisc::MouseMove(float x, float y)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    // A faded-out button cannot be hovered, and it does not come back hovered.
    if (!options || !options->HideMenu || m_menu_button_alpha > 0.0f)
        m_menu_button_hovered = IsInMenuButton(x, y);
    else
        m_menu_button_hovered = 0;
}

// A factor that Render multiplies with the button's own alpha. With HideMenu on, a fixed value
// replaces the player's ScoresTimeBlend.
float GameMisc::GetOverlayAlpha()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return 1.0f;
    return options->HideMenu ? auto_hide_overlay_alpha : options->ScoresTimeBlend;
}

const char* GameMisc::GetClockText()
{
    const double now = (double)eng_main_time;
    // The text is reused between rebuilds; a build time of 0 or an empty text forces one at once.
    if (EngDue(m_clock_built + clock_rebuild_seconds) || m_clock_built == 0.0 || !m_clock_text[0])
    {
        int hour = 0, minute = 0, second = 0;
        if (g_time_of_day)
            g_time_of_day(&hour, &minute, &second);
        else
            EngMiscGetLocalTimeOfDay(&hour, &minute, &second);
        // A twelve-hour clock without AM or PM; midnight's hour stays 0.
        if (hour > 12) hour -= 12;
        // 13:05 gives "1:05", 12:30 stays "12:30" and seven minutes past midnight gives "0:07".
        snprintf(m_clock_text, sizeof(m_clock_text), "%d:%02d", hour, minute);
        m_clock_built = now;
    }
    return m_clock_text;
}

// The result speaks of the fade alone: a battery poll does not make it true. With HideMenu off the
// alpha is left untouched.
bool GameMisc::Tick(char screens_shown)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    const double now = (double)eng_main_time;
    if (options && options->ShowBattery != battery_never && EngDue(m_next_battery_poll))
    {
        if (g_battery_update) g_battery_update(false);
        // Counted from now and not from the time that was due, so a long gap between ticks is
        // followed by one poll, not a series.
        m_next_battery_poll = now + battery_poll_seconds;
    }
    const bool auto_hide = options && options->HideMenu;
    // auto_hide can only be true when options were found, which needs a game, so m_game is used
    // unchecked from here on. A screen over the table or another screen mode leads to the fade-out
    // below, even while the shown flag is set.
    if (auto_hide && m_menu_button_shown && !screens_shown && m_game->GetScreenMode() == GAME_MODE_TABLE)
    {
        if (m_menu_button_alpha >= 1.0f) return false;
        // At 0.02 seconds a frame this adds 0.04, so a full fade takes 25 frames. The clamp to 1
        // lets the test above end it.
        m_menu_button_alpha += fade_in_per_second * eng_frame_time;
        if (m_menu_button_alpha > 1.0f) m_menu_button_alpha = 1.0f;
        m_game->MarkActivity();
        return true;
    }
    if (auto_hide && m_menu_button_alpha > 0.0f)
    {
        m_menu_button_alpha -= fade_out_per_second * eng_frame_time;
        // Exactly 0 is what ends the fade, and what MouseMove and Render take as a button that is
        // gone.
        if (m_menu_button_alpha < 0.0f) m_menu_button_alpha = 0.0f;
        m_game->MarkActivity();
        return true;
    }
    return false;
}

void GameMisc::RenderBoard()
{
    Sets* sets = m_game ? m_game->GetSets(1) : nullptr;
    if (!sets || !eng_main_device) return;
    // The table sits a little up the screen so the peg board and hands fit around it.
    eng_main_device->SetWorldMatrixToPosition(0.0f, m_table_offset, 0.0f);
    sets->BoardRender();
}

// Called from Render, which has already checked m_game.
void GameMisc::RenderBattery()
{
    _UserOptions* options = m_game->GetUserOptions(1);
    if (!options || options->ShowBattery == battery_never || !battery_status.Present) return;
    const bool draining = battery_status.Discharging != 0;
    const int charge = battery_status.Charge;
    // With FlashBattery at 10, a draining battery flashes at 10 percent but not at 11. A negative
    // charge never flashes, nor does anything when the option is negative as a signed byte.
    const bool flashing = draining && charge >= 0 && charge <= (EngInt8)options->FlashBattery;
    bool shown = false;
    switch (options->ShowBattery)
    {
    case battery_when_draining:
        shown = draining;
        break;
    case battery_draining_half:
        shown = draining && charge <= 50;
        break;
    case battery_draining_quarter:
        shown = draining && charge <= 25;
        break;
    case battery_always:
        shown = true;
        break;
    case battery_only_flashing:
        shown = flashing;
        break;
    default:
        break;
    }
    if (!shown) return;
    if (flashing)
    {
        battery_gauge.Colour.a = EngMiscGetThrobValue(&m_battery_phase, eng_frame_time, nullptr);
        m_battery_flashing = 1;
    }
    else
    {
        // The option is a percentage: 40 gives an alpha of 0.4.
        battery_gauge.Colour.a = options->BatteryTrans / 100.0f;
        m_battery_flashing = 0;
    }
    if (g_battery_render) g_battery_render(false);
}

void GameMisc::Render()
{
    if (!m_game || !eng_main_device) return;
    _UserOptions* options = m_game->GetUserOptions(1);
    if (!options) return;
    // A screen over the table (the options, the decks) has its own title bar
    // and buttons where these lie: they wait until the table is back.
    const bool screen_over = m_mwin && m_mwin->AreScreensOn();
    const bool time_shown = options->ShowTime != 0 && !screen_over;
    const bool clock_shown = options->ShowClock != 0 && !screen_over;
    const bool auto_hide = options->HideMenu != 0;
    const bool menu_drawn = (!auto_hide || m_menu_button_alpha > 0.0f) && !screen_over;
    // With none of the three to draw, the method ends before any 2D set-up, and the gauge is not
    // drawn either.
    if (!time_shown && !clock_shown && !menu_drawn) return;

    const float f = GetOverlayAlpha();
    // All the boxes share the button's alpha, so the time and the clock fade along with it: half
    // faded in under HideMenu gives 0.5 * 0.75 = 0.375.
    const float alpha = m_menu_button_alpha * f;
    // Remembers whether this call made the switch to 2D, so that only then is it undone at the
    // end.
    const bool prepared = eng_main_device->PrepareFor2DIfNeeded(1);
    eng_main_device->EnableBlendingType(0);
    // Passing the address of x hands over four floats, which relies on _Dimension keeping x, y, w
    // and h in that order.
    if (time_shown) m_game->DrawMenuButton(&m_game_time_rect.x, alpha, 0);
    if (clock_shown) m_game->DrawMenuButton(&m_clock_rect.x, alpha, 0);
    if (menu_drawn) m_game->DrawMenuButton(&m_menu_rect.x, alpha, m_menu_button_hovered);
    RenderBattery();
    if (f < 1.0f) eng_main_device->DisableBlending();

    EngFont* font = m_game->GetFont();
    if (font && font->IsCreated())
    {
        float old_x = 1.0f, old_y = 1.0f;
        _ColourRGBA old_colour;
        // The font is the game's shared one, so its scale and colour are kept here and put back
        // after the last string.
        font->GetScale(&old_x, &old_y);
        font->GetColour(&old_colour);
        font->SetScaleWithAspectCorrection(overlay_text_scale[0], overlay_text_scale[1]);
        const float g = overlay_text_grey;
        if (time_shown)
        {
            GameTime* game_time = m_game->GetGameTime(1);
            font->SetColour(g, g, g, alpha);
            // GetText is more than a getter: it starts a fresh game's clock once the card
            // animations are over and stores the seconds played.
            if (game_time)
                font->DrawString(m_game_time_vars.centre_x, m_game_time_vars.centre_y, 1, 1, game_time->GetText(), 1);
        }
        if (clock_shown)
        {
            font->SetColour(g, g, g, alpha);
            font->DrawString(m_clock_vars.centre_x, m_clock_vars.centre_y, 1, 1, GetClockText(), 1);
        }
        if (menu_drawn)
        {
            if (m_menu_button_hovered)
                font->SetColour(1.0f, 1.0f, 1.0f, alpha);
            else
                font->SetColour(g, g, g, alpha);
            font->DrawString(m_menu_vars.centre_x, m_menu_vars.centre_y, 1, 1, "Menu", 1);
        }
        font->SetScale(old_x, old_y);
        font->SetColourFromStruct(&old_colour);
    }
    eng_main_device->DisableBlending();
    if (prepared) eng_main_device->RestoreAfter2D();
}
