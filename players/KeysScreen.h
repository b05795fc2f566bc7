/*
 * Splits the page into a layout class, which ties the enum to the rows on screen, and a class on
 * top of it that answers the start, tick and button callbacks.
 */
#pragma once
// The keys page of the options: a fixed list of the shortcuts that work
// while playing. It edits nothing; K leaves it.
#include "ScreenLayouts.h"

// ScreenPointers has to stay the first base: bases are built in the order written, and the layout
// controller's constructor is given its members. Its 39 must match M_NUM.
class KeysCollectionController : private ScreenPointers<39>, public ScreenLayoutController
{
  public:
    // GetButton takes these values, and the row table names its rows by them. M_NUM stays last so
    // that it equals the count.
    enum
    {
        M_BG,
        M_NOTE,
        M_TEXT_BG,
        M_MAIN_OPTIONS,
        M_CAMERAS2,
        M_BOARDS2,
        M_EDIT_BOARD,
        M_EDIT_DECK,
        M_MAIN_MENU,
        M_MAIN_OPTIONS_KEY,
        M_CAMERAS2_KEY,
        M_BOARDS2_KEY,
        M_EDIT_BOARD_KEY,
        M_EDIT_DECK_KEY,
        M_MAIN_MENU_KEY,
        M_SELECT_CARDS_TEXT,
        M_SELECT_STARTER_CARD_TEXT,
        M_COUNT1,
        M_SELECT_CARDS_KEY,
        M_SELECT_STARTER_CARD_KEY,
        M_COUNT1_KEY,
        M_COUNT2,
        M_COUNT2_KEY,
        M_COUNT3,
        M_COUNT3_KEY,
        M_COUNT4,
        M_COUNT4_KEY,
        M_COUNT5,
        M_COUNT5_KEY,
        M_COUNT_DONE,
        M_COUNT_DONE_KEY,
        M_SELECT_CUT_TEXT,
        M_CUT_TEXT,
        M_SELECT_CUT_KEYS,
        M_CUT_KEY,
        M_CHAT,
        M_CHAT_KEY,
        M_TOGGLE_FULLSCREEN,
        M_TOGGLE_FULLSCREEN_KEY,
        M_NUM
    };
    explicit KeysCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
};

class KeysCC : public KeysCollectionController
{
  public:
    explicit KeysCC(MWinScreens* screens) : KeysCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
};
