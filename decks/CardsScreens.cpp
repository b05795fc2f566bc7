/*
 * Makes the deck designer's four screen controllers, registers them and passes on clearing and
 * graphics changes until it deletes them. A controller that could not be made stays null, so the
 * methods test each pointer before using it. AddAllToScreens has to run before the registry can
 * report one of these screens as current, which is what CreateGraphics goes by.
 */
#include "CardsScreens.h"

#include <new>

#include "EngDebug.h"
#include "MWinScreens.h"

namespace
{
void Clear(MWinCollectionController* controller)
{
    if (controller) controller->ClearPointers();
}
} // namespace

CardsScreens::CardsScreens(MWinScreens* screens) : m_screens(screens)
{
    DebugAssert(screens != nullptr, ENG_FN, "%s", "No screens");
    m_decks = new (std::nothrow) DecksCC(screens);
    DebugAssert(m_decks != nullptr, ENG_FN, "%s", "No memory (DecksCC)");
    m_deck_gen = new (std::nothrow) DeckGenCC(screens);
    DebugAssert(m_deck_gen != nullptr, ENG_FN, "%s", "No memory (DeckGenCC)");
    m_print = new (std::nothrow) PrintCC(screens);
    DebugAssert(m_print != nullptr, ENG_FN, "%s", "No memory (PrintCC)");
    m_publish = new (std::nothrow) PublishCC(screens);
    DebugAssert(m_publish != nullptr, ENG_FN, "%s", "No memory (PublishCC)");
}

CardsScreens::~CardsScreens()
{
    delete m_decks;
    delete m_deck_gen;
    delete m_print;
    delete m_publish;
}

char CardsScreens::AddAllToScreens()
{
    const struct
    {
        EngUInt32 id;
        MWinCollectionController* controller;
    } screens[] = {{DECKS_SCREEN_ID, m_decks},
                   {DECKGEN_SCREEN_ID, m_deck_gen},
                   {PRINT_SCREEN_ID, m_print},
                   {PUBLISH_SCREEN_ID, m_publish}};
    char ok = 1;
    for (const auto& screen : screens)
        if (!m_screens || !screen.controller || !m_screens->AddScreen(screen.id, screen.controller)) ok = 0;
    return ok;
}

void CardsScreens::ClearAllPointers()
{
    Clear(m_decks);
    Clear(m_deck_gen);
    Clear(m_print);
    Clear(m_publish);
}

char CardsScreens::CreateGraphics()
{
    const EngUInt32 current = m_screens ? m_screens->GetCurrentScreen() : 0;
    if (current == DECKS_SCREEN_ID && m_decks) return m_decks->LoadDeckGraphicsIfShown();
    if (current == DECKGEN_SCREEN_ID && m_deck_gen) return m_deck_gen->CreateGraphics();
    // With another screen current there is nothing to bring back, which counts as success.
    return 1;
}

// Unlike CreateGraphics this does not ask which screen is current: both controllers are told.
void CardsScreens::DestroyGraphics()
{
    if (m_decks) m_decks->DestroyGraphics();
    if (m_deck_gen) m_deck_gen->DestroyGraphics();
}
