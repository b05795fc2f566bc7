/*
 * Asks a web server over libcurl whether a newer version exists, shows the answer and, if the user
 * agrees, downloads the linked file to the desktop. A check builds an address, reads the answer
 * into a buffer and splits off the link, which then drives the download. The direct check blocks
 * its caller, while the weekly one runs on a worker thread with its own buffers until a poll on
 * the caller's side copies the result into the shared g_state. Windows go through a replaceable
 * table of hooks, and the open-window flag in g_state decides whether they are used and whether a
 * download may go on.
 */
#include "Updater.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <curl/curl.h>
#include <new>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngInternet.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngThread.h"
#include "MainConstants.h"
#include "PlatCurl.h"
#include "PlatMessageBox.h"
#include "PrefFolder.h"
#include "ProgramGlobals.h"
#include "SWin.h"

namespace
{
const char* const k_check_path = "/cgi-bin/common/updater/CheckVersionV2.cgi";
// Starts the link inside an answer. The link runs from here to the next closing angle bracket.
const char* const k_link_marker = "#DL:<";
// Searched for as it stands, case included, in the server's answer. Any other wording counts as no
// new version.
const char* const k_out_of_date = "is out of date.";
// Stands in the link's place when the answer leads to the customer pages instead of a file.
const char* const k_customer_login = "custlogin";
// Fetch doubles this for the whole transfer, so a read may take 5 seconds to connect and 10 in
// all.
const int k_read_timeout_seconds = 5;
// One Pump sleeps at most 100 x 0.0001 = 0.01 seconds, short enough to be called from inside a
// running transfer.
const int k_pump_rounds = 100;
const double k_pump_sleep_seconds = 0.0001;
const int k_latest_names = 100;

const char* const k_customer_text =
    "To upgrade to this version, you need to download the latest version via your Brindlewood' Customer Login "
    "page.\n\nCheck your emails to get your Customer Login details you received when you ordered the game, or use "
    "the email recovery system you will see online if you cannot find the order email.";

// What one read of the server leaves: the answer, its link and the error text.
struct UpdaterAnswer
{
    // Holds the answer as a terminated string. ReadAnswer cuts it at the link marker, so the
    // window shows the text without the link.
    char text[UPDATER_ANSWER_SIZE];
    char link[UPDATER_LINK_SIZE];
    char error[256];
};

// State of the direct check and of the download. The weekly worker keeps to its own WeeklyCheck,
// so apart from the atomic flag nothing here is guarded against a second thread.
struct UpdaterState
{
    char url[UPDATER_URL_SIZE];
    UpdaterAnswer answer;
    // The last part of the link, set by UpdaterStartDownload once IsSafeFileName has accepted it.
    // UpdaterDoDownload fails at its end if this is empty.
    char file_name[UPDATER_LINK_SIZE];
    char result[256];
    // True when the caller passed the link itself. It selects the wording of the closing message.
    bool link_given = false;
    // Tells whether the hooks have a window open. While it is false, texts are dropped, Pump
    // returns at once and ProgressCB ends the download.
    bool window_open = false;
    // Set by the Cancel button and cleared by OpenWindow, so an old cancel does not end the next
    // download.
    std::atomic<bool> stop{false};
    // Seconds that the result of a direct check stays on screen before its window closes.
    double close_wait = 2.0;
};

UpdaterState g_state;

// The weekly check's worker: it fills its own answer and only then says it
// is done. stop abandons a request that still waits (at shut-down).
struct WeeklyCheck
{
    // A private copy of the address, so a direct check that rewrites g_state.url does not disturb
    // a running worker.
    char url[UPDATER_URL_SIZE];
    UpdaterAnswer answer;
    // To be read after done is true. Until then the worker may still write it and the answer.
    bool ok = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    EngWaitThread* thread = nullptr;
};

// Owned here, and null when there is no weekly check. It stays set after the worker has finished,
// until UpdaterPollWeeklyCheck or UpdaterStopWeeklyCheck frees it.
WeeklyCheck* g_weekly = nullptr;

// ------------------------------------------------ the default windows (SWin)

UpdaterWindowScript g_script = nullptr;
// The status or progress window while it is open; null in a windowless run.
SWin* g_status = nullptr;
int g_status_kind = UPDATER_WINDOW_STATUS;
// Index of the text control that DefaultSetText changes; -1 while there is none.
int g_status_text = -1;
// The answer window's choice.
bool g_chose_download = false;

// A script gets real windows even in a headless run, so tests can drive the default windows.
bool CanShowWindows()
{
    return g_script || !PlatIsHeadless();
}

// The updater's windows open one at a time in the run's one native window.
SWin* MakeWindow(int width, int height)
{
    SWin* swin = &ProgramGetGlobals()->updater_window;
    // The same SWin serves all the default windows, so one that is still open has to go before the
    // next is created.
    if (swin->IsCreated()) swin->DestroyMainWindow();
    _SWinCreateInfo info;
    memset(&info, 0, sizeof(info));
    EngSafeStrcpy(info.title, MainGetProgramTitle(), sizeof(info.title));
    info.x = info.y = -1;
    info.width = width;
    info.height = height;
    info.r = info.g = info.b = 0.94f;
    if (!swin->CreateMainWindow(&info)) return nullptr;
    return swin;
}

void FreeWindow(SWin* swin)
{
    // The user may have closed the window already, which is also how RunWindow's loop can end, so
    // a missing or destroyed window is accepted.
    if (swin && swin->IsCreated()) swin->DestroyMainWindow();
}

// Runs a window until one of its buttons ends its loop or it is closed. With
// no event pending it sleeps until its window has one.
void RunWindow(SWin* swin, int kind)
{
    while (swin->IsCreated() && !swin->IsQuitting())
    {
        // The script runs once a round and is told which window it has. It must end the loop
        // itself at some point, as a button would, or the loop goes on.
        if (g_script) g_script(swin, kind);
        if (swin->ProcessAnyWindowsMessages() == 1) swin->WaitForEventMs(UPDATER_WINDOW_REST_MS);
    }
}

void QuitCB(SWin* swin)
{
    swin->QuitWindowLoop();
}

void DownloadChosenCB(SWin* swin)
{
    // DefaultAskDownload reads this after RunWindow has returned. Closing the window any other way
    // leaves it false.
    g_chose_download = true;
    swin->QuitWindowLoop();
}

// Opens the status window, or the progress window when there is a Cancel button. True means the
// step may go on, not that a window exists: without windows the text is logged and g_status stays
// null. g_status is set last, so a failed creation leaves it null too.
bool DefaultOpen(int width, int height, const char* text, bool with_cancel)
{
    g_status = nullptr;
    g_status_text = -1;
    g_status_kind = with_cancel ? UPDATER_WINDOW_PROGRESS : UPDATER_WINDOW_STATUS;
    if (!CanShowWindows())
    {
        DebugNote("Updater: %s", text);
        return true;
    }
    SWin* swin = MakeWindow(width, height);
    if (!swin) return false;
    if (with_cancel)
    {
        g_status_text = swin->AddButtonToWindow(SWIN_BUTTON_STATIC, 10, 22, 330, 20, text);
        swin->AddPushButton(360, 20, 80, 20, "Cancel", UpdaterCancelDownloadCB);
    }
    else
    {
        g_status_text = swin->AddButtonToWindow(SWIN_BUTTON_STATIC, 0, 22, width, 20, text);
        swin->SetButtonTextAlign(g_status_text, SWIN_TEXT_ALIGN_CENTRE);
    }
    g_status = swin;
    return true;
}
void DefaultSetText(const char* text)
{
    if (g_status) g_status->SetButtonText(g_status_text, text);
}
bool DefaultPump()
{
    // No window counts as still open. With false here, Pump would clear window_open and a
    // windowless download would be ended by ProgressCB.
    if (!g_status) return true;
    if (g_script) g_script(g_status, g_status_kind);
    g_status->ProcessAnyWindowsMessages();
    return g_status->IsCreated();
}
// May be called with nothing open, as UpdaterResetForTests does, because FreeWindow accepts null.
void DefaultClose()
{
    FreeWindow(g_status);
    g_status = nullptr;
    g_status_text = -1;
}
// Shows the answer and blocks until the user chooses; true means Download. A run without windows
// answers Close, so it does not start a download by itself.
bool DefaultAskDownload(const char* answer)
{
    if (!CanShowWindows())
    {
        DebugNote("Updater: %s (answered Close)", answer);
        return false;
    }
    SWin* swin = MakeWindow(640, 420);
    if (!swin) return false;
    g_chose_download = false;
    swin->AddButtonToWindow(SWIN_BUTTON_EDIT, 20, 20, 600, 320, answer);
    swin->AddPushButton(20, 360, 140, 20, "Download", DownloadChosenCB);
    swin->AddPushButton(480, 360, 140, 20, "Close", QuitCB);
    RunWindow(swin, UPDATER_WINDOW_ANSWER);
    FreeWindow(swin);
    return g_chose_download;
}
void DefaultCustomerPages(const char* text)
{
    if (!CanShowWindows())
    {
        DebugNote("Updater: %s", text);
        return;
    }
    SWin* swin = MakeWindow(640, 420);
    if (!swin) return;
    swin->AddButtonToWindow(SWIN_BUTTON_EDIT, 20, 20, 600, 170, text);
    swin->AddButtonToWindow(SWIN_BUTTON_STATIC, 20, 285, 600, 25, "Online Customer Login Pages:");
    swin->AddPushButton(20, 315, 300, 20, "Current -  All Recent Mac & PC Orders", UpdaterCustomerLoginPageMainCB);
    swin->AddPushButton(20, 360, 300, 20, "Older Bundle Orders", UpdaterCustomerLoginPagePackCB);
    swin->AddPushButton(480, 360, 140, 20, "Close", QuitCB);
    RunWindow(swin, UPDATER_WINDOW_CUSTOMER_PAGES);
    FreeWindow(swin);
}
void DefaultMessageBox(const char* title, const char* text, bool error)
{
    PlatShowMessageBox(title, text, error ? PLAT_ICON_ERROR : PLAT_ICON_NONE, PLAT_BUTTONS_OK, PLAT_RESULT_OK);
}

const UpdaterWindowHooks k_default_hooks = {DefaultOpen,        DefaultSetText,       DefaultPump,      DefaultClose,
                                            DefaultAskDownload, DefaultCustomerPages, DefaultMessageBox};
// A copy that UpdaterSetWindowHooks can replace, while k_default_hooks stays as the set to return
// to.
UpdaterWindowHooks g_hooks = k_default_hooks;

// The name the server knows a program by. A number that is not listed gives null, which BuildUrl
// turns into a failed check.
const char* ProgramWord(int program)
{
    switch (program)
    {
    case 1:
        return "Program1";
    case 2:
        return "Program2";
    case 3:
        return "Program3";
    case UPDATER_PROGRAM_CRIBBAGE:
        return "Cribbage";
    case 5:
        return "Program5";
    case 6:
        return "Program6";
    case 7:
        return "Program7";
    case 8:
        return "Program8";
    case 9:
        return "Program9";
    case 10:
        return "Program10";
    case 11:
        return "Program11";
    case 12:
        return "Program12";
    case 13:
        return "Program13";
    case 14:
        return "Program14";
    case 16:
        return "Program16";
    default:
        return nullptr;
    }
}

const char* TypeWord(int type)
{
    // The position is the edition's number: 1 gives "Trial", while -1 or 4 gives null. A new
    // edition belongs at the end, with the limit below raised to match.
    static const char* const words[] = {"Full", "Trial", "Store", "Bundle"};
    return type >= 0 && type < 4 ? words[type] : nullptr;
}

const char* Text(const char* token, const char* fallback)
{
    return EngLanguagesGetStringOrDefault(token, fallback);
}

void OpenWindow(int width, int height, const char* text, bool with_cancel)
{
    // Cleared before the window exists, because its Cancel button can set it as soon as messages
    // are handled.
    g_state.stop = false;
    g_state.window_open = g_hooks.open(width, height, text, with_cancel);
}

// Calls the hook just for a window that still counts as open. A second call, or one after the user
// closed the window, does nothing.
void CloseWindow()
{
    if (g_state.window_open) g_hooks.close();
    g_state.window_open = false;
}

// Lets the window draw and react while the caller is busy, for up to 100 short rounds. When the
// hook reports the window gone, window_open goes false, which is how closing the progress window
// ends a download.
void Pump()
{
    for (int round = 0; round < k_pump_rounds && g_state.window_open; round++)
    {
        if (!g_hooks.pump())
        {
            g_state.window_open = false;
            break;
        }
        EngMiscSleep(k_pump_sleep_seconds);
    }
}

void SetWindowText(const char* text)
{
    if (g_state.window_open) g_hooks.set_text(text);
}

// Builds the request into url; false (logged) for an unknown program or
// edition, no server set, or an address too long.
bool BuildUrl(char* url, int program, float version, int type, bool with_query)
{
    // Emptied first, so every failure below leaves an empty address and not an earlier one.
    url[0] = 0;
    const char* name = ProgramWord(program);
    if (!name)
    {
        DebugError(ENG_FN, "Unknown program name");
        return false;
    }
    const char* edition = TypeWord(type);
    if (!edition)
    {
        DebugError(ENG_FN, "Unknown program type");
        return false;
    }
    char base[UPDATER_URL_SIZE];
    if (!UpdaterGetCheckAddress(base, sizeof(base))[0])
    {
        DebugNote("Updater: no web site set");
        return false;
    }
    if (!with_query)
    {
        EngSafeStrcpy(url, base, UPDATER_URL_SIZE);
        return true;
    }
    // Cribbage, type 1 and version 2.5 give
    // "?platform=PC&program=Cribbage&program_type=Trial&version=2.500" after the base address.
    const int n = snprintf(url, UPDATER_URL_SIZE, "%s?platform=%s&program=%s&program_type=%s&version=%.3f", base, "PC",
                           name, edition, (double)version);
    // snprintf returns the length it needed, so a value of the buffer's size or more means the
    // address was cut. A cut address would still look usable, hence it is emptied.
    if (n < 0 || n >= UPDATER_URL_SIZE)
    {
        url[0] = 0;
        DebugError(ENG_FN, "Server address too long");
        return false;
    }
    return true;
}

// What a read keeps of the answer: the first room bytes.
struct FetchBuffer
{
    // Borrowed from Fetch's caller. It has one byte more than room, kept for the terminator, and
    // used stays at or below room.
    char* text;
    size_t room;
    size_t used;
    bool full;
};

// Stores what fits and ends the transfer when the room runs out. With room 255 and used 200, a
// block of 100 keeps 55 bytes, sets full and returns 0. libcurl reports that short count as a
// write error, and full tells Fetch that it was intended.
size_t CollectCB(char* data, size_t size, size_t count, void* user)
{
    FetchBuffer* buffer = (FetchBuffer*)user;
    const size_t bytes = size * count;
    const size_t left = buffer->room - buffer->used;
    const size_t take = bytes < left ? bytes : left;
    memcpy(buffer->text + buffer->used, data, take);
    buffer->used += take;
    if (take == bytes) return bytes;
    // The rest of a longer answer is not needed: the transfer ends here.
    buffer->full = true;
    return 0;
}

int StopCB(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // Null is allowed and means the read cannot be stopped. A result other than 0 makes libcurl
    // abort the transfer.
    const std::atomic<bool>* stop = (const std::atomic<bool>*)user;
    return stop && stop->load() ? 1 : 0;
}

// Reads url into text (at most size - 1 bytes, terminated) within the read
// time-out. With stop given, setting it ends a read that still waits within
// the transfer library's next progress report (about a second at most).
bool Fetch(const char* url, char* text, size_t size, size_t* length, const std::atomic<bool>* stop,
           int timeout_seconds = k_read_timeout_seconds, long* status = nullptr)
{
    // The outputs are reset before anything can fail, so a caller finds 0 and an empty text, not
    // old values.
    if (status) *status = 0;
    text[0] = 0;
    *length = 0;
    CURL* curl = CurlInterface_CallCurlEasyInit();
    if (!curl) return false;
    // One byte is held back for the terminator, so size must be at least 1.
    FetchBuffer buffer = {text, size - 1, 0, false};
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectCB);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    PlatCurlSetSafeOptions(curl);
    // The connection and the answer each have the read time-out.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, (long)timeout_seconds);
    // This limit includes the time to connect: with the default of 5, connecting gets 5 seconds
    // and the whole request 10.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, (long)(2 * timeout_seconds));
    // libcurl calls the progress function only when NOPROGRESS is off. Without this line, StopCB
    // would not run and stop would have no effect.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopCB);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, (void*)stop);
    const CURLcode rc = curl_easy_perform(curl);
    if (status) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    // Done after a failed transfer too, so text is a proper string whatever arrived.
    text[buffer.used] = 0;
    *length = buffer.used;
    // A filled buffer counts as success. So does an HTTP error page unless an option makes libcurl
    // fail on it, which is why UpdaterProbeUrl asks for the status as well.
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && buffer.full)) return true;
    // A read ended through stop is intended and is not logged as a failure.
    if (rc != CURLE_ABORTED_BY_CALLBACK) DebugNote("Updater: reading <%s> failed (%s)", url, curl_easy_strerror(rc));
    return false;
}

