// The in-game file chooser over a folder tree in a temporary home: places,
// filters, sorting and colours, fall-backs, folder mode, history, two-step
// clicks, OK and Cancel, over-long paths, and the picture chooser on top.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "EngPictureChooser.h"
#include "GetFile.h"
#include "MWinTestSupport.h"

namespace
{
// What the owner's callback saw at the moment it was called. The values are copied, so they can be
// checked after the chooser has closed.
struct Report
{
    int result;
    std::string path;
    // Whether the chooser's collection still existed during the call. It tells a report made while
    // choosing from the final one, which comes after the window has gone.
    bool collection_there;
};
std::vector<Report> g_reports;

// The user pointer must be the MWin, which Start below passes. A null file is recorded as an empty
// path.
void Record(GetFile* file, char result, void* user)
{
    MWin* mwin = static_cast<MWin*>(user);
    g_reports.push_back({result, file ? file->GetSelectedPath() : "",
                         mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0) != nullptr});
}

// Builds a small home folder for each test before any chooser starts. The helpers look the buttons
// up by ID on each call, so they keep working after a test starts the chooser again.
class GetFileTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_reports.clear();
        const char* old = getenv("HOME");
        old_home = old ? old : "";
        char pattern[] = "/tmp/getfile_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        home = pattern;
        setenv("HOME", home.c_str(), 1);
        // Cleared so that a setting from the machine running the test cannot lead a lookup out of
        // the temporary home.
        unsetenv("XDG_CONFIG_HOME");
        // Parents come first, as mkdir makes one level only. zeta is made before Alpha, so the
        // expected list does not simply follow the order of creation.
        for (const char* d : {"/Desktop", "/Documents", "/Documents/pics", "/Documents/pics/zeta",
                              "/Documents/pics/Alpha", "/Documents/pics/.hidden"})
            ASSERT_EQ(0, mkdir((home + d).c_str(), 0700));
        // One name for each filter case: an extension in capitals, a plain match, a wanted
        // extension that is not the last one, a name that is nothing but an extension, and no
        // extension at all. Only the first two are to be listed.
        for (const char* f : {"a.PNG", "b.jpg", "c.png.txt", ".png", "Readme"})
            std::ofstream(home + "/Documents/pics/" + f) << "x";
        pics = home + "/Documents/pics";
    }
    void TearDown() override
    {
        chooser.Close();
        setenv("HOME", old_home.c_str(), 1);
        ASSERT_EQ(0, system(("rm -rf '" + home + "'").c_str()));
    }

    // mwin is passed twice, once for the chooser to open in and once as the user pointer that
    // Record casts back.
    bool Start(const std::string& dir, char folder_mode = 0, const char* e1 = "png", const char* e2 = "jpg")
    {
        return chooser.StartGetFile(mwin, "Pick", dir.c_str(), 1, folder_mode, Record, mwin, e1, e2);
    }
    GetFile* File() { return chooser.GetGetFile(); }
    MWinButton* Button(const char* id) { return mwin->GetButtonFromIDs("GetFileWin", "GetFile", id, 0); }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        MWinButton* files = Button("Files");
        for (int i = 0; i < files->PanelGetNumEntries(); i++)
            texts.push_back(files->PanelGetEntryString(i));
        return texts;
    }
    // The row of an entry in the file panel, or -1 when it is not listed. The row changes whenever
    // the list is rebuilt, so ask again after entering a folder.
    int IndexOf(const std::string& text)
    {
        std::vector<std::string> texts = Texts();
        for (size_t i = 0; i < texts.size(); i++)
            if (texts[i] == text) return (int)i;
        return -1;
    }
    void ClickRow(int entry)
    {
        MWinButton* files = Button("Files");
        // Scrolled to first, so that an entry further down has a place on the screen before its
        // dimensions are asked for.
        files->PanelSetScrollPos((float)entry);
        _Dimension row;
        ASSERT_TRUE(files->PanelGetEntryDimension(entry, &row)) << entry;
        Click(row.x + 20, row.y + row.h * 0.5f);
    }
    // Plays a double click: the first click selects the row, and input 3 then acts on it. Input 3
    // carries no position, so the click has to come first.
    void Open(const std::string& text)
    {
        const int entry = IndexOf(text);
        ASSERT_GE(entry, 0) << text;
        ClickRow(entry);
        mwin->HandleInput(3, 0, 0);
    }

    GetFileWin chooser;
    std::string home, old_home, pics;
};
} // namespace

