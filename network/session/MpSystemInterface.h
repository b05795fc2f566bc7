#pragma once
// The lobby interface: what the player sees of, and does with, the lobby
// connection while the lobby client runs on the network thread. It draws a
// status box in the bottom-right corner over every screen (players online,
// status icon, a two-line message, the list of players who came and went, the
// request box with Accept and Reject, and a small menu), and it keeps the
// Network screen's tables, prompt, status line and game buttons in step with
// the lobby client.
//
// Everything here runs on the main thread. The interface never reads the
// lobby client's records while the network thread may change them: each Tick
// takes the raised requests and copies the players, the games list, the
// current table, the pending request and the client's state under the
// client's short locks into snapshots of its own, and the tables, cells and
// buttons read only those. Its own requests go back through the client's
// request calls, which take the same lock briefly.
//
// The code is split by subject: MpSystemInterface.cpp (requests, buttons,
// status line, message, list of texts, fades and input),
// MpSystemInterfaceDraw.cpp (layout and drawing of the status box),
// MpSystemInterfaceTables.cpp (the three tables of the Network screen).
#include <vector>

#include "EngMath.h"
#include "EngTypes.h"
#include "MpSystem.h"

class EngFont;
class EngTexture;
class MWin;
class MWinButton;
class MWinTabPanel;
class NetworkControl;

#define MPSI_NAME_SIZE 32
#define MPSI_COUNT_TEXT_SIZE 32
#define MPSI_LIST_TEXTS 10
#define MPSI_MESSAGE_SIZE 30
#define MPSI_LEVEL_TEXT_SIZE 16
#define MPSI_TEXTURE_NAME_SIZE 128
#define MPSI_MAX_INVITES 100
#define MPSI_STATUS_SECONDS 3.0f
#define MPSI_MESSAGE_SECONDS 4.0
#define MPSI_LIST_SHOWN_SECONDS 3.0
#define MPSI_LIST_NEXT_SECONDS 1.0
#define MPSI_DIM_AFTER_SECONDS 5.0
// Five other players of a table, each at most 10 characters and ", ".
#define MPSI_OTHER_PLAYERS_SIZE (5 * (10 + 2) + 1)

// The Network screen's controls the interface works with.
enum _MpSystemInterfaceControl
{
    MPSI_CONTROL_PLAYERS,
    MPSI_CONTROL_GAMES,
    MPSI_CONTROL_CREATE_GAME,
    MPSI_CONTROL_JOIN_GAME,
    MPSI_CONTROL_STATUS,
    MPSI_CONTROL_INFO,
    MPSI_CONTROL_BACK,
    MPSI_CONTROL_GAME_PLAYERS,
    MPSI_CONTROL_GAME_INVITE,
    MPSI_CONTROL_GAME_START,
    MPSI_CONTROL_GAME_END,
    MPSI_CONTROLS
};

// One line of the list of texts above the status box.
struct _MpSystemInterfaceListEntry
{
    char name[MPS_LIST_TEXT_NAME_SIZE];
    char country[MPS_COUNTRY_SIZE];
    char platform;
    EngUInt8 joined; // drawn green, else red
    EngUInt8 state;  // 0 appearing, 1 shown, 2 disappearing
    double deadline;
    float alpha;
    EngUInt8 removed;
    float width; // the drawn width of the name; 100 until measured
};

// A player as a row of the players table showed it.
struct _MpSystemInterfaceRowPlayer
{
    EngUInt16 userId;
    char name[MPS_USER_NAME_SIZE];
};

// What the lobby control supplies each time it lays the interface out.
struct _MpSystemInterfaceSettings
{
    EngUInt8 showPlayerCount;
    float designWidth, designHeight;
    EngFont* font;
    MWin* mwin;
    float textScaleX, textScaleY, textOffset;
    float textColour[4];
    float brightAlpha;
    EngUInt8 fadeEnabled;
    float dimAlpha;
    char textureName[MPSI_TEXTURE_NAME_SIZE];
    MWinButton* controls[MPSI_CONTROLS];
};

// The status box's geometry, in the 640 x 480 layout space.
struct _MpSystemInterfaceLayout
{
    float sx, sy; // text scale
    _Dimension box;
    float countX, countY;
    _Dimension icon;
    float rowHeight;
    float listWidth, listX, listTextRight;
    float flagX, flagYBase, flagW, flagH;
    float iconX, iconYBase, iconW, iconH;
    _Dimension requestBox;
    float requestTextX, requestTextY, lineSpacing;
    _Dimension accept, reject;
    float buttonTextY;
    _Dimension messageBox;
    float messageTextX, messageTextY;
    float menuX, menuTop, menuWidth, itemHeight;
};

// The platform icon for a platform letter; the program installs it (the icons
// live with the shell). Without it no icon is drawn.
typedef void (*MpSystemInterfacePlatformIconFn)(char letter, const _Dimension* area, float alpha);
void MpSystemInterfaceSetPlatformIconHook(MpSystemInterfacePlatformIconFn draw);

class MpSystemInterface
{
  public:
    MpSystemInterface(MpSystem* mpSystem, NetworkControl* networkControl, const char* name, char logLevel);
    ~MpSystemInterface();
    MpSystemInterface(const MpSystemInterface&) = delete;
    MpSystemInterface& operator=(const MpSystemInterface&) = delete;

    void Exit();
    void InitVars();
    void ResetVars();
    void Tick();
    void UpdateButtons(char requestListSoon, char refreshLists);
    bool ProcessInput(int type, int a, int b);
    void SetBright(char bright, char immediate);
    void SetStausButtonText(const char* text);
    void SetMessage(const char* line1, const char* line2);
    void TurnOffMessage();
    void AddListText(const char* name, const char* country, char platform, char joined);
    void CreateGameCB();
    void JoinGameCB();
    void InvitePlayersCB();
    void StartGameCB();
    void EndGameCB();
    bool IsRequestBoxShown();
    bool HasLobbyServicePlayer();
    void RemoveTabPanelCallbacks();

