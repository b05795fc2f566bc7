#include "EngBase64.h"

#include <cstring>
#include <new>

#include "EngDebug.h"

namespace
{
const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct DecodeMap
{
    EngUInt8 value[256];
    DecodeMap()
    {
        for (int i = 0; i < 256; i++)
            value[i] = 0;
        for (int i = 0; i < 64; i++)
            value[(unsigned char)k_alphabet[i]] = (EngUInt8)i;
        value[(unsigned char)'='] = 64;
    }
};

// A function-local object, so that decoding from another global object's
// constructor still finds the map filled.
const DecodeMap& GetDecodeMap()
{
    static const DecodeMap map;
    return map;
}

// The map is filled while the program's globals are constructed.
struct BuildAtStart
{
    BuildAtStart() { Base64BuildDecodeMap(); }
} g_build_at_start;

// Pads and characters outside the alphabet both count as 0 inside a byte.
inline EngUInt32 Value(const DecodeMap& map, char c)
{
    EngUInt8 v = map.value[(unsigned char)c];
    return v == 64 ? 0 : v;
}
} // namespace

void Base64BuildDecodeMap()
{
    (void)GetDecodeMap();
}

EngUInt32 Base64GetEncodedLength(EngUInt32 n)
{
    return (EngUInt32)(4 * (((uint64_t)n + 2) / 3));
}

EngUInt32 Base64GetDecodedLength(EngUInt32 n_characters)
{
    return (EngUInt32)((uint64_t)n_characters * 3 / 4);
}

bool Base64Decode(const char* text, EngUInt32 length, void* target, EngUInt32* decoded_length)
{
    if (length % 4 != 0) return false;
    if (length == 0)
    {
        if (decoded_length) *decoded_length = 0;
        return true;
    }
    if (!text || !target) return false;
    const DecodeMap& map = GetDecodeMap();
    EngUInt8* out = (EngUInt8*)target;
    EngUInt32 written = 0;
    for (EngUInt32 i = 0; i < length; i += 4)
    {
        EngUInt32 v0 = Value(map, text[i]), v1 = Value(map, text[i + 1]);
        EngUInt32 v2 = Value(map, text[i + 2]), v3 = Value(map, text[i + 3]);
        bool last = i + 4 == length;
        out[written++] = (EngUInt8)((v0 << 2) | (v1 >> 4));
        if (!last || text[i + 2] != '=') out[written++] = (EngUInt8)((v1 << 4) | (v2 >> 2));
        if (!last || text[i + 3] != '=') out[written++] = (EngUInt8)((v2 << 6) | v3);
    }
    if (decoded_length) *decoded_length = written;
    return true;
}

void Base64Coder::Encode(const void* data, EngUInt32 length, char* target)
{
    if (!data || length == 0 || !target) return;
    const EngUInt8* in = (const EngUInt8*)data;
    EngUInt32 i = 0;
    char* out = target;
    for (; i + 3 <= length; i += 3)
    {
        EngUInt32 group = ((EngUInt32)in[i] << 16) | ((EngUInt32)in[i + 1] << 8) | in[i + 2];
        *out++ = k_alphabet[(group >> 18) & 63];
        *out++ = k_alphabet[(group >> 12) & 63];
        *out++ = k_alphabet[(group >> 6) & 63];
        *out++ = k_alphabet[group & 63];
    }
    EngUInt32 left = length - i;
    if (left == 0) return;
    EngUInt32 group = (EngUInt32)in[i] << 16;
    if (left == 2) group |= (EngUInt32)in[i + 1] << 8;
    *out++ = k_alphabet[(group >> 18) & 63];
    *out++ = k_alphabet[(group >> 12) & 63];
    *out++ = left == 2 ? k_alphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
}

bool Base64Coder::Decode(const char* text, EngUInt32 length, void* target, EngUInt32* decoded_length)
{
    return Base64Decode(text, length, target, decoded_length);
}

EngUInt32 Base64Coder::GetPadCount(EngUInt32 n)
{
    return n % 3 == 0 ? 0 : 3 - n % 3;
}

Base64Coder* Base64CoderCreate()
{
    return new (std::nothrow) Base64Coder();
}

EngUInt32 Base32GetEncodedLength(EngUInt32 n)
{
    return (EngUInt32)(((uint64_t)n * 8 + 4) / 5);
}

bool Base32EncodeBlock(const EngUInt8* five_bytes, char* eight_values)
{
    if (!five_bytes || !eight_values) return false;
    uint64_t group = 0;
    for (int i = 0; i < 5; i++)
        group = (group << 8) | five_bytes[i];
    for (int i = 0; i < 8; i++)
        eight_values[i] = (char)((group >> (35 - 5 * i)) & 31);
    return true;
}

bool Base32EncodeToValues(const void* data, EngUInt32 length, char* values)
{
    if (!data || length == 0 || !values) return false;
    const EngUInt8* in = (const EngUInt8*)data;
    EngUInt32 count = Base32GetEncodedLength(length);
    EngUInt32 written = 0;
    for (EngUInt32 i = 0; i < length; i += 5)
    {
        EngUInt8 group[5] = {0, 0, 0, 0, 0};
        for (EngUInt32 j = 0; j < 5 && i + j < length; j++)
            group[j] = in[i + j];
        char block[8];
        Base32EncodeBlock(group, block);
        for (int j = 0; j < 8 && written < count; j++)
            values[written++] = block[j];
    }
    return true;
}

bool Base32MapValuesToAlphabet(char* values, EngUInt32 count, const char* alphabet)
{
    if (!values || !alphabet || count < 1 || strnlen(alphabet, 32) < 32) return false;
    for (EngUInt32 i = 0; i < count; i++)
    {
        unsigned char v = (unsigned char)values[i];
        if (v > 31) return false;
    }
    for (EngUInt32 i = 0; i < count; i++)
        values[i] = alphabet[(unsigned char)values[i]];
    return true;
}
