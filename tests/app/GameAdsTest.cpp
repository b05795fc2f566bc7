// The promotion module without a program: the enabled entries and the
// cycling, the links and their checks, the addresses built for an entry, the
// picture files the data step must have drawn, and the actions, which act at
// once when there is no program to end.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngDebug.h"
#include "EngLogProbe.h"
#include "GameAds.h"
#include "ScopedEnv.h"
#include "Updater.h"
#include "Various.h"

namespace
{
// Addresses the module asked to open, emptied by SetUp because the list outlives the fixture.
std::vector<std::string> g_opened;
// Returning true tells the caller that the page was opened, so no browser is needed.
bool RecordOpen(const char* url, double)
{
    g_opened.push_back(url);
    return true;
}

// Titles only. The one test that uses the list empties it itself, as SetUp does not.
std::vector<std::string> g_boxes;
void RecordBox(const char* title, const char*, bool)
{
    g_boxes.push_back(title);
}

// The module names its files with backslashes, which stat on Linux would take as part of the file
// name. The path is taken by value so that the copy can be changed in place.
std::string Posix(std::string path)
{
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// After GameAdsResetForTests no entry is enabled, and an entry that is asked for then stays as it
// is. Tests that need the desktop's selection call GameAdsResetFlags first; tests that want to
// reach every entry leave it out.
class GameAdsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        VariousResetForTests();
        GameAdsResetForTests();
        g_opened.clear();
        VariousSetOpenerForTests(RecordOpen);
    }
    void TearDown() override
    {
        GameAdsResetForTests();
        VariousSetOpenerForTests(nullptr);
        VariousResetForTests();
    }
    // As a member it is set before SetUp and lasts until after TearDown. Tests that need another
    // site put a second ScopedEnv over it.
    ScopedEnv site{"CRIBBAGE_WEB_SITE", "http://127.0.0.1:9"};
};
} // namespace

TEST_F(GameAdsTest, ADesktopEnablesFifteenEntriesAndCyclingWrapsBothWays)
{
    ASSERT_TRUE(GameAdsResetFlags());
    EXPECT_EQ(GameAdsGetNumEnabled(), 15);
    EngInt32 bound = 30;
    // From here the module works on this variable: it takes its starting entry from it and writes
    // each change back through the pointer, which is why bound is checked after every step.
    GameAdsRegisterIntVariable(&bound);
    EXPECT_EQ(GameAdsGetCurGameAd(), 30);
    // 30 is the last enabled entry, since 31 is disabled, so the next one is 0 and stepping back
    // returns to 30.
    EXPECT_EQ(GameAdsNext(), 0);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(GameAdsPrev(), 30);
    EXPECT_EQ(bound, 30);
    // Twice round the enabled entries comes back to the start.
    std::vector<int> seen;
    for (int i = 0; i < 15; i++)
        seen.push_back(GameAdsNext());
    // Disabled entries are stepped over: 5 follows 2 because 3 and 4 are off. The walk starts
    // after 30, so 30 itself comes last.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 5, 9, 10, 12, 13, 14, 15, 21, 22, 28, 29, 30}));
}

TEST_F(GameAdsTest, AnEntryIsSnappedToTheFirstEnabledOneAndAnInvalidOneIsLogged)
{
    GameAdsResetFlags();
    // Numbers outside 0 to 31 are logged and become 0. A valid but disabled entry is no error and
    // moves forward to the next enabled one: 3 gives 5, 16 gives 21, and 31 finds nothing after it
    // and wraps to 0.
    const struct
    {
        int asked, shown;
        bool logged;
    } cases[] = {{40, 0, true},  {-1, 0, true},   {32, 0, true},   {3, 5, false},
                 {31, 0, false}, {12, 12, false}, {16, 21, false}, {0, 0, false}};
    for (const auto& c : cases)
    {
        // Clears the log, so that an error from an earlier case cannot count for this one.
        DebugResetForTests();
        GameAdsSetCurGameAd(c.asked);
        EXPECT_EQ(GameAdsGetCurGameAd(), c.shown) << c.asked;
        EXPECT_EQ(EngLogHasError("Invalid ad num " + std::to_string(c.asked)), c.logged) << c.asked;
    }
    // A damaged stored number is put right in the store as well.
    EngInt32 stored = 40;
    GameAdsRegisterIntVariable(&stored);
    EXPECT_EQ(stored, 0);
    // Unregisters the local variable, so the steps below no longer touch it.
    GameAdsRegisterIntVariable(nullptr);

    // With nothing enabled the entry stays where it was asked.
    GameAdsResetForTests();
    GameAdsSetCurGameAd(7);
    EXPECT_EQ(GameAdsGetCurGameAd(), 7);
    // With no enabled entry to find, the search must end and keep the current one instead of going
    // round for ever.
    EXPECT_EQ(GameAdsNext(), 7);
}

