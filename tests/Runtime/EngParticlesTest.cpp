// Particle systems on the null back-end: releasing, creating and moving
// particles with a seeded generator and times the test gives, and what a
// render sends to the device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawTestSupport.h"
#include "EngParticles.h"

namespace
{
// Each test adjusts the shared parms, hands them to Create, drives the system with Update(time,
// burst) and then reads the slots, or the calls and vertices that the null device recorded. A
// burst argument of 1 releases initial_count particles; 0 runs an ordinary step, which moves
// particles and may emit more. Times are absolute, so a step is the difference from the last
// update time, and a burst leaves that time at 0.
class ParticlesTest : public DrawTest
{
  protected:
    // The zeroed parms leave waves, orbit, acceleration, attraction and fading off, so a test
    // switches on just what it checks. Equal minimum and maximum values take the randomness out of
    // a range.
    void SetUp() override
    {
        DrawTest::SetUp();
        // Several tests expect exactly three copies of a repeated message, so the limiter has to
        // start fresh whatever ran before.
        EngParticlesResetLogLimitsForTests();
        srand(7);
        memset(&parms, 0, sizeof(parms));
        parms.mode = 2;
        // 100 seconds outlasts the times used here, so particles die only in tests that shorten
        // their life.
        parms.life_min = parms.life_max = 100.0f;
        parms.speed = 1.0f;
        parms.start_opacity = parms.end_opacity = 1.0f;
        parms.start_size = parms.end_size = 1.0f;
        parms.spread_divisor = 1.0f;
        parms.spread_kind = 9; // no spread: particles start on the emitter's trail
        parms.keep_depth_test = 1;
    }
    void TearDown() override
    {
        // The system goes before the base fixture's teardown, while the device is still there to
        // release its vertex buffer. A system that is dropped without Destroy logs complaints, as
        // the last test shows.
        system.Destroy(1);
        DrawTest::TearDown();
    }

    // Counts occupied slots: a free slot has an age of -1 or less, while a particle just released
    // at age 0 already counts.
    int Alive()
    {
        int alive = 0;
        for (int i = 0; i < system.GetNumSlots(); i++)
            alive += system.GetSlots()[i].age > -1.0f;
        return alive;
    }

    _EngParticleSystemParms parms;
    EngParticles system;
};
} // namespace

TEST_F(ParticlesTest, ReleaseCountKeepsItsFractionForTheNextEmission)
{
    // Mode 0 never moves particles, so the last update time stays 0 and dt is the caller's time.
    parms.mode = 0;
    parms.rate = 27;
    ASSERT_EQ(1, system.Create(20, &parms, 0));
    // Mode 0 emits on a plain step without an earlier burst and still returns 1; in mode 2 the
    // same call would end the effect.
    EXPECT_EQ(1, system.Update(0.1f, 0)); // 27 x 0.1 = 2.7
    EXPECT_EQ(2, Alive());
    EXPECT_NEAR(0.7f, system.GetCarry(), 1e-4f);
    EXPECT_EQ(0.0f, system.GetLastUpdateTime());
    // The step is the full 0.2, not 0.1, because the last update time is still 0. Six more
    // particles join the first two, which makes 8.
    EXPECT_EQ(1, system.Update(0.2f, 0)); // 27 x 0.2 + 0.7 = 6.1
    EXPECT_EQ(8, Alive());
    EXPECT_NEAR(0.1f, system.GetCarry(), 1e-4f);
    EXPECT_EQ(0.0f, system.GetLastUpdateTime());
}

TEST_F(ParticlesTest, ReleasesOnlyIntoFreeSlotsAndDropsTheExcess)
{
    parms.initial_count = 3;
    parms.count_per_emission = 3;
    ASSERT_EQ(1, system.Create(4, &parms, 0));
    EXPECT_EQ(1, system.Update(0.1f, 1));
    EXPECT_EQ(3, Alive());
    // Three are due but one of the four slots is free, so one is released and the other two are
    // forgotten instead of being carried over.
    EXPECT_EQ(1, system.Update(0.2f, 0));
    EXPECT_EQ(4, Alive());
    EXPECT_EQ(0.0f, system.GetCarry());
    // A burst larger than the slots is cut to the slot count, with nothing carried.
    EngParticles big;
    parms.initial_count = 10;
    ASSERT_EQ(1, big.Create(4, &parms, 0));
    big.Update(0.1f, 1);
    EXPECT_EQ(0.0f, big.GetCarry());
    // TearDown destroys only the fixture's own system, so this local one has to be destroyed by
    // hand.
    big.Destroy(1);
}

