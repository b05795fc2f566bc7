#pragma once
// A classic STUN client (RFC 3489): binding requests with CHANGE-REQUEST, the
// parser for the answers, and the test sequence that tells the kind of NAT in
// front of this machine and the address and port it maps the game port to.
// Addresses and ports are in host order. The client's diagnostics go to the
// standard error and output streams, not to the program's log.
#include <cstdint>

#define STUN_VERSION "0.96"
#define STUN_MAX_STRING 256
#define STUN_MAX_UNKNOWN_ATTRIBUTES 8
#define STUN_MAX_MESSAGE_SIZE 2048
#define STUN_PORT 3478

typedef int Socket;
#define INVALID_SOCKET (-1)

typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;

struct UInt128
{
    unsigned char octet[16];
};

// Message types.
namespace StunMsg
{
const UInt16 BindRequest = 0x0001;
const UInt16 BindResponse = 0x0101;
const UInt16 BindErrorResponse = 0x0111;
} // namespace StunMsg

// Attribute types.
namespace StunAttr
{
const UInt16 MappedAddress = 0x0001;
const UInt16 ResponseAddress = 0x0002;
const UInt16 ChangeRequest = 0x0003;
const UInt16 SourceAddress = 0x0004;
const UInt16 ChangedAddress = 0x0005;
const UInt16 Username = 0x0006;
const UInt16 Password = 0x0007;
const UInt16 MessageIntegrity = 0x0008;
const UInt16 ErrorCode = 0x0009;
const UInt16 UnknownAttribute = 0x000A;
const UInt16 ReflectedFrom = 0x000B;
const UInt16 XorOnly = 0x0021;
const UInt16 XorMappedAddress = 0x8020;
const UInt16 ServerName = 0x8022;
const UInt16 SecondaryAddress = 0x8050;
} // namespace StunAttr

// CHANGE-REQUEST flags.
const UInt32 ChangeIpFlag = 0x04;
const UInt32 ChangePortFlag = 0x02;

const UInt8 IPv4Family = 0x01;
const UInt8 IPv6Family = 0x02;

struct StunMsgHdr
{
    UInt16 msgType;
    UInt16 msgLength;
    UInt128 id;
};

struct StunAddress4
{
    UInt16 port;
    UInt32 addr;
};

struct StunAtrAddress4
{
    UInt8 pad;
    UInt8 family;
    StunAddress4 ipv4;
};

struct StunAtrChangeRequest
{
    UInt32 value;
};

struct StunAtrError
{
    UInt16 pad; // all zero
    UInt8 errorClass;
    UInt8 number;
    char reason[STUN_MAX_STRING + 1];
    UInt16 sizeReason;
};

struct StunAtrUnknown
{
    UInt16 attrType[STUN_MAX_UNKNOWN_ATTRIBUTES];
    UInt16 numAttributes;
};

struct StunAtrString
{
    char value[STUN_MAX_STRING];
    UInt16 sizeValue;
};

struct StunAtrIntegrity
{
    char hash[20];
};

struct StunMessage
{
    StunMsgHdr msgHdr;

    bool hasMappedAddress;
    StunAtrAddress4 mappedAddress;
    bool hasResponseAddress;
    StunAtrAddress4 responseAddress;
    bool hasChangeRequest;
    StunAtrChangeRequest changeRequest;
    bool hasSourceAddress;
    StunAtrAddress4 sourceAddress;
    bool hasChangedAddress;
    StunAtrAddress4 changedAddress;
    bool hasUsername;
    StunAtrString username;
    bool hasPassword;
    StunAtrString password;
    bool hasMessageIntegrity;
    StunAtrIntegrity messageIntegrity;
    bool hasErrorCode;
    StunAtrError errorCode;
    bool hasUnknownAttributes;
    StunAtrUnknown unknownAttributes;
    bool hasReflectedFrom;
    StunAtrAddress4 reflectedFrom;
    bool hasXorMappedAddress;
    StunAtrAddress4 xorMappedAddress;
    bool xorOnly;
    bool hasServerName;
    StunAtrString serverName;
    bool hasSecondaryAddress;
    StunAtrAddress4 secondaryAddress;
};

enum NatType
{
    StunTypeUnknown = 0,
    StunTypeFailure,
    StunTypeOpen,
    StunTypeBlocked,
    StunTypeIndependentFilter,
    StunTypeDependentFilter,
    StunTypePortDependedFilter,
    StunTypeDependentMapping,
    StunTypeFirewall,
};

bool stunParseReceivedMessage(char* buf, unsigned int bufLen, StunMessage& message, bool verbose);
void stunBuildReqSimple(StunMessage* msg, const StunAtrString& username, bool changePort, bool changeIp,
                        unsigned int id = 0);
unsigned int stunEncodeMessage(const StunMessage& message, char* buf, unsigned int bufLen,
                               const StunAtrString& password, bool verbose);
void stunMessageIntegrityPlaceholder(StunAtrIntegrity* integrity);

// A random number from the system's random source seeded once; and a port from
// 16384 to 32767.
int stunRand();
int stunRandomPortNumber();

// "host[:port]": a dotted address or a name (its first address). A port below
// 1024 or above 65534 fails; no port or one with trailing non-digits gives
// defaultPort. A failed resolution leaves 127.0.0.1 and fails.
bool stunParseHostName(const char* peerName, UInt32& ip, UInt16& portVal, UInt16 defaultPort);
// The same with port 3478; on failure the port is 65535.
bool stunParseServerName(const char* serverName, StunAddress4& stunServerAddr);

// The RFC 3489 test sequence against a server from two UDP sockets, on port
// and port + 1 (a random port when 0) of the interface in sAddr (any when 0).
// sAddr gets the mapped address of the first test's answer.
NatType stunNatType(StunAddress4& dest, bool verbose, bool* preservePort, bool* hairpin, int port, StunAddress4* sAddr);
// Sends the request of one test (1, 5, 10, 11: no change; 2, 4: change IP;
// 3: change port). With id given and not all zero, the request carries it;
// otherwise a fresh one is made and written there when given.
void stunSendTest(Socket myFd, StunAddress4& dest, const StunAtrString& username, const StunAtrString& password,
                  int testNum, bool verbose, UInt128* id = nullptr);

Socket openPort(unsigned short port, unsigned int interfaceIp, bool verbose);
void closeSocket(Socket fd);
// One datagram in: *len holds the buffer's size and gets the length received;
// a datagram that leaves fewer than two bytes of the buffer free fails.
bool getMessage(Socket fd, char* buf, int* len, unsigned int* srcIp, unsigned short* srcPort, bool verbose);
bool sendMessage(Socket fd, char* msg, int len, unsigned int dstIp, unsigned short dstPort, bool verbose);

// One probe against the first or second server of CRIBBAGE_STUN_SERVERS
// ("host[:port],host[:port]") from port and port + 1; writes the mapped
// address and port (also when no server answered: "0.0.0.0"). False when no
// server is set, the probe could not run, nobody answered or the type is unknown.
bool MpSystemGetNetAddressFromStunServer(int port, char* ipOut, uint16_t* portOut, bool secondServer);
