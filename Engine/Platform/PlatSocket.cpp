/*
 * Wraps Linux descriptors for UDP, wake-ups and timers so that one poll call can wait on them
 * together, and looks up IPv4 addresses. Addresses and ports are turned into network order on the
 * way into a system call and back on the way out. Open, send and receive first reset the caller's
 * error and code through Report, then fill them again if a step fails. No state is kept between
 * calls: the caller owns each descriptor it opened and closes it with the matching function.
 */
#include "PlatSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace
{
sockaddr_in MakeAddress(uint32_t ip, uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(ip);
    address.sin_port = htons(port);
    return address;
}

// Codes without a case of their own, EAGAIN among them, become PLAT_SOCKET_OTHER; the caller then
// needs the raw number to tell them apart.
PlatSocketError Classify(int code)
{
    switch (code)
    {
    case EADDRINUSE:
        return PLAT_SOCKET_IN_USE;
    case EADDRNOTAVAIL:
        return PLAT_SOCKET_CANNOT_ASSIGN;
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return PLAT_SOCKET_UNREACHABLE;
    case ENOTSOCK:
    case EBADF:
        return PLAT_SOCKET_NOT_SOCKET;
    default:
        return PLAT_SOCKET_OTHER;
    }
}

void Report(PlatSocketError kind, int code, PlatSocketError* error, int* out_code)
{
    if (error) *error = kind;
    if (out_code) *out_code = code;
}
} // namespace

int PlatUdpOpen(uint16_t port, uint32_t ip, PlatSocketError* error, int* code)
{
    Report(PLAT_SOCKET_OK, 0, error, code);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        Report(PLAT_SOCKET_CREATE_FAILED, errno, error, code);
        return -1;
    }
    sockaddr_in address = MakeAddress(ip, port);
    if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0)
    {
        // Kept before close, which may change errno.
        int failure = errno;
        close(fd);
        Report(Classify(failure), failure, error, code);
        return -1;
    }
    return fd;
}

void PlatSocketClose(int socket)
{
    if (socket >= 0) close(socket);
}

uint16_t PlatSocketLocalPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (getsockname(socket, (sockaddr*)&address, &length) != 0) return 0;
    return ntohs(address.sin_port);
}

int PlatUdpSendTo(int socket, const void* data, int length, uint32_t ip, uint16_t port, PlatSocketError* error,
                  int* code)
{
    Report(PLAT_SOCKET_OK, 0, error, code);
    sockaddr_in address = MakeAddress(ip, port);
    ssize_t sent;
    // A signal can interrupt the call before anything is sent, so EINTR means try again, not
    // failure.
    do
        sent = sendto(socket, data, (size_t)length, MSG_NOSIGNAL, (sockaddr*)&address, sizeof(address));
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
    {
        Report(Classify(errno), errno, error, code);
        return -1;
    }
    return (int)sent;
}

// Does not wait: MSG_DONTWAIT makes an empty queue return -1 with EAGAIN in code, so call it after
// PlatSocketWaitReadable or be ready for that result.
int PlatUdpReceiveFrom(int socket, void* buffer, int size, uint32_t* ip, uint16_t* port, PlatSocketError* error,
                       int* code)
{
    Report(PLAT_SOCKET_OK, 0, error, code);
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ssize_t got;
    // MSG_TRUNC: the datagram's whole length, so that one too large is told apart.
    do
        got = recvfrom(socket, buffer, (size_t)size, MSG_TRUNC | MSG_DONTWAIT, (sockaddr*)&address, &length);
    while (got < 0 && errno == EINTR);
    if (got < 0)
    {
        Report(Classify(errno), errno, error, code);
        return -1;
    }
    if (ip) *ip = ntohl(address.sin_addr.s_addr);
    if (port) *port = ntohs(address.sin_port);
    // The return value is then larger than the buffer: a 1500-byte datagram read with size 1200
    // returns 1500, though only 1200 bytes were stored. Check the error before using the length.
    if (got > size) Report(PLAT_SOCKET_TOO_LARGE, EMSGSIZE, error, code);
    return (int)got;
}

int PlatSocketWaitReadable(const int* sockets, bool* readable, int count, int timeout_ms, int* code)
{
    if (code) *code = 0;
    // The limit of 8 is the size of entries below; the two must change together.
    if (count <= 0 || count > 8)
    {
        if (code) *code = EINVAL;
        return -1;
    }
    pollfd entries[8];
    for (int i = 0; i < count; i++)
        entries[i] = pollfd{sockets[i], POLLIN, 0};
    // A negative timeout_ms waits without limit. An interrupted wait is not restarted: it gives -1
    // with EINTR in code and leaves readable unwritten.
    int ready = poll(entries, (nfds_t)count, timeout_ms);
    if (ready < 0)
    {
        if (code) *code = errno;
        return -1;
    }
    // POLLERR counts as readable so that the caller goes on to receive and collects the pending
    // socket error.
    for (int i = 0; i < count; i++)
        readable[i] = (entries[i].revents & (POLLIN | POLLERR)) != 0;
    return ready;
}

