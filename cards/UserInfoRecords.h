#pragma once
// The player's record: identity and every option of the game, 11,228 bytes,
// stored whole as the player file. Every module reads and writes its fields
// in place, so the layout is fixed to the byte (little-endian, checked below);
// bytes no field names are zero in a default record and nobody reads them.
// The cards and the table read it too, so it sits on their floor; the player
// file's readers and writers stay with the players (UserInfo.h).
#include <cstddef>

#include "EngTypes.h"

#define USER_FILE_VERSION 4.1f
#define USER_NAME_SIZE 20
#define USER_COUNTRY_CODE_SIZE 3
#define USER_GAME_VERSION_SIZE 10
#define USER_PICTURE_FOLDER_SIZE 512
#define USER_NUM_CAMERA_PRESETS 12
#define DECK_OPTIONS_NUM_BACK_SLOTS 16
#define DECK_OPTIONS_NUM_OWN_BACKS 12
#define DECK_OPTIONS_PATH_SIZE 512

// Deck choice: the deck in use, its card back, the handheld choices and the
// player's own card-back pictures (backs 20 to 31 use the first 12 slots).
struct _DeckOptionsNew
{
    EngInt16 Deck;
    EngInt16 CardBack;
    EngInt16 HandheldDeck;
    EngInt16 HandheldCardBack;
    EngUInt8 FourColour;
    char OwnBackPaths[DECK_OPTIONS_NUM_BACK_SLOTS][DECK_OPTIONS_PATH_SIZE];
    EngUInt8 OwnBackPicked;
    EngUInt8 Unused8202[32];
};

// One camera preset: target (y negated), eye offsets, field of view, aspect.
struct _CameraPreset
{
    float FromX;
    float FromY;
    float FromZ;
    float Side;
    float Distance;
    float Height;
    float Fov;
    float Aspect;
};

struct _LightOptions
{
    float AmbientLevel;
    EngUInt8 System; // 0 directional, 1 point light
    EngUInt8 ColourSet;
    EngUInt8 Unused6[2];
    float CustomColour[3];
    EngUInt8 PosSet;
    EngUInt8 Unused21[3];
    float Height;
};

struct _BoardSetSelection
{
    EngInt16 DesktopSet;
    EngUInt8 EditPart;
    EngUInt8 Unused3[3];
    EngInt16 MobileSets[2];
    EngUInt8 Unused10[26];
};

// The deck designer's texts: the photo editor and its folder, then the
// publishing texts (the publisher's name first).
#define DECK_GEN_PATH_SIZE 512
#define DECK_GEN_PUBLISH_TEXT_SIZE 64
#define DECK_GEN_NUM_PUBLISH_TEXTS 3
struct _DeckGenOptions
{
    char PhotoEditorPath[DECK_GEN_PATH_SIZE];
    char PhotoEditorFolder[DECK_GEN_PATH_SIZE];
    char PublishTexts[DECK_GEN_NUM_PUBLISH_TEXTS][DECK_GEN_PUBLISH_TEXT_SIZE];
    EngUInt8 Unused1216[86];
};

struct _PrintCardsOptions
{
    EngUInt8 ImagesSize;
    EngUInt8 CardShape;
    EngUInt8 BlurCards;
};

// The lobby server's address as dotted text; empty means the built-in one.
struct _MpSystemServerIP
{
    char Address[16];
};

// A network game the local player left.
struct _MpSystemPlayerQuittingGameVars
{
    EngUInt8 Flag;
    EngUInt8 GameType;
    char RoomName[16];
    EngUInt8 Mark; // 'c' for a valid record
    EngUInt8 Year;
    EngUInt8 Month;
    EngUInt8 Day;
};

// The network options are 83 bytes with the port at an even offset: packed,
// so that the record's unused tail starts right after them.
#pragma pack(push, 1)
struct _MpOptions
{
    _MpSystemServerIP LobbyServerIP;
    EngUInt16 Port;
    EngUInt8 NetGameLength;
    EngUInt8 NetMuggins;
    EngUInt8 Unused20[32];
    EngUInt8 ShowOnline;
    EngUInt8 ShowOffline;
    EngUInt8 ShowNumOnline;
    EngUInt8 ConnectionSounds; // 0 off, 1 requests, 2 all
    EngUInt8 Unused56;
    EngUInt8 ChatSounds;
    EngUInt8 PortsClose;
    EngUInt8 ChatSize;
    EngUInt8 ChatAlpha;
    _MpSystemPlayerQuittingGameVars QuittingRecord;
};
#pragma pack(pop)

