// The decks screen and page: which buttons the deck list allows, the chosen
// deck and back held in range, the card-backs grid, the player's own back
// pictures, new and deleted decks, the upload rule, and the game mode kept
// while the screen is open over the table. The whole program runs on the
// null renderer in a home folder of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Cards.h"
#include "CribScreens.h"
#include "DecksManage.h"
#include "DecksScreen.h"
#include "EngLanguages.h"
#include "EngLogProbe.h"
#include "EngTga.h"
#include "Game.h"
#include "GameMenu.h"
#include "GameTime.h"
#include "GetFile.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "OptionsScreen.h"
#include "PrefFolder.h"
#include "Program.h"
#include "ProgramStart.h"
#include "ProgramWindow.h"
#include "ScopedEnv.h"
#include "UserInfo.h"

namespace
{
// A screen of one Back button that only notes that it was started.
const _ScreenRow k_note_rows[] = {{0,
                                   "Back",
                                   MWIN_BUTTON_PUSH,
                                   "MWIN_TEXBUT_DEFAULT",
                                   "Back",
                                   270,
                                   300,
                                   100,
                                   30,
                                   "Main",
                                   1,
                                   1,
                                   1,
                                   0.7f,
                                   1,
                                   1.1f,
                                   1,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0}};
// One layout of 640 by 480 holds the single row above. The definition below leaves its other four
// layout slots null.
const _ScreenTable k_note_normal = {0, 0, 640, 480, k_note_rows, 1};
const _ScreenDef k_note_def = {"Note",
                               "MainWin",
                               0,
                               "MWIN_TEXBUT_NONE",
                               "MWIN_TEXBUT_NONE",
                               "",
                               {&k_note_normal, nullptr, nullptr, nullptr, nullptr},
                               1};

// Stands in for a real screen: it counts its starts and goes back when its one button is pressed.
// ScreenPointers<1> is the first base because C++ builds bases in the order they are listed, so
// the pointers exist before their addresses reach ScreenLayoutController's constructor. Its size
// of 1 matches the one row in k_note_rows.
class NoteScreen : private ScreenPointers<1>, public ScreenLayoutController
{
  public:
    NoteScreen(const _ScreenDef* def, MWinScreens* screens)
        : ScreenLayoutController(def, &m_collection_p, &m_window_p, m_buttons_p)
    {
        // A null screens pointer is accepted and simply not linked, which is why ButtonsCallback
        // checks m_screens before going back.
        if (screens) SetScreensVar(screens);
    }
    void StartingCB(void*) override
    {
        // Counted before the button is looked up, so a start is noted even when the layout has no
        // button.
        starts++;
        if (MWinButton* back = GetButton(0)) back->SetEscapeButtonForParentWindow();
    }
    // Returns 1 only for this screen's own button. A null or foreign button gives 0 and changes
    // nothing.
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*) override
    {
        if (!button || button != GetButton(0)) return 0;
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    int starts = 0;
};

// Builds a whole program for each test and swaps two of its screens for NoteScreens. The raw
// pointers (game, mwin, cards, options, decks) are borrowed from the program and are dead once
// TearDown resets it. The note screens are destroyed with the fixture, after TearDown, so the
// pointers registered with the program stay valid through its shutdown.
class DecksScreenTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/decksscreen_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home);
        // By the XDG convention this variable takes precedence over the .config folder in the
        // home, so a value inherited from the shell could lead the program's settings out of the
        // temporary home. Both environment objects are in place before the program is created.
        config_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
        mkdir((home + "/Desktop").c_str(), 0700);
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
        decks = game->GetScreens()->GetCardsScreens()->GetDecksCC();
        ASSERT_NE(decks, nullptr);
        editor = std::make_unique<NoteScreen>(&k_note_def, game->GetScreens());
        publish = std::make_unique<NoteScreen>(&k_note_def, game->GetScreens());
        // The program registers an editor of its own: the notes stand in for
        // it and for the publish screen, so the test sees which one started.
        EngScreens* registry = game->GetScreens()->GetRegistry();
        for (EngUInt32 id : {(EngUInt32)DECKGEN_SCREEN_ID, (EngUInt32)PUBLISH_SCREEN_ID})
        {
            // GetScreenFromID reports the position through index, and RemoveScreen works by
            // position, not by id. An id that is not registered is skipped, so the loop works
            // whether or not the program brought a screen of its own.
            int index = -1;
            if (registry->GetScreenFromID(id, &index)) registry->RemoveScreen(index);
        }
        ASSERT_TRUE(game->GetScreens()->AddScreen(DECKGEN_SCREEN_ID, editor.get()));
        ASSERT_TRUE(game->GetScreens()->AddScreen(PUBLISH_SCREEN_ID, publish.get()));
    }
    // Undoes SetUp from the inside out: the program shuts down and is destroyed first, then the
    // module state that outlives it is reset, then the environment is put back, and the home
    // folder goes last, when the program can no longer use it.
    void TearDown() override
    {
        program->Shutdown();
        program.reset();
        EngMainResetForTests();
        DebugResetForTests();
        PrefFolderResetForTests();
        config_env.reset();
        home_env.reset();
        EXPECT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }

    // Works from either state: with a screen already on it switches to the decks screen, otherwise
    // it starts the screen afresh. The current screen is checked only after a frame has run.
    void OpenScreen()
    {
        CribScreens* screens = game->GetScreens();
        if (screens->IsOn())
            screens->GotoScreen(DECKS_SCREEN_ID, nullptr);
        else
            screens->StartScreen(DECKS_SCREEN_ID, -1);
        RunFrames(*program, 1);
        ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKS_SCREEN_ID);
    }
    MWinButton* Button(int member) { return decks->GetButton(member); }
    // Joins the non-empty button texts of every popup window, each followed by "|". With no popup
    // up the result is empty, which the deletion test uses to show that nothing was asked.
    std::string PopupTexts()
    {
        std::string texts;
        MWinCollection* popup = mwin->GetPopupCollection();
        for (MWinWindow* w = popup ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                if (b->GetTextP() && b->GetTextP()[0]) texts += std::string(b->GetTextP()) + "|";
        return texts;
    }
    // Looks the token up in the loaded language, so the tests do not depend on the wording. The
    // whole message must stand in one button, because the "|" separators would break a match
    // across two.
    bool PopupSays(const char* token)
    {
        return PopupTexts().find(EngLanguagesGetStringForToken(token)) != std::string::npos;
    }
    // Takes its own copy of the path and turns backslashes into slashes, so that a path from the
    // program can be used with the POSIX calls here.
    static std::string Slashed(std::string path)
    {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    // lstat looks at the entry itself and does not follow a final link, so a link counts as
    // existing even if its target is gone. The deletion test needs this to see that the link has
    // stayed.
    static bool Exists(const std::string& path)
    {
        struct stat info;
        return lstat(path.c_str(), &info) == 0;
    }
    // Where new decks are made.
    std::string UserDecks() const
    {
        char folder[DECKS_PATH_SIZE];
        EXPECT_TRUE(cards->DecksGetUserDecksFolder(folder, sizeof(folder), 1, 1));
        return Slashed(folder);
    }
    // Refreshes the list before the lookup, since the deck was made on disk. The index returned
    // belongs to that list, so tests look it up again after decks have come or gone.
    int MakeDeck(const char* name)
    {
        EXPECT_EQ(DeckGenCreateNewDeck(game, name), 1) << name;
        DecksRefreshDeckList(game);
        return DecksFindDeckByName(game, name);
    }
    // A deck's settings file with one line changed.
    void SetDeckSetting(const char* deck, const std::string& from, const std::string& to)
    {
        const std::string path = UserDecks() + "/" + deck + "/Settings.dat";
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the first match is replaced and the rest of the text is kept. A setting that is not
        // there fails the test instead of leaving the file silently unchanged.
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream is flushed and closed at the end of this statement, so the program
        // reads the complete file afterwards.
        std::ofstream(path) << text;
    }
    static bool WritePicture(const std::string& path)
    {
        EngTga picture;
        if (!picture.CreateWithColour(64, 96, 32, 0.2f, 0.6f, 0.3f, 1.0f)) return false;
        // The extension picks the format: ".jpg" is saved as a JPEG, anything else through
        // EngTga's own save. The length test keeps size() - 4 from wrapping round on a short path.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0)
            return EngJpegSaveToFileFromTga(path.c_str(), &picture, 90, 72) != 0;
        return picture.SaveToFile(path.c_str()) != 0;
    }

    std::string home;
    std::unique_ptr<ProgramHome> home_env;
    std::unique_ptr<ScopedEnv> config_env;
    std::unique_ptr<Program> program;
    std::unique_ptr<NoteScreen> editor, publish;
    Game* game = nullptr;
    MWin* mwin = nullptr;
    Cards* cards = nullptr;
    _UserOptions* options = nullptr;
    DecksCC* decks = nullptr;
};
} // namespace

