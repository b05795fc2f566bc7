// cribbage-stun: a small classic STUN server (RFC 3489) for a LAN or for
// tests. It listens on a primary and an alternate address and port, answers
// binding requests with MAPPED-ADDRESS, SOURCE-ADDRESS and CHANGED-ADDRESS, and
// honours CHANGE-REQUEST by answering from the alternate address and/or port.
// When both addresses are the same, a change of address answers from the same
// address. When ready it prints "listening on PRIMARY alternate ALTERNATE"; it
// ends on SIGINT or SIGTERM, after a number of requests or a run-time limit.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "ToolNumbers.h"

namespace
{
// Set in the signal handler and read in main's loop. The type is volatile sig_atomic_t because
// that is what a handler may write while the interrupted code goes on using it.
volatile sig_atomic_t g_stop = 0;

// Does nothing but set the flag, since few calls are allowed inside a signal handler. The loop in
// main sees the flag once poll returns and then closes the sockets itself.
void OnStop(int)
{
    g_stop = 1;
}

// Both fields hold plain host-order integers, so endpoints can be compared and shifted directly.
// Conversion to and from network order happens where a sockaddr_in is filled or read.
struct Endpoint
{
    uint32_t ip = 0; // host order
    uint16_t port = 0;
};

std::string Text(const Endpoint& e)
{
    char text[32];
    snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", e.ip >> 24, (e.ip >> 16) & 255, (e.ip >> 8) & 255, e.ip & 255,
             e.port);
    return text;
}

// "ADDRESS[:PORT]", the address in dotted decimal; a missing port is the
// option's default. A bad one is refused with a message naming the option.
bool ParseEndpoint(const char* option, const char* text, uint16_t default_port, Endpoint* out)
{
    std::string host = text;
    unsigned long port = default_port;
    // The host string is a copy of the text, so a position found in one is valid in the other: the
    // port is read from the text and the host is cut at the same place.
    const size_t colon = host.find(':');
    if (colon != std::string::npos)
    {
        if (!ToolWholeNumber(text + colon + 1, 0, 65535, &port))
        {
            fprintf(stderr, "cribbage-stun: %s takes ADDRESS[:PORT] with a port from 0 to 65535, not \"%s\"\n", option,
                    text);
            return false;
        }
        host.resize(colon);
    }
    uint32_t ip = 0;
    // The result is written after both parts have passed, so a refused option leaves the caller's
    // endpoint as it was.
    if (!ToolAddressOption("cribbage-stun", option, host.c_str(), &ip)) return false;
    *out = Endpoint{ip, (uint16_t)port};
    return true;
}

// Opens a UDP socket bound to the endpoint and returns it, or -1. With port 0 the system picks a
// port, and getsockname brings it back into the endpoint, so callers must read the port from there
// afterwards.
int OpenUdp(Endpoint* where)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(where->ip);
    address.sin_port = htons(where->port);
    socklen_t length = sizeof(address);
    if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0 || getsockname(fd, (sockaddr*)&address, &length) != 0)
    {
        fprintf(stderr, "cribbage-stun: cannot listen on %s: %s\n", Text(*where).c_str(), strerror(errno));
        close(fd);
        return -1;
    }
    where->port = ntohs(address.sin_port);
    return fd;
}

