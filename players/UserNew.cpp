/*
 * Runs the screen where a new player gets a name and a country, then creates that player and loads
 * it into the game. A typed name is checked a few ticks after its popup is accepted and once more
 * on Continue, because a name can also come from the system or from a reset. The country is taken
 * from the shared chosen-code text, both when the screen starts and when the player is created. A
 * reset comes in through ResetAndLoadUser, which skips the check for an existing player.
 */
#include <cstring>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
// The name popup takes 20 characters; the check lets 19 through.
const int name_popup_length = 20;
const int name_check_maximum = 20;
const int name_countdown_ticks = 5;
const double name_message_seconds = 2.0;
// Offered once a run: the system's user name on the first visit.
char g_offer_system_name = 1;

// The two label rows pass 2 for align where the others pass 1. The picture row is written out
// because it differs in values that the macro fixes.
#define USERNEW_ROW(member, id, texbut, caption, x, y, w, h, align, token)                                             \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, align, 0, 0, 0, 0, 0,  \
            0, token                                                                                                   \
    }
// clang-format off
const _ScreenRow k_new_rows[] = {
    USERNEW_ROW(USERNEW_NAME, "Name", "MWIN_TEXBUT_DEFAULT", "", 210, 200, 220, 35, 1, nullptr),
    USERNEW_ROW(USERNEW_BACK, "Back", "MWIN_TEXBUT_DEFAULT", "Back", 535, 430, 90, 35, 1, "Common_ButtonGoBack"),
    USERNEW_ROW(USERNEW_NAMETEXT, "NameText", "MWIN_TEXBUT_NONE", "User Name", 90, 200, 113, 35, 2,
                "UserNew_NameText"),
    USERNEW_ROW(USERNEW_COUNTRY, "Country", "MWIN_TEXBUT_DEFAULT", "", 210, 275, 220, 35, 1, nullptr),
    USERNEW_ROW(USERNEW_COUNTRYTEXT, "CountryText", "MWIN_TEXBUT_NONE", "Country", 90, 275, 113, 35, 2,
                "UserNew_CountryText"),
    USERNEW_ROW(USERNEW_CONTINUE, "Continue", "MWIN_TEXBUT_DEFAULT", "Continue", 245, 430, 150, 35, 1,
                "UserNew_Continue"),
    {USERNEW_SOLTEXTPIC, "SolTextPic", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 170, 10, 300, 90, "Main", 0, 0, 0,
     0.7f, 0.7f, 1, 1, 0, 0, 0, 0, 0, 0, nullptr},
};
// clang-format on
#undef USERNEW_ROW

// As the count is a constant and not the array's size, a new member needs its row in k_new_rows as
// well.
const _ScreenTable k_new_normal = {0, 0, 640, 480, k_new_rows, USERNEW_NUM_MEMBERS};
const _ScreenDef k_new_def = {"UserNew",
                              "MainWin",
                              0,
                              "MWIN_TEXBUT_NONE",
                              "MWIN_TEXBUT_NONE",
                              "",
                              {&k_new_normal, nullptr, nullptr, nullptr, nullptr},
                              USERNEW_NUM_MEMBERS};

// Null when the game, the hook or the player object is absent; each caller tests for it.
UserClass* GameUser(GameRegistry* game)
{
    return game && UserGetHooks().get_user ? UserGetHooks().get_user(game) : nullptr;
}

// The country the Country button's flag shows.
int g_country_flag = -1;
} // namespace

