/*
 * Signs a player in through Facebook or Google and turns the result into a game account. Each
 * controller is both the screen and the sign-in: the shared class runs the stages, and the
 * controller supplies the calls that reach its site. Tick starts the site's client, waits for its
 * callback, collects identifier, name and email, and hands them to SetupAccount. That registers a
 * new account if the email is free, and otherwise logs in to the existing one. When a message has
 * to be read first, m_done keeps the screen open until the popup is gone.
 */
#include "AccSocialScreens.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Account.h"
#include "AccountAvatar.h"
#include "AccountScreens.h"
#include "Country.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UsersControl.h"

namespace
{
// Fills in the values that the plain rows share. The status row is written out in full because it
// differs in them, with 0.9 where the macro has 0.7.
#define SOCIAL_ROW(member, id, kind, texbut, caption, x, y, w, h, r, g, b, sx)                                         \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", r, g, b, 0.7f, sx, 1, 1, 0, 0, 0, 0, 0, 0, nullptr      \
    }

// clang-format off
const _ScreenRow k_social_rows[] = {
    SOCIAL_ROW(ACCSOCIAL_TITLE_PIC, "TitlePic", MWIN_BUTTON_PUSH, "Back2", "", 170, 10, 300, 90, 0, 0, 0, 0.7f),
    // Dark lettering: the plate behind the status is light.
    {ACCSOCIAL_STATUS, "Status", MWIN_BUTTON_STATIC, "Back2", "Status", 112.5f, 255, 415, 35, "Main", 0.1f, 0.12f,
     0.1f, 0.9f, 1.1f, 1.2f, 1, 0, 0, 0, 0, 0, 0, nullptr},
    SOCIAL_ROW(ACCSOCIAL_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 535, 430, 90, 35, 1, 1, 1, 1),
};
// clang-format on
const _ScreenTable k_social_normal = {
    0, 0, 640, 480, k_social_rows, (int)(sizeof(k_social_rows) / sizeof(k_social_rows[0]))};
// Differs from the Google definition in its name only: both use the same table for three of the
// five layouts and leave the other two null.
const _ScreenDef k_facebook_def = {"AccFacebook",
                                   "MainWin",
                                   0,
                                   "MWIN_TEXBUT_NONE",
                                   "MWIN_TEXBUT_NONE",
                                   "",
                                   {&k_social_normal, nullptr, nullptr, &k_social_normal, &k_social_normal},
                                   ACCSOCIAL_NUM_MEMBERS};
const _ScreenDef k_google_def = {"AccGoogle",
                                 "MainWin",
                                 0,
                                 "MWIN_TEXBUT_NONE",
                                 "MWIN_TEXBUT_NONE",
                                 "",
                                 {&k_social_normal, nullptr, nullptr, &k_social_normal, &k_social_normal},
                                 ACCSOCIAL_NUM_MEMBERS};

char Register(ScreenLayoutController* controller, MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    controller->SetScreensVar(screens);
    return screens->AddScreen(id, controller);
}

// Copies at most limit characters, so a limit of 3 turns "abcdef" into "abc" in four bytes. Null
// text gives an empty copy, and a null result means that memory ran out. The caller owns the copy
// and releases it with FreeText.
char* NewText(const char* text, size_t limit)
{
    const size_t length = strnlen(text ? text : "", limit);
    char* copy = (char*)EngMalloc((EngUInt32)length + 1, ENG_FN, 0);
    if (!copy) return nullptr;
    memcpy(copy, text ? text : "", length);
    copy[length] = 0;
    return copy;
}

// Takes the pointer by reference and nulls it, so the destructor can run after ClearWorkingState
// without freeing anything twice.
void FreeText(char*& text)
{
    if (text) EngFree(text, 0, ENG_FN);
    text = nullptr;
}

void ShowError(MWin* mwin, const char* title, const char* text)
{
    DebugNote("Sign-in> %s", text);
    if (!mwin) return;
    // A progress popup may still be up from SetupAccount, so it is closed before the timed error
    // takes its place. The note is written even without a window.
    if (mwin->IsPopupOn()) mwin->PopupTurnOff();
    mwin->PopupSetErrorColour();
    mwin->PopupShowForTime(title, text, 2.0, 0);
}

