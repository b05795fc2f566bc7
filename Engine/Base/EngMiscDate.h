#pragma once
// A small Gregorian calendar on the machine's local date: today's date and
// time, day stepping, comparisons, validation, day numbers, month names and
// the web server's "year-month-day hour:minute:second" strings.
#include "EngTypes.h"

struct _EngMiscDate
{
    EngUInt32 year;
    EngInt8 month; // 1..12
    EngInt8 day;   // 1..31
};

struct _EngMiscDateAndTime
{
    _EngMiscDate date;
    EngInt32 hour;
    EngInt8 minute;
    EngInt8 second;
};

void EngMiscGetTodaysDate(_EngMiscDate* out);
void EngMiscGetLocalTimeOfDay(int* hour, int* minute, int* second);
void EngMiscGetCurrentTime(_EngMiscDateAndTime* out);
void EngMiscGetCurrentDateAndTime(_EngMiscDateAndTime* out);
// The same in UTC, where one moment reads alike on every machine.
void EngMiscGetCurrentUtcDateAndTime(_EngMiscDateAndTime* out);

int EngMiscGetNumberOfDaysInMonth(EngInt8 month, EngUInt32 year);
int EngMiscGetNumberOfDaysInMonthOfDate(const _EngMiscDate* date);
int EngMiscGetDayOfYearForDate(const _EngMiscDate* date);
EngUInt32 EngMiscGetDaysFromDate(const _EngMiscDate* date);
void EngMiscGetPreviousDay(_EngMiscDate* date);
void EngMiscGetNextDay(_EngMiscDate* date);

bool EngMiscAreDatesEqual(_EngMiscDate a, _EngMiscDate b);
bool EngMiscIsDateBefore(_EngMiscDate a, _EngMiscDate b);
bool EngMiscIsDateAfter(_EngMiscDate a, _EngMiscDate b);
bool EngMiscIsDateValid(const _EngMiscDate* date, char report);

bool EngMiscSetDateAndTimeStructFromString(const char* text, _EngMiscDateAndTime* out);
const char* EngMiscGetMonthName(int month);