TEST_F(DecksScreenTest, TheDeckListDecidesWhichButtonsWork)
{
    OpenScreen();
    // With true only the standard decks are counted, with false the player's decks as well.
    const int standard = DecksGetNumDecks(game, true);
    ASSERT_GE(standard, 1);
    // A standard deck can only be printed.
    decks->UpdateButtons();
    EXPECT_FALSE(Button(DECKS_EDIT)->IsActive());
    EXPECT_FALSE(Button(DECKS_DELETE)->IsActive());
    EXPECT_FALSE(Button(DECKS_UPLOAD)->IsActive());
    EXPECT_TRUE(Button(DECKS_PRINT)->IsActive());
    EXPECT_TRUE(Button(DECKS_NEW)->IsActive());

    char name[16];
    // Fills the list up to 49 decks. With 2 standard decks, for example, this makes "Deck 2" to
    // "Deck 48", which is 47 new ones, and the last index is 48. New must still work at 49 and
    // stop at 50.
    for (int i = standard; i < 49; i++)
    {
        snprintf(name, sizeof(name), "Deck %d", i);
        MakeDeck(name);
    }
    ASSERT_EQ(DecksGetNumDecks(game, false), 49);
    options->DeckOptions.Deck = 48;
    decks->UpdateButtons();
    EXPECT_TRUE(Button(DECKS_NEW)->IsActive());
    for (int member : {DECKS_EDIT, DECKS_DELETE, DECKS_UPLOAD, DECKS_PRINT})
        EXPECT_TRUE(Button(member)->IsActive()) << member;
    MakeDeck("The Fiftieth");
    ASSERT_EQ(DecksGetNumDecks(game, false), 50);
    decks->UpdateButtons();
    EXPECT_FALSE(Button(DECKS_NEW)->IsActive());
}

