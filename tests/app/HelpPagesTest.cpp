// The main menu's Help & Rules in the whole program, driven over a pipe, with
// the window-less stand-in of the browser program and pages on 127.0.0.1 only:
// a page that cannot be had opens nothing and the game says so; a page that
// opens leaves full screen for its window, and the window closed by the player
// gives the game its full screen back and leaves no process behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "DrivenProgram.h"
#include "LocalWebServer.h"

namespace
{
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program at its main menu, its help pages opening in the stand-in browser.
void Start(DrivenProgram* p)
{
    ASSERT_TRUE(p->Launch()) << p->Failure();
    ASSERT_TRUE(p->Ok("start")) << p->Failure();
    ASSERT_TRUE(p->Ok("browser fake")) << p->Failure();
    ASSERT_EQ(p->Get("children"), "0");
}

// Help & Rules, then Rules in its question.
void AskForTheRules(DrivenProgram* p)
{
    ASSERT_TRUE(p->Ok("press Help & Rules")) << p->Failure();
    ASSERT_TRUE(p->Until("popupsseen infomation about Cribbage", "1")) << p->Failure();
    ASSERT_TRUE(p->Ok("popup 2")) << p->Failure(); // Rules
}
} // namespace

TEST(HelpPagesTest, WithoutTheSiteTheGameSaysSoAndOpensNothing)
{
    LocalSilentPort refused(false);
    ASSERT_GT(refused.Port(), 0);
    char pattern[] = "/tmp/help_pages_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string commands = folder + "/browser.log";
    DrivenProgram anna("Anna", {{"CRIBBAGE_ENCYCLOPEDIA_SITE", "http://127.0.0.1:" + std::to_string(refused.Port())},
                                {"CRIBBAGE_FAKE_BROWSER_LOG", commands}});
    ASSERT_NO_FATAL_FAILURE(Start(&anna));
    ASSERT_NO_FATAL_FAILURE(AskForTheRules(&anna));
    ASSERT_TRUE(anna.Until("popupsseen Could not reach the help pages", "1")) << anna.Failure();
    EXPECT_EQ(anna.Get("browser"), "off");
    EXPECT_EQ(anna.Get("children"), "0");
    // No browser program was started, not even for a moment.
    struct stat info;
    EXPECT_NE(stat(commands.c_str(), &info), 0) << ReadFile(commands);
    EXPECT_EQ(anna.Get("screen"), "MAIN");
    EXPECT_EQ(anna.Close(), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(HelpPagesTest, ThePageClosedByThePlayerGivesBackFullScreenAndLeavesNoProcess)
{
    LocalWebServer site;
    site.server.Get("/wiki/Rules_of_cribbage", [](const httplib::Request&, httplib::Response& answer)
                    { answer.set_content("<html><title>Rules</title><body>Rules</body></html>", "text/html"); });
    ASSERT_TRUE(site.Start());
    char pattern[] = "/tmp/help_pages_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string commands = folder + "/browser.log";
    const std::string close_file = folder + "/close";
    DrivenProgram anna("Anna", {{"CRIBBAGE_ENCYCLOPEDIA_SITE", site.Url("")},
                                {"CRIBBAGE_FAKE_BROWSER_LOG", commands},
                                {"CRIBBAGE_FAKE_BROWSER_CLOSE", close_file}});
    ASSERT_NO_FATAL_FAILURE(Start(&anna));
    ASSERT_EQ(anna.Ask("display full"), "ok full") << anna.Failure();
    ASSERT_EQ(anna.Get("display"), "full");

    // The page opens in the browser's window, for which the game leaves full screen.
    ASSERT_NO_FATAL_FAILURE(AskForTheRules(&anna));
    ASSERT_TRUE(anna.Until("browser", "shown")) << anna.Failure();
    EXPECT_EQ(anna.Get("display"), "window");
    EXPECT_EQ(anna.Get("children"), "1");
    EXPECT_NE(ReadFile(commands).find("NAV " + site.Url("/wiki/Rules_of_cribbage")), std::string::npos)
        << ReadFile(commands);

    // The player closes the window (its close button or Escape): the browser
    // stops, the game is in full screen again and the program is reaped.
    std::ofstream(close_file).put('x');
    ASSERT_TRUE(anna.Until("browser", "off")) << anna.Failure();
    EXPECT_EQ(anna.Get("display"), "full");
    ASSERT_TRUE(anna.Until("children", "0")) << anna.Failure() << ReadFile(commands);
    EXPECT_NE(ReadFile(commands).find("QUIT"), std::string::npos) << ReadFile(commands);
    EXPECT_EQ(anna.Get("screen"), "MAIN");
    EXPECT_EQ(anna.Close(), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
