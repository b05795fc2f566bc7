// The decks screen drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back: the default deck's fanned previews, then
// the card-backs page. Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CribScreens.h"
#include "DecksManage.h"
#include "DecksScreen.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "OpenGLMenuRun.h"
#include "OptionsScreen.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "UserInfo.h"

TEST(DecksScreenshotTest, TheDecksPageFansTheDeckAndTheBacksPageShowsEveryBack)
{
    Frame decks_page, options_page, backs_page;
    _Dimension cards_frame = {}, options_cards_frame = {};
    EngUInt32 screen = 0;
    int previews = 0, backs = 0;
    _Dimension chosen = {}, frame = {};
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/decksshot_XXXXXX"));
    {
        auto [program, game, mwin] = run.Get();
        game->GetUserOptions()->DecksFlag1 = 0;
        game->GetUserOptions()->DeckOptions.CardBack = 5;
        game->GetScreens()->GotoScreen(DECKS_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        DecksCC* decks = game->GetScreens()->GetCardsScreens()->GetDecksCC();
        for (int i = 0; i < DECKS_NUM_PREVIEWS; i++)
            previews += decks->GetPreviewTexture(i)->IsCreated() ? 1 : 0;
        decks_page = Grab("decks_page");
        cards_frame = *decks->GetButton(DECKS_CARDS_BG)->GetDrawnAreaP();
        // The same page inside the options screen.
        game->GetScreens()->GotoScreen(OPTIONS_SCREEN_ID, nullptr);
        RunFrames(program, 2);
        OptionsCC* options = game->GetScreens()->GetOptionsCC();
        options->Type()->ChoiceSetSel(options->GetMenuType(OPTIONS_PAGE_DECKS), MWIN_NOTIFY_ALWAYS);
        RunFrames(program, 20);
        options_page = Grab("decks_options_page");
        options_cards_frame = *decks->GetButton(DECKS_CARDS_BG)->GetDrawnAreaP();
        game->GetScreens()->GotoScreen(DECKS_SCREEN_ID, nullptr);
        RunFrames(program, 10);

        // The page choice turns to the backs.
        decks->GetButton(DECKS_SET)->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
        RunFrames(program, 10);
        for (int i = 0; i < DECKS_NUM_BACK_SLOTS; i++)
            backs += decks->GetButton(DECKS_CARD1 + i)->IsShown() ? 1 : 0;
        chosen = *decks->GetButton(DECKS_CARD1 + 5)->GetDrawnAreaP();
        frame = *decks->GetButton(DECKS_CARD_SEL)->GetDrawnAreaP();
        backs_page = Grab("decks_backs_page");
    }
    run.End();
    EXPECT_EQ(0, RemoveTempHome(run.home));

    EXPECT_EQ(screen, (EngUInt32)DECKS_SCREEN_ID);
    EXPECT_EQ(previews, DECKS_NUM_PREVIEWS);
    // The fanned cards are light faces with dark pips and letters over the
    // black area beside Print and Upload.
    EXPECT_GT(Brightness(decks_page, 400, 180, 100, 60), 120.0);
    EXPECT_GT(Spread(decks_page, 400, 180, 100, 60), 300.0);
    // The fan lies wholly in its black frame: no face's light shows in the
    // strips below it and right of it, where it ran out before.
    auto light_outside = [](const Frame& frame, const _Dimension& area)
    {
        int count = 0;
        const int right = (int)(area.x + area.w), bottom = (int)(area.y + area.h);
        for (int y = (int)area.y; y < bottom + 10; y++)
            for (int x = (int)area.x; x < right + 10; x++)
            {
                if (x < right && y < bottom) continue;
                const unsigned char* p = &frame[(y * 640 + x) * 4];
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) count++;
            }
        return count;
    };
    ASSERT_GT(cards_frame.w, 100.0f);
    EXPECT_EQ(light_outside(decks_page, cards_frame), 0);
    ASSERT_GT(options_cards_frame.w, 100.0f);
    EXPECT_EQ(light_outside(options_page, options_cards_frame), 0);
    // The deck list shows the deck names.
    EXPECT_GT(Spread(decks_page, 110, 128, 160, 40), 50.0);

    EXPECT_EQ(backs, DECKS_NUM_STANDARD_CARD_BACKS);
    // The frame lies around the chosen back, and every standard back is a picture.
    EXPECT_LT(frame.x, chosen.x);
    EXPECT_GT(frame.x + frame.w, chosen.x + chosen.w);
    for (int slot = 0; slot < DECKS_NUM_STANDARD_CARD_BACKS; slot++)
    {
        const int x = 110 + (slot % 8) * 53 + 12, y = 30 + 38 + 69 + (slot / 8) * 59 + 14;
        EXPECT_GT(Spread(backs_page, x, y, 25, 25), 20.0) << slot;
    }
    // The own slots stay empty.
    EXPECT_LT(Spread(backs_page, 110 + 6 * 53 + 4, 30 + 38 + 69 + 3 * 59 + 4, 26, 26), 20.0);
}
