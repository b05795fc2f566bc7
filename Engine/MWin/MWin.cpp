/*
 * Runs the top level of a windowed user interface, where a desktop holds collections, which hold
 * windows, groups and buttons. Input enters through HandleInput, is offered to the engine's own
 * menu first for pointer moves and presses, and then goes to the desktop; drawing enters through
 * RenderMain and RenderPopups, which share RenderFrame. Button callbacks can wait in a one-message
 * queue or in a list of deferred calls, both keyed by IDs and emptied by Tick. Settings hold the
 * unscaled layouts, and UpdateScreenLayouts derives the scaled working copies from them. Startup
 * must come before input or drawing has any effect, and Shutdown releases the graphics before
 * Destroy deletes the objects.
 */
#include "MWin.h"

#include <cmath>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMenu.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "MWinButton.h"
#include "MWinColour.h"
#include "MWinDesktop.h"
#include "MWinScreens.h"
#include "MWinWindow.h"

namespace
{
// Default layout words: value per layout (desktop, phone upright, phone on its
// side, tablet upright, tablet on its side) and whether the layout scale applies.
struct LayoutDefault
{
    float v[MWIN_NUM_LAYOUTS];
    bool scaled;
    // Marks words that SetDefaultSettings writes only when called with a non-zero argument, so
    // that a partial reset keeps their current values.
    bool full_only;
    // Tells SetDefaultSettings to store the value through the word's integer member. It must agree
    // with the list of indices in Word(), and must not be combined with scaled, because the
    // scaling loop multiplies the float member and would garble an integer's bits.
    bool integer;
};

// clang-format off
#define ALL(x) {x, x, x, x, x}
// clang-format on
const LayoutDefault k_layout_defaults[MWIN_LAYOUT_WORDS] = {
    {{30, 50, 55, 35, 40}, false, true, false},    // 0 title_bar_height
    {ALL(7), true, true, false},                   // 1 text_margin
    {{50, 140, 100, 90, 80}, false, false, false}, // 2 hide_button_width
    {{22, 36, 50, 28, 33}, false, false, false},   // 3 hide_button_height
    {{5, 6, 4, 7, 6}, true, false, false},         // 4 hide_button_margin
    {ALL(0), false, false, false},                 // 5 hide_button_y_offset
    {ALL(0), false, false, true},                  // 6 hide_button_on_right
    {{60, 100, 60, 60, 60}, false, true, false},   // 7 default_button_width
    {{20, 45, 65, 25, 35}, false, true, false},    // 8 default_button_height
    {ALL(3), false, false, false},                 // 9
    {{3, 6, 6, 3, 3}, false, false, false},        // 10
    {{30, 20, 14, 4, 4}, true, false, false},      // 11 vert_scrollbar_width
    {{28, 20, 14, 4, 4}, true, false, false},      // 12 vert_scrollbar_thumb
    {{30, 20, 14, 4, 4}, false, false, false},     // 13 horz_scrollbar_height
    {{28, 20, 14, 4, 4}, false, false, false},     // 14 horz_scrollbar_thumb
    {ALL(0), false, false, false},                 // 15 font_scale_x
    {ALL(0), false, false, false},                 // 16 font_scale_y
    {ALL(3), true, false, false},                  // 17
    {ALL(0), false, false, false},                 // 18
    {ALL(10), false, false, false},                // 19
    {{3, 7, 4, 7, 6}, true, false, false},         // 20
    {ALL(12), true, false, false},                 // 21
    {ALL(12), false, false, false},                // 22
    {ALL(3), true, false, false},                  // 23
    {ALL(12), false, false, false},                // 24
    {ALL(24), false, false, false},                // 25
    {ALL(12), true, false, false},                 // 26
    {ALL(24), false, false, false},                // 27
    {ALL(15), true, false, false},                 // 28
    {ALL(3), false, false, false},                 // 29
    {ALL(3), false, false, false},                 // 30
    {ALL(3), false, false, false},                 // 31
    {ALL(12), true, false, false},                 // 32
    {ALL(12), false, false, false},                // 33
    {ALL(3), true, false, false},                  // 34
    {ALL(12), true, false, false},                 // 35
    {ALL(12), false, false, false},                // 36
    {ALL(3), true, false, false},                  // 37
    {ALL(3), true, false, false},                  // 38
    {{3, 6, 3, 6, 3}, true, false, false},         // 39
    {{5, 12, 8, 8, 5}, true, false, false},        // 40
    {{5, 8, 5, 5, 5}, false, false, false},        // 41
    {{20, 22, 36, 25, 25}, false, false, false},   // 42
    {ALL(2), true, false, false},                  // 43
    {ALL(1), false, false, false},                 // 44
    {ALL(0), false, false, false},                 // 45
    {ALL(0), false, false, false},                 // 46
    {ALL(0.05f), false, false, false},             // 47
    {ALL(0), false, false, false},                 // 48
    {ALL(4), true, false, false},                  // 49
    {ALL(2), true, false, false},                  // 50
    {ALL(2), true, false, false},                  // 51
    {ALL(8), false, false, false},                 // 52
    {ALL(8), true, false, false},                  // 53
    {ALL(8), true, false, false},                  // 54
    {ALL(24), true, false, false},                 // 55
    {ALL(0), true, false, false},                  // 56
    {ALL(0), false, false, false},                 // 57
    {ALL(1), true, false, false},                  // 58
    {ALL(2), false, false, true},                  // 59 (scaled by its own rule)
    {ALL(2), false, false, true},                  // 60
    {ALL(12), true, false, false},                 // 61
    {ALL(4), false, false, false},                 // 62
    {{30, 30, 45, 25, 30}, false, false, false},   // 63
    {{30, 30, 60, 25, 40}, true, false, false},    // 64
    {{3, 0, 4, 0, 0}, true, false, false},         // 65
    {{5, 0, 5, 0, 0}, false, false, false},        // 66
};
#undef ALL
} // namespace

