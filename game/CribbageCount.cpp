#include <cstring>

#include "CribMpMessages.h"
#include "Cribbage.h"
#include "EngDebug.h"

namespace
{
const char* const count_state_names[CS_NUM_STATES] = {
    "CS_INIT",
    "CS_SORT_HANDS",
    "CS_HANDS_SORTED",
    "CS_COMP_COUNT1",
    "CS_COMP_COUNT2",
    "CS_COMP_COUNT3",
    "CS_COMP_COUNT4",
    "CS_COMP_COUNT5",
    "CS_COMP_COUNT5B",
    "CS_COMP_COUNT6",
    "CS_COMP_COUNT7",
    "CS_PLAYER_COUNT1",
    "CS_PLAYER_COUNT2",
    "CS_WAITING_FOR_MP_OPP",
    "CS_PLAYER_COUNT3",
    "CS_PLAYER_COUNT4",
    "CS_PLAYER_COUNT5",
    "CS_PLAYER_COUNT6",
    "CS_PLAYER_MUGGINS1",
    "CS_PLAYER_MUGGINS2",
    "CS_PLAYER_MUGGINS3",
    "CS_PLAYER_MUGGINS4_MP",
    "CS_PLAYER_MUGGINS4X_MP",
    "CS_PLAYER_MUGGINS4",
    "CS_PLAYER_MUGGINS5",
    "CS_PLAYER_MUGGINS6",
    "CS_PLAYER_MUGGINS7_MP",
    "CS_COMP_MUGGINS_1",
    "CS_COMP_MUGGINS_2",
    "CS_COMP_MUGGINS_3",
    "CS_COMP_MUGGINS_4",
    "CS_COMP_MUGGINS_5",
    "CS_COUNTING_DONE1",
    "CS_COUNTING_DONE2",
    "CS_COUNTING_DONE3",
    "CS_WAIT_MUGGINS_DONE",
};
} // namespace

const char* CountGetStateName(EngInt32 state)
{
    return state >= 0 && state < CS_NUM_STATES ? count_state_names[state] : "?";
}

void Cribbage::CountIncomingMpOpponentCountLine(const _MsgCountLine* line)
{
    if (!IsNetworkGame()) return;
    int crib = line->Crib ? 1 : 0;
    if (m_vars->GameState != GS_COUNT)
    {
        DebugError(ENG_FN, "Communication Error [crib=%d play_state=%d]", crib, m_vars->GameState);
        MpDataCorrupted();
        return;
    }
    _CribbageMpVars& v = m_mp_vars;
    if (line->Kind == MSG_COUNT_LINE_DONE)
    {
        if (v.OppDone[crib])
        {
            DebugError(ENG_FN, "Communication Error [crib=%d opp_done=%d]", crib, v.OppDone[crib]);
            MpDataCorrupted();
            return;
        }
        // The done notice carries the number of lines, at most a full list.
        if (line->Points < 0 || line->Points > COUNT_MAX_LINES)
        {
            DebugError(ENG_FN, "Communication Error [crib=%d num_lines=%d]", crib, line->Points);
            MpDataCorrupted();
            return;
        }
        v.OppDone[crib] = (EngUInt8)(line->Points + 1);
        DebugNoteWithCaller(ENG_FN, "COUNT> Got done [crib=%d] [crib_hand=%d]", crib, v.OppDone[crib]);
        return;
    }
    EngUInt8* num_lines = crib ? &v.NumOppCribLines : &v.NumOppHandLines;
    if (*num_lines >= COUNT_MAX_LINES)
    {
        DebugError(ENG_FN, "Communication Error [opp_num_lines=%d]", *num_lines);
        MpDataCorrupted();
        return;
    }
    if (line->Kind < COUNT_LINE_FIFTEEN || line->Kind > COUNT_LINE_DTR || line->NumCards < 1 ||
        line->NumCards > COUNT_LINE_MAX_CARDS)
    {
        DebugError(ENG_FN, "Communication Error [kind=%d num_cards=%d]", line->Kind, line->NumCards);
        MpDataCorrupted();
        return;
    }
    for (int i = 0; i < line->NumCards; i++)
        if (line->CardNums[i] < 0 || line->CardNums[i] > 4)
        {
            DebugError(ENG_FN, "Communication Error [bad card num %d=%d]", i, line->CardNums[i]);
            MpDataCorrupted();
            return;
        }
    // The suits, ranks and values come from the count cards when the count
    // shows the line.
    _CountLine* stored = crib ? &v.OppCribLines[*num_lines] : &v.OppHandLines[*num_lines];
    memset(stored, 0, sizeof(*stored));
    stored->NumCards = line->NumCards;
    for (int i = 0; i < line->NumCards; i++)
        stored->CardNums[i] = line->CardNums[i];
    stored->Kind = line->Kind;
    stored->Points = line->Points;
    stored->Muggins = line->Muggins;
    (*num_lines)++;
    DebugNoteWithCaller(ENG_FN, "COUNT> Got line %d [%d] [%d]", *num_lines, crib, line->Kind);
}

void Cribbage::CountIncomingPlayerCallingMuggins(char calling)
{
    DebugNoteWithCaller(ENG_FN, "COUNT> Incoming player calling muggins [%d]", calling);
    if (m_vars->CountState == CS_PLAYER_MUGGINS7_MP) return;
    if (m_vars->CountState != CS_WAITING_FOR_MP_OPP)
    {
        DebugNoteWithCaller(ENG_FN, "Ignoring PlayerCallingMuggins messagse as state is %s",
                            CountGetStateName(m_vars->CountState));
        return;
    }
    MpSendIdMessage(COUNT_PLAYER_CALLING_MUGGINS_ACK);
    if (calling)
    {
        m_mp_vars.OppDone[0] = 0;
        m_mp_vars.OppDone[1] = 0;
        m_vars->CountReturnState = CS_WAITING_FOR_MP_OPP;
        m_vars->CountState = CS_PLAYER_MUGGINS7_MP;
    }
    else
        m_vars->CountState = CS_PLAYER_COUNT4;
}

void Cribbage::CountIncomingPlayerCallingMugginsAck()
{
    switch (m_vars->CountState)
    {
    case CS_PLAYER_MUGGINS4_MP:
        m_vars->CountState = CS_PLAYER_MUGGINS4;
        break;
    case CS_PLAYER_MUGGINS4X_MP:
        m_vars->CountState = m_vars->CountReturnState;
        break;
    case CS_COMP_COUNT3:
    case CS_COMP_COUNT4:
    case CS_COMP_COUNT5:
    case CS_COMP_COUNT5B:
    case CS_COMP_COUNT6:
    case CS_COMP_COUNT7:
        break;
    default:
        DebugNoteWithCaller(ENG_FN, "State is %s", CountGetStateName(m_vars->CountState));
        break;
    }
}

void Cribbage::CountIncomingMugginsDone(int id)
{
    if (m_vars->CountState != CS_WAIT_MUGGINS_DONE)
    {
        DebugNoteWithCaller(ENG_FN, "COUNT> Ignoring muggins done msg [%d] as state is [%s]", id,
                            CountGetStateName(m_vars->CountState));
        return;
    }
    if (id == COUNT_MUGGINS_DONE_REQ)
    {
        DebugNoteWithCaller(ENG_FN, "COUNT> Sending muggins done ACK");
        MpSendIdMessage(COUNT_MUGGINS_DONE_ACK);
    }
    else
        DebugNoteWithCaller(ENG_FN, "COUNT> Got ack so going to state %s", CountGetStateName(m_vars->CountReturnState));
    m_vars->CountState = m_vars->CountReturnState;
}
