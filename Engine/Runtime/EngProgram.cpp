#include "EngProgram.h"

#include <cmath>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRenderAccess.h"
#include "EngWindow.h"
#include "PlatAudio.h"
#include "PlatClock.h"
#include "PlatPower.h"
#include "PlatSignal.h"

namespace
{
// A wait ends on the whole millisecond at or after what is due, and the clock
// is read as seconds since the start: a due time that the clock's rounding
// leaves a hair ahead has come, or the loop would wait once more for it.
const double k_due_slack = 1e-6;
} // namespace

void EngProgramHandleSignal(int signal_number)
{
    if (signal_number != SIGINT && signal_number != SIGTERM) return;
    DebugNote("Closing down on signal %d", signal_number);
    if (!eng_main_program) return;
    // As the window's close button: the loop ends, and the shut-down that
    // follows saves what it saves.
    eng_main_program->SetQuitFlag(1);
    eng_main_program->QuitMainLoop();
}

EngProgram::EngProgram()
{
    m_device_type = ENG_DEVICE_DX9;
    EngMainRecordMainThread();
    EngMainInstallFrameHooks();
    eng_frames_per_second = 60.0f;
    eng_frame_time = 1.0f / 60.0f;
    eng_main_time = 0.0;
    srand(PlatClockMilliseconds());
    eng_main_program = this;
}

EngProgram::~EngProgram()
{
    Shutdown();
    if (eng_main_program == this) eng_main_program = nullptr;
}

char EngProgram::InitCB(char*)
{
    return 1;
}
char EngProgram::PreCreateWindowCB(_EngCreateWindowParms*)
{
    return 1;
}
char EngProgram::ReservedCB()
{
    return 1;
}
char EngProgram::PreDeviceInitCB()
{
    return 1;
}
char EngProgram::PostDeviceInitCB()
{
    return 1;
}
char EngProgram::PreCreateGraphicsObjectsCB()
{
    return 1;
}
char EngProgram::CreateGraphicsObjectsCB()
{
    return 1;
}
char EngProgram::PostCreateGraphicsObjectsCB()
{
    return 1;
}
void EngProgram::PreDestroyGraphicsObjectsCB() {}
void EngProgram::DestroyGraphicsObjectsCB() {}
void EngProgram::PostDestroyDeviceCB() {}
char EngProgram::TickCB()
{
    return 1;
}
void EngProgram::RenderCB()
{
    if (m_window) m_window->ClearFrame(0.2f, 0.4f, 0.3f);
}
char EngProgram::InputEventCB(int, int, int)
{
    return 0;
}
void EngProgram::LayoutChangedCB(int) {}
void EngProgram::ComputerSleepingCB(char) {}
void EngProgram::ActivatedCB(char) {}
void EngProgram::MinimisedCB(char) {}
void EngProgram::DeviceCreatedCB() {}
void EngProgram::DeviceDestroyingCB() {}
void EngProgram::DeviceDestroyedCB() {}
void EngProgram::ShutdownCB() {}

char EngProgram::Init(void* instance, char* command_line)
{
    EngMainCheckInternals();
    m_instance = instance;
    EngMainStartTimer_PC();
    // Installed before the start-up dialog: a signal during it closes it.
    PlatSignalInstallQuitHandler();
    char result = InitCB(command_line);
    return result > 0 ? 1 : result;
}

bool EngProgram::SetMainDeviceType(_EngDeviceType type)
{
    if (m_window || (eng_main_window && eng_main_window->HasDevice()))
    {
        DebugError(ENG_FN, "Call this before creating a window or device.");
        return false;
    }
    m_device_type = type;
    return true;
}

EngWindow* EngProgram::CreateMainWindow(const char* title, _EngCreateWindowParms* parms, char* result)
{
    if (m_window)
    {
        DebugError(ENG_FN, "Can only have one window at a time");
        if (result) *result = 0;
        return nullptr;
    }
    EngWindow* window = new EngWindow(this, title);
    char created = window->Create(parms);
    if (created > 0)
    {
        if (result) *result = 1;
        eng_main_window_was_created = 1;
        m_window = window;
        return window;
    }
    delete window;
    if (result) *result = created;
    return nullptr;
}

