// The player record's stored image: the writer's offsets, the bytes it leaves
// zero, the reader's round trip, and the repairs a record read from a file
// gets before use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "UserClass.h"
#include "UserDefaults.h"
#include "UserHooks.h"
#include "UserInfo.h"

namespace
{
// The bytes no field names, as [file offset, length).
const size_t k_unnamed[][2] = {{28, 2},    {43, 1},   {8278, 2},  {8666, 66},   {8804, 8},  {8817, 3},  {8825, 3},
                               {9372, 36}, {9409, 3}, {9447, 33}, {10911, 173}, {11086, 2}, {11092, 1}, {11094, 126}};

// Each span is half open: {28, 2} covers bytes 28 and 29, while 30, where the country code starts,
// is a named byte.
bool IsUnnamed(size_t offset)
{
    for (const auto& span : k_unnamed)
        if (offset >= span[0] && offset < span[0] + span[1]) return true;
    return false;
}

// The 0xEE filling makes a byte the writer skips show up as 238; over a zeroed buffer it would
// pass for a zero the writer had stored.
std::vector<EngUInt8> Image(const _UserInfo& info)
{
    std::vector<EngUInt8> image(USER_RECORD_SIZE, 0xEE);
    UserInfoWriteRecord(&info, image.data());
    return image;
}

float FloatAt(const std::vector<EngUInt8>& b, size_t offset)
{
    float value;
    memcpy(&value, &b[offset], 4);
    return value;
}

TEST(UserRecordTest, ANewRecordIsWrittenAtItsFileOffsets)
{
    GameInstallUserHooks(); // the program's version is stamped
    UserClass user(nullptr, "Cribbage", 0, 0);
    ASSERT_TRUE(user.CreateNewUser("Anna", "GB", 0));
    const std::vector<EngUInt8> b = Image(*user.GetInfo());

    ASSERT_EQ(b.size(), 11228u);
    EXPECT_EQ(FloatAt(b, 0), 4.1f);
    // Puts the number together from its bytes, lowest first, whatever the machine's own order. The
    // top byte is made unsigned before the shift, since 128 or more shifted by 24 would not fit a
    // signed int.
    int32_t random = (int32_t)(b[4] | b[5] << 8 | b[6] << 16 | (uint32_t)b[7] << 24);
    EXPECT_GE(random, 1);
    EXPECT_LE(random, 30000);
    // Comparing five bytes takes in the terminating zero, so a longer name starting with the same
    // letters would fail.
    EXPECT_EQ(memcmp(&b[8], "Anna\0", 5), 0);
    EXPECT_EQ(memcmp(&b[30], "GB\0", 3), 0);
    EXPECT_EQ(memcmp(&b[33], "4210", 5), 0);
    EXPECT_EQ(b[8664], 1); // the camera in use, 16 bits
    EXPECT_EQ(b[8665], 0);
    EXPECT_EQ(b[8840], 1);     // game time shown
    EXPECT_EQ(b[8842], 0);     // wall clock hidden
    EXPECT_EQ(b[10798], 0x2E); // port 43310
    EXPECT_EQ(b[10799], 0xA9);
    EXPECT_EQ(b[11084], 255); // load mark
    for (size_t i = 0; i < b.size(); i++)
        EXPECT_TRUE(!IsUnnamed(i) || b[i] == 0) << i;

    // Left without initial values on purpose: the comparison covers the whole structure, so the
    // reader has to set every byte, the unnamed ones included.
    _UserInfo back;
    UserInfoReadRecord(b.data(), &back);
    EXPECT_EQ(memcmp(&back, user.GetInfo(), sizeof(back)), 0);
    UserSetHooks(nullptr);
}

// Every byte of the record set to a non-zero pattern: on this little-endian
// machine each named byte of the image equals the byte in memory, so a field
// at the wrong offset or missing from the list shows; the unnamed ones are 0.
TEST(UserRecordTest, EveryNamedByteTravelsAndTheRestIsZero)
{
    _UserInfo info;
    EngUInt8* memory = reinterpret_cast<EngUInt8*>(&info);
    // The values run from 1 to 251, never zero, so a byte that was dropped cannot look like one
    // that was copied. Neighbours differ (1, 8, 15, ...), and as 7 and 251 share no factor the
    // pattern repeats only after 251 bytes, so a field displaced by less than that shows.
    for (size_t i = 0; i < sizeof(info); i++)
        memory[i] = (EngUInt8)(1 + (i * 7) % 251);
    const std::vector<EngUInt8> b = Image(info);
    for (size_t i = 0; i < b.size(); i++)
        EXPECT_EQ(b[i], IsUnnamed(i) ? 0 : memory[i]) << i;

    // Starts without values again, so the unnamed bytes come out zero only if the reader leaves
    // them so.
    _UserInfo back;
    UserInfoReadRecord(b.data(), &back);
    const EngUInt8* read = reinterpret_cast<const EngUInt8*>(&back);
    for (size_t i = 0; i < sizeof(back); i++)
        EXPECT_EQ(read[i], IsUnnamed(i) ? 0 : memory[i]) << i;
}

// Gives each test a sound record, info, and the separate defaults that repairs draw on; a test
// damages info and leaves defaults alone.
class UserRepairTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // Clears the whole structure first, so that bytes which the default options do not set
        // have a known value when records are compared byte by byte.
        memset(&defaults, 0, sizeof(defaults));
        SetDefaultUserOptions(nullptr, &defaults);
        info = defaults;
        // The defaults carry options but no player, so the texts are filled in here with valid,
        // terminated values.
        strcpy(info.Name, "Anna");
        strcpy(info.CountryCode, "GB");
        strcpy(info.GameVersion, "4210");
    }
    _UserInfo defaults;
    _UserInfo info;
};

