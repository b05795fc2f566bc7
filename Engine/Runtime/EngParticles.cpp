/*
 * Simulates and draws a fixed pool of particles as textured or plain quads. Create allocates the
 * slots and marks them free with an age of -1; Update ages and moves the live ones, then fills
 * free slots through CreateParticle, depending on the mode. Speeds, rates and life are drawn at
 * birth, so later updates mostly add a rate times the time step. Render sets the device state,
 * draws one quad for each live slot from a shared four-vertex buffer and puts the state back.
 * Destroy(1) should run before the destructor, which reports graphics that are still held.
 */
#include "EngParticles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMemory.h"
#include "EngRandom.h"
#include "EngRenderAccess.h"
#include "EngTexture.h"
#include "EngVertexBufferDX9.h"

namespace
{
const float k_two_pi = 6.2831855f;
const float k_degrees_to_radians = 0.017453292f;
// Has to match what Render_DX9 writes into each vertex: a position, a packed colour and one pair
// of texture coordinates.
const int k_vertex_format = PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1;

// Texts that would otherwise repeat for every slot and frame are logged only this often per run.
const int k_log_limit = 3;
// These counters are shared by all particle systems, so the limit holds for the run and not for
// each system.
int g_no_spread_reports = 0;
int g_time_counter_reports = 0;
int g_blend_kind_reports = 0;

// Source and destination factors of the blend kinds 0-5.
const int k_blend_kinds[6][2] = {
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_ONE},          {PLAT_BLEND_DESTCOLOR, PLAT_BLEND_ONE},
    {PLAT_BLEND_INVDESTCOLOR, PLAT_BLEND_SRCCOLOR}, {PLAT_BLEND_ZERO, PLAT_BLEND_INVSRCCOLOR},
    {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCALPHA},  {PLAT_BLEND_SRCALPHASAT, PLAT_BLEND_INVSRCALPHA},
};

float Limit(float value, float low, float high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// Kinds 1 to 3 are sine, cosine and tangent. Kind 4 is the squared sine, from 0 to 1, and kind 5
// its negative, from -1 to 0. The tangent has no bound, so kind 3 can throw a particle far away.
// Other kinds give no offset.
float Wave(char kind, float angle)
{
    switch (kind)
    {
    case 1:
        return sinf(angle);
    case 2:
        return cosf(angle);
    case 3:
        return tanf(angle);
    case 4:
        return sinf(angle) * sinf(angle);
    case 5:
        return -sinf(angle) * sinf(angle);
    default:
        return 0.0f;
    }
}

// Rotates the vector about the origin by speed times t for each angle. The result is written back,
// so calls with successive time steps add up to a continuous turn.
void Turn(_Vector3d* v, const _Vector3d* speeds, float t)
{
    const PlatMatrix rotation = PlatMatrixRotationYawPitchRoll(speeds->x * t, speeds->y * t, speeds->z * t);
    const float in[3] = {v->x, v->y, v->z};
    float out[3];
    PlatMatrixTransformPoint(rotation, in, out, true);
    *v = {out[0], out[1], out[2]};
}
} // namespace

void EngParticlesResetLogLimitsForTests()
{
    g_no_spread_reports = g_time_counter_reports = g_blend_kind_reports = 0;
}

// Nulls the pointers and lets Clear give the other members their empty state.
EngParticles::EngParticles()
{
    m_slots = nullptr;
    m_buffer = nullptr;
    Clear();
}

EngParticles::~EngParticles()
{
    if (m_buffer) DebugError(ENG_FN, "Graphics not destroyed.");
    Destroy(0);
}

// Forgets the slots and the buffer without freeing them, so they must be released first, as
// Destroy does.
void EngParticles::Clear()
{
    m_num_slots = 0;
    memset(&m_parms, 0, sizeof(m_parms));
    m_slots = nullptr;
    m_created = 0;
    m_num_alive = 0;
    m_last_update_time = 0.0f;
    m_last_emission_time = 0.0f;
    m_carry = 0.0f;
    m_previous_emitter = {0, 0, 0};
    m_attract_direction = {0, 0, 0};
    m_attract_step = {0, 0, 0};
    m_buffer = nullptr;
}

