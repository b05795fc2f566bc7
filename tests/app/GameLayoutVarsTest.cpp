// The table's layout values read from the "Layouts" templates, the fixed
// values, and the toolkit settings the game applies with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "GameLayout.h"
#include "LayoutsCollectionController.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "Program.h"

namespace
{
int g_fatal_calls = 0;
// Serves as the fatal handler while a test runs. It returns normally, so a fatal report is counted
// and control goes back to the code that raised it.
void RecordFatal(int)
{
    g_fatal_calls++;
}

// Matches part of a message, so a test need not know the prefix or the rest of the line. It walks
// the stored messages from index 0 and stops at the first hit.
bool LogHasText(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class GameLayoutVarsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The engine state and the log are global, so what an earlier test left must go before the
        // Game is built. The handler is set before that too, so it covers the constructor.
        EngMainResetForTests();
        DebugResetForTests();
        DebugSetFatalHandlerForTests(RecordFatal);
        g_fatal_calls = 0;
        game = new Game(&program, nullptr, -1);
        // The templates name the main font, as the game registers it.
        ASSERT_GE(game->GetMWin()->GetFonts()->AddUserFontPointer("Main", game->GetFont()), 0);
    }
    void TearDown() override
    {
        // The Game goes while the handler is still in place and before the engine state is reset
        // under it.
        delete game;
        DebugSetFatalHandlerForTests(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
    }

    // Compares within 1e-4 instead of exactly, since the table values are computed from layout
    // pixels and carry float rounding.
    static void ExpectRect(const _GameRect& r, float x, float y, float w, float h)
    {
        EXPECT_NEAR(x, r.x, 1e-4);
        EXPECT_NEAR(y, r.y, 1e-4);
        EXPECT_NEAR(w, r.w, 1e-4);
        EXPECT_NEAR(h, r.h, 1e-4);
    }
    // Finds a row by its member id, not by its position. The result is null when the table has no
    // such row, and the tests use it unchecked, so ask only for members the table holds.
    static const _ScreenRow* Row(int layout, int member)
    {
        const _ScreenTable* t = LayoutsCollectionController::GetDef()->tables[layout];
        for (int i = 0; i < t->num_rows; i++)
            if (t->rows[i].member == member) return &t->rows[i];
        return nullptr;
    }

    // The Game is given this object's address. As a member of the fixture it is destroyed after
    // TearDown has deleted the Game.
    Program program;
    Game* game = nullptr;
};
} // namespace

TEST_F(GameLayoutVarsTest, TemplatesBecomeTableValues)
{
    MWinDesktop* desktop = game->GetMWin()->GetDesktop();
    // Made active beforehand, so the end of the test can tell whether the update gave the active
    // place back to it.
    MWinCollection* other = desktop->AddCollection("Other");
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(other, desktop->GetActiveCollection());

    _GameLayoutValues* v = game->GetLayoutValues();
    // Wipes the values the Game started with, so the numbers below can come only from this call of
    // UpdatePlatformVars.
    memset(v, 0, sizeof(*v));
    game->UpdatePlatformVars();
    EXPECT_EQ(0, EngLogErrorCount()) << EngLogErrorRecords();

    EXPECT_NEAR(-0.088f, v->Hand[0].x, 1e-4);
    EXPECT_NEAR(-16.1525f, v->Hand[0].y, 1e-4);
    ExpectRect(v->Space, 16.1408f, 1.843f, 4.4436f, 5.289f);
    ExpectRect(v->CountSpace[0], v->Space.x, v->Space.y, v->Space.w, v->Space.h);
    ExpectRect(v->CountSpace[1], v->Space.x, v->Space.y, v->Space.w, v->Space.h);
    // The player's count lines lie below the opponent's, and the "Done"
    // button at its own place.
    for (int i = 0; i < GAME_LAYOUT_NUM_COUNT_BUTTONS; i++)
        EXPECT_LT(v->CountButtons[0][i].y, v->CountButtons[1][i].y) << i;
    // A null output rectangle must be accepted; the second call does the same conversion with
    // somewhere to write.
    GameLayoutRectToTable(554, 405, 52, 32, nullptr);
    _GameRect done;
    GameLayoutRectToTable(554, 405, 52, 32, &done);
    ExpectRect(v->CountButtons[0][6], done.x, done.y, done.w, done.h);

    // The templates went again, and the active collection is the one before.
    EXPECT_EQ(nullptr, game->GetMWin()->GetCollectionFromID("Layouts", 0));
    EXPECT_EQ(other, desktop->GetActiveCollection());
    EXPECT_EQ(nullptr, LayoutsCollectionController::GetTemplate(LAYOUTS_HAND1));
}

TEST_F(GameLayoutVarsTest, TheDefaultsAreTheNormalTemplates)
{
    // A copy, because GetLayoutValues points at the live values that the update writes again.
    _GameLayoutValues before = *game->GetLayoutValues();
    EXPECT_NEAR(-0.088f, before.Hand[0].x, 1e-4);
    game->UpdatePlatformVars();
    // Comparing the bytes covers the whole structure, so a field added later is checked without a
    // change here.
    EXPECT_EQ(0, memcmp(&before, game->GetLayoutValues(), sizeof(before)));
}

