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
// The table's cloth: a square this wide centred on the origin, as the cards
// lay it out.
#define CAMERAS_TABLE_SIZE 61.8f
// How high above the cloth the table's things stand: a full deck, or a card
// lifted as it moves.
#define CAMERAS_TABLE_TOP_Z 3.0f
// The picture shapes a camera must suit, as width over height: the renderer
// makes no picture narrower than 1.28, and the widest screens offered are 16:9.
#define CAMERAS_NARROWEST_PICTURE 1.28f
#define CAMERAS_WIDEST_PICTURE (16.0f / 9.0f)

// The eight values of a preset by number: FromX, FromY, FromZ, Side,
// Distance, Height, Fov, Aspect.
#define CAMERAS_NUM_PRESET_VALUES 8
float* CamerasPresetValue(_CameraPreset* preset, int value);

// Whether the preset's camera leaves the table usable: at every picture shape
// from the narrowest to the widest, every card place and the whole board, up
// to the height of a full deck, lie inside the picture below the status bar
// that runs across its top, between the near and far planes, and the table's
// cloth spans at least half the picture's width.
bool CamerasPresetIsUsable(const _CameraPreset* preset, const _GameLayoutValues* layout);
// The part of [min, max] that one value of a usable preset can take, the
// others kept, with the table staying usable all the way from the value it
// has. A preset that is not usable gets [min, max].
void CamerasUsableRange(const _CameraPreset* preset, int value, float min, float max, const _GameLayoutValues* layout,
                        float* low, float* high);
// A preset that is not usable (kept from an earlier run or edited by hand)
// is moved along the way to its default up to the first usable one; true
// when it changed. A usable preset, one without field of view or aspect (the
// camera passes it over), or one whose default is not usable either, is left
// alone.
bool CamerasBringBackToUsable(_CameraPreset* preset, const _CameraPreset* fallback, const _GameLayoutValues* layout);
// Each of the twelve presets of a camera block brought back as above from its
// default, each change noted in the log; how many changed.
int CamerasBringBackStoredPresets(_CameraPreset* presets, const _CameraPreset* defaults,
                                  const _GameLayoutValues* layout);
