#pragma once
// The table control: rows and columns of texts with an optional header row,
// single or multiple row selection, a sort indicator in the header and its own
// vertical scrollbar when there are more rows than fit. The panel never stores
// texts: the owner gives the numbers of rows and columns and a callback that
// returns a cell's text on demand (row -1 asks for the header).
#include <vector>

#include "EngScroller.h"
#include "MWinButton.h"

class MWinTabPanel;
class MWinVertScrollbar;

typedef const char* (*MWinTabPanelEntryCB)(int row, int column, MWinTabPanel* panel);
// Null changes nothing.
typedef const _ColourRGBA* (*MWinTabPanelColourCB)(int row, int column, MWinTabPanel* panel);
// An x, y scale pair, or null to change nothing.
typedef const float* (*MWinTabPanelTextScaleCB)(int row, int column, MWinTabPanel* panel);

struct _MWinTabPanelColumn
{
    EngUInt8 width_percentage; // 0-100
    float width;               // computed, design units
    float x;                   // computed, from the table's left edge
    EngInt32 align;            // -1: the button's alignment
    EngUInt8 own_scale;
    float scale_x, scale_y;
    EngUInt8 own_colour;
    _ColourRGBA colour;
    EngUInt8 hidden;
};

struct _MWinTabPanelPreferences
{
    char header_shown;
    char alternate_rows;
    char fill_page;
    char selection_active;
    char multi_select; // 0 single, 1 several rows, 2 each click toggles its row
    char sortable;
    float header_height; // used when > 0
};

// In the setters a negative value keeps the current one.
struct _MWinTabPanelRenderPreferences
{
    char draw_back;
    float side_margin;
    float top_margin;
    float header_top_margin;
    char column_separators;
    float separator_top_inset;
    float separator_bottom_inset;
    char row_backgrounds;
    float row_alpha;
    char header_back;
    float header_alpha;
};

struct _MWinTabPanelSortInfo
{
    EngInt32 column; // -1 none
    char descending;
    EngInt32 previous_column;
    char previous_descending;
};

#define MWIN_TAB_PANEL_SCROLLBAR_ID "MWIN_TP_VS_ID"

class MWinTabPanel : public MWinButton
{
  public:
    MWinTabPanel(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, float x, float y, float w, float h);
    ~MWinTabPanel() override;

    void PositionUpdated() override;
    char Tick() override;
    void Render() override;
    char HandleMouseButtonPressed(char button, char pressed, char extra) override;
    char HandleDoubleClick(char button) override;
    void CancelPress() override;
    char HandleMouseMove() override;
    char HandleMouseWheel(int count) override;
    char HandleKeyDown(int key) override;
    char IsCapturingInput() override;
    void MouseEntered() override;
    void MouseLeft() override;

    // Setting up.
    bool SetEntryCallback(int rows, int columns, int rowsPerPage, MWinTabPanelEntryCB callback);
    bool SetNumRows(int rows);
    void SetPreferences(const _MWinTabPanelPreferences* preferences);
    void SetPreferencesValues(char headerShown, char alternateRows, char fillPage, char selectionActive,
                              char multiSelect, char sortable, float headerHeight);
    void SetRenderPreferences(const _MWinTabPanelRenderPreferences* preferences);
    void SetRenderPreferencesValues(char drawBack, float sideMargin, float topMargin, float headerTopMargin,
                                    char columnSeparators, float separatorTopInset, float separatorBottomInset,
                                    char rowBackgrounds, float rowAlpha, char headerBack, float headerAlpha);
    const _MWinTabPanelPreferences* GetPreferences() const { return &m_preferences; }
    const _MWinTabPanelRenderPreferences* GetRenderPreferences() const { return &m_render; }
    void SetSelectionActive(char on);
    void SetMultiSelect(char mode);
    void SetEntryColourCallback(MWinTabPanelColourCB callback);
    void SetEntryTextScaleCallback(MWinTabPanelTextScaleCB callback);
    void SetHeaderTextStyle(float scaleX, float scaleY, float r, float g, float b, float a);
    void SetHeaderTextStyleFromRecords(const _Vector2d* scale, const _ColourRGBA* colour);
    bool SetColumnTextAlign(int column, _MWinTextAlign align);
    bool SetColumnTextStyle(int column, const _Vector2d* scale, const _ColourRGBA* colour);
    bool SetColumnTextStyleValues(int column, float scaleX, float scaleY, float r, float g, float b, float a);
    bool SetColumnWidthPercentage(int column, int percentage);
    bool HideColumn(int column, char hidden);
    const _MWinTabPanelColumn* GetColumn(int column) const;
    // The width a cell's text takes in a column before it is squeezed: the
    // column less the margins its alignment keeps. 0 for no such column.
    float GetCellTextRoom(int column) const;
    // The width of a text as a cell of the row and column draws it (the
    // panel's font and text scale, the row's and the column's own scale).
    float MeasureCellText(int row, int column, const char* text);
    int GetNumColumns() const { return (int)m_columns.size(); }
    void RemoveAllRows();
    void Reset();

