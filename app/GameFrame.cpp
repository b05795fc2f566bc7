// The game's frame: the device hooks, one tick and one frame of drawing, the
// input, the table's idle sleep, the exit question and the player's load and
// unload.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Battery.h"
#include "Cameras.h"
#include "Cards.h"
#include "CribScreens.h"
#include "CribbageMWinSkin.h"
#include "Challenges.h"
#include "Country.h"
#include "CribCards.h"
#include "LoadCards.h"
#include "Cribbage.h"
#include "Effects.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMain.h"
#include "EngMath.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngRenderAccess.h"
#include "EngWindow.h"
#include "GenClass.h"
#include "Game.h"
#include "MainScreen.h"
#include "Mp.h"
#include "GameMenu.h"
#include "GameMisc.h"
#include "GameTime.h"
#include "HelpScreens.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinFonts.h"
#include "MWinScreens.h"
#include "MainConstants.h"
#include "Modules.h"
#include "Mp.h"
#include "MpPreGameControl.h"
#include "NetworkControl.h"
#include "NetworkGame.h"
#include "PlatClock.h"
#include "Program.h"
#include "Resolution.h"
#include "Sets.h"
#include "Sounds.h"
#include "Splash.h"
#include "Stats.h"
#include "UserClass.h"
#include "UserHooks.h"
#include "UserInfo.h"
#include "UserScreens.h"
#include "UsersControl.h"

namespace
{
void ToggleMainWindow()
{
    if (eng_main_window) eng_main_window->ToggleFullscreenMode();
}
void (*g_toggle_fullscreen)() = ToggleMainWindow;
int g_failing_stage = -1;

// The fixed background colour of the menus and of a table without its own.
const float background_red = 0.078431f;
const float background_green = 0.098040f;
const float background_blue = 0.109804f;

// The menu button shows in the corners of the layout space when it hides
// itself elsewhere.
bool IsInMenuButtonCorner(float x, float y)
{
    return (x < 85.0f || x >= 555.0f) && (y < 35.0f || y >= 445.0f);
}

// The six card-sound volume steps after a load: the stored volume divided by
// 1.5 and the stored volume in turn, so the last is the stored value itself.
const int num_volume_steps = 6;
const double volume_step_seconds = 0.1;
// The loading bar is not drawn more often than this: a frame of the start
// screen drawn by a software renderer costs longer than most loading stages,
// and a bar that moves ten times a second still reads as moving.
const double progress_frame_seconds = 0.1;

bool HasDevice()
{
    return eng_main_device && eng_main_device->IsCreated();
}

void ExitQuestionFullScreenCB(MWin*, char result, void* user)
{
    ((Game*)user)->ExitQuestionAnswered(result, 1);
}

void ExitQuestionWindowedCB(MWin*, char result, void* user)
{
    ((Game*)user)->ExitQuestionAnswered(result, 0);
}
} // namespace

void GameSetFullscreenToggleForTests(void (*toggle)())
{
    g_toggle_fullscreen = toggle ? toggle : ToggleMainWindow;
}

void GameFailUserGraphicsStageForTests(int stage)
{
    g_failing_stage = stage;
}

// ---------------------------------------------------------------- helpers

MWinScreens* Game::ScreensIfAny()
{
    return m_mwin ? m_mwin->PeekScreens() : nullptr;
}

bool Game::ScreensAreOn()
{
    MWinScreens* screens = ScreensIfAny();
    return screens && screens->IsOn();
}

EngUInt32 Game::CurrentScreenId()
{
    MWinScreens* screens = ScreensIfAny();
    return screens ? screens->GetCurrentScreen() : 0;
}

void Game::AnimEndedCB(int, char, char ended, void* user)
{
    if (ended && user) ((Game*)user)->MarkActivity();
}

// ---------------------------------------------------------------- device hooks

char Game::PreDeviceInitCB()
{
    if (m_cards) m_cards->SetAnimEndedCB(AnimEndedCB, this);
    if (m_mwin)
    {
        CribbageMWinSetupTexturesAndTexButs(m_mwin);
        if (m_mwin->GetFonts())
        {
            int font_number = m_mwin->GetFonts()->AddUserFontPointer("Main", GetFont());
            CribbageMWinAddFirstUserFontsStylesToFont(m_mwin, font_number);
        }
        ApplyMWinSettings();
    }
    if (m_sounds) m_sounds->LoadAllSounds();
    // This program's cameras offer the sideways row.
    if (m_screens && m_screens->GetModulesScreens())
        m_screens->GetModulesScreens()->GetCamerasCC()->SetSideEnabled(true);
    m_screen_mode = GAME_MODE_CREATED;
    return 1;
}