TEST_F(DecksScreenTest, StartingBringsTheChosenDeckAndTheBackOnTheBacksPageIntoRange)
{
    const int count = DecksGetNumDecks(game, false);
    // One past the end must come back to the last deck, and -1 to the first.
    const struct
    {
        int chosen, expected;
    } cases[] = {{count, count - 1}, {-1, 0}};
    for (const auto& c : cases)
    {
        options->DeckOptions.Deck = (EngInt16)c.chosen;
        OpenScreen();
        EXPECT_EQ(options->DeckOptions.Deck, c.expected) << c.chosen;
        EXPECT_EQ(Button(DECKS_DECK)->PanelGetPos(), c.expected);
        // Leaving the screen makes the next OpenScreen a real start, which is when the chosen deck
        // is brought into range.
        decks->DoExit(1);
        RunFrames(*program, 1);
    }
    // Slot numbers end at 31, so 40 is out of range and falls back to 0, not to the last slot.
    // DecksFlag1 picks the page: 1 for the backs, 0 for the decks.
    options->DeckOptions.CardBack = 40;
    options->DecksFlag1 = 1;
    OpenScreen();
    EXPECT_EQ(options->DeckOptions.CardBack, 0);
    EXPECT_TRUE(Button(DECKS_CARD_SEL)->IsShown());
    EXPECT_FALSE(Button(DECKS_DECK)->IsShown());
    // The selector changes the page.
    options->DecksFlag1 = 0;
    // The flag is set by hand and the callback called directly, so this checks only that the
    // callback shows and hides buttons to match the flag.
    decks->ButtonsCallback(Button(DECKS_SET), nullptr);
    EXPECT_TRUE(Button(DECKS_DECK)->IsShown());
    EXPECT_FALSE(Button(DECKS_CARD_SEL)->IsShown());
    EXPECT_FALSE(Button(DECKS_CARD1)->IsShown());
}

