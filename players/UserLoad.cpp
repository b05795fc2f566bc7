/*
 * Runs the screen that lists the stored players and loads or deletes the chosen one. The list is
 * built from the files in the Users folder when the screen starts, and a panel row and its list
 * entry share one index, so the panel's position selects the name. Loading goes through the game's
 * player object, and a failed load remembers the name and asks whether to reset or delete that
 * player. Popup answers arrive later, through plain functions that pass them on to the screen
 * object. A deletion starts the list screen over, after which earlier indexes and name pointers no
 * longer hold.
 */
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UserDefaults.h"
#include "UserHooks.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
// Holds the values that the push button rows have in common. The panel row is written out in full
// because it has another button type.
#define USERLOAD_ROW(member, id, texbut, caption, x, y, w, h, sx, sy, token)                                           \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, 0, \
            token                                                                                                      \
    }
// clang-format off
const _ScreenRow k_load_rows[] = {
    {USERLOAD_PANEL, "Panel", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 200, 145, 240, 230, "Main", 1, 1, 1, 0.7f,
     1, 1.1f, 1, 0, 0, 0, 0, 0, 0, nullptr},
    USERLOAD_ROW(USERLOAD_LOAD, "Load", "MWIN_TEXBUT_DEFAULT", "Load User", 455, 145, 100, 35, 1, 1.1f,
                 "UserLoad_Load"),
    USERLOAD_ROW(USERLOAD_BACK, "Back", "MWIN_TEXBUT_DEFAULT", "Back", 535, 430, 90, 35, 1, 1.1f,
                 "Common_ButtonGoBack"),
    USERLOAD_ROW(USERLOAD_SOLTEXTPIC, "SolTextPic", "MWIN_TEXBUT_NONE", "", 170, 10, 300, 90, 1, 1.1f, nullptr),
    USERLOAD_ROW(USERLOAD_LOADPROGRESS, "LoadProgress", "Back1", "Loading: 0%", 200, 430, 240, 35, 1, 1.1f,
                 nullptr),
    USERLOAD_ROW(USERLOAD_SETTINGS, "Settings", "MWIN_TEXBUT_DEFAULT", "Settings", 30, 340, 100, 35, 0.9f, 0.95f,
                 nullptr),
    USERLOAD_ROW(USERLOAD_DELETE, "Delete", "MWIN_TEXBUT_DEFAULT", "Delete User", 100, 145, 85, 30, 0.9f, 0.95f,
                 "UserLoad_Delete"),
};
// clang-format on
#undef USERLOAD_ROW

// The count comes from USERLOAD_NUM_MEMBERS and not from the array's size, so the constant and
// k_load_rows must grow together.
const _ScreenTable k_load_normal = {0, 0, 640, 480, k_load_rows, USERLOAD_NUM_MEMBERS};
const _ScreenDef k_load_def = {"UserLoad",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_load_normal, nullptr, nullptr, nullptr, nullptr},
                               USERLOAD_NUM_MEMBERS};

const int rows_in_view = 7;
// The program never makes longer names; a longer stem would be cut short
// in the list and then name another player's files.
const size_t longest_name = 19;

// Player files: names longer than their ".usr" ending.
bool IsPlayerFile(int, const char* name, const char*, void*)
{
    // The length is tested first so that the comparison never starts before the text. A file named
    // just ".usr" is refused, as its player name would be empty. The comparison minds case:
    // "Ann.usr" is listed, "Ann.USR" is not.
    const size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".usr") == 0;
}

// Peeks at a player's file without loading it: its always-load byte and country.
bool PeekUser(const char* name, char* always_load, char* country)
{
    // A temporary object reads the file, so the game's own player object is not involved. The
    // always_load pointer may be null, as it is when the list is filled. False means no memory or
    // a failed read, and the caller should then not use what country holds.
    UserClass* peek = new (std::nothrow) UserClass(nullptr, nullptr, 0, 2);
    if (!peek)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    const bool ok = peek->LoadUser(name, 1, always_load, country);
    delete peek;
    return ok;
}

// Null without a game, without the hook, or when the hook itself has no player object, so callers
// must test the result.
UserClass* GameUser(GameRegistry* game)
{
    return game && UserGetHooks().get_user ? UserGetHooks().get_user(game) : nullptr;
}

// The popup takes a plain function, so the screen travels as the pointer that was given when the
// popup opened. That screen must still exist when the answer comes.
void UserLoadAfterLoadFailedCB(MWin*, char result, void* screen)
{
    if (screen) static_cast<UserLoadCC*>(screen)->AfterLoadFailedPopupCB(result);
}