namespace
{
// Declared ahead because the constructor calls it above its definition. The unnamed namespace
// blocks of one source file are the same namespace, so this is the function defined further down.
void FillHueTable(float* table);
} // namespace

// Reads the record as a flat array of words, which holds only while the structure is laid out as
// MWIN_LAYOUT_WORDS consecutive words without gaps. An index out of range gives 0.
float _MWinLayoutSettings::Word(int n) const
{
    if (n < 0 || n >= MWIN_LAYOUT_WORDS) return 0;
    const _MWinLayoutWord* words = reinterpret_cast<const _MWinLayoutWord*>(this);
    // These are the words whose defaults are flagged integer. Read as floats, their bits would
    // give a meaningless tiny number, so they are converted from the integer member.
    if (n == 6 || n == 59 || n == 60) return (float)words[n].i;
    return words[n].f;
}

// Gives a pointer into this record, so writes change the layout directly. Unlike Word(), it leaves
// the choice between the float and integer member to the caller, and gives null for an index out
// of range.
_MWinLayoutWord* _MWinLayoutSettings::WordPtr(int n)
{
    if (n < 0 || n >= MWIN_LAYOUT_WORDS) return nullptr;
    return reinterpret_cast<_MWinLayoutWord*>(this) + n;
}

// The settings must have their defaults before UpdateScreenLayouts copies them at the end. The
// desktop, textures and fonts receive this object while it is still being built, so their
// constructors can rely only on what has been set up above them.
MWin::MWin(MWinHost* host) : m_host(host), m_background("MWin background", 0)
{
    memset(m_msg_collection, 0, sizeof(m_msg_collection));
    memset(m_msg_window, 0, sizeof(m_msg_window));
    memset(m_msg_button, 0, sizeof(m_msg_button));
    memset(&m_settings, 0, sizeof(m_settings));
    memset(m_active_layouts, 0, sizeof(m_active_layouts));
    FillHueTable(m_hue_table);
    for (int i = 0; i < MWIN_NUM_LAYOUTS; i++)
    {
        m_virtual_w[i] = 640;
        m_virtual_h[i] = 480;
    }
    SetDefaultSettings(1);
    PopupReset();
    MWinInstallVariousHooks();
    // The non-throwing form of new gives null on failure, which is what the assertion after it
    // tests. The same pattern is used for the textures and fonts.
    m_desktop = new (std::nothrow) MWinDesktop(this);
    DebugAssertPlainName(m_desktop != nullptr, "MWin::MWin", "Could not create desktop");
    m_textures = new (std::nothrow) MWinTextures(this);
    DebugAssertPlainName(m_textures != nullptr, "MWin::MWin", "Could not create textures");
    m_fonts = new (std::nothrow) MWinFonts(this);
    DebugAssertPlainName(m_fonts != nullptr, "MWin::MWin", "Could not create fonts");
    UpdateScreenLayouts();
}

MWin::~MWin()
{
    Destroy();
    m_background.Destroy();
}

// A non-zero argument resets everything handled here; zero leaves alone the general flags,
// background, panel settings and the layout words flagged full_only, such as the title bar height.
// Only the unscaled settings change, so the working layouts follow at the next
// UpdateScreenLayouts.
void MWin::SetDefaultSettings(char full)
{
    if (full)
    {
        for (char& flag : m_settings.general_flags)
            flag = 1;
        m_settings.activate_collection_under_mouse = 1;
        m_settings.activate_window_under_mouse = 1;
        m_settings.background_mode = 0;
        m_settings.background_file[0] = 0;
        m_settings.panel_hover_style = 0;
        m_settings.panel_full_background = 0;
        m_settings.panel_highlighted_background = 0;
        m_settings.inactive_text_alpha = 1.0f;
    }
    m_settings.shrink_to_fit = 1;
    m_settings.choice_highlight = 2; // a desktop computer
    m_settings.tab_selection_active = 1;
    m_settings.tab_auto_column_widths = 1;
    m_settings.tab_rows_as_strip = 1;
    m_settings.tab_alternate_rows = 1;
    for (char& s : m_settings.decoration_switches)
        s = 1;
    m_settings.decoration_blending_type = (char)255;
    const float decoration[9] = {0.8f, 0.3984f, 0.3984f, 0.3984f, 0.8f, 0.3984f, 0, 0, 0};
    memcpy(m_settings.decoration_colours, decoration, sizeof(decoration));
    const float graph[9] = {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 1, 1, 1};
    memcpy(m_settings.graph_colours, graph, sizeof(graph));
    m_settings.graph_plot_mode = 0;
    m_settings.graph_axes = 1;
    m_settings.graph_tick_mode = 1;
    for (float& c : m_settings.colour_chooser_border)
        c = 0;
    for (int layout = 0; layout < MWIN_NUM_LAYOUTS; layout++)
    {
        _MWinLayoutSettings& record = m_settings.layouts[layout];
        for (int word = 0; word < MWIN_LAYOUT_WORDS; word++)
        {
            const LayoutDefault& d = k_layout_defaults[word];
            if (d.full_only && !full) continue;
            _MWinLayoutWord* w = record.WordPtr(word);
            if (d.integer)
                w->i = (EngInt32)d.v[layout];
            else
                w->f = d.v[layout];
        }
    }
}

