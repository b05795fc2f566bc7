/*
 * Writes starting values straight into option records that the caller owns, keeping no state
 * between calls. A field that a function does not assign keeps its old value, unless the record is
 * zeroed first. The light defaults also copy a colour out of a preset table, and that step can be
 * run by itself when a colour set is chosen.
 */
#include "OptionDefaults.h"

#include <cstring>

#include "EngDebug.h"

void DecksSetDefaultOptions(_DeckOptionsNew* options, bool clear_all)
{
    if (!options) return;
    // Zeroing the record also empties the own card-back paths.
    if (clear_all) memset(options, 0, sizeof(*options));
    // Without clear_all only these five fields change, so the player's own card-back paths
    // survive.
    options->Deck = 1;
    options->CardBack = 0;
    options->HandheldDeck = 0;
    options->HandheldCardBack = 0;
    options->OwnBackPicked = 0;
}

void DeckGenSetDefaultOptions(_DeckGenOptions* options)
{
    if (!options) return;
    options->PhotoEditorPath[0] = 0;
    options->PhotoEditorFolder[0] = 0;
    for (int i = 0; i < DECK_GEN_NUM_PUBLISH_TEXTS; i++)
        options->PublishTexts[i][0] = 0;
}

void LightsSetupMainColourInOptions(char colour_set, _LightOptions* options)
{
    static const float colours[4][3] = {
        {1.0f, 1.0f, 1.0f}, {0.9f, 0.8946f, 0.8109f}, {0.85f, 0.89f, 1.0f}, {1.0f, 0.92f, 0.9f}};
    if (!options) return;
    // Set 4 has no row in the four-row table. It leaves here because the range check below lets 4
    // through.
    if (colour_set == 4) return;
    if (colour_set < 0 || colour_set > 4)
    {
        DebugError(ENG_FN, "Unexpected setting %d", colour_set);
        return;
    }
    for (int i = 0; i < 3; i++)
        options->CustomColour[i] = colours[(int)colour_set][i];
}

void LightsSetDefaultOptions(_LightOptions* options)
{
    if (!options) return;
    options->AmbientLevel = 0.2f;
    options->System = 1;
    options->ColourSet = 0;
    options->PosSet = 1;
    options->Height = 15.0f;
    // Set 0 matches the ColourSet stored above, so CustomColour starts as 1, 1, 1.
    LightsSetupMainColourInOptions(0, options);
}

void SetsSetDefaultOptions(_BoardSetSelection* selection)
{
    if (!selection) return;
    // Zeroing comes first, so mobile entries after the first two end up 0.
    memset(selection, 0, sizeof(*selection));
    selection->DesktopSet = 1;
    selection->MobileSets[0] = 1;
    selection->MobileSets[1] = 29;
}

void PrintCardsSetDefaultOptions(_PrintCardsOptions* options)
{
    if (!options)
    {
        DebugError(ENG_FN, "No options.");
        return;
    }
    options->ImagesSize = 0;
    options->CardShape = 0;
    options->BlurCards = 0;
}

void MpOptionsSetDefaultOptions(_MpOptions* options)
{
    // The rest of the address text and the pre-game choices are left as they
    // are: the network set-up runs this on a player's live options too.
    if (!options) return;
    options->LobbyServerIP.Address[0] = 0;
    options->Port = MP_OPTIONS_DEFAULT_PORT;
    options->ShowOnline = 1;
    options->ShowOffline = 1;
    options->ShowNumOnline = 1;
    options->ConnectionSounds = 1;
    options->ChatSounds = 1;
    options->PortsClose = 0;
    options->ChatSize = 75;
    options->ChatAlpha = 100;
    memset(&options->QuittingRecord, 0, sizeof(options->QuittingRecord));
}
