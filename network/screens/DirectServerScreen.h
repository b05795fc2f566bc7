#pragma once
// The direct server screen ('mpDS'): hosts on the player's network port so
// that another program can connect by address and port, without the lobby.
// It shows this computer's addresses to pass on (each with a Copy button),
// offers a page that shows the internet's view of the address, hosts at once
// and says while hosting whether and how many opponents are connected.
#include "EngTypes.h"
#include "ScreenLayouts.h"

class MpClientServer;
class MWinScreens;

#define DIRECT_SERVER_MIN_PORT 1024
// The game also uses the port above its own, so the last port is left free.
#define DIRECT_SERVER_MAX_PORT 65534

enum DirectServerMember
{
    DIRECTSERVER_PLAYERS_TEXT,
    DIRECTSERVER_COPY_LIP1,
    DIRECTSERVER_LIP1,
    DIRECTSERVER_STATUS,
    DIRECTSERVER_LIP1_TEXT,
    DIRECTSERVER_COPY_IIP,
    DIRECTSERVER_IIP,
    DIRECTSERVER_IIP_TEXT,
    DIRECTSERVER_PORT,
    DIRECTSERVER_PORT_TEXT,
    DIRECTSERVER_HOST,
    DIRECTSERVER_COPY_LIP2,
    DIRECTSERVER_LIP2,
    DIRECTSERVER_LIP2_TEXT,
    DIRECTSERVER_IIP_TEXT_NOTE,
    DIRECTSERVER_WHAT_IS_MY_IP,
    DIRECTSERVER_NUM_MEMBERS
};

class DirectServerCollectionController : public ScreenPointers<DIRECTSERVER_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit DirectServerCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
};

class DirectServerCC : public DirectServerCollectionController
{
  public:
    explicit DirectServerCC(MWinScreens* screens);
    ~DirectServerCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // The options' port held to 1024-65534 and bound to the "Port" edit.
    void PortCB();
    void HostCB();
    // 0 "LIP1", 1 "LIP2", 2 "IIP".
    void CopyIpCB(int which);
    void WhatIsMyIpCB();
    void QuitCB();
    char HostGame();
    void UpdateButtons();
    void DestroyServer();

    bool IsHosting() const { return m_hosting != 0; }
    int GetConnectedCount() const { return m_connected; }
    MpClientServer* GetConnection() { return m_connection; }

  private:
    EngUInt16* OptionsPort();
    void SetStatus(const char* text);

    char m_hosting = 0;
    int m_connected = 0;
    double m_next_refresh = 0.0;
    signed char m_step = 0;
    MpClientServer* m_connection = nullptr;
    // The "Port" edit's value, read as an int so that a typed 70000 is seen
    // whole and held to the range rather than wrapped by the 16-bit field.
    int m_port_edit = 0;
};

// The outside page that shows a visitor's public address
// (CRIBBAGE_WHATISMYIP_URL), or null when none is set.
const char* DirectServerGetWhatIsMyIpUrl();
