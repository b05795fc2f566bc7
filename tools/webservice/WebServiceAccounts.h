#pragma once
// The account forms of "/cgi-bin/network/": the account script's actions, the
// e-mail change, the quitter reports, the ratings and recent games, and the
// links of the mails the service writes into its mail folder.
#include <memory>

#include "WebService.h"

class WebServiceData;

// False (with a reason on the standard error stream) when the mail folder
// cannot be used.
bool WebServiceAddAccountForms(httplib::Server& server, const WebServiceOptions& options,
                               const std::shared_ptr<WebServiceData>& data);
