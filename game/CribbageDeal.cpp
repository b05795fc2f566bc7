// New games, new deals, dealing and the table's card groups.
#include <cstring>
#include <vector>

#include "Cards.h"
#include "CribMpGame.h"
#include "Cribbage.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngMain.h"
#include "EngRandom.h"
#include "GameRegistry.h"
#include "GameLayoutValues.h"
#include "LoadCards.h"
#include "UserInfoRecords.h"

namespace
{
// All three cut groups share this x; SetupCardGroups gives them the run pile's y.
const float cut_pile_x = 22.0f;

// Passed to the card move with the Cribbage object as user pointer, so each callback asks for the
// next card and the deal chains itself until DealNextCard closes it.
void DoDealAnims(int, void* user)
{
    if (user) static_cast<Cribbage*>(user)->DealNextCard();
}

// Folds the stored dealer into 0 or 1 so that it can index the two-sided layout arrays. A negative
// dealer is logged and treated as side 0, which keeps the index in range.
int DealerSide(const _GameVars* v)
{
    if (v->Crib.Dealer < 0)
    {
        DebugError("Cribbage::SetupCardGroups", "Dealer not set");
        return 0;
    }
    return v->Crib.Dealer ? 1 : 0;
}
} // namespace

// Gives the callback above a name with external linkage, since nothing outside this source can
// reach into the unnamed namespace.
void Cribbage_DoDealAnims(int slot, void* user)
{
    DoDealAnims(slot, user);
}

// Must come before SetupNewGame, which reads the record in a network game. The record is copied,
// so the caller's may go away; null only clears the flag, and the old contents are then ignored.
void Cribbage::MpSetPreGameRecord(const _MpGameVars* record)
{
    if (record)
    {
        m_mp_pre_game = *record;
        m_mp_pre_game_set = 1;
    }
    else
        m_mp_pre_game_set = 0;
}

