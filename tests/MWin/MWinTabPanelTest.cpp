// Tables on a UI root without a device: setting up and its refusals, column
// widths, rows per page and the scrollbar, scrolling, sorting by the header,
// the selection modes with the mouse, keys and wheel, and cell rectangles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MWinScrollbar.h"
#include "MWinTabPanel.h"
#include "MWinTestSupport.h"

namespace
{
// Feeds clicks, keys and wheel turns to tables on a real UI root, and compares what getters, log
// and callback report. Panel() makes a table whose callback, Record, appends an Event to g_events.
// SetUp empties that list and the global key states, since both outlive the fixture. Clicks travel
// through the root as screen positions and are followed by a tick, while keys and the wheel go
// straight to the panel. Expected positions follow from the window at (100, 100) and the panel 10
// further in.
struct Event
{
    int row, selected, header, value;
    bool operator==(const Event& o) const
    {
        return row == o.row && selected == o.selected && header == o.header && value == o.value;
    }
};
// GoogleTest finds this operator by argument lookup and prints a failed comparison as
// row/selected/header/value instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << e.row << "/" << e.selected << "/" << e.header << "/" << e.value;
}
// Global because the callback is a plain function without state of its own. Events stay in the
// order they were reported, so tests may index from the front or take the last.
std::vector<Event> g_events;

void Record(MWin*, _MWinButtonCallbackInfo* info, int, int)
{
    g_events.push_back({info->tab_row, info->tab_selected, info->tab_header_click, info->tab_event_value});
}

const char* Text(int, int, MWinTabPanel*)
{
    return "x";
}

class MWinTabPanelTest : public ::testing::Test, public MWinFixture
{
  protected:
    void SetUp() override
    {
        g_events.clear();
        // A key counts as held here while its entry is 2, so a leftover entry would turn a plain
        // click into a modified one.
        memset(eng_key_states, 0, sizeof(eng_key_states));
        MWinCollection* c = mwin->GetDesktop()->AddCollection("MAIN");
        _MWinWindowCreateInfo info = WindowInfo(100, 100, 400, 300);
        window = c->AddWindow("WIN", &info);
    }
    void TearDown() override { memset(eng_key_states, 0, sizeof(eng_key_states)); }

    // Drawn at (110, 110), 208 x 130; with the header its rows start at 130.
    MWinTabPanel* Panel(int rows, int columns, int per_page, char header = 0)
    {
        MWinTabPanel* p = window->AddTabPanel("T", "MWIN_TEXBUT_NONE", 10, 10, 208, 130);
        p->SetCallback(Record, 0, 0);
        // The first value switches the header on and the sixth sorting: the header test passes 0
        // there to stop clicks from sorting.
        p->SetPreferencesValues(header, 1, 1, 1, 0, 1, 0);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(p->SetEntryCallback(rows, columns, per_page, Text));
        return p;
    }
    void ClickAt(float x, float y)
    {
        // Click moves the mouse, presses and releases; the tick then carries out what the click
        // left queued, before the caller checks.
        Click(x, y);
        mwin->Tick();
    }

    MWinWindow* window = nullptr;
};
} // namespace

