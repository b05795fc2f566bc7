#pragma once
// The display settings and the start-up dialog, as the start-up uses them.
// This stand-in keeps valid settings in memory, shows no dialog, makes no
// version check and writes no file; tests can script its answers.

typedef const char* (*ResolutionWebPageCB)(int page);

struct _ResolutionSettings
{
    float SettingsVersion;
    float GameVersion;           // of the program that last saved the settings
    unsigned char StartupWindow; // show the start-up dialog at the next start
    unsigned char CursorType;    // 0 texture cursor, 1 the system's
    unsigned char Sound;
    char LanguageName[64];
    unsigned char AboutOnce; // 1: show the About screen after the next player load
};

void ResolutionSetup(int program, int variant, float game_version, float settings_version,
                     ResolutionWebPageCB web_page_cb, char unused, char fourth_choice, char sound_choice,
                     char board_choice, char card_choice);
bool ResolutionLoadSettings();
_ResolutionSettings* ResolutionGetSettings();
// True when the program is to stop for an update.
bool ResolutionDoWeeklyVersionCheck();
// Above 0 carry on; 0 failed; below 0 the player closed it.
char ResolutionDoDialog();
void ResolutionUpdateSettingsFromCurrent();
bool ResolutionSaveSettings();
void ResolutionLogSettings(int suffix);
// Remembers the current display modes as the targets of the windowed /
// full-screen switch.
void ResolutionSetToggleSettings();

// Test support: the answers of the stand-in, and the calls it saw, each as a
// line ("Save 1" with the start-up flag as saved).
void ResolutionSetAnswersForTests(bool load_result, float stored_game_version, char startup_window, bool weekly_stop,
                                  char dialog_result);
const char* ResolutionGetCallsForTests();
void ResolutionResetForTests();
