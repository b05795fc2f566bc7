#pragma once
// The challenges' scripts: the server's date and time
// ("/cgi-bin/common/GetServerTime.cgi") and, per period, the challenge games
// and the standings ("/cgi-bin/cribbage/challenges/GetGamesList.cgi" and
// "GetStandings.cgi" with range_type and an eight-digit date). A period's
// lines are kept in the data folder as "challenges/<range>-<date>-games.txt"
// and "...-standings.txt"; a period without a file answers nothing.
#include <memory>

#include "WebService.h"

class WebServiceData;

void WebServiceAddChallengeForms(WebRouter& server, const std::shared_ptr<WebServiceData>& data);
