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

void Answer(WebResponse& response, int status, const char* text)
{
    response.status = status;
    response.set_content(text, "text/plain");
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
                   std::lock_guard<std::mutex> guard(data->Lock());
                   // Only the account's owner changes its details: the request carries
                   // the account's credential as the sign-in does.
                   nlohmann::json users;
                   if (!data->Read("users.json", &users)) return Answer(response, 200, "X NODB");
                   const std::string key = WebServiceFindUser(users["users"], who.substr(who.find(':') + 1));
                   if (key.empty()) return Answer(response, 200, "X UNUN");
                   nlohmann::json& user = users["users"][key];
                   const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
                   // A social sign-in links its identifier to the account of the e-mail
                   // address the site gave, on the game's word: the sites' tokens cannot
                   // be checked from here.
                   const bool social_link =
                       tag == "social_id" && who.compare(0, 6, "email:") == 0 && credential == value;
                   if (!social_link && !WebServiceIsOwnCredential(user, credential))
                       return Answer(response, 200, "X PWBD");
                   nlohmann::json details;
                   if (!data->ReadOrSetAside("details.json", &details)) return Answer(response, 200, "X NODB");
                   details[who][tag] = value;
                   if (!data->Write("details.json", details)) return Answer(response, 200, "X NODB");
                   user[tag == "country" ? "cc" : "social_id"] = value;
                   if (!data->Write("users.json", users)) return Answer(response, 200, "X NODB");
                   Answer(response, 200, "Y ");
               });
    WebServiceAddResultForms(server, data);
    WebServiceAddChallengeForms(server, data);
    return WebServiceAddAccountForms(server, options, data);
}
} // namespace

const WebServiceFormGroup web_service_network_forms = {
    "network",
    {{"data", "FOLDER keep the account forms' data as JSON files in FOLDER"},
     {"mail", "FOLDER write the account mails as files in FOLDER (default: DATA/mail)"}},
    AddNetworkForms,
};
