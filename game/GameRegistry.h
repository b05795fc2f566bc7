#pragma once
// The game floor's way to the objects the program holds: the card floor's
// calls and those the table, its records and its menus make. The application's
// Game implements it (through the widest floor's view).
#include "CardsRegistry.h"
#include "MWinHost.h"

class Cameras;
class Cribbage;
class EngFont;
class GameMisc;
class GameTime;
class GenClass;
class Sets;
class Sounds;
class Stats;
struct _Gen;
struct _GameLayoutValues;
struct _GameVars;
struct _UserInfo;

#define GAME_MAIN_SCREEN_ID ENG_FOURCC('M', 'A', 'I', 'N')

// Screen mode, a signed byte.
#define GAME_MODE_CREATED ((EngInt8)255)
#define GAME_MODE_PLAYERS 1
#define GAME_MODE_MENUS 2
#define GAME_MODE_TABLE 3
#define GAME_MODE_DECK_PREVIEW 4
#define GAME_MODE_DECK_GENERATOR 5

class GameRegistry : public CardsRegistry, public MWinHost
{
  public:
    virtual _UserInfo* GetUserInfo(char quiet = 0) = 0;
    // A player's file is loaded into the player object.
    virtual bool IsUserLoaded() = 0;
    virtual EngFont* GetFont() = 0;
    virtual Cribbage* GetCribbage(char quiet = 0) = 0;
    virtual Stats* GetStats(char quiet = 0) = 0;
    virtual Sounds* GetSounds(char quiet = 0) = 0;
    virtual Cameras* GetCameras(char quiet = 0) = 0;
    virtual Sets* GetSets(char quiet = 0) = 0;
    virtual GameTime* GetGameTime(char quiet = 0) = 0;
    // The game record kept by the cribbage object, its live record and the
    // game variables inside it; null while there is none.
    virtual GenClass* GetGenClass() = 0;
    virtual _Gen* GetGen() = 0;
    virtual _GameVars* GetGameVars() = 0;
    // The table's layout values; rebuilt by UpdatePlatformVars.
    virtual _GameLayoutValues* GetLayoutValues() = 0;
    virtual void UpdatePlatformVars() = 0;

    virtual void SetGameType(EngInt32 type) = 0;
    virtual bool IsGameOver() = 0;
    // A finished network match goes back to the menus; the shell does it
    // (nothing without one).
    virtual void ReturnToMainMenu() {}
    // The player's file written, with the display settings that name her;
    // the shell does it (nothing without one).
    virtual void SaveUser(char log_when_not_loaded) { (void)log_when_not_loaded; }
    virtual bool IsNetworkGame() = 0;
    virtual EngInt8 GetScreenMode() const = 0;
    virtual void SetScreenMode(EngInt8 mode) = 0;

    // The table.
    virtual void MarkActivity() = 0;
    // A rectangle of the layout space (x, y, w, h) in the menu button's look.
    virtual void DrawMenuButton(const float* rect, float alpha, char highlighted) = 0;
    virtual void ApplySceneSettings() = 0;
    // Stand-ins of the game (tests) may leave the following out.
    // The chosen board set loaded again with its colours and textures, as the
    // board sets page does when a set is picked.
    virtual void ReloadBoardSet() {}

  protected:
    GameRegistry() = default;
    ~GameRegistry() override = default;
};

// The registry the toolkit's root was made with; null when it holds none.
inline GameRegistry* GameRegistryOf(MWinHost* host)
{
    return dynamic_cast<GameRegistry*>(host);
}
