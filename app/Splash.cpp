/*
 * Shows one picture over the screen in timed phases: fading in from black, standing, fading out.
 * SplashSetup loads the picture, SplashStart creates its textures and begins phase 1, SplashTick
 * moves the phases and sets the brightness, and SplashRender draws the picture darkened by
 * whatever the brightness lacks from 1. Everything shares one static state plus a picture kept in
 * the program globals, so there is one splash at a time. SplashEnd releases the picture and clears
 * the set-up mark, so SplashSetup must succeed again before the next SplashStart.
 */
#include "Splash.h"

#include <cstring>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngDim.h"
#include "EngFile.h"
#include "EngFont.h"
#include "EngFrameHooks.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngPicture.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "Modules.h"
#include "ProgramGlobals.h"

namespace
{
// x, y, w, h in layout units, used until SplashSetRect gives another place.
const float default_rect[4] = {200.0f, 115.0f, 240.0f, 250.0f};
// Length of the rise itself; with the delay in front of it phase 1 lasts 1.6 * 1.5 = 2.4 s.
const double fade_in_seconds = 1.6;
const double fade_in_delay = 0.5; // in fade-in lengths: black for the first 0.8 s
// Applies when no ready callback was given; with one, the callback alone ends the shown phase.
const double shown_seconds = 2.0;
const double fade_out_seconds = 1.5;

// The initial values are the state before any set-up; SplashResetForTests assigns a fresh one to
// get back there.
struct SplashState
{
    char set_up = 0;
    char on = 0;
    int phase = 0;
    float brightness = 0.0f;
    double phase_start = -1.0; // unset until the first tick
    char rect_set = 0;
    float rect[4] = {0, 0, 0, 0};
    char keep_aspect = 0;
    char sound_file[SPLASH_SOUND_FILENAME_SIZE] = "";
    EngFont* font = nullptr;
    float text_scale[2] = {1.0f, 1.0f};
    SplashTextCB text_cb = nullptr;
    SplashReadyCB ready_cb = nullptr;
    SplashDoneCB done_cb = nullptr;
    void* user = nullptr;
};
SplashState g_splash;

EngPicture* Picture()
{
    return &ProgramGetGlobals()->splash_picture;
}

// The clock behind all phase timing, taken from the main loop's time rather than read from the
// system here.
double Now()
{
    return (double)eng_main_time;
}

// Turns the chosen rectangle into the drawn one. Once the screen size is known the given width
// serves just to find the centre; the drawn width comes from the height.
void Layout()
{
    const float* r = g_splash.rect_set ? g_splash.rect : default_rect;
    float x = r[0], y = r[1], w = r[2], h = r[3];
    if (g_splash.keep_aspect)
    {
        // The height is scaled about its middle, so the picture stays centred where the rectangle
        // put it.
        const float centre = y + h * 0.5f;
        h *= eng_portrait_factor_y;
        y = centre - h * 0.5f;
    }
    if (eng_screen_width > 0 && eng_screen_height > 0)
    {
        // As wide on the screen as it is high.
        const float centre = x + w * 0.5f;
        // On a 1280 by 720 screen the default height 250 gives 250 * 4/3 * 720/1280 = 187.5, and x
        // becomes 320 - 93.75 = 226.25. On a 4:3 screen the width equals the height.
        w = h * 4.0f / 3.0f * (float)eng_screen_height / (float)eng_screen_width;
        x = centre - w * 0.5f;
    }
    Picture()->SetDrawArea(x, y, w, h);
}

// Restarts the clock with the phase, so elapsed time in SplashTick counts from the start of the
// current phase.
void NextPhase(int phase)
{
    g_splash.phase = phase;
    g_splash.phase_start = Now();
}
} // namespace

void SplashResetForTests()
{
    // The picture lives outside the state struct, so replacing the state would not release it.
    Picture()->Destroy();
    g_splash = SplashState();
}

