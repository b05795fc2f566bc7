// The display settings file: the record's bytes at their offsets, what load
// accepts and mends, and the save that replaces the file whole.
#include <gtest/gtest.h>

#include <lodepng.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngMain.h"
#include "LocalWebServer.h"
#include "MainConstants.h"
#include "Program.h"
#include "ObeyingPermissions.h"
#include "ReplaceTemporary.h"
#include "ResolutionInternetTest.h"
#include "EngResModes.h"
#include "PrefFolder.h"
#include "Resolution.h"
#include "ResolutionDialog.h"
#include "PlatClock.h"
#include "PlatSignal.h"
#include "SWin.h"
#include "Updater.h"
#include "ScopedEnv.h"

// The offscreen video driver loads Mesa, whose blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
// Being weak, both functions have a null address when no leak checker is linked in, so callers
// test the pointer before calling.
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// Stores v with its lowest byte first, whatever the host's byte order: 2024 is 0x7E8 and becomes
// E8 07 00 00. The vector must already reach four bytes past at.
void PutU32(std::vector<unsigned char>& b, int at, unsigned int v)
{
    for (int i = 0; i < 4; i++)
        b[(size_t)at + i] = (unsigned char)(v >> (8 * i));
}
void PutFloat(std::vector<unsigned char>& b, int at, float f)
{
    // The float's bits are copied into an integer of the same size, so floats get the same byte
    // order as integers.
    unsigned int v;
    memcpy(&v, &f, 4);
    PutU32(b, at, v);
}

// A record with every field set apart from its default, and a pattern in the
// reserved bytes (they are written back as read, bytes 150 and 231 as 0).
std::vector<unsigned char> Golden(float game_version = 4.21f)
{
    // The fill patterns come first and the fields are written over them, so the order of these
    // blocks matters. The cast keeps the low byte: offset 200 gives 1400, stored as 120.
    std::vector<unsigned char> b(RESOLUTION_FILE_SIZE, 0);
    for (int i = 150; i < 312; i++)
        b[(size_t)i] = (unsigned char)(i * 7);
    for (int i = 359; i < 424; i++)
        b[(size_t)i] = (unsigned char)(i * 3);
    // The pattern would leave 26 and 81 here, and the record written back would then differ from
    // this one.
    b[150] = b[231] = 0;
    b[9] = 9;
    // These two bytes are non-zero so that a reset of the internet tests, which clears them, can
    // be seen.
    b[314] = 0x31;
    b[315] = 0x32;
    PutFloat(b, 0, 4.1f);
    PutFloat(b, 4, game_version);
    b[8] = 0;
    PutU32(b, 12, 2024);
    b[16] = 12;
    b[17] = 7;
    b[20] = 1;
    // Thirteen integers from offset 24 to 75: the window's x, y, width, height and bits, the full
    // screen's width, height, bits and refresh rate, then anti-aliasing type and quality for the
    // window and for the full screen. The negative x keeps its bit pattern through the cast.
    const int ints[13] = {-5, 40, 600, 400, 24, 1920, 1200, 16, 75, 4, 2, 8, 1};
    for (int i = 0; i < 13; i++)
        PutU32(b, 24 + 4 * i, (unsigned int)ints[i]);
    b[76] = 2;
    b[77] = 3;
    // The name has 64 bytes, 78 to 141. The rest of them stay zero from the vector's first fill,
    // which the byte comparison relies on.
    strcpy((char*)&b[78], "Francais");
    b[142] = 1;
    PutU32(b, 144, 1);
    b[148] = 0;
    b[149] = 0;
    b[311] = 0;
    // Offsets 312 and 313 hold the two internet test results, here one pass and one failure so
    // that a swap would show.
    b[312] = 1;
    b[313] = 0;
    strcpy((char*)&b[316], "Alice");
    PutU32(b, 352, 77);
    b[356] = 2;
    b[357] = 0;
    b[358] = 1;
    return b;
}

