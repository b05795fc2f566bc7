#pragma once
// The desktop holds the collections (one per screen, plus the popup) and
// routes input to the active one; a collection holds one screen's windows,
// one list per screen layout.
#include "EngMath.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "MWinTextures.h"

class MWin;
class MWinCollection;
class MWinWindow;
class MWinButton;
struct _MWinWindowCreateInfo;

class MWinDesktop
{
  public:
    explicit MWinDesktop(MWin* mwin);
    ~MWinDesktop();

    MWinCollection* AddCollection(const char* id);
    char RemoveCollection(const char* id);
    void RemoveAllCollections();
    MWinCollection* GetCollectionFromID(const char* id, char log);
    char HasCollection(const char* id);
    MWinCollection* GetFirstCollection() const { return m_first; }
    MWinCollection* GetLastCollection() const;
    MWinCollection* GetActiveCollection();
    MWinWindow* GetActiveWindow();
    MWinButton* GetActiveButton();
    void UpdateActiveCollection();
    char PickCollectionUnderMouse();
    char Tick();
    void Render();
    char RenderPopupCollection();
    char CreateGraphics();
    void DestroyGraphics();
    void Destroy();
    char IsAlive() const { return m_alive; }
    void SetDim(char dim, float level = 0.5f)
    {
        m_dim = dim;
        m_dim_level = level;
    }
    char IsDimmed() const { return m_dim; }

    char HandleMouseMove();
    char HandleButtonPressed(char button, char pressed, char extra);
    char HandleDoubleClick(char button);
    char HandleMouseWheel(int count);
    char HandleKeyDown(int key);
    char HandleKeyDownChar(int ch);
    char HandleKeyUp(int key);

  private:
    MWinButton* CapturingList();
    bool IsInList(MWinCollection* collection) const;
    void DeleteCollection(MWinCollection* collection);
    // Offers an event to every active collection in list order, stopping when
    // a handler changed the screen. Returns whether any took it.
    template <typename Handler> char OfferToCollections(Handler handler, bool return_last);

    char m_alive = 1;
    MWin* m_mwin;
    MWinCollection* m_first = nullptr;
    char m_dim = 0;
    float m_dim_level = 0.5f;
};

class MWinCollection
{
  public:
    MWinCollection(MWin* mwin, const char* id, MWinDesktop* desktop);
    ~MWinCollection();

    void Activate();
    void Deactivate();
    char IsActive() const { return m_active; }
    char IsCreated() const { return m_created; }
    void SetScreenLayout(int layout);
    int GetScreenLayout() const;
    MWinWindow* AddWindow(const char* id, _MWinWindowCreateInfo* info);
    void RemoveAllWindows();
    MWinWindow* GetWindowFromID(const char* id, char log);
    MWinButton* GetButtonFromIDs(const char* window_id, const char* button_id, char log);
    int GetNumWindows();
    MWinWindow* GetNthWindow(int n);
    MWinWindow* GetActiveWindow();
    MWinWindow* GetFirstWindow() const;
    void WindowsChanged();
    char ActivateWindowUnderMouse();
    char Tick();
    void Render();
    char CreateBgTexture();
    char CreateGraphics();
    void DestroyGraphics();
    void Destroy();
    void SetBackground(const char* file, char flag_1, char flag_2);
    void SetDimBehindModal(char dim) { m_dim_behind_modal = dim; }
    // Darkens everything drawn before the collection (0 leaves it as it is).
    void SetDimBeneath(float level) { m_dim_beneath = level; }
    char HasModalWindow() const { return m_has_modal; }
    void SetEscapeWindow(MWinWindow* window) { m_escape_window = window; }
    MWinWindow* GetEscapeWindow() const { return m_escape_window; }
    char FollowsLayoutScale() const { return m_follow_layout_scale; }
    const char* GetID() const { return m_id; }
    // Renames the collection (a screen that builds it under one name and runs it under another).
    bool SetID(const char* id);
    MWinCollection* GetNext() const { return m_next; }
    MWinCollection* GetPrevious() const { return m_previous; }
    MWinDesktop* GetDesktop() const { return m_desktop; }
    MWin* GetMWin() const { return m_mwin; }
    // Counts the collections made: no two made in one run share it, even
    // where one takes the place (and the memory) of another.
    EngUInt32 GetSerial() const { return m_serial; }

    char HandleMouseMove();
    char HandleButtonPressed(char button, char pressed, char extra);
    char HandleDoubleClick(char button);
    char HandleMouseWheel(int count);
    char HandleKeyDown(int key);
    char HandleKeyDownChar(int ch);
    char HandleKeyUp(int key);

  private:
    friend class MWinDesktop;
    int CheckedLayout(const char* caller, bool replace);
    MWinWindow*& ListHead();
    bool MayTakeInput(MWinWindow* window) const;
    void ReleaseButtonsOf(MWinWindow* window);
    char DoMouseMove(bool activate_under_mouse);

    char m_active = 0;
    char m_bg_file[256];
    char m_bg_flag_1 = 0, m_bg_flag_2 = 0;
    EngTexture m_background;
    char m_created = 0;
    EngInt32 m_layout = 0;
    char m_layout_set = 0;
    char m_has_modal = 0;
    char m_dim_behind_modal = 0;
    float m_dim_beneath = 0;
    MWin* m_mwin;
    MWinDesktop* m_desktop;
    char m_id[MWIN_ID_SIZE];
    MWinWindow* m_windows[5];
    MWinCollection* m_next = nullptr;
    MWinCollection* m_previous = nullptr;
    char m_follow_layout_scale = 1;
    MWinWindow* m_escape_window = nullptr;
    EngUInt32 m_serial;
};
