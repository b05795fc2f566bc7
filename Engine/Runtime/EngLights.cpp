/*
 * Keeps the lighting values in one file-local state and turns them into light records for the
 * device. A setter writes the plain values, rebuilds the matching record, then passes it to the
 * backend if there is one. Choosing a light system fills light slots 0 and 1 and notes which
 * system was set up; the later single-light updates check that note before they touch a slot. A
 * system chosen while no backend exists is only remembered, so EngLightsSetupLights_DX9 has to run
 * once there is one.
 */
#include "EngLights.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngRenderAccess.h"
#include "EngVertexBufferDX9.h"

namespace
{
// Values as the caller gave them, kept apart from the device record so that the record can be
// rebuilt from them. A range of -1 stays -1 here and is translated only in the record.
struct PointLightInfo
{
    float position[3];
    float diffuse[4], ambient[4], specular[4];
    float attenuation[3];
    float range;
};

struct LightState
{
    char system = 0;       // 0 directional, 1 one point light, 2 two point lights
    int point_count = 0;   // point lights in use
    // Differs from system when a system was chosen without a backend. The update functions test
    // this value, not the choice, before they send.
    int setup_system = -1; // the system last set up on the device; -1 none yet
    float direction[3] = {0.0f, 0.0f, 0.0f};
    float directional_diffuse[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PlatLight directional = {};
    PointLightInfo points[2] = {};
    PlatLight point_records[2] = {};
    EngUInt32 ambient = 0;
};
LightState g_lights;

// The fourth component is fixed at 0, so colours stored through here carry no alpha.
void SetColour(float* out, float r, float g, float b)
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = 0.0f;
}

// Clears the whole record first, so fields not set here go out as zero. The direction is scaled to
// unit length: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector stays zero instead
// of being divided by its length.
void RebuildDirectionalRecord()
{
    PlatLight& l = g_lights.directional;
    memset(&l, 0, sizeof(l));
    l.type = PLAT_LIGHT_DIRECTIONAL;
    memcpy(l.diffuse, g_lights.directional_diffuse, sizeof(l.diffuse));
    const float* d = g_lights.direction;
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; i++)
        l.direction[i] = length > 0.0f ? d[i] / length : 0.0f;
}
} // namespace

// ---------------------------------------------------------------- fronts

void EngLightsSetAmbientColour(float r, float g, float b)
{
    if (EngRenderIsDX9()) EngLightsSetAmbientColour_DX9(r, g, b);
}

void EngLightsSetDirectionalLightSystem()
{
    if (EngRenderIsDX9()) EngLightsSetLightSystem_DX9(0);
}

// Selects system 1, a single light; two lights need EngLightsSetLightSystem_DX9(2).
void EngLightsSetPointLightSystem()
{
    if (EngRenderIsDX9()) EngLightsSetLightSystem_DX9(1);
}

void EngLightsSetDirectionalLightDirection(float x, float y, float z)
{
    if (EngRenderIsDX9()) EngLightsSetDirectionalLightDirection_DX9(x, y, z);
}

void EngLightsSetDirectionalLightColour(float r, float g, float b)
{
    if (EngRenderIsDX9()) EngLightsSetDirectionalLightColour_DX9(r, g, b);
}

void EngLightsSetPointLightAttributes(int index, float dr, float dg, float db, float ar, float ag, float ab, float sr,
                                      float sg, float sb, float x, float y, float z, float a0, float a1, float a2,
                                      float range)
{
    if (EngRenderIsDX9())
        EngLightsSetPointLightAttributes_DX9(index, dr, dg, db, ar, ag, ab, sr, sg, sb, x, y, z, a0, a1, a2, range);
}

// ---------------------------------------------------------------- Direct3D 9 halves

void EngLightsSetAmbientColour_DX9(float r, float g, float b)
{
    // The packed value is kept so that a later system setup can send it again.
    g_lights.ambient = EngVertexBufferDX9_ColourToARGB(r, g, b, 0.0f);
    EngLightsApplyAmbientColour_DX9();
}

void EngLightsApplyAmbientColour_DX9()
{
    if (PlatRenderBackend* backend = EngRenderGetBackend()) backend->SetAmbient(g_lights.ambient);
}

// A value outside 0 to 2 is reported and leaves the current system as it was. The count must be
// set before the setup runs, because the point light setup reads it.
void EngLightsSetLightSystem_DX9(char system)
{
    if (system < 0 || system > 2)
    {
        DebugError(ENG_FN, "Unknown light sytem (%d)", system);
        return;
    }
    g_lights.system = system;
    g_lights.point_count = system == 1 ? 1 : system == 2 ? 2 : 0;
    EngLightsSetupLights_DX9();
}

// Works from stored values alone, so it can be repeated when a backend has appeared. The ambient
// colour is sent for directional and point systems alike.
void EngLightsSetupLights_DX9()
{
    switch (g_lights.system)
    {
    case 0:
        EngLightsSetupDirectionalLight_DX9();
        break;
    case 1:
    case 2:
        EngLightsSetupPointLights_DX9();
        break;
    default:
        DebugError(ENG_FN, "Unknown ligh type <%d>", g_lights.system);
        return;
    }
    EngLightsApplyAmbientColour_DX9();
}

