/*
 * Finds the public address and port a local UDP port is seen under, and classifies the NAT in
 * between, by asking a STUN server. MpSystemGetNetAddressFromStunServer picks the server from the
 * environment, resolves it and runs stunNatType. That keeps two sockets and five tests going:
 * stunSendTest builds, encodes and sends a request, while getMessage and stunParseReceivedMessage
 * turn each datagram back into a StunMessage, which is matched to its test by transaction id.
 * Numbers are big-endian on the wire and plain integers in the structs. The only state kept
 * between calls is the random generator, guarded by its own mutex.
 */
#include "Stun.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <random>
#include <thread>

#include "EngDebug.h"
#include "PlatRandom.h"
#include "MpSystemGetIp.h"
#include "PlatSocket.h"

namespace
{
// Builds the value from single bytes, so neither the machine's byte order nor the alignment of p
// matters: bytes 0x12, 0x34 give 0x1234. The casts to unsigned char stop a byte of 0x80 or more
// from being sign-extended where char is signed.
UInt16 Read16(const char* p)
{
    return (UInt16)(((unsigned char)p[0] << 8) | (unsigned char)p[1]);
}

// Each byte is widened to UInt32 before its shift, since moving a byte of 0x80 or more up by 24
// bits would not fit a signed int. The caller must have checked that 4 bytes are there.
UInt32 Read32(const char* p)
{
    return ((UInt32)(unsigned char)p[0] << 24) | ((UInt32)(unsigned char)p[1] << 16) |
           ((UInt32)(unsigned char)p[2] << 8) | (UInt32)(unsigned char)p[3];
}

// Returns the position after the value, so that writes can be chained. It checks no bounds: the
// encoder asks Fits first.
char* Write16(char* p, UInt16 value)
{
    p[0] = (char)(value >> 8);
    p[1] = (char)value;
    return p + 2;
}

char* Write32(char* p, UInt32 value)
{
    p[0] = (char)(value >> 24);
    p[1] = (char)(value >> 16);
    p[2] = (char)(value >> 8);
    p[3] = (char)value;
    return p + 4;
}

// Takes only the 8-byte IPv4 form: a pad byte, the family, 2 bytes of port, 4 bytes of address. On
// false, stunParseReceivedMessage gives up the whole message, not just this attribute.
bool ParseAtrAddress(const char* body, unsigned int hdrLen, StunAtrAddress4& result)
{
    if (hdrLen != 8)
    {
        std::clog << "hdrLen wrong for Address" << std::endl;
        return false;
    }
    result.pad = (UInt8)body[0];
    result.family = (UInt8)body[1];
    if (result.family == IPv4Family)
    {
        result.ipv4.port = Read16(body + 2);
        result.ipv4.addr = Read32(body + 4);
        return true;
    }
    if (result.family == IPv6Family)
        std::clog << "ipv6 not supported" << std::endl;
    else
        std::clog << "bad address family: " << (int)result.family << std::endl;
    return false;
}

bool ParseAtrChangeRequest(const char* body, unsigned int hdrLen, StunAtrChangeRequest& result)
{
    if (hdrLen != 4)
    {
        std::clog << "Incorrect size for ChangeRequest" << std::endl;
        return false;
    }
    result.value = Read32(body);
    return true;
}

// The class is the hundreds of the error code and the number is the rest, so a 401 arrives as
// class 4, number 1. Testing for less than 4 first matters, as hdrLen - 4 is unsigned and would
// wrap to a huge length. One byte of the reason buffer is held back for the terminator written at
// the end.
bool ParseAtrError(const char* body, unsigned int hdrLen, StunAtrError& result)
{
    // The class and number take 4 bytes; the reason fills the rest.
    if (hdrLen < 4 || hdrLen - 4 > sizeof(result.reason) - 1)
    {
        std::clog << "head on Error too large" << std::endl;
        return false;
    }
    result.pad = Read16(body);
    result.errorClass = (UInt8)body[2];
    result.number = (UInt8)body[3];
    result.sizeReason = (UInt16)(hdrLen - 4);
    memcpy(result.reason, body + 4, result.sizeReason);
    result.reason[result.sizeReason] = 0;
    return true;
}

// The value is a plain list of 2-byte types, so 6 bytes mean 3 attributes. numAttributes keeps the
// count the sender gave, while the loop also stops at the size of the array; a reader of attrType
// must apply both limits.
bool ParseAtrUnknown(const char* body, unsigned int hdrLen, StunAtrUnknown& result)
{
    if (hdrLen >= sizeof(result)) return false;
    if (hdrLen % 2 != 0) return false;
    result.numAttributes = (UInt16)(hdrLen / 2);
    for (int i = 0; i < result.numAttributes && i < STUN_MAX_UNKNOWN_ATTRIBUTES; i++)
        result.attrType[i] = Read16(body + 2 * i);
    return true;
}

// The length must stay below STUN_MAX_STRING, which leaves room for the terminator added here, and
// be a multiple of 4. An empty string passes, as 0 meets both conditions.
bool ParseAtrString(const char* body, unsigned int hdrLen, StunAtrString& result)
{
    if (hdrLen >= STUN_MAX_STRING)
    {
        std::clog << "String is too large" << std::endl;
        return false;
    }
    if (hdrLen % 4 != 0)
    {
        std::clog << "Bad length string " << hdrLen << std::endl;
        return false;
    }
    result.sizeValue = (UInt16)hdrLen;
    memcpy(result.value, body, hdrLen);
    result.value[hdrLen] = 0;
    return true;
}

bool ParseAtrIntegrity(const char* body, unsigned int hdrLen, StunAtrIntegrity& result)
{
    if (hdrLen != 20)
    {
        std::clog << "MessageIntegrity must be 20 bytes" << std::endl;
        return false;
    }
    memcpy(result.hash, body, 20);
    return true;
}

// Writes 12 bytes in all, a 4-byte head and an 8-byte value. The family is always written as IPv4,
// whatever atr.family holds, because the port and address are taken from atr.ipv4.
char* EncodeAtrAddress4(char* ptr, UInt16 type, const StunAtrAddress4& atr)
{
    ptr = Write16(ptr, type);
    ptr = Write16(ptr, 8);
    *ptr++ = (char)atr.pad;
    *ptr++ = (char)IPv4Family;
    ptr = Write16(ptr, atr.ipv4.port);
    return Write32(ptr, atr.ipv4.addr);
}

// Writes sizeValue bytes and no padding, so the size should already be a multiple of 4, as
// ParseAtrString demands of what it reads.
char* EncodeAtrString(char* ptr, UInt16 type, const StunAtrString& atr)
{
    ptr = Write16(ptr, type);
    ptr = Write16(ptr, atr.sizeValue);
    memcpy(ptr, atr.value, atr.sizeValue);
    return ptr + atr.sizeValue;
}

// Room for an attribute of length bytes (with its head) at ptr.
bool Fits(const char* start, const char* ptr, unsigned int bufLen, unsigned int length)
{
    return (unsigned int)(ptr - start) + 4 + length <= bufLen;
}

// Guards both the creation and the use of g_rand, since drawing a number changes the generator's
// state.
std::mutex g_rand_mutex;
std::mt19937* g_rand = nullptr;
} // namespace