TEST_F(ParticlesTest, EmissionIntervalGatesReleases)
{
    struct Case
    {
        float interval;
        // With interval 0 each of the three updates releases one particle. With 0.25 the update at
        // 0.2 comes too early and the one at 0.4 releases, giving 2.
        int alive_after_three;
    } cases[] = {{0.0f, 3}, {0.25f, 2}};
    for (const Case& c : cases)
    {
        parms.initial_count = 1;
        parms.count_per_emission = 1;
        parms.emission_interval = c.interval;
        // The last argument 1 lets Create replace the system left by the previous pass; with 0 it
        // would be refused as already created.
        ASSERT_EQ(1, system.Create(10, &parms, 1));
        system.Update(0.1f, 1);
        system.Update(0.2f, 0); // 0.1 after the burst
        system.Update(0.4f, 0); // 0.3 after it
        EXPECT_EQ(c.alive_after_three, Alive()) << c.interval;
    }
}

TEST_F(ParticlesTest, MovingBeforeTheBurstEndsTheEffect)
{
    parms.count_per_emission = 5;
    // -1 means there is no system at all, as distinct from 0, which means the effect has ended.
    EXPECT_EQ(-1, system.Update(0.1f, 0));
    ASSERT_EQ(1, system.Create(10, &parms, 0));
    // Moving finds nothing alive and ends the effect before the five due particles are released,
    // yet the last update time still advances.
    EXPECT_EQ(0, system.Update(0.1f, 0));
    EXPECT_EQ(0, Alive());
    EXPECT_EQ(0.1f, system.GetLastUpdateTime());

    // Particles that die end it too, once moving finds none alive.
    parms.initial_count = 2;
    // No further emission, so that new particles cannot keep the effect going once the first two
    // die.
    parms.count_per_emission = 0;
    parms.life_min = parms.life_max = 0.5f;
    ASSERT_EQ(1, system.Create(10, &parms, 1));
    EXPECT_EQ(1, system.Update(0.1f, 1));
    // The first move counts from time 0, so the age is 0.3 here and 0.6 at the next call, which is
    // past the life of 0.5.
    EXPECT_EQ(1, system.Update(0.3f, 0));
    EXPECT_EQ(0, system.Update(0.6f, 0));
}

TEST_F(ParticlesTest, CreateRefusesWithItsTexts)
{
    EXPECT_EQ(0, system.Create(10, nullptr, 0));
    EXPECT_TRUE(DrawLogHas("No parms"));
    EXPECT_EQ(0, system.Create(0, &parms, 0));
    EXPECT_TRUE(DrawLogHas("Bad num max particles [0]"));
    EXPECT_EQ(0, system.Create(-3, &parms, 0));
    EXPECT_TRUE(DrawLogHas("Bad num max particles [-3]"));
    EXPECT_FALSE(system.IsCreated());

    ASSERT_EQ(1, system.Create(10, &parms, 0));
    EXPECT_TRUE(system.HasGraphics());
    // A refused Create leaves the existing system untouched: it still has its 10 slots afterwards.
    EXPECT_EQ(0, system.Create(5, &parms, 0));
    EXPECT_TRUE(DrawLogHas("System already created"));
    EXPECT_EQ(10, system.GetNumSlots());
    EXPECT_EQ(1, system.Create(5, &parms, 1));
    EXPECT_EQ(5, system.GetNumSlots());

    // The system's own flags are worked out from the ranges and waves it was given.
    parms.orbit = {0, 0, 0, 0, 1, 2};
    // Ranges are minimum and maximum pairs for x, y and z in turn. Here x runs from 1 down to 0,
    // which does not count as a range, while the orbit's 1 to 2 on z is enough to set its flag.
    parms.acceleration = {1, 0, 0, 0, 0, 0}; // min above max: not set
    // A wave on a single axis is enough to set wave_set.
    parms.wave_kind[2] = 1;
    ASSERT_EQ(1, system.Create(5, &parms, 1));
    EXPECT_EQ(1, system.GetParms()->orbit_set);
    EXPECT_EQ(0, system.GetParms()->acceleration_set);
    EXPECT_EQ(1, system.GetParms()->wave_set);
}

