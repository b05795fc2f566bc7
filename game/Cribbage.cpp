/*
 * Drives a cribbage game one frame at a time and draws the text and markers over the table. Tick
 * calls TickSteps, which runs animations, network upkeep and score display first and reaches
 * DoStateWork only when none of them holds the game back. DoStateWork is a state machine over
 * GameState, from the cut through deal, discard, starter, play and count to the next deal, and in
 * a network match most states wait until the other program is ready. The game's data lives in the
 * record that GenClass hands out, shared by the rules engine, input handlers and drawing code.
 */
#include "Cribbage.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Cards.h"
#include "CribMpGame.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "MWin.h"
#include "Sounds.h"
#include "UserInfoRecords.h"

namespace
{
const float turn_angle = 0.78539816f; // pi / 4
const float overlay_width = 640.0f;
const float overlay_centre_x = 320.0f;
// One probe serves every Cribbage object. While it is null, IsChatActive reports no chat, so keys
// go to the game.
CribbageChatActiveProbe g_chat_active = nullptr;
} // namespace

void CribbageSetChatActiveProbe(CribbageChatActiveProbe probe)
{
    g_chat_active = probe;
}

bool Cribbage::IsChatActive() const
{
    return g_chat_active && g_chat_active(m_game);
}

Cribbage::Cribbage(GameRegistry* game)
    : m_game(game), m_mwin(nullptr), m_user_info(nullptr), m_cards(nullptr), m_load_cards(nullptr), m_sounds(nullptr),
      m_font(nullptr), m_gen_class(nullptr), m_gen(nullptr), m_vars(nullptr), m_crib(nullptr), m_effects(nullptr),
      m_layout(nullptr), m_status_width(0), m_status_scale(1.0f), m_state_time(0.0), m_timings{},
      m_discard_timer(0.0), m_discard_delay{0.0, 0.0}, m_play_timer(0.0), m_comp_play_delay(0.0),
      m_comp_delay_chosen(0), m_go_time(0.0), m_cut_time(0.0), m_cut_reveal_time(0.0), m_cut_starter_time(0.0),
      m_cut_send_time(0.0), m_cut_last_sent_x(-100.0f),
      m_cut_half_spacing(0.0f), m_cut_log_step{-1, -1}, m_cut_log_anim{0, 0}, m_mp_game(nullptr), m_mp_repeat_time(0.0),
      m_mp_deck_num_cards(0), m_mp_return_to_menus(0), m_cut_marker_x(0.0f), m_mp_pre_game{},
      m_mp_pre_game_set(0), m_count_message{}, m_count_timer(0.0), m_count_delay(0.0), m_count_delay_factor(1.0),
      m_muggins_window_start(0.0), m_count_logged_state(-1),
      m_count_logged_step(-1), m_count_key_time{}, m_count_state_name{}, m_score_step_time(0.0),
      m_scores_pause_end(0.0), m_error_shown(0), m_error_text{}, m_error_state(0), m_error_alpha(0.0f),
      m_error_hold_end(0.0), m_error_box{}, m_board_kind(-1), m_holes{}, m_start_places{}, m_pegs{}
{
    DebugAssert(game != nullptr, ENG_FN, "No game");
    if (game)
    {
        m_mwin = game->GetMWin(1);
        DebugAssert(m_mwin != nullptr, ENG_FN, "No mwin");
        // The player object always has its record, so there is a record
        // exactly when there is a player.
        m_user_info = game->GetUserInfo(1);
        DebugAssert(m_user_info != nullptr, ENG_FN, "No user info");
        m_cards = game->GetCards(1);
        DebugAssert(m_cards != nullptr, ENG_FN, "No cards");
        m_load_cards = game->GetLoadCards(1);
        DebugAssert(m_load_cards != nullptr, ENG_FN, "No load cards");
        m_sounds = game->GetSounds(1);
        DebugAssert(m_sounds != nullptr, ENG_FN, "No sounds");
        m_font = game->GetFont();
        DebugAssert(m_font != nullptr, ENG_FN, "No font");
        m_layout = game->GetLayoutValues();
    }
    memset(&m_mp_vars, 0, sizeof(m_mp_vars));
    memset(m_mp_deck, 0, sizeof(m_mp_deck));

    // GenClass has to come first: m_gen and m_vars point into its record, and the rules engine
    // below is given the address of the crib vars inside it.
    m_gen_class = new (std::nothrow) GenClass(game, this);
    DebugAssert(m_gen_class != nullptr, ENG_FN, "No memory (gen)");
    m_gen = m_gen_class->GetGen();
    m_vars = m_gen_class->GetGameVars();
    m_crib = new (std::nothrow) Crib(game, this, this, &m_vars->Crib);
    DebugAssert(m_crib != nullptr, ENG_FN, "No memory (crib)");
    m_effects = new (std::nothrow) Effects(game, this);
    DebugAssert(m_effects != nullptr, ENG_FN, "No memory (effects)");

    ResetViewports();
    CutResetVars();
    m_play_timer = m_comp_play_delay = 0.0;
    m_discard_timer = m_discard_delay[0] = m_discard_delay[1] = 0.0;
    CountResetAll();
    MpInit();
    InitTimings();
}

