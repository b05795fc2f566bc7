#pragma once
// The splash: when the first screen comes up, an animated picture fades in
// from black over it, stays until the program is ready (or the player does
// something), and fades out again. One module of free functions over a
// static state; the players screen sets it up, starts, ticks, draws and ends it.
#include "EngTypes.h"

class EngFont;

#define SPLASH_SOUND_FILENAME_SIZE 128

// The text line under the picture.
typedef const char* (*SplashTextCB)(void* user);
// Asked every tick of the shown phase with the seconds since it began: may the splash fade out now.
typedef bool (*SplashReadyCB)(double seconds, void* user);
// Called by SplashEnd; its result is SplashEnd's.
typedef int (*SplashDoneCB)(void* user);

bool SplashSetup(const char* picture_name, const char* picture_path, const char* sound_file, EngFont* font,
                 float scale_x, float scale_y, SplashTextCB text_cb, SplashReadyCB ready_cb, SplashDoneCB done_cb,
                 void* user);
void SplashSetRect(float x, float y, float w, float h, bool keep_aspect);
bool SplashStart();
void SplashSkipFadeIn();
bool SplashTick();
// clear: 1 the colour first, 2 colour and depth.
bool SplashRender(int clear);
bool SplashIsOn();
int SplashEnd();
bool SplashCreateGraphics();
void SplashDestroyGraphics();

// 1 fading in, 2 shown, 3 fading out, 4 finished; 0 before the first start.
int SplashGetPhase();
float SplashGetBrightness();
// Where the picture is drawn, in layout units (x, y, w, h).
void SplashGetPictureArea(float area[4]);
// Test support: everything as before the first set-up.
void SplashResetForTests();