// Fetches url into answer and, without raw_only, checks it and takes its link.
bool ReadAnswer(const char* url, bool raw_only, UpdaterAnswer* answer, const std::atomic<bool>* stop)
{
    // All three parts are cleared, so neither a link nor an error of an earlier read outlives this
    // one.
    answer->text[0] = 0;
    answer->link[0] = 0;
    answer->error[0] = 0;
    if (!EngInternetIsConnected())
    {
        EngSafeStrcpy(answer->error, "No connection to the internet found", sizeof(answer->error));
        return false;
    }
    size_t length = 0;
    // An empty answer is treated like a failed read. The text is cleared again because a broken
    // transfer can leave its first part there.
    if (!url || !url[0] || !Fetch(url, answer->text, sizeof(answer->text), &length, stop) || length == 0)
    {
        answer->text[0] = 0;
        EngSafeStrcpy(answer->error, "Could not read result from the URL", sizeof(answer->error));
        return false;
    }
    // A raw read keeps the text whole: no error check, and a link marker stays in it.
    if (raw_only) return true;

    // A leading blank and X is how the server reports an error. An answer whose first byte is zero
    // has a length but no text, and fails here too.
    if (!answer->text[0] || (answer->text[0] == ' ' && answer->text[1] == 'X'))
    {
        DebugError(ENG_FN, "Got result <%s>", answer->text);
        EngSafeStrcpy(answer->error, "Error returned from the URL", sizeof(answer->error));
        return false;
    }

    char* marker = strstr(answer->text, k_link_marker);
    if (marker)
    {
        // Counts from the marker to the end of the answer, the marker's own 5 characters included.
        size_t rest = strlen(marker);
        if (rest < UPDATER_LINK_SIZE)
        {
            // More than 5 characters have to follow the marker. The customer login link gives 5 +
            // 9 + 1 = 15 and passes; a shorter tail is cut from the text without leaving a link.
            if (rest > 10)
            {
                const char* start = marker + strlen(k_link_marker);
                // Without a closing bracket the link is everything up to the end of the answer.
                size_t n = strcspn(start, ">");
                if (n >= sizeof(answer->link)) n = sizeof(answer->link) - 1;
                memcpy(answer->link, start, n);
                answer->link[n] = 0;
            }
            *marker = 0;
        }
        else
        {
            // Shortens the tail. The link stays empty, so a later UpdaterStartDownload finds no
            // file name in it and refuses.
            marker[UPDATER_LINK_SIZE] = 0;
            DebugError(ENG_FN, "Link too long <%.64s...>", marker);
        }
    }
    return true;
}