TEST_F(GameLayoutVarsTest, EveryTableKeepsItsSidesAndDecks)
{
    for (int layout = 0; layout < 5; layout++)
    {
        ASSERT_EQ(29, LayoutsCollectionController::GetDef()->tables[layout]->num_rows);
        // Adding i to the first id relies on the six count ids of each side being consecutive.
        // These rows are in layout pixels, where a greater y is lower on the screen; in table
        // units the sign is the other way round, so TemplatesBecomeTableValues expects the
        // player's y to be the smaller one.
        for (int i = 0; i < 6; i++)
            EXPECT_GT(Row(layout, LAYOUTS_COUNT1A + i)->y, Row(layout, LAYOUTS_COUNT2A + i)->y) << layout << " " << i;
        // Layout 0 has both decks at x 477, the other four tables at x 10.
        const float deck_x = layout == 0 ? 477 : 10;
        EXPECT_FLOAT_EQ(deck_x, Row(layout, LAYOUTS_DECK1)->x) << layout;
        EXPECT_FLOAT_EQ(deck_x, Row(layout, LAYOUTS_DECK2)->x) << layout;
    }
    EXPECT_FLOAT_EQ(550, Row(0, LAYOUTS_CRIB1)->x);
    EXPECT_STREQ("Call Muggins?", Row(0, LAYOUTS_COUNTMUGGINS)->caption);
    EXPECT_FLOAT_EQ(263.17f, Row(0, LAYOUTS_COUNTMUGGINS)->x);
    EXPECT_FLOAT_EQ(239.96f, Row(4, LAYOUTS_COUNTMUGGINS)->w);
}

TEST_F(GameLayoutVarsTest, AFailingCollectionKeepsTheValues)
{
    // Takes the id first, so the game's own attempt to make a "Layouts" collection fails during
    // the update.
    ASSERT_NE(nullptr, game->GetMWin()->GetDesktop()->AddCollection("Layouts"));
    _GameLayoutValues* v = game->GetLayoutValues();
    // Marks that a successful update would replace: Hand[0].x is read from a template (-0.088) and
    // PegSize[0] is a fixed value (0.8). Both must survive, so a failure leaves the fixed values
    // alone as well.
    v->Hand[0].x = 99;
    v->PegSize[0] = 7;
    game->UpdatePlatformVars();
    EXPECT_TRUE(LogHasText("Layouts CreateCollection failed."));
    EXPECT_FLOAT_EQ(99, v->Hand[0].x);
    EXPECT_FLOAT_EQ(7, v->PegSize[0]);
    // Only the collection that was there stays.
    EXPECT_NE(nullptr, game->GetMWin()->GetCollectionFromID("Layouts", 0));
}

TEST_F(GameLayoutVarsTest, ATemplateThatWasNotMadeKeepsItsValue)
{
    // No template exists: every value stays as it was, and each says so.
    LayoutsCollectionController layouts(nullptr);
    _GameLayoutValues v;
    // Fills everything first, so the later comparison of Text has defined values on both sides.
    GameLayoutSetNormalValues(&v);
    const _GameLayoutValues before = v;
    v.Hand[0] = {1, 2};
    EXPECT_EQ(0, GameLayoutReadTemplates(&v));
    EXPECT_FLOAT_EQ(1, v.Hand[0].x);
    EXPECT_FLOAT_EQ(2, v.Hand[0].y);
    EXPECT_EQ(0, memcmp(&before.Text, &v.Text, sizeof(v.Text)));
    // Errors for both Hand1 and Text2 show that reading goes on after a missing template instead
    // of stopping at the first.
    EXPECT_TRUE(EngLogHasError("No template <Hand1>"));
    EXPECT_TRUE(EngLogHasError("No template <Text2>"));
}

TEST_F(GameLayoutVarsTest, FixedValuesAndTheToolkitSettings)
{
    game->UpdatePlatformVars();
    const _GameLayoutValues* v = game->GetLayoutValues();
    ExpectRect(v->Board, -27.5f, -29.2f, 8, 50);
    EXPECT_FLOAT_EQ(0.8f, v->PegSize[0]);
    EXPECT_FLOAT_EQ(1.0f, v->PegSize[1]);
    EXPECT_FLOAT_EQ(0.22f, v->TextStripScale[1]);
    EXPECT_FLOAT_EQ(0.15f, v->SceneButtonPressOffset);
    EXPECT_EQ(8, v->CountListMax);
    EXPECT_FLOAT_EQ(2.15f, v->CountListSpacing);
    EXPECT_FLOAT_EQ(3.2f, v->KeyHintHeights[1]);
    EXPECT_FLOAT_EQ(2.5f, v->StatusTextScaleOver[1]);
    EXPECT_FLOAT_EQ(15, v->StatusExtraWidth);
    EXPECT_FLOAT_EQ(238, v->StatusTextYOver);
    EXPECT_FLOAT_EQ(60, v->MenuButtonSize[0]);
    EXPECT_EQ(5, v->StatsRangePageSize);
    const float list[10] = {-2.7f, 0.3f, 8.6f, -34.8f, 0.45f, 0.8f, 0.5f, 0.4f, -0.2f, 2.15f};
    for (int i = 0; i < 10; i++)
        EXPECT_FLOAT_EQ(list[i], v->CountListValues[i]) << i;

    MWin* mwin = game->GetMWin();
    EXPECT_EQ(0, mwin->Settings().activate_collection_under_mouse);
    EXPECT_EQ(0, mwin->Settings().activate_window_under_mouse);
    // The height must show both in the settings and in the screen layout that the toolkit hands
    // out.
    EXPECT_FLOAT_EQ(20, mwin->Settings().layouts[0].default_button_height);
    EXPECT_FLOAT_EQ(20, mwin->GetScreenLayout(0)->default_button_height);
    EXPECT_EQ(0, mwin->Settings().choice_highlight);
}
