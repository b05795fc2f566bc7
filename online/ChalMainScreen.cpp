// The challenges screen: the server's time, the period chosen, its standings,
// and the ways to play today's challenge or to watch a player's games.
#include <cstdio>
#include <cstring>

#include "Account.h"
#include "ChalScreens.h"
#include "EngDebug.h"
#include "EngProgram.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinButtonStates.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "OnlineRegistry.h"
#include "UserClass.h"

namespace
{
// Supplies the trailing layout values shared by the plain rows. The title and the server time need
// their own and are written out in full.
#define CHMN_ROW(member, id, kind, texbut, caption, x, y, w, h)                                                        \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, 0, nullptr    \
    }

// clang-format off
const _ScreenRow k_rows[] = {
    CHMN_ROW(CHMN_FRAME1, "Frame1", MWIN_BUTTON_PUSH, "Back1", "", 60, 5, 520, 470),
    {CHMN_TITLE, "Title", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "CHALLENGES", 65, 10, 160, 25, "Main", 1, 1, 1, 0.75f,
     1.3f, 1.42f, 0, 0, 0, 0, 0, 0, 0, nullptr},
    {CHMN_SERVER_TIME, "ServerTime", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Server Time:  Updating...", 305, 10, 270,
     15, "Main", 1, 1, 1, 0.7f, 0.9f, 0.95f, 2, 1, 1, 1, 1, 0.695f, 0, nullptr},
    CHMN_ROW(CHMN_RANGE_TYPE, "RangeType", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 70, 40, 500, 30),
    CHMN_ROW(CHMN_RANGE_NUM, "RangeNum", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 70, 75, 500, 30),
    CHMN_ROW(CHMN_WHAT, "What", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 70, 110, 500, 30),
    CHMN_ROW(CHMN_GAMES, "Games", MWIN_BUTTON_TAB_PANEL, "Black", "", 70, 150, 500, 275),
    CHMN_ROW(CHMN_PLAY, "Play", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Play", 70, 435, 140, 30),
    CHMN_ROW(CHMN_VIEW_GAMES, "ViewGames", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "View Games", 310, 435, 100, 30),
    CHMN_ROW(CHMN_INFO, "Info", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Info", 510, 435, 60, 30),
    CHMN_ROW(CHMN_DONE, "Done", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Done", 590, 445, 45, 30),
};
// clang-format on
#undef CHMN_ROW

const _ScreenTable k_normal = {0, 0, 640, 480, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0]))};
const _ScreenDef k_def = {"ChalMain",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_NONE",
                          "",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          CHMN_NUM_MEMBERS};

// The chooser is tied directly to RangeType, so the order here has to follow the values of the
// CHALLENGE_RANGE constants. RangeTypeCB relies on this too when it selects entry 0 for the daily
// range.
const char* k_range_types[] = {"Daily", "Weekly", "Monthly"};
// The current period comes first in both lists: GetRequestDate takes index 1 as the previous one,
// and UpdateButtons allows Play at index 0.
const char* k_weeks[] = {"This Week", "Last Week"};
const char* k_months[] = {"This Month", "Last Month"};
const char* k_what[] = {"Standings", "Games"};
// The order has to match the column cases of GetStandingsCellText, and the size the column count
// given in UpdateStandings.
const char* const k_headings[6] = {"Pos", "Name", "Played", "Won", "Points Diff.", "Score"};

const char* MonthShortName(int month)
{
    // Months count from 1. A month outside 1 to 12, or one without a string, gives an empty text
    // instead of null, so the result can go straight to a %s.
    const char* name = month >= 1 && month <= 12 ? EngLanguagesGetString("Misc_MonthsShortList", month) : nullptr;
    return name ? name : "";
}

} // namespace

ChalMainCollectionController::ChalMainCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* ChalMainCollectionController::GetDef()
{
    return &k_def;
}

char ChalMainCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    SetScreensVar(screens);
    return screens->AddScreen(id, this);
}

// ---------------------------------------------------------------- start and tick