// A download's file name: letters, digits, '.', '_' and '-', not starting
// with '.', at most 63 characters. Anything else could leave the desktop
// folder or hide the file.
bool IsSafeFileName(const char* name)
{
    size_t length = strlen(name);
    // The test for a leading dot also turns away "..". Slashes, backslashes and colons fail in the
    // loop below, so the name cannot change the folder when FindFreeTarget joins the two.
    if (length == 0 || length > UPDATER_FILE_NAME_MAX || name[0] == '.') return false;
    for (size_t i = 0; i < length; i++)
    {
        unsigned char c = (unsigned char)name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// Where a download goes and how much of it has arrived.
struct DownloadTarget
{
    EngFile* file;
    uint64_t written;
    bool too_large;
};

// Writes one block to the file. Returning fewer bytes than were given makes libcurl end the
// transfer with a write error, which is how the cap and a failed write both stop it.
size_t WriteCB(char* data, size_t size, size_t count, void* user)
{
    DownloadTarget* target = (DownloadTarget*)user;
    size_t bytes = size * count;
    if (bytes == 0) return 0;
    // An answer without a declared length is held to the cap as it arrives.
    if (target->written + bytes > UPDATER_DOWNLOAD_MAX_BYTES)
    {
        // Tells the cap apart from a disk error, since libcurl reports both as the same write
        // error.
        target->too_large = true;
        return 0;
    }
    // Write takes a 32-bit count, so a larger block is refused instead of being cut by the cast.
    if (bytes > 0xFFFFFFFFu || !target->file->Write(data, (EngUInt32)bytes)) return 0;
    target->written += bytes;
    return bytes;
}

// An installer is fetched only over https; plain http is taken only from the
// machine itself (127.0.0.1), where the tests serve it.
bool IsDownloadLinkAllowed(const char* link)
{
    if (strncasecmp(link, "https://", 8) == 0) return true;
    const char* const k_loopback = "http://127.0.0.1";
    const size_t length = strlen(k_loopback);
    if (strncasecmp(link, k_loopback, length) != 0) return false;
    // The host has to end here, at a port, a path or the end of the link. A longer host name that
    // merely begins with these characters is refused.
    const char after = link[length];
    return after == 0 || after == ':' || after == '/';
}

// Called by libcurl during curl_easy_perform, on the same thread, so the Pump below is what keeps
// the progress window alive. Returning 1 ends the download, after Cancel as well as when there is
// no open window.
int ProgressCB(void*, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    if (!g_state.window_open || g_state.stop) return 1;
    // The total is 0 as long as the length is unknown, and the text then shows 0.0%.
    double percent = total > 0 ? (double)now * 100.0 / (double)total : 0.0;
    // Rounds to one decimal: 1 of 3 bytes is 33.33, times 10 plus 0.5 is 333.8, cut to 333, which
    // gives 33.3.
    percent = (double)(long long)(percent * 10.0 + 0.5) / 10.0;
    char text[160];
    if (g_state.file_name[0])
        snprintf(text, sizeof(text), "Downloading %s (%.1f%%) ...", g_state.file_name, percent);
    else
        snprintf(text, sizeof(text), "Downloading (%.1f%%) ...", percent);
    SetWindowText(text);
    Pump();
    return 0;
}

// The first name in the desktop folder that no file holds: the file name
// itself, then "Latest_" before it, then "Latest_2_" and onwards. A file of
// the user's is never replaced.
bool FindFreeTarget(const char* desktop, const char* name, char* target, int size)
{
    // Tries 100 names at most: the plain one, "Latest_" and then "Latest_2_" to "Latest_99_".
    for (int i = 0; i < k_latest_names; i++)
    {
        int n;
        if (i == 0)
            n = snprintf(target, (size_t)size, "%s\\%s", desktop, name);
        else if (i == 1)
            n = snprintf(target, (size_t)size, "%s\\Latest_%s", desktop, name);
        else
            n = snprintf(target, (size_t)size, "%s\\Latest_%d_%s", desktop, i, name);
        // A cut path would name some other file, so the search ends here.
        if (n < 0 || n >= size) return false;
        if (!EngFileExists(target, 0)) return true;
    }
    return false;
}

// Runs on the weekly thread and works in the check it is given, not in g_state. done is set last:
// once UpdaterPollWeeklyCheck sees it, ok and the answer are complete.
void WeeklyWorker(void* data)
{
    WeeklyCheck* check = (WeeklyCheck*)data;
    check->ok = ReadAnswer(check->url, false, &check->answer, &check->stop);
    if (check->stop) DebugNote("Updater: version check stopped");
    check->done = true;
}
} // namespace

// Leaves the address in g_state.url for UpdaterReadURL, or an empty one when it returns false.
bool UpdaterSetupUrl(int program, float version, int type)
{
    return BuildUrl(g_state.url, program, version, type, true);
}

// Returns out itself, so a caller can test the first character directly, as BuildUrl does. An
// empty result means there is no address or it did not fit.
const char* UpdaterGetCheckAddress(char* out, int size)
{
    if (!out || size <= 0) return "";
    out[0] = 0;
    const char* site = MainGetWebSiteAddress();
    if (!site) return out;
    const int n = snprintf(out, (size_t)size, "%s%s", site, k_check_path);
    if (n < 0 || n >= size)
    {
        DebugError(ENG_FN, "Web site address too long");
        out[0] = 0;
    }
    return out;
}

// Tests whether a page can be reached. It needs a status from 200 to 299, taken after redirects,
// and the error text tells an unwelcome status from a failed connection.
bool UpdaterProbeUrl(const char* url, int timeout_seconds, const std::atomic<bool>* stop, char* error, int error_size)
{
    if (error && error_size > 0) error[0] = 0;
    // Only the first bytes are kept: the page's length says nothing of the
    // connection.
    char start[256];
    size_t length = 0;
    long status = 0;
    // A null or empty address skips the read and ends as a connection problem.
    const bool read = url && url[0] && Fetch(url, start, sizeof(start), &length, stop, timeout_seconds, &status);
    if (read && status >= 200 && status <= 299) return true;
    if (error && error_size > 0)
    {
        if (read)
            snprintf(error, (size_t)error_size, "The web site answered HTTP %ld", status);
        else
            EngSafeStrcpy(error, "Problem connecting to internet site", error_size);
    }
    return false;
}

// Blocks the caller until the answer or a time-out, since no stop flag is passed.
bool UpdaterReadURL(const char* url, bool raw_only)
{
    // The transfer library is set up once, at the program's start.
    return ReadAnswer(url, raw_only, &g_state.answer, nullptr);
}

// The answer window and what its buttons lead to.
static bool HandleAnswer()
{
    // The window loop and a download that follows it both run inside this call.
    if (!g_hooks.ask_download(g_state.answer.text)) return false;
    if (!strcmp(g_state.answer.link, k_customer_login))
    {
        g_hooks.customer_pages(k_customer_text);
        return false;
    }
    // Null means the link that ReadAnswer left in g_state.
    return UpdaterStartDownload(nullptr);
}

// Checks while the user waits. True comes back just when a new version was downloaded and placed
// on the desktop; no news, a failure and a declined download all give false.
bool UpdaterCheckVersion(int program, float version, int type)
{
    OpenWindow(400, 90, "Updating", false);
    SetWindowText(Text("Updater_CheckingForUpdates", "Checking for updates ..."));
    Pump();
    const char* failed = Text("Updater_CheckFailed", "Check Failed.");
    if (!UpdaterSetupUrl(program, version, type) || !UpdaterReadURL(g_state.url, false))
        SetWindowText(failed);
    else if (strstr(g_state.answer.text, k_out_of_date))
    {
        // The answer window uses the same native window by default. Closing first also clears
        // window_open, which would otherwise still claim a status window.
        CloseWindow();
        return HandleAnswer();
    }
    else
        SetWindowText(Text("Updater_NoNewVersionExists", "No new version exists at this time."));
    // Gives the window a chance to draw the result, because the sleep after it handles no
    // messages.
    Pump();
    EngMiscSleep(g_state.close_wait);
    CloseWindow();
    return false;
}

// Starts the background check if the last one is a week old. The return value is false on every
// path; the result arrives through UpdaterPollWeeklyCheck, which the program has to call from time
// to time.
bool UpdaterDoWeeklyVersionCheck(_EngMiscDate* last_check, int program, float version, int type)
{
    if (!last_check) return false;
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    _EngMiscDate week_ago = today;
    for (int i = 0; i < 7; i++)
        EngMiscGetPreviousDay(&week_ago);
    // On 15 March week_ago is 8 March, so a last check on 10 March ends the call here. The date is
    // stored before the check has started, so a failed check also waits for the next week.
    if (EngMiscIsDateAfter(*last_check, week_ago)) return false;
    *last_check = today;
    // A finished check that was not polled yet blocks a new one too, since it still holds its
    // answer.
    if (g_weekly) return false;

    WeeklyCheck* check = new (std::nothrow) WeeklyCheck;
    if (!check) return false;
    // The worker's transfer needs the library, set up at the program's start;
    // the shut-down joins the worker before cleaning the library up.
    if (!BuildUrl(check->url, program, version, type, true) || !CurlInterface_IsCurlInitialised())
    {
        delete check;
        return false;
    }
    check->thread = new (std::nothrow) EngWaitThread(WeeklyWorker, check, "Updater", 0, 1);
    if (!check->thread || !check->thread->Create(nullptr))
    {
        DebugError(ENG_FN, "Could not start the version check");
        delete check->thread;
        delete check;
        return false;
    }
    // Published after the thread has started, which is fine because the worker uses its own
    // pointer and not g_weekly.
    g_weekly = check;
    return false;
}

bool UpdaterIsWeeklyCheckRunning()
{
    // False also for a finished check that still waits to be polled.
    return g_weekly && !g_weekly->done;
}

// Stops and frees the weekly check, finished or not. The flag is set before the wait, so a pending
// request ends early. Destroy has to see the worker out before the deletes, because the worker
// writes into the check up to its last line.
void UpdaterStopWeeklyCheck()
{
    if (!g_weekly) return;
    g_weekly->stop = true;
    g_weekly->thread->Destroy(1);
    delete g_weekly->thread;
    delete g_weekly;
    g_weekly = nullptr;
}

// Picks up a finished weekly check and gives false while there is none. Call it where windows may
// open: a new version shows the answer window and may run the whole download before it returns.
bool UpdaterPollWeeklyCheck()
{
    if (!g_weekly || !g_weekly->done) return false;
    bool ok = g_weekly->ok;
    // The answer and the address are copied out first, since UpdaterStopWeeklyCheck frees the
    // check that holds them.
    memcpy(&g_state.answer, &g_weekly->answer, sizeof(g_state.answer));
    EngSafeStrcpy(g_state.url, g_weekly->url, sizeof(g_state.url));
    UpdaterStopWeeklyCheck();
    if (!ok)
    {
        DebugNote("Updater: version check failed (%s)", g_state.answer.error);
        return false;
    }
    if (!strstr(g_state.answer.text, k_out_of_date)) return false;
    return HandleAnswer();
}

// Downloads link, or with null the link of the last answer, and tells the user the outcome. A
// given link replaces the one in g_state, as UpdaterDoDownload reads it from there.
bool UpdaterStartDownload(const char* link)
{
    if (link)
    {
        EngSafeStrcpy(g_state.answer.link, link, sizeof(g_state.answer.link));
        g_state.link_given = true;
    }
    else
        g_state.link_given = false;
    g_state.file_name[0] = 0;
    const char* slash = strrchr(g_state.answer.link, '/');
    // A link ending in "/dl/Setup.exe" gives "Setup.exe". One that ends in a slash has no name,
    // and one with a query fails on the question mark.
    if (!slash || !IsSafeFileName(slash + 1))
    {
        g_hooks.message_box("Error", "Internal Error 3.", true);
        DebugError(ENG_FN, "Invalid link name");
        return false;
    }
    EngSafeStrcpy(g_state.file_name, slash + 1, sizeof(g_state.file_name));

    // If this window cannot be opened, window_open stays false and ProgressCB ends the transfer at
    // its first call.
    OpenWindow(450, 90, "Downloading...", true);
    Pump();
    bool ok = UpdaterDoDownload();
    CloseWindow();
    if (ok)
        g_hooks.message_box("Download Complete", g_state.result, false);
    else
        g_hooks.message_box("Error", "The download was not completed.", true);
    return ok;
}

// Fetches the link in g_state into a part file and moves it to the desktop when complete. It
// expects UpdaterStartDownload to have set the file name and opened the window. Every failure
// after the part file is created deletes it again or leaves none.
bool UpdaterDoDownload()
{
    g_state.result[0] = 0;
    const char* link = g_state.answer.link;
    size_t link_length = strnlen(link, sizeof(g_state.answer.link));
    if (link_length == 0 || link_length >= UPDATER_LINK_SIZE) return false;
    if (!IsDownloadLinkAllowed(link))
    {
        DebugError(ENG_FN, "Refused the download link <%s>: not https", link);
        return false;
    }

    CURL* curl = CurlInterface_CallCurlEasyInit();
    if (!curl)
    {
        DebugError(ENG_FN, "CurlInterface_CallCurlEasyInit() failed");
        return false;
    }

    // The data goes to the program's own folder first, so an unfinished download does not appear
    // on the desktop.
    char part[PREF_FOLDER_PATH_SIZE];
    EngSafeStrcpy(part, PrefFolderGetMainFolderWithFileAppended("Download.part"), sizeof(part));
    // An interrupted earlier run can leave its part file behind.
    if (EngFileExists(part, 0)) EngFileDelete(part, 0);
    EngFile file;
    if (!file.CreateForWriting(part, 0))
    {
        DebugError(ENG_FN, "Could not create file for downloading <%s>", part);
        curl_easy_cleanup(curl);
        return false;
    }

    // Records how far the set-up got, so the log line after a failure shows which stage rc came
    // from; 8 is the transfer itself.
    int step = 0;
    DownloadTarget target_file = {&file, 0, false};
    CURLcode rc = curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target_file);
    if (rc == CURLE_OK) step = 1, rc = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteCB);
    if (rc == CURLE_OK)
    {
        step = 2;
        // Only web addresses are fetched, also after a redirect.
        rc = curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect may not lead from https back to plain http.
        const bool secure = strncasecmp(link, "https://", 8) == 0;
        if (rc == CURLE_OK) rc = curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        if (rc == CURLE_OK) rc = curl_easy_setopt(curl, CURLOPT_URL, link);
    }
    if (rc == CURLE_OK) step = 3, rc = curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (rc == CURLE_OK)
    {
        step = 4;
        rc = curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ProgressCB);
        if (rc == CURLE_OK) rc = curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    }
    PlatCurlSetSafeOptions(curl);
    // An error page is not the installer.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // A declared length beyond the cap is refused before any byte arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)UPDATER_DOWNLOAD_MAX_BYTES);
    // Skipped when one of the checked options failed. The file and the handle are still released
    // below.
    if (rc == CURLE_OK)
    {
        step = 8;
        rc = curl_easy_perform(curl);
    }
    // The file has to be closed before it is moved or deleted. The result is kept because a failed
    // close also spoils the download.
    bool closed = file.Close();
    curl_easy_cleanup(curl);

    // A cancel or a closed window is not an error, so the part file goes without a log entry.
    if (rc == CURLE_ABORTED_BY_CALLBACK)
    {
        EngFileDelete(part, 0);
        return false;
    }
    // Covers both ways to exceed the cap: a declared length refused by libcurl and the running
    // count in WriteCB. It stands before the general test, which would log the second as a plain
    // write error.
    if (rc == CURLE_FILESIZE_EXCEEDED || target_file.too_large)
    {
        EngFileDelete(part, 0);
        DebugError(ENG_FN, "Download too large: more than %u bytes", (unsigned)UPDATER_DOWNLOAD_MAX_BYTES);
        return false;
    }
    if (rc != CURLE_OK || !closed)
    {
        EngFileDelete(part, 0);
        DebugError(ENG_FN, "Problem (from: %d  error: %d)", step, (int)rc);
        return false;
    }
    if (!g_state.file_name[0])
    {
        EngFileDelete(part, 0);
        DebugError(ENG_FN, "Internal Error 1 <%s>", link);
        return false;
    }

    char desktop[PREF_FOLDER_PATH_SIZE];
    EngSafeStrcpy(desktop, PrefFolderGetDesktopFolder(), sizeof(desktop));
    char target[PREF_FOLDER_PATH_SIZE + UPDATER_LINK_SIZE];
    // A failed move ends like a failed search: the part file is deleted and the desktop is left as
    // it was.
    if (!FindFreeTarget(desktop, g_state.file_name, target, (int)sizeof(target)) || !EngFileMoveFile(part, target))
    {
        EngFileDelete(part, 0);
        DebugError(ENG_FN, "There was a problem moving the file to the folder <%s> ( <%s> -> <%s> )", desktop, part,
                   target);
        return false;
    }
    // The message names the file as it was really stored, which may be "Latest_2_Setup.exe"
    // instead of "Setup.exe".
    const char* placed = strrchr(target, '\\');
    placed = placed ? placed + 1 : target;
    if (g_state.link_given)
        snprintf(g_state.result, sizeof(g_state.result),
                 "The file \"%.63s\" has been downloaded %s.\n\nDouble click it to install the program.", placed,
                 "on your Desktop");
    else
        snprintf(g_state.result, sizeof(g_state.result),
                 "The file \"%.63s\" has been placed on your Desktop.\n\nPlease remove any older versions of the "
                 "program, then install the program as you did the previous version.",
                 placed);
    return true;
}

