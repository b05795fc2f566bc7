#pragma once
// Reading the log's error records back in tests.
#include <string>

#include "EngDebug.h"

// Every error record of the log, one a line, so a test can look for a text in it.
inline std::string LogErrorRecords()
{
    std::string all;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR)
        {
            all += DebugGetMessage(i);
            all += '\n';
        }
    return all;
}

inline int LogErrorCount()
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR) count++;
    return count;
}
