#pragma once
// Every control of the UI toolkit. One class serves all kinds: the kind chosen
// at construction decides how the button draws, reacts and calls back.
#include "EngMath.h"
#include "EngTypes.h"
#include "MWinTextures.h"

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

typedef void (*MWinButtonCallbackA)(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);
typedef void (*MWinButtonCallbackB)(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value, void* context);
typedef void (*MWinButtonPlainCallback)(void* context);
typedef char (*MWinButtonKeyCallback)(int key, MWinButton* button);

class MWinButton
{
public:
    MWinButton(MWin* mwin, const char* id, MWinGroup* group, _MWinButtonType type, const char* texbut,
               const char* caption, float x, float y, float w, float h);
    virtual ~MWinButton();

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

    // Geometry.
    void SetArea(float x, float y, float w, float h);
    void SetPositionAndSize(float x, float y, float w, float h) { SetArea(x, y, w, h); }
    void SetAreaP(const _Dimension* area);
    void SetPosition(float x, float y);
    void UpdateArea();
    void GetArea(_Dimension* out) const { *out = m_area; }
    const _Dimension* GetAreaP() const { return &m_area; }
    const _Dimension* GetDrawnAreaP() const { return &m_drawn; }
    const _Dimension* GetVisibleAreaP() const { return &m_visible; }
    char IsMouseOver() const;
    char IsDrawable() const { return m_drawable; }
    float GetTextInset() const { return m_text_inset; }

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
    void ClearPressed() { m_pressed = 0; }
    char CanTakeFocus();
    _MWinTextureState GetTextureState() const;
    char SetEscapeButtonForParentWindow();
    char SetDefaultButtonForParentWindow();
    char IsHideButtonOfParentWindow();
    char ListIsOpen() const { return 0; }
    char TextEditIsEditing() const { return 0; }
    void TextEditTurnOffEditing(char accept) { (void)accept; }
    void TextEditTurnOnEditing(char select) { (void)select; }

    // Texts and looks.
    void SetCaption(const char* caption);
    const char* GetCaption() const { return m_caption; }
    void SetLanguageToken(const char* token);
    void UpdateLanguageToken();
    void SetFont(int font) { m_font = font; }
    void SetTextColour(float r, float g, float b, float a) { m_text_colour = {r, g, b, a}; }
    void SetTextScale(float x, float y)
    {
        m_text_scale_x = x;
        m_text_scale_y = y;
    }
    int GetColourMode() const { return m_colour_mode; }
    char SetBackTexButToTexBut(const char* id);
    void SetBackTexButToNone() { m_back_texbut = -1; }
    int GetBackTexBut() const { return m_back_texbut; }

    // Callbacks.
    bool SetCallback(MWinButtonCallbackA callback, int user, int value, char check = 1);
    bool SetCallback(MWinButtonCallbackB callback, int user, int value, void* context, char check = 1);
    bool SetPlainCallback(MWinButtonPlainCallback callback, void* context);
    void RemoveCallbacks();
    char HasCallback() const;
    void SetKeyCallback(MWinButtonKeyCallback callback) { m_key_callback = callback; }
    char CallCallback();
    char DoCallback(_MWinButtonCallbackInfo* info);
    void FillCallbackInfo(_MWinButtonCallbackInfo* info);
    void FillStillExistsCheckInfo(int slot);
    char DoWeStillExist(int slot);

    static int GetLiveCount();

protected:
    void RequestRedraw();
    bool HasControllerWindow() const;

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
    _Dimension m_area = {0, 0, 0, 0};
    _Dimension m_drawn = {0, 0, 0, 0};
    _Dimension m_visible = {0, 0, 0, 0};
    float m_text_inset = 0;
    char m_caption[256];
    char m_token[64];
    int m_token_num = -1;
    int m_font = -1;
    int m_align = 1;
    float m_text_scale_x = 1, m_text_scale_y = 1;
    _ColourRGBA m_text_colour = {0, 0, 0, 1};
    _ColourRGBA m_colour_multiplier = {1, 1, 1, 1};
    int m_colour_mode = 0;
    char m_shrink_to_fit = 1;
    int m_back_texbut = -1;
    MWinButtonCallbackA m_callback_a = nullptr;
    MWinButtonCallbackB m_callback_b = nullptr;
    MWinButtonPlainCallback m_plain_callback = nullptr;
    int m_user = 0, m_value = 0;
    void* m_context = nullptr;
    char m_callback_set = 0;
    MWinButtonKeyCallback m_key_callback = nullptr;
};