TEST_F(GetFileTest, ListsFoldersThenMatchingFilesWithTheirColours)
{
    ASSERT_TRUE(Start(pics));
    EXPECT_EQ(0, mwin->AreKeysEnabled());
    // The way up leads, then the folders, then the files, each group sorted. The hidden folder and
    // the three files that fail the filter are absent.
    EXPECT_EQ((std::vector<std::string>{"( Up )", "Alpha", "zeta", "a.PNG", "b.jpg"}), Texts());
    MWinButton* files = Button("Files");
    // -1 means that no row is selected, which is why OK is still inactive below.
    EXPECT_EQ(-1, files->PanelGetPos());
    for (int i = 0; i < 5; i++)
    {
        const _ColourRGBA c = files->PanelGetEntryColour(i);
        // Rows 0 to 2 are the way up and the two folders, drawn yellowish with blue at 0.4. The
        // two files after them are white.
        EXPECT_FLOAT_EQ(i < 3 ? 0.4f : 1.0f, c.b) << i;
        EXPECT_FLOAT_EQ(1.0f, c.r);
        EXPECT_FLOAT_EQ(1.0f, c.g);
    }
    EXPECT_FALSE(Button("Ok")->IsActive()) << "nothing chosen yet";
    EXPECT_TRUE(LogHas("GF> Hiding file <.hidden>"));

    // Places: the desktop and documents first, then the root; the path label
    // is the part below the place.
    GetFile* file = File();
    // Only a lower bound, and the root is searched for in the whole list, because the number of
    // places can differ between machines.
    ASSERT_GE(file->GetNumDrives(), 3);
    EXPECT_STREQ("Desktop", file->GetDriveName(0));
    EXPECT_STREQ("Documents", file->GetDriveName(1));
    bool root = false;
    for (int i = 0; i < file->GetNumDrives(); i++)
        root = root || std::string(file->GetDrivePath(i)) == "/";
    EXPECT_TRUE(root);
    // The start folder lies below both Documents and the root. Documents, at row 1, is the one
    // selected, which leaves "pics" for the path label.
    EXPECT_EQ(1, Button("Drives")->PanelGetPos());
    EXPECT_STREQ("pics", Button("Dir")->GetTextP());

    // Choosing a place lists it.
    Button("Drives")->PanelSetPos(0, 1, 1);
    // Setting the place from code is enough to list it. The Desktop folder is empty, so only the
    // way up remains.
    EXPECT_EQ(home + "/Desktop", file->GetCurrentDir());
    EXPECT_EQ((std::vector<std::string>{"( Up )"}), Texts());

    chooser.Close();
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0));
    // Keys were disabled while the chooser was open and must come back with Close, or the game
    // would stay without them.
    EXPECT_EQ(1, mwin->AreKeysEnabled());
}

