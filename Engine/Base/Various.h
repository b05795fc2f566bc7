#pragma once
// The game's doors to the desktop: web pages in the user's browser (after an
// optional question, and optionally after the program has ended), the
// clipboard, and pages of the maker's web site.
#include "EngTypes.h"

// Whatever puts the go-online questions up: the UI toolkit's root is one. The
// base only hands it back to the hooks below.
class VariousUiHost
{
  protected:
    VariousUiHost() = default;
    ~VariousUiHost() = default;
};

// Opens the address in the desktop's browser. Only http and https addresses
// are opened; anything else is refused and logged.
void VariousGoOnlineNow(const char* url);
// Puts the text on the clipboard. False for a null text ("Invalid parameters"),
// an empty text or no clipboard.
bool VariousCopyClipboardFromString(const char* text);
// Copies the clipboard's text into buffer, at most size - 1 characters, always
// terminated. False without text, and for a null buffer or a size below 2
// ("Invalid parameters").
bool VariousPasteClipboardToString(char* buffer, int size);
// Opens the address, as the flags in force say: the first of each pair counts
// in full screen, the second in a window. "ask" puts an OK/Cancel question up
// first (with a toolkit given); "exit" ends the program and opens the page as
// it goes.
void VariousGoOnline(VariousUiHost* mwin, const char* question, const char* url, char ask_full_screen, char ask_window,
                     char exit_full_screen, char exit_window);
// VariousGoOnline for the web site's address, "/" and the path.
void VariousGoOnlineToWebSitePage(VariousUiHost* mwin, const char* question, const char* path, char ask_full_screen,
                                  char ask_window, char exit_full_screen, char exit_window);
// The maker's web site: the setting CRIBBAGE_WEB_SITE, else the built-in address.
const char* VariousGetWebSiteAddress();

// What the go-online prompts need of the UI toolkit, which lies above the
// base and installs these when it is made. Until then no question is asked.
typedef void (*VariousPopupFinishCB)(VariousUiHost* mwin, char result, void* user);
struct VariousUiHooks
{
    bool (*is_on)(VariousUiHost* mwin);
    bool (*is_popup_on)(VariousUiHost* mwin);
    bool (*popup_ok_cancel)(VariousUiHost* mwin, const char* message, VariousPopupFinishCB finish, void* user);
    bool (*popup_show_now)(VariousUiHost* mwin, const char* message);
};
// Copies the hooks; null clears them.
void VariousSetUiHooks(const VariousUiHooks* hooks);

// Replaces the browser opener (null restores xdg-open). wait_seconds above 0
// asks the opener to wait that long at most for the browser to have started.
typedef bool (*VariousOpenerFn)(const char* url, double wait_seconds);
void VariousSetOpenerForTests(VariousOpenerFn opener);
// Forgets the exit-then-open state between tests.
void VariousResetForTests();