// The sound file is checked first, so a bad name fails before the old picture is touched. The
// rectangle is not reset here or in SplashEnd: one set earlier holds for later showings too.
bool SplashSetup(const char* picture_name, const char* picture_path, const char* sound_file, EngFont* font,
                 float scale_x, float scale_y, SplashTextCB text_cb, SplashReadyCB ready_cb, SplashDoneCB done_cb,
                 void* user)
{
    // The picture's textures come through the program's override; the
    // override's further part stays as the program installed it.
    ModulesSetEngPictureTextureFileOverwriteCB(nullptr);
    g_splash.sound_file[0] = 0;
    if (sound_file && sound_file[0])
    {
        // One byte is needed for the terminator, so 127 characters is the longest name that fits.
        if (strlen(sound_file) >= SPLASH_SOUND_FILENAME_SIZE)
        {
            DebugError("Spash Setup", "Sound filename too long (%s)", sound_file);
            return false;
        }
        if (!EngFileExists(sound_file, 0))
        {
            DebugError("Spash Setup", "Sound file does not exist (%s)", sound_file);
            return false;
        }
        EngSafeStrcpy(g_splash.sound_file, sound_file, sizeof(g_splash.sound_file));
    }
    g_splash.font = font;
    // A scale of zero or less keeps the value already held, which is 1 at first.
    if (scale_x > 0.0f) g_splash.text_scale[0] = scale_x;
    if (scale_y > 0.0f) g_splash.text_scale[1] = scale_y;
    g_splash.text_cb = text_cb;
    g_splash.ready_cb = ready_cb;
    g_splash.done_cb = done_cb;
    g_splash.user = user;
    (void)picture_name;
    EngPicture* picture = Picture();
    picture->Destroy();
    if (!picture_path) return false;
    // The picture's own folder is where its textures are looked for.
    char directory[512];
    // Splits at the last backslash: "a\b\c.x" gives the folder "a\b" and the name "c.x". The cut
    // is made in the copy, while the name points into the caller's string. Without a backslash the
    // folder is passed as null.
    EngSafeStrcpy(directory, picture_path, sizeof(directory));
    char* slash = strrchr(directory, '\\');
    const char* name = picture_path;
    if (slash)
    {
        *slash = 0;
        name = picture_path + (slash - directory) + 1;
    }
    if (!picture->LoadFromFile(slash ? directory : nullptr, name, 0)) return false;
    g_splash.set_up = 1;
    return true;
}

void SplashSetRect(float x, float y, float w, float h, bool keep_aspect)
{
    g_splash.rect[0] = x, g_splash.rect[1] = y, g_splash.rect[2] = w, g_splash.rect[3] = h;
    g_splash.rect_set = 1;
    g_splash.keep_aspect = keep_aspect ? 1 : 0;
    Layout();
}

// Graphics that exist are kept, but the layout is worked out again on each successful call because
// it depends on the screen size.
bool SplashCreateGraphics()
{
    EngPicture* picture = Picture();
    if (!picture->AreGraphicsCreated() && !picture->CreateGraphics()) return false;
    Layout();
    return true;
}

// Leaves the phase and the on mark alone, so a showing can go on after SplashCreateGraphics.
void SplashDestroyGraphics()
{
    Picture()->DestroyGraphics();
    EngDimDestroy();
}

bool SplashStart()
{
    if (!g_splash.set_up)
    {
        DebugError(ENG_FN, "Splash not setup");
        return false;
    }
    if (g_splash.on)
    {
        DebugError(ENG_FN, "Splash is already on");
        return false;
    }
    if (!eng_main_device || !eng_main_device->IsCreated())
    {
        DebugError(ENG_FN, "No device");
        return false;
    }
    g_splash.phase = 1;
    g_splash.brightness = 0.0f;
    // The clock starts at the first tick, so time spent loading the textures below is not taken
    // from the fade.
    g_splash.phase_start = -1.0;
    g_splash.on = 1;
    if (!SplashCreateGraphics())
    {
        DebugError(ENG_FN, "Could not load textures");
        g_splash.on = 0;
        return false;
    }
    // Two black frames at once, whatever the screen showed before.
    for (int frame = 0; frame < 2; frame++)
    {
        if (!eng_main_device->BeginRendering()) continue;
        eng_main_device->SetClearColour(0.0f, 0.0f, 0.0f);
        eng_main_device->ClearScreen();
        eng_main_device->EndRendering();
        eng_main_device->SwapBuffers();
    }
    return true;
}

// Goes to phase 2 from whatever phase is current and restarts its clock; during the fade-out this
// brings the picture back to full brightness.
void SplashSkipFadeIn()
{
    if (!g_splash.on) return;
    g_splash.brightness = 1.0f;
    NextPhase(2);
}