// Reads two bytes in network order: 0x01 0x01 gives 257. The caller must have checked that both
// bytes exist.
uint16_t Get16(const unsigned char* p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

// Writes in network order and returns the position after the two bytes, so that writes can be
// chained. The caller provides the room.
unsigned char* Put16(unsigned char* p, uint16_t v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
    return p + 2;
}

// Writes one address attribute of 12 bytes: a 4-byte header of type and length, then 8 bytes of
// value. The length field says 8 because it leaves out the header.
unsigned char* PutAddress(unsigned char* p, uint16_t type, const Endpoint& e)
{
    p = Put16(p, type);
    p = Put16(p, 8);
    *p++ = 0;
    *p++ = 1; // IPv4
    p = Put16(p, e.port);
    *p++ = (unsigned char)(e.ip >> 24);
    *p++ = (unsigned char)(e.ip >> 16);
    *p++ = (unsigned char)(e.ip >> 8);
    *p++ = (unsigned char)e.ip;
    return p;
}

// The CHANGE-REQUEST flags of a binding request, -1 when it is not one or is
// malformed. Other attributes are not needed to answer.
int BindingRequestFlags(const unsigned char* data, size_t length)
{
    // The size is tested first, so the header reads stay inside the data. The length field does
    // not count the 20-byte header: a request with one CHANGE-REQUEST says 8 and must be 28 bytes
    // long.
    if (length < 20 || Get16(data) != 0x0001 || (size_t)Get16(data + 2) + 20 != length) return -1;
    int flags = 0;
    size_t at = 20;
    while (at < length)
    {
        if (length - at < 4) return -1;
        uint16_t type = Get16(data + at);
        size_t size = Get16(data + at + 2);
        // Compared by subtraction: the check above ensures at least 4 bytes are left, so the
        // unsigned result cannot wrap.
        if (size > length - at - 4) return -1;
        if (type == 0x0003)
        {
            if (size != 4) return -1;
            // The flags are in the last byte of the 4-byte value, 4 + 3 bytes after the
            // attribute's start. 0x04 asks for another address, 0x02 for another port; if the
            // attribute is repeated, the last one counts.
            flags = data[at + 7] & 0x06;
        }
        at += 4 + size;
    }
    return flags;
}

void Usage(FILE* out)
{
    fprintf(out, "usage: cribbage-stun [options]\n"
                 "  --bind ADDRESS              listen on ADDRESS, ports 3478 and 3479 (default 127.0.0.1); not with\n"
                 "                              --primary or --alternate\n"
                 "  --primary ADDRESS[:PORT]    the primary address (default 127.0.0.1:3478; port 0 to 65535, 0: any)\n"
                 "  --alternate ADDRESS[:PORT]  the alternate address (default the primary's address, port 3479;\n"
                 "                              port 0 to 65535, 0: any)\n"
                 "  --max-requests N            end after answering N requests (1 to 1000000000)\n"
                 "  --seconds S                 end after S seconds (1 to 10000000)\n"
                 "  --verbose                   log every answer on the standard error stream\n"
                 "Every address is an IPv4 address in dotted decimal (a name is not looked up), every number a\n"
                 "whole number in decimal digits.\n");
}
} // namespace

