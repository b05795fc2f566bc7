#pragma once
// Program-wide constants read by the player files, the network reports and
// the About screen.

const char* MainGetGameName();
float MainGetGameVersion();
// The layout version of the player file.
float MainGetFileVersion();
