/*
 * Shows the player's network options and writes changes back to them, either as a screen of its
 * own or as a page inside the options screen. UpdateButtons checks that the page is on view, binds
 * the choices straight to the option bytes and has PortChanged show the port. A choice can change
 * an option only once it is bound there. A typed port takes a longer way, from ButtonsCallback to
 * PortChanged, which clamps and stores it and renews the lobby connection. DoneCB saves the player
 * and leaves the page.
 */
#include "MpOptionsScreen.h"

#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngSound.h"
#include "MWin.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "MpScreens.h"
#include "NetworkControl.h"
#include "NetworkRegistry.h"
#include "OptionsScreen.h"
#include "UserClass.h"
#include "UserInfoRecords.h"

namespace
{
typedef MpOptionsCollectionController M;

// The page's usual style: font "Main", white at 0.7, scale 0.9 x 0.95.
#define MPO_ROW(m, id, kind, texbut, caption, x, y, w, h, align)                                                       \
    {                                                                                                                  \
        M::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 0.9f, 0.95f, align, 0, 0, 0, 0, 0, 0       \
    }
// Kind and texture are fixed, as this serves the two plain texts that name the ports in use.
#define MPO_GREY(m, id, caption, x, y, w, h, align)                                                                    \
    {                                                                                                                  \
        M::m, id, MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 0.9f, 0.95f,       \
            align, 1, 0.85f, 0.85f, 0.85f, 1, 0                                                                        \
    }
// The hidden flag is given for each line: the first divider starts hidden like the automatic login
// row above it, the other two are shown.
#define MPO_LINE(m, id, x, y, w, h, hidden)                                                                            \
    {                                                                                                                  \
        M::m, id, MWIN_BUTTON_PUSH, "HorzLine", "", x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1, 1, 0, 0, 0, 0, 0, hidden  \
    }
// Differs from MPO_ROW only in its last value, the hidden flag. The buttons are still made, so
// these members have their rows like the rest.
#define MPO_HIDDEN(m, id, kind, texbut, caption, x, y, w, h, align)                                                    \
    {                                                                                                                  \
        M::m, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 0.9f, 0.95f, align, 0, 0, 0, 0, 0, 1       \
    }
const char* const k_none = "MWIN_TEXBUT_NONE";
const char* const k_default = "MWIN_TEXBUT_DEFAULT";
const _MWinButtonType k_push = MWIN_BUTTON_PUSH;
const _MWinButtonType k_choice = MWIN_BUTTON_CHOICE;

// clang-format off
const _ScreenRow k_rows[] = {
    {M::M_BG, "Bg", k_push, "Back1", "", 120, 10, 400, 305, "Main", 1, 1, 1, 0.7f, 1.1f, 1.2f, 1, 0, 0, 0, 0, 0, 0},
    MPO_HIDDEN(M_AUTO_LOGIN_TEXT, "AutoLoginText", k_push, k_none, "Login Automatically:", 35, 395, 40, 25, 2),
    MPO_HIDDEN(M_AUTO_LOGIN, "AutoLogin", k_choice, k_default, " ", 180, 395, 30, 25, 1),
    MPO_ROW(M_PORT_TEXT, "PortText", k_push, k_none, "Port Number to use for Connections:", 130, 20, 215, 25, 2),
    MPO_ROW(M_PORT, "Port", MWIN_BUTTON_TEXT_EDIT, k_default, " ", 350, 20, 120, 25, 1),
    MPO_ROW(M_PORTS_CLOSE_TEXT, "PortsCloseText", k_push, k_none, "Close ports on exit:", 125, 50, 220, 25, 2),
    MPO_ROW(M_PORTS_CLOSE, "PortsClose", k_choice, k_default, " ", 350, 50, 120, 25, 1),
    MPO_ROW(M_PORTS_CLOSE_INFO, "PortsCloseInfo", k_push, k_default, "?", 480, 50, 25, 25, 1),
    MPO_GREY(M_PORTS_TEXT1, "PortsText1", "The game will use the following ports:", 140, 85, 230, 20, 2),
    MPO_GREY(M_PORTS_TEXT2, "PortsText2", "NNN and NNN.", 375, 85, 100, 20, 0),
    MPO_ROW(M_SHOW_ONLINE_TEXT, "ShowOnlineText", k_push, k_none, "Show Players coming Online:", 130, 130, 215, 25, 2),
    MPO_ROW(M_SHOW_ONLINE, "ShowOnline", k_choice, k_default, " ", 350, 130, 120, 25, 1),
    MPO_ROW(M_SHOW_OFFLINE_TEXT, "ShowOfflineText", k_push, k_none, "Show Players going Offline:", 130, 160, 215, 25,
            2),
    MPO_ROW(M_SHOW_OFFLINE, "ShowOffline", k_choice, k_default, " ", 350, 160, 120, 25, 1),
    MPO_ROW(M_SHOW_NUM_ONLINE_TEXT, "ShowNumOnlineText", k_push, k_none, "Show Number of Players Online:", 130, 190,
            215, 25, 2),
    MPO_ROW(M_SHOW_NUM_ONLINE, "ShowNumOnline", k_choice, k_default, " ", 350, 190, 120, 25, 1),
    MPO_ROW(M_SOUNDS_TEXT, "SoundsText", k_push, k_none, "Connection Sounds:", 130, 245, 155, 25, 2),
    MPO_ROW(M_SOUNDS, "Sounds", k_choice, k_default, " ", 290, 245, 210, 25, 1),
    MPO_ROW(M_CHAT_SOUNDS_TEXT, "ChatSoundsText", k_push, k_none, "Chat Sounds:", 130, 275, 155, 25, 2),
    MPO_ROW(M_CHAT_SOUNDS, "ChatSounds", k_choice, k_default, " ", 290, 275, 120, 25, 1),
    MPO_ROW(M_PORT_INFO, "PortInfo", k_push, k_default, "?", 480, 20, 25, 25, 1),
    MPO_HIDDEN(M_AUTO_LOGIN_INFO, "AutoLoginInfo", k_push, k_default, "?", 135, 395, 40, 25, 1),
    MPO_LINE(M_DIV1, "Div1", 20, 420, 415, 10, 1),
    MPO_LINE(M_DIV2, "Div2", 120, 115, 400, 2, 0),
    MPO_LINE(M_DIV3, "Div3", 120, 230, 400, 2, 0),
    MPO_ROW(M_SHOW_INFO, "ShowInfo", k_push, k_default, "?", 480, 160, 25, 25, 1),
};
// clang-format on
#undef MPO_ROW
#undef MPO_GREY
#undef MPO_LINE
#undef MPO_HIDDEN
// Compares the counts only, at present 26 rows for 26 members. The header's ScreenPointers<26> is
// a separate number and has to be raised by hand with a new member.
static_assert(sizeof k_rows / sizeof k_rows[0] == M::M_NUM, "one row per member");

const _ScreenWindow k_window = []
{
    // The title and the hide button have a language token beside their English text.
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Network Options";
    w.title_token = "Options_NetworkTitle";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.hide_token = "Common_ButtonGoBack";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}();
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, M::M_NUM, &k_window};
const _ScreenDef k_def = {"MpOptions",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          M::M_NUM};

