// The web service under hostile clients: bodies that grow past the cap as they
// are read or inflated, heads that never end, clients that trickle a byte now
// and then or connect and send nothing, and a second service on its port; and
// its front under load: forms held up on their records, a full queue of
// forms, many large bodies at once, more connections than it has descriptors
// for, and many short connections one after another.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>
#include <dirent.h>
#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackConnect.h"
#include "ScopedEnv.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"

namespace
{
const char* const k_form = "/cgi-bin/network/UpdateStatsIG.cgi";
// Starts a program with other descriptor limits.
const char* const k_prlimit = "/usr/bin/prlimit";

// True when the service has closed the connection (or answered on it).
bool Closed(int sock)
{
    pollfd entry{sock, POLLIN, 0};
    return poll(&entry, 1, 0) != 0;
}

// The sockets the service holds open, listening one included.
int OpenSockets(pid_t pid)
{
    DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!folder) return -1;
    int count = 0;
    char target[64];
    while (dirent* entry = readdir(folder))
    {
        const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
        if (length > 0 && std::string(target, (size_t)length).compare(0, 7, "socket:") == 0) count++;
    }
    closedir(folder);
    return count;
}

// Waits (a generous while) until the service holds at least count sockets.
bool WaitForSockets(pid_t pid, int count)
{
    for (int i = 0; i < 600; i++)
    {
        if (OpenSockets(pid) >= count) return true;
        usleep(100 * 1000);
    }
    return false;
}

