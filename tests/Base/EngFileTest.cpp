/*
 * Exercises EngFile and the free file functions on real files in a scratch folder made for each
 * test. Paths go in through Win, in the program's backslash spelling, while contents are prepared
 * and checked through Put, Get and Present with the system's own calls. Replacing a file has a
 * fixed order: CreateForReplacing, the writes, then FinishReplacing. Until the finish, the old
 * file keeps its name and the new data sits in a temporary file beside it. Tests of a full disk
 * run their steps under a file-size limit and report the outcome as a number, where 0 is the
 * expected one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "FileSizeLimit.h"

namespace
{
// Owns the scratch folder and offers helpers that reach it without going through EngFile, so that
// results are checked independently.
class EngFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        char pattern[] = "/tmp/engfile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // The path of a file in the scratch folder, written with "\" as the program writes paths.
    std::string Win(const std::string& name) const
    {
        // The folder part is converted too: with "/tmp/engfile_ab" as the folder, "a.bin" gives
        // "\tmp\engfile_ab\a.bin".
        std::string path = dir + "\\" + name;
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    std::string Posix(const std::string& name) const { return dir + "/" + name; }
    void Put(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary object, so it is flushed and closed at the end of this
        // statement and the file can be used at once.
        std::ofstream(Posix(name), std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string, just like an empty one; Present tells the two
    // apart.
    std::string Get(const std::string& name) const
    {
        std::ifstream in(Posix(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Present(const std::string& name) const { return access(Posix(name).c_str(), F_OK) == 0; }
    // Whether a replacement's temporary file for name ("<name>.tmp.*") is there.
    bool HasTemporary(const std::string& name) const
    {
        // The end of a temporary file's name varies, so the folder is searched for a name with the
        // right beginning.
        bool found = false;
        DIR* folder = opendir(dir.c_str());
        // If the folder cannot be opened, the loop ends at once and the answer is that no
        // temporary file is there.
        while (dirent* entry = folder ? readdir(folder) : nullptr)
            if (std::string(entry->d_name).rfind(name + ".tmp.", 0) == 0) found = true;
        if (folder) closedir(folder);
        return found;
    }

    std::string dir;
};
} // namespace

TEST_F(EngFileTest, BackslashPathsAndDataFolderMapToTheSystem)
{
    char out[512];
    ASSERT_TRUE(EngFileMakeSystemPath("a\\b\\c.txt", out, sizeof(out)));
    EXPECT_STREQ(out, "a/b/c.txt");
    // Data\ and Data/ are found beside the executable; other names that start alike are not.
    std::string exe = EngFileGetExecutableFolder();
    ASSERT_TRUE(EngFileMakeSystemPath("Data\\Main\\0101.dat", out, sizeof(out)));
    EXPECT_EQ(std::string(out), exe + "/Data/Main/0101.dat");
    ASSERT_TRUE(EngFileMakeSystemPath("Data/x", out, sizeof(out)));
    EXPECT_EQ(std::string(out), exe + "/Data/x");
    // "Data" counts as the program's folder only when a separator follows it.
    ASSERT_TRUE(EngFileMakeSystemPath("DataFile.txt", out, sizeof(out)));
    EXPECT_STREQ(out, "DataFile.txt");
    // Windows-1252 letters become UTF-8.
    ASSERT_TRUE(EngFileMakeSystemPath("caf\xE9\x80", out, sizeof(out)));
    // 0xE9 becomes C3 A9. 0x80 is the euro sign in Windows-1252 but a control character in
    // Latin-1, so E2 82 AC tells the two code pages apart.
    EXPECT_STREQ(out, "caf\xC3\xA9\xE2\x82\xAC");
    // Too long for the buffer: refused and empty.
    EXPECT_FALSE(EngFileMakeSystemPath("abcdef", out, 6));
    // Six letters and the closing zero need 7 bytes, one more than the 6 allowed. The buffer is
    // emptied, so the path of the call before does not linger in it.
    EXPECT_STREQ(out, "");
    // The test program sits beside Data/, wherever it is started from.
    EXPECT_TRUE(EngFileDirectoryExists("Data"));
    EXPECT_TRUE(EngFileDirectoryExists("Data\\"));
}

TEST_F(EngFileTest, WriteAppendReadSizeAndRewindThroughBackslashPaths)
{
    EngFile file;
    ASSERT_TRUE(file.CreateForWriting(Win("a.bin").c_str(), 0));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.IsOpenForReading());
    EXPECT_TRUE(file.Write("hello", 5));
    EXPECT_TRUE(file.Printf(" %d-%s", 42, "x"));
    file.Close();
    ASSERT_TRUE(file.OpenForAppending(Win("a.bin").c_str(), 0));
    EXPECT_EQ(file.FWrite("!!", 2), 2u);
    file.Close();
    // 5 bytes from Write, 5 from Printf and 2 appended make the 12 that GetSize must report next.
    EXPECT_EQ(Get("a.bin"), "hello 42-x!!");

    ASSERT_TRUE(file.OpenForReading(Win("a.bin").c_str(), 0, 1));
    EXPECT_EQ(file.GetSize(), 12u);
    char buffer[16] = {};
    ASSERT_TRUE(file.Read(buffer, 5, 1));
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // The size leaves the position where it was.
    EXPECT_EQ(file.GetSize(), 12u);
    // The position is still 5, so the next three bytes are " 42". A GetSize that moved to the end
    // and stayed there would leave nothing to read.
    EXPECT_EQ(file.FRead(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), " 42");
    ASSERT_TRUE(file.Rewind());
    // FRead returns the count it got, here 12 of 16, where Read treats a short result as a
    // failure.
    EXPECT_EQ(file.FRead(buffer, 16), 12u);
    ASSERT_TRUE(file.Rewind());
    ASSERT_TRUE(file.MoveToEnd());
    EXPECT_EQ(file.FRead(buffer, 4), 0u);
    EXPECT_EQ(EngLogErrorCount(), 0);

    // Creating again empties the file.
    ASSERT_TRUE(file.CreateForWriting(Win("a.bin").c_str(), 0));
    // The object was still open for reading. Opening it again leaves a record but succeeds all the
    // same.
    EXPECT_NE(EngLogErrorRecords().find("File was already opened ["), std::string::npos);
    file.Close();
    EXPECT_EQ(EngFileGetFileSize(Win("a.bin").c_str(), 0), 0u);
}

TEST_F(EngFileTest, ShortAndEmptyReadsAreReportedAsTheyShouldBe)
{
    Put("ten.bin", "0123456789");
    EngFile file;
    ASSERT_TRUE(file.OpenForReading(Win("ten.bin").c_str(), 0, 1));
    char buffer[10];
    // Leaves 4 of the 10 bytes, so the next read gets 4 where 10 were asked for. Such a partial
    // read is logged even with the report flag at 0.
    ASSERT_TRUE(file.Read(buffer, 6, 1));
    EXPECT_FALSE(file.Read(buffer, 10, 0));
    EXPECT_NE(EngLogErrorRecords().find("Problem reading from file [ read 4 not 10 ]"), std::string::npos);
    EXPECT_NE(EngLogErrorRecords().find("Read@EngFile"), std::string::npos);

    // At the end: quiet without the report flag, one record with it.
    DebugResetForTests();
    // Nothing at all is left to read, unlike the partial read before. Here the flag decides
    // whether the failure is logged.
    EXPECT_FALSE(file.Read(buffer, 1, 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(file.Read(buffer, 1, 1));
    EXPECT_NE(EngLogErrorRecords().find("Could not read from file"), std::string::npos);
    EXPECT_FALSE(file.Read(nullptr, 1, 1));
    EXPECT_NE(EngLogErrorRecords().find("Nowhere to read to"), std::string::npos);
}

TEST_F(EngFileTest, WrongDirectionAndClosedObjectsAreRefused)
{
    Put("r.txt", "data");
    EngFile file;
    char buffer[8];
    struct Case
    {
        const char* expected;
        // The lambdas capture nothing, so they convert to plain function pointers; the file and
        // the buffer are passed in instead.
        bool (*act)(EngFile&, char*);
    };
    const Case closed[] = {
        {"File is not open", [](EngFile& f, char* b) { return f.Read(b, 1, 1); }},
        {"File is not open", [](EngFile& f, char*) { return f.Write("x", 1); }},
        {"File is not open", [](EngFile& f, char* b) { return f.ReadLine(b, 8); }},
        {"File is not open", [](EngFile& f, char*) { return f.Printf("x"); }},
        {"File is not opened", [](EngFile& f, char*) { return f.Rewind(); }},
        {"File is not opened", [](EngFile& f, char*) { return f.MoveToEnd(); }},
        {"File is not opened", [](EngFile& f, char*) { return f.GetSize() != 0; }},
    };
    for (const Case& c : closed)
    {
        DebugResetForTests();
        EXPECT_FALSE(c.act(file, buffer)) << c.expected;
        ASSERT_EQ(EngLogErrorCount(), 1) << c.expected;
        // The spaces before and the line end after pin the whole text. Without the line end, "File
        // is not open" would also match "File is not opened".
        EXPECT_NE(EngLogErrorRecords().find(std::string(")    ") + c.expected + "\n"), std::string::npos)
            << EngLogErrorRecords();
    }
    ASSERT_TRUE(file.OpenForReading(Win("r.txt").c_str(), 1, 1));
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_NE(EngLogErrorRecords().find("File is not open for writing"), std::string::npos);
    // The object is still open for reading; opening it again gives it the new direction, so now
    // reading is refused.
    ASSERT_TRUE(file.OpenForAppending(Win("r.txt").c_str(), 1));
    EXPECT_FALSE(file.Read(buffer, 1, 1));
    EXPECT_NE(EngLogErrorRecords().find("File is not open for reading"), std::string::npos);
    file.Close();
    // Opening for appending does not empty the file, and the refused Write stored nothing.
    EXPECT_EQ(Get("r.txt"), "data");
}

TEST_F(EngFileTest, OpenFailuresOnMissingFilesAndPaths)
{
    EngFile file;
    // Quiet tries.
    EXPECT_FALSE(file.TryOpenForReading(Win("missing.txt").c_str(), 1));
    EXPECT_FALSE(file.OpenForReading("", 1, 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(file.IsOpen());
    // Reported ones carry the system's reason.
    EXPECT_FALSE(file.OpenForReading(Win("missing.txt").c_str(), 1, 1));
    // The record names the path as the caller wrote it, with backslashes, not the converted system
    // path.
    EXPECT_NE(EngLogErrorRecords().find("Could not open file <" + Win("missing.txt") + "> (No such file or directory)"),
              std::string::npos)
        << EngLogErrorRecords();
    EXPECT_FALSE(file.OpenForReading(nullptr, 1, 1));
    EXPECT_NE(EngLogErrorRecords().find("No filename specified"), std::string::npos);
    // A directory is not a file to read.
    EXPECT_FALSE(file.TryOpenForReading(dir.c_str(), 0));
    // A folder does not count as an existing file; EngFileDirectoryExists is the call that answers
    // for folders.
    EXPECT_FALSE(EngFileExists(dir.c_str(), 0));

    DebugResetForTests();
    // The parent folders are missing, and neither creating nor appending makes them.
    EXPECT_FALSE(file.CreateForWriting(Win("no\\such\\dir.txt").c_str(), 0));
    EXPECT_NE(EngLogErrorRecords().find("Could not create file <"), std::string::npos);
    EXPECT_FALSE(file.OpenForAppending(Win("no\\such\\dir.txt").c_str(), 0));
    EXPECT_NE(EngLogErrorRecords().find("Could not open or create file <"), std::string::npos);
    // The log opens its file this way, so this failure leaves no record.
    DebugResetForTests();
    EXPECT_FALSE(file.OpenForWriting(Win("no\\such\\dir.txt").c_str(), 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    // An empty name is logged, unlike the failed open just before it.
    EXPECT_FALSE(file.OpenForWriting("", 0));
    EXPECT_EQ(EngLogErrorCount(), 1);
}

// Nothing that only looks for a file waits on a FIFO with no writer: it
// exists, and a reader of regular files alone is refused it at once. Such
// a reader reads a regular file as any other, and never through a link.
TEST_F(EngFileTest, AFifoIsFoundAndRefusedWithoutWaitingAndALinkIsNotFollowed)
{
    ASSERT_EQ(mkfifo(Posix("pipe").c_str(), 0600), 0);
    EngFile file;
    // Each look runs aside; one that waits is let go by a writer that comes and goes.
    auto without_waiting = [this](const std::function<bool()>& look, bool* result)
    {
        // std::launch::async forces a thread of its own. A deferred call would start only at
        // get(), and the timed wait would prove nothing.
        auto done = std::async(std::launch::async, look);
        const bool ready = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!ready)
        {
            // A writer releases a reader that is blocked in its open, so the test can go on. With
            // O_NONBLOCK this open fails instead of waiting when no reader is there.
            const int writer = open(Posix("pipe").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
        *result = done.get();
        // get() has waited for the look to end, so the test's own thread can use the file object
        // again.
        return ready;
    };
    // Both start at the value that would fail the checks below, so a result that was not set is
    // noticed.
    bool exists = false, opened = true;
    EXPECT_TRUE(without_waiting([&] { return EngFileExists(Win("pipe").c_str(), 0); }, &exists));
    EXPECT_TRUE(exists);
    EXPECT_TRUE(without_waiting([&] { return file.OpenRegularForReading(Win("pipe").c_str(), 1); }, &opened));
    EXPECT_FALSE(opened);
    EXPECT_NE(EngLogErrorRecords().find("Could not open file <" + Win("pipe") + "> (Invalid argument)"),
              std::string::npos)
        << EngLogErrorRecords();
    EXPECT_FALSE(file.IsOpen());
    // A folder is refused just like the FIFO, and a missing file fails as in any other open.
    EXPECT_FALSE(file.OpenRegularForReading(dir.c_str(), 0));
    EXPECT_FALSE(file.OpenRegularForReading(Win("missing").c_str(), 0));

    Put("plain", "abc");
    ASSERT_TRUE(file.OpenRegularForReading(Win("plain").c_str(), 1));
    char text[4] = {0, 0, 0, 0};
    EXPECT_EQ(file.GetSize(), 3u);
    EXPECT_TRUE(file.Read(text, 3, 1));
    EXPECT_STREQ(text, "abc");
    // A link to that same plain file is not the file of its name.
    ASSERT_EQ(symlink(Posix("plain").c_str(), Posix("link").c_str()), 0);
    // The link's target was just opened by its own name without trouble, so the refusal can come
    // only from the link.
    EngFile linked;
    EXPECT_FALSE(linked.OpenRegularForReading(Win("link").c_str(), 0));
    EXPECT_FALSE(linked.IsOpen());
}

TEST_F(EngFileTest, TextModeWritesCrLfAndReadsCrLfAndLfAlike)
{
    EngFile file;
    ASSERT_TRUE(file.CreateForWriting(Win("t.txt").c_str(), 1));
    ASSERT_TRUE(file.Printf("first\nsecond\n"));
    ASSERT_TRUE(file.Write("third", 5));
    file.Close();
    // Printf turned each "\n" into CR LF, and nothing was added after "third".
    EXPECT_EQ(Get("t.txt"), "first\r\nsecond\r\nthird");

    // Mixed line ends, a lone CR kept, and a line longer than the buffer.
    Put("mixed.txt", "one\r\ntwo\nthr\ree\r\nabcdefghij\r\n\r\nlast");
    ASSERT_TRUE(file.OpenForReading(Win("mixed.txt").c_str(), 1, 1));
    // A buffer of 8 gives at most 7 characters a call. "thr\ree\n" fills them exactly, since its
    // CR LF has already become one "\n". "abcdefghij" comes back as "abcdefg" and then "hij\n",
    // and the last line has no line end to give.
    const char* expected[] = {"one\n", "two\n", "thr\ree\n", "abcdefg", "hij\n", "\n", "last"};
    char line[8];
    for (const char* want : expected)
    {
        ASSERT_TRUE(file.ReadLine(line, sizeof(line))) << want;
        EXPECT_STREQ(line, want);
    }
    // After "last" the file is at its end: the call returns false and does not give one more empty
    // line.
    EXPECT_FALSE(file.ReadLine(line, sizeof(line)));
    // Raw mode keeps the bytes.
    ASSERT_TRUE(file.OpenForReading(Win("mixed.txt").c_str(), 0, 1));
    ASSERT_TRUE(file.ReadLine(line, sizeof(line)));
    EXPECT_STREQ(line, "one\r\n");
    // A CR LF pair split by the read size still reads as one "\n".
    ASSERT_TRUE(file.OpenForReading(Win("t.txt").c_str(), 1, 1));
    char buffer[6];
    // The count is taken after conversion: 6 characters come back although "first\r\n" takes 7
    // bytes in the file.
    EXPECT_EQ(file.FRead(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "first\n");
    // The "s" shows that the LF of the split pair was used up and is not handed out as a second
    // line end.
    EXPECT_EQ(file.FRead(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 's');
}

TEST_F(EngFileTest, PrintfCutsLongOutputToItsBuffer)
{
    std::string longer(3000, 'x');
    EngFile file;
    ASSERT_TRUE(file.CreateForWriting(Win("p.txt").c_str(), 0));
    EXPECT_TRUE(file.Printf("%s", longer.c_str()));
    EXPECT_TRUE(file.Printf("%s", ""));
    file.Close();
    // One byte of the buffer goes to the closing zero. Printf returned true in spite of the cut,
    // and the empty text added nothing.
    EXPECT_EQ(Get("p.txt").size(), (size_t)ENG_FILE_PRINTF_BUFFER_SIZE - 1);
}

TEST_F(EngFileTest, ExistsSizeTimeAndFixedRecordReads)
{
    Put("rec.bin", "ABCD");
    EXPECT_TRUE(EngFileExists(Win("rec.bin").c_str(), 1));
    EXPECT_EQ(EngFileGetFileSize(Win("rec.bin").c_str(), 0), 4u);
    // The exact time cannot be known here, so a lower bound tells a real time from 0, the result
    // for a missing file.
    EXPECT_GT(EngFileGetLastModifiedTime(Win("rec.bin").c_str()), 1600000000u);
    char record[4];
    // The file must have exactly the size of the record, here 4 bytes; a mismatch is refused
    // before anything is read.
    ASSERT_TRUE(EngFileOpenReadAndClose(Win("rec.bin").c_str(), 0, record, 4));
    EXPECT_EQ(std::string(record, 4), "ABCD");
    EXPECT_EQ(EngLogErrorCount(), 0);

    // One byte longer than the record: refused, nothing read.
    char big[3] = {'-', '-', '-'};
    EXPECT_FALSE(EngFileOpenReadAndClose(Win("rec.bin").c_str(), 0, big, 3));
    EXPECT_NE(EngLogErrorRecords().find("Invalid file size in <"), std::string::npos);
    EXPECT_EQ(std::string(big, 3), "---");

    DebugResetForTests();
    // The "%s" in the name checks that names are logged as plain text. Taken as a format, it would
    // ask for an argument that nobody passed.
    std::string missing = dir + "/100%s.txt";
    EXPECT_FALSE(EngFileExists(missing.c_str(), 1));
    EXPECT_NE(EngLogErrorRecords().find("( EngFileExists )    File not found: " + missing), std::string::npos)
        << EngLogErrorRecords();
    DebugResetForTests();
    EXPECT_EQ(EngFileGetFileSize(missing.c_str(), 0), 0u);
    // Asking for the size of a missing file leaves two records, and one of them names
    // EngFileGetFileSize itself.
    EXPECT_EQ(EngLogErrorCount(), 2);
    EXPECT_NE(EngLogErrorRecords().find("( EngFileGetFileSize )    Could not open file <"), std::string::npos);
    EXPECT_EQ(EngFileGetLastModifiedTime(missing.c_str()), 0u);
    EXPECT_FALSE(EngFileOpenReadAndClose(missing.c_str(), 0, record, 4));
    // A null name is logged even with the report flag at 0, unlike a file that is merely missing.
    EXPECT_FALSE(EngFileExists(nullptr, 0));
    EXPECT_NE(EngLogErrorRecords().find("No filename specified"), std::string::npos);
}

TEST_F(EngFileTest, DeleteAndDirectories)
{
    Put("d.txt", "x");
    EXPECT_TRUE(EngFileDelete(Win("d.txt").c_str(), 1));
    EXPECT_FALSE(Present("d.txt"));
    // The file is gone, so deleting it again fails; the last argument decides just whether that is
    // logged.
    EXPECT_FALSE(EngFileDelete(Win("d.txt").c_str(), 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(EngFileDelete(Win("d.txt").c_str(), 1));
    EXPECT_NE(EngLogErrorRecords().find("Deletion failed."), std::string::npos);

    DebugResetForTests();
    EXPECT_TRUE(EngFileCreateDirectory(Win("sub").c_str(), 1));
    EXPECT_TRUE(EngFileDirectoryExists(Win("sub").c_str()));
    EXPECT_FALSE(EngFileDirectoryExists(Win("nothing").c_str()));
    EXPECT_EQ(EngLogErrorCount(), 0);
    // An existing directory counts as a refusal, logged only when reporting.
    EXPECT_FALSE(EngFileCreateDirectory(Win("sub").c_str(), 0));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(EngFileCreateDirectory(Win("sub").c_str(), 1));
    EXPECT_NE(EngLogErrorRecords().find("Failed to create directory <"), std::string::npos);
    // One level only.
    EXPECT_FALSE(EngFileCreateDirectory(Win("a\\b").c_str(), 0));

    // A folder with contents is not deleted, so the file has to go first. It is made through the
    // system path and removed through the backslash path, which shows that both reach the same
    // folder.
    Put("sub/f", "x");
    EXPECT_FALSE(EngFileDeleteDirectory(Win("sub").c_str()));
    EXPECT_TRUE(EngFileDelete(Win("sub\\f").c_str(), 1));
    EXPECT_TRUE(EngFileDeleteDirectory(Win("sub").c_str()));
    EXPECT_FALSE(Present("sub"));
}

TEST_F(EngFileTest, CopyFile)
{
    Put("src", "source bytes");
    Put("dst", "old");
    struct Case
    {
        const char* from;
        const char* to;
        // Nonzero forbids replacing a destination that is already there.
        char fail_if_exists;
        bool ok;
        const char* record; // "%s" stands for the path the record names
        // Chooses the path put in place of "%s": the destination when it stands in the way of the
        // copy, otherwise the source.
        bool names_destination;
    };
    // The cases share their files. "dst" exists from the start, so the first case is refused and
    // the fourth replaces it. "fresh" does not exist yet, so fail_if_exists has nothing to object
    // to in the last one.
    const Case cases[] = {
        {"src", "dst", 1, false, "File <%s> exists", true},
        {"src", "src", 0, false, "Files are the same <%s>", false},
        {"missing", "new", 0, false, "File <%s> does not exist", false},
        {"src", "dst", 0, true, nullptr, false},
        {"src", "fresh", 1, true, nullptr, false},
    };
    for (const Case& c : cases)
    {
        DebugResetForTests();
        EXPECT_EQ(EngFileCopyFile(Win(c.from).c_str(), Win(c.to).c_str(), c.fail_if_exists), c.ok) << c.from << c.to;
        if (c.record)
        {
            std::string text = c.record;
            text.replace(text.find("%s"), 2, Win(c.names_destination ? c.to : c.from));
            EXPECT_NE(EngLogErrorRecords().find(text), std::string::npos) << EngLogErrorRecords();
        }
        else
            EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
    }
    EXPECT_EQ(Get("dst"), "source bytes");
    EXPECT_EQ(Get("fresh"), "source bytes");
    EXPECT_EQ(Get("src"), "source bytes");
    EXPECT_FALSE(EngFileCopyFile("", Win("x").c_str(), 0));
    EXPECT_NE(EngLogErrorRecords().find("Invalid parameters"), std::string::npos);
}

// "\" and "/" spell one folder here, so two different texts can name one file:
// replacing the destination must not delete the source.
TEST_F(EngFileTest, CopyOntoTheSameFileSpelledDifferentlyKeepsIt)
{
    Put("src", "source bytes");
    // The first differs from Win("src") just in its slashes, the second also has a "/./" step.
    // Comparing the path texts would take both for other files.
    const std::string other_spellings[] = {Posix("src"), dir + "/./src"};
    for (const std::string& same : other_spellings)
    {
        DebugResetForTests();
        EXPECT_FALSE(EngFileCopyFile(Win("src").c_str(), same.c_str(), 0)) << same;
        EXPECT_NE(EngLogErrorRecords().find("Files are the same <" + Win("src") + ">"), std::string::npos)
            << EngLogErrorRecords();
        EXPECT_EQ(Get("src"), "source bytes") << same;
    }
}

TEST_F(EngFileTest, CopyIntoAMissingFolderFailsAndLeavesNothing)
{
    Put("src", "bytes");
    // The missing folder is not created on the way; the copy fails instead.
    EXPECT_FALSE(EngFileCopyFile(Win("src").c_str(), Win("nofolder\\dst").c_str(), 0));
    EXPECT_NE(EngLogErrorRecords().find("File was not copied: <"), std::string::npos);
}

TEST_F(EngFileTest, ACopyThatCannotFinishLeavesTheOldDestination)
{
    Put("src", std::string(100000, 's'));
    Put("dst", "old");
    // The disk fills part-way through the copy.
    int code = RunWithFileSizeLimit(10000,
                                    [&]
                                    {
                                        DebugResetForTests();
                                        // With 100000 bytes against a limit of 10000, the copy
                                        // stops after part of the data. 1 means that it claimed
                                        // success, 2 that it failed without the expected record.
                                        if (EngFileCopyFile(Win("src").c_str(), Win("dst").c_str(), 0)) return 1;
                                        return EngLogHasError("File was not copied") ? 0 : 2;
                                    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get("dst"), "old");
    // Neither a cut destination nor a half-written neighbour may remain.
    EXPECT_FALSE(HasTemporary("dst"));
}

TEST_F(EngFileTest, ReplacingNeverWritesThroughALinkPlantedBesideTheFile)
{
    Put("victim", "precious");
    // The link bears the plain name "Player.usr.tmp". A temporary file opened under that fixed
    // name would follow the link and overwrite "victim".
    ASSERT_EQ(symlink(Posix("victim").c_str(), Posix("Player.usr.tmp").c_str()), 0);
    EngFile file;
    ASSERT_TRUE(file.CreateForReplacing(Win("Player.usr").c_str(), 0));
    ASSERT_TRUE(file.Write("mine", 4));
    ASSERT_TRUE(file.FinishReplacing());
    EXPECT_EQ(Get("victim"), "precious");
    EXPECT_EQ(Get("Player.usr"), "mine");
    struct stat info;
    // lstat looks at the path itself; stat would follow a link and report the regular file behind
    // it.
    ASSERT_EQ(lstat(Posix("Player.usr").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(EngFileTest, MoveFile)
{
    Put("a", "A");
    Put("b", "B");
    // Onto an existing file: refused, both untouched.
    EXPECT_FALSE(EngFileMoveFile(Win("a").c_str(), Win("b").c_str()));
    // The system's rename() would replace "b" silently, so this refusal has to be made by
    // EngFileMoveFile.
    EXPECT_NE(EngLogErrorRecords().find("File <" + Win("b") + "> exists"), std::string::npos);
    EXPECT_EQ(Get("a"), "A");
    EXPECT_EQ(Get("b"), "B");

    DebugResetForTests();
    EXPECT_FALSE(EngFileMoveFile(Win("missing").c_str(), Win("c").c_str()));
    EXPECT_NE(EngLogErrorRecords().find("File <" + Win("missing") + "> does not exist"), std::string::npos);

    DebugResetForTests();
    EXPECT_TRUE(EngFileMoveFile(Win("a").c_str(), Win("c").c_str()));
    EXPECT_EQ(EngLogErrorCount(), 0);
    EXPECT_FALSE(Present("a"));
    EXPECT_EQ(Get("c"), "A");

    EXPECT_FALSE(EngFileMoveFile(Win("c").c_str(), Win("nofolder\\c").c_str()));
    EXPECT_NE(EngLogErrorRecords().find("File was not moved: <"), std::string::npos);
    // A failed move leaves the source under its old name.
    EXPECT_EQ(Get("c"), "A");
    EXPECT_FALSE(EngFileMoveFile(Win("c").c_str(), nullptr));
    EXPECT_NE(EngLogErrorRecords().find("Invalid parameters"), std::string::npos);
}

TEST_F(EngFileTest, OutputLastErrorGivesTheSystemsText)
{
    // With 1 as the third argument, the error code is taken from the fourth. ENOENT is 2 on Linux,
    // hence 0x2.
    EngFileOutputLastError(ENG_FN, "Opening", 1, ENOENT, 0);
    EXPECT_NE(EngLogErrorRecords().find("Opening: Error 0x2: No such file or directory"), std::string::npos)
        << EngLogErrorRecords();
    // With 0 as the third argument, the code comes from errno. It is set right before the call, so
    // that nothing in between can change it. EACCES is 13, shown as 0xd, and the null title leaves
    // nothing before the colon.
    errno = EACCES;
    EngFileOutputLastError(ENG_FN, nullptr, 0, 0, 0);
    EXPECT_NE(EngLogErrorRecords().find(": Error 0xd: Permission denied"), std::string::npos);
    // The system has no text for 0x7FFF, so the record takes another form and gives just the
    // number.
    EngFileOutputLastError(ENG_FN, "Op", 1, 0x7FFF, 0);
    EXPECT_NE(EngLogErrorRecords().find("Op: Unknown error 0x7fff"), std::string::npos);
    DebugResetForTests();
    // The same ENOENT as in the first call, but with the last argument at 1 it leaves no record.
    EngFileOutputLastError(ENG_FN, "Op", 1, ENOENT, 1);
    EXPECT_EQ(EngLogErrorCount(), 0);
}

TEST_F(EngFileTest, ReplacingTakesEffectOnlyWhenFinished)
{
    // A new file appears only at the finish, and nothing is left beside it.
    {
        EngFile file;
        ASSERT_TRUE(file.CreateForReplacing(Win("Player.usr").c_str(), 1));
        ASSERT_TRUE(file.Printf("line\n"));
        // The line has been written, yet the real name does not exist until the finish, so a
        // reader cannot meet a half-written file.
        EXPECT_FALSE(Present("Player.usr"));
        EXPECT_TRUE(HasTemporary("Player.usr"));
        EXPECT_TRUE(file.FinishReplacing());
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Get("Player.usr"), "line\r\n");
    EXPECT_FALSE(HasTemporary("Player.usr"));

    // An old file is replaced whole and keeps its permissions.
    ASSERT_EQ(chmod(Posix("Player.usr").c_str(), 0600), 0);
    {
        EngFile file;
        ASSERT_TRUE(file.CreateForReplacing(Win("Player.usr").c_str(), 0));
        ASSERT_TRUE(file.Write("new", 3));
        // Between the write and the finish, the name still gives the old contents.
        EXPECT_EQ(Get("Player.usr"), "line\r\n");
        EXPECT_TRUE(file.FinishReplacing());
    }
    EXPECT_EQ(Get("Player.usr"), "new");
    struct stat info;
    ASSERT_EQ(stat(Posix("Player.usr").c_str(), &info), 0);
    // The mode 0600 was set on the old file and must carry over to the new one. The mask 0777
    // drops the file-type bits of st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    // Closed or destroyed before the finish: abandoned, the old file untouched.
    {
        EngFile file;
        ASSERT_TRUE(file.CreateForReplacing(Win("Player.usr").c_str(), 0));
        ASSERT_TRUE(file.Write("half", 4));
        // Close returns false because the new data is given up. It also ends the replacement, so a
        // finish after it is refused and logged.
        EXPECT_FALSE(file.Close());
        EXPECT_FALSE(file.FinishReplacing());
        EXPECT_TRUE(EngLogHasError("File is not being replaced"));
    }
    {
        // Neither Close nor the finish is called here, so the destructor has to give up the
        // replacement and remove the temporary file.
        EngFile file;
        ASSERT_TRUE(file.CreateForReplacing(Win("Player.usr").c_str(), 0));
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(Get("Player.usr"), "new");
    EXPECT_FALSE(HasTemporary("Player.usr"));
}

TEST_F(EngFileTest, AFailedReplacementIsReportedAndLeavesTheOldFile)
{
    // The rename fails: a folder with contents stands at the path.
    ASSERT_EQ(mkdir(Posix("Saved").c_str(), 0777), 0);
    // A file cannot take the place of a folder with contents. Creating and writing still succeed,
    // as they touch just the temporary file, and the failure shows at the finish.
    Put("Saved/game.sav", "x");
    DebugResetForTests();
    EngFile file;
    ASSERT_TRUE(file.CreateForReplacing(Win("Saved").c_str(), 0));
    ASSERT_TRUE(file.Write("game", 4));
    EXPECT_FALSE(file.FinishReplacing());
    EXPECT_TRUE(EngLogHasError("Could not replace <" + Win("Saved") + ">: rename failed")) << EngLogErrorRecords();
    EXPECT_FALSE(HasTemporary("Saved"));
    EXPECT_EQ(Get("Saved/game.sav"), "x");

    // A missing folder: nothing to write to.
    DebugResetForTests();
    // The object can be used again after the failed finish. The temporary file belongs beside its
    // target, and here that folder is missing, so the failure comes at once.
    EXPECT_FALSE(file.CreateForReplacing(Win("none\\Player.usr").c_str(), 0));
    EXPECT_TRUE(EngLogHasError("Could not create file")) << EngLogErrorRecords();
}

TEST_F(EngFileTest, AFullDiskNeverReplacesTheLastGoodFile)
{
    // Under a 300-byte file-size limit: the bytes may fail in the write itself
    // (a large block, even unchecked by the caller) or only when the buffer is
    // flushed (a small one that the write accepted).
    struct Case
    {
        const char* name;
        size_t size;
        bool checked;
    };
    // The third case ignores the result of its write, so FinishReplacing itself has to know that
    // an earlier write failed.
    const Case cases[] = {{"buffered", 1000, true}, {"direct", 100000, true}, {"unchecked", 100000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Puts the good file back, so that the cases do not depend on each other.
        Put("Stats.sta", "last good");
        std::string path = Win("Stats.sta");
        int code = RunWithFileSizeLimit(300,
                                        [&]
                                        {
                                            DebugResetForTests();
                                            std::string bytes(c.size, 'z');
                                            EngFile file;
                                            // 1 means that the temporary file could not be made, 2
                                            // that the finish claimed success, and 3 that it
                                            // failed without the expected record.
                                            if (!file.CreateForReplacing(path.c_str(), 0)) return 1;
                                            if (c.checked)
                                                file.Write(bytes.data(), (EngUInt32)bytes.size());
                                            else
                                                file.FWrite(bytes.data(), (EngUInt32)bytes.size());
                                            if (file.FinishReplacing()) return 2;
                                            return EngLogHasError("Could not replace <" + path + ">") ? 0 : 3;
                                        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(Get("Stats.sta"), "last good");
        EXPECT_FALSE(HasTemporary("Stats.sta"));
    }
}

TEST_F(EngFileTest, CloseReportsDataThatCouldNotBeStored)
{
    Put("ok.txt", "x");
    EngFile reader;
    ASSERT_TRUE(reader.OpenForReading(Win("ok.txt").c_str(), 0, 1));
    EXPECT_TRUE(reader.Close());
    // Closing an object that is already closed counts as success.
    EXPECT_TRUE(reader.Close());

    std::string path = Win("Log.txt");
    int code = RunWithFileSizeLimit(300,
                                    [&]
                                    {
                                        DebugResetForTests();
                                        std::string bytes(1000, 'z');
                                        EngFile file;
                                        if (!file.CreateForWriting(path.c_str(), 0)) return 1;
                                        // Accepted into the stream's buffer; the size limit shows only at close.
                                        if (!file.Write(bytes.data(), (EngUInt32)bytes.size())) return 2;
                                        // The write has already returned true, so the result of
                                        // Close is the caller's remaining sign that the data was
                                        // lost. The record carries the system's text for a file
                                        // over the limit.
                                        if (file.Close()) return 3;
                                        return EngLogHasError("Could not close file (File too large)") ? 0 : 4;
                                    });
    EXPECT_EQ(code, 0);
}

TEST_F(EngFileTest, FilesAreClosedOnExec)
{
    Put("a.txt", "x");
    // Whether every descriptor of the process on a file named name is close-on-exec.
    auto closed_on_exec = [&](const std::string& name, bool* found)
    {
        *found = false;
        bool all = true;
        // This folder has one link for each open descriptor of the process, named by its number
        // and pointing at the open file.
        DIR* fds = opendir("/proc/self/fd");
        while (dirent* entry = readdir(fds))
        {
            // readlink adds no closing zero, so the buffer starts out zeroed and its last byte is
            // held back.
            char target[4096] = {};
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            // Skips "." and "..", which are folders and not links, and descriptors on other files.
            // The comparison covers just the start of the path, because a temporary file's name
            // has a varying end.
            if (readlink(link.c_str(), target, sizeof(target) - 1) <= 0 ||
                std::string(target).rfind(Posix(name), 0) != 0)
                continue;
            *found = true;
            all = all && (fcntl(atoi(entry->d_name), F_GETFD) & FD_CLOEXEC);
        }
        closedir(fds);
        return all;
    };
    // The four objects stay open during the scan, one each for reading, creating, appending and
    // replacing. The last has its descriptor on the temporary file, which is why "d.txt.tmp." is
    // looked for.
    EngFile files[4];
    ASSERT_TRUE(files[0].OpenForReading(Win("a.txt").c_str(), 0, 1));
    ASSERT_TRUE(files[1].CreateForWriting(Win("b.txt").c_str(), 0));
    ASSERT_TRUE(files[2].OpenForAppending(Win("c.txt").c_str(), 1));
    ASSERT_TRUE(files[3].CreateForReplacing(Win("d.txt").c_str(), 0));
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt.tmp."})
    {
        SCOPED_TRACE(name);
        bool found;
        EXPECT_TRUE(closed_on_exec(name, &found));
        // With no matching descriptor the check before this one would pass with nothing examined,
        // so the file must also have been found.
        EXPECT_TRUE(found);
    }
}

TEST_F(EngFileTest, OutsideNamesBecomeOneSafeFileName)
{
    // Separators of both kinds become "_" and dots stay, so "..\..\etc/passwd" turns into the
    // single name ".._.._etc_passwd". "." and ".." alone are refused, since they name folders and
    // hold no separator to replace.
    struct Case
    {
        const char* name;
        EngFileNameCheck check;
        const char* out;
    } cases[] = {
        {"Peer Name.usr", ENG_FILE_NAME_OK, "Peer Name.usr"},
        {"..\\..\\etc/passwd", ENG_FILE_NAME_OK, ".._.._etc_passwd"},
        {"/abs", ENG_FILE_NAME_OK, "_abs"},
        {".", ENG_FILE_NAME_DOTS, ""},
        {"..", ENG_FILE_NAME_DOTS, ""},
        {"", ENG_FILE_NAME_MISSING, ""},
        {nullptr, ENG_FILE_NAME_MISSING, ""},
        {"123456789012345678901234", ENG_FILE_NAME_TOO_LONG, ""},
        {"12345678901234567890123", ENG_FILE_NAME_OK, "12345678901234567890123"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // 24 bytes take 23 characters and the closing zero, so the name of 24 digits is too long
        // and the one of 23 fits. The "junk" shows that a refusal empties the buffer.
        char out[24] = "junk";
        EXPECT_EQ(EngFileMakeSafeFileName(c.name, out, sizeof(out)), c.check);
        EXPECT_STREQ(out, c.out);
    }
}

TEST_F(EngFileTest, SystemFoldersInAnyScriptKeepTheirSpelling)
{
    char out[512], back[512];
    // Spelled by the program's code page: taken into it.
    ASSERT_TRUE(EngFileMakeProgramPath("/home/Jos\xC3\xA9", out, sizeof(out)));
    // C3 A9 in UTF-8 is the single byte E9 in Windows-1252.
    EXPECT_STREQ(out, "/home/Jos\xE9");
    // Not spelled by it (Cyrillic): kept as the system's bytes, and a path that
    // starts with it reaches the same folder, the program's own names converted.
    ASSERT_EQ(mkdir(Posix("\xD0\x9F\xD1\x91\xD1\x82\xD1\x80").c_str(), 0777), 0);
    std::string folder = Posix("\xD0\x9F\xD1\x91\xD1\x82\xD1\x80");
    ASSERT_TRUE(EngFileMakeProgramPath(folder.c_str(), out, sizeof(out)));
    EXPECT_EQ(std::string(out), folder);
    // This path mixes two encodings: the folder part is still UTF-8, while the name after it is in
    // the program's code page.
    std::string file = std::string(out) + "\\caf\xE9.txt";
    ASSERT_TRUE(EngFileMakeSystemPath(file.c_str(), back, sizeof(back)));
    // Just the E9 and the backslash are converted. Converting the folder's bytes as well would
    // encode them a second time and name another folder.
    EXPECT_EQ(std::string(back), folder + "/caf\xC3\xA9.txt");
    EngFile writer;
    // Writing through the mixed path shows that EngFile converts it in the same way, from the
    // creation to the final name.
    ASSERT_TRUE(writer.CreateForReplacing(file.c_str(), 0));
    ASSERT_TRUE(writer.Write("x", 1));
    ASSERT_TRUE(writer.FinishReplacing());
    EXPECT_EQ(Get("\xD0\x9F\xD1\x91\xD1\x82\xD1\x80/caf\xC3\xA9.txt"), "x");
    // The folder's path does not fit in 4 bytes, so it is refused and not cut short.
    EXPECT_FALSE(EngFileMakeProgramPath(folder.c_str(), out, 4));
}
