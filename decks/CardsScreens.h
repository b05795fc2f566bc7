#pragma once
// The deck designer's group of screens: the decks screen ('cDEK'), the deck
// editor ('cDGN'), printing ('cPRT') and publishing ('cPUB'). The group owns
// the four controllers, registers them with the program's screen registry and
// passes the graphics device's changes on to the screen that shows.
#include "DeckGenScreen.h"
#include "DecksScreen.h"
#include "PrintScreen.h"
#include "PublishScreen.h"
#include "ScreenLayouts.h"

class CardsScreens
{
  public:
    // A fatal internal error without a registry or when a controller cannot be made.
    explicit CardsScreens(MWinScreens* screens);
    virtual ~CardsScreens();
    CardsScreens(const CardsScreens&) = delete;
    CardsScreens& operator=(const CardsScreens&) = delete;

    // Registers the four screens, each attempted; 1 only when all were.
    char AddAllToScreens();
    // The collections went: no controller may keep pointers into them.
    void ClearAllPointers();
    // After the graphics device was made (again): the decks screen's or the
    // deck editor's pictures come back when it is the current screen.
    char CreateGraphics();
    // Before the graphics device goes.
    void DestroyGraphics();

    DecksCC* GetDecksCC() const { return m_decks; }
    DeckGenCC* GetDeckGenCC() const { return m_deck_gen; }
    PrintCC* GetPrintCC() const { return m_print; }
    PublishCC* GetPublishCC() const { return m_publish; }

  protected:
    MWinScreens* m_screens;
    DecksCC* m_decks = nullptr;
    DeckGenCC* m_deck_gen = nullptr;
    PrintCC* m_print = nullptr;
    PublishCC* m_publish = nullptr;
};
