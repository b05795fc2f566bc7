/*
 * Keeps one settings record for display, sound and start-up, and moves it between a fixed-size
 * file, the engine's screen globals, the window-creation record and the start-up dialog.
 * ResolutionSetup comes first, because loading, the weekly check and the dialog refuse to work
 * while the program number is 0. Loading unpacks the bytes and passes them through
 * ResolutionSetSettings, which mends bad values and applies the rest;
 * ResolutionUpdateSettingsFromCurrent carries the engine's present state back for a later save.
 * Saving packs the record and replaces the file only when its bytes differ. In scripted mode the
 * load, the save, the weekly check and the dialog give preset answers and note their calls in a
 * text instead.
 */
#include "Resolution.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngMiscDate.h"
#include "EngProgram.h"
#include "EngResModes.h"
#include "EngWindow.h"
#include "PlatMessageBox.h"
#include "PlatNativeWindow.h"
#include "ResolutionDialog.h"
#include "ResolutionInternetTest.h"
#include "Updater.h"
#include "Various.h"
#include "PrefFolder.h"

// The window-creation record belongs to the program's entry, which the
// program's libraries are also tested without.
_EngCreateWindowParms* MainGetCreateWindowParms() __attribute__((weak));

namespace
{
struct Setup
{
    // 0 means that ResolutionSetup has not run; loading, the weekly check and the dialog test for
    // it.
    int program = 0;
    // Also picks the internet test's slot: 0 uses the first result, anything else the second.
    int variant = 0;
    float game_version = 0;
    float settings_version = 0;
    // May be null; then the dialog offers no web site and its page requests do nothing.
    ResolutionWebPageCB web_page = nullptr;
    char fourth_choice = 0, sound_choice = 1, board_choice = 1, card_choice = 1;
};
Setup g_setup;
// The single record in memory. ResolutionGetSettings hands out its address, so a caller's change
// is in the next save without any further call.
_ResolutionSettings g_settings;
// Shared by each BuildPath call: a returned path lasts only until the next one writes here.
char g_path[512];

// Test scripting.
bool g_scripted = false;
// From here to the dialog result are the preset answers, read only while g_scripted is true.
bool g_load_result = true;
float g_stored_game_version = -1.0f; // -1: the running version
char g_startup_window = 0;
bool g_weekly_stop = false;
char g_dialog_result = 1;
char g_stored_last_player[RESOLUTION_PLAYER_NAME_SIZE] = "";
void (*g_load_hook)() = nullptr;
std::string g_calls;

// Adds one line per call, and only in scripted mode, so the text does not grow in a normal run.
void Record(const char* call)
{
    if (g_scripted) g_calls += std::string(call) + "\n";
}

// Lowest byte first whatever the machine's own order, so the file's layout is fixed: 1024 (0x400)
// is stored as 0, 4, 0, 0.
void PutU32(unsigned char* p, unsigned int v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}
unsigned int GetU32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would run into the sign bit.
    return (unsigned int)p[0] | ((unsigned int)p[1] << 8) | ((unsigned int)p[2] << 16) | ((unsigned int)p[3] << 24);
}
void PutS32(unsigned char* p, int v)
{
    PutU32(p, (unsigned int)v);
}
int GetS32(const unsigned char* p)
{
    return (int)GetU32(p);
}
// Stores the float's bit pattern, not a rounded number, so a version read back compares exactly
// equal to the one written. The copy through memcpy needs a 4-byte float.
void PutFloat(unsigned char* p, float v)
{
    unsigned int bits;
    memcpy(&bits, &v, 4);
    PutU32(p, bits);
}
float GetFloat(const unsigned char* p)
{
    const unsigned int bits = GetU32(p);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}
// Only an upper limit is needed because the value is unsigned: Held(7, 3) gives 3 and Held(2, 3)
// gives 2.
unsigned char Held(unsigned char v, unsigned char most)
{
    return v > most ? most : v;
}

void ResetInternetTests(_ResolutionSettings* s)
{
    // -1 means no result yet, which is what makes ResolutionDoDialog start a test.
    s->InternetTest[0] = s->InternetTest[1] = -1;
    // These two bytes have no field of their own in ResolutionWriteRecord, so they are cleared in
    // the raw copy that it starts from.
    s->Raw[314] = s->Raw[315] = 0;
}

