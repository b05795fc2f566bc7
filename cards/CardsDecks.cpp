// The deck catalogue: where the standard and user decks, the element pictures
// and the generated faces lie, the deck list and the element lists.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Cards.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngUnicode.h"
#include "PrefFolder.h"

namespace
{
// Both colour endings are six characters long. DecksSetUseFourColours cuts six characters off
// before it appends the other one, so a new ending has to keep that length.
const char* const k_two_colours = "/2Cols";
const char* const k_four_colours = "/4Cols";
// DecksGetUserDecksFolder also uses this word to check the folder it was given. A backslash plus
// these ten characters makes eleven, which is where the limits 12 and 11 further down come from.
const char* const k_user_decks_folder = "Card Decks";
const char* const k_maker_folder = "Brindlewood";

// Folder words and the word each picture's name ends with, per category.
const char* const k_type_folders[DECKS_NUM_ELEMENT_TYPES] = {"Shapes", "Bases", "Suits", "Ranks", "Aces", "Courts"};
// The leading space belongs to the word, so "Gold Suits.png" yields "Gold" and not "Gold ". Courts
// are recognised by their Jacks picture alone; other pictures in that folder add no entry.
const char* const k_type_words[DECKS_NUM_ELEMENT_TYPES] = {" Shape", " Base", " Suits", " Ranks", " Aces", " Jacks"};
// The name that leads a category's sorted list, if any.
const char* const k_type_first[DECKS_NUM_ELEMENT_TYPES] = {"Normal", "Plain", nullptr, nullptr, "Use Suits", "None"};

const char* const k_handheld_names[DECKS_NUM_MOBILE_DECKS] = {"DeckA", "DeckB", "DeckC", "DeckD", "DeckE", "DeckF"};
// Names repeat here, so a tablet deck can be told apart by its place in the list but not by its
// name.
const char* const k_tablet_names[DECKS_NUM_MOBILE_DECKS] = {"Bold", "Classic", "Bold", "Classic", "Bold", "Classic"};

struct _DecksElementEntry
{
    EngInt8 type;
    char name[DECKS_NAME_SIZE];
};

// A fixed-size list. Only the first count entries are valid; those beyond keep whatever an earlier
// scan left there.
struct _DecksElementList
{
    EngInt32 count;
    _DecksElementEntry entries[DECKS_MAX_ELEMENTS];
};

// The program's one table of element lists.
_DecksElementList g_element_lists[DECKS_NUM_ELEMENT_TYPES];

// The length test comes first, because a text shorter than the ending would put the compare
// pointer before the start of the text.
bool EndsWithNoCase(const char* text, const char* ending)
{
    size_t length = strlen(text), ending_length = strlen(ending);
    return length >= ending_length &&
           EngUnicodeCompareNoCase(text + length - ending_length, ending, (int)ending_length) == 0;
}

// The exact-case twin, used for folder endings that the program itself writes or expects letter
// for letter.
bool EndsWith(const char* text, const char* ending)
{
    size_t length = strlen(text), ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

} // namespace

// Trims spaces at both ends and copies the rest to out if it can serve as a single folder name. On
// false out holds an empty string, unless out is null or size is not positive. As out is emptied
// before name is read, the two must not be the same buffer.
bool DeckFolderName(const char* name, char* out, int size)
{
    if (!out || size <= 0) return false;
    out[0] = 0;
    if (!name) return false;
    while (*name == ' ')
        name++;
    size_t length = strlen(name);
    while (length > 0 && name[length - 1] == ' ')
        length--;
    // Using >= in both size tests keeps one byte for the closing zero. A name made only of spaces
    // ends up with length 0 and is refused.
    if (length == 0 || length >= DECKS_NAME_SIZE || (int)length >= size) return false;
    for (size_t i = 0; i < length; i++)
    {
        // The cast matters: with a signed char, bytes from 128 up would be negative, fall under 32
        // and be refused, and with them accented letters. Separators, the drive colon and
        // wildcards are turned down here.
        unsigned char c = (unsigned char)name[i];
        if (c < 32 || c == 127 || strchr("/\\:*?\"<>|", c)) return false;
    }
    // Windows drops a trailing dot from a folder name, so such a name would reach a different
    // folder. This also refuses "." and "..".
    if (name[length - 1] == '.') return false;
    for (size_t i = 0; i + 1 < length; i++)
        if (name[i] == '.' && name[i + 1] == '.') return false;
    memcpy(out, name, length);
    out[length] = 0;
    return true;
}

// Accepts a name only if trimming changes nothing. " Gold" becomes "Gold", which differs, so it is
// refused; a null name fails in DeckFolderName before strcmp is reached.
bool DecksIsSafeDeckName(const char* name)
{
    char folder[DECKS_NAME_SIZE];
    return DeckFolderName(name, folder, sizeof(folder)) && strcmp(folder, name) == 0;
}

namespace
{
// The length test refuses a file called just ".dat", which would leave an empty deck name.
bool DatFileFilter(int, const char* name, const char*, void*)
{
    return strlen(name) > 4 && EndsWithNoCase(name, ".dat");
}

// Lets through only entries that are folders. Should "." or ".." pass here, DecksIsSafeDeckName
// refuses them in the deck scan.
bool FolderFilter(int, const char* name, const char* directory, void*)
{
    char path[DECKS_PATH_SIZE + DECKS_NAME_SIZE + 8];
    // snprintf returns the length it wanted to write, so a result at or above the buffer size
    // means a cut path, which must not be tested in place of the real one.
    int written = snprintf(path, sizeof(path), "%s/%s", directory, name);
    return written > 0 && written < (int)sizeof(path) && EngFileDirectoryExists(path);
}

// "<name><category word>.<jpg|tga|png>", any case, and no printing variant.
bool ElementFileFilter(int, const char* name, const char*, void* user)
{
    // The filter has no parameter for the category. DecksGetTypes leaves it in scanning_type
    // before it opens the folder, and user must be the same Cards object.
    int type = ((Cards*)user)->DecksGetCatalogue()->scanning_type;
    if (type < 0 || type >= DECKS_NUM_ELEMENT_TYPES) return false;
    size_t length = strlen(name);
    if (length <= 4) return false;
    const char* extension = name + length - 4;
    if (EngUnicodeCompareNoCase(extension, ".jpg", 4) != 0 && EngUnicodeCompareNoCase(extension, ".tga", 4) != 0 &&
        EngUnicodeCompareNoCase(extension, ".png", 4) != 0)
        return false;
    const char* word = k_type_words[type];
    size_t word_length = strlen(word);
    // Guards the subtraction below. A file named with nothing but the category word still passes;
    // DecksGetTypes drops it by its length.
    if (length - 4 < word_length ||
        EngUnicodeCompareNoCase(name + length - 4 - word_length, word, (int)word_length) != 0)
        return false;
    // Only the first five characters are compared, so a name that merely begins with "Print", such
    // as "Printed Suits.png", is left out too.
    return EngUnicodeCompareNoCase(name, "Print", 5) != 0;
}

// The sorted order of one category's list.
struct ElementOrder
{
    int type;
    // Lower ranks come first: 0 for the category's leading name, 1 for suits and ranks that begin
    // with "Type ", 2 for the rest. In Suits "Type 2" therefore precedes "Gold", though G sorts
    // before T.
    int Rank(const char* name) const
    {
        if (k_type_first[type] && strcmp(name, k_type_first[type]) == 0) return 0;
        if (type == DECKS_ELEMENT_SUITS || type == DECKS_ELEMENT_RANKS) return strncmp(name, "Type ", 5) == 0 ? 1 : 2;
        return 2;
    }
    // Rank decides first and bytes only break ties. Digits are compared as characters, so "Type
    // 10" comes before "Type 2". Equal names give false both ways, as the sort requires.
    bool operator()(const _DecksElementEntry& a, const _DecksElementEntry& b) const
    {
        int rank_a = Rank(a.name), rank_b = Rank(b.name);
        if (rank_a != rank_b) return rank_a < rank_b;
        return strcmp(a.name, b.name) < 0; // bytes compared unsigned
    }
};

// type must already be in range, as it indexes the table unchecked. Once the list is full, further
// names are dropped without a message.
void AddElement(int type, const char* name)
{
    _DecksElementList& list = g_element_lists[type];
    if (list.count >= DECKS_MAX_ELEMENTS) return;
    list.entries[list.count].type = (EngInt8)type;
    EngSafeStrcpy(list.entries[list.count].name, name, DECKS_NAME_SIZE);
    list.count++;
}
} // namespace

// ---------------------------------------------------------------------------
// Element lists

void CardsDecksClearTypes()
{
    // Only the counts are reset. The old names stay in memory until a later scan overwrites them.
    for (_DecksElementList& list : g_element_lists)
        list.count = 0;
}

// An unknown category counts as empty, so the range test in CardsDecksGetTypeName covers a bad
// type as well as a bad index.
int CardsDecksGetNumTypes(int type)
{
    if (type < 0 || type >= DECKS_NUM_ELEMENT_TYPES) return 0;
    return g_element_lists[type].count;
}

int CardsDecksGetNumShapesTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_SHAPES);
}
int CardsDecksGetNumBasesTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_BASES);
}
int CardsDecksGetNumSuitsTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_SUITS);
}
int CardsDecksGetNumRanksTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_RANKS);
}
int CardsDecksGetNumAcesTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_ACES);
}
int CardsDecksGetNumCourtsTypes()
{
    return CardsDecksGetNumTypes(DECKS_ELEMENT_COURTS);
}

