#pragma once
// A particle system of a fixed number of slots: an emitter releases particles
// in bursts and at a steady rate; each lives a random time, starts at a point
// of a spread shape round the emitter, flies off inside a cone, can be pulled
// toward the emitter, turned about the origin, accelerated, and changes colour,
// opacity and size linearly over its life. Particles are drawn as square quads
// in the world's x-y plane, one draw each, with one of six blend kinds.
#include "EngMath.h"
#include "EngTypes.h"
#include "PlatRender.h"

class EngTexture;

// A point of the shape that spread kind 8 starts particles on.
struct _EngParticleShapePoint
{
    EngInt32 x, y;
};

// The caller's description of a system. The system writes into its own copy
// only the fields marked "set by the system".
struct _EngParticleSystemParms
{
    EngInt32 initial_count;      // released by the first update with the initial flag
    EngInt32 count_per_emission; // released at each later emission
    char mode;                   // 0 release only, 1 move only, 2 move and release
    EngTexture* texture;         // null leaves the device's texture unchanged
    char use_colour;             // zero: white with the particle's opacity
    char fade_in;                // opacity rises from 0 at 1 per second to the start opacity
    char blend_kind;             // 0-5
    EngUInt32 rate;              // particles per second added to every emission
    float emission_interval;     // seconds between emissions
    float life_min, life_max;
    float drawn_life; // set by the system: the base life last drawn
    float speed;      // multiplier of the start velocity, 0.001..10000
    char attraction_on;
    EngInt32 attract_x, attract_y, attract_z; // axes the attraction acts on
    float attraction_min, attraction_max;     // negative strengths push away
    float start_colour[3];
    float end_colour[3];
    float start_colour_bound[3]; // other end of the start-colour ranges
    float end_colour_bound[3];   // other end of the end-colour ranges
    EngInt32 random_start_colour;
    EngInt32 random_end_colour;
    float start_opacity, end_opacity;
    float start_size, end_size; // quad edge lengths
    char spread_kind;           // 0-8
    float spread_divisor;       // > 0; every spread offset is divided by it
    float spread_min, spread_max;
    float cone_angle; // degrees off the x axis
    float emitter_x, emitter_y, emitter_z;
    char velocity_scale_set; // set by the system
    _EngRange3d velocity_scale;
    char acceleration_set; // set by the system
    _EngRange3d acceleration;
    char orbit_set;           // set by the system
    _EngRange3d orbit;        // radians per second about the origin
    char quad_spin_set;       // set by the system
    _EngRange3d quad_spin;    // radians per second about the quad's centre
    char heading_spin_set;    // set by the system
    _EngRange3d heading_spin; // radians per second turning the velocity
    char wave_set;            // set by the system: any wave kind is nonzero
    char wave_kind[3];        // 0 none, 1 sine, 2 cosine, 3 tangent, 4 sine squared, 5 minus sine squared
    float wave_speed[3];      // radians per second
    float wave_amplitude[3];
    float wave_angle[3];  // advanced and kept in [0, 2 pi] by the system
    char keep_depth_test; // zero: the depth test is suspended while drawing
    char two_sided;
    EngInt32 shape_point_count;
    const _EngParticleShapePoint* shape_points; // not owned
    EngInt32 shape_x_origin, shape_x_range, shape_y_origin, shape_y_range;
};

struct _EngParticle
{
    _Vector3d previous_position;
    _Vector3d position;
    _Vector3d velocity;
    _Vector3d acceleration;
    _Vector3d velocity_scale;
    _ColourRGBA colour;
    _ColourRGBA plain_colour; // white and the opacity
    _ColourRGB colour_rate;   // per second
    char fade_in;
    float fade_in_timer;
    float opacity;
    float opacity_rate; // per second
    float size;
    float size_rate; // per second
    float age;       // -1: a free slot
    float life;
    float attraction;
    _Vector3d orbit;
    _Vector3d heading_spin;
    _Vector3d quad_spin;
};

class EngParticles
{
  public:
    EngParticles();
    ~EngParticles();
    EngParticles(const EngParticles&) = delete;
    EngParticles& operator=(const EngParticles&) = delete;

    char Create(EngInt32 numMaxParticles, const _EngParticleSystemParms* parms, char recreate);
    // -1 when not created; 0 when moving left no particle alive; 1 otherwise.
    char Update(float time, char initial);
    char Render();
    char CreateGraphics();
    void DestroyGraphics();
    void Destroy(char releaseGraphics);
    char CreateParticle(float dt, _EngParticle* p);
    char UpdateParticle(_EngParticle* p, float dt);

    char IsCreated() const { return m_created; }
    EngInt32 GetNumSlots() const { return m_num_slots; }
    _EngParticle* GetSlots() { return m_slots; }
    _EngParticleSystemParms* GetParms() { return &m_parms; }
    EngInt32 GetNumAlive() const { return m_num_alive; }
    float GetLastUpdateTime() const { return m_last_update_time; }
    float GetCarry() const { return m_carry; }
    bool HasGraphics() const { return m_buffer != nullptr; }

  private:
    void InitAllParticles();
    void UpdateParmFlags();
    void Clear();
    void Render_DX9();

    EngInt32 m_num_slots;
    _EngParticleSystemParms m_parms;
    _EngParticle* m_slots; // owned
    char m_created;
    EngInt32 m_num_alive;
    float m_last_update_time;
    float m_last_emission_time;
    float m_carry; // the fraction of a particle not yet released
    _Vector3d m_previous_emitter;
    _Vector3d m_attract_direction;
    _Vector3d m_attract_step;
    PlatVertex* m_buffer; // owned: the four vertices of one quad
};

// Test support: the texts logged a limited number of times per run may be logged again.
void EngParticlesResetLogLimitsForTests();
