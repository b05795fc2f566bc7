#pragma once
// The root of the UI toolkit: owns the desktop, the UI textures and fonts; the
// single entry point for input, ticking and drawing; runs the one-slot message
// queue through which every click reaches its callback on the next tick.
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "MWinFonts.h"
#include "MWinTextures.h"

class Game;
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

class MWin
{
public:
    explicit MWin(Game* game);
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

    Game* GetGame(char may_be_null);
    void SetScreens(MWinScreens** screens);
    MWinScreens* GetScreens();
    MWinScreens* PeekScreens() const { return m_screens; }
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
    char ButtonDoubleClicked(char button);
    char MouseWheelMoved(int count);
    char KeyDown(int key);
    char KeyUp(int key);
    char KeyDownChar(int ch);
    void ButtonsChanged();

    char AddMessageToQueue(const char* collection_id, const char* window_id, const char* button_id,
                           _MWinMessageNum num);
    char ProcessQueueMessages();
    void RemoveAnyQueuedMessagesForButton(MWinButton* button, MWinWindow* window, MWinCollection* collection);
    int GetNumQueuedMessages() const { return m_num_messages; }

    // Popups (one at a time); the popup collection is null when none shows.
    MWinCollection* GetPopupCollection() const { return m_popup_collection; }
    void SetPopupCollection(MWinCollection* collection) { m_popup_collection = collection; }
    void ClosePopup();

    // The hue table of the colour choosers (256 RGB triples).
    char ColourCreateGraphics();
    void ReleaseSpareTextures();
    const float* GetHueTable() const { return m_hue_table; }

private:
    char RenderFrame(bool popups);

    Game* m_game;
    char m_msg_collection[MWIN_ID_SIZE];
    char m_msg_window[MWIN_ID_SIZE];
    char m_msg_button[MWIN_ID_SIZE];
    _MWinMessageNum m_msg_num = MWIN_MESSAGE_CALL_CALLBACK;
    EngInt32 m_num_messages = 0;
    char m_input_enabled = 1;
    char m_keys_enabled = 1;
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
    float m_hue_table[256 * 3];
};