TEST_F(ParticlesTest, CreateParticleFailuresAreLoggedAndRepeatsLimited)
{
    _EngParticle particle;
    // The particle may stay uninitialised, as the call is refused for want of a created system.
    EXPECT_EQ(0, system.CreateParticle(0.1f, &particle));
    EXPECT_TRUE(DrawLogHas("Bad Parent"));
    ASSERT_EQ(1, system.Create(10, &parms, 0));
    EXPECT_EQ(0, system.CreateParticle(0.1f, nullptr));
    EXPECT_TRUE(DrawLogHas("No EngParticle"));

    // An update at time 0 has no time step: no slot can start, and the text is
    // not logged for every slot and every frame.
    parms.initial_count = 10;
    parms.count_per_emission = 10;
    ASSERT_EQ(1, system.Create(10, &parms, 1));
    // Five bursts of ten could log the text up to fifty times; the limit keeps three.
    for (int i = 0; i < 5; i++)
        system.Update(0.0f, 1);
    EXPECT_EQ(0, Alive());
    EXPECT_EQ(3, DrawLogCount("time counter<= 0"));

    // The spread offsets are divided by this value, so zero has to be refused before a particle is
    // placed.
    parms.spread_divisor = 0.0f;
    ASSERT_EQ(1, system.Create(10, &parms, 1));
    EXPECT_EQ(0, system.CreateParticle(0.1f, &system.GetSlots()[0]));
    EXPECT_TRUE(DrawLogHas("Parent spread factor <= 0"));
}

TEST_F(ParticlesTest, SpreadKindsPlaceParticlesInTheirShapes)
{
    // Dividing by d turns the range 2..6 into offsets of 1..3, and the radius (6 - 2) / 2 into 2.
    const float lo = 2.0f, hi = 6.0f, d = 2.0f; // offsets within 1..3
    for (int kind = 0; kind <= 7; kind++)
    {
        parms.spread_kind = (char)kind;
        parms.spread_min = lo;
        parms.spread_max = hi;
        parms.spread_divisor = d;
        parms.initial_count = 40;
        parms.emitter_x = 10.0f;
        parms.emitter_y = 20.0f;
        parms.emitter_z = 30.0f;
        ASSERT_EQ(1, system.Create(40, &parms, 1));
        system.Update(0.1f, 1);
        // The checks below read all 40 slots, so each must hold a live particle.
        ASSERT_EQ(40, Alive());
        for (int i = 0; i < 40; i++)
        {
            const _Vector3d& p = system.GetSlots()[i].position;
            // Subtracting the emitter leaves the bare spread offset. The three coordinates differ,
            // so a mixed-up axis would show.
            const float dx = p.x - 10.0f, dy = p.y - 20.0f, dz = p.z - 30.0f;
            const float radius = sqrtf(dx * dx + dy * dy);
            SCOPED_TRACE(testing::Message() << "kind " << kind << " offset " << dx << ", " << dy << ", " << dz);
            // The small margin absorbs the rounding from adding the emitter position and
            // subtracting it again.
            auto in = [&](float v) { return v >= lo / d - 1e-4f && v < hi / d + 1e-4f; };
            switch (kind)
            {
            case 0:
                EXPECT_TRUE(in(dx) && in(dy) && in(dz));
                break;
            case 1:
                // A filled disc in the x-y plane: any radius up to 2, centred on the emitter.
                EXPECT_TRUE(radius < (hi - lo) / d + 1e-4f && dz == 0.0f);
                break;
            case 2:
                // Just the rim of that disc: the radius is 2 for each particle.
                EXPECT_TRUE(fabsf(radius - (hi - lo) / d) < 1e-4f && dz == 0.0f);
                break;
            case 3:
                // The outline of a square from 1 to 3 on both axes: one coordinate lies on an edge
                // and the other anywhere between. It is offset from the emitter, not centred on
                // it.
                EXPECT_TRUE(((fabsf(dx - lo / d) < 1e-4f || fabsf(dx - hi / d) < 1e-4f) && in(dy)) ||
                            ((fabsf(dy - lo / d) < 1e-4f || fabsf(dy - hi / d) < 1e-4f) && in(dx)));
                EXPECT_EQ(0.0f, dz);
                break;
            case 4:
                // Kinds 4 to 7 may fall on either side of the emitter, hence fabsf: offsets lie in
                // -3..-1 or 1..3 on the axes used and are exactly 0 on the others.
                EXPECT_TRUE(in(fabsf(dx)) && dy == 0.0f && dz == 0.0f);
                break;
            case 5:
                EXPECT_TRUE(in(fabsf(dy)) && dx == 0.0f && dz == 0.0f);
                break;
            case 6:
                EXPECT_TRUE(in(fabsf(dx)) && dy == 0.0f && in(fabsf(dz)));
                break;
            case 7:
                EXPECT_TRUE(dx == 0.0f && in(fabsf(dy)) && in(fabsf(dz)));
                break;
            }
        }
    }
}