const char* BuildPath()
{
    const char* folder = PrefFolderGetMainFolder();
    if (!folder) folder = "";
    const size_t length = strlen(folder);
    // An empty folder counts as separated, which leaves the bare file name; a folder without a
    // closing slash gets a backslash.
    const bool separated = length == 0 || folder[length - 1] == '/' || folder[length - 1] == '\\';
    snprintf(g_path, sizeof(g_path), "%s%sResolution.dat", folder, separated ? "" : "\\");
    return g_path;
}

// The settings are read and written before the game's window exists: the
// desktop is asked of the system itself (0 when it cannot tell).
void DesktopSize(int* w, int* h, bool work_area)
{
    if (!PlatNativeGetDesktopArea(w, h, work_area)) *w = *h = 0;
}

// Only shrinks: a stored width of 1920 on a work area 1366 wide becomes 1366, while a smaller
// window stays as it is. A size the system cannot tell comes back as 0 and sets no limit.
void LimitToWorkArea()
{
    int w = 0, h = 0;
    DesktopSize(&w, &h, true);
    if (w > 0 && g_settings.WindowWidth > w) g_settings.WindowWidth = w;
    if (h > 0 && g_settings.WindowHeight > h) g_settings.WindowHeight = h;
}
} // namespace

// Packs the record at fixed offsets, independent of how the compiler lays out the struct. The raw
// bytes go down first and the fields over them, so file bytes that no field covers survive a load
// and a save. Offset 358 is the last one written, so RESOLUTION_FILE_SIZE must be at least 359.
void ResolutionWriteRecord(const _ResolutionSettings* s, unsigned char* out)
{
    memcpy(out, s->Raw, RESOLUTION_FILE_SIZE);
    PutFloat(out + 0, s->SettingsVersion);
    PutFloat(out + 4, s->GameVersion);
    out[8] = s->StartupWindow;
    PutU32(out + 12, s->CheckYear);
    out[16] = (unsigned char)s->CheckMonth;
    out[17] = (unsigned char)s->CheckDay;
    out[20] = s->Windowed;
    // The order is the file format and must match the pointer list in ResolutionReadRecord.
    const int ints[13] = {s->WindowX,         s->WindowY,    s->WindowWidth,  s->WindowHeight, s->WindowBits,
                          s->FullWidth,       s->FullHeight, s->FullBits,     s->FullRefresh,  s->WindowAAType,
                          s->WindowAAQuality, s->FullAAType, s->FullAAQuality};
    // The 13 values fill bytes 24 to 75: the first is at 24 and the last at 24 + 4 * 12 = 72, just
    // before the board textures at 76.
    for (int i = 0; i < 13; i++)
        PutS32(out + 24 + 4 * i, ints[i]);
    out[76] = s->BoardTextures;
    out[77] = s->CardTextures;
    // The name must end before the next field at 142, which leaves it at most 64 bytes.
    memcpy(out + 78, s->LanguageName, RESOLUTION_LANGUAGE_SIZE);
    out[142] = s->LanguageChosen;
    PutS32(out + 144, s->MouseSync);
    out[148] = s->CursorType;
    out[149] = s->Sound;
    // This byte and byte 231 are forced to 0, so whatever the raw copy holds there is not carried
    // on.
    out[150] = 0;
    out[231] = 0;
    out[311] = s->FourthChoice;
    // -1 goes out as 255 and comes back as -1 through the signed cast in ResolutionReadRecord.
    out[312] = (unsigned char)s->InternetTest[0];
    out[313] = (unsigned char)s->InternetTest[1];
    memcpy(out + 316, s->LastPlayer, RESOLUTION_PLAYER_NAME_SIZE);
    PutS32(out + 352, s->Reserved352);
    out[356] = s->AboutOnce;
    out[357] = s->Reserved357;
    out[358] = s->Reserved358;
}

