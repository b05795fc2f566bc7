#include "Program.h"

#include <cstring>
#include <new>

#include "Battery.h"
#include "Country.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngDevice.h"
#include "EngEncryption.h"
#include "EngLanguages.h"
#include "EngMisc.h"
#include "FileCipherKey.h"
#include "Game.h"
#include "LoadCards.h"
#include "MainConstants.h"
#include "Modules.h"
#include "Account.h"
#include "Mp.h"
#include "MpClientServer.h"
#include "MpPreGameControl.h"
#include "MpSystemGetIp.h"
#include "MpSystemInterface.h"
#include "EngMemory.h"
#include "EngWindow.h"
#include "MWin.h"
#include "PlatClock.h"
#include "PrefFolder.h"
#include "Resolution.h"
#include "ResolutionInternetTest.h"
#include "Sounds.h"
#include "Updater.h"
#include "UsersControl.h"

namespace
{
// Whether a blank-separated word of the command line is the given one.
bool CommandLineHasWord(const char* command_line, const char* word)
{
    const size_t length = strlen(word);
    for (const char* p = command_line; p && *p;)
    {
        while (*p == ' ')
            p++;
        const char* end = strchr(p, ' ');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n == length && strncmp(p, word, length) == 0) return true;
        p += n;
    }
    return false;
}

// The display settings' texture choices, as the card loader and the board ask for them.
int ProgramTextureQuality(char board)
{
    const _ResolutionSettings* settings = ResolutionGetSettings();
    return board ? settings->BoardTextures : settings->CardTextures;
}
} // namespace

void ProgramStopTransfers()
{
    UpdaterStopWeeklyCheck();
    ResolutionStopInternetTest();
}

void ProgramEndTransfers()
{
    ProgramStopTransfers();
    CurlInterface_CleanupCurl();
}

Program::Program() : m_game(nullptr) {}

Program::~Program() {}

char Program::InitCB(char* command_line)
{
    m_game = nullptr;
    m_time_startup = CommandLineHasWord(command_line, "-startuptime");
    // "-frametime": once a second the log has the frames drawn and left out
    // at rest and the mean and worst time of drawing one.
    SetFrameTimeLog(CommandLineHasWord(command_line, "-frametime"));
    // A still screen is not drawn again once the game's own idle rest would begin.
    SetRestAfterSeconds((float)GAME_IDLE_AFTER_SECONDS);
    // Set up once for the whole run; the program's end cleans it up after
    // every transfer has ended (ProgramEndTransfers).
    if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
    // The address discovery asks the maker's web site for the public address.
    MpSystemSetWebSiteHook(MainGetWebSiteAddress);
    // The internet test after the start-up dialog also tries the network's own sockets.
    ResolutionSetUdpTestCB(MpClientServerInternetTest);
    // A network game's details carry this program's platform letter.
    MpPreGameControlSetPlatformLetterHook(PlatformGetOwnLetter);
    MpPreGameControlSetPlatformIconHook(PlatformDrawIcon);
    // A quit game of the last days is reported through the account requests.
    MpSetReportQuitterHook(Account_ReportQuitter);
    // The lobby's status box and tables show the players' platform icons.
    MpSystemInterfaceSetPlatformIconHook(PlatformDrawIcon);
    if (!SetupLanguagesAndModules()) return 0;
    SelectRenderer();
    char result = DoStartupChecks(command_line);
    if (result <= 0) return result;
    m_game = new (std::nothrow) Game(this, nullptr, -1);
    DebugAssert(m_game != nullptr, ENG_FN, "No game");
    return 1;
}

char Program::PreCreateWindowCB(_EngCreateWindowParms*)
{
    // The window takes the parameters the display settings made.
    return 1;
}

char Program::PreDeviceInitCB()
{
    if (ResolutionGetSettings()->CursorType == 0 && eng_main_window)
        eng_main_window->SetupTextureCursor_PC("Data\\Main\\0160.dat", 2, 2, 14, 20, 1, 0, 0);
    SoundsSetSettingHook([]() { return &ResolutionGetSettings()->Sound; });
    SoundInit();
    return m_game ? m_game->PreDeviceInitCB() : 1;
}

char Program::PostDeviceInitCB()
{
    return m_game ? m_game->PostDeviceInitCB() : 1;
}

char Program::CreateGraphicsObjectsCB()
{
    if (!CreateMainGraphics()) return 0;
    return !m_game || m_game->CreateGraphics() ? 1 : 0;
}

void Program::DestroyGraphicsObjectsCB()
{
    if (m_game) m_game->DestroyGraphics();
    DestroyMainGraphics();
}

char Program::TickCB()
{
    if (!eng_main_device || !eng_main_device->IsCreated()) return 0;
    if (m_game && eng_main_window) m_game->Tick();
    // The weekly version check's answer: after a download the program ends so
    // that the new version can be installed.
    if (UpdaterPollWeeklyCheck()) QuitMainLoopQuietly();
    return 1;
}

