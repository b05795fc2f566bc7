#pragma once
// The root of the UI toolkit: owns the desktop, the UI textures and fonts; the
// single entry point for input, ticking and drawing; runs the one-slot message
// queue through which every click reaches its callback on the next tick.
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "MWinButton.h"
#include "MWinFonts.h"
#include "MWinHost.h"
#include "MWinPopup.h"
#include "MWinTextures.h"
#include "Various.h"

#include <string>
#include <vector>

// Shift and Control held with a key's press (MWin::KeyPressModifiers).
enum
{
    MWIN_KEY_SHIFT = 1,
    MWIN_KEY_CONTROL = 2
};

class MWinDesktop;
class MWinCollection;
class MWinWindow;
class MWinButton;
class MWinScreens;

#define MWIN_NUM_LAYOUTS 5
#define MWIN_LAYOUT_WORDS 67

union _MWinLayoutWord
{
    float f;
    EngInt32 i;
};

// Per-layout sizes of the toolkit. Words 0-16 are read by the core by name;
// the button kinds read the others by number (more[n - 17]).
struct _MWinLayoutSettings
{
    float title_bar_height;
    float text_margin;
    float hide_button_width;
    float hide_button_height;
    float hide_button_margin;
    float hide_button_y_offset;
    EngInt32 hide_button_on_right;
    float default_button_width;
    float default_button_height;
    float frame_margin_x;
    float frame_margin_y;
    float vert_scrollbar_width;
    float vert_scrollbar_thumb;
    float horz_scrollbar_height;
    float horz_scrollbar_thumb;
    float font_scale_x;
    float font_scale_y;
    _MWinLayoutWord more[MWIN_LAYOUT_WORDS - 17];

    float Word(int n) const;
    _MWinLayoutWord* WordPtr(int n);
};
static_assert(sizeof(_MWinLayoutSettings) == MWIN_LAYOUT_WORDS * 4, "layout record is 67 words");

struct _MWinSettings
{
    char general_flags[4];
    char activate_collection_under_mouse;
    char activate_window_under_mouse;
    EngInt32 background_mode;
    char background_file[256];
    EngTexture* background_texture;
    char panel_hover_style;
    char panel_full_background;
    char panel_highlighted_background;
    float inactive_text_alpha;
    char shrink_to_fit;
    char choice_highlight;
    char tab_selection_active;
    char tab_auto_column_widths;
    char tab_rows_as_strip;
    char tab_alternate_rows;
    char decoration_switches[3];
    char decoration_blending_type;
    float decoration_colours[9];
    float graph_colours[9];
    char graph_plot_mode;
    char graph_axes;
    char graph_tick_mode;
    float colour_chooser_border[3];
    _MWinLayoutSettings layouts[MWIN_NUM_LAYOUTS];
};

enum _MWinMessageNum : EngInt32
{
    MWIN_MESSAGE_CALL_CALLBACK = 0,
};

typedef void (*MWinFeedbackCB)(int code, void* user);

class MWin : public VariousUiHost
{
  public:
    explicit MWin(MWinHost* host);
    ~MWin();

    char Startup();
    char Shutdown();
    void Destroy();
    char IsOn() const;
    char CreateGraphicsObjects();
    void DestroyGraphicsObjects();
    char CreateBgClearImage();

    void GetSettings(_MWinSettings* out) const;
    void SetSettings(const _MWinSettings* in);
    void SetDefaultSettings(char full);
    void UpdateScreenLayouts();
    _MWinLayoutSettings* GetScreenLayout();
    _MWinLayoutSettings* GetScreenLayout(int layout);
    void SetScreenLayout(int layout);
    void SetScreenLayoutForDevice();
    int GetCurrentLayout() const { return m_layout; }
    float GetUIScale() const;
    float GetUIScaleY() const;
    void GetVirtualSize(int layout, float* w, float* h) const;

