#pragma once
// The player's deck choice applied to the card engine: the deck and card back
// of the player's options, new and deleted user decks, the back and side
// elements, and regenerating the table's deck after the deck screens.
#include "EngTypes.h"

class CardsRegistry;
struct _LoadedDeckInfo;

// What the card loader does for these functions: generate the options' deck
// when its cache is stale (its result: -1 error, 0 good, 1 generated), reload
// the 52 faces, the back and the side, and tell the card-texture quality. The
// loader installs them; without them nothing is generated or reloaded.
struct _DecksLoadCardsHooks
{
    EngInt8 (*generate_deck_if_needed)(CardsRegistry* game, char report_only, char print, char check_colours);
    void (*reload_deck_textures)(CardsRegistry* game);
    int (*card_texture_quality)(CardsRegistry* game);
};
void DecksSetLoadCardsHooks(const _DecksLoadCardsHooks* hooks);

#define DECKS_NUM_STANDARD_CARD_BACKS 20
#define DECKS_NUM_CARD_BACKS 32

void DecksInitLoadedDeckInfo(_LoadedDeckInfo* info);
EngInt16 DecksGetCurrentDeckNum(CardsRegistry* game);
EngInt16 DecksGetNumDecks(CardsRegistry* game, bool standard_only);
void DecksRefreshDeckList(CardsRegistry* game);
const char* DecksGetCurrentDeckName(CardsRegistry* game);
int DecksFindDeckByName(CardsRegistry* game, const char* name);
void DeckGenLoadSettings(CardsRegistry* game);
void DeckGenSaveSettings(CardsRegistry* game);
bool DeckGenSetElementFiles(CardsRegistry* game, EngInt8 print);
bool DeckGenLoadSettingsAndSetElementFiles(CardsRegistry* game, EngInt8 print);
// 1 created, 0 failed (or a name that cannot be a folder), -1 a folder of that
// name exists, -2 the folder could not be made.
EngInt8 DeckGenCreateNewDeck(CardsRegistry* game, const char* name);
void DeckGenDeleteCurrentDeck(CardsRegistry* game);
bool DeckGenDeleteGeneratedCards(CardsRegistry* game);
int DecksGetNumStandardCardBacks();
const char* DecksGetStandardCardBackName(int back);
const char* DecksGetStandardDeckSideName(int back);
void DecksSetupElementPathsForCardBackAndDeckSide(CardsRegistry* game, bool no_overlay);
EngInt8 DecksEnsureUsingCorrectDeck(CardsRegistry* game);
// kind: 0 plain, 1 a new deck applied, 2 a new card back.
void DecksCheckIfDeckChanged(CardsRegistry* game, EngInt8 kind, bool show_message);
const char* DecksGetCardDecksFilenameMobile(CardsRegistry* game, int deck);
const char* DecksGetCardBackFilenameMobile(CardsRegistry* game, int back);
