// The deck editor on one of the player's own decks: only such a deck opens,
// the previews of each element and where they show, regenerating only after
// a change (and the new element's previews before they show), the watch of
// the element's own picture, the whole deck made again on leaving only when
// something changed, and the element's picture opened in the player's photo
// editor. The whole program runs on the null renderer in a home folder of its
// own, whose name holds a blank and both quotes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utime.h>
#include <vector>

#include "Cards.h"
#include "CribScreens.h"
#include "DeckGenScreen.h"
#include "DecksManage.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "MWinScrollbar.h"
#include "EngWindow.h"
#include "GetFile.h"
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
// Card names in the order the program asked for them, filled by RecordCard. It outlives a single
// test, so SetUp empties it, and tests clear it again before a step whose previews they want to
// count on their own.
std::vector<std::string> g_regenerated;

// Takes the place of the code that makes one preview card, so a test sees which cards were asked
// for and in what order without the work of drawing them. Suit runs from 0 to 3 and rank from 1 to
// 13; both index a string literal unchecked.
bool RecordCard(Cards*, int suit, int rank)
{
    // Rank counts from 1 and suit from 0, so suit 1 with rank 9 gives "9" and "s", recorded as
    // "9s", and suit 0 with rank 1 gives "ah".
    g_regenerated.push_back(std::string(1, "a23456789tjqk"[rank - 1]) + "hsdc"[suit]);
    return true;
}

// Starts the whole program afresh for a test and takes it down afterwards. A test usually chooses
// the deck with MakeMine or UseOwnBase, sets DecksFlag2 to the element wanted, calls Open, and
// then drives the editor through its buttons and callbacks instead of through window events.
class DeckGenScreenTest : public ::testing::Test
{
  protected:
    // The order matters: the home folder and its environment come first, then the hook and the
    // module resets, and only then the program, so that nothing it reads or writes at its start
    // belongs to the real user or to the test before.
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/deck gen 'q\"_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        home_env = std::make_unique<ProgramHome>(home);
        config_env = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
        g_regenerated.clear();
        // Set before the program exists, so no preview can be made past the recorder.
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
        // The tests use this pointer without checking it, so a missing editor ends the test here.
        ASSERT_NE(editor, nullptr);
    }
    // Undoes SetUp from the inside out: the hook, the program, the global state of the modules,
    // then the environment. The folder goes last, when the program that keeps its files there has
    // been destroyed.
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
        std::error_code error;
        std::filesystem::remove_all(home, error);
        // The error_code form of remove_all does not throw for a file system error, so a folder
        // that cannot be removed shows up as a failed expectation with its reason.
        EXPECT_FALSE(error) << error.message();
    }
    // Paths from the program may hold backslashes, while the paths the tests build hold forward
    // slashes; both have to be in one form before they are compared or opened.
    static std::string Slashed(std::string path)
    {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }
    // Returns the number of the new deck, for use as the Deck option. The list is refreshed
    // between creating and finding, since the deck was added after the program had started. EXPECT
    // is used because a gtest ASSERT cannot stand in a function that returns a value.
    int MakeMine()
    {
        EXPECT_EQ(DeckGenCreateNewDeck(game, "Mine"), 1);
        DecksRefreshDeckList(game);
        return DecksFindDeckByName(game, "Mine");
    }
    // Goes to the editor from whatever shows: by a change of screen when the screens are on,
    // otherwise by starting them. It does not check that the editor came up, because one test
    // expects it not to; the other tests check the current screen themselves where they depend on
    // it.
    void Open()
    {
        CribScreens* screens = game->GetScreens();
        if (screens->IsOn())
            screens->GotoScreen(DECKGEN_SCREEN_ID, nullptr);
        else
            screens->StartScreen(DECKGEN_SCREEN_ID, -1);
        RunFrames(*program, 1);
    }
    // The folder of the generated faces for the deck that MakeMine creates. The deck's name is
    // fixed here, so the two have to agree.
    std::string Cache() { return Slashed(cards->DecksGetDeckGenPath()) + "/Mine"; }
    // The deck "Mine" with its own base picture, the editor on the base.
    std::string UseOwnBase()
    {
        options->DeckOptions.Deck = (EngInt16)MakeMine();
        // DecksFlag2 holds the element being edited, the same number the DECKGEN_EDIT_SET choice
        // takes; 2 is the base.
        options->DecksFlag2 = 2;
        const std::string folder = Slashed(cards->DecksGetUserDecksDirectory("Mine", 0, 1));
        // The settings file is changed on disk before the editor is opened, so the editor finds
        // the own base from its start and no handler for a change has run.
        std::ifstream in(folder + "/Settings.dat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("DG_BASE_TYPE: 0");
        EXPECT_NE(at, std::string::npos);
        // The text found and its replacement are both 15 characters, so only the digit changes.
        // The check keeps a missing entry from making replace throw on top of the failed
        // expectation.
        if (at != std::string::npos) text.replace(at, 15, "DG_BASE_TYPE: 1");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the caller opens the editor.
        std::ofstream(folder + "/Settings.dat") << text;
        return folder + "/Base.jpg";
    }
    // A photo editor that writes what it was given (argument count, arguments,
    // working folder) to a file and ends.
    std::string MakeEditor(const std::string& folder, mode_t mode)
    {
        // The script writes to a .tmp name and then renames it, because the tests wait for the
        // file to exist and would otherwise be able to read it half written. It finds its target
        // in EDITOR_OUT, which the test has to set before the editor is started.
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/editor";
        std::ofstream(path)
            << "#!/bin/sh\n"
               "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd -P; } > \"$EDITOR_OUT.tmp\"\n"
               "mv \"$EDITOR_OUT.tmp\" \"$EDITOR_OUT\"\n";
        // Sets the mode outright, as a file made by ofstream has no execute bit and its other bits
        // depend on the umask.
        chmod(path.c_str(), mode);
        return path;
    }
    // Joins the text of the buttons in the popup's windows, with "|" after each, so a test can
    // search for a phrase without knowing which button holds it. Empty when no popup is on, which
    // makes it useful as a failure message too.
    std::string PopupTexts()
    {
        std::string texts;
        MWinCollection* popup = mwin->GetPopupCollection();
        for (MWinWindow* w = popup && mwin->IsPopupOn() ? popup->GetFirstWindow() : nullptr; w; w = w->GetNext())
            for (MWinButton* b = w->GetFirstButton(); b; b = b->GetNext())
                if (b->GetTextP()) texts += std::string(b->GetTextP()) + "|";
        return texts;
    }
    // Looks every 10 ms for at most a minute. The condition is tested before the deadline, so it
    // is tried at least once and a result that is already there costs no sleep. The steady clock
    // keeps a change of the system time from shortening or stretching the wait.
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Children of this process still in the process table (running or not
    // yet reaped) whose command line names the given program.
    static int ChildrenRunning(const std::string& program)
    {
        int found = 0;
        DIR* proc = opendir("/proc");
        for (dirent* entry = proc ? readdir(proc) : nullptr; entry; entry = readdir(proc))
        {
            // Only the entries of /proc that begin with a digit are processes.
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The second field of stat is the command's name in brackets, which may itself hold
            // blanks and brackets. Reading on from the last closing bracket finds the state and
            // the parent whatever the name is. A process that ended meanwhile gives an empty line
            // and is skipped.
            const size_t close = line.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            int parent = 0;
            if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid()) continue;
            std::ifstream cmdline(std::string("/proc/") + entry->d_name + "/cmdline");
            std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            // A zombie's command line is empty, so it cannot be matched by name. Any zombie child
            // is counted instead, and a result of 0 therefore means that the program has ended and
            // has also been reaped.
            if (state == 'Z' || text.find(program) != std::string::npos) found++;
        }
        if (proc) closedir(proc);
        return found;
    }
    // A file that cannot be opened gives no lines. An argument holding a line break would count as
    // several, so the number of arguments is read from the script's first line and not from the
    // number of lines.
    static std::vector<std::string> Lines(const std::string& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The time in nanoseconds, so that a file written twice within one second still shows two
    // times where the file system keeps them. A missing file gives -1, which a test has to tell
    // apart from a changed time.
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
    // These five pointers are fetched anew in SetUp from the program just made. They are not freed
    // here and must not be used once TearDown has reset the program.
    Game* game = nullptr;
    MWin* mwin = nullptr;
    Cards* cards = nullptr;
    _UserOptions* options = nullptr;
    DeckGenCC* editor = nullptr;
};
} // namespace

