/*
 * Finds the machine's external public, local public and LAN addresses and its name, and remembers
 * them in one record for the whole run. Lookup does the work: it takes remembered values first,
 * asks the web site and the machine's own interfaces for the rest, drops addresses that break its
 * rules and stores what is left. MpSystemGetIpAddresses gives the result to its caller, while
 * MpSystemGetIpLookupIntoSlots leaves it in shared slots, with the busy flag telling readers when
 * it is there. A separate part asks a STUN server on a thread of its own and keeps that result
 * under its own mutex.
 */
#include "MpSystemGetIp.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "EngDebug.h"
#include "EngInternet.h"
#include "EngThread.h"
#include "PlatSocket.h"
#include "Stun.h"

namespace
{
// Everything the lookups found, for the whole run. Made once and never freed:
// a lookup thread that outlives its caller (and even the program's clean-up)
// still writes here.
struct IpRecord
{
    std::mutex lock;
    // An empty text means not known yet. Addresses get here only after passing Lookup's rules and
    // are then used for the rest of the run, so a later change of network is not noticed. Read and
    // write them under lock.
    char previousExternal[MP_SYSTEM_IP_SIZE] = {};
    char previousLocalPublic[MP_SYSTEM_IP_SIZE] = {};
    char previousLan[MP_SYSTEM_IP_SIZE] = {};
    char previousComputerName[MP_SYSTEM_COMPUTER_NAME_SIZE] = {};
    MpSystemIpSlots slots = {};
    // A sign for readers, not a lock: it doesn't keep two lookups apart.
    std::atomic<bool> busy{false};
    std::atomic<bool> verbose{false};
    std::atomic<bool> noWebSiteLogged{false};
    std::atomic<MpSystemWebSiteFunc> webSite{nullptr};
    // When not empty, this stands in for the address of the machine's first interface. Guarded by
    // lock.
    char testMachineAddress[MP_SYSTEM_IP_SIZE] = {};

