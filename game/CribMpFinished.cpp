/*
 * Keeps one installed callback and passes a finished network game to it, doing nothing without
 * one.
 */
#include "CribMpFinished.h"

namespace
{
CribMpGameFinishedCB g_finished = nullptr;
} // namespace

void CribbageSetMpGameFinishedHook(CribMpGameFinishedCB hook)
{
    g_finished = hook;
}

void CribbageMpGameFinished(GameRegistry* game, char winner, const EngInt16 scores[2])
{
    if (g_finished) g_finished(game, winner, scores);
}
