// The dealt table drawn by the whole program on the OpenGL device (SDL's
// offscreen driver) with the generated default deck, through a new player's
// camera and through the camera that looks straight down. Saved as PNG when
// CRIBBAGE_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <lodepng.h>
#include <string>
#include <vector>

#include "Cameras.h"
#include "CardGroup.h"
#include "CribMpMatchRecords.h"
#include "CribMpSavedGame.h"
#include "CribMpTestTransport.h"
#include "Cards.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameLayout.h"
#include "GenClass.h"
#include "MWin.h"
#include "MainConstants.h"
#include "MainScreen.h"
#include "PlatRender.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramWindow.h"
#include "ProgramStart.h"
#include "Resolution.h"
#include "TableFrame.h"
#include "TextContrast.h"
#include "UserInfo.h"

// Mesa keeps blocks the leak checker cannot name.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace
{
const int frame_w = 1024, frame_h = 768;

// One frame read back with the matrices the table was drawn with.
struct Shot
{
    std::vector<unsigned char> pixels;
    PlatMatrix view{}, projection{};

    std::array<int, 3> At(std::array<int, 2> p) const
    {
        const unsigned char* q = &pixels[(p[1] * frame_w + p[0]) * 4];
        return {q[0], q[1], q[2]};
    }
    std::array<int, 2> OnFrame(float x, float y, float z = 0.0f) const
    {
        return TableOnFrame(view, projection, x, y, z, frame_w, frame_h);
    }
    // The mean brightness inside a box of the table, given by two corners.
    double Brightness(float x0, float y0, float x1, float y1) const
    {
        const std::array<int, 2> a = OnFrame(x0, y1), b = OnFrame(x1, y0);
        double sum = 0;
        int n = 0;
        for (int y = a[1]; y < b[1]; y++)
            for (int x = a[0]; x < b[0]; x++)
            {
                const std::array<int, 3> c = At({x, y});
                sum += (c[0] + c[1] + c[2]) / 3.0;
                n++;
            }
        return n ? sum / n : 0.0;
    }
    // Rows of red card ink inside a box of the table, top row first.
    std::vector<int> RedRows(float x0, float y0, float x1, float y1) const
    {
        const std::array<int, 2> a = OnFrame(x0, y1), b = OnFrame(x1, y0);
        std::vector<int> rows;
        for (int y = a[1]; y < b[1]; y++)
        {
            int n = 0;
            for (int x = a[0]; x < b[0]; x++)
            {
                const std::array<int, 3> c = At({x, y});
                if (c[0] > 150 && c[1] < 90 && c[2] < 90) n++;
            }
            rows.push_back(n);
        }
        return rows;
    }
    // Red card ink inside a box of the table, given by two corners.
    int Red(float x0, float y0, float x1, float y1) const
    {
        const std::array<int, 2> a = OnFrame(x0, y1), b = OnFrame(x1, y0);
        int n = 0;
        for (int y = a[1]; y < b[1]; y++)
            for (int x = a[0]; x < b[0]; x++)
            {
                const std::array<int, 3> c = At({x, y});
                if (c[0] > 150 && c[1] < 90 && c[2] < 90) n++;
            }
        return n;
    }
};

bool IsWhite(const std::array<int, 3>& c)
{
    return c[0] > 200 && c[1] > 200 && c[2] > 200;
}

class TableScreenshotTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ResetProgramModules();
        UseOpenGLRenderer();
        SetUpDisplaySettings();
        // A preference folder of its own, so that the deck's faces are generated and loaded.
        char pattern[] = "/tmp/tableshot_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        const char* old_home = getenv("HOME");
        saved_home = old_home ? old_home : "";
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        FreshPrefFolder();
        program = new Program();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(frame_w, frame_h);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        ASSERT_NE(game, nullptr);
        StartOwnClockAt(eng_main_time);
    }
    void TearDown() override
    {
        if (program) program->Shutdown();
        delete program;
        PlatRenderSetKind(PLAT_RENDER_NULL);
        EngMainResetForTests();
        PrefFolderResetForTests();
        setenv("HOME", saved_home.c_str(), 1);
        if (!home.empty())
        {
            EXPECT_EQ(system(("rm -rf '" + home + "'").c_str()), 0);
        }
        if (__lsan_enable) __lsan_enable();
    }
    void Frames(int n)
    {
        // The engine clock moves a sixtieth of a second a frame.
        for (int i = 0; i < n; i++)
        {
            eng_frame_time = 1.0f / 60.0f;
            eng_main_time += eng_frame_time;
            program->TickCB();
            program->RenderCB();
        }
    }
    Shot Grab(const char* name)
    {
        Shot shot;
        game->GetCameras()->SetCamera(-1);
        game->ApplySceneSettings();
        // The program's own frame, read back before it is shown.
        program->RenderCB();
        shot.view = eng_main_device->GetDX9()->GetViewMatrix();
        shot.projection = eng_main_device->GetDX9()->GetProjectionMatrix();
        glReadBuffer(GL_BACK);
        std::vector<unsigned char> upside_down(frame_w * frame_h * 4);
        glReadPixels(0, 0, frame_w, frame_h, GL_RGBA, GL_UNSIGNED_BYTE, upside_down.data());
        shot.pixels.assign(upside_down.size(), 0);
        for (int row = 0; row < frame_h; row++)
            memcpy(&shot.pixels[row * frame_w * 4], &upside_down[(frame_h - 1 - row) * frame_w * 4], frame_w * 4);
        if (const char* out = getenv("CRIBBAGE_SCREENSHOT_DIR"))
            lodepng_encode32_file((std::string(out) + "/" + name + ".png").c_str(), shot.pixels.data(), frame_w,
                                  frame_h);
        return shot;
    }

    // A new game from the main menu, up to the player's discard; the player's
    // cuts are taken with the Enter key as soon as they are asked for.
    void DealToTheDiscard()
    {
        Frames(2);
        ASSERT_EQ(game->GetMWin()->GetCurrentScreen(), GAME_MAIN_SCREEN_ID) << EngLogErrorRecords();
        game->GetUserOptions()->ExperienceAsked = 1;
        if (game->GetMWin()->IsPopupOn()) game->GetMWin()->PopupTurnOff();
        Frames(2);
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
    }

    std::string home, saved_home;
    Program* program = nullptr;
    Game* game = nullptr;
};

