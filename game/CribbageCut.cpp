#include "CribMpMessages.h"
#include "Cribbage.h"
#include "EngDebug.h"

void Cribbage::CutIncomingMpOpponentCutPos(float x)
{
    if (IsNetworkGame()) m_cut_marker_x = x;
}

void Cribbage::CutIncomingMpOpponentCutCard(char which, char position)
{
    if (!IsNetworkGame()) return;
    // A position outside the pile would pick a card that is not there.
    if (position < 0 || position >= MSG_DECK_NUM_SLOTS)
    {
        DebugError(ENG_FN, "Communication Error [cut position %d]", position);
        MpDataCorrupted();
        return;
    }
    _CribbageMpVars& v = m_mp_vars;
    switch (m_vars->GameState)
    {
    case GS_CUT_FOR_DEALER:
        if (which == 1)
            v.OppCutCard[0] = (EngUInt8)position;
        else
            DebugError(ENG_FN, "Got unexpected cut for dealer card [%d]", which);
        break;
    case GS_CUT_DECK:
    case GS_NEXT_DEAL:
        if (which == 0)
            v.OppCutCard[1] = (EngUInt8)position;
        else
            DebugError(ENG_FN, "Got unexpected cut deck card [%d]", which);
        break;
    case GS_CUT_STARTER:
        if (which == 2)
            v.OppCutCard[2] = (EngUInt8)position;
        else
            DebugError(ENG_FN, "Got unexpected cut for starter card [%d]", which);
        break;
    default:
        DebugError(ENG_FN, "Got card in state %d", m_vars->GameState);
        break;
    }
}

// The cuts' marker, timers and the last marker position sent.
void Cribbage::CutResetVars()
{
    m_cut_marker_x = 0.0f;
    m_cut_time = 0.0;
    m_cut_send_time = 0.0;
    m_cut_last_sent_x = -100.0f;
}

void Cribbage::CutForDealerSetupDeck() {}
void Cribbage::CutForDealerTick() {}
void Cribbage::CutDeckSetup() {}
void Cribbage::CutDeckTick() {}
void Cribbage::CutStarterInit() {}
void Cribbage::CutStarterTick() {}
void Cribbage::CutDoCutDeck() {}
bool Cribbage::CutMouseButton(int, char)
{
    return false;
}
void Cribbage::CutUpdateMousePos() {}
