#pragma once
// A whole program's window driven as its player drives it, through the
// window's own event queue: frames as the main loop runs them (the window's
// events first), a click in the middle of a button, keys, and characters
// typed a frame apart.
#include <SDL.h>

#include "EngProgram.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "MWinButton.h"
#include "ProgramWindow.h"

// The pointer's move to (x, y) in the window's pixels and a press and
// release of the left button there, as a hand makes them, each handed to
// push in turn (which queues it, and may pump it at once).
template <typename Push> void PushLeftClickAt(int x, int y, Push push)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    push(motion);
    for (bool down : {true, false})
    {
        SDL_Event press{};
        press.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        press.button.clicks = 1;
        press.button.x = x;
        press.button.y = y;
        push(press);
    }
}

class WindowInput
{
  public:
    WindowInput(EngProgram& program, EngWindow* window) : m_program(program), m_window(window) {}

    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            for (int e = 0; e < 1000 && eng_main_window && m_window->ProcessOneMessage_PC() == 2; e++)
            {
            }
            RunFrames(m_program, 1);
        }
    }
    // Frames until done() holds, at most `limit` of them.
    template <typename Done> bool FramesUntil(Done done, int limit = 600)
    {
        for (int i = 0; i < limit; i++)
        {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    void Push(SDL_Event event) { SDL_PushEvent(&event); }
    // A press and release of the left button in the middle of a button, as
    // the window reports them in its pixels (the layout's 640 x 480), the
    // button held down for held_frames more frames as a hand holds it. False
    // when there is no button.
    bool Click(MWinButton* button, int held_frames = 0)
    {
        if (!button) return false;
        const _Dimension* drawn = button->GetDrawnAreaP();
        const int x = (int)(drawn->x + drawn->w / 2), y = (int)(drawn->y + drawn->h / 2);
        PushLeftClickAt(x, y,
                        [&](SDL_Event event)
                        {
                            Push(event);
                            Frames(event.type == SDL_MOUSEBUTTONDOWN ? 1 + held_frames : 1);
                        });
        return true;
    }
    // Each character as the window's text input reports it (UTF-8), a frame apart.
    void Type(const char* text)
    {
        for (const char* c = text; *c; c++)
        {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            typed.text.text[0] = *c;
            Push(typed);
            Frames(1);
        }
    }

    // A press and release of a key, sent to the window.
    void Key(SDL_Keycode key)
    {
        for (bool down : {true, false})
        {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            event.key.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(m_window));
            Push(event);
            Frames(1);
        }
    }

  private:
    EngProgram& m_program;
    EngWindow* m_window;
};
