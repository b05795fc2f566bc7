/*
 * Gathers the engine's helpers for waiting, popups and program exit, floats and colours, text
 * parsing, and the user's folders. The running window is reached through optional hooks from
 * EngFrameGetHooks, and each hook is tested before it is called, so the code also works without a
 * frame. The text readers keep their place in the caller's info record and are called again until
 * they return 0. The folder functions find a path in the system's spelling and convert it with
 * EngFileMakeProgramPath; the functions that create folders build on those that find them and
 * extend the path in the same buffer.
 */
#include "EngMisc.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "PlatClock.h"
#include "PlatCodePage.h"
#include "PlatDesktop.h"
#include "PlatMessageBox.h"
#include "PlatShell.h"

namespace
{
// The stored popup is set by a worker's fatal path and shown by the main
// thread: every access goes through this lock.
std::mutex g_popup_lock;
// The type alone decides whether a popup is pending; title and text may hold leftovers of an
// earlier one.
int g_popup_type = ENG_POPUP_NONE;
char g_popup_title[100] = "";
char g_popup_text[400] = "";
} // namespace

void EngMiscSleep(double seconds)
{
    if (seconds <= 0) return;
    // Fractions of a millisecond are dropped: 0.0125 seconds sleeps 12 ms.
    PlatClockSleepMs((int)(seconds * 1000.0));
}

namespace
{
const EngFrameHooks& Frame()
{
    return EngFrameGetHooks();
}

// Runs the frame's clock update and gives its result; without that hook the last value of
// eng_main_time stands in.
double UpdateTime()
{
    return Frame().update_time ? Frame().update_time() : (double)eng_main_time;
}
bool FrameHasDevice()
{
    return Frame().has_device && Frame().has_device();
}
} // namespace

void EngMiscWaitForSeconds(double seconds)
{
    if (seconds <= 0) return;
    // Without a frame the engine's clock does not move: a plain sleep then.
    if (!Frame().update_time)
    {
        PlatClockSleepMs((int)(seconds * 1000.0));
        return;
    }
    // The end time is measured from a fresh update, since eng_main_time may be stale when the
    // caller has been busy since the last one.
    double until = UpdateTime() + seconds;
    // The loop watches eng_main_time, so it ends only because the update hook moves that variable
    // on. Sleeping in steps of 10 ms means the wait can run slightly over.
    while (eng_main_time < until)
    {
        PlatClockSleepMs(10);
        UpdateTime();
    }
}

void EngMiscRenderFrameNow(char render, char statistics)
{
    if (Frame().render_frame) Frame().render_frame(render, statistics);
}

void EngMiscRequestProgramExit()
{
    if (Frame().request_exit) Frame().request_exit();
}

void EngMiscSetPopupMessage(int type, const char* title, const char* text)
{
    std::lock_guard<std::mutex> guard(g_popup_lock);
    g_popup_type = type;
    // Null becomes an empty string, and longer texts are cut to 99 characters for the title and
    // 399 for the text.
    EngSafeStrcpy(g_popup_title, title ? title : "", sizeof(g_popup_title));
    EngSafeStrcpy(g_popup_text, text ? text : "", sizeof(g_popup_text));
}

bool EngMiscIsPopupMessageSet()
{
    std::lock_guard<std::mutex> guard(g_popup_lock);
    return g_popup_type != ENG_POPUP_NONE;
}

// Copies the message out under the lock instead of handing out pointers, so another thread's
// update cannot change it while the caller reads. Either buffer may be null when only the type is
// wanted.
int EngMiscGetPopupMessage(char* title, int title_size, char* text, int text_size)
{
    std::lock_guard<std::mutex> guard(g_popup_lock);
    if (title && title_size > 0) EngSafeStrcpy(title, g_popup_title, title_size);
    if (text && text_size > 0) EngSafeStrcpy(text, g_popup_text, text_size);
    return g_popup_type;
}

char EngMiscShowMessageBox_PC(int type, const char* title, const char* text)
{
    // With a window up, waiting events are discarded and the system cursor is shown first, so that
    // the user can see the pointer over the box.
    if (Frame().was_window_created && Frame().was_window_created())
    {
        PlatDesktopDiscardEvents(2.0);
        PlatDesktopShowSystemCursor();
    }
    PlatMessageBoxIcon icon = type == ENG_POPUP_ERROR     ? PLAT_ICON_ERROR
                              : type == ENG_POPUP_WARNING ? PLAT_ICON_WARNING
                                                          : PLAT_ICON_NONE;
    return (char)PlatShowMessageBox(title, text, icon, PLAT_BUTTONS_OK, PLAT_RESULT_OK);
}

