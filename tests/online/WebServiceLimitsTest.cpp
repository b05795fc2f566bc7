// The web service under hostile clients: bodies that grow past the cap as they
// are read or inflated, and clients that trickle a byte now and then to hold a
// worker.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ToolServer.h"

namespace
{
const char* const k_form = "/cgi-bin/network/UpdateStatsIG.cgi";

int Connect(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock >= 0 && connect(sock, (sockaddr*)&address, sizeof(address)) == 0) return sock;
    if (sock >= 0) close(sock);
    return -1;
}

// Sends the head, then the body piece by piece for as long as the service
// reads it, and answers the status line the service sends back ("" when none).
std::string Send(int port, const std::string& head, const std::function<bool(std::string*)>& next_piece)
{
    const int sock = Connect(port);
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

// The service's peak and present memory, in kB, from its status file.
long MemoryKb(pid_t pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, strlen(field), field) == 0) return atol(line.c_str() + strlen(field) + 1);
    return -1;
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
    EXPECT_EQ(chunked, "HTTP/1.1 413 Payload Too Large");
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
        EXPECT_EQ(coded, "HTTP/1.1 415 Unsupported Media Type") << coding;
    }

    // The service still answers, and never held more than a fraction of either.
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(60);
    auto answer = client.Get("/cgi-bin/common/GetIPAddress.cgi");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "127.0.0.1");
    const long peak = MemoryKb(server.Pid(), "VmHWM:"), present = MemoryKb(server.Pid(), "VmRSS:");
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 100 * 1024) << "peak " << peak << " kB";
    EXPECT_LT(present, 100 * 1024) << "now " << present << " kB";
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
        const int sock = Connect(server.Port());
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
