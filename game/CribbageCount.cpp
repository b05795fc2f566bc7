// The count of the hands and the crib: the order of the counts, the
// computer's or opponent's lines shown one by one, the player's claims with
// the line buttons and keys, muggins on either side, the scores and the card
// moves that take each counted hand away and gather the deck at the end.
#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "CribMpMessages.h"
#include "CribFlatDrawing.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMisc.h"
#include "EngWhichDevice.h"
#include "EngWindow.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "GenClass.h"
#include "Sounds.h"
#include "UserInfoRecords.h"

namespace
{
// Indexed directly by the state number, so the order must follow the CS_ values exactly; a state
// added in one place only would shift the names after it in the log.
const char* const count_state_names[CS_NUM_STATES] = {
    "CS_INIT",
    "CS_SORT_HANDS",
    "CS_HANDS_SORTED",
    "CS_COMP_COUNT1",
    "CS_COMP_COUNT2",
    "CS_COMP_COUNT3",
    "CS_COMP_COUNT4",
    "CS_COMP_COUNT5",
    "CS_COMP_COUNT5B",
    "CS_COMP_COUNT6",
    "CS_COMP_COUNT7",
    "CS_PLAYER_COUNT1",
    "CS_PLAYER_COUNT2",
    "CS_WAITING_FOR_MP_OPP",
    "CS_PLAYER_COUNT3",
    "CS_PLAYER_COUNT4",
    "CS_PLAYER_COUNT5",
    "CS_PLAYER_COUNT6",
    "CS_PLAYER_MUGGINS1",
    "CS_PLAYER_MUGGINS2",
    "CS_PLAYER_MUGGINS3",
    "CS_PLAYER_MUGGINS4_MP",
    "CS_PLAYER_MUGGINS4X_MP",
    "CS_PLAYER_MUGGINS4",
    "CS_PLAYER_MUGGINS5",
    "CS_PLAYER_MUGGINS6",
    "CS_PLAYER_MUGGINS7_MP",
    "CS_COMP_MUGGINS_1",
    "CS_COMP_MUGGINS_2",
    "CS_COMP_MUGGINS_3",
    "CS_COMP_MUGGINS_4",
    "CS_COMP_MUGGINS_5",
    "CS_COUNTING_DONE1",
    "CS_COUNTING_DONE2",
    "CS_COUNTING_DONE3",
    "CS_WAIT_MUGGINS_DONE",
};

// The index is the line kind, the button's action number and the offset of its digit key all at
// once. "DTR" stands last so that a game without it can simply use the first five.
const char* const count_labels[6] = {"15", "Pair", "Run", "Flush", "Nobs", "DTR"};
// Follows directly on the six line kinds, so actions 0 to 6 can index the button places and the
// key times. The muggins action lies outside that range, and the loops over line buttons skip it
// by that.
const int count_action_done = 6;
const int count_action_muggins = 8;
const int count_card_sound = 17;
const int count_line_sound = 18;
const double key_mark_time = 2.0;
const float list_fade_rate = 5.0f;
const float hand_pile_speed[2] = {1.0f, 1.5f}; // the local player's, the other side's
const float turn_up_speed = 0.8f;
const float crib_to_hand_speed = 1.0f;
const float gather_speed = 2.0f;
const double network_first_line_delay = 0.2;
const int key_enter = 13;
const int key_control = 17;
// Q W E R: the four hand cards; T: the starter.
const int card_keys[5] = {81, 87, 69, 82, 84};

// A range test, so it holds only while the player's muggins states, network ones included, stay
// next to each other in the enumeration.
bool InPlayerMuggins(EngInt32 state)
{
    return state >= CS_PLAYER_MUGGINS1 && state <= CS_PLAYER_MUGGINS7_MP;
}

bool InCompMuggins(EngInt32 state)
{
    return state >= CS_COMP_MUGGINS_1 && state <= CS_COMP_MUGGINS_5;
}

// The line kind of a count key ("1" to "6" and the keypad's), or -1.
int KindOfKey(int key)
{
    if (key >= '1' && key <= '6') return key - '1';
    if (key >= 97 && key <= 102) return key - 97;
    return -1;
}
} // namespace

// Returns a fixed string for any number, so it can be used several times in one log call, unlike
// CountGetStateString.
const char* CountGetStateName(EngInt32 state)
{
    return state >= 0 && state < CS_NUM_STATES ? count_state_names[state] : "?";
}

// The text is padded to 21 characters to keep the log in columns and lives in one member buffer.
// The next call overwrites it, so two results must not be used in the same log call; CountTick
// takes its second name from CountGetStateName for that reason.
const char* Cribbage::CountGetStateString(EngInt32 state)
{
    if (state < 0 || state >= CS_NUM_STATES)
    {
        DebugError(ENG_FN, "Unknown state %d", state);
        snprintf(m_count_state_name, sizeof(m_count_state_name), "%-21s", "CS_???");
    }
    else
        snprintf(m_count_state_name, sizeof(m_count_state_name), "%-21s", count_state_names[state]);
    return m_count_state_name;
}

// Clears the clocks and log marks first, since these belong to the object and can be reset even
// when there is no game record yet. A logged state of -1 matches no real state, so the next
// CountTick logs whatever state it finds.
void Cribbage::CountResetAll()
{
    m_count_timer = 0.0;
    m_count_delay = 0.0;
    m_count_delay_factor = 1.0;
    m_muggins_window_start = 0.0;
    for (double& t : m_count_key_time)
        t = 0.0;
    memset(m_timings.CountTimes, 0, sizeof(m_timings.CountTimes));
    m_count_logged_state = -1;
    m_count_logged_step = -1;
    // A new table starts with no count; nothing is logged before a game begins.
    _GameVars* v = m_vars;
    if (!v) return;
    v->CountState = CS_INIT;
    v->CountReturnState = CS_INIT;
    v->CountStep = 0;
    // -1 means that no side is counting. The drawing and button code tests for sides 0 and 1
    // before using this as an index.
    v->CountingSide = -1;
    v->CountingCrib = 0;
    v->NumFullLines = v->NumMissedLines = v->NumCountLines = 0;
    v->CountTotal = 0;
    v->CountListAlpha = 0.0f;
    v->CountListHidden = 1;
}

// Prepares the record for the count of a new deal. The list is hidden and its alpha set to zero
// together, so no lines left from the last deal are seen fading out.
void Cribbage::CountInit()
{
    _GameVars* v = m_vars;
    if (!v) return;
    v->CountState = CS_INIT;
    v->CountReturnState = CS_INIT;
    v->CountStep = 0;
    v->CountingSide = -1;
    v->CountingCrib = 0;
    v->NumFullLines = 0;
    v->NumMissedLines = 0;
    ResetCounting(0);
    SceneButtonsRemoveAll(0);
    v->CountListAlpha = 0.0f;
    v->CountListHidden = 1;
    _CribbageMpVars& mp = m_mp_vars;
    // Ready marks, done notices and queued line counts of the other side are dropped together. A
    // done notice left over would make CountShowLines end the opponent's count too early or report
    // a mismatch.
    mp.CountReadyToInit[0] = mp.CountReadyToInit[1] = 0;
    mp.CountReadyToCount[0] = mp.CountReadyToCount[1] = 0;
    mp.OppDone[0] = mp.OppDone[1] = 0;
    mp.NumOppHandLines = mp.NumOppCribLines = 0;
    m_count_delay_factor = 1.0;
    UpdateSpeedTimes();
    DebugNoteWithCaller(ENG_FN, "COUNT> Init");
}

