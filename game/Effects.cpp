#include "Effects.h"

#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngParticles.h"
#include "EngProgram.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "Sounds.h"

namespace
{
const char* const k_texture_files[3] = {"Data\\Main\\0180.dat", "Data\\Main\\0181.dat", "Data\\Main\\0175.dat"};
const int k_win_texture = 0;
const int k_loss_texture = 1;
const int k_skunk_texture = 2;

// The skunk picture's size per screen layout, in the 640 x 480 overlay space,
// for the player skunked (kind 1) and the opponent skunked (kind 2).
// clang-format off
const float k_skunk_sizes[5][2][2] = {
    {{80, 80}, {50, 50}}, {{300, 280}, {250, 200}}, {{230, 320}, {150, 200}},
    {{80, 80}, {50, 50}}, {{80, 80}, {50, 50}},
};
// clang-format on
const float k_skunk_rise = 3.0f; // alpha per second
const float k_skunk_fall = 1.0f;
const float k_skunk_alpha = 0.5f;
const double k_skunk_hold[2] = {3.0, 2.0};
const float k_skunk_tint[2][3] = {{1.0f, 0.3f, 0.3f}, {0.7f, 1.0f, 0.7f}};

const float k_advance_seconds = 0.1f;
// How often a running effect moves while the program is at rest (no input for
// a while): each step is drawn once and the frames between cost next to nothing.
const float k_rest_step_seconds = 1.0f / 8.0f;

bool ProgramAtRest()
{
    return eng_main_program && eng_main_program->IsAtRest();
}

// Half the height of the 2-D space the particles live in; its width follows
// the screen's shape, so that sparkles and drops stay round.
const float k_space_half_height = 1.0f;

void SetRange(_EngRange3d* r, float min_x, float max_x, float min_y, float max_y, float min_z, float max_z)
{
    *r = {min_x, max_x, min_y, max_y, min_z, max_z};
}

void SetColour(float* c, float r, float g, float b)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
}
} // namespace

// ---------------------------------------------------------------- one effect

GameOverEffect::GameOverEffect() : m_system(nullptr), m_parms(nullptr), m_running_time(0.0f), m_count(0), m_released(0)
{
    m_parms = new (std::nothrow) _EngParticleSystemParms();
    if (!m_parms) DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
}

GameOverEffect::~GameOverEffect()
{
    DestroySystem(1);
    delete m_parms;
    m_parms = nullptr;
}

bool GameOverEffect::IsRunning() const
{
    return m_system && m_system->IsCreated();
}

char GameOverEffect::CreateSystem(char advance, char replace)
{
    if (!m_parms)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (m_system && !replace)
    {
        DebugError(ENG_FN, "System already created");
        return 0;
    }
    DestroySystem(1);
    m_system = new (std::nothrow) EngParticles();
    if (!m_system || !m_system->Create(GetCapacity(), m_parms, 0))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        DestroySystem(1);
        return 0;
    }
    m_running_time = 0.0f;
    m_held_time = 0.0f;
    m_rest_from = -1.0;
    m_released = 0;
    if (advance)
    {
        m_running_time = k_advance_seconds;
        m_system->Update(m_running_time, 1);
        m_released = 1;
    }
    return 1;
}

void GameOverEffect::Tick(char)
{
    if (!IsRunning()) return;
    m_held_time += eng_frame_time;
    if (ProgramAtRest())
    {
        // Measured on the clock: the main loop sleeps until the next step.
        if (m_rest_from < 0.0) m_rest_from = eng_main_time - m_held_time;
        if (!EngDue(m_rest_from + k_rest_step_seconds)) return;
        const double held = eng_main_time - m_rest_from;
        // A table hidden meanwhile (a screen over it) did not run the effect.
        m_held_time = held < 4.0 * k_rest_step_seconds ? (float)held : k_rest_step_seconds;
        m_rest_from = eng_main_time;
    }
    else
        m_rest_from = -1.0;
    m_running_time += m_held_time;
    m_held_time = 0.0f;
    const char alive = m_system->Update(m_running_time, m_released ? 0 : 1);
    m_released = 1;
    // The effect repeats until it is stopped.
    if (alive == 0) CreateSystem(1, 1);
}

char GameOverEffect::Render()
{
    if (!IsRunning()) return 0;
    return m_system->Render();
}

void GameOverEffect::DestroySystem(char release_graphics)
{
    if (!m_system) return;
    m_system->Destroy(release_graphics);
    delete m_system;
    m_system = nullptr;
    m_running_time = 0.0f;
}

// The win: one burst of gold sparkles across the lower table that rise and
// wink out one by one; when the last has gone the next burst comes.
EngInt32 GameOverWinEffect::GetCapacity() const
{
    if (m_count == 0) return 303;
    const EngInt32 capacity = m_count * 303 / 100;
    return capacity < 1 ? 1 : capacity;
}