    // The STUN result, written under stunMutex by the probe.
    EngMutex stunMutex{15.0};
    char stunIp[MP_SYSTEM_IP_SIZE] = {};
    uint16_t stunPort = 0;
    // Atomic because MpSystemGetStunAddress reads it before it takes the mutex.
    std::atomic<bool> gotStunAddress{false};
    // Carries the port to the probe thread, which gets no argument. A probe that outlives its
    // caller thus uses nothing of the caller's.
    std::atomic<int> stunProbePort{0};
    std::atomic<int> stunLookups{0};
    std::atomic<bool> stunVerbose{false};
};

IpRecord& Record()
{
    // C++ runs a local static's initialiser once even when several threads arrive together, so
    // they all get the same record.
    static IpRecord* record = new IpRecord;
    return *record;
}

double Now()
{
    // The steady clock doesn't jump when the system time is changed. Its start is arbitrary, so
    // only differences between two calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Cuts the text to size - 1 characters and ends it. The size must be above 0, and the two buffers
// must not overlap.
void Copy(char* out, const char* text, size_t size)
{
    snprintf(out, size, "%s", text);
}

// The error text is optional, but a buffer that is passed must hold MP_SYSTEM_IP_ERROR_TEXT_SIZE
// characters.
void SetError(char* errorText, const char* text)
{
    if (errorText) Copy(errorText, text, MP_SYSTEM_IP_ERROR_TEXT_SIZE);
}

// A usable IPv4 address text, of at most 15 characters.
bool IsAddress(const char* text)
{
    // The length test matters for the copies made afterwards: a text that passes fits an address
    // buffer with its end mark and can't be cut.
    return text && strlen(text) < MP_SYSTEM_IP_SIZE && PlatIPv4FromText(text, nullptr);
}

// CRIBBAGE_LAN_ADDRESS when it is set to an address.
const char* LanSetting()
{
    // Any text that isn't empty is returned; whether it is an address is tested where it gets
    // used.
    const char* setting = getenv("CRIBBAGE_LAN_ADDRESS");
    return setting && setting[0] ? setting : nullptr;
}

bool IsLanSetting(const char* lan)
{
    const char* setting = LanSetting();
    return setting && lan[0] && strcmp(setting, lan) == 0;
}

// What MpSystemGetIpAddresses does, for outputs the caller owns alone.
bool Lookup(char* external, char* localPublic, char* lan, char* computerName, char* errorText)
{
    // Four steps: take what is remembered, fetch what is missing, apply the rules, store what is
    // left. An output passed as null is neither fetched nor stored.
    IpRecord& record = Record();
    const bool verbose = record.verbose;
    const double start = Now();
    if (external)
    {
        char previous[MP_SYSTEM_IP_SIZE];
        {
            // Held only for the copy. The web request below can take a while and must not keep
            // other threads from the record.
            std::lock_guard<std::mutex> hold(record.lock);
            Copy(previous, record.previousExternal, sizeof(previous));
        }
        if (previous[0])
        {
            Copy(external, previous, MP_SYSTEM_IP_SIZE);
            if (verbose) DebugNote("IP> Using previous external public IP [%s].", external);
        }
        else
            MpSystemGetExternalPublicIPAddress(external, errorText);
        if (verbose) DebugNote("IP> Time to get external: %.2f", Now() - start);
    }
    const double localStart = Now();
    if (localPublic || lan || computerName)
    {
        char previousLocal[MP_SYSTEM_IP_SIZE], previousLan[MP_SYSTEM_IP_SIZE];
        char previousName[MP_SYSTEM_COMPUTER_NAME_SIZE];
        {
            std::lock_guard<std::mutex> hold(record.lock);
            Copy(previousLocal, record.previousLocalPublic, sizeof(previousLocal));
            Copy(previousLan, record.previousLan, sizeof(previousLan));
            Copy(previousName, record.previousComputerName, sizeof(previousName));
        }
        // Only unknown values are asked for. The query starts by emptying each output it is given,
        // so passing a value already filled from the record would wipe it.
        bool needLocal = false, needLan = false, needName = false;
        if (localPublic)
        {
            if (previousLocal[0])
            {
                Copy(localPublic, previousLocal, MP_SYSTEM_IP_SIZE);
                if (verbose) DebugNote("IP> Using previous local public IP [%s].", localPublic);
            }
            else
                needLocal = true;
        }
        if (lan)
        {
            if (previousLan[0])
            {
                Copy(lan, previousLan, MP_SYSTEM_IP_SIZE);
                if (verbose) DebugNote("IP> Using previous local lan IP [%s].", lan);
            }
            else
                needLan = true;
        }
        if (computerName)
        {
            if (previousName[0])
            {
                Copy(computerName, previousName, MP_SYSTEM_COMPUTER_NAME_SIZE);
                if (verbose) DebugNote("IP> Using previous local comp name [%s].", computerName);
            }
            else
                needName = true;
        }
        if (needLocal || needLan || needName)
            MpSystemGetIpGetIpAddressUsingWinsock(needLan ? lan : nullptr, needName ? computerName : nullptr,
                                                  needLocal ? localPublic : nullptr, errorText);
    }

    // The rules, in this order.
    if (external && external[0] && MpSystemIsIpOnLan(external, true))
    {
        if (verbose) DebugNote("IP> External public IP [%s] is on LAN - not using it.", external);
        external[0] = 0;
    }
    // With true as the second argument loopback counts as LAN too, so a loopback address is
    // refused as a public one here and in the rule above.
    if (localPublic && localPublic[0] && MpSystemIsIpOnLan(localPublic, true))
    {
        if (verbose) DebugNote("IP> Local public IP [%s] is on LAN - not using it.", localPublic);
        localPublic[0] = 0;
    }
    // Loopback is a LAN address only when the setting names it.
    if (lan && lan[0] && !MpSystemIsIpOnLan(lan, IsLanSetting(lan)))
    {
        if (verbose) DebugNote("IP> Local LAN IP [%s] is not on LAN - not using it.", lan);
        lan[0] = 0;
    }
    // The machine then holds its public address itself, and one copy is enough: the external one
    // stays.
    if (external && localPublic && external[0] && strcmp(external, localPublic) == 0)
    {
        if (verbose)
            DebugNote("IP> External and local public IPs are the same [%s] - not using the local public IP.",
                      localPublic);
        localPublic[0] = 0;
    }

    // Becomes true if at least one requested value survived the rules.
    bool found = false;
    {
        std::lock_guard<std::mutex> hold(record.lock);
        // Only values that aren't empty are stored. A failed lookup therefore doesn't erase an
        // earlier result, and a value still missing is asked for again next time.
        if (external && external[0])
        {
            Copy(record.previousExternal, external, MP_SYSTEM_IP_SIZE);
            found = true;
        }
        if (localPublic && localPublic[0])
        {
            Copy(record.previousLocalPublic, localPublic, MP_SYSTEM_IP_SIZE);
            found = true;
        }
        if (lan && lan[0])
        {
            Copy(record.previousLan, lan, MP_SYSTEM_IP_SIZE);
            found = true;
        }
        if (computerName && computerName[0])
        {
            Copy(record.previousComputerName, computerName, MP_SYSTEM_COMPUTER_NAME_SIZE);
            found = true;
        }
    }
    if (verbose)
    {
        if (external && external[0]) DebugNote("IP> Got external public IP [%s].", external);
        if (localPublic && localPublic[0]) DebugNote("IP> Got local public IP [%s].", localPublic);
        if (lan && lan[0]) DebugNote("IP> Got local lan IP [%s].", lan);
        if (computerName && computerName[0]) DebugNote("IP> Got local comp name [%s].", computerName);
        DebugNote("IP> Time to get ips: %.2f (Total: %.2f)", Now() - localStart, Now() - start);
    }
    return found;
}

// Does one probe and leaves the result in the record. It may still be running after
// MpSystemGetStunAddress stopped waiting for the thread, so it touches only the record and its own
// variables.
void StunThread(void*)
{
    IpRecord& record = Record();
    const bool verbose = record.stunVerbose;
    // Held for the whole probe: MpSystemGetStunAddress waits for the result by taking the same
    // mutex.
    if (!record.stunMutex.Lock())
    {
        DebugError(ENG_FN, "Could not take the STUN lock");
        return;
    }
    if (verbose) DebugNote("MPS> Getting STUN address...");
    const int port = record.stunProbePort;
    // The probe fills local variables, so the record changes only once both tries are over.
    char ip[MP_SYSTEM_IP_SIZE] = {};
    uint16_t mappedPort = 0;
    bool ok = MpSystemGetNetAddressFromStunServer(port, ip, &mappedPort, false);
    if (!ok) ok = MpSystemGetNetAddressFromStunServer(port, ip, &mappedPort, true);
    // An address is kept even if the probe as a whole failed, so a filled stunIp alone is no proof
    // of success; gotStunAddress is.
    if (ip[0]) Copy(record.stunIp, ip, sizeof(record.stunIp));
    if (ok)
    {
        record.stunPort = mappedPort;
        // Set last, after address and port are in place, because it can be read without the mutex.
        record.gotStunAddress = true;
    }
    if (verbose) DebugNote("MPS> Done getting STUN address.");
    record.stunMutex.Unlock();
}
} // namespace

void MpSystemGetIpSetVerbose(bool verbose)
{
    Record().verbose = verbose;
}

bool MpSystemGetIpIsVerbose()
{
    return Record().verbose;
}

// The function is called on whichever thread does a lookup, so it must allow that, and its text
// must stay valid while the lookup uses it. Null turns the web lookup off.
void MpSystemSetWebSiteHook(MpSystemWebSiteFunc site)
{
    Record().webSite = site;
}

const char* MpSystemGetWebSite()
{
    MpSystemWebSiteFunc webSite = Record().webSite;
    return webSite ? webSite() : nullptr;
}

// Gives 1 for a private range, 2 for loopback when the caller counts it as LAN, and 0 otherwise,
// so it can be used as a plain yes or no. It compares text and doesn't check that the rest is a
// proper address.
int MpSystemIsIpOnLan(const char* ip, bool loopbackIsLan)
{
    if (!ip || !ip[0]) return 0;
    if (strcmp(ip, "127.0.0.1") == 0 || strcmp(ip, "127.0.1.1") == 0) return loopbackIsLan ? 2 : 0;
    // The dot belongs to the prefix: "10." must not match an address that begins with 100.
    if (strncmp(ip, "10.", 3) == 0 || strncmp(ip, "192.168.", 8) == 0) return 1;
    // Tries "172.16." up to "172.31.". The closing dot keeps an address that begins with 172.160
    // from matching the first of them.
    for (int second = 16; second <= 31; second++)
    {
        char prefix[16];
        snprintf(prefix, sizeof(prefix), "172.%02d.", second);
        if (strncmp(ip, prefix, strlen(prefix)) == 0) return 1;
    }
    return 0;
}

bool MpSystemGetExternalPublicIPAddress(char* out, char* errorText)
{
    if (!out)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    out[0] = 0;
    IpRecord& record = Record();
    const bool verbose = record.verbose;
    // Read once into a local, so the pointer that is tested is also the one that is called, even
    // if the hook changes meanwhile.
    MpSystemWebSiteFunc webSite = record.webSite;
    const char* site = webSite ? webSite() : nullptr;
    // The exchange below hands back the flag's old value, so even with several threads here only
    // one of them writes the note.
    if (!site || !site[0])
    {
        // Quietly off without a web site: said once, and nothing is sent.
        if (!record.noWebSiteLogged.exchange(true))
            DebugNote("IP> (Web) No web site set (CRIBBAGE_WEB_SITE): the external public IP is not asked.");
        SetError(errorText, "No web site set");
        return false;
    }
    char url[1024];
    // snprintf returns the length the full text needs. A value of 1024 or more means the address
    // was cut, and a cut address is not requested.
    if (snprintf(url, sizeof(url), "%s/cgi-bin/common/GetIPAddress.cgi", site) >= (int)sizeof(url))
    {
        SetError(errorText, "Web site address too long");
        return false;
    }
    char answer[64] = {};
    EngUInt32 length = 0;
    char reason[MP_SYSTEM_IP_ERROR_TEXT_SIZE] = {};
    if (!EngInternetReadURL(url, answer, sizeof(answer), &length, reason, sizeof(reason), "GetIPAddress", 10))
    {
        if (verbose) DebugNote("IP> (Web) Could not get external public IP.");
        SetError(errorText, reason);
        return false;
    }
    // Makes sure strlen stops inside the buffer even if the answer filled it.
    answer[sizeof(answer) - 1] = 0;
    size_t size = strlen(answer);
    char address[MP_SYSTEM_IP_SIZE] = {};
    // The shortest dotted address has 7 characters, the longest 15; the sixteenth leaves room for
    // one line end.
    if (size >= 7 && size <= 16)
    {
        // A line end after the address is not part of it; anything else is,
        // so a longer text is not cut down to an address it never named.
        char whole[sizeof(answer)];
        Copy(whole, answer, sizeof(whole));
        size_t end = size;
        while (end > 0 && (whole[end - 1] == '\n' || whole[end - 1] == '\r'))
            whole[--end] = 0;
        // A text still too long after trimming leaves address empty, which the check below then
        // refuses.
        if (end < sizeof(address)) Copy(address, whole, sizeof(address));
    }
    // Whatever the page says must be an address: an error page's fragment can
    // have the right length.
    if (!IsAddress(address))
    {
        if (verbose) DebugNote("IP> (Web) Got invalid external public IP [%s].", answer);
        SetError(errorText, "Invalid external public IP");
        return false;
    }
    // Written only after every check, so on each failure above out stays empty.
    Copy(out, address, MP_SYSTEM_IP_SIZE);
    if (verbose) DebugNote("IP> (Web) Got external public IP [%s].", out);
    return true;
}

// Fills the name, then the LAN address from the setting, then places the machine's first address
// as either local public or LAN, not both. Outputs may be null. True means that something the
// caller asked for was filled, so a name alone is enough.
bool MpSystemGetIpGetIpAddressUsingWinsock(char* lan, char* computerName, char* localPublic, char* errorText)
{
    if (lan) lan[0] = 0;
    if (computerName) computerName[0] = 0;
    if (localPublic) localPublic[0] = 0;
    const bool verbose = Record().verbose;
    // Logs, passes on the text and gives false, so that a failure can be reported and returned in
    // one statement.
    auto fail = [&](const char* text)
    {
        DebugError(ENG_FN, "%s", text);
        SetError(errorText, text);
        return false;
    };
    char name[MP_SYSTEM_COMPUTER_NAME_SIZE] = {};
    if (!PlatGetHostName(name, sizeof(name))) return fail("gethostname() failed");
    // Stored before any address is looked for, so the name survives when no address is found.
    if (computerName) Copy(computerName, name, MP_SYSTEM_COMPUTER_NAME_SIZE);

    // The setting stands as the LAN address; the machine's own first address
    // (not the host name's, which Debian maps to 127.0.1.1) fills the rest.
    const char* setting = LanSetting();
    bool settingUsed = false;
    if (setting)
    {
        if (IsAddress(setting))
        {
            // Only the form is tested here. Lookup decides later whether the address lies in a LAN
            // range and drops it if not.
            if (lan) Copy(lan, setting, MP_SYSTEM_IP_SIZE);
            settingUsed = true;
        }
        else
            DebugError(ENG_FN, "CRIBBAGE_LAN_ADDRESS [%s] is not an address - not using it.", setting);
    }
    // One entry is enough, since only the first interface address is used.
    uint32_t addresses[1];
    char first[MP_SYSTEM_IP_SIZE] = {};
    {
        IpRecord& record = Record();
        std::lock_guard<std::mutex> hold(record.lock);
        Copy(first, record.testMachineAddress, sizeof(first));
    }
    // A test address takes precedence; the interfaces are asked only without one.
    if (!first[0] && PlatGetIPv4Interfaces(addresses, 1) > 0) PlatIPv4ToText(addresses[0], first, sizeof(first));
    bool filled = (computerName && computerName[0]) || (lan && settingUsed);
    if (!first[0])
    {
        if (!filled) SetError(errorText, "no ip address returned");
        if (verbose) DebugNote("IP> (WinSock) No IP Address");
        return filled;
    }
    // The fail call comes first and so runs in any case. The result is then whatever was filled
    // before, such as the name.
    if (!IsAddress(first)) return fail("invalid ip address returned") || filled;
    // With false, loopback counts as not on the LAN and takes the local public way, where Lookup's
    // rule for public addresses removes it again.
    if (!MpSystemIsIpOnLan(first, false))
    {
        if (localPublic)
        {
            Copy(localPublic, first, MP_SYSTEM_IP_SIZE);
            if (verbose) DebugNote("IP (WinSock) > Got local public IP address: [%s]", localPublic);
            return true;
        }
    }
    else if (lan && !settingUsed)
    {
        Copy(lan, first, MP_SYSTEM_IP_SIZE);
        if (verbose) DebugNote("IP (WinSock) > Got local LAN IP address: [%s]", lan);
        return true;
    }
    // Reached when the address is of a kind the caller didn't ask for, or when the setting has
    // already taken the LAN place.
    if (verbose) DebugNote("IP> (WinSock) Not using IP Address [%s]", first);
    return filled;
}

// Can block for as long as the web request takes. The error text is written only on a failure, a
// later one replacing an earlier one, so it may be filled although the result is true; clear it
// before the call.
bool MpSystemGetIpAddresses(char* external, char* localPublic, char* lan, char* computerName, char* errorText)
{
    if (external) external[0] = 0;
    if (localPublic) localPublic[0] = 0;
    if (lan) lan[0] = 0;
    if (computerName) computerName[0] = 0;
    if (!external && !localPublic && !lan && !computerName)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    IpRecord& record = Record();
    record.busy = true;
    bool found = Lookup(external, localPublic, lan, computerName, errorText);
    record.busy = false;
    return found;
}

void MpSystemGetIpReadSlots(MpSystemIpSlots* out)
{
    if (!out) return;
    IpRecord& record = Record();
    // The whole set is copied under the lock, so a reader can't get a mix of two lookups.
    std::lock_guard<std::mutex> hold(record.lock);
    *out = record.slots;
}

// With lanOnly just the LAN slot is replaced and the public ones stay. Otherwise the whole set is
// replaced, so an address that was not found this time becomes empty in the slots.
bool MpSystemGetIpLookupIntoSlots(bool lanOnly)
{
    IpRecord& record = Record();
    record.busy = true;
    // Filled privately, because the lookup takes the record's lock itself and may be slow; the
    // slots are written in one short step afterwards.
    MpSystemIpSlots found = {};
    bool ok =
        Lookup(lanOnly ? nullptr : found.external, lanOnly ? nullptr : found.localPublic, found.lan, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> hold(record.lock);
        if (lanOnly)
            Copy(record.slots.lan, found.lan, sizeof(record.slots.lan));
        else
            record.slots = found;
    }
    // Cleared only once the slots hold the answer: the login reads them as
    // soon as it sees the flag go down.
    record.busy = false;
    return ok;
}

// The return value is dropped, since readers of the slots see an address that wasn't found as an
// empty text.
void MpSystemGetLocalIPThread(void*)
{
    MpSystemGetIpLookupIntoSlots(false);
}

bool MpSystemGetIpIsBusy()
{
    return Record().busy;
}

// Lets a caller raise the flag before its lookup thread has begun. The lookup raises it again
// itself and lowers it at the end.
void MpSystemGetIpSetBusy(bool busy)
{
    Record().busy = busy;
}

void MpSystemStunSetVerbose(bool verbose)
{
    Record().stunVerbose = verbose;
}

bool MpSystemStunIsVerbose()
{
    return Record().stunVerbose;
}

// Blocks its caller while the probe runs. After one success later calls return at once, whatever
// port they name; after a failure the next call probes again.
void MpSystemGetStunAddress(int port)
{
    IpRecord& record = Record();
    const bool verbose = record.stunVerbose;
    if (record.gotStunAddress)
    {
        if (verbose) DebugNote("MPS> Got STUN address already.");
        return;
    }
    // A variable that is set but empty counts as no server.
    if (!getenv("CRIBBAGE_STUN_SERVERS") || !getenv("CRIBBAGE_STUN_SERVERS")[0])
    {
        if (verbose) DebugNote("MPS> No STUN server set.");
        return;
    }
    if (verbose) DebugNote("MPS> Going to get STUN address (port:%d)...", port);
    // Must be stored before the thread starts, which reads the port from the record.
    record.stunProbePort = port;
    EngThreadCallFunctionWithTimeout(StunThread, nullptr, 7.0, "StunThread", 0);
    // A probe still running holds the lock until it ends (within its time-out).
    if (!record.stunMutex.Lock())
    {
        DebugError(ENG_FN, "Could not take the STUN lock");
        return;
    }
    if (verbose)
    {
        if (record.gotStunAddress)
            DebugNote("MPS> Got STUN address:  %s:%u", record.stunIp, (unsigned)record.stunPort);
        else
            DebugNote("MPS> Could not get STUN address.");
    }
    record.stunMutex.Unlock();
}

// The lookup count is filled in first and needs no mutex. If the mutex can't be taken the rest
// stays zero, which reads as no address.
void MpSystemGetStunResult(MpSystemStunResult* out)
{
    if (!out) return;
    IpRecord& record = Record();
    memset(out, 0, sizeof(*out));
    out->lookups = record.stunLookups;
    if (!record.stunMutex.Lock()) return;
    Copy(out->ip, record.stunIp, sizeof(out->ip));
    out->port = record.stunPort;
    out->gotAddress = record.gotStunAddress;
    record.stunMutex.Unlock();
}

void MpSystemCountStunLookup()
{
    Record().stunLookups++;
}

// The log switches and the web site function are kept. The two locks are taken one after the
// other, not together, and the STUN part waits for a probe that still runs; if its mutex can't be
// taken, the old STUN address stays.
void MpSystemGetIpResetForTests()
{
    IpRecord& record = Record();
    {
        std::lock_guard<std::mutex> hold(record.lock);
        record.previousExternal[0] = record.previousLocalPublic[0] = record.previousLan[0] = 0;
        record.previousComputerName[0] = 0;
        record.slots = MpSystemIpSlots{};
        record.testMachineAddress[0] = 0;
    }
    record.busy = false;
    record.noWebSiteLogged = false;
    if (record.stunMutex.Lock())
    {
        record.stunIp[0] = 0;
        record.stunPort = 0;
        record.gotStunAddress = false;
        record.stunMutex.Unlock();
    }
    record.stunProbePort = 0;
    record.stunLookups = 0;
}

// Null or an empty text goes back to the real interfaces. Remembered addresses are used before
// this one, so call MpSystemGetIpResetForTests first; called afterwards, it would clear this
// address too.
void MpSystemGetIpSetMachineAddressForTests(const char* address)
{
    IpRecord& record = Record();
    std::lock_guard<std::mutex> hold(record.lock);
    Copy(record.testMachineAddress, address ? address : "", sizeof(record.testMachineAddress));
}