// Sends the head, then the body piece by piece for as long as the service
// reads it, and answers the status line the service sends back ("" when none).
std::string Send(int port, const std::string& head, const std::function<bool(std::string*)>& next_piece)
{
    const int sock = LoopbackConnect(port);
    if (sock < 0) return "";
    std::string pending = head, answer;
    bool sending = true;
    for (;;)
    {
        if (sending && pending.empty() && !next_piece(&pending)) sending = false;
        pollfd entry{sock, (short)(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (poll(&entry, 1, 60000) <= 0) break;
        if (entry.revents & (POLLIN | POLLHUP | POLLERR))
        {
            char bytes[4096];
            const ssize_t got = recv(sock, bytes, sizeof(bytes), 0);
            if (got <= 0) break;
            answer.append(bytes, (size_t)got);
            if (answer.find("\r\n") != std::string::npos) break;
            continue;
        }
        const ssize_t sent = send(sock, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            sending = false;
        else
            pending.erase(0, (size_t)sent);
    }
    close(sock);
    return answer.substr(0, answer.find("\r\n"));
}

// The status code of an answer's status line ("HTTP/1.1 413 ..."), or 0.
int StatusCode(const std::string& line)
{
    return line.compare(0, 9, "HTTP/1.1 ") == 0 ? atoi(line.c_str() + 9) : 0;
}

// An ordinary form, timed: its answer and the seconds it took.
std::pair<std::string, double> TimedAsk(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60);
    client.set_read_timeout(60);
    const auto start = std::chrono::steady_clock::now();
    auto answer = client.Get("/cgi-bin/common/GetIPAddress.cgi");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {answer ? answer->body : std::string("<no answer>"), seconds};
}

// Sends a GET on a new connection from the address given and leaves its
// answer to be read; -1 when the connection failed.
int AskWithoutWaiting(int port, const std::string& target, const char* from = "127.0.0.1")
{
    const int sock = LoopbackConnect(port, from);
    const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (sock >= 0 && send(sock, head.data(), head.size(), MSG_NOSIGNAL) == (ssize_t)head.size()) return sock;
    if (sock >= 0) close(sock);
    return -1;
}

// A whole answer on the socket (head and a body of its Content-Length), read
// within timeout_ms: "" when the connection ended first ("<none>" when nothing
// came in time).
std::string ReadAnswer(int sock, int timeout_ms = 60000)
{
    std::string answer;
    for (;;)
    {
        const size_t head_end = answer.find("\r\n\r\n");
        if (head_end != std::string::npos)
        {
            const size_t length = answer.find("Content-Length: ");
            const size_t body = length == std::string::npos ? 0 : (size_t)atol(answer.c_str() + length + 16);
            if (answer.size() >= head_end + 4 + body) return answer;
        }
        pollfd entry{sock, POLLIN, 0};
        if (poll(&entry, 1, timeout_ms) <= 0) return "<none>";
        char bytes[4096];
        const ssize_t got = recv(sock, bytes, sizeof(bytes), 0);
        if (got <= 0) return answer.find("\r\n\r\n") == std::string::npos ? "" : answer;
        answer.append(bytes, (size_t)got);
    }
}

// An answer's body.
std::string BodyOf(const std::string& answer)
{
    const size_t head_end = answer.find("\r\n\r\n");
    return head_end == std::string::npos ? "" : answer.substr(head_end + 4);
}

// A new social account's sign-up, a form that writes to the records.
std::string SignUp(const std::string& name)
{
    return "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + webcodec::Base64UrlEncode(name) +
           "&fb=" + webcodec::Base64UrlEncode("G_" + std::to_string(std::hash<std::string>()(name) % 900000 + 100000)) +
           "&em=" + webcodec::Base64UrlEncode(name + "@example.org") + "&cc=GB";
}

// Another program holding the service's records for writing (a keeper's
// tool, a backup), until Release: every form that writes waits for it.
class RecordsHeld
{
  public:
    explicit RecordsHeld(const std::string& folder)
    {
        if (sqlite3_open((folder + "/records.db").c_str(), &m_db) == SQLITE_OK)
        {
            sqlite3_busy_timeout(m_db, 60000);
            m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~RecordsHeld() { Release(); }
    bool Held() const { return m_held; }
    void Release()
    {
        if (m_held) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
        sqlite3_close(m_db);
        m_db = nullptr;
    }

  private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// A temporary data folder, removed with the test.
struct DataFolder
{
    DataFolder()
    {
        char pattern[] = "/tmp/cribbage-webfront-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~DataFolder()
    {
        if (!path.empty()) (void)!system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

// Nine ordinary forms one after another: whether each was answered as it
// should be, and the median of their times. The median holds what a player
// meets beside the other clients, while a stall or two of a busy machine
// moves it nowhere.
const int k_timed_asks = 9;
std::pair<bool, double> MedianAsk(int port)
{
    std::vector<double> seconds;
    bool answered = true;
    for (int i = 0; i < k_timed_asks; i++)
    {
        const auto asked = TimedAsk(port);
        answered = answered && asked.first == "127.0.0.1";
        seconds.push_back(asked.second);
    }
    std::sort(seconds.begin(), seconds.end());
    return {answered, seconds[seconds.size() / 2]};
}

// A gzip stream that inflates to size zero bytes, made a piece at a time.
std::string GzipOfZeros(size_t size)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[65536];
    for (size_t fed = 0; fed <= size; fed += zeros.size())
    {
        const bool last = fed + zeros.size() > size;
        stream.next_in = (Bytef*)zeros.data();
        stream.avail_in = last ? 0 : (uInt)zeros.size();
        do
        {
            stream.next_out = (Bytef*)buffer;
            stream.avail_out = sizeof(buffer);
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, sizeof(buffer) - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}
} // namespace

TEST(WebServiceLimits, ChunkedAndCompressedBodiesAreRefusedAsTheyPassTheCap)
{
    char pattern[] = "/tmp/cribbage-weblimits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ScopedEnv quarantine("ASAN_OPTIONS", AsanOptionsWithoutQuarantine().c_str());
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder, "--seconds", "300"})) << server.Error();

    // 64 MB in chunks of 64 kB: refused once the body passes its 6 MB.
    const std::string chunk(64 * 1024, 'x');
    char size_line[32];
    snprintf(size_line, sizeof(size_line), "%zx\r\n", chunk.size());
    int chunks = 0;
    const std::string chunked =
        Send(server.Port(),
             std::string("POST ") + k_form + " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
             [&](std::string* piece)
             {
                 if (chunks > 1024) return false;
                 *piece = chunks++ == 1024 ? std::string("0\r\n\r\n") : size_line + chunk + "\r\n";
                 return true;
             });
    EXPECT_EQ(StatusCode(chunked), 413) << chunked;
    EXPECT_LT(chunks, 1024);

    // A quarter of a megabyte that inflates to 256 MB: the forms take no coded body.
    const std::string bomb = GzipOfZeros(256u << 20);
    ASSERT_LT(bomb.size(), 1u << 20);
    for (const char* coding : {"gzip", "deflate", "br"})
    {
        bool sent = false;
        const std::string coded =
            Send(server.Port(),
                 std::string("POST ") + k_form + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Encoding: " + coding +
                     "\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n",
                 [&](std::string* piece)
                 {
                     if (sent) return false;
                     *piece = bomb;
                     return sent = true;
                 });
        EXPECT_EQ(StatusCode(coded), 415) << coding << ": " << coded;
    }

    // The service still answers, and never held more than a fraction of either.
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(60);
    auto answer = client.Get("/cgi-bin/common/GetIPAddress.cgi");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "127.0.0.1");
    const long peak = MemoryKb(server.Pid(), "VmHWM:"), present = MemoryKb(server.Pid(), "VmRSS:");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " kB";
    EXPECT_LT(present, 64 * 1024) << "now " << present << " kB";
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(WebServiceLimits, SlowClientsHoldNoWorkerPastTheRequestDeadline)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--request-seconds", "3", "--seconds", "300"})) << server.Error();
    // Eight clients that send their request a byte at a time, never finishing it.
    std::vector<int> slow;
    for (int i = 0; i < 8; i++)
    {
        const int sock = LoopbackConnect(server.Port());
        ASSERT_GE(sock, 0);
        const std::string head = "GET /cgi-bin/common/GetIPAddress.cgi HTTP/1.1\r\nX-Slow: ";
        ASSERT_EQ(send(sock, head.data(), head.size(), MSG_NOSIGNAL), (ssize_t)head.size());
        slow.push_back(sock);
    }
    auto asked = std::async(std::launch::async,
                            [&]
                            {
                                httplib::Client client("127.0.0.1", server.Port());
                                client.set_read_timeout(90);
                                auto answer = client.Get("/cgi-bin/common/GetIPAddress.cgi");
                                return answer ? answer->body : std::string("<no answer>");
                            });

    // Keeps trickling until the service has answered the ordinary request and
    // closed every slow one, or a generous while has passed.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    size_t closed = 0;
    std::vector<bool> open(slow.size(), true);
    while (std::chrono::steady_clock::now() < give_up &&
           (closed < slow.size() || asked.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
    {
        for (size_t i = 0; i < slow.size(); i++)
        {
            if (!open[i]) continue;
            pollfd entry{slow[i], POLLIN, 0};
            char byte;
            if (poll(&entry, 1, 0) > 0 && recv(slow[i], &byte, 1, MSG_DONTWAIT) <= 0)
            {
                open[i] = false;
                closed++;
                continue;
            }
            send(slow[i], "a", 1, MSG_NOSIGNAL);
        }
        usleep(300 * 1000);
    }
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(asked.get(), "127.0.0.1");
    EXPECT_EQ(closed, slow.size());
    for (int sock : slow)
        close(sock);
    EXPECT_EQ(server.Stop(), 0);
}

// Heads the service must refuse from what they say, or cut off at a bounded
// size: none of them may make it hold more than a few megabytes.
TEST(WebServiceLimits, HeadsThatNeverEndOrContradictThemselvesAreRefused)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "600"})) << server.Error();
    std::string headers;
    for (int i = 0; i < 100000; i++)
        headers += "X-Field-" + std::to_string(i) + ": v\r\n";
    const std::string ask = "GET /cgi-bin/common/GetIPAddress.cgi";
    struct Case
    {
        const char* name;
        std::string head;
        bool endless; // the head goes on in 64 kB pieces of 'a', up to 1 GB
        std::vector<int> statuses;
    };
    const Case cases[] = {
        {"both lengths",
         std::string("POST ") + k_form +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
             "5\r\nhello\r\n0\r\n\r\n",
         false,
         {400}},
        {"endless request line", ask + "?x=", true, {414, 431, 413}},
        {"endless header line", ask + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", true, {431, 413}},
        {"100,000 headers", ask + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n", false, {431, 413}},
    };
    const std::string piece(64 * 1024, 'a');
    for (const Case& c : cases)
    {
        size_t sent = 0;
        const std::string answer = Send(server.Port(), c.head,
                                        [&](std::string* next)
                                        {
                                            if (!c.endless || sent >= 16384) return false;
                                            sent++;
                                            *next = piece;
                                            return true;
                                        });
        const int status = StatusCode(answer);
        EXPECT_TRUE(std::find(c.statuses.begin(), c.statuses.end(), status) != c.statuses.end())
            << c.name << ": " << answer;
        if (c.endless)
        {
            EXPECT_LT(sent, 16384u) << c.name;
        }
    }
    EXPECT_EQ(TimedAsk(server.Port()).first, "127.0.0.1");
    const long peak = MemoryKb(server.Pid(), "VmHWM:");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "peak " << peak << " kB";
    printf("[ measured ] service peak after the heads: %ld kB\n", peak);
    EXPECT_EQ(server.Stop(), 0);
}

// The front's memory for a connection holds the longest query the forms take
// (2 KB after the "?") beside a few kilobytes of headers, on a connection's
// first request and on those it is kept alive for; a query one byte longer
// is refused for its length.
TEST(WebServiceLimits, TheLongestQueryTakenFitsEveryRequestOfAConnection)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "600"})) << server.Error();
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_read_timeout(60);
    const httplib::Headers headers = {{"X-Pad", std::string(3000, 'p')}};
    const std::string form = "/cgi-bin/network/SubmitChatTexts.cgi?c=";
    for (int i = 0; i < 3; i++)
    {
        const auto answer = client.Get(form + std::string(2046, 'A'), headers);
        ASSERT_TRUE(answer) << "request " << i;
        EXPECT_EQ(answer->status, 200) << "request " << i;
        EXPECT_EQ(answer->body, "N Bad chat") << "request " << i;
    }
    const auto longer = client.Get(form + std::string(2047, 'A'), headers);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->status, 414);
    EXPECT_EQ(server.Stop(), 0);
}

