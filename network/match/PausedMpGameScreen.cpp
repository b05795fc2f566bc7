/*
 * Lays out and runs the menu shown while a network game is paused. Static tables describe the
 * window and its controls, and the collection controller builds the page from them; PausedMpGameCC
 * then binds the chat bars to the user's options when the screen starts and sends each button
 * press to its handler. The handlers work through the game, its session and the screen stack, any
 * of which may be absent, so they check before use. Resuming, synchronising and an answered
 * end-or-quit popup all return to the table through ResumeGame().
 */
#include "PausedMpGameScreen.h"

#include "Cribbage.h"
#include "EngDebug.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"
#include "MpPreGameControl.h"
#include "PreMpGameScreen.h"
#include "UserInfoRecords.h"

namespace
{
// Fills in the look that most rows share, leaving the member, caption, place and text scale to
// each row. Rows that need another font, colour or last flags are written out in full.
#define PAUSEDMP_ROW(member, id, kind, caption, x, y, w, h, sx, sy)                                                    \
    {                                                                                                                  \
        member, id, kind, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, 1, 0, 0, 0, 0, 0, \
            0, nullptr                                                                                                 \
    }

// clang-format off
const _ScreenRow k_rows[] = {
    {PAUSEDMP_BG, "Bg", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_DEFAULT", "Bg", 25, 15, 35, 35, "MWIN_FONT_DEFAULT", 0, 0, 0,
     1, 1, 1, 0, 0, 0, 0, 0, 0, 1, nullptr},
    PAUSEDMP_ROW(PAUSEDMP_RESUME, "Resume", MWIN_BUTTON_PUSH, "Resume Game", 245, 60, 150, 35, 1, 1.1f),
    PAUSEDMP_ROW(PAUSEDMP_SYNC, "Sync", MWIN_BUTTON_PUSH, "Game Frozen?", 245, 105, 150, 35, 1, 1.1f),
    PAUSEDMP_ROW(PAUSEDMP_QUIT_GAME, "QuitGame", MWIN_BUTTON_PUSH, "End / Quit", 245, 150, 150, 35, 1, 1.1f),
    PAUSEDMP_ROW(PAUSEDMP_LOGS, "Logs", MWIN_BUTTON_PUSH, "View Logs", 245, 195, 150, 35, 1, 1.1f),
    PAUSEDMP_ROW(PAUSEDMP_OPTIONS, "Options", MWIN_BUTTON_PUSH, "Options", 245, 240, 150, 35, 1, 1.1f),
    {PAUSEDMP_PICS, "Pics", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Player Pictures", 10, 10, 30, 35, "Main", 1, 1, 1,
     0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 1, nullptr},
    PAUSEDMP_ROW(PAUSEDMP_CHAT_SIZE, "ChatSize", MWIN_BUTTON_HORZ_SCROLLBAR, "Chat Texts Size", 245, 285, 150, 35, 0.9f,
                 0.95f),
    PAUSEDMP_ROW(PAUSEDMP_CHAT_ALPHA, "ChatAlpha", MWIN_BUTTON_HORZ_SCROLLBAR, "Chat Texts Fade", 245, 325, 150, 35,
                 0.9f, 0.95f),
    {PAUSEDMP_CHAT_INFO, "ChatInfo", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Press the Spacebar while playing to chat",
     110, 415, 420, 25, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0, nullptr},
};
// clang-format on

const _ScreenWindow k_window = []
{
    // Set by name inside a lambda that is called at once, so the window can still be a constant.
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Network Game -  Game Paused";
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
// The row count is taken from the table itself, so a row can be added without changing a number
// here.
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
// Only the first of the five layout slots is filled. The last value sizes the member arrays, so it
// has to agree with the ScreenPointers argument in the header.
const _ScreenDef k_def = {"PausedMpGame",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          PAUSEDMP_NUM_MEMBERS};

const EngUInt32 options_screen = ENG_FOURCC('O', 'P', 'T', 'N');
const EngUInt32 logs_screen = ENG_FOURCC('m', 'L', 'O', 'G');
} // namespace

// ScreenPointers comes first in the list of bases and so is built before ScreenLayoutController is
// handed the addresses of the arrays. Keep that order.
PausedMpGameCollectionController::PausedMpGameCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* PausedMpGameCollectionController::GetDef()
{
    return &k_def;
}

char PausedMpGameCollectionController::CreateCollection(MWin* mwin)
{
    // A failure is logged and returned as 0; the caller must not count on the buttons existing
    // then.
    if (!AddTitledPageWithRows(mwin))
    {
        DebugError(ENG_FN, "Could not create collection <PausedMpGame>");
        return 0;
    }
    return 1;
}

PausedMpGameCC::PausedMpGameCC(MWinScreens* screens)
{
    // Without a screen stack the controller can still be made; the handlers test m_screens before
    // they use it.
    if (screens) SetScreensVar(screens);
}

MpPreGameControl* PausedMpGameCC::Session()
{
    // Looked up afresh at each use and not stored, so a session that has ended is not held on to
    // here. Callers must be ready for null.
    return PreMpGameSession(m_game);
}

void PausedMpGameCC::StartingCB(void*)
{
    // Without options the bars stay unbound, but the quit button is still brought up to date
    // below.
    _UserOptions* options = m_game ? m_game->GetUserOptions() : nullptr;
    if (options)
    {
        // Moving a bar changes the option itself; the chat takes it on release.
        _MpOptions& net = options->NetworkOptions;
        // Each bar is looked up on its own, so a missing one does not stop the other from being
        // set up.
        if (MWinHorzScrollbar* size = GetHorzScrollbar(PAUSEDMP_CHAT_SIZE))
        {
            size->SetRangeInt(1, 100, -1, -1);
            // The bar keeps a pointer into the user's options, which must stay in place as long as
            // the bar may write there. The range of 1 to 100 fits a char whether it is signed or
            // not.
            size->RegisterCharVariable((char*)&net.ChatSize, MWIN_NOTIFY_NEVER);
        }
        if (MWinHorzScrollbar* alpha = GetHorzScrollbar(PAUSEDMP_CHAT_ALPHA))
        {
            alpha->SetRangeInt(1, 100, -1, -1);
            alpha->RegisterCharVariable((char*)&net.ChatAlpha, MWIN_NOTIFY_NEVER);
        }
    }
    UpdateQuitButton();
}

void PausedMpGameCC::UpdateQuitButton()
{
    MWinButton* quit = GetButton(PAUSEDMP_QUIT_GAME);
    if (!quit) return;
    MpPreGameControl* session = Session();
    // An end request or a leave request already under way switches the button off, so a second
    // can't be started from here. Having no session does the same.
    if (session && !session->IsEndRequestActive() && !session->IsLeaveRequestActive())
        quit->Activate();
    else
        quit->Deactivate();
}

char PausedMpGameCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // GetButton may give null for a control that wasn't made, and a null button would then compare
    // equal to it and set off that handler.
    if (!button) return 0;
    MWinWindow* window = GetWindow();
    // The title bar's hide button, captioned "Back", does the same as Resume Game.
    if ((window && window->IsHideButton(button)) || button == GetButton(PAUSEDMP_RESUME))
        ResumeGame();
    else if (button == GetButton(PAUSEDMP_OPTIONS))
        OptionsCB();
    else if (button == GetButton(PAUSEDMP_QUIT_GAME))
        EndOrQuitGameCB();
    else if (button == GetButton(PAUSEDMP_LOGS))
        LogsCB();
    else if (button == GetButton(PAUSEDMP_CHAT_SIZE) || button == GetButton(PAUSEDMP_CHAT_ALPHA))
        UpdateChatTextsCB();
    else if (button == GetButton(PAUSEDMP_SYNC))
        SyncCB();
    else
        return 0;
    // 1 tells the caller that the press was dealt with here; the 0 above leaves an unknown button
    // to it.
    return 1;
}

