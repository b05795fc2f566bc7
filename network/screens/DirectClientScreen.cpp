/*
 * Runs a screen that connects to a typed or remembered IPv4 address, working on one current
 * address and port, the saved history and one MpClientServer object. StartingCB has to run first:
 * it creates the connection object, picks a port and reads the saved file. Button events then
 * arrive through ButtonsCallback, whose handlers change the current address, port or history and
 * call UpdateButtons to bring the controls in line. SearchCB starts or stops an attempt, and
 * TickCB polls it, notices success or loss and writes the status line. The searching and connected
 * flags are not both set once a handler has returned. QuitCB saves, destroys the connection and
 * leaves the screen.
 */
#include "DirectClientScreen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngProgram.h"
#include "EngFile.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MpBase.h"
#include "MpClientServer.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"
#include "Various.h"

namespace
{
// Fills the columns that are the same for every row, so a row states only what differs. The values
// are positional and have to follow the field order of _ScreenRow.
#define DC_ROW(member, id, kind, texbut, caption, x, y, w, h, a, sx, sy)                                               \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, a, sx, sy, 1, 0, 0, 0, 0, 0, 0, nullptr        \
    }

// clang-format off
const _ScreenRow k_rows[] = {
    DC_ROW(DIRECTCLIENT_SELECT_TEXT, "SelectText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
           "Select an IP from the list below:", 160, 10, 320, 30, 0.7f, 1, 1.1f),
    DC_ROW(DIRECTCLIENT_SEARCH, "Search", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Search for game", 230, 270, 180,
           40, 0.75f, 1.3f, 1.42f),
    DC_ROW(DIRECTCLIENT_IP_LIST, "IpList", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 160, 40, 320, 30, 0.7f,
           1, 1.1f),
    DC_ROW(DIRECTCLIENT_STATUS, "Status", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Unset", 25, 325, 591.61f, 27.13f,
           0.7f, 1, 1.1f),
    DC_ROW(DIRECTCLIENT_ENTER_TEXT, "EnterText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "or type an ip address here:",
           160, 105, 320, 30, 0.7f, 1, 1.1f),
    DC_ROW(DIRECTCLIENT_IP, "Ip", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "unset", 160, 135, 320, 30, 0.7f, 1,
           1.1f),
    DC_ROW(DIRECTCLIENT_IP_ADD, "IpAdd", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Add To List", 495, 135, 80, 30,
           0.7f, 0.75f, 0.9f),
    DC_ROW(DIRECTCLIENT_IP_DEL, "IpDel", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Remove From List", 495, 40, 80, 30,
           0.7f, 0.75f, 0.9f),
    DC_ROW(DIRECTCLIENT_PASTE, "Paste", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Paste", 65, 135, 80, 30, 0.7f, 0.75f,
           0.9f),
    DC_ROW(DIRECTCLIENT_PORT, "Port", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "0", 285, 215, 70, 35, 0.7f, 1,
           1.1f),
    DC_ROW(DIRECTCLIENT_PORT_TEXT, "PortText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Port number to use", 250, 185,
           140, 25, 0.7f, 1, 1.1f),
};
// clang-format on

const _ScreenWindow k_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Manual Connection - Search for Game";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Quit";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();
// The row count is computed from the array, so adding a row to k_rows needs no second edit here. A
// new row does need its own member in DirectClientMember.
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
const _ScreenDef k_def = {"DirectClient",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          DIRECTCLIENT_NUM_MEMBERS};

// Used only when the user options cannot be had; a port read from the player's file replaces it.
const unsigned short k_default_port = 43310;
// Seconds between steps of the progress animation: six steps at 0.25 s make one round in 1.5 s.
const double k_progress_interval = 0.25;
const double k_connected_interval = 1.0;

// Has static storage because the name popup writes to it after IpAddCB has returned. IpAddCB
// empties it before each use and AddIpToList reads it once the popup is answered.
char g_name_buffer[DIRECT_CLIENT_NAME_SIZE] = "";

