#pragma once
// The current player's online account: who the player is at the account
// server, whether the account is set up and verified on this computer, its
// avatar, and one rating entry per room and game type with the player's recent
// network games. The player owns it and keeps it in two enciphered files next
// to the player file, name + ".acc" (the details) and name + ".acr" (the
// ratings). What the account needs of the floors above (closing the network
// connection on sign-out, a country's name) comes through hooks they install.
#include "EngList.h"
#include "EngTypes.h"

class EngTexture;
class GameRegistry;
class MWin;

#define ACCOUNT_DETAILS_SIZE 336
#define ACCOUNT_RATING_SIZE 6652
#define ACCOUNT_NET_GAME_SIZE 130
#define ACCOUNT_NET_GAME_PLAYER_SIZE 26
#define ACCOUNT_DETAILS_VERSION 100
#define ACCOUNT_RATINGS_VERSION 1000
#define ACCOUNT_MAX_NET_GAMES 50
#define ACCOUNT_MAX_NET_GAME_PLAYERS 4
#define ACCOUNT_USER_NAME_SIZE 20
#define ACCOUNT_PASSWORD_HASH_SIZE 49
#define ACCOUNT_SOCIAL_ID_SIZE 22
#define ACCOUNT_EMAIL_SIZE 100
#define ACCOUNT_COUNTRY_CODE_SIZE 3
#define ACCOUNT_AVATAR_EXTENSION_SIZE 5
#define ACCOUNT_ROOM_NAME_SIZE 64
#define ACCOUNT_DATE_SIZE 24
#define ACCOUNT_COUNTRY_NAME_SIZE 64
#define ACCOUNT_AVATAR_FILE_NAME_SIZE 64

enum _AccountType
{
    ACCOUNT_TYPE_NONE = 0,
    ACCOUNT_TYPE_OWN = 1, // the maker's own account: user name or e-mail and password
    ACCOUNT_TYPE_FACEBOOK = 2,
    ACCOUNT_TYPE_GOOGLE = 3,
};

// The stored details (".acc"). Texts are zero-terminated.
struct _AccountDetails
{
    EngUInt32 Version;
    char UserName[ACCOUNT_USER_NAME_SIZE];
    char PasswordHash[ACCOUNT_PASSWORD_HASH_SIZE];
    char SocialId[ACCOUNT_SOCIAL_ID_SIZE]; // "F_" or "G_" and the social site's identifier
    EngUInt8 Verified;
    EngUInt8 Setup;
    char Email[ACCOUNT_EMAIL_SIZE];
    char CountryCode[ACCOUNT_COUNTRY_CODE_SIZE];
    char AvatarExtension[ACCOUNT_AVATAR_EXTENSION_SIZE]; // without the dot; empty: no avatar
    EngInt8 AvatarBlendType;
    EngUInt8 AccountType; // _AccountType
    EngUInt8 ProgramRecorded;
};

struct _AccountNetGamePlayer
{
    char Name[ACCOUNT_USER_NAME_SIZE];
    EngInt16 Score;
    EngUInt8 Flagged;
    EngUInt8 IsLocal;
    EngUInt8 FirstUnflaggedScore;
    EngUInt8 LastUnflaggedScore;
};

struct _AccountNetGame
{
    EngInt8 PlayerCount; // 1 to 4 in a valid game
    _AccountNetGamePlayer Players[ACCOUNT_MAX_NET_GAME_PLAYERS];
    char Date[ACCOUNT_DATE_SIZE];
};

// One rating entry per room name and game type.
struct _AccountRating
{
    char RoomName[ACCOUNT_ROOM_NAME_SIZE];
    EngInt8 GameType; // negative: an invalid entry
    EngUInt32 GamesPlayed;
    EngUInt32 GamesWon;
    EngUInt32 GamesLost;
    EngUInt16 Level;
    EngInt8 NeedsRefresh; // 1: fetch the entry again from the server
    EngUInt32 GameCount;  // 0 to 50 valid games
    _AccountNetGame Games[ACCOUNT_MAX_NET_GAMES];
};

// The records' stored images, little-endian; reserved bytes are written as
// zero. A read checks what it takes (texts terminated, counts in range) and
// answers false, leaving the record unspecified, when the image is not sound.
void AccountDetailsWrite(const _AccountDetails* details, EngUInt8* bytes);
bool AccountDetailsRead(const EngUInt8* bytes, _AccountDetails* details);
void AccountRatingWrite(const _AccountRating* rating, EngUInt8* bytes);
bool AccountRatingRead(const EngUInt8* bytes, _AccountRating* rating);

// What the account reaches above its floor; any hook left empty is skipped.
struct AccountHooks
{
    // Closes the game's network connection, when it has one (the sign-out).
    void (*close_network)(GameRegistry* game);
    // The English name of a country code into name (size bytes); false when
    // the code is unknown.
    bool (*country_name)(const char* code, char* name, int size);
};
// Copies the hooks; null clears them.
void AccountSetHooks(const AccountHooks* hooks);

// The module settings the network game glue makes once, before any account.
struct _AccountGlobals
{
    EngInt32 ProgramRecordWanted;
    EngInt32 RatingsAvailable;
    EngInt32 CasualGames;
    EngInt32 NetGamesStored;
    EngInt16 RatedGameTypes;
};
void AccountStoreGlobals(const _AccountGlobals* globals);
// Null until made.
const _AccountGlobals* AccountGetGlobals();
bool Account_AreRatingsAvailable();
bool Account_AreNetGamesStored();
// A picture supplied by the platform for the avatar: there is none here; the
// blend output is left untouched.
const char* Account_GetOverrideAvatarPath(EngInt8* blend_type);
// A picture as PNG data (EngFree it) of at most 256 x 256 pixels, halved
// until it fits, with its alpha when it has one; null on failure.
EngUInt8* Account_GetPngDataFromPhoto(const char* path, EngUInt32* size);

