#pragma once
// The screens of network play and their group: the network options page
// ('mpOL'), the choice of game type ('mpSL'), the lobby ('mpNW') and the two
// direct-connection screens ('mpDS', 'mpDC'). The program's screen registry
// makes the group, has it register its screens, and deletes it.
#include "EngTypes.h"
#include "MpOptionsScreen.h"
#include "MpSelect.h"
#include "NetworkScreen.h"
#include "ScreenLayouts.h"

class GameRegistry;

#define MP_SCREEN_OPTIONS ENG_FOURCC('m', 'p', 'O', 'L')
#define MP_SCREEN_SELECT MP_SELECT_SCREEN_ID
#define MP_SCREEN_NETWORK ENG_FOURCC('m', 'p', 'N', 'W')
#define MP_SCREEN_DIRECT_SERVER ENG_FOURCC('m', 'p', 'D', 'S')
#define MP_SCREEN_DIRECT_CLIENT ENG_FOURCC('m', 'p', 'D', 'C')

#include "DirectServerScreen.h"
#include "DirectClientScreen.h"

class MpScreens
{
  public:
    explicit MpScreens(MWinScreens* screens);
    ~MpScreens();
    MpScreens(const MpScreens&) = delete;
    MpScreens& operator=(const MpScreens&) = delete;

    // Every screen is registered even after a failure; true when all were.
    char AddAllToScreens();
    // The screens' collections are gone.
    void ClearPointers();

    MpOptionsCC* GetMpOptionsCC();
    MpSelectCC* GetMpSelectCC() { return m_select; }
    NetworkCC* GetNetworkCC() { return m_network; }
    DirectServerCC* GetDirectServerCC() { return m_direct_server; }
    DirectClientCC* GetDirectClientCC() { return m_direct_client; }

  private:
    MWinScreens* m_screens;
    MpOptionsCC* m_options;
    MpSelectCC* m_select;
    NetworkCC* m_network;
    DirectServerCC* m_direct_server;
    DirectClientCC* m_direct_client;
};

// Whether the lobby may log in now: not while the player is choosing a
// game type or a direct connection, nor over a popup outside the lobby.
char MpScreensCanUserLoginNow(GameRegistry* game);
