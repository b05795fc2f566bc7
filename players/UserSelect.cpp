/*
 * Runs the player selection screen: the list of players, with the choices to load, make or delete
 * one. StartingCB rebuilds the list and, if the last player is marked always-load, sets m_state to
 * 1; TickCB then waits for the due time, moves to 2 and loads on the following tick. Clicks pass
 * from ButtonsCallback through small free functions to the methods. Deleting takes two popups in a
 * row, with m_delete_index carrying the chosen row between them. The names come from the load
 * screen's controller, which owns the list, so a name is copied before a load or a deletion.
 */
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "UserClass.h"
#include "UserDefaults.h"
#include "UserHooks.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
// Unlike the start screen's macro this one takes the alignment as an argument: 2 for the language
// flag, 1 for the other rows that use it.
#define USERSEL_ROW(member, id, kind, texbut, caption, x, y, w, h, align, token)                                       \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, align, 0, 0, 0, 0, 0, 0, token     \
    }
// Shared by both tables, so the title has the same place and size on desktop and tablet.
#define USERSEL_TITLE_ROW                                                                                              \
    {                                                                                                                  \
        USERSEL_TITLEPIC, "TitlePic", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 120, 5, 400, 90, "Main", 0, 0, 0,    \
            0.8f, 1, 1.3f, 1, 0, 0, 0, 0, 0, 0, nullptr                                                                \
    }
// clang-format off
const _ScreenRow k_select_rows[] = {
    USERSEL_ROW(USERSEL_NEW, "New", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Setup Player", 489.34f, 324.74f, 140.66f,
                45.54f, 1, nullptr),
    USERSEL_TITLE_ROW,
    USERSEL_ROW(USERSEL_SELTEXT, "SelText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Select Player", 10.29f, 302.06f,
                139.25f, 18.08f, 1, nullptr),
    USERSEL_ROW(USERSEL_PANEL, "Panel", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 10.29f, 324.74f, 139.25f,
                139.47f, 1, nullptr),
    USERSEL_ROW(USERSEL_DELETE, "Delete", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Delete Player", 489.34f, 375.04f,
                140.66f, 25.48f, 1, "UserLoad_Delete"),
    USERSEL_ROW(USERSEL_EXIT, "Exit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Exit", 489.34f, 438.73f, 140.66f,
                25.48f, 1, nullptr),
    USERSEL_ROW(USERSEL_LANGFLAG, "LangFlag", MWIN_BUTTON_PUSH, "Main", "", 590, 5, 45, 35, 2, nullptr),
};
// clang-format on

// Tablets: no Exit, the always-load box and Device instead; the list fills
// the middle of the screen under the title, the choices at its right.
// clang-format off
const _ScreenRow k_select_tablet_rows[] = {
    USERSEL_ROW(USERSEL_NEW, "New", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Setup Player", 470, 135, 150, 45, 1,
                nullptr),
    USERSEL_TITLE_ROW,
    USERSEL_ROW(USERSEL_SELTEXT, "SelText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Select Player", 150, 108, 300, 22, 1,
                nullptr),
    USERSEL_ROW(USERSEL_PANEL, "Panel", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 150, 135, 300, 248, 1, nullptr),
    USERSEL_ROW(USERSEL_DELETE, "Delete", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Delete...", 470, 190, 150, 30, 1,
                nullptr),
    USERSEL_ROW(USERSEL_ALWAYSLOAD, "AlwaysLoad", MWIN_BUTTON_CHECKBOX, "MWIN_TEXBUT_DEFAULT",
                "Always load this player:", 150, 395, 300, 24, 1, nullptr),
    USERSEL_ROW(USERSEL_DEVICE, "Device", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Device", 470, 430, 150, 35, 1,
                nullptr),
    USERSEL_ROW(USERSEL_LANGFLAG, "LangFlag", MWIN_BUTTON_PUSH, "Main", "", 590, 5, 45, 35, 2, nullptr),
};
// clang-format on
#undef USERSEL_ROW
#undef USERSEL_TITLE_ROW