char Game::PostDeviceInitCB()
{
    DeviceCreatedCB();
    m_screen_mode = GAME_MODE_PLAYERS;
    MWinScreens* screens = ScreensIfAny();
    if (screens)
    {
        // A screen that could not be registered is logged; the others run.
        screens->SetupAllScreens();
        UserScreensStart(screens);
    }
    return 1;
}

char Game::CreateGraphics()
{
    if (m_mwin && !m_mwin->CreateGraphicsObjects()) return 0;
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->CreateGraphics();
    m_menu_picture_on = 0;
    // The pictures' texture files come through the program's override again,
    // keeping the program's own part of it.
    ModulesSetEngPictureTextureFileOverwriteCB(nullptr);
    if (m_menu_picture.GetNumSets() == 0) m_menu_picture.LoadFromFile("Data\\Main", "0148.dat", 0);
    if (!m_menu_picture.AreGraphicsCreated()) m_menu_picture.CreateGraphics();
    if (m_menu_picture.AreGraphicsCreated() && m_menu_picture.GetNumSets() > 0 && m_menu_picture.GetNumTextures() > 0)
    {
        m_menu_picture_on = 1;
        m_menu_picture.SetDrawArea(0.0f, 0.0f, 640.0f, 480.0f);
    }
    if (!m_menu_button_texture.LoadFromFile("Data\\Main\\0161.dat", 1, 0, 0))
    {
        DebugError(ENG_FN, "Could not load menu buttons texture");
        return 0;
    }
    for (int state = 0; state < 2; state++)
    {
        m_menu_button_rects[state][0] = 0.01f;
        m_menu_button_rects[state][1] = 0.01f;
        m_menu_button_rects[state][2] = 0.99f;
        m_menu_button_rects[state][3] = 0.99f;
    }
    // The table does without its battery gauge.
    if (BatterySetTextureFilename("Data\\Main\\0150.dat")) BatteryCreateGraphics();
    if (m_cribbage && m_cribbage->GetEffects()) m_cribbage->GetEffects()->CreateGraphics();
    if (m_cribbage && !m_cribbage->CreateGraphics()) return 0;
    if (m_screen_mode == GAME_MODE_PLAYERS || CurrentScreenId() == GAME_MAIN_SCREEN_ID) UsersControlCreateGraphics();
    // A screen group without its graphics shows its screens plainer.
    if (m_screens) m_screens->CreateGraphics();
    if (!LoadUserGraphics()) return 0;
    // Players' flags are a nicety: a missing sheet leaves them out.
    CountryCreateGraphics();
    return 1;
}

void Game::DestroyGraphics()
{
    if (m_screens) m_screens->DestroyGraphics();
    // The start screens' title lives as long as the process: a device made
    // afresh must load it again.
    UsersControlDestroyGraphics();
    if (m_screens && m_screens->GetModulesScreens()) m_screens->GetModulesScreens()->GetSetsCC()->DestroyBgSwatch();
    m_menu_button_texture.Destroy();
    BatteryDestroyGraphics();
    m_textures[0].Destroy();
    m_menu_picture.DestroyGraphics();
    m_menu_picture_on = 0;
    if (m_mwin) m_mwin->DestroyGraphicsObjects();
    if (m_sets) m_sets->DestroyGraphics();
    if (m_crib_cards) m_crib_cards->DestroyGraphics();
    if (m_cribbage) m_cribbage->DestroyGraphics();
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->DestroyGraphics();
    if (m_cribbage && m_cribbage->GetEffects()) m_cribbage->GetEffects()->DestroyGraphics();
}

void Game::UnloadSounds()
{
    if (m_sounds) m_sounds->UnloadAllSounds();
}

void Game::DeviceCreatedCB()
{
    if (HasDevice())
    {
        eng_main_device->ClearDepth();
        eng_main_device->SuspendZBuffer();
        eng_main_device->SetZBufferOn(0);
        eng_main_device->TurnOnAlphaModulation();
    }
    SetDepthRange(0);
    ApplySceneSettings();
    if (m_mwin) UpdatePlatformVars();
    if (m_sets) m_sets->BoardUpdateTablePosition();
    if (m_game_misc) m_game_misc->SetupMenuButtonAreas();
    if (m_cribbage) m_cribbage->SetupViewports();
    MWinScreens* screens = ScreensIfAny();
    if (screens && screens->IsOn())
    {
        if (m_mwin->IsPopupOn()) m_mwin->PopupTurnOff();
        screens->ReloadCurrentScreen();
    }
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->ResolutionChanged();
    if (m_screen_mode == GAME_MODE_MENUS)
    {
        // The menus' view of the table.
        if (m_cameras) m_cameras->SetCamera(10);
        ApplySceneSettings();
    }
    ResolutionUpdateSettingsFromCurrent();
    ResolutionSetToggleSettings();
}

