/*
 * Shows a table of online rankings for competitive or casual games and refreshes it from a server
 * while the screen ticks. StartingCB prepares the panel and picks the kind of game; TickCB then
 * decides when to fetch. A fetch runs from GetRankings, which posts an encrypted JSON query,
 * through HandleAnswer, which decodes the reply, to ReadRankings, which fills a set of rows and
 * has UpdateRankingsTable sort and show them. There is one set for each kind of game, and m_which
 * picks the current one. The panel holds no texts of its own here: its callbacks read the current
 * set by row index, so rows and the panel's row count have to change together.
 */
#include "AccountRankingsScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Account.h"
#include "AccountScreens.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngProgram.h"
#include "EngJson.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngZlib.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinTabPanel.h"
#include "MWinWindow.h"
#include "Mp.h"
#include "MpSystem.h"
#include "OnlineRegistry.h"
#include "OnlineSettings.h"
#include "UserClass.h"

namespace
{
const char* const k_script = "/cgi-bin/network/GetRatingsIG.fcgi";
const EngUInt32 k_answer_cap = 51200;
const int k_timeout_seconds = 15;

// Only the arguments differ between the buttons; the font, colours, scales and remaining fields
// are the same for each row. The hidden flag comes last but one.
#define RNK_ROW(member, id, kind, texbut, x, y, w, h, hidden)                                                          \
    {                                                                                                                  \
        member, id, kind, texbut, "", x, y, w, h, "Main", 1, 1, 1, 0.7f, 1, 1.1f, 1, 0, 0, 0, 0, 0, hidden, nullptr    \
    }

// Which and WhichPanel offer the same choice in two forms. Both are filled from k_which_texts and
// both end in SetChangedCB. Which starts hidden.
const _ScreenRow k_rows[] = {
    RNK_ROW(ACCRNK_WHICH, "Which", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", 0, 200, 95, 30, 1),
    RNK_ROW(ACCRNK_RANKINGS, "Rankings", MWIN_BUTTON_TAB_PANEL, "Back2", 135, 5, 500, 440, 0),
    RNK_ROW(ACCRNK_WHICH_PANEL, "WhichPanel", MWIN_BUTTON_PANEL, "MWIN_TEXBUT_DEFAULT", 10, 5, 115, 70, 0),
};
#undef RNK_ROW

// Filling the struct inside a lambda called on the spot lets the fields be set by name while the
// result stays const.
const _ScreenWindow k_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_extra_button = 1;
    w.has_title_bar = 1;
    w.title = "Online Rankings";
    w.bg_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.extra_caption = "Info";
    w.extra_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();
const _ScreenTable k_normal = {0, 30, 640, 450, k_rows, (int)(sizeof(k_rows) / sizeof(k_rows[0])), &k_window};
const _ScreenDef k_def = {"AccRankings",
                          "MainWin",
                          0,
                          "MWIN_TEXBUT_NONE",
                          "MWIN_TEXBUT_DEFAULT",
                          "MWIN_TEXBUT_DEFAULT",
                          {&k_normal, nullptr, nullptr, nullptr, nullptr},
                          ACCRNK_NUM_MEMBERS};

// Indexed by column, in the same order as k_widths, k_aligns, the cases of CompareKey and those of
// GetRankingsCellText. A column moved in one of them has to move in all.
const char* const k_headings[ACCRNK_NUM_COLUMNS] = {"Pos.", "Name", "Played", "Won", "Lost", "Ranking"};
// Percent of the table's width by layout kind (desktop, phone portrait and
// landscape, tablet portrait and landscape); a phone held upright has no room
// for the games' counts.
const int k_widths[5][ACCRNK_NUM_COLUMNS] = {
    {8, 38, 9, 9, 9, 18}, {18, 57, 0, 0, 0, 25}, {9, 40, 9, 9, 9, 15}, {8, 38, 9, 9, 9, 18}, {8, 38, 9, 9, 9, 18}};
// The name is the one column aligned left.
const _MWinTextAlign k_aligns[ACCRNK_NUM_COLUMNS] = {MWIN_TEXT_ALIGN_CENTRE, MWIN_TEXT_ALIGN_LEFT,
                                                     MWIN_TEXT_ALIGN_CENTRE, MWIN_TEXT_ALIGN_CENTRE,
                                                     MWIN_TEXT_ALIGN_CENTRE, MWIN_TEXT_ALIGN_CENTRE};
// The index is the value of m_which: 0 for competitive, 1 for casual.
const char* const k_which_texts[2] = {"Competitive", "Casual"};

// Compares instead of subtracting, because an unsigned difference wraps: 3 - 5 would come out as a
// huge positive number.
int Compare(EngUInt32 a, EngUInt32 b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// One key of the sort: ascending for the position and the name, most first
// for the counts and the ranking.
int CompareKey(const _AccRanking& a, const _AccRanking& b, int column)
{
    switch (column)
    {
    // strcmp orders by byte value, so capital letters come before small ones.
    case 1:
        return strcmp(a.Name, b.Name);
    case 2:
        // The negation puts the larger count first: 12 played against 7 gives -1, so the row with
        // 12 leads when the sort isn't descending.
        return -Compare(a.Played, b.Played);
    case 3:
        return -Compare(a.Won, b.Won);
    case 4:
        return -Compare(a.Lost, b.Lost);
    case 5:
        return -Compare(a.Ranking, b.Ranking);
    // Column 0 and any column outside the table sort by position.
    default:
        return Compare(a.Position, b.Position);
    }
}
} // namespace

// ---------------------------------------------------------------- layout

AccRankingsCollectionController::AccRankingsCollectionController()
    : ScreenLayoutController(&k_def, &m_collection_p, &m_window_p, m_buttons_p)
{
}

const _ScreenDef* AccRankingsCollectionController::GetDef()
{
    return &k_def;
}

char AccRankingsCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

// Returns 0 without registering anything when there is no screens object. Otherwise the pointer is
// stored before the controller is added under the id.
char AccRankingsCollectionController::AddToScreens(MWinScreens* screens, EngUInt32 id)
{
    if (!screens) return 0;
    SetScreensVar(screens);
    return screens->AddScreen(id, this);
}

// ---------------------------------------------------------------- the tables

AccRankingsCC::AccRankingsCC()
{
    // A LastFetch of zero means never fetched, so the first tick asks for the rankings at once.
    memset(m_sets, 0, sizeof(m_sets));
    // Zero is a real position, the top one, so "no own position" has to be -1 and the memset alone
    // isn't enough.
    m_sets[0].OwnPosition = m_sets[1].OwnPosition = -1;
}

AccRankingsCC::~AccRankingsCC()
{
    // Frees the rows directly instead of through ClearSet, which would also look up the panel and
    // change it.
    for (_AccRankingSet& set : m_sets)
        if (set.Rows) EngFree(set.Rows, 0, ENG_FN);
}

// Empties a set and the panel along with it, since the panel's callbacks index into the rows freed
// here. LastFetch is left alone, so clearing doesn't bring the next request forward.
void AccRankingsCC::ClearSet(_AccRankingSet* set)
{
    if (set->Rows) EngFree(set->Rows, 0, ENG_FN);
    set->Rows = nullptr;
    set->NumRows = 0;
    set->FirstPosition = 0;
    set->OwnPosition = -1;
    if (MWinTabPanel* panel = GetTabPanel(ACCRNK_RANKINGS)) panel->RemoveAllRows();
}

// The entry callbacks are handed only the panel; this gets back the screen that StartingCB stored
// with SetContext. It gives null for a null panel, and callers check for that.
AccRankingsCC* AccRankingsCC::FromPanel(MWinTabPanel* panel)
{
    return panel ? static_cast<AccRankingsCC*>(panel->GetContext(1)) : nullptr;
}

// ---------------------------------------------------------------- start and tick

void AccRankingsCC::StartingCB(void*)
{
    MWinTabPanel* panel = GetTabPanel(ACCRNK_RANKINGS);
    MWinButton* which_panel = GetButton(ACCRNK_WHICH_PANEL);
    MWinButton* which = GetButton(ACCRNK_WHICH);
    int layout = m_mwinp ? m_mwinp->GetCurrentLayout() : 0;
    // The layout indexes the five rows of k_widths, so an unknown one falls back to the desktop
    // row.
    if (layout < 0 || layout > 4) layout = 0;
    if (panel)
    {
        // The callbacks set below find their screen through this context.
        panel->SetContext(this);
        panel->SetPreferencesValues(1, 1, 0, 1, 0, 1, 0.0f);
        panel->SetRenderPreferencesValues(0, -1, -1, -1, 1, -1, -1, 1, 0.9f, 1, 0.9f);
        panel->SetEntryCallback(0, ACCRNK_NUM_COLUMNS, -1, GetRankingsCellText);
        panel->SetEntryColourCallback(GetRankingsRowColour);
        for (int column = 0; column < ACCRNK_NUM_COLUMNS; column++)
        {
            // A width of 0 keeps the column in place, so column numbers mean the same in every
            // layout.
            panel->SetColumnWidthPercentage(column, k_widths[layout][column]);
            panel->SetColumnTextAlign(column, k_aligns[column]);
        }
        panel->SetTextScale(0.7f, 0.7f);
        panel->SetTextColour(1, 1, 1, 0.5f);
        panel->SetColumnTextStyleValues(0, 0.8f, 0.8f, 1, 1, 1, 0.8f);
        // Columns 2 to 4 are the played, won and lost counts, drawn smaller like the position.
        for (int column = 2; column <= 4; column++)
            panel->SetColumnTextStyleValues(column, 0.8f, 0.8f, 1, 1, 1, 0.8f);
    }
    if (which_panel) which_panel->PanelSetStrings(2, -1, (const char**)k_which_texts);
    if (which) which->ChoiceSetStrings(2, (const char**)k_which_texts);

    // Starts from a valid choice; the checks below may then replace it.
    if (m_which < 0 || m_which > 1) m_which = 0;
    const bool only_competitive = MpSystemAreOnlyCompetitiveGamesRated();
    // With only competitive games rated there is nothing to choose, so the set is fixed at 0 and
    // the title names the kind of game.
    if (only_competitive)
    {
        m_which = 0;
        if (MWinWindow* window = GetWindow()) window->SetTitle("Competitive Games Rankings");
    }
    else if (Mp* mp = m_game ? NetworkView(m_game)->GetMp(1) : nullptr)
    {
        EngUInt8 type = 0;
        if (mp->GetDetails(&type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        {
            // Opens on the rankings that match the current game's type. Any other type leaves the
            // choice as it was.
            if (type == MPS_GAME_TYPE_COMPETITIVE) m_which = 0;
            if (type == MPS_GAME_TYPE_CASUAL) m_which = 1;
        }
    }
    if (only_competitive && panel)
    {
        if (layout == 0)
        {
            MWinWindow* window = GetWindow();
            if (which_panel && which_panel->IsShown() && window)
            {
                MWinButton* group[] = {panel, nullptr};
                window->CenterGroupOfButtons(group, 1, 0);
            }
            if (which && which->IsShown())
            {
                float x, y, w, h, top;
                panel->GetAreaParts(&x, &y, &w, &h);
                which->GetAreaParts(nullptr, &top, nullptr, nullptr);
                // Moves the top edge level with the Which button and keeps the bottom edge where
                // it was. With y 5, h 440 and top 20, the height becomes 5 + 440 - 20 = 425, and
                // the bottom stays at 445.
                panel->SetArea(x, top, w, y + h - top);
            }
        }
        // Hiding waits until here because the code above tests IsShown on both controls.
        if (which) which->Hide();
        if (which_panel) which_panel->Hide();
    }
    // Comes last, once the callbacks and m_which are set: it shows any rows already held and sets
    // both choice controls to m_which.
    UpdateRankingsTable();
}

void AccRankingsCC::TickCB()
{
    _AccRankingSet* set = GetSet(m_which);
    if (!set) return;
    const double now = (double)eng_main_time;
    // Each set has its own fetch time, so switching to a table that is missing or stale gets it
    // fetched on the next tick, while a recent one is shown without a request.
    if (set->LastFetch != 0 && !EngDue(set->LastFetch + ACCRNK_REFRESH_SECONDS)) return;
    // The program's first instant still counts as a fetch made.
    set->LastFetch = now > 0 ? now : 1e-6;
    if (!GetRankings() && m_mwinp && !m_mwinp->IsPopupOn())
        m_mwinp->PopupError("Could not get the rankings.\n\nPlease check your internet connection or try again "
                            "later.\n\nMore information may be available in the logs in the \"About\" section.");
}

// Returns 1 when the button belongs to this screen and was dealt with, 0 for null or any other
// button.
char AccRankingsCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    MWinWindow* window = GetWindow();
    if (window && window->IsHideButton(button))
    {
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    if (window && window->IsExtraButton(button))
    {
        InfoCB();
        return 1;
    }
    if (button == GetButton(ACCRNK_RANKINGS))
    {
        // A click on a heading: the rows follow the new order.
        SortRankings();
        return 1;
    }
    if (button == GetButton(ACCRNK_WHICH_PANEL))
    {
        SetChangedCB(button->PanelGetPos());
        return 1;
    }
    if (button == GetButton(ACCRNK_WHICH))
    {
        SetChangedCB(button->ChoiceGetSel());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the request

bool AccRankingsCC::GetRankings()
{
    if (!Account_AreRatingsAvailable())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NAVL);
        return false;
    }
    UserClass* user = m_game ? PlayersView(m_game)->GetUser(1) : nullptr;
    Account* account = user ? user->GetAccount(1) : nullptr;
    if (!account)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (!account->IsSetup())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // Checked because the game_type choice below would send any value other than 0 as casual.
    if (m_which != 0 && m_which != 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (m_mwinp && !m_mwinp->IsPopupOn()) m_mwinp->PopupShowNow(nullptr, "Updating...");

    const char* key = OnlineSettingsGetKey(ONLINE_KEY_RANKINGS);
    json::Object query;
    // The && chain stops at the first field that can't be added; text then stays null, no body is
    // made and the request is dropped.
    const bool made = EngJsonAddStringToObject(&query, "program", account->GetProgramName()) &&
                      EngJsonAddStringToObject(&query, "room_name", "") &&
                      EngJsonAddCharToObject(&query, "game_type", m_which == 0 ? 2 : 3) &&
                      EngJsonAddStringToObject(&query, "user_name", account->GetUserNameA());
    char* text = made ? EngJsonWriteObjectToString(&query) : nullptr;
    // The + 1 sends the text's closing zero too, the same form that HandleAnswer expects of the
    // server's text.
    char* body =
        text && key ? EngZlibEncryptCompressAndEncodeToBase64Data(key, text, (EngUInt32)strlen(text) + 1, 0, 0, nullptr)
                    : nullptr;
    if (text) EngFree(text, 0, ENG_FN);
    if (!body)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    const char* site_address = OnlineSettingsGetScriptAddress(k_script);
    const std::string address = site_address ? site_address : "";
    // With no address the pointer stays null, sent becomes false and the fetch counts as failed.
    // The nothrow form turns a lack of memory into a null that is logged on the next line.
    std::unique_ptr<CurlInterface> curl(address.empty() ? nullptr : new (std::nothrow) CurlInterface("ACCR", 0));
    if (!address.empty() && !curl) DebugError(ENG_FN, "Out of memory.");
    const bool sent = curl && curl->DownloadFromUrlWithPost(address.c_str(), nullptr, k_answer_cap, body,
                                                            (EngUInt32)strlen(body), 1, k_timeout_seconds, nullptr);
    // Freed before the result is looked at, so both outcomes release it.
    EngFree(body, 0, ENG_FN);
    if (!sent) return false;
    // The data is read from curl, which therefore has to live until HandleAnswer returns.
    return HandleAnswer(curl->GetDownloadedData(), curl->GetDownloadedDataSize());
}

// Sorts the reply into three cases: "Y " followed by encoded rankings, "Exiting." which asks for
// the screen to be entered again, and anything else, which is a failure.
bool AccRankingsCC::HandleAnswer(const char* data, EngUInt32 size)
{
    if (!data || size == 0 || !data[0])
    {
        DebugError(ENG_FN, "No data");
        return false;
    }
    // The size test comes first so that a one-byte reply isn't read past its end. The encoded text
    // starts after the two bytes of the mark.
    if (size >= 2 && data[0] == 'Y' && data[1] == ' ')
    {
        EngUInt32 length = 0;
        char* plain = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt(
            OnlineSettingsGetKey(ONLINE_KEY_RANKINGS), data + 2, &length);
        if (!plain)
        {
            DebugError(ENG_FN, "No dec data");
            return false;
        }
        // The server's text ends with its zero; one that does not is cut at
        // its length.
        std::string text(plain, strnlen(plain, length));
        EngFree(plain, 0, ENG_FN);
        return ReadRankings(text.c_str());
    }
    if (size >= 8 && !strncmp(data, "Exiting.", 8))
    {
        DebugNote("Need to re-enter screen.");
        if (m_screens) m_screens->GoBack();
        // Undoes the stamp made by TickCB, so the first tick after coming back fetches at once.
        // The index is forced to 0 or 1 to stay inside m_sets.
        m_sets[m_which == 1 ? 1 : 0].LastFetch = 0;
        // Counts as success so that TickCB doesn't put up its connection error.
        return true;
    }
    DebugError(ENG_FN, "Could not get data.");
    return false;
}

// Expects "range" as first position, last position and the player's own position, "values" with
// one row for each position in that range, and optionally "top" with the leading rows. For a range
// of 40, 59, 47 and ten top rows, the set gets positions 0 to 9 and then 40 to 59.
bool AccRankingsCC::ReadRankings(const char* text)
{
    _AccRankingSet* set = GetSet(m_which);
    json::Object answer;
    if (!set || !text || !EngJsonReadObjectFromString(&answer, text)) return false;
    int range[3] = {0, 0, 0};
    const bool three = answer.contains("range") && answer["range"].is_array() && answer["range"].size() == 3;
    if (!three || !EngJsonGetArrayOfIntsFromObject(&answer, "range", 3, range))
    {
        DebugError(ENG_FN, "Bad data (r).");
        return false;
    }
    // In 64 bits: a range spanning most of the integers must be refused, not
    // wrapped into a count that looks small or allocated.
    const long long n = (long long)range[1] - (long long)range[0] + 1;
    if (n < 0 || n > ACCRNK_MAX_RANGE)
    {
        DebugError(ENG_FN, "Bad data: %d %d %d", range[0], range[1], range[2]);
        return false;
    }
    // Replies refused before this point leave the old rows on show. From here on they are gone,
    // which is also how a valid empty range clears the table.
    ClearSet(set);
    if (n == 0) return true;

    const json::UnknownElement* values = answer.contains("values") ? &answer["values"] : nullptr;
    // A missing or non-array "values" becomes -1, which can't equal n and so fails the same test
    // as a wrong count.
    const long long values_size = values && values->is_array() ? (long long)values->size() : -1;
    if (values_size != n)
    {
        DebugError(ENG_FN, "Bad data (nr: %d != %d).", (int)values_size, (int)n);
        return false;
    }
    const json::UnknownElement* top = answer.contains("top") && answer["top"].is_array() ? &answer["top"] : nullptr;
    const size_t top_size = top ? top->size() : 0;
    // Room for every row of both parts, so the NumRows++ below stays within the buffer even when
    // no row is skipped.
    set->Rows = (_AccRanking*)EngMalloc((EngUInt32)((top_size + (size_t)n) * sizeof(_AccRanking)), ENG_FN, 1);
    if (!set->Rows)
    {
        DebugError(ENG_FN, "Out of memory.");
        return false;
    }
    try
    {
        const struct
        {
            const json::UnknownElement* rows;
            long long first;
        } parts[] = {{top, 0}, {values, range[0]}};
        // The top rows count from 0 and the others from the start of the range; otherwise both
        // parts are read alike.
        for (const auto& part : parts)
        {
            if (!part.rows) continue;
            for (size_t index = 0; index < part.rows->size(); index++)
            {
                const json::UnknownElement& row = (*part.rows)[index];
                const int items = row.is_array() ? (int)row.size() : 0;
                if (items != 5)
                {
                    DebugError(ENG_FN, "Row %d: Bad data (nrv: %d != 5).", (int)index, items);
                    return false;
                }
                const std::string name = row[0].get<std::string>();
                if (name.empty())
                {
                    DebugError(ENG_FN, "Row %d: Bad name.", (int)index);
                    // A row with a bad name or number is left out and the rest are kept.
                    continue;
                }
                double numbers[4];
                bool good = true;
                for (int i = 0; i < 4; i++)
                {
                    numbers[i] = row[(size_t)(i + 1)].get<double>();
                    // Written as !(x >= 0) so that NaN is refused along with negatives. The upper
                    // limit is the largest 32-bit unsigned value, which keeps the casts below in
                    // range.
                    if (!(numbers[i] >= 0) || numbers[i] > 4294967295.0)
                    {
                        DebugError(ENG_FN, "Row %d: Val %d: Bad entry %d.", (int)index, i + 1, (int)numbers[i]);
                        good = false;
                    }
                }
                if (!good) continue;
                _AccRanking* out = &set->Rows[set->NumRows++];
                memset(out, 0, sizeof(*out));
                // Taken from the index in the array and not from NumRows, so a skipped row leaves
                // a gap instead of moving everyone after it up a place.
                out->Position = (EngUInt32)(part.first + (long long)index);
                EngSafeStrcpy(out->Name, name.c_str(), sizeof(out->Name));
                // The server sends the ranking first, before the counts, although the table shows
                // it last.
                out->Ranking = (EngUInt16)(EngUInt32)numbers[0];
                out->Played = (EngUInt32)numbers[1];
                out->Won = (EngUInt32)numbers[2];
                out->Lost = (EngUInt32)numbers[3];
            }
        }
    }
    catch (const json::Exception& exception)
    {
        DebugError(ENG_FN, "json::Exception <%s>", exception.what());
        // An exception can come halfway through, so the rows stored so far are dropped.
        ClearSet(set);
        return false;
    }
    // Every row was skipped or there were none; the buffer is released and the reply still counts
    // as answered.
    if (set->NumRows == 0)
    {
        DebugNote("Got no rankings");
        ClearSet(set);
        return true;
    }
    // Set before the update below, because scrolling to the player's row needs OwnPosition. A
    // negative value means the player has none.
    set->FirstPosition = range[0];
    set->OwnPosition = range[2];
    UpdateRankingsTable();
    return true;
}

// ---------------------------------------------------------------- the table

void AccRankingsCC::UpdateRankingsTable()
{
    _AccRankingSet* set = GetSet(m_which);
    MWinTabPanel* panel = GetTabPanel(ACCRNK_RANKINGS);
    if (set && panel)
    {
        if (set->NumRows > 0)
        {
            SortRankings();
            panel->SetNumRows(set->NumRows);
            const int own = FindOwnRow();
            if (own >= 0) panel->ScrollToRow(own);
        }
        else
            panel->SetNumRows(0);
    }
    if (MWinButton* which_panel = GetButton(ACCRNK_WHICH_PANEL)) which_panel->PanelSetPos(m_which, 0, 0);
    if (MWinButton* which = GetButton(ACCRNK_WHICH)) which->ChoiceSetSel(m_which, 0);
}

// Reorders the current set in place by the panel's sort column and direction. The panel's row
// count needn't change, as its callbacks look up each row by index.
void AccRankingsCC::SortRankings()
{
    _AccRankingSet* set = GetSet(m_which);
    MWinTabPanel* panel = GetTabPanel(ACCRNK_RANKINGS);
    if (!set || !panel || set->NumRows < 2) return;
    const _MWinTabPanelSortInfo* sort = panel->GetSortInfo();
    // A negative column means that no heading is chosen; the rows then go by position.
    const int column = sort->column < 0 ? 0 : sort->column;
    const bool descending = sort->descending != 0;
    std::stable_sort(set->Rows, set->Rows + set->NumRows,
                     [&](const _AccRanking& a, const _AccRanking& b)
                     {
                         const int order = CompareKey(a, b, column);
                         // Descending reverses CompareKey's own order, so for the counts it puts
                         // the fewest first: 7 won comes before 12. Equal rows must not count as
                         // "before" each other, hence the strict comparisons.
                         if (order != 0) return descending ? order > 0 : order < 0;
                         // Rows equal in the column read alphabetically whichever way it runs.
                         return strcmp(a.Name, b.Name) < 0;
                     });
}

int AccRankingsCC::FindOwnRow()
{
    _AccRankingSet* set = GetSet(m_which);
    // The test for a negative position matters: cast to unsigned, -1 would become 4294967295 and
    // be compared as if it were a real position.
    if (!set || set->NumRows <= 0 || set->OwnPosition < 0) return -1;
    for (int i = 0; i < set->NumRows; i++)
        if (set->Rows[i].Position == (EngUInt32)set->OwnPosition) return i;
    return -1;
}

// Row -1 asks for a heading. Other texts are written into the screen's single m_cell_text buffer,
// so a returned pointer holds its text only until the next cell is asked for.
const char* AccRankingsCC::GetRankingsCellText(int row, int column, MWinTabPanel* panel)
{
    AccRankingsCC* screen = FromPanel(panel);
    if (!screen || column < 0 || column >= ACCRNK_NUM_COLUMNS) return nullptr;
    if (row < 0) return k_headings[column];
    _AccRankingSet* set = screen->GetSet(screen->m_which);
    if (!set || row >= set->NumRows) return nullptr;
    const _AccRanking& r = set->Rows[row];
    char* text = screen->m_cell_text;
    const size_t size = sizeof(screen->m_cell_text);
    switch (column)
    {
    case 0:
        // Positions count from 0 but are shown from 1: position 47 reads "48.".
        snprintf(text, size, "%u.", (unsigned)r.Position + 1u);
        break;
    case 1:
        EngSafeStrcpy(text, r.Name, (int)size);
        break;
    case 2:
        snprintf(text, size, "%u", (unsigned)r.Played);
        break;
    case 3:
        snprintf(text, size, "%u", (unsigned)r.Won);
        break;
    case 4:
        snprintf(text, size, "%u", (unsigned)r.Lost);
        break;
    default:
        snprintf(text, size, "%u", (unsigned)r.Ranking);
        break;
    }
    return text;
}

// Colours a row by its position and not by its place on screen, so the colours follow the rows
// through any sort. The result points to the shared m_cell_colour, which the next call overwrites.
const _ColourRGBA* AccRankingsCC::GetRankingsRowColour(int row, int, MWinTabPanel* panel)
{
    AccRankingsCC* screen = FromPanel(panel);
    _AccRankingSet* set = screen ? screen->GetSet(screen->m_which) : nullptr;
    if (!set || row < 0 || row >= set->NumRows) return nullptr;
    // Signed 64 bits, so that the distance to OwnPosition further down can be negative before
    // llabs without wrapping.
    const long long p = set->Rows[row].Position;
    _ColourRGBA& c = screen->m_cell_colour;
    auto faded = [](double a) { return (float)(a < 0.4 ? 0.4 : a); };
    if (p == 0)
        c = {0.6941f, 1.0f, 0.5569f, 1.0f};
    else if (p <= 9)
        c = {0.5553f, 0.8f, 0.4455f, faded(1.0 - 0.05 * (double)(p - 1))};
    else if (p <= 49)
        c = {0.8745f, 1.0f, 0.4431f, faded(1.0 - 0.01 * (double)(p - 10))};
    else if (set->OwnPosition < 0)
        c = {1.0f, 0.9255f, 0.8902f, 0.8f};
    else
    {
        const long long d = llabs(p - (long long)set->OwnPosition);
        // Outside the first fifty, rows fade with distance from the player: 1.0 for the player's
        // own, 0.8 one place away, 0.5 at four places and beyond.
        c = {1, 1, 1, d == 0 ? 1.0f : d <= 4 ? (float)(0.9 - 0.1 * (double)d) : 0.5f};
    }
    return &c;
}

// ---------------------------------------------------------------- changes and information

void AccRankingsCC::SetChangedCB(int which)
{
    if (!MpSystemAreCasualGamesAvailable()) DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
    // Choosing the table already on show, or a value outside the two, changes nothing.
    if (which == m_which || (which != 0 && which != 1)) return;
    m_which = (EngInt8)which;
    // Shows what the other set already holds, which may be no rows at all; the next TickCB fetches
    // it if its own time is due.
    UpdateRankingsTable();
}

void AccRankingsCC::InfoCB()
{
    AccProfileCC_RankingsInfoCB(m_mwinp);
}