Cribbage::~Cribbage()
{
    // The network part goes first: it calls back into the game.
    MpDestroyGame();
    delete m_effects;
    m_effects = nullptr;
    // The rules engine holds a pointer to the crib vars in the game record, so it goes before the
    // GenClass that supplied them.
    delete m_crib;
    m_crib = nullptr;
    delete m_gen_class;
    m_gen_class = nullptr;
    m_status_bar_texture.Destroy();
    m_texture_0164.Destroy();
}

// Null when there is no player record; callers must test the result and bring their own default.
const _UserOptions* Cribbage::Options()
{
    return m_user_info ? &m_user_info->Options : nullptr;
}

// Finds out whether the frame changed anything by comparing the game record, byte for byte, with a
// copy taken beforehand. The cut marker and the running card animations are tested separately,
// because neither shows up in that comparison. EngMoving is called only when one of the three
// tests succeeds.
void Cribbage::Tick()
{
    memcpy(&m_tick_before, m_gen, sizeof(m_tick_before));
    const float marker = m_cut_marker_x;
    TickSteps();
    const bool moved = memcmp(&m_tick_before, m_gen, sizeof(m_tick_before)) != 0 || marker != m_cut_marker_x ||
                       (m_cards && m_cards->AnimIsAnyOn());
    if (moved) EngMoving();
}

// The order sets what may go on while the game is held up. Buttons, card animations, the error
// message and the count list still move during a network sync, while scoring and the game states
// stand still until it is over.
void Cribbage::TickSteps()
{
    SceneButtonsTick();
    if (m_cards) m_cards->DoAnimTickAll();
    ErrorMessageTick();
    if (m_vars->GameState == GS_COUNT) CountListTick();
    MpTick();
    if (MpIsSyncing())
    {
        MpDoSync();
        return;
    }
    // While ScoreTick returns true, the end-of-game handling and the state machine both wait, so a
    // state does not advance under a score still being shown.
    if (ScoreTick()) return;
    // A local game simply stops here. A network game keeps coming back until the opponent has
    // reported the end as well.
    if (m_gen->GameOver)
    {
        if (!IsNetworkGame()) return;
        MpSendGameOver();
        MpTakeEarlyGameOver();
        if (m_gen->GameOver == 1 && m_mp_vars.OppGameOver)
        {
            DebugNoteWithCaller(ENG_FN, "Doing game over now.");
            // GameOver goes from 1 to 2 before the call, so DoGameOver runs once from here
            // although this branch is reached again each frame.
            m_gen->GameOver = 2;
            DoGameOver();
        }
        return;
    }
    DoStateWork();
    UpdateTurnIndicator();
}

// Never blocks: a local game passes at once, and a network game that is not ready asks again and
// returns false, so the state tries anew next frame.
bool Cribbage::MpWait(char want_id)
{
    if (!IsNetworkGame() || MpReadyToGoOn(want_id)) return true;
    MpSendIdMessageEverySecond(want_id);
    return false;
}

