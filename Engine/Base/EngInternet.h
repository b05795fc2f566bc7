#pragma once
// Plain reads of short web pages (public address, lobby server address, version
// check) into the caller's buffer within a time-out. No envelope, no cipher.
#include "EngTypes.h"

struct PlatInternetHandle;
typedef PlatInternetHandle* EngInternetHandle;

bool EngInternetIsConnected();

// Reads the answer of url into buffer (terminated). On failure, error_text (when
// given, of error_text_size characters) holds the prefix, " - " and the reason.
// A negative time-out means 10 seconds.
bool EngInternetReadURL(const char* url, char* buffer, EngUInt32 buffer_size, EngUInt32* read_length, char* error_text,
                        EngUInt32 error_text_size, const char* error_prefix, int timeout_seconds);
bool EngInternetConnectAndReadURL(const char* url, char* buffer, EngUInt32 buffer_size, EngUInt32* read_length,
                                  char* error_text, EngUInt32 error_text_size, const char* error_prefix,
                                  int timeout_seconds);

EngInternetHandle EngInternetInitSession(const char* agent_name);
EngInternetHandle EngInternetOpenConnectionToUrl(EngInternetHandle session, const char* url, char reload,
                                                 char hide_window);
bool EngInternetReadOpenUrl(EngInternetHandle request, char* buffer, EngUInt32 buffer_size, EngUInt32 start_offset,
                            EngUInt32* read_length, int timeout_seconds);
void EngInternetCloseHandle(EngInternetHandle handle);
void EngInternetCheckError(const char* operation, int error_code);