// The row counts here and in the tablet table are written by hand and must follow the rows. The
// desktop has seven, without the always-load box and Device; the tablet has eight, without Exit.
// The enum has nine members, so GetButton() has nothing to give for those a layout leaves out.
const _ScreenTable k_select_normal = {0, 0, 640, 480, k_select_rows, 7};
const _ScreenTable k_select_tablet = {0, 0, 640, 480, k_select_tablet_rows, 8};
// The first slot is the desktop layout; the other four share the tablet table.
const _ScreenDef k_select_def = {
    "UserSelect",
    "MainWin",
    0,
    "MWIN_TEXBUT_NONE",
    "MWIN_TEXBUT_NONE",
    "",
    {&k_select_normal, &k_select_tablet, &k_select_tablet, &k_select_tablet, &k_select_tablet},
    USERSEL_NUM_MEMBERS};

// Used for the panel and for the delete popup, so both lists show the same number of rows.
const int rows_in_view = 8;
const double auto_load_delay = 0.1;
const int loading_text_size = 128;
// Kept in one place because it is set at the start and again after a failed automatic load has
// replaced it with the loading message.
const char* const select_text = "Select Player";

UserClass* GameUser(GameRegistry* game)
{
    return game && UserGetHooks().get_user ? UserGetHooks().get_user(game) : nullptr;
}

void EndSplash()
{
    if (UserGetHooks().end_splash) UserGetHooks().end_splash();
}

// The pointer can lead into the hook's own storage, so LoadLastPlayer copies the name before it
// starts a load.
const char* LastPlayerName()
{
    int size = 0;
    const char* field = UserGetHooks().last_player_field ? UserGetHooks().last_player_field(&size) : nullptr;
    return field && size > 0 ? field : "";
}

// A chosen player is handed to the game, which leaves the player screens.
void HandOver(UserClass* user, char always_load)
{
    // Marked before the hand-over, which saves the player as it leaves.
    if (always_load) user->AlwaysLoadThisUser(1);
    // HandOver has no null check of its own; both callers come here only after LoadUser succeeded
    // on this object.
    user->FinishLoading(0, 1);
    EndSplash();
    if (eng_main_program) eng_main_program->ProcessMessagesIgnoringInput();
}

// A row picked in the delete list answers the list at once.
void DeletePanelSelect(MWin* mwin, int entry, void* screen)
{
    // Stored before the popup is answered, because AfterDeletePanel reads the index and acts on
    // result 1 only.
    if (screen) static_cast<UserSelectCC*>(screen)->SetDeleteIndex(entry);
    if (mwin) mwin->PopupButtonPressed(1);
}
} // namespace