// One part of a dotted address: 1 to 3 digits, at most 255.
bool PartOk(const char* text, size_t length)
{
    // The three digit limit keeps the value at 999 or less, so the sum cannot overflow. The loop
    // does not test for digits; IsIpOk has done so before it calls this. Leading zeros are
    // accepted: "010" counts as 10.
    if (length == 0 || length > 3) return false;
    int value = 0;
    for (size_t i = 0; i < length; i++)
        value = value * 10 + (text[i] - '0');
    return value <= 255;
}

// Copies at most size - 1 characters of [start, end).
void CopySpan(char* out, int size, const char* start, const char* end)
{
    // The span has no terminator of its own, so the length comes from the pointers. One byte is
    // kept for the null: a 70 character span going into 64 bytes keeps its first 63.
    size_t length = (size_t)(end - start);
    if (length > (size_t)size - 1) length = (size_t)size - 1;
    memcpy(out, start, length);
    out[length] = 0;
}
} // namespace

DirectClientCollectionController::DirectClientCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* DirectClientCollectionController::GetDef()
{
    return &k_def;
}

char DirectClientCollectionController::CreateCollection(MWin* mwin)
{
    if (!AddTitledPageWithRows(mwin))
    {
        DebugError(ENG_FN, "Could not create collection <DirectClient>");
        return 0;
    }
    return 1;
}

DirectClientCC::DirectClientCC(MWinScreens* screens) : DirectClientCollectionController(screens) {}

// Covers the case where the screen is deleted without QuitCB; after QuitCB the connection pointer
// is already null and there is nothing left to delete.
DirectClientCC::~DirectClientCC()
{
    DestroyClient();
}

char* DirectClientCC::GetNameBuffer()
{
    return g_name_buffer;
}

const _DirectClientIpEntry* DirectClientCC::GetEntry(int index) const
{
    // The pointer refers to the slot, not to a fixed entry: after a deletion the same slot holds
    // the entry that followed, or zeros.
    return index >= 0 && index < m_num_entries ? &m_entries[index] : nullptr;
}

void DirectClientCC::SetStatus(const char* text)
{
    if (MWinButton* status = GetButton(DIRECTCLIENT_STATUS)) status->SetText(text);
}

void DirectClientCC::SetSearchCaption(const char* text)
{
    if (MWinButton* search = GetButton(DIRECTCLIENT_SEARCH)) search->SetText(text);
}

// Can run again after QuitCB, which deleted the connection; a new one is then made here. The flags
// are reset before UpdateButtons, because that method chooses between the locked and the editable
// layout by m_searching.
void DirectClientCC::StartingCB(void*)
{
    if (!MpBaseIsSetup()) MpBaseSetup(0);
    if (!m_connection)
    {
        m_connection = new (std::nothrow) MpClientServer("DirectClient", 0, 0);
        if (!m_connection)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            // Without a connection object no search can run, so the screen is left at once and the
            // file is not read.
            if (m_screens) m_screens->GoBack();
            return;
        }
    }
    m_searching = 0;
    m_connected = 0;
    // Zero means that no port was chosen yet. A port kept from an earlier visit stays, and
    // LoadIpList, which runs next, replaces either one if the file's second line holds a number.
    if (m_port == 0)
    {
        _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
        m_port = options ? options->NetworkOptions.Port : k_default_port;
    }
    LoadIpList();
    UpdateButtons();
}

