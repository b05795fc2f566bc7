#pragma once
// A plain top-level window of its own beside (or before, or after) the game's
// window: an SDL window drawn with SDL's 2-D renderer, its texts drawn with
// FreeType from a font file. It hands out only the events of its own window,
// as records, and leaves every other window's events queued for their owner.
#include "EngTypes.h"

#include <vector>

enum PlatNativeEventKind
{
    PLAT_NATIVE_NONE = 0,
    PLAT_NATIVE_CLOSE = 1,
    PLAT_NATIVE_MOUSE_MOVE = 2,
    PLAT_NATIVE_MOUSE_DOWN = 3,
    PLAT_NATIVE_MOUSE_UP = 4,
    PLAT_NATIVE_WHEEL = 5,
    PLAT_NATIVE_KEY_DOWN = 6,
    PLAT_NATIVE_KEY_UP = 7,
    PLAT_NATIVE_EXPOSED = 8,
};

struct PlatNativeEvent
{
    EngInt32 kind;
    EngInt32 x, y;   // pointer position in window pixels
    EngInt32 button; // 0 left, 1 right, 2 middle
    EngInt32 wheel;  // positive: away from the user
    EngInt32 key;    // the Windows virtual-key code
};

// The desktop's work area and its horizontal pixels per inch; false when the
// system cannot tell.
bool PlatNativeGetWorkArea(int* width, int* height);
// The whole desktop's size (or its work area), asked of the system even before
// any window exists; false when it cannot tell.
bool PlatNativeGetDesktopArea(int* width, int* height, bool work_area);
bool PlatNativeGetDpi(float* dpi);

class PlatNativeWindow
{
  public:
    PlatNativeWindow();
    ~PlatNativeWindow();
    PlatNativeWindow(const PlatNativeWindow&) = delete;
    PlatNativeWindow& operator=(const PlatNativeWindow&) = delete;

    // The title is 8-bit program text. On failure the system's reason is kept.
    bool Create(const char* title, int x, int y, int width, int height);
    void Destroy();
    bool IsCreated() const { return m_window != nullptr; }
    const char* GetLastError() const { return m_error; }
    void GetClientSize(int* width, int* height) const;

    // Takes the next event of this window (1) or none (0) without waiting.
    int GetEvent(PlatNativeEvent* event);
    // Waits up to the given time, asleep, until this window has an event
    // (left queued for GetEvent) or a quit signal came: true then. Events of
    // no window or of others that come meanwhile neither end the wait nor
    // are lost: they are set aside and queued again when this window goes.
    bool WaitForEventMs(int milliseconds);

    // Drawing, in window pixels; colours are bytes.
    void Clear(int r, int g, int b);
    void FillRect(int x, int y, int w, int h, int r, int g, int b);
    void OutlineRect(int x, int y, int w, int h, int r, int g, int b);
    void Line(int x0, int y0, int x1, int y1, int r, int g, int b);
    void SetClip(int x, int y, int w, int h);
    void ClearClip();
    // The font for texts (a font file as the file layer names it).
    bool SetFont(const char* path, int pixel_height);
    // Width of the first count characters (all with -1) of 8-bit text.
    int TextWidth(const char* text, int count);
    int LineHeight() const { return m_line_height; }
    // Text whose line box starts at y.
    void DrawText(int x, int y, const char* text, int count, int r, int g, int b);
    // A picture file drawn into the rectangle (at its own size where the
    // width or height is not above 0); false when it cannot be read.
    bool DrawPicture(const char* path, int x, int y, int w, int h);
    void Present();
    // The last presented frame, RGBA rows top first.
    bool ReadPixels(std::vector<unsigned char>* rgba, int* width, int* height);

  private:
    struct Glyph;
    Glyph* GetGlyph(unsigned char ch);
    void FreeGlyphs();

    void* m_window = nullptr;   // SDL_Window
    void* m_renderer = nullptr; // SDL_Renderer
    unsigned m_window_id = 0;
    bool m_video_started = false;
    void* m_library = nullptr; // FT_Library
    void* m_face = nullptr;    // FT_Face
    int m_line_height = 16;
    int m_ascent = 12;
    Glyph* m_glyphs[256];
    struct Picture;
    std::vector<Picture*> m_pictures;
    std::vector<unsigned char> m_set_aside; // SDL_Events kept while this window waits
    char m_error[256];
};
