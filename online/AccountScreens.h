#pragma once
// The screens of the player's network account: the account choice ('aNSL'),
// the registration and account changes ('aARG'), the sign-in ('aLGN'), the
// Facebook and Google sign-ins ('aFBK', 'aGOG'), the profile ('aPRO') and the
// rankings ('aRNK'). The application's screen registry owns the group,
// registers it once and passes the graphics events on.
#include "AccSocialScreens.h"
#include "AccountRankingsScreen.h"
#include "AccountRecord.h"
#include "ScreenLayouts.h"

class Account;

class MWinScreens;

#define ACCOUNT_SCREEN_NEW_SELECT ENG_FOURCC('a', 'N', 'S', 'L')
#define ACCOUNT_SCREEN_REGISTER ENG_FOURCC('a', 'A', 'R', 'G')
#define ACCOUNT_SCREEN_LOGIN ENG_FOURCC('a', 'L', 'G', 'N')
#define ACCOUNT_SCREEN_FACEBOOK ENG_FOURCC('a', 'F', 'B', 'K')
#define ACCOUNT_SCREEN_GOOGLE ENG_FOURCC('a', 'G', 'O', 'G')
#define ACCOUNT_SCREEN_PROFILE ENG_FOURCC('a', 'P', 'R', 'O')
#define ACCOUNT_SCREEN_RANKINGS ENG_FOURCC('a', 'R', 'N', 'K')
// The player screens the account screens lead to.
#define ACCOUNT_SCREEN_USERS ENG_FOURCC('u', 'U', 'S', 'R')
#define ACCOUNT_SCREEN_NEW_USER ENG_FOURCC('u', 'N', 'E', 'W')

// ---------------------------------------------------------------- account choice

enum AccNewSelMember
{
    ACCNEWSEL_TITLE_PIC,
    ACCNEWSEL_CREATE,
    ACCNEWSEL_LOGIN,
    ACCNEWSEL_LOGIN_FACEBOOK,
    ACCNEWSEL_LOGIN_GOOGLE,
    ACCNEWSEL_CREATE_LOCAL,
    ACCNEWSEL_BACK,
    ACCNEWSEL_NUM_MEMBERS
};

class AccNewSelCollectionController : public ScreenPointers<ACCNEWSEL_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccNewSelCollectionController();
    static const _ScreenDef* GetDef();
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccNewSelCC : public AccNewSelCollectionController
{
  public:
    // A non-empty parameter names the local player to connect; "" forgets
    // the name, null keeps it.
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    const char* GetPlayerName() const { return m_player_name; }

  private:
    void Back();
    char m_player_name[ACCOUNT_USER_NAME_SIZE] = "";
};

// ---------------------------------------------------------------- sign-in

enum AccLoginMember
{
    ACCLOGIN_BG,
    ACCLOGIN_NAME_OR_EMAIL_TEXT,
    ACCLOGIN_NAME_OR_EMAIL,
    ACCLOGIN_PASSWORD_TEXT,
    ACCLOGIN_PASSWORD,
    ACCLOGIN_LOGIN,
    ACCLOGIN_FORGOT,
    ACCLOGIN_NUM_MEMBERS
};

#define ACCLOGIN_PASSWORD_SIZE 30

class AccLoginCollectionController : public ScreenPointers<ACCLOGIN_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccLoginCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccLoginCC : public AccLoginCollectionController
{
  public:
    ~AccLoginCC() override;
    // A valid e-mail address fills the name-or-e-mail field, any other
    // non-empty text names the local player to connect.
    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    bool CheckNameOrEmail();
    bool CheckPassword();
    void LoginCB();
    int GetFocusStep() const { return m_focus_step; }
    const char* GetPlayerName() const { return m_player_name; }
    char* GetNameOrEmail() { return m_name_or_email; }
    char* GetPassword() { return m_password; }

  private:
    void ShowProblem(const char* text);
    // The focus steps' start of a field's editing, never while the player
    // edits another field.
    void StartEditing(int member);
    int m_focus_step = 0;
    // The password's editing was ended by Return, not by a click: only then
    // is the pointer led on to Sign in.
    bool m_password_returned = false;
    char m_player_name[ACCOUNT_USER_NAME_SIZE] = "";
    char m_name_or_email[ACCOUNT_EMAIL_SIZE] = "";
    char m_password[ACCLOGIN_PASSWORD_SIZE] = "";
    // The player the typed name or e-mail belongs to; none after a sign-in.
    bool m_fields_owned = false;
    char m_fields_player[ACCOUNT_USER_NAME_SIZE] = "";
};

// What is wrong with a typed name or e-mail address, or a password; null
// when nothing is.
const char* AccLoginCC_NameOrEmailProblem(const char* text);
const char* AccLoginCC_PasswordProblem(const char* text);

