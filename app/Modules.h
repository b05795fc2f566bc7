#pragma once
// Program-level hooks: the override through which animated pictures take
// their texture files from the program's data files, the table's adjustment
// to the screen's shape, and the warning before going online untested.
#include "EngPicture.h"

class Game;
class MWin;

// Makes ModulesEngPictureTextureFileOverwriteCB the pictures' override. A
// further callback replaces the one kept before; none keeps it.
void ModulesSetEngPictureTextureFileOverwriteCB(EngPictureTextureFileOverwriteCB further);
// Writes the file that replaces a picture's texture file into out (at most
// size characters with the terminator); false, and the picture keeps its
// own file, when there is none.
char ModulesEngPictureTextureFileOverwriteCB(const char* picture_file, const char* texture_file, char* out, int size);

// The table's adjustment to the screen's shape on phone and tablet layouts
// (_EngLayout); 1 on the desktop. The amount itself is asked only for those.
float Modules_GetTableAspectRatioAdjustAmount(int layout);
void Modules_GetTableAdjustForLayout(float* first, float* second, int layout);

// Before the program goes online while the internet test has not passed:
// false, the next start shows the start-up dialog and runs the test, and with
// show_popup a warning says so, which the player may ignore for the rest of
// the run. True when the program may go online now.
char ModulesShowInternetAccessWarning(Game* game, char show_popup);
char ModulesShowInternetAccessWarningWithMWin(MWin* mwin, char show_popup);
void ModulesResetForTests();
