#pragma once
// The objects that live for the whole run: made once, before the program
// object, and destroyed in the reverse order after the program has ended.
// Those that hold graphics start empty; their owners make and release the
// graphics with the device. Each module takes its object from here.
#include <utility>

#include "EngMath.h"
#include "EngParticles.h"
#include "EngPicture.h"
#include "EngTexture.h"
#include "EngThread.h"
#include "SWin.h"

#define PROGRAM_NUM_SPLASH_TEXTURES 4

// Told of every object's making (made true) and end (made false) by its row
// number, when set; the order of a run's objects can be followed this way.
typedef void (*ProgramGlobalsWatcher)(int row, bool made);
void ProgramGlobalsSetWatcher(ProgramGlobalsWatcher watcher);
void ProgramGlobalsNote(int row, bool made);

// One object of the run under its row number: it is used as the object itself.
template <int Row, class T> struct ProgramGlobalRow : T
{
    template <class... Args> explicit ProgramGlobalRow(Args&&... args) : T(std::forward<Args>(args)...)
    {
        ProgramGlobalsNote(Row, true);
    }
    ~ProgramGlobalRow() { ProgramGlobalsNote(Row, false); }
    ProgramGlobalRow(const ProgramGlobalRow&) = delete;
    ProgramGlobalRow& operator=(const ProgramGlobalRow&) = delete;
};

// The rows made before these (files, languages, the main thread, the random
// generator, the screen dimmer) belong to the engine; the Base64 map after
// them too.
struct ProgramGlobals
{
    ProgramGlobalRow<8, EngTexture> splash_textures[PROGRAM_NUM_SPLASH_TEXTURES];
    ProgramGlobalRow<9, EngTexture> splash_text{"Splash Text"};
    ProgramGlobalRow<10, EngTexture> splash_effect{"Splash Effect"};
    ProgramGlobalRow<11, EngParticles> splash_particles;
    // The splash matrix (row 12) is kept apart (ProgramGetSplashMatrix): it
    // needs no clean-up.
    ProgramGlobalRow<13, EngPicture> splash_picture;
    ProgramGlobalRow<14, EngTexture> iga1{"IGA1"};
    ProgramGlobalRow<15, EngTexture> iga2{"IGA2"};
    // The updater's native window: no window until the updater opens one.
    ProgramGlobalRow<16, SWin> updater_window;
    ProgramGlobalRow<17, EngTexture> battery;
    // Guards the public address that the network layer's workers find.
    ProgramGlobalRow<18, EngMutex> public_address_lock{0.0};
    ProgramGlobalRow<19, EngTexture> lobby_interface;
    ProgramGlobalRow<20, EngPicture> uc_title_picture;
    ProgramGlobalRow<21, EngTexture> uc_title{"UC Title"};
    ProgramGlobalRow<22, EngTexture> uc_bw{"UC BW"};
    ProgramGlobalRow<23, EngPicture> uc_logo_picture;
    // Row 24, the country flags, belongs to the players' floor (Country).
    ProgramGlobalRow<25, EngTexture> platform{"Platform"};
};

// Made at the first call, which the start of the process makes.
ProgramGlobals* ProgramGetGlobals();
// The splash screen's matrix: the identity at first; it needs no clean-up.
EngMatrix* ProgramGetSplashMatrix();