char EngMiscShowPopupMessage(int type, const char* title, const char* text)
{
    // Called with type 0 and no texts, this leaves the store alone and shows the message set
    // earlier, for example by a worker.
    if (type || (title && title[0]) || (text && text[0])) EngMiscSetPopupMessage(type, title, text);
    char stored_title[sizeof(g_popup_title)];
    char stored_text[sizeof(g_popup_text)];
    EngMiscGetPopupMessage(stored_title, sizeof(stored_title), stored_text, sizeof(stored_text));
    if (FrameHasDevice())
    {
        DebugError(ENG_FN, "POPUP: No device <%s> <%s>", stored_title, stored_text);
        if (!EngMiscExitProgramNow(1)) return 0;
    }
    // Reads the message a second time to get type, title and text together under one lock, as
    // another thread may have replaced it since the first read.
    int stored_type = EngMiscGetPopupMessage(stored_title, sizeof(stored_title), stored_text, sizeof(stored_text));
    char result = EngMiscShowMessageBox_PC(stored_type, stored_title, stored_text);
    {
        // The lock covers just this reset. The mutex is not recursive and the box waits for the
        // user, so holding it any longer would deadlock with EngMiscGetPopupMessage or block other
        // threads until the box is closed.
        std::lock_guard<std::mutex> guard(g_popup_lock);
        g_popup_type = ENG_POPUP_NONE;
    }
    return result;
}

// With box set it closes the window, shuts the program down and returns, so that the caller can
// still show a message. Without box it goes on to end the process.
bool EngMiscExitProgramNow(char box)
{
    if (FrameHasDevice() && Frame().close_window) Frame().close_window();
    DebugNote("Exiting main program.");
    if (Frame().shutdown_program) Frame().shutdown_program();
    // Evaluated after the hooks above have run: false only if a device is still reported and the
    // window is not windowed.
    if (box) return !(FrameHasDevice() && !(Frame().is_windowed && Frame().is_windowed()));
    // Let the window system settle, then leave. This path ends the program
    // because something failed, so the process reports a failure.
    PlatDesktopDiscardEvents(4.0);
    // exit(-1) reaches a POSIX parent as status 255.
    if (Frame().call_exit)
        Frame().call_exit(-1);
    else
        exit(-1);
    return true;
}

// ---------------------------------------------------------------------------
// Floats and colours

bool EngMiscAreFloatsNearlyEqual(float a, float b)
{
    if (a == b) return true;
    // The difference is taken relative to b, so the order of the arguments matters slightly. 1000
    // against 1000.5 gives about 0.0005 and passes. For b = 0 the fixed -1 makes any other a
    // unequal, however small.
    float relative = b != 0.0f ? (b - a) / b : -1.0f;
    return fabsf(relative) < 0.001f;
}

// Returns true once the target is reached. The value lands exactly on it instead of overshooting:
// 0.9 with step 0.3 towards 1.0 gives 1.0. The sign of step is ignored, because the direction
// follows from the target.
bool EngMiscStepFloatTowardsTarget(float* value, float target, float step)
{
    if (!value) return false;
    if (*value == target) return true;
    step = fabsf(step);
    if (*value < target)
    {
        *value += step;
        if (*value < target) return false;
    }
    else
    {
        *value -= step;
        if (*value > target) return false;
    }
    *value = target;
    return true;
}

void EngMiscClampFloat(float* value, float min, float max)
{
    if (!value) return;
    if (*value < min) *value = min;
    if (*value > max) *value = max;
}

// The next time is counted from now, not from the old due time, so missed intervals are not caught
// up: due at 5.0 with interval 1.0 but called at 7.3, it fires once and is next due at 8.3.
bool EngMiscIsIntervalDue(double* next_due, double interval)
{
    if (!next_due) return false;
    if (eng_main_time < *next_due) return false;
    *next_due = eng_main_time + interval;
    return true;
}

// Turns a running phase into a smooth pulse between 0 and 1: 0 at phase 0, 1 at pi and 0 again at
// two pi. The phase spans two such pulses before it wraps at four pi, and it moves by twice the
// given step.
float EngMiscGetThrobValue(float* phase, float step, char* cycle_done)
{
    if (!phase) return 0.0f;
    const float four_pi = 12.566371f;
    const float two_pi = 6.2831855f;
    const float old_phase = *phase;
    bool done = false;
    *phase += 2.0f * step;
    if (*phase >= four_pi)
    {
        *phase -= four_pi;
        done = true;
    }
    else if (*phase < -1.5707964f)
    {
        *phase += four_pi;
        done = true;
    }
    // Passing two pi ends the first of the two pulses and counts as a finished cycle too: phase
    // 6.2 with step 0.05 becomes 6.3 and reports it.
    if (*phase < old_phase || (old_phase < two_pi && *phase >= two_pi)) done = true;
    // The flag is only ever raised here, so the caller has to clear it before waiting for the next
    // cycle.
    if (done && cycle_done) *cycle_done = 1;
    return (1.0f - cosf(*phase)) / 2.0f;
}