void ChalMainCC::StartingCB(void*)
{
    m_challenges_p = ChalScreensGetChallenges(m_game);
    DebugAssert(m_challenges_p != nullptr, ENG_FN, "No m_challenges_p");
    m_challenges_info_p = m_challenges_p ? m_challenges_p->GetChoices() : nullptr;
    DebugAssert(m_challenges_info_p != nullptr, ENG_FN, "No m_challenges_info_p");
    // Makes the first refresh due at once. That first TickCB fetches the time, fills the period
    // chooser and loads the standings, none of which is done here.
    m_next_time_update = (double)eng_main_time;
    if (MWinButton* done = GetButton(CHMN_DONE)) done->SetEscapeButtonForParentWindow();
    if (!m_challenges_info_p) return;
    if (MWinButton* range_type = GetButton(CHMN_RANGE_TYPE))
    {
        range_type->ChoiceSetStrings(3, k_range_types);
        // The chooser works directly on the field through a char pointer, so the field has to stay
        // one byte wide. The choice lives in the Challenges data rather than in this screen.
        range_type->ChoiceRegisterCharVariable((char*)&m_challenges_info_p->RangeType, MWIN_NOTIFY_NEVER);
    }
    if (MWinButton* what = GetButton(CHMN_WHAT))
    {
        what->ChoiceSetStrings(2, k_what);
        what->ChoiceRegisterCharVariable((char*)&m_challenges_info_p->What, MWIN_NOTIFY_NEVER);
    }
    UpdateButtons();
}

void ChalMainCC::TickCB()
{
    const double now = (double)eng_main_time;
    // TickCB does its work only when the refresh time has come; other ticks end here.
    if (!EngDue(m_next_time_update)) return;
    MWinButton* server_time = GetButton(CHMN_SERVER_TIME);
    if (m_challenges_p && server_time)
    {
        // The time is updated before it is read, because RangeTypeCB below also takes today's date
        // from it.
        m_challenges_p->UpdateServerTime();
        const _EngMiscDateAndTime& time = m_challenges_p->GetServerTime();
        char text[64];
        snprintf(text, sizeof(text), "Server Time:  %s %d - %02d:%02d.", MonthShortName(time.date.month),
                 (int)time.date.day, (int)time.hour, (int)time.minute);
        server_time->SetText(text);
        // Running the whole range step at each refresh moves the day labels on when the server's
        // date changes, and asks for the standings again.
        RangeTypeCB();
    }
    // Counted from the present time and not from the missed due time, so a long delay does not
    // cause a series of refreshes to catch up. It is also moved on when there was nothing to
    // update.
    m_next_time_update = now + CHMN_REFRESH_SECONDS;
}

char ChalMainCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(CHMN_DONE))
    {
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    // Pairs each button with a handler that takes no arguments. A new period within the same range
    // needs only the standings, so it skips RangeTypeCB. A click in the table leads to
    // UpdateButtons, because the selected row decides whether View Games is active.
    const struct
    {
        int member;
        void (ChalMainCC::*handler)();
    } routes[] = {{CHMN_RANGE_TYPE, &ChalMainCC::RangeTypeCB},
                  {CHMN_RANGE_NUM, &ChalMainCC::UpdateStandings},
                  {CHMN_GAMES, &ChalMainCC::UpdateButtons},
                  {CHMN_INFO, &ChalMainCC::InfoCB},
                  {CHMN_PLAY, &ChalMainCC::PlayCB},
                  {CHMN_VIEW_GAMES, &ChalMainCC::ViewGamesCB}};
    for (const auto& route : routes)
        if (button == GetButton(route.member))
        {
            (this->*route.handler)();
            return 1;
        }
    return 0;
}

// ---------------------------------------------------------------- the period and its standings

const char* ChalMainCC::DayLabelCB(int entry, MWinButton*, void* context)
{
    // Passes the chooser's request on to the screen, which RangeTypeCB registers as the context.
    const ChalMainCC* screen = static_cast<const ChalMainCC*>(context);
    return screen ? screen->GetDayLabel(entry) : nullptr;
}

