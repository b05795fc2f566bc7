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
// The load screen 'uLOD': the list of players, loading the chosen one, and
// deleting players; a player whose file cannot be loaded may be reset with
// fresh options or deleted. It also owns the list of players that the start
// screen and the selection screen use.

struct _UserListEntry
{
    char name[USER_LIST_NAME_SIZE];
    char country[COUNTRY_CHOSEN_CODE_SIZE];
};

enum _UserLoadMember
{
    USERLOAD_PANEL,
    USERLOAD_LOAD,
    USERLOAD_BACK,
    USERLOAD_SOLTEXTPIC,
    USERLOAD_LOADPROGRESS,
    USERLOAD_SETTINGS,
    USERLOAD_DELETE,
    USERLOAD_NUM_MEMBERS
};

class UserLoadCollectionController : private ScreenPointers<USERLOAD_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    UserLoadCollectionController();
    static const _ScreenDef* GetDef();
};

class UserLoadCC : public UserLoadCollectionController
{
  public:
    UserLoadCC(MWinScreens* screens, UserScreens* group);
    ~UserLoadCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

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

    MWinButton* GetProgressButton() const { return GetButton(USERLOAD_LOADPROGRESS); }

    // Loads the panel's current player; a failure offers Reset and Delete.
    bool LoadSelectedUser();
    // The Reset / Delete / Cancel question about a player that did not load.
    void OfferResetOrDelete(const char* name);
    // 1 Reset, 2 Delete, anything else nothing.
    void AfterLoadFailedPopupCB(char choice);
    // Asks before deleting the panel's current player.
    void AskToDelete();
    void AfterDeleteQuestion(char answer);
    // Deletes the player's files (the game's first) and restarts the
    // current player screen; keep_other_files resets instead: only the
    // player file and the saved game go.
    void DeleteUser(const char* name, char keep_other_files);

  private:
    // Load and Delete need a chosen row; the panel needs rows.
    void UpdateButtons();

    UserScreens* m_group;
    _UserListEntry* m_entries = nullptr;
    int m_num_entries = 0;
    int m_capacity = 0;
    char m_failed_name[USER_LIST_NAME_SIZE] = {};
};

const char* UserLoadFillPanelCB(int index, MWinButton* panel, void* user);

// ---------------------------------------------------------------------------
// The player selection screen 'uSEL', the start screen of tablets: the list
// with the start screen's choices; the last player is loaded by itself when
// marked so.

enum _UserSelectMember
{
    USERSEL_NEW,
    USERSEL_TITLEPIC,
    USERSEL_SELTEXT,
    USERSEL_PANEL,
    USERSEL_DELETE,
    USERSEL_EXIT,
    USERSEL_ALWAYSLOAD,
    USERSEL_DEVICE,
    USERSEL_LANGFLAG,
    USERSEL_NUM_MEMBERS
};

class UserSelectCollectionController : private ScreenPointers<USERSEL_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    UserSelectCollectionController();
    static const _ScreenDef* GetDef();
};

class UserSelectCC : public UserSelectCollectionController
{
  public:
    UserSelectCC(MWinScreens* screens, UserScreens* group);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // 0 idle, 1 the automatic load is due at GetLoadTime(), 2 loading.
    char GetState() const { return m_state; }
    // Writes the state and ticks the always-load box to match.
    void SetState(char state);
    double GetLoadTime() const { return m_load_time; }
    int GetDeleteIndex() const { return m_delete_index; }
    const char* GetLastCountry() const { return m_last_country; }

    void PanelCB();
    void NewCB();
    void ExitCB();
    void DeleteCB();
    void AfterDeletePanel(char result);
    void AfterDeletePopup(char answer);
    void SetDeleteIndex(int index) { m_delete_index = index; }

  private:
    // New, Delete, Panel and the box as the list allows them.
    void ShowChoices();
    void LoadLastPlayer();

    UserScreens* m_group;
    char m_state = 0;
    double m_load_time = 0;
    int m_delete_index = 0;
    char m_last_country[COUNTRY_CHOSEN_CODE_SIZE] = {};
};

const char* UserSelectFillPanelCB(int index, MWinButton* panel, void* user);
// A panel row's player flag at the row's right side.
void UserSelectPanelExtraRenderCB(MWinButton* button, const _Dimension* row, _MWinTextureState state, int entry,
                                  int user);
void UserSelectPanelCB(MWin* mwin, UserSelectCC* screen);
void UserSelectNewCB(MWin* mwin, UserSelectCC* screen);
void UserSelectExitCB(MWin* mwin, UserSelectCC* screen);
void UserSelectDeleteCB(MWin* mwin, UserSelectCC* screen);
void UserSelectAfterDeletePanelCB(MWin* mwin, char result, void* screen);
void UserSelectAfterDeletePopupCB(MWin* mwin, char result, void* screen);
// The question before a player is deleted, with Escape answering No: a key
// that means "back" never deletes a player. False when it could not be shown.
bool UserAskDeleteQuestion(MWin* mwin, const char* default_title, void (*finish)(MWin*, char, void*), void* screen);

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