TEST_F(DecksScreenTest, TheCardBacksFormAGridBelowThePageChoice)
{
    OpenScreen();
    // The screen of its own sets the whole page lower.
    const float dy = DECKS_ROWS_SHIFT_MENUS;
    _Dimension a;
    ASSERT_TRUE(Button(DECKS_BG)->GetArea(&a));
    EXPECT_FLOAT_EQ(a.y, 10 + dy);
    ASSERT_TRUE(Button(DECKS_BACK_BG)->GetArea(&a));
    EXPECT_FLOAT_EQ(a.x, 98);
    EXPECT_FLOAT_EQ(a.y, 57 + dy);
    EXPECT_FLOAT_EQ(a.w, 445);
    EXPECT_FLOAT_EQ(a.h, 255);
    // The expected numbers fit eight columns and four rows with a margin of 12.5 and gaps of 5.
    // Slot 9 is then the second column of the second row: x = 98 + 12.5 + 48.125 + 5 = 163.625,
    // and y = 57 + 12.5 + 53.75 + 5 = 128.25 before the shift.
    ASSERT_TRUE(Button(DECKS_CARD1 + 9)->GetArea(&a));
    EXPECT_FLOAT_EQ(a.x, 163.625f);
    EXPECT_FLOAT_EQ(a.y, 128.25f + dy);
    EXPECT_FLOAT_EQ(a.w, 48.125f);
    EXPECT_FLOAT_EQ(a.h, 53.75f);
    // An own slot's edit square sits in its lower right corner.
    _Dimension slot, edit;
    // Own slots begin at 20, so slot 31 pairs with edit button 31 - 20 = 11. The edit button is a
    // third of the slot's width, and its right edge meets the slot's.
    ASSERT_TRUE(Button(DECKS_CARD1 + 31)->GetArea(&slot));
    ASSERT_TRUE(Button(DECKS_CARD21_EDIT + 11)->GetArea(&edit));
    EXPECT_FLOAT_EQ(edit.w, slot.w / 3);
    EXPECT_FLOAT_EQ(edit.x + edit.w, slot.x + slot.w);
    EXPECT_FLOAT_EQ(edit.y, slot.y + slot.h - slot.w / 3);
    // Every standard back loaded; the own slots are empty.
    for (int i = 0; i < DECKS_NUM_BACK_SLOTS; i++)
        EXPECT_EQ(decks->GetBackTexture(i)->IsCreated() != 0, i < DECKS_FIRST_OWN_BACK) << i;
}

TEST_F(DecksScreenTest, APictureIsFoundUnderTheFirstExtensionThatExists)
{
    const std::string dir = home + "/pics";
    mkdir(dir.c_str(), 0700);
    // Taken together the cases fix the order tga, bmp, jpg, png, gif. "gif png" names the weaker
    // one first, so the order in which the files are made cannot decide the result. The empty case
    // makes no file and must find nothing.
    const struct
    {
        const char* files;
        const char* found;
    } cases[] = {{"tga bmp jpg", "tga"}, {"bmp jpg", "bmp"}, {"jpg png", "jpg"},
                 {"gif png", "png"},     {"gif", "gif"},     {"", nullptr}};
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case has a base name of its own, so files left by an earlier case cannot be found
        // by a later one.
        const std::string base = dir + "/p" + std::to_string(n++);
        // strtok writes into the string it splits, so the literal is copied first.
        char extensions[32];
        snprintf(extensions, sizeof(extensions), "%s", c.files);
        for (char* e = strtok(extensions, " "); e; e = strtok(nullptr, " "))
            std::ofstream(base + "." + e) << "x";
        // The name goes in without an extension and comes back in the same buffer with the found
        // one added.
        char name[DECKS_FILE_NAME_SIZE];
        snprintf(name, sizeof(name), "%s", base.c_str());
        EXPECT_EQ(DecksFindPictureFile(name, sizeof(name)), c.found != nullptr) << c.files;
        if (c.found)
        {
            EXPECT_EQ(std::string(name), base + "." + c.found);
        }
    }
}

