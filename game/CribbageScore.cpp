// The score queue: every point of the game is shown as a text on the table,
// pegged on the board and only then added, one score at a time, while the
// state machine waits. The error balloon and the end of a game live here too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Cameras.h"
#include "Cards.h"
#include "CribMpFinished.h"
#include "CribMpGame.h"
#include "Cribbage.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "GameTime.h"
#include "Sounds.h"
#include "Stats.h"

namespace
{
const float score_fade_rate = 2.0f; // alpha per second
// The error balloon fades in or out in a fifth of a second, the score text in half a second.
const float error_fade_rate = 5.0f;
const double error_hold = 1.0;
// The winner has to lead by more than this: 121 to 90 is a skunk, 121 to 91 is not.
const int skunk_margin = 30;

// Sides index two-element arrays, and some are read back from the game record, so they are checked
// before use.
bool ValidSide(int side)
{
    return side == 0 || side == 1;
}
} // namespace

// Books the points in the deal's record at once but leaves Scores alone; those change only when
// ScoreDisplayStep has pegged the entry. The side in who receives the points, and counted_for is
// the side whose cards they come from. The two differ for muggins, and a negative counted_for
// means the same side.
void Cribbage::ScoreAddToQueue(_CribScoreType type, int points, char who, int counted_for)
{
    _GameVars* v = m_vars;
    if (m_gen->GameOver)
    {
        DebugError(ENG_FN, "Game is over");
        return;
    }
    if (v->ScoreQueueLength < 0 || v->ScoreQueueLength >= GEN_SCORE_QUEUE_SIZE)
    {
        DebugError(ENG_FN, "Too many queues");
        return;
    }
    // Every refusal comes before the tally below, so a score that isn't queued leaves no trace in
    // the deal's record.
    if (!ValidSide(who))
    {
        DebugError(ENG_FN, "Bad player %d", who);
        return;
    }
    if (counted_for < 0) counted_for = who;
    // The deal's tally; the deal that ends a game is counted at index 20,
    // past the records, and is not written.
    if (v->DealIndex >= 0 && v->DealIndex < GEN_NUM_DEAL_RECORDS)
    {
        _DealRecord& record = v->DealRecords[(int)who][(int)v->DealIndex];
        if (type == CRIB_SCORE_NIBS) record.Nibs++;
        if (v->GameState == GS_PLAY)
            record.PeggingPoints = (EngInt8)(record.PeggingPoints + points);
        else if (v->GameState == GS_COUNT)
        {
            // If side 1 takes points from side 0's crib, who is 1 and counted_for 0, and the
            // points go to side 1's CribMuggins. During the count, any type other than the crib
            // total goes to the hand tallies.
            const bool crib = type == SCORE_TYPE_CRIB;
            if (counted_for == who)
            {
                if (crib)
                    record.CribPoints = (EngInt8)(record.CribPoints + points);
                else
                    record.HandPoints = (EngInt8)(record.HandPoints + points);
            }
            else if (crib)
                record.CribMuggins = (EngInt8)(record.CribMuggins + points);
            else
                record.HandMuggins = (EngInt8)(record.HandMuggins + points);
        }
    }
    _ScoreQueueEntry& e = v->ScoreQueue[v->ScoreQueueLength++];
    e.Type = type;
    e.Points = (EngInt8)points;
    e.Player = (EngInt8)who;
    e.CountedFor = (EngInt8)counted_for;
    e.Reserved = 0;
    // The value 1 means scores are waiting or being shown. A score that arrives during the closing
    // pause, when the value is 2, sets it back to 1, so the pause starts afresh after that score.
    v->ScoresPending = 1;
}

