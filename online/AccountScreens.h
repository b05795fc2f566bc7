#pragma once
// The screens of the player's network account: the account choice ('aNSL'),
// the registration and account changes ('aARG'), the sign-in ('aLGN'), the
// Facebook and Google sign-ins ('aFBK', 'aGOG'), the profile ('aPRO') and the
// rankings ('aRNK'). The application's screen registry owns the group,
// registers it once and passes the graphics events on.
#include "AccountRecord.h"
#include "ScreenLayouts.h"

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
    int m_focus_step = 0;
    char m_player_name[ACCOUNT_USER_NAME_SIZE] = "";
    char m_name_or_email[ACCOUNT_EMAIL_SIZE] = "";
    char m_password[ACCLOGIN_PASSWORD_SIZE] = "";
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

// ---------------------------------------------------------------- screens still to come

// A screen whose page comes later: a note and a way back.
#define ACCOUNT_PENDING_SCREEN(Name)                                                                                 \
    class Name##CollectionController : public EmptyPageController                                                    \
    {                                                                                                                \
      public:                                                                                                        \
        Name##CollectionController();                                                                                \
        char AddToScreens(MWinScreens* screens, EngUInt32 id);                                                       \
    };                                                                                                               \
    class Name##CC : public Name##CollectionController                                                               \
    {                                                                                                                \
    }

ACCOUNT_PENDING_SCREEN(AccReg);
ACCOUNT_PENDING_SCREEN(AccFacebook);
ACCOUNT_PENDING_SCREEN(AccGoogle);
ACCOUNT_PENDING_SCREEN(AccProfile);
ACCOUNT_PENDING_SCREEN(AccRankings);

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
    AccProfileCC* GetProfileCC() { return &m_profile; }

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
