// The challenges' record of the player's choices, the lists read from the web
// server's answers (fields, refusals, sorting and places), the server time,
// and the deal seed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Challenges.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngEncryption.h"
#include "EngFile.h"
#include "EngLogProbe.h"
#include "EngMemory.h"
#include "EngMiscDate.h"
#include "EngZlib.h"
#include "LocalWebServer.h"
#include "OnlineSettings.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
// The challenges only keep their game; nothing here reaches it.
char g_game_stand_in;
// The constructor raises a fatal error for a null game, so the tests pass the address of a single
// byte. It must never be followed: there is no game behind it.
GameRegistry* Owner()
{
    return reinterpret_cast<GameRegistry*>(&g_game_stand_in);
}

// Kept at namespace scope because the fatal handler below is a lambda that captures nothing.
int g_fatal = 0;

// Each test starts with an empty log, so an error it finds is its own, and with the cipher key
// set, which saving and loading the choices need. The process id in the path keeps test programs
// running side by side off each other's file.
class ChallengesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        ASSERT_TRUE(EngEncryptionInit("challenges-key"));
        path = "/tmp/cribbage-challenges-" + std::to_string(getpid()) + ".cha";
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        DebugResetForTests();
    }
    std::string path;
};

TEST_F(ChallengesTest, ThePlayersChoicesSurviveAndABadFileIsDeleted)
{
    {
        Challenges challenges(Owner());
        _ChallengeChoices* choices = challenges.GetChoices();
        choices->What = 1;
        choices->RangeType = CHALLENGE_RANGE_MONTHLY;
        choices->DailyIndex = 4;
        choices->GameNumber = 7;
        ASSERT_TRUE(challenges.SaveToFile(path.c_str()));
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so tellg gives its size. Pinning the size makes a change in
    // the layout of the choices, or in what the cipher adds around them, show up here.
    EXPECT_EQ((int)in.tellg(), 24);
    in.close();
    Challenges again(Owner());
    // A new object starts from zero, so the values checked after loading can only have come from
    // the file.
    EXPECT_EQ(again.GetChoices()->What, 0);
    ASSERT_TRUE(again.LoadFromFile(path.c_str()));
    EXPECT_EQ(again.GetChoices()->Version, CHALLENGES_VERSION);
    EXPECT_EQ(again.GetChoices()->What, 1);
    EXPECT_EQ(again.GetChoices()->RangeType, CHALLENGE_RANGE_MONTHLY);
    EXPECT_EQ(again.GetChoices()->DailyIndex, 4);
    EXPECT_EQ(again.GetChoices()->GameNumber, 7);

    // Another version: the file goes and the choices are zero.
    again.GetChoices()->Version = 99;
    {
        EngFile file;
        ASSERT_TRUE(file.CreateForWriting(path.c_str(), 0));
        // Enciphered with the same key, so the file opens properly and is turned down for its
        // version, not for being unreadable.
        const EngUInt8 bytes[8] = {99, 0, 1, 2, 3, 1, 1, 5};
        ASSERT_TRUE(EngEncryptionEncryptAndWriteToOpenFile(&file, bytes, sizeof(bytes)));
    }
    EXPECT_FALSE(again.LoadFromFile(path.c_str()));
    EXPECT_TRUE(EngLogHasError("Deleting invalid challenges file."));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(again.GetChoices()->Version, 0);
    EXPECT_EQ(again.GetChoices()->What, 0);
    EXPECT_EQ(again.GetChoices()->GameNumber, 0);

    // A file too short to decipher goes the same way; a missing one stays missing.
    std::ofstream(path) << "short";
    EXPECT_FALSE(again.LoadFromFile(path.c_str()));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The load before this one deleted the file, so the same call now takes the other path: it
    // cannot open the file, logs that and returns false.
    EXPECT_FALSE(again.LoadFromFile(path.c_str()));
    EXPECT_TRUE(EngLogHasError("Could not open challenges file."));
    EXPECT_FALSE(again.SaveToFile("/tmp/cribbage-no-such-folder/x.cha"));
    EXPECT_TRUE(EngLogHasError("Could not save challenges file."));

    // With its own handler in place the test carries on past the fatal error and can count it: one
    // for one object built without a game.
    DebugSetFatalHandlerForTests([](int) { g_fatal++; });
    g_fatal = 0;
    {
        Challenges orphan(nullptr);
    }
    EXPECT_EQ(g_fatal, 1);
    EXPECT_TRUE(EngLogHasError("No game."));
}

TEST_F(ChallengesTest, GamesListLinesAreCheckedFieldByField)
{
    Challenges challenges(Owner());
    // Three of the eight lines are kept. Bob's stops after the name, and his missing numbers read
    // as 0. The others fall to an empty name, game numbers 0 and 11 (1 to 10 are taken), an empty
    // line and a score of 122, one over the limit of 121. The last line has the extremes that
    // pass: game 10, scores 0 and 121, and a surplus field that is ignored.
    challenges.ReadGamesList("1#Anna#3#121#98#754\n"
                             "x#Bob\n"
                             "2##3#121#98#10\n"
                             "3#Carl#0#121#98#10\n"
                             "4#Dora#11#121#98#10\n"
                             "\n"
                             "5#Emil#2#122#98#10\n"
                             "6#A name longer than nineteen#10#0#121#65535#extra\n");
    ASSERT_EQ(challenges.GetNumGames(), 3);
    const _ChallengeEntry* anna = challenges.GetGame(0);
    EXPECT_STREQ(anna->Name, "Anna");
    EXPECT_EQ(anna->GameNumber, 3);
    EXPECT_EQ(anna->UserScore, 121);
    EXPECT_EQ(anna->ComputerScore, 98);
    EXPECT_EQ(anna->GameTime, 754);
    const _ChallengeEntry* bob = challenges.GetGame(1);
    EXPECT_STREQ(bob->Name, "Bob");
    EXPECT_EQ(bob->GameNumber, 0);
    EXPECT_EQ(bob->GameTime, 0);
    // Cut to 19 characters, the last of them the space after "than".
    EXPECT_STREQ(challenges.GetGame(2)->Name, "A name longer than ");
    EXPECT_EQ(challenges.GetGame(2)->GameTime, 65535);
    // Valid indexes run from 0 to the count less one. Either side of that the answer is null, with
    // an error in the log for the caller's mistake.
    EXPECT_EQ(challenges.GetGame(-1), nullptr);
    EXPECT_TRUE(EngLogHasError("Bad game num -1."));
    EXPECT_EQ(challenges.GetGame(3), nullptr);
    // Games and standings are separate lists: reading three games leaves no standing to fetch.
    EXPECT_EQ(challenges.GetStanding(0), nullptr);
    EXPECT_TRUE(EngLogHasError("Bad standing num 0."));
}

TEST_F(ChallengesTest, StandingsRankByPlayedThenScoreAndShareTiedPlaces)
{
    Challenges challenges(Owner());
    // The total is 200 times the fourth field plus the fifth: Many has 9 * 200 + 200 = 2000 and C
    // has 1 * 200 + 300 = 500. The third field ranks before the total, so More with 4 and -500
    // stands above C with 3 and 500. Bad, with 0 in the third field, and Worse, with 11 against 3,
    // are refused, which leaves seven of the nine entries.
    challenges.ReadStandings("1#A#3#2#15\n"
                             "1#B#3#2#15\n"
                             "1#C#3#1#300\n"
                             "1#Many#10#9#200\n"
                             "1#Most#10#10#31000\n"
                             "1#More#4#0#-500\n"
                             "1#Bad#0#0#0\n"
                             "1#Worse#3#11#0\n"
                             "1#D#3#0#10\n"
                             "\n");
    const struct
    {
        // Places count from 0 and tied entries share one: B and A are both 4, so the next is 6 and
        // no one is 5. B is listed before A although it was read after it. The 33000 of Most (10 *
        // 200 + 31000) would not fit a signed 16-bit number.
        const char* name;
        int place;
        int score;
    } expected[] = {{"Most", 0, 33000}, {"Many", 1, 2000}, {"More", 2, -500}, {"C", 3, 500},
                    {"B", 4, 415},      {"A", 4, 415},     {"D", 6, 10}};
    ASSERT_EQ(challenges.GetNumStandings(), 7);
    for (int i = 0; i < 7; i++)
    {
        const _ChallengeStanding* s = challenges.GetStanding(i);
        EXPECT_STREQ(s->Name, expected[i].name) << i;
        EXPECT_EQ(s->Place, expected[i].place) << i;
        EXPECT_EQ(s->Score, expected[i].score) << i;
    }
}

TEST_F(ChallengesTest, TheSeedIsTodaysAndFollowsTheGameNumber)
{
    Challenges challenges(Owner());
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // A day is below 40, and 40 * 12 + 31 = 511 is below 800, so no two dates give the same
    // number. For 15 December 2026 it is 15 + 480 + 1620800 = 1621295, times 200 is 324259000, and
    // game 0 gets the seed 324259001.
    const EngUInt32 base = ((EngUInt32)today.day + 40u * (EngUInt32)today.month + 800u * today.year) * 200u;
    EXPECT_EQ(challenges.GetSeed(0), base + 1);
    EXPECT_EQ(challenges.GetSeed(1), base + 2);
    // The next day is 200 seeds on, past every game of today.
    EXPECT_GT(base + 200 + 1, challenges.GetSeed(10));
}

// The lists and the server time as the web server sends them.
class ChallengesServerTest : public ChallengesTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first: it clears the log and sets the cipher key and the path.
        ChallengesTest::SetUp();
        CurlInterface_InitCurl();
        // The handlers send whatever the answer member holds when a request comes in, so a test
        // changes the reply by assigning to it between calls. This one also notes the range and
        // date it was asked for.
        web.server.Get("/cgi-bin/cribbage/challenges/GetGamesList.cgi",
                       [this](const httplib::Request& request, httplib::Response& response)
                       {
                           query = request.get_param_value("range_type") + "/" + request.get_param_value("date");
                           response.set_content(answer, "text/plain");
                       });
        web.server.Get("/cgi-bin/cribbage/challenges/GetStandings.cgi",
                       [this](const httplib::Request&, httplib::Response& response)
                       { response.set_content(answer, "text/plain"); });
        web.server.Get("/cgi-bin/common/GetServerTime.cgi", [this](const httplib::Request&, httplib::Response& response)
                       { response.set_content(answer, "text/plain"); });
        ASSERT_TRUE(web.Start());
        // Set once the server has started, since the variable holds its address. The object lives
        // as long as the fixture, so the setting lasts for the whole test.
        site = std::make_unique<ScopedEnv>("CRIBBAGE_WEB_SITE", web.Url("").c_str());
    }
    std::string Sealed(const std::string& plain)
    {
        EngUInt32 size = 0;
        // The size is passed without the closing zero, unlike in Encoded below, which counts it
        // in.
        void* packed = EngZlibEncryptAndCompressData(OnlineSettingsGetKey(ONLINE_KEY_CHALLENGES), plain.data(),
                                                     (EngUInt32)plain.size(), &size, 0);
        // Built from pointer and size because packed bytes may contain zeros, where a plain C
        // string would end.
        std::string bytes((const char*)packed, size);
        EngFree(packed, 0, ENG_FN);
        return bytes;
    }
    std::string Encoded(const std::string& plain)
    {
        char* text = EngZlibEncryptCompressAndEncodeToBase64Data(
            OnlineSettingsGetKey(ONLINE_KEY_SERVER_TIME), plain.c_str(), (EngUInt32)plain.size() + 1, 0, 0, nullptr);
        std::string coded = text ? text : "";
        EngFree(text, 0, ENG_FN);
        return coded;
    }
    LocalWebServer web;
    std::unique_ptr<ScopedEnv> site;
    std::string answer, query;
};

