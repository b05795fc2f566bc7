/*
 * Builds the group of player screens and runs the desktop start screen. The group makes the
 * controllers, registers them with the screen manager and publishes itself through a file-level
 * pointer that the free functions at the end read. When the start screen starts, StartingCB
 * rebuilds the player list, asks the load controller whether the last player is readable, and
 * either shows the choices or hides them and arms a timer. TickCB watches that timer and calls the
 * same ContinueCB as a click on Continue, so both ways load alike. Game work goes through the
 * UserHooks table, whose entries may be null and are tested first.
 */
#include "UserScreens.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UsersControl.h"

namespace
{
// Set by the UserScreens constructor and cleared by the destructor only while it still points to
// that object. With two groups alive the newer one is found here, and deleting the older one
// leaves it in place.
UserScreens* g_group = nullptr;

// Fills the columns the plain buttons share. The title picture, the check box and the flag differ
// in those columns, so their rows are written out in full.
#define USERS_ROW(member, id, kind, texbut, caption, x, y, w, h, token)                                                \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, 1, 0, 0, 0, 0, 0, 0, token         \
    }
// clang-format off
const _ScreenRow k_users_rows[] = {
    USERS_ROW(USERS_CONTINUE, "Continue", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Continue", 215, 430, 210, 35,
              "Common_ButtonContinue"),
    USERS_ROW(USERS_NEW, "New", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Setup Player", 15, 430, 120, 35,
              "Users_New"),
    USERS_ROW(USERS_MANAGE, "Manage", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Load Player", 15, 385, 120, 35,
              "Users_Load"),
    USERS_ROW(USERS_DEVICE, "Device", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Device", 505, 385, 120, 35,
              "Users_Device"),
    USERS_ROW(USERS_EXIT, "Exit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Exit Game", 505, 430, 120, 35,
              "Users_Exit"),
    {USERS_TITLEPIC, "TitlePic", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 170, 10, 300, 90, "Main", 0, 0, 0, 0.7f,
     0.7f, 1, 1, 0, 0, 0, 0, 0, 0, nullptr},
    USERS_ROW(USERS_LOADPROGRESS, "LoadProgress", MWIN_BUTTON_PUSH, "Back3", "Loading: 0%", 375, 445, 75, 30,
              "Common_Loading"),
    {USERS_ALWAYSLOAD, "AlwaysLoad", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_NONE", "Always Load This Player:", 215, 410,
     210, 15, "Main", 1, 1, 1, 1, 0.9f, 0.95f, 1, 1, 1, 1, 1, 1, 0, "Users_AlwaysLoad"},
    {USERS_LANGFLAG, "LangFlag", MWIN_BUTTON_PUSH, "Main", "", 595, 5, 40, 35, "Main", 1, 1, 1, 0.7f, 1, 1, 2, 0, 0,
     0, 0, 0, 0, nullptr},
};
// clang-format on
#undef USERS_ROW

// The row count is the enum's count, so a new member of _UsersMember needs a row as well, or the
// count would exceed the array.
const _ScreenTable k_users_normal = {0, 0, 640, 480, k_users_rows, USERS_NUM_MEMBERS};
// Only the first of the five layout slots is filled here, while the selection screen fills all
// five.
const _ScreenDef k_users_def = {"Users",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_NONE",
                                "",
                                {&k_users_normal, nullptr, nullptr, nullptr, nullptr},
                                USERS_NUM_MEMBERS};

// Wait on the engine clock before the automatic load. It makes the load run from a later TickCB
// and not inside StartingCB.
const double auto_load_delay = 0.1;

bool IsCurrent(MWinScreens* screens, EngUInt32 id)
{
    return screens && screens->GetCurrentScreen() == id;
}

// Null when there is no game or no hook. ContinueCB treats that like a load that failed.
UserClass* GameUser(GameRegistry* game)
{
    return game && UserGetHooks().get_user ? UserGetHooks().get_user(game) : nullptr;
}

void EndSplash()
{
    if (UserGetHooks().end_splash) UserGetHooks().end_splash();
}

