/*
 * Passes text to and from SDL's clipboard, converting it in two steps: one call measures the
 * result, and a second fills a buffer and must report the same length.
 */
#include "PlatClipboard.h"

#include <SDL.h>
#include <vector>

#include "PlatCodePage.h"

namespace
{
bool HaveClipboard()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

bool PlatClipboardSetText(const char* text)
{
    if (!text || !text[0] || !HaveClipboard()) return false;
    const int needed = PlatAnsiToUtf8(text, -1, nullptr, 0);
    if (needed <= 0) return false;
    // The vector starts zeroed and has one byte to spare, so the text is terminated whatever the
    // conversion writes after it.
    std::vector<char> utf8((size_t)needed + 1);
    if (PlatAnsiToUtf8(text, -1, utf8.data(), needed + 1) != needed) return false;
    return SDL_SetClipboardText(utf8.data()) == 0;
}

bool PlatClipboardHasText()
{
    return HaveClipboard() && SDL_HasClipboardText() == SDL_TRUE;
}

bool PlatClipboardGetText(char* buffer, int size)
{
    if (!buffer || size < 2) return false;
    buffer[0] = 0;
    if (!PlatClipboardHasText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    bool ok = false;
    const int needed = PlatUtf8ToAnsi(utf8, -1, nullptr, 0, '?', nullptr);
    if (needed > 0)
    {
        std::vector<char> ansi((size_t)needed + 1);
        if (PlatUtf8ToAnsi(utf8, -1, ansi.data(), needed + 1, '?', nullptr) == needed)
        {
            // Longer text is cut, not refused: with size 5 and 8 converted bytes, 4 are copied and
            // buffer[4] becomes the terminator.
            const int n = needed < size - 1 ? needed : size - 1;
            for (int i = 0; i < n; i++)
                buffer[i] = ansi[(size_t)i];
            buffer[n] = 0;
            ok = true;
        }
    }
    SDL_free(utf8);
    return ok;
}