// Fills msg from one complete datagram. False means msg may be half filled, because each has-flag
// is set before its value is parsed; the caller must then discard it.
bool stunParseReceivedMessage(char* buf, unsigned int bufLen, StunMessage& msg, bool verbose)
{
    // An attribute the sender leaves out reads as zero afterwards. stunNatType relies on this: a
    // zero changed address means there is no second address to test.
    memset(&msg, 0, sizeof(msg));
    if (!buf || bufLen < 20)
    {
        std::clog << "Bad message" << std::endl;
        return false;
    }
    msg.msgHdr.msgType = Read16(buf);
    msg.msgHdr.msgLength = Read16(buf + 2);
    memcpy(msg.msgHdr.id.octet, buf + 4, 16);
    // The header's length leaves out the 20 header bytes, so a 32-byte datagram must say 12.
    // Demanding an exact match turns away both cut-off messages and trailing bytes, and lets the
    // loop below trust size as the number of bytes left.
    if ((unsigned int)msg.msgHdr.msgLength + 20 != bufLen)
    {
        std::clog << "Message header length doesn't match message size: " << msg.msgHdr.msgLength << " - " << bufLen
                  << std::endl;
        return false;
    }
    const char* body = buf + 20;
    unsigned int size = msg.msgHdr.msgLength;
    // At the top of each turn, body points at the next head and size is what remains from there.
    // With 12 bytes left and an attribute of 8, the head takes 4 and the value 8, leaving exactly
    // 0.
    while (size > 0)
    {
        // Every attribute has a head of type and length, then its value.
        UInt16 atrType = size >= 4 ? Read16(body) : 0;
        unsigned int attrLen = size >= 4 ? Read16(body + 2) : 0;
        // A remainder too short for a head is read as type and length 0 above, so nothing past the
        // end is touched before this rejects it. The second test keeps every parser below, and the
        // step over the value, inside the message.
        if (size < 4 || attrLen + 4 > size)
        {
            std::clog << "claims attribute is larger than size of message (attribute type=" << atrType << ")"
                      << std::endl;
            return false;
        }
        body += 4;
        size -= 4;
        bool ok = true;
        switch (atrType)
        {
        case StunAttr::MappedAddress:
            msg.hasMappedAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.mappedAddress);
            break;
        case StunAttr::ResponseAddress:
            msg.hasResponseAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.responseAddress);
            break;
        case StunAttr::ChangeRequest:
            msg.hasChangeRequest = true;
            ok = ParseAtrChangeRequest(body, attrLen, msg.changeRequest);
            break;
        case StunAttr::SourceAddress:
            msg.hasSourceAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.sourceAddress);
            break;
        case StunAttr::ChangedAddress:
            msg.hasChangedAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.changedAddress);
            break;
        case StunAttr::Username:
            msg.hasUsername = true;
            ok = ParseAtrString(body, attrLen, msg.username);
            break;
        case StunAttr::Password:
            msg.hasPassword = true;
            ok = ParseAtrString(body, attrLen, msg.password);
            break;
        case StunAttr::MessageIntegrity:
            msg.hasMessageIntegrity = true;
            ok = ParseAtrIntegrity(body, attrLen, msg.messageIntegrity);
            break;
        case StunAttr::ErrorCode:
            msg.hasErrorCode = true;
            ok = ParseAtrError(body, attrLen, msg.errorCode);
            break;
        case StunAttr::UnknownAttribute:
            msg.hasUnknownAttributes = true;
            ok = ParseAtrUnknown(body, attrLen, msg.unknownAttributes);
            break;
        case StunAttr::ReflectedFrom:
            msg.hasReflectedFrom = true;
            ok = ParseAtrAddress(body, attrLen, msg.reflectedFrom);
            break;
        case StunAttr::XorMappedAddress:
            msg.hasXorMappedAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.xorMappedAddress);
            break;
        // Its presence is the whole information; if a value comes with it, the step by attrLen
        // after the switch passes over it.
        case StunAttr::XorOnly:
            msg.xorOnly = true;
            break;
        case StunAttr::ServerName:
            msg.hasServerName = true;
            ok = ParseAtrString(body, attrLen, msg.serverName);
            break;
        case StunAttr::SecondaryAddress:
            msg.hasSecondaryAddress = true;
            ok = ParseAtrAddress(body, attrLen, msg.secondaryAddress);
            break;
        default:
            // Types from 0x8000 on are optional: a server may add them.
            if (verbose) std::clog << "Unknown attribute: " << atrType << std::endl;
            // A type up to 0x7FFF is one the receiver must understand, so the message cannot be
            // used without it. Higher types fall through with ok still true and are skipped by
            // their length.
            if (atrType <= 0x7FFF) return false;
        }
        if (!ok) return false;
        body += attrLen;
        size -= attrLen;
    }
    return true;
}