TEST_F(TableScreenshotTest, TheDealtTableThroughTheFirstCameraAndFromStraightAbove)
{
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
    Cribbage* cribbage = game->GetCribbage();
    GenClass* gen_class = cribbage->GetGenClass();
    Cards* cards = game->GetCards();
    CardGroup* hand = gen_class->GetGroup(GEN_GROUP_H_HAND);
    CardGroup* opponent = gen_class->GetGroup(GEN_GROUP_C_HAND);
    CardGroup* deck = gen_class->GetGroup(GEN_GROUP_DECK);
    ASSERT_EQ(hand->num_cards, 6);
    ASSERT_EQ(opponent->num_cards, 6);
    // The ace of hearts first in the hand, the second card chosen for the crib.
    ASSERT_TRUE(hand->cards[0].SetSuitAndRank(CARDS_SUIT_HEARTS, CARDS_RANK_ACE));
    hand->cards[1].selected = 1;
    Frames(3);
    EXPECT_EQ(game->GetUserOptions()->CurrentCamera, 1);
    const Shot first = Grab("table_camera_1");

    const float hw = cards->GetCardWidth() * 0.5f, hh = cards->GetCardHeight() * 0.5f;
    auto centre = [](const CardGroup* g, int i) {
        return std::array<float, 2>{g->position.x + g->cards[i].position.x, g->position.y + g->cards[i].position.y};
    };
    // The player's six faces along the bottom, the opponent's six backs along the top.
    for (int i = 0; i < 6; i++)
    {
        const std::array<float, 2> c = centre(hand, i);
        const std::array<int, 2> p = first.OnFrame(c[0], c[1] - hh * 0.9f);
        EXPECT_GT(p[1], frame_h * 3 / 4) << i;
        // The white margin beside the index column, whatever the card (the
        // chosen one's is the highlight's, checked below).
        if (i != 1)
        {
            EXPECT_GT(first.Brightness(c[0] - hw * 0.92f, c[1] - hh * 0.3f, c[0] - hw * 0.78f, c[1] + hh * 0.3f), 170.0)
                << i;
        }
        const std::array<float, 2> o = centre(opponent, i);
        const std::array<int, 2> q = first.OnFrame(o[0], o[1]);
        EXPECT_LT(q[1], frame_h / 3) << i;
        EXPECT_LT(first.Brightness(o[0] - hw * 0.6f, o[1] - hh * 0.6f, o[0] + hw * 0.6f, o[1] + hh * 0.6f), 110.0) << i;
    }
    // The ace reads the right way round: its index top left, nothing top
    // right, and the heart in its middle with its lobes up and its point down.
    {
        const std::array<float, 2> c = centre(hand, 0);
        const float l = c[0] - hw, r = c[0] + hw, t = c[1] + hh;
        const int index = first.Red(l, t - hh * 0.45f, l + hw * 0.4f, t);
        EXPECT_GT(index, 8);
        EXPECT_LT(first.Red(r - hw * 0.4f, t - hh * 0.45f, r, t) * 4, index);
        std::vector<int> rows = first.RedRows(c[0] - hw * 0.5f, c[1] - hh * 0.4f, c[0] + hw * 0.5f, c[1] + hh * 0.4f);
        while (!rows.empty() && rows.front() == 0)
            rows.erase(rows.begin());
        while (!rows.empty() && rows.back() == 0)
            rows.pop_back();
        ASSERT_GT(rows.size(), 6u);
        const size_t third = rows.size() / 3;
        int upper = 0, lower = 0;
        for (size_t i = 0; i < third; i++)
        {
            upper += rows[i];
            lower += rows[rows.size() - 1 - i];
        }
        EXPECT_GT(upper, lower + lower / 4) << upper << " " << lower;
    }
    // The chosen card's white edge turns orange under the highlight; its neighbour's stays white.
    {
        const std::array<float, 2> chosen = centre(hand, 1), other = centre(hand, 2);
        const std::array<int, 3> edge = first.At(first.OnFrame(chosen[0] - hw * 0.95f, chosen[1]));
        EXPECT_GT(edge[0], 180);
        EXPECT_LT(edge[2], 100);
        EXPECT_GT(edge[0], edge[1] + 50);
        EXPECT_TRUE(IsWhite(first.At(first.OnFrame(other[0] - hw * 0.95f, other[1]))));
    }
    // The deck: its top card's back, dark and patterned, not the red cloth.
    {
        ASSERT_GT(deck->num_cards, 30);
        const float x = deck->position.x, y = deck->position.y, top = deck->stack_height;
        const std::array<int, 3> back = first.At(first.OnFrame(x, y, top));
        EXPECT_LT(back[0], back[1] + 60);
        EXPECT_LT(first.Brightness(x - hw * 0.6f, y - hh * 0.6f, x + hw * 0.6f, y + hh * 0.6f), 110.0);
    }

    // From straight above the table is seen without perspective tilt: the
    // near and far edges of a card are equally wide on the frame.
    game->GetUserOptions()->CurrentCamera = 0;
    const Shot above = Grab("table_camera_0");
    EXPECT_NEAR(above.view.m[0][2], 0.0f, 1e-3f);
    EXPECT_NEAR(above.view.m[1][2], 0.0f, 1e-3f);
    {
        const std::array<float, 2> c = centre(hand, 3);
        const std::array<int, 2> nl = above.OnFrame(c[0] - hw, c[1] - hh), nr = above.OnFrame(c[0] + hw, c[1] - hh);
        const std::array<int, 2> fl = above.OnFrame(c[0] - hw, c[1] + hh), fr = above.OnFrame(c[0] + hw, c[1] + hh);
        EXPECT_NEAR(nr[0] - nl[0], fr[0] - fl[0], 1);
        EXPECT_GT(above.Brightness(c[0] - hw * 0.92f, c[1] - hh * 0.3f, c[0] - hw * 0.78f, c[1] + hh * 0.3f), 170.0);
    }
}