// Resets the game variables, shuffles and lays out the groups, then either waits for a cut for
// dealer (seed 0) or starts dealing at once (any other seed). A network game then takes its dealer
// from the pre-game record. False is returned only for a network game without that record.
bool Cribbage::SetupNewGame(EngUInt32 seed)
{
    _GameVars* v = m_vars;
    if (seed)
    {
        DebugNoteWithCaller(ENG_FN, "Crib> Using seed %lu", (unsigned long)seed);
        EngRandomSeed(seed);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "Crib> Using random seed");
        EngRandomSeedFromEntropy();
    }
    // Style 0 makes SetupCardGroups lay the hands out in centred rows instead of fans.
    if (m_user_info) m_user_info->Options.CardGroupStyle = 0;

    // Wipes everything in one go, so each start value that is not zero has to be written after it.
    // DealCounter at -1, for instance, makes DealNextCard return without dealing.
    memset(v, 0, sizeof(*v));
    v->GameState = GS_NONE;
    v->DealCounter = -1;
    v->Crib.DealsPlayed = 0;
    for (int side = 0; side < GEN_NUM_SIDES; side++)
    {
        v->HandInput[side] = 0;
        // Filling with 0xFF bytes makes each signed entry -1, meaning no card; the zero left by
        // the memset would name the first card.
        memset(v->CardUnderMouse[side], -1, sizeof(v->CardUnderMouse[side]));
    }
    for (auto& row : v->CardScales)
        for (float& scale : row)
            scale = 1.0f;
    v->DealIndex = 0;
    v->Crib.NewGameMark = 1;
    InitTimings();
    ResetScores();
    ResetHandHighlight(0);
    ResetHandHighlight(1);

    // Kept for the whole game: SetupForNewDeal derives each later deal's seed from it, and zero
    // there selects entropy.
    m_gen->Seed = seed;
    m_crib->NewGame();
    m_gen->StartFlag = 0;

    const int dealer = DealerSide(v);
    const _GamePoint& deck_place = m_layout->Deck[dealer];
    // The deck is set up before SetupCardGroups runs, because that takes the x of both discard
    // piles from the deck's position.
    m_gen_class->GetGroup(GEN_GROUP_DECK)
        ->Setup(m_cards, "Deck", 52, 52, 0, 1, deck_place.x, deck_place.y, 0, 1, CARDS_ALIGN_PILE, 0, 0, 0, 0, 0, 1, -1,
                -1);
    if (seed) DebugNoteWithCaller(ENG_FN, "NEW GAME SEED: %lu", (unsigned long)seed);
    m_gen_class->GetGroup(GEN_GROUP_DECK)->Shuffle(0, 0, 1);
    SetupCardGroups();

    if (!seed)
    {
        v->GameState = GS_CUT_FOR_DEALER;
        v->CutForDealerStep = 0;
        m_gen_class->SetCardGroupsReady();
    }
    else
    {
        // A seeded game skips the cut and the new-deal setup, so the first deal's records learn their dealer here;
        // the statistics give that deal's crib to whoever these records name.
        for (int side = 0; side < GEN_NUM_SIDES; side++)
            v->DealRecords[side][0].Dealer = v->Crib.Dealer;
        m_gen_class->SetCardGroupsReady();
        SetupForDealing();
    }
    // This zeroes m_mp_vars, so a flag set there earlier is lost; the network steps below have to
    // follow it.
    MpInitForNewGame();

    if (IsNetworkGame())
    {
        const bool have = m_mp_pre_game_set != 0;
        int first_cutter = 0, last_loser = 0;
        if (!have)
            DebugError(ENG_FN, "No mgv");
        else
        {
            const _MpGameVars& mgv = m_mp_pre_game;
            // The signed cast lets -2 be recognised whatever the signedness of the field: a byte
            // holding 254 reads as -2.
            first_cutter = (EngInt8)mgv.FirstCutter;
            last_loser = (EngInt8)mgv.LastLoser;
            if (mgv.Set != 1) DebugError(ENG_FN, "MGV not setup [%d]", mgv.Set);
            // Accepted are 0, 1 and -2, the last standing for no cut because the loser of the last
            // game deals. Other values fall back to 0.
            if (first_cutter != 0 && first_cutter != 1 && first_cutter != -2)
            {
                DebugError(ENG_FN, "Invalid first cutter %d", first_cutter);
                first_cutter = 0;
            }
            if (mgv.GamesWon[0] < 0 || mgv.GamesWon[1] < 0)
                DebugError(ENG_FN, "Invalid games won %d %d", mgv.GamesWon[0], mgv.GamesWon[1]);
            // The last loser matters only with -2. A value such as 5 turns the game into an
            // ordinary one with first cutter 0, so the branch for -2 below is not taken.
            if (first_cutter == -2 && (last_loser < 0 || last_loser > 1))
            {
                DebugError(ENG_FN, "Invalid last loser %d", last_loser);
                first_cutter = 0;
            }
        }
        const bool host = MpIsServer();
        if (have && first_cutter == -2)
        {
            // Each machine sees itself as side 0, so the shared number is mirrored on the client.
            // With last_loser 0 the host stores 0 and the client 1, and both mean the host. The
            // return skips the cut for dealer.
            v->Crib.Dealer = (EngInt8)(host ? last_loser : 1 - last_loser);
            GotoNextDeal();
            return true;
        }
        if (!have)
        {
            // The variables and groups have been reset by now, so a false return does not bring
            // the former game back.
            DebugError(ENG_FN, "Internal Error (no mgv)");
            return false;
        }
        // Mirrored the same way: first cutter 0 gives 1 on the host and 0 on the client, so both
        // name the client as dealer.
        v->Crib.Dealer = (EngInt8)(host ? 1 - first_cutter : first_cutter);
        if (m_game) m_game->UpdatePlatformVars();
    }
    if (!seed)
    {
        // The cut deck is prepared before the save, so the saved game already includes it.
        CutForDealerSetupDeck();
        if (IsNetworkGame()) MpSaveCurrentGame(1);
    }
    return true;
}

