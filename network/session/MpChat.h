#pragma once
// The chat panel of network play: the last lines with their speakers and the
// one line the local user types into. The lobby lists its lines in the
// Network screen's tab panel; the game's panel draws itself over the table.
// The panel knows nothing of the network: every finished line goes to the
// owner's send callback, and the owner feeds received lines back in.
// Main thread only.
#include "EngDebug.h"
#include "EngTypes.h"
#include "MWinButton.h"

class EngFont;
class GameRegistry;
class MWin;
class MWinTabPanel;

#define MP_CHAT_NAME_SIZE 12
#define MP_CHAT_TEXT_SIZE 40
#define MP_CHAT_MAX_TEXT (MP_CHAT_TEXT_SIZE - 1)
// The history lines and the input line after them.
#define MP_CHAT_NUM_ENTRIES 30
#define MP_CHAT_POPUP_TEXT_SIZE 256
// The text edit takes two lines' worth of characters: what was typed into it
// since the last tick leaves in whole lines then, so a busy frame loses none.
#define MP_CHAT_TEXT_EDIT_LENGTH (2 * MP_CHAT_MAX_TEXT)
// Lines leave once a stack of this height would reach it.
#define MP_CHAT_HEIGHT_LIMIT 430.0f
#define MP_CHAT_FADE_SECONDS_DRAWN 25.0
#define MP_CHAT_FADE_SECONDS_TAB_PANEL 300.0
// After typing stops the keys still belong to the chat this long.
#define MP_CHAT_RECENT_SECONDS 0.5
// The most rows one history line is wrapped into within a narrow area or
// the lobby's table: a word wider than a row is broken between its letters.
#define MP_CHAT_MAX_ROWS 8

// One line of the panel: a history line or the input line.
struct _MpChatEntry
{
    char name[MP_CHAT_NAME_SIZE];
    char text[MP_CHAT_TEXT_SIZE];
    double time;
    float y;
    float alpha;
    EngUInt8 own;
    EngUInt8 colourToggle;
    EngUInt8 sameSpeaker;
    float width;
};

// Each finished line of the local user (player name, text, context).
typedef void (*MpChatSendTextCB)(const char* playerName, const char* text, void* context);

// The layout's values: font scale x and y, shadow offset x and y, line height.
struct _MpChatLayoutValues
{
    float fontScale[2];
    float shadowOffset[2];
    float lineHeight;
};
const _MpChatLayoutValues* MpChatGetLayoutValues(int layout);

// The line colours (r, g, b): own and input lines, the toggled speaker, any other.
extern const float mp_chat_own_colour[3];
extern const float mp_chat_toggle_colour[3];
extern const float mp_chat_other_colour[3];

class MpChat
{
  public:
    MpChat(GameRegistry* game, EngFont* font, MWin* mwin, EngInt8 logLevel);
    ~MpChat();
    MpChat(const MpChat&) = delete;
    MpChat& operator=(const MpChat&) = delete;

    void InitVars();
    void Exit();
    void Setup(const char* name, char onlyIfNoName, char clear);
    void SetSendTextCB(MpChatSendTextCB callback, void* context, char echo);
    void ClearPlayerName();
    // With a tab panel the lines are listed there; without one the panel draws itself.
    void SetButtons(MWinTabPanel* tabPanel, MWinButton* textEdit, MWinButton* sendButton);
    bool SetSize(float fraction);
    bool SetAlpha(float fraction);
    void ResolutionChanged();
    void IncomingChatText(const char* name, const char* text, char own);
    const char* GetChatEntryName(int index);
    const char* GetChatEntryText(int index);
    void TurnOn();
    bool IsActive(char recent) const;
    bool ProcessInput(int type, int value, int value2);
    bool ButtonPressed(MWinButton* button, _MWinButtonCallbackInfo* info);
    void Tick();
    void Render();
    void GetAndSendText_Mobile();

    // What the panel holds, for its owners and tests.
    int GetLineCount() const { return lineCount; }
    // The history lines 0 to GetLineCount() - 1, then the input line.
    const _MpChatEntry* GetEntry(int index) const;
    const _MpChatEntry* GetInputLine() const { return &entries[lineCount]; }
    bool IsTyping() const { return typing != 0; }
    bool DrawsItself() const { return drawsItself != 0; }
    float GetSize() const { return size; }
    float GetAlpha() const { return alpha; }
    float GetLineHeight() const { return lineHeight; }
    float GetMargin() const { return margin; }
    float GetTextLeft() const { return textLeft; }
    float GetNameRight() const { return nameRight; }
    float GetInputY() const { return inputY; }
    // Where the first history line lies when the panel draws itself: the
    // owner keeps it below the buttons of the screen's top edge, so that no
    // line covers one and none is cut at the screen's edge. 0 at first.
    void SetHistoryTop(float top);
    // Or an area of its own, where another screen's texts leave no full-width
    // strip: every history line is wrapped at its blanks into rows that end
    // left of `right`, and the oldest lines leave while the rows would reach
    // below `bottom`.
    void SetHistoryArea(float top, float right, float bottom);
    float GetHistoryTop() const { return historyTop; }
    // The rows history line index is drawn in: 1, or more within an area or
    // the lobby's table.
    int GetRowCount(int index) const;
    // The text of row `row` of history line index, without the blanks at
    // its end; empty outside the history.
    const char* GetRowText(int index, int row);
    float GetCursorX() const { return cursorX; }
    const char* GetPlayerName() const { return playerName; }
    MWinTabPanel* GetTabPanel() const;
    // The line colour of a history line (own, toggled or other); null outside the history.
    const float* GetLineColour(int index) const;

