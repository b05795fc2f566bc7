#pragma once
// The way from the card, game, player and network objects to the others that
// the program holds. The application's Game implements it; the floors below
// the application see only this, so they never depend on how the program is
// put together. A getter ends the program when an object that must exist is
// missing, unless it is asked quietly.
#include "EngTypes.h"

class Account;
class Cameras;
class Cards;
class Challenges;
class CribCards;
class Cribbage;
class EngFont;
class GameMenu;
class GameMisc;
class GameTime;
class GenClass;
class LoadCards;
class MWin;
class Mp;
class NetworkControl;
class NetworkGame;
class Sets;
class Sounds;
class Stats;
class Tours;
class UserClass;
struct _Gen;
struct _GameLayoutValues;
struct _GameVars;
struct _UserInfo;
struct _UserOptions;

#define GAME_MAIN_SCREEN_ID ENG_FOURCC('M', 'A', 'I', 'N')

// Screen mode, a signed byte.
#define GAME_MODE_CREATED ((EngInt8)255)
#define GAME_MODE_PLAYERS 1
#define GAME_MODE_MENUS 2
#define GAME_MODE_TABLE 3
#define GAME_MODE_DECK_PREVIEW 4
#define GAME_MODE_DECK_GENERATOR 5

// The deck shown on the table: none at first.
struct _LoadedDeckInfo
{
    EngInt32 Deck;
    EngInt32 CardBack;
    EngUInt8 Quality;
    EngUInt8 Flag;
};

class GameRegistry
{
  public:
    // The game's name, which the network layers' notes begin with.
    virtual const char* GetName() const = 0;
    virtual MWin* GetMWin(char quiet = 0) = 0;
    virtual UserClass* GetUser(char quiet = 0) = 0;
    virtual _UserInfo* GetUserInfo(char quiet = 0) = 0;
    // A player's file is loaded into the player object.
    virtual bool IsUserLoaded() = 0;
    virtual _UserOptions* GetUserOptions(char quiet = 0) = 0;
    virtual EngFont* GetFont() = 0;
    virtual Cribbage* GetCribbage(char quiet = 0) = 0;
    // The network session, while there is one.
    virtual Mp* GetMp(char quiet = 0) = 0;
    // The session's lobby control, while there is one.
    virtual NetworkControl* GetNetworkControl(char = 0) { return nullptr; }
    virtual Cards* GetCards(char quiet = 0) = 0;
    virtual LoadCards* GetLoadCards(char quiet = 0) = 0;
    virtual Stats* GetStats(char quiet = 0) = 0;
    virtual Sounds* GetSounds(char quiet = 0) = 0;
    virtual Cameras* GetCameras(char quiet = 0) = 0;
    virtual Sets* GetSets(char quiet = 0) = 0;
    virtual GameTime* GetGameTime(char quiet = 0) = 0;
    // The table's menu button, clocks and battery gauge.
    virtual GameMisc* GetGameMisc(char quiet = 0) = 0;
    // The game record kept by the cribbage object, its live record and the
    // game variables inside it; null while there is none.
    virtual GenClass* GetGenClass() = 0;
    virtual _Gen* GetGen() = 0;
    virtual _GameVars* GetGameVars() = 0;
    // The table's layout values; rebuilt by UpdatePlatformVars.
    virtual _GameLayoutValues* GetLayoutValues() = 0;
    virtual void UpdatePlatformVars() = 0;
    virtual _LoadedDeckInfo* GetLoadedDeckInfo() = 0;

    // The program's title, as its window and its folders on the desktop show it.
    virtual const char* GetProgramTitle() = 0;

    virtual void SetGameType(EngInt32 type) = 0;
    virtual bool IsGameOver() = 0;
    // A network match begins at the table, and a finished one goes back to the
    // menus; the shell does both (nothing without one).
    virtual void StartNewNetworkGame() {}
    virtual void ReturnToMainMenu() {}
    virtual bool IsNetworkGame() = 0;
    virtual EngInt8 GetScreenMode() const = 0;
    virtual void SetScreenMode(EngInt8 mode) = 0;

    // Called by the player object once a player is loaded.
    virtual void AfterUserLoaded(char flag, char unload_sounds) = 0;

    // The table.
    virtual void MarkActivity() = 0;
    // A rectangle of the layout space (x, y, w, h) in the menu button's look.
    virtual void DrawMenuButton(const float* rect, float alpha, char highlighted) = 0;
    virtual void SetBackgroundColour(char table_only) = 0;
    virtual void ApplySceneSettings() = 0;
    // Stand-ins of the game (tests) may leave the following out.
    // The scene's lights (at the table only) and the clear colour.
    virtual void ApplyLightsAndBackground() {}
    // The table's scene, or the board alone (unlit) for the option previews.
    virtual void RenderScene(char) {}
    // The Done buttons of the menu screens: back one screen, or to the table.
    virtual void DoneWithScreen() {}
    // The chosen board set loaded again with its colours and textures, as the
    // board sets page does when a set is picked.
    virtual void ReloadBoardSet() {}
    // The display settings' board texture quality (0 low to 2 high).
    virtual EngUInt8* GetBoardTextureQuality() { return nullptr; }
    // The tournaments object; the game has none unless one is given to it.
    virtual Tours* GetTours(char) { return nullptr; }

  protected:
    GameRegistry() = default;
    virtual ~GameRegistry() = default;
};
