/*
 * Runs CurlInterface against a web server inside the test process and against local ports that
 * refuse or stay silent, so no outside network is needed. The fixture sets curl up once for the
 * suite and gives each test an empty debug log, a temporary directory and a server with fixed
 * routes. The tests judge a transfer by its return value, by the data or file it leaves and by the
 * text in the debug log. The log is shared by the whole process, so it is reset where an earlier
 * message could satisfy a later check. The test that shuts curl down must set it up again for
 * those that follow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "FileSizeLimit.h"
#include "LocalWebServer.h"
#include "ReplaceTemporary.h"

namespace
{
// Searches every message since the last DebugResetForTests for a part of its text, so it cannot
// tell which call wrote the message.
bool LogHas(const char* text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (strstr(DebugGetMessage(i), text)) return true;
    return false;
}

// A file that cannot be opened reads as an empty string, so comparing with expected non-empty
// contents also catches a missing file.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces what the file held. The stream closes at the end of the function, so the contents are
// written out before the next step reads them.
void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// The letters repeat every 26 bytes, so Letters(28) ends in "zab". A body with a piece lost or out
// of place then mostly differs, which a single repeated letter would not show.
std::string Letters(int n)
{
    std::string body;
    for (int i = 0; i < n; i++)
        body += (char)('a' + i % 26);
    return body;
}

class CurlInterfaceTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { CurlInterface_InitCurl(); }
    static void TearDownTestSuite() { CurlInterface_CleanupCurl(); }

    void SetUp() override
    {
        // Messages of an earlier test must not satisfy LogHas in this one.
        DebugResetForTests();
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char dir_template[] = "/tmp/crib_curl_XXXXXX";
        dir = mkdtemp(dir_template);
        httplib::Server& s = web.server;
        // The target includes the query, so the answer shows exactly what was requested.
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res)
              { res.set_content("GET " + req.target, "text/plain"); });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res)
               { res.set_content("POST " + req.target + " " + req.body, "text/plain"); });
        s.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res)
              { res.set_content(Letters(std::stoi(req.matches[1])), "text/plain"); });
        s.Get(R"(/stream/(\d+))",
              [](const httplib::Request& req, httplib::Response& res)
              {
                  // Sent in chunks, with no length announced beforehand.
                  size_t total = std::stoul(req.matches[1]);
                  res.set_chunked_content_provider("application/octet-stream",
                                                   [total](size_t offset, httplib::DataSink& sink)
                                                   {
                                                       // The offset counts the bytes sent so far. For a
                                                       // total of 3000000 there are 732 parts of 4096 bytes
                                                       // and a last one of 1728.
                                                       if (offset >= total)
                                                       {
                                                           sink.done();
                                                           return true;
                                                       }
                                                       std::string part(std::min<size_t>(4096, total - offset), 's');
                                                       return sink.write(part.data(), part.size());
                                                   });
              });
        // The digit is the number of line feeds placed before "text".
        s.Get(R"(/feeds/(\d))", [](const httplib::Request& req, httplib::Response& res)
              { res.set_content(std::string(std::stoi(req.matches[1]), '\n') + "text", "text/plain"); });
        s.Get("/cut",
              [](const httplib::Request&, httplib::Response& res)
              {
                  // Announces 100000 bytes, sends part of them and drops the connection.
                  res.set_content_provider(100000, "application/octet-stream",
                                           [](size_t offset, size_t, httplib::DataSink& sink)
                                           {
                                               // The first call, at offset 0, sends 5000 bytes. The
                                               // next comes with offset 5000, and returning false
                                               // breaks off the answer with 95000 bytes still owed.
                                               if (offset >= 5000) return false;
                                               std::string part(5000, 'x');
                                               sink.write(part.data(), part.size());
                                               return true;
                                           });
              });
        // Confirms with the number of bytes that really arrived, which UploadToUrl compares with
        // what it sent.
        s.Post("/upload",
               [](const httplib::Request& req, httplib::Response& res)
               {
                   EXPECT_EQ("text/xml", req.get_header_value("Content-Type"));
                   res.set_content("Y " + std::to_string(req.body.size()), "text/plain");
               });
        // Accepts the request but confirms zero bytes, whatever was sent.
        s.Post("/upload/none",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("Y 0", "text/plain"); });
        s.Post("/upload/refused",
               [](const httplib::Request&, httplib::Response& res) { res.set_content("N quota", "text/plain"); });
        // Started once the routes are in place. If it fails, the fatal assertion in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(web.Start());
    }
    void TearDown() override
    {
        // The server stops first, so that no handler is still at work while the log is reset and
        // the directory removed.
        web.Stop();
        DebugResetForTests();
        std::string command = "rm -rf " + dir;
        ASSERT_EQ(0, system(command.c_str()));
    }

    LocalWebServer web;
    std::string dir;
};

// Covers where each part of a request goes: the query after "?" in the URL, the POST body
// separately, and the answer into memory as terminated text.
TEST_F(CurlInterfaceTest, GetAndPostIntoMemory)
{
    CurlInterface ci("Test", 0);
    ASSERT_TRUE(ci.DownloadFromUrl(web.Url("/echo").c_str(), "a=1&b=two", 4096, 1, 5, nullptr));
    EXPECT_STREQ("GET /echo?a=1&b=two", ci.GetDownloadedData());
    // The size leaves out the terminating zero.
    EXPECT_EQ(strlen("GET /echo?a=1&b=two"), ci.GetDownloadedDataSize());

    // Without a query the URL goes out unchanged, without "?".
    ASSERT_TRUE(ci.DownloadFromUrl(web.Url("/echo").c_str(), nullptr, 4096, 1, 5, nullptr));
    EXPECT_STREQ("GET /echo", ci.GetDownloadedData());

    const char body[] = "payload=Xy-_.z";
    // Neither 0 nor 1, so the check below shows that the call itself writes the flag.
    char exiting = 7;
    ASSERT_TRUE(ci.DownloadFromUrlWithPost(web.Url("/echo").c_str(), "k=1", 4096, body, strlen(body), 1, 5, &exiting));
    EXPECT_STREQ("POST /echo?k=1 payload=Xy-_.z", ci.GetDownloadedData());
    EXPECT_EQ(0, exiting);

    ci.Exit();
    // Exit drops the answer. Asking for it afterwards gives null and logs a message.
    EXPECT_EQ(nullptr, ci.GetDownloadedData());
    EXPECT_TRUE(LogHas("No Data"));
}

// The fourth value of each call to DownloadFromUrl switches the stripping: with 1, three feeds
// leave one, and with 0 both of two feeds stay.
TEST_F(CurlInterfaceTest, TextAnswersLoseUpToTwoLeadingLineFeeds)
{
    struct Case
    {
        int feeds;
        char text;
        const char* answer;
    } cases[] = {
        {0, 1, "text"}, {1, 1, "text"}, {2, 1, "text"}, {3, 1, "\ntext"}, {2, 0, "\n\ntext"},
    };
    // An object may be made without a name.
    CurlInterface ci(nullptr, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.feeds);
        std::string url = web.Url("/feeds/" + std::to_string(c.feeds));
        ASSERT_TRUE(ci.DownloadFromUrl(url.c_str(), nullptr, 100, c.text, 5, nullptr));
        EXPECT_STREQ(c.answer, ci.GetDownloadedData());
        // The size is that of the stripped text: two feeds and "text" arrive as 6 bytes and count
        // as 4.
        EXPECT_EQ(strlen(c.answer), ci.GetDownloadedDataSize());
    }
}

// In memory the answer must be shorter than the max: 99 bytes pass with a max of 100, and exactly
// 100 fail. The cases around 150000 repeat this with answers too long for curl to deliver in one
// piece.
TEST_F(CurlInterfaceTest, AnAnswerLongerThanTheMaxFails)
{
    struct Case
    {
        int answer;
        EngUInt32 max;
        bool ok;
    } cases[] = {
        {99, 100, true}, {100, 100, false}, {500, 100, false}, {200000, 150000, false}, {149999, 150000, true},
    };
    CurlInterface ci("Big", 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // Otherwise the message of a case that failed earlier would satisfy the check in this one.
        DebugResetForTests();
        std::string url = web.Url("/bytes/" + std::to_string(c.answer));
        EXPECT_EQ(c.ok, ci.DownloadFromUrl(url.c_str(), nullptr, c.max, 0, 5, nullptr));
        if (c.ok)
        {
            EXPECT_EQ((EngUInt32)c.answer, ci.GetDownloadedDataSize());
            EXPECT_EQ(Letters(c.answer), ci.GetDownloadedData());
        }
        else
        {
            // A cut answer is not handed out as if it were whole.
            EXPECT_TRUE(LogHas("The answer is longer than"));
            // The same object serves all the cases, so after the 99 bytes of the first, null here
            // also shows that the earlier answer is gone.
            EXPECT_EQ(nullptr, ci.GetDownloadedData());
            EXPECT_EQ(0u, ci.GetDownloadedDataSize());
        }
    }
}

TEST_F(CurlInterfaceTest, RefusedAndSilentServersFail)
{
    CurlInterface ci("Fail", 0);
    // With false, connecting to the port fails; with true, as used below, the connection is made
    // but no answer comes.
    LocalSilentPort refused(false);
    EXPECT_FALSE(ci.DownloadFromUrl(refused.Url("/").c_str(), nullptr, 100, 1, 5, nullptr));
    EXPECT_TRUE(LogHas("Could not connect."));

    DebugResetForTests();
    LocalSilentPort silent(true);
    // The time-out of 1 is what ends this call, as the server sends nothing.
    EXPECT_FALSE(ci.DownloadFromUrl(silent.Url("/").c_str(), nullptr, 100, 1, 1, nullptr));
    char expected[64];
    // Built from curl's own constant, so the test does not depend on the number behind it.
    snprintf(expected, sizeof(expected), "Problem ( from: 10  error: %d", (int)CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(LogHas(expected));

    DebugResetForTests();
    // An empty URL and a max of zero are both refused as bad parameters, even though the server
    // behind the second is running.
    EXPECT_FALSE(ci.DownloadFromUrl("", nullptr, 100, 1, 1, nullptr));
    EXPECT_FALSE(ci.DownloadFromUrl(web.Url("/echo").c_str(), nullptr, 0, 1, 1, nullptr));
    EXPECT_TRUE(LogHas("Parameters error."));
}

// One thread waits in a transfer that would get no answer while this one asks it to end. The long
// time-out of 30 leaves room for the request to arrive first.
TEST_F(CurlInterfaceTest, AnEndAskedForByAnotherThreadStopsTheTransfer)
{
    LocalSilentPort silent(true);
    CurlInterface ci("Wait", 1);
    bool result = true;
    char exiting = 0;
    std::thread worker([&] { result = ci.DownloadFromUrl(silent.Url("/").c_str(), nullptr, 100, 1, 30, &exiting); });
    // The end must be asked for during the transfer. Without this wait it could come before the
    // worker has even connected.
    ASSERT_TRUE(silent.WaitForConnection(60000));
    EXPECT_TRUE(ci.ExitWithWait());
    // The worker writes result and exiting, so they are read only after the join.
    worker.join();
    EXPECT_FALSE(result);
    // Tells a transfer that was stopped on request from one that failed by itself; the return
    // value is false for both.
    EXPECT_EQ(1, exiting);
    EXPECT_TRUE(LogHas("Done as exiting."));

    // The object serves the next request.
    ASSERT_TRUE(ci.DownloadFromUrl(web.Url("/echo").c_str(), nullptr, 100, 1, 5, nullptr));
    EXPECT_STREQ("GET /echo", ci.GetDownloadedData());
}

// The target must hold either the whole new contents or the untouched old ones. Each failure is
// checked three ways: the return value, the old contents and the absence of a temporary file.
TEST_F(CurlInterfaceTest, DownloadIntoAFileReplacesTheOldOneOnlyWhenWhole)
{
    std::string path = dir + "/Deck.dat";
    CurlInterface ci("File", 0);
    ASSERT_TRUE(ci.DownloadFromUrlToFile(web.Url("/bytes/3000").c_str(), nullptr, 5000, 0, path.c_str(), 5, nullptr));
    EXPECT_EQ(Letters(3000), ReadWholeFile(path));

    WriteWholeFile(path, "old contents");
    ASSERT_TRUE(ci.DownloadFromUrlToFile(web.Url("/echo").c_str(), "q=1", 5000, 0, path.c_str(), 5, nullptr));
    EXPECT_EQ("GET /echo?q=1", ReadWholeFile(path));

    // Interrupted, refused, an error page: the old file stays as it was and
    // nothing else is left behind.
    LocalSilentPort refused(false);
    // Three different failures: a body that breaks off, no connection at all, and a complete
    // answer that is an error page. The max of 200000 lies above the 100000 bytes announced by
    // /cut, so the limit is not what fails it.
    const std::string failing[] = {web.Url("/cut"), refused.Url("/"), web.Url("/no/such/page")};
    for (const std::string& url : failing)
    {
        SCOPED_TRACE(url);
        // Written anew on each pass, so that a file damaged by one failure does not blur the
        // result of the next.
        WriteWholeFile(path, "old contents");
        EXPECT_FALSE(ci.DownloadFromUrlToFile(url.c_str(), nullptr, 200000, 0, path.c_str(), 5, nullptr));
        EXPECT_EQ("old contents", ReadWholeFile(path));
        EXPECT_FALSE(HasReplaceTemporary(path));
    }

    // A disk that fills up while the file is written: the old file stays.
    WriteWholeFile(path, "old contents");
    std::string url = web.Url("/bytes/3000");
    // The limit of 300 bytes is far below the 3000 of the download, so writing fails part way. The
    // function passed in returns 1 for success, and the expected 0 means that the download
    // reported its failure.
    int code = RunWithFileSizeLimit(
        300,
        [&]
        {
            CurlInterface child("File", 0);
            return child.DownloadFromUrlToFile(url.c_str(), nullptr, 5000, 0, path.c_str(), 5, nullptr) ? 1 : 0;
        });
    EXPECT_EQ(0, code);
    EXPECT_EQ("old contents", ReadWholeFile(path));
    EXPECT_FALSE(HasReplaceTemporary(path));

    // Without an old file a failure leaves no file.
    unlink(path.c_str());
    EXPECT_FALSE(ci.DownloadFromUrlToFile(web.Url("/cut").c_str(), nullptr, 200000, 0, path.c_str(), 5, nullptr));
    struct stat info;
    // stat fails when the file does not exist, which is the wanted outcome.
    EXPECT_NE(0, stat(path.c_str(), &info));
}

// For a file the count is inclusive, unlike the max of a download into memory: 3000 bytes pass
// with a count of 3000, and 3001 are refused.
TEST_F(CurlInterfaceTest, DownloadIntoAFileStopsAtItsByteCount)
{
    std::string path = dir + "/Avatar.jpg";
    CurlInterface ci("File", 0);
    // Exactly the count is allowed.
    ASSERT_TRUE(ci.DownloadFromUrlToFile(web.Url("/bytes/3000").c_str(), nullptr, 3000, 0, path.c_str(), 5, nullptr));
    EXPECT_EQ(3000u, ReadWholeFile(path).size());
    // Beyond it, whether the length is announced or only streamed: refused,
    // the old file kept and nothing of the new one left behind.
    for (const char* route : {"/bytes/3001", "/stream/3000000"})
    {
        SCOPED_TRACE(route);
        DebugResetForTests();
        WriteWholeFile(path, "old");
        EXPECT_FALSE(ci.DownloadFromUrlToFile(web.Url(route).c_str(), nullptr, 3000, 0, path.c_str(), 5, nullptr));
        EXPECT_TRUE(LogHas("The download is longer than 3000 bytes."));
        EXPECT_EQ("old", ReadWholeFile(path));
        EXPECT_FALSE(HasReplaceTemporary(path));
    }
    // A count of zero is refused as a parameter error and does not mean unlimited.
    EXPECT_FALSE(ci.DownloadFromUrlToFile(web.Url("/bytes/1").c_str(), nullptr, 0, 0, path.c_str(), 5, nullptr));
    EXPECT_TRUE(LogHas("Parameters error."));
}

// Checks first that file URLs fail for memory, file and upload transfers alike, and then that
// requests fail while curl is not set up.
TEST_F(CurlInterfaceTest, TransfersSpeakOnlyHttpAndNeedTheLibrarySetUp)
{
    // A local file is no web address: not read, not written, not copied.
    std::string secret = dir + "/secret.txt";
    WriteWholeFile(secret, "local");
    std::string secret_url = "file://" + secret;
    std::string copy = dir + "/copy.txt";
    std::string written = dir + "/written.txt";
    CurlInterface ci("Web", 0);
    EXPECT_FALSE(ci.DownloadFromUrl(secret_url.c_str(), nullptr, 100, 1, 5, nullptr));
    EXPECT_FALSE(ci.DownloadFromUrlToFile(secret_url.c_str(), nullptr, 100, 0, copy.c_str(), 5, nullptr));
    EXPECT_FALSE(ci.UploadToUrl(("file://" + written).c_str(), "data", 4, 5, nullptr));
    struct stat info;
    // Neither the download target nor the upload target may have been created.
    EXPECT_NE(0, stat(copy.c_str(), &info));
    EXPECT_NE(0, stat(written.c_str(), &info));
    // A bare handle refuses the file URL as well, so the restriction is already set on the handle
    // and does not rest on the checks of the transfer methods.
    CURL* bare = CurlInterface_CallCurlEasyInit();
    ASSERT_NE(nullptr, bare);
    curl_easy_setopt(bare, CURLOPT_URL, secret_url.c_str());
    EXPECT_EQ(CURLE_UNSUPPORTED_PROTOCOL, curl_easy_perform(bare));
    // Easy handles have to be released before the library's global cleanup below.
    curl_easy_cleanup(bare);

    // The application sets the library up once; a request never does it itself.
    CurlInterface_CleanupCurl();
    DebugResetForTests();
    EXPECT_FALSE(ci.DownloadFromUrl(web.Url("/echo").c_str(), nullptr, 100, 1, 5, nullptr));
    EXPECT_TRUE(LogHas("Curl is not setup."));
    // The failed request must not have set curl up behind the application's back.
    EXPECT_FALSE(CurlInterface_IsCurlInitialised());
    // Needed by the tests that follow and by the suite's own cleanup, which expect curl to be set
    // up.
    ASSERT_TRUE(CurlInterface_InitCurl());
    EXPECT_TRUE(ci.DownloadFromUrl(web.Url("/echo").c_str(), nullptr, 100, 1, 5, nullptr));
}

// An upload succeeds when the answer is "Y" with the count of bytes sent, here "Y 70000". A count
// of zero and an answer starting with "N" are failures with different messages, and the second
// quotes the server's text.
TEST_F(CurlInterfaceTest, UploadsNeedTheServersConfirmationOfTheByteCount)
{
    std::string data(70000, 'u');
    CurlInterface ci("Up", 1);
    EXPECT_TRUE(ci.UploadToUrl(web.Url("/upload").c_str(), data.data(), data.size(), 5, nullptr));
    EXPECT_TRUE(LogHas("CI_DUTF: Uploaded ok."));

    EXPECT_FALSE(ci.UploadToUrl(web.Url("/upload/none").c_str(), data.data(), data.size(), 5, nullptr));
    EXPECT_TRUE(LogHas("Nothing uploaded."));
    EXPECT_FALSE(ci.UploadToUrl(web.Url("/upload/refused").c_str(), data.data(), data.size(), 5, nullptr));
    EXPECT_TRUE(LogHas("Problem: [N quota]."));

    // A server that never answers is given up after the response time-out.
    LocalSilentPort silent(true);
    EXPECT_FALSE(ci.UploadToUrl(silent.Url("/upload").c_str(), "1", 1, 1, nullptr));
    // Null data with a length of 10 is refused as bad parameters.
    EXPECT_FALSE(ci.UploadToUrl(web.Url("/upload").c_str(), nullptr, 10, 5, nullptr));
    EXPECT_TRUE(LogHas("Bad parameters."));
}
} // namespace