struct _UserOptions
{
    _DeckOptionsNew DeckOptions;
    EngUInt8 Unused8234[2];
    _CameraPreset CameraPresets[USER_NUM_CAMERA_PRESETS];
    EngInt16 CurrentCamera;
    EngUInt8 Unused8622[66];
    _LightOptions LightOptions;
    _BoardSetSelection BoardSetSelection;
    EngUInt8 GameLength; // 0 to 121, 1 to 61
    EngUInt8 MugginsOn;
    EngUInt8 MugginsTime; // 0 quick, 1 medium, 2 long
    EngUInt8 Dtr;         // double/triple-run buttons
    EngUInt8 CompLevel;   // 0 low, 1 normal
    EngUInt8 ExperienceAsked;
    EngUInt8 ExperienceLevel;
    EngUInt8 GameSpeed;
    EngUInt8 Unused8760[8];
    EngUInt8 CardGroupStyle; // hand style: 0 spread, else fan
    EngUInt8 CardDetail;     // card-face quality
    EngUInt8 HandAlign;      // card untidiness, 0-3
    EngUInt8 PlayAlign;      // run-pile untidiness, 0-3
    EngUInt8 CardSounds;
    EngUInt8 Unused8773[3];
    float CardSoundsVol;
    EngUInt8 GameSounds;
    EngUInt8 Unused8781[3];
    float GameSoundsVol;
    float AnimSpeed;
    float CountSpeed;
    EngUInt8 ShowTime;   // the game time
    EngUInt8 TimeFormat; // 0 with seconds, 1 minutes
    EngUInt8 ShowClock;  // the wall clock
    EngUInt8 HideMenu;
    float ScoresTimeBlend;
    EngUInt8 ShowKeys;
    EngUInt8 ShowBattery;
    EngUInt8 BatteryPos;
    EngUInt8 FlashBattery;
    EngUInt8 BatteryTrans;
    EngUInt8 AlwaysLoad;
    EngUInt8 PegsType;
    EngUInt8 OrientationLock;
    char PictureFolder[USER_PICTURE_FOLDER_SIZE];
    EngInt32 GameAdsCurrentAd; // the title last shown on the promotion screen
    EngUInt8 Unused9328[36];
    EngUInt8 OptionsPage;
    EngUInt8 Unused9365[3];
    EngInt32 StatsTab;
    EngInt32 StatsChoice1;
    EngInt32 StatsChoice2;
    char StatsOpponent[USER_NAME_SIZE];
    EngUInt8 DecksFlag1;
    EngUInt8 DecksFlag2;
    EngUInt8 BoardPhotoFlag;
    EngUInt8 Unused9403[33];
    _DeckGenOptions DeckGenOptions;
    _MpOptions NetworkOptions;
    EngUInt8 Unused10821[43];
    _PrintCardsOptions PrintOptions;
    EngUInt8 Unused10867[173];
    EngUInt8 LoadMark;
    EngUInt8 Reserved11041;
    EngUInt8 Unused11042[2];
    EngUInt32 LoadCount;
    EngUInt8 Unused11048;
    EngUInt8 Reserved11049;
    EngUInt8 Unused11050[126];
};

struct _UserInfo
{
    float FileVersion;
    EngInt32 RandomNumber; // 1 to 30000; its low 16 bits are the network user id
    char Name[USER_NAME_SIZE];
    EngUInt8 Unused28[2];
    char CountryCode[USER_COUNTRY_CODE_SIZE];
    char GameVersion[USER_GAME_VERSION_SIZE]; // the version x 1000 as "%d"
    EngUInt8 Unused43;
    _UserOptions Options;
    EngInt32 Reserved11220;
    EngInt32 GameSeconds; // elapsed seconds of the current single-player game
};

static_assert(sizeof(float) == 4, "the record stores 32-bit floats");
static_assert(sizeof(_DeckOptionsNew) == 8234, "deck options size");
static_assert(offsetof(_DeckOptionsNew, FourColour) == 8, "four-colour switch");
static_assert(offsetof(_DeckOptionsNew, OwnBackPaths) == 9, "own backs");
static_assert(offsetof(_DeckOptionsNew, OwnBackPicked) == 8201, "own back flag");
static_assert(sizeof(_CameraPreset) == 32, "camera preset size");
static_assert(sizeof(_LightOptions) == 28, "light options size");
static_assert(offsetof(_LightOptions, CustomColour) == 8 && offsetof(_LightOptions, PosSet) == 20 &&
                  offsetof(_LightOptions, Height) == 24,
              "light options fields");