    MWinHost* GetHost(char may_be_null);
    void SetScreens(MWinScreens** screens);
    MWinScreens* GetScreens();
    void GotoScreen(EngUInt32 id, void* parameter);
    MWinScreens* PeekScreens() const { return m_screens; }
    void ForgetScreens(MWinScreens* screens)
    {
        if (m_screens == screens) m_screens = nullptr;
    }
    EngUInt32 GetCurrentScreen();
    EngUInt32 GetPreviousScreen();
    char AreScreensOn();
    MWinDesktop* GetDesktop() const { return m_desktop; }
    MWinTextures* GetTextures() const { return m_textures; }
    MWinFonts* GetFonts() const { return m_fonts; }
    MWinCollection* GetCollectionFromID(const char* id, char log);
    MWinWindow* GetWindowFromIDs(const char* collection_id, const char* window_id, char log);
    MWinButton* GetButtonFromIDs(const char* collection_id, const char* window_id, const char* button_id, char log);
    char IsMouseInArea(const _Dimension* area, const _Dimension* offset) const;
    char IsAnyTextEditEditing();
    // The text edit that is editing, on any screen; null when none is.
    MWinButton* GetEditingTextEdit();
    void UpdateAllWindowPositions();
    void SetKeysEnabled(char on) { m_keys_enabled = on; }
    char AreKeysEnabled() const { return m_keys_enabled; }
    void SetInputEnabled(char on) { m_input_enabled = on; }
    void SetRenderingEnabled(char on) { m_rendering_enabled = on; }
    char IsCroppingEnabled() const { return m_cropping_enabled; }
    char GetHighlightCycle() const { return m_highlight_cycle; }
    MWinFeedbackCB GetFeedbackCB(void** user) const;
    void SetFeedbackCB(MWinFeedbackCB callback, void* user)
    {
        m_feedback_cb = callback;
        m_feedback_user = user;
    }
    void SetRenderNeeded();
    _EngTextureFileExt GetDatImageType() const { return m_dat_image_type; }
    float GetMouseX() const { return m_mouse_x; }
    float GetMouseY() const { return m_mouse_y; }
    const _MWinSettings& Settings() const { return m_settings; }
    _MWinSettings& Settings() { return m_settings; }

    // Text drawing shared by buttons and windows.
    void DrawText(int font, int align, float margin, float x, float y, float w, float h, const float* offset,
                  const char* text, int count, int reserved, char prepare, char shrink_to_fit);
    void DrawTextInArea(int font, int align, float margin, const _Dimension* area, const float* offset,
                        const char* text, int count, int reserved, char prepare, char shrink_to_fit);
    void DrawTextAt(int font, int align, float margin, float x, float y, float w, float h, const float* offset,
                    const char* text, int count, int reserved, char prepare, char shrink_to_fit);
    void DrawMultilineTextInArea(int font, int align, float margin, const _Dimension* area, const float* offset,
                                 const char* text, char prepare);

    char Tick();
    char RenderMain();
    char RenderPopups();
    char HandleInput(int kind, int a, int b);
    char MouseMove(float x, float y);
    char MouseMove(int x, int y);
    char ButtonPressed(char button, char pressed, char extra);
    // Ends a field's editing when a press falls outside it; 1 when the
    // field's callback took the screen away with it.
    char EndEditingAwayFromPointer();
    char ButtonDoubleClicked(char button);
    char MouseWheelMoved(int count);
    char KeyDown(int key);
    char KeyUp(int key);
    char KeyDownChar(int ch);
    // Who takes the keys now: the active collections, each as the one made
    // at that time, and whether a modal window rules one. It changes when a
    // window that takes keys closes or another opens, also where a new one
    // takes an old one's name; 0 while the toolkit is off.
    EngUInt32 KeyTakerTag();

