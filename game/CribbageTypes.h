#pragma once
// The kinds and states of a game on the table.
#include "EngTypes.h"

enum _GameType : EngInt32
{
    GAME_TYPE_NONE = 0,
    GAME_TYPE_SINGLE = 1, // against the computer
    GAME_TYPE_NETWORK = 2,
    GAME_TYPE_CHALLENGE = 3, // a seeded deal
};

enum _GameState : EngInt32
{
    GS_NONE = 0,
    GS_CUT_FOR_DEALER = 1,
    GS_CUT_DECK = 2,
    GS_DEAL = 3,
    GS_DISCARD = 4,
    GS_CUT_STARTER = 5,
    GS_PLAY = 6,
    GS_COUNT = 7,
    GS_NEXT_DEAL = 8,
};

enum _CountState : EngInt32
{
    CS_INIT = 0,
    CS_SORT_HANDS,
    CS_HANDS_SORTED,
    CS_COMP_COUNT1,
    CS_COMP_COUNT2,
    CS_COMP_COUNT3,
    CS_COMP_COUNT4,
    CS_COMP_COUNT5,
    CS_COMP_COUNT5B,
    CS_COMP_COUNT6,
    CS_COMP_COUNT7,
    CS_PLAYER_COUNT1,
    CS_PLAYER_COUNT2,
    CS_WAITING_FOR_MP_OPP,
    CS_PLAYER_COUNT3,
    CS_PLAYER_COUNT4,
    CS_PLAYER_COUNT5,
    CS_PLAYER_COUNT6,
    CS_PLAYER_MUGGINS1,
    CS_PLAYER_MUGGINS2,
    CS_PLAYER_MUGGINS3,
    CS_PLAYER_MUGGINS4_MP,
    CS_PLAYER_MUGGINS4X_MP,
    CS_PLAYER_MUGGINS4,
    CS_PLAYER_MUGGINS5,
    CS_PLAYER_MUGGINS6,
    CS_PLAYER_MUGGINS7_MP,
    CS_COMP_MUGGINS_1,
    CS_COMP_MUGGINS_2,
    CS_COMP_MUGGINS_3,
    CS_COMP_MUGGINS_4,
    CS_COMP_MUGGINS_5,
    CS_COUNTING_DONE1,
    CS_COUNTING_DONE2,
    CS_COUNTING_DONE3,
    CS_WAIT_MUGGINS_DONE,
    CS_NUM_STATES
};

// The log name of a count state ("?" outside the table).
const char* CountGetStateName(EngInt32 state);
