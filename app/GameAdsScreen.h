#pragma once
// The promotion screen ("GADS"): the maker's other titles one at a time, with
// the title, four lines of description, one or two pictures, Prev and Next,
// the action button (download, store hint or home page) and Tell A Friend.
// The titles and what the buttons do live in GameAds.
#include "EngTypes.h"
#include "MainScreen.h"
#include "ScreenLayouts.h"

enum GameAdsMember
{
    GAMEADS_TITLE,
    GAMEADS_PIC1BG,
    GAMEADS_PIC1,
    GAMEADS_PIC2BG,
    GAMEADS_PIC2,
    GAMEADS_PICCENBG,
    GAMEADS_PICCEN,
    GAMEADS_DESC1,
    GAMEADS_DESC2,
    GAMEADS_DESC3,
    GAMEADS_DESC4,
    GAMEADS_DOWNLOAD,
    GAMEADS_TELLAFRIEND,
    GAMEADS_PREV,
    GAMEADS_NEXT,
    GAMEADS_NUM_MEMBERS
};

class GameAdsCollectionController : private ScreenPointers<GAMEADS_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit GameAdsCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The collection with its titled window (title bar and a "Back" hide button).
    char CreateCollection(MWin* mwin) override;
};

class GameAdsCC : public GameAdsCollectionController
{
  public:
    explicit GameAdsCC(MWinScreens* screens);
    ~GameAdsCC() override;

    // Browsing: Prev, Next and a back button.
    void SetBrowseMode() { m_browse = 1; }
    void StartingCB(void* parameter) override;
    // Presses act on the next tick.
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;
    void TickCB() override;
    // The pictures after the graphics device is made again, and before it goes.
    void CreateGraphics();
    void ReleaseGraphics();

    MWinButton* GetActionButton() const { return m_action; }
    MWinButton* GetBackButton() const { return m_back; }
    char IsPulsing() const { return m_pulse; }

  private:
    bool DispatchButton(MWinButton* button);
    void Step(int direction);
    void Leave();
    void ForgetButtons();
    bool IsShowingScreen();
    MWinButton* Find(const char* id, char log);
    // The loaded pictures onto the picture buttons of the entry's arrangement.
    void AttachPictures();

    EngUInt8 m_browse = 0;
    MWinButton* m_prev = nullptr;
    MWinButton* m_next = nullptr;
    MWinButton* m_back = nullptr;
    MWinButton* m_tell = nullptr;
    MWinButton* m_action = nullptr;
    MWinButton* m_pic1_bg = nullptr;
    MWinButton* m_pic1 = nullptr;
    MWinButton* m_pic2_bg = nullptr;
    MWinButton* m_pic2 = nullptr;
    MWinButton* m_pic_cen = nullptr;
    MWinButton* m_pic_cen_bg = nullptr;
    float m_action_colour[4] = {1, 1, 1, 1};
    EngUInt8 m_action_colour_saved = 0;
    MWinButton* m_pressed = nullptr;
    EngUInt8 m_pulse = 0;
    float m_pulse_phase = 0.0f;
};
