// The registration screen and, opened from the profile, the account changes.
#include <cstring>
#include <new>
#include <string>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "Country.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngPictureChooser.h"
#include "EngFrameHooks.h"
#include "EngTexture.h"
#include "EngWhichDevice.h"
#include "OnlineRegistry.h"
#include "UserInfoRecords.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "UserClass.h"
#include "Various.h"

namespace
{
// Rows written with this macro share one texture, font, colour and text scale, so a row states
// just its place, size, kind, caption and alignment. The email field, at 265 with width 145, ends
// at 410, 10 before its Change button at 420.
#define REG_ROW(member, id, kind, caption, x, y, w, h, align)                                                          \
    {                                                                                                                  \
        member, id, kind, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, align, 0, 0, 0,  \
            0, 0, 0, nullptr                                                                                           \
    }
// Labels share x 145 and width 115, so they end at 260, 5 short of the fields at 265. A label's y
// should match the y of the field beside it.
#define REG_LABEL(member, id, caption, y)                                                                              \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", caption, 145, y, 115, 30, "Main", 1, 1, 1, 0.7f, 1, 1.1f,  \
            2, 0, 0, 0, 0, 0, 0, nullptr                                                                               \
    }
// The Change buttons end at 420 + 60 = 480, the same right edge as the country list (265 + 215).
// StartingCB leads to UpdateButtons, which hides them during registration.
#define REG_CHANGE(member, id, y)                                                                                      \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Change", 420, y, 60, 25, "Main", 1, 1, 1, 0.7f, 0.75f,   \
            0.9f, 1, 0, 0, 0, 0, 0, 0, nullptr                                                                         \
    }

// clang-format off
const _ScreenRow k_reg_rows[] = {
    REG_ROW(ACCREG_LOGIN_BG, "LoginBg", MWIN_BUTTON_FRAME, "Your info", 132.5f, 35, 375, 385, 0),
    REG_LABEL(ACCREG_EMAIL_TEXT, "EmailText", "Email:", 75),
    REG_ROW(ACCREG_EMAIL, "Email", MWIN_BUTTON_TEXT_EDIT, "", 265, 75, 145, 30, 0),
    REG_CHANGE(ACCREG_EMAIL_CHANGE, "EmailChange", 80),
    REG_LABEL(ACCREG_USER_NAME_TEXT, "UserNameText", "Username:", 115),
    REG_ROW(ACCREG_USER_NAME, "UserName", MWIN_BUTTON_TEXT_EDIT, "", 265, 115, 145, 30, 0),
    REG_CHANGE(ACCREG_USER_NAME_CHANGE, "UserNameChange", 119),
    REG_LABEL(ACCREG_PASSWORD_TEXT, "PasswordText", "Password:", 155),
    REG_ROW(ACCREG_PASSWORD, "Password", MWIN_BUTTON_TEXT_EDIT, "", 265, 155, 145, 30, 0),
    REG_CHANGE(ACCREG_PASSWORD_CHANGE, "PasswordChange", 159),
    REG_LABEL(ACCREG_COUNTRY_TEXT, "CountryText", "Country:", 195),
    REG_ROW(ACCREG_COUNTRY, "Country", MWIN_BUTTON_LIST, "Row 1", 265, 195, 215, 30, 0),
    REG_LABEL(ACCREG_PHOTO_TEXT, "PhotoText", "Photo:", 240),
    {ACCREG_PIC_SHOW_TYPE, "PicShowType", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 370, 275, 110, 30, "Main",
     1, 1, 1, 0.7f, 0.75f, 0.9f, 0, 0, 0, 0, 0, 0, 0, nullptr},
    REG_ROW(ACCREG_PHOTO_INFO, "PhotoInfo", MWIN_BUTTON_PUSH, "?", 455, 240, 25, 30, 1),
    REG_ROW(ACCREG_PHOTO, "Photo", MWIN_BUTTON_PUSH, "Choose", 370, 240, 60, 30, 1),
    {ACCREG_PHOTO_PIC, "PhotoPic", MWIN_BUTTON_STATIC, "Title", "", 265, 240, 95, 120, "Main", 1, 1, 1, 0.7f, 1, 1.1f,
     1, 0, 0, 0, 0, 0, 0, nullptr},
    REG_ROW(ACCREG_CREATE, "Create", MWIN_BUTTON_PUSH, "Create", 270, 375, 100, 30, 1),
};
// clang-format on
#undef REG_ROW
#undef REG_LABEL
#undef REG_CHANGE

// A lambda fills the window so that its fields can be set by name. StartingCB reads the title from
// here again, to put it back after the change mode has replaced it.
const _ScreenWindow k_reg_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Create a Brindlewood Network Account";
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
// The row count comes from the array itself, so a row added above needs no number changed here.
// The page begins at y 30 and is 450 high, which ends it at 480.
const _ScreenTable k_reg_normal = {
    0, 30, 640, 450, k_reg_rows, (int)(sizeof(k_reg_rows) / sizeof(k_reg_rows[0])), &k_reg_window};
const _ScreenDef k_reg_def = {"AccReg",
                              "MainWin",
                              0,
                              "MWIN_TEXBUT_NONE",
                              "MWIN_TEXBUT_DEFAULT",
                              "MWIN_TEXBUT_DEFAULT",
                              {&k_reg_normal, nullptr, nullptr, nullptr, nullptr},
                              ACCREG_NUM_MEMBERS};

// The order matters: the list is registered on the account's AvatarBlendType, so the position of a
// text here is the value stored there. An entry moved here would change what the stored values
// mean.
const char* const k_pic_show_types[ACCOUNT_NUM_BLEND_TYPES] = {
    "Show All", "Hide Black 1", "Hide Black 2", "Hide Black 3", "Hide White 1", "Hide White 2", "Hide White 3"};

// Shown when an availability check answers below zero, which is kept apart from 0, the answer for
// an email or name already taken.
const char* const k_server_problem = "A problem occurred trying to connect to the server.";

