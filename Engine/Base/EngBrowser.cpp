#include "EngBrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatBrowser.h"
#include "PlatShell.h"

namespace
{
// How long the program has to end after QUIT before it is killed.
const double k_quit_seconds = 3.0;
// How long a page's HTML is waited for.
const double k_html_seconds = 2.0;
const char* const k_program_name = "cribbage-web";

std::string g_program_for_tests;

// Handed out for empty values, which are not heap blocks.
char g_empty_text[1] = {0};

std::string ProgramPath()
{
    if (!g_program_for_tests.empty()) return g_program_for_tests;
    return std::string(EngFileGetExecutableFolder()) + "/" + k_program_name;
}

// A failed precondition is an error record under the caller's name.
bool Check(bool condition, const char* caller, const char* text)
{
    if (!condition) DebugError(caller, "%s", text);
    return condition;
}

bool HasGameWindow()
{
    const EngFrameHooks& frame = EngFrameGetHooks();
    return frame.has_window && frame.has_window();
}
} // namespace

EngBrowser::EngBrowser()
    : m_window_switched(0), m_on(0), m_shown(0), m_shown_time(0.0), m_width(0), m_height(0), m_browser(nullptr)
{
}

EngBrowser::~EngBrowser()
{
    Stop();
}

bool EngBrowser::IsProgramPresent()
{
    return EngFileExists(ProgramPath().c_str(), 0);
}

void EngBrowser::SetProgramForTests(const char* path)
{
    g_program_for_tests = path ? path : "";
}

int EngBrowser::GetProcessForTests() const
{
    return m_browser ? (int)m_browser->Pid() : -1;
}

bool EngBrowser::Start_PC(char show, int width, int height, const char* url, char new_window, const char* target,
                          const char* post_fields_data)
{
    (void)new_window;
    (void)target;
    if (m_on || m_browser)
    {
        DebugError(ENG_FN, "Warning: Already on");
        Stop_PC();
    }
    if (!Check(url && url[0], ENG_FN, "No URL")) return false;
    // Other schemes (file:, javascript:) would reach local files or run
    // script in whatever page is shown.
    if (!Check(PlatIsWebAddress(url), ENG_FN, "Only http and https pages open.")) return false;
    if (!Check(!post_fields_data, ENG_FN, "post_fields_data not implemented.")) return false;

    if (width < 0 || height < 0)
    {
        int left, top;
        EngMiscGetDesktopArea(&left, &top, &width, &height, 1);
    }
    m_width = width;
    m_height = height;

    PlatBrowser* browser = new PlatBrowser();
    if (!browser->Start(ProgramPath().c_str()))
    {
        DebugError(ENG_FN, "Could not start the browser.");
        delete browser;
        return false;
    }
    // The address is not logged: sign-in addresses can carry tokens.
    if (!browser->Send(std::string("NAV ") + url))
    {
        DebugError(ENG_FN, "Could not navigate to page.");
        browser->Stop(0.0);
        delete browser;
        return false;
    }
    m_browser = browser;
    m_on = 1;
    m_shown = 0;
    m_window_switched = 0;
    m_shown_time = 0.0;
    if (show) return ShowWindow_PC();
    return true;
}

bool EngBrowser::ShowWindow_PC()
{
    if (!Check(m_on, ENG_FN, "Browser not on")) return false;
    if (!Check(!m_shown, ENG_FN, "Already shown")) return false;
    if (!Check(m_browser, ENG_FN, "No browser")) return false;
    if (!Check(HasGameWindow(), ENG_FN, "No window")) return false;

    // A full-screen game would hide the browser: it becomes a window first.
    const EngFrameHooks& frame = EngFrameGetHooks();
    if (frame.is_windowed && !frame.is_windowed() && frame.toggle_fullscreen)
    {
        frame.toggle_fullscreen();
        m_window_switched = 1;
        if (!Check(HasGameWindow(), ENG_FN, "No window (2)")) return false;
    }

    int left = 0, top = 0, area_width = 0, area_height = 0;
    EngMiscGetDesktopArea(&left, &top, &area_width, &area_height, 1);
    const int x = left + std::max(0, area_width / 2 - m_width / 2);
    const int y = top + std::max(0, area_height / 2 - m_height / 2);
    char command[96];
    snprintf(command, sizeof(command), "SHOW %d %d %d %d", x, y, (int)m_width, (int)m_height);
    m_browser->Poll();
    if (!m_browser->IsAlive() || !m_browser->Send(command))
    {
        DebugError(ENG_FN, "Warning: Could not get browser HWND.");
        Stop_PC();
        return false;
    }
    m_shown = 1;
    m_shown_time = eng_main_time;
    return true;
}