void Cribbage::DoStateWork()
{
    _GameVars* v = m_vars;
    switch (v->GameState)
    {
    case GS_CUT_FOR_DEALER:
        // The second request is not made until the first has been met, because || stops at the
        // first failed wait.
        if (!MpWait(WANT_CUT_FOR_DEAL_DECK) || !MpWait(WANT_READY_TO_CUT_FOR_DEALER)) break;
        CutForDealerTick();
        break;
    case GS_CUT_DECK:
        // The checkpoint comes before the wait, so it is taken even while the opponent is not
        // ready. The call repeats each frame until CutDeckStep leaves 0.
        if (v->CutDeckStep == 0) MpSaveDealCheckPoint();
        if (!MpWait(WANT_READY_TO_CUT_DECK)) break;
        CutDeckTick();
        break;
    case GS_DEAL:
        if (v->DealCounter == 0) MpSaveDealCheckPoint();
        if (!MpWait(WANT_READY_TO_DEAL)) break;
        // A state time of 0 means nothing is scheduled. It is cleared after DealNextCard returns,
        // so a time set inside that call would be lost; the next card must be scheduled from
        // elsewhere.
        if (m_state_time != 0.0 && EngDue(m_state_time))
        {
            DealNextCard();
            m_crib->Sync();
            m_state_time = 0.0;
        }
        break;
    case GS_DISCARD:
        // True means the discarding is finished. The state changes before CutStarterInit, so that
        // call already sees the new one.
        if (PlayDiscardTick())
        {
            m_crib->Sync();
            v->GameState = GS_CUT_STARTER;
            CutStarterInit();
            break;
        }
        // The network opponent's discards, one at a time as they arrived.
        if (IsNetworkGame() && m_mp_vars.NumOppCribCards > v->DiscardsDone[1] && v->DiscardsDone[1] < 2 &&
            !m_cards->AnimIsAnyOn())
        {
            // The number of discards done is also the index of the next one: with two cards
            // received and one thrown, entry 1 is next. Waiting for the animations keeps the two
            // throws apart.
            const EngUInt8* wanted = m_mp_vars.OppCribCards[v->DiscardsDone[1]];
            CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_C_HAND);
            int found = -1;
            for (int i = 0; i < hand->num_cards && found < 0; i++)
                if (hand->cards[i].suit == wanted[0] && hand->cards[i].rank == wanted[1]) found = i;
            // A card that is not in the opponent's hand means the two programs no longer agree on
            // the deal, so nothing is moved and the match data is reported as corrupted.
            if (found < 0)
            {
                DebugError(ENG_FN, "Communication Error [no card (%d:%d) in hand]", wanted[0], wanted[1]);
                MpDataCorrupted();
                break;
            }
            _CribCard card = {(EngInt8)wanted[0], (EngInt8)wanted[1], 0};
            PlayDiscardMoveCardToCrib(1, card);
        }
        break;
    case GS_CUT_STARTER:
        if (!MpWait(WANT_READY_TO_CUT_FOR_STARTER)) break;
        if (CutStarterTick())
        {
            // The starter is turned and the step reset before the save, and the round begins after
            // it, so the saved match holds the start of the play and not a round already under
            // way.
            m_crib->TurnCard();
            m_crib->Sync();
            v->GameState = GS_PLAY;
            v->PlayStep = 0;
            if (IsNetworkGame()) MpSaveCurrentGame(1);
            PlayNewRound();
        }
        break;
    case GS_PLAY:
        if (PlayRunTick())
        {
            m_crib->Sync();
            // As with the play, the saved match shows the count at CS_INIT, before CountInit has
            // changed anything.
            v->GameState = GS_COUNT;
            v->CountState = CS_INIT;
            if (IsNetworkGame()) MpSaveCurrentGame(1);
            CountInit();
        }
        break;
    case GS_COUNT:
        // CountTick stays false while there is counting left; true ends the deal and passes it to
        // the other dealer.
        if (CountTick()) DoEndOfDeal();
        break;
    case GS_NEXT_DEAL:
        if (IsNetworkGame())
        {
            if (!MpWait(WANT_DEAL_DECK) || !MpWait(WANT_READY_TO_RESTART)) break;
        }
        if (m_state_time != 0.0 && EngDue(m_state_time))
        {
            // The dealer's shuffled deck replaces this side's own before the
            // pone cuts it, so both programs cut and deal the same deck.
            if (IsNetworkGame() && m_vars->Crib.Dealer == 1 && m_mp_vars.DealDeckSetUp) MpApplyDeckToGroup();
            // A non-zero seed goes straight to the deal without a cut. The other path clears the
            // time first, because GS_DEAL tests the same variable and would find it already due.
            if (m_gen->Seed)
                SetupForDealing();
            else
            {
                m_state_time = 0.0;
                CutDeckSetup();
            }
        }
        break;
    default:
        break;
    }
}

