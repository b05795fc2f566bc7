// The player's file of game reports the web site never answered: bounded in
// count and size, only game reports taken back from it, read only when it is
// a regular file, and sent again to a web site (here a stand-in) at once at a
// start and then on the schedule's pauses.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CurlInterface.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "LocalWebServer.h"
#include "MpKeptReports.h"
#include "MpSystemGetIp.h"
#include "PrefFolder.h"
#include "ProgramStart.h"
#include "ScopedEnv.h"
#include "UserClass.h"

namespace
{
const char* WebSite()
{
    const char* site = getenv("CRIBBAGE_WEB_SITE");
    return site && site[0] ? site : nullptr;
}

// A text closed as the game closes its reports, with the key it uses.
std::string Envelope(const std::string& text, const char* key = "KPV_RM_736")
{
    char* closed =
        EngZlibEncryptCompressAndEncodeToBase64Data(key, text.c_str(), (EngUInt32)text.size() + 1, 0, 0, nullptr);
    const std::string out = closed ? closed : "";
    if (closed) EngFree(closed, 0, "test");
    return out;
}

// A game's report as the game writes it; games differ in the loser's score.
std::string Report(int game, const char* winner = "Anna Net", const char* loser = "Ben Net",
                   const char* sender = "Anna Net")
{
    return Envelope(std::string(R"({"vr":1.1,"pr":"Cribbage","rn":"Room","gt":2,"ru":"00","u1":")") + winner +
                    R"(","s1":61,"c1":1,"u2":")" + loser + R"(","s2":)" + std::to_string(game) + R"(,"c2":1,"sn":")" +
                    sender + R"(","gs":"2026-12-17 05:00:00","ph":"x"})");
}

// A web site that takes game reports, keeps each body sent and answers
// with what `answer` gives for the count of reports so far.
class ReportSite
{
  public:
    explicit ReportSite(std::function<const char*(size_t)> answer)
    {
        m_site.server.Post("/cgi-bin/network/SubmitGameIG.cgi",
                           [this, answer](const httplib::Request& request, httplib::Response& response)
                           {
                               std::lock_guard<std::mutex> lock(m_mutex);
                               m_bodies.push_back(request.body);
                               response.set_content(answer(m_bodies.size()), "text/plain");
                           });
    }
    bool Start() { return m_site.Start(); }
    std::string Address() { return "http://127.0.0.1:" + std::to_string(m_site.Port()); }
    std::vector<std::string> Bodies()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bodies;
    }

  private:
    LocalWebServer m_site;
    std::mutex m_mutex;
    std::vector<std::string> m_bodies;
};

class MpKeptReportsTest : public ::testing::Test
{
  protected:
    MpKeptReportsTest()
    {
        FreshPrefFolder();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemSetWebSiteHook(WebSite);
    }
    ~MpKeptReportsTest() override
    {
        MpKeptReportsStop();
        MpSystemSetWebSiteHook(nullptr);
        PrefFolderResetForTests();
    }
    std::string Path()
    {
        char path[USER_FILE_NAME_SIZE];
        char system[USER_FILE_NAME_SIZE + 64];
        EXPECT_TRUE(UserGetUserFileName("Anna", path, ".rep") && EngFileMakeSystemPath(path, system, sizeof(system)));
        return system;
    }
    void Write(const std::string& text) { std::ofstream(Path(), std::ios::binary) << text; }

    TempProgramHome home;
};
} // namespace

TEST_F(MpKeptReportsTest, TheFileKeepsTheNewestReportsPrivatelyAndTakesBackOnlySoundLines)
{
    for (int i = 0; i < MP_KEPT_REPORTS_MAX + 2; i++)
        ASSERT_TRUE(MpKeptReportsKeep("Anna", "Anna Net", Report(i).c_str()));
    // The same report twice is kept once.
    ASSERT_TRUE(MpKeptReportsKeep("Anna", "Anna Net", Report(9).c_str()));
    EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), MP_KEPT_REPORTS_MAX);
    std::ifstream in(Path());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(second, Report(2)) << "the oldest went first";
    struct stat info;
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Read back, only game reports count: no blanks, no control bytes, no
    // line over the size, nothing but an envelope closed with the reports'
    // key around a report; a file without the heading, or too large, is no
    // file of kept reports and is left alone.
    struct Case
    {
        std::string text;
        int count;
    };
    const std::string heading = first + "\n";
    const std::string a = Report(20), b = Report(21);
    const std::vector<Case> cases = {
        {heading + a + "\n" + b + " b\n" + b + "\x01\n\n" + b, 2},
        {heading + std::string(MP_KEPT_REPORT_SIZE + 1, 'x') + "\n" + a + "\n", 1},
        {"Something else\n" + a + "\n", 0},
        {heading + std::string(200000, 'x'), 0},
        // Printable lines that are no reports of the game's.
        {heading + "Report1\n" + Envelope(R"({"sn":"Anna Net"})") + "\n" + Report(22).substr(0, Report(22).size() / 2) +
             "\n" + a + "\n",
         1},
        {heading +
             Envelope(R"({"vr":1.1,"pr":"Cribbage","rn":"Room","gt":2,"ru":"00","u1":"Anna Net","s1":61,)"
                      R"("u2":"Ben Net","s2":3,"sn":"Anna Net","gs":"x"})",
                      "another key") +
             "\n",
         0},
    };
    for (const Case& c : cases)
    {
        Write(c.text);
        EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), c.count) << c.text.substr(0, 40);
    }
    EXPECT_FALSE(MpKeptReportsKeep("Anna", "Anna Net", "with blank"));
}