// Why the account service would refuse a user name, or "" when it would take
// it. The service takes the letters A to Z, digits and blanks between them;
// an offline player's own name may hold other letters (an o with a stroke, a
// sharp s), so the form says which one stands in the way.
std::string UserNameRefusal(const char* name)
{
    // Account_IsTextAllowed decides whether the name passes; the walk below merely finds the words
    // for a refusal. An allowed name can still fail on length: two letters give "too short", three
    // give "".
    if (Account_IsTextAllowed(name)) return strlen(name) < 3 ? "Username is too short." : "";
    std::string why = "Invalid username.";
    if (!name || !name[0]) return why;
    why += "\n\nA username may hold only the letters A to Z, digits and blanks between words";
    for (const char* at = name; *at; ++at)
    {
        // The walk stops at the first character that offends, so one reason is given at a time. In
        // "Jo_n!" the underscore is named and the exclamation mark is not reached.
        const char c = *at;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
        // A blank passes when it is neither first nor last, and at[1] is the terminator for the
        // last one. "Jo " therefore falls through to the message about blanks at the ends.
        if (c == ' ' && at != name && at[1]) continue;
        if (c == ' ') return why + "; it may not begin or end with a blank.";
        return why + "; \"" + c + "\" is not allowed.";
    }
    // Reached when the walk finds nothing to name although the name was not allowed; the general
    // rule then stands as the whole reason.
    return why + ".";
}

// The list asks for its texts row by row, with the row number as the country number. That is why a
// list position can be passed straight to CountryGetCountryCodeFromNum.
const char* CountryEntry(int entry, MWinButton*, void*)
{
    return CountryGetCountryNameFromNum(entry);
}

// Popups take a plain function and a user pointer, so a method cannot be passed directly. With the
// method as a template argument each use becomes a function of its own that calls it on the screen
// given as user. The screen must still exist when the popup is answered.
template <void (AccRegCC::*Method)(char)> void Thunk(MWin*, char result, void* user)
{
    if (user) (static_cast<AccRegCC*>(user)->*Method)(result);
}
} // namespace

AccRegCollectionController::AccRegCollectionController()
    : ScreenLayoutController(&k_reg_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* AccRegCollectionController::GetDef()
{
    return &k_reg_def;
}

char AccRegCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

// The screens pointer is stored before the screen is registered, and stays stored when AddScreen
// fails. Null screens answer 0 and change nothing.
char AccRegCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    SetScreensVar(screens);
    return screens->AddScreen(id, this);
}

// Reset frees the chooser, the photo path and the texture but leaves the password alone, so the
// password is overwritten here.
AccRegCC::~AccRegCC()
{
    Reset();
    memset(m_password, 0, sizeof(m_password));
}

// Looked up anew at each call and not kept by the screen. The answer is null without a game, a
// user or an account, so a caller must test it unless AccountIsSetUp has just said yes.
Account* AccRegCC::CurrentAccount()
{
    UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr;
    return user ? user->GetAccount(1) : nullptr;
}

// A record counts once it has a user name and its Setup is exactly 1. True also means that
// CurrentAccount is not null, and StartingCB and LoadPhotoTexture rely on that when they use the
// account without a test of their own.
bool AccRegCC::AccountIsSetUp()
{
    Account* account = CurrentAccount();
    return account && account->GetDetails()->UserName[0] && account->GetDetails()->Setup == 1;
}

// The screen owns its copy of the path. The old copy is freed before the new one is made, so the
// argument must not point into m_photo_path. Null clears the choice, and a failed allocation
// leaves it cleared too.
void AccRegCC::SetPhotoPath(const char* path)
{
    if (m_photo_path) EngFree(m_photo_path, 0, ENG_FN);
    m_photo_path = nullptr;
    if (!path) return;
    const size_t size = strlen(path) + 1;
    m_photo_path = (char*)EngMalloc((EngUInt32)size, ENG_FN, 0);
    if (m_photo_path) memcpy(m_photo_path, path, size);
}

// Null means that there is no list button or no code for its position. CreateCB and
// FinishRegistration then fall back on the user info, while Change2CB treats it as nothing to
// change.
const char* AccRegCC::SelectedCountryCode()
{
    MWinButton* country = GetButton(ACCREG_COUNTRY);
    if (!country) return nullptr;
    return CountryGetCountryCodeFromNum(country->ListGetPos());
}

// The error colour is set before the popup is shown. Without a window system the message is
// dropped, but the calling check still answers false.
void AccRegCC::ShowProblem(const char* text, double seconds)
{
    if (!m_mwinp) return;
    m_mwinp->PopupSetErrorColour();
    m_mwinp->PopupShowForTime(nullptr, text, seconds, 0);
}

// The position is read from the button at each drawing, so the flag follows the list without any
// update from the screen. A missing button gives -1 and no flag.
void AccRegCC::CountryFlagCB(MWinButton* button, const _Dimension* drawn, _MWinTextureState, int, int)
{
    const int position = button ? button->ListGetPos() : -1;
    if (drawn && position >= 0) CountryDrawFlagOnRightSideOfButton(position, drawn);
}

