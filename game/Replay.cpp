/*
 * Turns a byte script of cribbage deals into an array of frames and plays them back on the table.
 * Loading copies the script and parses it twice, first to count the frames and then to fill them.
 * Building a frame starts again at the script's first byte and stops at the step that m_limit
 * falls in, so m_limit is the cursor the parsing methods share. Playback parses nothing: Tick
 * moves m_current on, sets up the card groups and status button from that frame and calls the
 * callback. Render draws the groups as last set up, so a frame must have been shown first.
 */
#include "Replay.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "CardGroup.h"
#include "Cards.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngProgram.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "MWinButton.h"

namespace
{
// The sample game: two deals, the first dealt by the computer. Its counts are
// wrong on purpose, so that the replay shows muggins being called.
// clang-format off
const EngUInt8 sample_script[REPLAY_SAMPLE_LENGTH] = {
    102, 32, 33, 34,  35, 36, 37,  47, 48,  49,  50,  51, 52,  103, 32,  33,  47,  48,  104, 63,  105,
    34,  51, 35, 49,  37, 50, 106, 36, 52,  106, 107, 10, 0,   2,   4,   108, 109, 0,   0,   110, 100,
    83,  84, 85, 86,  87, 88, 61,  62, 63,  64,  65,  66, 103, 83,  84,  63,  64,  104, 42,  105, 65,
    85,  66, 86, 106, 62, 88, 61,  87, 106, 107, 2,   0,  10,  0,   108, 109, 0,   0,   110, 111};

// These index both m_groups and group_names, so the orders must match. The hands are also reached
// as GROUP_USER + side, which needs GROUP_COMP directly after GROUP_USER.
enum
{
    GROUP_DECK = 0,
    GROUP_USER,
    GROUP_COMP,
    GROUP_CRIB,
    GROUP_RUN,
};
// clang-format on
const char* const group_names[5] = {"CGV_Dec", "CGV_User", "CGV_Comp", "CGV_Crib", "CGV_Run"};

// Ranks above 10 count as 10 in the play, so a 13 adds 10. Pairs and runs compare Rank instead, so
// a 12 and a 13 do not pair.
int CardValue(const _ReplayCard& card)
{
    return card.Rank > 10 ? 10 : card.Rank;
}

bool HasCardAtMost(const _ReplayFrame* frame, int side, int most)
{
    for (int i = 0; i < frame->NumHandCards[side]; i++)
        if (CardValue(frame->Hands[side][i]) <= most) return true;
    return false;
}

void AddPoints(EngUInt8* score, int points)
{
    // The sum is made in an int and capped at 255, since a score is one byte: 250 plus 12 gives
    // 255 instead of wrapping to 6.
    const int total = *score + points;
    *score = (EngUInt8)(total > 255 ? 255 : total);
}
} // namespace

const EngUInt8* ReplayGetSampleScript(int* length)
{
    if (length) *length = REPLAY_SAMPLE_LENGTH;
    return sample_script;
}

Replay::Replay(GameRegistry* game, MWinButton* status_button, ReplayFrameCB callback, void* user)
    : m_game(game), m_status_button(status_button), m_callback(callback), m_user(user), m_cribbage(nullptr),
      m_cards(nullptr), m_script(nullptr), m_length(0), m_limit(0), m_frames(nullptr), m_num_frames(0), m_current(-1),
      m_playing(false), m_next_step(0.0), m_interval(0.1)
{
    // 255 stands for no score yet, so that the first frame written, at 0 to 0, counts as a change.
    m_last_scores[0] = m_last_scores[1] = 255;
    m_status[0] = 0;
    EngSafeStrcpy(m_names[0], "User", REPLAY_NAME_SIZE);
    EngSafeStrcpy(m_names[1], "Computer", REPLAY_NAME_SIZE);
    for (int i = 0; i < 5; i++)
        m_groups[i] = new (std::nothrow) CardGroup(nullptr, group_names[i]);
    DebugAssert(game != nullptr, ENG_FN, "No game_p.");
    if (!game) return;
    m_cribbage = game->GetCribbage(1);
    DebugAssert(m_cribbage != nullptr, ENG_FN, "No cribbage_p.");
    m_cards = game->GetCards(1);
    DebugAssert(m_cards != nullptr, ENG_FN, "No cards_p.");
}

Replay::~Replay()
{
    FreeFrames();
    for (CardGroup*& group : m_groups)
    {
        delete group;
        group = nullptr;
    }
    EngFree(m_script, 0, ENG_FN);
}

// Each frame owns its Status block, so these go before the array that holds their pointers.
// m_num_frames must count only frames that have been written, which is why a failed write pass
// sets it to the number it finished.
void Replay::FreeFrames()
{
    if (m_frames)
    {
        for (int i = 0; i < m_num_frames; i++)
            EngFree(m_frames[i].Status, 0, ENG_FN);
        EngFree(m_frames, 0, ENG_FN);
    }
    m_frames = nullptr;
    m_num_frames = 0;
    m_current = -1;
}

