/*
 * Builds the controllers of the menu screens and the feature groups, registers them with the
 * screen base class and keeps them in step with the windows they point into. The constructor
 * allocates, and CreateScreens then registers the results and chooses the first screen, so a
 * failed allocation shows up there. Around screen changes the callbacks clear the controllers'
 * pointers, and starting and ending the screens also holds and releases the game clock. The
 * options screen reaches its pages, the board editor and the display settings through the same
 * object, while hooks let feature code call back into the game.
 */
#include "CribScreens.h"

#include <new>

#include "Cribbage.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngMemory.h"
#include "Game.h"
#include "GameMenu.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "MainConstants.h"
#include "Modules.h"
#include "MWin.h"
#include "MWinDesktop.h"
#include "Battery.h"
#include "Resolution.h"
#include "UserClass.h"

namespace
{
MWinCollectionController* MakeFeatures(MWinScreens* screens)
{
    return new (std::nothrow) FeaturesCC(screens);
}

void Clear(MWinCollectionController* controller)
{
    if (controller) controller->ClearPointers();
}

} // namespace

// The menu reached from a deck screen over the table: the screen gives the
// table's mode back first.
void CardsScreensDeckScreenExit(GameRegistry* game, EngInt8 mode)
{
    Game* crib_game = static_cast<Game*>(game);
    CribScreens* screens = crib_game ? crib_game->GetScreens(1) : nullptr;
    CardsScreens* cards = screens ? screens->GetCardsScreens() : nullptr;
    // Each mode exits only its own controller, and other modes leave the decks alone. A null game
    // or missing screens end the walk quietly.
    if (cards && cards->GetDecksCC() && mode == GAME_MODE_DECK_PREVIEW) cards->GetDecksCC()->Exit();
    if (cards && cards->GetDeckGenCC() && mode == GAME_MODE_DECK_GENERATOR) cards->GetDeckGenCC()->Exit();
}

// What is installed here is global to the decks, menu and publishing code, not kept per object, so
// two groups alive at once would overwrite each other's settings. The destructor takes it all
// back.
CardsScreensGroup::CardsScreensGroup(MWinScreens* screens) : CribScreenGroup(screens), m_group(screens)
{
    DecksSetTextureQualityVariable(&ResolutionGetSettings()->CardTextures);
    GameMenuSetDeckScreenExitHook(CardsScreensDeckScreenExit);
    // Publishing a deck names the game and its platform, warns before going
    // online untested, and asks for the start-up window when it is outdated.
    _PublishShellHooks publish{};
    // The braces clear the record, so a hook without an assignment below is null and not a stray
    // value.
    publish.game_name = MainGetGameName;
    publish.own_letter = PlatformGetOwnLetter;
    publish.internet_warning = [](GameRegistry* game, char show_popup)
    { return ModulesShowInternetAccessWarningWithMWin(game ? game->GetMWin(1) : nullptr, show_popup); };
    publish.show_startup_window_next_start = [] { ResolutionGetSettings()->StartupWindow = 1; };
    PublishSetShellHooks(&publish);
}

// This body runs before m_group is destroyed, so the hooks are gone by the time the deck screens
// are taken down.
CardsScreensGroup::~CardsScreensGroup()
{
    GameMenuSetDeckScreenExitHook(nullptr);
    DecksSetTextureQualityVariable(nullptr);
    PublishSetShellHooks(nullptr);
}

// Allocation does not throw, so a controller that could not be made stays null until CreateScreens
// reports it. Each constructor receives this object while the members assigned further down are
// still unset: it may keep the pointer but must not ask for those controllers yet.
CribScreens::CribScreens(Game* game, MWin* mwin) : MWinScreens(mwin, 0), m_game(game)
{
    DebugAssert(game != nullptr, ENG_FN, "No game_p");
    m_main = new (std::nothrow) MainCC(this);
    m_game_setup = new (std::nothrow) GameCC(this);
    m_options = new (std::nothrow) OptionsCC(this);
    m_stats = new (std::nothrow) StatsCC(this);
    m_general = new (std::nothrow) GeneralCC(this);
    m_display = new (std::nothrow) DisplayCC(this);
    m_startup = new (std::nothrow) StartupCC(this);
    m_keys = new (std::nothrow) KeysCC(this);
    m_help = new (std::nothrow) HelpCC(this);
    m_pause = new (std::nothrow) PauseCC(this);
    m_about = new (std::nothrow) AboutCC(this);
    m_pre_mp_game = new (std::nothrow) PreMpGameCC(this);
    m_paused_mp_game = new (std::nothrow) PausedMpGameCC(this);
    m_popup = new (std::nothrow) PopupCC(this);
    // Has to come before the next line, so that the maker is in place while ModulesScreens is
    // being built.
    ModulesSetFeaturesMaker(MakeFeatures);
    m_modules_screens = new (std::nothrow) ModulesScreens(this);
    m_user_screens = new (std::nothrow) UserScreens(this);
    m_mp_screens = new (std::nothrow) MpScreens(this);
    m_cards_screens = new (std::nothrow) CardsScreensGroup(this);
    m_account_screens = new (std::nothrow) AccountScreensGroup(this);
    m_tour_screens = new (std::nothrow) TourScreensGroup(this);
    m_chal_screens = new (std::nothrow) ChalScreensGroup(this);
    m_game_ads = new (std::nothrow) GameAdsCC(this);
}

