/*
 * Fetches a URL into a caller's buffer by opening a session, opening a request on it, and pulling
 * pieces until a read brings no bytes. The whole-fetch function owns both handles and closes them
 * on its way out, while the step functions leave closing to their caller. Failures are logged
 * where they occur, and the whole-fetch function also turns them into a short reason for its
 * caller.
 */
#include "EngInternet.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "PlatInternet.h"

namespace
{
double UpdateTime()
{
    const EngFrameHooks& frame = EngFrameGetHooks();
    // The hook takes a fresh sample, so a long read sees time move even while the main loop is not
    // running; without it the last sample stands.
    return frame.update_time ? frame.update_time() : (double)eng_main_time;
}

// Piece size of a read: small pieces keep the buffer test close to the data.
const EngUInt32 k_read_piece = 511;

void AppendText(char* error_text, EngUInt32 size, const char* text)
{
    if (!error_text || size == 0) return;
    // The bound keeps used at size - 1 or less, so snprintf always has room for the terminator.
    // With size 16 and "Login - " already there, 8 bytes remain and "No URL specified" is cut to
    // "No URL ".
    size_t used = strnlen(error_text, size - 1);
    snprintf(error_text + used, size - used, "%s", text);
}
} // namespace

bool EngInternetIsConnected()
{
    return true;
}

bool EngInternetReadURL(const char* url, char* buffer, EngUInt32 buffer_size, EngUInt32* read_length, char* error_text,
                        EngUInt32 error_text_size, const char* error_prefix, int timeout_seconds)
{
    return EngInternetConnectAndReadURL(url, buffer, buffer_size, read_length, error_text, error_text_size,
                                        error_prefix, timeout_seconds);
}

bool EngInternetConnectAndReadURL(const char* url, char* buffer, EngUInt32 buffer_size, EngUInt32* read_length,
                                  char* error_text, EngUInt32 error_text_size, const char* error_prefix,
                                  int timeout_seconds)
{
    // The prefix goes in first, so that each failure below only has to append its reason.
    if (error_text && error_text_size)
    {
        if (error_prefix)
            snprintf(error_text, error_text_size, "%s - ", error_prefix);
        else
            error_text[0] = 0;
    }
    if (read_length) *read_length = 0;
    if (!url || !url[0])
    {
        AppendText(error_text, error_text_size, "No URL specified");
        return false;
    }
    if (!buffer)
    {
        AppendText(error_text, error_text_size, "Internal Error");
        return false;
    }
    if (!EngInternetIsConnected())
    {
        AppendText(error_text, error_text_size, "No connection to the internet found");
        return false;
    }

    EngInternetHandle session = EngInternetInitSession("EngInternetConnectAndReadURL");
    if (!session)
    {
        AppendText(error_text, error_text_size, "Error trying to initialise internet session");
        return false;
    }
    // Replaced before the unsigned multiplication, which would turn a negative value into a huge
    // one: -1 becomes 10, then 10000 ms. The same corrected value later sets the read's deadline.
    if (timeout_seconds < 0) timeout_seconds = 10;
    EngUInt32 timeout_ms = (EngUInt32)timeout_seconds * 1000u;
    PlatInternetSetTimeouts(session, timeout_ms, timeout_ms, timeout_ms);

    EngInternetHandle request = EngInternetOpenConnectionToUrl(session, url, 1, 0);
    if (!request)
    {
        AppendText(error_text, error_text_size, "Problem connecting to internet site");
        EngInternetCloseHandle(session);
        return false;
    }

    EngUInt32 length = 0;
    // A zero-sized buffer still opens the URL but skips the read, which would refuse it, and the
    // call succeeds with length 0.
    if (buffer_size > 0)
    {
        if (!EngInternetReadOpenUrl(request, buffer, buffer_size, 0, &length, timeout_seconds))
        {
            // A failed read may have stored part of the answer; its length is passed on and the
            // buffer is terminated there.
            if (read_length) *read_length = length;
            AppendText(error_text, error_text_size, "Problem communicating with internet site");
            EngInternetCloseHandle(request);
            EngInternetCloseHandle(session);
            return false;
        }
        buffer[length] = 0;
    }
    EngInternetCloseHandle(request);
    EngInternetCloseHandle(session);
    if (read_length) *read_length = length;
    // Removes the prefix written at the start, so success leaves an empty text.
    if (error_text && error_text_size) error_text[0] = 0;
    return true;
}

