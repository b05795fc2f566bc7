/*
 * Keeps a table of advertised games, tracks which one is shown, and supplies its pictures, web
 * addresses and actions to a screen. All functions share one state record, filled with defaults on
 * first use through State. GameAdsResetFlags decides which entries take part, and paging moves the
 * current entry among those, writing it back to a caller's variable if one is bound. The picture,
 * link and store questions are then answered for the current entry. Going online usually takes two
 * steps: an address is built into the state, and the program is asked to end with a callback that
 * opens it.
 */
#include "GameAds.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "EngDebug.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngTexture.h"
#include "EngWindow.h"
#include "EngWhichDevice.h"
#include "MWin.h"
#include "Updater.h"
#include "Various.h"

namespace
{
// The maker's other titles are not named here: every entry is a placeholder of
// the card-table collection, numbered by the entry whose pictures it shows.
#define GAME_ADS_LINE1 "Another quiet game for the card table, from the makers of this cribbage."
#define GAME_ADS_LINE2 "Clear cards on soft felt, a patient computer opponent and friendly rules."
#define GAME_ADS_LINE3 "Statistics of every game, hints when you want them, and never a hurry."
#define GAME_ADS_DOWNLOAD "For desktop computers: try it free with Instant Download."
#define GAME_ADS_COMPUTER "For desktop computers: see its home page."
#define GAME_ADS_PHONE "For iPhone: search the App Store for Brindlewood."
#define GAME_ADS_TABLET "For iPad: search the App Store for Brindlewood."
#define GAME_ADS_ANDROID "For Android phones and tablets: search Google Play for Brindlewood."
#define GAME_ADS_BLACKBERRY "For BlackBerry: search BlackBerry World for Brindlewood."
#define GAME_ADS_ALL "On computers, phones and tablets: see its home page."
// The number is turned into text for both titles, and the leading 0 leaves the entry disabled
// until GameAdsResetFlags or a test enables it.
#define GAME_ADS_ENTRY(number, edition)                                                                                \
    {                                                                                                                  \
        0, "CARD TABLE CLASSICS " #number, "Card Table Classics " #number, GAME_ADS_LINE1, GAME_ADS_LINE2,             \
            GAME_ADS_LINE3, edition                                                                                    \
    }

// Indexes count from 0 and title numbers from 1, so entry 0 is number 1. Entries 8, 19 and 27
// carry numbers 6, 16 and 23 because they show the pictures of entries 5, 15 and 22; keep this in
// step with k_picture_owner.
_GameAdEntry g_entries[GAME_ADS_NUM_ENTRIES] = {
    GAME_ADS_ENTRY(1, GAME_ADS_DOWNLOAD),    GAME_ADS_ENTRY(2, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(3, GAME_ADS_DOWNLOAD),    GAME_ADS_ENTRY(4, GAME_ADS_TABLET),
    GAME_ADS_ENTRY(5, GAME_ADS_COMPUTER),    GAME_ADS_ENTRY(6, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(7, GAME_ADS_TABLET),      GAME_ADS_ENTRY(8, GAME_ADS_ANDROID),
    GAME_ADS_ENTRY(6, GAME_ADS_COMPUTER),    GAME_ADS_ENTRY(10, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(11, GAME_ADS_DOWNLOAD),   GAME_ADS_ENTRY(12, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(13, GAME_ADS_PHONE),      GAME_ADS_ENTRY(14, GAME_ADS_TABLET),
    GAME_ADS_ENTRY(15, GAME_ADS_ANDROID),    GAME_ADS_ENTRY(16, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(17, GAME_ADS_PHONE),      GAME_ADS_ENTRY(18, GAME_ADS_TABLET),
    GAME_ADS_ENTRY(19, GAME_ADS_ANDROID),    GAME_ADS_ENTRY(16, GAME_ADS_COMPUTER),
    GAME_ADS_ENTRY(21, GAME_ADS_ALL),        GAME_ADS_ENTRY(22, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(23, GAME_ADS_DOWNLOAD),   GAME_ADS_ENTRY(24, GAME_ADS_PHONE),
    GAME_ADS_ENTRY(25, GAME_ADS_TABLET),     GAME_ADS_ENTRY(26, GAME_ADS_ANDROID),
    GAME_ADS_ENTRY(27, GAME_ADS_BLACKBERRY), GAME_ADS_ENTRY(23, GAME_ADS_COMPUTER),
    GAME_ADS_ENTRY(29, GAME_ADS_DOWNLOAD),   GAME_ADS_ENTRY(30, GAME_ADS_DOWNLOAD),
    GAME_ADS_ENTRY(31, GAME_ADS_DOWNLOAD),   GAME_ADS_ENTRY(32, GAME_ADS_COMPUTER),
};

// The sets hold entry indexes, not title numbers. Moving an entry in the table means renumbering
// these sets and the tables below.
const int k_desktop_set[] = {0, 1, 2, 5, 9, 10, 15, 21, 22, 28, 29, 30};
// One phone, one tablet and one Android entry, enabled on whatever device the program runs.
const int k_always_set[] = {12, 13, 14};
// The phone, tablet, Android and BlackBerry sets share no entry, and each agrees with the edition
// text of its entries in the table.
const int k_phone_set[] = {12, 16, 23};
const int k_tablet_set[] = {3, 6, 13, 17, 24};
const int k_android_set[] = {7, 14, 18, 25};
const int k_blackberry_set[] = {26};
const int k_all_platforms = 20;
// The desktop set with entry 11 added.
const int k_download_set[] = {0, 1, 2, 5, 9, 10, 11, 15, 21, 22, 28, 29, 30};
const int k_png_entry = 7;

// The updater's product of each entry, 0 for none.
const int k_products[GAME_ADS_NUM_ENTRIES] = {1, 9, 2, 0, 17, 3, 0,  0, 0, 6, 5, 4, 0,  0,  0,  7,
                                              0, 0, 0, 0, 0,  8, 11, 0, 0, 0, 0, 0, 13, 14, 16, 0};

// Whose pictures an entry shows (-1 none), and how many files they are: 2 a
// first and a second, 1 a first only, 0 one picture for both.
const int k_picture_owner[GAME_ADS_NUM_ENTRIES] = {0,  1,  2,  3,  -1, 5,  6,  7,  5,  9,  10, 11, 12, 13, 14, 15,
                                                   16, 17, 18, 15, 20, 21, 22, 23, 24, 25, 26, 22, 28, 29, 30, -1};
// Looked up by the entry itself and not by its owner, so an entry that borrows pictures must
// repeat the owner's number: entry 8 has 2, as entry 5 has.
const int k_picture_files[GAME_ADS_NUM_ENTRIES] = {2, 2, 2, 0, 0, 2, 0, 1, 2, 2, 2, 2, 2, 0, 2, 2,
                                                   1, 0, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 0};

// Entries 19 and 20 have no page or recommendation of their own.
bool HasOwnPage(int entry)
{
    return entry != 19 && entry != 20;
}

// The length comes from the array's type, so a set can grow or shrink without a count to update.
template <size_t N> bool InSet(const int (&set)[N], int entry)
{
    for (int member : set)
        if (member == entry) return true;
    return false;
}

// One record for the whole module, so there is one current entry and one address at a time.
struct GameAdsState
{
    // Cleared to make the next call of State fill in the default texts again.
    bool ready = false;
    EngInt32 current = 0;
    // The caller's variable, written at each move. It is not owned and must outlive the binding.
    EngInt32* bound = nullptr;
    char links_path[GAME_ADS_PATH_MAX + 1];
    char from_prog[GAME_ADS_FROM_PROG_MAX + 1];
    char player_name[GAME_ADS_NAME_MAX + 1];
    // Shared by the web page and tell-a-friend addresses: the one built last is the one opened.
    char url[GAME_ADS_URL_SIZE];
    char download[GAME_ADS_URL_SIZE];
    // A buffer for each picture, so asking for the second name leaves the first intact.
    char pic_name[2][64];
    GameAdsPicFilenameCB pic_callback = nullptr;
    // Owned here; screens just borrow them.
    EngTexture* pics[2] = {nullptr, nullptr};
    EngUInt8 quit_first = 1;
};
GameAdsState g_state;

// Sets the default texts on first use. Code that reads g_state directly either has called this
// before or needs none of those texts.
GameAdsState& State()
{
    if (!g_state.ready)
    {
        g_state.ready = true;
        EngSafeStrcpy(g_state.links_path, VariousGetWebSiteAddress(), sizeof(g_state.links_path));
        EngSafeStrcpy(g_state.from_prog, "Unknown", sizeof(g_state.from_prog));
        g_state.player_name[0] = 0;
        g_state.url[0] = 0;
    }
    return g_state;
}

// An index outside the table reads as 0, so callers can use the result as a table index without a
// check of their own.
int Current()
{
    const int n = State().current;
    return n >= 0 && n < GAME_ADS_NUM_ENTRIES ? n : 0;
}

// The one place that keeps the bound variable equal to the current entry.
void Bind(int n)
{
    State().current = n;
    if (g_state.bound) *g_state.bound = n;
}

// Walks in the given direction, 1 or -1, to the next enabled entry, wrapping at the ends. Adding
// the count keeps the remainder from going negative: with 32 entries, a step back from 0 gives 31.
// If nothing is enabled, the full round ends on the starting entry.
int Step(int direction)
{
    int n = Current();
    for (int i = 0; i < GAME_ADS_NUM_ENTRIES; i++)
    {
        n = (n + direction + GAME_ADS_NUM_ENTRIES) % GAME_ADS_NUM_ENTRIES;
        if (g_entries[n].enabled) break;
    }
    Bind(n);
    return n;
}

// Clearing the pointer makes a second call harmless and lets the getters report that there is no
// picture.
void DestroyPicture(int i)
{
    delete g_state.pics[i];
    g_state.pics[i] = nullptr;
}

// A fresh texture for each load, so that no button can keep one that was
// destroyed under it.
bool LoadPicture(int i, const char* file, int entry)
{
    // The old picture goes before the new one is tried, so a failed load leaves the slot empty and
    // not showing another game.
    DestroyPicture(i);
    EngTexture* texture = new (std::nothrow) EngTexture(i == 0 ? "GameAds - Pic 1" : "GameAds - Pic 2");
    if (!texture)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return false;
    }
    // Tested on the entry shown, while the file name tests its owner. The two agree because entry
    // 7 owns its picture and no other entry borrows it.
    const bool png = entry == k_png_entry;
    if (!texture->LoadFromFile(file, png ? 1 : 0, png ? 9 : 0))
    {
        delete texture;
        return false;
    }
    g_state.pics[i] = texture;
    return true;
}

// Ending the program from inside one of its screens would delete that screen
// under its caller: the main loop is asked to stop after this frame instead,
// and the callback runs as the program ends, after its window is gone. False
// when there is no program to end.
bool EndProgramThen(EngProgramExitCB callback)
{
    if (!eng_main_program) return false;
    eng_main_program->SetExitCB(callback);
    eng_main_program->QuitMainLoopQuietly();
    return true;
}

} // namespace

// Enables 15 entries on a desktop computer and 3 elsewhere. The current entry is not moved, so it
// may be left on a disabled one until GameAdsSetCurGameAd or a step moves it.
bool GameAdsResetFlags()
{
    State();
    for (_GameAdEntry& entry : g_entries)
        entry.enabled = 0;
    const bool desktop = EngWhichDeviceIsDesktop();
    if (desktop)
        for (int n : k_desktop_set)
            g_entries[n].enabled = 1;
    for (int n : k_always_set)
        g_entries[n].enabled = 1;
    return desktop;
}

int GameAdsGetNumEnabled()
{
    int count = 0;
    for (const _GameAdEntry& entry : g_entries)
        if (entry.enabled) count++;
    return count;
}

// Path and program name are both checked before either is copied, so a bad one leaves the earlier
// settings as they were. The path must end in a slash because page names are appended to it
// directly.
void GameAdsSetInternetLinksPath(const char* path, const char* from_prog, const char* player_name)
{
    GameAdsState& state = State();
    // Measuring one character past the limit is enough to tell that a text is too long without
    // reading all of it.
    const size_t path_length = path ? strnlen(path, GAME_ADS_PATH_MAX + 1) : 0;
    if (!path || path_length < 5 || path_length > GAME_ADS_PATH_MAX || path[path_length - 1] != '/')
    {
        DebugError(ENG_FN, "Invalid path");
        return;
    }
    const size_t prog_length = from_prog ? strnlen(from_prog, GAME_ADS_FROM_PROG_MAX + 1) : 0;
    if (!from_prog || prog_length < 5 || prog_length > GAME_ADS_FROM_PROG_MAX)
    {
        DebugError(ENG_FN, "Invalid from prog");
        return;
    }
    EngSafeStrcpy(state.links_path, path, sizeof(state.links_path));
    EngSafeStrcpy(state.from_prog, from_prog, sizeof(state.from_prog));
    // The name is optional: a missing, empty or overlong one is stored as empty and not cut short.
    const size_t name_length = player_name ? strnlen(player_name, GAME_ADS_NAME_MAX + 1) : 0;
    if (name_length > 0 && name_length <= GAME_ADS_NAME_MAX)
        EngSafeStrcpy(state.player_name, player_name, sizeof(state.player_name));
    else
        state.player_name[0] = 0;
}

void GameAdsSetPicFilenameCallback(GameAdsPicFilenameCB callback)
{
    State().pic_callback = callback;
}

// The variable supplies the starting entry and then follows the paging. As it is bound first, a
// value that is out of range or disabled is corrected in it at once. Null ends the binding.
void GameAdsRegisterIntVariable(EngInt32* variable)
{
    State().bound = variable;
    if (variable) GameAdsSetCurGameAd(*variable);
}

void GameAdsSetCurGameAd(int n)
{
    if (n < 0 || n >= GAME_ADS_NUM_ENTRIES)
    {
        DebugError(ENG_FN, "Invalid ad num %d", n);
        n = 0;
    }
    // A step back and one forward return to n if it is enabled, or else land on the next enabled
    // entry. With the desktop flags, 2 goes to 1 and back to 2, while 3 goes to 2 and then on to
    // 5. With nothing enabled, n stays.
    State().current = n;
    GameAdsPrev();
    GameAdsNext();
}

int GameAdsGetCurGameAd()
{
    return Current();
}

int GameAdsPrev()
{
    return Step(-1);
}

int GameAdsNext()
{
    return Step(1);
}

// A nonzero keep leaves an existing first picture alone, whichever entry it was loaded for, so
// pass 0 after the current entry has changed.
void GameAdsCreateGraphics(char keep)
{
    GameAdsState& state = State();
    if (keep && state.pics[0] && state.pics[0]->IsCreated()) return;
    GameAdsDestroyGraphics();
    if (!state.pic_callback)
    {
        DebugError(ENG_FN, "No pic filename callback specified");
        return;
    }
    const int entry = Current();
    const char* first = state.pic_callback(entry, 0);
    if (!first)
    {
        DebugError(ENG_FN, "No pic filename for pic %d:%d", entry, 0);
        return;
    }
    // Without the first picture the second is not tried.
    if (!LoadPicture(0, first, entry)) return;
    // A tablet shows only the first picture.
    if (EngWhichDeviceGetKind() != 0) return;
    const char* second = state.pic_callback(entry, 1);
    // A missing second name is normal here and leaves that slot empty.
    if (!second) return;
    LoadPicture(1, second, entry);
}

void GameAdsDestroyGraphics()
{
    DestroyPicture(0);
    DestroyPicture(1);
}

// The texture is replaced at each load, so ask again after GameAdsCreateGraphics instead of
// keeping the pointer. Null when nothing is loaded.
EngTexture* GameAdsGetPicTexture1()
{
    return g_state.pics[0];
}

EngTexture* GameAdsGetPicTexture2()
{
    return g_state.pics[1];
}

// Builds the name from the owner's number. Entry 8, picture 1 has owner 5 and gives Game06_2.jpg;
// entry 3 has a single picture and gives Game04.jpg for both; entry 7 gives Game08_1.png. The text
// lasts until the same picture number is asked for again.
const char* GameAdsGetPicFilenameCB(int entry, int picture)
{
    const int owner = entry >= 0 && entry < GAME_ADS_NUM_ENTRIES ? k_picture_owner[entry] : -1;
    // Without an owner the count is not looked at, so the 0 of entries 4 and 31 does not pass for
    // a single shared picture.
    const int files = owner >= 0 ? k_picture_files[entry] : -1;
    if (owner < 0 || (picture != 0 && picture != 1) || (files == 1 && picture == 1))
    {
        DebugError(ENG_FN, "Unsuppored ad/pic [%d:%d]", entry, picture);
        return nullptr;
    }
    char* name = State().pic_name[picture];
    if (files == 0)
        snprintf(name, sizeof(g_state.pic_name[0]), "Data\\IGA\\Game%02d.jpg", owner + 1);
    else
        snprintf(name, sizeof(g_state.pic_name[0]), "Data\\IGA\\Game%02d_%d.%s", owner + 1, picture + 1,
                 owner == k_png_entry ? "png" : "jpg");
    return name;
}

const _GameAdEntry* GameAdsGetEntry(int n)
{
    return n >= 0 && n < GAME_ADS_NUM_ENTRIES ? &g_entries[n] : nullptr;
}

// Entry 8 leads to w_game06.html, its owner's page. Entry 4 has no owner and uses its own number,
// w_game05.html, while entries 19 and 20 lead to w_all.html.
const char* GameAdsBuildWebPageUrl()
{
    GameAdsState& state = State();
    const int entry = Current();
    char page[16];
    if (HasOwnPage(entry))
        snprintf(page, sizeof(page), "game%02d", k_picture_owner[entry] >= 0 ? k_picture_owner[entry] + 1 : entry + 1);
    else
        EngSafeStrcpy(page, "all", sizeof(page));
    snprintf(state.url, sizeof(state.url), "%sw_%s.html", state.links_path, page);
    return state.url;
}

// The size includes the terminator. False means that the text was cut or could not be encoded; out
// then still holds a valid text, perhaps an empty one, unless it was null or had no room.
bool GameAdsPercentEncode(const char* text, char* out, int size)
{
    if (!out || size <= 0) return false;
    out[0] = 0;
    char* encoded = EngMiscUrlEncodeString(text ? text : "");
    if (!encoded) return false;
    // Whole escapes only, their digits in capitals.
    int used = 0;
    bool fits = true;
    for (const char* p = encoded; *p;)
    {
        // An escape is three characters and is copied whole or not at all. The >= below keeps a
        // place for the terminator: a size of 4 takes one escape, a size of 3 takes none.
        const int unit = *p == '%' ? 3 : 1;
        if (used + unit >= size)
        {
            fits = false;
            break;
        }
        for (int i = 0; i < unit; i++, p++)
            out[used++] = unit == 3 ? (char)toupper((unsigned char)*p) : *p;
    }
    out[used] = 0;
    // Reached on the cut path too, since the loop is left by break and not by return.
    EngFree(encoded, 1, ENG_FN);
    return fits;
}

const char* GameAdsBuildTellAFriendUrl()
{
    GameAdsState& state = State();
    const int entry = Current();
    char rec[16];
    if (HasOwnPage(entry))
        snprintf(rec, sizeof(rec), "Game%02d", k_picture_owner[entry] >= 0 ? k_picture_owner[entry] + 1 : entry + 1);
    else
        EngSafeStrcpy(rec, "All", sizeof(rec));
    // Three times the longest text, as each character may become a three-character escape. The
    // encoder therefore cannot run out of room here.
    char from[3 * GAME_ADS_FROM_PROG_MAX + 1], name[3 * GAME_ADS_NAME_MAX + 1], what[3 * sizeof(rec) + 1];
    GameAdsPercentEncode(state.from_prog, from, sizeof(from));
    GameAdsPercentEncode(rec, what, sizeof(what));
    GameAdsPercentEncode(state.player_name, name, sizeof(name));
    const int n = snprintf(state.url, sizeof(state.url),
                           "%s/cgi-bin/common/friend/ShowTellAFriend.cgi?from_prog=%s&rec=%s&&user_name=%s",
                           VariousGetWebSiteAddress(), from, what, name);
    // snprintf returns the length it wanted, so a value at or above the buffer size means the
    // address was cut.
    if (n >= (int)sizeof(state.url))
    {
        // Cut, never inside an escape.
        int length = (int)strlen(state.url);
        // Looks for a percent sign in the last two places, where its escape would be incomplete.
        // An ending of %4 is dropped, while %41 has its sign three places back and stays.
        for (int back = 1; back <= 2 && length - back >= 0; back++)
            if (state.url[length - back] == '%')
            {
                state.url[length - back] = 0;
                break;
            }
    }
    return state.url;
}

const char* GameAdsGetUrl()
{
    return State().url;
}

// Null for entries that cannot be downloaded. The entry's own number can be used because each
// entry in the download set owns its pictures: entry 0 gives game01.tar.gz.
const char* GameAdsGetDownloadLink()
{
    const int entry = Current();
    if (!InSet(k_download_set, entry)) return nullptr;
    snprintf(State().download, sizeof(g_state.download), "%s/downloads/game%02d.tar.gz", VariousGetWebSiteAddress(),
             entry + 1);
    return g_state.download;
}

// False leaves product untouched; pass null just to ask whether there is one.
bool GameAdsGetUpdaterProgramName(int* product)
{
    const int value = k_products[Current()];
    if (value == 0) return false;
    if (product) *product = value;
    return true;
}

bool GameAdsIsPhoneStoreApp()
{
    return InSet(k_phone_set, Current());
}

bool GameAdsIsTabletStoreApp()
{
    return InSet(k_tablet_set, Current());
}

// Means the phone and tablet sets alone; Android and BlackBerry entries have their own questions.
bool GameAdsIsStoreApp()
{
    return GameAdsIsPhoneStoreApp() || GameAdsIsTabletStoreApp();
}

bool GameAdsIsAndroidApp()
{
    return InSet(k_android_set, Current());
}

bool GameAdsIsBlackBerryApp()
{
    return InSet(k_blackberry_set, Current());
}

bool GameAdsIsAllPlatforms()
{
    return Current() == k_all_platforms;
}

bool GameAdsUsesCentrePicture()
{
    return GameAdsIsTabletStoreApp() || GameAdsIsAllPlatforms();
}

// Has no arguments so that it can serve as the program's exit callback, and so it opens whatever
// address was built last.
void GameAdsGoToWebPage()
{
    GameAdsState& state = State();
    VariousGoOnline(nullptr, nullptr, state.url, 0, 0, 1, (char)state.quit_first);
}

bool GameAdsGoingOnlineEndsProgram()
{
    // Full screen always ends the program first; in a window that depends on quit_first.
    return !eng_screen_windowed || State().quit_first;
}

// Falls through to opening the page at once when the program may stay or there is none to end.
void GameAdsQuitAndGoOnline()
{
    if (GameAdsGoingOnlineEndsProgram() && EndProgramThen(GameAdsGoToWebPage)) return;
    GameAdsGoToWebPage();
}

void GameAdsShowWebPage()
{
    // Built before the program is asked to end, because the callback just reads the stored
    // address.
    GameAdsBuildWebPageUrl();
    GameAdsQuitAndGoOnline();
}

void GameAdsTellAFriend()
{
    GameAdsBuildTellAFriendUrl();
    GameAdsQuitAndGoOnline();
}

// Acts as its own exit callback. The first pass sets up the address and asks the program to end;
// the pass made at exit sets it up again, finds no program to end and so reaches the download.
// Entries without an updater product do nothing.
void GameAdsInstantDownload()
{
    int product = 0;
    if (!GameAdsGetUpdaterProgramName(&product)) return;
    if (!UpdaterSetupUrl(product, 0, 0)) return;
    // Runs again as the program ends, and then downloads.
    if (EndProgramThen(GameAdsInstantDownload)) return;
    UpdaterStartDownload(GameAdsGetDownloadLink());
}

// An entry outside the four store sets has no text and is logged. Without a toolkit object nothing
// is shown.
void GameAdsScreenShowSearchAppStorePopupCB(MWin* mwin)
{
    const char* text = nullptr;
    if (GameAdsIsPhoneStoreApp())
        text = "Search the App Store on your iPhone for \"Brindlewood\" to find the app.";
    else if (GameAdsIsTabletStoreApp())
        text = "Search the App Store on your iPad for \"Brindlewood\" to find the app.";
    else if (GameAdsIsAndroidApp())
        text = "Search Google Play on your Android phone\nor tablet for \"Brindlewood\" to find the app.";
    else if (GameAdsIsBlackBerryApp())
        text = "To get the app, search in the BlackBerry World app\non your BlackBerry device for \"Brindlewood\".";
    if (!text)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
        return;
    }
    if (mwin) mwin->PopupMessage(text);
}

const char* GameAdsGetLinksPath()
{
    return State().links_path;
}

const char* GameAdsGetFromProg()
{
    return State().from_prog;
}

const char* GameAdsGetPlayerName()
{
    return State().player_name;
}

void GameAdsResetForTests()
{
    // The textures are freed first, then the cleared ready flag makes the closing State call
    // restore the default texts and empty the address.
    GameAdsDestroyGraphics();
    g_state.ready = false;
    g_state.current = 0;
    g_state.bound = nullptr;
    g_state.pic_callback = nullptr;
    g_state.quit_first = 1;
    for (_GameAdEntry& entry : g_entries)
        entry.enabled = 0;
    State();
}

// Leaves the current entry where it is, even when that entry is the one being disabled. Numbers
// outside the table are ignored.
void GameAdsEnableForTests(int entry, bool enabled)
{
    if (entry >= 0 && entry < GAME_ADS_NUM_ENTRIES) g_entries[entry].enabled = enabled ? 1 : 0;
}
