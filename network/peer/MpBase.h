#pragma once
// The thin layer every network layer uses over the peer transport: peers and
// hosts as small records, peer IDs, addresses, connecting, disconnecting and
// sending program messages, with every failure logged.
//
// Program message numbering: a program message's first byte is its id, 34 to
// 154; on the wire it is the id + 100 (134 to 254), clear of the transport's
// own event ids. The sender adds 100 in place and takes it off again after the
// send, so the caller's buffer comes back as it was. A receiver reads a first
// byte of 134 or more as program id (byte - 100), anything lower as an event.
// Receiving is not wrapped: owners drain their peer with NetPeer::Receive.
#include "EngTypes.h"
#include "NetPeer.h"

#define MPBASE_MESSAGE_ID_OFFSET 100
#define MPBASE_FIRST_MESSAGE_ID 34
#define MPBASE_LAST_MESSAGE_ID 154
#define MPBASE_IP_TEXT_SIZE 64
#define MPBASE_IP_MAX_CHARS 44
#define MPBASE_KIND_ANY_PORT 2
#define MPBASE_KIND_GIVEN_PORT 3
#define MPBASE_SAFE_DESTROY_BLOCK_MS 1000

// A transport instance used as a server; null when not set up.
struct MpBaseHost
{
    NetPeer* peer;
};

// A transport instance used as a peer; kind 3 when started on a given port, 2 on any.
struct MpBasePeer
{
    NetPeer* peer;
    EngUInt8 kind;
};

// Names a peer; valid unless the value is 0 or all ones. Two IDs are the same
// when their values are; the system index is only copied.
struct MpBasePeerID
{
    NetGUID guid;
};

// An IPv4 address as dotted text (at most 44 characters kept; no port in it)
// and its port in host byte order.
struct MpBaseAddress
{
    char ip[MPBASE_IP_TEXT_SIZE];
    EngUInt16 port;
};

// One received packet, as handed to a dispatcher.
struct MpBaseEvent
{
    NetPacket* packet;
};

// Module.
bool MpBaseSetup(char verbose);
bool MpBaseIsSetup();
void MpBaseExit();

// Hosts and peers.
bool MpBaseSetupHost(MpBaseHost* host, EngUInt16 port, int maxConnections);
bool MpBaseSetupPeer(MpBasePeer* peer, EngUInt16 port, int maxIncoming);
bool MpBaseStartupRakNetPeer(NetPeer* instance, EngUInt16 port, int maxConnections);
bool MpBaseIsHostOk(MpBaseHost* host);
bool MpBaseIsPeerOk(MpBasePeer* peer);
// Forget the instance without stopping it (it has been handed to another owner).
void MpBaseResetHost(MpBaseHost* host);
void MpBaseResetPeer(MpBasePeer* peer);
bool MpBaseSafelyDestroyHost(MpBaseHost* host);
bool MpBaseSafelyDestroyPeer(MpBasePeer* peer);

// Connecting and disconnecting.
bool MpBaseConnectPeer(MpBasePeer* peer, const MpBaseAddress* address);
bool MpBaseDisconnectPeer(MpBasePeer* peer, const NetAddressOrGUID& target);
bool MpBaseDisconnectPeerFromHost(MpBaseHost* host, const MpBasePeerID* peerID, char verbose);
bool MpBaseDisconnectPeerFromPeer(MpBasePeer* peer, const MpBasePeerID* peerID, char verbose);
const char* MpBaseGetPeerConnectionStateText(MpBasePeer* peer);

// Sending a program message (first byte 34 to 154).
bool MpBaseSendMessageFromPeerToPeer(MpBasePeer* peer, const MpBasePeerID* peerID, void* data, unsigned length,
                                     char reliable, char verbose);

// Peer IDs.
bool MpBaseIsPeerIDOk(const MpBasePeerID* peerID);
bool MpBaseIsGuidOk(const NetGUID* guid);
bool MpBaseResetPeerID(MpBasePeerID* peerID);
bool MpBaseCopyPeerIDs(MpBasePeerID* to, const MpBasePeerID* from);
bool MpBaseSetPeerIDFromGuid(MpBasePeerID* peerID, const NetGUID& guid);
bool MpBaseSetPeerIDFromPeer(MpBasePeerID* peerID, MpBasePeer* peer);
bool MpBaseArePeerIDsTheSame(const MpBasePeerID* a, const MpBasePeerID* b);

// Addresses.
bool MpBaseResetAddress(MpBaseAddress* address);
bool MpBaseSetAddressIP(MpBaseAddress* address, const char* text);
bool MpBaseSetAddressPort(MpBaseAddress* address, EngUInt16 port, char allowZero);
bool MpBaseFillServerAddress(MpBaseAddress* address, EngUInt16 port, char allowZero);
bool MpBaseFillClientAddress(MpBaseAddress* address, const char* text, EngUInt16 port);
EngUInt16 MpBaseGetPortFromAddress(const MpBaseAddress* address);
// Fails, with an empty buffer, unless the whole text and its terminator fit.
bool MpBaseGetIPFromAddress(const MpBaseAddress* address, char* buffer, int size);
bool MpBaseFillAddressFromSystemAddress(MpBaseAddress* address, const NetSystemAddress& systemAddress);
bool MpBaseFillAddressFromPeersAddress(MpBaseAddress* address, MpBasePeer* peer);
bool MpBaseFillAddressFromPeerAndOtherPeerID(MpBaseAddress* address, MpBasePeer* peer, const MpBasePeerID* peerID);
bool MpBaseIsSystemAddressOk(const NetSystemAddress& systemAddress);

// Names of the transport's results, for log lines; "?" for any other value.
const char* MpBaseGetStartupResultText(int result);
const char* MpBaseGetConnectionAttemptResultText(int result);
const char* MpBaseGetConnectionStateText(int state);