TEST_F(MWinTabPanelTest, SettingUpRefusesWhatCannotBeATable)
{
    MWinTabPanel* p = window->AddTabPanel("T", "MWIN_TEXBUT_NONE", 10, 10, 208, 130);
    EXPECT_EQ(MWIN_BUTTON_TAB_PANEL, p->GetType());
    EXPECT_FALSE(p->IsSetUp());
    EXPECT_FALSE(p->SetNumRows(3));
    EXPECT_TRUE(LogHas("Not setup."));
    struct Case
    {
        // A case breaks one argument and keeps the others valid, so the logged reason can only be
        // that one. The null callback is refused because none has been stored yet.
        int rows, columns;
        MWinTabPanelEntryCB callback;
        const char* log;
    } cases[] = {
        {3, 0, Text, "invalid num cols 0 (ID: T)"},
        {-1, 2, Text, "invalid num rows -1 (ID: T)"},
        {3, 2, nullptr, "Null callback entry (ID: T)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(p->SetEntryCallback(c.rows, c.columns, 5, c.callback)) << c.log;
        EXPECT_TRUE(LogHas(c.log)) << c.log;
    }
    // No rows at all is a valid table, unlike no columns.
    ASSERT_TRUE(p->SetEntryCallback(0, 2, 5, Text));
    EXPECT_TRUE(p->IsSetUp());
    EXPECT_TRUE(p->SetEntryCallback(4, 3, 5, nullptr)); // the callback stays
    EXPECT_EQ(-1, p->GetFirstSelectedRow());
    // With 4 rows and 3 columns the valid indices end at 3 and 2, so row 7 and column 3 are
    // refused.
    EXPECT_FALSE(p->SelectRow(7, 1, 0, 0));
    EXPECT_TRUE(LogHas("Bad row number [7]"));
    EXPECT_FALSE(p->SetColumnTextAlign(3, MWIN_TEXT_ALIGN_LEFT));
    EXPECT_TRUE(LogHas("Column does not exist [3]"));
    EXPECT_FALSE(p->SetColumnWidthPercentage(0, 101));
    EXPECT_TRUE(LogHas("Invalid percentage: [101]"));
    p->RemoveAllRows();
    EXPECT_FALSE(p->SelectRow(0, 1, 0, 0));
    EXPECT_TRUE(LogHas("No rows"));
    p->Reset();
    EXPECT_FALSE(p->IsSetUp());
    EXPECT_EQ(0, p->GetNumColumns());
}

TEST_F(MWinTabPanelTest, ColumnWidthsFromPercentages)
{
    // 208 wide, less the side margins twice: 200 to share.
    struct Case
    {
        // Percentages count relative to their sum: 60 and 20 give 60/80 and 20/80 of 200, that is
        // 150 and 50, and 80 and 40 give 133.3 and 66.7. A 0 beside a set column takes what is
        // left, so 50 and 0 give 100 each.
        int first, second;
        float widths[2];
    } cases[] = {
        {50, 0, {100, 100}},
        {30, 30, {100, 100}},
        {60, 20, {150, 50}},
        {60, 60, {100, 100}},
        {80, 40, {400 / 3.0f, 200 / 3.0f}},
    };
    MWinTabPanel* p = Panel(3, 2, 5);
    for (const Case& c : cases)
    {
        // Both columns are set before checking, since after the first call the second still has
        // the value of the previous case.
        ASSERT_TRUE(p->SetColumnWidthPercentage(0, c.first));
        ASSERT_TRUE(p->SetColumnWidthPercentage(1, c.second));
        EXPECT_NEAR(c.widths[0], p->GetColumn(0)->width, 1e-3) << c.first << "," << c.second;
        EXPECT_NEAR(c.widths[1], p->GetColumn(1)->width, 1e-3) << c.first << "," << c.second;
        // A column's x counts from the left of the column area, not the screen, so the second
        // starts at the first one's width.
        EXPECT_NEAR(c.widths[0], p->GetColumn(1)->x, 1e-3);
    }
    // All 0: equal widths, and they stay equal when the layout runs again.
    p->SetColumnWidthPercentage(0, 0);
    p->SetColumnWidthPercentage(1, 0);
    EXPECT_EQ(100, p->GetColumn(0)->width);
    // 308 less 8 leaves 300, or 150 for each of the two columns.
    p->SetArea(10, 10, 308, 130);
    EXPECT_EQ(150, p->GetColumn(1)->width);

    // A hidden column has no width; the others share.
    MWinTabPanel* three = Panel(3, 3, 5);
    three->SetColumnWidthPercentage(0, 50);
    three->SetColumnWidthPercentage(1, 0);
    three->SetColumnWidthPercentage(2, 0);
    // Column 0 takes 50% of 200, and the two columns at 0 share the other 100.
    EXPECT_EQ(50, three->GetColumn(2)->width);
    three->HideColumn(1, 1);
    EXPECT_EQ(0, three->GetColumn(1)->width);
    EXPECT_EQ(100, three->GetColumn(0)->width);
    EXPECT_EQ(100, three->GetColumn(2)->width);
    // The hidden column takes no room, so column 2 moves up against column 0.
    EXPECT_EQ(100, three->GetColumn(2)->x);
}

TEST_F(MWinTabPanelTest, RowsThatFitHaveNoScrollbarAndKeysMoveTheSelection)
{
    MWinTabPanel* p = Panel(5, 2, 5);
    EXPECT_FALSE(p->IsScrollable());
    EXPECT_EQ(nullptr, p->GetScrollbar());
    ASSERT_TRUE(p->SelectRow(2, 1, 0, 0));
    // Reports the mouse as over the panel directly, without a move through the root.
    p->MouseEntered();
    struct Step
    {
        // From row 2, key 40 goes down and stops at the last row, 38 goes up one, and 33 and 34
        // jump to the first and last row of the single page. Key 65 changes nothing.
        int key, row;
    } steps[] = {{40, 3}, {40, 4}, {40, 4}, {38, 3}, {33, 0}, {34, 4}, {65, 4}};
    for (const Step& s : steps)
    {
        // A key that cannot move any further, like the third 40, still counts as handled; only 65
        // is passed on.
        EXPECT_EQ(s.key != 65, p->HandleKeyDown(s.key) != 0) << s.key;
        EXPECT_EQ(s.row, p->GetFirstSelectedRow()) << s.key;
        EXPECT_EQ(1, p->GetNumSelectedRows());
    }
    // The first event is for row 3, so the SelectRow(2) before the keys reported nothing. A
    // selection by key carries event value 0, where a click carries 1.
    EXPECT_EQ((Event{3, 1, 0, 0}), g_events[0]);
    // The wheel moves it too: away from the user is up.
    EXPECT_EQ(1, p->HandleMouseWheel(1));
    EXPECT_EQ(3, p->GetFirstSelectedRow());
    EXPECT_EQ(1, p->HandleMouseWheel(-1));
    EXPECT_EQ(4, p->GetFirstSelectedRow());
}

TEST_F(MWinTabPanelTest, MoreRowsScrollWithTheirScrollbar)
{
    MWinTabPanel* p = Panel(20, 2, 5);
    ASSERT_TRUE(p->IsScrollable());
    MWinVertScrollbar* bar = p->GetScrollbar();
    ASSERT_NE(nullptr, bar);
    EXPECT_STREQ(MWIN_TAB_PANEL_SCROLLBAR_ID, bar->GetID());
    EXPECT_EQ(0, bar->GetMin());
    // The scrollbar position is the first displayed row: 20 rows less a page of 5 leave 15 as the
    // highest.
    EXPECT_EQ(15, bar->GetMax());
    EXPECT_EQ(5, bar->GetBigStep());
    // The scrollbar takes its width from the rows: 208 - 4 - 30.
    EXPECT_EQ(174, p->GetRowsArea()->w);

    p->MouseEntered();
    EXPECT_EQ(1, p->HandleKeyDown(34));
    EXPECT_EQ(5, p->GetFirstDisplayedRow());
    EXPECT_EQ(1, p->HandleKeyDown(40));
    EXPECT_EQ(6, p->GetFirstDisplayedRow());
    EXPECT_EQ(-1, p->GetFirstSelectedRow()); // scrolling, not selecting
    struct Case
    {
        // ScrollToRow puts the row in the middle of the page, two below the first, and keeps the
        // first within 0 to 15: 8 gives 6 and 14 gives 12, while 19 would give 17 and stops at 15,
        // and 1 would give -1 and stops at 0.
        int row, first;
    } cases[] = {{19, 15}, {8, 6}, {1, 0}, {14, 12}};
    for (const Case& c : cases)
    {
        p->ScrollToRow(c.row);
        EXPECT_EQ(c.first, p->GetFirstDisplayedRow()) << c.row;
        EXPECT_EQ(c.first, bar->GetPos()) << c.row;
    }
    p->ScrollToEnd();
    EXPECT_EQ(15, p->GetFirstDisplayedRow());
    EXPECT_EQ(19, p->GetLastDisplayedRow());

    // Selecting a row off the page brings it to the page's edge.
    p->SetFirstDisplayedRow(0);
    // Row 12 lies below the page 0..4 and becomes its last row: 12 - 4 = 8.
    p->SelectRow(12, 1, 0, 0);
    EXPECT_EQ(8, p->GetFirstDisplayedRow());
    // Row 2 lies above the page 8..12 and becomes its first row.
    p->SelectRow(2, 1, 0, 0);
    EXPECT_EQ(2, p->GetFirstDisplayedRow());

    // The wheel goes to the scrollbar.
    EXPECT_TRUE(p->TakesWheel(1));
    // Two notches towards the user move two rows on, from 2 to 4.
    EXPECT_EQ(1, p->HandleMouseWheel(-2));
    EXPECT_EQ(4, p->GetFirstDisplayedRow());

    // Fewer rows again: the scrollbar goes.
    p->SetNumRows(4);
    EXPECT_EQ(nullptr, p->GetScrollbar());
}

TEST_F(MWinTabPanelTest, TheHeaderSortsAndReportsItsClicks)
{
    MWinTabPanel* p = Panel(3, 2, 5, 1);
    // Header 110..130; the columns 100 wide from 112.
    ClickAt(150, 120);
    // The pointer is read again after later clicks, so it must refer to the panel's live sort
    // state and not to a copy.
    const _MWinTabPanelSortInfo* sort = p->GetSortInfo();
    EXPECT_EQ(0, sort->column);
    EXPECT_EQ(0, sort->descending);
    // A second click on the sorted column turns the order round; a click on another column starts
    // ascending and keeps the old column and its order as the previous ones.
    ClickAt(150, 120);
    EXPECT_EQ(1, sort->descending);
    ClickAt(250, 120);
    EXPECT_EQ(1, sort->column);
    EXPECT_EQ(0, sort->descending);
    EXPECT_EQ(0, sort->previous_column);
    EXPECT_EQ(1, sort->previous_descending);
    ASSERT_EQ(3u, g_events.size());
    // A header click belongs to no row, hence -1 and nothing selected.
    EXPECT_EQ((Event{-1, 0, 1, 1}), g_events[2]);
    EXPECT_EQ(-1, p->GetFirstSelectedRow()); // no row was touched

    // Column -1 means unsorted and clears the remembered previous column too.
    p->SetSortInfo(-1, 0, 0);
    EXPECT_EQ(-1, sort->column);
    EXPECT_EQ(-1, sort->previous_column);
    p->SetPreferencesValues(1, 1, 1, 1, 0, 0, 0); // not sortable
    ClickAt(150, 120);
    EXPECT_EQ(-1, sort->column);
}

TEST_F(MWinTabPanelTest, SelectionModesWithTheMouse)
{
    // No header: rows from 112, 126 / 5 = 25.2 high.
    auto row_y = [](int row) { return 112 + 25.2f * row + 10; };
    MWinTabPanel* p = Panel(5, 2, 5);
    // row_y lands 10 below a row's top: row 1 spans 137.2 to 162.4 and is clicked at 147.2.
    ClickAt(150, row_y(1));
    eng_key_states[17] = 2; // Ctrl adds in modes 0 and 1
    ClickAt(150, row_y(3));
    eng_key_states[17] = 0;
    EXPECT_EQ(2, p->GetNumSelectedRows());
    // Without Ctrl a click replaces the selection, so rows 1 and 3 give way to row 2.
    ClickAt(150, row_y(2));
    EXPECT_EQ(1, p->GetNumSelectedRows());
    EXPECT_EQ(2, p->GetFirstSelectedRow());
    EXPECT_EQ((Event{2, 1, 0, 1}), g_events.back());

    // A double click reports the selected row with event 2.
    Move(150, row_y(2));
    // The call is given no position, so the mouse has to be over row 2 beforehand.
    EXPECT_EQ(1, p->HandleDoubleClick(0));
    EXPECT_EQ((Event{2, 1, 0, 2}), g_events.back());

    p->SetMultiSelect(1);
    EXPECT_EQ(0, p->GetNumSelectedRows()); // a new mode starts empty
    ClickAt(150, row_y(0));
    eng_key_states[16] = 2;
    ClickAt(150, row_y(4));
    eng_key_states[16] = 0;
    // With key 16 held in mode 1, the second click adds row 4 alone: rows 1 to 3 stay out, and
    // asking past the last selected row gives -1.
    EXPECT_EQ(0, p->GetNthSelectedRow(0));
    EXPECT_EQ(4, p->GetNthSelectedRow(1));
    EXPECT_EQ(-1, p->GetNthSelectedRow(2));

    p->SetMultiSelect(2);
    ClickAt(150, row_y(1));
    ClickAt(150, row_y(3));
    // Mode 2 toggles without a held key, so the second click on row 1 clears it again, and its
    // event reports selected as 0.
    ClickAt(150, row_y(1));
    EXPECT_EQ(1, p->GetNumSelectedRows());
    EXPECT_EQ(3, p->GetFirstSelectedRow());
    EXPECT_EQ((Event{1, 0, 0, 1}), g_events.back());

    // Below the last row and with selection off nothing happens.
    p->SetNumRows(2);
    // Only rows 0 and 1 remain, so row 3 has left the selection and this click hits empty space.
    ClickAt(150, row_y(4));
    EXPECT_EQ(0, p->GetNumSelectedRows());
    p->SetSelectionActive(0);
    ClickAt(150, row_y(0));
    EXPECT_EQ(0, p->GetNumSelectedRows());
}

TEST_F(MWinTabPanelTest, CellRectanglesAndBoundVariables)
{
    MWinTabPanel* p = Panel(3, 2, 5);
    _Dimension d;
    ASSERT_TRUE(p->GetRowDimensionForColumn(2, 1, &d));
    EXPECT_FLOAT_EQ(212, d.x);
    EXPECT_FLOAT_EQ(100, d.w);
    // Row 2 starts at 112 + 50.4 = 162.4, and column 1 at 112 + 100 = 212, both in screen
    // coordinates.
    EXPECT_FLOAT_EQ(112 + 2 * 25.2f, d.y);
    EXPECT_FLOAT_EQ(25.2f, d.h);
    EXPECT_FALSE(p->GetRowDimensionForColumn(6, 1, &d));
    EXPECT_FALSE(p->GetRowDimensionForColumn(1, 2, &d));
    // Nothing is scrolled, so the displayed row 1 is also row 1 of the table.
    ASSERT_TRUE(p->GetNthDisplayedRowDimensionForColumn(1, 1, &d));
    EXPECT_FLOAT_EQ(212, d.x);
    EXPECT_FLOAT_EQ(112 + 25.2f, d.y);

    int chosen = 1;
    // Registering selects the row the variable holds, and later selections are written back
    // through the pointer, so the variable must stay alive while rows are being selected.
    ASSERT_TRUE(p->RegisterIntVariable(&chosen, 1));
    EXPECT_EQ(1, p->GetFirstSelectedRow());
    p->SelectRow(2, 1, 0, 0);
    EXPECT_EQ(2, chosen);

    // A char holds rows up to 127 only.
    MWinTabPanel* big = Panel(300, 1, 5);
    char small = 0;
    big->MWinButton::RegisterCharVariable(&small);
    big->SelectRow(100, 1, 0, 0);
    EXPECT_EQ(100, small);
    // 200 is beyond 127, so the variable keeps 100 and the log names the row instead of storing a
    // wrapped number.
    big->SelectRow(200, 1, 0, 0);
    EXPECT_EQ(100, small);
    EXPECT_TRUE(LogHas("Row 200 does not fit the bound char (ID: T)"));
    big->SetSelectionActive(0);
    EXPECT_FALSE(big->RegisterIntVariable(&chosen, 1));
    EXPECT_TRUE(LogHas("Selection not active"));
}
