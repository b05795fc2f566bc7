/*
 * Builds, hands out and takes down the objects that make up the running game. The constructor
 * makes them one by one in an order that later ones may rely on, installing the hooks through
 * which the menu, lobby, sound and network modules reach back into the game. The destructor ends
 * the network session first and then deletes the objects in an order of its own. In between, the
 * getters give each part its way to the others, and the static functions turn a registry pointer
 * back into a Game to reach its screens. The session pointer m_mp is borrowed from the network
 * game, which reports through NetworkGameChangedCB when it changes.
 */
#include "Game.h"

#include <cstring>
#include <new>

#include "Account.h"
#include "Battery.h"
#include "Cameras.h"
#include "Cards.h"
#include "Challenges.h"
#include "CribScreens.h"
#include "CribCards.h"
#include "Cribbage.h"
#include "EngDebug.h"
#include "EngWindow.h"
#include "EngMemory.h"
#include "GameLayout.h"
#include "CribMpFinished.h"
#include "CribMpGame.h"
#include "GameMenu.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "GenClass.h"
#include "LoadCards.h"
#include "MWin.h"
#include "MainConstants.h"
#include "Mp.h"
#include "MpSounds.h"
#include "MpSystemGetIp.h"
#include "NetworkGame.h"
#include "Program.h"
#include "Resolution.h"
#include "Sets.h"
#include "Sounds.h"
#include "Stats.h"
#include "UserClass.h"

namespace
{
// Table units per design unit; the offsets below are added after scaling, so they are in table
// units.
const float layout_scale_x = 0.0966f;
const float layout_scale_y = 0.129f;
const float layout_offset_x = -31.0f;
const float layout_offset_y = -26.15f;
} // namespace

// Design y grows downwards and table y upwards, so the lower edge y + h becomes the table's y. The
// whole design area (0, 0, 640, 480) gives x -31, y -26.15, w 61.824 and h 61.92.
void GameLayoutRectToTable(float x, float y, float w, float h, _GameRect* out)
{
    if (!out) return;
    out->x = x * layout_scale_x + layout_offset_x;
    out->y = (480.0f - y - h) * layout_scale_y + layout_offset_y;
    out->w = w * layout_scale_x;
    out->h = h * layout_scale_y;
}

// Same mapping as GameLayoutRectToTable, taken at the middle of the rectangle. For the whole
// design area the centre (320, 240) becomes about (-0.088, 4.81).
void GameLayoutCentreToTable(float x, float y, float w, float h, _GamePoint* out)
{
    if (!out) return;
    out->x = (x + w * 0.5f) * layout_scale_x + layout_offset_x;
    out->y = (480.0f - y - h * 0.5f) * layout_scale_y + layout_offset_y;
}

namespace
{
// Null outside tests, which turns each report into a single check.
GameOrderRecorder g_order_recorder = nullptr;

// Short name for GameReportStep, used by the two templates and the destructor.
void Note(const char* step)
{
    GameReportStep(step);
}

// Makes one owned object; a failed allocation leaves the pointer null.
template <typename T, typename... Args> T* Make(const char* step, Args... args)
{
    // The step is reported after the constructor returns, so anything reported from inside it
    // comes earlier. The caller's member stays null during that time as well.
    T* object = new (std::nothrow) T(args...);
    if (object) Note(step);
    return object;
}

// Takes the pointer by reference to clear it, which happens after the destructor has run: a getter
// asked during the deletion still returns the object. Null is skipped without a report, so the
// reports list real deletions.
template <typename T> void Delete(T*& object, const char* step)
{
    if (!object) return;
    delete object;
    object = nullptr;
    Note(step);
}
} // namespace

void GameSetOrderRecorderForTests(GameOrderRecorder recorder)
{
    g_order_recorder = recorder;
}

// Visible outside this file so that other modules can add their steps to the same record.
void GameReportStep(const char* step)
{
    if (g_order_recorder) g_order_recorder(step);
}