// The count's line list: beside each claimed line, its cards as small faces of
// the table's deck; a line of black cards shows no red, a line with a heart does.
TEST_F(TableScreenshotTest, TheCountListsEachLineWithItsCardsAsFaces)
{
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
    Cribbage* cribbage = game->GetCribbage();
    _GameVars* vars = cribbage->GetGameVars();
    cribbage->SceneButtonsRemoveAll(0);
    vars->GameState = GS_COUNT;
    vars->CountState = CS_PLAYER_COUNT1;
    vars->CountingSide = 0;
    vars->CountListHidden = 0;
    vars->CountListAlpha = 1.0f;
    vars->CountTotal = 0;
    struct Claim
    {
        _CountLineType kind;
        std::vector<std::array<int, 2>> cards; // suit, rank
    };
    const Claim claims[] = {
        {COUNT_LINE_FIFTEEN, {{CARDS_SUIT_SPADES, 10}, {CARDS_SUIT_CLUBS, 5}}},
        {COUNT_LINE_PAIRS, {{CARDS_SUIT_HEARTS, 5}, {CARDS_SUIT_CLUBS, 5}}},
        {COUNT_LINE_RUN, {{CARDS_SUIT_DIAMONDS, 3}, {CARDS_SUIT_HEARTS, 4}, {CARDS_SUIT_CLUBS, 5}}},
    };
    vars->NumCountLines = 0;
    for (const Claim& c : claims)
    {
        _CountLine& line = vars->CountLines[vars->NumCountLines];
        memset(&line, 0, sizeof(line));
        line.Kind = c.kind;
        line.Points = 2;
        line.NumCards = (EngInt8)c.cards.size();
        for (size_t i = 0; i < c.cards.size(); i++)
        {
            line.CardNums[i] = (EngInt8)i;
            line.Suits[i] = (EngInt8)c.cards[i][0];
            line.Ranks[i] = (EngInt8)c.cards[i][1];
            line.Values[i] = (EngInt8)c.cards[i][1];
        }
        cribbage->CountLineSetText(vars->NumCountLines, 0);
        vars->NumCountLines++;
    }
    const Shot shot = Grab("count_lines");

    // Each line's band of the panel, from the layout, and the part of it
    // right of the line's name, where its cards go.
    const _GameLayoutValues* layout = game->GetLayoutValues();
    const _GameRect& back = layout->CountBack[0];
    const float spacing = layout->CountListSpacing;
    const float top = back.y + back.h + layout->CountListValues[0];
    const float right = back.x + back.w;
    auto count = [&](const Shot& s, int line, bool red)
    {
        const float y = top - (float)line * spacing;
        const std::array<int, 2> a = s.OnFrame(back.x + back.w * 0.5f, y + spacing * 0.4f);
        const std::array<int, 2> b = s.OnFrame(right, y - spacing * 0.4f);
        int n = 0;
        for (int py = a[1]; py < b[1]; py++)
            for (int px = a[0]; px < b[0]; px++)
            {
                const std::array<int, 3> c = s.At({px, py});
                if (red ? (c[0] > 150 && c[1] < 110 && c[2] < 110) : IsWhite(c)) n++;
            }
        return n;
    };
    const std::array<int, 2> p0 = shot.OnFrame(0, top), p1 = shot.OnFrame(0, top - spacing);
    const int line_px = p1[1] - p0[1];
    ASSERT_GT(line_px, 12) << "a line is some pixels high";
    for (int line = 0; line < 3; line++)
    {
        // A face's white is most of its area: a card is at least a third of
        // a line high and wide on the frame.
        EXPECT_GT(count(shot, line, false), (int)claims[line].cards.size() * line_px * line_px / 6) << line;
    }
    EXPECT_EQ(count(shot, 0, true), 0) << "ten and five of black suits";
    EXPECT_GT(count(shot, 1, true), 4) << "the five of hearts";
    EXPECT_GT(count(shot, 2, true), 8) << "the three of diamonds and four of hearts";

    // Without the cards of the lines, nothing white lies there.
    for (int line = 0; line < 3; line++)
        vars->CountLines[line].NumCards = 0;
    const Shot bare = Grab("count_lines_without_cards");
    for (int line = 0; line < 3; line++)
        EXPECT_LT(count(bare, line, false), line_px) << line;
}

