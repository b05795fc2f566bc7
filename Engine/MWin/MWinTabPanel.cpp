/*
 * Draws a table whose cell texts, colours and text scales are fetched from callbacks cell by cell,
 * and handles its scrolling, selection and sort clicks. SetEntryCallback creates the columns and
 * must succeed before SetNumRows, which sizes m_selected to one flag per row. After that,
 * UpdateRowsPerPage, LayoutRows and LayoutColumns run in this order, since each uses what the one
 * before it computed. The scroll position is m_first_displayed, a row number with a fraction,
 * shared by the owned scrollbar, the touch scroller, the keys and SelectRow. Input handlers change
 * it and call LayoutRows to bring the scrollbar in line, and Render then draws backgrounds, texts
 * and the scrollbar from the stored geometry.
 */
#include "MWinTabPanel.h"

#include <cmath>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMenu.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinFonts.h"
#include "MWinScrollbar.h"
#include "MWinWindow.h"

namespace
{
// Layout words of the table's parts.
const int k_word_text_margin = 1;
const int k_word_header_height = 42;
const int k_word_separator_width = 43;
const int k_word_separator_inset = 44;
const int k_word_cell_margin = 45;

// "NUM PER PAGE <= 0" would otherwise repeat every frame.
const int k_log_limit = 3;
// One count for all panels together: after three reports from whichever tables, the message stays
// silent until the program ends.
int g_per_page_reports = 0;

void ReportPerPage(const char* caller, const char* id)
{
    if (g_per_page_reports >= k_log_limit) return;
    g_per_page_reports++;
    DebugError(caller, "%s: NUM PER PAGE <= 0", id);
}

bool ShiftOrCtrl()
{
    // A key state below 2 does not count as held.
    return eng_key_states[16] >= 2 || eng_key_states[17] >= 2;
}
} // namespace

// The defaults depend on m_mwin and, through Layout, on m_window, so they are set in the body,
// once the base class has been constructed.
MWinTabPanel::MWinTabPanel(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, float x, float y, float w,
                           float h)
    : MWinButton(mwin, id, group, MWIN_BUTTON_TAB_PANEL, texbut, "", x, y, w, h)
{
    SetDefaults();
}

MWinTabPanel::~MWinTabPanel()
{
    delete m_scrollbar;
    m_scrollbar = nullptr;
    m_columns.clear();
    m_selected.clear();
    m_scroller.TurnOff();
}

void MWinTabPanel::SetDefaults()
{
    const _MWinSettings* settings = m_mwin ? &m_mwin->Settings() : nullptr;
    // Zeroing leaves the header hidden and its height 0, which GetHeaderHeight reads as "use the
    // layout's height".
    memset(&m_preferences, 0, sizeof(m_preferences));
    m_preferences.alternate_rows = settings ? settings->tab_alternate_rows : 1;
    m_preferences.fill_page = 1;
    m_preferences.selection_active = settings ? settings->tab_selection_active : 1;
    m_preferences.multi_select = 0;
    m_preferences.sortable = 1;
    m_auto_widths = settings ? settings->tab_auto_column_widths : 1;
    m_rows_as_strip = settings ? settings->tab_rows_as_strip : 1;
    m_render.draw_back = 1;
    m_render.side_margin = 2;
    m_render.top_margin = 2;
    m_render.header_top_margin = 0;
    m_render.column_separators = 1;
    // Both insets come from one layout word; SetRenderPreferences can later set them apart.
    m_render.separator_top_inset = Layout(k_word_separator_inset);
    m_render.separator_bottom_inset = Layout(k_word_separator_inset);
    m_render.row_backgrounds = 1;
    m_render.row_alpha = 0.75f;
    m_render.header_back = 1;
    m_render.header_alpha = 1;
}

// The window's own screen layout wins over the one of the MWin. With neither present the word
// reads as 0, so callers get zero sizes instead of a failure.
float MWinTabPanel::Layout(int word) const
{
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (!layout && m_mwin) layout = m_mwin->GetScreenLayout();
    return layout ? layout->Word(word) : 0;
}

// A layout without a cell margin of its own (the default) keeps cell texts
// off the cell edges by the layout's text margin: at 0 a right-aligned column
// ran straight into the next column's left-aligned text.
float MWinTabPanel::CellMargin() const
{
    const float own = Layout(k_word_cell_margin);
    return own > 0 ? own : Layout(k_word_text_margin);
}

bool MWinTabPanel::IsTouch() const
{
    // Any device kind other than 0 is treated as touch, which switches on the scroller in
    // LayoutRows and the work in Tick.
    return EngWhichDeviceGetKind() != 0;
}

// A hidden header has height 0, so the layout code can add the result without asking whether the
// header is shown. A height of its own above 0 takes precedence over the layout word.
float MWinTabPanel::GetHeaderHeight() const
{
    if (!m_preferences.header_shown) return 0;
    return m_preferences.header_height > 0 ? m_preferences.header_height : Layout(k_word_header_height);
}

// ---------------------------------------------------------------- setting up

bool MWinTabPanel::SetEntryCallback(int rows, int columns, int rowsPerPage, MWinTabPanelEntryCB callback)
{
    // All arguments are checked before anything is changed, so a refused call leaves the existing
    // table as it was.
    if (columns <= 0)
    {
        DebugError(ENG_FN, "invalid num cols %d (ID: %s)", columns, m_id);
        return false;
    }
    if (rows < 0)
    {
        DebugError(ENG_FN, "invalid num rows %d (ID: %s)", rows, m_id);
        return false;
    }
    // A null callback is accepted when an earlier one is still stored; the table is then rebuilt
    // around the old one.
    if (!callback && !m_entry_cb)
    {
        DebugError(ENG_FN, "Null callback entry (ID: %s)", m_id);
        return false;
    }
    // Columns are rebuilt from scratch, so widths, alignments, styles and hidden flags set before
    // this call are lost and have to be set again after it.
    m_columns.clear();
    m_selected.clear();
    _MWinTabPanelColumn column;
    memset(&column, 0, sizeof(column));
    // An alignment of -1 means the column follows the button's m_align; scale 1 and white are
    // neutral factors when multiplied in.
    column.align = -1;
    column.scale_x = column.scale_y = 1;
    column.colour = {1, 1, 1, 1};
    m_columns.assign((size_t)columns, column);
    // -2 and -3 choose the denser automatic modes, a positive number fixes the count, and 0 or
    // other negative numbers give the plain automatic mode. In the automatic modes
    // UpdateRowsPerPage computes the count from the panel's height.
    if (rowsPerPage == -2)
        m_rows_per_page_mode = 2;
    else if (rowsPerPage == -3)
        m_rows_per_page_mode = 3;
    else if (rowsPerPage > 0)
    {
        m_rows_per_page_mode = 0;
        m_rows_per_page = rowsPerPage;
    }
    else
        m_rows_per_page_mode = 1;
    if (callback) m_entry_cb = callback;
    m_token_mode = 0;
    m_first_displayed = 0;
    // Has to be set before SetNumRows, which refuses to work on a table that is not set up.
    m_set_up = 1;
    SetNumRows(rows);
    RequestRedraw();
    return true;
}