void Game::SetDepthRange(EngInt8 wide)
{
    if (!HasDevice()) return;
    if (wide < 0) wide = m_wide_depth_range;
    if (wide == 0)
        eng_main_device->SetPerspectiveNearAndFar(CAMERAS_NEAR_Z, CAMERAS_FAR_Z, 1);
    else
        eng_main_device->SetPerspectiveNearAndFar(0.001f, 1000.0f, 1);
    if (m_cameras) m_cameras->SetCamera(-1);
    m_wide_depth_range = wide ? 1 : 0;
}

void Game::ReapplyScene()
{
    SetDepthRange(-1);
    if (m_cameras) m_cameras->SetCamera(-1);
    ApplySceneSettings();
    if (m_screens && m_screens->GetModulesScreens()) m_screens->GetModulesScreens()->GetSetsCC()->UpdateBgTex();
    DeviceCreatedCB();
}

void Game::ApplySceneSettings()
{
    if (m_cameras) m_cameras->ApplyView();
    ApplyLightsAndBackground();
}

void Game::ApplyLightsAndBackground()
{
    GenClass* gen_class = GetGenClass();
    if (m_screen_mode == GAME_MODE_TABLE && gen_class) gen_class->SetupLights();
    SetBackgroundColour(0);
}

void Game::SetBackgroundColour(char)
{
    // Board sets bring their own colours; until then every screen has the
    // fixed one.
    if (HasDevice()) eng_main_device->SetClearColour(background_red, background_green, background_blue);
}

void Game::LayoutChanged(int, char)
{
    // Only tablets turn their screen; a desktop window keeps its layout, and
    // only the lobby's panels are laid out again.
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->ResolutionChanged();
}

void Game::MinimisedCB(char minimised)
{
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->HandleWindowWasMinimized(minimised);
}

void Game::ComputerSleepingCB(char sleeping)
{
    DebugNoteWithPrefix(m_name, "%d", (int)sleeping);
    if (!m_user || !m_user->IsLoaded()) return;
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->ComputerSleepingCB(sleeping);
    m_user->SaveAccountIfAsked(sleeping);
    if (sleeping) SaveForSleep();
}

void Game::SaveForSleep()
{
    if (m_screen_mode == GAME_MODE_TABLE && !IsNetworkGame())
        if (GenClass* gen_class = GetGenClass()) gen_class->SaveGame(0, 0);
    SaveUser(1);
}

void Game::PrepareForShutdown()
{
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->LocalPlayerQuittingMpGame();
    if (m_screen_mode == GAME_MODE_TABLE && !IsNetworkGame())
        if (GenClass* gen_class = GetGenClass()) gen_class->SaveGame(1, 0);
    MWinScreens* screens = ScreensIfAny();
    if (screens) screens->RemoveAllScreens();
    if (m_mwin) m_mwin->Destroy();
    SaveUser(1);
    UserIsBeingUnloaded();
    if (m_stats) m_stats->FreeAll();
}

// ---------------------------------------------------------------- tick

// What the game does by itself needs no note here: what moves says so in
// its tick (EngMoving), and the program's rest follows the player's input.
void Game::MarkActivity() {}

void Game::TickVolumeSteps()
{
    if (m_volume_steps_left <= 0 || !EngDue(m_next_volume_step)) return;
    _UserOptions* options = GetUserOptions(1);
    if (!m_sounds || !options || !m_user || !m_user->IsLoaded())
    {
        m_volume_steps_left = 0;
        return;
    }
    // The option is lent for the step and given back bit for bit.
    const float stored = options->CardSoundsVol;
    const int step = num_volume_steps - m_volume_steps_left;
    options->CardSoundsVol = step % 2 == 0 ? stored / 1.5f : stored;
    m_sounds->UpdateCardSoundsVolume();
    options->CardSoundsVol = stored;
    m_volume_steps_left--;
    m_next_volume_step += volume_step_seconds;
}

bool Game::IsNetworkLive()
{
    if (IsNetworkGame()) return true;
    MpPreGameControl* pre_game = m_mp ? m_mp->GetMpPreGameControl(1) : nullptr;
    if (pre_game && pre_game->IsSetup()) return true;
    NetworkControl* control = m_mp ? m_mp->GetNetworkControl(1) : nullptr;
    return control && control->IsUserLoggedIn();
}

