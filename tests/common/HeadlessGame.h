#pragma once
// A whole game without a device, in a home of the test's own under /tmp, for
// tests that drive the screens through their controllers. A fixture derives
// from it beside ::testing::Test and calls the steps from SetUp and TearDown;
// they are separate so that a test can put its own settings between them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Account.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "Game.h"
#include "MWin.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"

class HeadlessGame
{
  protected:
    // The log and the frame afresh; the data folder in a new home whose name
    // starts with `prefix`, the preference folder made in it and the files
    // keyed with `key`.
    void MakeHome(const char* prefix, const char* key)
    {
        DebugResetForTests();
        EngMainResetForTests();
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        home = pattern;
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit(key));
    }
    // The program and its game with every screen set up; no screen started.
    void MakeGame()
    {
        program = std::make_unique<Program>();
        game = std::make_unique<Game>(program.get(), nullptr, -1);
        screens = game->GetScreens();
        mwin = game->GetMWin();
        ASSERT_EQ(1, screens->SetupAllScreens()) << EngLogErrorRecords();
    }
    // The main menu started with its first-run question closed.
    void StartMainMenu()
    {
        screens->StartScreen(CRIB_SCREEN_MAIN, 1);
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    }
    // Anna's player made or updated from an own account, signed in.
    void SignInOwnAccount()
    {
        char* hash = Account_GetPasswordHashFromPassword("s3cret");
        ASSERT_TRUE(UserCreateOrUpdateUserFromNetworkAccount(game.get(), "Anna", "Anna", ACCOUNT_TYPE_OWN, hash,
                                                             nullptr, "anna@example.org", "GB", nullptr, 1))
            << EngLogErrorRecords();
        EngFree(hash, 0, ENG_FN);
    }
    // The game gone, the frame, the preference folder and the log as before,
    // and the home removed.
    void EndGame()
    {
        game.reset();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        if (!home.empty())
        {
            EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
        }
    }

    std::string home;
    std::unique_ptr<ScopedEnv> data_env;
    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
    CribScreens* screens = nullptr;
    MWin* mwin = nullptr;
};