bool MWinTabPanel::SetNumRows(int rows)
{
    if (!m_set_up)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    if (rows < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // Assigning replaces the old flags, so the selection is dropped even when the number of rows
    // stays the same.
    m_selected.assign((size_t)rows, 0);
    // The rows per page decide the row height and whether a scrollbar is needed, and the scrollbar
    // takes its width from the rows area before LayoutColumns divides that area.
    UpdateRowsPerPage();
    LayoutRows();
    LayoutColumns();
    RequestRedraw();
    return true;
}

void MWinTabPanel::SetPreferences(const _MWinTabPanelPreferences* preferences)
{
    if (!preferences)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // The whole record is replaced, so the caller has to fill each field; there is no "keep" value
    // here as there is in SetRenderPreferences.
    m_preferences = *preferences;
    LayoutRows();
    LayoutColumns();
    RequestRedraw();
}

void MWinTabPanel::SetPreferencesValues(char headerShown, char alternateRows, char fillPage, char selectionActive,
                                        char multiSelect, char sortable, float headerHeight)
{
    // The values are matched to the record by position, so this list has to follow the order of
    // the fields in the struct.
    const _MWinTabPanelPreferences p = {headerShown, alternateRows, fillPage,    selectionActive,
                                        multiSelect, sortable,      headerHeight};
    SetPreferences(&p);
}

void MWinTabPanel::SetRenderPreferences(const _MWinTabPanelRenderPreferences* p)
{
    if (!p)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // A negative value leaves that field as it is, which lets a caller change one setting by
    // passing -1 for the others.
    if (p->draw_back >= 0) m_render.draw_back = p->draw_back;
    if (p->side_margin >= 0) m_render.side_margin = p->side_margin;
    if (p->top_margin >= 0) m_render.top_margin = p->top_margin;
    if (p->header_top_margin >= 0) m_render.header_top_margin = p->header_top_margin;
    if (p->column_separators >= 0) m_render.column_separators = p->column_separators;
    if (p->separator_top_inset >= 0) m_render.separator_top_inset = p->separator_top_inset;
    if (p->separator_bottom_inset >= 0) m_render.separator_bottom_inset = p->separator_bottom_inset;
    if (p->row_backgrounds >= 0) m_render.row_backgrounds = p->row_backgrounds;
    if (p->row_alpha >= 0) m_render.row_alpha = p->row_alpha;
    if (p->header_back >= 0) m_render.header_back = p->header_back;
    if (p->header_alpha >= 0) m_render.header_alpha = p->header_alpha;
    LayoutRows();
    LayoutColumns();
    RequestRedraw();
}

void MWinTabPanel::SetRenderPreferencesValues(char drawBack, float sideMargin, float topMargin, float headerTopMargin,
                                              char columnSeparators, float separatorTopInset,
                                              float separatorBottomInset, char rowBackgrounds, float rowAlpha,
                                              char headerBack, float headerAlpha)
{
    // Filled by position, like the record in SetPreferencesValues: a field added or moved in the
    // struct must be moved here too.
    const _MWinTabPanelRenderPreferences p = {
        drawBack,          sideMargin,           topMargin,      headerTopMargin, columnSeparators,
        separatorTopInset, separatorBottomInset, rowBackgrounds, rowAlpha,        headerBack,
        headerAlpha};
    SetRenderPreferences(&p);
}

void MWinTabPanel::SetSelectionActive(char on)
{
    m_preferences.selection_active = on ? 1 : 0;
    RequestRedraw();
}

void MWinTabPanel::SetMultiSelect(char mode)
{
    // Compared before the new mode is stored: a real change drops the selection, while setting the
    // same mode again keeps it.
    if (mode != m_preferences.multi_select) ClearSelection();
    m_preferences.multi_select = mode;
    RequestRedraw();
}

void MWinTabPanel::SetEntryColourCallback(MWinTabPanelColourCB callback)
{
    m_colour_cb = callback;
    RequestRedraw();
}

void MWinTabPanel::SetEntryTextScaleCallback(MWinTabPanelTextScaleCB callback)
{
    m_scale_cb = callback;
    RequestRedraw();
}

void MWinTabPanel::SetHeaderTextStyle(float scaleX, float scaleY, float r, float g, float b, float a)
{
    // A negative scale keeps the current one for that axis.
    _Vector2d scale = {scaleX < 0 ? m_header_scale_x : scaleX, scaleY < 0 ? m_header_scale_y : scaleY};
    _ColourRGBA colour = m_header_colour;
    // Red, green and blue are taken together or not at all: 1, 0, -1 leaves the old colour in
    // place. Alpha is judged separately, so the header can be faded without restating its colour.
    if (r >= 0 && g >= 0 && b >= 0)
    {
        colour.r = r;
        colour.g = g;
        colour.b = b;
    }
    if (a >= 0) colour.a = a;
    SetHeaderTextStyleFromRecords(&scale, &colour);
}

void MWinTabPanel::SetHeaderTextStyleFromRecords(const _Vector2d* scale, const _ColourRGBA* colour)
{
    // A null record resets its part to the neutral value, scale 1 or opaque white, and does not
    // mean "keep".
    m_header_scale_x = scale ? scale->x : 1;
    m_header_scale_y = scale ? scale->y : 1;
    m_header_colour = colour ? *colour : _ColourRGBA{1, 1, 1, 1};
    RequestRedraw();
}

bool MWinTabPanel::ColumnExists(int column, const char* caller) const
{
    // The caller's name is passed in so that the report names the public method that got the bad
    // column, not this helper.
    if (column >= 0 && column < (int)m_columns.size()) return true;
    DebugError(caller, "Column does not exist [%d]", column);
    return false;
}

const _MWinTabPanelColumn* MWinTabPanel::GetColumn(int column) const
{
    // Unlike ColumnExists this stays silent and returns null for a bad index. The pointer leads
    // into m_columns, so it must not be kept across SetEntryCallback or Reset, which rebuild or
    // empty that vector.
    return column >= 0 && column < (int)m_columns.size() ? &m_columns[(size_t)column] : nullptr;
}

bool MWinTabPanel::SetColumnTextAlign(int column, _MWinTextAlign align)
{
    if (!ColumnExists(column, ENG_FN)) return false;
    m_columns[(size_t)column].align = align;
    RequestRedraw();
    return true;
}

bool MWinTabPanel::SetColumnTextStyle(int column, const _Vector2d* scale, const _ColourRGBA* colour)
{
    if (!ColumnExists(column, ENG_FN)) return false;
    _MWinTabPanelColumn& c = m_columns[(size_t)column];
    c.scale_x = scale ? scale->x : 1;
    c.scale_y = scale ? scale->y : 1;
    // The two flags record whether the style differs from neutral, so RenderText multiplies it in
    // just for columns that need it. Passing null for both records clears both flags again.
    c.own_scale = c.scale_x != 1 || c.scale_y != 1;
    c.colour = colour ? *colour : _ColourRGBA{1, 1, 1, 1};
    c.own_colour = c.colour.r != 1 || c.colour.g != 1 || c.colour.b != 1 || c.colour.a != 1;
    RequestRedraw();
    return true;
}

bool MWinTabPanel::SetColumnTextStyleValues(int column, float scaleX, float scaleY, float r, float g, float b, float a)
{
    const _Vector2d scale = {scaleX, scaleY};
    const _ColourRGBA colour = {r, g, b, a};
    return SetColumnTextStyle(column, &scale, &colour);
}

bool MWinTabPanel::SetColumnWidthPercentage(int column, int percentage)
{
    if (!ColumnExists(column, ENG_FN)) return false;
    if (percentage < 0 || percentage > 100)
    {
        DebugError(ENG_FN, "Invalid percentage: [%d]", percentage);
        return false;
    }
    m_columns[(size_t)column].width_percentage = (EngUInt8)percentage;
    // One explicit percentage ends equal widths for the whole table. Columns still at 0 then share
    // what is left, and if all visible columns are at 0, LayoutColumns turns equal widths back on.
    m_auto_widths = 0;
    LayoutColumns();
    RequestRedraw();
    return true;
}

bool MWinTabPanel::HideColumn(int column, char hidden)
{
    if (!ColumnExists(column, ENG_FN)) return false;
    // A hidden column keeps its number and settings, so callbacks still see the same column
    // indices. LayoutColumns gives it width 0, which the drawing and the hit test skip.
    m_columns[(size_t)column].hidden = hidden ? 1 : 0;
    LayoutColumns();
    RequestRedraw();
    return true;
}

void MWinTabPanel::RemoveAllRows()
{
    // Columns, callbacks and m_set_up stay, so SetNumRows can fill the table again without another
    // SetEntryCallback.
    m_selected.clear();
    LayoutRows();
    RequestRedraw();
}

void MWinTabPanel::Reset()
{
    m_entry_cb = nullptr;
    m_colour_cb = nullptr;
    m_scale_cb = nullptr;
    m_selected.clear();
    m_columns.clear();
    // With this cleared, SetNumRows fails and mouse and key input is ignored until
    // SetEntryCallback runs again. That call then needs a callback, because the stored one is
    // gone.
    m_set_up = 0;
    LayoutRows();
    RequestRedraw();
}

// ---------------------------------------------------------------- selection

void MWinTabPanel::RaiseCallback(int row, char selected, char headerClick, char eventValue)
{
    if (!HasCallback()) return;
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    // The base class fills the common part and the table's fields follow. Header clicks arrive
    // with row -1. The event value is 1 for a click, 2 for a double click and 0 when MoveSelection
    // moved the selection.
    info.tab_row = row;
    info.tab_selected = selected ? 1 : 0;
    info.tab_header_click = headerClick ? 1 : 0;
    info.tab_event_value = (EngUInt8)eventValue;
    // The callback may change the screen and delete this panel: nothing follows it.
    DoCallback(&info);
}

// Changes the flag of this one row and leaves the others alone. Callers that want a single
// selection clear the old one first, as HandleMouseButtonPressed and MoveSelection do.
bool MWinTabPanel::SelectRow(int row, char select, char callCallback, char eventValue)
{
    if (m_type != MWIN_BUTTON_TAB_PANEL)
    {
        DebugError(ENG_FN, "Button is not a panel");
        return false;
    }
    if (m_selected.empty())
    {
        DebugError(ENG_FN, "No rows");
        return false;
    }
    if (row < 0 || row >= (int)m_selected.size())
    {
        DebugError(ENG_FN, "Bad row number [%d]", row);
        return false;
    }
    EngUInt8& flag = m_selected[(size_t)row];
    // A positive value selects, a negative one toggles and 0 deselects.
    flag = select > 0 ? 1 : select < 0 ? (EngUInt8)!flag : 0;
    // Shown: at the top when above the page, at the bottom when below it.
    if (row < GetFirstDisplayedRow())
        m_first_displayed = (float)row;
    else if (m_rows_per_page > 0 && row > GetFirstDisplayedRow() + m_rows_per_page - 1)
        m_first_displayed = (float)(row - m_rows_per_page + 1);
    // With 10 rows per page and rows 0 to 9 showing, selecting row 12 sets the first row to 12 -
    // 10 + 1 = 3, so rows 3 to 12 show. The layout then passes the new position to the scrollbar.
    LayoutRows();
    if (m_var)
    {
        if (m_var_kind == MWIN_VAR_CHAR)
        {
            // A row above 127 is reported and the variable keeps its old value, but the row is
            // still selected and the callback still raised.
            if (row > 127)
                DebugError(ENG_FN, "Row %d does not fit the bound char (ID: %s)", row, m_id);
            else
                *(char*)m_var = (char)row;
        }
        else if (m_var_kind == MWIN_VAR_INT)
            *(int*)m_var = row;
    }
    RequestRedraw();
    // Kept last because the callback may delete the panel. The flag is passed by value, and no
    // member is read after the call.
    if (callCallback) RaiseCallback(row, flag, 0, eventValue);
    return true;
}

bool MWinTabPanel::RegisterIntVariable(int* variable, char select)
{
    if (m_type != MWIN_BUTTON_TAB_PANEL || !m_preferences.selection_active)
    {
        DebugError(ENG_FN, "Selection not active");
        return false;
    }
    // The base class is named explicitly; an unqualified call would come back to this method and
    // recurse.
    MWinButton::RegisterIntVariable(variable, 1);
    // The table starts on the row the variable already holds, without raising the callback. A
    // value outside the rows is reported by SelectRow, but the binding stays and the result is
    // still true.
    if (variable) SelectRow(*variable, select, 0, 0);
    return true;
}

void MWinTabPanel::ClearSelection()
{
    // The flags are reset in place, not removed, because the size of the vector is tied to the
    // number of rows. Neither the bound variable nor the callback hears of it.
    for (EngUInt8& flag : m_selected)
        flag = 0;
    RequestRedraw();
}

int MWinTabPanel::GetNumSelectedRows() const
{
    int n = 0;
    for (EngUInt8 flag : m_selected)
        n += flag != 0;
    return n;
}

int MWinTabPanel::GetFirstSelectedRow() const
{
    return GetNthSelectedRow(0);
}

int MWinTabPanel::GetNthSelectedRow(int n) const
{
    // n is counted down at selected rows only, since the second test is skipped for the others.
    // With rows 2 and 5 selected and n = 1, row 2 lowers n to 0 and row 5 is returned. A negative
    // n, or one past the last selected row, ends in -1.
    for (size_t i = 0; i < m_selected.size(); i++)
        if (m_selected[i] && n-- == 0) return (int)i;
    return -1;
}

char MWinTabPanel::IsRowSelected(int row) const
{
    return row >= 0 && row < (int)m_selected.size() && m_selected[(size_t)row];
}

// Records which column shows the sort arrow and in which direction; the rows themselves are not
// reordered here. A negative column clears the current and the previous sort.
void MWinTabPanel::SetSortInfo(int column, int descending, char rememberPrevious)
{
    if (column < 0)
    {
        m_sort = {-1, 0, -1, 0};
        RequestRedraw();
        return;
    }
    // The old sort has to be saved before the new column overwrites it.
    if (rememberPrevious)
    {
        m_sort.previous_column = m_sort.column;
        m_sort.previous_descending = m_sort.descending;
    }
    m_sort.column = column;
    // A negative value keeps the present direction.
    if (descending >= 0) m_sort.descending = descending ? 1 : 0;
    RequestRedraw();
}

// ---------------------------------------------------------------- scrolling and geometry

int MWinTabPanel::GetFirstDisplayedRow() const
{
    // The fraction of a scroll in progress is cut off, so 3.6 gives row 3, and a position below 0
    // counts as row 0.
    const int first = (int)m_first_displayed;
    return first > 0 ? first : 0;
}

int MWinTabPanel::GetLastDisplayedRow() const
{
    const int last = GetFirstDisplayedRow() + m_rows_per_page - 1;
    // Without rows this is -1, which makes GetNumDisplayedRows come to 0.
    return last < GetNumRows() - 1 ? last : GetNumRows() - 1;
}

int MWinTabPanel::GetNumDisplayedRows() const
{
    const int n = GetLastDisplayedRow() - GetFirstDisplayedRow() + 1;
    return n > 0 ? n : 0;
}

void MWinTabPanel::SetFirstDisplayedRow(int row)
{
    // A row outside the table is ignored without a report. Near the end, LayoutRows pulls the
    // position of a scrollable table back so that the last page stays full.
    if (row < 0 || row >= GetNumRows()) return;
    m_first_displayed = (float)row;
    LayoutRows();
    RequestRedraw();
}

void MWinTabPanel::ScrollToRow(int row)
{
    // Puts the row in the middle of the page: with 100 rows and 10 per page, row 50 gives first
    // row 45, while row 98 gives 93 and is held at 90.
    int first = row - m_rows_per_page / 2;
    const int last_first = GetNumRows() - m_rows_per_page;
    if (first > last_first) first = last_first;
    // Tested after the upper limit, because that limit is negative when the table has fewer rows
    // than a page.
    if (first < 0) first = 0;
    m_first_displayed = (float)first;
    LayoutRows();
    RequestRedraw();
}

void MWinTabPanel::ScrollToEnd()
{
    if (GetNumRows() < m_rows_per_page) return;
    const float first = (float)(GetNumRows() - m_rows_per_page);
    // Already at the end: layout and redraw are spared, so this can be called repeatedly at little
    // cost.
    if (first == m_first_displayed) return;
    m_first_displayed = first;
    LayoutRows();
    RequestRedraw();
}

bool MWinTabPanel::GetNthDisplayedRowDimensionForColumn(int n, int column, _Dimension* out)
{
    if (!out || !ColumnExists(column, ENG_FN)) return false;
    if (m_rows_per_page <= 0)
    {
        ReportPerPage(ENG_FN, m_id);
        return false;
    }
    // Hidden columns have width 0 and add nothing to the sum.
    float before = 0;
    for (int i = 0; i < column; i++)
        before += m_columns[(size_t)i].width;
    out->x = m_drawn.x + m_render.side_margin + before;
    // n counts from the first displayed row, which may be partly scrolled out. At position 3.5, n
    // = 0 is row 3 and lies half a row above the top of the rows area.
    out->y = m_rows_area.y + ((float)(GetFirstDisplayedRow() + n) - m_first_displayed) * m_row_height;
    out->w = m_columns[(size_t)column].width;
    out->h = m_row_height;
    return true;
}

bool MWinTabPanel::GetRowDimensionForColumn(int row, int column, _Dimension* out)
{
    if (!out) return false;
    // One row of slack on either side lets partly visible rows through. At position 3.5 with 10
    // rows per page, rows 2 to 13 are accepted; others return false without a report.
    if (row < (int)(m_first_displayed - 1) || row >= m_rows_per_page + (int)(m_first_displayed + 1)) return false;
    if (column < 0 || column >= (int)m_columns.size())
    {
        DebugError(ENG_FN, "Column does not exist");
        return false;
    }
    if (m_rows_per_page <= 0) return false;
    const float height = m_rows_area.h / (float)m_rows_per_page;
    out->x = m_columns[(size_t)column].x + m_render.side_margin + m_drawn.x;
    out->w = m_columns[(size_t)column].width;
    out->h = height;
    out->y = m_rows_area.y + ((float)row - m_first_displayed) * height;
    return true;
}

void MWinTabPanel::CropToTableRowsArea(char withHeader)
{
    if (!m_mwin)
    {
        DebugError(ENG_FN, "No mwin.");
        return;
    }
    if (!m_mwin->IsOn()) return;
    // Left edge and width stay those of the rows area in both cases, so the strip taken by the
    // scrollbar remains outside the crop. With the header, the area grows upwards to the header's
    // top.
    _Dimension area = m_rows_area;
    if (withHeader && m_preferences.header_shown)
    {
        const float top = m_drawn.y + m_render.header_top_margin;
        area.h = m_drawn.y + m_drawn.h - m_render.top_margin - top;
        area.y = top;
    }
    TurnOffCrop();
    TurnOnCropToArea(&area);
}

// ---------------------------------------------------------------- layout

void MWinTabPanel::UpdateRowsPerPage()
{
    // A count fixed by the caller does not follow the panel's height.
    if (m_rows_per_page_mode == 0) return;
    static const float k_base[5] = {20, 32, 44, 18, 26};
    const int kind = (int)EngLayoutGetKind(-1);
    // A layout kind outside the table uses the first entry.
    const float base = k_base[kind >= 0 && kind < 5 ? kind : 0];
    const float factor = m_rows_per_page_mode == 2 ? 0.66f : m_rows_per_page_mode == 3 ? 0.4f : 1.0f;
    // At height 400 and base 20 the plain mode gives 20 rows, and mode 2 gives 400 / 13.2, cut to
    // 30. A panel lower than one row gives 0, so users of the count have to check for it before
    // dividing.
    m_rows_per_page = (EngInt32)(m_drawn.h / (base * factor));
}

void MWinTabPanel::LayoutRows()
{
    const float header = GetHeaderHeight();
    // With a header the table starts at the header's own top margin, otherwise at the general one,
    // which LayoutRows also keeps free at the bottom.
    m_top_offset = m_preferences.header_shown ? m_render.header_top_margin : m_render.top_margin;
    m_rows_area.x = m_drawn.x + m_render.side_margin;
    m_rows_area.w = m_drawn.w - 2 * m_render.side_margin;
    m_rows_area.y = m_drawn.y + m_top_offset + header;
    m_rows_area.h = m_drawn.h - m_top_offset - header - m_render.top_margin;
    // Below one row per page the division is avoided and one row takes the whole area.
    m_row_height = m_rows_per_page >= 1 ? m_rows_area.h / (float)m_rows_per_page : m_rows_area.h;
    const int rows = GetNumRows();
    if (IsTouch())
    {
        if (rows > 0 && m_rows_per_page > 0)
        {
            // The furthest position is the one that shows the last full page; it is 0 when all
            // rows fit.
            const float max = rows > m_rows_per_page ? (float)(rows - m_rows_per_page) : 0;
            // The test guards the division when the header takes up the whole height.
            const float speed = m_drawn.h - header > 0 ? m_rows_per_page * m_drawn.h / (m_drawn.h - header) : 0;
            m_scroller.TurnOn(&m_drawn, 1, 0, 0, 0, 0, 0, 0, 0, 1, m_first_displayed, 0, max, speed, 0, 1, 1);
        }
        else
            m_scroller.TurnOff();
    }
    // Everything fits, so the scrollbar is removed and the rows keep the full width. Code that
    // calls LayoutRows must not use an earlier copy of m_scrollbar afterwards.
    if (m_rows_per_page >= rows)
    {
        m_scrollable = 0;
        if (m_scrollbar)
        {
            m_scrollbar->RemoveCallbacks();
            delete m_scrollbar;
            m_scrollbar = nullptr;
        }
        return;
    }
    const float width = m_mwin ? m_mwin->GetScreenLayout()->vert_scrollbar_width : 0;
    if (!m_scrollbar)
    {
        // Owned by the panel, not listed in the group: the panel draws it and hands it its input.
        m_scrollbar = new (std::nothrow)
            MWinVertScrollbar(m_mwin, MWIN_TAB_PANEL_SCROLLBAR_ID, m_group, "MWIN_TEXBUT_DEFAULT", "", 0, 0, 2, 2);
        if (!m_scrollbar)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return;
        }
        // A provisional range; the real one depends on the row count and is set further down on
        // each layout.
        m_scrollbar->SetRange(0.0, 1.0, 0.1, 0.01);
        // The panel's MouseEntered has already run if the mouse is over it, so a scrollbar created
        // now has to be told separately.
        if (m_highlighted) m_scrollbar->MouseEntered();
    }
    const float top = m_area.y + m_top_offset + header;
    m_scrollbar->SetArea(m_area.x + m_area.w - m_render.side_margin - width, top, width,
                         m_area.y + m_area.h - m_render.top_margin - top);
    m_scrollbar->Show();
    // The scrollbar's position and the first displayed row are one value.
    float first = m_first_displayed;
    if (first > (float)(rows - m_rows_per_page)) first = (float)(rows - m_rows_per_page);
    if (first < 0) first = 0;
    // SetRangeInt moves the position to the minimum. The wanted row is therefore held in a local,
    // written back to m_first_displayed, and RegisterFloatVariable then takes the scrollbar's
    // position from it. Registering without notification keeps a mere layout from raising
    // callbacks.
    m_scrollbar->SetRangeInt(0, rows - m_rows_per_page, m_rows_per_page, 1);
    m_first_displayed = first;
    m_scrollbar->RegisterFloatVariable(&m_first_displayed, 1, MWIN_NOTIFY_NEVER);
    // Taken off last, which is why LayoutColumns has to run after this method when widths may
    // change.
    m_rows_area.w -= width;
    m_scrollable = 1;
}

