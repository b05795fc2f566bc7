/*
 * Keeps the chat's lines in one array, entries: the first lineCount are the history, oldest first,
 * and entries[lineCount] is the line being typed. Keys and characters, a lobby entry field or a
 * mobile popup fill that input line; NewLine(1) then hands it to the send callback and, with echo
 * on, to IncomingChatText, which also takes in the texts of others. The history shows in a table
 * panel given to SetButtons, or, when that call brings no usable table, is drawn by Render. Tick
 * wraps an overfull input line and fades old lines out. Setup must give a player name before
 * typing can start.
 */
#include "MpChat.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "EngDevice.h"
#include "EngFont.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "EngRenderAccess.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinTabPanel.h"
#include "MpSounds.h"
#include "NetworkRegistry.h"
#include "Sounds.h"

namespace
{
// Indexed by the engine's layout kind, so the rows must stay in the order of those kinds. The last
// number is the line height at size 1: at size 0.75 the desktop's 18 becomes 13.5.
const _MpChatLayoutValues k_layouts[ENG_NUM_LAYOUTS] = {
    {{1.0f, 1.2f}, {1.0f, 1.0f}, 18.0f},  // desktop
    {{2.7f, 1.45f}, {2.5f, 1.6f}, 18.0f}, // phone portrait
    {{1.9f, 2.2f}, {1.5f, 1.8f}, 27.0f},  // phone landscape
    {{1.8f, 1.2f}, {2.0f, 1.0f}, 17.0f},  // tablet portrait
    {{1.3f, 1.5f}, {1.5f, 2.0f}, 20.0f},  // tablet landscape
};

const int k_key_enter = 13;
const int k_key_backspace = 8;
const int k_key_down = 40;
const int k_key_escape = 27;
const int k_key_space = 32;
// The drawn cursor's throb moves on in steps this far apart: as often as a
// text box's caret blinks, so that the screen is drawn no more often for it.
const double k_cursor_step_seconds = 0.3;

// Line ages, the end of typing and the cursor's steps are all measured on this one clock, so they
// can be compared with each other.
double Now()
{
    return (double)eng_main_time;
}

const _MpChatLayoutValues& Layout()
{
    // A kind outside the table takes the desktop's row, so callers need no check of their own.
    int kind = (int)EngLayoutGetKind(-1);
    if (kind < 0 || kind >= ENG_NUM_LAYOUTS) kind = 0;
    return k_layouts[kind];
}
} // namespace

// The player's own lines have a fixed colour; the other two alternate whenever the speaker changes
// (GetLineColour).
const float mp_chat_own_colour[3] = {0.3569f, 0.9922f, 1.0f};
const float mp_chat_toggle_colour[3] = {0.498f, 1.0f, 0.498f};
const float mp_chat_other_colour[3] = {1.0f, 1.0f, 0.3176f};

// Unlike Layout(), which falls back to the desktop, this answers an unknown layout with null.
const _MpChatLayoutValues* MpChatGetLayoutValues(int layout)
{
    if (layout < 0 || layout >= ENG_NUM_LAYOUTS) return nullptr;
    return &k_layouts[layout];
}

// The button pointers must be null before InitVars runs, because it releases the table they name.
// popupText is allocated first so that InitVars can empty it.
MpChat::MpChat(GameRegistry* game, EngFont* font, MWin* mwin, EngInt8 logLevel)
    : logLevel(logLevel), game(game), font(font), mwin(mwin), popupText(nullptr), tabPanel(nullptr), textEdit(nullptr),
      sendButton(nullptr), tabPanelRef(nullptr), textEditRef(nullptr), sendButtonRef(nullptr)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    playerName[0] = 0;
    drawsItself = 0;
    popupText = (char*)EngMalloc(MP_CHAT_POPUP_TEXT_SIZE, "MpChat::MpChat", 1);
    InitVars();
}

MpChat::~MpChat()
{
    // Exit detaches the chat from a table that is still there, so the table's cells don't call
    // into a destroyed chat.
    Exit();
    EngFree(popupText, 0, "MpChat::~MpChat");
    popupText = nullptr;
}

// Silent below log level 1. The text is cut to 255 characters and passed on through "%s", so a
// percent sign in a chat text is not read as a format.
void MpChat::Note(const char* caller, const char* format, ...)
{
    if (logLevel < 1) return;
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    const char* name = game ? NetworkView(game)->GetName() : nullptr;
    DebugNoteWithPrefixAndCaller(name && name[0] ? name : "(no game)", caller, "%s", text);
}

void MpChat::InitVars()
{
    typing = 0;
    typingStoppedAt = 0.0;
    sendTextCB = nullptr;
    sendTextContext = nullptr;
    echoOwnText = 1;
    memset(entries, 0, sizeof(entries));
    memset(&savedInput, 0, sizeof(savedInput));
    memset(&echoEntry, 0, sizeof(echoEntry));
    margin = 5.0f;
    lineCount = 0;
    cursor = 0;
    size = 1.0f;
    alpha = 1.0f;
    wrapPending = 0;
    overflow[0] = 0;
    tabRows = 0;
    tabRoom = 0.0f;
    playerName[0] = 0;
    mwinStartedForPopup = 0;
    lineHeight = 18.0f;
    textLeft = 50.0f;
    nameRight = 40.0f;
    cursorX = 0.0f;
    inputY = 458.0f;
    if (popupText) popupText[0] = 0;
    // Must come before tabPanel is cleared: ReleaseTabPanel finds the table through that pointer.
    ReleaseTabPanel(nullptr);
    tabPanel = nullptr;
    textEdit = nullptr;
    sendButton = nullptr;
    tabPanelRef = MWinButtonRef(nullptr);
    textEditRef = MWinButtonRef(nullptr);
    sendButtonRef = MWinButtonRef(nullptr);
    drawsItself = 0;
    cursorPhase = 0.0f;
    cursorThrob = 0.0f;
    cursorStepAt = 0.0;
    cellColour = {0, 0, 0, 0};
}