char GameOverWinEffect::SetupParameters(int n, float s, EngTexture* texture)
{
    if (!m_parms)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    m_count = n;
    _EngParticleSystemParms& p = *m_parms;
    memset(&p, 0, sizeof(p));
    p.initial_count = n == 0 ? 1000 : (n * 1000 / 100 < 1 ? 1 : n * 1000 / 100);
    p.count_per_emission = 0;
    p.mode = 1; // one burst, then only moving
    p.texture = texture;
    p.use_colour = 1;
    p.blend_kind = 0; // added light
    p.two_sided = 1;  // spun quads show either face
    p.emission_interval = 0.0f;
    // The shortest and longest life: the burst thins out over about six seconds.
    p.life_min = 0.016371f;
    p.life_max = 5.954305f;
    if (s != 0.0f)
    {
        p.life_min *= s;
        p.life_max *= s;
    }
    p.speed = 1.0f;
    SetColour(p.start_colour, 1.0f, 0.78f, 0.25f);
    SetColour(p.start_colour_bound, 1.0f, 0.97f, 0.65f);
    SetColour(p.end_colour, 1.0f, 0.55f, 0.08f);
    SetColour(p.end_colour_bound, 1.0f, 0.75f, 0.2f);
    p.random_start_colour = 1;
    p.random_end_colour = 1;
    p.start_opacity = 1.0f;
    p.end_opacity = 0.0f;
    p.start_size = 0.11f;
    p.end_size = 0.04f;
    // Spread along the width of the table's lower half, flying out a little
    // in every direction and drawn upward.
    p.spread_kind = 4;
    p.spread_divisor = 1.0f;
    p.spread_min = 0.0f;
    p.spread_max = 1.15f;
    p.cone_angle = 90.0f;
    p.emitter_x = 0.0f;
    p.emitter_y = -0.55f;
    p.emitter_z = 0.0f;
    SetRange(&p.velocity_scale, -0.25f, 0.25f, 0.1f, 0.45f, 0.0f, 0.0f);
    SetRange(&p.acceleration, 0.0f, 0.0f, 0.12f, 0.32f, 0.0f, 0.0f);
    SetRange(&p.quad_spin, 0.0f, 0.0f, 0.0f, 0.0f, -2.5f, 2.5f);
    return 1;
}

// The loss: grey drops falling slowly from the top of the screen and fading.
EngInt32 GameOverLoseEffect::GetCapacity() const
{
    if (m_count == 0) return 25;
    const EngInt32 capacity = m_count * 25 / 100;
    return capacity < 1 ? 1 : capacity;
}

char GameOverLoseEffect::SetupParameters(int n, float s, EngTexture* texture)
{
    if (!m_parms)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    m_count = n;
    _EngParticleSystemParms& p = *m_parms;
    memset(&p, 0, sizeof(p));
    p.initial_count = n == 0 ? 1 : (n / 100 < 1 ? 1 : n / 100);
    p.count_per_emission = 0;
    p.mode = 2; // moving and releasing
    p.texture = texture;
    p.use_colour = 1;
    p.blend_kind = 4; // ordinary transparency
    p.two_sided = 1;
    p.rate = 10;
    p.emission_interval = 0.0f;
    // Each drop lives between these two times.
    p.life_min = 2.242579f;
    p.life_max = 2.418304f;
    if (s != 0.0f)
    {
        p.life_min *= s;
        p.life_max *= s;
    }
    p.speed = 1.0f;
    SetColour(p.start_colour, 0.62f, 0.64f, 0.68f);
    SetColour(p.start_colour_bound, 0.78f, 0.8f, 0.83f);
    SetColour(p.end_colour, 0.45f, 0.47f, 0.5f);
    p.random_start_colour = 1;
    p.start_opacity = 1.0f;
    p.end_opacity = 0.0f;
    p.start_size = 0.13f;
    p.end_size = 0.15f;
    p.spread_kind = 4;
    p.spread_divisor = 1.0f;
    p.spread_min = 0.0f;
    p.spread_max = 1.25f;
    p.cone_angle = 0.0f;
    p.emitter_x = 0.0f;
    p.emitter_y = 1.05f;
    p.emitter_z = 0.0f;
    SetRange(&p.velocity_scale, -0.03f, 0.03f, 0.0f, 0.0f, 0.0f, 0.0f);
    SetRange(&p.acceleration, 0.0f, 0.0f, -0.9f, -0.6f, 0.0f, 0.0f);
    return 1;
}

// ---------------------------------------------------------------- the effects