// Parameters are copied, so the caller's structure is not needed afterwards, though memory it
// points to, such as the shape points and the texture, must outlive its use here. An existing
// system is replaced only if recreate is set. A missing backend or failed graphics does not fail
// the call; CreateGraphics can be called later.
char EngParticles::Create(EngInt32 numMaxParticles, const _EngParticleSystemParms* parms, char recreate)
{
    if (!parms)
    {
        DebugError(ENG_FN, "No parms");
        return 0;
    }
    if (numMaxParticles <= 0)
    {
        DebugError(ENG_FN, "Bad num max particles [%d]", numMaxParticles);
        return 0;
    }
    if (m_created)
    {
        if (!recreate)
        {
            DebugError(ENG_FN, "System already created");
            return 0;
        }
        Destroy(1);
    }
    // Every slot's bytes must stay addressable in 32 bits.
    if ((EngUInt32)numMaxParticles > 0x7FFFFFFFu / sizeof(_EngParticle))
    {
        DebugError(ENG_FN, "Bad num max particles [%d]", numMaxParticles);
        return 0;
    }
    m_parms = *parms;
    m_num_slots = numMaxParticles;
    // Without this the first particle would be placed on a path from the world's origin to the
    // emitter.
    m_previous_emitter = {m_parms.emitter_x, m_parms.emitter_y, m_parms.emitter_z};
    m_slots = (_EngParticle*)EngMalloc((EngUInt32)(numMaxParticles * sizeof(_EngParticle)), "EngParticles::Create", 1);
    if (!m_slots)
    {
        m_num_slots = 0;
        return 0;
    }
    // Must be set before InitAllParticles, which refuses to run on a system that is not created.
    m_created = 1;
    InitAllParticles();
    UpdateParmFlags();
    if (EngRenderGetBackend()) CreateGraphics();
    return 1;
}

// An age of -1 marks a free slot. Zeroed memory alone would not do, since age 0 means a particle
// just born.
void EngParticles::InitAllParticles()
{
    if (!m_created || !m_slots)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    memset(m_slots, 0, (size_t)m_num_slots * sizeof(_EngParticle));
    for (EngInt32 i = 0; i < m_num_slots; i++)
        m_slots[i].age = -1.0f;
}

// Caches which ranges are in use, so that CreateParticle and UpdateParticle can skip the others.
// Must run again after a range or wave kind in m_parms changes, or the change is ignored.
void EngParticles::UpdateParmFlags()
{
    m_parms.velocity_scale_set = EngMathIsAnyRangeSet(&m_parms.velocity_scale) ? 1 : 0;
    m_parms.acceleration_set = EngMathIsAnyRangeSet(&m_parms.acceleration) ? 1 : 0;
    m_parms.orbit_set = EngMathIsAnyRangeSet(&m_parms.orbit) ? 1 : 0;
    m_parms.quad_spin_set = EngMathIsAnyRangeSet(&m_parms.quad_spin) ? 1 : 0;
    m_parms.heading_spin_set = EngMathIsAnyRangeSet(&m_parms.heading_spin) ? 1 : 0;
    m_parms.wave_set = (m_parms.wave_kind[0] || m_parms.wave_kind[1] || m_parms.wave_kind[2]) ? 1 : 0;
}