UserSelectCollectionController::UserSelectCollectionController()
    : ScreenLayoutController(&k_select_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* UserSelectCollectionController::GetDef()
{
    return &k_select_def;
}

UserSelectCC::UserSelectCC(MWinScreens* screens, UserScreens* group) : m_group(group)
{
    if (screens) SetScreensVar(screens);
}

void UserSelectCC::SetState(char state)
{
    m_state = state;
    // States 1 and 2 both tick the box and 0 clears it. Code that must keep the player's own tick
    // therefore writes m_state directly, as PanelCB does.
    if (MWinButton* always = GetButton(USERSEL_ALWAYSLOAD)) always->CheckboxSet(state ? 1 : 0, 0);
}

// Serves the panel and the delete popup alike. It finds the list through the living group and
// ignores its user argument; without a group a row is blank.
const char* UserSelectFillPanelCB(int index, MWinButton*, void*)
{
    UserScreens* group = UserScreensGetGroup();
    return group ? group->GetUserLoadCC()->GetUserName(index) : "";
}

// Used at the start and again after a failed automatic load, so it sets both directions and does
// not rely on what was active or visible before.
void UserSelectCC::ShowChoices()
{
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    const bool any = load && load->GetNumUsers() > 0;
    MWinButtonSetActive(GetButton(USERSEL_PANEL), any);
    MWinButtonSetActive(GetButton(USERSEL_DELETE), any);
    // Stays active with an empty list, since making a player is then the way forward.
    MWinButtonSetActive(GetButton(USERSEL_NEW), true);
    if (MWinButton* always = GetButton(USERSEL_ALWAYSLOAD))
    {
        if (any)
            always->Show();
        else
            always->Hide();
    }
}

// Also called by AfterDeletePopup to refresh the screen, so what is done here has to bear being
// repeated while the screen is already up.
void UserSelectCC::StartingCB(void*)
{
    // Comes before the check for the load controller, so the error return leaves the screen idle.
    SetState(0);
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    if (!load)
    {
        DebugError(ENG_FN, "No ul_cc.");
        return;
    }
    // Has to come before the panel is set up and ShowChoices runs, as both take the number of
    // players from this list.
    load->SetupUserNameList();
    MWinButton* panel = GetButton(USERSEL_PANEL);
    if (panel)
    {
        panel->PanelSetStringsCallback(load->GetNumUsers(), rows_in_view, UserSelectFillPanelCB, this);
        panel->PanelSetEntryRenderCallback(UserSelectPanelExtraRenderCB, 0);
    }
    ShowChoices();
    if (MWinButton* text = GetButton(USERSEL_SELTEXT)) text->SetText(select_text);

    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(GetButton(USERSEL_TITLEPIC), 0);
    UsersControlSetupLangFlagButton(m_mwinp, GetButton(USERSEL_LANGFLAG));
    const _ModulesSettings* settings = ModulesGetSettings();
    // Missing settings count as countries switched on, so the flags are made in that case too.
    if (!settings || !settings->CountriesOff) CountryCreateGraphics();

    char always_load = 0;
    m_last_country[0] = 0;
    const bool passed = load->IsLastUserLoadedOk(&always_load, m_last_country);
    const char* last = LastPlayerName();
    if (passed && panel)
    {
        // Finds the last player's row by exact comparison; with Ann, Bob and Cal listed and Bob
        // last, found becomes 1. At -1 the name is not in the list and the panel's position is
        // left alone.
        int found = -1;
        for (int i = 0; i < load->GetNumUsers(); i++)
            if (strcmp(load->GetUserName(i), last) == 0) found = i;
        if (found >= 0)
        {
            panel->PanelSetPos(found, 0, 0);
            panel->PanelScrollToPos();
        }
    }
    if (MWinButton* device = GetButton(USERSEL_DEVICE)) device->Hide();

    // Nothing may be chosen while the automatic load is pending, so the list and its choices are
    // made inactive and the box and flag are hidden. Exit is not touched: where the layout has it,
    // the player can still quit, and ExitCB drops the pending load.
    if (passed && always_load)
    {
        if (UserGetHooks().splash_skip_fade_in) UserGetHooks().splash_skip_fade_in();
        for (int member : {USERSEL_NEW, USERSEL_DELETE, USERSEL_PANEL})
            MWinButtonSetActive(GetButton(member), false);
        for (int member : {USERSEL_ALWAYSLOAD, USERSEL_LANGFLAG})
            if (MWinButton* button = GetButton(member)) button->Hide();
        char text[loading_text_size];
        // The translated text is used if its token exists and could be filled in. Otherwise the
        // English text is built, "Loading player Ann..." for Ann, cut to 127 characters if the
        // name were very long.
        if (!EngLanguagesDoesTokenExist("Users_LoadingPlayer") ||
            !EngLanguagesSetStringFromTokenWith1Arg("Users_LoadingPlayer", last, text, sizeof(text)))
            snprintf(text, sizeof(text), "Loading player %s...", last);
        if (MWinButton* sel_text = GetButton(USERSEL_SELTEXT)) sel_text->SetText(text);
        m_load_time = EngMainUpdateTime() + auto_load_delay;
        // Starts the wait that TickCB measures against m_load_time, and ticks the box to match.
        SetState(1);
    }
}

void UserSelectCC::TickCB()
{
    if (m_state == 1)
    {
        // The frame's own time, as the main loop set it before this tick.
        if (EngDue(m_load_time)) m_state = 2;
        // Returns even when the time has just come, so the load itself starts one tick after the
        // state became 2.
        return;
    }
    // LoadLastPlayer puts the state back to 0 on success and on failure, so this runs once for
    // each start that arms it.
    if (m_state == 2) LoadLastPlayer();
}

void UserSelectCC::LoadLastPlayer()
{
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, LastPlayerName(), sizeof(name));
    UserClass* user = GameUser(m_game);
    if (user && user->LoadUser(name, 0, nullptr, nullptr))
    {
        // Cleared before the hand-over, so a tick that comes during it does not start the load a
        // second time.
        m_state = 0;
        // The 0 does not remove the mark, it only skips setting it: StartingCB arms this load for
        // a player who is already marked.
        HandOver(user, 0);
        return;
    }
    // One attempt: a file that did not load will not load on the next tick
    // either. The choices come back with the offer to reset or delete it.
    SetState(0);
    // Undoes what StartingCB switched off for the wait: the choices and the box here, then the
    // caption and the language flag.
    ShowChoices();
    if (MWinButton* text = GetButton(USERSEL_SELTEXT)) text->SetText(select_text);
    UsersControlSetupLangFlagButton(m_mwinp, GetButton(USERSEL_LANGFLAG));
    if (m_group) m_group->GetUserLoadCC()->OfferResetOrDelete(name);
}

