/*
 * Turns what the platform reports about power supplies into one battery status, draws it as a
 * gauge, and draws small platform icons from one picture. Data flows one way: the supply list is
 * reduced to a single battery, its figures become percentages in battery_status, and the gauge is
 * drawn from that record and battery_gauge. A texture filename has to be set before the battery
 * graphics are created, and nothing is drawn until the texture exists. The icons are separate,
 * with their own texture and a lookup from letter to picture cell.
 */
#include "Battery.h"

#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngTexture.h"
#include "PlatPower.h"
#include "ProgramGlobals.h"

namespace
{
char g_battery_filename[BATTERY_FILENAME_SIZE + 1] = "";

// Stops an icon that is drawn again and again from flooding the log: after 20 reports
// PlatformDrawIcon stays silent until PlatformResetForTests.
int g_unknown_platforms_logged = 0;
const int max_unknown_platforms_logged = 20;

EngTexture* BatteryTexture()
{
    return &ProgramGetGlobals()->battery;
}

EngTexture* PlatformTexture()
{
    return &ProgramGetGlobals()->platform;
}

bool IsText(const char* value, const char* expected)
{
    return strcmp(value, expected) == 0;
}

// Supply figures are negative when not known. They become 0 here, which BatteryReadStatus takes as
// an unknown full or design capacity. Values beyond 32 bits stop at the maximum instead of
// wrapping.
EngUInt32 ClampToUInt32(long long value)
{
    if (value < 0) return 0;
    return value > 0xFFFFFFFFll ? 0xFFFFFFFFu : (EngUInt32)value;
}

int ClampPercent(int value)
{
    return value < 0 ? 0 : value > 100 ? 100 : value;
}

// The battery's own estimate, else what the energy and the draw give.
EngInt32 EstimateSeconds(const PlatPowerSupply& s)
{
    // A reported time wins over the calculation, and 0 counts as a report. Longer times are cut to
    // the largest EngInt32, since a wrapped value could turn negative and -1 means unknown.
    if (s.time_to_empty_now >= 0) return s.time_to_empty_now > 0x7FFFFFFF ? 0x7FFFFFFF : (EngInt32)s.time_to_empty_now;
    if (s.energy_now >= 0 && s.power_now > 0)
    {
        // Energy over power gives hours, hence the 3600: 30,000,000 at a draw of 10,000,000 is 3
        // hours, or 10,800 seconds. The test above keeps a draw of 0 out of the division.
        const double seconds = (double)s.energy_now * 3600.0 / (double)s.power_now;
        return seconds > 2147483647.0 ? 0x7FFFFFFF : (EngInt32)seconds;
    }
    return -1;
}

// Sets every field of both records except OnLine, so a second supply fully replaces the first.
// Energy is preferred to charge, and the full and current figures come from the same kind, because
// BatteryReadStatus divides one by the other.
void FillFromSupply(const PlatPowerSupply& s, _BatteryInformation* information, _BatteryPowerState* state)
{
    information->SystemBattery = 1;
    information->ShortTerm = IsText(s.type, "UPS") ? 1 : 0;
    if (s.energy_full >= 0 && s.energy_now >= 0)
    {
        information->Relative = 0;
        information->FullChargedCapacity = ClampToUInt32(s.energy_full);
        information->DesignedCapacity = ClampToUInt32(s.energy_full_design);
        state->Capacity = ClampToUInt32(s.energy_now);
    }
    else if (s.charge_full >= 0 && s.charge_now >= 0)
    {
        information->Relative = 0;
        information->FullChargedCapacity = ClampToUInt32(s.charge_full);
        information->DesignedCapacity = ClampToUInt32(s.charge_full_design);
        state->Capacity = ClampToUInt32(s.charge_now);
    }
    else
    {
        // Only a percentage: full and designed are 100 of it.
        information->Relative = 1;
        // A capacity of 57 gives 57 of 100, so a charge of 57 and a wear of 0. A negative capacity
        // makes all three figures 0, and charge and wear both end as -1.
        information->FullChargedCapacity = s.capacity >= 0 ? 100 : 0;
        information->DesignedCapacity = s.capacity >= 0 ? 100 : 0;
        state->Capacity = ClampToUInt32(s.capacity);
    }
    state->Charging = IsText(s.status, "Charging") ? 1 : 0;
    state->Discharging = IsText(s.status, "Discharging") ? 1 : 0;
    state->Critical = IsText(s.capacity_level, "Critical") ? 1 : 0;
}
} // namespace

