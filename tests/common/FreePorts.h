#pragma once
// Ports on 127.0.0.1 that nobody holds now, asked of the system: test
// programs run side by side, and a port worked out from anything else (the
// process id, say) can be one another test holds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Whether a socket of the type can bind the port on 127.0.0.1 now.
inline bool Bindable(int type, int port)
{
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) return false;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons((uint16_t)port);
    const bool ok = bind(fd, (sockaddr*)&at, sizeof(at)) == 0;
    close(fd);
    return ok;
}

// A port that UDP and TCP can bind on 127.0.0.1 now, with the next one free
// too (a game port and the one after it); 0 when none was found.
inline int FreePortPair()
{
    for (int attempt = 0; attempt < 50; attempt++)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0) return 0;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(at);
        int port = 0;
        if (bind(fd, (sockaddr*)&at, sizeof(at)) == 0 && getsockname(fd, (sockaddr*)&at, &size) == 0)
            port = ntohs(at.sin_port);
        close(fd);
        if (port <= 1024 || port >= 65534) continue;
        if (Bindable(SOCK_DGRAM, port) && Bindable(SOCK_STREAM, port) && Bindable(SOCK_DGRAM, port + 1) &&
            Bindable(SOCK_STREAM, port + 1))
            return port;
    }
    return 0;
}
