#pragma once
// The challenges' scripts: the server's date and time
// ("/cgi-bin/common/GetServerTime.cgi") and, per period, the challenge games
// and the standings ("/cgi-bin/cribbage/challenges/GetGamesList.cgi" and
// "GetStandings.cgi" with range_type and an eight-digit date). A period's
// lines are kept in the service's records under "<range>-<date>-games" and
// "...-standings", taken in from the data folder's files
// "challenges/<range>-<date>-games.txt" and "...-standings.txt" at the start;
// a period without lines answers nothing.
#include <string>

#include "WebService.h"

void WebServiceAddChallengeForms(WebRouter& server, const std::string& folder);
