/*
 * Reads the machine's clock into date and time structs, steps dates by one day, compares, numbers
 * and validates them, and parses date strings. The public functions share a few private helpers:
 * GetLocalTime for the clock, DaysInMonth for month lengths and IsDateInRange as the guard in
 * front of the stepping functions. No state is kept between calls. Bad input mostly gives 0, false
 * or an untouched output, so callers preset their output or test the result.
 */
#include "EngMiscDate.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "EngDebug.h"

namespace
{
const int k_days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char* const k_month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// Day numbers are day of year + year x 366 in 32 bits: a later year would wrap
// and sort before today, so no date past this year is taken from outside. One
// year of room is kept, so that the day after the last valid date still counts.
const EngUInt32 k_max_year = (0xFFFFFFFFu - 366u) / 366u - 1u;

bool IsLeapYear(EngUInt32 year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The month must already be 1 to 12, since it indexes the table unchecked; the callers here test
// it first.
int DaysInMonth(int month, EngUInt32 year)
{
    if (month == 2 && IsLeapYear(year)) return 29;
    return k_days_in_month[month - 1];
}

// Fills the caller's own struct through localtime_r, so threads do not share the C library's
// static buffer. On false the struct must not be read.
bool GetLocalTime(struct tm* out)
{
    time_t now = time(nullptr);
    return localtime_r(&now, out) != nullptr;
}

// Reads "%d-%d-%d %d:%d:%d" as the C library's scanner would, stopping at the
// first field that does not match (the rest stay 0). The text comes from the
// web server, so a number too large for an int becomes -1 and fails the range
// checks instead of overflowing.
void ParseDateAndTimeFields(const char* text, int fields[6])
{
    const char separators[5] = {'-', '-', ' ', ':', ':'};
    const char* pos = text;
    for (int i = 0; i < 6; i++)
    {
        if (i > 0)
        {
            char separator = separators[i - 1];
            // As in a scanner format, the space matches a run of whitespace that may be empty.
            // "2024-05-06" thus goes on to the hour, finds no digits and leaves 2024, 5, 6, 0, 0,
            // 0: midnight.
            if (separator == ' ')
                while (isspace((unsigned char)*pos))
                    pos++;
            else if (*pos == separator)
                pos++;
            else
                return;
        }
        while (isspace((unsigned char)*pos))
            pos++;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // spoil a good number.
        errno = 0;
        long value = strtol(pos, &end, 10);
        if (end == pos) return;
        fields[i] = (errno == ERANGE || value < INT_MIN || value > INT_MAX) ? -1 : (int)value;
        pos = end;
    }
}

// The refusal is logged under the stepping function that was asked.
bool IsDateInRange(const _EngMiscDate* date, const char* caller)
{
    if (date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31)
    {
        DebugError(caller, "Invalid date %04d:%02d:%02d", (int)date->year, (int)date->month, (int)date->day);
        return false;
    }
    return true;
}
} // namespace

// A failed clock read leaves the struct as it was. The tm struct counts years from 1900 and months
// from 0, hence the offsets.
void EngMiscGetTodaysDate(_EngMiscDate* out)
{
    if (!out) return;
    struct tm now;
    if (!GetLocalTime(&now)) return;
    out->year = (EngUInt32)(now.tm_year + 1900);
    out->month = (EngInt8)(now.tm_mon + 1);
    out->day = (EngInt8)now.tm_mday;
}

void EngMiscGetLocalTimeOfDay(int* hour, int* minute, int* second)
{
    struct tm now;
    if (!GetLocalTime(&now)) return;
    if (hour) *hour = now.tm_hour;
    if (minute) *minute = now.tm_min;
    if (second) *second = now.tm_sec;
}

void EngMiscGetCurrentTime(_EngMiscDateAndTime* out)
{
    if (!out) return;
    // These zeros stand when the clock cannot be read, because EngMiscGetLocalTimeOfDay then
    // writes nothing. The date part of the struct is left alone.
    int hour = 0, minute = 0, second = 0;
    EngMiscGetLocalTimeOfDay(&hour, &minute, &second);
    out->hour = hour;
    out->minute = (EngInt8)minute;
    out->second = (EngInt8)second;
}

// One reading of the clock, so that the date and the time agree at midnight.
static void SetDateAndTime(const struct tm& now, _EngMiscDateAndTime* out)
{
    out->date.year = (EngUInt32)(now.tm_year + 1900);
    out->date.month = (EngInt8)(now.tm_mon + 1);
    out->date.day = (EngInt8)now.tm_mday;
    out->hour = now.tm_hour;
    out->minute = (EngInt8)now.tm_min;
    out->second = (EngInt8)now.tm_sec;
}

void EngMiscGetCurrentDateAndTime(_EngMiscDateAndTime* out)
{
    struct tm now;
    if (out && GetLocalTime(&now)) SetDateAndTime(now, out);
}

void EngMiscGetCurrentUtcDateAndTime(_EngMiscDateAndTime* out)
{
    const time_t seconds = time(nullptr);
    struct tm now;
    if (out && gmtime_r(&seconds, &now)) SetDateAndTime(now, out);
}

int EngMiscGetNumberOfDaysInMonth(EngInt8 month, EngUInt32 year)
{
    if (month < 1 || month > 12)
    {
        DebugError(ENG_FN, "Invalid month %d", (int)month);
        return 0;
    }
    return DaysInMonth(month, year);
}

int EngMiscGetNumberOfDaysInMonthOfDate(const _EngMiscDate* date)
{
    if (!date) return 0;
    return EngMiscGetNumberOfDaysInMonth(date->month, date->year);
}

// Adds the full months before this one to the day: 1 March 2024 gives 1 + 31 + 29 = 61. The day
// itself is not checked.
int EngMiscGetDayOfYearForDate(const _EngMiscDate* date)
{
    if (!date)
    {
        DebugError(ENG_FN, "No date.");
        return 0;
    }
    if (date->month < 1 || date->month > 12)
    {
        DebugError(ENG_FN, "Invalid month %d.", (int)date->month);
        return 0;
    }
    int day = date->day;
    for (int month = 1; month < date->month; month++)
        day += DaysInMonth(month, date->year);
    return day;
}

// The numbers grow with the date but do not count elapsed days, as each year takes 366 places: 31
// December 2023 is 740783 and 1 January 2024 is 740785.
EngUInt32 EngMiscGetDaysFromDate(const _EngMiscDate* date)
{
    if (!date)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return 0;
    }
    return (EngUInt32)EngMiscGetDayOfYearForDate(date) + date->year * 366u;
}