    // Selection.
    bool SelectRow(int row, char select, char callCallback, char eventValue);
    bool RegisterIntVariable(int* variable, char select);
    void ClearSelection();
    int GetNumSelectedRows() const;
    int GetFirstSelectedRow() const;
    int GetNthSelectedRow(int n) const;
    char IsRowSelected(int row) const;
    const _MWinTabPanelSortInfo* GetSortInfo() const { return &m_sort; }
    void SetSortInfo(int column, int descending, char rememberPrevious);

    // Scrolling and geometry.
    int GetNumRows() const { return (int)m_selected.size(); }
    int GetRowsPerPage() const { return m_rows_per_page; }
    float GetRowHeight() const { return m_row_height; }
    const _Dimension* GetRowsArea() const { return &m_rows_area; }
    float GetHeaderHeight() const;
    char IsScrollable() const { return m_scrollable; }
    MWinVertScrollbar* GetScrollbar() const { return m_scrollbar; }
    int GetFirstDisplayedRow() const;
    int GetLastDisplayedRow() const;
    int GetNumDisplayedRows() const;
    int GetNthDisplayedRow(int n) const { return GetFirstDisplayedRow() + n; }
    void SetFirstDisplayedRow(int row);
    void ScrollToRow(int row);
    void ScrollToEnd();
    bool GetNthDisplayedRowDimensionForColumn(int n, int column, _Dimension* out);
    bool GetRowDimensionForColumn(int row, int column, _Dimension* out);
    void CropToTableRowsArea(char withHeader);
    // Whether the panel takes the mouse wheel from its window.
    char TakesWheel(char asking) const { return asking == 1 && m_scrollbar != nullptr; }

  private:
    void SetDefaults();
    void UpdateRowsPerPage();
    void LayoutRows();
    void LayoutColumns();
    void RenderBack();
    void RenderText();
    void DrawCellText(EngFont* font, const char* text, const _Dimension* cell, int align, float scaleX, float scaleY,
                      const _ColourRGBA* colour);
    bool ColumnExists(int column, const char* caller) const;
    bool OffersToScrollbar() const;
    void MoveSelection(int rows);
    void RaiseCallback(int row, char selected, char headerClick, char eventValue);
    float Layout(int word) const;
    float CellMargin() const;
    bool IsTouch() const;

    std::vector<_MWinTabPanelColumn> m_columns;
    std::vector<EngUInt8> m_selected;
    EngInt32 m_rows_per_page = 0;
    EngInt32 m_rows_per_page_mode = 1;
    float m_first_displayed = 0;
    float m_row_height = 0;
    _Dimension m_rows_area = {0, 0, 0, 0};
    float m_top_offset = 0;
    char m_scrollable = 0;
    MWinTabPanelEntryCB m_entry_cb = nullptr;
    MWinTabPanelColourCB m_colour_cb = nullptr;
    MWinTabPanelTextScaleCB m_scale_cb = nullptr;
    float m_header_scale_x = 1, m_header_scale_y = 1;
    _ColourRGBA m_header_colour = {1, 1, 1, 1};
    _MWinTabPanelSortInfo m_sort = {-1, 0, -1, 0};
    char m_auto_widths = 1;
    char m_rows_as_strip = 1;
    _MWinTabPanelPreferences m_preferences;
    _MWinTabPanelRenderPreferences m_render;
    MWinVertScrollbar* m_scrollbar = nullptr;
    EngScroller m_scroller;
};
