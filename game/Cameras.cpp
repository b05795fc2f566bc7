#include "Cameras.h"

#include <algorithm>
#include <cmath>

#include "EngDebug.h"
#include "EngDevice.h"
#include "GameLayoutValues.h"
#include "GameRegistry.h"

Cameras::Cameras(GameRegistry* game) : m_game(game), m_eye{0.0f, 1.0f, 1.0f}, m_target{0.0f, 0.0f, 0.0f}
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
}

namespace
{
// FromX, FromY (negated target y), FromZ, Side, Distance, Height, Fov, Aspect.
const _CameraPreset cameras_default_presets[USER_NUM_CAMERA_PRESETS] = {
    {0.0f, -4.85981f, -100.0f, 0.0f, 0.0001f, 215.92625f, 30.0f, 0.99882f},
    {0.0f, -1.31589f, 12.14954f, 0.0f, 16.82251f, 100.23923f, 30.0f, 1.05113f},
    {0.0f, -0.89533f, 6.36364f, 0.0f, 27.10287f, 100.7944f, 30.0f, 1.11405f},
    {0.0f, 3.31028f, 13.5514f, 0.0f, 32.71035f, 87.24299f, 30.0f, 1.17989f},
    {0.0f, 9.71869f, 14.95327f, 0.0f, 42.05613f, 66.91589f, 30.0f, 1.38743f},
    {0.0f, -6.91774f, -100.0f, 0.0f, 0.0001f, 223.2046f, 30.0f, 0.94019f},
    {0.0f, -11.5439f, -27.10281f, 0.0f, 34.57951f, 143.5043f, 30.0f, 1.10697f},
    {0.0f, 0.60748f, 3.73832f, 0.0f, 56.28377f, 80.91489f, 30.0f, 1.36049f},
    {0.0f, -6.63824f, 12.14954f, 0.0f, 0.20807f, 111.20173f, 30.0f, 1.27808f},
    {0.0f, -4.65169f, -4.6729f, 0.0f, 61.92731f, 83.76974f, 30.0f, 1.89906f},
    {0.0f, 3.9514f, 12.14954f, 0.0f, 38.31782f, 85.30841f, 30.0f, 1.21f},
    {0.0f, -4.85981f, -100.0f, 0.0f, 0.0001f, 200.0f, 30.0f, 1.1f},
};
} // namespace

void CamerasSetDefaultOptions(_CameraPreset* presets, int n)
{
    if (!presets) return;
    if (n < 0)
    {
        for (int i = 0; i < USER_NUM_CAMERA_PRESETS; i++)
            presets[i] = cameras_default_presets[i];
    }
    else if (n < USER_NUM_CAMERA_PRESETS)
        presets[n] = cameras_default_presets[n];
}

bool CamerasGetPresetView(const _CameraPreset* p, double eye[3], double target[3], double view[4][4])
{
    if (!p || p->Fov == 0.0f || p->Aspect == 0.0f) return false;
    const double t[3] = {p->FromX, -(double)p->FromY, p->FromZ};
    const double e[3] = {t[0] - p->Side, t[1] - p->Distance, t[2] + p->Height};
    double z[3] = {e[0] - t[0], e[1] - t[1], e[2] - t[2]};
    double length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    if (length > 0)
        for (double& v : z)
            v /= length;
    const double up[3] = {0, 0, 1};
    double x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (length > 0)
        for (double& v : x)
            v /= length;
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    for (int i = 0; i < 3; i++)
    {
        if (eye) eye[i] = e[i];
        if (target) target[i] = t[i];
    }
    if (view)
    {
        for (int i = 0; i < 3; i++)
        {
            view[i][0] = x[i];
            view[i][1] = y[i];
            view[i][2] = z[i];
            view[i][3] = 0;
        }
        view[3][0] = -(x[0] * e[0] + x[1] * e[1] + x[2] * e[2]);
        view[3][1] = -(y[0] * e[0] + y[1] * e[1] + y[2] * e[2]);
        view[3][2] = -(z[0] * e[0] + z[1] * e[1] + z[2] * e[2]);
        view[3][3] = 1;
    }
    return true;
}

