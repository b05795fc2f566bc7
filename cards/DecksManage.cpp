// The player's deck choice applied to the card engine.
#include "DecksManage.h"

#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "CardsRegistry.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "MWin.h"
#include "PrefFolder.h"
#include "UserInfoRecords.h"

namespace
{
const char* const k_card_backs_folder = "Data\\CardBacks";
// The index is the number stored as CardBack in the player's options, so moving an entry would
// change the back of players who have chosen it. Names carry no extension.
const char* const k_back_files[DECKS_NUM_STANDARD_CARD_BACKS] = {
    "Back Indo Black",  "Back Indo Red",    "Back Red 1",         "Back Red 5",       "Back Paris Green",
    "Back Polish",      "Back Paris Navy",  "Back Blue",          "Back Hedgehog",    "Back Skeleton",
    "Back Bananas",     "Back Gold Petals", "Back Harley",        "Back Space",       "Back Classic",
    "Back Brindlewood", "Back Flowers",     "Back White Flowers", "Back Red Squares", "Back Blue Squares",
};
// Paired by index with the backs above: entry 6, "Back Paris Navy", goes with "Side Dark Blue 2".
// A change to one list needs the same change in the other.
const char* const k_side_files[DECKS_NUM_STANDARD_CARD_BACKS] = {
    "Side Dark Gray", "Side Dark Red",    "Side Dark Gray 2", "Side Dark Gray", "Side Dark Gray",
    "Side Dark Gray", "Side Dark Blue 2", "Side Dark Blue 2", "Side Dark Gray", "Side Dark Gray",
    "Side Dark Gray", "Side Dark Gray",   "Side Dark Gray",   "Side Dark Red",  "Side Dark Gray",
    "Side Dark Gray", "Side Dark Gray 2", "Side Dark Gray",   "Side Dark Red",  "Side Dark Blue 2",
};
// The template of a new deck, copied in this order.
const char* const k_template_files[8] = {"Settings.dat", "Base.jpg",  "Suits.jpg",  "Ranks.jpg",
                                         "Aces.jpg",     "Kings.jpg", "Queens.jpg", "Jacks.jpg"};

// Shared by the functions below. Each pointer may be null on its own and is tested before it is
// called.
_DecksLoadCardsHooks g_hooks = {nullptr, nullptr, nullptr};

// Points into the player's live options, so writing through it changes the player's choice. Null
// when there is no game or no options.
_DeckOptionsNew* DeckOptions(CardsRegistry* game)
{
    _UserOptions* options = game ? game->GetUserOptions() : nullptr;
    return options ? &options->DeckOptions : nullptr;
}

Cards* CardsOf(CardsRegistry* game)
{
    return game ? game->GetCards() : nullptr;
}

// Folder filter that accepts each entry, so that DeleteFolder gets the full listing.
bool KeepAll(int, const char*, const char*, void*)
{
    return true;
}

// Deletes the files of a deck's folder, then the folder; only a folder that
// lies inside the folder of decks it came from.
bool DeleteFolder(const char* folder, const char* decks_folder)
{
    if (!decks_folder || !decks_folder[0] || !EngFileIsInsideFolder(folder, decks_folder))
    {
        DebugError(ENG_FN, "Refused to delete <%s>: not inside the decks folder", folder);
        return false;
    }
    // Emptying a link would empty whatever folder it points at.
    if (EngFileIsSymbolicLink(folder))
    {
        DebugError(ENG_FN, "Refused to delete <%s>: a symbolic link", folder);
        return false;
    }
    DirList list;
    if (list.OpenDir(folder, KeepAll, nullptr) && list.PrepareToGetFilenamesInDir())
    {
        // An empty name ends the listing. The results of the single deletions are not looked at;
        // the function's answer comes from removing the folder itself.
        for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
        {
            char path[DECKS_PATH_SIZE + 300];
            snprintf(path, sizeof(path), "%s\\%s", folder, name);
            EngFileDelete(path, 1);
        }
        list.CleanupAfterGettingFilenamesInDir();
    }
    // Closed before the folder is removed, so that no listing of it is still open at that moment.
    list.CloseDir();
    return EngFileDeleteDirectory(folder);
}
} // namespace

// The hooks are copied, so the caller's struct need not outlive the call. Null clears all three.
void DecksSetLoadCardsHooks(const _DecksLoadCardsHooks* hooks)
{
    g_hooks = hooks ? *hooks : _DecksLoadCardsHooks{nullptr, nullptr, nullptr};
}