// Never returns null: a missing hook, a null field or a size of 0 gives an empty string. Otherwise
// the pointer is the hook's own, not a copy.
const char* LastPlayerName()
{
    int size = 0;
    const char* field = UserGetHooks().last_player_field ? UserGetHooks().last_player_field(&size) : nullptr;
    return field && size > 0 ? field : "";
}

void ProcessMessagesIgnoringInput()
{
    if (eng_main_program) eng_main_program->ProcessMessagesIgnoringInput();
}
} // namespace

UsersCollectionController::UsersCollectionController()
    : ScreenLayoutController(&k_users_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

// Static, so the layout can be read without making a controller.
const _ScreenDef* UsersCollectionController::GetDef()
{
    return &k_users_def;
}

// Only stores the group, which is still under construction here and has no load controller yet.
// StartingCB is the first to ask for it.
UsersCC::UsersCC(MWinScreens* screens, UserScreens* group) : m_group(group)
{
    if (screens) SetScreensVar(screens);
}

// Past the tablet check, two results steer the rest: a readable last player brings up Continue and
// the box, and if that player is also marked always-load, the choices are hidden again and the
// timer is armed.
void UsersCC::StartingCB(void*)
{
    // Tablets start on the selection screen.
    if (EngWhichDeviceGetKind() != 0 && m_screens)
    {
        m_screens->GotoScreen(USER_SCREEN_SELECT, nullptr);
        return;
    }
    // Cleared before the settings check, so the error return below leaves no automatic load
    // pending from an earlier visit.
    m_auto_load_time = 0;
    const _ModulesSettings* settings = ModulesGetSettings();
    if (!settings)
    {
        DebugError(ENG_FN, "Users module is not setup");
        return;
    }
    MWinButton* always = GetButton(USERS_ALWAYSLOAD);
    m_always_load = 0;
    if (always) always->CheckboxSet(0, 0);

    MWinButton* cont = GetButton(USERS_CONTINUE);
    MWinButton* progress = GetButton(USERS_LOADPROGRESS);
    if (cont)
        cont->SetRenderCallback(UsersControlContinueExtraRenderCB, 0, 0);
    else
        DebugError(ENG_FN, "No continue button.");
    if (progress && cont)
    {
        // The progress button is laid over Continue with one unit to spare on each side: Continue
        // at 215, 430, 210 by 35 gives 214, 429, 212 by 37. The place in the button's own row is
        // thereby replaced.
        const _Dimension* area = cont->GetAreaP();
        progress->SetArea(area->x - 1, area->y - 1, area->w + 2, area->h + 2);
    }
    else if (!progress)
        DebugError(ENG_FN, "No load progress button.");

    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    MWinButton* manage = GetButton(USERS_MANAGE);
    if (!load)
        DebugError(ENG_FN, "No ul_cc.");
    else
    {
        // Rebuilt before it is counted, because players may have been added or deleted since the
        // last visit. Manage needs at least one player.
        load->SetupUserNameList();
        if (!manage)
            DebugError(ENG_FN, "No manage button");
        else if (load->GetNumUsers() > 0)
            manage->Activate();
        else
            manage->Deactivate();
    }

    char last_always = 0;
    // Emptied first, since without a load controller the check is skipped and GetLastCountry()
    // would still give the country of an earlier visit.
    m_last_country[0] = 0;
    const bool passed = load && load->IsLastUserLoadedOk(&last_always, m_last_country);
    const char* continue_text = EngLanguagesGetStringOrDefault("Users_ContinuePlayer", "Continue Player");
    if (passed)
    {
        if (cont)
        {
            // With the default text and a last player Ann the caption reads "Continue Player:
            // Ann".
            cont->SetTextF("%s: %s", continue_text, LastPlayerName());
            // A long name is drawn narrower rather than under the flag at
            // the button's right side: the caption keeps clear of the flag's
            // room on both sides, as it is centred.
            float flag = 0, margin = 0;
            CountryGetFlagSizeOnButton(&flag, nullptr, &margin);
            cont->SetTextInset(flag + 2 * margin);
            cont->SetShrinkToFit(1);
        }
        if (cont) cont->Show();
        if (always) always->Show();
        // An empty code is passed on as -1, the same value the branch without a readable player
        // uses, so no country is looked up from an empty string.
        UsersControlSetContinueCountry(m_last_country[0] ? CountryGetCountryNumFromCode(m_last_country, 0) : -1);
    }
    else
    {
        if (cont)
        {
            cont->SetText(continue_text);
            cont->Hide();
        }
        if (always)
            always->Hide();
        else
            DebugError(ENG_FN, "No always load button");
        UsersControlSetContinueCountry(-1);
    }

    const UserHooks& hooks = UserGetHooks();
    // A missing splash_is_on hook counts as not running. A splash already on show is left alone
    // when the player comes back to this screen.
    if (settings->SplashOn && !(hooks.splash_is_on && hooks.splash_is_on()) && hooks.start_splash)
    {
        // Between the title and the always-load box, as high as it is wide
        // on the screen.
        MWinButton* title = GetButton(USERS_TITLEPIC);
        // A missing button is replaced by the screen's edge, 0 or 480. With the table's values top
        // is 10 + 90 = 100 and bottom is 410, so the middle is 255 and the splash runs from 135 to
        // 375. At an aspect correction of 1 it is 240 wide and starts at x = 200.
        const float top = title ? title->GetAreaP()->y + title->GetAreaP()->h : 0;
        const float bottom = always ? always->GetAreaP()->y : 480;
        const float h = 240, w = 240 * eng_aspect_correction;
        hooks.start_splash(320 - w / 2, (top + bottom) / 2 - h / 2, w, h);
    }
    // The language button shows a flag too, so the flag graphics are also needed with countries
    // off, provided there is more than one language to choose from.
    if (!settings->CountriesOff || (settings->LangButtonOn && EngLanguagesGetNumLanguages() > 1))
        CountryCreateGraphics();
    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(GetButton(USERS_TITLEPIC), 0);
    UsersControlSetupLangFlagButton(m_mwinp, GetButton(USERS_LANGFLAG));
    if (progress) progress->Hide();
    if (MWinButton* device = GetButton(USERS_DEVICE)) device->Hide();

    // The choices are hidden so that nothing can be pressed between arming the timer and the load.
    // ContinueCB brings Manage, Exit and New back if the load fails.
    if (passed && last_always)
    {
        for (int member : {USERS_MANAGE, USERS_EXIT, USERS_DEVICE, USERS_NEW, USERS_CONTINUE, USERS_LANGFLAG})
            if (MWinButton* button = GetButton(member)) button->Hide();
        if (always)
        {
            // Ticked although it is hidden, because ContinueCB reads the box whenever it exists
            // and uses m_always_load only without one.
            always->CheckboxSet(1, 0);
            always->Hide();
        }
        m_always_load = 1;
        if (hooks.splash_skip_fade_in) hooks.splash_skip_fade_in();
        // A value above 0 is what arms TickCB. With the clock at 12.5 the load is due at 12.6.
        m_auto_load_time = EngMainUpdateTime() + auto_load_delay;
    }
    else if (always)
        always->CheckboxSet(0, 0);
}

void UsersCC::TickCB()
{
    // While another screen is current the splash gets no ticks and a pending automatic load waits.
    if (!IsCurrent(m_screens, USER_SCREEN_USERS)) return;
    if (UserGetHooks().tick_splash) UserGetHooks().tick_splash();
    // The frame's own time, as the main loop set it before this tick.
    if (m_auto_load_time > 0 && EngDue(m_auto_load_time))
    {
        // Cleared before the call, so a load that fails is not tried again on the next tick.
        m_auto_load_time = 0;
        ContinueCB();
    }
}

// Draws the splash in the stage numbered 1 alone, and only while this screen is current.
void UsersCC::RenderCB(_MWinRenderStage stage)
{
    if ((int)stage == 1 && IsCurrent(m_screens, USER_SCREEN_USERS) && UserGetHooks().render_splash)
        UserGetHooks().render_splash();
}

// Returns 1 when the button belongs to one of the choices and was handled, 0 when it was not.
char UsersCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Needed before the comparisons: a null button would match the first member whose GetButton()
    // is also null.
    if (!button) return 0;
    if (button == GetButton(USERS_CONTINUE))
        ContinueCB();
    else if (button == GetButton(USERS_NEW))
        NewCB();
    else if (button == GetButton(USERS_MANAGE))
        LoadCB();
    else if (button == GetButton(USERS_LANGFLAG))
        UsersControlLangCB(m_mwinp);
    else if (button == GetButton(USERS_EXIT))
        ExitCB();
    else
        return 0;
    return 1;
}