    // The keys on their way from the window to whoever takes them
    // (MWinKeys.cpp). The toolkit keeps each key from its press to its
    // release with whoever took the keys at its press: the windows (their
    // tag above) and what the program adds through the key-taker callback
    // (the table, a chat typed into). Its repeats, the characters they make
    // and its release reach only that taker while it still takes the keys;
    // once it is gone the key is orphaned until released, its byte in the
    // key-state table cleared so that no shortcut sees it held. Shift,
    // Control and Alt keep their bytes: alone they do nothing, and a later
    // key with them held must not lose them.
    typedef EngUInt32 (*KeyTakerCB)(void* user);
    void SetKeyTakerCB(KeyTakerCB cb, void* user);
    EngUInt32 KeyTaker();
    // Each key event before anyone sees it (kind 5, 6 or 7 of HandleInput);
    // true when it is to reach nothing.
    bool KeyEventGoesNowhere(int kind, int key, int repeat);
    // Before anything looks at the keys in a tick: the keys whose taker has
    // gone since their press are orphaned.
    void OrphanKeysOfGoneTakers();
    // A press (or repeat) of the key that reached its taker since the last
    // ForgetKeyPresses and that nothing took: true once. A press let go
    // within the same pass is still seen, so a tick that asks after the
    // events misses no quick press.
    bool TakeKeyPress(int key);
    // Shift and Control as they were at that press (MWIN_KEY_SHIFT,
    // MWIN_KEY_CONTROL), so that a shortcut is judged by the keys held with
    // it, not by those held when the tick asks; -1 when none is waiting.
    int KeyPressModifiers(int key);
    // Such a press is waiting, or the key is down: it counts as held for
    // the pass.
    bool IsKeyDownInPass(int key);
    // The press was taken by whom it reached: no shortcut is to act on it.
    void DropKeyPress(int key);
    // When the pass's tick is done: presses that nothing asked for are gone.
    void ForgetKeyPresses();

    void ButtonsChanged();

    char AddMessageToQueue(const char* collection_id, const char* window_id, const char* button_id,
                           _MWinMessageNum num);
    char ProcessQueueMessages();
    void RemoveAnyQueuedMessagesForButton(MWinButton* button, MWinWindow* window, MWinCollection* collection);
    // A callback raised while the toolkit walks its buttons (a field or list
    // that the pointer left, a hidden button) is delivered on the next tick,
    // so that a screen change never happens under that walk.
    void DeferCallback(MWinButton* button, const _MWinButtonCallbackInfo* info);
    int GetNumDeferredCallbacks() const { return (int)m_deferred.size(); }
    int GetNumQueuedMessages() const { return m_num_messages; }

