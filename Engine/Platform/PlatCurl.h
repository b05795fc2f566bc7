#pragma once
// What every libcurl transfer of the program shares: whether the library is
// set up (once, at the start, by its owner), and the safety options each
// transfer sets.
#include <curl/curl.h>

// The library's owner says when it has set it up and before it cleans up.
// A transfer started while it is not ready is refused: libcurl would set
// itself up on that thread, racing any other thread doing the same.
void PlatCurlSetReady(bool ready);
bool PlatCurlIsReady();

// IPv4, the peer's certificate and name checked, http and https only, and no
// signals from the library's own time-outs (transfers run on workers).
void PlatCurlSetSafeOptions(CURL* curl);