void MpChat::Exit()
{
    Note(ENG_FN, "Exit");
    InitVars();
}

// With onlyIfNoName an existing name is kept, and its lines with it, whatever clear says. A null
// name keeps the old name but can still clear. The measures are taken afresh in each case.
void MpChat::Setup(const char* name, char onlyIfNoName, char clear)
{
    Note(ENG_FN, "(%s,%d,%d)", name ? name : "null", onlyIfNoName, clear);
    if (!(onlyIfNoName && playerName[0]))
    {
        if (name) EngSafeStrcpy(playerName, name, MP_CHAT_NAME_SIZE);
        if (clear)
        {
            // With no history left, entries[0] becomes the input line, and NewLine(0) blanks it
            // without sending.
            lineCount = 0;
            NewLine(0);
        }
    }
    ResolutionChanged();
}

// With echo 0 a sent line does not enter the history by itself; it appears only if it is passed to
// IncomingChatText.
void MpChat::SetSendTextCB(MpChatSendTextCB callback, void* context, char echo)
{
    Note(ENG_FN, "(%d)", echo);
    sendTextCB = callback;
    sendTextContext = context;
    echoOwnText = echo ? 1 : 0;
}

void MpChat::ClearPlayerName()
{
    Note(ENG_FN, "ClearPlayerName");
    // Without a name ProcessInput ignores input and TurnOn refuses to start, until Setup gives a
    // name again.
    playerName[0] = 0;
}

MWinTabPanel* MpChat::GetTabPanel() const
{
    // The window system may destroy a button while the chat still holds its pointer. The reference
    // tells whether that happened, so the pointer is reached through this check; the two functions
    // for the other buttons work alike.
    return tabPanel && !tabPanelRef.Lost() ? tabPanel : nullptr;
}

void MpChat::ReleaseTabPanel(MWinTabPanel* keep)
{
    // A table the chat leaves may outlive it: its cells must no longer reach the chat.
    MWinTabPanel* panel = GetTabPanel();
    if (panel && panel != keep) panel->SetContext(nullptr);
}

MWinButton* MpChat::LiveTextEdit() const
{
    return textEdit && !textEditRef.Lost() ? textEdit : nullptr;
}

MWinButton* MpChat::LiveSendButton() const
{
    return sendButton && !sendButtonRef.Lost() ? sendButton : nullptr;
}

// May be called again with other buttons or with null. The table's context is cleared unless the
// same table comes back, and the input line survives the change because it lives in entries, not
// in the field.
void MpChat::SetButtons(MWinTabPanel* newTabPanel, MWinButton* newTextEdit, MWinButton* newSendButton)
{
    Note(ENG_FN, "(%s,%s,%s)", newTabPanel ? newTabPanel->GetID() : "-", newTextEdit ? newTextEdit->GetID() : "-",
         newSendButton ? newSendButton->GetID() : "-");
    ReleaseTabPanel(newTabPanel);
    tabPanel = nullptr;
    textEdit = nullptr;
    sendButton = nullptr;
    tabPanelRef = textEditRef = sendButtonRef = MWinButtonRef(nullptr);
    drawsItself = 0;

    // A missing or dead table, or a button of another type, makes the chat draw itself; Render
    // does nothing otherwise.
    if (newTabPanel && newTabPanel->IsAlive() == 1 && newTabPanel->GetType() == MWIN_BUTTON_TAB_PANEL)
    {
        tabPanel = newTabPanel;
        tabPanelRef = MWinButtonRef(newTabPanel);
        // Plain rows without a header or selection, filling the page.
        tabPanel->SetPreferencesValues(0, 0, 1, 0, 0, 0, 0.0f);
        tabPanel->SetRenderPreferencesValues(1, 2.0f, 3.0f, 0.0f, 1, -1.0f, -1.0f, 1, 0.4f, 0, 0.0f);
        tabPanel->SetContext(this);
        tabPanel->SetEntryColourCallback(TabPanelColourCB);
        tabPanel->SetEntryCallback(tabRows, 2, -2, TabPanelEntryCB);
    }
    else
        drawsItself = 1;

    if (newTextEdit && newTextEdit->IsAlive() == 1)
    {
        textEdit = newTextEdit;
        textEditRef = MWinButtonRef(newTextEdit);
        textEdit->TextEditInit(MP_CHAT_TEXT_EDIT_LENGTH);
        textEdit->TextEditSetCallbackOnKey();
    }
    if (newSendButton && newSendButton->IsAlive() == 1)
    {
        sendButton = newSendButton;
        sendButtonRef = MWinButtonRef(newSendButton);
    }
    // The new field takes over what is typed so far, and the lines are broken into rows for the
    // new table's text column.
    RefreshTextEdit();
    UpdateTabPanel();
}

bool MpChat::SetSize(float fraction)
{
    Note(ENG_FN, "(%.2f)", fraction);
    // Written as a negated range so that a NaN is refused as well.
    if (!(fraction >= 0.01f && fraction <= 1.0f))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Maps the fraction to a scale that stays readable: 0.5 gives 0.75 and 1.0 gives 1.1. Line
    // height and text widths depend on it, so everything is laid out again.
    size = 0.4f + 0.7f * fraction;
    ResolutionChanged();
    return true;
}