// The reverse of ResolutionWriteRecord. Small choices are capped here because they index a short
// range, but the 13 integers are taken as stored; MendRanges judges those afterwards. The input
// must hold RESOLUTION_FILE_SIZE bytes.
void ResolutionReadRecord(const unsigned char* in, _ResolutionSettings* s)
{
    memcpy(s->Raw, in, RESOLUTION_FILE_SIZE);
    s->SettingsVersion = GetFloat(in + 0);
    s->GameVersion = GetFloat(in + 4);
    s->StartupWindow = Held(in[8], 1);
    s->CheckYear = GetU32(in + 12);
    s->CheckMonth = (signed char)in[16];
    s->CheckDay = (signed char)in[17];
    s->Windowed = Held(in[20], 1);
    int* ints[13] = {&s->WindowX,         &s->WindowY,    &s->WindowWidth,  &s->WindowHeight, &s->WindowBits,
                     &s->FullWidth,       &s->FullHeight, &s->FullBits,     &s->FullRefresh,  &s->WindowAAType,
                     &s->WindowAAQuality, &s->FullAAType, &s->FullAAQuality};
    for (int i = 0; i < 13; i++)
        *ints[i] = GetS32(in + 24 + 4 * i);
    s->BoardTextures = Held(in[76], 2);
    s->CardTextures = Held(in[77], 3);
    memcpy(s->LanguageName, in + 78, RESOLUTION_LANGUAGE_SIZE);
    // The file may hold a name without its closing zero, so the last byte is set to end the text;
    // the last player's name gets the same below.
    s->LanguageName[RESOLUTION_LANGUAGE_SIZE - 1] = 0;
    s->LanguageChosen = in[142];
    s->MouseSync = GetS32(in + 144);
    // Moves to the nearest end without a log line: a stored 5 becomes 2 and a stored -3 becomes 0.
    // MendRanges therefore finds this value in range after a file load.
    if (s->MouseSync < 0 || s->MouseSync > 2) s->MouseSync = s->MouseSync < 0 ? 0 : 2;
    s->CursorType = Held(in[148], 1);
    s->Sound = Held(in[149], 1);
    s->FourthChoice = in[311];
    s->InternetTest[0] = (signed char)in[312];
    s->InternetTest[1] = (signed char)in[313];
    memcpy(s->LastPlayer, in + 316, RESOLUTION_PLAYER_NAME_SIZE);
    s->LastPlayer[RESOLUTION_PLAYER_NAME_SIZE - 1] = 0;
    s->Reserved352 = GetS32(in + 352);
    s->AboutOnce = in[356];
    s->Reserved357 = in[357];
    s->Reserved358 = in[358];
}

// Keeps the running program's numbers and the dialog's options for the later calls. The settings
// version decides which files a load accepts; the game version is stamped into saved records. The
// unnamed argument is ignored.
void ResolutionSetup(int program, int variant, float game_version, float settings_version,
                     ResolutionWebPageCB web_page_cb, char, char fourth_choice, char sound_choice, char board_choice,
                     char card_choice)
{
    g_setup.program = program;
    g_setup.variant = variant;
    g_setup.game_version = game_version;
    g_setup.settings_version = settings_version;
    g_setup.web_page = web_page_cb;
    g_setup.fourth_choice = fourth_choice;
    g_setup.sound_choice = sound_choice;
    g_setup.board_choice = board_choice;
    g_setup.card_choice = card_choice;
}

_ResolutionSettings* ResolutionGetSettings()
{
    return &g_settings;
}

const char* ResolutionGetPath()
{
    return BuildPath();
}

