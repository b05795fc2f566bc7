/*
 * Runs the main menu and the new-game dialog that opens over it, from their button tables to the
 * start of a game. A click on the menu is only noted; the next TickCB hands it to a handler, which
 * changes screen, asks a question or opens the dialog. The dialog acts on its clicks at once,
 * binds its choices to the player's options, and on Start closes itself and calls
 * MainCC::StartNewGame. New, continued and network games fill the game record in their own way and
 * meet in StartGame, which sets the game up before it takes the menu down.
 */
#include "MainScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AccountRecord.h"
#include "AccountScreens.h"
#include "Cameras.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngWhichDevice.h"
#include "Game.h"
#include "GameAds.h"
#include "GameMenu.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MpKeptReports.h"
#include "MpScreens.h"
#include "NetworkControl.h"
#include "NetworkGame.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserInfo.h"
#include "UserScreens.h"
#include "UsersControl.h"
#include "Updater.h"
#include "Various.h"

namespace
{
// How long the help page may take to answer before the game says it cannot be had.
const int k_help_page_timeout_seconds = 10;

// For the full-size menu buttons, which differ only in member, texts, kind and rectangle. The
// remaining values are fixed here, so a change restyles all of them together; rows that need other
// values, such as Welcome and Update, are written out in full.
#define MAIN_ROW(member, id, kind, texbut, caption, x, y, w, h)                                                        \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0             \
    }
// For the 85 by 25 buttons in the column at x 550, spaced 30 apart at y 10, 40, 70 and 100.
// StartingCB hides them each time the menu opens.
#define MAIN_SMALL_ROW(member, id, caption, x, y)                                                                      \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", caption, x, y, 85, 25, "Main", 1, 1, 1, 0.7f, 0.9f,       \
            0.95f, 1, 1, 1, 1, 1, 0.415f, 0                                                                            \
    }