// Rebuilds the list of days from the server's date, ties the period chooser to the index of the
// current range and then loads the standings. It runs both on a click on the range and at each
// refresh.
void ChalMainCC::RangeTypeCB()
{
    _ChallengeChoices* choices = m_challenges_info_p;
    if (!choices) return;
    const _EngMiscDate today = m_challenges_p ? m_challenges_p->GetServerTime().date : _EngMiscDate{};
    for (int i = 0; i < CHMN_NUM_DAYS; i++)
    {
        // Each entry starts from today and goes back as many days as its index. With today 1 March
        // in a common year, entry 0 is 1 March, entry 1 is 28 February and entry 2 is 27 February.
        m_day_dates[i] = today;
        for (int step = 0; step < i; step++)
            EngMiscGetPreviousDay(&m_day_dates[i]);
        snprintf(m_day_labels[i], sizeof(m_day_labels[i]), "%s %d", MonthShortName(m_day_dates[i].month),
                 (int)m_day_dates[i].day);
    }
    // The index is corrected before the chooser is tied to it, since it also selects an element of
    // m_day_dates.
    if (choices->DailyIndex >= CHMN_NUM_DAYS) choices->DailyIndex = 0;
    MWinButton* range_num = GetButton(CHMN_RANGE_NUM);
    // One chooser serves the three ranges, but each range has its own index. Going from daily to
    // weekly and back therefore returns to the day chosen before.
    switch (choices->RangeType)
    {
    case CHALLENGE_RANGE_DAILY:
        if (range_num)
        {
            range_num->ChoiceSetStringsCallback(CHMN_NUM_DAYS, DayLabelCB, this);
            range_num->ChoiceRegisterCharVariable((char*)&choices->DailyIndex, MWIN_NOTIFY_NEVER);
        }
        break;
    case CHALLENGE_RANGE_WEEKLY:
        if (range_num)
        {
            range_num->ChoiceSetStrings(2, k_weeks);
            range_num->ChoiceRegisterCharVariable((char*)&choices->WeeklyIndex, MWIN_NOTIFY_NEVER);
        }
        break;
    case CHALLENGE_RANGE_MONTHLY:
        if (range_num)
        {
            range_num->ChoiceSetStrings(2, k_months);
            range_num->ChoiceRegisterCharVariable((char*)&choices->MonthlyIndex, MWIN_NOTIFY_NEVER);
        }
        break;
    default:
        DebugError(ENG_FN, "Invalid range type [%d].", (int)choices->RangeType);
        // Correcting the stored value lets the next call take the daily case; the standings are
        // not requested this time.
        choices->RangeType = CHALLENGE_RANGE_DAILY;
        // The chooser shows the day range; the rest waits for the next refresh.
        if (MWinButton* range_type = GetButton(CHMN_RANGE_TYPE)) range_type->ChoiceSetSel(0, MWIN_NOTIFY_NEVER);
        return;
    }
    UpdateStandings();
}

void ChalMainCC::GetRequestDate(_EngMiscDate* date) const
{
    // Turns the chosen period into one date that lies within it. It starts from m_day_dates[0], so
    // RangeTypeCB has to have filled the dates first. Without choices the result is simply that
    // first date.
    if (!date) return;
    const _ChallengeChoices* choices = m_challenges_info_p;
    *date = m_day_dates[0];
    if (!choices) return;
    switch (choices->RangeType)
    {
    case CHALLENGE_RANGE_DAILY:
        *date = m_day_dates[choices->DailyIndex < CHMN_NUM_DAYS ? choices->DailyIndex : 0];
        break;
    case CHALLENGE_RANGE_WEEKLY:
        // A day of the week chosen: last week's is seven days back.
        if (choices->WeeklyIndex == 1)
            for (int step = 0; step < 7; step++)
                EngMiscGetPreviousDay(date);
        break;
    case CHALLENGE_RANGE_MONTHLY:
        // Last month's last day.
        if (choices->MonthlyIndex == 1)
        {
            // The starting month is copied, because the date changes in the loop. From 15 March,
            // fifteen steps back reach the end of February, where the month differs and the loop
            // stops.
            const EngInt8 month = date->month;
            while (date->month == month)
                EngMiscGetPreviousDay(date);
        }
        break;
    default:
        break;
    }
}

void ChalMainCC::UpdateStandings()
{
    if (!m_challenges_p || !m_challenges_info_p) return;
    _EngMiscDate date;
    GetRequestDate(&date);
    // The request comes before the table is set up, as the number of rows is read from the list
    // afterwards.
    m_challenges_p->GetStandingsFromServer((_ChallengeRange)m_challenges_info_p->RangeType, &date);
    if (MWinTabPanel* panel = GetTabPanel(CHMN_GAMES))
    {
        panel->SetContext(this);
        panel->SetPreferencesValues(1, 1, 0, 1, 0, 0, 0.0f);
        panel->SetEntryCallback(m_challenges_p->GetNumStandings(), 6, -1, GetStandingsCellText);
    }
    // Setting up the table can affect the selection that View Games depends on, so the buttons are
    // checked again at the end.
    UpdateButtons();
}

void ChalMainCC::UpdateButtons()
{
    MWinTabPanel* panel = GetTabPanel(CHMN_GAMES);
    // View Games needs a selected row, since ViewGamesCB passes that row on as the standing to
    // show.
    MWinButtonSetActive(GetButton(CHMN_VIEW_GAMES), panel && panel->GetNumSelectedRows() > 0);
    const _ChallengeChoices* choices = m_challenges_info_p;
    // Play is active only for the current period: today, this week or this month, each of which
    // has index 0. Without choices the index stays at -1, which keeps the button inactive.
    int index = -1;
    if (choices)
        index = choices->RangeType == CHALLENGE_RANGE_DAILY    ? choices->DailyIndex
                : choices->RangeType == CHALLENGE_RANGE_WEEKLY ? choices->WeeklyIndex
                                                               : choices->MonthlyIndex;
    MWinButtonSetActive(GetButton(CHMN_PLAY), index == 0);
}

