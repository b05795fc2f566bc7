#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMiscDate.h"
#include "LocalWebServer.h"
#include "PrefFolder.h"
#include "ScopedEnv.h"
#include "Updater.h"

namespace
{
// What the updater's windows were asked to do.
struct WindowLog
{
    std::vector<std::string> opened;
    std::vector<std::string> texts;
    std::vector<std::string> boxes; // "title|text"
    std::vector<std::string> asked;
    int customer_pages = 0;
    bool answer_download = false;
    // Cancel once the progress line has shown this many times.
    int cancel_after_progress = -1;
    int progress = 0;
};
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
    if (std::string(text).rfind("Downloading ", 0) == 0) g_log.progress++;
}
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
const UpdaterWindowHooks k_hooks = {HookOpen,        HookSetText,       HookPump,      HookClose,
                                    HookAskDownload, HookCustomerPages, HookMessageBox};

std::string Posix(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

const std::string k_installer(3000, 'i');

// A temporary HOME with a desktop, the updater's hooks, and a loopback server
// standing in for the update server and the download site.
class UpdaterTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { CurlInterface_InitCurl(); }

    void SetUp() override
    {
        char pattern[] = "/tmp/updater_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        desktop = home + "/Desktop";
        ASSERT_EQ(mkdir(desktop.c_str(), 0700), 0);
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        part = Posix(PrefFolderGetMainFolderWithFileAppended("Download.part"));
        DebugResetForTests();
        UpdaterResetForTests();
        UpdaterSetWindowHooks(&k_hooks);
        UpdaterSetCloseWaitForTests(0.0);
        g_log = WindowLog();

        auto& s = web.server;
        s.Get("/cgi-bin/common/updater/CheckVersionV2.cgi", [this](const httplib::Request& req, httplib::Response& res) {
            checks++;
            last_query = req.target;
            res.set_content(check_answer, "text/plain");
        });
        s.Get(R"(/answer/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(answers[std::stoul(req.matches[1])], "text/plain");
        });
        s.Get(R"(/files/([^/]+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(k_installer, "application/octet-stream");
        });
        s.Get("/broken/Setup.exe", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server error", "text/plain");
        });
        s.Get("/slow/Slow.bin", [](const httplib::Request&, httplib::Response& res) {
            // 100 KB announced, sent in small pieces with pauses: long enough to cancel.
            res.set_content_provider(100000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= 100000) return false;
                                         std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                         std::string piece(1000, 's');
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        ASSERT_TRUE(web.Start());
        server_env.reset(new ScopedEnv("CRIBBAGE_UPDATE_SERVER", web.Url("").c_str()));
    }

    void TearDown() override
    {
        UpdaterResetForTests();
        web.Stop();
        server_env.reset();
        PrefFolderResetForTests();
        env.clear();
        std::string command = "rm -rf '" + home + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    void WaitForWeeklyCheck()
    {
        for (int i = 0; i < 1000 && UpdaterIsWeeklyCheckRunning(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(UpdaterIsWeeklyCheckRunning());
    }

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
    ASSERT_TRUE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 1));
    EXPECT_EQ(web.Url("/cgi-bin/common/updater/CheckVersionV2.cgi") +
                  "?platform=PC&program=Cribbage&program_type=Trial&version=4.210",
              UpdaterGetUrl());
    ASSERT_TRUE(UpdaterSetupUrl(16, 1.0f, 0));

    EXPECT_FALSE(UpdaterSetupUrl(15, 4.21f, 0));
    EXPECT_TRUE(EngLogHasError("Unknown program name"));
    EXPECT_FALSE(UpdaterSetupUrl(0, 4.21f, 0));
    EXPECT_FALSE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 4));

    ScopedEnv no_server("CRIBBAGE_UPDATE_SERVER", nullptr);
    EXPECT_FALSE(UpdaterSetupUrl(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
}

TEST_F(UpdaterTest, AnswersAreCheckedAndTheirLinkTaken)
{
    const std::string prefix = "Version 4.30 is out. 4.21 is out of date.";
    const std::string link20 = "http://h/abcdef.exe1";
    ASSERT_EQ(20u, link20.size());
    const std::string long_tail(300, 'L');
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
        {" X", false, "", "", "Error returned from the URL", false},
    };
    for (const Case& c : cases) answers.push_back(c.answer);
    for (size_t i = 0; i < answers.size(); i++)
    {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        DebugResetForTests();
        EXPECT_EQ(c.ok, UpdaterReadURL(web.Url("/answer/" + std::to_string(i)).c_str(), false));
        if (c.ok)
        {
            EXPECT_EQ(c.text, UpdaterGetAnswer());
        }
        EXPECT_EQ(c.link, UpdaterGetLink());
        EXPECT_EQ(c.error, UpdaterGetErrorText());
        EXPECT_EQ(c.too_long, EngLogHasError("Link too long <"));
    }
    EXPECT_TRUE(EngLogHasError("Got result < X>"));

    // Raw reads take the answer as it stands.
    EXPECT_TRUE(UpdaterReadURL(web.Url("/answer/1").c_str(), true));
    EXPECT_EQ(answers[1], UpdaterGetAnswer());

    LocalSilentPort refused(false);
    EXPECT_FALSE(UpdaterReadURL(refused.Url("/x").c_str(), false));
    EXPECT_STREQ("Could not read result from the URL", UpdaterGetErrorText());
}

