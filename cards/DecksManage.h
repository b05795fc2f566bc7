#pragma once
// The player's deck choice applied to the card engine: the deck and card back
// of the player's options, new and deleted user decks, the back and side
// elements, and regenerating the table's deck after the deck screens.
#include "EngTypes.h"

class GameRegistry;
struct _LoadedDeckInfo;

// What the card loader does for these functions: generate the options' deck
// when its cache is stale (its result: -1 error, 0 good, 1 generated), reload
// the 52 faces, the back and the side, and tell the card-texture quality. The
// loader installs them; without them nothing is generated or reloaded.
struct _DecksLoadCardsHooks
{
    EngInt8 (*generate_deck_if_needed)(GameRegistry* game, char report_only, char print, char check_colours);
    void (*reload_deck_textures)(GameRegistry* game);
    int (*card_texture_quality)(GameRegistry* game);
};
void DecksSetLoadCardsHooks(const _DecksLoadCardsHooks* hooks);

#define DECKS_NUM_STANDARD_CARD_BACKS 20
#define DECKS_NUM_CARD_BACKS 32

void DecksInitLoadedDeckInfo(_LoadedDeckInfo* info);
EngInt16 DecksGetCurrentDeckNum(GameRegistry* game);
EngInt16 DecksGetNumDecks(GameRegistry* game, bool standard_only);
void DecksRefreshDeckList(GameRegistry* game);
const char* DecksGetCurrentDeckName(GameRegistry* game);
int DecksFindDeckByName(GameRegistry* game, const char* name);
void DeckGenLoadSettings(GameRegistry* game);
void DeckGenSaveSettings(GameRegistry* game);
bool DeckGenSetElementFiles(GameRegistry* game, EngInt8 print);
bool DeckGenLoadSettingsAndSetElementFiles(GameRegistry* game, EngInt8 print);
// 1 created, 0 failed (or a name that cannot be a folder), -1 a folder of that
// name exists, -2 the folder could not be made.
EngInt8 DeckGenCreateNewDeck(GameRegistry* game, const char* name);
void DeckGenDeleteCurrentDeck(GameRegistry* game);
bool DeckGenDeleteGeneratedCards(GameRegistry* game);
int DecksGetNumStandardCardBacks();
const char* DecksGetStandardCardBackName(int back);
const char* DecksGetStandardDeckSideName(int back);
void DecksSetupElementPathsForCardBackAndDeckSide(GameRegistry* game, bool no_overlay);
EngInt8 DecksEnsureUsingCorrectDeck(GameRegistry* game);
// kind: 0 plain, 1 a new deck applied, 2 a new card back.
void DecksCheckIfDeckChanged(GameRegistry* game, EngInt8 kind, bool show_message);
const char* DecksGetCardDecksFilenameMobile(GameRegistry* game, int deck);
const char* DecksGetCardBackFilenameMobile(GameRegistry* game, int back);
