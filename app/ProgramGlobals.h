#pragma once
// The objects that live for the whole run: made once, before the program
// object, and destroyed in the reverse order after the program has ended.
// Those that hold graphics start empty; their owners make and release the
// graphics with the device. Each module takes its object from here.
#include "EngMath.h"
#include "EngParticles.h"
#include "EngPicture.h"
#include "EngTexture.h"
#include "EngThread.h"

#define PROGRAM_NUM_SPLASH_TEXTURES 4

struct ProgramGlobals
{
    EngTexture splash_textures[PROGRAM_NUM_SPLASH_TEXTURES];
    EngTexture splash_text{"Splash Text"};
    EngTexture splash_effect{"Splash Effect"};
    EngParticles splash_particles;
    // The splash matrix is kept apart (ProgramGetSplashMatrix): it needs no
    // clean-up.
    EngPicture splash_picture;
    EngTexture iga1{"IGA1"};
    EngTexture iga2{"IGA2"};
    // The updater's native window takes its place here.
    EngTexture battery;
    // Guards the public address that the network layer's workers find.
    EngMutex public_address_lock{0.0};
    EngTexture lobby_interface;
    EngPicture uc_title_picture;
    EngTexture uc_title{"UC Title"};
    EngTexture uc_bw{"UC BW"};
    EngPicture uc_logo_picture;
    EngTexture country_flags{"Country Flags"};
    EngTexture platform{"Platform"};
};

// Made at the first call, which the start of the process makes.
ProgramGlobals* ProgramGetGlobals();
// The splash screen's matrix: the identity at first; it needs no clean-up.
EngMatrix* ProgramGetSplashMatrix();
