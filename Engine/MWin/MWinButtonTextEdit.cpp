// The text edit: a one-line entry field. A click or Return starts editing the
// caption in a buffer of its own with a blinking cursor; Return ends it with
// acceptance, Escape or a click elsewhere without. The text goes back to a
// bound variable when editing ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngProgram.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngRenderAccess.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinDesktop.h"
#include "MWinWindow.h"
#include "Various.h"

namespace
{
// The last cursor blink of any text edit.
double g_text_edit_blink_time = 0;
const double k_blink_seconds = 0.3;
// The most characters TextEditSetLength() lets through; a larger request is logged and cut to
// this.
const int k_longest = 511;

// A state below 2 does not count as held. The paste branch of TextEditHandleKeyDownUChar() zeroes
// this entry, after which the answer is false until the entry is set anew.
bool CtrlHeld()
{
    return eng_key_states[17] >= 2;
}
bool ShiftHeld()
{
    return eng_key_states[16] >= 2;
}
bool AltHeld()
{
    return eng_key_states[18] >= 2;
}
bool IsDigit(int ch)
{
    return ch >= '0' && ch <= '9';
}
} // namespace

// ---------------------------------------------------------------- text and set-up

int MWinButton::TextEditLength() const
{
    // An empty vector means that editing has not allocated a buffer yet, which is different from
    // an allocated buffer holding an empty string.
    if (m_edit.buffer.empty()) return 0;
    return (int)strnlen(m_edit.buffer.data(), m_edit.buffer.size());
}

// Cuts the text to max_length characters before storing it, so the length has to be set first:
// with a length of 0 the stored text is empty. Null removes the text altogether.
bool MWinButton::TextEditSetText(const char* text)
{
    if (!text)
    {
        FreeText(0);
        m_token_mode = 0;
    }
    else
    {
        std::string copy(text, strnlen(text, (size_t)(m_edit.max_length > 0 ? m_edit.max_length : 0)));
        if (!SetText(copy.c_str()))
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
            return false;
        }
    }
    // The upper limit is applied before the lower one, because a max_length of 0 turns the cursor
    // into -1 here and the next line brings it back to 0.
    if (m_edit.cursor >= m_edit.max_length) m_edit.cursor = m_edit.max_length - 1;
    if (m_edit.cursor < 0) m_edit.cursor = 0;
    RequestRedraw();
    return true;
}

// The digits pass through TextEditSetText() and are cut like any text: with a length of 3, 12345
// becomes "123". Input type 1 then limits what can be typed to digits, a leading minus and one
// point.
bool MWinButton::TextEditSetNumber(int number)
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char text[16];
    snprintf(text, sizeof(text), "%d", number);
    m_edit.input_type = 1;
    return TextEditSetText(text);
}

// While editing, the pointer leads into the live buffer, so it is good only until
// TextEditAllocText() fills that buffer anew. Callers must expect null when there is no text.
const char* MWinButton::TextEditGetTextP()
{
    if (m_edit.editing)
    {
        if (m_edit.buffer.empty())
        {
            DebugError(ENG_FN, "No text");
            return nullptr;
        }
        return m_edit.buffer.data();
    }
    return HasTextNum(0) ? GetTextP(0) : nullptr;
}

// The variant for callers that cannot take null: a missing buffer or caption comes back as "".
const char* MWinButton::TextEditGetTextOrEmpty()
{
    if (m_edit.editing) return m_edit.buffer.empty() ? "" : m_edit.buffer.data();
    const char* text = TextOf(0);
    return text ? text : "";
}

// Reads the leading integer of the text: "12.7" gives 12, while "-" or an empty text gives 0,
// which the caller cannot tell from a typed zero.
int MWinButton::TextEditGetNumber()
{
    if (m_edit.editing && m_edit.buffer.empty())
    {
        DebugError(ENG_FN, "No text");
        return 0;
    }
    int number = 0;
    if (sscanf(TextEditGetTextOrEmpty(), "%d", &number) != 1) return 0;
    return number;
}

