// The lobby's chat lists each line in as many of its table's rows as the
// text column needs, at 1280 x 800 full screen and in a window: no row is
// wider than its cell (where it was squeezed until its letters lay over each
// other), a word longer than a row is broken between its letters, a line's
// rows follow each other with the speaker beside the first, and the rows give
// back the whole line. The whole program on the null renderer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChatTestScreen.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWinTabPanel.h"
#include "MainConstants.h"
#include "MpChat.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"

namespace
{
class LobbyChatRowsTest : public ::testing::TestWithParam<int>
{
  protected:
    void TearDown() override
    {
        if (game && screen)
        {
            game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
            RunFrames(program, 5);
            game->GetScreens()->RemoveAllScreens();
        }
        screen.reset();
        chat.reset();
        program.Shutdown();
    }
    TempProgramHome home;
    Program program;
    Game* game = nullptr;
    std::unique_ptr<MpChat> chat;
    std::unique_ptr<ChatTestScreen> screen;
};

struct Line
{
    const char* name;
    const char* text;
};
} // namespace

TEST_P(LobbyChatRowsTest, LongWordsAndLongLinesTakeWholeRowsOfTheirOwn)
{
    ResetProgramModules();
    SetUpDisplaySettings();
    ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
    _EngCreateWindowParms parms = WindowedParms(1280, 800);
    parms.windowed = (char)GetParam();
    ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
    game = program.GetGame();
    ASSERT_NE(game, nullptr);
    RunFrames(program, 2);
    ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
    SkipPlayerTypeQuestion(game);

    chat.reset(new MpChat(game, game->GetFont(), game->GetMWin(), 0));
    chat->Setup("Anna", 0, 1);
    screen.reset(new ChatTestScreen(chat.get()));
    screen->SetScreens(game->GetScreens());
    ASSERT_TRUE(game->GetScreens()->AddScreen(CHAT_TEST_SCREEN_ID, screen.get()));
    game->GetScreens()->GotoScreen(CHAT_TEST_SCREEN_ID, nullptr);
    RunFrames(program, 5);
    screen->SetLobbyMode(true);
    MWinTabPanel* panel = screen->GetTexts();
    ASSERT_NE(panel, nullptr);
    // The Network screen's chat table.
    panel->SetPositionAndSize(10, 10, 275, 100);
    RunFrames(program, 3);

    const Line lines[] = {
        {"Benedict", "HAHAHAHAHAHAHAHAHAHAHAHAHAHAHAHAHAHAHAH"},
        {"Cleo", "I THINK THE CRIB IS MINE THIS TIME, BEN"},
        {"Benedict", "AND THE PEGS WILL SHOW YOU SO, MY DEAR"},
        {"Cleo", "Short one"},
    };
    for (const Line& l : lines)
        chat->IncomingChatText(l.name, l.text, 0);
    RunFrames(program, 3);

    const float room = panel->GetCellTextRoom(1);
    ASSERT_GT(room, 0);
    // The word is wider than a row: the case shows the break.
    ASSERT_GT(panel->MeasureCellText(0, 1, lines[0].text), room);
    int row = 0;
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(lines[i].text);
        const int rows = chat->GetRowCount(i);
        std::string whole;
        for (int r = 0; r < rows; r++, row++)
        {
            const std::string text = MpChat::TabPanelEntryCB(row, 1, panel);
            EXPECT_LE(panel->MeasureCellText(row, 1, text.c_str()), room + 0.01f) << text;
            // The speaker beside the line's first row only.
            EXPECT_STREQ(MpChat::TabPanelEntryCB(row, 0, panel), r == 0 ? lines[i].name : "");
            whole += (r == 0 || i == 0 ? "" : " ") + text;
        }
        EXPECT_EQ(whole, lines[i].text);
    }
    EXPECT_GE(chat->GetRowCount(0), 2);
    EXPECT_EQ(panel->GetNumRows(), row);
    // The newest line shows.
    EXPECT_EQ(panel->GetLastDisplayedRow(), row - 1);
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, LobbyChatRowsTest, ::testing::Values(0, 1));