// All the pointers start null because the constructors called below are handed this object and may
// ask its getters for parts that are not made yet; such a part reads as null, not as rubbish.
Game::Game(Program* program, const char* name, int value)
    : m_value(value), m_program(program), m_mwin(nullptr), m_screens(nullptr), m_user(nullptr), m_network_game(nullptr),
      m_mp(nullptr), m_game_menu(nullptr), m_game_misc(nullptr), m_cards(nullptr), m_load_cards(nullptr),
      m_cribbage(nullptr), m_crib_cards(nullptr), m_stats(nullptr), m_sounds(nullptr), m_cameras(nullptr),
      m_sets(nullptr), m_game_time(nullptr), m_challenges(nullptr), m_menu_button_texture(), m_volume_steps_left(0),
      m_next_volume_step(0.0), m_layout_values(nullptr)
{
    m_loaded_deck = {-1, -1, 255, 0};
    DebugAssert(program != nullptr, ENG_FN, "No program");
    // The name field has room for seven characters and the terminator.
    EngSafeStrcpy(m_name, name ? name : "Game", sizeof(m_name));
    // The Normal places until the templates are read with the device.
    m_layout_values = new (std::nothrow) _GameLayoutValues;
    GameLayoutSetNormalValues(m_layout_values);

    // Each object may look for the ones made before it through the getters.
    m_mwin = Make<MWin>("+MWin", this);
    // Lets the toolkit ask the game about its keys; the callback gets this object back as its user
    // pointer.
    if (m_mwin) m_mwin->SetKeyTakerCB(KeyTakerCB, this);
    m_cameras = Make<Cameras>("+Cameras", this);
    m_sets = Make<Sets>("+Sets", this);
    // Takes the toolkit object directly, so MWin has to be made before the screens.
    m_screens = Make<CribScreens>("+CribScreens", this, m_mwin);
    m_user = Make<UserClass>("+UserClass", this, "Cribbage", 1, 2);
    GameInstallUserHooks();
    // Runs before the cribbage object exists, which is why the network callbacks below test
    // m_cribbage.
    CreateNetworkGame();
    m_cards = Make<Cards>("+Cards", this);
    m_load_cards = Make<LoadCards>("+LoadCards", this);
    // Installed before Sounds is made, so that its constructor already finds the maker.
    SoundsSetNetworkMaker(MpSoundsMake);
    // The cribbage game switches the address discovery's notes on as it starts.
    CribMpSetAddressNotesHook(MpSystemGetIpSetVerbose);
    m_sounds = Make<Sounds>("+Sounds", this);
    m_cribbage = Make<Cribbage>("+Cribbage", this);
    m_crib_cards = Make<CribCards>("+CribCards", this);
    m_game_menu = Make<GameMenu>("+GameMenu", this);
    // Likewise in place before GameMisc is constructed.
    GameMiscSetBatteryHooks(BatteryUpdateStatus, BatteryRender);
    m_game_misc = Make<GameMisc>("+GameMisc", this);
    m_stats = Make<Stats>("+Stats", this);
    m_game_time = Make<GameTime>("+GameTime", this);
    m_challenges = Make<Challenges>("+Challenges", this);

    m_menu_picture_on = 0;
    m_deck_to_generate = 0;
    m_last_mouse_move = 0.0;
    m_wide_depth_range = 0;
    // Records the present screen size as the one the table is laid out for.
    m_table_layout_size[0] = eng_screen_width;
    m_table_layout_size[1] = eng_screen_height;
    m_window_pointer[0] = m_window_pointer[1] = 0.0f;
    m_pointer[0] = m_pointer[1] = 0.0f;
    for (int state = 0; state < 2; state++)
    {
        m_menu_button_rects[state][0] = 0.01f;
        m_menu_button_rects[state][1] = 0.01f;
        m_menu_button_rects[state][2] = 0.99f;
        m_menu_button_rects[state][3] = 0.99f;
    }
    // Set last, so this mode tells that construction has gone through.
    m_screen_mode = GAME_MODE_CREATED;
}

// The order differs from that of construction and matters: a destructor can reach the parts
// deleted after its own, while those deleted before it read as null through the getters.
Game::~Game()
{
    m_mp = nullptr;
    // The session goes first, while everything it reaches still exists.
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->Exit();
    // The lists are emptied while the player, screens and cards are still there.
    if (m_challenges) m_challenges->FreeLists();
    Delete(m_challenges, "-Challenges");
    Delete(m_user, "-UserClass");
    // The screens were given the toolkit object, so they go before it.
    Delete(m_screens, "-CribScreens");
    Delete(m_mwin, "-MWin");
    Delete(m_cards, "-Cards");
    Delete(m_load_cards, "-LoadCards");
    Delete(m_cribbage, "-Cribbage");
    Delete(m_crib_cards, "-CribCards");
    Delete(m_game_misc, "-GameMisc");
    Delete(m_game_menu, "-GameMenu");
    Delete(m_stats, "-Stats");
    Delete(m_sounds, "-Sounds");
    Delete(m_cameras, "-Cameras");
    Delete(m_sets, "-Sets");
    Delete(m_game_time, "-GameTime");
    // Deleted after the parts it calls back into. By now m_cribbage is null, so its questions
    // about a running game or a penalty are answered with no instead of reaching a deleted object.
    Delete(m_network_game, "-NetworkGame");
    m_menu_button_texture.Destroy();
    for (EngTexture& texture : m_textures)
        texture.Destroy();
    m_menu_picture.Destroy();
    // One report stands for the menu button, the two table textures and the menu picture together.
    Note("-Textures");
    delete m_layout_values;
    m_layout_values = nullptr;
}

