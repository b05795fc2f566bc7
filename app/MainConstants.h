#pragma once
// Program-wide constants read by the player files, the network reports, the
// start-up and the About screen.

const char* MainGetProgramTitle();
const char* MainGetGameName();
float MainGetGameVersion();
// The layout version of the player file and of the display settings.
float MainGetFileVersion();
// The maker's web site (CRIBBAGE_WEB_SITE), or null when it is not set.
const char* MainGetWebSiteAddress();
// Page 1 the game's home page, 2 its forum; null for any other page or
// without a web site.
const char* MainGetWebPageUrl(int page);
// The log's separator line: 75 dashes.
const char* MainGetDashLine();
