/*
 * Sends the user to web pages and passes text to and from the clipboard. A request goes through
 * VariousGoOnline, which stores the address in g_address, picks the flags for the current display
 * mode and either asks first or acts at once. The answer comes back later through a callback,
 * which reads g_address again, as the exit callback does. Every route ends in VariousGoOnlineNow,
 * which checks the address and picks the opener.
 */
#include "Various.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "PlatClipboard.h"
#include "PlatShell.h"

namespace
{
// Addresses this long or longer are refused: room is kept for what callers append.
const int k_address_limit = 507;
// How long an ending program waits at most for the browser to have started.
const double k_exit_wait_seconds = 10.0;
const char* const k_default_web_site = "https://www.brindlewood.com";

// Kept at file level because the popup and exit callbacks run after VariousGoOnline has returned.
// There is one slot, so a later request replaces the address of a question still waiting for its
// answer.
char g_address[512];
bool g_exit_then_open = false;
VariousUiHooks g_ui = {};
VariousOpenerFn g_opener = nullptr;

bool IsWebAddress(const char* url)
{
    return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

// Without the hook the display counts as a window, so the window flags apply and nothing is
// toggled.
bool IsWindowed()
{
    const EngFrameHooks& frame = EngFrameGetHooks();
    return frame.is_windowed ? frame.is_windowed() : true;
}

void OpenAddressAsProgramEnds()
{
    VariousGoOnlineNow(g_address);
}

// Opening now: after an answered question a full-screen display first becomes a
// window, so that the browser is not hidden behind it.
void OpenNow(VariousUiHost* mwin, bool after_question)
{
    const EngFrameHooks& frame = EngFrameGetHooks();
    if (after_question && !IsWindowed() && frame.toggle_fullscreen) frame.toggle_fullscreen();
    // The notice appears only while the toolkit is on and no other popup is up, so it never
    // replaces one.
    if (mwin && g_ui.is_on && g_ui.is_on(mwin) && g_ui.is_popup_on && !g_ui.is_popup_on(mwin) && g_ui.popup_show_now)
        g_ui.popup_show_now(mwin, "Opening browser...");
    VariousGoOnlineNow(g_address);
}

// Ending first: the page opens from the program's exit callback, after the
// window is gone; without a program it opens now.
void EndThenOpen()
{
    // Set before the shutdown starts, so that VariousGoOnlineNow waits up to 10 seconds for the
    // browser. The fallback at the end of this function waits as well.
    g_exit_then_open = true;
    const EngFrameHooks& frame = EngFrameGetHooks();
    if (frame.set_exit_callback && frame.set_exit_callback(OpenAddressAsProgramEnds))
    {
        if (frame.shutdown_program) frame.shutdown_program();
        return;
    }
    VariousGoOnlineNow(g_address);
}

// Only result 1 goes on; any other answer drops the request.
void AfterOpenQuestion(VariousUiHost* mwin, char result, void*)
{
    if (result == 1) OpenNow(mwin, true);
}

void AfterExitQuestion(VariousUiHost*, char result, void*)
{
    if (result == 1) EndThenOpen();
}
} // namespace

// The table is copied, so the caller's may be temporary. Single hooks may be null: each is tested
// before its call.
void VariousSetUiHooks(const VariousUiHooks* hooks)
{
    if (hooks)
        g_ui = *hooks;
    else
        g_ui = VariousUiHooks{};
}

void VariousSetOpenerForTests(VariousOpenerFn opener)
{
    g_opener = opener;
}

void VariousResetForTests()
{
    g_exit_then_open = false;
    g_address[0] = 0;
}

// The environment is read on each call, and an empty setting counts as none.
const char* VariousGetWebSiteAddress()
{
    const char* site = getenv("CRIBBAGE_WEB_SITE");
    return site && site[0] ? site : k_default_web_site;
}

void VariousGoOnlineNow(const char* url)
{
    if (!url || !url[0])
    {
        DebugError(ENG_FN, "No url");
        return;
    }
    // Links handed out by the server reach this function: only web pages open.
    if (!IsWebAddress(url))
    {
        DebugError(ENG_FN, "Refused to open <%s>", url);
        return;
    }
    // The wait matters only when the program is ending; otherwise it is 0 and PlatOpenUrl is used.
    const double wait = g_exit_then_open ? k_exit_wait_seconds : 0;
    if (g_opener)
        g_opener(url, wait);
    else if (wait > 0)
        PlatOpenUrlAndWait(url, wait);
    else
        PlatOpenUrl(url);
}

bool VariousCopyClipboardFromString(const char* text)
{
    if (!text)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return false;
    }
    if (!text[0]) return false;
    return PlatClipboardSetText(text);
}

bool VariousPasteClipboardToString(char* buffer, int size)
{
    // Two bytes are the least that hold one character and the terminator.
    if (!buffer || size < 2)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return false;
    }
    return PlatClipboardGetText(buffer, size);
}

void VariousGoOnline(VariousUiHost* mwin, const char* question, const char* url, char ask_full_screen, char ask_window,
                     char exit_full_screen, char exit_window)
{
    if (!url) url = "";
    // A caller may pass g_address itself; copying it onto itself is skipped.
    if (url != g_address)
    {
        // 506 characters are accepted, 507 are refused, and a refusal leaves the earlier address
        // in place.
        if (strlen(url) >= (size_t)k_address_limit)
        {
            DebugError(ENG_FN, "Path too long");
            return;
        }
        EngSafeStrcpy(g_address, url, sizeof(g_address));
    }
    const bool windowed = IsWindowed();
    const char ask = windowed ? ask_window : ask_full_screen;
    const char exit_first = windowed ? exit_window : exit_full_screen;
    // Without a toolkit or its popup hook the request goes ahead unasked, even if a question was
    // wanted.
    if (ask && mwin && g_ui.popup_ok_cancel)
    {
        const char* text = question;
        if (!text)
            text = exit_first
                       ? EngLanguagesGetStringOrDefault("Misc_ExitProgramAndGoOnline", "Exit Program and Go Online ?")
                       : EngLanguagesGetStringOrDefault("Misc_GoOnline", "Go Online ?");
        g_ui.popup_ok_cancel(mwin, text, exit_first ? AfterExitQuestion : AfterOpenQuestion, nullptr);
        return;
    }
    if (exit_first)
        EndThenOpen();
    else
        OpenNow(mwin, false);
}

void VariousGoOnlineToWebSitePage(VariousUiHost* mwin, const char* question, const char* path, char ask_full_screen,
                                  char ask_window, char exit_full_screen, char exit_window)
{
    char url[1024];
    const char* site = VariousGetWebSiteAddress();
    const int n = path ? snprintf(url, sizeof(url), "%s/%s", site, path) : snprintf(url, sizeof(url), "%s", site);
    // snprintf answers the length it needed, so 1024 or more means the address was cut.
    // VariousGoOnline then applies its own, tighter limit.
    if (n < 0 || n >= (int)sizeof(url))
    {
        DebugError(ENG_FN, "Path too long");
        return;
    }
    VariousGoOnline(mwin, question, url, ask_full_screen, ask_window, exit_full_screen, exit_window);
}
