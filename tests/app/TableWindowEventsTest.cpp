// The table under the window's own events: a resize moves the cards, the
// groups and the in-scene buttons to the new layout, the editor shortcuts
// arrive as real key events of the window, and keys typed into a box over the
// table stay that box's, held down or not.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardGroup.h"
#include "Cards.h"
#include "CardsScreens.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "DecksManage.h"
#include "DecksScreen.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "EngWindow_PC.h"
#include "Game.h"
#include "GameLayout.h"
#include "GenClass.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "ModulesScreens.h"
#include "OptionsScreen.h"
#include "Program.h"
#include "WindowInput.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "Sets.h"
#include "SetsScreen.h"
#include "TableFrame.h"
#include "UserInfo.h"

namespace
{
// A screen that only notes that it started.
class NoteScreen : public MWinCollectionController
{
  public:
    explicit NoteScreen(int* starts) : m_starts(starts) {}
    char CreateCollection(MWin* mwin) override { return mwin->GetDesktop()->AddCollection("NOTE") ? 1 : 0; }
    void ClearPointers() override {}
    void StartingCB(void*) override { (*m_starts)++; }
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

  private:
    int* m_starts;
};

class TableWindowEventsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        SetUpDisplaySettings();
        char pattern[] = "/tmp/table_events_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        program_home.reset(new ProgramHome(home));
        FreshPrefFolder();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(1024, 768);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        window = program->GetWindow();
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        StartOwnClockAt(10.0);
        Frames(2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        game->GetUserOptions()->ExperienceAsked = 1;
        if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
        Frames(2);
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        program.reset();
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        program_home.reset();
        EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
    }
    // Frames on the injectable clock: the window's events, the tick, the drawing.
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            // A held key repeats 30 times a second, as a keyboard does, once
            // its delay (frames counted up from below 0) has passed.
            if (held && ++held_frames > 0 && held_frames % 2 == 0) KeyAndLetter(held, true);
            eng_main_time += eng_frame_time;
            Pump();
            // The window's own tick: a changed size counts once it settled.
            window->Tick();
            program->TickCB();
            program->RenderCB();
            if (watching) Watch();
        }
    }
    // What is on top: the table or a screen, and a popup over it by its message.
    std::string Shown()
    {
        MWin* mwin = game->GetMWin();
        std::string shown = "table";
        if (mwin->PeekScreens()->IsOn())
        {
            const EngUInt32 screen = mwin->GetCurrentScreen();
            shown = screen == OPTIONS_SCREEN_ID                ? "options"
                    : screen == GAME_MAIN_SCREEN_ID            ? "main menu"
                    : screen == DECKGEN_SCREEN_ID              ? "deck designer"
                    : screen == ENG_FOURCC('c', 'P', 'R', 'T') ? "print"
                                                               : "screen " + std::to_string(screen);
        }
        if (mwin->IsPopupOn() && mwin->PopupGetButton(0))
            shown += std::string(" + ") + mwin->PopupGetButton(0)->GetTextP();
        return shown;
    }
    // After every frame: what is shown, once per change, and whether the
    // table differs from the one looked at first.
    void Watch()
    {
        const std::string shown = Shown();
        if (seen.empty() || seen.back() != shown) seen.push_back(shown);
        if (!table_before.empty() && TableState() != table_before) table_changed++;
    }
    void Pump()
    {
        for (int i = 0; i < 1000 && eng_main_window && window->ProcessOneMessage_PC() == 2; i++)
        {
        }
    }
    void Push(SDL_Event event)
    {
        SDL_PushEvent(&event);
        Pump();
    }
    void Key(SDL_Keycode key, bool down, Uint16 mod, bool repeat = false)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod = mod;
        event.key.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
        Push(event);
    }
    // Shift held, the letter pressed and released, then Shift released, with
    // a frame between each step as a player's hands give them.
    void ShiftAnd(SDL_Keycode letter)
    {
        Key(SDLK_LSHIFT, true, KMOD_LSHIFT);
        Frames(1);
        Key(letter, true, KMOD_LSHIFT);
        Frames(1);
        Key(letter, false, KMOD_LSHIFT);
        Key(SDLK_LSHIFT, false, KMOD_NONE);
        Frames(1);
    }
    // A key pressed and released, a frame after each.
    void Press(SDL_Keycode key)
    {
        Key(key, true, KMOD_NONE);
        Frames(1);
        Key(key, false, KMOD_NONE);
        Frames(1);
    }
    // A letter as the keyboard gives it: its key goes down, its character
    // comes, then (unless held) the key goes up, a frame after each.
    void TypeLetter(char letter, bool release = true)
    {
        KeyAndLetter(letter, false);
        Frames(1);
        if (!release) return;
        Key((SDL_Keycode)letter, false, KMOD_NONE);
        Frames(1);
    }
    // A letter's key going down (first or again) and the character it types.
    void KeyAndLetter(SDL_Keycode letter, bool repeat)
    {
        Key(letter, true, KMOD_NONE, repeat);
        // Return and Escape make their characters from the key event.
        if (letter < 32 || letter >= 127) return;
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        typed.text.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
        typed.text.text[0] = (char)letter;
        Push(typed);
    }
    // A click in the middle of a button of the toolkit, whose places are
    // the layout's 640 x 480.
    void ClickButton(MWinButton* button)
    {
        ASSERT_NE(button, nullptr);
        const _Dimension* area = button->GetDrawnAreaP();
        ClickScreen((int)((area->x + area->w / 2) * eng_screen_width / 640),
                    (int)((area->y + area->h / 2) * eng_screen_height / 480));
    }
    void ClickScreen(int x, int y)
    {
        PushLeftClickAt(x, y, [this](SDL_Event event) { Push(event); });
        Frames(1);
    }
    // The pixel that shows the table point (x, y), found with the device's own
    // mapping from the screen to the table.
    bool ScreenOf(float x, float y, int* px, int* py)
    {
        EngDevice* device = eng_main_device;
        const float w = (float)eng_screen_width, h = (float)eng_screen_height;
        float sx = w / 2, sy = h / 2;
        const int d = 8;
        for (int iteration = 0; iteration < 12; iteration++)
        {
            float m[3][2];
            const int points[3][2] = {{(int)sx, (int)sy}, {(int)sx + d, (int)sy}, {(int)sx, (int)sy + d}};
            for (int k = 0; k < 3; k++)
                if (!device->GetWorldXYAtZFromScreenPoint(points[k][0], points[k][1], 0.0f, &m[k][0], &m[k][1]))
                    return false;
            const float a = (m[1][0] - m[0][0]) / d, b = (m[2][0] - m[0][0]) / d;
            const float c = (m[1][1] - m[0][1]) / d, e = (m[2][1] - m[0][1]) / d;
            const float det = a * e - b * c;
            if (det == 0.0f) return false;
            const float rx = x - m[0][0], ry = y - m[0][1];
            const float nx = (int)sx + (e * rx - b * ry) / det, ny = (int)sy + (a * ry - c * rx) / det;
            const bool settled = (int)(nx + 0.5f) == (int)sx && (int)(ny + 0.5f) == (int)sy;
            sx = std::min(w - 1, std::max(0.0f, nx + 0.5f));
            sy = std::min(h - 1, std::max(0.0f, ny + 0.5f));
            if (settled) break;
        }
        *px = (int)sx;
        *py = (int)sy;
        return true;
    }
    void ClickTable(float x, float y)
    {
        int px = 0, py = 0;
        ASSERT_TRUE(ScreenOf(x, y, &px, &py));
        ClickScreen(px, py);
    }
    void DealToTheDiscard()
    {
        game->GetScreens()->GetMainCC()->StartNewGame(0);
        Cribbage* cribbage = game->GetCribbage();
        _GameVars* vars = cribbage->GetGameVars();
        for (int i = 0; i < 6000 && !(vars->GameState == GS_DISCARD && vars->DiscardStep == 3); i++)
        {
            Frames(1);
            if (vars->GameState == GS_CUT_FOR_DEALER || vars->GameState == GS_CUT_DECK) cribbage->KeyPressed(13);
        }
        ASSERT_EQ(vars->GameState, GS_DISCARD) << EngLogErrorRecords();
        ASSERT_EQ(vars->DiscardStep, 3);
        // The computer's two cards laid away and every card at rest: they
        // pass through the crib's group on their way to the crib.
        Cards* cards = game->GetCards();
        for (int i = 0, rest = 0; i < 6000 && rest < 30; i++)
        {
            Frames(1);
            rest = vars->DiscardsDone[1] == 2 && !cards->AnimIsAnyOn() ? rest + 1 : 0;
        }
        ASSERT_EQ(vars->DiscardsDone[1], 2);
        ASSERT_FALSE(cards->AnimIsAnyOn());
    }
    // From the discard to the play, at the player's turn with every card at rest.
    void DiscardToThePlay()
    {
        Cribbage* cribbage = game->GetCribbage();
        _GameVars* vars = cribbage->GetGameVars();
        for (int key : {81, 87, 13})
            cribbage->KeyPressed(key);
        Cards* cards = game->GetCards();
        auto turn = [&]
        { return vars->GameState == GS_PLAY && vars->PlayStep == 2 && vars->HandInput[0] && !cards->AnimIsAnyOn(); };
        for (int i = 0; i < 6000 && !turn(); i++)
        {
            Frames(1);
            if (vars->GameState == GS_CUT_STARTER) cribbage->KeyPressed(13);
        }
        ASSERT_EQ(vars->GameState, GS_PLAY) << EngLogErrorRecords();
        ASSERT_EQ(vars->PlayStep, 2);
        ASSERT_TRUE(vars->HandInput[0]);
    }
    // What the keys at the table could change: the player's hand with its
    // chosen cards, the cards played and the crib.
    std::vector<int> TableState()
    {
        std::vector<int> state;
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_RUN_PILE, GEN_GROUP_CRIB, GEN_GROUP_H_DISCARD})
        {
            const CardGroup* group = game->GetGenClass()->GetGroup(g);
            state.push_back(-1);
            for (int i = 0; i < group->num_cards; i++)
            {
                state.push_back(group->cards[i].render_num);
                state.push_back(group->cards[i].selected);
            }
        }
        _GameVars* vars = game->GetCribbage()->GetGameVars();
        for (int value : {(int)vars->GameState, (int)vars->DiscardStep, (int)vars->PlayStep})
            state.push_back(value);
        return state;
    }

    // Every corner of every card of the table's groups, as drawn now.
    std::vector<std::array<int, 2>> CardCorners()
    {
        Frames(1);
        const PlatMatrix view = eng_main_device->GetDX9()->GetViewMatrix();
        const PlatMatrix projection = eng_main_device->GetDX9()->GetProjectionMatrix();
        Cards* cards = game->GetCards();
        const float hw = cards->GetCardWidth() * 0.5f, hh = cards->GetCardHeight() * 0.5f;
        std::vector<std::array<int, 2>> corners;
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_DECK})
        {
            const CardGroup* group = game->GetGenClass()->GetGroup(g);
            for (int i = 0; i < group->num_cards; i++)
            {
                const float x = group->position.x + group->cards[i].position.x;
                const float y = group->position.y + group->cards[i].position.y;
                for (int corner = 0; corner < 4; corner++)
                    corners.push_back(TableOnFrame(view, projection, x + (corner & 1 ? hw : -hw),
                                                   y + (corner & 2 ? hh : -hh), 0.0f, eng_screen_width,
                                                   eng_screen_height));
            }
        }
        return corners;
    }

    // The key held down, repeating at every other frame; 0 for none.
    SDL_Keycode held = 0;
    int held_frames = 0;
    // What Watch() saw while watching; the table as first looked at, empty
    // when the table is not watched.
    bool watching = false;
    std::vector<std::string> seen;
    std::vector<int> table_before;
    int table_changed = 0;
    std::string home;
    std::unique_ptr<ProgramHome> program_home;
    std::unique_ptr<Program> program;
    EngWindow* window = nullptr;
    Game* game = nullptr;
};