// Prepares one deal: names the dealer, seeds and shuffles, lays out the groups, settles which side
// supplies the deck and clears this deal's records. SetupForDealing follows as a separate step.
void Cribbage::SetupForNewDeal()
{
    _GameVars* v = m_vars;
    if (m_game) m_game->UpdatePlatformVars();
    if (v->Crib.Dealer == 0)
        SetStatusText("You are dealer");
    else if (IsNetworkGame())
        SetStatusTextFormatted("%s is dealer", MpGetOppName() ? MpGetOppName() : "");
    else
        SetStatusText("Computer is dealer");
    BoardSetupLayout();
    if (m_gen->Seed)
    {
        DebugNoteWithCaller(ENG_FN, "NEW DEAL => SEED: %lu + %d", (unsigned long)m_gen->Seed, v->Crib.DealsPlayed);
        // Seeding from the deal's number makes the start of a deal independent of how many random
        // numbers the former deals used. Seed 500 with 3 deals played gives 503.
        EngRandomSeed(m_gen->Seed + (EngUInt32)v->Crib.DealsPlayed);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "NEW DEAL => Random seed.");
        EngRandomSeedFromEntropy();
    }
    m_gen_class->GetGroup(GEN_GROUP_DECK)->Shuffle(0, 0, 1);
    SetupCardGroups();
    if (!IsNetworkGame())
        m_mp_vars.DealDeckSetUp = 1;
    else if (v->Crib.Dealer == 0)
    {
        DebugNoteWithCaller(ENG_FN, "SETUP FOR NEW DEAL - SENDING PLAY DECK");
        // In a network game the dealer's deck counts for both sides. The dealer marks it ready and
        // sends it; the other side clears the flag below and waits for MpIncomingDeck to raise it.
        m_mp_vars.DealDeckSetUp = 1;
        // MpSendDeck sends the stored byte deck, so that has to be filled from the shuffled group
        // first.
        MpFillDeckFromGroup();
        MpSendDeck(2);
    }
    else
        m_mp_vars.DealDeckSetUp = 0;
    // An index outside the table falls back to the last record, so a very long game keeps reusing
    // that one instead of writing past the end.
    const int index =
        v->DealIndex >= 0 && v->DealIndex < GEN_NUM_DEAL_RECORDS ? v->DealIndex : GEN_NUM_DEAL_RECORDS - 1;
    for (int side = 0; side < GEN_NUM_SIDES; side++)
    {
        memset(&v->DealRecords[side][index], 0, sizeof(_DealRecord));
        v->DealRecords[side][index].Dealer = v->Crib.Dealer;
    }
}

// Moves no card itself: it sets the state, puts the counter at the first card and sets a start
// time 0.1 to 0.3 seconds ahead.
void Cribbage::SetupForDealing()
{
    _GameVars* v = m_vars;
    if (v->Crib.Dealer == 0)
        SetStatusText("You are dealing");
    else if (IsNetworkGame())
        SetStatusTextFormatted("%s is dealing", MpGetOppName() ? MpGetOppName() : "");
    else
        SetStatusText("Computer is dealing");
    v->GameState = GS_DEAL;
    v->DealCounter = 0;
    // Both flags start cleared, so the readiness of an earlier deal cannot let this one begin.
    m_mp_vars.ReadyToDeal[0] = m_mp_vars.ReadyToDeal[1] = 0;
    m_state_time = eng_main_time + EngMiscRandDoubleInRange(0.1, 0.3, 0);
    // The crib lies on the dealer's side, which may have changed since the groups were laid out.
    // Only x and y move; the group keeps its z.
    const _GamePoint& crib = m_layout->Crib[DealerSide(v)];
    CardGroup* group = m_gen_class->GetGroup(GEN_GROUP_CRIB);
    group->SetPosition(crib.x, crib.y, group->position.z);
}

// Counter values 0 to 11 deal six cards to each side in turn, 12 closes the deal and opens the
// discard, and a negative value means no deal is running.
void Cribbage::DealNextCard()
{
    _GameVars* v = m_vars;
    if (v->DealCounter < 0) return;
    if (v->DealCounter <= 11)
    {
        int side = v->DealCounter % 2;
        // The pone receives the first card.
        if (v->Crib.Dealer == 0) side = 1 - side;
        CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
        CardGroup* hand = m_gen_class->GetGroup(side == 0 ? GEN_GROUP_H_HAND : GEN_GROUP_C_HAND);
        // Raised before the move starts, so the callback finds the number of the next card. It
        // also makes the error text below count from 1.
        v->DealCounter++;
        if (!m_cards->AnimMoveOneCardToEndOfGroup(deck, hand, side == 0 ? 1 : 0, m_timings.DealSpeed, DoDealAnims, this,
                                                  1))
        {
            DebugError(ENG_FN, "Could not deal card %d", v->DealCounter);
            return;
        }
        SetCardSoundCallbacks(1, 0);
        return;
    }
    SetStatusText("");
    v->DealCounter = -1;
    v->GameState = GS_DISCARD;
    v->DiscardStep = 0;
    // Saved with the discard state and step already set, but before PlayDiscardInit changes
    // anything further.
    if (IsNetworkGame()) MpSaveCurrentGame(1);
    PlayDiscardInit();
}