void EngMiscGetPreviousDay(_EngMiscDate* date)
{
    if (!date || !IsDateInRange(date, ENG_FN)) return;
    if (date->day > 1)
    {
        date->day--;
        return;
    }
    if (date->month == 1)
    {
        date->year--;
        date->month = 12;
        date->day = 31;
        return;
    }
    // The last day of the month before, by the full leap-year rule (1 March
    // 2100 follows 28 February: a century year is a leap year only when it
    // divides by 400).
    date->month--;
    date->day = (EngInt8)DaysInMonth(date->month, date->year);
}

void EngMiscGetNextDay(_EngMiscDate* date)
{
    if (!date || !IsDateInRange(date, ENG_FN)) return;
    // A day at or past the month's end rolls over, so 28 February 2023 and an impossible 31 April,
    // which IsDateInRange lets through, both move to the 1st of the next month.
    if (date->day < DaysInMonth(date->month, date->year))
    {
        date->day++;
        return;
    }
    date->day = 1;
    if (date->month == 12)
    {
        date->month = 1;
        date->year++;
    }
    else
        date->month++;
}

bool EngMiscAreDatesEqual(_EngMiscDate a, _EngMiscDate b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool EngMiscIsDateBefore(_EngMiscDate a, _EngMiscDate b)
{
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
}

bool EngMiscIsDateAfter(_EngMiscDate a, _EngMiscDate b)
{
    return EngMiscIsDateBefore(b, a);
}

// Unlike IsDateInRange, this checks the day against the real month length, so 29 February passes
// in 2024 and fails in 2023. The report flag decides whether a refusal is logged.
bool EngMiscIsDateValid(const _EngMiscDate* date, char report)
{
    if (!date)
    {
        if (report) DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (date->year < 1900 || date->year > k_max_year)
    {
        if (report) DebugError(ENG_FN, "Invalid year %u.", (unsigned)date->year);
        return false;
    }
    if (date->month < 1 || date->month > 12)
    {
        if (report) DebugError(ENG_FN, "Invalid month %d.", (int)date->month);
        return false;
    }
    int length = DaysInMonth(date->month, date->year);
    if (date->day < 1 || date->day > length)
    {
        if (report) DebugError(ENG_FN, "Invalid day %d (%d).", (int)date->day, length);
        return false;
    }
    return true;
}

bool EngMiscSetDateAndTimeStructFromString(const char* text, _EngMiscDateAndTime* out)
{
    if (!text || !out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    int fields[6] = {0, 0, 0, 0, 0, 0};
    ParseDateAndTimeFields(text, fields);
    int year = fields[0], month = fields[1], day = fields[2], hour = fields[3], minute = fields[4], second = fields[5];
    // A -1 from the parser fails the test of its field, and year < 1900 comes first so that the
    // cast to unsigned never sees a negative.
    if (year < 1900 || (EngUInt32)year > k_max_year || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    {
        DebugError(ENG_FN, "Invalid date in string: %s.", text);
        return false;
    }
    // Written once all six fields have passed, so a refused string leaves the output untouched.
    out->date.year = (EngUInt32)year;
    out->date.month = (EngInt8)month;
    out->date.day = (EngInt8)day;
    out->hour = hour;
    out->minute = (EngInt8)minute;
    out->second = (EngInt8)second;
    return true;
}

// The strings are static and must not be freed; a month out of range gives "?" instead of null, so
// the result can be printed directly.
const char* EngMiscGetMonthName(int month)
{
    if (month < 1 || month > 12) return "?";
    return k_month_names[month - 1];
}
