#pragma once
// The network options page: the local port, closing the router's ports on
// exit, what the lobby's indicator box shows and which network sounds play.
// It is the screen 'mpOL' of its own and also the options screen's Network
// page, whose window then receives these rows. The page keeps no state: each
// refresh reads the player's options again and each change is written there
// at once.
#include "ScreenLayouts.h"

class MpOptionsCollectionController : private ScreenPointers<26>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_AUTO_LOGIN_TEXT,
        M_AUTO_LOGIN,
        M_PORT_TEXT,
        M_PORT,
        M_PORTS_CLOSE_TEXT,
        M_PORTS_CLOSE,
        M_PORTS_CLOSE_INFO,
        M_PORTS_TEXT1,
        M_PORTS_TEXT2,
        M_SHOW_ONLINE_TEXT,
        M_SHOW_ONLINE,
        M_SHOW_OFFLINE_TEXT,
        M_SHOW_OFFLINE,
        M_SHOW_NUM_ONLINE_TEXT,
        M_SHOW_NUM_ONLINE,
        M_SOUNDS_TEXT,
        M_SOUNDS,
        M_CHAT_SOUNDS_TEXT,
        M_CHAT_SOUNDS,
        M_PORT_INFO,
        M_AUTO_LOGIN_INFO,
        M_DIV1,
        M_DIV2,
        M_DIV3,
        M_SHOW_INFO,
        M_NUM
    };
    explicit MpOptionsCollectionController(MWinScreens* screens);

    // A screen of its own: the titled window "Network Options" with "Back".
    char CreateCollection(MWin* mwin) override;

    MWinButton* Bg() const { return GetButton(M_BG); }
};

class MpOptionsCC : public MpOptionsCollectionController
{
  public:
    explicit MpOptionsCC(MWinScreens* screens) : MpOptionsCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // Fills the page from the player's options while the page is shown; the
    // lobby control asks quietly every frame.
    void UpdateButtons(char quiet);
    // Takes a typed port (fromEdit) and shows the port with its pair.
    void PortChanged(char fromEdit);
    void DoneCB();

    // The ports the game may use: the pair must stay within 1024-65535, and
    // 2994-2995 would overlap the ports the lobby keeps for itself.
    static int ClampPort(int port);
};
