#pragma once
// The account forms of "/cgi-bin/network/": the account script's actions, the
// e-mail change, the quitter reports, the ratings and recent games, and the
// links of the mails the service writes into its mail folder.
#include <memory>
#include <nlohmann/json.hpp>

#include "WebService.h"

class WebServiceData;

// False (with a reason on the standard error stream) when the mail folder
// cannot be used.
bool WebServiceAddAccountForms(WebRouter& server, const WebServiceOptions& options,
                               const std::shared_ptr<WebServiceData>& data);

// Whether a credential sent with a form is the account's own: the password
// hash the game keeps (the digest inside it is compared) for an account with
// a password, the social identifier for one made by a social sign-in.
bool WebServiceIsOwnCredential(const nlohmann::json& user, const std::string& credential);
// The key of the account a user name (any case) or an e-mail address names,
// or "".
std::string WebServiceFindUser(WebServiceData& data, const std::string& name_or_email);
// The key of the account whose user name is exactly this one, or "".
std::string WebServiceExactUser(WebServiceData& data, const std::string& name);
bool WebServiceLoadUser(WebServiceData& data, const std::string& key, nlohmann::json* user);
bool WebServiceSaveUser(WebServiceData& data, const std::string& key, const nlohmann::json& user);
