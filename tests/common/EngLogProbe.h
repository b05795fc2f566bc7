#pragma once
// Reading the log's error records in tests.
#include <string>

#include "EngDebug.h"

// Every error record, each followed by "\n", so a test can look for a text in them.
inline std::string EngLogErrorRecords()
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

inline int EngLogErrorCount()
{
    int count = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR) count++;
    return count;
}

inline bool EngLogHasError(const std::string& text)
{
    return EngLogErrorRecords().find(text) != std::string::npos;
}