void DirectClientCC::LoadIpList()
{
    m_num_entries = 0;
    const char* path = GetIpListFileName();
    if (!path[0] || !EngFileExists(path, 0)) return;
    EngFile file;
    if (!file.OpenForReading(path, 1, 1)) return;
    char line[DIRECT_CLIENT_LINE_SIZE];
    int number = 0;
    while (file.ReadLine(line, sizeof(line)))
    {
        EngMiscRemoveTrailingNewLines(line);
        number++;
        if (number == 1)
        {
            EngSafeStrcpy(m_address, line, sizeof(m_address));
            continue;
        }
        if (number == 2)
        {
            // A line without a number leaves m_port as StartingCB set it. CheckPort then brings
            // the result into the allowed range.
            int port = 0;
            if (sscanf(line, "%d", &port) == 1) m_port = port;
            CheckPort();
            continue;
        }
        if (m_num_entries >= DIRECT_CLIENT_MAX_ENTRIES) break;
        // "_address_ _name_ port": a name ends at its first "_ ".
        const char* address = strchr(line, '_');
        const char* address_end = address ? strstr(address + 1, "_ ") : nullptr;
        const char* name = address_end ? strchr(address_end + 2, '_') : nullptr;
        const char* name_end = name ? strstr(name + 1, "_ ") : nullptr;
        if (!name_end)
        {
            DebugError(ENG_FN, "Error in file at line <%s>", line);
            continue;
        }
        _DirectClientIpEntry& entry = m_entries[m_num_entries];
        memset(&entry, 0, sizeof(entry));
        CopySpan(entry.address, sizeof(entry.address), address + 1, address_end);
        CopySpan(entry.name, sizeof(entry.name), name + 1, name_end);
        int port = 0;
        // Skips the closing "_ " to reach the number. If there is none the entry keeps port 0;
        // IpListCB passes an entry's port through CheckPort when the row is picked, so 0 becomes
        // 1024 there.
        sscanf(name_end + 2, "%d", &port);
        entry.port = port;
        m_num_entries++;
    }
    file.Close();
}

// Builds the path in a static buffer, which the next call overwrites. It is emptied first, so a
// failure returns an empty string, and both LoadIpList and SaveIpList test for that before they
// touch a file.
const char* DirectClientCC::GetIpListFileName()
{
    static char path[256];
    path[0] = 0;
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    char safe[USER_NAME_SIZE + 1];
    if (!info || EngFileMakeSafeFileName(info->Name, safe, sizeof(safe)) != ENG_FILE_NAME_OK)
    {
        DebugError(ENG_FN, "No player");
        return path;
    }
    const char* folder = PrefFolderGetMainFolder();
    // The folder is cut at 207 characters to leave room for the rest: of 256 bytes, one goes to
    // the backslash, eight to "_IPs.txt" and one to the null, which leaves 39 for the player's
    // name.
    snprintf(path, sizeof(path), "%.207s\\%s_IPs.txt", folder ? folder : "", safe);
    return path;
}

// Rewrites the whole file in the order LoadIpList expects. The address line is written even when
// the address is empty, so that the port stays on the second line.
void DirectClientCC::SaveIpList()
{
    const char* path = GetIpListFileName();
    if (!path[0]) return;
    EngFile file;
    bool written = file.CreateForReplacing(path, 1);
    if (written)
    {
        // The first failed write makes every later one be skipped, so FinishReplacing is reached
        // only with a complete list.
        written = file.Printf("%s\n", m_address) && file.Printf("%d\n", m_port);
        for (int i = 0; written && i < m_num_entries; i++)
            written = file.Printf("_%s_ _%s_ %d\n", m_entries[i].address, m_entries[i].name, (int)m_entries[i].port);
        written = written && file.FinishReplacing();
    }
    if (!written)
    {
        file.Close();
        DebugError(ENG_FN, "Could not write to file <%s>", path);
    }
}

void DirectClientCC::CheckPort()
{
    // The transport's ports are 16 bits: a larger number would wrap to another port.
    if (m_port < DIRECT_CLIENT_MIN_PORT) m_port = DIRECT_CLIENT_MIN_PORT;
    if (m_port > DIRECT_CLIENT_MAX_PORT) m_port = DIRECT_CLIENT_MAX_PORT;
    // Registers m_port again after the limits are applied, so the field is tied to the corrected
    // number. The button may not exist yet, and the limits still hold then.
    if (MWinButton* port = GetButton(DIRECTCLIENT_PORT)) port->TextEditRegisterIntVariable(&m_port, 6);
}

