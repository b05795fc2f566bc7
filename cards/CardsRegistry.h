#pragma once
// The way from the card objects to the others that the program holds: only
// the calls the card floor makes. Each floor above widens it with the calls
// that floor needs (game/GameRegistry.h, players/PlayersRegistry.h,
// network/session/NetworkRegistry.h, online/OnlineRegistry.h), and the application's
// Game implements the widest, so a floor never names a type of a floor above
// it. A getter ends the program when an object that must exist is missing,
// unless it is asked quietly.
#include "EngTypes.h"

class Cards;
class LoadCards;
class MWin;
struct _UserOptions;

// The deck shown on the table: none at first.
struct _LoadedDeckInfo
{
    EngInt32 Deck;
    EngInt32 CardBack;
    EngUInt8 Quality;
    EngUInt8 Flag;
};

class CardsRegistry
{
  public:
    virtual MWin* GetMWin(char quiet = 0) = 0;
    virtual _UserOptions* GetUserOptions(char quiet = 0) = 0;
    virtual Cards* GetCards(char quiet = 0) = 0;
    virtual LoadCards* GetLoadCards(char quiet = 0) = 0;
    virtual _LoadedDeckInfo* GetLoadedDeckInfo() = 0;

  protected:
    CardsRegistry() = default;
    virtual ~CardsRegistry() = default;
};