// Deck -1 and quality 255 stand for nothing loaded, so the first plain DecksCheckIfDeckChanged
// finds a difference and loads the deck.
void DecksInitLoadedDeckInfo(_LoadedDeckInfo* info)
{
    if (!info) return;
    info->Deck = -1;
    info->CardBack = -1;
    info->Quality = 255;
    info->Flag = 0;
}

// Without a game or options the answer is 0, the first deck, so callers cannot tell that case from
// a real choice.
EngInt16 DecksGetCurrentDeckNum(CardsRegistry* game)
{
    _DeckOptionsNew* options = DeckOptions(game);
    return options ? options->Deck : 0;
}

EngInt16 DecksGetNumDecks(CardsRegistry* game, bool standard_only)
{
    Cards* cards = CardsOf(game);
    if (!cards) return 0;
    return (EngInt16)(standard_only ? cards->DecksGetNumStandardDecks() : cards->DecksGetNumDecks());
}

void DecksRefreshDeckList(CardsRegistry* game)
{
    if (Cards* cards = CardsOf(game)) cards->DecksGetDecksDesktop();
}

const char* DecksGetCurrentDeckName(CardsRegistry* game)
{
    Cards* cards = CardsOf(game);
    if (!cards) return "???";
    cards->DecksGetDecksDesktop();
    return cards->DecksGetDeckNameDesktop(DecksGetCurrentDeckNum(game));
}

// Exact match, case included; the first deck of that name wins, and -1 means none.
int DecksFindDeckByName(CardsRegistry* game, const char* name)
{
    Cards* cards = CardsOf(game);
    if (!cards || !name) return -1;
    for (int i = 0; i < cards->DecksGetNumDecks(); i++)
        if (strcmp(cards->DecksGetDeckNameDesktop(i), name) == 0) return i;
    return -1;
}

// A failure is only logged. DeckGenLoadSettingsAndSetElementFiles therefore goes on to set the
// element files after it, and its result speaks for that second step alone.
void DeckGenLoadSettings(CardsRegistry* game)
{
    Cards* cards = CardsOf(game);
    int deck = DecksGetCurrentDeckNum(game);
    if (!cards || !cards->DecksLoadDeckSettings(deck)) DebugError(ENG_FN, "Could not load settings for deck %d", deck);
}

void DeckGenSaveSettings(CardsRegistry* game)
{
    if (Cards* cards = CardsOf(game)) cards->DecksSaveDeckSettings(DecksGetCurrentDeckNum(game));
}

bool DeckGenSetElementFiles(CardsRegistry* game, EngInt8 print)
{
    Cards* cards = CardsOf(game);
    return cards && cards->DecksSetupElementFiles(DecksGetCurrentDeckNum(game), print);
}

bool DeckGenLoadSettingsAndSetElementFiles(CardsRegistry* game, EngInt8 print)
{
    DeckGenLoadSettings(game);
    return DeckGenSetElementFiles(game, print);
}

// Makes a folder in the user's decks and fills it from the empty template. The player's options
// are not changed, so the new deck does not become the current one here.
EngInt8 DeckGenCreateNewDeck(CardsRegistry* game, const char* name)
{
    Cards* cards = CardsOf(game);
    if (!cards) return 0;
    char folder_name[DECKS_NAME_SIZE];
    if (!DeckFolderName(name, folder_name, sizeof(folder_name)))
    {
        DebugError(ENG_FN, "Invalid deck name");
        return 0;
    }
    char decks_folder[DECKS_PATH_SIZE];
    if (!cards->DecksGetUserDecksFolder(decks_folder, sizeof(decks_folder), 1, 1)) return 0;
    char folder[DECKS_PATH_SIZE];
    EngSafeStrcpy(folder, cards->DecksGetUserDecksDirectory(folder_name, 1, 1), sizeof(folder));
    if (!folder[0]) return 0;
    // Tested before creating, so an existing deck is never filled over with the template and the
    // caller can tell a taken name from a failure.
    if (EngFileDirectoryExists(folder)) return -1;
    if (!EngFileCreateDirectory(folder, 1) || !EngFileDirectoryExists(folder)) return -2;

    const char* elements = cards->DecksGetCatalogue()->elements_folder;
    for (const char* file : k_template_files)
    {
        char source[DECKS_PATH_SIZE + 64], target[DECKS_PATH_SIZE + 64];
        snprintf(source, sizeof(source), "%s\\Element Empty\\%s", elements, file);
        snprintf(target, sizeof(target), "%s\\%s", folder, file);
        if (!EngFileCopyFile(source, target, 1))
        {
            // A half-made deck would list as a deck without its pictures.
            DebugError(ENG_FN, "Could not copy <%s>", source);
            // decks_folder was fetched at the start for this call too: DeleteFolder refuses a
            // folder that does not lie inside it.
            DeleteFolder(folder, decks_folder);
            return 0;
        }
    }
    return 1;
}

