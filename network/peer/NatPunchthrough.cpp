/*
 * Opens a path between two peers behind routers, with a client half in each peer and a facilitator
 * half in the peer both are connected to. OpenNAT only queues a request; the next OnTick sends it,
 * the facilitator answers with one punch order to each side, and OnControlMessage turns that order
 * into a Punch. OnTick then sends probes until OnRawDatagram sees an ack or the time runs out, and
 * outcomes go to the peer's receive queue. The client's lists, peer pointer and facilitator are
 * shared between callers and hooks under m_lock, and methods ending in Locked expect it held.
 */
#include "NatPunchthrough.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void NatWriteU64(unsigned char* out, uint64_t value)
{
    // Fills from the last byte backwards, so the lowest byte lands in out[7]: 0x0102 gives six
    // zeros, then 01, 02.
    for (int i = 7; i >= 0; i--, value >>= 8)
        out[i] = (unsigned char)value;
}

uint64_t NatReadU64(const unsigned char* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; i++)
        value = (value << 8) | in[i];
    return value;
}

void NatWriteProbe(unsigned char out[NAT_PROBE_SIZE], int kind, const NetGUID& sender, const NetGUID& target,
                   uint64_t token)
{
    // The fields fill the datagram exactly: 4 marker bytes, 1 kind and three 8-byte numbers make
    // 29.
    out[0] = 0xFF;
    out[1] = 0xFF;
    out[2] = 'P';
    out[3] = 'T';
    out[4] = (unsigned char)kind;
    NatWriteU64(out + 5, sender.g);
    NatWriteU64(out + 13, target.g);
    NatWriteU64(out + 21, token);
}

namespace
{
NetGUID GuidOf(uint64_t value)
{
    // Only g travels in the messages, so the second member is zero in each GUID rebuilt from the
    // wire.
    NetGUID guid = {value, 0};
    return guid;
}

void AddressText(const NetSystemAddress& address, char* out, int size)
{
    address.ToString(true, out, size, ':');
}
} // namespace

NatPunchthroughClient::NatPunchthroughClient()
    : m_debug(nullptr), m_peer(nullptr), m_have_facilitator(false), m_facilitator(NET_UNASSIGNED_SYSTEM_ADDRESS)
{
}

NatPunchthroughClient::~NatPunchthroughClient() {}

void NatPunchthroughClient::SetDebugInterface(NatPunchthroughDebugInterface* debug)
{
    m_debug = debug;
}

void NatPunchthroughClient::Note(const char* format, ...)
{
    // Loaded once, so the null test and the call below use the same pointer even if
    // SetDebugInterface changes it in between.
    NatPunchthroughDebugInterface* debug = m_debug.load();
    if (!debug) return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    debug->OnClientMessage(text);
}

bool NatPunchthroughClient::OpenNAT(const NetGUID& target, const NetSystemAddress& facilitator)
{
    // Only the pointer is read under m_lock; the queries to the peer below run without it.
    NetPeer* peer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        peer = m_peer;
    }
    if (!peer || target == NET_UNASSIGNED_GUID || facilitator == NET_UNASSIGNED_SYSTEM_ADDRESS) return false;
    if (target == peer->GetMyGUID()) return false;
    NetGUID facilitator_guid = peer->GetGuidFromSystemAddress(facilitator);
    char text[32];
    AddressText(facilitator, text, sizeof(text));
    if (facilitator_guid == NET_UNASSIGNED_GUID || peer->GetConnectionState(facilitator) != NET_IS_CONNECTED)
    {
        Note("OpenNAT: not connected to the facilitator %s", text);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // One facilitator is remembered for all requests. A later call naming another replaces it, and
    // OnControlMessage then drops orders from the earlier one.
    m_have_facilitator = true;
    m_facilitator = facilitator;
    Request request = {target, facilitator_guid};
    m_requests.push_back(request);
    char guid_text[24];
    target.ToString(guid_text, sizeof(guid_text));
    Note("OpenNAT to %s through %s", guid_text, text);
    // The request goes out at the service's next tick, which may be resting.
    peer->WakeService();
    return true;
}

double NatPunchthroughClient::NextTickDue(double now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_requests.empty()) return now;
    // An hour ahead stands for nothing to do. A punch started at 10.0 with its next probe at 10.35
    // gives 10.35; once it has succeeded only its expiry at 12.0 counts.
    double due = now + 3600.0;
    for (const Punch& punch : m_punches)
    {
        // An order that has just arrived has no times yet; OnTick must run at once to set them.
        if (punch.start < 0) return now;
        due = std::min(due, punch.start + NAT_PUNCH_SECONDS);
        if (!punch.succeeded) due = std::min(due, punch.next_probe);
    }
    return due;
}