TEST_F(GetFileTest, FallsBackToDesktopAndDocuments)
{
    ASSERT_TRUE(Start(home + "/missing"));
    EXPECT_TRUE(LogHas("directory does not exist <" + home + "/missing>"));
    EXPECT_EQ(home + "/Desktop", File()->GetCurrentDir());

    // A current folder removed meanwhile.
    ASSERT_TRUE(Start(pics));
    // Removed on disk while the panel still shows the row, so the chooser has to notice when the
    // row is opened.
    ASSERT_EQ(0, rmdir((pics + "/zeta").c_str()));
    Open("zeta");
    EXPECT_EQ(pics, File()->GetCurrentDir()) << "a folder gone is not entered";
    ASSERT_EQ(0, mkdir((pics + "/zeta").c_str(), 0700));
    // The list is not rebuilt by itself when the disk changes; the test asks for it before opening
    // the folder again.
    File()->UpdateFiles();
    Open("zeta");
    ASSERT_EQ(pics + "/zeta", File()->GetCurrentDir());
    ASSERT_EQ(0, rmdir((pics + "/zeta").c_str()));
    // Empties the log, so that the message looked for next can only come from this UpdateFiles
    // call.
    DebugResetForTests();
    File()->UpdateFiles();
    EXPECT_TRUE(LogHas("Cannot access start dir <" + pics + "/zeta>"));
    // A folder lost while it is open leads to Documents, whereas a missing start folder led to
    // Desktop above.
    EXPECT_EQ(home + "/Documents", File()->GetCurrentDir());

    // Going up from a folder right below the root.
    ASSERT_TRUE(Start("/tmp"));
    Open("( Up )");
    // The parent of /tmp is the root, and going up does not list it but leads to Documents, with
    // an empty history.
    EXPECT_EQ(home + "/Documents", File()->GetCurrentDir());
    EXPECT_EQ(0, File()->GetHistoryDepth());
}

TEST_F(GetFileTest, FolderModeListsFoldersAndChoosesTheCurrentOne)
{
    ASSERT_TRUE(Start(pics, 1));
    EXPECT_EQ((std::vector<std::string>{"( Up )", "Alpha", "zeta"}), Texts());
    // In folder mode the current folder itself is a valid choice, so OK is active although no row
    // is selected.
    EXPECT_TRUE(Button("Ok")->IsActive());
    EXPECT_EQ(pics, File()->GetSelectedPath());
    ClickRow(IndexOf("Alpha"));
    EXPECT_EQ(pics, File()->GetCurrentDir()) << "a single click only selects";
    EXPECT_EQ(pics + "/Alpha", File()->GetSelectedPath());
    EXPECT_TRUE(Button("Ok")->IsActive());
    // This point lies on the OK button. The press is carried out by the Tick that follows, so the
    // report is checked only after it.
    Click(270, 422);
    mwin->Tick();
    // A single report: selecting a folder row sends no report of its own, unlike the click on a
    // file in the two-step test.
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(1, g_reports[0].result);
    EXPECT_EQ(pics + "/Alpha", g_reports[0].path);
    EXPECT_FALSE(chooser.IsOn());
}

TEST_F(GetFileTest, HistoryRestoresTheEnteredFolderForTwentyLevels)
{
    // Builds a chain of 25 folders, n0 to n24, each inside the one before. rfind cuts the last
    // name off again to place the sibling: for i = 3 that makes a3 next to n3, inside n2.
    std::string path = pics;
    for (int i = 0; i < 25; i++)
    {
        // A sibling sorted first, so the entered folder is never row 1 by chance.
        path += "/n" + std::to_string(i);
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        ASSERT_EQ(0, mkdir((path.substr(0, path.rfind('/')) + "/a" + std::to_string(i)).c_str(), 0700));
    }
    ASSERT_TRUE(Start(pics));
    for (int i = 0; i < 25; i++)
        Open("n" + std::to_string(i));
    ASSERT_EQ(path, File()->GetCurrentDir());
    EXPECT_EQ(25, File()->GetHistoryDepth());
    for (int level = 24; level >= 0; level--)
    {
        Open("( Up )");
        const int pos = Button("Files")->PanelGetPos();
        // The depth counts all 25 folders, but the selected row is restored only for the first 20.
        // Going up to the parents of n24 to n20 gives -1, and from n19 down to n0 the folder just
        // left is selected again.
        if (level < 20)
            EXPECT_EQ(IndexOf("n" + std::to_string(level)), pos) << "level " << level;
        else
            EXPECT_EQ(-1, pos) << "level " << level;
    }
    EXPECT_EQ(pics, File()->GetCurrentDir());
}