// The server knows the account by the social identifier with its site's
// prefix; the player's record adds the prefix itself.
const char* SiteIdOf(const char* social_id)
{
    // Drops two characters by position without looking at them, so "F_123" gives "123". Every
    // site's prefix must therefore be two characters long; an identifier of two or fewer is
    // returned whole.
    return strlen(social_id) > 2 ? social_id + 2 : social_id;
}

const char* CommonError()
{
    return EngLanguagesGetStringOrDefault("Common_Error", "Error");
}

// The sign-ins fetch the sites' pictures for the avatar steps of the account
// requests too.
void InstallPictureFetchers()
{
    // Starts from the set already installed and replaces two entries, so the other fetchers stay.
    // Both controllers call this, and a second call installs the same functions again.
    AccountPictureFetchers fetchers = *Account_GetPictureFetchers();
    fetchers.facebook = FacebookDownloadUsersPictureToFile;
    fetchers.google = GPlus_DownloadUsersPictureToFile;
    Account_SetPictureFetchers(&fetchers);
}
} // namespace

AccFacebookCollectionController::AccFacebookCollectionController()
    : ScreenLayoutController(&k_facebook_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
const _ScreenDef* AccFacebookCollectionController::GetDef()
{
    return &k_facebook_def;
}
char AccFacebookCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    return Register(this, screens, id);
}

AccGoogleCollectionController::AccGoogleCollectionController()
    : ScreenLayoutController(&k_google_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
const _ScreenDef* AccGoogleCollectionController::GetDef()
{
    return &k_google_def;
}
char AccGoogleCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    return Register(this, screens, id);
}

// ---------------------------------------------------------------- what both share

AccSocialSignIn::AccSocialSignIn(ScreenLayoutController* screen, _AccountType type, const char* id_prefix,
                                 const char* connecting_text, const char* temporary_picture)
    : m_screen(screen), m_type(type), m_id_prefix(id_prefix), m_connecting_text(connecting_text),
      m_temporary_picture(temporary_picture)
{
}

// Frees the texts only. ResetSite is implemented by the derived controllers, whose part is already
// gone when this runs, so ClearWorkingState cannot be used here.
AccSocialSignIn::~AccSocialSignIn()
{
    FreeText(m_social_id);
    FreeText(m_user_name);
    FreeText(m_email);
    FreeText(m_picture_path);
}

const char* AccSocialSignIn::GetStatusText() const
{
    switch (m_stage)
    {
    case 0:
        return "Please wait...";
    case 1:
        return m_connecting_text;
    case 2:
        return "Connected OK.";
    case 3:
        return "Setting up account...";
    case 4:
        return "Disconnected.";
    default:
        return "An error occurred.";
    }
}

void AccSocialSignIn::UpdateStatus()
{
    if (MWinButton* status = m_screen->GetButton(ACCSOCIAL_STATUS)) status->SetText(GetStatusText());
}

void AccSocialSignIn::Starting(void* parameter)
{
    const char* name = (const char*)parameter;
    // A null parameter leaves the earlier name in place. SetupAccount relies on this when it calls
    // StartingCB(nullptr) to bring the screen back after a failure.
    if (name) EngSafeStrcpy(m_player_name, name, sizeof(m_player_name));
    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(m_screen->GetButton(ACCSOCIAL_TITLE_PIC), 0);
    if (MWinButton* back = m_screen->GetButton(ACCSOCIAL_BACK)) back->SetEscapeButtonForParentWindow();
    UpdateStatus();
}

// Brings the sign-in back to stage 0, whatever stage it had reached. The player name and m_done
// are left alone, since Close still needs the name to choose the next screen.
void AccSocialSignIn::ClearWorkingState()
{
    UsersControlDestroyGraphics();
    ResetSite();
    FreeText(m_social_id);
    FreeText(m_user_name);
    FreeText(m_email);
    if (m_picture_path)
    {
        // The file goes before the path is freed, as nothing else remembers where it is.
        if (EngFileExists(m_picture_path, 0)) EngFileDelete(m_picture_path, 0);
        FreeText(m_picture_path);
    }
    m_stage = 0;
}

void AccSocialSignIn::Close()
{
    ClearWorkingState();
    MWinScreens* screens = m_screen->GetScreens();
    GameRegistry* game = m_screen->GetGame();
    if (!screens) return;
    // Goes back only if the screen was opened without a player name and a user is loaded. Opened
    // for a named player, or with nobody loaded, it leads to the list of users.
    if (!m_player_name[0] && game && game->IsUserLoaded())
        screens->GoBack();
    else
        screens->GotoScreen(ACCOUNT_SCREEN_USERS, nullptr);
}

