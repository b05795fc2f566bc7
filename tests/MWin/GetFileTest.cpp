// The in-game file chooser over a folder tree in a temporary home: places,
// filters, sorting and colours, fall-backs, folder mode, history, two-step
// clicks, OK and Cancel, over-long paths, and the picture chooser on top.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "EngPictureChooser.h"
#include "GetFile.h"
#include "MWinTestSupport.h"

namespace
{
struct Report
{
    int result;
    std::string path;
    bool collection_there;
};
std::vector<Report> g_reports;

void Record(GetFile* file, char result, void* user)
{
    MWin* mwin = static_cast<MWin*>(user);
    g_reports.push_back({result, file ? file->GetSelectedPath() : "",
                         mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0) != nullptr});
}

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
        unsetenv("XDG_CONFIG_HOME");
        for (const char* d : {"/Desktop", "/Documents", "/Documents/pics", "/Documents/pics/zeta",
                              "/Documents/pics/Alpha", "/Documents/pics/.hidden"})
            ASSERT_EQ(0, mkdir((home + d).c_str(), 0700));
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
        for (int i = 0; i < files->PanelGetNumEntries(); i++) texts.push_back(files->PanelGetEntryString(i));
        return texts;
    }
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
        files->PanelSetScrollPos((float)entry);
        _Dimension row;
        ASSERT_TRUE(files->PanelGetEntryDimension(entry, &row)) << entry;
        Click(row.x + 20, row.y + row.h * 0.5f);
    }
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
    EXPECT_EQ((std::vector<std::string>{"( Up )", "Alpha", "zeta", "a.PNG", "b.jpg"}), Texts());
    MWinButton* files = Button("Files");
    EXPECT_EQ(-1, files->PanelGetPos());
    for (int i = 0; i < 5; i++)
    {
        const _ColourRGBA c = files->PanelGetEntryColour(i);
        EXPECT_FLOAT_EQ(i < 3 ? 0.4f : 1.0f, c.b) << i;
        EXPECT_FLOAT_EQ(1.0f, c.r);
        EXPECT_FLOAT_EQ(1.0f, c.g);
    }
    EXPECT_FALSE(Button("Ok")->IsActive()) << "nothing chosen yet";
    EXPECT_TRUE(LogHas("GF> Hiding file <.hidden>"));

    // Places: the desktop and documents first, then the root; the path label
    // is the part below the place.
    GetFile* file = File();
    ASSERT_GE(file->GetNumDrives(), 3);
    EXPECT_STREQ("Desktop", file->GetDriveName(0));
    EXPECT_STREQ("Documents", file->GetDriveName(1));
    bool root = false;
    for (int i = 0; i < file->GetNumDrives(); i++) root = root || std::string(file->GetDrivePath(i)) == "/";
    EXPECT_TRUE(root);
    EXPECT_EQ(1, Button("Drives")->PanelGetPos());
    EXPECT_STREQ("pics", Button("Dir")->GetTextP());

    // Choosing a place lists it.
    Button("Drives")->PanelSetPos(0, 1, 1);
    EXPECT_EQ(home + "/Desktop", file->GetCurrentDir());
    EXPECT_EQ((std::vector<std::string>{"( Up )"}), Texts());

    chooser.Close();
    EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0));
    EXPECT_EQ(1, mwin->AreKeysEnabled());
}

TEST_F(GetFileTest, FallsBackToDesktopAndDocuments)
{
    ASSERT_TRUE(Start(home + "/missing"));
    EXPECT_TRUE(LogHas("directory does not exist <" + home + "/missing>"));
    EXPECT_EQ(home + "/Desktop", File()->GetCurrentDir());

    // A current folder removed meanwhile.
    ASSERT_TRUE(Start(pics));
    ASSERT_EQ(0, rmdir((pics + "/zeta").c_str()));
    Open("zeta");
    EXPECT_EQ(pics, File()->GetCurrentDir()) << "a folder gone is not entered";
    ASSERT_EQ(0, mkdir((pics + "/zeta").c_str(), 0700));
    File()->UpdateFiles();
    Open("zeta");
    ASSERT_EQ(pics + "/zeta", File()->GetCurrentDir());
    ASSERT_EQ(0, rmdir((pics + "/zeta").c_str()));
    DebugResetForTests();
    File()->UpdateFiles();
    EXPECT_TRUE(LogHas("Cannot access start dir <" + pics + "/zeta>"));
    EXPECT_EQ(home + "/Documents", File()->GetCurrentDir());

    // Going up from a folder right below the root.
    ASSERT_TRUE(Start("/tmp"));
    Open("( Up )");
    EXPECT_EQ(home + "/Documents", File()->GetCurrentDir());
    EXPECT_EQ(0, File()->GetHistoryDepth());
}

