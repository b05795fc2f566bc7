#pragma once
// Threads and locks beneath EngThread, EngMutex and the main-thread test:
// error-checking, non-recursive mutexes, detached workers, thread identities
// and the forced end of the calling thread.

struct PlatMutex;

// Null when the system refuses one.
PlatMutex* PlatMutexCreate();
void PlatMutexDestroy(PlatMutex* mutex);
bool PlatMutexTryLock(PlatMutex* mutex);
// False when the calling thread does not hold it.
bool PlatMutexUnlock(PlatMutex* mutex);

// A thread's identity; 0 names no thread.
typedef unsigned long PlatThreadId;
PlatThreadId PlatThreadCurrent();
bool PlatThreadIsCurrent(PlatThreadId thread);

// Starts function(argument) on a new thread that nobody joins.
bool PlatThreadStartDetached(void* (*function)(void* argument), void* argument);
// Names the calling thread for debuggers (at most 15 characters are kept).
void PlatThreadSetCurrentName(const char* name);
// Ends the calling thread at once. Its stack unwinds: destructors of objects
// on it run, so guards can hand back what the thread held.
[[noreturn]] void PlatThreadExitCurrent();