namespace
{
// Works on the record it is given rather than on g_settings, so MendRanges can fill a spare one
// and take single defaults from it. Bytes that no line here names keep what they held.
void FillDefaults(_ResolutionSettings& s)
{
    s.SettingsVersion = g_setup.settings_version;
    s.GameVersion = g_setup.game_version;
    s.StartupWindow = 1;
    s.CheckYear = 0;
    s.CheckMonth = s.CheckDay = 0;
    s.Windowed = 0;
    // -1 lies inside the range of IsPosition, so this default passes the mending unchanged.
    s.WindowX = s.WindowY = -1;
    s.WindowWidth = 1024;
    s.WindowHeight = 768;
    s.WindowBits = 32;
    int w = 0, h = 0;
    // Full screen takes the whole desktop, not the work area, and falls back to 1024 by 768 when
    // the system cannot tell.
    DesktopSize(&w, &h, false);
    s.FullWidth = w > 0 ? w : 1024;
    s.FullHeight = h > 0 ? h : 768;
    s.FullBits = 32;
    s.FullRefresh = 60;
    s.WindowAAType = s.WindowAAQuality = s.FullAAType = s.FullAAQuality = 0;
    s.BoardTextures = 1;
    s.CardTextures = 1;
    EngLanguagesSetLangNameStringToEnglish(s.LanguageName, 0, 0);
    s.LanguageName[RESOLUTION_LANGUAGE_SIZE - 1] = 0;
    s.LanguageChosen = 1;
    s.MouseSync = 2;
    s.CursorType = 1;
    s.Sound = 1;
    s.FourthChoice = 1;
    s.InternetTest[0] = s.InternetTest[1] = -1;
    s.Raw[314] = s.Raw[315] = 0;
    memset(s.LastPlayer, 0, sizeof(s.LastPlayer));
    s.Reserved352 = 0;
    s.AboutOnce = 0;
    s.Reserved357 = 1;
    s.Reserved358 = 0;
}

// A stored value outside what the program can use takes its default, with
// one log line; the mended value is what the next save writes.
bool Mend(int* value, bool usable, int default_value, const char* name)
{
    if (usable) return false;
    // Logged before the value is replaced, so that the line shows the bad number.
    DebugError(ENG_FN, "Bad display setting %s (%d): the default is used", name, *value);
    *value = default_value;
    return true;
}

bool IsColourDepth(int bits)
{
    return bits == 16 || bits == 24 || bits == 32;
}
bool IsWidth(int width)
{
    return width >= 320 && width <= 16384;
}
bool IsHeight(int height)
{
    return height >= 240 && height <= 16384;
}
bool IsPosition(int at)
{
    // The range of a signed 16-bit number; negative positions are allowed, as a monitor left of or
    // above the main one has them.
    return at >= -32768 && at <= 32767;
}
bool IsSampleCount(int type)
{
    return type >= 0 && type <= 16;
}
bool IsSampleQuality(int quality)
{
    return quality >= 0 && quality <= 16;
}

// Never checked (all zero), or a real day no later than today: a date in the
// future would hold the weekly check off for ever.
bool IsCheckDate(const _ResolutionSettings& s)
{
    if (s.CheckYear == 0 && s.CheckMonth == 0 && s.CheckDay == 0) return true;
    _EngMiscDate date;
    date.year = s.CheckYear;
    date.month = s.CheckMonth;
    date.day = s.CheckDay;
    // The year is tested first, so the calendar check only sees years from 1900 to 9999.
    if (s.CheckYear < 1900 || s.CheckYear > 9999 || !EngMiscIsDateValid(&date, 0)) return false;
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // Today itself passes; only a later day is refused.
    return !EngMiscIsDateAfter(date, today);
}

// Judges each value by itself, so one bad number costs only that setting and not the whole record.
// The spare record is cleared before it is filled, since FillDefaults does not set every byte.
void MendRanges(_ResolutionSettings& s)
{
    _ResolutionSettings d;
    memset(&d, 0, sizeof(d));
    FillDefaults(d);
    Mend(&s.WindowX, IsPosition(s.WindowX), d.WindowX, "WindowX");
    Mend(&s.WindowY, IsPosition(s.WindowY), d.WindowY, "WindowY");
    Mend(&s.WindowWidth, IsWidth(s.WindowWidth), d.WindowWidth, "WindowWidth");
    Mend(&s.WindowHeight, IsHeight(s.WindowHeight), d.WindowHeight, "WindowHeight");
    Mend(&s.WindowBits, IsColourDepth(s.WindowBits), d.WindowBits, "WindowBits");
    Mend(&s.FullWidth, IsWidth(s.FullWidth), d.FullWidth, "FullWidth");
    Mend(&s.FullHeight, IsHeight(s.FullHeight), d.FullHeight, "FullHeight");
    Mend(&s.FullBits, IsColourDepth(s.FullBits), d.FullBits, "FullBits");
    Mend(&s.FullRefresh, s.FullRefresh >= 0 && s.FullRefresh <= 1000, d.FullRefresh, "FullRefresh");
    Mend(&s.WindowAAType, IsSampleCount(s.WindowAAType), d.WindowAAType, "WindowAAType");
    Mend(&s.WindowAAQuality, IsSampleQuality(s.WindowAAQuality), d.WindowAAQuality, "WindowAAQuality");
    Mend(&s.FullAAType, IsSampleCount(s.FullAAType), d.FullAAType, "FullAAType");
    Mend(&s.FullAAQuality, IsSampleQuality(s.FullAAQuality), d.FullAAQuality, "FullAAQuality");
    Mend(&s.MouseSync, s.MouseSync >= 0 && s.MouseSync <= 2, d.MouseSync, "MouseSync");
    // The three parts are replaced together, because a date mixed from stored and default parts
    // would mean nothing. The defaults are all 0, which counts as never checked.
    if (!IsCheckDate(s))
    {
        DebugError(ENG_FN, "Bad display setting CheckDate (%u-%d-%d): the default is used", s.CheckYear,
                   (int)s.CheckMonth, (int)s.CheckDay);
        s.CheckYear = d.CheckYear;
        s.CheckMonth = d.CheckMonth;
        s.CheckDay = d.CheckDay;
    }
    // Only -1, 0 and 1 are kept; anything else becomes -1 without a log line, so the test counts
    // as not yet run.
    for (int i = 0; i < 2; i++)
        if (s.InternetTest[i] < -1 || s.InternetTest[i] > 1) s.InternetTest[i] = d.InternetTest[i];
}
} // namespace

