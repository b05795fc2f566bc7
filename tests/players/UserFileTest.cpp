// The player file: which files each file mode reads, what a refused file
// leaves behind, the check-only look, the last player, the repairs of a
// damaged record, the file's name over the record's, and a failed save.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Account.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "FileSizeLimit.h"
#include "Game.h"
#include "ObeyingPermissions.h"
#include "PrefFolder.h"
#include "Resolution.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UserInfo.h"

namespace
{
// Named because one test switches to another key and has to come back to exactly this one.
const char* const k_key = "players-key";

typedef std::vector<EngUInt8> Bytes;

// Keeps real player files in a folder of the test's own. PlainImage and Encipher build file
// contents byte by byte, without UserClass::Save, so tests can lay down files that a save would
// not produce.
class UserFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        char pattern[] = "/tmp/cribbage-userfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        data_env = std::make_unique<ScopedEnv>("XDG_DATA_HOME", home.c_str());
        PrefFolderResetForTests();
        PrefFolderSetup("Cribbage Test", 0, nullptr);
        ASSERT_TRUE(EngEncryptionInit(k_key));
        users = PrefFolderGetSubFolder("Users", 1);
        for (char& c : users)
            if (c == '\\') c = '/';
        // The display settings in memory, their saves only counted.
        ResolutionResetForTests();
        // With the game's hooks installed, the last player's name reaches the display settings,
        // where the tests read it through ResolutionGetSettings.
        GameInstallUserHooks();
    }
    void TearDown() override
    {
        // Write permission comes back first, since a folder left read-only by a test would keep
        // its files from being deleted below.
        chmod(users.c_str(), 0755);
        UserSetHooks(nullptr);
        ResolutionResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    std::string Path(const std::string& file) { return users + "/" + file; }
    Bytes ReadFile(const std::string& file)
    {
        std::ifstream in(Path(file), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const std::string& file, const Bytes& bytes)
    {
        std::ofstream(Path(file), std::ios::binary | std::ios::trunc)
            .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    }
    bool Exists(const std::string& file)
    {
        struct stat st;
        return stat(Path(file).c_str(), &st) == 0;
    }
    // A new player's record with the name and country, as its plain image.
    static Bytes PlainImage(const char* name, const char* country, void (*change)(_UserInfo*) = nullptr)
    {
        // The change runs on the finished record just before it is written out, so a caller can
        // set values that CreateNewUser would not give.
        UserClass maker(nullptr, nullptr, 0, 0);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(maker.CreateNewUser(name, country, 0));
        if (change) change(maker.GetInfo());
        Bytes image(USER_RECORD_SIZE);
        UserInfoWriteRecord(maker.GetInfo(), image.data());
        return image;
    }
    static Bytes Encipher(const Bytes& plain)
    {
        void* block = EngEncryptionEncrypt(plain.data(), (EngUInt32)plain.size());
        EXPECT_NE(block, nullptr);
        // The block is longer than its input by the initialisation vector, so the size to copy is
        // the plain size plus that constant. The bytes are copied out before the block is freed.
        Bytes out((EngUInt8*)block, (EngUInt8*)block + plain.size() + ENG_ENCRYPTION_IV_SIZE);
        EngFree(block, 0, "test");
        return out;
    }
    std::string home, users;
    std::unique_ptr<ScopedEnv> data_env;
};

TEST_F(UserFileTest, EachFileModeReadsItsFormsAndRefusesTheRest)
{
    const Bytes plain = PlainImage("Anna", "GB");
    const Bytes enciphered = Encipher(plain);
    // The plain record is 11,228 bytes and the vector adds 16, which makes 11,244.
    ASSERT_EQ(enciphered.size(), 11244u);
    // One byte too few and, below, one too many: a file's size has to match exactly, not just
    // reach a minimum.
    Bytes short_plain(plain.begin(), plain.end() - 1);
    Bytes long_enciphered = enciphered;
    long_enciphered.push_back(0);
    const Bytes old_plain = PlainImage("Anna", "GB", [](_UserInfo* i) { i->FileVersion = 4.0f; });
    const Bytes old_enciphered = Encipher(old_plain);
    // The foreign file has the right size, so only its contents can give it away. The usual key
    // must be back before any reader runs.
    ASSERT_TRUE(EngEncryptionInit("another-key"));
    const Bytes foreign = Encipher(plain);
    ASSERT_TRUE(EngEncryptionInit(k_key));

    // Read together, the cases say that mode 0 takes plain files, mode 1 enciphered ones and mode
    // 2 either. The foreign file's message is given without a number, because a wrong key turns
    // the version into one that cannot be foretold.
    struct
    {
        const char* what;
        const Bytes* file;
        char mode;
        bool loads;
        const char* note; // in the log when refused
    } cases[] = {
        {"enciphered, mode 1", &enciphered, 1, true, nullptr},
        {"enciphered, mode 2", &enciphered, 2, true, nullptr},
        {"plain, mode 2", &plain, 2, true, nullptr},
        {"plain, mode 0", &plain, 0, true, nullptr},
        {"plain, mode 1", &plain, 1, false, "Could not load user file (Anna)"},
        {"enciphered, mode 0", &enciphered, 0, false, "Invalid user size (Anna)"},
        {"11,227 bytes, mode 2", &short_plain, 2, false, "Could not load user file (Anna)"},
        {"11,227 bytes, mode 0", &short_plain, 0, false, "Invalid user size (Anna)"},
        {"11,245 bytes, mode 2", &long_enciphered, 2, false, "Could not load user file (Anna)"},
        {"version 4.0 plain, mode 2", &old_plain, 2, false, "Invalid version in user file (4.000000 not 4.100000)"},
        {"version 4.0 plain, mode 0", &old_plain, 0, false, "Invalid version in user file (4.000000 not 4.100000)"},
        {"version 4.0 enciphered, mode 2", &old_enciphered, 2, false, "Invalid version in user file (4.0000"},
        {"another key's file, mode 2", &foreign, 2, false, "Invalid version in user file"},
    };
    for (const auto& c : cases)
    {
        // Clears the log for each case, so that a note found below was written by this case.
        DebugResetForTests();
        WriteFile("Anna.usr", *c.file);
        // The reader holds another player, which a refused file must not disturb.
        UserClass reader(nullptr, nullptr, 0, c.mode);
        ASSERT_TRUE(reader.CreateNewUser("Bob", "FR", 0));
        // A copy taken before the load. After a refusal the whole record must equal it, which
        // rules out a reader that fills in the new player first and checks afterwards.
        const _UserInfo before = *reader.GetInfo();

        EXPECT_EQ(reader.LoadUser("Anna", 0, nullptr, nullptr), c.loads) << c.what;
        if (c.loads)
        {
            EXPECT_STREQ(reader.GetName(), "Anna") << c.what;
            EXPECT_STREQ(reader.GetInfo()->CountryCode, "GB") << c.what;
            continue;
        }
        EXPECT_TRUE(reader.IsLoaded()) << c.what;
        EXPECT_EQ(memcmp(&before, reader.GetInfo(), sizeof(before)), 0) << c.what;
        // A refusal must leave the file on disk as it was, neither repaired nor deleted.
        EXPECT_EQ(ReadFile("Anna.usr"), *c.file) << c.what;
        std::string log;
        // The messages are joined into one text so that a note can be just part of a message, and
        // so that a failure prints the whole log.
        for (int i = 0; i < DebugGetNumMessages(); i++)
            log += std::string(DebugGetMessage(i)) + "\n";
        EXPECT_NE(log.find(c.note), std::string::npos) << c.what << "\n" << log;
    }
}

TEST_F(UserFileTest, APlayerKeepsItsOptionsAndTheLastPlayerFollowsLoadAndSave)
{
    UserClass user(nullptr, "Cribbage", 1, 2);
    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
    user.GetInfo()->Options.GameLength = 1;
    user.GetInfo()->Options.AnimSpeed = 7.5f;
    ASSERT_TRUE(user.AlwaysLoadThisUser(1));
    ASSERT_TRUE(user.Save(1));
    EXPECT_STREQ(ResolutionGetSettings()->LastPlayer, "Anna");
    const Bytes file = ReadFile("Anna.usr");
    ASSERT_EQ(file.size(), 11244u);
    // The search skips the 16 bytes of the vector and looks for the name in the enciphered part.
    EXPECT_EQ(std::string(file.begin() + 16, file.end()).find("Anna"), std::string::npos); // not in the clear

    // A look at the file hands out its always-load byte and country only.
    UserClass peek(nullptr, nullptr, 0, 2);
    // Both start with values the file does not hold, so the checks prove that they were written.
    // The country needs three bytes, for two letters and the closing zero.
    char always = 0, country[3] = "xx";
    EXPECT_TRUE(peek.LoadUser("Anna", 1, &always, country));
    EXPECT_EQ(always, 1);
    EXPECT_STREQ(country, "GB");
    // The look leaves the object without a player or an account, and the file keeps its bytes.
    EXPECT_FALSE(peek.IsLoaded());
    EXPECT_EQ(peek.GetAccount(), nullptr);
    EXPECT_EQ(ReadFile("Anna.usr"), file);
    EXPECT_FALSE(peek.LoadUser("Nobody", 1, &always, country));
    EXPECT_EQ(EngLogErrorCount(), 0); // a missing file is no error for a look

    UserClass next(nullptr, "Cribbage", 1, 2);
    ASSERT_TRUE(next.LoadUser("Anna", 0, nullptr, nullptr));
    // Compares the whole record, not just the two options set above, so a field lost on the way to
    // disk and back would show.
    EXPECT_EQ(memcmp(next.GetInfo(), user.GetInfo(), sizeof(_UserInfo)), 0);
    ASSERT_NE(next.GetAccount(), nullptr);
    // Loading empties the last player and the save that follows sets it again, so the name stands
    // there only after a completed save.
    EXPECT_STREQ(ResolutionGetSettings()->LastPlayer, "");
    ASSERT_TRUE(next.Save(1));
    EXPECT_STREQ(ResolutionGetSettings()->LastPlayer, "Anna");

    EXPECT_FALSE(next.LoadUser("Nobody", 0, nullptr, nullptr));
    EXPECT_TRUE(EngLogHasError("User file does not exist <Nobody>"));
    // A failed load keeps the player that was there before.
    EXPECT_STREQ(next.GetName(), "Anna");
}

TEST_F(UserFileTest, ADamagedRecordIsRepairedOnLoadAndACleanOneLogsNothing)
{
    // The longest name that fits: 19 letters and the closing zero fill the 20 bytes.
    const std::string name(19, 'A');
    WriteFile("Clean.usr", PlainImage("Clean", "GB"));
    UserClass user(nullptr, nullptr, 0, 2);
    ASSERT_TRUE(user.LoadUser("Clean", 0, nullptr, nullptr));
    // Shows first that a sound record logs nothing, so that the errors looked for below can only
    // come from the damaged one.
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();

    Bytes damaged = PlainImage("Clean", "GB",
                               [](_UserInfo* i)
                               {
                                   i->Options.CurrentCamera = 40;
                                   // NaN is false in every ordered comparison, so a check for "too
                                   // small or too large" would let it through. The load has to
                                   // catch it in another way and fall back to 4.
                                   i->Options.AnimSpeed = NAN;
                               });
    // In the plain image the name starts at byte 8 and the country at byte 30. Both are filled to
    // the last byte, so reading either as a C string would run on into what follows.
    memset(&damaged[8], 'A', 20); // a name without its zero byte
    memcpy(&damaged[30], "GBR", 3);
    WriteFile(name + ".usr", damaged);
    ASSERT_TRUE(user.LoadUser(name.c_str(), 0, nullptr, nullptr));
    const _UserInfo* info = user.GetInfo();
    EXPECT_EQ(info->Options.CurrentCamera, 1);
    EXPECT_EQ(info->Options.AnimSpeed, 4.0f);
    EXPECT_STREQ(info->Name, name.c_str());
    // "GBR" loses its third letter to the closing zero and becomes GB.
    EXPECT_STREQ(info->CountryCode, "GB");
    for (const char* field : {"CurrentCamera", "AnimSpeed", "Name", "CountryCode"})
        EXPECT_TRUE(EngLogHasError(field)) << field;
}

TEST_F(UserFileTest, TheFilesNameIsThePlayersAndASaveWritesNoOtherFile)
{
    // The file is called Bob but its record says Ann, as when someone copies a player file by
    // hand.
    WriteFile("Bob.usr", PlainImage("Ann", "GB"));
    UserClass user(nullptr, "Cribbage", 1, 2);
    ASSERT_TRUE(user.LoadUser("Bob", 0, nullptr, nullptr));
    EXPECT_STREQ(user.GetName(), "Bob");
    ASSERT_TRUE(user.Save(1));
    // A save that went by the record's name would have made this file.
    EXPECT_FALSE(Exists("Ann.usr"));
    // The file was laid down plain, at 11,228 bytes. The larger size shows that the save rewrote
    // it enciphered.
    EXPECT_EQ(ReadFile("Bob.usr").size(), 11244u);
    UserClass again(nullptr, nullptr, 0, 2);
    ASSERT_TRUE(again.LoadUser("Bob", 0, nullptr, nullptr));
    EXPECT_STREQ(again.GetName(), "Bob");
}

TEST_F(UserFileTest, ASaveThatCannotBeWrittenLeavesTheOldFileWhole)
{
    // Two ways for a write to fail, each with the enciphered and the plain mode. The messages
    // differ between the modes, so each needs its own expected text.
    struct
    {
        bool full_disk; // else a read-only folder
        char mode;
        const char* error;
    } cases[] = {{false, 2, "Error writing to user file"},
                 {false, 0, "Could not create user file"},
                 {true, 2, "Error writing to user file"},
                 {true, 0, "Could not write to user file"}};
    for (const auto& c : cases)
    {
        DebugResetForTests();
        UserClass user(nullptr, "Cribbage", 1, c.mode);
        ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
        ASSERT_TRUE(user.Save(1));
        const Bytes old = ReadFile("Anna.usr");
        // Changes the player after the good save, so that a write that got through by mistake
        // would differ from the old file.
        user.GetInfo()->Options.GameLength = 1;
        int failed_as_told;
        if (c.full_disk)
        {
            // 4,096 bytes is well below either file size, so the write breaks off partway and not
            // at the start. The log is checked inside the lambda, together with the save that
            // writes to it.
            failed_as_told =
                RunWithFileSizeLimit(4096, [&] { return !user.Save(1) && EngLogHasError(c.error) ? 0 : 1; });
        }
        else
        {
            // Without write permission on the folder no new file can be made in it. Root is not
            // held back by these bits, hence the helper around the save. Permission returns right
            // after, as the next case must save first.
            chmod(users.c_str(), 0555);
            failed_as_told = RunObeyingPermissions([&] { return !user.Save(1) && EngLogHasError(c.error) ? 0 : 1; });
            chmod(users.c_str(), 0755);
        }
        EXPECT_EQ(failed_as_told, 0) << c.full_disk << " " << (int)c.mode << EngLogErrorRecords();
        EXPECT_EQ(ReadFile("Anna.usr"), old) << c.full_disk << " " << (int)c.mode;
    }
}

TEST_F(UserFileTest, ThePlayersSmallOperationsNeedALoadedPlayer)
{
    UserClass user(nullptr, "Cribbage", 0, 2);
    EXPECT_FALSE(user.AlwaysLoadThisUser(1));
    EXPECT_TRUE(EngLogHasError("User not loaded."));
    EXPECT_FALSE(user.UpdateCountryCode("FR"));
    EXPECT_EQ(user.GetFileName(".sta"), nullptr);
    EXPECT_FALSE(user.Save(0));
    EXPECT_FALSE(user.DoesUserFileExist(""));
    EXPECT_TRUE(EngLogHasError("No name"));
    EXPECT_FALSE(user.SaveAccount());
    // Without a player this reports success, unlike SaveAccount just above.
    EXPECT_TRUE(user.SaveAccountIfAsked(1));

    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
    // Creating a player happens in memory. The file appears with the save at the end of this test.
    EXPECT_FALSE(user.DoesUserFileExist("Anna"));
    EXPECT_FALSE(user.UpdateCountryCode(""));
    // The third letter is dropped, and the shortened code goes to the account as well as to the
    // player's record.
    EXPECT_TRUE(user.UpdateCountryCode("FRA"));
    EXPECT_STREQ(user.GetInfo()->CountryCode, "FR");
    EXPECT_STREQ(user.GetAccount()->GetCountryCode(), "FR");
    char* sta = user.GetFileName(".sta");
    ASSERT_NE(sta, nullptr);
    // Nine characters are the backslash and the eight of "Anna.sta". The path still has its
    // backslashes here, as the fixture changes them only in its own copy of the folder.
    EXPECT_EQ(std::string(sta).substr(std::string(sta).size() - 9), "\\Anna.sta");
    // The caller owns the returned string and gives it back through EngFree.
    EngFree(sta, 0, "test");
    ASSERT_TRUE(user.Save(0));
    EXPECT_TRUE(user.DoesUserFileExist("Anna"));
}
} // namespace
