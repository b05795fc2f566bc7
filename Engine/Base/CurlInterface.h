#pragma once
// HTTP requests to the web server through libcurl: GET and POST into memory, GET
// into a file, POST uploads. One object serves one request at a time on the
// calling thread; its lock lets another thread ask it to end. The library is
// set up once by the application (CurlInterface_InitCurl) before any request;
// requests refuse without it. Transfers speak http and https only.
#include <atomic>
#include <curl/curl.h>

#include "EngTypes.h"

class EngFile;
class EngMutex;

// Library set-up, by the application at start and at shut-down.
bool CurlInterface_InitCurl();
bool CurlInterface_IsCurlInitialised();
void CurlInterface_CleanupCurl();
// A bare easy handle for callers that drive libcurl themselves.
CURL* CurlInterface_CallCurlEasyInit();

#define CURL_INTERFACE_TAG_SIZE 12
#define CURL_INTERFACE_SETUP_MARK 123

class CurlInterface
{
  public:
    CurlInterface(const char* log_tag, char verbose);
    ~CurlInterface();
    CurlInterface(const CurlInterface&) = delete;
    CurlInterface& operator=(const CurlInterface&) = delete;

    // GET of url (plus "?" and the query when one is given) into memory. An answer
    // must fit in max - 1 bytes; a longer one fails the request.
    bool DownloadFromUrl(const char* url, const char* query, EngUInt32 max, char text, int timeout_seconds,
                         char* exiting_out);
    bool DownloadFromUrlWithPost(const char* url, const char* query, EngUInt32 max, const char* body,
                                 EngUInt32 body_length, char text, int timeout_seconds, char* exiting_out);
    const char* GetDownloadedData();
    EngUInt32 GetDownloadedDataSize();

    // GET into the file at path. The answer goes to a temporary file beside it
    // and replaces the file only once it has arrived whole. count caps the
    // file's size (0 is refused): a longer answer stops the transfer, fails,
    // and leaves nothing of it behind.
    bool DownloadFromUrlToFile(const char* url, const char* query, EngUInt32 count, char text_mode, const char* path,
                               int timeout_seconds, char* exiting_out);

    // POST of data as "text/xml"; the server must confirm the byte count ("Y <n>").
    bool UploadToUrl(const char* url, const void* data, EngUInt32 size, int response_timeout_seconds,
                     char* exiting_out);

    void Exit();
    bool ExitWithWait();

  private:
    bool DoDownload(const char* caller, const char* url, const char* query, EngUInt32 max, const char* body,
                    EngUInt32 body_length, bool post, char text, int timeout_seconds, char* exiting_out);
    bool MakeHandle(const char* caller);
    bool IsAlive(const char* caller);
    bool IsTransferRunning();
    void SetState(char state);
    void Release();
    static size_t WriteCB_Static(char* data, size_t size, size_t count, void* user);
    static size_t WriteFileCB_Static(char* data, size_t size, size_t count, void* user);
    static size_t UploadAnswerCB_Static(char* data, size_t size, size_t count, void* user);
    static int UploadProgressCB_Static(void* user, curl_off_t download_total, curl_off_t download_now,
                                       curl_off_t upload_total, curl_off_t upload_now);
    bool CheckSetupMark(const char* caller);
    void SetEndCheck();
    static int EndCheckCB_Static(void* user, curl_off_t download_total, curl_off_t download_now,
                                 curl_off_t upload_total, curl_off_t upload_now);

    char* data;
    EngUInt32 data_length;
    EngUInt32 capacity;
    EngUInt32 upload_size;
    EngUInt32 upload_confirmed;
    float upload_progress;
    char text;
    EngFile* download_file;
    std::atomic<char> transfer_state; // 0 idle, 1 download running, 2 upload running
    char tag[CURL_INTERFACE_TAG_SIZE];
    CURL* curl;
    char verbose;
    CurlInterface* self;
    EngMutex* lock;
    std::atomic<char> exiting;
    char setup_mark;
    // Set by the write callback when the answer did not fit.
    char answer_too_long;
};