// Rebuilds the working layouts from the unscaled settings each time, so that repeated calls do not
// multiply the scale again. At a scale of 1.5, a text_margin of 7 becomes 10.5 however often this
// runs, while a desktop title_bar_height of 30 stays 30 because it isn't flagged scaled.
void MWin::UpdateScreenLayouts()
{
    const float scale = GetUIScale();
    for (int layout = 0; layout < MWIN_NUM_LAYOUTS; layout++)
    {
        m_active_layouts[layout] = m_settings.layouts[layout];
        if (scale == 1.0f) continue;
        _MWinLayoutSettings& record = m_active_layouts[layout];
        // The horizontal scale from GetUIScale is used for each flagged word, including those that
        // describe heights.
        for (int word = 0; word < MWIN_LAYOUT_WORDS; word++)
            if (k_layout_defaults[word].scaled) record.WordPtr(word)->f *= scale;
        _MWinLayoutWord* w59 = record.WordPtr(59);
        w59->i = EngRoundFloat(scale * (float)w59->i) * w59->i;
    }
}

// The pointer leads into the working copies: it stays valid while this object lives, but anything
// written through it is lost at the next UpdateScreenLayouts. Lasting changes belong in the
// settings.
_MWinLayoutSettings* MWin::GetScreenLayout()
{
    return &m_active_layouts[m_layout];
}

// An index out of range falls back to the current layout without an error, whereas SetScreenLayout
// reports it and changes nothing.
_MWinLayoutSettings* MWin::GetScreenLayout(int layout)
{
    if (layout < 0 || layout >= MWIN_NUM_LAYOUTS) layout = m_layout;
    return &m_active_layouts[layout];
}

// Switches each collection to the given layout. The active collection is deactivated while
// m_layout still names the old layout and activated again once all collections have the new one,
// so neither step runs against a half-changed desktop.
void MWin::SetScreenLayout(int layout)
{
    if (layout < 0 || layout >= MWIN_NUM_LAYOUTS)
    {
        DebugError(ENG_FN, "Invalid screen layout %d", layout);
        return;
    }
    UpdateScreenLayouts();
    MWinCollection* active = m_desktop ? m_desktop->GetActiveCollection() : nullptr;
    if (active) active->Deactivate();
    m_layout = layout;
    if (m_desktop)
        for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
            c->SetScreenLayout(layout);
    if (active) active->Activate();
    // Comes last because the popup sizes are to be taken after the new layout is in force.
    PopupSetDefaultSizes();
}

void MWin::SetScreenLayoutForDevice()
{
    SetScreenLayout(0);
}

// Gives 1 when the layout scale is switched off for this object, whatever the engine's global
// scale is.
float MWin::GetUIScale() const
{
    return m_use_layout_scale ? eng_layout_scale_x : 1.0f;
}
float MWin::GetUIScaleY() const
{
    return m_use_layout_scale ? eng_layout_scale_y : 1.0f;
}

void MWin::GetVirtualSize(int layout, float* w, float* h) const
{
    if (layout < 0 || layout >= MWIN_NUM_LAYOUTS) layout = 0;
    if (w) *w = m_virtual_w[layout];
    if (h) *h = m_virtual_h[layout];
}

// Finds where an item must start so that it keeps its centre once its size is scaled. With
// position 100, size 200 and scale 1.5 the result is 100 + (200 - 300) / 2 = 50, and the 300 wide
// item still centres on 200. It reads the engine's scale directly and so takes no notice of
// m_use_layout_scale.
float MWinCentreForScaleX(float position, float size)
{
    const float scale = eng_layout_scale_x;
    if (scale == 1.0f) return position;
    return position + (size - scale * size) / 2;
}

float MWinCentreForScaleY(float position, float size)
{
    const float scale = eng_layout_scale_y;
    if (scale == 1.0f) return position;
    return position + (size - scale * size) / 2;
}

// A value other than 0 or 1 is reported and counts as off.
char MWin::IsOn() const
{
    if (m_is_on == 1) return 1;
    if (m_is_on != 0) DebugError("MWin::IsOn", "m_is_on = %d.", (int)m_is_on);
    return 0;
}

// A failure to create graphics is only reported: the interface still counts as on and the result
// is still 1. Without a device the graphics are skipped, and CreateGraphicsObjects can be called
// once there is one.
char MWin::Startup()
{
    if (IsOn()) DebugError(ENG_FN, "MWin already on");
    // Must be set before CreateGraphicsObjects, which returns at once without creating anything
    // while the interface is off.
    m_is_on = 1;
    m_input_enabled = 1;
    if (eng_main_device && !CreateGraphicsObjects()) DebugError(ENG_FN, "Could not create graphics objects");
    SetScreenLayoutForDevice();
    return 1;
}

// Popups are turned off first, while the collections still exist. A call while already off is
// reported but still carries out the whole clean-up.
char MWin::Shutdown()
{
    PopupTurnOff();
    if (m_desktop) m_desktop->RemoveAllCollections();
    if (!IsOn()) DebugError(ENG_FN, "MWin not on");
    DestroyGraphicsObjects();
    // Puts the pointer outside any area with non-negative coordinates, so that nothing appears
    // hovered before the next move.
    m_mouse_x = -1;
    m_mouse_y = -1;
    m_is_on = 0;
    // Drops a waiting message, whose button has gone along with its collection.
    m_num_messages = 0;
    SetRenderNeeded();
    return 1;
}

// Can be called more than once, since each pointer is cleared after its deletion; the destructor
// relies on this. Shutdown has to run first because it still uses the desktop, textures and fonts.
void MWin::Destroy()
{
    if (IsOn()) Shutdown();
    if (m_desktop)
    {
        m_desktop->Destroy();
        delete m_desktop;
        m_desktop = nullptr;
    }
    delete m_textures;
    m_textures = nullptr;
    delete m_fonts;
    m_fonts = nullptr;
    // The screens object is only forgotten here, not deleted. Clearing the pointer also lets
    // SetScreens accept a new one.
    m_screens = nullptr;
}