TEST_F(TableWindowEventsTest, AResizeAtTheTableMovesCardsAndSceneButtons)
{
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
    Cribbage* cribbage = game->GetCribbage();
    ASSERT_EQ(cribbage->SceneButtonsGetCount(), 1);
    const std::vector<std::array<int, 2>> before = CardCorners();

    SDL_SetWindowSize(EngWindowGetSDLWindow_PC(window), 1600, 900);
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.windowID = SDL_GetWindowID(EngWindowGetSDLWindow_PC(window));
    resized.window.data1 = 1600;
    resized.window.data2 = 900;
    Push(resized);
    // The window counts the size once it has settled.
    for (int i = 0; i < 40 && eng_screen_width != 1600; i++)
        Frames(1);
    ASSERT_EQ(eng_screen_width, 1600);
    ASSERT_EQ(eng_screen_height, 900);

    // The groups at the layout's places, every card on the new frame.
    const _GameLayoutValues* layout = game->GetLayoutValues();
    const CardGroup* hand = game->GetGenClass()->GetGroup(GEN_GROUP_H_HAND);
    EXPECT_EQ(hand->position.x, layout->Hand[0].x);
    EXPECT_EQ(hand->position.y, layout->Hand[0].y);
    const std::vector<std::array<int, 2>> after = CardCorners();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the cards moved on the frame";
    for (const std::array<int, 2>& p : after)
    {
        EXPECT_GE(p[0], 0);
        EXPECT_LT(p[0], 1600);
        EXPECT_GE(p[1], 0);
        EXPECT_LT(p[1], 900);
    }
    ASSERT_EQ(cribbage->SceneButtonsGetCount(), 1);
    const _SceneButton& discard = *cribbage->SceneButtonsGetButton(0);
    EXPECT_EQ(discard.action, 7);
    EXPECT_FLOAT_EQ(discard.y, layout->Hand[0].y - discard.height * 0.5f) << "the Discard button beside the hand";

    // Two cards chosen and the Discard button pressed, all by clicks at
    // their new places.
    for (int i = 0; i < 2; i++)
        ClickTable(hand->position.x + hand->cards[i].position.x, hand->position.y + hand->cards[i].position.y);
    int chosen = 0;
    for (int i = 0; i < hand->num_cards; i++)
        chosen += hand->cards[i].selected ? 1 : 0;
    EXPECT_EQ(chosen, 2);
    ClickTable(discard.x + discard.width * 0.5f, discard.y + discard.height * 0.5f);
    _GameVars* vars = cribbage->GetGameVars();
    for (int i = 0; i < 600 && vars->GameState == GS_DISCARD && hand->num_cards > 4; i++)
        Frames(1);
    EXPECT_EQ(game->GetGenClass()->GetGroup(GEN_GROUP_H_HAND)->num_cards, 4) << EngLogErrorRecords();
}