// Deletes the current deck's folder and its generated cards, then mends the chosen deck number.
// Standard decks are left alone.
void DeckGenDeleteCurrentDeck(CardsRegistry* game)
{
    Cards* cards = CardsOf(game);
    _DeckOptionsNew* options = DeckOptions(game);
    if (!cards || !options) return;
    // The list is read again first, so that the number in the options, the root and the name all
    // refer to the same list.
    cards->DecksGetDecksDesktop();
    int deck = options->Deck;
    int root = cards->DecksGetDeckRoot(deck);
    if (root < 0 || root == DECKS_ROOT_STANDARD) return;
    char name[DECKS_NAME_SIZE];
    // Copied because the name is needed for both the folder and the cache, after further calls
    // into the card engine.
    EngSafeStrcpy(name, cards->DecksGetDeckNameDesktop(deck), sizeof(name));
    char decks_folder[DECKS_PATH_SIZE];
    if (!cards->DecksGetUserDecksFolder(decks_folder, sizeof(decks_folder), (char)root, 0)) return;
    char folder[DECKS_PATH_SIZE];
    EngSafeStrcpy(folder, cards->DecksGetUserDecksDirectory(name, 0, (char)root), sizeof(folder));
    // A name that is no folder of its own deletes nothing, its cache included.
    if (!folder[0]) return;
    // A folder that cannot be deleted is logged and the cache is still dropped; it holds only
    // generated cards.
    if (!DeleteFolder(folder, decks_folder)) DebugError(ENG_FN, "Could not delete <%s>", folder);

    // The deleted deck's own cache, not whichever cache was set last.
    if (cards->GenerateSetGeneratedCardsPath(cards->DecksGetDeckGenPath(), name, false, 0))
        cards->GenerateDeleteGeneratedCards();

    cards->DecksGetDecksDesktop();
    // With 5 decks and number 4 deleted, 4 remain and the choice becomes 3. Deleting number 2
    // leaves the choice at 2. With no decks left this gives -1, which the next line raises to 0,
    // so the two tests must stay in this order.
    if (options->Deck >= cards->DecksGetNumDecks()) options->Deck = (EngInt16)(cards->DecksGetNumDecks() - 1);
    if (options->Deck < 0) options->Deck = 0;
}

// Works on the cache folder set last in the card engine, which need not belong to the current
// deck.
bool DeckGenDeleteGeneratedCards(CardsRegistry* game)
{
    Cards* cards = CardsOf(game);
    return cards && cards->GenerateDeleteGeneratedCards();
}

int DecksGetNumStandardCardBacks()
{
    return DECKS_NUM_STANDARD_CARD_BACKS;
}

// A number outside the standard backs gives an empty string, not null, so the result can be used
// as text directly.
const char* DecksGetStandardCardBackName(int back)
{
    return back >= 0 && back < DECKS_NUM_STANDARD_CARD_BACKS ? k_back_files[back] : "";
}

const char* DecksGetStandardDeckSideName(int back)
{
    return back >= 0 && back < DECKS_NUM_STANDARD_CARD_BACKS ? k_side_files[back] : "";
}

