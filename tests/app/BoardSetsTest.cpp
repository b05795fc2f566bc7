// The board sets page inside the whole program on the null device, with a
// home of its own: choosing, creating and deleting sets, the texture quality,
// the preview frame and its picture, and the page over the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "CribScreens.h"
#include "ImageFixtures.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngTexture.h"
#include "Game.h"
#include "GameMenu.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainMenuStart.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Resolution.h"
#include "Sets.h"
#include "SetsEditScreen.h"
#include "SetsScreen.h"
#include "UserInfoRecords.h"

namespace
{
// Written to OptionsPage before the options screen is opened. Open then relies on the board sets
// page being built, which it checks through a non-null page->Set().
const int k_boards_page = 3;

// Each test gets a running Program in a fresh temporary home, stopped at the main menu. The
// fixture owns the home and the program; the raw pointers are borrowed from the running game and
// must not be used after TearDown destroys the program. Tests act by calling button callbacks
// directly, then run frames where a screen change has to take effect.
class BoardSetsTest : public ::testing::Test
{
  protected:
    // The order matters: the home exists before the preference folder is made fresh and the
    // Program is built, so what the program writes lands in this test's own folder. TearDown
    // releases things in the opposite order.
    void SetUp() override
    {
        // mkdtemp replaces the X letters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/board_sets_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_dir = pattern;
        ASSERT_EQ(0, mkdir((home_dir + "/Documents").c_str(), 0700));
        home = std::make_unique<ProgramHome>(home_dir);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        // A fatal failure inside a called function ends only that function. The wrapper ends SetUp
        // as well, before the lines below would dereference a null game.
        ASSERT_NO_FATAL_FAILURE(StartToMainMenu(*program, &game, 1));
        mwin = game->GetMWin();
        screens = game->GetScreens();
        options = game->GetUserOptions();
        page = screens->GetModulesScreens()->GetSetsCC();
        editor = screens->GetModulesScreens()->GetSetsEditCC();
        sets = game->GetSets();
    }
    void TearDown() override
    {
        // The program is shut down while it still exists, then destroyed, and only then are the
        // module states reset. The home object goes after that and the directory last, so nothing
        // is still using the files when they are removed.
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        home.reset();
        EXPECT_EQ(system(("rm -rf '" + home_dir + "'").c_str()), 0);
    }
    // Opens the Boards page by one of two routes. From the main menu it presses Options as a
    // player does; with table set it ends the current screen, switches the game to table mode and
    // starts the options screen directly. OptionsPage has to be set first in both cases, since it
    // selects the page that is built.
    void Open(bool table = false)
    {
        options->OptionsPage = k_boards_page;
        if (table)
        {
            screens->End(1);
            game->SetScreenMode(GAME_MODE_TABLE);
            screens->StartScreen(CRIB_SCREEN_OPTIONS, 1);
        }
        else
            screens->GetMainCC()->ButtonsCallback(screens->GetMainCC()->GetButton(MAIN_OPTIONS), nullptr);
        RunFrames(*program, 2);
        ASSERT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());
        ASSERT_NE(nullptr, page->Set());
    }
    // Goes back out of the options screen and runs the frames for the change, after which Open can
    // be called again in the same test.
    void Leave()
    {
        screens->GetOptionsCC()->BackCB(1);
        RunFrames(*program, 2);
    }
    // A set file of the player's own, as the program writes them.
    void MakeSet(const char* name, int bg_type = 0, float r = 0.2f, float g = 0.4f, float b = 0.6f)
    {
        // Works on a copy of the first built-in set, so each field not given here holds a usable
        // value and the built-in table itself stays unchanged.
        _BoardSet set = sets_built_in[0];
        set.bg_type = bg_type;
        set.bg_col_1[0] = r;
        set.bg_col_1[1] = g;
        set.bg_col_1[2] = b;
        ASSERT_TRUE(sets->SaveSetToFile(name, &set));
    }
    // Builds the path where a set of this name is stored. The directory comes from Sets itself, so
    // the tests follow the program's own choice of folder.
    std::string SetPath(const char* name)
    {
        const char* dir = sets->GetDirOrFileNameDesktop(nullptr, false, 1);
        std::string path = dir ? dir : "";
        // The directory may come with backslashes; stat and ifstream need forward slashes on this
        // platform.
        for (char& c : path)
            if (c == '\\') c = '/';
        return path + "/" + name + ".brd";
    }
    bool FileExists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    MWinButton* Button(int member) { return page->GetButton(member); }
    // Gives an empty string when there is no popup, no window or no MSG button, so a test that
    // expects a message fails on the comparison instead of on a null pointer.
    std::string PopupMessage()
    {
        MWinWindow* window = mwin->IsPopupOn() ? mwin->PopupGetWindow() : nullptr;
        MWinButton* message = window ? window->GetButtonFromID("MSG", 0) : nullptr;
        return message ? message->GetTextP() : "";
    }
    // The player asks for a new set and types its name, then OK.
    void CreateNamed(const std::string& name)
    {
        // The callback opens the name popup, whose TEXTEDIT button takes the typed characters. A
        // refused name leaves a second popup holding the message, which PopupMessage then reads.
        ASSERT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_CREATE), nullptr));
        ASSERT_TRUE(mwin->IsPopupOn());
        MWinButton* edit = mwin->PopupGetWindow()->GetButtonFromID("TEXTEDIT", 0);
        ASSERT_NE(nullptr, edit);
        // Typed one key at a time, so the entry's own length limit applies. The cast keeps bytes
        // above 127 from turning into negative key codes.
        for (char c : name)
            edit->HandleKeyDownUChar((unsigned char)c);
        // The answer 1 stands for OK; the deletion test uses 0 for Cancel.
        mwin->PopupFinish(1);
    }

    std::string home_dir;
    std::unique_ptr<ProgramHome> home;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    CribScreens* screens = nullptr;
    _UserOptions* options = nullptr;
    SetsCC* page = nullptr;
    SetsEditCC* editor = nullptr;
    Sets* sets = nullptr;
};
} // namespace