// ------------------------------------------------------------ small operations

bool Replay::GetCardFromReplayCard(int byte, _ReplayCard* card)
{
    if (byte < REPLAY_FIRST_CARD || byte > REPLAY_LAST_CARD)
    {
        DebugError(ENG_FN, "Invalid replay card: %d.", byte);
        return false;
    }
    // Each suit spans 15 bytes from 30, with the remainder as rank: 47 gives 17, so suit 1 and
    // rank 2, and 63 gives 33, so suit 2 and rank 3. Remainder 0 names no card and is refused
    // below.
    const int suit = (byte - 30) / 15, rank = (byte - 30) % 15;
    if (suit < CARDS_SUIT_HEARTS || suit > CARDS_SUIT_CLUBS)
    {
        DebugError(ENG_FN, "Invalid suit: %d from %d.", suit, byte);
        return false;
    }
    if (rank == 0)
    {
        DebugError(ENG_FN, "Invalid rank: %d from %d.", rank, byte);
        return false;
    }
    if (card)
    {
        card->Suit = (EngUInt8)suit;
        card->Rank = (EngUInt8)rank;
    }
    return true;
}

bool Replay::AddCardToGroup(const _ReplayCard* card, _ReplayCard* cards, EngInt8* count, int most)
{
    if (!card || !cards || !count)
    {
        DebugError(ENG_FN, "Internal error.");
        return false;
    }
    // most is the capacity of the caller's array. A full array is an error, so a script with too
    // many cards fails instead of writing past the end.
    if (*count < 0 || *count >= most)
    {
        DebugError(ENG_FN, "No more cards.");
        return false;
    }
    cards[(int)*count] = *card;
    (*count)++;
    return true;
}

bool Replay::RemoveCardFromGroup(const _ReplayCard* card, _ReplayCard* cards, EngInt8* count)
{
    if (!card || !cards || !count)
    {
        DebugError(ENG_FN, "Internal error.");
        return false;
    }
    if (*count <= 0)
    {
        DebugError(ENG_FN, "No cards.");
        return false;
    }
    for (int i = 0; i < *count; i++)
    {
        if (cards[i].Suit != card->Suit || cards[i].Rank != card->Rank) continue;
        // The later cards move down one place, keeping their order, and the vacated last slot is
        // cleared. A card that is not found is an error, which is how a script that plays a card
        // its hand does not hold gets refused.
        for (int j = i; j < *count - 1; j++)
            cards[j] = cards[j + 1];
        (*count)--;
        cards[(int)*count] = _ReplayCard{0, 0};
        return true;
    }
    DebugError(ENG_FN, "Card %d:%d not found.", card->Suit, card->Rank);
    return false;
}

// Status is one block: a highlight byte, a player byte, then the text and its terminator. Either
// leading byte can be 0, so string functions must start at offset 2.
bool Replay::SetupStatusButton(_ReplayFrame* frame, EngUInt8 highlight, EngUInt8 player, const char* text)
{
    if (!frame)
    {
        DebugError(ENG_FN, "No rf");
        return false;
    }
    if (!text)
    {
        DebugError(ENG_FN, "No string.");
        return false;
    }
    const size_t length = strlen(text);
    if (!frame->Status)
    {
        char* block = (char*)EngMalloc((EngUInt32)(length + 3), ENG_FN, 0);
        if (!block) return false;
        block[0] = (char)highlight;
        block[1] = (char)player;
        memcpy(block + 2, text, length + 1);
        frame->Status = block;
        return true;
    }
    // A second status of the same step: the first one's colour and place stay.
    const size_t old_length = strlen(frame->Status + 2);
    // Room for the two leading bytes, the old text, a two-character separator, the new text and a
    // terminator. The separator overwrites the old terminator: "15 for 2" becomes "15 for 2, Run
    // for 3".
    char* block = (char*)EngRealloc(frame->Status, (EngUInt32)(2 + old_length + 2 + length + 1), ENG_FN);
    if (!block) return false;
    memcpy(block + 2 + old_length, ", ", 2);
    memcpy(block + 2 + old_length + 2, text, length + 1);
    frame->Status = block;
    return true;
}

void Replay::AddScore(_ReplayFrame* frame, const char* name, int points, EngUInt8* scores, int player, int position,
                      char* step_flag)
{
    if (!frame || !scores || player < 0 || player > 1) return;
    // Points count in each step parsed, but the status text is built only when the step's end,
    // passed as position, reaches m_limit; earlier steps are only run through to reach the wanted
    // one. Callers must therefore move their position past the step first.
    AddPoints(&scores[player], points);
    if (position < m_limit) return;
    snprintf(m_status, sizeof(m_status), "%s for %d", name ? name : "", points);
    SetupStatusButton(frame, 0, (EngUInt8)player, m_status);
    if (step_flag) *step_flag = 1;
}