bool Game::IsChatActive()
{
    return m_mp && m_mp->IsChatActive();
}

bool Game::TableHasKeys()
{
    if (m_screen_mode != GAME_MODE_TABLE || ScreensAreOn()) return false;
    if (m_mwin && m_mwin->IsPopupOn()) return false;
    return !IsChatActive();
}

// Besides the windows (the toolkit's own tag), who takes the keys now: the
// table while it is on top, and the chat while it is typed into.
EngUInt32 Game::KeyTakerCB(void* user)
{
    Game* game = (Game*)user;
    return (game->TableHasKeys() ? 1u : 0u) + (game->IsChatActive() ? 2u : 0u);
}

bool Game::Tick()
{
    const bool result = TickPass();
    // What the pass's keys were for has been asked in it.
    if (m_mwin) m_mwin->ForgetKeyPresses();
    return result;
}

bool Game::TickPass()
{
    // While the lobby sleeps the rest of the frame is skipped.
    if (m_network_game && m_network_game->Tick()) return true;
    // The network's messages are polled here: while a session or the lobby
    // is on, a still screen wakes at least twenty times a second for them.
    if (IsNetworkLive()) EngDue((floor((double)eng_main_time * 20.0) + 1.0) / 20.0);
    TickVolumeSteps();
    if (m_mwin) m_mwin->OrphanKeysOfGoneTakers();
    MWinScreens* screens = ScreensIfAny();
    if (screens && screens->IsOn())
    {
        if (m_menu_picture_on) m_menu_picture.Tick(1.0f);
        if (!screens->Tick()) return false;
        if (m_game_misc) m_game_misc->Tick(1);
        if (m_screen_mode == GAME_MODE_MENUS && m_game_menu && !IsChatActive())
        {
            if (m_mwin) m_mwin->OrphanKeysOfGoneTakers();
            m_game_menu->HandleAccelerators();
        }
        return true;
    }
    if (m_cribbage && m_cribbage->GetEffects()) m_cribbage->GetEffects()->Tick();
    if (m_game_misc) m_game_misc->Tick(0);
    if (m_screen_mode == GAME_MODE_TABLE)
    {
        // The shortcuts are the table's only while it is on top.
        if (TableHasKeys())
        {
            if (m_mwin) m_mwin->OrphanKeysOfGoneTakers();
            if (m_game_menu) m_game_menu->HandleAccelerators();
        }
        if (m_game_time) m_game_time->Tick();
        // The table says itself whether it moves (EngMoving): the loop
        // then keeps the frame rate, and rests when nothing does.
        if (m_cribbage) m_cribbage->Tick();
    }
    return true;
}

// ---------------------------------------------------------------- drawing

bool Game::IsNetworkAsleep()
{
    NetworkControl* control = m_mp ? m_mp->GetNetworkControl(1) : nullptr;
    return control && control->IsAsleep();
}

void Game::Render()
{
    if (!HasDevice() || IsNetworkAsleep()) return;
    if (!eng_main_device->BeginRendering()) return;
    if (m_screen_mode == GAME_MODE_TABLE || m_screen_mode == GAME_MODE_DECK_PREVIEW)
        RenderScene(0);
    else if (m_menu_picture_on && CurrentScreenId() != GAME_ADS_SCREEN_ID)
    {
        bool prepared = eng_main_device->PrepareFor2DIfNeededAlt(1);
        m_menu_picture.DrawAllSets();
        if (prepared) eng_main_device->RestoreAfter2D();
    }
    else
        eng_main_device->ClearScreen();
    MWinScreens* screens = ScreensIfAny();
    if (m_mwin && screens && screens->IsOn())
    {
        screens->Render(MWIN_RENDER_BEFORE_COLLECTIONS);
        m_mwin->RenderMain();
        screens->Render(MWIN_RENDER_BEFORE_POPUPS);
        if (m_mwin->IsPopupOn())
            m_mwin->RenderPopups();
        else if (m_network_game)
            m_network_game->Render();
        screens->Render(MWIN_RENDER_AFTER_POPUPS);
    }
    else if (m_mwin)
    {
        m_mwin->RenderMain();
        if (m_network_game) m_network_game->Render();
        m_mwin->RenderPopups();
    }
    eng_main_device->EndRendering();
}