TEST_F(DecksScreenTest, AnOwnBackIsPickedChosenSwappedAndRemoved)
{
    const std::string pics = home + "/Pictures";
    mkdir(pics.c_str(), 0700);
    ASSERT_TRUE(WritePicture(pics + "/x.jpg"));
    // The chooser opens in this folder, so x.jpg is among its entries without any browsing.
    snprintf(options->PictureFolder, sizeof(options->PictureFolder), "%s", pics.c_str());
    options->DecksFlag1 = 1;
    OpenScreen();
    MWinButton* slot = Button(DECKS_CARD1 + 20);
    MWinButton* edit = Button(DECKS_CARD21_EDIT);
    EXPECT_FALSE(slot->IsShown());
    EXPECT_STREQ(edit->GetTextP(), "+");

    // "+" opens the chooser in the last folder; the picture picked there is
    // stored without its extension and becomes the chosen back.
    decks->ButtonsCallback(edit, nullptr);
    GetFileWin* chooser = decks->GetChooser();
    ASSERT_NE(chooser, nullptr);
    GetFile* file = chooser->GetGetFile();
    ASSERT_NE(file, nullptr);
    int entry = -1;
    for (int i = 0; i < file->GetNumEntries(); i++)
        if (std::string(file->GetFileEntry(i, nullptr)) == "x.jpg") entry = i;
    ASSERT_GE(entry, 0);
    file->OpenEntry(entry, 2);
    // Own paths are counted from the first own slot, so back 20 is stored at index 0.
    EXPECT_EQ(std::string(options->DeckOptions.OwnBackPaths[0]), pics + "/x");
    EXPECT_EQ(options->DeckOptions.CardBack, 20) << EngLogErrorRecords();
    EXPECT_TRUE(decks->GetBackTexture(20)->IsCreated());
    EXPECT_TRUE(slot->IsShown());
    EXPECT_STREQ(edit->GetTextP(), "+");
    EXPECT_EQ(std::string(options->PictureFolder), pics);

    // Another back chosen: the own slot offers "-", which empties it.
    decks->ButtonsCallback(Button(DECKS_CARD1 + 3), nullptr);
    mwin->PopupTurnOff();
    EXPECT_EQ(options->DeckOptions.CardBack, 3);
    // The "-" appears only now: while back 20 was the chosen one, its filled slot still showed
    // "+".
    EXPECT_STREQ(edit->GetTextP(), "-");
    decks->ButtonsCallback(edit, nullptr);
    EXPECT_EQ(options->DeckOptions.OwnBackPaths[0][0], 0);
    EXPECT_FALSE(decks->GetBackTexture(20)->IsCreated());
    EXPECT_FALSE(slot->IsShown());
    EXPECT_STREQ(edit->GetTextP(), "+");
}

TEST_F(DecksScreenTest, AnOwnBackThatIsGoneEmptiesItsSlot)
{
    // Index 2 belongs to back 22. The failed load must clear the stored path as well as return 0.
    snprintf(options->DeckOptions.OwnBackPaths[2], DECK_OPTIONS_PATH_SIZE, "%s/gone", home.c_str());
    EXPECT_EQ(decks->LoadCardBackDesktop(22), 0);
    EXPECT_EQ(options->DeckOptions.OwnBackPaths[2][0], 0);
    EXPECT_TRUE(EngLogHasError("Could not load card back 22"));
    // One past the last slot, 31: the number itself is refused.
    EXPECT_EQ(decks->LoadCardBackDesktop(32), 0);
    EXPECT_TRUE(EngLogHasError("Bad num 32 (32)"));
}