TEST_F(UpdaterTest, ADownloadLandsOnTheDesktopAndLeavesNoPartFile)
{
    ASSERT_TRUE(UpdaterStartDownload(web.Url("/files/Setup-4.30.exe").c_str()));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Setup-4.30.exe"));
    EXPECT_FALSE(Exists(part));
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
    std::ofstream(desktop + "/Setup.exe") << "mine";
    std::ofstream(desktop + "/Latest_Setup.exe") << "also mine";
    ASSERT_TRUE(UpdaterStartDownload(web.Url("/files/Setup.exe").c_str()));
    EXPECT_EQ("mine", ReadAll(desktop + "/Setup.exe"));
    EXPECT_EQ("also mine", ReadAll(desktop + "/Latest_Setup.exe"));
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
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();
    ASSERT_EQ(1u, g_log.boxes.size());
    EXPECT_EQ("Error|The download was not completed.", g_log.boxes[0]);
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
    EXPECT_FALSE(Exists(desktop + "/Setup.exe"));
    EXPECT_FALSE(Exists(part));

    // Other schemes never reach the transfer's target.
    for (std::string link : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/pub/hostname")})
    {
        SCOPED_TRACE(link);
        DebugResetForTests();
        EXPECT_FALSE(UpdaterStartDownload(link.c_str()));
        EXPECT_TRUE(EngLogHasError("Problem (from: 8  error: 1)")) << EngLogErrorRecords();
        EXPECT_FALSE(Exists(desktop + "/hostname"));
        EXPECT_FALSE(Exists(part));
    }

    // Names that could leave the desktop, hide the file or are no names at all.
    const std::string base = web.Url("/files/");
    const std::string names[] = {"..", "..\\x", ".hidden", "a b.exe", "x?y=1", "", std::string(64, 'n'),
                                 "set\xe9.exe"};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        DebugResetForTests();
        g_log.boxes.clear();
        EXPECT_FALSE(UpdaterStartDownload((base + name).c_str()));
        EXPECT_TRUE(EngLogHasError("Invalid link name"));
        ASSERT_EQ(1u, g_log.boxes.size());
        EXPECT_EQ("Error|Internal Error 3.", g_log.boxes[0]);
    }
    EXPECT_FALSE(UpdaterStartDownload("no-slash-at-all"));
    EXPECT_TRUE(UpdaterStartDownload((base + std::string(63, 'n')).c_str()));
}

