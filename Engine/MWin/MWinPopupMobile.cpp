// The full-screen text entry of touch devices: a keyboard window of its own
// ("KeyInput") whose keys type into the caller's buffer under the input
// type's rules. Desktops never open it.
#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngMemory.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinController.h"
#include "MWinDesktop.h"
#include "MWinFonts.h"
#include "MWinTextures.h"
#include "MWinWindow.h"

namespace
{
// The one id under which CreateCollection adds the keyboard and the closing and failure paths look
// it up and remove it, so only one keyboard collection is expected at a time.
const char kCollection[] = "KeyInput";

// A fixed button of the keyboard window. The rows of kButtons must stay in the order of the B_
// constants, because the same index picks the table row and the slot in m_buttons.
struct ButtonRow
{
    const char* id;
    const char* texbut;
    const char* caption;
    // Each area is x, y, width, height in the 640 by 480 units of the window. The column is
    // m_layout - 1: layout 2 reads area[1], which puts Done at 220, 400 with a size of 200 by 50.
    float area[4][4]; // phone upright, phone on its side, tablet upright, tablet on its side
};

// clang-format off
const ButtonRow kButtons[] = {
    {"Bg", "Back1", "", {{0, 0, 640, 480}, {0, 0, 640, 480}, {0, 0, 640, 480}, {0, 0, 640, 480}}},
    {"Title", "Back1", "Title", {{40, 10, 560, 40}, {10, 10, 620, 40}, {40, 10, 560, 40}, {10, 10, 620, 40}}},
    {"Message",
     "MWIN_TEXBUT_NONE",
     "Optional Message",
     {{40, 50, 560, 40}, {10, 50, 620, 40}, {40, 50, 560, 40}, {10, 50, 620, 40}}},
    {"Text", "Back1", "Text", {{40, 90, 560, 40}, {10, 90, 620, 40}, {40, 90, 560, 40}, {10, 90, 620, 40}}},
    {"KeysBack", "Back1", "", {{40, 140, 560, 280}, {10, 140, 620, 250}, {40, 140, 560, 285}, {10, 140, 620, 290}}},
    {"Done",
     "MWIN_TEXBUT_DEFAULT",
     "Done",
     {{220, 430, 200, 40}, {220, 400, 200, 50}, {220, 435, 200, 35}, {220, 435, 200, 35}}},
    {"Shift",
     "MWIN_TEXBUT_DEFAULT",
     "Shift",
     {{50, 430, 100, 40}, {20, 400, 100, 50}, {50, 435, 100, 35}, {20, 435, 100, 35}}},
    {"Del",
     "MWIN_TEXBUT_DEFAULT",
     "Delete",
     {{490, 430, 100, 40}, {520, 400, 100, 50}, {490, 435, 100, 35}, {520, 435, 100, 35}}},
};
// clang-format on
enum
{
    B_BG,
    B_TITLE,
    B_MESSAGE,
    B_TEXT,
    B_KEYSBACK,
    B_DONE,
    B_SHIFT,
    B_DEL,
    // Sizes m_buttons and bounds the creation loop, so it must stay last and equal the number of
    // rows in kButtons.
    B_COUNT
};

// The key preview box: in over 0.1 s, held 0.3 s, out over 0.1 s.
const int kPreviewTexBut = 31;
// The visible part ends after 0.5 s. The life of 3 s only decides when the remembered character is
// dropped.
const double kPreviewFadeIn = 0.1, kPreviewHold = 0.3, kPreviewFadeOut = 0.1, kPreviewLife = 3.0;

// Maps the seconds since the key press to an opacity: 0.05 s gives 0.5, 0.2 s gives 1, 0.45 s
// gives about 0.5, and anything from 0.5 s on gives 0. A negative time, from a clock set back,
// counts as invisible.
float PreviewAlpha(double since_press)
{
    if (since_press < 0) return 0;
    if (since_press < kPreviewFadeIn) return (float)(since_press / kPreviewFadeIn);
    if (since_press < kPreviewFadeIn + kPreviewHold) return 1;
    const double out = since_press - kPreviewFadeIn - kPreviewHold;
    return out < kPreviewFadeOut ? (float)(1 - out / kPreviewFadeOut) : 0;
}

// Each letter row must hold exactly ten characters, since the layout loop reads ten without
// looking for the end. The four spaces in the last row together become one wide Space key.
const char* const kRowsText[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL!", ",ZXCVBNM.?", "-+'    &$%"};
const char* const kRowsSecond[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL@", "_ZXCVBNM,.", "!#$%&'+-=^"};
// Three characters per row, shared by types 1 and 2; the layout loop leaves out the minus for type
// 2.
const char* const kRowsNumber[] = {"123", "456", "789", ".0-"};

// The generated controller of the keyboard's collection.
class KeyInputCollectionController : public MWinCollectionController
{
  public:
    // A layout outside 1 to 4 falls back to 1, which keeps m_layout - 1 a valid column of the area
    // table.
    explicit KeyInputCollectionController(int layout) : m_layout(layout < 1 || layout > 4 ? 1 : layout) {}
    // Builds the collection, its window and the fixed buttons, and stops at the first failure with
    // 0. What was made up to then stays in place, so the caller has to remove the collection;
    // PopupGetText_Mobile does this.
    char CreateCollection(MWin* mwin) override
    {
        if (!mwin)
        {
            DebugError(ENG_FN, "No mwinp");
            return 0;
        }
        MWinDesktop* desktop = mwin->GetDesktop();
        if (!desktop)
        {
            DebugError(ENG_FN, "Could not get default desktop");
            return 0;
        }
        MWinCollection* collection = desktop->AddCollection(kCollection);
        if (!collection)
        {
            DebugError(ENG_FN, "Could not create collection <KeyInput>");
            return 0;
        }
        _MWinWindowCreateInfo info;
        // Fields not set below must be zero rather than stack leftovers.
        memset(&info, 0, sizeof(info));
        info.w = 640;
        info.h = 480;
        strcpy(info.title_texbut, "MWIN_TEXBUT_NONE");
        strcpy(info.bg_texbut, "MWIN_TEXBUT_NONE");
        strcpy(info.font, "MWIN_FONT_DEFAULT");
        m_window = collection->AddWindow("MainWin", &info);
        if (!m_window)
        {
            DebugError(ENG_FN, "Could not add window");
            return 0;
        }
        // Layouts 1 and 2 are the phone columns of the table, 3 and 4 the tablet ones.
        const bool phone = m_layout <= 2;
        for (int i = 0; i < B_COUNT; i++)
        {
            const ButtonRow& row = kButtons[i];
            const float* a = row.area[m_layout - 1];
            MWinButton* b =
                m_window->AddButton(row.id, MWIN_BUTTON_PUSH, row.texbut, row.caption, a[0], a[1], a[2], a[3]);
            if (!b)
            {
                DebugError(ENG_FN, "Could not add button(s) to window");
                DebugError(ENG_FN, "Could not add buttons to window");
                return 0;
            }
            b->SetFont("Main");
            b->SetTextAlign(MWIN_TEXT_ALIGN_CENTRE);
            if (i == B_BG)
            {
                b->SetTextColour(1, 1, 1, 1);
                b->SetTextScale(phone ? 2.5f : 1, phone ? 1.5f : 1);
            }
            else
            {
                b->SetTextColour(1, 1, 1, 0.7f);
                b->SetTextScale(1, 1.1f);
            }
            m_buttons[i] = b;
        }
        // The keys carry their own callbacks.
        return 1;
    }
    // Only forgets the window and buttons; it deletes nothing, as they belong to the collection.
    void ClearPointers() override
    {
        m_window = nullptr;
        for (MWinButton*& b : m_buttons)
            b = nullptr;
    }
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

    int m_layout;
    MWinWindow* m_window = nullptr;
    MWinButton* m_buttons[B_COUNT] = {};
};

// The one entry open at a time.
struct EntryState
{
    MWin* mwin = nullptr;
    // Doubles as the sign that an entry is open: null means there is none.
    KeyInputCollectionController* controller = nullptr;
    // The caller's own memory, edited in place with each key. It has to stay valid until the entry
    // closes.
    char* buffer = nullptr;
    // Counts the closing zero, so a size of 16 leaves room for 15 characters.
    int size = 0;
    // 0 is general text, 1 a number with optional minus and point, 2 groups of up to three digits
    // parted by dots, and 3 text on the second key set.
    int type = 0;
    char password = 0;
    char auto_caps = 0;
    char shift = 0;
    MWinPopupFinishCB finish = nullptr;
    void* user = nullptr;
    // 0 means there is no preview to draw.
    int preview_char = 0;
    double preview_time = 0;
    _Dimension preview_area = {0, 0, 0, 0};
    // The pressed key's lettering, which the preview repeats larger.
    int preview_font = -1;
    float preview_scale_x = 1, preview_scale_y = 1;
    _ColourRGBA preview_text_colour = {1, 1, 1, 1};
};
EntryState g_entry;

// True for every device kind other than 0. For kind 0 it logs the error under the caller's name,
// so callers can just return.
bool IsTablet(const char* caller)
{
    if (EngWhichDeviceGetKind() != 0) return true;
    DebugError(caller, "Not mobile.");
    return false;
}

// Tints the Shift key green while shift is on and grey while it is off. Does nothing when no entry
// is open.
void ShowShift()
{
    MWinButton* shift = g_entry.controller ? g_entry.controller->m_buttons[B_SHIFT] : nullptr;
    if (!shift) return;
    if (g_entry.shift)
        shift->SetColour(0.498f, 1, 0.498f, 1);
    else
        shift->SetColour(0.8f, 0.8f, 0.8f, 1);
}

// Ends the entry with result 1 from Done or 0 when it is abandoned. The state is reset and the
// collection removed before the callback runs, so a callback that opens another entry finds none
// in its way.
void CloseEntry(char result)
{
    // These three are copied first because the reset of g_entry below wipes them.
    MWin* mwin = g_entry.mwin;
    MWinPopupFinishCB finish = g_entry.finish;
    void* user = g_entry.user;
    delete g_entry.controller;
    g_entry = EntryState();
    if (mwin && mwin->GetDesktop() && mwin->GetDesktop()->GetCollectionFromID(kCollection, 0))
        mwin->GetDesktop()->RemoveCollection(kCollection);
    if (finish) finish(mwin, result, user);
}

// Nothing is copied back here: the keys have already written the text into the caller's buffer.
void DoneCB(MWin*, _MWinButtonCallbackInfo*, int, int)
{
    CloseEntry(1);
}

// Whether the input type takes the character after the text so far.
bool Accepts(int type, const char* text, int ch)
{
    const size_t len = strlen(text);
    if (type == 1)
    {
        // A minus is taken only as the first character and a point only once: after "-1.5" another
        // digit fits, but neither a second point nor a minus.
        if (ch >= '0' && ch <= '9') return true;
        if (ch == '-') return len == 0;
        if (ch == '.') return strchr(text, '.') == nullptr;
        return false;
    }
    if (type == 2)
    {
        // A dot needs a digit before it, so the text can't start with one or hold two in a row.
        if (ch == '.') return len > 0 && text[len - 1] != '.';
        if (ch < '0' || ch > '9') return false;
        // Counts the digits at the end of the text. After "192" a fourth digit is refused until a
        // dot starts a new group.
        int run = 0;
        for (size_t i = len; i > 0 && text[i - 1] >= '0' && text[i - 1] <= '9'; i--)
            run++;
        return run < 3;
    }
    return true;
}
} // namespace

// The options apply to the next text entry only; PopupGetText_Mobile takes them and sets them back
// to zero.
void MWin::PopupGetTextSetOptions(int type, char password, char auto_caps)
{
    m_text_entry_type = type;
    m_text_entry_password = password;
    m_text_entry_auto_caps = auto_caps;
}

// Any of the pointers may be null when the caller doesn't need that value.
void MWin::PopupGetTextGetOptions(int* type, char* password, char* auto_caps) const
{
    if (type) *type = m_text_entry_type;
    if (password) *password = m_text_entry_password;
    if (auto_caps) *auto_caps = m_text_entry_auto_caps;
}

// Shows the text on the button, or one star per byte when the entry is a password. The stars go
// into a copy, because writing them into the text itself would destroy what the user typed.
void MWinPopupGetTextSetButtonText_Mobile(const char* text, MWinButton* button)
{
    if (!button || !text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    if (!g_entry.password)
    {
        button->SetText(text);
        return;
    }
    char* stars = EngMallocStringFromString(text, 1, "MWinPopupGetTextSetButtonText_Mobile");
    // Without memory for the copy the button keeps its former text, so the password is never shown
    // in its place.
    if (!stars) return;
    for (char* c = stars; *c; c++)
        *c = '*';
    button->SetText(stars);
    EngFree(stars, 0, "MWinPopupGetTextSetButtonText_Mobile");
}

// Opens the keyboard and returns at once; finish comes later through CloseEntry. When this returns
// false, the finish passed in is not called, so the caller must handle that case itself.
bool MWin::PopupGetText_Mobile(const char* title, const char* message, char* text, int size, MWinPopupFinishCB finish,
                               void* user)
{
    if (!IsTablet(ENG_FN)) return false;
    if (!text || size <= 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // Copied before the reset on the next line but one, which keeps these settings from leaking
    // into a later entry even if this one fails below.
    const int type = m_text_entry_type;
    const char password = m_text_entry_password, auto_caps = m_text_entry_auto_caps;
    PopupGetTextSetOptions(0, 0, 0);
    if (type < 0 || type > 3)
    {
        DebugError(ENG_FN, "Bad row type");
        return false;
    }
    if (g_entry.controller)
    {
        DebugError(ENG_FN, "Controller already created");
        // The older entry ends with result 0 and its callback runs here. Its collection has to go
        // first, since the new one uses the same id.
        CloseEntry(0);
    }
    KeyInputCollectionController* controller =
        new (std::nothrow) KeyInputCollectionController((int)EngWhichDeviceGetDeviceOrientation());
    if (!controller)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // The controller may have failed halfway, so both it and any partly built collection are
    // cleared away. g_entry is still empty at this point and needs no undoing.
    if (!controller->CreateCollection(this))
    {
        delete controller;
        if (GetDesktop() && GetDesktop()->GetCollectionFromID(kCollection, 0))
            GetDesktop()->RemoveCollection(kCollection);
        return false;
    }
    g_entry.mwin = this;
    g_entry.controller = controller;
    g_entry.buffer = text;
    g_entry.size = size;
    g_entry.type = type;
    g_entry.password = password;
    g_entry.auto_caps = auto_caps;
    g_entry.finish = finish;
    g_entry.user = user;
    // Text already in the buffer is kept as the starting text. The zero in the last byte keeps the
    // later strlen calls inside the buffer, and cuts longer content to size - 1 characters.
    text[size - 1] = 0;
    MWinButton** b = controller->m_buttons;

    // Title and message: what is missing gives its room to what follows.
    const bool has_title = title && title[0], has_message = message && message[0];
    float x, y, w, h, tx, ty, tw, th, mx, my, mw, mh;
    b[B_TITLE]->GetAreaParts(&tx, &ty, &tw, &th);
    b[B_MESSAGE]->GetAreaParts(&mx, &my, &mw, &mh);
    if (has_title) b[B_TITLE]->SetText(title);
    if (has_message) b[B_MESSAGE]->SetText(message);
    b[B_TEXT]->GetAreaParts(&x, &y, &w, &h);
    if (has_title && !has_message)
    {
        b[B_MESSAGE]->Hide();
        // Without a message the text moves up by half the message's height: with the table's
        // figures from y 90 to 70.
        b[B_TEXT]->SetArea(x, y - mh / 2, w, h);
    }
    else if (!has_title && has_message)
    {
        b[B_TITLE]->Hide();
        // Without a title the message takes the title's row and the text moves up by half the
        // title's height.
        b[B_MESSAGE]->SetArea(mx, ty, mw, mh);
        b[B_TEXT]->SetArea(x, y - th / 2, w, h);
    }
    else if (!has_title && !has_message)
    {
        b[B_TITLE]->Hide();
        b[B_MESSAGE]->Hide();
        b[B_TEXT]->SetArea(x, ty, w, h);
        float kx, ky, kw, kh;
        b[B_KEYSBACK]->GetAreaParts(&kx, &ky, &kw, &kh);
        // With neither, the text sits in the title's row and the key area grows upward to 10 units
        // below it while its bottom stays put. For an upright phone, 140 - (10 + 40 + 10) gives
        // 80, so the area starts at 60 and is 360 high.
        const float up = ky - (ty + h + 10);
        b[B_KEYSBACK]->SetArea(kx, ky - up, kw, kh + up);
    }
    // Needs g_entry.password to be set already, or a password in the buffer would appear in clear.
    MWinPopupGetTextSetButtonText_Mobile(text, b[B_TEXT]);
    b[B_DONE]->SetCallback(DoneCB, 0, 0);
    // The index -1 marks Shift and Del apart from the character keys, whose index is their column
    // from 0 up; 254 and 255 then tell the two from each other.
    b[B_SHIFT]->SetCallback(MWinPopupGetTextKeyCB_Mobile, -1, 254);
    b[B_DEL]->SetCallback(MWinPopupGetTextKeyCB_Mobile, -1, 255);

    // The keys, inside the key area.
    const bool tablet = controller->m_layout >= 3, side = controller->m_layout == 2 || controller->m_layout == 4;
    const bool letters = type == 0 || type == 3;
    const char* const* rows = type == 0 ? kRowsText : type == 3 ? kRowsSecond : kRowsNumber;
    const int num_rows = letters ? 5 : 4, per_row = letters ? 10 : 3;
    const float gap_x = tablet && side ? 12 : 6, gap_y = tablet ? 8 : 6, inset = tablet && side ? 10 : 5;
    float kx, ky, kw, kh;
    b[B_KEYSBACK]->GetAreaParts(&kx, &ky, &kw, &kh);
    // The width left after both insets and the gaps is shared out evenly. Ten letters on an
    // upright phone give (560 - 10 - 54) / 10 = 49.6, and five rows give a height of (280 - 10 -
    // 24) / 5 = 49.2.
    const float key_w = (kw - 2 * inset - gap_x * (float)(per_row - 1)) / (float)per_row;
    float key_h = (kh - 2 * inset - gap_y * (float)(num_rows - 1)) / (float)num_rows;
    // Tablet keys are a third lower than their share. The rows step by key height plus gap, so
    // they close up towards the top and leave the spare room below.
    if (tablet) key_h /= 1.5f;
    float done_sx, done_sy;
    b[B_DONE]->GetTextScale(&done_sx, &done_sy);
    for (int r = 0; r < num_rows; r++)
    {
        bool space_done = false;
        for (int k = 0; k < per_row; k++)
        {
            char ch = rows[r][k];
            // Only the key is left out: positions follow k, so the others in the row keep their
            // columns.
            if (type == 2 && ch == '-') continue;
            float key_x = kx + inset + (float)k * (key_w + gap_x), width = key_w, scale = tablet ? 1 : 1.1f;
            char id[MWIN_ID_SIZE];
            if (ch == ' ')
            {
                // The first space of the row makes the key and the other three are passed over.
                if (type != 0 || space_done) continue;
                space_done = true;
                // Four keys and the three gaps between them, so the next key still falls on its
                // own column.
                width = 4 * key_w + 3 * gap_x;
                scale = 0.75f;
                strcpy(id, "KEY_Space");
            }
            else
                snprintf(id, sizeof(id), "KEY_%c", ch);
            MWinButton* key =
                controller->m_window->AddButton(id, MWIN_BUTTON_PUSH, kButtons[B_DONE].texbut, ch == ' ' ? "Space" : "",
                                                key_x, ky + inset + (float)r * (key_h + gap_y), width, key_h);
            // A key that could not be made is left out, and the rest of the keyboard still opens.
            if (!key) continue;
            if (ch != ' ')
            {
                const char caption[2] = {ch, 0};
                key->SetText(caption);
            }
            key->SetFont("Main");
            key->SetTextColour(1, 1, 1, 0.7f);
            key->SetTextAlign(MWIN_TEXT_ALIGN_CENTRE);
            key->SetTextScale(done_sx * scale, done_sy * scale);
            // The cast keeps the character value from turning negative where char is signed.
            key->SetCallback(MWinPopupGetTextKeyCB_Mobile, k, (unsigned char)ch);
        }
    }
    // The area served only to measure out the keys, so it is hidden once they are placed.
    b[B_KEYSBACK]->Hide();
    if (!letters) b[B_SHIFT]->Hide();
    g_entry.shift = auto_caps ? 1 : 0;
    ShowShift();
    return true;
}

// Handles the character keys as well as Shift and Del. Each press edits the caller's buffer
// directly, then refreshes the Shift colour and the shown text; a press that is refused returns
// early and changes nothing.
void MWinPopupGetTextKeyCB_Mobile(MWin*, _MWinButtonCallbackInfo* info, int key_index, int key_char)
{
    if (!IsTablet(ENG_FN)) return;
    if (!g_entry.buffer || !g_entry.controller) return;
    char* text = g_entry.buffer;
    size_t len = strlen(text);
    if (key_index == -1 && key_char == 254)
        g_entry.shift = !g_entry.shift;
    else if (key_index == -1 && key_char == 255)
    {
        if (len > 0) text[--len] = 0;
        g_entry.shift = 0;
        // With automatic capitals, deleting back to an empty text or to a full stop turns shift on
        // again: removing the A from "Hi.A" makes the next letter a capital.
        if (g_entry.type == 0 && g_entry.auto_caps && (len == 0 || text[len - 1] == '.')) g_entry.shift = 1;
    }
    else
    {
        // One byte must stay free for the closing zero written below.
        if ((int)len >= g_entry.size - 1) return;
        int ch = key_char;
        const int type = g_entry.type;
        // The keys carry capitals, so a letter is lowered when shift is off.
        if ((type == 0 || type == 3) && ch >= 'A' && ch <= 'Z' && !g_entry.shift) ch = ch - 'A' + 'a';
        // In type 0 shift lasts for one character, and a space doesn't use it up. In type 3 it
        // stays on until Shift or Del is pressed. This must follow the line above, which still
        // reads it.
        if (type == 0 && ch != ' ') g_entry.shift = 0;
        if ((type == 1 || type == 2) && !Accepts(type, text, ch)) return;
        text[len] = (char)ch;
        text[len + 1] = 0;
        // Has to come after the reset above, which would otherwise switch shift off again for the
        // full stop.
        if (type == 0 && g_entry.auto_caps && (ch == '.' || ch == ' ')) g_entry.shift = 1;
        // The preview above the key.
        MWinButton* key = info ? info->button : nullptr;
        g_entry.preview_char = ch;
        g_entry.preview_time = eng_main_time;
        if (key)
        {
            const _Dimension* a = key->GetAreaP();
            // The box is a little wider than the key, centred on it, and ends 5 units above its
            // top. A key of 50 by 40 gives a box of 55 by 64 that starts 2.5 units left of the
            // key.
            g_entry.preview_area.w = a->w * 1.1f;
            g_entry.preview_area.h = a->h * 1.6f;
            g_entry.preview_area.x = a->x + a->w / 2 - g_entry.preview_area.w / 2;
            g_entry.preview_area.y = a->y - 5 - g_entry.preview_area.h;
            g_entry.preview_font = key->GetFontNum();
            key->GetTextScale(&g_entry.preview_scale_x, &g_entry.preview_scale_y);
            g_entry.preview_text_colour = key->GetTextColour();
        }
    }
    ShowShift();
    MWinButton* shown = g_entry.controller->m_buttons[B_TEXT];
    MWinPopupGetTextSetButtonText_Mobile(text, shown);
    shown->SetTextColour(1, 1, 1, 1);
    shown->SetColour(1, 1, 1, 1);
}

// Returns whether a valid entry is open for this MWin, also when there is no preview to draw. With
// check_only it stops at that answer.
bool MWin::PopupRenderFullScreenTextEntryMobile(char check_only)
{
    if (!g_entry.controller) return false;
    if (g_entry.mwin != this || !g_entry.buffer)
    {
        DebugError(ENG_FN, g_entry.mwin != this ? "Internal Error (2)" : "Internal Error (3)");
        // An entry that belongs to another MWin or has lost its buffer is ended with result 0.
        CloseEntry(0);
        return false;
    }
    if (check_only) return true;
    if (!g_entry.preview_char) return true;
    const double since_press = eng_main_time - g_entry.preview_time;
    // Clearing the character lets later frames return early without working out the opacity.
    if (EngDue(g_entry.preview_time + kPreviewLife))
    {
        g_entry.preview_char = 0;
        return true;
    }
    const float alpha = PreviewAlpha(since_press);
    EngDevice* device = eng_main_device;
    // Leaves before any device state is touched, so there is nothing to put back.
    if (alpha <= 0 || !device) return true;

    // Drawn over everything in 2-D; the caller's states come back afterwards.
    const bool prepared = device->PrepareFor2DIfNeededAlt(1);
    const bool z_suspended = device->SuspendZBufferIfOn();
    char blend_on = 0;
    int source = 0, destination = 0;
    device->GetBlendingState(&blend_on, &source, &destination);
    device->EnableBlendingType(0);

    const _Dimension& area = g_entry.preview_area;
    // Without textures the box is skipped, but the letter can still be drawn.
    const int texbut = m_textures ? m_textures->GetStandardTexButNum(kPreviewTexBut) : -1;
    if (texbut >= 0)
    {
        const _ColourRGBA colour = {1, 1, 1, alpha};
        m_textures->DrawTexButInDimension(texbut, MWIN_TEXSTATE_NORMAL, &area, &colour);
    }
    EngFont* font = m_fonts ? m_fonts->GetFont(g_entry.preview_font) : nullptr;
    if (font)
    {
        float old_x, old_y;
        // The scale is set on the font object itself, so the old one is kept and put back after
        // drawing.
        font->GetScale(&old_x, &old_y);
        font->SetScale(g_entry.preview_scale_x * 1.2f, g_entry.preview_scale_y * 1.2f);
        const _ColourRGBA& c = g_entry.preview_text_colour;
        // The fade multiplies the key's own opacity: lettering at 0.7 is drawn at 0.35 halfway
        // through.
        font->SetColour(c.r, c.g, c.b, c.a * alpha);
        const char text[2] = {(char)g_entry.preview_char, 0};
        DrawText(g_entry.preview_font, MWIN_TEXT_ALIGN_CENTRE, 0, area.x, area.y, area.w, area.h, nullptr, text, 0, 0,
                 1, 0);
        font->SetScale(old_x, old_y);
    }

    // The states are put back in reverse order, and the depth buffer and 2-D mode only if the
    // calls above reported a change.
    if (blend_on)
        device->EnableBlending(source, destination);
    else
        device->DisableBlending();
    if (z_suspended) device->ResumeZBuffer();
    if (prepared) device->RestoreAfter2D();
    return true;
}
