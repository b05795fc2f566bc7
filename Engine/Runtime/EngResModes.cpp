/*
 * Builds a sorted table of distinct full-screen modes plus one windowed entry, and answers
 * questions about them by index or by entry pointer. All the work happens during construction: the
 * platform's or the caller's modes go through Build, which sets the set-up flag only when it
 * reaches its end. The getters test that flag first and return 0, null, false or a fixed text
 * while it is unset, so a failed construction shows up there or through IsSetup. Indexes refer to
 * the sorted order, and the table does not change after construction.
 */
#include "EngResModes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngProgram.h"
#include "EngWindow.h"
#include "PlatDisplay.h"

namespace
{
// One buffer shared by all objects: each anti-aliasing text overwrites the one before, so a caller
// that needs two at once must copy the first.
char g_aa_text[64];
} // namespace

EngResModes::EngResModes(bool offer_anti_aliasing) : m_offer_anti_aliasing(offer_anti_aliasing)
{
    m_text[0] = 0;
    // The check applies only when a program object exists; without one the modes are still read.
    // Returning early skips Build, so the object stays not set up.
    if (eng_main_program && eng_main_program->GetMainDeviceType() == ENG_DEVICE_NONE)
    {
        DebugError(ENG_FN, "Device type not set");
        return;
    }
    std::vector<PlatDisplayMode> offered;
    PlatDisplayMode desktop_mode;
    bool have_desktop = false;
    if (!PlatDisplayGetModes(&offered, &desktop_mode, &have_desktop))
    {
        DebugError(ENG_FN, "Could not create directx object");
        return;
    }
    std::vector<_DXUTDisplayMode> modes;
    for (const PlatDisplayMode& mode : offered)
        modes.push_back({mode.width, mode.height, mode.bit_depth, mode.refresh_rate});
    const _DXUTDisplayMode desktop = {desktop_mode.width, desktop_mode.height, desktop_mode.bit_depth,
                                      desktop_mode.refresh_rate};
    // The desktop mode is handed on only if the platform reported one; null makes Build use its
    // fallback for the windowed entry.
    Build(modes.data(), (int)modes.size(), have_desktop ? &desktop : nullptr);
}

EngResModes::EngResModes(const _DXUTDisplayMode* modes, int count, const _DXUTDisplayMode* desktop)
{
    m_text[0] = 0;
    Build(modes, count, desktop);
}

// The pointers given out by GetMode and GetWindowedMode point into this storage and end with the
// object.
EngResModes::~EngResModes()
{
    delete[] m_modes;
    delete m_windowed;
}

// Entry 0 is always "Off", so a mode passed through here has at least one entry; sample counts
// beyond ENG_RES_MODES_MAX_AA entries are dropped.
void EngResModes::AddAAEntries(_EngResMode* mode) const
{
    // "Off", then every sample count the renderer can make a window with (quality level 0 each).
    mode->num_aa = 1;
    mode->aa[0] = {0, 0};
    if (!m_offer_anti_aliasing) return;
    for (int type : PlatDisplayGetSampleCounts())
        if (mode->num_aa < ENG_RES_MODES_MAX_AA) mode->aa[mode->num_aa++] = {type, 0};
}

void EngResModes::Build(const _DXUTDisplayMode* modes, int count, const _DXUTDisplayMode* desktop)
{
    m_windowed = new _EngResMode();
    m_modes = new _EngResMode[ENG_RES_MODES_MAX]();
    for (int i = 0; i < count && modes; i++)
    {
        // Refresh rate is not compared, so 1920 x 1080 x 32 at 60 Hz and at 75 Hz become one
        // entry.
        bool listed = false;
        for (int j = 0; j < m_num_modes; j++)
            if (m_modes[j].width == modes[i].width && m_modes[j].height == modes[i].height &&
                m_modes[j].bit_depth == modes[i].bit_depth)
                listed = true;
        // Duplicates are skipped before the test for a full table, so a repeat arriving when it is
        // full does not end the loop.
        if (listed) continue;
        if (m_num_modes == ENG_RES_MODES_MAX)
        {
            DebugNote("Not all modes were added.");
            break;
        }
        _EngResMode& mode = m_modes[m_num_modes++];
        mode.width = modes[i].width;
        mode.height = modes[i].height;
        mode.bit_depth = modes[i].bit_depth;
        mode.format = modes[i].bit_depth;
        AddAAEntries(&mode);
    }
    // Leaving here keeps the set-up flag unset, so the getters refuse to work with an empty table.
    if (m_num_modes == 0)
    {
        DebugError(ENG_FN, "No modes.");
        return;
    }
    // Deepest colour first, then widest, then tallest: 800 x 600 x 32, 1920 x 1080 x 16 and 1280 x
    // 720 x 32 end up as 1280 x 720 x 32, 800 x 600 x 32, 1920 x 1080 x 16.
    std::stable_sort(m_modes, m_modes + m_num_modes,
                     [](const _EngResMode& a, const _EngResMode& b)
                     {
                         if (a.bit_depth != b.bit_depth) return a.bit_depth > b.bit_depth;
                         if (a.width != b.width) return a.width > b.width;
                         return a.height > b.height;
                     });
    if (desktop)
    {
        m_windowed->width = desktop->width;
        m_windowed->height = desktop->height;
        m_windowed->bit_depth = desktop->bit_depth;
        m_windowed->format = desktop->bit_depth;
        AddAAEntries(m_windowed);
    }
    else
    {
        // With no desktop mode to copy, the windowed entry gets 32 bits and a single anti-aliasing
        // entry, and no sample counts are added.
        m_windowed->bit_depth = 32;
        m_windowed->num_aa = 1;
    }
    m_setup = true;
}

