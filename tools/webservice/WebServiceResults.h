#pragma once
// The network game's result forms of "/cgi-bin/network/": a finished game
// with its scores, a game's chat texts and a player's report of an opponent,
// each kept in the data folder's records. A game's second report pairs with
// its first within the pairing window.
#include <string>

#include "WebService.h"

// The pairing window unless the command line says otherwise: a day, as long
// as a game's start is taken, so that a program whose report got no answer
// and sends it again at its next start still meets its opponent's report.
const long long web_service_pair_seconds = 86400;
// No game is shorter: the same game (players, scores, room, type) with a
// start within this time of a counted one's start is that game sent again.
// Only tests whose games run many times as fast as a player's say otherwise.
const long long web_service_shortest_game_seconds = 180;

struct WebServiceResultTimes
{
    long long pair_seconds = web_service_pair_seconds;
    long long shortest_game_seconds = web_service_shortest_game_seconds;
};

void WebServiceAddResultForms(WebRouter& server, const std::string& folder, const WebServiceResultTimes& times);
