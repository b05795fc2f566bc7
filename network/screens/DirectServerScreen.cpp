/*
 * Lays out the host page from a table of rows and runs a server connection behind it. StartingCB
 * makes the connection, looks up the addresses and starts hosting through HostCB; from then on
 * TickCB polls the connection and redraws the status line. The port itself lives in the player's
 * options, and m_port_edit is the int copy that the edit works on. m_hosting must be set before
 * UpdateButtons is called, because that decides from it whether the port can be edited and which
 * status is shown. DestroyServer ends the connection, and the next StartingCB makes a new one.
 */
#include "DirectServerScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngProgram.h"
#include "EngFrameHooks.h"
#include "EngMemory.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MpBase.h"
#include "MpClientServer.h"
#include "MpSystemGetIp.h"
#include "UserInfoRecords.h"
#include "Various.h"

namespace
{
// Fills in what the push-button rows have in common. The port row is a text edit, so it is written
// out in full in the table.
#define DS_ROW(member, id, texbut, caption, x, y, w, h, a, sx, sy, align)                                              \
    {                                                                                                                  \
        member, id, MWIN_BUTTON_PUSH, texbut, caption, x, y, w, h, "Main", 1, 1, 1, a, sx, sy, align, 0, 0, 0, 0, 0,   \
            0, nullptr                                                                                                 \
    }

// The note before the look-up button stops 10 short of it, as the address
// labels stop short of their fields.
// clang-format off
const _ScreenRow k_rows[] = {
    DS_ROW(DIRECTSERVER_PLAYERS_TEXT, "PlayersText", "MWIN_TEXBUT_NONE", "Information for opponent(s)", 125, 10, 390,
           20, 0.75f, 1.3f, 1.42f, 1),
    DS_ROW(DIRECTSERVER_COPY_LIP1, "CopyLIP1", "MWIN_TEXBUT_DEFAULT", "Copy", 460, 45, 55, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_LIP1, "LIP1", "Back3", "0.0.0.0", 265, 45, 190, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_STATUS, "Status", "MWIN_TEXBUT_NONE", "Unset", 25, 355, 591.61f, 37.13f, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_LIP1_TEXT, "LIP1Text", "MWIN_TEXBUT_NONE", "Local IP Address 1", 125, 45, 130, 25, 0.7f, 1,
           1.1f, 2),
    DS_ROW(DIRECTSERVER_COPY_IIP, "CopyIIP", "MWIN_TEXBUT_DEFAULT", "Copy", 460, 105, 55, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_IIP, "IIP", "Back3", "0.0.0.0", 265, 105, 190, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_IIP_TEXT, "IIPText", "MWIN_TEXBUT_NONE", "Internet IP Address", 125, 105, 130, 25, 0.7f, 1,
           1.1f, 2),
    {DIRECTSERVER_PORT, "Port", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "0", 285, 250, 70, 35, "Main", 1, 1, 1,
     0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0, nullptr},
    DS_ROW(DIRECTSERVER_PORT_TEXT, "PortText", "MWIN_TEXBUT_NONE", "Port number to use", 250, 220, 140, 25, 0.7f, 1,
           1.1f, 1),
    DS_ROW(DIRECTSERVER_HOST, "Host", "MWIN_TEXBUT_DEFAULT", "Host Game", 250, 305, 140, 40, 0.75f, 1.3f, 1.42f, 1),
    DS_ROW(DIRECTSERVER_COPY_LIP2, "CopyLIP2", "MWIN_TEXBUT_DEFAULT", "Copy", 460, 75, 55, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_LIP2, "LIP2", "Back3", "0.0.0.0", 265, 75, 190, 25, 0.7f, 1, 1.1f, 1),
    DS_ROW(DIRECTSERVER_LIP2_TEXT, "LIP2Text", "MWIN_TEXBUT_NONE", "Local IP Address 2", 125, 75, 130, 25, 0.7f, 1,
           1.1f, 2),
    DS_ROW(DIRECTSERVER_IIP_TEXT_NOTE, "IIPTextNote", "MWIN_TEXBUT_NONE",
           " You can also see your Internet IP address from:", 130, 140, 245, 25, 0.7f, 0.9f, 0.95f, 2),
    DS_ROW(DIRECTSERVER_WHAT_IS_MY_IP, "WhatIsMyIP", "MWIN_TEXBUT_DEFAULT", "", 385, 140, 130, 25, 0.7f, 1, 1.1f, 1),
};
// clang-format on

const _ScreenWindow k_window = []
{
    // The lambda runs once, during static initialisation, so the window can be const although it
    // is filled field by field.
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Manual Connection - Host Game";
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
// The row count is taken from the array, while k_def gives the member count from the enum. A new
// row therefore needs its own enum entry before DIRECTSERVER_NUM_MEMBERS.
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
const _ScreenDef k_def = {"DirectServer",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          DIRECTSERVER_NUM_MEMBERS};

// The waiting text is redrawn more often because its dashes move: six steps at 0.25 make one round
// in 1.5. The connected text is still, so 1.0 is enough.
const double k_progress_interval = 0.25;
const double k_connected_interval = 1.0;

// Takes an int so that a number too big for the 16-bit option is still seen whole. The result fits
// in 16 bits, so the callers' casts lose nothing.
int HeldToRange(int port)
{
    if (port < DIRECT_SERVER_MIN_PORT) return DIRECT_SERVER_MIN_PORT;
    if (port > DIRECT_SERVER_MAX_PORT) return DIRECT_SERVER_MAX_PORT;
    return port;
}

// The host name of a web address, for the button that opens it.
void HostNameOf(const char* url, char* out, size_t size)
{
    // The name begins after "://", or at the start of the text when there is none, and ends before
    // a slash, colon, question mark or hash. A name followed by ":8080/page" thus loses that whole
    // tail.
    out[0] = 0;
    const char* start = strstr(url, "://");
    start = start ? start + 3 : url;
    size_t length = strcspn(start, "/:?#");
    // Cuts a long name to leave room for the closing zero. The size must be at least 1, or size -
    // 1 would wrap round.
    if (length >= size) length = size - 1;
    memcpy(out, start, length);
    out[length] = 0;
}
} // namespace

const char* DirectServerGetWhatIsMyIpUrl()
{
    // A variable that is set but empty counts as not set, so callers need only test for null. The
    // text belongs to the environment and must not be freed.
    const char* url = getenv("CRIBBAGE_WHATISMYIP_URL");
    return url && url[0] ? url : nullptr;
}

// The base receives the addresses of the pointers, not their values, as nothing has been created
// yet when this runs.
DirectServerCollectionController::DirectServerCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* DirectServerCollectionController::GetDef()
{
    return &k_def;
}

char DirectServerCollectionController::CreateCollection(MWin* mwin)
{
    if (!AddTitledPageWithRows(mwin))
    {
        DebugError(ENG_FN, "Could not create collection <DirectServer>");
        return 0;
    }
    return 1;
}

DirectServerCC::DirectServerCC(MWinScreens* screens) : DirectServerCollectionController(screens) {}

// The connection is owned here. MpScreens may have destroyed it already, which does no harm since
// DestroyServer can be repeated.
DirectServerCC::~DirectServerCC()
{
    DestroyServer();
}

// Points into the player's options themselves, so writing through it changes the stored port. It
// is null without a game or options, and callers must test for that.
EngUInt16* DirectServerCC::OptionsPort()
{
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    return options ? &options->NetworkOptions.Port : nullptr;
}

void DirectServerCC::SetStatus(const char* text)
{
    if (MWinButton* status = GetButton(DIRECTSERVER_STATUS)) status->SetText(text);
}

void DirectServerCC::StartingCB(void*)
{
    // The network base has to be up before a connection is built on it.
    if (!MpBaseIsSetup()) MpBaseSetup(0);
    if (!m_connection)
    {
        // A connection still held from an earlier start is used again. If there is no memory for
        // one, the screen goes back at once, before any address is looked up.
        m_connection = new (std::nothrow) MpClientServer("DirectServer", 0, 0);
        if (!m_connection)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            if (m_screens) m_screens->GoBack();
            return;
        }
    }
    // Cleared before UpdateButtons, which then unlocks the port edit and shows the prompt to press
    // "Host Game".
    m_hosting = 0;
    m_connected = 0;
    UpdateButtons();