// How the avatar's transparency is made when it is loaded.
enum _AccountAvatarBlendType
{
    ACCOUNT_BLEND_SHOW_ALL = 0,
    ACCOUNT_BLEND_HIDE_BLACK_1,
    ACCOUNT_BLEND_HIDE_BLACK_2,
    ACCOUNT_BLEND_HIDE_BLACK_3,
    ACCOUNT_BLEND_HIDE_WHITE_1,
    ACCOUNT_BLEND_HIDE_WHITE_2,
    ACCOUNT_BLEND_HIDE_WHITE_3,
    ACCOUNT_NUM_BLEND_TYPES
};
// The picture loader's alpha mode for a blend type and a file; a bad blend
// type is logged and taken as "Show All".
int Account_GetAlphaModeForBlendType(EngInt8 blend_type, const char* path);
// The frame's sizes for a picture: the black border (ex, ey) and the shaded
// band (bx, by).
void Account_GetFrameSizes(int width, int height, int* ex, int* ey, int* bx, int* by);
// Draws the frame into red, green, blue, alpha pixels (rows top to bottom)
// when the picture has an opaque left or right edge; true when it drew one.
bool Account_AddFrameToTexDataIfNeeded(int channels, unsigned char* pixels, int width, int height);
// The same on a created texture of 4 bytes per pixel; true when its pixels
// could be read.
bool Account_AddFrameToTextureIfNeeded(EngTexture* texture);
bool Account_LoadAvatarTextureToTexture(const char* path, EngInt8 blend_type, EngTexture* texture);

class Account
{
  public:
    // A fatal error when the module settings were never made, without a game,
    // or with a program name that is not plain letters and digits.
    Account(GameRegistry* game, const char* program_name);
    ~Account();
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;

    // The player's ".acc" and, after it, ".acr"; false without a readable
    // ".acc" (an ".acr" alone is not read).
    bool LoadFromUserFileIfExists(const char* player_name);
    // Rewrites both files; the details' result.
    bool SaveToUserFile(const char* player_name);
    bool LoadFromFile(const char* path);
    bool SaveToFile(const char* path);
    bool LoadRatingsFromFile(const char* path);
    bool SaveRatingsToFile(const char* path);

    bool IsSetup();
    bool HasNetworkAccount() { return IsSetup(); }
    bool IsSetupAndVerified();
    const char* GetUserNameA();
    const char* GetCountryCode() const { return m_details.CountryCode; }
    const char* GetCountryName() const { return m_country_name; }
    const char* GetProgramName() const { return m_program_name; }
    _AccountDetails* GetDetails() { return &m_details; }
    // "user.ext" in a 64-byte buffer, null without a set-up account or an avatar.
    const char* GetAvatarFilename();
    const char* GetAvatarPath();
    EngInt8 GetAvatarBlendType() const { return m_details.AvatarBlendType; }
    EngTexture* GetAvatarTexture() { return m_avatar_texture; }

    bool SetupFromNetworkAccount(EngUInt8 type, const char* user_name, const char* password_hash, const char* social_id,
                                 const char* email, const char* country, char verified);
    bool UpdateCountryCode(const char* code);
    void SetAvatarExtension(const char* extension);
    // The avatar texture follows the game's graphics.
    bool CreateGraphics(EngInt8 blend_type);
    bool RecreateGraphics(EngInt8 blend_type);
    void DestroyGraphics();
    bool FillExtraUserInfo();
    void Reset();
    void RemoveFromComputer();

    bool SetCurrentRoomAndGameType(const char* room, EngInt8 game_type);
    _AccountRating* GetRatingForRoomNameAndGameType(const char* room, EngInt8 game_type, int* index,
                                                    char log_if_missing);
    _AccountRating* GetCurrentRating(char log_if_missing);
    bool NetworkGameHasBeenFinished(const char* room, EngInt8 game_type);
    int GetNumRatings() const { return m_ratings ? m_ratings->GetNumEntries() : 0; }
    _AccountRating* GetRating(int index);

    // Requests to the account server, made by the online floor (Account.h)
    // and defined there; nothing on this floor calls them.
    bool GetUserInfoFromServer();
    bool ReSendActivationEmail(MWin* mwin, char show_popups);
    // 1 recorded or not needed, 0 refused or not possible, -1 no answer.
    EngInt8 AddGameToNetUsersDbIfNeeded();
    bool UpdateCurrentRatingFromServer();
    bool UpdateCurrentNetGamesFromServer(_AccountRating* entry);

    // The account's level flag, which a network game's details carry.
    EngUInt8 GetLevelFlag() const { return m_level_flag; }
    void SetLevelFlag(EngUInt8 flag) { m_level_flag = flag; }

  private:
    GameRegistry* m_game;
    EngUInt8 m_level_flag = 0;
    char* m_program_name;
    _AccountDetails m_details;
    char m_country_name[ACCOUNT_COUNTRY_NAME_SIZE];
    EngTexture* m_avatar_texture;
    char m_avatar_file_name[ACCOUNT_AVATAR_FILE_NAME_SIZE];
    int m_current_rating;
    EngIndexedList* m_ratings;
};

// The net program name the session sends in its details.
#define ACCOUNT_NET_PROGRAM_NAME "Cribbage"