TEST_F(UserRepairTest, ACleanRecordIsLeftAloneAndLogsNothing)
{
    const _UserInfo before = info;
    EXPECT_EQ(UserInfoRepairAfterRead(&info, &defaults), 0);
    EXPECT_EQ(memcmp(&before, &info, sizeof(info)), 0);
    EXPECT_EQ(EngLogErrorCount(), 0);
}

TEST_F(UserRepairTest, DamagedFieldsTakeTheirDefaultsAndAreNamedInTheLog)
{
    // Each case names the field expected in the log, damages it and tests the result. Numbers out
    // of range or not finite go back to their default: camera 40 or -1 becomes 1. A text without a
    // terminator keeps what fits instead: twenty A's become nineteen and a zero. The lambdas
    // capture nothing, which lets them convert to plain function pointers.
    struct
    {
        const char* field;
        void (*damage)(_UserInfo*);
        bool (*repaired)(const _UserInfo*);
    } cases[] = {
        {"CurrentCamera", [](_UserInfo* i) { i->Options.CurrentCamera = 40; },
         [](const _UserInfo* i) { return i->Options.CurrentCamera == 1; }},
        {"CurrentCamera", [](_UserInfo* i) { i->Options.CurrentCamera = -1; },
         [](const _UserInfo* i) { return i->Options.CurrentCamera == 1; }},
        {"AnimSpeed", [](_UserInfo* i) { i->Options.AnimSpeed = NAN; },
         [](const _UserInfo* i) { return i->Options.AnimSpeed == 4.0f; }},
        {"CameraPresets[3].Fov", [](_UserInfo* i) { i->Options.CameraPresets[3].Fov = INFINITY; },
         [](const _UserInfo* i) { return i->Options.CameraPresets[3].Fov == 30.0f; }},
        {"Name", [](_UserInfo* i) { memset(i->Name, 'A', USER_NAME_SIZE); },
         [](const _UserInfo* i) { return std::string(i->Name) == std::string(19, 'A'); }},
        {"CountryCode", [](_UserInfo* i) { memcpy(i->CountryCode, "GBR", 3); },
         [](const _UserInfo* i) { return std::string(i->CountryCode) == "GB"; }},
        {"PictureFolder", [](_UserInfo* i) { memset(i->Options.PictureFolder, 'x', USER_PICTURE_FOLDER_SIZE); },
         [](const _UserInfo* i) { return strlen(i->Options.PictureFolder) == USER_PICTURE_FOLDER_SIZE - 1; }},
        {"LobbyServerIP", [](_UserInfo* i) { memset(i->Options.NetworkOptions.LobbyServerIP.Address, '1', 16); },
         [](const _UserInfo* i) { return strlen(i->Options.NetworkOptions.LobbyServerIP.Address) == 15; }},
    };
    for (const auto& c : cases)
    {
        // GoogleTest runs SetUp once for the whole test, so each case calls it again for a fresh
        // record and log. Otherwise the message from the first CurrentCamera case could satisfy
        // the second.
        SetUp();
        c.damage(&info);
        // The result is 1 for the one damaged field, and 0 when the same record is repaired again.
        EXPECT_EQ(UserInfoRepairAfterRead(&info, &defaults), 1) << c.field;
        EXPECT_TRUE(c.repaired(&info)) << c.field;
        EXPECT_TRUE(EngLogHasError(c.field)) << c.field;
        // What was repaired stays repaired.
        EXPECT_EQ(UserInfoRepairAfterRead(&info, &defaults), 0) << c.field;
    }
}
} // namespace