TEST_F(ChallengesServerTest, ListsAreReplacedOnlyByAnswersThatOpen)
{
    Challenges challenges(Owner());
    const _EngMiscDate date = {2026, 3, 7};
    // The last line has no newline and still counts, hence two games.
    answer = Sealed("1#Anna#3#121#98#754\n1#Bob#4#100#121#800");
    ASSERT_TRUE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_WEEKLY, &date));
    // The weekly range is sent as 1 and the date as eight digits, with month 3 and day 7 padded to
    // 03 and 07.
    EXPECT_EQ(query, "1/20260307");
    EXPECT_EQ(challenges.GetNumGames(), 2);

    // An answer that does not inflate leaves the list; an empty one empties it.
    answer = "not a zlib stream";
    EXPECT_FALSE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_DAILY, &date));
    EXPECT_EQ(challenges.GetNumGames(), 2);
    answer = "";
    EXPECT_TRUE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_DAILY, &date));
    EXPECT_EQ(challenges.GetNumGames(), 0);
    EXPECT_FALSE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_DAILY, nullptr));
    EXPECT_TRUE(EngLogHasError("No date."));

    answer = Sealed("1#A#3#2#15\n1#B#3#2#15\n");
    ASSERT_TRUE(challenges.GetStandingsFromServer(CHALLENGE_RANGE_MONTHLY, &date));
    ASSERT_EQ(challenges.GetNumStandings(), 2);
    EXPECT_STREQ(challenges.GetStanding(0)->Name, "B");
    {
        // Nothing is expected to listen on port 1, so the connection fails. The list of two must
        // outlive that, as it does an answer that cannot be opened.
        ScopedEnv nowhere("CRIBBAGE_WEB_SITE", "http://127.0.0.1:1");
        EXPECT_FALSE(challenges.GetStandingsFromServer(CHALLENGE_RANGE_MONTHLY, &date));
        EXPECT_TRUE(EngLogHasError("Problem connecting to server."));
        EXPECT_EQ(challenges.GetNumStandings(), 2);
    }
}