// Exit status: 0 after help or a normal end, 1 when a socket cannot be opened, 2 for a bad command
// line.
int main(int argc, char** argv)
{
    Endpoint primary{0x7F000001, 3478};
    Endpoint alternate{0, 3479};
    bool alternate_given = false;
    // --bind names both addresses, as --primary and --alternate do: given
    // together, one would override the other by their order.
    bool bind_given = false;
    const char* endpoint_option = nullptr;
    long max_requests = 0;
    double seconds = 0;
    bool verbose = false;
    for (int i = 1; i < argc; i++)
    {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            Usage(stdout);
            return 0;
        }
        if (arg == "--verbose")
        {
            verbose = true;
            continue;
        }
        // Unknown names are refused before the value is looked for, so a mistyped last option is
        // reported as unknown and not as lacking a value.
        if (arg != "--bind" && arg != "--primary" && arg != "--alternate" && arg != "--max-requests" &&
            arg != "--seconds")
        {
            fprintf(stderr, "cribbage-stun: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
        if (i + 1 >= argc)
        {
            fprintf(stderr, "cribbage-stun: %s needs a value\n", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (arg == "--bind") bind_given = true;
        if (arg == "--primary" || arg == "--alternate")
            endpoint_option = arg == "--primary" ? "--primary" : "--alternate";
        // Tested after every option that takes a value, so the clash is found whichever of the two
        // came first.
        if (bind_given && endpoint_option)
        {
            fprintf(stderr,
                    "cribbage-stun: --bind and %s both set the addresses: give --bind alone, or --primary and "
                    "--alternate\n",
                    endpoint_option);
            return 2;
        }
        unsigned long whole = 0;
        bool ok = true;
        if (arg == "--primary")
            ok = ParseEndpoint("--primary", value, 3478, &primary);
        else if (arg == "--bind")
            ok = ToolAddressOption("cribbage-stun", "--bind", value, &primary.ip);
        else if (arg == "--alternate")
        {
            ok = ParseEndpoint("--alternate", value, 3479, &alternate);
            alternate_given = true;
        }
        else if (arg == "--max-requests")
        {
            ok = ToolNumberOption("cribbage-stun", "--max-requests", value, 1, 1000000000, &whole);
            max_requests = (long)whole;
        }
        else if (arg == "--seconds")
        {
            ok = ToolNumberOption("cribbage-stun", "--seconds", value, 1, 10000000, &whole);
            seconds = (double)whole;
        }
        if (!ok) return 2;
    }
    // Done after the whole command line is read, so the alternate follows the primary's final
    // address wherever that option stood.
    if (!alternate_given) alternate = Endpoint{primary.ip, 3479};

    // The answering sockets: each pair of the two addresses and two ports.
    // Port 0 is chosen on the primary address first and then kept for the alternate.
    Endpoint where[4];
    int fds[4] = {-1, -1, -1, -1};
    where[0] = primary;
    if ((fds[0] = OpenUdp(&where[0])) < 0) return 1;
    // The port really bound replaces a 0 before the other endpoints are built from it. If port 0
    // became 40001, the alternate address is bound to 40001 as well.
    primary.port = where[0].port;
    where[1] = Endpoint{primary.ip, alternate.port};
    if ((fds[1] = OpenUdp(&where[1])) < 0) return 1;
    alternate.port = where[1].port;
    int count = 2;
    if (alternate.ip != primary.ip)
    {
        where[2] = Endpoint{alternate.ip, primary.port};
        where[3] = Endpoint{alternate.ip, alternate.port};
        if ((fds[2] = OpenUdp(&where[2])) < 0 || (fds[3] = OpenUdp(&where[3])) < 0) return 1;
        count = 4;
    }

    // Zeroed, so SA_RESTART is not set and no further signals are blocked while the handler runs.
    struct sigaction action
    {
    };
    action.sa_handler = OnStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    printf("cribbage-stun listening on %s alternate %s\n", Text(primary).c_str(), Text(alternate).c_str());
    // Output to a pipe is buffered, so without the flush a program waiting for this line would not
    // see it while the server runs.
    fflush(stdout);

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    long answered = 0;
    while (!g_stop && (max_requests == 0 || answered < max_requests))
    {
        int wait_ms = -1;
        if (seconds > 0)
        {
            // The time left is worked out anew each round from a monotonic clock, so neither
            // incoming requests nor a change of the system time move the end.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            double left = seconds - ((double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9);
            if (left <= 0) break;
            wait_ms = (int)(left * 1000) + 1;
        }
        pollfd entries[4];
        for (int i = 0; i < count; i++)
            entries[i] = pollfd{fds[i], POLLIN, 0};
        int ready = poll(entries, (nfds_t)count, wait_ms);
        // An interrupted poll is no error: the loop below is skipped as ready is negative, and the
        // outer condition then looks at the stop flag.
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; ready > 0 && i < count; i++)
        {
            if (!(entries[i].revents & POLLIN)) continue;
            unsigned char request[2048];
            sockaddr_in from{};
            socklen_t from_length = sizeof(from);
            // MSG_DONTWAIT, because a socket reported readable may still have nothing to give, and
            // a blocking read would hold up the other sockets.
            ssize_t got = recvfrom(fds[i], request, sizeof(request), MSG_DONTWAIT, (sockaddr*)&from, &from_length);
            if (got <= 0) continue;
            int flags = BindingRequestFlags(request, (size_t)got);
            if (flags < 0) continue;
            // The answering socket: the receiving one with its address and/or port changed.
            Endpoint answer_from{(flags & 0x04) ? (where[i].ip == primary.ip ? alternate.ip : primary.ip) : where[i].ip,
                                 (flags & 0x02) ? (where[i].port == primary.port ? alternate.port : primary.port)
                                                : where[i].port};
            int out = fds[i];
            for (int j = 0; j < count; j++)
                if (where[j].ip == answer_from.ip && where[j].port == answer_from.port) out = fds[j];
            Endpoint client{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
            unsigned char reply[20 + 3 * 12];
            unsigned char* p = Put16(reply, 0x0101);
            p = Put16(p, 3 * 12);
            // The 16-byte transaction ID goes back unchanged, as the client uses it to match the
            // answer to its request.
            memcpy(p, request + 4, 16);
            p += 16;
            // The sender's address as it arrived here, which behind a NAT is the mapped one the
            // client wants to learn.
            p = PutAddress(p, 0x0001, client);
            p = PutAddress(p, 0x0004, answer_from);
            p = PutAddress(p, 0x0005, alternate);
            sendto(out, reply, (size_t)(p - reply), MSG_NOSIGNAL, (sockaddr*)&from, sizeof(from));
            answered++;
            if (verbose)
                fprintf(stderr, "cribbage-stun: %s asked (change %d), answered from %s\n", Text(client).c_str(), flags,
                        Text(answer_from).c_str());
        }
    }
    for (int i = 0; i < count; i++)
        close(fds[i]);
    return 0;
}