// ------------------------------------------------------------ parsing

bool Replay::ReadByte(int position, int* byte) const
{
    if (!m_script || position < 0 || position >= m_length) return false;
    *byte = m_script[position];
    return true;
}

bool Replay::ReadCard(int position, _ReplayCard* card) const
{
    int byte = 0;
    return ReadByte(position, &byte) && GetCardFromReplayCard(byte, card);
}

// A step ending before `end` completes the frame when the limit falls in it.
bool Replay::StepDone(int end)
{
    // m_limit moves on to the step's end so that ParseAll's increment lands in the next step. With
    // a limit of 1 the deal ends at 13, the limit becomes 13, and the next pass, at 14, stops
    // after the discards, at 18.
    if (end < m_limit) return false;
    m_limit = end;
    return true;
}

void Replay::ClearFrame(_ReplayFrame* frame, char keep_scores)
{
    // The scores are saved before the zeroing, and Status is freed before its pointer is lost.
    // Both are read from the frame as it stands, so a new frame has to be zeroed before its first
    // call.
    EngUInt8 scores[2] = {frame->Scores[0], frame->Scores[1]};
    EngFree(frame->Status, 0, ENG_FN);
    memset(frame, 0, sizeof(*frame));
    frame->Dealer = frame->Player = -1;
    frame->RunStart = -1;
    if (keep_scores) memcpy(frame->Scores, scores, sizeof(scores));
}

bool Replay::CopyFrame(_ReplayFrame* destination, const _ReplayFrame* source)
{
    *destination = *source;
    // The struct copy duplicates the pointer, so it is dropped at once; otherwise both frames
    // would own the same block if the allocation below failed.
    destination->Status = nullptr;
    if (!source->Status) return true;
    const size_t size = 2 + strlen(source->Status + 2) + 1;
    destination->Status = (char*)EngMalloc((EngUInt32)size, ENG_FN, 0);
    if (!destination->Status) return false;
    memcpy(destination->Status, source->Status, size);
    return true;
}

// Rebuilds one frame by running the script from its first byte until a step reaches m_limit.
// Nothing carries over from the previous frame, so hands, scores and count follow from the script
// alone. True means the frame is done; on failure it is cleared.
bool Replay::SetupCardsFromReplay(_ReplayFrame* frame, char* scored, char* game_over)
{
    if (!frame) return false;
    *scored = *game_over = 0;
    ClearFrame(frame, 0);
    int position = 0;
    for (int deal = 0;; deal++)
    {
        if (deal >= REPLAY_MAX_DEALS)
        {
            DebugError(ENG_FN, "Replay did not end.");
            ClearFrame(frame, 0);
            return false;
        }
        const _DealResult result = SetupCardsFromReplayGame(frame, &position, scored, game_over);
        if (result == DEAL_FRAME_DONE) return true;
        if (result == DEAL_FAILED)
        {
            DebugError(ENG_FN, "Problem in replay.");
            ClearFrame(frame, 0);
            *scored = *game_over = 0;
            return false;
        }
    }
}