    // Popups (one at a time); the popup collection is null when none shows.
    MWinCollection* GetPopupCollection() const { return m_popup_collection; }
    void SetPopupCollection(MWinCollection* collection) { m_popup_collection = collection; }
    bool PopupMessageCB(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    bool PopupMessageTitled(const char* title, const char* message);
    bool PopupMessage(const char* message);
    bool PopupErrorCB(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    bool PopupErrorTitled(const char* title, const char* message);
    bool PopupError(const char* message);
    bool PopupOkCancel(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    bool PopupYesNo(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    bool PopupYesNoCancel(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    bool PopupGetText(const char* title, const char* message, char* text, int size, MWinPopupFinishCB finish,
                      void* user);
    // The touch text entry: options for the next entry (input type 0 text,
    // 1 signed number, 2 dotted address, 3 text with the second key set),
    // the full-screen entry with its own keyboard (tablets only), and its
    // drawing hook (true while it is open).
    void PopupGetTextSetOptions(int type, char password, char auto_caps);
    void PopupGetTextGetOptions(int* type, char* password, char* auto_caps) const;
    bool PopupGetText_Mobile(const char* title, const char* message, char* text, int size, MWinPopupFinishCB finish,
                             void* user);
    bool PopupRenderFullScreenTextEntryMobile(char check_only);
    bool PopupPanel(const char* title, const char* message, int num_entries, int per_page, float panel_w, float panel_h,
                    MWinPopupPanelTextCB entry_text, char with_ok, int** selection, MWinPopupPanelSelectCB select,
                    MWinPopupFinishCB finish, void* user);
    bool PopupNoButtons(const char* title, const char* message);
    bool PopupShowForTime(const char* title, const char* message, double seconds, char fade);
    bool PopupShowNow(const char* title, const char* message);
    bool IsPopupOn() const { return m_popup_on != 0; }
    bool PopupTurnOff();
    bool PopupCloseCollection();
    void PopupReset();
    void PopupSetStyle(const char* bg_texbut, const char* title_texbut, const char* title_font,
                       const char* button_texbut, const char* text_font, float text_r, float text_b, float text_g,
                       float text_a, float text_sx, float text_sy, float title_r, float title_b, float title_g,
                       float title_a, float title_sx, float title_sy, int title_align);
    const _MWinPopupStyle& PopupGetStyle() const { return m_popup_style; }
    void PopupSetErrorColour() { m_popup_error_colour = -1; }
    void PopupSetButtonTexts(const char* first, const char* second);
    void PopupSetButtonTextsWithExtra(const char* first, const char* third, const char* second);
    void PopupSetDefaultSizes();
    void PopupSetSizes(float min_w_portrait, float max_w_portrait, float min_w_landscape, float max_w_landscape,
                       float button_w_portrait, float button_h_portrait, float button_w_landscape,
                       float button_h_landscape);
    void PopupSetSizesBoth(float min_w, float max_w, float button_w, float button_h);
    void PopupSetButtonWidths(float portrait, float landscape);
    void PopupSetButtonWidthBoth(float width);
    void PopupSetWideButtons();
    void PopupResetButtonWidths();
    const _MWinPopupSizes& PopupGetSizes() const { return m_popup_sizes; }
    void PopupSetAlpha(float alpha);
    void PopupApplyStyleToButton(MWinButton* button);
    MWinWindow* PopupGetWindow() const { return m_popup_window; }
    MWinButton* PopupGetButton(int which) const; // 0 MSG, 1 OK, 2 CANCEL, 3 NO, 4 PANEL, 5 TEXTEDIT
    // Called by the popup's buttons: reads the finish callback, closes the
    // popup and then reports the result.
    void PopupFinish(char result);
    // A popup button's press: while a queued click is being dispatched the
    // popup closes right after that dispatch returned, so the pressed button
    // is not deleted under its own callback.
    void PopupButtonPressed(char result);
    void PopupPanelEvent(_MWinButtonCallbackInfo* info);
    void PopupTextEditEvent(_MWinButtonCallbackInfo* info);

    // The hue table of the colour choosers (256 RGB triples).
    char ColourCreateGraphics();
    void ReleaseSpareTextures();
    const float* GetHueTable() const { return m_hue_table; }

  private:
    char RenderFrame(bool popups);
    bool PopupCreateCollection();
    bool PopupSetupDefaultButtons(const char* title, const char* message, char first, char second, char third,
                                  char extra, float extra_w, float extra_h);
    bool PopupCompleteSetup(MWinPopupFinishCB finish, void* user);
    bool PopupOpen(const char* caller, const char* title, const char* message, char first, char second, char third,
                   MWinPopupFinishCB finish, void* user);
    void PopupAbandon();
    bool PopupOpenInErrorColour(const char* title, const char* message, MWinPopupFinishCB finish, void* user);
    void PopupRestoreCollections();
    int PopupOrientation() const;

    MWinHost* m_host;
    char m_msg_collection[MWIN_ID_SIZE];
    char m_msg_window[MWIN_ID_SIZE];
    char m_msg_button[MWIN_ID_SIZE];
    _MWinMessageNum m_msg_num = MWIN_MESSAGE_CALL_CALLBACK;
    EngInt32 m_num_messages = 0;
    char m_input_enabled = 1;
    char m_keys_enabled = 1;
    // Each key from its press to its release (see KeyEventGoesNowhere): its
    // state, the taker of its press (a KeyTaker() value), and a press of it
    // waiting in this pass.
    struct HeldKey
    {
        EngUInt8 state;
        EngUInt8 pressed;
        EngUInt8 modifiers;
        EngUInt32 taker;
    };
    HeldKey m_held_keys[256] = {};
    // The last key event was a key-down that reached nothing: the characters
    // it makes reach nothing either.
    bool m_key_characters_dropped = false;
    KeyTakerCB m_key_taker_cb = nullptr;
    void* m_key_taker_user = nullptr;
    EngInt32 m_layout = 0;
    char m_rendering_enabled = 1;
    char m_cropping_enabled = 1;
    char m_highlight_cycle = 0;
    MWinFeedbackCB m_feedback_cb = nullptr;
    void* m_feedback_user = nullptr;
    MWinScreens* m_screens = nullptr;
    _MWinSettings m_settings;
    _MWinLayoutSettings m_active_layouts[MWIN_NUM_LAYOUTS];
    char m_is_on = 0;
    MWinDesktop* m_desktop = nullptr;
    MWinTextures* m_textures = nullptr;
    MWinFonts* m_fonts = nullptr;
    EngTexture m_background;
    float m_mouse_x = -1, m_mouse_y = -1;
    _EngTextureFileExt m_dat_image_type = (_EngTextureFileExt)2;
    float m_virtual_w[MWIN_NUM_LAYOUTS];
    float m_virtual_h[MWIN_NUM_LAYOUTS];
    char m_use_layout_scale = 1;
    MWinCollection* m_popup_collection = nullptr;
    char m_popup_on = 0;
    MWinPopupFinishCB m_popup_finish = nullptr;
    void* m_popup_user = nullptr;
    MWinWindow* m_popup_window = nullptr;
    MWinButton* m_popup_msg = nullptr;
    MWinButton* m_popup_ok = nullptr;
    MWinButton* m_popup_cancel = nullptr;
    MWinButton* m_popup_no = nullptr;
    MWinButton* m_popup_panel = nullptr;
    MWinButton* m_popup_text_edit = nullptr;
    MWinPopupPanelSelectCB m_popup_panel_select = nullptr;
    // The text-entry popup's caller buffer and its bytes at opening, given
    // back when the popup ends other than by OK.
    char* m_popup_text_buffer = nullptr;
    EngInt32 m_popup_text_size = 0;
    std::string m_popup_text_original;
    struct DeferredCallback
    {
        std::string collection, window, button;
        _MWinButtonCallbackInfo info;
    };
    std::vector<DeferredCallback> m_deferred;
    char ProcessDeferredCallbacks();
    EngInt8 m_popup_saved_activation = -1;
    EngInt8 m_popup_menu_disabled = -1;
    EngInt8 m_popup_error_colour = 0;
    char m_popup_captions[3][MWIN_POPUP_CAPTION_SIZE];
    _MWinPopupStyle m_popup_style;
    _MWinPopupSizes m_popup_sizes;
    float m_popup_default_button_width[2];
    float m_popup_message_colour[4];
    EngInt32 m_dispatching = 0;
    EngInt8 m_popup_pending_result = -1;
    // What was active when the popup opened, by identifiers: collection IDs,
    // and collection/window pairs.
    std::vector<std::string> m_popup_active_collections;
    std::vector<std::pair<std::string, std::string>> m_popup_active_windows;
    float m_hue_table[256 * 3];
    EngInt32 m_text_entry_type = 0;
    char m_text_entry_password = 0;
    char m_text_entry_auto_caps = 0;
};

void MWinPopupGetTextKeyCB_Mobile(MWin* mwin, _MWinButtonCallbackInfo* info, int key_index, int key_char);
void MWinPopupGetTextSetButtonText_Mobile(const char* text, MWinButton* button);
