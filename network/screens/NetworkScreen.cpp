/*
 * Describes the lobby screen as tables of controls and connects its events to the session's lobby
 * control. One base table serves the normal layout, and four altered copies of it serve phones and
 * tablets; a single definition ties the five together for the layout base class. The controller
 * looks the lobby control up afresh for each event, because the session can drop it while the
 * screen still exists. In the other direction, the lobby control reaches buttons, chat panel and
 * title through the screen's link methods, which find controls by their text id.
 */
#include "NetworkScreen.h"

#include <cstring>
#include <vector>

#include "EngDebug.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "NetworkRegistry.h"

namespace
{
// Text styles: centred, left-aligned, and the smaller text of the small buttons.
#define NETWORK_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy, align)                                      \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0, nullptr \
    }
// Short names keep each table row on one line. Being macros, they ignore the namespace and stay
// defined to the end of the file.
#define PUSH MWIN_BUTTON_PUSH
#define NONE "MWIN_TEXBUT_NONE"
#define PLAIN "MWIN_TEXBUT_DEFAULT"

// clang-format off
const _ScreenRow k_rows[] = {
    NETWORK_ROW(NETWORK_PLAYERS_TEXT, "PlayersText", PUSH, NONE, "Players Online", 310, 5, 225, 20, 1, 1, 0),
    NETWORK_ROW(NETWORK_PLAYERS, "Players", MWIN_BUTTON_TAB_PANEL, "Back3", "", 310, 25, 320, 385, 1, 1, 1),
    NETWORK_ROW(NETWORK_REPORT_PLAYER, "ReportPlayer", PUSH, PLAIN, "Report", 535, 5, 45, 15, 0.9f, 0.95f, 1),
    NETWORK_ROW(NETWORK_PLAYERS_INFO, "PlayersInfo", PUSH, PLAIN, "Info", 590, 5, 40, 15, 0.9f, 0.95f, 1),
    NETWORK_ROW(NETWORK_INFO, "Info", MWIN_BUTTON_STATIC, NONE, "No Info.", 80, 420, 480, 25, 1, 1, 1),
    NETWORK_ROW(NETWORK_STATUS, "Status", MWIN_BUTTON_STATIC, "Back3", "Status: OK", 80, 420, 480, 25, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAMES_TEXT, "GamesText", PUSH, NONE, "Existing Games", 10, 5, 145, 20, 1, 1, 0),
    NETWORK_ROW(NETWORK_GAMES, "Games", MWIN_BUTTON_TAB_PANEL, "Back3", "", 10, 25, 275, 80, 1, 1, 1),
    NETWORK_ROW(NETWORK_JOIN_GAME, "JoinGame", PUSH, PLAIN, "Join Game", 210, 110, 72, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_CREATE_GAME, "CreateGame", PUSH, PLAIN, "Create Game", 13, 110, 87, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAME_TEXT, "GameText", PUSH, NONE, "Current Game", 10, 140, 165, 20, 1, 1, 0),
    NETWORK_ROW(NETWORK_GAME_BG, "GameBg", PUSH, "Back3", "", 10, 160, 275, 100, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAME_PLAYERS, "GamePlayers", MWIN_BUTTON_TAB_PANEL, "Back3", "", 15, 165, 205, 90, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAME_INVITE, "GameInvite", PUSH, PLAIN, "Invite", 226, 170, 50, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAME_START, "GameStart", PUSH, PLAIN, "Start", 226, 200, 50, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_GAME_END, "GameEnd", PUSH, PLAIN, "End", 226, 230, 50, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_SLEEP, "Sleep", PUSH, PLAIN, "Sleep", 120, 110, 45, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_SLEEP_INFO, "SleepInfo", PUSH, PLAIN, "?", 175, 110, 15, 20, 1, 1, 1),
    NETWORK_ROW(NETWORK_CHAT_TITLE_TEXT, "ChatTitleText", PUSH, NONE, "Chat", 10, 270, 90, 20, 1, 1, 0),
    NETWORK_ROW(NETWORK_CHAT_TEXTS, "ChatTexts", MWIN_BUTTON_TAB_PANEL, "Back3", "", 10, 290, 275, 100, 0.9f, 0.95f, 0),
    NETWORK_ROW(NETWORK_CHAT_SEND, "ChatSend", PUSH, PLAIN, "Send", 245, 392, 40, 17, 0.9f, 0.95f, 1),
    NETWORK_ROW(NETWORK_CHAT_ENTRY, "ChatEntry", MWIN_BUTTON_TEXT_EDIT, PLAIN, "", 10, 390, 230, 20, 0.9f, 0.95f, 0),
    NETWORK_ROW(NETWORK_CHAT_INFO, "ChatInfo", PUSH, PLAIN, "Info", 245, 272, 40, 15, 0.9f, 0.95f, 1),
};
// clang-format on
const int k_num_rows = (int)(sizeof(k_rows) / sizeof(k_rows[0]));

