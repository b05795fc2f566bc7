/*
 * Puts pthread mutexes, detached threads and thread identities behind plain functions and an
 * opaque PlatMutex. Failures come back as null or false, and the mutex functions accept a null
 * mutex. A mutex must be unlocked, with no thread still using it, when PlatMutexDestroy frees it.
 */
#include "PlatThread.h"

#include <cstring>
#include <new>
#include <pthread.h>

// The casts between the two types below would lose part of the identity if the sizes differed.
static_assert(sizeof(pthread_t) == sizeof(PlatThreadId), "a thread identity fits PlatThreadId");

struct PlatMutex
{
    pthread_mutex_t mutex;
};

PlatMutex* PlatMutexCreate()
{
    PlatMutex* created = new (std::nothrow) PlatMutex;
    if (!created) return nullptr;
    // Error-checking: an unlock by a thread that does not hold it is refused.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    int result = pthread_mutex_init(&created->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
    {
        delete created;
        return nullptr;
    }
    return created;
}

void PlatMutexDestroy(PlatMutex* mutex)
{
    if (!mutex) return;
    pthread_mutex_destroy(&mutex->mutex);
    delete mutex;
}

// Does not wait: false when the mutex is held, even by the calling thread.
bool PlatMutexTryLock(PlatMutex* mutex)
{
    return mutex && pthread_mutex_trylock(&mutex->mutex) == 0;
}

bool PlatMutexUnlock(PlatMutex* mutex)
{
    return mutex && pthread_mutex_unlock(&mutex->mutex) == 0;
}

PlatThreadId PlatThreadCurrent()
{
    return (PlatThreadId)pthread_self();
}

bool PlatThreadIsCurrent(PlatThreadId thread)
{
    return thread != 0 && pthread_equal((pthread_t)thread, pthread_self()) != 0;
}

bool PlatThreadStartDetached(void* (*function)(void* argument), void* argument)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, function, argument);
    pthread_attr_destroy(&attributes);
    return result == 0;
}

void PlatThreadSetCurrentName(const char* name)
{
    // Linux refuses names longer than 15 characters plus the terminator, so "RenderWorkerThread"
    // is cut to "RenderWorkerThr".
    char cut[16] = {};
    if (name) strncpy(cut, name, sizeof(cut) - 1);
    pthread_setname_np(pthread_self(), cut);
}

void PlatThreadExitCurrent()
{
    pthread_exit(nullptr);
}
