#pragma once
// UDP sockets and the machine's own IPv4 addresses, beneath the network
// floor's address discovery and STUN client. Addresses and ports are in host
// order throughout; a socket is a descriptor, -1 when there is none.
#include <cstddef>
#include <cstdint>

enum PlatSocketError
{
    PLAT_SOCKET_OK = 0,
    PLAT_SOCKET_IN_USE,        // the port is taken
    PLAT_SOCKET_CANNOT_ASSIGN, // the address is not one of this machine's
    PLAT_SOCKET_UNREACHABLE,   // the peer refused or cannot be reached
    PLAT_SOCKET_NOT_SOCKET,    // the descriptor is not a socket
    PLAT_SOCKET_TOO_LARGE,     // a datagram did not fit the buffer
    PLAT_SOCKET_CREATE_FAILED, // no socket could be made
    PLAT_SOCKET_OTHER,
};

// A UDP socket bound to port (0: any) on the interface address ip (0: any).
// -1 on failure, with the kind in *error and the system's number in *code.
int PlatUdpOpen(uint16_t port, uint32_t ip, PlatSocketError* error, int* code);
void PlatSocketClose(int socket);
// The port a socket is bound to, 0 when unknown.
uint16_t PlatSocketLocalPort(int socket);

// One datagram. Send returns the bytes sent; Receive the bytes received, and
// PLAT_SOCKET_TOO_LARGE when the datagram was longer than size (its rest is
// lost). -1 on failure.
int PlatUdpSendTo(int socket, const void* data, int length, uint32_t ip, uint16_t port, PlatSocketError* error,
                  int* code);
int PlatUdpReceiveFrom(int socket, void* buffer, int size, uint32_t* ip, uint16_t* port, PlatSocketError* error,
                       int* code);

// Waits up to timeout_ms for any of the sockets to become readable and marks
// which did. The number of readable sockets, 0 on time-out, -1 on error (*code).
int PlatSocketWaitReadable(const int* sockets, bool* readable, int count, int timeout_ms, int* code);

// A descriptor that PlatSocketWaitReadable can wait on beside sockets, made
// readable from any thread by PlatWakerSignal (several signals before a drain
// count as one), so that a thread waiting on its sockets also wakes for work
// handed to it. -1 when the system gives none.
int PlatWakerOpen();
void PlatWakerSignal(int waker);
// Makes it unreadable again; true when it had been signalled.
bool PlatWakerDrain(int waker);
void PlatWakerClose(int waker);

// A timer descriptor for PlatSocketWaitReadable: readable once the time set
// has come, until it is set again. -1 when the system gives none.
int PlatTimerOpen();
// Readable in the given time from now (at least a millisecond); 0 or less
// disarms it (and makes it unreadable).
void PlatTimerSetMs(int timer, int milliseconds);
void PlatTimerClose(int timer);

// The system's text for an error number.
const char* PlatSocketErrorText(int code);

// The machine's name; false when the system has none to give.
bool PlatGetHostName(char* out, size_t size);
// The first IPv4 address of a host name; false when it has none.
bool PlatResolveIPv4(const char* name, uint32_t* ip);
// The IPv4 addresses of the interfaces that are up, loopback excluded, at most
// max of them; the interface of the default route comes first. Finding that
// route sends nothing. Returns how many were written.
int PlatGetIPv4Interfaces(uint32_t* out, int max);

// Dotted text of an address (at least 16 characters of room) and back; the
// parse takes exactly four decimal parts, as inet_pton does.
void PlatIPv4ToText(uint32_t ip, char* out, size_t size);
bool PlatIPv4FromText(const char* text, uint32_t* ip);