// The result points into the shared table, so both the pointer and the index hold only until the
// lists are next built. Copy the name to keep it longer.
const char* CardsDecksGetTypeName(int type, int index)
{
    if (index < 0 || index >= CardsDecksGetNumTypes(type)) return "???";
    return g_element_lists[type].entries[index].name;
}

const char* CardsDecksGetShapesTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_SHAPES, index);
}
const char* CardsDecksGetBasesTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_BASES, index);
}
const char* CardsDecksGetSuitsTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_SUITS, index);
}
const char* CardsDecksGetRanksTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_RANKS, index);
}
const char* CardsDecksGetAcesTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_ACES, index);
}
const char* CardsDecksGetCourtsTypeName(int index)
{
    return CardsDecksGetTypeName(DECKS_ELEMENT_COURTS, index);
}

// Turns a line of the form "key: name" into an index in the category's list. With key "Suits" and
// line "Suits: Type 2" the pattern is "Suits: ", written is 7 and the name is "Type 2". On false
// *index is left untouched.
bool CardsDecksGetTypeIndexFromLine(int type, const char* key, const char* line, EngInt32* index)
{
    if (!key || !line || !index || type < 0 || type >= DECKS_NUM_ELEMENT_TYPES) return false;
    char pattern[64];
    int written = snprintf(pattern, sizeof(pattern), "%s: ", key);
    // written doubles as the offset of the name behind the pattern, so a pattern that was cut
    // short cannot be used.
    if (written <= 0 || written >= (int)sizeof(pattern)) return false;
    const char* found = strstr(line, pattern);
    if (!found) return false;
    const char* name = found + written;
    if (!name[0]) return false;
    const _DecksElementList& list = g_element_lists[type];
    // The whole rest of the line has to equal the name, case included; a trailing space or line
    // end prevents a match. If a name is listed twice, the first entry wins.
    for (int i = 0; i < list.count; i++)
        if (strcmp(name, list.entries[i].name) == 0)
        {
            *index = i;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// Set-up and folders

void Cards::DecksInit()
{
    // This also clears deck_filter, court_filter and the folder paths, so they have to be set
    // after this call.
    memset(&m_catalogue, 0, sizeof(m_catalogue));
    // Zero would be a valid deck number; -1 marks that no deck has been chosen.
    m_catalogue.current_deck = -1;
    // The zero left by memset would stand for the first user folder, as DecksGetUserDecksFolder
    // reads it.
    for (EngUInt8& root : m_catalogue.deck_roots)
        root = DECKS_ROOT_STANDARD;
    // The element table is global, so starting one Cards object empties the lists for any other as
    // well.
    CardsDecksClearTypes();
    m_mcg_settings = g_mcg_default_settings;
    m_dg_settings = g_dg_default_settings;
}

// Checks and stores the folders one after another and stops at the first failure, so folders
// accepted before it stay stored. True means that the paths were accepted; whether the two scans
// found anything shows in their counts.
bool Cards::DecksSetPaths(const char* settings_folder, const char* elements_folder, const char* custom_decks_folder,
                          const char* deck_gen_folder)
{
    if (!settings_folder || !settings_folder[0] || strlen(settings_folder) >= DECKS_PATH_SIZE)
    {
        DebugError(ENG_FN, "Invalid settings path");
        return false;
    }
    if (!EngFileDirectoryExists(settings_folder))
    {
        DebugError(ENG_FN, "Settings path does not exist <%s>", settings_folder);
        return false;
    }
    EngSafeStrcpy(m_catalogue.settings_folder, settings_folder, DECKS_PATH_SIZE);

    if (!elements_folder || !elements_folder[0] || strlen(elements_folder) >= DECKS_PATH_SIZE)
    {
        DebugError(ENG_FN, "Invalid elements path");
        return false;
    }
    if (!EngFileDirectoryExists(elements_folder))
    {
        DebugError(ENG_FN, "Elements path does not exist <%s>", elements_folder);
        return false;
    }
    EngSafeStrcpy(m_catalogue.elements_folder, elements_folder, DECKS_PATH_SIZE);

    if (custom_decks_folder && custom_decks_folder[0])
    {
        DebugError(ENG_FN, "Custom decks path not implemented yet");
        return false;
    }
    if (!DecksSetDeckGenPath(deck_gen_folder)) return false;

    // Has to be set before the scans, since both refuse to run without it.
    m_catalogue.paths_set_up = true;
    DecksGetTypes();
    DecksGetDecksDesktop();
    return true;
}

// Takes the base folder without a colour ending. It makes both colour folders at once, which lets
// DecksSetUseFourColours switch later by editing the path alone.
bool Cards::DecksSetDeckGenPath(const char* folder)
{
    // The limit leaves room for the six-character ending and the closing zero: at most
    // DECKS_PATH_SIZE - 8 + 6 + 1 bytes.
    if (!folder || !folder[0] || strlen(folder) > DECKS_PATH_SIZE - 8)
    {
        DebugError(ENG_FN, "Invalid deck gen path");
        return false;
    }
    if (!EngFileDirectoryExists(folder)) EngFileCreateDirectory(folder, 0);
    // Existence is tested again after the attempt, so the folder itself decides and not the result
    // of the create call.
    if (!EngFileDirectoryExists(folder))
    {
        DebugError(ENG_FN, "Deck gen path does not exist <%s>", folder);
        return false;
    }
    char path[DECKS_PATH_SIZE];
    for (const char* ending : {k_two_colours, k_four_colours})
    {
        snprintf(path, sizeof(path), "%s%s", folder, ending);
        if (!EngFileDirectoryExists(path)) EngFileCreateDirectory(path, 1);
    }
    snprintf(m_catalogue.generated_folder, DECKS_PATH_SIZE, "%s%s", folder,
             m_catalogue.four_colours ? k_four_colours : k_two_colours);
    return true;
}

// The pointer leads to the live buffer, which DecksSetUseFourColours rewrites in place.
const char* Cards::DecksGetDeckGenPath()
{
    if (!m_catalogue.paths_set_up)
    {
        DebugError(ENG_FN, "Decks paths not setup");
        return "";
    }
    return m_catalogue.generated_folder;
}

// Returns whether the setting changed. Before a folder is set only the flag is stored, and
// DecksSetDeckGenPath picks the ending from it. The path of the current deck's cache is not
// touched; it follows at the next GenerateSetGeneratedCardsPath call.
bool Cards::DecksSetUseFourColours(bool on)
{
    bool changed = on != m_catalogue.four_colours;
    m_catalogue.four_colours = on;
    char* folder = m_catalogue.generated_folder;
    if (changed && folder[0])
    {
        size_t length = strlen(folder);
        // "C:/Gen/2Cols" is cut to "C:/Gen" and then becomes "C:/Gen/4Cols". The test on the
        // ending keeps a folder without one from losing part of its own name.
        if (length > 6 && (EndsWith(folder, k_four_colours) || EndsWith(folder, k_two_colours))) folder[length - 6] = 0;
        if (strlen(folder) < DECKS_PATH_SIZE - 7) strcat(folder, on ? k_four_colours : k_two_colours);
    }
    return changed;
}

// Root 0 is the folder under the user's documents, root 1 the common one; other values are
// refused. After the first check buffer is emptied, so later failures leave an empty string.
bool Cards::DecksGetUserDecksFolder(char* buffer, int size, char root, char create)
{
    // Twelve bytes is the least that can hold "\Card Decks" with its closing zero.
    if (!buffer || size < 12)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    buffer[0] = 0;
    const char* folder;
    if (root == 0)
        folder = PrefFolderGetMyDocsSubSubFolder(k_maker_folder, k_user_decks_folder, create);
    else if (root == 1)
        folder = PrefFolderGetBrindlewoodCommonSubFolder(k_user_decks_folder, create);
    else
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The folder functions answer a parent folder when they cannot name ours.
    char ending[16];
    snprintf(ending, sizeof(ending), "\\%s", k_user_decks_folder);
    if (!folder || !EndsWith(folder, ending) || (int)strlen(folder) >= size)
    {
        DebugError(ENG_FN, "Could not get user decks folder %d", root);
        return false;
    }
    EngSafeStrcpy(buffer, folder, size);
    return true;
}

// Gives the folder of a user deck, or the folder holding them all if deck_name is null or empty.
// create applies to that parent folder only; the deck's own folder is not made here. The result
// lies in one buffer that the next call overwrites, and is empty on failure.
const char* Cards::DecksGetUserDecksDirectory(const char* deck_name, char create, char root)
{
    char* out = m_catalogue.user_dir;
    out[0] = 0;
    char folder[DECKS_PATH_SIZE];
    if (!DecksGetUserDecksFolder(folder, sizeof(folder), root, create)) return out;
    char path[DECKS_PATH_SIZE + DECKS_NAME_SIZE + 2];
    if (deck_name && deck_name[0] && !DecksIsSafeDeckName(deck_name))
    {
        DebugError(ENG_FN, "Invalid deck name <%s>", deck_name);
        return out;
    }
    if (deck_name && deck_name[0])
        snprintf(path, sizeof(path), "%s\\%s", folder, deck_name);
    else
        EngSafeStrcpy(path, folder, sizeof(path));
    size_t length = strlen(path);
    // Eleven characters is the bare "\Card Decks", so a usable path must be longer.
    if (length <= 11 || length >= DECKS_PATH_SIZE)
    {
        DebugError(ENG_FN, "Invalid dir <%s>", path);
        return out;
    }
    EngSafeStrcpy(out, path, DECKS_PATH_SIZE);
    return out;
}

// ---------------------------------------------------------------------------
// The deck list

bool Cards::DecksGetDecksDesktop()
{
    // The list is rebuilt from nothing: standard decks first, then user decks of root 0, then of
    // root 1. A deck number is a place in this list and holds only until the next rebuild.
    m_catalogue.num_decks = 0;
    m_catalogue.num_standard_decks = 0;
    if (!m_catalogue.paths_set_up)
    {
        DebugError(ENG_FN, "Decks paths not setup");
        return false;
    }
    if (!EngFileDirectoryExists(m_catalogue.settings_folder))
    {
        DebugError(ENG_FN, "Std decks paths does not exist");
        return false;
    }

    DirList list;
    // CleanupAfterGettingFilenamesInDir is paired with a successful prepare, while CloseDir runs
    // even if opening failed. Keep continue and break inside the loop so that both are still
    // reached.
    if (list.OpenDir(m_catalogue.settings_folder, DatFileFilter, this) && list.PrepareToGetFilenamesInDir())
    {
        // An empty name marks the end of the listing.
        for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
        {
            size_t length = strlen(name);
            // With the four characters of ".dat" taken off, 5 to 35 leaves deck names of 1 to 31
            // characters.
            if (m_catalogue.num_decks >= DECKS_MAX_DECKS || length < 5 || length > 35) continue;
            char deck[DECKS_NAME_SIZE];
            memcpy(deck, name, length - 4);
            deck[length - 4] = 0;
            if (!DecksIsSafeDeckName(deck))
            {
                DebugError(ENG_FN, "Skipped deck settings <%s>: not a deck name", name);
                continue;
            }
            // The filter can veto standard decks only; user decks below are added without asking
            // it.
            if (m_catalogue.deck_filter && !m_catalogue.deck_filter(this, deck)) continue;
            int n = m_catalogue.num_decks++;
            EngSafeStrcpy(m_catalogue.deck_names[n], deck, DECKS_NAME_SIZE);
            m_catalogue.deck_roots[n] = DECKS_ROOT_STANDARD;
        }
        list.CleanupAfterGettingFilenamesInDir();
    }
    list.CloseDir();
    // Taken before user decks are added, so the standard decks are exactly the numbers below this
    // count.
    m_catalogue.num_standard_decks = m_catalogue.num_decks;

    for (char root = 0; root < 2; root++)
    {
        char folder[DECKS_PATH_SIZE];
        if (!DecksGetUserDecksFolder(folder, sizeof(folder), root, 0))
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            continue;
        }
        // Having no user folder is normal and not reported.
        if (!EngFileDirectoryExists(folder)) continue;
        DirList users;
        if (users.OpenDir(folder, FolderFilter, this) && users.PrepareToGetFilenamesInDir())
        {
            for (const char* name = users.GetNextFilenameInDir(); name[0]; name = users.GetNextFilenameInDir())
            {
                if (m_catalogue.num_decks >= DECKS_MAX_DECKS) break;
                if (strlen(name) >= DECKS_NAME_SIZE) continue;
                // A folder whose name could lead elsewhere is no deck.
                if (!DecksIsSafeDeckName(name))
                {
                    DebugError(ENG_FN, "Skipped deck folder <%s>: not a deck name", name);
                    continue;
                }
                int n = m_catalogue.num_decks++;
                EngSafeStrcpy(m_catalogue.deck_names[n], name, DECKS_NAME_SIZE);
                // The same name may occur in both roots or among the standard decks. The stored
                // root is what tells such entries apart.
                m_catalogue.deck_roots[n] = (EngUInt8)root;
            }
            users.CleanupAfterGettingFilenamesInDir();
        }
        users.CloseDir();
    }

    // Only standard decks decide the result; on false the list may still hold user decks.
    if (m_catalogue.num_standard_decks > 0) return true;
    DebugError(ENG_FN, "No standard decks found");
    return false;
}

const char* Cards::DecksGetDeckNameDesktop(int n)
{
    if (n < 0 || n >= m_catalogue.num_decks) return "???";
    return m_catalogue.deck_names[n];
}

// Callback form for a button: the button is ignored and cards must point to a Cards object.
const char* CardsDecksGetDeckNameDesktop(int n, MWinButton*, void* cards)
{
    if (!cards) return "???";
    return ((Cards*)cards)->DecksGetDeckNameDesktop(n);
}

// Returns -1 for a number outside the list, otherwise 0 or 1 for a user folder or
// DECKS_ROOT_STANDARD.
int Cards::DecksGetDeckRoot(int n) const
{
    if (n < 0 || n >= m_catalogue.num_decks) return -1;
    return m_catalogue.deck_roots[n];
}

// ---------------------------------------------------------------------------
// The element lists

bool Cards::DecksGetTypes()
{
    CardsDecksClearTypes();
    // These two choices have no picture. They are added before any check, so they exist even if
    // the scan fails, and k_type_first sorts them to the top.
    AddElement(DECKS_ELEMENT_ACES, "Use Suits");
    AddElement(DECKS_ELEMENT_COURTS, "None");
    if (!m_catalogue.paths_set_up)
    {
        DebugError(ENG_FN, "Decks paths not setup");
        return false;
    }
    if (!EngFileDirectoryExists(m_catalogue.elements_folder))
    {
        DebugError(ENG_FN, "Elements path does not exist");
        return false;
    }
    // The first category that fails ends the scan, leaving those after it without scanned entries.
    for (int type = 0; type < DECKS_NUM_ELEMENT_TYPES; type++)
    {
        char folder[DECKS_PATH_SIZE + 32];
        snprintf(folder, sizeof(folder), "%s/Element %s", m_catalogue.elements_folder, k_type_folders[type]);
        if (!EngFileDirectoryExists(folder))
        {
            DebugError(ENG_FN, "Element paths does not exist <%s>", folder);
            return false;
        }
        // Must be set before OpenDir, because ElementFileFilter reads it to know which word to
        // expect.
        m_catalogue.scanning_type = type;
        size_t word_length = strlen(k_type_words[type]);
        DirList list;
        if (list.OpenDir(folder, ElementFileFilter, this) && list.PrepareToGetFilenamesInDir())
        {
            for (const char* name = list.GetNextFilenameInDir(); name[0]; name = list.GetNextFilenameInDir())
            {
                size_t length = strlen(name);
                // Keeps element names of 1 to 31 characters. "Type 2 Suits.png" has 16; less 6 for
                // " Suits" and 4 for the extension, 6 remain: "Type 2".
                if (g_element_lists[type].count >= DECKS_MAX_ELEMENTS || length <= word_length + 4 ||
                    length >= word_length + 36)
                    continue;
                char element[DECKS_NAME_SIZE];
                size_t element_length = length - word_length - 4;
                memcpy(element, name, element_length);
                element[element_length] = 0;
                if (type == DECKS_ELEMENT_COURTS && m_catalogue.court_filter &&
                    !m_catalogue.court_filter(this, element))
                    continue;
                AddElement(type, element);
            }
            list.CleanupAfterGettingFilenamesInDir();
        }
        list.CloseDir();

        _DecksElementList& found = g_element_lists[type];
        // Aces and Courts already hold their built-in choice, so this can only fail for the other
        // categories.
        if (found.count == 0)
        {
            DebugError(ENG_FN, "No standard elements found for type <%s>", k_type_folders[type]);
            return false;
        }
        for (int i = 0; i < found.count; i++)
            found.entries[i].type = (EngInt8)type;
        // Sorting makes the indices independent of the order in which the folder lists its files.
        std::stable_sort(found.entries, found.entries + found.count, ElementOrder{type});
    }
    return true;
}

// ---------------------------------------------------------------------------
// Card back and side for every deck

void Cards::DecksUpdateCardBacksAndSidesForAllDecksWithCurrentDecksCardBack()
{
    // Copies the current deck's back and side pictures over those of the other decks, in both
    // colour folders. Nothing is copied unless both source pictures exist.
    int current = m_catalogue.current_deck;
    if (current < 0 || current >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Deck not set");
        return;
    }
    const char* const files[2] = {"ba.tga", "ds.tga"};
    const char* const missing[2] = {"Deck back does not exist <%s>", "Deck side does not exist <%s>"};
    // Full paths are kept here because each GenerateSetGeneratedCardsPath call below overwrites
    // m_generated_cards_path.
    char sources[2][600];
    for (int f = 0; f < 2; f++)
    {
        if (!GenerateSetGeneratedCardsPath(m_catalogue.generated_folder, m_catalogue.deck_names[current], true,
                                           m_generated_cards_flag))
        {
            DebugError(ENG_FN, "Cards::GenerateSetGeneratedCardsPath() failed");
            return;
        }
        snprintf(sources[f], sizeof(sources[f]), "%s\\%s", m_generated_cards_path, files[f]);
        if (!EngFileExists(sources[f], 0))
        {
            DebugError(ENG_FN, missing[f], sources[f]);
            return;
        }
    }
    bool four_colours = m_catalogue.four_colours;
    for (bool colours : {false, true})
    {
        // Rewrites generated_folder in place, so the calls in the inner loop lead to this colour's
        // folder.
        DecksSetUseFourColours(colours);
        for (int deck = 0; deck < m_catalogue.num_decks; deck++)
        {
            // In the pass for the active colours, this deck's targets would be the source files
            // themselves.
            if (deck == current) continue;
            if (!GenerateSetGeneratedCardsPath(m_catalogue.generated_folder, m_catalogue.deck_names[deck], true,
                                               m_generated_cards_flag))
                continue;
            for (int f = 0; f < 2; f++)
            {
                char target[600];
                snprintf(target, sizeof(target), "%s\\%s", m_generated_cards_path, files[f]);
                // Only existing pictures are replaced; a deck whose cards have not been generated
                // gets no stray files.
                if (EngFileExists(target, 0)) EngFileCopyFile(sources[f], target, 0);
            }
        }
    }
    // The colour setting has to be restored first, since the path set next is built from the
    // folder it rewrites.
    DecksSetUseFourColours(four_colours);
    GenerateSetGeneratedCardsPath(m_catalogue.generated_folder, m_catalogue.deck_names[current], true,
                                  m_generated_cards_flag);
}

// ---------------------------------------------------------------------------
// The cache folder

bool Cards::GenerateSetGeneratedCardsPath(const char* folder, const char* name, bool create, EngUInt8 flag)
{
    // Cleared first, so that after any failure GenerateGetGeneratedCardsPath answers an empty
    // string, even though the path buffer may already hold new text.
    m_generated_cards_path_set = false;
    // With 492 characters, the separator and a file name such as "\ba.tga" the path still fits the
    // 600-byte buffers used for copying backs and sides.
    if (!folder || !name || !name[0] || strlen(folder) + strlen(name) > 492 || !DecksIsSafeDeckName(name))
    {
        DebugError(ENG_FN, "Invalid Path");
        return false;
    }
    m_generated_cards_flag = flag;
    // An empty folder means the working directory, and the containment check below is then
    // skipped.
    snprintf(m_generated_cards_path, sizeof(m_generated_cards_path), "%s\\%s", folder[0] ? folder : ".", name);
    if (!EngFileDirectoryExists(m_generated_cards_path))
    {
        if (!create)
        {
            DebugError(ENG_FN, "Directory not found <%s>", m_generated_cards_path);
            return false;
        }
        if (!EngFileCreateDirectory(m_generated_cards_path, 0) || !EngFileDirectoryExists(m_generated_cards_path))
        {
            DebugError(ENG_FN, "Could create directory <%s>", m_generated_cards_path);
            return false;
        }
    }
    // The cache is written and deleted as a whole: it must lie in its folder.
    if (folder[0] && !EngFileIsInsideFolder(m_generated_cards_path, folder))
    {
        DebugError(ENG_FN, "Cache folder <%s> leads outside <%s>", m_generated_cards_path, folder);
        return false;
    }
    m_generated_cards_path_set = true;
    return true;
}

// Makes a deck current and points the cache path at its folder, creating that folder if needed.
bool Cards::DecksUpdateGeneratedPathForDeck(int deck)
{
    if (deck < 0 || deck >= m_catalogue.num_decks)
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        return false;
    }
    // Set before the path is tried, so the deck stays current even if this returns false.
    m_catalogue.current_deck = deck;
    if (!GenerateSetGeneratedCardsPath(m_catalogue.generated_folder, m_catalogue.deck_names[deck], true,
                                       m_generated_cards_flag))
    {
        DebugError(ENG_FN, "Could not set generate path");
        return false;
    }
    return true;
}