// All results lie in 0 to 1 for channels in that range, and hue is in turns, not degrees. Each
// output pointer may be null.
void EngMiscConvertRGBToHSV(float r, float g, float b, float* hue, float* saturation, float* value)
{
    float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
    float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
    float delta = max - min;
    if (value) *value = max;
    if (saturation) *saturation = max != 0.0f ? delta / max : 0.0f;
    if (!hue) return;
    // Grey has no hue; the fixed 0.5 avoids dividing by a zero delta.
    if (delta == 0.0f)
    {
        *hue = 0.5f;
        return;
    }
    // Hue is counted in sixths of the circle, starting from the strongest channel. Between red and
    // blue it would be negative, hence the added 6: (1, 0, 0.5) gives -0.5 + 6 = 5.5, and 5.5 / 6
    // is about 0.917.
    float h;
    if (r == max)
        h = (g - b) / delta + (g < b ? 6.0f : 0.0f);
    else if (g == max)
        h = (b - r) / delta + 2.0f;
    else
        h = (r - g) / delta + 4.0f;
    *hue = h / 6.0f;
}

// Pulls every channel towards the smallest one, so the colour also gets darker. (1, 0.5, 0.2) with
// amount 0.5 becomes (0.6, 0.35, 0.2), and amount 1 gives a grey of 0.2.
void EngMiscDesaturateColour(_ColourRGB* colour, float amount)
{
    if (!colour || !(amount >= 0.0f && amount <= 1.0f))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    float m = colour->r < colour->g ? colour->r : colour->g;
    if (colour->b < m) m = colour->b;
    colour->r = m + (colour->r - m) * (1.0f - amount);
    colour->g = m + (colour->g - m) * (1.0f - amount);
    colour->b = m + (colour->b - m) * (1.0f - amount);
}

// ---------------------------------------------------------------------------
// Strings

bool EngMiscRemoveTrailingNewLines(char* text)
{
    if (!text || !text[0]) return false;
    size_t len = strlen(text);
    // Strips any mix and number of line ends; a text made of nothing else becomes empty. The
    // return value says that there was text to look at, not that something was removed.
    while (len > 0 && (text[len - 1] == '\r' || text[len - 1] == '\n'))
        text[--len] = 0;
    return true;
}

// Trims spaces and tabs in place and leaves those between words alone. When no memory is available
// for the working copy, the text stays unchanged and the result is false.
bool EngMiscRemoveAnySpacesFromStartOrEndOfString(char* text)
{
    if (!text || !text[0]) return false;
    size_t len = strlen(text);
    if (len >= 0xFFFFFFFFu) return false;
    char* copy = (char*)EngMalloc((EngUInt32)(len + 1), "EngMiscRemoveAnySpacesFromStartOrEndOfString", 0);
    if (!copy) return false;
    memcpy(copy, text, len + 1);
    size_t start = 0;
    while (copy[start] == ' ' || copy[start] == '\t')
        start++;
    size_t end = len;
    // Stopping at start keeps the length from going negative for a text of blanks only, which
    // becomes empty.
    while (end > start && (copy[end - 1] == ' ' || copy[end - 1] == '\t'))
        end--;
    memcpy(text, copy + start, end - start);
    text[end - start] = 0;
    EngFree(copy, 0, "EngMiscRemoveAnySpacesFromStartOrEndOfString");
    return true;
}

bool EngMiscIsCharAlphanumericOrAllowed(char c, char allow_blank, char allow_dot, char allow_comma, char allow_dash)
{
    // Plain ASCII ranges are used, so accented letters are refused whatever the locale.
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return (allow_blank && c == ' ') || (allow_dot && c == '.') || (allow_comma && c == ',') ||
           (allow_dash && c == '-');
}

bool EngMiscIsStringAlphanumeric(const char* text, char allow_blank, char allow_dot, char allow_comma, char allow_dash)
{
    if (!text || !text[0]) return false;
    for (const char* p = text; *p; p++)
        if (!EngMiscIsCharAlphanumericOrAllowed(*p, allow_blank, allow_dot, allow_comma, allow_dash)) return false;
    return true;
}