// Plays a single deal step by step, with p as the reading position. Each step checks its bytes,
// changes the frame and asks StepDone whether to stop. DEAL_GO_ON means the whole deal lay before
// the limit and *position now stands at the next one; a byte out of place gives DEAL_FAILED.
Replay::_DealResult Replay::SetupCardsFromReplayGame(_ReplayFrame* frame, int* position, char* scored, char* game_over)
{
    int p = *position, byte = 0;
    _ReplayCard card{0, 0};
    EngUInt8* scores = frame->Scores;
    // Each step starts without a status: only the frame's last step shows one.
    auto new_step = [&]()
    {
        EngFree(frame->Status, 0, ENG_FN);
        frame->Status = nullptr;
        *scored = 0;
    };
    auto expect = [&](int token) { return ReadByte(p, &byte) && byte == token; };

    // The deal: the dealer and six cards to each hand.
    ClearFrame(frame, 1);
    if (!ReadByte(p, &byte) || (byte != REPLAY_TOKEN_DEAL_0 && byte != REPLAY_TOKEN_DEAL_1)) return DEAL_FAILED;
    const int dealer = byte == REPLAY_TOKEN_DEAL_0 ? 0 : 1, pone = 1 - dealer;
    frame->Dealer = (EngInt8)dealer;
    p++;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < REPLAY_HAND_CARDS; i++, p++)
            if (!ReadCard(p, &card) ||
                !AddCardToGroup(&card, frame->Hands[side], &frame->NumHandCards[side], REPLAY_HAND_CARDS))
                return DEAL_FAILED;
    if (StepDone(p)) return DEAL_FRAME_DONE;

    // The discards: two cards of each hand to the crib.
    new_step();
    if (!expect(REPLAY_TOKEN_DISCARD)) return DEAL_FAILED;
    p++;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 2; i++, p++)
            if (!ReadCard(p, &card) || !RemoveCardFromGroup(&card, frame->Hands[side], &frame->NumHandCards[side]) ||
                !AddCardToGroup(&card, frame->Crib, &frame->NumCribCards, REPLAY_CRIB_CARDS))
                return DEAL_FAILED;
    if (StepDone(p)) return DEAL_FRAME_DONE;

    // The starter; a jack is the dealer's.
    new_step();
    if (!expect(REPLAY_TOKEN_STARTER) || !ReadCard(p + 1, &frame->Starter)) return DEAL_FAILED;
    p += 2;
    if (frame->Starter.Rank == CARDS_RANK_JACK) AddScore(frame, "Nibs", 2, scores, dealer, p, scored);
    // The play empties the hands, so the four cards left after the discards are kept here for the
    // show to restore.
    _ReplayCard kept[2][REPLAY_HAND_CARDS];
    EngInt8 num_kept[2] = {frame->NumHandCards[0], frame->NumHandCards[1]};
    memcpy(kept, frame->Hands, sizeof(kept));
    if (StepDone(p)) return DEAL_FRAME_DONE;

    // The play: the pone leads; the token that opens it belongs to the first card.
    if (!expect(REPLAY_TOKEN_PLAY)) return DEAL_FAILED;
    p++;
    int player = pone, count = 0;
    frame->Player = (EngInt8)player;
    for (bool over = false; !over;)
    {
        new_step();
        if (!ReadCard(p, &card) || !RemoveCardFromGroup(&card, frame->Hands[player], &frame->NumHandCards[player]))
            return DEAL_FAILED;
        const int index = frame->NumRunCards;
        if (!AddCardToGroup(&card, frame->Run, &frame->NumRunCards, REPLAY_RUN_CARDS)) return DEAL_FAILED;
        frame->RunOwners[index] = (EngUInt8)player;
        count += CardValue(card);
        if (count > 31) return DEAL_FAILED;
        frame->Count = (EngUInt8)count;
        p++;
        // Whose turn next; when nobody can play the run ends, and its closing
        // token is part of this step.
        const int left = 31 - count;
        // The other player goes next if a card of theirs fits in what is left up to 31; otherwise
        // the same player carries on if able. At a count of 26 only cards worth 5 or less fit.
        int next = -1;
        if (HasCardAtMost(frame, 1 - player, left))
            next = 1 - player;
        else if (HasCardAtMost(frame, player, left))
            next = player;
        const bool run_ends = next < 0;
        if (run_ends)
        {
            if (!expect(REPLAY_TOKEN_RUN_END)) return DEAL_FAILED;
            p++;
        }

        // Pairs and runs count within the current run of the play only.
        const int first = frame->RunStart < 0 ? 0 : frame->RunStart;
        const int in_run = frame->NumRunCards - first;
        const _ReplayCard* run = frame->Run + first;
        // One card can score several times, and each status is appended. In the sample the third
        // card played makes ranks 4, 6, 5: that is 15 for 2 and a run for 3, 5 points together.
        if (count == 15) AddScore(frame, "15", 2, scores, player, p, scored);
        int same = 1;
        // Counts back from the newest card and stops at the first rank that differs, since only an
        // unbroken set at the end scores.
        while (same < in_run && same < 4 && run[in_run - 1 - same].Rank == card.Rank)
            same++;
        if (same == 4)
            AddScore(frame, "Quad", 12, scores, player, p, scored);
        else if (same == 3)
            AddScore(frame, "Trip", 6, scores, player, p, scored);
        else if (same == 2)
            AddScore(frame, "Pair", 2, scores, player, p, scored);
        // Tries the longest tail first and stops at the first that fits, so a run of 4 is not also
        // scored as 3. The order of play does not matter: distinct ranks whose spread is k - 1
        // must be consecutive. Ranks 6, 5, 4, 7 give 7 - 4 = 3, a run of 4.
        for (int k = in_run; k >= 3; k--)
        {
            EngUInt32 seen = 0;
            int low = 99, high = 0;
            bool distinct = true;
            for (int i = in_run - k; i < in_run && distinct; i++)
            {
                const int rank = run[i].Rank;
                if (seen & (1u << rank)) distinct = false;
                seen |= 1u << rank;
                low = rank < low ? rank : low;
                high = rank > high ? rank : high;
            }
            if (distinct && high - low == k - 1)
            {
                AddScore(frame, "Run", k, scores, player, p, scored);
                break;
            }
        }
        if (run_ends)
        {
            if (count == 31)
                AddScore(frame, "31", 2, scores, player, p, scored);
            else
            {
                // The last card of a run that closes below 31 earns 1. The text starts with the
                // count instead of a fixed name, as in "13 for 1", so AddScore is not used.
                AddPoints(&scores[player], 1);
                if (p >= m_limit)
                {
                    snprintf(m_status, sizeof(m_status), "%d for %d", count, 1);
                    SetupStatusButton(frame, 0, (EngUInt8)player, m_status);
                    *scored = 1;
                }
            }
            // Only the local total restarts; frame->Count keeps the closing total until the next
            // card is played.
            count = 0;
            player = 1 - player;
            frame->RunStart = frame->NumRunCards;
            over = frame->NumHandCards[0] == 0 && frame->NumHandCards[1] == 0;
        }
        else
            player = next;
        frame->Player = over ? -1 : (EngInt8)player;
        if (StepDone(p)) return DEAL_FRAME_DONE;
    }

    // The show: the hands take back their four cards and the play pile is gathered.
    new_step();
    if (!expect(REPLAY_TOKEN_SHOW)) return DEAL_FAILED;
    p++;
    memcpy(frame->Hands, kept, sizeof(kept));
    frame->NumHandCards[0] = num_kept[0];
    frame->NumHandCards[1] = num_kept[1];
    memset(frame->Run, 0, sizeof(frame->Run));
    memset(frame->RunOwners, 0, sizeof(frame->RunOwners));
    frame->NumRunCards = 0;
    frame->RunStart = -1;
    frame->Count = 0;
    // Hand 1 turns face up when its own count comes: now if side 0 dealt, because side 1 then
    // counts first, otherwise at the second count.
    if (dealer == 0) frame->ShowHand1 = 1;
    if (StepDone(p)) return DEAL_FRAME_DONE;

    // Three counts: the pone's hand, the dealer's hand, then the crib for the
    // dealer; each a points byte and the other player's muggins byte.
    for (int n = 0; n < 3; n++)
    {
        const int counter = n == 0 ? pone : dealer, other = 1 - counter;
        if (n == 1 && dealer == 1) frame->ShowHand1 = 1;
        if (n == 2)
        {
            new_step();
            if (!expect(REPLAY_TOKEN_HAND_AWAY)) return DEAL_FAILED;
            p++;
            memset(frame->Hands[dealer], 0, sizeof(frame->Hands[dealer]));
            frame->NumHandCards[dealer] = 0;
            if (StepDone(p)) return DEAL_FRAME_DONE;
            new_step();
            if (!expect(REPLAY_TOKEN_CRIB_UP)) return DEAL_FAILED;
            p++;
            // The crib moves into the dealer's emptied hand, so it is shown and counted in the
            // same place as a hand.
            for (int i = 0; i < frame->NumCribCards; i++)
                if (!AddCardToGroup(&frame->Crib[i], frame->Hands[dealer], &frame->NumHandCards[dealer],
                                    REPLAY_HAND_CARDS))
                    return DEAL_FAILED;
            memset(frame->Crib, 0, sizeof(frame->Crib));
            frame->NumCribCards = 0;
            if (StepDone(p)) return DEAL_FRAME_DONE;
        }
        new_step();
        int points = 0, muggins = 0;
        // Both bytes are read before either is used, because the muggins byte decides where this
        // step ends. With 10, 0 the step takes both; with 2, 4 it takes the 2 alone, and the 4
        // becomes a step of its own.
        if (!ReadByte(p, &points) || points > REPLAY_MAX_COUNT_VALUE || !ReadByte(p + 1, &muggins) ||
            muggins > REPLAY_MAX_COUNT_VALUE)
            return DEAL_FAILED;
        // A muggins byte of 0 belongs to the count before it.
        p += muggins == 0 ? 2 : 1;
        AddPoints(&scores[counter], points);
        if (p >= m_limit)
        {
            snprintf(m_status, sizeof(m_status), "%s counted %d", m_names[counter], points);
            SetupStatusButton(frame, 0, (EngUInt8)counter, m_status);
            *scored = 1;
        }
        if (StepDone(p)) return DEAL_FRAME_DONE;
        if (muggins == 0) continue;
        new_step();
        p++;
        AddPoints(&scores[other], muggins);
        // This status is set without comparing p with m_limit; when the step is not the wanted
        // one, the next new_step drops it.
        snprintf(m_status, sizeof(m_status), "%s called Muggins for %d", m_names[other], muggins);
        SetupStatusButton(frame, 1, (EngUInt8)other, m_status);
        *scored = 1;
        if (StepDone(p)) return DEAL_FRAME_DONE;
    }

    // The end of the deal; after the last one, the end of the game.
    new_step();
    if (!expect(REPLAY_TOKEN_DEAL_END)) return DEAL_FAILED;
    p++;
    memset(frame->Hands, 0, sizeof(frame->Hands));
    frame->NumHandCards[0] = frame->NumHandCards[1] = 0;
    frame->Starter = _ReplayCard{0, 0};
    frame->Player = -1;
    *position = p;
    // The game ends when no more than one byte follows the deal's end token; that byte itself is
    // not read. Moving m_limit here makes this the last pass of ParseAll's loop.
    if (p >= m_length - 1)
    {
        const bool won = scores[0] > scores[1];
        snprintf(m_status, sizeof(m_status), won ? "%s wins - %d to %d" : "%s loses - %d to %d", m_names[0], scores[0],
                 scores[1]);
        SetupStatusButton(frame, won ? 0 : 1, 0, m_status);
        *game_over = 1;
        m_limit = p;
        return DEAL_FRAME_DONE;
    }
    return StepDone(p) ? DEAL_FRAME_DONE : DEAL_GO_ON;
}

