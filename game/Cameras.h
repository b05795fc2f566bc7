#pragma once
// The table's cameras: twelve presets in the player's options, turned into
// the renderer's view.
#include "EngMath.h"
#include "UserInfo.h"

class Game;

class Cameras
{
  public:
    explicit Cameras(Game* game);
    Cameras(const Cameras&) = delete;
    Cameras& operator=(const Cameras&) = delete;

    const _Vector3d& GetEye() const { return m_eye; }
    const _Vector3d& GetTarget() const { return m_target; }

  private:
    Game* m_game;
    _Vector3d m_eye;
    _Vector3d m_target;
};

// Writes the default values of preset n, or of all twelve when n is negative;
// any other number changes nothing.
void CamerasSetDefaultOptions(_CameraPreset* presets, int n);
