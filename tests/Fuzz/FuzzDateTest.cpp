/*
 * Feeds mutated date strings to the date parser and checks that whatever it accepts has its fields
 * in range, then steps the date a day each way and compares the day numbers. Strings the parser
 * turns down are not checked further.
 */
#include "EngMiscDate.h"
#include "FuzzCampaign.h"
#include "FuzzScratch.h"

// A date taken from a server is in range, and stepping and numbering it stays
// in range too.
TEST(Fuzz, ServerDates)
{
    FuzzScratch scratch;
    // The seeds cover a full date and time, a date alone, a very large year, and single digits
    // with spaces around them.
    std::vector<FuzzBytes> seeds = {FuzzText("2016-03-07 21:05:09"), FuzzText("2017-12-31"),
                                    FuzzText("11734881-12-31 23:59:59"), FuzzText(" 1900-1-1 0:0:0 ")};
    RunFuzzCampaign("server dates", seeds, 10000, 64,
                    [](const FuzzBytes& input)
                    {
                        // A mutant may hold a zero byte; the parser is given a C string and so
                        // sees only what stands before it.
                        std::string text(input.begin(), input.end());
                        _EngMiscDateAndTime when = {};
                        if (!EngMiscSetDateAndTimeStructFromString(text.c_str(), &when)) return false;
                        EXPECT_GE(when.date.year, 1900u) << text;
                        EXPECT_TRUE(when.date.month >= 1 && when.date.month <= 12) << text;
                        EXPECT_TRUE(when.date.day >= 1 && when.date.day <= 31) << text;
                        EXPECT_TRUE(when.hour >= 0 && when.hour <= 23 && when.minute >= 0 && when.minute <= 59 &&
                                    when.second >= 0 && when.second <= 59)
                            << text;
                        _EngMiscDate next = when.date;
                        EngMiscGetNextDay(&next);
                        _EngMiscDate before = when.date;
                        EngMiscGetPreviousDay(&before);
                        // The checks above let day 31 pass in any month, so the order of day
                        // numbers is required only of dates that this call accepts.
                        if (EngMiscIsDateValid(&when.date, 0))
                        {
                            EXPECT_LT(EngMiscGetDaysFromDate(&when.date), EngMiscGetDaysFromDate(&next)) << text;
                            EXPECT_GT(EngMiscGetDaysFromDate(&when.date), EngMiscGetDaysFromDate(&before)) << text;
                        }
                        return true;
                    });
}
