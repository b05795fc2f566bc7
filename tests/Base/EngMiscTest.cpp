/*
 * Exercises the engine's general helpers: float and colour maths, string edits, line and field
 * readers, number parsing, URL encoding, path splitting, user folders, the stored popup and the
 * forced exit. Many tests walk a table of inputs and expected results, then pass bad input and
 * look in the error log for the record it should leave. The log, the stored popup, the main clock
 * and the environment are process-wide. The fixture therefore empties the log before each test,
 * and error counts inside a test add up until the next reset.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "ScopedEnv.h"
#include "EngMain.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "PlatMessageBox.h"

namespace
{
class EngMiscTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};

// The start value is a marker that differs from the code expected below, so an unchanged value
// shows that the handler did not run.
int g_exit_code = 12345;
void RecordExit(int code)
{
    g_exit_code = code;
}

} // namespace

TEST_F(EngMiscTest, FloatHelpers)
{
    // The allowed gap grows with the size of the values: 0.5 passes next to 1000, while 0.01 fails
    // next to 1 and 0.0001 fails next to 0.
    EXPECT_TRUE(EngMiscAreFloatsNearlyEqual(1000.0f, 1000.5f));
    EXPECT_FALSE(EngMiscAreFloatsNearlyEqual(0.0001f, 0.0f));
    EXPECT_TRUE(EngMiscAreFloatsNearlyEqual(0.0f, 0.0f));
    EXPECT_FALSE(EngMiscAreFloatsNearlyEqual(1.0f, 1.01f));

    // The step returns true once the target is reached and does not overshoot: 0.9 + 0.25 would
    // pass 1.0, so the value lands on exactly 1.0. From 1.0 towards 0 it only gets to 0.75 and
    // returns false.
    float value = 0.9f;
    EXPECT_TRUE(EngMiscStepFloatTowardsTarget(&value, 1.0f, 0.25f));
    EXPECT_EQ(value, 1.0f);
    value = 1.0f;
    EXPECT_FALSE(EngMiscStepFloatTowardsTarget(&value, 0.0f, 0.25f));
    EXPECT_FLOAT_EQ(value, 0.75f);
    // Starting on the target counts as having reached it.
    EXPECT_TRUE(EngMiscStepFloatTowardsTarget(&value, 0.75f, 0.25f));
    EXPECT_FALSE(EngMiscStepFloatTowardsTarget(nullptr, 1.0f, 0.1f));

    value = 7.0f;
    EngMiscClampFloat(&value, 0.0f, 5.0f);
    EXPECT_EQ(value, 5.0f);
    EngMiscClampFloat(&value, 6.0f, 5.0f); // max wins
    EXPECT_EQ(value, 5.0f);

    // Two equal steps of pi/2 make one throb: the value peaks at 1 after the first and is back at
    // 0 after the second, which also sets done.
    float phase = 0.0f;
    char done = 0;
    EXPECT_NEAR(EngMiscGetThrobValue(&phase, 1.5707964f, &done), 1.0f, 1e-6f);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(EngMiscGetThrobValue(&phase, 1.5707964f, &done), 0.0f, 1e-6f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(EngMiscGetThrobValue(nullptr, 1.0f, nullptr), 0.0f);
    // Past 4 pi the phase wraps.
    phase = 12.0f;
    done = 0;
    EngMiscGetThrobValue(&phase, 0.5f, &done);
    // The phase moves by twice the step passed in: 12 + 2 * 0.5 = 13, which is past 4 pi (12.566),
    // so about 0.434 is left.
    EXPECT_NEAR(phase, 13.0f - 12.566371f, 1e-5f);
    EXPECT_EQ(done, 1);

    double due = 0.0;
    eng_main_time = 5.0;
    EXPECT_TRUE(EngMiscIsIntervalDue(&due, 2.0));
    // The next due time is counted from the clock and not from the old due time: 5 + 2 = 7, where
    // 0 + 2 would already be in the past.
    EXPECT_EQ(due, 7.0);
    EXPECT_FALSE(EngMiscIsIntervalDue(&due, 2.0));
    // Exactly the due time already counts as due.
    eng_main_time = 7.0;
    EXPECT_TRUE(EngMiscIsIntervalDue(&due, 2.0));
    // The clock is a global, so it goes back to 0 for the tests that follow.
    eng_main_time = 0.0;
}

TEST_F(EngMiscTest, ColourConversions)
{
    struct Case
    {
        float r, g, b, hue, saturation, value;
    };
    // Hue runs from 0 to 1 around the colour circle, so green is 1/3 and blue 2/3. Orange lies
    // halfway between red at 0 and yellow at 1/6, hence 1/12. Greys and black have no hue of their
    // own and report 0.5 with saturation 0.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 1.0f / 3, 1, 1},
        {0, 0, 1, 2.0f / 3, 1, 1},
        {1, 0, 1, 5.0f / 6, 1, 1},
        {0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f},
        {0, 0, 0, 0.5f, 0, 0},
        {1, 0.5f, 0, 1.0f / 12, 1, 1},
    };
    for (const Case& c : cases)
    {
        // None of the expected results is -1, so an output that was not written fails the checks.
        float h = -1, s = -1, v = -1;
        EngMiscConvertRGBToHSV(c.r, c.g, c.b, &h, &s, &v);
        EXPECT_NEAR(h, c.hue, 1e-6f) << c.r << c.g << c.b;
        EXPECT_NEAR(s, c.saturation, 1e-6f);
        EXPECT_NEAR(v, c.value, 1e-6f);
    }
    // Each output is optional; this call passes by not crashing.
    EngMiscConvertRGBToHSV(1, 0, 0, nullptr, nullptr, nullptr);

    // Each channel moves towards the smallest one by the given fraction. With 0.2 as the smallest,
    // red becomes 1.0 - 0.8 * 0.5 = 0.6 and green 0.5 - 0.3 * 0.5 = 0.35, while blue stays. A
    // fraction of 1 therefore leaves a grey of 0.2.
    _ColourRGB colour = {1.0f, 0.5f, 0.2f};
    EngMiscDesaturateColour(&colour, 0.5f);
    EXPECT_FLOAT_EQ(colour.r, 0.6f);
    EXPECT_FLOAT_EQ(colour.g, 0.35f);
    EXPECT_FLOAT_EQ(colour.b, 0.2f);
    EngMiscDesaturateColour(&colour, 1.0f);
    EXPECT_FLOAT_EQ(colour.r, 0.2f);
    EXPECT_EQ(EngLogErrorCount(), 0);
    // A fraction above 1 and a null colour leave one record each, which makes the 2 below.
    EngMiscDesaturateColour(&colour, 1.5f);
    EngMiscDesaturateColour(nullptr, 0.5f);
    EXPECT_EQ(EngLogErrorCount(), 2);
}

TEST_F(EngMiscTest, StringEditsAndTests)
{
    char text[32] = "line\r\n\n";
    EXPECT_TRUE(EngMiscRemoveTrailingNewLines(text));
    EXPECT_STREQ(text, "line");
    EXPECT_FALSE(EngMiscRemoveTrailingNewLines(nullptr));
    strcpy(text, " \t padded \t ");
    EXPECT_TRUE(EngMiscRemoveAnySpacesFromStartOrEndOfString(text));
    EXPECT_STREQ(text, "padded");
    strcpy(text, " \t ");
    EXPECT_TRUE(EngMiscRemoveAnySpacesFromStartOrEndOfString(text));
    EXPECT_STREQ(text, "");
    // The call before has just emptied the text. Trimming blanks down to nothing is a success, but
    // a string that is empty from the start is refused.
    EXPECT_FALSE(EngMiscRemoveAnySpacesFromStartOrEndOfString(text));

    EXPECT_TRUE(EngMiscIsStringAlphanumeric("Abc123", 0, 0, 0, 0));
    EXPECT_FALSE(EngMiscIsStringAlphanumeric("Abc 123", 0, 0, 0, 0));
    // With all four flags on, the space, dot, comma and hyphen are accepted; switching off the
    // last one is enough to refuse the same text.
    EXPECT_TRUE(EngMiscIsStringAlphanumeric("A b.c,d-e", 1, 1, 1, 1));
    EXPECT_FALSE(EngMiscIsStringAlphanumeric("A b.c,d-e", 1, 1, 1, 0));
    // The byte 0xE9 is negative where char is signed, so the check must cope with values below 0.
    // It does not count as a letter even with all flags on.
    EXPECT_FALSE(EngMiscIsStringAlphanumeric("caf\xE9", 1, 1, 1, 1));
    EXPECT_FALSE(EngMiscIsStringAlphanumeric("", 1, 1, 1, 1));

    // Written as a subtraction because 2147483648 does not fit in an int. The smallest int cannot
    // be negated in an int either, so a converter that simply flips the sign first would overflow
    // here.
    EXPECT_STREQ(EngMiscIntToString(-2147483647 - 1), "-2147483648");

    const char* hay = "key=value;";
    EXPECT_EQ(EngMiscMatchStringInString(hay, "=", 0), hay + 3);
    // The last argument picks the end of the match: 0 points at it, 1 just past it. With "=" at
    // index 3 that is index 4, where the value begins.
    EXPECT_EQ(EngMiscMatchStringInString(hay, "=", 1), hay + 4);
    EXPECT_EQ(EngMiscMatchStringInString(hay, "x", 1), nullptr);
    EXPECT_EQ(EngMiscMatchStringInString("", "x", 1), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 0);
    // An absent search text is a normal null result without a record, but an empty one is an error
    // and is logged.
    EXPECT_EQ(EngMiscMatchStringInString(hay, "", 1), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 1);

    struct Between
    {
        const char* text;
        const char* start;
        const char* end;
        const char* expected; // nullptr: none
    };
    // The end marker is looked for after the start marker and the first one found ends the text,
    // so "[1][2]" gives "1". Markers side by side give an empty string, which must stay distinct
    // from the null for a missing marker.
    const Between between[] = {
        {"<a>text</a>", "<a>", "</a>", "text"},
        {"<a></a>", "<a>", "</a>", ""},
        {"xx<a>yy", "<a>", "yy", ""},
        {"<a>text", "<a>", "</a>", nullptr},
        {"text</a>", "<a>", "</a>", nullptr},
        {"[1][2]", "[", "]", "1"},
        {"ab", "a", "b", ""},
    };
    for (const Between& b : between)
    {
        char* got = EngMiscGetStringInBetweenStrings(b.text, b.start, b.end);
        if (b.expected)
        {
            ASSERT_NE(got, nullptr) << b.text;
            EXPECT_STREQ(got, b.expected);
        }
        else
            EXPECT_EQ(got, nullptr) << b.text;
        // The returned text belongs to the caller and is released with EngFree; rows without a
        // match pass null here.
        EngFree(got, 0, "test");
    }
    EXPECT_EQ(EngMiscGetStringInBetweenStrings(nullptr, "a", "b"), nullptr);
    EXPECT_EQ(EngMiscGetStringInBetweenStrings("ab", "", "b"), nullptr);
    // The log has not been emptied since the empty search text above, so this total includes that
    // record.
    EXPECT_EQ(EngLogErrorCount(), 2);

    struct Email
    {
        const char* text;
        int max;
        bool valid;
    };
    const Email emails[] = {
        {"a@b.c", 0, true},  {"a@@b.c", 0, false},   {"a@b@c.d", 0, false}, {"a@bc", 0, false},
        {"@b.c", 0, false},  {"a b@c.d", 0, false},  {"a@b.c", 5, false},   {"a@b.c", 6, true},
        {"a.b@c", 0, false}, {"a@\xE9.c", 0, false}, {"ab", 0, false},      {"first.last@mail.example", 0, true},
    };
    for (const Email& e : emails)
        EXPECT_EQ(EngMiscIsEmailAddressValid(e.text, e.max), e.valid) << e.text;
}

TEST_F(EngMiscTest, LineAndFieldParsers)
{
    struct Step
    {
        int result;
        const char* text;
    };
    struct Case
    {
        const char* data;
        int size;
        Step steps[5];
    };
    // A result of 1 is a line, 2 is a line whose newline ends the text, and 0 means nothing is
    // left and empties the buffer. A last line without a newline still returns 1, so a caller must
    // not wait for a 2. Only \n ends a line, which is why "a\r" keeps its \r.
    const Case lines[] = {
        {"one\ntwo\n", 16, {{1, "one"}, {2, "two"}, {0, ""}}},
        {"one\ntwo", 16, {{1, "one"}, {1, "two"}, {0, ""}}},
        {"a\r\n\nb", 16, {{1, "a\r"}, {1, ""}, {1, "b"}, {0, ""}}},
        {"", 16, {{0, ""}}},
        {"\n", 16, {{2, ""}, {0, ""}}},
        // A line longer than the buffer is cut, and the next read starts on the next line.
        {"abcdefgh\nxy\n", 4, {{1, "abc"}, {2, "xy"}, {0, ""}}},
    };
    for (const Case& c : lines)
    {
        // The info carries the read position from call to call, so it is made once for each text
        // and not for each step.
        _EngMiscGetLineFromDataInfo info = {c.data, 0};
        for (const Step& s : c.steps)
        {
            // The reader is told c.size and not these 16 bytes. With a size of 4 it keeps 3
            // characters and the terminator, so "abcdefgh" comes back as "abc".
            char buffer[16];
            EXPECT_EQ(EngMiscGetLineFromData(&info, buffer, c.size), s.result) << c.data;
            EXPECT_STREQ(buffer, s.text);
            // Unused slots of the five steps hold a null text, so the loop has to stop at the
            // first 0 and not run on into them.
            if (s.result == 0) break;
        }
    }
    // The result codes match those of the line reader. Two separators in a row give an empty
    // field, but one at the very end adds none: "12,34," returns 2 with "34" and then 0.
    const Case fields[] = {
        {"a,b,,c", 16, {{1, "a"}, {1, "b"}, {1, ""}, {1, "c"}, {0, ""}}},
        {"12,34,", 16, {{1, "12"}, {2, "34"}, {0, ""}}},
    };
    for (const Case& c : fields)
    {
        _EngMiscGetFieldFromDataInfo info = {c.data, ',', 0};
        for (const Step& s : c.steps)
        {
            char buffer[16];
            EXPECT_EQ(EngMiscGetFieldFromData(&info, buffer, c.size), s.result) << c.data;
            EXPECT_STREQ(buffer, s.text);
            if (s.result == 0) break;
        }
    }
    EXPECT_EQ(EngLogErrorCount(), 0);

    char buffer[8];
    _EngMiscGetLineFromDataInfo bad_line = {nullptr, 0};
    EXPECT_EQ(EngMiscGetLineFromData(&bad_line, buffer, 8), 0);
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    _EngMiscGetLineFromDataInfo line = {"x", 0};
    // A size of 0 leaves no room even for the terminator, so the call is refused.
    EXPECT_EQ(EngMiscGetLineFromData(&line, buffer, 0), 0);
    EXPECT_TRUE(EngLogHasError("No line."));
    // A position outside the text is the end, never a read outside it.
    line.position = 99;
    EXPECT_EQ(EngMiscGetLineFromData(&line, buffer, 8), 0);
    // A separator of 0 would be the same byte as the end of the text, so it cannot divide fields.
    _EngMiscGetFieldFromDataInfo no_separator = {"a,b", 0, 0};
    EXPECT_EQ(EngMiscGetFieldFromData(&no_separator, buffer, 8), 0);
    _EngMiscGetFieldFromDataInfo field = {"a,b", ',', 0};
    EXPECT_EQ(EngMiscGetFieldFromData(&field, nullptr, 8), 0);
    EXPECT_TRUE(EngLogHasError("No field."));
}

// Reading line by line must stay linear: each read looks no further than the
// line it returns. The text here runs into a page that cannot be read, so a
// reader that measured the whole text on every call would crash.
TEST_F(EngMiscTest, LineAndFieldReadersLookNoFurtherThanTheirPiece)
{
    long page = sysconf(_SC_PAGESIZE);
    char* pages = (char*)mmap(nullptr, (size_t)page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // Fills the first page to its last byte without a terminator, then puts two short lines at the
    // front. Looking for the end of the whole text would run into the second page, which is made
    // unreadable below.
    memset(pages, 'x', (size_t)page);
    memcpy(pages, "a\nb\n", 4);
    ASSERT_EQ(mprotect(pages + page, (size_t)page, PROT_NONE), 0);
    char buffer[8];
    _EngMiscGetLineFromDataInfo lines = {pages, 0};
    EXPECT_EQ(EngMiscGetLineFromData(&lines, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "a");
    EXPECT_EQ(EngMiscGetLineFromData(&lines, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "b");
    // Turns the newlines at 1 and 3 into commas, so the same memory now serves the field reader as
    // "a,b,".
    pages[1] = ',';
    pages[3] = ',';
    _EngMiscGetFieldFromDataInfo fields = {pages, ',', 0};
    EXPECT_EQ(EngMiscGetFieldFromData(&fields, buffer, sizeof(buffer)), 1);
    EXPECT_EQ(EngMiscGetFieldFromData(&fields, buffer, sizeof(buffer)), 1);
    EXPECT_STREQ(buffer, "b");
    munmap(pages, (size_t)page * 2);
}

// A worker's fatal path stores the popup while the main thread reads it: a
// read sees one whole text, never a mix of two.
TEST_F(EngMiscTest, StoredPopupReadsWholeWhileAnotherThreadStoresOne)
{
    // 399 characters and the terminator fill the 400-byte read buffer exactly. The two texts
    // differ at each position, so a copy made of parts of both equals neither.
    std::string first(399, 'a'), second(399, 'b');
    std::atomic<bool> stop{false};
    std::thread writer(
        [&]
        {
            for (int i = 0; !stop; i++)
                EngMiscSetPopupMessage(ENG_POPUP_ERROR, "T", i % 2 ? first.c_str() : second.c_str());
        });
    int mixed = 0;
    for (int i = 0; i < 20000; i++)
    {
        char text[400];
        EngMiscGetPopupMessage(nullptr, 0, text, sizeof(text));
        std::string read = text;
        // An empty read is allowed, because the main thread may get here before the writer has
        // stored its first text.
        if (read != first && read != second && !read.empty()) mixed++;
    }
    // Must be set before the join, or the writer would loop forever and the join would not return.
    // The writer uses the strings and the flag by reference, so it has to end before they go out
    // of scope.
    stop = true;
    writer.join();
    EXPECT_EQ(mixed, 0);
    EngMiscSetPopupMessage(ENG_POPUP_NONE, "", "");
}

TEST_F(EngMiscTest, NumberReadersAndTimeTexts)
{
    EngInt16 i16 = 0;
    // A number outside the range returns false but still writes the nearer limit, so 40000 leaves
    // 32767 in the output.
    EXPECT_FALSE(EngMiscGetInt16FromString("40000", &i16, -32768, 32767));
    EXPECT_EQ(i16, 32767);
    EXPECT_TRUE(EngLogHasError("Value too high (40000 > 32767)"));
    EXPECT_FALSE(EngMiscGetInt16FromString("-5", &i16, 0, 10));
    EXPECT_EQ(i16, 0);
    EXPECT_TRUE(EngLogHasError("Value too low (-5 < 0)"));
    EXPECT_TRUE(EngMiscGetInt16FromString("-123", &i16, -200, 200));
    EXPECT_EQ(i16, -123);
    // Too large even for 64 bits; it must still end at the upper limit and not wrap to some value
    // inside the range.
    EXPECT_FALSE(EngMiscGetInt16FromString("99999999999999999999", &i16, 0, 10));
    EXPECT_EQ(i16, 10);
    // Set to 5 first, so the 0 below must have been written by the failing call.
    i16 = 5;
    EXPECT_FALSE(EngMiscGetInt16FromString("", &i16, 0, 10));
    EXPECT_EQ(i16, 0);
    EXPECT_TRUE(EngLogHasError("No string."));
    EXPECT_FALSE(EngMiscGetInt16FromString("1", nullptr, 0, 10));
    EXPECT_TRUE(EngLogHasError("No out_val."));

    EngUInt16 u16 = 0;
    EXPECT_TRUE(EngMiscGetUInt16FromString("65535", &u16, 0, 65535));
    EXPECT_EQ(u16, 65535);
    EngUInt8 u8 = 0;
    // Narrowing before the range check would turn 300 into 300 - 256 = 44 and let it pass, so the
    // check has to come first.
    EXPECT_FALSE(EngMiscGetUCharFromString("300", &u8, 0, 255));
    EXPECT_EQ(u8, 255);
    EXPECT_TRUE(EngMiscGetUCharFromString("7", &u8, 1, 9));
    EXPECT_EQ(u8, 7);

    char time_text[16];
    // 3725 is 1 * 3600 + 2 * 60 + 5. The second argument adds the seconds; without it the 5 is
    // left off. Hours are not padded, minutes and seconds take two digits.
    EngMiscGetTimeStringFromSeconds(3725, 0, time_text, sizeof(time_text));
    EXPECT_STREQ(time_text, "1:02");
    EngMiscGetTimeStringFromSeconds(3725, 1, time_text, sizeof(time_text));
    EXPECT_STREQ(time_text, "1:02:05");
    EngMiscGetTimeStringFromSeconds(0, 1, time_text, sizeof(time_text));
    EXPECT_STREQ(time_text, "0:00:00");
    DebugResetForTests();
    EngMiscGetTimeStringFromSeconds(1, 1, time_text, 1);
    EXPECT_TRUE(EngLogHasError("No out_string."));
}

TEST_F(EngMiscTest, UrlEncoder)
{
    struct Case
    {
        const char* text;
        const char* encoded;
    };
    // Bytes are encoded one at a time with lowercase hex digits and no change of character set, so
    // 0xE9 gives %e9 and not a UTF-8 pair. Bytes from 0x80 up must be handled as unsigned, or the
    // sign would spoil the two digits. A space becomes %20, and a real plus sign becomes %2b.
    const Case cases[] = {
        {"a b", "a%20b"},
        {"/", "%2f"},
        {"Az09-._~", "Az09-._~"},
        {"caf\xE9", "caf%e9"},
        {"\x80\xFF\x01", "%80%ff%01"},
        {"a+b=c&d", "a%2bb%3dc%26d"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char* got = EngMiscUrlEncodeString(c.text);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.encoded);
        EngFree(got, 1, "test");
    }
    EXPECT_EQ(EngMiscUrlEncodeString(nullptr), nullptr);
}

TEST_F(EngMiscTest, FileNamesAndExtensions)
{
    struct Case
    {
        const char* path;
        const char* name; // nullptr: none
        int separator;
    };
    // The last separator of either kind splits the path, so the mixed "a/b\\c" is cut at index 3.
    // A path with no separator, or with nothing after it, has no name.
    const Case cases[] = {
        {"Data\\Main\\0101.dat", "0101.dat", 9},
        {"dir/file.txt", "file.txt", 3},
        {"a/b\\c", "c", 3},
        {"dir/", nullptr, 0},
        {"file.txt", nullptr, 0},
        {"/f", "f", 0},
        {"x", nullptr, 0},
    };
    for (const Case& c : cases)
    {
        int separator = -1, length = -1;
        const char* name = EngMiscGetFilenameInPathWithFilenameString(c.path, &separator, &length, 1);
        if (c.name)
        {
            ASSERT_NE(name, nullptr) << c.path;
            EXPECT_STREQ(name, c.name);
            EXPECT_EQ(separator, c.separator);
            // The length is that of the whole path and not of the name: 12 for "dir/file.txt".
            EXPECT_EQ(length, (int)strlen(c.path));
        }
        else
            EXPECT_EQ(name, nullptr) << c.path;
    }
    // The table passes 1 as the last argument and so leaves records; further down the same kind of
    // failure with 0 must stay silent.
    EXPECT_TRUE(EngLogHasError("No path/filename found"));
    EXPECT_TRUE(EngLogHasError("Path too small"));
    DebugResetForTests();
    EXPECT_EQ(EngMiscGetFilenameInPathWithFilenameString("file.txt", nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 0);

    EXPECT_STREQ(EngMiscGetExtensionFromFilename("deck.set.txt"), "txt");
    // The last dot needs text on both sides: "name." has nothing after it and ".hidden" nothing
    // before it.
    EXPECT_EQ(EngMiscGetExtensionFromFilename("name."), nullptr);
    EXPECT_TRUE(EngLogHasError("No extension in [name.]."));
    EXPECT_EQ(EngMiscGetExtensionFromFilename(".hidden"), nullptr);
    EXPECT_EQ(EngMiscGetExtensionFromFilename(""), nullptr);
    EXPECT_TRUE(EngLogHasError("No filename."));
}

TEST_F(EngMiscTest, SpecialFoldersFollowTheXdgRules)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char root_pattern[] = "/tmp/engmisc_XXXXXX";
    ASSERT_NE(mkdtemp(root_pattern), nullptr);
    std::string root = root_pattern;
    std::string home = root + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ScopedEnv set_home("HOME", home.c_str());
    ScopedEnv no_data("XDG_DATA_HOME", nullptr);
    // Points at a folder that does not exist yet, so the first checks run without user-dirs.dirs.
    // It is created further down.
    ScopedEnv config("XDG_CONFIG_HOME", (root + "/config").c_str());

    char buffer[300];
    // Without user-dirs.dirs: the plain folders in the home folder.
    ASSERT_TRUE(EngMiscGetDesktopDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/Desktop");
    ASSERT_TRUE(EngMiscGetDocumentsDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/Documents");
    ASSERT_TRUE(EngMiscGetUserPhotosFolder(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/Pictures");
    ASSERT_TRUE(EngMiscGetUserApplicationDataDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/.local/share");
    // Programs: the first folder of the search path that exists; relative
    // and missing entries are passed over.
    ASSERT_EQ(mkdir((root + "/bin").c_str(), 0700), 0);
    {
        // Holds a relative entry, an empty one and a missing folder before the expected one.
        // /usr/bin comes later and must not be chosen, and the trailing slash is dropped from the
        // result.
        ScopedEnv path("PATH", ("bin::" + root + "/missing:" + root + "/bin/:/usr/bin").c_str());
        ASSERT_TRUE(EngMiscGetApplicationsDirectory(buffer, sizeof(buffer)));
        EXPECT_EQ(std::string(buffer), root + "/bin");
    }
    {
        ScopedEnv path("PATH", (root + "/missing").c_str());
        EXPECT_FALSE(EngMiscGetApplicationsDirectory(buffer, sizeof(buffer)));
        EXPECT_STREQ(buffer, "");
        EXPECT_TRUE(EngLogHasError("Could not get program files folder"));
        DebugResetForTests();
    }
    EXPECT_FALSE(EngMiscGetDownloadsDirectory(buffer, sizeof(buffer)));
    // Too small a buffer: false without a record.
    EXPECT_FALSE(EngMiscGetDesktopDirectory(buffer, 255));
    EXPECT_EQ(EngLogErrorCount(), 0);

    // With user-dirs.dirs, its entries hold.
    ASSERT_EQ(mkdir((root + "/config").c_str(), 0700), 0);
    {
        FILE* dirs = fopen((root + "/config/user-dirs.dirs").c_str(), "w");
        ASSERT_NE(dirs, nullptr);
        // $HOME is replaced by the home folder, while the absolute path is taken as it stands.
        // Pictures has no entry, so that look-up keeps its default.
        fputs("# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n", dirs);
        fclose(dirs);
    }
    ASSERT_TRUE(EngMiscGetDesktopDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/Schreibtisch");
    ASSERT_TRUE(EngMiscGetDocumentsDirectory(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "/srv/docs");
    ASSERT_TRUE(EngMiscGetUserPhotosFolder(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), home + "/Pictures");

    // Sub-folders of the application data, created on demand, even when the
    // application-data folder itself is not there yet.
    ASSERT_TRUE(
        EngMiscCreateUserApplicationDataSubSubDirectoryIfNeeded("Brindlewood", "Cribbage", buffer, sizeof(buffer)));
    // The added parts are joined with backslashes while the system's part keeps its slashes. The
    // stat below uses plain slashes to show that the folders on disk are properly nested and have
    // no backslash in their names.
    EXPECT_EQ(std::string(buffer), home + "/.local/share\\Brindlewood\\Cribbage");
    EXPECT_TRUE(EngFileDirectoryExists(buffer));
    struct stat info;
    EXPECT_EQ(stat((home + "/.local/share/Brindlewood/Cribbage").c_str(), &info), 0);
    // The folder is there already from the call above; asking again must succeed without a record.
    ASSERT_TRUE(EngMiscCreateUserApplicationDataSubDirectoryIfNeeded("Brindlewood", buffer, sizeof(buffer)));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    ScopedEnv data("XDG_DATA_HOME", (root + "/data").c_str());
    ASSERT_TRUE(EngMiscGetUserApplicationDataSubDirectory("Brindlewood", buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), root + "/data\\Brindlewood");
    EXPECT_FALSE(EngMiscGetUserApplicationDataSubDirectory(nullptr, buffer, sizeof(buffer)));

    // A home folder with a name outside the program's code page keeps the
    // system's spelling, and the file layer reaches it as it stands.
    std::string odd = root + "/\xE4\xB8\xAD";
    ScopedEnv odd_home("HOME", odd.c_str());
    ASSERT_TRUE(EngMiscGetDesktopDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer).rfind(odd + "/", 0), 0u) << buffer;
    char system_path[512];
    ASSERT_TRUE(EngFileMakeSystemPath(buffer, system_path, sizeof(system_path)));
    EXPECT_STREQ(system_path, buffer);
    // One it can spell comes back as Windows-1252.
    std::string latin = root + "/J\xC3\xBCrgen";
    ScopedEnv latin_home("HOME", latin.c_str());
    ASSERT_TRUE(EngMiscGetDesktopDirectory(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), root + "/J\xFCrgen/Schreibtisch");

    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(system(command.c_str()), 0);
}

TEST_F(EngMiscTest, SystemLookUps)
{
    char buffer[300];
    ASSERT_TRUE(EngMiscGetCurrentDirectory(buffer, sizeof(buffer)));
    char cwd[300];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    EXPECT_STREQ(buffer, cwd);

    ASSERT_TRUE(EngMiscGetDefaultUsersName(buffer, sizeof(buffer)));
    EXPECT_GT(strlen(buffer), 0u);
    // One byte holds only the terminator, so the call fails and leaves an empty string.
    EXPECT_FALSE(EngMiscGetDefaultUsersName(buffer, 1));
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(EngLogHasError("Could not get user name."));
    EXPECT_FALSE(EngMiscGetDefaultUsersName(nullptr, 10));

    int left = -1, top = -1, width = -1, height = -1;
    EngMiscGetDesktopArea(&left, &top, &width, &height, 1);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    EngMiscGetDesktopArea(nullptr, nullptr, nullptr, nullptr, 0);
}

TEST_F(EngMiscTest, ForcedExitReportsAFailure)
{
    EngMainResetForTests();
    // The handler has to be in place before the exit calls below, because it takes the code that
    // would otherwise end the test process.
    EngMainSetExitHandlerForTests(RecordExit);
    EngMainRecordMainThread();
    g_exit_code = 12345;
    EXPECT_TRUE(EngMiscExitProgramNow(1));
    EXPECT_EQ(g_exit_code, 12345); // the box path does not end the process
    EXPECT_TRUE(EngMiscExitProgramNow(0));
    EXPECT_EQ(g_exit_code, -1);
    EngMainResetForTests();
}

TEST_F(EngMiscTest, PopupShowsTheStoredTextsInTheNativeBox)
{
    // The count is compared with 1 below, so boxes recorded by other tests must not be included.
    PlatResetMessageBoxRecord();
    EngMiscSetPopupMessage(ENG_POPUP_ERROR, "Title", std::string(500, 'x').c_str());
    EXPECT_TRUE(EngMiscIsPopupMessageSet());
    char text[400];
    EXPECT_EQ(EngMiscGetPopupMessage(nullptr, 0, text, sizeof(text)), ENG_POPUP_ERROR);
    // The 500 characters are cut to 399, which leaves room for the terminator in 400 bytes.
    EXPECT_EQ(strlen(text), 399u);
    // Showing the popup uses it up: nothing is stored afterwards, and exactly one box was opened.
    EXPECT_EQ(EngMiscShowPopupMessage(0, nullptr, nullptr), 1);
    EXPECT_FALSE(EngMiscIsPopupMessageSet());
    const PlatMessageBoxRecord* record = PlatGetMessageBoxRecord();
    EXPECT_EQ(record->count, 1);
    EXPECT_STREQ(record->title, "Title");
}