void Cameras::SetCamera(int n)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    if (n < 0) n = options->CurrentCamera;
    if (n < 0 || n >= USER_NUM_CAMERA_PRESETS) return;
    double eye[3], target[3];
    const _CameraPreset* preset = &options->CameraPresets[n];
    if (!CamerasGetPresetView(preset, eye, target, nullptr)) return;
    m_eye = {(float)eye[0], (float)eye[1], (float)eye[2]};
    m_target = {(float)target[0], (float)target[1], (float)target[2]};
    if (eng_main_device)
    {
        eng_main_device->SetPerspectiveFieldOfView(preset->Fov, 0);
        eng_main_device->SetPerspectiveAspectScaledToWindow(preset->Aspect, 1);
    }
    ApplyView();
}

float* CamerasPresetValue(_CameraPreset* p, int value)
{
    if (!p) return nullptr;
    float* const values[CAMERAS_NUM_PRESET_VALUES] = {&p->FromX,    &p->FromY,  &p->FromZ, &p->Side,
                                                      &p->Distance, &p->Height, &p->Fov,   &p->Aspect};
    return value >= 0 && value < CAMERAS_NUM_PRESET_VALUES ? values[value] : nullptr;
}

namespace
{
// A card of the table, half its width and half its height.
const float k_half_card_w = 2.9f, k_half_card_h = 4.06f;
// The picture's edges as the check takes them: a little inside, so that the
// renderer's float matrices keep what the check's doubles keep.
const double k_edge = 0.995;

// A point of the scene in the picture of a view: x and y from -1 to 1 across
// the picture when inside it, and its depth in front of the eye.
struct OnPicture
{
    double x, y, depth;
};

OnPicture ToCamera(const double view[4][4], double x, double y, double z)
{
    double p[3];
    for (int i = 0; i < 3; i++)
        p[i] = x * view[0][i] + y * view[1][i] + z * view[2][i] + view[3][i];
    return {p[0], p[1], -p[2]}; // the camera looks along -z
}

// The half extents of the picture at depth 1, as the renderer makes them
// for a picture of the given shape (the aspect widens with the window, never
// narrower than 1.28).
void Spread(const _CameraPreset* preset, double shape, double* tan_x, double* tan_y)
{
    *tan_y = tan(preset->Fov * 0.5 * 3.14159265358979 / 180.0);
    const double window = shape < CAMERAS_NARROWEST_PICTURE ? CAMERAS_NARROWEST_PICTURE : shape;
    *tan_x = *tan_y * preset->Aspect / CAMERAS_NARROWEST_PICTURE * window;
}

// The box over every card place and the board, x0 y0 x1 y1 on the cloth.
void PlayArea(const _GameLayoutValues* layout, double box[4])
{
    // The board picture lies with its top edge at the far end of the table.
    const _GameRect& b = layout->Board;
    box[0] = b.x;
    box[2] = b.x + b.w;
    box[1] = -b.y - b.h;
    box[3] = -b.y;
    const _GamePoint places[] = {layout->Hand[0], layout->Hand[1], layout->Crib[0], layout->Crib[1],
                                 layout->Deck[0], layout->Deck[1], layout->Run};
    for (const _GamePoint& c : places)
    {
        box[0] = std::min(box[0], (double)c.x - k_half_card_w);
        box[1] = std::min(box[1], (double)c.y - k_half_card_h);
        box[2] = std::max(box[2], (double)c.x + k_half_card_w);
        box[3] = std::max(box[3], (double)c.y + k_half_card_h);
    }
}

// A convex polygon of a few corners on the picture.
struct Polygon
{
    // Four corners, one more for each of the five cuts.
    double x[9], y[9];
    int n = 0;
    void Add(double px, double py)
    {
        if (n < 9)
        {
            x[n] = px;
            y[n] = py;
            n++;
        }
    }
};

// How much of the picture's width the cloth spans: the cloth cut at the near
// plane, put on the picture and cut at its edges.
double ClothWidth(const double view[4][4], double tan_x, double tan_y)
{
    const double h = CAMERAS_TABLE_SIZE * 0.5;
    const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    Polygon flat;
    for (int i = 0; i < 4; i++)
    {
        const OnPicture a = ToCamera(view, corners[i][0], corners[i][1], 0);
        const OnPicture b = ToCamera(view, corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], 0);
        if (a.depth >= CAMERAS_NEAR_Z) flat.Add(a.x / (a.depth * tan_x), a.y / (a.depth * tan_y));
        if ((a.depth >= CAMERAS_NEAR_Z) != (b.depth >= CAMERAS_NEAR_Z))
        {
            const double t = (CAMERAS_NEAR_Z - a.depth) / (b.depth - a.depth);
            flat.Add((a.x + (b.x - a.x) * t) / (CAMERAS_NEAR_Z * tan_x),
                     (a.y + (b.y - a.y) * t) / (CAMERAS_NEAR_Z * tan_y));
        }
    }
    // Cut by each of the picture's four edges in turn.
    for (int edge = 0; edge < 4; edge++)
    {
        const bool across = edge < 2;
        const double side = edge % 2 ? 1.0 : -1.0;
        auto along = [&](const Polygon& p, int i) { return across ? p.x[i] : p.y[i]; };
        Polygon cut;
        for (int i = 0; i < flat.n; i++)
        {
            const int j = (i + 1) % flat.n;
            const double a = along(flat, i), b = along(flat, j);
            const bool a_in = a * side <= 1.0, b_in = b * side <= 1.0;
            if (a_in) cut.Add(flat.x[i], flat.y[i]);
            if (a_in != b_in)
            {
                const double t = (side - a) / (b - a);
                cut.Add(flat.x[i] + (flat.x[j] - flat.x[i]) * t, flat.y[i] + (flat.y[j] - flat.y[i]) * t);
            }
        }
        flat = cut;
    }
    if (flat.n == 0) return 0;
    double low = 1, high = -1;
    for (int i = 0; i < flat.n; i++)
    {
        low = std::min(low, flat.x[i]);
        high = std::max(high, flat.x[i]);
    }
    return (high - low) * 0.5;
}

