// Compiled as a file of the game floor: it must not build, since the window
// and font libraries are private to the floors beneath.
#include <SDL.h>
#include <ft2build.h>

int PlatformHeaderProbe()
{
    return SDL_GetTicks() != 0;
}
