#include "WebServiceCodec.h"

#include <tomcrypt.h>
#include <zlib.h>

#include <cstring>

namespace webcodec
{
namespace
{
const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";

int ValueOf(char c)
{
    const char* at = c ? strchr(k_alphabet, c) : nullptr;
    return at && at - k_alphabet < 64 ? (int)(at - k_alphabet) : -1;
}
} // namespace

std::string Base64UrlEncode(const std::string& bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        const size_t left = bytes.size() - i;
        unsigned value = (unsigned char)bytes[i] << 16;
        if (left > 1) value |= (unsigned char)bytes[i + 1] << 8;
        if (left > 2) value |= (unsigned char)bytes[i + 2];
        text += k_alphabet[(value >> 18) & 63];
        text += k_alphabet[(value >> 12) & 63];
        text += left > 1 ? k_alphabet[(value >> 6) & 63] : '_';
        text += left > 2 ? k_alphabet[value & 63] : '_';
    }
    return text;
}

bool Base64UrlDecode(const std::string& text, std::string* bytes)
{
    bytes->clear();
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4)
    {
        int values[4];
        int pads = 0;
        for (int j = 0; j < 4; j++)
        {
            const char c = text[i + j];
            if (c == '_' && i + 4 == text.size() && j >= 2)
            {
                values[j] = 0;
                pads++;
                continue;
            }
            if (pads || (values[j] = ValueOf(c)) < 0) return false;
        }
        const unsigned value =
            (unsigned)values[0] << 18 | (unsigned)values[1] << 12 | (unsigned)values[2] << 6 | (unsigned)values[3];
        *bytes += (char)(value >> 16);
        if (pads < 2) *bytes += (char)(value >> 8);
        if (pads < 1) *bytes += (char)value;
    }
    return true;
}

bool Blowfish(const std::string& key, std::string* bytes, bool encipher)
{
    if (key.size() < 8 || key.size() > 56) return false;
    symmetric_key schedule;
    if (blowfish_setup((const unsigned char*)key.data(), (int)key.size(), 0, &schedule) != CRYPT_OK) return false;
    unsigned char* data = (unsigned char*)&(*bytes)[0];
    for (size_t at = 0; at + 8 <= bytes->size(); at += 8)
    {
        const int result = encipher ? blowfish_ecb_encrypt(data + at, data + at, &schedule)
                                    : blowfish_ecb_decrypt(data + at, data + at, &schedule);
        if (result != CRYPT_OK) return false;
    }
    return true;
}

bool Deflate(const std::string& bytes, std::string* packed)
{
    uLongf size = compressBound((uLong)bytes.size());
    packed->assign(size, '\0');
    if (compress2((Bytef*)&(*packed)[0], &size, (const Bytef*)bytes.data(), (uLong)bytes.size(),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    packed->resize(size);
    return true;
}

bool InflatePieces(const std::string& packed, const std::function<bool(const char*, size_t)>& take)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = (Bytef*)packed.data();
    stream.avail_in = (uInt)packed.size();
    unsigned char chunk[16384];
    int result = Z_OK;
    while (result != Z_STREAM_END)
    {
        stream.next_out = chunk;
        stream.avail_out = sizeof(chunk);
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) break;
        const size_t got = sizeof(chunk) - stream.avail_out;
        if (got && !take((const char*)chunk, got))
        {
            result = Z_DATA_ERROR;
            break;
        }
        if (result == Z_OK && got == 0 && stream.avail_in == 0) break; // truncated
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

bool Inflate(const std::string& packed, std::string* bytes, size_t max, bool* too_large)
{
    bytes->clear();
    if (too_large) *too_large = false;
    const bool whole = InflatePieces(packed,
                                     [&](const char* piece, size_t size)
                                     {
                                         if (bytes->size() + size > max)
                                         {
                                             if (too_large) *too_large = true;
                                             return false;
                                         }
                                         bytes->append(piece, size);
                                         return true;
                                     });
    if (!whole) bytes->clear();
    return whole;
}

bool Pack(const std::string& key, const std::string& plain, std::string* packed)
{
    std::string bytes = plain;
    return Blowfish(key, &bytes, true) && Deflate(bytes, packed);
}

bool Unpack(const std::string& key, const std::string& packed, std::string* plain, size_t max, bool* too_large)
{
    return Inflate(packed, plain, max, too_large) && Blowfish(key, plain, false);
}

bool Seal(const std::string& key, const std::string& plain, std::string* envelope)
{
    std::string packed;
    if (!Pack(key, plain, &packed)) return false;
    *envelope = Base64UrlEncode(packed);
    return true;
}

bool Open(const std::string& key, const std::string& envelope, std::string* plain, size_t max, bool* too_large)
{
    std::string packed;
    if (too_large) *too_large = false;
    return Base64UrlDecode(envelope, &packed) && Unpack(key, packed, plain, max, too_large);
}
} // namespace webcodec
