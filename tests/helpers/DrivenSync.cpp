// The driven program's side of bringing a network match back in step: a
// data corruption forced as a garbled message from the opponent causes one,
// and the table described from this program's seat, so that a test can
// compare two programs' tables seat by seat.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "CardGroup.h"
#include "CribScreens.h"
#include "Cribbage.h"
#include "DrivenCommands.h"
#include "EngFile.h"
#include "EngMemory.h"
#include "Game.h"
#include "GenClass.h"
#include "PreMpGameScreen.h"

using namespace driven;

namespace
{
Cribbage* SyncCribbage()
{
    return TheGame() ? TheGame()->GetCribbage(1) : nullptr;
}

std::string CardNames(CardGroup* group, bool sorted)
{
    std::vector<std::string> names;
    for (int i = 0; i < group->num_cards && i < CARDGROUP_MAX_CARDS; i++)
        names.push_back(group->cards[i].GetShortName());
    if (sorted) std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}
} // namespace

DRIVEN_COMMAND(corrupt, "corrupt [POINTS]: the network game's data found corrupted, as a garbled message causes; "
                        "with POINTS the local score has drifted by that much first")
{
    Cribbage* cribbage = SyncCribbage();
    if (!cribbage || !cribbage->MpIsNetworkGame()) return Error("no network game");
    if (!args.empty()) cribbage->GetGameVars()->Scores[0] += (EngInt16)atoi(args.c_str());
    cribbage->MpDataCorrupted();
    return Ok();
}

// 0 none, 1 requested, 2 running.
DRIVEN_QUERY(syncing)
{
    (void)arg;
    Cribbage* cribbage = SyncCribbage();
    return std::to_string(cribbage ? cribbage->MpIsSyncing() : 0);
}

// "STATE DEALER OWN OPP | own hand | opponent's hand | run pile | own played
// | opponent's played | crib": DEALER "own" or "opp", the scores from this
// side, the hands and piles as sorted card names (the run pile in its order).
DRIVEN_QUERY(seat)
{
    (void)arg;
    Cribbage* cribbage = SyncCribbage();
    if (!cribbage) return "none";
    GenClass* gen = cribbage->GetGenClass();
    const _GameVars* v = cribbage->GetGameVars();
    std::string text = std::to_string(v->GameState) + (v->Crib.Dealer == 0 ? " own " : " opp ") +
                       std::to_string(v->Scores[0]) + " " + std::to_string(v->Scores[1]);
    for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_RUN_PILE, GEN_GROUP_H_DISCARD,
                        GEN_GROUP_C_DISCARD, GEN_GROUP_CRIB})
        text += " | " + CardNames(gen->GetGroup(g), g != GEN_GROUP_RUN_PILE);
    return text;
}

// The size of the saved match of this program's player and opponent; 0 without one.
DRIVEN_QUERY(savedmatch)
{
    (void)arg;
    CribScreens* screens = TheGame() ? TheGame()->GetScreens() : nullptr;
    PreMpGameCC* cc = screens ? screens->GetPreMpGameCC() : nullptr;
    char* path = cc ? cc->GetSaveGameFilename() : nullptr;
    const EngUInt32 size = path && EngFileExists(path, 0) ? EngFileGetFileSize(path, 0) : 0;
    EngFree(path, 0, "savedmatch");
    return std::to_string(size);
}
