// The lobby interface: requests taken from the network thread, the Network
// screen's buttons and prompt, the status line, the status-box message, the
// list of texts, the fades and the mouse over the status box.
#include "MpSystemInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinTabPanel.h"
#include "NetworkControl.h"

namespace
{
double Now()
{
    return (double)eng_main_time;
}

// Two limits apply: size bounds the buffer with its terminator, and keep bounds the characters
// taken from text. With size 20 and keep 5, "Waiting" becomes "Waiti". A null text gives an empty
// string.
void CopyCut(char* out, int size, const char* text, int keep)
{
    snprintf(out, (size_t)size, "%.*s", keep, text ? text : "");
}
} // namespace

// InitVars() and ResetVars() run again in Exit(), so they hold what an exit clears. The copies of
// the lobby's state are zeroed here instead and keep their last values through an exit.
MpSystemInterface::MpSystemInterface(MpSystem* mpSystemArg, NetworkControl* networkControlArg, const char* nameArg,
                                     char logLevelArg)
    : mpSystem(mpSystemArg), networkControl(networkControlArg), logLevel(logLevelArg), texture(nullptr)
{
    DebugAssert(mpSystemArg != nullptr, ENG_FN, "No mps");
    DebugAssert(networkControlArg != nullptr, ENG_FN, "No nc");
    snprintf(name, sizeof(name), "%s", nameArg ? nameArg : "MPSI");
    memset(&shown, 0, sizeof(shown));
    memset(players, 0, sizeof(players));
    numPlayers = 0;
    memset(&currentGame, 0, sizeof(currentGame));
    memset(&request, 0, sizeof(request));
    otherPlayers[0] = 0;
    throbPhase = 0;
    lastStatusBoxNSTP = lastMessageBoxNSTP = -10;
    InitVars();
    ResetVars();
    if (logLevel == 2) DebugNote("%s > Created.", name);
}

MpSystemInterface::~MpSystemInterface()
{
    Exit();
    delete texture;
    if (logLevel == 2) DebugNote("%s > Destroyed.", name);
}

// The callbacks go first, because InitVars() zeroes the settings through which the controls are
// reached. With mpSystem null, Tick(), ProcessInput() and the button callbacks return at once. The
// destructor may run this a second time: the control pointers are null by then and are skipped.
void MpSystemInterface::Exit()
{
    RemoveTabPanelCallbacks();
    mpSystem = nullptr;
    DestroyGraphics();
    ResetVars();
    InitVars();
}

// Zeroing settings also drops the control pointers, the font, the texture name and the fade
// setting, so these must be supplied again before the interface shows anything. A dimAt of 0 means
// that no dimming is due.
void MpSystemInterface::InitVars()
{
    memset(&settings, 0, sizeof(settings));
    listReady = 0;
    countText[0] = 0;
    statusTimer = 0;
    memset(list, 0, sizeof(list));
    listCount = 0;
    menuOpen = 0;
    menuPress = 0;
    messageTime = 0;
    memset(messageLines, 0, sizeof(messageLines));
    layoutReady = 0;
    memset(&layout, 0, sizeof(layout));
    fadeState = 0;
    alpha = 1.0f;
    dimAt = 0;
    mouseX = mouseY = -1;
    countCacheShow = 0;
    countCachePlayers = -1;
    levelText[0] = 0;
}

// Clears only the hover marks and the message flag. The layout, the list of texts, the fade and an
// open menu stay as they are, unlike in InitVars().
void MpSystemInterface::ResetVars()
{
    memset(menuHover, 0, sizeof(menuHover));
    acceptHover = rejectHover = requestBoxHover = 0;
    messageShowing = 0;
}

// Forgets the pointers without deleting the buttons. Code that uses a control tests it for null
// first, so a screen may also leave some of them out.
void MpSystemInterface::ClearControls()
{
    for (MWinButton*& control : settings.controls)
        control = nullptr;
}