// Returns -1 if not created, 0 if no particle is left alive and 1 otherwise. Without initial, mode
// 1 moves particles, mode 0 emits and mode 2 does both. With initial, movement is skipped and
// emission is tried in any mode.
char EngParticles::Update(float time, char initial)
{
    if (!m_created) return -1;
    const float dt = time - m_last_update_time;

    for (int axis = 0; axis < 3; axis++)
    {
        if (m_parms.wave_kind[axis] <= 0) continue;
        float& angle = m_parms.wave_angle[axis];
        angle += m_parms.wave_speed[axis] * dt;
        // Takes off a single turn, which keeps the angle within one circle as long as a step is
        // shorter than a turn: 6.2 plus 0.2 gives 6.4, stored as about 0.117.
        if (angle > k_two_pi) angle -= k_two_pi;
        if (angle < 0.0f) angle += k_two_pi;
    }

    if (!initial && (m_parms.mode == 1 || m_parms.mode == 2))
    {
        m_last_update_time = time;
        int alive = 0;
        // The age test comes first, so free slots are neither updated nor counted.
        for (EngInt32 i = 0; i < m_num_slots; i++)
            if (m_slots[i].age > -1.0f && UpdateParticle(&m_slots[i], dt)) alive++;
        m_num_alive = alive;
        // This return comes before emission: in mode 2 a system with no live particle creates no
        // new one here and needs a call with initial set.
        if (!alive) return 0;
    }

    if (!initial && m_parms.mode != 0 && m_parms.mode != 2) return 1;
    // The interval applies only after an emission at a time above 0, so the first one is not
    // delayed.
    if (m_last_emission_time > 0.0f && time - m_last_emission_time < m_parms.emission_interval) return 1;
    m_last_emission_time = time;
    // The fraction that makes no whole particle is carried over. With a rate of 30, a step of 0.05
    // and no fixed count, the first call gets 1.5, creates 1 and carries 0.5; the next gets 2.0
    // and creates 2.
    float count =
        (float)m_parms.rate * dt + m_carry + (float)(initial ? m_parms.initial_count : m_parms.count_per_emission);
    if (count > (float)m_num_slots) count = (float)m_num_slots;
    // Written as a negated test so that NaN also becomes 0, not just negative counts.
    if (!(count > 0.0f)) count = 0.0f;
    int whole = (int)count;
    m_carry = count - (float)whole;
    if (whole == 0)
    {
        // No particle is born to record the emitter's position, so it is done here; the next path
        // then starts from this point.
        m_previous_emitter = {m_parms.emitter_x, m_parms.emitter_y, m_parms.emitter_z};
        return 1;
    }
    // Stops when the pool is full; particles that found no free slot are dropped, not carried
    // over.
    for (EngInt32 i = 0; i < m_num_slots && whole > 0; i++)
    {
        if (m_slots[i].age > -1.0f) continue;
        CreateParticle(dt, &m_slots[i]);
        whole--;
    }
    return 1;
}

