#pragma once
// The bridge from the table to the menus: it leaves a game (or a deck screen)
// for the main menu, saving the single-player game and its clock on the way,
// and turns the keyboard shortcuts of a running game into screen, camera and
// board-set changes. Game owns it and asks it for the shortcuts every tick.
#include "EngTypes.h"

class GameRegistry;
class GenClass;
class MWin;

// Windows virtual-key codes of the shortcuts.
#define GAME_MENU_KEY_SHIFT 16
#define GAME_MENU_KEY_CONTROL 17
#define GAME_MENU_KEY_ESCAPE 27
#define GAME_MENU_KEY_0 48
#define GAME_MENU_KEY_B 66
#define GAME_MENU_KEY_D 68
#define GAME_MENU_KEY_O 79
#define GAME_MENU_KEY_F1 112

#define GAME_MENU_BOARD_SET_SCREEN 99

// The deck screens put back the game mode they saved when the menu is
// reached from them (screen mode 4 the decks screen, 5 the deck editor);
// they lie above the game, so the program installs the way to them.
typedef void (*GameMenuDeckScreenExitCB)(GameRegistry* game, EngInt8 screen_mode);
void GameMenuSetDeckScreenExitHook(GameMenuDeckScreenExitCB hook);
// A network game left from the table goes to its match's screens, which lie
// above the game: back to the pre-game screen when the game is over, else
// paused. The program installs the way there.
typedef void (*GameMenuNetworkGameExitCB)(GameRegistry* game, char game_over);
void GameMenuSetNetworkGameExitHook(GameMenuNetworkGameExitCB hook);

class GameMenu
{
  public:
    explicit GameMenu(GameRegistry* game);
    ~GameMenu();
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    GameRegistry* GetGame() const { return m_game; }

    // Control + 1..9 the built-in board sets, Control + 0 the first user set,
    // Shift + D and Shift + B the deck and board editors, F1..F10 the cameras,
    // O the options, Escape the main menu; only at the table.
    void HandleAccelerators();
    void StartScreen(EngUInt32 id);
    void ReturnToMainMenu();
    // The single-player game at the table saved with its time, and the
    // menus' mode set: what every way from the table to the menus does first.
    void LeaveTableForMenus();
    void OptionsCB();
    // 0..8 the built-in sets, 9 on the player's own; 99 the board-set screen.
    void BoardsCB(EngInt8 n);
    void SetsCB();
    void CamerasCB(int n);
    void EditDeckCB();
    void EditBoardCB();

  private:
    bool AtTheBareTable() const;

    GameRegistry* m_game;
    MWin* m_mwin;
    GenClass* m_gen_class;
};
