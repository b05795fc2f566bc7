/*
 * Defines the layouts of four tournament screens and the code behind them: the list, the view, the
 * creation form and the league setup. Creating a tournament runs from the list through the form to
 * the league setup; the form's fields write straight into the record from Tours::GetNewTour, and
 * the league setup completes that record and hands it to CreateNewTour. On opening, a screen
 * fetches what it needs from the game and connects its controls, and ButtonsCallback then turns
 * presses into actions. TourScreens owns the four controllers and registers them with the
 * MWinScreens it is given.
 */
#include "MWinButtonStates.h"
#include "TourScreens.h"

#include <cstdio>
#include <cstring>

#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngMisc.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "OnlineRegistry.h"
#include "Tours.h"
#include "UserClass.h"

namespace
{
// A row spells out what differs between controls, and the macro fixes the remaining fields. The
// spacing of the labels can be checked from the numbers: the form's name label starts at 130 and
// is 92 wide, so it ends at 222, 8 before its field at 230; the league's labels end at 70 + 272 =
// 342, 8 before 350.
#define TOUR_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy, align)                                         \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0, nullptr \
    }
// Alignment: 0 left, 1 centred, 2 right. A right-aligned label stops 8 short
// of its field, so its colon does not touch the field's frame.
// clang-format off
const _ScreenRow k_tours_rows[] = {
    TOUR_ROW(TOURS_TITLE, "Title", MWIN_BUTTON_STATIC, "Title", "Tournaments", 0, 0, 640, 35, 1, 1.2f, 0),
    TOUR_ROW(TOURS_BOTTOM, "Bottom", MWIN_BUTTON_STATIC, "Title", "", 0, 450, 640, 30, 1, 1.2f, 0),
    TOUR_ROW(TOURS_GAMES_BG, "GamesBg", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_NONE", "Existing Tournaments", 50, 75, 540, 280,
             1, 1.2f, 0),
    TOUR_ROW(TOURS_EXISTING, "Existing", MWIN_BUTTON_TAB_PANEL, "Back1", "", 60, 115, 520, 190, 1, 1.2f, 1),
    TOUR_ROW(TOURS_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 575, 5, 60, 23, 1, 1.2f, 1),
    TOUR_ROW(TOURS_LOGGED_IN_TEXT, "LoggedInText", MWIN_BUTTON_STATIC, "MWIN_TEXBUT_NONE", "Not Logged In", 70, 455,
             248, 20, 0.9f, 1.0f, 0),
    TOUR_ROW(TOURS_LOGIN, "Login", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Login", 5, 455, 60, 20, 0.9f, 1.2f, 1),
    TOUR_ROW(TOURS_CREATE, "Create", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create New Tournament", 240, 375, 160,
             30, 0.9f, 1.2f, 1),
    TOUR_ROW(TOURS_VIEW, "View", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "View", 500, 315, 80, 30, 0.9f, 1.2f, 1),
    TOUR_ROW(TOURS_JOIN, "Join", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Join", 280, 315, 80, 30, 0.9f, 1.2f, 1),
};
// clang-format on

// clang-format off
const _ScreenRow k_view_rows[] = {
    TOUR_ROW(TOURVIEW_NAME, "Name", MWIN_BUTTON_PUSH, "Title", "Name", 0, 0, 640, 35, 1, 1.2f, 0),
    TOUR_ROW(TOURVIEW_GAMES_BG, "GamesBg", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_DEFAULT", "Tournament Games", 50, 100, 540,
             280, 0.9f, 1.2f, 0),
    TOUR_ROW(TOURVIEW_EXISTING, "Existing", MWIN_BUTTON_TAB_PANEL, "MWIN_TEXBUT_DEFAULT", "", 60, 135, 520, 230, 1,
             1.2f, 1),
    TOUR_ROW(TOURVIEW_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 578, 5, 60, 23, 1, 1.2f, 1),
};
// clang-format on

// clang-format off
const _ScreenRow k_new_rows[] = {
    TOUR_ROW(TOURNEW_TITLE, "Title", MWIN_BUTTON_PUSH, "Title", "Create Tournament", 0, 0, 640, 35, 1, 1.2f, 0),
    TOUR_ROW(TOURNEW_GAMES_BG, "GamesBg", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_DEFAULT", "Tournament Details", 120, 70, 410,
             330, 1, 1.2f, 0),
    TOUR_ROW(TOURNEW_NAME, "Name", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 230, 120, 280, 30, 1, 1.2f, 0),
    TOUR_ROW(TOURNEW_CREATE, "Create", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Next", 440, 360, 80, 30, 1, 1.2f, 1),
    TOUR_ROW(TOURNEW_NAME_TEXT, "NameText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Name:", 130, 120, 92, 30, 1, 1.2f,
             2),
    TOUR_ROW(TOURNEW_DESC1, "Desc1", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 230, 199, 280, 30, 1, 1.2f, 0),
    TOUR_ROW(TOURNEW_DESC_TEXT, "DescText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Description:", 130, 210, 92, 40, 1,
             1.2f, 2),
    TOUR_ROW(TOURNEW_TYPE, "Type", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 230, 160, 240, 30, 1, 1.2f, 1),
    TOUR_ROW(TOURNEW_TYPE_TEXT, "TypeText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Type:", 130, 160, 92, 30, 1, 1.2f,
             2),
    TOUR_ROW(TOURNEW_ACCESS, "Access", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 230, 270, 240, 30, 1, 1.2f, 1),
    TOUR_ROW(TOURNEW_ACCESS_TEXT, "AccessText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Access:", 130, 270, 92, 30, 1,
             1.2f, 2),
    TOUR_ROW(TOURNEW_PASSWORD, "Password", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 230, 310, 120, 30, 1, 1.2f,
             0),
    TOUR_ROW(TOURNEW_PASSWORD_TEXT, "PasswordText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Password:", 130, 310, 92,
             30, 1, 1.2f, 2),
    TOUR_ROW(TOURNEW_ACCESS_INFO, "AccessInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 480, 270, 30, 30, 1, 1.2f,
             1),
    TOUR_ROW(TOURNEW_TYPE_INFO, "TypeInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 480, 160, 30, 30, 1, 1.2f, 1),
    TOUR_ROW(TOURNEW_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 578, 5, 60, 23, 1, 1.2f, 1),
    TOUR_ROW(TOURNEW_DESC2, "Desc2", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "", 230, 231, 280, 30, 1, 1.2f, 0),
    TOUR_ROW(TOURNEW_PASSWORD_INFO, "PasswordInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 360, 310, 30, 30, 1,
             1.2f, 1),
    TOUR_ROW(TOURNEW_TEST, "Test", MWIN_BUTTON_NONE, "MWIN_TEXBUT_NONE", "", 530, 310, 100, 90, 1, 1.2f, 1),
};
// clang-format on

// clang-format off
const _ScreenRow k_league_rows[] = {
    TOUR_ROW(TOURLSE_TITLE, "Title", MWIN_BUTTON_PUSH, "Title", "Tournament League Setup", 0, 0, 640, 35, 1, 1.2f, 0),
    TOUR_ROW(TOURLSE_GAMES_BG, "GamesBg", MWIN_BUTTON_FRAME, "MWIN_TEXBUT_DEFAULT", "League Details", 60, 125, 520, 230,
             1, 1.2f, 0),
    TOUR_ROW(TOURLSE_CREATE, "Create", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Create", 280, 315, 80, 30, 0.9f, 1.2f,
             1),
    TOUR_ROW(TOURLSE_NUM_PLAYS, "NumPlays", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 350, 175, 180, 30, 1, 1.2f,
             1),
    TOUR_ROW(TOURLSE_NUM_PLAYS_TEXT, "NumPlaysText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
             "Number of times players play each other:", 70, 175, 272, 30, 1, 1.2f, 2),
    TOUR_ROW(TOURLSE_BACK, "Back", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Back", 578, 5, 60, 23, 1, 1.2f, 1),
    TOUR_ROW(TOURLSE_GAMES_LENGTH, "GamesLength", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 350, 215, 180, 30, 1,
             1.2f, 0),
    TOUR_ROW(TOURLSE_GAMES_LENGTH_TEXT, "GamesLengthText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Games Length:", 70,
             215, 272, 30, 1, 1.2f, 2),
    TOUR_ROW(TOURLSE_GAMES_PER_MATCH, "GamesPerMatch", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 350, 255, 180, 30,
             1, 1.2f, 1),
    TOUR_ROW(TOURLSE_GAMES_PER_MATCH_TEXT, "GamesPerMatchText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
             "Games per Match:", 70, 255, 272, 30, 1, 1.2f, 2),
    TOUR_ROW(TOURLSE_NUM_PLAYS_INFO, "NumPlaysInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 540, 175, 30, 30, 1,
             1.2f, 1),
    TOUR_ROW(TOURLSE_GAMES_LENGTH_INFO, "GamesLengthInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 540, 215, 30,
             30, 1, 1.2f, 1),
    TOUR_ROW(TOURLSE_GAMES_PER_MATCH_INFO, "GamesPerMatchInfo", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "?", 540, 255,
             30, 30, 1, 1.2f, 1),
};
// clang-format on
#undef TOUR_ROW

// clang-format off
#define TOUR_TABLE(name, rows) const _ScreenTable name = {0, 0, 640, 480, rows, (int)(sizeof(rows) / sizeof(rows[0]))}
// clang-format on
TOUR_TABLE(k_tours_normal, k_tours_rows);
// The row count comes from sizeof, so the macro must be given the array itself, not a pointer to
// it; adding a row to an array needs no change here.
TOUR_TABLE(k_view_normal, k_view_rows);
TOUR_TABLE(k_new_normal, k_new_rows);
TOUR_TABLE(k_league_normal, k_league_rows);
#undef TOUR_TABLE

// Only the first of the five table slots is filled, with the 640 by 480 layout. The definition
// keeps the address of its table, so the table must last as long as the definition, as the
// constants above do. The member count is passed in and has to keep up with the identifiers used
// in the rows.
#define TOUR_DEF(name, collection, table, members)                                                                     \
    const _ScreenDef name = {collection,                                                                               \
                             "MainWin",                                                                                \
                             0,                                                                                        \
                             "MWIN_TEXBUT_NONE",                                                                       \
                             "MWIN_TEXBUT_NONE",                                                                       \
                             "",                                                                                       \
                             {&table, nullptr, nullptr, nullptr, nullptr},                                             \
                             members}
TOUR_DEF(k_tours_def, "Tours", k_tours_normal, TOURS_NUM_MEMBERS);
TOUR_DEF(k_view_def, "TourView", k_view_normal, TOURVIEW_NUM_MEMBERS);
TOUR_DEF(k_new_def, "TourNew", k_new_normal, TOURNEW_NUM_MEMBERS);
TOUR_DEF(k_league_def, "TourLeagueSetup", k_league_normal, TOURLSE_NUM_MEMBERS);
#undef TOUR_DEF

// The choice control writes the chosen entry into info->access, so the order here must agree with
// the access values: "Restricted" has to stand where TOUR_ACCESS_RESTRICTED says.
const char* const k_access_entries[2] = {"Open", "Restricted"};
// The index is one less than the number shown; the league setup's CreateCB adds the one back.
const char* const k_one_two[2] = {"1", "2"};
// Here the index itself goes into the tournament's settings, so changing the order would change
// what the stored value means.
const char* const k_lengths[2] = {"Short", "Long"};
// These serve twice: as column headings in the list and as row labels in the view. Both callbacks
// check against 4, so a fifth heading needs a change in both.
const char* const k_headings[4] = {"Name", "Type", "Num Players", "Num Games Played"};

// Gives null when the game, the user or the account is missing, so the screens must test the
// result.
Account* CurrentAccount(GameRegistry* game)
{
    UserClass* user = game ? PlayersView(game)->GetUser(1) : nullptr;
    return user ? user->GetAccount(1) : nullptr;
}

// The game's tournaments object; without one the screen cannot work and goes
// back (the game logs that it has none).
Tours* ToursOrLeave(GameRegistry* game, MWinScreens* screens)
{
    // GoBack runs while the calling screen is still starting, so a caller must return at once when
    // it gets null and leave its controls alone.
    Tours* tours = game ? OnlineView(game)->GetTours(1) : nullptr;
    if (!tours && screens) screens->GoBack();
    return tours;
}

void MakeEscape(MWinButton* back)
{
    if (back) back->SetEscapeButtonForParentWindow();
}

const _ColourRGBA* NoColour(int, int, MWinTabPanel*)
{
    return nullptr;
}

// Adapts TourTypeName to the signature that the choice control calls, so the form and the list
// show the same name for a type.
const char* TypeEntry(int entry, MWinButton*, void*)
{
    return TourTypeName(entry);
}

// Missing details count as not signed in. Verified is not asked for, unlike in
// ToursCC::UpdateButtons, which needs both flags before it shows the user name.
bool IsSignedIn(const _AccountDetails* details)
{
    return details && details->Setup;
}
} // namespace

// ---------------------------------------------------------------- layouts

ToursCollectionController::ToursCollectionController()
    : ScreenLayoutController(&k_tours_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
// This must be the same definition that the constructor gives to the base, since member indexes
// such as TOURS_BACK have a meaning only within their own layout.
const _ScreenDef* ToursCollectionController::GetDef()
{
    return &k_tours_def;
}

TourViewCollectionController::TourViewCollectionController()
    : ScreenLayoutController(&k_view_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
const _ScreenDef* TourViewCollectionController::GetDef()
{
    return &k_view_def;
}

TourNewCollectionController::TourNewCollectionController()
    : ScreenLayoutController(&k_new_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
const _ScreenDef* TourNewCollectionController::GetDef()
{
    return &k_new_def;
}

TourLeagueSetupCollectionController::TourLeagueSetupCollectionController()
    : ScreenLayoutController(&k_league_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}
const _ScreenDef* TourLeagueSetupCollectionController::GetDef()
{
    return &k_league_def;
}

// ---------------------------------------------------------------- the list

void ToursCC::StartingCB(void*)
{
    // Looked up again at each start, so the screen does not go on with an account from an earlier
    // visit. A missing one leaves m_details null, at which UpdateButtons and CreateCB stop with a
    // log line.
    m_account = CurrentAccount(m_game);
    DebugAssert(m_account != nullptr, ENG_FN, "%s", "No account");
    m_details = m_account ? m_account->GetDetails() : nullptr;
    DebugAssert(m_details != nullptr, ENG_FN, "%s", "No account options");
    m_tours = ToursOrLeave(m_game, m_screens);
    if (!m_tours) return;
    MakeEscape(GetButton(TOURS_BACK));
    // A popup that is already up is left alone: the code below would put its own note in its place
    // and then turn it off. The list is then not fetched and the buttons are not refreshed by this
    // call.
    if (m_mwinp && m_mwinp->IsPopupOn()) return;
    // This first refresh lets the frames drawn below show the account and the list as Tours holds
    // it now; the second, after the request, takes up the new count.
    UpdateButtons();
    if (m_mwinp)
    {
        // The request blocks: the note is drawn before it runs.
        m_mwinp->PopupNoButtons("", "Getting tournaments...");
        for (int frame = 0; frame < 2; frame++)
            EngMiscRenderFrameNow(1, 0);
    }
    m_tours->GetToursList();
    if (m_mwinp) m_mwinp->PopupTurnOff();
    UpdateButtons();
}

// Runs both before and after the request, so it must bear repeating: it sets the texts, the panel
// and the button states afresh from m_details and the current list. If either pointer is missing
// it changes nothing.
void ToursCC::UpdateButtons()
{
    if (!m_details)
    {
        DebugError(ENG_FN, "No account options.");
        return;
    }
    if (!m_tours)
    {
        DebugError(ENG_FN, "No m_tours_p.");
        return;
    }
    MWinButton* logged_in = GetButton(TOURS_LOGGED_IN_TEXT);
    MWinButton* login = GetButton(TOURS_LOGIN);
    if (logged_in && login)
    {
        if (m_details->Setup && m_details->Verified)
        {
            // The fixed part takes 17 characters, which leaves 46 for the name beside the
            // terminator; a longer name is cut.
            char text[64];
            snprintf(text, sizeof(text), "Network account: %s", m_details->UserName);
            logged_in->SetText(text);
            login->SetText("Settings");
        }
        else
        {
            logged_in->SetText("Not logged in.");
            login->SetText("Login");
        }
    }
    const int count = m_tours->GetList()->GetNumTours();
    if (MWinTabPanel* panel = GetTabPanel(TOURS_EXISTING))
    {
        // GetExistingCellText is static and finds its screen through this context, so the context
        // is set before the callback is registered.
        panel->SetContext(this);
        panel->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.6f, 1, -1);
        panel->SetPreferencesValues(1, 1, 0, 1, 0, 1, 0.0f);
        panel->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.9f, 1, -1);
        // The panel is given only the number of rows and asks for the texts cell by cell, so this
        // call has to be repeated when the list changes.
        panel->SetEntryCallback(count, 4, -1, GetExistingCellText);
        panel->SetEntryColourCallback(NoColour);
        panel->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_LEFT);
        panel->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
        // The first two columns take 40 + 14 = 54 percent, which leaves 46 for the two counts.
        panel->SetColumnWidthPercentage(0, 40);
        // The type is one short word; its room goes to the counts, whose
        // headings would otherwise run past the panel's edge.
        panel->SetColumnWidthPercentage(1, 14);
    }
    // With an empty list there is nothing to view or join, so both buttons are switched off.
    MWinButtonSetActive(GetButton(TOURS_VIEW), count > 0);
    MWinButtonSetActive(GetButton(TOURS_JOIN), count > 0);
}

// The returned texts are not the panel's own: names belong to the tour records, and numbers are
// written into m_cell, which the next count cell overwrites. A number must therefore be used
// before another cell is asked for.
const char* ToursCC::GetExistingCellText(int row, int column, MWinTabPanel* panel)
{
    ToursCC* screen = panel ? static_cast<ToursCC*>(panel->GetContext(1)) : nullptr;
    if (!screen || column < 0 || column >= 4) return nullptr;
    // A negative row asks for the heading. This comes before the tour lookup because the headings
    // are wanted even when the list is empty.
    if (row < 0) return k_headings[column];
    const _TourInfo* tour = screen->m_tours ? screen->m_tours->GetList()->GetTour(row) : nullptr;
    if (!tour) return nullptr;
    switch (column)
    {
    case 0:
        return tour->name;
    case 1:
        return TourTypeName(tour->type);
    case 2:
        snprintf(screen->m_cell, sizeof(screen->m_cell), "%d", tour->num_players);
        return screen->m_cell;
    // Only column 3 gets here, since the range check above has refused anything outside 0 to 3.
    default:
        snprintf(screen->m_cell, sizeof(screen->m_cell), "%d", tour->games_played);
        return screen->m_cell;
    }
}

char ToursCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    // GetButton can give null for a missing control; a null button would compare equal to it and
    // set off that control's action. The result is 1 for a press dealt with here and 0 otherwise.
    if (!button) return 0;
    if (button == GetButton(TOURS_CREATE))
    {
        CreateCB();
        return 1;
    }
    if (button == GetButton(TOURS_BACK))
    {
        TourLeagueSetupCC::BackCB(m_screens);
        return 1;
    }
    return 0;
}

void ToursCC::CreateCB()
{
    // Missing details are an error for the log, while details of an account that is not set up are
    // an ordinary case, and the player is told to log in.
    if (!m_details)
    {
        DebugError(ENG_FN, "No account options.");
        return;
    }
    if (!IsSignedIn(m_details))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage("You need to be logged in to your Brindlewood Network or Forums account first.\n\n"
                                  "Press the \"Login\" button below to login.");
        return;
    }
    if (m_screens) m_screens->GotoScreen(TOUR_NEW_SCREEN_ID, nullptr);
}

// ---------------------------------------------------------------- the view

void TourViewCC::StartingCB(void*)
{
    // Unlike the other three screens, this one does not ask for the Tours object; it works from
    // the account alone and shapes its panel by whether the player is signed in.
    m_account = CurrentAccount(m_game);
    DebugAssert(m_account != nullptr, ENG_FN, "%s", "No account");
    m_details = m_account ? m_account->GetDetails() : nullptr;
    DebugAssert(m_details != nullptr, ENG_FN, "%s", "No account options");
    MakeEscape(GetButton(TOURVIEW_BACK));
    MWinTabPanel* panel = GetTabPanel(TOURVIEW_EXISTING);
    if (!panel) return;
    panel->SetContext(this);
    panel->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.6f, 1, -1);
    if (IsSignedIn(m_details))
    {
        panel->SetPreferencesValues(0, 0, 0, 0, 0, 0, 0.0f);
        panel->SetRenderPreferencesValues(0, 0, 0, 0, 1, -1, -1, 1, 0.9f, 1, -1);
        // Four rows by two columns: the labels from k_headings run down column 0, right-aligned so
        // that they end next to column 1.
        panel->SetEntryCallback(4, 2, -1, FillExistingCB);
        panel->SetEntryColourCallback(GetExistingTextColourCB);
        panel->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_RIGHT);
        panel->SetColumnWidthPercentage(0, 40);
        panel->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
    }
    else
    {
        panel->SetPreferencesValues(0, 0, 0, 0, 0, 0, 0.0f);
        panel->SetRenderPreferencesValues(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Without a signed-in account the panel shrinks to a single cell, for which FillExistingCB
        // returns an empty text.
        panel->SetEntryCallback(1, 1, -1, FillExistingCB);
        panel->SetEntryColourCallback(GetExistingTextColourCB);
    }
}

// A cell without a text gets an empty string here, where the list's callback returns null. A null
// panel is reported apart from missing details, because the screen can be reached only through the
// panel's context.
const char* TourViewCC::FillExistingCB(int row, int column, MWinTabPanel* panel)
{
    TourViewCC* screen = panel ? static_cast<TourViewCC*>(panel->GetContext(1)) : nullptr;
    if (!panel)
    {
        DebugError(ENG_FN, "No button");
        return "";
    }
    if (!screen || !screen->m_details)
    {
        DebugError(ENG_FN, "No account options.");
        return "";
    }
    // Row 2 of column 0 gives "Num Players", for example. The test for row >= 0 matters because a
    // panel may also ask for a heading with a negative row, which would read before the array.
    if (IsSignedIn(screen->m_details) && column == 0 && row >= 0 && row < 4) return k_headings[row];
    return "";
}

// The result points into the screen object itself, so the controller must outlive the panel's use
// of the colour.
const _ColourRGBA* TourViewCC::GetExistingTextColourCB(int, int column, MWinTabPanel* panel)
{
    TourViewCC* screen = panel ? static_cast<TourViewCC*>(panel->GetContext(1)) : nullptr;
    if (!panel)
    {
        DebugError(ENG_FN, "No button");
        return nullptr;
    }
    if (!screen || !screen->m_details)
    {
        DebugError(ENG_FN, "No account options.");
        return nullptr;
    }
    // Signed in, column 0 takes the label colour and column 1 the value colour; otherwise a cell
    // takes the label colour whatever its column.
    if (column == 0 || !IsSignedIn(screen->m_details)) return &screen->m_label_colour;
    return column == 1 ? &screen->m_value_colour : nullptr;
}

char TourViewCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (button && button == GetButton(TOURVIEW_BACK))
    {
        TourLeagueSetupCC::BackCB(m_screens);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the form

void TourNewCC::StartingCB(void*)
{
    m_tours_p = ToursOrLeave(m_game, m_screens);
    if (!m_tours_p) return;
    // Without a game ToursOrLeave has already given null, so at this point only m_mwinp can still
    // fail the check.
    DebugAssert(m_mwinp != nullptr && m_game != nullptr, ENG_FN, "%s", "Not setup ok.");
    // The record belongs to Tours, not to this screen. The controls below are bound to its fields,
    // so it must stay at the same address while the form is in use, and CreateCB and the league
    // setup find the entries by asking for it again.
    _TourInfo* info = m_tours_p->GetNewTour();
    if (MWinButton* name = GetButton(TOURNEW_NAME)) name->TextEditRegisterStringVariable(info->name, TOUR_NAME_SIZE);
    if (MWinButton* type = GetButton(TOURNEW_TYPE))
    {
        // Four types are offered, although CreateCB accepts only a league and answers another
        // choice with a message.
        type->ChoiceSetStringsCallback(4, TypeEntry, nullptr);
        type->ChoiceRegisterCharVariable((char*)&info->type, 0);
    }
    if (MWinButton* desc = GetButton(TOURNEW_DESC1)) desc->TextEditRegisterStringVariable(info->desc1, TOUR_DESC_SIZE);
    if (MWinButton* desc = GetButton(TOURNEW_DESC2)) desc->TextEditRegisterStringVariable(info->desc2, TOUR_DESC_SIZE);
    if (MWinButton* access = GetButton(TOURNEW_ACCESS))
    {
        access->ChoiceSetStrings(2, const_cast<const char**>(k_access_entries));
        access->ChoiceRegisterCharVariable((char*)&info->access, 0);
    }
    if (MWinButton* password = GetButton(TOURNEW_PASSWORD))
        password->TextEditRegisterStringVariable(info->password, TOUR_PASSWORD_EDIT_SIZE);
    MakeEscape(GetButton(TOURNEW_BACK));
    // This comes last because the password field depends on the access value, and the record may
    // already hold "Restricted" when the form opens.
    UpdateButtons();
}

void TourNewCC::UpdateButtons()
{
    if (!m_tours_p)
    {
        DebugError(ENG_FN, "No tours.");
        return;
    }
    // The password can be edited only while access is restricted. Switching back to open access
    // turns the field off but does not clear a password already in the record.
    MWinButtonSetActive(GetButton(TOURNEW_PASSWORD), m_tours_p->GetNewTour()->access == TOUR_ACCESS_RESTRICTED);
}

char TourNewCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button == GetButton(TOURNEW_TYPE_INFO))
    {
        // The type's help page is not part of this program: the registry says so.
        if (m_screens) m_screens->GotoScreen(TOUR_INFO_SCREEN_ID, nullptr);
        return 1;
    }
    // The password field has to follow a change of access at once. UpdateButtons reads the record,
    // so it relies on the choice having stored the new value before this callback runs.
    if (button == GetButton(TOURNEW_ACCESS))
    {
        UpdateButtons();
        return 1;
    }
    if (button == GetButton(TOURNEW_ACCESS_INFO))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage("Open tournaments are available to all players of the game to join. The tournament "
                                  "creator accepts or rejects any join requests.\n\nFor restricted tournaments, any "
                                  "players joining must be invited to do so by the tournament creator.");
        return 1;
    }
    if (button == GetButton(TOURNEW_PASSWORD_INFO))
    {
        if (m_mwinp)
            m_mwinp->PopupMessage("Must be set for restricted tournaments.\n\nAny players joining the tournament will "
                                  "need to know both the tournament's number and access password.\n\nUser a single "
                                  "word (12 letters max.) as a password.");
        return 1;
    }
    if (button == GetButton(TOURNEW_CREATE))
    {
        CreateCB();
        return 1;
    }
    if (button == GetButton(TOURNEW_BACK))
    {
        TourLeagueSetupCC::BackCB(m_screens);
        return 1;
    }
    return 0;
}

