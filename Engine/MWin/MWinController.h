#pragma once
// The base of every screen controller: builds its screen's collection and
// receives the clicks of the windows it controls.
#include "EngTypes.h"

class MWin;
class MWinButton;
class MWinCollection;
struct _MWinButtonCallbackInfo;

class MWinCollectionController
{
public:
    MWinCollectionController() {}
    virtual ~MWinCollectionController() {}

    virtual MWinCollection* CreateCollection(MWin* mwin) { (void)mwin; return nullptr; }
    virtual void ResetButtonPointers() {}
    virtual char StartingCB(int parameter) { (void)parameter; return 1; }
    virtual char TickCB() { return 0; }
    virtual void RenderCB() {}
    virtual char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info)
    {
        (void)button;
        (void)info;
        return 0;
    }
};
