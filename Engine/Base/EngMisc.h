#pragma once
// Small services of the engine: float and colour helpers, string and field
// parsing, URL encoding, paths and special folders, the user's name and desktop
// area, waiting, the stored popup and the native message box, leaving the program.
#include "EngTypes.h"

struct _ColourRGB;

enum _EngMiscPopupType : EngInt32
{
    ENG_POPUP_NONE = 0,
    ENG_POPUP_WARNING = 2,
    ENG_POPUP_ERROR = 3,
};

// Reading a text line by line, or field by field at a separator.
struct _EngMiscGetLineFromDataInfo
{
    const char* text;
    int position;
};

struct _EngMiscGetFieldFromDataInfo
{
    const char* text;
    char separator;
    int position;
};

// Floats and colours.
bool EngMiscAreFloatsNearlyEqual(float a, float b);
bool EngMiscStepFloatTowardsTarget(float* value, float target, float step);
void EngMiscClampFloat(float* value, float min, float max);
bool EngMiscIsIntervalDue(double* next_due, double interval);
float EngMiscGetThrobValue(float* phase, float step, char* cycle_done);
void EngMiscConvertRGBToHSV(float r, float g, float b, float* hue, float* saturation, float* value);
void EngMiscDesaturateColour(_ColourRGB* colour, float amount);

// Strings.
bool EngMiscRemoveTrailingNewLines(char* text);
bool EngMiscRemoveAnySpacesFromStartOrEndOfString(char* text);
bool EngMiscIsCharAlphanumericOrAllowed(char c, char allow_blank, char allow_dot, char allow_comma, char allow_dash);
bool EngMiscIsStringAlphanumeric(const char* text, char allow_blank, char allow_dot, char allow_comma, char allow_dash);
const char* EngMiscIntToString(int value);
const char* EngMiscMatchStringInString(const char* text, const char* word, char skip);
char* EngMiscGetStringInBetweenStrings(const char* text, const char* start_marker, const char* end_marker);
bool EngMiscIsEmailAddressValid(const char* text, int max_length);
// 0: end of the text (empty buffer); 1: a line with more after it, or a last
// line without LF; 2: a line whose LF ends the text. A line longer than the
// buffer is cut to fit and the rest of it skipped.
int EngMiscGetLineFromData(_EngMiscGetLineFromDataInfo* info, char* buffer, int size);
int EngMiscGetFieldFromData(_EngMiscGetFieldFromDataInfo* info, char* buffer, int size);
bool EngMiscGetInt16FromString(const char* text, EngInt16* out, EngInt16 min, EngInt16 max);
bool EngMiscGetUInt16FromString(const char* text, EngUInt16* out, EngUInt16 min, EngUInt16 max);
bool EngMiscGetUCharFromString(const char* text, EngUInt8* out, EngUInt8 min, EngUInt8 max);
void EngMiscGetTimeStringFromSeconds(EngUInt32 seconds, char with_seconds, char* buffer, int size);
// A new block the caller frees with EngFree.
char* EngMiscUrlEncodeString(const char* text);

// Paths, folders and the system. Folders come back in the program's 8-bit text.
const char* EngMiscGetFilenameInPathWithFilenameString(const char* path, int* separator_index, int* length,
                                                       char report);
const char* EngMiscGetExtensionFromFilename(const char* name);
bool EngMiscGetCurrentDirectory(char* buffer, int size);
bool EngMiscGetDesktopDirectory(char* buffer, int size);
bool EngMiscGetDocumentsDirectory(char* buffer, int size);
bool EngMiscGetUserPhotosFolder(char* buffer, int size);
// The first existing folder of the search path (PATH).
bool EngMiscGetApplicationsDirectory(char* buffer, int size);
// Starts a program on one file without waiting for it: the program path, the
// argument and the working folder are the program's paths, handed over as
// they stand (no shell). False when it could not be started.
bool EngMiscStartProgram(const char* program, const char* argument, const char* folder);
bool EngMiscGetUserApplicationDataDirectory(char* buffer, int size);
bool EngMiscGetDownloadsDirectory(char* buffer, int size);
bool EngMiscGetUserApplicationDataSubDirectory(const char* name, char* buffer, int size);
bool EngMiscCreateUserApplicationDataSubDirectoryIfNeeded(const char* name, char* buffer, int size);
bool EngMiscCreateUserApplicationDataSubSubDirectoryIfNeeded(const char* name, const char* sub_name, char* buffer,
                                                             int size);
bool EngMiscGetDefaultUsersName(char* buffer, int size);
void EngMiscGetDesktopArea(int* left, int* top, int* width, int* height, char work_area);

// Program control.
void EngMiscSleep(double seconds);
void EngMiscWaitForSeconds(double seconds);
void EngMiscRenderFrameNow(char render, char statistics);
void EngMiscRequestProgramExit();
void EngMiscSetPopupMessage(int type, const char* title, const char* text);
bool EngMiscIsPopupMessageSet();
char EngMiscShowPopupMessage(int type, const char* title, const char* text);
// With the box flag: shuts the frame down and tells whether a box can be shown.
// Without it: shuts down and ends the process with exit code -1 (a failure).
bool EngMiscExitProgramNow(char box);
// The box itself: no owner, the icon of the type, one OK button.
char EngMiscShowMessageBox_PC(int type, const char* title, const char* text);
bool EngMiscGetDesktopArea_PC(int* left, int* top, int* width, int* height, char work_area);

// Test support: the stored popup's texts.
// Copies the stored popup's title and text (either may be null) and answers
// its type; safe while another thread stores one.
int EngMiscGetPopupMessage(char* title, int title_size, char* text, int text_size);