CribScreens::~CribScreens()
{
    // The base class was given these controllers through AddScreen, so the screens are removed
    // before the objects behind them are deleted. Null members need no test, since deleting null
    // does nothing.
    RemoveAllScreens();
    delete m_modules_screens;
    delete m_user_screens;
    delete m_mp_screens;
    delete m_cards_screens;
    delete m_game_ads;
    delete m_account_screens;
    delete m_tour_screens;
    delete m_chal_screens;
    delete m_main;
    delete m_game_setup;
    delete m_options;
    delete m_stats;
    delete m_general;
    delete m_display;
    delete m_startup;
    delete m_keys;
    delete m_help;
    delete m_pause;
    delete m_about;
    delete m_pre_mp_game;
    delete m_paused_mp_game;
    delete m_popup;
}

bool CribScreens::Register(EngUInt32 id, MWinCollectionController* controller)
{
    if (!controller)
    {
        DebugError(ENG_FN, "No controller for screen <%s>", EngMainGetFourCharCodeText(id));
        return false;
    }
    return AddScreen(id, controller) != 0;
}

char CribScreens::CreateScreens()
{
    // A failure is noted and the work goes on, so the log names each missing controller and not
    // just the first. The result is 1 only if every step succeeded.
    bool ok = true;
    const struct
    {
        EngUInt32 id;
        MWinCollectionController* controller;
    } screens[] = {{CRIB_SCREEN_MAIN, m_main},
                   {CRIB_SCREEN_GAME, m_game_setup},
                   {CRIB_SCREEN_OPTIONS, m_options},
                   {CRIB_SCREEN_STATS, m_stats},
                   {CRIB_SCREEN_GENERAL, m_general},
                   {CRIB_SCREEN_DISPLAY, m_display},
                   {CRIB_SCREEN_STARTUP, m_startup},
                   {CRIB_SCREEN_KEYS, m_keys},
                   {CRIB_SCREEN_HELP, m_help},
                   {CRIB_SCREEN_PAUSE, m_pause},
                   {CRIB_SCREEN_ABOUT, m_about},
                   {CRIB_SCREEN_PRE_MP, m_pre_mp_game},
                   {CRIB_SCREEN_PAUSED_MP, m_paused_mp_game},
                   {CRIB_SCREEN_POPUP, m_popup},
                   {CRIB_SCREEN_ADS, m_game_ads}};
    for (const auto& screen : screens)
        if (!Register(screen.id, screen.controller)) ok = false;
    // The groups register their own IDs, and one that was not allocated counts as a failure. The
    // user screens have to be in before USER_SCREEN_USERS is made current below.
    if (!m_user_screens || !m_user_screens->AddAllToScreens(1)) ok = false;
    if (!m_modules_screens || !m_modules_screens->AddAllToScreens()) ok = false;
    if (!m_mp_screens || !m_mp_screens->AddAllToScreens()) ok = false;
    CribScreenGroup* groups[] = {m_cards_screens, m_account_screens, m_tour_screens, m_chal_screens};
    for (CribScreenGroup* group : groups)
        if (!group || !group->AddAllToScreens()) ok = false;
    // The player screen comes first; the game starts it once the device is up.
    if (!SetCurrentScreen(USER_SCREEN_USERS)) ok = false;
    return ok ? 1 : 0;
}

void CribScreens::ClearOptionPagePointers()
{
    // Narrower than ClearAllPointers: the pages and four of the feature groups are cleared, while
    // the options screen itself, the accounts and the tournaments are left alone.
    Clear(m_general);
    Clear(m_display);
    Clear(m_startup);
    Clear(m_keys);
    if (m_modules_screens) m_modules_screens->ClearAllPointers();
    if (m_cards_screens) m_cards_screens->ClearPointers();
    if (m_mp_screens) m_mp_screens->ClearPointers();
    if (m_chal_screens) m_chal_screens->ClearPointers();
}

