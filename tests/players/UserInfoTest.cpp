/*
 * Creates players through UserClass and checks the record it fills, the limits on its texts, and
 * the file names built from a player's name. Several tests read the record as raw bytes at fixed
 * offsets, so a field that moves or changes size fails here even while code using it by name still
 * works. The fixture resets the debug state and installs the game's hooks before each test, then
 * removes the hooks, which are shared by the whole program. The file-name test stands outside the
 * fixture and sets up a temporary data folder instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Account.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "PrefFolder.h"
#include "UserClass.h"
#include "UserHooks.h"

namespace
{
const size_t k_options = 44; // the options' offset in the record

const unsigned char* Bytes(const _UserInfo* info)
{
    return reinterpret_cast<const unsigned char*>(info);
}

// Copies the bytes out rather than casting the pointer, which would break the aliasing rules and
// could read a misaligned float.
float FloatAt(const _UserInfo* info, size_t offset)
{
    float value;
    memcpy(&value, Bytes(info) + offset, 4);
    return value;
}

int16_t Int16At(const _UserInfo* info, size_t offset)
{
    int16_t value;
    memcpy(&value, Bytes(info) + offset, 2);
    return value;
}

class UserInfoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        GameInstallUserHooks();
    }
    // The hooks outlive the fixture, so a later test would inherit them if they were not cleared
    // here.
    void TearDown() override { UserSetHooks(nullptr); }
    UserClass user{nullptr, "Cribbage", 0, 2};
};

TEST_F(UserInfoTest, NewPlayerRecordHoldsItsFieldsAtTheirFileOffsets)
{
    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
    const _UserInfo* info = user.GetInfo();
    const unsigned char* b = Bytes(info);

    EXPECT_EQ(FloatAt(info, 0), 4.1f);
    // The number differs from player to player, so the test can hold it to its range, 1 to 30000,
    // but not to a value.
    int32_t random;
    memcpy(&random, b + 4, 4);
    EXPECT_GE(random, 1);
    EXPECT_LE(random, 30000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 8)), "Anna");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 30)), "GB");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 33)), "4210");
    // 43310 is 0xA92E, and the low byte 0x2E comes first.
    EXPECT_EQ(b[10798], 0x2E); // port 43310, little-endian
    EXPECT_EQ(b[10799], 0xA9);
    EXPECT_EQ(b[8853], 0);             // AlwaysLoad
    EXPECT_EQ(Int16At(info, 8664), 1); // CurrentCamera

    EXPECT_EQ(b[k_options + 8759], 30); // game speed
    EXPECT_EQ(FloatAt(info, k_options + 8792), 1.2f);
    EXPECT_EQ(FloatAt(info, k_options + 8776), 0.25f);
    EXPECT_EQ(FloatAt(info, k_options + 8784), 0.5f);
    EXPECT_EQ(b[k_options + 11040], 255); // load mark
    EXPECT_EQ(b[k_options + 8796], 1);    // game time shown
    EXPECT_EQ(b[k_options + 8798], 0);    // wall clock hidden
    EXPECT_EQ(b[k_options + 8769], 3);    // card-face quality

    // Eight floats of 4 bytes each: the last one, i = 7, lies at 8268 + 28 = 8296 within the
    // options, or 8340 in the record.
    const float preset1[8] = {0.0f, -1.31589f, 12.14954f, 0.0f, 16.82251f, 100.23923f, 30.0f, 1.05113f};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(FloatAt(info, k_options + 8268 + 4 * i), preset1[i]) << i;

    // Deck 1 with back 0, the lights, the board sets and the network options.
    EXPECT_EQ(Int16At(info, k_options + 0), 1);
    EXPECT_EQ(FloatAt(info, k_options + 8688), 0.2f);
    EXPECT_EQ(b[k_options + 8692], 1);
    EXPECT_EQ(FloatAt(info, k_options + 8696), 1.0f);
    EXPECT_EQ(b[k_options + 8708], 1);
    EXPECT_EQ(FloatAt(info, k_options + 8712), 15.0f);
    EXPECT_EQ(Int16At(info, k_options + 8716), 1);
    EXPECT_EQ(Int16At(info, k_options + 8722), 1);
    EXPECT_EQ(Int16At(info, k_options + 8724), 29);
    // These nine bytes start at 44 + 10738 + 52 = 10834 in the record, so the 75 at index 7 is
    // byte 10841.
    const unsigned char network[] = {1, 1, 1, 1, 0, 1, 0, 75, 100};
    for (size_t i = 0; i < sizeof(network); i++)
        EXPECT_EQ(b[k_options + 10738 + 52 + i], network[i]) << i;
}

TEST_F(UserInfoTest, BytesNoFieldNamesStayZero)
{
    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
    const unsigned char* b = Bytes(user.GetInfo());
    // Spans between fields, each as [file offset, length).
    const size_t spans[][2] = {{28, 2},    {43, 1},    {8278, 2},    {8666, 66},  {8804, 8},
                               {9372, 36}, {9447, 33}, {10802, 32},  {10865, 43}, {10911, 173},
                               {11086, 2}, {11092, 1}, {11094, 126}, {11220, 8}};
    // The spans at 10802, 10865 and 11220 are missing from the unnamed bytes in
    // UserRecordTest.cpp: the writer carries them, and they are zero here because the player is
    // new. The failure message gives the offset in the record, not in the span.
    for (const auto& span : spans)
        for (size_t i = 0; i < span[1]; i++)
            EXPECT_EQ(b[span[0] + i], 0) << span[0] + i;
}

TEST_F(UserInfoTest, NegativeGameSecondsReadAsNoTime)
{
    _UserInfo info{};
    // Converted straight to a 32-bit unsigned number, -5 would read as 4294967291 seconds.
    info.GameSeconds = -5;
    EXPECT_EQ(UserInfoGetGameSeconds(&info), 0u);
    info.GameSeconds = 3725;
    EXPECT_EQ(UserInfoGetGameSeconds(&info), 3725u);
}

TEST_F(UserInfoTest, NewPlayerIsLoadedWithAnAccountThatIsNotSetUp)
{
    EXPECT_FALSE(user.IsLoaded());
    EXPECT_STREQ(user.GetName(), "");
    // Twenty characters are accepted but cut to 19 to leave room for the zero; with 21 the name is
    // refused, as the next test shows.
    ASSERT_TRUE(user.CreateNewUser("Twenty characters!!!", "GBR", 0));
    EXPECT_TRUE(user.IsLoaded());
    EXPECT_STREQ(user.GetName(), "Twenty characters!!"); // 19 characters and the zero
    EXPECT_STREQ(user.GetInfo()->CountryCode, "GB");
    EXPECT_FLOAT_EQ(user.GetGameVersion(nullptr), 4.21f);
    ASSERT_NE(user.GetAccount(), nullptr);
    EXPECT_FALSE(user.GetAccount()->IsSetup());

    user.Unload();
    EXPECT_FALSE(user.IsLoaded());
    EXPECT_EQ(user.GetAccount(), nullptr);
    // GetInfo still gives a readable record after Unload, with its version back at zero.
    EXPECT_EQ(user.GetInfo()->FileVersion, 0.0f);
}

TEST_F(UserInfoTest, AnOverlongNameIsRefusedAndLeavesNoPlayer)
{
    EXPECT_FALSE(user.CreateNewUser("Twenty-one characters", "GB", 0));
    EXPECT_FALSE(user.CreateNewUser(nullptr, "GB", 0));
    EXPECT_FALSE(user.IsLoaded());
    EXPECT_TRUE(EngLogHasError("Invalid name or country"));
}

TEST_F(UserInfoTest, GameVersionTextReadsBackOrGivesZero)
{
    _UserInfo info{};
    EXPECT_EQ(user.GetGameVersion(&info), 0.0f);
    EXPECT_TRUE(EngLogHasError("No game version set."));
    strcpy(info.GameVersion, "-4");
    EXPECT_EQ(user.GetGameVersion(&info), 0.0f);
    // The text holds thousandths: 4100 reads as 4.1.
    strcpy(info.GameVersion, "4100");
    EXPECT_FLOAT_EQ(user.GetGameVersion(&info), 4.1f);
}

TEST(UserFileNameTest, NamesLeadIntoTheUsersFolder)
{
    DebugResetForTests();
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char data_home[] = "/tmp/cribbage-users-XXXXXX";
    ASSERT_NE(mkdtemp(data_home), nullptr);
    setenv("XDG_DATA_HOME", data_home, 1);
    PrefFolderSetup("Cribbage Test", 0, nullptr);
    char buffer[USER_FILE_NAME_SIZE];
    std::string folder = PrefFolderGetSubFolder("Users", 1);
    EXPECT_NE(folder.find(data_home), std::string::npos);

    ASSERT_NE(UserGetUserFileName("Anna", buffer, nullptr), nullptr);
    EXPECT_EQ(std::string(buffer), folder + "\\Anna.usr");
    ASSERT_NE(UserGetUserFileName("Anna", buffer, ".sta"), nullptr);
    EXPECT_EQ(std::string(buffer), folder + "\\Anna.sta");
    EXPECT_NE(UserGetUserFileName("Twenty characters!!!", buffer, nullptr), nullptr);

    // The old text shows that the buffer is really emptied. An empty name returns the buffer, not
    // null, so a caller testing for null alone would take it for success.
    strcpy(buffer, "old");
    EXPECT_EQ(UserGetUserFileName("", buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(EngLogHasError("No name"));

    struct
    {
        const char* name;
    } refused[] = {{"Twenty-one characters"}, {".."}, {"..\\Anna"}, {"../Anna"}, {"."}};
    // A refused name gives null and an empty buffer. Besides the length limit, the cases cover the
    // dot names and paths with either kind of slash, which would lead out of the users folder.
    for (const auto& c : refused)
    {
        strcpy(buffer, "old");
        EXPECT_EQ(UserGetUserFileName(c.name, buffer, nullptr), nullptr) << c.name;
        EXPECT_STREQ(buffer, "") << c.name;
    }
    // Must match the logged message letter for letter; a change of spelling there needs the same
    // change here.
    EXPECT_TRUE(EngLogHasError("Invlalid name parameter"));
    PrefFolderResetForTests();
    unsetenv("XDG_DATA_HOME");
    std::string remove = std::string("rm -rf '") + data_home + "'";
    EXPECT_EQ(system(remove.c_str()), 0);
}
} // namespace