// Runs for a click and for the timer. The name is read anew from the hook, so nothing has to be
// carried over from StartingCB.
void UsersCC::ContinueCB()
{
    MWinButton* always = GetButton(USERS_ALWAYSLOAD);
    // The box decides when it exists, so a tick changed by the player counts. Without a box the
    // flag set for an automatic load is used.
    const char ticked = always ? (always->CheckboxGet() != 0) : m_always_load;
    UserClass* user = GameUser(m_game);
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, LastPlayerName(), sizeof(name));
    // The load's progress shows over Continue while the player's pictures are made.
    if (MWinButton* progress = GetButton(USERS_LOADPROGRESS)) progress->Show();
    if (user && user->LoadUser(name, 0, nullptr, nullptr))
    {
        if (!user->IsLoaded())
        {
            DebugNote("User is not loaded.");
            return;
        }
        // Marked before the hand-over, which saves the player as it leaves.
        if (ticked) user->AlwaysLoadThisUser(1);
        user->FinishLoading(0, 1);
        EndSplash();
        ProcessMessagesIgnoringInput();
        return;
    }
    // From here on the load has failed, also when there was no user object. Continue is not shown
    // again after an automatic load, since its player could not be loaded.
    if (MWinButton* progress = GetButton(USERS_LOADPROGRESS)) progress->Hide();
    // The automatic load failed: the choices come back.
    if (MWinButton* manage = GetButton(USERS_MANAGE))
    {
        manage->Show();
        manage->Activate();
    }
    for (int member : {USERS_EXIT, USERS_NEW})
        if (MWinButton* button = GetButton(member)) button->Show();
    m_always_load = 0;
}