// The texts for the three "?" buttons, picked in ButtonsCallback.
const char* const k_popup_ports_close =
    "Turning this option on closes any ports opened by the game when the game exits.\n\nOpening and closing ports "
    "can cause delays when logging in and when exiting.\n\nThis is turned off by default.";
const char* const k_popup_port =
    "This is the port number used for network games connections, and normally does not need to be changed.";
const char* const k_popup_show = "These options control what is shown in the network games indicator box when you "
                                 "are logged in to the network games system.";

// The choices keep the texts' array, not copies.
const char* k_no_yes[] = {"No", "Yes"};
const char* k_off_on[] = {"Off", "On"};
// Three entries, which must match the count given in UpdateButtons. There is no language token for
// this list, so these texts are used in every language.
const char* k_sounds[] = {"Off", "Requests", "All"};

// A two-entry choice from a language list, or the given texts when the
// languages are not loaded.
void SetTwoStrings(MWinButton* button, const char* token, const char** texts)
{
    if (EngLanguagesAreLoaded())
        button->ChoiceSetStringsLanguageToken(2, token);
    else
        button->ChoiceSetStrings(2, texts);
}

// The choice is given the address of the option byte itself, so no step is needed to copy a change
// back. It also means that the options have to outlive the binding; UpdateButtons binds afresh on
// each refresh. The cast only changes the signedness of the pointer's type.
void Bind(MWinButton* button, EngUInt8* field)
{
    button->ChoiceRegisterCharVariable((char*)field, MWIN_NOTIFY_NEVER);
}