// Lays out every group except the deck, which must already have its place because the discard
// piles read it. Also used for each new deal, since the crib's place depends on the dealer.
void Cribbage::SetupCardGroups()
{
    _GameVars* v = m_vars;
    const _GameLayoutValues* l = m_layout;
    BoardSetupLayout();
    const bool fan = m_user_info && m_user_info->Options.CardGroupStyle != 0;
    const float spread_gap = fan ? 0.0f : 1.05f;
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    m_gen_class->GetGroup(GEN_GROUP_H_HAND)
        ->Setup(m_cards, "H_Hand", 6, 0, 0, 1, l->Hand[0].x, l->Hand[0].y, 0, 1,
                fan ? CARDS_ALIGN_FAN : CARDS_ALIGN_HORZ_CENTRED, 6, spread_gap, 0, spread_gap, 0, 0, -1, -1);
    m_gen_class->GetGroup(GEN_GROUP_C_HAND)
        ->Setup(m_cards, "C_Hand", 6, 0, 0, 1, l->Hand[1].x, l->Hand[1].y, 0, 1,
                fan ? CARDS_ALIGN_FAN_MIRRORED : CARDS_ALIGN_HORZ_CENTRED, 6, spread_gap, 0, spread_gap, 0, 0, -1, -1);
    const int dealer = DealerSide(v);
    m_gen_class->GetGroup(GEN_GROUP_CRIB)
        ->Setup(m_cards, "Deal", 4, 0, 0, 1, l->Crib[dealer].x, l->Crib[dealer].y, 0, 1, CARDS_ALIGN_VERT_FROM_TOP, 4,
                0.2f, 0, 0.2f, 0, 0, -1, -1);
    // The play places each run-pile card itself: no alignment to set up.
    m_gen_class->GetGroup(GEN_GROUP_RUN_PILE)
        ->Setup(m_cards, "RunPile", 8, 0, 0, 1, l->Run.x, l->Run.y, 0, 0, CARDS_ALIGN_NONE, 8, 0.5f, 0, 0.5f, 0, 0, -1,
                -1);
    const char* cut_names[3] = {"CutDealer", "CutDeck", "CutStarter"};
    // The cast relies on the three cut groups being consecutive in _GenGroup, in the same order as
    // cut_names.
    for (int i = 0; i < 3; i++)
        m_gen_class->GetGroup((_GenGroup)(GEN_GROUP_CUT_DEALER + i))
            ->Setup(m_cards, cut_names[i], 52, 0, 0, 1, cut_pile_x, l->Run.y, 0, 1, CARDS_ALIGN_HORZ_FROM_RIGHT, 52,
                    0.1f, 0, 0.1f, 0, 0, -1, -1);
    m_gen_class->GetGroup(GEN_GROUP_H_DISCARD)
        ->Setup(m_cards, "H_Discard", 52, 0, 0, 1, deck->position.x, l->Hand[0].y, 0, 1, CARDS_ALIGN_PILE, 0, 0, 0, 0,
                0, 0, -1, -1);
    m_gen_class->GetGroup(GEN_GROUP_C_DISCARD)
        ->Setup(m_cards, "C_Discard", 52, 0, 0, 1, deck->position.x, l->Hand[1].y, 0, 1, CARDS_ALIGN_PILE, 0, 0, 0, 0,
                0, 0, -1, -1);
    SetRunPileCardSlots();
    m_gen_class->UpdateCardAdjustments();
}