Effects::Effects(GameRegistry* game, Cribbage* cribbage)
    : m_game(game), m_mwin(nullptr), m_cribbage(cribbage), m_win(nullptr), m_lose(nullptr),
      m_in_progress(EFFECTS_NONE), m_textures{EngTexture("Effect 1"), EngTexture("Effect 2"), EngTexture("Skunk")},
      m_skunk_kind(EFFECTS_SKUNK_NONE), m_skunk_phase(0), m_skunk_alpha(0.0f), m_skunk_hold_until(0.0), m_skunk_rects{},
      m_draw_2d(0)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    m_mwin = game ? game->GetMWin(1) : nullptr;
    DebugAssert(m_mwin != nullptr, ENG_FN, "No mwin");
    DebugAssert(cribbage != nullptr, ENG_FN, "No cribbage");
    m_win = new (std::nothrow) GameOverWinEffect();
    m_lose = new (std::nothrow) GameOverLoseEffect();
    DebugAssert(m_win != nullptr && m_lose != nullptr, ENG_FN, "No memory (effects)");
}

Effects::~Effects()
{
    for (EngTexture& texture : m_textures)
        texture.Destroy();
    delete m_win;
    m_win = nullptr;
    delete m_lose;
    m_lose = nullptr;
}

bool Effects::ScreensAreOn()
{
    MWinScreens* screens = m_mwin ? m_mwin->PeekScreens() : nullptr;
    return screens && screens->IsOn();
}

void Effects::AttachTexture(GameOverEffect* effect, EngTexture* texture)
{
    if (!effect) return;
    if (effect->GetParms()) effect->GetParms()->texture = texture;
    // The running system draws from its own copy of the record.
    if (effect->GetSystem()) effect->GetSystem()->GetParms()->texture = texture;
}

char Effects::CreateGraphics()
{
    // Without a device there is nothing to draw with; the effects still run.
    if (!eng_main_device) return 1;
    if (m_in_progress == EFFECTS_WIN || m_in_progress == EFFECTS_LOSS)
    {
        const int which = m_in_progress == EFFECTS_WIN ? k_win_texture : k_loss_texture;
        EngTexture& texture = m_textures[which];
        if (!texture.IsCreated())
        {
            if (texture.LoadFromFile(k_texture_files[which], 1, 2, 0))
            {
                if (which == k_win_texture)
                    AttachTexture(m_win, &texture);
                else
                    AttachTexture(m_lose, &texture);
            }
            else
                DebugError(ENG_FN, which == k_win_texture ? "Could not load effect 1 texture"
                                                          : "Could not load effect 2 texture");
        }
    }
    if (m_skunk_kind != EFFECTS_SKUNK_NONE && !m_textures[k_skunk_texture].IsCreated() &&
        !m_textures[k_skunk_texture].LoadFromFile(k_texture_files[k_skunk_texture], 1, 2, 0))
        DebugError(ENG_FN, "Could not load skunk texture");
    return 1;
}

void Effects::DestroyGraphics()
{
    AttachTexture(m_win, nullptr);
    AttachTexture(m_lose, nullptr);
    for (EngTexture& texture : m_textures)
        texture.Destroy();
}

void Effects::Start(char won)
{
    m_in_progress = won ? EFFECTS_WIN : EFFECTS_LOSS;
    CreateGraphics();
    GameOverEffect* chosen = won ? (GameOverEffect*)m_win : (GameOverEffect*)m_lose;
    GameOverEffect* other = won ? (GameOverEffect*)m_lose : (GameOverEffect*)m_win;
    if (other && other->IsRunning()) other->DestroySystem(1);
    if (chosen)
    {
        EngTexture* texture = &m_textures[won ? k_win_texture : k_loss_texture];
        chosen->SetupParameters(0, 0.0f, texture->IsCreated() ? texture : nullptr);
        chosen->CreateSystem(1, 1);
    }
    if (m_game) m_game->MarkActivity();
}

void Effects::StartSkunk(char won)
{
    m_skunk_kind = won ? EFFECTS_SKUNK_FOR : EFFECTS_SKUNK_AGAINST;
    m_skunk_phase = 0;
    CreateGraphics();
    if (m_game) m_game->MarkActivity();
}

void Effects::StopSkunk()
{
    m_skunk_kind = EFFECTS_SKUNK_NONE;
    m_textures[k_skunk_texture].Destroy();
}

void Effects::Stop()
{
    if (m_win) m_win->DestroySystem(1);
    if (m_lose) m_lose->DestroySystem(1);
    m_in_progress = EFFECTS_NONE;
    StopSkunk();
    DestroyGraphics();
}

void Effects::SetDraw2D(char on)
{
    if (!eng_main_device) return;
    if (on)
    {
        if (!m_draw_2d) m_draw_2d = eng_main_device->PrepareFor2DIfNeeded(1) ? 1 : 0;
        return;
    }
    if (m_draw_2d) eng_main_device->RestoreAfter2D();
    m_draw_2d = 0;
}