TEST_F(GameAdsTest, InvalidLinksOrProgramTextsAreRefusedAndThePreviousOnesKept)
{
    GameAdsSetInternetLinksPath("http://127.0.0.1:9/cribbage/iga/", "Riveruzu_RA", "Anna");
    // The address before the padding has 19 characters, so 19 + 381 + 1 makes 401, one too many;
    // with 380 the path has 400 and is still taken.
    const std::string long_path = "http://127.0.0.1:9/" + std::string(381, 'p') + "/"; // 401 characters
    const std::string longest_path = "http://127.0.0.1:9/" + std::string(380, 'p') + "/";
    // A path needs at least 5 characters and a final slash: "abc/" is refused and "abcd/" taken. A
    // program text needs 5 to 63 characters: "Prog" is refused and "Progr" taken, and the long
    // refused one has 64. The two accepted cases come last, so the refused ones are all compared
    // with the values set above.
    const struct
    {
        const char* path;
        const char* prog;
        const char* name;
        const char* error; // null: taken
    } cases[] = {
        {"http://127.0.0.1:9/no-slash", "Riveruzu_RA", "Bob", "Invalid path"},
        {"abc/", "Riveruzu_RA", "Bob", "Invalid path"},
        {nullptr, "Riveruzu_RA", "Bob", "Invalid path"},
        {long_path.c_str(), "Riveruzu_RA", "Bob", "Invalid path"},
        {"http://127.0.0.1:9/x/", "Prog", "Bob", "Invalid from prog"},
        {"http://127.0.0.1:9/x/", nullptr, "Bob", "Invalid from prog"},
        {"http://127.0.0.1:9/x/", "P123456789012345678901234567890123456789012345678901234567890123", "Bob",
         "Invalid from prog"},
        {"abcd/", "Progr", "", nullptr},
        {longest_path.c_str(), "P12345678901234567890123456789012345678901234567890123456789012", "Bob", nullptr},
    };
    // Copies of the last accepted values. Keeping the returned pointers instead would compare the
    // module's text with itself.
    std::string path = GameAdsGetLinksPath(), prog = GameAdsGetFromProg(), name = GameAdsGetPlayerName();
    for (const auto& c : cases)
    {
        DebugResetForTests();
        GameAdsSetInternetLinksPath(c.path, c.prog, c.name);
        if (c.error)
        {
            // A null path must not reach the stream, so a word is printed in its place.
            EXPECT_TRUE(EngLogHasError(c.error)) << (c.path ? c.path : "null");
            // A refusal keeps all three values, even when only the program text was wrong and the
            // path and name were good.
            EXPECT_EQ(GameAdsGetLinksPath(), path);
            EXPECT_EQ(GameAdsGetFromProg(), prog);
            EXPECT_EQ(GameAdsGetPlayerName(), name);
            continue;
        }
        EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
        path = c.path;
        prog = c.prog;
        name = c.name;
        EXPECT_EQ(GameAdsGetLinksPath(), path);
        EXPECT_EQ(GameAdsGetFromProg(), prog);
        EXPECT_EQ(GameAdsGetPlayerName(), name);
    }
    // A name of 80 characters or more is not kept.
    GameAdsSetInternetLinksPath("abcd/", "Progr", std::string(80, 'n').c_str());
    // A name that is too long is dropped whole, not cut to 79 characters.
    EXPECT_STREQ(GameAdsGetPlayerName(), "");
    GameAdsSetInternetLinksPath("abcd/", "Progr", std::string(79, 'n').c_str());
    EXPECT_EQ(GameAdsGetPlayerName(), std::string(79, 'n'));
}

