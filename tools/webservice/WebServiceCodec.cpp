#include "WebServiceCodec.h"

#include <tomcrypt.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace webcodec
{
namespace
{
const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._";

// What each thread that runs forms keeps from one form to the next: the
// schedules of the few keys the forms use, and one deflate and one inflate
// stream, reset between uses. Setting a key up, and zlib's state (a quarter
// of a megabyte for deflate, which the allocator hands back to the system
// each time), cost more than a small form's own work.
struct ThreadCodec
{
    static const int k_keys = 8;
    struct Key
    {
        std::string text;
        symmetric_key schedule;
    };
    // The most recently used first.
    Key keys[k_keys];
    int key_count = 0;
    z_stream deflater{};
    bool deflater_ready = false;
    z_stream inflater{};
    bool inflater_ready = false;
    // Every byte this thread's inflates have made.
    unsigned long long inflated = 0;

    ~ThreadCodec()
    {
        if (deflater_ready) deflateEnd(&deflater);
        if (inflater_ready) inflateEnd(&inflater);
    }

    // The key's schedule, set up once; null when the key is refused.
    symmetric_key* Schedule(const std::string& key)
    {
        int at = 0;
        while (at < key_count && keys[at].text != key)
            at++;
        if (at == key_count)
        {
            if (key_count < k_keys) key_count++;
            at = key_count - 1;
            keys[at].text.clear();
            if (blowfish_setup((const unsigned char*)key.data(), (int)key.size(), 0, &keys[at].schedule) != CRYPT_OK)
            {
                key_count--;
                return nullptr;
            }
            keys[at].text = key;
        }
        // Moved to the front, so that the least used one is replaced.
        for (; at > 0; at--)
            std::swap(keys[at], keys[at - 1]);
        return &keys[0].schedule;
    }

    z_stream* Deflater()
    {
        if (deflater_ready) return deflateReset(&deflater) == Z_OK ? &deflater : nullptr;
        deflater = z_stream{};
        deflater_ready = deflateInit(&deflater, Z_DEFAULT_COMPRESSION) == Z_OK;
        return deflater_ready ? &deflater : nullptr;
    }

    z_stream* Inflater()
    {
        if (inflater_ready) return inflateReset(&inflater) == Z_OK ? &inflater : nullptr;
        inflater = z_stream{};
        inflater_ready = inflateInit(&inflater) == Z_OK;
        return inflater_ready ? &inflater : nullptr;
    }
};

// Made on a thread's first use and freed with the thread.
ThreadCodec& Mine()
{
    thread_local std::unique_ptr<ThreadCodec> codec(new ThreadCodec);
    return *codec;
}

// Each byte's value in the alphabet, -1 for a byte outside its 64 (the pad
// among them): read once a character of every envelope.
struct AlphabetValues
{
    signed char of[256];
    AlphabetValues()
    {
        memset(of, -1, sizeof(of));
        for (int i = 0; i < 64; i++)
            of[(unsigned char)k_alphabet[i]] = (signed char)i;
    }
};

int ValueOf(char c)
{
    static const AlphabetValues values;
    return values.of[(unsigned char)c];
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
    // Written in place, each byte without a check of the room left.
    bytes->resize(text.size() / 4 * 3);
    char* out = &(*bytes)[0];
    // Every group before the last holds four characters of the 64, never a
    // pad: read without the pad's checks.
    const size_t padless = text.empty() ? 0 : text.size() - 4;
    for (size_t i = 0; i < padless; i += 4)
    {
        const int a = ValueOf(text[i]), b = ValueOf(text[i + 1]), c = ValueOf(text[i + 2]), d = ValueOf(text[i + 3]);
        if ((a | b | c | d) < 0)
        {
            bytes->clear();
            return false;
        }
        const unsigned value = (unsigned)a << 18 | (unsigned)b << 12 | (unsigned)c << 6 | (unsigned)d;
        *out++ = (char)(value >> 16);
        *out++ = (char)(value >> 8);
        *out++ = (char)value;
    }
    for (size_t i = padless; i < text.size(); i += 4)
    {
        int values[4];
        int pads = 0;
        for (int j = 0; j < 4; j++)
        {
            const char c = text[i + j];
            if (c == '_' && j >= 2)
            {
                values[j] = 0;
                pads++;
                continue;
            }
            if (pads || (values[j] = ValueOf(c)) < 0)
            {
                bytes->clear();
                return false;
            }
        }
        const unsigned value =
            (unsigned)values[0] << 18 | (unsigned)values[1] << 12 | (unsigned)values[2] << 6 | (unsigned)values[3];
        *out++ = (char)(value >> 16);
        if (pads < 2) *out++ = (char)(value >> 8);
        if (pads < 1) *out++ = (char)value;
    }
    bytes->resize((size_t)(out - bytes->data()));
    return true;
}

bool Blowfish(const std::string& key, std::string* bytes, bool encipher)
{
    if (key.size() < 8 || key.size() > 56) return false;
    symmetric_key* schedule = Mine().Schedule(key);
    if (!schedule) return false;
    unsigned char* data = (unsigned char*)&(*bytes)[0];
    for (size_t at = 0; at + 8 <= bytes->size(); at += 8)
    {
        const int result = encipher ? blowfish_ecb_encrypt(data + at, data + at, schedule)
                                    : blowfish_ecb_decrypt(data + at, data + at, schedule);
        if (result != CRYPT_OK) return false;
    }
    return true;
}

bool Deflate(const std::string& bytes, std::string* packed)
{
    // The same bytes compress2 writes at the default level: one stream, one call.
    z_stream* stream = Mine().Deflater();
    if (!stream) return false;
    packed->assign(deflateBound(stream, (uLong)bytes.size()), '\0');
    stream->next_in = (Bytef*)bytes.data();
    stream->avail_in = (uInt)bytes.size();
    stream->next_out = (Bytef*)&(*packed)[0];
    stream->avail_out = (uInt)packed->size();
    if (deflate(stream, Z_FINISH) != Z_STREAM_END) return false;
    packed->resize(stream->total_out);
    return true;
}

bool InflatePieces(const std::string& packed, const std::function<bool(const char*, size_t)>& take)
{
    z_stream* reset = Mine().Inflater();
    if (!reset) return false;
    z_stream& stream = *reset;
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
    Mine().inflated += stream.total_out;
    return result == Z_STREAM_END;
}

unsigned long long InflatedOnThisThread()
{
    return Mine().inflated;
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