bool EngResModes::IsSetup()
{
    if (m_setup && m_num_modes == 0)
    {
        DebugError(ENG_FN, "No modes.");
        m_setup = false;
    }
    return m_setup;
}

int EngResModes::GetNumModes()
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    return m_num_modes;
}

_EngResMode* EngResModes::GetMode(int index)
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    if (index < 0 || index >= m_num_modes)
    {
        DebugError(ENG_FN, "Bad mode num %d (%d).", index, m_num_modes);
        return nullptr;
    }
    return &m_modes[index];
}

_EngResMode* EngResModes::GetWindowedMode()
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    return m_windowed;
}

// The three sizes are both input and output: they hold the wanted mode on entry and the chosen one
// on success, and stay untouched on failure. The refresh rate is optional and comes back as 0,
// since the table keeps none.
bool EngResModes::GetClosestFullScreenModeToMode(int* width, int* height, int* bit_depth, int* refresh_rate)
{
    if (!width || !height || !bit_depth)
    {
        DebugError(ENG_FN, "Invalid Parameters");
        return false;
    }
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    int best = -1;
    long best_score = 0;
    for (int i = 0; i < m_num_modes; i++)
    {
        // One bit of depth weighs as much as 10000 pixels, so depth decides first. For 1024 x 768
        // x 32, 1280 x 720 x 32 scores 256 + 48 = 304 and beats 1024 x 768 x 16 with 160000.
        const long score = labs((long)m_modes[i].width - *width) + labs((long)m_modes[i].height - *height) +
                           10000L * labs((long)m_modes[i].bit_depth - *bit_depth);
        // On equal scores the earlier entry stays, which at equal depth is the wider one.
        if (best < 0 || score < best_score)
        {
            best = i;
            best_score = score;
        }
    }
    if (best < 0)
    {
        DebugError(ENG_FN, "Could not get closest mode");
        return false;
    }
    *width = m_modes[best].width;
    *height = m_modes[best].height;
    *bit_depth = m_modes[best].bit_depth;
    if (refresh_rate) *refresh_rate = 0;
    return true;
}

bool EngResModes::GetWindowedModeDetails(int* width, int* height, int* bit_depth, int* refresh_rate)
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // The size is asked for at each call instead of being read from the windowed entry; only the
    // depth comes from the table.
    EngMiscGetDesktopArea_PC(nullptr, nullptr, width, height, 1);
    if (bit_depth) *bit_depth = m_windowed->bit_depth;
    if (refresh_rate) *refresh_rate = 0;
    return true;
}

// Returns an index for GetMode. 0 is also the answer when the object is not set up, so it does not
// prove a match.
int EngResModes::GetFullscreenModeNumberFromSettings(int width, int height, int bit_depth)
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    int best = 0;
    long best_score = -1;
    for (int i = 0; i < m_num_modes; i++)
    {
        // Depth weighs only 10 per bit here, unlike in GetClosestFullScreenModeToMode, so the two
        // can choose differently. For 1024 x 768 x 32, 1024 x 768 x 16 scores 160 and beats 1280 x
        // 720 x 32 with 304.
        const long score = labs((long)m_modes[i].width - width) + labs((long)m_modes[i].height - height) +
                           10L * labs((long)m_modes[i].bit_depth - bit_depth);
        if (best_score < 0 || score < best_score)
        {
            best = i;
            best_score = score;
        }
    }
    return best;
}

