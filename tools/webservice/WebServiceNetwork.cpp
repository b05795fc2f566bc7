// The account forms the game sends to the web site, kept in the data folder.
#include <cstdlib>
#include <memory>

#include "WebService.h"
#include "WebServiceAccounts.h"
#include "WebServiceCodec.h"
#include "WebServiceData.h"
#include "WebServiceChallenges.h"
#include "WebServiceResults.h"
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
std::string UpdateDetails(WebServiceData& data, const std::string& who, const std::string& tag,
                          const std::string& value, const std::string& credential)
{
    std::lock_guard<std::mutex> guard(data.Lock());
    WebServiceTransaction transaction(data);
    if (!transaction.IsOpen()) return "X NODB";
    const std::string key = WebServiceFindUser(data, who.substr(who.find(':') + 1));
    nlohmann::json user;
    if (key.empty()) return "X UNUN";
    if (!WebServiceLoadUser(data, key, &user)) return "X NODB";
    if (!WebServiceIsOwnCredential(user, credential)) return "X PWBD";
    if (tag == "social_id") return !user.contains("hash") && user.value("social_id", "") == value ? "Y " : "X PWBD";
    if (!WebServiceSql(data.Db(), "INSERT OR REPLACE INTO details(who, tag, value) VALUES(?, ?, ?)")
             .Bind(who)
             .Bind(tag)
             .Bind(value)
             .Run())
        return "X NODB";
    user["cc"] = value;
    return WebServiceSaveUser(data, key, user) && transaction.Commit() ? "Y " : "X NODB";
}

bool AddNetworkForms(WebRouter& server, const WebServiceOptions& options)
{
    auto data = std::make_shared<WebServiceData>(options.Get("data"));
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
                   if (!data->IsOpen()) return Answer(response, 200, "X NODB");
                   // Nothing longer than the game's own fields: a name or an e-mail
                   // address, a country code or a social identifier.
                   if (who.size() > 6 + 99 || value.size() > (tag == "country" ? 6 : 21))
                       return Answer(response, 400, "N");
                   const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
                   Answer(response, 200, UpdateDetails(*data, who, tag, value, credential));
               });
    WebServiceAddResultForms(server, data);
    WebServiceAddChallengeForms(server, data);
    return WebServiceAddAccountForms(server, options, data);
}
} // namespace

const WebServiceFormGroup web_service_network_forms = {
    "network",
    {{"data", "FOLDER keep the service's records in FOLDER/records.db (JSON files there from before are imported)"},
     {"mail", "FOLDER write the account mails as files in FOLDER (default: DATA/mail)"}},
    AddNetworkForms,
};