void BatteryResetForTests()
{
    memset(&battery_status, 0, sizeof(battery_status));
    battery_status.Wear = -1;
    battery_gauge = {1, 220.0f, 210.0f, 200.0f, 60.0f, {1.0f, 1.0f, 1.0f, 1.0f}};
    BatteryTexture()->Destroy();
    g_battery_filename[0] = 0;
}

bool BatterySetTextureFilename(const char* path)
{
    if (!path || !path[0]) return false;
    // One stricter than the buffer needs: 510 characters pass and 511 are refused, so the copy
    // below is not cut short.
    if (strlen(path) >= BATTERY_FILENAME_SIZE)
    {
        DebugError(ENG_FN, "Filename too long");
        return false;
    }
    if (!EngFileExists(path, 0))
    {
        DebugError(ENG_FN, "File <%s> does not exist", path);
        return false;
    }
    EngSafeStrcpy(g_battery_filename, path, sizeof(g_battery_filename));
    return true;
}

bool BatteryCreateGraphics()
{
    if (!g_battery_filename[0]) return false;
    EngTexture* texture = BatteryTexture();
    if (texture->IsCreated()) texture->Destroy();
    if (!texture->LoadFromFileUsingExt(g_battery_filename, 1, 2, ETFE_TGA, 0))
    {
        DebugError(ENG_FN, "Could not load battery texture");
        return false;
    }
    return true;
}

void BatteryDestroyGraphics()
{
    BatteryTexture()->Destroy();
}

int BatteryQuerySystemBattery(_BatteryInformation* information, _BatteryPowerState* state, EngInt32* seconds)
{
    _BatteryInformation info_local;
    _BatteryPowerState state_local;
    if (!information) information = &info_local;
    if (!state) state = &state_local;
    memset(information, 0, sizeof(*information));
    memset(state, 0, sizeof(*state));
    if (seconds) *seconds = -1;

    PlatPowerSupply supplies[PLAT_POWER_MAX_SUPPLIES];
    const int count = PlatPowerListSupplies(supplies, PLAT_POWER_MAX_SUPPLIES);
    // Starts as off line and is cleared by one connected mains supply. The mains get a pass of
    // their own because the second loop stops at the first battery, which may stand before them in
    // the list.
    int flags = BATTERY_QUERY_NOT_ON_LINE;
    for (int i = 0; i < count; i++)
        if (IsText(supplies[i].type, "Mains") && supplies[i].online == 1) flags &= ~BATTERY_QUERY_NOT_ON_LINE;

    for (int i = 0; i < count; i++)
    {
        const PlatPowerSupply& s = supplies[i];
        // A mouse's or a headset's battery says nothing of the computer.
        const bool system_battery = (IsText(s.type, "Battery") && !IsText(s.scope, "Device")) || IsText(s.type, "UPS");
        if (!system_battery) continue;
        FillFromSupply(s, information, state);
        // A short-term battery keeps the computer up through a power cut
        // only; the computer's own battery may still follow it.
        if (information->ShortTerm) continue;
        flags |= BATTERY_QUERY_FOUND;
        if (seconds) *seconds = EstimateSeconds(s);
        break;
    }
    // A short-term battery alone has filled the records by now, so they are wiped and the caller
    // does not see its figures. The result is then 0 even without mains; a battery that is found
    // gives 1 on mains and 3 off it.
    if (!(flags & BATTERY_QUERY_FOUND))
    {
        memset(information, 0, sizeof(*information));
        memset(state, 0, sizeof(*state));
        return 0;
    }
    state->OnLine = (flags & BATTERY_QUERY_NOT_ON_LINE) ? 0 : 1;
    return flags;
}

