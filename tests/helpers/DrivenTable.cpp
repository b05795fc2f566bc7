// The driven program at the table: the game's state as queries, a few of the
// player's options, and a player that plays itself. The autoplayer chooses
// what a player would do with the computer player's own functions (the
// throw to the crib, the card to play, the lines of a count) and puts each
// move through the game's key entry, as a player at the keyboard would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CardGroup.h"
#include "Cards.h"
#include "CountLine.h"
#include "Crib.h"
#include "Cribbage.h"
#include "CribbageTypes.h"
#include "DrivenCommands.h"
#include "EngMain.h"
#include "EngRandom.h"
#include "EngWindow.h"
#include "Game.h"
#include "GameTime.h"
#include "GenClass.h"
#include "UserInfoRecords.h"

using namespace driven;

namespace
{
const int hand_keys[6] = {81, 87, 69, 82, 84, 89};   // Q W E R T Y: the hand's cards in order
const int count_card_keys[5] = {81, 87, 69, 82, 84}; // the count's four cards and the starter
const int key_enter = 13;
const int key_left = 37;

// A cut: the marker is moved along the deck by holding the left arrow for
// a chosen number of frames (-1 while no cut is under way), then Enter cuts.
int g_cut_hold_frames = -1;

bool g_autoplay = false;
// Deals played from which the deck's cut is left to the test (-1: none).
int g_hold_cut_from = -1;
// The moves made, for the test's report.
int g_moves = 0;

Cribbage* TheCribbage()
{
    return TheGame() ? TheGame()->GetCribbage(1) : nullptr;
}

_CribCard CribCardOf(const Card& card)
{
    _CribCard c;
    c.Suit = (EngInt8)card.suit;
    c.Rank = (EngInt8)card.rank;
    c.Value = (EngInt8)(card.rank > 10 ? 10 : card.rank);
    return c;
}

// The rules state as the computer player would see it holding the local
// player's hand.
_CribVars MirroredRules(Cribbage* cribbage, CardGroup* hand)
{
    _CribVars mirrored = *cribbage->GetCrib()->GetVars();
    const int n = hand->num_cards < CRIB_HAND_SIZE ? hand->num_cards : CRIB_HAND_SIZE;
    for (int i = 0; i < n; i++)
        mirrored.ComputerHand[i] = CribCardOf(hand->cards[i]);
    mirrored.ComputerHandCount = (EngInt8)n;
    mirrored.Dealer = (EngInt8)(1 - cribbage->GetCrib()->GetVars()->Dealer);
    return mirrored;
}

int PositionInHand(CardGroup* hand, const _CribCard& card)
{
    for (int i = 0; i < hand->num_cards; i++)
        if (hand->cards[i].suit == card.Suit && hand->cards[i].rank == card.Rank) return i;
    return -1;
}

void Discard(Cribbage* cribbage, CardGroup* hand)
{
    _CribVars mirrored = MirroredRules(cribbage, hand);
    Crib chooser(TheGame(), cribbage, cribbage, &mirrored);
    chooser.ChooseDiscards();
    for (int i = 0; i < 2; i++)
    {
        const int at = PositionInHand(hand, mirrored.ComputerDiscards[i]);
        if (at >= 0 && !hand->cards[at].selected) cribbage->KeyPressed(hand_keys[at]);
    }
    cribbage->KeyPressed(key_enter);
    g_moves++;
}

void Play(Cribbage* cribbage, CardGroup* hand)
{
    _CribVars mirrored = MirroredRules(cribbage, hand);
    Crib chooser(TheGame(), cribbage, cribbage, &mirrored);
    const _CribCard* card = chooser.ChooseCardToPlay();
    if (!card) return; // nothing fits: the game says go by itself
    const int at = PositionInHand(hand, *card);
    if (at < 0) return;
    cribbage->KeyPressed(hand_keys[at]);
    g_moves++;
}

// Every line the computer finds in the cards being counted is claimed: its
// cards picked, then its kind.
void Count(Cribbage* cribbage)
{
    _GameVars* v = cribbage->GetGameVars();
    cribbage->CompCountLines(0, 0, 0);
    std::vector<_CountLine> lines(v->FullLines, v->FullLines + (v->NumFullLines < 0 ? 0 : v->NumFullLines));
    for (const _CountLine& line : lines)
    {
        for (int i = 0; i < line.NumCards && i < COUNT_LINE_MAX_CARDS; i++)
            if (line.CardNums[i] >= 0 && line.CardNums[i] < COUNT_NUM_CARDS)
                cribbage->KeyPressed(count_card_keys[(int)line.CardNums[i]]);
        cribbage->KeyPressed('1' + (int)line.Kind);
    }
    cribbage->KeyPressed(key_enter);
    g_moves++;
}

// Where to cut is the computer's way too: anywhere in the deck, at random.
void Cut(Cribbage* cribbage)
{
    _GameVars* v = cribbage->GetGameVars();
    const bool ours = cribbage->CutWhoCuts() == 0 &&
                      ((v->GameState == GS_CUT_FOR_DEALER && (v->CutForDealerStep == 1 || v->CutForDealerStep == 8)) ||
                       (v->GameState == GS_CUT_DECK && v->CutDeckStep == 0) ||
                       (v->GameState == GS_CUT_STARTER && v->CutStarterStep == 1));
    if (!ours)
    {
        eng_key_states[key_left] = 0;
        g_cut_hold_frames = -1;
        return;
    }
    if (g_cut_hold_frames < 0) g_cut_hold_frames = (int)(EngRandomNext() % 60);
    if (g_cut_hold_frames > 0)
    {
        eng_key_states[key_left] = 2;
        g_cut_hold_frames--;
        return;
    }
    eng_key_states[key_left] = 0;
    g_cut_hold_frames = -1;
    cribbage->KeyPressed(key_enter);
    g_moves++;
}

void AutoplayFrame()
{
    if (!g_autoplay) return;
    Game* game = TheGame();
    Cribbage* cribbage = TheCribbage();
    if (!game || !cribbage || game->GetScreenMode() != GAME_MODE_TABLE) return;
    _Gen* gen = cribbage->GetGen();
    _GameVars* v = cribbage->GetGameVars();
    if (!gen || !v || gen->GameOver) return;
    if (game->GetCards(1) && game->GetCards(1)->AnimIsAnyOn()) return;
    CardGroup* hand = cribbage->GetGenClass()->GetGroup(GEN_GROUP_H_HAND);
    switch (v->GameState)
    {
    case GS_CUT_DECK:
        if (g_hold_cut_from >= 0 && v->Crib.DealsPlayed >= g_hold_cut_from) break;
        Cut(cribbage);
        break;
    case GS_CUT_FOR_DEALER:
    case GS_CUT_STARTER:
        Cut(cribbage);
        break;
    case GS_DISCARD:
        if (v->DiscardStep == 3 && v->HandInput[0] && !v->DiscardPending && !v->DiscardsDone[0] && hand &&
            hand->num_cards == CRIB_HAND_SIZE)
            Discard(cribbage, hand);
        break;
    case GS_PLAY:
        if (v->PlayStep == 2 && v->HandInput[0] && hand && hand->num_cards > 0) Play(cribbage, hand);
        break;
    case GS_COUNT:
        if (v->CountState == CS_PLAYER_COUNT1) Count(cribbage);
        break;
    default:
        break;
    }
}

const bool g_hook = RegisterFrameHook("autoplay", AutoplayFrame);

// The player's options a test may set: the speeds, the computer's level, the
// muggins window and the network rules.
struct Option
{
    const char* name;
    void (*set)(_UserOptions* options, double value);
    double (*get)(_UserOptions* options);
};
const Option g_options[] = {
    {"GameSpeed", [](_UserOptions* o, double x) { o->GameSpeed = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->GameSpeed; }},
    {"CountSpeed", [](_UserOptions* o, double x) { o->CountSpeed = (float)x; },
     [](_UserOptions* o) { return (double)o->CountSpeed; }},
    {"AnimSpeed", [](_UserOptions* o, double x) { o->AnimSpeed = (float)x; },
     [](_UserOptions* o) { return (double)o->AnimSpeed; }},
    {"CompLevel", [](_UserOptions* o, double x) { o->CompLevel = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->CompLevel; }},
    {"MugginsTime", [](_UserOptions* o, double x) { o->MugginsTime = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->MugginsTime; }},
    {"NetGameLength", [](_UserOptions* o, double x) { o->NetworkOptions.NetGameLength = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->NetworkOptions.NetGameLength; }},
    {"NetMuggins", [](_UserOptions* o, double x) { o->NetworkOptions.NetMuggins = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->NetworkOptions.NetMuggins; }},
    {"Port", [](_UserOptions* o, double x) { o->NetworkOptions.Port = (EngUInt16)x; },
     [](_UserOptions* o) { return (double)o->NetworkOptions.Port; }},
    {"ExperienceLevel", [](_UserOptions* o, double x) { o->ExperienceLevel = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->ExperienceLevel; }},
    {"ExperienceAsked", [](_UserOptions* o, double x) { o->ExperienceAsked = (EngUInt8)x; },
     [](_UserOptions* o) { return (double)o->ExperienceAsked; }},
};
} // namespace