void MpSystemInterface::SetTextureName(const char* fileName)
{
    snprintf(settings.textureName, sizeof(settings.textureName), "%s", fileName ? fileName : "");
}

void MpSystemInterface::Note(const char* what) const
{
    if (logLevel == 2) DebugNote("%s > %s", name, what);
}

void MpSystemInterface::RequestRender()
{
    if (eng_main_program) eng_main_program->SetRenderNeeded();
}

// ---------------------------------------------------------------------------
// The requests

void MpSystemInterface::TakeSnapshot(_MpSystemInterfaceRequests* requests)
{
    // Besides the requests, this refreshes the copies of the games, the current game, the pending
    // request, the shown state and the players. The methods below read those copies, so what they
    // decide is as old as the last Tick().
    mpSystem->InterfaceTakeSnapshot(requests, &games, &currentGame, &request, &shown, players, &numPlayers);
}

// A tick either carries out requests or runs the timers, not both. Fades that move by frame time
// pause for a tick with requests, while deadlines held as clock times keep running.
void MpSystemInterface::Tick()
{
    if (!mpSystem) return;
    _MpSystemInterfaceRequests r;
    TakeSnapshot(&r);
    if (!r.any)
    {
        TickListTexts();
        TickFades();
        return;
    }
    // An init raised with a layout only lays out: the layout's settings are
    // what the lobby control has just supplied.
    if (r.init && !r.layout) InitVars();
    if (r.layout) UpdateRenderVariables();
    // Turning off comes before a new message further down, so a batch that holds both ends with
    // the new message showing.
    if (r.messageOff) TurnOffMessage();
    if (r.buttons) UpdateButtons(0, r.refreshLists);
    // Must follow UpdateButtons(), which clears the status line when the player is offline. In
    // this order a text sent along with the logout stays visible.
    if (r.status) SetStausButtonText(r.statusText);
    if (r.players) UpdatePlayersList();
    if (r.games) UpdateLobbyGamesList();
    if (r.details) UpdateLobbyGameDetails();
    if (r.bright) SetBright((char)r.brightValue, (char)r.brightImmediate);
    // Taken from the highest index down, so listTexts[0] is added last. When the list overflows,
    // AddListText() drops from the front and entry 0 of the batch survives.
    for (int i = r.numListTexts - 1; i >= 0; i--)
    {
        const _MpSystemListText& text = r.listTexts[i];
        AddListText(text.name, text.country, text.platform, (char)text.joined);
    }
    // An empty second line is passed as null, since SetMessage() splits a long first line only
    // when there is no second one.
    if (r.message) SetMessage(r.message1, r.message2[0] ? r.message2 : nullptr);
    if (r.reset) ResetVars();
    // Exit comes last because it sets mpSystem to null, which the update steps above still need.
    if (r.exit) Exit();
}

// ---------------------------------------------------------------------------
// Buttons and prompt

void MpSystemInterface::SetActive(int control, bool active)
{
    MWinButton* button = settings.controls[control];
    if (!button) return;
    if (active)
        button->Activate();
    else
        button->Deactivate();
}

void MpSystemInterface::SetPrompt(const char* text)
{
    MWinButton* info = settings.controls[MPSI_CONTROL_INFO];
    if (info) info->SetText(text);
}

// An empty game counts as not connected, so it can't be started. The loop stops at the size of the
// players array even if numPlayers is larger.
bool MpSystemInterface::AllConnected() const
{
    const int n = currentGame.numPlayers;
    if (n < 1) return false;
    for (int i = 0; i < n && i < MPS_LOBBY_MAX_GAME_PLAYERS; i++)
    {
        const int state = currentGame.players[i].status;
        if (state != MPS_GP_HOSTING && state != MPS_GP_CONNECTED) return false;
    }
    return true;
}