// clang-format off
const _ScreenRow k_main_rows[] = {
    {MAIN_TITLEPIC, "TitlePic", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "", 170, 10, 300, 90, "Main", 0, 0, 0, 0.7f,
     0.7f, 1, 1, 0, 0, 0, 0, 0, 0},
    {MAIN_WELCOME, "Welcome", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Welcome, Name.", 180, 115, 280, 25, "Main", 1, 1,
     1, 0.75f, 1.3f, 1.42f, 1, 1, 1, 1, 1, 0.785f, 0},
    MAIN_ROW(MAIN_CONNECT, "Connect", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "View Profile", 465, 385, 115, 30),
    MAIN_ROW(MAIN_RANKINGS, "Rankings", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Online Rankings", 465, 340, 115, 30),
    MAIN_ROW(MAIN_PLAYERCHANGE, "PlayerChange", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Change Player", 330, 430, 115,
             30),
    {MAIN_CRIBHANDPIC, "CribHandPic", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "", 215, 155, 210, 170, "Main", 0, 0, 0,
     0.7f, 0.7f, 1, 1, 0, 0, 0, 0, 0, 0},
    MAIN_ROW(MAIN_NEWGAME, "NewGame", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "New Game", 60, 340, 115, 30),
    MAIN_ROW(MAIN_CONTINUEGAME, "ContinueGame", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Continue Game", 195, 340, 115,
             30),
    MAIN_ROW(MAIN_MPGAME, "MpGame", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Network Game", 330, 340, 115, 30),
    MAIN_ROW(MAIN_OPTIONS, "Options", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Options", 60, 385, 115, 30),
    MAIN_ROW(MAIN_STATS, "Stats", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Stats", 195, 385, 115, 30),
    MAIN_ROW(MAIN_HELP, "Help", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Help & Rules", 330, 385, 115, 30),
    MAIN_ROW(MAIN_ABOUT, "About", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "About", 60, 430, 115, 30),
    MAIN_ROW(MAIN_OTHERGAMES, "OtherGames", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Other Games", 195, 430, 115, 30),
    MAIN_ROW(MAIN_EXIT, "Exit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Exit", 465, 430, 115, 30),
    MAIN_SMALL_ROW(MAIN_MPDIRECT, "MpDirect", "Direct Connect", 550, 10),
    MAIN_SMALL_ROW(MAIN_CHALLENGES, "Challenges", "Challenges", 550, 70),
    MAIN_SMALL_ROW(MAIN_AWARDS, "Awards", "Awards", 550, 40),
    MAIN_SMALL_ROW(MAIN_DEBUG, "Debug", "Dbg", 550, 100),
    {MAIN_UPDATE, "Update", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "New Version!", 465, 310, 115, 20, "Main", 1, 1,
     1, 0.7f, 0.9f, 0.95f, 1, 0, 0, 0, 0, 0, 0},
    {MAIN_VERSION, "Version", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Version", 180, 465, 280, 15, "Main", 1, 1, 1, 0.7f,
     1, 1.1f, 1, 1, 1, 1, 1, 0.404f, 0},
};
// clang-format on
const _ScreenTable k_main_normal = {0, 0, 640, 480, k_main_rows, (int)(sizeof(k_main_rows) / sizeof(k_main_rows[0]))};
// Only the first of the five layout slots has a table, laid out on 640 by 480. The row count is
// worked out from the array, so a row can be added without touching a number.
const _ScreenDef k_main_def = {"Main",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_DEFAULT",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_main_normal, nullptr, nullptr, nullptr, nullptr},
                               MAIN_NUM_MEMBERS};

// Unlike MAIN_ROW this leaves sx, sy and align to the row: the labels to the left of the choices
// pass 2 for align, the buttons and choices 1.
#define GAME_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy, align)                                         \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0          \
    }

// clang-format off
const _ScreenRow k_game_rows[] = {
    {GAME_NEWGAMETEXT, "NewGameText", MWIN_BUTTON_PUSH, "Title", "NEW GAME SETUP", 0, 0, 347.59f, 33.27f, "Main", 1, 1,
     1, 0.75f, 1.3f, 1.42f, 1, 0, 0, 0, 0, 0, 0},
    GAME_ROW(GAME_START, "Start", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Start", 15, 197.36f, 116, 30, 1, 1.1f, 1),
    GAME_ROW(GAME_GAMELENGTHTEXT, "GameLengthText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Game Length", 5.6f, 43.8f,
             99.6f, 25, 1.1f, 1.2f, 2),
    GAME_ROW(GAME_GAMELENGTH, "GameLength", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 107.12f, 43.8f, 227.62f, 25,
             1.1f, 1.2f, 1),
    GAME_ROW(GAME_MUGGINSON, "MugginsOn", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 107.42f, 79.1f, 181.51f, 25,
             1.1f, 1.2f, 1),
    GAME_ROW(GAME_MUGGINSONTEXT, "MugginsOnText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Muggins", 7, 79.1f, 99.6f,
             25, 1.1f, 1.2f, 2),
    GAME_ROW(GAME_MUGGINSHELP, "MugginsHelp", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 302.27f, 79.1f, 32.48f, 25,
             1, 1.1f, 1),
    GAME_ROW(GAME_COMPLEVEL, "CompLevel", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", " ", 106.02f, 114.4f, 181.51f, 25,
             1.1f, 1.2f, 1),
    GAME_ROW(GAME_COMPLEVELTEXT, "CompLevelText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "A.I. Level", 5.6f, 114.4f,
             99.6f, 25, 1.1f, 1.2f, 2),
    GAME_ROW(GAME_COMPLEVELHELP, "CompLevelHelp", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 300.87f, 114.4f, 32.48f,
             25, 1, 1.1f, 1),
    GAME_ROW(GAME_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Cancel", 279.93f, 197.36f, 56.21f, 30, 1,
             1.1f, 1),
    {GAME_INFOTEXT, "InfoText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Unset.", 11.8f, 151.68f, 324, 39, "Main", 1,
     1, 1, 0.7f, 0.9f, 0.95f, 1, 1, 0.797f, 0.797f, 0.797f, 1, 0},
};
// clang-format on
const _ScreenTable k_game_normal = {145, 120,         350,
                                    240, k_game_rows, (int)(sizeof(k_game_rows) / sizeof(k_game_rows[0]))};
// The table's 350 by 240 rectangle at 145, 120 lies in the middle of the menu's 640 by 480, as 145
// + 350 + 145 = 640 and 120 + 240 + 120 = 480. The rows count from its corner, not from the
// screen's. MainCC::NewGameCB may move the window after it is built.
const _ScreenDef k_game_def = {"Game",
                               "Main",
                               1,
                               "MWIN_TEXBUT_DEFAULT",
                               "Back1",
                               "",
                               {&k_game_normal, nullptr, nullptr, nullptr, nullptr},
                               GAME_NUM_MEMBERS};

// The place of a text is the value its option holds, so the order is part of the rules:
// CopyRulesIntoGen takes length 0 as the long game, and InfoTextFor takes level 0 as the low one.
// Swapping two texts would change what a stored option means.
const char* const k_length_entries[] = {"Normal (121)", "Short (61)"};
const char* const k_muggins_entries[] = {"Off", "On"};
const char* const k_level_entries[] = {"Low", "Normal"};

// Lets a null game through as null, so that callers have one result to test.
CribScreens* ScreensOf(Game* game)
{
    return game ? game->GetScreens(1) : nullptr;
}

// A popup takes a plain function and a pointer. The pointer is the MainCC that opened the popup,
// so that object must still exist when the answer comes.
void MainAfterPlayerTypePopupCB(MWin*, char result, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "");
    if (user) static_cast<MainCC*>(user)->AfterPlayerTypePopupCB(result);
}

void MainAfterHelpPopupCB(MWin*, char result, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "");
    if (user) static_cast<MainCC*>(user)->AfterHelpPopupCB(result);
}

void MainAfterConnectPopupCB(MWin*, char result, void* user)
{
    if (user) static_cast<MainCC*>(user)->AfterConnectPopupCB(result);
}

// The second page of the Muggins help, opened when the first one closes. The result is not looked
// at, so it follows however the first page was closed.
void GameAfterMugginsHelpPopupCB(MWin* mwin, char, void*)
{
    if (!mwin) return;
    mwin->PopupMessageTitled("Muggins",
                             "In muggins-enabled games against the \"Normal\" level computer opponent the \"Call "
                             "Muggins\" button is not displayed as computer won't be making any mistakes.\n\nHowever "
                             "the computer will call Muggins against you when possible.");
}
} // namespace

// ---------------------------------------------------------------------------
// The main menu.

MainCollectionController::MainCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_main_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* MainCollectionController::GetDef()
{
    return &k_main_def;
}

MainCC::MainCC(MWinScreens* screens) : MainCollectionController(screens) {}

MainCC::~MainCC()
{
    m_title_picture.DestroyGraphics();
}

// The order of the steps matters. A game still at the table is saved before the Continue Game
// button is decided, or the button would be judged by the state before that save. The pictures are
// made before they are attached, and the question to the player comes last, over a finished menu.
void MainCC::StartingCB(void*)
{
    m_returning = 0;
    for (int member : {MAIN_MPDIRECT, MAIN_CHALLENGES, MAIN_AWARDS, MAIN_DEBUG, MAIN_VERSION, MAIN_UPDATE})
        if (MWinButton* button = GetButton(member)) button->Hide();
    // A screen opened from the table that leads on to the menus leaves the
    // game as Escape does: saved, so that Continue Game takes it up again.
    if (m_game && m_game->GetScreenMode() == GAME_MODE_TABLE && !m_game->IsNetworkGame())
        if (GameMenu* menu = GameOf(m_game)->GetGameMenu(1)) menu->LeaveTableForMenus();
    // A saved game that is found bad is set aside here, so the button stays off.
    if (MWinButton* button = GetButton(MAIN_CONTINUEGAME))
    {
        // A missing game or GenClass counts as no saved game, so the button goes off then too.
        GenClass* gen_class = m_game ? m_game->GetGenClass() : nullptr;
        if (gen_class && gen_class->IsSavedGameOk(0))
            button->Activate();
        else
            button->Deactivate();
    }
    // Needed at each opening, because leaving the menu destroys the card picture's graphics.
    CreateGraphics();
    if (MWinButton* button = GetButton(MAIN_TITLEPIC))
        button->PictureAttachPictureToButton(UsersControlGetTitlePicture(), 1);
    if (MWinButton* button = GetButton(MAIN_CRIBHANDPIC)) button->PictureAttachPictureToButton(&m_title_picture, 1);
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    if (MWinButton* button = GetButton(MAIN_WELCOME)) button->SetTextF("Welcome, %s.", info ? info->Name : "");
    AskPlayerType();
}

// Runs at the head of each tick. TakeRenamedFrom is the last term of its test, after the checks
// for a popup, a user and a name, so a rename is not taken while there is no way to show it.
void MainCC::TellOfRename()
{
    // Once nothing else is on screen: a screen change on the way here would
    // close the notice unread.
    if (!m_mwinp || m_mwinp->IsPopupOn()) return;
    UserClass* user = m_game ? GameOf(m_game)->GetUser(1) : nullptr;
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    char old_name[USER_NAME_SIZE];
    if (!user || !info || !user->TakeRenamedFrom(old_name, sizeof(old_name))) return;
    char text[256];
    // When the language lookup fails, the built-in English sentence fills the same buffer.
    if (!EngLanguagesSetStringFromTokenWith2Args("Users_RenamedForAccount", old_name, info->Name, text, sizeof(text)))
        snprintf(text, sizeof(text), "%s is now called %s, the name of your online account.", old_name, info->Name);
    m_mwinp->PopupMessageTitled(info->Name, text);
    // The line was last written when the menu opened, so it is written again with the present
    // name.
    if (MWinButton* button = GetButton(MAIN_WELCOME)) button->SetTextF("Welcome, %s.", info->Name);
}

// Asks once for each player: ExperienceAsked turns 1 only after an answer. StartingCB is the one
// caller, so a question held back by an open dialog or popup waits until the menu opens again.
void MainCC::AskPlayerType()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    CribScreens* screens = ScreensOf(GameOf(m_game));
    GameCC* dialog = screens ? screens->GetGameCC() : nullptr;
    if (!options || !m_mwinp || options->ExperienceAsked == 1) return;
    if (dialog && dialog->GetWindow() && dialog->GetWindow()->IsShown()) return;
    if (m_mwinp->IsPopupOn()) return;
    m_mwinp->PopupSetWideButtons();
    m_mwinp->PopupSetButtonTextsWithExtra("Beginner", "Intermediate", "Expert");
    // Escape must not answer "Expert" by pressing the second button: the
    // question has no escape button, and goes unanswered until a choice.
    if (m_mwinp->PopupYesNoCancel(nullptr, "What type of cribbage player are you?", MainAfterPlayerTypePopupCB, this))
        if (MWinWindow* window = m_mwinp->PopupGetWindow()) window->SetEscapeButton(nullptr);
    // The wide buttons were set for this question alone. They are put back whether or not the
    // popup opened, so that later popups keep their usual width.
    m_mwinp->PopupResetButtonWidths();
}

// Writes the settings that go with an answer: 0 is beginner, 1 intermediate, 2 expert. Type 2, for
// example, gives a count speed of 2.4, a game speed of 60, Dtr on and a muggins time of 1. A type
// outside 0 to 2 or a null pointer changes nothing.
void MainCC::PresetForPlayerType(_UserOptions* options, int type)
{
    static const struct
    {
        float count_speed;
        float game_speed;
        EngUInt8 dtr;
        EngUInt8 muggins_time;
    } presets[] = {{1.1f, 30, 0, 2}, {1.5f, 45, 0, 1}, {2.4f, 60, 1, 1}};
    if (!options || type < 0 || type > 2) return;
    options->ExperienceLevel = (EngUInt8)type;
    options->CountSpeed = presets[type].count_speed;
    // The table holds the speed as a float and the option is one byte, so 45.0 is stored as 45. A
    // preset has to stay within 0 to 255.
    options->GameSpeed = (EngUInt8)EngRoundFloat(presets[type].game_speed);
    options->Dtr = presets[type].dtr;
    options->MugginsTime = presets[type].muggins_time;
}

// The speed word comes from the type, the other two from the options, so PresetForPlayerType has
// to run first for the sentence to agree with itself. After the preset for type 0 it reads "slow",
// "turned off" and "long". A muggins time above 2 is worded as "medium" rather than read past the
// end of the table.
bool MainCC::FormatPlayerTypeMessage(const _UserOptions* options, int type, char* buffer, int size)
{
    static const char* const speeds[] = {"slow", "medium", "fast"};
    static const char* const times[] = {"quick", "medium", "long"};
    if (!options || !buffer || size <= 0 || type < 0 || type > 2) return false;
    const int n = snprintf(buffer, (size_t)size,
                           "Counting and game speeds have been set to %s.\nDouble/Triple Run buttons have been "
                           "%s.\nMuggins button display time is %s.\n\nYou can change these settings any time from "
                           "the options menu.",
                           speeds[type], options->Dtr ? "enabled" : "turned off",
                           times[options->MugginsTime < 3 ? options->MugginsTime : 1]);
    // snprintf returns the length the whole text needs without its closing zero, so a result equal
    // to size already means that the last character was cut.
    return n > 0 && n < size;
}

// Turns the popup's result into a type: 1 is Beginner, 2 is Intermediate and 0 is Expert. The
// numbers follow the buttons and not the level of skill, so they cannot be used as the type
// directly.
void MainCC::AfterPlayerTypePopupCB(char result)
{
    int type;
    if (result == 1)
        type = 0;
    else if (result == 2)
        type = 1;
    else if (result == 0)
        type = 2;
    else
        return; // not an answer: asked again at the next start
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!options) return;
    PresetForPlayerType(options, type);
    char message[256];
    if (FormatPlayerTypeMessage(options, type, message, sizeof(message)) && m_mwinp)
    {
        if (EngLayoutIsTablet(-1))
            m_mwinp->PopupSetSizes(640, 640, 640, 640, -2, -2, -2, -2);
        else
            m_mwinp->PopupSetSizesBoth(500, 640, -2, -2);
        m_mwinp->PopupMessageCB(nullptr, message, nullptr, nullptr);
    }
    // Set even if the message could not be shown, since the presets are already in the options by
    // now.
    options->ExperienceAsked = 1;
    // The answer is kept at once: the question must not come back after a
    // program that was killed.
    if (Game* game = GameOf(m_game)) game->SaveUser(0);
}

// Only remembers the button. Handlers can remove this screen together with its buttons, so they
// run from TickCB and not inside the button's own callback. A second click before the next tick
// takes the place of the first.
char MainCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    m_pressed = button;
    return 1;
}

