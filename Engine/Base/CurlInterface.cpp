/*
 * Runs blocking HTTP transfers through libcurl: downloads into a heap buffer or a replaceable
 * file, and uploads whose success the server must confirm. A request first empties the object,
 * makes an easy handle, sets its options under the lock and then performs without the lock, while
 * static callbacks receive the object as their user pointer and store the bytes. Another thread
 * ends a download by raising the exiting flag, which the callbacks and the code after the transfer
 * read. Release empties the object, and transfer_state tells other threads whether a transfer is
 * still using it. The process-wide library set-up must have succeeded before a request, or the
 * request is refused.
 */
#include "CurlInterface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "EngDebug.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngThread.h"
#include "PlatCurl.h"

namespace
{
// Atomic because requests and the memory write callback read it on whatever thread they run, while
// set-up and clean-up change it.
std::atomic<bool> s_curl_initialised{false};

// Lock time-out of every object's lock.
const double k_lock_timeout_seconds = 2.0;
// Connection time-out of uploads.
const long k_upload_connect_timeout = 120;
// Step numbers of the transfer itself in failure records.
const int k_step_download_perform = 10;
const int k_step_upload_perform = 100;

// The query is appended as it is, without escaping: "page" and "x=1" give "page?x=1". A null query
// adds nothing, but an empty one still adds the "?". The url must not be null, which the callers
// check first.
std::string MakeFullUrl(const char* url, const char* query)
{
    std::string full = url;
    if (query)
    {
        full += "?";
        full += query;
    }
    return full;
}

// Every transfer speaks http or https only, redirections included: an address
// from a server or a setting must never reach a local file or another protocol.
void LimitToWebProtocols(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
}

// Scoped hold on a mutex that may fail to be taken. A null mutex or a failed Lock() leaves Ok()
// false, and the destructor then unlocks nothing. Code that must not go on without the lock has to
// ask Ok() itself.
class Locked
{
  public:
    explicit Locked(EngMutex* mutex) : mutex_(mutex), ok_(mutex && mutex->Lock()) {}
    ~Locked()
    {
        if (ok_) mutex_->Unlock();
    }
    bool Ok() const { return ok_; }

  private:
    EngMutex* mutex_;
    bool ok_;
};
} // namespace

// A repeated call succeeds without a second curl_global_init, so a single clean-up balances any
// number of calls. The test and the later store are separate steps, so this belongs on one thread,
// before transfers start.
bool CurlInterface_InitCurl()
{
    if (s_curl_initialised)
    {
        DebugError(ENG_FN, "Already setup.");
        return true;
    }
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    {
        DebugError(ENG_FN, "curl_global_init() failed.");
        return false;
    }
    s_curl_initialised = true;
    PlatCurlSetReady(true);
    return true;
}

bool CurlInterface_IsCurlInitialised()
{
    return s_curl_initialised;
}

// Does nothing to libcurl when set-up never succeeded. libcurl requires that no transfer is
// running and no handle is still in use when its global clean-up is called.
void CurlInterface_CleanupCurl()
{
    PlatCurlSetReady(false);
    if (s_curl_initialised) curl_global_cleanup();
    s_curl_initialised = false;
}

// The caller owns the returned handle and must end it with curl_easy_cleanup. It already carries
// the protocol limits, so callers need not set them again.
CURL* CurlInterface_CallCurlEasyInit()
{
    if (!s_curl_initialised)
    {
        DebugError(ENG_FN, "Curl is not setup.");
        return nullptr;
    }
    CURL* handle = curl_easy_init();
    if (!handle)
        DebugError(ENG_FN, "curl_easy_init() failed.");
    else
        LimitToWebProtocols(handle);
    return handle;
}