// Has an upper limit only. A length of zero or less is stored as it is, and TextEditAllocText()
// then refuses to start editing.
void MWinButton::TextEditSetLength(int length)
{
    if (length > k_longest)
    {
        DebugError(ENG_FN, "Length too long: %d", length);
        length = k_longest;
    }
    m_edit.max_length = length;
    m_set_up = 1;
}

// The length goes first because TextEditSetText() cuts to it. Input type 3 refuses spaces and tabs
// while typing.
void MWinButton::TextEditSetupEmail(const char* text, int length)
{
    TextEditSetLength(length);
    TextEditSetText(text);
    m_edit.input_type = 3;
}

// The flag affects drawing, where each character shows as a star, and Ctrl+C, which then copies
// nothing. The stored text stays readable through the getters.
void MWinButton::TextEditSetPassword()
{
    m_edit.password = 1;
    m_edit.auto_capitals = 0;
}

// Binds a caller's char array that must outlive the binding, since TextEditWriteVariable() writes
// into it when editing ends. One byte is kept for the terminator: a size of 32 allows 31
// characters.
bool MWinButton::TextEditRegisterStringVariable(char* buffer, int size)
{
    if (!buffer || size < 1)
    {
        DebugError(ENG_FN, "Invalid buffer (ID: %s)", m_id);
        return false;
    }
    m_var = buffer;
    m_var_kind = MWIN_VAR_STRING;
    m_edit.bound_size = size;
    TextEditSetLength(size - 1);
    // The caller's buffer need not be terminated within its size.
    const std::string text(buffer, strnlen(buffer, (size_t)size));
    TextEditSetText(text.c_str());
    return true;
}

// The digits argument counts the terminator too: 5 allows four characters, a minus sign included.
// The length is set before the number so that the number is cut to the right size.
bool MWinButton::TextEditRegisterIntVariable(int* variable, int digits)
{
    RegisterIntVariable(variable, 1);
    TextEditSetLength(digits - 1);
    if (variable) TextEditSetNumber(*variable);
    return true;
}

bool MWinButton::TextEditRegisterUInt16Variable(EngUInt16* variable, int digits)
{
    RegisterUInt16Variable(variable);
    TextEditSetLength(digits - 1);
    if (variable) TextEditSetNumber(*variable);
    return true;
}

bool MWinButton::TextEditAllocText()
{
    if (m_edit.max_length <= 0)
    {
        DebugError(ENG_FN, "Length not set");
        return false;
    }
    // Room for max_length characters and the terminator, with two bytes to spare. The zero fill
    // means the buffer is a valid empty string even when no caption is copied in.
    m_edit.buffer.assign((size_t)m_edit.max_length + 3, 0);
    return true;
}

// Copies the buffer into the caption after each change, so the caption keeps step with the typing
// instead of waiting for the end of the edit.
void MWinButton::TextEditUpdateCursor()
{
    if (!m_edit.editing) return;
    if (m_edit.buffer.empty())
    {
        DebugError(ENG_FN, "No text");
        return;
    }
    SetText(m_edit.buffer.data());
    RequestRedraw();
}

// ---------------------------------------------------------------- editing

void MWinButton::TextEditTurnOnEditing(char mode)
{
    if (m_edit.editing) return;
    m_edit.mode = mode;
    // The old caption has to go before it is read below, so that the buffer starts empty.
    if (m_edit.clear_on_edit) FreeText(0);
    if (!TextEditAllocText()) return;
    // A caption that fills the field is edited too, not thrown away.
    const char* caption = TextOf(0);
    if (caption && (int)strlen(caption) <= m_edit.max_length)
        EngSafeStrcpy(m_edit.buffer.data(), caption, m_edit.max_length + 1);
    // Editing starts with the cursor behind the last character.
    m_edit.cursor = TextEditLength();
    MWinCollection* collection = m_window ? m_window->GetCollection() : nullptr;
    if (collection && !collection->IsActive()) collection->Activate();
    if (m_window && !m_window->IsActive()) m_window->Activate();
    // The field alone holds the hover and the keys while it edits.
    if (m_window)
    {
        // Releasing the hover can run callbacks that delete this button, so the reference is
        // checked before any member is touched again. The editing flag is still 0 at that time.
        const MWinButtonRef self(this);
        m_window->ReleasePressedAndHover();
        if (self.Lost()) return;
    }
    m_edit.editing = 1;
    m_edit.cursor_visible = 1;
    CallFeedback(2);
    MouseEntered();
    RequestRedraw();
}