void UsersCC::NewCB()
{
    // Ended before the screen changes, because TickCB and RenderCB stop serving the splash once
    // another screen is current.
    EndSplash();
    if (!m_screens) return;
    // The account screen leads on to the new-player screen; until it is
    // there, the new-player screen comes straight away.
    EngScreens* registry = m_screens->GetRegistry();
    if (registry && registry->GetScreenFromID(USER_SCREEN_ACCOUNT_SETUP, nullptr))
        m_screens->GotoScreen(USER_SCREEN_ACCOUNT_SETUP, (void*)"");
    else
        m_screens->GotoScreen(USER_SCREEN_NEW, nullptr);
}

void UsersCC::LoadCB()
{
    EndSplash();
    if (m_screens) m_screens->GotoScreen(USER_SCREEN_LOAD, nullptr);
}

void UsersCC::ExitCB()
{
    EndSplash();
    if (eng_main_program) eng_main_program->QuitMainLoopQuietly();
}

// ---------------------------------------------------------------------------
// The group.

UserScreens::UserScreens(MWinScreens* screens) : m_screens(screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "No screens");
    // This form of new gives null instead of throwing, so each result is checked. The destructor
    // and ClearPointers accept null members.
    m_select = new (std::nothrow) UserSelectCC(screens, this);
    DebugAssert(m_select != nullptr, ENG_FN, "No memory (OnUserSelectCC)");
    m_users = new (std::nothrow) UsersCC(screens, this);
    DebugAssert(m_users != nullptr, ENG_FN, "No memory (UsersCC)");
    m_load = new (std::nothrow) UserLoadCC(screens, this);
    DebugAssert(m_load != nullptr, ENG_FN, "No memory (UserLoadCC)");
    m_new = new (std::nothrow) UserNewCC(screens, this);
    DebugAssert(m_new != nullptr, ENG_FN, "No memory (UserNewCC)");
    m_country = new (std::nothrow) CountryCC(screens);
    DebugAssert(m_country != nullptr, ENG_FN, "No memory (CountryCC)");
    // Published last, so UserScreensGetGroup() does not hand out this group before its controllers
    // are made.
    g_group = this;
}