TEST_F(TableWindowEventsTest, ShiftDAndShiftBReachTheEditorsThroughTheWindow)
{
    int deck_editor = 0, board_editor = 0;
    NoteScreen deck_screen(&deck_editor), board_screen(&board_editor);
    MWinScreens* screens = game->GetMWin()->PeekScreens();
    // The program may already register an editor of its own under an id:
    // the test's note stands in for it and gives it back at the end.
    MWinCollectionController* replaced[2] = {nullptr, nullptr};
    const EngUInt32 editor_ids[2] = {ENG_FOURCC('c', 'D', 'G', 'N'), ENG_FOURCC('m', 'S', 'E', 'D')};
    for (int i = 0; i < 2; i++)
    {
        int index = -1;
        if (_EngScreen* entry = screens->GetRegistry()->GetScreenFromID(editor_ids[i], &index))
        {
            replaced[i] = entry->controller;
            screens->GetRegistry()->RemoveScreen(index);
        }
    }
    ASSERT_TRUE(screens->AddScreen(ENG_FOURCC('c', 'D', 'G', 'N'), &deck_screen));
    ASSERT_TRUE(screens->AddScreen(ENG_FOURCC('m', 'S', 'E', 'D'), &board_screen));
    deck_screen.SetScreens(screens);
    board_screen.SetScreens(screens);
    Sets* sets = game->GetSets();
    ASSERT_EQ(sets->CreateNewSet("Mine"), 1);
    sets->UpdateSetsListDesktop();
    *sets->GetCurrentSetNumDesktop() = SETS_NUM_BUILT_IN;
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());

    ShiftAnd(SDLK_b);
    EXPECT_EQ(board_editor, 1) << EngLogErrorRecords();
    EXPECT_EQ(deck_editor, 0);
    EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), ENG_FOURCC('m', 'S', 'E', 'D'));

    // Back at the table with a deck of the player's own.
    screens->End(0);
    game->SetScreenMode(GAME_MODE_TABLE);
    Frames(1);
    ASSERT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
    DecksRefreshDeckList(game);
    game->GetUserOptions()->DeckOptions.Deck = (EngInt16)(DecksGetNumDecks(game, false) - 1);
    ShiftAnd(SDLK_d);
    EXPECT_EQ(deck_editor, 1) << EngLogErrorRecords();
    EXPECT_EQ(game->GetMWin()->GetCurrentScreen(), ENG_FOURCC('c', 'D', 'G', 'N'));
    // The two screens go before the test's own objects do.
    for (int i = 0; i < 2; i++)
    {
        int index = -1;
        ASSERT_NE(screens->GetRegistry()->GetScreenFromID(editor_ids[i], &index), nullptr);
        screens->GetRegistry()->RemoveScreen(index);
        if (replaced[i]) screens->AddScreen(editor_ids[i], replaced[i]);
    }
}