// Runs once per ScoreTick. It moves the text's fade, then does one thing: waits for the cards,
// continues the current score, winds down an empty queue, or takes up the next entry.
void Cribbage::ScoreProcessQueue()
{
    _GameVars* v = m_vars;
    // ScoreTextFade is 0 when hidden, 1 fading in, 2 held and 3 fading out.
    if (v->ScoreTextFade == 1)
    {
        v->ScoreTextAlpha += score_fade_rate * eng_frame_time;
        if (v->ScoreTextAlpha >= 1.0f)
        {
            v->ScoreTextAlpha = 1.0f;
            v->ScoreTextFade = 2;
        }
    }
    else if (v->ScoreTextFade == 3)
    {
        v->ScoreTextAlpha -= score_fade_rate * eng_frame_time;
        if (v->ScoreTextAlpha <= 0.0f)
        {
            v->ScoreTextAlpha = 0.0f;
            v->ScoreTextFade = 0;
        }
    }
    // Moving cards hold back the scores but not the fade above, which has already run for this
    // frame.
    if (m_cards && m_cards->AnimIsAnyOn()) return;
    if (v->ScoreDisplayStep != 0)
    {
        ScoreDisplayStep();
        return;
    }
    if (v->ScoreQueueLength <= 0)
    {
        v->ScoreQueueLength = 0;
        // The text fades out only when no further score follows; otherwise the next one replaces
        // it and starts again from alpha 0.
        if (v->ScoreTextFade == 1 || v->ScoreTextFade == 2) v->ScoreTextFade = 3;
        if (v->ScoresPending == 1)
        {
            // Going from 1 to 2 makes this branch run once. If it ran every frame, the end of the
            // pause would keep moving away and never come.
            v->ScoresPending = 2;
            m_scores_pause_end = eng_main_time + m_timings.AfterScoresPause / GetSpeedFactor();
        }
        return;
    }
    // The length is part of the game record, so it is cut to the array's size before it sets how
    // much memmove shifts.
    if (v->ScoreQueueLength > GEN_SCORE_QUEUE_SIZE) v->ScoreQueueLength = GEN_SCORE_QUEUE_SIZE;
    // Copied out first, because the shift below overwrites slot 0.
    const _ScoreQueueEntry e = v->ScoreQueue[0];
    // With three entries, two move down, the length becomes 2 and slot 2 is cleared. With one
    // entry nothing is moved.
    memmove(&v->ScoreQueue[0], &v->ScoreQueue[1], sizeof(_ScoreQueueEntry) * (size_t)(v->ScoreQueueLength - 1));
    v->ScoreQueueLength--;
    memset(&v->ScoreQueue[(int)v->ScoreQueueLength], 0, sizeof(_ScoreQueueEntry));
    v->ScoreType = e.Type;
    v->ScorePoints = e.Points;
    v->ScorePlayer = e.Player;
    v->ScoreCountedFor = e.CountedFor;
    v->ScorePointsPegged = 0;
    v->PegProgress = 0.0f;
    // Only the start is marked here; step 1 runs on the next call that no card animation holds
    // back.
    v->ScoreDisplayStep = 1;
}

// Writes the text for one score, cut to the buffer if it is too long. A muggins is recognised by
// the two sides differing and is tested first, so it takes the place of the type's own wording.
void Cribbage::ScoreComposeText(char* out, size_t size, EngInt32 type, int points, int player, int counted_for)
{
    if (!out || size == 0) return;
    if (player != counted_for)
    {
        snprintf(out, size, "Muggins for %d points", points);
        return;
    }
    // Indexed directly by the score type, so the order must match the enum's values from 0 to
    // CRIB_SCORE_THIRTY_ONE.
    static const char* const fixed[] = {"15 for 2",       "Run of 3 for 3", "Run of 4 for 4", "Run of 5 for 5",
                                        "Run of 6 for 6", "Run of 7 for 7", "Pair for 2",     "Trip for 6",
                                        "Quad for 12",    "Nibs for 2",     "31 for 2"};
    if (type >= 0 && type <= CRIB_SCORE_THIRTY_ONE)
        snprintf(out, size, "%s", fixed[type]);
    else if (type == CRIB_SCORE_GO)
        snprintf(out, size, "%d for a GO", m_vars->Crib.RunningCount);
    else if (type == SCORE_TYPE_HAND)
        snprintf(out, size, "Your Hand Score: %d", points);
    else if (type == SCORE_TYPE_OPP_HAND)
    {
        // An empty name counts as none and falls through to the computer's wording.
        const char* name = IsNetworkGame() && m_mp_game ? MpGetOppName() : nullptr;
        if (name && name[0])
            snprintf(out, size, "%s Hand Score: %d", name, points);
        else
            snprintf(out, size, "Computer's Hand Score: %d", points);
    }
    else if (type == SCORE_TYPE_CRIB)
        snprintf(out, size, "Crib Hand Score: %d", points);
    else
        snprintf(out, size, "%d", points);
}

