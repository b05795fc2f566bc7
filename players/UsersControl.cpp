#include "UsersControl.h"

#include "EngDebug.h"

namespace
{
_UsersControlSettings g_settings;
UsersControlItemFilenameCB g_item_filename = nullptr;
} // namespace

bool UsersControlSetup(const _UsersControlSettings* settings, UsersControlItemFilenameCB item_filename)
{
    if (!settings || !item_filename)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    g_settings = *settings;
    g_item_filename = item_filename;
    return true;
}

UsersControlItemFilenameCB UsersControlGetItemFilenameCB() { return g_item_filename; }

const _UsersControlSettings* UsersControlGetSettings() { return g_item_filename ? &g_settings : nullptr; }

void UsersControlShutdown()
{
    g_item_filename = nullptr;
    g_settings = _UsersControlSettings();
}
