/*
 * Gives the rest of the program its titles and version numbers as literals, and builds web page
 * addresses from a site that is read from the environment at each call.
 */
#include "MainConstants.h"

#include <cstdio>
#include <cstdlib>

const char* MainGetProgramTitle()
{
    return "Brindlewood Cribbage";
}

const char* MainGetDashLine()
{
    return "---------------------------------------------------------------------------";
}

const char* MainGetGameName()
{
    return "Cribbage";
}

float MainGetGameVersion()
{
    return 4.21f;
}

float MainGetFileVersion()
{
    return 4.1f;
}

const char* MainGetWebSiteAddress()
{
    const char* site = getenv("CRIBBAGE_WEB_SITE");
    return site && site[0] ? site : nullptr;
}

const char* MainGetWebPageUrl(int page)
{
    // Calls share this buffer: a caller that needs two addresses at once must copy the first
    // before asking for the second.
    static char url[512];
    const char* path = page == 1 ? "/cribbage/index.html" : page == 2 ? "/cribbage/forums/index.html" : nullptr;
    const char* site = MainGetWebSiteAddress();
    if (!path || !site) return nullptr;
    // An address that does not fit is no address.
    if (snprintf(url, sizeof(url), "%s%s", site, path) >= (int)sizeof(url)) return nullptr;
    return url;
}