// The cast is unchecked: the pointer must really be a UserLoadCC. Another kind of screen that asks
// the delete question needs its own function.
void UserLoadAfterDeleteQuestionCB(MWin*, char result, void* screen)
{
    if (screen) static_cast<UserLoadCC*>(screen)->AfterDeleteQuestion(result);
}
} // namespace

// The base class is constructed before the members whose addresses it receives, so it can keep
// those addresses but cannot count on the members' values yet.
UserLoadCollectionController::UserLoadCollectionController()
    : ScreenLayoutController(&k_load_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* UserLoadCollectionController::GetDef()
{
    return &k_load_def;
}

UserLoadCC::UserLoadCC(MWinScreens* screens, UserScreens* group) : m_group(group)
{
    if (screens) SetScreensVar(screens);
}

// Only the list is released here; the group pointer is borrowed and stays untouched.
UserLoadCC::~UserLoadCC()
{
    ReleaseUserNameList();
}

// Pointer, count and capacity are cleared together, because SetupUserNameList decides from the
// capacity whether it must allocate.
void UserLoadCC::ReleaseUserNameList()
{
    EngFree(m_entries, 0, "UserLoadCC");
    m_entries = nullptr;
    m_num_entries = 0;
    m_capacity = 0;
}

// Refills the list from its start and keeps the buffer for reuse. When the folder is not set up,
// does not exist or cannot be opened, the list stays empty. Pointers got earlier from GetUserName
// or GetUserCountry must not be used after this call.
void UserLoadCC::SetupUserNameList()
{
    m_num_entries = 0;
    const char* folder = PrefFolderIsSetUp() ? PrefFolderGetSubFolder("Users", 0) : nullptr;
    if (!folder || !EngFileDirectoryExists(folder)) return;
    DirList list;
    if (!list.OpenDir(folder, IsPlayerFile, nullptr) || !list.PrepareToGetFilenamesInDir()) return;
    for (const char* file = list.GetNextFilenameInDir(); file && file[0]; file = list.GetNextFilenameInDir())
    {
        // The name without its ending: "Ann.usr" gives 7 - 4 = 3. The filter lets only names
        // longer than 4 through, so this cannot wrap below zero.
        const size_t length = strlen(file) - 4;
        if (length > longest_name) continue;
        if (m_num_entries == m_capacity)
        {
            // The capacity doubles from 16, so 40 players take it through 16 and 32 to 64.
            const int capacity = m_capacity ? m_capacity * 2 : 16;
            const EngUInt32 bytes = (EngUInt32)(sizeof(_UserListEntry) * capacity);
            void* grown = m_entries ? EngRealloc(m_entries, bytes, "UserLoadCC") : EngMalloc(bytes, "UserLoadCC", 1);
            // On failure the entries found so far stay counted, and leaving the loop instead of
            // returning still lets the directory be closed below.
            if (!grown)
            {
                DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
                break;
            }
            m_entries = (_UserListEntry*)grown;
            m_capacity = capacity;
        }
        _UserListEntry& entry = m_entries[m_num_entries++];
        // Also supplies the zero byte that ends the name, as the copy below brings only the
        // characters.
        memset(&entry, 0, sizeof(entry));
        memcpy(entry.name, file, length);
        // Unreadable players are listed too, without a country.
        if (!PeekUser(entry.name, nullptr, entry.country)) entry.country[0] = 0;
    }
    list.CleanupAfterGettingFilenamesInDir();
    list.CloseDir();
}

// True means that the last player's file could be read, not that the player is now in the game.
// The list is refilled in any case, even when no last player is known.
bool UserLoadCC::IsLastUserLoadedOk(char* always_load, char* country)
{
    SetupUserNameList();
    int size = 0;
    const char* last = UserGetHooks().last_player_field ? UserGetHooks().last_player_field(&size) : nullptr;
    if (!last || !last[0]) return false;
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, last, sizeof(name));
    return PeekUser(name, always_load, country);
}

// An index outside the list gives an empty text, never null, so callers can look at the first
// character without a test.
const char* UserLoadCC::GetUserName(int index) const
{
    return index >= 0 && index < m_num_entries ? m_entries[index].name : "";
}

const char* UserLoadCC::GetUserCountry(int index) const
{
    return index >= 0 && index < m_num_entries ? m_entries[index].country : "";
}

const char* UserLoadFillPanelCB(int index, MWinButton*, void* user)
{
    return user ? static_cast<UserLoadCC*>(user)->GetUserName(index) : "";
}