// The checks come before the slot is touched, so a refused particle leaves it free. The divisor
// must be positive because spread offsets are divided by it, and dt because the emitter's velocity
// is.
char EngParticles::CreateParticle(float dt, _EngParticle* p)
{
    if (!p)
    {
        DebugError(ENG_FN, "No EngParticle");
        return 0;
    }
    if (!m_created)
    {
        DebugError(ENG_FN, "Bad Parent");
        return 0;
    }
    if (m_parms.spread_divisor <= 0.0f)
    {
        DebugError(ENG_FN, "Parent spread factor <= 0");
        return 0;
    }
    if (dt <= 0.0f)
    {
        if (g_time_counter_reports < k_log_limit)
        {
            g_time_counter_reports++;
            DebugError(ENG_FN, "time counter<= 0");
        }
        return 0;
    }
    const _EngParticleSystemParms& s = m_parms;

    p->age = 0.0f;
    p->life = EngMiscRandFloatInRange(s.life_min, s.life_max, 0);
    // Keeps the life as drawn; the particle itself uses the limited one.
    m_parms.drawn_life = p->life;
    // The lower limit keeps the rate divisions below from dividing by zero.
    p->life = Limit(p->life, 0.001f, 10000.0f);

    // A reused slot still holds the last particle's values, and the draws below happen only for
    // ranges in use. If velocity_scale is not in use it stays zero, and the particle starts with
    // no velocity.
    p->acceleration = {0, 0, 0};
    p->velocity_scale = {0, 0, 0};
    p->orbit = {0, 0, 0};
    p->heading_spin = {0, 0, 0};
    p->quad_spin = {0, 0, 0};
    if (s.acceleration_set) EngMathSetRandomVectorInRanges(&p->acceleration, &s.acceleration);
    if (s.velocity_scale_set) EngMathSetRandomVectorInRanges(&p->velocity_scale, &s.velocity_scale);
    if (s.orbit_set) EngMathSetRandomVectorInRanges(&p->orbit, &s.orbit);
    if (s.heading_spin_set) EngMathSetRandomVectorInRanges(&p->heading_spin, &s.heading_spin);
    if (s.quad_spin_set) EngMathSetRandomVectorInRanges(&p->quad_spin, &s.quad_spin);

    float start[3], end[3];
    for (int i = 0; i < 3; i++)
    {
        start[i] = s.random_start_colour ? EngMiscRandFloatInRange(s.start_colour[i], s.start_colour_bound[i], 0)
                                         : s.start_colour[i];
        end[i] =
            s.random_end_colour ? EngMiscRandFloatInRange(s.end_colour[i], s.end_colour_bound[i], 0) : s.end_colour[i];
    }
    p->colour = {Limit(start[0], 0, 1), Limit(start[1], 0, 1), Limit(start[2], 0, 1), 1.0f};
    p->plain_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    // Rates are per unit of time, from the limited start to the end as given. Going from 0.2 to
    // 1.0 over a life of 4 gives 0.2.
    p->colour_rate = {(end[0] - p->colour.r) / p->life, (end[1] - p->colour.g) / p->life,
                      (end[2] - p->colour.b) / p->life};

    p->opacity = Limit(s.start_opacity, 0.0f, 1.0f);
    p->opacity_rate = (s.end_opacity - p->opacity) / p->life;
    p->size = Limit(s.start_size, 0.0001f, 10000.0f);
    p->size_rate = (s.end_size - p->size) / p->life;

    // A moving emitter leaves a continuous trail: the particle starts somewhere on
    // the emitter's path over the last dt.
    const _Vector3d emitter = {s.emitter_x, s.emitter_y, s.emitter_z};
    const _Vector3d emitter_velocity = {(emitter.x - m_previous_emitter.x) / dt,
                                        (emitter.y - m_previous_emitter.y) / dt,
                                        (emitter.z - m_previous_emitter.z) / dt};
    // Picks a moment within the step. If the emitter moved from x 0 to 2 in 0.5, its velocity is
    // 4, and u = 0.25 puts the particle at x 1.
    const float u = EngMiscRandFloat(dt, 0);
    p->position = {m_previous_emitter.x + u * emitter_velocity.x, m_previous_emitter.y + u * emitter_velocity.y,
                   m_previous_emitter.z + u * emitter_velocity.z};

    // The spread limits are divided by d before use: limits of -10 and 10 with a divisor of 10
    // give offsets from -1 to 1 in case 0.
    const float d = s.spread_divisor, lo = s.spread_min, hi = s.spread_max;
    switch (s.spread_kind)
    {
    case 0:
        p->position.x += EngMiscRandFloatInRange(lo, hi, 0) / d;
        p->position.y += EngMiscRandFloatInRange(lo, hi, 0) / d;
        p->position.z += EngMiscRandFloatInRange(lo, hi, 0) / d;
        break;
    case 1:
    case 2:
    {
        // Kind 1 draws a radius and so fills a disc; kind 2 uses the full radius and gives a ring.
        // Both lie in the x-y plane.
        const float radius = s.spread_kind == 1 ? EngMiscRandFloat((hi - lo) / d, 0) : (hi - lo) / d;
        const float a = EngMiscRandFloat(k_two_pi, 0);
        p->position.x += radius * cosf(a);
        p->position.y += radius * sinf(a);
        break;
    }
    case 3:
        // Picks one of the four sides, then a place along it, so particles start on the outline of
        // a square.
        switch (rand() % 4)
        {
        case 0:
            p->position.x += lo / d;
            p->position.y += EngMiscRandFloatInRange(lo, hi, 0) / d;
            break;
        case 1:
            p->position.x += hi / d;
            p->position.y += EngMiscRandFloatInRange(lo, hi, 0) / d;
            break;
        case 2:
            p->position.x += EngMiscRandFloatInRange(lo, hi, 0) / d;
            p->position.y += lo / d;
            break;
        default:
            p->position.x += EngMiscRandFloatInRange(lo, hi, 0) / d;
            p->position.y += hi / d;
            break;
        }
        break;
    case 4:
        p->position.x += EngMiscRandFloatInRange(lo, hi, 1) / d;
        break;
    case 5:
        p->position.y += EngMiscRandFloatInRange(lo, hi, 1) / d;
        break;
    case 6:
        p->position.x += EngMiscRandFloatInRange(lo, hi, 1) / d;
        p->position.z += EngMiscRandFloatInRange(lo, hi, 1) / d;
        break;
    case 7:
        p->position.y += EngMiscRandFloatInRange(lo, hi, 1) / d;
        p->position.z += EngMiscRandFloatInRange(lo, hi, 1) / d;
        break;
    case 8:
        // Both ranges must be above 0 because they divide the coordinates below. When the test
        // fails the particle is still created, just without a spread offset.
        if (s.shape_point_count >= 2 && s.shape_points && s.shape_x_range > 0 && s.shape_y_range > 0)
        {
            const _EngParticleShapePoint& point = s.shape_points[rand() % s.shape_point_count];
            // Maps the point into 0 to 1, then onto the spread. With origin 10 and range 100, x 35
            // gives 0.25; with lo -2, hi 2 and d 2 the offset is (0.25 * 4 - 2) / 2 = -0.5.
            const float fx = (float)(point.x - s.shape_x_origin) / (float)s.shape_x_range;
            const float fy = (float)(point.y - s.shape_y_origin) / (float)s.shape_y_range;
            p->position.x += (fx * (hi - lo) + lo) / d;
            p->position.y += (fy * (hi - lo) + lo) / d;
        }
        else if (g_no_spread_reports < k_log_limit)
        {
            g_no_spread_reports++;
            DebugError(ENG_FN, "No spread entries");
        }
        break;
    default:
        break;
    }

    m_previous_emitter = emitter;

    // The cone opens along x: b is the tilt away from that axis, turned from degrees to radians,
    // and a the direction around it. With b at 0 the whole speed lies on x, at 90 degrees it is
    // split between y and z. Each axis is then multiplied by its drawn velocity scale.
    const float a = EngMiscRandFloat(k_two_pi, 0);
    const float b = EngMiscRandFloat(s.cone_angle, 0) * k_degrees_to_radians;
    const float speed = Limit(s.speed, 0.001f, 10000.0f);
    p->velocity = {cosf(b) * p->velocity_scale.x * speed, cosf(a) * sinf(b) * p->velocity_scale.y * speed,
                   sinf(a) * sinf(b) * p->velocity_scale.z * speed};

    p->attraction = EngMiscRandFloatInRange(s.attraction_min, s.attraction_max, 0);

    // The wave shifts only the place of birth. Update advances its angle, so particles born one
    // after another trace the wave.
    if (s.wave_set)
    {
        float* axes[3] = {&p->position.x, &p->position.y, &p->position.z};
        for (int i = 0; i < 3; i++)
            if (s.wave_kind[i] >= 1 && s.wave_kind[i] <= 5)
                *axes[i] += s.wave_amplitude[i] * Wave(s.wave_kind[i], s.wave_angle[i]);
    }

    // Copied after the spread and wave offsets, so the first stored step does not include them.
    p->previous_position = p->position;
    p->fade_in = s.fade_in;
    p->fade_in_timer = 0.0f;
    return 1;
}

