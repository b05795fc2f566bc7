#pragma once
// How often one account may file a report (a quitter, a player): at most
// web_service_reports_per_minute in any minute, so that no caller can make
// the service store without bound.
#include <string>

const int web_service_reports_per_minute = 5;

// True, and the report counted, when the sender (the report's kind and the
// account's key: each kind has its own budget) may file one now.
bool WebServiceMayReport(const std::string& sender);
