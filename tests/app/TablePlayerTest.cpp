// The table as a player meets it, through the real window on the OpenGL
// device (SDL's offscreen driver, 640 x 480): clicks that come with no pointer
// move before them, the way back from a screen opened at the table, and what
// the player reads there, measured on the drawn frame. Frames are saved as PNG
// under CRIBBAGE_SCREENSHOT_DIR when that is set.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Cameras.h"
#include "Cards.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMath.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameLayout.h"
#include "GameLayoutValues.h"
#include "GenClass.h"
#include "LoadCards.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "MainScreen.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScreenFrame.h"
#include "TableFrame.h"

extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
// WCAG's relative luminance of an sRGB pixel.
double Luminance(const unsigned char* p)
{
    double channel[3];
    for (int i = 0; i < 3; i++)
    {
        const double c = p[i] / 255.0;
        channel[i] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * channel[0] + 0.7152 * channel[1] + 0.0722 * channel[2];
}

struct Box
{
    int x0, y0, x1, y1; // pixels, x1 and y1 outside
};

// The contrast of the text that `with` shows over `without` inside a box: the
// pixels the text changed, at the text's own strength (the brighter or darker
// tenth of them), against the background nearest to them in luminance over
// the whole box, so a bright card behind a light text counts. 0 when no text
// is there.
double TextContrast(const Frame& with, const Frame& without, const Box& box)
{
    std::vector<double> text, background;
    int lighter = 0, darker = 0;
    for (int y = std::max(0, box.y0); y < std::min(480, box.y1); y++)
        for (int x = std::max(0, box.x0); x < std::min(640, box.x1); x++)
        {
            const size_t at = (size_t)(y * 640 + x) * 4;
            const double t = Luminance(&with[at]), b = Luminance(&without[at]);
            background.push_back(b);
            if (std::abs(t - b) < 0.03) continue;
            text.push_back(t);
            (t > b ? lighter : darker)++;
        }
    if (text.size() < 20) return 0.0;
    std::sort(text.begin(), text.end());
    std::sort(background.begin(), background.end());
    const size_t tenth = text.size() / 10, edge = background.size() / 100;
    if (lighter >= darker)
    {
        const double t = text[text.size() - 1 - tenth], b = background[background.size() - 1 - edge];
        return (t + 0.05) / (b + 0.05);
    }
    const double t = text[tenth], b = background[edge];
    return (b + 0.05) / (t + 0.05);
}

class TablePlayerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        char pattern[] = "/tmp/tableplayer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_dir = pattern;
        home.reset(new ProgramHome(home_dir));
        FreshPrefFolder();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        window = program->GetWindow();
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        mwin = game->GetMWin();
        StartOwnClockAt(10.0);
        Frames(2);
        ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        SkipPlayerTypeQuestion(game);
        Frames(2);
        _UserOptions* options = game->GetUserOptions();
        options->GameSpeed = 90;
        options->CountSpeed = 3.0f;
        options->AnimSpeed = 3.0f;
        options->MugginsTime = 0;
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        program.reset();
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        DebugResetForTests();
        home.reset();
        EXPECT_EQ(system(("rm -rf '" + home_dir + "'").c_str()), 0);
        if (__lsan_enable) __lsan_enable();
    }

    // Frames on the injectable clock: events, the tick and, for every tenth
    // and the last, the drawing (the table's place on the screen and the
    // screens' buttons come from the last one drawn).
    void Frames(int n)
    {
        for (int i = 0; i < n; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            Pump();
            program->TickCB();
            if (++frames % 10 == 0 || i == n - 1) program->RenderCB();
        }
    }
    // The frame as it stands, drawn and read back.
    Frame Shot(const char* name)
    {
        program->RenderCB();
        return Grab(name);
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
    // A left click at a pixel, button down and up, with no pointer move
    // before it: as a touch or a warped pointer sends it.
    void Click(int x, int y)
    {
        for (bool down : {true, false})
        {
            SDL_Event button{};
            button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            button.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            button.button.button = SDL_BUTTON_LEFT;
            button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            button.button.clicks = 1;
            button.button.x = x;
            button.button.y = y;
            Push(button);
        }
    }
    // A key pressed, held for a frame, and let go.
    void Key(SDL_Keycode key)
    {
        for (bool down : {true, false})
        {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = key;
            Push(event);
            Frames(1);
        }
    }
    // The pixel of a point on the table, as the last frame drew it.
    std::array<int, 2> OnScreen(float x, float y, float z = 0.0f)
    {
        EngDeviceDX9* dx9 = eng_main_device->GetDX9();
        return TableOnFrame(dx9->GetViewMatrix(), dx9->GetProjectionMatrix(), x, y, z, 640, 480);
    }
    // A table rectangle's box on the screen.
    Box OnScreen(const float* rect)
    {
        Box box{640, 480, 0, 0};
        for (float dx : {0.0f, 1.0f})
            for (float dy : {0.0f, 1.0f})
            {
                const std::array<int, 2> p = OnScreen(rect[0] + rect[2] * dx, rect[1] + rect[3] * dy);
                box.x0 = std::min(box.x0, p[0]);
                box.y0 = std::min(box.y0, p[1]);
                box.x1 = std::max(box.x1, p[0] + 1);
                box.y1 = std::max(box.y1, p[1] + 1);
            }
        return box;
    }
    // A card's corners on the screen as the last frame drew it, in order
    // around the card.
    std::array<std::array<float, 2>, 4> CardCorners(const CardGroup* group, int index)
    {
        LoadCards* sizes = game->GetLoadCards();
        const float hw = sizes->GetHalfCardWidth(), hh = sizes->GetHalfCardHeight();
        EngMatrix m;
        m.CopyFrom(&group->cards[index].matrix);
        m.Multiply(&group->matrix);
        std::array<std::array<float, 2>, 4> corners{};
        const float local[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
        EngDeviceDX9* dx9 = eng_main_device->GetDX9();
        for (int i = 0; i < 4; i++)
        {
            const float x = local[i][0], y = local[i][1];
            const float wx = x * m.m[0] + y * m.m[4] + m.m[12], wy = x * m.m[1] + y * m.m[5] + m.m[13],
                        wz = x * m.m[2] + y * m.m[6] + m.m[14];
            const std::array<int, 2> p =
                TableOnFrame(dx9->GetViewMatrix(), dx9->GetProjectionMatrix(), wx, wy, wz, 640, 480);
            corners[i] = {(float)p[0], (float)p[1]};
        }
        return corners;
    }
    Box CardBox(const CardGroup* group, int index)
    {
        Box box{640, 480, 0, 0};
        for (const auto& c : CardCorners(group, index))
        {
            box.x0 = std::min(box.x0, (int)c[0]);
            box.y0 = std::min(box.y0, (int)c[1]);
            box.x1 = std::max(box.x1, (int)c[0] + 1);
            box.y1 = std::max(box.y1, (int)c[1] + 1);
        }
        return box;
    }
    // The frame with one card alone on the table: every other card, the
    // table's buttons and the overlay of the deal (its status line too) out
    // of sight.
    Frame Alone(_GenGroup group, int index)
    {
        _GameVars* v = Vars();
        std::vector<EngUInt8*> hidden;
        for (int g = GEN_GROUP_CUT_DEALER; g <= GEN_GROUP_C_DISCARD; g++)
        {
            CardGroup* other = Group((_GenGroup)g);
            for (int k = 0; k < other->num_cards; k++)
                if (!(g == group && k == index) && !other->cards[k].hidden)
                {
                    other->cards[k].hidden = 1;
                    hidden.push_back(&other->cards[k].hidden);
                }
        }
        std::vector<EngUInt8*> buttons;
        for (_SceneButton& b : v->SceneButtons)
            if (b.visible)
            {
                b.visible = 0;
                buttons.push_back(&b.visible);
            }
        const EngInt32 state = v->GameState, discard_step = v->DiscardStep;
        const EngInt8 fade = v->ScoreTextFade, go = v->GoShown;
        const std::string status = v->StatusText;
        v->StatusText[0] = 0;
        v->GameState = GS_DISCARD;
        v->DiscardStep = 0;
        v->ScoreTextFade = 0;
        v->GoShown = 0;
        const Frame alone = Shot("alone");
        v->GameState = state;
        v->DiscardStep = discard_step;
        v->ScoreTextFade = fade;
        v->GoShown = go;
        snprintf(v->StatusText, sizeof v->StatusText, "%s", status.c_str());
        for (EngUInt8* h : hidden)
            *h = 0;
        for (EngUInt8* b : buttons)
            *b = 1;
        return alone;
    }
    // Whether a pixel lies inside a card's corners, drawn in or out by a margin.
    static bool Inside(const std::array<std::array<float, 2>, 4>& corners, float x, float y, float margin)
    {
        for (int i = 0; i < 4; i++)
        {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % 4];
            const float ex = b[0] - a[0], ey = b[1] - a[1];
            const float length = std::sqrt(ex * ex + ey * ey);
            // The corners run one way round; the card lies on the side where
            // the other two are.
            const auto& c = corners[(i + 2) % 4];
            const float side = (ex * (c[1] - a[1]) - ey * (c[0] - a[0])) > 0 ? 1.0f : -1.0f;
            if (side * (ex * (y - a[1]) - ey * (x - a[0])) / length < margin) return false;
        }
        return true;
    }
    // Where no later card of the card's own group lies over it, the frame
    // shows the card as it shows alone: nothing else covers it or cuts
    // through it.
    void ExpectUncovered(const Frame& frame, _GenGroup g, int index, const std::string& what)
    {
        CardGroup* group = Group(g);
        const auto corners = CardCorners(group, index);
        std::vector<std::array<std::array<float, 2>, 4>> later;
        for (int k = index + 1; k < group->num_cards; k++)
            later.push_back(CardCorners(group, k));
        const Frame alone = Alone(g, index);
        const Box box = CardBox(group, index);
        int shown = 0, changed = 0;
        for (int y = std::max(0, box.y0); y < std::min(480, box.y1); y++)
            for (int x = std::max(0, box.x0); x < std::min(640, box.x1); x++)
            {
                if (!Inside(corners, x + 0.5f, y + 0.5f, 2.0f)) continue;
                bool under = false;
                for (const auto& over : later)
                    under = under || Inside(over, x + 0.5f, y + 0.5f, -2.0f);
                if (under) continue;
                shown++;
                const size_t at = (size_t)(y * 640 + x) * 4;
                if (std::abs(frame[at] - alone[at]) + std::abs(frame[at + 1] - alone[at + 1]) +
                        std::abs(frame[at + 2] - alone[at + 2]) >
                    48)
                    changed++;
            }
        EXPECT_GT(shown, 100) << what;
        EXPECT_LE(changed, shown / 100) << what << ": " << changed << " of " << shown << " pixels covered";
    }
    void ClickCard(CardGroup* group, int index)
    {
        const Card& card = group->cards[index];
        const std::array<int, 2> p = OnScreen(group->position.x + card.position.x, group->position.y + card.position.y);
        Click(p[0], p[1]);
    }
    // The button of an action, clicked at its centre; false when none is up.
    bool ClickSceneButton(int action)
    {
        Cribbage* c = game->GetCribbage();
        for (int i = 0; i < c->SceneButtonsGetCount(); i++)
        {
            const _SceneButton* b = c->SceneButtonsGetButton(i);
            if (b->action != action || !b->visible || !b->enabled || b->fading_out) continue;
            const std::array<int, 2> p = OnScreen(b->x + b->width * 0.5f, b->y + b->height * 0.5f);
            Click(p[0], p[1]);
            return true;
        }
        return false;
    }
    void ClickMWinButton(MWinButton* button)
    {
        ASSERT_NE(button, nullptr);
        const _Dimension* area = button->GetDrawnAreaP();
        Click((int)(area->x + area->w / 2), (int)(area->y + area->h / 2));
    }
    _GameVars* Vars() { return game->GetGameVars(); }
    CardGroup* Group(_GenGroup g) { return game->GetGenClass()->GetGroup(g); }
    // Nothing moves and no score waits to be shown: a score still queued (the
    // starter's jack, say) takes the clicks while it is shown.
    bool Still()
    {
        return !game->GetCards()->AnimIsAnyOn() && Vars()->ScoreDisplayStep == 0 && Vars()->ScoreQueueLength == 0;
    }

    // A new game of the player's own (kept when left) dealt up to the
    // discard; the cuts are taken with Enter.
    void DealToDiscard(int dealer = -1)
    {
        game->GetScreens()->GetMainCC()->StartNewGame(0);
        _GameVars* v = Vars();
        for (int i = 0; i < 6000 && !(v->GameState == GS_DISCARD && v->DiscardStep == 3 && Still()); i++)
        {
            // The cut for the deal decided as asked: the lower card deals.
            if (dealer >= 0 && v->GameState == GS_CUT_FOR_DEALER)
            {
                v->PlayerCutRank = dealer == 0 ? 1 : 13;
                v->OppCutRank = dealer == 0 ? 13 : 1;
            }
            Frames(1);
            if (v->GameState == GS_CUT_FOR_DEALER || v->GameState == GS_CUT_DECK || v->GameState == GS_CUT_STARTER)
                game->GetCribbage()->KeyPressed(13);
        }
        ASSERT_EQ(v->GameState, GS_DISCARD) << EngLogErrorRecords();
        ASSERT_EQ(Group(GEN_GROUP_H_HAND)->num_cards, 6);
    }
    // The first two cards to the crib, then on to the player's turn in the play.
    void DiscardAndWaitForPlayTurn()
    {
        CardGroup* hand = Group(GEN_GROUP_H_HAND);
        hand->cards[0].selected = 1;
        hand->cards[1].selected = 1;
        Frames(2);
        ASSERT_TRUE(ClickSceneButton(7));
        _GameVars* v = Vars();
        for (int i = 0; i < 6000 && !(v->GameState == GS_PLAY && v->PlayStep == 2 && v->HandInput[0] && Still()); i++)
        {
            Frames(1);
            if (v->GameState == GS_CUT_STARTER) game->GetCribbage()->KeyPressed(13);
        }
        ASSERT_EQ(v->GameState, GS_PLAY) << EngLogErrorRecords();
        ASSERT_TRUE(v->HandInput[0]);
    }
    // A card of the hand that can go on the pile now.
    int PlayableCard()
    {
        CardGroup* hand = Group(GEN_GROUP_H_HAND);
        for (int i = 0; i < hand->num_cards; i++)
            if ((hand->cards[i].rank > 10 ? 10 : hand->cards[i].rank) <= 31 - Vars()->Crib.RunningCount) return i;
        return -1;
    }

    std::string home_dir;
    std::unique_ptr<ProgramHome> home;
    std::unique_ptr<Program> program;
    EngWindow* window = nullptr;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    long frames = 0;
};