// The parameter selects the mode: the change text opens the account changes, another text names
// the offline player to register, and null or empty leaves mode and player as they were. Reset is
// what returns the screen to registration without a player. After that the buffers are filled
// before the buttons are tied to them.
void AccRegCC::StartingCB(void* parameter)
{
    const char* text = (const char*)parameter;
    if (text && !strcmp(text, ACCREG_CHANGE_PARAMETER))
    {
        m_change_mode = true;
        m_player_name[0] = 0;
    }
    else if (text && text[0])
    {
        m_change_mode = false;
        // Each start with a name puts that name back as the user name, even when StartFieldsFor
        // then keeps the email typed earlier for the same player.
        EngSafeStrcpy(m_player_name, text, sizeof(m_player_name));
        // An account for an offline player is offered under that player's
        // name, so that the player keeps it unless the name is taken.
        EngSafeStrcpy(m_user_name, m_player_name, sizeof(m_user_name));
    }
    // The offline player's own country, read from its file: the player is
    // not loaded while its account is made.
    char player_country[3] = {};
    if (!m_change_mode && m_player_name[0])
    {
        // A temporary user reads the file and goes away at the end of this block, so the game's
        // own users are not touched. A failed load empties the code, which the country choice
        // below takes as unknown.
        UserClass peek(nullptr, nullptr, 0, 2);
        if (!peek.LoadUser(m_player_name, 1, nullptr, player_country)) player_country[0] = 0;
    }

    Account* account = CurrentAccount();
    const bool setup = AccountIsSetUp();
    MWinWindow* window = GetWindow();
    // A password is never offered again: the form keeps no password between
    // visits, and a record holds only the password's digest.
    memset(m_password, 0, sizeof(m_password));
    // -1 stands for no clicked field; a click remembered from the last visit must not steer the
    // first step of this one.
    m_clicked_member = -1;
    if (m_change_mode)
    {
        // In this mode the three fields are for display: UpdateButtons keeps them inactive, and
        // new values are entered in popups through the Change buttons.
        for (int member : {ACCREG_EMAIL, ACCREG_USER_NAME, ACCREG_PASSWORD})
            if (MWinButton* edit = GetButton(member)) edit->SetBackTexButToTexBut("Black");
        if (MWinButton* create = GetButton(ACCREG_CREATE)) create->SetText("Update");
        if (window) window->SetTitle("Network Account Profile");
        // The fields show the signed-in account, or nothing.
        m_fields_owned = false;
        // Because m_fields_owned is now false, the next registration refills the form in
        // StartFieldsFor and does not show this account's email, whichever player it is for.
        EngSafeStrcpy(m_email, setup ? account->GetDetails()->Email : "", sizeof(m_email));
        EngSafeStrcpy(m_user_name, setup ? account->GetDetails()->UserName : "", sizeof(m_user_name));
        // A photo path left over would count as a change waiting to be sent, and would be
        // previewed in place of the account's own picture.
        if (setup) SetPhotoPath(nullptr);
    }
    else
    {
        // The same page serves both modes: registration puts its own face back.
        for (int member : {ACCREG_EMAIL, ACCREG_USER_NAME, ACCREG_PASSWORD})
            if (MWinButton* edit = GetButton(member)) edit->SetBackTexButToDefault();
        if (MWinButton* create = GetButton(ACCREG_CREATE)) create->SetText("Create");
        if (window) window->SetTitle(k_reg_window.title);
        StartFieldsFor(m_player_name);
    }
    if (MWinButton* email = GetButton(ACCREG_EMAIL))
    {
        // The edit works on the member buffer itself. UpdateButtons and the checks read m_email
        // without asking the button, so they depend on this registration, and the buffer has to
        // live as long as the button uses it.
        email->TextEditRegisterStringVariable(m_email, sizeof(m_email));
        email->TextEditSetInputType(3);
    }
    if (MWinButton* name = GetButton(ACCREG_USER_NAME))
    {
        name->TextEditRegisterStringVariable(m_user_name, sizeof(m_user_name));
        name->TextEditSetAutoCapitals();
    }
    if (MWinButton* password = GetButton(ACCREG_PASSWORD))
    {
        password->TextEditRegisterStringVariable(m_password, sizeof(m_password));
        password->TextEditSetPassword();
    }
    if (MWinButton* country = GetButton(ACCREG_COUNTRY))
    {
        country->ListSetStringsCallback(CountryGetNumCountries(), CountryEntry, this);
        // The candidates are tried in order, with -1 for not found: the account's country or the
        // offline player's, then the computer's, then the user info's, then entry 0. A set-up
        // account in change mode skips the computer's country.
        int position = -1;
        if (m_change_mode && setup)
            position = CountryGetCountryNumFromCode(account->GetCountryCode(), 0);
        else if (player_country[0])
            position = CountryGetCountryNumFromCode(player_country, 0);
        if (position < 0 && !(m_change_mode && setup)) position = CountryGetLocalCountryPos();
        // A computer that does not say where it is: the player's own country,
        // else the first in the list, so that a country is always chosen.
        if (position < 0 && m_game && m_game->GetUserInfo(1))
            position = CountryGetCountryNumFromCode(m_game->GetUserInfo()->CountryCode, 0);
        if (position < 0) position = 0;
        // Set without the callback, so that filling in the list is not handled as a choice by the
        // player while the page is still being prepared.
        country->ListSetPosNoCallback(position);
        country->SetRenderCallback(CountryFlagCB, 0, 0);
    }
    if (MWinButton* show_type = GetButton(ACCREG_PIC_SHOW_TYPE))
    {
        show_type->ListSetStrings(ACCOUNT_NUM_BLEND_TYPES, (const char**)k_pic_show_types);
        // With an account the list writes its position into the account's record, so PicShowTypeCB
        // has no value to copy. Without one the variable is detached, and the list no longer
        // points at a record from an earlier visit.
        if (setup)
            show_type->ListRegisterCharVariable((char*)&account->GetDetails()->AvatarBlendType);
        else
        {
            show_type->ListRegisterCharVariable(nullptr);
            show_type->Deactivate();
        }
    }
    // The steps rest at 0 while the photo and buttons are prepared. Step 1, set last and just for
    // an empty email, lets the next TickCB open the email field; a form that already holds an
    // email does not take the cursor.
    m_focus_step = 0;
    LoadPhotoTexture();
    UpdateButtons();
    if (!m_email[0]) m_focus_step = 1;
}

// The same player coming back finds the typed email again. The argument may be empty, for a
// registration without an offline player, but not null, because it is compared and copied
// directly.
void AccRegCC::StartFieldsFor(const char* player)
{
    if (m_fields_owned && !strcmp(m_fields_player, player)) return;
    // Another player's form: what was typed or chosen for the last one goes,
    // and an offline player's own name is offered as the user name.
    m_email[0] = 0;
    EngSafeStrcpy(m_user_name, player, sizeof(m_user_name));
    SetPhotoPath(nullptr);
    EngSafeStrcpy(m_fields_player, player, sizeof(m_fields_player));
    m_fields_owned = true;
}