// Changes memory only: the file and the engine's screen globals stay as they are until a save or
// ResolutionSetSettings.
void ResolutionSetDefaults()
{
    FillDefaults(g_settings);
}

// True only when a file of the right size and settings version was read and applied. Otherwise the
// record holds the defaults, which have not been passed on to the engine.
bool ResolutionLoadSettings()
{
    Record("Load");
    if (g_scripted)
    {
        // Runs before the record is cleared, so anything the hook writes into the settings is
        // lost.
        if (g_load_hook) g_load_hook();
        memset(&g_settings, 0, sizeof(g_settings));
        g_settings.SettingsVersion = g_setup.settings_version;
        g_settings.GameVersion = g_stored_game_version < 0.0f ? g_setup.game_version : g_stored_game_version;
        g_settings.StartupWindow = (unsigned char)g_startup_window;
        g_settings.CursorType = 1;
        g_settings.Sound = 1;
        EngSafeStrcpy(g_settings.LanguageName, "English", sizeof(g_settings.LanguageName));
        EngSafeStrcpy(g_settings.LastPlayer, g_stored_last_player, sizeof(g_settings.LastPlayer));
        return g_load_result;
    }
    if (g_setup.program == 0)
    {
        DebugError(ENG_FN, "Module not setup");
        // Memory still holds usable settings (the English texts among them).
        ResolutionSetDefaults();
        return false;
    }
    const char* path = BuildPath();
    bool valid = false;
    unsigned char bytes[RESOLUTION_FILE_SIZE + 1];
    EngFile file;
    if (file.TryOpenForReading(path, 0))
    {
        // One byte more than the record tells a longer file from the record.
        const EngUInt32 got = file.FRead(bytes, sizeof(bytes));
        // The length is tested first, so the version is read only from bytes that really arrived.
        // The version must match exactly: a file of an older or newer format is dropped whole
        // rather than converted.
        valid = got == RESOLUTION_FILE_SIZE && GetFloat(bytes) == g_setup.settings_version;
        file.Close();
    }
    if (!valid)
    {
        ResolutionSetDefaults();
        return false;
    }
    ResolutionReadRecord(bytes, &g_settings);
    if (!ResolutionSetSettings())
    {
        ResolutionSetDefaults();
        return false;
    }
    // Results of another game version no longer count. The stored version itself is left alone, so
    // that the caller can still see that it differs.
    if (g_settings.GameVersion != g_setup.game_version) ResetInternetTests(&g_settings);
    return true;
}

// Passes the half of the record that belongs to the chosen mode to the engine, and to the
// window-creation record when there is one. It changes the settings as well, through mending and
// the work-area limit.
bool ResolutionSetSettings()
{
    _ResolutionSettings& s = g_settings;
    // Must come first: everything below copies the values on without testing them again.
    MendRanges(s);
    eng_screen_windowed = s.Windowed ? 1 : 0;
    if (s.Windowed)
    {
        // Before the size is copied, so that the engine gets the limited one. The full-screen
        // branch has no such limit.
        LimitToWorkArea();
        eng_screen_width = s.WindowWidth;
        eng_screen_height = s.WindowHeight;
        eng_screen_bit_depth = s.WindowBits;
        eng_screen_aa_type = s.WindowAAType;
        eng_screen_aa_quality = s.WindowAAQuality;
    }
    else
    {
        eng_screen_width = s.FullWidth;
        eng_screen_height = s.FullHeight;
        eng_screen_bit_depth = s.FullBits;
        eng_screen_refresh_rate = s.FullRefresh;
        eng_screen_aa_type = s.FullAAType;
        eng_screen_aa_quality = s.FullAAQuality;
    }
    // MouseSync joins a switch and a method in one number: 0 passes off with method -1, 1 passes
    // on with method 0, and 2 passes on with method 1.
    if (eng_main_program) eng_main_program->SetSyncWithGPUMethod(s.MouseSync != 0, s.MouseSync - 1, 1);
    // The function is declared weak, so its address is null when the program's entry is not linked
    // in, and calling it without this test would crash.
    _EngCreateWindowParms* parms = MainGetCreateWindowParms ? MainGetCreateWindowParms() : nullptr;
    if (parms)
    {
        parms->windowed = eng_screen_windowed;
        // Full screen leaves the position in the creation record untouched; likewise a windowed
        // start keeps that record's refresh rate.
        if (s.Windowed)
        {
            parms->x = s.WindowX;
            parms->y = s.WindowY;
        }
        parms->width = eng_screen_width;
        parms->height = eng_screen_height;
        parms->bit_depth = eng_screen_bit_depth;
        parms->refresh_rate = s.Windowed ? parms->refresh_rate : s.FullRefresh;
        parms->aa_type = eng_screen_aa_type;
        parms->aa_quality = eng_screen_aa_quality;
    }
    return true;
}