bool MpChat::SetAlpha(float fraction)
{
    Note(ENG_FN, "(%.2f)", fraction);
    if (!(fraction >= 0.01f && fraction <= 1.0f))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // 0.5 gives 0.7 and 1.0 gives full opacity. Only Render uses it, so no new layout is needed.
    alpha = 0.4f + 0.6f * fraction;
    return true;
}

// Hands the font's former scale back through the pointers; the caller must set it again when done,
// as the font belongs to others too. The font must not be null here.
void MpChat::ApplyFontScale(float* old_x, float* old_y)
{
    font->GetScale(old_x, old_y);
    const _MpChatLayoutValues& layout = Layout();
    font->SetScaleWithAspectCorrection(layout.fontScale[0] * size, layout.fontScale[1] * size);
}

// Measures at the scale Render draws with, so widths, columns and the cursor agree with the
// picture. Without a font the width is 0.
float MpChat::MeasureText(const char* text)
{
    if (!font || !text) return 0.0f;
    float old_x = 1.0f, old_y = 1.0f;
    ApplyFontScale(&old_x, &old_y);
    const float width = font->GetStringWidth(text);
    font->SetScale(old_x, old_y);
    return width;
}

void MpChat::UpdateCursorX()
{
    if (!font) return;
    // The input text starts where Render draws it, the width of two blanks right of the margin,
    // and the cursor stands behind its last character.
    cursorX = margin + textLeft - nameRight + MeasureText(entries[lineCount].text);
}

// Stacks the lines by their row counts and puts the input line's y below the last row. With top 0,
// line height 18 and lines of 1 and 2 rows, the y values are 0, 18 and, for the input line, 54. To
// be called after each change of lines, widths or line height.
void MpChat::UpdatePositions()
{
    float y = historyTop;
    for (int i = 0; i <= lineCount && i < MP_CHAT_NUM_ENTRIES; i++)
    {
        entries[i].y = y;
        if (i == lineCount) break;
        BreakRows(i);
        y += (float)rowCounts[i] * lineHeight;
    }
    MapTabRows();
}

void MpChat::MapTabRows()
{
    tabRows = 0;
    for (int i = 0; i < lineCount && i < MP_CHAT_NUM_ENTRIES; i++)
        for (int r = 0; r < rowCounts[i]; r++)
        {
            tabRowLine[tabRows] = (EngUInt8)i;
            tabRowPart[tabRows] = (EngUInt8)r;
            tabRows++;
        }
}

// Stores where each row of a line starts. With room for nine equally wide letters, "hello big
// world" starts its rows at 0 and 10. The count is at least 1 and at most MP_CHAT_MAX_ROWS; at
// that limit the last row holds all the rest.
void MpChat::BreakRows(int index)
{
    rowCounts[index] = 1;
    rowStarts[index][0] = 0;
    // In the lobby's table the rows are the text column's cells, measured
    // as the table draws them: a text wider than its cell would be squeezed
    // until its letters lie over each other.
    MWinTabPanel* panel = GetTabPanel();
    float room = 0.0f;
    if (panel)
        room = panel->GetCellTextRoom(1);
    else if (InArea() && font)
        room = historyRight - margin - textLeft;
    // Without a known width the line stays in one row.
    if (room <= 0.0f) return;
    const char* text = entries[index].text;
    const int length = (int)strnlen(text, MP_CHAT_TEXT_SIZE - 1);
    auto width = [&](int start, int end)
    {
        // The measuring calls want a terminated string, so the piece is copied out first.
        char part[MP_CHAT_TEXT_SIZE];
        memcpy(part, text + start, (size_t)(end - start));
        part[end - start] = 0;
        return panel ? panel->MeasureCellText(0, 1, part) : MeasureText(part);
    };
    int start = 0;
    while (rowCounts[index] < MP_CHAT_MAX_ROWS)
    {
        // The most words from start that fit; a word wider than the room
        // alone gives as many of its characters as fit, at least one.
        int fit = -1;
        for (int end = start + 1; end <= length; end++)
        {
            // A row can end only at the end of the text or just before a blank that follows a
            // letter, so other positions are not measured.
            if ((end < length && text[end] != ' ') || text[end - 1] == ' ') continue;
            if (width(start, end) > room) break;
            fit = end;
        }
        // Taking at least one character moves start forward, so a very narrow column can't keep
        // the loop from ending.
        if (fit < 0)
            for (fit = start + 1; fit < length && width(start, fit + 1) <= room;)
                fit++;
        // The blanks between two rows are shown by neither.
        int next = fit;
        while (next < length && text[next] == ' ')
            next++;
        // Only blanks are left, or nothing: no empty row is opened for them.
        if (next >= length) return;
        rowStarts[index][rowCounts[index]++] = (EngUInt8)next;
        start = next;
    }
}

int MpChat::GetRowCount(int index) const
{
    // The input line has no rows here: it counts as out of range and gives 0.
    return index >= 0 && index < lineCount ? rowCounts[index] : 0;
}

// The result lies in one buffer of the chat and holds until the next call. A row runs up to the
// start of the next one and loses its trailing blanks: with starts 0 and 10, row 0 is copied as
// "hello big " and returned as "hello big".
const char* MpChat::GetRowText(int index, int row)
{
    rowText[0] = 0;
    if (index < 0 || index >= lineCount || row < 0 || row >= rowCounts[index]) return rowText;
    const int start = rowStarts[index][row];
    const int end = row + 1 < rowCounts[index] ? rowStarts[index][row + 1] : MP_CHAT_TEXT_SIZE - 1;
    EngSafeStrcpy(rowText, entries[index].text + start, end - start + 1);
    for (size_t n = strlen(rowText); n > 0 && rowText[n - 1] == ' '; n--)
        rowText[n - 1] = 0;
    return rowText;
}