void NatPunchthroughClient::FindRouterPortStride(const NetSystemAddress& facilitator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_have_facilitator = true;
    m_facilitator = facilitator;
}

void NatPunchthroughClient::OnAttach(NetPeer* peer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_peer = peer;
}

void NatPunchthroughClient::OnDetach(NetPeer* peer)
{
    (void)peer;
    std::lock_guard<std::mutex> guard(m_lock);
    m_peer = nullptr;
    // Pending requests and running punches end here without a result packet.
    m_requests.clear();
    m_asked.clear();
    m_punches.clear();
}

NatPunchthroughClient::Punch* NatPunchthroughClient::FindPunchLocked(const NetGUID& other)
{
    // The pointer leads into m_punches, so it holds only until an entry is added or erased.
    for (Punch& punch : m_punches)
        if (punch.other == other) return &punch;
    return nullptr;
}

void NatPunchthroughClient::QueueResultLocked(NetPeer* peer, EngUInt8 id, const NetGUID& guid,
                                              const NetSystemAddress& address, const unsigned char* body,
                                              unsigned body_length)
{
    // One byte more than the body, for the id in front. If no packet can be had, the result is
    // dropped.
    NetPacket* packet = peer->AllocatePacket(1 + body_length);
    if (!packet) return;
    packet->data[0] = id;
    if (body_length) memcpy(packet->data + 1, body, body_length);
    packet->guid = guid;
    packet->systemAddress = address;
    peer->QueuePacketLocked(packet);
}

void NatPunchthroughClient::SendProbeLocked(NetPeer* peer, const Punch& punch, int kind, const NetSystemAddress& to)
{
    unsigned char probe[NAT_PROBE_SIZE];
    // The GUIDs are written from this side's view: the receiver looks up its punch by the sender
    // and compares the target with its own GUID.
    NatWriteProbe(probe, kind, peer->GetMyGUID(), punch.other, punch.token);
    peer->SendRawDatagramLocked(probe, sizeof(probe), to);
}

void NatPunchthroughClient::OnTick(NetPeer* peer, double now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Request& request : m_requests)
    {
        unsigned char target[8];
        NatWriteU64(target, request.target.g);
        char text[24];
        request.target.ToString(text, sizeof(text));
        Punch* punch = FindPunchLocked(request.target);
        bool asked = std::find(m_asked.begin(), m_asked.end(), request.target) != m_asked.end();
        // A target counts as in progress from the sent request until the facilitator answers, then
        // while its punch is unfinished. A punch that has succeeded but not yet expired does not
        // block a new request.
        if (asked || (punch && !punch->succeeded))
        {
            Note("OpenNAT to %s: already in progress", text);
            QueueResultLocked(peer, NET_ID_NAT_ALREADY_IN_PROGRESS, request.facilitator, m_facilitator, target, 8);
            continue;
        }
        unsigned char message[NAT_REQUEST_SIZE] = {NET_CONTROL_BYTE, NAT_CONTROL_REQUEST};
        memcpy(message + 2, target, 8);
        if (!peer->SendControlLocked(message, sizeof(message), request.facilitator))
        {
            // The facilitator went between the call and this tick.
            Note("OpenNAT to %s: the facilitator is gone", text);
            QueueResultLocked(peer, NET_ID_NAT_TARGET_NOT_CONNECTED, request.facilitator, m_facilitator, target, 8);
            continue;
        }
        // Recorded only after the send worked, because apart from a detach only the facilitator's
        // answer takes it off again.
        m_asked.push_back(request.target);
    }
    m_requests.clear();

    for (size_t i = 0; i < m_punches.size();)
    {
        Punch& punch = m_punches[i];
        // The clock starts at the first tick rather than when the order arrives, and the first
        // probe is due in this same pass.
        if (punch.start < 0) punch.start = punch.next_probe = now;
        // Expiry is tested before probing: a punch started at 10.0 ends at the first tick at or
        // after 12.0. One that succeeded goes silently, its result having been queued already.
        if (now - punch.start >= NAT_PUNCH_SECONDS)
        {
            if (!punch.succeeded)
            {
                char text[24];
                punch.other.ToString(text, sizeof(text));
                Note("Punch-through to %s failed: no answer", text);
                unsigned char initiator = punch.initiator ? 1 : 0;
                QueueResultLocked(peer, NET_ID_NAT_PUNCHTHROUGH_FAILED, punch.other, punch.address, &initiator, 1);
            }
            m_punches.erase(m_punches.begin() + (long)i);
            // The next punch has moved into slot i, so i stays; the reference must not be used
            // after the erase.
            continue;
        }
        if (!punch.succeeded && now >= punch.next_probe)
        {
            SendProbeLocked(peer, punch, NAT_PROBE_KIND_PROBE, punch.address);
            // Keeps the 0.05 s rhythm when a tick is slightly late: due at 10.00 and ticked at
            // 10.02, the next is 10.05. After a long gap, ticked at 10.20, it becomes 10.20, so
            // missed probes are not made up one by one.
            punch.next_probe = std::max(punch.next_probe + NAT_PROBE_INTERVAL_SECONDS, now);
        }
        i++;
    }
}

