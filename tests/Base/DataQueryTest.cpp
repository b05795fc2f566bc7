/*
 * Checks the data query client against a small web server that runs inside the test. The fixture
 * packs canned answers under one key and serves them by the name in the case parameter; a test
 * asks for one by name and looks at the table, or at the null result and the log. For posted
 * requests the server also unpacks the envelope and answers from what it found. The debug log is
 * shared by the process, so it is reset around each test and before each refused case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "CurlInterface.h"
#include "DataQuery.h"
#include "EngDebug.h"
#include "EngJson.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "EngLogProbe.h"
#include "LocalWebServer.h"

namespace
{
const char* const k_key = "QueryKey-0123";

bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

// A "Y " answer: the JSON text and its terminator in the envelope under key.
std::string YesAnswer(const std::string& json_text, const char* key = k_key)
{
    // The length passed is one more than the text, so the terminator is packed too; the Post
    // handler below checks incoming requests by the same convention.
    char* text = EngZlibEncryptCompressAndEncodeToBase64Data(key, json_text.c_str(), json_text.size() + 1, 0, 2, "Y ");
    std::string answer = text ? text : "";
    EngFree(text, 0, "YesAnswer");
    return answer;
}

// Letters that deflate cannot shrink much, so the answer stays long.
std::string NoiseText(int n)
{
    std::string text;
    // The fixed seed makes the text the same on each run. Shifting by 16 uses the upper bits of
    // the state, because the low bits of such a generator repeat in short cycles.
    EngUInt32 state = 12345;
    for (int i = 0; i < n; i++)
    {
        state = state * 1103515245u + 12345u;
        text += (char)('a' + (state >> 16) % 26);
    }
    return text;
}

class DataQueryTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { CurlInterface_InitCurl(); }
    static void TearDownTestSuite() { CurlInterface_CleanupCurl(); }

    void SetUp() override
    {
        DebugResetForTests();
        std::string wide = "{\"rc\":1,\"num_cols\":100000,\"rows\":[{\"_0\":\"a\"}]}";
        // Rows of no cells at all: deflate packs thousands of them into a
        // few bytes of answer.
        std::string empty_rows;
        for (int i = 0; i < 3000; i++)
            empty_rows += i ? ",{}" : "{}";
        // The map is filled before the server starts, since its handler reads it. In table the
        // third row names _1 before _0, so cells have to be placed by key and not by order, and
        // the blank lines before the envelope have to be skipped. In number the bad cell follows a
        // good row, so a half-read table must be given up.
        answers = {
            {"table", "\n\n" + YesAnswer(R"({"rc":7,"num_cols":2,"rows":[{"_0":"Ann","_1":"121"},)"
                                         R"({"_0":"Bob","_1":"95"},{"_1":"60","_0":"Cy"}]})")},
            {"empty", YesAnswer(R"({"rc":0,"num_cols":2,"rows":[]})")},
            {"bare", YesAnswer(R"({"rc":3})")},
            {"gap", YesAnswer(R"({"rc":0,"num_cols":2,"rows":[{"_0":"a","_1":"b"},{"_0":"c"}]})")},
            {"blank", YesAnswer(R"({"rc":0,"num_cols":2,"rows":[{"_0":"","_1":"b"}]})")},
            {"number", YesAnswer(R"({"rc":0,"num_cols":2,"rows":[{"_0":"a","_1":"b"},{"_0":5,"_1":"d"}]})")},
            {"norc", YesAnswer(R"({"num_cols":1,"rows":[{"_0":"a"}]})")},
            {"notarray", YesAnswer(R"({"rc":0,"num_cols":1,"rows":"a"})")},
            {"notobject", YesAnswer(R"({"rc":0,"num_cols":1,"rows":[["a"]]})")},
            {"wide", YesAnswer(wide)},
            {"wrongkey", YesAnswer(R"({"rc":0,"num_cols":1,"rows":[{"_0":"a"}]})", "SomeOtherKey")},
            {"big", YesAnswer(std::string(R"({"rc":0,"num_cols":1,"rows":[{"_0":")") + NoiseText(70000) + "\"}]}")},
            {"sparse", YesAnswer("{\"rc\":0,\"num_cols\":3,\"rows\":[" + empty_rows + ",{\"_2\":\"z\"}]}")},
            {"tall", YesAnswer("{\"rc\":0,\"num_cols\":256,\"rows\":[" + empty_rows + "]}")},
            {"garbled", "Y abc"},
            {"refused", "X Not signed in"},
            {"n", "N"},
            {"y", "Y"},
            {"yes", "Yes"},
            {"nothing", ""},
        };
        // The handler holds a pointer to the fixture, so the server must be stopped before the
        // fixture goes away, which TearDown does. An unknown case name is answered with an empty
        // body, because the map lookup creates an empty entry.
        web.server.Get("/cgi-bin/data/Query.cgi", [this](const httplib::Request& req, httplib::Response& res)
                       { res.set_content(answers[req.get_param_value("case")], "text/plain"); });
        // Posted requests: the envelope of a JSON object; the answer echoes its members.
        web.server.Post("/cgi-bin/data/Post.cgi",
                        [](const httplib::Request& req, httplib::Response& res)
                        {
                            EngUInt32 length = 0;
                            char* text = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(
                                k_key, req.body.c_str(), &length);
                            json::Object request;
                            std::string answer = "X Bad request";
                            // The null test keeps strlen off a failed unpacking. The length then
                            // fits only if the terminator was counted and no zero byte comes
                            // earlier: a text of 10 letters must have length 11. Otherwise the X
                            // answer stands, which the client takes as a refusal.
                            if (text && EngJsonReadObjectFromString(&request, text) && strlen(text) + 1 == length)
                                answer = YesAnswer(R"({"rc":0,"num_cols":2,"rows":[{"_0":")" +
                                                   request["user_name"].get<std::string>() + R"(","_1":")" +
                                                   std::to_string(request["game_type"].get<int>()) + "\"}]}");
                            EngFree(text, 0, "Post");
                            res.set_content(answer, "text/plain");
                        });
        ASSERT_TRUE(web.Start());
    }
    void TearDown() override
    {
        web.Stop();
        DebugResetForTests();
    }

    // A max of 0 does not mean unlimited: the big case is refused with it and accepted with
    // 200000.
    _DataQueryResult* Query(const char* which, EngUInt32 max = 0)
    {
        std::string query = std::string("case=") + which;
        return DataDoQueryURL(web.Url("/cgi-bin/data/Query.cgi").c_str(), query.c_str(), k_key, 0, max);
    }

    std::map<std::string, std::string> answers;
    LocalWebServer web;
};

TEST_F(DataQueryTest, AYesAnswerGivesATableOfTexts)
{
    _DataQueryResult* result = Query("table");
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(7u, result->rc);
    ASSERT_EQ(3, result->num_rows);
    ASSERT_EQ(2u, result->num_cols);
    const char* expected[3][2] = {{"Ann", "121"}, {"Bob", "95"}, {"Cy", "60"}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_STREQ(expected[i][j], result->table[i][j]);
    DataFreeQueryResult(result);

    // An answer without rows gives a null table and 0 columns, even where num_cols said 2; bare
    // shows that both members may be left out.
    for (const char* which : {"empty", "bare"})
    {
        result = Query(which);
        ASSERT_NE(nullptr, result) << which;
        EXPECT_EQ(0, result->num_rows);
        EXPECT_EQ(0u, result->num_cols);
        EXPECT_EQ(nullptr, result->table);
        DataFreeQueryResult(result);
    }
    DataFreeQueryResult(nullptr);
}

TEST_F(DataQueryTest, AMissingCellIsNoneAndTheRestIsFilled)
{
    // The second row has only _0, so cell [1,1] is a null pointer, and code that walks a table
    // must test a cell before using it as text. The log counts rows and columns from 0.
    _DataQueryResult* result = Query("gap");
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(2, result->num_rows);
    EXPECT_STREQ("b", result->table[0][1]);
    EXPECT_STREQ("c", result->table[1][0]);
    EXPECT_EQ(nullptr, result->table[1][1]);
    EXPECT_TRUE(LogHas("No data for [1,1]"));
    DataFreeQueryResult(result);

    // An empty text is a value: the cell holds the empty text.
    result = Query("blank");
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(1, result->num_rows);
    ASSERT_NE(nullptr, result->table[0][0]);
    EXPECT_STREQ("", result->table[0][0]);
    EXPECT_STREQ("b", result->table[0][1]);
    DataFreeQueryResult(result);
}

// Thousands of missing cells keep the table and log a few records and a
// count, not one record each.
TEST_F(DataQueryTest, ManyMissingCellsAreLoggedAsACount)
{
    _DataQueryResult* result = Query("sparse");
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(3001, result->num_rows);
    EXPECT_EQ(nullptr, result->table[0][0]);
    EXPECT_STREQ("z", result->table[3000][2]);
    // 3001 rows of 3 columns are 9003 cells with one filled, so 9002 are missing. Five of them get
    // a record each and the sixth record counts the other 8997.
    EXPECT_EQ(6, EngLogErrorCount()) << EngLogErrorRecords();
    EXPECT_TRUE(LogHas("No data for [0,0]"));
    EXPECT_TRUE(LogHas("No data for 8997 more cells"));
    DataFreeQueryResult(result);
}

TEST_F(DataQueryTest, RefusedAndUnusableAnswersGiveNone)
{
    // The marker of a good answer includes its space, so Y and Yes are unexpected texts. For tall,
    // 31 characters of head, 8999 of rows, 2 closing ones and the terminator make the 9033 bytes,
    // set against the 768000 cells that 3000 rows of 256 columns would take.
    struct Case
    {
        const char* which;
        const char* logged;
    } cases[] = {
        {"refused", "Not signed in"},
        {"n", "Unexpected result: [N]"},
        {"y", "Unexpected result: [Y]"},
        {"yes", "Unexpected result: [Yes]"},
        {"nothing", "No data."},
        {"number", "Internal error."},
        {"norc", "Bad data (rc)."},
        {"notarray", "json::Exception <"},
        {"notobject", "json::Exception <"},
        {"wide", "Bad data (num_cols 100000)."},
        {"wrongkey", ""},
        {"big", "The answer is longer than"},
        {"garbled", "Could not unpack the answer."},
        {"tall", "Bad data (3000 rows of 256 columns in 9033 bytes)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.which);
        // Without the reset, a text logged by an earlier case could satisfy the check for this
        // one.
        DebugResetForTests();
        EXPECT_EQ(nullptr, Query(c.which));
        EXPECT_TRUE(LogHas(c.logged)) << EngLogErrorRecords();
    }
    // A garbled envelope is refused in one record.
    DebugResetForTests();
    EXPECT_EQ(nullptr, Query("garbled"));
    EXPECT_EQ(1, EngLogErrorCount()) << EngLogErrorRecords();
    // The same long answer fits a larger max.
    _DataQueryResult* result = Query("big", 200000);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(70000u, strlen(result->table[0][0]));
    DataFreeQueryResult(result);
}

TEST_F(DataQueryTest, AJsonObjectIsPostedInTheEnvelope)
{
    json::Object request;
    EngJsonAddStringToObject(&request, "program", "Cribbage");
    EngJsonAddStringToObject(&request, "user_name", "Peg Player");
    EngJsonAddInt32ToObject(&request, "game_type", 2);
    // The Post handler answers with the name and number it unpacked, so finding them in row 0
    // proves the trip both ways; program is sent but not echoed.
    _DataQueryResult* result =
        DataDoQueryURLWithJsonObject(web.Url("/cgi-bin/data/Post.cgi").c_str(), &request, k_key, 65536);
    ASSERT_NE(nullptr, result);
    ASSERT_EQ(1, result->num_rows);
    EXPECT_STREQ("Peg Player", result->table[0][0]);
    EXPECT_STREQ("2", result->table[0][1]);
    DataFreeQueryResult(result);

    // Without an object it is a GET of the URL alone.
    LocalSilentPort refused(false);
    EXPECT_EQ(nullptr, DataDoQueryURLWithJsonObject(refused.Url("/q").c_str(), nullptr, k_key, 0));
    EXPECT_TRUE(LogHas("Could not connect."));
    EXPECT_EQ(nullptr, DataDoQueryURL(web.Url("/q").c_str(), nullptr, "", 0, 0));
    EXPECT_TRUE(LogHas("Bad parameters."));
}
} // namespace
