#pragma once
// The accounts' mails. Each is a file "TIME-TOKEN.txt" in the mail folder
// (the operator's mailer sends what it finds there) with a link that does what
// the mail asks once it is opened; what each mail says, and how often an
// account may be sent one, is written here once.
#include <string>
#include <vector>

#include "WebService.h"
#include "WebServiceHttp.h"
#include "WebServiceRecords.h"

// The folder the mails are written to: --mail, else the data folder's "mail"
// ("" with neither).
std::string WebServiceMailFolder(const WebServiceOptions& options);

// A mail's subject and the text above its link.
struct WebServiceMailText
{
    std::string subject, text;
};
WebServiceMailText WebServiceActivationText(const std::string& name);
WebServiceMailText WebServiceNewAddressText(const std::string& name);
// A sign-in refused at a new address, at a time (seconds since 1970).
WebServiceMailText WebServiceNewPlaceText(const std::string& name, const std::string& address, long long at);

// An address in its plain form, the only one taken: a local part of letters,
// digits and the usual marks in dot-separated runs (no quotes, comments,
// "%" or "!" routes, nor a leading "+"), one "@", and a domain name of
// dot-separated labels of letters, digits and inner hyphens whose last label
// starts with a letter. Any other form may name other mailboxes, or several,
// to a mailer that reads it.
bool WebServicePlainAddress(const std::string& address);

// A mail with a confirmation link, written into the mail folder before the
// form's transaction (a file's sync is slow) and taken back when the
// transaction does not keep its confirmation.
class WebServiceMail
{
  public:
    // Not written to an address that is not a plain one (one stored before
    // the forms took only those), which is logged.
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

// Mails nobody will use again, named as in the mail folder: how many files
// were removed.
size_t WebServiceRemoveMails(const std::string& folder, const std::vector<std::string>& mails);
// A file of the mail folder, by its name, that is a mail written here: its
// time and its link's token.
bool WebServiceMailFile(const std::string& name, long long* sent, std::string* token);

// How often an account is mailed, the same for its activation mails and its
// e-mail change mails: not within a few minutes of its last mail of the kind,
// nor past a few a day. Whether it may be mailed again now, by the mails of
// the kind sent to it (null when none is recorded); and a mail sent at a time,
// counted in its day.
bool WebServiceMayMailAgain(const WebServiceMailings* mailed, long long now);
void WebServiceCountMail(WebServiceMailings* mailed, long long sent);
// The mails' day: an account's mails of a kind are counted a day from its
// first (after which its count is of no more use: its day is over and its
// spacing passed), and a new address's link is good for a day.
const long long web_service_mailings_seconds = 86400;

// The mails to one mailbox, whatever their route (activation, e-mail change,
// new place) and however many accounts they are for, each counted against
// the network whose request caused it (WebNetworkKey): a network's requests
// cause at most a few a day and one every few minutes, all networks' a few
// more a day. What one network caused never refuses another's request
// within the day's mails from all.
const long long web_service_mailbox_network_mails = 5;
const long long web_service_mailbox_mails = 20;
// Whether a mailbox may be mailed now for a request from an address; when it
// may not, "X MBTM" and the seconds until it may is the answer. False on a
// failure of the records.
bool WebServiceMailboxHasRoom(WebServiceRecords& records, const std::string& mailbox, const std::string& from,
                              long long now, std::string* refusal);
// A mail sent to a mailbox for a request from an address, counted.
bool WebServiceCountMailboxMail(WebServiceRecords& records, const std::string& mailbox, const std::string& from,
                                long long sent);

// Whether an account of a status may be sent its activation mail again now,
// by its activation (null when it has none recorded): never once it is
// activated, and within the mails' bounds (its first, at the registration,
// counted).
bool WebServiceMaySendActivation(int status, const WebServiceActivation* activation, long long now);

// The link of a mail that changes an account's e-mail address: good for a day.
WebServiceConfirmation WebServiceNewAddressLink(const WebServiceMail& mail, long long account,
                                                const std::string& address);

// A link that proves a new address: mailed once an hour an account at most,
// and taken from that address within the hour.
const long long web_service_place_link_seconds = 3600;