// A client that asks to send a body past the cap hears the refusal at once,
// and never "100 Continue", so that it sends none of the body.
TEST(WebServiceLimits, ARefusedBodyIsNeverAskedFor)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "600"})) << server.Error();
    const std::string answer =
        Send(server.Port(),
             std::string("POST ") + k_form +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: 67108864\r\n\r\n",
             [](std::string*) { return false; });
    EXPECT_EQ(StatusCode(answer), 413) << answer;
    EXPECT_EQ(server.Stop(), 0);
}

// Connections that trickle a byte every 3 s, or that send nothing at all,
// cost the service a socket each: ordinary requests are answered while they
// are all still held, at a median under a second. The test waits for events
// (the service's sockets, each answer or refusal, a generous while each),
// then holds the answers' median to that.
TEST(WebServiceLimits, OrdinaryRequestsAreAnsweredBesideSlowAndIdleConnections)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "900", "--request-seconds", "300",
                                                     "--connection-timeout", "300", "--connections-per-address", "64"}))
        << server.Error();
    const int base = OpenSockets(server.Pid());
    ASSERT_GT(base, 0);

    // 64 connections from one address, each a request line that never ends.
    std::vector<int> slow;
    for (int i = 0; i < 64; i++)
    {
        const int sock = LoopbackConnect(server.Port(), "127.0.0.2");
        ASSERT_GE(sock, 0);
        ASSERT_EQ(send(sock, "G", 1, MSG_NOSIGNAL), 1);
        slow.push_back(sock);
    }
    EXPECT_TRUE(WaitForSockets(server.Pid(), base + 64));
    // Past them the address is turned away at once. A connection is counted
    // by the polling thread that accepted it a moment after its socket is
    // there, so one asked meanwhile can still be admitted by another thread:
    // fewer than the four polling threads at most. Each extra one asks for
    // the address, which an admitted one answers and a turned-away one never
    // reads; an admitted one stays, counted, and the next is asked.
    std::vector<int> admitted;
    bool turned_away = false;
    while (!turned_away && admitted.size() < 4)
    {
        const int extra = AskWithoutWaiting(server.Port(), "/cgi-bin/common/GetIPAddress.cgi", "127.0.0.2");
        ASSERT_GE(extra, 0);
        const std::string answer = ReadAnswer(extra);
        ASSERT_NE(answer, "<none>") << "an extra connection neither answered nor turned away";
        turned_away = answer.empty();
        if (turned_away)
            close(extra);
        else
            admitted.push_back(extra);
    }
    EXPECT_TRUE(turned_away) << admitted.size() << " connections admitted past the address's 64";
    EXPECT_LT(admitted.size(), 4u);
    for (int sock : admitted)
        close(sock);

    // They trickle at their pace, a byte every 3 s, before and while the
    // ordinary request is asked.
    const std::string line = "GET /cgi-bin/common/GetIPAddress.cgi?x=";
    size_t sent = 1;
    auto trickle = [&]
    {
        for (int sock : slow)
            send(sock, &line[sent < line.size() ? sent : line.size() - 1], 1, MSG_NOSIGNAL);
        sent++;
    };
    sleep(3);
    trickle();
    auto asked = std::async(std::launch::async, [&] { return MedianAsk(server.Port()); });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(k_timed_asks * 60);
    while (asked.wait_for(std::chrono::seconds(3)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < give_up)
        trickle();
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const auto beside_slow = asked.get();
    EXPECT_TRUE(beside_slow.first);
    EXPECT_LT(beside_slow.second, 1.0) << "the median answer beside 64 trickling connections";
    size_t cut = 0;
    for (int sock : slow)
        cut += Closed(sock);
    EXPECT_EQ(cut, 0u) << "slow connections dropped before the answer came";

    // 500 connections that send nothing, from ten addresses.
    std::vector<int> idle;
    for (int i = 0; i < 500; i++)
    {
        const std::string from = "127.0.0." + std::to_string(10 + i % 10);
        const int sock = LoopbackConnect(server.Port(), from.c_str());
        ASSERT_GE(sock, 0) << i;
        idle.push_back(sock);
    }
    EXPECT_TRUE(WaitForSockets(server.Pid(), base + 64 + 500));
    const auto beside_idle = MedianAsk(server.Port());
    EXPECT_TRUE(beside_idle.first);
    EXPECT_LT(beside_idle.second, 1.0) << "the median answer beside 500 idle connections more";
    cut = 0;
    for (int sock : idle)
        cut += Closed(sock);
    EXPECT_EQ(cut, 0u) << "idle connections dropped before the answer came";
    printf("[ measured ] median answer %.3f s beside 64 trickling connections, %.3f s beside 500 idle ones more\n",
           beside_slow.second, beside_idle.second);
    for (int sock : slow)
        close(sock);
    for (int sock : idle)
        close(sock);
    EXPECT_EQ(server.Stop(), 0);
}

