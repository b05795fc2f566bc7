/*
 * Keeps one atomic ready flag for all threads and applies the shared options to a transfer's
 * handle.
 */
#include "PlatCurl.h"

#include <atomic>

namespace
{
std::atomic<bool> g_ready{false};
} // namespace

void PlatCurlSetReady(bool ready)
{
    g_ready = ready;
}

bool PlatCurlIsReady()
{
    return g_ready.load();
}

void PlatCurlSetSafeOptions(CURL* curl)
{
    if (!curl) return;
    // curl_easy_setopt takes variable arguments and reads these as long, hence the cast and
    // suffixes.
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, (long)CURL_IPRESOLVE_V4);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}
