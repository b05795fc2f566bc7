#pragma once
// The web service's own coding of the game's envelopes, written apart from the
// game's so that each checks the other: URL-safe Base64 (the standard
// alphabet with '+' as '-', '/' as '.' and '=' as '_'); Blowfish in ECB mode
// over every whole 8-byte block, each block as two big-endian 32-bit halves, a
// last partial block left as it is; zlib deflate. The envelope is Blowfish,
// then deflate, then Base64; the packed form is Blowfish, then deflate.
// Inflating takes any level and stops at a size cap, so a small request cannot
// unpack into gigabytes.
#include <cstddef>
#include <functional>
#include <string>

namespace webcodec
{
// The most an inflated request may hold.
const size_t max_inflated = 8u * 1024u * 1024u;

std::string Base64UrlEncode(const std::string& bytes);
// False on a character outside the alphabet or a bad length.
bool Base64UrlDecode(const std::string& text, std::string* bytes);
// False for a key of fewer than 8 or more than 56 characters.
bool Blowfish(const std::string& key, std::string* bytes, bool encipher);
bool Deflate(const std::string& bytes, std::string* packed);
// False on damaged data or when the result would pass max bytes (too_large,
// when given, then set).
bool Inflate(const std::string& packed, std::string* bytes, size_t max = max_inflated, bool* too_large = nullptr);
// Inflates piece by piece, handing each to take as it comes and keeping
// none: take answers false to stop at once. True when the stream ended whole
// and take took every piece.
bool InflatePieces(const std::string& packed, const std::function<bool(const char*, size_t)>& take);
// The bytes the calling thread's inflates have made, all told: what a reader
// that stops early spared shows here.
unsigned long long InflatedOnThisThread();

bool Pack(const std::string& key, const std::string& plain, std::string* packed);
bool Unpack(const std::string& key, const std::string& packed, std::string* plain, size_t max = max_inflated,
            bool* too_large = nullptr);
bool Seal(const std::string& key, const std::string& plain, std::string* envelope);
bool Open(const std::string& key, const std::string& envelope, std::string* plain, size_t max = max_inflated,
          bool* too_large = nullptr);
} // namespace webcodec
