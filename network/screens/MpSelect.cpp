/*
 * Builds the page on which the player picks a competitive, casual or private network game, and
 * turns that pick into a new session. Constant tables describe the window and its buttons;
 * CreateCollection makes them, StartingCB adapts them to whether casual games are offered, and
 * ButtonsCallback sends a press to its handler. The competitive and casual paths first look for a
 * network account, while the private path asks for a room name and checks it. All three end in
 * ReplaceNetworkGame, which removes the old session before it sets up the next.
 */
#include "MpSelect.h"

#include <cctype>
#include <cstring>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MpSystem.h"
#include "NetworkGame.h"
#include "NetworkRegistry.h"
#include "UserClass.h"

namespace
{
// The values are positional and must follow the field order of _ScreenRow. A row names only what
// differs between buttons, so a change of style here reaches them all.
#define MPSELECT_ROW(member, id, caption, x, y, w, h)                                                                  \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1,   \
            0, 0, 0, 0, 0, 0, nullptr                                                                                  \
    }

// The choices form a column from x 240 to 400, with each "?" button 15 further right at 415. The
// three game types stand 50 apart (140, 190, 240), which leaves 15 between buttons 35 high.
const _ScreenRow k_rows[] = {
    MPSELECT_ROW(MPSELECT_COMPETITIVE, "Competitive", "Competitive", 240, 140, 160, 35),
    MPSELECT_ROW(MPSELECT_PRIVATE, "Private", "Private", 240, 240, 160, 35),
    MPSELECT_ROW(MPSELECT_CASUAL, "Casual", "Casual", 240, 190, 160, 35),
    MPSELECT_ROW(MPSELECT_CUSTOM, "Custom", "Custom", 240, 405, 160, 35),
    MPSELECT_ROW(MPSELECT_COMPETITIVE_INFO, "CompetitiveInfo", "?", 415, 140, 25, 35),
    MPSELECT_ROW(MPSELECT_PRIVATE_INFO, "PrivateInfo", "?", 415, 240, 25, 35),
    MPSELECT_ROW(MPSELECT_CASUAL_INFO, "CasualInfo", "?", 415, 190, 25, 35),
};

// Filled by a lambda that is called at once, so the fields can be set by name while the object
// stays const.
const _ScreenWindow k_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Select Network Game Type";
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
// The row count is computed from the array, so a button added to k_rows is counted without a
// change here.
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
// MPSELECT_NUM_MEMBERS is also the argument of ScreenPointers in the class declaration, so it must
// stay the last entry of the enum for both to cover every button.
const _ScreenDef k_def = {"MpSelect",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          MPSELECT_NUM_MEMBERS};

// Space between the two remaining choices when casual games are not offered.
const float choice_gap = 20.0f;

bool ContainsWord(const char* text, const char* word)
{
    return EngStrIStr(text, word, 0) != nullptr;
}

// Compares whole names: "local" equals "Local", but "Locals" does not.
bool SameIgnoringCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// The moved button takes over the x, width and height of the one above. With the table's numbers,
// a button below the competitive one lands at y 140 + 35 + 20 = 195.
void PlaceBelow(MWinButton* moved, const MWinButton* above)
{
    float x, y, w, h, ax, ay, aw, ah;
    moved->GetAreaParts(&x, &y, &w, &h);
    above->GetAreaParts(&ax, &ay, &aw, &ah);
    moved->SetArea(ax, ay + ah + choice_gap, aw, ah);
}
} // namespace

// ScreenPointers is the first base class, so its pointers are already constructed when their
// addresses are handed to ScreenLayoutController.
MpSelectCollectionController::MpSelectCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* MpSelectCollectionController::GetDef()
{
    return &k_def;
}

// Gives 0 only when the window could not be made. Missing buttons are logged and still give 1, so
// code that uses GetButton has to expect null.
char MpSelectCollectionController::CreateCollection(MWin* mwin)
{
    MWinWindow* window = AddTitledWindowCollection(mwin, nullptr, nullptr);
    if (!window)
    {
        DebugError(ENG_FN, "Could not create collection <MpSelect>");
        return 0;
    }
    if (!AddButtonsToWindow(window, 0)) DebugError(ENG_FN, "Could not add buttons to window");
    window->SetController(this);
    return 1;
}

