// The player's deck choice applied to the card engine: the default choice,
// new and deleted user decks, the back and side elements, and regenerating
// after the deck screens.
#include <cmath>
#include <lodepng.h>
#include <unistd.h>

#include "Cards.h"
#include "DecksManage.h"
#include "DecksTestSupport.h"
#include "EngMain.h"
#include "EngTga.h"
#include "Game.h"
#include "MWin.h"
#include "OptionDefaults.h"
#include "Program.h"
#include "UserInfo.h"

namespace
{
int g_generated = 0;
int g_reloaded = 0;
int g_quality = 2;
EngInt8 CountGenerate(CardsRegistry*, char, char, char)
{
    g_generated++;
    return 0;
}
void CountReload(CardsRegistry*)
{
    g_reloaded++;
}
int Quality(CardsRegistry*)
{
    return g_quality;
}

class DecksManageTest : public DecksTest
{
  protected:
    void SetUp() override
    {
        DecksTest::SetUp();
        EngMainResetForTests();
        program = std::make_unique<Program>();
        game = std::make_unique<Game>(program.get(), nullptr, -1);
        cards = game->GetCards();
        options = &game->GetUserOptions()->DeckOptions;
        DecksSetDefaultOptions(options, true);
        MakeStandardElements();
        for (const char* file :
             {"Settings.dat", "Base.jpg", "Suits.jpg", "Ranks.jpg", "Aces.jpg", "Kings.jpg", "Queens.jpg", "Jacks.jpg"})
            Write(elements + "/Element Empty/" + file, file);
        Write(settings + "/Bold.dat", "");
        Write(settings + "/Classic.dat", "");
        ASSERT_TRUE(cards->DecksSetPaths(settings.c_str(), elements.c_str(), nullptr, deck_gen.c_str()));
        g_generated = g_reloaded = 0;
        g_quality = 2;
        _DecksLoadCardsHooks hooks = {CountGenerate, CountReload, Quality};
        DecksSetLoadCardsHooks(&hooks);
    }
    void TearDown() override
    {
        DecksSetLoadCardsHooks(nullptr);
        game.reset();
        program.reset();
        EngMainResetForTests();
        DecksTest::TearDown();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < cards->DecksGetNumDecks(); i++)
            names.push_back(cards->DecksGetDeckNameDesktop(i));
        return names;
    }
    bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    std::unique_ptr<Program> program;
    std::unique_ptr<Game> game;
    Cards* cards = nullptr;
    _DeckOptionsNew* options = nullptr;
};
} // namespace

TEST_F(DecksManageTest, ANewProfileUsesTheSecondDeckWithTheFirstBack)
{
    EXPECT_EQ(DecksGetCurrentDeckNum(game.get()), 1);
    EXPECT_EQ(options->CardBack, 0);
    EXPECT_EQ(std::string(DecksGetCurrentDeckName(game.get())), "Classic");
    EXPECT_EQ(DecksFindDeckByName(game.get(), "Bold"), 0);
    EXPECT_EQ(DecksFindDeckByName(game.get(), "classic"), -1);
    EXPECT_EQ(DecksGetNumDecks(game.get(), true), 2);
    EXPECT_EQ(DecksGetNumStandardCardBacks(), 20);
}

TEST_F(DecksManageTest, NewDecksGoUnderTheCommonRootOnce)
{
    MakeUserDeck(0, "Mine"); // a documents deck of that name does not stop it
    EXPECT_EQ(DeckGenCreateNewDeck(game.get(), "  Mine "), 1);
    for (const char* file : {"Settings.dat", "Base.jpg", "Jacks.jpg"})
        EXPECT_EQ(Read(UserRoot(1) + "/Mine/" + file), file);
    DecksRefreshDeckList(game.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "Mine", "Mine"}));

    Write(UserRoot(1) + "/Mine/Base.jpg", "edited");
    EXPECT_EQ(DeckGenCreateNewDeck(game.get(), "Mine"), -1);
    EXPECT_EQ(Read(UserRoot(1) + "/Mine/Base.jpg"), "edited");

    // Names that cannot be one folder are refused and leave nothing behind.
    for (const char* name :
         {"a/b", "..", "x\\y", "tab\there", "", "   ", "what?", "0123456789012345678901234567890123"})
        EXPECT_EQ(DeckGenCreateNewDeck(game.get(), name), 0) << name;
    DecksRefreshDeckList(game.get());
    EXPECT_EQ(cards->DecksGetNumDecks(), 4);

    // A template that cannot be copied leaves no half-made deck.
    ASSERT_EQ(remove((elements + "/Element Empty/Queens.jpg").c_str()), 0);
    EXPECT_EQ(DeckGenCreateNewDeck(game.get(), "Broken"), 0);
    EXPECT_FALSE(Exists(UserRoot(1) + "/Broken"));
}