bool MpChat::HistoryFull(int lines) const
{
    // An area has a bottom of its own (FitArea).
    if (InArea()) return false;
    // Counts one row for each line, which is exact when the chat draws itself without an area, as
    // lines are not broken there.
    return historyTop + (float)lines * lineHeight >= MP_CHAT_HEIGHT_LIMIT;
}

void MpChat::FitArea()
{
    // Oldest lines leave until the place below the last row is no lower than the area's bottom.
    // MoveTextsDown recomputes the positions each time, so the loop tests fresh values.
    if (!InArea()) return;
    // The input line's place follows the last row.
    while (lineCount > 0 && entries[lineCount].y > historyBottom)
        MoveTextsDown();
}

// Goes back to a plain history without an area, even when the top stays the same. A negative top
// counts as 0.
void MpChat::SetHistoryTop(float top)
{
    if (top < 0.0f) top = 0.0f;
    if (top == historyTop && !InArea()) return;
    historyTop = top;
    historyRight = historyBottom = 0.0f;
    UpdatePositions();
    // Lines that no longer fit above the input line leave, oldest first.
    while (lineCount > 0 && HistoryFull(lineCount + 1))
        MoveTextsDown();
    UpdatePositions();
}

void MpChat::SetHistoryArea(float top, float right, float bottom)
{
    if (top < 0.0f) top = 0.0f;
    if (right <= 0.0f) right = 1.0f;
    // Unchanged values return here, so repeated calls don't break all the lines afresh.
    if (top == historyTop && right == historyRight && bottom == historyBottom) return;
    historyTop = top;
    historyRight = right;
    historyBottom = bottom;
    // FitArea reads the positions, so they must be computed for the new width first.
    UpdatePositions();
    FitArea();
}

// The order matters: line height and column widths are measured first, the rows and positions
// follow from them, and FitArea then drops what no longer fits. Call it after any change of scale
// or screen.
void MpChat::ResolutionChanged()
{
    Note(ENG_FN, "ResolutionChanged");
    lineHeight = Layout().lineHeight * size;
    // Only a window system that the chat itself started for its popup is shut down; one that was
    // already on is left alone.
    if (mwinStartedForPopup)
    {
        mwinStartedForPopup = 0;
        if (mwin) mwin->Shutdown();
    }
    if (font)
    {
        // The name column is as wide as this sample text, and names end two blanks before the
        // message text begins.
        textLeft = MeasureText("NameT > ");
        nameRight = textLeft - MeasureText("  ");
    }
    UpdatePositions();
    FitArea();
}

// The new line takes the input line's slot, and the input line moves one slot on, so a message
// arriving while the player types leaves the typed text intact. A null name or text is ignored.
void MpChat::IncomingChatText(const char* name, const char* text, char own)
{
    if (!name || !text) return;
    Note(ENG_FN, "(%s,%s,%d)", name, text, own);
    // Both are taken before any line moves: either may point into the panel.
    char stored_name[MP_CHAT_NAME_SIZE];
    const size_t name_length = strlen(name);
    // A name too long for its field is shortened to three dots and its end, taken from its last
    // eight characters.
    if (name_length <= MP_CHAT_NAME_SIZE)
        EngSafeStrcpy(stored_name, name, MP_CHAT_NAME_SIZE);
    else
        snprintf(stored_name, sizeof(stored_name), "...%s", name + name_length - 8);
    char stored_text[MP_CHAT_TEXT_SIZE];
    EngSafeStrcpy(stored_text, text, MP_CHAT_TEXT_SIZE);

    savedInput = entries[lineCount];
    // Two slots must be free, one for the message and one for the input line below it: of ten
    // slots, at most eight may hold history here.
    while (lineCount > MP_CHAT_NUM_ENTRIES - 2)
        MoveTextsDown();

    _MpChatEntry& line = entries[lineCount];
    memset(&line, 0, sizeof(line));
    memcpy(line.name, stored_name, sizeof(line.name));
    memcpy(line.text, stored_text, sizeof(line.text));
    line.y = savedInput.y;
    line.alpha = 1.0f;
    line.time = Now();
    line.own = own ? 1 : 0;
    if (lineCount > 0)
    {
        const _MpChatEntry& before = entries[lineCount - 1];
        // A speaker's consecutive lines keep one colour and show the name once; another speaker
        // flips the colour. Speakers A, A, B, A get toggles 0, 0, 1, 0.
        if (strcmp(line.name, before.name) == 0)
        {
            line.sameSpeaker = 1;
            line.colourToggle = before.colourToggle;
        }
        else
            line.colourToggle = before.colourToggle ? 0 : 1;
    }
    line.width = MeasureText(line.text);

    lineCount++;
    if (lineCount > MP_CHAT_NUM_ENTRIES - 1 || HistoryFull(lineCount + 2)) MoveTextsDown();

    // Put back only after the moves above, because they decide which slot is now the input line's.
    // The y set here is provisional; UpdatePositions replaces it with one that counts the rows.
    entries[lineCount] = savedInput;
    entries[lineCount].y = historyTop + (float)lineCount * lineHeight;
    RefreshTextEdit();
    UpdatePositions();
    FitArea();
    UpdateTabPanel();

    MpSounds* mp_sounds = MpSoundsOf(game ? game->GetSounds(1) : nullptr);
    // Sounds for the player's own echoed lines as well, since they come through here too.
    if (mp_sounds) mp_sounds->PlayChatSound();
}

const char* MpChat::GetChatEntryName(int index)
{
    if (index < 0 || index >= lineCount)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return nullptr;
    }
    return entries[index].name;
}