EngInternetHandle EngInternetInitSession(const char* agent_name)
{
    if (!agent_name)
    {
        DebugError(ENG_FN, "No session name");
        return nullptr;
    }
    EngInternetHandle session = PlatInternetOpen(agent_name);
    if (!session) EngInternetCheckError("InternetOpenA", 0);
    return session;
}

EngInternetHandle EngInternetOpenConnectionToUrl(EngInternetHandle session, const char* url, char reload,
                                                 char hide_window)
{
    (void)reload; // nothing is cached between reads: every open goes to the server
    if (!session)
    {
        DebugError(ENG_FN, "No session exists");
        return nullptr;
    }
    if (!url || !url[0])
    {
        DebugError(ENG_FN, "No URL specified");
        return nullptr;
    }
    if (hide_window) DebugError(ENG_FN, "Check SW_HIDE calling here - causes deletion / creation of graphics");
    // Cleared so that a failure logged below does not show a code left by an earlier call.
    PlatInternetSetLastError(0);
    EngInternetHandle request = PlatInternetOpenUrl(session, url);
    if (!request) EngInternetCheckError("InternetOpenUrlA", 0);
    return request;
}

bool EngInternetReadOpenUrl(EngInternetHandle request, char* buffer, EngUInt32 buffer_size, EngUInt32 start_offset,
                            EngUInt32* read_length, int timeout_seconds)
{
    if (read_length) *read_length = 0;
    if (!request)
    {
        DebugError(ENG_FN, "No connection exists");
        return false;
    }
    if (!buffer || buffer_size == 0)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return false;
    }
    // One deadline covers the whole read, not each piece.
    double deadline = UpdateTime() + timeout_seconds;
    buffer[0] = 0;
    EngUInt32 total = 0;
    bool ok = true;
    // A failed seek skips the loop and leaves through the common exit with length 0.
    if (!PlatInternetSetFilePointer(request, start_offset))
    {
        EngInternetCheckError("InternetSetFilePointer", 0);
        ok = false;
    }
    while (ok)
    {
        EngUInt32 available = 0;
        if (!PlatInternetQueryDataAvailable(request, &available))
        {
            EngInternetCheckError("InternetQueryDataAvailable", 0);
            ok = false;
            break;
        }
        // With nothing available the piece is 0, which passes the room test and lets the empty
        // read end the loop. In a 100-byte buffer, 99 bytes fit, while 100 fail the test.
        EngUInt32 piece = k_read_piece < buffer_size ? k_read_piece : buffer_size;
        if (available < piece) piece = available;
        // A piece that would leave no room for the terminator means the answer
        // does not fit: it is a failure, not a shortened success.
        if (piece > 0 && total + piece >= buffer_size)
        {
            DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Warning: Buffer too small to read all data.");
            ok = false;
            break;
        }
        EngUInt32 got = 0;
        if (!PlatInternetReadFile(request, buffer + total, piece, &got))
        {
            EngInternetCheckError("InternetReadFile", 0);
            ok = false;
            break;
        }
        if (got == 0) break;
        total += got;
        // Terminated after each piece, so every exit from the loop leaves a valid string.
        buffer[total] = 0;
        // Tested only after bytes have arrived, so it cannot interrupt a blocked call, and a last
        // piece that comes late fails the read too. Zero or a negative time-out turns the test
        // off.
        if (timeout_seconds > 0 && UpdateTime() > deadline)
        {
            DebugError(ENG_FN, "Timeout after %d seconds", timeout_seconds);
            ok = false;
            break;
        }
    }
    if (read_length) *read_length = total;
    return ok;
}

void EngInternetCloseHandle(EngInternetHandle handle)
{
    if (handle) PlatInternetCloseHandle(handle);
}

void EngInternetCheckError(const char* operation, int error_code)
{
    // Zero asks for the platform's last error, so call this straight after the failing operation,
    // before another call can replace the code.
    if (error_code == 0) error_code = PlatInternetGetLastError();
    const char* message = PlatInternetGetErrorText(error_code);
    char text[DEBUG_RECORD_TEXT_SIZE];
    snprintf(text, sizeof(text), "Error code: %d => Message: %s", error_code, message ? message : "(unknown)");
    DebugError(operation ? operation : "EngInternetCheckError", "%s", text);
}