// The options opened by O at the table, and a box of theirs that takes text:
// the name of a new deck or board (a box over the page) or the page's own
// network port field. Each letter of the hand's keys is typed into the box,
// and Escape leaves the box and then the options while an O typed last is
// still held: neither the hand nor the play changes, and the held O opens
// nothing once the table is back.
TEST_F(TableWindowEventsTest, KeysTypedIntoABoxOverTheTableSelectAndPlayNothing)
{
    const struct
    {
        const char* box;
        int page;
    } boxes[] = {{"new deck's name", 2}, {"new board's name", 3}, {"network port", 9}};
    CribScreens* screens = game->GetScreens();
    for (bool play : {false, true})
        for (const auto& box : boxes)
        {
            SCOPED_TRACE(std::string(box.box) + (play ? " during the play" : " during the discard"));
            ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
            if (play)
            {
                ASSERT_NO_FATAL_FAILURE(DiscardToThePlay());
            }
            const std::vector<int> before = TableState();
            game->GetUserOptions()->OptionsPage = (EngUInt8)box.page;
            Press(SDLK_o);
            ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID) << EngLogErrorRecords();
            MWinButton* edit = nullptr;
            if (box.page == 2)
            {
                DecksCC* decks = screens->GetCardsScreens()->GetDecksCC();
                decks->ButtonsCallback(decks->GetButton(DECKS_NEW), nullptr);
            }
            else if (box.page == 3)
            {
                SetsCC* sets = screens->GetModulesScreens()->GetSetsCC();
                sets->ButtonsCallback(sets->GetButton(SetsCC::M_CREATE), nullptr);
            }
            else
            {
                edit = screens->GetOptionsCC()->GetWindow()->GetButtonFromID("Port", 0);
                ASSERT_NE(edit, nullptr);
                edit->TextEditMoveCursorToButtonAndTurnOnEditing();
            }
            if (!edit)
            {
                ASSERT_TRUE(game->GetMWin()->IsPopupOn());
                edit = game->GetMWin()->PopupGetWindow()->GetButtonFromID("TEXTEDIT", 0);
            }
            ASSERT_NE(edit, nullptr);
            Frames(1);
            ASSERT_TRUE(edit->TextEditIsEditing());
            for (char letter : std::string("qwertyqwerty"))
                TypeLetter(letter);
            EXPECT_EQ(TableState(), before) << "letters typed into the box";
            TypeLetter('o', false);
            // Escape ends the typing, a second one closes a box over the page.
            Press(SDLK_ESCAPE);
            if (game->GetMWin()->IsPopupOn()) Press(SDLK_ESCAPE);
            ASSERT_FALSE(game->GetMWin()->IsPopupOn());
            Press(SDLK_ESCAPE);
            Frames(3);
            MWinScreens* on = game->GetMWin()->PeekScreens();
            ASSERT_FALSE(on->IsOn()) << "Escape leaves the options, and the O held since the box opens them no more";
            ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
            Key(SDLK_o, false, KMOD_NONE);
            // A card played would be on its way to the run pile.
            for (int i = 0; i < 600 && (i < 2 || game->GetCards()->AnimIsAnyOn()); i++)
                Frames(1);
            EXPECT_EQ(TableState(), before) << "back at the table";
            if (on->IsOn()) on->End(0);
            game->SetScreenMode(GAME_MODE_TABLE);
        }
}

