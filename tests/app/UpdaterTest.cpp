/*
 * Runs the updater end to end against a loopback web server and a temporary HOME, covering request
 * building, answer parsing, downloads, the version check and its weekly form. With the hooks
 * installed, what would have appeared on screen is recorded in g_log; the kit tests remove the
 * hooks and let a script callback inspect and click the updater's own windows, recording into
 * g_kit. The start tests add a display settings file and run the program's start-up checks on it.
 * Set-up order matters: the environment comes first, then the folders and resets, then the server,
 * whose address goes into CRIBBAGE_WEB_SITE.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <cstring>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMiscDate.h"
#include "LocalWebServer.h"
#include "MainConstants.h"
#include "PlatClock.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "ResolutionInternetTest.h"
#include "SWin.h"
#include "ScopedEnv.h"
#include "Updater.h"

namespace
{
// What the updater's windows were asked to do.
struct WindowLog
{
    // One string holds size, caption and button, as in "450x90 Downloading... +Cancel", so a
    // single comparison covers the whole window.
    std::vector<std::string> opened;
    std::vector<std::string> texts;
    std::vector<std::string> boxes; // "title|text"
    std::vector<std::string> asked;
    int customer_pages = 0;
    // Becomes the return value of HookAskDownload, so a test that leaves it alone declines the
    // download.
    bool answer_download = false;
    // Cancel once the progress line has shown this many times.
    int cancel_after_progress = -1;
    // Counts only texts that start with "Downloading " and its space. The opening caption
    // "Downloading..." arrives through HookOpen and is not counted.
    int progress = 0;
};
// Global because the hooks are plain functions with no context argument. SetUp replaces it, so no
// test sees the records of another.
WindowLog g_log;

bool HookOpen(int width, int height, const char* text, bool with_cancel)
{
    g_log.opened.push_back(std::to_string(width) + "x" + std::to_string(height) + " " + text +
                           (with_cancel ? " +Cancel" : ""));
    return true;
}
void HookSetText(const char* text)
{
    g_log.texts.push_back(text);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    if (std::string(text).rfind("Downloading ", 0) == 0) g_log.progress++;
}
// Cancels from inside the pump, where a real click would be handled. The progress count never goes
// down, so later pumps repeat the cancel; the result stays true, and the stop is asked for by the
// callback alone.
bool HookPump()
{
    if (g_log.cancel_after_progress >= 0 && g_log.progress >= g_log.cancel_after_progress)
        UpdaterCancelDownloadCB(nullptr);
    return true;
}
void HookClose() {}
bool HookAskDownload(const char* answer)
{
    g_log.asked.push_back(answer);
    return g_log.answer_download;
}
void HookCustomerPages(const char*)
{
    g_log.customer_pages++;
}
void HookMessageBox(const char* title, const char* text, bool)
{
    g_log.boxes.push_back(std::string(title) + "|" + text);
}
// Filled by position, so the order must follow the members of UpdaterWindowHooks. It is handed
// over by address and has static lifetime, so the pointer stays valid between tests.
const UpdaterWindowHooks k_hooks = {HookOpen,        HookSetText,       HookPump,      HookClose,
                                    HookAskDownload, HookCustomerPages, HookMessageBox};

// Works on its own copy of the path. The preference folder's path can hold backslashes, which stat
// would take as part of a name.
std::string Posix(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Gives "<missing>" for a file that cannot be opened, so a failed comparison tells an absent file
// from an empty one.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// True for directories as well as files; a stat that fails for whatever reason counts as absent.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Any log line (notes, errors, message boxes answered headless) holding text.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// The body served for every name under /files/. Comparing a saved file with it proves that the
// content arrived whole, not just that a file was created.
const std::string k_installer(3000, 'i');

// A temporary HOME with a desktop, the updater's hooks, and a loopback server
// standing in for the update server and the download site.
class UpdaterTest : public ::testing::Test
{
  protected:
    // The derived fixtures inherit this, and googletest runs it once per suite, so a full run
    // makes the call three times.
    static void SetUpTestSuite() { CurlInterface_InitCurl(); }

    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/updater_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        desktop = home + "/Desktop";
        ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
        // HOME has to point at the new directory before the preference folder is made and the part
        // path is asked for, or both would come from the real user's home. The XDG variables are
        // cleared so that they cannot lead elsewhere.
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        FreshPrefFolder();
        part = Posix(PrefFolderGetMainFolderWithFileAppended("Download.part"));
        DebugResetForTests();
        UpdaterResetForTests();
        UpdaterSetWindowHooks(&k_hooks);
        UpdaterSetCloseWaitForTests(0.0);
        g_log = WindowLog();

        auto& s = web.server;
        s.Get("/cgi-bin/common/updater/CheckVersionV2.cgi",
              [this](const httplib::Request& req, httplib::Response& res)
              {
                  // Runs on a server thread, hence the atomic counter. last_query and check_answer
                  // are plain strings, so a test may read or change them only while no request is
                  // under way.
                  checks++;
                  last_query = req.target;
                  res.set_content(check_answer, "text/plain");
              });
        // The number in the path is used directly as an index, so a test must fill answers before
        // it asks, and must ask only for entries that exist.
        s.Get(R"(/answer/(\d+))", [this](const httplib::Request& req, httplib::Response& res)
              { res.set_content(answers[std::stoul(req.matches[1])], "text/plain"); });
        // The pattern takes exactly one non-empty path segment, so the link ending in /files/ has
        // no match here.
        s.Get(R"(/files/([^/]+))", [](const httplib::Request&, httplib::Response& res)
              { res.set_content(k_installer, "application/octet-stream"); });
        s.Get("/broken/Setup.exe",
              [](const httplib::Request&, httplib::Response& res)
              {
                  res.status = 500;
                  res.set_content("server error", "text/plain");
              });
        s.Get("/slow/Slow.bin",
              [](const httplib::Request&, httplib::Response& res)
              {
                  // 100 KB announced, sent in small pieces with pauses: long enough to cancel.
                  res.set_content_provider(100000, "application/octet-stream",
                                           [](size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               // The offset counts the bytes already sent. At 1000
                                               // bytes a piece the full body takes 100 pieces, and
                                               // with 20 ms before each one that is at least two
                                               // seconds.
                                               if (offset >= 100000) return false;
                                               std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                               std::string piece(1000, 's');
                                               return sink.write(piece.data(), piece.size());
                                           });
              });
        ASSERT_TRUE(web.Start());
        // The address is known only once the server has started, so this variable cannot be set
        // with the others above.
        server_env.reset(new ScopedEnv("CRIBBAGE_WEB_SITE", web.Url("").c_str()));
    }

    void TearDown() override
    {
        // The updater is reset before the server stops and before the variables go back, so its
        // work ends while everything it may use is still in place. The directory is deleted last.
        UpdaterResetForTests();
        web.Stop();
        server_env.reset();
        PrefFolderResetForTests();
        env.clear();
        std::string command = "rm -rf '" + home + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    // Polls every 10 ms for up to 60 seconds on a clock that cannot be set back. The closing
    // assertion leaves only this helper, so after a time-out the calling test records a failure
    // and carries on.
    void WaitForWeeklyCheck()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (UpdaterIsWeeklyCheckRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(UpdaterIsWeeklyCheckRunning());
    }

    // part is the path where a download is collected before it gets its final name; tests look
    // there for leftovers.
    std::string home, desktop, part;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    std::unique_ptr<ScopedEnv> server_env;
    LocalWebServer web;
    std::vector<std::string> answers;
    std::string check_answer = "You have the latest version.";
    std::atomic<int> checks{0};
    std::string last_query;
};

TEST_F(UpdaterTest, TheRequestNamesPlatformProgramEditionAndVersion)
{
    // Edition 1 appears as "Trial", and 4.21 is written with three decimals as 4.210.
    ASSERT_TRUE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 1));
    EXPECT_EQ(web.Url("/cgi-bin/common/updater/CheckVersionV2.cgi") +
                  "?platform=PC&program=Cribbage&program_type=Trial&version=4.210",
              UpdaterGetUrl());
    ASSERT_TRUE(UpdaterSetupUrl(16, 1.0f, 0));

    // Program numbers 15 and 0 are refused although 16 is accepted, so being in range is not
    // enough. Edition 4 is refused as well.
    EXPECT_FALSE(UpdaterSetupUrl(15, 4.21f, 0));
    EXPECT_TRUE(EngLogHasError("Unknown program name"));
    EXPECT_FALSE(UpdaterSetupUrl(0, 4.21f, 0));
    EXPECT_FALSE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 4));

    // Hides the fixture's server address until the test body ends. That is before TearDown, so the
    // nested settings are undone in the right order.
    ScopedEnv no_server("CRIBBAGE_WEB_SITE", nullptr);
    EXPECT_FALSE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
}

TEST_F(UpdaterTest, AnswersAreCheckedAndTheirLinkTaken)
{
    const std::string prefix = "Version 4.30 is out. 4.21 is out of date.";
    const std::string link20 = "http://h/abcdef.exe1";
    ASSERT_EQ(20u, link20.size());
    const std::string long_tail(300, 'L');
    // Each case pairs a server answer with what must be left after reading it. In the third,
    // "#DL:<" and 300 letters make 305 characters with no closing bracket; the text then keeps the
    // first 256 of them, the 5 of the marker and 251 letters. The fourth is also unclosed but
    // short, and its whole tail is dropped.
    struct Case
    {
        std::string answer;
        bool ok;
        std::string text, link, error;
        bool too_long;
    } cases[] = {
        {prefix, true, prefix, "", "", false},
        {prefix + "#DL:<" + link20 + ">", true, prefix, link20, "", false},
        {prefix + "#DL:<" + long_tail, true, prefix + ("#DL:<" + long_tail).substr(0, 256), "", "", true},
        {prefix + "#DL:<abcde", true, prefix, "", "", false},
        {prefix + "#DL:<custlogin>", true, prefix, "custlogin", "", false},
        {"", false, "", "", "Could not read result from the URL", false},
        // Only the first 2047 characters of a longer answer are read.
        {prefix + std::string(3000, 'x'), true, (prefix + std::string(3000, 'x')).substr(0, 2047), "", "", false},
        {" X", false, "", "", "Error returned from the URL", false},
    };
    // Filled in the order of the cases, so that /answer/3 serves case 3, and complete before the
    // first request because the handler indexes into it.
    for (const Case& c : cases)
        answers.push_back(c.answer);
    for (size_t i = 0; i < answers.size(); i++)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        // Without this, the "Link too long" error of case 2 would still be found in the cases
        // after it.
        DebugResetForTests();
        EXPECT_EQ(c.ok, UpdaterReadURL(web.Url("/answer/" + std::to_string(i)).c_str(), false));
        if (c.ok)
        {
            EXPECT_EQ(c.text, UpdaterGetAnswer());
        }
        // Checked on failures too, because each read must clear what the last one left. Case 4
        // leaves "custlogin" and case 5 must show an empty link; case 5 leaves an error text and
        // case 6 must show none.
        EXPECT_EQ(c.link, UpdaterGetLink());
        EXPECT_EQ(c.error, UpdaterGetErrorText());
        EXPECT_EQ(c.too_long, EngLogHasError("Link too long <"));
    }
    // Relies on " X" being the last case, since the log is emptied at the start of each round.
    EXPECT_TRUE(EngLogHasError("Got result < X>"));

    // Raw reads take the answer as it stands.
    EXPECT_TRUE(UpdaterReadURL(web.Url("/answer/1").c_str(), true));
    // The second answer carries a link, so equality here shows that a raw read leaves the
    // "#DL:<...>" tail in place.
    EXPECT_EQ(answers[1], UpdaterGetAnswer());

    // Made with false, the port refuses connections; made with true, it accepts them and stays
    // silent. A refusal ends in the same error text as an empty answer.
    LocalSilentPort refused(false);
    EXPECT_FALSE(UpdaterReadURL(refused.Url("/x").c_str(), false));
    EXPECT_STREQ("Could not read result from the URL", UpdaterGetErrorText());
}

TEST_F(UpdaterTest, ADownloadLandsOnTheDesktopAndLeavesNoPartFile)
{
    ASSERT_TRUE(UpdaterStartDownload(web.Url("/files/Setup-4.30.exe").c_str()));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Setup-4.30.exe"));
    EXPECT_FALSE(Exists(part));
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(g_log.opened.empty());
    EXPECT_EQ("450x90 Downloading... +Cancel", g_log.opened.back());
    ASSERT_EQ(1u, g_log.boxes.size());
    EXPECT_EQ("Download Complete|The file \"Setup-4.30.exe\" has been downloaded on your Desktop.\n\nDouble click "
              "it to install the program.",
              g_log.boxes[0]);
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
}

TEST_F(UpdaterTest, AnExistingNameGetsAFreeLatestNameAndTheUsersFilesStay)
{
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the download looks for a free name.
    std::ofstream(desktop + "/Setup.exe") << "mine";
    std::ofstream(desktop + "/Latest_Setup.exe") << "also mine";
    ASSERT_TRUE(UpdaterStartDownload(web.Url("/files/Setup.exe").c_str()));
    EXPECT_EQ("mine", ReadAll(desktop + "/Setup.exe"));
    EXPECT_EQ("also mine", ReadAll(desktop + "/Latest_Setup.exe"));
    // Setup.exe and Latest_Setup.exe are both taken, so the next candidate is Latest_2_Setup.exe.
    // That file is then in the way of the second download, which moves on to Latest_3_Setup.exe.
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Latest_2_Setup.exe"));
    EXPECT_NE(std::string::npos, std::string(UpdaterGetResultText()).find("\"Latest_2_Setup.exe\""));

    ASSERT_TRUE(UpdaterStartDownload(web.Url("/files/Setup.exe").c_str()));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Latest_3_Setup.exe"));
}

TEST_F(UpdaterTest, CancelDuringASlowTransferIsQuietAndLeavesNothing)
{
    g_log.cancel_after_progress = 3;
    EXPECT_FALSE(UpdaterStartDownload(web.Url("/slow/Slow.bin").c_str()));
    EXPECT_FALSE(Exists(part));
    EXPECT_FALSE(Exists(desktop + "/Slow.bin"));
    // A cancel by the user is no error for the log, even though the box that follows has the title
    // "Error".
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
    ASSERT_EQ(1u, g_log.boxes.size());
    EXPECT_EQ("Error|The download was not completed.", g_log.boxes[0]);
    // Looks through all the texts because the percentage depends on timing; only the file name and
    // the shape of the line are fixed.
    bool progress_shown = false;
    for (const std::string& text : g_log.texts)
        if (text.rfind("Downloading Slow.bin (", 0) == 0 && text.find("%) ...") != std::string::npos)
            progress_shown = true;
    EXPECT_TRUE(progress_shown);
}

TEST_F(UpdaterTest, FailedAndUnsafeDownloadsAreRefused)
{
    EXPECT_FALSE(UpdaterStartDownload(web.Url("/broken/Setup.exe").c_str()));
    EXPECT_TRUE(EngLogHasError("Problem (from: 8  error: 22)")) << EngLogErrorRecords();
    // The 500 answer has a body, "server error", which must not be saved under the installer's
    // name.
    EXPECT_FALSE(Exists(desktop + "/Setup.exe"));
    EXPECT_FALSE(Exists(part));

    // Other schemes, and plain http from anywhere but this machine, are
    // refused before any transfer starts.
    for (std::string link :
         {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/pub/hostname"),
          std::string("http://example.com/hostname"), std::string("http://127.0.0.1.example.com/hostname")})
    {
        SCOPED_TRACE(link);
        DebugResetForTests();
        EXPECT_FALSE(UpdaterStartDownload(link.c_str()));
        EXPECT_TRUE(EngLogHasError("Refused the download link")) << EngLogErrorRecords();
        EXPECT_FALSE(Exists(desktop + "/hostname"));
        EXPECT_FALSE(Exists(part));
    }

    // Names that could leave the desktop, hide the file or are no names at all.
    const std::string base = web.Url("/files/");
    // Covers parent folders, a backslash, an encoded slash, a leading dot, a space, a query, an
    // empty name and a byte outside ASCII. The 64 letters are one too many: 63 are accepted at the
    // end of this test.
    const std::string names[] = {
        "..", "..\\x", "..%2Fx", ".hidden", "a b.exe", "x?y=1", "", std::string(64, 'n'), "set\xe9.exe"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        DebugResetForTests();
        // Emptied so that the count of one below belongs to this name alone.
        g_log.boxes.clear();
        EXPECT_FALSE(UpdaterStartDownload((base + name).c_str()));
        EXPECT_TRUE(EngLogHasError("Invalid link name"));
        ASSERT_EQ(1u, g_log.boxes.size());
        EXPECT_EQ("Error|Internal Error 3.", g_log.boxes[0]);
    }
    // With no slash there is nothing to take a file name from.
    EXPECT_FALSE(UpdaterStartDownload("no-slash-at-all"));
    EXPECT_TRUE(UpdaterStartDownload((base + std::string(63, 'n')).c_str()));
}

TEST_F(UpdaterTest, AnAnswerPastTheCapIsStoppedAndLeavesNoFile)
{
    // 300 MB, declared or not: neither is taken in whole.
    static const size_t k_huge = 300u * 1000u * 1000u;
    // This route announces its length, so the size can be known before the body arrives. The
    // chunked one below announces nothing, and the limit can be noticed only by counting what has
    // come in.
    web.server.Get("/huge/Declared.exe",
                   [&](const httplib::Request&, httplib::Response& res)
                   {
                       res.set_content_provider(k_huge, "application/octet-stream",
                                                [](size_t offset, size_t, httplib::DataSink& sink)
                                                {
                                                    std::string piece(64 * 1024, 'h');
                                                    return offset < k_huge && sink.write(piece.data(), piece.size());
                                                });
                   });
    web.server.Get("/huge/Chunked.exe",
                   [&](const httplib::Request&, httplib::Response& res)
                   {
                       res.set_chunked_content_provider("application/octet-stream",
                                                        [=](size_t offset, httplib::DataSink& sink)
                                                        {
                                                            // Past the limit the provider gives up by returning
                                                            // false. It is not expected to get there, since the
                                                            // client should drop the connection first, which
                                                            // makes the write fail.
                                                            if (offset >= k_huge) return false;
                                                            std::string piece(1024 * 1024, 'h');
                                                            return sink.write(piece.data(), piece.size());
                                                        });
                   });
    for (const char* name : {"Declared.exe", "Chunked.exe"})
    {
        SCOPED_TRACE(name);
        DebugResetForTests();
        EXPECT_FALSE(UpdaterStartDownload(web.Url(std::string("/huge/") + name).c_str()));
        EXPECT_TRUE(EngLogHasError("Download too large")) << EngLogErrorRecords();
        EXPECT_FALSE(Exists(part));
        EXPECT_FALSE(Exists(desktop + "/" + name));
    }
}

TEST_F(UpdaterTest, TheCheckShowsTheAnswerAndDownloadsOnRequest)
{
    check_answer = "You have the latest version.";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    // The answer "You have the latest version." is not shown as it came; the window gets this
    // fixed sentence and no question is asked.
    EXPECT_EQ("No new version exists at this time.", g_log.texts.back());
    EXPECT_TRUE(g_log.asked.empty());

    // Out of date without a link: Download has nothing to fetch.
    check_answer = "Cribbage 4.21 is out of date.";
    // Stays set for the rest of the test, so the later steps also answer Download.
    g_log.answer_download = true;
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    ASSERT_EQ(1u, g_log.asked.size());
    EXPECT_EQ(check_answer, g_log.asked[0]);
    // The missing link ends in the same box as an unusable file name.
    EXPECT_EQ("Error|Internal Error 3.", g_log.boxes.back());

    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/New.exe") + ">";
    EXPECT_TRUE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/New.exe"));
    // The wording differs from that of a download started directly, which says "has been
    // downloaded on your Desktop".
    EXPECT_NE(std::string::npos, g_log.boxes.back().find("has been placed on your Desktop"));

    // The customer pages are shown instead of a download, and the start goes on.
    check_answer = "Cribbage 4.21 is out of date.#DL:<custlogin>";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ(1, g_log.customer_pages);

    ScopedEnv no_server("CRIBBAGE_WEB_SITE", nullptr);
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    // g_log is not cleared between the steps, so the later checks look at the last entry and not
    // at the whole list.
    EXPECT_EQ("Check Failed.", g_log.texts.back());
}

TEST_F(UpdaterTest, TheWeeklyCheckRunsOnTheSeventhDayOnAWorker)
{
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    _EngMiscDate six_days = today;
    // Steps back a day at a time, which leaves month and year ends to the date code. Six days is
    // the last value that is not yet due, seven the first that is.
    for (int i = 0; i < 6; i++)
        EngMiscGetPreviousDay(&six_days);
    _EngMiscDate seven_days = six_days;
    EngMiscGetPreviousDay(&seven_days);

    _EngMiscDate last = six_days;
    EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    // A check that is not due leaves the stored date alone; moving it would push the check back at
    // every start.
    EXPECT_TRUE(EngMiscAreDatesEqual(six_days, last));
    EXPECT_FALSE(UpdaterIsWeeklyCheckRunning());
    EXPECT_EQ(0, checks.load());

    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Weekly.exe") + ">";
    last = seven_days;
    EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    // Today's date is stored as the check starts, before any answer has come, so a failed check is
    // also not repeated until a week later.
    EXPECT_TRUE(EngMiscAreDatesEqual(today, last));
    // The worker must be done before last_query is read, because the server thread writes it
    // without a lock.
    WaitForWeeklyCheck();
    EXPECT_EQ(1, checks.load());
    EXPECT_NE(std::string::npos, last_query.find("version=4.210"));

    // The answer window comes up on the main thread; Download fetches the installer.
    g_log.answer_download = true;
    EXPECT_TRUE(UpdaterPollWeeklyCheck());
    ASSERT_EQ(1u, g_log.asked.size());
    EXPECT_EQ("Cribbage 4.21 is out of date.", g_log.asked[0]);
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Weekly.exe"));
    // The answer is handed out once; a second poll must not bring the window up again.
    EXPECT_FALSE(UpdaterPollWeeklyCheck());
}

TEST_F(UpdaterTest, TheWeeklyCheckNeverHoldsTheStart)
{
    _EngMiscDate last = {2000, 1, 1};
    // A server that takes connections and never answers: the call returns while
    // the request still waits.
    LocalSilentPort silent(true);
    {
        // The variable goes back as soon as the call returns, so the test counts on the address
        // being taken during the call and not later by the worker.
        ScopedEnv server("CRIBBAGE_WEB_SITE", silent.Url("").c_str());
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    EXPECT_TRUE(UpdaterIsWeeklyCheckRunning());
    EXPECT_FALSE(UpdaterPollWeeklyCheck());
    // Shut-down abandons the waiting request instead of sitting out its time-out.
    ASSERT_TRUE(silent.WaitForConnection(60000));
    UpdaterStopWeeklyCheck();
    EXPECT_FALSE(UpdaterIsWeeklyCheckRunning());
    EXPECT_TRUE(LogHas("Updater: version check stopped"));

    // A server refusing connections: nothing shows, the log has the reason.
    LocalSilentPort refused(false);
    // The call before stored today's date here, so it must be set back or the check would not be
    // due.
    last = {2000, 1, 1};
    {
        ScopedEnv server("CRIBBAGE_WEB_SITE", refused.Url("").c_str());
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    WaitForWeeklyCheck();
    EXPECT_FALSE(UpdaterPollWeeklyCheck());

    // No server set: the date is stored, no request is made.
    last = {2000, 1, 1};
    {
        ScopedEnv server("CRIBBAGE_WEB_SITE", nullptr);
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    EXPECT_FALSE(UpdaterIsWeeklyCheckRunning());
    // Looks back over all three parts: neither the abandoned, the refused nor the skipped check
    // may have shown anything.
    EXPECT_TRUE(g_log.asked.empty());
    EXPECT_TRUE(g_log.boxes.empty());
    EXPECT_TRUE(g_log.opened.empty());
}
// ------------------------------------------------ the windows of the kit

// What the script saw of each kind of window and what it clicks there.
struct KitScript
{
    // Indexed by window kind, as is rounds; KitScriptCB refuses kinds outside 0 to 3.
    std::vector<std::string> first_look[4]; // per kind: the window and its controls on its first round
    // Holds a text only when it differs from the one before, so the size counts changes and not
    // rounds.
    std::vector<std::string> progress_texts;
    std::string answer_click = "Close";
    int answer_click_round = 2;     // a modal window's first round is its look
    std::vector<int> answer_sleeps; // the answer window's waits, on the script's clock
    std::string pages_click = "Close";
    int cancel_after_progress = -1; // click Cancel once the progress line has changed this often
    int rounds[4] = {0, 0, 0, 0};
};
KitScript g_kit;

// Turns a window into text lines: its size first, then one line per control as kind, position,
// size and caption, such as "2 360,20 80x20 Cancel". A layout can then be checked with one
// comparison, and a moved control shows in the failure message.
std::vector<std::string> Describe(SWin* swin)
{
    int w = 0, h = 0;
    swin->GetWindowRect(nullptr, nullptr, &w, &h);
    std::vector<std::string> lines = {std::to_string(w) + "x" + std::to_string(h)};
    for (int i = 0; i < swin->GetNumButtons(); i++)
    {
        const _SWinButton* b = swin->GetButton(i);
        lines.push_back(std::to_string((int)b->kind) + " " + std::to_string(b->x) + "," + std::to_string(b->y) + " " +
                        std::to_string(b->width) + "x" + std::to_string(b->height) + " " + b->text);
    }
    return lines;
}

// Presses and releases at the middle of the first control with this caption; Cancel at 360,20 with
// size 80x20 is clicked at 400,30. The position is copied into the event beforehand, so the
// control is not looked at again after the press. A missing caption is a test failure, not a
// silent miss.
void Click(SWin* swin, const std::string& caption)
{
    for (int i = 0; i < swin->GetNumButtons(); i++)
    {
        const _SWinButton* b = swin->GetButton(i);
        if (b->text != caption) continue;
        _SWinEvent event = {};
        event.x = b->x + b->width / 2;
        event.y = b->y + b->height / 2;
        event.kind = SWIN_EVENT_MOUSE_DOWN;
        swin->FeedEvent(event);
        event.kind = SWIN_EVENT_MOUSE_UP;
        swin->FeedEvent(event);
        return;
    }
    ADD_FAILURE() << "no button " << caption;
}

void KitScriptCB(SWin* swin, int kind)
{
    ASSERT_TRUE(kind >= 0 && kind < 4);
    // The old count is tested and then raised, so during a window's first round the value read
    // further down is 1.
    if (g_kit.rounds[kind]++ == 0) g_kit.first_look[kind] = Describe(swin);
    if (kind == UPDATER_WINDOW_PROGRESS)
    {
        // Control 0 is the progress line; Cancel comes after it.
        const std::string text = swin->GetButton(0)->text;
        if (g_kit.progress_texts.empty() || g_kit.progress_texts.back() != text) g_kit.progress_texts.push_back(text);
        // The list also holds the opening "Downloading...", hence the strict comparison: a limit
        // of 3 clicks when the fourth text appears, which is the third change. The quitting test
        // prevents a second click while the window is closing.
        if (g_kit.cancel_after_progress >= 0 && (int)g_kit.progress_texts.size() > g_kit.cancel_after_progress &&
            !swin->IsQuitting())
            Click(swin, "Cancel");
    }
    // While the answer window is up the script's clock counts its waits.
    static double now = 100.0;
    // Static because the clock is registered by address and used after this call returns, and
    // because lambdas without captures can reach static variables. The time runs on between tests,
    // which is harmless as only its differences count.
    static const PlatClockSource clock = {[](void*) { return now; },
                                          [](void*, int ms)
                                          {
                                              now += ms / 1000.0;
                                              g_kit.answer_sleeps.push_back(ms);
                                          },
                                          nullptr};
    if (kind == UPDATER_WINDOW_ANSWER && g_kit.rounds[kind] == 1) PlatClockSetSource(&clock);
    if (kind == UPDATER_WINDOW_ANSWER && g_kit.rounds[kind] == g_kit.answer_click_round)
    {
        // The real clock returns before the click, so a download that follows runs on real time
        // and adds nothing to answer_sleeps.
        PlatClockSetSource(nullptr);
        Click(swin, g_kit.answer_click);
    }
    if (kind == UPDATER_WINDOW_CUSTOMER_PAGES && g_kit.rounds[kind] == 2) Click(swin, g_kit.pages_click);
}

// The updater's own windows, made by the kit without a display: the test's
// script looks at them and clicks their buttons as a player would.
class UpdaterKitTest : public UpdaterTest
{
  protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        // The base set-up has just installed the recording hooks. They must go, or the updater
        // would call them and never make its own windows.
        UpdaterSetWindowHooks(nullptr);
        SWinSetSystemForTests(true, 1280, 1024, 96.0f, true);
        UpdaterSetWindowScriptForTests(KitScriptCB);
        g_kit = KitScript();
    }
    void TearDown() override
    {
        UpdaterSetWindowScriptForTests(nullptr);
        // Needed when a test ends before the answer window reaches its click round, which is where
        // the script would have put the clock back.
        PlatClockSetSource(nullptr);
        SWinSetSystemForTests(false, 0, 0, 0, false);
        UpdaterTest::TearDown();
    }
};

TEST_F(UpdaterKitTest, TheAnswerWindowDownloadsWithItsProgressWindow)
{
    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Kit.exe") + ">";
    g_kit.answer_click = "Download";
    EXPECT_TRUE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Kit.exe"));

    const std::vector<std::string> status = {"400x90", "1 0,22 400x20 Checking for updates ..."};
    EXPECT_EQ(status, g_kit.first_look[UPDATER_WINDOW_STATUS]);
    // The text control shows the answer without its "#DL:<...>" tail.
    const std::vector<std::string> answer = {"640x420", "3 20,20 600x320 Cribbage 4.21 is out of date.",
                                             "2 20,360 140x20 Download", "2 480,360 140x20 Close"};
    EXPECT_EQ(answer, g_kit.first_look[UPDATER_WINDOW_ANSWER]);
    const std::vector<std::string> progress = {"450x90", "1 10,22 330x20 Downloading...", "2 360,20 80x20 Cancel"};
    EXPECT_EQ(progress, g_kit.first_look[UPDATER_WINDOW_PROGRESS]);
    ASSERT_FALSE(g_kit.progress_texts.empty());
    EXPECT_EQ("Downloading Kit.exe (100.0%) ...", g_kit.progress_texts.back());
    // With the hooks gone, message boxes are found in the log and not in g_log.boxes.
    EXPECT_TRUE(LogHas("Message box [Download Complete] The file \"Kit.exe\" has been placed on your Desktop."));
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
}

TEST_F(UpdaterKitTest, CloseFetchesNothingAndCancelStopsTheTransfer)
{
    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Kit.exe") + ">";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_FALSE(Exists(desktop + "/Kit.exe"));
    // No rounds for the progress window means it was never opened, which is stronger than finding
    // no file.
    EXPECT_EQ(0, g_kit.rounds[UPDATER_WINDOW_PROGRESS]);

    // Starts the second half with empty records; texts left over from the first would count
    // towards the cancel limit.
    g_kit = KitScript();
    g_kit.cancel_after_progress = 3;
    EXPECT_FALSE(UpdaterStartDownload(web.Url("/slow/Slow.bin").c_str()));
    EXPECT_TRUE(LogHas("CANCEL"));
    EXPECT_FALSE(Exists(part));
    EXPECT_FALSE(Exists(desktop + "/Slow.bin"));
    EXPECT_TRUE(LogHas("Message box [Error] The download was not completed."));
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
}

// Nothing in the answer window moves by itself: left alone, it sleeps until
// its window has an event, a quarter of a second at most (it slept 10 ms).
TEST_F(UpdaterKitTest, LeftAloneTheAnswerWindowSleepsUntilItHasAnEvent)
{
    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Kit.exe") + ">";
    // The window sleeps once after each of rounds 1 to 5 and is clicked in round 6, which gives
    // the five recorded sleeps. The clock is put back before that click, so no sixth is recorded.
    g_kit.answer_click_round = 6;
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    ASSERT_EQ(5u, g_kit.answer_sleeps.size());
    for (int ms : g_kit.answer_sleeps)
        EXPECT_EQ(UPDATER_WINDOW_REST_MS, ms);
    // Limits the constant itself, since the loop above would pass with whatever value it has.
    EXPECT_LE(UPDATER_WINDOW_REST_MS, 1000 / 4);
    EXPECT_FALSE(Exists(desktop + "/Kit.exe"));
}

TEST_F(UpdaterKitTest, TheCustomerPagesWindowOpensNothing)
{
    check_answer = "Cribbage 4.21 is out of date.#DL:<custlogin>";
    g_kit.answer_click = "Download";
    g_kit.pages_click = "Current -  All Recent Mac & PC Orders";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    const std::vector<std::string>& pages = g_kit.first_look[UPDATER_WINDOW_CUSTOMER_PAGES];
    // The window's size and five controls.
    ASSERT_EQ(6u, pages.size());
    EXPECT_EQ("640x420", pages[0]);
    // Finding the words at position 0 checks the start of the line only, as the caption goes on
    // after them.
    EXPECT_EQ(0u, pages[1].find("3 20,20 600x170 To upgrade to this version, you need to download the latest"));
    EXPECT_EQ("1 20,285 600x25 Online Customer Login Pages:", pages[2]);
    EXPECT_EQ("2 20,315 300x20 Current -  All Recent Mac & PC Orders", pages[3]);
    EXPECT_EQ(0u, pages[4].find("2 20,360 300x20 "));
    EXPECT_EQ("2 480,360 140x20 Close", pages[5]);
    EXPECT_TRUE(LogHas("No link"));
}

TEST_F(UpdaterTest, AHeadlessRunAnswersTheWindowClose)
{
    // With neither hooks nor a window script, the question is answered Close and the answer goes
    // to the log, so an unattended run downloads nothing.
    UpdaterSetWindowHooks(nullptr);
    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Kit.exe") + ">";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_TRUE(LogHas("Updater: Cribbage 4.21 is out of date. (answered Close)"));
    EXPECT_FALSE(Exists(desktop + "/Kit.exe"));
}

// ------------------------------------------------ the weekly check at the start

// The start with the display settings file: the weekly check is due by the
// date stored there.
class UpdaterStartTest : public UpdaterTest
{
  protected:
    void SetUp() override
    {
        // Must come first: it moves HOME to the temporary directory, and the settings file has to
        // be placed there.
        UpdaterTest::SetUp();
        ResolutionUseFileForTests();
        SetUpDisplaySettings();
        char system_path[1024];
        ASSERT_TRUE(EngFileMakeSystemPath(ResolutionGetPath(), system_path, sizeof(system_path)));
        settings_path = system_path;
    }
    void TearDown() override
    {
        // The worker is stopped before the display settings are reset and the base takes the
        // server and folders away.
        UpdaterStopWeeklyCheck();
        ResolutionInternetTestResetForTests();
        ResolutionResetForTests();
        UpdaterTest::TearDown();
    }
    // A valid settings file with the game version that saved it, the start-up
    // window flag and the date of the last check.
    void WriteSettings(float game_version, unsigned char startup_window, _EngMiscDate last_check)
    {
        // Lets the real code write a complete file and then changes only the fields a test needs:
        // the version at bytes 4 to 7, the window flag at 8, the year at 12 to 15, the month at 16
        // and the day at 17. The two readers below use the same offsets, so a change of layout
        // must be made in all three.
        ResolutionSetDefaults();
        ASSERT_TRUE(ResolutionSaveSettings());
        std::string bytes = ReadAll(settings_path);
        // Guards the fixed offsets below: a missing or short file would otherwise be written past
        // its end.
        ASSERT_EQ((size_t)RESOLUTION_FILE_SIZE, bytes.size());
        memcpy(&bytes[4], &game_version, 4);
        bytes[8] = (char)startup_window;
        memcpy(&bytes[12], &last_check.year, 4);
        bytes[16] = (char)last_check.month;
        bytes[17] = (char)last_check.day;
        std::ofstream(settings_path, std::ios::binary | std::ios::trunc) << bytes;
    }
    float StoredGameVersion()
    {
        float version = 0;
        // The string returned by ReadAll lives until the end of this statement, so its data is
        // valid during the copy. The settings file must already exist.
        memcpy(&version, ReadAll(settings_path).data() + 4, 4);
        return version;
    }
    _EngMiscDate StoredCheckDate()
    {
        const std::string bytes = ReadAll(settings_path);
        _EngMiscDate date;
        memcpy(&date.year, bytes.data() + 12, 4);
        date.month = (EngInt8)bytes[16];
        date.day = (EngInt8)bytes[17];
        return date;
    }
    static _EngMiscDate DaysAgo(int days)
    {
        _EngMiscDate date;
        EngMiscGetTodaysDate(&date);
        for (int i = 0; i < days; i++)
            EngMiscGetPreviousDay(&date);
        return date;
    }
    char Start()
    {
        EngMainResetForTests();
        char result;
        {
            // The block destroys the program before the engine is reset, so no Program outlives
            // the state it ran on.
            Program program;
            result = program.DoStartupChecks("");
        }
        EngMainResetForTests();
        return result;
    }

    std::string settings_path;
};

TEST_F(UpdaterStartTest, TheCheckGoesOutBesideTheStartAndShutDownDoesNotWaitForIt)
{
    // A server that takes the request and never answers: the start is over
    // while the request still waits.
    LocalSilentPort silent(true);
    ScopedEnv site("CRIBBAGE_WEB_SITE", silent.Url("").c_str());
    // The current version and a cleared window flag keep the start-up dialog away, while the old
    // date makes the check due.
    WriteSettings(MainGetGameVersion(), 0, {2000, 1, 1});
    EXPECT_EQ(1, Start());
    EXPECT_TRUE(UpdaterIsWeeklyCheckRunning());
    // The file already has today's date although the server has not answered.
    EXPECT_TRUE(EngMiscAreDatesEqual(DaysAgo(0), StoredCheckDate()));
    EXPECT_FALSE(LogHas("Start-up dialog"));

    ASSERT_TRUE(silent.WaitForConnection(60000));
    UpdaterStopWeeklyCheck();
    EXPECT_TRUE(LogHas("Updater: version check stopped"));
}

TEST_F(UpdaterStartTest, ARefusingServerShowsNothingAndTheStoredVersionStillDecidesTheDialog)
{
    LocalSilentPort refused(false);
    ScopedEnv site("CRIBBAGE_WEB_SITE", refused.Url("").c_str());
    WriteSettings(4.2f, 0, DaysAgo(30));
    EXPECT_FALSE(ResolutionDoWeeklyVersionCheck());
    EXPECT_TRUE(EngMiscAreDatesEqual(DaysAgo(0), StoredCheckDate()));
    // The weekly check saves the settings to store its date. It must leave the older version
    // number as it was, because that number is what brings up the dialog at the start.
    EXPECT_FLOAT_EQ(4.2f, StoredGameVersion());

    // The start reads the file again and still sees the other version.
    WriteSettings(4.2f, 0, DaysAgo(30));
    // The direct call above moved the date to today, so the file was written again to make the
    // check due in this start too.
    EXPECT_EQ(1, Start());
    EXPECT_TRUE(LogHas("Start-up dialog answered &PLAY"));
    WaitForWeeklyCheck();
    EXPECT_FALSE(UpdaterPollWeeklyCheck());
    EXPECT_TRUE(g_log.asked.empty());
    EXPECT_TRUE(g_log.opened.empty());
    EXPECT_TRUE(g_log.boxes.empty());
    EXPECT_FALSE(LogHas("Message box"));
}

TEST_F(UpdaterStartTest, AFirstStartStoresTheDateAndStillShowsTheDialog)
{
    // No settings file yet: the weekly check writes the defaults with today's
    // date, and the start still shows the dialog.
    ScopedEnv no_site("CRIBBAGE_WEB_SITE", nullptr);
    // Makes sure that the set-up has not already written the file, or this would not be a first
    // start.
    ASSERT_FALSE(Exists(settings_path));
    EXPECT_EQ(1, Start());
    EXPECT_TRUE(LogHas("Start-up dialog answered &PLAY"));
    // The date is stored even though no server is set and no request can go out.
    EXPECT_TRUE(EngMiscAreDatesEqual(DaysAgo(0), StoredCheckDate()));
}

TEST_F(UpdaterStartTest, TheStoredDateDecidesWhetherTheCheckIsDue)
{
    struct Case
    {
        int days_ago;
        bool site;
        bool request;
    } cases[] = {{6, true, false}, {7, true, true}, {7, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.days_ago) + (c.site ? " with site" : " without site"));
        // A null pointer leaves the fixture's server address in force; otherwise the variable is
        // hidden until this round of the loop ends.
        std::unique_ptr<ScopedEnv> no_site(c.site ? nullptr : new ScopedEnv("CRIBBAGE_WEB_SITE", nullptr));
        checks = 0;
        WriteSettings(MainGetGameVersion(), 0, DaysAgo(c.days_ago));
        EXPECT_FALSE(ResolutionDoWeeklyVersionCheck());
        // Returns at once when no worker was started, so the cases without a request do not wait.
        WaitForWeeklyCheck();
        EXPECT_EQ(c.request ? 1 : 0, checks.load());
        // After six days the old date stays. After seven it becomes today's, with or without a
        // site, so a missing server also uses up that week's check.
        EXPECT_TRUE(EngMiscAreDatesEqual(DaysAgo(c.days_ago == 6 ? 6 : 0), StoredCheckDate()));
        UpdaterStopWeeklyCheck();
    }
}
} // namespace