TEST_F(GameAdsTest, TellAFriendEncodesEveryValueAndStaysWithinTheBuffer)
{
    GameAdsResetFlags();
    GameAdsSetCurGameAd(5);
    // The ~ also ends the \xE9 escape; a hexadecimal digit in its place would be read as part of
    // it.
    GameAdsSetInternetLinksPath("http://127.0.0.1:9/cribbage/iga/", "Riveruzu_RA", "Ann & Bo\xE9~x");
    // No program to end: the page opens at once.
    GameAdsTellAFriend();
    // The space, the & and the byte E9 each become one three-character escape, while ~ stays. Left
    // as it was, the & would end the name's value early.
    const std::string expected = "http://127.0.0.1:9/cgi-bin/common/friend/ShowTellAFriend.cgi?"
                                 "from_prog=Riveruzu_RA&rec=Game06&&user_name=Ann%20%26%20Bo%E9~x";
    EXPECT_STREQ(GameAdsGetUrl(), expected.c_str());
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], expected);

    // The longest name, all bytes above 127, on a long site address: the
    // address is cut short of the buffer's end and never inside an escape.
    const std::string site = "http://127.0.0.1:9/" + std::string(200, 's');
    ScopedEnv long_site("CRIBBAGE_WEB_SITE", site.c_str());
    // The three program texts shift where the limit falls within an escape. With 300, 301 and 302
    // characters before the name, 70, 70 and 69 whole escapes fit, which gives lengths of 510, 511
    // and 509.
    for (int extra = 0; extra < 3; extra++)
    {
        GameAdsSetInternetLinksPath("abcd/", ("Progr" + std::string(extra, 'x')).c_str(),
                                    std::string(79, '\xFF').c_str());
        const std::string url = GameAdsBuildTellAFriendUrl();
        EXPECT_LE(url.size(), 511u);
        EXPECT_GE(url.size(), 509u);
        const size_t last = url.rfind('%');
        ASSERT_NE(last, std::string::npos);
        // The last % must stand exactly three characters from the end; anything less would be half
        // an escape.
        EXPECT_EQ(url.size() - last, 3u) << url.substr(url.size() - 6);
        EXPECT_EQ(url.substr(last), "%FF");
    }
    // Entries without a recommendation of their own ask for all titles.
    GameAdsResetForTests();
    GameAdsSetCurGameAd(20);
    const std::string all = GameAdsBuildTellAFriendUrl();
    EXPECT_EQ(all.substr(all.size() - 20), "&rec=All&&user_name=") << all;
}