// The muggins window's start is a time on this program's clock and is not in
// the game record: a game continued in the window, in this run or after the
// program was started again, has its window opened again for its whole
// length, rather than closed at its first tick and the count passed by.
void Cribbage::CountGameLoaded()
{
    if (m_vars->GameState == GS_COUNT && m_vars->CountState == CS_PLAYER_MUGGINS2)
        m_muggins_window_start = eng_main_time;
}

// The total is cleared in either case, but the lines can be kept. Muggins needs that: after a hand
// counted for 8, a claim of 2 more joins the same list while CountTotal holds only the 2 to be
// scored by the other side.
void Cribbage::ResetCounting(char keep_lines)
{
    if (!keep_lines) m_vars->NumCountLines = 0;
    m_vars->CountTotal = 0;
    DebugNoteWithCaller(ENG_FN, "COUNT> ResetCounting");
}

// The step goes back to 0 with each change because CS_SORT_HANDS and CountShowLines use it as
// their place within the state. A leftover step would make them start in the middle.
void Cribbage::CountSetState(EngInt32 state)
{
    m_vars->CountState = state;
    m_vars->CountStep = 0;
}

void Cribbage::CountListTick()
{
    _GameVars* v = m_vars;
    const float target = v->CountListHidden ? 0.0f : 1.0f;
    // Stopping here once the fade is complete also keeps a resting list from marking activity on
    // each frame.
    if (v->CountListAlpha == target) return;
    EngMiscStepFloatTowardsTarget(&v->CountListAlpha, target, list_fade_rate * eng_frame_time);
    if (v->CountListAlpha < 0.0f) v->CountListAlpha = 0.0f;
    if (v->CountListAlpha > 1.0f) v->CountListAlpha = 1.0f;
    if (m_game) m_game->MarkActivity();
}

// ---------------------------------------------------------------- buttons

void Cribbage::CountInitButtons()
{
    _GameVars* v = m_vars;
    const int s = v->CountingSide;
    if (s != 0 && s != 1)
    {
        DebugError(ENG_FN, "Invalid count player %d", s);
        return;
    }
    SceneButtonsRemoveAll(0);
    const EngInt32 state = v->CountState;
    // The buttons can be pressed only when the local player is the one claiming: on the own hand
    // outside muggins, or on side 1's hand during the player's muggins. In the other cases they
    // merely light up to show the lines, and there is no "Done" button. The answer depends on
    // CountState, so that must be right before the call.
    const bool display_only =
        (s == 1 && !InPlayerMuggins(state)) || (s == 0 && (InPlayerMuggins(state) || InCompMuggins(state)));
    const float offset = m_layout ? m_layout->SceneButtonLabelOffset : 0.5f;
    const int kinds = m_gen->Dtr ? 6 : 5;
    const _Dimension none = {0, 0, 0, 0};
    // The buttons are added without a size; CountLayoutButtons then finds each by its action and
    // gives it its rectangle.
    for (int i = 0; i < kinds; i++)
        SceneButtonsAdd(&none, 0, offset, count_labels[i], 0.0f, 1, i);
    if (!display_only) SceneButtonsAdd(&none, 0, offset, "Done", 0.0f, 1, count_action_done);
    CountLayoutButtons();
    // Lines shown for the other side, or on the player's own hand by the
    // other side, are not the player's to press.
    if (display_only)
        for (int i = 0; i < SceneButtonsGetCount(); i++)
            SceneButtonsSetEnabled(i, 0);
    v->CountListHidden = 0;
}

// Works from the actions of the existing buttons and can be run again to place them anew. It does
// nothing while no side is counting or there is no layout.
void Cribbage::CountLayoutButtons()
{
    _GameVars* v = m_vars;
    const int s = v->CountingSide;
    if ((s != 0 && s != 1) || !m_layout) return;
    const _GameRect* places = m_layout->CountButtons[s];
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton* b = SceneButtonsGetButton(i);
        if (b->action == count_action_muggins)
        {
            const _GameRect& r = m_layout->CountMuggins;
            b->x = r.x;
            b->y = r.y;
            b->width = r.w;
            b->height = r.h;
        }
        if (b->action < 0 || b->action > count_action_done) continue;
        const _GameRect& r = places[b->action];
        b->x = r.x;
        b->y = r.y;
        b->width = r.w;
        b->height = r.h;
    }
    // With six line buttons the places from the layout stand as they are. With five, the x
    // positions are replaced below and "Done" keeps its own place.
    if (m_gen->Dtr) return;
    // Five line buttons: "Run" in the middle of the table, the others spaced
    // out from it.
    const float w = places[0].w;
    // The layout's space between the first two buttons is widened by an eighth of a button. With
    // width 2 and a space of 0.25 the gap is 0.5, and the five buttons start at -6, -3.5, -1, 1.5
    // and 4, which is even about the middle.
    const float gap = places[1].x - (places[0].x + places[0].w) + w / 8.0f;
    const float run_x = -w * 0.5f;
    const float xs[5] = {run_x - 2.0f * (w + gap), run_x - (w + gap), run_x, run_x + (w + gap),
                         run_x + 2.0f * (w + gap)};
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton* b = SceneButtonsGetButton(i);
        if (b->action >= 0 && b->action < 5) b->x = xs[b->action];
    }
}

void Cribbage::CountDoneCB(void* user)
{
    if (user) static_cast<Cribbage*>(user)->CountDone();
}

// Ends the player's claims, both for the own hand and for muggins on the other hand. It refuses
// while a card is still selected, so a half-built claim is not lost unnoticed. Group 1 is the
// other side's hand, which the player works on during muggins.
void Cribbage::CountDone()
{
    _GameVars* v = m_vars;
    const EngInt32 state = v->CountState;
    if (state != CS_PLAYER_COUNT1 && state != CS_PLAYER_MUGGINS5) return;
    const char group = state == CS_PLAYER_MUGGINS5 ? 1 : 0;
    if (!CountGetSetCards(group)) return;
    for (int i = 0; i < COUNT_NUM_CARDS; i++)
        if (v->CountCards[i].Selected)
        {
            SetErrorMessage("Unselect cards first.");
            return;
        }
    const bool muggins = InPlayerMuggins(state);
    DebugNoteWithCaller(ENG_FN, "COUNT: DoneCB [cs: %s  hnum: %d  fm: %d]", CountGetStateString(state),
                        v->NumCountLines, muggins ? 1 : 0);
    if (m_game) m_game->MarkActivity();
    CountUnselectCards(group);
    SetStatusText("");
    ResetHandHighlight(0);
    SceneButtonsRemoveAll(1);
    if (IsNetworkGame())
    {
        // The done notice carries the number of lines in the list, so the peer can tell when it
        // has shown them all. During muggins this includes the lines kept from the original count,
        // and the peer's list has those too.
        MpSendCountLine(v->CountingCrib, 0, MSG_COUNT_LINE_DONE, 0, 0, 0, 0, 0, 0, v->NumCountLines, muggins ? 1 : 0);
        // Muggins with points goes through CS_PLAYER_MUGGINS6 to score them first. Without points
        // it goes straight to the closing exchange with the peer, where both sides agree that
        // muggins is over.
        if (!muggins)
            CountSetState(CS_PLAYER_COUNT2);
        else if (v->CountTotal > 0)
        {
            DebugNoteWithCaller(ENG_FN, "MUGGINS> Local Player scored %d points", v->CountTotal);
            CountSetState(CS_PLAYER_MUGGINS6);
        }
        else
            CountSetState(CS_WAIT_MUGGINS_DONE);
        return;
    }
    if (!muggins)
        CountSetState(CS_PLAYER_COUNT2);
    else if (v->CountTotal > 0)
    {
        DebugNoteWithCaller(ENG_FN, "MUGGINS> Player scored %d points", v->CountTotal);
        CountSetState(CS_PLAYER_MUGGINS6);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "MUGGINS> State from %s to %s", CountGetStateName(state),
                            CountGetStateName(v->CountReturnState));
        // Nothing was claimed, so the count resumes at the state noted when muggins was offered,
        // here without a score.
        CountSetState(v->CountReturnState);
    }
}