// All five layouts share this one window description, so a change here shows on desktop, phone and
// tablet alike. The hide button carries the caption Back and the extra button Help, which is what
// IsBackButton and IsHelpButton rely on.
const _ScreenWindow k_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_extra_button = 1;
    w.has_title_bar = 1;
    w.title = "Network Games Lobby";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.extra_caption = "Help";
    w.extra_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_align = 1;
    return w;
}();

// The phone and tablet layouts: the same controls, some captions shorter
// and the chat and sleep controls hidden, in a window reaching the bottom.
struct MobileLayout
{
    // Top edge of the window in the 640 by 480 layout space. The height is derived from it as 480
    // - y, so a y of 50 gives a window 430 high that ends exactly at the bottom.
    float y;
    bool phone;
    bool portrait;
};
// The order is phone portrait, phone landscape, tablet portrait, tablet landscape. k_mobile_rows,
// k_tables and k_def repeat it by index, so reordering one means reordering all of them.
const MobileLayout k_mobile[4] = {{50, true, true}, {55, true, false}, {35, false, true}, {40, false, false}};

// Works on a copy of the base rows, so the normal layout keeps its own captions. Rows are hidden
// and not removed: the count stays k_num_rows and each member keeps its row in every layout.
std::vector<_ScreenRow> MobileRows(const MobileLayout& layout)
{
    std::vector<_ScreenRow> rows(k_rows, k_rows + k_num_rows);
    for (_ScreenRow& row : rows)
    {
        switch (row.member)
        {
        // The entry field and chat text are hidden below, so this button no longer stands beside a
        // line to send and is captioned as the way to the chat.
        case NETWORK_CHAT_SEND:
            row.caption = "Chat";
            break;
        case NETWORK_CREATE_GAME:
            if (layout.phone) row.caption = "Create";
            break;
        case NETWORK_JOIN_GAME:
            if (layout.phone) row.caption = "Join";
            break;
        // Shortened for phones held upright only; a phone in landscape keeps the longer caption.
        case NETWORK_PLAYERS_TEXT:
            if (layout.phone && layout.portrait) row.caption = "Players";
            break;
        // The news and status rows use the same rectangle, 80, 420, 480 by 25. On phones the news
        // row is hidden and the status row keeps that place.
        case NETWORK_INFO:
            if (layout.phone) row.hidden = 1;
            break;
        case NETWORK_SLEEP:
        case NETWORK_SLEEP_INFO:
        case NETWORK_CHAT_TITLE_TEXT:
        case NETWORK_CHAT_TEXTS:
        case NETWORK_CHAT_ENTRY:
        case NETWORK_CHAT_INFO:
            row.hidden = 1;
            break;
        default:
            break;
        }
    }
    return rows;
}

// Must be defined before k_tables, which stores the data() pointers of these vectors; objects in
// one source file are initialised in the order they are written. The vectors are const, so nothing
// can reallocate them and leave those pointers dangling.
const std::vector<_ScreenRow> k_mobile_rows[4] = {MobileRows(k_mobile[0]), MobileRows(k_mobile[1]),
                                                  MobileRows(k_mobile[2]), MobileRows(k_mobile[3])};

const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, k_num_rows, &k_window};
const _ScreenTable k_tables[4] = {
    {0, k_mobile[0].y, 640, 480 - k_mobile[0].y, k_mobile_rows[0].data(), k_num_rows, &k_window},
    {0, k_mobile[1].y, 640, 480 - k_mobile[1].y, k_mobile_rows[1].data(), k_num_rows, &k_window},
    {0, k_mobile[2].y, 640, 480 - k_mobile[2].y, k_mobile_rows[2].data(), k_num_rows, &k_window},
    {0, k_mobile[3].y, 640, 480 - k_mobile[3].y, k_mobile_rows[3].data(), k_num_rows, &k_window}};
