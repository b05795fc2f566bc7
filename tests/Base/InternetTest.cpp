/*
 * Checks EngInternetReadURL against a web server that the fixture starts for each test, with
 * routes for a short page, a page of a chosen length and a redirect. Silent ports stand in for
 * sites that refuse a connection or never answer. Each test reads into the fixture's buffers and
 * then compares the return value with the text, the length and the error text, which must agree.
 * Curl has to be initialised before the first read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngInternet.h"
#include "LocalWebServer.h"

namespace
{
bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

class InternetTest : public ::testing::Test
{
  protected:
    // As the program does once at its start.
    static void SetUpTestSuite()
    {
        // Curl is set up once per process, and another suite in the same program may have done it
        // already.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    }
    void SetUp() override
    {
        DebugResetForTests();
        web.server.Get("/ip", [](const httplib::Request&, httplib::Response& res)
                       { res.set_content("203.0.113.7", "text/plain"); });
        // The number in the address sets the length of the answer, made of the letters a to z over
        // and over.
        web.server.Get(R"(/bytes/(\d+))",
                       [](const httplib::Request& req, httplib::Response& res)
                       {
                           std::string body;
                           int n = std::stoi(req.matches[1]);
                           for (int i = 0; i < n; i++)
                               body += (char)('a' + i % 26);
                           res.set_content(body, "text/plain");
                       });
        // The target address is built when a request arrives, which is after Start.
        web.server.Get("/moved",
                       [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(web.Url("/ip")); });
        ASSERT_TRUE(web.Start());
    }
    void TearDown() override { DebugResetForTests(); }

    LocalWebServer web;
    char buffer[4096];
    char error[256];
    // No answer in these tests has this length, so a call that fails to set it is noticed.
    EngUInt32 length = 12345;
};

TEST_F(InternetTest, ReadsAPageIntoTheBufferAndClearsTheErrorText)
{
    // Old text must not survive a success, or a caller could take it for a new error.
    strcpy(error, "old");
    ASSERT_TRUE(EngInternetReadURL(web.Url("/ip").c_str(), buffer, sizeof(buffer), &length, error, sizeof(error),
                                   "Address", 5));
    EXPECT_STREQ("203.0.113.7", buffer);
    EXPECT_EQ(11u, length);
    EXPECT_STREQ("", error);

    // Redirects are followed, as the system's internet functions do.
    ASSERT_TRUE(EngInternetReadURL(web.Url("/moved").c_str(), buffer, sizeof(buffer), nullptr, nullptr, 0, nullptr, 5));
    EXPECT_STREQ("203.0.113.7", buffer);
}

TEST_F(InternetTest, AnAnswerMustLeaveRoomForTheTerminator)
{
    // The answer must be shorter than the buffer: 63 bytes and the terminator fill 64, while 64
    // bytes would need 65.
    struct Case
    {
        int answer;
        EngUInt32 buffer_size;
        bool ok;
    } cases[] = {
        {63, 64, true},     // fits with its terminator
        {64, 64, false},    // one byte too many
        {100, 64, false},   // available at once, larger than the buffer
        {2000, 4096, true}, // many pieces
        {5000, 4096, false}, {0, 16, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        DebugResetForTests();
        std::string url = web.Url("/bytes/" + std::to_string(c.answer));
        bool ok = EngInternetReadURL(url.c_str(), buffer, c.buffer_size, &length, error, sizeof(error), "Version", 5);
        EXPECT_EQ(c.ok, ok);
        if (ok)
        {
            EXPECT_EQ((EngUInt32)c.answer, length);
            // strlen finds the same length only if the terminator stands right after the last
            // byte.
            EXPECT_EQ((size_t)c.answer, strlen(buffer));
        }
        else
        {
            // A cut answer is a failure, never a shortened success.
            EXPECT_TRUE(LogHas("Warning: Buffer too small to read all data."));
            EXPECT_STREQ("Version - Problem communicating with internet site", error);
            EXPECT_LT(length, c.buffer_size);
        }
    }
}

TEST_F(InternetTest, FailuresExplainThemselvesInTheErrorText)
{
    // With false the port refuses the connection at once; with true it accepts and stays silent.
    LocalSilentPort refused(false);
    EXPECT_FALSE(EngInternetReadURL(refused.Url("/ip").c_str(), buffer, sizeof(buffer), &length, error, sizeof(error),
                                    "Lobby", 2));
    EXPECT_STREQ("Lobby - Problem connecting to internet site", error);
    EXPECT_TRUE(LogHas("( InternetOpenUrlA )    Error code: "));

    // A server that takes the connection and never answers: the time-out ends it.
    LocalSilentPort silent(true);
    EXPECT_FALSE(EngInternetReadURL(silent.Url("/ip").c_str(), buffer, sizeof(buffer), &length, error, sizeof(error),
                                    nullptr, 1));
    EXPECT_STREQ("Problem connecting to internet site", error);

    // A null name leaves out the "name - " part of the message. A null address and an empty one
    // are reported alike.
    EXPECT_FALSE(EngInternetReadURL("", buffer, sizeof(buffer), &length, error, sizeof(error), nullptr, 5));
    EXPECT_STREQ("No URL specified", error);
    EXPECT_FALSE(EngInternetReadURL(nullptr, buffer, sizeof(buffer), &length, error, sizeof(error), "Check", 5));
    EXPECT_STREQ("Check - No URL specified", error);
    EXPECT_FALSE(EngInternetReadURL(web.Url("/ip").c_str(), nullptr, 10, &length, error, sizeof(error), "X", 5));
    EXPECT_STREQ("X - Internal Error", error);

    // The error text never runs past its buffer.
    char tiny[8];
    // Eight bytes hold the first 7 characters of "Prefix - Problem..." and the terminator, so the
    // text is cut after the space.
    EXPECT_FALSE(
        EngInternetReadURL(refused.Url("/").c_str(), buffer, sizeof(buffer), &length, tiny, sizeof(tiny), "Prefix", 2));
    EXPECT_STREQ("Prefix ", tiny);
}
} // namespace
