// Web pages, the clipboard and the go-online prompts, with the browser opener
// and the frame hooked and the clipboard on SDL's offscreen video driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "Various.h"

namespace
{
// One call to the browser opener: the address and how long it was told to wait for the browser.
struct Opened
{
    std::string url;
    double wait;
};
std::vector<Opened> g_opened;
// Stands in for the real opener and reports success, so no browser is started.
bool RecordOpen(const char* url, double wait)
{
    g_opened.push_back({url, wait});
    return true;
}

// A frame and a toolkit made of flags: whether the display is a window, what
// was asked, toggled, set as the exit callback and shut down.
struct FakeFrame
{
    bool windowed = true;
    int toggles = 0;
    int shutdowns = 0;
    void (*exit_callback)() = nullptr;
    std::string question;
    // Kept so that the test can give the user's answer later by calling it.
    VariousPopupFinishCB finish = nullptr;
    int shown_now = 0;
    // Set by a test to act as if another popup were already on the screen.
    bool popup_on = false;
};
FakeFrame g_frame;

bool FakeIsWindowed()
{
    return g_frame.windowed;
}
// Flips the state as well as counting, so code that asks again after the switch sees the new
// display mode.
bool FakeToggle()
{
    g_frame.toggles++;
    g_frame.windowed = !g_frame.windowed;
    return true;
}
bool FakeSetExit(void (*callback)())
{
    g_frame.exit_callback = callback;
    return true;
}
// As the program frame does: the exit callback runs as the program ends.
void FakeShutdown()
{
    g_frame.shutdowns++;
    // Runs the callback at once, so a page that is due at exit is already in g_opened when the
    // shutdown call returns.
    if (g_frame.exit_callback) g_frame.exit_callback();
}
bool FakeIsOn(VariousUiHost*)
{
    return true;
}
bool FakePopupOn(VariousUiHost*)
{
    return g_frame.popup_on;
}
// Returns without an answer, like a popup that stays open while the program runs on. The user data
// is not kept, and the test hands null to the callback instead.
bool FakeOkCancel(VariousUiHost*, const char* message, VariousPopupFinishCB finish, void*)
{
    g_frame.question = message;
    g_frame.finish = finish;
    return true;
}
bool FakeShowNow(VariousUiHost*, const char*)
{
    g_frame.shown_now++;
    return true;
}

// Only has to differ from null, which stands for having no toolkit. The fakes never look at what
// it points to, and it must not be dereferenced.
VariousUiHost* const k_mwin = reinterpret_cast<VariousUiHost*>(0x10);

class VariousTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        VariousResetForTests();
        g_opened.clear();
        g_frame = FakeFrame();
        saved_hooks = EngFrameGetHooks();
        // Starts from a copy of the current hooks, so those that are not replaced below keep their
        // values.
        EngFrameHooks hooks = saved_hooks;
        hooks.is_windowed = FakeIsWindowed;
        hooks.toggle_fullscreen = FakeToggle;
        hooks.set_exit_callback = FakeSetExit;
        hooks.shutdown_program = FakeShutdown;
        EngFrameSetHooks(&hooks);
        VariousUiHooks ui = {FakeIsOn, FakePopupOn, FakeOkCancel, FakeShowNow};
        VariousSetUiHooks(&ui);
        VariousSetOpenerForTests(RecordOpen);
    }
    void TearDown() override
    {
        EngFrameSetHooks(&saved_hooks);
        VariousSetUiHooks(nullptr);
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
    }
    EngFrameHooks saved_hooks;
};

// SDL's clipboard works only while its video subsystem is running, so each test starts the
// subsystem and stops it again.
class ClipboardTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    // Matches the one SDL_InitSubSystem() call. SDL counts these calls, and ClipboardWithoutVideo
    // relies on the count being back at zero.
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
} // namespace

TEST_F(ClipboardTest, PasteIsCutToTheBufferAndAlwaysTerminated)
{
    ASSERT_TRUE(VariousCopyClipboardFromString("ABCDEFGHIJKLMNOPQRST"));
    char buffer[8];
    // Filled with 'x' so that a missing terminator would show. Of the 20 letters, 7 fit beside the
    // terminator in 8 bytes.
    memset(buffer, 'x', sizeof(buffer));
    ASSERT_TRUE(VariousPasteClipboardToString(buffer, sizeof(buffer)));
    EXPECT_STREQ("ABCDEFG", buffer);
}

TEST_F(ClipboardTest, TextOutsideAsciiSurvivesTheRoundTrip)
{
    // Windows-1252 text: FC and DF are accented letters, 80 is the euro sign, 93 and 94 are curly
    // quotes. The literal is split because the "e" would otherwise be read as part of the hex
    // escape \xDF.
    const char* text = "Gr\xFC\xDF"
                       "e \x80 \x93quoted\x94";
    ASSERT_TRUE(VariousCopyClipboardFromString(text));
    // The system sees UTF-8.
    char* utf8 = SDL_GetClipboardText();
    EXPECT_STREQ("Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D",
                 utf8);
    // SDL hands out a copy of the text that the caller has to free.
    SDL_free(utf8);
    char back[64];
    ASSERT_TRUE(VariousPasteClipboardToString(back, sizeof(back)));
    EXPECT_STREQ(text, back);
}