void MWinTabPanel::LayoutColumns()
{
    const float available = m_rows_area.w - 2 * m_render.side_margin;
    int visible = 0, sum = 0, zero = 0;
    for (const _MWinTabPanelColumn& c : m_columns)
        if (!c.hidden)
        {
            visible++;
            sum += c.width_percentage;
            zero += c.width_percentage == 0;
        }
    // Prevents a division by a sum of 0 below, and also covers a table whose columns are all
    // hidden.
    if (!m_auto_widths && sum == 0) m_auto_widths = 1;
    // With 400 units available and percentages 50, 0 and 0, the first column gets 200 and the
    // other two 100 each. Percentages of 60, 60 and 0 exceed 100, so they are scaled by their sum
    // to 200, 200 and 0. If no column is at 0, the given percentages are stretched to fill the
    // width, so 20 and 20 become two halves.
    float x = 0;
    for (_MWinTabPanelColumn& c : m_columns)
    {
        if (c.hidden)
            c.width = 0;
        else if (m_auto_widths)
            c.width = visible > 0 ? available / (float)visible : 0;
        else if (sum >= 100 || zero == 0)
            c.width = available * c.width_percentage / (float)sum;
        else if (c.width_percentage > 0)
            c.width = available * c.width_percentage / 100.0f;
        else
            c.width = available * (100 - sum) / (float)zero / 100.0f;
        // Positions are relative to the table's left edge; drawing adds m_drawn.x and the side
        // margin.
        c.x = x;
        x += c.width;
    }
}