TEST_F(ChallengesServerTest, TheServerTimeIsTakenWhenItIsAValidTime)
{
    Challenges challenges(Owner());
    answer = Encoded("2026-12-31 23:59:58");
    ASSERT_TRUE(challenges.UpdateServerTime());
    EXPECT_EQ(challenges.GetServerTime().date.year, 2026u);
    EXPECT_EQ(challenges.GetServerTime().date.month, 12);
    EXPECT_EQ(challenges.GetServerTime().second, 58);

    // The failures fall into two kinds. A time that could be read but is not valid, such as month
    // 13, is replaced by the local clock. With no answer, or one that cannot be parsed, the last
    // good server time stays.
    const struct
    {
        std::string answer;
        const char* error;
        bool local_afterwards;
    } failures[] = {{Encoded("2026-13-01 10:00:00"), "Invalid server time received.", true},
                    {Encoded("1899-01-01 10:00:00"), "Invalid server time received.", true},
                    {"", "Could not get server time from server.", false},
                    {"AAAA", "Could not parse server time.", false}};
    for (const auto& f : failures)
    {
        // Each case begins from a good time, so finding second 58 afterwards proves that it was
        // kept.
        answer = Encoded("2026-12-31 23:59:58");
        ASSERT_TRUE(challenges.UpdateServerTime());
        // Cleared after the good update, so the error looked for below must come from the failing
        // answer.
        DebugResetForTests();
        answer = f.answer;
        EXPECT_FALSE(challenges.UpdateServerTime()) << f.error;
        EXPECT_TRUE(EngLogHasError(f.error)) << f.error << "\n" << EngLogErrorRecords();
        _EngMiscDate today;
        EngMiscGetTodaysDate(&today);
        if (f.local_afterwards)
            EXPECT_EQ(challenges.GetServerTime().date.day, today.day) << f.error;
        else
            EXPECT_EQ(challenges.GetServerTime().second, 58) << f.error;
    }
}
TEST_F(ChallengesTest, TheWebServiceAnswersEachPeriodFromItsFiles)
{
    CurlInterface_InitCurl();
    char pattern[] = "/tmp/cribbage-challenge-web-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(system(("mkdir -p '" + folder + "/challenges'").c_str()), 0);
    // The file name is made of the range, the date and the kind of list: 2 for a month, dated by
    // its first day here, and 0 for a single day.
    std::ofstream(folder + "/challenges/2-20261201-standings.txt") << "1#A#3#2#15\n1#B#3#2#15\n1#C#2#2#90\n";
    std::ofstream(folder + "/challenges/0-20261215-games.txt") << "1#Anna#3#121#98#754\n";
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "60"})) << server.Error();
    ScopedEnv site("CRIBBAGE_WEB_SITE", ("http://127.0.0.1:" + std::to_string(server.Port())).c_str());
    Challenges challenges(Owner());
    ASSERT_TRUE(challenges.UpdateServerTime()) << EngLogErrorRecords();
    _EngMiscDate today;
    EngMiscGetTodaysDate(&today);
    // The service answers from a running clock, so only the year is compared and not the exact
    // time.
    EXPECT_EQ(challenges.GetServerTime().date.year, today.year);

    const _EngMiscDate december = {2026, 12, 1}, fifteenth = {2026, 12, 15};
    ASSERT_TRUE(challenges.GetStandingsFromServer(CHALLENGE_RANGE_MONTHLY, &december));
    ASSERT_EQ(challenges.GetNumStandings(), 3);
    EXPECT_STREQ(challenges.GetStanding(0)->Name, "B");
    // C's total is 2 * 200 + 90 = 490, more than the 415 of A and B, but its third field is 2
    // against their 3. It comes last, at place 2 because the two above share place 0.
    EXPECT_EQ(challenges.GetStanding(2)->Place, 2);
    ASSERT_TRUE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_DAILY, &fifteenth));
    ASSERT_EQ(challenges.GetNumGames(), 1);
    // Another period, not played: empty.
    ASSERT_TRUE(challenges.GetGamesListFromServer(CHALLENGE_RANGE_WEEKLY, &fifteenth));
    EXPECT_EQ(challenges.GetNumGames(), 0);
    // Stopped before its data folder is deleted.
    server.Stop();
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
} // namespace
