#pragma once
// The promotion of the maker's other titles: a fixed table of 32 entries with
// their enable flags, the entry shown, cycling through the enabled ones, the
// entry's pictures, the web addresses built for it and the actions that leave
// the program for a web page or a download. One state for the whole program;
// main thread only.
#include "EngTypes.h"

class EngTexture;
class MWin;

#define GAME_ADS_NUM_ENTRIES 32
#define GAME_ADS_TITLE_SIZE 64
#define GAME_ADS_DESC_SIZE 128
#define GAME_ADS_PATH_MAX 400     // characters of the links path
#define GAME_ADS_FROM_PROG_MAX 63 // characters of the program text
#define GAME_ADS_NAME_MAX 79      // characters of the player's name
#define GAME_ADS_URL_SIZE 512

// One promoted title, 641 bytes.
struct _GameAdEntry
{
    char enabled;                     // takes part in the cycling
    char title[GAME_ADS_TITLE_SIZE];  // in capitals, as shown
    char title2[GAME_ADS_TITLE_SIZE]; // in mixed case
    char desc1[GAME_ADS_DESC_SIZE];
    char desc2[GAME_ADS_DESC_SIZE];
    char desc3[GAME_ADS_DESC_SIZE];
    char desc4[GAME_ADS_DESC_SIZE];
};
static_assert(sizeof(_GameAdEntry) == 641, "promotion entry size");

// The picture file of an entry's picture 0 or 1, or null for none.
typedef const char* (*GameAdsPicFilenameCB)(int entry, int picture);

// Clears every enabled flag, enables the desktop entries on a desktop
// computer and entries 12, 13 and 14 everywhere; true on a desktop computer.
bool GameAdsResetFlags();
int GameAdsGetNumEnabled();
// The web-site folder of the promotion pages (5 to 400 characters, ending in
// "/"), the program's text for recommendation requests (5 to 63 characters)
// and the player's name (kept when 1 to 79 characters, else emptied). An
// invalid path or program text is logged and changes nothing.
void GameAdsSetInternetLinksPath(const char* path, const char* from_prog, const char* player_name);
void GameAdsSetPicFilenameCallback(GameAdsPicFilenameCB callback);
// Binds an int that follows the entry shown (null unbinds); a bound int's
// value becomes the entry shown.
void GameAdsRegisterIntVariable(EngInt32* variable);
// Shows entry n, or the first enabled one after it; n outside 0-31 is logged
// and taken as 0.
void GameAdsSetCurGameAd(int n);
int GameAdsGetCurGameAd();
// The previous or next enabled entry, cyclically; stays put when none is.
int GameAdsPrev();
int GameAdsNext();
// Loads the entry's pictures (keep: nothing when the first is already there).
void GameAdsCreateGraphics(char keep);
void GameAdsDestroyGraphics();
// The entry's pictures, or null while none is loaded.
EngTexture* GameAdsGetPicTexture1();
EngTexture* GameAdsGetPicTexture2();
// The program's picture files, under "Data/IGA/".
const char* GameAdsGetPicFilenameCB(int entry, int picture);

const _GameAdEntry* GameAdsGetEntry(int n);
// The entry's web page, built into the address buffer.
const char* GameAdsBuildWebPageUrl();
// The recommendation page of the entry for the player, built into the address
// buffer: every value percent-encoded, the whole at most 511 characters.
const char* GameAdsBuildTellAFriendUrl();
// The last address built.
const char* GameAdsGetUrl();
// The entry's download address, or null when it has none.
const char* GameAdsGetDownloadLink();
// The entry's product number for the updater; false when it has none.
bool GameAdsGetUpdaterProgramName(int* product);
bool GameAdsIsPhoneStoreApp();
bool GameAdsIsTabletStoreApp();
bool GameAdsIsStoreApp();
bool GameAdsIsAndroidApp();
bool GameAdsIsBlackBerryApp();
bool GameAdsIsAllPlatforms();
bool GameAdsUsesCentrePicture();

// Opens the address buffer's page, ending the program first.
void GameAdsGoToWebPage();
// Ends the program and opens the address buffer's page once it has ended.
void GameAdsQuitAndGoOnline();
// Whether going online from this screen ends the program first (always in
// full screen), which the player is asked before.
bool GameAdsGoingOnlineEndsProgram();
void GameAdsShowWebPage();
void GameAdsTellAFriend();
// Ends the program and then downloads the entry's installer with the
// updater's windows; entries without a product, or without a web site to ask,
// do nothing.
void GameAdsInstantDownload();
// Where a store edition is found, as a message; other editions log.
void GameAdsScreenShowSearchAppStorePopupCB(MWin* mwin);

// Percent-encodes text into out (letters, digits and "-_.~" stay); false when
// it does not fit, and then out holds what fitted of whole characters.
bool GameAdsPercentEncode(const char* text, char* out, int size);
const char* GameAdsGetLinksPath();
const char* GameAdsGetFromProg();
const char* GameAdsGetPlayerName();
// Test support: one entry on or off, and the state as the program starts.
void GameAdsEnableForTests(int entry, bool enabled);
void GameAdsResetForTests();
