#pragma once
// The process's threads by the names they gave themselves, for tests that
// check a worker has started or has been joined.
#include <dirent.h>

#include <fstream>
#include <string>

#include "PlatClock.h"

// A thread of this process is named NAME now.
inline bool ThreadNamed(const std::string& name)
{
    bool found = false;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = tasks ? readdir(tasks) : nullptr)
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) found = true;
    }
    if (tasks) closedir(tasks);
    return found;
}

// No thread named NAME is left. A joined thread wakes its joiner while the
// kernel still finishes its exit, so it can stay listed a moment after the
// join on a busy machine: this waits for it to go (a minute at most).
inline bool ThreadGone(const std::string& name, double seconds = 60)
{
    const double end = PlatClockNowSeconds() + seconds;
    while (ThreadNamed(name))
    {
        if (PlatClockNowSeconds() > end) return false;
        PlatClockSleepMs(1);
    }
    return true;
}
