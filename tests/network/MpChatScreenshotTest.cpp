// The chat panel drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back: drawn by itself over the table with three
// speakers and a line being typed, and listed in the lobby's table. Saved as
// PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ChatTestScreen.h"
#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "HostedMatchRecord.h"
#include "MWin.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "NetPeerMemory.h"
#include "NetworkGame.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
typedef std::array<int, 3> Pixel;

Pixel At(const Frame& frame, int x, int y)
{
    const unsigned char* p = &frame[(y * 640 + x) * 4];
    return {p[0], p[1], p[2]};
}

// The brightest pixel of a rectangle: the middle of a letter's stroke.
Pixel Brightest(const Frame& frame, int x, int y, int w, int h)
{
    Pixel best = {0, 0, 0};
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const Pixel p = At(frame, i, j);
            if (p[0] + p[1] + p[2] > best[0] + best[1] + best[2]) best = p;
        }
    return best;
}

// Which of the line colours a stroke shows: the own cyan has little red, the
// speaker green little red and blue, the other speaker's yellow little blue.
enum Hue
{
    HUE_NONE,
    HUE_OWN,
    HUE_TOGGLE,
    HUE_OTHER,
};
Hue HueOf(const Pixel& p)
{
    const int r = p[0], g = p[1], b = p[2];
    // The felt is a darker green than any line.
    if (g < 160) return HUE_NONE;
    if (b < 0.6 * g && r > 0.8 * g) return HUE_OTHER;
    if (r < 0.75 * g && b > 0.8 * g) return HUE_OWN;
    if (r < 0.75 * g && b < 0.75 * g) return HUE_TOGGLE;
    return HUE_NONE;
}
} // namespace

TEST(MpChatScreenshotTest, TheGameChatDrawsItsSpeakersAndTheTypedLine)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame drawn, listed;
    float text_x = 0, line_height = 0, input_y = 0;
    int rows = 0;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);

        MpChat chat(game, game->GetFont(), game->GetMWin(), 0);
        chat.Setup("Anna", 0, 1);
        ChatTestScreen screen(&chat);
        screen.SetScreens(game->GetScreens());
        ASSERT_TRUE(game->GetScreens()->AddScreen(CHAT_TEST_SCREEN_ID, &screen));
        game->GetScreens()->GotoScreen(CHAT_TEST_SCREEN_ID, nullptr);
        RunFrames(program, 20);
        ASSERT_TRUE(chat.DrawsItself());

        chat.IncomingChatText("Benedict", "Good luck, and have fun!", 0);
        chat.IncomingChatText("Benedict", "I'm in the mood for a skunk.", 0);
        chat.IncomingChatText("Cleo", "Not against me you're not.", 0);
        chat.IncomingChatText("Anna", "Watch your crib, both of you.", 1);
        chat.IncomingChatText("Dmitri", "Fifteen two, fifteen four...", 0);
        chat.ProcessInput(ENG_INPUT_KEY_DOWN, ' ', 0);
        for (unsigned char c : std::string("Nice hand!"))
            chat.ProcessInput(ENG_INPUT_CHARACTER, c, 0);
        RunFrames(program, 3);
        drawn = Grab("chat_drawn");
        text_x = chat.GetMargin() + chat.GetTextLeft();
        line_height = chat.GetLineHeight();
        input_y = chat.GetInputY();

        screen.SetLobbyMode(true);
        RunFrames(program, 5);
        rows = screen.GetTexts()->GetNumRows();
        listed = Grab("chat_listed");

        game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
        RunFrames(program, 20);
        game->GetScreens()->RemoveAllScreens();
        // The program without a home of its own logs about its folders; the chat logs nothing.
        EXPECT_EQ(EngLogErrorRecords().find("MpChat"), std::string::npos) << EngLogErrorRecords();
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    // Each history line's text in its speaker's colour, at its row: one
    // speaker's two lines share the other colour, the next speaker toggles it,
    // own lines are cyan (and count as a speaker).
    const Hue expect[] = {HUE_OTHER, HUE_OTHER, HUE_TOGGLE, HUE_OWN, HUE_TOGGLE};
    ASSERT_GT(line_height, 10.0f);
    for (int i = 0; i < 5; i++)
    {
        const int y = (int)(i * line_height);
        const Pixel p = Brightest(drawn, (int)text_x, y, 150, (int)line_height);
        EXPECT_EQ(HueOf(p), expect[i]) << "line " << i << ": " << p[0] << "," << p[1] << "," << p[2];
    }
    // Below the history the table shows through.
    EXPECT_EQ(HueOf(Brightest(drawn, (int)text_x, (int)(6 * line_height), 150, 60)), HUE_NONE);
    // The typed line at the bottom in the own colour, with the prompt before it.
    EXPECT_EQ(HueOf(Brightest(drawn, 30, (int)input_y, 100, 480 - (int)input_y)), HUE_OWN);
    EXPECT_GT(Spread(drawn, 5, (int)input_y, 10, 480 - (int)input_y), 50.0);

    // The lobby's table lists the five lines in its window.
    EXPECT_EQ(rows, 5);
    EXPECT_GT(Spread(listed, 40, 262, 560, 150), 50.0);
}