void Game::RenderScene(char board_only)
{
    if (!HasDevice()) return;
    if (board_only)
    {
        bool lighting = eng_main_device->TurnOffLightingIfOn();
        if (m_game_misc) m_game_misc->RenderBoard();
        if (lighting) eng_main_device->TurnOnLighting();
        return;
    }
    if (m_screen_mode != GAME_MODE_TABLE && m_screen_mode != GAME_MODE_DECK_PREVIEW) return;
    // The board set's background picture over the whole screen when it has one, else the cleared screen.
    eng_main_device->ClearScreen();
    if (m_sets && m_sets->BoardRenderBackground()) ApplySceneSettings();
    if (m_game_misc) m_game_misc->RenderBoard();
    GenClass* gen_class = GetGenClass();
    if (m_cards) m_cards->RenderBegin();
    if (gen_class) gen_class->RenderCardGroups();
    if (m_cribbage) m_cribbage->SceneButtonsRender();
    if (m_cards) m_cards->RenderEnd();
    if (m_cribbage) m_cribbage->RenderOverlay();
    // The table above stays still while the player leaves it alone; the
    // clock, the game time and the game-over effects below move over it.
    EngRenderMarkStillEnd();
    if (m_game_misc) m_game_misc->Render();
    if (m_cribbage && m_cribbage->GetEffects()) m_cribbage->GetEffects()->Render();
    if (m_mp) m_mp->Render();
}

void Game::DrawMenuButton(const float* rect, float alpha, char highlighted)
{
    if (!rect || !m_menu_button_texture.IsCreated()) return;
    const float* uv = m_menu_button_rects[highlighted ? 1 : 0];
    m_menu_button_texture.PositionRatioed(rect[0], rect[1], rect[2], rect[3]);
    m_menu_button_texture.DrawWithTextureCoordinatesAndColour(uv[0], uv[1], uv[2], uv[3], 1.0f, 1.0f, 1.0f, alpha);
}

// ---------------------------------------------------------------- input

char Game::InputEvent(int kind, int a, int b)
{
    // A held key stays with whoever took its press (the toolkit's record).
    if ((kind == ENG_INPUT_KEY_DOWN || kind == ENG_INPUT_KEY_UP || kind == ENG_INPUT_CHARACTER) && m_mwin &&
        m_mwin->KeyEventGoesNowhere(kind, a, b))
        return 1;
    if (IsNetworkAsleep() || !eng_main_window) return 0;
    // The session's chat and lobby panels come before the screens, except
    // over the advertisement. A key they take is theirs alone: the Escape
    // that leaves the chat does not also leave the table.
    if (m_mp && CurrentScreenId() != GAME_ADS_SCREEN_ID && m_mp->ProcessInput(kind, a, b))
    {
        if (kind == ENG_INPUT_KEY_DOWN && m_mwin) m_mwin->DropKeyPress(a);
        return 1;
    }
    if (m_mwin && m_mwin->HandleInput(kind, a, b)) return 1;
    switch (kind)
    {
    case ENG_INPUT_MOUSE_MOVE:
    {
        float x, y;
        memcpy(&x, &a, sizeof(x));
        memcpy(&y, &b, sizeof(y));
        MouseMove(x, y);
        return 0;
    }
    case ENG_INPUT_MOUSE_BUTTON:
        return MouseButton(a, b);
    case ENG_INPUT_KEY_DOWN:
        return KeyDown(a);
    default:
        return 0;
    }
}

void Game::MouseMove(float x, float y)
{
    m_last_mouse_move = (double)eng_main_time;
    m_window_pointer[0] = x;
    m_window_pointer[1] = y;
    EngMainConvertWindowPosToLayoutPos(x, y, &m_pointer[0], &m_pointer[1]);
    if (ScreensAreOn()) return;
    if (m_screen_mode != GAME_MODE_TABLE) return;
    GenClass* gen_class = GetGenClass();
    if (gen_class) gen_class->SetMousePosition(x, y);
    if (m_cribbage)
    {
        m_cribbage->SceneButtonsMouseMove();
        m_cribbage->UpdateCardUnderMouse();
    }
    _UserOptions* options = GetUserOptions(1);
    if (m_game_misc && options && options->HideMenu)
    {
        if (IsInMenuButtonCorner(m_pointer[0], m_pointer[1]))
            m_game_misc->ShowMenuButton(0);
        else
            m_game_misc->HideMenuButton();
    }
    if (m_game_misc) m_game_misc->MouseMove(m_pointer[0], m_pointer[1]);
}

