#pragma once
// The accounts' mails. Each is a file "TIME-TOKEN.txt" in the mail folder
// (the operator's mailer sends what it finds there) with a link that does what
// the mail asks once it is opened; what each mail says, and how often an
// account may be sent one, is written here once.
#include <string>
#include <vector>

#include "WebServiceHttp.h"
#include "WebServiceRecords.h"

// A mail's subject and the text above its link.
struct WebServiceMailText
{
    std::string subject, text;
};
WebServiceMailText WebServiceActivationText(const std::string& name);
WebServiceMailText WebServiceNewAddressText(const std::string& name);
// A sign-in refused at a new address, at a time (seconds since 1970).
WebServiceMailText WebServiceNewPlaceText(const std::string& name, const std::string& address, long long at);

// A mail with a confirmation link, written into the mail folder before the
// form's transaction (a file's sync is slow) and taken back when the
// transaction does not keep its confirmation.
class WebServiceMail
{
  public:
    WebServiceMail(const std::string& folder, const WebRequest& request, const std::string& to,
                   const WebServiceMailText& text);
    ~WebServiceMail();
    WebServiceMail(const WebServiceMail&) = delete;
    WebServiceMail& operator=(const WebServiceMail&) = delete;
    bool Written() const { return m_written; }
    void Keep() { m_kept = true; }
    // The link's row: what it does, with this mail's time and file.
    WebServiceConfirmation Link(long long account, const std::string& kind) const;
    const std::string token;
    const long long sent;
    std::string name;

  private:
    std::string m_path;
    bool m_written = false;
    bool m_kept = false;
};

// Mails nobody will use again, named as in the mail folder.
void WebServiceRemoveMails(const std::string& folder, const std::vector<std::string>& mails);
// A file of the mail folder, by its name, that is a mail written here: its
// time and its link's token.
bool WebServiceMailFile(const std::string& name, long long* sent, std::string* token);

// Whether an account of a status may be sent its activation mail again now,
// by its activation (null when it has none recorded): never once it is
// activated, not within a few minutes of the last one, nor past a few a day
// (its first, at the registration, counted).
bool WebServiceMaySendActivation(int status, const WebServiceActivation* activation, long long now);
// An activation mail sent at a time, counted in its day.
void WebServiceCountActivation(WebServiceActivation* activation, long long sent);

// A link that proves a new address: mailed once an hour an account at most,
// and taken from that address within the hour.
const long long web_service_place_link_seconds = 3600;
