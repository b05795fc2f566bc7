// The entries of the choices with the longest names fit their segments whole,
// at the size the rest of the screen's texts are drawn, at 1280 x 800 full
// screen and in a window: a name wider than its segment is squeezed to fit.
// The whole program runs on the null renderer in a home of its own.
#include <gtest/gtest.h>

#include <string>

#include "CardsScreens.h"
#include "CribScreens.h"
#include "DeckGenPanels.h"
#include "DeckGenScreen.h"
#include "DisplayScreen.h"
#include "DrawnTexts.h"
#include "DecksManage.h"
#include "EngFont.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Sets.h"
#include "SetsEditScreen.h"
#include "SetsScreen.h"
#include "UserInfoRecords.h"

namespace
{
// Every entry of the choice: its name, at the button's own text size, with
// the margin on both sides inside its segment.
void ExpectEntriesFit(MWinButton* choice, const char* what)
{
    ASSERT_NE(choice, nullptr) << what;
    ASSERT_EQ(choice->GetType(), MWIN_BUTTON_CHOICE) << what;
    MWinWindow* window = choice->GetWindow();
    ASSERT_NE(window, nullptr);
    const float margin = choice->ChoiceTextInset() * window->GetMWin()->GetUIScale();
    ASSERT_GT(margin, 0) << what << ": the names run to the segments' edges";
    for (int i = 0; i < choice->PanelGetNumEntries(); i++)
    {
        const char* name = choice->ChoiceGetString(i);
        ASSERT_NE(name, nullptr);
        choice->PrepareFont();
        const float width = choice->GetFont()->GetStringWidth(name);
        const _Dimension segment = choice->ChoiceGetSegment(i);
        EXPECT_LE(width + 2 * margin, segment.w + 0.5f)
            << what << ": \"" << name << "\" " << width << " wide in a segment of " << segment.w;
        // Each segment lies inside the box, apart from the others.
        const _Dimension box = *choice->GetDrawnAreaP();
        EXPECT_GE(segment.x, box.x - 0.5f) << what << " " << i;
        EXPECT_LE(segment.x + segment.w, box.x + box.w + 0.5f) << what << " " << i;
        EXPECT_LE(segment.y + segment.h, box.y + box.h + 0.5f) << what << " " << i;
    }
}

class ChoiceEntriesFitTest : public ::testing::TestWithParam<int>
{
  protected:
    void Start()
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
    }
    void TearDown() override { program.Shutdown(); }

    TempProgramHome home;
    Program program;
    Game* game = nullptr;
};
} // namespace

TEST_P(ChoiceEntriesFitTest, TheBoardSetEditorsGradients)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    _BoardSet set = sets_built_in[4];
    ASSERT_TRUE(game->GetSets()->SaveSetToFile("Evening Felt", &set));
    _UserOptions* options = game->GetUserOptions();
    options->BoardSetSelection.DesktopSet = SETS_NUM_BUILT_IN;
    options->OptionsPage = 3;
    MainCC* menu = game->GetScreens()->GetMainCC();
    menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
    RunFrames(program, 2);
    SetsCC* page = game->GetScreens()->GetModulesScreens()->GetSetsCC();
    ASSERT_EQ(1, page->ButtonsCallback(page->Set(), nullptr));
    ASSERT_EQ(1, page->ButtonsCallback(page->GetButton(SetsCC::M_EDIT), nullptr));
    RunFrames(program, 5);
    SetsEditCC* editor = game->GetScreens()->GetModulesScreens()->GetSetsEditCC();
    ASSERT_NE(editor->Which(), nullptr);
    ExpectEntriesFit(editor->GetButton(SetsEditCC::M_GRADIENT), "Gradient");
    // The rows below the gradients keep clear of it.
    const _Dimension gradient = *editor->GetButton(SetsEditCC::M_GRADIENT)->GetDrawnAreaP();
    EXPECT_LE(gradient.y + gradient.h, editor->GetButton(SetsEditCC::M_COLOUR1)->GetDrawnAreaP()->y);
}

TEST_P(ChoiceEntriesFitTest, TheDeckEditorsCourtPips)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
    DecksRefreshDeckList(game);
    game->GetUserOptions()->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
    game->GetUserOptions()->DecksFlag2 = 4;
    game->GetScreens()->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
    RunFrames(program, 5);
    DeckGenCC* editor = game->GetScreens()->GetCardsScreens()->GetDeckGenCC();
    editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(8, MWIN_NOTIFY_ALWAYS);
    RunFrames(program, 5);
    MWinButton* pips = editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_PIPS);
    ExpectEntriesFit(pips, "CourtPips");
    ExpectEntriesFit(editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_JACKS), "Jacks");
    ASSERT_NE(pips, nullptr);
    const _Dimension box = *pips->GetDrawnAreaP();
    EXPECT_LE(box.y + box.h, editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_X)->GetDrawnAreaP()->y);
}

TEST_P(ChoiceEntriesFitTest, TheDisplayPagesCardAlignments)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    OptionsCC* options = game->GetScreens()->GetOptionsCC();
    options->SetupMenuTypes();
    game->GetUserOptions()->OptionsPage = (EngUInt8)options->GetMenuType(OPTIONS_PAGE_DISPLAY);
    MainCC* menu = game->GetScreens()->GetMainCC();
    menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
    RunFrames(program, 5);
    DisplayCC* page = game->GetScreens()->GetDisplayCC();
    ExpectEntriesFit(page->GetButton(DisplayCC::M_HAND_ALIGN), "HandAlign");
    ExpectEntriesFit(page->GetButton(DisplayCC::M_PLAY_ALIGN), "PlayAlign");
}

// The caption over the texture quality's choice is drawn whole between the
// list of sets above it and the choice below, which was drawn over its
// letters' tails.
TEST_P(ChoiceEntriesFitTest, TheBoardsPagesTextureQualityCaptionClearsItsNeighbours)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    game->GetUserOptions()->OptionsPage = 3; // the Boards page
    MainCC* menu = game->GetScreens()->GetMainCC();
    menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
    RunFrames(program, 5);
    SetsCC* page = game->GetScreens()->GetModulesScreens()->GetSetsCC();
    const _Dimension caption = *page->GetButton(SetsCC::M_TEX_QUAL_TEXT)->GetDrawnAreaP();
    const _Dimension above = *page->GetButton(SetsCC::M_SET)->GetDrawnAreaP();
    const _Dimension below = *page->GetButton(SetsCC::M_TEX_QUAL)->GetDrawnAreaP();
    ClearDrawnRecord();
    RunFrames(program, 1);
    int glyphs = 0;
    for (const DrawnQuad& q : DrawnLayoutQuads())
    {
        const float x = (q.left + q.right) / 2, y = (q.top + q.bottom) / 2;
        if (x < caption.x || x > caption.x + caption.w || y < caption.y || y > caption.y + caption.h) continue;
        if (q.right - q.left > 20) continue; // the caption's glyphs, not a backing
        glyphs++;
        EXPECT_LE(q.bottom, below.y + 0.5f) << "a glyph reaching into the choice below";
        EXPECT_GE(q.top, above.y + above.h - 0.5f) << "a glyph reaching into the list above";
    }
    EXPECT_GE(glyphs, 19); // "Board Texture Quality" less its blanks
}

INSTANTIATE_TEST_SUITE_P(FullScreenAndWindow, ChoiceEntriesFitTest, ::testing::Values(0, 1));