UserScreens::~UserScreens()
{
    if (g_group == this) g_group = nullptr;
    delete m_select;
    delete m_users;
    // The list goes after the selection and start controllers that read it, and while its owner
    // still exists. The test is needed for this call, whereas delete accepts null.
    if (m_load) m_load->ReleaseUserNameList();
    delete m_load;
    delete m_new;
    delete m_country;
}

// A screen that cannot be added does not stop the others; the result is false if one or more
// failed. The account screen is not registered here, which is why NewCB looks it up first.
bool UserScreens::AddAllToScreens(char with_country)
{
    bool ok = true;
    const struct
    {
        EngUInt32 id;
        MWinCollectionController* controller;
    } screens[] = {{USER_SCREEN_SELECT, m_select},
                   {USER_SCREEN_USERS, m_users},
                   {USER_SCREEN_LOAD, m_load},
                   {USER_SCREEN_NEW, m_new}};
    for (const auto& screen : screens)
        if (!m_screens->AddScreen(screen.id, screen.controller)) ok = false;
    if (with_country && !m_screens->AddScreen(COUNTRY_SCREEN_ID, m_country)) ok = false;
    return ok;
}

// Tablets start on the selection screen, the desktop on the start screen.
static EngUInt32 StartScreenId()
{
    // Kind 0 is the desktop. UsersCC::StartingCB makes the same test, so a tablet sent to the
    // start screen still ends up on the selection screen; keep the two alike.
    return EngWhichDeviceGetKind() != 0 ? USER_SCREEN_SELECT : USER_SCREEN_USERS;
}

bool UserScreens::SetCurrentStartScreen()
{
    return m_screens->SetCurrentScreen(StartScreenId()) != 0;
}

void UserScreens::StartStartScreen()
{
    m_screens->StartScreen(StartScreenId(), 1);
}

void UserScreens::ClearPointers()
{
    // Holds the country controller as well, whether or not it was registered.
    MWinCollectionController* controllers[] = {m_select, m_users, m_load, m_new, m_country};
    for (MWinCollectionController* controller : controllers)
        if (controller) controller->ClearPointers();
}

UserSelectCC* UserScreens::GetUserSelectCC()
{
    DebugAssert(m_select != nullptr, ENG_FN, "No select screen");
    return m_select;
}

UsersCC* UserScreens::GetUsersCC()
{
    DebugAssert(m_users != nullptr, ENG_FN, "No users screen");
    return m_users;
}

UserLoadCC* UserScreens::GetUserLoadCC()
{
    DebugAssert(m_load != nullptr, ENG_FN, "No load screen");
    return m_load;
}

UserNewCC* UserScreens::GetUserNewCC()
{
    DebugAssert(m_new != nullptr, ENG_FN, "No new user screen");
    return m_new;
}

UserScreens* UserScreensGetGroup()
{
    return g_group;
}

double UserScreensGetAutoLoadTime()
{
    // A missing group gives 0 too, the same answer as no pending load.
    return g_group ? g_group->GetUsersCC()->GetAutoLoadTime() : 0;
}

void UserScreensStart(MWinScreens* screens)
{
    // A group that lives on other screens is left alone.
    if (g_group && g_group->GetScreens() == screens) g_group->StartStartScreen();
}

MWinButton* UserScreensGetProgressButton(EngUInt32 screen_id)
{
    if (!g_group) return nullptr;
    // Progress is shown on different kinds of button: the start and load screens have one of their
    // own, the new-player screen uses its Continue button and the selection screen its list panel.
    switch (screen_id)
    {
    case USER_SCREEN_USERS:
        return g_group->GetUsersCC()->GetButton(USERS_LOADPROGRESS);
    case USER_SCREEN_LOAD:
        return g_group->GetUserLoadCC()->GetProgressButton();
    case USER_SCREEN_NEW:
        return g_group->GetUserNewCC()->GetButton(USERNEW_CONTINUE);
    case USER_SCREEN_SELECT:
        return g_group->GetUserSelectCC()->GetButton(USERSEL_PANEL);
    default:
        return nullptr;
    }
}
