// The deck catalogue: the deck list from the standard and user folders, the
// element lists and their order, and the colour mode of the cache folder.
#include "DecksTestSupport.h"

TEST_F(DecksTest, DeckListTakesDatFilesThenUserFoldersOfBothRoots)
{
    MakeStandardElements();
    // The two files differ in the case of their extension, and both are taken as decks.
    Write(settings + "/A.dat", "");
    Write(settings + "/deck.DAT", "");
    // A deck name may have 31 characters at most. With ".dat" that makes 35, so the file of 36 is
    // left out and the next one is listed. The user folders below meet the same limit.
    Write(settings + "/" + std::string(32, 'n') + ".dat", ""); // 36 characters
    Write(settings + "/" + std::string(31, 'm') + ".dat", ""); // 35 characters
    Write(settings + "/notes.txt", "");
    MakeUserDeck(0, "Mine");
    MakeUserDeck(0, std::string(32, 'u'));
    MakeUserDeck(0, std::string(31, 'v'));
    // A plain file in the user folder is no deck; only folders count there.
    Write(UserRoot(0) + "/Plain file", "x");
    // The same name under the second root is a deck of its own, so "Mine" is listed twice.
    MakeUserDeck(1, "Mine");

    ASSERT_TRUE(SetPaths());
    EXPECT_EQ(engine->DecksGetNumStandardDecks(), 3);
    // Standard decks come first, then those of user root 0, then those of root 1. This order gives
    // the deck numbers checked below: 3 is the first of root 0 and 5 the only one of root 1.
    std::vector<std::string> expected = {"A", "deck", std::string(31, 'm'), "Mine", std::string(31, 'v'), "Mine"};
    EXPECT_EQ(DeckNames(), expected);
    EXPECT_EQ(engine->DecksGetDeckRoot(0), DECKS_ROOT_STANDARD);
    EXPECT_EQ(engine->DecksGetDeckRoot(3), 0);
    EXPECT_EQ(engine->DecksGetDeckRoot(5), 1);
    // With six decks, 6 is one past the end. Numbers outside the list, -1 included, give a text
    // and not a null pointer.
    EXPECT_EQ(std::string(engine->DecksGetDeckNameDesktop(6)), "???");
    EXPECT_EQ(std::string(CardsDecksGetDeckNameDesktop(-1, nullptr, engine.get())), "???");
}

TEST_F(DecksTest, FiftyStandardDecksLeaveNoRoomForMore)
{
    MakeStandardElements();
    // The numbers run from 100 to 150, all three digits long, so sorting by name is sorting by
    // number. Index 49 is then "Deck 149", and both "Deck 150" and the user deck find no room.
    for (int i = 0; i < 51; i++)
        Write(settings + "/Deck " + std::to_string(100 + i) + ".dat", "");
    MakeUserDeck(0, "Mine");
    ASSERT_TRUE(SetPaths());
    EXPECT_EQ(engine->DecksGetNumDecks(), 50);
    EXPECT_EQ(engine->DecksGetNumStandardDecks(), 50);
    EXPECT_EQ(std::string(engine->DecksGetDeckNameDesktop(49)), "Deck 149");
}

