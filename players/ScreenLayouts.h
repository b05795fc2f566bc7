#pragma once
// The generated layouts of the program's screens: each screen is one window
// of buttons made from constant rows, one table per screen layout (0 Normal,
// 1 IPhonePortrait, 2 IPhoneLandscape, 3 IPadPortrait, 4 IPadLandscape). A
// screen's class names its table set and holds only its pointers: the
// collection, the window and one button per distinct row ID.
#include "MWinButton.h"
#include "MWinController.h"

class GameRegistry;
class MWin;
class MWinCollection;
class MWinColour;
class MWinDesktop;
class MWinFrameButton;
class MWinGraph;
class MWinHorzScrollbar;
class MWinScreens;
class MWinScriptButton;
class MWinTabPanel;
class MWinWindow;
struct _MWinWindowCreateInfo;

#define SCREEN_NUM_LAYOUTS 5

// One control of a screen: its member (index into the class's button
// pointers), then what the toolkit makes it from. Positions are in the 640 x
// 480 space relative to the window's top-left corner. The kind picks the
// adder: a slider (4), colour control (10), frame (16), script button (13),
// tab panel (14) or graph (12) is made as its own class, the rest as plain
// buttons. A row with a language token shows the token's text and keeps the
// caption for when the token is missing.
struct _ScreenRow
{
    int member;
    const char* id; // at most 31 characters
    _MWinButtonType kind;
    const char* texbut;
    const char* caption;
    float x, y, w, h;
    const char* font;
    float text_r, text_g, text_b, text_a;
    float scale_x, scale_y;
    int align; // 0 left, 1 centre, 2 right
    char has_colour;
    float r, g, b, a;
    char hidden;
    const char* token = nullptr;
};

// The whole record of a layout's window, for windows that are more than a
// plain page: title bar, hide (back) and extra buttons with their captions,
// texture buttons and language tokens, the title's text and its style. Null
// texts stand for empty ones.
struct _ScreenWindow
{
    int kind = 0; // 0 a full-screen page, 1 a dialog
    int drag_mode = 0;
    char has_hide_button = 0;
    char has_extra_button = 0;
    char has_title_bar = 0;
    const char* title = nullptr;
    const char* bg_texbut = "MWIN_TEXBUT_NONE";
    const char* title_texbut = "MWIN_TEXBUT_NONE";
    const char* font = "MWIN_FONT_DEFAULT";
    const char* hide_caption = nullptr;
    const char* hide_texbut = nullptr;
    const char* extra_caption = nullptr;
    const char* extra_texbut = nullptr;
    const char* title_token = nullptr;
    const char* hide_token = nullptr;
    const char* extra_token = nullptr;
    float title_r = 1, title_g = 1, title_b = 1, title_a = 1;
    float title_scale_x = 1, title_scale_y = 1;
    int title_align = 0; // 0 left, 1 centre, 2 right
};

// The window of one layout and its rows. Without a window record the window
// is a plain untitled one with the definition's kind and texture buttons.
struct _ScreenTable
{
    float x, y, w, h;
    const _ScreenRow* rows;
    int num_rows;
    const _ScreenWindow* window = nullptr;
};

// A screen's definition: its collection and window, and its tables (null
// where the screen has none; the Normal one always exists).
struct _ScreenDef
{
    const char* collection;
    const char* window;
    int window_kind; // 0 a full-screen page, 1 a dialog
    const char* title_texbut;
    const char* bg_texbut;
    const char* hide_texbut;
    const _ScreenTable* tables[SCREEN_NUM_LAYOUTS];
    int num_members;
};

// The builder every generated screen class derives from. The pointers it
// fills live where the class keeps them (its own members, or class-wide).
class ScreenLayoutController : public MWinCollectionController
{
  public:
    ScreenLayoutController(const _ScreenDef* def, MWinCollection** collection, MWinWindow** window,
                           MWinButton** buttons);

