/*
 * Does the arithmetic on the engine's small value types: rounding, clamping, vectors, ranges,
 * rectangles and 4x4 matrices. The code keeps no state of its own. Each matrix setter either
 * starts from SetIdentity or ends in it, so nothing of the earlier matrix survives, and returns
 * this so that calls can be chained. Multiply and PreMultiply share MultiplyInto and differ in the
 * order of the operands. Float rounding ends in EngRoundDouble, which sets the rule for halves and
 * overflow.
 */
#include "EngMath.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "EngDebug.h"
#include "EngRandom.h"

namespace
{
// (0, 0) counts as not set and (5, 2) as invalid, while (2, 2) and (-1, 0) are set.
bool IsRangeSet(float min, float max)
{
    return !(min == 0.0f && max == 0.0f) && min <= max;
}

// The screen is never rotated on a desktop; the other kinds keep their angles
// should a rotated screen ever be reported.
int ScreenRotationKind()
{
    return 0;
}
} // namespace

float EngMathTruncateFloat(float value, int decimal_places)
{
    if (decimal_places != 3)
    {
        DebugError(ENG_FN, "Num decimal places = %d not implemented yet", decimal_places);
        return value;
    }
    // A value whose thousandfold passes an int (or is not a number) has no more
    // than three decimals already; rounding it through an int would overflow.
    float scaled = value * 1000.0f;
    // The test is written negated so that not-a-number, which fails each comparison, also leaves
    // here.
    if (!(fabsf(scaled) < 2147483520.0f)) return value;
    // The third decimal is rounded, not cut: 1.2346 becomes 1234.6, then 1235, then 1.235.
    return (float)EngRoundFloat(scaled) / 1000.0f;
}

int EngMathClampInt(int value, int min, int max)
{
    if (value < min) value = min;
    // The upper bound is tested last, so max wins if min is greater than max.
    if (value > max) value = max;
    return value;
}

void EngMathNormaliseVector(_Vector3d* v)
{
    if (!v) return;
    float length = sqrtf(v->x * v->x + v->y * v->y + v->z * v->z);
    // A zero vector has no direction; it stays as it is instead of being divided by zero.
    if (length == 0.0f) return;
    v->x /= length;
    v->y /= length;
    v->z /= length;
}

bool EngMathIsAnyRangeSet(const _EngRange3d* range)
{
    if (!range) return false;
    return IsRangeSet(range->min_x, range->max_x) || IsRangeSet(range->min_y, range->max_y) ||
           IsRangeSet(range->min_z, range->max_z);
}

void EngMathSetRandomVectorInRanges(_Vector3d* out, const _EngRange3d* range)
{
    if (!out || !range) return;
    out->x = EngMiscRandFloatInRange(range->min_x, range->max_x, 0);
    out->y = EngMiscRandFloatInRange(range->min_y, range->max_y, 0);
    out->z = EngMiscRandFloatInRange(range->min_z, range->max_z, 0);
}

// t is not clamped, so values outside 0 to 1 extrapolate. A null start or end leaves out untouched
// and still returns true; just a null out gives false.
bool EngMathInterpolate4(const _Dimension* start, const _Dimension* end, float t, _Dimension* out)
{
    if (!out) return false;
    if (!start || !end) return true;
    if (start->x == end->x && start->y == end->y && start->w == end->w && start->h == end->h)
    {
        *out = *start;
        return true;
    }
    // Working in a local lets out be the same object as start or end.
    _Dimension result;
    result.x = start->x + t * (end->x - start->x);
    result.y = start->y + t * (end->y - start->y);
    result.w = start->w + t * (end->w - start->w);
    result.h = start->h + t * (end->h - start->h);
    *out = result;
    return true;
}

