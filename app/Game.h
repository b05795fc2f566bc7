#pragma once
// The game: it owns one object of every part of the program and is the way
// from each part to the others. A getter ends the program when an object
// that must exist is missing, unless it is asked quietly.
#include "EngPicture.h"
#include "EngTexture.h"
#include "EngTypes.h"
#include "GameLayoutValues.h"
#include "OnlineRegistry.h"

class Account;
class Cameras;
class GenClass;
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
struct _Gen;
struct _GameLayoutValues;
struct _GameVars;
struct _UserInfo;
struct _UserOptions;
class MWinScreens;

#define GAME_NAME_SIZE 8
#define GAME_ABOUT_SCREEN_ID ENG_FOURCC('A', 'B', 'O', 'T')
#define GAME_ADS_SCREEN_ID ENG_FOURCC('G', 'A', 'D', 'S')

// The program rests once the player has left it alone this long.
#define GAME_IDLE_AFTER_SECONDS 1.5

// The 640 x 480 design space (y down) to the table (y up): a rectangle's
// lower-left corner and size, or its centre. A null output does nothing.
void GameLayoutRectToTable(float x, float y, float w, float h, _GameRect* out);
void GameLayoutCentreToTable(float x, float y, float w, float h, _GamePoint* out);

// Test support: each object Game makes or deletes, and each step of its
// shut-down, is reported here by name ("+MWin", "-MWin", ...), as is each
// progress text of a player's graphics.
typedef void (*GameOrderRecorder)(const char* step);
void GameSetOrderRecorderForTests(GameOrderRecorder recorder);
void GameReportStep(const char* step);
// Test support: what the windowed/full-screen switch does (default: the main
// window's toggle).
void GameSetFullscreenToggleForTests(void (*toggle)());
// Test support: a player-graphics stage made to fail (-1 none).
void GameFailUserGraphicsStageForTests(int stage);
// Gives the players' module the display settings, the hand-over of a loaded
// player and the game's player object; the game does it when it is made.
void GameInstallUserHooks();

class Game : public OnlineRegistry
{
  public:
    Game(Program* program, const char* name, int value);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    const char* GetName() const override { return m_name; }
    int GetValue() const { return m_value; }
    Program* GetProgram() const { return m_program; }

    MWin* GetMWin(char quiet = 0) override;
    CribScreens* GetScreens(char quiet = 0);
    UserClass* GetUser(char quiet = 0) override;
    _UserInfo* GetUserInfo(char quiet = 0) override;
    bool IsUserLoaded() override;
    const char* GetProgramTitle() override;
    _UserOptions* GetUserOptions(char quiet = 0) override;
    EngFont* GetFont() override;
    NetworkGame* GetNetworkGame(char quiet = 0);
    Mp* GetMp(char quiet = 0) override;
    // The network game gives its session here while it has one.
    void SetMp(Mp* mp) { m_mp = mp; }
    // The network game's session is about to go (1) or was made (0).
    void NetworkGameChangedCB(char ended);
    static void NetworkGameChangedCB_Static(char ended, void* context);
    // A network cribbage game is running.
    bool IsNetworkGameRunning();
    static char IsNetworkGameRunning_Static(void* context);
    bool ShouldPunishIfQuits();
    static char ShouldPunishIfQuits_Static(void* context);
    NetworkControl* GetNetworkControl(char quiet = 0) override;
    Account* GetAccount(char quiet = 0);
    // This program has no tournaments.
    // Null (logged as not implemented) unless a tournaments object was given.
    Tours* GetTours(char quiet = 0) override;
    // Gives the game a tournaments object it does not own (tests).
    void SetToursForTests(Tours* tours) { m_tours = tours; }
    Cribbage* GetCribbage(char quiet = 0) override;
    Cards* GetCards(char quiet = 0) override;
    LoadCards* GetLoadCards(char quiet = 0) override;
    CribCards* GetCribCards(char quiet = 0);
    GameMenu* GetGameMenu(char quiet = 0);
    GameMisc* GetGameMisc(char quiet = 0) override;
    Stats* GetStats(char quiet = 0) override;
    Sounds* GetSounds(char quiet = 0) override;
    Cameras* GetCameras(char quiet = 0) override;
    Sets* GetSets(char quiet = 0) override;
    GameTime* GetGameTime(char quiet = 0) override;
    Challenges* GetChallenges(char quiet = 0);
    // The game record kept by the cribbage object, its live record and the
    // game variables inside it; null while there is none.
    GenClass* GetGenClass() override;
    _Gen* GetGen() override;
    _GameVars* GetGameVars() override;
    // The table's layout values; rebuilt by UpdatePlatformVars.
    _GameLayoutValues* GetLayoutValues() override { return m_layout_values; }
    void UpdatePlatformVars() override;
    // The table and the toolkit follow the layout values.
    void RelayoutTable();
    // The skin's sizes, the toolkit's activation flags and the popups' style.
    void ApplyMWinSettings();
    _LoadedDeckInfo* GetLoadedDeckInfo() override { return &m_loaded_deck; }