TEST_F(BoardSetsTest, OnlyThePlayersOwnSetsCanBeEditedAndTheListHasRoomForFifty)
{
    // No set has this number while the home holds no set files, so opening the page must put the
    // choice back to 0.
    options->BoardSetSelection.DesktopSet = 60;
    Open();
    EXPECT_EQ(0, options->BoardSetSelection.DesktopSet);
    EXPECT_EQ(9, page->Set()->PanelGetNumEntries());
    EXPECT_EQ(9, page->Set()->PanelGetNumPerPage());
    EXPECT_STREQ("Wood & Velvet 1", sets_built_in[0].table_std_tex);
    EXPECT_FALSE(Button(SetsCC::M_EDIT)->IsActive());
    EXPECT_FALSE(Button(SetsCC::M_DELETE)->IsActive());
    EXPECT_TRUE(Button(SetsCC::M_CREATE)->IsActive());
    Leave();

    char name[16];
    // Fills every free place with a set file. The two-digit numbers make the order by name the
    // same as the order by number.
    for (int n = 0; n < SETS_MAX - SETS_NUM_BUILT_IN; n++)
    {
        snprintf(name, sizeof name, "Board %02d", n);
        MakeSet(name);
    }
    options->BoardSetSelection.DesktopSet = 20;
    Open();
    EXPECT_EQ(SETS_MAX, page->Set()->PanelGetNumEntries());
    EXPECT_EQ(10, page->Set()->PanelGetNumPerPage());
    // The built-in sets take entries 0 to 8, so entry 20 is the player's set number 20 - 9 = 11.
    EXPECT_STREQ("Board 11", page->Set()->PanelGetEntryString(20));
    // The chosen set is in the middle of the page.
    int first = -1, end = -1;
    ASSERT_TRUE(page->Set()->PanelGetDisplayedRange(&first, &end));
    // With 10 entries to a page and entry 20 chosen, the page starts at 20 - 10 / 2 = 15.
    EXPECT_EQ(15, first);
    EXPECT_TRUE(Button(SetsCC::M_EDIT)->IsActive());
    EXPECT_TRUE(Button(SetsCC::M_DELETE)->IsActive());
    EXPECT_FALSE(Button(SetsCC::M_CREATE)->IsActive());
    // Called past the inactive button on purpose: the callback checks the limit itself and answers
    // with a message, so the rule does not rest on the button's state alone.
    EXPECT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_CREATE), nullptr));
    EXPECT_NE(std::string::npos, PopupMessage().find("no room")) << PopupMessage();
}

