// UPnP port forwarding over miniupnpc, and the background thread that asks
// the router for it.
#include "UPnPObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <atomic>
#include <new>

#include "EngDebug.h"
#include "EngList.h"
#include "EngMisc.h"
#include "MpSystemGetIp.h"
#include "PlatClock.h"

namespace
{
// TickCB gives up at the tenth failed attempt: the first nine failures return 1 for another tick,
// the tenth returns 0.
const int k_max_attempts = 10;
const int k_remove_rounds = 5;
// Seconds slept after a removal round that could not confirm the entry gone; five such rounds add
// one second to the time the router takes.
const double k_remove_pause = 0.2;

// Created by the first poll and deleted by PortMappingThreadedDestroy. It outlives the thread
// itself, which is destroyed as soon as a result is stored.
PortMappingThreadedClass* g_thread = nullptr;
// The ports reported open in this run, removed again at the final exit.
EngIndexedList* g_openedPorts = nullptr;
// The verbose setting of the last successful poll, kept because the final exit receives none of
// its own.
char g_lastVerbose = 0;
double g_retryInterval = 0.3;
// No device answered discovery: no further attempt in this run, even after
// the thread object is gone.
std::atomic<bool> g_noDevicesForRun{false};

// Only the exact text "0" switches mapping off; an unset variable, an empty one or "1" leaves it
// on.
bool MappingSwitchedOff()
{
    const char* setting = getenv("CRIBBAGE_UPNP");
    return setting && strcmp(setting, "0") == 0;
}

// An empty value counts as unset. DoOpenLocalPort skips discovery on this answer and GetValidIGD
// picks its lookup by it, so both have to ask here: without discovery there is no device list to
// fall back on.
const char* GatewayUrl()
{
    const char* url = getenv("CRIBBAGE_UPNP_IGD_URL");
    return url && url[0] ? url : nullptr;
}

// The caller's buffer must hold six bytes: five digits, as in 65535, and the terminator.
void PortText(char* out, int port)
{
    snprintf(out, 6, "%d", port);
}

// Truncates to size - 1 characters and always terminates; a null source gives an empty string.
void CopyText(char* to, const char* from, size_t size)
{
    snprintf(to, size, "%s", from ? from : "");
}

// The error codes that mean the router has no such entry.
bool MeansNoEntry(int code)
{
    // DoesSpecificPortMappingEntryExist turns these into a successful answer of "not there"; any
    // other error code makes the query itself fail.
    return code == 402 || code == 501 || code == 714 || code == -3;
}
} // namespace

// ---------------------------------------------------------------------------
// UPnPObject

UPnPObject::UPnPObject(char verboseArg) : verbose(verboseArg), setup(0), devices(nullptr), urls(nullptr), data(nullptr)
{
    lanAddress[0] = 0;
}

UPnPObject::~UPnPObject()
{
    Free();
}

// Every pointer is nulled and setup cleared, so this may run repeatedly, and later mapping calls
// are refused instead of reaching for the freed urls and data.
void UPnPObject::Free()
{
    if (devices) freeUPNPDevlist(devices);
    devices = nullptr;
    if (urls)
    {
        // The library call releases the strings inside the structure; the structure itself came
        // from new and needs its own delete.
        FreeUPNPUrls(urls);
        delete urls;
    }
    urls = nullptr;
    delete data;
    data = nullptr;
    setup = 0;
}

