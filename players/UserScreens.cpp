#include "UserScreens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "UserClass.h"
#include "UserHooks.h"

namespace
{
// The one players screen alive, for the progress of a player's load.
UsersCC* g_users_cc = nullptr;
const int max_name_length = 19;
} // namespace

void UserScreensGetDefaultName(char* buffer, int size)
{
    if (!buffer || size < 1) return;
    const char* login = getenv("USER");
    if (!login || !login[0]) login = getenv("LOGNAME");
    char name[max_name_length + 1];
    name[0] = 0;
    if (login) EngSafeStrcpy(name, login, sizeof(name));
    // A player's name names files: a login that could not be one is not used.
    char path[USER_FILE_NAME_SIZE];
    if (!name[0] || !UserGetUserFileName(name, path, nullptr)) EngSafeStrcpy(name, "Player", sizeof(name));
    EngSafeStrcpy(buffer, name, size);
}

char UsersCC::CreateCollection(MWin* mwin)
{
    if (!mwin || !mwin->GetDesktop()) return 0;
    m_collection = mwin->GetDesktop()->AddCollection("uUSR");
    if (!m_collection) return 0;
    _MWinWindowCreateInfo info;
    memset(&info, 0, sizeof(info));
    info.w = 640.0f;
    info.h = 480.0f;
    EngSafeStrcpy(info.title_texbut, "MWIN_TEXBUT_NONE", sizeof(info.title_texbut));
    EngSafeStrcpy(info.bg_texbut, "MWIN_TEXBUT_NONE", sizeof(info.bg_texbut));
    EngSafeStrcpy(info.font, "MWIN_FONT_DEFAULT", sizeof(info.font));
    m_window = m_collection->AddWindow("MainWin", &info);
    if (!m_window) return 0;
    m_window->SetController(this);
    m_progress =
        m_window->AddButton("Progress", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 170.0f, 300.0f, 300.0f, 30.0f);
    return 1;
}

void UsersCC::ClearPointers()
{
    m_collection = nullptr;
    m_window = nullptr;
    m_progress = nullptr;
}

void UsersCC::StartingCB(void*)
{
    m_load_pending = 1;
}

void UsersCC::TickCB()
{
    if (!m_load_pending) return;
    m_load_pending = 0;
    GameRegistry* game = GetGame();
    UserClass* user = game && UserGetHooks().get_user ? UserGetHooks().get_user(game) : nullptr;
    if (!user)
    {
        DebugError(ENG_FN, "No user");
        return;
    }
    char name[max_name_length + 1];
    UserScreensGetDefaultName(name, sizeof(name));
    if (!user->DoesUserFileExist(name))
    {
        if (user->CreateNewUser(name, "", 0)) user->FinishLoading(1, 0);
        return;
    }
    if (user->LoadUser(name, 0, nullptr, nullptr))
    {
        user->FinishLoading(0, 1);
        return;
    }
    // A player file that cannot be read is left as it is for the player to
    // look at; playing on under a fresh player would write over it.
    char text[256];
    snprintf(text, sizeof(text), "The player file of %s could not be loaded; it has been left as it is.", name);
    DebugError(ENG_FN, "%s", text);
    if (eng_main_program)
        eng_main_program->ForceExitNow(EngLanguagesGetStringOrDefault("Common_Error", "Error"), text, 0);
}

UserScreens::UserScreens(MWinScreens* group) : m_group(group)
{
    DebugAssert(group != nullptr, ENG_FN, "No screens");
    m_users.SetScreens(group);
    g_users_cc = &m_users;
}

UserScreens::~UserScreens()
{
    if (g_users_cc == &m_users) g_users_cc = nullptr;
}

char UserScreens::AddAllToScreens()
{
    if (!m_group) return 0;
    if (!m_group->AddScreen(USER_SCREEN_USERS, &m_users)) return 0;
    return m_group->SetCurrentScreen(USER_SCREEN_USERS);
}

void UserScreensStart(MWinScreens* group)
{
    if (group) group->StartScreen(USER_SCREEN_USERS, 1);
}

MWinButton* UserScreensGetProgressButton(EngUInt32 screen_id)
{
    if (screen_id != USER_SCREEN_USERS || !g_users_cc) return nullptr;
    return g_users_cc->GetProgressButton();
}
