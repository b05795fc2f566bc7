// The log viewer in the whole program on the null device, over log files
// the tests write: which lines it lists, the copies it puts on the clipboard
// with their header, its popups, clearing the log and the way back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "AboutScreen.h"
#include "CribScreens.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngMiscDate.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "PopupTexts.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Various.h"

namespace
{
// A fixed clock for the log, so the copied header can be compared word for word: these values
// print as "5/03/2025 9:07", with month and minute padded to two digits but not day and hour.
void FifthOfMarch(_EngMiscDate* date, int* hour, int* minute)
{
    *date = {2025, 3, 5};
    *hour = 9;
    *minute = 7;
}

// Runs the program up to its main menu and gives a test a log file in a folder of its own. The
// fixture owns the program; game, mwin, screens and viewer are borrowed from it and dangle once
// TearDown has reset it.
class LogViewerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        LogSetClock(FifthOfMarch);
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        RunFrames(*program, 1);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
        SkipPlayerTypeQuestion(game);
        screens = game->GetScreens();
        viewer = screens->GetModulesScreens()->GetLogCC();
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cribbage-log-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        folder = pattern;
        path = folder + "/Log.txt";
    }
    void TearDown() override
    {
        // The program goes before the clock and the engine state it runs on are reset. The file
        // has to be unlinked before rmdir, which removes empty folders only.
        program->Shutdown();
        program.reset();
        LogSetClock(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    // The log file as written, and the log going on in it from here.
    void WriteLog(const std::string& text)
    {
        // Binary mode keeps the "\r\n" endings exactly as the test gives them, and closing the
        // file puts its text on disk before the log is pointed at it.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
        ASSERT_TRUE(DebugSetLogFilename(path.c_str(), 0));
    }
    void Open()
    {
        screens->GotoScreen(CRIB_SCREEN_LOG, nullptr);
        RunFrames(*program, 1);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_LOG, mwin->GetCurrentScreen());
        ASSERT_NE(nullptr, viewer->Log());
    }
    void Press(MWinButton* button)
    {
        // Hands the button straight to the viewer's controller, with no mouse or hit test in
        // between; the 1 expected back means the press was handled.
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(1, viewer->ButtonsCallback(button, nullptr));
    }
    // The texts of the popup shown, then closed; empty when none shows.
    std::string TakePopup()
    {
        // The texts are read first, since closing the collection takes the popup's buttons away.
        std::string texts = PopupButtonTexts(mwin);
        if (mwin->GetPopupCollection()) mwin->PopupCloseCollection();
        return texts;
    }
    static std::string Clipboard()
    {
        // Room for 65536 bytes, kept static to stay off the stack. The result is a std::string
        // copy, so a later call does not change an earlier answer.
        static char text[1 << 16];
        return VariousPasteClipboardToString(text, sizeof(text)) ? text : "";
    }

    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    CribScreens* screens = nullptr;
    LogCC* viewer = nullptr;
    std::string folder, path;
};
} // namespace

TEST_F(LogViewerTest, TheLastTwentyThousandLinesAreKeptBehindATruncationLine)
{
    // The two sides of the limit: 20000 lines fit as they are, while 20001 lose the oldest one and
    // gain the truncation row, which makes 20001 rows again.
    const struct
    {
        int lines;
        bool truncated;
    } cases[] = {{20000, false}, {20001, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lines);
        // Empty lines between the others count for nothing.
        std::string text;
        // After every thousandth line come two empty ones, one ending in "\r\n" and one in "\n".
        // That makes 40 among 20000 lines, enough to cause truncation if they were counted.
        for (int i = 1; i <= c.lines; i++)
            text += "line " + std::to_string(i) + (i % 1000 == 0 ? "\r\n\r\n\n" : "\r\n");
        WriteLog(text);
        viewer->LoadLogs();
        ASSERT_EQ(c.truncated ? 20001 : 20000, viewer->GetNumLines());
        const int first = c.lines - 20000 + 1;
        int row = 0;
        if (c.truncated)
        {
            EXPECT_STREQ("(Entries Truncated)", viewer->GetLine(row++));
        }
        EXPECT_EQ("line " + std::to_string(first), viewer->GetLine(row));
        EXPECT_EQ("line " + std::to_string(c.lines), viewer->GetLine(viewer->GetNumLines() - 1));
        // One row past the end gives an empty string, not null, so callers can print the result
        // without a check.
        EXPECT_STREQ("", viewer->GetLine(viewer->GetNumLines()));
    }
}