CurlInterface::CurlInterface(const char* log_tag, char verbose_flag)
    : data(nullptr), data_length(0), capacity(0), upload_size(0), upload_confirmed(0), upload_progress(0.0f), text(0),
      download_file(nullptr), transfer_state(0), curl(nullptr), verbose(verbose_flag), self(this), lock(nullptr),
      exiting(0), setup_mark(0), answer_too_long(0)
{
    EngSafeStrcpy(tag, log_tag ? log_tag : "CurlI", CURL_INTERFACE_TAG_SIZE);
    // A failed allocation leaves lock null. Locked then reports not Ok and MakeHandle refuses, so
    // every request on such an object fails instead of running unguarded.
    lock = new (std::nothrow) EngMutex(k_lock_timeout_seconds);
    if (!lock) DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
    setup_mark = CURL_INTERFACE_SETUP_MARK;
}

CurlInterface::~CurlInterface()
{
    // Must come first, because it takes the lock that is deleted next.
    ExitWithWait();
    delete lock;
    lock = nullptr;
    setup_mark = 0;
    self = nullptr;
}

bool CurlInterface::IsAlive(const char* caller)
{
    if (self == this) return true;
    DebugError(caller, "Already destroyed.");
    return false;
}

bool CurlInterface::IsTransferRunning()
{
    Locked guard(lock);
    return transfer_state != 0;
}

// Ends a successful request without Release, so a downloaded answer stays in the object for
// GetDownloadedData.
void CurlInterface::SetState(char state)
{
    Locked guard(lock);
    transfer_state = state;
}

// An existing handle is refused rather than replaced, so the object has to be emptied before each
// request. On success the handle belongs to the object until the request or Release cleans it up.
bool CurlInterface::MakeHandle(const char* caller)
{
    if (curl)
    {
        DebugError(caller, "m_curl_e already exists.");
        return false;
    }
    Locked guard(lock);
    if (!guard.Ok()) return false;
    curl = curl_easy_init();
    if (!curl)
    {
        DebugError(caller, "curl_easy_init() failed");
        return false;
    }
    LimitToWebProtocols(curl);
    return true;
}

// The callbacks get the object as an untyped pointer and compare the mark before they use its
// other members. The constructor sets the mark last, and the destructor clears it.
bool CurlInterface::CheckSetupMark(const char* caller)
{
    if (setup_mark == CURL_INTERFACE_SETUP_MARK) return true;
    DebugError(caller, "Class not setup. [%d] ...", setup_mark);
    DebugError(caller, "                 [%s] .", tag);
    return false;
}

bool CurlInterface::DownloadFromUrl(const char* url, const char* query, EngUInt32 max, char text_flag,
                                    int timeout_seconds, char* exiting_out)
{
    // ENG_FN is passed along so that messages from the shared code name the public method that was
    // called.
    return DoDownload(ENG_FN, url, query, max, nullptr, 0, false, text_flag, timeout_seconds, exiting_out);
}

bool CurlInterface::DownloadFromUrlWithPost(const char* url, const char* query, EngUInt32 max, const char* body,
                                            EngUInt32 body_length, char text_flag, int timeout_seconds,
                                            char* exiting_out)
{
    return DoDownload(ENG_FN, url, query, max, body, body_length, true, text_flag, timeout_seconds, exiting_out);
}

