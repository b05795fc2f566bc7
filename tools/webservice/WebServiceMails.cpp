#include "WebServiceMails.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "WebServiceCredentials.h"
#include "WebServiceData.h"
#include "WebServiceSecrets.h"

namespace
{
// Mails of one kind to one account: one every few minutes at most, and a few
// a day, the day counted from its first mail.
const long long k_spacing_seconds = 5 * 60;
const long long k_mails_a_day = 5;
// A new address is confirmed within a day of its mail.
const long long k_new_address_link_seconds = web_service_mailings_seconds;

std::string ConfirmLink(const WebRequest& request, const std::string& token)
{
    std::string host =
        request.local_addr.find(':') != std::string::npos ? "[" + request.local_addr + "]" : request.local_addr;
    return "http://" + host + ":" + std::to_string(request.local_port) + "/cgi-bin/network/Confirm.cgi?t=" + token;
}
} // namespace

WebServiceMailText WebServiceActivationText(const std::string& name)
{
    return {"Activate your account", "Welcome, " + name + "."};
}

WebServiceMailText WebServiceNewAddressText(const std::string& name)
{
    return {"Confirm your new e-mail address", "Your account " + name + " asked to use this address."};
}

WebServiceMailText WebServiceNewPlaceText(const std::string& name, const std::string& address, long long at)
{
    const time_t when_at = (time_t)at;
    struct tm day = {};
    char when[64] = "";
    if (gmtime_r(&when_at, &day)) strftime(when, sizeof(when), "%Y-%m-%d at %H:%M:%S UTC", &day);
    return {"A sign-in to your account from a new address",
            "Your account " + name + " was signed in to with its password from the address " + address + " on " + when +
                ", and refused: after too many wrong passwords, sign-ins from addresses your account has not "
                "used lately are paused for a while.\n\nIf that was you, open the link below from that same "
                "computer and network within an hour: that address then becomes one of your account's own, and "
                "you can sign in from it at once. If it was not you, somebody knows your password: change it."};
}

WebServiceMail::WebServiceMail(const std::string& folder, const WebRequest& request, const std::string& to,
                               const WebServiceMailText& text)
    : token(WebServiceHex(WebServiceRandomBytes(16))), sent((long long)WebServiceNow())
{
    mkdir(folder.c_str(), 0700);
    const std::string mail = "To: " + to + "\nSubject: " + text.subject + "\n\n" + text.text +
                             "\n\nOpen this link to confirm:\n" + ConfirmLink(request, token) + "\n";
    name = std::to_string(sent) + "-" + token + ".txt";
    m_path = folder + "/" + name;
    m_written = WebServiceWriteFile(m_path, mail);
}

WebServiceMail::~WebServiceMail()
{
    if (m_written && !m_kept) unlink(m_path.c_str());
}

WebServiceConfirmation WebServiceMail::Link(long long account, const std::string& kind) const
{
    WebServiceConfirmation link;
    link.account = account;
    link.kind = kind;
    link.sent = sent;
    link.mail = name;
    return link;
}

size_t WebServiceRemoveMails(const std::string& folder, const std::vector<std::string>& mails)
{
    size_t removed = 0;
    for (const std::string& mail : mails)
        if (mail.find('/') == std::string::npos && unlink((folder + "/" + mail).c_str()) == 0) removed++;
    return removed;
}

std::string WebServiceMailFolder(const WebServiceOptions& options)
{
    const std::string data = options.Get("data");
    return options.Get("mail", data.empty() ? "" : data + "/mail");
}

bool WebServiceMailFile(const std::string& name, long long* sent, std::string* token)
{
    char found[33] = "";
    int length = 0;
    if (sscanf(name.c_str(), "%lld-%32[0-9a-f].txt%n", sent, found, &length) != 2 || name[length] != 0 ||
        strlen(found) != 32)
        return false;
    *token = found;
    return true;
}

bool WebServiceMayMailAgain(const WebServiceMailings* mailed, long long now)
{
    if (!mailed) return true;
    if (now - mailed->sent < k_spacing_seconds) return false;
    return now - mailed->day_start >= web_service_mailings_seconds || mailed->day_sends < k_mails_a_day;
}

void WebServiceCountMail(WebServiceMailings* mailed, long long sent)
{
    if (sent - mailed->day_start >= web_service_mailings_seconds) mailed->day_start = sent, mailed->day_sends = 0;
    mailed->sent = sent;
    mailed->day_sends++;
}

bool WebServiceMaySendActivation(int status, const WebServiceActivation* activation, long long now)
{
    return status == 0 && WebServiceMayMailAgain(activation, now);
}

WebServiceConfirmation WebServiceNewAddressLink(const WebServiceMail& mail, long long account,
                                                const std::string& address)
{
    WebServiceConfirmation link = mail.Link(account, "email");
    link.email = address;
    link.until = mail.sent + k_new_address_link_seconds;
    return link;
}