// Picks one column from the shown state and sets the buttons and the prompt from it. The order of
// the tests matters: a host whose game is starting is in STARTING, not HOSTING, so inviting,
// starting and ending are switched off.
void MpSystemInterface::UpdateButtons(char requestListSoon, char refreshLists)
{
    const _MpSystemUserInfo* info = mpSystem ? mpSystem->GetUserInfo(false) : nullptr;
    if (!info)
    {
        Note("UpdateButtons() No mps");
        return;
    }
    Note("UpdateButtons() Start");
    enum
    {
        OFFLINE,
        STARTING,
        HOSTING,
        JOINED,
        LOBBY
    } column = !shown.loggedIn  ? OFFLINE
               : shown.starting ? STARTING
               : shown.hosting  ? HOSTING
               : shown.joined   ? JOINED
                                : LOBBY;
    const int n = currentGame.numPlayers;
    const int min = info->minPlayers, max = info->maxPlayers;
    const int online = numPlayers;
    const bool allConnected = AllConnected();
    // numPlayers includes this player, so more than one online means there is somebody to invite.
    // With a maximum of 4, a game of 3 and 2 online, inviting is possible; a fourth player in the
    // game turns it off.
    const bool canInvite = n < max && online > 1;
    const int lobbyGames = (int)games.size();

    if (column == OFFLINE)
    {
        // Going offline also empties the three tables, so no rows of the last session stay on
        // screen.
        RemoveTabPanelCallbacks();
        SetStausButtonText(nullptr);
    }
    MWinTabPanel* playersTable = (MWinTabPanel*)settings.controls[MPSI_CONTROL_PLAYERS];
    MWinTabPanel* gamesTable = (MWinTabPanel*)settings.controls[MPSI_CONTROL_GAMES];
    SetActive(MPSI_CONTROL_PLAYERS, column == HOSTING && canInvite);
    if (playersTable) playersTable->SetSelectionActive(canInvite ? 1 : 0);
    SetActive(MPSI_CONTROL_GAMES, column == LOBBY && lobbyGames > 0);
    SetActive(MPSI_CONTROL_CREATE_GAME, column == LOBBY);
    bool joinable = false;
    if (column == LOBBY && gamesTable)
    {
        const int first = gamesTable->GetFirstSelectedRow();
        // A single row needs no selection, as JoinGameCB() then takes row 0. Otherwise the
        // selected row must still exist in the games copy: with 3 games, row 2 can be joined but a
        // leftover selection of row 3 can't.
        joinable = gamesTable->GetNumRows() == 1 || (first >= 0 && first < lobbyGames);
    }
    SetActive(MPSI_CONTROL_JOIN_GAME, joinable);
    if (column != OFFLINE) SetActive(MPSI_CONTROL_GAME_PLAYERS, (column == HOSTING || column == JOINED) && n >= 1);
    SetActive(MPSI_CONTROL_GAME_INVITE, column == HOSTING && canInvite);
    // With a minimum of 2 and a maximum of 4, a host alone can't start; two connected players can,
    // and a third who is still connecting switches the button off again.
    SetActive(MPSI_CONTROL_GAME_START, column == HOSTING && allConnected && min <= n && n <= max);
    SetActive(MPSI_CONTROL_GAME_END, column == HOSTING || column == JOINED);
    SetActive(MPSI_CONTROL_BACK, column == OFFLINE || column == LOBBY);
    // Has to follow the general rules above, because it overrides them: without our own available
    // entry in the players list, creating and joining stay off even in LOBBY.
    if (!HasLobbyServicePlayer())
    {
        SetActive(MPSI_CONTROL_CREATE_GAME, false);
        SetActive(MPSI_CONTROL_JOIN_GAME, false);
    }

    MWinButton* prompt = settings.controls[MPSI_CONTROL_INFO];
    if (prompt)
    {
        // mpSystem needs no null test here, since info was obtained through it.
        const bool news = mpSystem->GetNews() != nullptr;
        if (column != OFFLINE && !news) prompt->AllocAndSetText(1, "");
        const char* text = nullptr;
        switch (column)
        {
        case OFFLINE:
            text = "You are offline.";
            break;
        case STARTING:
            text = "Starting the game...";
            break;
        case HOSTING:
            // The tests run from the most basic obstacle on: nobody online, then too few players,
            // then room for more, then a full game. With minimum 2, maximum 4 and 3 connected
            // players, the host is told to start or wait for more.
            if (online <= 1)
                text = "Nobody else online yet to join your game.";
            else if (n < min)
                text = "Invite some players to join your game.";
            else if (n < max)
                text = allConnected ? "Press \"Start\" to play or wait for more players."
                                    : "Waiting for players to connect...";
            else
                text = allConnected ? "Press \"Start\" to begin the game." : "Waiting for players to connect...";
            break;
        case JOINED:
            if (allConnected && n < max)
                text = "Waiting for start or others to join ...";
            else if (allConnected)
                text = "Waiting for host to start game...";
            else
                text = "Waiting for players to connect...";
            break;
        case LOBBY:
            if (online <= 1)
                text = "Nobody else online at the moment.";
            else if (lobbyGames > 0)
                text = "Create or join a game";
            else
                text = "Create a game for someone to join.";
            break;
        }
        // News shares this control with the prompt. While there is news, the HOSTING, JOINED and
        // LOBBY texts are held back, but being offline or starting a game still replaces it.
        if (!news || column == OFFLINE || column == STARTING) SetPrompt(text);
    }

    if (requestListSoon) mpSystem->RequestListsAgain(0.1);
    if (refreshLists)
    {
        UpdatePlayersList();
        UpdateLobbyGamesList();
        UpdateLobbyGameDetails();
    }
    Note("UpdateButtons() End");
}

