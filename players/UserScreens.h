#pragma once
// The player screens: the group that makes and registers them, the start
// screen 'uUSR' (continue with the last player, set up a new one, load
// another, exit; the last player loads by itself when marked so), the load
// screen's list of players, the new-player screen 'uNEW' and the country
// screen 'mCTY'. A player chosen or made here is handed to the game, which
// leaves the player screens.
#include "Country.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

class MWinScreens;
class UserScreens;

#define USER_SCREEN_SELECT ENG_FOURCC('u', 'S', 'E', 'L')
#define USER_SCREEN_USERS ENG_FOURCC('u', 'U', 'S', 'R')
#define USER_SCREEN_LOAD ENG_FOURCC('u', 'L', 'O', 'D')
#define USER_SCREEN_NEW ENG_FOURCC('u', 'N', 'E', 'W')
#define USER_SCREEN_ACCOUNT_SETUP ENG_FOURCC('a', 'N', 'S', 'L')

#define USER_LIST_NAME_SIZE 25

// ---------------------------------------------------------------------------
// The start screen.

enum _UsersMember
{
    USERS_CONTINUE,
    USERS_NEW,
    USERS_MANAGE,
    USERS_DEVICE,
    USERS_EXIT,
    USERS_TITLEPIC,
    USERS_LOADPROGRESS,
    USERS_ALWAYSLOAD,
    USERS_LANGFLAG,
    USERS_NUM_MEMBERS
};

class UsersCollectionController : private ScreenPointers<USERS_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    UsersCollectionController();
    static const _ScreenDef* GetDef();
};

class UsersCC : public UsersCollectionController
{
  public:
    UsersCC(MWinScreens* screens, UserScreens* group);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void ContinueCB();
    void NewCB();
    void LoadCB();
    void ExitCB();
    // The engine-clock time of the pending automatic load; 0 when none.
    double GetAutoLoadTime() const { return m_auto_load_time; }
    const char* GetLastCountry() const { return m_last_country; }

  private:
    UserScreens* m_group;
    char m_last_country[COUNTRY_CHOSEN_CODE_SIZE] = {};
    double m_auto_load_time = 0;
    char m_always_load = 0;
};

// ---------------------------------------------------------------------------
// The load screen: the list of players. Its page of its own comes later; it
// is registered as a page with a way back meanwhile.

struct _UserListEntry
{
    char name[USER_LIST_NAME_SIZE];
    char country[COUNTRY_CHOSEN_CODE_SIZE];
};

class UserLoadCC : public EmptyPageController
{
  public:
    UserLoadCC(MWinScreens* screens, UserScreens* group);
    ~UserLoadCC() override;

    // Rebuilds the list from the player files of the Users folder, in the
    // folder's order; unreadable players are listed without a country.
    void SetupUserNameList();
    // The start check: the last player of the display settings is readable;
    // its always-load byte and country (3 bytes) come out.
    bool IsLastUserLoadedOk(char* always_load, char* country);
    int GetNumUsers() const { return m_num_entries; }
    const char* GetUserName(int index) const;
    const char* GetUserCountry(int index) const;
    void ReleaseUserNameList();

    // The page's progress button (none on the empty page).
    MWinButton* GetProgressButton() const { return nullptr; }

  private:
    UserScreens* m_group;
    _UserListEntry* m_entries = nullptr;
    int m_num_entries = 0;
    int m_capacity = 0;
};

// The player selection screen of tablets, registered as a page with a way back.
class UserSelectCC : public EmptyPageController
{
  public:
    UserSelectCC(MWinScreens* screens, UserScreens* group);

  private:
    UserScreens* m_group;
};

// ---------------------------------------------------------------------------
// The new-player screen.

enum _UserNewMember
{
    USERNEW_NAME,
    USERNEW_BACK,
    USERNEW_NAMETEXT,
    USERNEW_COUNTRY,
    USERNEW_COUNTRYTEXT,
    USERNEW_CONTINUE,
    USERNEW_SOLTEXTPIC,
    USERNEW_NUM_MEMBERS
};

#define USERNEW_NAME_SIZE 22

class UserNewCollectionController : private ScreenPointers<USERNEW_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    UserNewCollectionController();
    static const _ScreenDef* GetDef();
};

class UserNewCC : public UserNewCollectionController
{
  public:
    UserNewCC(MWinScreens* screens, UserScreens* group);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // Recreates the named player with default options, keeping its other
    // files, and loads it.
    bool ResetAndLoadUser(const char* name);
    void AskForName();
    void AfterNamePopup(char result);
    const char* GetEnteredName() const { return m_name; }
    int GetCountryNum() const { return m_country_num; }

  private:
    // Checks the name, makes the player and loads it; false when refused.
    bool CreateAndLoad(char keep_stats);
    void ShowName();

    UserScreens* m_group;
    char m_name[USERNEW_NAME_SIZE] = {};
    char m_name_before[USERNEW_NAME_SIZE] = {};
    char m_started = 0;
    int m_country_num = -1;
    char m_countdown = 0;
};

void UserNewAfterNamePopupCB(MWin* mwin, char result, void* screen);
void UserNewCountyButtonExtraRenderCB(MWinButton* button, const _Dimension* drawn, _MWinTextureState state, int user,
                                      int value);

// ---------------------------------------------------------------------------
// The group.

class UserScreens
{
  public:
    explicit UserScreens(MWinScreens* screens);
    ~UserScreens();
    UserScreens(const UserScreens&) = delete;
    UserScreens& operator=(const UserScreens&) = delete;

    // Registers the player screens, and the country screen when asked.
    bool AddAllToScreens(char with_country);
    // Makes the start screen current without starting it / starts it.
    bool SetCurrentStartScreen();
    void StartStartScreen();
    // Before a screen change: every screen's pointers go stale.
    void ClearPointers();

    MWinScreens* GetScreens() const { return m_screens; }
    UserSelectCC* GetUserSelectCC();
    UsersCC* GetUsersCC();
    UserLoadCC* GetUserLoadCC();
    UserNewCC* GetUserNewCC();
    CountryCC* GetCountryCC() const { return m_country; }

  private:
    MWinScreens* m_screens;
    UserSelectCC* m_select = nullptr;
    UsersCC* m_users = nullptr;
    UserLoadCC* m_load = nullptr;
    UserNewCC* m_new = nullptr;
    CountryCC* m_country = nullptr;
};

// Starts the start screen of the group living on these screens.
void UserScreensStart(MWinScreens* screens);
// The progress button of the player screen with that id, while it is built;
// null otherwise.
MWinButton* UserScreensGetProgressButton(EngUInt32 screen_id);
// When the start screen loads the last player by itself (engine clock); 0
// when no such load is pending.
double UserScreensGetAutoLoadTime();
// The living group (null when none).
UserScreens* UserScreensGetGroup();
