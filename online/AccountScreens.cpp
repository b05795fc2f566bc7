/*
 * Builds the account choice and sign-in screens, finishes every sign-in, and registers the whole
 * group of account screens. The choice screen passes the local player's name on as the parameter
 * of the screen it opens, and the sign-in screen's StartingCB takes that name or an e-mail address
 * from it. On the sign-in form, button callbacks and TickCB share m_focus_step: callbacks record
 * that a field's edit has ended, and ticks check the text and move on. LoginCB checks the
 * credentials with the server and then calls AccLoginCC_Login, which fetches the account's details
 * and picture and creates or updates the local player.
 */
#include "AccountScreens.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "Account.h"
#include "AccountAvatar.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UsersControl.h"
#include "Various.h"

namespace
{
// Every row in the screens' usual style: white at 0.7 in "Main".
#define ACC_ROW(member, id, kind, texbut, caption, x, y, w, h, align)                                                  \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0, 0, 0, 0,        \
            nullptr                                                                                                    \
    }

// clang-format off
const _ScreenRow k_new_sel_rows[] = {
    {ACCNEWSEL_TITLE_PIC, "TitlePic", MWIN_BUTTON_PUSH, "Back2", "", 170, 10, 300, 90, "Main", 0, 0, 0, 0.7f, 0.7f, 1,
     1, 0, 0, 0, 0, 0, 0, nullptr},
    ACC_ROW(ACCNEWSEL_CREATE, "Create", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create account", 237.5f, 170, 165,
            35, 1),
    ACC_ROW(ACCNEWSEL_LOGIN, "Login", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Sign in", 237.5f, 220, 165, 35, 1),
    ACC_ROW(ACCNEWSEL_LOGIN_FACEBOOK, "LoginFacebook", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT",
            "Sign in with Facebook", 237.5f, 270, 165, 35, 1),
    ACC_ROW(ACCNEWSEL_LOGIN_GOOGLE, "LoginGoogle", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Sign in with Google",
            237.5f, 320, 165, 35, 1),
    ACC_ROW(ACCNEWSEL_CREATE_LOCAL, "CreateLocal", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create offline account",
            237.5f, 370, 165, 35, 1),
    ACC_ROW(ACCNEWSEL_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 535, 430, 90, 35, 1),
};
// clang-format on
const _ScreenTable k_new_sel_normal = {
    0, 0, 640, 480, k_new_sel_rows, (int)(sizeof(k_new_sel_rows) / sizeof(k_new_sel_rows[0]))};
// The row count comes from the array but the member count from the enum, so a new button needs
// both a row here and an enum value before ACCNEWSEL_NUM_MEMBERS.
const _ScreenDef k_new_sel_def = {"AccNewSel",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "",
                                  {&k_new_sel_normal, nullptr, nullptr, nullptr, nullptr},
                                  ACCNEWSEL_NUM_MEMBERS};

// clang-format off
const _ScreenRow k_login_rows[] = {
    ACC_ROW(ACCLOGIN_BG, "LoginBg", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_NONE", "Your info", 120, 150, 400, 180, 0),
    ACC_ROW(ACCLOGIN_NAME_OR_EMAIL_TEXT, "NameOrEmailText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE",
            "Username or Email:", 150, 190, 120, 30, 2),
    ACC_ROW(ACCLOGIN_NAME_OR_EMAIL, "NameOrEmail", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 275, 190, 215,
            30, 0),
    ACC_ROW(ACCLOGIN_PASSWORD_TEXT, "PasswordText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Password:", 150, 230,
            120, 30, 2),
    ACC_ROW(ACCLOGIN_PASSWORD, "Password", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 275, 230, 160, 30, 0),
    ACC_ROW(ACCLOGIN_LOGIN, "Login", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Sign in", 270, 285, 100, 30, 1),
    {ACCLOGIN_FORGOT, "Forgot", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Forgot?", 445, 235, 45, 22, "Main", 1, 1, 1,
     0.7f, 0.75f, 0.9f, 1, 0, 0, 0, 0, 0, 0, nullptr},
};
// clang-format on
const _ScreenWindow k_login_window = []
{
    // The lambda runs once at static initialisation, which lets a const object be filled field by
    // field; only the fields that matter to this page are set.
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Sign in to your Brindlewood Network Account";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();
// Unlike the account choice, this table carries a window description, which gives the page its
// title bar and the "Back" hide button that ButtonsCallback tests for.
const _ScreenTable k_login_normal = {
    0, 30, 640, 480, k_login_rows, (int)(sizeof(k_login_rows) / sizeof(k_login_rows[0])), &k_login_window};
const _ScreenDef k_login_def = {"AccLogin",
                                "MainWin",
                                0,
                                "MWIN_TEXBUT_NONE",
                                "MWIN_TEXBUT_DEFAULT",
                                "MWIN_TEXBUT_DEFAULT",
                                {&k_login_normal, nullptr, nullptr, nullptr, nullptr},
                                ACCLOGIN_NUM_MEMBERS};

// Gives the controller its screens pointer before adding it, so the controller already has it when
// AddScreen runs. Null screens register nothing and return 0.
char Register(ScreenLayoutController* controller, MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    controller->SetScreensVar(screens);
    return screens->AddScreen(id, controller);
}

// Used for the sign-in's problem texts. The error colour is set before the popup is shown, and
// without a window the text is dropped silently.
void ShowFor2Seconds(MWin* mwin, const char* text)
{
    if (!mwin) return;
    mwin->PopupSetErrorColour();
    mwin->PopupShowForTime(nullptr, text, 2.0, 0);
}

// Decides whether an extension sent by the server may become part of a local file name. One to
// four ASCII letters or digits pass: "jpg" and "jpeg" do, while "", "a/b" (the slash) and "jpeg2"
// (five characters) do not. Null counts as empty.
bool PlainExtension(const char* extension)
{
    const size_t length = extension ? strlen(extension) : 0;
    if (length < 1 || length > 4) return false;
    // The casts matter because isalnum is undefined for negative values, which a plain char above
    // 127 can give; the range test then rejects such bytes whatever the locale says about them.
    for (size_t i = 0; i < length; i++)
        if ((unsigned char)extension[i] > 127 || !isalnum((unsigned char)extension[i])) return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------- account choice

AccNewSelCollectionController::AccNewSelCollectionController()
    : ScreenLayoutController(&k_new_sel_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* AccNewSelCollectionController::GetDef()
{
    return &k_new_sel_def;
}

char AccNewSelCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    return Register(this, screens, id);
}

// Prepares the choice for one visit. The player name is settled first, because the offline
// button's visibility at the end depends on it.
void AccNewSelCC::StartingCB(void* parameter)
{
    const char* name = (const char*)parameter;
    // Three cases: text replaces the stored name, "" clears it, and null leaves the last visit's
    // name in place. A name longer than the buffer is limited by the size passed to the copy.
    if (name && name[0])
    {
        EngSafeStrcpy(m_player_name, name, sizeof(m_player_name));
        DebugNote("Connecting [%s].", m_player_name);
    }
    else if (name)
        m_player_name[0] = 0;
    // The start screens' own title graphic, as on the players' screens.
    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(GetButton(ACCNEWSEL_TITLE_PIC), 0);
    // Availability is asked anew on each start, so a site's button can appear or vanish between
    // visits without the screen being rebuilt.
    const struct
    {
        int member;
        float r, g, b;
        bool offered;
    } social[] = {{ACCNEWSEL_LOGIN_FACEBOOK, 0.3493f, 0.5270f, 0.9f, Facebook_IsAvailable()},
                  {ACCNEWSEL_LOGIN_GOOGLE, 1, 0.0704f, 0.1737f, GPlus_IsAvailable()}};
    for (const auto& s : social)
        if (MWinButton* button = GetButton(s.member))
        {
            button->SetColour(s.r, s.g, s.b, 1);
            button->SetTextColour(1, 1, 1, 0.7f);
            // A site is offered only with its settings and the browser program.
            MWinButtonSetShown(button, s.offered);
        }
    if (MWinButton* back = GetButton(ACCNEWSEL_BACK)) back->SetEscapeButtonForParentWindow();
    // An existing player cannot become a new offline player from here.
    MWinButtonSetShown(GetButton(ACCNEWSEL_CREATE_LOCAL), !m_player_name[0]);
}

// Returns 1 when the button was handled and 0 otherwise. The ways that hand the player name on
// share one table; offline creation and Back have their own branches because they pass no name.
char AccNewSelCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button || !m_screens) return 0;
    const struct
    {
        int member;
        EngUInt32 screen;
    } ways[] = {{ACCNEWSEL_CREATE, ACCOUNT_SCREEN_REGISTER},
                {ACCNEWSEL_LOGIN, ACCOUNT_SCREEN_LOGIN},
                {ACCNEWSEL_LOGIN_FACEBOOK, ACCOUNT_SCREEN_FACEBOOK},
                {ACCNEWSEL_LOGIN_GOOGLE, ACCOUNT_SCREEN_GOOGLE}};
    for (const auto& way : ways)
        if (button == GetButton(way.member))
        {
            // The screen switch removes the button that shows the title.
            UsersControlDestroyGraphics();
            // The name is handed over even when empty. The receiver then gets "" rather than null,
            // and the sign-in screen treats both alike: it keeps the name it already has.
            m_screens->GotoScreen(way.screen, m_player_name);
            return 1;
        }
    if (button == GetButton(ACCNEWSEL_CREATE_LOCAL))
    {
        // No name goes along here: the button is shown only while m_player_name is empty, since a
        // new offline player is not a connection of an existing one.
        m_screens->GotoScreen(ACCOUNT_SCREEN_NEW_USER, nullptr);
        return 1;
    }
    if (button == GetButton(ACCNEWSEL_BACK) || button->IsHideButtonOfParentWindow())
    {
        Back();
        return 1;
    }
    return 0;
}

// GoBack is used only when no name is waiting to be connected and a user is loaded; a null m_game
// counts as no user. It uses m_screens unchecked, relying on the test at the top of
// ButtonsCallback.
void AccNewSelCC::Back()
{
    // A player unloaded to be connected, or no player at all: the way on is
    // the players' start screen.
    if (!m_player_name[0] && m_game && m_game->IsUserLoaded())
        m_screens->GoBack();
    else
        m_screens->GotoScreen(ACCOUNT_SCREEN_USERS, nullptr);
}

// ---------------------------------------------------------------- sign-in

AccLoginCollectionController::AccLoginCollectionController()
    : ScreenLayoutController(&k_login_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* AccLoginCollectionController::GetDef()
{
    return &k_login_def;
}

// Replaces the default building of the collection because this screen is a titled page; the result
// is turned into the 1 or 0 that the interface expects.
char AccLoginCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

char AccLoginCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    return Register(this, screens, id);
}

AccLoginCC::~AccLoginCC()
{
    m_player_name[0] = 0;
    memset(m_password, 0, sizeof(m_password));
}

// Sorts the parameter into an e-mail address or a local player's name, then decides what the form
// may keep from the last visit. Null or "" changes neither, so the earlier player name stays in
// force.
void AccLoginCC::StartingCB(void* parameter)
{
    const char* text = (const char*)parameter;
    const bool email_given = text && text[0] && Account_IsEmailValid(text);
    if (text && text[0] && !email_given) EngSafeStrcpy(m_player_name, text, sizeof(m_player_name));
    // What was typed for another player goes; a password is never offered again.
    if (!m_fields_owned || strcmp(m_fields_player, m_player_name) != 0)
    {
        // The typed name survives only a return for the same player. If "Ann" typed an address and
        // left, coming back as "Ann" finds it again, while opening the form for "Ben" fails the
        // comparison and empties it. After a successful sign-in m_fields_owned is false, so the
        // field is emptied even for the same player.
        m_name_or_email[0] = 0;
        EngSafeStrcpy(m_fields_player, m_player_name, sizeof(m_fields_player));
        m_fields_owned = true;
    }
    memset(m_password, 0, sizeof(m_password));
    // Must come after the clearing above, or a given address would be wiped again when the form
    // changes player.
    if (email_given) EngSafeStrcpy(m_name_or_email, text, sizeof(m_name_or_email));
    if (MWinButton* name = GetButton(ACCLOGIN_NAME_OR_EMAIL))
    {
        // The edits work directly on the member buffers, so the buffers must outlive the buttons'
        // use of them, and the sizes passed must be those of the arrays.
        name->TextEditRegisterStringVariable(m_name_or_email, sizeof(m_name_or_email));
        name->TextEditSetAutoCapitals();
    }
    if (MWinButton* password = GetButton(ACCLOGIN_PASSWORD))
    {
        password->TextEditRegisterStringVariable(m_password, sizeof(m_password));
        password->TextEditSetPassword();
    }
    m_focus_step = 0;
    UpdateButtons();
    // Step 1 makes the next tick open the name field. With a name already present the step stays
    // 0, and the player chooses where to go.
    if (!m_name_or_email[0]) m_focus_step = 1;
}

// Opens the form in order: the password field needs a name, and Sign in needs both. It tests only
// for empty text; length and character rules belong to the Check methods.
void AccLoginCC::UpdateButtons()
{
    MWinButtonSetActive(GetButton(ACCLOGIN_PASSWORD), m_name_or_email[0] != 0);
    MWinButtonSetActive(GetButton(ACCLOGIN_LOGIN), m_name_or_email[0] && m_password[0]);
}

// Called from the focus steps, which run on ticks and so could otherwise pull the cursor out of a
// field the player has just opened.
void AccLoginCC::StartEditing(int member)
{
    // A field the player has clicked keeps the edit.
    if (m_mwinp && m_mwinp->IsAnyTextEditEditing()) return;
    MWinButton* edit = GetButton(member);
    if (edit) edit->TextEditMoveCursorToButtonAndTurnOnEditing();
}

// Moves the player through the form with m_focus_step. Even steps 2 and 5 aside, work happens
// here: 1 opens the name field, 3 checks it, 4 opens the password field, 6 checks it, 7 leads the
// pointer to Sign in. Steps 2 and 5 wait for ButtonsCallback, and 0 and 8 are at rest. Nothing
// advances while a popup is on, so a problem text is seen before the form moves.
void AccLoginCC::TickCB()
{
    if (!m_mwinp || m_mwinp->IsPopupOn()) return;
    switch (m_focus_step)
    {
    case 1:
        m_focus_step = 2;
        StartEditing(ACCLOGIN_NAME_OR_EMAIL);
        break;
    case 3:
        if (m_name_or_email[0] && CheckNameOrEmail())
        {
            // The password field is made active now and opened only on the next tick, so editing
            // never starts on a field still inactive from an empty name.
            m_focus_step = 4;
            UpdateButtons();
        }
        else
            m_focus_step = 0;
        break;
    case 4:
        m_focus_step = 5;
        StartEditing(ACCLOGIN_PASSWORD);
        break;
    case 6:
        if (m_password[0] && CheckPassword())
        {
            m_focus_step = 7;
            UpdateButtons();
        }
        else
            m_focus_step = 0;
        break;
    case 7:
        m_focus_step = 8;
        // After Return the pointer goes on to Sign in. A click that ended the
        // editing is the player's own way on: moving the pointer would lift
        // that press (on Sign in itself too) before its release.
        if (!m_password_returned) break;
        if (MWinButton* login = GetButton(ACCLOGIN_LOGIN)) login->MoveCursorToButton();
        break;
    default:
        break;
    }
}

// Handles the end of a field's edit as well as plain clicks. For the edits it only records
// progress; the checks wait for TickCB.
char AccLoginCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    if (button == GetButton(ACCLOGIN_NAME_OR_EMAIL))
    {
        // Only a pending step 2 advances. Once the guidance has stopped at 0 after a problem,
        // later edits update the buttons but trigger no further checks or cursor moves.
        if (m_focus_step == 2) m_focus_step = 3;
        UpdateButtons();
        return 1;
    }
    if (button == GetButton(ACCLOGIN_PASSWORD))
    {
        if (m_focus_step == 5) m_focus_step = 6;
        // Remembered until step 7, which runs on a later tick when info is no longer at hand. A
        // null info counts as not ended by Return.
        m_password_returned = info && info->text_edit_result == 1;
        UpdateButtons();
        return 1;
    }
    if (button == GetButton(ACCLOGIN_LOGIN))
    {
        LoginCB();
        return 1;
    }
    if (button == GetButton(ACCLOGIN_FORGOT))
    {
        VariousGoOnlineToWebSitePage(nullptr, nullptr, "network/forgot.html", 0, 0, 1, 0);
        return 1;
    }
    if (button->IsHideButtonOfParentWindow())
    {
        // Leaving forgets which player was to be connected, so a later visit without a name does
        // not connect the old one. The typed name stays with m_fields_player and is judged on the
        // next start.
        m_player_name[0] = 0;
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    return 0;
}

// An '@' decides which rules apply, so "ann@" is judged as an address and never as a username.
// Without one, the allowed characters are tested before the length: an allowed "Al" has two
// characters and is too short, "Ann" just passes. The result is a constant text, not to be freed.
const char* AccLoginCC_NameOrEmailProblem(const char* text)
{
    if (!text) text = "";
    if (strchr(text, '@')) return Account_IsEmailValid(text) ? nullptr : "The email entered is not valid.";
    if (!Account_IsTextAllowed(text)) return "Invalid username.";
    if (strlen(text) < 3) return "Username is too short.";
    return nullptr;
}

// Same order as for names, characters before length, but the minimum is four: an allowed "abc"
// gives "Password too short." and "abcd" gives null.
const char* AccLoginCC_PasswordProblem(const char* text)
{
    if (!text) text = "";
    if (!Account_IsTextAllowed(text)) return "Invalid password.";
    if (strlen(text) < 4) return "Password too short.";
    return nullptr;
}

void AccLoginCC::ShowProblem(const char* text)
{
    ShowFor2Seconds(m_mwinp, text);
}

bool AccLoginCC::CheckNameOrEmail()
{
    const char* problem = AccLoginCC_NameOrEmailProblem(m_name_or_email);
    if (problem) ShowProblem(problem);
    return !problem;
}

bool AccLoginCC::CheckPassword()
{
    const char* problem = AccLoginCC_PasswordProblem(m_password);
    if (problem) ShowProblem(problem);
    return !problem;
}

// Runs the server calls one after another, with a popup naming the stage before each. Any failure
// returns early and leaves the typed fields as they are, so the player can correct them and try
// again.
void AccLoginCC::LoginCB()
{
    if (!m_mwinp) return;
    m_mwinp->PopupShowNow(nullptr, "Connecting (1/3) ...");
    char status = 0;
    if (!Account_CheckUserAndPassword(m_mwinp, m_name_or_email, m_password, &status, 1))
    {
        // A popup that is still up is left in place; the general text appears only when nothing
        // else is on the screen.
        if (!m_mwinp->IsPopupOn()) ShowProblem("Sign in failed.");
        return;
    }
    m_mwinp->PopupShowNow(nullptr, "Connecting (2/3) ...");
    // The status filled in by the credential check travels on as the verified argument, and
    // progress kind 0 continues the numbering at 3/3.
    if (!AccLoginCC_Login(m_game, m_mwinp, m_player_name, ACCOUNT_TYPE_OWN, m_name_or_email, m_password, nullptr,
                          nullptr, status, 0))
        return;
    // Signed in: the form keeps nothing for the next player.
    m_player_name[0] = 0;
    m_name_or_email[0] = 0;
    memset(m_password, 0, sizeof(m_password));
    // Makes the next StartingCB empty the name field, even if it is opened for the same player
    // again.
    m_fields_owned = false;
}

// Works in four stages: build the credential, read the account, try to get a picture, then write
// the local player. The first two must succeed; a missing picture does not stop the sign-in. A
// password sign-in passes password, a social one social_id, and picture_address is used only for
// Google.
bool AccLoginCC_Login(GameRegistry* game, MWin* mwin, const char* player_name, _AccountType type,
                      const char* name_or_email, const char* password, const char* social_id,
                      const char* picture_address, char verified, int progress_kind)
{
    if (!game || !mwin || !name_or_email || !name_or_email[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char user_name[ACCOUNT_USER_NAME_SIZE] = "", email[ACCOUNT_EMAIL_SIZE] = "";
    char country[ACCOUNT_COUNTRY_CODE_SIZE] = "", extension[ACCOUNT_AVATAR_EXTENSION_SIZE] = "";
    // The account is read with the credential its record will keep: the
    // password's hash, or the site's prefix and the social identifier.
    char* hash = password ? Account_GetPasswordHashFromPassword(password) : nullptr;
    // The hash wins when there is a password. Otherwise a Facebook identifier 123 becomes "F_123"
    // and a Google one "G_123"; with neither, the credential stays empty.
    std::string credential = hash ? hash : "";
    if (!hash && social_id && (type == ACCOUNT_TYPE_FACEBOOK || type == ACCOUNT_TYPE_GOOGLE))
        credential = std::string(type == ACCOUNT_TYPE_FACEBOOK ? "F_" : "G_") + social_id;
    const bool got =
        Account_GetUserInfoFromServer(name_or_email, user_name, email, country, extension, credential.c_str());
    // Overwrites the copy once the server call, which reads it through c_str(), is over. From here
    // on only hash is used.
    std::fill(credential.begin(), credential.end(), '\0');
    if (!got)
    {
        // The hash belongs to this function, so each way out after its creation has to free it.
        if (hash) EngFree(hash, 0, ENG_FN);
        ShowFor2Seconds(mwin, "Problem getting information from server.");
        return false;
    }
    mwin->PopupShowNow(nullptr, progress_kind == 0 ? "Connecting (3/3) ..." : "Connecting...");

    // The picture waits under a name of the program's own: the server's
    // user name and extension only choose what is asked for.
    std::string picture;
    // Builds a path such as AvatarTemp.jpg in the preferences' main folder. A null path becomes an
    // empty string, which the callers take as "no picture" and skip the download.
    auto temporary = [&](const char* ext)
    {
        const char* path = PrefFolderGetMainFolderWithFileAppended((std::string("AvatarTemp.") + ext).c_str());
        return std::string(path ? path : "");
    };
    const AccountPictureFetchers* fetchers = Account_GetPictureFetchers();
    // The account's own avatar comes first. With user name "ann" and extension "png" it asks for
    // "ann.png" and stores it as AvatarTemp.png. The social sites are asked only when the server
    // names no extension, so a failed avatar download does not fall back to them.
    if (extension[0])
    {
        const std::string path = PlainExtension(extension) ? temporary(extension) : "";
        const std::string remote = std::string(user_name) + "." + extension;
        if (!path.empty() && Account_DownloadAvatarToFile(remote.c_str(), path.c_str()))
            picture = path;
        else
            DebugError(ENG_FN, "Problem downloading avatar.");
    }
    else if (type == ACCOUNT_TYPE_FACEBOOK && fetchers->facebook && social_id)
    {
        const std::string path = temporary("jpg");
        if (!path.empty() && fetchers->facebook(social_id, 256, 256, path.c_str())) picture = path;
    }
    else if (type == ACCOUNT_TYPE_GOOGLE && fetchers->google && picture_address && picture_address[0])
    {
        const std::string path = temporary("jpg");
        if (!path.empty() && fetchers->google(picture_address, path.c_str(), 256)) picture = path;
    }
    // The picture path is null unless a download succeeded, and hash is null for a social sign-in,
    // so the callee must accept both.
    const bool ok =
        UserCreateOrUpdateUserFromNetworkAccount(game, user_name, player_name, type, hash, social_id, email, country,
                                                 picture.empty() ? nullptr : picture.c_str(), verified);
    if (!ok) mwin->PopupError("You signed in ok, but your player could not be setup.");
    // Comes after the player has been set up, which is given this path, and runs whether or not
    // that worked. The existence test covers a file that is no longer there.
    if (!picture.empty() && EngFileExists(picture.c_str(), 0)) EngFileDelete(picture.c_str(), 0);
    if (hash) EngFree(hash, 0, ENG_FN);
    return ok;
}

// ---------------------------------------------------------------- the group

AccountScreens::AccountScreens(MWinScreens* screens) : m_screens(screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "No screens");
}

AccountScreens::~AccountScreens() {}

// A failure is remembered but does not end the loop, so one screen that cannot be added does not
// keep the later ones out.
bool AccountScreens::AddAllToScreens(MWinScreens* screens)
{
    // The controllers have different types, so each row wraps its call in a lambda without
    // captures, which converts to the plain function pointer; the group is passed as an argument
    // instead of being captured.
    const struct
    {
        EngUInt32 id;
        char (*add)(AccountScreens* group, MWinScreens* screens);
    } screens_in_order[] = {
        {ACCOUNT_SCREEN_NEW_SELECT,
         [](AccountScreens* g, MWinScreens* s) { return g->m_new_sel.AddToScreens(s, ACCOUNT_SCREEN_NEW_SELECT); }},
        {ACCOUNT_SCREEN_REGISTER,
         [](AccountScreens* g, MWinScreens* s) { return g->m_reg.AddToScreens(s, ACCOUNT_SCREEN_REGISTER); }},
        {ACCOUNT_SCREEN_LOGIN,
         [](AccountScreens* g, MWinScreens* s) { return g->m_login.AddToScreens(s, ACCOUNT_SCREEN_LOGIN); }},
        {ACCOUNT_SCREEN_FACEBOOK,
         [](AccountScreens* g, MWinScreens* s) { return g->m_facebook.AddToScreens(s, ACCOUNT_SCREEN_FACEBOOK); }},
        {ACCOUNT_SCREEN_GOOGLE,
         [](AccountScreens* g, MWinScreens* s) { return g->m_google.AddToScreens(s, ACCOUNT_SCREEN_GOOGLE); }},
        {ACCOUNT_SCREEN_PROFILE,
         [](AccountScreens* g, MWinScreens* s) { return g->m_profile.AddToScreens(s, ACCOUNT_SCREEN_PROFILE); }},
        {ACCOUNT_SCREEN_RANKINGS,
         [](AccountScreens* g, MWinScreens* s) { return g->m_rankings.AddToScreens(s, ACCOUNT_SCREEN_RANKINGS); }},
    };
    bool ok = true;
    for (const auto& screen : screens_in_order)
        if (!screen.add(this, screens)) ok = false;
    return ok;
}

// Of the group, only the registration screen's photo is reloaded here. LoadPhotoTexture returns
// nothing, so the result is true even without a photo.
bool AccountScreens::GraphicsCreated()
{
    m_reg.LoadPhotoTexture();
    return true;
}

// The counterpart of GraphicsCreated: a texture loaded there has to be released here.
void AccountScreens::GraphicsDestroyed()
{
    m_reg.DestroyPhotoGraphics();
}

// Goes through the common base class, so the seven types need no separate code. A screen added to
// the group must be listed here as well as in AddAllToScreens.
void AccountScreens::ClearPointers()
{
    ScreenLayoutController* controllers[] = {&m_new_sel, &m_reg,     &m_login,   &m_facebook,
                                             &m_google,  &m_profile, &m_rankings};
    for (ScreenLayoutController* controller : controllers)
        controller->ClearPointers();
}