TEST_F(GameAdsTest, PercentEncodingKeepsOnlyUnreservedCharacters)
{
    // The size is part of the test: 32 bytes leave room for 31 characters and the terminator.
    char out[32];
    // The fifth input is cut at 31 characters. In the sixth, 30 are written and the space would
    // need 3 more, so writing stops there; the x after it is not put into the one free place. Both
    // return false with the text still terminated.
    const struct
    {
        const char* in;
        const char* out;
        bool fits;
    } cases[] = {{"aZ09-_.~", "aZ09-_.~", true},
                 {"a b&c=d/e?", "a%20b%26c%3Dd%2Fe%3F", true},
                 {"\x80\xE9\xFF", "%80%E9%FF", true},
                 {"", "", true},
                 {"0123456789012345678901234567890123", "0123456789012345678901234567890", false},
                 {"012345678901234567890123456789 x", "012345678901234567890123456789", false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(GameAdsPercentEncode(c.in, out, sizeof(out)), c.fits) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST_F(GameAdsTest, PictureFilesByEntryAndTheDataStepDrewEveryOne)
{
    // File names count from 1 and entries from 0. Entries 8, 19 and 27 borrow the pictures of
    // other titles, and 3 gives one file for both places. The null cases cover entries without
    // pictures, a missing second picture, and numbers outside the table.
    const struct
    {
        int entry, picture;
        const char* file; // null: none
    } cases[] = {
        {0, 0, "Data\\IGA\\Game01_1.jpg"},
        {0, 1, "Data\\IGA\\Game01_2.jpg"},
        {7, 0, "Data\\IGA\\Game08_1.png"},
        {7, 1, nullptr},
        {16, 0, "Data\\IGA\\Game17_1.jpg"},
        {16, 1, nullptr},
        {3, 0, "Data\\IGA\\Game04.jpg"},
        {3, 1, "Data\\IGA\\Game04.jpg"},
        {20, 1, "Data\\IGA\\Game21.jpg"},
        {8, 1, "Data\\IGA\\Game06_2.jpg"},
        {19, 0, "Data\\IGA\\Game16_1.jpg"},
        {27, 1, "Data\\IGA\\Game23_2.jpg"},
        {4, 0, nullptr},
        {31, 1, nullptr},
        {32, 0, nullptr},
        {-1, 0, nullptr},
        {0, 2, nullptr},
    };
    for (const auto& c : cases)
    {
        DebugResetForTests();
        const char* file = GameAdsGetPicFilenameCB(c.entry, c.picture);
        if (!c.file)
        {
            EXPECT_EQ(file, nullptr) << c.entry << ":" << c.picture;
            // Must match the logged text letter for letter, spelling included.
            const std::string text =
                "Unsuppored ad/pic [" + std::to_string(c.entry) + ":" + std::to_string(c.picture) + "]";
            EXPECT_TRUE(EngLogHasError(text)) << text;
            continue;
        }
        ASSERT_NE(file, nullptr) << c.entry << ":" << c.picture;
        EXPECT_STREQ(file, c.file);
    }
    // The tests run beside the data step's Data/.
    for (int entry = 0; entry < GAME_ADS_NUM_ENTRIES; entry++)
        for (int picture = 0; picture < 2; picture++)
            if (const char* file = GameAdsGetPicFilenameCB(entry, picture))
            {
                struct stat info;
                EXPECT_EQ(stat(Posix(file).c_str(), &info), 0) << file;
            }
}

TEST_F(GameAdsTest, EditionsPagesDownloadsAndProductsFollowTheEntry)
{
    GameAdsSetInternetLinksPath("http://127.0.0.1:9/cribbage/iga/", "Riveruzu_RA", "Anna");
    // A product of 0 means none. Product and download are separate: entry 4 has product 17 and yet
    // no download link. Entries 19 and 20 share the page for all titles instead of having a
    // numbered one.
    const struct
    {
        int entry;
        const char* edition; // C computer, P phone, T tablet, A Android, B BlackBerry, *, all platforms
        bool centred;
        const char* page;
        int product;
        bool download;
    } cases[] = {
        {0, "C", false, "w_game01.html", 1, true},   {1, "C", false, "w_game02.html", 9, true},
        {4, "C", false, "w_game05.html", 17, false}, {11, "C", false, "w_game12.html", 4, true},
        {12, "P", false, "w_game13.html", 0, false}, {13, "T", true, "w_game14.html", 0, false},
        {14, "A", false, "w_game15.html", 0, false}, {19, "C", false, "w_all.html", 0, false},
        {20, "*", true, "w_all.html", 0, false},     {26, "B", false, "w_game27.html", 0, false},
        {30, "C", false, "w_game31.html", 16, true}, {31, "C", false, "w_game32.html", 0, false},
    };
    for (const auto& c : cases)
    {
        // With nothing enabled, a disabled entry such as 4 can be chosen without being moved to
        // another. The reset drops the links as well, so they are set again in each round.
        GameAdsResetForTests();
        GameAdsSetInternetLinksPath("http://127.0.0.1:9/cribbage/iga/", "Riveruzu_RA", "Anna");
        GameAdsSetCurGameAd(c.entry);
        ASSERT_EQ(GameAdsGetCurGameAd(), c.entry);
        const std::string edition = c.edition;
        EXPECT_EQ(GameAdsIsPhoneStoreApp(), edition == "P") << c.entry;
        EXPECT_EQ(GameAdsIsTabletStoreApp(), edition == "T") << c.entry;
        EXPECT_EQ(GameAdsIsStoreApp(), edition == "P" || edition == "T") << c.entry;
        EXPECT_EQ(GameAdsIsAndroidApp(), edition == "A") << c.entry;
        EXPECT_EQ(GameAdsIsBlackBerryApp(), edition == "B") << c.entry;
        EXPECT_EQ(GameAdsIsAllPlatforms(), edition == "*") << c.entry;
        EXPECT_EQ(GameAdsUsesCentrePicture(), c.centred) << c.entry;
        EXPECT_EQ(std::string(GameAdsBuildWebPageUrl()), std::string("http://127.0.0.1:9/cribbage/iga/") + c.page);
        // Starts at 0 because entries without a product are expected to leave 0 here.
        int product = 0;
        EXPECT_EQ(GameAdsGetUpdaterProgramName(&product), c.product != 0) << c.entry;
        EXPECT_EQ(product, c.product) << c.entry;
        EXPECT_EQ(GameAdsGetDownloadLink() != nullptr, c.download) << c.entry;
        const _GameAdEntry* entry = GameAdsGetEntry(c.entry);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(entry->title).rfind("CARD TABLE CLASSICS ", 0), 0u) << entry->title;
    }
    // 31 is the last entry, so 32 is the first number outside the table.
    EXPECT_EQ(GameAdsGetEntry(32), nullptr);
}

TEST_F(GameAdsTest, WithoutAProgramAPageOpensAtOnceAndADownloadWithoutSiteDoesNothing)
{
    // Nothing enabled: every entry can be chosen.
    GameAdsSetInternetLinksPath("http://127.0.0.1:9/cribbage/iga/", "Riveruzu_RA", "Anna");
    GameAdsSetCurGameAd(19);
    GameAdsShowWebPage();
    // Inside a program the page would wait for its end; here it must be recorded as soon as the
    // call returns.
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], "http://127.0.0.1:9/cribbage/iga/w_all.html");

    // Entry 0 has a download, but no web site is set to ask: nothing starts.
    g_boxes.clear();
    // The table is local and the updater gets its address, so the hooks have to be taken out again
    // before the test ends.
    const UpdaterWindowHooks hooks = {[](int, int, const char*, bool) { return true; },
                                      [](const char*) {},
                                      []() { return true; },
                                      []() {},
                                      [](const char*) { return false; },
                                      [](const char*) {},
                                      RecordBox};
    UpdaterSetWindowHooks(&hooks);
    ScopedEnv no_site("CRIBBAGE_WEB_SITE", nullptr);
    GameAdsSetCurGameAd(0);
    GameAdsInstantDownload();
    EXPECT_TRUE(g_boxes.empty());
    // No product: nothing either, whatever the site.
    ScopedEnv site_again("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9");
    GameAdsSetCurGameAd(12);
    GameAdsInstantDownload();
    EXPECT_TRUE(g_boxes.empty());
    UpdaterSetWindowHooks(nullptr);
    // Still only the page from the first part: neither download attempt opened one instead.
    EXPECT_EQ(g_opened.size(), 1u);
}

TEST_F(GameAdsTest, PicturesNeedTheCallbackAndAFileName)
{
    GameAdsResetFlags();
    GameAdsSetCurGameAd(0);
    GameAdsCreateGraphics(0);
    // SetUp has reset the module, so no callback is set. This is logged and leaves the texture
    // null.
    EXPECT_TRUE(EngLogHasError("No pic filename callback specified"));
    EXPECT_EQ(GameAdsGetPicTexture1(), nullptr);
    // The lambda captures nothing, which lets it convert to the plain function pointer a callback
    // needs. Its null stands for a picture without a file.
    GameAdsSetPicFilenameCallback([](int, int) -> const char* { return nullptr; });
    GameAdsCreateGraphics(0);
    // The numbers are the entry and the picture, both counted from 0.
    EXPECT_TRUE(EngLogHasError("No pic filename for pic 0:0"));
    EXPECT_EQ(GameAdsGetPicTexture1(), nullptr);
    EXPECT_EQ(GameAdsGetPicTexture2(), nullptr);
}