void stunMessageIntegrityPlaceholder(StunAtrIntegrity* integrity)
{
    // This client sends no password, so no key to sign with: the attribute
    // keeps its place and length.
    static const char text[] = "hmac-not-implemented";
    // The text is exactly 20 characters, the length ParseAtrIntegrity demands; its terminator is
    // not copied.
    memcpy(integrity->hash, text, 20);
}

// Writes the header, then each attribute whose flag is set, in a fixed order, and returns the
// total length in bytes. It returns 0 when the buffer is missing or shorter than a header, or when
// an attribute does not fit or has an unusable size; the buffer may then hold part of a message. A
// request with just a change request takes 20 + 4 + 4 = 28 bytes.
unsigned int stunEncodeMessage(const StunMessage& msg, char* buf, unsigned int bufLen, const StunAtrString& password,
                               bool verbose)
{
    if (!buf || bufLen < 20) return 0;
    char* ptr = buf;
    ptr = Write16(ptr, msg.msgHdr.msgType);
    // The length is known only once the attributes are written, so its place is remembered here,
    // filled with 0 and overwritten at the end.
    char* lengthp = ptr;
    ptr = Write16(ptr, 0);
    memcpy(ptr, msg.msgHdr.id.octet, 16);
    ptr += 16;

    // An absent attribute counts as success, so these calls can be chained with &&. The first one
    // that does not fit stops the chain, and ok keeps later attributes from being written.
    auto address = [&](bool present, UInt16 type, const StunAtrAddress4& atr) -> bool
    {
        if (!present) return true;
        if (!Fits(buf, ptr, bufLen, 8)) return false;
        ptr = EncodeAtrAddress4(ptr, type, atr);
        return true;
    };
    auto string = [&](bool present, UInt16 type, const StunAtrString& atr) -> bool
    {
        if (!present) return true;
        // The size is checked against STUN_MAX_STRING before the copy, as sizeValue comes from the
        // caller and could otherwise read past the value array.
        if (atr.sizeValue >= STUN_MAX_STRING || !Fits(buf, ptr, bufLen, atr.sizeValue)) return false;
        ptr = EncodeAtrString(ptr, type, atr);
        return true;
    };
    bool ok = address(msg.hasMappedAddress, StunAttr::MappedAddress, msg.mappedAddress) &&
              address(msg.hasResponseAddress, StunAttr::ResponseAddress, msg.responseAddress);
    if (ok && msg.hasChangeRequest)
    {
        ok = Fits(buf, ptr, bufLen, 4);
        if (ok)
        {
            ptr = Write16(ptr, StunAttr::ChangeRequest);
            ptr = Write16(ptr, 4);
            ptr = Write32(ptr, msg.changeRequest.value);
        }
    }
    ok = ok && address(msg.hasSourceAddress, StunAttr::SourceAddress, msg.sourceAddress) &&
         address(msg.hasChangedAddress, StunAttr::ChangedAddress, msg.changedAddress) &&
         string(msg.hasUsername, StunAttr::Username, msg.username) &&
         string(msg.hasPassword, StunAttr::Password, msg.password);
    if (ok && msg.hasErrorCode)
    {
        unsigned int reason = msg.errorCode.sizeReason;
        // The value is 4 bytes of pad, class and number plus the reason, so a 12-character reason
        // needs 16 bytes and its head 4 more. The reason must be shorter than its array, the same
        // limit ParseAtrError keeps.
        ok = reason < sizeof(msg.errorCode.reason) && Fits(buf, ptr, bufLen, 4 + reason);
        if (ok)
        {
            ptr = Write16(ptr, StunAttr::ErrorCode);
            ptr = Write16(ptr, (UInt16)(4 + reason));
            ptr = Write16(ptr, 0);
            *ptr++ = (char)msg.errorCode.errorClass;
            *ptr++ = (char)msg.errorCode.number;
            memcpy(ptr, msg.errorCode.reason, reason);
            ptr += reason;
        }
    }
    if (ok && msg.hasUnknownAttributes)
    {
        // An odd count repeats the last type, keeping the 4-byte alignment.
        int count = msg.unknownAttributes.numAttributes;
        // The count may be larger than the array, as the parser stores the sender's number
        // unchanged. Three types are written as four, 8 bytes, with the third repeated; an empty
        // list makes the encoding fail.
        if (count > STUN_MAX_UNKNOWN_ATTRIBUTES) count = STUN_MAX_UNKNOWN_ATTRIBUTES;
        int written = count + (count % 2);
        ok = count > 0 && Fits(buf, ptr, bufLen, 2 * written);
        if (ok)
        {
            ptr = Write16(ptr, StunAttr::UnknownAttribute);
            ptr = Write16(ptr, (UInt16)(2 * written));
            for (int i = 0; i < written; i++)
                ptr = Write16(ptr, msg.unknownAttributes.attrType[i < count ? i : count - 1]);
        }
    }
    ok = ok && address(msg.hasReflectedFrom, StunAttr::ReflectedFrom, msg.reflectedFrom);
    if (ok && msg.xorOnly)
    {
        ok = Fits(buf, ptr, bufLen, 0);
        if (ok)
        {
            ptr = Write16(ptr, StunAttr::XorOnly);
            ptr = Write16(ptr, 0);
        }
    }
    ok = ok && address(msg.hasXorMappedAddress, StunAttr::XorMappedAddress, msg.xorMappedAddress) &&
         string(msg.hasServerName, StunAttr::ServerName, msg.serverName) &&
         address(msg.hasSecondaryAddress, StunAttr::SecondaryAddress, msg.secondaryAddress);
    // The integrity covers everything before it, so it comes last.
    if (ok && password.sizeValue > 0)
    {
        ok = Fits(buf, ptr, bufLen, 20);
        if (ok)
        {
            StunAtrIntegrity integrity;
            stunMessageIntegrityPlaceholder(&integrity);
            ptr = Write16(ptr, StunAttr::MessageIntegrity);
            ptr = Write16(ptr, 20);
            memcpy(ptr, integrity.hash, 20);
            ptr += 20;
        }
    }
    if (!ok)
    {
        if (verbose) std::clog << "Message too large for its buffer" << std::endl;
        return 0;
    }
    // Done after the integrity attribute, so the length covers it too; the 20 header bytes are
    // left out, which is what the parser checks for.
    Write16(lengthp, (UInt16)(ptr - buf - 20));
    return (unsigned int)(ptr - buf);
}