TEST_F(BoardSetsTest, ANewSetNeedsAGoodNameAndOpensInTheEditorOnItsTable)
{
    // One set of the player's own beside the nine built-in ones, hence the count of 10 that every
    // refused name must leave as it is.
    MakeSet("Taken");
    Open();
    // The file column names a set file that must not have been left behind. It is null where there
    // is no such check; for "Taken" the file exists already and would make the check fail.
    const struct
    {
        const char* name;
        const char* message;
        const char* file;
    } refused[] = {{"", "Invalid new board name", nullptr},
                   {" x", "Invalid new board name", nullptr},
                   {"a/b", "Error creating new board.\n\nSee log file for more details.", "a"},
                   {"..", "Error creating new board.\n\nSee log file for more details.", ".."},
                   {"Taken", "This board already exists.\n\nChoose another name.", nullptr}};
    for (const auto& c : refused)
    {
        CreateNamed(c.name);
        EXPECT_EQ(c.message, PopupMessage()) << c.name;
        if (c.file)
        {
            EXPECT_FALSE(FileExists(SetPath(c.file))) << c.name;
        }
        // The message has to go before the next round, which opens the name popup again.
        mwin->PopupTurnOff();
        EXPECT_EQ(10, sets->GetNumSets()) << c.name;
    }
    // The entry stops at 63 characters.
    CreateNamed(std::string(70, 'z'));
    // Of the 70 characters typed, the last 7 are dropped, and the set is created under the
    // shortened name.
    EXPECT_EQ(std::string(63, 'z'), page->GetNewName());
    mwin->PopupTurnOff();
    EXPECT_TRUE(FileExists(SetPath(std::string(63, 'z').c_str())));
    // That set was made and opened in the editor: back to the page for the next.
    screens->GetOptionsCC()->TypeCB(nullptr);

    // Set to the other part first, so that finding 1 below proves that creating a set switches the
    // editor to the table.
    options->BoardSetSelection.EditPart = 0;
    CreateNamed("My Board");
    EXPECT_FALSE(mwin->IsPopupOn()) << PopupMessage();
    EXPECT_TRUE(FileExists(SetPath("My Board")));
    EXPECT_EQ(sets->FindSetByName("My Board"), options->BoardSetSelection.DesktopSet);
    EXPECT_GE(options->BoardSetSelection.DesktopSet, SETS_NUM_BUILT_IN);
    // The new set has the table shape of the first built-in set.
    EXPECT_EQ(sets_built_in[0].table_shape, sets->GetCurrentSet()->table_shape);
    EXPECT_EQ(1, options->BoardSetSelection.EditPart);
    // The editor's rows took the page's place in the options window.
    MWinWindow* window = screens->GetOptionsCC()->GetWindow();
    // Page and editor share the options window, and whichever is not shown has no buttons:
    // page->Set() is null while the editor is up, and editor->Which() is null while the page is.
    EXPECT_EQ(nullptr, page->Set());
    EXPECT_NE(nullptr, window->GetButtonFromID("Which", 0));
    EXPECT_EQ(nullptr, window->GetButtonFromID("Set", 0));
    EXPECT_EQ(editor->Which(), window->GetButtonFromID("Which", 0));
    EXPECT_EQ(1, editor->Which()->ChoiceGetSel());
}