// Gives each test a temporary home with its own preference folder and settings file, and takes
// both away afterwards. Tests write raw bytes with WriteFile, go through the load or save
// functions, and then look at the settings, the log or the bytes from ReadFile.
class ResolutionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        PrefFolderResetForTests();
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char pattern[] = "/tmp/resolution_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The environment must be in place before PrefFolderSetup looks for a folder. With both
        // XDG variables unset, HOME decides, and the settings of whoever runs the tests stay
        // untouched.
        env.emplace_back(new ScopedEnv("HOME", (root + "/home").c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        mkdir((root + "/home").c_str(), 0700);
        ASSERT_NE(nullptr, PrefFolderSetup("Resolution Test", 0, nullptr));
        ResolutionUseFileForTests();
        // Game version 4.21 and file version 4.1 match what Golden() writes, so an unchanged
        // golden record loads without the resets that another version brings.
        ResolutionSetup(4, 0, 4.21f, 4.1f, nullptr, 0, 0, 1, 1, 1);
        char system_path[1024];
        // The tests open the file directly with streams and stat, so they need the path in the
        // system's own form.
        ASSERT_TRUE(EngFileMakeSystemPath(ResolutionGetPath(), system_path, sizeof(system_path)));
        path = system_path;
    }
    void TearDown() override
    {
        // A start in a test may have sent the weekly version check.
        UpdaterStopWeeklyCheck();
        // Background work is ended before the settings and the folder go, so that a late result
        // does not land in state that was already reset.
        ResolutionInternetTestResetForTests();
        ResolutionResetForTests();
        PrefFolderResetForTests();
        // Puts HOME and the XDG variables back. The folder itself is removed by root, which does
        // not depend on them.
        env.clear();
        ASSERT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
        DebugResetForTests();
    }
    // Writes the bytes as given, past the save function, so a test can store records that a save
    // would never produce.
    void WriteFile(const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    // A missing file gives an empty vector, so tests that go on to index the bytes rely on the
    // file being there.
    std::vector<unsigned char> ReadFile()
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Looks for the text anywhere in a message, among the messages since the last
    // DebugResetForTests.
    bool LogHas(const char* text)
    {
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (strstr(DebugGetMessage(i), text)) return true;
        return false;
    }

    std::string root, path;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};
} // namespace

TEST_F(ResolutionTest, AGoldenRecordRoundTripsByteForByte)
{
    const std::vector<unsigned char> golden = Golden();
    _ResolutionSettings s;
    // Clears the structure first, so that a field the reader leaves out would show as zero and not
    // as stack contents.
    memset(&s, 0, sizeof(s));
    ResolutionReadRecord(golden.data(), &s);
    EXPECT_FLOAT_EQ(4.1f, s.SettingsVersion);
    EXPECT_FLOAT_EQ(4.21f, s.GameVersion);
    EXPECT_EQ(0, s.StartupWindow);
    EXPECT_EQ(2024u, s.CheckYear);
    EXPECT_EQ(12, s.CheckMonth);
    EXPECT_EQ(7, s.CheckDay);
    EXPECT_EQ(1, s.Windowed);
    EXPECT_EQ(-5, s.WindowX);
    EXPECT_EQ(40, s.WindowY);
    EXPECT_EQ(600, s.WindowWidth);
    EXPECT_EQ(400, s.WindowHeight);
    EXPECT_EQ(24, s.WindowBits);
    EXPECT_EQ(1920, s.FullWidth);
    EXPECT_EQ(1200, s.FullHeight);
    EXPECT_EQ(16, s.FullBits);
    EXPECT_EQ(75, s.FullRefresh);
    EXPECT_EQ(4, s.WindowAAType);
    EXPECT_EQ(2, s.WindowAAQuality);
    EXPECT_EQ(8, s.FullAAType);
    EXPECT_EQ(1, s.FullAAQuality);
    EXPECT_EQ(2, s.BoardTextures);
    EXPECT_EQ(3, s.CardTextures);
    EXPECT_STREQ("Francais", s.LanguageName);
    EXPECT_EQ(1, s.MouseSync);
    EXPECT_EQ(0, s.CursorType);
    EXPECT_EQ(0, s.Sound);
    EXPECT_EQ(1, s.InternetTest[0]);
    EXPECT_EQ(0, s.InternetTest[1]);
    EXPECT_STREQ("Alice", s.LastPlayer);
    EXPECT_EQ(2, s.AboutOnce);
    // Filled with 0xEE so that a byte the writer skips is caught by the comparison. The writer
    // gets nothing but the settings, so the reserved bytes must have travelled through them.
    std::vector<unsigned char> out(RESOLUTION_FILE_SIZE, 0xEE);
    ResolutionWriteRecord(&s, out.data());
    EXPECT_EQ(golden, out);

    // Through the file: load, save, and the same bytes come back (a window
    // that fits the work area keeps its size).
    WriteFile(golden);
    // With a golden record of both current versions, neither loading nor saving may change a byte.
    ASSERT_TRUE(ResolutionLoadSettings());
    ASSERT_TRUE(ResolutionSaveSettings());
    EXPECT_EQ(golden, ReadFile());
}