// Takes the text from the edit buffer, not from the caption. For a number variable the leading
// integer counts: "3.7" writes 3, and text without a number writes 0.
void MWinButton::TextEditWriteVariable()
{
    if (!m_var) return;
    const char* text = m_edit.buffer.empty() ? "" : m_edit.buffer.data();
    if (m_var_kind == MWIN_VAR_STRING)
    {
        // Never past the buffer the caller gave, whatever length was set later.
        if (m_edit.bound_size > 0) EngSafeStrcpy((char*)m_var, text, m_edit.bound_size);
        return;
    }
    int number = 0;
    if (sscanf(text, "%d", &number) != 1) number = 0;
    WriteVariable(number, false);
}

// Ends the edit and keeps the typed text whichever way it ends: caption and bound variable are
// written for Escape as well as for Return. The accept argument only decides the feedback and the
// text_edit_result that the callback receives.
void MWinButton::TextEditTurnOffEditing(char accept)
{
    if (!m_edit.editing) return;
    // The length may have been lowered during the edit, so the buffer is ended at the current
    // limit.
    if (!m_edit.buffer.empty() && m_edit.max_length >= 0 && (size_t)m_edit.max_length < m_edit.buffer.size())
        m_edit.buffer[(size_t)m_edit.max_length] = 0;
    SetText(m_edit.buffer.empty() ? "" : m_edit.buffer.data());
    m_edit.mode = 0;
    m_edit.cursor = 0;
    m_pressed = 0;
    // Cleared before the callback, so that a callback which ends editing again returns at once and
    // one which asks for the text gets the finished caption. The variable is written before it
    // too, so the callback finds the new value there.
    m_edit.editing = 0;
    TextEditWriteVariable();
    // Both the feedback and the callback may delete the button; after each of them the members are
    // off limits until Lost() has been asked.
    const MWinButtonRef self(this);
    MWin* mwin = m_mwin;
    if (accept) CallFeedback(2);
    if (self.Lost()) return;
    if (m_shown && HasCallback())
    {
        _MWinButtonCallbackInfo info;
        FillCallbackInfo(&info);
        // 1 stands for accepted and 0 for not accepted; TextEditKeyCallback() uses -1 for a change
        // in the middle of an edit.
        info.text_edit_result = accept ? 1 : 0;
        RaiseCallback(&info);
        if (self.Lost()) return;
    }
    RequestRedraw();
    if (mwin && !m_leaving) mwin->ButtonsChanged();
}

// Puts the pointer in the middle of the field first. TextEditHandleMousePress() takes a press
// outside the field as the end of the edit, so a pointer left elsewhere would end it with the next
// press.
void MWinButton::TextEditMoveCursorToButtonAndTurnOnEditing()
{
    if (!eng_main_window)
        DebugError(ENG_FN, "No window.");
    else
    {
        const float x = m_drawn.x + m_drawn.w / 2, y = m_drawn.y + m_drawn.h / 2;
        eng_main_window->SetMousePos(x, y);
    }
    TextEditTurnOnEditing(1);
}

// Returns 1 as long as the field is being edited, which marks it as busy for the caller. After the
// edit it hides a cursor that is still showing, once, and returns 0.
char MWinButton::TextEditTick()
{
    if (!m_edit.editing)
    {
        if (m_edit.cursor_visible)
        {
            m_edit.cursor_visible = 0;
            RequestRedraw();
        }
        return 0;
    }
    m_pressed = 1;
    const double now = eng_main_time;
    // A clock that went back (a new program clock) starts the blink afresh.
    // Between blinks nothing of the field changes: the loop sleeps until the
    // next one.
    if (now < g_text_edit_blink_time || EngDue(g_text_edit_blink_time + k_blink_seconds))
    {
        // With now at 10.37 the blink time below becomes 10.35, so the next change is due at
        // 10.65.
        m_edit.cursor_visible = !m_edit.cursor_visible;
        TextEditUpdateCursor();
        // The blinks fall on whole twentieths of a second, as the network's
        // polls do: where both are due, one wake-up of the loop serves them.
        // (A pass a hair before its time counts as on it.)
        g_text_edit_blink_time = floor(now * 20.0 + 1e-3) / 20.0;
    }
    return 1;
}