// No screen pointer is among the parameters, so the list is reached through the group. The entry
// number must index the same list that supplied the row's text.
void UserSelectPanelExtraRenderCB(MWinButton*, const _Dimension* row, _MWinTextureState, int entry, int)
{
    UserScreens* group = UserScreensGetGroup();
    if (!row || !group) return;
    const char* code = group->GetUserLoadCC()->GetUserCountry(entry);
    // Players whose file did not read have no country and no flag.
    if (!code[0]) return;
    const int position = CountryGetCountryNumFromCode(code, 0);
    if (position >= 0) CountryDrawFlagOnRightSideOfButton(position, row);
}

// Also called by DeleteUser to refresh an open screen, so each step must bear being repeated.
void UserLoadCC::StartingCB(void*)
{
    if (MWinButton* back = GetButton(USERLOAD_BACK)) back->SetEscapeButtonForParentWindow();
    // Must come before the panel setup, which takes its row count from this list.
    SetupUserNameList();
    if (MWinButton* panel = GetButton(USERLOAD_PANEL))
    {
        // No row is chosen until the player picks one.
        panel->PanelAllowNoSelection();
        panel->PanelSetStringsCallback(m_num_entries, rows_in_view, UserLoadFillPanelCB, this);
        panel->PanelSetEntryRenderCallback(UserSelectPanelExtraRenderCB, 0);
    }
    else
        DebugError(ENG_FN, "No panel button");
    // Reads the panel's position, so it follows the panel's new strings.
    UpdateButtons();
    if (MWinButton* settings = GetButton(USERLOAD_SETTINGS)) settings->Hide();

    UsersControlCreateGraphics();
    UsersControlSetupTitlePicButton(GetButton(USERLOAD_SOLTEXTPIC), 0);
    const _ModulesSettings* settings = ModulesGetSettings();
    // Missing settings count as countries switched on.
    if (!settings || !settings->CountriesOff) CountryCreateGraphics();
    if (MWinButton* progress = GetButton(USERLOAD_LOADPROGRESS)) progress->Hide();
}

// Load and Delete need a valid row, while the panel needs only a player in the list. With 3
// players, position 2 enables both buttons; -1, or a 3 left from a longer list, disables them.
void UserLoadCC::UpdateButtons()
{
    const bool any = m_num_entries > 0;
    MWinButton* panel = GetButton(USERLOAD_PANEL);
    const int current = panel ? panel->PanelGetPos() : -1;
    const bool chosen = any && current >= 0 && current < m_num_entries;
    MWinButtonSetActive(panel, any);
    MWinButtonSetActive(GetButton(USERLOAD_SETTINGS), any);
    MWinButtonSetActive(GetButton(USERLOAD_LOAD), chosen);
    MWinButtonSetActive(GetButton(USERLOAD_DELETE), chosen);
}

void UserLoadCC::TickCB()
{
    // A row chosen with the keys reaches no click: the buttons follow the
    // panel here.
    MWinButton* load = GetButton(USERLOAD_LOAD);
    MWinButton* panel = GetButton(USERLOAD_PANEL);
    if (!load || !panel) return;
    const int current = panel->PanelGetPos();
    const bool chosen = current >= 0 && current < m_num_entries;
    // The Load button's state stands for Delete too, since both are set from the same condition.
    // Comparing first avoids setting the buttons again on every tick.
    if (chosen != (load->IsActive() != 0)) UpdateButtons();
}

char UserLoadCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // GetButton can give null, so without this test a null button would match a member that is
    // missing.
    if (!button) return 0;
    if (button == GetButton(USERLOAD_PANEL))
        UpdateButtons();
    else if (button == GetButton(USERLOAD_SETTINGS))
        ; // hidden on this screen
    else if (button == GetButton(USERLOAD_DELETE))
        AskToDelete();
    else if (button == GetButton(USERLOAD_LOAD))
        LoadSelectedUser();
    else if (button == GetButton(USERLOAD_BACK))
    {
        if (m_screens) m_screens->GoBack();
    }
    else
        return 0;
    return 1;
}

bool UserLoadCC::LoadSelectedUser()
{
    MWinButton* panel = GetButton(USERLOAD_PANEL);
    const int current = panel ? panel->PanelGetPos() : -1;
    if (current < 0 || current >= m_num_entries) return false;
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, GetUserName(current), sizeof(name));
    UserClass* user = GameUser(m_game);
    if (!user)
    {
        DebugError(ENG_FN, "No user");
        return false;
    }
    if (MWinButton* progress = GetButton(USERLOAD_LOADPROGRESS)) progress->Show();
    if (user->LoadUser(name, 0, nullptr, nullptr))
    {
        // CreateAndLoad on the new player screen makes the same call, with 1 in first place for a
        // new player and its keep_stats choice in second.
        user->FinishLoading(0, 1);
        if (UserGetHooks().end_splash) UserGetHooks().end_splash();
        if (eng_main_program) eng_main_program->ProcessMessagesIgnoringInput();
        return true;
    }
    if (MWinButton* progress = GetButton(USERLOAD_LOADPROGRESS)) progress->Hide();
    OfferResetOrDelete(name);
    return false;
}

