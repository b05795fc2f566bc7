// The web service's writers take their turns in the process, in the order
// they asked, so that none of its workers sleeps in SQLite's back-off; a
// writer of another program holding the lock is still waited for, and the
// service says so.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ToolServer.h"
#include "WebServiceCodec.h"
#include "WebServiceWriters.h"

namespace
{
using std::chrono::milliseconds;

// Waits until count writers wait for their turn; false after a minute.
bool WaitUntilWaiting(WebServiceWriterTurns& turns, unsigned count)
{
    for (int i = 0; i < 60000 && turns.Waiting() < count; i++)
        std::this_thread::sleep_for(milliseconds(1));
    return turns.Waiting() == count;
}

const char* const k_busy_line = "records.db is locked by another connection";
} // namespace

TEST(WebServiceWriterTurns, TurnsComeInTheOrderAskedAndAPlaceGivenUpIsPassedOver)
{
    WebServiceWriterTurns turns;
    ASSERT_TRUE(turns.Take(milliseconds(0)));
    // Eight writers, each asking once the one before it waits; one of them
    // gives up its place before its turn comes.
    std::mutex lock;
    std::vector<int> order;
    std::vector<std::thread> writers;
    std::atomic<bool> gave_up{false};
    for (int i = 0; i < 8; i++)
    {
        if (i == 4)
        {
            // Its patience ends while the first turn is still held.
            gave_up = !turns.Take(milliseconds(1));
            continue;
        }
        writers.emplace_back(
            [&, i]
            {
                if (!turns.Take(milliseconds(60000))) return;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    order.push_back(i);
                }
                turns.Give();
            });
        ASSERT_TRUE(WaitUntilWaiting(turns, (unsigned)writers.size())) << i;
    }
    EXPECT_TRUE(gave_up);
    turns.Give();
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(turns.Waiting(), 0u);
    // Every turn given back: the next is taken at once.
    EXPECT_TRUE(turns.Take(milliseconds(0)));
    turns.Give();
}

// Sixteen clients change their countries at once, each form a write: every
// one is answered as done, and no worker waited in SQLite's busy handler
// (the service says on its error stream whenever one does). Then a program
// beside the service holds the write lock: the service waits for it, says
// so, and answers that the records could not be written.
TEST(WebServiceWriterTurns, ManyWritersAtOnceAreAllServedWithoutSQLitesBackOff)
{
    char pattern[] = "/tmp/cribbage-writers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ToolServer server;
    server.CaptureErrors(true);
    // Its sixteen writers sign up from one address at once: past an
    // address's bound and its network's share of the minute.
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder, "--seconds", "600", "--registrations-per-address", "0",
                                             "--registrations-per-minute", "0"}))
        << server.Error();
    const int clients = 16, forms = 25;
    auto name = [](int i) { return "Writer" + std::to_string(i); };
    auto credential = [](int i) { return "G_" + std::to_string(200000 + i); };
    auto update = [&](httplib::Client& client, int i, const char* country)
    {
        std::string envelope;
        EXPECT_TRUE(webcodec::Seal("KTX_WORLF_58", "_UN_:" + name(i) + "_CC_:" + country + "_#_" + std::string(1, '\0'),
                                   &envelope));
        auto result =
            client.Get(("/cgi-bin/network/UpdateDetailsIG.cgi?b=" + envelope + "&ph=" + credential(i)).c_str());
        return result ? result->body : "<no answer>";
    };
    {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(60);
        for (int i = 0; i < clients; i++)
        {
            auto result =
                client.Get(("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + webcodec::Base64UrlEncode(name(i)) +
                            "&fb=" + webcodec::Base64UrlEncode(credential(i)) +
                            "&em=" + webcodec::Base64UrlEncode(name(i) + "@example.org") + "&cc=GB")
                               .c_str());
            ASSERT_TRUE(result && result->body == "Y") << i;
        }
    }
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; i++)
        threads.emplace_back(
            [&, i]
            {
                httplib::Client client("127.0.0.1", server.Port());
                client.set_keep_alive(true);
                client.set_read_timeout(60);
                for (int n = 0; n < forms; n++)
                    if (update(client, i, n % 2 ? "DE" : "FR") == "Y ") done++;
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(done, clients * forms);

    // Another program's write lock, held until the service's form gives up.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder + "/records.db").c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(60);
        EXPECT_EQ(update(client, 0, "GB"), "X NODB");
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(server.Stop(), 0);
    const std::string& output = server.Output();
    const size_t first = output.find(k_busy_line);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(k_busy_line, first + 1), std::string::npos) << "a worker waited in SQLite's back-off:\n"
                                                                      << output;
    EXPECT_NE(output.find("stayed locked by another connection"), std::string::npos) << output;
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}