// Supplies one cell of the standings, with a row below zero for the headings. The row is used
// directly as the standing's index. The text is kept in m_cell_text and is overwritten by the next
// cell.
const char* ChalMainCC::GetStandingsCellText(int row, int column, MWinTabPanel* panel)
{
    ChalMainCC* screen = panel ? static_cast<ChalMainCC*>(panel->GetContext(1)) : nullptr;
    if (!screen) return "?";
    if (row < 0) return column >= 0 && column < 6 ? k_headings[column] : "?";
    Challenges* challenges = screen->m_challenges_p;
    const _ChallengeStanding* s =
        challenges && row < challenges->GetNumStandings() ? challenges->GetStanding(row) : nullptr;
    if (!s) return "?";
    char* text = screen->m_cell_text;
    const size_t size = sizeof(screen->m_cell_text);
    switch (column)
    {
    case 0:
        // Places count from 0 in the data, so a standing with place 0 is shown as "1.".
        snprintf(text, size, "%d.", (int)s->Place + 1);
        break;
    case 1:
        snprintf(text, size, "%s", s->Name);
        break;
    case 2:
        snprintf(text, size, "%d", (int)s->Played);
        break;
    case 3:
        snprintf(text, size, "%d", (int)s->Won);
        break;
    case 4:
        snprintf(text, size, "%d", (int)s->PointsDifference);
        break;
    case 5:
        snprintf(text, size, "%d", (int)s->Score);
        break;
    default:
        return "?";
    }
    return text;
}

// ---------------------------------------------------------------- play, games, information

void ChalMainCC::PlayCB()
{
    // A new game is started only for a user whose account is set up. Any missing link on the way
    // to the account, be it the game, the user or the account, leads to the login popup as well.
    UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr;
    Account* account = user ? user->GetAccount(1) : nullptr;
    if (!account || !account->IsSetup())
    {
        if (!m_mwinp) return;
        m_mwinp->PopupSetButtonTexts("Login", "Cancel");
        // The callback is a lambda without captures, so the screen travels as the separate last
        // argument and is cast back inside. The screen therefore has to exist until the popup is
        // answered.
        m_mwinp->PopupOkCancel(
            nullptr, "You need to be logged in to your Brindlewood Network Account first.",
            [](MWin*, char result, void* screen) { static_cast<ChalMainCC*>(screen)->AfterPlayPopupCB(result); }, this);
        return;
    }
    if (!m_challenges_p || !m_challenges_info_p)
    {
        DebugError(ENG_FN, "No m_challenges_p");
        return;
    }
    // The game number stays: every Play on one day deals the same game.
    const EngUInt32 seed = m_challenges_p->GetSeed(m_challenges_info_p->GameNumber);
    ChalScreensStartNewGame(m_game, seed);
}

void ChalMainCC::AfterPlayPopupCB(char result)
{
    if (result == 1) DebugError(ENG_FN, "UPDATE");
}

void ChalMainCC::ViewGamesCB()
{
    if (!m_challenges_p || !m_challenges_info_p) return;
    MWinTabPanel* panel = GetTabPanel(CHMN_GAMES);
    // Table rows and standings share the same numbering, so the selected row can serve as the
    // standing's number. With no panel the row is -1 and is refused below.
    const int row = panel ? panel->GetFirstSelectedRow() : -1;
    if (row < 0 || row >= m_challenges_p->GetNumStandings())
    {
        DebugError(ENG_FN, "Invalid standing num %d.", row);
        return;
    }
    _EngMiscDate date;
    // The same method supplied the date for the standings, so the player's games are requested for
    // the period that the table shows.
    GetRequestDate(&date);
    // The listing is handed over before the screen is opened, because the games screen reads it as
    // it starts. SetListing copies the date, so the local variable may go out of scope afterwards.
    if (m_games_cc) m_games_cc->SetListing((_ChallengeRange)m_challenges_info_p->RangeType, &date, row);
    if (m_screens) m_screens->GotoScreen(CHAL_SCREEN_GAMES, nullptr);
}

void ChalMainCC::InfoCB()
{
    ChalScreensShowInfo(m_mwinp, "Challenges test your Cribbage skills against other real players by getting you to "
                                 "play the exact same set of games against the computer as other players across the "
                                 "world.");
}