// Safe to call from several threads. The generator is made on first use and then kept for the life
// of the process.
int stunRand()
{
    std::lock_guard<std::mutex> lock(g_rand_mutex);
    if (!g_rand)
    {
        // The seed comes from the system's random bytes, with the clock as a fallback, so that
        // runs differ in their ports and transaction ids even when no random bytes can be had.
        std::random_device::result_type seed = 0;
        if (!PlatRandomBytes(&seed, sizeof(seed)))
            seed = (std::random_device::result_type)std::chrono::steady_clock::now().time_since_epoch().count();
        g_rand = new std::mt19937(seed);
    }
    // Two 15-bit draws, one of them shifted up by 16, never reach the sign bit. The result lies
    // between 0 and 0x7FFF7FFF.
    UInt32 high = (*g_rand)() & 0x7FFF;
    UInt32 low = (*g_rand)() & 0x7FFF;
    return (int)((high << 16) + low);
}

// Keeps 14 random bits and sets bit 14, giving 16384 to 32767. That is clear of the low system
// ports and leaves room for the port + 1 that stunNatType also opens.
int stunRandomPortNumber()
{
    return (stunRand() & 0x3FFF) | 0x4000;
}

// Builds a binding request with a fresh random transaction id. The change request is always
// present, with value 0 when the server should answer from the address that was asked. A username
// that is empty or too long is left out without an error.
void stunBuildReqSimple(StunMessage* msg, const StunAtrString& username, bool changePort, bool changeIp,
                        unsigned int id)
{
    memset(msg, 0, sizeof(*msg));
    msg->msgHdr.msgType = StunMsg::BindRequest;
    for (int i = 0; i < 16; i += 4)
    {
        UInt32 r = (UInt32)stunRand();
        msg->msgHdr.id.octet[i + 0] = (unsigned char)r;
        msg->msgHdr.id.octet[i + 1] = (unsigned char)(r >> 8);
        msg->msgHdr.id.octet[i + 2] = (unsigned char)(r >> 16);
        msg->msgHdr.id.octet[i + 3] = (unsigned char)(r >> 24);
    }
    // Puts the test number in the first byte, so the requests of different tests cannot share an
    // id, and the id is not all zeros, which stunSendTest reads as not yet set.
    if (id != 0) msg->msgHdr.id.octet[0] = (unsigned char)id;
    msg->hasChangeRequest = true;
    msg->changeRequest.value = (changeIp ? ChangeIpFlag : 0) | (changePort ? ChangePortFlag : 0);
    if (username.sizeValue > 0 && username.sizeValue < STUN_MAX_STRING)
    {
        msg->hasUsername = true;
        msg->username = username;
    }
}

// Splits "host:port" and resolves the host. With a port out of range neither output is touched;
// with a host that cannot be resolved portVal is already set and ip becomes the loopback address.
// Callers must go by the return value.
bool stunParseHostName(const char* peerName, UInt32& ip, UInt16& portVal, UInt16 defaultPort)
{
    if (!peerName) return false;
    char host[512];
    // Works on a copy, as the colon is overwritten to end the host name and the caller's text must
    // stay whole.
    snprintf(host, sizeof(host), "%s", peerName);
    int portNum = defaultPort;
    if (char* sep = strchr(host, ':'))
    {
        *sep = 0;
        char* end = nullptr;
        long value = strtol(sep + 1, &end, 10);
        // Text after the digits, as in "host:90x", gives the default port. "host:" gives 0 and
        // "host:70000" gives 70000, and both are refused by the range check below. The clamping
        // keeps a very large number from being cut down to a valid looking int.
        portNum = *end ? defaultPort : (value > 100000 ? 100000 : value < 0 ? 0 : (int)value);
    }
    // Accepts 1024 to 65534. Leaving out 65535 lets stunParseServerName use it as the mark of a
    // failure.
    if (portNum < 1024 || portNum >= 0xFFFF) return false;
    portVal = (UInt16)portNum;
    // A host that begins with a digit is only ever read as a dotted address; it is not looked up
    // as a name when that fails.
    if (isdigit((unsigned char)host[0]))
    {
        UInt32 address = 0;
        if (PlatIPv4FromText(host, &address))
        {
            ip = address;
            return true;
        }
        std::clog << "error was bad address " << host << std::endl;
        ip = 0x7F000001;
        return false;
    }
    UInt32 address = 0;
    if (!PlatResolveIPv4(host, &address))
    {
        std::clog << "error was " << errno << std::endl;
        ip = 0x7F000001;
        return false;
    }
    ip = address;
    return true;
}