// Returns 1 for a button handled here and 0 for others.
char UserSelectCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Without this test a null button would match a member that the layout leaves out, for example
    // Exit on a tablet, where GetButton() is null as well.
    if (!button) return 0;
    if (button == GetButton(USERSEL_PANEL))
        UserSelectPanelCB(m_mwinp, this);
    else if (button == GetButton(USERSEL_DELETE))
        UserSelectDeleteCB(m_mwinp, this);
    else if (button == GetButton(USERSEL_NEW))
        UserSelectNewCB(m_mwinp, this);
    else if (button == GetButton(USERSEL_EXIT))
        UserSelectExitCB(m_mwinp, this);
    else if (button == GetButton(USERSEL_LANGFLAG))
        UsersControlLangCB(m_mwinp);
    else
        return 0;
    return 1;
}

void UserSelectCC::PanelCB()
{
    // Written directly and not through SetState(0), which would clear the box before the player's
    // tick is read two lines below.
    m_state = 0;
    MWinButton* always = GetButton(USERSEL_ALWAYSLOAD);
    const char ticked = always && always->CheckboxGet() ? 1 : 0;
    MWinButton* panel = GetButton(USERSEL_PANEL);
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    const int current = panel ? panel->PanelGetPos() : -1;
    // A missing panel gives -1 and ends here. With three players the rows 0 to 2 are accepted.
    if (!load || current < 0 || current >= load->GetNumUsers()) return;
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, load->GetUserName(current), sizeof(name));
    // Put up before LoadUser, which does its work before this method goes on; both outcomes below
    // take the message down again.
    if (m_mwinp) m_mwinp->PopupShowNow(nullptr, EngLanguagesGetStringOrDefault("Common_Loading", "Loading..."));
    UserClass* user = GameUser(m_game);
    if (user && user->LoadUser(name, 0, nullptr, nullptr))
    {
        if (m_mwinp) m_mwinp->PopupTurnOff();
        HandOver(user, ticked);
        return;
    }
    if (m_mwinp)
    {
        // The loading message is taken down before the error goes up. The state is already 0, so
        // the list stays in use and another player can be picked.
        m_mwinp->PopupTurnOff();
        m_mwinp->PopupErrorTitled("Error", "Unable to load user.");
    }
}

void UserSelectCC::NewCB()
{
    // Drops an automatic load that is still waiting, even if there are no screens to go to.
    m_state = 0;
    if (!m_screens) return;
    // The account screen leads on to the new-player screen; without it the
    // new-player screen comes straight away.
    EngScreens* registry = m_screens->GetRegistry();
    if (registry && registry->GetScreenFromID(USER_SCREEN_ACCOUNT_SETUP, nullptr))
        m_screens->GotoScreen(USER_SCREEN_ACCOUNT_SETUP, (void*)"");
    else
        m_screens->GotoScreen(USER_SCREEN_NEW, nullptr);
}

void UserSelectCC::ExitCB()
{
    m_state = 0;
    EndSplash();
    if (eng_main_program) eng_main_program->QuitMainLoopQuietly();
}

