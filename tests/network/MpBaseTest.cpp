// The peer layer's records and calls: message numbering on the wire, peer IDs,
// addresses and their limits, set-up and tear-down of peers, and the texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "EngDebug.h"
#include "MpBase.h"
#include "NetPeerEnet.h"

namespace
{
// Exercises the MpBase calls on ENet peers and judges them by their return values, the bytes that
// arrive and the debug log. That log is shared state: LogHas searches all of it for a piece of
// text, so a test empties it first where an older message could mislead. The fixture sets the peer
// timings before MpBaseSetup and undoes both after each test. LinkedPeers supplies a connected
// pair over loopback, and NextPacket and NextId poll for what a peer has received.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Asks the peer about once a millisecond until a packet comes or the timeout, in seconds, runs
// out; null means that nothing came. The caller must give the packet back to the same peer with
// DeallocatePacket.
NetPacket* NextPacket(NetPeer* net, double timeout = 60.0)
{
    // A steady clock keeps a change of the system time from shortening or stretching the wait.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (std::chrono::steady_clock::now() < end)
    {
        if (NetPacket* packet = net->Receive()) return packet;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

// Consumes the next packet whatever it is, and reads its first byte before giving it back, as the
// data may not be touched afterwards. An ID lies between 0 and 255, so -1 can only mean a timeout.
int NextId(NetPeer* net)
{
    NetPacket* packet = NextPacket(net);
    if (!packet) return -1;
    int id = packet->data[0];
    net->DeallocatePacket(packet);
    return id;
}

class MpBaseTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Messages left by an earlier test could otherwise satisfy LogHas.
        DebugResetForTests();
        NetPeerEnetOptions options;
        options.pollMs = 5;
        options.deadMs = 3000;
        options.helloMs = 2000;
        // Set before any test makes a peer, so that the peers start with these timings.
        NetPeerEnetSetDefaultOptions(&options);
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        MpBaseExit();
        // A test that stops at a failed assertion may leave its factory installed; TearDown still
        // runs and removes it for the next test.
        NetPeerSetFactory(nullptr, nullptr);
        NetPeerEnetSetDefaultOptions(nullptr);
    }
};

// Two peers on port 0, the first connected to the second.
struct LinkedPeers
{
    // A null peer marks an end not yet set up: MpBaseSetupPeer refuses a record that already holds
    // one, and the destructor skips empty ones.
    MpBasePeer from = {nullptr, 0}, to = {nullptr, 0};
    MpBasePeerID to_id;