// Checks the tables behind the previews with no program running: how many cards an element shows,
// which button a slot stands for, and how a card's name is read.
TEST(DeckGenPreviews, EachElementHasItsCardsInItsSlots)
{
    // Indexed by element number: 6 for the base at 2 and 13 for the ranks at 4, for example.
    // Together they make the 45 checked below.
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
    // The ranks have slots 0 to 12, so 13 is the first slot past the end.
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
    // In turn: nothing, a rank without a suit, a digit that is no rank (the ace is "a"), an
    // unknown suit, and a valid name with a character too many.
    for (const char* bad : {"", "a", "1h", "ax", "ahh"})
        EXPECT_FALSE(DeckGenCardFromName(bad, &suit, &rank)) << bad;
}

TEST_F(DeckGenScreenTest, AStandardDeckGoesStraightBack)
{
    options->DeckOptions.Deck = 0;
    // Another screen is put up first, so that the refused editor has something to go back to.
    game->GetScreens()->StartScreen(GAME_MAIN_SCREEN_ID, -1);
    RunFrames(*program, 1);
    Open();
    EXPECT_TRUE(EngLogHasError("Invalid deck num 0"));
    EXPECT_NE(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
}

// Follows one deck through two visits: the first changes nothing and must leave the files alone,
// the second makes a change and must rebuild them. The comparison of the two hangs on the
// modification time of a single face, the ace of spades.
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
    // The ranks already show their textures here, so opening the editor takes the faces as they
    // are and asks for no new card.
    EXPECT_TRUE(g_regenerated.empty());

    // Leaving without a change keeps every cached face.
    const std::string face = Cache() + "/as.tga";
    const long long before = ModifiedAt(face);
    // A missing face would give -1, and two equal values of -1 would then pass as an unchanged
    // file.
    ASSERT_GT(before, 0);
    // The window's hide button is how the player leaves the editor; passing it to the callback
    // takes the same way out without a click.
    editor->ButtonsCallback(editor->GetWindow()->GetHideButton(), nullptr);
    RunFrames(*program, 1);
    EXPECT_EQ(ModifiedAt(face), before);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    // -1 means that no game mode is being kept; leaving has put back the mode from before the
    // editor and forgotten it.
    EXPECT_EQ(editor->GetSavedGameMode(), -1);

    // A fade still being dragged waits; released, it regenerates the ranks.
    Open();
    _MWinButtonCallbackInfo info = {};
    info.scrollbar_dragging = 1;
    // The callback is handed the drag flag directly, so the test needs no pointer movement. The
    // same button with the flag at 0 is the release.
    editor->ButtonsCallback(editor->GetButton(DECKGEN_FADE), &info);
    EXPECT_TRUE(g_regenerated.empty());
    info.scrollbar_dragging = 0;
    editor->ButtonsCallback(editor->GetButton(DECKGEN_FADE), &info);
    EXPECT_EQ(g_regenerated,
              (std::vector<std::string>{"as", "2h", "3c", "4d", "5s", "6h", "7c", "8d", "9s", "th", "jc", "qd", "ks"}));
    // This mark is what the two steps below depend on: it makes a newly chosen element regenerate
    // its previews, and it makes leaving rebuild the deck.
    EXPECT_TRUE(editor->PreviewsRegenerated());
    // After a change the next element's previews are made before they show.
    g_regenerated.clear();
    // MWIN_NOTIFY_ALWAYS makes the choice call its handler as if the player had picked the
    // element.
    editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(3, MWIN_NOTIFY_ALWAYS);
    RunFrames(*program, 1);
    EXPECT_EQ(options->DecksFlag2, 3);
    EXPECT_EQ(g_regenerated, (std::vector<std::string>{"2h", "7s", "jd", "kc"}));
    for (int i = 0; i < 4; i++)
        EXPECT_NE(editor->GetButton(DECKGEN_CARD_BIG_PIC1 + i)->PictureGetTexture(), nullptr);
    // The suits use the big slots, so the small slots the ranks filled have to be emptied or old
    // cards would stay on the screen.
    EXPECT_EQ(editor->GetButton(DECKGEN_CARD_PIC1)->PictureGetTexture(), nullptr);

    // Leaving now makes the whole deck again, its faces new.
    editor->ButtonsCallback(editor->GetWindow()->GetHideButton(), nullptr);
    RunFrames(*program, 1);
    EXPECT_NE(ModifiedAt(face), before);
    // A face that had been deleted would give -1 and so also differ from the time before; this
    // rules that out and leaves only a face written again.
    EXPECT_GT(ModifiedAt(face), 0);
    EXPECT_FALSE(editor->PreviewsRegenerated());
}

