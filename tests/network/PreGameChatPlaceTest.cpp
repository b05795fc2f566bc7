// The match chat's history on the pre-game screen at 1280 x 800, full screen
// and in a window: after a game its lines (the game-over line first) lie
// clear of every other text of the screen, the players' panels' headings
// among them. The whole program on the null renderer; a table of one whose
// game the lobby has handed over stands for the match.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "CribScreens.h"
#include "DrawnTexts.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "HostedMatchRecord.h"
#include "MWin.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "NetPeerMemory.h"
#include "NetworkGame.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"

namespace
{
class PreGameChatPlaceTest : public testing::TestWithParam<int>
{
};

bool Overlap(const DrawnQuad& a, const DrawnQuad& b)
{
    // Glyph quads carry a little blank rim: a touch is not a crossing.
    const float slack = 0.5f;
    return a.left < b.right - slack && b.left < a.right - slack && a.top < b.bottom - slack && b.top < a.bottom - slack;
}
} // namespace

TEST_P(PreGameChatPlaceTest, TheHistoryAfterAGameCrossesNoOtherText)
{
    ResetProgramModules();
    SetUpDisplaySettings();
    TempProgramHome home;
    FreshPrefFolder();
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(1280, 800);
        parms.windowed = (char)GetParam();
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);

        MpBaseSetup(0);
        NetMemoryNetwork network;
        network.InstallFakeClock();
        Mp* mp = HostMatchAlone(game->GetNetworkGame(), &network, "Anna");
        ASSERT_NE(mp, nullptr);
        RunFrames(program, 20);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_PRE_MP) << EngLogErrorRecords();
        MpChat* chat = mp->GetChat();
        ASSERT_NE(chat, nullptr);

        // The host's game-over line (a line without a speaker), then the players' own.
        chat->IncomingChatText("", "Benedict has won the game by 121 to 100.", 0);
        chat->IncomingChatText("Benedict", "Good luck, and have fun this time!", 0);
        chat->IncomingChatText("Anna", "Thanks, you too", 1);
        RunFrames(program, 2);
        ClearDrawnRecord();
        RunFrames(program, 1);
        const std::vector<DrawnQuad> shown = DrawnLayoutQuads();
        const std::vector<PlatTextureHandle> shown_textures = PlatNullRenderGetRecord()->drawn_textures;
        // Each of the three lines is kept: none left the history for want of room.
        ASSERT_EQ(chat->GetLineCount(), 3);
        // The same frame without the history tells its glyphs from the screen's.
        chat->Setup("Anna", 0, 1);
        RunFrames(program, 2);
        ClearDrawnRecord();
        RunFrames(program, 1);
        const std::vector<DrawnQuad> plain = DrawnLayoutQuads();
        const std::vector<PlatTextureHandle> plain_textures = PlatNullRenderGetRecord()->drawn_textures;
        auto same = [](const DrawnQuad& a, const DrawnQuad& b)
        { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; };
        std::vector<DrawnQuad> history;
        std::set<PlatTextureHandle> fonts;
        for (const DrawnQuad& q : shown)
        {
            bool screen = false;
            for (const DrawnQuad& p : plain)
                screen = screen || same(p, q);
            if (screen) continue;
            history.push_back(q);
            if (q.draw < shown_textures.size()) fonts.insert(shown_textures[q.draw]);
        }
        ASSERT_FALSE(history.empty());

        int others = 0;
        for (const DrawnQuad& q : plain)
        {
            if (q.draw >= plain_textures.size() || !fonts.count(plain_textures[q.draw])) continue;
            others++;
            for (const DrawnQuad& h : history)
                EXPECT_FALSE(Overlap(h, q))
                    << "history glyph " << h.left << ".." << h.right << " x " << h.top << ".." << h.bottom
                    << " crosses a glyph at " << q.left << ".." << q.right << " x " << q.top << ".." << q.bottom;
        }
        // The screen's texts were there to be crossed: the headings, the
        // labels, the status line and the chat hint.
        EXPECT_GT(others, 100);

        game->GetNetworkGame()->RemoveNow();
        game->GetScreens()->StartScreen(GAME_MAIN_SCREEN_ID, 1);
        RunFrames(program, 10);
        MpBaseExit();
        program.Shutdown();
    }
    EngMainResetForTests();
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, PreGameChatPlaceTest, testing::Values(0, 1));