// A letter held down in the new deck's name box goes on repeating while the
// box and then the window under it close (by the mouse, by Escape, by Return)
// and for three seconds at the table: its repeats and its release stay the
// box's, so that neither a held Q (a card's key) chooses or plays a card nor
// a held O opens the options again.
TEST_F(TableWindowEventsTest, AKeyHeldInABoxOverTheTableStaysItsWhenTheBoxCloses)
{
    enum Closing
    {
        BY_MOUSE,
        BY_ESCAPE,
        BY_RETURN
    };
    const struct
    {
        const char* what;
        char letter;
        Closing closing;
        bool play;
    } cases[] = {
        {"Q, the options closed by the mouse during the play", 'q', BY_MOUSE, true},
        {"Q, the options closed by the mouse at the discard", 'q', BY_MOUSE, false},
        {"O, the options closed by the mouse", 'o', BY_MOUSE, false},
        {"Q, the box and the options closed by Escape", 'q', BY_ESCAPE, true},
        {"Q, the box closed by Return, the deck's designer then by Escape", 'q', BY_RETURN, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
        if (c.play)
        {
            ASSERT_NO_FATAL_FAILURE(DiscardToThePlay());
        }
        const std::vector<int> before = TableState();
        game->GetUserOptions()->OptionsPage = 2;
        Press(SDLK_o);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID) << EngLogErrorRecords();
        DecksCC* decks = game->GetScreens()->GetCardsScreens()->GetDecksCC();
        ClickButton(decks->GetButton(DECKS_NEW));
        MWin* mwin = game->GetMWin();
        ASSERT_TRUE(mwin->IsPopupOn());
        MWinButton* edit = mwin->PopupGetWindow()->GetButtonFromID("TEXTEDIT", 0);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->TextEditIsEditing());
        TypeLetter(c.letter, false);
        held = c.letter;
        Frames(30);
        EXPECT_NE(std::string(edit->GetTextP()).find(std::string(8, c.letter)), std::string::npos)
            << "the box takes the repeats";
        if (c.closing == BY_MOUSE)
        {
            ClickButton(mwin->PopupGetButton(2));
            ASSERT_FALSE(mwin->IsPopupOn());
            ClickButton(game->GetScreens()->GetOptionsCC()->GetWindow()->GetHideButton());
        }
        else if (c.closing == BY_ESCAPE)
        {
            // The first Escape ends the typing, the second closes the box.
            Press(SDLK_ESCAPE);
            if (mwin->IsPopupOn()) Press(SDLK_ESCAPE);
            ASSERT_FALSE(mwin->IsPopupOn());
            Press(SDLK_ESCAPE);
        }
        else
        {
            // Return takes the name: the new deck's designer opens over
            // the table, and Escape closes it.
            Press(SDLK_RETURN);
            ASSERT_FALSE(mwin->IsPopupOn());
            ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
            Press(SDLK_ESCAPE);
        }
        bool closed = false;
        for (int i = 0; i < 10 && !(closed = !mwin->PeekScreens()->IsOn()); i++)
            Frames(1);
        EXPECT_TRUE(closed) << "the options closed, or opened again at once";
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
        // Each frame is looked at: a card's key chooses and leaves a card by
        // turns at the discard.
        int reopened = 0, changed = 0;
        for (int i = 0; i < 180; i++)
        {
            Frames(1);
            reopened += mwin->PeekScreens()->IsOn() ? 1 : 0;
            changed += TableState() != before ? 1 : 0;
        }
        EXPECT_EQ(reopened, 0) << "frames of the three seconds with the options open again";
        EXPECT_EQ(changed, 0) << "frames of the three seconds with the table changed";
        held = 0;
        Key((SDL_Keycode)c.letter, false, KMOD_NONE);
        // A card played would be on its way to the run pile.
        for (int i = 0; i < 600 && (i < 2 || game->GetCards()->AnimIsAnyOn()); i++)
            Frames(1);
        EXPECT_EQ(TableState(), before) << "the key released";
        if (mwin->PeekScreens()->IsOn()) mwin->PeekScreens()->End(0);
        game->SetScreenMode(GAME_MODE_TABLE);
    }
}