void UserLoadCC::OfferResetOrDelete(const char* name)
{
    // The name is kept in the screen because the caller's copy may be gone when the popup is
    // answered. A null name becomes an empty one, which the answer handler reports as an error.
    EngSafeStrcpy(m_failed_name, name ? name : "", sizeof(m_failed_name));
    MWin* mwin = m_mwinp ? m_mwinp : (m_screens ? m_screens->GetMWin() : nullptr);
    if (!mwin) return;
    mwin->PopupSetButtonTextsWithExtra("Reset", "Delete", "Cancel");
    mwin->PopupYesNoCancel("Unable to load player.",
                           "It is possible that this player file is not compatible with the version of the "
                           "program.\n\nDo you want to reset this player (all settings will be reset, but "
                           "statistics etc. may be recoverable), or completely delete this player?",
                           UserLoadAfterLoadFailedCB, this);
}

void UserLoadCC::AfterLoadFailedPopupCB(char choice)
{
    // 1 is Reset and 2 is Delete, in the order of the button texts; anything else leaves the
    // player's files alone.
    if (choice != 1 && choice != 2) return;
    if (!m_failed_name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    char name[USER_LIST_NAME_SIZE];
    EngSafeStrcpy(name, m_failed_name, sizeof(name));
    // Cleared before acting, so a second answer cannot hit the same player again.
    m_failed_name[0] = 0;
    if (choice == 2)
    {
        DeleteUser(name, 0);
        return;
    }
    // A reset removes the player with the statistics kept, then creates one under the same name.
    // The new player screen is entered first so that ResetAndLoadUser can close a name popup
    // opened by its start.
    DeleteUser(name, 1);
    if (!m_screens || !m_group) return;
    m_screens->GotoScreen(USER_SCREEN_NEW, nullptr);
    m_group->GetUserNewCC()->ResetAndLoadUser(name);
}

void UserLoadCC::AskToDelete()
{
    MWinButton* panel = GetButton(USERLOAD_PANEL);
    const int current = panel ? panel->PanelGetPos() : -1;
    if (current < 0 || current >= m_num_entries || !m_mwinp) return;
    UserAskDeleteQuestion(m_mwinp, "Delete User?", UserLoadAfterDeleteQuestionCB, this);
}

bool UserAskDeleteQuestion(MWin* mwin, const char* default_title, void (*finish)(MWin*, char, void*), void* screen)
{
    if (!mwin->PopupYesNo(
            EngLanguagesGetStringOrDefault("UserLoad_Delete", default_title),
            EngLanguagesGetStringOrDefault("UserLoad_Confirm", "Are you sure you want to delete this user?"), finish,
            screen))
        return false;
    // Button 2 is No, so the escape key declines the deletion.
    if (MWinButton* no = mwin->PopupGetButton(2)) no->SetEscapeButtonForParentWindow();
    return true;
}

// The question does not carry the name: the row is read again here, and only answer 1 deletes.
void UserLoadCC::AfterDeleteQuestion(char answer)
{
    MWinButton* panel = GetButton(USERLOAD_PANEL);
    const int current = panel ? panel->PanelGetPos() : -1;
    if (answer != 1 || current < 0 || current >= m_num_entries) return;
    char name[USER_LIST_NAME_SIZE];
    // A copy is needed because DeleteUser can refill the list that holds this name.
    EngSafeStrcpy(name, GetUserName(current), sizeof(name));
    DeleteUser(name, 0);
}

void UserLoadCC::DeleteUser(const char* name, char keep_other_files)
{
    if (!name || !name[0]) return;
    // The game's files of the player go first, while the player file still
    // names them: statistics (unless kept) and the saved game.
    if (m_game)
    {
        // The record belongs to the game's player object and may be null; the player to delete is
        // given separately by name.
        UserClass* user = GameUser(m_game);
        _UserInfo* info = user ? user->GetInfo(1) : nullptr;
        GameDeleteUserFiles(m_game, info, name, keep_other_files);
    }
    UserDeleteUser(name, keep_other_files);
    // The screen that asked shows the list without the player.
    if (m_screens && m_screens->GetCurrentScreen() == USER_SCREEN_SELECT && m_group)
        m_group->GetUserSelectCC()->StartingCB(nullptr);
    else if (m_screens && m_screens->GetCurrentScreen() == USER_SCREEN_LOAD)
        StartingCB(nullptr);
}
