/*
 * Checks the file cipher and the Blowfish functions against published vectors and against files in
 * a scratch folder. A stored record is a 16-byte vector followed by the enciphered bytes, so it
 * takes 16 bytes more than the record. The file cipher's key is shared state set by
 * EngEncryptionInit: the fixture sets one before each test, and a test that needs another key sets
 * it again. The Blowfish functions take their key as an argument instead and need no setup.
 * Refusals are judged by the return value, the logged records and the buffers that must stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <tomcrypt.h>
#include <vector>

#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngLogProbe.h"
#include "FileSizeLimit.h"
#include "ReplaceTemporary.h"

namespace
{
// Turns pairs of hex digits into bytes, so "2b7e" gives 0x2b and 0x7e. The loop needs two digits
// at a time, so an odd last digit is dropped.
std::vector<unsigned char> Hex(const char* text)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2)
        bytes.push_back((unsigned char)strtoul(std::string(text + i, 2).c_str(), nullptr, 16));
    return bytes;
}

// The published test key of the AES modes, as a key text (it holds no zero byte).
const char* SpKey()
{
    // Static, so the returned pointer stays valid after the call. The text is filled in on the
    // first call and not changed afterwards.
    static std::string key;
    if (key.empty())
    {
        std::vector<unsigned char> bytes = Hex("2b7e151628aed2a6abf7158809cf4f3c");
        key.assign(bytes.begin(), bytes.end());
    }
    return key.c_str();
}

class FileCipherTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // This key has 15 characters, within the accepted 1 to 16. Setting it here also replaces
        // the key that an earlier test may have put in place.
        ASSERT_TRUE(EngEncryptionInit("PEGBOARD_KEY_73"));
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/engcipher_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    std::string Get(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
};
} // namespace

TEST_F(FileCipherTest, KeyTextMustHaveOneToSixteenCharacters)
{
    struct Case
    {
        const char* key;
        bool accepted;
    } cases[] = {{"k", true}, {"0123456789abcdef", true}, {"0123456789abcdefg", false}, {"", false}, {nullptr, false}};
    for (const Case& c : cases)
    {
        // Without the reset, the record left by one refused key would satisfy the check for the
        // next one.
        DebugResetForTests();
        EXPECT_EQ(EngEncryptionInit(c.key), c.accepted) << (c.key ? c.key : "(none)");
        EXPECT_EQ(EngLogErrorRecords().find("Invalid password") != std::string::npos, !c.accepted);
    }
}

// Each counter block of the published CTR-AES128 example serves as the vector
// of a one-block record: enciphering and deciphering are the same operation.
TEST_F(FileCipherTest, CounterModeMatchesPublishedAesVectors)
{
    ASSERT_TRUE(EngEncryptionInit(SpKey()));
    const char* vectors[][3] = {
        {"f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "6bc1bee22e409f96e93d7e117393172a", "874d6191b620e3261bef6864990db6ce"},
        {"f0f1f2f3f4f5f6f7f8f9fafbfcfdff00", "ae2d8a571e03ac9c9eb76fac45af8e51", "9806f66b7970fdff8617187bb9fffdff"},
        {"f0f1f2f3f4f5f6f7f8f9fafbfcfdff01", "30c81c46a35ce411e5fbc1191a0a52ef", "5ae4df3edbd5d35e5b4f09020db03eab"},
        {"f0f1f2f3f4f5f6f7f8f9fafbfcfdff02", "f69f2445df4f9b17ad2b417be66c3710", "1e031dda2fbe03d1792170a0f3009cee"},
    };
    for (auto& v : vectors)
    {
        std::vector<unsigned char> block = Hex(v[0]);
        std::vector<unsigned char> plain = Hex(v[1]);
        block.insert(block.end(), plain.begin(), plain.end());
        // The length counts the record without its vector. The call works in place and puts the
        // result at the front of the block, over the vector.
        ASSERT_TRUE(EngEncryptionDecrypt(block.data(), 16));
        EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 16), Hex(v[2])) << v[0];
        // Before the call this byte held the first input byte, which is not zero in the four
        // vectors, so the zero was written by the call.
        EXPECT_EQ(block[16], 0) << "a zero byte follows the record";
    }
}

// The counter is the whole block as one little-endian number: with a vector
// of ff ff ff 00 ..., the next blocks are 00 00 00 01 ... and 01 00 00 01 ...;
// the last block is used only in part.
TEST_F(FileCipherTest, CounterCarriesFromByteZeroUpwards)
{
    ASSERT_TRUE(EngEncryptionInit(SpKey()));
    // Adding 1 to ff ff ff 00 turns the first three bytes to 00 and carries into the fourth, which
    // becomes 01. The 9s after it show that the carry stops there.
    unsigned char iv[16] = {0xff, 0xff, 0xff, 0x00, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    unsigned char counters[3][16];
    memcpy(counters[0], iv, 16);
    memcpy(counters[1], iv, 16);
    counters[1][0] = counters[1][1] = counters[1][2] = 0x00;
    counters[1][3] = 0x01;
    memcpy(counters[2], counters[1], 16);
    counters[2][0] = 0x01;

    // The expected key stream is built separately, by enciphering the three counters as single
    // blocks with libtomcrypt. A round count of 0 selects the library's default for the key size.
    symmetric_key aes;
    ASSERT_EQ(aes_setup((const unsigned char*)SpKey(), 16, 0, &aes), CRYPT_OK);
    unsigned char keystream[48];
    for (int i = 0; i < 3; i++)
        aes_ecb_encrypt(counters[i], keystream + 16 * i, &aes);

    // 36 bytes use the key stream of two whole blocks and 4 bytes of the third.
    const EngUInt32 n = 36;
    unsigned char block[16 + n];
    memcpy(block, iv, 16);
    for (EngUInt32 i = 0; i < n; i++)
        block[16 + i] = (unsigned char)(i * 7 + 1);
    ASSERT_TRUE(EngEncryptionDecrypt(block, n));
    for (EngUInt32 i = 0; i < n; i++)
        EXPECT_EQ(block[i], (unsigned char)((i * 7 + 1) ^ keystream[i])) << "byte " << i;
}

TEST_F(FileCipherTest, EachEncipheringDrawsANewVector)
{
    const char record[] = "a player record of some length";
    // sizeof counts the closing zero as well: the record has 31 bytes, and with its vector it
    // takes 47.
    const EngUInt32 n = sizeof(record);
    unsigned char* first = (unsigned char*)EngEncryptionEncrypt(record, n);
    unsigned char* second = (unsigned char*)EngEncryptionEncrypt(record, n);
    ASSERT_TRUE(first && second);
    // The vectors must differ although key and record are the same; otherwise both records would
    // be enciphered with one key stream.
    EXPECT_NE(memcmp(first, second, 16), 0);
    EXPECT_NE(memcmp(first + 16, record, n), 0);
    for (unsigned char* block : {first, second})
    {
        ASSERT_TRUE(EngEncryptionDecrypt(block, n));
        EXPECT_EQ(memcmp(block, record, n), 0);
        // The caller owns the returned block and gives it back with EngFree.
        EngFree(block, 0, nullptr);
    }
}

TEST_F(FileCipherTest, MissingDataIsRefused)
{
    EXPECT_EQ(EngEncryptionEncrypt(nullptr, 4), nullptr);
    EXPECT_EQ(EngEncryptionEncrypt("x", 0), nullptr);
    EXPECT_FALSE(EngEncryptionDecrypt(nullptr, 4));
    EXPECT_EQ(EngLogErrorCount(), 3);
    EXPECT_NE(EngLogErrorRecords().find("Invalid data"), std::string::npos);
}

TEST_F(FileCipherTest, RecordFileHoldsVectorAndRecordAndReadsBack)
{
    unsigned char record[100];
    for (int i = 0; i < 100; i++)
        record[i] = (unsigned char)(i * 3);
    std::string path = Path("Player.usr");
    ASSERT_TRUE(EngEncryptionEncryptAndWriteToFile(path.c_str(), record, 100));
    EXPECT_EQ(Get("Player.usr").size(), 116u);
    EXPECT_TRUE(EngEncryptionIsFileSizeOk(path.c_str(), 100));
    // The size given is that of the record alone: 99 would need a file of 115 bytes, and this one
    // has 116.
    EXPECT_FALSE(EngEncryptionIsFileSizeOk(path.c_str(), 99));

    unsigned char back[100] = {};
    ASSERT_TRUE(EngEncryptionReadFromFileAndDecrypt(path.c_str(), back, 100));
    EXPECT_EQ(memcmp(back, record, 100), 0);

    // Rewriting replaces the old record whole and leaves nothing beside it.
    record[0] = 99;
    ASSERT_TRUE(EngEncryptionEncryptAndWriteToFile(path.c_str(), record, 50));
    // 50 + 16 bytes. Had the shorter record been written over the old one in place, the file would
    // still have 116.
    EXPECT_EQ(Get("Player.usr").size(), 66u);
    EXPECT_FALSE(HasReplaceTemporary(path));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

TEST_F(FileCipherTest, ARecordThatCannotBeStoredKeepsTheLastGoodFile)
{
    unsigned char record[100] = {7};
    std::string path = Path("Player.usr");
    ASSERT_TRUE(EngEncryptionEncryptAndWriteToFile(path.c_str(), record, 100));
    std::string good = Get("Player.usr");
    // 116 bytes fit under the limit, 1016 do not.
    int code = RunWithFileSizeLimit(300,
                                    [&]
                                    {
                                        // The steps report through a number: 1 means the write
                                        // claimed success, 2 that it failed without a log record,
                                        // and 0 is the expected outcome.
                                        DebugResetForTests();
                                        unsigned char big[1000] = {9};
                                        if (EngEncryptionEncryptAndWriteToFile(path.c_str(), big, sizeof(big)))
                                            return 1;
                                        return EngLogErrorCount() > 0 ? 0 : 2;
                                    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get("Player.usr"), good);
    EXPECT_FALSE(HasReplaceTemporary(path));
}

TEST_F(FileCipherTest, RecordFileOfWrongSizeIsNotRead)
{
    // A record of 101 bytes makes a file of 117, one more than the 116 that a 100-byte read
    // expects.
    unsigned char record[101] = {1, 2, 3};
    std::string path = Path("Stats.sta");
    ASSERT_TRUE(EngEncryptionEncryptAndWriteToFile(path.c_str(), record, 101));
    for (const std::string& file : {path, Path("missing.usr")})
    {
        DebugResetForTests();
        unsigned char target[100];
        memset(target, 0xAB, sizeof(target));
        EXPECT_FALSE(EngEncryptionReadFromFileAndDecrypt(file.c_str(), target, 100));
        for (unsigned char b : target)
            ASSERT_EQ(b, 0xAB);
        EXPECT_EQ(EngLogErrorCount(), 1);
        EXPECT_NE(EngLogErrorRecords().find("( EERFD )    Bad size in file <" + file + ">"), std::string::npos)
            << EngLogErrorRecords();
    }
}

TEST_F(FileCipherTest, OpenFileHoldsRecordsOneAfterAnother)
{
    std::string path = Path("Account.acc");
    const char details[] = "details";
    const char ratings[] = "ratings and more";
    {
        // The inner block ends the writer's life, so its data has reached the file before the size
        // is read.
        EngFile file;
        ASSERT_TRUE(file.CreateForWriting(path.c_str(), 0));
        ASSERT_TRUE(EngEncryptionEncryptAndWriteToOpenFile(&file, details, sizeof(details)));
        ASSERT_TRUE(EngEncryptionEncryptAndWriteToOpenFile(&file, ratings, sizeof(ratings)));
    }
    // (8 + 16) + (17 + 16) = 57 bytes: each of the two records has its own vector.
    EXPECT_EQ(Get("Account.acc").size(), sizeof(details) + sizeof(ratings) + 32);

    EngFile file;
    ASSERT_TRUE(file.OpenForReading(path.c_str(), 0, 1));
    // The check compares the whole file with one record, and 57 bytes are not 8 + 16. The reads
    // below start at the first record, so the check must leave the position alone.
    EXPECT_FALSE(EngEncryptionIsOpenFileSizeOk(&file, sizeof(details)));
    char a[sizeof(details)], b[sizeof(ratings)];
    // No lengths are stored, so the records have to be read in the order and with the sizes in
    // which they were written.
    ASSERT_TRUE(EngEncryptionReadFromOpenFileAndDecrypt(&file, a, sizeof(a)));
    ASSERT_TRUE(EngEncryptionReadFromOpenFileAndDecrypt(&file, b, sizeof(b)));
    EXPECT_STREQ(a, details);
    EXPECT_STREQ(b, ratings);
    // Past the end: the read fails and the target stays as it was.
    char c[4] = "abc";
    EXPECT_FALSE(EngEncryptionReadFromOpenFileAndDecrypt(&file, c, sizeof(c)));
    EXPECT_STREQ(c, "abc");
    EXPECT_FALSE(EngEncryptionIsOpenFileSizeOk(nullptr, 1));
}

// Published Blowfish vectors whose keys are texts (no zero byte).
TEST(BlowfishTest, MatchesPublishedVectors)
{
    struct Case
    {
        // The key is passed as C text without a length, so it ends at its first zero byte. The
        // four keys have 8, 8, 17 and 26 characters.
        std::string key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {std::string(8, '\xff'), "ffffffffffffffff", "51866fd5b85ecb8a"},
        {std::string(8, '\x11'), "1111111111111111", "2466dd878b963c9d"},
        {"Who is John Galt?", "fedcba9876543210", "cc91732b8022f684"},
        {"abcdefghijklmnopqrstuvwxyz", "424c4f5746495348", "324ed0fef413a203"},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> data = Hex(c.plain);
        // Works in place, so the same buffer then goes back through deciphering and must give the
        // plain bytes again.
        ASSERT_TRUE(EngEncryptionEncryptDataUsingBlowfishEncryption(c.key.c_str(), data.data(), 8));
        EXPECT_EQ(data, Hex(c.cipher)) << c.key;
        ASSERT_TRUE(EngEncryptionDecryptDataUsingBlowfishEncryption(c.key.c_str(), data.data(), 8));
        EXPECT_EQ(data, Hex(c.plain)) << c.key;
    }
}

TEST(BlowfishTest, OnlyWholeBlocksChange)
{
    unsigned char data[15], original[15];
    for (int i = 0; i < 15; i++)
        original[i] = data[i] = (unsigned char)(0x40 + i);
    ASSERT_TRUE(EngEncryptionEncryptDataUsingBlowfishEncryption("HQT_WLD_58", data, 15));
    int changed = 0;
    for (int i = 0; i < 8; i++)
        changed += data[i] != original[i];
    // Key and data are fixed, so this count comes out the same in each run.
    EXPECT_EQ(changed, 8);
    EXPECT_EQ(memcmp(data + 8, original + 8, 7), 0);
    ASSERT_TRUE(EngEncryptionDecryptDataUsingBlowfishEncryption("HQT_WLD_58", data, 15));
    EXPECT_EQ(memcmp(data, original, 15), 0);
}

TEST(BlowfishTest, ShortDataAndShortKeysAreRefused)
{
    unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Both limits are missed by one: 7 bytes of data, then a key of 7 characters. Keys of 8
    // characters are accepted in the vector test.
    struct Case
    {
        const char* key;
        void* data;
        EngUInt32 n;
        const char* text;
    } cases[] = {
        {"longenough", data, 7, "Invalid data (must be at least 8 bytes long)."},
        {"longenough", nullptr, 8, "Invalid data (must be at least 8 bytes long)."},
        {"seven77", data, 8, "Invalid key."},
        {nullptr, data, 8, "Invalid key."},
    };
    for (const Case& c : cases)
    {
        for (bool encipher : {true, false})
        {
            DebugResetForTests();
            bool ok = encipher ? EngEncryptionEncryptDataUsingBlowfishEncryption(c.key, c.data, c.n)
                               : EngEncryptionDecryptDataUsingBlowfishEncryption(c.key, c.data, c.n);
            EXPECT_FALSE(ok);
            EXPECT_NE(EngLogErrorRecords().find(c.text), std::string::npos) << EngLogErrorRecords();
        }
    }
    const unsigned char untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Six of the eight refused calls were given this buffer, so it must still hold its first
    // values.
    EXPECT_EQ(memcmp(data, untouched, 8), 0);
}