void CribScreens::ClearAllPointers()
{
    // Has to list every controller the class owns directly, since one left out would keep pointers
    // to windows that are gone. A new controller belongs here, in the table in CreateScreens and
    // in the destructor.
    MWinCollectionController* controllers[] = {m_main,    m_game_setup,  m_options,        m_stats, m_general,
                                               m_display, m_startup,     m_keys,           m_help,  m_pause,
                                               m_about,   m_pre_mp_game, m_paused_mp_game, m_popup, m_game_ads};
    for (MWinCollectionController* controller : controllers)
        Clear(controller);
    if (m_user_screens) m_user_screens->ClearPointers();
    if (m_modules_screens) m_modules_screens->ClearAllPointers();
    if (m_mp_screens) m_mp_screens->ClearPointers();
    CribScreenGroup* groups[] = {m_cards_screens, m_account_screens, m_tour_screens, m_chal_screens};
    for (CribScreenGroup* group : groups)
        if (group) group->ClearPointers();
}

void CribScreens::PreStartScreenCB()
{
    // ScreensEndedCB is the counterpart, where the clock runs on and the background is set back.
    // Objects reached through m_game are each tested, so a missing one skips only its own step.
    ClearOptionPagePointers();
    if (eng_main_device) eng_main_device->SetClearColour(0, 0, 0);
    // The table's game-over effects end when the menus come over it.
    Cribbage* cribbage = m_game ? m_game->GetCribbage(1) : nullptr;
    if (cribbage && cribbage->GetEffects()) cribbage->GetEffects()->Stop();
    // The menus hold the game clock; a network match goes on meanwhile, and
    // its clock with it, so that both players' clocks stay in step.
    if (GameTime* game_time = m_game ? m_game->GetGameTime(1) : nullptr)
        if (!m_game->IsNetworkGame()) game_time->Pause();
    if (m_game) m_game->SetBackgroundColour(1);
}

void CribScreens::PreChangingScreenCB()
{
    ClearOptionPagePointers();
    // Every collection goes, so no controller may keep pointers into one.
    ClearAllPointers();
    // Has to stay last: if the collections went first, the controllers would hold dangling
    // pointers until they were cleared.
    if (m_mwinp && m_mwinp->GetDesktop()) m_mwinp->GetDesktop()->RemoveAllCollections();
}

void CribScreens::PostChangingScreenCB(EngUInt32)
{
    if (m_mwinp) m_mwinp->ButtonsChanged();
    UserClass* user = m_game ? m_game->GetUser(1) : nullptr;
    GameMisc* misc = m_game ? m_game->GetGameMisc(1) : nullptr;
    // The button areas are set up only for a loaded player; while the player screen is showing
    // there may be none yet.
    if (user && user->IsLoaded() && misc) misc->SetupMenuButtonAreas();
}

void CribScreens::ScreensEndedCB()
{
    ClearOptionPagePointers();
    // The screens' collections were removed.
    ClearAllPointers();
    if (!m_game) return;
    m_game->SetBackgroundColour(-1);
    // Releases the clock that PreStartScreenCB held; without this the game would stand still back
    // at the table.
    if (GameTime* game_time = m_game->GetGameTime(1)) game_time->Unpause();
    m_game->SetBackgroundColour(0);
    if (GameMisc* misc = m_game->GetGameMisc(1)) misc->SetupMenuButtonAreas();
}

bool CribScreens::CreateGraphics()
{
    // A failure does not stop the rest from getting their pictures. The main and statistics
    // screens are skipped without counting as failed when they are not showing, and the outcome
    // for the ads is not counted at all.
    bool ok = true;
    // The menu's pictures come back after a device change while it shows.
    if (m_main && IsOn() && GetCurrentScreen() == CRIB_SCREEN_MAIN && !m_main->CreateGraphics()) ok = false;
    if (m_stats && IsOn() && GetCurrentScreen() == CRIB_SCREEN_STATS && !m_stats->CreateGraphics()) ok = false;
    if (m_game_ads) m_game_ads->CreateGraphics();
    CribScreenGroup* groups[] = {m_cards_screens, m_account_screens, m_tour_screens, m_chal_screens};
    for (CribScreenGroup* group : groups)
        if (group && !group->CreateGraphics()) ok = false;
    return ok;
}