void Program::RenderCB()
{
    if (m_game) m_game->Render();
    if (!m_time_startup || m_startup_timed || !m_game) return;
    // The frame just drawn is shown as soon as this returns.
    MWin* mwin = m_game->GetMWin(1);
    if (!mwin || !mwin->AreScreensOn() || mwin->GetCurrentScreen() != m_game->GetMainScreenId()) return;
    m_startup_timed = true;
    DebugNoteWithCaller(ENG_FN, "Startup time: %.3f s", PlatClockSecondsSinceProcessStart());
    EngMiscRequestProgramExit();
}

char Program::InputEventCB(int kind, int a, int b)
{
    return m_game ? m_game->InputEvent(kind, a, b) : 0;
}

void Program::LayoutChangedCB(int)
{
    // Only tablets change their layout.
}

void Program::ComputerSleepingCB(char sleeping)
{
    if (m_game) m_game->ComputerSleepingCB(sleeping);
}

void Program::MinimisedCB(char minimised)
{
    if (m_game) m_game->MinimisedCB(minimised);
}

void Program::DeviceCreatedCB()
{
    if (m_game) m_game->DeviceCreatedCB();
}

void Program::DeviceDestroyingCB()
{
    if (m_game) m_game->PrepareForShutdown();
}

void Program::ShutdownCB()
{
    if (m_game) m_game->UnloadSounds();
    delete m_game;
    m_game = nullptr;
    LoadCardsSetTextureQualitySource(nullptr);
    ProgramStopTransfers();
    SoundShutdown();
    EngLanguagesReleaseAll();
}

bool Program::CreateFontApart()
{
    if (m_main_font.IsCreated()) return true;
    if (!CribbageMWinCreateFontApart_Temp(0, "Data\\Main\\0100.dat", &m_main_font))
    {
        DebugError(ENG_FN, "Program::CreateFontApart() failed");
        return false;
    }
    return true;
}

bool Program::CreateMainGraphics()
{
    EngFontSetLogMissingChars(0);
    if (!CreateFontApart())
    {
        DebugError(ENG_FN, "Could not create font");
        return false;
    }
    // Players' flags and icons are a nicety: the program goes on without them.
    CountryCreateGraphics();
    PlatformCreateGraphics();
    return true;
}

EngTexture* Program::GetMenuBackground()
{
    // The menus can do without their background picture.
    if (!m_menu_background.IsCreated() && eng_main_device && eng_main_device->IsCreated() &&
        m_menu_background.LoadFromFile("Data\\Main\\0147.dat", 0, 2, 0))
        m_menu_background.PositionRatioed(0.0f, 0.0f, 640.0f, 480.0f);
    return &m_menu_background;
}

void Program::DestroyMainGraphics()
{
    m_menu_background.Destroy();
    CountryDestroyGraphics();
    PlatformDestroyGraphics();
    m_main_font.Destroy();
}

char CribbageMWinCreateFontApart_Temp(int font_number, const char* file_name, EngFont* font)
{
    if (!font || !file_name || !file_name[0]) return 0;
    if (font_number != 0)
    {
        DebugError(ENG_FN, "Bad font number %d", font_number);
        return 0;
    }
    _EngFontCreateOptionValue options[ENG_FONT_NUM_CREATE_OPTIONS];
    for (auto& option : options)
        option.f = 0.0f;
    options[0].i = 2;
    options[1].i = 7;
    options[2].i = 6;
    options[3].f = 0.0f;
    options[4].f = 0.766549f;
    options[5].i = 3;
    options[6].i = 2;
    options[7].i = 0;
    font->SetCreateOptions(options);
    // Every character up to 255: a player's name may hold any Windows-1252
    // letter, and those above 245 (o with diaeresis or stroke, u with
    // diaeresis, y with diaeresis...) would otherwise be drawn as nothing.
    if (!font->CreateFromFontFile(file_name, 1, 144, 32, 32, 255, nullptr, 0, 0.160404f, 0.204889f, 2.000135f, 6.747f,
                                  0.0f, 0.0f, 0.0f, 0.0f, 1))
    {
        DebugError(ENG_FN, "EngFont::Create failed <Main>");
        return 0;
    }
    return 1;
}

const char* Program_GetModulesItemFilenameCB(int item)
{
    switch (item)
    {
    case 1:
        return "Data\\Main\\0170.dat";
    case 9:
        return "Data\\Main\\0141.dat";
    case 10:
        return "Data\\Main\\0142.dat";
    case 11:
        return "Data\\Main\\0143.dat";
    case 12:
        return "Data\\Main\\0144.dat";
    case 14:
        return "Data\\Main\\0147.dat";
    default:
        DebugError(ENG_FN, "Unexpected item %d", item);
        return "";
    }
}