void AccSocialSignIn::DetailsArrived()
{
    // The site's callback counts only while the sign-in is waiting for it. One that comes late,
    // after Close has set the stage to 0, is noted and dropped.
    if (m_stage != 1)
    {
        DebugNote("Not connecting [%d]", m_stage);
        return;
    }
    m_stage = 2;
    UpdateStatus();
}

void AccSocialSignIn::SetStageAndDetails(int stage, const char* social_id, const char* user_name, const char* email)
{
    m_stage = stage;
    // The old texts are freed before the new ones are copied, so the arguments must not point into
    // them. A null argument leaves its member null.
    FreeText(m_social_id);
    FreeText(m_user_name);
    FreeText(m_email);
    m_social_id = social_id ? NewText(social_id, ACCSOCIAL_SOCIAL_ID_SIZE - 1) : nullptr;
    m_user_name = user_name ? NewText(user_name, ACCOUNT_USER_NAME_SIZE - 1) : nullptr;
    m_email = email ? NewText(email, ACCOUNT_EMAIL_SIZE - 1) : nullptr;
}

void AccSocialSignIn::Tick()
{
    MWin* mwin = m_screen->GetMWin();
    if (m_done)
    {
        // While the popup is up the site is not ticked and no stage advances. Without a window
        // there is nothing to wait for, and the screen closes on this tick.
        if (mwin && mwin->IsPopupOn()) return;
        m_done = false;
        Close();
        return;
    }
    // Ticked before the stage is looked at: if the callback arrives inside this call, the switch
    // already sees stage 2 and uses the details in the same tick.
    const int result = TickSite();
    switch (m_stage)
    {
    case 0:
        // Set before StartSite, because DetailsArrived ignores a callback at any other stage, even
        // one made from within that call.
        m_stage = 1;
        UpdateStatus();
        if (!StartSite())
        {
            ShowError(mwin, "Sorry", "Could not load in-game browser");
            m_done = true;
        }
        break;
    case 1:
        // The site's result matters only at this stage: 0 and 2 end the wait and close the screen,
        // and any other value keeps waiting.
        if (result == 0 || result == 2) Close();
        break;
    case 2:
    {
        const char* id = SiteId();
        const char* name = SiteName();
        const char* email = SiteEmail();
        // Null has to be ruled out before the strings are built from these pointers. One missing
        // or empty detail is enough to give up.
        if (!id || !id[0] || !name || !name[0] || !email || !email[0])
        {
            DebugError(ENG_FN, "Could not get details.");
            ShowError(mwin, CommonError(), "Connection not setup.");
            Close();
            break;
        }
        const std::string social_id = std::string(m_id_prefix) + id;
        // The prefix counts towards the 19 characters, which leaves 17 for the site's own
        // identifier. The temporary strings last until the call returns, and by then the copies
        // have been made.
        SetStageAndDetails(3, social_id.substr(0, 19).c_str(), std::string(name).substr(0, 19).c_str(),
                           std::string(email).substr(0, 99).c_str());
        UpdateStatus();
        // False means that the screen can close now. True means that SetupAccount has already
        // cleaned up, or has set m_done so that later ticks close it.
        if (!SetupAccount()) Close();
        break;
    }
    default:
        break;
    }
}

void AccSocialSignIn::MakeCandidateName(const char* name, int number, char* out, int size)
{
    // Keeps 16 characters to leave room for the number: "ABCDEFGHIJKLMNOPQRST" with 2 becomes
    // "ABCDEFGHIJKLMNOP 2". Any number up to 99 gives at most 19 characters, and snprintf cuts
    // whatever exceeds size.
    char first[17];
    EngSafeStrcpy(first, name ? name : "", sizeof(first));
    snprintf(out, (size_t)size, "%s %d", first, number);
}