// Reports a changed text during the edit, if the field asked for that. The callback may delete the
// button, so callers check a reference before going on.
void MWinButton::TextEditKeyCallback()
{
    if (!m_edit.callback_on_key || !m_shown || !HasCallback()) return;
    _MWinButtonCallbackInfo info;
    FillCallbackInfo(&info);
    info.text_edit_result = -1;
    DoCallback(&info);
}

// ---------------------------------------------------------------- drawing

void MWinButton::DrawTextEdit(_MWinTextureState)
{
    EngFont* font = GetFont();
    if (!font || m_font == MWIN_FONT_NUM_NONE || !m_mwin) return;
    const char* caption = m_edit.editing && !m_edit.buffer.empty() ? m_edit.buffer.data() : TextOf(0);
    if (!caption) caption = "";
    // One star for each character, so cursor positions mean the same in the shown text as in the
    // real one.
    std::string shown = m_edit.password ? std::string(strlen(caption), '*') : std::string(caption);
    const bool with_cursor = m_edit.editing && m_edit.cursor_visible;
    PrepareFont();
    const float margin = m_text_inset * eng_aspect_correction;
    if (!shown.empty())
        m_mwin->DrawText(m_font, m_align, margin, m_drawn.x, m_drawn.y, m_drawn.w, m_drawn.h, nullptr, shown.c_str(), 0,
                         0, 1, m_shrink_to_fit);
    // While the field is edited only its cursor changes from one blink to the
    // next: the picture drawn up to here is kept, and a blink covers the
    // screen with it and draws only the cursor and what follows it.
    if (m_edit.editing) EngRenderMarkStillEnd();
    if (!with_cursor) return;
    // Where the character at the cursor begins, as the text was placed.
    const float ui_margin = margin * m_mwin->GetUIScale();
    float width = font->GetStringWidth(shown.c_str());
    float factor = 1;
    // Centred text keeps the margin on both sides, other alignments on one side.
    const float available = m_drawn.w - (m_align == MWIN_TEXT_ALIGN_CENTRE ? 2 * ui_margin : ui_margin);
    // Repeats the shrinking of the text so that the cursor lands on it: a width of 200 in 150
    // gives a factor of 0.75, and a character 80 along the unshrunk text is found at 60.
    if (m_shrink_to_fit && width > 0 && width >= available && available > 0)
    {
        factor = available / width;
        width = available;
    }
    float start = m_drawn.x + ui_margin;
    if (m_align == MWIN_TEXT_ALIGN_CENTRE) start = m_drawn.x + m_drawn.w / 2 - width / 2;
    if (m_align == MWIN_TEXT_ALIGN_RIGHT) start = m_drawn.x + m_drawn.w - ui_margin - width;
    // The text may have become shorter than the cursor position; substr() below must not start
    // from a position past its end.
    int cursor = m_edit.cursor;
    if (cursor > (int)shown.size()) cursor = (int)shown.size();
    const std::string before = shown.substr(0, (size_t)cursor);
    float x = start + font->GetStringWidth(before.c_str()) * factor;
    if (x > m_drawn.x + m_drawn.w) x = m_drawn.x + m_drawn.w;
    m_edit.cursor_x = x;
    // The cursor: an "I" in the text colour, a little see-through.
    float sx = m_text_scale_x, sy = m_text_scale_y;
    _MWinLayoutSettings* layout = m_window ? m_window->GetScreenLayout() : nullptr;
    if (layout && layout->font_scale_x > 0 && layout->font_scale_y > 0)
    {
        sx *= layout->font_scale_x;
        sy *= layout->font_scale_y * 1.5f;
    }
    _ColourRGBA colour;
    TextColourForDrawing(&colour);
    float old_x, old_y;
    // The scale belongs to the font object, which other text uses as well, so it is put back after
    // the cursor is drawn.
    font->GetScale(&old_x, &old_y);
    font->SetScale(sx, sy);
    font->SetColour(colour.r, colour.g, colour.b, colour.a * 0.6f);
    // The box is 40 wide and starts 20 left of x, so centring the letter in it puts its middle on
    // the cursor position.
    m_mwin->DrawText(m_font, MWIN_TEXT_ALIGN_CENTRE, 0, x - 20, m_drawn.y, 40, m_drawn.h, nullptr, "I", 0, 0, 1, 0);
    font->SetScale(old_x, old_y);
    RequestRedraw();
}