    // Returns true only when both ends have reported the connection, each with its own message, so
    // a test can send at once. to_id is filled last and is usable only after success. A failed
    // step returns at once and leaves the clean-up to the destructor.
    bool Link()
    {
        if (!MpBaseSetupPeer(&from, 0, 2) || !MpBaseSetupPeer(&to, 0, 2)) return false;
        MpBaseAddress address;
        // Port 0 lets the system pick a free port, so the real number has to be read back from the
        // bound address.
        MpBaseFillClientAddress(&address, "127.0.0.1", to.peer->GetMyBoundAddress().port);
        if (!MpBaseConnectPeer(&from, &address)) return false;
        if (NextId(from.peer) != NET_ID_CONNECTION_REQUEST_ACCEPTED) return false;
        if (NextId(to.peer) != NET_ID_NEW_INCOMING_CONNECTION) return false;
        MpBaseSetPeerIDFromPeer(&to_id, &to);
        return true;
    }
    // Checks each end separately because Link may have stopped half way, and destroying an empty
    // record counts as a failure and is logged.
    ~LinkedPeers()
    {
        if (from.peer) MpBaseSafelyDestroyPeer(&from);
        if (to.peer) MpBaseSafelyDestroyPeer(&to);
    }
};

TEST_F(MpBaseTest, ProgramIdsTravelHundredHigherAndTheBufferComesBackUnchanged)
{
    LinkedPeers peers;
    ASSERT_TRUE(peers.Link());
    // The cases sit at the edges: 34 travels as 134 and 154 as 254, while their outer neighbours
    // 33 and 155 are refused, as is 0.
    struct Case
    {
        EngUInt8 id;
        bool sent;
        int on_wire;
    } cases[] = {{34, true, 134}, {154, true, 254}, {33, false, -1}, {155, false, -1}, {0, false, -1}};
    for (const Case& c : cases)
    {
        DebugResetForTests();
        EngUInt8 message[4] = {c.id, 'a', 'b', 'c'};
        EXPECT_EQ(c.sent, MpBaseSendMessageFromPeerToPeer(&peers.from, &peers.to_id, message, 4, 1, 0)) << (int)c.id;
        // The caller's first byte must be back whether or not the message went out. A buffer left
        // at 134 would pass the number check when sent again and travel as 234.
        EXPECT_EQ(c.id, message[0]);
        // The full stop is part of the search: without it, a text for 15 would also be found in
        // one for 155.
        EXPECT_EQ(!c.sent, LogHas("Bad msg num " + std::to_string(c.id) + ".")) << (int)c.id;
        if (!c.sent) continue;
        NetPacket* packet = NextPacket(peers.to.peer);
        ASSERT_NE(nullptr, packet);
        EXPECT_EQ(c.on_wire, packet->data[0]);
        EXPECT_EQ(0, memcmp(packet->data + 1, "abc", 3));
        EXPECT_EQ(peers.from.peer->GetMyGUID(), packet->guid);
        peers.to.peer->DeallocatePacket(packet);
    }
    // Nothing of the refused ones arrived.
    EXPECT_EQ(nullptr, peers.to.peer->Receive());

    // A refused send to a peer that is not connected restores the byte too.
    MpBasePeerID stranger;
    // This GUID is well formed but belongs to no connected peer, and 60 is an accepted number, so
    // the refusal comes from the send itself and not from the checks before it.
    MpBaseSetPeerIDFromGuid(&stranger, NetGUID{12345, 0});
    EngUInt8 message[2] = {60, 1};
    EXPECT_FALSE(MpBaseSendMessageFromPeerToPeer(&peers.from, &stranger, message, 2, 0, 0));
    EXPECT_EQ(60, message[0]);
    EXPECT_TRUE(LogHas("Could not send message."));

    struct Refusal
    {
        MpBasePeer* peer;
        const MpBasePeerID* id;
        void* data;
        unsigned length;
        const char* text;
    };
    MpBasePeer empty = {nullptr, 0};
    MpBasePeerID unset;
    MpBaseResetPeerID(&unset);
    // Each row spoils one argument and keeps the others good, so the logged text points to that
    // argument's check. A length of zero is reported just like a null pointer.
    Refusal refusals[] = {{&empty, &peers.to_id, message, 2, "No from peer."},
                          {&peers.from, &unset, message, 2, "No to peer."},
                          {&peers.from, &peers.to_id, nullptr, 2, "No data."},
                          {&peers.from, &peers.to_id, message, 0, "No data."}};
    for (const Refusal& r : refusals)
    {
        DebugResetForTests();
        EXPECT_FALSE(MpBaseSendMessageFromPeerToPeer(r.peer, r.id, r.data, r.length, 1, 0)) << r.text;
        EXPECT_TRUE(LogHas(r.text)) << r.text;
    }
}

TEST_F(MpBaseTest, PeerIdsAreValidUnlessZeroOrAllOnesAndCompareByValue)
{
    MpBasePeerID id;
    EXPECT_TRUE(MpBaseResetPeerID(&id));
    EXPECT_FALSE(MpBaseIsPeerIDOk(&id));
    MpBaseSetPeerIDFromGuid(&id, NetGUID{0, 0});
    EXPECT_FALSE(MpBaseIsPeerIDOk(&id));
    NetGUID zero = {0, 0};
    EXPECT_FALSE(MpBaseIsGuidOk(&zero));
    EXPECT_FALSE(MpBaseIsPeerIDOk(nullptr));
    EXPECT_TRUE(LogHas(DebugGetResultCodeText(ENG_RESULT_DNEX)));

    MpBasePeerID a, b;
    // Only g decides whether two IDs are the same, so 77 with index 1 equals 77 with index 2.
    // Copying does carry the index over, which leaves b with 1, and changing g to 78 then parts
    // them.
    MpBaseSetPeerIDFromGuid(&a, NetGUID{77, 1});
    MpBaseSetPeerIDFromGuid(&b, NetGUID{77, 2});
    EXPECT_TRUE(MpBaseIsPeerIDOk(&a));
    EXPECT_TRUE(MpBaseArePeerIDsTheSame(&a, &b));
    MpBaseCopyPeerIDs(&b, &a);
    EXPECT_EQ(1, b.guid.systemIndex);
    b.guid.g = 78;
    EXPECT_FALSE(MpBaseArePeerIDsTheSame(&a, &b));
    EXPECT_FALSE(MpBaseArePeerIDsTheSame(&a, nullptr));

    MpBasePeer none = {nullptr, 0};
    // A failed call also clears its target: a held the valid 77 until now and is no longer ok, so
    // a stale ID cannot be used by mistake.
    EXPECT_FALSE(MpBaseSetPeerIDFromPeer(&a, &none));
    EXPECT_FALSE(MpBaseIsPeerIDOk(&a));
}

TEST_F(MpBaseTest, AddressesKeepTheirLimits)
{
    MpBaseAddress address;
    MpBaseResetAddress(&address);

    // A port such as 80 draws a warning but is stored all the same, and the call succeeds.
    EXPECT_TRUE(MpBaseSetAddressPort(&address, 80, 0));
    EXPECT_EQ(80, MpBaseGetPortFromAddress(&address));
    EXPECT_TRUE(LogHas("Warning: Invalid port 80."));
    DebugResetForTests();
    // With 1 as the last argument zero is accepted silently; with 0 it is accepted too, but a
    // warning is logged. The log was emptied just before so that its count can be compared with
    // zero.
    EXPECT_TRUE(MpBaseSetAddressPort(&address, 0, 1));
    EXPECT_EQ(0, address.port);
    EXPECT_EQ(0, DebugGetNumMessages());
    EXPECT_TRUE(MpBaseSetAddressPort(&address, 0, 0));
    EXPECT_TRUE(LogHas("Warning: Port number is zero."));
    EXPECT_EQ(0, MpBaseGetPortFromAddress(nullptr));

    // An IP text that is too long is cut to 44 characters and not refused, whereas an empty one is
    // refused.
    std::string fifty(50, '7');
    ASSERT_TRUE(MpBaseSetAddressIP(&address, fifty.c_str()));
    EXPECT_EQ(std::string(44, '7'), address.ip);
    EXPECT_FALSE(MpBaseSetAddressIP(&address, ""));

    ASSERT_TRUE(MpBaseFillClientAddress(&address, "192.168.1.20", 2994));
    char buffer[16];
    // The address has 12 characters and needs 13 bytes with its terminating zero, so a size of 13
    // works and 12 does not. On failure the buffer becomes an empty string, never a shortened
    // address; filling it with x beforehand proves that the call wrote the zero.
    struct
    {
        int size;
        bool ok;
    } sizes[] = {{13, true}, {12, false}, {5, false}};
    for (auto& s : sizes)
    {
        memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(s.ok, MpBaseGetIPFromAddress(&address, buffer, s.size)) << s.size;
        EXPECT_STREQ(s.ok ? "192.168.1.20" : "", buffer) << s.size;
    }
    EXPECT_TRUE(LogHas("IP too long [192.168.1.20]."));

    // The record still holds the client's IP from above, so this shows that filling in a server
    // address empties it.
    ASSERT_TRUE(MpBaseFillServerAddress(&address, 6000, 0));
    EXPECT_STREQ("", address.ip);
    NetSystemAddress system;
    system.FromString("10.1.2.3", 4000);
    ASSERT_TRUE(MpBaseFillAddressFromSystemAddress(&address, system));
    EXPECT_STREQ("10.1.2.3", address.ip);
    EXPECT_EQ(4000, address.port);
    EXPECT_TRUE(MpBaseIsSystemAddressOk(system));
    EXPECT_FALSE(MpBaseIsSystemAddressOk(NET_UNASSIGNED_SYSTEM_ADDRESS));
    // A valid IP alone is not enough: a system address with port 0 is not ok, although
    // MpBaseSetAddressPort takes a zero.
    system.port = 0;
    EXPECT_FALSE(MpBaseIsSystemAddressOk(system));
}

TEST_F(MpBaseTest, PeersAreSetUpOnceAndDestroyedSafely)
{
    MpBasePeer peer = {nullptr, 0};
    EXPECT_FALSE(MpBaseSetupPeer(&peer, 0, 0));
    EXPECT_TRUE(LogHas("Need at least 1 incoming connection."));
    ASSERT_TRUE(MpBaseSetupPeer(&peer, 0, 2));
    EXPECT_EQ(MPBASE_KIND_ANY_PORT, peer.kind);
    EXPECT_TRUE(MpBaseIsPeerOk(&peer));
    EXPECT_NE(0, peer.peer->GetMyBoundAddress().port);
    // The record already holds a peer, and replacing it would lose the only pointer to the first
    // one.
    EXPECT_FALSE(MpBaseSetupPeer(&peer, 0, 2));
    EXPECT_TRUE(LogHas(DebugGetResultCodeText(ENG_RESULT_ALEX)));
    EXPECT_STREQ("NOT_CONNECTED", MpBaseGetPeerConnectionStateText(&peer));
    MpBaseAddress own;
    ASSERT_TRUE(MpBaseFillAddressFromPeersAddress(&own, &peer));
    // A port the system has just handed out can be asked for again once freed, which tests the
    // given-port path without a fixed number that might be in use.
    EngUInt16 port = own.port;
    EXPECT_TRUE(MpBaseSafelyDestroyPeer(&peer));
    EXPECT_EQ(nullptr, peer.peer);
    EXPECT_STREQ("(error)", MpBaseGetPeerConnectionStateText(&peer));

    // The port just freed, given: a peer of kind 3 on it.
    ASSERT_TRUE(MpBaseSetupPeer(&peer, port, 2));
    EXPECT_EQ(MPBASE_KIND_GIVEN_PORT, peer.kind);
    EXPECT_EQ(port, peer.peer->GetMyBoundAddress().port);
    // A second peer on the same port fails and is left empty.
    MpBasePeer clash = {nullptr, 0};
    EXPECT_FALSE(MpBaseSetupPeer(&clash, port, 2));
    EXPECT_EQ(nullptr, clash.peer);
    EXPECT_TRUE(LogHas("Could not start peer [SOCKET_PORT_ALREADY_IN_USE]."));
    EXPECT_TRUE(MpBaseSafelyDestroyPeer(&peer));

    DebugResetForTests();
    // Destroying sets the pointer to null, so a second call finds nothing to destroy, returns
    // false and logs it.
    EXPECT_FALSE(MpBaseSafelyDestroyPeer(&peer));
    EXPECT_TRUE(LogHas("No host"));
    MpBaseHost host = {nullptr};
    EXPECT_FALSE(MpBaseSafelyDestroyHost(&host));
    // The refused set-up leaves the record empty, which is why the next one can use the same host.
    EXPECT_FALSE(MpBaseSetupHost(&host, 0, 0));
    ASSERT_TRUE(MpBaseSetupHost(&host, 0, 3));
    EXPECT_TRUE(MpBaseIsHostOk(&host));
    EXPECT_EQ(3u, host.peer->GetMaximumIncomingConnections());
    // Its ENet table: the three and room for attempts, no more.
    NetPeerEnet* enet = dynamic_cast<NetPeerEnet*>(host.peer);
    ASSERT_NE(nullptr, enet);
    // The 19 slots are the 3 connections asked for plus 16 more.
    EXPECT_EQ(19u, enet->EnetSlots());
    EXPECT_TRUE(MpBaseSafelyDestroyHost(&host));
    EXPECT_FALSE(MpBaseIsHostOk(&host));
}

int g_made = 0;
// Counts the call and builds a peer from the context, which must point to NetPeerEnetOptions that
// are still alive. The new peer passes to whoever asked for it.
NetPeer* CountingFactory(void* context)
{
    g_made++;
    return new NetPeerEnet(*(const NetPeerEnetOptions*)context);
}

TEST_F(MpBaseTest, PeersComeFromTheInstalledFactory)
{
    NetPeerEnetOptions options;
    NetPeerSetFactory(CountingFactory, &options);
    // The counter is global and would otherwise carry over when the test is repeated in one
    // process.
    g_made = 0;
    MpBasePeer peer = {nullptr, 0};
    MpBaseHost host = {nullptr};
    EXPECT_TRUE(MpBaseSetupPeer(&peer, 0, 1));
    EXPECT_TRUE(MpBaseSetupHost(&host, 0, 1));
    EXPECT_EQ(2, g_made);
    // The factory is needed only while peers are made, so it can go before they are destroyed; its
    // context is a local of this test.
    NetPeerSetFactory(nullptr, nullptr);
    MpBaseSafelyDestroyPeer(&peer);
    MpBaseSafelyDestroyHost(&host);
}

TEST_F(MpBaseTest, ConnectAndDisconnectThroughTheLayer)
{
    LinkedPeers peers;
    ASSERT_TRUE(peers.Link());
    MpBaseAddress address;
    MpBaseFillAddressFromPeerAndOtherPeerID(&address, &peers.from, &peers.to_id);
    EXPECT_STREQ("127.0.0.1", address.ip);
    EXPECT_EQ(peers.to.peer->GetMyBoundAddress().port, address.port);

    // The address just looked up leads to the peer already linked, so a second attempt is refused
    // and adds no connection.
    EXPECT_FALSE(MpBaseConnectPeer(&peers.from, &address));
    EXPECT_TRUE(LogHas("returned result: ALREADY_CONNECTED_TO_ENDPOINT."));

    MpBasePeerID unset;
    MpBaseResetPeerID(&unset);
    EXPECT_FALSE(MpBaseDisconnectPeerFromPeer(&peers.from, &unset, 0));
    EXPECT_TRUE(LogHas("Peer id is not ok"));
    ASSERT_TRUE(MpBaseDisconnectPeerFromPeer(&peers.from, &peers.to_id, 1));
    EXPECT_TRUE(LogHas("MpBase> Disconnecting peer from peer ["));
    // NextId takes whatever comes next, so this also shows that nothing else reached the other end
    // between the link and the notice.
    EXPECT_EQ(NET_ID_DISCONNECTION_NOTIFICATION, NextId(peers.to.peer));

    MpBasePeer none = {nullptr, 0};
    EXPECT_FALSE(MpBaseConnectPeer(&none, &address));
    EXPECT_TRUE(LogHas(DebugGetResultCodeText(ENG_RESULT_NSTP)));
}

TEST_F(MpBaseTest, ResultTextsNameTheValuesAndQuestionMarkOtherwise)
{
    // Each of the three functions is tried at its first and last value and one step outside, such
    // as 11 and 12 for the start-up results, so a missing or shifted text shows up.
    struct Case
    {
        const char* (*text)(int);
        int value;
        const char* expected;
    } cases[] = {
        {MpBaseGetStartupResultText, 0, "RAKNET_STARTED"},
        {MpBaseGetStartupResultText, 5, "SOCKET_PORT_ALREADY_IN_USE"},
        {MpBaseGetStartupResultText, 11, "STARTUP_OTHER_FAILURE"},
        {MpBaseGetStartupResultText, 12, "?"},
        {MpBaseGetConnectionAttemptResultText, 0, "CONNECTION_ATTEMPT_STARTED"},
        {MpBaseGetConnectionAttemptResultText, 3, "ALREADY_CONNECTED_TO_ENDPOINT"},
        {MpBaseGetConnectionAttemptResultText, 5, "SECURITY_INITIALIZATION_FAILED"},
        {MpBaseGetConnectionAttemptResultText, -1, "?"},
        {MpBaseGetConnectionStateText, 0, "PENDING"},
        {MpBaseGetConnectionStateText, 6, "NOT_CONNECTED"},
        {MpBaseGetConnectionStateText, 7, "?"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, c.text(c.value)) << c.value;
    EXPECT_STREQ("ID_CONNECTION_LOST", NetGetMessageName(NET_ID_CONNECTION_LOST));
    EXPECT_STREQ("?", NetGetMessageName(100));
}
} // namespace