TEST_F(ResolutionTest, OnlyAWholeRecordOfThisVersionIsTaken)
{
    struct Case
    {
        const char* name;
        size_t size;
        // 4.10001 is off by only 0.00001, yet as a float it differs from 4.1, and that is enough
        // to refuse the file.
        float version;
    } cases[] = {{"423 bytes", 423, 4.1f}, {"425 bytes", 425, 4.1f}, {"version 4.10001", 424, 4.10001f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = Golden();
        // Cuts the last byte off or adds one zero byte, depending on the case, while the rest
        // stays a good record.
        bytes.resize(c.size, 0);
        PutFloat(bytes, 0, c.version);
        WriteFile(bytes);
        EXPECT_FALSE(ResolutionLoadSettings());
        const _ResolutionSettings* s = ResolutionGetSettings();
        // The record holds 600 for the width and 0 for the start-up flag, so 1024 and 1 show that
        // nothing of a refused file was used.
        EXPECT_EQ(1024, s->WindowWidth); // the defaults
        EXPECT_EQ(1, s->StartupWindow);
        EXPECT_EQ(-1, s->InternetTest[0]);
    }
    // A missing file gives the defaults too, without a word.
    unlink(path.c_str());
    // The refused files above may have left messages, so the log is emptied before counting those
    // of the missing file.
    DebugResetForTests();
    EXPECT_FALSE(ResolutionLoadSettings());
    EXPECT_EQ(0, DebugGetNumMessages());
}

TEST_F(ResolutionTest, EachDamagedFieldTakesItsDefaultAlone)
{
    // Golden() holds 600 x 400 x 24 in a window and 1920 x 1200 x 16 at 75 Hz.
    struct Case
    {
        const char* name;
        int offset;
        int value;
        // A pointer to member lets the one loop below check a different field in each case.
        int _ResolutionSettings::*field;
        int expected;
    } cases[] = {
        {"window x", 24, -2000000000, &_ResolutionSettings::WindowX, -1},
        {"window width 0", 32, 0, &_ResolutionSettings::WindowWidth, 1024},
        {"window height -1", 36, -1, &_ResolutionSettings::WindowHeight, 768},
        {"window bits 0", 40, 0, &_ResolutionSettings::WindowBits, 32},
        {"full width huge", 44, 2147483647, &_ResolutionSettings::FullWidth, -2},
        {"full height 1", 48, 1, &_ResolutionSettings::FullHeight, -2},
        {"full bits huge", 52, 0x7FFFFFFF, &_ResolutionSettings::FullBits, 32},
        {"full bits 17", 52, 17, &_ResolutionSettings::FullBits, 32},
        {"refresh -60", 56, -60, &_ResolutionSettings::FullRefresh, 60},
        {"window anti-aliasing -5", 60, -5, &_ResolutionSettings::WindowAAType, 0},
        {"window quality", 64, 1000, &_ResolutionSettings::WindowAAQuality, 0},
        {"full anti-aliasing", 68, 0x7FFFFFFF, &_ResolutionSettings::FullAAType, 0},
        {"full quality", 72, -1, &_ResolutionSettings::FullAAQuality, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = Golden();
        PutU32(bytes, c.offset, (unsigned int)c.value);
        WriteFile(bytes);
        // Emptied for each case, so that the single message counted below belongs to this load.
        DebugResetForTests();
        // A damaged field does not make the load fail. The file is taken and only the bad value is
        // replaced.
        EXPECT_TRUE(ResolutionLoadSettings());
        const _ResolutionSettings* s = ResolutionGetSettings();
        // -2: the desktop's size, whatever it is here.
        if (c.expected == -2)
        {
            // The desktop's size depends on the machine that runs the test, so only a plausible
            // range can be checked.
            EXPECT_GE(s->*c.field, 240);
            EXPECT_LE(s->*c.field, 16384);
        }
        else
            EXPECT_EQ(c.expected, s->*c.field);
        // One bad value makes one message. The neighbours are not reported along with it.
        EXPECT_EQ(1, DebugGetNumMessages());
        EXPECT_TRUE(LogHas("Bad display setting"));
        // The fields around it keep what was stored.
        EXPECT_EQ(c.offset == 32 ? 1024 : 600, s->WindowWidth);
        EXPECT_EQ(c.offset == 68 ? 0 : 8, s->FullAAType);
        EXPECT_EQ(c.offset == 56 ? 60 : 75, s->FullRefresh);
        // A second application finds nothing more to say.
        DebugResetForTests();
        // The load mended the values in memory, so checking the same settings again must stay
        // silent.
        EXPECT_TRUE(ResolutionSetSettings());
        EXPECT_EQ(0, DebugGetNumMessages());
    }
}

// The year takes four bytes at offset 12, the month and day one byte each at 16 and 17. One bad
// part drops the whole date: month 13 also clears the valid year 2020 and day 1.
TEST_F(ResolutionTest, ACheckDateInTheFutureOrNotADayIsForgotten)
{
    struct Case
    {
        const char* name;
        unsigned int year;
        int month, day;
    } cases[] = {{"next year", 2200, 1, 1}, {"month 13", 2020, 13, 1}, {"day 0", 2020, 5, 0}, {"year 0", 0, 5, 5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = Golden();
        PutU32(bytes, 12, c.year);
        bytes[16] = (unsigned char)c.month;
        bytes[17] = (unsigned char)c.day;
        WriteFile(bytes);
        DebugResetForTests();
        EXPECT_TRUE(ResolutionLoadSettings());
        const _ResolutionSettings* s = ResolutionGetSettings();
        EXPECT_EQ(0u, s->CheckYear);
        EXPECT_EQ(0, s->CheckMonth);
        EXPECT_EQ(0, s->CheckDay);
        EXPECT_TRUE(LogHas("Bad display setting CheckDate"));
    }
    // The golden record's own date is a past day and stays.
    WriteFile(Golden());
    // Without this check, a load that threw away all dates would pass the cases above.
    EXPECT_TRUE(ResolutionLoadSettings());
    EXPECT_EQ(2024u, ResolutionGetSettings()->CheckYear);
}

TEST_F(ResolutionTest, AnotherGameVersionResetsTheInternetTests)
{
    // The record says 4.2 while the fixture runs as 4.21. That does not refuse the file, as
    // another settings version would, but the stored results 1 and 0 both return to -1.
    WriteFile(Golden(4.2f));
    ASSERT_TRUE(ResolutionLoadSettings());
    const _ResolutionSettings* s = ResolutionGetSettings();
    // Loading keeps the version as read. The running version enters the file with the save below.
    EXPECT_FLOAT_EQ(4.2f, s->GameVersion);
    EXPECT_EQ(-1, s->InternetTest[0]);
    EXPECT_EQ(-1, s->InternetTest[1]);
    ASSERT_TRUE(ResolutionSaveSettings());
    const std::vector<unsigned char> saved = ReadFile();
    ASSERT_EQ(424u, saved.size());
    // The golden record had 0x31 and 0x32 in these two bytes, so the reset of the results reached
    // them as well.
    EXPECT_EQ(0, saved[314]);
    EXPECT_EQ(0, saved[315]);
    float version;
    memcpy(&version, &saved[4], 4);
    EXPECT_FLOAT_EQ(4.21f, version); // every save writes the running version
}

TEST_F(ResolutionTest, LoadMendsNamesAndChoices)
{
    std::vector<unsigned char> bytes = Golden();
    // Fills all 64 bytes and leaves no terminating zero, so the load has to cut the name to 63
    // characters. The 32 bytes of the player's name are treated alike and give 31.
    memset(&bytes[78], 'A', 64);
    memset(&bytes[316], 'B', 32);
    bytes[148] = 7;  // cursor type
    bytes[76] = 9;   // board textures
    bytes[77] = 200; // card textures
    bytes[20] = 5;   // windowed
    bytes[149] = 3;  // sound
    // The mouse sync value is a four-byte integer, unlike the one-byte choices above it.
    PutU32(bytes, 144, 6);
    WriteFile(bytes);
    ASSERT_TRUE(ResolutionLoadSettings());
    const _ResolutionSettings* s = ResolutionGetSettings();
    EXPECT_EQ(63u, strlen(s->LanguageName));
    EXPECT_EQ(31u, strlen(s->LastPlayer));
    // Each value out of range comes back as one in range: 7 becomes 1 for the cursor, 9 becomes 2
    // for the board, 200 becomes 3 for the cards, and 6 becomes 2 for the mouse sync.
    EXPECT_EQ(1, s->CursorType);
    EXPECT_EQ(2, s->BoardTextures);
    EXPECT_EQ(3, s->CardTextures);
    EXPECT_EQ(1, s->Windowed);
    EXPECT_EQ(1, s->Sound);
    EXPECT_EQ(2, s->MouseSync);
}

TEST_F(ResolutionTest, SaveReplacesTheFileWhole)
{
    WriteFile(Golden());
    ASSERT_TRUE(ResolutionLoadSettings());
    ResolutionGetSettings()->StartupWindow = 1;
    ASSERT_TRUE(ResolutionSaveSettings());
    std::vector<unsigned char> saved = ReadFile();
    ASSERT_EQ(424u, saved.size());
    // Offset 8 holds the start-up flag, which was 0 in the file before this save.
    EXPECT_EQ(1, saved[8]);
    // The new content goes through a temporary file, and none may be left behind after a
    // successful save.
    EXPECT_FALSE(HasReplaceTemporary(path));
    // A folder that cannot be written keeps the old file and says so.
    chmod(path.substr(0, path.rfind('/')).c_str(), 0500);
    // The record must differ from the file here. A save of an unchanged record leaves the file
    // alone, so it would not run into the folder's permissions.
    ResolutionGetSettings()->StartupWindow = 0;
    // Root ignores the folder's 0500 mode, so a plain call would succeed when the tests run as
    // root.
    EXPECT_EQ(RunObeyingPermissions([] { return ResolutionSaveSettings() ? 1 : 0; }), 0);
    EXPECT_EQ(1, ReadFile()[8]);
    // Gives back the write permission, without which TearDown could not delete the file inside the
    // folder.
    chmod(path.substr(0, path.rfind('/')).c_str(), 0700);
}

// A save of what the file holds already leaves the file alone (a replaced
// file is a new one); a change still replaces it.
TEST_F(ResolutionTest, ASaveOfAnUnchangedRecordLeavesTheFile)
{
    WriteFile(Golden());
    ASSERT_TRUE(ResolutionLoadSettings());
    // This first save settles the file, so the next one has nothing to change whatever the load
    // may have mended.
    ASSERT_TRUE(ResolutionSaveSettings());
    struct stat first, second, third;
    ASSERT_EQ(0, stat(path.c_str(), &first));
    ASSERT_TRUE(ResolutionSaveSettings());
    ASSERT_EQ(0, stat(path.c_str(), &second));
    // The same inode number shows that the file was not replaced, which equal content alone could
    // not tell.
    EXPECT_EQ(first.st_ino, second.st_ino);
    // Flips the flag, so this is a real change whichever value was loaded.
    ResolutionGetSettings()->StartupWindow = ResolutionGetSettings()->StartupWindow ? 0 : 1;
    ASSERT_TRUE(ResolutionSaveSettings());
    ASSERT_EQ(0, stat(path.c_str(), &third));
    EXPECT_NE(first.st_ino, third.st_ino);
    EXPECT_EQ(ResolutionGetSettings()->StartupWindow, ReadFile()[8]);
    // A file that is not the record (here cut short) is replaced by it.
    std::vector<unsigned char> bytes = ReadFile();
    // The settings in memory have not changed since the last save, so the full record returns only
    // if the save compares with the file on disk.
    bytes.resize(100);
    WriteFile(bytes);
    ASSERT_TRUE(ResolutionSaveSettings());
    EXPECT_EQ((size_t)RESOLUTION_FILE_SIZE, ReadFile().size());
}

TEST_F(ResolutionTest, AStartKeepsTheFlagSetInTheFileOnly)
{
    // Set up again with the program's own versions, and the record below is given the same ones.
    // Otherwise the start would see another version and show the dialog.
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
    std::vector<unsigned char> bytes = Golden(MainGetGameVersion());
    PutFloat(bytes, 0, MainGetFileVersion());
    WriteFile(bytes);
    char result;
    EngMainResetForTests();
    {
        // The inner block destroys the program before the engine's state is reset.
        Program program;
        result = program.DoStartupChecks("");
    }
    EngMainResetForTests();
    EXPECT_EQ(1, result);
    EXPECT_FALSE(LogHas("Start-up dialog"));
    // The record had 0 here, and the start wrote 1 to the file while memory kept 0. The next save
    // puts the 0 back, so if a run ends before it saves, the next start finds 1 and shows the
    // dialog.
    EXPECT_EQ(1, ReadFile()[8]);
    EXPECT_EQ(0, ResolutionGetSettings()->StartupWindow);
    ASSERT_TRUE(ResolutionSaveSettings());
    EXPECT_EQ(0, ReadFile()[8]);
}

// Answered without a display, the dialog keeps a stored sample count that the
// renderer offers (the null renderer offers 2, 4 and 8), and off stays off
// without the renderer being asked.
TEST_F(ResolutionTest, TheUnseenDialogKeepsTheStoredAntiAliasing)
{
    struct Case
    {
        int window_type, window_quality, full_type;
        int kept_type;
    };
    // In the first case type 4 is offered and stays, while its quality 2 becomes 0. In the fourth,
    // type 1 is not offered and becomes 0. The last has type 0 with a stray quality of 3, which is
    // cleared.
    const Case cases[] = {{4, 2, 8, 4}, {4, 0, 0, 4}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 3, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.window_type << "/" << c.window_quality << " full " << c.full_type);
        // Repeated for each case, with the program's own versions, so that the dialog appears
        // because of the flag and not because of a version change.
        ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
        std::vector<unsigned char> bytes = Golden(MainGetGameVersion());
        PutFloat(bytes, 0, MainGetFileVersion());
        bytes[8] = 1; // the dialog shows at the start
        // Offsets 60 and 64 hold the window's anti-aliasing type and quality, and 68 the full
        // screen's type.
        PutU32(bytes, 60, (unsigned int)c.window_type);
        PutU32(bytes, 64, (unsigned int)c.window_quality);
        PutU32(bytes, 68, (unsigned int)c.full_type);
        WriteFile(bytes);
        char result;
        EngMainResetForTests();
        {
            Program program;
            result = program.DoStartupChecks("");
        }
        EngMainResetForTests();
        EXPECT_EQ(1, result);
        // The answer made the choice one of the offered entries (1 and a
        // quality level are none).
        EXPECT_EQ(c.kept_type, ResolutionGetSettings()->WindowAAType);
        EXPECT_EQ(0, ResolutionGetSettings()->WindowAAQuality);
    }
}

TEST_F(ResolutionTest, AnotherGameVersionShowsTheDialogAndStartsTheTestBesideTheStart)
{
    // The site answers once the test has looked, so a start that waited for
    // the internet test would never come back to look.
    std::atomic<bool> looked{false};
    LocalWebServer web;
    web.server.Get("/cgi-bin/common/updater/CheckVersionV2.cgi",
                   [&looked](const httplib::Request&, httplib::Response& res)
                   {
                       // Gives up after about 60 seconds, so a start that did wait would fail the
                       // checks below and not hang the test.
                       for (int i = 0; i < 6000 && !looked; i++)
                           std::this_thread::sleep_for(std::chrono::milliseconds(10));
                       res.set_content("4.21", "text/plain");
                   });
    ASSERT_TRUE(web.Start());
    ScopedEnv site("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    // The transfer library, as the program sets it up at its start.
    if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    ResolutionSetup(4, 0, MainGetGameVersion(), MainGetFileVersion(), MainGetWebPageUrl, 0, 0, 1, 1, 1);
    // The start-up flag in this record is 0, so the older game version alone must bring up the
    // dialog.
    std::vector<unsigned char> bytes = Golden(4.2f);
    PutFloat(bytes, 0, MainGetFileVersion());
    WriteFile(bytes);
    char result;
    EngMainResetForTests();
    {
        Program program;
        result = program.DoStartupChecks("");
    }
    EngMainResetForTests();
    EXPECT_EQ(1, result);
    // The dialog (answered as PLAY, headless) started the internet test, and
    // the start did not wait for it; its result comes later.
    EXPECT_TRUE(ResolutionIsInternetTestRunning());
    EXPECT_EQ(-1, ResolutionGetSettings()->InternetTest[0]);
    // Lets the server answer. The collect after it waits for that answer, so the order cannot be
    // turned round.
    looked = true;
    EXPECT_TRUE(ResolutionCollectInternetTest(true));
    EXPECT_EQ(1, ResolutionGetSettings()->InternetTest[0]);
    float version;
    // The start itself must have saved the record, since the file now holds the running version in
    // place of 4.2.
    memcpy(&version, &ReadFile()[4], 4);
    EXPECT_FLOAT_EQ(MainGetGameVersion(), version);
}

namespace
{
// Adds what the dialog tests share: default settings and the choices handed to the model. The
// tests drive the model through its selections and Command, mostly without a window, and look at
// the settings it writes to.
class ResolutionDialogTest : public ResolutionTest
{
  protected:
    void SetUp() override
    {
        ResolutionTest::SetUp();
        // No file is loaded in these tests, so the defaults are set here and each test changes the
        // fields it needs.
        ResolutionSetDefaults();
        choices.game_version = 4.21f;
    }
    ResolutionDialogChoices choices;
};
} // namespace

TEST_F(ResolutionDialogTest, TheClosestModeIsSelectedFirstOnTies)
{
    const _DXUTDisplayMode modes[2] = {{1024, 768, 32, 60}, {1280, 1024, 16, 60}};
    const _DXUTDisplayMode desktop = {1280, 1024, 32, 60};
    EngResModes list(modes, 2, &desktop);
    _ResolutionSettings* s = ResolutionGetSettings();
    s->Windowed = 0;
    s->FullWidth = 1024;
    s->FullHeight = 768;
    // The first mode differs by 16 bits, which counts 160. The second has the right bits but is
    // 256 wider and 256 higher, which makes 512, so the first is closer.
    s->FullBits = 16; // 160 from the first mode, 512 from the second
    ResolutionDialogModel model(s, &list, choices);
    model.Fill();
    ASSERT_EQ(2u, model.resolution.entries.size());
    // Stops the test before the selection is used as an index if nothing was selected.
    ASSERT_GE(model.resolution.selection, 0);
    EXPECT_EQ("1024 x 768 x 32", model.resolution.entries[(size_t)model.resolution.selection]);
    EXPECT_TRUE(model.resolution.enabled);
    EXPECT_TRUE(model.play_enabled);
    EXPECT_EQ("Version 4.21", model.version_text);
    EXPECT_EQ((std::vector<std::string>{"Low", "Medium", "High", "High Blurred"}), model.card_textures.entries);

    // Playing takes the selected mode; an anti-aliasing entry past the mode's
    // entries stores none.
    model.antialiasing.selection = 99;
    // Non-zero values are stored first, so the zeros below must have been written by playing.
    s->FullAAType = 4;
    s->FullAAQuality = 1;
    EXPECT_EQ(1, model.Command(RES_DLG_PLAY));
    EXPECT_EQ(1024, s->FullWidth);
    // The settings asked for 16 bits, but the selected mode has 32, and the mode's value is what
    // gets stored.
    EXPECT_EQ(32, s->FullBits);
    EXPECT_EQ(0, s->FullAAType);
    EXPECT_EQ(0, s->FullAAQuality);
}

TEST_F(ResolutionDialogTest, WindowedDisablesTheListAndKeepsTheWindowSize)
{
    const _DXUTDisplayMode modes[1] = {{800, 600, 32, 60}};
    const _DXUTDisplayMode desktop = {1280, 1024, 32, 60};
    EngResModes list(modes, 1, &desktop);
    _ResolutionSettings* s = ResolutionGetSettings();
    // A size that no listed mode has, so any size taken from the list would show.
    s->WindowWidth = 600;
    s->WindowHeight = 400;
    ResolutionDialogModel model(s, &list, choices);
    model.Fill();
    // Command returns 0 while the dialog stays open, 1 when the player starts the game and -1 when
    // the dialog is closed.
    EXPECT_EQ(0, model.Command(RES_DLG_WINDOWED));
    EXPECT_TRUE(model.windowed);
    EXPECT_FALSE(model.resolution.enabled);
    // The list is emptied as well as disabled, so playing has no mode to take a size from.
    EXPECT_TRUE(model.resolution.entries.empty());
    EXPECT_EQ(1, model.Command(RES_DLG_PLAY));
    EXPECT_EQ(1, s->Windowed);
    EXPECT_EQ(600, s->WindowWidth);
    EXPECT_EQ(400, s->WindowHeight);
}

TEST_F(ResolutionDialogTest, AHeadlessDisplaysEmptyModeKeepsTheStoredFullScreenSize)
{
    // A display without a real size lists one 0 x 0 x 0 mode; playing on it
    // must not store zero sizes, which the next load would refuse.
    const _DXUTDisplayMode modes[1] = {{0, 0, 0, 0}};
    EngResModes list(modes, 1, nullptr);
    _ResolutionSettings* s = ResolutionGetSettings();
    s->Windowed = 0;
    s->FullWidth = 1280;
    s->FullHeight = 1024;
    s->FullBits = 32;
    ResolutionDialogModel model(s, &list, choices);
    model.Fill();
    EXPECT_EQ(1, model.Command(RES_DLG_PLAY));
    EXPECT_EQ(1280, s->FullWidth);
    EXPECT_EQ(1024, s->FullHeight);
    EXPECT_EQ(32, s->FullBits);
    // Runs the check that a load would run on what playing stored, and the log must show no
    // complaint about it.
    EXPECT_TRUE(ResolutionSetSettings());
    EXPECT_FALSE(LogHas("Bad resolution values"));
}

TEST_F(ResolutionDialogTest, NoModesLeaveOnlyTheWindowAndEscapeCloses)
{
    _ResolutionSettings* s = ResolutionGetSettings();
    s->Windowed = 0;
    // Without a mode list, playing full screen is impossible, so the button is off until the
    // windowed choice is made.
    ResolutionDialogModel model(s, nullptr, choices);
    model.Fill();
    EXPECT_FALSE(model.play_enabled);
    EXPECT_FALSE(model.resolution.enabled);
    model.Command(RES_DLG_WINDOWED);
    EXPECT_TRUE(model.play_enabled);
    EXPECT_EQ(-1, model.Command(RES_DLG_CLOSE));
    // The choices go into the record as they are picked.
    model.cursor.selection = 0;
    // The selection is changed first and the command sent after it, as a control on the screen
    // would do. The command then copies the selection into the settings.
    model.Command(RES_DLG_CURSOR);
    EXPECT_EQ(0, s->CursorType);
    model.mouse_sync.selection = 1;
    model.Command(RES_DLG_MOUSE_SYNC);
    EXPECT_EQ(1, s->MouseSync);
}

TEST_F(ResolutionDialogTest, TheWebButtonsAreLeftOutWithoutAWebSite)
{
    struct Asked
    {
        std::vector<int> pages;
        int checks = 0;
    };
    for (bool site : {true, false})
    {
        // Must be set before the model is built from the choices.
        choices.web_site = site;
        ResolutionDialogModel model(ResolutionGetSettings(), nullptr, choices);
        Asked asked;
        // The callbacks are plain functions without captures, so they reach the record of calls
        // through the user pointer.
        model.SetCallbacks([](const char*, const char*, void*) {},
                           [](int page, void* user) { static_cast<Asked*>(user)->pages.push_back(page); }, &asked);
        // This callback takes no pointer of its own and relies on the one handed to SetCallbacks
        // just before.
        model.SetCheckCallback([](void* user) { static_cast<Asked*>(user)->checks++; });
        for (int control : {RES_DLG_HOME_PAGE, RES_DLG_FORUMS, RES_DLG_CHECK_VERSION})
        {
            EXPECT_EQ(site, model.Offers(control)) << control;
            // Returns 0 with or without a site: a button that is not offered is ignored and does
            // not close the dialog.
            EXPECT_EQ(0, model.Command(control));
        }
        EXPECT_TRUE(model.Offers(RES_DLG_PLAY));
        // The home page asks for page 1 and the forums for page 2, while the version check goes
        // through its own callback. Without a site none of them is called.
        EXPECT_EQ(site ? std::vector<int>({1, 2}) : std::vector<int>(), asked.pages) << site;
        EXPECT_EQ(site ? 1 : 0, asked.checks) << site;
    }
}

TEST_F(ResolutionDialogTest, TheDialogDrawnByTheKit)
{
    const _DXUTDisplayMode modes[2] = {{1024, 768, 32, 60}, {1280, 1024, 32, 60}};
    const _DXUTDisplayMode desktop = {1280, 1024, 32, 60};
    EngResModes list(modes, 2, &desktop);
    ResolutionDialogModel model(ResolutionGetSettings(), &list, choices);
    SWinSetSystemForTests(true, 1280, 1024, 96, false);
    // The checker is off only around the run that loads the video driver. The pointer test skips
    // the call when no checker is linked in.
    if (__lsan_disable) __lsan_disable();
    const std::string png = root + "/dialog.png";
    // Given a file name, the run saves the dialog's picture there and returns -1, as for a closed
    // dialog.
    EXPECT_EQ(-1, ResolutionDialogRun(&model, png.c_str()));
    if (__lsan_enable) __lsan_enable();
    // Put back before the first ASSERT below, since a failing one leaves the test at once.
    SWinSetSystemForTests(false, 0, 0, 0, false);
    unsigned char* pixels = nullptr;
    unsigned width = 0, height = 0;
    ASSERT_EQ(0u, lodepng_decode32_file(&pixels, &width, &height, png.c_str()));
    EXPECT_EQ(381u, width);
    EXPECT_EQ(457u, height);
    // Four bytes for each pixel, row by row: the point 20, 20 lies at pixel 20 * 381 + 20 = 7640,
    // so at byte 30560.
    auto at = [&](int x, int y) { return pixels + ((size_t)y * width + x) * 4; };
    // The banner's green baize, the window colour and the default button's face.
    EXPECT_GT(at(20, 20)[1], at(20, 20)[0] + 30);
    EXPECT_EQ(239, at(5, 160)[0]);
    EXPECT_EQ(225, at(20, 430)[0]);
    if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
        lodepng_encode32_file((std::string(out) + "/startup_dialog.png").c_str(), pixels, width, height);
    // lodepng allocates the pixels with malloc in its C interface, so the caller frees them.
    free(pixels);
}

TEST_F(ResolutionDialogTest, ASignalClosesTheDialogAsItsCloseButtonDoes)
{
    const _DXUTDisplayMode modes[1] = {{1024, 768, 32, 60}};
    const _DXUTDisplayMode desktop = {1024, 768, 32, 60};
    EngResModes list(modes, 1, &desktop);
    ResolutionDialogModel model(ResolutionGetSettings(), &list, choices);
    SWinSetSystemForTests(true, 1280, 1024, 96, false);
    if (__lsan_disable) __lsan_disable();
    // Must come before the raise, because SIGTERM without a handler would end the test process.
    // The reset after it forgets any signal noted earlier.
    PlatSignalInstallQuitHandler();
    PlatSignalResetForTests();
    // raise returns after the handler has run, so the signal is already noted when the dialog's
    // loop begins.
    ASSERT_EQ(0, raise(SIGTERM));
    // Without the check the dialog's own loop would wait for a click for ever.
    EXPECT_EQ(-1, ResolutionDialogRun(&model, nullptr));
    // The noted signal must not outlast the test, or a later dialog would close at once.
    PlatSignalResetForTests();
    if (__lsan_enable) __lsan_enable();
    SWinSetSystemForTests(false, 0, 0, 0, false);
}

// Nothing in the dialog moves by itself: left alone, its loop sleeps a
// quarter of a second at a time on the program's clock (four wake-ups a
// second, where it slept 10 ms), and what arrives during a sleep is acted on
// right after it: here a signal, which closes the dialog as its close button.
TEST_F(ResolutionDialogTest, LeftAloneTheDialogSleepsAQuarterOfASecondAtATime)
{
    const _DXUTDisplayMode modes[1] = {{1024, 768, 32, 60}};
    const _DXUTDisplayMode desktop = {1024, 768, 32, 60};
    EngResModes list(modes, 1, &desktop);
    ResolutionDialogModel model(ResolutionGetSettings(), &list, choices);
    struct Clock
    {
        // The time in seconds. It moves only when the dialog sleeps, so the test takes no real
        // waiting time.
        double now = 100.0;
        std::vector<int> sleeps;
    } clock;
    PlatClockSource source = {[](void* c) { return static_cast<Clock*>(c)->now; },
                              [](void* c, int ms)
                              {
                                  Clock* k = static_cast<Clock*>(c);
                                  // The sleep comes in milliseconds, so 250 moves the clock on by
                                  // 0.25.
                                  k->now += ms / 1000.0;
                                  k->sleeps.push_back(ms);
                                  // On the eighth sleep a signal arrives from inside the sleep
                                  // itself, which also ends the loop.
                                  if (k->sleeps.size() == 8) raise(SIGTERM);
                              },
                              &clock};
    SWinSetSystemForTests(true, 1280, 1024, 96, false);
    if (__lsan_disable) __lsan_disable();
    PlatSignalInstallQuitHandler();
    PlatSignalResetForTests();
    // Installed just before the run, so the sleeps recorded are the dialog's own.
    PlatClockSetSource(&source);
    EXPECT_EQ(-1, ResolutionDialogRun(&model, nullptr));
    // The source points to locals of this test, so it must be removed before they go, and ahead of
    // the ASSERT that could leave early.
    PlatClockSetSource(nullptr);
    PlatSignalResetForTests();
    if (__lsan_enable) __lsan_enable();
    SWinSetSystemForTests(false, 0, 0, 0, false);
    // Exactly eight sleeps: a ninth would mean that the loop slept again before it noticed the
    // signal.
    ASSERT_EQ(8u, clock.sleeps.size());
    for (int ms : clock.sleeps)
        EXPECT_EQ(RES_DLG_REST_MS, ms);
    // An upper limit of 250 ms, which keeps the wait for a signal or a click short even if the
    // constant is changed.
    EXPECT_LE(RES_DLG_REST_MS, 1000 / 4);
}