static_assert(sizeof(_BoardSetSelection) == 36 && offsetof(_BoardSetSelection, MobileSets) == 6, "board-set selection");
static_assert(sizeof(_DeckGenOptions) == 1302, "deck generator options size");
static_assert(sizeof(_PrintCardsOptions) == 3, "print options size");
static_assert(sizeof(_MpSystemPlayerQuittingGameVars) == 22, "quitting record size");
static_assert(sizeof(_MpOptions) == 83, "network options size");
static_assert(offsetof(_MpOptions, Port) == 16 && offsetof(_MpOptions, ShowOnline) == 52 &&
                  offsetof(_MpOptions, ChatSounds) == 57 && offsetof(_MpOptions, ChatAlpha) == 60 &&
                  offsetof(_MpOptions, QuittingRecord) == 61,
              "network options fields");

static_assert(offsetof(_UserOptions, CameraPresets) == 8236, "camera presets");
static_assert(offsetof(_UserOptions, CurrentCamera) == 8620, "current camera");
static_assert(offsetof(_UserOptions, LightOptions) == 8688, "light options");
static_assert(offsetof(_UserOptions, BoardSetSelection) == 8716, "board sets");
static_assert(offsetof(_UserOptions, GameLength) == 8752, "game length");
static_assert(offsetof(_UserOptions, GameSpeed) == 8759, "game speed");
static_assert(offsetof(_UserOptions, CardGroupStyle) == 8768, "hand style");
static_assert(offsetof(_UserOptions, PlayAlign) == 8771, "run-pile untidiness");
static_assert(offsetof(_UserOptions, CardSoundsVol) == 8776, "card sounds volume");
static_assert(offsetof(_UserOptions, GameSounds) == 8780, "game sounds");
static_assert(offsetof(_UserOptions, GameSoundsVol) == 8784, "game sounds volume");
static_assert(offsetof(_UserOptions, AnimSpeed) == 8788, "animation speed");
static_assert(offsetof(_UserOptions, CountSpeed) == 8792, "counting speed");
static_assert(offsetof(_UserOptions, ShowTime) == 8796, "show game time");
static_assert(offsetof(_UserOptions, ShowClock) == 8798, "show clock");
static_assert(offsetof(_UserOptions, ScoresTimeBlend) == 8800, "scores transparency");
static_assert(offsetof(_UserOptions, ShowKeys) == 8804, "keys");
static_assert(offsetof(_UserOptions, AlwaysLoad) == 8809, "always load");
static_assert(offsetof(_UserOptions, OrientationLock) == 8811, "orientation");
static_assert(offsetof(_UserOptions, PictureFolder) == 8812, "picture folder");
static_assert(offsetof(_UserOptions, GameAdsCurrentAd) == 9324, "promotion entry");
static_assert(offsetof(_UserOptions, OptionsPage) == 9364, "options page");
static_assert(offsetof(_UserOptions, StatsTab) == 9368, "statistics tab");
static_assert(offsetof(_UserOptions, StatsOpponent) == 9380, "statistics opponent");
static_assert(offsetof(_UserOptions, DecksFlag1) == 9400, "deck designer choices");
static_assert(offsetof(_UserOptions, BoardPhotoFlag) == 9402, "board photo");
static_assert(offsetof(_UserOptions, DeckGenOptions) == 9436, "deck generator options");
static_assert(offsetof(_UserOptions, NetworkOptions) == 10738, "network options");
static_assert(offsetof(_UserOptions, PrintOptions) == 10864, "print options");
static_assert(offsetof(_UserOptions, LoadMark) == 11040, "load mark");
static_assert(offsetof(_UserOptions, LoadCount) == 11044, "load count");
static_assert(offsetof(_UserOptions, Reserved11049) == 11049, "reserved byte");
static_assert(sizeof(_UserOptions) == 11176, "options size");

static_assert(offsetof(_UserInfo, RandomNumber) == 4, "random number");
static_assert(offsetof(_UserInfo, Name) == 8, "name");
static_assert(offsetof(_UserInfo, CountryCode) == 30, "country");
static_assert(offsetof(_UserInfo, GameVersion) == 33, "game version");
static_assert(offsetof(_UserInfo, Options) == 44, "options");
static_assert(offsetof(_UserInfo, Reserved11220) == 11220, "reserved game time");
static_assert(offsetof(_UserInfo, GameSeconds) == 11224, "game seconds");
static_assert(sizeof(_UserInfo) == 11228, "record size");

// The game clock's elapsed seconds as it reads them: a negative stored value
// (a damaged or foreign record) counts as no time played.
inline EngUInt32 UserInfoGetGameSeconds(const _UserInfo* info)
{
    return info->GameSeconds < 0 ? 0u : (EngUInt32)info->GameSeconds;
}