TEST_F(DecksManageTest, DeletingADeckMovesTheChoiceAndRemovesItsOwnCache)
{
    for (const char* name : {"A", "B", "C"})
        ASSERT_EQ(DeckGenCreateNewDeck(game.get(), name), 1);
    DecksRefreshDeckList(game.get());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "A", "B", "C"}));
    // Caches of B and C; the cache folder last set is C's.
    ASSERT_TRUE(cards->DecksUpdateGeneratedPathForDeck(3));
    Write(deck_gen + "/2Cols/B/ah.tga", "x");
    ASSERT_TRUE(cards->DecksUpdateGeneratedPathForDeck(4));
    Write(deck_gen + "/2Cols/C/ah.tga", "x");

    options->Deck = 3; // B, in the middle
    DeckGenDeleteCurrentDeck(game.get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "A", "C"}));
    EXPECT_EQ(options->Deck, 3); // now C
    EXPECT_FALSE(Exists(UserRoot(1) + "/B"));
    EXPECT_FALSE(Exists(deck_gen + "/2Cols/B"));
    EXPECT_TRUE(Exists(deck_gen + "/2Cols/C/ah.tga"));

    DeckGenDeleteCurrentDeck(game.get()); // C, the last
    EXPECT_EQ(options->Deck, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "A"}));

    options->Deck = 1;
    DeckGenDeleteCurrentDeck(game.get()); // a standard deck: nothing happens
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "A"}));
    EXPECT_TRUE(Exists(settings + "/Classic.dat"));
}

TEST_F(DecksManageTest, BackAndSideElementsFollowTheChosenBack)
{
    options->CardBack = 7;
    DecksSetupElementPathsForCardBackAndDeckSide(game.get(), false);
    EXPECT_EQ(std::string(cards->GenerateGetElementPart(CARDS_ELEMENT_BACK)->path), "Data\\CardBacks\\Back Blue");
    EXPECT_EQ(std::string(cards->GenerateGetElementPart(CARDS_ELEMENT_SIDE)->path),
              "Data\\CardBacks\\Side Dark Blue 2");
    EXPECT_EQ(std::string(cards->GenerateGetElementPart(CARDS_ELEMENT_OVERLAY)->path), "Data\\CardBacks\\Back Overlay");
    // Every standard back and side exists.
    for (int back = 0; back < DecksGetNumStandardCardBacks(); back++)
    {
        options->CardBack = (EngInt16)back;
        DebugResetForTests();
        DecksSetupElementPathsForCardBackAndDeckSide(game.get(), true);
        EXPECT_EQ(EngLogErrorCount(), 0) << back << EngLogErrorRecords();
        EXPECT_FALSE(cards->GenerateGetElementPart(CARDS_ELEMENT_OVERLAY)->path[0]);
    }

    options->CardBack = 25; // own path 5 is empty
    DecksSetupElementPathsForCardBackAndDeckSide(game.get(), false);
    EXPECT_FALSE(cards->GenerateGetElementPart(CARDS_ELEMENT_BACK)->path[0]);
    EXPECT_EQ(std::string(cards->GenerateGetElementPart(CARDS_ELEMENT_SIDE)->path),
              "Data\\CardBacks\\Side Dark Gray 2");

    options->CardBack = 40;
    DecksSetupElementPathsForCardBackAndDeckSide(game.get(), false);
    EXPECT_TRUE(EngLogHasError("Bad cur back desktop 40."));
    EXPECT_EQ(options->CardBack, 0);
}

TEST_F(DecksManageTest, ADeckIsRegeneratedOnlyWhenItOrTheQualityChanged)
{
    DecksInitLoadedDeckInfo(game->GetLoadedDeckInfo());
    DecksCheckIfDeckChanged(game.get(), 0, false);
    DecksCheckIfDeckChanged(game.get(), 0, false);
    EXPECT_EQ(g_generated, 1);
    EXPECT_EQ(g_reloaded, 1);
    options->CardBack = 5; // a new back alone, kind 0: nothing
    DecksCheckIfDeckChanged(game.get(), 0, false);
    EXPECT_EQ(g_reloaded, 1);
    DecksCheckIfDeckChanged(game.get(), 2, false); // the back's own kind does
    EXPECT_EQ(g_reloaded, 2);
    g_quality = 3;
    DecksCheckIfDeckChanged(game.get(), 0, false);
    EXPECT_EQ(g_generated, 3);
    EXPECT_EQ(game->GetLoadedDeckInfo()->Quality, 3);
    EXPECT_FALSE(game->GetMWin()->IsPopupOn());
}