// ------------------------------------------------------------ loading

bool Replay::LoadSampleReplay()
{
    return LoadReplayScript(sample_script, REPLAY_SAMPLE_LENGTH);
}

// The script is copied, so the caller's buffer need not outlive the call. The earlier frames and
// script go first, so a failed load leaves no frames from either script.
bool Replay::LoadReplayScript(const EngUInt8* script, int length)
{
    FreeFrames();
    EngFree(m_script, 0, ENG_FN);
    m_script = nullptr;
    m_length = 0;
    m_limit = 0;
    m_last_scores[0] = m_last_scores[1] = 255;
    if (!script || length <= 1)
    {
        DebugError(ENG_FN, "No frames in replay.");
        return false;
    }
    m_script = (EngUInt8*)EngMalloc((EngUInt32)length, ENG_FN, 0);
    if (!m_script) return false;
    memcpy(m_script, script, (size_t)length);
    m_length = length;
    if (!ParseAll(0))
    {
        // A script that stops short of the game's end leaves a count behind, although no frame
        // array exists yet.
        m_num_frames = 0;
        m_limit = 0;
        return false;
    }
    DebugNote("%d frames.", m_num_frames);
    if (m_num_frames <= 0)
    {
        DebugError(ENG_FN, "No frames in replay.");
        return false;
    }
    const int counted = m_num_frames;
    m_frames = (_ReplayFrame*)EngMalloc((EngUInt32)(sizeof(_ReplayFrame) * counted), ENG_FN, 1);
    if (!m_frames)
    {
        m_num_frames = 0;
        return false;
    }
    const bool ok = ParseAll(1);
    m_limit = 0;
    if (!ok || m_num_frames != counted)
    {
        DebugError(ENG_FN, "Replay problem");
        FreeFrames();
        return false;
    }
    return true;
}