TEST_F(TablePlayerTest, ClicksWithNoMoveBeforeThemChooseCardsAndPressDiscard)
{
    DealToDiscard();
    CardGroup* hand = Group(GEN_GROUP_H_HAND);
    ClickCard(hand, 2);
    Frames(1);
    ClickCard(hand, 4);
    Frames(1);
    EXPECT_TRUE(hand->cards[2].selected);
    EXPECT_TRUE(hand->cards[4].selected);
    // The Discard button came up under no pointer at all.
    ASSERT_TRUE(ClickSceneButton(7));
    for (int i = 0; i < 600 && hand->num_cards != 4; i++)
        Frames(1);
    EXPECT_EQ(hand->num_cards, 4);
    EXPECT_GT(Vars()->DiscardsDone[0], 0);
}

TEST_F(TablePlayerTest, OptionsFromTheTableGoBackToItAndEscapeKeepsTheGameForContinue)
{
    DealToDiscard();
    DiscardAndWaitForPlayTurn();
    const Frame table = Shot("way_back_table");

    // O opens the options over the table; their Back returns to the table.
    Key(SDLK_o);
    Frames(3);
    ASSERT_TRUE(mwin->AreScreensOn());
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_OPTIONS);
    Shot("way_back_options");
    // Back is the options window's hide button.
    ClickMWinButton(game->GetScreens()->GetOptionsCC()->GetWindow()->GetHideButton());
    Frames(3);
    EXPECT_FALSE(mwin->AreScreensOn());
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
    const Frame back = Shot("way_back_table_again");
    // The table is drawn again as it was, not the menu over it.
    EXPECT_NEAR(Brightness(back, 0, 60, 640, 360), Brightness(table, 0, 60, 640, 360), 6.0);

    // And the play goes on: a card clicked goes to the pile.
    const int card = PlayableCard();
    ASSERT_GE(card, 0);
    const int pile = Group(GEN_GROUP_RUN_PILE)->num_cards;
    ClickCard(Group(GEN_GROUP_H_HAND), card);
    for (int i = 0; i < 300 && Group(GEN_GROUP_RUN_PILE)->num_cards == pile; i++)
        Frames(1);
    EXPECT_EQ(Group(GEN_GROUP_RUN_PILE)->num_cards, pile + 1);
    for (int i = 0; i < 600 && !Still(); i++)
        Frames(1);

    // Escape leaves for the menu with the game saved; Continue Game takes it
    // up at the same scores.
    const int scores[2] = {Vars()->Scores[0], Vars()->Scores[1]};
    const int played = Group(GEN_GROUP_RUN_PILE)->num_cards;
    Key(SDLK_ESCAPE);
    Frames(10);
    ASSERT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    MainCC* menu = game->GetScreens()->GetMainCC();
    ClickMWinButton(menu->GetButton(MAIN_CONTINUEGAME));
    Frames(3);
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE) << EngLogErrorRecords();
    Shot("way_back_continued");
    EXPECT_EQ(Vars()->Scores[0], scores[0]);
    EXPECT_EQ(Vars()->Scores[1], scores[1]);
    EXPECT_EQ(Group(GEN_GROUP_RUN_PILE)->num_cards, played);

    // A screen opened from the table that leads on to the main menu instead
    // keeps the game as Escape does.
    Key(SDLK_o);
    Frames(2);
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)CRIB_SCREEN_OPTIONS);
    game->GetGenClass()->DeleteSavedGame(0);
    game->GetScreens()->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
    Frames(10);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_TRUE(game->GetGenClass()->IsSavedGameOk(0));
    // A card in flight when the game was saved has landed in it.
    const int on_pile = Group(GEN_GROUP_RUN_PILE)->num_cards;
    Shot("way_back_menu");
    ClickMWinButton(menu->GetButton(MAIN_CONTINUEGAME));
    Frames(3);
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_TABLE) << EngLogErrorRecords();
    EXPECT_EQ(Group(GEN_GROUP_RUN_PILE)->num_cards, on_pile);
}