void TourNewCC::CreateCB()
{
    if (!m_tours_p)
    {
        DebugError(ENG_FN, "No tours.");
        return;
    }
    const _TourInfo* info = m_tours_p->GetNewTour();
    const char* problem = nullptr;
    const char* title = nullptr;
    // The checks run in a fixed order, and the first problem found is the one shown: password,
    // name, the two description lines, then type. The password is looked at only for restricted
    // tournaments, so text left in it does not stop an open one.
    if (info->access == TOUR_ACCESS_RESTRICTED && !info->password[0])
        problem = "Restricted tournaments must have a password.";
    else if (info->access == TOUR_ACCESS_RESTRICTED)
    {
        // Only A to Z in either case pass: "blue2" is refused at the 2, and a space is refused
        // too. The loop ends at the first bad character. Only this case sets a title, which is why
        // the popup below has two forms.
        for (const char* c = info->password; *c && !problem; c++)
            if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z')))
            {
                title = "Invalid Password";
                problem = "Use one word (max. 12 letters) as a password.";
            }
    }
    // The !problem test in each branch keeps an earlier message from being replaced: once the
    // password has failed, none of these branches is taken.
    if (!problem && !TourIsTextOk(info->name, false, true))
        problem = "Invalid tournament name.";
    else if (!problem && !TourIsTextOk(info->desc1, true, true))
        problem = "Invalid description line 1.";
    else if (!problem && !TourIsTextOk(info->desc2, true, true))
        problem = "Invalid description line 2.";
    else if (!problem && info->type != TOUR_TYPE_LEAGUE)
        problem = "Only leagues are currently supported.";
    if (problem)
    {
        if (m_mwinp)
        {
            if (title)
                m_mwinp->PopupMessageTitled(title, problem);
            else
                m_mwinp->PopupMessage(problem);
        }
        return;
    }
    // Nothing has been created yet; the checked record stays with Tours, where the league setup
    // picks it up.
    if (m_screens) m_screens->GotoScreen(TOUR_LEAGUE_SETUP_SCREEN_ID, nullptr);
}