char DirectClientCC::IsIpOk()
{
    const size_t length = strnlen(m_address, sizeof(m_address));
    if (length < 7 || m_address[0] == '.' || m_address[length - 1] == '.') return 0;
    MWinButton* ip = GetButton(DIRECTCLIENT_IP);
    for (size_t i = 0; i < length; i++)
        if (m_address[i] == ',')
        {
            m_address[i] = '.';
            if (ip) ip->TextEditSetText(m_address);
        }
    int dots = 0;
    for (size_t i = 0; i < length; i++)
    {
        if (m_address[i] == '.')
            dots++;
        else if (!isdigit((unsigned char)m_address[i]))
            return 0;
    }
    // Three dots alone do not prove four parts: "1..2.3" gets this far and fails below, where
    // PartOk refuses its empty second part.
    if (dots != 3) return 0;
    const char* part = m_address;
    for (int i = 0; i < 4; i++)
    {
        const char* end = strchr(part, '.');
        // The fourth part has no dot after it and runs to the end of the text. Moving past that
        // end is harmless, as the loop is then over and the pointer is not read again.
        if (!end) end = m_address + length;
        if (!PartOk(part, (size_t)(end - part))) return 0;
        part = end + 1;
    }
    return 1;
}

// Derives the state of the controls from the fields, so handlers call it after changing them.
// While a search runs the address, port and history controls are locked, because the search was
// started with their values; the search button is left out of that group, as it is what stops the
// search.
void DirectClientCC::UpdateButtons()
{
    MWinButton* ip = GetButton(DIRECTCLIENT_IP);
    if (!ip) return;
    MWinButton* list = GetButton(DIRECTCLIENT_IP_LIST);
    MWinButton* add = GetButton(DIRECTCLIENT_IP_ADD);
    MWinButton* del = GetButton(DIRECTCLIENT_IP_DEL);
    MWinButton* port = GetButton(DIRECTCLIENT_PORT);
    MWinButton* search = GetButton(DIRECTCLIENT_SEARCH);
    bool list_on = false, add_on = false;
    if (list)
    {
        if (m_num_entries > 0)
        {
            // Hands over the row count and a callback instead of texts; the list gets each row
            // through RowText. After the history grows or shrinks this has to run again, or the
            // list would work with the old count.
            list->ListSetStringsCallback(m_num_entries, DirectClientControlFillIpListCB, this);
            list_on = true;
        }
        else
        {
            list->ListSetStringsCallback(0, DirectClientControlFillIpListCB, this);
            list->SetText("No entries in list");
        }
    }
    ip->TextEditRegisterStringVariable(m_address, DIRECT_CLIENT_ADDRESS_SIZE - 1);
    ip->TextEditSetInputType(2);
    ip->TextEditSetClearOnEdit();
    // An empty address cannot be added. The text is not checked further here, since IpCB has
    // already emptied an invalid one.
    add_on = m_address[0] != 0;
    if (port) port->TextEditSetClearOnEdit();
    CheckPort();
    if (m_searching)
    {
        for (MWinButton* b : {list, ip, add, del, port})
            if (b) b->Deactivate();
    }
    else
    {
        ip->Activate();
        if (port) port->Activate();
        if (list) list_on ? list->Activate() : list->Deactivate();
        if (del) list_on ? del->Activate() : del->Deactivate();
        if (add) add_on ? add->Activate() : add->Deactivate();
        SetStatus("Enter or select and IP address and a port number and then press \"Search for game\".");
        // The search button needs a valid address, while the add button above needs only one that
        // is not empty.
        if (search) IsIpOk() ? search->Activate() : search->Deactivate();
    }
}

char DirectClientCC::StartSearch()
{
    if (!m_connection) return 0;
    // The client has to exist before it can search, and the second call is skipped if the first
    // fails. A failure of either ends in Exit, so a half-started client is not left behind for the
    // next attempt.
    if (m_connection->CreateClient(1) && m_connection->ClientStartSearchForHost(m_address, m_port, 1, nullptr))
        return 1;
    m_connection->Exit();
    return 0;
}

