#pragma once
// Port forwarding on the player's home router by UPnP, so that other players
// can reach the game port: UDP and TCP of one port to this machine's LAN
// address. The slow work (discovery alone waits half a second) runs on one
// background thread per process; the lobby control polls it every frame.
//
// Settings: CRIBBAGE_UPNP=0 turns mapping off (the poll answers -1, as when
// no device answers); CRIBBAGE_UPNP_IGD_URL names a gateway's description
// and skips discovery.
#include "EngThread.h"
#include "EngTypes.h"

struct UPNPDev;
struct UPNPUrls;
struct IGDdatas;

#define UPNP_LAN_IP_SIZE 16
#define UPNP_DESCRIPTION_SIZE 40
#define UPNP_DISCOVERY_DELAY_MS 500

class UPnPObject
{
  public:
    explicit UPnPObject(char verbose);
    ~UPnPObject();
    UPnPObject(const UPnPObject&) = delete;
    UPnPObject& operator=(const UPnPObject&) = delete;

    void Free();
    // The number of devices found; 0 with noDevicesFlag set when nothing answered.
    int DiscoverDevices(char* noDevicesFlag);
    bool GetValidIGD();
    bool AddPortMapping(int externalPort, int internalPort, const char* internalClient, const char* protocol,
                        const char* description);
    bool DeletePortMapping(int externalPort, const char* protocol);
    // intClient of 16, description of 80 characters; any output may be null.
    bool GetSpecificPortMappingEntry(int externalPort, const char* protocol, char* internalClient, int* internalPort,
                                     char* description, int* enabled);
    bool DoesSpecificPortMappingEntryExist(int externalPort, const char* protocol, char* exists);
    bool IsSetup() const { return setup != 0; }
    const char* GetLanAddress() const { return lanAddress; }

  private:
    char verbose;
    char setup;
    UPNPDev* devices;
    UPNPUrls* urls;
    IGDdatas* data;
    char lanAddress[UPNP_LAN_IP_SIZE];
};

class PortMappingThreadedClass : public EngThread
{
  public:
    explicit PortMappingThreadedClass(char verbose);
    ~PortMappingThreadedClass() override;

    // 1 opened (outputs filled), 0 not yet, -1 no devices.
    int HasLocalPortBeenOpened2(int port, EngUInt16* externalPortOut, char* lanIpOut, const char* description);
    bool DoOpenLocalPort();
    void Exit(char removeMappings);
    int GetState() const { return state.load(); }

    char InitCB() override;
    char TickCB() override;
    void ExitCB(char exitRequestedByOwner) override;

  private:
    char verbose;
    std::atomic<char> openedNew;
    std::atomic<char> alreadyOpened;
    std::atomic<char> noDevices;
    std::atomic<EngUInt16> externalPort;
    char lanIp[UPNP_LAN_IP_SIZE];
    std::atomic<int> state; // 0 idle, 1 opening requested, 2 done
    int retryCount;
    std::atomic<EngUInt16> localPort;
    char description[UPNP_DESCRIPTION_SIZE];
    double nextTickNote;
};

// The main thread's poll: 1 opened, 0 not yet (or failed), -1 no devices.
int PortMappingThreadedHasLocalPortBeenOpened2(int port, EngUInt16* externalPortOut, char* lanIpOut,
                                               const char* description, char verbose);
void PortMappingThreadedDestroy();
// Removes, when asked, the mappings of every port opened in this run.
void PortMappingThreadedFinalExit(char removeMappings);
// "UDP", "TCP", or "BOT" for both.
bool PortMappingThreadedRemoveMapping(EngUInt16 port, const char* protocol, char verbose);
// The tick interval of the mapping thread (0.3 s unless a test shortens it).
void PortMappingThreadedSetRetryIntervalForTests(double seconds);
// Forgets that no device answered in this run (tests start a new run).
void PortMappingThreadedResetForTests();
