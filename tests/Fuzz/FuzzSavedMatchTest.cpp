// A saved match from the other program against damage: the game record's
// header and game vars and the hands' and run pile's groups of a sound
// record are mutated, and a client rebuilds its game from each mutant (the
// rebuild checks the record, turns it to the client's seat and restarts the
// step), where the sanitizers catch what goes wrong.
#include <cstring>
#include <vector>

#include "CribMpSavedGame.h"
#include "CribMpTestTransport.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "FuzzCampaign.h"
#include "Game.h"
#include "GenClass.h"
#include "GenSave.h"
#include "Program.h"

namespace
{
// The parts of the record that are mutated, as (offset, length).
std::vector<std::pair<size_t, size_t>> Regions()
{
    std::vector<std::pair<size_t, size_t>> regions = {{CRIB_MP_SAVED_GAME_GEN, sizeof(_GenHeader)}};
    for (int g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_RUN_PILE})
        regions.push_back({CRIB_MP_SAVED_GAME_GEN + offsetof(_GenCompact, Groups) + sizeof(_CardGroupCompact) * g,
                           CARDGROUP_COMPACT_HEADER_SIZE + 8 * CARD_COMPACT_SIZE});
    return regions;
}
} // namespace

TEST(FuzzSavedMatchTest, AClientRebuildsOnlyFromASoundRecordAndSafelyFromAnyAcceptedOne)
{
    EngMainResetForTests();
    DebugResetForTests();
    {
        Program program;
        Game game{&program, nullptr, -1};
        Cribbage& cribbage = *game.GetCribbage();
        CribMpTestTransport transport;
        transport.local = 1;
        eng_main_time = 100.0;
        eng_frame_time = 1.0f / 60.0f;
        cribbage.GetGen()->GameType = GAME_TYPE_CHALLENGE;
        ASSERT_TRUE(cribbage.GetGenClass()->NewGameWithSeed(7));
        for (int i = 0; i < 3600 && cribbage.GetGameVars()->GameState != GS_DISCARD; i++)
        {
            eng_main_time += eng_frame_time;
            cribbage.Tick();
        }
        ASSERT_EQ(cribbage.GetGameVars()->GameState, GS_DISCARD);
        cribbage.GetGenClass()->StopAnims();
        cribbage.GetGameVars()->DiscardStep = 0;
        cribbage.GetGen()->GameType = GAME_TYPE_NETWORK;
        ASSERT_TRUE(cribbage.MpSetupAndStartGame(&transport));
        ASSERT_TRUE(cribbage.MpInitForNewGame());
        ASSERT_TRUE(cribbage.MpSaveCurrentGame(0));
        const std::vector<EngUInt8> sound(cribbage.MpGetSavedGame(),
                                          cribbage.MpGetSavedGame() + CRIB_MP_SAVED_GAME_SIZE);

        const auto regions = Regions();
        FuzzBytes seed;
        for (const auto& r : regions)
            seed.insert(seed.end(), sound.begin() + (long)r.first, sound.begin() + (long)(r.first + r.second));
        const size_t size = seed.size();
        RunFuzzCampaign("saved match", {seed}, 600, size + 64,
                        [&](const FuzzBytes& input)
                        {
                            std::vector<EngUInt8> record = sound;
                            FuzzBytes parts = input;
                            parts.resize(size, 0);
                            size_t at = 0;
                            for (const auto& r : regions)
                            {
                                memcpy(&record[r.first], &parts[at], r.second);
                                at += r.second;
                            }
                            DebugClearMessages();
                            const bool rebuilt = cribbage.MpStartGameFromSavedGameCB(false, record.data(),
                                                                                     (EngUInt32)record.size(), false);
                            transport.sent.clear();
                            return rebuilt;
                        });
        cribbage.MpDestroyGame();
    }
    eng_main_time = 0.0;
    eng_frame_time = 0.0f;
    EngMainResetForTests();
}
