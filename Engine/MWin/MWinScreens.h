#pragma once
// Screen navigation. Every screen is one collection of the desktop, built and
// driven by its controller; screens are registered under four-character IDs
// (first character in the most significant byte, 0 = no screen). The registry
// (EngScreens) keeps the current screen and a back link per screen and calls
// the controllers in a fixed order; MWinScreens is what the program talks to:
// it wraps the registry and fades the screen out and in around every change.
#include "EngList.h"
#include "EngTypes.h"
#include "MWinController.h"

class MWin;

struct _EngScreen
{
    EngUInt32 id;
    MWinCollectionController* controller; // not owned
    EngUInt32 back_id;                    // where GoBack returns to
    EngUInt32 from_id;                    // the screen it was last entered from
    EngInt32 reserved_a;
    EngInt32 reserved_b;
};

typedef void (*EngScreensChangingCB)(MWin* mwin, void* user);

class EngScreens
{
  public:
    EngScreens(MWin* mwin, void* user);
    ~EngScreens();

    char Add(EngUInt32 id, MWinCollectionController* controller);
    _EngScreen* GetScreenFromID(EngUInt32 id, int* index_out);
    char SetCurrentScreenID(EngUInt32 id);
    void StartCurrent(void* parameter);
    void Goto(EngUInt32 id, void* parameter);
    void GoBack();
    void ReloadCurrent();
    void TurnOn(char start_root);
    void TurnOff(char stop_root);
    char Tick();
    void Render(_MWinRenderStage stage);
    void LeaveCurrent();
    void RemoveScreen(int index);
    void RemoveAllScreens();
    EngUInt32 GetCurrentScreenID() const { return m_current_id; }
    EngUInt32 GetPreviousScreenID();
    char IsOn() const { return m_on; }
    void SetPreChangingCallback(EngScreensChangingCB callback) { m_pre_changing = callback; }
    void SetPostChangingCallback(EngScreensChangingCB callback) { m_post_changing = callback; }
    int GetNumScreens() const { return m_list.GetNumEntries(); }

    static void ResetScreen(_EngScreen* screen);

  private:
    _EngScreen* CurrentEntry();
    void CallPreChanging();
    void CallPostChanging();

    MWin* m_mwin;
    void* m_user;
    EngIndexedList m_list;
    char m_on = 0;
    EngUInt32 m_current_id = 0;
    EngInt32 m_current_index = -1;
    EngScreensChangingCB m_pre_changing = nullptr;
    EngScreensChangingCB m_post_changing = nullptr;
    EngInt8 m_root_started = -1; // -1 unset, 0 root was already on, 1 this registry started it
};

class MWinScreens
{
  public:
    MWinScreens(MWin* mwin, char fade);
    virtual ~MWinScreens();

    // What the application's screen group overrides.
    virtual char CreateScreens() { return 1; }
    virtual void PreStartScreenCB() {}
    virtual void ReservedCB(void* unused) { (void)unused; }
    virtual void PreChangingScreenCB() {}
    virtual void PostChangingScreenCB(EngUInt32 screen) { (void)screen; }
    virtual void ScreensEndedCB() {}

    char SetupAllScreens();
    char AddScreen(EngUInt32 id, MWinCollectionController* controller);
    void StartScreen(EngUInt32 id, char start_root);
    void GotoScreen(EngUInt32 id, void* parameter);
    void GoBack();
    void ReloadCurrentScreen();
    void End(char stop_root);
    char SetCurrentScreen(EngUInt32 id);
    EngUInt32 GetCurrentScreen();
    EngUInt32 GetPreviousScreen();
    char IsOn();
    char Tick();
    void Render(_MWinRenderStage stage);
    void RemoveAllScreens();
    MWin* GetMWin() const { return m_mwinp; }
    EngScreens* GetRegistry() const { return m_screens; }
    void SetFade(char fade) { m_fade = fade; }

    // Called through the registry's callbacks.
    void PreChangingCB();
    void PostChangingCB();

    // Test support: every frame a fade draws is reported with its dim level.
    typedef void (*FadeFrameSink)(float level, void* context);
    static void SetFadeFrameSinkForTests(FadeFrameSink sink, void* context);

  protected:
    void Fade(char direction);

    EngScreens* m_screens = nullptr;
    char m_fade;
    MWin* m_mwinp;

  private:
    void DrawFadeFrame(float level);
};

void MWinScreens_PreChangingCB(MWin* mwin, void* user);
void MWinScreens_PostChangingCB(MWin* mwin, void* user);