// The state is worked out afresh from the buffers, so this can be called after any change to them.
// Registration opens the fields in order: with an email but no user name, the name can be edited
// while password, country and Create stay closed.
void AccRegCC::UpdateButtons()
{
    const bool email = m_email[0] != 0, name = m_user_name[0] != 0, password = m_password[0] != 0;
    MWinButtonSetActive(GetButton(ACCREG_USER_NAME), email);
    MWinButtonSetActive(GetButton(ACCREG_PASSWORD), email && name);
    const int change_buttons[] = {ACCREG_EMAIL_CHANGE, ACCREG_USER_NAME_CHANGE, ACCREG_PASSWORD_CHANGE};
    if (!m_change_mode)
    {
        MWinButtonSetActive(GetButton(ACCREG_COUNTRY), email && name && password);
        MWinButtonSetActive(GetButton(ACCREG_CREATE), email && name && password);
        for (int member : change_buttons)
            MWinButtonSetShown(GetButton(member), false);
        MWinButtonSetActive(GetButton(ACCREG_EMAIL), true);
    }
    else
    {
        MWinButtonSetActive(GetButton(ACCREG_COUNTRY), true);
        for (int member : change_buttons)
            MWinButtonSetShown(GetButton(member), true);
        for (int member : {ACCREG_EMAIL, ACCREG_USER_NAME, ACCREG_PASSWORD})
            MWinButtonSetActive(GetButton(member), false);
        // The query form of ChangeCB sends nothing and says whether a photo or another country is
        // waiting, so Update is open only when it has something to do. It also returns before
        // reaching any call of UpdateButtons, which keeps the two from calling each other
        // endlessly.
        MWinButtonSetActive(GetButton(ACCREG_CREATE), ChangeCB(true));
    }
    ShowPhoto(false);
}

// With clear set, the picture is taken off the button although the texture still exists.
// DestroyPhotoGraphics needs this state just before it deletes the texture.
void AccRegCC::ShowPhoto(bool clear)
{
    MWinButton* picture = GetButton(ACCREG_PHOTO_PIC);
    if (picture)
    {
        if (m_photo_texture && !clear)
        {
            picture->PictureAttachTextureToButton(m_photo_texture, 0);
            picture->SetBackTexButToNone();
        }
        else
        {
            picture->PictureClear();
            picture->SetBackTexButToTexBut("Back2");
        }
    }
    MWinButtonSetActive(GetButton(ACCREG_PIC_SHOW_TYPE), m_photo_texture != nullptr);
}

// The button must let go of the texture before it is deleted, or it would be left with a dangling
// pointer. The pointer ends as null, so a second call does no harm.
void AccRegCC::DestroyPhotoGraphics()
{
    ShowPhoto(true);
    delete m_photo_texture;
    m_photo_texture = nullptr;
}

// The preview is always rebuilt from nothing: the old texture goes first, then a photo chosen on
// this page is preferred to the account's stored one, which is used in change mode alone. Each way
// out calls ShowPhoto, so the button shows either the new texture or the empty background.
void AccRegCC::LoadPhotoTexture()
{
    DestroyPhotoGraphics();
    const bool setup = AccountIsSetUp();
    Account* account = CurrentAccount();
    const char* file = m_photo_path;
    if (!file && m_change_mode && setup) file = account->GetAvatarPath();
    // Without a graphics device there is nothing to show the picture on yet;
    // the choice stays until the device comes (the group rebuilds the preview).
    const EngFrameHooks& frame = EngFrameGetHooks();
    const bool device = frame.has_device && frame.has_device();
    if (!file || !file[0] || !EngFileExists(file, 0) || !device)
    {
        ShowPhoto(false);
        return;
    }
    // A failed allocation gives null and leaves loaded false, so it ends in the same clean-up as a
    // file that could not be read.
    m_photo_texture = new (std::nothrow) EngTexture();
    bool loaded = false;
    if (m_photo_texture)
    {
        // The blend type that hides a background belongs to the account, so it can be applied only
        // when one is set up; otherwise the file is loaded as it is. The account's own graphics
        // are rebuilt as well, to follow the same type.
        if (setup)
        {
            loaded = Account_LoadAvatarTextureToTexture(file, account->GetAvatarBlendType(), m_photo_texture);
            account->RecreateGraphics(account->GetAvatarBlendType());
        }
        else
            loaded = m_photo_texture->LoadFromFile(file, 1, 0) != 0;
    }
    if (!loaded)
    {
        delete m_photo_texture;
        m_photo_texture = nullptr;
        // Comparing the pointers tells whose file failed. A photo chosen by the player is
        // forgotten, so it will not be uploaded later; the account's stored path is left alone.
        // SetPhotoPath frees what file points to, so file must not be used after this.
        if (file == m_photo_path) SetPhotoPath(nullptr);
    }
    ShowPhoto(false);
}

// Other list events are ignored. At event 1 the registered variable already holds the new type,
// and rebuilding the picture is enough to apply it.
void AccRegCC::PicShowTypeCB(_MWinButtonCallbackInfo* info)
{
    if (!info || info->list_event != 1) return;
    DestroyPhotoGraphics();
    LoadPhotoTexture();
}

// On other kinds of device nothing is opened here. MoveEditTo has already set the waiting step, so
// the sequence goes on once the player edits the field.
void AccRegCC::StartEditing(int member)
{
    if (EngWhichDeviceGetKind() != 0) return;
    MWinButton* edit = GetButton(member);
    if (edit && !edit->TextEditIsEditing()) edit->TextEditMoveCursorToButtonAndTurnOnEditing();
}

namespace
{
// The focus step that waits for the end of a field's editing.
int StepEditing(int member)
{
    // The steps run in threes, one each for opening a field, waiting for its edit to end and
    // checking it: 1, 2, 3 for the email, 4, 5, 6 for the user name and 7, 8, 9 for the password.
    // 0 is idle, and 10 means that the last check has passed.
    return member == ACCREG_EMAIL ? 2 : member == ACCREG_USER_NAME ? 5 : 8;
}
} // namespace

