// A player's round of the options pages that show a preview (decks, boards,
// cameras, lights) and of the deck editor's elements, on the whole program:
// the log keeps to what happened, with no error said over and over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "CribScreens.h"
#include "DeckGenScreen.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MainScreen.h"
#include "OptionsScreen.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "UserInfo.h"

TEST(PreviewPagesLogTest, NoErrorIsLoggedAgainAndAgainOnThePreviewPagesAndInTheDeckEditor)
{
    char pattern[] = "/tmp/preview_pages_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    std::map<std::string, int> errors;
    double seconds = 0;
    {
        ProgramHome home_env(home);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        setenv("USER", "Anna", 1);
        Program program;
        ASSERT_EQ(program.Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program.CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        Game* game = program.GetGame();
        MWin* mwin = game->GetMWin();
        RunFrames(program, 2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        const int before = DebugGetNumMessages();
        const double start = eng_main_time;
        // Frames a sixtieth of a second apart, as the main loop runs them.
        auto frames = [&program](int n)
        {
            for (int i = 0; i < n; i++)
            {
                eng_frame_time = 1.0f / 60.0f;
                eng_main_time += eng_frame_time;
                RunFrames(program, 1);
            }
        };

        game->GetUserOptions()->OptionsPage = 1;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        frames(10);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_OPTIONS);
        OptionsCC* options = game->GetScreens()->GetOptionsCC();
        for (int page : {OPTIONS_PAGE_DECKS, OPTIONS_PAGE_BOARDS, OPTIONS_PAGE_CAMERAS, OPTIONS_PAGE_LIGHTS})
        {
            options->Type()->ChoiceSetSel(options->GetMenuType(page), MWIN_NOTIFY_NEVER);
            _MWinButtonCallbackInfo info{};
            options->ButtonsCallback(options->Type(), &info);
            frames(40);
        }

        ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        game->GetUserOptions()->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
        game->GetScreens()->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        frames(10);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
        DeckGenCC* editor = game->GetScreens()->GetCardsScreens()->GetDeckGenCC();
        // Every element, the suits with their colour controls among them.
        for (int element = 0; element < DECKGEN_NUM_ELEMENTS; element++)
        {
            editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(element, MWIN_NOTIFY_ALWAYS);
            frames(20);
        }

        seconds = eng_main_time - start;
        for (int i = before; i < DebugGetNumMessages(); i++)
            if (DebugGetMessageCode(i) == DEBUG_MSG_ERROR) errors[DebugGetMessage(i)]++;
        program.Shutdown();
    }
    EngMainResetForTests();
    PrefFolderResetForTests();
    std::error_code error;
    std::filesystem::remove_all(home, error);

    // A condition may be said again, but not on every frame: at most once a second.
    ASSERT_GT(seconds, 4.0);
    for (const auto& [text, count] : errors)
        EXPECT_LE(count, std::max(1.0, seconds)) << text;
    for (const auto& entry : errors)
        EXPECT_EQ(entry.first.find("Crop is not on."), std::string::npos);
}