// A second service on a port one already serves ends at once, naming the
// port, and the first goes on answering every request.
TEST(WebServiceLimits, ASecondServiceCannotShareAServedPort)
{
    ToolServer first;
    ASSERT_TRUE(first.Start("cribbage-webservice", {"--seconds", "600"})) << first.Error();
    const std::string port = std::to_string(first.Port());
    ToolServer second;
    second.CaptureErrors(true);
    EXPECT_FALSE(second.Start("cribbage-webservice", {"--port", port, "--seconds", "600"}));
    EXPECT_NE(second.FailedStatus(), 0);
    EXPECT_NE(second.Output().find("127.0.0.1:" + port), std::string::npos) << second.Output();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(TimedAsk(first.Port()).first, "127.0.0.1") << i;
    EXPECT_EQ(first.Stop(), 0);
}

// Eight sign-ups wait on records another program holds: each holds a worker,
// none a thread that moves bytes, so an ordinary request from another
// connection is answered while all eight still wait; once the records are
// free, each is answered as usual.
TEST(WebServiceLimits, FormsWaitingOnTheRecordsHoldUpNoOtherConnection)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600"})) << server.Error();
    RecordsHeld held(folder.path);
    ASSERT_TRUE(held.Held());
    std::vector<int> waiting;
    for (int i = 0; i < 8; i++)
    {
        const int sock = AskWithoutWaiting(server.Port(), SignUp("Waiter" + std::to_string(i)), "127.0.0.2");
        ASSERT_GE(sock, 0);
        waiting.push_back(sock);
    }
    const auto ordinary = TimedAsk(server.Port());
    EXPECT_EQ(ordinary.first, "127.0.0.1");
    size_t answered = 0;
    for (int sock : waiting)
        answered += Closed(sock);
    EXPECT_EQ(answered, 0u) << "the ordinary request waited for a sign-up";
    printf("[ measured ] answered in %.3f s beside 8 forms waiting on the records\n", ordinary.second);
    held.Release();
    for (int sock : waiting)
    {
        EXPECT_EQ(BodyOf(ReadAnswer(sock)), "Y");
        close(sock);
    }
    EXPECT_EQ(server.Stop(), 0);
}

// With one worker held up and the one waiting place taken, the next form is
// answered 503 with "Retry-After" at once, while the others still wait; they
// are answered once the worker is free, and so are forms after them.
TEST(WebServiceLimits, AFormPastAFullQueueIsAnsweredBusyAtOnce)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice",
                             {"--data", folder.path, "--seconds", "600", "--workers", "1", "--waiting-forms", "1"}))
        << server.Error();
    RecordsHeld held(folder.path);
    ASSERT_TRUE(held.Held());
    // One runs and one waits; which is turned away depends on the order in
    // which the polling threads read them, and on whether the worker has
    // taken one yet.
    auto is_refusal = [](const std::string& answer)
    { return answer.compare(0, 12, "HTTP/1.1 503") == 0 && answer.find("\r\nRetry-After: ") != std::string::npos; };
    // Three sign-ups sent without waiting, and the answers that come first
    // (the others left empty): refusals, while the worker's form waits.
    auto ask_three = [&](const std::string& name, std::vector<int>* socks, std::vector<std::string>* first)
    {
        for (int i = 0; i < 3; i++)
        {
            socks->push_back(AskWithoutWaiting(server.Port(), SignUp(name + std::to_string(i))));
            ASSERT_GE(socks->back(), 0);
        }
        std::vector<pollfd> entries;
        for (int sock : *socks)
            entries.push_back(pollfd{sock, POLLIN, 0});
        ASSERT_GE(poll(entries.data(), entries.size(), 60000), 1);
        first->assign(socks->size(), std::string());
        for (size_t i = 0; i < socks->size(); i++)
            if (entries[i].revents & POLLIN)
            {
                (*first)[i] = ReadAnswer((*socks)[i]);
                EXPECT_TRUE(is_refusal((*first)[i])) << i << ": [" << (*first)[i] << "]";
            }
    };
    std::vector<int> asked;
    std::vector<std::string> answers;
    ASSERT_NO_FATAL_FAILURE(ask_three("Queued", &asked, &answers));
    // The rest once the records are free: the form that waited for them is
    // answered (a second refusal may have come a moment late).
    held.Release();
    int signed_up = 0;
    for (size_t i = 0; i < asked.size(); i++)
    {
        if (answers[i].empty()) answers[i] = ReadAnswer(asked[i]);
        signed_up += BodyOf(answers[i]) == "Y";
        EXPECT_TRUE(BodyOf(answers[i]) == "Y" || is_refusal(answers[i])) << i << ": [" << answers[i] << "]";
        close(asked[i]);
    }
    EXPECT_GE(signed_up, 1);
    const int after = AskWithoutWaiting(server.Port(), SignUp("Queued9"));
    ASSERT_GE(after, 0);
    EXPECT_EQ(BodyOf(ReadAnswer(after)), "Y");
    close(after);

    // Stopped while one form runs and one waits: the running one finishes,
    // the waiting one is turned away, each is answered and the service ends
    // cleanly (its connections are all handed back before it closes them).
    // A third form is turned away once the other two hold the worker and the
    // waiting place: only then has the service read them all.
    RecordsHeld again(folder.path);
    ASSERT_TRUE(again.Held());
    std::vector<int> sent, last;
    std::vector<std::string> refused;
    ASSERT_NO_FATAL_FAILURE(ask_three("Stopped", &sent, &refused));
    for (size_t i = 0; i < sent.size(); i++)
        if (refused[i].empty())
            last.push_back(sent[i]);
        else
            close(sent[i]);
    auto stopped = std::async(std::launch::async, [&] { return server.Stop(); });
    sleep(1);
    again.Release();
    EXPECT_EQ(stopped.get(), 0);
    for (int sock : last)
    {
        const std::string answer = ReadAnswer(sock);
        EXPECT_TRUE(BodyOf(answer) == "Y" || is_refusal(answer)) << "[" << answer << "]";
        close(sock);
    }
}