// Sets the picture's modification time by hand, and the engine's clock as well, so the watch can
// be tested to the half second without waiting.
TEST_F(DeckGenScreenTest, TheOwnPictureIsWatchedForANewModificationTime)
{
    const std::string base = UseOwnBase();
    // Fixed times far apart, so the change is seen whatever the resolution of the file system and
    // however fast the test runs.
    struct utimbuf old_time = {1000000, 1000000};
    ASSERT_EQ(utime(base.c_str(), &old_time), 0);
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
    EXPECT_TRUE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    EXPECT_TRUE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    EXPECT_STREQ(editor->GetButton(DECKGEN_ELEM_NAME)->GetTextP(), "Base.jpg");
    // Opening the editor has already noted the file's time, so a first look without a change
    // reports nothing.
    EXPECT_FALSE(editor->CheckElementFileChanged(false)) << "the same time";
    struct utimbuf new_time = {2000000, 2000000};
    ASSERT_EQ(utime(base.c_str(), &new_time), 0);
    EXPECT_TRUE(editor->CheckElementFileChanged(false));
    // The call before both reported the new time and stored it. Without that the same change would
    // regenerate the previews at each look.
    EXPECT_FALSE(editor->CheckElementFileChanged(false)) << "seen once";

    // The frame looks once a second by the engine's clock: a new time is
    // picked up within a second and regenerates the base's previews.
    struct utimbuf newer_time = {3000000, 3000000};
    ASSERT_EQ(utime(base.c_str(), &newer_time), 0);
    g_regenerated.clear();
    // Half a second short of the next look. Adding 0.5 below lands exactly on it, so the look has
    // to happen at the due time itself and not only after it.
    eng_main_time = editor->GetNextFileCheck() - 0.5;
    editor->TickCB();
    EXPECT_TRUE(g_regenerated.empty()) << "not due yet";
    eng_main_time += 0.5;
    editor->TickCB();
    // Six is the number of preview cards of the base.
    EXPECT_EQ(g_regenerated.size(), 6u);
    g_regenerated.clear();
    // The next look is due one second after the last. It does take place, but the file's time is
    // the one already stored.
    eng_main_time += 1.0;
    editor->TickCB();
    EXPECT_TRUE(g_regenerated.empty()) << "the same time again";

    // A built-in base has no file of the deck's own to watch or edit.
    cards->DecksGetDgSettings()->base_type = 0;
    // The setting was written straight into the structure and no handler has run, so the controls
    // have to be brought up to date by hand.
    editor->UpdateElementControls();
    EXPECT_FALSE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    EXPECT_FALSE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    // The file's time does change here; the check must still say no, because the deck no longer
    // uses this file.
    ASSERT_EQ(utime(base.c_str(), &old_time), 0);
    EXPECT_FALSE(editor->CheckElementFileChanged(false));
}

// Over a table the editor keeps the table's mode while it shows its own. Going to the menu has to
// restore that mode first, or the time played would not be counted into the table's game.
TEST_F(DeckGenScreenTest, TheMenuReachedFromTheEditorOverTheTableSavesTheTablesGameFirst)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    game->SetScreenMode(GAME_MODE_TABLE);
    Open();
    ASSERT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);
    GameTime* clock = game->GetGameTime();
    game->GetUserInfo()->GameSeconds = 125;
    clock->Continue();
    // The clock runs from 125 seconds and is moved on by 10, so at least 135 must be stored. The
    // comparison is not exact, since the frame run afterwards may add to it.
    eng_main_time += 10.0;
    game->GetGameMenu()->ReturnToMainMenu();
    RunFrames(*program, 1);
    EXPECT_GE(game->GetUserInfo()->GameSeconds, 135);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS);
    EXPECT_EQ(editor->GetSavedGameMode(), -1);
    // The saved mode has been used up by the way to the menu, so a further Exit finds none and
    // says so in the log.
    editor->Exit();
    EXPECT_TRUE(EngLogHasError("Save game state not set."));
}