// ---------------------------------------------------------------- input

char MWinButton::TextEditHandleMousePress()
{
    // The first press only opens the field and leaves the cursor at the end; a later press inside
    // places it.
    if (!m_edit.editing)
    {
        TextEditTurnOnEditing(1);
        return 1;
    }
    const float x = m_mwin ? m_mwin->GetMouseX() : 0, y = m_mwin ? m_mwin->GetMouseY() : 0;
    if (!(x >= m_drawn.x && x < m_drawn.x + m_drawn.w && y >= m_drawn.y && y < m_drawn.y + m_drawn.h))
    {
        TextEditTurnOffEditing(0);
        return 1;
    }
    const int length = TextEditLength();
    // Looks for the first character that begins at or right of the pointer. With beginnings at 0,
    // 10, 20 and 30, a press at 12 gives position 2, behind the character that was hit. A press
    // past the last beginning keeps the full length.
    int position = length;
    EngFont* font = GetFont();
    if (font)
    {
        PrepareFont();
        const std::string text = m_edit.password ? std::string((size_t)length, '*') : std::string(m_edit.buffer.data());
        for (int p = 0; p < length; p++)
            if (m_drawn.x + m_text_inset + font->GetStringWidth(text.substr(0, (size_t)p).c_str()) >= x)
            {
                position = p;
                break;
            }
    }
    if (position >= m_edit.max_length) position = m_edit.max_length - 1;
    if (position < 0) position = 0;
    m_edit.cursor = position;
    TextEditUpdateCursor();
    return 1;
}

char MWinButton::TextEditHandleKeyDown(int key)
{
    if (!m_edit.editing)
    {
        if (key != 13) return 0;
        TextEditTurnOnEditing(1);
        return 1;
    }
    if (m_edit.buffer.empty()) return 0;
    char* text = m_edit.buffer.data();
    const int length = TextEditLength();
    int& cursor = m_edit.cursor;
    // The byte counts of the moves below are only right with the cursor inside the text.
    if (cursor > length) cursor = length;
    bool removed = false, moved = false;
    switch (key)
    {
    case 8:
        if (cursor > 0)
        {
            // Moves the tail together with its terminator: in "abcd" with the cursor at 2, three
            // bytes go to position 1 and leave "acd".
            memmove(text + cursor - 1, text + cursor, (size_t)(length - cursor + 1));
            cursor--;
            removed = true;
        }
        break;
    case 46:
        if (cursor < length)
        {
            memmove(text + cursor, text + cursor + 1, (size_t)(length - cursor));
            removed = true;
        }
        break;
    case 13:
        // Ending the edit may delete the button, so nothing of it is used afterwards.
        TextEditTurnOffEditing(1);
        return 1;
    case 27:
        TextEditTurnOffEditing(0);
        return 1;
    case 35:
        cursor = length;
        moved = true;
        break;
    case 36:
        cursor = 0;
        moved = true;
        break;
    case 37:
        if (cursor > 0) cursor--;
        moved = true;
        break;
    case 39:
        if (cursor < length) cursor++;
        moved = true;
        break;
    case 38:
    case 40:
        return 1;
    // The key is only noted here. The pasting itself happens when the character arrives in
    // TextEditHandleKeyDownUChar().
    case 86:
        if (!CtrlHeld()) return 0;
        DebugNote("PASTE");
        return 1;
    default:
        return 0;
    }
    TextEditUpdateCursor();
    const MWinButtonRef self(this);
    // Deleting a character raises the key callback; moving the cursor gives feedback only.
    if (removed) TextEditKeyCallback();
    if ((removed || moved) && !self.Lost()) CallFeedback(1);
    return 1;
}