const char* EngMiscIntToString(int value)
{
    // Sixteen bytes hold the longest int, "-2147483648", with its terminator. The buffer is shared
    // by all calls, so a second call overwrites the text of the first.
    static char text[16];
    snprintf(text, sizeof(text), "%d", value);
    return text;
}

const char* EngMiscMatchStringInString(const char* text, const char* word, char skip)
{
    if (!text || !text[0]) return nullptr;
    if (!word || !word[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    const char* found = strstr(text, word);
    if (!found) return nullptr;
    // With skip the result points behind the match: looking for "key=" in "key=5" gives "5".
    return skip ? found + strlen(word) : found;
}

// Returns a new string that the caller must release with EngFree: "a[b]c" with "[" and "]" gives
// "b". Markers directly next to each other give an empty string, not null.
char* EngMiscGetStringInBetweenStrings(const char* text, const char* start_marker, const char* end_marker)
{
    if (!start_marker || !start_marker[0] || !end_marker || !end_marker[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    if (!text) return nullptr;
    const char* start = strstr(text, start_marker);
    if (!start) return nullptr;
    // The end marker is searched for behind the start marker, so both may be the same text, such
    // as a quote.
    start += strlen(start_marker);
    const char* end = strstr(start, end_marker);
    if (!end) return nullptr;
    size_t len = (size_t)(end - start);
    if (len >= 0xFFFFFFFFu) return nullptr;
    char* result = (char*)EngMalloc((EngUInt32)(len + 1), "EngMiscGetStringInBetweenStrings", 0);
    if (!result) return nullptr;
    memcpy(result, start, len);
    result[len] = 0;
    return result;
}

bool EngMiscIsEmailAddressValid(const char* text, int max_length)
{
    if (!text) return false;
    size_t len = strlen(text);
    if (len < 3) return false;
    // max_length counts the terminator, so a text of exactly that length is refused.
    if (max_length > 0 && len >= (size_t)max_length) return false;
    const char* at = nullptr;
    for (const char* p = text; *p; p++)
    {
        unsigned char c = (unsigned char)*p;
        if (c < 33 || c > 127) return false;
        if (c == '@')
        {
            if (at) return false;
            at = p;
        }
    }
    return at && at > text && strchr(at + 1, '.') != nullptr;
}

namespace
{
// The position this thread's last read left in which text: reading on from
// it needs no check that it lies inside the text.
thread_local const char* t_reader_text = nullptr;
thread_local int t_reader_position = -1;

// The next piece of text up to the separator: 0 at the end, 1 for a piece with
// more after it or a last piece without separator, 2 for a piece whose
// separator ends the text. A piece longer than the buffer is cut to fit.
// It reads only as far as the piece it returns (and the byte after its
// separator), so reading a whole text piece by piece stays linear in its size.
// A position the reader did not leave itself is checked against the text's
// end first, so that it is never read outside.
int NextPiece(const char* text, int* position, char separator, char* buffer, int size)
{
    buffer[0] = 0;
    if (*position < 0) return 0;
    bool known = text == t_reader_text && *position == t_reader_position;
    // Looks no further than the position itself: position 5 in "a,b" stops at length 3 and counts
    // as the end.
    if (!known && strnlen(text, (size_t)*position + 1) <= (size_t)*position) return 0;
    const char* start = text + *position;
    if (!*start) return 0;
    const char* end = start;
    while (*end && *end != separator)
        end++;
    size_t piece = (size_t)(end - start);
    // One byte is kept for the terminator, which is why both callers insist on a size above 0. The
    // position still moves past the whole piece, so the part that was cut off is not returned by
    // the next call.
    size_t copy = piece < (size_t)(size - 1) ? piece : (size_t)(size - 1);
    memcpy(buffer, start, copy);
    buffer[copy] = 0;
    // A text beyond the int range of the position ends with this piece.
    size_t next = (size_t)(end - text) + (*end ? 1 : 0);
    if (next > (size_t)INT_MAX)
    {
        *position = -1;
        return 1;
    }
    *position = (int)next;
    t_reader_text = text;
    // When two texts are read in turn on one thread, each switch merely costs the length check
    // above.
    t_reader_position = *position;
    if (!*end) return 1;
    // Reading "a,b," gives "a" with 1, then "b" with 2, then 0. An empty piece in the middle, as
    // in "a,,b", gives 1 with an empty buffer.
    return end[1] == 0 ? 2 : 1;
}
} // namespace

// Only the line feed separates lines, so text with Windows line ends keeps a '\r' at the end of
// each line. Bad parameters return 0, the same as the end of the data.
int EngMiscGetLineFromData(_EngMiscGetLineFromDataInfo* info, char* buffer, int size)
{
    if (!info || !info->text)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (!buffer || size <= 0)
    {
        DebugError(ENG_FN, "No line.");
        return 0;
    }
    return NextPiece(info->text, &info->position, '\n', buffer, size);
}

int EngMiscGetFieldFromData(_EngMiscGetFieldFromDataInfo* info, char* buffer, int size)
{
    // A separator of 0 is refused, since it could not be told apart from the end of the text.
    if (!info || !info->text || !info->separator)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return 0;
    }
    if (!buffer || size <= 0)
    {
        DebugError(ENG_FN, "No field.");
        return 0;
    }
    return NextPiece(info->text, &info->position, info->separator, buffer, size);
}

namespace
{
// atoi's reading of a decimal text, kept within int so that huge numbers
// cannot overflow.
int ReadInt(const char* text)
{
    // Leading blanks and a sign are accepted, and reading stops at the first other character:
    // "12abc" gives 12 and "abc" gives 0.
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return (int)value;
}

// The shared rule of the three readers; the result goes to *out.
bool ReadIntInRange(const char* caller, const char* text, bool have_out, int min, int max, int* out)
{
    // The callers always pass the address of a local int as out; have_out tells whether their own
    // caller gave a place for the result.
    if (!have_out)
    {
        DebugError(caller, "No out_val.");
        return false;
    }
    // A missing text gives 0 even when 0 lies outside min to max.
    if (!text || !text[0])
    {
        DebugError(caller, "No string.");
        *out = 0;
        return false;
    }
    int value = ReadInt(text);
    // A value out of range is pinned to the nearer bound and still reported as false, so a caller
    // may use the number and ignore the result.
    if (value < min)
    {
        DebugError(caller, "Value too low (%d < %d)", value, min);
        *out = min;
        return false;
    }
    if (value > max)
    {
        DebugError(caller, "Value too high (%d > %d)", value, max);
        *out = max;
        return false;
    }
    *out = value;
    return true;
}
} // namespace

// "70000" with a max of 32767 stores 32767 and returns false.
bool EngMiscGetInt16FromString(const char* text, EngInt16* out, EngInt16 min, EngInt16 max)
{
    int value = 0;
    bool ok = ReadIntInRange(ENG_FN, text, out != nullptr, min, max, &value);
    // Narrowing loses nothing, because the value is 0 or one of the 16-bit numbers from min to
    // max.
    if (out) *out = (EngInt16)value;
    return ok;
}

bool EngMiscGetUInt16FromString(const char* text, EngUInt16* out, EngUInt16 min, EngUInt16 max)
{
    int value = 0;
    bool ok = ReadIntInRange(ENG_FN, text, out != nullptr, min, max, &value);
    if (out) *out = (EngUInt16)value;
    return ok;
}

bool EngMiscGetUCharFromString(const char* text, EngUInt8* out, EngUInt8 min, EngUInt8 max)
{
    int value = 0;
    bool ok = ReadIntInRange(ENG_FN, text, out != nullptr, min, max, &value);
    if (out) *out = (EngUInt8)value;
    return ok;
}

void EngMiscGetTimeStringFromSeconds(EngUInt32 seconds, char with_seconds, char* buffer, int size)
{
    if (!buffer || size < 2)
    {
        DebugError(ENG_FN, "No out_string.");
        return;
    }
    // Hours are not wrapped into days. 3725 seconds gives "1:02:05", or "1:02" without seconds.
    unsigned hours = seconds / 3600, minutes = (seconds / 60) % 60, rest = seconds % 60;
    if (with_seconds)
        snprintf(buffer, (size_t)size, "%u:%02u:%02u", hours, minutes, rest);
    else
        snprintf(buffer, (size_t)size, "%u:%02u", hours, minutes);
}

// Encodes everything except letters, digits and - . _ ~, so "a b/c" becomes "a%20b%2fc". Use it on
// single parts of a URL, as it also encodes the slashes and ampersands that structure a whole one.
// The caller releases the result with EngFree.
char* EngMiscUrlEncodeString(const char* text)
{
    if (!text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    size_t len = strlen(text);
    // Each byte may grow to three, so this bound keeps 3 * len + 1 within the 32-bit allocation
    // size.
    if (len >= (0xFFFFFFFFu - 1) / 3)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return nullptr;
    }
    char* out = (char*)EngMalloc((EngUInt32)(3 * len + 1), ENG_FN, 0);
    if (!out) return nullptr;
    static const char hex[] = "0123456789abcdef";
    char* p = out;
    for (size_t i = 0; i < len; i++)
    {
        // Bytes above 127 are read unsigned, so each is one "%xx".
        unsigned char c = (unsigned char)text[i];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            *p++ = (char)c;
        else
        {
            *p++ = '%';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    *p = 0;
    return out;
}

// ---------------------------------------------------------------------------
// Paths, folders and the system

const char* EngMiscGetFilenameInPathWithFilenameString(const char* path, int* separator_index, int* length, char report)
{
    if (!path || !path[0])
    {
        if (report) DebugError(ENG_FN, "No path");
        return nullptr;
    }
    int len = (int)strnlen(path, INT_MAX - 1);
    // This is the length of the whole path, not of the filename, and it is stored even when no
    // separator is found later.
    if (length) *length = len;
    if (len < 2)
    {
        if (report) DebugError(ENG_FN, "Path too small");
        return nullptr;
    }
    // Starting at the last but one character ignores a separator that ends the path: "a/b/" gives
    // "b/" with index 1.
    for (int i = len - 2; i >= 0; i--)
        if (path[i] == '/' || path[i] == '\\')
        {
            if (separator_index) *separator_index = i;
            return path + i + 1;
        }
    if (report) DebugError(ENG_FN, "No path/filename found");
    return nullptr;
}

const char* EngMiscGetExtensionFromFilename(const char* name)
{
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "No filename.");
        return nullptr;
    }
    const char* dot = strrchr(name, '.');
    // A leading dot marks a hidden file, not an extension, and a final dot has nothing after it;
    // both count as having none.
    if (!dot || dot == name || dot[1] == 0)
    {
        DebugError(ENG_FN, "No extension in [%s].", name);
        return nullptr;
    }
    return dot + 1;
}

namespace
{
enum FolderKind
{
    FOLDER_DESKTOP,
    FOLDER_DOCUMENTS,
    FOLDER_PICTURES,
    // Resolved to the folder of the running executable, not to a system-wide one.
    FOLDER_PROGRAM_FILES,
    FOLDER_APP_DATA,
};

enum FolderResult
{
    FOLDER_OK,
    FOLDER_NOT_LOCATED, // no home folder to start from
    FOLDER_NO_PATH,     // found, but too long for the buffer
};

// An absolute HOME comes first, so a user can redirect it; the password database is the fallback.
// An empty result means that neither gave an absolute path.
std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char scratch[4096];
    // getpwuid_r returns 0 even when the user has no entry, so found must be checked too.
    if (getpwuid_r(getuid(), &entry, scratch, sizeof(scratch), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// The folder a user-dirs.dirs entry names ("$HOME/..." or an absolute path), or empty.
std::string UserDirsEntry(const std::string& home, const char* key)
{
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    std::string file = (config && config[0] == '/') ? std::string(config) : home + "/.config";
    file += "/user-dirs.dirs";
    // The "e" closes the file on exec, so a program started meanwhile does not inherit it.
    FILE* in = fopen(file.c_str(), "re");
    if (!in) return std::string();
    std::string result;
    char line[1024];
    size_t key_len = strlen(key);
    while (fgets(line, sizeof(line), in))
    {
        // The '=' must follow the key directly, which rules out comments and longer names. Reading
        // goes on after a hit, so the last matching entry wins, as it would in a shell.
        if (strncmp(line, key, key_len) != 0 || line[key_len] != '=') continue;
        std::string value = line + key_len + 1;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Pics" becomes the home folder plus "/Pics". The check on the sixth character
        // keeps a name such as "$HOMER" from matching.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            result = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            result = value;
        else
            result.clear();
    }
    fclose(in);
    // Trailing slashes go, but a lone "/" stays, as it is the root.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// The caller has checked the buffer. The environment or the user's settings come first, then a
// default below the home folder.
FolderResult GetSpecialFolder(FolderKind kind, char* buffer, int size)
{
    std::string folder;
    if (kind == FOLDER_PROGRAM_FILES)
        folder = EngFileGetExecutableFolder();
    else
    {
        std::string home = HomeFolder();
        if (home.empty()) return FOLDER_NOT_LOCATED;
        if (kind == FOLDER_APP_DATA)
        {
            const char* data = getenv("XDG_DATA_HOME");
            folder = (data && data[0] == '/') ? std::string(data) : home + "/.local/share";
        }
        else
        {
            const char* key = kind == FOLDER_DESKTOP     ? "XDG_DESKTOP_DIR"
                              : kind == FOLDER_DOCUMENTS ? "XDG_DOCUMENTS_DIR"
                                                         : "XDG_PICTURES_DIR";
            const char* fallback = kind == FOLDER_DESKTOP     ? "/Desktop"
                                   : kind == FOLDER_DOCUMENTS ? "/Documents"
                                                              : "/Pictures";
            folder = UserDirsEntry(home, key);
            // No usable entry in the user's settings: the plain English folder name below home is
            // assumed, whether or not it exists.
            if (folder.empty()) folder = home + fallback;
        }
    }
    // The system's UTF-8 becomes the program's Windows-1252 where that code
    // page can spell it; otherwise the folder keeps the system's spelling.
    return EngFileMakeProgramPath(folder.c_str(), buffer, size) ? FOLDER_OK : FOLDER_NO_PATH;
}

// Creates a folder and any missing folders above it (system path).
bool CreateFolderWithParents(const std::string& path)
{
    struct stat info;
    // An existing path ends the recursion; if it is a file instead of a folder, the whole creation
    // fails.
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    size_t slash = path.find_last_of('/');
    // Parents are made first, from the top down. The test slash > 0 stops before the root, whose
    // parent would be an empty path.
    if (slash != std::string::npos && slash > 0 && !CreateFolderWithParents(path.substr(0, slash))) return false;
    // New folders are open to their owner only. EEXIST counts as success, because another process
    // may have made the folder since the stat above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}
} // namespace

bool EngMiscGetCurrentDirectory(char* buffer, int size)
{
    if (!buffer || size <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof(folder)) || !EngFileMakeProgramPath(folder, buffer, size))
    {
        buffer[0] = 0;
        DebugError(ENG_FN, "Could not get current directory");
        return false;
    }
    return true;
}

bool EngMiscGetDesktopDirectory(char* buffer, int size)
{
    // Buffers below 256 bytes are refused without a log entry, as in the other folder functions
    // that have this check.
    if (!buffer || size < 256) return false;
    FolderResult result = GetSpecialFolder(FOLDER_DESKTOP, buffer, size);
    if (result == FOLDER_NOT_LOCATED) DebugError(ENG_FN, "Could not get desktop directory");
    if (result == FOLDER_NO_PATH) DebugError(ENG_FN, "Could not get desktop path");
    return result == FOLDER_OK;
}

bool EngMiscGetDocumentsDirectory(char* buffer, int size)
{
    if (!buffer || size < 256) return false;
    FolderResult result = GetSpecialFolder(FOLDER_DOCUMENTS, buffer, size);
    if (result == FOLDER_NOT_LOCATED) DebugError(ENG_FN, "Could not get my docs directory");
    if (result == FOLDER_NO_PATH) DebugError(ENG_FN, "Could not get my docs path");
    return result == FOLDER_OK;
}

bool EngMiscGetUserPhotosFolder(char* buffer, int size)
{
    if (!buffer || size < 256) return false;
    if (GetSpecialFolder(FOLDER_PICTURES, buffer, size) == FOLDER_OK) return true;
    DebugError(ENG_FN, "Could not get pictures folder");
    return false;
}

bool EngMiscGetApplicationsDirectory(char* buffer, int size)
{
    if (!buffer || size < 256) return false;
    // Programs live on the search path; the first of its folders that exists
    // is where a player looks for one.
    const char* path = getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    // An empty rest is harmless, as it is skipped below. After the last folder start becomes size
    // + 1, which ends the loop.
    while (start <= list.size())
    {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        start = end + 1;
        struct stat info;
        // Relative entries would depend on the current folder, so they are skipped along with
        // missing ones.
        if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // A folder whose path cannot be converted into the buffer does not end the search; the
        // next one is tried.
        if (EngFileMakeProgramPath(folder.c_str(), buffer, size)) return true;
    }
    buffer[0] = 0;
    DebugError(ENG_FN, "Could not get program files folder");
    return false;
}

// All three texts are converted to system paths before anything starts, so a failed conversion
// launches nothing.
bool EngMiscStartProgram(const char* program, const char* argument, const char* folder)
{
    if (!program || !argument) return false;
    char system_program[1024], system_argument[1024], system_folder[1024];
    if (!EngFileMakeSystemPath(program, system_program, sizeof(system_program)) ||
        !EngFileMakeSystemPath(argument, system_argument, sizeof(system_argument)))
        return false;
    // An empty string tells PlatStartProgram that no folder was given.
    system_folder[0] = 0;
    if (folder && folder[0] && !EngFileMakeSystemPath(folder, system_folder, sizeof(system_folder))) return false;
    return PlatStartProgram(system_program, system_argument, system_folder);
}

bool EngMiscGetUserApplicationDataDirectory(char* buffer, int size)
{
    if (!buffer || size < 256) return false;
    FolderResult result = GetSpecialFolder(FOLDER_APP_DATA, buffer, size);
    if (result == FOLDER_NOT_LOCATED) DebugError(ENG_FN, "Could not get app data directory");
    if (result == FOLDER_NO_PATH) DebugError(ENG_FN, "Could not get app data path");
    return result == FOLDER_OK;
}

// Always answers false and leaves the buffer untouched, so callers need another folder to fall
// back on.
bool EngMiscGetDownloadsDirectory(char*, int)
{
    return false;
}

bool EngMiscGetUserApplicationDataSubDirectory(const char* name, char* buffer, int size)
{
    if (!name || !buffer || size <= 0) return false;
    int name_len = (int)strnlen(name, INT_MAX - 1);
    // Holds back room for the separator and the name, so the appending below cannot overrun. The
    // 256-byte minimum applies to what remains: a name of 10 characters needs a buffer of at least
    // 267 bytes.
    if (!EngMiscGetUserApplicationDataDirectory(buffer, size - name_len - 1)) return false;
    size_t len = strlen(buffer);
    buffer[len] = '\\';
    // The extra byte copies the terminator along with the name.
    memcpy(buffer + len + 1, name, (size_t)name_len + 1);
    return true;
}

bool EngMiscCreateUserApplicationDataSubDirectoryIfNeeded(const char* name, char* buffer, int size)
{
    if (!EngMiscGetUserApplicationDataSubDirectory(name, buffer, size)) return false;
    if (EngFileDirectoryExists(buffer)) return true;
    // A fresh account may not have the application-data folder yet.
    char base[PATH_MAX];
    if (EngMiscGetUserApplicationDataDirectory(base, sizeof(base)) && !EngFileDirectoryExists(base))
    {
        char system_path[PATH_MAX];
        // This helper works on system paths, hence the conversion. Its result is not checked, as
        // the existence test further down decides.
        if (EngFileMakeSystemPath(base, system_path, sizeof(system_path))) CreateFolderWithParents(system_path);
    }
    EngFileCreateDirectory(buffer, 1);
    // Success is judged by whether the folder is there now, so it does not matter who created it.
    if (EngFileDirectoryExists(buffer)) return true;
    DebugError(ENG_FN, "Could not create dir <%s>", buffer);
    return false;
}

bool EngMiscCreateUserApplicationDataSubSubDirectoryIfNeeded(const char* name, const char* sub_name, char* buffer,
                                                             int size)
{
    if (!sub_name) return false;
    if (!EngMiscCreateUserApplicationDataSubDirectoryIfNeeded(name, buffer, size)) return false;
    size_t len = strlen(buffer);
    size_t sub_len = strlen(sub_name);
    // Counts the separator and the terminator and is tested before anything is written, so on
    // failure the buffer still holds the parent folder. With size 256 and a parent of 200
    // characters, a sub_name of 54 fits and one of 55 does not.
    if (len + 1 + sub_len + 1 > (size_t)size)
    {
        DebugError(ENG_FN, "Could not create dir <%s\\%s>", buffer, sub_name);
        return false;
    }
    buffer[len] = '\\';
    memcpy(buffer + len + 1, sub_name, sub_len + 1);
    if (EngFileDirectoryExists(buffer)) return true;
    EngFileCreateDirectory(buffer, 1);
    if (EngFileDirectoryExists(buffer)) return true;
    DebugError(ENG_FN, "Could not create dir <%s>", buffer);
    return false;
}

bool EngMiscGetDefaultUsersName(char* buffer, int size)
{
    if (!buffer || size <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    std::string name;
    struct passwd entry;
    struct passwd* found = nullptr;
    char scratch[4096];
    if (getpwuid_r(getuid(), &entry, scratch, sizeof(scratch), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    // The environment variable is just a fallback for accounts without an entry in the password
    // database.
    if (name.empty())
    {
        const char* user = getenv("USER");
        if (user) name = user;
    }
    bool replaced = false;
    // The first conversion has no buffer and only measures, so a name that is too long is refused
    // instead of being cut. Characters the code page lacks become '?' and are no reason to fail.
    if (name.empty() || PlatUtf8ToAnsi(name.c_str(), -1, nullptr, 0, '?', &replaced) >= size)
    {
        buffer[0] = 0;
        DebugError(ENG_FN, "Could not get user name.");
        return false;
    }
    PlatUtf8ToAnsi(name.c_str(), -1, buffer, size, '?', &replaced);
    return true;
}

// Always returns true; the result says nothing about whether an area was found.
bool EngMiscGetDesktopArea_PC(int* left, int* top, int* width, int* height, char work_area)
{
    PlatDesktopGetArea(left, top, width, height, work_area != 0);
    return true;
}

void EngMiscGetDesktopArea(int* left, int* top, int* width, int* height, char work_area)
{
    EngMiscGetDesktopArea_PC(left, top, width, height, work_area);
}
