#pragma once
// The choice of how to play online (screen 'mpSL'): a competitive game, a
// casual one, or a private game in a room whose name every player agrees
// on. Each choice replaces the program's network game by a new one of that
// type, which then goes to the lobby.
#include "EngTypes.h"
#include "ScreenLayouts.h"

#define MP_SELECT_SCREEN_ID ENG_FOURCC('m', 'p', 'S', 'L')
#define MP_SELECT_ROOM_NAME_SIZE 64

enum MpSelectMember
{
    MPSELECT_COMPETITIVE,
    MPSELECT_PRIVATE,
    MPSELECT_CASUAL,
    MPSELECT_CUSTOM,
    MPSELECT_COMPETITIVE_INFO,
    MPSELECT_PRIVATE_INFO,
    MPSELECT_CASUAL_INFO,
    MPSELECT_NUM_MEMBERS
};

class MpSelectCollectionController : public ScreenPointers<MPSELECT_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    MpSelectCollectionController();
    static const _ScreenDef* GetDef();
    char CreateCollection(MWin* mwin) override;
};

class MpSelectCC : public MpSelectCollectionController
{
  public:
    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void CompetitiveCB();
    void CasualCB();
    // Without a name the player is asked for one.
    void PrivateCB(const char* roomName);
    void DoCompetitiveCB(char go);
    void DoCasualCB(char go);
    void DoPrivateCB(const char* roomName);
    // The room-name popup's answer (1 OK): the name is checked before it is used.
    void RoomNameEnteredCB(char result);
    char CheckNetworkAccount();
    void CompetitiveInfoCB();
    void CasualInfoCB();
    void PrivateInfoCB();

    char* GetRoomName() { return m_room_name; }

  private:
    MWin* Mwin();
    void ReplaceNetworkGame(char gameType, const char* roomName);

    char m_room_name[MP_SELECT_ROOM_NAME_SIZE] = "";
};