TEST_F(MpKeptReportsTest, AnAnsweredReportLeavesTheFileAndTheFileGoesWithTheLast)
{
    ReportSite site([](size_t sends) { return sends == 1 ? "N Bad game" : "Y"; });
    ASSERT_TRUE(site.Start());
    ScopedEnv web("CRIBBAGE_WEB_SITE", site.Address().c_str());
    const std::string first = Report(1), second = Report(2);
    Write("Kept game reports 1\n" + first + "\n" + second + "\n");
    // A refusal is as final as an acceptance: both reports go, in order, and
    // then the file.
    for (int frame = 0; frame < 60000 && MpKeptReportsCount("Anna", "Anna Net") > 0; frame++)
    {
        MpKeptReportsTick("Anna", "Anna Net");
        usleep(1000);
    }
    EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), 0);
    struct stat info;
    EXPECT_NE(stat(Path().c_str(), &info), 0) << "the empty file is removed";
    EXPECT_EQ(site.Bodies(), (std::vector<std::string>{first, second}));
}

// A report that gets no answer is sent again 5, 15, 45, 135 and 405 seconds
// after the last send that got none (the first counted from its keeping),
// and no more in this run: not a moment sooner, and at once when due.
TEST_F(MpKeptReportsTest, AReportWithoutAnswerGoesAgainAfterTheSchedulesPausesAndThenRests)
{
    LocalWebServer site;
    std::atomic<int> sends{0};
    // An empty reply is no answer.
    site.server.Post("/cgi-bin/network/SubmitGameIG.cgi",
                     [&](const httplib::Request&, httplib::Response& response)
                     {
                         sends++;
                         response.set_content("", "text/plain");
                     });
    ASSERT_TRUE(site.Start());
    ScopedEnv web("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(site.Port())).c_str());
    // The schedule's pauses are counted on the engine's clock, which stands
    // still here but where the test moves it.
    struct Restore
    {
        double saved = eng_main_time;
        ~Restore() { eng_main_time = saved; }
    } restore;
    eng_main_time = 1000.0;
    // The player's file is read at the first tick, as at a start: nothing yet.
    EXPECT_FALSE(MpKeptReportsTick("Anna", "Anna Net"));
    ASSERT_TRUE(MpKeptReportsKeep("Anna", "Anna Net", Report(1).c_str()));
    double last = eng_main_time;
    const double pauses[] = {5, 15, 45, 135, 405};
    for (int i = 0; i < 5; i++)
    {
        eng_main_time = last + pauses[i] - 0.1;
        EXPECT_FALSE(MpKeptReportsTick("Anna", "Anna Net"))
            << "send " << i + 1 << " went " << pauses[i] - 0.1 << " s after the last";
        eng_main_time = last + pauses[i];
        EXPECT_TRUE(MpKeptReportsTick("Anna", "Anna Net"))
            << "send " << i + 1 << " did not go " << pauses[i] << " s after the last";
        // The send ends (no answer) and its result is taken.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (MpKeptReportsTick("Anna", "Anna Net") && std::chrono::steady_clock::now() < end)
            usleep(1000);
        EXPECT_EQ(sends.load(), i + 1);
        last = eng_main_time;
    }
    eng_main_time = last + 1e6;
    EXPECT_FALSE(MpKeptReportsTick("Anna", "Anna Net")) << "no sixth send in the run";
    EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), 1) << "the report is kept for the next start";
    // The next start sends it at once.
    MpKeptReportsStop();
    EXPECT_TRUE(MpKeptReportsTick("Anna", "Anna Net"));
}