// 256 connections from eight addresses, each sending all but the last byte
// of a 6 MB body: the bodies held at once are bounded across connections, so
// the service holds a few and turns the rest away (503) as they come, and its
// memory stays far below what they carry; closed, they free their share.
TEST(WebServiceLimits, ManyLargeBodiesAtOnceKeepTheServiceMemoryBounded)
{
    ScopedEnv quarantine("ASAN_OPTIONS", AsanOptionsWithoutQuarantine().c_str());
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice",
                             {"--seconds", "900", "--request-seconds", "600", "--connection-timeout", "600"}))
        << server.Error();
    const size_t size = 6u * 1024u * 1024u;
    const std::string head = std::string("POST ") + k_form +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Length: " +
                             std::to_string(size) + "\r\n\r\n";
    const std::string piece(64 * 1024, 'b');
    std::vector<int> held;
    int refused = 0;
    for (int i = 0; i < 256; i++)
    {
        const std::string from = "127.0.0." + std::to_string(2 + i % 8);
        const int sock = LoopbackConnect(server.Port(), from.c_str());
        ASSERT_GE(sock, 0) << i;
        std::string pending = head;
        size_t body_sent = 0;
        std::string answer;
        // Sends until all but the last byte is out, or an answer comes.
        while (answer.empty())
        {
            if (pending.empty() && body_sent < size - 1)
            {
                pending = piece.substr(0, std::min(piece.size(), size - 1 - body_sent));
                body_sent += pending.size();
            }
            if (pending.empty()) break;
            pollfd entry{sock, (short)(POLLIN | POLLOUT), 0};
            ASSERT_GT(poll(&entry, 1, 60000), 0) << i;
            if (entry.revents & (POLLIN | POLLHUP | POLLERR))
            {
                answer = ReadAnswer(sock);
                break;
            }
            const ssize_t sent = send(sock, pending.data(), pending.size(), MSG_NOSIGNAL);
            ASSERT_GT(sent, 0) << i;
            pending.erase(0, (size_t)sent);
        }
        if (answer.empty())
        {
            held.push_back(sock);
            continue;
        }
        EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 503"), 0) << i << ": " << answer;
        EXPECT_NE(answer.find("\r\nRetry-After: "), std::string::npos) << answer;
        refused++;
        close(sock);
    }
    EXPECT_GE(refused, 200);
    EXPECT_GE(held.size(), 5u);
    EXPECT_EQ(TimedAsk(server.Port()).first, "127.0.0.1");
    const long peak = MemoryKb(server.Pid(), "VmHWM:");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 160 * 1024) << "peak " << peak << " kB";
    printf("[ measured ] %zu bodies held, %d refused, service peak %ld kB\n", held.size(), refused, peak);

    // Their share comes back once they are gone: a body is taken again.
    for (int sock : held)
        close(sock);
    std::string answer;
    for (int tries = 0; tries < 600; tries++)
    {
        httplib::Client client("127.0.0.1", server.Port());
        client.set_read_timeout(60);
        auto result = client.Post(k_form, std::string(size / 2, 'c'), "application/octet-stream");
        if (result && result->status != 503)
        {
            answer = std::to_string(result->status);
            break;
        }
        usleep(100 * 1000);
    }
    EXPECT_FALSE(answer.empty()) << "every body refused after the held ones closed";
    EXPECT_EQ(server.Stop(), 0);
}

// With a descriptor limit of 200, the service holds what it can of 200
// connections, each answered, and closes every one past its limit as soon as
// it comes: none waits unanswered. Closing some makes room again.
TEST(WebServiceLimits, ConnectionsPastTheDescriptorLimitAreRefusedAtOnce)
{
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (mine.rlim_max != RLIM_INFINITY && mine.rlim_max < 600) GTEST_SKIP() << "too few descriptors for the test";
    if (access(k_prlimit, X_OK) != 0) GTEST_SKIP() << k_prlimit << " is not there";
    // The service raises its soft limit to the hard one: both are set low.
    ToolServer server;
    ASSERT_TRUE(
        server.Start(k_prlimit, {"--nofile=200:200", ToolServer::ProgramPath("cribbage-webservice"), "--seconds", "900",
                                 "--request-seconds", "600", "--connection-timeout", "600"}))
        << server.Error();

    std::vector<int> held;
    int refused = 0;
    for (int i = 0; i < 200; i++)
    {
        const std::string from = "127.0.0." + std::to_string(2 + i % 10);
        const int sock = AskWithoutWaiting(server.Port(), "/cgi-bin/common/GetIPAddress.cgi", from.c_str());
        ASSERT_GE(sock, 0) << i;
        const std::string answer = ReadAnswer(sock);
        ASSERT_NE(answer, "<none>") << "connection " << i << " waited unanswered";
        if (answer.empty())
        {
            refused++;
            close(sock);
            continue;
        }
        EXPECT_EQ(refused, 0) << "connection " << i << " held after one was refused";
        EXPECT_EQ(BodyOf(answer), from) << i;
        held.push_back(sock);
    }
    EXPECT_GE(held.size(), 16u);
    EXPECT_GE(refused, 1);
    printf("[ measured ] %zu connections held, %d refused\n", held.size(), refused);

    // Room again once some close.
    for (size_t i = 0; i < 10 && !held.empty(); i++)
    {
        close(held.back());
        held.pop_back();
    }
    std::string again;
    for (int tries = 0; tries < 600 && again.empty(); tries++)
    {
        const int sock = AskWithoutWaiting(server.Port(), "/cgi-bin/common/GetIPAddress.cgi");
        ASSERT_GE(sock, 0);
        again = BodyOf(ReadAnswer(sock));
        close(sock);
        if (again.empty()) usleep(100 * 1000);
    }
    EXPECT_EQ(again, "127.0.0.1");
    for (int sock : held)
        close(sock);
    EXPECT_EQ(server.Stop(), 0);
}