void EngMathFillDimensionVars(const _Dimension* d, _DimensionVars* out)
{
    if (!d || !out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    out->centre_x = d->x + d->w / 2.0f;
    out->right = d->x + d->w;
    out->centre_y = d->y + d->h / 2.0f;
    out->bottom = d->y + d->h;
    out->half_w = d->w / 2.0f;
    out->half_h = d->h / 2.0f;
}

bool EngMathIsPointInArea(float x, float y, const _Dimension* area)
{
    if (!area)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The right and bottom edges lie outside, so touching rectangles never share a point: with x =
    // 10 and w = 20, 10 is inside and 30 is not.
    return x >= area->x && x < area->x + area->w && y >= area->y && y < area->y + area->h;
}

// ---------------------------------------------------------------------------
// EngMatrix

EngMatrix* EngMatrix::SetIdentity()
{
    memset(m, 0, sizeof(m));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return this;
}

EngMatrix* EngMatrix::CopyFrom(const EngMatrix* other)
{
    if (other && other != this) memcpy(m, other->m, sizeof(m));
    return this;
}

const EngMatrix* EngMatrix::CopyTo(float* out) const
{
    if (out) memcpy(out, m, sizeof(m));
    return this;
}

EngMatrix* EngMatrix::SetTranslation(float x, float y, float z)
{
    SetIdentity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return this;
}

EngMatrix* EngMatrix::SetTranslationFromVector(const _Vector3d* v)
{
    if (!v) return SetIdentity();
    return SetTranslation(v->x, v->y, v->z);
}

EngMatrix* EngMatrix::SetScale(float x, float y, float z)
{
    SetIdentity();
    m[0] = x;
    m[5] = y;
    m[10] = z;
    return this;
}

EngMatrix* EngMatrix::SetScaleFromVector(const _Vector3d* v)
{
    if (!v) return SetIdentity();
    return SetScale(v->x, v->y, v->z);
}

// Angles are in radians. With row vectors a quarter turn takes +y to +z.
EngMatrix* EngMatrix::SetRotationX(float angle)
{
    SetIdentity();
    float c = cosf(angle), s = sinf(angle);
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    return this;
}

// A quarter turn takes +z to +x, which is why the minus sign sits in the upper row here and in the
// lower row for X and Z.
EngMatrix* EngMatrix::SetRotationY(float angle)
{
    SetIdentity();
    float c = cosf(angle), s = sinf(angle);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    return this;
}

// A quarter turn takes +x to +y.
EngMatrix* EngMatrix::SetRotationZ(float angle)
{
    SetIdentity();
    float c = cosf(angle), s = sinf(angle);
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return this;
}

namespace
{
// out = a x b, the products summed in extended precision. out may be a or b.
void MultiplyInto(const float* a, const float* b, float* out)
{
    // Every result element needs a full row of a and a full column of b, so writing straight into
    // an aliased out would spoil inputs still to be read.
    float result[16];
    for (int row = 0; row < 4; row++)
        for (int col = 0; col < 4; col++)
        {
            long double sum = 0;
            for (int k = 0; k < 4; k++)
                sum += (long double)a[row * 4 + k] * (long double)b[k * 4 + col];
            result[row * 4 + col] = (float)sum;
        }
    memcpy(out, result, sizeof(result));
}
} // namespace

EngMatrix* EngMatrix::Multiply(const EngMatrix* other)
{
    if (other) MultiplyInto(m, other->m, m);
    return this;
}

EngMatrix* EngMatrix::PreMultiply(const EngMatrix* other)
{
    if (other) MultiplyInto(other->m, m, m);
    return this;
}

EngMatrix* EngMatrix::SetOrientationRotation()
{
    // Kinds 1, 2 and 3 are a half, a three-quarter and a quarter turn about z.
    switch (ScreenRotationKind())
    {
    case 1:
        return SetRotationZ(3.1415927f);
    case 2:
        return SetRotationZ(4.712389f);
    case 3:
        return SetRotationZ(1.5707964f);
    default:
        return SetIdentity();
    }
}

int EngAbs(int value)
{
    return value < 0 ? -value : value;
}
float EngFabs(float value)
{
    return value < 0 ? -value : value;
}

int EngRoundFloat(float value)
{
    return EngRoundDouble((double)value);
}

int EngRoundDouble(double value)
{
    // Values an int cannot hold are pinned to its ends (a cast would be
    // undefined); not-a-number gives 0.
    if (value != value) return 0;
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    // Truncate, then step away from zero only when the dropped part exceeds
    // one half: an exact half goes toward zero.
    int whole = (int)value;
    // 2.5 leaves 0.5 and stays 2, 2.6 becomes 3, and -2.6 becomes -3. The step cannot overflow,
    // because values at or beyond the int ends have already returned.
    double rest = value - (double)whole;
    if (rest > 0.5)
        whole++;
    else if (rest < -0.5)
        whole--;
    return whole;
}