// Does the menu's waiting work in a fixed order: notices and kept reports, a finished browser, a
// pressed button, then a chosen help page. A tick that handles a button returns at once, so a help
// page waits for a later tick.
void MainCC::TickCB()
{
    TellOfRename();
    // Game reports kept from an earlier run go out again from the menu.
    MpKeptReportsTick(m_game);
    // A help page closed by the player (its window's close button or Escape),
    // or a browser that ended by itself: the browser stops, the game gets its
    // display mode back and the program is reaped.
    if (m_browser.IsOn() && m_browser.HasWindowGone()) m_browser.Stop();
    if (m_pressed)
    {
        MWinButton* button = m_pressed;
        // Cleared before the dispatch, because the handler may leave this screen and the same
        // click must not be run again when the ticks resume.
        m_pressed = nullptr;
        DispatchButton(button);
        return;
    }
    // Holds 0 for none, 1 for information and 2 for rules, as set by AfterHelpPopupCB. Opening the
    // page here lets the question's callback return before the probe below puts up a popup of its
    // own.
    if (m_help_page == 0) return;
    char url[512];
    const bool ok = GetHelpPageUrl(m_help_page, url, sizeof(url));
    // Taken back before the outcome is known, so a page that fails is not tried again on each
    // tick.
    m_help_page = 0;
    if (!ok) return;
    // There is one browser object, so a page still open makes room for the new one.
    if (m_browser.IsOn()) m_browser.Stop();
    // A page that cannot be had opens nothing: an empty window, or the
    // desktop's browser on an error page, would only leave the player
    // wondering. The game says so instead.
    if (m_mwinp) m_mwinp->PopupShowNow(nullptr, "Connecting...");
    // The probe holds up this tick until it has an answer or gives up, which is why the notice
    // goes up before it. The notice comes down before the result is looked at, so that it does not
    // stay on either path.
    char reason[200] = "";
    const bool reachable = UpdaterProbeUrl(url, k_help_page_timeout_seconds, nullptr, reason, sizeof(reason));
    if (m_mwinp) m_mwinp->PopupTurnOff();
    if (!reachable)
    {
        DebugNoteWithCaller(ENG_FN, "Help page not reachable: %s", reason);
        if (m_mwinp)
            m_mwinp->PopupError("Could not reach the help pages.\n\nPlease check your internet connection or try "
                                "again later.");
        return;
    }
    // The page opens in the game's own browser window when its program is
    // there and starts; otherwise the desktop's browser shows it.
    if (EngBrowser::IsProgramPresent() && m_browser.Start(1, -1, -1, url, 0, nullptr, nullptr)) return;
    VariousGoOnlineNow(url);
}