namespace
{
// The kernel's state of the server's end of a loopback connection (a
// TCP_* value), asked of the socket diagnostics; -1 when it cannot say.
int ServerEndState(int client_sock)
{
    sockaddr_in client{}, server{};
    socklen_t length = sizeof(client);
    if (getsockname(client_sock, (sockaddr*)&client, &length) != 0) return -1;
    length = sizeof(server);
    if (getpeername(client_sock, (sockaddr*)&server, &length) != 0) return -1;
    const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return -1;
    struct
    {
        nlmsghdr head;
        inet_diag_req_v2 ask;
    } request{};
    request.head.nlmsg_len = sizeof(request);
    request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    request.head.nlmsg_flags = NLM_F_REQUEST;
    request.ask.sdiag_family = AF_INET;
    request.ask.sdiag_protocol = IPPROTO_TCP;
    request.ask.idiag_states = ~0u;
    request.ask.id.idiag_sport = server.sin_port;
    request.ask.id.idiag_dport = client.sin_port;
    request.ask.id.idiag_src[0] = server.sin_addr.s_addr;
    request.ask.id.idiag_dst[0] = client.sin_addr.s_addr;
    request.ask.id.idiag_cookie[0] = request.ask.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    int state = -1;
    alignas(nlmsghdr) char reply[4096];
    const nlmsghdr* head = (const nlmsghdr*)reply;
    const ssize_t got =
        send(diag, &request, sizeof(request), 0) == (ssize_t)sizeof(request) ? recv(diag, reply, sizeof(reply), 0) : -1;
    // Each answer is read only as far as the kernel said it wrote.
    if (got > 0 && NLMSG_OK(head, (size_t)got))
    {
        if (head->nlmsg_type == SOCK_DIAG_BY_FAMILY && head->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
            state = ((const inet_diag_msg*)NLMSG_DATA(head))->idiag_state;
        else if (head->nlmsg_type == NLMSG_ERROR && head->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) &&
                 ((const nlmsgerr*)NLMSG_DATA(head))->error == -ENOENT)
            state = TCP_CLOSE; // the server's end is gone
    }
    close(diag);
    return state;
}
} // namespace

// An honest client asks 1,000 times in a row, each on a connection of its
// own that it closes once answered, from an address allowed one connection
// at a time: a connection it has closed never counts against it, so none of
// its requests is turned away once the server's machine took the close.
TEST(WebServiceLimits, ConnectionsTheClientClosedNeverCountAgainstItsAddress)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "900", "--connections-per-address", "1"}))
        << server.Error();
    int turned_away = 0, unsure = 0, closed = -1;
    for (int i = 0; i < 1000; i++)
    {
        // A busy server machine can hold a close unread under the socket of
        // the connection (still established there) past the next connection.
        const bool taken = closed < 0 || ServerEndState(closed) != TCP_ESTABLISHED;
        const int sock = AskWithoutWaiting(server.Port(), "/cgi-bin/common/GetIPAddress.cgi");
        ASSERT_GE(sock, 0) << i;
        const std::string answer = ReadAnswer(sock);
        ASSERT_NE(answer, "<none>") << i;
        if (BodyOf(answer) != "127.0.0.1")
        {
            (taken ? turned_away : unsure)++;
            close(sock);
            continue;
        }
        if (closed >= 0) close(closed);
        ASSERT_EQ(shutdown(sock, SHUT_WR), 0) << i;
        closed = sock;
    }
    if (closed >= 0) close(closed);
    EXPECT_EQ(turned_away, 0) << "and " << unsure << " before the server took the close";
    printf("[ measured ] %d turned away before the server took the close of the last\n", unsure);
    EXPECT_EQ(server.Stop(), 0);
}

namespace
{
// A password hash as the game sends it: 36 bytes with the digest inside.
std::string PasswordHash(char seed)
{
    return webcodec::Base64UrlEncode(std::string(36, seed));
}

// A new password account's sign-up: the form that stretches a password.
std::string PasswordSignUp(const std::string& name, char seed)
{
    return "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + webcodec::Base64UrlEncode(name) +
           "&em=" + webcodec::Base64UrlEncode(name + "@example.org") + "&cc=GB&ph=" + PasswordHash(seed);
}

// One GET on a kept connection: its whole answer, or "" when the connection ended.
std::string AskOn(int sock, const std::string& target)
{
    const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(sock, head.data(), head.size(), MSG_NOSIGNAL) != (ssize_t)head.size()) return "";
    const std::string answer = ReadAnswer(sock);
    return answer == "<none>" ? "" : answer;
}

// The descriptor limit and the connections a service said it takes.
bool SaidLimits(const std::string& output, unsigned long* connections, unsigned long* descriptors)
{
    const size_t at = output.find("holds at most ");
    return at != std::string::npos &&
           sscanf(output.c_str() + at, "holds at most %lu connections (descriptor limit %lu)", connections,
                  descriptors) == 2;
}
} // namespace

// Started under a soft limit of 256 descriptors, the service takes the hard
// limit and says the connections it holds from it.
TEST(WebServiceLimits, TheSoftDescriptorLimitIsRaisedToTheHardOne)
{
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    if (mine.rlim_max != RLIM_INFINITY && mine.rlim_max < 1024) GTEST_SKIP() << "too few descriptors for the test";
    if (access(k_prlimit, X_OK) != 0) GTEST_SKIP() << k_prlimit << " is not there";
    const unsigned long hard = mine.rlim_max == RLIM_INFINITY ? 4096 : std::min<unsigned long>(mine.rlim_max, 4096);
    ToolServer server;
    ASSERT_TRUE(server.Start(k_prlimit, {"--nofile=256:" + std::to_string(hard),
                                         ToolServer::ProgramPath("cribbage-webservice"), "--seconds", "600"}))
        << server.Error();
    unsigned long connections = 0, descriptors = 0;
    ASSERT_TRUE(SaidLimits(server.Output(), &connections, &descriptors)) << server.Output();
    EXPECT_EQ(descriptors, hard);
    EXPECT_GT(connections, 256u);
    EXPECT_LT(connections, hard);
    printf("[ measured ] soft limit 256, hard %lu: %lu connections\n", hard, connections);
    EXPECT_EQ(server.Stop(), 0);
}