// Carries on after a failure, so that one missing resource does not keep the others from loading;
// the result is 0 if textures, fonts, desktop graphics or the background failed. While the
// interface is off it does nothing and returns 1.
char MWin::CreateGraphicsObjects()
{
    if (!IsOn()) return 1;
    char result = 1;
    if (!m_textures->CreateTextures())
    {
        DebugError("MWin::CreateGraphicsObjects", "Could not load textures");
        result = 0;
    }
    if (!m_fonts->CreateFonts())
    {
        DebugError("MWin::CreateGraphicsObjects", "Could not load fonts");
        result = 0;
    }
    if (m_desktop && !m_desktop->CreateGraphics()) result = 0;
    if (!CreateBgClearImage()) result = 0;
    ColourCreateGraphics();
    // Refreshes the scaled layouts and the hover now that the graphics are in place, and asks for
    // a redraw.
    ButtonsChanged();
    return result;
}

void MWin::DestroyGraphicsObjects()
{
    if (m_textures && m_textures->IsCreated()) m_textures->DestroyTextures();
    if (m_fonts && m_fonts->IsCreated()) m_fonts->DestroyFonts();
    if (m_desktop) m_desktop->DestroyGraphics();
    ReleaseSpareTextures();
    m_background.Destroy();
}

// Only background mode 3 draws an image; in other modes the loaded one is released. A texture
// supplied in the settings takes precedence over the file and is used where it stands, without
// being copied into m_background.
char MWin::CreateBgClearImage()
{
    if (m_settings.background_mode != 3)
    {
        m_background.Destroy();
        return 1;
    }
    EngTexture* image = m_settings.background_texture;
    if (!image)
    {
        if (!m_background.LoadFromFile(m_settings.background_file, 0, 0, 0))
        {
            DebugError(ENG_FN, "Could not load background image <%s>", m_settings.background_file);
            // Falls back to clearing the colour, so that RenderFrame does not try to draw an image
            // that never loaded. This alters the stored settings, so later calls do not try the
            // file again until the mode is set back to 3.
            m_settings.background_mode = 1;
            return 0;
        }
        image = &m_background;
    }
    image->PositionRatioedFromInts(0, 0, 640, 480);
    return 1;
}

namespace
{
// The colour choosers' hue table: six segments of 42 or 43 entries, from red
// through magenta, blue, cyan, green and yellow back to red, so that a hue h
// of the usual circle (0 red) stands at entry (1 - h) x 255.
void FillHueTable(float* table)
{
    // Fills 256 entries of three floats, 768 in all. Entry 21 is (1, 0, 0.5), halfway from red to
    // magenta, and entry 85 is (0, 0, 1): blue has hue 2/3, and (1 - 2/3) x 255 = 85.
    for (int i = 0; i < 256; i++)
    {
        const float f = (float)i;
        float r, g, b;
        if (i <= 42)
            r = 1, g = 0, b = f / 42;
        else if (i <= 84)
            r = 1 - (f - 43) / 41, g = 0, b = 1;
        else if (i <= 127)
            r = 0, g = (f - 85) / 42, b = 1;
        else if (i <= 170)
            r = 0, g = 1, b = 1 - (f - 128) / 42;
        else if (i <= 212)
            r = (f - 171) / 42, g = 1, b = 0;
        else
            r = 1, g = 1 - (f - 213) / 42, b = 0;
        table[i * 3] = r;
        table[i * 3 + 1] = g;
        table[i * 3 + 2] = b;
    }
}
} // namespace