TEST_F(UpdaterTest, TheCheckShowsTheAnswerAndDownloadsOnRequest)
{
    check_answer = "You have the latest version.";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ("No new version exists at this time.", g_log.texts.back());
    EXPECT_TRUE(g_log.asked.empty());

    // Out of date without a link: Download has nothing to fetch.
    check_answer = "Cribbage 4.21 is out of date.";
    g_log.answer_download = true;
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    ASSERT_EQ(1u, g_log.asked.size());
    EXPECT_EQ(check_answer, g_log.asked[0]);
    EXPECT_EQ("Error|Internal Error 3.", g_log.boxes.back());

    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/New.exe") + ">";
    EXPECT_TRUE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ(k_installer, ReadAll(desktop + "/New.exe"));
    EXPECT_NE(std::string::npos, g_log.boxes.back().find("has been placed on your Desktop"));

    // The customer pages are shown instead of a download, and the start goes on.
    check_answer = "Cribbage 4.21 is out of date.#DL:<custlogin>";
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ(1, g_log.customer_pages);

    ScopedEnv no_server("CRIBBAGE_UPDATE_SERVER", nullptr);
    EXPECT_FALSE(UpdaterCheckVersion(UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_EQ("Check Failed.", g_log.texts.back());

}

TEST_F(UpdaterTest, TheWeeklyCheckRunsOnTheSeventhDayOnAWorker)
{
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    _EngMiscDate six_days = today;
    for (int i = 0; i < 6; i++) EngMiscGetPreviousDay(&six_days);
    _EngMiscDate seven_days = six_days;
    EngMiscGetPreviousDay(&seven_days);

    _EngMiscDate last = six_days;
    EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_TRUE(EngMiscAreDatesEqual(six_days, last));
    EXPECT_FALSE(UpdaterIsWeeklyCheckRunning());
    EXPECT_EQ(0, checks.load());

    check_answer = "Cribbage 4.21 is out of date.#DL:<" + web.Url("/files/Weekly.exe") + ">";
    last = seven_days;
    EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    EXPECT_TRUE(EngMiscAreDatesEqual(today, last));
    WaitForWeeklyCheck();
    EXPECT_EQ(1, checks.load());
    EXPECT_NE(std::string::npos, last_query.find("version=4.210"));

    // The answer window comes up on the main thread; Download fetches the installer.
    g_log.answer_download = true;
    EXPECT_TRUE(UpdaterPollWeeklyCheck());
    ASSERT_EQ(1u, g_log.asked.size());
    EXPECT_EQ("Cribbage 4.21 is out of date.", g_log.asked[0]);
    EXPECT_EQ(k_installer, ReadAll(desktop + "/Weekly.exe"));
    EXPECT_FALSE(UpdaterPollWeeklyCheck());
}

TEST_F(UpdaterTest, TheWeeklyCheckNeverHoldsTheStart)
{
    _EngMiscDate last = {2000, 1, 1};
    // A server that takes connections and never answers: the call returns while
    // the request still waits.
    LocalSilentPort silent(true);
    {
        ScopedEnv server("CRIBBAGE_UPDATE_SERVER", silent.Url("").c_str());
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    EXPECT_TRUE(UpdaterIsWeeklyCheckRunning());
    EXPECT_FALSE(UpdaterPollWeeklyCheck());
    UpdaterStopWeeklyCheck();

    // A server refusing connections: nothing shows, the log has the reason.
    LocalSilentPort refused(false);
    last = {2000, 1, 1};
    {
        ScopedEnv server("CRIBBAGE_UPDATE_SERVER", refused.Url("").c_str());
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    WaitForWeeklyCheck();
    EXPECT_FALSE(UpdaterPollWeeklyCheck());

    // No server set: the date is stored, no request is made.
    last = {2000, 1, 1};
    {
        ScopedEnv server("CRIBBAGE_UPDATE_SERVER", nullptr);
        EXPECT_FALSE(UpdaterDoWeeklyVersionCheck(&last, UPDATER_PROGRAM_CRIBBAGE, 4.21f, 0));
    }
    EXPECT_FALSE(UpdaterIsWeeklyCheckRunning());
    EXPECT_TRUE(g_log.asked.empty());
    EXPECT_TRUE(g_log.boxes.empty());
    EXPECT_TRUE(g_log.opened.empty());
}
} // namespace
