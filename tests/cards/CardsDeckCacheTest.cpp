// The generated-deck cache and the generation run: when a cache is good or
// stale, reporting only, a user deck's own and standard pictures, the ace rule.
#include "DecksTestSupport.h"
#include "EngTga.h"

namespace
{
class DeckCacheTest : public DecksTest
{
  protected:
    // Fixes three decks whose numbers the tests pass on: 0 is Classic, 1 is Gold and 2 is the user
    // deck Mine. The pictures, settings files and user deck are written before SetPaths, because
    // the deck and element lists are read from the folders at that point.
    void SetUp() override
    {
        DecksTest::SetUp();
        Solid(elements + "/Element Shapes/Normal Shape.tga", 1);
        Solid(elements + "/Element Bases/Plain Base.tga", 1);
        Solid(elements + "/Element Suits/Type 1 Suits.tga", 0);
        Solid(elements + "/Element Ranks/Type 1 Ranks.tga", 0);
        Solid(elements + "/Element Courts/Classic Kings.tga", 0);
        Solid(elements + "/Element Courts/Classic Jacks.tga", 0); // lists the court set
        Solid(elements + "/Element Aces/Gold Aces.tga", 0);
        Solid(root + "/back.tga", 0.3f);
        // Only the kings are named here. The other keys keep their defaults, so the queens stay at
        // "None", which the quality test relies on.
        Write(settings + "/Classic.dat", "DG_DEFAULT_KINGS_STR: Classic\r\n");
        Write(settings + "/Gold.dat", "DG_DEFAULT_ACES_STR: Gold\r\nMCG_NUM_ACES_PICS: 4\r\n");
        MakeUserDeck(0, "Mine");
        Write(UserRoot(0) + "/Mine/Settings.dat", "MCG_RANKS_ON: 2\r\n");
        ASSERT_TRUE(SetPaths());
        ASSERT_EQ(DeckNames(), (std::vector<std::string>{"Classic", "Gold", "Mine"}));
        // Back and side are both made from the same back.tga, which is given as a folder and a
        // name without its extension.
        ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(CARDS_ELEMENT_BACK, root.c_str(), "back"));
        ASSERT_TRUE(engine->GenerateSetElementPathAndFilename(CARDS_ELEMENT_SIDE, root.c_str(), "back"));
        ASSERT_TRUE(engine->DecksSetGenerateQuality(0, 0));
    }
    // A shade of 1 is white and 0 is black. ASSERT_TRUE returns from the function it stands in, so
    // this has to be a void function.
    static void Solid(const std::string& path, float grey)
    {
        EngTga tga;
        ASSERT_TRUE(tga.CreateWithColour(32, 32, 32, grey, grey, grey, 1));
        ASSERT_TRUE(tga.SaveToFile(path.c_str()));
    }
    std::string Cache(const std::string& deck) const { return deck_gen + "/2Cols/" + deck; }
    // Counts through the shell. A missing folder gives 0, because the error of ls is discarded and
    // wc then counts no lines; -1 means that the command itself failed. The result file lies in
    // root, outside the counted deck folder, so it does not count itself.
    int FileCount(const std::string& folder)
    {
        std::string command = "ls -A '" + folder + "' 2>/dev/null | wc -l > '" + root + "/count'";
        if (system(command.c_str()) != 0) return -1;
        return std::stoi(Read(root + "/count"));
    }
};
} // namespace

TEST_F(DeckCacheTest, ACacheIsGoodUntilAFaceGoesOrTheSizeChanges)
{
    // The result is 1 when the deck has to be generated, 0 when the cache is good and -1 when the
    // run fails. With true as the last argument it only reports.
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, false), 1);
    // 54 files are the 52 faces plus the back and the side.
    EXPECT_EQ(FileCount(Cache("Classic")), 54);
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, false), 0);

    std::string king = Cache("Classic") + "/kc.tga";
    ASSERT_EQ(remove(king.c_str()), 0);
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, true), 1);
    EXPECT_EQ(FileCount(Cache("Classic")), 53); // reporting writes nothing
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, false), 1);
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, true), 0);

    struct Step
    {
        int quality;
        EngInt8 expected;
    };
    // 0 and 1 save at 64 and 128; 2 and 3 both at 256.
    const Step steps[] = {{1, 1}, {2, 1}, {3, 0}, {2, 0}, {0, 1}};
    // Each step asks first and then generates, so the next step is judged against the size just
    // saved. From 64, quality 1 wants 128 and 2 wants 256, both stale; 3 and 2 find 256 already
    // there; 0 goes back to 64 and is stale again.
    for (const Step& step : steps)
    {
        ASSERT_TRUE(engine->DecksSetGenerateQuality(step.quality, 0));
        EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, true), step.expected) << step.quality;
        engine->DecksGenerateDeckIfNeeded(0, 0, false);
    }
    // The cache matches quality 0 at this point, so only the force flag can make it stale.
    // Reporting leaves the flag set, since the real run after it still returns 1.
    engine->GenerateSetForceRegenerate();
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, true), 1);
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, false), 1);
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(0, 0, false), 0); // the flag is cleared

    // Deleting works on the current generated path, so the deck's path is set first. The folder
    // itself goes too, not just its files.
    ASSERT_TRUE(engine->DecksUpdateGeneratedPathForDeck(0));
    EXPECT_TRUE(engine->GenerateDeleteGeneratedCards());
    struct stat info;
    EXPECT_NE(stat(Cache("Classic").c_str(), &info), 0);
    // Three decks are listed, so 3 is one past the end.
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(3, 0, false), -1);
}

