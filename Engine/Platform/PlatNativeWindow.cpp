/*
 * Opens an SDL window with a software renderer, sorts SDL's one shared event queue by window id,
 * and draws shapes, text and pictures into the window. Create has to succeed before anything can
 * be drawn, and SetFont before text has any width. Characters and pictures become textures on
 * first use and stay cached until FreeGlyphs, which both SetFont and Destroy call. GetEvent and
 * WaitForEventMs take events out of the shared queue and must put back or set aside what belongs
 * elsewhere; Destroy requeues what was set aside.
 */
#include "PlatNativeWindow.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "PlatFile.h"
#include "PlatClock.h"
#include "PlatCodePage.h"
#include "PlatDisplay.h"
#include "PlatImage.h"
#include "PlatInput.h"
#include "PlatSignal.h"

// One cached character. left and top place the bitmap relative to the pen and the baseline. The
// texture stays null for a character with nothing to draw, such as a space, while advance still
// moves the pen.
struct PlatNativeWindow::Glyph
{
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    int left = 0, top = 0;
    int advance = 0;
};

// One cached picture. width and height are those of the scaled texture, not of the file, and stay
// 0 when no texture could be made.
struct PlatNativeWindow::Picture
{
    std::string path;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

namespace
{
// The most events kept for other windows while one window waits: a player
// busy with those windows can only lose some of what they would have got.
const size_t k_set_aside_most = 4096;

// Keeps an event of another window, in its order, while this one waits. A
// pointer's moves in a row come to one (its last place, the moves added up),
// so that a pointer moved over those windows keeps nothing growing; past
// k_set_aside_most events, later ones are dropped.
void SetAside(std::vector<unsigned char>* kept, const SDL_Event& event)
{
    // The buffer is plain bytes, so events are counted by size and copied in and out with memcpy,
    // never read through a cast pointer.
    const size_t count = kept->size() / sizeof(SDL_Event);
    // Only the last kept event is a candidate, so a click between two moves keeps its place. Moves
    // to x 103 (xrel 3) and x 108 (xrel 5) become one event at x 108 with xrel 8. This comes
    // before the limit check, so a move can still be merged when the buffer is full.
    if (event.type == SDL_MOUSEMOTION && count > 0)
    {
        unsigned char* at = kept->data() + (count - 1) * sizeof(SDL_Event);
        SDL_Event last;
        memcpy(&last, at, sizeof(last));
        if (last.type == SDL_MOUSEMOTION && last.motion.windowID == event.motion.windowID &&
            last.motion.which == event.motion.which)
        {
            SDL_Event merged = event;
            merged.motion.xrel += last.motion.xrel;
            merged.motion.yrel += last.motion.yrel;
            memcpy(at, &merged, sizeof(merged));
            return;
        }
    }
    if (count >= k_set_aside_most) return;
    kept->insert(kept->end(), (const unsigned char*)&event, (const unsigned char*)&event + sizeof(SDL_Event));
}

// Every event queued now, in its order, taken out of the queue.
std::vector<SDL_Event> TakeQueued()
{
    // SDL_PeepEvents does not gather new input itself, so the pump has to come first.
    SDL_PumpEvents();
    std::vector<SDL_Event> taken;
    SDL_Event events[64];
    int n;
    // Reads in batches of 64 until the queue is empty; an error gives a negative count and ends
    // the loop too.
    while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        taken.insert(taken.end(), events, events + n);
    return taken;
}

// The picture brought to w x h by averaging the source pixels each target
// pixel covers (weighted by alpha, so clear pixels lend no colour). The
// software renderer's own scaled copy samples single pixels, which leaves a
// shrunken picture grainy and banded.
std::vector<Uint32> Resample(const PlatImage& image, int w, int h)
{
    std::vector<Uint32> out((size_t)w * h);
    for (int ty = 0; ty < h; ty++)
    {
        // The target row covers the source span y0 to y1, which may begin and end inside a pixel.
        // Going from 3 pixels to 2, the first target pixel covers 0 to 1.5: source pixel 0 weighs
        // 1 and pixel 1 weighs 0.5.
        double y0 = (double)ty * image.height / h, y1 = (double)(ty + 1) * image.height / h;
        for (int tx = 0; tx < w; tx++)
        {
            double x0 = (double)tx * image.width / w, x1 = (double)(tx + 1) * image.width / w;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // The test against the image height keeps a y1 that rounding pushed past the edge from
            // reading a row too many; the columns are bounded the same way.
            for (int sy = (int)y0; sy < image.height && sy < y1; sy++)
            {
                double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = (int)x0; sx < image.width && sx < x1; sx++)
                {
                    double wgt = wy * (std::min<double>(sx + 1, x1) - std::max<double>(sx, x0));
                    Uint32 p = image.pixels[(size_t)sy * image.width + sx];
                    double a = (p >> 24) / 255.0;
                    sum[0] += wgt * a * ((p >> 16) & 255);
                    sum[1] += wgt * a * ((p >> 8) & 255);
                    sum[2] += wgt * a * (p & 255);
                    sum[3] += wgt * a;
                    area += wgt;
                }
            }
            Uint32 pixel = 0;
            // Where all covered pixels are clear, the alpha sum is 0 and the pixel stays 0, which
            // also avoids dividing by it.
            if (sum[3] > 0 && area > 0)
            {
                // Colour is divided by the alpha sum, but alpha by the whole area. One opaque red
                // pixel and one clear pixel give red 255 at alpha 128, not a darkened red.
                auto channel = [&](double v) { return (Uint32)std::min(255.0, v / sum[3] + 0.5); };
                Uint32 a = (Uint32)std::min(255.0, 255.0 * sum[3] / area + 0.5);
                pixel = a << 24 | channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
            }
            out[(size_t)ty * w + tx] = pixel;
        }
    }
    return out;
}

// Sets started only when this call brought the video subsystem up. The caller then owes one
// SDL_QuitSubSystem; otherwise the subsystem belongs to someone else and has to be left running.
bool StartVideo(bool* started)
{
    *started = false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    *started = true;
    return true;
}
} // namespace

