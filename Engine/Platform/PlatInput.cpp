/*
 * Translates SDL key codes into virtual-key codes by table lookup, works out the control character
 * that goes with a key down, and reads the pointer's desktop position. The test functions feed the
 * same surroundings: one replaces the source the pointer query consults, the others build SDL
 * events, push them and then notify the clock module. The replaceable source pointer is the one
 * piece of changeable state here.
 */
#include "PlatInput.h"

#include "PlatClock.h"

#include <SDL.h>
#include <cstring>

namespace
{
// Several SDL keys may share one vk, as left and right Shift both give 0x10, so a vk cannot be
// turned back into a single key.
struct KeyRow
{
    SDL_Keycode key;
    int vk;
};

// The one table from SDL key codes to virtual-key codes. Letters and digits go
// by the key's meaning in the current layout, as Windows does; the rest follow
// a US keyboard.
// clang-format off
const KeyRow k_key_table[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_CLEAR, 0x0C}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
    {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11}, {SDLK_RCTRL, 0x11}, {SDLK_LALT, 0x12},
    {SDLK_RALT, 0x12}, {SDLK_PAUSE, 0x13}, {SDLK_CAPSLOCK, 0x14}, {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22}, {SDLK_END, 0x23}, {SDLK_HOME, 0x24}, {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28}, {SDLK_SELECT, 0x29}, {SDLK_EXECUTE, 0x2B},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D}, {SDLK_DELETE, 0x2E}, {SDLK_HELP, 0x2F},
    {SDLK_0, 0x30}, {SDLK_1, 0x31}, {SDLK_2, 0x32}, {SDLK_3, 0x33}, {SDLK_4, 0x34},
    {SDLK_5, 0x35}, {SDLK_6, 0x36}, {SDLK_7, 0x37}, {SDLK_8, 0x38}, {SDLK_9, 0x39},
    {SDLK_a, 'A'}, {SDLK_b, 'B'}, {SDLK_c, 'C'}, {SDLK_d, 'D'}, {SDLK_e, 'E'}, {SDLK_f, 'F'}, {SDLK_g, 'G'},
    {SDLK_h, 'H'}, {SDLK_i, 'I'}, {SDLK_j, 'J'}, {SDLK_k, 'K'}, {SDLK_l, 'L'}, {SDLK_m, 'M'}, {SDLK_n, 'N'},
    {SDLK_o, 'O'}, {SDLK_p, 'P'}, {SDLK_q, 'Q'}, {SDLK_r, 'R'}, {SDLK_s, 'S'}, {SDLK_t, 'T'}, {SDLK_u, 'U'},
    {SDLK_v, 'V'}, {SDLK_w, 'W'}, {SDLK_x, 'X'}, {SDLK_y, 'Y'}, {SDLK_z, 'Z'},
    {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D}, {SDLK_SLEEP, 0x5F},
    {SDLK_KP_0, 0x60}, {SDLK_KP_1, 0x61}, {SDLK_KP_2, 0x62}, {SDLK_KP_3, 0x63}, {SDLK_KP_4, 0x64},
    {SDLK_KP_5, 0x65}, {SDLK_KP_6, 0x66}, {SDLK_KP_7, 0x67}, {SDLK_KP_8, 0x68}, {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},
    {SDLK_F1, 0x70}, {SDLK_F2, 0x71}, {SDLK_F3, 0x72}, {SDLK_F4, 0x73}, {SDLK_F5, 0x74}, {SDLK_F6, 0x75},
    {SDLK_F7, 0x76}, {SDLK_F8, 0x77}, {SDLK_F9, 0x78}, {SDLK_F10, 0x79}, {SDLK_F11, 0x7A}, {SDLK_F12, 0x7B},
    {SDLK_F13, 0x7C}, {SDLK_F14, 0x7D}, {SDLK_F15, 0x7E}, {SDLK_F16, 0x7F}, {SDLK_F17, 0x80}, {SDLK_F18, 0x81},
    {SDLK_F19, 0x82}, {SDLK_F20, 0x83}, {SDLK_F21, 0x84}, {SDLK_F22, 0x85}, {SDLK_F23, 0x86}, {SDLK_F24, 0x87},
    {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD}, {SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE}, {SDLK_LESS, 0xE2},
};
// clang-format on

PlatGlobalMouse (*g_mouse_source)() = nullptr;
} // namespace

// Scans the table from the top and stops at the first match, so if a key were listed twice the
// earlier row would win.
int PlatKeyToVirtualKey(EngInt32 sdl_keycode, bool num_lock)
{
    // Keypad 0..9 without Num Lock: Insert, End, Down, Page Down, Left, Clear,
    // Right, Home, Up, Page Up.
    static const int k_keypad_navigation[10] = {0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21};
    for (const KeyRow& row : k_key_table)
    {
        if (row.key != sdl_keycode) continue;
        // The keypad digits have consecutive codes, so the distance from 0x60 is the index: keypad
        // 7 is 0x67, index 7, which gives 0x24 (Home).
        if (!num_lock && row.vk >= 0x60 && row.vk <= 0x69) return k_keypad_navigation[row.vk - 0x60];
        // The keypad point becomes Delete; the keypad's operators and Enter keep their codes
        // whatever Num Lock says.
        if (!num_lock && row.vk == 0x6E) return 0x2E;
        return row.vk;
    }
    return 0;
}

int PlatControlCharacterForKey(int virtual_key, bool ctrl, bool alt)
{
    // Tested first, so Alt suppresses the character even when Ctrl is held as well.
    if (alt) return 0;
    switch (virtual_key)
    {
    case PLAT_VK_BACK:
        return ctrl ? 127 : 8;
    case PLAT_VK_TAB:
        return ctrl ? 0 : 9;
    case PLAT_VK_RETURN:
        return ctrl ? 10 : 13;
    case PLAT_VK_ESCAPE:
        return 27;
    default:
        break;
    }
    // Letter key codes equal the capital letters' ASCII codes, so Ctrl+C gives 0x43 - 0x41 + 1 =
    // 3. Ctrl+H gives 8, the same as plain Backspace, so the character alone does not identify the
    // key.
    if (ctrl && virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key - 'A' + 1;
    return 0;
}

PlatGlobalMouse PlatGetGlobalMouse()
{
    if (g_mouse_source) return g_mouse_source();
    PlatGlobalMouse mouse = {0, 0, 0};
    // Until SDL's video subsystem is running, the answer stays at 0, 0 with no buttons.
    if (SDL_WasInit(SDL_INIT_VIDEO)) mouse.buttons = SDL_GetGlobalMouseState(&mouse.x, &mouse.y);
    return mouse;
}

void PlatSetGlobalMouseSourceForTests(PlatGlobalMouse (*source)())
{
    g_mouse_source = source;
}

namespace
{
// Put in the queue from any thread; the main loop's wait is told once it is
// there, not only by the queue's watch, which SDL calls before adding it.
void Queue(SDL_Event& event)
{
    // SDL copies the event into its queue, so the callers may pass a local variable.
    SDL_PushEvent(&event);
    PlatClockEventQueued();
}
} // namespace

void PlatQueuePointerMoveForTests(int x, int y)
{
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    Queue(event);
}

void PlatQueueKeyRepeatForTests(EngInt32 sdl_keycode)
{
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = 1;
    event.key.keysym.sym = sdl_keycode;
    // Looked up in the current layout so that both key fields name the same key; a key code with
    // no scancode gives SDL_SCANCODE_UNKNOWN.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sdl_keycode);
    Queue(event);
}
