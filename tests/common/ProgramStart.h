#pragma once
// The preparation whole-program tests make before they build their Program,
// and the first-run question they set aside once it shows. Each step is its
// own call, so a test that adds a setting or a reset between two of them
// keeps it in its place.
#include <cstdlib>
#include <string>

#include "AccountRecord.h"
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
#include "UserClass.h"
#include "UserHooks.h"
#include "UserInfo.h"
#include "UsersControl.h"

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

// A home made for one test under /tmp and removed with everything in it when
// the test is done; HOME points at it meanwhile (see ProgramHome).
struct TempProgramHome
{
    explicit TempProgramHome(const char* user = "Anna") : dir(MakeDir()), env(dir, user) {}
    ~TempProgramHome()
    {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    static std::string MakeDir()
    {
        char pattern[] = "/tmp/crib_home_XXXXXX";
        return mkdtemp(pattern) ? pattern : "";
    }
    std::string dir;
    ProgramHome env;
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

// The frame, the log and the display settings as a new process has them, and
// the players' module unset with no title or logo graphic: those live as long
// as the process, and a game of an earlier test that had no device (nothing
// destroys its graphics) leaves them marked made on no device, so this
// program's start screens would draw a blank title plate.
inline void ResetProgramModules()
{
    EngMainResetForTests();
    DebugResetForTests();
    ResolutionResetForTests();
    UsersControlDestroyGraphics();
    ModulesShutdown();
}

// Draw on the OpenGL device from here on; the leak checker rests meanwhile.
inline void UseOpenGLRenderer()
{
    if (__lsan_disable) __lsan_disable();
    PlatRenderSetKind(PLAT_RENDER_OPENGL);
}

// A player as an earlier run leaves her: her file in the Users folder of the
// preference folder under the current HOME, marked to be loaded at every start
// or not, from the country given. An existing file is loaded and marked; one
// that cannot be read is left as it is, for the tests of that.
inline void LayDownPlayer(const char* name, char always_load, const char* country = "GB")
{
    if (!PrefFolderIsSetUp()) FreshPrefFolder();
    EngEncryptionInit(ProgramGetFileCipherKey());
    // Loading a player makes its account, which wants the account globals;
    // before the program has made them the step lends a set of its own.
    const bool lend_globals = AccountGetGlobals() == nullptr;
    if (lend_globals)
    {
        _AccountGlobals globals{};
        globals.RatedGameTypes = 1;
        AccountStoreGlobals(&globals);
    }
    // The file carries the running version, which the game's hooks give once
    // it is made; before that the step names it itself.
    const UserHooks hooks = UserGetHooks();
    if (!hooks.game_version)
    {
        UserHooks lent = hooks;
        lent.game_version = MainGetGameVersion;
        UserSetHooks(&lent);
    }
    {
        UserClass user(nullptr, nullptr, 0, 2);
        const bool ready = user.DoesUserFileExist(name) ? user.LoadUser(name, 0, nullptr, nullptr)
                                                        : user.CreateNewUser(name, country, 0);
        if (ready)
        {
            user.GetInfo()->Options.AlwaysLoad = always_load;
            user.Save(1);
        }
    }
    if (lend_globals) AccountStoreGlobals(nullptr);
    UserSetHooks(&hooks);
}

// The last player, marked always-load, and her name in the display settings
// the start reads: the start screen then loads her by itself and the main
// menu follows.
inline void LayDownLastPlayer(const char* name = "Anna")
{
    LayDownPlayer(name, 1);
    ResolutionSetStoredLastPlayerForTests(name);
}

// The display settings as the process start sets them up. When the start
// reads them, the last player is laid down in the preference folder the test
// has set up by then, so the start goes through the start screen to the menu.
inline void SetUpDisplaySettings()
{
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
    ResolutionSetLoadHookForTests([] { LayDownLastPlayer(); });
}

// The first-run player-type question taken as answered, and its popup closed
// if it is already up, so the menus show alone.
inline void SkipPlayerTypeQuestion(Game* game)
{
    game->GetUserOptions()->ExperienceAsked = 1;
    MWin* mwin = game->GetMWin();
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
}
