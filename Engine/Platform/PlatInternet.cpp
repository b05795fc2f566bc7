/*
 * Fetches a URL with libcurl and lets the caller read the answer afterwards in pieces, as if from
 * a file. A session handle holds the agent name and timeouts; opening a URL with it runs the whole
 * transfer before returning and yields a separate request handle that owns the answer in memory.
 * Seeking and reading then work on that buffer without further network traffic. Failures leave a
 * code in a per-thread variable, and both kinds of handle are released by the same close call.
 */
#include "PlatInternet.h"

#include "PlatCurl.h"

#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <string>

// One type serves both kinds of handle; functions that use the fields check is_session first.
// Handles are made with empty parentheses after the type name, which zeroes the plain fields, so
// the timeouts, position, status and answer_cut start at zero.
struct PlatInternetHandle
{
    bool is_session;
    // Session.
    std::string agent;
    EngUInt32 connect_ms;
    EngUInt32 send_ms;
    EngUInt32 receive_ms;
    // Request.
    std::string answer;
    bool answer_cut;
    // Next byte to read, kept at or below the answer's size; the remaining count is worked out
    // from it by subtraction.
    EngUInt32 position;
    long status;
};

namespace
{
// Each thread has its own code, so a failure must be queried on the thread that made the call.
thread_local int t_last_error = PLAT_INTERNET_ERROR_NONE;

bool Fail(int code)
{
    t_last_error = code;
    return false;
}

// libcurl calls this for each block received during curl_easy_perform. Returning a count other
// than the one given makes it stop with CURLE_WRITE_ERROR.
size_t Collect(char* data, size_t size, size_t count, void* user)
{
    PlatInternetHandle* request = (PlatInternetHandle*)user;
    size_t bytes = size * count;
    // An answer that exactly fills the limit is still complete; only a byte beyond it counts as
    // cut.
    if (request->answer.size() + bytes > PLAT_INTERNET_MAX_ANSWER)
    {
        // Keep what fits and stop the transfer; reading past it fails later.
        request->answer.append(data, PLAT_INTERNET_MAX_ANSWER - request->answer.size());
        request->answer_cut = true;
        return 0;
    }
    request->answer.append(data, bytes);
    return bytes;
}
} // namespace

PlatInternetHandle* PlatInternetOpen(const char* agent)
{
    if (!agent)
    {
        Fail(PLAT_INTERNET_ERROR_BAD_PARAMETER);
        return nullptr;
    }
    PlatInternetHandle* session = new PlatInternetHandle();
    session->is_session = true;
    session->agent = agent;
    t_last_error = PLAT_INTERNET_ERROR_NONE;
    return session;
}

bool PlatInternetSetTimeouts(PlatInternetHandle* session, EngUInt32 connect_ms, EngUInt32 send_ms, EngUInt32 receive_ms)
{
    if (!session || !session->is_session) return Fail(PLAT_INTERNET_ERROR_INVALID_HANDLE);
    // Affects only URLs opened later, since the values are read when a transfer is set up.
    session->connect_ms = connect_ms;
    session->send_ms = send_ms;
    session->receive_ms = receive_ms;
    return true;
}

// Blocks the calling thread until the transfer ends. The request keeps no link to the session, so
// either may be closed first.
PlatInternetHandle* PlatInternetOpenUrl(PlatInternetHandle* session, const char* url)
{
    if (!session || !session->is_session)
    {
        Fail(PLAT_INTERNET_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!url || !url[0])
    {
        Fail(PLAT_INTERNET_ERROR_BAD_PARAMETER);
        return nullptr;
    }
    // The library is set up once by its owner; a transfer here never sets
    // it up on its own thread.
    CURL* curl = PlatCurlIsReady() ? curl_easy_init() : nullptr;
    if (!curl)
    {
        Fail(PLAT_INTERNET_ERROR_LIBRARY);
        return nullptr;
    }
    PlatInternetHandle* request = new PlatInternetHandle();
    request->is_session = false;

    // The whole exchange may take the connection step plus the longer of the
    // sending and receiving steps.
    long total_ms = 0;
    // If any of the three is zero the total stays 0, which libcurl takes as no overall limit. With
    // 5000, 3000 and 10000 the total is 5000 + 10000 = 15000 ms.
    if (session->connect_ms && session->send_ms && session->receive_ms)
        total_ms = (long)session->connect_ms +
                   (long)(session->send_ms > session->receive_ms ? session->send_ms : session->receive_ms);

    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, session->agent.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, request);
    PlatCurlSetSafeOptions(curl);
    // A later setting of the same option replaces an earlier one, so these lines, placed after the
    // shared options, have the last word on redirects and timeouts.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)session->connect_ms);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_ms);

    CURLcode rc = curl_easy_perform(curl);
    // Must come before the cleanup, which frees the curl handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &request->status);
    curl_easy_cleanup(curl);
    // A write error caused by the size limit still yields a request: the part kept can be read,
    // and the cut is reported once that part is used up.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && request->answer_cut))
    {
        delete request;
        // The curl code is added to a base so that the error text function can subtract it again;
        // a timeout, curl code 28, is stored as the base plus 28.
        Fail(PLAT_INTERNET_ERROR_TRANSFER + (int)rc);
        return nullptr;
    }
    t_last_error = PLAT_INTERNET_ERROR_NONE;
    return request;
}

