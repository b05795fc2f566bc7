/*
 * Writes the service's confirmation mails as files, checks the addresses they go to and decides
 * how often one may go out. A WebServiceMail creates its file when constructed, hands out the
 * matching confirmation through Link, and deletes the file on destruction unless Keep was called
 * first. Two limits work side by side: an account's own counters, held by the caller, and a
 * mailbox's counts, held in the records. Checking a limit does not use it up, so each sent mail
 * has to be counted by a separate call.
 */
#include "WebServiceMails.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

// The link leads back to the local address and port the request came in on, so it opens only where
// that address can be reached.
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
    // A time gmtime_r cannot convert leaves the date empty, and the mail is still made.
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

bool WebServicePlainAddress(const std::string& address)
{
    // This is the first "@"; a second one lands in the domain, where the loop below refuses it.
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at > 64 || address.size() > 254 || address[0] == '+') return false;
    // The local part: runs of letters, digits and marks, a dot between two.
    static const char k_marks[] = "#$&'*+-/=?^_`{|}~";
    // True while the last character read was not a dot. It refuses ".a" and "a..b" inside the loop
    // and "a." after it. The zero byte is tested apart because strchr would find it as the end of
    // k_marks.
    bool run = false;
    for (size_t i = 0; i < at; i++)
    {
        const char c = address[i];
        if (c == '.')
        {
            if (!run) return false;
            run = false;
        }
        else if (isalnum((unsigned char)c) || (c != 0 && strchr(k_marks, c)))
            run = true;
        else
            return false;
    }
    if (!run) return false;
    // The domain: labels of 1 to 63 letters, digits and inner hyphens, two at
    // least, the last (the top level) starting with a letter.
    size_t labels = 0, label_start = at + 1;
    for (size_t i = at + 1; i <= address.size(); i++)
    {
        if (i < address.size() && address[i] != '.')
        {
            if (!isalnum((unsigned char)address[i]) && address[i] != '-') return false;
            continue;
        }
        const size_t size = i - label_start;
        if (size == 0 || size > 63 || address[label_start] == '-' || address[i - 1] == '-') return false;
        labels++;
        if (i == address.size() && !isalpha((unsigned char)address[label_start])) return false;
        label_start = i + 1;
    }
    return labels >= 2;
}

// True means only that the records could be read: the mailbox has room when the refusal is also
// empty.
bool WebServiceMailboxHasRoom(WebServiceRecords& records, const std::string& mailbox, const std::string& from,
                              long long now, std::string* refusal)
{
    WebServiceMailboxMails mails;
    if (!records.MailboxMails(mailbox, WebNetworkKey(from), now - web_service_mailings_seconds, &mails)) return false;
    // The oldest mail of a full day leaving it makes room for one more.
    long long until = now;
    // Each limit can only push the time later, so the longest wait wins. With five mails from the
    // network, the latest 100 seconds ago and the oldest 80000, the waits are 200 and 6400
    // seconds, and the answer is "X MBTM 6400".
    if (mails.from_network > 0) until = std::max(until, mails.network_latest + k_spacing_seconds);
    if (mails.from_network >= web_service_mailbox_network_mails)
        until = std::max(until, mails.network_oldest + web_service_mailings_seconds);
    if (mails.all >= web_service_mailbox_mails)
        until = std::max(until, mails.all_oldest + web_service_mailings_seconds);
    refusal->clear();
    if (until > now) *refusal = "X MBTM " + std::to_string(until - now);
    return true;
}

// Counts under the same network key that WebServiceMailboxHasRoom looks up.
bool WebServiceCountMailboxMail(WebServiceRecords& records, const std::string& mailbox, const std::string& from,
                                long long sent)
{
    return records.AddMailboxMail(mailbox, WebNetworkKey(from), sent);
}

WebServiceMail::WebServiceMail(const std::string& folder, const WebRequest& request, const std::string& to,
                               const WebServiceMailText& text)
    : token(WebServiceHex(WebServiceRandomBytes(16))), sent((long long)WebServiceNow())
{
    // Leaves the name empty and Written() false, so the destructor has nothing to remove.
    if (!WebServicePlainAddress(to))
    {
        // Kept from before, and never written as anything but one recipient.
        fprintf(stderr, "cribbage-webservice: not mailed (%s): the address is not a plain one\n", text.subject.c_str());
        return;
    }
    // The result is not checked: the folder usually exists already, and a folder that could not be
    // made shows up as a failed write.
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

// The address and the expiry are not set here; WebServiceNewAddressLink adds them for its kind.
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
    // A name with a slash could reach outside the folder, so it is skipped. Files already gone are
    // not counted.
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
    // Room for 32 digits and the closing zero. The length stays 0 when ".txt" does not match, so
    // the name is then refused at its first character.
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
    // Applies across the change of day too, and also refuses when the clock has gone back behind
    // the last mail.
    if (now - mailed->sent < k_spacing_seconds) return false;
    return now - mailed->day_start >= web_service_mailings_seconds || mailed->day_sends < k_mails_a_day;
}

void WebServiceCountMail(WebServiceMailings* mailed, long long sent)
{
    // The day is a fixed span, not a sliding one: with day_start 1000, a mail at 87400 starts a
    // new day and becomes its first.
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