// Asks about display 0 only. Video is started just for the question if it was not running, and the
// outputs are written only on success.
bool PlatNativeGetDesktopArea(int* width, int* height, bool work_area)
{
    bool started = false;
    if (!StartVideo(&started)) return false;
    SDL_Rect area;
    // A work area that cannot be had falls back to the full bounds of the display, so success does
    // not prove that panels were left out.
    const bool ok = (work_area && SDL_GetDisplayUsableBounds(0, &area) == 0) || SDL_GetDisplayBounds(0, &area) == 0;
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!ok || area.w <= 0 || area.h <= 0) return false;
    if (width) *width = area.w;
    if (height) *height = area.h;
    return true;
}

// Shares the fallback above, so the result can be the full display size.
bool PlatNativeGetWorkArea(int* width, int* height)
{
    return PlatNativeGetDesktopArea(width, height, true);
}

bool PlatNativeGetDpi(float* dpi)
{
    bool started = false;
    if (!StartVideo(&started)) return false;
    float horizontal = 0;
    // A reported density of 0 counts as unknown, so a caller can divide by the result.
    const bool ok = SDL_GetDisplayDPI(0, nullptr, &horizontal, nullptr) == 0 && horizontal > 0;
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!ok) return false;
    if (dpi) *dpi = horizontal;
    return true;
}

PlatNativeWindow::PlatNativeWindow()
{
    // The array has no initialiser in the class, and FreeGlyphs deletes whatever is not null, so
    // the entries must be cleared before Destroy can run.
    for (Glyph*& glyph : m_glyphs)
        glyph = nullptr;
    m_error[0] = 0;
}

PlatNativeWindow::~PlatNativeWindow()
{
    Destroy();
}

