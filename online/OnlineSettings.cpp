/*
 * Reads the web site and the shared keys from the environment and builds the script addresses for
 * online requests. A query takes its key first, then its address, and goes to the engine's data
 * query only when it has both. The address buffer and the flag behind the one-time log note are
 * shared by the whole module, without a lock.
 */
#include "OnlineSettings.h"

#include <cstdio>
#include <cstdlib>

#include "DataQuery.h"
#include "EngDebug.h"

namespace
{
// Rows are indexed directly by OnlineKey, so they must stand in the enum's order;
// ONLINE_KEY_RATINGS, for instance, has the value 3 and reads the fourth row.
struct KeySetting
{
    const char* name;
    const char* fallback;
};

// The values the maker's server is set up with unless both sides are told
// otherwise.
const KeySetting k_keys[ONLINE_KEY_COUNT] = {
    {"CRIBBAGE_DETAILS_KEY", "KTX_WORLF_58"},   {"CRIBBAGE_EMAIL_KEY", "VRQ_J_PLOVU_73"},
    {"CRIBBAGE_QUITTER_KEY", "TWD_HAK_SM_64"},  {"CRIBBAGE_RATINGS_KEY", "PLW_SOMBERLY_37"},
    {"CRIBBAGE_GAMES_KEY", "QZT_HOLVER_82"},    {"CRIBBAGE_AVATAR_KEY", "HMS_OKEZ_29"},
    {"CRIBBAGE_SERVER_TIME_KEY", "KT_WNOPSLA"}, {"CRIBBAGE_CHALLENGES_KEY", "MOVADSEK"},
    {"CRIBBAGE_RANKINGS_KEY", "TOLM_VAN_473"},  {"CRIBBAGE_TOURNAMENT_KEY", "MapleQuivers"},
};

bool g_told_offline = false;
char g_address[1024];
} // namespace

// The returned text lives in g_address and lasts until the next call overwrites it; callers must
// not free it.
const char* OnlineSettingsGetScriptAddress(const char* path)
{
    const char* site = getenv("CRIBBAGE_WEB_SITE");
    if (!site || !site[0])
    {
        if (!g_told_offline)
        {
            DebugNote("Online> No web site set (CRIBBAGE_WEB_SITE): the online features send nothing.");
            g_told_offline = true;
        }
        return nullptr;
    }
    if (!path) path = "";
    const int written = snprintf(g_address, sizeof(g_address), "%s%s", site, path);
    // snprintf returns the length the whole text needs, without its terminator, so 1023 characters
    // still fit and 1024 do not.
    if (written < 0 || written >= (int)sizeof(g_address))
    {
        DebugError(ENG_FN, "Script address too long <%s>", path);
        return nullptr;
    }
    return g_address;
}

const char* OnlineSettingsGetKey(OnlineKey key)
{
    if (key < 0 || key >= ONLINE_KEY_COUNT)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return nullptr;
    }
    const char* value = getenv(k_keys[key].name);
    return value && value[0] ? value : k_keys[key].fallback;
}

const char* OnlineSettingsGetKeyName(OnlineKey key)
{
    return key >= 0 && key < ONLINE_KEY_COUNT ? k_keys[key].name : nullptr;
}

_DataQueryResult* OnlineSettingsDataQuery(const char* path, json::Object* object, OnlineKey key, EngUInt32 max_answer)
{
    const char* key_text = OnlineSettingsGetKey(key);
    const char* address = OnlineSettingsGetScriptAddress(path);
    if (!address || !key_text) return nullptr;
    return DataDoQueryURLWithJsonObject(address, object, key_text, max_answer);
}

void OnlineSettingsResetForTests()
{
    g_told_offline = false;
}
