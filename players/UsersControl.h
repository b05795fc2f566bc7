#pragma once
// The settings of the player-screen modules and the program's callback that
// names the data file of each of their items (title picture, logo, the
// pictures' texture overrides). The program hands both over at start-up.
#include "EngTypes.h"

// Title and logo graphics: 0 none, 1 a texture, 2 an animated picture.
struct _UsersControlSettings
{
    EngInt32 TitleGraphicKind;
    EngInt32 LogoGraphicKind;
    char SplashOn;
    // Called after a player was deleted or reset (its files, or only the
    // player file when keep_other_files is set), with the context below.
    void (*UserDeletedCB)(const char* name, char keep_other_files, void* context);
    void* UserDeletedContext;
    float TitleScale;
    float TitleRect[4]; // x, y, width, height in the 640 x 480 space
};

// The data file of an item, or the empty text when it has none.
typedef const char* (*UsersControlItemFilenameCB)(int item);

// Keeps the settings and the callback; false (and nothing kept) without them.
bool UsersControlSetup(const _UsersControlSettings* settings, UsersControlItemFilenameCB item_filename);
// Null until set up.
UsersControlItemFilenameCB UsersControlGetItemFilenameCB();
const _UsersControlSettings* UsersControlGetSettings();
// Forgets both (the modules are shut down).
void UsersControlShutdown();
