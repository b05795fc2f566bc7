#include "Cameras.h"

#include "EngDebug.h"

Cameras::Cameras(Game* game) : m_game(game), m_eye{0.0f, 1.0f, 1.0f}, m_target{0.0f, 0.0f, 0.0f}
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