// Goes through what can stand between the Edit button and the photo editor, in order: full screen,
// no editor, the notice shown once a run, and at last the start itself. The script from MakeEditor
// reports how it was started.
TEST_F(DeckGenScreenTest, EditOpensTheOwnPictureInThePhotoEditorAsOneArgumentInTheDecksFolder)
{
    // Whether the notice was shown is remembered beyond one program object, so an earlier test
    // could otherwise have used it up.
    DeckGenResetEditNoticeForTests();
    const std::string base = UseOwnBase();
    const std::string out = home + "/editor-out";
    ScopedEnv out_env("EDITOR_OUT", out.c_str());
    // This local name hides the fixture's member, which is why the deck editor is written
    // this->editor throughout the test.
    const std::string editor = MakeEditor(home + "/bin", 0755);
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    MWinButton* edit = this->editor->GetButton(DECKGEN_EDIT_ELEM);
    // A global that the test changes; its old value is put back on the last line for the tests
    // that follow.
    const char saved_windowed = eng_screen_windowed;

    // Full screen: the question only; Edit opens nothing.
    EngSafeStrcpy(options->DeckGenOptions.PhotoEditorPath, editor.c_str(), DECK_GEN_PATH_SIZE);
    eng_screen_windowed = 0;
    EXPECT_EQ(this->editor->ButtonsCallback(edit, nullptr), 1);
    EXPECT_NE(PopupTexts().find("Switch to windowed mode now?"), std::string::npos) << PopupTexts();
    // Answers the question with 0, which declines the switch; the test sets windowed mode itself
    // on the next line.
    mwin->PopupFinish(0);
    eng_screen_windowed = 1;
    // The attempt in full screen must not use up the notice, because the player has not read it
    // yet.
    EXPECT_FALSE(DeckGenEditNoticeShown());
    EXPECT_EQ(ChildrenRunning("/bin/editor"), 0);
    EXPECT_FALSE(std::filesystem::exists(out));

    // No editor set, or one that is gone: how to choose one.
    for (const std::string& path : {std::string(), home + "/gone"})
    {
        EngSafeStrcpy(options->DeckGenOptions.PhotoEditorPath, path.c_str(), DECK_GEN_PATH_SIZE);
        this->editor->ButtonsCallback(edit, nullptr);
        EXPECT_NE(PopupTexts().find("No photo editor is set."), std::string::npos) << path;
        mwin->PopupFinish(1);
    }

    // The first time in a run the notice comes first; the editor starts
    // when it is closed.
    EngSafeStrcpy(options->DeckGenOptions.PhotoEditorPath, editor.c_str(), DECK_GEN_PATH_SIZE);
    this->editor->ButtonsCallback(edit, nullptr);
    const std::string notice = PopupTexts();
    EXPECT_NE(notice.find("within a second.\n\nSave your pictures as PNG"), std::string::npos) << notice;
    // While the notice is open the editor must not have been started; closing it below is what
    // starts it.
    EXPECT_FALSE(std::filesystem::exists(out));
    mwin->PopupFinish(1);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }));
    const std::vector<std::string> given = Lines(out);
    ASSERT_EQ(given.size(), 3u);
    // One argument, although the path holds blanks and both kinds of quote from the home folder's
    // name. A command line put together for a shell without quoting would have split it or failed.
    EXPECT_EQ(given[0], "1");
    EXPECT_EQ(given[1], base);
    // The script prints its folder with pwd -P, so this is the real working folder of the process.
    // It is the folder that holds the player's decks, not the one of the deck "Mine".
    EXPECT_EQ(given[2], Slashed(cards->DecksGetUserDecksDirectory(nullptr, 0, 1)));
    // The output file appears before the script has ended, so the end has to be waited for. A
    // child that ended but was never reaped would keep the count above 0.
    EXPECT_TRUE(WaitFor([&] { return ChildrenRunning("/bin/editor") == 0; })) << "the editor was not reaped";

    // Later in the run it opens at once.
    std::filesystem::remove(out);
    this->editor->ButtonsCallback(edit, nullptr);
    EXPECT_FALSE(mwin->IsPopupOn()) << PopupTexts();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }));
    EXPECT_TRUE(WaitFor([&] { return ChildrenRunning("/bin/editor") == 0; }));

    // A file that cannot be run is said as an editor not set.
    chmod(editor.c_str(), 0644);
    // The file still exists but has lost its execute bit, so this case differs from the missing
    // editor tested above and must lead to the same message.
    this->editor->ButtonsCallback(edit, nullptr);
    EXPECT_NE(PopupTexts().find("No photo editor is set."), std::string::npos) << PopupTexts();
    EXPECT_TRUE(EngLogHasError("Could not start"));
    mwin->PopupFinish(1);
    eng_screen_windowed = saved_windowed;
}