bool BatteryReadStatus(_BatteryStatus* status, bool with_time)
{
    if (!status) return false;
    memset(status, 0, sizeof(*status));
    _BatteryInformation information;
    _BatteryPowerState state;
    EngInt32 seconds = -1;
    const int found = BatteryQuerySystemBattery(&information, &state, with_time ? &seconds : nullptr);
    if (with_time)
    {
        // Set ahead of the return below, so a missing battery reports an unknown time with 0
        // seconds.
        status->TimeKnown = seconds == -1 ? 0 : 1;
        status->SecondsLeft = seconds == -1 ? 0 : seconds;
    }
    if (!(found & BATTERY_QUERY_FOUND)) return false;
    status->Relative = information.Relative;
    status->DesignedCapacity = information.DesignedCapacity;
    status->FullChargedCapacity = information.FullChargedCapacity;
    status->Capacity = state.Capacity;
    // Without a full capacity the charge is unknown, and the test also avoids dividing by zero.
    // The arithmetic is in double because capacity times 100 could overflow 32 bits.
    if (status->FullChargedCapacity == 0)
        status->Charge = -1;
    else
        status->Charge =
            ClampPercent(EngRoundFloat((float)((double)status->Capacity * 100.0 / status->FullChargedCapacity)));
    // Wear is the lost share of the design capacity: 50,000 full of 60,000 designed is 83.3%,
    // rounded to 83, so 17. A battery that holds more than its design would go negative and is
    // clamped to 0.
    if (status->DesignedCapacity == 0)
        status->Wear = -1;
    else
        status->Wear = ClampPercent(
            100 - EngRoundFloat((float)((double)status->FullChargedCapacity * 100.0 / status->DesignedCapacity)));
    status->Charging = state.Charging;
    status->Critical = state.Critical;
    status->Discharging = state.Discharging;
    status->OnLine = state.OnLine;
    status->Present = 1;
    return true;
}

bool BatteryUpdateStatus(bool with_time)
{
    BatteryReadStatus(&battery_status, with_time);
    return battery_status.Present != 0;
}

void BatteryRender(bool prepare_2d)
{
    EngTexture* t = BatteryTexture();
    if (!eng_main_device || !t->IsCreated()) return;
    const _BatteryGauge& g = battery_gauge;
    const _ColourRGBA& c = g.Colour;
    // Remembers whether this call did the preparing, so that the 2D state is undone at the end
    // only in that case and a caller already drawing in 2D keeps its own.
    const bool prepared = prepare_2d && eng_main_device->PrepareFor2DIfNeeded(1);
    eng_main_device->SaveOrRestoreBlendingState(1);
    eng_main_device->EnableBlendingType(0);
    const float d = battery_status.Charge * 0.01f;
    if (g.Horizontal)
    {
        // The cap is the battery's tip, and the charge divides only the body. With w 200 and a
        // charge of 40, the cap is 15 and the body 185: full covers 74 from x, empty the next 111,
        // then the cap.
        const float cap = 0.075f * g.w, body = g.w - cap;
        const float empty = body * (1.0f - d), full = body * d;
        t->PositionRatioed(g.x + g.w - cap, g.y, cap, g.h);
        t->DrawWithTextureCoordinatesAndColour(0.46f, 0.51f, 0.5f, 0.74f, c.r, c.g, c.b, c.a);
        if (empty > 0.0f)
        {
            // Beside a full part of more than one unit the empty part loses its rounded end.
            t->PositionRatioed(g.x + g.w - cap - empty, g.y, empty, g.h);
            t->DrawWithTextureCoordinatesAndColour(full > 1.0f ? 0.278f : 0.244f, 0.51f, 0.46f, 0.74f, c.r, c.g, c.b,
                                                   c.a);
        }
        if (full > 0.0f)
        {
            t->PositionRatioed(g.x, g.y, full, g.h);
            t->DrawWithTextureCoordinatesAndColour(0.0f, 0.51f, 0.25f, 0.74f, c.r, c.g, c.b, c.a);
        }
    }
    else
    {
        // The same split from top to bottom: with h 100 and a charge of 40, the cap takes 10,
        // empty 54 and full the last 36, starting at y + 64.
        const float cap = 0.1f * g.h, body = g.h - cap;
        const float empty = (1.0f - d) * body, full = d * body;
        t->PositionRatioed(g.x, g.y, g.w, cap);
        t->DrawWithTextureCoordinatesAndColour(0.005f, 0.0f, 0.245f, 0.04f, c.r, c.g, c.b, c.a);
        if (empty > 0.0f)
        {
            t->PositionRatioed(g.x, g.y + cap, g.w, empty);
            t->DrawWithTextureCoordinatesAndColour(0.005f, 0.04f, 0.245f, full > 1.0f ? 0.2f : 0.244f, c.r, c.g, c.b,
                                                   c.a);
        }
        if (full > 0.0f)
        {
            t->PositionRatioed(g.x, g.y + cap + empty, g.w, full);
            t->DrawWithTextureCoordinatesAndColour(0.005f, 0.31f, 0.245f, 0.5f, c.r, c.g, c.b, c.a);
        }
    }
    if (prepared) eng_main_device->RestoreAfter2D();
    eng_main_device->SaveOrRestoreBlendingState(0);
}