    // The outside page's host name is its button's caption; without one neither it nor its note shows.
    MWinButton* what = GetButton(DIRECTSERVER_WHAT_IS_MY_IP);
    MWinButton* note = GetButton(DIRECTSERVER_IIP_TEXT_NOTE);
    if (const char* url = DirectServerGetWhatIsMyIpUrl())
    {
        char host[128];
        HostNameOf(url, host, sizeof(host));
        if (what)
        {
            what->SetText(host);
            what->Show();
        }
        if (note) note->Show();
    }
    else
    {
        if (what) what->Hide();
        if (note) note->Hide();
    }

    const int fields[3] = {DIRECTSERVER_LIP1, DIRECTSERVER_LIP2, DIRECTSERVER_IIP};
    for (int field : fields)
        if (MWinButton* b = GetButton(field)) b->SetText("");
    MWin* mwin = GetMWin();
    // The look-up blocks; the popup says why meanwhile.
    if (mwin) mwin->PopupShowNow(nullptr, "Getting IP Addresses...");
    // The buffers start as empty strings. An address that stays empty leaves its field blank and
    // its Copy button off.
    char external[MP_SYSTEM_IP_SIZE] = "", localPublic[MP_SYSTEM_IP_SIZE] = "", lan[MP_SYSTEM_IP_SIZE] = "";
    MpSystemGetIpAddresses(external, localPublic, lan, nullptr, nullptr);
    // Taken down before hosting starts, since HostCB may put up a message of its own.
    if (mwin && mwin->IsPopupOn()) mwin->PopupTurnOff();
    // Pairs each field with its Copy button and its source: the LAN address goes to "LIP1" and the
    // local public one to "LIP2".
    const struct
    {
        int field, copy;
        const char* address;
    } shown[] = {{DIRECTSERVER_IIP, DIRECTSERVER_COPY_IIP, external},
                 {DIRECTSERVER_LIP1, DIRECTSERVER_COPY_LIP1, lan},
                 {DIRECTSERVER_LIP2, DIRECTSERVER_COPY_LIP2, localPublic}};
    for (const auto& s : shown)
    {
        if (MWinButton* b = GetButton(s.field)) b->SetText(s.address);
        if (MWinButton* copy = GetButton(s.copy)) s.address[0] ? copy->Activate() : copy->Deactivate();
    }
    // Hosting starts without a press. HostCB toggles, so the test keeps this call from stopping a
    // server instead.
    if (!m_hosting) HostCB();
}

