#pragma once
// A card engine for tests: owned by a stand-in game object, with card sizes
// that make positions easy to check, and a clean log.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Cards.h"
#include "EngDebug.h"
#include "EngLogProbe.h"

// The engine only keeps the pointer to its game.
inline CardsRegistry* TestGame()
{
    static char stand_in;
    return reinterpret_cast<CardsRegistry*>(&stand_in);
}

inline bool LogHasAny(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class CardsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        engine = std::make_unique<Cards>(TestGame());
        // Width 2, height 3, thickness 0.1.
        engine->SetCardDimensions(2.0f, 3.0f, 0.1f, 0, 0, 0);
    }
    void TearDown() override { DebugResetForTests(); }

    // A set-up group with no cards; count cards are given with fill.
    void SetupGroup(CardGroup& group, const char* name, _CardsGroupAlignType alignment, int count = 0, char fill = 0,
                    char face_up = 1, float fu_fraction = 0, float fu_gap = 0, float fd_fraction = 0, float fd_gap = 0,
                    int cards_to_align = 0)
    {
        ASSERT_TRUE(group.Setup(engine.get(), name, 0, count, face_up, 1, 0, 0, 0, 1, alignment, cards_to_align,
                                fu_fraction, fu_gap, fd_fraction, fd_gap, fill, -1, -1));
    }

    std::unique_ptr<Cards> engine;
};

inline float Degrees(float radians)
{
    return radians / 0.017453292f;
}
