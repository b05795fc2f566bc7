#include "CribCards.h"

#include "Cards.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "GameRegistry.h"
#include "GenClass.h"
#include "LoadCards.h"
#include "PlatRender.h"
#include "Sets.h"
#include "UserInfoRecords.h"

namespace
{
char CribCardsFourColourCB(void* user)
{
    return CribCardsIsFourColorDeckNeeded(user) ? 1 : 0;
}
} // namespace

CribCards::CribCards(GameRegistry* game) : m_game(game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (!game) return;
    Cards* cards = game->GetCards(1);
    if (LoadCards* loader = game->GetLoadCards(1)) loader->Setup(CribCardsFourColourCB, this, -1);
    if (!cards) return;
    cards->GenerateSetRanksAndSuitsOptions(true, 256);
    cards->SetAnimLift(3.0f);
    cards->SetSetupCardGroupCB(CribCardsSetupCardGroupModelsAndTextures, this);
    cards->SetCardAdjustmentCB(GenClassSetCardAdjustment, game->GetGenClass());
    cards->SetAnimTimedMoveFactor(2.5f);
    // The table is a 61.8 unit square centred under the cards.
    if (Sets* sets = game->GetSets(1))
    {
        sets->BoardSetTablePosition(0, 0.0f, 0.0f, 61.8f, 61.8f, true, true);
        sets->SetTextureQuality(LoadCardsGetBoardTextureQuality());
    }
    cards->SetRenderSelectedCardExtraCB(CribCardsRenderSelectedCardExtraCB, this);
}

CribCards::~CribCards()
{
    m_highlight.Destroy();
}

bool CribCardsIsFourColorDeckNeeded(void* user)
{
    CribCards* crib_cards = static_cast<CribCards*>(user);
    DebugAssert(crib_cards != nullptr, ENG_FN, "%s", "");
    if (!crib_cards || !crib_cards->GetGame()) return false;
    _UserOptions* options = crib_cards->GetGame()->GetUserOptions(1);
    return options && options->DeckOptions.FourColour != 0;
}

void CribCardsSetupCardGroupModelsAndTextures(CardGroup* group, void* user)
{
    CribCards* crib_cards = static_cast<CribCards*>(user);
    DebugAssert(crib_cards != nullptr, ENG_FN, "%s", "");
    if (!crib_cards || !group || !crib_cards->GetGame()) return;
    group->FixCardPointers(crib_cards->GetGame()->GetCards(1));
}

void CribCardsRenderSelectedCardExtraCB(Card*, void* user)
{
    CribCards* crib_cards = static_cast<CribCards*>(user);
    DebugAssert(crib_cards != nullptr, ENG_FN, "%s", "");
    EngDevice* device = eng_main_device;
    if (!crib_cards || !device) return;
    // Inverts what lies under the rim: texture x (1 - screen) + screen x (1 - texture).
    Cards* cards = crib_cards->GetGame() ? crib_cards->GetGame()->GetCards(1) : nullptr;
    EngTexture* highlight = crib_cards->GetHighlightTexture();
    // The card's size may have changed since the picture was loaded.
    if (cards) cards->SetupTextureForCardDrawing(highlight, 0, 1);
    device->TurnOffLighting();
    device->EnableBlending(PLAT_BLEND_INVDESTCOLOR, PLAT_BLEND_INVSRCCOLOR);
    highlight->Draw();
    if (cards) cards->RenderBegin();
    device->TurnOnLighting();
}

bool CribCards::CreateGraphicsPart(int part)
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    // Pictures live on the device: a player loaded before there is one (or
    // while it is lost) gets them with the next creation of the graphics.
    const bool device = eng_main_device && eng_main_device->IsCreated();
    if (part >= 1 && part <= 3 && !device) return true;
    switch (part)
    {
    case 0:
    {
        // The chosen board set with its table and background; a failure is
        // logged by the sets and the game goes on without them.
        Sets* sets = m_game ? m_game->GetSets(1) : nullptr;
        if (sets && device)
        {
            sets->UpdateSetsListDesktop();
            sets->BoardLoadTable();
            sets->BoardLoadBackgroundTexture();
        }
        return true;
    }
    case 1:
    {
        LoadCards* loader = m_game ? m_game->GetLoadCards(1) : nullptr;
        return loader && loader->CreateGraphics();
    }
    case 2:
        m_highlight.Destroy();
        if (!m_highlight.LoadFromFile("Data\\Main\\0176.dat", 1, 9)) return false;
        if (cards) cards->SetupTextureForCardDrawing(&m_highlight, 0, 0);
        return true;
    case 3:
        // No deck cache (no preference folder): no atlas to build either.
        if (cards && !cards->GenerateGetGeneratedCardsPath()[0]) return true;
        if (!cards || !cards->GenerateCreateRanksAndSuitsTexture()) return false;
        cards->SetRanksAndSuitsTextureColour(0.9f, 1.0f, 0.93f, 0.4f);
        return true;
    default:
        return true;
    }
}

void CribCards::DestroyGraphics()
{
    if (m_game)
    {
        if (LoadCards* loader = m_game->GetLoadCards(1)) loader->DestroyGraphics();
        if (Cards* cards = m_game->GetCards(1)) cards->FreeRanksAndSuitsTexture();
    }
    m_highlight.Destroy();
}