TEST_F(GetFileTest, TwoStepClicksOkAndCancel)
{
    ASSERT_TRUE(Start(pics));
    ClickRow(IndexOf("b.jpg"));
    // One click on a file already reports, with result 2, and the chooser stays open so that the
    // owner can react to the selection.
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(2, g_reports[0].result);
    EXPECT_EQ(pics + "/b.jpg", g_reports[0].path);
    EXPECT_TRUE(g_reports[0].collection_there);
    EXPECT_TRUE(chooser.IsOn());
    EXPECT_TRUE(Button("Ok")->IsActive());

    mwin->HandleInput(3, 0, 0);
    ASSERT_EQ(2u, g_reports.size());
    EXPECT_EQ(1, g_reports[1].result);
    EXPECT_EQ(pics + "/b.jpg", g_reports[1].path);
    EXPECT_FALSE(g_reports[1].collection_there) << "the owner hears after the window went";
    EXPECT_FALSE(chooser.IsOn());
    EXPECT_EQ(1, mwin->AreKeysEnabled());

    // Both cases select the same file and differ only in the button hit: x = 270 is OK with result
    // 1, x = 370 is Cancel with result 0. Each gives two reports, the first being the 2 from the
    // row click.
    struct Case
    {
        float x;
        int result;
    } cases[] = {{270, 1}, {370, 0}};
    for (const Case& c : cases)
    {
        g_reports.clear();
        ASSERT_TRUE(Start(pics));
        ClickRow(IndexOf("a.PNG"));
        Click(c.x, 422);
        mwin->Tick();
        ASSERT_EQ(2u, g_reports.size());
        EXPECT_EQ(c.result, g_reports[1].result);
        EXPECT_FALSE(chooser.IsOn());
        EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0));
    }
}

TEST_F(GetFileTest, APathPastTheBufferIsNotEntered)
{
    // Five folders of 220 characters below the pictures folder pass 1,100.
    std::string path = pics;
    // 220 characters are within the usual limit of 255 for one name, so the folders can be made
    // and only the whole path is too long. Five of them with their slashes add 5 * 221 = 1,105.
    const std::string name(220, 'd');
    for (int i = 0; i < 5; i++)
    {
        path += "/" + name;
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    }
    ASSERT_GT(path.size(), 1100u);
    char out[GETFILE_PATH_SIZE] = "kept";
    // The limit from both sides: 1020 + 1 + 4 = 1025 characters are refused and 1019 + 1 + 4 =
    // 1024 fit. A refused join must leave the output as it was, hence the "kept" put in before.
    EXPECT_FALSE(GetFileJoinPath(out, sizeof(out), std::string(1020, 'x').c_str(), "abcd"));
    EXPECT_STREQ("kept", out);
    EXPECT_TRUE(GetFileJoinPath(out, sizeof(out), std::string(1019, 'x').c_str(), "abcd"));
    EXPECT_EQ(1024u, strlen(out));
    // The root already ends in a slash, so no second one may be added.
    EXPECT_TRUE(GetFileJoinPath(out, sizeof(out), "/", "etc"));
    EXPECT_STREQ("/etc", out);

    ASSERT_TRUE(Start(path));
    EXPECT_TRUE(LogHas("dir too long"));
    EXPECT_EQ(home + "/Desktop", File()->GetCurrentDir());

    // Entered one by one: a folder too deep to list still leads back up.
    ASSERT_TRUE(Start(pics));
    std::string deepest;
    // Goes down until the next folder is no longer listed. The pictures path has 34 characters
    // here: four levels make 34 + 4 * 221 = 918, and a fifth would need 1,139, so the walk ends at
    // the fourth.
    while (IndexOf(name) >= 0)
    {
        Open(name);
        deepest = File()->GetCurrentDir();
    }
    EXPECT_LE(deepest.size(), 1024u);
    EXPECT_EQ((std::vector<std::string>{"( Up )"}), Texts());
    Open("( Up )");
    EXPECT_EQ(deepest.substr(0, deepest.rfind('/')), File()->GetCurrentDir());
}

