/*
 * Wraps a RakNet-style transport so that callers work with small caller-owned records instead of
 * the transport's own types. A setup call takes an instance from the transport and stores it in a
 * host or peer record; connecting, sending and disconnecting then go through that record, and a
 * destroy call shuts the instance down and clears the pointer. Peer IDs and addresses are plain
 * values, filled from an instance or by hand and checked before use. The state shared between
 * calls is two module flags, one for being set up and one for extra logging. Failures come back as
 * return values, usually with a log line, so callers must test the result.
 */
#include "MpBase.h"

#include <cstdio>
#include <cstring>

#include "EngDebug.h"

namespace
{
// Only reported by MpBaseIsSetup; the functions here do not test it, so a caller that needs the
// module set up must ask first.
char g_setup = 0;
// Turns on the extra notes everywhere; the verbose argument of the send and disconnect calls can
// add notes for one call but cannot silence this flag.
char g_verbose = 0;

// The port checks of every address and host: warnings only.
void CheckPort(const char* caller, EngUInt16 port, char allowZero)
{
    // Nothing is refused here, so the caller goes on with the port as given. Port 80 gets the
    // first warning, port 0 the second unless allowZero is set, and 1024 and above pass silently.
    // The caller's name is handed in so the log names the function that was called, not this
    // helper.
    if (port >= 1 && port <= 1023)
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, caller, "Warning: Invalid port %d.", (int)port);
    else if (port == 0 && !allowZero)
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, caller, "Warning: Port number is zero.");
}

void GuidText(const NetGUID& guid, char* out, int size)
{
    guid.ToString(out, size);
}

// Takes the address of the record's pointer so that it can clear the owner's field as well. A
// second call on the same record therefore finds null, logs and returns false instead of
// destroying the instance twice.
bool ShutdownAndDestroy(NetPeer** instance)
{
    if (!*instance)
    {
        DebugError(ENG_FN, "No host");
        return false;
    }
    (*instance)->Shutdown(MPBASE_SAFE_DESTROY_BLOCK_MS);
    // Shutdown has to come first, while the instance still exists; it may hold the calling thread
    // for up to 1000 ms.
    NetPeerDestroyInstance(*instance);
    *instance = nullptr;
    return true;
}
} // namespace

bool MpBaseSetup(char verbose)
{
    // Each call replaces the logging flag, so a later setup can also turn the notes off.
    g_verbose = verbose;
    g_setup = 1;
    return true;
}

bool MpBaseIsSetup()
{
    return g_setup != 0;
}

void MpBaseExit()
{
    // Only the flag is cleared. Instances still held in host and peer records keep running, and
    // their owners must destroy them.
    g_setup = 0;
}

bool MpBaseSetupHost(MpBaseHost* host, EngUInt16 port, int maxConnections)
{
    if (!host || maxConnections <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The record must hold null before its first setup, since a leftover or uninitialised pointer
    // reads as an instance already in use.
    if (host->peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALEX);
        return false;
    }
    // Port 0 is accepted without a warning here because the last argument allows it.
    CheckPort(ENG_FN, port, 1);
    NetPeer* instance = NetPeerGetInstance();
    if (!instance)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // Stored before Startup so that the failure path below can release the instance through the
    // record, leaving it null and ready for another try.
    host->peer = instance;
    _NetStartupResult result = instance->Startup((unsigned)maxConnections, port);
    if (result != NET_STARTED)
    {
        DebugError(ENG_FN, "Could not start server [%d].", (int)result);
        MpBaseSafelyDestroyHost(host);
        return false;
    }
    // Startup only reserves the connection slots. RakNet accepts no incoming connections by
    // default, so without this call clients could not join the host.
    instance->SetMaximumIncomingConnections((unsigned)maxConnections);
    return true;
}

bool MpBaseSetupPeer(MpBasePeer* peer, EngUInt16 port, int maxIncoming)
{
    if (!peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Any instance still held is refused, usable or not: replacing it would lose it.
    if (peer->peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_ALEX);
        return false;
    }
    if (maxIncoming <= 0)
    {
        DebugError(ENG_FN, "Need at least 1 incoming connection.");
        return false;
    }
    NetPeer* instance = NetPeerGetInstance();
    if (!instance)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    peer->peer = instance;
    // Port 0 leaves the choice of port to the system and is recorded as kind 2; any other port is
    // kind 3. The kind is not put back if the start below fails, so it means something only while
    // the record holds an instance.
    peer->kind = port > 0 ? MPBASE_KIND_GIVEN_PORT : MPBASE_KIND_ANY_PORT;
    if (!MpBaseStartupRakNetPeer(instance, port, maxIncoming))
    {
        DebugError(ENG_FN, "Could not start peer.");
        MpBaseSafelyDestroyPeer(peer);
        return false;
    }
    return true;
}