TEST_F(BoardSetsTest, DeleteAsksFirstAndCancelKeepsTheSet)
{
    MakeSet("Old");
    options->BoardSetSelection.DesktopSet = SETS_NUM_BUILT_IN;
    Open();
    ASSERT_STREQ("Old", sets->GetSetName(SETS_NUM_BUILT_IN));
    // Cancel comes first, so the same file serves both rounds: it must survive answer 0 and be
    // gone after answer 1.
    for (char answer : {0, 1})
    {
        ASSERT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_DELETE), nullptr));
        ASSERT_TRUE(mwin->IsPopupOn());
        mwin->PopupFinish(answer);
        RunFrames(*program, 1);
        EXPECT_EQ(answer == 0, FileExists(SetPath("Old"))) << (int)answer;
    }
    EXPECT_EQ(SETS_NUM_BUILT_IN, sets->GetNumSets());
    EXPECT_EQ(SETS_NUM_BUILT_IN, page->Set()->PanelGetNumEntries());
    EXPECT_FALSE(Button(SetsCC::M_DELETE)->IsActive());
    // The test leaves open which set is chosen after a deletion. It has to be a built-in one, and
    // the current set must match that number.
    const EngInt16 chosen = options->BoardSetSelection.DesktopSet;
    ASSERT_TRUE(chosen >= 0 && chosen < SETS_NUM_BUILT_IN);
    EXPECT_EQ(sets_built_in[chosen].table_shape, sets->GetCurrentSet()->table_shape);
    // A built-in set is never offered for deletion.
    EXPECT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_DELETE), nullptr));
    EXPECT_FALSE(mwin->IsPopupOn());
}

TEST_F(BoardSetsTest, ThePreviewShowsThePlainColourOrTheTextureBehindTheBoard)
{
    MakeSet("Plain", 0, 0.2f, 0.4f, 0.6f);
    options->BoardSetSelection.DesktopSet = SETS_NUM_BUILT_IN;
    Open();
    // The frame in which the preview is drawn. For a plain colour its backdrop is the swatch, a
    // small texture filled with that colour; for a textured set it is the set's own background
    // texture.
    MWinButton* frame = page->RenderBg();
    ASSERT_TRUE(frame->IsShown());
    EngTexture* swatch = page->GetSwatch();
    ASSERT_TRUE(swatch->IsCreated());
    EXPECT_EQ(SETS_SWATCH_SIZE, swatch->GetWidth());
    _EngTextureGetPixelDataInfo pixels{};
    ASSERT_TRUE(swatch->PrepareToGetPixelData(&pixels));
    unsigned char r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(swatch->GetPixelData(&pixels, 128, 128, &r, &g, &b, &a));
    swatch->DoneWithPixelData(&pixels);
    // The colour 0.2, 0.4, 0.6 becomes 51, 102, 153 in bytes. The margin of 1.5 allows for
    // rounding either way.
    EXPECT_NEAR(0.2 * 255, r, 1.5);
    EXPECT_NEAR(0.4 * 255, g, 1.5);
    EXPECT_NEAR(0.6 * 255, b, 1.5);
    EXPECT_EQ(255, a);

    // A textured background: the frame shows the set's own picture.
    Button(SetsCC::M_SET)->PanelSetPos(2, MWIN_NOTIFY_ALWAYS, 0);
    EXPECT_EQ(2, options->BoardSetSelection.DesktopSet);
    ASSERT_TRUE(sets->GetBackgroundTexture()->IsCreated());
    // The same texture object, not a copy, so the frame depends on the set's background staying
    // loaded.
    EXPECT_EQ(sets->GetBackgroundTexture(), frame->PictureGetTexture());
    {
        _EngTextureGetPixelDataInfo px{};
        ASSERT_TRUE(sets->GetBackgroundTexture()->PrepareToGetPixelData(&px));
        unsigned char r = 0, g = 0, b = 0, a = 0;
        sets->GetBackgroundTexture()->GetPixelData(&px, 100, 100, &r, &g, &b, &a);
        sets->GetBackgroundTexture()->DoneWithPixelData(&px);
        // Opaque, so that the frame shows it.
        EXPECT_EQ(255, a);
    }

    // The board alone in the frame, through the previews' camera.
    const _EngViewport& v = page->GetPreviewViewport();
    const _Dimension* d = frame->GetDrawnAreaP();
    // The picture sits 4 pixels inside the frame on each side: the left edge moves by 4 and the
    // height loses 8, so a frame 200 high leaves 192.
    EXPECT_EQ((int)(d->x + 4), v.x);
    EXPECT_EQ((int)(d->h - 8), v.height);
    // Clears what earlier frames recorded, so that the calls examined below belong to this one
    // render.
    PlatNullRenderGetRecord()->calls.clear();
    // Lighting is on before the draw, so the single SetLighting 0 counted below shows that the
    // preview turns it off itself.
    eng_main_device->TurnOnLighting();
    screens->GetOptionsCC()->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
    const std::vector<std::string>& calls = PlatNullRenderGetRecord()->calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("SetViewport " + std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.width) + " " +
                  std::to_string(v.height),
              calls.front());
    // The last call puts the full screen's viewport back. Without it, whatever is drawn next would
    // be squeezed into the preview frame.
    EXPECT_EQ("SetViewport 0 0 640 480", calls.back());
    EXPECT_EQ(1, PlatNullRenderCountCalls("SetLighting 0"));
    EXPECT_GT(PlatNullRenderCountCalls("DrawPrimitive"), 0);
    Leave();

    // Over the table the frame is hidden and nothing is drawn into it.
    Open(true);
    EXPECT_FALSE(page->RenderBg()->IsShown());
    PlatNullRenderGetRecord()->calls.clear();
    screens->GetOptionsCC()->RenderCB(MWIN_RENDER_BEFORE_POPUPS);
    EXPECT_EQ(0, PlatNullRenderCountCalls("SetViewport"));
    EXPECT_EQ(0, PlatNullRenderCountCalls("DrawPrimitive"));
}

