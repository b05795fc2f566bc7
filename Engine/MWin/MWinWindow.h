/*
 * Declares a window and the groups that hold its buttons. A window keeps a doubly linked chain of
 * groups, and a group keeps the first and last of its own buttons, so reaching a button means
 * walking groups first and buttons second. The typed Add calls exist at both levels with the same
 * parameters. The window also links to its neighbours, keeps its creation settings, and holds the
 * state for dragging, scrolling, focus and callbacks. Input enters through the Handle calls, while
 * Tick and Render are the frame entry points.
 */
#pragma once
// A window of a collection: optional title bar with hide and extra buttons, a
// background, optional scroll bars, and its buttons kept in groups.
#include "EngMath.h"
#include "EngTypes.h"
#include "MWinTextures.h"

class MWin;
class MWinWindow;
class MWinCollection;
struct _MWinLayoutSettings;
class MWinButton;
class MWinGroup;
class MWinHorzScrollbar;
class MWinFrameButton;
class MWinTabPanel;
class MWinScriptButton;
class MWinCollectionController;
class MWinHorzScrollbar;
class MWinColour;
class MWinFrameButton;
class MWinTabPanel;
class MWinGraph;
class MWinScriptButton;
struct _MWinButtonCallbackInfo;
// The fixed underlying type lets the enum be declared without its enumerators, so AddButton can
// take it by value here. The full definition must use the same type, or the two declarations
// conflict.
enum _MWinButtonType : EngInt32;

// Text sits in fixed arrays rather than behind pointers, so copying the struct copies the strings
// with it. Each string needs room for its terminating zero: title holds at most 255 characters, a
// 32-byte name 31, and a token 63.
struct _MWinWindowCreateInfo
{
    EngInt32 type;
    float x, y;
    float w, h;
    EngInt32 drag_mode;
    char has_hide_button;
    char has_extra_button;
    char has_title_bar;
    char title[256];
    char title_texbut[32];
    char bg_texbut[32];
    char font[32];
    char hide_caption[32];
    char hide_texbut[32];
    char extra_caption[32];
    char extra_texbut[32];
    char title_token[64];
    char hide_token[64];
    char extra_token[64];
};

typedef char (*MWinWindowKeyCB)(int key, MWinWindow* window);
typedef char (*MWinWindowPressedCB)(MWinWindow* window, void* user);
// Returns nothing, unlike the two window callbacks above, which hand a char back to their caller.
typedef void (*MWinButtonCallbackA)(MWin* mwin, _MWinButtonCallbackInfo* info, int user, int value);

// The group has no setters for its own m_previous and m_next. MWinWindow is a friend and can reach
// them directly, so code outside these two classes can walk the chain but not relink it.
class MWinGroup
{
  public:
    MWinGroup(MWin* mwin, MWinWindow* window);
    ~MWinGroup();

    MWinButton* AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption, float x,
                          float y, float w, float h);
    MWinHorzScrollbar* AddHorzScrollbar(const char* id, const char* texbut, const char* caption, float x, float y,
                                        float w, float h);
    MWinFrameButton* AddFrameButton(const char* id, const char* texbut, const char* caption, float x, float y, float w,
                                    float h);
    MWinGraph* AddGraph(const char* id, const char* caption, float x, float y, float w, float h);
    MWinColour* AddColour(const char* id, const char* texbut, const char* caption, float x, float y, float w, float h);
    MWinTabPanel* AddTabPanel(const char* id, const char* texbut, float x, float y, float w, float h);
    MWinScriptButton* AddScriptButton(const char* id, const char* texbut, float x, float y, float w, float h);
    char RemoveButton(MWinButton* button);
    void RemoveAllButtons();
    char CompleteAddButton(MWinButton* button);
    void UpdateButtonAreas();
    char IsShown() const { return m_shown; }
    char IsOk() const { return m_ok; }
    MWinWindow* GetWindow() const { return m_window; }
    MWinButton* GetFirstButton() const { return m_first; }
    MWinButton* GetLastButton() const { return m_last; }
    MWinGroup* GetNext() const { return m_next; }
    MWinGroup* GetPrevious() const { return m_previous; }

  private:
    friend class MWinWindow;
    bool PreAddButton();
    // T appears only in the return type, so it cannot be deduced and a call has to name the button
    // class, as in AddNew<MWinGraph>. The args are taken by value: a caption passed as const char*
    // travels on as a pointer, not as a copy of its text. The template body must be visible
    // wherever it is instantiated.
    template <class T, class... Args> T* AddNew(const char* caller, const char* id, Args... args);

    // m_mwin and m_window have no default value and have to come from the constructor; the other
    // fields start out as an empty, shown group that stands alone.
    MWin* m_mwin;
    char m_shown = 1;
    char m_ok = 1;
    MWinWindow* m_window;
    // The two ends of the button list. Both are null while the group is empty, and removing the
    // only button has to reset both, or one end would point at a button that has left the list.
    MWinButton* m_first = nullptr;
    MWinButton* m_last = nullptr;
    MWinGroup* m_previous = nullptr;
    MWinGroup* m_next = nullptr;
};

