/*
 * Supplies what transports share whatever wire they use: text forms of ids, GUIDs and addresses,
 * creation of peers and GUIDs, the hello's byte layout and packet memory. NetPeerEnet draws its
 * GUID here, sends it in a hello when a connection comes up, and opens that connection once the
 * other side's hello has been read and accepted. The factory and its context are globals used
 * without a lock, so install them before other threads create peers.
 */
#include "NetPeer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NatPunchthrough.h"
#include "NetPeerEnet.h"
#include "PlatRandom.h"
#include "PlatSocket.h"

// NetPeerMakeGUID never yields all ones, so a GUID it makes cannot be mistaken for this one.
const NetGUID NET_UNASSIGNED_GUID = {~(uint64_t)0, 0xFFFF};
const NetSystemAddress NET_UNASSIGNED_SYSTEM_ADDRESS = {0xFFFFFFFFu, 0xFFFF};

const char* NetGetMessageName(int id)
{
    switch (id)
    {
    case NET_ID_CONNECTION_REQUEST_ACCEPTED:
        return "ID_CONNECTION_REQUEST_ACCEPTED";
    case NET_ID_CONNECTION_ATTEMPT_FAILED:
        return "ID_CONNECTION_ATTEMPT_FAILED";
    case NET_ID_ALREADY_CONNECTED:
        return "ID_ALREADY_CONNECTED";
    case NET_ID_NEW_INCOMING_CONNECTION:
        return "ID_NEW_INCOMING_CONNECTION";
    case NET_ID_NO_FREE_INCOMING_CONNECTIONS:
        return "ID_NO_FREE_INCOMING_CONNECTIONS";
    case NET_ID_DISCONNECTION_NOTIFICATION:
        return "ID_DISCONNECTION_NOTIFICATION";
    case NET_ID_CONNECTION_LOST:
        return "ID_CONNECTION_LOST";
    case NET_ID_REMOTE_DISCONNECTION_NOTIFICATION:
        return "ID_REMOTE_DISCONNECTION_NOTIFICATION";
    case NET_ID_REMOTE_CONNECTION_LOST:
        return "ID_REMOTE_CONNECTION_LOST";
    case NET_ID_REMOTE_NEW_INCOMING_CONNECTION:
        return "ID_REMOTE_NEW_INCOMING_CONNECTION";
    case NET_ID_NAT_TARGET_NOT_CONNECTED:
        return "ID_NAT_TARGET_NOT_CONNECTED";
    case NET_ID_NAT_TARGET_UNRESPONSIVE:
        return "ID_NAT_TARGET_UNRESPONSIVE";
    case NET_ID_NAT_CONNECTION_TO_TARGET_LOST:
        return "ID_NAT_CONNECTION_TO_TARGET_LOST";
    case NET_ID_NAT_ALREADY_IN_PROGRESS:
        return "ID_NAT_ALREADY_IN_PROGRESS";
    case NET_ID_NAT_PUNCHTHROUGH_FAILED:
        return "ID_NAT_PUNCHTHROUGH_FAILED";
    case NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        return "ID_NAT_PUNCHTHROUGH_SUCCEEDED";
    case NET_ID_READY_EVENT_SET:
        return "ID_READY_EVENT_SET";
    case NET_ID_READY_EVENT_UNSET:
        return "ID_READY_EVENT_UNSET";
    case NET_ID_READY_EVENT_ALL_SET:
        return "ID_READY_EVENT_ALL_SET";
    default:
        break;
    }
    // Program messages share one name: 134 and 200 both give it, while 256 does not fit a first
    // byte and gives "?".
    if (id >= NET_ID_USER_PACKET_ENUM && id <= 255) return "ID_USER_PACKET_ENUM";
    return "?";
}

void NetGUID::ToString(char* out, int size) const
{
    if (!out || size <= 0) return;
    // The largest value has 20 digits, 21 characters with the terminator; snprintf cuts the text
    // to fit a smaller buffer.
    snprintf(out, (size_t)size, "%llu", (unsigned long long)g);
}