bool CurlInterface::DoDownload(const char* caller, const char* url, const char* query, EngUInt32 max, const char* body,
                               EngUInt32 body_length, bool post, char text_flag, int timeout_seconds, char* exiting_out)
{
    if (!IsAlive(caller)) return false;
    // The library is set up once for the process at start-up: a set-up or
    // clean-up of its own here would race transfers on other threads.
    if (!CurlInterface_IsCurlInitialised())
    {
        DebugError(caller, "Curl is not setup.");
        return false;
    }
    // Drops the previous answer, even if the parameters are refused just below. Pointers obtained
    // earlier from GetDownloadedData are invalid from here on.
    Exit();
    // A max of 0 would make capacity - 1 wrap around in the write callback, and 0xFFFFFFFF would
    // make max + 1 wrap to an allocation of 0 bytes.
    if (!url || !url[0] || max == 0 || max == 0xFFFFFFFFu)
    {
        DebugError(caller, "Parameters error.");
        return false;
    }
    // The refusals above leave the caller's flag untouched, so the caller should give it a value
    // before the call.
    if (exiting_out) *exiting_out = 0;
    // With a max of 100 this allocates 101 bytes. The write callback stores at most 99 of the
    // answer and keeps a terminating zero behind them.
    data = (char*)EngMalloc(max + 1, caller, 1);
    if (!data) return false;
    capacity = max;
    data_length = 0;
    text = text_flag;
    answer_too_long = 0;
    if (!MakeHandle(caller))
    {
        Release();
        return false;
    }
    std::string full_url = MakeFullUrl(url, query);

    int step = 0;
    CURLcode rc = CURLE_OK;
    {
        Locked guard(lock);
        if (!guard.Ok())
        {
            Release();
            return false;
        }
// Sets one option and remembers its number. After the first failure the remaining options are
// skipped, so step still names the one that failed: if the URL is refused, step stays 2 and rc
// holds its error. It needs local variables named rc and step, and the two other request methods
// use it as well.
#define CI_SET(n, option, value)                                                                                       \
    if (rc == CURLE_OK)                                                                                                \
    {                                                                                                                  \
        step = n;                                                                                                      \
        rc = curl_easy_setopt(curl, option, value);                                                                    \
    }
        CI_SET(0, CURLOPT_WRITEDATA, this);
        CI_SET(1, CURLOPT_WRITEFUNCTION, WriteCB_Static);
        CI_SET(2, CURLOPT_URL, full_url.c_str());
        CI_SET(3, CURLOPT_TIMEOUT, (long)timeout_seconds);
        CI_SET(4, CURLOPT_CONNECTTIMEOUT, (long)timeout_seconds);
        if (rc == CURLE_OK) PlatCurlSetSafeOptions(curl);
        // Without a body the request goes out as a GET, even when it came through
        // DownloadFromUrlWithPost.
        if (post && body && body_length)
        {
            // The explicit size lets the body contain zero bytes, since libcurl would otherwise
            // measure it with strlen. libcurl does not copy the body, so the caller's buffer must
            // stay valid until the transfer has ended.
            CI_SET(6, CURLOPT_POSTFIELDSIZE, (long)body_length);
            CI_SET(7, CURLOPT_POSTFIELDS, body);
            CI_SET(8, CURLOPT_POST, 1L);
        }
        if (rc == CURLE_OK) SetEndCheck();
    }
    if (rc != CURLE_OK)
    {
        DebugError(caller, "Problem ( from: %d  error: %d (%s) )", step, (int)rc, curl_easy_strerror(rc));
        Release();
        return false;
    }

    if (transfer_state != 0 || exiting)
        DebugError(caller, "m_doing_perform = %d,  m_exiting = %d", transfer_state.load(), exiting.load());
    {
        Locked guard(lock);
        transfer_state = 1;
        exiting = 0;
    }
    step = k_step_download_perform;
    // Blocks until the transfer ends. The lock is not held here, because Exit and ExitWithWait on
    // another thread need it to raise the exiting flag.
    rc = curl_easy_perform(curl);

    // Looked at before rc, because a requested end shows up as CURLE_ABORTED_BY_CALLBACK or
    // CURLE_WRITE_ERROR, depending on which callback saw the flag first. A request that arrives
    // just after the last byte also counts, and the complete answer is then dropped.
    if (exiting)
    {
        if (exiting_out) *exiting_out = 1;
        if (verbose) DebugNoteWithCaller(caller, "Done as exiting.");
        Release();
        return false;
    }
    {
        Locked guard(lock);
        // Only the handle goes. The buffer and its length stay for the caller on success, and
        // Release frees them on the failures below.
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
    if (rc == CURLE_OK)
    {
        SetState(0);
        return true;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK)
    {
        Release();
        return false;
    }
    // These messages come before Release, which sets capacity to 0. The limit shown is capacity -
    // 1, so 99 for a max of 100.
    if (rc == CURLE_WRITE_ERROR && answer_too_long)
        DebugError(caller, "[%s] The answer is longer than %u bytes.", tag, capacity - 1);
    else if (rc == CURLE_COULDNT_CONNECT)
        DebugError(caller, "Could not connect.");
    else
        DebugError(caller, "Problem ( from: %d  error: %d (%s) )", step, (int)rc, curl_easy_strerror(rc));
    Release();
    return false;
}

// libcurl compares the returned number with the count it passed in, and any difference ends the
// transfer with CURLE_WRITE_ERROR. Each early return of 0 therefore stops the download.
size_t CurlInterface::WriteCB_Static(char* piece, size_t size, size_t count, void* user)
{
    CurlInterface* ci = (CurlInterface*)user;
    if (!ci || !ci->CheckSetupMark(ENG_FN)) return 0;
    if (!CurlInterface_IsCurlInitialised())
    {
        DebugError(ENG_FN, "Curl is not setup.");
        return 0;
    }
    if (!ci->data)
    {
        DebugError(ENG_FN, "No data");
        return 0;
    }
    if (size != 1)
    {
        DebugError(ENG_FN, "Expected a size of 1");
        return 0;
    }
    // An end was requested: stop the transfer at once.
    if (ci->exiting) return 0;
    // One byte stays reserved for the terminating zero. With a capacity of 100 and 60 bytes
    // stored, 39 are left: a piece of 50 is cut to 39, and returning 39 instead of 50 makes
    // libcurl stop. data_length never passes capacity - 1, so the subtraction cannot wrap.
    EngUInt32 room = ci->capacity - 1 - ci->data_length;
    if (room == 0)
    {
        DebugError(ENG_FN, "Nothing left to write");
        ci->answer_too_long = 1;
        return 0;
    }
    size_t take = count;
    if (take > room)
    {
        take = room;
        ci->answer_too_long = 1;
    }
    memcpy(ci->data + ci->data_length, piece, take);
    ci->data_length += (EngUInt32)take;
    // Terminated after every piece, so the buffer can be read as a C string at whatever point the
    // answer ends.
    ci->data[ci->data_length] = 0;
    return take;
}

// In text mode up to two leading newlines are skipped. The pointer leads into the object's own
// buffer, so the caller must not free it, and it ends with the next request, Exit or the
// destructor. After a failed request the buffer is gone and the result is null.
const char* CurlInterface::GetDownloadedData()
{
    if (!data)
    {
        DebugError(ENG_FN, "No Data");
        return nullptr;
    }
    if (text && data_length >= 1 && data[0] == '\n') return data_length >= 2 && data[1] == '\n' ? data + 2 : data + 1;
    return data;
}

// Must skip exactly what GetDownloadedData skips, or pointer and length no longer fit together.
// For "\n\nabc" the stored length is 5 and the result is 3, and for a lone "\n" it is 0.
EngUInt32 CurlInterface::GetDownloadedDataSize()
{
    if (!data) return 0;
    if (text && data_length >= 1 && data[0] == '\n')
        return data_length >= 2 && data[1] == '\n' ? data_length - 2 : data_length - 1;
    return data_length;
}

bool CurlInterface::DownloadFromUrlToFile(const char* url, const char* query, EngUInt32 count, char text_mode,
                                          const char* path, int timeout_seconds, char* exiting_out)
{
    if (!IsAlive(ENG_FN)) return false;
    if (!CurlInterface_IsCurlInitialised())
    {
        DebugError(ENG_FN, "Curl is not setup.");
        return false;
    }
    Exit();
    if (exiting_out) *exiting_out = 0;
    // The count caps the file: a server must not be able to fill the disk.
    if (!url || !url[0] || !path || !path[0] || count == 0)
    {
        DebugError(ENG_FN, "Parameters error.");
        return false;
    }
    // Here the whole count is usable, because a file needs no terminating zero. Memory downloads
    // lose one byte of their capacity to it.
    capacity = count;
    data_length = 0;
    answer_too_long = 0;
    std::string full_url = MakeFullUrl(url, query);
    // No Release is needed on this failure: the file is not created yet and there is no buffer.
    if (!MakeHandle(ENG_FN)) return false;

    // The old file stays as it is until the new one has arrived whole.
    download_file = new (std::nothrow) EngFile();
    if (!download_file)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        Release();
        return false;
    }
    if (!download_file->CreateForReplacing(path, text_mode))
    {
        DebugError(ENG_FN, "Could not create file for downloading <%s>", path);
        Release();
        return false;
    }

    int step = 0;
    CURLcode rc = CURLE_OK;
    {
        Locked guard(lock);
        if (!guard.Ok())
        {
            Release();
            return false;
        }
        CI_SET(0, CURLOPT_WRITEDATA, this);
        CI_SET(1, CURLOPT_WRITEFUNCTION, WriteFileCB_Static);
        CI_SET(2, CURLOPT_URL, full_url.c_str());
        CI_SET(3, CURLOPT_TIMEOUT, (long)timeout_seconds);
        CI_SET(4, CURLOPT_CONNECTTIMEOUT, (long)timeout_seconds);
        if (rc == CURLE_OK) PlatCurlSetSafeOptions(curl);
        // An error page is not the file that was asked for.
        if (rc == CURLE_OK) curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        // A declared length beyond the cap is refused before any byte arrives.
        if (rc == CURLE_OK) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)count);
        if (rc == CURLE_OK) SetEndCheck();
        if (rc == CURLE_OK)
        {
            transfer_state = 1;
            exiting = 0;
        }
    }
    if (rc != CURLE_OK)
    {
        DebugError(ENG_FN, "Problem (from: %d  error: %d)", step, (int)rc);
        Release();
        return false;
    }
    step = k_step_download_perform;
    rc = curl_easy_perform(curl);
    // Release closes the file without finishing it, which removes what arrived.
    if (exiting)
    {
        if (exiting_out) *exiting_out = 1;
        if (verbose) DebugNoteWithCaller(ENG_FN, "Done as exiting.");
        Release();
        return false;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK)
    {
        Release();
        return false;
    }
    if (rc == CURLE_OK)
    {
        // Has to happen before Release, which closes and deletes the file object. A transfer that
        // went well still fails the request if the file could not be put in place.
        bool replaced = download_file->FinishReplacing();
        if (!replaced) DebugError(ENG_FN, "Could not replace <%s>", path);
        Release();
        return replaced;
    }
    // The cap is met in two ways: libcurl refuses a declared length that is too large, or the
    // write callback stops a body that grows past it. A write error without answer_too_long, such
    // as a short write to disk, falls through to the general message.
    if ((rc == CURLE_WRITE_ERROR && answer_too_long) || rc == CURLE_FILESIZE_EXCEEDED)
        DebugError(ENG_FN, "[%s] The download is longer than %u bytes.", tag, capacity);
    else if (rc == CURLE_COULDNT_CONNECT)
        DebugError(ENG_FN, "Could not connect.");
    else
        DebugError(ENG_FN, "Problem (from: %d  error: %d)", step, (int)rc);
    Release();
    return false;
}