TEST_F(ClipboardTest, RefusalsAndAnEmptyClipboard)
{
    ASSERT_EQ(0, SDL_SetClipboardText(""));
    char buffer[8] = "keep";
    // An empty clipboard is a normal state: the call returns false but does not complain about its
    // parameters.
    EXPECT_FALSE(VariousPasteClipboardToString(buffer, sizeof(buffer)));
    EXPECT_FALSE(EngLogHasError("Invalid parameters"));

    // One byte holds only the terminator, so this size is refused as a wrong parameter.
    EXPECT_FALSE(VariousPasteClipboardToString(buffer, 1));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    DebugResetForTests();
    EXPECT_FALSE(VariousPasteClipboardToString(nullptr, 8));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    DebugResetForTests();
    EXPECT_FALSE(VariousCopyClipboardFromString(nullptr));
    EXPECT_TRUE(EngLogHasError("Invalid parameters"));
    DebugResetForTests();
    // Copying an empty string is refused too, but without an error record, unlike null.
    EXPECT_FALSE(VariousCopyClipboardFromString(""));
    EXPECT_EQ(0, EngLogErrorCount());
}

TEST(ClipboardWithoutVideo, IsNotThere)
{
    DebugResetForTests();
    // Makes sure that the refusals below come from the missing video subsystem.
    ASSERT_EQ(0u, SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_FALSE(VariousCopyClipboardFromString("text"));
    char buffer[8];
    EXPECT_FALSE(VariousPasteClipboardToString(buffer, sizeof(buffer)));
}

// Window or full screen, ask, exit-first: what is asked, what opens and when.
TEST_F(VariousTest, FlagMatrix)
{
    // One combination of flags and what must follow from it. The suffix fs marks the flags for
    // full screen and w those for a window. An answer of 1 is OK and 0 is Cancel.
    struct Case
    {
        bool windowed;
        char ask_fs, ask_w, exit_fs, exit_w;
        int answer; // -1: no question expected
        const char* question;
        int opened;
        double wait;
        int toggles;
        int shutdowns;
        int shown_now;
    };
    // In the row {false, 1, 0, 0, 0, 1, ...} the display is full screen and asking is on there.
    // After OK there is one toggle to a window, one page opened with wait 0, one message shown and
    // no shutdown. Rows that leave the program first expect a wait of 10 and no message.
    const Case cases[] = {
        {true, 0, 0, 0, 0, -1, "", 1, 0, 0, 0, 1},
        {false, 0, 0, 0, 0, -1, "", 1, 0, 0, 0, 1},
        // The pair in force follows the display: window flags in a window.
        {true, 1, 0, 0, 0, -1, "", 1, 0, 0, 0, 1},
        {false, 0, 1, 0, 0, -1, "", 1, 0, 0, 0, 1},
        // Asked in full screen: Cancel stays in full screen and opens nothing.
        {false, 1, 0, 0, 0, 0, "Go Online ?", 0, 0, 0, 0, 0},
        // OK in full screen: a window first, then the page.
        {false, 1, 0, 0, 0, 1, "Go Online ?", 1, 0, 1, 0, 1},
        {true, 0, 1, 0, 0, 1, "Go Online ?", 1, 0, 0, 0, 1},
        // Exit first: the page opens as the program ends, waiting for the browser.
        {true, 0, 0, 0, 1, -1, "", 1, 10, 0, 1, 0},
        {false, 0, 0, 1, 0, -1, "", 1, 10, 0, 1, 0},
        {false, 1, 0, 1, 0, 1, "Exit Program and Go Online ?", 1, 10, 0, 1, 0},
        {true, 0, 1, 0, 1, 0, "Exit Program and Go Online ?", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SetUp();
        g_frame.windowed = c.windowed;
        VariousGoOnline(k_mwin, nullptr, "https://example.test/page", c.ask_fs, c.ask_w, c.exit_fs, c.exit_w);
        const std::string where = std::string(c.windowed ? "window" : "full screen") + " ask " +
                                  std::to_string(c.ask_fs) + std::to_string(c.ask_w) + " exit " +
                                  std::to_string(c.exit_fs) + std::to_string(c.exit_w);
        EXPECT_EQ(c.question, g_frame.question) << where;
        if (c.answer >= 0)
        {
            EXPECT_TRUE(g_opened.empty()) << where << ": nothing opens before the answer";
            // Stops here if no question was asked, as the next line would call through a null
            // pointer.
            ASSERT_NE(nullptr, g_frame.finish) << where;
            g_frame.finish(k_mwin, (char)c.answer, nullptr);
        }
        // An ASSERT because the checks below read g_opened[0].
        ASSERT_EQ((size_t)c.opened, g_opened.size()) << where;
        if (c.opened)
        {
            EXPECT_EQ("https://example.test/page", g_opened[0].url) << where;
            EXPECT_EQ(c.wait, g_opened[0].wait) << where;
        }
        EXPECT_EQ(c.toggles, g_frame.toggles) << where;
        EXPECT_EQ(c.shutdowns, g_frame.shutdowns) << where;
        EXPECT_EQ(c.shown_now, g_frame.shown_now) << where;
        if (c.exit_fs || c.exit_w)
        {
            // The exit callback is set only when the program really shuts down. After Cancel none
            // may be left behind, or the page would open at a later, unrelated exit.
            EXPECT_EQ(c.shutdowns != 0, g_frame.exit_callback != nullptr) << where;
        }
        TearDown();
    }
}

TEST_F(VariousTest, CallersQuestionAndNoToolkit)
{
    VariousGoOnline(k_mwin, "Read the rules?", "https://example.test/rules", 0, 1, 0, 0);
    EXPECT_EQ("Read the rules?", g_frame.question);
    EXPECT_TRUE(g_opened.empty());
    // Without a toolkit nothing is asked and no message is shown.
    g_frame = FakeFrame();
    // Asking is switched on, but without a host there is nobody to ask, so the page opens straight
    // away.
    VariousGoOnline(nullptr, nullptr, "https://example.test/rules", 0, 1, 0, 0);
    EXPECT_EQ("", g_frame.question);
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ(0, g_frame.shown_now);
    // A popup already up: the page opens without the opening message.
    g_frame.popup_on = true;
    VariousGoOnline(k_mwin, nullptr, "https://example.test/rules", 0, 0, 0, 0);
    // The list is not cleared in this test, so the page from the step before is counted too.
    EXPECT_EQ(2u, g_opened.size());
    EXPECT_EQ(0, g_frame.shown_now);
}

TEST_F(VariousTest, AddressLimitsAndSchemes)
{
    // The prefix has 21 characters, so 489 letters bring the address to 510, which is refused. The
    // 506 characters used further down still pass and must arrive uncut.
    const std::string long_address = "https://example.test/" + std::string(510 - 21, 'a');
    ASSERT_EQ(510u, long_address.size());
    VariousGoOnline(nullptr, nullptr, long_address.c_str(), 0, 0, 0, 0);
    EXPECT_TRUE(EngLogHasError("Path too long"));
    EXPECT_TRUE(g_opened.empty());
    DebugResetForTests();
    const std::string fits = "https://example.test/" + std::string(506 - 21, 'b');
    VariousGoOnline(nullptr, nullptr, fits.c_str(), 0, 0, 0, 0);
    ASSERT_EQ(1u, g_opened.size());
    EXPECT_EQ(fits, g_opened[0].url);

    // Links the server hands out reach here: nothing but web pages opens.
    g_opened.clear();
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.test/", "-h"})
    {
        // Reset for each address, so that every one of them has to log its own refusal.
        DebugResetForTests();
        VariousGoOnline(nullptr, nullptr, refused, 0, 0, 0, 0);
        EXPECT_TRUE(EngLogHasError("Refused to open")) << refused;
    }
    EXPECT_TRUE(g_opened.empty());
    DebugResetForTests();
    VariousGoOnlineNow("");
    EXPECT_TRUE(EngLogHasError("No url"));
    // The scheme is compared without regard to case, and the address is accepted in capitals.
    VariousGoOnlineNow("HTTP://EXAMPLE.TEST/");
    EXPECT_EQ(1u, g_opened.size());
}

TEST_F(VariousTest, WebSitePagesJoinSiteSlashAndPath)
{
    // While this variable is set, it replaces the built-in site address.
    setenv("CRIBBAGE_WEB_SITE", "https://site.test", 1);
    VariousGoOnlineToWebSitePage(nullptr, nullptr, "network/forgot.html", 0, 0, 0, 0);
    // Without a page the site address is used alone, with no slash added.
    VariousGoOnlineToWebSitePage(nullptr, nullptr, nullptr, 0, 0, 0, 0);
    // Unsetting it works from the next call on, so the address is looked up each time and not
    // remembered. It also keeps the value away from other tests.
    unsetenv("CRIBBAGE_WEB_SITE");
    VariousGoOnlineToWebSitePage(nullptr, nullptr, "cribbage", 0, 0, 0, 0);
    ASSERT_EQ(3u, g_opened.size());
    EXPECT_EQ("https://site.test/network/forgot.html", g_opened[0].url);
    EXPECT_EQ("https://site.test", g_opened[1].url);
    EXPECT_EQ(std::string(VariousGetWebSiteAddress()) + "/cribbage", g_opened[2].url);
    EXPECT_EQ(0, strncmp(VariousGetWebSiteAddress(), "https://", 8));
}