// One button with two meanings: with either flag set a press stops the search or disconnects,
// otherwise it starts a search. After a lost connection both flags are 0, so "Search again" takes
// the start path with the current address and port.
void DirectClientCC::SearchCB()
{
    if (!GetButton(DIRECTCLIENT_SEARCH)) return;
    if (m_searching || m_connected)
    {
        if (m_connection)
        {
            // The search is stopped before Exit shuts the client down. The object itself is kept,
            // and the next StartSearch creates a client in it again.
            if (m_connection->IsSearching()) m_connection->ClientStopSearchForHost();
            m_connection->Exit();
        }
        SetSearchCaption("Search for game");
        m_searching = 0;
        m_connected = 0;
        UpdateButtons();
    }
    else if (StartSearch())
    {
        SetSearchCaption("Stop Searching");
        m_searching = 1;
        m_connected = 0;
        UpdateButtons();
    }
    else
    {
        if (MWin* mwin = GetMWin())
        {
            mwin->PopupTurnOff();
            mwin->PopupMessage("A problem occurred trying to search.");
        }
        UpdateButtons();
    }
}

// Handles one state per call: a pending address error first, then the connection, then the status
// text. The timed status updates share m_next_refresh, so the text is not rebuilt on every tick.
void DirectClientCC::TickCB()
{
    MWin* mwin = GetMWin();
    // IpCB only sets the flag; the message waits here until no other popup is on. The flag is
    // cleared as soon as the message is put up, so one bad entry gives one message.
    if (m_invalid_ip && mwin && !mwin->IsPopupOn())
    {
        mwin->PopupMessage("The IP you entered was not valid.\n\nPlease try again.");
        m_invalid_ip = 0;
        UpdateButtons();
        return;
    }
    if (!m_connection) return;
    _MpClientServerMessageInfo info = {};
    if (m_searching)
    {
        // Messages are fetched before the result of the search is asked for, and again below while
        // the client is up.
        m_connection->GetAnyMessages(&info, 0);
        if (!m_connected && m_connection->ClientDidSearchFindHost() == 1)
        {
            DebugNote("Client> Connected");
            // Saved at the moment of success, so the address and port that worked are the ones
            // restored on the next visit.
            SaveIpList();
            m_connected = 1;
            m_searching = 0;
            SetSearchCaption("Disconnect");
            return;
        }
    }
    if (m_connection->IsClientOk())
    {
        m_connection->GetAnyMessages(&info, 0);
        // m_connected is required as well, so a client that is still searching is not reported as
        // a lost connection.
        if (m_connected && !m_connection->IsConnected())
        {
            DebugNote("Client> Lost connection");
            m_connected = 0;
            m_searching = 0;
            if (m_connection->IsSearching()) m_connection->ClientStopSearchForHost();
            m_connection->Exit();
            SetStatus("Connection lost.");
            SetSearchCaption("Search again");
        }
    }
    const double now = eng_main_time;
    if (m_searching && !m_connected)
    {
        if (GetButton(DIRECTCLIENT_STATUS) && EngDue(m_next_refresh))
        {
            // The step runs from 0 to 5 and wraps. The left part has m_step dashes and the right
            // one 5 - m_step, so the width stays the same: step 2 gives "<--=--->", step 5 gives
            // "<-----=>".
            m_step = (signed char)(m_step >= 5 ? 0 : m_step + 1);
            const char* dashes = "-----";
            const char* left = dashes + (5 - m_step);
            const char* right = dashes + m_step;
            char text[256];
            snprintf(text, sizeof(text), "<%s=%s>   Trying to connect to  [ %s : %d ]   <%s=%s>", left, right,
                     m_address, m_port, left, right);
            SetStatus(text);
            m_next_refresh = now + k_progress_interval;
        }
        return;
    }
    if (!m_searching && GetButton(DIRECTCLIENT_STATUS) && EngDue(m_next_refresh))
    {
        // Written only while connected, so that "Connection lost." and the idle hint stay on show.
        if (m_connected) SetStatus("Connected to server.");
        m_next_refresh = now + k_connected_interval;
    }
}

char DirectClientCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // A null button has to be refused first: GetButton can return null for a control that does not
    // exist, and the comparison would then match it. The result is 1 for a button handled here and
    // 0 for one left to others.
    if (!button) return 0;
    if (button == GetButton(DIRECTCLIENT_SEARCH))
        SearchCB();
    else if (button == GetButton(DIRECTCLIENT_IP_LIST))
        IpListCB();
    else if (button == GetButton(DIRECTCLIENT_IP))
        IpCB();
    else if (button == GetButton(DIRECTCLIENT_IP_ADD))
        IpAddCB();
    else if (button == GetButton(DIRECTCLIENT_IP_DEL))
        IpDelCB();
    else if (button == GetButton(DIRECTCLIENT_PASTE))
        PasteCB();
    else if (button == GetButton(DIRECTCLIENT_PORT))
        CheckPort();
    else if (button->IsHideButtonOfParentWindow())
        QuitCB();
    else
        return 0;
    return 1;
}

// Takes over an address once editing has ended. An invalid one, which includes an empty field, is
// erased before the save, so the file gets an empty line in its place, and TickCB shows the
// message later.
void DirectClientCC::IpCB()
{
    MWinButton* ip = GetButton(DIRECTCLIENT_IP);
    if (!ip || ip->TextEditGetEditMode() != 0) return;
    if (!IsIpOk())
    {
        m_address[0] = 0;
        ip->TextEditSetText("");
        m_invalid_ip = 1;
    }
    SaveIpList();
    UpdateButtons();
}

void DirectClientCC::IpListCB()
{
    MWinButton* list = GetButton(DIRECTCLIENT_IP_LIST);
    // While the list is open the choice is not final, so nothing is copied. The row is then
    // checked against the history, because an empty list still shows a text.
    if (!list || list->ListIsOpen()) return;
    const int row = list->ListGetPos();
    if (row < 0 || row >= m_num_entries) return;
    EngSafeStrcpy(m_address, m_entries[row].address, sizeof(m_address));
    if (MWinButton* ip = GetButton(DIRECTCLIENT_IP)) ip->TextEditSetText(m_address);
    m_port = m_entries[row].port;
    CheckPort();
    UpdateButtons();
}

// Checks for a duplicate and for a free slot before asking for a name; the entry itself is made in
// AddIpToList when the popup is answered. The same address with another port counts as a new
// entry.
void DirectClientCC::IpAddCB()
{
    MWin* mwin = GetMWin();
    for (int i = 0; i < m_num_entries; i++)
        if (strcmp(m_entries[i].address, m_address) == 0 && m_entries[i].port == m_port)
        {
            if (mwin) mwin->PopupMessage("This IP is already in the IP list.");
            return;
        }
    if (m_num_entries >= DIRECT_CLIENT_MAX_ENTRIES)
    {
        if (mwin) mwin->PopupMessage("Your IP list is full.\n\nPlease delete some entries first.");
        return;
    }
    g_name_buffer[0] = 0;
    if (!mwin) return;
    mwin->PopupGetTextSetOptions(0, 0, 1);
    mwin->PopupGetText(nullptr, "Enter a name for this IP", g_name_buffer, DIRECT_CLIENT_NAME_SIZE - 1,
                       DirectClientIpAddAfterPopupCB, this);
}