void EngLightsSetupDirectionalLight_DX9()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    RebuildDirectionalRecord();
    backend->SetLight(0, &g_lights.directional);
    // Slot 1 may still hold the second light of system 2 and would go on lighting the scene.
    backend->SetLight(1, nullptr);
    g_lights.setup_system = 0;
}

// Slots beyond the count are emptied first: with one light the loop clears slot 1, with two it
// does not run. Records are rebuilt from the stored attributes, so values given before the system
// was chosen take effect here.
void EngLightsSetupPointLights_DX9()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    for (int i = g_lights.point_count; i <= 1; i++)
        backend->SetLight(i, nullptr);
    for (int i = 0; i < g_lights.point_count; i++)
    {
        EngLightsUpdatePointLightDxStructFromInfo_DX9(i);
        backend->SetLight(i, &g_lights.point_records[i]);
    }
    g_lights.setup_system = g_lights.point_count == 1 ? 1 : 2;
}

void EngLightsSetDirectionalLightDirection_DX9(float x, float y, float z)
{
    g_lights.direction[0] = x;
    g_lights.direction[1] = y;
    g_lights.direction[2] = z;
    RebuildDirectionalRecord();
    EngLightsUpdateDirectionalLight_DX9();
}

void EngLightsSetDirectionalLightColour_DX9(float r, float g, float b)
{
    SetColour(g_lights.directional_diffuse, r, g, b);
    RebuildDirectionalRecord();
    EngLightsUpdateDirectionalLight_DX9();
}

// Without a backend this returns before the check, so early calls store their values and log
// nothing. With one, slot 0 may hold a point light, and the send is refused unless the directional
// system was the last set up.
void EngLightsUpdateDirectionalLight_DX9()
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    if (g_lights.setup_system != 0)
    {
        DebugError(ENG_FN, "Directional Light System not setup");
        return;
    }
    backend->SetLight(0, &g_lights.directional);
}

// Fills the record only; sending it is left to the caller. Clearing first zeroes fields that have
// no stored counterpart, such as the direction.
void EngLightsUpdatePointLightDxStructFromInfo_DX9(int index)
{
    if (index < 0 || index > 1)
    {
        DebugError(ENG_FN, "Invalid parameter");
        return;
    }
    const PointLightInfo& p = g_lights.points[index];
    PlatLight& l = g_lights.point_records[index];
    memset(&l, 0, sizeof(l));
    l.type = PLAT_LIGHT_POINT;
    memcpy(l.diffuse, p.diffuse, sizeof(l.diffuse));
    memcpy(l.ambient, p.ambient, sizeof(l.ambient));
    memcpy(l.specular, p.specular, sizeof(l.specular));
    memcpy(l.position, p.position, sizeof(l.position));
    // -1: the largest range the device takes.
    l.range = p.range == -1.0f ? std::sqrt(FLT_MAX) : p.range;
    l.attenuation0 = p.attenuation[0];
    l.attenuation1 = p.attenuation[1];
    l.attenuation2 = p.attenuation[2];
}

// An index of -1 sends each point light in use: with two lights, first is 0 and last is 1. Any
// other index must lie below the light count.
void EngLightsUpdatePointLight_DX9(int index)
{
    PlatRenderBackend* backend = EngRenderGetBackend();
    if (!backend) return;
    if (g_lights.setup_system == 1 && index >= 1)
    {
        DebugError(ENG_FN, "Dual Point Light System not setup");
        return;
    }
    if (g_lights.setup_system != 1 && g_lights.setup_system != 2)
    {
        DebugError(ENG_FN, "Point Light System not setup");
        return;
    }
    int first, last;
    if (index == -1)
    {
        first = 0;
        last = g_lights.point_count - 1;
    }
    else if (index >= 0 && index < g_lights.point_count)
        first = last = index;
    else
    {
        DebugError(ENG_FN, "Bad Point light <%d>", index);
        return;
    }
    for (int i = first; i <= last; i++)
    {
        PlatLight sent = g_lights.point_records[i];
        sent.position[2] = -sent.position[2];
        backend->SetLight(i, &sent);
    }
}

// Values and record are stored before the update checks the system. A light given while its system
// is not set up is therefore reported but not lost, and the next setup that includes it sends it.
void EngLightsSetPointLightAttributes_DX9(int index, float dr, float dg, float db, float ar, float ag, float ab,
                                          float sr, float sg, float sb, float x, float y, float z, float a0, float a1,
                                          float a2, float range)
{
    if (index < 0 || index > 1)
    {
        DebugError(ENG_FN, "Invalid parameter");
        return;
    }
    PointLightInfo& p = g_lights.points[index];
    p.position[0] = x;
    p.position[1] = y;
    p.position[2] = z;
    SetColour(p.diffuse, dr, dg, db);
    SetColour(p.ambient, ar, ag, ab);
    SetColour(p.specular, sr, sg, sb);
    p.attenuation[0] = a0;
    p.attenuation[1] = a1;
    p.attenuation[2] = a2;
    p.range = range;
    EngLightsUpdatePointLightDxStructFromInfo_DX9(index);
    EngLightsUpdatePointLight_DX9(index);
}

// Restores the member initialisers, including the -1 in setup_system; nothing is sent to the
// device.
void EngLightsResetForTests()
{
    g_lights = LightState();
}
