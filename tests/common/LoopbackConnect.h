#pragma once
// A TCP connection to a server on 127.0.0.1 from a loopback address of the
// test's choice (127.0.0.2, 127.0.0.3, ...), so that one test can be clients
// at several addresses. -1 when it could not connect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <cstdint>
#include <string>

inline int LoopbackConnect(int port, const char* from = "127.0.0.1")
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is chosen at the connect, not the bind, so that ports of
    // connections closed a moment ago (waiting out their close) can be
    // reused: a test of thousands of connections, with others at once,
    // would otherwise run out of ports.
    const int late_port = 1;
    if (sock >= 0) setsockopt(sock, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late_port, sizeof(late_port));
    if (sock >= 0 && bind(sock, (sockaddr*)&source, sizeof(source)) == 0 &&
        connect(sock, (sockaddr*)&address, sizeof(address)) == 0)
        return sock;
    if (sock >= 0) close(sock);
    return -1;
}

// One GET on a new connection from the loopback address given, with
// "Connection: close": the whole answer as it came, head and body (or what
// came before the server closed it); "" when it could not connect.
// A GET from an address, or a POST of a body: the whole answer.
inline std::string LoopbackAsk(int port, const char* from, const std::string& target, const std::string* body = nullptr)
{
    const int sock = LoopbackConnect(port, from);
    if (sock < 0) return "";
    std::string answer;
    const std::string head = body ? "POST " + target +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: "
                                        "application/octet-stream\r\nContent-Length: " +
                                        std::to_string(body->size()) + "\r\n\r\n" + *body
                                  : "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(sock, head.data(), head.size(), MSG_NOSIGNAL) == (ssize_t)head.size())
    {
        char bytes[4096];
        pollfd entry{sock, POLLIN, 0};
        while (poll(&entry, 1, 60000) > 0)
        {
            const ssize_t got = recv(sock, bytes, sizeof(bytes), 0);
            if (got <= 0) break;
            answer.append(bytes, (size_t)got);
        }
    }
    close(sock);
    return answer;
}