void CribScreens::DestroyGraphics()
{
    // Not limited to the screen that is showing, unlike the creation above, because a hidden one
    // may still hold pictures from an earlier visit.
    if (m_main) m_main->DestroyGraphics();
    if (m_stats) m_stats->DestroyGraphics();
    if (m_game_ads) m_game_ads->ReleaseGraphics();
    CribScreenGroup* groups[] = {m_cards_screens, m_account_screens, m_tour_screens, m_chal_screens};
    for (CribScreenGroup* group : groups)
        if (group) group->DestroyGraphics();
}

// The assert reports a controller whose allocation failed, but the pointer is returned as it is,
// and the challenge hook below still tests it for null. The getters down to GetModulesScreens work
// the same way.
MainCC* CribScreens::GetMainCC()
{
    DebugAssert(m_main != nullptr, ENG_FN, "%s", "");
    return m_main;
}

GameCC* CribScreens::GetGameCC()
{
    DebugAssert(m_game_setup != nullptr, ENG_FN, "%s", "");
    return m_game_setup;
}

StatsCC* CribScreens::GetStatsCC()
{
    DebugAssert(m_stats != nullptr, ENG_FN, "%s", "");
    return m_stats;
}

OptionsCC* CribScreens::GetOptionsCC()
{
    DebugAssert(m_options != nullptr, ENG_FN, "%s", "");
    return m_options;
}

GeneralCC* CribScreens::GetGeneralCC()
{
    DebugAssert(m_general != nullptr, ENG_FN, "%s", "");
    return m_general;
}

StartupCC* CribScreens::GetStartupCC()
{
    DebugAssert(m_startup != nullptr, ENG_FN, "%s", "");
    return m_startup;
}

KeysCC* CribScreens::GetKeysCC()
{
    DebugAssert(m_keys != nullptr, ENG_FN, "%s", "");
    return m_keys;
}

MpScreens* CribScreens::GetMpScreens()
{
    DebugAssert(m_mp_screens != nullptr, ENG_FN, "%s", "");
    return m_mp_screens;
}

DisplayCC* CribScreens::GetDisplayCC()
{
    DebugAssert(m_display != nullptr, ENG_FN, "%s", "");
    return m_display;
}

PreMpGameCC* CribScreens::GetPreMpGameCC()
{
    DebugAssert(m_pre_mp_game != nullptr, ENG_FN, "%s", "");
    return m_pre_mp_game;
}

GameAdsCC* CribScreens::GetGameAdsCC()
{
    DebugAssert(m_game_ads != nullptr, ENG_FN, "%s", "");
    return m_game_ads;
}

UserScreens* CribScreens::GetUserScreens()
{
    DebugAssert(m_user_screens != nullptr, ENG_FN, "%s", "");
    return m_user_screens;
}

ModulesScreens* CribScreens::GetModulesScreens()
{
    DebugAssert(m_modules_screens != nullptr, ENG_FN, "%s", "");
    return m_modules_screens;
}

// There is no assert here or in the next two getters: a missing group gives null, so callers have
// to test the result. The screens are part of the group and must not be deleted.
AccountScreens* CribScreens::GetAccountScreens()
{
    return m_account_screens ? m_account_screens->GetScreens() : nullptr;
}

TourScreens* CribScreens::GetTourScreens()
{
    return m_tour_screens ? m_tour_screens->GetScreens() : nullptr;
}

ChalScreens* CribScreens::GetChalScreens()
{
    return m_chal_screens ? m_chal_screens->GetScreens() : nullptr;
}

ChalScreensGroup::ChalScreensGroup(MWinScreens* screens) : CribScreenGroup(screens), m_group(screens)
{
    // The challenges reach the game's own record and the main menu's new game.
    ChalScreensHooks hooks;
    hooks.get_challenges = [](GameRegistry* game) { return static_cast<Game*>(game)->GetChallenges(1); };
    hooks.start_new_game = [](GameRegistry* game, EngUInt32 seed)
    {
        // The screens are looked up at the time of the call, so the hook itself holds no pointer
        // to this object. If they or the main menu are missing, no game starts.
        CribScreens* screens = static_cast<Game*>(game)->GetScreens(1);
        if (MainCC* main = screens ? screens->GetMainCC() : nullptr) main->StartNewGame(seed);
    };
    ChalScreensSetHooks(&hooks);
}

CardsScreens* CribScreens::GetCardsScreens()
{
    // The group has to exist, because the next line reads through the pointer. GetOptionsPageCC
    // and OptionsPageBack test m_cards_screens themselves and go to the group directly.
    DebugAssert(m_cards_screens != nullptr, ENG_FN, "%s", "");
    return m_cards_screens->GetScreens();
}