bool NatPunchthroughClient::OnControlMessage(NetPeer* peer, const NetGUID& from, const NetSystemAddress& address,
                                             const unsigned char* data, unsigned length)
{
    // False leaves the message unclaimed; past this point even a dropped message returns true.
    if (length < 2 || (data[1] != NAT_CONTROL_CONNECT && data[1] != NAT_CONTROL_FAIL)) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    char from_text[32];
    AddressText(address, from_text, sizeof(from_text));
    // Only the facilitator this client asked (or was pointed at) may order a
    // punch: anyone else could make it send datagrams wherever they liked.
    if (!m_have_facilitator || address != m_facilitator)
    {
        Note("Dropped a punch-through message from %s, which is not the facilitator", from_text);
        return true;
    }
    if (data[1] == NAT_CONTROL_FAIL)
    {
        // The length is tested first, since a two-byte message has no data[2]. The id range keeps
        // a failure message from queuing any other packet id, such as a success.
        if (length != NAT_FAIL_SIZE || data[2] < NET_ID_NAT_TARGET_NOT_CONNECTED ||
            data[2] > NET_ID_NAT_CONNECTION_TO_TARGET_LOST)
        {
            Note("Dropped a malformed failure from %s", from_text);
            return true;
        }
        NetGUID target = GuidOf(NatReadU64(data + 3));
        // Frees the target, so that OpenNAT can ask for it again.
        m_asked.erase(std::remove(m_asked.begin(), m_asked.end(), target), m_asked.end());
        Note("Facilitator: %s", NetGetMessageName(data[2]));
        QueueResultLocked(peer, data[2], from, address, data + 3, 8);
        return true;
    }
    if (length != NAT_CONNECT_SIZE)
    {
        Note("Dropped a malformed punch order from %s", from_text);
        return true;
    }
    Punch punch;
    punch.other = GuidOf(NatReadU64(data + 2));
    punch.address.ip =
        ((EngUInt32)data[10] << 24) | ((EngUInt32)data[11] << 16) | ((EngUInt32)data[12] << 8) | data[13];
    punch.address.port = (EngUInt16)((data[14] << 8) | data[15]);
    punch.initiator = data[16] == 1;
    punch.token = NatReadU64(data + 17);
    // A negative start marks the punch as not yet ticked; NextTickDue, OnTick and OnRawDatagram
    // all test for it.
    punch.start = -1;
    punch.next_probe = 0;
    punch.succeeded = false;
    if (punch.other == NET_UNASSIGNED_GUID || punch.other == peer->GetMyGUID() || punch.address.port == 0)
    {
        Note("Dropped a punch order without a usable peer");
        return true;
    }
    // From here the Punch itself marks the target as in progress. On the side that did not ask
    // there is usually nothing to erase.
    m_asked.erase(std::remove(m_asked.begin(), m_asked.end(), punch.other), m_asked.end());
    char other_text[24], address_text[32];
    punch.other.ToString(other_text, sizeof(other_text));
    AddressText(punch.address, address_text, sizeof(address_text));
    Note("Punching through to %s at %s (initiator %d)", other_text, address_text, punch.initiator ? 1 : 0);
    // A newer order for the same peer (both sides asked at once) replaces the
    // older: the facilitator sends both orders to both sides in one order.
    Punch* existing = FindPunchLocked(punch.other);
    // Overwriting the whole entry also takes the new token and resets the start and success, so
    // the two seconds begin again.
    if (existing)
        *existing = punch;
    else
        m_punches.push_back(punch);
    return true;
}