// Opens the chooser three times: cancelled, with a program whose path is too long, and with one
// that fits. Only the last may change the option, and all three must bring the editor's mode back.
TEST_F(DeckGenScreenTest, TheEditorChooserOpensInTheFirstProgramsFolderAndListsOnlyPrograms)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    const std::string bin = home + "/bin";
    MakeEditor(bin, 0755);
    // Written with no execute bit, like tool.exe below, so neither may be listed: what counts is
    // the permission and not the name's ending.
    std::ofstream(bin + "/notes.txt") << "text";
    std::ofstream(bin + "/tool.exe") << "not a program";
    // A folder deep enough that a program inside has a path of 512 characters or more.
    const std::string deep = bin + "/" + std::string(240, 'd') + "/" + std::string(240, 'e');
    MakeEditor(deep, 0755);
    // The first folder of PATH does not exist, so the chooser has to pass over it and open in the
    // second.
    ScopedEnv path_env("PATH", (home + "/missing:" + bin).c_str());
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    // A known value, so that the cancelled and the refused choice can be seen to leave it alone.
    EngSafeStrcpy(options->DeckGenOptions.PhotoEditorPath, "/usr/bin/old-editor", DECK_GEN_PATH_SIZE);

    editor->ButtonsCallback(editor->GetWindow()->GetExtraButton(), nullptr);
    ASSERT_NE(editor->GetChooser(), nullptr);
    GetFile* file = editor->GetChooser()->GetGetFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Slashed(file->GetCurrentDir()), bin);
    EXPECT_EQ(Slashed(options->DeckGenOptions.PhotoEditorFolder), bin);
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_MENUS) << "the previous mode while the chooser is open";
    std::vector<std::string> files;
    int deeper = -1;
    for (int n = 0; n < file->GetNumEntries(); n++)
    {
        char kind = 0;
        const std::string name = file->GetFileEntry(n, &kind);
        // Kind 0 is a file and kind 1 a folder. The number of the last folder is kept, to step
        // into it in the second round.
        if (kind == 0) files.push_back(name);
        if (kind == 1) deeper = n;
    }
    EXPECT_EQ(files, std::vector<std::string>{"editor"});

    // Cancel keeps the editor.
    editor->PhotoEditorChosenCB(file, 0);
    EXPECT_STREQ(options->DeckGenOptions.PhotoEditorPath, "/usr/bin/old-editor");
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);

    // A program whose path is too long for the option keeps it too.
    editor->ConfigCB();
    // Fetched again after each ConfigCB, since the file list used before belonged to the chooser
    // of the earlier round.
    file = editor->GetChooser()->GetGetFile();
    ASSERT_GE(deeper, 0);
    file->OpenEntry(deeper, 0);
    file->OpenEntry(file->GetNumEntries() - 1, 0);
    file->OpenEntry(file->GetNumEntries() - 1, 0);
    // Makes sure the steps ended in the deep folder, so that entry 1 below is the program with the
    // long path and not some other file.
    ASSERT_EQ(Slashed(file->GetCurrentDir()), deep);
    ASSERT_EQ(file->GetNumEntries(), 2) << "the way up and the editor";
    file->OpenEntry(1, 2);
    // The 7 is the length of "/editor". The home folder has 24 characters, "/bin" adds 4 and the
    // two deep folders 241 each, which makes 510, and 517 with the program.
    EXPECT_GE(deep.size() + 7, 512u);
    EXPECT_STREQ(options->DeckGenOptions.PhotoEditorPath, "/usr/bin/old-editor");
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);

    // A program chosen in the folder becomes the editor.
    editor->ConfigCB();
    file = editor->GetChooser()->GetGetFile();
    for (int n = 0; n < file->GetNumEntries(); n++)
    {
        char kind = 0;
        // Found by name, as its place in the list depends on how folders and files are ordered.
        if (std::string(file->GetFileEntry(n, &kind)) == "editor")
        {
            file->OpenEntry(n, 2);
            break;
        }
    }
    EXPECT_EQ(Slashed(options->DeckGenOptions.PhotoEditorPath), bin + "/editor");
    EXPECT_EQ(game->GetScreenMode(), GAME_MODE_DECK_GENERATOR);
}

// A row is 19 high: 3 shapes give 57 and 4 suits 76. At most 18 rows are shown, so 20 shapes show
// 18. The base's list is 342 high, or 18 rows, whether it has 5 types or 30.
TEST(DeckGenPanels, ABuiltInListShowsAtMostEighteenRowsOfNineteen)
{
    const struct
    {
        int panel, types, shown;
        float height;
    } cases[] = {{DECKGEN_PANEL_SHAPES, 20, 18, 380}, {DECKGEN_PANEL_SHAPES, 3, 3, 57},
                 {DECKGEN_PANEL_BASE, 5, 5, 342},     {DECKGEN_PANEL_BASE, 30, 18, 342},
                 {DECKGEN_PANEL_SUITS, 4, 4, 76},     {DECKGEN_PANEL_COURTS, 18, 18, 342},
                 {DECKGEN_PANEL_ACES, 0, 0, 0}};
    for (const auto& c : cases)
    {
        // Starting from -1 shows whether the function sets both results even for a list with no
        // types, where 0 is expected.
        int shown = -1;
        float height = -1;
        DeckGenBuiltInListSize(c.panel, c.types, &shown, &height);
        EXPECT_EQ(shown, c.shown) << c.panel << " " << c.types;
        EXPECT_FLOAT_EQ(height, c.height) << c.panel << " " << c.types;
    }
}

// Goes through all the elements and compares each control of each panel with a rule worked out
// here. A control added to a panel is expected to show on its element unless it gets an exception
// below.
TEST_F(DeckGenScreenTest, EachPanelShowsOnlyOnItsElementAndEachCourtOnlyItsOwnRows)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 0;
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    for (int panel = 0; panel < DECKGEN_NUM_PANELS; panel++)
        for (int member = 0; member < DeckGenPanelNumMembers(panel); member++)
            ASSERT_NE(editor->GetPanelButton(panel, member), nullptr) << panel << " " << member;
    // The built-in elements of a new deck: every Sys list shows on its element.
    const int courts[3][3] = {{DGCOURTS_KINGS_TEXT, DGCOURTS_KINGS, DGCOURTS_SYS_KINGS},
                              {DGCOURTS_QUEENS_TEXT, DGCOURTS_QUEENS, DGCOURTS_SYS_QUEENS},
                              {DGCOURTS_JACKS_TEXT, DGCOURTS_JACKS, DGCOURTS_SYS_JACKS}};
    for (int element = 0; element < DECKGEN_NUM_ELEMENTS; element++)
    {
        SCOPED_TRACE(element);
        editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(element, MWIN_NOTIFY_ALWAYS);
        ASSERT_EQ(options->DecksFlag2, element);
        // Panels have the numbers of their elements up to 5; the kings, queens and jacks (6, 7 and
        // 8) share the courts' panel.
        const int current = element >= 6 ? DECKGEN_PANEL_COURTS : element;
        for (int panel = 0; panel < DECKGEN_NUM_PANELS; panel++)
            for (int member = 0; member < DeckGenPanelNumMembers(panel); member++)
            {
                bool shown = panel == current;
                // The exceptions for a new deck: the choice of shape stays hidden even on its own
                // element, and so do the locks of diamonds and clubs.
                if (panel == DECKGEN_PANEL_SHAPES && member == DGSHAPES_SHAPE) shown = false;
                if (panel == DECKGEN_PANEL_SUITS && (member == DGSUITS_DIAMONDS_LOCK || member == DGSUITS_CLUBS_LOCK))
                    shown = false;
                // The rows that belong to one court override the panel's rule. On element 7 the
                // queens' rows show, the kings' and jacks' rows are hidden, and the rest of the
                // panel stays visible.
                for (int court = 0; court < 3; court++)
                    for (int row : courts[court])
                        if (panel == DECKGEN_PANEL_COURTS && member == row) shown = element == 6 + court;
                EXPECT_EQ(editor->GetPanelButton(panel, member)->IsShown() != 0, shown)
                    << editor->GetPanelButton(panel, member)->GetID();
            }
    }
}

