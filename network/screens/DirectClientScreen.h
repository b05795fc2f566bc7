#pragma once
// The direct client screen ('mpDC'): connects to another program hosting on a
// known IPv4 address and port, without the lobby. The player picks an address
// from a history of named addresses, types or pastes one, sets the port and
// searches; the screen keeps trying until the host accepts and says when the
// connection is made or lost. The history lives in "<player>_IPs.txt" beside
// the player's preferences.
#include "EngTypes.h"
#include "ScreenLayouts.h"

class MpClientServer;
class MWinScreens;

#define DIRECT_CLIENT_MAX_ENTRIES 128
#define DIRECT_CLIENT_ADDRESS_SIZE 64
#define DIRECT_CLIENT_NAME_SIZE 32
#define DIRECT_CLIENT_ROW_TEXT_SIZE 104
#define DIRECT_CLIENT_LINE_SIZE 112
#define DIRECT_CLIENT_MIN_PORT 1024
#define DIRECT_CLIENT_MAX_PORT 65535

enum DirectClientMember
{
    DIRECTCLIENT_SELECT_TEXT,
    DIRECTCLIENT_SEARCH,
    DIRECTCLIENT_IP_LIST,
    DIRECTCLIENT_STATUS,
    DIRECTCLIENT_ENTER_TEXT,
    DIRECTCLIENT_IP,
    DIRECTCLIENT_IP_ADD,
    DIRECTCLIENT_IP_DEL,
    DIRECTCLIENT_PASTE,
    DIRECTCLIENT_PORT,
    DIRECTCLIENT_PORT_TEXT,
    DIRECTCLIENT_NUM_MEMBERS
};

// One address of the history; the name may be empty.
struct _DirectClientIpEntry
{
    char address[DIRECT_CLIENT_ADDRESS_SIZE];
    EngInt32 port;
    char name[DIRECT_CLIENT_NAME_SIZE];
};

class DirectClientCollectionController : public ScreenPointers<DIRECTCLIENT_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit DirectClientCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
};

class DirectClientCC : public DirectClientCollectionController
{
  public:
    explicit DirectClientCC(MWinScreens* screens);
    ~DirectClientCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void SearchCB();
    void IpCB();
    void IpListCB();
    void IpAddCB();
    // The name popup's answer: 1 (OK) adds the current address and port.
    void AddIpToList(char result);
    void IpDelCB();
    void PasteCB();
    void QuitCB();
    // Ports below 1024 become 1024, above 65535 65535.
    void CheckPort();
    // Checks the current address, turning commas into dots.
    char IsIpOk();
    void UpdateButtons();
    char StartSearch();
    void DestroyClient();
    const char* GetIpListFileName();
    void SaveIpList();

    // The history row's text for the list ("XXX" outside the history).
    const char* RowText(int index);

    int GetNumEntries() const { return m_num_entries; }
    const _DirectClientIpEntry* GetEntry(int index) const;
    char* GetCurrentAddress() { return m_address; }
    int GetPort() const { return m_port; }
    bool IsSearching() const { return m_searching != 0; }
    bool IsConnected() const { return m_connected != 0; }
    bool IsInvalidIpPending() const { return m_invalid_ip != 0; }
    MpClientServer* GetConnection() { return m_connection; }
    // The name the popup fills, shared by every use of it.
    static char* GetNameBuffer();

  private:
    void LoadIpList();
    void SetStatus(const char* text);
    void SetSearchCaption(const char* text);

    int m_num_entries = 0;
    _DirectClientIpEntry m_entries[DIRECT_CLIENT_MAX_ENTRIES] = {};
    char m_row_text[DIRECT_CLIENT_ROW_TEXT_SIZE] = "";
    char m_address[DIRECT_CLIENT_ADDRESS_SIZE] = "";
    int m_port = 0;
    char m_invalid_ip = 0;
    char m_searching = 0;
    char m_connected = 0;
    double m_next_refresh = 0.0;
    signed char m_step = 0;
    MpClientServer* m_connection = nullptr;
};

const char* DirectClientControlFillIpListCB(int index, MWinButton* button, void* user);
void DirectClientIpAddAfterPopupCB(MWin* mwin, char result, void* user);
