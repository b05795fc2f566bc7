/*
 * Checks the calendar helpers: month lengths, stepping a date by one day, day numbers,
 * comparisons, validation and the parsing of date-and-time strings. Tests build dates through a
 * small helper and usually turn them back into text before comparing, so a failure prints a
 * readable date. Refusals are checked through the debug message list, where the newest record must
 * carry the reason. That list is shared state, so the fixture empties it before each test, and
 * checks for zero messages depend on that.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "EngDebug.h"
#include "EngMiscDate.h"

namespace
{
// Fills the fields without any check, so that tests can build impossible dates such as 2016-13-01.
// Month and day are narrowed to EngInt8 and must fit in it.
_EngMiscDate Date(unsigned year, int month, int day)
{
    _EngMiscDate date;
    date.year = year;
    date.month = (EngInt8)month;
    date.day = (EngInt8)day;
    return date;
}

std::string Text(const _EngMiscDate& date)
{
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02d-%02d", (unsigned)date.year, (int)date.month, (int)date.day);
    return text;
}

// Gives an empty string when nothing was recorded, so a search for an expected text fails as an
// ordinary check instead of asking for message -1.
std::string LastMessage()
{
    return DebugGetNumMessages() ? DebugGetMessage(DebugGetNumMessages() - 1) : "";
}

class DateTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};

TEST_F(DateTest, MonthLengthsFollowTheLeapYearRule)
{
    // 1900 and 2100 divide by 100 but not by 400, so their February has 28 days; 2000 and 2400
    // divide by 400 and get 29.
    struct Case
    {
        int month;
        unsigned year;
        int days;
    } cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2016, 29}, {2, 2015, 28}, {2, 2100, 28},
                 {2, 2400, 29}, {1, 2015, 31}, {4, 2016, 30}, {12, 2016, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(EngMiscGetNumberOfDaysInMonth((EngInt8)c.month, c.year), c.days) << c.month << "/" << c.year;
    EXPECT_EQ(EngMiscGetNumberOfDaysInMonth(13, 2016), 0);
    EXPECT_NE(LastMessage().find("Invalid month 13"), std::string::npos);
}

TEST_F(DateTest, SteppingDaysAcrossMonthsYearsAndLeapDays)
{
    // Each pair is walked in both directions, so one row covers a step over a boundary and its
    // inverse.
    struct Case
    {
        _EngMiscDate before, after; // after is the next day of before
    } cases[] = {
        {Date(2015, 2, 28), Date(2015, 3, 1)}, {Date(2016, 2, 28), Date(2016, 2, 29)},
        {Date(2016, 2, 29), Date(2016, 3, 1)}, {Date(2016, 12, 31), Date(2017, 1, 1)},
        {Date(2016, 4, 30), Date(2016, 5, 1)}, {Date(2016, 7, 31), Date(2016, 8, 1)},
        {Date(1900, 2, 28), Date(1900, 3, 1)}, {Date(2000, 2, 28), Date(2000, 2, 29)},
        {Date(2100, 2, 28), Date(2100, 3, 1)}, {Date(2016, 6, 14), Date(2016, 6, 15)},
    };
    for (const Case& c : cases)
    {
        // The stepping functions change the date in place, so they work on a copy and the row
        // stays intact for the failure text.
        _EngMiscDate date = c.before;
        EngMiscGetNextDay(&date);
        EXPECT_EQ(Text(date), Text(c.after)) << "next day of " << Text(c.before);
        date = c.after;
        EngMiscGetPreviousDay(&date);
        EXPECT_EQ(Text(date), Text(c.before)) << "day before " << Text(c.after);
    }
    // Has to come before the refused dates below, since those add records.
    EXPECT_EQ(DebugGetNumMessages(), 0);

    // The record names the stepping function that refused the date.
    _EngMiscDate bad = Date(2016, 13, 1);
    EngMiscGetNextDay(&bad);
    EXPECT_EQ(Text(bad), "2016-13-01");
    EXPECT_NE(LastMessage().find("( EngMiscGetNextDay )"), std::string::npos) << LastMessage();
    EXPECT_NE(LastMessage().find("Invalid date 2016:13:01"), std::string::npos);
    bad = Date(2016, 5, 0);
    EngMiscGetPreviousDay(&bad);
    EXPECT_EQ(Text(bad), "2016-05-00");
    EXPECT_NE(LastMessage().find("( EngMiscGetPreviousDay )"), std::string::npos) << LastMessage();
    EXPECT_NE(LastMessage().find("Invalid date 2016:05:00"), std::string::npos);
    // There is no result to compare: a null date passes by not crashing.
    EngMiscGetPreviousDay(nullptr);
}

TEST_F(DateTest, DayNumbersAndComparisons)
{
    _EngMiscDate last = Date(2016, 12, 31);
    EXPECT_EQ(EngMiscGetDayOfYearForDate(&last), 366);
    // In a common year 1 March is day 31 + 28 + 1 = 60.
    _EngMiscDate march = Date(2015, 3, 1);
    EXPECT_EQ(EngMiscGetDayOfYearForDate(&march), 60);
    // The expected number counts 366 days for each year, leap or not: 366 + 2016 * 366 = 738222.
    // It serves to put dates in order and is not a true count of elapsed days.
    EXPECT_EQ(EngMiscGetDaysFromDate(&last), 366u + 2016u * 366u);
    _EngMiscDate next_year = Date(2017, 1, 1);
    EXPECT_LT(EngMiscGetDaysFromDate(&last), EngMiscGetDaysFromDate(&next_year));

    _EngMiscDate a = Date(2016, 5, 10);
    EXPECT_TRUE(EngMiscAreDatesEqual(a, Date(2016, 5, 10)));
    EXPECT_FALSE(EngMiscIsDateBefore(a, a));
    EXPECT_FALSE(EngMiscIsDateAfter(a, a));
    EXPECT_TRUE(EngMiscIsDateBefore(a, Date(2016, 5, 11)));
    // The year outranks the month: December 2015 is before May 2016 although 12 is greater than 5.
    EXPECT_TRUE(EngMiscIsDateBefore(Date(2015, 12, 31), a));
    EXPECT_TRUE(EngMiscIsDateAfter(Date(2016, 6, 1), a));
}

TEST_F(DateTest, Validation)
{
    _EngMiscDate april = Date(2016, 4, 31);
    // The second argument switches the record on: the same bad date is refused silently with 0 and
    // with a reason with 1.
    EXPECT_FALSE(EngMiscIsDateValid(&april, 0));
    EXPECT_EQ(DebugGetNumMessages(), 0);
    EXPECT_FALSE(EngMiscIsDateValid(&april, 1));
    EXPECT_NE(LastMessage().find("Invalid day 31 (30)."), std::string::npos);
    // A real calendar day, so the refusal comes from the year alone.
    _EngMiscDate old = Date(1899, 12, 31);
    EXPECT_FALSE(EngMiscIsDateValid(&old, 1));
    EXPECT_NE(LastMessage().find("Invalid year 1899."), std::string::npos);
    _EngMiscDate leap = Date(2100, 2, 29);
    EXPECT_FALSE(EngMiscIsDateValid(&leap, 0));
    // Only the year changes, so 29 February becomes valid because 2000 divides by 400.
    leap.year = 2000;
    EXPECT_TRUE(EngMiscIsDateValid(&leap, 1));
}

TEST_F(DateTest, ServerDateAndTimeStrings)
{
    _EngMiscDateAndTime out = {};
    ASSERT_TRUE(EngMiscSetDateAndTimeStructFromString("2016-03-07 21:05:09", &out));
    EXPECT_EQ(Text(out.date), "2016-03-07");
    EXPECT_EQ(out.hour, 21);
    EXPECT_EQ(out.minute, 5);
    EXPECT_EQ(out.second, 9);
    // The last year whose day numbers, and those of the day after, still fit.
    ASSERT_TRUE(EngMiscSetDateAndTimeStructFromString("11734881-12-31", &out));
    _EngMiscDate next = out.date;
    EngMiscGetNextDay(&next);
    EXPECT_GT(EngMiscGetDaysFromDate(&next), EngMiscGetDaysFromDate(&out.date));
    ASSERT_TRUE(EngMiscSetDateAndTimeStructFromString("2017-12-31", &out)); // missing time counts as 0
    EXPECT_EQ(Text(out.date), "2017-12-31");
    EXPECT_EQ(out.hour, 0);
    EXPECT_EQ(out.second, 0);

    const char* bad[] = {"2016-03-07 24:00:00", "2016-13-01 10:00:00", "1899-01-01 00:00:00", "2016-03-07 10:60:00",
                         "2016-00-07", "", "garbage", "99999999999999999999-01-01 00:00:00",
                         "2016-03-07 10:00:99999999999",
                         // years whose day numbers would wrap past 32 bits
                         "11734882-01-01 00:00:00", "2147483647-12-31 23:59:59"};
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        // Still holds 2017-12-31 from the last good parse; a refused string must leave the output
        // untouched.
        _EngMiscDateAndTime kept = out;
        // Emptied in each round, so the record found below belongs to this string and not to the
        // one before.
        DebugResetForTests();
        EXPECT_FALSE(EngMiscSetDateAndTimeStructFromString(text, &out));
        EXPECT_EQ(Text(out.date), Text(kept.date));
        EXPECT_EQ(out.hour, kept.hour);
        EXPECT_NE(LastMessage().find(std::string("Invalid date in string: ") + text + "."), std::string::npos);
    }
    EXPECT_FALSE(EngMiscSetDateAndTimeStructFromString(nullptr, &out));
    EXPECT_NE(LastMessage().find("Bad parameters."), std::string::npos);
}

TEST_F(DateTest, MonthNamesAndToday)
{
    EXPECT_STREQ(EngMiscGetMonthName(1), "January");
    EXPECT_STREQ(EngMiscGetMonthName(9), "September");
    EXPECT_STREQ(EngMiscGetMonthName(12), "December");
    // Months count from 1, so 0 and 13 are the nearest values outside the range; both give a
    // printable placeholder, not null.
    EXPECT_STREQ(EngMiscGetMonthName(0), "?");
    EXPECT_STREQ(EngMiscGetMonthName(13), "?");

    _EngMiscDateAndTime now = {};
    EngMiscGetCurrentDateAndTime(&now);
    EXPECT_TRUE(EngMiscIsDateValid(&now.date, 1));
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    _EngMiscDate today = {};
    EngMiscGetTodaysDate(&today);
    EXPECT_GE(today.year, 2020u);
}
} // namespace