// Returns 1 while the particle lives. At the end of its life it frees the slot by setting the age
// to -1 and returns 0.
char EngParticles::UpdateParticle(_EngParticle* p, float dt)
{
    if (!m_created || !p)
    {
        DebugError(ENG_FN, "Bad Parent");
        return 0;
    }
    p->age += dt;
    if (p->age >= p->life)
    {
        p->age = -1.0f;
        return 0;
    }
    p->previous_position = p->position;
    // The position moves with the old velocity before acceleration changes it. From rest, with
    // acceleration 10 and steps of 0.1, the first step moves nothing and the second moves 0.1;
    // swapping the two blocks would change each path.
    p->position.x += p->velocity.x * dt;
    p->position.y += p->velocity.y * dt;
    p->position.z += p->velocity.z * dt;
    p->velocity.x += p->acceleration.x * dt;
    p->velocity.y += p->acceleration.y * dt;
    p->velocity.z += p->acceleration.z * dt;

    if (m_parms.attraction_on)
    {
        // An axis that is switched off adds no pull. The direction is normalised, so the pull
        // depends on the particle's attraction and not on its distance. Both members are scratch
        // space, overwritten for each particle.
        m_attract_direction = {m_parms.attract_x ? m_parms.emitter_x - p->position.x : 0.0f,
                               m_parms.attract_y ? m_parms.emitter_y - p->position.y : 0.0f,
                               m_parms.attract_z ? m_parms.emitter_z - p->position.z : 0.0f};
        EngMathNormaliseVector(&m_attract_direction);
        m_attract_step = {m_attract_direction.x * dt * p->attraction, m_attract_direction.y * dt * p->attraction,
                          m_attract_direction.z * dt * p->attraction};
        p->velocity.x += m_attract_step.x;
        p->velocity.y += m_attract_step.y;
        p->velocity.z += m_attract_step.z;
    }
    // Turns the position itself, so the particle circles the origin of the coordinates, not the
    // emitter.
    if (m_parms.orbit_set) Turn(&p->position, &p->orbit, dt);
    if (m_parms.heading_spin_set) Turn(&p->velocity, &p->heading_spin, dt);

    p->colour.r += p->colour_rate.r * dt;
    p->colour.g += p->colour_rate.g * dt;
    p->colour.b += p->colour_rate.b * dt;
    p->size += p->size_rate * dt;

    // During fade-in the opacity equals the time since birth, so it takes start_opacity units of
    // time. With start 0.5, end 0 and life 2.5 it reaches 0.5 at age 0.5, and the new rate is -0.5
    // / 2 = -0.25 for the remaining life.
    if (p->fade_in)
    {
        p->fade_in_timer += dt;
        p->opacity = p->fade_in_timer;
        if (p->fade_in_timer >= m_parms.start_opacity)
        {
            p->fade_in = 0;
            if (p->life > p->age) p->opacity_rate = (m_parms.end_opacity - p->opacity) / (p->life - p->age);
        }
    }
    else
        p->opacity += p->opacity_rate * dt;
    p->colour.a = p->opacity;
    p->plain_colour.a = p->opacity;

    if (p->colour.r < 0.0f) p->colour.r = 0.0f;
    if (p->colour.g < 0.0f) p->colour.g = 0.0f;
    if (p->colour.b < 0.0f) p->colour.b = 0.0f;
    if (p->colour.a < 0.0f) p->colour.a = 0.0f;
    return 1;
}

