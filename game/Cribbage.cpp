#include "Cribbage.h"

#include <cstring>

#include "CribMpGame.h"
#include "EngDebug.h"

Cribbage::Cribbage(Game* game)
    : m_game(game), m_gen_class(nullptr), m_gen(nullptr), m_game_vars(nullptr), m_mp_game(nullptr),
      m_mp_repeat_time(0.0), m_mp_deck_num_cards(0), m_mp_return_to_menus(0), m_cut_marker_x(100.0f)
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    memset(&m_play, 0, sizeof(m_play));
    memset(&m_mp_vars, 0, sizeof(m_mp_vars));
    memset(m_mp_deck, 0, sizeof(m_mp_deck));
    MpInit();
}

Cribbage::~Cribbage()
{
    // The network part goes first: it calls back into the game.
    MpDestroyGame();
}