// The normal table comes first, followed by the four mobile ones in k_mobile order.
const _ScreenDef k_def = {"Network",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, &k_tables[0], &k_tables[1], &k_tables[2], &k_tables[3]},
                          NETWORK_NUM_MEMBERS};
} // namespace

// Hands the layout base the definition and the addresses of this object's own pointer slots, so it
// can fill them in.
NetworkCollectionController::NetworkCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* NetworkCollectionController::GetDef()
{
    return &k_def;
}

// Returns null at any missing link: no game, no session, or a session whose lobby control is gone.
// Both lookups are made in quiet mode because absence is a normal state here. Don't store the
// result across frames, since Mp::Tick may delete the control.
NetworkControl* NetworkCC::Control()
{
    Mp* mp = m_game ? NetworkView(m_game)->GetMp(1) : nullptr;
    return mp ? mp->GetNetworkControl(1) : nullptr;
}

// A lobby screen without a lobby control has nothing to show, so the error is logged and the
// player is sent back. Otherwise the control receives this screen as its link and takes over from
// there.
void NetworkCC::StartingCB(void*)
{
    NetworkControl* control = Control();
    if (!control)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        if (m_screens) m_screens->GoBack();
        return;
    }
    control->StartingCB(this);
}

// Unlike the start and button callbacks, a missing control is passed over silently here; logging
// it would repeat on every tick.
void NetworkCC::TickCB()
{
    if (NetworkControl* control = Control()) control->TickInfoMessages();
}

char NetworkCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    NetworkControl* control = Control();
    if (!control)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        if (m_screens) m_screens->GoBack();
        return 0;
    }
    return control->ButtonsCallback(button, info) ? 1 : 0;
}

// The base call drops the control pointers first, then the lobby control is told to let go of the
// screen, so it does not go on using buttons that no longer exist.
void NetworkCC::ClearPointers()
{
    ScreenLayoutController::ClearPointers();
    // The lobby control forgets the screen with its controls.
    if (NetworkControl* control = Control()) control->SetNetworkCC(nullptr);
}

// Back is handled apart because it is the window's hide button and has no row. The search may use
// the base rows for every layout, since the mobile copies change captions and visibility but leave
// ids and members alone. An unknown or null id gives null.
MWinButton* NetworkCC::GetButton(const char* id)
{
    if (!id) return nullptr;
    if (!strcmp(id, "Back")) return GetWindow() ? GetWindow()->GetHideButton() : nullptr;
    for (int i = 0; i < k_num_rows; i++)
        if (!strcmp(k_rows[i].id, id)) return ScreenLayoutController::GetButton(k_rows[i].member);
    return nullptr;
}

MWinTabPanel* NetworkCC::GetChatPanel()
{
    return GetTabPanel(NETWORK_CHAT_TEXTS);
}

// Takes the screen's windows down at the lobby control's request. With a desktop the whole
// collection is removed by id; without one, its windows are removed directly.
void NetworkCC::ReleaseScreen()
{
    MWinCollection* collection = GetCollection();
    if (collection)
    {
        MWinDesktop* desktop = m_mwinp ? m_mwinp->GetDesktop() : nullptr;
        if (desktop)
            desktop->RemoveCollection(collection->GetID());
        else
            collection->RemoveAllWindows();
    }
    // The qualified call bypasses this class's own ClearPointers, so the lobby control does not
    // get a SetNetworkCC(nullptr) from here.
    ScreenLayoutController::ClearPointers();
}

void NetworkCC::SetTitle(const char* title)
{
    if (MWinWindow* window = GetWindow()) window->SetTitle(title);
}

// Answers false when the window is gone, so a late click is not taken for Back.
bool NetworkCC::IsBackButton(const MWinButton* button)
{
    return GetWindow() && GetWindow()->IsHideButton(button);
}

bool NetworkCC::IsHelpButton(const MWinButton* button)
{
    return GetWindow() && GetWindow()->IsExtraButton(button);
}
