/*
 * Checks the program-folder functions and the DirList directory lister against a real temporary
 * home folder. A PrefFolderTest case starts with a fresh HOME and with the folder and log state
 * reset, calls PrefFolderSetup() when it needs a program folder, and compares the returned text
 * with paths built by Main(). The returned paths join the program's components with backslashes,
 * so checks on the disk go through Posix() first. Fallback paths can look like ordinary results,
 * which is why the cases also search the error log and reset it where an earlier record could be
 * mistaken for a later one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "EngDebug.h"
#include "PrefFolder.h"
#include "EngLogProbe.h"
#include "ScopedEnv.h"

namespace
{
// Searches the error records as one text, so a record from an earlier step still matches until
// DebugResetForTests() is called.
bool Logged(const std::string& text)
{
    return EngLogErrorRecords().find(text) != std::string::npos;
}

// A program path ("\" between components) as the system spells it.
std::string Posix(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A missing path and a plain file both give false. Since stat() follows symbolic links, a link to
// a folder counts as a folder.
bool IsDirectory(const std::string& program_path)
{
    struct stat info;
    return stat(Posix(program_path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The unnamed stream is closed at the end of the statement, so the one-byte file is on disk when
// the function returns. An existing file is overwritten.
void Touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

// A fresh user: HOME is a temporary folder without any XDG settings.
class PrefFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder state is reset before HOME changes, so a main folder remembered from another
        // case cannot leak into this one.
        DebugResetForTests();
        PrefFolderResetForTests();
        // mkdtemp() replaces the X characters in place, so the pattern has to be a writable array
        // and home is copied only after the call.
        char pattern[] = "/tmp/preffolder_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        env.emplace_back(new ScopedEnv("HOME", home.c_str()));
        // Settings from the account that runs the tests would otherwise send the folders outside
        // the temporary home.
        env.emplace_back(new ScopedEnv("XDG_DATA_HOME", nullptr));
        env.emplace_back(new ScopedEnv("XDG_CONFIG_HOME", nullptr));
    }
    void TearDown() override
    {
        PrefFolderResetForTests();
        DebugResetForTests();
        env.clear();
        // The path comes from the pattern in SetUp() and holds no quote, so single quotes are
        // enough for the shell.
        std::string command = "rm -rf '" + home + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // The part that comes from the system keeps its slashes and the program's own components
    // follow with backslashes. With home "/tmp/preffolder_ab12cd" the result is
    // "/tmp/preffolder_ab12cd/.local/share\Brindlewood\Brindlewood Cribbage".
    std::string Main() const { return home + "/.local/share\\Brindlewood\\Brindlewood Cribbage"; }
    // For cases that need the main folder but not the log in it. A failed ASSERT leaves only this
    // helper, so the calling test still runs on.
    void SetUpProgramFolder() { ASSERT_EQ(std::string(PrefFolderSetup("Brindlewood Cribbage", 0, nullptr)), Main()); }

    std::string home;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

// A home folder whose name the program's code page cannot spell still holds
// the program's folder, the log and the player files.
TEST_F(PrefFolderTest, AHomeInAnyScriptHoldsTheFolderAndTheLog)
{
    // Four Cyrillic letters in UTF-8, two bytes each, none of which exists in Windows-1252.
    std::string cyrillic = home + "/\xD0\x9F\xD1\x91\xD1\x82\xD1\x80";
    ASSERT_EQ(mkdir(cyrillic.c_str(), 0700), 0);
    // Overrides the fixture's HOME for this case only. As a local it is destroyed before
    // TearDown() releases the fixture's own entries, so the overrides end in reverse order.
    ScopedEnv cyrillic_home("HOME", cyrillic.c_str());
    std::string main_folder = PrefFolderSetup("Brindlewood Cribbage", 1, "LogFile.txt");
    EXPECT_EQ(main_folder, cyrillic + "/.local/share\\Brindlewood\\Brindlewood Cribbage");
    EXPECT_TRUE(IsDirectory(main_folder));
    EXPECT_EQ(std::string(DebugGetLogFilename()), main_folder + "\\LogFile.txt");
    DebugNote("into the folder");
    // The log is read while the program may still be writing to it, so the note must have reached
    // the disk by the time DebugNote() returns.
    std::ifstream log(Posix(main_folder) + "/LogFile.txt");
    std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("into the folder"), std::string::npos);
    EXPECT_TRUE(IsDirectory(PrefFolderGetSubFolder("Users", 1)));
}

TEST_F(PrefFolderTest, MainFolderBeforeSetupIsTheCurrentDirectory)
{
    EXPECT_STREQ(PrefFolderGetMainFolder(), ".");
    EXPECT_TRUE(Logged("Folder name is empty"));
    // Without this reset the log would still hold the record of the getter call above.
    DebugResetForTests();
    EXPECT_STREQ(PrefFolderSetup("", 0, nullptr), ".");
    EXPECT_TRUE(Logged("Invalid folder name"));
}

// The path without errors: one setup, then a getter for each kind of location, with the error log
// still empty at the end. A last argument of 1 asks a getter to create the folder.
TEST_F(PrefFolderTest, SetupCreatesTheTreeAndMovesTheLog)
{
    std::string main_folder = PrefFolderSetup("Brindlewood Cribbage", 1, "LogFile.txt");
    EXPECT_EQ(main_folder, Main());
    EXPECT_TRUE(IsDirectory(main_folder));
    EXPECT_EQ(std::string(DebugGetLogFilename()), Main() + "\\LogFile.txt");
    DebugNote("into the preference folder");
    std::ifstream log(Posix(Main()) + "/LogFile.txt");
    std::string content((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(content.find("into the preference folder"), std::string::npos);

    for (const char* sub : {"Users", "SavedGames", "Avatars", "Boards", "DeckGen", "PrintDeckGen"})
    {
        // Wrapping the result in std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(std::string(PrefFolderGetSubFolder(sub, 1)), Main() + "\\" + sub);
        EXPECT_TRUE(IsDirectory(Main() + "\\" + sub)) << sub;
    }
    // The loop above has already made Avatars, so only the Online level is new here.
    EXPECT_EQ(std::string(PrefFolderGetSubSubFolder("Avatars", "Online", 1)), Main() + "\\Avatars\\Online");
    EXPECT_TRUE(IsDirectory(Main() + "\\Avatars\\Online"));
    // Only the text is checked: the appended file does not have to exist.
    EXPECT_EQ(std::string(PrefFolderGetSubFolderWithFileAppended("Users", "Player.dat", 1)),
              Main() + "\\Users\\Player.dat");
    EXPECT_EQ(std::string(PrefFolderGetMainFolderWithFileAppended("Resolution.dat")), Main() + "\\Resolution.dat");

    // The common folder lies beside the program's folder under Brindlewood, so it cannot be built
    // from Main().
    std::string common = home + "/.local/share\\Brindlewood\\Common";
    EXPECT_EQ(std::string(PrefFolderGetBrindlewoodCommonSubFolder("Card Decks", 1)), common + "\\Card Decks");
    EXPECT_TRUE(IsDirectory(common + "\\Card Decks"));

    // Documents and desktop: ~/Documents and ~/Desktop when no user-dirs file names others.
    EXPECT_EQ(std::string(PrefFolderGetMyDocsSubSubFolder("Brindlewood", "Card Decks", 1)),
              home + "/Documents\\Brindlewood\\Card Decks");
    // The temporary home began empty, so Documents, Brindlewood and Card Decks all had to be made
    // along the way.
    EXPECT_TRUE(IsDirectory(home + "/Documents/Brindlewood/Card Decks"));
    EXPECT_EQ(std::string(PrefFolderGetMyDocsSubSubFolder("Brindlewood Cribbage", "Boards", 1)),
              home + "/Documents\\Brindlewood Cribbage\\Boards");
    EXPECT_EQ(std::string(PrefFolderGetDesktopSubFolder("My Deck", 1)), home + "/Desktop\\My Deck");
    EXPECT_TRUE(IsDirectory(home + "/Desktop/My Deck"));
    EXPECT_EQ(EngLogErrorRecords(), "");
}

TEST_F(PrefFolderTest, FoldersFollowTheXdgSettings)
{
    std::string data = home + "/data";
    // This has to be in place before PrefFolderSetup(), whose result must already lie under the
    // data folder instead of ~/.local/share.
    ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
    mkdir((home + "/.config").c_str(), 0700);
    // The text $HOME goes into the file literally. The lookup has to expand it, so the documents
    // folder becomes home + "/Docs".
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    EXPECT_EQ(std::string(PrefFolderSetup("Brindlewood Cribbage", 0, nullptr)),
              data + "\\Brindlewood\\Brindlewood Cribbage");
    EXPECT_EQ(std::string(PrefFolderGetMyDocsSubFolder("Brindlewood", 1)), home + "/Docs\\Brindlewood");
    EXPECT_TRUE(IsDirectory(home + "/Docs/Brindlewood"));
}

// A bad name yields the nearest usable location and a log record instead of a null result. An
// empty name below Documents\Brindlewood gives Documents\Brindlewood, but an empty second level
// below the main folder gives the main folder itself, not Avatars.
TEST_F(PrefFolderTest, FallbacksOfBadNames)
{
    SetUpProgramFolder();
    // The two sides of the length limit: 127 characters are kept as they are, while 128 turn a
    // file name into Temp.dat and make a folder name invalid.
    std::string name127(127, 'n'), name128(128, 'n');
    // The getters run while the array is being filled, row by row, and each result is copied into
    // a std::string before the next call can overwrite the shared buffer. An empty record means
    // that the row has no message to look for.
    struct Case
    {
        std::string result, expected, record;
    } cases[] = {
        {PrefFolderGetMainFolderWithFileAppended(name128.c_str()), Main() + "\\Temp.dat", "Filename too long"},
        {PrefFolderGetMainFolderWithFileAppended(name127.c_str()), Main() + "\\" + name127, ""},
        {PrefFolderGetMainFolderWithFileAppended(""), Main(), "No file specified"},
        {PrefFolderGetMainFolderWithFileAppended(nullptr), Main(), "No file specified"},
        {PrefFolderGetSubFolder("", 1), Main(), "Invalid sub folder name"},
        {PrefFolderGetSubFolder(name128.c_str(), 1), Main(), "Invalid sub folder name"},
        {PrefFolderGetSubFolderWithFileAppended("Users", "", 1), Main() + "\\Users", "No file specified"},
        {PrefFolderGetSubFolderWithFileAppended("Users", name128.c_str(), 1), Main() + "\\Users\\Temp.dat",
         "Filename too long"},
        {PrefFolderGetSubSubFolder("Avatars", "", 1), Main(), "Invalid sub or sub sub folder name"},
        {PrefFolderGetSubSubFolder(nullptr, "Online", 1), Main(), "Invalid sub or sub sub folder name"},
        {PrefFolderGetMyDocsSubSubFolder("Brindlewood", "", 1), home + "/Documents\\Brindlewood",
         "Invalid sub sub folder name"},
        {PrefFolderGetDesktopSubFolder("", 1), home + "/Desktop", "Invalid sub folder name"},
        {PrefFolderGetBrindlewoodCommonSubFolder("", 1), home + "/.local/share\\Brindlewood\\Common",
         "Invalid sub folder name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected);
    // The rows are searched in one combined text, so a message that several rows share is found as
    // soon as one of them has logged it.
    std::string records = EngLogErrorRecords();
    for (const Case& c : cases)
    {
        if (c.record.empty()) continue;
        EXPECT_NE(records.find(c.record), std::string::npos) << c.record;
    }
    // Without the create flag nothing is made.
    EXPECT_EQ(std::string(PrefFolderGetSubFolder("NotMade", 0)), Main() + "\\NotMade");
    EXPECT_FALSE(IsDirectory(Main() + "\\NotMade"));
}

// When a folder cannot be made, the getter returns the deepest folder above it: the main folder,
// then Users, and "." when there is no main folder either.
TEST_F(PrefFolderTest, FallbacksWhenFoldersCannotBeMade)
{
    SetUpProgramFolder();
    Touch(Posix(Main()) + "/Blocked"); // a file where the folder should go
    EXPECT_EQ(std::string(PrefFolderGetSubFolder("Blocked", 1)), Main());
    EXPECT_TRUE(Logged("Could not create directory <" + Main() + "\\Blocked>"));
    // Called only to create Users, so that the blocking file can be put inside it.
    PrefFolderGetSubFolder("Users", 1);
    Touch(Posix(Main()) + "/Users/Blocked");
    // The message expected next was also logged for the first blocked folder, so the old record
    // has to go.
    DebugResetForTests();
    EXPECT_EQ(std::string(PrefFolderGetSubSubFolder("Users", "Blocked", 1)), Main() + "\\Users");
    EXPECT_TRUE(Logged("Could not create directory"));

    // No application-data folder can be made at all.
    PrefFolderResetForTests();
    // A plain file called .local makes it impossible to create .local/share. The reset above comes
    // first so that setup has to look for the folder again.
    std::string command = "rm -rf '" + home + "/.local' && touch '" + home + "/.local'";
    ASSERT_EQ(system(command.c_str()), 0);
    DebugResetForTests();
    EXPECT_STREQ(PrefFolderSetup("Brindlewood Cribbage", 0, nullptr), ".");
    EXPECT_TRUE(Logged("Could not create/get directory"));
    EXPECT_STREQ(PrefFolderGetBrindlewoodCommonFolder(), ".");
}

// Both kinds of separator in a name become "_", which keeps the name a single component:
// "../../Escape" turns into ".._.._Escape". The names "." and ".." hold no separator to replace,
// so they are refused and the parent folder is returned.
TEST_F(PrefFolderTest, NamesNeverLeaveTheirFolder)
{
    SetUpProgramFolder();
    struct Case
    {
        const char* name;
        std::string expected;
    } folders[] = {
        {"../../Escape", Main() + "\\.._.._Escape"},
        {"..\\Escape", Main() + "\\.._Escape"},
        {"a/b", Main() + "\\a_b"},
        {"..", Main()},
        {".", Main()},
        {"/", Main() + "\\_"},
    };
    for (const Case& c : folders)
        EXPECT_EQ(std::string(PrefFolderGetSubFolder(c.name, 1)), c.expected) << c.name;
    EXPECT_EQ(std::string(PrefFolderGetMainFolderWithFileAppended("..\\..\\evil.txt")), Main() + "\\.._.._evil.txt");
    // As a file name ".." falls back to Temp.dat, where a folder name would fall back to the
    // parent.
    EXPECT_EQ(std::string(PrefFolderGetMainFolderWithFileAppended("..")), Main() + "\\Temp.dat");
    EXPECT_EQ(std::string(PrefFolderGetSubSubFolder("Users", "../x", 1)), Main() + "\\Users\\.._x");
    EXPECT_EQ(std::string(PrefFolderGetMyDocsSubFolder("..", 1)), home + "/Documents");
    EXPECT_EQ(std::string(PrefFolderGetDesktopSubFolder("../../tmp", 1)), home + "/Desktop\\.._.._tmp");
    // Nothing appeared beside the program's folder.
    DirList list;
    ASSERT_TRUE(list.OpenDir((home + "/.local/share\\Brindlewood").c_str(), nullptr, nullptr));
    // The one entry is the program's own folder. The common folder would be its neighbour, but
    // this case never asks for it.
    EXPECT_EQ(list.CountMatchedFilesInDir(), 1);
}

TEST_F(PrefFolderTest, ResultsShareTheirBuffers)
{
    SetUpProgramFolder();
    const char* first = PrefFolderGetSubFolder("Users", 1);
    // The copy has to be taken before the next getter call, which writes over the same buffer.
    std::string first_text = first;
    const char* second = PrefFolderGetSubFolder("Boards", 1);
    // Compares the pointers, not the text. A caller that needs a path beyond the next call must
    // copy it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), Main() + "\\Boards");
    EXPECT_NE(first_text, std::string(first));
}

// ---------------------------------------------------------------------------
// DirList

bool KeepTextFiles(int index, const char* name, const char* directory, void* user_data)
{
    // user_data is the pointer given to OpenDir(), so it has to be a vector of strings for this
    // cast to hold.
    auto* seen = (std::vector<std::string>*)user_data;
    // Recorded before the name is judged, so refused names show up as well and their indexes can
    // be checked.
    seen->push_back(std::to_string(index) + ":" + name + "@" + directory);
    size_t length = strlen(name);
    // The length test keeps the pointer from going before the start of a short name. It also
    // refuses a name that is just ".txt".
    return length > 4 && strcmp(name + length - 4, ".txt") == 0;
}

// Runs one whole listing: prepare, fetch until the empty string that marks the end, clean up.
// Without the cleanup the next PrepareToGetFilenamesInDir() on the same list would be refused.
std::vector<std::string> ListAll(DirList& list)
{
    std::vector<std::string> names;
    EXPECT_TRUE(list.PrepareToGetFilenamesInDir());
    for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
        names.push_back(name);
    EXPECT_STREQ(list.GetNextFilenameInDir(), ""); // stays at the end
    list.CleanupAfterGettingFilenamesInDir();
    return names;
}

TEST_F(PrefFolderTest, DirListFiltersAndSortsByName)
{
    std::string dir = home + "/list";
    mkdir(dir.c_str(), 0700);
    for (const char* name :
         {"zeta.txt", "b.dat", "a.txt", "C.txt", "B.txt", "\xe4\xb8\xad.txt", "\xc3\xa9t\xc3\xa9.txt"})
        Touch(dir + "/" + name);
    mkdir((dir + "/folder").c_str(), 0700);

    DirList list;
    std::vector<std::string> seen;
    ASSERT_TRUE(list.OpenDir(dir.c_str(), KeepTextFiles, &seen));
    // The name that Windows-1252 cannot spell is left out; "été" arrives in that code page.
    EXPECT_EQ(list.CountMatchedFilesInDir(), 5);
    EXPECT_EQ(seen.front(), "0:a.txt@" + dir);
    // Counting runs the filter too, so its entries are dropped to leave those of a single listing.
    seen.clear();
    // The order ignores the case of ASCII letters, so B.txt stands between a.txt and C.txt. The
    // accented name comes after zeta.txt.
    std::vector<std::string> expected = {"a.txt", "B.txt", "C.txt", "zeta.txt", "\xe9t\xe9.txt"};
    EXPECT_EQ(ListAll(list), expected);
    // The filter's index counts the names delivered so far.
    EXPECT_EQ(seen[0], "0:a.txt@" + dir);
    // b.dat is offered at index 1 and refused, so B.txt is offered at index 1 again.
    EXPECT_EQ(seen[1], "1:b.dat@" + dir);
    EXPECT_EQ(seen[2], "1:B.txt@" + dir);
    EXPECT_EQ(std::string(list.GetFilenameWithPath("a.txt")), dir + "\\a.txt");
    list.CloseDir();

    ASSERT_TRUE(list.OpenDir(dir.c_str(), nullptr, nullptr));
    // Without a filter, folders are listed along with files.
    std::vector<std::string> all = {"a.txt", "b.dat", "B.txt", "C.txt", "folder", "zeta.txt", "\xe9t\xe9.txt"};
    EXPECT_EQ(ListAll(list), all);
    // Takes effect on a list that is already open. The parent entry goes ahead of the sorted names
    // and raises the count from 7 to 8.
    list.SetIncludeParentDir(1);
    all.insert(all.begin(), "..");
    EXPECT_EQ(ListAll(list), all);
    EXPECT_EQ(list.CountMatchedFilesInDir(), 8);
    EXPECT_EQ(EngLogErrorRecords(), "");
}

TEST_F(PrefFolderTest, DirListMisuseAndEdges)
{
    DirList list;
    EXPECT_FALSE(list.OpenDir("", nullptr, nullptr));
    EXPECT_TRUE(Logged("Invalid Path Passed In"));
    // Neither failed OpenDir() leaves the list open, so the calls below must report misuse and
    // return 0 or an empty string.
    EXPECT_FALSE(list.OpenDir((home + "/missing").c_str(), nullptr, nullptr));
    EXPECT_TRUE(Logged("Directory does not exist [" + home + "/missing]"));
    EXPECT_EQ(list.CountMatchedFilesInDir(), 0);
    EXPECT_TRUE(Logged("Directory not opened - call DirList::OpenDir() first."));
    EXPECT_STREQ(list.GetNextFilenameInDir(), "");
    EXPECT_TRUE(Logged("Call DirList::PrepareToGetFilenamesInDir() first."));
    list.CleanupAfterGettingFilenamesInDir();
    EXPECT_TRUE(Logged("Not getting files in dir"));

    std::string empty = home + "/empty";
    mkdir(empty.c_str(), 0700);
    ASSERT_TRUE(list.OpenDir(empty.c_str(), nullptr, nullptr));
    ASSERT_TRUE(list.PrepareToGetFilenamesInDir());
    DebugResetForTests();
    // The first preparation is still in progress, so a second one is refused until the cleanup
    // below.
    EXPECT_FALSE(list.PrepareToGetFilenamesInDir());
    EXPECT_EQ(list.CountMatchedFilesInDir(), 0);
    EXPECT_TRUE(Logged("Error - get filenames in progress"));
    EXPECT_STREQ(list.GetNextFilenameInDir(), "");
    list.CleanupAfterGettingFilenamesInDir();
    DebugResetForTests();
    EXPECT_STREQ(list.GetFilenameWithPath(""), "");
    EXPECT_TRUE(Logged("No filename"));

    // The root, written either way, lists the system's root folder.
    for (const char* root : {"/", "\\"})
    {
        ASSERT_TRUE(list.OpenDir(root, nullptr, nullptr));
        std::vector<std::string> names = ListAll(list);
        EXPECT_NE(std::find(names.begin(), names.end(), "tmp"), names.end());
        // The root already ends in a separator, so no second one is added: "/" gives "/tmp".
        EXPECT_EQ(std::string(list.GetFilenameWithPath("tmp")), std::string(root) + "tmp");
    }
}
} // namespace
