#pragma once
// The preparation whole-program tests make before they build their Program,
// and the first-run question they set aside once it shows. Each step is its
// own call, so a test that adds a setting or a reset between two of them
// keeps it in its place.
#include <string>

#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngMain.h"
#include "FileCipherKey.h"
#include "Game.h"
#include "MWin.h"
#include "MainConstants.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));

// A home of the test's own: HOME points at it, the data folder follows it and
// the player the program makes is `user`. The old values come back when it
// goes, so it must outlive the Program that reads them.
struct ProgramHome
{
    explicit ProgramHome(const std::string& home, const char* user = "Anna")
        : home_env("HOME", home.c_str()), data_env("XDG_DATA_HOME", nullptr), user_env("USER", user)
    {
    }
    ScopedEnv home_env;
    ScopedEnv data_env;
    ScopedEnv user_env;
};

// The program's preference folder made afresh under the current HOME, and the
// file cipher keyed as the process start keys it, so the player's file is
// written as the program writes it.
inline void FreshPrefFolder()
{
    PrefFolderResetForTests();
    PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
    EngEncryptionInit(ProgramGetFileCipherKey());
}

// The frame, the log and the display settings as a new process has them.
inline void ResetProgramModules()
{
    EngMainResetForTests();
    DebugResetForTests();
    ResolutionResetForTests();
}

// Draw on the OpenGL device from here on; the leak checker rests meanwhile.
inline void UseOpenGLRenderer()
{
    if (__lsan_disable) __lsan_disable();
    PlatRenderSetKind(PLAT_RENDER_OPENGL);
}

// The display settings as the process start sets them up.
inline void SetUpDisplaySettings()
{
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
}

// The first-run player-type question taken as answered, and its popup closed
// if it is already up, so the menus show alone.
inline void SkipPlayerTypeQuestion(Game* game)
{
    game->GetUserOptions()->ExperienceAsked = 1;
    MWin* mwin = game->GetMWin();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
}