TEST_F(GetFileTest, FolderModeListsFoldersAndChoosesTheCurrentOne)
{
    ASSERT_TRUE(Start(pics, 1));
    EXPECT_EQ((std::vector<std::string>{"( Up )", "Alpha", "zeta"}), Texts());
    EXPECT_TRUE(Button("Ok")->IsActive());
    EXPECT_EQ(pics, File()->GetSelectedPath());
    ClickRow(IndexOf("Alpha"));
    EXPECT_EQ(pics, File()->GetCurrentDir()) << "a single click only selects";
    EXPECT_EQ(pics + "/Alpha", File()->GetSelectedPath());
    EXPECT_TRUE(Button("Ok")->IsActive());
    Click(270, 422);
    mwin->Tick();
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(1, g_reports[0].result);
    EXPECT_EQ(pics + "/Alpha", g_reports[0].path);
    EXPECT_FALSE(chooser.IsOn());
}

TEST_F(GetFileTest, HistoryRestoresTheEnteredFolderForTwentyLevels)
{
    std::string path = pics;
    for (int i = 0; i < 25; i++)
    {
        // A sibling sorted first, so the entered folder is never row 1 by chance.
        path += "/n" + std::to_string(i);
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
        ASSERT_EQ(0, mkdir((path.substr(0, path.rfind('/')) + "/a" + std::to_string(i)).c_str(), 0700));
    }
    ASSERT_TRUE(Start(pics));
    for (int i = 0; i < 25; i++) Open("n" + std::to_string(i));
    ASSERT_EQ(path, File()->GetCurrentDir());
    EXPECT_EQ(25, File()->GetHistoryDepth());
    for (int level = 24; level >= 0; level--)
    {
        Open("( Up )");
        const int pos = Button("Files")->PanelGetPos();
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
    const std::string name(220, 'd');
    for (int i = 0; i < 5; i++)
    {
        path += "/" + name;
        ASSERT_EQ(0, mkdir(path.c_str(), 0700));
    }
    ASSERT_GT(path.size(), 1100u);
    char out[GETFILE_PATH_SIZE] = "kept";
    EXPECT_FALSE(GetFileJoinPath(out, sizeof(out), std::string(1020, 'x').c_str(), "abcd"));
    EXPECT_STREQ("kept", out);
    EXPECT_TRUE(GetFileJoinPath(out, sizeof(out), std::string(1019, 'x').c_str(), "abcd"));
    EXPECT_EQ(1024u, strlen(out));
    EXPECT_TRUE(GetFileJoinPath(out, sizeof(out), "/", "etc"));
    EXPECT_STREQ("/etc", out);

    ASSERT_TRUE(Start(path));
    EXPECT_TRUE(LogHas("dir too long"));
    EXPECT_EQ(home + "/Desktop", File()->GetCurrentDir());

    // Entered one by one: a folder too deep to list still leads back up.
    ASSERT_TRUE(Start(pics));
    std::string deepest;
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
        EXPECT_EQ(pics + "/a.PNG", picker.GetFilename());
        EXPECT_EQ(nullptr, mwin->GetDesktop()->GetCollectionFromID("GetFileWin", 0));
    }
    {
        EngPictureChooser picker(mwin, "Photo", nullptr);
        Click(370, 422);
        mwin->Tick();
        EXPECT_EQ(-1, picker.GetState());
        EXPECT_EQ(0, picker.GotPictureOk());
        DebugResetForTests();
        EXPECT_EQ(nullptr, picker.GetFilename());
        EXPECT_TRUE(LogHas("Did not get a picture."));
    }
    EngPictureChooser failed(nullptr, "Photo", nullptr);
    EXPECT_EQ(-1, failed.GetState());
    EXPECT_TRUE(LogHas("StartGetFile() failed."));
}