void AccRegCC::MoveEditTo(int member)
{
    // The click is taken and cleared at once, so it can redirect a single move and no later one.
    const int clicked = m_clicked_member;
    m_clicked_member = -1;
    // A field the player is editing keeps the edit: the steps stop here and
    // the player leads.
    if (m_mwinp && m_mwinp->IsAnyTextEditEditing())
    {
        m_focus_step = 0;
        return;
    }
    if (clicked < 0)
    {
        // The waiting step is set before the edit opens, so that ButtonsCallback finds the step it
        // expects when the edit ends.
        m_focus_step = StepEditing(member);
        StartEditing(member);
        return;
    }
    // The player's click on a field ended the last field's editing and did no
    // more: the edit goes to that field once it may be edited, and nowhere else.
    UpdateButtons();
    MWinButton* edit = GetButton(clicked);
    if (!edit || !edit->IsActive())
    {
        m_focus_step = 0;
        return;
    }
    // The steps continue from the clicked field, not from the planned one. If the password was
    // clicked while the email was being edited, step 4 becomes 8 and the user name is never
    // checked on the way, which is why CreateCB looks at it again.
    m_focus_step = StepEditing(clicked);
    if (!edit->TextEditIsEditing()) edit->TextEditTurnOnEditing(1);
}

// Two small state machines run here. The photo steps come first and work in both modes, even under
// a popup: 0 idle, 1 open the chooser, 2 run it. The focus steps come after the early return, so
// they wait while a popup is up and do not run in change mode.
void AccRegCC::TickCB()
{
    if (m_photo_step == 1)
    {
        delete m_chooser;
        m_chooser = nullptr;
        char folder[1024] = "";
        if (m_photo_path)
        {
            // The new chooser opens in the folder of the last choice. With the separator at index
            // 7, "C:/pics/me.png" gives its first seven characters, "C:/pics". An index of 0, or
            // one that would leave no room for the terminator, gives no folder.
            int separator = -1, length = 0;
            EngMiscGetFilenameInPathWithFilenameString(m_photo_path, &separator, &length, 0);
            if (separator > 0 && separator < (int)sizeof(folder))
            {
                memcpy(folder, m_photo_path, (size_t)separator);
                folder[separator] = 0;
            }
            // Cleared only now, because the folder had to be copied out of it first.
            SetPhotoPath(nullptr);
        }
        m_chooser = new (std::nothrow) EngPictureChooser(m_mwinp, "Select a Photo", folder[0] ? folder : nullptr);
        m_photo_step = 2;
    }
    if (m_photo_step == 2)
    {
        // It starts as true so that a chooser that could not be created ends the photo step at
        // once and does not report the error again on each tick.
        bool finished = true;
        if (!m_chooser)
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        else
        {
            m_chooser->Tick();
            finished = m_chooser->IsFinished() != 0;
            if (finished)
            {
                const char* chosen = m_chooser->GotPictureOk() ? m_chooser->GetFilename() : nullptr;
                if (chosen && chosen[0])
                {
                    // The name is copied into m_photo_path before the chooser that supplied it is
                    // deleted.
                    SetPhotoPath(chosen);
                    DestroyPhotoGraphics();
                    if (AccountIsSetUp()) PlayersView(m_game)->GetUser()->UpdatePhotoFromFile(m_photo_path);
                    LoadPhotoTexture();
                }
                delete m_chooser;
                m_chooser = nullptr;
            }
        }
        if (finished)
        {
            // In change mode a newly chosen photo is a change waiting to be sent, and this call is
            // what opens Update for it.
            m_photo_step = 0;
            UpdateButtons();
        }
    }

    if (!m_mwinp || m_mwinp->IsPopupOn() || m_change_mode) return;
    switch (m_focus_step)
    {
    case 1:
        MoveEditTo(ACCREG_EMAIL);
        break;
    // After a check, passed or not, the fields follow what they hold: one
    // that failed (a server out of reach too) leaves the player free to go
    // on with the fields the rule opens, never with fields that look open and
    // take nothing.
    case 3:
        // An empty field ends the steps without a message, since there is nothing to check.
        // Success leads to step 4, which opens the user name on a later tick, after any popup has
        // gone.
        m_focus_step = m_email[0] && CheckEmail(m_email) ? 4 : 0;
        UpdateButtons();
        break;
    case 4:
        MoveEditTo(ACCREG_USER_NAME);
        break;
    case 6:
        m_focus_step = m_user_name[0] && CheckUserName() ? 7 : 0;
        UpdateButtons();
        break;
    case 7:
        MoveEditTo(ACCREG_PASSWORD);
        break;
    case 9:
        // Step 10 has no case of its own, so the sequence rests there until the screen is started
        // again or Create is pressed.
        m_focus_step = m_password[0] && CheckPassword() ? 10 : 0;
        UpdateButtons();
        break;
    default:
        break;
    }
    // A check that failed ends the steps; a click it followed is forgotten.
    if (m_focus_step == 0) m_clicked_member = -1;
}

