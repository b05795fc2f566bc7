#pragma once
// What the player screens share: the module settings the program hands over
// at start-up with its callback that names the data file of each numbered
// item, the title and logo graphics of the start screens, the title and
// language-flag buttons, and the Continue button's flag.
#include "EngTypes.h"

class EngPicture;
class EngTexture;
class MWin;
class MWinButton;
struct _Dimension;
enum _MWinTextureState : EngInt32;

// Called after a player has been deleted or reset (keep_other_files 1).
typedef void (*ModulesPlayerDeletedCB)(const char* name, char keep_other_files, void* context);

// The module settings, in the record's order. Title and logo graphics: 0 none,
// 1 a texture, 2 an animated picture.
struct _ModulesSettings
{
    char TitleGraphicKind;
    char TitleTextureLoadMode;
    char TitleTextOn;
    char TitleTexBut[35];
    float TitleTextScale[2];
    float TitleTextColour[4];
    char LogoGraphicKind;
    char CountriesOff;
    char SplashOn;
    char LangButtonOn;
    ModulesPlayerDeletedCB PlayerDeletedCB;
    void* PlayerDeletedContext;
    float TitleWidthScale;
    float TitleHeightScale;
    float TitleRect[4]; // x, y, width, height in the 640 x 480 space
};

// The data file of an item, or the empty text when it has none.
typedef const char* (*ModulesItemFilenameCB)(int item);

// Keeps a copy of the settings (a null record keeps the stored one) and
// always the callback. True.
bool ModulesSetup(const _ModulesSettings* settings, ModulesItemFilenameCB item_filename);
// Null until set up.
ModulesItemFilenameCB ModulesGetItemFilenameCB();
const _ModulesSettings* ModulesGetSettings();
// Forgets both (the modules are shut down).
void ModulesShutdown();

// The start screens' title and logo graphics, kept until destroyed.
EngTexture* UsersControlGetTitleTexture();
EngPicture* UsersControlGetTitlePicture();
EngTexture* UsersControlGetLogoTexture();
EngPicture* UsersControlGetLogoPicture();
bool UsersControlCreateGraphics();
void UsersControlDestroyGraphics();
void UsersControlSetupTitlePicButton(MWinButton* button, char keep_place);
void UsersControlSetupLangFlagButton(MWin* mwin, MWinButton* button);
// The language choice: a list of the languages by their own names with their
// flags; the chosen one becomes current, is kept in the display settings and
// the current screen is built again in it.
void UsersControlLangCB(MWin* mwin);
// The language list popup's answer (the row chosen, -1 none).
void UsersControlAfterLangPopupCB(MWin* mwin, char result, void* user);
// The Continue button's render callback: the last player's flag at its right.
void UsersControlContinueExtraRenderCB(MWinButton* button, const _Dimension* drawn, _MWinTextureState state, int user,
                                       int value);
// The country the Continue button's flag shows (-1 none).
void UsersControlSetContinueCountry(int position);