// ---------------------------------------------------------------- the league

void TourLeagueSetupCC::StartingCB(void*)
{
    m_tours_p = ToursOrLeave(m_game, m_screens);
    if (!m_tours_p) return;
    // Each of these choices has exactly two entries, which is what the 2 passed below relies on; a
    // list of another length would need its own count. The buttons write into this controller's
    // fields, and the record sees the values only when CreateCB copies them.
    const struct
    {
        int member;
        const char* const* entries;
        char* choice;
    } choices[] = {{TOURLSE_NUM_PLAYS, k_one_two, &m_num_plays},
                   {TOURLSE_GAMES_LENGTH, k_lengths, &m_games_length},
                   {TOURLSE_GAMES_PER_MATCH, k_one_two, &m_games_per_match}};
    for (const auto& choice : choices)
        if (MWinButton* button = GetButton(choice.member))
        {
            button->ChoiceSetStrings(2, const_cast<const char**>(choice.entries));
            button->ChoiceRegisterCharVariable(choice.choice, 0);
        }
    MakeEscape(GetButton(TOURLSE_BACK));
}

char TourLeagueSetupCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    // Pairs each "?" button with its help text, so a further one needs a row here besides its row
    // in the layout. The loop returns at the first match.
    const struct
    {
        int member;
        const char* text;
    } infos[] = {{TOURLSE_NUM_PLAYS_INFO,
                  "The number of times each player plays each other player in the league before the league is "
                  "completed."},
                 {TOURLSE_GAMES_LENGTH_INFO,
                  "Choose from long cribbage games (to 121 points) or short cribbage games (to 61 points)."},
                 {TOURLSE_GAMES_PER_MATCH_INFO, "The number of games played in each match between two players."}};
    for (const auto& info : infos)
        if (button == GetButton(info.member))
        {
            if (m_mwinp) m_mwinp->PopupMessage(info.text);
            return 1;
        }
    if (button == GetButton(TOURLSE_CREATE))
    {
        CreateCB();
        return 1;
    }
    if (button == GetButton(TOURLSE_BACK))
    {
        BackCB(m_screens);
        return 1;
    }
    return 0;
}