TEST_F(LogViewerTest, OpeningShowsTheEndAndMarkedLinesCopyInListOrderUnderTheirHeader)
{
    std::string text;
    for (int i = 0; i < 60; i++)
        text += "entry " + std::to_string(i) + "\r\n";
    text += "a|b\r\n";
    WriteLog(text);
    Open();
    MWinButton* log = viewer->Log();
    // At least 61, not exactly: the sixty entries and "a|b" are there, but the program goes on
    // logging into the same file and may have added lines of its own.
    ASSERT_GE(viewer->GetNumLines(), 61);
    EXPECT_EQ(viewer->GetNumLines(), log->PanelGetNumEntries());
    // Opened at its end: the last line is in view.
    int first = 0, end = 0;
    ASSERT_TRUE(log->PanelGetDisplayedRange(&first, &end));
    // The end of the displayed range is exclusive, so it equals the line count when the last row
    // is in view. A first row above 0 shows that the panel really scrolled.
    EXPECT_EQ(viewer->GetNumLines(), end);
    EXPECT_GT(first, 0);
    // The viewer shows '|' as '>', and the copies further down carry the replaced character too.
    EXPECT_STREQ("a>b", viewer->GetLine(60));

    // Nothing marked.
    Press(viewer->CopySel());
    EXPECT_NE(std::string::npos, TakePopup().find("You have not selected any lines."));

    // Marked out of order, copied in list order.
    for (int entry : {60, 3, 7})
        log->PanelSetPos(entry, 0, 1);
    // Three selected rows prove that the marks add up and that a later one does not replace those
    // before it.
    ASSERT_EQ(3, log->PanelGetNumSelected());
    Press(viewer->CopySel());
    EXPECT_NE(std::string::npos, TakePopup().find("Copy successful."));
    EXPECT_EQ("Selected log entries for Brindlewood Cribbage version 4.210 [Linux, 5/03/2025 9:07]\n\n"
              "entry 3\nentry 7\na>b\n",
              Clipboard());

    Press(viewer->CopyAll());
    TakePopup();
    const std::string all = Clipboard();
    // Finding the text at position 0 means the clipboard begins with it. The whole is not
    // compared, because lines the program logged itself may follow "a>b".
    EXPECT_EQ(0u, all.find("Log entries for Brindlewood Cribbage version 4.210 [Linux, 5/03/2025 9:07]\n\nentry 0\n"));
    EXPECT_NE(std::string::npos, all.find("\nentry 59\na>b\n"));
}

TEST_F(LogViewerTest, WithoutALogFileThereIsOneRowAndNothingToCopy)
{
    // Writing first points the log at this path; the unlink then leaves the viewer a log name with
    // no file behind it.
    WriteLog("");
    unlink(path.c_str());
    Open();
    // The placeholder row belongs to the panel alone, so here the viewer counts 0 lines while the
    // panel has 1 entry.
    EXPECT_EQ(0, viewer->GetNumLines());
    EXPECT_EQ(1, viewer->Log()->PanelGetNumEntries());
    EXPECT_STREQ("No log entries.", viewer->Log()->PanelGetEntryString(0));
    // A known text put there beforehand shows afterwards that the refused copies left the
    // clipboard alone.
    VariousCopyClipboardFromString("before");
    for (MWinButton* copy : {viewer->CopySel(), viewer->CopyAll()})
    {
        Press(copy);
        EXPECT_NE(std::string::npos, TakePopup().find("There are no log entries to copy."));
    }
    EXPECT_EQ("before", Clipboard());
    Press(viewer->Help());
    EXPECT_NE(std::string::npos, TakePopup().find("Use the copy buttons"));
}

TEST_F(LogViewerTest, ClearStartsTheLogAfreshWithItsNote)
{
    WriteLog("old 1\r\nold 2\r\n");
    // One old line comes through the running log and two straight from the file, so clearing has
    // to get rid of both kinds.
    DebugNote("%s", "old 3");
    Open();
    ASSERT_GE(viewer->GetNumLines(), 3);
    Press(viewer->Clear());
    ASSERT_GE(viewer->GetNumLines(), 1);
    EXPECT_NE(std::string::npos, std::string(viewer->GetLine(0)).find("Cleared logs."));
    for (int i = 0; i < viewer->GetNumLines(); i++)
        EXPECT_EQ(std::string::npos, std::string(viewer->GetLine(i)).find("old ")) << viewer->GetLine(i);
    // The panel must be refilled with the lines; otherwise it would go on offering rows that the
    // viewer no longer has.
    EXPECT_EQ(viewer->GetNumLines(), viewer->Log()->PanelGetNumEntries());
}

TEST_F(LogViewerTest, AboutsLogsLeadsHereAndBackReturnsToAbout)
{
    WriteLog("one\r\n");
    screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_ABOUT), nullptr);
    RunFrames(*program, 1);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_ABOUT, mwin->GetCurrentScreen());
    // The registry knows screens by their general controller type. The cast is unchecked and holds
    // only while this id is registered with an AboutCC.
    AboutCC* about =
        static_cast<AboutCC*>(screens->GetRegistry()->GetScreenFromID(CRIB_SCREEN_ABOUT, nullptr)->controller);
    about->ButtonsCallback(about->GetButton(ABOUT_LOGS), nullptr);
    RunFrames(*program, 1);
    ASSERT_EQ((EngUInt32)CRIB_SCREEN_LOG, mwin->GetCurrentScreen());
    MWinWindow* window = viewer->GetWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_STREQ("Log Entries", window->GetTitleText());
    ASSERT_NE(nullptr, window->GetHideButton());
    EXPECT_STREQ("Back", window->GetHideButton()->GetTextP());
    EXPECT_GE(viewer->GetNumLines(), 1);
    // The window's own Back button goes through the viewer's callback like its other buttons, and
    // the screen changes in the frame after it.
    Press(window->GetHideButton());
    RunFrames(*program, 1);
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_ABOUT, mwin->GetCurrentScreen());
    // The lines are let go with the screen.
    EXPECT_EQ(0, viewer->GetNumLines());
}