TEST_F(ParticlesTest, ShapeSpreadNeedsTwoPointsElseStartsOnTheTrail)
{
    const _EngParticleShapePoint points[2] = {{0, 0}, {10, 20}};
    parms.spread_kind = 8;
    parms.spread_min = 1.0f;
    parms.spread_max = 3.0f;
    parms.shape_points = points;
    // A point's coordinate divided by its axis range gives its place between the spread minimum
    // and maximum: x 10 of 10 gives 3, and with the emitter at 5 the particle starts at 8.
    parms.shape_x_range = 10;
    parms.shape_y_range = 20;
    parms.shape_point_count = 2;
    parms.initial_count = 20;
    parms.emitter_x = 5.0f;
    ASSERT_EQ(1, system.Create(20, &parms, 0));
    system.Update(0.1f, 1);
    for (int i = 0; i < 20; i++)
    {
        // Point (0, 0) maps to min, point (10, 20) to max on both axes.
        const _Vector3d& p = system.GetSlots()[i].position;
        EXPECT_TRUE((p.x == 6.0f && p.y == 1.0f) || (p.x == 8.0f && p.y == 3.0f)) << p.x << ", " << p.y;
    }

    // One point is too few for a shape. The particles are still released, but without a spread
    // offset.
    parms.shape_point_count = 1;
    parms.emitter_x = 1.0f;
    parms.emitter_y = 2.0f;
    parms.emitter_z = 3.0f;
    ASSERT_EQ(1, system.Create(20, &parms, 1));
    for (float t = 0.1f; t < 0.5f; t += 0.1f)
        system.Update(t, 1);
    EXPECT_EQ(3, DrawLogCount("No spread entries"));
    for (int i = 0; i < 20; i++)
    {
        const _Vector3d& p = system.GetSlots()[i].position;
        // The emitter has not moved since Create, so its trail is a single point and exact
        // comparison works.
        EXPECT_EQ(1.0f, p.x);
        EXPECT_EQ(2.0f, p.y);
        EXPECT_EQ(3.0f, p.z);
    }
}

TEST_F(ParticlesTest, MovingEmitterLeavesATrailAndDirectionsStayInTheCone)
{
    parms.initial_count = 30;
    parms.velocity_scale = {1, 1, 1, 1, 1, 1};
    parms.speed = 2.0f;
    parms.cone_angle = 30.0f;
    ASSERT_EQ(1, system.Create(30, &parms, 0));
    // Changed through GetParms after Create, so the system still remembers x = 0 as the previous
    // position and has a path from 0 to 4 to release along.
    system.GetParms()->emitter_x = 4.0f; // moved since creation
    system.Update(0.5f, 1);
    for (int i = 0; i < 30; i++)
    {
        const _EngParticle& p = system.GetSlots()[i];
        // The first of the burst starts on the path; the emitter has then caught up.
        if (i == 0)
            EXPECT_TRUE(p.position.x >= 0.0f && p.position.x < 4.0f) << p.position.x;
        else
            EXPECT_EQ(4.0f, p.position.x);
        const float length =
            sqrtf(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y + p.velocity.z * p.velocity.z);
        EXPECT_NEAR(2.0f, length, 1e-4f);
        // The cone opens around +x, and cone_angle is measured from that axis to its side: x over
        // length must be at least cos 30 degrees, about 0.866.
        EXPECT_GE(p.velocity.x / length, cosf(30.0f * 0.017453292f) - 1e-5f);
    }
}