char Game::MouseButton(int a, int b)
{
    if (ScreensAreOn() || m_screen_mode != GAME_MODE_TABLE || !eng_main_window) return 0;
    if (m_game_misc && m_game_misc->IsMenuButtonShown() && m_game_misc->IsInMenuButton(m_pointer[0], m_pointer[1]))
    {
        if (b == 0 && m_game_menu) m_game_menu->ReturnToMainMenu();
        return 1;
    }
    if (m_cribbage) m_cribbage->MouseButton(a, (char)b);
    return 0;
}

char Game::KeyDown(int key)
{
    // A key typed into a chat is the chat's alone.
    if (IsChatActive()) return 0;
    if (key == 27 && m_mwin && ScreensAreOn() && CurrentScreenId() == GAME_MAIN_SCREEN_ID && !m_mwin->IsPopupOn())
    {
        if (!eng_screen_windowed)
        {
            m_mwin->PopupSetButtonTextsWithExtra(EngLanguagesGetString("Main_ExitOrWindowedButtons", 0),
                                                 EngLanguagesGetString("Main_ExitOrWindowedButtons", 1), nullptr);
            m_mwin->PopupSetWideButtons();
            m_mwin->PopupYesNoCancel(nullptr, EngLanguagesGetString("Main_ExitOrWindowedMsg", 0),
                                     ExitQuestionFullScreenCB, this);
            return 1;
        }
        m_mwin->PopupSetButtonTexts(EngLanguagesGetString("Main_ExitOrWindowedButtons", 0), nullptr);
        m_mwin->PopupOkCancel(nullptr, EngLanguagesGetString("Main_ExitMsg", 0), ExitQuestionWindowedCB, this);
    }
    // A key that a window over the table (a screen, a popup, a box in them)
    // did not use is not the table's either: a letter typed into a name
    // would choose or play a card.
    if (!TableHasKeys()) return 0;
    return m_cribbage && m_cribbage->KeyPressed(key) ? 1 : 0;
}

void Game::ExitQuestionAnswered(char result, char full_screen)
{
    if (full_screen)
    {
        if (result == 1)
            EngMiscRequestProgramExit();
        else if (result == 2)
            g_toggle_fullscreen();
        if (m_mwin) m_mwin->PopupResetButtonWidths();
        return;
    }
    if (result != 0) EngMiscRequestProgramExit();
}

void Game::ReturnToMainMenu()
{
    if (!m_game_menu)
    {
        DebugError(ENG_FN, "No menu");
        return;
    }
    m_game_menu->ReturnToMainMenu();
}

void Game::StartNewNetworkGame()
{
    CribScreens* screens = GetScreens();
    MainCC* menu = screens ? screens->GetMainCC() : nullptr;
    if (!menu)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return;
    }
    menu->StartNewNetworkGame();
}

void Game::DoneWithScreen()
{
    HelpDoneCB(this);
}

void Game::ReloadBoardSet()
{
    if (m_screens && m_screens->GetModulesScreens()) m_screens->GetModulesScreens()->GetSetsCC()->ReloadSet();
}

EngUInt8* Game::GetBoardTextureQuality()
{
    return &ResolutionGetSettings()->BoardTextures;
}

void Game::ClearPendingEscape()
{
    if (m_mwin) m_mwin->DropKeyPress(27);
}

// ---------------------------------------------------------------- the player

namespace
{
char* UserHookLastPlayerField(int* size)
{
    _ResolutionSettings* settings = ResolutionGetSettings();
    *size = (int)sizeof(settings->LastPlayer);
    return settings->LastPlayer;
}

void UserHookAfterUserLoaded(GameRegistry* game, char new_player, char unload_sounds)
{
    if (game) GameOf(game)->AfterUserLoaded(new_player, unload_sounds);
}

void UserHookEndSplash()
{
    if (SplashIsOn()) SplashEnd();
}

UserClass* UserHookGetUser(GameRegistry* game)
{
    return game ? GameOf(game)->GetUser(1) : nullptr;
}

bool UserHookStartSplash(float x, float y, float w, float h)
{
    if (!SplashSetup("Splash", "Data\\Main\\0140.dat", nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr))
        return false;
    SplashSetRect(x, y, w, h, true);
    if (!SplashStart()) return false;
    SplashSkipFadeIn();
    return true;
}

bool UserHookSplashIsOn()
{
    return SplashIsOn();
}
void UserHookSplashSkipFadeIn()
{
    SplashSkipFadeIn();
}
void UserHookTickSplash()
{
    if (SplashIsOn()) SplashTick();
}
void UserHookRenderSplash()
{
    if (SplashIsOn()) SplashRender(0);
}
void UserHookStoreLanguage(const char* english_name)
{
    _ResolutionSettings* settings = ResolutionGetSettings();
    EngSafeStrcpy(settings->LanguageName, english_name ? english_name : "", sizeof(settings->LanguageName));
    settings->LanguageChosen = 1;
}
void UserHookSplashCreateGraphics()
{
    SplashCreateGraphics();
}
void UserHookSplashDestroyGraphics()
{
    SplashDestroyGraphics();
}
} // namespace