// A key held down while the window that took its press closes and others
// open, by the key itself or by the mouse: its repeats press nothing in the
// windows that follow, over the table or at it, until it is released. Each
// case watches three seconds of repeats; the keyboard's repeats begin half a
// second after the press.
TEST_F(TableWindowEventsTest, AHeldKeyPressesNothingInTheWindowsAfterItsOwn)
{
    MWin* mwin = game->GetMWin();
    DecksCC* decks = game->GetScreens()->GetCardsScreens()->GetDecksCC();
    const std::string name_box = std::string("options + ") + EngLanguagesGetStringForToken("Decks_EnterNameForNewDeck");
    const std::string no_name = std::string("options + ") + EngLanguagesGetStringForToken("Decks_InvalidNewDeckName");
    // The options' deck page over the table at the discard.
    auto deck_page = [&]
    {
        ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
        table_before = TableState();
        game->GetUserOptions()->OptionsPage = 2;
        Press(SDLK_o);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID) << EngLogErrorRecords();
    };
    const struct
    {
        const char* what;
        SDL_Keycode key;
        // Brings the window the key is pressed in, and what happens while it
        // is held (nothing, or the mouse's work).
        std::function<void()> open, meanwhile;
        // What is shown from the press on, once per change.
        std::vector<std::string> seen;
    } cases[] = {
        {"Escape in the options over the main menu (first, while the menu is up): they close, and the menu asks "
         "nothing",
         SDLK_ESCAPE,
         [&]
         {
             ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
             ClickButton(game->GetScreens()->GetMainCC()->GetButton(MAIN_OPTIONS));
             for (int i = 0; i < 60 && mwin->GetCurrentScreen() != OPTIONS_SCREEN_ID; i++)
                 Frames(1);
             ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)OPTIONS_SCREEN_ID);
         },
         nullptr,
         {"options", "main menu"}},
        {"Return in the new deck's empty name box: the box answers that a name is needed, and the answer stays",
         SDLK_RETURN,
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(deck_page());
             ClickButton(decks->GetButton(DECKS_NEW));
             ASSERT_TRUE(mwin->PopupGetButton(5) && mwin->PopupGetButton(5)->TextEditIsEditing());
         },
         nullptr,
         {name_box, no_name}},
        {"Return over the popup of a \"?\" button: it closes, and nothing opens after it",
         SDLK_RETURN,
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(deck_page());
             ClickButton(decks->GetButton(DECKS_TEX_QUAL_INFO));
             ASSERT_TRUE(mwin->IsPopupOn());
         },
         nullptr,
         {"options + " + std::string(EngLanguagesGetStringForToken("Decks_TexQualMessage")), "options"}},
        {"Q (a card's key) at the discard, the options and the new deck's name box opened over the table and closed "
         "by the mouse: the box stays empty, and the card chosen by the press stays chosen",
         SDLK_q,
         [&] { ASSERT_NO_FATAL_FAILURE(DealToTheDiscard()); },
         [&]
         {
             game->GetUserOptions()->OptionsPage = 2;
             Press(SDLK_o);
             ClickButton(decks->GetButton(DECKS_NEW));
             MWinButton* edit = mwin->PopupGetButton(5);
             ASSERT_TRUE(edit && edit->TextEditIsEditing());
             Frames(60);
             EXPECT_STREQ(edit->TextEditGetTextOrEmpty(), "");
             ClickButton(mwin->PopupGetButton(2));
             ClickButton(game->GetScreens()->GetOptionsCC()->GetWindow()->GetHideButton());
         },
         {"table", "options", name_box, "options", "table"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        table_before.clear();
        ASSERT_NO_FATAL_FAILURE(c.open());
        held_frames = -30;
        held = c.key;
        seen = {Shown()};
        table_changed = 0;
        watching = true;
        KeyAndLetter(c.key, false);
        Frames(1);
        // A press at the table chooses a card.
        if (table_before.empty() && Shown() == "table") table_before = TableState();
        if (c.meanwhile)
        {
            ASSERT_NO_FATAL_FAILURE(c.meanwhile());
        }
        Frames(180);
        watching = false;
        held = 0;
        Key(c.key, false, KMOD_NONE);
        Frames(2);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(table_changed, 0) << "frames with the table changed";
        if (mwin->IsPopupOn()) mwin->PopupTurnOff();
        if (mwin->PeekScreens()->IsOn()) mwin->PeekScreens()->End(0);
        game->SetScreenMode(GAME_MODE_TABLE);
    }
}
} // namespace
