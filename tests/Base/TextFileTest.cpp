/*
 * Checks TextFile with its reader and writer, and the GrowableBuffer memory that holds the lines,
 * by comparing exact bytes on disk with the text the program sees. When reading, Open() settles
 * the encoding from the byte order mark and ReadLine() delivers lines in the program's 8-bit code
 * page. When writing, the caller chooses the encoding and writes the mark, and the outcome is
 * known only once Close() has returned. The line buffer belongs to the caller, who passes it from
 * call to call and frees it with GrowableBufferFree().
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "FileSizeLimit.h"
#include "ReplaceTemporary.h"
#include "TextFile.h"

namespace
{
class TextFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // The process id and the test name together keep runs at the same time out of each other's
        // folder.
        dir = ::testing::TempDir() + "textfile_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::string command = "mkdir -p '" + dir + "'";
        ASSERT_EQ(0, system(command.c_str()));
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        system(command.c_str());
        DebugResetForTests();
    }

    std::string Path(const char* name) const { return dir + "/" + name; }

    // The string carries its own length, so the zero bytes of UTF-16 text are written like all
    // others.
    static void WriteBytes(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Looks through all messages, not only errors, one at a time, so a text cannot match across
    // two of them.
    static bool Logged(const std::string& text)
    {
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
        return false;
    }

    std::string dir;
};

// One file content and what reading it must give. The fields requested and encoding hold what
// Open() is asked for and what GetEncoding() must then report. In the rows below 1 is 8-bit, 2 and
// 3 are UTF-16 little and big endian, and 4 is UTF-8. A request of 0 leaves the choice to the
// mark.
struct ReadCase
{
    const char* name;
    std::string bytes;
    int requested;
    int encoding;
    std::vector<std::string> lines;
    // True when at least one character of the file had to be turned into "?".
    bool replaced;
};

// Far longer than one 1024-byte step of the line buffer, so the buffer has to grow while a line is
// being read. It must stay above the table, which copies it during initialization.
const std::string k_long(5000, 'x');

// Rows with zero bytes give an explicit length, because a plain literal would end at the first
// zero. Some literals are split because a hex escape takes in all hex digits after it: "\xBF"
// followed directly by "caf" would read as one number. In the odd-length UTF-16 row the last byte
// has no partner and is dropped, so only "a" is left.
const ReadCase k_read_cases[] = {
    {"8-bit LF", "a\nb\n", 0, 1, {"a", "b"}, false},
    {"8-bit CR LF, last line open", "a\r\nb", 0, 1, {"a", "b"}, false},
    {"CR inside a line stays", "a\rb\r\n\r\n", 0, 1, {"a\rb", ""}, false},
    {"CR ending the file goes", "a\r", 0, 1, {"a"}, false},
    {"empty file", "", 0, 0, {}, false},
    {"long line", k_long + "\n", 0, 1, {k_long}, false},
    {"UTF-8 mark, CR LF",
     "\xEF\xBB\xBF"
     "caf\xC3\xA9\r\n\xE2\x82\xAC",
     0,
     4,
     {"caf\xE9", "\x80"},
     false},
    {"UTF-8 mark, LF, outside the code page", "\xEF\xBB\xBF\xE4\xB8\xAD!\n", 0, 4, {"?!"}, true},
    {"UTF-8 line ending in a lone lead byte",
     "\xEF\xBB\xBF"
     "a\xC3",
     0,
     4,
     {"a?"},
     true},
    {"UTF-8 without mark is 8-bit", "caf\xC3\xA9\n", 0, 1, {"caf\xC3\xA9"}, false},
    {"8-bit asked: the mark is text", "\xEF\xBB\xBFx\n", 1, 1, {"\xEF\xBB\xBFx"}, false},
    {"UTF-8 asked, no mark: 8-bit", "x\xE9\n", 4, 1, {"x\xE9"}, false},
    {"mark cut short", std::string("\xEF\xBB", 2), 0, 1, {"\xEF\xBB"}, false},
    {"UTF-16LE mark, CR LF",
     std::string("\xFF\xFE"
                 "a\0\r\0\n\0b\0",
                 10),
     0,
     2,
     {"a", "b"},
     false},
    {"UTF-16LE, odd length",
     std::string("\xFF\xFE"
                 "a\0\n\0b",
                 7),
     0,
     2,
     {"a"},
     false},
    {"UTF-16LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 0, 2, {"?"}, true},
    {"UTF-16BE mark, LF", std::string("\xFE\xFF\0A\0B\0\n", 8), 0, 3, {"AB"}, false},
    {"UTF-16BE euro, CR LF", std::string("\xFE\xFF\x20\xAC\0\r\0\n\0z", 10), 0, 3, {"\x80", "z"}, false},
};
} // namespace

TEST_F(TextFileTest, ReadsEveryEncodingByItsMark)
{
    for (const ReadCase& c : k_read_cases)
    {
        // Buffers of 1 and 3 bytes make marks, CR LF pairs and multi-byte characters fall across
        // two reads, and the result must not depend on that.
        for (int buffer_size : {0, 1, 3})
        {
            SCOPED_TRACE(std::string(c.name) + " / buffer " + std::to_string(buffer_size));
            std::string path = Path("in.txt");
            WriteBytes(path, c.bytes);
            TextFile file;
            ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_READ, c.requested, buffer_size));
            EXPECT_EQ(c.encoding, file.GetEncoding());
            std::vector<std::string> lines;
            char* line = nullptr;
            bool replaced = false;
            int result;
            // Starts as true so that a ReadLine() that forgot to set the flag would show up as a
            // wrong replacement.
            bool used = true;
            while ((result = file.ReadLine(&used, &line)) == TEXTFILE_OK)
            {
                // The vector takes a copy, since the next ReadLine() uses the same buffer again.
                lines.push_back(line);
                replaced = replaced || used;
            }
            EXPECT_EQ(TEXTFILE_EOF, result);
            // The end of the file is reported again on a further call, and the flag pointer may be
            // null.
            EXPECT_EQ(TEXTFILE_EOF, file.ReadLine(nullptr, &line));
            GrowableBufferFree(line);
            EXPECT_EQ(c.lines, lines);
            EXPECT_EQ(c.replaced, replaced);
            EXPECT_EQ(TEXTFILE_OK, file.Close());
            EXPECT_EQ(TEXTFILE_MODE_CLOSED, file.GetMode());
        }
    }
    // Replaced characters, odd lengths and cut marks are not worth a message.
    EXPECT_EQ(0, DebugGetNumMessages());
}

TEST_F(TextFileTest, ReadCharSkipsCarriageReturnsWithoutDecoding)
{
    std::string path = Path("chars.txt");
    // Big-endian mark, then "a", CR, LF and the euro sign as 20 AC. ReadChar() drops the CR and
    // returns the euro sign as 0x20AC, not as the code page's 0x80.
    WriteBytes(path, std::string("\xFE\xFF\0a\0\r\0\n\x20\xAC", 10));
    TextFile file;
    ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 0));
    TextFileReader* reader = file.GetReader();
    EXPECT_EQ('a', reader->ReadChar());
    EXPECT_EQ('\n', reader->ReadChar());
    EXPECT_EQ(0x20AC, reader->ReadChar());
    EXPECT_EQ(TEXTFILE_EOF, reader->ReadChar());

    WriteBytes(path, "\xEF\xBB\xBF\xC3\xA9\r\n");
    // A buffer of 2 bytes is smaller than the three-byte mark, which must still be recognized.
    ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 2));
    // The reader is fetched again because the file has been reopened.
    reader = file.GetReader();
    // In UTF-8 each call gives one byte, so the accented letter arrives as 0xC3 and then 0xA9.
    EXPECT_EQ(0xC3, reader->ReadChar());
    EXPECT_EQ(0xA9, reader->ReadChar());
    EXPECT_EQ('\n', reader->ReadChar());
    EXPECT_EQ(TEXTFILE_EOF, reader->ReadChar());
}

// The same text, "a", euro sign, accented e and newline, goes through each encoding. The euro sign
// is 80 in the code page, AC 20 in UTF-16 little endian, 20 AC in big endian and E2 82 AC in
// UTF-8.
TEST_F(TextFileTest, WritersProduceTheirEncodingAndReadBack)
{
    struct Case
    {
        int encoding;
        std::string bytes;
    } cases[] = {
        {0, std::string("a\x80\xE9\n", 4)},
        {1, std::string("a\x80\xE9\n", 4)},
        {2, std::string("\xFF\xFE"
                        "a\0\xAC\x20\xE9\0\n\0",
                        10)},
        {3, std::string("\xFE\xFF\0a\x20\xAC\0\xE9\0\n", 10)},
        {4, std::string("\xEF\xBB\xBF"
                        "a\xE2\x82\xAC\xC3\xA9\n",
                        10)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.encoding);
        std::string path = Path("out.txt");
        TextFile file;
        ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_WRITE, c.encoding, 3));
        EXPECT_TRUE(file.IsByteOrderMarkPending());
        TextFileWriter* writer = file.GetWriter();
        ASSERT_NE(nullptr, writer);
        // For the 8-bit encodings 0 and 1 this succeeds without writing a byte, although the mark
        // counts as pending there too.
        EXPECT_EQ(TEXTFILE_OK, writer->WriteBOM());
        // A length of -1 writes up to the terminator. The call below with a length of 1 writes the
        // newline and leaves out "ignored".
        EXPECT_EQ(TEXTFILE_OK, writer->WriteString("a\x80", -1, TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr));
        EXPECT_EQ(TEXTFILE_OK, writer->WriteChar('\xE9', TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr));
        EXPECT_EQ(TEXTFILE_OK, writer->WriteString("\nignored", 1, TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr));
        EXPECT_EQ(TEXTFILE_OK, file.Close());
        // Compared only after Close(), when nothing can be left in the writer's buffer.
        EXPECT_EQ(c.bytes, ReadBytes(path));

        // Opened with 0, so the mark alone has to lead back to the right encoding.
        ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 0));
        char* line = nullptr;
        EXPECT_EQ(TEXTFILE_OK, file.ReadLine(nullptr, &line));
        EXPECT_STREQ("a\x80\xE9", line);
        GrowableBufferFree(line);
    }
}

TEST_F(TextFileTest, AppendKeepsContentAndKnowsWhetherTheMarkIsDue)
{
    std::string path = Path("append.txt");
    TextFile file;
    ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_APPEND, TEXTFILE_ENCODING_UTF8, 0));
    // The file is new, so the mark is still due. After reopening it has content, and a second mark
    // would end up in the middle of the text.
    EXPECT_TRUE(file.IsByteOrderMarkPending());
    file.GetWriter()->WriteBOM();
    file.GetWriter()->WriteString("one\n", -1, TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr);
    ASSERT_EQ(TEXTFILE_OK, file.Close());

    ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_APPEND, TEXTFILE_ENCODING_UTF8, 0));
    EXPECT_FALSE(file.IsByteOrderMarkPending());
    file.GetWriter()->WriteString("two\n", -1, TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr);
    ASSERT_EQ(TEXTFILE_OK, file.Close());
    EXPECT_EQ("\xEF\xBB\xBFone\ntwo\n", ReadBytes(path));

    // Opening for writing and closing without a write leaves an empty file, and no mark is added
    // on its own.
    ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_WRITE, TEXTFILE_ENCODING_ANSI, 0));
    ASSERT_EQ(TEXTFILE_OK, file.Close());
    EXPECT_EQ("", ReadBytes(path));
}

TEST_F(TextFileTest, ARewriteReplacesTheOldFileOnlyWhenWhollyStored)
{
    std::string path = Path("Settings.txt");
    std::ofstream(path, std::ios::binary) << "old";
    // Under a 300-byte file-size limit the new text cannot be stored.
    int code = RunWithFileSizeLimit(
        300,
        [&]
        {
            // The result tells the outcomes apart: 1 means that the file did not open, 2 that
            // Close() wrongly reported success, and 0 that it reported the failure.
            TextFile file;
            if (file.Open(path.c_str(), TEXTFILE_MODE_WRITE, TEXTFILE_ENCODING_ANSI, 0) != TEXTFILE_OK) return 1;
            std::string text(1000, 't');
            // The result is ignored on purpose, since the check is that Close() reports the loss.
            // The 1000 bytes are well over the limit of 300.
            file.GetWriter()->WriteString(text.c_str(), -1, TEXTFILE_CODE_PAGE_ANSI, nullptr, nullptr);
            return file.Close() == TEXTFILE_ERROR ? 0 : 2;
        });
    EXPECT_EQ(0, code);
    EXPECT_EQ("old", ReadBytes(path));
    EXPECT_FALSE(HasReplaceTemporary(path));
}

TEST_F(TextFileTest, MissingFileFailsWithTheSystemText)
{
    std::string path = Path("missing.txt");
    TextFile file;
    EXPECT_EQ(TEXTFILE_ERROR, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 0));
    // The 2 is ENOENT, followed by the path and the system's text for that error.
    EXPECT_TRUE(Logged("OpenFileError (2 " + path + " No such file or directory)"));
    EXPECT_EQ(TEXTFILE_MODE_CLOSED, file.GetMode());
    EXPECT_EQ(nullptr, file.GetReader());

    // Writing would create a missing file, so a missing folder is needed to make it fail.
    std::string nowhere = Path("no/such/dir.txt");
    EXPECT_EQ(TEXTFILE_ERROR, file.Open(nowhere.c_str(), TEXTFILE_MODE_WRITE, 1, 0));
    EXPECT_TRUE(Logged("OpenFileForWritingError (2 " + nowhere));
    char* line = nullptr;
    // Reading a file that is not open is an error, not an end of file.
    EXPECT_EQ(TEXTFILE_ERROR, file.ReadLine(nullptr, &line));
}

TEST(GrowableBuffer, GrowsInWholeKilobytesAndKeepsItsContent)
{
    char* buffer = (char*)GrowableBufferResize(nullptr, 10);
    ASSERT_NE(nullptr, buffer);
    // A 12-byte header lies just before the pointer handed out: a four-byte tag, the room in bytes
    // at offset 4 and the size last asked for at offset 8. Asking for 10 bytes gives room for
    // 1024.
    const unsigned char* header = (const unsigned char*)buffer - 12;
    EXPECT_EQ(0, memcmp(header, "BDSG", 4));
    EXPECT_EQ(1024u, *(const EngUInt32*)(header + 4));
    memcpy(buffer, "kept", 5);
    // 1024 bytes still fit, so the block stays where it is. One byte more raises the room to 2048.
    EXPECT_EQ(buffer, GrowableBufferResize(buffer, 1024));
    buffer = (char*)GrowableBufferResize(buffer, 1025);
    ASSERT_NE(nullptr, buffer);
    // Worked out again because growing may have moved the block.
    header = (const unsigned char*)buffer - 12;
    EXPECT_EQ(2048u, *(const EngUInt32*)(header + 4));
    EXPECT_EQ(1025u, *(const EngUInt32*)(header + 8));
    EXPECT_STREQ("kept", buffer);
    GrowableBufferFree(buffer);
    GrowableBufferFree(nullptr);
}

// Hostile sizes, built as sparse files so that nothing large is written or
// held: a line past the line limit in each encoding is refused once the limit
// is reached (before, 8-bit and UTF-8 line lengths overflowed an int and
// wrote past the buffer), and a file past the file limit is refused at open.
TEST_F(TextFileTest, LinesAndFilesPastTheirLimitsAreRefused)
{
    struct Case
    {
        const char* name;
        std::string mark;
        // The size includes the mark. UTF-8 spends 3 bytes on it, so the limit plus 4 leaves a
        // line of the limit plus 1, the same as in the 8-bit row. UTF-16 spends 2 and goes over by
        // one two-byte character.
        off_t size;
        bool refused_at_open;
        const char* log;
    } cases[] = {
        {"8-bit line", "", TEXTFILE_MAX_LINE_BYTES + 1, false, "Line longer than"},
        {"UTF-8 line", "\xEF\xBB\xBF", TEXTFILE_MAX_LINE_BYTES + 4, false, "Line longer than"},
        {"UTF-16 line", "\xFF\xFE", TEXTFILE_MAX_LINE_BYTES + 4, false, "Line longer than"},
        {"8-bit file of 2 GiB", "", 2147483650LL, true, "File larger than"},
        {"file just past the limit", "a\n", (off_t)TEXTFILE_MAX_FILE_BYTES + 1, true, "File larger than"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        std::string path = Path("big.txt");
        // Also cuts back the big file of the row before, as all rows share one path.
        WriteBytes(path, c.mark);
        // Extends the file with zero bytes that take up no disk space. None of them ends a line,
        // so what follows the mark is one single line.
        ASSERT_EQ(0, truncate(path.c_str(), c.size));
        TextFile file;
        char* line = nullptr;
        if (c.refused_at_open)
            EXPECT_EQ(TEXTFILE_ERROR, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 1 << 16));
        else
        {
            ASSERT_EQ(TEXTFILE_OK, file.Open(path.c_str(), TEXTFILE_MODE_READ, 0, 1 << 16));
            EXPECT_EQ(TEXTFILE_ERROR, file.ReadLine(nullptr, &line));
        }
        EXPECT_TRUE(Logged(c.log));
        // Covers both outcomes: line is still null when the open was refused, and otherwise may
        // hold the part read so far.
        GrowableBufferFree(line);
    }
}