void Cribbage::CountMugginsButtonCB(void* user)
{
    if (user) static_cast<Cribbage*>(user)->CountMuggins();
}

// Accepted only in the two states of the muggins window, so a late key or click does nothing. In a
// network game the call must first be acknowledged by the peer; CS_PLAYER_MUGGINS4_MP repeats it
// until then, and only afterwards do the line buttons appear.
void Cribbage::CountMuggins()
{
    _GameVars* v = m_vars;
    if (v->CountState != CS_PLAYER_MUGGINS1 && v->CountState != CS_PLAYER_MUGGINS2) return;
    SetStatusText("You are calling muggins");
    SceneButtonsRemoveAll(1);
    if (m_game) m_game->MarkActivity();
    CountSetState(IsNetworkGame() ? CS_PLAYER_MUGGINS4_MP : CS_PLAYER_MUGGINS4);
}

// ---------------------------------------------------------------- input

void Cribbage::CountToggleCard(int card_num)
{
    const char group = m_vars->CountState == CS_PLAYER_MUGGINS5 ? 1 : 0;
    if (!CountGetSetCards(group)) return;
    Card* card = CountCardOf(card_num);
    if (!card) return;
    // The mark is kept twice, on the card itself and in the count cards. Both must change
    // together, as CountDone and CountShowLines read the count cards.
    card->selected = card->selected ? 0 : 1;
    m_vars->CountCards[card_num].Selected = card->selected ? 1 : 0;
    if (m_game) m_game->MarkActivity();
}

// Returns 1 only when a card key was used. While the muggins window is open, whichever key arrives
// calls muggins; with Control held nothing here reacts.
char Cribbage::CountKeyPressed(int key)
{
    _GameVars* v = m_vars;
    if (eng_key_states[key_control] > 1) return 0;
    const EngInt32 state = v->CountState;
    if (state == CS_PLAYER_MUGGINS1 || state == CS_PLAYER_MUGGINS2)
    {
        CountMuggins();
        return 0;
    }
    if (state != CS_PLAYER_COUNT1 && state != CS_PLAYER_MUGGINS5) return 0;
    const int kind = KindOfKey(key);
    if (kind >= 0)
    {
        // Without DTR there is no sixth button, so its key must not make a claim either.
        if (kind == COUNT_LINE_DTR && !m_gen->Dtr) return 0;
        m_count_key_time[kind] = eng_main_time;
        CountAddLine(kind);
        if (m_game) m_game->MarkActivity();
        return 0;
    }
    if (key == key_enter)
    {
        m_count_key_time[count_action_done] = eng_main_time;
        CountDone();
        return 0;
    }
    for (int i = 0; i < 5; i++)
        if (key == card_keys[i])
        {
            CountToggleCard(i);
            return 1;
        }
    return 0;
}

// For two seconds after a count key was used, its button is drawn pressed for as long as the key
// is down. A time of 0.0 means no mark. Action 2, for example, looks at the "3" key and at key 99
// of the keypad.
void Cribbage::CountKeyMarksTick()
{
    for (int i = 0; i < SceneButtonsGetCount(); i++)
    {
        _SceneButton* b = SceneButtonsGetButton(i);
        const int action = b->action;
        if (action < 0 || action > count_action_done || m_count_key_time[action] == 0.0) continue;
        if (EngDue(m_count_key_time[action] + key_mark_time))
        {
            m_count_key_time[action] = 0.0;
            continue;
        }
        // Keys typed into a chat press no button.
        bool held = false;
        if (!IsChatActive())
            held = action == count_action_done ? eng_key_states[key_enter] > 1
                                               : eng_key_states['1' + action] > 1 || eng_key_states[97 + action] > 1;
        b->state = held ? 2 : 0;
    }
}

bool Cribbage::CountMouseButton(char button, char pressed)
{
    _GameVars* v = m_vars;
    const EngInt32 state = v->CountState;
    if (state == CS_PLAYER_MUGGINS2)
    {
        // A click anywhere else on the table closes the muggins window.
        m_muggins_window_start -= m_timings.CountTimes[6];
        return true;
    }
    if (button != 0 || !pressed) return false;
    if (state != CS_PLAYER_COUNT1 && state != CS_PLAYER_MUGGINS5) return false;
    float x = 0, y = 0;
    m_gen_class->GetTableMousePosition(&x, &y);
    // In muggins the player picks from the other side's hand, otherwise from the own one. The
    // starter is in neither: it is the last card of the deck, so it gets a test of its own below.
    CardGroup* hand = m_gen_class->GetGroup(state == CS_PLAYER_MUGGINS5 ? GEN_GROUP_C_HAND : GEN_GROUP_H_HAND);
    bool used = false;
    const int index = hand->GetCardAtPoint(x, y);
    if (index >= 0 && index < COUNT_STARTER)
    {
        CountToggleCard(index);
        used = true;
    }
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    if (deck->num_cards > 0 && deck->GetCardAtPoint(x, y) == deck->num_cards - 1)
    {
        CountToggleCard(COUNT_STARTER);
        used = true;
    }
    return used;
}

// ---------------------------------------------------------------- showing lines

void Cribbage::CountLinesComplete(EngInt32 next_state)
{
    SceneButtonsRemoveAll(1);
    SetStatusText("");
    CountSetState(next_state);
}