void TourLeagueSetupCC::CreateCB()
{
    if (!m_tours_p)
    {
        DebugError(ENG_FN, "No tours.");
        return;
    }
    // This is the record that the form filled, so the name, descriptions, access and password are
    // already in it.
    _TourInfo* info = m_tours_p->GetNewTour();
    // Slots 0 and 2 hold counts, slot 1 an index. With "2", "Long" and "1" chosen, the fields are
    // 1, 1 and 0, and the settings become 2, 1 and 1.
    TourSetSettingsChar(info, 0, (char)(m_num_plays + 1));
    TourSetSettingsChar(info, 1, m_games_length);
    TourSetSettingsChar(info, 2, (char)(m_games_per_match + 1));
    info->type = TOUR_TYPE_LEAGUE;
    // Only a successful creation leads to the list. After a failure the player stays on this
    // screen and can press Create again with the same choices.
    if (m_tours_p->CreateNewTour(m_mwinp, info) && m_screens) m_screens->GotoScreen(TOURS_SCREEN_ID, nullptr);
}

// Static and given the screens object, so that the other three controllers can use it for their
// own Back buttons.
void TourLeagueSetupCC::BackCB(MWinScreens* screens)
{
    if (screens) screens->GoBack();
}

// ---------------------------------------------------------------- the group