// Remembers the depth, lighting and two-sided settings it changes and restores just those.
// Blending is switched off at the end whatever it was before. Returns 1 even if the renderer kind
// is not Direct3D 9 and nothing was drawn.
char EngParticles::Render()
{
    if (!eng_main_device || !m_created) return 0;
    EngDevice* device = eng_main_device;
    // The suspend call is skipped when depth testing is to be kept, so the buffer is resumed later
    // only if it was suspended here.
    const bool depth_suspended = !m_parms.keep_depth_test && device->SuspendZBufferIfOn();
    const bool lighting_was_on = device->TurnOffLightingIfOn();
    const char two_sided = device->AreTwoSidedPolygonsShown() ? 1 : 0;
    const char wanted_two_sided = m_parms.two_sided ? 1 : 0;
    if (two_sided != wanted_two_sided) device->ShowTwoSidedPolygons(wanted_two_sided);
    const int kind = m_parms.blend_kind;
    if (kind >= 0 && kind <= 5)
        device->EnableBlending(k_blend_kinds[kind][0], k_blend_kinds[kind][1]);
    else if (g_blend_kind_reports < k_log_limit)
    {
        // The device reports the invalid type; once is enough for a run, not every frame.
        g_blend_kind_reports++;
        device->EnableBlendingType(99);
    }
    if (EngRenderIsDX9()) Render_DX9();
    if (two_sided != wanted_two_sided) device->ShowTwoSidedPolygons(two_sided);
    device->DisableBlending();
    if (depth_suspended) device->ResumeZBuffer();
    if (lighting_was_on) device->TurnOnLighting();
    return 1;
}