// Looks for our own row in the players copy. It counts only when its details state is not 0 and it
// is marked available, so being logged in is not enough.
bool MpSystemInterface::HasLobbyServicePlayer()
{
    if (!mpSystem || !mpSystem->GetUserInfo(false)) return false;
    for (int i = 0; i < numPlayers; i++)
    {
        const _MpSystemPlayerList& p = players[i];
        if (p.detailsState != 0 && p.available && p.ourselves) return true;
    }
    return false;
}

// The cast to MWinTabPanel holds only for the three tables, so only they are reset. Back, the
// prompt and the status line are not in the list and keep their callbacks.
void MpSystemInterface::RemoveTabPanelCallbacks()
{
    static const int k_controls[] = {MPSI_CONTROL_PLAYERS,     MPSI_CONTROL_GAMES,     MPSI_CONTROL_GAME_PLAYERS,
                                     MPSI_CONTROL_CREATE_GAME, MPSI_CONTROL_JOIN_GAME, MPSI_CONTROL_GAME_INVITE,
                                     MPSI_CONTROL_GAME_START,  MPSI_CONTROL_GAME_END};
    for (int control : k_controls)
        if (settings.controls[control]) settings.controls[control]->RemoveCallbacks();
    for (int control : {MPSI_CONTROL_PLAYERS, MPSI_CONTROL_GAMES, MPSI_CONTROL_GAME_PLAYERS})
        if (settings.controls[control]) ((MWinTabPanel*)settings.controls[control])->Reset();
}

// ---------------------------------------------------------------------------
// The game buttons

void MpSystemInterface::CreateGameCB()
{
    if (mpSystem) mpSystem->LobbyRequestCreateGame();
}

void MpSystemInterface::JoinGameCB()
{
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_GAMES];
    if (!mpSystem || !table) return;
    // Must agree with the joinable rule in UpdateButtons(): a lone game is chosen without a
    // selection. The row number is passed on as the index of the game.
    const int chosen = table->GetNumRows() == 1 ? 0 : table->GetFirstSelectedRow();
    if (chosen < 0)
    {
        SetStausButtonText("Select a game first to join.");
        return;
    }
    mpSystem->LobbyRequestJoinGame(chosen);
}

