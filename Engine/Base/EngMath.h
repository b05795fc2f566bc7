#pragma once
// The small value types that cross the whole engine (points, rectangles,
// colours, ranges, the 4x4 matrix) and the numeric functions on them.
#include "EngTypes.h"

struct _Vector2d
{
    float x, y;
};

struct _Vector3d
{
    float x, y, z;
};

// x, y is the top-left corner; w and h extend right and down.
struct _Dimension
{
    float x, y, w, h;
};

struct _DimensionVars
{
    float centre_x, right, centre_y, bottom, half_w, half_h;
};

struct _ColourRGBA
{
    float r, g, b, a;
};

struct _ColourRGB
{
    float r, g, b;
};

// One float range per axis. A range is set when not both ends are 0 and min <= max.
struct _EngRange3d
{
    float min_x, max_x, min_y, max_y, min_z, max_z;
};

// 16 floats in row-major order, used with row vectors (v' = v x M): the
// translation is in elements 12, 13 and 14, and applying A and then B is A x B.
// Element n is row n / 4, column n % 4. Every setter fills the whole matrix.
class EngMatrix
{
  public:
    float m[16];

    EngMatrix* SetIdentity();
    EngMatrix* CopyFrom(const EngMatrix* other);
    // Writes the 16 floats into the renderer's matrix record.
    const EngMatrix* CopyTo(float* out) const;
    EngMatrix* SetTranslation(float x, float y, float z);
    EngMatrix* SetTranslationFromVector(const _Vector3d* v);
    EngMatrix* SetScale(float x, float y, float z);
    EngMatrix* SetScaleFromVector(const _Vector3d* v);
    EngMatrix* SetRotationX(float angle);
    EngMatrix* SetRotationY(float angle);
    EngMatrix* SetRotationZ(float angle);
    // this = this x other: other applied after this.
    EngMatrix* Multiply(const EngMatrix* other);
    // this = other x this: other applied before this.
    EngMatrix* PreMultiply(const EngMatrix* other);
    // The rotation for the screen rotation kind in force; on a desktop the identity.
    EngMatrix* SetOrientationRotation();
};

float EngMathTruncateFloat(float value, int decimal_places);
int EngMathClampInt(int value, int min, int max);
void EngMathNormaliseVector(_Vector3d* v);
bool EngMathIsAnyRangeSet(const _EngRange3d* range);
void EngMathSetRandomVectorInRanges(_Vector3d* out, const _EngRange3d* range);
bool EngMathInterpolate4(const _Dimension* start, const _Dimension* end, float t, _Dimension* out);
void EngMathFillDimensionVars(const _Dimension* d, _DimensionVars* out);
bool EngMathIsPointInArea(float x, float y, const _Dimension* area);

// Whole-number helpers of the engine's main module. Rounding goes to the
// nearest whole number, an exact half toward zero; values beyond the int
// range are pinned to its ends, not-a-number gives 0.
int EngAbs(int value);
float EngFabs(float value);
int EngRoundFloat(float value);
int EngRoundDouble(double value);