// The three courts share their type and their built-in set. A change on the kings has to reach the
// settings and the controls of the other two without calling their handlers, which would make the
// previews again.
TEST_F(DeckGenScreenTest, TheKingsTypeIsTheQueensAndJacksTooWithoutTheirOwnHandlers)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 6;
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    _DgSettings* dg = cards->DecksGetDgSettings();
    // The new deck has to start at 0, or choosing 1 below would be no change.
    ASSERT_EQ(dg->kings_type, 0);
    editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_KINGS)->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(dg->kings_type, 1);
    EXPECT_EQ(dg->queens_type, 1);
    EXPECT_EQ(dg->jacks_type, 1);
    EXPECT_EQ(editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_QUEENS)->ChoiceGetSel(), 1);
    EXPECT_EQ(editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_JACKS)->ChoiceGetSel(), 1);
    // One handler ran: the kings' previews were made once.
    EXPECT_EQ(g_regenerated, (std::vector<std::string>{"kh", "ks", "kc", "kd"}));
    // The own pictures are the deck's to edit; the built-in list goes.
    EXPECT_TRUE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    EXPECT_FALSE(editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_SYS_KINGS)->IsShown());

    // A built-in set is shared the same way.
    dg->kings_type = dg->queens_type = dg->jacks_type = 0;
    editor->UpdateElementControls();
    g_regenerated.clear();
    MWinButton* kings = editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_SYS_KINGS);
    ASSERT_GE(kings->PanelGetNumEntries(), 2);
    // Picks an entry other than the present one, so that the three settings below can only match
    // if the choice was really carried over.
    const int chosen = dg->default_kings == 0 ? 1 : 0;
    kings->PanelSetPos(chosen, MWIN_NOTIFY_ALWAYS, 0);
    EXPECT_EQ(dg->default_kings, chosen);
    EXPECT_EQ(dg->default_queens, chosen);
    EXPECT_EQ(dg->default_jacks, chosen);
    EXPECT_EQ(editor->GetPanelButton(DECKGEN_PANEL_COURTS, DGCOURTS_SYS_JACKS)->PanelGetPos(), chosen);
    // The kings' four cards once; handlers running for queens and jacks as well would have
    // recorded more.
    EXPECT_EQ(g_regenerated.size(), 4u);
}

// Hearts and spades can be coloured when the pictures do not keep their own colours; diamonds and
// clubs also need the four-colour mode. The four cases cover both switches in all their
// combinations.
TEST_F(DeckGenScreenTest, SuitColoursFollowTheKeepColoursChoiceAndTheFourColourMode)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 3;
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    // The mode is put back at the end, as it is changed through a setter of its own and not as
    // part of the deck's settings.
    const bool four_before = cards->DecksGetUseFourColours();
    const struct
    {
        int keep_own;
        bool four;
        bool hearts_spades, diamonds_clubs;
    } cases[] = {{1, false, false, false}, {1, true, false, false}, {0, false, true, false}, {0, true, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.keep_own) + (c.four ? " four" : " two"));
        cards->DecksGetMcgSettings()->suits_no_colours = (EngInt8)c.keep_own;
        cards->DecksSetUseFourColours(c.four);
        // Both switches were set behind the editor's back, so it has to work out again which
        // controls are active.
        editor->UpdateElementControls();
        auto active = [&](int member) { return editor->GetPanelButton(DECKGEN_PANEL_SUITS, member)->IsActive() != 0; };
        EXPECT_EQ(active(DGSUITS_HEARTS_COL), c.hearts_spades);
        EXPECT_EQ(active(DGSUITS_SPADES_COL), c.hearts_spades);
        EXPECT_EQ(active(DGSUITS_DIAMONDS_COL), c.diamonds_clubs);
        EXPECT_EQ(active(DGSUITS_CLUBS_COL), c.diamonds_clubs);
    }
    cards->DecksSetUseFourColours(four_before);
}

TEST_F(DeckGenScreenTest, ADragRegeneratesOnceWhenReleasedAndTheCentrePipLabelPressesLikeItsChoice)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 4;
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    const std::vector<std::string> ranks = {"as", "2h", "3c", "4d", "5s", "6h", "7c",
                                            "8d", "9s", "th", "jc", "qd", "ks"};
    MWinHorzScrollbar* rank_x = editor->GetPanel(DECKGEN_PANEL_RANKS)->GetHorzScrollbar(DGRANKS_RANK_X);
    ASSERT_NE(rank_x, nullptr);
    EXPECT_FLOAT_EQ((float)rank_x->GetMin(), 0);
    EXPECT_FLOAT_EQ((float)rank_x->GetMax(), 1);
    for (int i = 1; i <= 10; i++)
        rank_x->SetPosDouble(i / 20.0, 1, 0, MWIN_NOTIFY_ALWAYS);
    EXPECT_TRUE(g_regenerated.empty());
    // Ten steps of 0.05 end at 0.5. The value is stored during the drag although no card is made
    // until the release.
    EXPECT_FLOAT_EQ(cards->DecksGetMcgSettings()->rank_x, 0.5f) << "the setting follows the drag";
    // The release comes at the position the drag had already reached. It must still regenerate: a
    // handler that acted only on a changed value would leave the previews old.
    rank_x->SetPosDouble(0.5, 0, 0, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(g_regenerated, ranks);

    // A colour channel dragged: the suits once, at the end.
    editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(3, MWIN_NOTIFY_ALWAYS);
    // Changing the element after a change makes the new element's previews, so those are dropped
    // before the colour drag is counted.
    g_regenerated.clear();
    MWinButton* hearts = editor->GetPanelButton(DECKGEN_PANEL_SUITS, DGSUITS_HEARTS_COL);
    _MWinButtonCallbackInfo info = {};
    info.colour_dragging = 1;
    for (int i = 0; i < 10; i++)
        editor->ButtonsCallback(hearts, &info);
    EXPECT_TRUE(g_regenerated.empty());
    info.colour_dragging = 0;
    editor->ButtonsCallback(hearts, &info);
    EXPECT_EQ(g_regenerated, (std::vector<std::string>{"2h", "7s", "jd", "kc"}));

    // The centre pip's label does what its choice does.
    editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(5, MWIN_NOTIFY_ALWAYS);
    const std::vector<std::string> aces = {"ah", "as", "ac", "ad"};
    g_regenerated.clear();
    editor->GetPanelButton(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP)->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(g_regenerated, aces);
    EXPECT_EQ(cards->DecksGetDgSettings()->aces_have_center_pip, 1);
    g_regenerated.clear();
    // Called with the label instead of the choice; the same four aces must be made again and the
    // call report 1.
    EXPECT_EQ(editor->ButtonsCallback(editor->GetPanelButton(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP_TEXT), nullptr), 1);
    EXPECT_EQ(g_regenerated, aces);
    // Built-in aces have no centre pip to choose.
    EXPECT_FALSE(editor->GetPanelButton(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP)->IsActive());
    EXPECT_FALSE(editor->GetPanelButton(DECKGEN_PANEL_ACES, DGACES_CENTER_PIP_TEXT)->IsActive());
}