void MpSystemInterface::InvitePlayersCB()
{
    MWinTabPanel* table = (MWinTabPanel*)settings.controls[MPSI_CONTROL_PLAYERS];
    if (!mpSystem || !table) return;
    int selected = table->GetNumSelectedRows();
    // With one player listed, the invitation goes to that row even if it isn't selected.
    const bool onlyRow = selected <= 0 && table->GetNumRows() == 1;
    if (selected <= 0 && !onlyRow)
    {
        SetStausButtonText("Select some players first to invite.");
        return;
    }
    int indices[MPSI_MAX_INVITES];
    int count = 0;
    if (onlyRow)
        indices[count++] = 0;
    else
        for (int i = 0; i < selected && count < MPSI_MAX_INVITES; i++)
            indices[count++] = table->GetNthSelectedRow(i);
    mpSystem->LobbyRequestInvitePlayers(indices, count);
    // Cleared only after the row numbers have been read. Another press then needs a new selection,
    // unless the table has a single row.
    table->ClearSelection();
}

void MpSystemInterface::StartGameCB()
{
    if (!mpSystem) return;
    SetStausButtonText("Starting game...");
    mpSystem->LobbyRequestStartGame();
}

void MpSystemInterface::EndGameCB()
{
    if (mpSystem) mpSystem->LobbyRequestEndGame();
}

// Holds only the lobby's side of the condition. The mouse code uses this form and tests for a
// showing message itself; IsRequestBoxShown() adds the login, the graphics and the message.
bool MpSystemInterface::RequestBoxShownNow() const
{
    return shown.requestPending && shown.state == MPS_STATE_IDLE;
}

bool MpSystemInterface::IsRequestBoxShown()
{
    return mpSystem && shown.loggedIn && RequestBoxShownNow() && HasGraphics() && !messageShowing;
}

// ---------------------------------------------------------------------------
// Status line and message

void MpSystemInterface::SetStausButtonText(const char* text)
{
    // Null and "" both hide the line and stop its timer. Another text restarts the full showing
    // time, even if the previous one was already fading.
    MWinButton* status = settings.controls[MPSI_CONTROL_STATUS];
    if (!status) return;
    if (logLevel == 2)
    {
        if (text)
            DebugNote("%s > SetStausButtonText(%s)", name, text);
        else
            DebugNote("%s > SetStausButtonText(NULL)", name);
    }
    status->SetText(text ? text : "");
    if (text && text[0])
    {
        status->Show();
        status->SetAlpha(1.0f);
        statusTimer = MPSI_STATUS_SECONDS;
    }
    else
    {
        status->Hide();
        statusTimer = 0;
    }
}

void MpSystemInterface::SetMessage(const char* line1, const char* line2)
{
    if (!line1 || !line1[0]) return;
    messageShowing = 1;
    if (logLevel == 2)
    {
        if (line2)
            DebugNote("%s > Message: [%s] [%s]", name, line1, line2);
        else
            DebugNote("%s > Message: [%s]", name, line1);
    }
    const int keep = MPSI_MESSAGE_SIZE - 1;
    const int length = (int)strlen(line1);
    int split = -1;
    if (!line2 && length > MPSI_MESSAGE_SIZE)
    {
        // The search for a space starts at the middle or at index 15, whichever is smaller. For a
        // 60-character text with its next space at 18, the first line gets characters 0 to 17 and
        // the second starts at 19, so the space itself is dropped.
        for (int i = std::min(length / 2, 15); i <= length - 2; i++)
            if (line1[i] == ' ')
            {
                split = i;
                break;
            }
        // A space this far on would not save the first line from being cut, so the text is treated
        // as one line and shortened.
        if (split > keep) split = -1;
    }
    if (split >= 0)
    {
        CopyCut(messageLines[0], MPSI_MESSAGE_SIZE, line1, std::min(split, keep));
        CopyCut(messageLines[1], MPSI_MESSAGE_SIZE, line1 + split + 1, keep);
    }
    else
    {
        CopyCut(messageLines[0], MPSI_MESSAGE_SIZE, line1, keep);
        CopyCut(messageLines[1], MPSI_MESSAGE_SIZE, line2, keep);
    }
    messageTime = Now();
    UpdateRenderVariables();
    RequestRender();
}

