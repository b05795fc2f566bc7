/*
 * Derives salted keys from secrets as hex, on permitted threads only. Each thread carries its own
 * permission, checked before a derivation starts, while one atomic log switch serves them all.
 * Random bytes come out raw, not as hex.
 */
#include "WebServiceSecrets.h"

#include <atomic>
#include <cstdio>
#include <random>

#include <tomcrypt.h>

namespace
{
thread_local bool t_may_stretch = true;
std::atomic<bool> g_log_stretches{false};
} // namespace

void WebServiceMayStretch(bool allowed)
{
    t_may_stretch = allowed;
}

void WebServiceLogStretches(bool on)
{
    g_log_stretches = on;
}

void WebServiceBeforeStretch()
{
    if (!t_may_stretch) throw WebServiceStretchElsewhere();
}

std::string WebServiceHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that a byte such as 0xAF picks digits 10 and 15, "af", and never a negative
    // index.
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string WebServiceRandomBytes(size_t count)
{
    std::random_device device;
    std::string bytes;
    while (bytes.size() < count)
    {
        unsigned int value = device();
        // Up to four bytes a draw, lowest first: a count of 6 takes two draws and drops half the
        // second.
        for (int i = 0; i < 4 && bytes.size() < count; i++, value >>= 8)
            bytes += (char)(value & 0xFF);
    }
    return bytes;
}

std::string WebServiceStretch(const std::string& secret, const std::string& salt, int iterations)
{
    WebServiceBeforeStretch();
    // Registered once, even when threads arrive together; a failure here stays, and every later
    // call returns empty.
    static const int sha256 = register_hash(&sha256_desc);
    unsigned char out[32];
    unsigned long size = sizeof(out);
    if (sha256 < 0 || pkcs_5_alg2((const unsigned char*)secret.data(), secret.size(), (const unsigned char*)salt.data(),
                                  salt.size(), iterations, find_hash("sha256"), out, &size) != CRYPT_OK)
        return "";
    if (g_log_stretches) fprintf(stderr, "cribbage-webservice: a secret stretched (%d rounds)\n", iterations);
    return WebServiceHex(std::string((const char*)out, size));
}
