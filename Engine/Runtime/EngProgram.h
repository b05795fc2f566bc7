#pragma once
// The program frame: base of the application object, owner of the one main
// window, the constant-rate main loop and every way out of the program.
#include <atomic>
#include <vector>

#include "EngTypes.h"

class EngWindow;
struct _EngCreateWindowParms;

enum _EngDeviceType : EngInt32
{
    ENG_DEVICE_NONE = 0,
    ENG_DEVICE_DX9 = 1,
};

typedef void (*EngProgramMinimisedCB)(char tick, char render, void* context);
typedef void (*EngProgramExitCB)();

class EngProgram
{
  public:
    EngProgram();
    virtual ~EngProgram();

    // Hooks, in slot order. char results: above 0 go on, 0 failed, below 0 stop quietly.
    virtual char InitCB(char* command_line);
    virtual char PreCreateWindowCB(_EngCreateWindowParms* parms);
    virtual char ReservedCB();
    virtual char PreDeviceInitCB();
    virtual char PostDeviceInitCB();
    virtual char PreCreateGraphicsObjectsCB();
    virtual char CreateGraphicsObjectsCB();
    virtual char PostCreateGraphicsObjectsCB();
    virtual void PreDestroyGraphicsObjectsCB();
    virtual void DestroyGraphicsObjectsCB();
    virtual void PostDestroyDeviceCB();
    virtual char TickCB();
    virtual void RenderCB();
    virtual char InputEventCB(int type, int a, int b);
    virtual void LayoutChangedCB(int orientation_kind);
    virtual void ComputerSleepingCB(char sleeping);
    virtual void ActivatedCB(char active);
    virtual void MinimisedCB(char minimised);
    virtual void DeviceCreatedCB();
    virtual void DeviceDestroyingCB();
    virtual void DeviceDestroyedCB();
    virtual void ShutdownCB();

    char Init(void* instance, char* command_line);
    bool SetMainDeviceType(_EngDeviceType type);
    _EngDeviceType GetMainDeviceType() const { return m_device_type; }
    EngWindow* CreateMainWindow(const char* title, _EngCreateWindowParms* parms, char* result);
    char CreateMainWindowAndDevice(const char* title, const char* class_name, _EngCreateWindowParms* parms);
    bool RunMainLoop();
    char DoConstantFrameRateTick();
    void QuitMainLoop();
    void QuitMainLoopQuietly();
    void Shutdown();
    void ForceExitNow(const char* title, const char* text, char no_box);
    void ShowPopupAfterExiting();
    void SetExitCB(EngProgramExitCB callback) { m_exit_cb = callback; }
    void SetSyncWithGPUMethod(char on, int method, char try_other);
    int GetSyncWithGPUMethod() const { return m_gpu_sync_method; }
    char GetTryOtherSync() const { return m_try_other_sync; }
    char ProcessMessagesIgnoringInput();
    void RequestRenderTwice();
    void SetRenderNeeded();
    void InputArrived(char from_mouse_move);
    void RenderForTenSeconds();
    void SetComputerSleeping(char sleeping);
    // Takes the computer's sleep or wake from the platform's watch, one a frame.
    void PollComputerSleep();
    void Render();
    void WindowNeedsPaint();
    // Frame-time statistics after a frame drawn outside the loop.
    void UpdateFrameStatistics(double pass_start);
    // Frames that repeat the screen, and the rest. With a rest time (0 =
    // none), each frame is compared with the one on screen and, when it
    // would draw the same picture, neither drawn nor presented; the picture
    // stays up. Anything that changes the frame draws at once. The program is
    // at rest once this many seconds passed without input; what moves by
    // itself may then move less often.
    void SetRestAfterSeconds(float seconds) { m_rest_after = seconds; }
    bool IsAtRest() const;
    // At rest, a pass whose frame was left out (nothing on screen changed)
    // waits on until the next thing is due instead of the next frame: the
    // earliest due time still ahead (see EngDue), at most
    // ENG_PROGRAM_LONGEST_REST seconds after the pass began; input and
    // EngProgramWakeMainLoop end that wait at once. A frame drawn at rest
    // after a still one (what was due changed the picture: a cursor's blink,
    // a clock's second) is followed at once by the next pass, without a
    // wait: when that one draws nothing new the loop rests again until what
    // is due next; when it draws again, something moves at every frame and
    // the frames keep their rate. Whatever runs in the passes and must act at
    // a given time, with nothing on screen moving until then (a timer, a
    // clock's next second, an effect's next step), says so through EngDue
    // as it checks the time; a time is kept until it has passed (a few dozen
    // at most; one given again counts once). The time waited at rest is not
    // animation time: the pass after such a wait counts one frame's time.
    // The earliest of the due times still ahead of the engine's clock; 0 when
    // none.
    double GetNextDue() const;
    // Passes that waited on at rest past their frame's time, so far.
    long long GetRestWaits() const { return m_rest_waits; }
    // Passes that followed a frame drawn at rest at once, without a wait.
    long long GetPassesAtOnce() const { return m_passes_at_once; }
    // Whether something said in this pass that it moves by itself (see
    // EngMoving); passes that kept the frame rate at rest for it, so far.
    bool IsMoving() const { return m_moving; }
    long long GetMovingAtRest() const { return m_moving_at_rest; }
    // Once a second, a log line with the frames drawn, those left out at
    // rest, and the mean and worst time of drawing one.
    void SetFrameTimeLog(bool on) { m_frame_time_log = on; }

