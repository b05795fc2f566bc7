/*
 * Exercises the JSON layer through its public calls: parsing from strings and files, typed reads
 * of members, writing back, and the refusal of bad input. Tests on the fixture start from one
 * parsed document and an emptied error log; the plain tests do their own reset and parse. Results
 * are checked on three sides: the return value, what the output variable holds afterwards, and the
 * number or text of the logged errors. Because that log is shared state, an expected count covers
 * everything since the last DebugResetForTests, so moving a reset changes the counts after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "EngDebug.h"
#include "EngJson.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngLogProbe.h"

namespace
{
// Members are picked for the edges they hit: 3.9 and 3.7 for truncation, 300 for a value wider
// than a byte, and "six" for one entry more than the five-output reader takes. Changing a value
// here shifts expectations in several tests.
const char k_document[] = R"({
  "text": "sixchr", "three_nine": 3.9, "minus_one": -1, "big": 300, "minus_two": -2,
  "flag": true, "nothing": null, "ints": [1, -2, 3.7], "five": [1, 2, 3, 4, 5],
  "six": [1, 2, 3, 4, 5, 6], "mixed": [1, "two"], "inner": {"a": 1}
})";

class JsonTest : public ::testing::Test
{
  protected:
    // The reset comes before the parse, so the log printed on failure holds only this parse. A
    // failed ASSERT here also keeps the test body from running on an empty document.
    void SetUp() override
    {
        DebugResetForTests();
        ASSERT_TRUE(EngJsonReadObjectFromString(&doc, k_document)) << EngLogErrorRecords();
    }
    json::Object doc;
};

// Copies the written text into a std::string so the buffer can be released here with EngFree. A
// null result becomes "(none)", which is not JSON, so a comparison fails visibly instead of
// building a string from null.
std::string Written(const json::Object& object)
{
    char* text = EngJsonWriteObjectToString(&object);
    std::string out = text ? text : "(none)";
    EngFree(text, 0, nullptr);
    return out;
}
} // namespace

// Numbers by target: unsigned through 64-bit truncation, one byte as the low
// byte; members of another kind (or none) are refused, logged only on request.
TEST_F(JsonTest, UnsignedAndByteConversionsByValueKind)
{
    // The value column also fixes the output on refusal: it is set to 0. For "minus_one", -1 as a
    // 64-bit integer has all bits set, and its low 32 bits give 4294967295.
    struct Case
    {
        const char* name;
        bool ok;
        EngUInt32 value;
    } cases[] = {{"three_nine", true, 3}, {"minus_one", true, 4294967295u},
                 {"big", true, 300},      {"text", false, 0},
                 {"flag", false, 0},      {"nothing", false, 0},
                 {"ints", false, 0},      {"missing", false, 0}};
    for (const Case& c : cases)
    {
        for (char log : {0, 1})
        {
            DebugResetForTests();
            // 77 matches no expected value, so an output that was never written shows up as a
            // failure.
            EngUInt32 value = 77;
            EXPECT_EQ(EngJsonGetEUIntFromObjectElement(&doc, c.name, &value, log), c.ok) << c.name;
            EXPECT_EQ(value, c.value) << c.name;
            EXPECT_EQ(EngLogErrorCount(), !c.ok && log ? 1 : 0) << c.name;
            if (!c.ok && log)
            {
                EXPECT_NE(EngLogErrorRecords().find(std::string("> for element <") + c.name + ">"), std::string::npos);
            }
        }
    }

    // 300 is 256 + 44, so its low byte is 44. Unlike the unsigned read, a refused byte read leaves
    // the output alone, here at 'x', and logs without being asked.
    struct ByteCase
    {
        const char* name;
        bool ok;
        char value;
    } bytes[] = {{"big", true, 44}, {"minus_two", true, -2}, {"three_nine", true, 3}, {"text", false, 'x'}};
    for (const ByteCase& c : bytes)
    {
        DebugResetForTests();
        char value = 'x';
        EXPECT_EQ(EngJsonGetCharFromObject(&doc, c.name, &value), c.ok) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
        if (!c.ok)
        {
            EXPECT_NE(EngLogErrorRecords().find("json::Exception <"), std::string::npos);
        }
    }
}

TEST_F(JsonTest, StringsAreCutToTheBuffer)
{
    // Four bytes hold three characters and the terminator, so "sixchr" is cut to "six" and still
    // counts as success.
    char buffer[4] = "old";
    EXPECT_TRUE(EngJsonGetStringFromObjectElement(&doc, "text", buffer, sizeof(buffer), 1));
    EXPECT_STREQ(buffer, "six");
    strcpy(buffer, "old");
    // A refused read empties the buffer; the old text does not survive.
    EXPECT_FALSE(EngJsonGetStringFromObjectElement(&doc, "big", buffer, sizeof(buffer), 1));
    EXPECT_STREQ(buffer, "");
    // The overload without a buffer returns the whole text uncut, or null when the member is not a
    // string.
    EXPECT_STREQ(EngJsonGetStringFromObjectElement(&doc, "text", 1), "sixchr");
    EXPECT_EQ(EngJsonGetStringFromObjectElement(&doc, "inner", 1), nullptr);
    // One error each for "big" and "inner"; cutting the text logged nothing.
    EXPECT_EQ(EngLogErrorCount(), 2);
}

TEST_F(JsonTest, ExistenceIsLoggedOnlyOnRequest)
{
    // A member whose value is null still exists.
    EXPECT_TRUE(EngJsonDoesElementExistInObject(&doc, "nothing", 1));
    EXPECT_FALSE(EngJsonDoesElementExistInObject(&doc, "missing", 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(EngJsonDoesElementExistInObject(&doc, "missing", 1));
    EXPECT_NE(EngLogErrorRecords().find("for element <missing>"), std::string::npos);
}

TEST_F(JsonTest, ArraysFillTheirOutputsInOrder)
{
    int ints[3] = {9, 9, 9};
    EXPECT_TRUE(EngJsonGetArrayOfIntsFromObject(&doc, "ints", 3, ints));
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], -2);
    EXPECT_EQ(ints[2], 3);
    int two[2] = {9, 9};
    // Entries are stored as they are read, so -2 is already in place when the third entry, index
    // 2, finds no room. A false return therefore does not mean the array is unchanged.
    EXPECT_FALSE(EngJsonGetArrayOfIntsFromObject(&doc, "ints", 2, two));
    EXPECT_EQ(two[1], -2);
    EXPECT_NE(EngLogErrorRecords().find("Bad entry num 2 (2)."), std::string::npos);

    DebugResetForTests();
    char a = 0, c = 0, e = 0;
    // A null output skips its entry but still uses up the position: a, c and e receive entries 0,
    // 2 and 4, and 1 + 3 * 10 + 5 * 100 gives 531.
    EXPECT_TRUE(EngJsonReadNumbersFromObject(&doc, "five", &a, nullptr, &c, nullptr, &e));
    EXPECT_EQ(a + c * 10 + e * 100, 531);
    EXPECT_FALSE(EngJsonReadNumbersFromObject(&doc, "six", &a, nullptr, nullptr, nullptr, &e));
    EXPECT_NE(EngLogErrorRecords().find("Error during parse."), std::string::npos);

    DebugResetForTests();
    float f0 = 0, f3 = -1;
    EXPECT_TRUE(EngJsonReadNumbersFromObject(&doc, "ints", &f0, nullptr, nullptr, &f3));
    EXPECT_FLOAT_EQ(f0, 1.0f);
    EXPECT_FLOAT_EQ(f3, -1.0f) << "a fourth entry is missing, so the output stays";
    // Three kinds of refusal, one log record each: five entries for four positions, a string among
    // the numbers, and a member that is no array. The string in "mixed" sits at a position with a
    // null output, so skipped entries are type-checked too.
    EXPECT_FALSE(EngJsonReadNumbersFromObject(&doc, "five", &f0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(EngJsonReadNumbersFromObject(&doc, "mixed", &f0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(EngJsonReadNumbersFromObject(&doc, "big", &f0, nullptr, nullptr, nullptr));
    EXPECT_EQ(EngLogErrorCount(), 3);
}

TEST_F(JsonTest, RectanglesAndPointsTakeWhatTheArrayHolds)
{
    json::Object object;
    ASSERT_TRUE(EngJsonReadObjectFromString(&object, R"({"three": [1, 2, 3], "five": [1, 2, 3, 4, 5], "one": [7]})"));
    _Dimension d = {-1, -1, -1, -1};
    EXPECT_TRUE(EngJsonGetDimensionFromObject(&object, "three", &d));
    // The weights show which field got which entry: 1 + 2 * 10 + 3 * 100 is 321 only when x, y and
    // w are filled in that order.
    EXPECT_EQ(d.x + d.y * 10 + d.w * 100, 321.0f);
    EXPECT_EQ(d.h, -1.0f);
    // The fifth entry causes the refusal after the first four were stored, so h has already become
    // 4.
    EXPECT_FALSE(EngJsonGetDimensionFromObject(&object, "five", &d));
    EXPECT_EQ(d.h, 4.0f);
    EXPECT_NE(EngLogErrorRecords().find("Error during parse."), std::string::npos);

    DebugResetForTests();
    _Vector2d v = {-1, -1};
    EXPECT_TRUE(EngJsonGetVector2dFromObject(&object, "one", &v));
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_FALSE(EngJsonGetVector2dFromObject(&object, "three", &v));
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_FALSE(EngJsonGetVector2dFromObject(&object, "missing", &v));
    EXPECT_EQ(EngLogErrorCount(), 2);
    EXPECT_NE(EngLogErrorRecords().find("json::Exception <"), std::string::npos);
}

TEST_F(JsonTest, WrittenMembersReadBackInTheirOrder)
{
    json::Object object;
    ASSERT_TRUE(EngJsonAddInt32ToObject(&object, "v", 1));
    ASSERT_TRUE(EngJsonAddStringToObject(&object, "un", "Player \"One\""));
    ASSERT_TRUE(EngJsonAddCharToObject(&object, "c", -5));
    // This exceeds the signed 32-bit maximum of 2147483647; passed through a signed int it would
    // come out as -294967296.
    ASSERT_TRUE(EngJsonAddUInt32ToObject(&object, "u", 4000000000u));
    // 0.25 is exact in binary, so the written text has no rounding digits.
    ASSERT_TRUE(EngJsonAddFloatToObject(&object, "f", 0.25f));
    ASSERT_TRUE(EngJsonAddInt32ToObject(&object, "i", -7));
    // Adding an existing name replaces its value in place: "un" stays second in the text below.
    ASSERT_TRUE(EngJsonAddStringToObject(&object, "un", "Player Two"));
    std::string text = Written(object);
    EXPECT_EQ(text, R"({"v":1,"un":"Player Two","c":-5,"u":4000000000,"f":0.25,"i":-7})");

    json::Object back;
    ASSERT_TRUE(EngJsonReadObjectFromString(&back, text.c_str()));
    EngUInt32 u = 0;
    EXPECT_TRUE(EngJsonGetEUIntFromObjectElement(&back, "u", &u, 1));
    EXPECT_EQ(u, 4000000000u);
    char c = 0;
    EXPECT_TRUE(EngJsonGetCharFromObject(&back, "c", &c));
    EXPECT_EQ(c, -5);
    EXPECT_STREQ(EngJsonGetStringFromObjectElement(&back, "un", 1), "Player Two");
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

// The program's texts are 8-bit: bytes above 127 pass both ways unchanged.
TEST_F(JsonTest, EightBitTextsPassThroughUnchanged)
{
    json::Object object;
    // The space after \xe9 also ends the hex escape, which would otherwise take in any hex digits
    // that follow. Neither high byte is valid UTF-8 here.
    ASSERT_TRUE(EngJsonAddStringToObject(&object, "name", "Jos\xe9 \x80"));
    std::string text = Written(object);
    EXPECT_EQ(text, "{\"name\":\"Jos\xe9 \x80\"}");
    json::Object back;
    ASSERT_TRUE(EngJsonReadObjectFromString(&back, text.c_str()));
    EXPECT_STREQ(EngJsonGetStringFromObjectElement(&back, "name", 1), "Jos\xe9 \x80");
    // UTF-8 arriving from elsewhere stays the bytes it was.
    ASSERT_TRUE(EngJsonReadObjectFromString(&back, "{\"n\":\"\xc3\xa9\"}"));
    // The two bytes are not folded into the single byte E9.
    EXPECT_STREQ(EngJsonGetStringFromObjectElement(&back, "n", 1), "\xc3\xa9");
    EXPECT_EQ(Written(back), "{\"n\":\"\xc3\xa9\"}");
}

// Escapes decode to the same 8-bit text whether or not raw high bytes sit
// elsewhere in the document.
TEST(JsonEscapeTest, EscapesReadAsEightBitTextWithOrWithoutRawHighBytes)
{
    // Code points map to bytes as in Windows-1252, where the euro sign U+20AC is 0x80. Characters
    // with no such byte become "?", and a surrogate pair yields one "?", not two.
    struct Case
    {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"\\u00e9", "\xe9"}, {"\\u20ac", "\x80"}, {"\\u4e2d", "?"}, {"\\ud83d\\ude00", "?"}, {"a\\u0041", "aA"}};
    for (const Case& c : cases)
        for (const char* other : {"plain", "raw \xe8"})
        {
            SCOPED_TRACE(std::string(c.escaped) + " beside " + other);
            DebugResetForTests();
            std::string document =
                std::string("{\"n\":\"") + c.escaped + "\",\"o\":\"" + other + "\",\"k" + c.escaped + "\":1}";
            json::Object object;
            ASSERT_TRUE(EngJsonReadObjectFromString(&object, document.c_str())) << EngLogErrorRecords();
            EXPECT_STREQ(EngJsonGetStringFromObjectElement(&object, "n", 1), c.text);
            EXPECT_STREQ(EngJsonGetStringFromObjectElement(&object, "o", 1), other);
            EXPECT_TRUE(EngJsonDoesElementExistInObject(&object, ("k" + std::string(c.text)).c_str(), 1));
        }
}

// Depth is judged on every document, well-formed or not, with or without high
// bytes, and refusing a very deep one does not recurse through it.
TEST(JsonLimitTest, NestingDepthIsCheckedForEveryDocument)
{
    // Levels alternate between object and array, starting with an object because the root must be
    // one. Closers are collected in opening order and then reversed: depth 2 around 1 gives
    // {"a":[1]}.
    auto nested = [](int depth, const char* inner)
    {
        std::string open, close;
        for (int i = 0; i < depth; i++)
        {
            open += i % 2 ? "[" : "{\"a\":";
            close += i % 2 ? "]" : "}";
        }
        return open + inner + std::string(close.rbegin(), close.rend());
    };
    for (const char* inner : {"1", "\"\xe9\""})
    {
        DebugResetForTests();
        json::Object object;
        EXPECT_TRUE(EngJsonReadObjectFromString(&object, nested(256, inner).c_str())) << EngLogErrorRecords();
        // 257 is the first depth past the accepted 256.
        for (int depth : {257, 100000})
        {
            SCOPED_TRACE(depth);
            DebugResetForTests();
            EXPECT_FALSE(EngJsonReadObjectFromString(&object, nested(depth, inner).c_str()));
            EXPECT_NE(EngLogErrorRecords().find("nested too deeply"), std::string::npos) << EngLogErrorRecords();
        }
    }
}

// One object of many keys reads in order; a repeated key keeps its first place
// and its last value; a document past the size limit is refused unread.
TEST(JsonLimitTest, ManyKeysRepeatedKeysAndDocumentSize)
{
    DebugResetForTests();
    std::string text = "{";
    for (int i = 0; i < 20000; i++)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k0\":-5}";
    json::Object object;
    ASSERT_TRUE(EngJsonReadObjectFromString(&object, text.c_str())) << EngLogErrorRecords();
    // The text holds 20001 members, but the second "k0" adds none.
    EXPECT_EQ(object.size(), 20000u);
    EXPECT_EQ(object.begin().key(), "k0");
    EXPECT_EQ(object.at("k0"), -5);
    EXPECT_EQ((--object.end()).key(), "k19999");

    // The string alone is as long as the limit, and the eight characters around it push the
    // document over.
    std::string big = "{\"s\":\"" + std::string(ENG_JSON_MAX_DOCUMENT, 'x') + "\"}";
    EXPECT_FALSE(EngJsonReadObjectFromString(&object, big.c_str()));
    EXPECT_NE(EngLogErrorRecords().find("too large"), std::string::npos) << EngLogErrorRecords();
    // The refused document left the earlier contents in the target.
    EXPECT_EQ(object.size(), 20000u);
}

TEST_F(JsonTest, BadDocumentsAndArgumentsAreRefused)
{
    // Must outlive the table below, which keeps only a pointer to its characters.
    const std::string deep(100000, '[');
    struct Case
    {
        const char* text;
        const char* log;
    } cases[] = {{"{\"a\":", "json::Exception <"},
                 {"[1, 2]", "type must be object"},
                 {"", "json::Exception <"},
                 {deep.c_str(), "json::Exception <"}};
    for (const Case& c : cases)
    {
        DebugResetForTests();
        json::Object object;
        // This member shows that a failed read does not clear or replace what the target already
        // held.
        EngJsonAddInt32ToObject(&object, "kept", 1);
        EXPECT_FALSE(EngJsonReadObjectFromString(&object, c.text));
        EXPECT_NE(EngLogErrorRecords().find(c.log), std::string::npos) << EngLogErrorRecords();
        EXPECT_TRUE(EngJsonDoesElementExistInObject(&object, "kept", 0));
    }

    DebugResetForTests();
    // Each of these six calls logs one record, and none of the records mentions json::Exception:
    // bad arguments are turned away before they can raise one.
    EXPECT_FALSE(EngJsonAddStringToObject(&doc, "", "x"));
    EXPECT_FALSE(EngJsonAddStringToObject(&doc, "x", nullptr));
    EXPECT_FALSE(EngJsonAddInt32ToObject(nullptr, "x", 1));
    EXPECT_FALSE(EngJsonDoesElementExistInObject(&doc, nullptr, 1));
    EXPECT_FALSE(EngJsonGetArrayOfIntsFromObject(&doc, "ints", 0, nullptr));
    EXPECT_EQ(EngJsonWriteObjectToString(nullptr), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 6);
    EXPECT_EQ(EngLogErrorRecords().find("json::Exception"), std::string::npos);
    EXPECT_NE(EngLogErrorRecords().find("Bad parameters."), std::string::npos);
}

TEST(JsonFileTest, ReadsDocumentsFromFiles)
{
    DebugResetForTests();
    // mkdtemp overwrites the X characters in place, so this has to be a writable array, not a
    // pointer to a literal.
    char pattern[] = "/tmp/engjson_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. Tabs and CRLF line ends test that whitespace is accepted.
    std::ofstream(dir + "/good.json") << "{\r\n\t\"Sets\": [1, 2],\r\n\t\"Name\": \"Card\"\r\n}\r\n";
    std::ofstream(dir + "/bad.json") << "{\"Sets\": [1, 2,}";

    json::Object object;
    EXPECT_TRUE(EngJsonReadObjectFromFile(&object, (dir + "/good.json").c_str()));
    EXPECT_STREQ(EngJsonGetStringFromObjectElement(&object, "Name", 1), "Card");
    EXPECT_EQ(EngLogErrorCount(), 0);

    EXPECT_FALSE(EngJsonReadObjectFromFile(&object, (dir + "/missing.json").c_str()));
    EXPECT_NE(EngLogErrorRecords().find("File does not exist <" + dir + "/missing.json>"), std::string::npos);
    EXPECT_FALSE(EngJsonReadObjectFromFile(&object, (dir + "/bad.json").c_str()));
    // A parse error in a file also names the file, which a string document has no way to do.
    EXPECT_NE(EngLogErrorRecords().find("> in <" + dir + "/bad.json>"), std::string::npos) << EngLogErrorRecords();
    // The checks above are EXPECTs, which do not end the test, so the directory is removed even
    // when one of them fails.
    EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}