// Sixteen addresses sign up password accounts on four connections each, over
// and over: each address takes its bound of new accounts and is refused past
// it, while a player at another address has the server time and her own
// details (her credential remembered) answered throughout.
TEST(WebServiceLimits, RegistrationsPastAnAddressBoundAreRefusedWhileOthersAreAnswered)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "900", "--registrations-per-address",
                                             "3", "--registrations-per-minute", "0"}))
        << server.Error();
    const int player = LoopbackConnect(server.Port());
    ASSERT_GE(player, 0);
    ASSERT_EQ(BodyOf(AskOn(player, PasswordSignUp("Keeper", 'k'))), "Y");
    const std::string details = "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + webcodec::Base64UrlEncode("Keeper") +
                                "&ph=" + PasswordHash('k');

    const int k_addresses = 16, k_connections = 4, k_tries = 6;
    std::vector<std::future<std::vector<std::string>>> flood;
    for (int i = 0; i < k_addresses * k_connections; i++)
        flood.push_back(std::async(
            std::launch::async,
            [&, i]
            {
                const std::string from = "127.0.1." + std::to_string(1 + i % k_addresses);
                std::vector<std::string> bodies;
                const int sock = LoopbackConnect(server.Port(), from.c_str());
                for (int n = 0; sock >= 0 && n < k_tries; n++)
                {
                    const std::string answer =
                        AskOn(sock, PasswordSignUp("F" + std::to_string(i) + "x" + std::to_string(n), (char)('a' + n)));
                    bodies.push_back(StatusCode(answer.substr(0, answer.find("\r\n"))) == 200
                                         ? BodyOf(answer)
                                         : answer.substr(0, answer.find("\r\n")));
                }
                if (sock >= 0) close(sock);
                return bodies;
            }));
    // The other player's cheap forms, while the flood lasts.
    std::vector<double> seconds;
    int wrong = 0;
    for (int n = 0; n < 40; n++)
    {
        const auto start = std::chrono::steady_clock::now();
        const std::string time = BodyOf(AskOn(player, "/cgi-bin/common/GetServerTime.cgi"));
        const std::string own = BodyOf(AskOn(player, details));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 2);
        wrong += time.empty() || own.compare(0, 2, "Y ") != 0;
        EXPECT_EQ(own.compare(0, 2, "Y "), 0) << "[" << own << "]";
    }
    close(player);
    EXPECT_EQ(wrong, 0);
    std::vector<int> made(k_addresses, 0), refused(k_addresses, 0);
    for (int i = 0; i < (int)flood.size(); i++)
        for (const std::string& body : flood[i].get())
        {
            made[i % k_addresses] += body == "Y";
            refused[i % k_addresses] += body == "X too_many";
            EXPECT_TRUE(body == "Y" || body == "X too_many") << "[" << body << "]";
        }
    for (int a = 0; a < k_addresses; a++)
    {
        EXPECT_EQ(made[a], 3) << "address " << a;
        EXPECT_EQ(refused[a], k_connections * k_tries - 3) << "address " << a;
    }
    std::sort(seconds.begin(), seconds.end());
    printf("[ measured ] the other player's forms beside the flood: median %.4f s, slowest %.4f s\n",
           seconds[seconds.size() / 2], seconds.back());
    EXPECT_EQ(server.Stop(), 0);
}

// Password stretches run on half of the workers only, so that forms that
// stretch nothing always have the other half. With four workers and the
// records held by another program, twelve sign-ups from twelve addresses
// stretch their passwords and then wait for the records: only the two
// workers that stretch take them, the rest wait in their line, and a form
// that stretches nothing is answered on another worker while every sign-up
// still waits. Once the records are free each sign-up is made.
TEST(WebServiceLimits, FormsThatStretchNothingAreAnsweredWhileEveryStretchingWorkerWaits)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600", "--workers", "4",
                                             "--registrations-per-address", "0", "--registrations-per-minute", "0"}))
        << server.Error();
    const int base = OpenSockets(server.Pid());
    ASSERT_GT(base, 0);
    RecordsHeld held(folder.path);
    ASSERT_TRUE(held.Held());
    const int k_sign_ups = 12;
    std::vector<int> waiting;
    for (int i = 0; i < k_sign_ups; i++)
    {
        const std::string from = "127.0.3." + std::to_string(1 + i);
        const int sock = AskWithoutWaiting(
            server.Port(), PasswordSignUp("Stretch" + std::to_string(i), (char)('a' + i)), from.c_str());
        ASSERT_GE(sock, 0);
        waiting.push_back(sock);
    }
    // Every sign-up's connection held, its request sent with it.
    EXPECT_TRUE(WaitForSockets(server.Pid(), base + k_sign_ups));
    const auto ordinary = TimedAsk(server.Port());
    EXPECT_EQ(ordinary.first, "127.0.0.1");
    size_t answered = 0;
    for (int sock : waiting)
        answered += Closed(sock);
    EXPECT_EQ(answered, 0u) << "the form that stretches nothing waited for a worker a sign-up held";
    held.Release();
    for (int sock : waiting)
    {
        EXPECT_EQ(BodyOf(ReadAnswer(sock)), "Y");
        close(sock);
    }
    EXPECT_EQ(server.Stop(), 0);
}

// A registration its bounds refuse is refused before it waits for a worker
// that stretches. With two workers (one of them stretches) and the records
// held by another program, a sign-up within its bounds stretches and then
// waits for them on that worker; meanwhile a sign-up from an address that has
// made its one account of the hour is refused, while the first still waits.
// Once the records are free the first is made: its place was taken once.
TEST(WebServiceLimits, ARegistrationPastItsBoundsWaitsForNoWorkerThatStretches)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    server.CaptureErrors(true);
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600", "--workers", "2",
                                             "--registrations-per-address", "1", "--registrations-per-minute", "0"}))
        << server.Error();
    ASSERT_EQ(BodyOf(LoopbackAsk(server.Port(), "127.0.3.1", PasswordSignUp("Made", 'a'))), "Y");
    RecordsHeld held(folder.path);
    ASSERT_TRUE(held.Held());
    const int waiting = AskWithoutWaiting(server.Port(), PasswordSignUp("Waits", 'b'), "127.0.3.2");
    ASSERT_GE(waiting, 0);
    ASSERT_TRUE(server.WaitForOutput("records.db is locked by another connection")) << server.Output();
    EXPECT_EQ(BodyOf(LoopbackAsk(server.Port(), "127.0.3.1", PasswordSignUp("Refused", 'c'))), "X too_many");
    EXPECT_FALSE(Closed(waiting)) << "the refusal waited for the worker the sign-up held";
    held.Release();
    EXPECT_EQ(BodyOf(ReadAnswer(waiting)), "Y");
    close(waiting);
    EXPECT_EQ(BodyOf(LoopbackAsk(server.Port(), "127.0.3.2", PasswordSignUp("Second", 'd'))), "X too_many");
    EXPECT_EQ(server.Stop(), 0);
}