void MpSystemInterface::TurnOffMessage()
{
    Note("Turning off message");
    messageShowing = 0;
    RequestRender();
}

// ---------------------------------------------------------------------------
// List of texts

void MpSystemInterface::AddListText(const char* entryName, const char* country, char platform, char joined)
{
    if (!listReady)
    {
        DebugError(ENG_FN, "MPSI > Ignoring as not setup yet.");
        return;
    }
    if (listCount >= MPSI_LIST_TEXTS)
    {
        // A full list loses its front entry, the one added earliest. The ranges overlap, which is
        // why this is a memmove.
        memmove(&list[0], &list[1], sizeof(list[0]) * (MPSI_LIST_TEXTS - 1));
        listCount = MPSI_LIST_TEXTS - 1;
    }
    _MpSystemInterfaceListEntry& entry = list[listCount];
    // The zeroes matter: state 0 with alpha 0 is the start of the fade-in that TickListTexts()
    // carries on.
    memset(&entry, 0, sizeof(entry));
    const char* n = entryName ? entryName : "";
    if (strlen(n) >= sizeof(entry.name))
        snprintf(entry.name, sizeof(entry.name), "%.16s...", n);
    else
        snprintf(entry.name, sizeof(entry.name), "%s", n);
    snprintf(entry.country, sizeof(entry.country), "%s", country ? country : "");
    entry.platform = platform;
    entry.joined = joined ? 1 : 0;
    entry.width = 100;
    EngFont* font = settings.font;
    if (font && layoutReady)
    {
        float oldX = 1, oldY = 1;
        // The font's scale is changed only for measuring and put back afterwards, so other text
        // drawn with this font keeps its size.
        font->GetScale(&oldX, &oldY);
        font->SetScale(layout.sx, layout.sy);
        entry.width = font->GetStringWidth(entry.name);
        font->SetScale(oldX, oldY);
    }
    else
        DebugError(ENG_FN, "Not setup ok");
    listCount++;
    SetBright(1, 0);
    RequestRender();
}

// Each entry goes from state 0, fading in for a second, to 1, shown, to 2, fading out for a
// second, and is then removed. The message's time limit is checked here too.
void MpSystemInterface::TickListTexts()
{
    const double now = Now();
    const float step = eng_frame_time;
    if (messageShowing && now >= messageTime + MPSI_MESSAGE_SECONDS)
    {
        messageShowing = 0;
        RequestRender();
    }
    bool changed = false, removed = false;
    for (int i = 0; i < listCount; i++)
    {
        _MpSystemInterfaceListEntry& entry = list[i];
        switch (entry.state)
        {
        case 0:
            entry.alpha += step;
            if (entry.alpha >= 1.0f)
            {
                entry.alpha = 1.0f;
                entry.state = 1;
                entry.deadline = now + MPSI_LIST_SHOWN_SECONDS;
            }
            changed = true;
            break;
        case 1:
            if (i == 0)
            {
                if (now > entry.deadline)
                {
                    entry.state = 2;
                    changed = true;
                }
            }
            else
                entry.deadline = now + MPSI_LIST_NEXT_SECONDS;
            break;
        default:
            entry.alpha = std::max(0.0f, entry.alpha - step);
            if (entry.alpha <= 0.0f)
            {
                // Only marked here, since closing the gap inside the loop would shift entries
                // under the index. The pass below keeps their order, which the front-first
                // countdown relies on.
                entry.removed = 1;
                removed = true;
            }
            changed = true;
            break;
        }
    }
    if (removed)
    {
        int kept = 0;
        for (int i = 0; i < listCount; i++)
            if (!list[i].removed) list[kept++] = list[i];
        listCount = kept;
    }
    if (changed) RequestRender();
}

// ---------------------------------------------------------------------------
// Bright and dim