// The answer is 1 for a button that belongs to this screen and 0 for one that does not. The three
// edits are tested first because their event means the end of an edit, not a push.
char AccRegCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return 0;
    // Each edit is paired with the step that waits for it and the step that checks it: an email
    // edit that ends at step 2 moves to 3.
    const struct
    {
        int member;
        int from, to;
    } edits[] = {{ACCREG_EMAIL, 2, 3}, {ACCREG_USER_NAME, 5, 6}, {ACCREG_PASSWORD, 8, 9}};
    for (const auto& edit : edits)
        if (button == GetButton(edit.member))
        {
            if (!m_change_mode)
            {
                // An editing ended by a click elsewhere (not Return): when the
                // click fell on another of the fields, that is where the
                // player goes on.
                m_clicked_member = -1;
                if (!info || info->text_edit_result == 0)
                    for (const auto& other : edits)
                    {
                        MWinButton* field = GetButton(other.member);
                        if (other.member != edit.member && field && field->IsShown() && field->IsMouseOver())
                            m_clicked_member = other.member;
                    }
                // Only an edit that the steps were waiting for moves them on. A field the player
                // opened alone, with the steps at 0, ends without a check, and the remembered
                // click is dropped.
                if (m_focus_step == edit.from)
                    m_focus_step = edit.to;
                else
                    m_clicked_member = -1;
                // The buttons follow what the fields hold at once: the
                // click that ended this editing may be on Create.
                UpdateButtons();
            }
            return 1;
        }
    if (button == GetButton(ACCREG_EMAIL_CHANGE))
        EmailChangeCB();
    else if (button == GetButton(ACCREG_USER_NAME_CHANGE))
        UserNameChangeCB();
    else if (button == GetButton(ACCREG_PASSWORD_CHANGE))
        PasswordChangeCB();
    else if (button == GetButton(ACCREG_PHOTO) || button == GetButton(ACCREG_PHOTO_PIC))
    {
        // The click just asks for the chooser, which TickCB then creates. Clicks made while one is
        // open are ignored, so there is never a second.
        if (m_photo_step == 0) m_photo_step = 1;
    }
    else if (button == GetButton(ACCREG_PIC_SHOW_TYPE))
        PicShowTypeCB(info);
    else if (button == GetButton(ACCREG_PHOTO_INFO))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage(
                "Use PNG files if you want transparency, or select an option to hide either the white "
                "or black background of the picture.\n\nPhotos without transparency will have a "
                "frame added.\n\nPlayer pictures can be turned on or off in the display options.");
    }
    else if (button == GetButton(ACCREG_CREATE))
        CreateCB();
    else if (button == GetButton(ACCREG_COUNTRY))
    {
        // Acts once the list has closed. In change mode this compares the chosen country with the
        // account's and opens or closes Update.
        if (!button->ListIsOpen()) UpdateButtons();
    }
    else if (button->IsHideButtonOfParentWindow())
        BackCB();
    else
        return 0;
    return 1;
}

// ---------------------------------------------------------------- checks

bool AccRegCC::CheckEmail(const char* text)
{
    // Null is handled as an empty text. In change mode the account's present address passes
    // without a question to the service, and the form of a new address is tested before the
    // service is asked.
    if (!text) text = "";
    if (m_change_mode && !strcmp(text, m_email)) return true;
    if (m_mwinp) m_mwinp->PopupShowNow(nullptr, "Checking email...");
    if (!Account_IsEmailValid(text))
    {
        ShowProblem("The email entered is not valid.", 2.0);
        return false;
    }
    // Three answers are told apart: 0 is in use and offers the sign-in, below zero is no usable
    // answer from the server, and above zero is free.
    const EngInt8 free = Account_IsEmailAvaliable(text);
    if (free == 0)
    {
        EmailInUsePopup();
        return false;
    }
    if (free < 0)
    {
        ShowProblem(k_server_problem, 3.0);
        return false;
    }
    return true;
}

// The change mode is let through because AfterNewUserNameEnteredCB makes its own test of a new
// name. During registration the local rules come first, so a name they refuse costs no request.
bool AccRegCC::CheckUserName()
{
    if (m_change_mode) return true;
    if (m_mwinp) m_mwinp->PopupShowNow(nullptr, "Checking username...");
    const std::string refusal = UserNameRefusal(m_user_name);
    if (!refusal.empty())
    {
        ShowProblem(refusal.c_str(), 2.0);
        return false;
    }
    const EngInt8 free = Account_IsUserNameAvaliable(m_user_name);
    if (free == 0)
    {
        ShowProblem("That user name is already taken.", 3.0);
        return false;
    }
    if (free < 0)
    {
        ShowProblem(k_server_problem, 3.0);
        return false;
    }
    return true;
}

bool AccRegCC::CheckPassword()
{
    // The sign-in refuses any password with a blank in it, so an account
    // made with one could never be signed in to.
    if (!Account_IsTextAllowed(m_password) || strchr(m_password, ' '))
    {
        ShowProblem("Invalid password.", 2.0);
        return false;
    }
    // The length is tested after the characters, so a short password with a blank is called
    // invalid rather than too short. Three characters are refused and four pass.
    if (strlen(m_password) < 4)
    {
        ShowProblem("Password too short.", 2.0);
        return false;
    }
    return true;
}

void AccRegCC::EmailInUsePopup()
{
    if (!m_mwinp) return;
    m_mwinp->PopupOkCancel("Email already in use", "You may have registered already.\nDo you wish to sign-in instead?",
                           Thunk<&AccRegCC::AfterEmailInUsePopupCB>, this);
}

// Any answer but 1 leaves the form as it was. BackCB clears the mode, player and photo but not
// m_email, and so the address can still be handed to the sign-in screen below.
void AccRegCC::AfterEmailInUsePopupCB(char result)
{
    if (result != 1) return;
    BackCB();
    // The sign-in opens only if going back really led to the selection screen; from anywhere else
    // the player simply stays where BackCB arrived.
    if (!m_screens || m_screens->GetCurrentScreen() != (EngUInt32)ACCOUNT_SCREEN_NEW_SELECT) return;
    if (!Account_IsEmailValid(m_email))
    {
        DebugNote("email was not valid.");
        m_email[0] = 0;
    }
    m_screens->GotoScreen(ACCOUNT_SCREEN_LOGIN, m_email);
}

// ---------------------------------------------------------------- registration