// Corrects the stored option as well as the edit: a stored 0 becomes 1024. Without options it
// returns early and leaves the edit's binding as it was.
void DirectServerCC::PortCB()
{
    EngUInt16* port = OptionsPort();
    MWinButton* edit = GetButton(DIRECTSERVER_PORT);
    if (!port) return;
    *port = (EngUInt16)HeldToRange(*port);
    m_port_edit = *port;
    if (edit) edit->TextEditRegisterIntVariable(&m_port_edit, 6);
}

// The port is locked while hosting because the server was created on it. The closing TickCB polls
// at once instead of waiting for the next tick; when not hosting it returns straight away and the
// prompt stays.
void DirectServerCC::UpdateButtons()
{
    MWinButton* port = GetButton(DIRECTSERVER_PORT);
    if (!port) return;
    PortCB();
    m_hosting ? port->Deactivate() : port->Activate();
    if (!m_hosting) SetStatus("Press \"Host Game\" to start hosting a game.");
    TickCB();
}

// Reports success and leaves m_hosting to HostCB. After a failure the connection is exited but not
// deleted, so another press can try again, perhaps on a different port. Without options it asks
// for port 0.
char DirectServerCC::HostGame()
{
    if (!m_connection) return 0;
    EngUInt16* port = OptionsPort();
    if (m_connection->CreateServer(1, port ? *port : 0)) return 1;
    DebugError(ENG_FN, "Could not create server");
    m_connection->Exit();
    return 0;
}

// One button both starts and stops, and m_hosting tells which. Stopping exits the connection but
// keeps the object for the next start.
void DirectServerCC::HostCB()
{
    MWinButton* host = GetButton(DIRECTSERVER_HOST);
    if (!host) return;
    if (m_hosting)
    {
        if (m_connection) m_connection->Exit();
        host->SetText("Host Game");
        m_hosting = 0;
        m_connected = 0;
        UpdateButtons();
    }
    else if (HostGame())
    {
        host->SetText("Stop Hosting");
        m_hosting = 1;
        m_connected = 0;
        UpdateButtons();
    }
    else
    {
        if (MWin* mwin = GetMWin())
        {
            // Clears a popup that is already up, so the failure message takes its place.
            mwin->PopupTurnOff();
            mwin->PopupMessage("Could not host a game.\n\nTry changing the port number.");
        }
        UpdateButtons();
    }
}