DRIVEN_COMMAND(autoplay, "autoplay on|off|holdcut N: the local player's moves chosen by the computer player's "
                         "functions; with holdcut, all but the deck's cut once N deals have been played")
{
    int from = -1;
    if (sscanf(args.c_str(), "holdcut %d", &from) == 1 && from >= 0)
    {
        g_autoplay = true;
        g_hold_cut_from = from;
        return Ok("holdcut");
    }
    g_autoplay = args == "on";
    g_hold_cut_from = -1;
    return Ok(g_autoplay ? "on" : "off");
}

DRIVEN_COMMAND(menus, "menus soon: the cribbage game goes back to the main menu at its next tick, as a finished "
                      "match does when a pre-game message comes in")
{
    if (args != "soon") return Error("no menus " + args);
    Cribbage* cribbage = TheCribbage();
    if (!cribbage) return Error("no cribbage");
    cribbage->MpReturnToMenusSoon();
    return Ok();
}

DRIVEN_COMMAND(option, "option NAME VALUE: a player's option (GameSpeed, CountSpeed, AnimSpeed, CompLevel, "
                       "MugginsTime, NetGameLength, NetMuggins, Port, ExperienceLevel, ExperienceAsked)")
{
    std::string value;
    const std::string name = FirstWord(args, &value);
    _UserOptions* options = TheGame()->GetUserOptions(1);
    if (!options) return Error("no player");
    for (const Option& o : g_options)
        if (name == o.name)
        {
            o.set(options, atof(value.c_str()));
            return Ok();
        }
    return Error("no option " + name);
}