void MWinTabPanel::PositionUpdated()
{
    // A new height can change the automatic row count, and a new width the columns, so all three
    // steps are repeated.
    UpdateRowsPerPage();
    LayoutRows();
    LayoutColumns();
    RequestRedraw();
}

// ---------------------------------------------------------------- drawing

void MWinTabPanel::Render()
{
    if (!m_drawable || !m_mwin || !BeginRender()) return;
    const _MWinTextureState state = GetTextureState();
    if (m_render.draw_back) DrawTexBut(state, &m_drawn);
    RenderBack();
    RenderText();
    // Drawing the cells leaves narrower crops behind; the panel's normal crop is restored before
    // the render callback draws.
    TurnOffCrop();
    TurnOnCrop();
    if (m_render_callback) m_render_callback(this, &m_drawn, state, m_render_user, m_render_value);
    EndRender();
    // The scrollbar is a button of its own, so it is drawn after EndRender and with the window's
    // crop in place of the panel's.
    if (m_scrollbar && m_scrollable)
    {
        TurnOnCropToWindow();
        m_scrollbar->Render();
        TurnOffCrop();
    }
}

void MWinTabPanel::RenderBack()
{
    MWinTextures* textures = m_mwin->GetTextures();
    if (!textures) return;
    auto draw = [&](int slot, _MWinTextureState state, const _Dimension& area, const _ColourRGBA* colour)
    {
        // A standard slot without a texture gives a negative number and is skipped.
        const int texbut = textures->GetStandardTexButNum(slot);
        if (texbut >= 0) textures->DrawTexButInDimension(texbut, state, &area, colour);
    };
    const float header = GetHeaderHeight();
    const float table_x = m_drawn.x + m_render.side_margin;
    if (m_preferences.header_shown)
    {
        CropToTableRowsArea(1);
        const _Dimension row = {table_x, m_drawn.y + m_render.header_top_margin, m_drawn.w - 2 * m_render.side_margin,
                                header};
        if (m_render.header_back)
        {
            const _ColourRGBA alpha = {1, 1, 1, m_render.header_alpha};
            draw(19, m_active ? MWIN_TEXSTATE_NORMAL : MWIN_TEXSTATE_DISABLED, row, &alpha);
        }
        // The sort column may be -1 or lie beyond the present columns, in which case no arrow is
        // drawn.
        if (m_sort.column >= 0 && m_sort.column < (int)m_columns.size())
        {
            const _MWinTabPanelColumn& c = m_columns[(size_t)m_sort.column];
            // The arrow is a square a third of the header's height, at the right end of the
            // column: a header of 30 gives a square of 10, placed 10 below the header's top.
            const float size = header / 3;
            const _Dimension arrow = {table_x + c.x + c.width - size, row.y + (header - size) / 2, size, size};
            draw(m_sort.descending ? 7 : 8, MWIN_TEXSTATE_NORMAL, arrow, nullptr);
        }
    }
    if (m_rows_per_page <= 0)
    {
        ReportPerPage(ENG_FN, m_id);
        return;
    }
    if (m_row_height > 0)
    {
        TurnOffCrop();
        TurnOnCropToArea(&m_rows_area);
        const int first = (int)m_first_displayed;
        // One row more than a page is drawn, because a fractional position shows parts of two
        // rows. At 3.5 with 10 per page, rows 3 to 13 are drawn and the crop trims the first and
        // the last.
        const int end_a = GetLastDisplayedRow() + 1, end_b = first + m_rows_per_page + 1;
        const int end = end_a > end_b ? end_a : end_b;
        // A table without columns has no cells to paint, so its rows are drawn as strips whatever
        // the setting.
        const bool strip = m_columns.empty() || m_rows_as_strip;
        const _ColourRGBA faded = {1, 1, 1, m_render.row_alpha};
        // A null colour is passed for opaque rows, so the tint is used only when there is fading
        // to do.
        const _ColourRGBA* colour = m_render.row_alpha >= 0 && m_render.row_alpha < 1 ? &faded : nullptr;
        for (int row = first; row < end; row++)
        {
            const float y = m_rows_area.y + ((float)row - m_first_displayed) * m_row_height;
            // Rows past the end are filler, drawn only to fill the page. A selected row is painted
            // even when row backgrounds are off, so the selection stays visible. Alternation
            // follows the row number, not the place on screen, so the stripes move with their rows
            // while scrolling.
            int slot;
            if (row >= GetNumRows())
            {
                if (!m_preferences.fill_page || !m_render.row_backgrounds) continue;
                slot = 24;
            }
            else if (m_selected[(size_t)row])
                slot = 23;
            else if (!m_render.row_backgrounds)
                continue;
            else
                slot = m_preferences.alternate_rows && (row & 1) ? 22 : 21;
            if (strip)
                draw(slot, MWIN_TEXSTATE_NORMAL, {m_rows_area.x, y, m_rows_area.w, m_row_height}, colour);
            else
                for (const _MWinTabPanelColumn& c : m_columns)
                    if (c.width > 0)
                        draw(slot, MWIN_TEXSTATE_NORMAL, {table_x + c.x, y, c.width, m_row_height}, colour);
        }
    }
    const float separator = Layout(k_word_separator_width);
    if (m_render.column_separators && m_rows_as_strip && m_columns.size() > 1 && separator > 0)
    {
        TurnOffCrop();
        CropToTableRowsArea(1);
        const _ColourRGBA half = {1, 1, 1, 0.5f};
        float bottom = m_rows_area.y + m_rows_area.h;
        // Without filler rows the separators end at the last real row instead of running down an
        // empty area.
        if (!m_preferences.fill_page)
        {
            const float rows_bottom = m_rows_area.y + ((float)GetNumRows() - m_first_displayed) * m_row_height;
            if (rows_bottom < bottom) bottom = rows_bottom;
        }
        const float top = m_preferences.header_shown ? m_drawn.y + m_render.header_top_margin : m_rows_area.y;
        // Starts at the second column, because each separator is centred on the left edge of its
        // column.
        for (size_t i = 1; i < m_columns.size(); i++)
        {
            const _MWinTabPanelColumn& c = m_columns[i];
            const float x = table_x + c.x - separator / 2;
            const float y = top + m_render.separator_top_inset;
            const float h = bottom - m_render.separator_bottom_inset - y;
            if (h > 0) draw(20, MWIN_TEXSTATE_NORMAL, {x, y, separator, h}, &half);
        }
    }
}

