#include "Cameras.h"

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
    const _GameLayoutValues* layout = m_game->GetLayoutValues();
    if (layout && !CamerasPresetShowsTable(preset, layout))
    {
        DebugNoteWithCaller(ENG_FN, "Camera %d showed no table: its default is back", n + 1);
        CamerasSetDefaultOptions(options->CameraPresets, n);
        if (!CamerasGetPresetView(preset, eye, target, nullptr)) return;
    }
    m_eye = {(float)eye[0], (float)eye[1], (float)eye[2]};
    m_target = {(float)target[0], (float)target[1], (float)target[2]};
    if (eng_main_device)
    {
        eng_main_device->SetPerspectiveFieldOfView(preset->Fov, 0);
        eng_main_device->SetPerspectiveAspectScaledToWindow(preset->Aspect, 1);
    }
    ApplyView();
}

namespace
{
// Whether a point of the table (z 0) lies in the picture of the view.
bool InPicture(const double view[4][4], double tan_y, double tan_x, float x, float y)
{
    double p[3];
    for (int i = 0; i < 3; i++)
        p[i] = x * view[0][i] + y * view[1][i] + view[3][i];
    const double depth = -p[2]; // the camera looks along -z
    if (depth < CAMERAS_NEAR_Z || depth > CAMERAS_FAR_Z) return false;
    return fabs(p[0]) <= depth * tan_x && fabs(p[1]) <= depth * tan_y;
}
} // namespace

bool CamerasPresetShowsTable(const _CameraPreset* preset, const _GameLayoutValues* layout)
{
    double view[4][4];
    if (!preset || !layout || !CamerasGetPresetView(preset, nullptr, nullptr, view)) return false;
    const double tan_y = tan(preset->Fov * 0.5 * 3.14159265358979 / 180.0);
    const double tan_x = tan_y * fabs(preset->Aspect);
    const _GamePoint cards[] = {layout->Hand[0], layout->Hand[1], layout->Crib[0], layout->Crib[1],
                                layout->Deck[0], layout->Deck[1], layout->Run};
    bool cards_seen = false;
    for (const _GamePoint& c : cards)
        cards_seen = cards_seen || InPicture(view, tan_y, tan_x, c.x, c.y);
    if (!cards_seen) return false;
    const _GameRect& b = layout->Board;
    for (int i = 0; i <= 2; i++)
        for (int j = 0; j <= 4; j++)
            if (InPicture(view, tan_y, tan_x, b.x + b.w * (float)i / 2.0f, b.y + b.h * (float)j / 4.0f)) return true;
    return false;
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