// The score said during the count ("... for the hand") reads against its
// panel over the table.
TEST_F(TableScreenshotTest, TheCountsScoreReadsAgainstItsPanel)
{
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
    Cribbage* cribbage = game->GetCribbage();
    _GameVars* vars = cribbage->GetGameVars();
    cribbage->SceneButtonsRemoveAll(0);
    vars->GameState = GS_COUNT;
    vars->CountState = CS_PLAYER_COUNT1;
    vars->CountingSide = 0;
    vars->CountListHidden = 0;
    vars->CountListAlpha = 1.0f;
    vars->NumCountLines = 0;
    vars->ScorePlayer = 0;
    vars->ScoreCountedFor = 0;
    vars->ScoreType = SCORE_TYPE_HAND;
    vars->ScorePoints = 8;
    cribbage->ScoreComposeText(vars->ScoreText, sizeof(vars->ScoreText), vars->ScoreType, vars->ScorePoints, 0, 0);
    ASSERT_GT(strlen(vars->ScoreText), 3u);
    cribbage->ScoreSetTextPosition();
    vars->ScoreTextFade = 2;
    vars->ScoreTextAlpha = 1.0f;
    const Shot shot = Grab("count_score");
    // The inner part of the panel, clear of its rounded ends.
    const float* box = vars->ScoreTextBox;
    const std::array<int, 2> a = shot.OnFrame(box[0] + box[2] * 0.15f, box[1] + box[3] * 0.9f);
    const std::array<int, 2> b = shot.OnFrame(box[0] + box[2] * 0.85f, box[1] + box[3] * 0.1f);
    ASSERT_GT(b[0] - a[0], 20);
    ASSERT_GT(b[1] - a[1], 6);
    std::vector<unsigned char> pixels(640 * 480 * 4, 0);
    // TextContrast reads a 640-wide frame: the panel's rectangle is copied into one.
    const int w = std::min(b[0] - a[0], 640), h = std::min(b[1] - a[1], 480);
    for (int y = 0; y < h; y++)
        memcpy(&pixels[y * 640 * 4], &shot.pixels[((a[1] + y) * frame_w + a[0]) * 4], (size_t)w * 4);
    EXPECT_GE(TextContrast(pixels, 0, 0, w, h), 4.5) << vars->ScoreText;
}