// Builds each quad in the x-y plane around the particle's position. Slots are drawn in array
// order, without sorting by depth.
void EngParticles::Render_DX9()
{
    if (!m_buffer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    EngTexture* texture = m_parms.texture;
    if (texture) texture->SetDx9D3dDeviceTextureToTexture();
    const bool keep_depth = m_parms.keep_depth_test != 0;
    for (EngInt32 i = 0; i < m_num_slots; i++)
    {
        const _EngParticle& p = m_slots[i];
        if (!(p.age > -1.0f)) continue;
        const float h = p.size / 2.0f;
        const float x = p.position.x, y = p.position.y, z = p.position.z;
        // Strip order: the middle two corners swap with the depth-test setting,
        // which turns the quad's winding to match how it is drawn.
        const float corners[4][5] = {
            {x - h, y + h, z, 1, 0},
            {keep_depth ? x + h : x - h, keep_depth ? y + h : y - h, z, keep_depth ? 0.0f : 1.0f,
             keep_depth ? 0.0f : 1.0f},
            {keep_depth ? x - h : x + h, keep_depth ? y - h : y + h, z, keep_depth ? 1.0f : 0.0f,
             keep_depth ? 1.0f : 0.0f},
            {x + h, y - h, z, 0, 1},
        };
        EngUInt32 colour;
        // Kind 1 blends with the destination colour as source factor, which ignores source alpha.
        // The opacity is multiplied into the colour instead, or fading would not show.
        if (m_parms.blend_kind == 1)
            colour = EngVertexBufferDX9_ColourToARGB(p.colour.r * p.opacity, p.colour.g * p.opacity,
                                                     p.colour.b * p.opacity, p.opacity);
        else if (m_parms.use_colour)
            colour = EngVertexBufferDX9_ColourToARGB(p.colour.r, p.colour.g, p.colour.b, p.opacity);
        else
            colour = EngVertexBufferDX9_ColourToARGB(p.plain_colour.r, p.plain_colour.g, p.plain_colour.b, p.opacity);
        // Uses speed times age, the full angle since birth, because the corners are rebuilt
        // unturned on each draw. Filled only if quad spin is in use, and read under the same
        // condition.
        PlatMatrix spin;
        if (m_parms.quad_spin_set)
            spin = PlatMatrixRotationYawPitchRoll(p.quad_spin.x * p.age, p.quad_spin.y * p.age, p.quad_spin.z * p.age);
        for (int c = 0; c < 4; c++)
        {
            PlatVertex& v = m_buffer[c];
            v.x = corners[c][0];
            v.y = corners[c][1];
            v.z = corners[c][2];
            v.u = corners[c][3];
            v.v = corners[c][4];
            v.diffuse = colour;
            if (m_parms.quad_spin_set)
            {
                // Rotates the corner relative to the quad's centre and adds the centre back;
                // turning the corner itself would swing the quad around the origin.
                const float offset[3] = {v.x - x, v.y - y, v.z - z};
                float turned[3];
                PlatMatrixTransformPoint(spin, offset, turned, true);
                v.x = x + turned[0];
                v.y = y + turned[1];
                v.z = z + turned[2];
            }
        }
        // Four strip vertices make two triangles. The buffer holds a single quad, so each particle
        // needs its own draw call before the next overwrites it.
        backend->DrawPrimitive(PLAT_PRIMITIVE_TRIANGLE_STRIP, 2, m_buffer, k_vertex_format);
    }
    // Unbinds the texture so that later untextured drawing does not pick it up.
    if (texture) backend->SetTexture(0);
}

// Needs a slot count, so it fails before Create. Other renderer kinds need no buffer and succeed
// at once. An existing buffer is reported and replaced, so it does not leak.
char EngParticles::CreateGraphics()
{
    if (m_num_slots <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!EngRenderIsDX9()) return 1;
    if (!EngRenderGetBackend()) return 0;
    if (m_buffer)
    {
        DebugError(ENG_FN, "buffer already exists.");
        DestroyGraphics();
    }
    m_buffer = (PlatVertex*)EngMalloc(4 * sizeof(PlatVertex), "EngParticles::CreateGraphics", 1);
    if (!m_buffer) return 0;
    // Render_DX9 does not write this member, so it is set once here.
    for (int i = 0; i < 4; i++)
        m_buffer[i].rhw = 1.0f;
    return 1;
}

// Nulling the pointer matters: CreateGraphics, Render_DX9 and the destructor use it to tell
// whether a buffer exists.
void EngParticles::DestroyGraphics()
{
    EngFree(m_buffer, 0, ENG_FN);
    m_buffer = nullptr;
}

// Frees the slots and the buffer, then clears the parameters too, so the system needs a new Create
// before further use. Passing 0 while a buffer is held logs an error.
void EngParticles::Destroy(char releaseGraphics)
{
    if (!m_created && m_slots) DebugError(ENG_FN, "EngParticles exist, but not created");
    EngFree(m_slots, 0, ENG_FN);
    m_slots = nullptr;
    if (m_buffer)
    {
        if (releaseGraphics)
            DestroyGraphics();
        else
        {
            // The buffer belongs to the device; forgetting it leaves it to the device's release.
            DebugError(ENG_FN, "Vertex buffer was not released.");
            DestroyGraphics();
        }
    }
    Clear();
}