// The first pass counts the frames, the second writes them.
bool Replay::ParseAll(char write)
{
    // Read before the loop, because the write pass resets m_num_frames to the frames finished so
    // far, which keeps FreeFrames right if a later one fails.
    const int room = m_num_frames;
    int count = 0;
    bool ended = false;
    _ReplayFrame scratch;
    // ClearFrame frees Status, so the scratch frame must start zeroed.
    memset(&scratch, 0, sizeof(scratch));
    // StepDone moves m_limit as well, so the loop goes step by step, not byte by byte. Each pass
    // parses again from byte 0.
    for (m_limit = 1; m_limit < m_length; m_limit++)
    {
        char scored = 0, game_over = 0;
        const bool ok = SetupCardsFromReplay(&scratch, &scored, &game_over);
        if (!ok)
        {
            ClearFrame(&scratch, 0);
            if (!write) DebugError(ENG_FN, "Replay problem");
            m_num_frames = write ? count : 0;
            return false;
        }
        ended = game_over != 0;
        // A step that scores fills two frames and the last step of the game three, which holds
        // them on the table longer at the same step interval.
        const int frames = 1 + (scored ? 1 : 0) + (game_over ? 2 : 0);
        if (write)
        {
            if (count + frames > room)
            {
                ClearFrame(&scratch, 0);
                m_num_frames = count;
                return false;
            }
            // A first run closed after six cards has RunStart 6. Its first frame gets the older
            // value, -1, so the cards are still seen face up; its second keeps 6 and turns them.
            const EngInt8 previous_run_start = count > 0 ? m_frames[count - 1].RunStart : -1;
            for (int i = 0; i < frames; i++)
            {
                _ReplayFrame* frame = &m_frames[count + i];
                if (!CopyFrame(frame, &scratch))
                {
                    ClearFrame(&scratch, 0);
                    m_num_frames = count + i;
                    return false;
                }
                // A run closed in this step turns face down only on its last frame.
                if (i < frames - 1 && frame->RunStart > previous_run_start) frame->RunStart = previous_run_start;
                // Repeated frames of a step have equal scores, so only the first can be marked as
                // changed.
                const bool changed = frame->Scores[0] != m_last_scores[0] || frame->Scores[1] != m_last_scores[1];
                frame->ScoresChanged = changed ? 1 : 0;
                m_last_scores[0] = frame->Scores[0];
                m_last_scores[1] = frame->Scores[1];
            }
            m_num_frames = count + frames;
        }
        count += frames;
    }
    ClearFrame(&scratch, 0);
    m_num_frames = count;
    // A script cut short parses up to its last byte without reaching the game's end.
    if (!ended)
    {
        DebugError(ENG_FN, "Problem in replay.");
        if (!write) DebugError(ENG_FN, "Replay problem");
        return false;
    }
    return true;
}

