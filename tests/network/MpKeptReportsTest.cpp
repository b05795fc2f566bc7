// The player's file of game reports the web site never answered: bounded in
// count and size, each line checked as it is read back, and sent again on
// the schedule's first tick to a web site that answers (here a stand-in).
#include <gtest/gtest.h>
#include <httplib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngFile.h"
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
        ASSERT_TRUE(MpKeptReportsKeep("Anna", ("Report" + std::to_string(i)).c_str()));
    // The same report twice is kept once.
    ASSERT_TRUE(MpKeptReportsKeep("Anna", "Report9"));
    EXPECT_EQ(MpKeptReportsCount("Anna"), MP_KEPT_REPORTS_MAX);
    std::ifstream in(Path());
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(second, "Report2") << "the oldest went first";
    struct stat info;
    ASSERT_EQ(stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Read back, only whole envelopes count: no blanks, no control bytes, no
    // line over the size; a file without the heading, or too large, is no
    // file of kept reports and is left alone.
    struct Case
    {
        std::string text;
        int count;
    };
    const std::string heading = first + "\n";
    const std::vector<Case> cases = {
        {heading + "A\nB b\nC\x01\n\nD", 2},
        {heading + std::string(MP_KEPT_REPORT_SIZE + 1, 'x') + "\nE\n", 1},
        {"Something else\nA\n", 0},
        {heading + std::string(200000, 'x'), 0},
    };
    for (const Case& c : cases)
    {
        Write(c.text);
        EXPECT_EQ(MpKeptReportsCount("Anna"), c.count) << c.text.substr(0, 40);
    }
    EXPECT_FALSE(MpKeptReportsKeep("Anna", "with blank"));
}

TEST_F(MpKeptReportsTest, AnAnsweredReportLeavesTheFileAndTheFileGoesWithTheLast)
{
    LocalWebServer site;
    std::mutex mutex;
    std::vector<std::string> bodies;
    site.server.Post("/cgi-bin/network/SubmitGameIG.cgi",
                     [&](const httplib::Request& request, httplib::Response& response)
                     {
                         std::lock_guard<std::mutex> lock(mutex);
                         bodies.push_back(request.body);
                         response.set_content(bodies.size() == 1 ? "N Bad game" : "Y", "text/plain");
                     });
    ASSERT_TRUE(site.Start());
    ScopedEnv web("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(site.Port())).c_str());
    Write("Kept game reports 1\nFirst\nSecond\n");
    // A refusal is as final as an acceptance: both reports go, in order, and
    // then the file.
    for (int frame = 0; frame < 60000 && MpKeptReportsCount("Anna") > 0; frame++)
    {
        MpKeptReportsTick("Anna");
        usleep(1000);
    }
    EXPECT_EQ(MpKeptReportsCount("Anna"), 0);
    struct stat info;
    EXPECT_NE(stat(Path().c_str(), &info), 0) << "the empty file is removed";
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(bodies, (std::vector<std::string>{"First", "Second"}));
}