// How high up the picture (1 at its top edge) the table's things may lie: the
// status bar runs across the top of the overlay, and a hand under it would be
// hidden behind the line telling the player what to do.
double TopOfTable(const _GameLayoutValues* layout)
{
    const double overlay_height = 480.0;
    return 1.0 - 2.0 * std::max(0.0f, layout->StatusBarHeight) / overlay_height;
}

bool UsableAtShape(const _CameraPreset* preset, const double view[4][4], const double box[4], double top, double shape)
{
    double tan_x, tan_y;
    Spread(preset, shape, &tan_x, &tan_y);
    if (!(tan_x > 0 && tan_y > 0)) return false;
    for (int i = 0; i < 8; i++)
    {
        const OnPicture p = ToCamera(view, box[i & 1 ? 2 : 0], box[i & 2 ? 3 : 1], i & 4 ? CAMERAS_TABLE_TOP_Z : 0.0);
        // Written so that a value that is not a number fails.
        if (!(p.depth >= CAMERAS_NEAR_Z && p.depth <= CAMERAS_FAR_Z)) return false;
        if (!(fabs(p.x) <= k_edge * p.depth * tan_x && fabs(p.y) <= k_edge * p.depth * tan_y)) return false;
        // A card lifted as it moves may pass under the bar; nothing may rest there.
        if (!(i & 4) && !(p.y <= k_edge * top * p.depth * tan_y)) return false;
    }
    return ClothWidth(view, tan_x, tan_y) * k_edge >= 0.5;
}
} // namespace

