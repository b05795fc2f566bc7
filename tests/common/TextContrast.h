#pragma once
// How readable a text drawn on a screenshot is.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ScreenFrame.h"

// The contrast ratio between a rectangle's text and its ground, as the web's
// accessibility rules reckon it from relative luminance: the ground is the
// rectangle's median luminance, the text the mean of the few pixels farthest
// from it (the cores of the strokes, past their smoothed edges).
inline double TextContrast(const Frame& frame, int x, int y, int w, int h)
{
    auto linear = [](unsigned char c)
    {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    std::vector<double> levels;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            levels.push_back(0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]));
        }
    if (levels.empty()) return 1.0;
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double ground = sorted[sorted.size() / 2];
    std::sort(levels.begin(), levels.end(),
              [ground](double a, double b) { return std::fabs(a - ground) > std::fabs(b - ground); });
    const size_t n = std::max<size_t>(3, levels.size() / 50);
    double text = 0;
    for (size_t i = 0; i < n && i < levels.size(); i++)
        text += levels[i];
    text /= (double)std::min(n, levels.size());
    const double hi = std::max(text, ground), lo = std::min(text, ground);
    return (hi + 0.05) / (lo + 0.05);
}
