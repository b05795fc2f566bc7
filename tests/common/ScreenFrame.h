#pragma once
// The 640 x 480 front buffer of a whole-program screenshot test, read back top
// row first, and the measures the tests take of its rectangles. Saved as PNG
// under CRIBBAGE_SCREENSHOT_DIR when that is set.
#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

typedef std::vector<unsigned char> Frame;

inline Frame Grab(const char* name)
{
    Frame frame(640 * 480 * 4, 0), upside_down(frame.size());
    glReadBuffer(GL_FRONT);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
    for (int row = 0; row < 480; row++)
        memcpy(&frame[row * 640 * 4], &upside_down[(479 - row) * 640 * 4], 640 * 4);
    if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
        lodepng_encode32_file((std::string(out) + "/" + name + ".png").c_str(), frame.data(), 640, 480);
    return frame;
}

// The mean brightness of a rectangle.
inline double Brightness(const Frame& frame, int x, int y, int w, int h)
{
    double sum = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            sum += p[0] + p[1] + p[2];
        }
    return sum / (3.0 * w * h);
}

// How much a rectangle's pixels vary: text and pictures vary, a plain fill does not.
inline double Spread(const Frame& frame, int x, int y, int w, int h)
{
    const double mean = Brightness(frame, x, y, w, h);
    double sum = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            const double d = (p[0] + p[1] + p[2]) / 3.0 - mean;
            sum += d * d;
        }
    return sum / (w * h);
}

// Whether a rectangle's pixels are the same in two frames.
inline bool SameRect(const Frame& a, const Frame& b, int x, int y, int w, int h)
{
    for (int j = y; j < y + h; j++)
        if (memcmp(&a[(j * 640 + x) * 4], &b[(j * 640 + x) * 4], (size_t)w * 4) != 0) return false;
    return true;
}