// The lobby control's ways to the screens above its floor.
static void RefreshOptionsPage(GameRegistry* registry)
{
    // Each link from registry to page may be missing, and the getter is asked quietly, so a call
    // without screens does nothing instead of ending the program.
    CribScreens* screens = registry ? static_cast<Game*>(registry)->GetScreens(1) : nullptr;
    OptionsCC* options = screens ? screens->GetOptionsCC() : nullptr;
    if (options) options->TypeCB(nullptr);
}

static void UpdateMpOptionsButtons(GameRegistry* registry, int flag)
{
    CribScreens* screens = registry ? static_cast<Game*>(registry)->GetScreens(1) : nullptr;
    MpScreens* mp_screens = screens ? screens->GetMpScreens() : nullptr;
    MpOptionsCC* page = mp_screens ? mp_screens->GetMpOptionsCC() : nullptr;
    if (page) page->UpdateButtons(flag);
}

// The network game's ways to the screens and the display settings.
static PreMpGameCC* PreGameScreen(GameRegistry* registry)
{
    // Shared lookup for the network hooks below; null means that there is no registry, no screens
    // object or no such screen, and the hooks then do nothing.
    CribScreens* screens = registry ? static_cast<Game*>(registry)->GetScreens(1) : nullptr;
    return screens ? screens->GetPreMpGameCC() : nullptr;
}

static void NetworkReturnToMainMenu(GameRegistry* registry)
{
    if (registry) static_cast<Game*>(registry)->ReturnToMainMenu();
}

static void NetworkVersionCheckDue(GameRegistry*)
{
    // No due flag is kept: a cleared date makes the next start check.
    _ResolutionSettings* settings = ResolutionGetSettings();
    settings->CheckYear = 0;
    settings->CheckMonth = 0;
    settings->CheckDay = 0;
    ResolutionSaveSettings();
}

// False covers both a missing screen and a set-up that the screen turned down.
static bool NetworkSetupPreMpGame(GameRegistry* registry, MpPreGameControl* session)
{
    PreMpGameCC* screen = PreGameScreen(registry);
    return screen && screen->SetupCallbacks(session);
}

static void NetworkLeavePreMpGame(GameRegistry* registry)
{
    if (PreMpGameCC* screen = PreGameScreen(registry)) screen->LeaveMatch();
}

static void NetworkSetLocalPlayerSuspended(GameRegistry* registry, char suspended)
{
    if (PreMpGameCC* screen = PreGameScreen(registry)) screen->SetLocalPlayerSuspended(suspended);
}

// A network game left from the table goes back to its match; a finished one
// is the match's to tally and report.
static void NetworkGameExit(GameRegistry* registry, char game_over)
{
    // A nonzero game_over goes back to the pre-game screen; zero pauses the game, so the match can
    // take it up again.
    PreMpGameCC* screen = PreGameScreen(registry);
    if (!screen) return;
    if (game_over)
        screen->ReturnToPreGameScreen();
    else
        screen->PauseGame();
}

static void NetworkGameFinished(GameRegistry* registry, char winner, const EngInt16 scores[2])
{
    if (PreMpGameCC* screen = PreGameScreen(registry)) screen->GameFinished(winner, scores);
}

// The change of screen is asked for first and the opponent picked afterwards, on the screen object
// itself.
static void ShowOpponentStats(GameRegistry* registry, EngUInt16 id, const char* name)
{
    CribScreens* screens = registry ? static_cast<Game*>(registry)->GetScreens(1) : nullptr;
    if (!screens) return;
    screens->GotoScreen(CRIB_SCREEN_STATS, nullptr);
    if (StatsCC* stats = screens->GetStatsCC()) stats->SelectOpponent(id, name);
}

