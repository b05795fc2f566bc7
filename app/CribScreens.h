#pragma once
// The program's screen registry: it owns the controller of every main screen
// and the screen group of every feature, registers them under their
// four-character IDs and reacts to screen changes.
//
// Screens whose pages come with later features are registered now as
// generated classes of one empty full-screen page; a feature's group that
// is not built yet registers no screens. The players' group registers the
// player screen, the first one shown.
#include "AboutScreen.h"
#include "CardsScreens.h"
#include "ChalScreens.h"
#include "AccountScreens.h"
#include "FeaturesScreen.h"
#include "GameAdsScreen.h"
#include "HelpScreens.h"
#include "MWinScreens.h"
#include "MainScreen.h"
#include "MpScreens.h"
#include "ModulesScreens.h"
#include "DisplayScreen.h"
#include "GeneralScreen.h"
#include "KeysScreen.h"
#include "OptionsScreen.h"
#include "PausedMpGameScreen.h"
#include "PreMpGameScreen.h"
#include "ScreenLayouts.h"
#include "StartupScreen.h"
#include "StatsScreen.h"
#include "TourScreens.h"
#include "UserScreens.h"

class Game;

// Main screen IDs, first character in the most significant byte.
#define CRIB_SCREEN_MAIN ENG_FOURCC('M', 'A', 'I', 'N')
#define CRIB_SCREEN_GAME ENG_FOURCC('G', 'A', 'M', 'E')
#define CRIB_SCREEN_ABOUT ENG_FOURCC('A', 'B', 'O', 'T')
#define CRIB_SCREEN_OPTIONS ENG_FOURCC('O', 'P', 'T', 'N')
#define CRIB_SCREEN_STATS ENG_FOURCC('S', 'T', 'A', 'T')
#define CRIB_SCREEN_PAUSE ENG_FOURCC('P', 'A', 'U', 'S')
#define CRIB_SCREEN_HELP ENG_FOURCC('H', 'E', 'L', 'P')
#define CRIB_SCREEN_GENERAL ENG_FOURCC('G', 'E', 'N', 'L')
#define CRIB_SCREEN_DISPLAY ENG_FOURCC('D', 'I', 'S', 'P')
#define CRIB_SCREEN_STARTUP ENG_FOURCC('S', 'T', 'A', 'R')
#define CRIB_SCREEN_KEYS ENG_FOURCC('K', 'E', 'Y', 'S')
#define CRIB_SCREEN_PRE_MP PRE_MP_GAME_SCREEN_ID
#define CRIB_SCREEN_PAUSED_MP PAUSED_MP_GAME_SCREEN_ID
#define CRIB_SCREEN_POPUP ENG_FOURCC('P', 'O', 'P', 'U')
#define CRIB_SCREEN_ADS ENG_FOURCC('G', 'A', 'D', 'S')
#define CRIB_SCREEN_LOG ENG_FOURCC('m', 'L', 'O', 'G')
#define CRIB_SCREEN_FEATURES ENG_FOURCC('m', 'F', 'E', 'T')

// A feature's group of screens: it registers its screens and forgets its
// controllers' pointers when their collections go.
class CribScreenGroup
{
  public:
    explicit CribScreenGroup(MWinScreens* screens) : m_screens(screens) {}
    virtual ~CribScreenGroup() {}
    virtual bool AddAllToScreens() { return true; }
    virtual void ClearPointers() {}
    virtual bool CreateGraphics() { return true; }
    virtual void DestroyGraphics() {}

  protected:
    MWinScreens* m_screens;
};

// The deck designer's screens, a group of the decks floor.
class CardsScreensGroup : public CribScreenGroup
{
  public:
    explicit CardsScreensGroup(MWinScreens* screens);
    ~CardsScreensGroup() override;
    bool AddAllToScreens() override { return m_group.AddAllToScreens() != 0; }
    void ClearPointers() override { m_group.ClearAllPointers(); }
    bool CreateGraphics() override { return m_group.CreateGraphics() != 0; }
    void DestroyGraphics() override { m_group.DestroyGraphics(); }
    CardsScreens* GetScreens() { return &m_group; }

  private:
    CardsScreens m_group;
};
// The network account's screens, a group of the online floor.
class AccountScreensGroup : public CribScreenGroup
{
  public:
    explicit AccountScreensGroup(MWinScreens* screens) : CribScreenGroup(screens), m_group(screens) {}
    bool AddAllToScreens() override { return m_group.AddAllToScreens(m_screens); }
    void ClearPointers() override { m_group.ClearPointers(); }
    bool CreateGraphics() override
    {
        m_group.GraphicsCreated();
        return true;
    }
    void DestroyGraphics() override { m_group.GraphicsDestroyed(); }
    AccountScreens* GetScreens() { return &m_group; }

