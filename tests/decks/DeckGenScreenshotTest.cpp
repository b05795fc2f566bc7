// The deck editor drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) and read back: the ranks with their sliders, 13 previews
// and the ranks' picture, then the suits with their four colour controls.
// Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cards.h"
#include "CribScreens.h"
#include "DeckGenScreen.h"
#include "DecksManage.h"
#include "EngLogProbe.h"
#include "EngTga.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinColour.h"
#include "MWinScrollbar.h"
#include "OpenGLMenuRun.h"
#include "PlatRender.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "ThumbDrag.h"
#include "UserInfo.h"

namespace
{
// How much the middle of a generated face varies: a court picture varies, the
// plain card base of a blank court does not. -1 when the face cannot be read.
double MiddleSpread(const std::string& path)
{
    EngTga face;
    if (!face.LoadFromFile(path.c_str(), 1) || face.m_width < 8 || face.m_height < 8) return -1;
    const int x0 = face.m_width * 3 / 10, x1 = face.m_width * 7 / 10;
    const int y0 = face.m_height * 3 / 10, y1 = face.m_height * 7 / 10;
    std::vector<double> levels;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
        {
            const EngUInt32 p = face.m_data[y * face.m_width + x];
            levels.push_back(((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3.0);
        }
    double mean = 0, sum = 0;
    for (double level : levels)
        mean += level;
    mean /= levels.size();
    for (double level : levels)
        sum += (level - mean) * (level - mean);
    return sum / levels.size();
}

// How much redder than green and blue a rectangle is, on average.
double Redness(const Frame& frame, int x, int y, int w, int h)
{
    double sum = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
        {
            const unsigned char* p = &frame[(j * 640 + i) * 4];
            sum += p[0] - (p[1] + p[2]) / 2.0;
        }
    return sum / (w * h);
}
} // namespace

TEST(DeckGenScreenshotTest, TheRanksShowTheirSlidersPreviewsAndPictureAndTheSuitsTheirColours)
{
    Frame ranks, suits, hearts_dragged;
    EngUInt32 screen = 0;
    int previews = 0;
    bool picture = false;
    std::string cache;
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/deckgenshot_XXXXXX"));
    {
        auto [program, game, mwin] = run.Get();
        ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        game->GetUserOptions()->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
        game->GetUserOptions()->DecksFlag2 = 4;
        game->GetScreens()->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        screen = mwin->GetCurrentScreen();
        DeckGenCC* editor = game->GetScreens()->GetCardsScreens()->GetDeckGenCC();
        for (int i = 0; i < 13; i++)
            previews += editor->GetButton(DECKGEN_CARD_PIC1 + i)->PictureGetTexture() ? 1 : 0;
        picture = editor->GetButton(DECKGEN_PIC)->PictureGetTexture() != nullptr;
        cache = game->GetCards()->DecksGetDeckGenPath();
        ranks = Grab("deck_editor_ranks");
        editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(3, MWIN_NOTIFY_ALWAYS);
        RunFrames(program, 10);
        suits = Grab("deck_editor_suits");
        // The hearts' brightness dragged right down: the previews' hearts darken
        // while the slider is still held.
        MWinButton* control = editor->GetPanelButton(DECKGEN_PANEL_SUITS, DGSUITS_HEARTS_COL);
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(control->GetType(), MWIN_BUTTON_COLOUR);
        MWinHorzScrollbar* brightness = static_cast<MWinColour*>(control)->GetScrollbar(2);
        ASSERT_NO_FATAL_FAILURE(
            DragThumb(program, mwin, brightness, -200, "deck_editor_hearts_dragged", &hearts_dragged, 2));
    }
    run.End();
    // A new deck starts with the default deck's courts: its jack, queen and king show their figures.
    for (char& c : cache)
        if (c == '\\') c = '/';
    for (const char* face : {"jc", "qd", "ks"})
        EXPECT_GT(MiddleSpread(cache + "/Mine/" + face + ".tga"), 200.0) << face;
    EXPECT_EQ(0, RemoveTempHome(run.home));

    EXPECT_EQ(screen, (EngUInt32)DECKGEN_SCREEN_ID);
    EXPECT_EQ(previews, 13);
    EXPECT_TRUE(picture);
    // Window rows lie 30 lower. The ranks' sliders carry their captions; the
    // previews are light faces with dark indices; the picture is drawn.
    for (float y : {139.0f, 162.33f, 185.67f, 209.0f})
        EXPECT_GT(Spread(ranks, 140, (int)y + 30, 360, 18), 30.0) << y;
    EXPECT_GT(Brightness(ranks, 145, 300, 40, 80), 120.0);
    EXPECT_GT(Spread(ranks, 141, 295, 370, 180), 300.0);
    EXPECT_GT(Spread(ranks, 10, 300, 120, 170), 50.0);
    EXPECT_GT(Brightness(ranks, 8, 297, 125, 175), 120.0) << "the picture on a light ground";
    // The built-in ranks' list stands at the right with its one entry.
    EXPECT_GT(Spread(ranks, 526, 111, 100, 17), 30.0);
    EXPECT_LT(Redness(hearts_dragged, 0, 280, 640, 200), Redness(suits, 0, 280, 640, 200) - 1.0);
    // The suits' four colour controls show their colours.
    for (int x : {140, 305})
        for (int y : {181, 246})
            EXPECT_GT(Spread(suits, x, y, 150, 40), 30.0) << x << " " << y;
}

// The photo-editor chooser opened from the editor stands over it: nothing of
// the editor shows through or beside its panel.
TEST(DeckGenScreenshotTest, ThePhotoEditorChooserCoversTheEditor)
{
    Frame editor_frame, chooser_frame;
    bool open = false;
    OpenGLMenuRun run;
    ASSERT_NO_FATAL_FAILURE(run.Start("/tmp/deckgenchooser_XXXXXX"));
    {
        [[maybe_unused]] auto [program, game, mwin] = run.Get();
        ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        game->GetUserOptions()->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
        game->GetUserOptions()->DecksFlag2 = 4;
        game->GetScreens()->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        RunFrames(program, 30);
        DeckGenCC* editor = game->GetScreens()->GetCardsScreens()->GetDeckGenCC();
        editor_frame = Grab("deck_editor_before_chooser");
        editor->ConfigCB();
        RunFrames(program, 10);
        open = editor->GetChooser() && editor->GetChooser()->IsOn();
        chooser_frame = Grab("deck_editor_photo_chooser");
    }
    run.End();
    EXPECT_EQ(0, RemoveTempHome(run.home));
    ASSERT_TRUE(open);
    // The chooser's panel (from x 40) reads the same over the light element
    // picture as over the editor's dark ground, and the picture's strip left of
    // the panel fades with the rest of the editor.
    const double over_picture = Brightness(chooser_frame, 45, 300, 85, 140);
    const double over_ground = Brightness(chooser_frame, 560, 360, 30, 80);
    EXPECT_GT(Brightness(editor_frame, 45, 300, 85, 140), over_ground + 60) << "the picture is light";
    EXPECT_LT(over_picture, over_ground + 3) << "the picture shows through the chooser";
    EXPECT_LT(Brightness(chooser_frame, 8, 300, 30, 140), Brightness(editor_frame, 8, 300, 30, 140) / 3);
    // Nor do the editor's captions show through: the strip of its Medium and
    // High choices, inside the panel but beside the chooser's own folder line.
    EXPECT_GT(Spread(editor_frame, 240, 62, 200, 14), 30.0);
    EXPECT_LT(Spread(chooser_frame, 240, 62, 200, 14), 3.0);
    // The chooser's own list reads.
    EXPECT_GT(Spread(chooser_frame, 150, 130, 280, 250), 100.0);
}