// Runs the whole exchange with the server inside one tick and shows its progress in popups. An
// answer of false leaves the closing to Tick.
bool AccSocialSignIn::SetupAccount()
{
    MWin* mwin = m_screen->GetMWin();
    GameRegistry* game = m_screen->GetGame();
    // The texts are checked as well as the stage, since a copy that found no memory is null even
    // at stage 3.
    if (m_stage != 3 || !m_social_id || !m_user_name || !m_email)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (Facebook_IsRelayEmail(m_email))
    {
        // The site's relay address reaches the player only through the site.
        ShowError(mwin, nullptr, "An invalid email was returned");
        return false;
    }
    if (mwin) mwin->PopupShowNow(nullptr, "Connecting to server...");
    const char* country = CountryGetLocalCountryCode();
    // Nonzero means that no account uses the email, so a new one is registered. Zero leads past
    // this block to the existing account.
    if (Account_IsEmailAvaliable(m_email) != 0)
    {
        if (mwin) mwin->PopupShowNow(nullptr, "Checking with server...");
        char user_name[ACCOUNT_USER_NAME_SIZE];
        EngSafeStrcpy(user_name, m_user_name, sizeof(user_name));
        if (Account_IsUserNameAvaliable(user_name) == 0)
        {
            bool found = false;
            // The plain name was tried above, so the numbers start at 2: if "Sam" is taken, "Sam
            // 2" and "Sam 3" follow, up to 100. The loop stops with the accepted name still in
            // user_name.
            for (int i = 2; i <= 100 && !found; i++)
            {
                if (mwin)
                    mwin->PopupShowNow(nullptr, i % 2 == 0 ? "Checking with server ..." : "Checking with server...");
                MakeCandidateName(m_user_name, i, user_name, sizeof(user_name));
                found = Account_IsUserNameAvaliable(user_name) != 0;
            }
            if (!found)
            {
                ShowError(mwin, CommonError(), "Could not get a username");
                return false;
            }
        }
        // The server gets the identifier with its prefix, while the local record below gets it
        // through SiteIdOf, without the prefix.
        if (!Account_RegisterNewUser(m_type, user_name, nullptr, m_social_id, SitePicture(), m_email, country, nullptr,
                                     mwin, 1))
        {
            // A popup that the registration left open is kept, so its message is not overwritten
            // by this general one.
            if (!mwin || !mwin->IsPopupOn()) ShowError(mwin, "Sorry", "Could not complete registration.");
            return false;
        }
        const char* temporary = PrefFolderGetMainFolderWithFileAppended(m_temporary_picture);
        if (temporary)
        {
            // A picture left by an earlier run would stop the download.
            if (EngFileExists(temporary, 0)) EngFileDelete(temporary, 0);
            // The path is kept only if the download worked. Otherwise it stays null and the player
            // is set up without a picture: a failed download does not undo the registration.
            if (DownloadPicture(temporary)) m_picture_path = NewText(temporary, 4096);
        }
        UsersControlDestroyGraphics();
        const bool ok =
            UserCreateOrUpdateUserFromNetworkAccount(game, user_name, m_player_name, m_type, nullptr,
                                                     SiteIdOf(m_social_id), m_email, country, m_picture_path, 0);
        // The user record has been made by now, so the file has served its purpose whether that
        // worked or not.
        if (m_picture_path && EngFileExists(m_picture_path, 0)) EngFileDelete(m_picture_path, 0);
        if (ok)
        {
            ClearWorkingState();
            return true;
        }
        // Creates the graphics that were destroyed above, so the screen can still be shown behind
        // the error. The account already exists on the server, so the result is true and m_done
        // closes the screen after the popup.
        m_screen->StartingCB(nullptr);
        if (mwin)
            mwin->PopupError("Your registration was successfull, but your player could not be setup for the game.");
        m_done = true;
        return true;
    }
    // The only credential at hand is the site's identifier: the server takes it
    // for an account that already signs in with it, and refuses the others.
    if (!Account_UpdateFacebookOrGoogleIdOnServer(m_email, m_social_id, m_social_id))
    {
        ShowError(mwin, CommonError(), "Could not update data on server (id)");
        return false;
    }
    UsersControlDestroyGraphics();
    if (AccLoginCC_Login(game, mwin, m_player_name, m_type, m_email, nullptr, SiteIdOf(m_social_id), SitePicture(), 1,
                         m_type))
    {
        ClearWorkingState();
        return true;
    }
    // As after a failed player setup, the screen is brought back and closes through m_done, which
    // gives a popup left by the login time to be read.
    m_screen->StartingCB(nullptr);
    m_done = true;
    return true;
}

// ---------------------------------------------------------------- first site

AccFacebookCC::AccFacebookCC()
    : AccSocialSignIn(this, ACCOUNT_TYPE_FACEBOOK, "F_", "Connecting to Facebook...", "FbTemp.jpg"),
      m_facebook("Accounts", nullptr, 0)
{
    InstallPictureFetchers();
}