// ------------------------------------------------------------ showing

bool Replay::SetStateFromCurrentReplayFrame()
{
    if (!m_frames || m_num_frames <= 0)
    {
        DebugError(ENG_FN, "No replay");
        return false;
    }
    if (!m_cribbage)
    {
        DebugError(ENG_FN, "No cribbage.");
        return false;
    }
    if (m_current < 0 || m_current >= m_num_frames) return false;
    const _ReplayFrame* frame = &m_frames[m_current];
    DebugNote("setup: %d (%d)", m_current, frame->RunStart);

    // The groups lie where the table's deck, hands, crib and play pile lie,
    // the deck and crib on the dealer's side.
    _GameLayoutValues* layout = m_game ? m_game->GetLayoutValues() : nullptr;
    const int dealer = frame->Dealer == 1 ? 1 : 0;
    _GamePoint deck_place{0, 0}, hand_place[2] = {{0, 0}, {0, 0}}, crib_place{0, 0}, run_place{0, 0};
    if (layout)
    {
        deck_place = layout->Deck[dealer];
        hand_place[0] = layout->Hand[0];
        hand_place[1] = layout->Hand[1];
        crib_place = layout->Crib[dealer];
        run_place = layout->Run;
    }
    CardGroup* deck = m_groups[GROUP_DECK];
    CardGroup* crib = m_groups[GROUP_CRIB];
    CardGroup* run = m_groups[GROUP_RUN];
    // The groups are checked before the first Setup, so a missing one leaves the table as it was.
    for (CardGroup* group : m_groups)
        if (!group) return false;
    deck->Setup(m_cards, group_names[GROUP_DECK], 52, 0, 0, 1, deck_place.x, deck_place.y, 0, 1, CARDS_ALIGN_PILE, 0, 0,
                0, 0, 0, 0, -1, -1);
    for (int side = 0; side < 2; side++)
        m_groups[GROUP_USER + side]->Setup(m_cards, group_names[GROUP_USER + side], REPLAY_HAND_CARDS, 0, 0, 1,
                                           hand_place[side].x, hand_place[side].y, 0, 1, CARDS_ALIGN_HORZ_CENTRED,
                                           REPLAY_HAND_CARDS, 1.05f, 0, 1.05f, 0, 0, -1, -1);
    crib->Setup(m_cards, group_names[GROUP_CRIB], REPLAY_CRIB_CARDS, 0, 0, 1, crib_place.x, crib_place.y, 0, 1,
                CARDS_ALIGN_VERT_FROM_TOP, REPLAY_CRIB_CARDS, 0.2f, 0, 0.2f, 0, 0, -1, -1);
    run->Setup(m_cards, group_names[GROUP_RUN], REPLAY_RUN_CARDS, 0, 0, 1, run_place.x, run_place.y, 0, 0,
               CARDS_ALIGN_NONE, REPLAY_RUN_CARDS, 0.5f, 0, 0.5f, 0, 0, -1, -1);

    // The deck: one card's back, the starter face up on it.
    deck->AddCard(0, CARDS_SUIT_CLUBS, (_CardsRank)2, 0, 1);
    if (frame->Starter.Rank) deck->AddCard(1, (_CardsSuit)frame->Starter.Suit, (_CardsRank)frame->Starter.Rank, 0, 1);

    for (int side = 0; side < 2; side++)
    {
        CardGroup* hand = m_groups[GROUP_USER + side];
        // Side 0 is face up throughout; side 1 only once the show has turned it up.
        const char face_up = side == 0 || frame->ShowHand1 ? 1 : 0;
        const int count = frame->NumHandCards[side] < REPLAY_HAND_CARDS ? frame->NumHandCards[side] : REPLAY_HAND_CARDS;
        for (int i = 0; i < count; i++)
            hand->AddCard(face_up, (_CardsSuit)frame->Hands[side][i].Suit, (_CardsRank)frame->Hands[side][i].Rank, 0,
                          0);
        hand->RealignAll(m_cards);
    }

    const int crib_count = frame->NumCribCards < REPLAY_CRIB_CARDS ? frame->NumCribCards : REPLAY_CRIB_CARDS;
    // Side 0's two discards went into the crib first, so entries 0 and 1 are face up and side 1's
    // stay hidden.
    for (int i = 0; i < crib_count; i++)
        crib->AddCard(i < 2 ? 1 : 0, (_CardsSuit)frame->Crib[i].Suit, (_CardsRank)frame->Crib[i].Rank, 0, 0);
    crib->RealignAll(m_cards);

    // The play pile: slots half a card apart, each card toward its owner.
    LoadCards* load_cards = m_game ? m_game->GetLoadCards(1) : nullptr;
    const float half_width = load_cards ? load_cards->GetHalfCardWidth() : 0.0f;
    const int run_count = frame->NumRunCards < REPLAY_RUN_CARDS ? frame->NumRunCards : REPLAY_RUN_CARDS;
    // Slot i is placed before its card is added and marked with its owner afterwards, so the loop
    // relies on each AddCard filling slot i.
    for (int i = 0; i < run_count; i++)
    {
        const int owner = frame->RunOwners[i] == 1 ? 1 : 0;
        Card& slot = run->cards[i];
        slot.base_position.x = slot.position.x = half_width * (float)i;
        m_cribbage->PlaySetRunPileCardPos(run, owner);
        // Cards before RunStart belong to closed runs and lie face down; at -1 no run has closed
        // and they are all face up.
        const char face_up = frame->RunStart >= 0 && i < frame->RunStart ? 0 : 1;
        run->AddCard(face_up, (_CardsSuit)frame->Run[i].Suit, (_CardsRank)frame->Run[i].Rank, 0, 0);
        run->cards[i].game_value_1 = owner + 1;
        run->cards[i].game_value_2 = owner;
    }
    run->SetPosition(run_place.x, run_place.y, 0);
    run->RealignAll(m_cards);

    if (m_status_button)
    {
        if (!frame->Status)
            m_status_button->Hide();
        else
        {
            // The first status byte picks the reddish text, the second the height: 340 for side 0,
            // 230 for side 1. x is kept from the button's present area.
            if (frame->Status[0])
                m_status_button->SetTextColour(1.0f, 0.3f, 0.3f, 0.8f);
            else
                m_status_button->SetTextColour(1.0f, 1.0f, 1.0f, 0.8f);
            float x = 0, y = 0, w = 0, h = 0;
            m_status_button->GetAreaParts(&x, &y, &w, &h);
            m_status_button->SetPosition(x, frame->Status[1] == 0 ? 340.0f : 230.0f);
            m_status_button->SetText(frame->Status + 2);
            m_status_button->Show();
        }
    }
    return true;
}