TEST_F(DeckGenScreenTest, TheBaseShowsItsBuiltInListOrItsOwnPictureAndItsColourOnlyWhenUsed)
{
    UseOwnBase();
    const std::string folder = Slashed(cards->DecksGetUserDecksDirectory("Mine", 0, 1));
    {
        std::ifstream in(folder + "/Settings.dat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("MCG_USE_BASE_COL: ");
        ASSERT_NE(at, std::string::npos);
        // The key with its colon and blank is 18 characters long, so this is the digit behind it.
        // Writing 0 turns the base colour off before the editor reads the file.
        text[at + 18] = '0';
        std::ofstream(folder + "/Settings.dat") << text;
    }
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    // No handler has run yet, so this shows that opening alone sets the state of the control from
    // the file.
    EXPECT_FALSE(editor->GetPanelButton(DECKGEN_PANEL_BASE, DGBASE_BASE_COL)->IsActive()) << "off from the start";
    MWinButton* sys_base = editor->GetPanelButton(DECKGEN_PANEL_BASE, DGBASE_SYS_BASE);
    EXPECT_FALSE(sys_base->IsShown());
    EXPECT_TRUE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    EXPECT_TRUE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    float x, y, w, h;
    sys_base->GetAreaParts(&x, &y, &w, &h);
    EXPECT_FLOAT_EQ(h, 342);
    // The list was sized when the editor opened, although it is hidden while the deck uses its own
    // picture.
    EXPECT_EQ(sys_base->PanelGetNumPerPage(), sys_base->PanelGetNumEntries()) << "one row per built-in base";

    editor->GetPanelButton(DECKGEN_PANEL_BASE, DGBASE_BASE)->ChoiceSetSel(0, MWIN_NOTIFY_ALWAYS);
    EXPECT_EQ(cards->DecksGetDgSettings()->base_type, 0);
    EXPECT_TRUE(sys_base->IsShown());
    EXPECT_FALSE(editor->GetButton(DECKGEN_ELEM_NAME)->IsShown());
    EXPECT_FALSE(editor->GetButton(DECKGEN_EDIT_ELEM)->IsShown());
    // One round of the base's six previews. The list is not cleared before the next change, so
    // that one brings it to 12.
    EXPECT_EQ(g_regenerated.size(), 6u);

    editor->GetPanelButton(DECKGEN_PANEL_BASE, DGBASE_USE_BASE_COL)->ChoiceSetSel(1, MWIN_NOTIFY_ALWAYS);
    EXPECT_TRUE(editor->GetPanelButton(DECKGEN_PANEL_BASE, DGBASE_BASE_COL)->IsActive());
    EXPECT_EQ(g_regenerated.size(), 12u);
}

// Changes a control on each panel through its own handler, then checks that the value reaches
// memory and that it survives being saved and loaded.
TEST_F(DeckGenScreenTest, AChangeOnEachPanelIsWrittenToTheDecksSettingsFile)
{
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    options->DecksFlag2 = 0;
    Open();
    ASSERT_EQ(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID) << EngLogErrorRecords();
    _McgSettings* mcg = cards->DecksGetMcgSettings();
    _DgSettings* dg = cards->DecksGetDgSettings();
    // Copies from before the changes. They go back into memory between saving and loading, so a
    // value the file does not hold cannot pass by still being in memory.
    const _McgSettings mcg_before = *mcg;
    const _DgSettings dg_before = *dg;
    // One control of each panel, set as the player would, and the value it
    // must leave. The shapes' only control is the list of built-in shapes,
    // which holds one shape here; the courts' list stands for the lists.
    const struct
    {
        int element, panel, member;
        float value;
        // Reads the setting at the moment it is called, so the same table serves after the change
        // and again after loading.
        std::function<float()> setting;
    } cases[] = {
        {0, DECKGEN_PANEL_PIPS, DGPIPS_SIDE_PIPS_TYPE, 3, [&] { return (float)mcg->side_pips_on; }},
        {0, DECKGEN_PANEL_PIPS, DGPIPS_MAIN_PIP_W, 1.5f, [&] { return mcg->main_pip_w; }},
        {8, DECKGEN_PANEL_COURTS, DGCOURTS_SYS_JACKS, 1, [&] { return (float)dg->default_kings; }},
        {2, DECKGEN_PANEL_BASE, DGBASE_USE_BASE_COL, 1, [&] { return (float)mcg->use_base_col; }},
        {3, DECKGEN_PANEL_SUITS, DGSUITS_SUIT_TRANS, 1, [&] { return (float)mcg->suits_trans; }},
        {4, DECKGEN_PANEL_RANKS, DGRANKS_RANK_H, 2.5f, [&] { return mcg->rank_h; }},
        {5, DECKGEN_PANEL_ACES, DGACES_CENTER_PIP, 1, [&] { return (float)dg->aces_have_center_pip; }},
        {6, DECKGEN_PANEL_COURTS, DGCOURTS_PIPS_X, 1.25f, [&] { return mcg->court_pips_x; }},
        {7, DECKGEN_PANEL_COURTS, DGCOURTS_MIRROR, 1, [&] { return (float)mcg->court_cards_mirrored; }},
    };
    // The order counts where cases touch the same panel: the courts come as 8, 6 and 7, and the
    // built-in set picked on the jacks is read from default_kings, since the courts share it.
    for (const auto& c : cases)
    {
        editor->GetButton(DECKGEN_EDIT_SET)->ChoiceSetSel(c.element, MWIN_NOTIFY_ALWAYS);
        MWinButton* button = editor->GetPanelButton(c.panel, c.member);
        SCOPED_TRACE(button->GetID());
        if (button->GetType() == MWIN_BUTTON_CHOICE)
            button->ChoiceSetSel((int)c.value, MWIN_NOTIFY_ALWAYS);
        else if (button->GetType() == MWIN_BUTTON_PANEL)
        {
            // The wanted entry has to exist, so a list with too few built-in sets ends the test
            // here instead of failing later as a wrong value.
            ASSERT_GT(button->PanelGetNumEntries(), (int)c.value);
            button->PanelSetPos((int)c.value, MWIN_NOTIFY_ALWAYS, 0);
        }
        else
            editor->GetPanel(c.panel)->GetHorzScrollbar(c.member)->SetPos(c.value, MWIN_NOTIFY_ALWAYS);
        // In memory the value must be the very one set; after the file a small difference is
        // allowed, as the numbers have been written out and read in again.
        EXPECT_FLOAT_EQ(c.setting(), c.value);
    }
    // Saved and read back, every value holds.
    DeckGenSaveSettings(game);
    *mcg = mcg_before;
    *dg = dg_before;
    DeckGenLoadSettings(game);
    for (const auto& c : cases)
        EXPECT_NEAR(c.setting(), c.value, 0.0001f) << c.panel << " " << c.member;
}

namespace
{
// The deck screens' group with one controller gone, as a failed creation
// would leave it.
class GroupWithoutPrinting : public CardsScreens
{
  public:
    // The base class creates its controllers first, so the one to be missing can be deleted only
    // here. The member is set to null because the group's other methods look at it later.
    explicit GroupWithoutPrinting(MWinScreens* screens) : CardsScreens(screens)
    {
        delete m_print;
        m_print = nullptr;
    }
};

using CardsScreensTest = DeckGenScreenTest;
} // namespace

// The first half uses the program's own screens, the second a registry local to the test in which
// one registration has to fail. The failure must be reported and must not keep the remaining
// screens from being added.
TEST_F(CardsScreensTest, EveryRegistrationIsTriedAndOnlyTheCurrentScreenReloadsItsGraphics)
{
    // On the program's registry: graphics only for the screen that shows.
    CardsScreens* group = game->GetScreens()->GetCardsScreens();
    ASSERT_NE(mwin->GetCurrentScreen(), (EngUInt32)DECKS_SCREEN_ID);
    ASSERT_NE(mwin->GetCurrentScreen(), (EngUInt32)DECKGEN_SCREEN_ID);
    options->DeckOptions.Deck = (EngInt16)MakeMine();
    // The deck and the mode are as they would be in the editor, and only the current screen
    // differs. So it has to be the current screen that decides whether graphics are loaded.
    game->SetScreenMode(GAME_MODE_DECK_GENERATOR);
    EXPECT_EQ(group->CreateGraphics(), 1);
    EXPECT_FALSE(editor->GetPreviewTexture(options->DecksFlag2, 0)->IsCreated()) << "nothing loaded";
    game->SetScreenMode(GAME_MODE_MENUS);
    EXPECT_NE(group->GetPublishCC(), nullptr);

    // A registry of its own, where the deck editor's id is taken already.
    MWinScreens* real = mwin->PeekScreens();
    // The window lets go of its real screens before a second set is made for it; they are handed
    // back at the end, as the program and TearDown still need them.
    mwin->ForgetScreens(real);
    {
        MWinScreens local(mwin, 0);
        DecksCC other(&local);
        ASSERT_EQ(local.AddScreen(DECKGEN_SCREEN_ID, &other), 1);
        CardsScreens second(&local);
        // 0 because the deck editor's id is refused. The count of 4 below is the screen already
        // there plus the decks, print and publish screens.
        EXPECT_EQ(second.AddAllToScreens(), 0);
        EngScreens* registry = local.GetRegistry();
        EXPECT_EQ(registry->GetNumScreens(), 4);
        EXPECT_EQ(registry->GetScreenFromID(DECKS_SCREEN_ID, nullptr)->controller, second.GetDecksCC());
        // The first holder keeps the id; a failed registration must not replace it.
        EXPECT_EQ(registry->GetScreenFromID(DECKGEN_SCREEN_ID, nullptr)->controller, &other);
        EXPECT_EQ(registry->GetScreenFromID(PRINT_SCREEN_ID, nullptr)->controller, second.GetPrintCC());
        EXPECT_EQ(registry->GetScreenFromID(PUBLISH_SCREEN_ID, nullptr)->controller, second.GetPublishCC());

        // A missing controller is passed over.
        GroupWithoutPrinting gapped(&local);
        // Goes over the group's controllers, one of which is null here, and must get past it.
        gapped.ClearAllPointers();
        EXPECT_EQ(gapped.GetPrintCC(), nullptr);
        // The controllers were declared after the registry and so are destroyed before it.
        // Emptying the registry first keeps it from holding pointers to them.
        local.RemoveAllScreens();
    }
    mwin->SetScreens(&real);
    // A frame on the restored screens, to show that the program still runs with them.
    RunFrames(*program, 1);
}