// The computer's, the opponent's or the missed lines, one card and one line at
// a time. False for a frame whose count cards could not be read, or after a
// communication error.
bool Cribbage::CountShowLines(_CountLine* source, EngInt8* source_count, EngInt32 next_state)
{
    _GameVars* v = m_vars;
    const char group = v->CountingSide == 1 ? 1 : 0;
    // In a network game the lines come from the peer, except in CS_COMP_MUGGINS_3, whose missed
    // lines were found by this program.
    const bool from_peer = IsNetworkGame() && v->CountState != CS_COMP_MUGGINS_3;
    const double f = m_count_delay_factor;
    const float* t = m_timings.CountTimes;
    switch (v->CountStep)
    {
    case 0:
        if (EngDue(m_count_timer + m_count_delay)) v->CountStep = 1;
        return true;
    case 1:
    {
        if (from_peer)
        {
            // The stored value is the line count plus one, so 0 means no notice yet and 1 means no
            // lines at all. With 3 lines kept from the player's count and 1 muggins line, the
            // value is 5 and the showing ends once the list holds 4.
            const int done = m_mp_vars.OppDone[v->CountingCrib ? 1 : 0];
            if (done && v->NumCountLines >= done - 1)
            {
                if (v->NumCountLines > done - 1)
                {
                    DebugError(ENG_FN, "Communication Error [count_num_lines=%d,not %d]", v->NumCountLines, done - 1);
                    MpDataCorrupted();
                    return false;
                }
                CountLinesComplete(next_state);
                return true;
            }
        }
        // An empty local queue means the end. An empty queue from the peer only means that the
        // next line or the done notice has yet to arrive, so the count waits in this step.
        if (*source_count <= 0)
        {
            if (!from_peer) CountLinesComplete(next_state);
            return true;
        }
        if (!CountGetSetCards(group)) return false;
        _CountLine* line = &source[0];
        bool started = false;
        for (int i = 0; i < line->NumCards; i++)
        {
            const int n = line->CardNums[i];
            if (n >= 0 && n < COUNT_NUM_CARDS && v->CountCards[n].Selected) started = true;
        }
        // Checked only before the first card is selected. Step 1 is entered again for each card,
        // and the check need not be repeated for a line already under way.
        if (from_peer && !started && !CountCheckReceivedLine(line))
        {
            // The line never scores; the resynchronisation brings the count back.
            (*source_count)--;
            memmove(&source[0], &source[1], sizeof(_CountLine) * (size_t)*source_count);
            return false;
        }
        for (int i = 0; i < line->NumCards; i++)
        {
            const int n = line->CardNums[i];
            if (n < 0 || n >= COUNT_NUM_CARDS || v->CountCards[n].Selected) continue;
            Card* card = CountCardOf(n);
            if (!card) return false;
            card->selected = 1;
            v->CountCards[n].Selected = 1;
            if (m_sounds) m_sounds->Play(count_card_sound);
            // The timer starts again with each card but not with the button. If the last card is
            // selected at 10.0, with pauses of 0.3 and 0.8, the button goes down at 10.3 and step
            // 3 goes on at 10.8, not at 11.1.
            m_count_timer = eng_main_time;
            v->CountStep = 2;
            return true;
        }
        for (int i = 0; i < SceneButtonsGetCount(); i++)
        {
            _SceneButton* b = SceneButtonsGetButton(i);
            b->state = b->action == line->Kind ? 2 : 0;
        }
        if (m_sounds) m_sounds->Play(count_line_sound);
        v->CountStep = 3;
        return true;
    }
    case 2:
        if (EngDue(m_count_timer + t[1] * f)) v->CountStep = 1;
        return true;
    case 3:
    {
        if (!EngDue(m_count_timer + t[2] * f)) return true;
        for (int i = 0; i < SceneButtonsGetCount(); i++)
            SceneButtonsSetState(i, 0);
        // Guards the write into CountLines: with the list full, the showing ends and the remaining
        // lines are not added.
        if (v->NumCountLines < 0 || v->NumCountLines >= COUNT_MAX_LINES || *source_count <= 0)
        {
            DebugError(ENG_FN, "Too many lines [%d]", v->NumCountLines);
            CountLinesComplete(next_state);
            return true;
        }
        // Copied out before the queue is shifted, as the shift overwrites source[0]. Lines from
        // the peer arrive without suits and ranks, and those must be filled in before the text is
        // made.
        _CountLine line = source[0];
        if (from_peer) CompSetCountLineSuitsAndRanks(&line);
        const int at = v->NumCountLines;
        v->CountLines[at] = line;
        CountLineSetText(at, line.Muggins);
        v->NumCountLines++;
        (*source_count)--;
        memmove(&source[0], &source[1], sizeof(_CountLine) * (size_t)*source_count);
        m_count_timer = eng_main_time;
        v->CountStep = 4;
        return true;
    }
    case 4:
        if (!EngDue(m_count_timer + t[3] * f)) return true;
        CountUnselectCards(group);
        m_count_timer = eng_main_time;
        m_count_delay = t[4];
        v->CountStep = 0;
        return true;
    default:
        v->CountStep = 0;
        return true;
    }
}

// A line from the peer is checked as the player's own claims are: its points
// are those the rules give it against the lines already shown.
char Cribbage::CountCheckReceivedLine(_CountLine* line)
{
    _CountLine check = *line;
    CompSetCountLineSuitsAndRanks(&check);
    if (CountCheckLine(&check, 0) && check.Points == line->Points) return 1;
    DebugError(ENG_FN, "Communication Error [count line kind=%d cards=%d points=%d, not %d]", line->Kind,
               line->NumCards, line->Points, check.Points);
    MpDataCorrupted();
    return 0;
}

// ---------------------------------------------------------------- card moves

void Cribbage::CountMoveOn(int side)
{
    _GameVars* v = m_vars;
    const int dealer = v->Crib.Dealer == 0 ? 0 : 1;
    CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
    CardGroup* pile = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_DISCARD : GEN_GROUP_C_DISCARD);
    if (side == dealer && v->CountingCrib)
    {
        SetStatusText("Counting done");
        CountSetState(CS_COUNTING_DONE1);
        return;
    }
    if (hand->num_cards > 0 && m_cards->AnimMoveCardsToEndOfGroup(hand->num_cards, hand->num_cards, 0, hand, pile, 0,
                                                                  hand_pile_speed[side], nullptr, nullptr, 1))
        SetCardSoundCallbacks(0, 0);
    if (side != dealer)
    {
        // After side 1's hand, a separate state waits for the cards to reach the pile before the
        // sides change. After side 0's hand the side changes here, and CS_SORT_HANDS does the
        // waiting.
        if (side == 1)
        {
            CountSetState(CS_COMP_COUNT5B);
            return;
        }
        v->CountingSide = 1;
        SceneButtonsRemoveAll(0);
        v->CountListAlpha = 0.0f;
        v->CountListHidden = 1;
        CountSetState(CS_SORT_HANDS);
        return;
    }
    // The dealer's hand is done and the crib is next. CountingCrib is set only after the crib
    // cards have moved into the hand area, by the state that follows the move.
    ResetCounting(0);
    CountSetState(side == 1 ? CS_COMP_COUNT6 : CS_PLAYER_COUNT5);
}