// Returns true also for the tick that ends the splash; the following one returns false.
bool SplashTick()
{
    if (!g_splash.on) return false;
    Picture()->Tick(1.0f);
    if (g_splash.phase_start < 0.0) g_splash.phase_start = Now();
    const double elapsed = Now() - g_splash.phase_start;
    switch (g_splash.phase)
    {
    case 1:
    {
        // Black until the fade begins: a main loop resting meanwhile wakes for it.
        const bool fading = EngDue(g_splash.phase_start + fade_in_delay * fade_in_seconds);
        // At 1.6 s this gives 1.6 / 1.6 - 0.5 = 0.5, half brightness; it passes 1 after 2.4 s.
        const double b = fading ? elapsed / fade_in_seconds - fade_in_delay : 0.0;
        g_splash.brightness = b < 0.0 ? 0.0f : (float)b;
        if (b > 1.0)
        {
            g_splash.brightness = 1.0f;
            NextPhase(2);
        }
        break;
    }
    case 2:
        if (g_splash.ready_cb)
        {
            // No time limit applies here: the splash stays as long as the callback answers false.
            if (g_splash.ready_cb(elapsed, g_splash.user)) NextPhase(3);
        }
        // The picture may stand still meanwhile: the fade-out begins on time.
        else if (EngDue(g_splash.phase_start + shown_seconds))
            NextPhase(3);
        break;
    case 3:
    {
        const double b = 1.0 - elapsed / fade_out_seconds;
        g_splash.brightness = b < 0.0 ? 0.0f : (float)b;
        // The end waits for the next tick, so a fully black frame can still be drawn before the
        // picture is released.
        if (b <= 0.0) g_splash.phase = 4;
        break;
    }
    default:
        SplashEnd();
        break;
    }
    return true;
}

// Draws the current phase without changing it. Returns false, with nothing cleared or drawn, when
// the splash is off or there is no device.
bool SplashRender(int clear)
{
    if (!g_splash.on || !eng_main_device) return false;
    if (clear == 1)
        eng_main_device->ClearColour();
    else if (clear == 2)
        eng_main_device->ClearColourAndDepth();
    // Remembers whether the 2D set-up was made here, so that at the end just the caller's own
    // state is put back.
    const bool prepared = eng_main_device->PrepareFor2DIfNeeded(1);
    // The picture's layers carry their own transparency.
    char modulation_was_off = 0;
    eng_main_device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    Picture()->DrawAllSets();
    if (g_splash.font && g_splash.text_cb)
    {
        const char* text = g_splash.text_cb(g_splash.user);
        const _Dimension* area = Picture()->GetDrawArea();
        if (text && text[0])
        {
            float old_x = 1.0f, old_y = 1.0f;
            g_splash.font->GetScale(&old_x, &old_y);
            g_splash.font->SetScale(g_splash.text_scale[0], g_splash.text_scale[1]);
            g_splash.font->SetColour(1.0f, 1.0f, 1.0f, 1.0f);
            // Centred on the picture, 12 units below its lower edge. The font belongs to the
            // caller, so its old scale is put back afterwards.
            g_splash.font->DrawString(area->x + area->w * 0.5f, area->y + area->h + 12.0f, 1, 1, text, 1);
            g_splash.font->SetScale(old_x, old_y);
        }
    }
    // The fade: the whole frame darkened towards black.
    if (g_splash.brightness < 1.0f) EngDimScreen(1.0f - g_splash.brightness);
    if (modulation_was_off) eng_main_device->TurnOffAlphaModulation();
    if (prepared) eng_main_device->RestoreAfter2D();
    return true;
}

bool SplashIsOn()
{
    return g_splash.on != 0;
}

// Also frees the picture when no showing was on, and then returns 0. After a showing the result is
// the done callback's, or 1 without one. The phase keeps its value, so it still reads 4 after a
// full run.
int SplashEnd()
{
    const bool was_on = g_splash.on != 0;
    SplashDestroyGraphics();
    Picture()->Destroy();
    // The picture is gone: the next showing sets the splash up again.
    g_splash.set_up = 0;
    g_splash.on = 0;
    g_splash.phase_start = -1.0;
    // Called last, with the state already cleared, so the callback sees the splash as off and can
    // set up a new one.
    if (was_on && g_splash.done_cb) return g_splash.done_cb(g_splash.user);
    return was_on ? 1 : 0;
}

int SplashGetPhase()
{
    return g_splash.phase;
}

float SplashGetBrightness()
{
    return g_splash.brightness;
}

// Gives the area as last laid out, whose width can differ from the one passed to SplashSetRect.
void SplashGetPictureArea(float area[4])
{
    const _Dimension* d = Picture()->GetDrawArea();
    area[0] = d->x, area[1] = d->y, area[2] = d->w, area[3] = d->h;
}