size_t CurlInterface::WriteFileCB_Static(char* piece, size_t size, size_t count, void* user)
{
    CurlInterface* ci = (CurlInterface*)user;
    if (!ci || !ci->CheckSetupMark(ENG_FN)) return 0;
    if (!ci->download_file)
    {
        DebugError(ENG_FN, "No fp.");
        return 0;
    }
    if (ci->exiting) return 0;
    // Returning 0 for an empty piece is no error, since 0 is also the count libcurl expects back.
    size_t bytes = size * count;
    if (bytes == 0) return 0;
    // Compared with what is left instead of adding to data_length, so the sum cannot overflow.
    // With a cap of 1000 and 900 bytes stored, a piece of 100 is written and one of 101 is refused
    // whole.
    if (bytes > (size_t)(ci->capacity - ci->data_length))
    {
        // Beyond the cap: the transfer stops and the partial file is removed.
        ci->answer_too_long = 1;
        return 0;
    }
    EngUInt32 written = ci->download_file->FWrite(piece, (EngUInt32)bytes);
    ci->data_length += written;
    // A short write returns 0 and so ends the transfer, which keeps an incomplete file from being
    // taken for a whole one.
    return written == bytes ? count : 0;
}

bool CurlInterface::UploadToUrl(const char* url, const void* upload, EngUInt32 size, int response_timeout_seconds,
                                char* exiting_out)
{
    if (!IsAlive(ENG_FN)) return false;
    if (!url || !url[0] || !upload || !size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!CurlInterface_IsCurlInitialised())
    {
        DebugError(ENG_FN, "Curl is not setup.");
        return false;
    }
    Exit();
    if (exiting_out) *exiting_out = 0;
    if (!MakeHandle(ENG_FN)) return false;

    // libcurl keeps only a pointer to this list, so it has to live until the transfer is over and
    // is freed here on both the failure and the normal path.
    curl_slist* headers = nullptr;
    {
        Locked guard(lock);
        upload_progress = 0.0f;
        upload_size = size;
        upload_confirmed = 0;
        headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    }
    int step = 0;
    CURLcode rc = headers ? CURLE_OK : CURLE_OUT_OF_MEMORY;
    {
        Locked guard(lock);
        // A missed lock becomes an error code instead of an early return. All the options are then
        // skipped, and the common failure branch frees the header list.
        if (!guard.Ok()) rc = CURLE_FAILED_INIT;
        CI_SET(0, CURLOPT_WRITEDATA, this);
        CI_SET(1, CURLOPT_WRITEFUNCTION, UploadAnswerCB_Static);
        CI_SET(2, CURLOPT_URL, url);
        CI_SET(3, CURLOPT_POSTFIELDSIZE, (long)size);
        // The data is not copied: the caller's buffer must stay unchanged until this method
        // returns.
        CI_SET(4, CURLOPT_POSTFIELDS, upload);
        CI_SET(5, CURLOPT_POST, 1L);
        CI_SET(6, CURLOPT_XFERINFODATA, this);
        CI_SET(7, CURLOPT_XFERINFOFUNCTION, UploadProgressCB_Static);
        // libcurl calls the progress function only when NOPROGRESS is 0.
        CI_SET(8, CURLOPT_NOPROGRESS, 0L);
        CI_SET(10, CURLOPT_SERVER_RESPONSE_TIMEOUT, (long)response_timeout_seconds);
        CI_SET(11, CURLOPT_CONNECTTIMEOUT, k_upload_connect_timeout);
        CI_SET(12, CURLOPT_HTTPHEADER, headers);
        if (rc == CURLE_OK)
        {
            PlatCurlSetSafeOptions(curl);
            // The response time-out above does not apply to HTTP: a server that
            // stops sending or never answers is given up after as many seconds
            // without a byte moving either way.
            if (response_timeout_seconds > 0)
            {
                curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
                curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)response_timeout_seconds);
            }
            transfer_state = 2;
        }
    }
