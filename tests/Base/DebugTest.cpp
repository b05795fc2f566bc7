/*
 * Checks the debug log through its two outputs: the file, read back byte for byte, and the ring of
 * recent messages kept in memory. The fixture gives each test a log file in a folder of its own
 * and puts a recording function in place of the fatal exit, so a test can go on after a fatal
 * report and count what was written. The tests without the fixture cover the caller names put into
 * records, the texts of result codes and, in a child process, the real exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "EngMain.h"

namespace
{
int g_fatal_calls = 0;
int g_fatal_code = 0;
// Unlike the real exit this returns, so the code behind a failed assert or an EXIT record runs on
// and its later behaviour can be checked.
void RecordFatal(int code)
{
    g_fatal_calls++;
    g_fatal_code = code;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the \r\n endings as written, and a file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class DebugTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        DebugSetFatalHandlerForTests(RecordFatal);
        g_fatal_calls = 0;
        // mkdtemp writes the chosen name over the XXXXXX in place, so it needs a writable array
        // and not a string literal.
        char dir_template[] = "/tmp/crib_log_XXXXXX";
        dir = mkdtemp(dir_template);
        log_path = dir + "/LogFile.txt";
        ASSERT_TRUE(DebugSetLogFilename(log_path.c_str(), 1));
        eng_main_time = 0.0;
    }
    void TearDown() override
    {
        DebugSetFatalHandlerForTests(nullptr);
        DebugResetForTests();
        // The file goes first because rmdir removes only an empty folder.
        unlink(log_path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    std::string log_path;
};

struct Decorated
{
    static const char* Name() { return ENG_FN; }
};
const char* FreeFunctionName()
{
    return ENG_FN;
}
} // namespace

TEST_F(DebugTest, ErrorLineInFileCarriesTimePrefixTagCallerAndText)
{
    eng_main_time = 12.3;
    // A name of 300 characters is refused, and the error about it lands in ErrorLog.txt. That file
    // is outside the fixture's folder, so the test has to delete it itself.
    std::string too_long(300, 'x');
    EXPECT_FALSE(DebugSetLogFilename(too_long.c_str(), 0));
    // The log went on in the default file; the line itself is in the ring.
    ASSERT_EQ(DebugGetNumMessages(), 1);
    EXPECT_STREQ(DebugGetMessage(0), " <ERROR>  ( DebugSetLogFilename )    Filename too long");
    EXPECT_STREQ(DebugGetLogFilename(), "ErrorLog.txt");
    unlink("ErrorLog.txt");

    DebugSetLogFilename(log_path.c_str(), 0);
    DebugError("?Load@Thing@@QAE", "bad %d", 7);
    EXPECT_EQ(ReadFile(log_path), "12.3 |  <ERROR>  ( Load@Thing )    bad 7\r\n");
}

TEST_F(DebugTest, RawLinesHaveNoTimePrefixOtherLinesDo)
{
    // 1.25 is exact in binary, so printing one decimal is a tie that goes to the even digit and
    // gives 1.2, not 1.3.
    eng_main_time = 1.25;
    DebugNote("note %s", "one");
    DebugRawLine("raw");
    DebugNoteTyped(DEBUG_NOTE_TYPE_2, "typed");
    EXPECT_EQ(ReadFile(log_path), "1.2 |  :  note one\r\nraw\r\n1.2 |  *  typed\r\n");
}

TEST_F(DebugTest, StoredTextsOfEachReportingFunction)
{
    // The lambdas capture nothing, so they fit a plain function pointer. A caller name loses its
    // leading ? and the part from @@ on, except in DebugCheck, which prints ?Plain@@ as given. A
    // typed note leaves out a null prefix or caller together with its separator.
    struct Case
    {
        void (*log)();
        const char* stored;
    } cases[] = {
        {[] { DebugError("?F@C@@X", "t"); }, " <ERROR>  ( F@C )    t"},
        {[] { DebugErrorCode("?F@C@@X", ENG_RESULT_OMEM); }, " <ERROR>  ( F@C )    Out of memory."},
        {[] { DebugErrorWithPrefix("P", "?F@C@@X", "t"); }, " <ERROR>  P: F@C > t"},
        {[] { DebugCheck(false, "?Plain@@", "t"); }, " <ERROR>  ( ?Plain@@ )    t"},
        {[] { DebugNote("t"); }, " :  t"},
        {[] { DebugNoteWithPrefix("P", "t"); }, " :  P:t"},
        {[] { DebugNoteWithPrefixAndCaller("P", "?F@C@@X", "t"); }, " :  P: F@C > t"},
        {[] { DebugNoteWithCaller("_WinMain@16", "t"); }, " :  _WinMain@16 > t"},
        {[] { DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_3, "?F@C@@X", "t"); }, " *  F@C > t"},
        {[] { DebugNoteTypedWithPrefixAndCaller(DEBUG_NOTE_TYPE_0, "P", nullptr, "t"); }, " *  P: t"},
        {[] { DebugNoteTypedWithPrefixAndCaller(DEBUG_NOTE_TYPE_0, nullptr, nullptr, "t"); }, " *  t"},
        {[] { DebugDoString("w", DEBUG_MSG_WARNING, DEBUG_NOTE_TYPE_0); }, "<WARNING> w"},
    };
    for (const Case& c : cases)
    {
        DebugResetMessages();
        c.log();
        ASSERT_EQ(DebugGetNumMessages(), 1) << c.stored;
        EXPECT_STREQ(DebugGetMessage(0), c.stored);
    }
}

TEST_F(DebugTest, RefusedAndSilentReports)
{
    // A null or 510-character prefix, a null caller in an untyped note and an unknown message code
    // are dropped without a record. The text of 483 characters further down is dropped too, but
    // leaves an error record in its place.
    DebugErrorWithPrefix(nullptr, "?F@C@@", "t");
    DebugNoteWithPrefix(std::string(510, 'p').c_str(), "t");
    DebugNoteWithPrefixAndCaller("P", nullptr, "t");
    EXPECT_TRUE(DebugCheck(true, "x", "t"));
    DebugExitError("ctx", "no program object yet");
    DebugDoString("bad code", (_DebugMsgCode)7, DEBUG_NOTE_TYPE_0);
    DebugNote("%s", "");
    EXPECT_EQ(DebugGetNumMessages(), 0);
    EXPECT_EQ(g_fatal_calls, 0);

    DebugDoString(std::string(483, 'x').c_str(), DEBUG_MSG_NOTE, DEBUG_NOTE_TYPE_0);
    ASSERT_EQ(DebugGetNumMessages(), 1);
    EXPECT_STREQ(DebugGetMessage(0), " <ERROR>  ( DebugDoString )    Error String Too Long");
}

TEST_F(DebugTest, LongMessageIsCutWithTruncatedEnding)
{
    std::string text(600, 'a');
    DebugError("?F@C@@", "%s", text.c_str());
    ASSERT_EQ(DebugGetNumMessages(), 1);
    // The head takes 11 characters, so 451 of the 600 letters survive in the 462 kept. With the
    // 16-character ending the text is 478 long, which stays below the 483 that DebugDoString
    // refuses.
    std::string formatted = "( F@C )    " + text;
    std::string expected = " <ERROR>  " + formatted.substr(0, 462) + " ... (TRUNCATED)";
    EXPECT_EQ(std::string(DebugGetMessage(0)), expected);
}

TEST_F(DebugTest, RingCropsToMarkerAndNewest99)
{
    // The 200th note triggers the crop: the marker takes the first place, and n101 to n199 are the
    // 99 that stay. The next note is simply appended, giving 101, so the count is not held at 100
    // between crops.
    for (int i = 0; i < 200; i++)
        DebugNote("n%d", i);
    ASSERT_EQ(DebugGetNumMessages(), 100);
    EXPECT_STREQ(DebugGetMessage(0), "--- LOGS REMOVED ---");
    EXPECT_STREQ(DebugGetMessage(1), " :  n101");
    EXPECT_STREQ(DebugGetMessage(99), " :  n199");
    DebugNote("n200");
    EXPECT_EQ(DebugGetNumMessages(), 101);
    EXPECT_STREQ(DebugGetMessage(100), " :  n200");
    EXPECT_EQ(DebugGetMessage(101), nullptr);
    EXPECT_EQ(DebugGetMessage(-1), nullptr);
    // The file keeps every record, the crop only touches the ring.
    std::string file = ReadFile(log_path);
    EXPECT_NE(file.find("n0\r\n"), std::string::npos);
    EXPECT_NE(file.find("n200\r\n"), std::string::npos);
}

TEST_F(DebugTest, ClearMessagesStartsANewFile)
{
    DebugNote("before");
    DebugClearMessages();
    DebugNote("after");
    EXPECT_EQ(ReadFile(log_path), "0.0 |  :  after\r\n");
}

// A run writes no more than the limit to the file: one note marks the point,
// later records still reach the ring.
TEST_F(DebugTest, LogFileStopsAtItsLimitWithOneNote)
{
    // A line such as "0.0 |  :  record 00" takes 21 bytes with its ending. Four lines make 84
    // bytes and a fifth would make 105, so the limit is met early in the loop.
    DebugSetLogFileLimitForTests(100);
    for (int i = 0; i < 50; i++)
        DebugNote("record %02d", i);
    std::string file = ReadFile(log_path);
    const std::string note = "Log file limit of 100 bytes reached: later records are not written to the file.\r\n";
    ASSERT_GE(file.size(), note.size());
    EXPECT_EQ(file.substr(file.size() - note.size()), note);
    EXPECT_EQ(file.find("Log file limit"), file.rfind("Log file limit"));
    EXPECT_LE(file.size() - note.size() - 8, 100u);
    EXPECT_NE(file.find("record 00"), std::string::npos);
    EXPECT_EQ(file.find("record 49"), std::string::npos);
    EXPECT_STREQ(DebugGetMessage(DebugGetNumMessages() - 1), " :  record 49");
}

TEST_F(DebugTest, FailingAssertWritesFourRecordsOnceAndExits)
{
    DebugAssert(false, "?Get@Game@@QAE", "No %s", "user");
    ASSERT_EQ(DebugGetNumMessages(), 4);
    EXPECT_STREQ(DebugGetMessage(0), " ");
    EXPECT_STREQ(DebugGetMessage(1), "EXITING DUE TO FOLLOWING ERROR:");
    EXPECT_STREQ(DebugGetMessage(2), " ");
    EXPECT_STREQ(DebugGetMessage(3), " <ERROR>  ( Get@Game )    No user");
    EXPECT_EQ(g_fatal_calls, 1);
    EXPECT_EQ(g_fatal_code, -1);

    // The first failure has used up the switch of this assert, so a second one neither logs nor
    // calls the handler.
    DebugAssert(false, "?Get@Game@@QAE", "again");
    EXPECT_EQ(DebugGetNumMessages(), 4);
    EXPECT_EQ(g_fatal_calls, 1);
    // The plain-name check has its own once-only switch.
    DebugAssertPlainName(false, "MWin::MWin", "plain");
    EXPECT_EQ(DebugGetNumMessages(), 8);
    EXPECT_STREQ(DebugGetMessage(7), " <ERROR>  ( MWin::MWin )    plain");
}

TEST_F(DebugTest, FatalRecordStopsAllLaterLogging)
{
    DebugDoString("Boom", DEBUG_MSG_EXIT, DEBUG_NOTE_TYPE_0);
    EXPECT_EQ(g_fatal_calls, 1);
    ASSERT_EQ(DebugGetNumMessages(), 1);
    EXPECT_STREQ(DebugGetMessage(0), " <EXIT>   Boom");
    // An EXIT record closes the log to later records, unlike a failed assert, after which
    // DebugAssertPlainName could still write its four.
    DebugNote("ignored");
    EXPECT_EQ(DebugGetNumMessages(), 1);
}

TEST(DebugNames, ShortenFunctionName)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"?ForceExitNow@EngProgram@@QAEXPBD0D@Z", "ForceExitNow@EngProgram"},
        {"_WinMain@16", "_WinMain@16"},
        {"MWin::MWin", "MWin::MWin"},
        {"NoQuestion@Cls@@", "NoQuestion@Cls"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        char* shortened = DebugShortenFunctionName(c.in);
        EXPECT_STREQ(shortened, c.out);
        // A name with nothing to cut comes back as the same pointer and must not be freed; a
        // shortened one is a new block that the caller owns.
        if (shortened != c.in) free(shortened);
    }
    EXPECT_EQ(DebugShortenFunctionName(nullptr), nullptr);
}

TEST(DebugNames, CallerMacroGivesFunctionAtClass)
{
    char* member = DebugShortenFunctionName(Decorated::Name());
    EXPECT_STREQ(member, "Name@Decorated");
    free(member);
    char* free_function = DebugShortenFunctionName(FreeFunctionName());
    EXPECT_STREQ(free_function, "FreeFunctionName");
    free(free_function);
    // Return type, virtual and parameters fall away, and class and function swap places. Lambda
    // parts at the end are removed, even nested ones, so a record names the function that holds
    // the lambda.
    struct Case
    {
        const char* pretty;
        const char* decorated;
    } cases[] = {
        {"virtual char EngProgram::ForceExitNow(const char*, char)", "?ForceExitNow@EngProgram@@"},
        {"bool EngJsonRead(const json::Object*, int*)::<lambda()>", "?EngJsonRead@@"},
        {"void Outer::Run()::<lambda(int)>::<lambda()>", "?Run@Outer@@"},
    };
    for (const Case& c : cases)
    {
        char* decorated = (char*)DebugMakeDecoratedName(c.pretty);
        EXPECT_STREQ(decorated, c.decorated) << c.pretty;
        free(decorated);
    }
    const char* from_lambda = [] { return ENG_FN; }();
    char* shortened = DebugShortenFunctionName(from_lambda);
    // gtest turns a test into a class named after suite and test with a method TestBody, which is
    // the function around the lambda.
    EXPECT_STREQ(shortened, "TestBody@DebugNames_CallerMacroGivesFunctionAtClass_Test");
    free(shortened);
}

TEST(DebugNames, ResultCodeTexts)
{
    EXPECT_STREQ(DebugGetResultCodeText(ENG_FOURCC('O', 'M', 'E', 'M')), "Out of memory.");
    EXPECT_STREQ(DebugGetResultCodeText(ENG_FOURCC('B', 'A', 'P', 'A')), "Bad parameters.");
    EXPECT_STREQ(DebugGetResultCodeText(ENG_FOURCC('U', 'N', 'K', 'N')), "(Unknown)");
    EXPECT_STREQ(DebugGetResultCodeText(0), "?");
}

TEST_F(DebugTest, RecordsFromSeveralThreadsAreAllKept)
{
    // 4 threads of 40 records make 160, below the 200 at which the ring is cropped, so a lower
    // count would mean lost records. The threads must be joined before the ring and the file are
    // read.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 40; i++)
                    DebugNote("thread %d record %d", t, i);
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(DebugGetNumMessages(), 160);
    std::string file = ReadFile(log_path);
    int lines = 0;
    for (size_t pos = 0; (pos = file.find("\r\n", pos)) != std::string::npos; pos += 2)
        lines++;
    EXPECT_EQ(lines, 160);
    EXPECT_NE(file.find("thread 3 record 39\r\n"), std::string::npos);
}

// The real fatal path ends the process: checked in a child process.
TEST(DebugFatalDeathTest, FailedAssertEndsTheProcessWithMinusOne)
{
    // In this style the child runs the test program afresh instead of only forking, so threads of
    // the parent cannot leave it with a held lock. The expected status is 255 because only the low
    // 8 bits of the exit code -1 reach the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DebugResetForTests();
            DebugSetFatalHandlerForTests(nullptr);
            DebugAssert(false, "?Get@Game@@QAE", "No user");
        },
        ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            DebugResetForTests();
            DebugSetFatalHandlerForTests(nullptr);
            DebugDoString("Boom", DEBUG_MSG_EXIT, DEBUG_NOTE_TYPE_0);
        },
        ::testing::ExitedWithCode(255), "");
}