// Takes one score through three steps: put up the text, wait for it to be read and choose the
// peg's speed, then move the peg and add the points. A return to step 0 lets ScoreProcessQueue
// take the next entry.
void Cribbage::ScoreDisplayStep()
{
    _GameVars* v = m_vars;
    const int player = v->ScorePlayer;
    switch (v->ScoreDisplayStep)
    {
    case 1:
        m_score_step_time = eng_main_time + m_timings.ScoreTextTime / GetSpeedFactor();
        ScoreComposeText(v->ScoreText, sizeof(v->ScoreText), v->ScoreType, v->ScorePoints, player, v->ScoreCountedFor);
        // Must follow ScoreComposeText, since the box is sized by the length of the text.
        ScoreSetTextPosition();
        v->ScoreDisplayStep = 2;
        v->ScoreTextFade = 1;
        v->ScoreTextAlpha = 0.0f;
        break;
    case 2:
        if (!EngDue(m_score_step_time)) break;
        if (m_sounds) m_sounds->Play(15 + player);
        v->PegProgress = 0.0f;
        v->ScoreDisplayStep = 3;
        {
            const float base = EngMiscRandFloatInRange(m_timings.PegSpeed[0], m_timings.PegSpeed[1], 0);
            const float inverse = v->ScorePoints > 0 ? 1.0f / (float)v->ScorePoints : 1.0f;
            // Small scores peg faster than the base speed: 1 point gives 1.5 times the base, 2
            // points 1.25 and 12 points about 1.04. A score of 0 is treated like 1, which avoids a
            // division by zero.
            v->PegSpeed = base * (inverse + 2.0f) * 0.5f;
        }
        break;
    case 3:
        // The side is about to index Scores. A bad one drops this score without adding it, and the
        // queue goes on.
        if (!ValidSide(player))
        {
            DebugError(ENG_FN, "Bad player %d", player);
            v->ScoreDisplayStep = 0;
            break;
        }
        // Called again each frame, with the step unchanged, until it reports that the peg has
        // arrived.
        if (!BoardMovePeg(player, v->PegSpeed)) break;
        BoardPegDone(player);
        if (m_sounds) m_sounds->Play(15 + player);
        v->ScoreDisplayStep = 0;
        v->ScorePointsPegged = v->ScorePoints;
        // The points are added only once the peg is home. CheckGameOver reads Scores, so it has to
        // come after this.
        v->Scores[player] = (EngInt16)(v->Scores[player] + v->ScorePoints);
        BoardUpdatePegs();
        CheckGameOver();
        break;
    default:
        // An unknown step is reset, as otherwise the queue would wait on it for good.
        v->ScoreDisplayStep = 0;
        break;
    }
}

// Drives the queue and returns true while the game has to wait for it. The tick that ends the
// pause and makes the pending call still returns true; the next one returns false unless new
// scores were added.
bool Cribbage::ScoreTick()
{
    ScoreProcessQueue();
    _GameVars* v = m_vars;
    if (v->ScoresPending == 0) return false;
    if (v->ScoresPending == 2 && EngDue(m_scores_pause_end))
    {
        v->ScoresPending = 0;
        const EngInt32 call = v->PendingCall;
        // Both fields are cleared before the call, so whatever it queues or leaves pending is not
        // wiped afterwards.
        v->PendingCall = 0;
        if (call >= 1) PlayDoAfterScoresCall(call);
    }
    return true;
}

// The text's fade counts as busy too, so this stays true for a while after the last point is
// pegged.
bool Cribbage::ScoreIsBusy()
{
    const _GameVars* v = m_vars;
    if (v->ScoreDisplayStep != 0 || v->ScoreQueueLength > 0) return true;
    return v->ScoreTextFade != 0;
}

// Already true while the last text fades out, up to half a second before ScoreIsBusy turns false.
bool Cribbage::ScoreIsNearlyDone()
{
    const _GameVars* v = m_vars;
    if (!ScoreIsBusy()) return true;
    return v->ScoreDisplayStep == 0 && v->ScoreQueueLength <= 0 && v->ScoreTextFade == 3;
}