    char CreateCollection(MWin* mwin) override;
    void ClearPointers() override;
    void StartingCB(void*) override {}
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton*, _MWinButtonCallbackInfo*) override { return 0; }

    // The screen's collection with the window of the root's current layout;
    // a null desktop means the root's own.
    MWinCollection* AddCollectionToDesktop(MWin* mwin, MWinDesktop* desktop);
    // The window of one layout with its rows; an index outside 0-4, or one
    // without a table, makes the Normal window.
    MWinWindow* AddWindowToCollection(MWinCollection* collection, int layout);
    // The rows of one layout; true when every row was made.
    bool AddButtonsToWindow(MWinWindow* window, int layout);
    // The collection with one titled page window of the Normal table: its
    // window record when it has one, else a title bar with the font "Main"
    // and a hide button, its title centred in white at 0.7. A title or hide
    // caption given here replaces the record's. The rows and the controller
    // are the caller's to add. Null when the collection or the window cannot
    // be made.
    MWinWindow* AddTitledWindowCollection(MWin* mwin, const char* title, const char* hide_caption);
    // The titled page with the Normal table's rows, its controller this one;
    // a row that cannot be made is logged and the page kept. Null when the
    // page cannot be made.
    MWinWindow* AddTitledPageWithRows(MWin* mwin);
    // Attaches the object to the screens, their root and the root's game
    // (the program cannot go on without them).
    void SetScreensVar(MWinScreens* screens);
    // Also keeps the root's game.
    void SetScreens(MWinScreens* screens) override;
    GameRegistry* GetGame() const { return m_game; }

    MWinCollection* GetCollection() const { return *m_collection; }
    MWinWindow* GetWindow() const { return *m_window; }
    MWinButton* GetButton(int member) const;
    // A member as the class its row's adder made; null when the member holds
    // no control of that kind.
    MWinHorzScrollbar* GetHorzScrollbar(int member) const;
    MWinColour* GetColourButton(int member) const;
    MWinFrameButton* GetFrameButton(int member) const;
    MWinScriptButton* GetScriptButton(int member) const;
    MWinTabPanel* GetTabPanel(int member) const;
    MWinGraph* GetGraph(int member) const;
    const _ScreenDef* GetDef() const { return m_def; }

    // The generated names of the per-layout builders.
    MWinWindow* AddMainWinWindowToCollectionNormal(MWinCollection* c) { return AddWindowToCollection(c, 0); }
    MWinWindow* AddMainWinWindowToCollectionIPhonePortrait(MWinCollection* c) { return AddWindowToCollection(c, 1); }
    MWinWindow* AddMainWinWindowToCollectionIPhoneLandscape(MWinCollection* c) { return AddWindowToCollection(c, 2); }
    MWinWindow* AddMainWinWindowToCollectionIPadPortrait(MWinCollection* c) { return AddWindowToCollection(c, 3); }
    MWinWindow* AddMainWinWindowToCollectionIPadLandscape(MWinCollection* c) { return AddWindowToCollection(c, 4); }
    bool AddMainWinWindowButtonsToWindowNormal(MWinWindow* w) { return AddButtonsToWindow(w, 0); }
    bool AddMainWinWindowButtonsToWindowIPhonePortrait(MWinWindow* w) { return AddButtonsToWindow(w, 1); }
    bool AddMainWinWindowButtonsToWindowIPhoneLandscape(MWinWindow* w) { return AddButtonsToWindow(w, 2); }
    bool AddMainWinWindowButtonsToWindowIPadPortrait(MWinWindow* w) { return AddButtonsToWindow(w, 3); }
    bool AddMainWinWindowButtonsToWindowIPadLandscape(MWinWindow* w) { return AddButtonsToWindow(w, 4); }

  protected:
    const _ScreenTable* TableFor(int layout) const;
    // The toolkit's record of a window from a window record.
    void FillWindowInfo(const _ScreenTable* table, const _ScreenWindow& window, _MWinWindowCreateInfo* info) const;
    // Makes the window and gives its title the record's style.
    MWinWindow* MakeWindow(MWinCollection* collection, const _ScreenTable* table, const _ScreenWindow& record);
    MWinButton* TypedMember(int member, _MWinButtonType kind) const;

    GameRegistry* m_game = nullptr;
    const _ScreenDef* m_def;
    MWinCollection** m_collection;
    MWinWindow** m_window;
    MWinButton** m_buttons;
};

// The pointers a generated class keeps, as a base listed before the builder
// so that they exist when the builder's constructor clears them.
template <int N> struct ScreenPointers
{
    MWinCollection* m_collection_p = nullptr;
    MWinWindow* m_window_p = nullptr;
    MWinButton* m_buttons_p[N] = {};
};