    // Layout and drawing.
    void UpdateRenderVariables();
    void Render();
    bool IsVisible();
    bool CreateGraphics(char forced, const char* fileName);
    void DestroyGraphics();

    // The three tables.
    void UpdatePlayersList();
    void UpdateLobbyGamesList();
    void UpdateLobbyGameDetails();
    void SetupTabPanel(MWinTabPanel* panel);
    const char* FillPlayersTabPanelCB(int row, int column);
    const char* FillLobbyGamesTabPanelCB(int row, int column);
    const char* FillLobbyGamePlayersTabPanelCB(int row, int column);
    const _ColourRGBA* GetPlayersEntryColourCB(int row, int column);
    const _ColourRGBA* GetLobbyGamePlayersEntryColourCB(int row, int column);
    void RenderPlayersRowIconsCB(MWinTabPanel* panel);

    // The lobby control's side: settings and controls, cleared together.
    _MpSystemInterfaceSettings* GetSettings() { return &settings; }
    void ClearControls();
    void ClearInfoControl() { settings.controls[MPSI_CONTROL_INFO] = nullptr; }
    void SetTextureName(const char* fileName);

    // Read by the lobby control and the tests.
    MpSystem* GetMpSystem() const { return mpSystem; }
    bool HasGraphics() const;
    float GetAlpha() const { return alpha; }
    char GetFadeState() const { return fadeState; }
    bool IsLayoutReady() const { return layoutReady != 0; }
    bool IsListReady() const { return listReady != 0; }
    bool IsMessageShowing() const { return messageShowing != 0; }
    const char* GetMessageLine(int line) const { return messageLines[line ? 1 : 0]; }
    int GetListCount() const { return listCount; }
    const _MpSystemInterfaceListEntry* GetListEntry(int index) const
    {
        return index >= 0 && index < listCount ? &list[index] : nullptr;
    }
    bool IsMenuOpen() const { return menuOpen != 0; }
    float GetStatusTimer() const { return statusTimer; }
    const char* GetCountText() const { return countText; }
    const _MpSystemInterfaceLayout& GetLayout() const { return layout; }
    const _MpSystemLobbyShown& GetShown() const { return shown; }
    const _MpSystemLobbyConnectionRequest& GetPendingRequest() const { return request; }

  private:
    void TakeSnapshot(_MpSystemInterfaceRequests* requests);
    void TickListTexts();
    void TickFades();
    bool ProcessMouseMove(float x, float y);
    bool ProcessMouseButton(int button, char pressed);
    bool RequestBoxShownNow() const;
    bool MouseIn(const _Dimension& area) const;
    int MenuItemUnderMouse() const;
    void RequestRender();
    void Note(const char* what) const;
    void SetActive(int control, bool active);
    void SetPrompt(const char* text);
    bool AllConnected() const;
    // The tables.
    bool TableReady(int control, const char* caller);
    const _MpSystemPlayerList* FindPlayer(EngUInt16 tableId, EngUInt16 userId) const;
    bool IsLocal(EngUInt16 tableId, EngUInt16 userId) const;
    const char* ShortName(const char* name, char* out, int size) const;
    // Drawing.
    void RenderNormalStatusBoxBackTex();
    void DrawStatusBoxInNineParts();
    void DrawButtonBoxInNineParts(char highlighted);
    void RenderListTexts(char iconsPass);
    void DrawPlatformIcon(char letter, const _Dimension* area, float alpha);
    void PlaceTexture(const _Dimension& area, float r, float g, float b, float a);
    bool ThrottledNSTP(double* last, const char* caller);

    MpSystem* mpSystem;
    NetworkControl* networkControl;
    char name[MPSI_NAME_SIZE];
    char logLevel;
    EngUInt8 listReady;
    char countText[MPSI_COUNT_TEXT_SIZE];
    float statusTimer;
    _MpSystemInterfaceListEntry list[MPSI_LIST_TEXTS];
    int listCount;
    EngUInt8 menuOpen;
    EngUInt8 menuPress;
    EngUInt8 menuHover[3];
    EngUInt8 acceptHover, rejectHover, requestBoxHover;
    EngUInt8 messageShowing;
    double messageTime;
    char messageLines[2][MPSI_MESSAGE_SIZE];
    EngUInt8 layoutReady;
    _MpSystemInterfaceLayout layout;
    signed char fadeState;
    float alpha;
    double dimAt;
    float mouseX, mouseY;
    EngUInt8 countCacheShow;
    int countCachePlayers;
    char levelText[MPSI_LEVEL_TEXT_SIZE];
    _MpSystemInterfaceSettings settings;

    // The interface texture.
    EngTexture* texture;
    // The snapshots of the lobby client's records (see the file's head).
    _MpSystemLobbyShown shown;
    _MpSystemPlayerList players[MPS_MAX_PLAYERS];
    int numPlayers;
    std::vector<_MpSystemLobbyGame> games;
    _MpSystemLobbyGame currentGame;
    _MpSystemLobbyConnectionRequest request;
    // The players table's rows as last filled, for its selection.
    std::vector<_MpSystemInterfaceRowPlayer> playersShown;
    // The Host and Other Players cells.
    char otherPlayers[MPSI_OTHER_PLAYERS_SIZE];
    float throbPhase;
    double lastStatusBoxNSTP, lastMessageBoxNSTP;
};