// The opposite way to ResolutionSetSettings. Only the half for the present mode is overwritten, so
// the size last used in the other mode is kept for switching back.
void ResolutionUpdateSettingsFromCurrent()
{
    _ResolutionSettings& s = g_settings;
    if (g_scripted)
    {
        s.GameVersion = g_setup.game_version;
        return;
    }
    LimitToWorkArea();
    s.Windowed = eng_screen_windowed ? 1 : 0;
    if (s.Windowed)
    {
        // Without a window the stored position stays.
        if (eng_main_window)
        {
            int x = s.WindowX, y = s.WindowY;
            eng_main_window->GetWindowPos(&x, &y);
            s.WindowX = x;
            s.WindowY = y;
        }
        s.WindowWidth = eng_screen_width;
        s.WindowHeight = eng_screen_height;
        s.WindowBits = eng_screen_bit_depth;
        s.WindowAAType = eng_screen_aa_type;
        s.WindowAAQuality = eng_screen_aa_quality;
    }
    else
    {
        s.FullWidth = eng_screen_width;
        s.FullHeight = eng_screen_height;
        s.FullBits = eng_screen_bit_depth;
        s.FullRefresh = eng_screen_refresh_rate;
        s.FullAAType = eng_screen_aa_type;
        s.FullAAQuality = eng_screen_aa_quality;
    }
    if (!eng_main_program)
    {
        DebugError(ENG_FN, "No main program");
        return;
    }
    const int method = eng_main_program->GetSyncWithGPUMethod();
    // Undoes the shift made in ResolutionSetSettings: a negative method gives 0, method 0 gives 1
    // and method 1 gives 2.
    s.MouseSync = method < 0 ? 0 : method + 1;
}

namespace
{
bool FileHoldsRecord(const char* path, const unsigned char* record)
{
    EngFile file;
    // The size is compared as well, so a longer file that merely begins with this record does not
    // count as equal.
    if (!file.TryOpenForReading(path, 0) || file.GetSize() != RESOLUTION_FILE_SIZE) return false;
    unsigned char held[RESOLUTION_FILE_SIZE];
    return file.Read(held, sizeof(held), 0) && memcmp(held, record, sizeof(held)) == 0;
}

// Writes the record. The game version of the program that saved it is
// stamped in, except by the weekly check, which runs before the start-up
// compares the stored version with the running one.
bool SaveRecord(bool stamp_game_version)
{
    // A finished internet test's result is saved with the rest.
    ResolutionCollectInternetTest(false);
    // Must precede the packing below, or the file would keep the old version.
    if (stamp_game_version) g_settings.GameVersion = g_setup.game_version;
    const char* path = BuildPath();
    // Also before the packing, so the stored window size fits the present work area where that is
    // known.
    LimitToWorkArea();
    unsigned char bytes[RESOLUTION_FILE_SIZE];
    ResolutionWriteRecord(&g_settings, bytes);
    // The start saves the settings several times, mostly unchanged: a file
    // that holds this record already is left as it is.
    if (FileHoldsRecord(path, bytes)) return true;
    // The new record replaces the old one whole: on any failure the old file stays.
    EngFile file;
    if (!file.CreateForReplacing(path, 0))
    {
        char text[700];
        snprintf(text, sizeof(text),
                 "Could not create file  %s  . \n\n Ensure the disk is not full and has writing permission.", path);
        EngMiscShowPopupMessage(ENG_POPUP_ERROR, "Problem Creating to Resolution File", text);
        return false;
    }
    file.Write(bytes, sizeof(bytes));
    if (!file.FinishReplacing())
    {
        char text[600];
        snprintf(text, sizeof(text), "Could not write to file  %s  .", path);
        EngMiscShowPopupMessage(ENG_POPUP_ERROR, "Problem Writing to Resolution File", text);
        return false;
    }
    return true;
}
} // namespace