// Joins a site and a page path: choice 1 ends in "/wiki/Cribbage", choice 2 in
// "/wiki/Rules_of_cribbage". An unset or empty variable falls back to Wikipedia. The paths bring
// their own slash, so the variable should not end in one. Any other choice, or an address that
// does not fit the buffer, gives false and TickCB opens nothing.
bool MainCC::GetHelpPageUrl(int choice, char* buffer, int size)
{
    if (!buffer || size <= 0 || (choice != 1 && choice != 2)) return false;
    const char* site = getenv("CRIBBAGE_ENCYCLOPEDIA_SITE");
    if (!site || !*site) site = "https://en.wikipedia.org";
    const int n =
        snprintf(buffer, (size_t)size, "%s%s", site, choice == 1 ? "/wiki/Cribbage" : "/wiki/Rules_of_cribbage");
    return n > 0 && n < size;
}

// Finds the handler by comparing the pressed button with the button each member has now. The null
// test is needed because GetButton can itself give null, and two nulls would count as a match.
// Members without a row, such as the card picture or the version line, give false and the click
// has no effect.
bool MainCC::DispatchButton(MWinButton* button)
{
    const struct
    {
        int member;
        void (MainCC::*handler)();
    } handlers[] = {{MAIN_NEWGAME, &MainCC::NewGameCB},    {MAIN_CONTINUEGAME, &MainCC::ContinueGameCB},
                    {MAIN_MPGAME, &MainCC::NetworkGameCB}, {MAIN_OPTIONS, &MainCC::OptionsCB},
                    {MAIN_STATS, &MainCC::StatsCB},        {MAIN_HELP, &MainCC::HelpCB},
                    {MAIN_ABOUT, &MainCC::AboutCB},        {MAIN_OTHERGAMES, &MainCC::OtherGamesCB},
                    {MAIN_EXIT, &MainCC::ExitCB},          {MAIN_CONNECT, &MainCC::ConnectCB},
                    {MAIN_RANKINGS, &MainCC::RankingsCB},  {MAIN_PLAYERCHANGE, &MainCC::PlayerChangeCB}};
    for (const auto& entry : handlers)
        if (button && GetButton(entry.member) == button)
        {
            (this->*entry.handler)();
            // The loop ends here because the handler may have cleared the button pointers it
            // compares against.
            return true;
        }
    return false;
}

