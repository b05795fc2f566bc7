#pragma once
// The clock and sleeps beneath the engine's timing. Tests replace both with a
// clock of their own, so that frame timing is checked without real waiting.

double PlatClockNowSeconds(); // monotonic seconds, arbitrary origin
void PlatClockSleepMs(int milliseconds);
// Waits up to the given time on the window system's event queue and returns
// as soon as an event is there (left in the queue for its reader): true when
// one is waiting. Without a window system it sleeps the time; a test's clock
// sleeps it on that clock.
bool PlatClockWaitForEventMs(int milliseconds);
// From any thread: ends the wait above that is running, or the next one, at
// once (something the main loop must see has happened: a network message, a
// worker's result, a sound wanted). PlatClockTakeWake tells whether a wake
// came since it was last asked, and forgets it.
void PlatClockWakeWaiter();
bool PlatClockTakeWake();
// From another thread, once it has put an event in the window system's queue:
// the wait above looks at the queue again. Where the wait is our own, the
// queue's watch is told of an event before the event is in the queue, and a
// wait woken by that alone finds nothing and would sleep on.
void PlatClockEventQueued();
unsigned int PlatClockMilliseconds(); // wrapping millisecond count, as the multimedia timer gives
// Seconds since the kernel started this process (to about 0.01 s), or -1 when
// the system does not tell. Always the real clock.
double PlatClockSecondsSinceProcessStart();

struct PlatClockSource
{
    double (*now)(void* context);
    void (*sleep_ms)(void* context, int milliseconds);
    void* context;
};
// A null source brings back the real clock.
void PlatClockSetSource(const PlatClockSource* source);