const char* MpChat::GetChatEntryText(int index)
{
    if (index < 0 || index >= lineCount)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_DNEX);
        return nullptr;
    }
    return entries[index].text;
}

const _MpChatEntry* MpChat::GetEntry(int index) const
{
    // Index lineCount is allowed here, unlike in the two functions above: it gives the input line.
    if (index < 0 || index > lineCount) return nullptr;
    return &entries[index];
}

const float* MpChat::GetLineColour(int index) const
{
    // The result points to one of the constant colours, so it stays valid after lines move.
    if (index < 0 || index >= lineCount) return nullptr;
    const _MpChatEntry& line = entries[index];
    if (line.own) return mp_chat_own_colour;
    return line.colourToggle ? mp_chat_toggle_colour : mp_chat_other_colour;
}

// Drops the oldest line and shifts the rest, the input line included, one slot down; each y stays
// with its slot until UpdatePositions. A reference to an entry taken before the call names another
// line afterwards, so fetch entries[lineCount] again. Without history nothing moves, so the input
// line itself is not dropped.
void MpChat::MoveTextsDown()
{
    if (lineCount <= 0) return;
    for (int i = 0; i < MP_CHAT_NUM_ENTRIES - 1; i++)
    {
        const float y = entries[i].y;
        entries[i] = entries[i + 1];
        entries[i].y = y;
    }
    lineCount--;
    UpdatePositions();
}

// Ends the input line and starts an empty one. With send 0, or when the line is empty, nothing
// goes out and what was typed is discarded.
void MpChat::NewLine(char send)
{
    Note(ENG_FN, "%d", send);
    _MpChatEntry* input = &entries[lineCount];
    if (send && input->text[0])
    {
        if (sendTextCB) sendTextCB(playerName, input->text, sendTextContext);
        if (echoOwnText)
        {
            // The text is copied out of entries first, because the echo moves the lines it lies
            // in.
            EngSafeStrcpy(echoEntry.text, entries[lineCount].text, MP_CHAT_TEXT_SIZE);
            IncomingChatText(playerName, echoEntry.text, 1);
        }
    }
    if (lineCount > MP_CHAT_NUM_ENTRIES - 1 || HistoryFull(lineCount + 1)) MoveTextsDown();

    // The echo has advanced lineCount and put the sent text back as the input line, so the slot is
    // looked up again and cleared.
    input = &entries[lineCount];
    memset(input, 0, sizeof(*input));
    input->time = Now();
    input->own = 1;
    input->alpha = 1.0f;
    UpdatePositions();
    cursor = 0;
    cursorX = margin + textLeft - nameRight;
    RefreshTextEdit();
}

void MpChat::StopTyping()
{
    typing = 0;
    // IsActive(1) still counts the chat as active for MP_CHAT_RECENT_SECONDS from here.
    typingStoppedAt = Now();
}

// While typing, a key counts as taken even if it does nothing here, so the caller doesn't use it
// for something else.
bool MpChat::KeyCB(int key)
{
    if (!typing) return false;
    if (logLevel >= 2) Note(ENG_FN, "%d - %c", key, key);
    _MpChatEntry& input = entries[lineCount];
    switch (key)
    {
    case k_key_enter:
        NewLine(1);
        StopTyping();
        break;
    case k_key_backspace:
        // The cursor stands at the end of the text, so cutting the string there removes the last
        // character.
        if (cursor > 0)
        {
            cursor--;
            entries[lineCount].text[cursor] = 0;
            input.time = Now();
            input.own = 1;
            RefreshTextEdit();
        }
        break;
    case k_key_down:
        // Drops the oldest history line; the typed text is kept.
        MoveTextsDown();
        break;
    case k_key_escape:
        StopTyping();
        // Clears the line without sending it.
        NewLine(0);
        break;
    default:
        break;
    }
    UpdateCursorX();
    return true;
}

// With a limit of 10, an input of "hello worl" and an overflow of "d" sends "hello" and leaves
// "world" as the new input line. WRAP_BROKEN tells that the last line sent had no blank to break
// at. A line still below the limit is left untouched.
MpChat::WrapResult MpChat::Wrap()
{
    if (cursor < MP_CHAT_MAX_TEXT) return WRAP_NOT_FULL;
    WrapResult result = WRAP_NOT_FULL;
    // What the text edit held beyond the line goes on after it; each pass
    // sends one full line, until what is left fits the input line.
    while (cursor >= MP_CHAT_MAX_TEXT)
    {
        char* text = entries[lineCount].text;
        int blank = (int)strlen(text) - 1;
        while (blank > 0 && text[blank] != ' ')
            blank--;
        // The words after the last blank go on to the next line. A word as
        // long as the line has no blank to wrap at: the line is sent as it
        // stands and the word goes on in the next, so nothing typed is lost.
        const char* words = blank > 0 ? text + blank + 1 : "";
        // A blank between the lines starts neither.
        const char* more = !words[0] && overflow[0] == ' ' ? overflow + 1 : overflow;
        // The rest must be saved before the line is cut and sent, since NewLine clears the slot
        // that words points into.
        char carried[MP_CHAT_TEXT_EDIT_LENGTH + MP_CHAT_TEXT_SIZE];
        snprintf(carried, sizeof(carried), "%s%s", words, more);
        if (blank > 0) text[blank] = 0;
        overflow[0] = 0;
        if (!text[0]) break;
        NewLine(1);
        _MpChatEntry& input = entries[lineCount];
        EngSafeStrcpy(input.text, carried, MP_CHAT_TEXT_SIZE);
        if (strlen(carried) > MP_CHAT_MAX_TEXT) EngSafeStrcpy(overflow, carried + MP_CHAT_MAX_TEXT, sizeof(overflow));
        cursor = (int)strlen(input.text);
        result = blank > 0 ? WRAP_WRAPPED : WRAP_BROKEN;
    }
    UpdateCursorX();
    RefreshTextEdit();
    return result;
}

