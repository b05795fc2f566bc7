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
// a password, the social identifier for one without.
bool WebServiceIsOwnCredential(const nlohmann::json& user, const std::string& credential);
// The key in "users" of the account a user name (any case) or an e-mail
// address names, or "".
std::string WebServiceFindUser(const nlohmann::json& users, const std::string& name_or_email);