    // The tab panel's cell callbacks; the panel's context is the chat.
    static const char* TabPanelEntryCB(int row, int column, MWinTabPanel* panel);
    static const _ColourRGBA* TabPanelColourCB(int row, int column, MWinTabPanel* panel);
    static void PopupDoneCB_Static(MWin* mwin, char result, void* user);

  private:
    enum WrapResult
    {
        WRAP_NOT_FULL = 0,
        WRAP_WRAPPED = 1,
        WRAP_BROKEN = 2, // a word as long as the line sent whole, the rest of it carried on
    };

    void NewLine(char send);
    bool KeyCB(int key);
    bool KeyUCharCB(int ch);
    void MoveTextsDown();
    WrapResult Wrap();
    void RefreshTextEdit();
    void UpdateTabPanel();
    void UpdatePositions();
    // Whether that many lines from the history's top reach the input line's place.
    bool HistoryFull(int lines) const;
    bool InArea() const { return historyRight > 0.0f; }
    // Where history line index breaks into rows within the area or the
    // table's text column; a single row elsewhere.
    void BreakRows(int index);
    // The tab panel's rows: each history line's rows, one after another.
    void MapTabRows();
    // Within an area: the oldest lines leave while the rows reach below it.
    void FitArea();
    void SendAction(char allowTablet);
    void TextEditAction(const _MWinButtonCallbackInfo* info);
    void TextEditToInputLine();
    void PopupDone(char result);
    void StopTyping();
    // The layout's font scale times the size, on the panel's font; the old scale goes to old_x, old_y.
    void ApplyFontScale(float* old_x, float* old_y);
    float MeasureText(const char* text);
    void UpdateCursorX();
    void ReleaseTabPanel(MWinTabPanel* keep);
    MWinButton* LiveTextEdit() const;
    MWinButton* LiveSendButton() const;
    void Note(const char* caller, const char* format, ...) ENG_PRINTF(3, 4);

    EngInt8 logLevel;
    GameRegistry* game;
    EngFont* font;
    MWin* mwin;
    MpChatSendTextCB sendTextCB;
    void* sendTextContext;
    EngUInt8 echoOwnText;
    EngUInt8 typing;
    double typingStoppedAt;
    _MpChatEntry entries[MP_CHAT_NUM_ENTRIES];
    int lineCount;
    int cursor;
    float margin;
    float lineHeight;
    float textLeft;
    float nameRight;
    float cursorX;
    float inputY;
    float historyTop = 0.0f;
    float historyRight = 0.0f; // 0: the full width, no area
    float historyBottom = 0.0f;
    // Each history line's rows: how many, and where each starts in its text.
    EngUInt8 rowCounts[MP_CHAT_NUM_ENTRIES] = {};
    EngUInt8 rowStarts[MP_CHAT_NUM_ENTRIES][MP_CHAT_MAX_ROWS] = {};
    // The tab panel's rows: the history line each shows and which of its rows.
    int tabRows = 0;
    EngUInt8 tabRowLine[MP_CHAT_NUM_ENTRIES * MP_CHAT_MAX_ROWS] = {};
    EngUInt8 tabRowPart[MP_CHAT_NUM_ENTRIES * MP_CHAT_MAX_ROWS] = {};
    // The text column's room the rows were broken for.
    float tabRoom = 0.0f;
    char rowText[MP_CHAT_TEXT_SIZE] = {};
    // What the text edit held beyond a full input line: the wrap carries it on.
    char overflow[MP_CHAT_TEXT_EDIT_LENGTH + 1] = {};
    EngUInt8 wrapPending;
    char playerName[MP_CHAT_NAME_SIZE];
    EngUInt8 mwinStartedForPopup;
    char* popupText;
    _MpChatEntry savedInput;
    _MpChatEntry echoEntry;
    MWinTabPanel* tabPanel;
    MWinButton* textEdit;
    MWinButton* sendButton;
    // The three buttons belong to a screen that may go before the chat learns of it.
    MWinButtonRef tabPanelRef;
    MWinButtonRef textEditRef;
    MWinButtonRef sendButtonRef;
    EngUInt8 drawsItself;
    float size;
    float alpha;
    float cursorPhase;
    // The throb drawn and when it last moved on (see Render).
    float cursorThrob;
    double cursorStepAt;
    _ColourRGBA cellColour;
};