bool MpChat::KeyUCharCB(int ch)
{
    if (!typing) return false;
    if (logLevel >= 2) Note(ENG_FN, "%d - %c", ch, ch);
    ch &= 0xff;
    // Control characters and '(' are taken but not added; '(' shares its code, 40, with the Down
    // key.
    if (ch < 32 || ch == '(') return true;
    // A full line is sent only when another character arrives, so a text of exactly the limit can
    // still be sent with Enter or shortened.
    Wrap();
    // A blank can't start a line. Tested after the wrap, because a line that ended in a blank
    // leaves an empty input line behind.
    if (ch == ' ' && cursor == 0) return true;
    if (cursor >= MP_CHAT_MAX_TEXT)
    {
        cursor = MP_CHAT_MAX_TEXT;
        return true;
    }
    _MpChatEntry& input = entries[lineCount];
    input.text[cursor++] = (char)ch;
    input.text[cursor] = 0;
    input.time = Now();
    input.own = 1;
    UpdateCursorX();
    RefreshTextEdit();
    return true;
}

void MpChat::TurnOn()
{
    Note(ENG_FN, "TurnOn");
    // Already typing: starting again would clear the text typed so far.
    if (typing) return;
    if (!playerName[0])
    {
        DebugError(ENG_FN, "No player name set");
        return;
    }
    typing = 1;
    // The line, and the field's text with it, is emptied before editing begins, because the field
    // then works on its own copy.
    NewLine(0);
    MWinButton* edit = LiveTextEdit();
    if (edit && edit->TextEditGetEditMode() == 0) edit->TextEditTurnOnEditing(1);
}

bool MpChat::IsActive(char recent) const
{
    if (typing) return true;
    return recent && Now() < typingStoppedAt + MP_CHAT_RECENT_SECONDS;
}

// Returns true when the chat has used the input. Without a player name nothing is used.
bool MpChat::ProcessInput(int type, int value, int)
{
    if (!playerName[0]) return false;
    // While the lobby's entry field is being edited it takes the keys and
    // characters itself and hands each change to the input line: the field
    // keeps its own copy of the text as it is edited, so a line built here
    // as well would differ from what the field shows. Escape and the Down
    // arrow stay the chat's.
    MWinButton* edit = LiveTextEdit();
    if (edit && edit->TextEditIsEditing())
    {
        if (type == ENG_INPUT_KEY_DOWN && value == k_key_escape && typing)
        {
            // Editing ends first, so that the text cleared by KeyCB reaches a field that no longer
            // holds a copy of its own.
            edit->TextEditTurnOffEditing(0);
            return KeyCB(value);
        }
        if (type == ENG_INPUT_KEY_DOWN && value == k_key_down) return KeyCB(value);
        return false;
    }
    if (type == ENG_INPUT_KEY_DOWN)
    {
        // Space opens the chat. If its character event follows, KeyUCharCB drops it, as a blank
        // can't start the line.
        if (value == k_key_space && !typing)
        {
            TurnOn();
            return true;
        }
        return KeyCB(value);
    }
    if (type == ENG_INPUT_CHARACTER) return KeyUCharCB(value);
    return false;
}

bool MpChat::ButtonPressed(MWinButton* button, _MWinButtonCallbackInfo* info)
{
    if (!button) return false;
    // Compared with the live pointer, so a destroyed button matches nothing.
    if (button == LiveSendButton())
    {
        Note(ENG_FN, "Send");
        SendAction(1);
        return true;
    }
    if (button == LiveTextEdit())
    {
        TextEditAction(info);
        return true;
    }
    return false;
}

void MpChat::SendAction(char allowTablet)
{
    // On a device other than the desktop kind the send button asks for the text in a popup instead
    // of sending the input line.
    if (allowTablet && EngWhichDeviceGetKind() != 0)
    {
        GetAndSendText_Mobile();
        return;
    }
    if (!typing) return;
    NewLine(1);
    // TurnOn does nothing while typing is on, so it is switched off and on again; the player can
    // go on writing at once.
    StopTyping();
    TurnOn();
}

void MpChat::TextEditAction(const _MWinButtonCallbackInfo* info)
{
    if (!info) return;
    // A positive result sends the line, a negative one copies the field into the input line, and
    // zero does nothing. SendAction(0) keeps the field from opening the popup.
    if (info->text_edit_result > 0)
        SendAction(0);
    else if (info->text_edit_result < 0)
        TextEditToInputLine();
}

void MpChat::TextEditToInputLine()
{
    MWinButton* edit = LiveTextEdit();
    if (!edit) return;
    // A copy is needed because TurnOn below empties the field through NewLine.
    char text[MP_CHAT_TEXT_EDIT_LENGTH + 1];
    EngSafeStrcpy(text, edit->TextEditGetTextOrEmpty(), sizeof(text));
    if (!text[0])
    {
        // Emptying the field ends typing, just as clearing the line would.
        if (typing)
        {
            NewLine(0);
            StopTyping();
        }
        return;
    }
    if (!typing) TurnOn();
    _MpChatEntry& input = entries[lineCount];
    input.y = historyTop + (float)lineCount * lineHeight;
    input.time = Now();
    input.own = 1;
    input.alpha = 1.0f;
    // One leading blank is dropped, such as the one from the Space that opened the chat.
    const char* typed = text[0] == ' ' ? text + 1 : text;
    EngSafeStrcpy(input.text, typed, MP_CHAT_TEXT_SIZE);
    // The rest beyond a full line waits for the wrap in the next tick.
    EngSafeStrcpy(overflow, strlen(typed) > MP_CHAT_MAX_TEXT ? typed + MP_CHAT_MAX_TEXT : "", sizeof(overflow));
    cursor = (int)strlen(input.text);
    UpdateCursorX();
    // Wrapping may switch the field's editing off and on, so it is left to Tick instead of being
    // done inside the field's own callback.
    wrapPending = 1;
}