// All hooks are installed before the NetworkGame is constructed, so its constructor can already
// use them. They are plain functions and captureless lambdas that find the game through the
// registry argument, not through a stored pointer.
void Game::CreateNetworkGame()
{
    GameMenuSetNetworkGameExitHook(NetworkGameExit);
    CribbageSetMpGameFinishedHook(NetworkGameFinished);
    PreMpGameSetShowStatsHook(ShowOpponentStats);
    const NetworkControlHooks hooks = {RefreshOptionsPage, UpdateMpOptionsButtons, MainGetGameName, MainGetGameVersion,
                                       PlatformGetOwnLetter};
    NetworkControlSetHooks(&hooks);
    const NetworkGameHooks network_hooks = {NetworkReturnToMainMenu, NetworkVersionCheckDue, NetworkSetupPreMpGame,
                                            NetworkLeavePreMpGame, NetworkSetLocalPlayerSuspended};
    NetworkGameSetHooks(&network_hooks);
    // Asked quietly: a caller gets null while the network game is still being constructed or after
    // it is gone.
    NetworkGameSetGetter([](GameRegistry* registry)
                         { return registry ? GameOf(registry)->GetNetworkGame(1) : nullptr; });
    CribbageSetChatActiveProbe([](GameRegistry* registry) { return registry && GameOf(registry)->IsChatActive(); });
    // The account module's settings come first: no account may be made before.
    Account_SetupGlobals(1, 1, 0, 1, 2);
    m_mp = nullptr;
    // Entries are taken by position, so adding or moving one means changing MP_SESSION_FLAGS and
    // the receiver's reading of them together.
    const char flags[MP_SESSION_FLAGS] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    // Make deduces parameter types from what it is given, so the casts fix the types of the
    // literals and null callbacks. Each callback is followed by this object as its context, which
    // the _Static functions cast back.
    m_network_game = Make<NetworkGame>(
        "+NetworkGame", (GameRegistry*)this, (char)0, MP_LOGIN_PROGRAM_NAME, MP_LOGIN_PROGRAM_VERSION, (EngInt16)2,
        (EngInt16)2, (char)0, flags, (char)0, (EngInt16)0, (NetworkGameFillExtraTextCB) nullptr, (void*)nullptr,
        (NetworkControlDrawCB) nullptr, (void*)nullptr, NetworkGameChangedCB_Static, (void*)this,
        IsNetworkGameRunning_Static, (void*)this, ShouldPunishIfQuits_Static, (void*)this);
}

// A nonzero ended drops the session pointer before the session goes away; zero fetches the new
// one. When called during the NetworkGame's construction, m_network_game is still null and so m_mp
// stays null.
void Game::NetworkGameChangedCB(char ended)
{
    m_mp = !ended && m_network_game ? m_network_game->GetMp(1) : nullptr;
}

void Game::NetworkGameChangedCB_Static(char ended, void* context)
{
    if (context) ((Game*)context)->NetworkGameChangedCB(ended);
}

// The null test matters at both ends of the game's life: the network game is made before the
// cribbage object and deleted after it.
bool Game::IsNetworkGameRunning()
{
    return m_cribbage && m_cribbage->MpIsNetworkGame();
}

char Game::IsNetworkGameRunning_Static(void* context)
{
    return context && ((Game*)context)->IsNetworkGameRunning();
}

bool Game::ShouldPunishIfQuits()
{
    return m_cribbage && m_cribbage->ShouldPunishIfQuits();
}

char Game::ShouldPunishIfQuits_Static(void* context)
{
    return context && ((Game*)context)->ShouldPunishIfQuits();
}

// This pattern repeats in the getters below: a nonzero quiet skips the check and lets the caller
// handle null.
MWin* Game::GetMWin(char quiet)
{
    if (!quiet) DebugAssert(m_mwin != nullptr, ENG_FN, "No mwin");
    return m_mwin;
}

CribScreens* Game::GetScreens(char quiet)
{
    if (!quiet) DebugAssert(m_screens != nullptr, ENG_FN, "No screens");
    return m_screens;
}

UserClass* Game::GetUser(char quiet)
{
    if (!quiet) DebugAssert(m_user != nullptr, ENG_FN, "No user");
    return m_user;
}

_UserInfo* Game::GetUserInfo(char quiet)
{
    UserClass* user = GetUser(quiet);
    if (!user) return nullptr;
    // The user object always has its record; GetInfo ends the program otherwise.
    return user->GetInfo(0);
}

// Comes from the main module, not from m_name, which holds the shortened name given at
// construction.
const char* Game::GetProgramTitle()
{
    return MainGetProgramTitle();
}

