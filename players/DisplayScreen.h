#pragma once
// The display page of the options: the pegs' material, how tidy the cards
// lie, the game time and clock, the menu button, the overlay's transparency,
// the key hints and the battery indicator. Every row is bound to its field
// of the player's options; the page applies what shows at once.
#include "ScreenLayouts.h"

class DisplayCollectionController : private ScreenPointers<31>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_PEGS_TYPE_TEXT,
        M_PEGS_TYPE,
        M_HAND_ALIGN_TEXT,
        M_HAND_ALIGN,
        M_PLAY_ALIGN_TEXT,
        M_PLAY_ALIGN,
        M_SHOW_TIME_TEXT,
        M_SHOW_TIME,
        M_TIME_FORMAT_TEXT,
        M_TIME_FORMAT,
        M_SHOW_CLOCK_TEXT,
        M_SHOW_CLOCK,
        M_HIDE_MENU_TEXT,
        M_HIDE_MENU,
        M_SCORES_TIME_BLEND_TEXT,
        M_SCORES_TIME_BLEND,
        M_SHOW_KEYS_TEXT,
        M_SHOW_KEYS,
        M_SHOW_BATTERY_TEXT,
        M_SHOW_BATTERY,
        M_BATTERY_POS_TEXT,
        M_BATTERY_POS,
        M_FLASH_BATTERY_TEXT,
        M_FLASH_BATTERY,
        M_BATTERY_TRANS_TEXT,
        M_BATTERY_TRANS,
        M_SHOW_PICS,
        M_SHOW_PICS_TEXT,
        M_OWN_PIC_POS,
        M_OWN_PIC_TEXT,
        M_NUM
    };
    explicit DisplayCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
};

class DisplayCC : public DisplayCollectionController
{
  public:
    explicit DisplayCC(MWinScreens* screens) : DisplayCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // Places the battery indicator by the options and resets the battery's
    // poll; warns once a run about slow battery polling when the player turns
    // the indicator on from "Never" (info: the list's click, or null).
    void ApplyBatteryOptions(_MWinButtonCallbackInfo* info, bool after_load);
    // The battery option when the page was first shown in this run; -1 before.
    signed char GetRememberedShowBattery() const { return m_show_battery; }

  private:
    void ShowTimeChanged();

    signed char m_show_battery = -1;
};

// Test support: the warning not shown yet in this run.
void DisplayResetBatteryWarningForTests();