char Program_SetEngPictureTextureFileOverwriteCB(const char*, const char* texture_file, char* out, int size)
{
    const char* replacement = nullptr;
    if (texture_file && !strcmp(texture_file, "MainCribText.png"))
        replacement = "Data\\Main\\0171.dat";
    else if (texture_file && !strcmp(texture_file, "CardHandNew.png"))
        replacement = "Data\\Main\\0173.dat";
    if (!replacement || !out)
    {
        DebugError(ENG_FN, "Unexpected file <%s>", texture_file ? texture_file : "");
        return 0;
    }
    EngSafeStrcpy(out, replacement, size);
    return 1;
}

bool Program::SetupLanguagesAndModules()
{
    const char* language = ResolutionGetSettings()->LanguageName;
    if (!EngLanguagesInit("Data\\Texts", language[0] ? language : nullptr, 1)) return false;
    if (!EngLanguagesAddCommonTextsPath()) return false;
    if (!EngLanguagesAddCardsTextsPath()) return false;
    if (!EngLanguagesInitFinished()) return false;

    // The start screens show the title as an animated picture (item 1).
    _ModulesSettings modules;
    memset(&modules, 0, sizeof(modules));
    modules.TitleGraphicKind = 2;
    modules.LogoGraphicKind = 0;
    modules.SplashOn = 1;
    modules.TitleWidthScale = 0.75f;
    modules.TitleRect[0] = 170;
    modules.TitleRect[1] = 10;
    modules.TitleRect[2] = 300;
    modules.TitleRect[3] = 90;
    if (!ModulesSetup(&modules, Program_GetModulesItemFilenameCB)) return false;
    ModulesSetEngPictureTextureFileOverwriteCB(Program_SetEngPictureTextureFileOverwriteCB);
    CountrySetup(0, 0, nullptr, nullptr, 0, 0);
    return true;
}

bool Program::SelectRenderer()
{
    return SetMainDeviceType(ENG_DEVICE_DX9);
}

char Program::DoStartupChecks(const char* command_line)
{
    bool force_dialog = command_line && !strcmp(command_line, "CONFIGURATION");

    DebugRawLine("%s", MainGetProgramTitle());
    DebugRawLine("%s", MainGetDashLine());
    DebugRawLine("Game Version:  %0.3f", MainGetGameVersion());
    DebugRawLine("File Versions: %0.3f %0.3f %0.3f %0.3f", MainGetFileVersion(), 4.1f, 4.1f, 3.0f);
    DebugRawLine("%s", MainGetDashLine());
    DebugRawLine("Architecture: PC");
    DebugRawLine("%s", MainGetDashLine());

    if (ResolutionDoWeeklyVersionCheck()) return -1;

    bool show_dialog = force_dialog || !ResolutionLoadSettings();
    _ResolutionSettings* settings = ResolutionGetSettings();
    if (!show_dialog)
        show_dialog =
            settings->StartupWindow || !EngMiscAreFloatsNearlyEqual(settings->GameVersion, MainGetGameVersion());
    if (show_dialog)
    {
        settings->StartupWindow = 1;
        char result = ResolutionDoDialog();
        if (result <= 0) return result;
    }

    // The file keeps the flag set while the program runs, so a run that ends
    // without another save shows the dialog at the next start.
    unsigned char startup_window = settings->StartupWindow;
    settings->StartupWindow = 1;
    ResolutionUpdateSettingsFromCurrent();
    ResolutionSaveSettings();
    settings->StartupWindow = startup_window;

    ResolutionLogSettings(-1);
    // The card faces and the board are made at the qualities just chosen.
    LoadCardsSetTextureQualitySource(ProgramTextureQuality);
    return 1;
}

bool ProgramSetupEngineServices()
{
    // Every player file is enciphered with this key: without it no save or
    // load could work, so the start stops here, naming the setting.
    if (!EngEncryptionInit(ProgramGetFileCipherKey()))
    {
        EngMiscShowPopupMessage(ENG_POPUP_ERROR, "Brindlewood Cribbage",
                                "The setting CRIBBAGE_FILE_KEY must have 1 to 16 characters. "
                                "Change or remove it and start the game again.");
        return false;
    }
    // The folder is checked before the log moves into it.
    const char* folder = PrefFolderSetup("Brindlewood Cribbage", 0, nullptr);
    if (strcmp(folder, ".") == 0)
    {
        EngMiscShowPopupMessage(ENG_POPUP_ERROR, "Brindlewood Cribbage",
                                "The folder for the game's files (log, players and saved games) could not be made "
                                "in your application data folder. Check that it can be written to and start the "
                                "game again.");
        return false;
    }
    PrefFolderSetupLogFile("LogFile.txt");
    return true;
}
