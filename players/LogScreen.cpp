/*
 * Shows the program's log in a panel and copies it, whole or by selected lines, to the clipboard.
 * StartingCB fills the line list from the log file and gives the panel a callback that reads its
 * rows from that list, so the list is the single source for both display and copying. The
 * controller owns the list, empties it when the page is left through its hide button and loads it
 * again at the next start. Clearing the log runs through the same start routine to show the new
 * state.
 */
#include "LogScreen.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngList.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngMiscDate.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "PlayersRegistry.h"
#include "UserHooks.h"
#include "Various.h"

namespace
{
typedef LogCollectionController L;

#define LOG_ROW(m, id, kind, caption, x, y, w, h, sx, sy, align, token)                                                \
    {                                                                                                                  \
        L::m, id, kind, "MWIN_TEXBUT_DEFAULT", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0,  \
            0, 0, token                                                                                                \
    }
// The log's lines in full white: the panel's rows are drawn faded.
#define LOG_PANEL(m, id, x, y, w, h)                                                                                   \
    {                                                                                                                  \
        L::m, id, MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", " ", x, y, w, h, "Main", 1, 1, 1, 1, 0.9f, 0.95f, 0, 0, 0, \
            0, 0, 0, 0, nullptr                                                                                        \
    }
// The three layouts share their geometry and differ only in captions and tokens, so the positions
// are written once. A row added here appears in all of them.
#define LOG_ROWS(copy_sel, copy_all, sel_token, all_token, help_token, clear_token)                                    \
    {                                                                                                                  \
        LOG_ROW(M_COPY_SEL, "CopySel", MWIN_BUTTON_PUSH, copy_sel, 20, 405, 140, 35, 1, 1, 1, sel_token),              \
            LOG_PANEL(M_LOG, "Log", 10, 5, 620, 390),                                                                  \
            LOG_ROW(M_COPY_ALL, "CopyAll", MWIN_BUTTON_PUSH, copy_all, 175, 405, 100, 35, 1, 1, 1, all_token),         \
            LOG_ROW(M_HELP, "Help", MWIN_BUTTON_PUSH, "?", 290, 405, 30, 35, 1, 1, 1, help_token),                     \
            LOG_ROW(M_CLEAR, "Clear", MWIN_BUTTON_PUSH, "Clear", 570, 405, 50, 35, 1, 1, 1, clear_token)               \
    }
const _ScreenRow k_log_rows[] =
    LOG_ROWS("Copy selected line(s)", "Copy all lines", "Logs_CopySel", "Logs_CopyAll", nullptr, "Logs_Clear");
// The phones' and tablets' rows carry no tokens.
const _ScreenRow k_log_phone_rows[] = LOG_ROWS("Copy Selected", "Copy All", nullptr, nullptr, nullptr, nullptr);
const _ScreenRow k_log_tablet_rows[] =
    LOG_ROWS("Copy Selected Lines", "Copy All Lines", nullptr, nullptr, nullptr, nullptr);
#undef LOG_ROWS
#undef LOG_ROW

// A function lets the fields be set by name, where a braced list would depend on their order. The
// result is kept in a constant because the three tables hold its address.
_ScreenWindow MakeLogWindow()
{
    _ScreenWindow w;
    w.drag_mode = 0;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Log Entries";
    w.title_token = "Logs_Title";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.hide_token = "Common_ButtonGoBack";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}
const _ScreenWindow k_log_window = MakeLogWindow();
const _ScreenTable k_log_normal = {0, 30, 640, 450, k_log_rows, L::M_NUM, &k_log_window};
const _ScreenTable k_log_phone = {0, 30, 640, 450, k_log_phone_rows, L::M_NUM, &k_log_window};
const _ScreenTable k_log_tablet = {0, 30, 640, 450, k_log_tablet_rows, L::M_NUM, &k_log_window};
// The five slots take the normal layout, the phone layout twice and the tablet layout twice.
const _ScreenDef k_log_def = {"Log",
                              "MainWin",
                              0,
                              "MWIN_TEXBUT_NONE",
                              "MWIN_TEXBUT_DEFAULT",
                              "MWIN_TEXBUT_DEFAULT",
                              {&k_log_normal, &k_log_phone, &k_log_phone, &k_log_tablet, &k_log_tablet},
                              L::M_NUM};

const char* const k_truncated = "(Entries Truncated)";

void MachineClock(_EngMiscDate* date, int* hour, int* minute)
{
    EngMiscGetTodaysDate(date);
    _EngMiscDateAndTime now{};
    EngMiscGetCurrentTime(&now);
    *hour = now.hour;
    *minute = now.minute;
}
// Never null, as LogSetClock puts MachineClock back when it is given null. DoCopy relies on this
// and calls it without a test.
LogClockCB g_clock = MachineClock;

// Without a game or its window the message is dropped silently, so callers need not check for
// either.
void Popup(GameRegistry* game, const char* text, bool error)
{
    MWin* mwin = game ? game->GetMWin(1) : nullptr;
    if (!mwin) return;
    if (error)
        mwin->PopupError(text);
    else
        mwin->PopupMessage(text);
}
} // namespace

void LogSetClock(LogClockCB clock)
{
    g_clock = clock ? clock : MachineClock;
}

LogCollectionController::LogCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_log_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

// The list belongs to the controller and is deleted in the destructor.
LogCC::LogCC(MWinScreens* screens) : LogCollectionController(screens), lines(new EngIndexedList(64)) {}

LogCC::~LogCC()
{
    delete lines;
}

// Empties the list but keeps the object, so that LoadLogs can fill it again.
void LogCC::FreeLines()
{
    if (lines) lines->RemoveAllEntries();
}

int LogCC::GetNumLines()
{
    return lines ? lines->GetNumEntries() : 0;
}

// Gives an empty string, not null, for an index out of range or an entry without data, so callers
// can pass the result straight to strlen. The pointer must not be kept across FreeLines.
const char* LogCC::GetLine(int index)
{
    if (!lines || index < 0 || index >= lines->GetNumEntries()) return "";
    const char* text = static_cast<const char*>(lines->GetEntryData(index, nullptr));
    return text ? text : "";
}

void LogCC::LoadLogs()
{
    FreeLines();
    char* buffer = static_cast<char*>(EngMalloc(LOG_LINE_SIZE + 1, "LogLine", 0));
    const char* path = DebugGetLogFilename();
    int skip = 0;
    for (int pass = 0; pass < 2; pass++)
    {
        int index = 0;
        bool from_file = false;
        const bool exists = path && path[0] && EngFileExists(path, 0);
        if (exists)
        {
            EngFile file;
            // If the buffer could not be allocated the file is not opened, and the records in
            // memory are used as for an unreadable file.
            if (buffer && file.OpenForReading(path, 1, 1))
            {
                from_file = true;
                while (file.ReadLine(buffer, LOG_LINE_SIZE))
                {
                    EngMiscRemoveTrailingNewLines(buffer);
                    // Blank lines are left out before the index moves on, in both passes alike.
                    // Otherwise the count of the first pass would not fit the positions in the
                    // second.
                    if (!buffer[0]) continue;
                    const int i = index++;
                    if (pass == 0 || i < skip) continue;
                    if (skip > 0 && i == skip) lines->Add(k_truncated, (int)strlen(k_truncated) + 1);
                    // The panel draws '|' as a column break: the line shows as written.
                    for (char* c = buffer; *c; c++)
                        if (*c == '|') *c = '>';
                    // The length includes the closing zero, because GetLine hands the entry out as
                    // a string. The buffer is reused for the next line, so this depends on the
                    // list keeping its own copy.
                    lines->Add(buffer, (int)strlen(buffer) + 1);
                }
                file.Close();
            }
        }
        if (exists && !from_file)
        {
            // The file is there but cannot be read: the records this run
            // still holds are the next best thing.
            DebugError(ENG_FN, "Could not load logfile.");
            const int count = DebugGetNumMessages();
            for (int m = 0; m < count; m++)
            {
                const char* text = DebugGetMessage(m);
                if (!text || !text[0]) continue;
                const int i = index++;
                if (pass == 1 && i >= skip) lines->Add(text, (int)strlen(text) + 1);
            }
        }
        // Set only after the counting pass. A log within the limit gives 0, so nothing is passed
        // over and no note is added.
        if (pass == 0) skip = index > LOG_MAX_LINES ? index - LOG_MAX_LINES : 0;
    }
    if (buffer) EngFree(buffer, 0, "LogLine");
}

// An empty list still shows one row that says so. That text is not in the list, so GetNumLines
// stays 0 and the copy buttons can tell it from a real entry.
const char* LogCC::GetRowText(int row)
{
    if (GetNumLines() > 0) return GetLine(row);
    return row == 0 ? "No log entries." : "";
}

// The panel takes a plain function, so the controller travels as the user pointer that StartingCB
// registers.
const char* LogCC::GetRowText_Static(int row, MWinButton*, void* controller)
{
    LogCC* cc = static_cast<LogCC*>(controller);
    return cc ? cc->GetRowText(row) : "";
}

void LogCC::StartingCB(void*)
{
    LoadLogs();
    int rows = GetNumLines();
    // At least one row is needed for the "No log entries." text to appear.
    if (rows < 1) rows = 1;
    if (MWinButton* log = Log())
    {
        log->SetAlpha(0.6f);
        log->PanelAllowNoSelection();
        log->PanelSetMultiSelect(1, 1);
        log->PanelSetStringsCallback(rows, -2, GetRowText_Static, this);
        // Opens the panel at the end of the log: with 200 rows the position is 199.
        log->PanelSetScrollPos((float)(rows - 1));
    }
}

// Measures the lines, allocates one block and then fills it. Both loops ask the panel for the
// selection again, so it must not change between them, or the size would no longer fit the text.
void LogCC::DoCopy(bool selectedOnly)
{
    MWinButton* log = Log();
    // The indexes of the lines to copy, in list order.
    int count = selectedOnly ? (log ? log->PanelGetNumSelected() : 0) : GetNumLines();
    size_t total = 0;
    // A missing panel gives a count of 0 for a selection, so the loop does not reach the null
    // pointer.
    for (int k = 0; k < count; k++)
        total += strlen(GetLine(selectedOnly ? log->PanelGetNthSelected(k) : k));
    if (count <= 0 || total == 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    // Two bytes are allowed for each line, while a line break takes one. Three lines of 120
    // characters in total reserve LOG_HEADER_SIZE + 126 bytes, and at most LOG_HEADER_SIZE + 123
    // are used, closing zero included.
    const size_t size = LOG_HEADER_SIZE + total + 2 * (size_t)count;
    char* text = static_cast<char*>(EngMalloc((EngUInt32)size, "LogCopy", 0));
    if (!text)
    {
        Popup(m_game, "Not enough memory to perform copy.\n\nTry selecting fewer lines.", true);
        return;
    }
    _EngMiscDate date{};
    int hour = 0, minute = 0;
    g_clock(&date, &hour, &minute);
    const UserHooks& hooks = UserGetHooks();
    const float version = hooks.game_version ? hooks.game_version() : 0.0f;
    const char* title = m_game ? PlayersView(m_game)->GetProgramTitle() : "";
    // A long program title is cut to fit LOG_HEADER_SIZE, closing zero included, so the heading
    // cannot eat into the room for the lines. The day comes before the month, and 9 hours 7
    // minutes prints as 9:07.
    snprintf(text, LOG_HEADER_SIZE,
             selectedOnly ? "Selected log entries for %s version %.3f [%s, %d/%02d/%04d %d:%02d]\n\n"
                          : "Log entries for %s version %.3f [%s, %d/%02d/%04d %d:%02d]\n\n",
             title ? title : "", version, EngWhichDeviceGetPlatformName(), date.day, date.month, date.year, hour,
             minute);
    // Measured from the text itself, since snprintf returns the length before cutting, which could
    // lie beyond the heading's space.
    size_t used = strlen(text);
    for (int k = 0; k < count; k++)
    {
        const char* line = GetLine(selectedOnly ? log->PanelGetNthSelected(k) : k);
        const size_t length = strlen(line);
        memcpy(text + used, line, length);
        used += length;
        text[used++] = '\n';
    }
    text[used] = 0;
    // The block is freed on both outcomes, so the clipboard routine must not hold on to the
    // pointer.
    if (VariousCopyClipboardFromString(text))
    {
        EngFree(text, 0, "LogCopy");
        Popup(m_game,
              "Copy successful.\n\nYou can now use an external app's \"Paste\" command to paste the log entries into "
              "an e-mail or forum posting.",
              false);
    }
    else
    {
        Popup(m_game, "A problem occurred copying the log to the clipboard.", true);
        EngFree(text, 0, "LogCopy");
    }
}

// The order matters: the panel lets go of its rows before the list behind them is emptied, the
// note is written after the old messages are cleared so that it is not cleared with them, and the
// reload comes last to take a fresh row count.
void LogCC::ClearLogs()
{
    if (MWinButton* log = Log()) log->PanelClear();
    FreeLines();
    DebugClearMessages();
    DebugNote("Cleared logs.");
    StartingCB(nullptr);
}

char LogCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == Log()) return 1; // marking is the panel's own work
    if (button == CopySel())
    {
        // An empty log is tested before the selection, because the placeholder row could be marked
        // although there is no line behind it.
        if (GetNumLines() == 0)
            Popup(m_game, "There are no log entries to copy.", false);
        else if (!Log() || Log()->PanelGetNumSelected() == 0)
            Popup(m_game, "You have not selected any lines.", false);
        else
            DoCopy(true);
        return 1;
    }
    if (button == CopyAll())
    {
        if (GetNumLines() == 0)
            Popup(m_game, "There are no log entries to copy.", false);
        else
            DoCopy(false);
        return 1;
    }
    if (button == Help())
    {
        Popup(m_game,
              "Use the copy buttons to copy the log entries to the system clipboard.\n\nYou can then use an external "
              "app's \"Paste\" command to paste the entries into an e-mail or forum posting.",
              false);
        return 1;
    }
    if (button == Clear())
    {
        ClearLogs();
        return 1;
    }
    MWinWindow* window = GetWindow();
    if (window && window->IsHideButton(button))
    {
        // The lines are only needed while the page is open. Should the panel still ask for a row,
        // GetRowText answers with the placeholder or an empty string.
        FreeLines();
        MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr;
        if (MWinScreens* screens = mwin ? mwin->GetScreens() : nullptr) screens->GoBack();
        return 1;
    }
    return 0;
}