// With the one worker held up on the records, an address that sends twenty
// forms at once has one running and holds only its share of the sixteen
// waiting places (as many as it leaves free: eight); the rest are answered
// busy at once, and a form from another address still finds a place.
TEST(WebServiceLimits, AnAddressHoldsOnlyItsShareOfTheWaitingForms)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    server.CaptureErrors(true);
    ASSERT_TRUE(server.Start("cribbage-webservice",
                             {"--data", folder.path, "--seconds", "600", "--workers", "1", "--waiting-forms", "16",
                              "--registrations-per-address", "0", "--registrations-per-minute", "0"}))
        << server.Error();
    RecordsHeld held(folder.path);
    ASSERT_TRUE(held.Held());
    // The first runs: the others come once the worker, having taken it, says
    // that it waits for the records (until then the first also waits for a
    // place, and the address's share of them is one less).
    std::vector<int> pushing;
    for (int i = 0; i < 20; i++)
    {
        pushing.push_back(AskWithoutWaiting(server.Port(), SignUp("Pusher" + std::to_string(i)), "127.0.0.2"));
        ASSERT_GE(pushing.back(), 0);
        if (i == 0)
        {
            ASSERT_TRUE(server.WaitForOutput("records.db is locked by another connection")) << server.Output();
        }
    }
    // Eleven are turned away as they come (waited for, a generous while
    // within the request time).
    std::vector<bool> answered(pushing.size(), false);
    int busy = 0, other = 0;
    for (int waited = 0; busy + other < 11 && waited < 150; waited++)
    {
        for (size_t i = 0; i < pushing.size(); i++)
        {
            pollfd entry{pushing[i], POLLIN, 0};
            if (answered[i] || poll(&entry, 1, 0) <= 0) continue;
            answered[i] = true;
            const std::string answer = ReadAnswer(pushing[i]);
            (StatusCode(answer.substr(0, answer.find("\r\n"))) == 503 ? busy : other)++;
        }
        if (busy + other < 11) usleep(100 * 1000);
    }
    ASSERT_EQ(busy, 11) << other << " other answers";
    const int newcomer = AskWithoutWaiting(server.Port(), SignUp("Newcomer"), "127.0.0.3");
    ASSERT_GE(newcomer, 0);
    held.Release();
    EXPECT_EQ(BodyOf(ReadAnswer(newcomer)), "Y");
    close(newcomer);
    int signed_up = 0;
    for (size_t i = 0; i < pushing.size(); i++)
    {
        if (!answered[i]) signed_up += BodyOf(ReadAnswer(pushing[i])) == "Y";
        close(pushing[i]);
    }
    EXPECT_EQ(signed_up, 9);
    EXPECT_EQ(server.Stop(), 0);
}

// 64 clients at eight addresses sign up over and over until the service
// stops: a SIGTERM among them ends it soon, every request sent is answered
// (its form run, or turned away busy) or its connection closed.
TEST(WebServiceLimits, AStopUnderLoadEndsTheServiceSoon)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ToolServer server;
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "900", "--registrations-per-address",
                                             "0", "--registrations-per-minute", "0"}))
        << server.Error();
    std::atomic<int> answers{0}, unanswered{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 64; i++)
        clients.emplace_back(
            [&, i]
            {
                const std::string from = "127.0.2." + std::to_string(1 + i % 8);
                const int sock = LoopbackConnect(server.Port(), from.c_str());
                for (int n = 0; sock >= 0; n++)
                {
                    const std::string head = "GET " + SignUp("S" + std::to_string(i) + "n" + std::to_string(n)) +
                                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
                    if (send(sock, head.data(), head.size(), MSG_NOSIGNAL) != (ssize_t)head.size()) break;
                    const std::string answer = ReadAnswer(sock);
                    if (answer.empty()) break;
                    if (answer == "<none>")
                    {
                        unanswered++;
                        break;
                    }
                    answers++;
                }
                if (sock >= 0) close(sock);
            });
    while (answers < 500)
        usleep(10 * 1000);
    const auto start = std::chrono::steady_clock::now();
    kill(server.Pid(), SIGTERM);
    const int status = server.WaitForExit(120000);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(unanswered, 0);
    printf("[ measured ] stopped under 64 clients in %.2f s\n", took);
}

// An account never activated goes a week after its activation mail, with the
// mail, in the clean-up's pass when the service starts; an activated one
// stays, and its used link's mail goes. (The service's clock is run eight
// days ahead for the second start.)
TEST(WebServiceLimits, AnAccountNeverActivatedIsRemovedWithItsMailAfterAWeek)
{
    DataFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string mail = folder.path + "/mail";
    auto mails = [&]
    {
        std::vector<std::string> names;
        if (DIR* listed = opendir(mail.c_str()))
        {
            while (dirent* entry = readdir(listed))
                if (entry->d_name[0] != '.') names.push_back(entry->d_name);
            closedir(listed);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    auto ask = [](int port, const std::string& target)
    {
        const int sock = AskWithoutWaiting(port, target);
        const std::string body = sock < 0 ? "" : BodyOf(ReadAnswer(sock));
        if (sock >= 0) close(sock);
        return body;
    };
    auto free_name = [](const std::string& name)
    { return "/cgi-bin/network/AccountsLogin.cgi?ac=0&un=" + webcodec::Base64UrlEncode(name); };
    {
        ToolServer server;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600"})) << server.Error();
        ASSERT_EQ(ask(server.Port(), SignUp("Idle")), "Y");
        ASSERT_EQ(ask(server.Port(), SignUp("Active")), "Y");
        EXPECT_EQ(server.Stop(), 0);
    }
    std::vector<std::string> written = mails();
    ASSERT_EQ(written.size(), 2u);
    std::string active_token, idle_token;
    for (const std::string& name : written)
    {
        std::ifstream text(mail + "/" + name);
        const std::string body((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        const std::string token = name.substr(name.find('-') + 1, 32);
        (body.find("Active@example.org") != std::string::npos ? active_token : idle_token) = token;
    }
    ASSERT_EQ(active_token.size(), 32u);
    ASSERT_EQ(idle_token.size(), 32u);
    {
        ToolServer server;
        ASSERT_TRUE(server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600"})) << server.Error();
        const std::string confirmed = ask(server.Port(), "/cgi-bin/network/Confirm.cgi?t=" + active_token);
        ASSERT_EQ(confirmed.find("not valid"), std::string::npos) << confirmed;
        EXPECT_EQ(server.Stop(), 0);
    }
    EXPECT_EQ(mails().size(), 1u);
    ToolServer server;
    ASSERT_TRUE(
        server.Start("cribbage-webservice", {"--data", folder.path, "--seconds", "600", "--minutes-ahead", "11520"}))
        << server.Error();
    ASSERT_TRUE(server.WaitForOutput("clean-up removed 1 accounts never activated")) << server.Output();
    EXPECT_EQ(ask(server.Port(), free_name("Idle")), "Y");
    EXPECT_EQ(ask(server.Port(), free_name("Active")), "N");
    // No mail is left.
    EXPECT_TRUE(mails().empty());
    EXPECT_EQ(server.Stop(), 0);
}