    EngInt32 GetGameType();
    void SetGameType(EngInt32 type) override;
    bool IsGameOver() override;
    bool IsNetworkGame() override;
    EngUInt32 GetMainScreenId() const { return GAME_MAIN_SCREEN_ID; }
    EngInt8 GetScreenMode() const override { return m_screen_mode; }
    void SetScreenMode(EngInt8 mode) override { m_screen_mode = mode; }

    // The hooks the program forwards.
    char PreDeviceInitCB();
    char PostDeviceInitCB();
    char CreateGraphics();
    void DestroyGraphics();
    bool Tick();
    void Render();
    char InputEvent(int kind, int a, int b);
    void LayoutChanged(int layout, char force);
    void ComputerSleepingCB(char sleeping);
    // Before the computer sleeps: the single-player game at the table, then the player.
    void SaveForSleep();
    void MinimisedCB(char minimised);
    void DeviceCreatedCB();
    void PrepareForShutdown();
    void UnloadSounds();

    // A chat panel of the network session has the keyboard.
    bool IsChatActive();
    // The table is on top and takes the keys: at the table, with no screen,
    // popup or chat over it.
    bool TableHasKeys();
    // The lobby is asleep: nothing is drawn and input is dropped.
    bool IsNetworkAsleep();

    // Back from the table or a menu screen to the main menu.
    void ReturnToMainMenu() override;
    void StartNewNetworkGame() override;
    // The Done buttons of the menu screens: back one screen, or to the table.
    void DoneWithScreen() override;
    void ReloadBoardSet() override;
    EngUInt8* GetBoardTextureQuality() override;
    // Forgets an Escape press that a screen has already acted on.
    void ClearPendingEscape();

    // The player.
    void SaveUser(char log_when_not_loaded) override;
    // Called by the player object once a player is loaded.
    void AfterUserLoaded(char flag, char unload_sounds);
    void UserIsBeingUnloaded();
    void SetupCardSounds();
    bool LoadUserGraphics();
    char CreateUserGraphicsPart(int stage);

    // The table.
    void MarkActivity() override;
    bool IsNetworkLive();
    void RenderScene(char board_only) override;
    // A rectangle of the layout space (x, y, w, h) in the menu button's look.
    void DrawMenuButton(const float* rect, float alpha, char highlighted) override;
    void SetBackgroundColour(char table_only) override;
    void ApplySceneSettings() override;
    void ApplyLightsAndBackground() override;
    void SetDepthRange(EngInt8 wide);
    char GetWideDepthRange() const { return m_wide_depth_range; }
    void ReapplyScene();
    void MouseMove(float x, float y);
    char MouseButton(int a, int b);
    char KeyDown(int key);
    const float* GetLayoutPointer() const { return m_pointer; }
    const float* GetWindowPointer() const { return m_window_pointer; }
    double GetLastMouseMove() const { return m_last_mouse_move; }
    const float* GetMenuButtonRect(int state) const { return m_menu_button_rects[state & 1]; }
    EngTexture* GetMenuButtonTexture() { return &m_menu_button_texture; }
    EngPicture* GetMenuPicture() { return &m_menu_picture; }
    char IsMenuPictureOn() const { return m_menu_picture_on; }
    // The answer to the Escape question on the main menu.
    void ExitQuestionAnswered(char result, char full_screen);
    // Volume steps still to apply after a player load.
    int GetPendingVolumeSteps() const { return m_volume_steps_left; }

  private:
    void CreateNetworkGame();
    MWinScreens* ScreensIfAny();
    bool ScreensAreOn();
    EngUInt32 CurrentScreenId();
    void TickVolumeSteps();
    static EngUInt32 KeyTakerCB(void* user);
    bool TickPass();
    static void AnimEndedCB(int slot, char on, char ended, void* user);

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
    Tours* m_tours = nullptr;
    _LoadedDeckInfo m_loaded_deck;
    Challenges* m_challenges;
    // The animated picture behind the menus.
    EngPicture m_menu_picture;
    char m_menu_picture_on;
    char m_deck_to_generate;
    double m_last_mouse_move;
    char m_wide_depth_range;
    // The screen size the table was last laid out for.
    int m_table_layout_size[2];
    float m_window_pointer[2];
    EngInt8 m_screen_mode;
    EngTexture m_menu_button_texture;
    float m_menu_button_rects[2][4];
    EngTexture m_textures[2];
    float m_pointer[2];
    // The card-sound volume steps after a player load: how many are left and
    // when the next is due on the engine clock.
    int m_volume_steps_left;
    double m_next_volume_step;
    _GameLayoutValues* m_layout_values;
};

// The registry that the toolkit and the game objects hand back is the one
// Game the program made.
inline Game* GameOf(GameRegistry* registry)
{
    return static_cast<Game*>(registry);
}
