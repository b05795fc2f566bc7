#pragma once
// The look of every screen: the texture sheet, the texture buttons cut from
// it (named ones for the screen layouts, and the toolkit's standard looks),
// the font styles and the toolkit's size values per screen layout. It keeps
// nothing itself; everything goes into the toolkit's stores.

class MWin;

#define CRIBBAGE_SKIN_TEXTURE_ID "Buttons"
#define CRIBBAGE_SKIN_TEXTURE_FILE "Data\\Main\\0101.dat"

// Registers the sheet and every texture button. A failed step is logged and
// the rest still runs; false when any step failed.
char CribbageMWinSetupTexturesAndTexButs(MWin* mwin);
// Adds the program's font styles, in order, to the font with that number;
// false unless every one was added.
char CribbageMWinAddFirstUserFontsStylesToFont(MWin* mwin, int font_number);
// Writes the skin's size values into the toolkit's settings of all five
// screen layouts; false only without a toolkit.
char CribbageMWinSetupLayoutSettings(MWin* mwin);
