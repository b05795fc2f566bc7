#pragma once
// The base of every screen controller. A screen's controller builds the
// screen's collection each time the screen starts, fills it, gets every frame's
// tick and the three render calls while the screen is current, and receives
// the clicks of the windows it controls.
#include "EngTypes.h"

class MWin;
class MWinHost;
class MWinButton;
class MWinCollection;
class MWinScreens;
struct _MWinButtonCallbackInfo;

// When a render call comes: before the collections are drawn, between the
// collections and the popups, after the popups.
enum _MWinRenderStage : EngInt32
{
    MWIN_RENDER_BEFORE_COLLECTIONS = 0,
    MWIN_RENDER_BEFORE_POPUPS = 1,
    MWIN_RENDER_AFTER_POPUPS = 2,
};

class MWinCollectionController
{
  public:
    MWinCollectionController() {}
    virtual ~MWinCollectionController() {}

    // Builds the screen: its collection on the root's desktop, the windows and
    // buttons for the root's current layout. 1 on success.
    virtual char CreateCollection(MWin* mwin) = 0;
    // Forgets the collection, window and button pointers (the screen is left).
    virtual void ClearPointers() = 0;
    // Right after CreateCollection, with the GotoScreen parameter (or null).
    virtual void StartingCB(void* parameter) = 0;
    virtual void TickCB() = 0;
    virtual void RenderCB(_MWinRenderStage stage) = 0;
    // A button of a controlled window was clicked; 1 when handled.
    virtual char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) = 0;

    // Stores the screen group, its root and the root's host (may be null).
    virtual void SetScreens(MWinScreens* screens);
    MWinScreens* GetScreens() const { return m_screens; }
    MWin* GetMWin() const { return m_mwinp; }
    MWinHost* GetHost() const { return m_host; }
    char HasScreens() const { return m_screens != nullptr; }

  protected:
    MWinScreens* m_screens = nullptr;
    MWin* m_mwinp = nullptr;
    MWinHost* m_host = nullptr;
};
