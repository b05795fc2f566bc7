/*
 * Registers three GET handlers on the router: one answers the local clock as sealed text, two
 * answer a period's stored lines in packed form. Each list request is first checked and turned
 * into a record name, which then selects the lines to pack. The handlers share no mutable state
 * here: records and keys are looked up anew for every request.
 */
#include "WebServiceChallenges.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string>

#include "WebServiceCodec.h"
#include "WebServiceRecords.h"

namespace
{
// A variable that is set but empty counts as unset, so the fallback is used then too.
std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

// The period's name, or "" when the query does not name one: the range 0-2
// and the date as eight digits.
std::string Period(const WebRequest& request, const char* kind)
{
    // With range_type=1, date=20240105 and kind "games" the result is "1-20240105-games". Only
    // digits are checked, not the calendar, so 20241399 passes as well.
    const std::string range = request.has_param("range_type") ? request.get_param_value("range_type") : "";
    const std::string date = request.has_param("date") ? request.get_param_value("date") : "";
    if (range.size() != 1 || range[0] < '0' || range[0] > '2' || date.size() != 8) return "";
    for (char c : date)
        if (!isdigit((unsigned char)c)) return "";
    return range + "-" + date + "-" + kind;
}

void AddList(WebRouter& server, const std::string& folder, const char* script, const char* kind)
{
    // The handler outlives this call, so folder is captured by copy. Only the pointer of kind is
    // copied, so callers must pass a string that lives as long as the router, such as a literal.
    server.Get(script,
               [folder, kind](const WebRequest& request, WebResponse& response)
               {
                   WebServiceRecords* records = WebServiceRecords::Here(folder);
                   // Missing records also leave the period empty, so both cases end in the 400
                   // below and records is not null after it.
                   const std::string period = records ? Period(request, kind) : "";
                   if (period.empty())
                   {
                       response.status = 400;
                       return;
                   }
                   std::string lines, packed;
                   records->ChallengeLines(period, &lines);
                   // A period nobody has played yet: an empty answer, an empty list.
                   if (lines.empty()) return response.set_content("", "text/plain");
                   if (!webcodec::Pack(KeySetting("CRIBBAGE_CHALLENGES_KEY", "MOVADSEK"), lines, &packed))
                   {
                       response.status = 500;
                       return;
                   }
                   response.set_content(packed, "application/octet-stream");
               });
}
} // namespace

void WebServiceAddChallengeForms(WebRouter& server, const std::string& folder)
{
    server.Get("/cgi-bin/common/GetServerTime.cgi",
               [](const WebRequest&, WebResponse& response)
               {
                   const time_t now = time(nullptr);
                   struct tm local;
                   // localtime_r fills the caller's own struct, so simultaneous requests do not
                   // share a buffer.
                   localtime_r(&now, &local);
                   char text[32];
                   strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
                   std::string envelope;
                   if (!webcodec::Seal(KeySetting("CRIBBAGE_SERVER_TIME_KEY", "KT_WNOPSLA"), text, &envelope))
                   {
                       response.status = 500;
                       return;
                   }
                   response.set_content(envelope, "text/plain");
               });
    AddList(server, folder, "/cgi-bin/cribbage/challenges/GetGamesList.cgi", "games");
    AddList(server, folder, "/cgi-bin/cribbage/challenges/GetStandings.cgi", "standings");
}

namespace
{
bool AddChallengeForms(WebRouter& server, const WebServiceOptions& options)
{
    // Records that cannot be opened leave the forms answering nothing.
    const std::string folder = options.Get("data");
    // An unset folder and a failed open both pass on "", and the forms are registered either way.
    WebServiceAddChallengeForms(server, !folder.empty() && WebServiceRecords::Open(folder) ? folder : "");
    return true;
}
} // namespace

const WebServiceFormGroup web_service_challenge_forms = {"challenges", {}, AddChallengeForms};