// May be null, so callers test it before they open a popup.
MWin* MpSelectCC::Mwin()
{
    return m_mwinp;
}

// Without casual games the competitive choice is the only public one: it gets a general caption,
// the casual pair is hidden and the private pair closes the gap.
void MpSelectCC::StartingCB(void*)
{
    if (!MpSystemAreCasualGamesAvailable())
    {
        MWinButton* competitive = GetButton(MPSELECT_COMPETITIVE);
        MWinButton* competitiveInfo = GetButton(MPSELECT_COMPETITIVE_INFO);
        MWinButton* privateGame = GetButton(MPSELECT_PRIVATE);
        MWinButton* privateInfo = GetButton(MPSELECT_PRIVATE_INFO);
        if (competitive) competitive->SetText("Online Game");
        if (MWinButton* casual = GetButton(MPSELECT_CASUAL)) casual->Hide();
        if (MWinButton* casualInfo = GetButton(MPSELECT_CASUAL_INFO)) casualInfo->Hide();
        MWinWindow* window = GetWindow();
        if (window && competitive && competitiveInfo && privateGame && privateInfo)
        {
            PlaceBelow(privateGame, competitive);
            // Placed under the other "?" button and not beside the private one, so both columns
            // keep their own x and width.
            PlaceBelow(privateInfo, competitiveInfo);
            // No count is passed, so the null pointer marks the end of the list. The four are
            // centred as one group, which keeps their spacing.
            MWinButton* group[] = {competitive, competitiveInfo, privateGame, privateInfo, nullptr};
            window->CenterGroupOfButtons(group, 1, 1);
        }
    }
    if (MWinButton* custom = GetButton(MPSELECT_CUSTOM)) custom->Hide();
}

char MpSelectCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // Needed before the comparisons: GetButton can give null for a button that was not made, and a
    // null argument would match it.
    if (!button) return 0;
    if (button == GetButton(MPSELECT_COMPETITIVE))
        CompetitiveCB();
    else if (button == GetButton(MPSELECT_CASUAL))
        CasualCB();
    else if (button == GetButton(MPSELECT_PRIVATE))
        PrivateCB(nullptr);
    else if (button == GetButton(MPSELECT_CUSTOM))
        ;
    else if (button == GetButton(MPSELECT_COMPETITIVE_INFO))
        CompetitiveInfoCB();
    else if (button == GetButton(MPSELECT_CASUAL_INFO))
        CasualInfoCB();
    else if (button == GetButton(MPSELECT_PRIVATE_INFO))
        PrivateInfoCB();
    else if (GetWindow() && GetWindow()->IsHideButton(button))
    {
        // "Back" is the window's own hide button and has no row in k_rows, so it is recognised
        // through the window.
        if (m_screens) m_screens->GoBack();
    }
    else
        return 0;
    return 1;
}

// A missing game, user or account counts the same as an account without network access: the player
// sees the popup and the result is 0.
char MpSelectCC::CheckNetworkAccount()
{
    UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr;
    Account* account = user ? user->GetAccount(1) : nullptr;
    if (account && account->HasNetworkAccount()) return 1;
    if (MWin* mwin = Mwin()) mwin->PopupMessage("You need a Brindlewood Network Account first.");
    return 0;
}

void MpSelectCC::CompetitiveCB()
{
    if (CheckNetworkAccount()) DoCompetitiveCB(1);
}

void MpSelectCC::CasualCB()
{
    // StartingCB hides the button in this case, so arriving here is logged as an error and not
    // explained to the player.
    if (!MpSystemAreCasualGamesAvailable())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (CheckNetworkAccount()) DoCasualCB(1);
}

void MpSelectCC::ReplaceNetworkGame(char gameType, const char* roomName)
{
    NetworkGame* networkGame = NetworkGameOf(m_game);
    if (!networkGame)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    // The removal must come first, because Setup reports an error when it finds a session still in
    // place. The last argument of Setup sends the player to the lobby.
    networkGame->RemoveNow();
    networkGame->Setup(gameType, roomName, 1);
}