bool MainCC::CreateGraphics()
{
    // A picture that cannot be loaded stays empty and its button shows nothing.
    auto make = [](EngPicture& picture, const char* file)
    {
        // StartingCB comes here each time the menu opens, so graphics that exist are left as they
        // are.
        if (!file || picture.AreGraphicsCreated()) return;
        // The file is read only while the picture has no sets; otherwise the graphics are made
        // again from what is already loaded.
        if (picture.GetNumSets() == 0 && !picture.LoadFromFile(nullptr, file, 0)) return;
        picture.CreateGraphics();
    };
    // The start screens' lettering is theirs, shared with the menu.
    UsersControlCreateGraphics();
    make(m_title_picture, "Data\\Main\\0172.dat");
    return true;
}

// Frees the menu's own picture only. The lettering from UsersControlCreateGraphics is shared with
// the start screens and is left alone.
void MainCC::DestroyGraphics()
{
    m_title_picture.DestroyGraphics();
}

void MainCC::GotoScreen(EngUInt32 id)
{
    DestroyGraphics();
    if (m_screens) m_screens->GotoScreen(id, nullptr);
}

// Opens the dialog over the menu, which stays in place beneath it. The game itself begins later,
// when the dialog's Start button calls StartNewGame.
void MainCC::NewGameCB()
{
    CribScreens* screens = ScreensOf(GameOf(m_game));
    GameCC* dialog = screens ? screens->GetGameCC() : nullptr;
    if (!dialog || !m_mwinp)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // A window pointer from an earlier opening is trusted only if the dialog's collection still
    // has that window as its first. Then the old collection is removed by its ID before a new one
    // is added; with a mismatch nothing is removed and only a note is logged.
    if (MWinWindow* old = dialog->GetWindow())
    {
        MWinCollection* collection = dialog->GetCollection();
        if (collection && collection->GetFirstWindow() == old)
        {
            DebugNoteWithCaller(ENG_FN, "Game already on");
            if (MWinDesktop* desktop = m_mwinp->GetDesktop()) desktop->RemoveCollection(collection->GetID());
            dialog->ClearPointers();
        }
        else
        {
            DebugNoteWithCaller(ENG_FN, "Possible corruption.");
        }
    }
    dialog->AddCollectionToDesktop(m_mwinp, m_mwinp->GetDesktop());
    // Called by hand, as the dialog is put on the desktop directly and not through GotoScreen. It
    // has to follow the adding, because it returns early without a window and needs the buttons.
    dialog->StartingCB(nullptr);
    MWinButton* new_game = GetButton(MAIN_NEWGAME);
    MWinButton* start = dialog->GetButton(GAME_START);
    MWinWindow* window = dialog->GetWindow();
    if ((EngWhichDeviceIsDesktop() || EngWhichDeviceGetKind() != 0) && new_game && start && window)
    {
        const _Dimension* to = new_game->GetDrawnAreaP();
        const _Dimension* from = start->GetDrawnAreaP();
        // The window is shifted so that Start covers the New Game button. With the tables'
        // figures, Start lies at 145 + 15 = 160 and 120 + 197.36 = 317.36, and New Game at 60,
        // 340. That gives dx 100 and dy -22.64, so the window moves from 145, 120 to 45, 142.64
        // and Start comes to 60, 340.
        const float dx = from->x - to->x, dy = from->y - to->y;
        if (dx != 0 || dy != 0)
        {
            _Dimension area;
            window->GetArea(&area);
            window->SetPositionAndSize(area.x - dx, area.y - dy, area.w, area.h);
        }
    }
    // A second click or Enter starts the game at once.
    if (start) start->MouseEntered();
}

void MainCC::ContinueGameCB()
{
    _Gen* gen = m_game ? m_game->GetGen() : nullptr;
    if (!gen) return;
    // A saved game that cannot be read is never replaced by a new one in
    // silence: the player hears where it went and stays on the menu.
    GenClass* gen_class = m_game->GetGenClass();
    // This reading is a test made while the menu is still up. The game is taken up for play later,
    // by ResumeSavedGame in SetupGame.
    if (gen_class && !gen_class->ReadSavedGame(0))
    {
        if (MWinButton* button = GetButton(MAIN_CONTINUEGAME)) button->Deactivate();
        if (const char* aside = gen_class->GetSetAsideSavedGame())
        {
            // Shows the file name without its folders: what follows the last backslash, or the
            // whole text if there is none.
            const char* slash = strrchr(aside, '\\');
            const char* name = slash ? slash + 1 : aside;
            char text[640];
            snprintf(text, sizeof(text),
                     "Your saved game could not be read.\n\nIt has been kept aside as \"%s\"\nin your saved games "
                     "folder.",
                     name);
            if (m_mwinp) m_mwinp->PopupMessage(text);
        }
        else if (m_mwinp)
            m_mwinp->PopupMessage("Your saved game could not be read.");
        return;
    }
    gen->GameType = GAME_TYPE_SINGLE;
    if (!StartGame(1, 0)) return;
    // The clock goes on from the seconds the profile kept.
    if (GameTime* game_time = m_game->GetGameTime(1)) game_time->Continue();
}

