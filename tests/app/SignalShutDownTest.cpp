// SIGTERM at the main menu: the loop ends, the program's own shut-down runs
// and no worker of the program outlives it.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "PlatSignal.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ResolutionInternetTest.h"
#include "ScopedEnv.h"
#include "ThreadNames.h"

namespace
{
// Checks that a termination signal ends the main loop and that shutting down leaves no worker
// thread, even one caught waiting on the network. The fixture gives the program a temporary home
// folder, and the test itself repeats what the program's entry does after the loop: Shutdown, then
// ProgramEndTransfers. Only after both are the threads and curl checked.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class SignalShutDownTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        char pattern[] = "/tmp/signal_XXXXXX";
        // mkdtemp writes the chosen name over the six X's, so the pattern must be a writable array
        // and is copied only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        // The XDG variables take precedence over HOME, so they are overridden as well, before the
        // preference folder is worked out.
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        FreshPrefFolder();
    }
    void TearDown() override
    {
        PlatSignalResetForTests();
        // The test ends with curl shut down; later tests in the same process may need it running.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        env.clear();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    std::string home;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};
} // namespace

TEST_F(SignalShutDownTest, TerminateAtTheMenuShutsDownInOrderAndLeavesNoWorker)
{
    // An internet test that waits on a server that never answers.
    LocalSilentPort silent(true);
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(silent.Port())).c_str());
    auto program = std::make_unique<Program>();
    ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
    _EngCreateWindowParms parms = WindowedParms(640, 480);
    ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    ASSERT_NE(program->GetGame(), nullptr);
    ASSERT_TRUE(ResolutionStartInternetTest(0));
    // Makes sure the worker is already connected and waiting, so that the shut-down has to
    // interrupt it.
    ASSERT_TRUE(silent.WaitForConnection(60000));

    // raise returns only after the handler has run, so the request is already pending when the
    // loop starts.
    ASSERT_EQ(0, raise(SIGTERM));
    program->RunMainLoop();
    EXPECT_TRUE(program->IsQuitRequested());
    EXPECT_TRUE(LogHas("Closing down on signal 15"));
    // What the entry does once the loop has ended.
    program->Shutdown();
    EXPECT_EQ(program->GetGame(), nullptr); // the shut-down hook ran
    ProgramEndTransfers();
    EXPECT_TRUE(ThreadGone("NetTest"));
    EXPECT_TRUE(ThreadGone("Updater"));
    EXPECT_FALSE(CurlInterface_IsCurlInitialised());
    program.reset();
}