bool Game::IsUserLoaded()
{
    UserClass* user = GetUser(1);
    return user && user->IsLoaded();
}

// The options lie inside the player's record, so the pointer is good for as long as that record
// is.
_UserOptions* Game::GetUserOptions(char quiet)
{
    _UserInfo* info = GetUserInfo(quiet);
    return info ? &info->Options : nullptr;
}

EngFont* Game::GetFont()
{
    DebugAssert(m_program != nullptr, ENG_FN, "No program");
    return m_program ? m_program->GetMainFont() : nullptr;
}

NetworkGame* Game::GetNetworkGame(char quiet)
{
    if (!quiet) DebugAssert(m_network_game != nullptr, ENG_FN, "No network game");
    return m_network_game;
}

// Null whenever there is no session, an ordinary state in a single-player game, so code that may
// run outside a session should ask quietly.
Mp* Game::GetMp(char quiet)
{
    if (!quiet) DebugAssert(m_mp != nullptr, ENG_FN, "No mp");
    return m_mp;
}

// The same quiet value goes to both lookups, so a quiet caller gets null whichever of the two is
// missing.
NetworkControl* Game::GetNetworkControl(char quiet)
{
    Mp* mp = GetMp(quiet);
    return mp ? mp->GetNetworkControl(quiet) : nullptr;
}

Account* Game::GetAccount(char quiet)
{
    UserClass* user = GetUser(0);
    Account* account = user ? user->GetAccount(0) : nullptr;
    if (!quiet) DebugAssert(account != nullptr, ENG_FN, "No account");
    return account;
}

Tours* Game::GetTours(char)
{
    if (!m_tours) DebugErrorCode(ENG_FN, ENG_RESULT_NIMP);
    return m_tours;
}

// Writes out the same getter for the remaining parts; text is the message given when the part is
// missing.
#define GAME_GETTER(Type, Getter, member, text)                                                                        \
    Type* Game::Getter(char quiet)                                                                                     \
    {                                                                                                                  \
        if (!quiet) DebugAssert(member != nullptr, ENG_FN, text);                                                      \
        return member;                                                                                                 \
    }

GAME_GETTER(Cribbage, GetCribbage, m_cribbage, "No cribbage")
GAME_GETTER(Cards, GetCards, m_cards, "No cards")
GAME_GETTER(LoadCards, GetLoadCards, m_load_cards, "No load cards")
GAME_GETTER(CribCards, GetCribCards, m_crib_cards, "No crib cards")
GAME_GETTER(GameMenu, GetGameMenu, m_game_menu, "No menu")
GAME_GETTER(GameMisc, GetGameMisc, m_game_misc, "No game misc")
GAME_GETTER(Stats, GetStats, m_stats, "No stats")
GAME_GETTER(Sounds, GetSounds, m_sounds, "No sounds")
GAME_GETTER(Cameras, GetCameras, m_cameras, "No cameras")
GAME_GETTER(Sets, GetSets, m_sets, "No sets")
GAME_GETTER(GameTime, GetGameTime, m_game_time, "No game time")
GAME_GETTER(Challenges, GetChallenges, m_challenges, "No challenges")

GenClass* Game::GetGenClass()
{
    // Unlike GetGameType, this and the two getters below make no check and simply return null
    // while there is no cribbage object.
    return m_cribbage ? m_cribbage->GetGenClass() : nullptr;
}

_Gen* Game::GetGen()
{
    return m_cribbage ? m_cribbage->GetGen() : nullptr;
}

_GameVars* Game::GetGameVars()
{
    return m_cribbage ? m_cribbage->GetGameVars() : nullptr;
}

// The type lives in the cribbage object's live record, not here, so it changes when that record
// does. The cribbage object is asked for loudly: it has to exist.
EngInt32 Game::GetGameType()
{
    Cribbage* cribbage = GetCribbage(0);
    return cribbage ? cribbage->GetGen()->GameType : GAME_TYPE_NONE;
}

void Game::SetGameType(EngInt32 type)
{
    Cribbage* cribbage = GetCribbage(0);
    if (cribbage) cribbage->GetGen()->GameType = type;
}

bool Game::IsGameOver()
{
    Cribbage* cribbage = GetCribbage(0);
    return cribbage && cribbage->GetGen()->GameOver != 0;
}

// Goes by the type of the game in the record, whereas IsNetworkGameRunning asks the cribbage
// object itself.
bool Game::IsNetworkGame()
{
    return GetGameType() == GAME_TYPE_NETWORK;
}
