#pragma once
// The defaults of the option records inside the player's options that belong
// to the deck, light, board-set, printing and network modules. Each takes its
// own record; a null record changes nothing.
#include "UserInfoRecords.h"

#define MP_OPTIONS_DEFAULT_PORT 43310

// With clear_all the whole record is zeroed and the own card-back paths
// emptied first; then deck 1, card back 0, handheld choices 0.
void DecksSetDefaultOptions(_DeckOptionsNew* options, bool clear_all);
void DeckGenSetDefaultOptions(_DeckGenOptions* options);
// Colour sets 0-3 write their colour, 4 keeps the player's own.
void LightsSetupMainColourInOptions(char colour_set, _LightOptions* options);
void LightsSetDefaultOptions(_LightOptions* options);
void SetsSetDefaultOptions(_BoardSetSelection* selection);
void PrintCardsSetDefaultOptions(_PrintCardsOptions* options);
void MpOptionsSetDefaultOptions(_MpOptions* options);