TEST_F(DecksScreenTest, NewDeckNamesAreCheckedAndANewDeckOpensTheEditor)
{
    OpenScreen();
    const int before = DecksGetNumDecks(game, false);
    // The first three names are refused as names: empty, or starting with a space or a tab. "a/b"
    // passes that check and fails when its folder is to be made, hence the other message.
    const struct
    {
        const char* name;
        const char* token;
    } refused[] = {{"", "Decks_InvalidNewDeckName"},
                   {" a", "Decks_InvalidNewDeckName"},
                   {"\ta", "Decks_InvalidNewDeckName"},
                   {"a/b", "Decks_ErrorCreatingNewDeckDirSeeLog"}};
    for (const auto& c : refused)
    {
        decks->ButtonsCallback(Button(DECKS_NEW), nullptr);
        EXPECT_TRUE(PopupSays("Decks_EnterNameForNewDeck")) << PopupTexts();
        mwin->PopupTurnOff();
        // The question is closed and its answer given directly: the name goes into the buffer the
        // popup would fill, and AfterNewPopup takes 1 for yes and 0 for cancel.
        snprintf(decks->GetNewDeckNameBuffer(), DECKS_NEW_NAME_SIZE, "%s", c.name);
        decks->AfterNewPopup(1);
        EXPECT_TRUE(PopupSays(c.token)) << c.name << ": " << PopupTexts();
        mwin->PopupTurnOff();
    }
    // Read again from disk, so that a folder left by a refused name would show up in the count.
    DecksRefreshDeckList(game);
    EXPECT_EQ(DecksGetNumDecks(game, false), before);
    EXPECT_FALSE(Exists(UserDecks() + "/a"));
    // Cancel makes nothing either.
    snprintf(decks->GetNewDeckNameBuffer(), DECKS_NEW_NAME_SIZE, "%s", "my deck");
    decks->AfterNewPopup(0);
    EXPECT_FALSE(Exists(UserDecks() + "/my deck"));

    game->SetScreenMode(GAME_MODE_MENUS);
    // The name is not entered again: cancelling left "my deck" in the buffer, and this call uses
    // it.
    decks->AfterNewPopup(1);
    RunFrames(*program, 1);
    EXPECT_TRUE(Exists(UserDecks() + "/my deck/Settings.dat"));
    EXPECT_EQ(options->DeckOptions.Deck, DecksFindDeckByName(game, "my deck"));
    EXPECT_EQ(editor->starts, 1);
    EXPECT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);

    // The same name again is refused.
    OpenScreen();
    snprintf(decks->GetNewDeckNameBuffer(), DECKS_NEW_NAME_SIZE, "%s", "my deck");
    decks->AfterNewPopup(1);
    EXPECT_TRUE(PopupSays("Decks_ErrorNameAlreadyExists")) << PopupTexts();
}

TEST_F(DecksScreenTest, UploadNeedsAPictureOfTheDecksOwnBesidesQueensAndJacks)
{
    const int mine = MakeDeck("Mine");
    SetDeckSetting("Mine", "DG_QUEENS_TYPE: 0", "DG_QUEENS_TYPE: 1");
    SetDeckSetting("Mine", "DG_JACKS_TYPE: 0", "DG_JACKS_TYPE: 1");
    OpenScreen();
    options->DeckOptions.Deck = (EngInt16)mine;
    decks->ButtonsCallback(Button(DECKS_UPLOAD), nullptr);
    EXPECT_TRUE(PopupSays("DeckGen_SendDeckNeedImages")) << PopupTexts();
    EXPECT_EQ(publish->starts, 0);
    mwin->PopupTurnOff();

    // The list is not refreshed here, so the next press has to notice the changed settings file by
    // itself. One picture type besides queens and jacks is enough.
    SetDeckSetting("Mine", "DG_KINGS_TYPE: 0", "DG_KINGS_TYPE: 1");
    decks->ButtonsCallback(Button(DECKS_UPLOAD), nullptr);
    RunFrames(*program, 1);
    EXPECT_EQ(publish->starts, 1);
}

