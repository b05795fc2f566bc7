#pragma once
// The network floor's way to the objects the program holds: the players
// floor's calls and those the session, its lobby control and its screens make.
// The application's Game implements it (through the widest floor's view).
#include "PlayersRegistry.h"

class Mp;
class NetworkControl;

class NetworkRegistry : public PlayersRegistry
{
  public:
    // The game's name, which the network layers' notes begin with.
    virtual const char* GetName() const = 0;
    // The network session, while there is one.
    virtual Mp* GetMp(char quiet = 0) = 0;
    // The session's lobby control, while there is one.
    virtual NetworkControl* GetNetworkControl(char = 0) { return nullptr; }
    // A network match begins at the table; the shell does it (nothing without
    // one).
    virtual void StartNewNetworkGame() {}

  protected:
    NetworkRegistry() = default;
    ~NetworkRegistry() override = default;
};

// The registry that the floors below hand on, seen with the network floor's
// calls: the program's Game implements every floor's view, so it is the same
// object (null stays null).
inline NetworkRegistry* NetworkView(GameRegistry* game)
{
    return static_cast<NetworkRegistry*>(game);
}
