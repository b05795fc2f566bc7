// A picture of what the program shows, for a person checking a screen by eye:
// the frame drawn now, read back from the renderer before it is shown.
#include <GL/gl.h>
#include <lodepng.h>

#include <cstring>
#include <vector>

#include "DrivenCommands.h"
#include "EngWindow.h"
#include "PlatRender.h"
#include "Program.h"

using namespace driven;

DRIVEN_COMMAND(shot, "shot PATH: the frame drawn now written to PATH as PNG (OpenGL only)")
{
    Program* program = TheProgram();
    if (!program) return Error("not started");
    if (args.empty()) return Error("no path");
    if (PlatRenderGetKind() != PLAT_RENDER_OPENGL) return Error("no picture without OpenGL");
    program->RenderCB();
    const int w = eng_screen_width, h = eng_screen_height;
    if (w <= 0 || h <= 0) return Error("no screen");
    std::vector<unsigned char> upside_down((size_t)w * h * 4), rows(upside_down.size());
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
    for (int row = 0; row < h; row++)
        memcpy(&rows[(size_t)row * w * 4], &upside_down[(size_t)(h - 1 - row) * w * 4], (size_t)w * 4);
    for (size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 255;
    if (lodepng_encode32_file(args.c_str(), rows.data(), (unsigned)w, (unsigned)h) != 0) return Error("not written");
    return Ok(std::to_string(w) + "x" + std::to_string(h));
}
