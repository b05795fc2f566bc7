#pragma once
// The native message box. Headless runs (SDL's offscreen or dummy video driver,
// or CRIBBAGE_HEADLESS=1) never block: the box goes to the log and is answered
// with its default button.

enum PlatMessageBoxIcon
{
    PLAT_ICON_NONE = 0,
    PLAT_ICON_WARNING = 1,
    PLAT_ICON_ERROR = 2,
};

enum PlatMessageBoxButtons
{
    PLAT_BUTTONS_OK = 0,
    PLAT_BUTTONS_YES_NO = 1,
};

enum PlatMessageBoxResult
{
    PLAT_RESULT_OK = 1,
    PLAT_RESULT_YES = 6,
    PLAT_RESULT_NO = 7,
};

bool PlatIsHeadless();
// Texts are the program's 8-bit texts. default_result is what a headless run answers
// (and Return's button); a box closed, ended by a signal, or that no display
// showed (none, or one that went away while it showed) answers as Escape does:
// No, or OK.
int PlatShowMessageBox(const char* title, const char* text, PlatMessageBoxIcon icon, PlatMessageBoxButtons buttons,
                       PlatMessageBoxResult default_result);

// Test support: every box shown is counted and its last title and text kept.
struct PlatMessageBoxRecord
{
    int count;
    char title[128];
    char text[512];
    int buttons;
};
const PlatMessageBoxRecord* PlatGetMessageBoxRecord();
void PlatResetMessageBoxRecord();
