#pragma once
// Keyboard and mouse beneath the window: SDL key codes become the virtual-key
// codes the engine's key-state table and input events use, typed text becomes
// the program's 8-bit code page (Windows-1252), and the pointer's desktop
// position and buttons can be read while it is outside the window.
#include "EngTypes.h"

// Virtual-key codes the engine refers to by name.
enum PlatVirtualKey : int
{
    PLAT_VK_LBUTTON = 0x01,
    PLAT_VK_RBUTTON = 0x02,
    PLAT_VK_MBUTTON = 0x04,
    PLAT_VK_BACK = 0x08,
    PLAT_VK_TAB = 0x09,
    PLAT_VK_RETURN = 0x0D,
    PLAT_VK_SHIFT = 0x10,
    PLAT_VK_CONTROL = 0x11,
    PLAT_VK_MENU = 0x12, // Alt
    PLAT_VK_ESCAPE = 0x1B,
    PLAT_VK_SPACE = 0x20,
    PLAT_VK_LEFT = 0x25,
    PLAT_VK_UP = 0x26,
    PLAT_VK_RIGHT = 0x27,
    PLAT_VK_DOWN = 0x28,
    PLAT_VK_NUMPAD0 = 0x60,
    PLAT_VK_F1 = 0x70,
    PLAT_VK_F10 = 0x79,
    PLAT_VK_F11 = 0x7A,
    PLAT_VK_F12 = 0x7B,
};

// The virtual-key code of an SDL key code (SDL_Keycode); 0 for keys without one.
// With Num Lock off the keypad's digits and point are the navigation keys.
int PlatKeyToVirtualKey(EngInt32 sdl_keycode, bool num_lock = true);

// The control character Windows sends with a key down, or 0: Backspace 8
// (127 with Ctrl), Tab 9, Enter 13 (10 with Ctrl), Escape 27, Ctrl+A..Z 1..26.
int PlatControlCharacterForKey(int virtual_key, bool ctrl, bool alt);

// The pointer in desktop coordinates and its button mask (bit 0 left, 1
// middle, 2 right, as SDL reports them).
struct PlatGlobalMouse
{
    int x, y;
    EngUInt32 buttons;
};
PlatGlobalMouse PlatGetGlobalMouse();
// Test support: replaces the hardware query (null brings it back).
void PlatSetGlobalMouseSourceForTests(PlatGlobalMouse (*source)());
// Test support: a pointer move at window pixel (x, y) put in the window
// system's event queue, as the system puts one there; from any thread.
void PlatQueuePointerMoveForTests(int x, int y);
// Test support: a repeat of a held key (an SDL key code) put in the window
// system's event queue, as the system repeats a key held down.
void PlatQueueKeyRepeatForTests(EngInt32 sdl_keycode);
