#pragma once
// Internet sessions over libcurl for short page reads: a session keeps the agent
// name and the time-outs; opening a URL on it fetches the answer (up to a bounded
// size) and the answer is then read in pieces from a read position. Failures set
// a per-thread error code whose text PlatInternetGetErrorText gives.
#include "EngTypes.h"

struct PlatInternetHandle;

// Error codes (0 is none); transfer failures are PLAT_INTERNET_ERROR_TRANSFER + the
// transfer library's own code.
#define PLAT_INTERNET_ERROR_NONE 0
#define PLAT_INTERNET_ERROR_INVALID_HANDLE 12001
#define PLAT_INTERNET_ERROR_BAD_PARAMETER 12002
#define PLAT_INTERNET_ERROR_OUT_OF_MEMORY 12003
#define PLAT_INTERNET_ERROR_ANSWER_TOO_LARGE 12004
#define PLAT_INTERNET_ERROR_LIBRARY 12005
#define PLAT_INTERNET_ERROR_TRANSFER 13000

// The most an opened URL keeps of its answer.
#define PLAT_INTERNET_MAX_ANSWER (1024u * 1024u)

PlatInternetHandle* PlatInternetOpen(const char* agent);
// Time-outs in milliseconds; 0 leaves a step unbounded.
bool PlatInternetSetTimeouts(PlatInternetHandle* session, EngUInt32 connect_ms, EngUInt32 send_ms,
                             EngUInt32 receive_ms);
// Connects, sends the request and takes in the answer (redirects followed, http and
// https only). Null on failure, with the error set.
PlatInternetHandle* PlatInternetOpenUrl(PlatInternetHandle* session, const char* url);
bool PlatInternetSetFilePointer(PlatInternetHandle* request, EngUInt32 offset);
// Bytes that can be read now; 0 at the end of the answer.
bool PlatInternetQueryDataAvailable(PlatInternetHandle* request, EngUInt32* available);
bool PlatInternetReadFile(PlatInternetHandle* request, void* buffer, EngUInt32 size, EngUInt32* read);
// The HTTP status of an opened URL (0 when none was received).
long PlatInternetGetStatus(PlatInternetHandle* request);
void PlatInternetCloseHandle(PlatInternetHandle* handle);

int PlatInternetGetLastError();
void PlatInternetSetLastError(int code);
// The text of an error code, or null when the code has none.
const char* PlatInternetGetErrorText(int code);