// Fills in the rules of the coming game. A seed other than 0 means a challenge, which has the same
// length, muggins and level for everybody; seed 0 takes them from the player's options. Dtr is the
// player's own choice in both cases.
void MainCC::CopyRulesIntoGen(_Gen* gen, const _UserOptions* options, EngUInt32 seed)
{
    if (!gen || !options) return;
    gen->Dtr = (EngInt8)options->Dtr;
    if (seed)
    {
        gen->LongGame = 1;
        gen->Muggins = 1;
        gen->CompLevel = 1;
        gen->GameType = GAME_TYPE_CHALLENGE;
    }
    else
    {
        // The two count in opposite ways: option 0, "Normal (121)", becomes LongGame 1, and option
        // 1, "Short (61)", becomes 0.
        gen->LongGame = options->GameLength == 0 ? 1 : 0;
        gen->Muggins = (EngInt8)options->MugginsOn;
        gen->CompLevel = (EngInt8)options->CompLevel;
        gen->GameType = GAME_TYPE_SINGLE;
    }
}

// Seed 0 starts an ordinary game by the player's options, any other seed a challenge. The clock,
// the menu button areas and the challenge flag are touched only after StartGame has succeeded.
void MainCC::StartNewGame(EngUInt32 seed)
{
    _Gen* gen = m_game ? m_game->GetGen() : nullptr;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    // The unfinished game is taken up first, so that the new one replaces it
    // with its statistics mark cleared; a bad file is set aside.
    if (GenClass* gen_class = m_game ? m_game->GetGenClass() : nullptr)
    {
        gen_class->ResumeSavedGame(0, 0);
        if (Stats* stats = m_game->GetStats()) stats->AddCurrentGame(0, nullptr, 0, 1);
    }
    // Copied after the old game was taken up, so that the new game's rules are the last ones
    // written before the start.
    CopyRulesIntoGen(gen, options, seed);
    if (!StartGame(0, seed)) return;
    if (GameTime* game_time = m_game->GetGameTime(1)) game_time->Start();
    if (GameMisc* misc = GameOf(m_game)->GetGameMisc(1)) misc->SetupMenuButtonAreas();
    // Written after the set-up, so that nothing done there can replace it.
    if (gen) gen->ChallengeFlag = seed ? 1 : 0;
}

// Takes length and muggins from the player's network options, where length 0 again means the long
// game. Dtr is on for each network game whatever the player's own setting. Unlike StartNewGame, it
// does not take up the saved game first.
void MainCC::StartNewNetworkGame()
{
    _Gen* gen = m_game ? m_game->GetGen() : nullptr;
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    if (!gen || !info) return;
    gen->LongGame = info->Options.NetworkOptions.NetGameLength == 0 ? 1 : 0;
    gen->Dtr = 1;
    gen->Muggins = (EngInt8)info->Options.NetworkOptions.NetMuggins;
    gen->CompLevel = (EngInt8)info->Options.CompLevel;
    if (GenClass* gen_class = m_game->GetGenClass()) gen_class->ResetGame();
    // Set after ResetGame, so that the network type is what StartGame finds in the record.
    gen->GameType = GAME_TYPE_NETWORK;
    if (!StartGame(0, 0)) return;
    if (GameTime* game_time = m_game->GetGameTime(1)) game_time->Start();
    if (GameMisc* misc = GameOf(m_game)->GetGameMisc(1)) misc->SetupMenuButtonAreas();
    gen->ChallengeFlag = 0;
}

// The common last step of new, continued and network games. With resume set the saved game is
// taken up; a seed other than 0 picks the seeded deal. On false the menu is still whole, because
// SetupGame runs before the graphics and the screens go, and callers must stop there without
// starting the clock.
bool MainCC::StartGame(char resume, EngUInt32 seed)
{
    if (!m_game) return false;
    // A game that cannot be set up leaves the player on the menu rather than
    // at a table without a game.
    if (!SetupGame(resume, seed))
    {
        if (m_mwinp) m_mwinp->PopupError("The game could not be started.");
        return false;
    }
    DestroyGraphics();
    if (m_screens) m_screens->End(0);
    DecksEnsureUsingCorrectDeck(m_game);
    if (GameMisc* misc = GameOf(m_game)->GetGameMisc(1)) misc->ShowMenuButton(1);
    return true;
}

// Puts the program in table mode and makes a game there. StartGame has already made sure that
// m_game is not null, which this method relies on. A new game is made even when resuming, so that
// there is something to play if the saved one cannot be taken up.
bool MainCC::SetupGame(char resume, EngUInt32 seed)
{
    GenClass* gen_class = m_game->GetGenClass();
    // Remembered so that both failure paths can put the mode back, as the player then stays on the
    // menu.
    const EngInt8 mode = m_game->GetScreenMode();
    m_game->SetScreenMode(GAME_MODE_TABLE);
    if (Cameras* cameras = m_game->GetCameras(1)) cameras->SetCamera(-1);
    m_game->ApplySceneSettings();
    if (!gen_class)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        m_game->SetScreenMode(mode);
        return false;
    }
    // Seed 0 stands for no seed, so 0 itself can never be asked for as a seeded game.
    const bool ok = seed == 0 ? gen_class->NewGame() : gen_class->NewGameWithSeed(seed);
    if (!ok)
    {
        DebugError(ENG_FN, "New game failed");
        m_game->SetScreenMode(mode);
        return false;
    }
    // The saved game replaces the new one; without one the new game stays.
    if (resume) gen_class->ResumeSavedGame(0, 0);
    // The board follows the game length just chosen.
    if (Cribbage* cribbage = m_game->GetCribbage(1)) cribbage->BoardUpdateGraphics(0);
    return true;
}