char EngProgram::CreateMainWindowAndDevice(const char* title, const char* class_name, _EngCreateWindowParms* parms)
{
    if (!parms)
    {
        DebugError(ENG_FN, "No window parms");
        return 0;
    }
    if (m_window)
    {
        DebugError(ENG_FN, "Window already created.");
        return 0;
    }
    EngSafeStrcpy(parms->class_name, class_name ? class_name : "", sizeof(parms->class_name));
    char result = 0;
    EngWindow* window = CreateMainWindow(title, parms, &result);
    if (window)
    {
        const char created = window->CreateGraphicsDevice();
        if (created > 0) return 1;
        // A hook that asked for a quiet stop is not a failure to report.
        if (created < 0) return created;
        DebugError(ENG_FN, "Could not create graphics device.");
        return 0;
    }
    if (result < 0) return result;
    DebugError(ENG_FN, "Could not create main window.");
    return 0;
}

bool EngProgram::RunMainLoop()
{
    PlatPowerStartSleepWatch(m_window && m_window->GetTitle() ? m_window->GetTitle() : "Game",
                             "Saving and leaving network play before the computer sleeps");
    bool signal_seen = false;
    while (!m_quit)
    {
        // The handler only recorded the signal; acting on it happens here.
        if (!signal_seen && PlatSignalQuitRequested())
        {
            signal_seen = true;
            EngProgramHandleSignal(PlatSignalQuitRequested());
            if (m_quit) break;
        }
        PollComputerSleep();
        // A zero result means this frame may no longer exist: touch nothing.
        if (!DoConstantFrameRateTick())
        {
            PlatPowerStopSleepWatch();
            return false;
        }
    }
    PlatPowerStopSleepWatch();
    return false;
}

void EngProgram::PollComputerSleep()
{
    switch (PlatPowerPollSleep())
    {
    case PLAT_POWER_GOING_TO_SLEEP:
        SetComputerSleeping(1);
        // Done: the computer may sleep now.
        PlatPowerSleepHandled();
        break;
    case PLAT_POWER_WOKEN:
        SetComputerSleeping(0);
        break;
    default:
        break;
    }
}

void EngProgram::ProcessMessages()
{
    if (m_quit || !m_window) return;
    m_window->Tick();
}

bool EngProgram::MinimisedHandling(char tick, char render)
{
    if (!m_sleep_when_minimised || !m_window || !m_window->IsMinimised()) return false;
    if (m_minimised_cb)
        m_minimised_cb(tick, render, m_minimised_cb_context);
    else
        PlatClockSleepMs(50);
    return true;
}

void EngProgram::TickStep()
{
    if (m_quit || m_suspended) return;
    if (MinimisedHandling(1, 0)) return;
    TickCB();
    // The application may have destroyed the frame in its tick.
    if (eng_main_program != this) return;
    if (m_window) m_window->PollMouse();
}

bool EngProgram::IsAtRest() const
{
    return m_rest_after > 0.0f && eng_main_time - m_last_input >= (double)m_rest_after;
}

void EngProgram::Render()
{
    if (!m_window || !m_window->HasDevice() || m_suspended || m_quit) return;
    if (MinimisedHandling(0, 1)) return;
    const double start = m_frame_time_log ? PlatClockNowSeconds() : 0.0;
    // Every frame is compared with the one on screen, not only once the rest
    // has begun: input that changes nothing (a held key's repeats, a pointer
    // that stays where it was) would otherwise keep a still screen drawn at
    // every pass, and each such input also ends the pass's wait early.
    PlatRenderBackend* rest = m_rest_after > 0.0f ? EngRenderGetBackend() : nullptr;
    if (rest) rest->BeginRestFrame();
    RenderCB();
    if (eng_main_program != this || !m_window) return;
    m_window->RenderTextureCursor_PC();
    // A frame that repeats the one on screen leaves it there.
    if (rest && rest == EngRenderGetBackend() && rest->EndRestFrame())
    {
        m_frame_left_out = true;
        CountFrameTime(false, start);
        return;
    }
    m_window->SyncWithGPU(m_gpu_sync_method, m_try_other_sync);
    m_window->Present();
    CountFrameTime(true, start);
}

void EngProgram::CountFrameTime(bool drawn, double start)
{
    (drawn ? m_frames_drawn_total : m_frames_left_out_total)++;
    if (!m_frame_time_log) return;
    const double now = PlatClockNowSeconds();
    if (drawn)
    {
        const double spent = now - start;
        m_frames_drawn++;
        m_drawing_sum += spent;
        if (spent > m_drawing_worst) m_drawing_worst = spent;
    }
    else
        m_frames_at_rest++;
    if (m_log_start < 0.0) m_log_start = start;
    if (now - m_log_start < 1.0) return;
    DebugNoteWithCaller(ENG_FN, "Frames drawn %d, left out at rest %d, drawing mean %.2f ms, worst %.2f ms",
                        m_frames_drawn, m_frames_at_rest,
                        m_frames_drawn ? 1000.0 * m_drawing_sum / m_frames_drawn : 0.0, 1000.0 * m_drawing_worst);
    m_log_start = now;
    m_frames_drawn = m_frames_at_rest = 0;
    m_drawing_sum = m_drawing_worst = 0.0;
}