void PausedMpGameCC::ResumeGame()
{
    // The menu is closed before the table mode is set. The two pointers are tested apart, so
    // either step still happens without the other.
    if (m_screens) m_screens->End(-1);
    if (m_game) m_game->SetScreenMode(GAME_MODE_TABLE);
}

void PausedMpGameCC::OptionsCB()
{
    // Changes the screen only; the game is not put back into table mode, as it is by ResumeGame().
    if (m_screens) m_screens->GotoScreen(options_screen, nullptr);
}

void PausedMpGameCC::LogsCB()
{
    if (m_screens) m_screens->GotoScreen(logs_screen, nullptr);
}

// Serves both bars. The new values are already in the options by now, written there by the bars,
// so the session only has to be told to read them again.
void PausedMpGameCC::UpdateChatTextsCB()
{
    MpPreGameControl* session = Session();
    if (!session)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    session->UpdateChatFromDisplayVars();
}

void PausedMpGameCC::EndOrQuitGameCB()
{
    MpPreGameControl* session = Session();
    MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr;
    if (!session || !mwin)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // The answer arrives through AfterEndOrQuitPopup with this controller as the context, so the
    // controller must still exist when the popup is answered.
    session->ShowInGameEndOrQuitGamePopup(mwin, AfterEndOrQuitPopup, this);
}

void PausedMpGameCC::AfterEndOrQuitPopup(MpPreGameControl*, void* context)
{
    PausedMpGameCC* self = (PausedMpGameCC*)context;
    // A null context or game leaves mwin null, and the next line then returns before self is used.
    MWin* mwin = self && self->m_game ? self->m_game->GetMWin(1) : nullptr;
    if (!mwin || !mwin->AreScreensOn() || !self->m_screens) return;
    // If the answer has already led to another screen, resuming would close that one and force the
    // table mode over it.
    if (self->m_screens->GetCurrentScreen() == PAUSED_MP_GAME_SCREEN_ID) self->ResumeGame();
}

void PausedMpGameCC::SyncCB()
{
    // The notice is a courtesy: without a window the synchronisation goes ahead all the same.
    if (MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr) mwin->PopupShowForTime(nullptr, "SYNCHRONIZING", 1.0, 1);
    ResumeGame();
    // Back at the table whatever becomes of the resynchronisation.
    if (m_game) CribbageMpStartSync(m_game);
}