void NetSystemAddress::ToString(bool with_port, char* out, int size, char delimiter) const
{
    if (!out || size <= 0) return;
    // The first octet is the top byte: 0x7F000001 prints as 127.0.0.1.
    if (with_port)
        snprintf(out, (size_t)size, "%u.%u.%u.%u%c%u", (ip >> 24) & 255, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255,
                 delimiter, (unsigned)port);
    else
        snprintf(out, (size_t)size, "%u.%u.%u.%u", (ip >> 24) & 255, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
}

bool NetSystemAddress::FromString(const char* text, EngUInt16 new_port)
{
    if (!text) return false;
    uint32_t parsed = 0;
    if (!PlatIPv4FromText(text, &parsed)) return false;
    ip = parsed;
    port = new_port;
    return true;
}

bool NetSystemAddress::IsLANAddress() const
{
    EngUInt32 a = ip >> 24, b = (ip >> 16) & 255;
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 169 && b == 254);
}

namespace
{
NetPeerFactory g_factory = nullptr;
void* g_factory_context = nullptr;
} // namespace

void NetPeerSetFactory(NetPeerFactory factory, void* context)
{
    g_factory = factory;
    g_factory_context = context;
}

NetPeer* NetPeerGetInstance()
{
    if (g_factory) return g_factory(g_factory_context);
    return new NetPeerEnet(NetPeerEnetGetDefaultOptions());
}

void NetPeerDestroyInstance(NetPeer* peer)
{
    // Peers from an installed factory end here too, so the factory must create them with new.
    delete peer;
}

bool NetPeerMakeGUID(NetGUID* out)
{
    if (!out) return false;
    // 0 and all ones are reserved, so such a draw is thrown away and repeated, at most eight
    // times.
    for (int tries = 0; tries < 8; tries++)
    {
        uint64_t value = 0;
        if (!PlatRandomBytes(&value, sizeof(value))) return false;
        if (value != 0 && value != ~(uint64_t)0)
        {
            out->g = value;
            out->systemIndex = 0;
            return true;
        }
    }
    return false;
}

void NetPeerWriteHello(const NetGUID& guid, unsigned char out[NET_HELLO_SIZE])
{
    out[0] = NET_CONTROL_BYTE;
    out[1] = NET_CONTROL_HELLO;
    out[2] = NET_HELLO_VERSION;
    // i = 0 writes the top byte to out[3] and i = 7 the lowest to out[10], filling the 11 bytes.
    for (int i = 0; i < 8; i++)
        out[3 + i] = (unsigned char)(guid.g >> (56 - 8 * i));
}

bool NetPeerReadHello(const unsigned char* data, unsigned length, NetGUID* guid)
{
    if (!data || length != NET_HELLO_SIZE || data[0] != NET_CONTROL_BYTE || data[1] != NET_CONTROL_HELLO ||
        data[2] != NET_HELLO_VERSION)
        return false;
    uint64_t value = 0;
    for (int i = 0; i < 8; i++)
        value = (value << 8) | data[3 + i];
    if (guid)
    {
        guid->g = value;
        // The index does not travel in the hello; NetPeerEnet sets it from its own connection id
        // afterwards.
        guid->systemIndex = 0;
    }
    return true;
}

// The implementation's destructor has detached every plug-in by now.
NetPeer::~NetPeer()
{
    // DetachPlugin is pure virtual at this level and must not be called from here.
    delete m_facilitator;
}

void NetPeer::ActAsFacilitator(bool on)
{
    if (on && !m_facilitator)
    {
        m_facilitator = new NatPunchthroughFacilitator();
        AttachPlugin(m_facilitator);
    }
    else if (!on && m_facilitator)
    {
        // Detach first: the service thread calls whatever is still in the plug-in list.
        DetachPlugin(m_facilitator);
        delete m_facilitator;
        m_facilitator = nullptr;
    }
}

NetPacket* NetPeer::AllocatePacket(unsigned length)
{
    // Header and data share one block, so a single free() releases both. Length 0 still gets one
    // byte, keeping data inside the block.
    NetPacket* packet = (NetPacket*)malloc(sizeof(NetPacket) + (length ? length : 1));
    if (!packet) return nullptr;
    packet->systemAddress = NET_UNASSIGNED_SYSTEM_ADDRESS;
    packet->guid = NET_UNASSIGNED_GUID;
    packet->length = length;
    packet->data = (unsigned char*)(packet + 1);
    // 0 means no connection, which leaves the packet out of the queued byte counts.
    packet->connection = 0;
    return packet;
}
