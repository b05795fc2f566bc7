#pragma once
// The game: it owns one object of every part of the program and is the way
// from each part to the others. A getter ends the program when an object
// that must exist is missing, unless it is asked quietly.
#include "EngTexture.h"
#include "EngTypes.h"

class Account;
class Cameras;
class Cards;
class Challenges;
class CribCards;
class CribScreens;
class Cribbage;
class EngFont;
class GameMenu;
class GameMisc;
class GameTime;
class LoadCards;
class MWin;
class Mp;
class NetworkControl;
class NetworkGame;
class Program;
class Sets;
class Sounds;
class Stats;
class UserClass;
struct _UserInfo;
struct _UserOptions;

#define GAME_NAME_SIZE 8
#define GAME_MAIN_SCREEN_ID ENG_FOURCC('M', 'A', 'I', 'N')

// Screen mode, a signed byte.
#define GAME_MODE_CREATED ((EngInt8)255)
#define GAME_MODE_PLAYERS 1
#define GAME_MODE_MENUS 2
#define GAME_MODE_TABLE 3
#define GAME_MODE_DECK_PREVIEW 4
#define GAME_MODE_DECK_GENERATOR 5

// The deck shown on the table: none at first.
struct _LoadedDeckInfo
{
    EngInt32 Deck;
    EngInt32 CardBack;
    EngUInt8 Quality;
    EngUInt8 Flag;
};

struct _GameRect
{
    float x, y, w, h;
};

struct _GamePoint
{
    float x, y;
};

// The 640 x 480 design space (y down) to the table (y up): a rectangle's
// lower-left corner and size, or its centre. A null output does nothing.
void GameLayoutRectToTable(float x, float y, float w, float h, _GameRect* out);
void GameLayoutCentreToTable(float x, float y, float w, float h, _GamePoint* out);

class Game
{
  public:
    Game(Program* program, const char* name, int value);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const char* GetName() const { return m_name; }
    int GetValue() const { return m_value; }
    Program* GetProgram() const { return m_program; }

    MWin* GetMWin(char quiet = 0);
    CribScreens* GetScreens(char quiet = 0);
    UserClass* GetUser(char quiet = 0);
    _UserInfo* GetUserInfo(char quiet = 0);
    _UserOptions* GetUserOptions(char quiet = 0);
    EngFont* GetFont();
    NetworkGame* GetNetworkGame(char quiet = 0);
    Mp* GetMp(char quiet = 0);
    NetworkControl* GetNetworkControl(char quiet = 0);
    Account* GetAccount(char quiet = 0);
    // This program has no tournaments.
    void* GetTours(char quiet = 0);
    Cribbage* GetCribbage(char quiet = 0);
    Cards* GetCards(char quiet = 0);
    LoadCards* GetLoadCards(char quiet = 0);
    CribCards* GetCribCards(char quiet = 0);
    GameMenu* GetGameMenu(char quiet = 0);
    GameMisc* GetGameMisc(char quiet = 0);
    Stats* GetStats(char quiet = 0);
    Sounds* GetSounds(char quiet = 0);
    Cameras* GetCameras(char quiet = 0);
    Sets* GetSets(char quiet = 0);
    GameTime* GetGameTime(char quiet = 0);
    Challenges* GetChallenges(char quiet = 0);
    _LoadedDeckInfo* GetLoadedDeckInfo() { return &m_loaded_deck; }

    EngInt32 GetGameType();
    void SetGameType(EngInt32 type);
    bool IsGameOver();
    bool IsNetworkGame();
    EngUInt32 GetMainScreenId() const { return GAME_MAIN_SCREEN_ID; }
    EngInt8 GetScreenMode() const { return m_screen_mode; }
    void SetScreenMode(EngInt8 mode) { m_screen_mode = mode; }

  private:
    void CreateNetworkGame();

    char m_name[GAME_NAME_SIZE];
    int m_value;
    Program* m_program;
    MWin* m_mwin;
    CribScreens* m_screens;
    UserClass* m_user;
    NetworkGame* m_network_game;
    Mp* m_mp;
    GameMenu* m_game_menu;
    GameMisc* m_game_misc;
    Cards* m_cards;
    LoadCards* m_load_cards;
    Cribbage* m_cribbage;
    CribCards* m_crib_cards;
    Stats* m_stats;
    Sounds* m_sounds;
    Cameras* m_cameras;
    Sets* m_sets;
    GameTime* m_game_time;
    _LoadedDeckInfo m_loaded_deck;
    Challenges* m_challenges;
    char m_menu_picture_on;
    char m_deck_to_generate;
    double m_last_mouse_move;
    char m_wide_depth_range;
    double m_last_activity;
    float m_window_pointer[2];
    EngInt8 m_screen_mode;
    EngTexture m_menu_button_texture;
    float m_menu_button_rects[2][4];
    EngTexture m_textures[2];
    float m_pointer[2];
};