// Runs from the window's messages, normally inside the Pump of ProgressCB. It just sets the flag;
// the transfer ends when libcurl next calls ProgressCB.
void UpdaterCancelDownloadCB(SWin* window)
{
    DebugNote("CANCEL");
    g_state.stop = true;
    if (window) window->QuitWindowLoop();
}

// The customer pages are the maker's own: these buttons open nothing here.
void UpdaterCustomerLoginPageMainCB(SWin* window)
{
    DebugNote("No link");
    if (window) window->QuitWindowLoop();
}

void UpdaterCustomerLoginPagePackCB(SWin* window)
{
    DebugNote("No link");
    if (window) window->QuitWindowLoop();
}

// Points into g_state, like the other getters here, so the text changes with the next check. Copy
// it to keep it.
const char* UpdaterGetUrl()
{
    return g_state.url;
}
const char* UpdaterGetAnswer()
{
    return g_state.answer.text;
}
// The link of the last read, unless UpdaterStartDownload was given one of its own, which
// overwrites it.
const char* UpdaterGetLink()
{
    return g_state.answer.link;
}
const char* UpdaterGetErrorText()
{
    return g_state.answer.error;
}
// Empty unless the last download succeeded, because UpdaterDoDownload clears it at its start.
const char* UpdaterGetResultText()
{
    return g_state.result;
}

// Copies the table, so the caller's may go away afterwards. Null brings the default windows back.
// Change hooks while no updater window is open, or the close goes to a different set than the
// open.
void UpdaterSetWindowHooks(const UpdaterWindowHooks* hooks)
{
    g_hooks = hooks ? *hooks : k_default_hooks;
}

void UpdaterSetCloseWaitForTests(double seconds)
{
    g_state.close_wait = seconds;
}

void UpdaterSetWindowScriptForTests(UpdaterWindowScript script)
{
    g_script = script;
}

// Puts the module back to its starting state. The fields are set one by one because the atomic
// flag makes UpdaterState impossible to assign as a whole.
void UpdaterResetForTests()
{
    UpdaterStopWeeklyCheck();
    g_state.url[0] = 0;
    memset(&g_state.answer, 0, sizeof(g_state.answer));
    g_state.file_name[0] = 0;
    g_state.result[0] = 0;
    g_state.link_given = false;
    g_state.window_open = false;
    g_state.stop = false;
    g_state.close_wait = 2.0;
    g_hooks = k_default_hooks;
    // Called directly because window_open was cleared above, so CloseWindow would skip a default
    // window that is still open.
    DefaultClose();
    g_script = nullptr;
}