TEST_F(BoardSetsTest, TheQualityReloadsTheSetAndIsWrittenWithTheDisplaySettings)
{
    Open();
    MWinButton* quality = Button(SetsCC::M_TEX_QUAL);
    ASSERT_EQ(3, quality->PanelGetNumEntries());
    EXPECT_STREQ("High", quality->PanelGetEntryString(2));
    // Entry 2 is "High". Notifying makes the page's callback run, which stores the setting and
    // reloads the set at once, as the 2048 wide table texture shows.
    quality->ChoiceSetSel(2, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(2, ResolutionGetSettings()->BoardTextures);
    EXPECT_EQ(2, sets->GetTextureQuality());
    EXPECT_EQ(2048, sets->GetTableTexture()->GetWidth());
    // Leaving the page rewrites the display settings with it (their file
    // keeps the quality at byte 76, which the settings' own tests read).
    const size_t calls = std::string(ResolutionGetCallsForTests()).size();
    Leave();
    // The search starts at the length the log had before leaving, so a Save recorded earlier
    // cannot satisfy it.
    EXPECT_NE(std::string::npos, std::string(ResolutionGetCallsForTests()).find("Save", calls));
    EXPECT_EQ(2, ResolutionGetSettings()->BoardTextures);

    // At the table the game's own keys still change the set.
    game->SetScreenMode(GAME_MODE_TABLE);
    // Changes the set through the game menu, with the options page closed. Number 4 is the
    // built-in set whose table is "Green Felt".
    game->GetGameMenu()->BoardsCB(4);
    EXPECT_EQ(4, options->BoardSetSelection.DesktopSet);
    EXPECT_STREQ("Green Felt", sets->GetCurrentSet()->table_std_tex);
}

namespace
{
// The editor on a set of the player's own, inside the options window.
class BoardSetEditorTest : public BoardSetsTest
{
  protected:
    // Saves one set, chooses it and opens the editor on the given part: 0 is the background, 1 the
    // table. In an empty home the first set of the player's own gets the number SETS_NUM_BUILT_IN.
    void OpenEditor(int part)
    {
        MakeSet("Mine");
        options->BoardSetSelection.DesktopSet = SETS_NUM_BUILT_IN;
        options->BoardSetSelection.EditPart = (EngUInt8)part;
        Open();
        ASSERT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_EDIT), nullptr));
        ASSERT_NE(nullptr, editor->Which());
        // Points at the live set and is no copy: what a test writes here the editor sees, and what
        // the editor's buttons write is read back here.
        set = sets->GetCurrentSet();
    }
    MWinButton* Ed(int member) { return editor->GetButton(member); }
    // Active and shown, as a letter each: A active, I inactive, H hidden.
    std::string State(int member)
    {
        MWinButton* b = Ed(member);
        // Hidden is tested first, so a hidden button reads H whether or not it is active.
        return !b->IsShown() ? "H" : b->IsActive() ? "A" : "I";
    }
    _BoardSet* set = nullptr;
};
} // namespace