TEST_F(ParticlesTest, FadeInReachesTheStartOpacityThenFadesToTheEnd)
{
    parms.fade_in = 1;
    parms.start_opacity = 0.5f;
    parms.end_opacity = 0.0f;
    parms.life_min = parms.life_max = 2.0f;
    parms.initial_count = 1;
    ASSERT_EQ(1, system.Create(1, &parms, 0));
    system.Update(0.1f, 1);
    // The reference stays usable because the system is not created again in this test.
    const _EngParticle& p = system.GetSlots()[0];
    // The first move's step runs from time 0: the age is the caller's time.
    struct Step
    {
        // While fading in, opacity equals age until it reaches 0.5 at 0.5 seconds. The remaining
        // 1.5 seconds take it down to 0, a third per second: at 1.25 it has lost 0.75 / 3 and
        // stands at 0.25.
        float time, opacity;
    } steps[] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {1.25f, 0.25f}, {1.75f, 1.0f / 12.0f}};
    for (const Step& s : steps)
    {
        system.Update(s.time, 0);
        EXPECT_NEAR(s.opacity, p.opacity, 1e-4f) << s.time;
        EXPECT_EQ(p.opacity, p.colour.a);
        EXPECT_EQ(p.opacity, p.plain_colour.a);
    }
    // A particle dies when its age reaches its life, not just when it passes it.
    EXPECT_EQ(0, system.Update(2.0f, 0));
}

TEST_F(ParticlesTest, MovingAppliesAccelerationAttractionOrbitAndColourRates)
{
    parms.initial_count = 1;
    parms.acceleration = {0, 0, 0, 0, 2, 2};            // z only
    parms.orbit = {0, 0, 0, 0, 1.5707964f, 1.5707964f}; // roll: a quarter turn a second about z
    parms.start_colour[0] = 1.0f;
    parms.end_colour[0] = 0.0f;
    parms.life_min = parms.life_max = 4.0f;
    parms.emitter_x = 1.0f;
    ASSERT_EQ(1, system.Create(1, &parms, 0));
    system.Update(0.5f, 1);
    // The step is a whole second, counted from time 0 and not from the burst at 0.5; the expected
    // values below rest on that.
    system.Update(1.0f, 0);
    const _EngParticle& p = system.GetSlots()[0];
    // (1, 0, 0) turned a quarter about z; z moved by the start velocity (0) only.
    EXPECT_NEAR(0.0f, p.position.x, 1e-5f);
    EXPECT_NEAR(1.0f, p.position.y, 1e-5f);
    EXPECT_NEAR(0.0f, p.position.z, 1e-5f);
    // The position moves with the old velocity before the acceleration is added, so z is still 0
    // although the velocity has already become 2.
    EXPECT_NEAR(2.0f, p.velocity.z, 1e-5f);
    EXPECT_NEAR(0.75f, p.colour.r, 1e-5f); // 1 to 0 over 4 seconds

    // Attraction pulls along the chosen axes only, toward the emitter.
    parms.orbit = {0, 0, 0, 0, 0, 0};
    parms.acceleration = {0, 0, 0, 0, 0, 0};
    parms.attraction_on = 1;
    parms.attract_x = 1;
    parms.attraction_min = parms.attraction_max = 3.0f;
    parms.emitter_x = -5.0f;
    parms.emitter_y = 7.0f;
    ASSERT_EQ(1, system.Create(1, &parms, 1));
    system.Update(0.5f, 1);
    _EngParticle& q = system.GetSlots()[0];
    // Moved away from the emitter by hand, since a particle that starts on it has no direction to
    // be pulled in.
    q.position = {0, 0, 0};
    system.Update(1.0f, 0);
    // A pull of 3 for one second toward x = -5 gives -3. The emitter is also off to the side in y,
    // but attract_y is not set.
    EXPECT_NEAR(-3.0f, q.velocity.x, 1e-5f);
    EXPECT_EQ(0.0f, q.velocity.y);
}

TEST_F(ParticlesTest, WavesAdvanceTheirAngleAndOffsetNewParticles)
{
    parms.mode = 0;
    parms.initial_count = 1;
    parms.wave_kind[1] = 1; // sine on y
    parms.wave_speed[1] = 4.0f;
    parms.wave_amplitude[1] = 2.0f;
    parms.wave_angle[1] = 6.0f;
    ASSERT_EQ(1, system.Create(1, &parms, 0));
    system.Update(1.0f, 1);
    // The angle goes from 6 to 6 + 4 x 1 = 10 and is wrapped by one full turn to about 3.717. The
    // new particle's offset uses this advanced angle, not the starting one.
    const float angle = 10.0f - 6.2831855f;
    EXPECT_NEAR(angle, system.GetParms()->wave_angle[1], 1e-5f);
    EXPECT_NEAR(2.0f * sinf(angle), system.GetSlots()[0].position.y, 1e-5f);
}

