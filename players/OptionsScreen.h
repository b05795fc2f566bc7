#pragma once
// The options screen: one window whose `Type` choice names a page of options;
// the page's rows are added to the same window below it and handled by the
// page's own controller, which this screen drives as a sub-controller.
#include "ScreenLayouts.h"

class GameRegistry;

#define OPTIONS_SCREEN_ID ENG_FOURCC('O', 'P', 'T', 'N')

// The page kinds, whatever their number on the device.
enum OptionsPageKind
{
    OPTIONS_PAGE_MAIN,
    OPTIONS_PAGE_DISPLAY,
    OPTIONS_PAGE_SOUNDS,
    OPTIONS_PAGE_DECKS,
    OPTIONS_PAGE_BOARDS,
    OPTIONS_PAGE_STARTUP,
    OPTIONS_PAGE_CAMERAS,
    OPTIONS_PAGE_LIGHTS,
    OPTIONS_PAGE_KEYS,
    OPTIONS_PAGE_SYSTEM,
    OPTIONS_PAGE_NETWORK,
    OPTIONS_NUM_PAGE_KINDS
};

// The display settings' window position and their saved windowed and
// full-screen sizes, as the display system page reads them.
struct _OptionsDisplaySizes
{
    int window_x, window_y;
    int window_width, window_height, window_bits;
    int full_width, full_height, full_bits;
};

// What the options screen needs of the program's screen registry, which
// implements it: the page controllers held by the registry and its groups,
// the pages' leaving work and the ways out of the screen.
class OptionsHost
{
  public:
    // Null where the group is missing (the screen cannot go on without them).
    virtual const char* MissingOptionsGroup() = 0;
    // The controller of a page kind; null for a kind without one.
    virtual ScreenLayoutController* GetOptionsPageCC(int kind) = 0;
    // The leaving work of the Main, Decks and Boards pages.
    virtual void OptionsPageBack(int kind) = 0;
    // The board set editor shows its rows inside the Boards page.
    virtual bool IsBoardEditorShown() = 0;
    virtual void ForgetBoardEditor() = 0;
    virtual void CloseBoardEditor() = 0;
    // Takes the display settings from the current ones and rewrites their file.
    virtual void SaveDisplaySettings() = 0;
    // Rewrites the display settings file as the record stands.
    virtual void WriteDisplaySettings() = 0;
    // The display settings' switch that opens the start-up window at every
    // start, and their sound switch (the program's sound is off without it).
    virtual unsigned char* StartupWindowSetting() = 0;
    virtual bool IsSoundSwitchedOn() = 0;
    // The display settings' position and saved sizes; false without them.
    virtual bool GetDisplaySizes(_OptionsDisplaySizes*) { return false; }
    // Back to the table (the screens close).
    virtual void DoneWithScreen() = 0;
    // The main menu comes back from the options.
    virtual void SetMainReturning() = 0;

  protected:
    virtual ~OptionsHost() = default;
};

class OptionsCollectionController : private ScreenPointers<2>, public ScreenLayoutController
{
  public:
    enum
    {
        M_TYPE_BG,
        M_TYPE,
        M_NUM
    };
    explicit OptionsCollectionController(MWinScreens* screens);

    MWinButton* TypeBg() const { return GetButton(M_TYPE_BG); }
    MWinButton* Type() const { return GetButton(M_TYPE); }
};

class OptionsCC : public OptionsCollectionController
{
  public:
    explicit OptionsCC(MWinScreens* screens);

    void StartingCB(void* parameter) override;
    void TickCB() override;
    void RenderCB(_MWinRenderStage stage) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void SetupMenuTypes();
    void TypeCB(_MWinButtonCallbackInfo* info);
    void BackCB(char leave);
    void MoveButtons(MWinButton* bg);

    bool IsMenuType(signed char type);
    bool IsDecksMenuType();
    bool IsBoardsMenuType();
    bool IsCamerasMenuType();
    bool IsLightsMenuType();
    bool IsNetworkMenuType();
    const char* GetTypeHeading(int type, MWinButton* button);
    // The page number of a kind on this device; -1 when it has none.
    signed char GetMenuType(int kind) const { return kind >= 0 && kind < OPTIONS_NUM_PAGE_KINDS ? m_types[kind] : -1; }
    int GetNumMenuTypes() const { return m_num_types; }

  private:
    // The registry as the screen's host; fatal when the screens are not the program's.
    OptionsHost* Host();
    // The kind of the page shown; -1 when none matches.
    int CurrentKind();
    EngUInt8* Page();

    OptionsHost* m_host = nullptr;
    char m_bg_id[32] = {};
    signed char m_types[OPTIONS_NUM_PAGE_KINDS];
    int m_num_types = 0;
    EngUInt8 m_page_without_player = 0;
};

// Every page controller calls it at the end of its StartingCB with its `Bg`.
void OptionsControlMoveButtons(GameRegistry* game, MWinButton* bg);
const char* OptionsControlGetTypeHeadingCB(int index, MWinButton* button, void* user);
