#pragma once
// The table's places, designed as the buttons of a screen that is never
// shown: collection "Layouts", one table per screen layout. Game builds it,
// reads each template's rectangle into its layout values and removes it.
// Its collection, window and button pointers are class-wide.
#include "ScreenLayouts.h"

enum LayoutsMember
{
    LAYOUTS_HAND1,
    LAYOUTS_HAND2,
    LAYOUTS_CRIB1,
    LAYOUTS_CRIB2,
    LAYOUTS_DECK1,
    LAYOUTS_DECK2,
    LAYOUTS_RUN,
    LAYOUTS_SPACE,
    LAYOUTS_COUNTSPACE1,
    LAYOUTS_COUNTSPACE2,
    LAYOUTS_COUNTBACK1,
    LAYOUTS_COUNTBACK2,
    LAYOUTS_COUNT1A,
    LAYOUTS_COUNT1B,
    LAYOUTS_COUNT1C,
    LAYOUTS_COUNT1D,
    LAYOUTS_COUNT1E,
    LAYOUTS_COUNT1F,
    LAYOUTS_COUNT1G,
    LAYOUTS_COUNT2A,
    LAYOUTS_COUNT2B,
    LAYOUTS_COUNT2C,
    LAYOUTS_COUNT2D,
    LAYOUTS_COUNT2E,
    LAYOUTS_COUNT2F,
    LAYOUTS_COUNT2G,
    LAYOUTS_COUNTMUGGINS,
    LAYOUTS_TEXT1,
    LAYOUTS_TEXT2,
    LAYOUTS_NUM_MEMBERS
};

class LayoutsCollectionController : public ScreenLayoutController
{
  public:
    // Attached to the screens when given.
    explicit LayoutsCollectionController(MWinScreens* screens);

    static MWinButton* GetTemplate(int member);
    static const _ScreenDef* GetDef();

  private:
    static MWinCollection* s_collection;
    static MWinWindow* s_window;
    static MWinButton* s_buttons[LAYOUTS_NUM_MEMBERS];
};
