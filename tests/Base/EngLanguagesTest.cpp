/*
 * Runs the language-text module end to end against small files written to a temporary directory,
 * and finally against the program's own English files. The module keeps process-wide state, so the
 * fixture releases it and clears the debug log around each test. A test writes its files, calls
 * Init, registers extra directories, then calls InitFinished, and looks texts up after that.
 * Results are judged from the returned strings and from counts of logged messages, which is why
 * many tests reset the log halfway.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMemory.h"

namespace
{
// Gives each test a clean module, an empty log and a directory of its own, so that message counts
// and loaded tables cannot leak from one test into the next.
class EngLanguagesTest : public ::testing::Test
{
  protected:
    // The release comes before the log reset, so whatever it may log is wiped before the test
    // starts counting messages.
    void SetUp() override
    {
        EngLanguagesReleaseAll();
        DebugResetForTests();
        // The process id and the test name keep runs in parallel processes, and tests within one
        // process, from sharing files.
        root = ::testing::TempDir() + "languages_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The path stands in single quotes for the shell; a temporary directory whose path holds a
        // single quote would break the command.
        ASSERT_EQ(0, system(("rm -rf '" + root + "' && mkdir -p '" + root + "'").c_str()));
    }
    void TearDown() override
    {
        // Tables are released before the files behind them are deleted.
        EngLanguagesReleaseAll();
        system(("rm -rf '" + root + "'").c_str());
        DebugResetForTests();
    }

    // Writes a language file into a folder under the test's root; answers the folder.
    std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes)
    {
        // Calls with the same folder add files to one directory, because mkdir -p accepts a
        // directory that already exists.
        std::string dir = root + "/" + folder;
        EXPECT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
        // Binary mode keeps CRLF pairs and raw UTF-8 bytes as the test spelled them. The stream is
        // closed when the function returns, so the module can read the file straight away.
        std::ofstream out(dir + "/" + name, std::ios::binary);
        out << bytes;
        return dir;
    }

    // The two header entries end in CRLF while most test lines end in LF, so files built on it mix
    // both line endings.
    static const char* Header() { return "Language=English\r\nFlagCountryCode=GB\r\n"; }

    // Counts the messages that contain the text. A message holding it twice still counts once.
    static int Count(const std::string& text)
    {
        int n = 0;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) n++;
        return n;
    }

    // Collects a token's sub-texts in order. An unknown token has a negative number and gives an
    // empty vector, which differs from a token with one empty text.
    static std::vector<std::string> SubTexts(const char* token)
    {
        int count = 0;
        // One lookup gives both the token's number and its sub-text count; the loop then fetches
        // by number, without another search for the name.
        int number = EngLanguagesGetTokenNumAndNumSubTextsForToken(token, &count);
        std::vector<std::string> texts;
        for (int i = 0; number >= 0 && i < count; i++)
            texts.push_back(EngLanguagesGetString(number, i));
        return texts;
    }

    std::string root;
};
} // namespace

// Feeds one file full of borderline lines through the parser and checks both what was kept and
// what was dropped.
TEST_F(EngLanguagesTest, LinesGiveTokensAndSubTexts)
{
    // These sit on either side of the two length limits: a token of 63 characters is kept and one
    // of 64 is dropped.
    std::string token63(63, 't'), token64(64, 'u');
    // "Long=" has 5 characters, so the line is 5 + 4090 = 4095 long and is kept. "TooLong=" has 8,
    // so the next one is 8 + 4088 = 4096 and is dropped.
    std::string line4095 = "Long=" + std::string(4090, 'x');
    std::string line4096 = "TooLong=" + std::string(4088, 'x');
    // The last line, "M=x#", has no line ending, so it also shows that the end of the file closes
    // a line.
    std::string dir = WriteFile("Texts", "English.txt",
                                std::string(Header()) +
                                    "A=x#y\r\nB=x##y\nC=x##y##z\nD=x###y\nE=x##y#z\nF=#x\n"
                                    "G=one\\ntwo\nH=\n I = x\n" +
                                    token63 + "=ok\n" + token64 + "=no\n" + line4095 + "\n" + line4096 +
                                    "\nno equals sign\n;K=comment\n[L=heading]\nA=second\nM=x#");
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), nullptr, 1));
    ASSERT_TRUE(EngLanguagesInitFinished());

    // A single # separates sub-texts, while ## stands for a literal #. Only the first run of # is
    // unescaped in these cases: "x##y##z" stays one text and reads "x#y##z", and "x###y" reads
    // "x##y". A # at either end gives an empty sub-text there. "A" still reads "x", "y" although
    // "A=second" follows later, and the spaces around " I " belong to the token and its text.
    struct Case
    {
        std::string token;
        std::vector<std::string> texts;
    } cases[] = {
        {"A", {"x", "y"}},
        {"B", {"x#y"}},
        {"C", {"x#y##z"}},
        {"D", {"x##y"}},
        {"E", {"x#y", "z"}},
        {"F", {"", "x"}},
        {"G", {"one\ntwo"}},
        {"H", {""}},
        {" I ", {" x"}},
        {token63, {"ok"}},
        {"Long", {std::string(4090, 'x')}},
        {"M", {"x", ""}},
        {"Language", {"English"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.texts, SubTexts(c.token.c_str())) << c.token;
    // Cleared here so that the zero count below covers just the existence queries, which must not
    // log.
    DebugResetForTests();
    // Comment and heading lines yield no token, with or without their leading character, and "I"
    // without its spaces is a different token from " I ".
    for (const char* absent : {"TooLong", "no equals sign", ";K", "K", "[L", "I"})
        EXPECT_FALSE(EngLanguagesDoesTokenExist(absent)) << absent;
    EXPECT_FALSE(EngLanguagesDoesTokenExist(token64.c_str()));
    EXPECT_FALSE(EngLanguagesDoesTokenExist("a")); // case-sensitive
    EXPECT_EQ(0, DebugGetNumMessages());
    // The header line ended in CRLF, so an exact "GB" also shows that the carriage return was
    // stripped.
    EXPECT_STREQ("GB", EngLanguagesGetCurrentFlagCountryCode());
    EXPECT_STREQ("English", EngLanguagesGetLanguageNameNative(0));
}

// The same token may occur in several directories. The one registered earliest supplies the text,
// and Init's own directory comes before the extra ones.
TEST_F(EngLanguagesTest, DirectoryRegisteredFirstWins)
{
    std::string texts = WriteFile("Texts", "English.txt", std::string(Header()) + "Main=main\nShared=from texts\n");
    std::string common = WriteFile("Common", "English.txt", "Shared=from common\nBoth=common\nOwn=common own\n");
    std::string cards = WriteFile("Cards", "English.txt", "Both=cards\nCardsOnly=cards own\n");
    ASSERT_TRUE(EngLanguagesInit(texts.c_str(), "English", 1));
    ASSERT_TRUE(EngLanguagesInitAddExtraTextsPath(common.c_str()));
    ASSERT_TRUE(EngLanguagesInitAddExtraTextsPath(cards.c_str()));
    // Registering a path twice is refused and logged, and the earlier registration stays in force.
    EXPECT_FALSE(EngLanguagesInitAddExtraTextsPath(common.c_str()));
    EXPECT_EQ(1, Count("Path already present <" + common + ">"));
    EXPECT_FALSE(EngLanguagesInitAddExtraTextsPath((root + "/none").c_str()));
    EXPECT_EQ(1, Count("Languages directory does not exists <" + root + "/none>"));
    ASSERT_TRUE(EngLanguagesInitFinished());
    // The directory exists, so the refusal here comes from the finished set-up and not from the
    // path.
    EXPECT_FALSE(EngLanguagesInitAddExtraTextsPath(root.c_str())); // set-up is over

    // "Shared" is in Texts and Common, "Both" is in Common and Cards; in both cases the earlier
    // directory answers. The last two tokens show that later directories still contribute what the
    // earlier ones lack.
    EXPECT_STREQ("from texts", EngLanguagesGetStringForToken("Shared"));
    EXPECT_STREQ("common", EngLanguagesGetStringForToken("Both"));
    EXPECT_STREQ("common own", EngLanguagesGetStringForToken("Own"));
    EXPECT_STREQ("cards own", EngLanguagesGetStringForToken("CardsOnly"));
}

// Separates the lookups that report a missing text from those that stay silent, and a missing
// token from a missing sub-text.
TEST_F(EngLanguagesTest, MissingTokenGivesEmptyTextAndOneLogLine)
{
    std::string dir = WriteFile("Texts", "English.txt", std::string(Header()) + "Two=a#b\n");
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), nullptr, 1));
    ASSERT_TRUE(EngLanguagesInitFinished());
    // Drops whatever the set-up logged, so the exact count of one below belongs to the single
    // lookup.
    DebugResetForTests();

    EXPECT_STREQ("", EngLanguagesGetString("Nope", 2));
    ASSERT_EQ(1, DebugGetNumMessages());
    EXPECT_NE(std::string::npos, std::string(DebugGetMessage(0)).find("Token <Nope:2> not found"));

    DebugResetForTests();
    // Callers that supply a default or merely ask whether something exists expect that it may be
    // absent, so none of these four calls may log.
    EXPECT_STREQ("fallback", EngLanguagesGetStringOrDefault("Nope", "fallback"));
    // "a#b" has sub-texts 0 and 1, so number 2 is the first one past the end.
    EXPECT_FALSE(EngLanguagesDoesTokenSubTextExist("Two", 2));
    EXPECT_TRUE(EngLanguagesDoesTokenSubTextExist("Two", 1));
    EXPECT_EQ(-1, EngLanguagesGetTokenNumForToken("Nope", 0, 0));
    EXPECT_EQ(0, DebugGetNumMessages());

    // The token exists here and just the sub-text number is wrong, so the message must name the
    // number and must not claim that the token was not found.
    EXPECT_STREQ("", EngLanguagesGetString("Two", 2));
    EXPECT_EQ(1, Count("Invalid sub text num 2 for token <Two>"));
    EXPECT_EQ(0, Count("not found"));
}

// Follows a partly translated language through the check, the fallback to English and a change of
// language, and holds on to returned pointers to see that they stay readable.
TEST_F(EngLanguagesTest, TranslationFallsBackToEnglishAndTextsStayValid)
{
    std::string dir = WriteFile("Texts", "English.txt",
                                std::string(Header()) + "Hello=Hello\nOnlyEnglish=English only#second\n"
                                                        "Caret=Caret\nTwo=A#B\n");
    // The file starts with a UTF-8 byte order mark that must not become part of the first token.
    // The literal is split before "ais" because a hex escape would otherwise swallow the "a" as
    // another digit. A text starting with ^ counts as not yet translated.
    WriteFile("Texts", "French.txt",
              "\xEF\xBB\xBFLanguage=Fran\xC3\xA7"
              "ais\nFlagCountryCode=FR\nHello=All\xC3\xB4\nCaret=^todo\nTwo=a#^b\n");
    // The wanted language is given in lower case and still matches "French.txt". The final 0 turns
    // off the only-English mode, so both files are listed.
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), "french", 0));
    ASSERT_EQ(2, EngLanguagesGetNumLanguages());
    // UTF-8 C3 A7 in the file comes back as the single byte E7: texts are handed out in a one-byte
    // encoding.
    EXPECT_STREQ("Fran\xE7"
                 "ais",
                 EngLanguagesGetLanguageNameNative(1));
    EXPECT_STREQ("French", EngLanguagesGetCurrentLanguageNameInEnglish());
    EXPECT_FALSE(EngLangCheckIfCurrentLangEnglish());
    ASSERT_TRUE(EngLanguagesInitFinished());
    // The check of the translation ran and listed what French lacks.
    EXPECT_EQ(1, Count("Missing texts:"));
    // "OnlyEnglish" is absent from French, "Caret" is marked as a whole, and "Two" is marked in
    // its second part alone, so that one is listed by sub-text as [Two:1].
    EXPECT_EQ(1, Count("OnlyEnglish=English only#second"));
    EXPECT_EQ(1, Count("Caret=Caret"));
    EXPECT_EQ(1, Count("[Two:1]=B"));
    EXPECT_EQ(1, EngLanguagesGetCurrentLanguageNumber());

    // The check has already logged about these tokens, so the log is cleared before the lookups
    // are counted.
    DebugResetForTests();
    EXPECT_STREQ("All\xF4", EngLanguagesGetStringForToken("Hello"));
    // The first lookup of an untranslated token loads the English texts on demand, and notes both
    // the missing translation and the load.
    const char* english = EngLanguagesGetString("OnlyEnglish", 1);
    EXPECT_STREQ("second", english);
    EXPECT_EQ(1, Count("Token <OnlyEnglish:1> not translated"));
    EXPECT_EQ(1, Count("Loading english texts"));
    // The English token now lives in the current table: no second load, no note.
    EXPECT_STREQ("English only", EngLanguagesGetStringForToken("OnlyEnglish"));
    EXPECT_EQ(1, Count("Loading english texts"));
    EXPECT_EQ(1, Count("not translated"));

    // Taken from the French table before the switch, to be compared again once English is current.
    const char* hello = EngLanguagesGetStringForToken("Hello");
    ASSERT_TRUE(EngLanguagesSetCurrentLanguage(0));
    EXPECT_STREQ("Hello", EngLanguagesGetStringForToken("Hello"));
    // Texts handed out earlier still read as they did.
    EXPECT_STREQ("second", english);
    EXPECT_STREQ("All\xF4", hello);
    // Two languages are known, numbered 0 and 1, so 2 is the first bad number.
    EXPECT_FALSE(EngLanguagesSetCurrentLanguage(2));
    EXPECT_EQ(1, Count("Bad lang num 2."));
}

// The check finds tokens through an index: the first of a repeated token
// answers, extra sub-texts and unknown tokens are listed, and each repeat of
// an earlier token is listed once.
TEST_F(EngLanguagesTest, TranslationCheckListsByTokenWithRepeats)
{
    // "Dup" occurs three times in English and not at all in French, while French repeats "A",
    // gives "B" a third sub-text and adds a token that English does not know.
    std::string dir = WriteFile("Texts", "English.txt", std::string(Header()) + "A=a\nDup=1\nDup=2\nDup=3\nB=b#c\n");
    WriteFile("Texts", "French.txt", "Language=Fr\nFlagCountryCode=FR\nA=x\nExtra=e\nB=y#z#w\nA=^again\n");
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), "French", 0));
    ASSERT_TRUE(EngLanguagesInitFinished());
    // Compares whole messages, unlike Count. A search for the bare "A" or "Dup" would otherwise
    // also hit lines such as "Dup=1".
    auto lines = [](const std::string& text)
    {
        int n = 0;
        for (int i = 0; i < DebugGetNumMessages(); i++)
            n += text == DebugGetMessage(i);
        return n;
    };
    // "[B:2]=w" is the extra sub-text, as English has just 0 and 1 for "B". The bare "A" is the
    // note about its repeat in French.
    for (const char* listed : {"Dup=1", "Dup=2", "Dup=3", "Extra=e", "[B:2]=w", "A"})
        EXPECT_EQ(1, lines(listed)) << listed;
    EXPECT_EQ(0, lines("A=a")); // the first "A" is translated
    // Three definitions of "Dup" make two repeats, so its name is listed twice.
    EXPECT_EQ(2, lines("Dup"));
    EXPECT_EQ(1, lines("Check complete."));
}

// Covers putting arguments into a text, into a caller's buffer or a newly allocated one, along
// with the length check and the refusal of null arguments.
TEST_F(EngLanguagesTest, MarkersTakeTheirValuesOnce)
{
    std::string dir = WriteFile("Texts", "English.txt",
                                std::string(Header()) + "Greet=Hi %1 and %2, %1 again\nOrder=%3-%2-%1\n"
                                                        "Ten=0123456789\n");
    ASSERT_TRUE(EngLanguagesInit(dir.c_str(), nullptr, 1));
    ASSERT_TRUE(EngLanguagesInitFinished());

    char buffer[64];
    // Each marker is replaced at its first occurrence, so the second %1 stays in the result.
    ASSERT_TRUE(EngLanguagesSetStringFromTokenWith2Args("Greet", "Ann", "Bob", buffer, sizeof(buffer)));
    EXPECT_STREQ("Hi Ann and Bob, %1 again", buffer);
    // The inserted value is itself "%2" and comes out unchanged next to the text's own %2, since
    // no second argument was given.
    ASSERT_TRUE(EngLanguagesSetStringFromTokenWith1Arg("Greet", "%2", buffer, sizeof(buffer)));
    EXPECT_STREQ("Hi %2 and %2, %1 again", buffer);

    // Markers are matched by number and not by position, so "%3-%2-%1" puts the third argument
    // first. The returned text belongs to the caller, who frees it with EngFree.
    char* text = EngLanguagesAllocAndSetStringFromTokenWith3Args("Order", "a", "bb", "ccc");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("ccc-bb-a", text);
    EngFree(text, 0, nullptr);
    text = EngLanguagesAllocAndSetStringFromTokenWith1Arg("Order", "a");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("%3-%2-a", text);
    EngFree(text, 0, nullptr);

    // The check adds up the text and the arguments even though "Ten" has no markers. With 5 + 5
    // characters, 20 - 10 leaves 10 for 10 characters, which is refused because the terminator
    // needs a place too; with 4 + 5 there are 11 and the call succeeds.
    char twenty[20];
    EXPECT_FALSE(EngLanguagesSetStringFromTokenWith2Args("Ten", "aaaaa", "bbbbb", twenty, 20));
    EXPECT_EQ(1, Count("Lengths not ok (10 > 20 - 5 - 5)"));
    EXPECT_TRUE(EngLanguagesSetStringFromTokenWith2Args("Ten", "aaaa", "bbbbb", twenty, 20));
    EXPECT_STREQ("0123456789", twenty);

    EXPECT_FALSE(EngLanguagesSetStringFromTokenWith1Arg("Greet", nullptr, buffer, sizeof(buffer)));
    EXPECT_EQ(nullptr, EngLanguagesAllocAndSetStringFromTokenWith3Args(nullptr, "a", nullptr, nullptr));
    EXPECT_EQ(2, Count("Bad parameters."));

    // The CRLF pair becomes one backslash-n, and double quotes become single ones.
    char* escaped = EngLangChangeNewLinesToSlashNsInString("a\r\nb \"q\"", 1);
    ASSERT_NE(nullptr, escaped);
    EXPECT_STREQ("a\\nb 'q'", escaped);
    EngFree(escaped, 0, nullptr);
}

// Covers the three ways set-up stops: no English file, no directory, and a registered directory
// that lacks the language's file.
TEST_F(EngLanguagesTest, MissingEnglishFileStopsTheSetUp)
{
    // Only "English.txt" itself counts in the only-English mode.
    std::string dir = WriteFile("Texts", "english.txt", Header());
    EXPECT_FALSE(EngLanguagesInit(dir.c_str(), nullptr, 1));
    EXPECT_EQ(1, Count("No language files found in directory <" + dir + ">"));
    EXPECT_FALSE(EngLanguagesAreLoaded());

    // Follows a failed Init directly; the module can be initialised again without a release in
    // between.
    EXPECT_FALSE(EngLanguagesInit((root + "/absent").c_str(), nullptr, 1));
    EXPECT_EQ(1, Count("Languages directory does not exists <" + root + "/absent>"));

    // A registered directory without the language's file fails the load.
    std::string texts = WriteFile("Main", "English.txt", std::string(Header()) + "A=a\n");
    std::string empty = root + "/Empty";
    ASSERT_EQ(0, system(("mkdir -p '" + empty + "'").c_str()));
    // Init and the registration both succeed, because the missing file in the empty directory
    // comes to light when InitFinished loads the texts.
    ASSERT_TRUE(EngLanguagesInit(texts.c_str(), nullptr, 1));
    ASSERT_TRUE(EngLanguagesInitAddExtraTextsPath(empty.c_str()));
    EXPECT_FALSE(EngLanguagesInitFinished());
    // The module joins directory and file name with a backslash, so the message shows one even
    // after a path with forward slashes.
    EXPECT_EQ(1, Count("Could not open file <" + empty + "\\English.txt>"));
}

// Reads the real data files through relative paths, so the test must run from the directory that
// contains Data.
TEST_F(EngLanguagesTest, CommittedEnglishFilesLoad)
{
    ASSERT_TRUE(EngLanguagesInit("Data\\Texts", "English", 1));
    ASSERT_TRUE(EngLanguagesAddCommonTextsPath());
    ASSERT_TRUE(EngLanguagesAddCardsTextsPath());
    ASSERT_TRUE(EngLanguagesInitFinished());
    EXPECT_TRUE(EngLangCheckIfCurrentLangEnglish());
    // From here on the log must stay empty, which shows that the listed tokens are found without a
    // missing-text note.
    DebugResetForTests();
    for (const char* token : {"Common_Error", "Popup_OK", "Popup_Yes", "Popup_Cancel", "Popup_No", "Misc_GoOnline",
                              "Misc_ExitProgramAndGoOnline"})
        EXPECT_STRNE("", EngLanguagesGetStringForToken(token)) << token;
    EXPECT_STREQ("Error", EngLanguagesGetStringForToken("Common_Error"));
    EXPECT_EQ(0, DebugGetNumMessages());
    // Parses each of the three files on its own as well, so a failure names the file at fault.
    for (const char* file : {"Data\\Texts\\English.txt", "Data\\Common\\CommonTexts\\English.txt",
                             "Data\\Common\\CardsTexts\\English.txt"})
        EXPECT_TRUE(EngLangParseLanguageFile(file, 0, 1)) << file;
}
