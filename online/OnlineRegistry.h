#pragma once
// The online floor's way to the objects the program holds: the network floor's
// calls and the tournaments. The application's Game implements it.
#include "NetworkRegistry.h"

class Tours;

class OnlineRegistry : public NetworkRegistry
{
  public:
    // The tournaments object; the game has none unless one is given to it.
    virtual Tours* GetTours(char) { return nullptr; }

  protected:
    OnlineRegistry() = default;
    ~OnlineRegistry() override = default;
};

// The registry that the floors below hand on, seen with the online floor's
// calls: the program's Game implements every floor's view, so it is the same
// object (null stays null).
inline OnlineRegistry* OnlineView(GameRegistry* game)
{
    return static_cast<OnlineRegistry*>(game);
}