// Every standard back with its side, composed by the generator as the table
// shows them: each is there and no two are alike. With CRIBBAGE_BACKS_SHEET set
// to a file name, they are laid out on one picture there to be looked at.
TEST_F(DecksManageTest, EveryStandardBackIsDrawnWithItsSide)
{
    ASSERT_TRUE(cards->GenerateSetGeneratedCardsPath(root.c_str(), "backs", true, 0));
    ASSERT_TRUE(cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_SHAPE, "Data\\Elements\\Element Shapes",
                                                         "Normal Shape"));
    ASSERT_TRUE(cards->GenerateSetCardTextureSize(256, 1, 0));
    const int cw = 126, ch = 176, gap = 10, side_h = 30;
    EngTga sheet;
    ASSERT_TRUE(
        sheet.CreateWithColour(10 * (cw + gap) + gap, 2 * (ch + side_h + 2 * gap) + gap, 32, 0.11f, 0.36f, 0.2f, 1));
    std::vector<std::vector<EngUInt32>> backs;
    for (int back = 0; back < DecksGetNumStandardCardBacks(); back++)
    {
        options->CardBack = (EngInt16)back;
        DecksSetupElementPathsForCardBackAndDeckSide(game.get(), false);
        cards->GeneratePrepareForGenerating();
        ASSERT_TRUE(cards->GenerateASingleCard(0, 0)) << back;
        ASSERT_TRUE(cards->GenerateASingleCard(0, -1)) << back;
        cards->GenerateFreeElementParts();
        EngTga picture, side;
        ASSERT_TRUE(picture.LoadFromFile((root + "/backs/ba.tga").c_str(), 1));
        ASSERT_TRUE(side.LoadFromFile((root + "/backs/ds.tga").c_str(), 1));
        backs.emplace_back(picture.m_data, picture.m_data + picture.m_width * picture.m_height);
        int x = gap + (back % 10) * (cw + gap), y = gap + (back / 10) * (ch + side_h + 2 * gap);
        ASSERT_TRUE(sheet.FillFromOtherTga(0, 0, -1, -1, &picture, x, y, cw, ch, 0, 0, ETAT_BLEND, 0, 1.0f, 0));
        ASSERT_TRUE(
            sheet.FillFromOtherTga(0, 0, -1, -1, &side, x, y + ch + gap / 2, cw, side_h, 0, 0, ETAT_COPY, 0, 1.0f, 0));
    }
    // Mean colour difference between any two backs.
    for (size_t a = 0; a < backs.size(); a++)
        for (size_t b = a + 1; b < backs.size(); b++)
        {
            double sum = 0;
            for (size_t i = 0; i < backs[a].size(); i++)
                for (int c = 0; c < 3; c++)
                    sum += std::abs((int)((backs[a][i] >> (8 * c)) & 255) - (int)((backs[b][i] >> (8 * c)) & 255));
            EXPECT_GT(sum / (backs[a].size() * 3.0), 8.0) << a << " and " << b;
        }

    const char* path = getenv("CRIBBAGE_BACKS_SHEET");
    if (!path || !path[0]) return;
    std::vector<unsigned char> rgba((size_t)sheet.m_width * sheet.m_height * 4);
    for (size_t i = 0; i < (size_t)sheet.m_width * sheet.m_height; i++)
    {
        EngUInt32 p = sheet.m_data[i];
        rgba[i * 4 + 0] = (unsigned char)(p >> 16);
        rgba[i * 4 + 1] = (unsigned char)(p >> 8);
        rgba[i * 4 + 2] = (unsigned char)p;
        rgba[i * 4 + 3] = 255;
    }
    EXPECT_EQ(lodepng_encode32_file(path, rgba.data(), (unsigned)sheet.m_width, (unsigned)sheet.m_height), 0u);
}

TEST_F(DecksManageTest, DeletingADeckNeverReachesOutsideTheDecksFolder)
{
    // A folder of the player's beside the decks folder, and two ways a deck
    // could lead there: a folder named to climb out, and a link.
    const std::string common = root + "/home/.local/share/Brindlewood/Common";
    MakeUserDeck(1, "Mine");
    ASSERT_EQ(system(("mkdir -p '" + common + "/Letters'").c_str()), 0);
    Write(common + "/Letters/letter.txt", "dear");
    MakeUserDeck(1, "..\\Letters");
    ASSERT_EQ(symlink((common + "/Letters").c_str(), (UserRoot(1) + "/Linked").c_str()), 0);
    ASSERT_EQ(system(("mkdir -p '" + deck_gen + "/2Cols'").c_str()), 0);
    ASSERT_EQ(symlink((common + "/Letters").c_str(), (deck_gen + "/2Cols/Linked").c_str()), 0);
    DecksRefreshDeckList(game.get());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Bold", "Classic", "Linked", "Mine"}));

    options->Deck = 2;
    DebugResetForTests();
    DeckGenDeleteCurrentDeck(game.get());
    EXPECT_TRUE(EngLogHasError("not inside the decks folder")) << EngLogErrorRecords();
    EXPECT_EQ(Read(common + "/Letters/letter.txt"), "dear");
    EXPECT_TRUE(Exists(UserRoot(1) + "/..\\Letters"));

    // An ordinary deck still goes, and the letters stay.
    options->Deck = 3;
    DeckGenDeleteCurrentDeck(game.get());
    EXPECT_FALSE(Exists(UserRoot(1) + "/Mine"));
    EXPECT_EQ(Read(common + "/Letters/letter.txt"), "dear");
}