TEST_F(DecksScreenTest, DeletingAsksFirstAndNeverFollowsALinkedDeckFolder)
{
    const int mine = MakeDeck("Mine");
    OpenScreen();
    options->DeckOptions.Deck = (EngInt16)mine;
    decks->ButtonsCallback(Button(DECKS_DELETE), nullptr);
    EXPECT_TRUE(PopupSays("Decks_DeleteDeckMessage")) << PopupTexts();
    mwin->PopupTurnOff();
    // 0 is the answer No and must leave the deck's files alone; 1 is Yes.
    decks->DeleteDeck(0);
    EXPECT_TRUE(Exists(UserDecks() + "/Mine/Settings.dat"));
    // A standard deck offers no deletion at all.
    options->DeckOptions.Deck = 0;
    decks->ButtonsCallback(Button(DECKS_DELETE), nullptr);
    EXPECT_EQ(PopupTexts(), "");

    // A deck folder that is a link, outside the decks or to another deck:
    // the link stays, and so does everything it points at.
    const std::string outside = home + "/precious";
    mkdir(outside.c_str(), 0700);
    std::ofstream(outside + "/Settings.dat") << "keep";
    // The second target is a real deck inside the decks folder, so a check that only asks whether
    // the target lies outside would not be enough.
    for (const std::string& target : {outside, UserDecks() + "/Mine"})
    {
        SCOPED_TRACE(target);
        ASSERT_EQ(symlink(target.c_str(), (UserDecks() + "/Linked").c_str()), 0);
        DecksRefreshDeckList(game);
        const int linked = DecksFindDeckByName(game, "Linked");
        // The linked folder must be listed as a deck, or DeleteDeck would not be tried on it at
        // all.
        ASSERT_GE(linked, 0);
        options->DeckOptions.Deck = (EngInt16)linked;
        decks->DeleteDeck(1);
        EXPECT_TRUE(Exists(UserDecks() + "/Linked"));
        EXPECT_TRUE(Exists(target + "/Settings.dat"));
        // unlink removes the link and not its target. Without it the next round's symlink call
        // would fail because the name is taken.
        unlink((UserDecks() + "/Linked").c_str());
    }
    EXPECT_TRUE(Exists(outside + "/Settings.dat"));
    EXPECT_TRUE(Exists(UserDecks() + "/Mine/Base.jpg"));

    // Yes deletes the chosen deck.
    DecksRefreshDeckList(game);
    options->DeckOptions.Deck = (EngInt16)DecksFindDeckByName(game, "Mine");
    decks->DeleteDeck(1);
    EXPECT_FALSE(Exists(UserDecks() + "/Mine"));
    // The list is now shorter, so the chosen index must have been moved if it pointed past the
    // end.
    EXPECT_LT(options->DeckOptions.Deck, DecksGetNumDecks(game, false));
}

TEST_F(DecksScreenTest, OverTheTableTheScreenHoldsItsOwnModeAndGivesTheTablesBackOnEveryWayOut)
{
    const int mine = MakeDeck("Mine");
    // Gives the deck a picture type that counts for the upload rule, so that Upload really leaves
    // for the publish screen.
    SetDeckSetting("Mine", "DG_BASE_TYPE: 0", "DG_BASE_TYPE: 1");
    // A member of -1 stands for the window's own hide button, and a screen of 0 means that no new
    // screen is expected.
    const struct
    {
        const char* way;
        int member;
        EngUInt32 screen;
    } ways[] = {{"Edit", DECKS_EDIT, DECKGEN_SCREEN_ID},
                {"Print", DECKS_PRINT, ENG_FOURCC('c', 'P', 'R', 'T')},
                {"Upload", DECKS_UPLOAD, PUBLISH_SCREEN_ID},
                {"Back", -1, 0}};
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        game->SetScreenMode(GAME_MODE_TABLE);
        options->DeckOptions.Deck = 0;
        OpenScreen();
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_DECK_PREVIEW);
        // The previews sit a little lower over the table.
        EXPECT_FLOAT_EQ(decks->GetPreviewArea(0)->y, 160);
        options->DeckOptions.Deck = (EngInt16)mine;
        MWinButton* button = w.member >= 0 ? Button(w.member) : decks->GetWindow()->GetHideButton();
        decks->ButtonsCallback(button, nullptr);
        // Checked before a frame runs: the callback itself must put the table's mode back, and the
        // saved mode returns to -1, which means none is held.
        EXPECT_EQ(game->GetScreenMode(), GAME_MODE_TABLE);
        EXPECT_EQ(decks->GetSavedGameMode(), -1);
        RunFrames(*program, 1);
        if (w.screen)
        {
            EXPECT_EQ(mwin->GetCurrentScreen(), w.screen);
        }
        // Closes the screen this way out led to, so that the next round opens the decks screen
        // straight over the table again.
        if (mwin->GetScreens()->IsOn()) mwin->GetScreens()->End(-1);
        mwin->PopupTurnOff();
    }
    // Back leaves for the table.
    EXPECT_FALSE(mwin->GetScreens()->IsOn());
}