int Cribbage::GetWinningScore()
{
    return m_gen->LongGame ? 121 : 61;
}

// A game speed of 30 gives 1.0 and 60 gives 2.0. A value below 1 is replaced by 30 in the player's
// options themselves, so the correction outlasts this call.
float Cribbage::GetSpeedFactor()
{
    _UserOptions* options = m_user_info ? &m_user_info->Options : nullptr;
    if (!options) return 1.0f;
    if (options->GameSpeed < 1) options->GameSpeed = 30;
    return options->GameSpeed / 30.0f;
}

// The first taker wins: scene buttons, then the cut, then the count. Clicks are dropped during a
// sync or a score display, and HandInput[0] is asked only for discarding and playing, so the count
// works without it.
bool Cribbage::MouseButton(int button, char pressed)
{
    if (MpIsSyncing()) return false;
    if (m_vars->ScoreDisplayStep != 0) return false;
    if (SceneButtonsMouseButton(button, pressed)) return true;
    if (CutMouseButton(button, pressed)) return true;
    if (m_vars->GameState == GS_COUNT) return CountMouseButton((char)button, pressed);
    if (!m_vars->HandInput[0]) return false;
    switch (m_vars->GameState)
    {
    case GS_DISCARD:
        return PlayDiscardMouseButtonPressed(button, pressed);
    case GS_PLAY:
        return PlayRunMouseButtonPressed(button, pressed);
    default:
        return false;
    }
}

bool Cribbage::KeyPressed(int key)
{
    if (MpIsSyncing() || eng_key_states[17] > 1 || IsChatActive()) return false;
    switch (m_vars->GameState)
    {
    case GS_CUT_FOR_DEALER:
    case GS_CUT_DECK:
    case GS_CUT_STARTER:
        if (key == 13)
        {
            // Key 13 stands in for a click: a press followed directly by a release, so the cut
            // does not go on believing that the button is held. The answer is that of the press.
            const bool used = CutMouseButton(0, 1);
            CutMouseButton(0, 0);
            return used;
        }
        return false;
    case GS_DISCARD:
    case GS_PLAY:
        return m_vars->HandInput[0] ? PlayKeyPressed(key) : false;
    case GS_COUNT:
        return CountKeyPressed(key) != 0;
    default:
        return false;
    }
}

void Cribbage::SetStatusText(const char* text)
{
    // Passing the text as an argument, not as the format, keeps a percent sign in it, for instance
    // in a player's name, from being read as a conversion.
    SetStatusTextFormatted("%s", text ? text : "");
}

void Cribbage::SetStatusTextFormatted(const char* format, ...)
{
    // Once the game is over the text is frozen, so the closing message has to be set before
    // GameOver becomes non-zero.
    if (m_gen->GameOver || !format) return;
    char* status = m_vars->StatusText;
    // A text longer than the field is cut to it.
    va_list args;
    va_start(args, format);
    vsnprintf(status, GEN_STATUS_TEXT_SIZE, format, args);
    va_end(args);
    status[GEN_STATUS_TEXT_SIZE - 1] = 0;

    const float scale_x = m_layout ? m_layout->StatusTextScale[0] : 1.2f;
    const float scale_y = m_layout ? m_layout->StatusTextScale[1] : 1.5f;
    const float extra = m_layout ? m_layout->StatusExtraWidth : 15.0f;
    const float margin = m_layout ? m_layout->MenuButtonSize[0] : 60.0f;
    float text_width = 0.0f;
    if (m_font)
    {
        // The font is shared with other drawing code. Its scale is changed just for the
        // measurement and put back afterwards.
        float old_x = 1.0f, old_y = 1.0f;
        m_font->GetScale(&old_x, &old_y);
        m_font->SetScale(scale_x, scale_y);
        text_width = m_font->GetStringWidth(status);
        m_font->SetScale(old_x, old_y);
    }
    m_status_width = text_width + extra;
    m_status_scale = scale_x;
    // The margin leaves room at both ends of the bar. With the fallback 60 the limit is 640 - 126
    // = 514; a text of 600 plus 15 makes 615, so the horizontal scale drops from 1.2 to about 1.0
    // and the bar is 514 wide. The height is not reduced.
    const float limit = overlay_width - 2.1f * margin;
    if (m_status_width > limit)
    {
        m_status_scale = scale_x * (limit / m_status_width);
        m_status_width = limit;
    }
}

