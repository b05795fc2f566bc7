// Generating the everyday standard deck at the highest card quality (512
// texels, saved at half size, blurred once): the 52 faces, back and side,
// from the data step's elements beside the program, into a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Cards.h"

namespace
{
CardsRegistry* StandInGame()
{
    // Static storage keeps the address valid after the return. It is one byte behind a cast
    // pointer, good only as a non-null value: reading a registry member through it would run past
    // the byte.
    static char stand_in;
    return reinterpret_cast<CardsRegistry*>(&stand_in);
}

void BM_GenerateEverydayDeckQuality3(benchmark::State& state)
{
    // A writable array, because mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/cardsbench_XXXXXX";
    if (!mkdtemp(pattern))
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string root = pattern;
    Cards cards(StandInGame());
    // Ends in a blank on purpose: the slot's folder is appended, so "Shapes" gives
    // "Data\Elements\Element Shapes".
    std::string folder = "Data\\Elements\\Element ";
    // The chain stops at the first step that fails, and ok then keeps the slot loop below from
    // setting any element.
    bool ok = cards.DecksSetPaths("Data\\DeckSettings", "Data\\Elements", nullptr, (root + "/DeckGen").c_str()) &&
              cards.DecksLoadDeckSettings(1) && cards.GenerateSetGeneratedCardsPath(root.c_str(), "deck", true, 0) &&
              cards.GenerateSetCardTextureSize(512, 1, 1);
    *cards.GenerateGetWorkingSettings() = *cards.DecksGetMcgSettings();
    const struct
    {
        int slot;
        const char* folder;
        const char* name;
    } slots[] = {
        {CARDS_ELEMENT_SHAPE, "Shapes", "Normal Shape"},  {CARDS_ELEMENT_BASE, "Bases", "Plain Base"},
        {CARDS_ELEMENT_SUITS, "Suits", "Type 1 Suits"},   {CARDS_ELEMENT_RANKS, "Ranks", "Type 1 Ranks"},
        {CARDS_ELEMENT_KINGS, "Courts", "Classic Kings"}, {CARDS_ELEMENT_QUEENS, "Courts", "Classic Queens"},
        {CARDS_ELEMENT_JACKS, "Courts", "Classic Jacks"}, {CARDS_ELEMENT_BACK, "Bases", "Plain Base"},
        {CARDS_ELEMENT_SIDE, "Bases", "Plain Base"},
    };
    for (const auto& s : slots)
        ok = ok && cards.GenerateSetElementPathAndFilename(s.slot, (folder + s.folder).c_str(), s.name);
    if (!ok)
    {
        state.SkipWithError("the deck could not be set up (is the data step done?)");
        return;
    }
    for (auto _ : state)
        if (cards.GenerateAllCards() != 1)
        {
            state.SkipWithError("generation failed");
            // Leaves only the loop, so the temporary folder is still removed below.
            break;
        }
    std::string command = "rm -rf '" + root + "'";
    if (system(command.c_str()) != 0) state.SkipWithError("clean-up failed");
}
// A fixed count of three whole decks, instead of letting the library repeat until its minimum time
// is reached.
BENCHMARK(BM_GenerateEverydayDeckQuality3)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