// The player's count as the panel shows it: four lines, the last two the
// computer's muggins lines, with the hand's score under them; then a refused
// claim in the balloon over the panel.
TEST_F(TablePlayerTest, TheCountReadsInsideItsPanelAboveTheScoreAndARefusalShows)
{
    DealToDiscard();
    Cribbage* c = game->GetCribbage();
    _GameVars* v = Vars();
    CardGroup* hand = Group(GEN_GROUP_H_HAND);
    CardGroup* deck = Group(GEN_GROUP_DECK);
    const int ranks[4] = {5, 5, 10, 11};
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(hand->cards[i].SetSuitAndRank((_CardsSuit)(i % 4), (_CardsRank)ranks[i]));
    ASSERT_TRUE(deck->cards[deck->num_cards - 1].SetSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_KING));
    v->GameState = GS_COUNT;
    v->CountState = CS_PLAYER_COUNT1;
    v->CountingSide = 0;
    v->NumCountLines = 0;
    c->CompCountLines(0, 0, 1);
    ASSERT_GE(v->NumCountLines, 4);
    v->NumCountLines = 4;
    for (int i = 0; i < 4; i++)
        c->CountLineSetText(i, i >= 2 ? 1 : 0);
    v->CountListHidden = 0;
    v->CountListAlpha = 1.0f;
    c->ScoreAddToQueue((_CribScoreType)SCORE_TYPE_HAND, 12, 0, -1);
    for (int i = 0; i < 300 && !(v->ScoreTextFade == 2 && v->ScoreTextAlpha >= 1.0f); i++)
        Frames(1);
    ASSERT_EQ(v->ScoreTextFade, 2);
    const Frame lines = Shot("count_four_lines");
    const int claimed = v->NumCountLines;
    v->NumCountLines = 0;
    const Frame bare = Shot("count_no_lines");
    v->NumCountLines = (EngInt8)claimed;

    const Box panel = OnScreen(&game->GetLayoutValues()->CountBack[0].x);
    const Box bar = OnScreen(v->ScoreTextBox);
    // The rows the lines drew on, in bands, one band a line.
    std::vector<Box> bands;
    for (int y = 0; y < 480; y++)
    {
        int x0 = 640, x1 = 0;
        for (int x = 0; x < 640; x++)
        {
            const size_t at = (size_t)(y * 640 + x) * 4;
            if (std::abs(Luminance(&lines[at]) - Luminance(&bare[at])) > 0.03) x0 = std::min(x0, x), x1 = x + 1;
        }
        if (x1 == 0) continue;
        if (bands.empty() || bands.back().y1 < y)
            bands.push_back({x0, y, x1, y + 1});
        else
            bands.back() = {std::min(bands.back().x0, x0), bands.back().y0, std::max(bands.back().x1, x1), y + 1};
    }
    ASSERT_EQ(bands.size(), 4u);
    const int rim = (panel.y1 - panel.y0) / 20 + 2;
    for (size_t i = 0; i < bands.size(); i++)
    {
        const Box& b = bands[i];
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_GE(b.x0, panel.x0 + rim);
        EXPECT_LE(b.x1, panel.x1 - rim);
        EXPECT_GE(b.y0, panel.y0 + rim);
        EXPECT_LE(b.y1, bar.y0);
        EXPECT_GE(TextContrast(lines, bare, b), 4.5);
    }

    // Two cards claimed as a run are refused in the balloon, over the panel.
    hand->cards[0].selected = 1;
    hand->cards[2].selected = 1;
    Cribbage::CountAddRunCB(c);
    Frames(30);
    const Frame refused = Shot("count_refused");
    int red = 0;
    for (int y = panel.y0; y < std::min(480, panel.y1 + 40); y++)
        for (int x = panel.x0; x < panel.x1; x++)
        {
            const unsigned char* p = &refused[(size_t)(y * 640 + x) * 4];
            if (p[0] > 190 && p[1] > 70 && p[1] < 170 && p[2] < 160 && p[0] > p[1] + 60) red++;
        }
    EXPECT_GT(red, 60);
}
// Where the computer deals, the crib and the deck with the starter lie at the
// top right, beside the cut row and above the count's box; the play pile
// fans out with each card lying on the one before. Each card is checked on
// the drawn frame: where no later card of its own pile lies over it, the
// table shows it just as when it lies there alone.
TEST_F(TablePlayerTest, TheStarterThePilesCardsAndTheCribLieClearOfEverythingElse)
{
    DealToDiscard(1);
    ASSERT_EQ(Vars()->Crib.Dealer, 1);
    _GameVars* v = Vars();
    CardGroup* hand = Group(GEN_GROUP_H_HAND);
    hand->cards[0].selected = 1;
    hand->cards[1].selected = 1;
    Frames(2);
    ASSERT_TRUE(ClickSceneButton(7));
    // The crib is whole and the deck spread in the row for the starter's cut.
    for (int i = 0; i < 3000 && !(v->GameState == GS_CUT_STARTER && v->CutStarterStep >= 1 && Still()); i++)
        Frames(1);
    ASSERT_EQ(v->GameState, GS_CUT_STARTER);
    ASSERT_EQ(Group(GEN_GROUP_CRIB)->num_cards, 4);
    {
        const Frame cut = Shot("clear_cut_starter");
        for (int i = 0; i < 4; i++)
            ExpectUncovered(cut, GEN_GROUP_CRIB, i, "crib card " + std::to_string(i));
    }

    // The play: the pile looked at each time a card has landed on it, up to
    // the eighth.
    game->GetCribbage()->KeyPressed(13);
    CardGroup* run = Group(GEN_GROUP_RUN_PILE);
    CardGroup* deck = Group(GEN_GROUP_DECK);
    int looked = 0;
    for (int i = 0; i < 20000 && v->GameState <= GS_PLAY && looked < 8; i++)
    {
        Frames(1);
        if (v->GameState == GS_CUT_STARTER) game->GetCribbage()->KeyPressed(13);
        if (run->num_cards > looked && !game->GetCards()->AnimIsAnyOn())
        {
            looked = run->num_cards;
            const Frame play = Shot(("clear_play_" + std::to_string(looked)).c_str());
            for (int k = 0; k < looked; k++)
                ExpectUncovered(play, GEN_GROUP_RUN_PILE, k,
                                "pile card " + std::to_string(k) + " of " + std::to_string(looked));
            if (looked == 8) ExpectUncovered(play, GEN_GROUP_DECK, deck->num_cards - 1, "starter in the play");
        }
        if (v->GameState == GS_PLAY && v->PlayStep == 2 && v->HandInput[0] && Still())
        {
            const int card = PlayableCard();
            if (card >= 0) ClickCard(hand, card);
        }
    }
    ASSERT_EQ(looked, 8) << EngLogErrorRecords();

    // The count: the player, not dealing, counts first, with the count's
    // total in its box beside the deck.
    for (int i = 0; i < 20000 && !(v->GameState == GS_COUNT && v->CountState == CS_PLAYER_COUNT1 && Still()); i++)
        Frames(1);
    ASSERT_EQ(v->CountState, CS_PLAYER_COUNT1) << EngLogErrorRecords();
    Frames(30);
    const Frame count = Shot("clear_count");
    ExpectUncovered(count, GEN_GROUP_DECK, deck->num_cards - 1, "starter in the count");
}
// Each camera with Look From Y at the far end of its slider still shows the
// computer's hand whole below the status line across the top of the table.
TEST_F(TablePlayerTest, TheStatusLineLiesClearOfTheFarHandWhateverTheCamera)
{
    DealToDiscard(1);
    ASSERT_NE(Vars()->StatusText[0], 0);
    _UserOptions* options = game->GetUserOptions();
    const _GameLayoutValues* layout = game->GetLayoutValues();
    CardGroup* far_hand = Group(GEN_GROUP_C_HAND);
    ASSERT_GE(far_hand->num_cards, 4);
    for (int camera = 0; camera < 10; camera++)
    {
        options->CurrentCamera = (EngInt16)camera;
        CamerasSetDefaultOptions(options->CameraPresets, camera);
        _CameraPreset* preset = &options->CameraPresets[camera];
        // The far end of the Look From Y slider's range (-20 to 70).
        float top = 0;
        CamerasUsableRange(preset, 1, -20.0f, 70.0f, layout, nullptr, &top);
        preset->FromY = top;
        Frames(1);
        const std::string what =
            "camera " + std::to_string(camera + 1) + ", Look From Y " + std::to_string(preset->FromY) + ", card ";
        const Frame frame = Shot(("far_hand_camera_" + std::to_string(camera + 1)).c_str());
        for (int k = 0; k < far_hand->num_cards; k++)
            ExpectUncovered(frame, GEN_GROUP_C_HAND, k, what + std::to_string(k));
    }
    CamerasSetDefaultOptions(options->CameraPresets, -1);
}

