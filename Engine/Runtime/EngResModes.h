#pragma once
// The display's full-screen modes and, for each mode and for the windowed
// (desktop) mode, the anti-alias choices with their display texts.
#include "EngDeviceSettings.h"
#include "EngTypes.h"

#define ENG_RES_MODES_MAX 512
#define ENG_RES_MODES_MAX_AA 20

struct _EngResModeAA
{
    int type;    // multisample count; 0 = off
    int quality; // quality level
};

struct _EngResMode
{
    int width, height;
    int bit_depth;
    int format;
    int num_aa;
    _EngResModeAA aa[ENG_RES_MODES_MAX_AA];
};

class EngResModes
{
  public:
    // Lists the primary display's modes. Without anti-aliasing each mode offers
    // "Off" only, and the renderer is not asked which sample counts it can make
    // (a window and a context per count).
    explicit EngResModes(bool offer_anti_aliasing = true);
    // Test support: lists the given modes and desktop instead of the display's.
    EngResModes(const _DXUTDisplayMode* modes, int count, const _DXUTDisplayMode* desktop);
    ~EngResModes();

    bool IsSetup();
    int GetNumModes();
    _EngResMode* GetMode(int index);
    _EngResMode* GetWindowedMode();
    bool GetClosestFullScreenModeToMode(int* width, int* height, int* bit_depth, int* refresh_rate);
    bool GetWindowedModeDetails(int* width, int* height, int* bit_depth, int* refresh_rate);
    int GetFullscreenModeNumberFromSettings(int width, int height, int bit_depth);
    int GetFullScreenModeNumberForCurrentFullscreenMode();
    const char* GetFullScreenResModeEntryAsString(int index);
    int GetNumAAEntriesForMode(const _EngResMode* mode);
    int GetNumAAEntriesForWindowedMode();
    int GetNumAAEntriesForFullscreenMode(int index);
    const char* GetAAEntryForModeAsString(const _EngResMode* mode, int entry);
    const char* GetAAEntryForWindowedModeAsString(int entry);
    const char* GetAAEntryForFullscreenModeAsString(int index, int entry);
    static const char* AAEntryToString_DX9(const _EngResModeAA* entry);

  private:
    void Build(const _DXUTDisplayMode* modes, int count, const _DXUTDisplayMode* desktop);
    bool KnownMode(const _EngResMode* mode) const;
    void AddAAEntries(_EngResMode* mode) const;

    bool m_setup = false;
    bool m_offer_anti_aliasing = true;
    int m_num_modes = 0;
    _EngResMode* m_modes = nullptr;
    _EngResMode* m_windowed = nullptr;
    char m_text[128];
};
