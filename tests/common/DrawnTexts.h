#pragma once
// What the toolkit drew in a frame, read from the recording null back-end: the
// quads of its draws (a text's glyphs, a row's panel) in layout units, y
// downwards, each with the scissor rectangle that was in force when it went
// down. A quad that reaches outside its scissor is drawn cut.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngWindow.h"
#include "PlatRender.h"

struct DrawnQuad
{
    float left, top, right, bottom;                     // layout units (640 x 480), y downwards
    bool cropped;                                       // a scissor was on
    float crop_left, crop_top, crop_right, crop_bottom; // the scissor, in layout units
    size_t draw;                                        // the draw's place in the frame
};

// Empties the record, so that it holds what the next frames draw.
inline void ClearDrawnRecord()
{
    PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    record->calls.clear();
    record->drawn.clear();
    record->drawn_worlds.clear();
    record->drawn_formats.clear();
    record->drawn_textures.clear();
}

// The quads of the toolkit's draws since the record was emptied (triangle
// lists, six vertices a quad; strips and fans of four, placed by each draw's world matrix), with the
// scissor of each; the screen's size turns the scissor's pixels into layout
// units.
inline std::vector<DrawnQuad> DrawnLayoutQuads()
{
    std::vector<DrawnQuad> quads;
    const PlatNullRenderRecord* record = PlatNullRenderGetRecord();
    const float to_x = 640.0f / (float)eng_screen_width, to_y = 480.0f / (float)eng_screen_height;
    bool on = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    size_t draw = 0;
    for (const std::string& call : record->calls)
    {
        int o, l, t, r, b;
        if (sscanf(call.c_str(), "SetScissor %d %d %d %d %d", &o, &l, &t, &r, &b) == 5)
        {
            on = o != 0;
            left = l, top = t, right = r, bottom = b;
            continue;
        }
        if (call.compare(0, 13, "DrawPrimitive") != 0) continue;
        int type = 0;
        unsigned format = 0;
        sscanf(call.c_str(), "DrawPrimitive %d %*d %X", &type, &format);
        // Pre-transformed vertices are in back-buffer pixels, y downwards.
        const bool pixels = (format & PLAT_FVF_XYZRHW) != 0;
        const size_t i = draw++;
        if (i >= record->drawn.size() || i >= record->drawn_worlds.size()) break;
        const std::vector<PlatVertex>& vertices = record->drawn[i];
        const PlatMatrix& world = record->drawn_worlds[i];
        // A list gives a quad of each six vertices; a strip or a fan of four
        // (a picture's rectangle) is one quad.
        const size_t step = type == PLAT_PRIMITIVE_TRIANGLE_LIST ? 6 : vertices.size() == 4 ? 4 : vertices.size() + 1;
        for (size_t q = 0; q + step <= vertices.size(); q += step)
        {
            DrawnQuad quad = {1e9f, 1e9f, -1e9f, -1e9f, on, left * to_x, top * to_y, right * to_x, bottom * to_y, i};
            for (size_t v = q; v < q + step; v++)
            {
                const float x = pixels ? vertices[v].x * to_x : vertices[v].x * world.m[0][0] + world.m[3][0];
                const float y =
                    pixels ? vertices[v].y * to_y : 480.0f - (vertices[v].y * world.m[1][1] + world.m[3][1]);
                quad.left = std::min(quad.left, x);
                quad.right = std::max(quad.right, x);
                quad.top = std::min(quad.top, y);
                quad.bottom = std::max(quad.bottom, y);
            }
            quads.push_back(quad);
        }
    }
    return quads;
}