// Gives a place to all slots up to CARDGROUP_MAX_CARDS, not only the occupied ones, so later plays
// find theirs ready. Slots advance by half a card's width plus a random extra.
void Cribbage::SetRunPileCardSlots()
{
    CardGroup* run = m_gen_class->GetGroup(GEN_GROUP_RUN_PILE);
    const float half_width = m_load_cards ? m_load_cards->GetHalfCardWidth() : 0.0f;
    const int level = m_user_info ? m_user_info->Options.PlayAlign + 10 : 10;
    float range_x = 0, range_y = 0, range_angle = 0;
    CardAdjustOffsetRange(level, &range_x, &range_y, &range_angle);
    // Relative to the group: the first slot lies on the group's place.
    float x = 0.0f;
    for (int i = 0; i < CARDGROUP_MAX_CARDS; i++)
    {
        Card& card = run->cards[i];
        // Current and base position are set together so that the card rests on its slot.
        card.base_position.x = card.position.x = x;
        card.base_position.y = card.position.y = 0.0f;
        card.UpdateMatrix();
        x += half_width + (range_x > 0 ? EngMiscRandFloat(range_x, 1) : 0.0f);
    }
}

// Runs once the stored variables are back, and rebuilds what follows from them: layout, status
// text, pegs, timings and the random generator.
void Cribbage::GameLoaded()
{
    _GameVars* v = m_vars;
    // The layout places the groups again; the cards of a cut in progress
    // keep the height the cut lifted them to.
    const _GenGroup cut_groups[3] = {GEN_GROUP_CUT_DEALER, GEN_GROUP_CUT_DECK, GEN_GROUP_CUT_STARTER};
    // Two entries per card, current height then base height, read back in the same group order
    // further down.
    std::vector<float> heights;
    for (_GenGroup g : cut_groups)
    {
        const CardGroup* group = m_gen_class->GetGroup(g);
        for (int i = 0; i < group->num_cards && i < CARDGROUP_MAX_CARDS; i++)
        {
            heights.push_back(group->cards[i].position.y);
            heights.push_back(group->cards[i].base_position.y);
        }
    }
    if (m_game) m_game->UpdatePlatformVars();
    size_t at = 0;
    for (_GenGroup g : cut_groups)
    {
        CardGroup* group = m_gen_class->GetGroup(g);
        for (int i = 0; i < group->num_cards && i < CARDGROUP_MAX_CARDS && at + 1 < heights.size(); i++, at += 2)
        {
            Card& card = group->cards[i];
            if (card.position.y == heights[at] && card.base_position.y == heights[at + 1]) continue;
            card.position.y = heights[at];
            card.base_position.y = heights[at + 1];
            card.UpdateMatrix();
        }
    }
    // A local copy keeps SetStatusText from reading the very buffer it may be writing, and the
    // forced last zero ends a stored text that fills its array.
    char text[GEN_STATUS_TEXT_SIZE];
    memcpy(text, v->StatusText, sizeof(text));
    text[sizeof(text) - 1] = 0;
    SetStatusText(text);
    // The pegs stand at the stored scores.
    BoardUpdatePegs();
    // The cut marker is not in the record: it goes where the stored cut lies.
    m_cut_marker_from_index = true;
    if (v->GameState == GS_CUT_DECK && v->CutDeckStep != 0) CutDoCutDeck();
    // Leaves half a second after loading before a deal goes on.
    if (v->GameState == GS_DEAL || v->GameState == GS_NEXT_DEAL) m_state_time = eng_main_time + 0.5;
    UpdateSpeedTimes();
    CountGameLoaded();
    SetComputerDiscardTimes();
    if (m_effects) m_effects->Reset();
    // Only challenge games keep a seed. Dropping it elsewhere makes this load and the later deals
    // draw on entropy.
    if (m_gen->Seed && m_gen->GameType != GAME_TYPE_CHALLENGE)
    {
        DebugError(ENG_FN, "Got seed but not challenge");
        m_gen->Seed = 0;
    }
    if (m_gen->Seed)
    {
        DebugNoteWithCaller(ENG_FN, "Crib> Load using seed %lu", (unsigned long)m_gen->Seed);
        EngRandomSeed(m_gen->Seed);
    }
    else
    {
        DebugNoteWithCaller(ENG_FN, "Crib> Load using random seed");
        EngRandomSeedFromEntropy();
    }
}

