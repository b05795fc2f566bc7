#pragma once
// Where a point of the scene lands, with the view and projection it was
// drawn with.
#include <array>

#include "PlatMatrix.h"

// As the device projects it: x and y across the picture (-1 to 1), z through
// the depth range (0 to 1), w the depth.
template <typename Real>
std::array<Real, 4> SceneProjected(const PlatMatrix& view, const PlatMatrix& projection, Real x, Real y, Real z)
{
    const Real p[4] = {x, y, z, 1};
    Real v[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            v[j] += p[i] * view.m[i][j];
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            c[j] += v[i] * projection.m[i][j];
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]};
}

// A point above the table on a frame: pixels from the top left.
inline std::array<int, 2> TableOnFrame(const PlatMatrix& view, const PlatMatrix& projection, float x, float y, float z,
                                       int width, int height)
{
    const std::array<float, 4> c = SceneProjected(view, projection, x, y, z);
    return {(int)((c[0] + 1.0f) * 0.5f * (float)width), (int)((1.0f - c[1]) * 0.5f * (float)height)};
}