TEST_F(DeckCacheTest, AUserDeckWithoutItsOwnSuitsTakesTheStandardOnes)
{
    EXPECT_EQ(engine->DecksGenerateDeckIfNeeded(2, 0, false), 1);
    EngTga face;
    ASSERT_TRUE(face.LoadFromFile((Cache("Mine") + "/5h.tga").c_str(), 1));
    ASSERT_EQ(face.m_width, 64);
    bool ink = false;
    // The mask drops the top byte and keeps the three colour bytes. The base is plain white, so
    // one pixel other than 0x00FFFFFF shows that a rank or a suit was drawn on it.
    for (int i = 0; i < 64 * 64; i++)
        ink = ink || (face.m_data[i] & 0x00FFFFFFu) != 0x00FFFFFFu;
    EXPECT_TRUE(ink);
    // The 2 comes from the user deck's own Settings.dat, as the default is 1.
    EXPECT_EQ(engine->GenerateGetWorkingSettings()->ranks_on, 2);
    // The deck's own pictures only where they exist.
    EXPECT_FALSE(engine->GenerateGetElementPart(CARDS_ELEMENT_JACKS)->path[0]);
}

TEST_F(DeckCacheTest, TheAceRuleFollowsTheChosenAces)
{
    ASSERT_TRUE(engine->DecksLoadDeckSettings(1));
    EXPECT_EQ(engine->DecksGetMcgSettings()->num_aces_pics, 4); // as the file says
    engine->DecksSetupAcesSettings();
    EXPECT_EQ(engine->DecksGetMcgSettings()->num_aces_pics, 0); // "Gold" is no rule of the table
    // Gold Aces.tga exists and the deck names it, yet the path stays empty.
    ASSERT_TRUE(engine->DecksSetupElementFiles(1, 0));
    EXPECT_FALSE(engine->GenerateGetElementPart(CARDS_ELEMENT_ACES)->path[0]);

    struct Case
    {
        EngInt32 aces_type;
        EngInt8 wish;
        EngInt32 pics;
        EngInt8 centre;
    };
    // With type 0 the centre pip is on although the wish is 0. Types 1 and 3 end with the wished
    // value, together with one and four pictures.
    const Case cases[] = {{0, 0, 0, 1}, {1, 0, 1, 0}, {3, 1, 4, 1}};
    for (const Case& c : cases)
    {
        // Loading again for each case drops the values that the case before it left in the
        // records.
        ASSERT_TRUE(engine->DecksLoadDeckSettings(0)); // "Use Suits"
        engine->DecksGetDgSettings()->aces_type = c.aces_type;
        engine->DecksGetDgSettings()->aces_have_center_pip = c.wish;
        // A shift other than zero is planted so that its reset to 0 can be seen.
        engine->DecksGetMcgSettings()->aces_center_pip_shift[1] = 0.5f;
        engine->DecksSetupAcesSettings();
        EXPECT_EQ(engine->DecksGetMcgSettings()->num_aces_pics, c.pics) << c.aces_type;
        EXPECT_EQ(engine->DecksGetMcgSettings()->add_aces_center_pip, c.centre) << c.aces_type;
        EXPECT_EQ(engine->DecksGetMcgSettings()->aces_center_pip_shift[1], 0.0f);
    }
}

TEST_F(DeckCacheTest, TheQualityTableSetsSizeHalvingAndBlur)
{
    struct Case
    {
        int quality;
        EngInt8 print;
        int size;
    };
    // Without printing the card is drawn at twice the saved size, for example 128 for 64 at
    // quality 0. An unknown quality such as 9 gets the size of quality 0, and the printing rows
    // give 1024 whatever the quality.
    const Case cases[] = {{0, 0, 128}, {1, 0, 256}, {2, 0, 512}, {3, 0, 512}, {9, 0, 128}, {1, 1, 1024}, {3, 2, 1024}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(engine->DecksSetGenerateQuality(c.quality, c.print));
        EXPECT_EQ(engine->GenerateGetCardTextureSize(), c.size) << c.quality << "/" << (int)c.print;
    }
    // Printing uses the printing shape and base.
    ASSERT_TRUE(engine->DecksLoadDeckSettings(0));
    // These two pictures are added after the lists were read, so they must be found on disk when
    // the element files are set up. Printing mode 2 picks "Print2 Base", while the shape has no
    // number in its name.
    Solid(elements + "/Element Shapes/Print Shape.tga", 1);
    Solid(elements + "/Element Bases/Print2 Base.tga", 1);
    ASSERT_TRUE(engine->DecksSetupElementFiles(0, 2));
    EXPECT_EQ(std::string(engine->GenerateGetElementPart(CARDS_ELEMENT_SHAPE)->path),
              elements + "\\Element Shapes\\Print Shape");
    EXPECT_EQ(std::string(engine->GenerateGetElementPart(CARDS_ELEMENT_BASE)->path),
              elements + "\\Element Bases\\Print2 Base");
    // Printing replaces the shape and the base only; the kings still come from the deck's
    // settings.
    EXPECT_EQ(std::string(engine->GenerateGetElementPart(CARDS_ELEMENT_KINGS)->path),
              elements + "\\Element Courts\\Classic Kings");
    EXPECT_FALSE(engine->GenerateGetElementPart(CARDS_ELEMENT_QUEENS)->path[0]); // "None"
}