void MpSystemInterface::SetBright(char bright, char immediate)
{
    // Without fading, alpha keeps its value and nothing is redrawn. With it, an immediate change
    // sets alpha here, while the other kind only sets a direction that TickFades() follows. A
    // brightAlpha of 0 or less stands for full brightness.
    if (!settings.fadeEnabled) return;
    if (immediate)
    {
        fadeState = 0;
        alpha = bright ? (settings.brightAlpha > 0 ? settings.brightAlpha : 1.0f) : settings.dimAlpha;
        dimAt = Now() + MPSI_DIM_AFTER_SECONDS;
    }
    else
        fadeState = bright ? 1 : -1;
    RequestRender();
}

void MpSystemInterface::TickFades()
{
    const float step = eng_frame_time;
    MWinButton* status = settings.controls[MPSI_CONTROL_STATUS];
    // The status line fades by its own timer, so this comes before the test of fadeEnabled. In the
    // last second the time left serves as alpha: 0.4 seconds left gives 0.4.
    if (statusTimer > 0)
    {
        statusTimer = std::max(0.0f, statusTimer - step);
        if (status)
        {
            if (statusTimer > 1.0f)
                status->SetAlpha(1.0f);
            else if (statusTimer > 0)
                status->SetAlpha(statusTimer);
            else
                status->Hide();
        }
    }
    if (!settings.fadeEnabled) return;
    const double now = Now();
    const float target = settings.brightAlpha > 0 ? settings.brightAlpha : 1.0f;
    // A fade to bright finishes first. After that, a reason to stay bright starts it again, which
    // ends at once when alpha is at its target and moves dimAt on. The wait before dimming
    // therefore runs from when the last reason ended, and a reason that turns up during dimming
    // reverses it.
    if (fadeState == 1)
    {
        alpha += step;
        if (alpha >= target)
        {
            alpha = target;
            fadeState = 0;
            dimAt = now + MPSI_DIM_AFTER_SECONDS;
        }
        RequestRender();
    }
    else if (listCount > 0 || messageShowing || shown.requestPending || menuOpen ||
             (layoutReady && MouseIn(layout.box)))
        SetBright(1, 0);
    else if (fadeState == -1)
    {
        // Dimming runs at half the speed of brightening: from 1.0 to a dimAlpha of 0.4 takes 1.2
        // seconds.
        alpha -= 0.5f * step;
        if (alpha <= settings.dimAlpha)
        {
            alpha = settings.dimAlpha;
            fadeState = 0;
        }
        RequestRender();
    }
    else if (dimAt > 0 && now >= dimAt)
    {
        dimAt = 0;
        fadeState = -1;
        RequestRender();
    }
}

// ---------------------------------------------------------------------------
// Input

bool MpSystemInterface::MouseIn(const _Dimension& area) const
{
    // The lower edges belong to the area and the upper ones don't, so a point on the border of two
    // menu items matches only one. The position is the one stored by the last accepted mouse move.
    return mouseX >= area.x && mouseX < area.x + area.w && mouseY >= area.y && mouseY < area.y + area.h;
}

// Items are counted from menuTop towards smaller y. With menuTop 300 and itemHeight 20, item 0
// covers 280 to 300 and item 2 covers 240 to 260.
int MpSystemInterface::MenuItemUnderMouse() const
{
    for (int i = 0; i < 3; i++)
    {
        const _Dimension item = {layout.menuX, layout.menuTop - (i + 1) * layout.itemHeight, layout.menuWidth,
                                 layout.itemHeight};
        if (MouseIn(item)) return i;
    }
    return -1;
}