float MWinTabPanel::GetCellTextRoom(int column) const
{
    if (column < 0 || column >= (int)m_columns.size()) return 0;
    const _MWinTabPanelColumn& c = m_columns[(size_t)column];
    const int align = c.align >= 0 ? c.align : m_align;
    const float margin = CellMargin() * (m_mwin ? m_mwin->GetUIScale() : 1);
    // Centred text gives up the margin on both sides, other alignments on one. A column 100 wide
    // with a margin of 4 leaves 92 for centred text and 96 otherwise.
    const float room = c.width - (align == MWIN_TEXT_ALIGN_CENTRE ? 2 * margin : margin);
    return room > 0 ? room : 0;
}

float MWinTabPanel::MeasureCellText(int row, int column, const char* text)
{
    EngFont* font = GetFont();
    if (!font || !text || column < 0 || column >= (int)m_columns.size()) return 0;
    const _MWinTabPanelColumn& c = m_columns[(size_t)column];
    float old_x, old_y;
    // The scale is kept in the font object, so it is saved here and put back after measuring;
    // otherwise later users of the font would inherit this cell's scale.
    font->GetScale(&old_x, &old_y);
    PrepareFont();
    float x, y;
    font->GetScale(&x, &y);
    float sx = 1;
    if (m_scale_cb)
        if (const float* pair = m_scale_cb(row, column, this)) sx = pair[0];
    if (c.own_scale) sx *= c.scale_x;
    font->SetScale(x * sx, y);
    const float width = font->GetStringWidth(text);
    font->SetScale(old_x, old_y);
    return width;
}