int EngResModes::GetFullScreenModeNumberForCurrentFullscreenMode()
{
    if (eng_screen_windowed)
    {
        DebugError(ENG_FN, "Not fullscreen");
        return 0;
    }
    return GetFullscreenModeNumberFromSettings(eng_screen_width, eng_screen_height, eng_screen_bit_depth);
}

// The text lives in the object and is overwritten by the next call; on an error it is empty, not
// null.
const char* EngResModes::GetFullScreenResModeEntryAsString(int index)
{
    m_text[0] = 0;
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return m_text;
    }
    if (index < 0 || index >= m_num_modes)
    {
        DebugError(ENG_FN, "Bad mode num");
        return m_text;
    }
    snprintf(m_text, sizeof(m_text), "%d x %d x %d", m_modes[index].width, m_modes[index].height,
             m_modes[index].bit_depth);
    return m_text;
}

// Compares addresses, not contents: only pointers obtained from this object pass, and a copy of a
// mode does not. Callers test this before reading through the pointer.
bool EngResModes::KnownMode(const _EngResMode* mode) const
{
    return mode == m_windowed || (m_modes && mode >= m_modes && mode < m_modes + m_num_modes);
}

int EngResModes::GetNumAAEntriesForMode(const _EngResMode* mode)
{
    if (!mode)
    {
        DebugError(ENG_FN, "Invalid parameter");
        return 0;
    }
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (!KnownMode(mode))
    {
        DebugError(ENG_FN, "Unknown mode");
        return 0;
    }
    return mode->num_aa;
}

int EngResModes::GetNumAAEntriesForWindowedMode()
{
    return m_setup ? GetNumAAEntriesForMode(m_windowed) : 0;
}

int EngResModes::GetNumAAEntriesForFullscreenMode(int index)
{
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return 0;
    }
    if (index < 0 || index >= m_num_modes)
    {
        DebugError(ENG_FN, "Invalid Mode Number %d", index);
        return 0;
    }
    return m_modes[index].num_aa;
}

const char* EngResModes::GetAAEntryForModeAsString(const _EngResMode* mode, int entry)
{
    if (!mode)
    {
        DebugError(ENG_FN, "Invalid parameters");
        return "";
    }
    if (!m_setup)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return "";
    }
    if (!KnownMode(mode))
    {
        DebugError(ENG_FN, "Unknown mode");
        return "";
    }
    if (entry < 0 || entry >= mode->num_aa)
    {
        DebugError(ENG_FN, "Bad aa num");
        return "";
    }
    return AAEntryToString_DX9(&mode->aa[entry]);
}

const char* EngResModes::GetAAEntryForWindowedModeAsString(int entry)
{
    if (!m_setup) return "Modes Not Setup";
    if (entry < 0 || entry >= m_windowed->num_aa) return "Invalid AA Number";
    return AAEntryToString_DX9(&m_windowed->aa[entry]);
}

// A bad index gives null while a bad entry gives a text, so the result must be checked before it
// is printed.
const char* EngResModes::GetAAEntryForFullscreenModeAsString(int index, int entry)
{
    if (!m_setup) return "Modes Not Setup";
    if (index < 0 || index >= m_num_modes)
    {
        DebugError(ENG_FN, "Invalid Mode Number %d", index);
        return nullptr;
    }
    if (entry < 0 || entry >= m_modes[index].num_aa) return "Invalid AA Number";
    return AAEntryToString_DX9(&m_modes[index].aa[entry]);
}

// Type 0 is "Off" and type 1 shows its quality counted from 1. For types 2 to 16 the level appears
// only above quality 0: type 4 gives "4x4" at quality 0 and "4x4 Level 3" at quality 2.
const char* EngResModes::AAEntryToString_DX9(const _EngResModeAA* entry)
{
    if (!entry)
        snprintf(g_aa_text, sizeof(g_aa_text), "(error)");
    else if (entry->type == 0)
        snprintf(g_aa_text, sizeof(g_aa_text), "Off");
    else if (entry->type == 1)
        snprintf(g_aa_text, sizeof(g_aa_text), "Level %d", entry->quality + 1);
    else if (entry->type >= 2 && entry->type <= 16)
    {
        if (entry->quality > 0)
            snprintf(g_aa_text, sizeof(g_aa_text), "%dx%d Level %d", entry->type, entry->type, entry->quality + 1);
        else
            snprintf(g_aa_text, sizeof(g_aa_text), "%dx%d", entry->type, entry->type);
    }
    else
        snprintf(g_aa_text, sizeof(g_aa_text), "?");
    return g_aa_text;
}