void MpChat::RefreshTextEdit()
{
    MWinButton* edit = LiveTextEdit();
    if (edit) edit->TextEditSetText(entries[lineCount].text);
}

void MpChat::UpdateTabPanel()
{
    MWinTabPanel* panel = GetTabPanel();
    if (!panel) return;
    // The scroll position and old row count are read before anything changes. With 20 rows, a last
    // displayed row of 19 follows the new lines to the end, while 12 keeps its first row.
    const int first = panel->GetFirstDisplayedRow();
    const int last = panel->GetLastDisplayedRow();
    const int shown = panel->GetNumRows();
    panel->SetEntryCallback(tabRows, 2, -2, TabPanelEntryCB);
    // The widths must be set before the text column is measured below, since the rows are broken
    // to fit it.
    panel->SetColumnWidthPercentage(0, 25);
    panel->SetColumnWidthPercentage(1, 75);
    panel->SetColumnTextAlign(0, MWIN_TEXT_ALIGN_RIGHT);
    panel->SetColumnTextAlign(1, MWIN_TEXT_ALIGN_LEFT);
    // Each line's rows, broken for the text column as it is now laid out.
    tabRoom = panel->GetCellTextRoom(1);
    UpdatePositions();
    // UpdatePositions has just recomputed tabRows, so the count is set only now.
    panel->SetNumRows(tabRows);
    // A reader at the newest lines follows them; one scrolled back stays where they were.
    if (last >= shown - 1)
        panel->ScrollToEnd();
    else
        panel->SetFirstDisplayedRow(first);
}

const char* MpChat::TabPanelEntryCB(int row, int column, MWinTabPanel* panel)
{
    // The table carries the chat as its context; a table the chat has left has null there and gets
    // empty cells.
    MpChat* chat = panel ? (MpChat*)panel->GetContext(0) : nullptr;
    if (!chat || row < 0 || row >= chat->tabRows) return "";
    const int index = chat->tabRowLine[row], part = chat->tabRowPart[row];
    if (index >= chat->lineCount) return "";
    const _MpChatEntry& line = chat->entries[index];
    // The speaker stands beside the first row of a line only.
    if (column == 0) return part > 0 || (line.sameSpeaker && index > 0) ? "" : line.name;
    if (column == 1) return chat->GetRowText(index, part);
    return "";
}

const _ColourRGBA* MpChat::TabPanelColourCB(int row, int column, MWinTabPanel* panel)
{
    MpChat* chat = panel ? (MpChat*)panel->GetContext(0) : nullptr;
    if (!chat || !chat->GetTabPanel() || column < 0 || column > 1 || row < 0 || row >= chat->tabRows) return nullptr;
    const float* colour = chat->GetLineColour(chat->tabRowLine[row]);
    if (!colour) return nullptr;
    // One colour record serves all cells, so its values hold until the next call. Names are
    // fainter than the message text.
    chat->cellColour = {colour[0], colour[1], colour[2], column == 0 ? 0.5f : 0.9f};
    return &chat->cellColour;
}

// A pending wrap takes the whole tick; otherwise the table's width is checked before lines are
// faded.
void MpChat::Tick()
{
    if (wrapPending)
    {
        wrapPending = 0;
        if (Wrap() != WRAP_NOT_FULL)
        {
            MWinButton* edit = LiveTextEdit();
            if (edit && edit->TextEditIsEditing())
            {
                // The field edits its own copy: it takes the shortened line only when editing starts again.
                edit->TextEditTurnOffEditing(0);
                RefreshTextEdit();
                edit = LiveTextEdit();
                if (edit) edit->TextEditTurnOnEditing(1);
            }
            else
                RefreshTextEdit();
        }
        return;
    }

    // The table's text column changed its width (a new screen size): the
    // lines break into rows afresh.
    if (MWinTabPanel* panel = GetTabPanel())
        if (panel->GetCellTextRoom(1) != tabRoom) UpdateTabPanel();

    const double limit = drawsItself ? MP_CHAT_FADE_SECONDS_DRAWN : MP_CHAT_FADE_SECONDS_TAB_PANEL;
    const double now = Now();
    for (int i = 0; i < lineCount; i++)
    {
        const double age = now - entries[i].time;
        if (age <= limit) continue;
        // A line fades over one second after its limit: 0.25 s past it the alpha is 0.75, and at 1
        // s the line leaves.
        const float faded = (float)(1.0 - (age - limit));
        if (faded <= 0.0f)
        {
            entries[i].alpha = 0.0f;
            // Removing a line shifts the indexes, so the loop ends here; a second faded line
            // leaves in the next tick.
            MoveTextsDown();
            UpdateTabPanel();
            return;
        }
        entries[i].alpha = faded;
    }
}