// Needs the textures object but not a device: without one the spare textures are skipped, while
// the table is still filled and the choosers are still updated.
char MWin::ColourCreateGraphics()
{
    if (!m_textures)
    {
        DebugError(ENG_FN, "No textures");
        return 0;
    }
    if (eng_main_device)
        for (int i = 0; i < 3; i++)
        {
            EngTexture* texture = m_textures->GetSpareTexture(i);
            // Set afresh on each pass because the call receives their addresses and may change
            // them.
            int width = MWIN_COLOUR_IMAGE_W, height = MWIN_COLOUR_IMAGE_H;
            if (!texture || !texture->CreateEmptyTexture(&width, &height, 0)) return 0;
        }
    FillHueTable(m_hue_table);
    // Every chooser set up so far redraws its gradients from the table.
    for (MWinCollection* c = m_desktop ? m_desktop->GetFirstCollection() : nullptr; c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            for (MWinGroup* g = w->GetFirstGroup(); g; g = g->GetNext())
                for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
                    if (b->GetType() == MWIN_BUTTON_COLOUR && b->IsSetUp())
                        static_cast<MWinColour*>(b)->UpdateColourFromHSB(0);
    return 1;
}

void MWin::ReleaseSpareTextures()
{
    if (m_textures) m_textures->ReleaseSpareTextures();
}

void MWin::GetSettings(_MWinSettings* out) const
{
    if (out) *out = m_settings;
}

// Copies the whole record but applies nothing by itself. New layout values show after the next
// UpdateScreenLayouts, for instance through ButtonsChanged, and a new background file is loaded
// only by CreateBgClearImage. A null pointer is ignored.
void MWin::SetSettings(const _MWinSettings* in)
{
    if (in) m_settings = *in;
}

MWinHost* MWin::GetHost(char may_be_null)
{
    if (!may_be_null) DebugAssert(m_host != nullptr, ENG_FN, "%s", "");
    return m_host;
}

// Takes the address of the caller's pointer and stores the pointer found there. It is meant to be
// called once; Destroy clears the pointer so that it can be set again.
void MWin::SetScreens(MWinScreens** screens)
{
    DebugAssert(m_screens == nullptr, ENG_FN, "Screens already set");
    if (screens) m_screens = *screens;
}

MWinScreens* MWin::GetScreens()
{
    DebugAssert(m_screens != nullptr, ENG_FN, "No screens");
    return m_screens;
}

void MWin::GotoScreen(EngUInt32 id, void* parameter)
{
    if (MWinScreens* screens = GetScreens()) screens->GotoScreen(id, parameter);
}

// Gives 0 when no screens object is set, without the assertion that GetScreens makes.
EngUInt32 MWin::GetCurrentScreen()
{
    return m_screens ? m_screens->GetCurrentScreen() : 0;
}

EngUInt32 MWin::GetPreviousScreen()
{
    return m_screens ? m_screens->GetPreviousScreen() : 0;
}

char MWin::AreScreensOn()
{
    return m_screens && IsOn() && m_screens->IsOn();
}

// The log argument decides whether a failed search is reported. Callers for whom a missing item is
// normal, such as ProcessDeferredCallbacks, pass 0.
MWinCollection* MWin::GetCollectionFromID(const char* id, char log)
{
    if (!m_desktop)
    {
        if (log) DebugError(ENG_FN, "No desktop");
        return nullptr;
    }
    return m_desktop->GetCollectionFromID(id, log);
}

// Works down one level at a time: the collection is found first, then the window inside it.
// GetButtonFromIDs adds the last step in the same way, and a failure at any level gives null.
MWinWindow* MWin::GetWindowFromIDs(const char* collection_id, const char* window_id, char log)
{
    if (MWinIsEmptyID(window_id))
    {
        if (log) DebugError(ENG_FN, "No Window ID");
        return nullptr;
    }
    MWinCollection* collection = GetCollectionFromID(collection_id, log);
    return collection ? collection->GetWindowFromID(window_id, log) : nullptr;
}

MWinButton* MWin::GetButtonFromIDs(const char* collection_id, const char* window_id, const char* button_id, char log)
{
    if (MWinIsEmptyID(button_id))
    {
        if (log) DebugError(ENG_FN, "No Button ID");
        return nullptr;
    }
    MWinWindow* window = GetWindowFromIDs(collection_id, window_id, log);
    return window ? window->GetButtonFromID(button_id, log) : nullptr;
}

// The left and top edges belong to the area, the right and bottom edges do not, so two areas that
// touch never both claim the pointer. With x 10 and w 20, the pointer is inside from 10 up to but
// not including 30. A null area gives 0.
char MWin::IsMouseInArea(const _Dimension* area, const _Dimension* offset) const
{
    if (!area) return 0;
    float x = area->x, y = area->y;
    if (offset)
    {
        x += offset->x;
        y += offset->y;
    }
    return m_mouse_x >= x && m_mouse_x < x + area->w && m_mouse_y >= y && m_mouse_y < y + area->h;
}

// Looks only at active windows of active collections, whereas GetEditingTextEdit searches them all
// and returns the field itself.
char MWin::IsAnyTextEditEditing()
{
    if (!m_desktop) return 0;
    for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
    {
        if (!c->IsActive()) continue;
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
        {
            if (!w->IsActive()) continue;
            if (w->IsAnyTextEditEditing()) return 1;
        }
    }
    return 0;
}

// Does its work through UpdateLanguageTexts on each window, whether or not the window or its
// collection is active.
void MWin::UpdateAllWindowPositions()
{
    if (!m_desktop) return;
    for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            w->UpdateLanguageTexts();
}

MWinFeedbackCB MWin::GetFeedbackCB(void** user) const
{
    if (user) *user = m_feedback_user;
    return m_feedback_cb;
}

void MWin::SetRenderNeeded()
{
    if (eng_main_program) eng_main_program->SetRenderNeeded();
}

// Draws one line of text centred vertically in the box, with align 1 for centred, 2 for right and
// other values for left. The margin is scaled by the interface scale, and offset, if given, is an
// x and y pair added to the box. A missing font or an empty text draws nothing, and the unnamed
// integer is ignored.
void MWin::DrawText(int font_num, int align, float margin, float x, float y, float w, float h, const float* offset,
                    const char* text, int count, int, char prepare, char shrink_to_fit)
{
    EngFont* font = m_fonts ? m_fonts->GetFont(font_num) : nullptr;
    if (!font || !text || !text[0]) return;
    margin *= GetUIScale();
    if (offset)
    {
        x += offset[0];
        y += offset[1];
    }
    float scale_x = 1, scale_y = 1;
    bool rescaled = false;
    if (shrink_to_fit)
    {
        const float width = font->GetStringWidth(text);
        // Centred text gives up the margin on both sides, other text on one. In a box 120 wide
        // with a scaled margin of 10, centred text has 100 to fit in and left-aligned text 110.
        // The width measured is that of the whole text, even if count asks for only part of it.
        const float available = w - (align == 1 ? 2 * margin : margin);
        if (width > 0 && width >= available)
        {
            // Without any room the text is left out rather than drawn at a
            // zero or mirrored scale.
            if (available <= 0) return;
            // The previous scale is kept for restoring after the draw. Text 200 wide with 100
            // available is drawn at half its horizontal scale, while its height stays the same.
            font->GetScale(&scale_x, &scale_y);
            font->SetScale(scale_x * available / width, scale_y);
            rescaled = true;
        }
    }
    // The margin keeps right-aligned text off the box's right edge as it keeps
    // left-aligned text off its left edge.
    const float anchor_x = align == 1 ? x + w / 2 : align == 2 ? x + w - margin : x + margin;
    // Pass prepare as 0 when the font drawing state is already set up, so that a run of texts does
    // not set and restore it for each one.
    if (prepare) EngFontPrepareForDrawing(1);
    font->DrawStringPartAligned(anchor_x, y + h / 2, (char)align, 1, text, count < 1 ? 0 : count, 0, 0);
    if (prepare) EngFontRestoreAfterDrawing();
    // The font object belongs to m_fonts and serves later draws too, so without this the squeezed
    // scale would carry over to them.
    if (rescaled) font->SetScale(scale_x, scale_y);
}

void MWin::DrawTextInArea(int font, int align, float margin, const _Dimension* area, const float* offset,
                          const char* text, int count, int reserved, char prepare, char shrink_to_fit)
{
    if (!area) return;
    DrawText(font, align, margin, area->x, area->y, area->w, area->h, offset, text, count, reserved, prepare,
             shrink_to_fit);
}

void MWin::DrawTextAt(int font, int align, float margin, float x, float y, float w, float h, const float* offset,
                      const char* text, int count, int reserved, char prepare, char shrink_to_fit)
{
    DrawText(font, align, margin, x, y, w, h, offset, text, count, reserved, prepare, shrink_to_fit);
}

void MWin::DrawMultilineTextInArea(int font_num, int align, float margin, const _Dimension* area, const float* offset,
                                   const char* text, char prepare)
{
    EngFont* font = m_fonts ? m_fonts->GetFont(font_num) : nullptr;
    if (!area || !font || !text) return;
    float x = area->x, y = area->y;
    if (offset)
    {
        x += offset[0];
        y += offset[1];
    }
    const float anchor_x = align == 1 ? x + area->w / 2 : align == 2 ? x + area->w - margin : x + margin;
    if (prepare) EngFontPrepareForDrawing(1);
    font->DrawMultilineText(anchor_x, y, area->w, area->h, (char)align, 0, text, 1, 0, nullptr, nullptr, nullptr,
                            nullptr);
    if (prepare) EngFontRestoreAfterDrawing();
}

// Stores the IDs rather than the button pointer, because the button may be gone by the time the
// call is made. A button without a window or collection cannot be found again by IDs, so the
// request is dropped.
void MWin::DeferCallback(MWinButton* button, const _MWinButtonCallbackInfo* info)
{
    MWinWindow* window = button ? button->GetWindow() : nullptr;
    MWinCollection* collection = window ? window->GetCollection() : nullptr;
    if (!collection || !info) return;
    m_deferred.push_back({collection->GetID(), window->GetID(), button->GetID(), *info});
}

// Runs at most one deferred call, the oldest, and returns 1 if it did. If the button no longer
// exists the entry is discarded and the result is 0.
char MWin::ProcessDeferredCallbacks()
{
    if (m_deferred.empty()) return 0;
    // Copied and removed before the callback runs, because the callback may defer further calls,
    // and growing the list would invalidate a reference into it.
    const DeferredCallback deferred = m_deferred.front();
    m_deferred.erase(m_deferred.begin());
    MWinButton* button =
        GetButtonFromIDs(deferred.collection.c_str(), deferred.window.c_str(), deferred.button.c_str(), 0);
    if (!button) return 0;
    _MWinButtonCallbackInfo info = deferred.info;
    // The stored information may still hold the pointer from when the call was deferred, so the
    // button just found replaces it.
    info.button = button;
    button->DoCallback(&info);
    return 1;
}

// Does one kind of work per call: a queued message first, then one deferred callback, and the
// desktop's own tick only if neither ran. A callback may have changed the collections, so the
// desktop waits for the next call.
char MWin::Tick()
{
    if (ProcessQueueMessages()) return 1;
    if (ProcessDeferredCallbacks()) return 1;
    if (!m_desktop)
    {
        DebugError(ENG_FN, "No desktop");
        return 0;
    }
    return m_desktop->Tick();
}

// Shared by both render entry points, which check beforehand that the device and desktop exist;
// nothing here tests them again. Each state it changes is put back at the end, and rendering is
// ended only if it was begun here, so it can run inside a frame the caller has already started.
char MWin::RenderFrame(bool popups)
{
    EngDevice* device = eng_main_device;
    bool began = false, prepared = false;
    // The popup pass leaves the background alone, since clearing or redrawing it would wipe out
    // what has already been drawn beneath the popup.
    if (!popups && m_settings.background_mode == 3)
    {
        began = device->BeginRenderingIfNeeded();
        prepared = device->PrepareFor2DIfNeededAlt(1);
        EngTexture* image = m_settings.background_texture ? m_settings.background_texture : &m_background;
        image->Draw();
    }
    else
    {
        // The clearing modes run before rendering begins, whereas the image of mode 3 is itself
        // drawn and so needs rendering begun and 2D prepared first.
        if (!popups && m_settings.background_mode == 1) device->ClearColour();
        if (!popups && m_settings.background_mode == 2) device->ClearColourAndDepth();
        prepared = device->PrepareFor2DIfNeededAlt(1);
        began = device->BeginRenderingIfNeeded();
    }
    const bool z_suspended = device->SuspendZBufferIfOn();
    char blend_on = 0;
    int source = 0, destination = 0;
    // Saved because drawing turns on its own blending; the caller's factors, or blending switched
    // off, are restored afterwards.
    device->GetBlendingState(&blend_on, &source, &destination);
    device->EnableBlendingType(0);
    char result = 1;
    if (popups)
        result = m_desktop->RenderPopupCollection();
    else
        m_desktop->Render();
    if (blend_on)
        device->EnableBlending(source, destination);
    else
        device->DisableBlending();
    if (z_suspended) device->ResumeZBuffer();
    if (began) device->EndRendering();
    if (prepared) device->RestoreAfter2D();
    return result;
}

char MWin::RenderMain()
{
    if (!eng_main_device || !IsOn() || !m_rendering_enabled) return 0;
    if (!m_desktop)
    {
        DebugError("MWin::RenderMain", "No desktop");
        return 0;
    }
    return RenderFrame(false);
}

// Returns 1 whenever the popup pass ran and drops the result of RenderFrame; 0 means that there
// was no popup or that rendering was not possible.
char MWin::RenderPopups()
{
    if (!eng_main_device || !IsOn() || !m_rendering_enabled || !m_popup_collection) return 0;
    if (!m_desktop)
    {
        DebugError("MWin::RenderPopups", "No desktop");
        return 0;
    }
    RenderFrame(true);
    return 1;
}

// The kinds are 1 move, 2 press or release, 3 double click, 4 wheel, 5 key down, 6 key up and 7
// character. Keys have a switch of their own besides the one for input as a whole. The result is 0
// when the input was not handled or the kind is unknown.
char MWin::HandleInput(int kind, int a, int b)
{
    if (!IsOn() || !m_input_enabled) return 0;
    switch (kind)
    {
    case 1:
    {
        // Pointer positions travel as the bits of two floats.
        float x, y;
        // Copies the bits instead of converting the value: a position of 1.0 arrives as the
        // integer 0x3F800000, and a cast would turn that into a huge coordinate.
        memcpy(&x, &a, sizeof(x));
        memcpy(&y, &b, sizeof(y));
        return MouseMove(x, y);
    }
    case 2:
        return ButtonPressed((char)a, (char)b, 0);
    case 3:
        return ButtonDoubleClicked((char)a);
    case 4:
        return MouseWheelMoved(a);
    case 5:
        return m_keys_enabled ? KeyDown(a) : 0;
    case 6:
        return m_keys_enabled ? KeyUp(a) : 0;
    case 7:
        return m_keys_enabled ? KeyDownChar(a) : 0;
    default:
        return 0;
    }
}

char MWin::MouseMove(float x, float y)
{
    if (!m_desktop)
    {
        DebugError("MWin::MouseMove", "No desktop");
        return 0;
    }
    if (EngMenuMouseMove((int)x, (int)y)) return 1;
    float lx, ly;
    // If the position cannot be converted the last one stays, and the desktop still handles the
    // move with it.
    if (EngMainConvertWindowPosToLayoutPos(x, y, &lx, &ly))
    {
        m_mouse_x = lx;
        m_mouse_y = ly;
    }
    return m_desktop->HandleMouseMove();
}

char MWin::MouseMove(int x, int y)
{
    return MouseMove((float)x, (float)y);
}

MWinButton* MWin::GetEditingTextEdit()
{
    if (!m_desktop) return nullptr;
    for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
        for (MWinWindow* w = c->GetFirstWindow(); w; w = w->GetNext())
            for (MWinGroup* g = w->GetFirstGroup(); g; g = g->GetNext())
                for (MWinButton* b = g->GetFirstButton(); b; b = b->GetNext())
                    if (b->GetType() == MWIN_BUTTON_TEXT_EDIT && b->TextEditIsEditing()) return b;
    return nullptr;
}

// Returns 0 when the press should go on to the desktop, either because no field was being edited
// away from the pointer or because the edit ended and the hover was refreshed. Returns 1 when the
// end of the edit changed so much that the press must stop here.
char MWin::EndEditingAwayFromPointer()
{
    MWinButton* field = GetEditingTextEdit();
    if (!field || field->IsMouseOver()) return 0;
    // A press elsewhere ends the edit first, without acceptance, and then
    // goes on to whatever lies under the pointer: the field holds the hover
    // while it edits, so without this the press only ended the edit and the
    // button under the pointer lost its click.
    const MWinButtonRef ref(field);
    MWinDesktop* desktop = m_desktop;
    // The hover is picked again where this press happened, which the system
    // pointer read by the end of the edit may no longer show.
    const float x = m_mouse_x, y = m_mouse_y;
    field->TextEditTurnOffEditing(0);
    // Ending the edit can run a callback that removes the field, replaces the desktop or shuts the
    // interface down. This test must come before m_desktop is used again.
    if (ref.Lost() || m_desktop != desktop || !IsOn()) return 1;
    m_mouse_x = x;
    m_mouse_y = y;
    // The move is handled on both sides of UpdateActiveCollection, so that the hover is also
    // worked out for whichever collection is active afterwards. ButtonsChanged follows the same
    // order.
    m_desktop->HandleMouseMove();
    m_desktop->UpdateActiveCollection();
    m_desktop->HandleMouseMove();
    return 0;
}

// The engine's menu has first claim on the press. Only the pressing of button 0 ends an edit;
// releases and other buttons go straight to the desktop.
char MWin::ButtonPressed(char button, char pressed, char extra)
{
    if (!m_desktop)
    {
        DebugError("MWin::ButtonPressed", "No desktop");
        return 0;
    }
    if (EngMenuMousePress(button, pressed)) return 1;
    // The field's callback may have changed the screen: the press is spent.
    if (button == 0 && pressed && EndEditingAwayFromPointer()) return 1;
    return m_desktop->HandleButtonPressed(button, pressed, extra);
}

char MWin::ButtonDoubleClicked(char button)
{
    if (!m_desktop)
    {
        DebugError("MWin::ButtonDoubleClicked", "No desktop");
        return 0;
    }
    return m_desktop->HandleDoubleClick(button);
}

char MWin::MouseWheelMoved(int count)
{
    if (!m_desktop)
    {
        DebugError("MWin::MouseWheelMoved", "No desktop");
        return 0;
    }
    return m_desktop->HandleMouseWheel(count);
}

char MWin::KeyDown(int key)
{
    if (!m_desktop)
    {
        DebugError("MWin::KeyDown", "No desktop");
        return 0;
    }
    return m_desktop->HandleKeyDown(key);
}

char MWin::KeyUp(int key)
{
    if (!m_desktop)
    {
        DebugError("MWin::KeyUp", "No desktop");
        return 0;
    }
    return m_desktop->HandleKeyUp(key);
}

char MWin::KeyDownChar(int ch)
{
    if (!m_desktop)
    {
        DebugError("MWin::KeyDownChar", "No desktop");
        return 0;
    }
    return m_desktop->HandleKeyDownChar(ch);
}

// Condenses the active collections, their order and whether each has a modal window into one
// number, so that comparing two tags shows a change. It uses the FNV-1a constants and steps, but
// mixes in a whole word at a time instead of a byte. Equal tags make a change very unlikely but do
// not rule it out.
EngUInt32 MWin::KeyTakerTag()
{
    if (!m_desktop || !IsOn()) return 0;
    EngUInt32 tag = 2166136261u;
    // The modal flag takes the lowest bit: serial 7 contributes 14 without a modal window and 15
    // with one.
    for (MWinCollection* c = m_desktop->GetFirstCollection(); c; c = c->GetNext())
        if (c->IsActive()) tag = (tag ^ (c->GetSerial() * 2u + (c->HasModalWindow() ? 1u : 0u))) * 16777619u;
    return tag;
}

// To be called when buttons have been added, removed or moved: the pointer may now lie over
// something else without having moved, so its position is read from the window and handled as a
// move. Without a main window there is no pointer to read, and nothing is done.
void MWin::ButtonsChanged()
{
    if (!m_desktop)
    {
        DebugError("MWin::ButtonsChanged", "No desktop");
        return;
    }
    if (!eng_main_window) return;
    UpdateScreenLayouts();
    int x = 0, y = 0;
    eng_main_window->GetMousePos(&x, &y);
    MouseMove(x, y);
    m_desktop->UpdateActiveCollection();
    MouseMove(x, y);
    SetRenderNeeded();
}

// The queue holds a single message, and a second one is refused with an error until
// ProcessQueueMessages has emptied it. The three IDs must all be non-empty.
char MWin::AddMessageToQueue(const char* collection_id, const char* window_id, const char* button_id,
                             _MWinMessageNum num)
{
    if (MWinIsEmptyID(collection_id) || MWinIsEmptyID(window_id) || MWinIsEmptyID(button_id))
    {
        DebugError(ENG_FN, "ID(s) invalid");
        return 0;
    }
    if (m_num_messages > 0)
    {
        DebugError(ENG_FN, "Queue not empty");
        return 0;
    }
    if (!MWinCopyID(m_msg_collection, collection_id) || !MWinCopyID(m_msg_window, window_id) ||
        !MWinCopyID(m_msg_button, button_id))
        return 0;
    // The count is raised only after all three IDs have been copied, so a failed copy leaves the
    // queue empty and the partly written IDs unused.
    m_msg_num = num;
    m_num_messages = 1;
    return 1;
}

char MWin::ProcessQueueMessages()
{
    if (m_num_messages <= 0) return 0;
    if (m_num_messages != 1) DebugError(ENG_FN, "Num messages != 1");
    MWinButton* button = GetButtonFromIDs(m_msg_collection, m_msg_window, m_msg_button, 1);
    if (!button)
    {
        DebugError(ENG_FN, "mwinp->GetButtonFromIDs() failed [%s, %s, %s]", m_msg_collection, m_msg_window,
                   m_msg_button);
        // Discards a message whose button cannot be found; otherwise it would fail again on each
        // tick and block new messages.
        m_num_messages = 0;
        return 0;
    }
    // The slot is emptied before the call: the callback may click again.
    const _MWinMessageNum num = m_msg_num;
    m_num_messages = 0;
    if (num == MWIN_MESSAGE_CALL_CALLBACK)
    {
        // A counter and not a flag, so that it stays above zero until the outermost callback has
        // returned if one dispatch runs inside another.
        m_dispatching++;
        button->CallCallback();
        m_dispatching--;
    }
    // A value of -1 means that no popup result is waiting. Finishing the popup here, after the
    // callback has returned, keeps it from being closed while its own button is still running. The
    // button is not touched again after the callback, which may have removed it.
    if (m_popup_pending_result != -1)
    {
        const char result = (char)m_popup_pending_result;
        // Reset before PopupFinish, so that a result set during that call is kept for later and
        // this one is not delivered twice.
        m_popup_pending_result = -1;
        PopupFinish(result);
    }
    return 1;
}

// Must be called while the button can still be found by its IDs, since the match is made through
// that search. The window and collection arguments are only checked for null. Deferred callbacks
// are left alone, as they look up their button again when their turn comes.
void MWin::RemoveAnyQueuedMessagesForButton(MWinButton* button, MWinWindow* window, MWinCollection* collection)
{
    if (!button || !window || !collection)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return;
    }
    // A window may hold two buttons of one ID (a page's rows beside the
    // screen's own, as the board set editor's Type beside the options
    // screen's): that is no fault. A queued message names its button by the
    // IDs, so only a message that resolves to this very button goes.
    if (m_num_messages > 0 && GetButtonFromIDs(m_msg_collection, m_msg_window, m_msg_button, 0) == button)
        m_num_messages = 0;
}