void GameInstallUserHooks()
{
    UserHooks hooks{};
    hooks.game_version = MainGetGameVersion;
    hooks.last_player_field = UserHookLastPlayerField;
    hooks.save_display_settings = ResolutionSaveSettings;
    hooks.after_user_loaded = UserHookAfterUserLoaded;
    hooks.end_splash = UserHookEndSplash;
    hooks.get_user = UserHookGetUser;
    hooks.start_splash = UserHookStartSplash;
    hooks.splash_is_on = UserHookSplashIsOn;
    hooks.splash_skip_fade_in = UserHookSplashSkipFadeIn;
    hooks.tick_splash = UserHookTickSplash;
    hooks.render_splash = UserHookRenderSplash;
    hooks.splash_create_graphics = UserHookSplashCreateGraphics;
    hooks.splash_destroy_graphics = UserHookSplashDestroyGraphics;
    hooks.store_language = UserHookStoreLanguage;
    UserSetHooks(&hooks);

    // The account shows its country by name (the profile's details).
    AccountHooks account_hooks{};
    // Signing out of the account closes the game's network connection.
    account_hooks.close_network = [](GameRegistry* game)
    {
        if (Mp* mp = game ? GameOf(game)->GetMp(1) : nullptr) mp->CloseNetworkControl();
    };
    account_hooks.country_name = [](const char* code, char* name, int size)
    {
        const char* english = code && code[0] ? CountryGetCountryNameFromCode(code) : nullptr;
        if (!english || !english[0]) return false;
        EngSafeStrcpy(name, english, size);
        return true;
    };
    AccountSetHooks(&account_hooks);
}

void Game::SaveUser(char log_when_not_loaded)
{
    if (!m_user || !m_user->IsLoaded())
    {
        if (log_when_not_loaded) DebugNoteTyped(DEBUG_NOTE_TYPE_2, m_user ? "User is not loaded." : "No user.");
        return;
    }
    m_user->Save(1);
    ResolutionUpdateSettingsFromCurrent();
    ResolutionSaveSettings();
}

void Game::SetupCardSounds()
{
    if (!m_cards) return;
    _UserOptions* options = GetUserOptions(1);
    if (options && options->CardSounds && m_sounds)
        m_cards->SetPlaySoundCB(SoundPlay, m_sounds);
    else
        m_cards->SetPlaySoundCB(nullptr, nullptr);
}

void Game::AfterUserLoaded(char, char unload_sounds)
{
    if (unload_sounds)
    {
        if (m_sounds && m_sounds->IsLoaded()) m_sounds->UnloadAllSounds();
        return;
    }
    _UserOptions* options = GetUserOptions(0);
    if (!options) return;
    options->LoadMark = 255;
    if (options->FlashBattery < 1 || options->FlashBattery > 99 || options->BatteryTrans > 100)
    {
        options->ShowBattery = 0;
        options->BatteryPos = 0;
        options->FlashBattery = 15;
        options->BatteryTrans = 75;
    }
    GenClass* gen_class = GetGenClass();
    if (gen_class) gen_class->ResetGame();
    if (!LoadUserGraphics())
    {
        EngMainShowPrematureExitMessage();
        EngMainCallExit(-1);
        return;
    }
    if (m_challenges)
    {
        char path[USER_FILE_NAME_SIZE];
        if (UserGetUserFileName(m_user->GetName(), path, ".cha") && EngFileExists(path, 0))
            m_challenges->LoadFromFile(path);
    }
    if (gen_class) gen_class->ResetGame();
    m_screen_mode = GAME_MODE_MENUS;
    if (m_game_misc) m_game_misc->SetupMenuButtonAreas();
    SetupCardSounds();
    GeneralControlUpdateAnimSpeed(this);
    if (m_stats) m_stats->CheckFileOk(0, 0);
    // The volume steps run from the tick, so the menu shows at once.
    m_volume_steps_left = num_volume_steps;
    m_next_volume_step = (double)eng_main_time;
    TickVolumeSteps();

    MWinScreens* screens = ScreensIfAny();
    if (screens && screens->IsOn())
        screens->GotoScreen(GAME_MAIN_SCREEN_ID, nullptr);
    else if (screens)
        screens->StartScreen(GAME_MAIN_SCREEN_ID, 1);
    _ResolutionSettings* settings = ResolutionGetSettings();
    if (settings->AboutOnce == 1)
    {
        if (screens) screens->GotoScreen(GAME_ABOUT_SCREEN_ID, nullptr);
        settings->AboutOnce = 2;
    }
    // After the screen change, which would close the battery note at once.
    if (m_screens) m_screens->GetDisplayCC()->ApplyBatteryOptions(nullptr, true);
    options->LoadCount++;
}