void AccRegCC::CreateCB()
{
    // One button serves both modes; its caption is Update in this one.
    if (m_change_mode)
    {
        ChangeCB(false);
        return;
    }
    if (!m_mwinp) return;
    // The offered name may not have been checked (a click on another field
    // skips its check): one the service would refuse is refused here, with
    // the reason, and nothing is sent.
    const std::string refusal = UserNameRefusal(m_user_name);
    if (!refusal.empty())
    {
        m_mwinp->PopupError(refusal.c_str());
        return;
    }
    // The click on Create may be the one that ended the last field's
    // editing, so the form's own check of that field may have refused it
    // just before: the checks made here need no service.
    if (!Account_IsEmailValid(m_email))
    {
        ShowProblem("The email entered is not valid.", 2.0);
        return;
    }
    if (!CheckPassword()) return;
    const char* code = SelectedCountryCode();
    if (!code && m_game && m_game->GetUserInfo(1)) code = m_game->GetUserInfo()->CountryCode;
    // A missing code becomes an empty string, so the registration always receives a terminated
    // text of its own.
    char country[ACCOUNT_COUNTRY_CODE_SIZE] = "";
    EngSafeStrcpy(country, code ? code : "", sizeof(country));
    char email_taken = 0;
    // On failure email_taken separates an address in use, which leads to the sign-in offer, from
    // other causes. The general message appears only when no popup is up, so it does not cover one
    // already shown.
    if (!Account_RegisterNewUser(ACCOUNT_TYPE_OWN, m_user_name, m_password, nullptr, nullptr, m_email, country,
                                 &email_taken, m_mwinp, 1))
    {
        if (email_taken)
        {
            m_mwinp->PopupTurnOff();
            EmailInUsePopup();
        }
        else if (!m_mwinp->IsPopupOn())
        {
            m_mwinp->PopupSetErrorColour();
            m_mwinp->PopupShowForTime("Sorry", "Could not complete registration.", 2.0, 0);
        }
        return;
    }
    if (m_photo_path)
    {
        m_mwinp->PopupShowNow(nullptr, "Updating details...");
        // The hash is allocated for the caller, so it is freed here whether or not the upload
        // worked. No hash counts as a failed upload.
        char* hash = Account_GetPasswordHashFromPassword(m_password);
        const bool uploaded = hash && Account_UploadAvatarToServer(m_user_name, hash, m_photo_path);
        if (hash) EngFree(hash, 0, ENG_FN);
        if (!uploaded)
        {
            // The account already exists at this point, so a failed photo does not stop the
            // registration. FinishRegistration is left to the popup's callback, and the return
            // below keeps it from running twice.
            m_mwinp->PopupErrorCB(
                nullptr, "Your registration was successfull, but your photo could not be uploaded.",
                [](MWin*, char, void* user)
                {
                    if (user) static_cast<AccRegCC*>(user)->FinishRegistration();
                },
                this);
            return;
        }
    }
    FinishRegistration();
}

// Sets up the local player from the new account and then empties the form. It may run long after
// CreateCB, from the photo popup, so it reads country, name, password and photo again from the
// form, which must not be cleared before.
bool AccRegCC::FinishRegistration()
{
    const char* code = SelectedCountryCode();
    if (!code && m_game && m_game->GetUserInfo(1)) code = m_game->GetUserInfo()->CountryCode;
    char* hash = Account_GetPasswordHashFromPassword(m_password);
    // Without a game this is false and the player is told that the setup failed. The entries are
    // cleared even then, because the account itself has been made.
    const bool ok =
        m_game && UserCreateOrUpdateUserFromNetworkAccount(m_game, m_user_name, m_player_name, ACCOUNT_TYPE_OWN, hash,
                                                           nullptr, m_email, code, m_photo_path, 0);
    if (hash) EngFree(hash, 0, ENG_FN);
    if (!ok && m_mwinp)
        m_mwinp->PopupError("Your registration was successfull, but your player could not be setup for the game.");
    // The account is made: the form keeps neither the player nor the entries
    // for whoever registers next.
    m_player_name[0] = 0;
    m_email[0] = 0;
    m_user_name[0] = 0;
    memset(m_password, 0, sizeof(m_password));
    SetPhotoPath(nullptr);
    m_fields_owned = false;
    return ok;
}

// ---------------------------------------------------------------- changes

bool AccRegCC::ChangeCB(bool query_only)
{
    // Photo and country are sent one after the other, the photo first. With query_only nothing is
    // sent, and the answer says whether Update has work to do. The call makes sense in change mode
    // alone; elsewhere it reports an error.
    if (!m_change_mode)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (!m_photo_path) return Change2CB(query_only);
    if (query_only) return true;
    Account* account = CurrentAccount();
    if (!m_mwinp || !account) return false;
    m_mwinp->PopupShowNow(nullptr, "Updating photo...");
    // A failed upload leaves m_photo_path set, so the choice is still there and Update can be
    // pressed again.
    if (!Account_UploadAvatarToServer(m_user_name, Account_GetAvatarCredential(account->GetDetails()), m_photo_path))
    {
        m_mwinp->PopupError("A problem occurred updating your photo.");
        return false;
    }
    // The user must take the file before the path is cleared. With the path gone, LoadPhotoTexture
    // turns to the account's stored picture and UpdateButtons looks at the country alone.
    PlayersView(m_game)->GetUser()->UpdatePhotoFromFile(m_photo_path);
    SetPhotoPath(nullptr);
    LoadPhotoTexture();
    UpdateButtons();
    // The country waits until this message is closed, so that its own popup does not replace it.
    // The true returned here therefore speaks for the photo only.
    m_mwinp->PopupMessageCB(
        nullptr, "Your photo has been updated.",
        [](MWin*, char, void* user)
        {
            if (user) static_cast<AccRegCC*>(user)->Change2CB(false);
        },
        this);
    return true;
}

bool AccRegCC::Change2CB(bool query_only)
{
    Account* account = CurrentAccount();
    if (!m_change_mode || !account)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* code = SelectedCountryCode();
    // False means nothing to send: no code, or the code the account already has. In the query this
    // closes Update, and after a photo it ends the change quietly.
    if (!code || !strcmp(code, account->GetCountryCode())) return false;
    if (query_only) return true;
    char chosen[ACCOUNT_COUNTRY_CODE_SIZE];
    EngSafeStrcpy(chosen, code, sizeof(chosen));
    if (!Account_UpdateCountryCodeOnServer(m_user_name, chosen, Account_GetAvatarCredential(account->GetDetails())))
    {
        if (m_mwinp) m_mwinp->PopupError("A problem occurred updating your country.");
        return false;
    }
    // The local record follows only after the server has accepted the country, so a failed request
    // leaves the two in agreement. UpdateButtons then compares the list with the changed record.
    PlayersView(m_game)->GetUser()->UpdateCountryCode(chosen);
    UpdateButtons();
    if (m_mwinp) m_mwinp->PopupMessageTitled("Country", "Your country has been updated.");
    return true;
}