UserNewCollectionController::UserNewCollectionController()
    : ScreenLayoutController(&k_new_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* UserNewCollectionController::GetDef()
{
    return &k_new_def;
}

UserNewCC::UserNewCC(MWinScreens* screens, UserScreens* group) : m_group(group)
{
    if (screens) SetScreensVar(screens);
}

// To be called after a change of m_name that the button should show, as setting the text alone
// does not reach the button.
void UserNewCC::ShowName()
{
    if (MWinButton* name = GetButton(USERNEW_NAME)) name->SetText(m_name);
}

// Everything above the m_started test is repeated at each start, which picks up a country chosen
// in the meantime. The name offer and the first name popup come once for each screen object.
void UserNewCC::StartingCB(void*)
{
    if (MWinButton* back = GetButton(USERNEW_BACK)) back->SetEscapeButtonForParentWindow();
    ShowName();

    // This points into the shared text itself. Copying the local code into it makes that country
    // the choice which CreateAndLoad later stores.
    char* chosen = CountryGetChosenCode();
    if (!chosen[0])
    {
        const char* local = CountryGetLocalCountryCode();
        // An unknown country stays unchosen rather than stored as "??".
        if (strcmp(local, "??") != 0) EngSafeStrcpy(chosen, local, COUNTRY_CHOSEN_CODE_SIZE);
    }
    m_country_num = chosen[0] ? CountryGetCountryNumFromCode(chosen, 0) : -1;
    if (MWinButton* country = GetButton(USERNEW_COUNTRY))
    {
        country->SetText(CountryGetCountryNameFromNum(m_country_num));
        // The render callback gets no screen pointer, so it finds the country in this file-wide
        // variable; -1 draws no flag.
        g_country_flag = m_country_num;
        country->SetRenderCallback(UserNewCountyButtonExtraRenderCB, 0, 0);
    }

    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(GetButton(USERNEW_SOLTEXTPIC), 0);
    const _ModulesSettings* settings = ModulesGetSettings();
    if (!settings || !settings->CountriesOff)
        CountryCreateGraphics();
    else
        for (int member : {USERNEW_COUNTRY, USERNEW_COUNTRYTEXT})
            if (MWinButton* button = GetButton(member)) button->Hide();

    if (!m_started)
    {
        m_started = 1;
        if (g_offer_system_name)
        {
            // Cleared before the lookup, so a failed lookup is not tried again. The flag outlives
            // the screen, so a second screen object makes no offer either.
            g_offer_system_name = 0;
            char system_name[USERNEW_NAME_SIZE];
            if (EngMiscGetDefaultUsersName(system_name, sizeof(system_name)))
            {
                // Cuts the system's name to 19 characters, the longest the name check accepts.
                system_name[19] = 0;
                EngSafeStrcpy(m_name, system_name, sizeof(m_name));
                UserClass* user = GameUser(m_game);
                // A name that is already taken is dropped, which leads to the popup below.
                if (m_name[0] && user && user->DoesUserFileExist(m_name)) m_name[0] = 0;
            }
            ShowName();
        }
        if (!m_name[0]) AskForName();
    }
}

// The popup gets m_name as its text buffer, so the screen must outlive it. The old name is set
// aside first because AfterNamePopup puts it back on any result but 1. Without a window nothing is
// changed.
void UserNewCC::AskForName()
{
    if (!m_mwinp) return;
    EngSafeStrcpy(m_name_before, m_name, sizeof(m_name_before));
    m_name[0] = 0;
    m_mwinp->PopupGetText(nullptr, EngLanguagesGetStringOrDefault("UserNew_EnterAPlayerName", "Enter name:"), m_name,
                          name_popup_length + 1, UserNewAfterNamePopupCB, this);
}

void UserNewCC::AfterNamePopup(char result)
{
    if (result == 1)
    {
        // The typed name is neither checked nor shown yet; TickCB does both when this count runs
        // out.
        m_countdown = name_countdown_ticks;
        return;
    }
    m_name_before[19] = 0;
    EngSafeStrcpy(m_name, m_name_before, sizeof(m_name));
    ShowName();
}

void UserNewAfterNamePopupCB(MWin*, char result, void* screen)
{
    if (screen) ((UserNewCC*)screen)->AfterNamePopup(result);
}

void UserNewCC::TickCB()
{
    if (m_countdown <= 0) return;
    // Starting from 5, the first four ticks leave 4, 3, 2 and 1 and return; the fifth reaches 0
    // and goes on to the check.
    if (--m_countdown > 0) return;
    // The text popup has gone: a complaint about the name may show now.
    char too_long = 0;
    const char* complaint = nullptr;
    // Only a valid name is looked up among the players. Without a player object the lookup is left
    // out and the name stands.
    if (!UserIsNameValid(m_name, name_check_maximum, &too_long))
        complaint = EngLanguagesGetStringOrDefault(too_long ? "UserNew_NameTooLong" : "UserNew_InvalidPlayerName",
                                                   "Invalid user name");
    else
    {
        UserClass* user = GameUser(m_game);
        if (user && user->DoesUserFileExist(m_name))
            complaint = EngLanguagesGetStringOrDefault("UserNew_ThatPlayerAlreadyExists", "That user already exists");
    }
    if (complaint)
    {
        if (m_mwinp) m_mwinp->PopupShowForTime(nullptr, complaint, name_message_seconds, 0);
        // A refused name is dropped even when there is no window to show the complaint in.
        m_name[0] = 0;
    }
    ShowName();
}

char UserNewCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(USERNEW_NAME))
        AskForName();
    else if (button == GetButton(USERNEW_COUNTRY))
    {
        // The country screen goes back here by itself.
        CountrySetContinueCallback(nullptr, nullptr);
        if (m_screens) m_screens->GotoScreen(COUNTRY_SCREEN_ID, nullptr);
    }
    else if (button == GetButton(USERNEW_CONTINUE))
        CreateAndLoad(0);
    else if (button == GetButton(USERNEW_BACK))
    {
        if (m_screens) m_screens->GoBack();
    }
    else
        return 0;
    return 1;
}