// A scripted save touches no file; it notes the start-up window's setting with the call, for
// example "Save 1".
bool ResolutionSaveSettings()
{
    if (g_scripted)
    {
        char line[32];
        snprintf(line, sizeof(line), "Save %d", g_settings.StartupWindow);
        Record(line);
        return true;
    }
    return SaveRecord(true);
}

// The log counts from 1, so number 0 prints "Res 1", and a negative number prints plain "Res". The
// scripted call text keeps the number as given.
void ResolutionLogSettings(int number)
{
    Record(("Log " + std::to_string(number)).c_str());
    const _ResolutionSettings& s = g_settings;
    char prefix[16] = "Res";
    if (number >= 0) snprintf(prefix, sizeof(prefix), "Res %d", number + 1);
    // The mode and size come from the engine's globals, and the rest from the record, so the line
    // can show a state that has not been copied back yet.
    DebugRawLine("%s: [Win: %d, %dx%dx%d, AA %d/%d %d/%d, Sync %d, Cursor %d]", prefix, (int)eng_screen_windowed,
                 eng_screen_width, eng_screen_height, eng_screen_bit_depth, s.WindowAAType, s.WindowAAQuality,
                 s.FullAAType, s.FullAAQuality, s.MouseSync, (int)s.CursorType);
}

// Hands the window the sizes of both modes for a later switch. It does nothing before the main
// window exists, so it has to be called after that, and again when the settings change.
void ResolutionSetToggleSettings()
{
    if (!eng_main_window || g_scripted) return;
    const _ResolutionSettings& s = g_settings;
    eng_main_window->SetToggleFullscreenModeSettings(s.WindowWidth, s.WindowHeight, s.WindowBits, -1, s.WindowX,
                                                     s.WindowY, s.FullWidth, s.FullHeight, s.FullBits, s.FullRefresh);
}

// Returns the updater's answer whether to stop the start. It loads the settings itself, which also
// applies them to the engine.
bool ResolutionDoWeeklyVersionCheck()
{
    Record("WeeklyCheck");
    if (g_scripted) return g_weekly_stop;
    if (g_setup.program == 0)
    {
        DebugError(ENG_FN, "Module not setup");
        return false;
    }
    // The result is not needed: after a failed load the defaults hold a date of all zeros, which
    // stands for never checked.
    ResolutionLoadSettings();
    _ResolutionSettings& s = g_settings;
    _EngMiscDate last;
    last.year = s.CheckYear;
    last.month = s.CheckMonth;
    last.day = s.CheckDay;
    // The updater may change the date it is given, so this copy tells afterwards whether there is
    // anything to save.
    const _EngMiscDate before = last;
    // When due, today's date is stored and the request goes out beside the
    // start; its answer comes up later from the program's tick.
    const bool stop = UpdaterDoWeeklyVersionCheck(&last, g_setup.program, g_setup.game_version, g_setup.variant);
    if (!EngMiscAreDatesEqual(before, last))
    {
        s.CheckYear = last.year;
        s.CheckMonth = last.month;
        s.CheckDay = last.day;
        // The stored game version stays: the start-up reads the file again and
        // shows the dialog when it differs from the running one.
        SaveRecord(false);
    }
    return stop;
}

namespace
{
void DialogMessage(const char* title, const char* text, void*)
{
    EngMiscShowPopupMessage(ENG_POPUP_NONE, title, text);
}

void DialogPage(int page, void*)
{
    // A page without an address, null or empty, opens nothing.
    const char* url = g_setup.web_page ? g_setup.web_page(page) : nullptr;
    if (url && url[0]) VariousGoOnlineNow(url);
}

// The check on demand, with the updater's own windows over the dialog.
void DialogCheck(void*)
{
    UpdaterCheckVersion(g_setup.program, g_setup.game_version, g_setup.variant);
}
} // namespace