// Drops queued scores and one that is still being shown, without pegging or adding them. The pegs
// are updated last, when the scores are back at zero.
void Cribbage::ResetScores()
{
    _GameVars* v = m_vars;
    v->ScoreQueueLength = 0;
    memset(v->ScoreQueue, 0, sizeof(v->ScoreQueue));
    v->Scores[0] = v->Scores[1] = 0;
    v->PrevScores[0] = v->PrevScores[1] = 0;
    v->ScoreDisplayStep = 0;
    v->ScoreTextFade = 0;
    v->ScoreTextAlpha = 0.0f;
    v->ScoresPending = 0;
    BoardUpdatePegs();
}

// Fills ScoreTextBox with the lower left corner, width and height that DrawScenePanel expects. The
// box goes by the side whose cards are counted, so a muggins appears at that hand and not at the
// side that gains.
void Cribbage::ScoreSetTextPosition()
{
    _GameVars* v = m_vars;
    const int player = v->ScorePlayer;
    if (!ValidSide(player) || !m_layout) return;
    const int side = ValidSide(v->ScoreCountedFor) ? v->ScoreCountedFor : player;
    const _GameLayoutValues* l = m_layout;
    float* box = v->ScoreTextBox;
    const float length = (float)strlen(v->ScoreText);
    float width = l->ScoreTextCharWidth * length;
    // These texts are short: "15 for 2" has 8 characters, so its box becomes as wide as one for
    // 16.
    if (v->ScoreType == CRIB_SCORE_FIFTEEN || v->ScoreType == CRIB_SCORE_THIRTY_ONE) width *= 2.0f;
    // Every box, the nibs one too, has the score text's height.
    const float height = l->Text[side].h;
    if (v->ScoreType == CRIB_SCORE_NIBS)
    {
        const float half_card = m_cards ? m_cards->GetCardWidth() * 0.5f : 0.0f;
        const int dealer = ValidSide(v->Crib.Dealer) ? v->Crib.Dealer : 0;
        // The box's right edge ends half a card and 0.1 to the left of the deck's x, which keeps
        // it off the deck whatever its width.
        box[0] = l->Deck[dealer].x - half_card - 0.1f - width;
        box[1] = l->Deck[dealer].y;
        box[2] = width;
        box[3] = height;
        return;
    }
    float y;
    if (v->ScoreType >= SCORE_TYPE_HAND && v->ScoreType <= SCORE_TYPE_CRIB)
    {
        // Below the last count line shown, so that every line stays readable.
        const int max_lines = l->CountListMax > 0 ? l->CountListMax : 8;
        const int n = std::min(std::max((int)v->NumCountLines, 0), max_lines);
        const float first = l->CountBack[side].y + l->CountBack[side].h + l->CountListValues[0];
        const float last = first - (float)(n > 0 ? n - 1 : 0) * l->CountListSpacing;
        // Here y is the box's centre. With the first line at 5, a spacing of 1, three lines and a
        // height of 1, the last line is at 3 and y is 1.9, so the box's upper edge is at 2.4. With
        // no lines that edge lies where the first line would be.
        y = n > 0 ? last - l->CountListSpacing * 0.6f - height * 0.5f : first - height * 0.5f;
    }
    else
        y = l->Text[side].y + l->Text[side].h * 0.5f;
    box[0] = -width * 0.5f;
    box[1] = y - height * 0.5f;
    box[2] = width;
    box[3] = height;
}

void Cribbage::ScoreRenderText()
{
    const _GameVars* v = m_vars;
    if (v->ScoreTextFade == 0 || !m_layout) return;
    char text[GEN_SCORE_TEXT_SIZE];
    // The text is part of the game record, so a local copy is given a final zero before it is used
    // as a string.
    memcpy(text, v->ScoreText, sizeof(text));
    text[sizeof(text) - 1] = 0;
    const float* box = v->ScoreTextBox;
    DrawScenePanel(box[0], box[1], box[2], box[3], 2, m_layout->ScoreTextLabelOffset, text, 1, v->ScoreTextAlpha, 0);
}

