#include "Resolution.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "EngDebug.h"
#include "EngMemory.h"

namespace
{
_ResolutionSettings g_settings;
float g_game_version = 0.0f;
float g_settings_version = 0.0f;
bool g_load_result = true;
float g_stored_game_version = -1.0f; // -1: the running version
char g_startup_window = 0;
bool g_weekly_stop = false;
char g_dialog_result = 1;
std::string g_calls;

void Record(const char* call)
{
    g_calls += std::string(call) + "\n";
}
} // namespace

void ResolutionSetup(int, int, float game_version, float settings_version, ResolutionWebPageCB, char, char, char, char,
                     char)
{
    g_game_version = game_version;
    g_settings_version = settings_version;
}

bool ResolutionLoadSettings()
{
    Record("Load");
    memset(&g_settings, 0, sizeof(g_settings));
    g_settings.SettingsVersion = g_settings_version;
    g_settings.GameVersion = g_stored_game_version < 0.0f ? g_game_version : g_stored_game_version;
    g_settings.StartupWindow = (unsigned char)g_startup_window;
    g_settings.CursorType = 1;
    g_settings.Sound = 1;
    EngSafeStrcpy(g_settings.LanguageName, "English", sizeof(g_settings.LanguageName));
    return g_load_result;
}

_ResolutionSettings* ResolutionGetSettings()
{
    return &g_settings;
}

bool ResolutionDoWeeklyVersionCheck()
{
    Record("WeeklyCheck");
    return g_weekly_stop;
}

char ResolutionDoDialog()
{
    Record("Dialog");
    return g_dialog_result;
}

void ResolutionUpdateSettingsFromCurrent()
{
    g_settings.GameVersion = g_game_version;
}

bool ResolutionSaveSettings()
{
    char line[32];
    snprintf(line, sizeof(line), "Save %d", g_settings.StartupWindow);
    Record(line);
    return true;
}

void ResolutionLogSettings(int suffix)
{
    char line[32];
    snprintf(line, sizeof(line), "Log %d", suffix);
    Record(line);
    DebugRawLine("Display settings: %s, sound %s", g_settings.CursorType ? "system cursor" : "texture cursor",
                 g_settings.Sound ? "on" : "off");
}

void ResolutionSetToggleSettings() {}

void ResolutionSetAnswersForTests(bool load_result, float stored_game_version, char startup_window, bool weekly_stop,
                                  char dialog_result)
{
    g_load_result = load_result;
    g_stored_game_version = stored_game_version;
    g_startup_window = startup_window;
    g_weekly_stop = weekly_stop;
    g_dialog_result = dialog_result;
}

const char* ResolutionGetCallsForTests()
{
    return g_calls.c_str();
}

void ResolutionResetForTests()
{
    ResolutionSetAnswersForTests(true, -1.0f, 0, false, 1);
    g_calls.clear();
    memset(&g_settings, 0, sizeof(g_settings));
}