// These are base values. UpdateSpeedTimes derives the count times from them without changing them,
// so it can run repeatedly without the times drifting, but it needs this call first.
void Cribbage::InitTimings()
{
    _CribbageTimings& t = m_timings;
    t.CutMoveSpeed = 1.0f;
    t.CutDeckMoveSpeed = 1.2f;
    t.CutTurnSpeed = 0.8f;
    t.CompCutWait[0] = 0.2f;
    t.CompCutWait[1] = 1.0f;
    t.CompMarkerSpeed = 50.0f;
    t.DealSpeed = 1.5f;
    t.SortSwapSpeed[0] = 0.9f;
    t.SortSwapSpeed[1] = 1.1f;
    t.CompDiscard1[0] = 0.5f;
    t.CompDiscard1[1] = 4.0f;
    t.CompDiscard2[0] = 0.2f;
    t.CompDiscard2[1] = 2.0f;
    t.CribThrowSpeed = 0.8f;
    t.HandCloseSpeed = 2.0f;
    t.RunPileSpeed = 1.0f;
    t.RoundPushSpeed = 1.0f;
    t.ReturnToHandSpeed = 2.0f;
    t.AfterScoresPause = 1.0f;
    t.CompPlay[0] = 0.2f;
    t.CompPlay[1] = 1.0f;
    t.CompPlayFirst[0] = 0.7f;
    t.CompPlayFirst[1] = 1.5f;
    t.CannotPlayPause = 1.5f;
    t.AfterPushPause = 0.5f;
    t.ScoreTextTime = 1.0f;
    t.PegSpeed[0] = 1.5f;
    t.PegSpeed[1] = 2.5f;
    t.ScoreFadeRate = 2.0f;
    t.ErrorFadeRate = 5.0f;
    const float count_base[6] = {0.8f, 4.0f, 0.35f, 0.75f, 1.0f, 1.5f};
    memcpy(t.CountBase, count_base, sizeof(count_base));
    t.CountRange[0] = 0.5f;
    t.CountRange[1] = 1.5f;
    const float option_times[8] = {1.5f, 2.8f, 4.0f, 2.0f, 1.0f, 1.5f, 0.8f, 2.0f};
    memcpy(t.CountOptionTimes, option_times, sizeof(option_times));
    const EngInt8 odds[9] = {3, 3, 3, 4, 5, 10, 3, 5, 4};
    memcpy(t.ForgetOdds, odds, sizeof(odds));
}

void Cribbage::UpdateSpeedTimes()
{
    _UserOptions* options = m_user_info ? &m_user_info->Options : nullptr;
    const float s = GetSpeedFactor();
    float c = 1.0f;
    int option = 0;
    if (options)
    {
        // Written as "not greater than zero" so that a NaN is caught too; the divisions below need
        // a positive value.
        if (!(options->CountSpeed > 0.0f)) options->CountSpeed = 1.0f;
        c = options->CountSpeed;
        option = options->MugginsTime;
    }
    _CribbageTimings& t = m_timings;
    // Both speeds shorten the time. At game speed 60 and count speed 2 the range 0.8 to 4.0
    // becomes 0.4 to 2.0, and the number drawn is halved again, giving 0.2 to 1.0 seconds.
    t.CountTimes[0] = EngMiscRandFloatInRange(t.CountBase[0] / s, t.CountBase[1] / s, 0) / c;
    t.CountTimes[1] = t.CountBase[2] / c;
    t.CountTimes[2] = t.CountBase[3] / c;
    t.CountTimes[3] = t.CountBase[4] / c;
    t.CountTimes[4] = EngMiscRandFloatInRange(t.CountRange[0] / s, t.CountRange[1] / s, 0) / c;
    // The half second is added after the division and does not shrink with the count speed: at
    // speed 2 this gives 0.75 + 0.5 = 1.25.
    t.CountTimes[5] = t.CountBase[5] / c + 0.5f;
    // The player's chosen time is used as it stands, whatever the speeds. An option outside 0 to 7
    // falls back to entry 0.
    t.CountTimes[6] = t.CountOptionTimes[option >= 0 && option < 8 ? option : 0];
}