  private:
    AccountScreens m_group;
};
// The tournament screens, a group of the online floor.
class TourScreensGroup : public CribScreenGroup
{
  public:
    explicit TourScreensGroup(MWinScreens* screens) : CribScreenGroup(screens), m_group(screens) {}
    bool AddAllToScreens() override { return m_group.AddAllToScreens(); }
    void ClearPointers() override { m_group.ClearPointers(); }
    bool CreateGraphics() override { return m_group.GraphicsCreated(); }
    void DestroyGraphics() override { m_group.GraphicsDestroying(); }
    TourScreens* GetScreens() { return &m_group; }

  private:
    TourScreens m_group;
};
// The online challenges' screens, a group of the online floor.
class ChalScreensGroup : public CribScreenGroup
{
  public:
    explicit ChalScreensGroup(MWinScreens* screens);
    bool AddAllToScreens() override { return m_group.AddAllToScreens(); }
    void ClearPointers() override { m_group.ClearPointers(); }
    bool CreateGraphics() override { return m_group.GraphicsCreated(); }
    ChalScreens* GetScreens() { return &m_group; }

  private:
    ChalScreens m_group;
};

class CribScreens : public MWinScreens, public OptionsHost
{
  public:
    CribScreens(Game* game, MWin* mwin);
    ~CribScreens() override;
    CribScreens(const CribScreens&) = delete;
    CribScreens& operator=(const CribScreens&) = delete;

    char CreateScreens() override;
    void PreStartScreenCB() override;
    void PreChangingScreenCB() override;
    void PostChangingScreenCB(EngUInt32 screen) override;
    void ScreensEndedCB() override;

    // The option pages' button pointers (the pages live inside the options
    // screen and go with its collection).
    void ClearOptionPagePointers();
    // Every controller's pointers: their collections were removed.
    void ClearAllPointers();
    bool CreateGraphics();
    void DestroyGraphics();

    Game* GetGame() const { return m_game; }
    MainCC* GetMainCC();
    GameCC* GetGameCC();
    StatsCC* GetStatsCC();
    OptionsCC* GetOptionsCC();
    GeneralCC* GetGeneralCC();
    DisplayCC* GetDisplayCC();
    StartupCC* GetStartupCC();
    KeysCC* GetKeysCC();
    PreMpGameCC* GetPreMpGameCC();
    GameAdsCC* GetGameAdsCC();
    UserScreens* GetUserScreens();
    ModulesScreens* GetModulesScreens();
    CardsScreens* GetCardsScreens();
    MpScreens* GetMpScreens();
    AccountScreens* GetAccountScreens();
    ChalScreens* GetChalScreens();
    TourScreens* GetTourScreens();

    // The options screen's host.
    const char* MissingOptionsGroup() override;
    ScreenLayoutController* GetOptionsPageCC(int kind) override;
    void OptionsPageBack(int kind) override;
    bool IsBoardEditorShown() override;
    void ForgetBoardEditor() override;
    void CloseBoardEditor() override;
    void SaveDisplaySettings() override;
    void WriteDisplaySettings() override;
    unsigned char* StartupWindowSetting() override;
    bool IsSoundSwitchedOn() override;
    bool GetDisplaySizes(_OptionsDisplaySizes* sizes) override;
    void DoneWithScreen() override;
    void SetMainReturning() override;

  protected:
    bool Register(EngUInt32 id, MWinCollectionController* controller);

    Game* m_game;
    MainCC* m_main;
    GameCC* m_game_setup;
    OptionsCC* m_options;
    StatsCC* m_stats;
    GeneralCC* m_general;
    DisplayCC* m_display;
    StartupCC* m_startup;
    KeysCC* m_keys;
    HelpCC* m_help;
    PauseCC* m_pause;
    AboutCC* m_about;
    PreMpGameCC* m_pre_mp_game;
    PausedMpGameCC* m_paused_mp_game;
    PopupCC* m_popup;
    GameAdsCC* m_game_ads;
    UserScreens* m_user_screens;
    ModulesScreens* m_modules_screens;
    MpScreens* m_mp_screens;
    CardsScreensGroup* m_cards_screens;
    AccountScreensGroup* m_account_screens;
    TourScreensGroup* m_tour_screens;
    ChalScreensGroup* m_chal_screens;
};
