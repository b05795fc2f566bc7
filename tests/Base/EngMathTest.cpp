/*
 * Checks rectangles, number helpers, vectors, random ranges and 4x4 matrices against values worked
 * out by hand. The helper functions multiply points by a matrix and compare with a small
 * tolerance, because rotations do not come out exact in floats. The matrix tests fix the
 * convention that other code has to follow: points are row vectors, the translation sits in
 * elements 12 to 14, and products apply from left to right. Null arguments are tested along with
 * valid ones, some logged as errors and others accepted silently.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMath.h"

namespace
{
// A point as a row vector times the matrix: v' = v x M.
_Vector3d Apply(const EngMatrix& m, _Vector3d v)
{
    const float* e = m.m;
    // The fourth column gives w. Translations, rotations and scales keep it at 1, so the result
    // needs no division; any other value means the matrix is not one of these.
    float w = v.x * e[3] + v.y * e[7] + v.z * e[11] + e[15];
    _Vector3d out = {v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12], v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
                     v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]};
    EXPECT_FLOAT_EQ(w, 1.0f);
    return out;
}

// The tolerance absorbs float rounding, such as the tiny cosine left over from a quarter turn.
void ExpectPoint(_Vector3d v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// The diagonal of a 4x4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
void ExpectIdentity(const EngMatrix& m)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
}
} // namespace

TEST(EngMathTest, RectanglesAndPoints)
{
    DebugResetForTests();
    const _Dimension area = {0, 0, 10, 10};
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The left and top edges belong to the area, the right and bottom edges do not, so adjoining
    // areas never both claim a point: with x 0 and width 10, 9.99 is inside and 10 is outside.
    const Case cases[] = {{0, 0, true},   {9.99f, 9.99f, true}, {10, 10, false}, {10, 5, false},
                          {5, 10, false}, {-0.01f, 5, false},   {5, 5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(EngMathIsPointInArea(c.x, c.y, &area), c.inside) << c.x << "," << c.y;

    _DimensionVars vars;
    // A rectangle is x, y, width, height. Here right = 10 + 30 = 40, centre_x = 10 + 30 / 2 = 25,
    // bottom = 20 + 40 = 60 and centre_y = 20 + 40 / 2 = 40.
    const _Dimension box = {10, 20, 30, 40};
    EngMathFillDimensionVars(&box, &vars);
    EXPECT_EQ(vars.centre_x, 25);
    EXPECT_EQ(vars.right, 40);
    EXPECT_EQ(vars.centre_y, 40);
    EXPECT_EQ(vars.bottom, 60);
    EXPECT_EQ(vars.half_w, 15);
    EXPECT_EQ(vars.half_h, 20);

    _Dimension out;
    const _Dimension from = {0, 0, 10, 10}, to = {10, 10, 20, 20};
    // Position and size are interpolated alike: halfway, x goes from 0 to 5 and the width from 10
    // to 15.
    ASSERT_TRUE(EngMathInterpolate4(&from, &to, 0.5f, &out));
    EXPECT_EQ(out.x, 5);
    EXPECT_EQ(out.y, 5);
    EXPECT_EQ(out.w, 15);
    EXPECT_EQ(out.h, 15);
    // With equal ends the factor has no effect, even at 7, far beyond the usual 0 to 1.
    ASSERT_TRUE(EngMathInterpolate4(&box, &box, 7.0f, &out));
    EXPECT_EQ(out.w, 30);
    // A null output gives false without a log entry, unlike the null arguments further down.
    EXPECT_FALSE(EngMathInterpolate4(&from, &to, 0.5f, nullptr));
    EXPECT_EQ(EngLogErrorCount(), 0);

    // Both calls with a null rectangle log one error each, which makes the count of 2.
    EXPECT_FALSE(EngMathIsPointInArea(1, 1, nullptr));
    EngMathFillDimensionVars(nullptr, &vars);
    EXPECT_EQ(EngLogErrorCount(), 2);
}

TEST(EngMathTest, NumbersVectorsAndRanges)
{
    DebugResetForTests();
    // The limits are the wrong way round here (10 to 3), and the upper one wins.
    EXPECT_EQ(EngMathClampInt(5, 10, 3), 3);
    EXPECT_EQ(EngMathClampInt(-1, 0, 9), 0);
    EXPECT_EQ(EngMathClampInt(12, 0, 9), 9);
    // Despite its name the function rounds to the nearest thousandth: 1.23456 gives 1.235, where
    // cutting off would give 1.234.
    EXPECT_FLOAT_EQ(EngMathTruncateFloat(1.23456f, 3), 1.235f);
    EXPECT_FLOAT_EQ(EngMathTruncateFloat(-1.23456f, 3), -1.235f);
    // Values read from files can be anything: those whose thousandfold passes
    // an int already have no more than three decimals and stay as they are.
    EXPECT_EQ(EngMathTruncateFloat(3.0e6f, 3), 3.0e6f);
    EXPECT_EQ(EngMathTruncateFloat(-1.0e20f, 3), -1.0e20f);
    EXPECT_TRUE(std::isnan(EngMathTruncateFloat(NAN, 3)));
    EXPECT_EQ(EngLogErrorCount(), 0);
    // Just three decimal places are supported; with another number the value comes back unchanged
    // and an error is logged.
    EXPECT_EQ(EngMathTruncateFloat(1.23456f, 2), 1.23456f);
    EXPECT_TRUE(EngLogHasError("Num decimal places = 2 not implemented yet"));

    // The length is 5 (9 + 16 = 25), so the parts become 3 / 5 and 4 / 5.
    _Vector3d v = {3, 0, 4};
    EngMathNormaliseVector(&v);
    ExpectPoint(v, 0.6f, 0, 0.8f);
    // A zero vector has no direction; it must stay zero and not turn into NaN through a division
    // by its length.
    _Vector3d zero = {0, 0, 0};
    EngMathNormaliseVector(&zero);
    ExpectPoint(zero, 0, 0, 0);

    struct Case
    {
        _EngRange3d range;
        bool set;
    };
    // A range holds a lower and an upper limit per axis. A pair of zeros or a reversed pair such
    // as 2, 1 counts as not set, while equal limits other than zero, such as 5, 5, do count. One
    // set axis is enough.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, false}, {{2, 1, 0, 0, 0, 0}, false}, {{0, 0, 0, 0, -1, 1}, true},
        {{0, 0, 5, 5, 0, 0}, true},  {{-3, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EngMathIsAnyRangeSet(&c.range), c.set);
    EXPECT_FALSE(EngMathIsAnyRangeSet(nullptr));

    const _EngRange3d range = {1, 2, -5, -4, 7, 7};
    // Values are random, so many draws are checked. The lower limit may occur and the upper may
    // not, except that equal limits, as for z, give exactly that value.
    for (int i = 0; i < 100; i++)
    {
        EngMathSetRandomVectorInRanges(&v, &range);
        ASSERT_TRUE(v.x >= 1 && v.x < 2);
        ASSERT_TRUE(v.y >= -5 && v.y < -4);
        ASSERT_EQ(v.z, 7);
    }
}

// Fixes the order of multiplication, the direction of rotation and the handling of null, through
// points whose images are easy to work out.
TEST(EngMathTest, MatricesUseRowVectorsAndComposeLeftToRight)
{
    EngMatrix translate, scale, m;
    translate.SetTranslation(1, 2, 3);
    EXPECT_EQ(translate.m[12], 1);
    EXPECT_EQ(translate.m[13], 2);
    EXPECT_EQ(translate.m[14], 3);
    scale.SetScale(2, 2, 2);
    // Translate first, then scale.
    m.CopyFrom(&translate)->Multiply(&scale);
    // The origin moves to (1, 2, 3) and is then doubled to (2, 4, 6). In the opposite order it
    // would end at (1, 2, 3).
    ExpectPoint(Apply(m, {0, 0, 0}), 2, 4, 6);
    // Scale first, then translate.
    m.CopyFrom(&translate)->PreMultiply(&scale);
    // PreMultiply puts the scale in front: (1, 1, 1) is doubled to (2, 2, 2) and then moved to (3,
    // 4, 5).
    ExpectPoint(Apply(m, {1, 1, 1}), 3, 4, 5);

    // Rotations turn the axes the way the renderer's left-handed row-vector matrices do.
    const float quarter = 1.5707964f;
    // A positive quarter turn takes x to y about Z, y to z about X, and z to x about Y. The
    // setters return the matrix, so it can be used within the same expression.
    ExpectPoint(Apply(*m.SetRotationZ(quarter), {1, 0, 0}), 0, 1, 0);
    ExpectPoint(Apply(*m.SetRotationX(quarter), {0, 1, 0}), 0, 0, 1);
    ExpectPoint(Apply(*m.SetRotationY(quarter), {0, 0, 1}), 1, 0, 0);

    // A transform followed by its inverse gives the identity, in either order.
    struct Pair
    {
        EngMatrix a, b;
    } pairs[4];
    pairs[0].a.SetRotationX(0.7f);
    pairs[0].b.SetRotationX(-0.7f);
    pairs[1].a.SetRotationY(2.1f);
    pairs[1].b.SetRotationY(-2.1f);
    pairs[2].a.SetTranslation(4, -5, 6);
    pairs[2].b.SetTranslation(-4, 5, -6);
    // The inverse of a scale holds the reciprocals: 1 / 2, 1 / 4 and 1 / 0.5.
    pairs[3].a.SetScale(2, 4, 0.5f);
    pairs[3].b.SetScale(0.5f, 0.25f, 2);
    for (Pair& p : pairs)
    {
        m.CopyFrom(&p.a)->Multiply(&p.b);
        ExpectIdentity(m);
        m.CopyFrom(&p.b)->Multiply(&p.a);
        ExpectIdentity(m);
    }

    // Null arguments leave or reset as documented.
    m.SetTranslation(1, 1, 1)->Multiply(nullptr)->PreMultiply(nullptr);
    EXPECT_EQ(m.m[12], 1);
    // A null vector resets the matrix to the identity: the translation from the line before is
    // gone. A null factor in Multiply or PreMultiply leaves the matrix as it was.
    ExpectIdentity(*m.SetTranslationFromVector(nullptr));
    ExpectIdentity(*m.SetScaleFromVector(nullptr));
    _Vector3d t = {7, 8, 9};
    EXPECT_EQ(m.SetTranslationFromVector(&t)->m[14], 9);
    EXPECT_EQ(m.SetScaleFromVector(&t)->m[5], 8);
    ExpectIdentity(*m.SetOrientationRotation());
    float out[16];
    m.SetTranslation(1, 2, 3)->CopyTo(out);
    EXPECT_EQ(out[13], 2);
    // Copying a matrix onto itself must keep its contents.
    m.CopyFrom(&m);
    EXPECT_EQ(m.m[13], 2);
}
