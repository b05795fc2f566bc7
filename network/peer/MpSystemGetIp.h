#pragma once
// Address discovery before a lobby login: the public address the maker's web
// site sees, the machine's own public and LAN addresses and its name, and the
// address a NAT router maps the game port to (STUN, Stun.h). Everything found
// lives in one process-wide record under its own lock: lookups left running
// on their threads after their callers stopped waiting write only there.
#include <cstdint>

#define MP_SYSTEM_IP_SIZE 16
#define MP_SYSTEM_COMPUTER_NAME_SIZE 256
#define MP_SYSTEM_IP_ERROR_TEXT_SIZE 128

void MpSystemGetIpSetVerbose(bool verbose);
bool MpSystemGetIpIsVerbose();

// The maker's web site ("https://host"), or null when there is none; the
// application installs it. Without one the public address is not asked.
typedef const char* (*MpSystemWebSiteFunc)();
void MpSystemSetWebSiteHook(MpSystemWebSiteFunc site);
// The installed site, or null; the lobby login reads its server-address script there too.
const char* MpSystemGetWebSite();

// Each output is null or a buffer: external, localPublic and lan of 16
// characters, computerName of 256, errorText of 128. True when at least one
// address or the name was found. Earlier results are reused.
bool MpSystemGetIpAddresses(char* external, char* localPublic, char* lan, char* computerName, char* errorText);
bool MpSystemGetExternalPublicIPAddress(char* out, char* errorText);
// The machine's own first address (the default route's interface first) and
// its name; CRIBBAGE_LAN_ADDRESS, when set, stands as the LAN address.
bool MpSystemGetIpGetIpAddressUsingWinsock(char* lan, char* computerName, char* localPublic, char* errorText);
// 0 not on a LAN (or empty), 1 a private address, 2 loopback when it counts.
int MpSystemIsIpOnLan(const char* ip, bool loopbackIsLan);

// The three addresses the lobby login reads, filled by the lookups below.
struct MpSystemIpSlots
{
    char external[MP_SYSTEM_IP_SIZE];
    char localPublic[MP_SYSTEM_IP_SIZE];
    char lan[MP_SYSTEM_IP_SIZE];
};
void MpSystemGetIpReadSlots(MpSystemIpSlots* out);
// MpSystemGetIpAddresses into the slots: with lanOnly the LAN address alone
// (the other slots are kept), otherwise all three.
bool MpSystemGetIpLookupIntoSlots(bool lanOnly);
// The "GetLocalIP" thread's body (an EngWaitThreadFunc; data unused): the full
// lookup into the slots, then the busy flag is cleared.
void MpSystemGetLocalIPThread(void* data);
// Set while a lookup runs; the login sets it before it starts the thread.
bool MpSystemGetIpIsBusy();
void MpSystemGetIpSetBusy(bool busy);

void MpSystemStunSetVerbose(bool verbose);
bool MpSystemStunIsVerbose();
// Finds the STUN address for the game port once per run: a probe on the
// "StunThread" thread, waited for up to 7 s, against the servers of
// CRIBBAGE_STUN_SERVERS (none set: no probe). Logs what it got when verbose.
void MpSystemGetStunAddress(int port);

// The STUN result: the IP text of the last probe (empty before any; "0.0.0.0"
// after one that got no answer), the mapped port of the last successful one
// (0 when none), whether an address was got, and how many lookups the login counted.
struct MpSystemStunResult
{
    char ip[MP_SYSTEM_IP_SIZE];
    uint16_t port;
    bool gotAddress;
    int lookups;
};
void MpSystemGetStunResult(MpSystemStunResult* out);
// The login counts each lookup it starts (at most two per run).
void MpSystemCountStunLookup();

// Everything back to the start of a run. Tests only: no lookup may be running.
void MpSystemGetIpResetForTests();
// Tests only: the machine's first address as the interfaces would give it
// (null: the real one).
void MpSystemGetIpSetMachineAddressForTests(const char* address);