TEST_F(ParticlesTest, RenderSetsTheBlendPairPerKindAndRestoresEveryState)
{
    // Source and destination factors, indexed by blend_kind 0 to 5.
    const int pairs[6][2] = {
        {PLAT_BLEND_SRCALPHA, PLAT_BLEND_ONE},          {PLAT_BLEND_DESTCOLOR, PLAT_BLEND_ONE},
        {PLAT_BLEND_INVDESTCOLOR, PLAT_BLEND_SRCCOLOR}, {PLAT_BLEND_ZERO, PLAT_BLEND_INVSRCCOLOR},
        {PLAT_BLEND_SRCALPHA, PLAT_BLEND_INVSRCALPHA},  {PLAT_BLEND_SRCALPHASAT, PLAT_BLEND_INVSRCALPHA}};
    parms.initial_count = 1;
    parms.two_sided = 1;
    parms.keep_depth_test = 0;
    const bool lighting = record->lighting, depth = record->depth_test;
    const int cull = record->cull;
    // Both must be on beforehand, or the checks that Render puts them back would prove nothing.
    ASSERT_TRUE(lighting);
    ASSERT_TRUE(depth);
    for (int kind = 0; kind <= 5; kind++)
    {
        parms.blend_kind = (char)kind;
        ASSERT_EQ(1, system.Create(1, &parms, 1));
        system.Update(0.1f, 1);
        // Emptied after Create and Update so that the call counts below cover this one Render.
        record->calls.clear();
        ClearDrawn();
        ASSERT_EQ(1, system.Render());
        // The blend factors stay set after Render, so they can be read here; it is the blending
        // switch that is turned off again.
        EXPECT_EQ(pairs[kind][0], record->blend_source) << kind;
        EXPECT_EQ(pairs[kind][1], record->blend_destination) << kind;
        ASSERT_EQ(1u, record->drawn.size());
        // Drawn without lighting or the depth test, two-sided, blended; all put back after.
        EXPECT_EQ(1, PlatNullRenderCountCalls("SetLighting 0"));
        EXPECT_EQ(1, PlatNullRenderCountCalls("SetDepthTest 0"));
        EXPECT_EQ(1, PlatNullRenderCountCalls("SetCullMode 1"));
        EXPECT_EQ(1, PlatNullRenderCountCalls("SetBlending 1"));
        EXPECT_EQ(lighting, record->lighting);
        EXPECT_EQ(depth, record->depth_test);
        EXPECT_EQ(cull, record->cull);
        EXPECT_FALSE(record->blending);
    }

    // An unknown kind is reported by the device, but not for every frame.
    parms.blend_kind = 7;
    ASSERT_EQ(1, system.Create(1, &parms, 1));
    system.Update(0.1f, 1);
    for (int i = 0; i < 10; i++)
        system.Render();
    // Ten renders leave three messages. The text names 99, not the kind 7 set above.
    EXPECT_EQ(3, DrawLogCount("Invalid Blending Type 99"));
}

