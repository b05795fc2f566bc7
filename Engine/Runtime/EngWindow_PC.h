#pragma once
// What the window's operating-system half is made of: the SDL window behind
// the handle and the SDL event behind an event. Only _PC files and tests that
// drive the window with SDL events include this.
#include <SDL.h>

#include "EngWindow.h"

struct EngWindowHandle_PC
{
    SDL_Window* sdl;
};

struct EngWindowEvent_PC
{
    SDL_Event sdl;
};

// The SDL window of a window (null without one).
inline SDL_Window* EngWindowGetSDLWindow_PC(const EngWindow* window)
{
    return window && window->GetHandle_PC() ? window->GetHandle_PC()->sdl : nullptr;
}
