#pragma once
// The main page of the options: the double/triple run buttons, how long the
// muggins button shows, the game, animation and counting speeds, and the
// card and game sounds with their volumes. Every row is bound to its field
// of the player's options; the sound choices take effect when the page is left.
#include "ScreenLayouts.h"

class GameRegistry;

class GeneralCollectionController : private ScreenPointers<26>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_ROTATION_TEXT,
        M_ROTATION,
        M_DTR_TEXT,
        M_DTR,
        M_DTR_INFO,
        M_MUGGINS_TIME_TEXT,
        M_MUGGINS_TIME,
        M_MUGGINS_TIME_INFO,
        M_GAME_SPEED_TEXT,
        M_GAME_SPEED,
        M_ANIM_SPEED_TEXT,
        M_ANIM_SPEED,
        M_COUNT_SPEED_TEXT,
        M_COUNT_SPEED,
        M_CARD_SOUNDS_TEXT,
        M_CARD_SOUNDS,
        M_CARD_SOUNDS_VOL_TEXT,
        M_CARD_SOUNDS_VOL,
        M_GAME_SOUNDS_TEXT,
        M_GAME_SOUNDS,
        M_GAME_SOUNDS_VOL_TEXT,
        M_GAME_SOUNDS_VOL,
        M_HYBRID_MODE_TEXT,
        M_HYBRID_MODE,
        M_HYBRID_MODE_INFO,
        M_NUM
    };
    explicit GeneralCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
};

class GeneralCC : public GeneralCollectionController
{
  public:
    explicit GeneralCC(MWinScreens* screens) : GeneralCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    // The card sounds by the player's choice and the volumes; with leave set
    // the screen is left too.
    void BackCB(char leave);
};

// Gives the card engine the player's animation speed.
void GeneralControlUpdateAnimSpeed(GameRegistry* game);
