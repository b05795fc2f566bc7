// The board set editor in the menus, drawn by the whole program on the OpenGL
// device (SDL's offscreen driver) and read back: the editor's rows beside the
// preview of a set on a table of green felt under a two-colour gradient.
// Saved as PNG when CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "CribScreens.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "MWin.h"
#include "MWinColour.h"
#include "MWinScrollbar.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "OpenGLProgramStart.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "Sets.h"
#include "SetsEditScreen.h"
#include "SetsScreen.h"
#include "ThumbDrag.h"
#include "UserInfoRecords.h"

namespace
{
// The mean red, green and blue of a rectangle.
double MeanLevel(const Frame& frame, const _EngViewport& area)
{
    return Brightness(frame, area.x + area.width / 4, area.y + area.height / 4, area.width / 2, area.height / 2);
}
} // namespace

TEST(BoardSetEditorScreenshotTest, TheEditorShowsItsRowsBesideThePreviewOfTheSet)
{
    const std::string home_dir = MakeTempHome("/tmp/board_editor_shot_XXXXXX");
    ASSERT_FALSE(home_dir.empty());
    ASSERT_EQ(0, mkdir((home_dir + "/Documents").c_str(), 0700));
    Frame frame, dragged, released;
    bool closed_page = false;
    int close_errors = -1;
    std::string close_records;
    _EngViewport preview = {};
    {
        ProgramHome home(home_dir);
        PrepareOpenGLProgram();
        setenv("USER", "Anna", 1);
        Program program;
        Game* game = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(program, &game, 2));
        // A set of the player's own: green felt under a gradient between a warm
        // gold and a deep green.
        _BoardSet set = sets_built_in[4];
        set.table_gradient_type = 2;
        set.table_col_1[0] = 0.95f, set.table_col_1[1] = 0.85f, set.table_col_1[2] = 0.55f;
        set.table_col_2[0] = 0.25f, set.table_col_2[1] = 0.55f, set.table_col_2[2] = 0.35f;
        set.bg_gradient_type = 2;
        set.bg_col_1[0] = 0.10f, set.bg_col_1[1] = 0.16f, set.bg_col_1[2] = 0.14f;
        set.bg_col_2[0] = 0.02f, set.bg_col_2[1] = 0.05f, set.bg_col_2[2] = 0.04f;
        ASSERT_TRUE(game->GetSets()->SaveSetToFile("Evening Felt", &set));
        _UserOptions* options = game->GetUserOptions();
        options->BoardSetSelection.DesktopSet = SETS_NUM_BUILT_IN;
        options->BoardSetSelection.EditPart = 1;
        options->OptionsPage = 3;
        MainCC* menu = game->GetScreens()->GetMainCC();
        menu->ButtonsCallback(menu->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, game->GetScreens()->GetCurrentScreen());
        SetsCC* page = game->GetScreens()->GetModulesScreens()->GetSetsCC();
        // The set is chosen in the list, as a player does, which builds its table;
        // the number alone only names it.
        ASSERT_EQ(1, page->ButtonsCallback(page->Set(), nullptr));
        ASSERT_EQ(1, page->ButtonsCallback(page->GetButton(SetsCC::M_EDIT), nullptr));
        SetsEditCC* editor = game->GetScreens()->GetModulesScreens()->GetSetsEditCC();
        ASSERT_NE(nullptr, editor->Which());
        RunFrames(program, 30);
        preview = page->GetPreviewViewport();
        frame = Grab("board_set_editor");
        // The brightness of colour 1 dragged down: the table darkens while the
        // slider is still held, and stays so once it is let go.
        MWin* mwin = game->GetMWin();
        MWinButton* control = editor->GetButton(SetsEditCC::M_COLOUR1);
        ASSERT_NE(nullptr, control);
        ASSERT_EQ(MWIN_BUTTON_COLOUR, control->GetType());
        MWinHorzScrollbar* brightness = static_cast<MWinColour*>(control)->GetScrollbar(2);
        ASSERT_NO_FATAL_FAILURE(
            DragThumb(program, mwin, brightness, -120, "board_set_editor_colour_dragged", &dragged, 3));
        released = Grab("board_set_editor_colour_released");

        // Its Close clicked: the Boards page comes back, and none of the
        // editor's buttons leaves an error behind as it goes.
        MWinButton* close = editor->GetButton(SetsEditCC::M_CLOSE);
        ASSERT_NE(nullptr, close);
        const _Dimension area = *close->GetDrawnAreaP();
        const int errors_before = EngLogErrorCount();
        PointerTo(mwin, area.x + area.w / 2, area.y + area.h / 2);
        RunFrames(program, 1);
        mwin->HandleInput(2, 0, 1);
        mwin->HandleInput(2, 0, 0);
        RunFrames(program, 5);
        closed_page = page->Set() != nullptr && editor->Which() == nullptr;
        close_errors = EngLogErrorCount() - errors_before;
        close_records = EngLogErrorRecords();
        program.Shutdown();
    }
    EndOpenGLProgram();
    EXPECT_EQ(RemoveTempHome(home_dir), 0);

    ASSERT_GT(preview.width, 200);
    // The preview holds a picture: the board on its table.
    EXPECT_GT(Spread(frame, preview.x + preview.width / 4, preview.y + preview.height / 4, preview.width / 2,
                     preview.height / 2),
              40.0);
    // The table is the set's own felt, green through its gradient, not the
    // table of the set shown before.
    double red = 0, green = 0;
    for (int y = preview.y + preview.height / 4; y < preview.y + preview.height * 3 / 4; y++)
        for (int x = preview.x + preview.width / 4; x < preview.x + preview.width * 3 / 4; x++)
        {
            red += frame[(y * 640 + x) * 4];
            green += frame[(y * 640 + x) * 4 + 1];
        }
    EXPECT_GT(green, red * 1.3);
    EXPECT_LT(MeanLevel(dragged, preview), MeanLevel(frame, preview) - 10.0);
    EXPECT_LT(MeanLevel(released, preview), MeanLevel(frame, preview) - 10.0);
    // The editor's rows carry their texts on the left.
    EXPECT_GT(Spread(frame, 40, 100, 250, 250), 20.0);
    EXPECT_TRUE(closed_page);
    EXPECT_EQ(close_errors, 0) << close_records;
}
