// The keyboard shortcuts at the table and the way from the table back to the
// menus, on the key-state table and an injected clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Cameras.h"
#include "CribbageTypes.h"
#include "EngDebug.h"
#include "EngWindow.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "GenClass.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameMenu.h"
#include "GameTime.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "PrefFolder.h"
#include "Program.h"
#include "Sets.h"
#include "UserClass.h"
#include "UserInfo.h"

namespace
{
// A screen that only notes when it starts.
class NoteScreen : public MWinCollectionController
{
  public:
    // The list is borrowed: it belongs to NoteScreens and is shared by its screens, so its order
    // is the order in which they started.
    NoteScreen(EngUInt32 id, std::vector<std::string>* started) : m_id(id), m_started(started) {}
    char CreateCollection(MWin* mwin) override
    {
        return mwin->GetDesktop()->AddCollection(EngMainGetFourCharCodeText(m_id)) ? 1 : 0;
    }
    void ClearPointers() override {}
    void StartingCB(void*) override { m_started->push_back(EngMainGetFourCharCodeText(m_id)); }
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

  private:
    EngUInt32 m_id;
    std::vector<std::string>* m_started;
};

// CreateScreens pairs these ids with the controllers by index, so both must keep the same order.
// Each id needs four characters, as id[0] to id[3] are read.
const char* const screen_ids[] = {"MAIN", "OPTN", "mSET", "mSED", "cDGN", "PRMP", "PSMP"};

class NoteScreens : public MWinScreens
{
  public:
    // Only makes the controllers and links them to this object; they are added under their ids in
    // CreateScreens.
    explicit NoteScreens(MWin* mwin) : MWinScreens(mwin, 0)
    {
        for (const char* id : screen_ids)
        {
            screens.emplace_back(new NoteScreen(ENG_FOURCC(id[0], id[1], id[2], id[3]), &started));
            screens.back()->SetScreens(this);
        }
    }
    ~NoteScreens() override
    {
        // The screens are taken out before they are deleted, so the base class holds no pointers
        // to dead controllers when its own destructor runs.
        RemoveAllScreens();
        for (NoteScreen* screen : screens)
            delete screen;
    }
    char CreateScreens() override
    {
        for (size_t i = 0; i < screens.size(); i++)
        {
            const char* id = screen_ids[i];
            if (!AddScreen(ENG_FOURCC(id[0], id[1], id[2], id[3]), screens[i])) return 0;
        }
        return 1;
    }
    std::vector<std::string> started;
    std::vector<NoteScreen*> screens;
};

// Runs the real Game with its menu screens replaced by NoteScreens. A test presses keys, lets
// GameMenu handle them once, and then looks at the options, the sets or the list of started
// screens.
class GameMenuTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it chose into the pattern itself.
        char pattern[] = "/tmp/gamemenu_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Sends the player's files to the temporary folder. XDG_DATA_HOME would otherwise name
        // another place, and both must be settled before PrefFolderSetup runs.
        setenv("HOME", dir.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        PrefFolderResetForTests();
        PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
        EngMainResetForTests();
        DebugResetForTests();
        memset(eng_key_states, 0, sizeof(eng_key_states));
        program = new Program();
        game = new Game(program, nullptr, -1);
        // The game's own screens are detached first, so that NoteScreens can take their place on
        // the same toolkit.
        game->GetMWin()->ForgetScreens(game->GetMWin()->PeekScreens());
        screens = new NoteScreens(game->GetMWin());
        screens->SetupAllScreens();
        ASSERT_TRUE(game->GetUser()->CreateNewUser("Anna", "GB", 0));
        menu = game->GetGameMenu();
        options = game->GetUserOptions();
        game->SetScreenMode(GAME_MODE_TABLE);
        game->SetGameType(GAME_TYPE_SINGLE);
        // A fixed start for the clock; a test moves time by setting this value again.
        eng_main_time = 1000.0;
    }
    void TearDown() override
    {
        memset(eng_key_states, 0, sizeof(eng_key_states));
        // Torn down in reverse order of creation: the screens use the game's MWin, and the game
        // uses the program. The folder is removed after all of them.
        delete screens;
        delete game;
        delete program;
        PrefFolderResetForTests();
        EngMainResetForTests();
        DebugResetForTests();
        ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    // Keys go down as the window sends them (byte 2, then the key-down
    // event through the game's input), and the game's tick reads them.
    void Press(std::initializer_list<int> keys)
    {
        // All the keys go down before the single call of HandleAccelerators, so {17, '5'} arrives
        // as a combination. They stay down afterwards until ReleaseAll, which lets a later Press
        // build on a held modifier.
        for (int key : keys)
        {
            eng_key_states[key] = 2;
            game->InputEvent(ENG_INPUT_KEY_DOWN, key, 0);
        }
        menu->HandleAccelerators();
        // Ends the tick: key presses left over are dropped, so the next HandleAccelerators acts on
        // new ones only.
        game->GetMWin()->ForgetKeyPresses();
    }
    void ReleaseAll()
    {
        // Scans the whole key table and treats states above 1 as down, so a test need not remember
        // what it pressed.
        for (int key = 0; key < 256; key++)
            if (eng_key_states[key] > 1)
            {
                eng_key_states[key] = 0;
                game->InputEvent(ENG_INPUT_KEY_UP, key, 0);
            }
    }

    std::string dir;
    Program* program = nullptr;
    Game* game = nullptr;
    NoteScreens* screens = nullptr;
    GameMenu* menu = nullptr;
    _UserOptions* options = nullptr;
};

TEST_F(GameMenuTest, BoardSetShortcutsChooseAndBuildTheSetAtOnce)
{
    Sets* sets = game->GetSets();
    // A pointer to the live set number, so the test can both plant a value and read what a
    // shortcut chose.
    EngInt16* set = sets->GetCurrentSetNumDesktop();
    *set = 0;
    Press({17, '5'});
    EXPECT_EQ(*set, 4);
    // The set's data must be there too, not just its number: digit 5 gives index 4, and the
    // current set equals built-in set 4.
    EXPECT_EQ(memcmp(sets->GetCurrentSet(), &sets_built_in[4], sizeof(_BoardSet)), 0);
    *set = 0;
    // A second tick with the keys still down but no new press. The number was put back to 0, so a
    // repeat would show as 4.
    menu->HandleAccelerators();
    EXPECT_EQ(*set, 0) << "a shortcut fires once per key-down, not while the key stays down";
    EXPECT_EQ(eng_key_states[17], 2) << "the modifier stays held";

    // Without user sets Control + 0 has nothing to choose; the key is used up all the same.
    Press({'5'});
    // Control is still held from the first Press. The 5 before this has chosen set 4 again, and 0
    // must leave it there.
    Press({'0'});
    EXPECT_EQ(*set, 4);

    // Two digits together fire in order; Control + 9 is the last built-in set.
    Press({'9', '2'});
    // 2 would choose index 1 and 9 index 8. The result is 8 although 9 went down first, so the
    // digits are handled in ascending order, not in the order pressed.
    EXPECT_EQ(*set, 8);
    ReleaseAll();

    // The first user set on Control + 0.
    ASSERT_EQ(sets->CreateNewSet("Mine"), 1);
    // The new set counts only once the list is rebuilt. The built-in sets fill the indices below
    // SETS_NUM_BUILT_IN, so the first user set gets exactly that index.
    sets->UpdateSetsListDesktop();
    ASSERT_EQ(sets->GetNumSets(), SETS_NUM_BUILT_IN + 1);
    Press({17, '0'});
    EXPECT_EQ(*set, SETS_NUM_BUILT_IN);
    EXPECT_TRUE(screens->started.empty());
}

TEST_F(GameMenuTest, EditorShortcutsOnlyForThePlayersOwnSetsAndDecks)
{
    Sets* sets = game->GetSets();
    *sets->GetCurrentSetNumDesktop() = 3;
    Press({16, 'B'});
    EXPECT_TRUE(screens->started.empty());
    // Shift + D: the standard deck is not the player's own.
    Press({'D'});
    // Shift is still down from the Press before, so D alone completes the shortcut.
    EXPECT_TRUE(screens->started.empty());
    ReleaseAll();

    ASSERT_EQ(sets->CreateNewSet("Mine"), 1);
    sets->UpdateSetsListDesktop();
    *sets->GetCurrentSetNumDesktop() = SETS_NUM_BUILT_IN;
    // The same keys as at the start of the test; only the chosen set differs, and now the editor's
    // screen starts.
    Press({16, 'B'});
    EXPECT_EQ(screens->started, (std::vector<std::string>{"mSED"}));
}

TEST_F(GameMenuTest, FunctionKeysChooseTheCameraAndOShowsTheOptions)
{
    Cameras* cameras = game->GetCameras();
    options->CurrentCamera = 1;
    cameras->SetCamera(-1);
    // A copy, since the eye that GetEye refers to changes when the camera does.
    const _Vector3d before = cameras->GetEye();
    // Key code 112 + n chooses camera n, so 114 gives camera 2 and 121 camera 9. The eye must move
    // at once, not just the option.
    Press({112 + 2});
    EXPECT_EQ(options->CurrentCamera, 2);
    EXPECT_NE(memcmp(&before, &cameras->GetEye(), sizeof(before)), 0);
    Press({112 + 9});
    EXPECT_EQ(options->CurrentCamera, 9);

    Press({'O'});
    EXPECT_EQ(screens->started, (std::vector<std::string>{"OPTN"}));
    EXPECT_TRUE(screens->IsOn());
}

// A key pressed over a menu is no shortcut, then or later: back at the table
// a key still down from then fires nothing until it is pressed again.
TEST_F(GameMenuTest, ShortcutsPressedOverAMenuAreNotKeptForTheTable)
{
    screens->StartScreen(ENG_FOURCC('O', 'P', 'T', 'N'), -1);
    options->CurrentCamera = 1;
    // Press also runs HandleAccelerators, so this checks that the shortcuts are ignored while a
    // screen is on. The keys stay down for the second half, after the screen has ended.
    Press({112 + 2, 27, 17, '5'});
    EXPECT_EQ(options->CurrentCamera, 1);
    EXPECT_EQ(*game->GetSets()->GetCurrentSetNumDesktop(), options->BoardSetSelection.DesktopSet);

    screens->End(0);
    menu->HandleAccelerators();
    EXPECT_EQ(options->CurrentCamera, 1);
    EXPECT_EQ(screens->started, (std::vector<std::string>{"OPTN"})) << "Escape was pressed over the menu";
    // The keys must come up first, so that the Press after it is a real new one.
    ReleaseAll();
    Press({112 + 2});
    EXPECT_EQ(options->CurrentCamera, 2) << "a new press at the table fires";
}

TEST_F(GameMenuTest, EscapeSavesTheClockAndGoesToTheMainMenu)
{
    GameTime* clock = game->GetGameTime();
    game->GetUserInfo()->GameSeconds = 125;
    clock->Continue();
    // Ten seconds after the clock was started at 1000. Escape must add the running stretch to the
    // stored time: 125 + 10 = 135.
    eng_main_time = 1010.0;
    Press({27});
    EXPECT_EQ(game->GetUserInfo()->GameSeconds, 135);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(game->GetGameType(), GAME_TYPE_SINGLE);
    EXPECT_EQ(screens->started, (std::vector<std::string>{"MAIN"}));
}

TEST_F(GameMenuTest, EscapeInANetworkGameGoesToTheMatchNotTheMainMenu)
{
    // The match's screens lie above the game: the menu hands over to them.
    static std::vector<int> exits;
    exits.clear();
    // The lambda captures nothing and reaches the list because that is static. A static also
    // outlives a run of the test, hence the clear before it.
    GameMenuSetNetworkGameExitHook([](GameRegistry*, char game_over) { exits.push_back(game_over); });
    // One pass with the game still running and one with it over; the hook must be told which.
    for (EngInt8 game_over : {0, 1})
    {
        screens->started.clear();
        if (screens->IsOn()) screens->End(0);
        game->SetScreenMode(GAME_MODE_TABLE);
        game->SetGameType(GAME_TYPE_NETWORK);
        game->GetGen()->GameOver = game_over;
        // Escape is not released between the passes. Press sends a new key-down event each time,
        // and that is what fires the shortcut.
        Press({27});
        EXPECT_TRUE(screens->started.empty()) << "the main menu is not started";
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
        EXPECT_EQ(game->GetGameType(), GAME_TYPE_NETWORK);
    }
    // The hook is global and would otherwise stay set for later tests.
    GameMenuSetNetworkGameExitHook(nullptr);
    EXPECT_EQ(exits, (std::vector<int>{0, 1}));
}
} // namespace
