#pragma once
// Option pages whose rows come later: each is a generated class of one
// background row `Bg`, so that the options screen can show the page (as "No
// Options Available") and switch past it meanwhile.
#include "ScreenLayouts.h"

class OptionsStandInPage : private ScreenPointers<1>, public ScreenLayoutController
{
  public:
    OptionsStandInPage(const _ScreenDef* def, MWinScreens* screens);
    // Shown inside the options screen: lays the page out under its choice.
    void StartingCB(void* parameter) override;
    MWinButton* Bg() const { return GetButton(0); }
};

// A page's definition: collection `name`, window "MainWin", the row `Bg`.
const _ScreenDef* OptionsStandInDef(int index);

#define OPTIONS_STAND_IN_PAGE(Name, index)                                                                          \
    class Name##CollectionController : public OptionsStandInPage                                                     \
    {                                                                                                                \
      public:                                                                                                        \
        explicit Name##CollectionController(MWinScreens* screens)                                                    \
            : OptionsStandInPage(OptionsStandInDef(index), screens)                                                  \
        {                                                                                                            \
        }                                                                                                            \
    };                                                                                                               \
    class Name##CC : public Name##CollectionController                                                               \
    {                                                                                                                \
      public:                                                                                                        \
        explicit Name##CC(MWinScreens* screens) : Name##CollectionController(screens) {}                             \
    }

// The stand-in definitions of the pages that other parts of the program own.
#define OPTIONS_STAND_IN_DECKS 0
#define OPTIONS_STAND_IN_MP_OPTIONS 1