void Effects::Tick()
{
    if (ScreensAreOn()) return;
    // At rest the effect moves in steps, and the table's idle sleep is left
    // to pace the frames between them.
    if (m_win && m_win->IsRunning())
    {
        m_win->Tick(0);
        if (m_game && !ProgramAtRest()) m_game->MarkActivity();
    }
    else if (m_lose && m_lose->IsRunning())
    {
        m_lose->Tick(0);
        if (m_game && !ProgramAtRest()) m_game->MarkActivity();
    }
    // The skunk runs beside the particle effect, which repeats until it is
    // stopped: waiting for it to end would never show the skunk.
    if (m_skunk_kind != EFFECTS_SKUNK_NONE)
    {
        if (m_game) m_game->MarkActivity();
        TickSkunk();
    }
}

void Effects::TickSkunk()
{
    const int kind = m_skunk_kind == EFFECTS_SKUNK_FOR ? 1 : 0;
    switch (m_skunk_phase)
    {
    case 0:
    {
        int layout = m_mwin ? m_mwin->GetCurrentLayout() : 0;
        if (layout < 0 || layout > 4) layout = 0;
        for (int k = 0; k < 2; k++)
        {
            const float w = k_skunk_sizes[layout][k][0], h = k_skunk_sizes[layout][k][1];
            m_skunk_rects[k][0] = 640.0f - w;
            m_skunk_rects[k][1] = 480.0f - h;
            m_skunk_rects[k][2] = w;
            m_skunk_rects[k][3] = h;
        }
        m_skunk_alpha = 0.0f;
        m_skunk_phase = 1;
        break;
    }
    case 1:
        m_skunk_alpha += k_skunk_rise * eng_frame_time;
        if (m_skunk_alpha >= k_skunk_alpha)
        {
            m_skunk_alpha = k_skunk_alpha;
            m_skunk_hold_until = (double)eng_main_time + k_skunk_hold[kind];
            m_skunk_phase = 2;
            Sounds* sounds = m_game ? m_game->GetSounds(1) : nullptr;
            if (sounds) sounds->Play(kind == 1 ? SOUNDS_SKUNK_GOOD : SOUNDS_SKUNK_BAD);
        }
        break;
    case 2:
        if (EngDue(m_skunk_hold_until)) m_skunk_phase = 3;
        break;
    default:
        m_skunk_alpha -= k_skunk_fall * eng_frame_time;
        if (m_skunk_alpha <= 0.0f)
        {
            m_skunk_alpha = 0.0f;
            StopSkunk();
        }
        break;
    }
}

void Effects::Render()
{
    if (!eng_main_device || ScreensAreOn()) return;
    GameOverEffect* running = nullptr;
    if (m_win && m_win->IsRunning())
        running = m_win;
    else if (m_lose && m_lose->IsRunning())
        running = m_lose;
    if (running)
    {
        SetDraw2D(1);
        if (m_draw_2d)
        {
            // The particles' space is as high as the screen and as wide as its shape makes it.
            const _EngViewport* viewport =
                eng_main_device->GetDX9() ? eng_main_device->GetDX9()->GetCurrentViewport() : nullptr;
            float squeeze = 0.75f;
            if (viewport && viewport->width > 0 && viewport->height > 0)
                squeeze = (float)viewport->height / (float)viewport->width;
            eng_main_device->SetWorldMatrixToPositionRotationAndScale(0, 0, 0, 0, 0, 0, squeeze / k_space_half_height,
                                                                      1.0f / k_space_half_height, 1.0f);
        }
        running->Render();
        SetDraw2D(0);
    }
    if (m_skunk_kind != EFFECTS_SKUNK_NONE && m_skunk_phase >= 1 && m_skunk_phase <= 3) RenderSkunk();
}

void Effects::RenderSkunk()
{
    EngTexture& texture = m_textures[k_skunk_texture];
    if (!texture.IsCreated()) return;
    EngDevice* device = eng_main_device;
    const bool prepared = device->PrepareFor2DIfNeededAlt(1);
    char modulation_was_off = 0;
    device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    char blending = 0;
    int source = 0, destination = 0;
    device->GetBlendingState(&blending, &source, &destination);
    device->EnableBlendingType(0);
    const int kind = m_skunk_kind == EFFECTS_SKUNK_FOR ? 1 : 0;
    const float* rect = m_skunk_rects[kind];
    texture.PositionRatioed(rect[0], rect[1], rect[2], rect[3]);
    texture.DrawWithTextureCoordinatesAndColour(0.0f, 0.0f, 1.0f, 1.0f, k_skunk_tint[kind][0], k_skunk_tint[kind][1],
                                                k_skunk_tint[kind][2], m_skunk_alpha);
    device->SetBlendingState(blending, source, destination);
    if (modulation_was_off) device->TurnOffAlphaModulation();
    if (prepared) device->RestoreAfter2D();
}