TEST_F(BoardSetEditorTest, EachPartTypeAndGradientOffersOnlyWhatApplies)
{
    OpenEditor(0);
    typedef SetsEditCC E;
    // Each row sets a part, its type and its gradient, then gives the expected state of ten
    // buttons. For background, type 1, gradient 1, "AIHHAIAAII" means that the first colour can be
    // set but not the second, Browse and the file name are hidden, the texture list, gradient and
    // tiling can be used, and shape, extra width and lighting stay inactive because they belong to
    // the table.
    const struct
    {
        int part, type, gradient;
        const char* states; // Colour1 Colour2 Browse Filename Textures Shape Gradient XTiling ExtraWidth Lit
    } cases[] = {
        {0, 0, 3, "AIHHIIIIII"}, {0, 1, 0, "IIHHAIAAII"}, {0, 1, 1, "AIHHAIAAII"}, {0, 1, 5, "AAHHAIAAII"},
        {0, 2, 7, "AAAAHIAAII"}, {1, 0, 4, "IIHHIIIIAA"}, {1, 1, 1, "AIHHAAAAAA"}, {1, 2, 2, "AAAAHAAAAA"},
    };
    // Must stay in the order of the letters in the states strings, as the two are matched by
    // position.
    const int members[] = {E::M_COLOUR1, E::M_COLOUR2,  E::M_BROWSE,   E::M_FILENAME,    E::M_TEXTURES,
                           E::M_SHAPE,   E::M_GRADIENT, E::M_X_TILING, E::M_EXTRA_WIDTH, E::M_LIT};
    for (const auto& c : cases)
    {
        options->BoardSetSelection.EditPart = (EngUInt8)c.part;
        (c.part == 0 ? set->bg_type : set->table_type) = c.type;
        (c.part == 0 ? set->bg_gradient_type : set->table_gradient_type) = c.gradient;
        // The fields were changed behind the editor's back, so it has to be told to work out the
        // button states again.
        editor->UpdateButtons();
        std::string states;
        for (int m : members)
            states += State(m);
        EXPECT_EQ(c.states, states) << c.part << " " << c.type << " " << c.gradient;
    }
    // Values a set file may hold outside the choices are taken back into them.
    set->table_shape = 40;
    set->bg_tiling[1] = -3;
    // Both 40 and -3 lie outside the choices and become 0. The correction is made in the set
    // itself, not just in what the buttons show.
    editor->UpdateButtons();
    EXPECT_EQ(0, set->table_shape);
    EXPECT_EQ(0, set->bg_tiling[1]);
}