#undef CI_SET
    if (rc != CURLE_OK)
    {
        DebugError(ENG_FN, "Problem (from: %d  error: %d)", step, (int)rc);
        curl_slist_free_all(headers);
        Release();
        return false;
    }
    step = k_step_upload_perform;
    rc = curl_easy_perform(curl);
    {
        Locked guard(lock);
        // The handle must let go of the header list before the list is freed, since it still holds
        // the pointer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, (curl_slist*)nullptr);
        curl_slist_free_all(headers);
    }

    if (exiting)
    {
        if (exiting_out) *exiting_out = 1;
        if (verbose) DebugNoteWithCaller(ENG_FN, "Done as exiting.");
        Release();
        return false;
    }
    {
        Locked guard(lock);
        curl_easy_cleanup(curl);
        curl = nullptr;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK)
    {
        Release();
        if (verbose) DebugNoteWithCaller(ENG_FN, "Upload aborted.");
        return false;
    }
    if (rc == CURLE_OK)
    {
        // CURLE_OK only says that the exchange finished, so the server's own count decides. For
        // 5000 bytes sent, "Y 5000" succeeds, while "Y 4096" fails, as does an answer without a
        // count, which leaves upload_confirmed at 0.
        bool ok = false;
        if (upload_confirmed == 0)
            DebugError(ENG_FN, "Nothing uploaded.");
        else if (upload_confirmed != upload_size)
            DebugError(ENG_FN, "Uploaded %u not %u.", upload_confirmed, upload_size);
        else
        {
            ok = true;
            if (verbose) DebugNoteWithCaller(ENG_FN, "CI_DUTF: Uploaded ok.");
        }
        SetState(0);
        return ok;
    }
    if (rc == CURLE_WRITE_ERROR)
        DebugError(ENG_FN, "Write error.");
    else if (rc == CURLE_COULDNT_CONNECT)
        DebugError(ENG_FN, "Could not connect.");
    else
        DebugError(ENG_FN, "Problem (from: %d  error: %d)", step, (int)rc);
    Release();
    if (exiting)
    {
        if (verbose) DebugNoteWithCaller(ENG_FN, "Perform failed (exiting).");
        if (exiting_out) *exiting_out = 1;
    }
    return false;
}

