#pragma once
// Every control of the UI toolkit. One class serves all kinds: the kind chosen
// at construction decides how the button draws, reacts and calls back.
#include "EngMath.h"
#include "EngTypes.h"
#include "MWinTextures.h"

#include <cstdint>
#include <vector>

class EngFont;
class EngPicture;
class EngTexture;
class MWin;
class MWinButton;
class MWinWindow;
class MWinGroup;

enum _MWinButtonType : EngInt32
{
    MWIN_BUTTON_NONE = 0,
    MWIN_BUTTON_PUSH = 1,
    MWIN_BUTTON_STATIC = 2,
    MWIN_BUTTON_TEXT_EDIT = 3,
    MWIN_BUTTON_HORZ_SCROLLBAR = 4,
    MWIN_BUTTON_VERT_SCROLLBAR = 5,
    MWIN_BUTTON_LIST = 6,
    MWIN_BUTTON_CHECKBOX = 7,
    MWIN_BUTTON_CHOICE = 8,
    MWIN_BUTTON_PANEL = 9,
    MWIN_BUTTON_COLOUR = 10,
    MWIN_BUTTON_PICTURE = 11,
    MWIN_BUTTON_GRAPH = 12,
    MWIN_BUTTON_SCRIPT = 13,
    MWIN_BUTTON_TAB_PANEL = 14,
    MWIN_BUTTON_RANGE_SLIDER = 15,
    MWIN_BUTTON_FRAME = 16,
};

enum _MWinTextAlign : EngInt32
{
    MWIN_TEXT_ALIGN_LEFT = 0,
    MWIN_TEXT_ALIGN_CENTRE = 1,
    MWIN_TEXT_ALIGN_RIGHT = 2,
};

// What a bound variable is; the button writes its value there on every change.
enum _MWinVariableKind : EngInt32
{
    MWIN_VAR_NONE = 0,
    MWIN_VAR_CHAR = 1,
    MWIN_VAR_INT = 3,
    MWIN_VAR_INT16 = 4,
    MWIN_VAR_UINT16 = 5,
    MWIN_VAR_FLOAT = 10,
    MWIN_VAR_VEC3 = 12,
    MWIN_VAR_STRING = 13,
};

// When a change made by the program raises the button's callback.
enum _MWinNotify : char
{
    MWIN_NOTIFY_NEVER = 0,
    MWIN_NOTIFY_ALWAYS = 1,
    MWIN_NOTIFY_IF_CHANGED = 2,
};

#define MWIN_BUTTON_TEXT_LONG 512
#define MWIN_BUTTON_TEXTF_SIZE 611
#define MWIN_TOKEN_NAME_SIZE 64

struct _MWinButtonCallbackInfo
{
    char button_id[MWIN_ID_SIZE];
    char window_id[MWIN_ID_SIZE];
    MWinButton* button;
    EngInt8 text_edit_result;
    EngUInt8 scrollbar_dragging;
    double scrollbar_position;
    EngUInt8 list_event;
    EngInt32 list_position;
    EngUInt8 checkbox_state;
    EngInt32 choice_selection;
    EngInt32 panel_event;
    EngInt32 panel_position;
    EngUInt8 panel_source;
    EngUInt8 colour_dragging;
    EngInt32 tab_row;
    EngUInt8 tab_selected;
    EngUInt8 tab_header_click;
    EngUInt8 tab_event_value;
};

// One state of a button's own background: an image file or a given texture,
// the part of it to draw and a colour.
struct _MWinCustomTexButState
{
    char file[256];
    EngTexture* texture;
    char owns_texture;
    float left, top, right, bottom;
    _ColourRGBA colour;
    EngInt32 option;
};