class MWinWindow
{
  public:
    // The id, the collection, the scroll axes and the create info have no default values in the
    // class, so the constructor has to fill them before any accessor reads them.
    MWinWindow(MWin* mwin, const char* id, MWinCollection* collection, const _MWinWindowCreateInfo* info);
    ~MWinWindow();

    // Buttons.
    MWinButton* AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption, float x,
                          float y, float w, float h);
    MWinButton* AddButton(const char* id, _MWinButtonType type, const char* texbut, const char* caption, float x,
                          float y, float w, float h, MWinButtonCallbackA callback, int value1, int value2);
    MWinHorzScrollbar* AddHorzScrollbar(const char* id, const char* texbut, const char* caption, float x, float y,
                                        float w, float h);
    MWinFrameButton* AddFrameButton(const char* id, const char* texbut, const char* caption, float x, float y, float w,
                                    float h);
    MWinGraph* AddGraph(const char* id, const char* caption, float x, float y, float w, float h);
    MWinColour* AddColour(const char* id, const char* texbut, const char* caption, float x, float y, float w, float h);
    MWinTabPanel* AddTabPanel(const char* id, const char* texbut, float x, float y, float w, float h);
    MWinScriptButton* AddScriptButton(const char* id, const char* texbut, float x, float y, float w, float h);
    char RemoveButton(MWinButton* button);
    void RemoveAllButtons();
    MWinButton* GetButtonFromID(const char* id, char log);
    MWinButton* GetFirstButton();
    MWinButton* GetActiveButton();
    // To visit the grouped buttons, follow GetNext from here until it gives null, and in each
    // group start at its GetFirstButton, which is null when the group is empty.
    MWinGroup* GetFirstGroup() const { return m_first_group; }
    MWinButton* GetHideButton() const { return m_hide_button; }
    MWinButton* GetExtraButton() const { return m_extra_button; }
    // Whether the button is this window's own title-bar hide or extra button.
    char IsHideButton(const MWinButton* button) const { return m_hide_button && button == m_hide_button; }
    // The first test matters when the window has no extra button: m_extra_button is then null, and
    // a null argument would otherwise compare equal and count as a match.
    char IsExtraButton(const MWinButton* button) const { return m_extra_button && button == m_extra_button; }
    MWinButton* GetEscapeButton() const { return m_escape_button; }
    MWinButton* GetDefaultButton() const { return m_default_button; }

    // Identity and state.
    const char* GetID() const { return m_id; }
    int GetType() const { return m_type; }
    MWinCollection* GetCollection() const { return m_collection; }
    MWin* GetMWin() const { return m_mwin; }
    MWinWindow* GetNext() const { return m_next; }
    MWinWindow* GetPrevious() const { return m_previous; }
    // Sets one direction only. To place B after A, call SetNext(B) on A and SetPrevious(A) on B,
    // or walking forwards and backwards will disagree.
    void SetNext(MWinWindow* next) { m_next = next; }
    void SetPrevious(MWinWindow* previous) { m_previous = previous; }
    char IsActive() const { return m_active; }
    char IsShown() const { return m_shown; }
    void Show();
    void Hide();
    void Activate();
    // Clears the flag and nothing else: a window drag or scroll thumb drag in progress keeps its
    // own flag.
    void Deactivate() { m_active = 0; }
    // Stores the value as given. After SetActiveFlag(2), IsActive returns 2, so test the result
    // for nonzero rather than comparing it with 1.
    void SetActiveFlag(char active) { m_active = active; }
    MWinCollectionController* GetController(char must_exist);
    char HasController() const { return m_has_controller; }
    void SetController(MWinCollectionController* controller);
    // Leaves m_controller pointing at the former controller. The flag decides whether there is
    // one, so check HasController rather than the pointer.
    void ClearController() { m_has_controller = 0; }
    char FollowsLayoutScale() const { return m_follow_layout_scale; }
    char HasTitleBar() const { return m_info.has_title_bar; }
    const _MWinWindowCreateInfo& GetCreateInfo() const { return m_info; }
    int GetFontNum() const { return m_font; }
    int GetBgTexBut() const { return m_bg_texbut; }
    _MWinLayoutSettings* GetScreenLayout();
    void GetVirtualSize(float* w, float* h, char unused);

    // Geometry.
    void GetArea(_Dimension* out) const;
    // Returns a reference into the window, so a caller that keeps it sees later changes and must
    // drop it before the window is destroyed. The same holds for the three rectangle accessors
    // below; GetArea writes to storage the caller provides.
    const _Dimension& Area() const { return m_area; }
    const _Dimension& GivenArea() const { return m_given; }
    const _Dimension& TitleBarRect() const { return m_title_rect; }
    const _Dimension& TitleTextRect() const { return m_title_text_rect; }
    float GetScrollOffsetX() const { return m_scroll_offset_x; }
    float GetScrollOffsetY() const { return m_scroll_offset_y; }
    void SetArea(float x, float y, float w, float h);
    void SetPositionAndSize(float x, float y, float w, float h) { SetArea(x, y, w, h); }
    void SetPosition(float x, float y);
    void UpdateRectangles(char skip_buttons);
    void UpdateHideAndExtraButtons(char rebuild_hide, char rebuild_extra, char unused);
    void CenterAllButtons(char horizontally, char vertically);
    // No count is passed, so the contents of the array are all there is to show where it ends.
    void CenterGroupOfButtons(MWinButton** buttons, char horizontally, char vertically);

    // Appearance.
    void SetTitleTextColour(float r, float g, float b, float a);
    void SetTitleTextColourRGBA(const _ColourRGBA* colour);
    void SetTitleTextScale(float x, float y);
    void SetTitleTextAlign(int align);
    void SetTitle(const char* text);
    void SetTitleToken(const char* token);
    const char* GetTitleText() const;
    char SetTitleBarTexBut(const char* id);
    char SetBgTexBut(const char* id);
    char SetHideTexBut(const char* id);
    char SetExtraTexBut(const char* id);
    void SetFont(const char* id, char keep_name);
    void SetAlpha(float a);
    void SetEscapeButton(MWinButton* button);
    // Stored without a check that the button belongs to this window. Null leaves the window with
    // no default button.
    void SetDefaultButton(MWinButton* button) { m_default_button = button; }
    void SetKeyCallback(MWinWindowKeyCB callback) { m_key_cb = callback; }
    // Both values are replaced together, so a new callback is never paired with the pointer of an
    // earlier one. The window knows user only as void* and cannot free it; what it points at must
    // live as long as the callback may run.
    void SetPressedCallback(MWinWindowPressedCB callback, void* user)
    {
        m_pressed_cb = callback;
        m_pressed_user = user;
    }
    void UpdateLanguageTexts();

    // Input, focus, dragging and scrolling.
    char HandleMouseMove();
    char HandleButtonPressed(char button, char pressed, char extra, char internal);
    char HandleDoubleClick(int button);
    char HandleMouseWheel(int count);
    char HandleKeyDown(int key);
    char HandleKeyDownChar(int ch);
    char HandleKeyUp(int key);
    char SendButtonCallCallbackMessage(MWinButton* button, char log_hidden);
    char IsMouseInWindow();
    char IsActiveButtonCapturing();
    // The button Tab moves to from the highlighted one; null when none can take focus.
    MWinButton* NextFocus(bool backward);
    char IsDragging() const { return m_dragging; }
    // Ends a window drag only. Scroll thumb drags have a separate flag on each axis and are not
    // touched.
    void EndDrag() { m_dragging = 0; }
    char IsDraggingScrollThumb() const { return m_scroll[0].thumb_dragging || m_scroll[1].thumb_dragging; }
    void SetVirtualScrollSize(float w, float h);
    void UpdateScrollBars();
    void ApplyScrollPosition(int axis);
    char HandleScrollDrag();
    char ScrollByWheel(int count);
    char HandleScrollBarPress(char button, char pressed, char extra, char internal);
    char IsScrollingOn() const { return m_scrolling_on; }
    // The mask keeps the index inside the two-element array: 2 reads axis 0, while 3 and -1 read
    // axis 1. A wrong axis therefore yields the other axis's position without any error.
    float GetScrollPosition(int axis) const { return m_scroll[axis & 1].position; }
    void ReleasePressedAndHover();
    void ResetFocusSweep() {}
    char IsAnyTextEditEditing();

    // Frame work.
    char Tick();
    char Render();
    char CreateGraphics();
    void DestroyGraphics();

  private:
    // State for one scroll direction, held twice so that code can pick a direction by index. The
    // fields have no initialisers, so thumb_dragging must be set on both axes before
    // IsDraggingScrollThumb reads it.
    struct ScrollAxis
    {
        char thumb_dragging;
        EngInt8 page_step;
        float position;
        float drag_position;
        float drag_pointer;
        _Dimension track;
        _Dimension thumb;
        float travel;
        float fraction;
    };

    template <typename Visit> MWinButton* FromTheTop(Visit visit);
    // Takes the pointer by reference so that it can change m_hide_button or m_extra_button itself.
    // IsHideButton and IsExtraButton treat null as having no such button, so a stale pointer here
    // would mislead them.
    void DeleteTitleButton(MWinButton*& button);
    void PrepareTitleFont();
    int TexButFromName(const char* id, int standard_slot, bool* ok);
    // The index and the name are reached through pointers, which lets one routine serve different
    // texbut members and their matching name arrays.
    char SetTexBut(const char* id, int standard_slot, int* index, char* name, MWinButton* title_button);
    char FireIfReady(MWinButton* button, int key_index);

    MWin* m_mwin;
    int m_type = 0;
    char m_created = 0;
    MWinButton* m_hide_button = nullptr;
    MWinButton* m_extra_button = nullptr;
    char m_shown = 1;
    char m_active = 0;
    char m_dragging = 0;
    // EndDrag does not reset these four values, so they say nothing about whether a drag is
    // running; m_dragging does.
    float m_drag_pointer_x = 0, m_drag_pointer_y = 0;
    float m_drag_area_x = 0, m_drag_area_y = 0;
    ScrollAxis m_scroll[2];
    float m_scroll_offset_x = 0, m_scroll_offset_y = 0;
    float m_scroll_w = 0, m_scroll_h = 0;
    char m_scrolling_on = 0;
    MWinWindowKeyCB m_key_cb = nullptr;
    MWinWindowPressedCB m_pressed_cb = nullptr;
    void* m_pressed_user = nullptr;
    MWinCollectionController* m_controller = nullptr;
    char m_has_controller = 0;
    int m_title_token = -1;
    // The same size as title_token in the create info, so a token that fits there also fits here
    // with its terminating zero.
    char m_title_token_name[64];
    char m_id[MWIN_ID_SIZE];
    MWinCollection* m_collection;
    MWinGroup* m_first_group = nullptr;
    MWinGroup* m_last_group = nullptr;
    MWinWindow* m_previous = nullptr;
    MWinWindow* m_next = nullptr;
    // HasTitleBar reads this struct on every call, so a change to has_title_bar here shows at
    // once.
    _MWinWindowCreateInfo m_info;
    _Dimension m_given;
    _Dimension m_area;
    _Dimension m_title_rect;
    _Dimension m_title_text_rect;
    _Dimension m_client_rect;
    char m_follow_layout_scale = 1;
    MWinButton* m_escape_button = nullptr;
    MWinButton* m_default_button = nullptr;
    int m_font = -1;
    // These start at -1, as m_font does, so an index that has not been set differs from index 0.
    int m_title_texbut = -1, m_hide_texbut = -1, m_extra_texbut = -1, m_bg_texbut = -1;
    _ColourRGBA m_title_colour = {0, 0, 0, 1};
    float m_title_scale_x = 1, m_title_scale_y = 1;
    int m_title_align = 0;
    char m_alpha_override = 0;
    // Ones are neutral in a multiplication: a channel of 0.5 stays 0.5. Starting from zeros would
    // turn every colour multiplied by it into transparent black.
    _ColourRGBA m_colour_multiplier = {1, 1, 1, 1};
};