// The file is read only when it is a regular file: a FIFO of its name is
// never waited on (the menus that tick the reports keep answering), and
// nothing is sent. A line under the heading that is no report of the game's
// is not sent, and leaves the file at the first read.
TEST_F(MpKeptReportsTest, AFifoIsNeverWaitedOnAndAForeignLineNeitherSentNorKept)
{
    ReportSite site([](size_t) { return "Y"; });
    ASSERT_TRUE(site.Start());
    ScopedEnv web("CRIBBAGE_WEB_SITE", site.Address().c_str());

    ASSERT_EQ(mkfifo(Path().c_str(), 0600), 0);
    auto ticked = std::async(std::launch::async, [] { return MpKeptReportsTick("Anna", "Anna Net"); });
    const bool answered = ticked.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!answered)
    {
        // Let the stuck reader go: a writer that comes and goes ends its open.
        const int writer = open(Path().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    EXPECT_TRUE(answered) << "the tick waited on the FIFO";
    EXPECT_FALSE(ticked.get()) << "nothing to send";
    EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), 0);
    MpKeptReportsStop();
    unlink(Path().c_str());

    const std::string report = Report(5);
    Write("Kept game reports 1\nAnything printable\n" + report + "\n");
    EXPECT_TRUE(MpKeptReportsTick("Anna", "Anna Net"));
    // At once the file holds the report alone.
    std::ifstream in(Path());
    std::string heading, line, rest;
    std::getline(in, heading);
    std::getline(in, line);
    EXPECT_EQ(line, report);
    EXPECT_FALSE(std::getline(in, rest)) << rest;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (MpKeptReportsCount("Anna", "Anna Net") > 0 && std::chrono::steady_clock::now() < end)
    {
        MpKeptReportsTick("Anna", "Anna Net");
        usleep(1000);
    }
    EXPECT_EQ(site.Bodies(), std::vector<std::string>{report});
}

// Only the player's own reports leave her file: one she sent, as one of the
// game's players, under her account's name (a rated game) or her own (a test
// game). Another player's report of their game, a report of a game she did
// not play, or one that names her its sender but not one of its players is
// dropped as a foreign line is. A link at her file's name is not followed,
// whatever the file it points to holds, and that file is left as it was.
TEST_F(MpKeptReportsTest, OnlyHerOwnReportsAreSentAndALinkIsNotFollowed)
{
    ReportSite site([](size_t) { return "Y"; });
    ASSERT_TRUE(site.Start());
    ScopedEnv web("CRIBBAGE_WEB_SITE", site.Address().c_str());

    const std::string rated = Report(7), tested = Report(8, "Ben", "Anna", "Anna");
    const std::string others[] = {Report(9, "Anna Net", "Ben Net", "Ben Net"),
                                  Report(10, "Carl Net", "Dora Net", "Carl Net"),
                                  Report(11, "Carl Net", "Dora Net", "Anna Net")};
    EXPECT_FALSE(MpKeptReportsKeep("Anna", "Anna Net", others[0].c_str()));
    Write("Kept game reports 1\n" + others[0] + "\n" + rated + "\n" + others[1] + "\n" + others[2] + "\n" + tested +
          "\n");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (MpKeptReportsCount("Anna", "Anna Net") > 0 && std::chrono::steady_clock::now() < end)
    {
        MpKeptReportsTick("Anna", "Anna Net");
        usleep(1000);
    }
    EXPECT_EQ(site.Bodies(), (std::vector<std::string>{rated, tested}));
    MpKeptReportsStop();

    // Another player's file, holding a report of hers, and her file's name a
    // link to it.
    char ben[USER_FILE_NAME_SIZE], benSystem[USER_FILE_NAME_SIZE + 64];
    ASSERT_TRUE(UserGetUserFileName("Ben", ben, ".rep") && EngFileMakeSystemPath(ben, benSystem, sizeof(benSystem)));
    const std::string benText = "Kept game reports 1\n" + Report(12) + "\n" + others[0] + "\n";
    std::ofstream(benSystem, std::ios::binary) << benText;
    unlink(Path().c_str());
    ASSERT_EQ(symlink(benSystem, Path().c_str()), 0);
    EXPECT_EQ(MpKeptReportsCount("Anna", "Anna Net"), 0);
    EXPECT_FALSE(MpKeptReportsTick("Anna", "Anna Net")) << "a send through the link began";
    EXPECT_EQ(site.Bodies().size(), 2u);
    std::ifstream in(benSystem, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), benText);
    struct stat info;
    EXPECT_TRUE(lstat(Path().c_str(), &info) == 0 && S_ISLNK(info.st_mode));
}
