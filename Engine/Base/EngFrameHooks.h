#pragma once
// The program frame (program object, window, device, main loop) lies above
// the engine's base, which still has to reach it: the log's fatal path ends
// the frame, a popup first closes a full-screen device, a long task renders a
// frame now and then. The frame installs these hooks when its module starts;
// until then, and for any hook left empty, the base behaves as if there were
// no frame: no program, no window, no device, and a fatal exit ends the
// process.
#include "EngTypes.h"

// The engine time in seconds as last sampled, advanced by the main thread;
// any thread may read it.
extern EngSharedDouble eng_main_time;

struct EngFrameHooks
{
    double (*update_time)();                                 // samples the clock into eng_main_time
    void (*call_exit)(int code);                             // ends the process, or a worker thread
    void (*force_exit)(const char* title, const char* text); // keeps the texts and closes the frame
    bool (*is_running)();                                    // a program exists and no quit was asked of it
    void (*show_mouse_cursor)();                             // the window's cursor, when there is a window
    void (*render_frame)(char render, char statistics);      // one frame now, from the main thread
    void (*request_exit)();                                  // leave the main loop after this frame
    bool (*has_device)();                                    // a window with a graphics device exists
    bool (*was_window_created)();                            // a main window has ever existed
    bool (*is_windowed)();                                   // the display is not in full-screen mode
    void (*close_window)();                                  // closes the window and its device
    void (*shutdown_program)();                              // EngProgram::Shutdown, when a program exists
    int (*get_screen_orientation)();                         // 0..3; landscape (2) without a frame
    bool (*toggle_fullscreen)();                             // full screen <-> window, when a window exists
    bool (*set_exit_callback)(void (*callback)());           // run as the program ends; false without a program
    bool (*has_window)();                                    // the game's main window exists now
    void (*raise_window)();                                  // shows the main window and brings it to the front
};

// Copies the hooks; null clears them all.
void EngFrameSetHooks(const EngFrameHooks* hooks);
// The installed hooks (each may be null).
const EngFrameHooks& EngFrameGetHooks();