const char* Cards::GenerateGetGeneratedCardsPath()
{
    return m_generated_cards_path_set ? m_generated_cards_path : "";
}

// ---------------------------------------------------------------------------
// Handheld and tablet lists: built, never read on the desktop.

bool Cards::DecksGetMobileDecks()
{
    _DecksMobileList* lists[2] = {&m_catalogue.handheld, &m_catalogue.tablet};
    const char* const* names[2] = {k_handheld_names, k_tablet_names};
    // The two lists build their text keys differently: "DeckA" gives "Decks_DeckA", while "Bold"
    // gives "Decks_DeckBold".
    const char* const formats[2] = {"Decks_%s", "Decks_Deck%s"};
    bool all = true;
    for (int l = 0; l < 2; l++)
    {
        _DecksMobileList* list = lists[l];
        list->count = 0;
        for (int i = 0; i < DECKS_NUM_MOBILE_DECKS; i++)
        {
            const char* name = names[l][i];
            // Refused decks leave no gap, so a place in the finished list need not match the place
            // in the name table.
            if (m_catalogue.deck_filter && !m_catalogue.deck_filter(this, name)) continue;
            char token[64];
            snprintf(token, sizeof(token), formats[l], name);
            _DecksMobileDeck& deck = list->decks[list->count++];
            EngSafeStrcpy(deck.name, name, sizeof(deck.name));
            EngSafeStrcpy(deck.display, EngLanguagesGetStringOrDefault(token, name), sizeof(deck.display));
        }
        // An empty list makes the result false but does not stop the other list from being built.
        if (list->count == 0)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
            all = false;
        }
    }
    return all;
}

// Reports an error and answers "?" for any number; the handheld list is not consulted.
const char* Cards::DecksGetDeckNameHandheld(int)
{
    DebugError(ENG_FN, "Should not be called.");
    return "?";
}

const char* Cards::DecksGetDeckNameTablet(int)
{
    DebugError(ENG_FN, "Should not be called.");
    return "?";
}

// A null cards pointer gives the same "?" but without the error message.
const char* CardsDecksGetDeckNameHandheld(int n, MWinButton*, void* cards)
{
    if (!cards) return "?";
    return ((Cards*)cards)->DecksGetDeckNameHandheld(n);
}

const char* CardsDecksGetDeckNameTablet(int n, MWinButton*, void* cards)
{
    if (!cards) return "?";
    return ((Cards*)cards)->DecksGetDeckNameTablet(n);
}