TEST_F(GetFileTest, PictureChooserStates)
{
    {
        EngPictureChooser picker(mwin, "Photo", (char*)pics.c_str());
        // Drops what opening the window logged, so the count below covers GetFilename alone.
        // GotPictureOk does log while choosing, so it has to be asked after that count.
        DebugResetForTests();
        EXPECT_EQ(nullptr, picker.GetFilename());
        EXPECT_EQ(0, DebugGetNumMessages()) << "asking while choosing is quiet";
        EXPECT_EQ(0, picker.GotPictureOk());
        EXPECT_TRUE(LogHas("Still choosing a picture."));
        EXPECT_EQ(0, picker.IsFinished());

        // A single click only selects; a double click chooses.
        ClickRow(IndexOf("a.PNG"));
        EXPECT_EQ(0, picker.GetState());
        mwin->HandleInput(3, 0, 0);
        EXPECT_EQ(1, picker.GetState());
        EXPECT_EQ(1, picker.GotPictureOk());
        ASSERT_NE(nullptr, picker.GetFilename());
        // The file name must outlast the chooser's window, which has already gone at this point.
        EXPECT_EQ(pics + "/a.PNG", picker.GetFilename());
        EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0));
    }
    {
        // The first picker went out of scope with its block, so only one chooser window exists at
        // a time. A null start folder is accepted.
        EngPictureChooser picker(mwin, "Photo", nullptr);
        Click(370, 422);
        mwin->Tick();
        EXPECT_EQ(-1, picker.GetState());
        EXPECT_EQ(0, picker.GotPictureOk());
        DebugResetForTests();
        EXPECT_EQ(nullptr, picker.GetFilename());
        EXPECT_TRUE(LogHas("Did not get a picture."));
    }
    // Without an MWin the window cannot open. The state is then -1, the same as after Cancel, so
    // an owner handles both in one way.
    EngPictureChooser failed(nullptr, "Photo", nullptr);
    EXPECT_EQ(-1, failed.GetState());
    EXPECT_TRUE(LogHas("StartGetFile() failed."));
}