// True means that the interface has used the event. An open popup takes precedence, and nothing is
// handled before the layout exists, since the hit tests depend on it.
bool MpSystemInterface::ProcessInput(int type, int a, int b)
{
    if (!mpSystem || shown.state == MPS_STATE_UNSET || !layoutReady) return false;
    if (settings.mwin && settings.mwin->IsPopupOn()) return false;
    if (type == 1)
    {
        // The window's positions travel as float bits.
        float x, y;
        // Copies the bits instead of converting the number: a cast would turn the bits of 1.0f
        // into 1065353216.
        memcpy(&x, &a, sizeof(x));
        memcpy(&y, &b, sizeof(y));
        return ProcessMouseMove(std::floor(x + 0.5f), std::floor(y + 0.5f));
    }
    if (type == 2) return ProcessMouseButton(a, b != 0);
    return false;
}

bool MpSystemInterface::ProcessMouseMove(float x, float y)
{
    if (eng_screen_width <= 0 || eng_screen_height <= 0 || messageShowing) return false;
    float lx = x, ly = y;
    EngMainConvertWindowPosToLayoutPos(x, y, &lx, &ly);
    mouseX = lx;
    mouseY = ly;
    memset(menuHover, 0, sizeof(menuHover));
    acceptHover = rejectHover = requestBoxHover = 0;
    // The request box goes before the menu, and its two buttons before the box around them;
    // otherwise the box would claim the move and neither button would light up.
    if (RequestBoxShownNow())
    {
        if (MouseIn(layout.accept))
        {
            acceptHover = 1;
            SetBright(1, 0);
            return true;
        }
        if (MouseIn(layout.reject))
        {
            rejectHover = 1;
            SetBright(1, 0);
            return true;
        }
        if (MouseIn(layout.requestBox))
        {
            requestBoxHover = 1;
            return true;
        }
    }
    if (menuOpen)
    {
        const int item = MenuItemUnderMouse();
        if (item >= 0)
        {
            SetBright(1, 0);
            menuHover[item] = 1;
            return true;
        }
        // Moving left of the menu or past its last item closes it; leaving on the other sides
        // doesn't. The move is still reported as unused.
        if (mouseX < layout.menuX || mouseY < layout.menuTop - 3 * layout.itemHeight)
        {
            menuOpen = 0;
            RequestRender();
        }
    }
    return false;
}

bool MpSystemInterface::ProcessMouseButton(int, char pressed)
{
    if (!eng_main_window || messageShowing) return false;
    // Each press starts afresh. This forgets an earlier press on the status box that was released
    // somewhere else.
    if (pressed) menuPress = 0;
    // The answer is given on release, and only inside requestBox, so accept and reject must lie
    // within it to work. Clicks elsewhere in the box are used up and don't reach the menu.
    if (RequestBoxShownNow() && MouseIn(layout.requestBox))
    {
        if (!pressed)
        {
            if (MouseIn(layout.accept))
                mpSystem->LobbyRequestAcceptOrReject(true, false);
            else if (MouseIn(layout.reject))
                mpSystem->LobbyRequestAcceptOrReject(false, false);
        }
        return true;
    }
    if (menuOpen)
    {
        const int item = MenuItemUnderMouse();
        if (item >= 0)
        {
            // The press is only claimed; the release chooses the item. The menu is closed before
            // the choice is carried out.
            if (pressed) return true;
            menuOpen = 0;
            RequestRender();
            if (item == 0)
                networkControl->ShowPlayers();
            else if (item == 1)
                networkControl->GotoOptionsScreenCB();
            else
            {
                networkControl->RequestLogout();
                UpdatePlayersList();
                UpdateLobbyGamesList();
            }
            return true;
        }
    }
    if (MouseIn(layout.box))
    {
        // The menu toggles on release, and only if the press was also on the box. Dragging onto it
        // from elsewhere and letting go changes nothing.
        if (pressed)
            menuPress = 1;
        else if (menuPress)
        {
            menuPress = 0;
            menuOpen = menuOpen ? 0 : 1;
            RequestRender();
        }
        return true;
    }
    // A click outside closes the menu but returns false, so whatever lies under the mouse can
    // still respond to it.
    if (menuOpen)
    {
        menuOpen = 0;
        RequestRender();
    }
    return false;
}