// Gives null at each point where the chain can break: no screens, no registry, no such screen, or
// a controller of another type, which the dynamic_cast turns into null. Callers need a single
// test.
OptionsCC* OptionsScreenOf(MWinScreens* screens)
{
    _EngScreen* screen = screens && screens->GetRegistry()
                             ? screens->GetRegistry()->GetScreenFromID(OPTIONS_SCREEN_ID, nullptr)
                             : nullptr;
    return screen ? dynamic_cast<OptionsCC*>(screen->controller) : nullptr;
}
} // namespace

MpOptionsCollectionController::MpOptionsCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

// The pointer test becomes 1 when the page was made and 0 when it was not.
char MpOptionsCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) != nullptr;
}

// For example 80 becomes 1024 and 65535 becomes 65534, whose pair is 65534 and 65535. Both 2994
// and 2995 move up to 2996, while 2993 stays, because its pair ends at 2994.
int MpOptionsCC::ClampPort(int port)
{
    if (port < 1024) return 1024;
    // The second port is the next one up, which must exist too.
    if (port > 65534) return 65534;
    // Neither port of the pair may be 2995.
    if (port == 2994 || port == 2995) return 2996;
    return port;
}

// The buttons are filled first and only then placed. The refresh is not a quiet one, so starting
// while the page is not on view is logged.
void MpOptionsCC::StartingCB(void*)
{
    UpdateButtons(0);
    // Inside the options screen (the page has no collection of its own) the
    // screen lays its page out around the background; as a screen of its own
    // the page stands as it was made.
    MWinButton* bg = Bg();
    OptionsCC* options = bg && !GetCollection() ? OptionsScreenOf(m_screens) : nullptr;
    if (options) options->MoveButtons(bg);
}

// Safe to repeat as often as wanted, since it only sets texts and bindings again from the options.
// The quiet flag silences just the error for a page that is not on view; missing buttons are
// logged either way.
void MpOptionsCC::UpdateButtons(char quiet)
{
    bool shown = false;
    if (m_screens && m_screens->IsOn())
    {
        // The page counts as shown in two cases: its own screen is the current one, or the options
        // screen is current and has its network menu open. The options controller is looked up
        // only for the second case.
        const EngUInt32 current = m_screens->GetCurrentScreen();
        OptionsCC* options = current == OPTIONS_SCREEN_ID ? OptionsScreenOf(m_screens) : nullptr;
        shown = current == MP_SCREEN_OPTIONS || (options && options->IsNetworkMenuType());
    }
    if (!shown)
    {
        if (!quiet) DebugError(ENG_FN, "Not in online screen.");
        return;
    }
    // The port edit stands for the whole page here: without it the buttons are taken as not made.
    // The other buttons are still tested one by one further down.
    MWinButton* port = GetButton(M_PORT);
    if (!port)
    {
        DebugError(ENG_FN, "Buttons not setup.");
        return;
    }
    _UserOptions* user = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!user) return;
    _MpOptions* net = &user->NetworkOptions;
    port->TextEditSetLength(6);
    MWinButton* close = GetButton(M_PORTS_CLOSE);
    if (close && GetButton(M_PORTS_CLOSE_INFO))
    {
        SetTwoStrings(close, "Common_NoYesList", k_no_yes);
        Bind(close, &net->PortsClose);
    }
    // The options have no automatic login: its row never shows.
    for (int member : {M_AUTO_LOGIN_TEXT, M_AUTO_LOGIN, M_AUTO_LOGIN_INFO})
        if (MWinButton* row = GetButton(member)) row->Hide();
    // These three choices differ only in the option they show, so one loop gives each its texts
    // and its binding.
    const struct
    {
        int member;
        EngUInt8* field;
    } shows[] = {{M_SHOW_ONLINE, &net->ShowOnline},
                 {M_SHOW_OFFLINE, &net->ShowOffline},
                 {M_SHOW_NUM_ONLINE, &net->ShowNumOnline}};
    for (const auto& show : shows)
        if (MWinButton* row = GetButton(show.member))
        {
            SetTwoStrings(row, "Common_NoYesList", k_no_yes);
            Bind(row, show.field);
        }
    if (MWinButton* sounds = GetButton(M_SOUNDS))
    {
        // Has three states, so the two-entry helper does not fit.
        sounds->ChoiceSetStrings(3, k_sounds);
        Bind(sounds, &net->ConnectionSounds);
        // Without sound the choice keeps showing what is stored.
        if (EngSoundIsInitialised())
            sounds->Activate();
        else
            sounds->Deactivate();
    }
    if (MWinButton* chat = GetButton(M_CHAT_SOUNDS))
    {
        SetTwoStrings(chat, "Common_OffOnList", k_off_on);
        Bind(chat, &net->ChatSounds);
    }
    else
        DebugError(ENG_FN, "No mwinMpOptionsMainWinChatSoundsChoice button");
    // The 0 means show only. With 1, each refresh would be treated as a typed port and would log
    // the player out and in again.
    PortChanged(0);
    NetworkControlUpdateInterfaceVariables(m_game);
}