// Returns the full byte count even for an answer it cannot use, so the transfer ends normally. The
// failure shows afterwards, because upload_confirmed was not set.
size_t CurlInterface::UploadAnswerCB_Static(char* piece, size_t size, size_t count, void* user)
{
    CurlInterface* ci = (CurlInterface*)user;
    size_t bytes = size * count;
    if (!ci || !ci->CheckSetupMark(ENG_FN)) return bytes;
    if (!piece || bytes == 0)
    {
        DebugError(ENG_FN, "No buffer.");
        return bytes;
    }
    // The answer is short: "Y " and the decimal count. Look at its start only.
    char answer[64];
    // One place is kept for the zero: of a 200-byte answer only the first 63 bytes are looked at.
    size_t length = bytes < sizeof(answer) - 1 ? bytes : sizeof(answer) - 1;
    memcpy(answer, piece, length);
    answer[length] = 0;
    // A one-byte answer is no problem: answer[1] is then the terminating zero, and the test stops
    // before answer[2]. Requiring a digit keeps strtoul from accepting a sign or spaces.
    if (answer[0] == 'Y' && answer[1] == ' ' && answer[2] >= '0' && answer[2] <= '9')
    {
        unsigned long confirmed = strtoul(answer + 2, nullptr, 10);
        // Where unsigned long is wider than 32 bits, a huge count is pinned to the maximum. A
        // plain cast could wrap it round to a number that happens to match upload_size.
        ci->upload_confirmed = confirmed > 0xFFFFFFFFul ? 0xFFFFFFFFu : (EngUInt32)confirmed;
    }
    else
        DebugError(ENG_FN, "Problem: [%s].", answer);
    return bytes;
}