void AccFacebookCC::StartingCB(void* parameter)
{
    Starting(parameter);
}
void AccFacebookCC::TickCB()
{
    Tick();
}

char AccFacebookCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // The null test matters because GetButton can itself give null, and a null button would then
    // match a missing Back button.
    if (button && button == GetButton(ACCSOCIAL_BACK))
    {
        Close();
        return 1;
    }
    return 0;
}

void AccFacebookCC::FriendsListUpdatedCB(void* user)
{
    // The pointer must be cast back to the type it was passed as. StartSite hands over an
    // AccFacebookCC pointer, and going straight to a base class could give a wrong address.
    if (user) static_cast<AccFacebookCC*>(user)->DetailsArrived();
}

int AccFacebookCC::TickSite()
{
    return m_facebook.Tick();
}
bool AccFacebookCC::StartSite()
{
    return m_facebook.UpdateFriendsList(FriendsListUpdatedCB, this);
}
void AccFacebookCC::ResetSite()
{
    // Reached through ClearWorkingState from any stage, so both calls must cope with a client that
    // has not started a sign-in.
    m_facebook.StopSignIn();
    m_facebook.Reset();
}
const char* AccFacebookCC::SiteId()
{
    return m_facebook.GetUserId();
}
const char* AccFacebookCC::SiteName()
{
    return m_facebook.GetUserNameA(0);
}
const char* AccFacebookCC::SiteEmail()
{
    return m_facebook.GetUserEmail(0);
}
const char* AccFacebookCC::SitePicture()
{
    // No picture address is given for this site, so registration and login both receive null. The
    // picture comes through DownloadPicture, by identifier.
    return nullptr;
}
bool AccFacebookCC::DownloadPicture(const char* path)
{
    // Needs the stored identifier, which exists from stage 3 until ClearWorkingState frees it.
    return m_social_id && FacebookDownloadUsersPictureToFile(m_social_id, 256, 256, path);
}

// ---------------------------------------------------------------- second site

AccGoogleCC::AccGoogleCC()
    : AccSocialSignIn(this, ACCOUNT_TYPE_GOOGLE, "G_", "Connecting to Google...", "GpTemp.jpg"),
      m_gplus("Accounts", nullptr, 0)
{
    InstallPictureFetchers();
}

void AccGoogleCC::StartingCB(void* parameter)
{
    Starting(parameter);
}

void AccGoogleCC::TickCB()
{
    Tick();
}

int AccGoogleCC::TickSite()
{
    const int result = m_gplus.Tick();
    const double now = (double)eng_main_time;
    // Limits the note to one a second: after one at 10.0, a tick at 10.5 is silent and one at 11.0
    // writes again. A negative value means that none was written yet, and a clock that has jumped
    // back starts the count afresh.
    if (m_last_result_note < 0 || now < m_last_result_note || now >= m_last_result_note + 1.0)
    {
        m_last_result_note = now;
        DebugNote("GPlus tick [%d]", result);
    }
    return result;
}

char AccGoogleCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (button && button == GetButton(ACCSOCIAL_BACK))
    {
        Close();
        return 1;
    }
    return 0;
}

void AccGoogleCC::ConnectionCompleteCB(void* user)
{
    // StartSite passed an AccGoogleCC pointer, so it is cast back to exactly that type.
    if (user) static_cast<AccGoogleCC*>(user)->DetailsArrived();
}

bool AccGoogleCC::StartSite()
{
    return m_gplus.ConnectAndGetDetails(ConnectionCompleteCB, this);
}
void AccGoogleCC::ResetSite()
{
    m_gplus.StopSignIn();
    m_gplus.Reset();
}
const char* AccGoogleCC::SiteId()
{
    return m_gplus.GetUserId();
}
const char* AccGoogleCC::SiteName()
{
    return m_gplus.GetUserNameA(0);
}
const char* AccGoogleCC::SiteEmail()
{
    return m_gplus.GetUserEmail(0);
}
const char* AccGoogleCC::SitePicture()
{
    return m_gplus.GetUserImageUrl(0);
}
bool AccGoogleCC::DownloadPicture(const char* path)
{
    // Works from what the client itself holds and not from m_social_id, so it has to run before
    // ResetSite.
    return m_gplus.DownloadUsersPictureToFile(path, 256);
}