// ---------------------------------------------------------------- platform icons

namespace
{
struct PlatformIcon
{
    char letter;
    int column, row;
};
// Letters are matched by case, so 'R' and 'r' or 'B' and 'b' are different icons. Columns and rows
// count quarters of the picture from 0.
const PlatformIcon platform_icons[] = {{'M', 0, 0}, {'W', 1, 0}, {'I', 2, 0}, {'P', 3, 0}, {'A', 0, 1}, {'L', 1, 1},
                                       {'R', 2, 1}, {'S', 3, 1}, {'F', 0, 2}, {'r', 1, 2}, {'B', 2, 2}, {'b', 3, 2}};
} // namespace

void PlatformResetForTests()
{
    PlatformTexture()->Destroy();
    g_unknown_platforms_logged = 0;
}

bool PlatformGetIconCoordinates(char letter, float uv[4])
{
    if (letter == 'm') letter = 'M';
    for (const PlatformIcon& icon : platform_icons)
        if (icon.letter == letter)
        {
            // Each cell is inset by 0.01 on every side so that filtering does not pull in a
            // neighbouring icon. 'S' at column 3, row 1 gives 0.76, 0.26, 0.99, 0.49.
            uv[0] = icon.column * 0.25f + 0.01f;
            uv[1] = icon.row * 0.25f + 0.01f;
            uv[2] = icon.column * 0.25f + 0.24f;
            uv[3] = icon.row * 0.25f + 0.24f;
            return true;
        }
    return false;
}

bool PlatformCreateGraphics()
{
    EngTexture* texture = PlatformTexture();
    if (texture->IsCreated()) return true;
    if (!texture->LoadFromFile("Data\\Common\\Platform.png", 1, 2, 0))
    {
        DebugError(ENG_FN, "Could not create texture");
        return false;
    }
    return true;
}

void PlatformDestroyGraphics()
{
    if (PlatformTexture()->IsCreated()) PlatformTexture()->Destroy();
}

void PlatformDrawIcon(char letter, const _Dimension* rectangle, float alpha)
{
    EngTexture* texture = PlatformTexture();
    if (!texture->IsCreated() || !rectangle) return;
    texture->PositionRatioedFromDimension(rectangle);
    float uv[4];
    if (!PlatformGetIconCoordinates(letter, uv))
    {
        if (g_unknown_platforms_logged < max_unknown_platforms_logged)
        {
            g_unknown_platforms_logged++;
            DebugError(ENG_FN, "Unknown platform: %c", letter);
        }
        return;
    }
    texture->DrawWithTextureCoordinatesAndColour(uv[0], uv[1], uv[2], uv[3], 1.0f, 1.0f, 1.0f, alpha);
    // Puts the texture's colour back to opaque white after a faded icon, so the alpha does not
    // stay on it for later drawing.
    if (alpha != 1.0f) texture->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
}

char PlatformGetOwnLetter()
{
    return 'W';
}