int CurlInterface::UploadProgressCB_Static(void* user, curl_off_t, curl_off_t, curl_off_t upload_total,
                                           curl_off_t upload_now)
{
    CurlInterface* ci = (CurlInterface*)user;
    if (ci && ci->upload_size)
    {
        // Uses the known size as long as libcurl reports no total, which also keeps the divisor
        // above zero. With 250 of 1000 bytes sent, the progress is 25.0.
        curl_off_t total = upload_total > 0 ? upload_total : (curl_off_t)ci->upload_size;
        ci->upload_progress = (float)((double)upload_now * 100.0 / (double)total);
    }
    // 0 lets the upload go on. An end request does not cut an upload short here; UploadToUrl reads
    // the flag once curl_easy_perform has returned.
    return 0;
}

// Downloads look at the exiting flag while they wait for data too, so that an
// end asked for by another thread takes effect within about a second.
void CurlInterface::SetEndCheck()
{
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, EndCheckCB_Static);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

int CurlInterface::EndCheckCB_Static(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    CurlInterface* ci = (CurlInterface*)user;
    // Anything but 0 makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK.
    return ci && ci->exiting ? 1 : 0;
}

// Does not wait. When a transfer is running it only leaves the request to end and returns, so the
// object may still be in use afterwards; ExitWithWait is the call that waits.
void CurlInterface::Exit()
{
    if (!IsAlive(ENG_FN)) return;
    {
        Locked guard(lock);
        if (transfer_state != 0)
        {
            // The transfer runs on another thread: it sees the flag, stops, and
            // empties the object itself. Nothing it uses is touched here.
            if (exiting && verbose) DebugNoteWithCaller(ENG_FN, "Already exiting.");
            exiting = 1;
            if (verbose) DebugNoteWithCaller(ENG_FN, "Will exit when finished performing.");
            return;
        }
    }
    // Stands outside the guard's scope because Release takes the lock itself.
    Release();
}