bool CamerasPresetIsUsable(const _CameraPreset* preset, const _GameLayoutValues* layout)
{
    double view[4][4];
    if (!preset || !layout || !CamerasGetPresetView(preset, nullptr, nullptr, view)) return false;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!std::isfinite(view[i][j])) return false;
    double box[4];
    PlayArea(layout, box);
    // The table is narrowest on the widest picture, and nearest the sides on
    // the narrowest: the shapes between lie within these two.
    const double top = TopOfTable(layout);
    return UsableAtShape(preset, view, box, top, CAMERAS_NARROWEST_PICTURE) &&
           UsableAtShape(preset, view, box, top, CAMERAS_WIDEST_PICTURE);
}

namespace
{
// From a usable point toward an unusable one in even steps, then halving the
// step where the table is lost: the last usable point of the way (0 to 1).
template <typename UsableAt> double LastUsable(UsableAt usable_at)
{
    const int steps = 64;
    double seen = 0;
    for (int i = 1; i <= steps; i++)
    {
        const double t = (double)i / steps;
        if (!usable_at(t))
        {
            double lost = t;
            for (int j = 0; j < 24; j++)
            {
                const double middle = (seen + lost) * 0.5;
                (usable_at(middle) ? seen : lost) = middle;
            }
            return seen;
        }
        seen = t;
    }
    return 1;
}
} // namespace

void CamerasUsableRange(const _CameraPreset* preset, int value, float min, float max, const _GameLayoutValues* layout,
                        float* low, float* high)
{
    if (low) *low = min;
    if (high) *high = max;
    _CameraPreset p = preset ? *preset : _CameraPreset{};
    float* field = CamerasPresetValue(&p, value);
    if (!field || !CamerasPresetIsUsable(&p, layout)) return;
    const float from = *field;
    for (float* end : {low, high})
    {
        if (!end) continue;
        const float to = *end;
        // The float the slider would write, so that the end found is usable as stored.
        auto at = [&](double t) { return (float)(from + (to - from) * t); };
        const double t = LastUsable(
            [&](double u)
            {
                *field = at(u);
                return CamerasPresetIsUsable(&p, layout);
            });
        *end = at(t);
    }
}

bool CamerasBringBackToUsable(_CameraPreset* preset, const _CameraPreset* fallback, const _GameLayoutValues* layout)
{
    if (!preset || !fallback || CamerasPresetIsUsable(preset, layout) || !CamerasPresetIsUsable(fallback, layout))
        return false;
    // No field of view or aspect marks a preset the camera passes over.
    if (preset->Fov == 0.0f || preset->Aspect == 0.0f) return false;
    // From the default toward the stored values, as far as the table stays usable.
    const _CameraPreset stored = *preset;
    auto at = [&](double t)
    {
        _CameraPreset p = *fallback;
        for (int i = 0; i < CAMERAS_NUM_PRESET_VALUES; i++)
        {
            const float a = *CamerasPresetValue(&p, i);
            const float b = *CamerasPresetValue(const_cast<_CameraPreset*>(&stored), i);
            // A value that is not a number goes straight to the default.
            *CamerasPresetValue(&p, i) = std::isfinite(b) ? (float)(a + (b - a) * t) : a;
        }
        return p;
    };
    const double t = LastUsable(
        [&](double u)
        {
            const _CameraPreset p = at(u);
            return CamerasPresetIsUsable(&p, layout);
        });
    *preset = at(t);
    return true;
}

void Cameras::ApplyView()
{
    if (eng_main_device && eng_main_device->IsCreated()) eng_main_device->SetViewMatrixLookAt(&m_eye, &m_target);
}

void Cameras::RestoreDefaults(int n)
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (options) CamerasSetDefaultOptions(options->CameraPresets, n);
}

int CamerasBringBackStoredPresets(_CameraPreset* presets, const _CameraPreset* defaults,
                                  const _GameLayoutValues* layout)
{
    if (!presets || !defaults || !layout) return 0;
    int moved = 0;
    for (int i = 0; i < USER_NUM_CAMERA_PRESETS; i++)
        if (CamerasBringBackToUsable(&presets[i], &defaults[i], layout))
        {
            DebugNoteWithCaller(ENG_FN, "Camera %d left the table unusable: brought back toward its default", i + 1);
            moved++;
        }
    return moved;
}
