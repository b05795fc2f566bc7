// The web service program: where it listens, its address form and its limits.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "ToolServer.h"

namespace
{
// Runs the web service program through ToolServer and puts plain HTTP requests to it, checking
// answer text, status codes and exit codes. Get opens a new client for each request, so no
// connection carries over between them. When no response comes back it yields "<no answer>" and a
// status of -1, so a dead server fails the comparison with readable text instead of reading an
// empty result.
std::string Get(int port, const std::string& path, int* status = nullptr)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60);
    client.set_read_timeout(60);
    auto result = client.Get(path.c_str());
    if (status) *status = result ? result->status : -1;
    return result ? result->body : std::string("<no answer>");
}

const char* const k_ip_form = "/cgi-bin/common/GetIPAddress.cgi";
} // namespace

TEST(WebService, AnswersTheCallersAddressOrTheAnswerATestSets)
{
    ToolServer seen, fixed;
    ASSERT_TRUE(seen.Start("cribbage-webservice", {"--port", "0"})) << seen.Error();
    // Port 0 lets the system pick a free port, so the number has to come from the started program.
    EXPECT_NE(seen.ReadyLine().find("127.0.0.1:"), std::string::npos);
    EXPECT_EQ(Get(seen.Port(), k_ip_form), "127.0.0.1");
    int status = 0;
    Get(seen.Port(), "/cgi-bin/common/NoSuchForm.cgi", &status);
    EXPECT_EQ(status, 404);

    ASSERT_TRUE(fixed.Start("cribbage-webservice", {"--ip-answer", "<b>1.2</b>"})) << fixed.Error();
    // The markup must come back unescaped, byte for byte.
    EXPECT_EQ(Get(fixed.Port(), k_ip_form), "<b>1.2</b>");
    EXPECT_EQ(seen.Stop(), 0);
    EXPECT_EQ(fixed.Stop(), 0);
}

TEST(WebService, ReadsTheAnswerFileAtEveryRequest)
{
    std::string path = ::testing::TempDir() + "webservice_ip_answer_" + std::to_string(getpid()) + ".txt";
    // The ASSERT inside leaves only this lambda, not the test.
    auto write = [&](const std::string& text)
    {
        // "wb" empties the file first, so the 7 bytes of the second text leave nothing of the 12
        // before.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    };
    ToolServer server;
    // The answer file does not exist yet: the start must not depend on it.
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--ip-answer-file", path})) << server.Error();
    write("203.0.113.7\n");
    EXPECT_EQ(Get(server.Port(), k_ip_form), "203.0.113.7\n");
    write("1.2.3.4");
    EXPECT_EQ(Get(server.Port(), k_ip_form), "1.2.3.4");
    // With the file gone, an answer kept from an earlier request would show as something other
    // than 500.
    remove(path.c_str());
    int status = 0;
    Get(server.Port(), k_ip_form, &status);
    EXPECT_EQ(status, 500);
}

TEST(WebService, EndsAfterItsRequestLimitAndRefusesBadOptions)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--max-requests", "2", "--seconds", "60"})) << server.Error();
    EXPECT_EQ(Get(server.Port(), k_ip_form), "127.0.0.1");
    EXPECT_EQ(Get(server.Port(), k_ip_form), "127.0.0.1");
    EXPECT_EQ(server.WaitForExit(60000), 0);

    ToolServer timed;
    ASSERT_TRUE(timed.Start("cribbage-webservice", {"--seconds", "1"})) << timed.Error();
    EXPECT_EQ(timed.WaitForExit(60000), 0);

    // In turn: an unknown option, a port above 65535, a missing value and a value that is no
    // number.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--no-such-option", "1"}, {"--port", "70000"}, {"--port"}, {"--max-requests", "x"}})
    {
        ToolServer bad;
        EXPECT_FALSE(bad.Start("cribbage-webservice", args)) << args[0];
    }
}