void Cribbage::DoEndOfDeal()
{
    _GameVars* v = m_vars;
    // When the deal records run out, the last one is used again: it is wiped below and the game
    // goes on, at the cost of that deal's history.
    if (v->DealIndex >= GEN_NUM_DEAL_RECORDS - 1)
    {
        DebugError(ENG_FN, "Too many rounds");
        v->DealIndex = GEN_NUM_DEAL_RECORDS - 1;
    }
    else
        v->DealIndex++;
    for (int side = 0; side < GEN_NUM_SIDES; side++)
        memset(&v->DealRecords[side][v->DealIndex], 0, sizeof(_DealRecord));
    v->Crib.DealsPlayed++;
    // This is just reported; the deal continues with the odd number.
    if (v->Crib.DealsPlayed < 1 || v->Crib.DealsPlayed > 99)
        DebugError(ENG_FN, "Problem in nrp: %d", v->Crib.DealsPlayed);
    // Relies on the dealer being 0 or 1. It must change before GotoNextDeal, which sets up the new
    // deal.
    v->Crib.Dealer = (EngInt8)(1 - v->Crib.Dealer);
    GotoNextDeal();
}

void Cribbage::GotoNextDeal()
{
    SetupForNewDeal();
    m_vars->GameState = GS_NEXT_DEAL;
    // Flags left from the previous deal would otherwise count as answers for this one.
    m_mp_vars.ReadyToRestart[0] = m_mp_vars.ReadyToRestart[1] = 0;
    m_state_time = eng_main_time + EngMiscRandDoubleInRange(0.8, 1.5, 0);
}

// Returns 0 for the player at this machine, 1 for the opponent and -1 when neither is to act. In
// the two cutting states it is the side that does not deal.
int Cribbage::GetActingSide()
{
    const _GameVars* v = m_vars;
    switch (v->GameState)
    {
    case GS_CUT_FOR_DEALER:
    case GS_CUT_DECK:
        return v->Crib.Dealer == 1 ? 0 : v->Crib.Dealer == 0 ? 1 : -1;
    case GS_DISCARD:
        return v->DiscardStep == 3 ? 0 : v->DiscardStep == 4 ? 1 : -1;
    case GS_PLAY:
        return v->PlayStep == 2 ? 0 : v->PlayStep == 3 ? 1 : -1;
    case GS_COUNT:
        return CountGetActingSide();
    default:
        return -1;
    }
}

void Cribbage::UpdateTurnIndicator()
{
    const int side = GetActingSide();
    const float target = side == 0 ? -turn_angle : side == 1 ? turn_angle : 0.0f;
    const _UserOptions* options = Options();
    // In radians per second. A speed of 30 gives 5, the same as without options, so swinging from
    // one side to the other, pi / 2, takes about 0.3 seconds.
    const float speed = options ? options->GameSpeed / 6.0f : 5.0f;
    EngMiscStepFloatTowardsTarget(&m_vars->TurnIndicator, target, speed * eng_frame_time);
}

int Cribbage::CountGetActingSide()
{
    // The ranges depend on the numeric order of the count states. A state inserted among them
    // shifts the limits here as well.
    const EngInt32 state = m_vars->CountState;
    if ((state >= 3 && state <= 10) || (state >= 27 && state <= 31)) return 1;
    if (state >= 11 && state <= 26) return 0;
    return -1;
}

float Cribbage::BoardRightOnOverlay() const
{
    EngDeviceDX9* dx9 = eng_main_device ? eng_main_device->GetDX9() : nullptr;
    if (!dx9 || !m_layout) return 0.0f;
    const PlatMatrix to_screen = PlatMatrixMultiply(dx9->GetViewMatrix(), dx9->GetProjectionMatrix());
    const float x = m_layout->Board.x + m_layout->Board.w;
    float right = 0.0f;
    // Under perspective either right-hand corner may lie further right on the screen, so both are
    // tried. Projected x runs from -1 to 1: 0.25 becomes 1.25 x 0.5 x 640 = 400. The result is not
    // below 0.
    for (const float y : {m_layout->Board.y, m_layout->Board.y + m_layout->Board.h})
    {
        const float board[3] = {x, y, 0.0f};
        float screen[3];
        PlatMatrixTransformPoint(to_screen, board, screen, true);
        right = std::max(right, (screen[0] + 1.0f) * 0.5f * overlay_width);
    }
    return right;
}