// The message, question and help popups over the dealt table: each of their
// texts (message, title, button captions) keeps a contrast of 4.5:1 or more
// with what lies behind it, measured against the same popup with that text
// blanked.
TEST_F(TablePlayerTest, PopupTextsReadOverTheDealtTable)
{
    DealToDiscard();
    struct Kind
    {
        const char* name;
        std::function<bool()> open;
    };
    const Kind kinds[] = {
        {"popup_message",
         [&] { return mwin->PopupMessage("You need to connect your player to an online account first."); }},
        {"popup_question", [&]
         { return mwin->PopupYesNo(nullptr, "Do you want to quit this game and start a new one?", nullptr, nullptr); }},
        {"popup_help",
         [&]
         {
             return mwin->PopupMessageTitled(
                 "Muggins", "If a player forgets some card sequences while counting his or her cards, the other player "
                            "can \"Call Muggins\" to score those points missed.");
         }},
    };
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        ASSERT_TRUE(kind.open());
        Frames(3);
        const Frame shown = Shot(kind.name);
        int texts = 0;
        for (int which = 0; which <= 3; which++)
        {
            MWinButton* button = mwin->PopupGetButton(which);
            if (!button) continue;
            const std::string caption = button->GetCaption() ? button->GetCaption() : "";
            if (caption.empty()) continue;
            const _Dimension* a = button->GetDrawnAreaP();
            button->SetCaption(" ");
            const Frame blank = Shot("popup_blank");
            button->SetCaption(caption.c_str());
            // Inside the button's frame.
            EXPECT_GE(TextContrast(shown, blank,
                                   {(int)a->x + 4, (int)a->y + 4, (int)(a->x + a->w) - 4, (int)(a->y + a->h) - 4}),
                      4.5)
                << caption;
            texts++;
        }
        EXPECT_GE(texts, 2);
        MWinWindow* window = mwin->PopupGetWindow();
        const std::string title = window->GetTitleText() ? window->GetTitleText() : "";
        if (kind.name == std::string("popup_help"))
        {
            _Dimension area{};
            window->GetArea(&area);
            _Dimension r = window->TitleTextRect();
            r.x += area.x;
            r.y += area.y;
            window->SetTitle(" ");
            const Frame blank = Shot("popup_blank_title");
            window->SetTitle(title.c_str());
            EXPECT_GE(
                TextContrast(shown, blank, {(int)r.x + 4, (int)r.y + 4, (int)(r.x + r.w) - 4, (int)(r.y + r.h) - 4}),
                4.5)
                << title;
        }
        mwin->PopupTurnOff();
        Frames(2);
    }
}
// The New Game dialog over the main menu: its title, labels and buttons read
// at 4.5:1 or more against the dialog, and each choice shows plainly which
// of its two entries is chosen: the chosen half differs clearly in colour
// from the other, and clicking the other half moves that look to it.
TEST_F(TablePlayerTest, TheNewGameDialogReadsAndShowsItsChoices)
{
    MainCC* menu = game->GetScreens()->GetMainCC();
    ClickMWinButton(menu->GetButton(MAIN_NEWGAME));
    Frames(3);
    GameCC* dialog = game->GetScreens()->GetGameCC();
    ASSERT_NE(dialog->GetButton(GAME_START), nullptr);
    const Frame shown = Shot("new_game_dialog");
    for (int member : {GAME_NEWGAMETEXT, GAME_START, GAME_GAMELENGTHTEXT, GAME_MUGGINSONTEXT, GAME_COMPLEVELTEXT,
                       GAME_BACK, GAME_INFOTEXT})
    {
        MWinButton* button = dialog->GetButton(member);
        ASSERT_NE(button, nullptr);
        const std::string caption = button->GetCaption() ? button->GetCaption() : "";
        if (caption.empty()) continue;
        const _Dimension* a = button->GetDrawnAreaP();
        button->SetCaption(" ");
        const Frame blank = Shot("new_game_blank");
        button->SetCaption(caption.c_str());
        EXPECT_GE(
            TextContrast(shown, blank, {(int)a->x + 4, (int)a->y + 4, (int)(a->x + a->w) - 4, (int)(a->y + a->h) - 4}),
            4.5)
            << caption;
    }

    // The mean colour of each half of a choice.
    auto halves = [](const Frame& frame, const _Dimension* a)
    {
        std::array<std::array<double, 3>, 2> mean{};
        const int w = (int)a->w / 2;
        for (int half = 0; half < 2; half++)
        {
            int n = 0;
            for (int y = (int)a->y + 4; y < (int)(a->y + a->h) - 4; y++)
                for (int x = (int)a->x + half * w + 4; x < (int)a->x + (half + 1) * w - 4; x++, n++)
                    for (int c = 0; c < 3; c++)
                        mean[half][c] += frame[(size_t)(y * 640 + x) * 4 + c];
            for (int c = 0; c < 3; c++)
                mean[half][c] /= n;
        }
        return mean;
    };
    auto distance = [](const std::array<double, 3>& p, const std::array<double, 3>& q)
    { return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]); };
    for (int member : {GAME_GAMELENGTH, GAME_MUGGINSON, GAME_COMPLEVEL})
    {
        MWinButton* choice = dialog->GetButton(member);
        SCOPED_TRACE(member);
        const int chosen = choice->ChoiceGetSel();
        ASSERT_TRUE(chosen == 0 || chosen == 1);
        const _Dimension* a = choice->GetDrawnAreaP();
        const auto before = halves(Shot("new_game_choice"), a);
        EXPECT_GT(distance(before[0], before[1]), 60.0);
        // The other entry clicked: the chosen look goes with it.
        Click((int)(a->x + a->w * (chosen == 0 ? 0.75f : 0.25f)), (int)(a->y + a->h / 2));
        Frames(2);
        ASSERT_EQ(choice->ChoiceGetSel(), 1 - chosen);
        const auto after = halves(Shot("new_game_choice_other"), a);
        EXPECT_LT(distance(after[1 - chosen], before[chosen]), 20.0);
        EXPECT_LT(distance(after[chosen], before[1 - chosen]), 20.0);
    }
}
} // namespace
