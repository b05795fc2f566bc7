#pragma once
// The display settings and a few start-up values, kept in one fixed-size
// record ("Resolution.dat" in the preferences folder, 424 bytes,
// little-endian): applied to the engine's window and device settings,
// written back from the current window state, and edited by the start-up
// dialog.

typedef const char* (*ResolutionWebPageCB)(int page);

#define RESOLUTION_FILE_SIZE 424
#define RESOLUTION_LANGUAGE_SIZE 64
#define RESOLUTION_PLAYER_NAME_SIZE 32

struct _ResolutionSettings
{
    float SettingsVersion;                                        // 0
    float GameVersion;                                            // 4: of the program that last saved the settings
    unsigned char StartupWindow;                                  // 8: show the start-up dialog at the next start
    unsigned int CheckYear;                                       // 12: date of the last version check
    signed char CheckMonth;                                       // 16
    signed char CheckDay;                                         // 17
    unsigned char Windowed;                                       // 20
    int WindowX, WindowY;                                         // 24, 28 (-1: the engine places it)
    int WindowWidth, WindowHeight, WindowBits;                    // 32, 36, 40
    int FullWidth, FullHeight, FullBits, FullRefresh;             // 44, 48, 52, 56
    int WindowAAType, WindowAAQuality, FullAAType, FullAAQuality; // 60 .. 72
    unsigned char BoardTextures;                                  // 76: 0 low .. 2 high
    unsigned char CardTextures;                                   // 77: 0 low .. 3 high blurred
    char LanguageName[RESOLUTION_LANGUAGE_SIZE];                  // 78
    unsigned char LanguageChosen;                                 // 142
    int MouseSync;                                                // 144: 0 off, 1, 2 methods
    unsigned char CursorType;                                     // 148: 0 texture cursor, 1 the system's
    unsigned char Sound;                                          // 149
    unsigned char FourthChoice;                                   // 311
    signed char InternetTest[2];                                  // 312, 313: -1 not done, 0 failed, 1 passed
    char LastPlayer[RESOLUTION_PLAYER_NAME_SIZE];                 // 316
    int Reserved352;                                              // 352
    unsigned char AboutOnce;                                      // 356: 1 show About after the next load
    unsigned char Reserved357, Reserved358;                       // 357, 358
    // Every byte of the file, so that reserved bytes are written back as read.
    unsigned char Raw[RESOLUTION_FILE_SIZE];
};

void ResolutionSetup(int program, int variant, float game_version, float settings_version,
                     ResolutionWebPageCB web_page_cb, char unused, char fourth_choice, char sound_choice,
                     char board_choice, char card_choice);
bool ResolutionLoadSettings();
_ResolutionSettings* ResolutionGetSettings();
void ResolutionSetDefaults();
// Applies the record to the engine; false ("Bad resolution values") for a
// size or depth that is not above 0.
bool ResolutionSetSettings();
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

// The file's bytes and the record: the reader forces terminators into the
// names and holds the choices to their ranges.
void ResolutionWriteRecord(const _ResolutionSettings* settings, unsigned char* out);
void ResolutionReadRecord(const unsigned char* in, _ResolutionSettings* settings);

// Test support. Scripted (after ResolutionResetForTests, until
// ResolutionUseFileForTests): load, weekly check and dialog give scripted
// answers and the file is never touched, and every call is kept as a line
// ("Save 1" with the start-up flag as saved).
void ResolutionSetAnswersForTests(bool load_result, float stored_game_version, char startup_window, bool weekly_stop,
                                  char dialog_result);
const char* ResolutionGetCallsForTests();
// The last player's name a scripted load finds in the settings (empty after a reset).
void ResolutionSetStoredLastPlayerForTests(const char* name);
// Called by every scripted load before it reads (null: none; cleared by a reset).
void ResolutionSetLoadHookForTests(void (*hook)());
void ResolutionResetForTests();
void ResolutionUseFileForTests();
// The path of the file as it is read and written.
const char* ResolutionGetPath();
