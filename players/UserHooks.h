#pragma once
// What the players' module needs of the program that sits above it: the
// running program's version, the display settings' last-player field and
// their file, the hand-over of a loaded player to the game, the splash, and
// the game's player object. The program installs these when it makes its
// game; until then, and for any hook left empty, a player is loaded and saved
// without them (no version stamped, no last player kept, nothing handed over).
class GameRegistry;
class UserClass;

struct UserHooks
{
    // The running program's version (4.21 is stamped as "4210").
    float (*game_version)();
    // The display settings' last-player text (size bytes with its zero).
    char* (*last_player_field)(int* size);
    // Rewrites the display settings file; false when it could not be written.
    bool (*save_display_settings)();
    // Applies a loaded or new player to the game and leaves the player screens.
    void (*after_user_loaded)(GameRegistry* game, char new_player, char unload_sounds);
    // Ends the splash, when one is showing.
    void (*end_splash)();
    // The start screen's splash: set up with its picture over the rectangle,
    // started and shown at once; true when it runs.
    bool (*start_splash)(float x, float y, float w, float h);
    bool (*splash_is_on)();
    void (*splash_skip_fade_in)();
    void (*tick_splash)();
    void (*render_splash)();
    void (*splash_create_graphics)();
    void (*splash_destroy_graphics)();
    // The game's player object, or null.
    UserClass* (*get_user)(GameRegistry* game);
    // Keeps the chosen language's English name in the display settings and
    // marks that the player chose one.
    void (*store_language)(const char* english_name);
};

// Copies the hooks; null clears them all.
void UserSetHooks(const UserHooks* hooks);
const UserHooks& UserGetHooks();