void MpChat::Render()
{
    if (!drawsItself || (!typing && lineCount == 0) || !font) return;
    EngDevice* device = eng_main_device;
    // Remembers whether this call switched the device to 2D, so that only its own switch is undone
    // at the end.
    const bool prepared = device && device->PrepareFor2DIfNeededAlt(1);
    float old_x = 1.0f, old_y = 1.0f;
    ApplyFontScale(&old_x, &old_y);
    const float dx = Layout().shadowOffset[0];
    const float dy = Layout().shadowOffset[1];
    EngFontPrepareForDrawing(1);

    for (int i = 0; i < lineCount; i++)
    {
        const _MpChatEntry& line = entries[i];
        const float a = line.alpha * alpha;
        // The top line shows its name even if the same speaker's earlier line has already left.
        const bool show_name = !line.sameSpeaker || i == 0;
        const float* colour = GetLineColour(i);
        font->SetColour(0.0f, 0.0f, 0.0f, 0.8f * a);
        if (show_name) font->DrawString(margin + nameRight + dx, line.y + dy, 2, 0, line.name, 0);
        font->SetColour(colour[0], colour[1], colour[2], 0.3f * a);
        if (show_name) font->DrawString(margin + nameRight, line.y, 2, 0, line.name, 0);
        for (int r = 0; r < rowCounts[i]; r++)
        {
            const char* row = GetRowText(i, r);
            const float y = line.y + (float)r * lineHeight;
            font->SetColour(0.0f, 0.0f, 0.0f, 0.9f * a);
            font->DrawString(margin + textLeft + dx, y + dy, 0, 0, row, 0);
            font->SetColour(colour[0], colour[1], colour[2], 0.7f * a);
            font->DrawString(margin + textLeft, y, 0, 0, row, 0);
        }
    }

    const _MpChatEntry& input = entries[lineCount];
    const float* own = mp_chat_own_colour;
    // Text left in the input line is drawn even when typing is off. It stands at the fixed inputY,
    // not at the entry's own y.
    if (typing || input.text[0])
    {
        const float a = input.alpha * alpha;
        const float text_x = margin + textLeft - nameRight;
        font->SetColour(0.0f, 0.0f, 0.0f, 0.8f * a);
        font->DrawString(margin + dx, inputY + dy, 0, 0, ">", 0);
        font->SetColour(0.0f, 0.0f, 0.0f, 0.9f * a);
        font->DrawString(text_x + dx, inputY + dy, 0, 0, input.text, 0);
        font->SetColour(own[0], own[1], own[2], 0.3f);
        font->DrawString(margin, inputY, 0, 0, ">", 0);
        font->SetColour(own[0], own[1], own[2], 0.7f);
        font->DrawString(text_x, inputY, 0, 0, input.text, 0);
    }
    if (typing)
    {
        // The throb moves on in steps, not at every frame: between
        // its steps the picture stands still and the loop sleeps until the
        // next one. The steps fall on whole twentieths of a second, as the
        // network's polls do, so one wake-up of the loop serves both (a pass
        // a hair before its time counts as on it). A clock that went back (a
        // new program clock) starts the steps afresh.
        const double now = Now();
        if (now < cursorStepAt || EngDue(cursorStepAt + k_cursor_step_seconds))
        {
            // At most two steps of time count, so the throb doesn't jump after a long pause, and a
            // clock that went back counts as no time.
            const double since = std::min(std::max(now - cursorStepAt, 0.0), 2.0 * k_cursor_step_seconds);
            cursorThrob = EngMiscGetThrobValue(&cursorPhase, (float)(4.0 * since), nullptr);
            // Rounded down to a twentieth of a second: 12.37 becomes 12.35, so the next step is
            // due at 12.65.
            cursorStepAt = floor(now * 20.0 + 1e-3) / 20.0;
        }
        // Only the cursor changes from one step to the next: the picture
        // drawn up to here is kept, and a step covers the screen with it and
        // draws only the cursor and what follows it.
        EngRenderMarkStillEnd();
        font->SetColour(own[0], own[1], own[2], 0.2f + 0.5f * cursorThrob);
        font->DrawString(cursorX, inputY, 0, 0, "_", 0);
    }

    EngFontRestoreAfterDrawing();
    font->SetScale(old_x, old_y);
    if (prepared) device->RestoreAfter2D();
}

void MpChat::GetAndSendText_Mobile()
{
    Note(ENG_FN, "GetAndSendText_Mobile");
    if (EngWhichDeviceGetKind() == 0 || !popupText)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return;
    }
    if (!mwin)
    {
        DebugError(ENG_FN, "No mwin");
        return;
    }
    if (!playerName[0])
    {
        DebugError(ENG_FN, "No player name set");
        return;
    }
    if (!mwin->IsOn())
    {
        // The flag records that the window system was off, so PopupDone or ResolutionChanged turns
        // it off again.
        mwin->Startup();
        mwinStartedForPopup = 1;
    }
    popupText[0] = 0;
    mwin->PopupGetTextSetOptions(0, 0, 1);
    // The popup answers later through the callback, so it writes into the chat's own buffer, which
    // outlives this call.
    mwin->PopupGetText("Chat...", nullptr, popupText, MP_CHAT_POPUP_TEXT_SIZE, PopupDoneCB_Static, this);
}

void MpChat::PopupDoneCB_Static(MWin*, char result, void* user)
{
    if (user) ((MpChat*)user)->PopupDone(result);
}

void MpChat::PopupDone(char result)
{
    if (mwinStartedForPopup)
    {
        mwinStartedForPopup = 0;
        if (mwin) mwin->Shutdown();
    }
    // A cancelled entry is not sent, whatever it holds.
    if (result != 1 || !popupText || !popupText[0]) return;
    // Typing must be on first, or the characters fed in below would be ignored.
    if (!typing) TurnOn();
    char text[MP_CHAT_POPUP_TEXT_SIZE];
    EngSafeStrcpy(text, popupText, sizeof(text));
    // The text goes in as if typed, so the same rules and wrapping apply: a long one goes out as
    // several lines, and the Enter below sends the last.
    for (const char* c = text; *c; c++)
        KeyUCharCB((unsigned char)*c);
    KeyCB(k_key_enter);
}