// Replaces any message already showing. The alpha is not reset, so a new text carries on from the
// present brightness, and its hold time starts anew once it is full. A null text gives an empty
// message.
bool Cribbage::SetErrorMessage(const char* text)
{
    EngSafeStrcpy(m_error_text, text ? text : "", sizeof(m_error_text));
    DebugNoteWithCaller(ENG_FN, "%s", m_error_text);
    const float char_width = m_layout ? m_layout->ScoreTextCharWidth : 1.0f;
    m_error_box[3] = m_layout ? m_layout->Text[0].h : 1.0f;
    m_error_box[2] = char_width * (float)strlen(m_error_text);
    // Half the size is taken off each way, so the balloon is centred on the table's origin.
    m_error_box[0] = -m_error_box[2] * 0.5f;
    m_error_box[1] = -m_error_box[3] * 0.5f;
    m_error_shown = 1;
    m_error_state = 1;
    if (m_game) m_game->MarkActivity();
    return true;
}

// State 1 fades in, 2 holds and 3 fades out, about 1.4 seconds in all from a start at alpha 0. Any
// other state hides the balloon at once.
void Cribbage::ErrorMessageTick()
{
    if (!m_error_shown) return;
    switch (m_error_state)
    {
    case 1:
        m_error_alpha += error_fade_rate * eng_frame_time;
        if (m_error_alpha >= 1.0f)
        {
            m_error_alpha = 1.0f;
            m_error_state = 2;
            m_error_hold_end = eng_main_time + error_hold;
        }
        break;
    case 2:
        if (EngDue(m_error_hold_end)) m_error_state = 3;
        break;
    case 3:
        m_error_alpha -= error_fade_rate * eng_frame_time;
        if (m_error_alpha <= 0.0f)
        {
            m_error_alpha = 0.0f;
            m_error_state = 0;
            m_error_shown = 0;
        }
        break;
    default:
        m_error_shown = 0;
        break;
    }
}

void Cribbage::ErrorMessageRender()
{
    if (!m_error_shown || !m_layout) return;
    DrawScenePanel(m_error_box[0], m_error_box[1], m_error_box[2], m_error_box[3], 2, m_layout->ScoreTextLabelOffset,
                   m_error_text, 1, m_error_alpha, 1);
}

// The end of a game.

bool Cribbage::CheckGameOver()
{
    // GameOver is 0 while the game runs, 1 when it is won but waits for the other side, and 2 when
    // it is finished. From 1 on this returns early, so the winner is set and DoGameOver called
    // from here no more than once.
    if (m_gen->GameOver) return true;
    const int winning = GetWinningScore();
    const _GameVars* v = m_vars;
    // ScoreDisplayStep calls this after each single score, so the first side to reach the mark
    // wins, even if the other has points left in the queue.
    for (int side = 0; side < GEN_NUM_SIDES; side++)
        if (v->Scores[side] >= winning)
        {
            m_gen->GameOver = 1;
            m_gen->Winner = (EngInt8)side;
            DebugNoteWithCaller(ENG_FN, "Player %d wins (%d %d)", side, v->Scores[side], v->Scores[1 - side]);
            break;
        }
    if (!m_gen->GameOver) return false;
    // The game has ended: its clock stops now, also while a network game
    // waits for the other side to reach the same end.
    if (GameTime* game_time = m_game ? m_game->GetGameTime(1) : nullptr) game_time->Stop();
    if (IsNetworkGame()) MpTakeEarlyGameOver();
    // A game against the computer finishes here straight away. A network game stays at 1 until
    // OppGameOver shows that the other side has ended too.
    if (!IsNetworkGame() || m_mp_vars.OppGameOver)
    {
        m_gen->GameOver = 2;
        DoGameOver();
    }
    else
        DebugNoteWithCaller(ENG_FN, "Postponing game over.");
    return true;
}