void MpSelectCC::DoCompetitiveCB(char go)
{
    // Any other value leaves the present session alone. Only private games carry a room name, so
    // it is empty here.
    if (go == 1) ReplaceNetworkGame(MPS_GAME_TYPE_COMPETITIVE, "");
}

void MpSelectCC::DoCasualCB(char go)
{
    if (go == 1) ReplaceNetworkGame(MPS_GAME_TYPE_CASUAL, "");
}

// The length and reserved-word checks belong to the popup path; a name passed in directly is only
// tested for being empty.
void MpSelectCC::PrivateCB(const char* roomName)
{
    if (roomName)
    {
        DoPrivateCB(roomName);
        return;
    }
    MWin* mwin = Mwin();
    if (!mwin) return;
    mwin->PopupGetTextSetOptions(0, 0, 1);
    // The popup works on this object's buffer and address, so the object has to outlive it. The
    // lambda captures nothing and gets the object back through its user argument.
    mwin->PopupGetText(
        "Enter a room name", "All players must use the same room name.", m_room_name, sizeof(m_room_name),
        [](MWin*, char result, void* user) { ((MpSelectCC*)user)->RoomNameEnteredCB(result); }, this);
}

void MpSelectCC::DoPrivateCB(const char* roomName)
{
    if (!roomName || !roomName[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    ReplaceNetworkGame(MPS_GAME_TYPE_PRIVATE, roomName);
}

// The first rule that matches decides the message: "ab" is too short, "my test room" contains a
// reserved word, "local" is reserved as a whole and "BW_1" has a refused prefix.
void MpSelectCC::RoomNameEnteredCB(char result)
{
    if (result != 1) return;
    MWin* mwin = Mwin();
    const char* refusal = nullptr;
    if (!m_room_name[0])
    {
        if (mwin) mwin->PopupError("You must enter a room name.");
        return;
    }
    if (strlen(m_room_name) < 3)
        refusal = "The room name is too short.";
    else if (ContainsWord(m_room_name, "brindlewood") || ContainsWord(m_room_name, "brindle wood") ||
             ContainsWord(m_room_name, "official") || ContainsWord(m_room_name, "casual") ||
             ContainsWord(m_room_name, "competitive") || ContainsWord(m_room_name, "competetive") ||
             ContainsWord(m_room_name, "test"))
        refusal = "The name you picked contains a reserved word.";
    else if (SameIgnoringCase(m_room_name, "Open") || SameIgnoringCase(m_room_name, "Normal") ||
             SameIgnoringCase(m_room_name, "Local"))
        refusal = "That room name is reserved.";
    else if (strncasecmp(m_room_name, "BW_", 3) == 0)
        refusal = "Invalid room name.";
    // A refused name is wiped, so m_room_name does not keep a name that was turned down.
    if (refusal)
    {
        if (mwin) mwin->PopupError(refusal);
        m_room_name[0] = 0;
        return;
    }
    DoPrivateCB(m_room_name);
}

void MpSelectCC::CompetitiveInfoCB()
{
    MWin* mwin = Mwin();
    if (!mwin) return;
    // The same test as in StartingCB, so the explanation fits the caption the button was given
    // there.
    if (MpSystemAreCasualGamesAvailable())
        mwin->PopupMessage("For experienced players only.\n\nPlayers are expected to play quickly and intelligently.");
    else
        mwin->PopupMessage("Play an network game online against other players around the world.");
}

void MpSelectCC::CasualInfoCB()
{
    if (!MpSystemAreCasualGamesAvailable())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (MWin* mwin = Mwin())
        mwin->PopupMessage(
            "For players that enjoy playing socially without too much pressure.\n\nOnline rankings are not used.");
}

// Needs no test for casual games, since the private choice is offered either way.
void MpSelectCC::PrivateInfoCB()
{
    if (MWin* mwin = Mwin())
        mwin->PopupMessage("Play a private network game online with other players around the world.\n\nA private room "
                           "name must be choosen and known by each player in advance.");
}