void MWinTabPanel::DrawCellText(EngFont* font, const char* text, const _Dimension* cell, int align, float scaleX,
                                float scaleY, const _ColourRGBA* colour)
{
    // Cells clipped away completely arrive with a height or width of 0 or less and end here.
    if (!text || !text[0] || cell->w <= 0 || cell->h <= 0) return;
    // The cell's factors multiply the scale read just after this call, so the font has to be
    // prepared again for each cell.
    PrepareFont();
    float x, y;
    font->GetScale(&x, &y);
    font->SetScale(x * scaleX, y * scaleY);
    font->SetColour(colour->r, colour->g, colour->b, colour->a);
    TurnOffCrop();
    // Cropping to the cell keeps a long text from running into the neighbouring column.
    TurnOnCropToArea(cell);
    m_mwin->DrawText(m_font, align, CellMargin(), cell->x, cell->y, cell->w, cell->h, nullptr, text, 0, 0, 1,
                     m_shrink_to_fit);
}

void MWinTabPanel::RenderText()
{
    if (!m_entry_cb || (m_columns.empty() && m_selected.empty() && !m_preferences.header_shown)) return;
    if (m_row_height <= 0) return;
    if (m_rows_per_page <= 0)
    {
        ReportPerPage(ENG_FN, m_id);
        return;
    }
    EngFont* font = GetFont();
    if (!font) return;
    _ColourRGBA text_colour;
    TextColourForDrawing(&text_colour);
    const float table_x = m_drawn.x + m_render.side_margin;
    if (m_preferences.header_shown)
    {
        const float header = GetHeaderHeight();
        for (int column = 0; column < (int)m_columns.size(); column++)
        {
            const _MWinTabPanelColumn& c = m_columns[(size_t)column];
            if (c.width <= 0) continue;
            float sx = m_header_scale_x, sy = m_header_scale_y;
            // Row -1 stands for the header in all three callbacks.
            if (m_scale_cb)
                if (const float* pair = m_scale_cb(-1, column, this))
                {
                    sx *= pair[0];
                    sy *= pair[1];
                }
            // The header's colour tints the button's text colour, whereas a colour from the
            // callback replaces the product altogether.
            _ColourRGBA colour = {m_header_colour.r * text_colour.r, m_header_colour.g * text_colour.g,
                                  m_header_colour.b * text_colour.b, m_header_colour.a * text_colour.a};
            if (m_colour_cb)
                if (const _ColourRGBA* given = m_colour_cb(-1, column, this)) colour = *given;
            const _Dimension cell = {table_x + c.x, m_drawn.y + m_render.header_top_margin, c.width, header};
            DrawCellText(font, m_entry_cb(-1, column, this), &cell, c.align >= 0 ? c.align : m_align, sx, sy, &colour);
        }
    }
    const int first = GetFirstDisplayedRow();
    // One row beyond the page, for the part that shows at the bottom during a fractional scroll.
    const int end = first + m_rows_per_page + 1;
    for (int row = first; row < end && row < GetNumRows(); row++)
    {
        const float y = m_rows_area.y + ((float)row - m_first_displayed) * m_row_height;
        for (int column = 0; column < (int)m_columns.size(); column++)
        {
            const _MWinTabPanelColumn& c = m_columns[(size_t)column];
            if (c.width <= 0) continue;
            float sx = 1, sy = 1;
            if (m_scale_cb)
                if (const float* pair = m_scale_cb(row, column, this))
                {
                    sx = pair[0];
                    sy = pair[1];
                }
            // The column's own scale is applied on top of the callback's and does not replace it.
            if (c.own_scale)
            {
                sx *= c.scale_x;
                sy *= c.scale_y;
            }
            _ColourRGBA colour = text_colour;
            if (m_colour_cb)
                if (const _ColourRGBA* given = m_colour_cb(row, column, this)) colour = *given;
            // Multiplied after the callback, so a column's tint also affects colours the callback
            // supplied.
            if (c.own_colour)
            {
                colour.r *= c.colour.r;
                colour.g *= c.colour.g;
                colour.b *= c.colour.b;
                colour.a *= c.colour.a;
            }
            // The cell, clipped to the rows area.
            _Dimension cell = {table_x + c.x, y, c.width, m_row_height};
            // A row of height 20 that starts 10 above the area is cut to its lower 10 units. The
            // text crop is set from this cell, so without the clipping partly scrolled rows would
            // write over the header.
            const float top = m_rows_area.y, bottom = m_rows_area.y + m_rows_area.h;
            if (cell.y < top)
            {
                cell.h -= top - cell.y;
                cell.y = top;
            }
            if (cell.y + cell.h > bottom) cell.h = bottom - cell.y;
            const float right = m_rows_area.x + m_rows_area.w;
            if (cell.x + cell.w > right) cell.w = right - cell.x;
            DrawCellText(font, m_entry_cb(row, column, this), &cell, c.align >= 0 ? c.align : m_align, sx, sy, &colour);
        }
    }
    TurnOffCrop();
}