void Cribbage::UpdateLayout()
{
    m_gen_class->UpdateLayout();
    // Follows the group update, since the slots are relative to the run pile and would otherwise
    // keep their former spacing.
    SetRunPileCardSlots();
    // The "Discard" button lies beside the player's hand: it is made again at
    // the hand's new place.
    if (m_vars->GameState == GS_DISCARD && SceneButtonsGetCount() == 1 && SceneButtonsGetButton(0)->action == 7)
        PlayDiscardSetupButton();
    if (m_vars->GameState == GS_COUNT) CountLayoutButtons();
    ScoreSetTextPosition();
}

void Cribbage::UpdateAfterOrientationChange()
{
    DebugNoteWithCaller(ENG_FN, ".");
    UpdateLayout();
    BoardSetupLayout();
    SetupViewports();
    char text[GEN_STATUS_TEXT_SIZE];
    memcpy(text, m_vars->StatusText, sizeof(text));
    text[sizeof(text) - 1] = 0;
    SetStatusText(text);
}

// Stops at the first failure and leaves whatever had loaded in place; DestroyGraphics is where
// both textures are released.
bool Cribbage::CreateGraphics()
{
    if (!m_status_bar_texture.LoadFromFile("Data\\Main\\0163.dat", 1, 2, 0)) return false;
    if (!m_texture_0164.LoadFromFile("Data\\Main\\0164.dat", 1, 2, 0)) return false;
    return SceneButtonsCreateGraphics();
}

void Cribbage::DestroyGraphics()
{
    SceneButtonsDestroyGraphics();
    // The board's textures go with the board's module.
    m_status_bar_texture.Destroy();
    m_texture_0164.Destroy();
    BoardDestroyGraphics();
}

int Cribbage::GetCardUnderMouse()
{
    float x = 0, y = 0;
    m_gen_class->GetTableMousePosition(&x, &y);
    return m_gen_class->GetGroup(GEN_GROUP_H_HAND)->GetCardAtPoint(x, y);
}

void Cribbage::UpdateCardUnderMouse()
{
    if (MpIsSyncing()) return;
    CutUpdateMousePos();
    // Cleared first, so the entry reads as no card whenever input for the hand is off. Only side 0
    // is followed by the mouse.
    m_vars->CardUnderMouse[0][0] = -1;
    if (m_vars->HandInput[0]) m_vars->CardUnderMouse[0][0] = (EngInt8)GetCardUnderMouse();
}

// Looks up the card at once, so the highlight is right without waiting for the next mouse update.
// Sides other than 0 and 1 are ignored.
void Cribbage::EnableHandInput(int side)
{
    if (side < 0 || side > 1) return;
    m_vars->HandInput[side] = 1;
    UpdateCardUnderMouse();
}

void Cribbage::ResetHandHighlight(int side)
{
    if (side < 0 || side > 1) return;
    m_vars->HandInput[side] = 0;
    m_vars->CardUnderMouse[side][0] = -1;
    for (float& scale : m_vars->CardScales[side])
        scale = 1.0f;
}

// The deal's deck as card bytes (suit x 20 + rank) for the network message.
void Cribbage::MpFillDeckFromGroup()
{
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    // Unused slots stay zero, which cannot be mistaken for a card because ranks start at 1. The
    // largest value, suit 3 and rank 13, is 73 and fits a byte.
    EngUInt8 cards[MSG_DECK_NUM_SLOTS] = {};
    int n = deck->num_cards < MSG_DECK_NUM_SLOTS ? deck->num_cards : MSG_DECK_NUM_SLOTS;
    for (int i = 0; i < n; i++)
        cards[i] = (EngUInt8)(deck->cards[i].suit * 20 + deck->cards[i].rank);
    MpSetDeck(cards, n);
}

// Overwrites suit and rank in place and leaves the card objects where they are. A byte of 51
// becomes suit 2, rank 11. If the sizes differ, the group stays unchanged.
void Cribbage::MpApplyDeckToGroup()
{
    EngUInt8 n = 0;
    const EngUInt8* cards = MpGetDeck(&n);
    CardGroup* deck = m_gen_class->GetGroup(GEN_GROUP_DECK);
    if (n != deck->num_cards)
    {
        DebugError(ENG_FN, "Deck sizes differ [%d, %d]", n, deck->num_cards);
        return;
    }
    for (int i = 0; i < n; i++)
        deck->cards[i].SetSuitAndRank((_CardsSuit)(cards[i] / 20), (_CardsRank)(cards[i] % 20));
}