// Inserts one typed character at the cursor, after the paste and copy shortcuts and the filter of
// the input type. Returns 0 for a character it refuses and 1 for one it has dealt with, even when
// a full field leaves the text as it was.
char MWinButton::TextEditHandleKeyDownUChar(int ch)
{
    if (!m_edit.editing) return 0;
    if (m_edit.buffer.empty())
    {
        DebugError(ENG_FN, "No text");
        return 0;
    }
    if (m_edit.max_length <= 0)
    {
        DebugError(ENG_FN, "No text length");
        return 0;
    }
    // Backspace, Return and Escape do their work as keys in TextEditHandleKeyDown() and must not
    // end up in the text as well.
    if (ch == 8 || ch == 9 || ch == 13 || ch == 27 || ch == '#' || ch == '$') return 0;
    // Pasted text is typed in one character at a time; it may not paste or
    // copy again, nor bring control characters with it.
    if (m_edit.pasting && ((ch & 0xFF) < 32 || ch == 127)) return 0;
    const bool plain_ctrl = !ShiftHeld() && !AltHeld();
    // 22 and 3 are the control characters of Ctrl+V and Ctrl+C; the letter with Ctrl held is
    // accepted as the other form.
    if (!m_edit.pasting && plain_ctrl && (ch == 22 || (ch == 'v' && CtrlHeld())))
    {
        eng_key_states[17] = 0;
        // Counted from the cursor, so it is an upper limit: with length 10, 8 characters present
        // and the cursor at 4, six are fetched but only two fit, and the full-field test below
        // drops the rest.
        const int room = m_edit.max_length - m_edit.cursor;
        if (room > 0)
        {
            std::string pasted((size_t)room + 1, 0);
            if (VariousPasteClipboardToString(&pasted[0], room + 1))
            {
                const MWinButtonRef self(this);
                m_edit.pasting = 1;
                // Each character goes through this method again, so the input filter holds for
                // pasted text too. The pasting flag holds back the key callback, which is then
                // raised once for the whole paste.
                for (size_t i = 0; i < pasted.size() && pasted[i] && !self.Lost() && m_edit.editing; i++)
                    TextEditHandleKeyDownUChar((unsigned char)pasted[i]);
                if (self.Lost()) return 1;
                m_edit.pasting = 0;
                TextEditKeyCallback();
                if (self.Lost()) return 1;
                CallFeedback(1);
            }
        }
        return 1;
    }
    if (!m_edit.pasting && plain_ctrl && (ch == 3 || (ch == 'c' && CtrlHeld())))
    {
        // A password does not leave the field.
        if (!m_edit.password) VariousCopyClipboardFromString(m_edit.buffer.data());
        return 1;
    }
    CallFeedback(1);
    char* text = m_edit.buffer.data();
    const int length = TextEditLength();
    if (length >= m_edit.max_length) return 1;
    const bool has_point = strchr(text, '.') != nullptr;
    switch (m_edit.input_type)
    {
    case 1:
        // The minus is accepted only into an empty field.
        if (ch == '-')
        {
            if (length != 0) return 0;
        }
        else if (!IsDigit(ch) && ch != '.')
            return 0;
        if ((ch == '.' || ch == '-') && has_point) return 0;
        break;
    case 2:
        if (!IsDigit(ch) && ch != '.') return 0;
        if (ch == '.' && (length == 0 || text[length - 1] == '.')) return 0;
        // Allows at most three digits in a row: after "192" another digit is refused, after "192."
        // it is accepted. The test looks at the end of the text, wherever the cursor is.
        if (IsDigit(ch) && length > 2 && !memchr(text + length - 3, '.', 3)) return 0;
        break;
    case 3:
        if (ch == ' ' || ch == '\t') return 0;
        break;
    default:
        break;
    }
    int& cursor = m_edit.cursor;
    if (cursor > length) cursor = length;
    // Opens a gap, terminator included: "acd" with the cursor at 1 moves three bytes up and takes
    // 'b' into position 1. The length test above guarantees the extra byte.
    memmove(text + cursor + 1, text + cursor, (size_t)(length - cursor + 1));
    text[cursor] = (char)ch;
    if (cursor < length + 1) cursor++;
    TextEditUpdateCursor();
    if (!m_edit.pasting) TextEditKeyCallback();
    return 1;
}