// The end of every sign-in: the account's details from the server, its avatar
// into a temporary file, and the local player created or updated from them.
// progress_kind 0: the caller showed the first two numbered progress texts.
bool AccLoginCC_Login(GameRegistry* game, MWin* mwin, const char* player_name, _AccountType type,
                      const char* name_or_email, const char* password, const char* social_id,
                      const char* picture_address, char verified, int progress_kind);

// ---------------------------------------------------------------- registration and account changes

enum AccRegMember
{
    ACCREG_LOGIN_BG,
    ACCREG_EMAIL_TEXT,
    ACCREG_EMAIL,
    ACCREG_EMAIL_CHANGE,
    ACCREG_USER_NAME_TEXT,
    ACCREG_USER_NAME,
    ACCREG_USER_NAME_CHANGE,
    ACCREG_PASSWORD_TEXT,
    ACCREG_PASSWORD,
    ACCREG_PASSWORD_CHANGE,
    ACCREG_COUNTRY_TEXT,
    ACCREG_COUNTRY,
    ACCREG_PHOTO_TEXT,
    ACCREG_PIC_SHOW_TYPE,
    ACCREG_PHOTO_INFO,
    ACCREG_PHOTO,
    ACCREG_PHOTO_PIC,
    ACCREG_CREATE,
    ACCREG_NUM_MEMBERS
};

// The parameter that opens the screen on the signed-in account.
#define ACCREG_CHANGE_PARAMETER "_^_Change_#_"
#define ACCREG_PASSWORD_SIZE 30

class EngPictureChooser;
class EngTexture;

class AccRegCollectionController : public ScreenPointers<ACCREG_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccRegCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccRegCC : public AccRegCollectionController
{
  public:
    ~AccRegCC() override;
    // ACCREG_CHANGE_PARAMETER: change mode on the current account; another
    // non-empty text: registration for that local player; null or "": the
    // mode and player of the last visit.
    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    void ShowPhoto(bool clear);
    void LoadPhotoTexture();
    void DestroyPhotoGraphics();
    void PicShowTypeCB(_MWinButtonCallbackInfo* info);
    bool CheckEmail(const char* text);
    bool CheckUserName();
    bool CheckPassword();
    void EmailInUsePopup();
    void AfterEmailInUsePopupCB(char result);
    void CreateCB();
    bool FinishRegistration();
    // Query only: whether a change is pending; otherwise the photo is
    // uploaded first, and the country follows when its popup is closed.
    bool ChangeCB(bool query_only);
    bool Change2CB(bool query_only);
    void EmailChangeCB();
    void AfterNewEmailEnteredCB(char result);
    void UserNameChangeCB();
    void AfterUserNameChangePopupCB(char result);
    void AfterNewUserNameEnteredCB(char result);
    void PasswordChangeCB();
    void BackCB();
    void Reset();

    bool IsChangeMode() const { return m_change_mode; }
    int GetFocusStep() const { return m_focus_step; }
    int GetPhotoStep() const { return m_photo_step; }
    const char* GetPlayerName() const { return m_player_name; }
    const char* GetPhotoPath() const { return m_photo_path; }
    EngPictureChooser* GetPictureChooser() const { return m_chooser; }
    EngTexture* GetPhotoTexture() const { return m_photo_texture; }
    char* GetEmail() { return m_email; }
    char* GetUserName() { return m_user_name; }
    char* GetPassword() { return m_password; }
    char* GetNewEmail() { return m_new_email; }
    char* GetNewUserName() { return m_new_user_name; }

  private:
    Account* CurrentAccount();
    bool AccountIsSetUp();
    const char* SelectedCountryCode();
    void SetPhotoPath(const char* path);
    void ShowProblem(const char* text, double seconds);
    void StartEditing(int member);
    // The focus steps' move of the edit to the next field, or to the field the
    // player clicked when the last edit ended: never away from a field the
    // player is editing.
    void MoveEditTo(int member);
    // The fields as the form's player's own record has them: what was typed
    // for another player goes.
    void StartFieldsFor(const char* player);
    static void CountryFlagCB(MWinButton* button, const _Dimension* drawn, _MWinTextureState state, int user,
                              int value);

    int m_focus_step = 0;
    bool m_change_mode = false;
    char m_player_name[ACCOUNT_USER_NAME_SIZE] = "";
    char m_user_name[ACCOUNT_USER_NAME_SIZE] = "";
    char m_new_user_name[ACCOUNT_USER_NAME_SIZE] = "";
    char m_password[ACCREG_PASSWORD_SIZE] = "";
    char m_email[ACCOUNT_EMAIL_SIZE] = "";
    char m_new_email[ACCOUNT_EMAIL_SIZE] = "";
    // The player the typed fields belong to; none once a registration is
    // done or the fields showed the signed-in account.
    bool m_fields_owned = false;
    char m_fields_player[ACCOUNT_USER_NAME_SIZE] = "";
    // The form's text edit the player clicked while another one was being
    // edited (that click only ended the editing); -1 when none.
    int m_clicked_member = -1;
    EngUInt8 m_photo_step = 0;
    char* m_photo_path = nullptr;
    EngPictureChooser* m_chooser = nullptr;
    EngTexture* m_photo_texture = nullptr;
};