// Empties the object after a failed or ended request, or from Exit when no transfer is running. It
// must not run while curl_easy_perform is using the handle, buffer or file. It also clears
// exiting, so a request has to read that flag before calling it.
void CurlInterface::Release()
{
    if (verbose) DebugNoteWithCaller(ENG_FN, "[%s] Exiting1... [dp: %d ex: %d]", tag, transfer_state.load(), 0);
    {
        Locked guard(lock);
        exiting = 1;
        if (curl)
        {
            if (CurlInterface_IsCurlInitialised())
                curl_easy_cleanup(curl);
            else
                DebugError(ENG_FN, "Curl is not setup.");
            curl = nullptr;
        }
    }
    if (data) EngFree(data, 0, ENG_FN);
    data = nullptr;
    capacity = 0;
    data_length = 0;
    if (download_file)
    {
        download_file->Close();
        delete download_file;
        download_file = nullptr;
    }
    text = 0;
    {
        Locked guard(lock);
        // Cleared last: a thread polling in ExitWithWait takes 0 to mean that the transfer is
        // over, so the buffer and file must be gone by then.
        transfer_state = 0;
        exiting = 0;
    }
    if (verbose) DebugNoteWithCaller(ENG_FN, "[%s] Exiting done.", tag);
}

// Asks a running transfer to end and polls for up to 60 seconds; false means that it was still
// running then. Calling it from within a callback of the same transfer would only use up that
// time, since the transfer cannot finish meanwhile.
bool CurlInterface::ExitWithWait()
{
    if (!IsAlive(ENG_FN)) return false;
    bool running;
    {
        Locked guard(lock);
        running = transfer_state != 0;
        if (running) exiting = 1;
    }
    if (running)
    {
        if (verbose) DebugNoteWithCaller(ENG_FN, "Waiting for perform to complete...");
        auto start = std::chrono::steady_clock::now();
        int polls = 0;
        // The steady clock keeps the limit right even if the system time is changed during the
        // wait.
        while (running && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        {
            EngMiscSleep(0.1);
            if (self != this)
            {
                DebugError(ENG_FN, "Destroyed while waiting.");
                return false;
            }
            // Every seventh poll is noted, so about every 0.7 seconds.
            if (verbose && ++polls % 7 == 0) DebugNoteWithCaller(ENG_FN, "  waiting...");
            running = IsTransferRunning();
        }
        if (self != this)
        {
            DebugError(ENG_FN, "Destroyed while waiting (2).");
            return false;
        }
        if (running)
        {
            DebugError(ENG_FN, "Perform did not complete.");
            return false;
        }
    }
    // Still needed after the wait, because a transfer that ended successfully leaves its
    // downloaded data in the object.
    Exit();
    return true;
}