// One group a step into the deck: the starter turned down first, then the
// hands, the crib and the counted piles. True once all lie in the deck.
bool Cribbage::CountGather()
{
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    Card* top = deck->GetLastCard();
    if (top && top->face_up)
    {
        if (m_cards->AnimMoveCardsFromGroupToGroup(1, 1, 0, 0, deck, deck, -1, 0, gather_speed, nullptr, nullptr, 0))
            SetCardSoundCallbacks(0, 0);
        else
            top->face_up = 0;
        return false;
    }
    const _GenGroup groups[5] = {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND, GEN_GROUP_CRIB, GEN_GROUP_H_DISCARD,
                                 GEN_GROUP_C_DISCARD};
    for (_GenGroup g : groups)
    {
        CardGroup* group = m_gen_class->GetGroup(g);
        if (group->num_cards <= 0) continue;
        // Marks from the count are taken off before the move, so no card enters the deck still
        // selected.
        for (int i = 0; i < group->num_cards; i++)
            group->cards[i].selected = 0;
        if (m_cards->AnimMoveCardsToEndOfGroup(group->num_cards, group->num_cards, 0, group, deck, 0, gather_speed,
                                               nullptr, nullptr, 0))
            SetCardSoundCallbacks(0, 0);
        else
        {
            DebugError(ENG_FN, "Could not gather %s", group->name);
            // Each pass must take a card off, else the group is left as it is.
            for (int left = group->num_cards; left > 0 && group->num_cards == left; left--)
            {
                if (!deck->AddCard(group->GetLastCard(), 0, 0, 1) || !group->RemoveCardFromEnd()) break;
            }
        }
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the tick

char Cribbage::CountTick()
{
    _GameVars* v = m_vars;
    // The state is logged only when it differs from the last one logged, not on each frame.
    if (v->CountState != m_count_logged_state)
    {
        if (v->CountState < 0 || v->CountState >= CS_NUM_STATES) DebugError(ENG_FN, "Unknown state %d", v->CountState);
        DebugNoteWithCaller(ENG_FN, "COUNT> State: %s (%d, %s)    Player: %d", CountGetStateString(v->CountState),
                            v->CountStep, CountGetStateName(v->CountReturnState), v->CountingSide);
        m_count_logged_state = v->CountState;
    }
    const EngInt32 before_state = v->CountState;
    const EngInt8 before_step = v->CountStep;
    const bool animating = m_cards->AnimIsAnyOn();
    const float* t = m_timings.CountTimes;
    char result = 0;
    switch (v->CountState)
    {
    case CS_INIT:
        if (!MpWait(COUNT_WANT_READY_TO_INIT)) break;
        ResetCounting(0);
        v->CountingCrib = 0;
        // The side that is not the dealer counts first.
        v->CountingSide = v->Crib.Dealer == 0 ? 1 : 0;
        CountSetState(CS_SORT_HANDS);
        break;
    // Three steps: the hands close up, their new places are fixed as resting places, then
    // PlayArrangeHands is called each frame until it reports that sorting is finished. The buttons
    // come only after that, so no claim can be made while cards change places.
    case CS_SORT_HANDS:
        if (!SceneButtonsFadesDone()) break;
        if (v->CountStep == 0)
        {
            // The cards back from the play, or the crib just brought in, take
            // their places in the hand areas first.
            if (animating) break;
            for (int side = 0; side < 2; side++)
            {
                CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
                if (hand->num_cards <= 0) continue;
                m_cards->SetAnimationSetupNumber(side);
                m_cards->AnimRelaignCardsInGroup(hand, m_timings.HandCloseSpeed, 0, nullptr, nullptr, 1, 0, 0, 0, 0, 0);
                m_cards->SetAnimationSetupNumber(0);
            }
            v->CountStep = 1;
            break;
        }
        if (v->CountStep == 1)
        {
            if (animating) break;
            // The places just reached become the cards' resting places, from
            // which the sorting swaps them.
            for (_GenGroup g : {GEN_GROUP_H_HAND, GEN_GROUP_C_HAND})
            {
                CardGroup* hand = m_gen_class->GetGroup(g);
                if (hand->num_cards > 0) hand->SnapCardsToPositions(hand->num_cards);
            }
            v->CountStep = 2;
        }
        if (!PlayArrangeHands(1)) break;
        SetStatusText("");
        CountInitButtons();
        CountSetState(CS_HANDS_SORTED);
        break;
    case CS_HANDS_SORTED:
        if (!SceneButtonsFadesDone() || animating) break;
        if (!MpWait(COUNT_WANT_READY_TO_COUNT)) break;
        // Clears lines and total before either side claims anything, so the crib's count never
        // adds to the hand's.
        ResetCounting(0);
        // Nothing is selected as a count starts: cards thrown to the crib kept
        // their mark from the discard.
        CountUnselectCards(0);
        CountUnselectCards(1);
        if (IsNetworkGame()) MpSaveCurrentGame(1);
        if (v->CountingSide == 0)
        {
            EnableHandInput(0);
            SetStatusText(v->CountingCrib ? "Count your crib cards" : "Count your cards");
            CountSetState(CS_PLAYER_COUNT1);
        }
        else
        {
            ResetHandHighlight(0);
            if (IsNetworkGame())
                SetStatusTextFormatted(v->CountingCrib ? "%s is counting his/her crib cards"
                                                       : "%s is counting his/her cards",
                                       MpGetOppName() ? MpGetOppName() : "");
            else
                SetStatusText(v->CountingCrib ? "Computer is counting his crib cards"
                                              : "Computer is counting his cards");
            CountSetState(CS_COMP_COUNT1);
        }
        break;
    // Turns side 1's hand up where it lies. Muggins by a network opponent on the player's hand
    // enters at CS_COMP_COUNT2 instead, as those are side 0's cards.
    case CS_COMP_COUNT1:
    {
        CardGroup* hand = m_gen_class->GetGroup(GEN_GROUP_C_HAND);
        if (animating) break;
        if (hand->num_cards > 0 &&
            m_cards->AnimMoveCardsFromGroupToGroup(hand->num_cards, hand->num_cards, 0, 0, hand, hand, -1, 1,
                                                   turn_up_speed, nullptr, nullptr, 0))
            SetCardSoundCallbacks(0, 0);
        CountSetState(CS_COMP_COUNT2);
        break;
    }
    case CS_COMP_COUNT2:
        if (animating) break;
        // Against the computer the lines are worked out now, before CS_COMP_COUNT3 reads
        // FullLines. In a network game they arrive by message, so only the count cards are read,
        // and the state waits until that works.
        if (!IsNetworkGame())
        {
            CompCount(v->CountingCrib);
            m_count_timer = eng_main_time;
            m_count_delay = t[0];
        }
        else
        {
            if (!CountGetSetCards(v->CountingSide == 1 ? 1 : 0)) break;
            m_count_delay = network_first_line_delay;
        }
        // The network opponent's muggins lines join the player's own on screen.
        ResetCounting(v->CountingSide == 0 ? 1 : 0);
        m_count_delay_factor = 1.0;
        CountSetState(CS_COMP_COUNT3);
        break;
    case CS_COMP_COUNT3:
    {
        _CountLine* source = v->FullLines;
        EngInt8* count = &v->NumFullLines;
        if (IsNetworkGame())
        {
            source = v->CountingCrib ? m_mp_vars.OppCribLines : m_mp_vars.OppHandLines;
            count =
                reinterpret_cast<EngInt8*>(v->CountingCrib ? &m_mp_vars.NumOppCribLines : &m_mp_vars.NumOppHandLines);
        }
        CountShowLines(source, count, CS_COMP_COUNT4);
        break;
    }
    case CS_COMP_COUNT4:
        if (!SceneButtonsFadesDone()) break;
        // The same states serve the opponent's own count and its muggins on the player's cards,
        // and CountingSide tells them apart. In ScoreAddToQueue the third value is the side that
        // scores; the last is the side whose points were missed, or -1 for an ordinary count.
        if (v->CountingSide == 0)
        {
            // The network opponent's muggins on the player's hand or crib.
            if (v->CountTotal > 0)
                ScoreAddToQueue((_CribScoreType)(v->CountingCrib ? SCORE_TYPE_CRIB : SCORE_TYPE_HAND), v->CountTotal, 1,
                                0);
            CountSetState(CS_COMP_COUNT5);
            break;
        }
        if (v->CountTotal > 0)
            ScoreAddToQueue((_CribScoreType)(v->CountingCrib ? SCORE_TYPE_CRIB : SCORE_TYPE_OPP_HAND), v->CountTotal, 1,
                            -1);
        // Against the computer the player is offered muggins only at level 0. The state to resume
        // at is noted before the window opens, because both calling and declining lead back
        // through it.
        if (m_gen->Muggins && (IsNetworkGame() || m_gen->CompLevel == 0))
        {
            v->CountReturnState = CS_COMP_COUNT5;
            CountSetState(CS_PLAYER_MUGGINS1);
        }
        else
            CountSetState(CS_COMP_COUNT5);
        break;
    case CS_COMP_COUNT5:
        if (ScoreIsBusy()) break;
        v->CountListHidden = 1;
        SetStatusText("");
        // For muggins on the player's hand the used queue is emptied and the closing pause of
        // CS_COMP_MUGGINS_5 follows. Side 1's own hand or crib moves on directly.
        if (v->CountingSide == 0)
        {
            if (v->CountingCrib)
                m_mp_vars.NumOppCribLines = 0;
            else
                m_mp_vars.NumOppHandLines = 0;
            m_count_timer = eng_main_time;
            CountSetState(CS_COMP_MUGGINS_5);
            break;
        }
        CountMoveOn(1);
        break;
    // Waits for side 1's cards to reach their pile, then hands the count to side 0 with the list
    // hidden at once, so side 1's lines are not seen on the other side's panel.
    case CS_COMP_COUNT5B:
        if (animating) break;
        v->CountingSide = 0;
        SceneButtonsRemoveAll(0);
        v->CountListAlpha = 0.0f;
        v->CountListHidden = 1;
        CountSetState(CS_SORT_HANDS);
        break;
    // Both sides fetch the crib here, and the side is taken from the state. The move into the hand
    // area is what lets the crib be counted by the same code as a hand.
    case CS_COMP_COUNT6:
    case CS_PLAYER_COUNT5:
    {
        if (animating) break;
        const int side = v->CountState == CS_COMP_COUNT6 ? 1 : 0;
        CardGroup* crib = m_gen_class->GetGroup(GEN_GROUP_CRIB);
        CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
        if (crib->num_cards > 0 && m_cards->AnimMoveCardsToEndOfGroup(crib->num_cards, crib->num_cards, 0, crib, hand,
                                                                      1, crib_to_hand_speed, nullptr, nullptr, 1))
            SetCardSoundCallbacks(0, 0);
        CountSetState(side == 1 ? CS_COMP_COUNT7 : CS_PLAYER_COUNT6);
        break;
    }
    case CS_COMP_COUNT7:
    case CS_PLAYER_COUNT6:
        if (animating) break;
        ResetCounting(0);
        v->CountingCrib = 1;
        if (v->CountState == CS_COMP_COUNT7)
            DebugNoteWithCaller(ENG_FN, "COUNT> Sorting Hands 2 [player:%d  crib:%d]", v->CountingSide,
                                v->CountingCrib);
        CountSetState(CS_SORT_HANDS);
        break;
    // Nothing advances from here by itself: CountDone, called by button or key, leaves these two
    // states.
    case CS_PLAYER_COUNT1:
    case CS_PLAYER_MUGGINS5:
        CountKeyMarksTick();
        break;
    case CS_PLAYER_COUNT2:
        if (!SceneButtonsFadesDone()) break;
        SetStatusText("");
        if (v->CountTotal > 0)
            ScoreAddToQueue((_CribScoreType)(v->CountingCrib ? SCORE_TYPE_CRIB : SCORE_TYPE_HAND), v->CountTotal, 0,
                            -1);
        CountSetState(CS_PLAYER_COUNT3);
        break;
    case CS_WAITING_FOR_MP_OPP:
        break;
    // Waits until the player's own points are scored before the other side looks for missed ones.
    // Without muggins it goes straight on to clearing the hand away.
    case CS_PLAYER_COUNT3:
        if (ScoreIsBusy()) break;
        if (!m_gen->Muggins)
            CountSetState(CS_PLAYER_COUNT4);
        else if (IsNetworkGame())
        {
            SetStatusText("Waiting for opponent...");
            CountSetState(CS_WAITING_FOR_MP_OPP);
        }
        else
            CountSetState(CS_COMP_MUGGINS_1);
        break;
    case CS_PLAYER_COUNT4:
        if (ScoreIsBusy()) break;
        v->CountListHidden = 1;
        SetStatusText("");
        CountMoveOn(0);
        break;
    // The window opens only after the score has finished, so its time is not used up while the
    // pegs still move. With no layout the button gets an empty rectangle.
    case CS_PLAYER_MUGGINS1:
    {
        if (ScoreIsBusy()) break;
        const _Dimension rect = m_layout ? _Dimension{m_layout->CountMuggins.x, m_layout->CountMuggins.y,
                                                      m_layout->CountMuggins.w, m_layout->CountMuggins.h}
                                         : _Dimension{0, 0, 0, 0};
        SceneButtonsAdd(&rect, 0, m_layout ? m_layout->SceneButtonLabelOffset : 0.5f, "Call Muggins?", 0.0f, 1,
                        count_action_muggins);
        m_muggins_window_start = eng_main_time;
        CountSetState(CS_PLAYER_MUGGINS2);
        break;
    }
    case CS_PLAYER_MUGGINS2:
        if (!EngDue(m_muggins_window_start + t[6])) break;
        SceneButtonsRemoveAll(1);
        CountSetState(IsNetworkGame() ? CS_PLAYER_MUGGINS4X_MP : CS_PLAYER_MUGGINS3);
        break;
    case CS_PLAYER_MUGGINS3:
        if (!SceneButtonsFadesDone()) break;
        CountSetState(v->CountReturnState);
        break;
    // This state and the next repeat their message every second, until
    // CountIncomingPlayerCallingMugginsAck changes the state.
    case CS_PLAYER_MUGGINS4_MP:
        MpSendIdMessageEverySecond(COUNT_PLAYER_CALLING_MUGGINS);
        break;
    case CS_PLAYER_MUGGINS4X_MP:
        MpSendIdMessageEverySecond(COUNT_PLAYER_NOT_CALLING_MUGGINS);
        break;
    // The old buttons must be gone before new ones are made. CountInitButtons relies on a player
    // muggins state to make them pressable, and the lines already shown are kept while the total
    // starts from zero.
    case CS_PLAYER_MUGGINS4:
        if (!SceneButtonsFadesDone()) break;
        CountInitButtons();
        ResetCounting(1);
        CountSetState(CS_PLAYER_MUGGINS5);
        break;
    case CS_PLAYER_MUGGINS6:
        if (!SceneButtonsFadesDone()) break;
        if (v->CountTotal > 0)
            ScoreAddToQueue((_CribScoreType)(v->CountingCrib ? SCORE_TYPE_CRIB : SCORE_TYPE_HAND), v->CountTotal, 0, 1);
        // In a network game both sides first agree that muggins is over; against the computer the
        // count resumes at once.
        CountSetState(IsNetworkGame() ? CS_WAIT_MUGGINS_DONE : v->CountReturnState);
        break;
    case CS_PLAYER_MUGGINS7_MP:
        // The opponent calls muggins on the player's hand: its lines are shown
        // as an opponent's count, on the player's cards.
        CountInitButtons();
        m_count_delay_factor = 1.0;
        CountSetState(CS_COMP_COUNT2);
        break;
    case CS_COMP_MUGGINS_1:
        m_count_timer = eng_main_time;
        CountSetState(CS_COMP_MUGGINS_2);
        break;
    case CS_COMP_MUGGINS_2:
        if (!EngDue(m_count_timer + t[5])) break;
        if (!CompFindMissedLines(v->CountingCrib))
        {
            DebugNoteWithCaller(ENG_FN, "COUNT> Computer is not calling muggins [player:%d  crib:%d]", v->CountingSide,
                                v->CountingCrib);
            CountSetState(CS_PLAYER_COUNT4);
            break;
        }
        DebugNoteWithCaller(ENG_FN, "COUNT> Computer called muggins [player:%d  crib:%d]", v->CountingSide,
                            v->CountingCrib);
        SetStatusText("Computer is calling muggins");
        // The mark makes these lines reddish in CountRenderLines, which sets them apart from the
        // player's own lines above them in the same list.
        for (int i = 0; i < v->NumMissedLines; i++)
            v->MissedLines[i].Muggins = 1;
        ResetCounting(1);
        CountInitButtons();
        m_count_timer = eng_main_time;
        m_count_delay = t[5];
        // Muggins lines are shown at a pace of their own. CS_COMP_MUGGINS_4 puts the factor back
        // to 1.0 so that later counts are not affected.
        m_count_delay_factor = m_timings.CountOptionTimes[3];
        CountSetState(CS_COMP_MUGGINS_3);
        break;
    case CS_COMP_MUGGINS_3:
        CountShowLines(v->MissedLines, &v->NumMissedLines, CS_COMP_MUGGINS_4);
        break;
    case CS_COMP_MUGGINS_4:
        if (!SceneButtonsFadesDone()) break;
        m_count_delay_factor = 1.0;
        if (v->CountTotal > 0)
            ScoreAddToQueue((_CribScoreType)(v->CountingCrib ? SCORE_TYPE_CRIB : SCORE_TYPE_OPP_HAND), v->CountTotal, 1,
                            0);
        m_count_timer = eng_main_time;
        CountSetState(CS_COMP_MUGGINS_5);
        break;
    // Leaves time to read the lines: with t[5] at 0.5 this is one second, and longer if the score
    // is still being pegged.
    case CS_COMP_MUGGINS_5:
        if (!EngDue(m_count_timer + 2.0 * t[5]) || ScoreIsBusy()) break;
        if (IsNetworkGame())
        {
            v->CountReturnState = CS_PLAYER_COUNT4;
            CountSetState(CS_WAIT_MUGGINS_DONE);
        }
        else
            CountSetState(CS_PLAYER_COUNT4);
        break;
    case CS_COUNTING_DONE1:
        if (animating) break;
        if (CountGather()) CountSetState(CS_COUNTING_DONE2);
        break;
    // The state does not change here, so 1 is returned on each further tick until the caller
    // leaves the count.
    case CS_COUNTING_DONE2:
        if (animating) break;
        SetStatusText("");
        v->CountListHidden = 1;
        DebugNoteWithCaller(ENG_FN, "COUNT> Finished");
        result = 1;
        break;
    case CS_COUNTING_DONE3:
        break;
    // Asks the peer every second. CountIncomingMugginsDone moves on from here, whether the peer's
    // own request or its answer comes first.
    case CS_WAIT_MUGGINS_DONE:
        MpSendIdMessageEverySecond(COUNT_MUGGINS_DONE_REQ);
        break;
    default:
        break;
    }
    if (v->CountState != before_state || v->CountStep != before_step)
        if (m_game) m_game->MarkActivity();
    return result;
}

// ---------------------------------------------------------------- drawing

void Cribbage::CountRenderLines()
{
    _GameVars* v = m_vars;
    EngDevice* device = eng_main_device;
    const int s = v->CountingSide;
    if (!device || !m_layout || !m_font || (s != 0 && s != 1) || v->CountListAlpha <= 0.0f) return;
    const float a = v->CountListAlpha;
    const _GameRect& back = m_layout->CountBack[s];
    const float panel_alpha = EngWhichDeviceGetKind() != 0 ? 0.8f : 0.6f;
    DrawScenePanel(back.x, back.y, back.w, back.h, 2, 0.5f, nullptr, 1, a * panel_alpha, 0);
    float old_x = 1.0f, old_y = 1.0f;
    m_font->GetScale(&old_x, &old_y);
    m_font->SetScale(m_layout->CountListScale[0], m_layout->CountListScale[1]);
    const float* lv = m_layout->CountListValues;
    const int max_lines = m_layout->CountListMax > 0 ? m_layout->CountListMax : 8;
    const int n = v->NumCountLines < 0 ? 0 : v->NumCountLines > COUNT_MAX_LINES ? COUNT_MAX_LINES : v->NumCountLines;
    const int first = n > max_lines ? n - max_lines : 0;
    const float left = back.x + back.w * 0.5f + lv[3] * 0.25f;
    const float spacing = m_layout->CountListSpacing;
    // The cards of a line as small faces of the table's own deck, nearly a
    // line high, side by side after the line's name. A whole face that small
    // cannot be read: each shows its upper left corner, the rank and suit
    // index with the first pip, as the cards of a fanned hand do.
    static const float corner[4] = {0.0f, 0.0f, 0.55f, 0.42f};
    const float face_h = spacing * 0.94f;
    const float card_w = m_cards ? m_cards->GetCardWidth() : 0.0f, card_h = m_cards ? m_cards->GetCardHeight() : 0.0f;
    // The width follows from the height so that the cut-out corner keeps the card's proportions.
    // For a card 1.0 wide and 1.4 high the ratio is 0.55 / 0.588, so a corner comes out about 0.94
    // as wide as it is high. A card height of zero gives width zero, and no faces are drawn.
    const float face_w =
        card_h > 0.0f ? face_h * (card_w * (corner[2] - corner[0])) / (card_h * (corner[3] - corner[1])) : 0.0f;
    const float faces_x = left + lv[2] * 1.5f;
    float y = back.y + back.h + lv[0];
    for (int i = first; i < n; i++)
    {
        const _CountLine& line = v->CountLines[i];
        // Strong enough to read over the panel wherever it lies; muggins
        // lines stay reddish but as light as the others.
        const float r = line.Muggins ? 1.0f : 0.9f, g = line.Muggins ? 0.55f : 1.0f, b = line.Muggins ? 0.5f : 0.93f;
        const float alpha = 0.9f * a;
        m_font->SetColour(r, g, b, alpha);
        DrawSceneText(left, y, 0, line.NameText);
        if (m_cards && face_w > 0.0f)
        {
            device->SetWorldMatrixToPosition(0.0f, 0.0f, 0.0f);
            FlatDrawing flat(device);
            const int cards = line.NumCards < 0                      ? 0
                              : line.NumCards > COUNT_LINE_MAX_CARDS ? COUNT_LINE_MAX_CARDS
                                                                     : line.NumCards;
            // The faces keep their own whites: the line's tint is lightened
            // so that they stay legible, and its fade is theirs.
            for (int c = 0; c < cards; c++)
                m_cards->RenderFaceFlat(line.Suits[c], line.Ranks[c], corner, faces_x + (float)c * face_w * 1.08f,
                                        -(y + face_h * 0.5f), face_w, face_h, 0.5f + 0.5f * r, 0.5f + 0.5f * g,
                                        0.5f + 0.5f * b, a);
        }
        y -= spacing;
    }
    const EngInt32 state = v->CountState;
    const _UserOptions* options = Options();
    const bool hints = options && options->ShowKeys;
    if (hints && (state == CS_PLAYER_COUNT1 || state == CS_PLAYER_MUGGINS5 || state == CS_PLAYER_MUGGINS1 ||
                  state == CS_PLAYER_MUGGINS2))
    {
        m_font->SetScale(0.08f, 0.13f);
        // The first pass draws the digits black and slightly offset as a shadow, the second draws
        // them grey on top.
        for (int pass = 0; pass < 2; pass++)
        {
            const float shadow = pass == 0 ? 0.07f : 0.0f;
            const float grey = pass == 0 ? 0.0f : 0.7f;
            m_font->SetColour(grey, grey, grey, 0.6f * a);
            for (int i = 0; i < SceneButtonsGetCount(); i++)
            {
                const _SceneButton* b = SceneButtonsGetButton(i);
                const bool muggins_button = b->action == count_action_muggins;
                // In the muggins window only the muggins button gets a hint, and in the counting
                // states only the line buttons do. The muggins button shows "1", although other
                // keys call muggins as well.
                if (muggins_button != (state == CS_PLAYER_MUGGINS1 || state == CS_PLAYER_MUGGINS2)) continue;
                if (!muggins_button && (b->action < 0 || b->action > 5)) continue;
                char digit[2] = {(char)('1' + (muggins_button ? 0 : b->action)), 0};
                DrawSceneText(b->x + b->width * 0.15f + shadow, b->y + b->height * 0.8f - shadow, 1, digit);
            }
        }
    }
    m_font->SetScale(old_x, old_y);
}

// Shown only while lines are being claimed or shown in an ordinary count; the player's own muggins
// claims do not bring it up.
void Cribbage::CountRenderTotal()
{
    _GameVars* v = m_vars;
    const int s = v->CountingSide;
    if (!m_layout || (s != 0 && s != 1)) return;
    if (v->CountState != CS_COMP_COUNT3 && v->CountState != CS_PLAYER_COUNT1) return;
    char text[8];
    snprintf(text, sizeof(text), "%d", v->CountTotal);
    const _GameRect& r = m_layout->CountSpace[s];
    const _Dimension strip = {r.x, r.y + r.h, r.w, r.h};
    DrawTextStrip(&strip, m_layout->CountStripLabelOffset, text, 1, 1.0f, 0);
}

// Checks a line or done notice from the peer and queues it; nothing is scored or shown here.
// CountShowLines takes the lines at its own pace, so several can wait. Whatever does not fit the
// rules is reported through MpDataCorrupted and dropped before anything is stored.
void Cribbage::CountIncomingMpOpponentCountLine(const _MsgCountLine* line)
{
    if (!IsNetworkGame()) return;
    int crib = line->Crib ? 1 : 0;
    if (m_vars->GameState != GS_COUNT)
    {
        DebugError(ENG_FN, "Communication Error [crib=%d play_state=%d]", crib, m_vars->GameState);
        MpDataCorrupted();
        return;
    }
    _CribbageMpVars& v = m_mp_vars;
    if (line->Kind == MSG_COUNT_LINE_DONE)
    {
        // One done notice is allowed for the hand and one for the crib.
        // CountIncomingPlayerCallingMuggins clears both marks so that the peer's muggins can end
        // with a notice of its own.
        if (v.OppDone[crib])
        {
            DebugError(ENG_FN, "Communication Error [crib=%d opp_done=%d]", crib, v.OppDone[crib]);
            MpDataCorrupted();
            return;
        }
        // The done notice carries the number of lines, at most a full list.
        if (line->Points < 0 || line->Points > COUNT_MAX_LINES)
        {
            DebugError(ENG_FN, "Communication Error [crib=%d num_lines=%d]", crib, line->Points);
            MpDataCorrupted();
            return;
        }
        // One is added so that a count without lines still differs from no notice at all.
        v.OppDone[crib] = (EngUInt8)(line->Points + 1);
        DebugNoteWithCaller(ENG_FN, "COUNT> Got done [crib=%d] [crib_hand=%d]", crib, v.OppDone[crib]);
        return;
    }
    EngUInt8* num_lines = crib ? &v.NumOppCribLines : &v.NumOppHandLines;
    if (*num_lines >= COUNT_MAX_LINES)
    {
        DebugError(ENG_FN, "Communication Error [opp_num_lines=%d]", *num_lines);
        MpDataCorrupted();
        return;
    }
    if (line->Kind < COUNT_LINE_FIFTEEN || line->Kind > COUNT_LINE_DTR || line->NumCards < 1 ||
        line->NumCards > COUNT_LINE_MAX_CARDS)
    {
        DebugError(ENG_FN, "Communication Error [kind=%d num_cards=%d]", line->Kind, line->NumCards);
        MpDataCorrupted();
        return;
    }
    for (int i = 0; i < line->NumCards; i++)
        if (line->CardNums[i] < 0 || line->CardNums[i] > 4)
        {
            DebugError(ENG_FN, "Communication Error [bad card num %d=%d]", i, line->CardNums[i]);
            MpDataCorrupted();
            return;
        }
    // Each card once, in the order the count cards lie, as a claim is built.
    for (int i = 1; i < line->NumCards; i++)
        if (line->CardNums[i] <= line->CardNums[i - 1])
        {
            DebugError(ENG_FN, "Communication Error [card order %d=%d]", i, line->CardNums[i]);
            MpDataCorrupted();
            return;
        }
    // The suits, ranks and values come from the count cards when the count
    // shows the line.
    _CountLine* stored = crib ? &v.OppCribLines[*num_lines] : &v.OppHandLines[*num_lines];
    // Zeroed first, since only some of the fields are filled here. The points are stored as sent
    // and compared with the rules when the line's turn comes.
    memset(stored, 0, sizeof(*stored));
    stored->NumCards = line->NumCards;
    for (int i = 0; i < line->NumCards; i++)
        stored->CardNums[i] = line->CardNums[i];
    stored->Kind = line->Kind;
    stored->Points = line->Points;
    stored->Muggins = line->Muggins;
    (*num_lines)++;
    DebugNoteWithCaller(ENG_FN, "COUNT> Got line %d [%d] [%d]", *num_lines, crib, line->Kind);
}

// The peer repeats its message every second until it is acknowledged. One that comes before this
// side waits for it can therefore be ignored, and so can a repeat after the muggins has begun.
void Cribbage::CountIncomingPlayerCallingMuggins(char calling)
{
    DebugNoteWithCaller(ENG_FN, "COUNT> Incoming player calling muggins [%d]", calling);
    if (m_vars->CountState == CS_PLAYER_MUGGINS7_MP) return;
    if (m_vars->CountState != CS_WAITING_FOR_MP_OPP)
    {
        DebugNoteWithCaller(ENG_FN, "Ignoring PlayerCallingMuggins messagse as state is %s",
                            CountGetStateName(m_vars->CountState));
        return;
    }
    MpSendIdMessage(COUNT_PLAYER_CALLING_MUGGINS_ACK);
    if (calling)
    {
        // These marks may still hold the notices of an earlier count. Left set, they would end the
        // showing of the muggins lines too soon and make the coming done notice look like a second
        // one.
        m_mp_vars.OppDone[0] = 0;
        m_mp_vars.OppDone[1] = 0;
        m_vars->CountReturnState = CS_WAITING_FOR_MP_OPP;
        m_vars->CountState = CS_PLAYER_MUGGINS7_MP;
    }
    else
        m_vars->CountState = CS_PLAYER_COUNT4;
}

// Leads on from either announcement: a call goes on to the claiming, a decline back to the noted
// state. Repeated messages can bring several answers, so one that arrives while the count has
// already moved on changes nothing.
void Cribbage::CountIncomingPlayerCallingMugginsAck()
{
    switch (m_vars->CountState)
    {
    case CS_PLAYER_MUGGINS4_MP:
        m_vars->CountState = CS_PLAYER_MUGGINS4;
        break;
    case CS_PLAYER_MUGGINS4X_MP:
        m_vars->CountState = m_vars->CountReturnState;
        break;
    case CS_COMP_COUNT3:
    case CS_COMP_COUNT4:
    case CS_COMP_COUNT5:
    case CS_COMP_COUNT5B:
    case CS_COMP_COUNT6:
    case CS_COMP_COUNT7:
        break;
    default:
        DebugNoteWithCaller(ENG_FN, "State is %s", CountGetStateName(m_vars->CountState));
        break;
    }
}

// Both sides wait in the same state, and either message releases them. The side that gets a
// request first answers it, so the peer can leave too even though this side stops asking. A
// request that comes too early is ignored, as the peer will repeat it.
void Cribbage::CountIncomingMugginsDone(int id)
{
    if (m_vars->CountState != CS_WAIT_MUGGINS_DONE)
    {
        DebugNoteWithCaller(ENG_FN, "COUNT> Ignoring muggins done msg [%d] as state is [%s]", id,
                            CountGetStateName(m_vars->CountState));
        return;
    }
    if (id == COUNT_MUGGINS_DONE_REQ)
    {
        DebugNoteWithCaller(ENG_FN, "COUNT> Sending muggins done ACK");
        MpSendIdMessage(COUNT_MUGGINS_DONE_ACK);
    }
    else
        DebugNoteWithCaller(ENG_FN, "COUNT> Got ack so going to state %s", CountGetStateName(m_vars->CountReturnState));
    m_vars->CountState = m_vars->CountReturnState;
}