// Returns 1 after the choices were applied and saved. A result below 1 goes back to the caller
// with nothing applied or saved, and 0 is also the answer when the module is not set up or there
// is no main program.
char ResolutionDoDialog()
{
    Record("Dialog");
    if (g_scripted) return g_dialog_result;
    if (g_setup.program == 0)
    {
        DebugError(ENG_FN, "Module not setup");
        return 0;
    }
    BuildPath();
    // Starts from the file again, so changes in memory that were not saved are dropped here.
    ResolutionLoadSettings();
    if (!eng_main_program) return 0;
    // Nobody could answer the dialog without a display: it is answered as its
    // default button, which leaves anti-aliasing that is off (fewer than two
    // samples) off whatever the renderer offers. The renderer is asked for its
    // sample counts (a window and a context each) only when the answer or the
    // player needs them.
    const bool headless = PlatIsHeadless();
    // With a display the list is always asked for. Without one, a stored type of 0 or 1 skips it,
    // while 4 in either mode asks for it.
    const bool offer_anti_aliasing = !headless || g_settings.WindowAAType > 1 || g_settings.FullAAType > 1;
    EngResModes* modes = new EngResModes(offer_anti_aliasing);
    // The model is given null instead of an empty list.
    if (modes->GetNumModes() <= 0)
    {
        delete modes;
        modes = nullptr;
    }
    ResolutionDialogChoices choices;
    choices.sound = g_setup.sound_choice != 0;
    choices.board_textures = g_setup.board_choice != 0;
    choices.card_textures = g_setup.card_choice != 0;
    choices.game_version = g_setup.game_version;
    choices.web_site = g_setup.web_page && g_setup.web_page(1);
    ResolutionDialogModel model(&g_settings, modes, choices);
    model.SetCallbacks(DialogMessage, DialogPage, nullptr);
    model.SetCheckCallback(DialogCheck);
    int result;
    if (headless)
    {
        model.Fill();
        DebugNoteWithCaller(ENG_FN, "Start-up dialog answered &PLAY");
        // The answer takes the same way as a player's from here on, so a start without a display
        // also applies and saves its settings.
        result = model.Command(RES_DLG_PLAY);
    }
    else
        result = ResolutionDialogRun(&model, nullptr);
    // Freed ahead of the early return below, so that both ways out release it; deleting null does
    // nothing.
    delete modes;
    if (result < 1) return (char)result;
    // Has to come before the save, which stamps the running version and so removes the difference
    // tested here. The reset to -1 is what lets the test further down start again.
    if (g_settings.GameVersion != g_setup.game_version) ResetInternetTests(&g_settings);
    // Applied before saving, so that the file receives the mended values.
    ResolutionSetSettings();
    ResolutionSaveSettings();
    // Once per game version: the test runs beside the start, which goes on.
    if (g_settings.InternetTest[g_setup.variant == 0 ? 0 : 1] == -1) ResolutionStartInternetTest(g_setup.variant);
    return 1;
}

// The answers take effect only in scripted mode. A negative stored version stands for the running
// one.
void ResolutionSetAnswersForTests(bool load_result, float stored_game_version, char startup_window, bool weekly_stop,
                                  char dialog_result)
{
    g_load_result = load_result;
    g_stored_game_version = stored_game_version;
    g_startup_window = startup_window;
    g_weekly_stop = weekly_stop;
    g_dialog_result = dialog_result;
}

const char* ResolutionGetCallsForTests()
{
    // Points into the growing text, so it is good only until the next recorded call or reset.
    return g_calls.c_str();
}

void ResolutionSetLoadHookForTests(void (*hook)())
{
    g_load_hook = hook;
}

void ResolutionSetStoredLastPlayerForTests(const char* name)
{
    // Null counts as no name.
    EngSafeStrcpy(g_stored_last_player, name ? name : "", sizeof(g_stored_last_player));
}

// Turns scripting on and sets plain answers: the load succeeds with the running version, no
// start-up window is wanted, the weekly check does not stop, and the dialog returns 1. The values
// given to ResolutionSetup stay.
void ResolutionResetForTests()
{
    g_scripted = true;
    ResolutionSetAnswersForTests(true, -1.0f, 0, false, 1);
    g_calls.clear();
    g_stored_last_player[0] = 0;
    g_load_hook = nullptr;
    memset(&g_settings, 0, sizeof(g_settings));
}

// Goes back to the real file with an empty record. The preset answers and the recorded calls are
// kept, but the answers are no longer read.
void ResolutionUseFileForTests()
{
    g_scripted = false;
    memset(&g_settings, 0, sizeof(g_settings));
}