// Network play needs a loaded user with an account that is set up. Without one the player is asked
// to connect, and the answer arrives in AfterConnectPopupCB; no screen is opened in the meantime.
void MainCC::NetworkGameCB()
{
    if (!m_mwinp) return;
    UserClass* user = m_game ? GameOf(m_game)->GetUser(1) : nullptr;
    Account* account = user && user->IsLoaded() ? user->GetAccount() : nullptr;
    if (!account || !account->IsSetup())
    {
        m_mwinp->PopupOkCancel(nullptr, "You need to connect your player to an online account first.",
                               MainAfterConnectPopupCB, this);
        return;
    }
    DestroyGraphics();
    // A lobby login still running goes straight back to the lobby.
    NetworkControl* control = m_game ? GameOf(m_game)->GetNetworkControl(1) : nullptr;
    GotoScreen(control && control->IsUserLoggedIn() ? MP_SCREEN_NETWORK : MP_SCREEN_SELECT);
}

void MainCC::AfterConnectPopupCB(char result)
{
    // Result 1 is the OK button. Any other answer leaves the player on the menu.
    if (result == 1) ConnectCB();
}

// The account's profile or rankings need a session of their own: a fresh one
// that stays out of the lobby.
void MainCC::AccountScreenCB(EngUInt32 screen)
{
    UserClass* user = m_game ? GameOf(m_game)->GetUser(1) : nullptr;
    if (!user) return;
    Account* account = user->IsLoaded() ? user->GetAccount(1) : nullptr;
    if (!account || !account->IsSetup())
    {
        // Without an account that is set up, the Connect and Rankings buttons both start the
        // connecting instead, and the screen asked for is not opened.
        user->ConnectToOnlineAccount();
        return;
    }
    NetworkGame* network_game = NetworkGameOf(m_game);
    if (network_game)
    {
        // The running session is removed before the new one is set up, so a lobby login does not
        // carry over into the account screens.
        network_game->RemoveNow();
        network_game->Setup(MPS_GAME_TYPE_COMPETITIVE, "", 0);
    }
    GotoScreen(screen);
}

void MainCC::OptionsCB()
{
    GotoScreen(CRIB_SCREEN_OPTIONS);
}

void MainCC::StatsCB()
{
    GotoScreen(CRIB_SCREEN_STATS);
}

void MainCC::AboutCB()
{
    GotoScreen(CRIB_SCREEN_ABOUT);
}

// Only asks the question. The answer goes to AfterHelpPopupCB, which notes the page, and a later
// TickCB opens it.
void MainCC::HelpCB()
{
    if (!m_mwinp) return;
    m_mwinp->PopupSetWideButtons();
    m_mwinp->PopupSetButtonTextsWithExtra("Information", "Rules", "Cancel");
    m_mwinp->PopupYesNoCancel(nullptr, "View infomation about Cribbage, \n\nor Cribbage Rules?", MainAfterHelpPopupCB,
                              this);
    m_mwinp->PopupResetButtonWidths();
}

// Result 0 is Cancel and clears the choice, 1 is Information, and everything else counts as Rules.
void MainCC::AfterHelpPopupCB(char result)
{
    if (result == 0)
        m_help_page = 0;
    else if (result == 1)
        m_help_page = 1;
    else
        m_help_page = 2;
}

// Sets up the ads completely, with mode, path, variable and picture callback, before the last line
// changes to their screen. Without an ads controller nothing further is set and the menu stays.
void MainCC::OtherGamesCB()
{
    GameAdsResetFlags();
    CribScreens* screens = ScreensOf(GameOf(m_game));
    GameAdsCC* ads = screens ? screens->GetGameAdsCC() : nullptr;
    DebugAssert(ads != nullptr, ENG_FN, "No game ads CC.");
    if (!ads) return;
    ads->SetBrowseMode();
    // The promotion pages lie in their folder of the maker's web site.
    char path[GAME_ADS_PATH_MAX + 1];
    snprintf(path, sizeof(path), "%s/cribbage/iga/", VariousGetWebSiteAddress());
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    GameAdsSetInternetLinksPath(path, "Riveruzu_RA", info ? info->Name : nullptr);
    // The ads get the address of the player's own option and not a copy, so that record has to
    // stay in place for as long as they use it. Without a player they get null.
    GameAdsRegisterIntVariable(info ? &info->Options.GameAdsCurrentAd : nullptr);
    GameAdsSetPicFilenameCallback(GameAdsGetPicFilenameCB);
    GotoScreen(CRIB_SCREEN_ADS);
}

void MainCC::ExitCB()
{
    EngMiscRequestProgramExit();
}

void MainCC::ConnectCB()
{
    AccountScreenCB(ACCOUNT_SCREEN_PROFILE);
}

void MainCC::RankingsCB()
{
    AccountScreenCB(ACCOUNT_SCREEN_RANKINGS);
}

// Lets go of the present player and opens the player list. The order counts: the menu drops its
// pointers and graphics first, then the profile is changed and unloaded, and the screen changes
// last.
void MainCC::PlayerChangeCB()
{
    ClearPointers();
    DestroyGraphics();
    if (!m_game)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NOGM);
        return;
    }
    // Done before the unloading below, while the player's options can still be written.
    if (_UserOptions* options = m_game->GetUserOptions(1)) options->AlwaysLoad = 0;
    GameOf(m_game)->UserIsBeingUnloaded();
    m_game->SetScreenMode(GAME_MODE_PLAYERS);
    if (m_screens) m_screens->GotoScreen(USER_SCREEN_USERS, nullptr);
}

