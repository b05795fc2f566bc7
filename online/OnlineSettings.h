#pragma once
// Where the online features meet the maker's web site: the address of each of
// its scripts and the keys shared with it. The site is the CRIBBAGE_WEB_SITE
// setting; without it every online request ends at once, sending nothing,
// and the run's log says so once. Each key is a setting of its own
// (CRIBBAGE_..._KEY) with the value the server is set up with by default.
#include "EngTypes.h"

struct _DataQueryResult;
namespace json
{
class Object;
}

enum OnlineKey
{
    ONLINE_KEY_DETAILS = 0, // country and social identifier updates
    ONLINE_KEY_EMAIL,       // e-mail change
    ONLINE_KEY_QUITTER,     // quitter report
    ONLINE_KEY_RATINGS,     // ratings query and reply
    ONLINE_KEY_GAMES,       // recent games query and reply
    ONLINE_KEY_AVATAR,      // avatar upload
    ONLINE_KEY_SERVER_TIME, // the challenges' server time
    ONLINE_KEY_CHALLENGES,  // challenge lists and standings
    ONLINE_KEY_RANKINGS,    // rankings query and reply
    ONLINE_KEY_TOURNAMENT,  // tournament texts
    ONLINE_KEY_COUNT
};

// "<site><path>" in a buffer of the module's; null without a site or when the
// address does not fit (an address cut short would name another script).
const char* OnlineSettingsGetScriptAddress(const char* path);
// The key's setting, or its default when unset or empty.
const char* OnlineSettingsGetKey(OnlineKey key);
// The setting's name, for the log and the README.
const char* OnlineSettingsGetKeyName(OnlineKey key);
// A data script's table for a JSON query under a key: null at once without a
// site, else the engine's data query.
_DataQueryResult* OnlineSettingsDataQuery(const char* path, json::Object* object, OnlineKey key, EngUInt32 max_answer);
// The once-per-run note about a missing site may be written again.
void OnlineSettingsResetForTests();