TEST_F(BoardSetEditorTest, SwitchingThePartRebindsWithoutChangingAValue)
{
    OpenEditor(0);
    // The two parts get different values in each shared field, so a button still bound to the
    // wrong part shows up as a wrong selection.
    set->bg_type = 1;
    set->bg_gradient_type = 2;
    set->bg_tiling[0] = 3;
    set->table_type = 2;
    set->table_gradient_type = 6;
    set->table_tiling[0] = 1;
    set->table_extra_size[0] = 0.5f;
    const _BoardSet before = *set;
    // Starts with the part already chosen, then switches in both directions, so choosing the same
    // part again is covered too.
    for (int part : {0, 1, 0, 1})
    {
        Ed(SetsEditCC::M_WHICH)->ChoiceSetSel(part, MWIN_NOTIFY_ALWAYS);
        EXPECT_EQ(part, options->BoardSetSelection.EditPart);
        // Compares the whole set. Binding a button to another field must load that field's value
        // and not write the button's old one into it.
        EXPECT_EQ(0, memcmp(&before, set, sizeof before)) << part;
        EXPECT_EQ(part == 0 ? 1 : 2, Ed(SetsEditCC::M_TYPE)->ChoiceGetSel());
        EXPECT_EQ(part == 0 ? 2 : 6, Ed(SetsEditCC::M_GRADIENT)->ChoiceGetSel());
        EXPECT_EQ(part == 0 ? 3 : 1, Ed(SetsEditCC::M_X_TILING)->ChoiceGetSel());
    }
    // Bound: a choice now writes the table's field.
    Ed(SetsEditCC::M_GRADIENT)->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
    // The loop ended on part 1, so the choice goes to the table's gradient, while the background
    // keeps its 2.
    EXPECT_EQ(1, set->table_gradient_type);
    EXPECT_EQ(2, set->bg_gradient_type);
    Ed(SetsEditCC::M_LIT)->ChoiceSetSel(0, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(0, set->table_lit);
}

TEST_F(BoardSetEditorTest, TheFileNameShowsWhatFits)
{
    OpenEditor(0);
    MWinButton* name = Ed(SetsEditCC::M_FILENAME);
    // The shown name starts after the last slash or backslash. A name of 14 characters is shown
    // whole; a longer one becomes three dots and its last 11 characters, again 14 in all.
    const struct
    {
        const char* path;
        const char* shown;
    } cases[] = {{"", ""},
                 {"abcdefghij.png", "abcdefghij.png"},
                 {"photos/boards/Felt.jpg", "Felt.jpg"},
                 {"C:\\pictures\\old\\Wood.bmp", "Wood.bmp"},
                 {"/home/anna/a_very_long_picture_name.png", "...re_name.png"}};
    for (const auto& c : cases)
    {
        editor->SetFilenameText(name, c.path);
        // A button without text may return null, which counts as empty here.
        EXPECT_STREQ(c.shown, name->GetTextP() ? name->GetTextP() : "") << c.path;
    }
    // A missing button must be tolerated.
    editor->SetFilenameText(nullptr, "x");
}

TEST_F(BoardSetEditorTest, AChosenPictureIsKeptSavedAndShownAndCancelChangesNothing)
{
    // Opened on the table part, so Browse awaits a picture for the table and not for the
    // background.
    OpenEditor(1);
    set->table_type = 2;
    editor->UpdateButtons();
    const _BoardSet before = *set;
    // Cancel: nothing awaited any more, nothing changed.
    ASSERT_EQ(1, editor->ButtonsCallback(Ed(SetsEditCC::M_BROWSE), nullptr));
    EXPECT_TRUE(editor->IsAwaitingTable());
    EXPECT_TRUE(editor->IsChooserOpen());
    // A null path with 0 is the chooser's Cancel. It has to clear the awaiting state, or a later
    // pick could be taken for this request.
    editor->FileChooserDoneCB(nullptr, 0);
    EXPECT_FALSE(editor->IsAwaitingTable());
    EXPECT_FALSE(editor->IsAwaitingBackground());
    EXPECT_EQ(0, memcmp(&before, set, sizeof before));
    // The editor is back in the options window.
    ASSERT_NE(nullptr, editor->Which());

    // A picture: its path goes into the table's field and the set's file.
    const std::string picture = "Data/Boards/Wood1.jpg";
    // Browse comes first because it records which part awaits the picture, and that decides which
    // field receives the path. The next two calls stand in for the pick in the chooser and for
    // what follows it.
    ASSERT_EQ(1, editor->ButtonsCallback(Ed(SetsEditCC::M_BROWSE), nullptr));
    ASSERT_TRUE(editor->UpdateBoardOrTableFromChoosenFile(picture.c_str()));
    editor->AfterFileChosen();
    EXPECT_EQ(picture, set->table_filename);
    EXPECT_STREQ("Wood1.jpg", editor->GetButton(SetsEditCC::M_FILENAME)->GetTextP());
    EXPECT_FALSE(editor->IsAwaitingTable());
    // Read without closing the editor: choosing a picture already writes the set's file.
    std::ifstream file(SetPath("Mine"));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("TABLE_FILENAME: " + picture)) << text;
    // An empty pick is refused.
    DebugResetForTests();
    // The log was reset just before, so exactly one error must come from the refused pick.
    EXPECT_FALSE(editor->UpdateBoardOrTableFromChoosenFile(""));
    EXPECT_EQ(1, EngLogErrorCount());
}

