// The account forms the game sends to the web site, kept in the data folder.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "WebService.h"
#include "WebServiceCodec.h"
#include "WebServiceCredentials.h"
#include "WebServiceRecords.h"
#include "WebServiceText.h"

namespace
{
// The key a form shares with the game: the same setting, with the same
// default, on both sides.
std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

// The details update's text: "_UN_:user_CC_:code_#_" or, for a social
// identifier, "_UN_:user_FB_:id_#_" or "_EM_:e-mail_FB_:id_#_".
bool ReadDetails(const std::string& text, std::string* who, std::string* tag, std::string* value)
{
    const std::string end = "_#_";
    if (text.size() < 5 + 5 + end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) return false;
    const std::string head = text.substr(0, 5);
    if (head != "_UN_:" && head != "_EM_:") return false;
    size_t middle = text.find("_CC_:", 5);
    if (middle == std::string::npos) middle = text.find("_FB_:", 5);
    if (middle == std::string::npos) return false;
    *who = (head == "_EM_:" ? "email:" : "user:") + text.substr(5, middle - 5);
    *tag = text.compare(middle, 5, "_CC_:") == 0 ? "country" : "social_id";
    *value = text.substr(middle + 5, text.size() - end.size() - middle - 5);
    return who->size() > 5 && !value->empty();
}

void Answer(WebResponse& response, int status, const std::string& text)
{
    response.status = status;
    response.set_content(text, "text/plain");
}

// Only the account's owner changes its details: the request carries the
// account's credential as the sign-in does. A social identifier is never
// linked to an account after it is made: the service cannot check the
// sites' tokens, so an e-mail address and a made-up identifier would
// otherwise take any account. A social sign-in ("_EM_:" and the site's
// identifier as the credential) signs in only to the account that this same
// identifier made; the game makes a new account for an unknown address.
std::string UpdateDetails(const std::string& folder, const std::string& who, const std::string& tag,
                          const std::string& value, const std::string& credential, const std::string& address)
{
    WebServiceRecords* records = WebServiceRecords::Here(folder);
    if (!records) return "X NODB";
    WebServiceAccount account;
    if (!records->FindAccount(who.substr(who.find(':') + 1), &account)) return "X UNUN";
    const WebServiceProof proof = WebServiceProve(*records, account, credential, address);
    if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    if (tag == "social_id") return !account.HasPassword() && account.social_id == value ? "Y " : "X PWBD";
    WebServiceRecords::Transaction transaction(*records);
    WebServiceAccount now;
    if (!transaction.IsOpen() || !records->AccountById(account.id, &now) || !WebServiceSameSecret(account, now))
        return "X NODB";
    now.country = value;
    return records->SetDetail(who, tag, value) && records->SaveAccount(now) && transaction.Commit() ? "Y " : "X NODB";
}

bool AddNetworkForms(WebRouter& server, const WebServiceOptions& options)
{
    const std::string folder = options.Get("data");
    // A folder that cannot be opened leaves the forms answering that the
    // records are not there.
    const bool open = !folder.empty() && WebServiceRecords::Open(folder);
    // The numbers were read within their ranges (below) before the start.
    if (options.Has("fail-after-writes"))
        WebServiceRecords::FailAfterWrites((int)options.Number("fail-after-writes", 0));
    // The sign-in budgets' pace and the tables kept in memory.
    WebServiceSignInLimits limits;
    limits.drain_seconds = (double)options.Number("sign-in-drain-seconds", (unsigned long)limits.drain_seconds);
    limits.address_counters = options.Number("failed-addresses", limits.address_counters);
    limits.proofs = options.Number("remembered-proofs", limits.proofs);
    WebServiceSetSignInLimits(limits);
    const std::string details_key = KeySetting("CRIBBAGE_DETAILS_KEY", "KTX_WORLF_58");
    server.Get("/cgi-bin/network/UpdateDetailsIG.cgi",
               [=](const WebRequest& request, WebResponse& response)
               {
                   // A country or a social identifier: the text is a few dozen bytes,
                   // so anything that unpacks larger is refused.
                   std::string plain;
                   bool too_large = false;
                   if (!request.has_param("b") ||
                       !webcodec::Open(details_key, request.get_param_value("b"), &plain, 4096, &too_large))
                       return Answer(response, too_large ? 413 : 400, "N");
                   plain = WebServiceFromGameText(plain.substr(0, plain.find('\0')));
                   std::string who, tag, value;
                   if (!ReadDetails(plain, &who, &tag, &value)) return Answer(response, 400, "N");
                   if (!open) return Answer(response, 200, "X NODB");
                   // Nothing longer than the game's own fields: a name or an e-mail
                   // address, a country code or a social identifier.
                   if (who.size() > 6 + 99 || value.size() > (tag == "country" ? 6 : 21))
                       return Answer(response, 400, "N");
                   const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
                   Answer(response, 200, UpdateDetails(folder, who, tag, value, credential, request.remote_addr));
               });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_network_forms = {
    "network",
    {{"data", "FOLDER keep the service's records in FOLDER/records.db (JSON files there from before are imported)"},
     {"fail-after-writes", "N  (tests) fail every form's transaction after its Nth write", 1, 1000},
     {"sign-in-drain-seconds", "S  return one failed sign-in to each budget every S seconds (default 60)", 1, 86400},
     {"failed-addresses", "N   count failed sign-ins of at most N addresses at once (default 100000)", 1, 100000000},
     {"remembered-proofs", "N  remember at most N proven credentials at once (default 10000)", 1, 100000000}},
    AddNetworkForms,
};
