#pragma once
// The table's cameras: twelve presets in the player's options, turned into
// the renderer's view.
#include "EngMath.h"
#include "UserInfoRecords.h"

class GameRegistry;

class Cameras
{
  public:
    explicit Cameras(GameRegistry* game);
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    const _Vector3d& GetEye() const { return m_eye; }
    const _Vector3d& GetTarget() const { return m_target; }

    // Preset n of the loaded player, or the chosen one when n is negative; a
    // preset without field of view or aspect leaves the view as it was.
    void SetCamera(int n);
    void ApplyView();
    void RestoreDefaults(int n);

  private:
    GameRegistry* m_game;
    _Vector3d m_eye;
    _Vector3d m_target;
};

// Writes the default values of preset n, or of all twelve when n is negative;
// any other number changes nothing.
void CamerasSetDefaultOptions(_CameraPreset* presets, int n);
// The view (look-at, up along +z, row vectors) of a preset, worked out in
// double: the straight-down presets differ from the target by 0.0001 only.
// False for a preset without field of view or aspect.
bool CamerasGetPresetView(const _CameraPreset* preset, double eye[3], double target[3], double view[4][4]);
