// The deck editor on one of the player's own decks: only such a deck opens,
// the previews of each element and where they show, regenerating only after
// a change (and the new element's previews before they show), the watch of
// the element's own picture, and the whole deck made again on leaving only
// when something changed. The whole program runs on the null renderer in a
// home folder of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

#include "Cards.h"
#include "CribScreens.h"
#include "DeckGenScreen.h"
#include "DecksManage.h"
#include "EngLogProbe.h"
#include "Game.h"
#include "GameMenu.h"
#include "GameTime.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "UserInfo.h"

namespace
{
std::vector<std::string> g_regenerated;

bool RecordCard(Cards*, int suit, int rank)
{
    g_regenerated.push_back(std::string(1, "a23456789tjqk"[rank - 1]) + "hsdc"[suit]);
    return true;
}

class DeckGenScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/deckgen_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home);
        config_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
        g_regenerated.clear();
        DeckGenSetSingleCardHook(RecordCard);
        FreshPrefFolder();
        ResetProgramModules();
        SetUpDisplaySettings();
        program = std::make_unique<Program>();
        ASSERT_EQ(program->Init(nullptr, (char*)""), 1);
        _EngCreateWindowParms parms = WindowedParms(640, 480);
        ASSERT_EQ(program->CreateMainWindowAndDevice("Title", "Cribbage Class", &parms), 1);
        game = program->GetGame();
        mwin = game->GetMWin();
        cards = game->GetCards();
        RunFrames(*program, 1);
        options = game->GetUserOptions();
        SkipPlayerTypeQuestion(game);
        RunFrames(*program, 1);
        editor = game->GetScreens()->GetCardsScreens()->GetDeckGenCC();
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        DeckGenSetSingleCardHook(nullptr);
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        config_env.reset();
        home_env.reset();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }
    static std::string Slashed(std::string path)
    {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    int MakeMine()
    {
        EXPECT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        return DecksFindDeckByName(game, "Mine");
    }
    void Open()
    {
        CribScreens* screens = game->GetScreens();
        if (screens->IsOn())
            screens->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        else
            screens->StartScreen(DECKGEN_SCREEN_ID, -1);
        RunFrames(*program, 1);
    }
    std::string Cache() { return Slashed(cards->DecksGetDeckGenPath()) + "/Mine"; }
    static long long ModifiedAt(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec
                                               : -1;
    }

    std::string home;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<ScopedEnv> config_env;
    std::unique_ptr<Program> program;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    Cards* cards = nullptr;
    _UserOptions* options = nullptr;
    DeckGenCC* editor = nullptr;
};
} // namespace

TEST(DeckGenPreviews, EachElementHasItsCardsInItsSlots)
{
    const int counts[DECKGEN_NUM_ELEMENTS] = {4, 2, 6, 4, 13, 4, 4, 4, 4};
    int total = 0;
    for (int e = 0; e < DECKGEN_NUM_ELEMENTS; e++)
    {
        EXPECT_EQ(DeckGenGetNumPreviewCards(e), counts[e]) << e;
        total += counts[e];
    }
    EXPECT_EQ(total, 45);
    EXPECT_EQ(DeckGenGetPreviewMember(4, 0), DECKGEN_CARD_PIC1);
    EXPECT_EQ(DeckGenGetPreviewMember(4, 12), DECKGEN_CARD_PIC1 + 12);
    EXPECT_EQ(DeckGenGetPreviewMember(4, 13), -1);
    EXPECT_EQ(DeckGenGetPreviewMember(1, 1), DECKGEN_CARD_BIGGEST_PIC1 + 1);
    const struct
    {
        const char* name;
        int suit, rank;
    } cards[] = {{"ah", 0, 1}, {"9s", 1, 9}, {"td", 2, 10}, {"jc", 3, 11}, {"qh", 0, 12}, {"ks", 1, 13}};
    for (const auto& c : cards)
    {
        int suit = -1, rank = -1;
        ASSERT_TRUE(DeckGenCardFromName(c.name, &suit, &rank)) << c.name;
        EXPECT_EQ(suit, c.suit);
        EXPECT_EQ(rank, c.rank);
    }
    int suit, rank;
    for (const char* bad : {"", "a", "1h", "ax", "ahh"}) EXPECT_FALSE(DeckGenCardFromName(bad, &suit, &rank)) << bad;
}

