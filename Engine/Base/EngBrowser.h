#pragma once
// A web page in a separate browser window in front of the game, whose address,
// title and page text the game can read back (the social networks' sign-ins
// poll the address until it shows that the sign-in is done).
//
// The window belongs to the optional browser program beside the executable
// (cribbage-web); without it the browser does not start. Texts read back are
// UTF-8 heap blocks with the owns flag set (release with EngFree); an empty
// value is an empty text that is not a heap block (owns flag clear); a failed
// read answers null. Main thread only.
#include "EngTypes.h"

class PlatBrowser;

class EngBrowser
{
  public:
    EngBrowser();
    ~EngBrowser();
    EngBrowser(const EngBrowser&) = delete;
    EngBrowser& operator=(const EngBrowser&) = delete;

    // Opens the address in a new, hidden browser window, shown at once with
    // show. A negative width or height means the desktop's work area.
    // new_window and target have no effect; post data is not supported.
    bool Start(char show, int width, int height, const char* url, char new_window, const char* target,
               const char* post_fields_data);
    // Brings the running browser's window to the front, centred on the work area.
    bool ShowWindow();
    bool IsOn() const { return m_on != 0; }
    char* GetURL(char* owns);
    char* GetTitle(char* owns);
    // The outer HTML of the page's body.
    char* GetHtml(char* owns);
    // Closes the browser and gives the game window back its place (and its
    // full screen, when showing the browser had left it).
    void Stop();
    // Whether the running browser's window has gone by itself: the player
    // closed it (its close button or Escape), its web process died or the
    // program ended. The owner then stops the browser, which gives the game
    // back its display mode and reaps the program.
    bool HasWindowGone();

    bool Start_PC(char show, int width, int height, const char* url, char new_window, const char* target,
                  const char* post_fields_data);
    bool ShowWindow_PC();
    char* GetURL_PC(char* owns);
    char* GetTitle_PC(char* owns);
    char* GetHtml_PC(char* owns);
    void Stop_PC();

    bool IsShown() const { return m_shown != 0; }
    double GetShownTime() const { return m_shown_time; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Whether the browser program is there to be started.
    static bool IsProgramPresent();

    // Test support: the program run in place of the one beside the executable
    // (null brings that back), and the running program's process.
    static void SetProgramForTests(const char* path);
    int GetProcessForTests() const;

  private:
    bool CheckReadable(const char* caller, char* owns);
    char* Answer(const char* caller, const char* text, EngUInt32 length, char* owns);

    char m_window_switched;
    char m_on;
    char m_shown;
    double m_shown_time;
    EngInt32 m_width;
    EngInt32 m_height;
    PlatBrowser* m_browser;
};

// A text read back from the browser, released when it goes: wiped first, as
// an address or title read back may carry a sign-in token or code.
class EngBrowserText
{
  public:
    EngBrowserText(char* text, char owns) : m_text(text), m_owns(owns) {}
    ~EngBrowserText();
    EngBrowserText(const EngBrowserText&) = delete;
    EngBrowserText& operator=(const EngBrowserText&) = delete;
    char* Get() const { return m_text; }

  private:
    char* m_text;
    char m_owns;
};
