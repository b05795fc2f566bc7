#pragma once
// A scrolling box of styled text paragraphs, each in one of five text styles
// and its own alignment, wrapped to the box width, with a vertical scrollbar
// when the text is longer than the box. Nothing in the program fills it yet:
// it shows its background, and offers the paragraph model and renderer to an
// owner that fills it.
#include "EngScroller.h"
#include "MWinButton.h"

class MWinVertScrollbar;

struct _MWinScriptParagraph
{
    EngInt8 style;       // 1-4 a style of the box; anything else the button's own text style
    EngInt32 alignment;  // 0 left, 1 centred, 2 right; anything else the button's alignment
    EngInt32 text_start; // offsets into the box's one text buffer
    EngInt32 text_end;
    EngInt32 text_length; // the whole buffer's length, for the bounds checks
    EngUInt8 ends_line;   // 0: the next paragraph continues on this one's last line
    EngUInt8 lines;       // wrapped lines
    EngInt32 first_line;  // in the whole text
};

struct _MWinScriptStyle
{
    float r, g, b, a;
    float scale; // 0 or less: the button's scale
};

#define MWIN_SCRIPT_SCROLLBAR_ID "Script_VS"

class MWinScriptButton : public MWinButton
{
  public:
    MWinScriptButton(MWin* mwin, const char* id, MWinGroup* group, const char* texbut, float x, float y, float w,
                     float h);
    ~MWinScriptButton() override;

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

    bool SetStyle(int style, float red, float green, float blue, float alpha, float scale);
    const _MWinScriptStyle* GetStyle(int style) const;
    void FreeParagraphs();
    void DrawBack();
    void RenderTexts();

    float GetScrollPosition() const { return m_scroll; }
    char IsScrollbarShown() const { return m_scrollbar_shown; }
    MWinVertScrollbar* GetScrollbar() const { return m_scrollbar; }
    float GetTextWidth() const { return m_text_width; }
    float GetThumbTop() const { return m_thumb_top; }
    float GetThumbLength() const { return m_thumb_length; }
    int GetNumParagraphs() const { return m_num_paragraphs; }

    // Test support: the box takes a copy of the text and paragraph records as
    // an owner that wraps them would give them.
    bool SetScriptForTests(const char* text, const _MWinScriptParagraph* paragraphs, int count, int visibleLines,
                           int totalLines, char scrolling);

  private:
    void SetDefaults();
    void Layout();
    bool OffersToScrollbar() const;
    float Word(int n) const;
    bool IsTouch() const;
    _Dimension Box() const;

    char* m_text = nullptr;
    _MWinScriptParagraph* m_paragraphs = nullptr;
    EngInt32 m_num_paragraphs = 0;
    EngInt32 m_visible_lines = 0;
    EngInt32 m_total_lines = 0;
    EngUInt8 m_scrolling = 0;
    float m_scroll = 0;
    _MWinScriptStyle m_styles[5];
    float m_text_width = 0;
    EngUInt8 m_scrollbar_shown = 0;
    _Dimension m_scrollbar_column = {0, 0, 0, 0};
    float m_thumb_top = 0, m_thumb_length = 0;
    MWinVertScrollbar* m_scrollbar = nullptr;
    EngScroller m_scroller;
};