void DirectServerCC::TickCB()
{
    if (!m_hosting || !m_connection) return;
    _MpClientServerMessageInfo info = {};
    // The message itself is not looked at here; the call is made before the opponents are counted.
    m_connection->GetAnyMessages(&info, 0);
    const int count = m_connection->ServerGetNumOpponentsConnected();
    // A changed count is noted and the tick ends. The new text follows on a later tick, when the
    // refresh time set by the previous text is due.
    if (count != m_connected)
    {
        m_connected = count;
        DebugNote("Server> %d client(s) connected.", count);
        return;
    }
    const double now = eng_main_time;
    if (!GetButton(DIRECTSERVER_STATUS) || !EngDue(m_next_refresh)) return;
    char text[128];
    if (m_connected == 0)
    {
        // The step runs from 0 to 5 and back to 0. Both pointers look into the same five dashes:
        // left keeps m_step of them and right the remaining 5 - m_step. Step 2 gives "--=---" and
        // step 5 gives "-----=", so the mark moves to the right while the width stays the same.
        m_step = (signed char)(m_step >= 5 ? 0 : m_step + 1);
        const char* dashes = "-----";
        const char* left = dashes + (5 - m_step);
        const char* right = dashes + m_step;
        snprintf(text, sizeof(text), "<%s=%s>   Waiting for opponent to connect   <%s=%s>", left, right, left, right);
        m_next_refresh = now + k_progress_interval;
    }
    else
    {
        snprintf(text, sizeof(text), "Connected to %d client%s.", m_connected, m_connected == 1 ? "" : "s");
        m_next_refresh = now + k_connected_interval;
    }
    SetStatus(text);
}

// Returns 1 for a button handled here and 0 for null or an unknown one.
char DirectServerCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(DIRECTSERVER_PORT))
    {
        // A finished edit: the typed number, held to the range, becomes the player's port.
        MWinButton* edit = GetButton(DIRECTSERVER_PORT);
        EngUInt16* port = OptionsPort();
        // A typed 80 is stored as 1024, and PortCB then copies that back so the edit shows what
        // was kept.
        if (port && edit->TextEditGetEditMode() == 0) *port = (EngUInt16)HeldToRange(m_port_edit);
        PortCB();
    }
    else if (button == GetButton(DIRECTSERVER_HOST))
        HostCB();
    else if (button == GetButton(DIRECTSERVER_COPY_LIP1))
        CopyIpCB(0);
    else if (button == GetButton(DIRECTSERVER_COPY_LIP2))
        CopyIpCB(1);
    else if (button == GetButton(DIRECTSERVER_COPY_IIP))
        CopyIpCB(2);
    else if (button == GetButton(DIRECTSERVER_WHAT_IS_MY_IP))
        WhatIsMyIpCB();
    else if (button->IsHideButtonOfParentWindow())
        QuitCB();
    else
        return 0;
    return 1;
}

// Copies the caption, so the clipboard gets just what the field shows. The numbers must stay in
// step with ButtonsCallback. A wrong number or an empty field leaves the clipboard alone.
void DirectServerCC::CopyIpCB(int which)
{
    const int fields[3] = {DIRECTSERVER_LIP1, DIRECTSERVER_LIP2, DIRECTSERVER_IIP};
    if (which < 0 || which > 2) return;
    MWinButton* field = GetButton(fields[which]);
    const char* caption = field ? field->GetTextP() : nullptr;
    if (!caption || !caption[0]) return;
    char text[64];
    EngSafeStrcpy(text, caption, sizeof(text));
    VariousCopyClipboardFromString(text);
}

void DirectServerCC::WhatIsMyIpCB()
{
    const char* url = DirectServerGetWhatIsMyIpUrl();
    if (url) VariousGoOnline(GetMWin(), nullptr, url, 1, 1, 1, 1);
}

// The server ends before the screen goes back, so that no hosting goes on behind another screen.
void DirectServerCC::QuitCB()
{
    DestroyServer();
    if (m_screens) m_screens->GoBack();
}

// Can be called repeatedly: deleting null does nothing, and the cleared flag and pointer make
// TickCB return at once. It leaves the buttons alone.
void DirectServerCC::DestroyServer()
{
    m_hosting = 0;
    m_connected = 0;
    delete m_connection;
    m_connection = nullptr;
}