TourScreens::TourScreens(MWinScreens* screens) : m_screens(screens)
{
    // The constructor only reports a null pointer and keeps it; AddAllToScreens tests it again
    // before use.
    DebugAssert(screens != nullptr, ENG_FN, "%s", "No screens");
}

bool TourScreens::AddAllToScreens()
{
    // The controllers are members of this object and are handed over by address, so this object
    // must stay in place for as long as the screens use them.
    const struct
    {
        ScreenLayoutController* controller;
        EngUInt32 id;
        const char* name;
    } screens[] = {{&m_tours, TOURS_SCREEN_ID, "ToursCC::AddToScreens"},
                   {&m_view, TOUR_VIEW_SCREEN_ID, "TourViewCC::AddToScreens"},
                   {&m_new, TOUR_NEW_SCREEN_ID, "TourNewCC::AddToScreens"},
                   {&m_league, TOUR_LEAGUE_SETUP_SCREEN_ID, "TourLeagueSetupCC::AddToScreens"}};
    bool ok = true;
    for (const auto& screen : screens)
    {
        DebugAssertPlainName(m_screens != nullptr, screen.name, "%s", "No screens");
        if (!m_screens) return false;
        // Set before the controller is registered, because its callbacks go through this pointer
        // for GoBack and GotoScreen.
        screen.controller->SetScreensVar(m_screens);
        // A failure is remembered but does not end the loop, so the remaining screens are still
        // tried; the result is true only when all four were added.
        if (!m_screens->AddScreen(screen.id, screen.controller)) ok = false;
    }
    return ok;
}

// Passes the call on to the four controllers; a new screen has to be added both here and to the
// table in AddAllToScreens.
void TourScreens::ClearPointers()
{
    m_tours.ClearPointers();
    m_view.ClearPointers();
    m_new.ClearPointers();
    m_league.ClearPointers();
}