// Always fills stunServerAddr. On failure the port is 0xFFFF, and the address is either the
// loopback one or 0, depending on how far stunParseHostName got.
bool stunParseServerName(const char* serverName, StunAddress4& stunServerAddr)
{
    UInt32 ip = 0;
    UInt16 port = STUN_PORT;
    bool ok = stunParseHostName(serverName, ip, port, STUN_PORT);
    stunServerAddr.addr = ip;
    stunServerAddr.port = ok ? port : 0xFFFF;
    return ok;
}

// Opens a UDP socket on the given port and local address. Any negative descriptor becomes
// INVALID_SOCKET, so callers have one value to compare with. stunNatType also uses this to find
// out whether an address belongs to this machine.
Socket openPort(unsigned short port, unsigned int interfaceIp, bool verbose)
{
    PlatSocketError error = PLAT_SOCKET_OK;
    int code = 0;
    Socket fd = PlatUdpOpen(port, interfaceIp, &error, &code);
    if (fd < 0)
    {
        switch (error)
        {
        case PLAT_SOCKET_CREATE_FAILED:
            std::clog << "Could not create a UDP socket:" << code << std::endl;
            break;
        case PLAT_SOCKET_IN_USE:
            std::clog << "Port " << port << " for receiving UDP is in use" << std::endl;
            break;
        case PLAT_SOCKET_CANNOT_ASSIGN:
            // Asked for on purpose to learn whether an address is this machine's.
            if (verbose) std::clog << "Cannot assign requested address" << std::endl;
            break;
        case PLAT_SOCKET_OK:
            std::clog << "Could not bind socket" << std::endl;
            break;
        default:
            std::clog << "Could not bind UDP receive port"
                      << "Error=" << code << " " << PlatSocketErrorText(code) << std::endl;
        }
        return INVALID_SOCKET;
    }
    if (verbose) std::clog << "Opened port " << port << " with fd " << fd << std::endl;
    return fd;
}

void closeSocket(Socket fd)
{
    PlatSocketClose(fd);
}

// On entry *len is the size of buf, on success the number of bytes received; on failure it is left
// as it was. False covers a datagram that cannot be used as well as a socket error, so the probe
// just goes on to its next socket.
bool getMessage(Socket fd, char* buf, int* len, unsigned int* srcIp, unsigned short* srcPort, bool verbose)
{
    if (fd == INVALID_SOCKET || !buf || !len || *len <= 2) return false;
    int originalSize = *len;
    PlatSocketError error = PLAT_SOCKET_OK;
    int code = 0;
    UInt32 ip = 0;
    UInt16 port = 0;
    int got = PlatUdpReceiveFrom(fd, buf, originalSize, &ip, &port, &error, &code);
    if (got < 0)
    {
        switch (error)
        {
        case PLAT_SOCKET_NOT_SOCKET:
            std::clog << "Error fd not a socket" << std::endl;
            break;
        case PLAT_SOCKET_UNREACHABLE:
            // What an earlier request to a closed port brings back: no answer, no error.
            if (verbose) std::clog << "Error connection reset - host not reachable" << std::endl;
            break;
        default:
            std::clog << "Socket Error=" << code << std::endl;
        }
        return false;
    }
    if (got == 0)
    {
        std::clog << "socket closed? zero len" << std::endl;
        return false;
    }
    // Room is needed for the terminator, and a datagram that nearly fills the buffer may have been
    // cut short. With a buffer of 100 bytes, 98 are accepted and 99 are refused.
    if (error == PLAT_SOCKET_TOO_LARGE || got + 1 >= originalSize)
    {
        if (verbose) std::clog << "Received a message that was too large" << std::endl;
        return false;
    }
    *len = got;
    buf[got] = 0;
    if (srcIp) *srcIp = ip;
    if (srcPort) *srcPort = port;
    return true;
}

// True only when the whole datagram went out. A zero address or port is refused before the socket
// is used, and so is a length of 0, which is what stunEncodeMessage returns on failure.
bool sendMessage(Socket fd, char* msg, int len, unsigned int dstIp, unsigned short dstPort, bool verbose)
{
    if (fd == INVALID_SOCKET || !msg || len <= 0 || dstIp == 0 || dstPort == 0) return false;
    PlatSocketError error = PLAT_SOCKET_OK;
    int code = 0;
    int sent = PlatUdpSendTo(fd, msg, len, dstIp, dstPort, &error, &code);
    if (sent < 0)
    {
        switch (error)
        {
        case PLAT_SOCKET_UNREACHABLE:
            break; // nobody there: the exchange treats it as no answer
        case PLAT_SOCKET_NOT_SOCKET:
            std::clog << "Error fd not a socket" << std::endl;
            break;
        default:
            if (code == EAFNOSUPPORT)
                std::clog << "err EAFNOSUPPORT in send" << std::endl;
            else
                std::clog << "Socket Error=" << code << std::endl;
        }
        return false;
    }
    if (sent == 0)
    {
        std::clog << "no data sent in send" << std::endl;
        return false;
    }
    if (sent != len)
    {
        if (verbose) std::clog << "only " << sent << " out of " << len << " bytes sent" << std::endl;
        return false;
    }
    return true;
}