TEST_F(DeckGenScreenTest, AStandardDeckGoesStraightBack)
{
    options->DeckOptions.Deck = 0;
    game->GetScreens()->StartScreen(GAME_MAIN_SCREEN_ID, -1);
    RunFrames(*program, 1);
    Open();
    EXPECT_TRUE(EngLogHasError("Invalid deck num 0"));
    EXPECT_NE(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
}

TEST_F(DeckGenScreenTest, AChangeRegeneratesOnlyTheElementsPreviewsAndLeavingMakesTheDeckAgain)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 4;
    game->SetScreenMode(GAME_MODE_MENUS);
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);
    // The ranks fill CardPic1 to CardPic13 and never CardPic14.
    for (int i = 0; i < 14; i++)
        EXPECT_EQ(editor->GetButton(DECKGEN_CARD_PIC1 + i)->PictureGetTexture() != nullptr, i < 13) << i;
    EXPECT_EQ(editor->GetButton(DECKGEN_CARD_BIG_PIC1)->PictureGetTexture(), nullptr);
    EXPECT_TRUE(g_regenerated.empty());

    // Leaving without a change keeps every cached face.
    const std::string face = Cache() + "/as.tga";
    const long long before = ModifiedAt(face);
    ASSERT_GT(before, 0);
    editor->ButtonsCallback(editor->GetWindow()->GetHideButton(), nullptr);
    RunFrames(*program, 1);
    EXPECT_EQ(ModifiedAt(face), before);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(editor->GetSavedGameMode(), -1);

    // A fade still being dragged waits; released, it regenerates the ranks.
    Open();
    _MWinButtonCallbackInfo info = {};
    info.scrollbar_dragging = 1;
    editor->ButtonsCallback(editor->GetButton(DECKGEN_FADE), &info);
    EXPECT_TRUE(g_regenerated.empty());
    info.scrollbar_dragging = 0;
    editor->ButtonsCallback(editor->GetButton(DECKGEN_FADE), &info);
    EXPECT_EQ(g_regenerated, (std::vector<std::string>{"as", "2h", "3c", "4d", "5s", "6h", "7c", "8d", "9s", "th",
                                                        "jc", "qd", "ks"}));
    EXPECT_TRUE(editor->PreviewsRegenerated());
    // After a change the next element's previews are made before they show.
    g_regenerated.clear();
    editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(3, MWIN_NOTIFY_ALWAYS);
    RunFrames(*program, 1);
    EXPECT_EQ(options->DecksFlag2, 3);
    EXPECT_EQ(g_regenerated, (std::vector<std::string>{"2h", "7s", "jd", "kc"}));
    for (int i = 0; i < 4; i++) EXPECT_NE(editor->GetButton(DECKGEN_CARD_BIG_PIC1 + i)->PictureGetTexture(), nullptr);
    EXPECT_EQ(editor->GetButton(DECKGEN_CARD_PIC1)->PictureGetTexture(), nullptr);

    // Leaving now makes the whole deck again, its faces new.
    editor->ButtonsCallback(editor->GetWindow()->GetHideButton(), nullptr);
    RunFrames(*program, 1);
    EXPECT_NE(ModifiedAt(face), before);
    EXPECT_GT(ModifiedAt(face), 0);
    EXPECT_FALSE(editor->PreviewsRegenerated());
}

TEST_F(DeckGenScreenTest, TheOwnPictureIsWatchedForANewModificationTime)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 2;
    const std::string folder = Slashed(cards->DecksGetUserDecksDirectory("Mine", 0, 1));
    {
        std::ifstream in(folder + "/Settings.dat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("DG_BASE_TYPE: 0");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 15, "DG_BASE_TYPE: 1");
        std::ofstream(folder + "/Settings.dat") << text;
    }
    const std::string base = folder + "/Base.jpg";
    struct utimbuf old_time = {1000000, 1000000};
    ASSERT_EQ(utime(base.c_str(), &old_time), 0);
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
    EXPECT_TRUE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    EXPECT_TRUE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    EXPECT_STREQ(editor->GetButton(DECKGEN_ELEM_NAME)->GetTextP(), "Base.jpg");
    EXPECT_FALSE(editor->CheckElementFileChanged(false)) << "the same time";
    struct utimbuf new_time = {2000000, 2000000};
    ASSERT_EQ(utime(base.c_str(), &new_time), 0);
    EXPECT_TRUE(editor->CheckElementFileChanged(false));
    EXPECT_FALSE(editor->CheckElementFileChanged(false)) << "seen once";

    // A built-in base has no file of the deck's own to watch or edit.
    cards->DecksGetDgSettings()->base_type = 0;
    editor->UpdateElementControls();
    EXPECT_FALSE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    EXPECT_FALSE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    ASSERT_EQ(utime(base.c_str(), &old_time), 0);
    EXPECT_FALSE(editor->CheckElementFileChanged(false));
}

TEST_F(DeckGenScreenTest, TheMenuReachedFromTheEditorOverTheTableSavesTheTablesGameFirst)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    game->SetScreenMode(GAME_MODE_TABLE);
    Open();
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);
    GameTime* clock = game->GetGameTime();
    game->GetUserInfo()->GameSeconds = 125;
    clock->Continue();
    eng_main_time += 10.0;
    game->GetGameMenu()->ReturnToMainMenu();
    RunFrames(*program, 1);
    EXPECT_GE(game->GetUserInfo()->GameSeconds, 135);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(editor->GetSavedGameMode(), -1);
    editor->Exit();
    EXPECT_TRUE(EngLogHasError("Save game state not set."));
}