// On a window that already exists this returns true and ignores the arguments. The members are set
// only once both window and renderer exist, so a created window has a renderer too.
bool PlatNativeWindow::Create(const char* title, int x, int y, int width, int height)
{
    if (m_window) return true;
    m_error[0] = 0;
    if (!StartVideo(&m_video_started))
    {
        snprintf(m_error, sizeof(m_error), "%s", SDL_GetError());
        return false;
    }
    // The display went away after the check at start: SDL fell back to a
    // driver whose windows nobody sees, and the window would wait for ever.
    char reason[256];
    if (!PlatDisplayDriverShowsWindows(reason, (int)sizeof(reason)))
    {
        PlatDisplayFormatNoWindow(reason, m_error, (int)sizeof(m_error));
        fprintf(stderr, "%s\n", m_error);
        Destroy();
        return false;
    }
    char utf8[1024];
    // A title that cannot be converted gives an empty one; it does not stop the window from
    // opening.
    if (PlatAnsiToUtf8(title ? title : "", -1, utf8, sizeof(utf8)) < 0) utf8[0] = 0;
    SDL_Window* window = SDL_CreateWindow(utf8, x, y, width, height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window)
    {
        snprintf(m_error, sizeof(m_error), "%s", SDL_GetError());
        Destroy();
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer)
    {
        // The reason is copied before the cleanup, whose own SDL calls could replace it.
        snprintf(m_error, sizeof(m_error), "%s", SDL_GetError());
        // m_window is not set yet, so Destroy would not find this window. It has to go here,
        // before Destroy may shut video down.
        SDL_DestroyWindow(window);
        Destroy();
        return false;
    }
    m_window = window;
    m_renderer = renderer;
    // This id is what ties events in the shared queue to this window.
    m_window_id = SDL_GetWindowID(window);
    return true;
}

// Must run while the renderer is alive, since the textures belong to it. Pictures are dropped
// along with the glyphs, so after a change of font they are loaded again when next drawn.
void PlatNativeWindow::FreeGlyphs()
{
    for (Glyph*& glyph : m_glyphs)
    {
        if (glyph && glyph->texture) SDL_DestroyTexture(glyph->texture);
        delete glyph;
        glyph = nullptr;
    }
    for (Picture* picture : m_pictures)
    {
        if (picture->texture) SDL_DestroyTexture(picture->texture);
        delete picture;
    }
    m_pictures.clear();
}