char EngProgram::DoConstantFrameRateTick()
{
    EngMainUpdateTime();
    const double pass_start = eng_main_time;
    double deadline = pass_start + 1.0 / m_target_frame_rate;
    for (size_t i = m_due.size(); i-- > 0;)
        if (m_due[i] <= pass_start) m_due.erase(m_due.begin() + (long)i);
    m_frame_left_out = false;
    m_moving = false;

    ProcessMessages();
    if (eng_main_program != this)
    {
        DebugNote("Exiting as no eng_main_program.");
        return 0;
    }
    if (!m_quit)
    {
        TickStep();
        if (eng_main_program != this)
        {
            DebugNote("Exiting as no eng_main_program.");
            return 0;
        }
        Render();
        if (eng_main_program != this)
        {
            DebugNote("Exiting as no eng_main_program.");
            return 0;
        }
        // The sounds are played from this loop; between them the device rests.
        PlatAudioPauseWhenSilent();
    }

    // A still screen at rest waits for what is due next, not for the next
    // frame; what moves keeps the constant rate.
    const double frame_deadline = deadline;
    const bool was_still = m_was_still;
    m_was_still = m_frame_left_out;
    const bool at_rest = IsAtRest() && !m_quit && !m_suspended && !m_input_arrived;
    // What moves keeps the frame rate, shown or not yet.
    if (at_rest && m_moving) m_moving_at_rest++;
    const bool resting = at_rest && !m_moving;
    if (resting && !m_frame_left_out && was_still)
    {
        // What was due changed a still picture: the next pass at once shows
        // whether anything moves on by itself, without a wait (and a wake-up)
        // between the two.
        m_passes_at_once++;
        UpdateFrameStatistics(pass_start);
        return 1;
    }
    if (m_frame_left_out && resting)
    {
        double rest_until = pass_start + ENG_PROGRAM_LONGEST_REST;
        for (double due : m_due)
            if (due < rest_until) rest_until = due;
        if (rest_until > deadline) deadline = rest_until;
    }
    EngMainUpdateTime();
    int sleeps = 0;
    // A wake ends the wait, but not before the frame's time.
    bool woken = false;
    while (true)
    {
        if (PlatClockTakeWake()) woken = true;
        const bool due =
            eng_main_time + k_due_slack >= deadline && (m_minimum_wait_passes == 0 || sleeps >= m_minimum_wait_passes);
        if (woken && eng_main_time >= frame_deadline)
        {
            if (!due) m_waits_ended_by_wake++;
            break;
        }
        if (m_pump_while_waiting && m_input_arrived)
        {
            if (!due) m_waits_ended_by_input++;
            break;
        }
        if (due) break;
        if (m_quit) break;
        // One wait until the frame is due, not a sleep a millisecond: the
        // thread stays asleep unless the event queue has something, which
        // is then handled at once (one message per wake, as before).
        const int due_ms = (int)ceil(((woken ? frame_deadline : deadline) - eng_main_time) * 1000.0);
        const int wait_ms = due_ms > 0 ? due_ms : (m_long_sleeps ? 10 : 1);
        if (m_pump_while_waiting && m_window)
        {
            PlatClockWaitForEventMs(wait_ms);
            ProcessMessages();
        }
        else
            PlatClockSleepMs(wait_ms);
        m_wait_wakeups++;
        if (eng_main_program != this) return 0;
        EngMainUpdateTime();
        sleeps++;
    }
    m_input_arrived = 0;
    // The time waited at rest moved nothing: the next pass counts one frame,
    // so that what starts moving in it starts from its beginning.
    const bool rested = eng_main_time > frame_deadline + 0.5 / m_target_frame_rate && deadline > frame_deadline;
    if (rested)
    {
        m_rest_waits++;
        eng_frame_time = 1.0f / m_target_frame_rate;
        eng_frames_per_second = m_target_frame_rate;
        return 1;
    }
    UpdateFrameStatistics(pass_start);
    return 1;
}

bool EngDue(double when)
{
    if (when <= eng_main_time + k_due_slack) return true;
    if (eng_main_program) eng_main_program->WakeBy(when);
    return false;
}

void EngMoving()
{
    if (eng_main_program) eng_main_program->m_moving = true;
}