namespace
{
// Every path below a folder with its contents, for comparing trees.
std::vector<std::string> Tree(const std::string& root)
{
    std::vector<std::string> paths;
    // The cd makes the paths relative. find gives no fixed order, so the names are sorted, and
    // they are separated by zero bytes so that spaces do not split them. A file gives its path and
    // content, such as "./a.txt:/work/a.txt"; a folder gives its path alone.
    std::string command = "cd '" + root +
                          "' && find . -print0 | sort -z | xargs -0 -I{} sh -c 'printf \"%s:\" \"{}\"; "
                          "[ -f \"{}\" ] && cat \"{}\"; echo'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return paths;
    char line[2048];
    while (fgets(line, sizeof(line), pipe))
        paths.push_back(line);
    pclose(pipe);
    return paths;
}

// The chooser over buttons of a window of its owner's, with an edit button.
class GetFileEditTest : public GetFileTest
{
  protected:
    void SetUp() override
    {
        GetFileTest::SetUp();
        work = home + "/work";
        for (const char* d : {"/work", "/work/sub", "/outside"})
            ASSERT_EQ(0, mkdir((home + d).c_str(), 0700));
        // Each file holds its own path as content, so a file that was moved or overwritten shows
        // up when trees are compared. inner.txt exists in both folders to provoke a clash of
        // names.
        for (const char* f : {"/work/a.txt", "/work/b.txt", "/work/notes", "/work/list", "/work/inner.txt",
                              "/work/sub/inner.txt", "/outside/keep.txt"})
            std::ofstream(home + f) << f;
        MWinCollection* c = mwin->GetDesktop()->AddCollection("OWNER");
        _MWinWindowCreateInfo info = WindowInfo(0, 0, 640, 480);
        window = c->AddWindow("FILES", &info);
        files = window->AddButton("Files", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", "", 20, 20, 400, 400);
        ok = window->AddButton("Ok", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Ok", 440, 400, 60, 25);
        cancel = window->AddButton("Cancel", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Cancel", 520, 400, 60, 25);
        edit = window->AddButton("Edit", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Edit", 520, 20, 80, 25);
        ASSERT_TRUE(file.SetupButtons(nullptr, nullptr, nullptr, files, ok, cancel, nullptr, edit));
        EXPECT_EQ(1, file.IsEditAllowed());
        file.SetStartDir(work.c_str());
        ASSERT_TRUE(file.Start(mwin));
        // Taken before the test touches anything; TearDown compares against it.
        outside = Tree(home + "/outside");
    }
    void TearDown() override
    {
        // Compared before the base TearDown, which deletes the whole home.
        EXPECT_EQ(outside, Tree(home + "/outside")) << "nothing outside the folder is touched";
        file.Stop();
        GetFileTest::TearDown();
    }
    // A click on a button as the player gives it, handled on the next tick.
    void Press(MWinButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsShown());
        ASSERT_TRUE(button->IsActive()) << button->GetID();
        const _Dimension* area = button->GetDrawnAreaP();
        Click(area->x + area->w / 2, area->y + area->h / 2);
        mwin->Tick();
    }
    // The action buttons exist only in edit mode; outside it the pointer is null and Press fails
    // the test.
    void Action(int n) { Press(file.GetEditActionButton(n)); }
    // Marks add up, within a call and across calls: marking sub after a.txt leaves both marked.
    // The button states are updated once at the end, as setting rows from code does not do it
    // here.
    void Mark(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            int entry = -1;
            for (int i = 0; i < file.GetNumEntries(); i++)
                if (std::string(file.GetFileEntry(i, nullptr)) == name) entry = i;
            ASSERT_GE(entry, 0) << name;
            files->PanelSetPos(entry, 0, 0);
        }
        file.UpdateButtonStates();
    }
    void Enter(const char* folder)
    {
        for (int i = 0; i < file.GetNumEntries(); i++)
            if (std::string(file.GetFileEntry(i, nullptr)) == folder) file.OpenEntry(i, 2);
    }
    // What the chooser last told the player; its short messages close by themselves.
    std::string Message() { return file.GetLastMessage(); }
    // The name popup: the text typed into its field, then OK.
    void Type(const char* text)
    {
        ASSERT_TRUE(mwin->IsPopupOn());
        EXPECT_STREQ("Enter name:", mwin->PopupGetButton(0)->GetCaption());
        MWinButton* field = mwin->PopupGetButton(5);
        ASSERT_NE(field, nullptr);
        // The field edits at once: the old name is taken back key by key,
        // then the new one typed.
        ASSERT_TRUE(field->TextEditIsEditing());
        // As many backspaces as the size of the name buffer, so any old name is gone whatever its
        // length. The surplus ones find an empty field and change nothing.
        for (int i = 0; i < GETFILE_RENAME_SIZE; i++)
            Key(8);
        // Cast through unsigned char so that a character above 127 does not arrive as a negative
        // number.
        for (const char* c = text; *c; c++)
            mwin->HandleInput(7, (unsigned char)*c, 0);
        ASSERT_STREQ(text, field->TextEditGetTextOrEmpty());
        // Only records the press of OK; the Tick after it lets the chooser act on the name.
        mwin->PopupButtonPressed(1);
        mwin->Tick();
    }
    // Takes a path relative to the work folder and is true for files and folders alike.
    bool Exists(const std::string& path) { return access((work + "/" + path).c_str(), F_OK) == 0; }

    GetFile file;
    MWinWindow* window = nullptr;
    MWinButton *files = nullptr, *ok = nullptr, *cancel = nullptr, *edit = nullptr;
    std::string work;
    std::vector<std::string> outside;
};
} // namespace

TEST_F(GetFileEditTest, TheEditButtonTogglesTheModeAndItsButtons)
{
    Press(edit);
    ASSERT_EQ(1, file.IsEditMode());
    EXPECT_STREQ("Done", edit->GetTextP());
    EXPECT_FALSE(ok->IsShown());
    EXPECT_FALSE(cancel->IsShown());
    const char* const captions[] = {"Move", "Copy", "Paste", "Delete", "Rename", "Create Dir."};
    for (int i = 0; i < GETFILE_NUM_EDIT_BUTTONS; i++)
    {
        ASSERT_NE(file.GetEditActionButton(i), nullptr) << i;
        EXPECT_STREQ(captions[i], file.GetEditActionButton(i)->GetTextP());
    }
    // With nothing marked only a new folder can be made; one file allows all
    // but Paste; a folder with it allows only the new folder.
    auto active = [&]
    {
        // One digit for each button in the order of the captions: "110111" means that all but the
        // third, Paste, are active.
        std::string a;
        for (int i = 0; i < GETFILE_NUM_EDIT_BUTTONS; i++)
            a += file.GetEditActionButton(i)->IsActive() ? '1' : '0';
        return a;
    };
    EXPECT_EQ("000001", active());
    Mark({"a.txt"});
    EXPECT_EQ("110111", active());
    Mark({"sub"});
    EXPECT_EQ("000001", active());
    Press(edit);
    EXPECT_EQ(0, file.IsEditMode());
    EXPECT_STREQ("Edit", edit->GetTextP());
    EXPECT_TRUE(ok->IsShown());
    // Leaving the mode removes the buttons from the owner's window, so a pointer to one must not
    // be kept past this point.
    EXPECT_EQ(nullptr, file.GetEditActionButton(0));
    EXPECT_EQ(nullptr, window->GetButtonFromID("GF_EB_CUT", 0));
}

TEST_F(GetFileEditTest, OperationsInTheFolderWithTheirMessages)
{
    // The message is the last one the chooser gave, empty when the action ended without one. The
    // paths in there and gone are relative to the work folder.
    struct Case
    {
        const char* name;
        std::function<void()> run;
        const char* message;
        std::vector<std::string> there, gone;
    };
    const std::string copy_hint =
        "Files copied.\n\nChange to a different directory, then select \"Edit\" & \"Paste\" to copy the files.";
    // The order matters for the first two cases. The same chooser object runs them all and
    // remembers that it has pasted once, so the long hint comes in the first case and the short
    // one from then on.
    const std::vector<Case> cases = {
        {"copy, then paste in a folder below",
         [&]
         {
             Mark({"a.txt"});
             Action(GETFILE_EDIT_COPY);
             EXPECT_EQ(copy_hint, Message());
             EXPECT_EQ(1, file.GetClipboardMode());
             EXPECT_EQ(1, file.GetNumClipboardEntries());
             // The long hint waits for its button, so it is dismissed before the test goes on.
             mwin->PopupButtonPressed(1);
             Enter("sub");
             Press(edit);
             Action(GETFILE_EDIT_PASTE);
         },
         "Copying file(s)...",
         {"a.txt", "sub/a.txt"},
         {}},
        {"move, then paste in a folder below",
         [&]
         {
             Mark({"a.txt", "b.txt"});
             Action(GETFILE_EDIT_MOVE);
             // After the chooser's first paste the hint is short and closes by itself.
             EXPECT_EQ("Files ready to be moved.", Message());
             Enter("sub");
             Press(edit);
             Action(GETFILE_EDIT_PASTE);
         },
         "Moving file(s)...",
         {"sub/a.txt", "sub/b.txt"},
         {"a.txt", "b.txt"}},
        {"paste where the files came from",
         [&]
         {
             Mark({"a.txt"});
             Action(GETFILE_EDIT_COPY);
             // Copy and Move end edit mode by themselves. This press turns it on again, which is
             // what brings the Paste button back.
             Press(edit);
             Action(GETFILE_EDIT_PASTE);
         },
         "Choose a different directory first.",
         {"a.txt"},
         {"sub/a.txt"}},
        {"paste over a file of the same name",
         [&]
         {
             // Both folders hold an inner.txt, so the paste must be refused and neither file may
             // vanish.
             Mark({"inner.txt"});
             Action(GETFILE_EDIT_COPY);
             Enter("sub");
             Press(edit);
             Action(GETFILE_EDIT_PASTE);
         },
         "A file with the same name already exists.",
         {"inner.txt", "sub/inner.txt"},
         {}},
        {"rename to an existing name",
         [&]
         {
             Mark({"notes"});
             Action(GETFILE_EDIT_RENAME);
             Type("list");
         },
         "File already exists",
         {"notes", "list"},
         {}},
        {"rename with a dot or a star",
         [&]
         {
             Mark({"notes"});
             Action(GETFILE_EDIT_RENAME);
             // Type checks that the star really reached the field, so the refusal comes from the
             // check of the finished name and not from the typing.
             Type("no*tes");
         },
         "Invalid name",
         {"notes"},
         {"no*tes"}},
        {"rename",
         [&]
         {
             Mark({"notes"});
             Action(GETFILE_EDIT_RENAME);
             Type("letters");
         },
         "",
         {"letters"},
         {"notes"}},
        {"delete a folder with files",
         [&]
         {
             Mark({"sub"});
             Action(GETFILE_EDIT_DELETE);
             EXPECT_EQ("Are you sure you want to delete this directory?\n\nIt must be empty first.", Message());
             // Deleting asks first; the answer and the Tick carry it out. sub still holds
             // inner.txt, so the deletion fails and both must survive.
             mwin->PopupButtonPressed(1);
             mwin->Tick();
         },
         "Deletion Failed",
         {"sub", "sub/inner.txt"},
         {}},
        {"delete two files",
         [&]
         {
             Mark({"notes", "list"});
             Action(GETFILE_EDIT_DELETE);
             EXPECT_EQ("Are you sure you want to delete these file?\n\nThis cannot be undone!", Message());
             mwin->PopupButtonPressed(1);
             mwin->Tick();
         },
         "",
         {"a.txt"},
         {"notes", "list"}},
        {"new folder with a bad name",
         [&]
         {
             // A new folder needs no marked entry. The dot alone makes this name invalid.
             Action(GETFILE_EDIT_NEWDIR);
             Type("new.folder");
         },
         "Invalid folder name",
         {},
         {"new.folder"}},
        {"new folder of an existing name",
         [&]
         {
             Action(GETFILE_EDIT_NEWDIR);
             Type("sub");
         },
         "Folder already exists",
         {"sub/inner.txt"},
         {}},
        {"new folder",
         [&]
         {
             Action(GETFILE_EDIT_NEWDIR);
             Type("fresh");
         },
         "",
         {"fresh"},
         {}},
    };
    const std::vector<std::string> start = Tree(work);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same folder for every case.
        ASSERT_EQ(0, system(("rm -rf '" + work + "' && mkdir -p '" + work + "/sub'").c_str()));
        for (const char* f : {"/a.txt", "/b.txt", "/notes", "/list", "/inner.txt", "/sub/inner.txt"})
            std::ofstream(work + f) << "/work" << f;
        ASSERT_EQ(start, Tree(work));
        // A failed case may leave its popup open, and that would get in the way of the next one.
        // The chooser is then stopped and set up again, as its list belongs to the folder just
        // deleted.
        mwin->PopupTurnOff();
        file.Stop();
        ASSERT_TRUE(file.SetupButtons(nullptr, nullptr, nullptr, files, ok, cancel, nullptr, edit));
        file.SetStartDir(work.c_str());
        ASSERT_TRUE(file.Start(mwin));
        Press(edit);
        ASSERT_EQ(1, file.IsEditMode());
        c.run();
        EXPECT_EQ(c.message, Message());
        for (const std::string& p : c.there)
            EXPECT_TRUE(Exists(p)) << p;
        for (const std::string& p : c.gone)
            EXPECT_FALSE(Exists(p)) << p;
    }
}
