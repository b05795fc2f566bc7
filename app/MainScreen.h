#pragma once
// The main menu ("MAIN") and the new-game dialog built over it ("GAME").
// The menu turns the table into a running game: a new game with the rules the
// player chose, the continue path and the network start.
#include "EngBrowser.h"
#include "EngPicture.h"
#include "EngTypes.h"
#include "ScreenLayouts.h"

struct _Gen;
struct _UserOptions;

enum MainMember
{
    MAIN_TITLEPIC,
    MAIN_WELCOME,
    MAIN_CONNECT,
    MAIN_RANKINGS,
    MAIN_PLAYERCHANGE,
    MAIN_CRIBHANDPIC,
    MAIN_NEWGAME,
    MAIN_CONTINUEGAME,
    MAIN_MPGAME,
    MAIN_OPTIONS,
    MAIN_STATS,
    MAIN_HELP,
    MAIN_ABOUT,
    MAIN_OTHERGAMES,
    MAIN_EXIT,
    MAIN_MPDIRECT,
    MAIN_CHALLENGES,
    MAIN_AWARDS,
    MAIN_DEBUG,
    MAIN_UPDATE,
    MAIN_VERSION,
    MAIN_NUM_MEMBERS
};

enum GameMember
{
    GAME_NEWGAMETEXT,
    GAME_START,
    GAME_GAMELENGTHTEXT,
    GAME_GAMELENGTH,
    GAME_MUGGINSON,
    GAME_MUGGINSONTEXT,
    GAME_MUGGINSHELP,
    GAME_COMPLEVEL,
    GAME_COMPLEVELTEXT,
    GAME_COMPLEVELHELP,
    GAME_BACK,
    GAME_INFOTEXT,
    GAME_NUM_MEMBERS
};

// The pointers a generated screen fills, made before the builder that
// fills them.
class MainCollectionController : private ScreenPointers<MAIN_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit MainCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
};

class MainCC : public MainCollectionController
{
  public:
    explicit MainCC(MWinScreens* screens);
    ~MainCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    bool CreateGraphics();
    void DestroyGraphics();

    void AfterPlayerTypePopupCB(char result);
    void AfterHelpPopupCB(char result);
    // The network game button: without a set-up account the player is asked
    // to connect one first; OK leads to the account screens.
    void NetworkGameCB();
    void AfterConnectPopupCB(char result);
    // The profile and rankings of a set-up account, each with a fresh session;
    // without one the account screens for the player.
    void ConnectCB();
    void RankingsCB();
    void AccountScreenCB(EngUInt32 screen);
    void StartNewGame(EngUInt32 seed);
    void StartNewNetworkGame();
    MWinButton* GetPressedButton() const { return m_pressed; }
    EngInt8 GetHelpPageChoice() const { return m_help_page; }
    EngBrowser* GetBrowser() { return &m_browser; }
    // Set when the options screen goes back to the menu; the menu's start clears it.
    void SetReturning(char returning) { m_returning = returning; }
    char IsReturning() const { return m_returning; }

    // The speeds and count aids of a player type (0 beginner, 1 intermediate,
    // 2 expert); other types change nothing.
    static void PresetForPlayerType(_UserOptions* options, int type);
    // The message after the player-type answer; false when it does not fit.
    static bool FormatPlayerTypeMessage(const _UserOptions* options, int type, char* buffer, int size);
    // The game's rules for a new game: seed 0 an ordinary game with the
    // player's options, any other seed a challenge game.
    static void CopyRulesIntoGen(_Gen* gen, const _UserOptions* options, EngUInt32 seed);
    // The encyclopedia's address (CRIBBAGE_ENCYCLOPEDIA_SITE, default the
    // English encyclopedia) of a help page (1 the article, 2 the rules).
    static bool GetHelpPageUrl(int choice, char* buffer, int size);

  private:
    bool DispatchButton(MWinButton* button);
    void NewGameCB();
    void ContinueGameCB();
    void OptionsCB();
    void StatsCB();
    void HelpCB();
    void AboutCB();
    void OtherGamesCB();
    void ExitCB();
    void PlayerChangeCB();
    void GotoScreen(EngUInt32 id);
    bool StartGame(char resume, EngUInt32 seed);
    bool SetupGame(char resume, EngUInt32 seed);
    void AskPlayerType();
    // Tells a player who took the name of its online account of the rename.
    void TellOfRename();

    EngPicture m_title_picture; // the fanned hand under the welcome
    EngInt8 m_help_page = 0;
    char m_returning = 0;
    MWinButton* m_pressed = nullptr;
    EngBrowser m_browser; // shows the help pages when the browser program is there
};

class GameCollectionController : private ScreenPointers<GAME_NUM_MEMBERS>, public ScreenLayoutController
{
  public:
    explicit GameCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
};

class GameCC : public GameCollectionController
{
  public:
    explicit GameCC(MWinScreens* screens) : GameCollectionController(screens) {}

    void StartingCB(void* parameter) override;
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void UpdateInfoText();
    void NewGameCB();
    void BackCB();
    void MugginsHelpCB();
    void CompLevelHelpCB();
    // The note under the choices for a computer level and muggins.
    static const char* InfoTextFor(int comp_level, int muggins);

  private:
    void Close();
};
