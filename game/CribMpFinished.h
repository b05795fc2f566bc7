#pragma once
// A finished network game is the match's business: its pre-game screen,
// which lies above the game, tallies it and reports it. The program installs
// the way there; without it the game only ends.
#include "EngTypes.h"

class GameRegistry;

// winner and scores by the match's player numbers.
typedef void (*CribMpGameFinishedCB)(GameRegistry* game, char winner, const EngInt16 scores[2]);
void CribbageSetMpGameFinishedHook(CribMpGameFinishedCB hook);
void CribbageMpGameFinished(GameRegistry* game, char winner, const EngInt16 scores[2]);