// Sends one request for the given test. The number decides what the server is asked to change:
// tests 2 and 4 want the answer from its other IP, test 3 from its other port, the rest from where
// they were sent. The result of the send is not reported, because a lost request and a failed one
// look alike to the caller: no answer comes, and a later round sends it again.
void stunSendTest(Socket myFd, StunAddress4& dest, const StunAtrString& username, const StunAtrString& password,
                  int testNum, bool verbose, UInt128* id)
{
    bool changePort = false;
    bool changeIP = false;
    switch (testNum)
    {
    case 1:
    case 5:
    case 10:
    case 11:
        break;
    case 2:
    case 4:
        changeIP = true;
        break;
    case 3:
        changePort = true;
        break;
    default:
        std::clog << "Test " << testNum << " is unkown\n";
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    StunMessage req;
    stunBuildReqSimple(&req, username, changePort, changeIP, (unsigned int)testNum);
    // A resent request keeps its transaction id, so that a late answer to the
    // first one still counts.
    if (id)
    {
        // An all-zero id means this test has not been sent yet: the fresh id is then handed back
        // for the caller to keep. Otherwise the kept id replaces the fresh one.
        static const UInt128 zero = {};
        if (memcmp(id, &zero, sizeof(zero)) != 0)
            req.msgHdr.id = *id;
        else
            *id = req.msgHdr.id;
    }
    char buf[STUN_MAX_MESSAGE_SIZE];
    unsigned int len = stunEncodeMessage(req, buf, sizeof(buf), password, verbose);
    if (verbose) std::clog << "About to send msg of len " << len << " for test " << testNum << std::endl;
    sendMessage(myFd, buf, (int)len, dest.addr, dest.port, verbose);
    // Spaces the requests of one round a little, as a burst may be dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Probes dest and returns the kind of NAT. sAddr works both ways: its address on entry chooses the
// local interface, and after an answer to test 1 it holds the mapped address and port. Without
// that answer it is unchanged. Port 0 picks a random one; otherwise both port and port + 1 must be
// free. The call blocks until the rounds run out.
NatType stunNatType(StunAddress4& dest, bool verbose, bool* preservePort, bool* hairpin, int port, StunAddress4* sAddr)
{
    if (hairpin) *hairpin = false;
    if (preservePort) *preservePort = false;
    if (dest.addr == 0 || dest.port == 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return StunTypeFailure;
    }
    if (port == 0) port = stunRandomPortNumber();
    UInt32 interfaceIp = sAddr ? sAddr->addr : 0;

    Socket myFd1 = openPort((unsigned short)port, interfaceIp, verbose);
    // Tests 2 and 3 need a second socket: test 10 sends from the first one to the server's other
    // address, which would open the NAT to answers from there and spoil what the filter tests
    // measure.
    Socket myFd2 = openPort((unsigned short)(port + 1), interfaceIp, verbose);
    if (myFd1 == INVALID_SOCKET || myFd2 == INVALID_SOCKET)
    {
        std::clog << "Some problem opening port/interface to send on" << std::endl;
        closeSocket(myFd1);
        closeSocket(myFd2);
        return StunTypeFailure;
    }

    bool respTestI = false;
    bool isNat = true;
    StunAddress4 testIchangedAddr = {0, 0};
    StunAddress4 testImappedAddr = {0, 0};
    bool respTestI2 = false;
    // Stays true unless an answer to test 10 shows a different mapping, so a server with no second
    // address never leads to the dependent mapping result.
    bool mappedIpSame = true;
    StunAddress4 testI2dest = dest;
    bool respTestII = false;
    bool respTestIII = false;
    bool respTestHairpin = false;

    StunAtrString username;
    StunAtrString password;
    username.sizeValue = 0;
    password.sizeValue = 0;

    // One transaction id per test, kept over resends: tests 1, 10, 2, 3, 11.
    enum
    {
        kTest1,
        kTest10,
        kTest2,
        kTest3,
        kTest11,
        kTests
    };
    UInt128 ids[kTests];
    memset(ids, 0, sizeof(ids));
    bool sent[kTests] = {};

    const Socket fds[2] = {myFd1, myFd2};
    int count = 0;
    bool first = true;
    // Unknown stands for no failure here. Only an error while waiting changes it, and that
    // outranks any answers already collected.
    NatType failure = StunTypeUnknown;
    // count is the number of silent waits in a row since the start or since the first answer to
    // test 1. When nothing arrives, requests go out at count 1 and 2 and the loop ends at 3: two
    // waits of 150 ms and six sends of 10 ms, about 360 ms.
    while (count < 3)
    {
        bool readable[2] = {false, false};
        int code = 0;
        // The first wait takes no time, so the first requests leave at once instead of after 150
        // ms.
        int ready = PlatSocketWaitReadable(fds, readable, 2, first ? 0 : 150, &code);
        first = false;
        if (ready < 0)
        {
            std::clog << "Error " << code << " " << PlatSocketErrorText(code) << " in select" << std::endl;
            failure = StunTypeFailure;
            break;
        }
        if (ready == 0)
        {
            // A silent round: send every test still unanswered.
            if (++count >= 3) break;
            if (!respTestI)
            {
                stunSendTest(myFd1, dest, username, password, 1, verbose, &ids[kTest1]);
                sent[kTest1] = true;
            }
            // Can only be sent after test 1 has been answered, as that answer brings the server's
            // other address. It goes from the same socket to the same port there, so any
            // difference in the mapping is due to the destination address.
            if (!respTestI2 && respTestI && testI2dest.addr != 0 && testI2dest.port != 0)
            {
                stunSendTest(myFd1, testI2dest, username, password, 10, verbose, &ids[kTest10]);
                sent[kTest10] = true;
            }
            if (!respTestII)
            {
                stunSendTest(myFd2, dest, username, password, 2, verbose, &ids[kTest2]);
                sent[kTest2] = true;
            }
            if (!respTestIII)
            {
                stunSendTest(myFd2, dest, username, password, 3, verbose, &ids[kTest3]);
                sent[kTest3] = true;
            }
            // Sends to our own mapped address. A NAT that hairpins brings the request itself back
            // to the first socket, where its transaction id identifies it.
            if (respTestI && !respTestHairpin && testImappedAddr.addr != 0 && testImappedAddr.port != 0)
            {
                stunSendTest(myFd1, testImappedAddr, username, password, 11, verbose, &ids[kTest11]);
                sent[kTest11] = true;
            }
            continue;
        }
        for (int i = 0; i < 2; i++)
        {
            if (!readable[i]) continue;
            char msg[STUN_MAX_MESSAGE_SIZE];
            int msgLen = sizeof(msg);
            unsigned int fromIp = 0;
            unsigned short fromPort = 0;
            if (!getMessage(fds[i], msg, &msgLen, &fromIp, &fromPort, verbose)) continue;
            StunMessage resp;
            if (!stunParseReceivedMessage(msg, (unsigned int)msgLen, resp, verbose)) continue;
            // An answer belongs to a test by its whole transaction id.
            int test = -1;
            // The sent flag is needed because the id of an unsent test is still all zeros, and a
            // message with a zero id would otherwise match it.
            for (int t = 0; t < kTests; t++)
                if (sent[t] && memcmp(resp.msgHdr.id.octet, ids[t].octet, 16) == 0) test = t;
            if (test < 0)
            {
                if (verbose) std::clog << "Ignoring an answer to no request of ours" << std::endl;
                continue;
            }
            // And it must come to the socket that asked, from where the
            // request went: the server's addresses, or for the hairpin test our own.
            bool rightSocket = (test == kTest2 || test == kTest3) ? i == 1 : i == 0;
            bool rightSource;
            if (test == kTest11)
                rightSource = fromIp == testImappedAddr.addr && fromPort == testImappedAddr.port;
            else
            {
                // The changed address is known only from test 1. A test 2 answer that overtakes it
                // comes from an address not yet known and is dropped, but the test stays
                // unanswered and is sent again in the next silent round.
                bool knownChanged = respTestI && testIchangedAddr.addr != 0;
                rightSource = (fromIp == dest.addr || (knownChanged && fromIp == testIchangedAddr.addr)) &&
                              (fromPort == dest.port || (knownChanged && fromPort == testIchangedAddr.port));
            }
            if (!rightSocket || !rightSource)
            {
                if (verbose) std::clog << "Ignoring an answer from an unexpected address" << std::endl;
                continue;
            }
            switch (test)
            {
            case kTest1:
                // Only the first answer counts, so a repeated one to a resent request cannot alter
                // the mapping that test 10 is compared with.
                if (!respTestI)
                {
                    testIchangedAddr = resp.changedAddress.ipv4;
                    testImappedAddr = resp.mappedAddress.ipv4;
                    bool samePort = testImappedAddr.port == (UInt16)port;
                    if (preservePort) *preservePort = samePort;
                    // Only the address is replaced; the port stays that of dest.
                    testI2dest.addr = resp.changedAddress.ipv4.addr;
                    if (sAddr)
                    {
                        sAddr->port = testImappedAddr.port;
                        sAddr->addr = testImappedAddr.addr;
                    }
                    // Starts the rounds anew, so tests 10 and 11, which had to wait for this
                    // answer, get their full number of tries.
                    count = 0;
                }
                respTestI = true;
                break;
            case kTest2:
                respTestII = true;
                break;
            case kTest3:
                respTestIII = true;
                break;
            case kTest10:
                if (!respTestI2)
                {
                    StunAddress4 testI2mappedAddr = resp.mappedAddress.ipv4;
                    // Address and port must both agree. If test 1 was seen as port 5000 and test
                    // 10 as port 5001, the NAT makes a new mapping for each destination.
                    mappedIpSame =
                        testI2mappedAddr.addr == testImappedAddr.addr && testI2mappedAddr.port == testImappedAddr.port;
                }
                respTestI2 = true;
                break;
            case kTest11:
                if (hairpin) *hairpin = true;
                respTestHairpin = true;
                break;
            }
        }
    }

    // Behind NAT unless the mapped address is one of this machine's own.
    if (respTestI && failure == StunTypeUnknown)
    {
        // Binding succeeds only for an address this machine owns, and port 0 leaves the choice of
        // port to the system. The socket is not used for anything else.
        Socket s = openPort(0, testImappedAddr.addr, false);
        if (s != INVALID_SOCKET)
        {
            isNat = false;
            closeSocket(s);
        }
    }
    if (verbose)
    {
        std::cout << "test I = " << respTestI << std::endl;
        std::cout << "test II = " << respTestII << std::endl;
        std::cout << "test III = " << respTestIII << std::endl;
        std::cout << "test I(2) = " << respTestI2 << std::endl;
        std::cout << "is nat  = " << isNat << std::endl;
        std::cout << "mapped IP same = " << mappedIpSame << std::endl;
        std::cout << "hairpin = " << respTestHairpin << std::endl;
        std::cout << "preserver port = " << (preservePort && *preservePort) << std::endl;
    }
    closeSocket(myFd1);
    closeSocket(myFd2);
    // Without an answer to test 1 nothing else can be concluded, so this and a failed wait are
    // settled before the type is worked out.
    if (failure != StunTypeUnknown) return failure;
    if (!respTestI) return StunTypeBlocked;
    if (isNat)
    {
        // The mapping is judged first, since it outweighs how the NAT filters. Then the most open
        // filter wins: an answer to test 2 got in from an IP we had not contacted on that socket,
        // one to test 3 only from another port of the known IP. With neither, both IP and port
        // must match.
        if (!mappedIpSame) return StunTypeDependentMapping;
        if (respTestII) return StunTypeIndependentFilter;
        if (respTestIII) return StunTypeDependentFilter;
        return StunTypePortDependedFilter;
    }
    // With no NAT, an unanswered test 2 means something still blocks packets from an IP that was
    // not contacted first.
    return respTestII ? StunTypeOpen : StunTypeFirewall;
}

namespace
{
// The first or second entry of CRIBBAGE_STUN_SERVERS; false when there is none.
bool StunServerSetting(bool secondServer, char* out, size_t size)
{
    // With "one:4000, two" the first entry is "one:4000" and the second "two": spaces around an
    // entry are trimmed and entries after the second are ignored. An empty entry, or one too long
    // for out with its terminator, counts as not set.
    const char* setting = getenv("CRIBBAGE_STUN_SERVERS");
    if (!setting) return false;
    const char* start = setting;
    if (secondServer)
    {
        start = strchr(setting, ',');
        if (!start) return false;
        start++;
    }
    const char* end = strchr(start, ',');
    size_t length = end ? (size_t)(end - start) : strlen(start);
    while (length > 0 && isspace((unsigned char)*start))
        start++, length--;
    while (length > 0 && isspace((unsigned char)start[length - 1]))
        length--;
    if (length == 0 || length >= size) return false;
    memcpy(out, start, length);
    out[length] = 0;
    return true;
}
} // namespace

// Returns whether a usable mapping was found for the local port. ipOut needs room for
// MP_SYSTEM_IP_SIZE bytes, and either output may be null. On a false result the outputs may be
// untouched or may hold address 0 with the port passed in, as after a blocked probe, so they mean
// something only when this returns true.
bool MpSystemGetNetAddressFromStunServer(int port, char* ipOut, uint16_t* portOut, bool secondServer)
{
    const bool verbose = MpSystemStunIsVerbose();
    if (verbose) DebugNote("STUN> Client version: %s", STUN_VERSION);
    char name[512];
    if (!StunServerSetting(secondServer, name, sizeof(name)))
    {
        if (verbose) DebugNote("STUN> No %s STUN server set.", secondServer ? "second" : "first");
        return false;
    }
    StunAddress4 stunServerAddr = {0, 0};
    // A name that does not resolve leaves 127.0.0.1:65535, where the probe
    // below gets no answer; only a port out of range leaves no address at all.
    stunParseServerName(name, stunServerAddr);
    if (stunServerAddr.addr == 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    bool presPort = false;
    bool hairpin = false;
    StunAddress4 sAddr;
    sAddr.port = (UInt16)port;
    // Address 0 ties the probe to no particular interface. stunNatType replaces both fields when
    // test 1 is answered.
    sAddr.addr = 0;
    NatType stype = stunNatType(stunServerAddr, false, &presPort, &hairpin, port, &sAddr);
    if (verbose) DebugNote("STUN> Primary");
    bool ok = true;
    bool details = false;
    switch (stype)
    {
    case StunTypeUnknown:
        if (verbose) DebugNote("STUN> Some unknown type error detetecting NAT type");
        ok = false;
        break;
    case StunTypeFailure:
        if (verbose) DebugNote("STUN> Some stun error detetecting NAT type");
        // Returns at once, unlike the other bad results, so a probe that could not run leaves the
        // caller's outputs alone.
        return false;
    case StunTypeOpen:
        if (verbose) DebugNote("STUN> Open");
        break;
    case StunTypeBlocked:
        if (verbose) DebugNote("STUN> Blocked or could not reach STUN server");
        ok = false;
        break;
    case StunTypeIndependentFilter:
        if (verbose) DebugNote("STUN> Independent Mapping, Independent Filter");
        details = verbose;
        break;
    case StunTypeDependentFilter:
        if (verbose) DebugNote("STUN> Independent Mapping, Address Dependendent Filter");
        details = verbose;
        break;
    case StunTypePortDependedFilter:
        // Written even when not verbose, together with the two detail lines below; the other NAT
        // types are logged only on request.
        DebugNote("STUN> Independent Mapping, Port Dependent Filter");
        details = true;
        break;
    case StunTypeDependentMapping:
        if (verbose) DebugNote("STUN> Dependent Mapping");
        details = verbose;
        break;
    case StunTypeFirewall:
        if (verbose) DebugNote("STUN> Firewall");
        break;
    default:
        if (verbose) DebugNote("STUN> Unknown NAT type: %d", (int)stype);
        ok = false;
        break;
    }
    if (details)
    {
        DebugNote(presPort ? "STUN> preserves ports" : "STUN> random port");
        DebugNote(hairpin ? "STUN> will hairpin" : "STUN> no hairpin");
    }
    // Splits the address from its highest byte down: 0x0A000005 gives 10, 0, 0 and 5.
    int a = (int)(sAddr.addr >> 24) & 0xFF, b = (int)(sAddr.addr >> 16) & 0xFF, c = (int)(sAddr.addr >> 8) & 0xFF,
        d = (int)sAddr.addr & 0xFF;
    if (verbose) DebugNote("STUN> Got address: [ %d.%d.%d.%d : %d ]", a, b, c, d, sAddr.port);
    if (ipOut) snprintf(ipOut, MP_SYSTEM_IP_SIZE, "%d.%d.%d.%d", a, b, c, d);
    if (portOut) *portOut = sAddr.port;
    return ok;
}
