#pragma once
// The display system page: full screen or windowed, the full-screen
// resolution and the anti-aliasing level, from what the display offers.
// "Change" is offered only when the choice differs from the device as it
// runs; it asks the program window to make the new device on its next tick
// and leaves the page.
#include "ScreenLayouts.h"

class EngResModes;
struct _EngResMode;

class SystemCollectionController : private ScreenPointers<10>, public ScreenLayoutController
{
  public:
    enum
    {
        M_BG,
        M_MODE_TEXT,
        M_MODE,
        M_RES,
        M_FREQ_TEXT,
        M_FREQ,
        M_AA_TEXT,
        M_AA,
        M_AA_INFO,
        M_CHANGE,
        M_NUM
    };
    explicit SystemCollectionController(MWinScreens* screens);

    MWinButton* Bg() const { return GetButton(M_BG); }
    MWinButton* Mode() const { return GetButton(M_MODE); }
    MWinButton* Res() const { return GetButton(M_RES); }
    MWinButton* Freq() const { return GetButton(M_FREQ); }
    MWinButton* Aa() const { return GetButton(M_AA); }
    MWinButton* AaInfo() const { return GetButton(M_AA_INFO); }
    MWinButton* Change() const { return GetButton(M_CHANGE); }
};

class SystemCC : public SystemCollectionController
{
  public:
    explicit SystemCC(MWinScreens* screens) : SystemCollectionController(screens) {}
    ~SystemCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateButtons();
    void ModeCB();
    void AaCB(_MWinButtonCallbackInfo* info);
    void AaInfoCB();
    void ChangeCB();
    void BackCB();
    void ResChangeDone();

    const char* GetResListString(int entry);
    const char* GetAAListString(int entry);

    bool IsChanged() const { return m_changed != 0; }
    EngResModes* GetModes() const { return m_modes; }

  private:
    char m_changed = 0;
    char m_windowed_at_start = 0;
    int m_mode_at_start = 0;
    int m_aa_at_start = 0;
    int m_aa_current = 0;
    EngResModes* m_modes = nullptr;
    _EngResMode* m_current_mode = nullptr;
};

// Where the page's mode list comes from: the display's own unless a maker is
// given (tests hand the page lists of their own making). The page owns what
// the maker returns; null stands for a display without modes.
typedef EngResModes* (*SystemModeListMaker)();
void SystemSetModeListMaker(SystemModeListMaker maker);

const char* SystemControlGetModeListStringsCB(int entry, MWinButton* button, void* user);
const char* SystemControlGetResListStringsCB(int entry, MWinButton* button, void* user);
const char* SystemControlGetAAListStringsCB(int entry, MWinButton* button, void* user);
void SystemControlResChangeDoneCB(void* user);