// The popup fills m_new_email after this method has returned, so the buffer is a member and not a
// local. The options are set before the popup opens, and the 3 is the input type the email field
// uses as well.
void AccRegCC::EmailChangeCB()
{
    if (!m_mwinp) return;
    m_new_email[0] = 0;
    m_mwinp->PopupGetTextSetOptions(3, 0, 0);
    m_mwinp->PopupGetText(nullptr, "Enter your new email address:", m_new_email, sizeof(m_new_email),
                          Thunk<&AccRegCC::AfterNewEmailEnteredCB>, this);
}

void AccRegCC::AfterNewEmailEnteredCB(char result)
{
    if (result != 1) return;
    DebugNote("[%s]", m_new_email);
    // An empty or unchanged address ends here without a message; CheckEmail shows its own for one
    // that is malformed, taken or impossible to check.
    if (!m_new_email[0] || !strcmp(m_new_email, m_email) || !CheckEmail(m_new_email)) return;
    Account* account = CurrentAccount();
    if (!Account_ChangeEmailAddress(m_mwinp, m_user_name, m_email, m_new_email,
                                    Account_GetAvatarCredential(account ? account->GetDetails() : nullptr)))
        return;
    // m_email keeps the old address on purpose: the change is completed through the email just
    // sent, not by this request.
    m_new_email[0] = 0;
    if (m_mwinp)
        m_mwinp->PopupMessage("An email has been sent to your new email address.\n\nFollow the instructions in the "
                              "email to change your email address.\n\nIf you do not receive the email soon, check your "
                              "Spam, Junk or Bulk mail folders.");
}

// The first of three linked steps: this warning, then the entry of the name, then the request to
// the server. Cancelling either popup ends the chain with nothing changed.
void AccRegCC::UserNameChangeCB()
{
    if (!m_change_mode || !m_mwinp) return;
    m_mwinp->PopupOkCancel(nullptr, "You can only do this once.\n\nContinue?",
                           Thunk<&AccRegCC::AfterUserNameChangePopupCB>, this);
}

void AccRegCC::AfterUserNameChangePopupCB(char result)
{
    if (result != 1 || !m_mwinp) return;
    m_new_user_name[0] = 0;
    m_mwinp->PopupGetTextSetOptions(0, 0, 1);
    m_mwinp->PopupGetText(nullptr, "Enter your desired user name:", m_new_user_name, sizeof(m_new_user_name),
                          Thunk<&AccRegCC::AfterNewUserNameEnteredCB>, this);
}

void AccRegCC::AfterNewUserNameEnteredCB(char result)
{
    if (result != 1 || !m_new_user_name[0] || !strcmp(m_new_user_name, m_user_name)) return;
    // A name the service would refuse is not sent.
    if (!Account_IsTextAllowed(m_new_user_name))
    {
        if (m_mwinp) m_mwinp->PopupError(UserNameRefusal(m_new_user_name).c_str());
        return;
    }
    Account* account = CurrentAccount();
    if (!Account_UpdateUserNameOnServer(m_mwinp, m_user_name, m_new_user_name,
                                        Account_GetAvatarCredential(account ? account->GetDetails() : nullptr)))
        return;
    // From here on the server knows the account by the new name, so the buffer used in later
    // requests and the text of the field are changed together.
    EngSafeStrcpy(m_user_name, m_new_user_name, sizeof(m_user_name));
    if (MWinButton* name = GetButton(ACCREG_USER_NAME)) name->SetText(m_user_name);
    // UpdateButtons only shows or hides the Change buttons and does not activate them, so it does
    // not undo this.
    if (MWinButton* change = GetButton(ACCREG_USER_NAME_CHANGE)) change->Deactivate();
    m_new_user_name[0] = 0;
    // Removed only after the server has accepted the name; the player signs in again under the new
    // one, as the message says.
    if (AccountIsSetUp()) CurrentAccount()->RemoveFromComputer();
    if (m_mwinp)
        m_mwinp->PopupMessageCB(
            nullptr,
            "Your username has been updated.\n\nYou will need to connect again to your "
            "account.",
            [](MWin*, char, void* user)
            {
                AccRegCC* screen = static_cast<AccRegCC*>(user);
                if (!screen || !screen->GetScreens()) return;
                screen->GetScreens()->GoBack();
                screen->GetScreens()->GoBack();
            },
            this);
}

// The password is not changed in the game: the player is sent to a web page, and only after a yes.
// What the field held is wiped first.
void AccRegCC::PasswordChangeCB()
{
    if (!m_change_mode || !m_mwinp) return;
    memset(m_password, 0, sizeof(m_password));
    m_mwinp->PopupYesNo(
        nullptr, "You need to go online to change your password.\n\nContinue?",
        [](MWin* mwin, char result, void*)
        {
            if (result == 1) VariousGoOnlineToWebSitePage(mwin, nullptr, "network", 0, 0, 1, 0);
        },
        this);
}

// ---------------------------------------------------------------- leaving

void AccRegCC::BackCB()
{
    // Must come before Reset, which deletes the texture without telling the picture button. Once
    // this has run the pointer is null and the delete in Reset has nothing to do.
    DestroyPhotoGraphics();
    Reset();
    if (m_screens) m_screens->GoBack();
}

// Returns the screen to registration without a player and frees what it owns. Email, user name and
// m_fields_owned stay, so the same player can find the entries again; the password is wiped by
// StartingCB or the destructor. No button is touched, which lets the destructor call it.
void AccRegCC::Reset()
{
    m_change_mode = false;
    m_player_name[0] = 0;
    m_photo_step = 0;
    delete m_chooser;
    m_chooser = nullptr;
    SetPhotoPath(nullptr);
    delete m_photo_texture;
    m_photo_texture = nullptr;
}