// ---------------------------------------------------------------- profile

enum AccProfileMember
{
    ACCPRO_PROFILE_BG,
    ACCPRO_INFO,
    ACCPRO_AVATAR,
    ACCPRO_CHANGE,
    ACCPRO_VERIFY,
    ACCPRO_DISCONNECT,
    ACCPRO_GAMES_BG,
    ACCPRO_GAMES,
    ACCPRO_RANKING_BG,
    ACCPRO_RANKINGS,
    ACCPRO_RANKINGS_INFO,
    ACCPRO_RANKINGS_UPDATE,
    ACCPRO_NUM_MEMBERS
};

class MWinTabPanel;

class AccProfileCollectionController : public ScreenPointers<ACCPRO_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    AccProfileCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
    char AddToScreens(MWinScreens* screens, EngUInt32 id);
};

class AccProfileCC : public AccProfileCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateScreen();
    void ChangeCB();
    void VerifyCB();
    void AfterVerifyPopupCB(char result);
    void DisconnectCB();
    void AfterDisconnectPopupCB(char result);
    void UpdateRankingsCB();
    void BackCB();

    static const char* FillInfoCB(int row, int column, MWinTabPanel* panel);
    static const _ColourRGBA* GetInfoTextColourCB(int row, int column, MWinTabPanel* panel);
    static const char* FillRankingsCB(int row, int column, MWinTabPanel* panel);
    static const _ColourRGBA* GetRankingsTextColourCB(int row, int column, MWinTabPanel* panel);
    static const char* FillGamesCB(int row, int column, MWinTabPanel* panel);
    static const _ColourRGBA* GetGamesTextColourCB(int row, int column, MWinTabPanel* panel);

    // A stored "year-month-day" as the screen writes it: day/month (month
    // first for the US) in this year, with the year modulo 1000 otherwise;
    // any other text unchanged.
    static void FormatDate(const char* stored, int this_year, bool month_first, char* out, int size);
    const char* GetEmailShown() const { return m_email_shown; }
    bool WasInformationRefreshed() const { return m_info_refreshed; }
    // For the layouts other than Normal: the widest e-mail shown whole.
    static int EmailLimitForLayout(int layout);

  private:
    static AccProfileCC* FromPanel(MWinTabPanel* panel);
    bool Ready(MWinTabPanel* panel, bool need_setup);
    bool IsSetUp() const;
    int RatedGameType();
    const char* Format(const char* format, ...);

    Account* m_account = nullptr;
    _AccountDetails* m_details = nullptr;
    _AccountRating* m_rating = nullptr;
    bool m_info_refreshed = false;
    char m_text[48] = "";
    char m_email_shown[103] = "";
    int m_this_year = 0;
    bool m_month_first = false;
};

// The levels explained, with a way to the web site's rankings page.
void AccProfileCC_RankingsInfoCB(MWin* mwin);
void AccProfileCC_AfterRankingsInfoPopupCB(MWin* mwin, char result);

// ---------------------------------------------------------------- the group

class AccountScreens
{
  public:
    // A fatal internal error without a registry.
    explicit AccountScreens(MWinScreens* screens);
    ~AccountScreens();
    AccountScreens(const AccountScreens&) = delete;
    AccountScreens& operator=(const AccountScreens&) = delete;

    // Registers all seven screens, each attempted; true when all were.
    bool AddAllToScreens(MWinScreens* screens);
    bool GraphicsCreated();
    void GraphicsDestroyed();
    void ClearPointers();

    AccNewSelCC* GetNewSelCC() { return &m_new_sel; }
    AccRegCC* GetRegCC() { return &m_reg; }
    AccLoginCC* GetLoginCC() { return &m_login; }
    AccFacebookCC* GetFacebookCC() { return &m_facebook; }
    AccGoogleCC* GetGoogleCC() { return &m_google; }
    AccProfileCC* GetProfileCC() { return &m_profile; }
    AccRankingsCC* GetRankingsCC() { return &m_rankings; }

  private:
    MWinScreens* m_screens;
    AccNewSelCC m_new_sel;
    AccRegCC m_reg;
    AccLoginCC m_login;
    AccFacebookCC m_facebook;
    AccGoogleCC m_google;
    AccProfileCC m_profile;
    AccRankingsCC m_rankings;
};