// Each path through here sets the back, the side and the overlay, so nothing of the previously
// chosen back is left in the card engine.
void DecksSetupElementPathsForCardBackAndDeckSide(CardsRegistry* game, bool no_overlay)
{
    Cards* cards = CardsOf(game);
    _DeckOptionsNew* options = DeckOptions(game);
    if (!cards || !options) return;
    int back = options->CardBack;
    if (back < 0 || back >= DECKS_NUM_CARD_BACKS)
    {
        DebugError(ENG_FN, "Bad cur back desktop %d.", back);
        // The repaired number is written into the player's options as well, so the bad one does
        // not come back on the next call.
        back = options->CardBack = 0;
    }
    // Numbers 0 to 19 are the standard backs and 20 to 31 the player's own: 23 reads
    // OwnBackPaths[3].
    if (back < DECKS_NUM_STANDARD_CARD_BACKS)
    {
        cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_BACK, k_card_backs_folder, k_back_files[back]);
        cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_SIDE, k_card_backs_folder, k_side_files[back]);
    }
    else
    {
        // The player's own picture, named without its extension.
        char path[DECK_OPTIONS_PATH_SIZE];
        EngSafeStrcpy(path, options->OwnBackPaths[back - DECKS_NUM_STANDARD_CARD_BACKS], sizeof(path));
        size_t length = strlen(path);
        // Cuts at a dot four characters from the end: "cat.jpg" has 7 characters with the dot at
        // index 3 and becomes "cat". The length test keeps the index in range and leaves a bare
        // ".jpg" whole.
        if (length > 4 && path[length - 4] == '.') path[length - 4] = 0;
        // A place without a picture clears the back element, so the one set before is not used for
        // it.
        if (path[0])
            cards->GenerateSetElementFilename(CARDS_ELEMENT_BACK, path);
        else
            cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_BACK, nullptr, nullptr);
        cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_SIDE, k_card_backs_folder, "Side Dark Gray 2");
    }
    if (no_overlay)
        cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_OVERLAY, nullptr, nullptr);
    else
        cards->GenerateSetElementPathAndFilename(CARDS_ELEMENT_OVERLAY, k_card_backs_folder, "Back Overlay");
}

// Without the hook it gives -1, the same answer as a failed generation.
EngInt8 DecksEnsureUsingCorrectDeck(CardsRegistry* game)
{
    if (!g_hooks.generate_deck_if_needed) return -1;
    return g_hooks.generate_deck_if_needed(game, 0, 0, 1);
}

// Brings the table's cards in line with the options: generates the deck if its cache is stale,
// then reloads the textures. Meant to be called freely with kind 0, which returns early when
// nothing has changed.
void DecksCheckIfDeckChanged(CardsRegistry* game, EngInt8 kind, bool show_message)
{
    if (!game) return;
    _LoadedDeckInfo* loaded = game->GetLoadedDeckInfo();
    int quality = g_hooks.card_texture_quality ? g_hooks.card_texture_quality(game) : 0;
    int deck = DecksGetCurrentDeckNum(game);
    // Kinds 1 and 2 skip this test, since a new card back leaves deck number and quality the same
    // and would otherwise be missed.
    if (kind == 0 && deck == loaded->Deck && quality == loaded->Quality) return;
    // Recorded before the work starts, so a plain check made during the frames drawn below finds
    // no difference and returns.
    loaded->Deck = deck;
    loaded->Quality = (EngUInt8)quality;

    MWin* mwin = show_message ? game->GetMWin(1) : nullptr;
    if (mwin)
    {
        const char* token = kind == 2   ? "Decks_ChangingCardBack"
                            : kind == 1 ? "Decks_ApplyingNewDeck"
                                        : "Decks_PleaseWait";
        mwin->PopupNoButtons("", EngLanguagesGetStringOrDefault(token, "Please wait..."));
        // The work below runs before control goes back to the main loop, so frames are drawn here
        // for the message to be seen during it.
        EngMiscRenderFrameNow(1, 0);
        EngMiscRenderFrameNow(1, 0);
    }
    if (g_hooks.generate_deck_if_needed) g_hooks.generate_deck_if_needed(game, 0, 0, 1);
    // Runs whatever the generation returned, so the textures are read again even when the cache
    // was already good.
    if (g_hooks.reload_deck_textures) g_hooks.reload_deck_textures(game);
    // mwin is null when no message was asked for or there is no window object, so only a message
    // shown here is taken down.
    if (mwin) mwin->PopupTurnOff();
}

// Logs an error and gives null for any deck, as the card back function below does for any back.
const char* DecksGetCardDecksFilenameMobile(CardsRegistry*, int)
{
    DebugError(ENG_FN, "Should not be called.");
    return nullptr;
}

const char* DecksGetCardBackFilenameMobile(CardsRegistry*, int)
{
    DebugError(ENG_FN, "Should not be called.");
    return nullptr;
}