void Replay::Tick()
{
    // Nothing happens until a step is due. Past the last frame m_current goes back to that frame
    // and playing stops, but the callback still runs, so each due step makes one call if a
    // callback is set.
    if (!m_script || !m_playing || !EngDue(m_next_step)) return;
    m_current++;
    if (m_current >= m_num_frames)
    {
        m_current = m_num_frames - 1;
        m_playing = false;
    }
    else if (!SetStateFromCurrentReplayFrame())
    {
        DebugError(ENG_FN, "Could not set state.");
        m_playing = false;
    }
    if (m_callback) m_callback(this, GetFrame(m_current), m_user);
    // Timed from now, not from the moment the step fell due, so a long stall is not followed by a
    // burst of steps.
    m_next_step = eng_main_time + m_interval;
}

void Replay::GotoFrame(int n)
{
    // n is a frame index from 0. Tick moves on by one before it shows, so the index before it is
    // stored: n 0 gives -1, which Tick turns into 0.
    int current = n - 1;
    if (current < -1) current = -1;
    if (current > m_num_frames) current = m_num_frames;
    m_current = current;
    // The step is made due at once and playing is switched on for one call, so that Tick does not
    // return early. The earlier playing state is put back afterwards, even if Tick switched it
    // off.
    m_next_step = eng_main_time;
    const bool playing = m_playing;
    m_playing = true;
    Tick();
    m_playing = playing;
}

void Replay::Render(const _Dimension* viewport)
{
    if (!m_cards || m_num_frames <= 0) return;
    EngDevice* device = eng_main_device;
    if (!device) return;
    const bool was_full = device->IsViewportFullScreen();
    // Saved as a copy, since the device's viewport may be replaced below and the old values are
    // needed at the end.
    const _EngViewport saved = *device->GetCurrentViewport();
    if (viewport) device->SetViewportToSizeRatioed(viewport);
    const bool lighting = device->TurnOffLightingIfOn();
    m_cards->RenderBegin();
    // The play pile is drawn last. The set_up test skips groups that no shown frame has set up
    // yet.
    for (int g : {GROUP_USER, GROUP_COMP, GROUP_DECK, GROUP_CRIB, GROUP_RUN})
        if (m_groups[g] && m_groups[g]->set_up) m_cards->RenderCardGroup(m_groups[g]);
    m_cards->RenderEnd();
    if (lighting) device->TurnOnLighting();
    if (was_full)
        device->SetViewportFullScreen();
    else
        device->SetViewportToViewportStruct(&saved);
}