// Checks the name again, since Continue can come before TickCB's countdown ends and a name from
// the system has not passed that check. A missing player object or a failed creation returns false
// without a message.
bool UserNewCC::CreateAndLoad(char keep_stats)
{
    char too_long = 0;
    if (!UserIsNameValid(m_name, name_check_maximum, &too_long))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage(EngLanguagesGetStringOrDefault(
                too_long ? "UserNew_NameTooLong" : "UserNew_InvalidPlayerName", "Invalid Player Name"));
        return false;
    }
    UserClass* user = GameUser(m_game);
    if (!user) return false;
    // A new player never takes over an existing one's file: only a reset
    // (keeping the statistics) recreates a player under its own name.
    if (!keep_stats && user->DoesUserFileExist(m_name))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage(
                EngLanguagesGetStringOrDefault("UserNew_ThatPlayerAlreadyExists", "That user already exists"));
        return false;
    }
    if (!user->CreateNewUser(m_name, CountryGetChosenCode(), 0)) return false;
    // Must follow a successful creation. The 1 marks a new player, where loading an existing one
    // passes 0.
    user->FinishLoading(1, keep_stats);
    if (UserGetHooks().end_splash) UserGetHooks().end_splash();
    if (eng_main_program) eng_main_program->ProcessMessagesIgnoringInput();
    return true;
}

// True says only that a name was given; whether the player was created and loaded is not returned.
bool UserNewCC::ResetAndLoadUser(const char* name)
{
    if (!name)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Holds 19 characters and a zero. Going through this copy also allows the caller to pass a
    // pointer to m_name itself.
    char kept[20];
    EngSafeStrcpy(kept, name, sizeof(kept));
    EngSafeStrcpy(m_name, kept, sizeof(m_name));
    ShowName();
    // The start of this screen may have opened the name popup, which still has m_name as its
    // buffer.
    if (m_mwinp && m_mwinp->IsPopupOn()) m_mwinp->PopupTurnOff();
    CreateAndLoad(1);
    return true;
}

void UserNewCountyButtonExtraRenderCB(MWinButton*, const _Dimension* drawn, _MWinTextureState, int, int)
{
    // Draws nothing until StartingCB has found a country.
    if (drawn && g_country_flag >= 0) CountryDrawFlagOnRightSideOfButton(g_country_flag, drawn);
}
