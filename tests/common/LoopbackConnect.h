#pragma once
// A TCP connection to a server on 127.0.0.1 from a loopback address of the
// test's choice (127.0.0.2, 127.0.0.3, ...), so that one test can be clients
// at several addresses. -1 when it could not connect.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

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
    if (sock >= 0 && bind(sock, (sockaddr*)&source, sizeof(source)) == 0 &&
        connect(sock, (sockaddr*)&address, sizeof(address)) == 0)
        return sock;
    if (sock >= 0) close(sock);
    return -1;
}
