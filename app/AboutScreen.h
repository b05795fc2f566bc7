#pragma once
// The about screen ("ABOT"): the program's title and version, the maker's
// credit, the credits of the font and card pictures the program ships, the
// notice line, and the maker's home page, forum and the log viewer. From the
// menus it always sits just above the main menu; from the game it leads back
// to the table.
#include "EngTypes.h"
#include "MainScreen.h"
#include "ScreenLayouts.h"

enum AboutMember
{
    ABOUT_FRAME1,
    ABOUT_TITLE,
    ABOUT_VERSION,
    ABOUT_BOXCREATED,
    ABOUT_CREATED1,
    ABOUT_CREATED2,
    ABOUT_BOXREST,
    ABOUT_COPYRIGHT,
    ABOUT_CARD1,
    ABOUT_CARD2,
    ABOUT_DECKS1,
    ABOUT_DECKS2,
    ABOUT_HOME,
    ABOUT_LOGS,
    ABOUT_FORUMS,
    ABOUT_NUM_MEMBERS
};

#define ABOUT_VERSION_SIZE 64

class AboutCollectionController : private ScreenPointers<ABOUT_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit AboutCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The collection with its titled window (title bar and a "Back" hide button).
    char CreateCollection(MWin* mwin) override;
};

class AboutCC : public AboutCollectionController
{
  public:
    explicit AboutCC(MWinScreens* screens) : AboutCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    // The version line: "%s %6.2f" of the version word and the version.
    static void FormatVersion(char* buffer, int size, const char* word, float version);
    // How many times the screen was filled (tests).
    int GetSetupCount() const { return m_setups; }

  private:
    EngUInt8 m_reentry = 0;
    int m_setups = 0;
};