// ---------------------------------------------------------------- input

bool MWinTabPanel::OffersToScrollbar() const
{
    // A drag keeps its claim on the input even after the mouse has left the scrollbar.
    return m_scrollbar && (m_scrollbar->IsDragging() || m_scrollbar->IsMouseOver());
}

char MWinTabPanel::HandleMouseButtonPressed(char button, char pressed, char extra)
{
    if (OffersToScrollbar())
    {
        const char taken = m_scrollbar->HandleMouseButtonPressed(button, pressed, extra);
        // The scrollbar has written its position to m_first_displayed, which it is bound to; the
        // layout brings the rest of the geometry into line.
        LayoutRows();
        RequestRedraw();
        // Tick copies the scroller's position into m_first_displayed, so the scroller has to
        // follow the scrollbar or the table would jump back.
        if (IsTouch()) m_scroller.SetPosY(m_first_displayed);
        return taken;
    }
    // The touch scroller gets presses and releases before the checks below, so it also sees a
    // release that ends outside the panel.
    if (IsTouch() && m_mwin)
        m_scroller.HandleMouseButton(button, pressed, m_mwin->GetMouseX(), m_mwin->GetMouseY(), 0, 0);
    if (!m_set_up) return 0;
    if (!(m_highlighted && m_active && m_shown) || button != 0)
    {
        // A release away from the panel also lands here and ends the press without selecting
        // anything.
        m_pressed = 0;
        m_dragging = 0;
        return 0;
    }
    RequestRedraw();
    if (pressed)
    {
        // A press is only noted; sorting and selecting happen on release, when it is known whether
        // the table was dragged.
        m_pressed = 1;
        return 1;
    }
    m_pressed = 0;
    const float mx = m_mwin->GetMouseX(), my = m_mwin->GetMouseY();
    if (m_preferences.header_shown && !m_dragging && my >= m_drawn.y + m_render.header_top_margin && my < m_rows_area.y)
    {
        // A click on the header is used up even when the table cannot be sorted, so it does not go
        // on to something else.
        if (!m_preferences.sortable) return 1;
        float x = m_drawn.x + m_render.side_margin;
        for (int column = 0; column < (int)m_columns.size(); column++)
        {
            const float w = m_columns[(size_t)column].width;
            if (w > 0 && mx >= x && mx < x + w)
            {
                // A second click on the sorted column reverses it; another column starts ascending
                // and the old one is remembered as the previous sort.
                if (column == m_sort.column)
                    m_sort.descending = !m_sort.descending;
                else
                    SetSortInfo(column, 0, 1);
                RaiseCallback(-1, 0, 1, 1);
                return 1;
            }
            x += w;
        }
        return 1;
    }
    if (m_preferences.selection_active && !m_dragging && m_row_height > 0 && my >= m_rows_area.y &&
        my < m_rows_area.y + m_rows_area.h)
    {
        // With rows 20 high from y = 100 and row 3 on top, a click at 145 gives (int)(45 / 20) + 3
        // = row 5. Clicks on filler rows below the last row are used up without effect.
        const int row = (int)((my - m_rows_area.y) / m_row_height) + GetFirstDisplayedRow();
        if (row < 0 || row >= GetNumRows()) return 1;
        // In mode 2 each click toggles its row and leaves the rest selected. Otherwise the clicked
        // row replaces the selection, unless Shift or Ctrl is held.
        if (m_preferences.multi_select == 2)
            SelectRow(row, -1, 1, 1);
        else
        {
            if (!ShiftOrCtrl()) ClearSelection();
            SelectRow(row, 1, 1, 1);
        }
    }
    return 1;
}