TEST_F(DecksTest, WithoutStandardDecksTheUserDecksAreListedAndTheListFails)
{
    MakeStandardElements();
    MakeUserDeck(1, "Mine");
    ASSERT_TRUE(SetPaths());
    // Setting the paths has already built the list once, so the log is emptied to make the error
    // below come from the direct call.
    DebugResetForTests();
    EXPECT_FALSE(engine->DecksGetDecksDesktop());
    EXPECT_TRUE(EngLogHasError("No standard decks found"));
    // The failure is only reported: the user deck is still in the list and can be reached by
    // number.
    EXPECT_EQ(DeckNames(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(engine->DecksGetNumStandardDecks(), 0);
}

TEST_F(DecksTest, ElementListsFilterAndSortTheirPictures)
{
    MakeStandardElements();
    // The printing shape is a picture in the right folder but must not be offered as a choice, so
    // it is missing from the expected list.
    Write(elements + "/Element Shapes/Print Shape.png", "x");
    Write(elements + "/Element Shapes/Normal Shape.txt", "x");
    Write(elements + "/Element Shapes/Alpha Shape.jpg", "x");
    std::string shapes = elements + "/Element Shapes/";
    // Renames the picture instead of adding one, so "Normal" can only be found if the extension is
    // matched without regard to case.
    ASSERT_EQ(rename((shapes + "Normal Shape.png").c_str(), (shapes + "Normal Shape.PNG").c_str()), 0);
    Write(elements + "/Element Suits/Type 2 Suits.tga", "x");
    Write(elements + "/Element Suits/Apple Suits.png", "x");
    Write(elements + "/Element Suits/Normal Suits.png", "x");
    Write(elements + "/Element Suits/type 3 Suits.png", "x");
    Write(elements + "/Element Bases/Ash Base.jpg", "x");
    Write(elements + "/Element Aces/Gold Aces.png", "x");

    ASSERT_TRUE(SetPaths());
    auto names = [](int type)
    {
        // Reads a whole list through the public calls, in index order, since the settings files'
        // names are turned into these indices.
        std::vector<std::string> list;
        for (int i = 0; i < CardsDecksGetNumTypes(type); i++)
            list.push_back(CardsDecksGetTypeName(type, i));
        return list;
    };
    // "Normal" leads the shapes and "Plain" the bases, ahead of names that would sort before them.
    EXPECT_EQ(names(DECKS_ELEMENT_SHAPES), (std::vector<std::string>{"Normal", "Alpha"}));
    EXPECT_EQ(names(DECKS_ELEMENT_BASES), (std::vector<std::string>{"Plain", "Ash"}));
    // Names starting with "Type" come first and the rest follow in order. "Normal" gets no special
    // place among the suits, and "type 3" in lower case is not counted as a "Type" name.
    EXPECT_EQ(names(DECKS_ELEMENT_SUITS), (std::vector<std::string>{"Type 1", "Type 2", "Apple", "Normal", "type 3"}));
    // Aces and courts begin with a built-in entry that has no picture, so their first real picture
    // is index 1.
    EXPECT_EQ(names(DECKS_ELEMENT_ACES), (std::vector<std::string>{"Use Suits", "Gold"}));
    EXPECT_EQ(names(DECKS_ELEMENT_COURTS), (std::vector<std::string>{"None", "Classic"}));
    EXPECT_EQ(CardsDecksGetNumSuitsTypes(), 5);
    // The categories are numbered from 0 to 5, so 6 is outside and has no entries.
    EXPECT_EQ(CardsDecksGetNumTypes(6), 0);
    EXPECT_EQ(std::string(CardsDecksGetRanksTypeName(1)), "???");

    // Starts at -1 so that a call which leaves it alone cannot pass for a match. "Apple" is
    // expected at 2, its place in the sorted list above.
    EngInt32 index = -1;
    EXPECT_TRUE(CardsDecksGetTypeIndexFromLine(DECKS_ELEMENT_SUITS, "DG_DEFAULT_SUITS_STR",
                                               "DG_DEFAULT_SUITS_STR: Apple", &index));
    EXPECT_EQ(index, 2);
}

TEST_F(DecksTest, AnEmptyCategoryStopsTheElementLists)
{
    MakeStandardElements();
    // Removes the only picture of the ranks. The suits are read before them and keep their entry;
    // the courts come later and are never reached, so "Classic" is missing although its pictures
    // are there.
    std::string command = "rm '" + elements + "/Element Ranks/Type 1 Ranks.png'";
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_TRUE(SetPaths()); // the paths stand whatever the lists report
    EXPECT_TRUE(EngLogHasError("No standard elements found for type <Ranks>"));
    EXPECT_EQ(CardsDecksGetNumSuitsTypes(), 1);
    EXPECT_EQ(CardsDecksGetNumRanksTypes(), 0);
    EXPECT_EQ(CardsDecksGetNumCourtsTypes(), 1); // "None" only
}

TEST_F(DecksTest, PathsAreCheckedAndTheCacheFoldersMade)
{
    EXPECT_FALSE(engine->DecksSetPaths("", elements.c_str(), nullptr, deck_gen.c_str()));
    EXPECT_TRUE(EngLogHasError("Invalid settings path"));
    EXPECT_FALSE(engine->DecksSetPaths((root + "/none").c_str(), elements.c_str(), nullptr, deck_gen.c_str()));
    EXPECT_TRUE(EngLogHasError("Settings path does not exist <" + root + "/none>"));
    // Anything but a null custom path is refused, even when the other paths are good.
    EXPECT_FALSE(engine->DecksSetPaths(settings.c_str(), elements.c_str(), "custom", deck_gen.c_str()));
    EXPECT_TRUE(EngLogHasError("Custom decks path not implemented yet"));
    // None of the refused calls may leave half of its paths behind, so the cache path is still
    // empty and asking for it logs an error.
    EXPECT_EQ(std::string(engine->DecksGetDeckGenPath()), "");
    EXPECT_TRUE(EngLogHasError("Decks paths not setup"));

    MakeStandardElements();
    ASSERT_TRUE(SetPaths());
    EXPECT_EQ(std::string(engine->DecksGetDeckGenPath()), deck_gen + "/2Cols");
    struct stat info;
    // Both cache folders are made at once, although only the one for two colours is in use.
    EXPECT_EQ(stat((deck_gen + "/4Cols").c_str(), &info), 0);
}

TEST_F(DecksTest, FourColoursSwitchTheCacheFolderOnce)
{
    MakeStandardElements();
    ASSERT_TRUE(SetPaths());
    // The result tells whether the mode changed: true here, false for the same value below. The
    // cache folder follows the mode, so each mode keeps its own pictures.
    EXPECT_TRUE(engine->DecksSetUseFourColours(true));
    EXPECT_EQ(std::string(engine->DecksGetDeckGenPath()), deck_gen + "/4Cols");
    EXPECT_FALSE(engine->DecksSetUseFourColours(true));
    EXPECT_EQ(std::string(engine->DecksGetDeckGenPath()), deck_gen + "/4Cols");
    EXPECT_TRUE(engine->DecksGetUseFourColours());
    EXPECT_TRUE(engine->DecksSetUseFourColours(false));
    EXPECT_EQ(std::string(engine->DecksGetDeckGenPath()), deck_gen + "/2Cols");
}

TEST_F(DecksTest, UserDeckFoldersAreNamedUnderTheirRoots)
{
    // The last argument picks the root: 0 lies under the documents folder and 1 under the shared
    // data folder. The returned text has backslashes, yet the folder is found on disk with forward
    // slashes.
    std::string folder = engine->DecksGetUserDecksDirectory("Mine", 1, 0);
    EXPECT_EQ(folder, root + "/home/Documents\\Brindlewood\\Card Decks\\Mine");
    struct stat info;
    EXPECT_EQ(stat(UserRoot(0).c_str(), &info), 0); // the root was made, not the deck
    EXPECT_NE(stat((UserRoot(0) + "/Mine").c_str(), &info), 0);
    EXPECT_EQ(std::string(engine->DecksGetUserDecksDirectory(nullptr, 0, 1)),
              root + "/home/.local/share\\Brindlewood\\Common\\Card Decks");
    // Eight bytes cannot hold the path, and the call has to fail instead of handing back a
    // shortened one.
    char small[8];
    EXPECT_FALSE(engine->DecksGetUserDecksFolder(small, sizeof(small), 0, 0));
}

TEST_F(DecksTest, BackAndSideOfTheCurrentDeckGoToEveryDeckThatHasThem)
{
    MakeStandardElements();
    Write(settings + "/A.dat", "");
    Write(settings + "/B.dat", "");
    Write(settings + "/C.dat", "");
    ASSERT_TRUE(SetPaths());
    // Makes the folders of three decks in both colour modes. The files below give deck B in two
    // colours the new pair, and leave one old back and one old side elsewhere, in different decks
    // and modes.
    for (const char* mode : {"/2Cols", "/4Cols"})
        for (const char* deck : {"/A", "/B", "/C"})
            MakeDir(deck_gen + mode + deck);
    Write(deck_gen + "/2Cols/B/ba.tga", "new back");
    Write(deck_gen + "/2Cols/B/ds.tga", "new side");
    Write(deck_gen + "/2Cols/A/ba.tga", "old back");
    Write(deck_gen + "/4Cols/C/ds.tga", "old side");

    // No deck is current yet, so the call logs an error before anything is copied.
    engine->DecksUpdateCardBacksAndSidesForAllDecksWithCurrentDecksCardBack();
    EXPECT_TRUE(EngLogHasError("Deck not set"));

    // Makes deck 1, which is B, the current one; its folder is the source of the copies.
    ASSERT_TRUE(engine->DecksUpdateGeneratedPathForDeck(1));
    engine->DecksUpdateCardBacksAndSidesForAllDecksWithCurrentDecksCardBack();
    EXPECT_EQ(Read(deck_gen + "/2Cols/A/ba.tga"), "new back");
    // The copy crosses the colour modes: the source is in 2Cols and this file in 4Cols.
    EXPECT_EQ(Read(deck_gen + "/4Cols/C/ds.tga"), "new side");
    struct stat info;
    EXPECT_NE(stat((deck_gen + "/2Cols/A/ds.tga").c_str(), &info), 0); // only files already there
    EXPECT_NE(stat((deck_gen + "/4Cols/A/ba.tga").c_str(), &info), 0);
    // Updating both modes must leave the engine where it was, in two colours and with the path of
    // deck B.
    EXPECT_FALSE(engine->DecksGetUseFourColours());
    EXPECT_EQ(std::string(engine->GenerateGetGeneratedCardsPath()), deck_gen + "/2Cols\\B");
}

TEST_F(DecksTest, MobileListsAreBuiltButNeverRead)
{
    EXPECT_TRUE(engine->DecksGetMobileDecks());
    EXPECT_EQ(engine->DecksGetCatalogue()->handheld.count, 6);
    EXPECT_EQ(std::string(engine->DecksGetCatalogue()->handheld.decks[0].display), "DeckA");
    // The list does hold "DeckA" at 0, but the call to read it answers with a question mark and
    // logs an error.
    EXPECT_EQ(std::string(engine->DecksGetDeckNameHandheld(0)), "?");
    EXPECT_EQ(std::string(CardsDecksGetDeckNameTablet(0, nullptr, engine.get())), "?");
    EXPECT_TRUE(EngLogHasError("Should not be called."));
}

TEST_F(DecksTest, OnlyNamesThatAreOneFolderOfTheirOwnAreDecks)
{
    // Typed, scanned or stored alike: trimming aside, a name is taken as it stands or not at all.
    const struct
    {
        std::string name;
        // The first flag is for DeckFolderName, which trims the name, and the second for
        // DecksIsSafeDeckName, which does not. " Mine " is therefore accepted by one and refused
        // by the other. The last row has 32 characters, one too many.
        bool typed, as_is;
    } rows[] = {
        {"Mine", true, true},        {" Mine ", true, false},
        {"Big deck 2", true, true},  {"..\\..\\x", false, false},
        {"../x", false, false},      {"a/b", false, false},
        {"tab\there", false, false}, {"bell\x07", false, false},
        {".", false, false},         {"..", false, false},
        {"a..b", false, false},      {"x.", false, false},
        {"", false, false},          {std::string(32, 'n'), false, false},
    };
    for (const auto& row : rows)
    {
        char out[DECKS_NAME_SIZE];
        EXPECT_EQ(DeckFolderName(row.name.c_str(), out, sizeof(out)), row.typed) << row.name;
        EXPECT_EQ(DecksIsSafeDeckName(row.name.c_str()), row.as_is) << row.name;
    }

    // Folders and settings files with such names are not listed, and no path is made from them.
    MakeStandardElements();
    Write(settings + "/A.dat", "");
    // On this file system a backslash is an ordinary character, so this is one file in the
    // settings folder. The engine treats it as a separator, so the file must not be listed.
    Write(settings + "/..\\B.dat", "");
    MakeUserDeck(1, "Mine");
    // "..\\..\\x" read as a path from the decks folder is this folder of the player's.
    const std::string x = root + "/home/.local/share/Brindlewood/x";
    // The folder is made so that the path does lead somewhere; the deck then has to be skipped for
    // its name and not because a folder is missing.
    ASSERT_EQ(system(("mkdir -p '" + x + "'").c_str()), 0);
    MakeUserDeck(1, "..\\..\\x");
    DebugResetForTests();
    ASSERT_TRUE(SetPaths());
    EXPECT_EQ(DeckNames(), (std::vector<std::string>{"A", "Mine"}));
    EXPECT_TRUE(EngLogHasError("Skipped deck folder <..\\..\\x>"));
    // A refused name gives an empty path, whichever way the name is built. The cache path below
    // refuses the same names.
    EXPECT_EQ(std::string(engine->DecksGetUserDecksDirectory("..\\..\\x", 0, 1)), "");
    EXPECT_EQ(std::string(engine->DecksGetUserDecksDirectory("../x", 1, 1)), "");
    EXPECT_FALSE(engine->GenerateSetGeneratedCardsPath(deck_gen.c_str(), "..\\..\\x", true, 0));
    EXPECT_FALSE(engine->GenerateSetGeneratedCardsPath(deck_gen.c_str(), "..", true, 0));
}