// Create also calls this to undo a start that failed halfway, so each handle is tested before
// release and cleared after it, and a repeated call finds nothing left to free. Textures go before
// their renderer, the renderer before its window, and video last.
void PlatNativeWindow::Destroy()
{
    FreeGlyphs();
    // The face has to go first, because FT_Done_FreeType frees the faces of its library as well.
    if (m_face) FT_Done_Face((FT_Face)m_face);
    m_face = nullptr;
    if (m_library) FT_Done_FreeType((FT_Library)m_library);
    m_library = nullptr;
    if (m_renderer) SDL_DestroyRenderer((SDL_Renderer*)m_renderer);
    m_renderer = nullptr;
    if (m_window)
    {
        // Events still queued for this window would reach no one.
        std::vector<SDL_Event> others;
        // Types below SDL_WINDOWEVENT, such as SDL_QUIT, have no window id in that field, so they
        // are kept whatever it holds.
        for (const SDL_Event& event : TakeQueued())
            if (event.window.windowID != m_window_id || event.type < SDL_WINDOWEVENT) others.push_back(event);
        // What was set aside while this window waited goes back, after what
        // is queued now.
        const size_t aside = m_set_aside.size() / sizeof(SDL_Event);
        for (size_t i = 0; i < aside; i++)
        {
            SDL_Event event;
            memcpy(&event, m_set_aside.data() + i * sizeof(SDL_Event), sizeof(SDL_Event));
            others.push_back(event);
        }
        m_set_aside.clear();
        if (!others.empty()) SDL_PeepEvents(others.data(), (int)others.size(), SDL_ADDEVENT, 0, 0);
        SDL_DestroyWindow((SDL_Window*)m_window);
    }
    m_window = nullptr;
    m_window_id = 0;
    // Video that was already running when the window was created is left alone.
    if (m_video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_video_started = false;
}

// Without a window both sizes come out as 0; either pointer may be null.
void PlatNativeWindow::GetClientSize(int* width, int* height) const
{
    int w = 0, h = 0;
    if (m_window) SDL_GetWindowSize((SDL_Window*)m_window, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

namespace
{
// The window an event concerns; 0 for events of no window (they stay queued).
Uint32 WindowOf(const SDL_Event& e)
{
    // The id is read through the union member that fits the type. SDL's window ids start above 0,
    // so an event giving 0 never matches an open window: GetEvent puts it back and WaitForEventMs
    // sets it aside.
    switch (e.type)
    {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

// Fields that the kind does not use read 0. The result is true even for an event with no meaning
// here, such as text input, which becomes PLAT_NATIVE_NONE.
bool Translate(const SDL_Event& e, PlatNativeEvent* out)
{
    memset(out, 0, sizeof(*out));
    switch (e.type)
    {
    case SDL_WINDOWEVENT:
        // A change of size counts as exposed, since both call for a redraw. Other window changes,
        // such as focus, become PLAT_NATIVE_NONE.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            out->kind = PLAT_NATIVE_CLOSE;
        else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            out->kind = PLAT_NATIVE_EXPOSED;
        else
            out->kind = PLAT_NATIVE_NONE;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = e.type == SDL_KEYDOWN ? PLAT_NATIVE_KEY_DOWN : PLAT_NATIVE_KEY_UP;
        out->key = PlatKeyToVirtualKey(e.key.keysym.sym);
        return true;
    case SDL_MOUSEMOTION:
        out->kind = PLAT_NATIVE_MOUSE_MOVE;
        out->x = e.motion.x;
        out->y = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? PLAT_NATIVE_MOUSE_DOWN : PLAT_NATIVE_MOUSE_UP;
        out->x = e.button.x;
        out->y = e.button.y;
        // Any button other than left and right, side buttons included, is reported as 2.
        out->button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        return true;
    case SDL_MOUSEWHEEL:
    {
        out->kind = PLAT_NATIVE_WHEEL;
        // A flipped wheel reports the opposite sign, so it is negated to keep positive meaning
        // away from the user.
        out->wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int x = 0, y = 0;
        // The position is where the pointer is when the event is translated, not where it was when
        // the wheel turned.
        SDL_GetMouseState(&x, &y);
        out->x = x;
        out->y = y;
        return true;
    }
    default:
        out->kind = PLAT_NATIVE_NONE;
        return true;
    }
}
} // namespace

// A return of 1 can come with PLAT_NATIVE_NONE, so callers must check the kind. While a quit is
// requested each call reports a close and leaves the queue untouched, so a loop that drains events
// has to stop at the close.
int PlatNativeWindow::GetEvent(PlatNativeEvent* event)
{
    if (!m_window || !event) return 0;
    // Asked to close by a signal: every window's loop sees its close button.
    if (PlatSignalQuitRequested())
    {
        memset(event, 0, sizeof(*event));
        event->kind = PLAT_NATIVE_CLOSE;
        return 1;
    }
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    if (n <= 0) return 0;
    // Only the first match is taken; later events of this window go back with the rest and wait
    // for the next call.
    int taken = -1;
    for (int i = 0; i < n && taken < 0; i++)
        if (WindowOf(events[i]) == m_window_id) taken = i;
    // Every other event goes back in its order, ahead of newer ones.
    std::vector<SDL_Event> rest;
    rest.reserve((size_t)n);
    for (int i = 0; i < n; i++)
        if (i != taken) rest.push_back(events[i]);
    if (!rest.empty())
    {
        // SDL_ADDEVENT appends at the tail, so what has arrived since is taken out and added
        // behind. With A, B, C read, B ours and D newly queued, the queue becomes A, C, D.
        SDL_Event later[64];
        const int m = SDL_PeepEvents(later, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < m; i++)
            rest.push_back(later[i]);
        SDL_PeepEvents(rest.data(), (int)rest.size(), SDL_ADDEVENT, 0, 0);
    }
    if (taken < 0) return 0;
    Translate(events[taken], event);
    return 1;
}

// With no window it simply sleeps for the time. With a time of 0 it still looks through the queue
// once. The events it returns true for stay queued, so GetEvent must be called to take them.
bool PlatNativeWindow::WaitForEventMs(int milliseconds)
{
    if (!m_window)
    {
        PlatClockSleepMs(milliseconds);
        return false;
    }
    // The end is fixed once, so being woken for other windows' events does not lengthen the wait.
    const double end = PlatClockNowSeconds() + milliseconds / 1000.0;
    while (true)
    {
        // Tested on each turn, as the sleep below may have ended for a signal. No event is queued
        // in this case; GetEvent makes up the close.
        if (PlatSignalQuitRequested()) return true;
        // Everything queued is looked at: this window's events stay, in their
        // order, and the rest is put aside, so that a wait on the queue ends
        // only for this window.
        std::vector<SDL_Event> own;
        for (const SDL_Event& event : TakeQueued())
            if (WindowOf(event) == m_window_id)
                own.push_back(event);
            else
                SetAside(&m_set_aside, event);
        if (!own.empty())
        {
            SDL_PeepEvents(own.data(), (int)own.size(), SDL_ADDEVENT, 0, 0);
            return true;
        }
        // Rounded to the nearest millisecond: 0.6 ms left waits 1 ms more, while 0.4 ms left gives
        // 0 and ends the wait.
        const int left = (int)((end - PlatClockNowSeconds()) * 1000.0 + 0.5);
        if (left <= 0) return false;
        // Asleep until the display connection or another thread brings an event.
        PlatClockWaitForEventMs(left);
    }
}

// ---------------------------------------------------------------- drawing

void PlatNativeWindow::Clear(int r, int g, int b)
{
    if (!m_renderer) return;
    SDL_SetRenderDrawColor((SDL_Renderer*)m_renderer, (Uint8)r, (Uint8)g, (Uint8)b, 255);
    // SDL clears the whole target here, even while SetClip has a rectangle in force.
    SDL_RenderClear((SDL_Renderer*)m_renderer);
}

void PlatNativeWindow::FillRect(int x, int y, int w, int h, int r, int g, int b)
{
    if (!m_renderer || w <= 0 || h <= 0) return;
    SDL_Rect rect = {x, y, w, h};
    SDL_SetRenderDrawColor((SDL_Renderer*)m_renderer, (Uint8)r, (Uint8)g, (Uint8)b, 255);
    SDL_RenderFillRect((SDL_Renderer*)m_renderer, &rect);
}

// The outline lies inside the w x h box: with x 10 and w 5 its right edge is column 14.
void PlatNativeWindow::OutlineRect(int x, int y, int w, int h, int r, int g, int b)
{
    if (!m_renderer || w <= 0 || h <= 0) return;
    SDL_Rect rect = {x, y, w, h};
    SDL_SetRenderDrawColor((SDL_Renderer*)m_renderer, (Uint8)r, (Uint8)g, (Uint8)b, 255);
    SDL_RenderDrawRect((SDL_Renderer*)m_renderer, &rect);
}

// Both end points belong to the line.
void PlatNativeWindow::Line(int x0, int y0, int x1, int y1, int r, int g, int b)
{
    if (!m_renderer) return;
    SDL_SetRenderDrawColor((SDL_Renderer*)m_renderer, (Uint8)r, (Uint8)g, (Uint8)b, 255);
    SDL_RenderDrawLine((SDL_Renderer*)m_renderer, x0, y0, x1, y1);
}

void PlatNativeWindow::SetClip(int x, int y, int w, int h)
{
    if (!m_renderer) return;
    // A negative size becomes 0. That is an empty rectangle, unlike the null in ClearClip, which
    // lifts the clipping.
    SDL_Rect rect = {x, y, w > 0 ? w : 0, h > 0 ? h : 0};
    SDL_RenderSetClipRect((SDL_Renderer*)m_renderer, &rect);
}

void PlatNativeWindow::ClearClip()
{
    if (m_renderer) SDL_RenderSetClipRect((SDL_Renderer*)m_renderer, nullptr);
}

// The old font is gone before the new one is tried. After a failure text has no width and draws
// nothing, while the line height and ascent keep their former values.
bool PlatNativeWindow::SetFont(const char* path, int pixel_height)
{
    FreeGlyphs();
    if (m_face) FT_Done_Face((FT_Face)m_face);
    m_face = nullptr;
    // The FreeType library is started by the first call and kept for later fonts until Destroy.
    if (!m_library)
    {
        FT_Library library;
        if (FT_Init_FreeType(&library)) return false;
        m_library = library;
    }
    char system_path[PATH_MAX];
    if (!path || !PlatMakeSystemPath(path, system_path, sizeof(system_path))) return false;
    FT_Face face;
    if (FT_New_Face((FT_Library)m_library, system_path, 0, &face)) return false;
    if (pixel_height < 6) pixel_height = 6;
    if (pixel_height > 96) pixel_height = 96;
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_height);
    m_face = face;
    // FreeType gives these in 64ths of a pixel, so 832 becomes 13.
    m_ascent = (int)(face->size->metrics.ascender >> 6);
    m_line_height = (int)(face->size->metrics.height >> 6);
    if (m_line_height <= 0) m_line_height = pixel_height;
    return true;
}

// Null comes back only without a font or renderer, and nothing is cached then, so the character
// works once both exist. The table owns the glyph.
PlatNativeWindow::Glyph* PlatNativeWindow::GetGlyph(unsigned char ch)
{
    if (m_glyphs[ch]) return m_glyphs[ch];
    if (!m_face || !m_renderer) return nullptr;
    FT_Face face = (FT_Face)m_face;
    Glyph* glyph = new Glyph();
    // Stored before loading, so a character that fails is remembered as an empty glyph and not
    // tried again at each draw.
    m_glyphs[ch] = glyph;
    // A character the font lacks gives index 0, the font's own missing-character glyph.
    const FT_UInt index = FT_Get_Char_Index(face, PlatCodePageAnsiToCodePoint(ch));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Set before the returns below, so that a character without a bitmap still takes up its width.
    glyph->advance = (int)(face->glyph->advance.x >> 6);
    glyph->left = face->glyph->bitmap_left;
    glyph->top = face->glyph->bitmap_top;
    glyph->width = (int)bitmap.width;
    glyph->height = (int)bitmap.rows;
    if (glyph->width <= 0 || glyph->height <= 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    std::vector<Uint32> pixels((size_t)glyph->width * glyph->height);
    // Coverage goes into alpha over plain white, so 0x80 becomes 0x80FFFFFF and DrawText can tint
    // the texture to any colour. Rows are stepped by pitch, which may differ from the width.
    for (int y = 0; y < glyph->height; y++)
        for (int x = 0; x < glyph->width; x++)
            pixels[(size_t)y * glyph->width + x] = ((Uint32)bitmap.buffer[y * bitmap.pitch + x] << 24) | 0x00FFFFFFu;
    SDL_Texture* texture = SDL_CreateTexture((SDL_Renderer*)m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, glyph->width, glyph->height);
    if (!texture) return glyph;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), glyph->width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    glyph->texture = texture;
    return glyph;
}

// Adds up the same advances by which DrawText moves its pen, so measured and drawn text agree. The
// terminating zero ends the text even when count is larger.
int PlatNativeWindow::TextWidth(const char* text, int count)
{
    if (!text) return 0;
    int width = 0;
    for (int i = 0; text[i] && (count < 0 || i < count); i++)
    {
        Glyph* glyph = GetGlyph((unsigned char)text[i]);
        width += glyph ? glyph->advance : 0;
    }
    return width;
}

void PlatNativeWindow::DrawText(int x, int y, const char* text, int count, int r, int g, int b)
{
    if (!text || !m_renderer) return;
    // Glyphs hang from the baseline, not from y. With y 100, ascent 12 and a glyph top of 9, the
    // bitmap starts at row 103.
    const int baseline = y + m_ascent;
    for (int i = 0; text[i] && (count < 0 || i < count); i++)
    {
        Glyph* glyph = GetGlyph((unsigned char)text[i]);
        if (!glyph) continue;
        if (glyph->texture)
        {
            // The texture is shared by text of all colours, so the tint must be set again before
            // each copy.
            SDL_SetTextureColorMod(glyph->texture, (Uint8)r, (Uint8)g, (Uint8)b);
            SDL_Rect rect = {x + glyph->left, baseline - glyph->top, glyph->width, glyph->height};
            SDL_RenderCopy((SDL_Renderer*)m_renderer, glyph->texture, nullptr, &rect);
        }
        x += glyph->advance;
    }
}

// A file that loads is decoded and scaled once for a size, then drawn from its texture. The same
// path at 64x64 and at 32x32 keeps two textures, and a later change to the file goes unseen until
// FreeGlyphs.
bool PlatNativeWindow::DrawPicture(const char* path, int x, int y, int w, int h)
{
    if (!m_renderer || !path || !path[0]) return false;
    Picture* found = nullptr;
    for (Picture* picture : m_pictures)
        if (picture->path == path && (w <= 0 || picture->width == w) && (h <= 0 || picture->height == h))
            found = picture;
    if (!found)
    {
        found = new Picture();
        found->path = path;
        m_pictures.push_back(found);
        PlatImage image;
        if (PlatImageLoadFile(path, &image, nullptr, 0))
        {
            // Shrunk or stretched once here, then copied pixel for pixel.
            int tw = w > 0 ? w : image.width, th = h > 0 ? h : image.height;
            // Each side falls back on its own: a 200x100 image asked for with w 50 and h 0 becomes
            // 50x100, so the proportions are not kept.
            std::vector<Uint32> pixels;
            if (tw != image.width || th != image.height)
                pixels = Resample(image, tw, th);
            else
                pixels.assign(image.pixels, image.pixels + (size_t)image.width * image.height);
            SDL_Texture* texture = SDL_CreateTexture((SDL_Renderer*)m_renderer, SDL_PIXELFORMAT_ARGB8888,
                                                     SDL_TEXTUREACCESS_STATIC, tw, th);
            if (texture)
            {
                SDL_UpdateTexture(texture, nullptr, pixels.data(), tw * 4);
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                found->texture = texture;
                found->width = tw;
                found->height = th;
            }
            // The texture has its own copy of the pixels by now, so the decoded image can go.
            PlatImageFree(&image);
        }
    }
    if (!found->texture) return false;
    SDL_Rect rect = {x, y, found->width, found->height};
    SDL_RenderCopy((SDL_Renderer*)m_renderer, found->texture, nullptr, &rect);
    return true;
}

void PlatNativeWindow::Present()
{
    // Drawing is not shown until this call. SDL does not promise to keep the back buffer
    // afterwards, so each frame should be drawn afresh from Clear.
    if (m_renderer) SDL_RenderPresent((SDL_Renderer*)m_renderer);
}

bool PlatNativeWindow::ReadPixels(std::vector<unsigned char>* rgba, int* width, int* height)
{
    if (!m_renderer || !rgba) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize((SDL_Renderer*)m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    rgba->assign((size_t)w * h * 4, 0);
    // ABGR8888 names the order within a 32-bit value; on a little-endian machine the bytes in
    // memory run R, G, B, A. On failure rgba has already been resized, but width and height are
    // untouched.
    if (SDL_RenderReadPixels((SDL_Renderer*)m_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, rgba->data(), w * 4) != 0)
        return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}