typedef void (*MWinButtonCallbackA)(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
typedef void (*MWinButtonCallbackB)(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value, void* context);
typedef void (*MWinButtonPlainCallback)(void* context);
typedef char (*MWinButtonKeyCallback)(int key, MWinButton* button);
typedef const char* (*MWinButtonEntryStringCB)(int entry, MWinButton* button, void* context);
typedef void (*MWinButtonPanelRowCallback)(MWinButton* button, const _Dimension* row, _MWinTextureState state,
                                           int entry, int user);
typedef void (*MWinButtonRenderCallback)(MWinButton* button, const _Dimension* drawn, _MWinTextureState state, int user,
                                         int value);

// How much of their layout size parts of buttons in windows that scale their
// content keep on this screen's shape: x = min(1, 4/3 * height / width),
// y = min(1, width / height).
float MWinFitFactorX();
float MWinFitFactorY();

class MWinButton
{
  public:
    MWinButton(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
               const char* caption, float x, float y, float w, float h);
    virtual ~MWinButton();
    MWinButton(const MWinButton&) = delete;
    MWinButton& operator=(const MWinButton&) = delete;

    // The virtual operations every kind may override.
    virtual char CreateGraphicsObjects();
    virtual void DestroyGraphicsObjects();
    virtual void PositionUpdated();
    virtual char Tick();
    virtual void Render();
    virtual char HandleMouseButtonPressed(char button, char pressed, char extra);
    virtual char HandleDoubleClick(char button);
    virtual void CancelPress();
    virtual char HandleMouseMove();
    virtual char HandleMouseWheel(int count);
    virtual char HandleKeyDown(int key);
    virtual char HandleKeyDownUChar(int ch);
    virtual char HandleKeyUp(int key);
    virtual char IsCapturingInput();
    virtual void MouseEntered();
    virtual void MouseLeft();

    // Identity and links.
    const char* GetID() const { return m_id; }
    _MWinButtonType GetType() const { return m_type; }
    bool SetType(_MWinButtonType type);
    MWin* GetMWin() const { return m_mwin; }
    MWinWindow* GetWindow() const { return m_window; }
    MWinGroup* GetGroup() const { return m_group; }
    MWinButton* GetNext() const { return m_next; }
    MWinButton* GetPrevious() const { return m_previous; }
    void SetNext(MWinButton* next) { m_next = next; }
    void SetPrevious(MWinButton* previous) { m_previous = previous; }
    char IsAlive() const { return m_alive; }
    EngUInt16 GetSerial() const { return m_serial_1; }

    // Geometry (design space).
    void SetArea(float x, float y, float w, float h);
    void SetPositionAndSize(float x, float y, float w, float h) { SetArea(x, y, w, h); }
    void SetAreaP(const _Dimension* area);
    void SetPosition(float x, float y);
    void UpdateArea();
    void GetAreaParts(float* x, float* y, float* w, float* h) const;
    bool GetArea(_Dimension* out) const;
    const _Dimension* GetAreaP() const { return &m_area; }
    void GetDrawnAreaParts(float* x, float* y, float* w, float* h) const;
    void GetDrawnAreaInts(int* x, int* y, int* w, int* h) const;
    bool GetDrawnArea(_Dimension* out) const;
    const _Dimension* GetDrawnAreaP() const { return &m_drawn; }
    const _Dimension* GetVisibleAreaP() const { return &m_visible; }
    char IsMouseOver() const;
    char IsDrawable() const { return m_drawable; }
    float GetTextInset() const { return m_text_inset; }
    void SetTextInset(float inset) { m_text_inset = inset; }
    void MoveCursorToButton();

    // State.
    void Show();
    void Hide();
    void Activate();
    void Deactivate();
    char IsShown() const { return m_shown; }
    char IsActive() const { return m_active; }
    char IsSetUp() const { return m_set_up; }
    char IsHighlighted() const { return m_highlighted; }
    char IsPressed() const { return m_pressed; }
    char IsDragging() const { return m_dragging; }
    void ClearPressed() { m_pressed = 0; }
    char CanTakeFocus();
    _MWinTextureState GetTextureState() const;
    char SetEscapeButtonForParentWindow();
    char SetDefaultButtonForParentWindow();
    char IsHideButtonOfParentWindow();
    char IsCycleMember() const { return m_cycle_member; }
    void SetCycleValue(float value) { m_cycle_value = value; }
    void SetCycleStrength(float strength) { m_cycle_strength = strength; }

    // Drawing frame: crop to the visible rectangle, the window or an area.
    void TurnOnCrop();
    void TurnOnCropToWindow();
    void TurnOnCropToArea(const _Dimension* area);
    void TurnOffCrop();
    char IsCropOn() const { return m_crop_on; }
    bool BeginRender();
    void EndRender();

    // Text edit: a one-line entry field.
    bool TextEditSetText(const char* text);
    bool TextEditSetNumber(int number);
    const char* TextEditGetTextP();
    const char* TextEditGetTextOrEmpty();
    int TextEditGetNumber();
    void TextEditSetLength(int length);
    void TextEditInit(int length) { TextEditSetLength(length); }
    void TextEditSetupEmail(const char* text, int length);
    void TextEditSetInputType(int type) { m_edit.input_type = type; }
    int TextEditGetLength() const { return m_edit.max_length; }
    void TextEditSetClearOnEdit() { m_edit.clear_on_edit = 1; }
    void TextEditSetCallbackOnKey() { m_edit.callback_on_key = 1; }
    void TextEditSetPassword();
    void TextEditSetAutoCapitals() { m_edit.auto_capitals = 1; }
    bool TextEditRegisterStringVariable(char* buffer, int size);
    bool TextEditRegisterIntVariable(int* variable, int digits);
    bool TextEditRegisterUInt16Variable(EngUInt16* variable, int digits);
    void TextEditTurnOnEditing(char mode);
    void TextEditTurnOffEditing(char accept);
    char TextEditIsEditing() const { return m_edit.editing; }
    char TextEditGetEditMode() const { return m_edit.mode; }
    int TextEditGetCursor() const { return m_edit.cursor; }
    char TextEditIsCursorVisible() const { return m_edit.cursor_visible; }
    void TextEditMoveCursorToButtonAndTurnOnEditing();
    char TextEditHandleMousePress();
    char TextEditHandleKeyDown(int key);
    char TextEditHandleKeyDownUChar(int ch);
    bool TextEditAllocText();
    void TextEditUpdateCursor();
    // Where the cursor stands in the drawn text (design x), as last drawn.
    float TextEditGetCursorX() const { return m_edit.cursor_x; }

    // Panel: a paged list of rows with its own scrollbar.
    bool PanelSetStrings(int count, int per_page, const char** strings);
    bool PanelSetStringsCallback(int count, int per_page, MWinButtonEntryStringCB callback, void* context);
    void PanelUpdateNumPerPageVar(int per_page);
    void PanelAllowNoSelection() { m_panel.allow_no_selection = 1; }
    bool PanelSetMultiSelect(char multi, char toggle);
    bool PanelSetPos(int entry, char notify, char source);
    int PanelGetPos() const { return m_panel.current; }
    int PanelGetNumEntries() const { return m_entry_count; }
    int PanelGetNumPerPage() const { return m_panel.per_page; }
    int PanelGetNumSelected() const;
    int PanelGetNthSelected(int n) const;
    bool PanelIsMarked(int entry) const;
    bool PanelGetDisplayedRange(int* first, int* end) const;
    int PanelGetNumDisplayed() const;
    int PanelGetNthDisplayedEntry(int n) const;
    bool PanelGetNthDisplayedEntryDimension(int n, _Dimension* area) const;
    bool PanelGetEntryDimension(int entry, _Dimension* area) const;
    void PanelSetScrollPos(float position);
    float PanelGetScrollPos() const { return m_panel.scroll; }
    void PanelScrollToPos();
    void PanelClear();
    bool PanelSetEntryColour(int entry, const _ColourRGBA* colour);
    // The entry's text colour: its own when set, else the button's.
    _ColourRGBA PanelGetEntryColour(int entry) const;
    void PanelSetEntryRenderCallback(MWinButtonPanelRowCallback callback, int user);
    void PanelSetTextOption(int value) { m_panel.text_option = value; }
    bool PanelRegisterIntVariable(int* variable, char notify);
    bool PanelRegisterInt16Variable(short* variable, char notify);
    void PanelUpdateFromRegisteredVariable(char notify);
    const char* PanelGetEntryString(int entry) const;
    // The scrollbar: whether shown, its track and thumb; the rows' height and width.
    char PanelHasScrollbar() const { return m_panel.bar_shown; }
    void PanelGetScrollbar(_Dimension* track, _Dimension* thumb) const;
    float PanelGetRowHeight() const { return m_panel.row_h; }
    float PanelGetRowsWidth() const { return m_panel.rows_w; }

    // Checkbox.
    bool CheckboxSet(int state, char notify);
    char CheckboxGet() const { return m_check_state; }
    // Where the box is drawn; false while it is not drawn (a centred caption
    // not yet drawn, or no layout).
    bool CheckboxGetBoxArea(_Dimension* box) const;

    // Choice: one entry of a few, drawn as segments of one bar.
    bool ChoiceSetStrings(int count, const char** strings);
    bool ChoiceSetStringsCallback(int count, MWinButtonEntryStringCB callback, void* context);
    bool ChoiceSetStringsLanguageToken(int count, const char* token);
    bool ChoiceSetSel(int selection, char notify);
    bool ChoiceSetSelNoCallback(int selection) { return ChoiceSetSel(selection, MWIN_NOTIFY_NEVER); }
    int ChoiceGetSel() const { return m_entry_sel; }
    bool ChoiceRegisterCharVariable(char* variable, char notify);
    bool ChoiceRegisterIntVariable(int* variable, char notify);
    int ChoiceGetItemFromMousePos(char clamp);
    // Entries too long for one bar go over several rows of the box, filled
    // left to right, top to bottom (1 by default).
    void ChoiceSetRows(int rows) { m_choice_rows = rows < 1 ? 1 : rows; }
    // Where entry i is drawn and clicked.
    _Dimension ChoiceGetSegment(int entry) const;
    // How far an entry's name keeps off each side of its segment, in layout
    // units (the toolkit's scale applies on top).
    float ChoiceTextInset() const;
    const char* ChoiceGetString(int entry) const { return EntryText(entry); }
    // The texture state segment i is drawn in.
    _MWinTextureState ChoiceGetSegmentState(int segment) const;

    // Drop-down list.
    bool ListSetStrings(int count, const char** strings);
    bool ListSetStringsCallback(int count, MWinButtonEntryStringCB callback, void* context);
    bool ListSetStringsLanguageToken(int count, const char* token);
    bool ListSetPos(int entry, char notify);
    bool ListSetPosNoCallback(int entry) { return ListSetPos(entry, 0); }
    int ListGetPos() const;
    const char* ListGetString() const { return EntryText(m_entry_sel); }
    const char* ListGetStringAtPos(int entry) const;
    bool ListRegisterCharVariable(char* variable);
    char ListIsOpen() const { return m_set_up && m_type == MWIN_BUTTON_LIST && m_list.open; }
    bool ListCalcOpenListVariables();
    // Drawn by the group after all its buttons, so that it lies on top.
    void ListRenderOpenList();
    int ListGetHighlight() const { return m_list.highlight; }
    int ListGetScroll() const { return m_list.scroll; }
    int ListGetFirstShown() const { return m_list.first; }
    int ListGetEndShown() const { return m_list.end; }
    // The rows area, the more rows (height 0 when absent) and the selection bar's y (-1 when not drawn).
    void ListGetOpenColumn(_Dimension* rows, _Dimension* more_above, _Dimension* more_below, float* bar_y) const;

    // An image over the background (not on lists, choices and panels, which
    // draw their own): a texture, whole or a part of it, with a blend type, or
    // an animated picture that the button ticks. Neither is owned. Mode 0 none,
    // 2 a picture, 4 + blend type a texture.
    bool PictureAttachTextureToButton(EngTexture* texture, int blend);
    bool PictureSetTextureCoordinates(float left, float top, float right, float bottom);
    // The area's x, y, w, h as left, top, right, bottom; null: the whole texture.
    bool PictureSetTextureCoordinatesP(const _Dimension* area);
    bool PictureAttachPictureToButton(EngPicture* picture, char animate);
    // Insets in percent of the drawn width (left, right) and height (top,
    // bottom), turned into design units now: later size changes keep the units.
    void PictureSetAreaPercentage(float left, float top, float right, float bottom);
    void PictureClear();
    int PictureGetMode() const { return m_picture_mode; }
    EngTexture* PictureGetTexture() const { return m_picture_mode >= 4 ? m_picture_texture : nullptr; }
    // The picture's insets in design units: left, top, right, bottom.
    void PictureGetInsets(float* left, float* top, float* right, float* bottom) const
    {
        *left = m_picture_inset_left;
        *top = m_picture_inset_top;
        *right = m_picture_inset_right;
        *bottom = m_picture_inset_bottom;
    }

    // Texts and language tokens.
    bool SetText(const char* text);
    bool SetSecondText(const char* text);
    bool SetTextF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool SetTextMultiLine(const char* text);
    void SetMultiLine(char on);
    char IsMultiLine() const { return m_multi_line; }
    bool AllocAndSetText(int number, const char* text);
    bool FreeText(int number);
    bool HasText() const { return HasTextNum(0); }
    bool HasText2() const { return HasTextNum(1); }
    bool HasText(int number) const;
    const char* GetTextP();
    const char* GetTextP2();
    const char* GetTextP(int number);
    int GetTextAllocCount() const { return m_text_alloc_count; }
    bool SetLanguageToken(const char* name);
    bool UpdateLanguageToken();
    char IsTokenMode() const { return m_token_mode; }
    const char* GetLanguageTokenName() const { return m_token; }
    // Older names of the caption setter and getter; the getter never gives null.
    void SetCaption(const char* caption) { SetText(caption); }
    const char* GetCaption() const;

    // Text style.
    bool SetFont(const char* id);
    void SetFont(int number) { m_font = number; }
    int GetFontNum() const { return m_font; }
    EngFont* GetFont();
    void SetTextColour(float r, float g, float b, float a);
    void SetTextColourRGBA(const _ColourRGBA* colour);
    void SetTextAlpha(float a);
    const _ColourRGBA& GetTextColour() const { return m_text_colour; }
    void SetTextScale(float x, float y);
    void SetTextScaleP(const _Vector2d* scale);
    void GetTextScale(float* x, float* y) const;
    void SetTextScaleRelative(char on, char check);
    void SetTextAlign(_MWinTextAlign align);
    _MWinTextAlign GetTextAlign() const { return m_align; }
    void SetShrinkToFit(char on) { m_shrink_to_fit = on; }
    void PrepareFont();
    float GetTextWidth();
    void GetMultiLineTextSize(float* width, float* height);
    void GetTextLimits(float inset, float* left, float* right);

    // Background.
    bool SetBackTexButToTexBut(const char* id);
    void SetBackTexButToDefault();
    void SetBackTexButToNone();
    int GetBackTexBut() const { return m_back_texbut; }
    // The texture of a state is an image file, loaded by CreateCustomTexBut.
    bool SetCustomTexBut(int state, const char* file, int option, float left, float top, float right, float bottom,
                         float r, float g, float b, float a);
    bool SetCustomTexButFromTexture(EngTexture* texture);
    bool CreateCustomTexBut();
    char HasCustomTexBut() const { return m_custom_texbut; }
    void SetColour(float r, float g, float b, float a);
    void SetAlpha(float a);
    int GetColourMode() const { return m_colour_mode; }
    const _ColourRGBA& GetColourMultiplier() const { return m_colour_multiplier; }
    void DrawTexBut(_MWinTextureState state, const _Dimension* area);
    void DrawCaption(const _Dimension* area);

    // Callbacks.
    bool SetCallback(MWinButtonCallbackA callback, int user, int value, char check = 1);
    bool SetCallback(MWinButtonCallbackB callback, int user, int value, void* context, char check = 1);
    bool SetPlainCallback(MWinButtonPlainCallback callback, void* context);
    void RemoveCallbacks();
    char HasCallback() const;
    void SetKeyCallback(MWinButtonKeyCallback callback) { m_key_callback = callback; }
    void SetRenderCallback(MWinButtonRenderCallback callback, int user, int value);
    void SetContext(void* context) { m_entry_context = context; }
    void* GetContext(char log);
    char CallCallback();
    char DoCallback(_MWinButtonCallbackInfo* info);
    void FillCallbackInfo(_MWinButtonCallbackInfo* info);
    void FillStillExistsCheckInfo(int slot);
    // The callback now, or on the next tick while the pointer is leaving.
    char RaiseCallback(_MWinButtonCallbackInfo* info);
    char DoWeStillExist(int slot);

    // Bound variables.
    bool RegisterCharVariable(char* variable);
    bool RegisterIntVariable(int* variable, int multiplier);
    bool RegisterInt16Variable(short* variable, short multiplier);
    bool RegisterUInt16Variable(EngUInt16* variable);
    bool RegisterFloatVariable(float* variable, float multiplier);
    bool RegisterVec3Variable(float* variable);
    _MWinVariableKind GetVariableKind() const { return m_var_kind; }

    static int GetLiveCount();

    friend class MWinButtonRef;

  protected:
    void RequestRedraw();
    bool HasControllerWindow() const;
    // Writes a kind's value to the bound variable; apply_multiplier chooses
    // whether the integer multiplier scales it.
    void WriteVariable(double value, bool apply_multiplier);
    // Raises the callback for a change made by the program, as notify says.
    char Notify(char notify, bool changed, _MWinButtonCallbackInfo* info);
    void FreeCustomTextures();
    bool CropSkipped() const;
    void DrawCheckbox(_MWinTextureState state);
    void DrawPicture();
    const char* TextOf(int number) const;
    bool HasTextNum(int number) const;
    void TextColourForDrawing(_ColourRGBA* out) const;
    void DrawOneLine(EngFont* font, const char* text, const _Dimension* area, float centre_y);

    char m_alive = 0;
    EngUInt16 m_serial_1 = 0, m_serial_2 = 0;
    char m_id[MWIN_ID_SIZE];
    MWin* m_mwin;
    MWinWindow* m_window = nullptr;
    MWinGroup* m_group;
    MWinButton* m_next = nullptr;
    MWinButton* m_previous = nullptr;
    _MWinButtonType m_type;
    char m_set_up = 0;
    char m_highlighted = 0;
    char m_pressed = 0;
    char m_active = 1;
    char m_shown = 1;
    char m_drawable = 1;
    char m_cycle_member = 1;
    char m_dragging = 0;
    char m_activating = 0;
    char m_crop_on = 0;
    float m_cycle_value = 0;
    float m_cycle_strength = 1;
    _Dimension m_area = {0, 0, 0, 0};
    _Dimension m_drawn = {0, 0, 0, 0};
    _Dimension m_visible = {0, 0, 0, 0};
    float m_text_inset = 0;

    // Texts.
    char* m_text[2] = {nullptr, nullptr};
    EngInt32 m_text_len[2] = {0, 0};
    EngInt32 m_text_alloc_count = 0;
    char m_multi_line = 0;
    char m_token_mode = 0;
    char m_token[MWIN_TOKEN_NAME_SIZE];
    EngInt32 m_token_num = -1;
    EngInt32 m_token_subtexts = 0;

    // Text style.
    char m_font_id[MWIN_ID_SIZE];
    EngInt32 m_font = -1;
    _MWinTextAlign m_align = MWIN_TEXT_ALIGN_CENTRE;
    float m_text_scale_x = 1, m_text_scale_y = 1;
    char m_text_scale_relative = 0;
    _ColourRGBA m_text_colour = {0, 0, 0, 1};
    char m_shrink_to_fit = 1;

    // Background.
    char m_back_texbut_id[MWIN_ID_SIZE];
    EngInt32 m_back_texbut = -1;
    char m_default_texbut = 0;
    char m_custom_texbut = 0;
    _MWinCustomTexButState m_custom[4];
    _ColourRGBA m_colour_multiplier = {1, 1, 1, 1};
    char m_colour_mode = 0;

    // Picture over the background.
    EngUInt8 m_picture_mode = 0;
    EngTexture* m_picture_texture = nullptr;
    float m_picture_coordinates_set = 0;
    float m_picture_left = 0, m_picture_top = 0, m_picture_right = 0, m_picture_bottom = 0;
    EngPicture* m_picture = nullptr;
    EngUInt8 m_picture_animate = 0;
    float m_picture_insets_set = 0;
    float m_picture_inset_left = 0, m_picture_inset_top = 0, m_picture_inset_right = 0, m_picture_inset_bottom = 0;

    // Callbacks.
    MWinButtonCallbackA m_callback_a = nullptr;
    MWinButtonCallbackB m_callback_b = nullptr;
    MWinButtonPlainCallback m_plain_callback = nullptr;
    int m_user = 0, m_value = 0;
    void* m_context = nullptr;
    char m_callback_set = 0;
    MWinButtonKeyCallback m_key_callback = nullptr;
    MWinButtonRenderCallback m_render_callback = nullptr;
    int m_render_user = 0, m_render_value = 0;
    void* m_entry_context = nullptr;

    // Bound variable.
    _MWinVariableKind m_var_kind = MWIN_VAR_NONE;
    void* m_var = nullptr;
    EngInt32 m_var_int_multiplier = 1;
    float m_var_float_multiplier = 1;
    float m_var_offset = 0;

    // Checkbox.
    char m_check_state = 0;
    float m_caption_end = 0;
    // Set while MouseLeft runs: callbacks are deferred.
    char m_leaving = 0;

    // Entries of choices and lists: a callback, else an array, else the
    // sub-texts of the language token.
    const char* EntryText(int entry) const;
    bool IsEntryKind(_MWinButtonType type, const char* caller) const;
    void SetEntries(int count, const char** strings, MWinButtonEntryStringCB callback);
    void CallFeedback(int code);
    EngInt32 m_entry_count = 0;
    EngInt32 m_entry_sel = 0;
    int m_choice_rows = 1;
    const char** m_entry_strings = nullptr;
    MWinButtonEntryStringCB m_entry_callback = nullptr;

    // Choice.
    void DrawChoice(_MWinTextureState state);
    char ChoiceHandleKeyDown(int key);

    // Drop-down list.
    struct ListState
    {
        char open = 0;
        EngInt32 highlight = -1;
        EngInt32 anchor = 0;
        EngInt32 scroll = 0;
        EngInt32 first = -1, end = -1;
        float left = 0, top = 0;
        float rows_y = -1, rows_h = -1;
        float top_cap_y = -1, top_cap_h = -1;
        float bottom_cap_y = -1, bottom_cap_h = -1;
        char more_above = 0, more_below = 0;
        float more_above_y = -1, more_above_h = -1;
        float more_below_y = -1, more_below_h = -1;
        float bar_y = -1;
        EngInt32 delay = 400;
        double open_time = 0;
        char guard = 0;
    };
    void ListOpen();
    void ListClose(char choose, char notify);
    bool ListSetHighlight(int entry, char move_anchor);
    void ListScrollBy(int rows);
    void ListScrollColumnBy(int rows);
    void DrawClosedList(_MWinTextureState state);
    char ListHandlePress(char pressed);
    char ListHandleMouseMove();
    char ListHandleWheel(int count);
    char ListHandleKeyDown(int key);
    // Opens the list, moves by `rows` and closes it choosing, as one step.
    char ListStepClosed(int rows);
    char ListTick();
    ListState m_list;

    // Text edit.
    struct TextEditState
    {
        char editing = 0;
        char mode = 0;
        std::vector<char> buffer;
        EngInt32 cursor = 0;
        EngInt32 max_length = 511;
        EngInt32 input_type = 0;
        char cursor_visible = 0;
        char clear_on_edit = 0, callback_on_key = 0, password = 0, auto_capitals = 0;
        // The size of a bound character buffer, as the caller gave it.
        EngInt32 bound_size = 0;
        // Set while pasted characters are typed: no paste or copy inside.
        char pasting = 0;
        float cursor_x = 0;
    };
    char TextEditTick();
    void DrawTextEdit(_MWinTextureState state);
    int TextEditLength() const;
    void TextEditWriteVariable();
    void TextEditKeyCallback();
    TextEditState m_edit;

    // Panel.
    struct PanelState
    {
        char allow_no_selection = 0;
        EngInt32 current = 0, previous = 0;
        EngInt32 per_page = 0;
        char per_page_mode = 1;
        char multi = 0, toggle = 0;
        std::vector<unsigned char> marks;
        MWinButtonPanelRowCallback row_callback = nullptr;
        int row_user = 0;
        EngInt32 text_option = 0;
        float scroll = 0;
        float row_h = 0, rows_w = 0;
        char bar_shown = 0;
        _Dimension track = {0, 0, 0, 0};
        float thumb_x = 0, thumb_w = 0, thumb_y = 0, thumb_bottom = 0, thumb_h = 0;
        float track_top = 0, track_bottom = 0, track_length = 0;
        float grab = 0;
        std::vector<_ColourRGBA> colours;
    };
    void PanelSetEntries(int count, int per_page, const char** strings, MWinButtonEntryStringCB callback);
    void PanelUpdateScrollbar();
    float PanelMaxScroll() const;
    void PanelRenderBack(_MWinTextureState state);
    void PanelRenderText();
    char PanelHandlePress(char pressed);
    char PanelHandleDrag();
    char PanelHandleDoubleClick();
    char PanelHandleKeyDown(int key);
    PanelState m_panel;
};

// Names a button by its identifiers and serial, so that code holding a button
// across a callback can learn whether it is still there without touching it:
// the callback may have changed the screen and deleted it.
class MWinButtonRef
{
  public:
    explicit MWinButtonRef(MWinButton* button);
    // The button when it still exists, else null.
    MWinButton* Get() const;
    // True when the named button was deleted since (a callback may delete it
    // however its identifiers stand).
    bool Lost() const;

  private:
    std::uint64_t m_generation = 0;
    MWin* m_mwin = nullptr;
    MWinButton* m_button = nullptr;
    EngUInt16 m_serial = 0;
    char m_collection[MWIN_ID_SIZE];
    char m_window[MWIN_ID_SIZE];
    char m_id[MWIN_ID_SIZE];
};
