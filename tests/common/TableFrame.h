#pragma once
// Where a point above the table lands on a frame, with the view and
// projection the table was drawn with: pixels from the top left.
#include <array>

#include "PlatMatrix.h"

inline std::array<int, 2> TableOnFrame(const PlatMatrix& view, const PlatMatrix& projection, float x, float y, float z,
                                       int width, int height)
{
    const float p[4] = {x, y, z, 1.0f};
    float v[4] = {0, 0, 0, 0}, c[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            v[j] += p[i] * view.m[i][j];
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
            c[j] += v[i] * projection.m[i][j];
    return {(int)((c[0] / c[3] + 1.0f) * 0.5f * (float)width), (int)((1.0f - c[1] / c[3]) * 0.5f * (float)height)};
}
