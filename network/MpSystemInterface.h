#pragma once
// The lobby interface over the Network screen: the player and table lists,
// the status line and the request buttons. This one keeps its layout settings
// and its state but draws nothing yet.
#include "EngTypes.h"

class EngFont;
class MWin;
class MWinButton;
class MpSystem;
class NetworkControl;

#define MPSI_NAME_SIZE 32
#define MPSI_PICTURE_NAME_SIZE 128
#define MPSI_LAYOUTS 5

// The Network screen's buttons the interface works with.
enum _MpSystemInterfaceButton
{
    MPSI_BUTTON_PLAYERS,
    MPSI_BUTTON_GAMES,
    MPSI_BUTTON_CREATE_GAME,
    MPSI_BUTTON_JOIN_GAME,
    MPSI_BUTTON_GAME_INVITE,
    MPSI_BUTTON_GAME_START,
    MPSI_BUTTON_GAME_END,
    MPSI_BUTTON_GAME_PLAYERS,
    MPSI_BUTTON_STATUS,
    MPSI_BUTTON_INFO,
    MPSI_BUTTON_BACK,
    MPSI_BUTTONS
};

// The layout settings the lobby control writes.
struct _MpSystemInterfaceLayout
{
    MWinButton* buttons[MPSI_BUTTONS];
    char pictureName[MPSI_PICTURE_NAME_SIZE];
    char pictureFlag;
    char showNumOnline;
    float designWidth, designHeight;
    float brightAlpha;
    EngFont* font;
    MWin* mwin;
    float alphas[4];
    char dimming;
    float dimAlpha;
    void (*drawCB)(void* context);
    void* drawContext;
    float factors[MPSI_LAYOUTS][2];
    float thirdFactor[MPSI_LAYOUTS];
};

class MpSystemInterface
{
  public:
    MpSystemInterface(MpSystem* mpSystem, NetworkControl* networkControl, const char* name, char logFlag);
    ~MpSystemInterface();
    MpSystemInterface(const MpSystemInterface&) = delete;
    MpSystemInterface& operator=(const MpSystemInterface&) = delete;

    void Exit();
    void Tick();
    void Render();
    bool CreateGraphics(char flag, const char* pictureName);
    void DestroyGraphics();
    void UpdateRenderVariables();
    void UpdateButtons(char flag, char flag2);
    void SetBright(float bright, char fade);
    bool ProcessInput(int type, int value, int value2);
    bool IsRequestBoxShown();

    void RequestCreateGame();
    void RequestJoinGame();
    void RequestInvitePlayers();
    void RequestStartGame();
    void RequestEndGame();

    // The layout settings, their button block and the picture.
    _MpSystemInterfaceLayout* GetLayout() { return &layout; }
    void ClearButtons();
    void SetPicture(const char* name, char flag);
    void ClearInfoButton() { layout.buttons[MPSI_BUTTON_INFO] = nullptr; }

    MpSystem* GetMpSystem() const { return mpSystem; }
    bool HasGraphics() const { return graphicsCreated != 0; }
    float GetAlpha() const { return alpha; }

  private:
    MpSystem* mpSystem;
    NetworkControl* networkControl;
    char name[MPSI_NAME_SIZE];
    char logFlag;
    _MpSystemInterfaceLayout layout;
    char graphicsCreated;
    float alpha;
};
