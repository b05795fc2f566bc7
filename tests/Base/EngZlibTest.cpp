/*
 * Checks the text encodings and zlib wrappers, and the envelope built from them: data is
 * enciphered with a key, compressed and written as URL-safe Base64, and decoding undoes these
 * steps in reverse order. The buffers these calls return belong to the caller, who releases them
 * with EngFree. Refused input gives null, mostly with an error record, and the fixture clears the
 * records so that each test reads its own. The helpers make repeatable noise and zlib streams of
 * an exact plain size, which the tests use to probe size limits from both sides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "EngBase64.h"
#include "EngDebug.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "EngLogProbe.h"

namespace
{
// Long enough for the cipher, which refuses the five-letter key tried in the last test.
const char k_key[] = "HQT_WLD_58";

// Bytes that neither repeat nor compress much, the same on every run.
std::vector<unsigned char> NoisyBytes(size_t n, EngUInt32 seed = 12345)
{
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; i++)
    {
        // Unsigned arithmetic wraps round, so the same seed gives the same bytes. Bits 16 to 23
        // are used because the lowest bits of such a generator repeat after a short period.
        seed = seed * 1103515245u + 12345u;
        bytes[i] = (unsigned char)(seed >> 16);
    }
    return bytes;
}

// n zero bytes as one zlib stream, made without holding them all.
std::vector<unsigned char> DeflatedZeros(uint64_t n)
{
    std::vector<unsigned char> zeros(1 << 20, 0), out;
    unsigned char chunk[1 << 16];
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    for (;;)
    {
        // For 1048577 zeros the first round takes 1048576 and leaves 1, and the second takes that
        // 1 and finishes. For n = 0 the first round already finishes, with no input.
        uint64_t part = n < zeros.size() ? n : zeros.size();
        n -= part;
        stream.next_in = zeros.data();
        stream.avail_in = (uInt)part;
        // Z_FINISH may go only with the last piece, since deflate accepts no new input after it.
        int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        int err;
        // A completely filled chunk may mean that more output is waiting, so deflate runs again
        // until it leaves room. By then it has used up its input, and the next round may point
        // next_in at the zeros again.
        do
        {
            stream.next_out = chunk;
            stream.avail_out = sizeof(chunk);
            err = deflate(&stream, flush);
            out.insert(out.end(), chunk, chunk + (sizeof(chunk) - stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH && err == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return out;
}

std::string Base64Of(const std::string& text)
{
    // The '?' is outside the Base64 alphabet, so a character that Encode left unwritten would show
    // up in the comparison.
    std::string out(Base64GetEncodedLength((EngUInt32)text.size()), '?');
    Base64Coder* coder = Base64CoderCreate();
    coder->Encode(text.data(), (EngUInt32)text.size(), &out[0]);
    delete coder;
    return out;
}

class ZlibTest : public ::testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
};
} // namespace

TEST_F(ZlibTest, Base64MatchesRfc4648BothWays)
{
    const char* cases[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases)
    {
        EXPECT_EQ(Base64Of(c[0]), c[1]);
        std::string text = c[1];
        // The decoded length is worked out from the text length alone and cannot see pads: "Zg=="
        // has room for 3 bytes but holds 1, so the real count comes from n. The extra byte keeps
        // the vector from being empty for the empty text.
        std::vector<char> out(Base64GetDecodedLength((EngUInt32)text.size()) + 1);
        // A wrong starting value, so that the decoder must set the count itself, even to 0.
        EngUInt32 n = 99;
        ASSERT_TRUE(Base64Decode(text.c_str(), (EngUInt32)text.size(), out.data(), &n));
        EXPECT_EQ(std::string(out.data(), n), c[0]);
    }
}

TEST_F(ZlibTest, Base64LengthsAndPads)
{
    // Each started group of 3 bytes takes 4 characters, so 4 bytes need two groups and 8
    // characters.
    EngUInt32 lengths[][2] = {{0, 0}, {1, 4}, {3, 4}, {4, 8}};
    for (auto& l : lengths)
        EXPECT_EQ(Base64GetEncodedLength(l[0]), l[1]);
    // 7 * 3 / 4 is 5.25, rounded down.
    EXPECT_EQ(Base64GetDecodedLength(7), 5u);
    Base64Coder coder;
    EXPECT_EQ(coder.GetPadCount(3), 0u);
    // 4 bytes leave 1 in the last group, which needs two pads; 5 bytes leave 2, which need one.
    EXPECT_EQ(coder.GetPadCount(4), 2u);
    EXPECT_EQ(coder.GetPadCount(5), 1u);

    // A length that is not a multiple of 4 writes nothing and keeps the count.
    char out[8] = "keep";
    EngUInt32 n = 77;
    EXPECT_FALSE(Base64Decode("Zm9", 3, out, &n));
    EXPECT_EQ(n, 77u);
    EXPECT_STREQ(out, "keep");
}

TEST_F(ZlibTest, UrlSafeFormReplacesThreeCharacters)
{
    // fb ff gives "+/8=" in the standard alphabet.
    const unsigned char bytes[] = {0xfb, 0xff};
    // The bits 11111011 11111111 split into 62, 63 and 60, which are '+', '/' and '8', and one pad
    // fills the group. Here '_' stands for the pad, while the URL-safe alphabet of RFC 4648 uses
    // it for 63, so the two forms cannot be mixed.
    char* text = EngZlibEncodeDataToBase64(bytes, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "-.8_");
    // Both conversions swap one character for one, so they work in place and the length stays the
    // same.
    EngZlibConvertBase64FromUrlSafe(text);
    EXPECT_STREQ(text, "+/8=");
    EngZlibConvertBase64ToUrlSafe(text);
    EXPECT_STREQ(text, "-.8_");
    EngFree(text, 0, nullptr);

    char* word = EngZlibGetBase64StringForString("fo");
    ASSERT_NE(word, nullptr);
    EXPECT_STREQ(word, "Zm8_");
    EngFree(word, 0, nullptr);
    EXPECT_EQ(EngZlibGetBase64StringForString(nullptr), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("No string."), std::string::npos);
}

TEST_F(ZlibTest, Base32MatchesRfc4648WithoutPads)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    const char* cases[][2] = {{"f", "MY"},         {"fo", "MZXQ"},        {"foo", "MZXW6"},
                              {"foob", "MZXW6YQ"}, {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"}};
    for (auto& c : cases)
    {
        EngUInt32 n = (EngUInt32)strlen(c[0]);
        EngUInt32 count = Base32GetEncodedLength(n);
        // The extra zero byte ends the string, as neither Base32 function is asked to write a
        // terminator.
        std::vector<char> values(count + 1, 0);
        // Encoding takes two steps: the bytes are split into 5-bit values, one per char, and these
        // are then replaced in place by letters. "f" is 01100110, which gives 01100 = 12 = 'M' and
        // 110 filled up to 11000 = 24 = 'Y'.
        ASSERT_TRUE(Base32EncodeToValues(c[0], n, values.data()));
        ASSERT_TRUE(Base32MapValuesToAlphabet(values.data(), count, alphabet));
        EXPECT_STREQ(values.data(), c[1]);
    }
    EXPECT_EQ(Base32GetEncodedLength(1), 2u);
    EXPECT_EQ(Base32GetEncodedLength(5), 8u);
    // 6 bytes are 48 bits, and 48 / 5 = 9.6 rounds up to 10 characters.
    EXPECT_EQ(Base32GetEncodedLength(6), 10u);

    // 32 is one past the largest 5-bit value, so it has no letter.
    char bad[2] = {3, 32};
    EXPECT_FALSE(Base32MapValuesToAlphabet(bad, 2, alphabet));
    EXPECT_FALSE(Base32MapValuesToAlphabet(bad, 0, alphabet));
    EXPECT_FALSE(Base32MapValuesToAlphabet(bad, 1, "TOO SHORT"));
    EXPECT_FALSE(Base32EncodeToValues("x", 0, bad));
}

TEST_F(ZlibTest, CompressionRoundTripsAndInflateIsBounded)
{
    std::vector<unsigned char> data = NoisyBytes(5000);
    EngUInt32 packed_length = 0;
    void* packed = EngZlibCompressData(data.data(), (EngUInt32)data.size(), &packed_length);
    ASSERT_NE(packed, nullptr);
    EngUInt32 length = 0;
    unsigned char* plain = (unsigned char*)EngZlibUncompressData(packed, packed_length, &length);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(plain, plain + length), data);
    // The result carries a zero byte after its counted length, so plain text can be read as a C
    // string.
    EXPECT_EQ(plain[length], 0);
    EngFree(plain, 0, nullptr);
    EngFree(packed, 0, nullptr);

    // Zeros pack as tightly as deflate can; the cap holds exactly.
    std::vector<unsigned char> at_cap = DeflatedZeros(ENG_ZLIB_MAX_INFLATED);
    std::vector<unsigned char> past_cap = DeflatedZeros((uint64_t)ENG_ZLIB_MAX_INFLATED + 1);
    void* out = EngZlibInflateData(at_cap.data(), (EngUInt32)at_cap.size(), &length);
    ASSERT_NE(out, nullptr) << EngLogErrorRecords();
    EXPECT_EQ(length, ENG_ZLIB_MAX_INFLATED);
    EngFree(out, 0, nullptr);
    EXPECT_EQ(EngZlibInflateData(past_cap.data(), (EngUInt32)past_cap.size(), &length), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("buffer overrun"), std::string::npos);
}

TEST_F(ZlibTest, LimitedInflateHoldsItsOwnCap)
{
    struct Case
    {
        EngUInt32 plain;
        EngUInt32 limit;
        bool ok;
    };
    // Pairs on both sides of two limits show that the cap comes from the argument and that a plain
    // size equal to it still passes.
    const Case cases[] = {
        {16384, 16384, true}, {16385, 16384, false}, {10008, 10008, true}, {10009, 10008, false}, {1, 16384, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plain);
        std::vector<unsigned char> packed = DeflatedZeros(c.plain);
        EngUInt32 length = 0;
        void* out = EngZlibInflateDataLimited(packed.data(), (EngUInt32)packed.size(), c.limit, &length);
        EXPECT_EQ(out != nullptr, c.ok);
        if (out)
        {
            EXPECT_EQ(length, c.plain);
        }
        EngFree(out, 0, nullptr);
    }
    // A damaged stream is refused too.
    std::vector<unsigned char> packed = DeflatedZeros(100);
    // Half a stream lacks its end mark and checksum, so inflate can never report it complete,
    // although its plain size is far below the limit.
    packed.resize(packed.size() / 2);
    EngUInt32 length = 0;
    EXPECT_EQ(EngZlibInflateDataLimited(packed.data(), (EngUInt32)packed.size(), 16384, &length), nullptr);
}

TEST_F(ZlibTest, EnvelopeOfRepeatedTextRoundTripsAndABombIsRefused)
{
    // Enciphered repeats still repeat, so this packs near deflate's own ratio.
    std::string plain(200000, 'A');
    // Honest text can pack very tightly too, so the decoder must not refuse data for its packing
    // ratio; what counts is the inflated size.
    char* text =
        EngZlibEncryptCompressAndEncodeToBase64Data(k_key, plain.data(), (EngUInt32)plain.size(), 0, 0, nullptr);
    ASSERT_NE(text, nullptr);
    EngUInt32 length = 0;
    char* back = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, text, &length);
    EngFree(text, 0, nullptr);
    ASSERT_NE(back, nullptr) << EngLogErrorRecords();
    EXPECT_EQ(std::string(back, length), plain);
    EngFree(back, 0, nullptr);

    // A gibibyte of zeros in about a megabyte: refused at the cap.
    std::vector<unsigned char> bomb = DeflatedZeros(1ull << 30);
    // Clears the records so that the overrun found below comes from this stream.
    DebugResetForTests();
    EXPECT_EQ(EngZlibInflateData(bomb.data(), (EngUInt32)bomb.size(), &length), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("buffer overrun"), std::string::npos);
    // The zeros were never enciphered, which does not matter here: decoding inflates before it
    // deciphers, so the cap stops it first.
    char* wrapped = EngZlibEncodeDataToBase64(bomb.data(), (EngUInt32)bomb.size());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, wrapped, &length), nullptr);
    EngFree(wrapped, 0, nullptr);
}

TEST_F(ZlibTest, DeflateIntoTooSmallTargetFails)
{
    std::vector<unsigned char> data = NoisyBytes(100);
    unsigned char target[50];
    // Goes in as the room in the target. 100 noisy bytes cannot shrink to 50, so the call must
    // fail instead of writing past the end.
    EngUInt32 size = sizeof(target);
    EXPECT_FALSE(EngZlibDeflateData(data.data(), 100, target, &size, 9));
    EXPECT_NE(EngLogErrorRecords().find("out buffer not big enough"), std::string::npos);
}

TEST_F(ZlibTest, EnvelopeRoundTripsAtEverySize)
{
    // The cipher works on blocks of 8 bytes: 1 and 7 are less than a block, 8 is exactly one, 9
    // leaves a byte over, and 300000 is many blocks.
    for (size_t n : {1, 7, 8, 9, 300000})
    {
        DebugResetForTests();
        std::vector<unsigned char> data = NoisyBytes(n, (EngUInt32)n);
        char* text = EngZlibEncryptCompressAndEncodeToBase64Data(k_key, data.data(), (EngUInt32)n, 0, 0, nullptr);
        ASSERT_NE(text, nullptr) << n << EngLogErrorRecords();
        EXPECT_EQ(strlen(text) % 4, 0u);
        // strspn counts the leading characters found in the set, so it equals the length only if
        // the whole text is URL-safe.
        EXPECT_EQ(strspn(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._"), strlen(text));
        EngUInt32 length = 0;
        unsigned char* back = (unsigned char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, text, &length);
        ASSERT_NE(back, nullptr) << n << EngLogErrorRecords();
        EXPECT_EQ(std::vector<unsigned char>(back, back + length), data) << n;
        EXPECT_EQ(back[length], 0);
        EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
        EngFree(back, 0, nullptr);
        EngFree(text, 0, nullptr);
    }
}

TEST_F(ZlibTest, EnvelopeEnciphersWholeBlocksOnly)
{
    // 13 is one block of 8 and a rest of 5, which keeps its plain bytes.
    std::vector<unsigned char> data = NoisyBytes(13);
    EngUInt32 packed_length = 0;
    void* packed = EngZlibEncryptAndCompressData(k_key, data.data(), 13, &packed_length, 1);
    ASSERT_NE(packed, nullptr);
    EngUInt32 length = 0;
    // Inflating without deciphering lays bare what the cipher wrote: the first 8 bytes differ from
    // the input, the last 5 do not.
    unsigned char* inner = (unsigned char*)EngZlibInflateData(packed, packed_length, &length);
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(length, 13u);
    EXPECT_NE(memcmp(inner, data.data(), 8), 0);
    EXPECT_EQ(memcmp(inner + 8, data.data() + 8, 5), 0);
    EngFree(inner, 0, nullptr);

    unsigned char* back = (unsigned char*)EngZlibUncompressDataAndDecrpytIt(k_key, packed, packed_length, &length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(back, back + length), data);
    EngFree(back, 0, nullptr);
    EngFree(packed, 0, nullptr);
}

TEST_F(ZlibTest, EnvelopeFollowsItsPrefix)
{
    const char payload[] = "{\"v\":1,\"un\":\"player\"}";
    // Of the prefix text only the first 2 characters are used. sizeof counts the payload's
    // terminator, so it travels along and the decoded length includes it.
    char* text = EngZlibEncryptCompressAndEncodeToBase64Data(k_key, payload, sizeof(payload), 0, 2, "b=ignored");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, 2), "b=");
    EngUInt32 length = 0;
    // The decoder does not know about prefixes, so the caller has to step over it.
    char* back = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, text + 2, &length);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(length, sizeof(payload));
    EXPECT_STREQ(back, payload);
    EngFree(back, 0, nullptr);
    EngFree(text, 0, nullptr);

    // The prefix length and text must agree: refused are a length without text, a text with length
    // 0, and a length of 3 for a text of 2.
    for (auto prefix : {std::make_pair(2u, (const char*)nullptr), std::make_pair(0u, "b="), std::make_pair(3u, "b=")})
    {
        DebugResetForTests();
        EXPECT_EQ(EngZlibEncryptCompressAndEncodeToBase64Data(k_key, payload, 8, 0, prefix.first, prefix.second),
                  nullptr);
        EXPECT_NE(EngLogErrorRecords().find("Bad parameters."), std::string::npos) << EngLogErrorRecords();
    }
}

TEST_F(ZlibTest, BadEnvelopesAreRefused)
{
    std::vector<unsigned char> data = NoisyBytes(400);
    char* good = EngZlibEncryptCompressAndEncodeToBase64Data(k_key, data.data(), 400, 0, 0, nullptr);
    ASSERT_NE(good, nullptr);
    std::string text = good;
    EngFree(good, 0, nullptr);

    std::string corrupt = text;
    // Picks a letter that differs from the one there, so the text really changes. Damage that
    // still inflates is caught by the checksum at the end of a zlib stream.
    corrupt[text.size() / 2] = corrupt[text.size() / 2] == 'A' ? 'B' : 'A';
    // Taking off 8 characters, or adding 4, keeps the length a multiple of 4. Otherwise the Base64
    // step would refuse the text before inflate saw it.
    std::string truncated = text.substr(0, text.size() - 8);
    std::string trailing = text + "AAAA";

    // Past the cap of what an answer may inflate to.
    std::vector<unsigned char> bomb = DeflatedZeros((uint64_t)ENG_ZLIB_MAX_INFLATED + 1);
    char* dense = EngZlibEncodeDataToBase64(bomb.data(), (EngUInt32)bomb.size());
    ASSERT_NE(dense, nullptr);
    std::string oversized = dense;
    EngFree(dense, 0, nullptr);

    struct Case
    {
        std::string text;
        const char* inflate_text;
    } cases[] = {
        {corrupt, "inflate() error"},
        {truncated, "inflate() error"},
        {trailing, "inflate() internal error 1"},
        {oversized, "buffer overrun"},
    };
    for (const Case& c : cases)
    {
        DebugResetForTests();
        // A marker: a refused envelope must leave the caller's length as it was.
        EngUInt32 length = 1234;
        EXPECT_EQ(EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, c.text.c_str(), &length), nullptr);
        std::string log = EngLogErrorRecords();
        EXPECT_NE(log.find(c.inflate_text), std::string::npos) << log;
        EXPECT_NE(log.find("Could not inflate data."), std::string::npos) << log;
        EXPECT_EQ(length, 1234u);
    }

    // Not Base64 by its length: none, and nothing logged.
    DebugResetForTests();
    // One character fewer breaks the multiple of 4. This refusal leaves no error record, so the
    // null result is its only sign.
    EXPECT_EQ(EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(k_key, text.substr(1).c_str(), nullptr), nullptr);
    EXPECT_EQ(EngLogErrorCount(), 0);
}

TEST_F(ZlibTest, EnvelopeArgumentsAreChecked)
{
    struct Case
    {
        const char* key;
        const char* data;
        EngUInt32 length;
        const char* text;
    } cases[] = {{nullptr, "data", 4, "No cipher"}, {k_key, nullptr, 4, "No data."}, {k_key, "data", 0, "No data."}};
    for (const Case& c : cases)
    {
        DebugResetForTests();
        EXPECT_EQ(EngZlibEncryptCompressAndEncodeToBase64Data(c.key, c.data, c.length, 0, 0, nullptr), nullptr);
        // The decoder takes no length, so the row with length 0 is given an empty text instead.
        // Each of the two calls logs one error, hence the count of 2.
        EXPECT_EQ(EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(c.key, c.length ? c.data : "", nullptr), nullptr);
        EXPECT_EQ(EngLogErrorCount(), 2);
        EXPECT_NE(EngLogErrorRecords().find(c.text), std::string::npos) << EngLogErrorRecords();
    }
    DebugResetForTests();
    // The data is one whole block, so the cipher has something to encipher and the short key
    // cannot go unnoticed.
    EXPECT_EQ(EngZlibEncryptCompressAndEncodeToBase64Data("short", "12345678", 8, 0, 0, nullptr), nullptr);
    EXPECT_NE(EngLogErrorRecords().find("Could not encrpyt data."), std::string::npos);
}
