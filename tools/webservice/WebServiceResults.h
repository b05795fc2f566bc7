#pragma once
// The network game's result forms of "/cgi-bin/network/": a finished game
// with its scores, a game's chat texts and a player's report of an opponent,
// each kept in the data folder's records. A game's second report pairs with
// its first within pair_seconds.
#include <string>

#include "WebService.h"

// The pairing window unless the command line says otherwise: a day, as long
// as a game's start is taken, so that a program whose report got no answer
// and sends it again at its next start still meets its opponent's report.
const long long web_service_pair_seconds = 86400;

void WebServiceAddResultForms(WebRouter& server, const std::string& folder, long long pair_seconds);