TEST_F(BoardSetEditorTest, AGifKeepsItsClearColourAndARefusedPictureKeepsTheTableShown)
{
    OpenEditor(1);
    set->table_type = 2;
    editor->UpdateButtons();
    // A picture the loader cannot read: cut off inside its pixels.
    std::vector<uint8_t> indices(16 * 16);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = (uint8_t)(i % 3);
    const Bytes gif = MakeGif(16, 16, indices, {0xC08040, 0x2060A0, 0xFFFFFF}, 2);
    const std::string good = home_dir + "/Documents/Clear.gif", broken = home_dir + "/Documents/Broken.gif";
    ASSERT_TRUE(WriteBytes(good, gif));
    // Dropping the last 8 bytes leaves the header and palette whole, so the file still looks like
    // a GIF until its pixels are decoded.
    ASSERT_TRUE(WriteBytes(broken, Bytes(gif.begin(), gif.end() - 8)));
    // One complete pick: Browse to await the table's picture, the path handed over, then the step
    // that loads and shows it.
    auto choose = [&](const std::string& path)
    {
        ASSERT_EQ(1, editor->ButtonsCallback(Ed(SetsEditCC::M_BROWSE), nullptr));
        ASSERT_TRUE(editor->UpdateBoardOrTableFromChoosenFile(path.c_str()));
        editor->AfterFileChosen();
    };
    // Describes the textures now on the device by the checksums of their contents. Their keys are
    // left out and the sums sorted, so reloading the same pictures under other keys still compares
    // equal.
    auto live_pictures = []
    {
        std::vector<EngUInt32> sums;
        for (const auto& texture : PlatNullRenderGetRecord()->texture_sums)
            sums.push_back(texture.second);
        std::sort(sums.begin(), sums.end());
        return sums;
    };
    const auto before = live_pictures();
    DebugResetForTests();
    choose(good);
    EXPECT_FALSE(EngLogHasError("Could not load")) << EngLogErrorRecords();
    const auto shown = live_pictures();
    // The good picture must change what is on the device; otherwise the equality after the broken
    // one would prove nothing.
    EXPECT_NE(before, shown);
    choose(broken);
    EXPECT_TRUE(EngLogHasError("Could not load")) << EngLogErrorRecords();
    // The failed load leaves the earlier table on the device, though the set already names the
    // broken file.
    EXPECT_EQ(shown, live_pictures());
    EXPECT_EQ(broken, set->table_filename);
}

TEST_F(BoardSetEditorTest, CloseSavesTheSetAndBringsBackTheBoardsPage)
{
    OpenEditor(0);
    // 0.75 is exact in binary, so the text written for it begins with these digits. The search
    // below accepts further zeros after them.
    set->bg_col_1[0] = 0.75f;
    // Without a record: saved, the backgrounds placed again, nothing rebuilt.
    editor->CloseCB(nullptr);
    // Called directly, CloseCB takes the editor's rows away without building the Boards page, so
    // neither of the two has buttons.
    EXPECT_EQ(nullptr, editor->Which());
    EXPECT_EQ(nullptr, page->Set());
    std::ifstream saved(SetPath("Mine"));
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, text.find("BG_COL_1: 0.75")) << text;
    EXPECT_EQ((EngUInt32)CRIB_SCREEN_OPTIONS, screens->GetCurrentScreen());

    // Close: the Boards page again with the edited set chosen.
    screens->GetOptionsCC()->TypeCB(nullptr);
    ASSERT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_EDIT), nullptr));
    _MWinButtonCallbackInfo click{};
    // Goes through the options screen's callback, since the editor's rows sit in its window here.
    // That way the Boards page is built again after the editor closes.
    ASSERT_EQ(1, screens->GetOptionsCC()->ButtonsCallback(Ed(SetsEditCC::M_CLOSE), &click));
    ASSERT_NE(nullptr, page->Set());
    EXPECT_EQ(nullptr, editor->Which());
    // The edited set is still the chosen entry.
    EXPECT_EQ(SETS_NUM_BUILT_IN, page->Set()->PanelGetPos());
    Leave();

    // At the table the editor is its own screen, and Close goes back to the table.
    Open(true);
    // Over the table Edit starts a screen of its own instead of filling the options window, so the
    // editor's own callback receives Close below.
    ASSERT_EQ(1, page->ButtonsCallback(Button(SetsCC::M_EDIT), nullptr));
    RunFrames(*program, 2);
    ASSERT_EQ((EngUInt32)MODULES_SCREEN_SETS_EDIT, screens->GetCurrentScreen());
    EXPECT_FALSE(editor->RenderBg()->IsShown());
    ASSERT_EQ(1, editor->ButtonsCallback(Ed(SetsEditCC::M_CLOSE), &click));
    RunFrames(*program, 2);
    // No menu screen is left on, which means the player is back at the table and not on the Boards
    // page.
    EXPECT_FALSE(screens->IsOn());
}