bool EngBrowser::CheckReadable(const char* caller, char* owns)
{
    if (!Check(m_on, caller, "Browser not on")) return false;
    if (!Check(m_browser, caller, "No browser")) return false;
    if (!Check(owns, caller, "No free variable set")) return false;
    *owns = 0;
    m_browser->Poll();
    return true;
}

char* EngBrowser::Answer(const char* caller, const char* text, EngUInt32 length, char* owns)
{
    if (length == 0) return g_empty_text;
    char* copy = (char*)EngMalloc(length + 1, caller, 0);
    if (!copy)
    {
        DebugErrorCode(caller, ENG_RESULT_OMEM);
        return nullptr;
    }
    memcpy(copy, text, length);
    copy[length] = 0;
    *owns = 1;
    return copy;
}

char* EngBrowser::GetURL_PC(char* owns)
{
    if (!CheckReadable(ENG_FN, owns)) return nullptr;
    if (!m_browser->IsAlive())
    {
        DebugError(ENG_FN, "Could not get URL");
        return nullptr;
    }
    const std::string& uri = m_browser->Uri();
    return Answer(ENG_FN, uri.c_str(), (EngUInt32)uri.size(), owns);
}

char* EngBrowser::GetTitle_PC(char* owns)
{
    if (!CheckReadable(ENG_FN, owns)) return nullptr;
    if (!m_browser->IsAlive())
    {
        DebugError(ENG_FN, "Could not get document.");
        return nullptr;
    }
    const std::string& title = m_browser->Title();
    return Answer(ENG_FN, title.c_str(), (EngUInt32)title.size(), owns);
}

char* EngBrowser::GetHtml_PC(char* owns)
{
    if (!CheckReadable(ENG_FN, owns)) return nullptr;
    if (!m_browser->IsAlive())
    {
        DebugError(ENG_FN, "Could not get document.");
        return nullptr;
    }
    std::string html;
    if (!m_browser->RequestHtml(k_html_seconds, &html))
    {
        DebugError(ENG_FN, "Could not get html body.");
        return nullptr;
    }
    return Answer(ENG_FN, html.c_str(), (EngUInt32)html.size(), owns);
}

void EngBrowser::Stop_PC()
{
    if (m_browser)
    {
        m_browser->Stop(k_quit_seconds);
        delete m_browser;
        m_browser = nullptr;
    }
    // A show that failed after leaving full screen is undone here too.
    if (m_shown || m_window_switched)
    {
        const EngFrameHooks& frame = EngFrameGetHooks();
        if (frame.raise_window) frame.raise_window();
        if (m_window_switched)
        {
            if (frame.toggle_fullscreen) frame.toggle_fullscreen();
            m_window_switched = 0;
        }
    }
    m_shown = 0;
    m_shown_time = 0.0;
    m_on = 0;
}

bool EngBrowser::HasWindowGone()
{
    if (!m_on || !m_browser) return false;
    m_browser->Poll();
    return !m_browser->IsAlive();
}

bool EngBrowser::Start(char show, int width, int height, const char* url, char new_window, const char* target,
                       const char* post_fields_data)
{
    return Start_PC(show, width, height, url, new_window, target, post_fields_data);
}

bool EngBrowser::ShowWindow()
{
    return ShowWindow_PC();
}
char* EngBrowser::GetURL(char* owns)
{
    return GetURL_PC(owns);
}
char* EngBrowser::GetTitle(char* owns)
{
    return GetTitle_PC(owns);
}
char* EngBrowser::GetHtml(char* owns)
{
    return GetHtml_PC(owns);
}
void EngBrowser::Stop()
{
    Stop_PC();
}

EngBrowserText::~EngBrowserText()
{
    if (!m_text || !m_owns) return;
    memset(m_text, 0, strlen(m_text));
    EngFree(m_text, 0, ENG_FN);
}