char MWinTabPanel::HandleDoubleClick(char button)
{
    if (OffersToScrollbar()) return m_scrollbar->HandleDoubleClick(button);
    if (button != 0 || !m_highlighted || !m_set_up || !m_active || !m_shown) return 0;
    if (m_preferences.selection_active && m_preferences.multi_select == 0)
    {
        // The first click of the pair has already selected the row, so the selected row is
        // reported again with event value 2, which lets the callback tell it from a single click.
        const int row = GetFirstSelectedRow();
        if (row >= 0) SelectRow(row, 1, 1, 2);
        return 1;
    }
    if (IsTouch() && m_mwin) return m_scroller.HandleDoubleClick(button, m_mwin->GetMouseX(), m_mwin->GetMouseY());
    return 0;
}

void MWinTabPanel::CancelPress()
{
    // The scrollbar and the touch scroller track presses of their own, so both have to be released
    // along with the panel's.
    if (m_scrollbar) m_scrollbar->CancelPress();
    if (IsTouch()) m_scroller.HandleMouseButton(0, 0, 0, 0, 1, 0);
    MWinButton::CancelPress();
}

char MWinTabPanel::HandleMouseMove()
{
    // While the thumb is being dragged, moves go to the scrollbar alone, wherever the mouse is.
    if (m_scrollbar && m_scrollbar->IsDragging())
    {
        m_scrollbar->HandleMouseMove();
        LayoutRows();
        RequestRedraw();
        return 1;
    }
    if (IsTouch() && m_mwin && m_scroller.HandleMouseMove(m_mwin->GetMouseX(), m_mwin->GetMouseY(), 0))
    {
        RequestRedraw();
        return 1;
    }
    return MWinButton::HandleMouseMove();
}

void MWinTabPanel::MoveSelection(int rows)
{
    const int current = GetFirstSelectedRow();
    // Nothing is selected, so there is no row to start from and none is chosen.
    if (current < 0) return;
    int next = current + rows;
    if (next < 0) next = 0;
    if (next > GetNumRows() - 1) next = GetNumRows() - 1;
    // At either end the selection stays put and the callback is not raised again. With 50 rows, a
    // step of 10 from row 48 stops at 49.
    if (next == current) return;
    // The old flag is cleared directly, before SelectRow, because nothing may follow the callback
    // that SelectRow raises.
    m_selected[(size_t)current] = 0;
    SelectRow(next, 1, 1, 0);
}

char MWinTabPanel::HandleMouseWheel(int count)
{
    if (!m_highlighted || !m_shown || !m_set_up) return 0;
    // A scrollable table passes the wheel to its scrollbar, whatever part of the panel the mouse
    // is over; the layout then picks up the new row.
    if (m_scrollbar)
    {
        const char taken = m_scrollbar->HandleMouseWheel(count);
        LayoutRows();
        RequestRedraw();
        return taken;
    }
    if (!m_scrollable && m_preferences.multi_select == 0 && count != 0)
    {
        // Without scrolling, the wheel steps the selection instead: a positive count moves one row
        // up, a negative one down, by a single row however large the count.
        MoveSelection(count > 0 ? -1 : 1);
        return 1;
    }
    return 0;
}

char MWinTabPanel::HandleKeyDown(int key)
{
    if (!m_set_up || !m_shown || !m_highlighted) return 0;
    int rows = 0;
    switch (key)
    {
    // 33 and 34 move by a page up or down, 38 and 40 by one row.
    case 33:
        rows = -m_rows_per_page;
        break;
    case 34:
        rows = m_rows_per_page;
        break;
    case 38:
        rows = -1;
        break;
    case 40:
        rows = 1;
        break;
    default:
        FillStillExistsCheckInfo(0);
        // Other keys belong to the key callback. Its result is returned at once, so the panel is
        // not touched after it.
        if (m_key_callback && DoWeStillExist(0)) return m_key_callback(key, this);
        return 0;
    }
    if (m_scrollable)
    {
        // Starts from the whole row, so a fractional position is lined up with a row edge again.
        // With 100 rows and 10 per page, a page down from row 85 is held at 90.
        float first = (float)(GetFirstDisplayedRow() + rows);
        const float last_first = (float)(GetNumRows() - m_rows_per_page);
        if (first > last_first) first = last_first;
        if (first < 0) first = 0;
        if (first != m_first_displayed)
        {
            m_first_displayed = first;
            LayoutRows();
            RequestRedraw();
        }
    }
    else if (m_preferences.selection_active && m_preferences.multi_select == 0)
        MoveSelection(rows);
    // The key counts as used even when the table was already at its end.
    return 1;
}

char MWinTabPanel::IsCapturingInput()
{
    return m_scrollbar ? m_scrollbar->IsCapturingInput() : 0;
}

void MWinTabPanel::MouseEntered()
{
    MWinButton::MouseEntered();
    // The scrollbar is not listed in the group, so it learns of the mouse through the panel.
    if (m_scrollbar) m_scrollbar->MouseEntered();
}

void MWinTabPanel::MouseLeft()
{
    MWinButton::MouseLeft();
    if (m_scrollbar) m_scrollbar->MouseLeft();
}

char MWinTabPanel::Tick()
{
    if (!IsTouch()) return 0;
    // The scroller rests while the thumb is dragged, because both would write m_first_displayed
    // and pull the table in different directions.
    if (m_set_up && m_scroller.IsOn() && !(m_scrollbar && m_scrollbar->IsDragging()))
    {
        m_scroller.Tick();
        // The position may have a fraction here, which is what makes touch scrolling move smoothly
        // between rows.
        m_first_displayed = m_scroller.GetPosY();
        // The scrollbar follows the scroller without notification, so scrolling by touch does not
        // raise its callback on each tick.
        if (m_scrollbar) m_scrollbar->UpdateFromRegisteredVariable(MWIN_NOTIFY_NEVER);
        RequestRedraw();
    }
    return 1;
}