// ---------------------------------------------------------------------------
// The new-game dialog.

GameCollectionController::GameCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_game_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* GameCollectionController::GetDef()
{
    return &k_game_def;
}

// Prepares a dialog whose window and buttons have just been made; MainCC::NewGameCB calls it at
// each opening. The note at the bottom is filled in last, from the options the choices are bound
// to.
void GameCC::StartingCB(void*)
{
    MWinCollection* collection = GetCollection();
    if (!GetWindow() || !collection)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    collection->SetDimBehindModal(1);
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    // Ties each choice button to its texts and to the option byte it sets. Without options the
    // texts still appear, but the buttons are bound to nothing.
    const struct
    {
        int member;
        const char* const* entries;
        EngUInt8* option;
    } choices[] = {{GAME_GAMELENGTH, k_length_entries, options ? &options->GameLength : nullptr},
                   {GAME_MUGGINSON, k_muggins_entries, options ? &options->MugginsOn : nullptr},
                   {GAME_COMPLEVEL, k_level_entries, options ? &options->CompLevel : nullptr}};
    for (const auto& choice : choices)
    {
        MWinButton* button = GetButton(choice.member);
        if (!button) continue;
        // The count must match the length of each entry array. The cast only fits the parameter's
        // type.
        button->ChoiceSetStrings(2, const_cast<const char**>(choice.entries));
        // The option bytes hold 0 or 1, the place of the chosen text, so they read the same as
        // plain characters.
        if (choice.option) button->ChoiceRegisterCharVariable(reinterpret_cast<char*>(choice.option), 0);
    }
    if (MWinButton* back = GetButton(GAME_BACK)) back->SetEscapeButtonForParentWindow();
    UpdateInfoText();
}

// The low level is tested first, so its note appears whether muggins is on or off. Level 1 with
// muggins on gives the second note, and level 1 with muggins off gives an empty text, which clears
// the line.
const char* GameCC::InfoTextFor(int comp_level, int muggins)
{
    if (comp_level == 0) return "Note: The computer may forget to count some cards on the low A.I. level.";
    if (muggins) return "As the computer won't make mistakes on this A.I. level, you won't get to call Muggins.";
    return "";
}

// Reads the options and not the buttons, so a choice has to be in its variable by the time
// ButtonsCallback calls this.
void GameCC::UpdateInfoText()
{
    MWinButton* info = GetButton(GAME_INFOTEXT);
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!info || !options) return;
    info->SetTextMultiLine(InfoTextFor(options->CompLevel, options->MugginsOn));
}

// Works at once, without the menu's wait for a tick. Start and Cancel remove the dialog from
// within this call, so nothing may touch its buttons afterwards. The game length choice has no
// branch, as the note does not depend on it, and returns 0 like any other button without work
// here.
char GameCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(GAME_START))
        NewGameCB();
    else if (button == GetButton(GAME_BACK))
        BackCB();
    else if (button == GetButton(GAME_MUGGINSON) || button == GetButton(GAME_COMPLEVEL))
        UpdateInfoText();
    else if (button == GetButton(GAME_MUGGINSHELP))
        MugginsHelpCB();
    else if (button == GetButton(GAME_COMPLEVELHELP))
        CompLevelHelpCB();
    else
        return 0;
    return 1;
}

// The collection's ID is read for the removal before ClearPointers lets go of the pointers.
// Clearing them also keeps the next NewGameCB of the menu from meeting a window that is gone. The
// desktop settles its active collection last, when this one is no longer on it.
void GameCC::Close()
{
    MWinDesktop* desktop = m_mwinp ? m_mwinp->GetDesktop() : nullptr;
    if (GetCollection() && desktop) desktop->RemoveCollection(GetCollection()->GetID());
    ClearPointers();
    if (desktop) desktop->UpdateActiveCollection();
}

// The menu is looked up before closing, so that a missing one leaves the dialog open. The dialog
// closes before the game starts, or it would still lie over the table. Seed 0 asks for an ordinary
// game by the chosen options.
void GameCC::NewGameCB()
{
    CribScreens* screens = ScreensOf(GameOf(m_game));
    MainCC* menu = screens ? screens->GetMainCC() : nullptr;
    if (!menu)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    Close();
    menu->StartNewGame(0);
}

// Only closes: choices already written to the options are not put back.
void GameCC::BackCB()
{
    Close();
}

// The help comes as two popups in a row, the second opened by GameAfterMugginsHelpPopupCB when
// this one ends.
void GameCC::MugginsHelpCB()
{
    if (!m_mwinp) return;
    m_mwinp->PopupMessageCB("Muggins",
                            "If a player forgets some card sequences while counting his or her cards, the other "
                            "player can \"Call Muggins\" to score those points missed.\n\nThe amount of time the "
                            "\"Call Muggins?\" button is displayed is configurable from the main options.",
                            GameAfterMugginsHelpPopupCB, this);
}

void GameCC::CompLevelHelpCB()
{
    if (!m_mwinp) return;
    char text[640];
    // The site is looked up when the text is built, so its length can vary; the buffer size given
    // to snprintf cuts a long text instead of overrunning.
    snprintf(text, sizeof(text),
             "The \"Normal\" computer player always counts cards perfectly and always calls muggins when possible (if "
             "muggins is enabled).\n\nIf you find the computer player is getting great cards all the time and are "
             "worried that the game is fixed, it is not. Please see here:\n\n%s/cribbage/cut",
             VariousGetWebSiteAddress());
    m_mwinp->PopupMessageTitled("A.I. Level", text);
}