    bool IsQuitRequested() const { return m_quit != 0; }
    void SetQuitFlag(char quit) { m_quit = quit; }
    bool IsSuspended() const { return m_suspended != 0; }
    bool IsDeviceInitialised() const { return m_device_initialised != 0; }
    void SetDeviceInitialised() { m_device_initialised = 1; }
    EngWindow* GetWindow() const { return m_window; }
    void* GetInstance() const { return m_instance; }
    // 0 and 1 are the constant-frame-rate modes.
    int GetLoopMode() const { return m_loop_mode; }
    void SetTargetFrameRate(float rate) { m_target_frame_rate = rate > 0 ? rate : 60.0f; }
    void SetMinimumWaitPasses(int passes) { m_minimum_wait_passes = passes; }
    void SetLongSleeps(char on) { m_long_sleeps = on; }
    void SetPumpWhileWaiting(char on) { m_pump_while_waiting = on; }
    // How often the loop's waits between frames have ended so far: about
    // once a frame at rest, once more for each event that arrives.
    long long GetWaitWakeups() const { return m_wait_wakeups; }
    // Passes whose wait was cut short, so far: by a wake from another thread,
    // and by input that arrived.
    long long GetWaitsEndedByWake() const { return m_waits_ended_by_wake; }
    long long GetWaitsEndedByInput() const { return m_waits_ended_by_input; }
    // Frames rendered and presented, and frames left out at rest, so far.
    long long GetFramesDrawn() const { return m_frames_drawn_total; }
    long long GetFramesLeftOut() const { return m_frames_left_out_total; }
    void SetSleepWhenMinimised(char on) { m_sleep_when_minimised = on; }

    // Other subsystems install and remove the minimised callback directly.
    EngProgramMinimisedCB m_minimised_cb = nullptr;
    void* m_minimised_cb_context = nullptr;

  private:
    friend bool EngDue(double when);
    friend void EngMoving();
    // Keeps a due time until it has passed (only through EngDue).
    void WakeBy(double when);
    void ProcessMessages();
    void TickStep();
    bool MinimisedHandling(char tick, char render);
    void DestroyWindowAndDevice();
    void CountFrameTime(bool drawn, double start);

    // Set from worker threads and the signal handler as well.
    std::atomic<char> m_quit{0};
    char m_suspended = 0;
    std::atomic<char> m_popup_after_exit{0};
    EngWindow* m_window = nullptr;
    char m_sleep_when_minimised = 1;
    char m_device_initialised = 0;
    EngProgramExitCB m_exit_cb = nullptr;
    float m_target_frame_rate = 60.0f;
    int m_minimum_wait_passes = 0;
    char m_long_sleeps = 0;
    char m_pump_while_waiting = 1;
    char m_input_arrived = 0;
    long long m_wait_wakeups = 0;
    long long m_waits_ended_by_wake = 0, m_waits_ended_by_input = 0;
    long long m_frames_drawn_total = 0, m_frames_left_out_total = 0;
    int m_gpu_sync_method = -1;
    char m_try_other_sync = 0;
    // Only the constant-rate loop (mode 0) is used; nothing switches modes.
    int m_loop_mode = 0;
    _EngDeviceType m_device_type = ENG_DEVICE_DX9;
    void* m_instance = nullptr;
    // Rest and the frame-time log.
    float m_rest_after = 0.0f;
    double m_last_input = 0.0;
    bool m_frame_time_log = false;
    bool m_frame_left_out = false;
    bool m_was_still = false; // the last pass's frame was left out
    bool m_moving = false;    // something moves by itself in this pass
    long long m_moving_at_rest = 0;
    long long m_passes_at_once = 0;
    std::vector<double> m_due; // due times still ahead
    long long m_rest_waits = 0;
    double m_log_start = -1.0, m_drawing_sum = 0.0, m_drawing_worst = 0.0;
    int m_frames_drawn = 0, m_frames_at_rest = 0;
};

// What the main loop does once SIGINT or SIGTERM has arrived: as the window's
// close button, it ends the loop so that the orderly shut-down follows.
void EngProgramHandleSignal(int signal_number);
// From any thread: the main loop's wait between passes ends at once, so that
// the next pass sees what happened (a network message, a worker's result).
void EngProgramWakeMainLoop();
// What acts or changes the picture at a known time asks here, at each pass,
// whether that time has come: true once the engine's clock has reached
// `when`; until then false, and the main loop, resting on a still screen,
// wakes for it then. The one statement says when the
// thing is next due and answers whether it is, so that no due time is
// written apart from the work that waits for it. Where the work follows the
// clock at every pass anyway (a clock's text), the answer may be left aside.
bool EngDue(double when);
// What moves by itself (a card in flight, a marker sliding along a pile, a
// game stepping on from one state to the next) says so at each pass it moves
// in: the loop then keeps the frame rate after the pass, at rest too, even
// when the pass's picture repeats the one on screen (a step too small to
// show, a state that changed nothing drawn yet). The rest is only for a
// screen on which nothing moves.
void EngMoving();
// The longest a pass at rest waits for what is due: a still screen wakes the
// main thread about twice a second, and a text box's cursor (a blink every
// 0.3 s) once for each blink.
#define ENG_PROGRAM_LONGEST_REST 0.5