bool NatPunchthroughClient::OnRawDatagram(NetPeer* peer, const NetSystemAddress& from, const unsigned char* data,
                                          unsigned length)
{
    if (length < 4 || data[2] != 'P' || data[3] != 'T') return false;
    std::lock_guard<std::mutex> guard(m_lock);
    // The length must be checked before data[4], as a four-byte datagram gets this far. Marked
    // datagrams of the wrong shape are consumed without a note.
    if (length != NAT_PROBE_SIZE || (data[4] != NAT_PROBE_KIND_PROBE && data[4] != NAT_PROBE_KIND_ACK)) return true;
    NetGUID sender = GuidOf(NatReadU64(data + 5));
    NetGUID target = GuidOf(NatReadU64(data + 13));
    uint64_t token = NatReadU64(data + 21);
    Punch* punch = FindPunchLocked(sender);
    // Only a punch this peer was ordered to make, with its token: a stray or
    // forged datagram can neither start one nor say where it leads.
    if (target != peer->GetMyGUID() || !punch || punch->token != token || punch->start < 0)
    {
        char text[32];
        AddressText(from, text, sizeof(text));
        Note("Dropped a probe from %s that belongs to no punch", text);
        return true;
    }
    if (data[4] == NAT_PROBE_KIND_PROBE)
    {
        // The ack goes to where the probe came from, which may differ from the ordered address if
        // a router mapped another port. It is sent after success too, because the other side needs
        // an ack for its own result.
        SendProbeLocked(peer, *punch, NAT_PROBE_KIND_ACK, from);
        // Probing the observed address as well gives this side a chance of an ack when the ordered
        // address does not work.
        if (!punch->succeeded) SendProbeLocked(peer, *punch, NAT_PROBE_KIND_PROBE, from);
        return true;
    }
    // Several probes can bring several acks; only the first is reported. The punch then stays
    // listed until it expires, to go on answering probes.
    if (punch->succeeded) return true;
    punch->succeeded = true;
    char other_text[24], address_text[32];
    punch->other.ToString(other_text, sizeof(other_text));
    AddressText(from, address_text, sizeof(address_text));
    Note("Punch-through to %s succeeded at %s", other_text, address_text);
    unsigned char initiator = punch->initiator ? 1 : 0;
    QueueResultLocked(peer, NET_ID_NAT_PUNCHTHROUGH_SUCCEEDED, punch->other, from, &initiator, 1);
    return true;
}

void NatPunchthroughFacilitator::OnConnectionOpened(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address)
{
    (void)peer;
    // Keeps one entry per GUID: a peer that connects again only has its address updated.
    for (Known& known : m_known)
        if (known.guid == guid)
        {
            known.address = address;
            return;
        }
    Known known = {guid, address};
    m_known.push_back(known);
}

void NatPunchthroughFacilitator::OnConnectionClosed(NetPeer* peer, const NetGUID& guid, const NetSystemAddress& address)
{
    (void)peer, (void)address;
    m_known.erase(std::remove_if(m_known.begin(), m_known.end(), [&](const Known& k) { return k.guid == guid; }),
                  m_known.end());
}

bool NatPunchthroughFacilitator::OnControlMessage(NetPeer* peer, const NetGUID& from, const NetSystemAddress& address,
                                                  const unsigned char* data, unsigned length)
{
    if (length < 2 || data[1] != NAT_CONTROL_REQUEST) return false;
    // A request of the wrong length is consumed without an answer.
    if (length != NAT_REQUEST_SIZE) return true;
    NetGUID target = GuidOf(NatReadU64(data + 2));
    const Known* found = nullptr;
    for (const Known& known : m_known)
        if (known.guid == target) found = &known;
    auto fail = [&](EngUInt8 id)
    {
        unsigned char message[NAT_FAIL_SIZE] = {NET_CONTROL_BYTE, NAT_CONTROL_FAIL, id};
        NatWriteU64(message + 3, target.g);
        peer->SendControlLocked(message, sizeof(message), from);
    };
    // Asking for oneself gets the same answer as asking for an unknown target.
    if (!found || target == from)
    {
        fail(NET_ID_NAT_TARGET_NOT_CONNECTED);
        return true;
    }
    // A newly made GUID supplies the token. Both orders carry the same one, which lets each side
    // match the other's probes to its punch.
    NetGUID token_source;
    if (!NetPeerMakeGUID(&token_source))
    {
        fail(NET_ID_NAT_TARGET_UNRESPONSIVE);
        return true;
    }
    auto order =
        [&](const NetGUID& to, const NetGUID& other, const NetSystemAddress& other_address, unsigned char initiator)
    {
        unsigned char message[NAT_CONNECT_SIZE] = {NET_CONTROL_BYTE, NAT_CONTROL_CONNECT};
        NatWriteU64(message + 2, other.g);
        message[10] = (unsigned char)(other_address.ip >> 24);
        message[11] = (unsigned char)(other_address.ip >> 16);
        message[12] = (unsigned char)(other_address.ip >> 8);
        message[13] = (unsigned char)other_address.ip;
        message[14] = (unsigned char)(other_address.port >> 8);
        message[15] = (unsigned char)other_address.port;
        message[16] = initiator;
        NatWriteU64(message + 17, token_source.g);
        return peer->SendControlLocked(message, sizeof(message), to);
    };
    // Copied out because found points into m_known, which the connection hooks change.
    NetSystemAddress target_address = found->address;
    // The target is ordered first: if it cannot be reached, the asker gets a failure and neither
    // side starts to punch.
    if (!order(target, from, address, 0))
    {
        fail(NET_ID_NAT_CONNECTION_TO_TARGET_LOST);
        return true;
    }
    order(from, target, target_address, 1);
    return true;
}