// The match's own chat, as the program makes it from a started table: drawn
// over the pre-game screen and over the table, with a line received from the
// other player at the top and the line being typed at the bottom.
TEST(MpChatScreenshotTest, TheMatchChatIsDrawnAtThePreGameScreenAndAtTheTable)
{
    ResetProgramModules();
    UseOpenGLRenderer();
    SetUpDisplaySettings();
    setenv("USER", "Anna", 1);
    Frame pre_game_plain, pre_game, table_plain, table;
    float text_x = 0, line_height = 0, input_y = 0, pre_game_top = 0, table_top = 0;
    {
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        ASSERT_NE(game, nullptr);
        RunFrames(program, 2);
        SkipPlayerTypeQuestion(game);

        // A table of one whose game the lobby has handed over.
        MpBaseSetup(0);
        NetMemoryNetwork network;
        network.InstallFakeClock();
        Mp* mp = HostMatchAlone(game->GetNetworkGame(), &network, "Anna");
        ASSERT_NE(mp, nullptr);
        RunFrames(program, 20);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_PRE_MP) << EngLogErrorRecords();
        MpChat* chat = mp->GetChat();
        ASSERT_NE(chat, nullptr);
        pre_game_plain = Grab("match_chat_pre_game_plain");

        // A line from the other player, and a line typed through the
        // program's own input.
        chat->IncomingChatText("Benedict", "Good luck, and have fun!", 0);
        game->InputEvent(ENG_INPUT_KEY_DOWN, ' ', 0);
        for (unsigned char c : std::string("Nice hand!"))
            game->InputEvent(ENG_INPUT_CHARACTER, c, 0);
        ASSERT_TRUE(chat->IsActive(0));
        RunFrames(program, 3);
        pre_game = Grab("match_chat_pre_game");
        pre_game_top = chat->GetHistoryTop();
        text_x = chat->GetMargin() + chat->GetTextLeft();
        line_height = chat->GetLineHeight();
        input_y = chat->GetInputY();

        // The same at the table, with the typed line still open.
        game->GetScreens()->End(0);
        game->SetScreenMode(GAME_MODE_TABLE);
        RunFrames(program, 3);
        table = Grab("match_chat_table");
        table_top = chat->GetHistoryTop();
        // Escape drops the typed line; a fresh set-up clears the received one.
        chat->ProcessInput(ENG_INPUT_KEY_DOWN, 27, 0);
        chat->Setup("Anna", 0, 1);
        ASSERT_EQ(chat->GetLineCount(), 0);
        RunFrames(program, 3);
        table_plain = Grab("match_chat_table_plain");

        game->GetNetworkGame()->RemoveNow();
        game->GetScreens()->StartScreen(GAME_MAIN_SCREEN_ID, 1);
        RunFrames(program, 10);
        MpBaseExit();
        program.Shutdown();
    }
    PlatRenderSetKind(PLAT_RENDER_NULL);
    EngMainResetForTests();
    if (__lsan_enable) __lsan_enable();

    ASSERT_GT(line_height, 10.0f);
    struct Case
    {
        const char* where;
        const Frame* plain;
        const Frame* shown;
        float top;
    } cases[] = {{"pre-game", &pre_game_plain, &pre_game, pre_game_top}, {"table", &table_plain, &table, table_top}};
    // Strokes of a line colour in a rectangle: the other speaker's yellow has
    // little blue, the own cyan little red (whatever lies beneath them).
    auto strokes = [](const Frame& frame, int x, int y, int w, int h, Hue hue)
    {
        int n = 0;
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++)
            {
                const Pixel p = At(frame, i, j);
                if (p[1] < 150) continue;
                if (hue == HUE_OTHER ? p[2] < 0.6 * p[1] && p[0] > 0.8 * p[1] : p[0] < 0.75 * p[1] && p[2] > 0.8 * p[1])
                    n++;
            }
        return n;
    };
    for (const Case& c : cases)
    {
        // The received line at the top, below the screen's top-left buttons
        // (the pre-game screen's title bar with Quit and its Skunks, the
        // table's Menu), and the typed line at the bottom, in their colours,
        // where there were none before.
        const int top[4] = {(int)text_x, (int)c.top, 150, (int)line_height};
        // Nothing of it over the title bar or the Menu button, nor cut at
        // the screen's edge.
        EXPECT_GE(c.top, 22.0f) << c.where;
        EXPECT_EQ(strokes(*c.shown, 0, 0, 200, 22, HUE_OTHER), 0) << c.where;
        const int bottom[4] = {30, (int)input_y, 100, 480 - (int)input_y};
        EXPECT_GT(strokes(*c.shown, top[0], top[1], top[2], top[3], HUE_OTHER), 20) << c.where;
        EXPECT_EQ(strokes(*c.plain, top[0], top[1], top[2], top[3], HUE_OTHER), 0) << c.where;
        EXPECT_GT(strokes(*c.shown, bottom[0], bottom[1], bottom[2], bottom[3], HUE_OWN), 20) << c.where;
        EXPECT_EQ(strokes(*c.plain, bottom[0], bottom[1], bottom[2], bottom[3], HUE_OWN), 0) << c.where;
    }
}