int PlatWakerOpen()
{
    return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void PlatWakerSignal(int waker)
{
    if (waker < 0) return;
    const uint64_t one = 1;
    // A full counter is readable already; nothing else can fail here.
    ssize_t written = write(waker, &one, sizeof(one));
    (void)written;
}

// Reading an eventfd returns its sum and resets it to zero: after three signals the first drain
// reads 3 and returns true, the next finds nothing and returns false without blocking.
bool PlatWakerDrain(int waker)
{
    if (waker < 0) return false;
    uint64_t count = 0;
    return read(waker, &count, sizeof(count)) == (ssize_t)sizeof(count) && count > 0;
}

void PlatWakerClose(int waker)
{
    if (waker >= 0) close(waker);
}

int PlatTimerOpen()
{
    return timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

void PlatTimerSetMs(int timer, int milliseconds)
{
    if (timer < 0) return;
    itimerspec when{};
    // 2500 ms becomes 2 s and 500000000 ns, as tv_nsec must stay below one second. Without this
    // branch it_value stays zero, which disarms the timer. it_interval is zero either way, so the
    // timer fires once per setting.
    if (milliseconds > 0)
    {
        when.it_value.tv_sec = milliseconds / 1000;
        when.it_value.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
    }
    timerfd_settime(timer, 0, &when, nullptr);
}

void PlatTimerClose(int timer)
{
    if (timer >= 0) close(timer);
}

const char* PlatSocketErrorText(int code)
{
    return strerror(code);
}

bool PlatGetHostName(char* out, size_t size)
{
    if (!out || size == 0) return false;
    // The last byte is kept out of gethostname's reach, so the name always ends in a zero.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || !name[0]) return false;
    snprintf(out, size, "%s", name);
    return true;
}

// May block while the system looks the name up. On success ip is written without a null test,
// unlike in PlatIPv4FromText.
bool PlatResolveIPv4(const char* name, uint32_t* ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (!name || getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
    *ip = ntohl(((sockaddr_in*)found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

int PlatGetIPv4Interfaces(uint32_t* out, int max)
{
    if (!out || max <= 0) return 0;
    // The address the system would send from on its default route: connecting
    // a UDP socket only picks the route (to a documentation address), it sends nothing.
    uint32_t preferred = 0;
    int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe >= 0)
    {
        sockaddr_in remote = MakeAddress(0xC6336401u /* 198.51.100.1 */, 9);
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        if (connect(probe, (sockaddr*)&remote, sizeof(remote)) == 0 &&
            getsockname(probe, (sockaddr*)&local, &length) == 0)
            preferred = ntohl(local.sin_addr.s_addr);
        close(probe);
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    int count = 0;
    bool preferred_seen = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        uint32_t ip = ntohl(((sockaddr_in*)entry->ifa_addr)->sin_addr.s_addr);
        // Dropping 0 also means that a preferred of 0, left when no route was found, cannot match
        // below.
        if (ip == 0 || (ip >> 24) == 127) continue;
        // Held back here so that it can go first after the loop, even if out is already full.
        if (ip == preferred)
        {
            preferred_seen = true;
            continue;
        }
        if (count < max) out[count++] = ip;
    }
    freeifaddrs(list);
    if (preferred_seen)
    {
        // With max 2 and A and B stored, B is dropped, A moves to second place and the preferred
        // address takes the first.
        if (count == max) count--;
        memmove(out + 1, out, (size_t)count * sizeof(*out));
        out[0] = preferred;
        count++;
    }
    return count;
}

// The highest byte comes first: 0xC0A80102 gives 192.168.1.2.
void PlatIPv4ToText(uint32_t ip, char* out, size_t size)
{
    snprintf(out, size, "%u.%u.%u.%u", (ip >> 24) & 255, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

// With a null ip this only tests the text; on failure *ip keeps its old value.
bool PlatIPv4FromText(const char* text, uint32_t* ip)
{
    in_addr address{};
    if (!text || inet_pton(AF_INET, text, &address) != 1) return false;
    if (ip) *ip = ntohl(address.s_addr);
    return true;
}