void EngProgram::WakeBy(double when)
{
    if (when <= eng_main_time) return;
    size_t latest = 0;
    for (size_t i = 0; i < m_due.size(); i++)
    {
        if (m_due[i] == when) return;
        if (m_due[i] > m_due[latest]) latest = i;
    }
    // Full: the latest time is forgotten; the rest's longest wait covers it.
    if (m_due.size() >= 32)
    {
        if (when >= m_due[latest]) return;
        m_due.erase(m_due.begin() + (long)latest);
    }
    m_due.push_back(when);
}

double EngProgram::GetNextDue() const
{
    double next = 0.0;
    for (double due : m_due)
        if (due > eng_main_time && (next == 0.0 || due < next)) next = due;
    return next;
}

void EngProgramWakeMainLoop()
{
    PlatClockWakeWaiter();
}

void EngProgram::UpdateFrameStatistics(double pass_start)
{
    eng_frame_time = (float)(eng_main_time - pass_start);
    if (eng_frame_time > 0) eng_frames_per_second = 1.0f / eng_frame_time;
}

void EngProgram::QuitMainLoop()
{
    DebugNote("Exiting.");
    m_quit = 1;
}

void EngProgram::QuitMainLoopQuietly()
{
    m_quit = 1;
}

void EngProgram::DestroyWindowAndDevice()
{
    if (!m_window) return;
    EngWindow* window = m_window;
    window->Close();
    m_window = nullptr;
    delete window;
}

void EngProgram::Shutdown()
{
    if (!eng_main_program) return;
    m_quit = 1;
    DestroyWindowAndDevice();
    ShutdownCB();
    eng_main_program = nullptr;
    if (m_exit_cb)
    {
        EngMainEmptyMessageQueue_PC(1.0);
        m_exit_cb();
    }
    else if (m_popup_after_exit)
    {
        EngMainEmptyMessageQueue_PC(1.0);
        m_popup_after_exit = 0;
        EngMiscShowPopupMessage(0, nullptr, nullptr);
    }
}

void EngProgram::ForceExitNow(const char* title, const char* text, char no_box)
{
    if (title || text) EngMiscSetPopupMessage(3, title, text);
    if (!EngMainIsThisTheMainThread())
    {
        DebugError(ENG_FN, "Not closing down as not the main thread");
        m_quit = 1;
        ShowPopupAfterExiting();
        return;
    }
    m_quit = 1;
    DestroyWindowAndDevice();
    if (EngMiscIsPopupMessageSet())
        EngMiscShowPopupMessage(0, nullptr, nullptr);
    else if (!no_box)
        EngMainShowPrematureExitMessage();
    eng_main_program = nullptr;
}

void EngProgram::ShowPopupAfterExiting()
{
    m_popup_after_exit = 1;
    if (!EngMiscIsPopupMessageSet()) DebugError(ENG_FN, "Popup texts are not set.");
}

void EngProgram::SetSyncWithGPUMethod(char on, int method, char try_other)
{
    m_gpu_sync_method = on ? method : -1;
    m_try_other_sync = try_other;
}

char EngProgram::ProcessMessagesIgnoringInput()
{
    if (m_window) m_window->ProcessMessagesIgnoringInput_PC();
    return 0;
}

// The render requests below belong to the event-driven loop modes; the
// constant-rate loop renders every pass, so they change nothing there.
void EngProgram::RequestRenderTwice() {}
void EngProgram::SetRenderNeeded() {}
// These two also tell the constant-rate loop that the screen may no longer
// show the last frame drawn (uncovered, resized, activated), so the next
// frame is drawn even at rest.
void EngProgram::RenderForTenSeconds()
{
    if (PlatRenderBackend* backend = EngRenderGetBackend()) backend->ForgetShownFrame();
}
void EngProgram::WindowNeedsPaint()
{
    if (PlatRenderBackend* backend = EngRenderGetBackend()) backend->ForgetShownFrame();
}

void EngProgram::InputArrived(char)
{
    // Input ends the rest: what it changes is drawn at once.
    m_last_input = eng_main_time;
    if (m_loop_mode == 0 && m_pump_while_waiting) m_input_arrived = 1;
}

void EngProgram::SetComputerSleeping(char sleeping)
{
    if (sleeping)
    {
        if (m_window) m_window->DoDestroyGraphicsDevice(0);
        ComputerSleepingCB(1);
        PlatClockSleepMs(3000);
        m_suspended = 1;
    }
    else
    {
        // Without a notice before the sleep (only the clock saw it) the
        // device is still there.
        const bool was_suspended = m_suspended != 0;
        m_suspended = 0;
        if (was_suspended && m_window) m_window->DoCreateGraphicsDevice(0);
        ComputerSleepingCB(0);
    }
}