bool PlatInternetSetFilePointer(PlatInternetHandle* request, EngUInt32 offset)
{
    if (!request || request->is_session) return Fail(PLAT_INTERNET_ERROR_INVALID_HANDLE);
    // An offset equal to the size is allowed and means the end; going back lets the same bytes be
    // read again.
    if (offset > request->answer.size()) return Fail(PLAT_INTERNET_ERROR_BAD_PARAMETER);
    request->position = offset;
    return true;
}

bool PlatInternetQueryDataAvailable(PlatInternetHandle* request, EngUInt32* available)
{
    if (!request || request->is_session) return Fail(PLAT_INTERNET_ERROR_INVALID_HANDLE);
    if (!available) return Fail(PLAT_INTERNET_ERROR_BAD_PARAMETER);
    EngUInt32 left = (EngUInt32)request->answer.size() - request->position;
    // At the end, a complete answer reports success with 0 available, while a cut one fails.
    if (left == 0 && request->answer_cut) return Fail(PLAT_INTERNET_ERROR_ANSWER_TOO_LARGE);
    *available = left;
    return true;
}

bool PlatInternetReadFile(PlatInternetHandle* request, void* buffer, EngUInt32 size, EngUInt32* read)
{
    if (!request || request->is_session) return Fail(PLAT_INTERNET_ERROR_INVALID_HANDLE);
    if (!read || (!buffer && size)) return Fail(PLAT_INTERNET_ERROR_BAD_PARAMETER);
    *read = 0;
    EngUInt32 left = (EngUInt32)request->answer.size() - request->position;
    // A read of zero bytes succeeds even at the end of a cut answer.
    if (left == 0 && request->answer_cut && size) return Fail(PLAT_INTERNET_ERROR_ANSWER_TOO_LARGE);
    // With 100 bytes left and a size of 64, successive reads give 64, 36 and then 0; for a
    // complete answer, true with 0 read marks the end.
    EngUInt32 count = size < left ? size : left;
    if (count) memcpy(buffer, request->answer.data() + request->position, count);
    request->position += count;
    *read = count;
    return true;
}

long PlatInternetGetStatus(PlatInternetHandle* request)
{
    if (!request || request->is_session) return 0;
    return request->status;
}

void PlatInternetCloseHandle(PlatInternetHandle* handle)
{
    // Null is accepted, as delete ignores it.
    delete handle;
}

int PlatInternetGetLastError()
{
    return t_last_error;
}

void PlatInternetSetLastError(int code)
{
    t_last_error = code;
}

const char* PlatInternetGetErrorText(int code)
{
    switch (code)
    {
    case PLAT_INTERNET_ERROR_NONE:
        return "No error.";
    case PLAT_INTERNET_ERROR_INVALID_HANDLE:
        return "The handle is not valid.";
    case PLAT_INTERNET_ERROR_BAD_PARAMETER:
        return "A parameter is not valid.";
    case PLAT_INTERNET_ERROR_OUT_OF_MEMORY:
        return "Out of memory.";
    case PLAT_INTERNET_ERROR_ANSWER_TOO_LARGE:
        return "The answer is larger than can be kept.";
    case PLAT_INTERNET_ERROR_LIBRARY:
        return "The transfer library could not be set up.";
    default:
        break;
    }
    // Both bounds are exclusive, so the bare base, which would mean CURLE_OK, and codes past
    // curl's list give null; callers must be ready for that.
    if (code > PLAT_INTERNET_ERROR_TRANSFER && code < PLAT_INTERNET_ERROR_TRANSFER + (int)CURL_LAST)
        return curl_easy_strerror((CURLcode)(code - PLAT_INTERNET_ERROR_TRANSFER));
    return nullptr;
}