void Cribbage::DoGameOver()
{
    _GameVars* v = m_vars;
    // Side 0 is the local player, which picks the sound, the text and the effects below.
    const int winner = ValidSide(m_gen->Winner) ? m_gen->Winner : 0;
    const bool local_won = winner == 0;
    if (m_sounds) m_sounds->Play(local_won ? 21 : 22);

    // The status text takes no new text once the game is over.
    const EngInt8 over = m_gen->GameOver;
    m_gen->GameOver = 0;
    if (local_won)
        SetStatusText("You have won the game!");
    else if (IsNetworkGame())
    {
        const char* name = m_mp_game ? MpGetOppName() : nullptr;
        SetStatusTextFormatted("%s has won the game.", name ? name : "");
    }
    else
        SetStatusText("The computer has won the game.");
    m_gen->GameOver = over;

    // The deal that ended the game is counted, so its record is read too.
    v->Crib.DealsPlayed++;
    // Stops at the number of records, the value at which ScoreAddToQueue no longer writes a tally.
    if (v->DealIndex < GEN_NUM_DEAL_RECORDS) v->DealIndex++;

    // Both groups are turned face up, so the cards that were still hidden can be seen at the end.
    for (_GenGroup g : {GEN_GROUP_C_HAND, GEN_GROUP_CRIB})
    {
        CardGroup* group = m_gen_class->GetGroup(g);
        for (int i = 0; i < group->num_cards; i++)
            if (Card* card = group->GetCardAt(i)) card->face_up = 1;
    }

    const int loser_score = v->Scores[1 - winner];
    const int winner_score = v->Scores[winner];
    const bool skunk = winner_score > loser_score + skunk_margin;
    if (skunk) DebugNoteWithCaller(ENG_FN, "Skunk: %d to %d", winner_score, loser_score);
    if (IsNetworkGame())
    {
        DebugNoteWithCaller(ENG_FN, "Game finished: %d (%d %d)", winner, v->Scores[0], v->Scores[1]);
        // The match's tallies and report, by the match's player numbers.
        const int local = m_mp_game ? m_mp_game->GetLocalPlayerNum() : -1;
        if (local == 0 || local == 1)
        {
            // Scores has the local side first, while the match goes by player number. For local
            // player 1 with 121 to 90, scores[1] becomes 121, scores[0] becomes 90 and the winner
            // is 1.
            EngInt16 scores[2];
            scores[local] = (EngInt16)v->Scores[0];
            scores[1 - local] = (EngInt16)v->Scores[1];
            CribbageMpGameFinished(m_game, (char)(local_won ? local : 1 - local), scores);
        }
    }
    if (m_effects)
    {
        m_effects->StartWinLose(local_won);
        if (skunk) m_effects->StartSkunk(local_won);
    }

    // The statistics come last, because missing opponent details end the method early; the match
    // report and the effects are done by then.
    GameTime* game_time = m_game ? m_game->GetGameTime(1) : nullptr;
    Stats* stats = m_game ? m_game->GetStats(1) : nullptr;
    if (IsNetworkGame())
    {
        const _MpPgPlayerInfo* info = m_mp_game ? m_mp_game->GetOppDetails() : nullptr;
        if (!info)
        {
            DebugError(ENG_FN, "No mp opp details.");
            return;
        }
        if (game_time) game_time->Stop();
        if (stats) stats->AddCurrentGame(info->UserId, info->Name, 1, 0);
    }
    else
    {
        if (game_time) game_time->Stop();
        if (stats) stats->AddCurrentGame(0, nullptr, 1, 0);
    }
}

bool Cribbage::HasSomeoneReachedHalf()
{
    // Integer division, then one less: a winning score of 121 gives a mark of 59.
    const int mark = GetWinningScore() / 2 - 1;
    return m_vars->Scores[0] >= mark || m_vars->Scores[1] >= mark;
}

bool Cribbage::HasSomeoneReachedAThird()
{
    // Worked out the same way, 121 gives a mark of 39.
    const int mark = GetWinningScore() / 3 - 1;
    return m_vars->Scores[0] >= mark || m_vars->Scores[1] >= mark;
}

bool Cribbage::ShouldPunishIfQuits()
{
    DebugNoteWithCaller(ENG_FN, "Result: NIMP");
    return false;
}

// Only the game type changes; the scores, the cards and the score queue stay as they are.
void Cribbage::MpSetGameEnded()
{
    // The match is over; the game goes on against the computer.
    m_gen->GameType = GAME_TYPE_SINGLE;
    DebugNoteWithCaller(ENG_FN, "Match ended; the computer plays on.");
}