void DirectClientCC::AddIpToList(char result)
{
    // The limit is tested again because this runs later, from the popup's callback, and writing to
    // slot 128 would go past the array.
    if (result != 1 || m_num_entries >= DIRECT_CLIENT_MAX_ENTRIES) return;
    _DirectClientIpEntry& entry = m_entries[m_num_entries];
    memset(&entry, 0, sizeof(entry));
    EngSafeStrcpy(entry.address, m_address, sizeof(entry.address));
    EngSafeStrcpy(entry.name, g_name_buffer, sizeof(entry.name));
    // The file marks a name's end with "_ ": an underscore of the player's
    // would cut the name there, so it is stored as a dash.
    for (char* c = entry.name; *c; c++)
        if (*c == '_') *c = '-';
    entry.port = m_port;
    m_num_entries++;
    SaveIpList();
    UpdateButtons();
    // Has to follow UpdateButtons, which tells the list about the new row. The variant without
    // callback selects that row without going through IpListCB.
    if (MWinButton* list = GetButton(DIRECTCLIENT_IP_LIST)) list->ListSetPosNoCallback(m_num_entries - 1);
}

void DirectClientCC::IpDelCB()
{
    MWinButton* list = GetButton(DIRECTCLIENT_IP_LIST);
    if (!list || list->ListIsOpen()) return;
    const int row = list->ListGetPos();
    if (row < 0 || row >= m_num_entries) return;
    // Closes the gap so that the order is kept and the used slots stay at the front. Deleting row
    // 1 of 4 moves rows 2 and 3 down by one, and slot 3 is then zeroed.
    for (int i = row; i + 1 < m_num_entries; i++)
        m_entries[i] = m_entries[i + 1];
    m_num_entries--;
    memset(&m_entries[m_num_entries], 0, sizeof(m_entries[m_num_entries]));
    SaveIpList();
    UpdateButtons();
}

void DirectClientCC::PasteCB()
{
    char text[DIRECT_CLIENT_ADDRESS_SIZE];
    if (!VariousPasteClipboardToString(text, sizeof(text))) return;
    int used = 0;
    for (const char* c = text; *c; c++)
        if (isdigit((unsigned char)*c) || *c == '.') m_address[used++] = *c;
    m_address[used] = 0;
    if (MWinButton* ip = GetButton(DIRECTCLIENT_IP)) ip->TextEditSetText(m_address);
    IpCB();
}

void DirectClientCC::QuitCB()
{
    // Also catches a port that was only edited, since the port branch of ButtonsCallback calls
    // CheckPort and does not save.
    SaveIpList();
    DestroyClient();
    if (m_screens) m_screens->GoBack();
}

// Stops a running search before the object goes away. The pointer is cleared, so a repeated call
// deletes nothing, TickCB returns early, and StartingCB knows to create a new object.
void DirectClientCC::DestroyClient()
{
    if (m_connection && m_searching && m_connection->IsSearching()) m_connection->ClientStopSearchForHost();
    m_searching = 0;
    m_connected = 0;
    delete m_connection;
    m_connection = nullptr;
}

const char* DirectClientCC::RowText(int index)
{
    // The text lives in one member buffer, so a returned pointer shows the latest row asked for
    // and has to be used before the next call. An entry without a name shows only "[ address :
    // port ]".
    if (index < 0 || index >= m_num_entries) return "XXX";
    const _DirectClientIpEntry& entry = m_entries[index];
    if (entry.name[0])
        snprintf(m_row_text, sizeof(m_row_text), "%s   [ %s : %d ]", entry.name, entry.address, (int)entry.port);
    else
        snprintf(m_row_text, sizeof(m_row_text), "[ %s : %d ]", entry.address, (int)entry.port);
    return m_row_text;
}

// A plain function, as the list takes a function pointer and a user value; UpdateButtons passes
// the controller as that value, and the cast relies on it.
const char* DirectClientControlFillIpListCB(int index, MWinButton*, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No controller");
    return user ? ((DirectClientCC*)user)->RowText(index) : "XXX";
}

// Receives the controller that IpAddCB gave to the popup, so the controller has to outlive an open
// popup.
void DirectClientIpAddAfterPopupCB(MWin*, char result, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No controller");
    if (user) ((DirectClientCC*)user)->AddIpToList(result);
}