const char* CribScreens::MissingOptionsGroup()
{
    // Gives the first missing group, or null when both are there. The network group is not tested
    // here; without it only its own page comes back null from GetOptionsPageCC.
    if (!m_modules_screens) return "No modules screens";
    if (!m_cards_screens) return "No cards screens";
    return nullptr;
}

ScreenLayoutController* CribScreens::GetOptionsPageCC(int kind)
{
    // Null means that the page's owner was not allocated or that the kind is unknown. The
    // controllers remain owned here or by their group.
    switch (kind)
    {
    case OPTIONS_PAGE_MAIN:
        return m_general;
    case OPTIONS_PAGE_DISPLAY:
        return m_display;
    case OPTIONS_PAGE_STARTUP:
        return m_startup;
    case OPTIONS_PAGE_KEYS:
        return m_keys;
    case OPTIONS_PAGE_CAMERAS:
        return m_modules_screens ? m_modules_screens->GetCamerasCC() : nullptr;
    case OPTIONS_PAGE_LIGHTS:
        return m_modules_screens ? m_modules_screens->GetLightsCC() : nullptr;
    case OPTIONS_PAGE_DECKS:
        return m_cards_screens ? m_cards_screens->GetScreens()->GetDecksCC() : nullptr;
    case OPTIONS_PAGE_NETWORK:
        return m_mp_screens ? m_mp_screens->GetMpOptionsCC() : nullptr;
    case OPTIONS_PAGE_BOARDS:
        return m_modules_screens ? m_modules_screens->GetSetsCC() : nullptr;
    case OPTIONS_PAGE_SYSTEM:
        return m_modules_screens ? m_modules_screens->GetSystemCC() : nullptr;
    default:
        return nullptr;
    }
}

void CribScreens::OptionsPageBack(int kind)
{
    // At most one of these lines acts, as the kinds are distinct cases in GetOptionsPageCC. For
    // other kinds nothing is done.
    if (kind == OPTIONS_PAGE_MAIN && m_general) m_general->BackCB(0);
    if (kind == OPTIONS_PAGE_DECKS && m_cards_screens) m_cards_screens->GetScreens()->GetDecksCC()->DoExit(0);
    if (kind == OPTIONS_PAGE_BOARDS && m_modules_screens) m_modules_screens->GetSetsCC()->BackCB(0);
}

bool CribScreens::IsBoardEditorShown()
{
    return m_modules_screens && m_modules_screens->GetSetsEditCC()->IsShownInOptions();
}

void CribScreens::ForgetBoardEditor()
{
    if (m_modules_screens) m_modules_screens->GetSetsEditCC()->ForgetRenderBg();
}

void CribScreens::CloseBoardEditor()
{
    if (m_modules_screens) m_modules_screens->GetSetsEditCC()->CloseCB(nullptr);
}

void CribScreens::SaveDisplaySettings()
{
    // Brings the current display state into the settings before writing them. WriteDisplaySettings
    // leaves this step out and saves the record as it stands, which suits a value changed directly
    // in it, for instance through StartupWindowSetting.
    ResolutionUpdateSettingsFromCurrent();
    if (!ResolutionSaveSettings()) DebugError(ENG_FN, "Could not save the display settings");
}

void CribScreens::WriteDisplaySettings()
{
    if (!ResolutionSaveSettings()) DebugError(ENG_FN, "Could not save the display settings");
}

unsigned char* CribScreens::StartupWindowSetting()
{
    // Points into the live settings, so a write through it counts at once but is kept on disk only
    // by a later save. The publishing hook sets the same field.
    return &ResolutionGetSettings()->StartupWindow;
}

bool CribScreens::IsSoundSwitchedOn()
{
    return ResolutionGetSettings()->Sound != 0;
}

bool CribScreens::GetDisplaySizes(_OptionsDisplaySizes* sizes)
{
    const _ResolutionSettings* s = ResolutionGetSettings();
    // On false the caller's record is untouched. The values below go in by position, so their
    // order has to follow the fields of _OptionsDisplaySizes.
    if (!sizes || !s) return false;
    *sizes = {s->WindowX,    s->WindowY,   s->WindowWidth, s->WindowHeight,
              s->WindowBits, s->FullWidth, s->FullHeight,  s->FullBits};
    return true;
}

void CribScreens::DoneWithScreen()
{
    if (m_game) m_game->DoneWithScreen();
}

void CribScreens::SetMainReturning()
{
    if (m_main) m_main->SetReturning(1);
}