// The two sides' scores: "LOCAL OPPONENT".
DRIVEN_QUERY(scores)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    if (!v) return std::string("-");
    return std::to_string(v->Scores[0]) + " " + std::to_string(v->Scores[1]);
}

// 0 running, 1 decided, 2 done.
DRIVEN_QUERY(gameover)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    return cribbage && cribbage->GetGen() ? std::to_string((int)cribbage->GetGen()->GameOver) : std::string("-");
}

// The winner's side (0 the local player) once the game is decided.
DRIVEN_QUERY(winner)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _Gen* gen = cribbage ? cribbage->GetGen() : nullptr;
    return gen && gen->GameOver ? std::to_string((int)gen->Winner) : std::string("-");
}

// The game clock's text as the table's overlay shows it.
DRIVEN_QUERY(gametime)
{
    (void)arg;
    GameTime* clock = TheGame() ? TheGame()->GetGameTime(1) : nullptr;
    return clock ? std::string(clock->GetText()) : std::string("-");
}

// The game clock's seconds as the player's record keeps them; with N, "1"
// once they are N or more, else "0".
DRIVEN_QUERY(gameseconds)
{
    _UserInfo* info = TheGame() ? TheGame()->GetUserInfo(1) : nullptr;
    if (!info) return std::string("-");
    const EngUInt32 seconds = UserInfoGetGameSeconds(info);
    if (arg.empty()) return std::to_string(seconds);
    return std::string(seconds >= (EngUInt32)atol(arg.c_str()) ? "1" : "0");
}

// The table's status line.
DRIVEN_QUERY(status)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    return v ? std::string(v->StatusText) : std::string("-");
}

DRIVEN_QUERY(gamestate)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    return v ? std::to_string(v->GameState) : std::string("-");
}

// The count at the table: "STATE SIDE CRIB SHOWN", the count's state by name,
// the side counting (0 the local player), 1 for a crib and 1 while the list of
// the count's lines is on screen; "-" away from a count.
DRIVEN_QUERY(count)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    if (!v || v->GameState != GS_COUNT) return std::string("-");
    return std::string(CountGetStateName(v->CountState)) + " " + std::to_string((int)v->CountingSide) + " " +
           std::to_string((int)v->CountingCrib) + " " + (v->CountListAlpha > 0.0f ? "1" : "0");
}

// The cards each side has laid away to the crib this deal: "OWN OPPONENT".
DRIVEN_QUERY(discards)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    return v ? std::to_string(v->DiscardsDone[0]) + " " + std::to_string(v->DiscardsDone[1]) : std::string("-");
}

// The deals played in the running game.
DRIVEN_QUERY(deals)
{
    (void)arg;
    Cribbage* cribbage = TheCribbage();
    _GameVars* v = cribbage ? cribbage->GetGameVars() : nullptr;
    return v ? std::to_string(v->Crib.DealsPlayed) : std::string("-");
}

DRIVEN_QUERY(moves)
{
    (void)arg;
    return std::to_string(g_moves);
}

DRIVEN_QUERY(option)
{
    _UserOptions* options = TheGame() ? TheGame()->GetUserOptions(1) : nullptr;
    for (const Option& o : g_options)
        if (options && arg == o.name) return std::to_string(o.get(options));
    return std::string("none");
}

// A card group's cards as "SUIT:RANK" words: hand (own), opp, crib, deck.
DRIVEN_QUERY(cards)
{
    Cribbage* cribbage = TheCribbage();
    if (!cribbage) return std::string("-");
    const _GenGroup group = arg == "opp"    ? GEN_GROUP_C_HAND
                            : arg == "crib" ? GEN_GROUP_CRIB
                            : arg == "deck" ? GEN_GROUP_DECK
                                            : GEN_GROUP_H_HAND;
    CardGroup* cards = cribbage->GetGenClass()->GetGroup(group);
    std::string out;
    for (int i = 0; cards && i < cards->num_cards; i++)
        out += (i ? " " : "") + std::to_string((int)cards->cards[i].suit) + ":" +
               std::to_string((int)cards->cards[i].rank);
    return out.empty() ? std::string("-") : out;
}