void Cribbage::RenderOverlay()
{
    EngDevice* device = eng_main_device;
    if (!device || !m_layout) return;
    // The board and the score text lie under the play's overlay, the error
    // balloon over it.
    BoardRender();
    ScoreRenderText();
    const bool over = m_gen->GameOver != 0;
    if (!over)
    {
        const _GameVars* v = m_vars;
        if (v->GameState == GS_DISCARD && v->DiscardStep == 3) RenderKeyboardHints();
        if (v->GameState == GS_PLAY)
        {
            char count[8] = "";
            // A count of 0 and steps from 7 on leave the text empty, but the strip itself is still
            // drawn.
            if (v->Crib.RunningCount >= 1 && v->PlayStep < 7)
                snprintf(count, sizeof(count), "%d", v->Crib.RunningCount);
            const _Dimension strip = {m_layout->Space.x, m_layout->Space.y + m_layout->Space.h, m_layout->Space.w,
                                      m_layout->Space.h};
            DrawTextStrip(&strip, m_layout->CountStripLabelOffset, count, 1, 1.0f, 0);
            if (v->PlayStep == 2 && !m_cards->AnimIsAnyOn()) RenderKeyboardHints();
        }
        RenderGoText();
        if (v->GameState == GS_COUNT)
        {
            CountRenderLines();
            CountRenderTotal();
        }
        // Fades the marker with its angle: turned fully to side 0, a is 0.75 and the last argument
        // about 0.41; turned to side 1 they are 0.25 and about 0.24.
        const float a = (1.0f - v->TurnIndicator / (2.0f * turn_angle)) * 0.5f;
        DrawMarker(m_layout->Board.x + m_layout->Board.w + 1.0f, 1.7f, 4.0f, 4.0f, v->TurnIndicator, 1,
                   (0.3f + 0.7f * a) * 0.5f);
    }
    ErrorMessageRender();
    const char* status = m_vars->StatusText;
    // A screen over the table (the options, the decks) has its own title
    // where the status bar lies: the bar waits until the table is back.
    if (!status[0] || (m_mwin && m_mwin->AreScreensOn())) return;
    // The game's end is told in a box over the felt's middle; a long text
    // ("The computer has won the game.") narrows to keep it off the board.
    float width = over ? m_status_width * 1.5f : m_status_width;
    float over_scale = m_layout->StatusTextScaleOver[0];
    if (over)
    {
        // The box is centred, so the space between the board and the middle, less a gap of 8,
        // counts twice. With the board's edge at 152 there is room for 320; a box of 400 shrinks
        // to that and its text scale is multiplied by 0.8.
        const float room = 2.0f * (overlay_centre_x - BoardRightOnOverlay() - 8.0f);
        if (room > 0.0f && width > room)
        {
            over_scale *= room / width;
            width = room;
        }
    }
    // Both calls report whether they changed anything, and just those changes are undone below, in
    // reverse order, so a caller already drawing in 2D keeps its state. The early returns must
    // stay above this point.
    char prepared = device->PrepareFor2DIfNeededAlt(1);
    // The bar's picture carries its own transparency.
    char modulation_was_off = 0;
    device->TurnOnAlphaModulationIfOff(&modulation_was_off);
    const float height = over ? m_layout->StatusBarHeightOver : m_layout->StatusBarHeight;
    const float top = over ? 215.0f : 0.0f;
    if (m_status_bar_texture.IsCreated())
    {
        device->EnableBlendingType(0);
        m_status_bar_texture.PositionRatioed(overlay_centre_x - width * 0.5f, top, width, height);
        m_status_bar_texture.DrawWithColour(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (m_font)
    {
        float old_x = 1.0f, old_y = 1.0f;
        m_font->GetScale(&old_x, &old_y);
        if (over)
            m_font->SetScale(over_scale, m_layout->StatusTextScaleOver[1]);
        else
            m_font->SetScale(m_status_scale, m_layout->StatusTextScale[1]);
        m_font->SetColour(0.8831f, 0.564f, 0.212f, 0.75f);
        m_font->DrawString(overlay_centre_x, over ? m_layout->StatusTextYOver : m_layout->StatusTextY, 1, 1, status, 1);
        m_font->SetScale(old_x, old_y);
    }
    if (modulation_was_off) device->TurnOffAlphaModulation();
    if (prepared) device->RestoreAfter2D();
}

void Cribbage::SetCardSoundCallbacks(char dealing, char silent)
{
    if (!m_cards) return;
    // Dealing takes precedence over silent, and silent removes just the pickup sound; cards are
    // still heard when they land.
    CardsAnimCardSoundCB pickup = dealing  ? CribbageAnimGetCardDealSoundCB
                                  : silent ? nullptr
                                           : CribbageAnimGetCardPickupSoundCB;
    m_cards->AnimSetSoundsForAllCardsCB(pickup, CribbageAnimGetCardDropSoundCB, this);
}

// The three callbacks draw from separate bands of five: 10 to 14 for dealing, 5 to 9 for picking
// up and 0 to 4 for dropping.
int CribbageAnimGetCardDealSoundCB(_CardsAnimCard*, int, void*)
{
    return 10 + rand() % 5;
}

int CribbageAnimGetCardPickupSoundCB(_CardsAnimCard*, int, void*)
{
    return 5 + rand() % 5;
}

int CribbageAnimGetCardDropSoundCB(_CardsAnimCard*, int, void*)
{
    return rand() % 5;
}

// The rules engine's view of the table.
namespace
{
_GenGroup GenGroupOf(_CribGroup group)
{
    switch (group)
    {
    case CRIB_GROUP_DECK:
        return GEN_GROUP_DECK;
    case CRIB_GROUP_COMPUTER_HAND:
        return GEN_GROUP_C_HAND;
    case CRIB_GROUP_PLAYER_HAND:
        return GEN_GROUP_H_HAND;
    case CRIB_GROUP_CRIB:
        return GEN_GROUP_CRIB;
    // A group without a case of its own is taken for the run pile, so a new _CribGroup needs its
    // own case.
    default:
        return GEN_GROUP_RUN_PILE;
    }
}
} // namespace

int Cribbage::GroupNumCards(_CribGroup group)
{
    return m_gen_class->GetGroup(GenGroupOf(group))->num_cards;
}

bool Cribbage::GroupGetCard(_CribGroup group, int index, EngInt8* suit, EngInt8* rank, EngInt8* owner)
{
    CardGroup* g = m_gen_class->GetGroup(GenGroupOf(group));
    Card* card = g->GetCardAt(index);
    // When there is no card at the index, the outputs keep their old values, so the caller has to
    // look at the result first. Each output pointer may be null.
    if (!card) return false;
    if (suit) *suit = (EngInt8)card->suit;
    if (rank) *rank = (EngInt8)card->rank;
    // A run-pile card carries the side that played it.
    if (owner) *owner = (EngInt8)(group == CRIB_GROUP_RUN_PILE ? card->game_value_2 : 0);
    return true;
}

namespace
{
// Runs a pending after-scores call that a new one would overwrite, so none is lost.
void RunPendingCallFirst(Cribbage* cribbage, _GameVars* v, int call)
{
    if (v->PendingCall > 0 && v->PendingCall != call)
    {
        DebugError("Cribbage::PlayCheckPlay", "Callback problem [%d != %d]", v->PendingCall, call);
        // The call is copied and cleared before it runs, so it is no longer marked as waiting if
        // it reaches this check again.
        const int pending = v->PendingCall;
        v->PendingCall = 0;
        cribbage->PlayDoAfterScoresCall(pending);
    }
}
} // namespace

// Scores the card just played. A result of 1 means there are points to show and the given call is
// stored to run after them; 0 means nothing was scored and the caller must carry on itself. An
// older waiting call runs first, before new points are added.
char Cribbage::PlayCheckPlay(char call)
{
    RunPendingCallFirst(this, m_vars, call);
    m_crib->ScorePlayedCard();
    if (!m_vars->ScoresPending) return 0;
    m_vars->PendingCall = call;
    return 1;
}

// Like PlayCheckPlay, but it scores nothing itself: it just looks for points already waiting.
char Cribbage::PlayCheckScoreOn(char call)
{
    RunPendingCallFirst(this, m_vars, call);
    if (!m_vars->ScoresPending) return 0;
    m_vars->PendingCall = call;
    return 1;
}

int Cribbage::GetBoardScore(char side)
{
    // A side other than 0 or 1 gives 0. The test matters because the previous scores follow the
    // current ones in the record.
    return side == 0 || side == 1 ? m_vars->Scores[(int)side] : 0;
}