TEST_F(DecksScreenTest, TheMenuReachedOverTheTableSavesTheTablesGameFirst)
{
    game->SetScreenMode(GAME_MODE_TABLE);
    OpenScreen();
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_DECK_PREVIEW);
    GameTime* clock = game->GetGameTime();
    // The clock starts from 125 seconds and the engine's time is moved on by 10, so a save must
    // give at least 135. The comparison leaves room for time passing in the frames.
    game->GetUserInfo()->GameSeconds = 125;
    clock->Continue();
    eng_main_time += 10.0;
    game->GetGameMenu()->ReturnToMainMenu();
    RunFrames(*program, 1);
    // The clock is saved only when the menu is reached from the table.
    EXPECT_GE(game->GetUserInfo()->GameSeconds, 135);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(decks->GetSavedGameMode(), -1);
    EXPECT_EQ(mwin->GetCurrentScreen(), GAME_MAIN_SCREEN_ID);

    // The saved mode was already given back on the way to the menu, so leaving again and restoring
    // again find nothing held. Both log an error, and the restore returns 0.
    decks->Exit();
    EXPECT_TRUE(EngLogHasError("Save game state not set."));
    EXPECT_EQ(decks->RestoreGameState(), 0);
    EXPECT_TRUE(EngLogHasError("Not set."));
}

TEST_F(DecksScreenTest, LeavingTheOptionsDecksPageAppliesAChangedDeck)
{
    // The test moves from deck 0 to deck 1, so two standard decks are needed.
    ASSERT_GE(DecksGetNumDecks(game, true), 2);
    options->DeckOptions.Deck = 0;
    game->GetScreens()->GotoScreen(OPTIONS_SCREEN_ID, nullptr);
    RunFrames(*program, 1);
    OptionsCC* page = game->GetScreens()->GetOptionsCC();
    page->Type()->ChoiceSetSel(page->GetMenuType(OPTIONS_PAGE_DECKS), MWIN_NOTIFY_ALWAYS);
    RunFrames(*program, 1);
    ASSERT_TRUE(page->IsDecksMenuType());
    // The options page shows the same DecksCC, so Button() finds its buttons here as well.
    ASSERT_NE(Button(DECKS_DECK), nullptr);
    EXPECT_TRUE(decks->GetPreviewTexture(0)->IsCreated());
    _LoadedDeckInfo* loaded = game->GetLoadedDeckInfo();
    EXPECT_EQ(loaded->Deck, 0);

    // Moving the panel changes only the chosen deck in the options. The loaded deck and the
    // catalogue follow in BackCB, which also lets go of the preview textures.
    Button(DECKS_DECK)->PanelSetPos(1, 1, 1);
    RunFrames(*program, 1);
    mwin->PopupTurnOff();
    EXPECT_EQ(options->DeckOptions.Deck, 1);
    EXPECT_EQ(loaded->Deck, 0) << "applied only on leaving";
    page->BackCB(1);
    RunFrames(*program, 1);
    EXPECT_EQ(loaded->Deck, 1);
    EXPECT_EQ(cards->DecksGetCatalogue()->current_deck, 1);
    EXPECT_FALSE(decks->GetPreviewTexture(0)->IsCreated());
}