TEST_F(ParticlesTest, RenderWritesOneStripPerLiveParticle)
{
    parms.initial_count = 2;
    parms.start_colour[0] = 1.0f;
    parms.start_colour[1] = 0.5f;
    parms.end_colour[0] = 1.0f;
    parms.end_colour[1] = 0.5f;
    parms.start_opacity = parms.end_opacity = 0.5f;
    parms.start_size = parms.end_size = 2.0f;
    parms.emitter_x = 3.0f;
    parms.emitter_y = 4.0f;
    parms.emitter_z = 5.0f;
    struct Case
    {
        char blend_kind, use_colour;
        // Channels are cut, not rounded: 0.5 x 255 = 127.5 becomes 7F. With blend kind 1 the green
        // 0.5 is first multiplied by the opacity 0.5, giving 63.75 and so 3F.
        EngUInt32 argb;
    } cases[] = {
        {1, 1, 0x7F7F3F00u}, // premultiplied by the opacity
        {4, 1, 0x7FFF7F00u},
        {4, 0, 0x7FFFFFFFu}, // white with the opacity
    };
    for (const Case& c : cases)
    {
        parms.blend_kind = c.blend_kind;
        parms.use_colour = c.use_colour;
        ASSERT_EQ(1, system.Create(3, &parms, 1));
        system.Update(0.1f, 1);
        ClearDrawn();
        system.Render();
        // Two of the three slots are alive; the empty one must not be drawn.
        ASSERT_EQ(2u, record->drawn.size());
        EXPECT_EQ(PLAT_FVF_XYZ | PLAT_FVF_DIFFUSE | PLAT_FVF_TEX1, record->drawn_formats[0]);
        ASSERT_EQ(4u, record->drawn[0].size());
        for (const PlatVertex& v : record->drawn[0])
            EXPECT_EQ(c.argb, v.diffuse) << (int)c.blend_kind;
    }

    // The middle corners swap with the depth-test setting.
    struct Order
    {
        char keep_depth_test;
        // Size 2 about the centre (3, 4) gives x from 2 to 4 and y from 3 to 5. Swapping the
        // middle corners keeps the same two triangles in the strip but reverses their winding. u
        // runs against x, and v is 0 at the upper edge.
        float corners[4][4]; // x, y, u, v
    } orders[] = {
        {1, {{2, 5, 1, 0}, {4, 5, 0, 0}, {2, 3, 1, 1}, {4, 3, 0, 1}}},
        {0, {{2, 5, 1, 0}, {2, 3, 1, 1}, {4, 5, 0, 0}, {4, 3, 0, 1}}},
    };
    for (const Order& o : orders)
    {
        parms.keep_depth_test = o.keep_depth_test;
        ASSERT_EQ(1, system.Create(1, &parms, 1));
        system.Update(0.1f, 1);
        ClearDrawn();
        system.Render();
        ASSERT_EQ(1u, record->drawn.size());
        for (int i = 0; i < 4; i++)
        {
            const PlatVertex& v = record->drawn[0][i];
            EXPECT_EQ(o.corners[i][0], v.x);
            EXPECT_EQ(o.corners[i][1], v.y);
            EXPECT_EQ(5.0f, v.z);
            EXPECT_EQ(o.corners[i][2], v.u);
            EXPECT_EQ(o.corners[i][3], v.v);
        }
    }

    // A spinning quad turns about its centre by its age: a quarter turn after one second.
    parms.quad_spin = {0, 0, 0, 0, 1.5707964f, 1.5707964f};
    ASSERT_EQ(1, system.Create(1, &parms, 1));
    system.Update(0.1f, 1);
    system.Update(1.0f, 0);
    const _Vector3d centre = system.GetSlots()[0].position;
    ClearDrawn();
    system.Render();
    // The first corner is the same in both corner orders, so this check does not depend on the
    // depth-test setting left by the loop above.
    ASSERT_EQ(1u, record->drawn.size());
    EXPECT_NEAR(centre.x - 1.0f, record->drawn[0][0].x, 1e-5f); // (-1, +1) becomes (-1, -1)
    EXPECT_NEAR(centre.y - 1.0f, record->drawn[0][0].y, 1e-5f);
}

TEST_F(ParticlesTest, GraphicsFollowTheDevice)
{
    EXPECT_EQ(0, system.Render());
    ASSERT_EQ(1, system.Create(4, &parms, 0));
    ASSERT_TRUE(system.HasGraphics());
    // Losing the graphics leaves the particles alone: Update still works, and Render returns 1
    // with a message instead of drawing.
    system.DestroyGraphics();
    system.Update(0.1f, 1);
    EXPECT_EQ(1, system.Render());
    EXPECT_TRUE(DrawLogHas("Not setup."));
    EXPECT_EQ(1, system.CreateGraphics());
    // A second call is not an error: it reports the existing buffer and still returns 1.
    EXPECT_EQ(1, system.CreateGraphics());
    EXPECT_TRUE(DrawLogHas("buffer already exists."));
    {
        // The inner scope runs the destructor without a Destroy, so its messages are in the log
        // before the checks below.
        EngParticles forgotten;
        ASSERT_EQ(1, forgotten.Create(1, &parms, 0));
    }
    EXPECT_TRUE(DrawLogHas("Graphics not destroyed."));
    EXPECT_TRUE(DrawLogHas("Vertex buffer was not released."));
}