// The match records of a network game kept in memory.
class MemoryRecords : public CribMpMatchRecords
{
  public:
    bool SaveCurrentGame(const void* data, EngUInt32 size) override
    {
        file.assign((const EngUInt8*)data, (const EngUInt8*)data + size);
        return true;
    }
    void* LoadLastSavedGame(EngUInt32) override { return nullptr; }
    const _MpGameVars* GetMatchRecord() override { return &vars; }
    void SetMatchRecord(const _MpGameVars* in) override { vars = *in; }
    void SwapPlayersAroundInGameVars() override { MpGameVarsSwapPlayers(&vars); }
    void ShowTable() override {}
    std::vector<EngUInt8> file;
    _MpGameVars vars{};
};

// A client that takes the host's game sits on its own side of the table: the
// host's view of the deal (its hand in front, the dealer's deck on the
// host's side) turns round, so the client's own cards come to the front face
// up and the deck moves to the other end.
TEST_F(TableScreenshotTest, AClientRebuiltFromTheHostsGameSitsOnItsOwnSide)
{
    ASSERT_NO_FATAL_FAILURE(DealToTheDiscard());
    Cribbage* cribbage = game->GetCribbage();
    GenClass* gen_class = cribbage->GetGenClass();
    Cards* cards = game->GetCards();
    _GameVars* vars = cribbage->GetGameVars();
    CribMpTestTransport transport;
    transport.local = 1;
    MemoryRecords records;
    game->GetGen()->GameType = GAME_TYPE_NETWORK;
    ASSERT_TRUE(cribbage->MpSetupAndStartGame(&transport));
    ASSERT_TRUE(cribbage->MpInitForNewGame());
    cribbage->MpSetMatchRecords(&records);
    gen_class->StopAnims();
    vars->DiscardStep = 0;
    const int host_dealer = vars->Crib.Dealer;
    const std::string host_hand = gen_class->GetGroup(GEN_GROUP_H_HAND)->cards[0].GetShortName();
    ASSERT_TRUE(cribbage->MpSaveCurrentGame(0));
    std::vector<EngUInt8> record(cribbage->MpGetSavedGame(), cribbage->MpGetSavedGame() + CRIB_MP_SAVED_GAME_SIZE);
    ASSERT_TRUE(CribMpSavedGameConvert(record.data(), (EngUInt32)record.size(), true));
    ASSERT_TRUE(CribMpSavedGameConvert(record.data(), (EngUInt32)record.size(), false));

    // The wait while the two programs are brought together.
    cribbage->MpStartSync();
    Frames(2);
    EXPECT_STREQ(vars->StatusText, "Synchronizing ...");
    Grab("table_synchronizing");

    ASSERT_TRUE(cribbage->MpStartGameFromSavedGameCB(false, record.data(), (EngUInt32)record.size(), false));
    transport.Deliver(*cribbage, SYNC_DONE);
    EXPECT_EQ(cribbage->MpIsSyncing(), 0);
    Frames(120);
    const Shot shot = Grab("table_client_rebuilt");
    CardGroup* hand = gen_class->GetGroup(GEN_GROUP_H_HAND);
    CardGroup* opponent = gen_class->GetGroup(GEN_GROUP_C_HAND);
    CardGroup* deck = gen_class->GetGroup(GEN_GROUP_DECK);
    ASSERT_EQ(hand->num_cards, 6);
    ASSERT_EQ(opponent->num_cards, 6);
    EXPECT_EQ(vars->Crib.Dealer, 1 - host_dealer);
    bool host_card_across = false;
    for (int i = 0; i < 6; i++)
        host_card_across |= opponent->cards[i].GetShortName() == host_hand;
    EXPECT_TRUE(host_card_across) << "the host's cards are the opponent's here";
    const float hw = cards->GetCardWidth() * 0.5f, hh = cards->GetCardHeight() * 0.5f;
    for (int i = 0; i < 6; i++)
    {
        const float x = hand->position.x + hand->cards[i].position.x, y = hand->position.y + hand->cards[i].position.y;
        EXPECT_GT(shot.OnFrame(x, y)[1], frame_h * 3 / 4) << i;
        EXPECT_GT(shot.Brightness(x - hw * 0.92f, y - hh * 0.3f, x - hw * 0.78f, y + hh * 0.3f), 170.0) << i;
        const float ox = opponent->position.x + opponent->cards[i].position.x;
        const float oy = opponent->position.y + opponent->cards[i].position.y;
        EXPECT_LT(shot.OnFrame(ox, oy)[1], frame_h / 3) << i;
        EXPECT_LT(shot.Brightness(ox - hw * 0.6f, oy - hh * 0.6f, ox + hw * 0.6f, oy + hh * 0.6f), 110.0) << i;
    }
    const _GameLayoutValues* layout = game->GetLayoutValues();
    EXPECT_FLOAT_EQ(deck->position.x, layout->Deck[vars->Crib.Dealer].x);
    EXPECT_FLOAT_EQ(deck->position.y, layout->Deck[vars->Crib.Dealer].y);
}
} // namespace