// Works on a bare instance and leaves ownership with the caller: on failure the instance is not
// destroyed here, which is why MpBaseSetupPeer does it. Unlike that function it accepts a
// maxConnections of 0.
bool MpBaseStartupRakNetPeer(NetPeer* instance, EngUInt16 port, int maxConnections)
{
    if (!instance || maxConnections < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (g_verbose) DebugNoteWithCaller(ENG_FN, "Starting IPV4 [p:%u np:%d] ...", (unsigned)port, maxConnections);
    // A peer that takes no incoming connection still needs one for its own.
    _NetStartupResult result = instance->Startup(maxConnections > 0 ? (unsigned)maxConnections : 1u, port);
    if (result != NET_STARTED)
    {
        DebugError(ENG_FN, "Could not start peer [%s].", MpBaseGetStartupResultText(result));
        return false;
    }
    // With 4, the peer gets 4 slots and may fill all of them with incoming connections. With 0, it
    // was started with 1 slot and the incoming limit is left as it was, keeping that slot for a
    // connection it makes itself.
    if (maxConnections > 0) instance->SetMaximumIncomingConnections((unsigned)maxConnections);
    if (g_verbose)
    {
        char guid[32], bound[32], own[32];
        GuidText(instance->GetMyGUID(), guid, sizeof(guid));
        instance->GetMyBoundAddress().ToString(true, bound, sizeof(bound), '|');
        instance->GetSystemAddressFromGuid(instance->GetMyGUID()).ToString(true, own, sizeof(own), '|');
        DebugNoteWithCaller(ENG_FN, "    GUID: [%s]", guid);
        DebugNoteWithCaller(ENG_FN, "    SA:   [%s] [%s]", bound, own);
    }
    return true;
}

// Tests only that an instance is held; the GUID test that MpBaseIsPeerOk makes is not applied to
// hosts.
bool MpBaseIsHostOk(MpBaseHost* host)
{
    if (!host)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return host->peer != nullptr;
}

bool MpBaseIsPeerOk(MpBasePeer* peer)
{
    if (!peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // An empty record is an ordinary answer and is not logged, unlike a null record above or an
    // instance without a usable GUID below.
    if (!peer->peer) return false;
    NetGUID guid = peer->peer->GetMyGUID();
    if (guid.g == 0 || guid == NET_UNASSIGNED_GUID)
    {
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, "Peer is not setup.");
        return false;
    }
    return true;
}

void MpBaseResetHost(MpBaseHost* host)
{
    if (!host)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // Afterwards the record can be set up again, and a destroy call on it finds nothing to stop.
    // The new owner must already have the pointer, because this record no longer leads to it.
    host->peer = nullptr;
}

void MpBaseResetPeer(MpBasePeer* peer)
{
    if (!peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // The kind keeps its old value until the next MpBaseSetupPeer.
    peer->peer = nullptr;
}

bool MpBaseSafelyDestroyHost(MpBaseHost* host)
{
    if (!host)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return ShutdownAndDestroy(&host->peer);
}

bool MpBaseSafelyDestroyPeer(MpBasePeer* peer)
{
    if (!peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return ShutdownAndDestroy(&peer->peer);
}

// Only begins the attempt. True does not mean connected: the outcome arrives later as a transport
// event, so the owner must keep receiving from the peer.
bool MpBaseConnectPeer(MpBasePeer* peer, const MpBaseAddress* address)
{
    if (!peer || !address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!MpBaseIsPeerOk(peer))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    _NetConnectionAttemptResult result = peer->peer->Connect(address->ip, address->port, 12, 500);
    if (result == NET_CONNECTION_ATTEMPT_STARTED)
    {
        if (g_verbose)
            DebugNoteWithCaller(ENG_FN, "Connection started to %s:%u.", address->ip, (unsigned)address->port);
        return true;
    }
    // Every result but a started attempt returns false, including an existing connection to that
    // address. That one is logged as an error and the others as warnings.
    if (result == NET_ALREADY_CONNECTED_TO_ENDPOINT)
        DebugError(ENG_FN, "Connect to [%s:%d] returned result: %s.", address->ip, (int)address->port,
                   MpBaseGetConnectionAttemptResultText(result));
    else
        DebugNoteTypedWithCaller(DEBUG_NOTE_TYPE_2, ENG_FN, "Connect to [%s:%d] returned result: %s.", address->ip,
                                 (int)address->port, MpBaseGetConnectionAttemptResultText(result));
    return false;
}

bool MpBaseDisconnectPeer(MpBasePeer* peer, const NetAddressOrGUID& target)
{
    if (!peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!MpBaseIsPeerOk(peer))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // The target may be an address or a GUID and is passed on as given; the two functions that
    // take a peer ID check it first.
    peer->peer->CloseConnection(target, true);
    return true;
}

bool MpBaseDisconnectPeerFromHost(MpBaseHost* host, const MpBasePeerID* peerID, char verbose)
{
    if (!host || !host->peer)
    {
        DebugError(ENG_FN, "No host");
        return false;
    }
    if (!MpBaseIsPeerIDOk(peerID))
    {
        DebugError(ENG_FN, "Peer id is not ok");
        return false;
    }
    if (verbose || g_verbose)
    {
        char guid[32];
        GuidText(peerID->guid, guid, sizeof(guid));
        DebugNote("MpBase> Disconnecting peer from host [%s]", guid);
    }
    // The peer is named by GUID, so the caller needs no address for it. True says that the close
    // was requested, whether or not the host knew that GUID.
    host->peer->CloseConnection(NetAddressOrGUID(peerID->guid), true);
    return true;
}

bool MpBaseDisconnectPeerFromPeer(MpBasePeer* peer, const MpBasePeerID* peerID, char verbose)
{
    // Stricter than the host version above: the local peer must also have a usable GUID.
    if (!peer || !peer->peer || !MpBaseIsPeerOk(peer))
    {
        DebugError(ENG_FN, "No peer");
        return false;
    }
    if (!MpBaseIsPeerIDOk(peerID))
    {
        DebugError(ENG_FN, "Peer id is not ok");
        return false;
    }
    if (verbose || g_verbose)
    {
        char guid[32];
        GuidText(peerID->guid, guid, sizeof(guid));
        DebugNote("MpBase> Disconnecting peer from peer [%s]", guid);
    }
    peer->peer->CloseConnection(NetAddressOrGUID(peerID->guid), true);
    return true;
}

const char* MpBaseGetPeerConnectionStateText(MpBasePeer* peer)
{
    if (!peer || !peer->peer || !MpBaseIsPeerOk(peer)) return "(error)";
    NetAddressOrGUID target;
    target.guid = peer->peer->GetMyGUID();
    return MpBaseGetConnectionStateText(peer->peer->GetConnectionState(target));
}

// The buffer must be writable, because its first byte is changed for the duration of the call, and
// no other thread may use it meanwhile. True means the transport took the message, not that it
// arrived.
bool MpBaseSendMessageFromPeerToPeer(MpBasePeer* peer, const MpBasePeerID* peerID, void* data, unsigned length,
                                     char reliable, char verbose)
{
    if (!peer || !peer->peer || !MpBaseIsPeerOk(peer))
    {
        DebugError(ENG_FN, "No from peer.");
        return false;
    }
    if (!peerID || !MpBaseIsPeerIDOk(peerID))
    {
        DebugError(ENG_FN, "No to peer.");
        return false;
    }
    if (!data || length == 0)
    {
        DebugError(ENG_FN, "No data.");
        return false;
    }
    EngUInt8* bytes = (EngUInt8*)data;
    int id = bytes[0];
    // The range also keeps the shifted id within one byte: 154 + 100 is 254, while 156 + 100 would
    // wrap to 0. Ids outside it are refused before the buffer is touched.
    if (id < MPBASE_FIRST_MESSAGE_ID || id > MPBASE_LAST_MESSAGE_ID)
    {
        DebugError(ENG_FN, "Bad msg num %d.", id);
        return false;
    }
    bytes[0] = (EngUInt8)(id + MPBASE_MESSAGE_ID_OFFSET);
    // Reliable messages also keep their order; unreliable ones may be lost.
    bool sent = peer->peer->Send(data, length, reliable ? NET_RELIABLE_ORDERED : NET_UNRELIABLE,
                                 NetAddressOrGUID(peerID->guid));
    // Put back before the result is looked at, so a failed send also returns the buffer unchanged
    // and the caller can send it again. Otherwise a second send of id 34 would start from 134 and
    // go out as 234.
    bytes[0] = (EngUInt8)id;
    if (!sent)
    {
        DebugError(ENG_FN, "Could not send message.");
        return false;
    }
    if (verbose || g_verbose)
    {
        char guid[32];
        GuidText(peerID->guid, guid, sizeof(guid));
        DebugNote("MpBase> Sent message to <%s>.", guid);
    }
    return true;
}

bool MpBaseIsPeerIDOk(const MpBasePeerID* peerID)
{
    // A null pointer counts as a caller's mistake and is logged; an ID that is merely unset
    // returns false quietly.
    if (!peerID)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return false;
    }
    return peerID->guid.g != 0 && peerID->guid != NET_UNASSIGNED_GUID;
}

bool MpBaseIsGuidOk(const NetGUID* guid)
{
    if (!guid)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return false;
    }
    // The same test as MpBaseIsPeerIDOk, for a bare GUID; the two must change together.
    return guid->g != 0 && *guid != NET_UNASSIGNED_GUID;
}

bool MpBaseResetPeerID(MpBasePeerID* peerID)
{
    if (!peerID)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The unassigned value is one that MpBaseIsPeerIDOk rejects, so a reset ID cannot be used to
    // send or disconnect.
    peerID->guid = NET_UNASSIGNED_GUID;
    return true;
}

bool MpBaseCopyPeerIDs(MpBasePeerID* to, const MpBasePeerID* from)
{
    if (!to || !from)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    to->guid = from->guid;
    return true;
}

bool MpBaseSetPeerIDFromGuid(MpBasePeerID* peerID, const NetGUID& guid)
{
    if (!peerID)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Any value is stored, even 0 or unassigned; validity is tested when the ID is used.
    peerID->guid = guid;
    return true;
}

bool MpBaseSetPeerIDFromPeer(MpBasePeerID* peerID, MpBasePeer* peer)
{
    if (!peerID || !peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        // The failure paths clear the output where there is one, so a caller that ignores the
        // result does not go on with an ID from earlier.
        if (peerID) peerID->guid = NET_UNASSIGNED_GUID;
        return false;
    }
    if (!peer->peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        peerID->guid = NET_UNASSIGNED_GUID;
        return false;
    }
    peerID->guid = peer->peer->GetMyGUID();
    return true;
}

bool MpBaseArePeerIDsTheSame(const MpBasePeerID* a, const MpBasePeerID* b)
{
    if (!a || !b)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Two unset IDs with the same value compare equal, so a match alone does not show that either
    // names a real peer. With a null argument the answer is false, even if both are null.
    return a->guid.g == b->guid.g;
}

bool MpBaseResetAddress(MpBaseAddress* address)
{
    if (!address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    memset(address->ip, 0, sizeof(address->ip));
    address->port = 0;
    return true;
}

bool MpBaseSetAddressIP(MpBaseAddress* address, const char* text)
{
    if (!address || !text || !text[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // At most 44 characters are taken, so the terminator lands at index 44 at the latest, inside
    // the 64-byte field. Longer text is cut and the call still succeeds. The text is not checked
    // to be an address.
    size_t length = strnlen(text, MPBASE_IP_MAX_CHARS);
    memcpy(address->ip, text, length);
    address->ip[length] = 0;
    return true;
}

bool MpBaseSetAddressPort(MpBaseAddress* address, EngUInt16 port, char allowZero)
{
    if (!address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Only warns; the port is stored and the call succeeds even for 0.
    CheckPort(ENG_FN, port, allowZero);
    address->port = port;
    return true;
}

bool MpBaseFillServerAddress(MpBaseAddress* address, EngUInt16 port, char allowZero)
{
    if (!address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    CheckPort(ENG_FN, port, allowZero);
    // A server needs only its port, so the address is made to read as empty text.
    address->ip[0] = 0;
    address->port = port;
    return true;
}

bool MpBaseFillClientAddress(MpBaseAddress* address, const char* text, EngUInt16 port)
{
    // The text goes first: if it is null or empty, the port is left alone too and the record stays
    // as it was.
    if (!MpBaseSetAddressIP(address, text)) return false;
    return MpBaseSetAddressPort(address, port, 0);
}

EngUInt16 MpBaseGetPortFromAddress(const MpBaseAddress* address)
{
    return address ? address->port : 0;
}

bool MpBaseGetIPFromAddress(const MpBaseAddress* address, char* buffer, int size)
{
    if (!address || !buffer || size <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The search stops one short of the field's size, so a text without a terminator cannot lead
    // the read past its end.
    size_t length = strnlen(address->ip, sizeof(address->ip) - 1);
    // The whole text or nothing: a cut address would name another machine.
    if (length >= (size_t)size)
    {
        DebugError(ENG_FN, "IP too long [%.*s].", (int)length, address->ip);
        buffer[0] = 0;
        return false;
    }
    // The check above guarantees room for the terminator: a 12-character address needs a size of
    // at least 13.
    memcpy(buffer, address->ip, length);
    buffer[length] = 0;
    return true;
}

bool MpBaseFillAddressFromSystemAddress(MpBaseAddress* address, const NetSystemAddress& systemAddress)
{
    if (!address)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char text[32];
    // False leaves the port out of the text, since it is kept separately in the record's own
    // field.
    systemAddress.ToString(false, text, sizeof(text));
    MpBaseResetAddress(address);
    snprintf(address->ip, MPBASE_IP_MAX_CHARS + 1, "%s", text);
    address->port = systemAddress.port;
    return true;
}

bool MpBaseFillAddressFromPeersAddress(MpBaseAddress* address, MpBasePeer* peer)
{
    if (!address || !peer)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!peer->peer)
    {
        DebugError(ENG_FN, "Peer is not ok.");
        return false;
    }
    // This is the local address the instance is bound to, not necessarily the one other machines
    // reach it by.
    return MpBaseFillAddressFromSystemAddress(address, peer->peer->GetMyBoundAddress());
}

bool MpBaseFillAddressFromPeerAndOtherPeerID(MpBaseAddress* address, MpBasePeer* peer, const MpBasePeerID* peerID)
{
    if (!address || !peer || !peerID)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (!peer->peer)
    {
        DebugError(ENG_FN, "Peer is not ok.");
        return false;
    }
    // Here peer is the local instance that does the lookup and peerID names the other side. If the
    // record holds no instance, address is left untouched.
    return MpBaseFillAddressFromSystemAddress(address, peer->peer->GetSystemAddressFromGuid(peerID->guid));
}

bool MpBaseIsSystemAddressOk(const NetSystemAddress& systemAddress)
{
    // Both parts are needed: an address with port 0 cannot be connected to.
    return systemAddress != NET_UNASSIGNED_SYSTEM_ADDRESS && systemAddress.port != 0;
}

const char* MpBaseGetStartupResultText(int result)
{
    // Indexed by the result's number, so the order must follow the transport's enum; a name added
    // or moved out of step would mislabel the log. The bound comes from the table itself: with 12
    // names, 0 to 11 are looked up and 12 or -1 gives the question mark.
    static const char* const names[] = {
        "RAKNET_STARTED",
        "RAKNET_ALREADY_STARTED",
        "INVALID_SOCKET_DESCRIPTORS",
        "INVALID_MAX_CONNECTIONS",
        "SOCKET_FAMILY_NOT_SUPPORTED",
        "SOCKET_PORT_ALREADY_IN_USE",
        "SOCKET_FAILED_TO_BIND",
        "SOCKET_FAILED_TEST_SEND",
        "PORT_CANNOT_BE_ZERO",
        "FAILED_TO_CREATE_NETWORK_THREAD",
        "COULD_NOT_GENERATE_GUID",
        "STARTUP_OTHER_FAILURE",
    };
    return result >= 0 && result < (int)(sizeof(names) / sizeof(names[0])) ? names[result] : "?";
}

const char* MpBaseGetConnectionAttemptResultText(int result)
{
    static const char* const names[] = {
        "CONNECTION_ATTEMPT_STARTED",
        "INVALID_PARAMETER",
        "CANNOT_RESOLVE_DOMAIN_NAME",
        "ALREADY_CONNECTED_TO_ENDPOINT",
        "CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS",
        "SECURITY_INITIALIZATION_FAILED",
    };
    // The returned text is a constant that lives as long as the program; callers must not free it.
    return result >= 0 && result < (int)(sizeof(names) / sizeof(names[0])) ? names[result] : "?";
}

const char* MpBaseGetConnectionStateText(int state)
{
    static const char* const names[] = {
        "PENDING",      "CONNECTING",    "CONNECTED", "DISCONNECTING", "SILENTLY_DISCONNECTING",
        "DISCONNECTED", "NOT_CONNECTED",
    };
    // The lower bound matters because state is signed: a negative value would otherwise index
    // before the table.
    return state >= 0 && state < (int)(sizeof(names) / sizeof(names[0])) ? names[state] : "?";
}
