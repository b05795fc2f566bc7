#pragma once
// A game on the table for tests: the program, the game with all its objects,
// and short ways to its record, run on the engine clock frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Cards.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "Game.h"
#include "GenClass.h"
#include "Program.h"
#include "UserInfo.h"

inline int LogCount(const std::string& text)
{
    int n = 0;
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) n++;
    return n;
}

// The frame is reset before the program and game of a test exist and after they are gone.
struct EngFrameReset
{
    EngFrameReset()
    {
        EngMainResetForTests();
        DebugResetForTests();
    }
    ~EngFrameReset() { EngMainResetForTests(); }
};

class CribbageTest : public ::testing::Test, private EngFrameReset
{
  protected:
    void SetUp() override
    {
        eng_main_time = 100.0;
        eng_frame_time = 1.0f / 60.0f;
        options->GameSpeed = 30;
    }
    void TearDown() override
    {
        eng_main_time = 0.0;
        eng_frame_time = 0.0f;
    }

    void Frame()
    {
        eng_main_time += eng_frame_time;
        cribbage.Tick();
    }
    // Frames until the state is reached (at most a minute of play).
    bool RunUntilState(_GameState state)
    {
        for (int i = 0; i < 3600 && vars->GameState != state; i++)
            Frame();
        return vars->GameState == state;
    }
    CardGroup* Group(_GenGroup g) { return gen_class->GetGroup(g); }
    // Frames of the card animations alone until none runs.
    void RunAnims()
    {
        Cards* cards = game.GetCards();
        for (int i = 0; i < 3600 && cards->AnimIsAnyOn(); i++)
        {
            eng_main_time += eng_frame_time;
            cards->DoAnimTickAll();
        }
    }
    // The (suit, rank) order of a group, bottom first.
    std::vector<int> Order(_GenGroup g)
    {
        std::vector<int> order;
        for (int i = 0; i < Group(g)->num_cards; i++)
            order.push_back(Group(g)->cards[i].suit * 20 + Group(g)->cards[i].rank);
        return order;
    }
    // The dealt cards back on the deck, as the end of a deal leaves them.
    void ReturnHandsToDeck()
    {
        // The discard may have begun sorting the hand: its moves end first.
        gen_class->StopAnims();
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND})
            while (Group(g)->num_cards > 0)
            {
                Group(GEN_GROUP_DECK)->AddCard(Group(g)->GetLastCard(), 0, 0, 1);
                Group(g)->RemoveCardFromEnd();
            }
    }
    std::string Hands()
    {
        std::string s;
        for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND})
            for (int i = 0; i < Group(g)->num_cards; i++)
                s += Group(g)->cards[i].GetShortName();
        return s;
    }
    // Dealer and hands of three seeded deals.
    std::vector<std::string> ThreeDeals(EngUInt32 seed)
    {
        std::vector<std::string> deals;
        gen->GameType = GAME_TYPE_CHALLENGE;
        EXPECT_TRUE(gen_class->NewGameWithSeed(seed));
        for (int deal = 0; deal < 3; deal++)
        {
            EXPECT_NE(vars->GameState, GS_CUT_FOR_DEALER);
            EXPECT_TRUE(RunUntilState(GS_DISCARD));
            deals.push_back(std::to_string(vars->Crib.Dealer) + Hands());
            ReturnHandsToDeck();
            cribbage.DoEndOfDeal();
            EXPECT_EQ(vars->GameState, GS_NEXT_DEAL);
        }
        return deals;
    }

    Program program;
    Game game{&program, nullptr, -1};
    Cribbage& cribbage = *game.GetCribbage();
    GenClass* gen_class = cribbage.GetGenClass();
    _Gen* gen = cribbage.GetGen();
    _GameVars* vars = cribbage.GetGameVars();
    _UserOptions* options = game.GetUserOptions();
};
