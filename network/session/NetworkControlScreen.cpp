// The lobby control's side of the Network screen: its start, its buttons,
// the server's news lines on its Info button, the help page, and sleep mode.
#include <cstdio>
#include <cstring>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "Mp.h"
#include "MpChat.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "MpSystemInterface.h"
#include "NetworkControl.h"
#include "NetworkControlThread.h"
#include "NetworkRegistry.h"
#include "Various.h"

namespace
{
const char* const k_sleep_info =
    "Pressing \"Sleep\" puts the game in sleep mode.\n\nThis minimizes the program and stops it using your "
    "computer's resources.\n\nIf someone wants you to play a game, the game will wake from sleep.\n\nYou can click "
    "the program's icon on the taskbar any time to wake the game.";
const char* const k_players_info =
    "Information about the \"Level\" (ranking) column is shown in your profile page.\n\nPlayers who's names are "
    "shown darker have not verified their account yet.";
const char* const k_chat_info =
    "As well as typing in the field provided, you can also press the Spacebar key to start a chat, and the Enter "
    "key to send it.\n\nOnly players that are listed as \"In Lobby\", \"Hosting\" and \"Joining\" can see and reply "
    "to chat texts.";
// Filled in by AfterHelpPopupCB, whose arguments must keep this order and these types: name,
// version in thousandths, platform letter, game type.
const char* const k_help_page = "/cgi-bin/network/HelpIG.cgi?game=%s&version=%d&platform=%c&gt1=%d";

// The news cycle: units per second, and where a line fades in, holds and goes.
const float k_info_speed = 1.6f;
// These four are in the cycle's own units, not seconds. At 1.6 units per second a line begins to
// appear after about 0.94 seconds, is full at 1.25 and makes way for the next at 5.
const float k_info_fade_in = 1.5f;
const float k_info_full = 2.0f;
const float k_info_fade_out = 7.5f;
const float k_info_next = 8.0f;

// A missing button or one without an ID matches nothing, so callers need not check first.
bool Is(const MWinButton* button, const char* id)
{
    return button && button->GetID() && !strcmp(button->GetID(), id);
}

EngWindow* MainWindow()
{
    return eng_main_program ? eng_main_program->GetWindow() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// The screen

void NetworkControl::StartingCB(NetworkScreenLink* controller)
{
    if (!controller)
    {
        DebugAssert(false, ENG_FN, "No cc");
        return;
    }
    // Stored before anything else, because the button and chat lookups below go through it.
    networkCC = controller;
    UpdateInterfaceVariables();
    RequestLogin();
    UpdateLobbyTitle();
    // A tablet has no taskbar to wake the program from.
    if (EngWhichDeviceGetKind() != 0)
        for (const char* id : {"Sleep", "SleepInfo"})
            if (MWinButton* button = networkCC->GetButton(id)) button->Deactivate();
    if (MWinButton* report = networkCC->GetButton("ReportPlayer")) report->Hide();
    if (lobbyInterface) lobbyInterface->UpdateButtons(1, 0);
    // The chat gets its panel, entry and send button from this screen, so it has to be told again
    // each time the screen starts.
    if (chat)
        chat->SetButtons(networkCC->GetChatPanel(), networkCC->GetButton("ChatEntry"),
                         networkCC->GetButton("ChatSend"));
    UpdateLobbyScreenState();
}

// Tries the screen's own buttons first, then the lobby's, and leaves the rest to the chat. True
// means the press was dealt with, even if a popup in the way meant that nothing was shown.
bool NetworkControl::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return false;
    const bool popupFree = mwin && mwin->IsOn() && !mwin->IsPopupOn();
    if (networkCC && networkCC->IsBackButton(button))
    {
        BackCB();
        return true;
    }
    if (networkCC && networkCC->IsHelpButton(button))
    {
        AskNetworkHelp();
        return true;
    }
    if (Is(button, "Sleep"))
    {
        SleepButtonCB();
        return true;
    }
    if (Is(button, "SleepInfo"))
    {
        if (mwin && mwin->AreScreensOn() && !mwin->IsPopupOn()) mwin->PopupMessage(k_sleep_info);
        return true;
    }
    if (Is(button, "ReportPlayer"))
    {
        ReportPlayerButtonCB();
        return true;
    }
    if (Is(button, "PlayersInfo") || Is(button, "ChatInfo"))
    {
        if (popupFree) mwin->PopupMessage(Is(button, "ChatInfo") ? k_chat_info : k_players_info);
        return true;
    }
    // Without a lobby interface these IDs are not handled here and go on to the chat like any
    // unknown button.
    if (lobbyInterface)
    {
        if (Is(button, "Games"))
        {
            lobbyInterface->UpdateButtons(0, 0);
            return true;
        }
        // Pairs button IDs with lobby methods; another button of this kind needs just a row here,
        // provided its handler takes no arguments.
        static const struct
        {
            const char* id;
            void (MpSystemInterface::*handler)();
        } k_game_buttons[] = {{"JoinGame", &MpSystemInterface::JoinGameCB},
                              {"CreateGame", &MpSystemInterface::CreateGameCB},
                              {"GameInvite", &MpSystemInterface::InvitePlayersCB},
                              {"GameStart", &MpSystemInterface::StartGameCB},
                              {"GameEnd", &MpSystemInterface::EndGameCB}};
        for (const auto& game_button : k_game_buttons)
            if (Is(button, game_button.id))
            {
                (lobbyInterface->*game_button.handler)();
                return true;
            }
    }
    return chat && chat->ButtonPressed(button, info);
}

// Called repeatedly to run the news lines on the Info button. infoIndex picks the line, infoShown
// tells whether its text has been put on the button, and infoTimer is its place in the fade cycle.
void NetworkControl::TickInfoMessages()
{
    if (infoMessages.empty() || !networkCC) return;
    MWinButton* infoButton = networkCC->GetButton("Info");
    if (!infoButton) return;
    const bool cycles = infoMessages.size() >= 2;
    // The list may have changed since the last tick, so an index outside it starts again at the
    // first line.
    if (infoIndex < 0 || infoIndex >= (int)infoMessages.size()) infoIndex = 0;
    if (!infoShown)
    {
        infoButton->SetBackTexButToTexBut("Black2");
        infoButton->SetAlpha(0.6f);
        infoButton->SetTextAlpha(cycles ? 1.0f : 0.0f);
        infoButton->SetText(infoMessages[(size_t)infoIndex].c_str());
        infoShown = 1;
    }
    // A lone line has no successor, so its timer does not run and the list is not cleared.
    if (!cycles) return;
    infoTimer += eng_frame_time * k_info_speed;
    // Stays zero before the fade-in starts and once the line's time is up. At 1.75 units the
    // fade-in gives (1.75 - 1.5) * 2 = 0.5, which the factor below turns into a text alpha of 0.3.
    float alpha = 0.0f;
    if (infoTimer >= k_info_fade_in && infoTimer < k_info_full)
        alpha = (infoTimer - k_info_fade_in) * 2.0f;
    else if (infoTimer >= k_info_full && infoTimer < k_info_fade_out)
        alpha = 1.0f;
    else if (infoTimer >= k_info_fade_out && infoTimer < k_info_next)
        alpha = (k_info_next - infoTimer) * 0.5f;
    infoButton->SetTextAlpha(alpha * 0.6f);
    if (infoTimer < k_info_next) return;
    // Each line is shown once. With two lines the index goes from 0 to 1 and then to 2, which is
    // past the end, so the list is emptied and later ticks return at the top.
    infoIndex++;
    if (infoIndex >= (int)infoMessages.size())
    {
        // The last line went: the Info button is the lobby's prompt again.
        infoIndex = 0;
        infoMessages.clear();
        infoButton->SetText("");
        infoButton->SetAlpha(0.7f);
        infoButton->SetTextAlpha(0.8f);
        if (lobbyInterface)
        {
            // Hands the button back to the lobby interface, then has it refresh its buttons.
            lobbyInterface->GetSettings()->controls[MPSI_CONTROL_INFO] = infoButton;
            lobbyInterface->UpdateButtons(0, 0);
        }
    }
    // Makes the next tick put the new line on the button, with its cycle starting from zero.
    infoShown = 0;
    infoTimer = 0;
}

// Asks before going online, because a yes logs the player out and leaves the Network screen.
void NetworkControl::AskNetworkHelp()
{
    if (!mwin || !mwin->IsOn() || mwin->IsPopupOn()) return;
    const char* site = MpSystemGetWebSite();
    if (!site || !site[0])
    {
        // The help page lives on the maker's web site.
        DebugNote("NC> No web site set (CRIBBAGE_WEB_SITE): the network help page is not offered.");
        return;
    }
    mwin->PopupOkCancel(nullptr, "Go online to the network help page?", AfterHelpPopupCB_Static, this);
}

void NetworkControl::AfterHelpPopupCB_Static(MWin*, char result, void* context)
{
    if (context) ((NetworkControl*)context)->AfterHelpPopupCB(result);
}

void NetworkControl::AfterHelpPopupCB(char result)
{
    if (result == 0) return;
    RequestLogout();
    LeaveNetworkScreen(1);
    const NetworkControlHooks& hooks = NetworkControlGetHooks();
    // A name or version supplied through the hooks comes before the game's own name and the login
    // version.
    const char* name = hooks.gameName ? hooks.gameName() : (game ? NetworkView(game)->GetName() : "");
    const float version = hooks.gameVersion ? hooks.gameVersion() : MP_LOGIN_PROGRAM_VERSION;
    const char platform = hooks.platformLetter ? hooks.platformLetter() : 'W';
    EngUInt8 sessionType = 0;
    // Shifted by one so that 0 can mean that no details were available: session type 0 is sent as
    // 1.
    const int gameType =
        mp && mp->GetDetails(&sessionType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
            ? sessionType + 1
            : 0;
    char path[128];
    // The version goes as a whole number of thousandths, so 1.25 becomes 1250. Adding 0.5 rounds
    // to the nearest, since a float product such as 1099.9999 would otherwise be cut to 1099.
    snprintf(path, sizeof(path), k_help_page, name ? name : "", (int)(version * 1000.0f + 0.5f), platform, gameType);
    const char* site = MpSystemGetWebSite();
    char address[512];
    snprintf(address, sizeof(address), "%s%s", site ? site : "", path);
    DebugNote("NC> Help page: %s", address);
    VariousGoOnline(mwin, nullptr, address, 0, 0, 1, 0);
}

// ---------------------------------------------------------------------------
// Sleep mode

void NetworkControl::SleepButtonCB()
{
    // Checks what the player must be told about before sleeping; GoToSleep then checks the state
    // of the program and window.
    if (!mwin || !mwin->AreScreensOn() || mwin->IsPopupOn()) return;
    MpSystem* client = GetMpSystem();
    if (!thread || !client || !client->IsUserLoggedIn())
    {
        mwin->PopupMessage("You must be logged in to use this feature.");
        return;
    }
    // More than one player in the current game counts as setting one up, even when the client is
    // neither hosting nor joining.
    if (client->IsLobbyHosting() || client->IsLobbyJoining() || client->GetCurrentGameCopy().numPlayers > 1)
    {
        mwin->PopupMessage("You can not sleep while setting up a game.");
        return;
    }
    // A join or an invitation waits for the player's answer.
    if (client->IsLobbyRequestPending() || (lobbyInterface && lobbyInterface->IsRequestBoxShown())) return;
    mwin->PopupShowForTime("Sleeping", "Going to sleep...\n\nPress the program's icon on the taskbar to wake it.", 5.0,
                           1);
    // Both frames are drawn by hand because the popup is turned off again within this same call
    // and would otherwise never be seen.
    mwin->PopupNoButtons(nullptr, "Asleep");
    EngMiscRenderFrameNow(1, 0);
    EngMiscRenderFrameNow(1, 0);
    mwin->PopupTurnOff();
    if (!GoToSleep()) mwin->PopupMessage("Error trying to sleep.");
}

// Puts the program to sleep, from the Sleep button or after the player has minimized the window.
// All the refusals come before the first change, so a false return leaves nothing to undo.
bool NetworkControl::GoToSleep()
{
    if (sleepTransition) return false;
    if (asleep)
    {
        DebugError(ENG_FN, "Already asleep");
        return false;
    }
    if (!GetMpSystem())
    {
        DebugError(ENG_FN, "Not logged in");
        return false;
    }
    EngWindow* window = MainWindow();
    if (!window)
    {
        DebugError(ENG_FN, "No main window");
        return false;
    }
    if (!eng_main_program)
    {
        DebugError(ENG_FN, "No program");
        return false;
    }
    // There is one slot for this callback; taking it over would cut off whoever set it.
    if (eng_main_program->m_minimised_cb)
    {
        DebugError(ENG_FN, "Minimized callback already set");
        return false;
    }
    // Has to be set before the window is touched: HandleWindowWasMinimized ignores changes while
    // it is on, so the minimizing below is not taken for the player's.
    sleepTransition = 1;
    eng_main_program->m_minimised_cb = MinimizedTickAndRenderCB_Static;
    eng_main_program->m_minimised_cb_context = this;
    DebugNote("NC> Going to sleep.");
    // Remembers whether full screen was left here, so that DoWakeUp goes back to it just in that
    // case.
    leftFullScreen = 0;
    if (!eng_screen_windowed)
    {
        window->ToggleFullscreenMode();
        leftFullScreen = 1;
    }
    // Already minimized when the player did it, which is what led here from
    // HandleWindowWasMinimized.
    if (!window->IsMinimised()) window->Minimize(1);
    if (thread) thread->SetTickInterval(NC_THREAD_TICK_ASLEEP);
    if (MpSystem* client = GetMpSystem()) client->SetAsleep(true);
    // Drops a wake request left from before, which would otherwise end this sleep on its first
    // tick.
    wakeRequested = 0;
    wakeWindowRestored = 0;
    sleepTransition = 0;
    asleep = 1;
    return true;
}

void NetworkControl::MinimizedTickAndRenderCB_Static(char tick, char render, void* context)
{
    if (context) ((NetworkControl*)context)->MinimizedTickAndRenderCB(tick, render);
}

// Installed as the program's minimized callback by GoToSleep. The render flag is ignored, since
// there is nothing to draw while asleep.
void NetworkControl::MinimizedTickAndRenderCB(char tick, char)
{
    if (tick) DoSleepingTick();
}

// One round of the sleeping program: take the thread's events, then either rest and keep lobby and
// chat going, or wake up.
bool NetworkControl::DoSleepingTick()
{
    if (!asleep)
    {
        DebugError(ENG_FN, "Not sleeping");
        return false;
    }
    // The thread's hand-offs (a wake among them) wait in the queue.
    TakeEvents();
    if (!wakeRequested)
    {
        // Gives the processor away between rounds; lobby and chat still tick, so that invitations
        // and messages are not left lying.
        EngMiscSleep(NC_SLEEPING_TICK);
        if (lobbyInterface) lobbyInterface->Tick();
        if (chat) chat->Tick();
        return true;
    }
    // Without the lock the request stays set, so the wake is tried again on the next round.
    if (!LockMutex()) return true;
    wakeRequested = 0;
    DoWakeUp();
    UnlockMutex();
    return true;
}

// Does not wake anything itself: it posts an event, and DoSleepingTick does the waking later.
// windowRestored tells that the player has already brought the window back.
bool NetworkControl::RequestWakeUp(char windowRestored)
{
    if (!asleep) return false;
    DebugNote("NC> Going to wake up.");
    Post({EVENT_WAKE, windowRestored, {}, {}});
    return true;
}

// Undoes GoToSleep step by step: callback, thread interval, window, full screen, and the client's
// sleeping state.
bool NetworkControl::DoWakeUp()
{
    if (sleepTransition) return false;
    if (!asleep)
    {
        DebugError(ENG_FN, "Not asleep");
        return false;
    }
    DebugNote("NC> Waking up.");
    // Keeps the window changes below from coming back through HandleWindowWasMinimized as a new
    // request.
    sleepTransition = 1;
    // Clears the callback just when it is still this object's own, so one installed by somebody
    // else survives.
    if (eng_main_program && eng_main_program->m_minimised_cb == MinimizedTickAndRenderCB_Static &&
        eng_main_program->m_minimised_cb_context == this)
    {
        eng_main_program->m_minimised_cb = nullptr;
        eng_main_program->m_minimised_cb_context = nullptr;
    }
    if (thread) thread->SetTickInterval(NC_THREAD_TICK);
    EngWindow* window = MainWindow();
    // A window the player restored is not restored a second time.
    if (!wakeWindowRestored && window && window->IsMinimised()) window->Minimize(0);
    // Comes after the window is restored, the reverse of the order used when going to sleep.
    if (leftFullScreen && window) window->ToggleFullscreenMode();
    leftFullScreen = 0;
    if (MpSystem* client = GetMpSystem()) client->SetAsleep(false);
    wakeWindowRestored = 0;
    sleepTransition = 0;
    asleep = 0;
    return true;
}

// Follows what the player does to the window: restoring it asks for a wake-up, minimizing it
// starts sleep mode. Changes made by GoToSleep and DoWakeUp themselves are filtered out by
// sleepTransition.
void NetworkControl::HandleWindowWasMinimized(char minimised)
{
    DebugNote("NetworkControl::HandleWindowWasMinimized: %d (%d)", (int)minimised, (int)asleep);
    if (sleepTransition) return;
    if (GetMpSystem())
    {
        if (!minimised)
            RequestWakeUp(1);
        else if (!asleep)
            GoToSleep();
    }
    else if (IsAsleep())
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Warning: No MPS and asleep");
}

// More than a query: when the program sleeps but the user is no longer logged in, it posts a
// wake-up and answers false. The asleep field stays set until DoWakeUp has run, so the two can
// disagree for a while.
bool NetworkControl::IsAsleep()
{
    if (!asleep) return false;
    if (thread && thread->IsUserLoggedIn()) return true;
    DebugNoteTyped(DEBUG_NOTE_TYPE_2, "Warning: Waking up as not logged in.");
    Post({EVENT_WAKE, 0, {}, {}});
    return false;
}

void NetworkControl::LogoutForComputerSleep()
{
    RequestLogout();
    // Set before the ticks below, so that it already holds while they deal with the logout.
    keepAfterLogout = 1;
    // Twice, so that the logout is made before the computer sleeps.
    Tick();
    Tick();
    // With no thread the flag is taken back at once, so it does not linger into a later logout.
    if (!thread) keepAfterLogout = 0;
}
