#pragma once
// The account forms of "/cgi-bin/network/": the account script's actions, the
// e-mail change, the quitter reports, the ratings and recent games, and the
// links of the mails the service writes into its mail folder.
#include <string>

#include "WebService.h"

// False (with a reason on the standard error stream) when the mail folder
// cannot be used. The records are the data folder's (none when "").
bool WebServiceAddAccountForms(WebRouter& server, const WebServiceOptions& options, const std::string& folder);
