#pragma once
// The updater: asks the update server whether a newer version of a program
// exists, shows the answer, and on request downloads the new installer to the
// user's desktop. The weekly check runs its request on a worker so that the
// start never waits for the network; the answer window comes up on the main
// thread once the answer is in (UpdaterPollWeeklyCheck).
//
// The update server is the maker's web site (CRIBBAGE_WEB_SITE), the same
// server the start-up dialog's internet test reads; without it no check is
// made.
//
// The updater's windows are small windows of the native window kit (SWin),
// reached through UpdaterWindowHooks so that tests can stand in for them. In
// a headless run the status windows go to the log and the answer window is
// answered "Close".
#include <atomic>

#include "EngMiscDate.h"

class SWin;

enum _UpdaterProgramName
{
    UPDATER_PROGRAM_1 = 1,
    UPDATER_PROGRAM_2 = 2,
    UPDATER_PROGRAM_3 = 3,
    UPDATER_PROGRAM_CRIBBAGE = 4,
    UPDATER_PROGRAM_5 = 5,
    UPDATER_PROGRAM_6 = 6,
    UPDATER_PROGRAM_7 = 7,
    UPDATER_PROGRAM_8 = 8,
    UPDATER_PROGRAM_9 = 9,
    UPDATER_PROGRAM_10 = 10,
    UPDATER_PROGRAM_11 = 11,
    UPDATER_PROGRAM_12 = 12,
    UPDATER_PROGRAM_13 = 13,
    UPDATER_PROGRAM_14 = 14,
    UPDATER_PROGRAM_16 = 16,
};

enum _UpdaterProgramType
{
    UPDATER_TYPE_0 = 0,
    UPDATER_TYPE_1 = 1,
    UPDATER_TYPE_2 = 2,
    UPDATER_TYPE_3 = 3,
};

#define UPDATER_URL_SIZE 512
#define UPDATER_ANSWER_SIZE 2048
#define UPDATER_LINK_SIZE 256
#define UPDATER_FILE_NAME_MAX 63
// A modal window of the updater waits for its window's events this long at
// most between two looks at itself: nothing in it moves by itself.
#define UPDATER_WINDOW_REST_MS 250
// The most a downloaded installer may hold.
#define UPDATER_DOWNLOAD_MAX_BYTES (100ull * 1024ull * 1024ull)

// The weekly check: when the last check (*last_check) is not later than seven
// days before today, today's date is stored there first and the request starts
// on a worker. Never waits for the network; false always (the answer is
// handled by UpdaterPollWeeklyCheck).
bool UpdaterDoWeeklyVersionCheck(_EngMiscDate* last_check, int program, float version, int type);
// Main thread, now and then after the weekly check: once its answer says that
// a newer version exists, shows the answer window and downloads on request.
// True when a download succeeded and the program is to end.
bool UpdaterPollWeeklyCheck();
// Whether the weekly check's request is still running.
bool UpdaterIsWeeklyCheckRunning();
// Stops the weekly check's worker (a request still waiting is abandoned at
// once) and forgets its answer.
void UpdaterStopWeeklyCheck();

// The check on demand, with its windows. True when the user chose to download
// and the download succeeded; the customer pages (a "custlogin" link) give
// false, so that the program goes on.
bool UpdaterCheckVersion(int program, float version, int type);
bool UpdaterSetupUrl(int program, float version, int type);
// The version-check address without its query: empty without a web site, or
// when the address would not fit.
const char* UpdaterGetCheckAddress(char* out, int size);
// Reads the answer of url; without raw_only also checks it and takes the link.
bool UpdaterReadURL(const char* url, bool raw_only);
// Reads url within timeout_seconds: true when it answers HTTP 2xx, whatever
// the page holds. Setting stop ends a read that still waits. error gets why not.
bool UpdaterProbeUrl(const char* url, int timeout_seconds, const std::atomic<bool>* stop, char* error, int error_size);
// The start-up dialog's internet test (UpdaterTestInternetAccess) lives with
// the dialog's test worker.
// Downloads link, or the last answer's link when link is null, with the
// progress window and the result box. The transfer's result.
bool UpdaterStartDownload(const char* link);
bool UpdaterDoDownload();

void UpdaterCancelDownloadCB(SWin* window);
void UpdaterCustomerLoginPageMainCB(SWin* window);
void UpdaterCustomerLoginPagePackCB(SWin* window);

// What the last calls left.
const char* UpdaterGetUrl();
const char* UpdaterGetAnswer();
const char* UpdaterGetLink();
const char* UpdaterGetErrorText();
const char* UpdaterGetResultText();

// The windows. The status window has one text line (and a Cancel button when
// asked); pump handles its waiting messages and returns false once it is gone.
// The message boxes are the system's.
struct UpdaterWindowHooks
{
    bool (*open)(int width, int height, const char* text, bool with_cancel);
    void (*set_text)(const char* text);
    bool (*pump)();
    void (*close)();
    // The answer window: true for "Download", false for "Close".
    bool (*ask_download)(const char* answer);
    void (*customer_pages)(const char* text);
    void (*message_box)(const char* title, const char* text, bool error);
};
// Null puts the default hooks back.
void UpdaterSetWindowHooks(const UpdaterWindowHooks* hooks);

// Test support: the pause before the check window closes (2 s), and a reset
// of the kept state.
void UpdaterSetCloseWaitForTests(double seconds);
// With a script set, the default windows are made even in a headless run and
// the script is called with the window before each of its waiting rounds, so
// that a test can look at its controls and feed it clicks.
enum _UpdaterWindowKind
{
    UPDATER_WINDOW_STATUS = 0,
    UPDATER_WINDOW_PROGRESS = 1,
    UPDATER_WINDOW_ANSWER = 2,
    UPDATER_WINDOW_CUSTOMER_PAGES = 3,
};
typedef void (*UpdaterWindowScript)(SWin* window, int kind);
void UpdaterSetWindowScriptForTests(UpdaterWindowScript script);
void UpdaterResetForTests();