// Returns the number of devices, or 0. Two kinds of 0 are kept apart: with an error code the flag
// stays untouched, so the caller may try again, while an empty answer without error sets it to 1.
// The flag is never cleared here, so the caller has to start it at 0.
int UPnPObject::DiscoverDevices(char* noDevicesFlag)
{
    if (devices) freeUPNPDevlist(devices);
    devices = nullptr;
    // Stays 0 when mapping is switched off, which leads into the branch that sets noDevicesFlag
    // rather than the error branch.
    int error = 0;
    // Switched off, nothing is multicast: as if no device had answered.
    if (!MappingSwitchedOff())
        devices = upnpDiscover(UPNP_DISCOVERY_DELAY_MS, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
    {
        if (error != 0)
        {
            DebugError(ENG_FN, "No devices found [error:%d]", error);
            return 0;
        }
        if (noDevicesFlag) *noDevicesFlag = 1;
        if (verbose) DebugNote("UPnP> No devices found.");
        return 0;
    }
    int count = 0;
    for (UPNPDev* device = devices; device; device = device->pNext)
        count++;
    if (count == 0)
    {
        DebugError(ENG_FN, "No devices in list.");
        return 0;
    }
    if (verbose) DebugNote("UPnP> %d device(s) found.", count);
    return count;
}

// Needs either a gateway URL in the environment or a device list from DiscoverDevices. It replaces
// the result of an earlier call, and setup becomes 1 only once a gateway was found, which is what
// the mapping methods check before they use urls and data.
bool UPnPObject::GetValidIGD()
{
    if (urls)
    {
        FreeUPNPUrls(urls);
        delete urls;
    }
    delete data;
    setup = 0;
    urls = new (std::nothrow) UPNPUrls;
    data = new (std::nothrow) IGDdatas;
    if (!urls || !data)
    {
        // FreeUPNPUrls is not called on this path because the members of urls have not been set
        // yet; it would free indeterminate pointers.
        delete urls;
        delete data;
        urls = nullptr;
        data = nullptr;
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // Zeroed before the lookup so that FreeUPNPUrls finds null strings, not garbage, if the lookup
    // fails before filling them.
    memset(urls, 0, sizeof(*urls));
    memset(data, 0, sizeof(*data));
    lanAddress[0] = 0;
    const char* url = GatewayUrl();
    const int found = url ? UPNP_GetIGDFromUrl(url, urls, data, lanAddress, sizeof(lanAddress))
                          : UPNP_GetValidIGD(devices, urls, data, lanAddress, sizeof(lanAddress));
    if (found == 0)
    {
        DebugError(ENG_FN, "No UPnP device discovered");
        return false;
    }
    setup = 1;
    return true;
}

// Asks the router to forward externalPort to internalPort on internalClient. True means that the
// router accepted the command; DoOpenLocalPort still reads the entry back before it relies on it.
bool UPnPObject::AddPortMapping(int externalPort, int internalPort, const char* internalClient, const char* protocol,
                                const char* description)
{
    if (!setup)
    {
        DebugError(ENG_FN, "Not setup ok");
        return false;
    }
    // The length test turns away an empty or stub address before anything is sent to the router.
    if (!internalClient || strlen(internalClient) < 3 || !protocol)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char external[6], internal[6];
    PortText(external, externalPort);
    PortText(internal, internalPort);
    // The two null arguments are the remote host and the lease time: the mapping is not limited to
    // one remote host and asks for no particular lease.
    const int result = UPNP_AddPortMapping(urls->controlURL, data->first.servicetype, external, internal,
                                           internalClient, description, protocol, nullptr, nullptr);
    if (result != UPNPCOMMAND_SUCCESS)
    {
        DebugError(ENG_FN, "Error: %d", result);
        return false;
    }
    if (verbose)
        DebugNote("UPnP> Added port mapping [%s,%s,%s,%s,\"%s\"].", external, internal, internalClient, protocol,
                  description ? description : "");
    return true;
}

// An error from the router, including one for an entry that does not exist, gives false.
// PortMappingThreadedRemoveMapping therefore ignores this result and queries the entry again.
bool UPnPObject::DeletePortMapping(int externalPort, const char* protocol)
{
    if (!setup)
    {
        DebugError(ENG_FN, "Not setup ok");
        return false;
    }
    if (!protocol)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char external[6];
    PortText(external, externalPort);
    const int result = UPNP_DeletePortMapping(urls->controlURL, data->first.servicetype, external, protocol, nullptr);
    if (result != UPNPCOMMAND_SUCCESS)
    {
        DebugError(ENG_FN, "Error: %d", result);
        return false;
    }
    if (verbose) DebugNote("UPnP> Removed port mapping [%d,%s].", externalPort, protocol);
    return true;
}

// Reads one entry from the router. Each output may be null, but a given internalClient needs
// UPNP_LAN_IP_SIZE bytes and a given description 80. True does not prove that an entry exists: an
// answer without a client also returns true, with cleared outputs, so callers test the client text
// as well.
bool UPnPObject::GetSpecificPortMappingEntry(int externalPort, const char* protocol, char* internalClient,
                                             int* internalPort, char* description, int* enabled)
{
    // Run on every path that delivers no entry, so a caller reusing its variables does not see
    // values from an earlier query.
    auto clear = [&]
    {
        if (internalClient) internalClient[0] = 0;
        if (internalPort) *internalPort = 0;
        if (description) description[0] = 0;
        if (enabled) *enabled = 0;
    };
    if (!setup)
    {
        DebugError(ENG_FN, "Not setup ok");
        clear();
        return false;
    }
    if (!protocol)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        clear();
        return false;
    }
    char external[6];
    PortText(external, externalPort);
    // The sizes miniupnpc writes into.
    char client[16] = {0}, port[6] = {0}, text[80] = {0}, on[4] = {0}, lease[16] = {0};
    const int result = UPNP_GetSpecificPortMappingEntry(urls->controlURL, data->first.servicetype, external, protocol,
                                                        nullptr, client, port, text, on, lease);
    if (result != UPNPCOMMAND_SUCCESS)
    {
        clear();
        return false;
    }
    if (!client[0])
    {
        DebugNote("UPnP> Not found");
        clear();
        return true;
    }
    if (verbose) DebugNote("UPnP> Entry: [%s,%s,%s,%s].", client, port, text, on);
    if (internalClient) CopyText(internalClient, client, UPNP_LAN_IP_SIZE);
    if (internalPort) *internalPort = atoi(port);
    if (description) CopyText(description, text, sizeof(text));
    if (enabled) *enabled = atoi(on);
    return true;
}

// The return value says whether the question was answered, and *exists holds the answer. A missing
// entry is thus true with *exists 0, while a failed query is false with *exists 0.
bool UPnPObject::DoesSpecificPortMappingEntryExist(int externalPort, const char* protocol, char* exists)
{
    if (exists) *exists = 0;
    if (!setup)
    {
        DebugError(ENG_FN, "Not setup ok");
        return false;
    }
    if (externalPort == 0 || !protocol || !exists)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char external[6];
    PortText(external, externalPort);
    char client[16] = {0}, port[6] = {0}, text[80] = {0}, on[4] = {0}, lease[16] = {0};
    const int result = UPNP_GetSpecificPortMappingEntry(urls->controlURL, data->first.servicetype, external, protocol,
                                                        nullptr, client, port, text, on, lease);
    if (result == UPNPCOMMAND_SUCCESS)
    {
        if (client[0])
        {
            *exists = 1;
            return true;
        }
        // Success without a client proves neither presence nor absence, so it counts as a failed
        // query.
        DebugError(ENG_FN, "Did not get client");
        return false;
    }
    if (MeansNoEntry(result))
    {
        if (verbose) DebugNote("UPnP> Mapping [%d,%s] does not exist.", externalPort, protocol);
        return true;
    }
    DebugError(ENG_FN, "Error: %d", result);
    return false;
}

// ---------------------------------------------------------------------------
// The mapping thread

PortMappingThreadedClass::PortMappingThreadedClass(char verboseArg)
    : EngThread("PortMapping", 0, 0), verbose(verboseArg), openedNew(0), alreadyOpened(0), noDevices(0),
      externalPort(0), state(0), retryCount(0), localPort(0), nextTickNote(0)
{
    lanIp[0] = 0;
    description[0] = 0;
}

// Destroy is called here, while the members that TickCB works with still exist, rather than left
// to the base class.
PortMappingThreadedClass::~PortMappingThreadedClass()
{
    Destroy(1);
}

// A poll, not a blocking call: 1 means open with the outputs filled, 0 pending or refused, -1 no
// device. For port 5000 the first call finds state 0, stores the request, sets state 1 and returns
// 0; TickCB then opens the port and sets state 2, and a later call returns 1.
int PortMappingThreadedClass::HasLocalPortBeenOpened2(int port, EngUInt16* externalPortOut, char* lanIpOut,
                                                      const char* descriptionArg)
{
    if (!descriptionArg || !descriptionArg[0])
    {
        DebugError(ENG_FN, "No description");
        return 0;
    }
    if (port < 1024 || port > 65535)
    {
        DebugError(ENG_FN, "Invalid port number: %d", (int)port);
        return 0;
    }
    if (openedNew || alreadyOpened)
    {
        if (port == (int)localPort)
        {
            if (verbose) DebugNote("Port Mapping > Ports already opened before");
            if (externalPortOut) *externalPortOut = externalPort;
            if (lanIpOut) CopyText(lanIpOut, lanIp, UPNP_LAN_IP_SIZE);
            return 1;
        }
        // A different port than the one opened: the old result is dropped and state 0 lets the
        // switch below take the new request. The old mapping stays on the router; it is removed at
        // the final exit if its port was recorded.
        openedNew = 0;
        alreadyOpened = 0;
        state = 0;
    }
    if (noDevices)
    {
        if (verbose) DebugNote("Port Mapping > No devices present.");
        return -1;
    }
    switch (state.load())
    {
    case 0:
        // Port and description are written before state becomes 1, because the thread reads them
        // as soon as it sees that value.
        localPort = (EngUInt16)port;
        CopyText(description, descriptionArg, sizeof(description));
        state = 1;
        return 0;
    case 2:
        if (externalPortOut) *externalPortOut = externalPort;
        if (lanIpOut) CopyText(lanIpOut, lanIp, UPNP_LAN_IP_SIZE);
        return 1;
    case 1:
    case 3:
        // While an attempt is pending, the stored port and description stay as they are, whatever
        // this call passed.
        return 0;
    default:
        DebugError(ENG_FN, "State != 1 (%d)", state.load());
        return 0;
    }
}

char PortMappingThreadedClass::InitCB()
{
    if (verbose) DebugNote("PortMappingThreadedClass::InitCB");
    return 1;
}

void PortMappingThreadedClass::ExitCB(char)
{
    if (verbose) DebugNote("PortMappingThreadedClass::ExitCB");
}

// State 1 makes one opening attempt per tick; 0 idles until a request arrives. Returning 0 ends
// the ticking, which happens on the tick after a success or once the attempts are used up.
char PortMappingThreadedClass::TickCB()
{
    if (verbose) DebugNoteAtInterval(&nextTickNote, 1.0, "PortMappingThreadedClass::TickCB() %d", state.load());
    switch (state.load())
    {
    case 1:
        if (verbose) DebugNote("Opening port...");
        if (DoOpenLocalPort()) return 1;
        // A failed attempt leaves state at 1, so the next tick repeats it from discovery onward.
        if (++retryCount >= k_max_attempts)
        {
            DebugError(ENG_FN, "Giving up.");
            return 0;
        }
        return 1;
    case 2:
    case 3:
        if (verbose) DebugNote("Done opening port.");
        return 0;
    default:
        return 1;
    }
}

// One complete attempt: find the gateway, learn the LAN address, adopt a matching UDP and TCP pair
// or replace what is there, then verify. The local UPnPObject releases its library data on every
// return. Only success changes state, so each false can be retried.
bool PortMappingThreadedClass::DoOpenLocalPort()
{
    if (noDevices)
    {
        if (verbose) DebugNote("Port Mapping > Not opening as no devices present.");
        return false;
    }
    char noDevicesFound = 0;
    UPnPObject upnp(verbose);
    // A named gateway needs no discovery.
    bool ok = GatewayUrl() || upnp.DiscoverDevices(&noDevicesFound) > 0;
    if (noDevicesFound)
    {
        // Recorded twice: noDevices stops this object's remaining attempts, and the run-wide flag
        // makes later polls return -1 even through a new object.
        noDevices = 1;
        g_noDevicesForRun = true;
    }
    ok = ok && upnp.GetValidIGD();
    if (!ok)
    {
        if (noDevices)
        {
            if (verbose) DebugNote("Port Mapping > No devices.");
        }
        else
            DebugError(ENG_FN, "Could not setup upnp");
        return false;
    }
    const EngUInt16 port = localPort;

    // This machine's LAN address: the mappings point at it, and an existing
    // pair is ours only when it does.
    if (verbose) DebugNote("PortMappingThreaded > Getting Local IP Address...");
    char lan[UPNP_LAN_IP_SIZE] = {0};
    if (!MpSystemGetIpAddresses(nullptr, nullptr, lan, nullptr, nullptr) || !lan[0])
    {
        DebugError(ENG_FN, "Could not get local LAN ip address");
        return false;
    }
    if (verbose) DebugNote("PortMappingThreaded > Got Local LAN IP: [%s]", lan);

    char udp = 0, tcp = 0, both = 0;
    // The results can be ignored because the flag is cleared first: a failed query reads as "not
    // there" and leads to an attempt to add the mapping.
    upnp.DoesSpecificPortMappingEntryExist(port, "UDP", &udp);
    upnp.DoesSpecificPortMappingEntryExist(port, "TCP", &tcp);
    if (verbose)
    {
        DebugNote("Port Mapping > (Exists) UDP: %d  TCP: %d  BOTH: %d", (int)udp, (int)tcp, (int)both);
        DebugNote("Port Mapping > (B) UDP exists: %d  TCP exists: %d", (int)udp, (int)tcp);
    }
    char udpClient[UPNP_LAN_IP_SIZE] = {0}, tcpClient[UPNP_LAN_IP_SIZE] = {0};
    int udpPort = 0, tcpPort = 0;
    if (udp) upnp.GetSpecificPortMappingEntry(port, "UDP", udpClient, &udpPort, nullptr, nullptr);
    if (tcp) upnp.GetSpecificPortMappingEntry(port, "TCP", tcpClient, &tcpPort, nullptr, nullptr);
    // A mapping of this port to another machine leaves this one unreachable:
    // it is replaced, not adopted.
    const bool udpOurs = udp && strcmp(udpClient, lan) == 0;
    const bool tcpOurs = tcp && strcmp(tcpClient, lan) == 0;
    // Both protocols must already point here. If UDP is ours but TCP belongs to another machine,
    // neither is adopted: both entries are deleted below and added again as a pair.
    if (udpOurs && tcpOurs)
    {
        if (udpPort != tcpPort)
            DebugError(ENG_FN, "port_udp (%u) != port_tcp (%u)", (unsigned)udpPort, (unsigned)tcpPort);
        const int found = udpPort ? udpPort : tcpPort;
        if (!found)
        {
            DebugError(ENG_FN, "Could not get any external ports");
            return false;
        }
        // The address and port are stored before state becomes 2, since a poll hands them out once
        // it sees that the work is done.
        CopyText(lanIp, udpClient, sizeof(lanIp));
        externalPort = (EngUInt16)found;
        if (verbose) DebugNote("Port Mapping > Ports already opened");
        alreadyOpened = 1;
        state = 2;
        return true;
    }
    if (udp)
    {
        if (verbose) DebugNote("Port Mapping > Removing existing UDP port mapping");
        upnp.DeletePortMapping(port, "UDP");
    }
    if (tcp)
    {
        if (verbose) DebugNote("Port Mapping > Removing existing TCP port mapping");
        upnp.DeletePortMapping(port, "TCP");
    }
    CopyText(lanIp, lan, sizeof(lanIp));

    if (verbose) DebugNote("PortMappingThreaded > Trying to open UDP port: [%s:%u]", lan, (unsigned)port);
    // UDP goes first. If TCP then fails, the UDP entry remains; the next attempt finds UDP ours
    // without TCP, deletes it and adds both again.
    if (!upnp.AddPortMapping(port, port, lan, "UDP", description))
    {
        DebugError(ENG_FN, "Could not add UDP port mapping for port %d", (int)port);
        return false;
    }
    // The router's acceptance is not taken as proof: the entry must be readable again and name a
    // client, otherwise the attempt fails.
    if (!upnp.GetSpecificPortMappingEntry(port, "UDP", udpClient, &udpPort, nullptr, nullptr) || !udpClient[0])
    {
        if (verbose) DebugNote("Port Mapping > UDP Port %d was not opened", (int)port);
        return false;
    }
    if (verbose) DebugNote("Opened UDP port [%d]. External: [%d]", (int)port, udpPort);

    if (verbose) DebugNote("PortMappingThreaded > Trying to open TPC port: [%s:%u]", lan, (unsigned)port);
    if (!upnp.AddPortMapping(port, port, lan, "TCP", description))
    {
        DebugError(ENG_FN, "Could not add TCP port mapping");
        return false;
    }
    if (!upnp.GetSpecificPortMappingEntry(port, "TCP", tcpClient, &tcpPort, nullptr, nullptr) || !tcpClient[0])
    {
        if (verbose) DebugNote("Port Mapping > TCP Port was not opened");
        return false;
    }
    if (verbose) DebugNote("Opened TCP port [%d]. External: [%d]", (int)port, tcpPort);

    if (udpPort && tcpPort && udpPort != tcpPort)
        DebugError(ENG_FN, "udp_port (%u) != tcp_port (%u)", (unsigned)udpPort, (unsigned)tcpPort);
    // UDP's port has priority when the two differ; TCP's is used only if UDP reported 0.
    const int found = udpPort ? udpPort : tcpPort;
    if (!found)
    {
        DebugError(ENG_FN, "No external ports in opened ports");
        return false;
    }
    externalPort = (EngUInt16)found;
    openedNew = 1;
    state = 2;
    return true;
}

// Forgets the result so that the next request starts from state 0. Mappings on the router stay,
// whatever the argument; PortMappingThreadedFinalExit removes them.
void PortMappingThreadedClass::Exit(char removeMappings)
{
    if (verbose) DebugNote("PortMappingThreadedClass::Exit(): Start...");
    if (removeMappings) DebugNote("Do not remove mappings here.");
    openedNew = 0;
    alreadyOpened = 0;
    noDevices = 0;
    state = 0;
    if (verbose) DebugNote("PortMappingThreadedClass::Exit(): Done.");
}

// ---------------------------------------------------------------------------
// The process-wide entries

int PortMappingThreadedHasLocalPortBeenOpened2(int port, EngUInt16* externalPortOut, char* lanIpOut,
                                               const char* description, char verbose)
{
    if (!g_thread)
    {
        g_thread = new (std::nothrow) PortMappingThreadedClass(verbose);
        if (!g_thread)
        {
            DebugError(ENG_FN, "Could not create class");
            return 0;
        }
    }
    // Asked before any thread is started, so a run without devices costs no further discovery.
    if (g_noDevicesForRun)
    {
        if (verbose) DebugNote("Port Mapping > No devices present.");
        return -1;
    }
    // A request the object refuses starts no thread.
    if (!description || !description[0] || port < 1024 || port > 65535)
        return g_thread->HasLocalPortBeenOpened2(port, externalPortOut, lanIpOut, description);
    // States 0 and 1 need a thread, started before the request is stored; until then it idles in
    // state 0. After a finished port, a poll for another one passes by here with state 2, is
    // stored as state 1, and the following poll starts the thread.
    if (g_thread->GetState() < 2)
    {
        if (!g_thread->IsCreated())
        {
            if (verbose) DebugNote("PortMappingThreaded > Creating Thread.");
            g_thread->SetTickInterval(g_retryInterval);
            if (!g_thread->Create("PortMapping"))
            {
                DebugError(ENG_FN, "Could not create thread");
                return 0;
            }
        }
        // An ended thread is cleaned up here; the next poll starts another.
        if (!g_thread->IsRunning())
        {
            DebugError(ENG_FN, "Thread is not running");
            return 0;
        }
    }
    const int answer = g_thread->HasLocalPortBeenOpened2(port, externalPortOut, lanIpOut, description);
    // The answer may still be 0 if the thread finished just after it was formed. Ending the thread
    // is fine even so: the result stays in the object and the next poll returns it.
    if (g_thread->GetState() >= 2 && g_thread->IsCreated())
    {
        if (verbose) DebugNote("PortMappingThreaded > Done with thread.");
        g_thread->Destroy(1);
    }
    // Later polls for an open port also arrive here, hence the search for duplicates. Adopted
    // mappings are recorded like new ones. If the list cannot be allocated, the answer stands and
    // the port is merely not removed at exit.
    if (answer > 0)
    {
        if (!g_openedPorts) g_openedPorts = new (std::nothrow) EngIndexedList();
        if (g_openedPorts)
        {
            bool known = false;
            for (int i = 0; i < g_openedPorts->GetNumEntries() && !known; i++)
            {
                int size = 0;
                const EngUInt32* entry = (const EngUInt32*)g_openedPorts->GetEntryData(i, &size);
                known = entry && *entry == (EngUInt32)port;
            }
            const EngUInt32 value = (EngUInt32)port;
            if (!known) g_openedPorts->Add(&value, sizeof(value));
        }
        g_lastVerbose = verbose;
    }
    return answer;
}

// Exit comes first: with state 0, a tick that has not begun its work finds nothing to open. The
// list of opened ports is kept for PortMappingThreadedFinalExit.
void PortMappingThreadedDestroy()
{
    if (!g_thread) return;
    g_thread->Exit(0);
    g_thread->Destroy(1);
    delete g_thread;
    g_thread = nullptr;
}

void PortMappingThreadedFinalExit(char removeMappings)
{
    // PortMappingThreadedDestroy has to come first, as a live thread could still add mappings.
    // Otherwise nothing is removed and the list is kept.
    if (g_thread)
    {
        DebugError(ENG_FN, "Thread exists.");
        return;
    }
    if (removeMappings && g_openedPorts)
        for (int i = 0; i < g_openedPorts->GetNumEntries(); i++)
        {
            int size = 0;
            const EngUInt32* entry = (const EngUInt32*)g_openedPorts->GetEntryData(i, &size);
            // Every port the mapping accepts is taken back, the lowest included.
            if (!entry || *entry < 1024) continue;
            const EngUInt16 port = (EngUInt16)*entry;
            if (g_lastVerbose) DebugNote("PortMappingThreaded > Removing UDP mapping %u on exit.", (unsigned)port);
            // UDP and TCP are removed in separate calls, so a failure of one does not keep the
            // other from being tried. Each call blocks until it succeeds or its rounds run out.
            PortMappingThreadedRemoveMapping(port, "UDP", g_lastVerbose);
            if (g_lastVerbose) DebugNote("PortMappingThreaded > Removing TCP mapping %u on exit.", (unsigned)port);
            PortMappingThreadedRemoveMapping(port, "TCP", g_lastVerbose);
        }
    delete g_openedPorts;
    g_openedPorts = nullptr;
}

// Blocks the caller while it finds the gateway, deletes the entry and confirms that it is gone.
// True requires that the entry was seen at least once, so a mapping that never existed ends in
// false after all rounds.
bool PortMappingThreadedRemoveMapping(EngUInt16 port, const char* protocol, char verbose)
{
    if (!protocol)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    if (strcmp(protocol, "BOT") == 0)
    {
        // Both removals run whatever the other returns, since the results are added rather than
        // joined with a short-circuit operator.
        const int removed = (PortMappingThreadedRemoveMapping(port, "UDP", verbose) ? 1 : 0) +
                            (PortMappingThreadedRemoveMapping(port, "TCP", verbose) ? 1 : 0);
        if (removed == 2) return true;
        DebugError(ENG_FN, "Removed %d mappings", removed);
        return false;
    }
    if (verbose) DebugNote("PortMappingThreaded > Removing mapping [%s %d]", protocol, (int)port);
    UPnPObject upnp(verbose);
    // Remembered across rounds. If round one deletes the entry but the check still lists it, round
    // two may find it gone; because it was seen before, that counts as removed.
    bool seen = false;
    for (int round = 0; round < k_remove_rounds; round++)
    {
        // A gateway found in one round serves the later ones; only a failed setup is repeated, and
        // it moves to the next round without the pause below.
        if (!upnp.IsSetup())
        {
            char noDevices = 0;
            if (!(GatewayUrl() || upnp.DiscoverDevices(&noDevices) > 0) || !upnp.GetValidIGD()) continue;
        }
        char exists = 0;
        if (upnp.DoesSpecificPortMappingEntryExist(port, protocol, &exists))
        {
            if (exists) seen = true;
            if (seen)
            {
                if (exists) upnp.DeletePortMapping(port, protocol);
                exists = 0;
                // Success needs an answered query that reports no entry; a failed query also
                // leaves exists at 0 but proves nothing.
                if (upnp.DoesSpecificPortMappingEntryExist(port, protocol, &exists) && !exists)
                {
                    if (verbose) DebugNote("PortMappingThreaded > Removed mapping [%s %d]", protocol, (int)port);
                    return true;
                }
            }
        }
        EngMiscSleep(k_remove_pause);
        if (verbose) DebugNote("PortMappingThreaded > Retrying to remove mapping...");
    }
    DebugError(ENG_FN, "Could not remove mapping [%s %d]", protocol, (int)port);
    return false;
}

// Takes effect when the next thread is created, because the interval is handed over just before
// Create.
void PortMappingThreadedSetRetryIntervalForTests(double seconds)
{
    g_retryInterval = seconds;
}

// Clears only the run-wide flag. An existing object keeps its own noDevices, so a test that wants
// a new discovery also has to call PortMappingThreadedDestroy.
void PortMappingThreadedResetForTests()
{
    g_noDevicesForRun = false;
}
