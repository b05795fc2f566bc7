// The STUN client: what it sends, what it accepts, and the test sequence
// against the project's STUN server and against answers that must be ignored.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "EngDebug.h"
#include "MpSystemGetIp.h"
#include "ScopedEnv.h"
#include "Stun.h"
#include "ToolServer.h"

namespace
{
// Held in host byte order, as the addresses in StunAddress4 are. Udp turns it into network order
// with htonl when it fills a socket address.
const UInt32 k_loopback = 0x7F000001;

// Finds a part of a message among those the debug log holds, so a test clears the log before the
// step it checks; a line left from an earlier step would match too.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// A UDP socket on 127.0.0.1 (port 0: any).
int Udp(uint16_t port = 0)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(k_loopback);
    address.sin_port = htons(port);
    // A port in use makes bind fail. The descriptor is closed here and -1 returned, which
    // FreePortPair reads as "the next port is taken".
    if (bind(fd, (sockaddr*)&address, sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the system chose when the socket was bound to port 0, in host byte order.
uint16_t PortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    getsockname(fd, (sockaddr*)&address, &length);
    return ntohs(address.sin_port);
}

// A port whose next one is free too, for the client's two sockets.
int FreePortPair()
{
    // Each attempt takes a port from the system and tries to bind the one after it. If 40000 is
    // given and 40001 is in use, the attempt is dropped and another port is asked for.
    for (int attempt = 0; attempt < 50; attempt++)
    {
        int first = Udp();
        uint16_t port = PortOf(first);
        // The limit keeps port + 1 within 16 bits. From 65535 it would wrap to 0, which bind takes
        // as "any port", and a pair would be reported that does not exist.
        int second = port < 65000 ? Udp((uint16_t)(port + 1)) : -1;
        // The first socket stays bound until the second was tried. Both are closed before the
        // number is returned, because the client binds the two ports itself.
        close(first);
        if (second >= 0)
        {
            close(second);
            return port;
        }
    }
    return 0;
}

// The project's STUN server on two ports of 127.0.0.1, shared by the tests.
ToolServer& StunServer()
{
    // Started by the first test that asks and kept until the process ends, so a test also works
    // when it is run alone, and the returned reference stays valid.
    static std::unique_ptr<ToolServer> server;
    if (!server)
    {
        server.reset(new ToolServer);
        // Port 0 leaves the choice to the server, and the tests read the real numbers through
        // Port(). EXPECT is used since ASSERT cannot return from a function with a result. A
        // failed start is not repeated by later calls, so tests that need both ports check Ports()
        // first.
        EXPECT_TRUE(server->Start("cribbage-stun", {"--primary", "127.0.0.1:0", "--alternate", "127.0.0.1:0"}))
            << server->Error();
    }
    return *server;
}

// Builds the 20-byte header: type and length with the high byte first, then 16 id bytes that hold
// their own index, 4 to 19. Callers pass length 0 and set the real one with FixLength.
std::vector<unsigned char> Header(UInt16 type, UInt16 length)
{
    std::vector<unsigned char> data(20, 0);
    data[0] = (unsigned char)(type >> 8);
    data[1] = (unsigned char)type;
    data[2] = (unsigned char)(length >> 8);
    data[3] = (unsigned char)length;
    for (int i = 4; i < 20; i++)
        data[i] = (unsigned char)i;
    return data;
}

// Appends one attribute: type, length and value, without padding, so a value of 3 bytes stays 3
// bytes long. The header's length is left alone, so FixLength has to follow the last attribute.
void Attribute(std::vector<unsigned char>& data, UInt16 type, std::vector<unsigned char> value)
{
    data.push_back((unsigned char)(type >> 8));
    data.push_back((unsigned char)type);
    data.push_back((unsigned char)(value.size() >> 8));
    data.push_back((unsigned char)value.size());
    data.insert(data.end(), value.begin(), value.end());
}

// The header's length counts only what follows the 20 header bytes. With one mapped address the
// data has 20 + 4 + 8 = 32 bytes and the length becomes 12.
void FixLength(std::vector<unsigned char>& data)
{
    size_t length = data.size() - 20;
    data[2] = (unsigned char)(length >> 8);
    data[3] = (unsigned char)length;
}

// A zero byte, family 1 for IPv4, the port with its high byte first, then the four address bytes.
const std::vector<unsigned char> k_mapped = {0, 1, 0x12, 0x34, 10, 0, 0, 7}; // 10.0.0.7:4660
} // namespace

TEST(StunMessages, RequestIs28BytesWithItsChangeFlags)
{
    struct Case
    {
        bool changeIp, changePort;
        unsigned char value;
    } cases[] = {{false, false, 0}, {true, false, 4}, {false, true, 2}};
    for (const Case& c : cases)
    {
        StunAtrString none = {};
        StunMessage request;
        // The builder takes the port flag before the IP flag, the reverse of the order in Case.
        // Swapped, the second and third cases would exchange their values 4 and 2.
        stunBuildReqSimple(&request, none, c.changePort, c.changeIp, 3);
        char buffer[STUN_MAX_MESSAGE_SIZE];
        unsigned int length = stunEncodeMessage(request, buffer, sizeof(buffer), none, false);
        // 20 bytes of header, 4 of attribute type and length, and 4 of flags.
        ASSERT_EQ(length, 28u);
        const unsigned char expected[] = {0, 1, 0, 8};
        EXPECT_EQ(memcmp(buffer, expected, 4), 0);
        EXPECT_EQ((unsigned char)buffer[4], 3) << "the test number leads the transaction id";
        // Attribute type 3 with a length of 4; the flags sit in the last byte of the value.
        const unsigned char attribute[] = {0, 3, 0, 4, 0, 0, 0, c.value};
        EXPECT_EQ(memcmp(buffer + 20, attribute, 8), 0) << (int)c.value;

        StunMessage parsed;
        // The encoded bytes go back through the parser, so encoder and parser must agree on the
        // flags and on all 16 id bytes.
        ASSERT_TRUE(stunParseReceivedMessage(buffer, length, parsed, false));
        EXPECT_TRUE(parsed.hasChangeRequest);
        EXPECT_EQ(parsed.changeRequest.value, c.value);
        EXPECT_EQ(memcmp(&parsed.msgHdr.id, &request.msgHdr.id, 16), 0);
    }
    // Two requests differ in the rest of their ids.
    StunAtrString none = {};
    StunMessage a, b;
    stunBuildReqSimple(&a, none, false, false, 1);
    stunBuildReqSimple(&b, none, false, false, 1);
    // Octet 0 holds the test number, which is 1 in both requests, so only the other 15 are
    // compared.
    EXPECT_NE(memcmp(a.msgHdr.id.octet + 1, b.msgHdr.id.octet + 1, 15), 0);
}

TEST(StunMessages, ParserRefusesMalformedMessagesAndSkipsOptionalAttributes)
{
    struct Case
    {
        const char* what;
        std::vector<unsigned char> data;
        bool ok;
    };
    // Each refused case has one defect, and the rest of its message is well formed, so that a
    // refusal can only come from the rule the case names.
    std::vector<Case> cases;
    {
        std::vector<unsigned char> good = Header(0x0101, 0);
        Attribute(good, StunAttr::MappedAddress, k_mapped);
        FixLength(good);
        cases.push_back({"a mapped address", good, true});

        std::vector<unsigned char> shortBuffer = good;
        shortBuffer.resize(19);
        cases.push_back({"a buffer shorter than a header", shortBuffer, false});

        std::vector<unsigned char> mismatch = good;
        // 12 bytes follow the header, but the length now says 16.
        mismatch[3] += 4;
        cases.push_back({"a header length beyond the data", mismatch, false});

        std::vector<unsigned char> oversized = Header(0x0101, 0);
        Attribute(oversized, StunAttr::MappedAddress, k_mapped);
        FixLength(oversized);
        // Byte 23 is the low byte of the attribute's length: 20 header bytes, two of type, then
        // the high byte. The header's length stays correct, so only the check of the attribute
        // itself can refuse this.
        oversized[23] = 12; // the attribute claims 12 bytes of the 8 there are
        cases.push_back({"an attribute longer than the message", oversized, false});

        std::vector<unsigned char> unknown = Header(0x0101, 0);
        // In STUN, types below 0x8000 must be understood by the receiver. A valid mapped address
        // follows, and the message is refused all the same.
        Attribute(unknown, 0x0030, {1, 2, 3, 4});
        Attribute(unknown, StunAttr::MappedAddress, k_mapped);
        FixLength(unknown);
        cases.push_back({"an unknown mandatory type", unknown, false});

        std::vector<unsigned char> optional = Header(0x0101, 0);
        // With the top bit set the type may be skipped. The mapped address comes after it, so the
        // parser has to step over exactly these 4 bytes of value to find it.
        Attribute(optional, 0x8001, {1, 2, 3, 4});
        Attribute(optional, StunAttr::MappedAddress, k_mapped);
        FixLength(optional);
        cases.push_back({"an unknown optional type", optional, true});

        std::vector<unsigned char> ipv6 = Header(0x0101, 0);
        // The same bytes as k_mapped except for the family, which is 2.
        Attribute(ipv6, StunAttr::MappedAddress, {0, 2, 0x12, 0x34, 10, 0, 0, 7});
        FixLength(ipv6);
        cases.push_back({"an IPv6 address", ipv6, false});

        std::vector<unsigned char> badString = Header(0x0101, 0);
        Attribute(badString, StunAttr::ServerName, {'a', 'b', 'c'});
        FixLength(badString);
        cases.push_back({"a string of a length not a multiple of 4", badString, false});

        std::vector<unsigned char> errorCode = Header(0x0111, 0);
        std::vector<unsigned char> reason = {0, 0, 4, 20};
        // The value is 4 + 300 = 304 bytes, a multiple of 4, so its alignment cannot be the cause
        // of the refusal.
        reason.insert(reason.end(), 300, 'x');
        Attribute(errorCode, StunAttr::ErrorCode, reason);
        FixLength(errorCode);
        cases.push_back({"an error reason too long for its field", errorCode, false});
    }
    for (Case& c : cases)
    {
        StunMessage message;
        bool ok = stunParseReceivedMessage((char*)c.data.data(), (unsigned int)c.data.size(), message, false);
        EXPECT_EQ(ok, c.ok) << c.what;
        // The accepted cases all carry k_mapped. The parser gives the address and port in host
        // order, hence 0x0A000007 for 10.0.0.7.
        if (ok)
        {
            EXPECT_TRUE(message.hasMappedAddress) << c.what;
            EXPECT_EQ(message.mappedAddress.ipv4.addr, 0x0A000007u);
            EXPECT_EQ(message.mappedAddress.ipv4.port, 0x1234);
        }
    }
}

TEST(StunMessages, HostNamesAndPorts)
{
    // Ports 1024 to 65534 are accepted, and the rows at both ends pin the limits. A port that is
    // absent or followed by letters gives the default, the 3478 passed to the call. A refused row
    // expects address 0 and leaves the port unchecked.
    struct Case
    {
        const char* text;
        bool ok;
        UInt32 ip;
        UInt16 port;
    } cases[] = {
        {"192.0.2.5", true, 0xC0000205, 3478},      {"192.0.2.5:5000", true, 0xC0000205, 5000},
        {"192.0.2.5:12ab", true, 0xC0000205, 3478}, {"192.0.2.5:1023", false, 0, 0},
        {"192.0.2.5:1024", true, 0xC0000205, 1024}, {"192.0.2.5:65534", true, 0xC0000205, 65534},
        {"192.0.2.5:65535", false, 0, 0},           {"localhost:4000", true, k_loopback, 4000},
    };
    for (const Case& c : cases)
    {
        UInt32 ip = 0;
        UInt16 port = 0;
        EXPECT_EQ(stunParseHostName(c.text, ip, port, 3478), c.ok) << c.text;
        EXPECT_EQ(ip, c.ip) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    // Both fields start at 0, so the 0xFFFF below shows that the port is written on failure as
    // well.
    StunAddress4 server = {0, 0};
    EXPECT_FALSE(stunParseServerName("192.0.2.5:80", server));
    EXPECT_EQ(server.addr, 0u) << "a port out of range leaves no address";
    EXPECT_EQ(server.port, 0xFFFF);
}

TEST(StunProbe, OpenOnLoopbackWithTheMappedPort)
{
    ToolServer& server = StunServer();
    ASSERT_EQ(server.Ports().size(), 2u) << server.ReadyLine();
    StunAddress4 dest = {(UInt16)server.Port(0), k_loopback};
    int port = FreePortPair();
    bool preservePort = false, hairpin = false;
    // The port starts at 0, so finding the local port in it afterwards proves that the probe
    // filled it in.
    StunAddress4 mapped = {0, k_loopback};
    // Nothing translates addresses on loopback: the server sees the client's own address and port,
    // which makes the type open and the port preserved.
    EXPECT_EQ(stunNatType(dest, false, &preservePort, &hairpin, port, &mapped), StunTypeOpen);
    EXPECT_EQ(mapped.addr, k_loopback);
    EXPECT_EQ(mapped.port, port);
    EXPECT_TRUE(preservePort);
    EXPECT_TRUE(hairpin);

    // The same through the setting, as the login asks for it.
    ScopedEnv servers("CRIBBAGE_STUN_SERVERS", ("127.0.0.1:" + std::to_string(server.Port())).c_str());
    // 16 bytes hold the longest dotted address with its terminator. The "x" shows whether the call
    // wrote its result.
    char ip[16] = "x";
    uint16_t mappedPort = 0;
    port = FreePortPair();
    EXPECT_TRUE(MpSystemGetNetAddressFromStunServer(port, ip, &mappedPort, false));
    EXPECT_STREQ(ip, "127.0.0.1");
    EXPECT_EQ(mappedPort, port);
}

TEST(StunProbe, NobodyAnsweringIsBlockedButTheMappedPortIsWritten)
{
    // A port that takes datagrams and never answers, and one that refuses them.
    int silent = Udp();
    // Bound only to learn a free port number, then closed so that nobody listens there.
    int closed = Udp();
    uint16_t closedPort = PortOf(closed);
    close(closed);
    for (uint16_t serverPort : {PortOf(silent), closedPort})
    {
        ScopedEnv servers("CRIBBAGE_STUN_SERVERS", ("127.0.0.1:" + std::to_string(serverPort)).c_str());
        StunAddress4 dest = {serverPort, k_loopback};
        StunAddress4 mapped = {0, k_loopback};
        EXPECT_EQ(stunNatType(dest, false, nullptr, nullptr, FreePortPair(), &mapped), StunTypeBlocked);

        char ip[16] = "x";
        uint16_t mappedPort = 0;
        int port = FreePortPair();
        EXPECT_FALSE(MpSystemGetNetAddressFromStunServer(port, ip, &mappedPort, false));
        EXPECT_STREQ(ip, "0.0.0.0");
        EXPECT_EQ(mappedPort, port);
    }
    close(silent);
}

namespace
{
// Answers binding requests in-process, optionally with a changed transaction
// id or from another socket than the one asked.
class FakeStunServer
{
  public:
    enum Mode
    {
        kCorrect,
        kOtherId,
        kOtherSource
    };
    // Both sockets are bound before the thread starts. Port() is valid at once, and a request that
    // arrives before Run first polls waits in the socket.
    explicit FakeStunServer(Mode mode) : m_mode(mode)
    {
        m_fd = Udp();
        m_other = Udp();
        m_thread = std::thread([this] { Run(); });
    }
    ~FakeStunServer()
    {
        // The order matters: the flag ends the loop, join waits for it, and only then are the
        // sockets closed. Closed earlier, they could still be in use by Run, or their numbers
        // given to other files.
        m_stop = true;
        m_thread.join();
        close(m_fd);
        close(m_other);
    }
    uint16_t Port() const { return PortOf(m_fd); }
    int Answered() const { return m_answered; }

  private:
    void Run()
    {
        while (!m_stop)
        {
            pollfd entry{m_fd, POLLIN, 0};
            // The 20 ms limit bounds how long the destructor waits, since m_stop is looked at
            // again after each timeout.
            if (poll(&entry, 1, 20) != 1) continue;
            unsigned char request[2048];
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            ssize_t got = recvfrom(m_fd, request, sizeof(request), 0, (sockaddr*)&from, &length);
            // Drops failed reads, where got is -1, and datagrams too short to hold an id to copy.
            if (got < 20) continue;
            std::vector<unsigned char> answer = Header(0x0101, 0);
            // The client matches answers to requests by this id, so it is returned unchanged
            // except in kOtherId mode.
            memcpy(answer.data() + 4, request + 4, 16);
            if (m_mode == kOtherId) answer[19] ^= 0xFF; // the first byte still names the test
            uint16_t port = ntohs(from.sin_port);
            uint32_t ip = ntohl(from.sin_addr.s_addr);
            Attribute(answer, StunAttr::MappedAddress,
                      {0, 1, (unsigned char)(port >> 8), (unsigned char)port, (unsigned char)(ip >> 24),
                       (unsigned char)(ip >> 16), (unsigned char)(ip >> 8), (unsigned char)ip});
            FixLength(answer);
            // The other socket has the same IP and a different port, so the client must compare
            // the port as well to notice.
            int out = m_mode == kOtherSource ? m_other : m_fd;
            sendto(out, answer.data(), answer.size(), 0, (sockaddr*)&from, sizeof(from));
            m_answered++;
        }
    }

    Mode m_mode;
    int m_fd = -1, m_other = -1;
    // Both atomics are shared between the test's thread and Run: one side writes, the other reads,
    // without a lock.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};
} // namespace

TEST(StunProbe, AnswersToOtherRequestsOrFromOtherAddressesAreIgnored)
{
    struct Case
    {
        FakeStunServer::Mode mode;
        NatType expected;
    } cases[] = {
        {FakeStunServer::kCorrect, StunTypeOpen},
        {FakeStunServer::kOtherId, StunTypeBlocked},
        {FakeStunServer::kOtherSource, StunTypeBlocked},
    };
    for (const Case& c : cases)
    {
        FakeStunServer fake(c.mode);
        StunAddress4 dest = {fake.Port(), k_loopback};
        StunAddress4 mapped = {0, k_loopback};
        EXPECT_EQ(stunNatType(dest, false, nullptr, nullptr, FreePortPair(), &mapped), c.expected) << (int)c.mode;
        // Shows that answers were really sent, so a blocked result means they were ignored and not
        // that none came.
        EXPECT_GT(fake.Answered(), 0);
    }
}

TEST(StunLookup, AnAddressOnceObtainedIsNotProbedAgain)
{
    // The address found is kept for the whole process, so one left by an earlier test would
    // prevent the probe.
    MpSystemGetIpResetForTests();
    MpSystemStunSetVerbose(true);
    MpSystemStunResult result;
    {
        // No server set: no probe, nothing written.
        ScopedEnv servers("CRIBBAGE_STUN_SERVERS", nullptr);
        MpSystemGetStunAddress(FreePortPair());
        MpSystemGetStunResult(&result);
        EXPECT_FALSE(result.gotAddress);
        EXPECT_STREQ(result.ip, "");
        EXPECT_EQ(result.port, 0);
    }
    ToolServer& server = StunServer();
    // The first server does not answer; the second does.
    int silent = Udp();
    std::string setting = "127.0.0.1:" + std::to_string(PortOf(silent)) + ",127.0.0.1:" + std::to_string(server.Port());
    ScopedEnv servers("CRIBBAGE_STUN_SERVERS", setting.c_str());
    int port = FreePortPair();
    DebugClearMessages();
    MpSystemGetStunAddress(port);
    MpSystemGetStunResult(&result);
    EXPECT_TRUE(result.gotAddress);
    EXPECT_STREQ(result.ip, "127.0.0.1");
    EXPECT_EQ(result.port, port);
    EXPECT_TRUE(LogHas("MPS> Going to get STUN address (port:" + std::to_string(port) + ")..."));
    EXPECT_TRUE(LogHas("MPS> Got STUN address:  127.0.0.1:" + std::to_string(port)));

    DebugClearMessages();
    // A different port is passed on purpose. The result must still name the first one, and the log
    // must show no second attempt.
    MpSystemGetStunAddress(FreePortPair());
    EXPECT_TRUE(LogHas("MPS> Got STUN address already."));
    EXPECT_FALSE(LogHas("MPS> Going to get STUN address"));
    MpSystemGetStunResult(&result);
    EXPECT_EQ(result.port, port);
    close(silent);
    MpSystemStunSetVerbose(false);
    MpSystemGetIpResetForTests();
}

TEST(StunServerProgram, AnswersFromTheAddressTheRequestAsksFor)
{
    ToolServer& server = StunServer();
    ASSERT_EQ(server.Ports().size(), 2u) << server.ReadyLine();
    const uint16_t primary = (uint16_t)server.Port(0), alternate = (uint16_t)server.Port(1);
    struct Case
    {
        bool changeIp, changePort;
        uint16_t from;
    } cases[] = {{false, false, primary}, {true, false, primary}, {false, true, alternate}, {true, true, alternate}};
    // One socket serves all four cases, so the mapped port is the same each time.
    int client = Udp();
    for (const Case& c : cases)
    {
        StunAtrString none = {};
        StunMessage request;
        stunBuildReqSimple(&request, none, c.changePort, c.changeIp, 1);
        char buffer[STUN_MAX_MESSAGE_SIZE];
        unsigned int length = stunEncodeMessage(request, buffer, sizeof(buffer), none, false);
        ASSERT_TRUE(sendMessage(client, buffer, (int)length, k_loopback, primary, false));
        pollfd entry{client, POLLIN, 0};
        // The wait is limited to 60 seconds, so a lost answer fails the test here and getMessage
        // is called only with a datagram ready.
        ASSERT_EQ(poll(&entry, 1, 60000), 1);
        // Goes in as the room in the buffer and comes back as the size received, which the parser
        // then gets as its length.
        int size = sizeof(buffer);
        unsigned int fromIp = 0;
        unsigned short fromPort = 0;
        ASSERT_TRUE(getMessage(client, buffer, &size, &fromIp, &fromPort, false));
        EXPECT_EQ(fromPort, c.from) << c.changeIp << c.changePort;
        StunMessage answer;
        ASSERT_TRUE(stunParseReceivedMessage(buffer, (unsigned int)size, answer, false));
        EXPECT_EQ(answer.msgHdr.msgType, StunMsg::BindResponse);
        // Every request has its own id, so a late answer to an earlier case would not pass for
        // this one.
        EXPECT_EQ(memcmp(&answer.msgHdr.id, &request.msgHdr.id, 16), 0);
        EXPECT_TRUE(answer.hasMappedAddress && answer.hasSourceAddress && answer.hasChangedAddress);
        EXPECT_EQ(answer.mappedAddress.ipv4.addr, k_loopback);
        EXPECT_EQ(answer.mappedAddress.ipv4.port, PortOf(client));
        EXPECT_EQ(answer.sourceAddress.ipv4.port, c.from);
        // The changed address names the alternate port whichever port the answer came from.
        EXPECT_EQ(answer.changedAddress.ipv4.port, alternate);
    }
    close(client);
}