// Works in two halves: the first takes in a typed number, the second shows the stored port and
// runs in both cases.
void MpOptionsCC::PortChanged(char fromEdit)
{
    _UserOptions* user = m_game ? m_game->GetUserOptions(1) : nullptr;
    MWinButton* port = GetButton(M_PORT);
    if (!user || !port) return;
    _MpOptions* net = &user->NetworkOptions;
    if (fromEdit)
    {
        // Clamped as an int and narrowed afterwards. A typed 70000 becomes 65534 this way;
        // narrowed first, it would wrap to 4464 and pass as a valid port.
        const EngUInt16 value = (EngUInt16)ClampPort(port->TextEditGetNumber());
        NetworkControl* control = NetworkView(m_game)->GetNetworkControl(1);
        // Asked before the logout below, since afterwards the answer could no longer tell whether
        // the player had been logged in. Only a player who was is logged in again.
        const bool logged_in = control && control->IsUserLoggedIn();
        // Stored whether or not there is a network control, so the port is kept even when there is
        // no lobby connection to renew.
        net->Port = value;
        if (control)
        {
            // The lobby connection is made again on the new port.
            control->RequestLogout();
            control->PortChangedFromOptions(value);
            if (logged_in) control->RequestLogin();
        }
    }
    // Shows the stored value, not the typed one, so a typed 80 turns into 1024 before the player's
    // eyes.
    port->TextEditSetNumber(net->Port);
    if (MWinButton* pair = GetButton(M_PORTS_TEXT2))
    {
        char text[32];
        // The sum is made as an int. At the highest port the text reads "65534 and 65535.", 16
        // characters, well within the buffer.
        snprintf(text, sizeof text, "%d and %d.", (int)net->Port, (int)net->Port + 1);
        pair->SetText(text);
    }
}

// A player who is not loaded is not saved. Saving comes first, because the network control's
// branch returns early.
void MpOptionsCC::DoneCB()
{
    // The port and the other network options are kept as the page is left.
    if (UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr)
        if (user->IsLoaded()) user->Save(0);
    if (NetworkControl* control = m_game ? NetworkView(m_game)->GetNetworkControl(1) : nullptr)
    {
        // With a network control, leaving the page is its business, and going back here too would
        // be a second step.
        control->OnlineOptionsDone();
        return;
    }
    // Goes back only from the page's own screen. Inside the options screen the current screen has
    // another id, so nothing happens here.
    if (m_screens && m_screens->IsOn() && m_screens->GetCurrentScreen() == MP_SCREEN_OPTIONS) m_screens->GoBack();
}

// Returns 1 for a button handled here. The choices for closing ports and for chat sounds fall
// through to 0: their bindings carry the change and nothing else has to follow.
char MpOptionsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    MWin* mwin = m_game ? m_game->GetMWin(1) : nullptr;
    // The button is not null at this point, so a "?" button that was not made, whose pointer is
    // null, cannot match by accident.
    const char* popup = button == GetButton(M_PORTS_CLOSE_INFO) ? k_popup_ports_close
                        : button == GetButton(M_PORT_INFO)      ? k_popup_port
                        : button == GetButton(M_SHOW_INFO)      ? k_popup_show
                                                                : nullptr;
    if (popup)
    {
        if (mwin) mwin->PopupMessage(popup);
        return 1;
    }
    if (button == GetButton(M_SHOW_ONLINE) || button == GetButton(M_SHOW_OFFLINE) ||
        button == GetButton(M_SHOW_NUM_ONLINE) || button == GetButton(M_SOUNDS))
    {
        // The binding covers the option itself; this call lets the network side take up the change
        // at once.
        NetworkControlUpdateInterfaceVariables(m_game);
        return 1;
    }
    if (button == GetButton(M_PORT))
    {
        PortChanged(1);
        return 1;
    }
    // Without a window of its own the page has no hide button to compare with, and the press is
    // left to others.
    MWinWindow* own = GetWindow();
    if (own && button == own->GetHideButton())
    {
        DoneCB();
        return 1;
    }
    return 0;
}
