#pragma once
// The table's cameras: twelve presets in the player's options, turned into
// the renderer's view.
#include "EngMath.h"
#include "UserInfoRecords.h"

class GameRegistry;
struct _GameLayoutValues;

// The depth range of the table's picture (the narrow one; the wide one sees
// more).
#define CAMERAS_NEAR_Z 10.0f
#define CAMERAS_FAR_Z 300.0f

class Cameras
{
  public:
    explicit Cameras(GameRegistry* game);
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    const _Vector3d& GetEye() const { return m_eye; }
    const _Vector3d& GetTarget() const { return m_target; }

    // Preset n of the loaded player, or the chosen one when n is negative; a
    // preset without field of view or aspect leaves the view as it was. One
    // that sees no table (kept from an earlier run) gets its default back.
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
// Whether the preset's camera sees the table: some place of the cards and
// some part of the board lie in its picture, between the near and far
// planes. The field of view is the vertical one; the aspect the narrowest
// the window makes of it.
bool CamerasPresetShowsTable(const _CameraPreset* preset, const _GameLayoutValues* layout);