void Game::UserIsBeingUnloaded()
{
    if (!m_user || !m_user->IsLoaded())
    {
        DebugNoteTyped(DEBUG_NOTE_TYPE_2, m_user ? "User is not loaded." : "No user.");
        return;
    }
    if (NetworkGame* network_game = GetNetworkGame(1)) network_game->UserIsBeingUnloaded();
    if (m_challenges)
    {
        // The challenges replace their file whole; the old one stays until
        // the new one is complete.
        char path[USER_FILE_NAME_SIZE];
        if (UserGetUserFileName(m_user->GetName(), path, ".cha")) m_challenges->SaveToFile(path);
    }
    SaveUser(1);
    m_user->Unload();
    // The network layers end with the player: the router's mappings of this
    // run are taken back and the last rated game's players forgotten.
    if (!m_mp) MpFinalExit(1);
    m_volume_steps_left = 0;
    m_screen_mode = GAME_MODE_PLAYERS;
}

bool Game::LoadUserGraphics()
{
    if (!m_user || !m_user->IsLoaded()) return true;
    MWinButton* progress = UserScreensGetProgressButton(CurrentScreenId());
    if (progress && !progress->IsShown()) progress = nullptr;
    // The bar is drawn at most every tenth of a second (and always at its
    // end): each drawing is a whole frame of the start screen, which on a
    // software renderer takes longer than most stages.
    double last_frame = PlatClockNowSeconds();
    if (progress) EngMiscRenderFrameNow(1, 0);

    char result;
    for (int stage = 0;; stage++)
    {
        result = CreateUserGraphicsPart(stage);
        int percent = EngRoundFloat((float)stage / 0.13f);
        if (percent < 1) percent = 1;
        char text[96];
        snprintf(text, sizeof(text), "Loading Player %s: %d%%", m_user->GetName(), percent);
        if (progress)
        {
            progress->SetText(text);
            const double now = PlatClockNowSeconds();
            if (result <= 0 || now - last_frame >= progress_frame_seconds)
            {
                last_frame = now;
                EngMiscRenderFrameNow(1, 0);
            }
        }
        GameReportStep(text);
        if (result <= 0) break;
    }
    if (result < 0)
    {
        if (m_program)
            m_program->ForceExitNow(EngLanguagesGetStringOrDefault("Common_Error", "Error"), "Internal Error 0x03", 0);
        return false;
    }
    ReapplyScene();
    return true;
}

char Game::CreateUserGraphicsPart(int stage)
{
    if (stage == g_failing_stage) return -1;
    if (stage == 0)
    {
        m_deck_to_generate = 0;
        return 1;
    }
    if (stage == 1)
    {
        m_deck_to_generate = m_load_cards && m_load_cards->GenerateDeckIfNeeded(1, 0, 1) == 1;
        return 1;
    }
    if (stage == 2)
    {
        if (m_deck_to_generate && m_load_cards && m_load_cards->GenerateDeckIfNeeded(0, 0, 1) <= 0)
        {
            DebugError(ENG_FN, "Could not generate deck");
            return -1;
        }
        m_deck_to_generate = 0;
        return 1;
    }
    // Stage 11 refreshes the deck preview once that part exists; 3 to 5 are
    // kept free.
    if (stage >= 3 && stage <= 5) return 1;
    if (stage >= 6 && stage <= 10)
    {
        if (m_crib_cards && !m_crib_cards->CreateGraphicsPart(stage - 6))
        {
            DebugError(ENG_FN, "Could not load cards [%d]", stage - 6);
            return -1;
        }
        return 1;
    }
    if (stage == 12)
    {
        // The board set's background and the boards page's picture of it.
        if (m_screens && m_screens->GetModulesScreens()) m_screens->GetModulesScreens()->GetSetsCC()->UpdateBgTex();
        return 1;
    }
    if (stage == 11) return 1;
    return 0;
}
