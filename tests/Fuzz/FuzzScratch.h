#pragma once
// A private folder and log file for one fuzz campaign: the readers log every
// refusal, and those records go to the campaign's own log, not the shared one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "EngDebug.h"

class FuzzScratch
{
  public:
    FuzzScratch()
    {
        char pattern[] = "/tmp/crib_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        folder = made ? made : "/tmp";
        DebugResetForTests();
        DebugSetLogFilename((folder + "/Log.txt").c_str(), 1);
    }
    ~FuzzScratch()
    {
        DebugResetForTests();
        std::string command = "rm -rf '" + folder + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder;
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    std::string Path(const char* name) const { return folder + "/" + name; }

    std::string folder;
};
