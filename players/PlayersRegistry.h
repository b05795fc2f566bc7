#pragma once
// The players floor's way to the objects the program holds: the game floor's
// calls and those the player object and the options screens make. The
// application's Game implements it (through the widest floor's view).
#include "GameRegistry.h"

class GameMisc;
class UserClass;

class PlayersRegistry : public GameRegistry
{
  public:
    virtual UserClass* GetUser(char quiet = 0) = 0;
    // The table's menu button, clocks and battery gauge.
    virtual GameMisc* GetGameMisc(char quiet = 0) = 0;
    // The program's title, as its window and its folders on the desktop show it.
    virtual const char* GetProgramTitle() = 0;
    virtual void SetBackgroundColour(char table_only) = 0;
    // Stand-ins of the game (tests) may leave the following out.
    // The scene's lights (at the table only) and the clear colour.
    virtual void ApplyLightsAndBackground() {}
    // The table's scene, or the board alone (unlit) for the option previews.
    virtual void RenderScene(char) {}
    // The Done buttons of the menu screens: back one screen, or to the table.
    virtual void DoneWithScreen() {}
    // The display settings' board texture quality (0 low to 2 high).
    virtual EngUInt8* GetBoardTextureQuality() { return nullptr; }

  protected:
    PlayersRegistry() = default;
    ~PlayersRegistry() override = default;
};

// The registry that the floors below hand on, seen with the players floor's
// calls: the program's Game implements every floor's view, so it is the same
// object (null stays null).
inline PlayersRegistry* PlayersView(GameRegistry* game)
{
    return static_cast<PlayersRegistry*>(game);
}