void UserSelectCC::DeleteCB()
{
    // Deleting ends a pending automatic load and clears the always-load box.
    SetState(0);
    m_delete_index = 0;
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    if (!m_mwinp || !load) return;
    const _EngLayout orientation = EngWhichDeviceGetDeviceOrientation();
    // Portrait screens get a popup 560 wide instead of 400; the height is 300 in both cases.
    const bool portrait = orientation == ENG_LAYOUT_PHONE_PORTRAIT || orientation == ENG_LAYOUT_TABLET_PORTRAIT;
    int* index = &m_delete_index;
    if (!m_mwinp->PopupPanel(EngLanguagesGetStringOrDefault("Users_DeleteSelect", "Select User to Delete"), nullptr,
                             load->GetNumUsers(), rows_in_view, portrait ? 560.0f : 400.0f, 300.0f,
                             UserSelectFillPanelCB, 0, &index, DeletePanelSelect, UserSelectAfterDeletePanelCB, this))
        return;
    // Button 4 is the popup's list. It exists only once PopupPanel has succeeded, and it gets the
    // same row drawing as the main panel, flags included.
    if (MWinButton* list = m_mwinp->PopupGetButton(4))
        list->PanelSetEntryRenderCallback(UserSelectPanelExtraRenderCB, 0);
}

void UserSelectCC::AfterDeletePanel(char result)
{
    SetState(0);
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    // A result other than 1 means no row was picked. The row is checked against the list again,
    // since the popup was open in between and DeleteCB had preset it to 0.
    if (result != 1 || !m_mwinp || !load || m_delete_index < 0 || m_delete_index >= load->GetNumUsers()) return;
    // The second popup; nothing is deleted until AfterDeletePopup receives the answer 1.
    UserAskDeleteQuestion(m_mwinp, "Delete User", UserSelectAfterDeletePopupCB, this);
}

void UserSelectCC::AfterDeletePopup(char answer)
{
    SetState(0);
    UserLoadCC* load = m_group ? m_group->GetUserLoadCC() : nullptr;
    if (answer != 1 || !load || m_delete_index < 0 || m_delete_index >= load->GetNumUsers()) return;
    char name[USER_LIST_NAME_SIZE];
    // Copied because the name belongs to the list, which StartingCB rebuilds after the deletion.
    EngSafeStrcpy(name, load->GetUserName(m_delete_index), sizeof(name));
    if (m_game)
    {
        UserClass* user = GameUser(m_game);
        // The game's files for this player go first, then the player's own below. Without a game
        // this part is skipped and the player is still deleted; without a user object the game
        // gets null for the info.
        GameDeleteUserFiles(m_game, user ? user->GetInfo(1) : nullptr, name, 0);
    }
    UserDeleteUser(name, 0);
    // Runs the whole start again, so the panel's row count, the choices and the check of the last
    // player match the files that are left.
    StartingCB(nullptr);
}

// This and the next three functions only forward to the screen's method. The window argument is
// unused and a null screen is ignored.
void UserSelectPanelCB(MWin*, UserSelectCC* screen)
{
    if (screen) screen->PanelCB();
}

void UserSelectNewCB(MWin*, UserSelectCC* screen)
{
    if (screen) screen->NewCB();
}

void UserSelectExitCB(MWin*, UserSelectCC* screen)
{
    if (screen) screen->ExitCB();
}

void UserSelectDeleteCB(MWin*, UserSelectCC* screen)
{
    if (screen) screen->DeleteCB();
}

// The pointer is the one DeleteCB gave to PopupPanel. It has to be a UserSelectCC pointer turned
// into void*, as the cast back makes no check of the type.
void UserSelectAfterDeletePanelCB(MWin*, char result, void* screen)
{
    if (screen) static_cast<UserSelectCC*>(screen)->AfterDeletePanel(result);
}

// The same way back for the second popup, with the pointer that AfterDeletePanel handed to
// UserAskDeleteQuestion.
void UserSelectAfterDeletePopupCB(MWin*, char result, void* screen)
{
    if (screen) static_cast<UserSelectCC*>(screen)->AfterDeletePopup(result);
}
