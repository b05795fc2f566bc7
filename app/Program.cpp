#include "Program.h"

#include <cstring>
#include <new>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLanguages.h"
#include "EngMisc.h"
#include "Game.h"
#include "MainConstants.h"
#include "Resolution.h"

Program::Program() : m_game(nullptr) {}

Program::~Program() {}

char Program::InitCB(char* command_line)
{
    m_game = nullptr;
    CurlInterface_InitCurl();
    if (!SetupLanguagesAndModules()) return 0;
    SelectRenderer();
    char result = DoStartupChecks(command_line);
    if (result <= 0) return result;
    m_game = new (std::nothrow) Game(this, nullptr, -1);
    DebugAssert(m_game != nullptr, ENG_FN, "No game");
    return 1;
}

void Program::ShutdownCB()
{
    delete m_game;
    m_game = nullptr;
    CurlInterface_CleanupCurl();
    EngLanguagesReleaseAll();
}

bool Program::SetupLanguagesAndModules()
{
    const char* language = ResolutionGetSettings()->LanguageName;
    if (!EngLanguagesInit("Data\\Texts", language[0] ? language : nullptr, 1)) return false;
    if (!EngLanguagesAddCommonTextsPath()) return false;
    if (!EngLanguagesAddCardsTextsPath()) return false;
    return EngLanguagesInitFinished();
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
    return 1;
}
