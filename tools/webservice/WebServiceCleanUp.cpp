#include "WebServiceCleanUp.h"

#include <dirent.h>
#include <unistd.h>

#include <vector>

#include "WebServiceCredentials.h"
#include "WebServiceMails.h"

namespace
{
const long long k_unactivated_seconds = 7 * 24 * 3600;
const long long k_sweep_seconds = 3600;
const size_t k_removed_per_transaction = 100;
const long long k_unlinked_mail_seconds = 3600;
} // namespace

// The accounts never activated that are due, by the activations in the
// records, oldest first; then the links past their time; then the mail files
// no link names (used links' and replaced ones' from before their files were
// recorded), the folder's files looked up one by one.
void WebServiceCleanUp::Run(WebServiceRecords& records)
{
    const long long now = (long long)WebServiceNow();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_swept && now - m_swept < k_sweep_seconds) return;
        m_swept = now;
    }
    for (bool more = true; more;)
    {
        std::vector<long long> due;
        std::vector<std::string> mails;
        {
            WebServiceRecords::Transaction transaction(records);
            if (!transaction.IsOpen() ||
                !records.DueActivations(now - k_unactivated_seconds, k_removed_per_transaction, &due))
                return;
            for (long long account : due)
                if (!records.RemoveUnactivated(account, &mails)) return;
            if (!transaction.Commit()) return;
        }
        WebServiceRemoveMails(m_mail_folder, mails);
        more = due.size() >= k_removed_per_transaction;
    }
    for (bool more = true; more;)
    {
        std::vector<std::string> mails;
        {
            WebServiceRecords::Transaction transaction(records);
            if (!transaction.IsOpen() || !records.ForgetEndedLinks(now, k_removed_per_transaction, &mails, &more) ||
                !transaction.Commit())
                return;
        }
        WebServiceRemoveMails(m_mail_folder, mails);
    }
    RemoveUnlinkedMails(records, now);
}

void WebServiceCleanUp::RemoveUnlinkedMails(WebServiceRecords& records, long long now)
{
    DIR* folder = opendir(m_mail_folder.c_str());
    if (!folder) return;
    while (dirent* entry = readdir(folder))
    {
        long long sent = 0;
        std::string token;
        if (!WebServiceMailFile(entry->d_name, &sent, &token) || sent >= now - k_unlinked_mail_seconds) continue;
        WebServiceConfirmation link;
        bool linked = true;
        if (records.FindConfirmation(token, &link, &linked) && !linked)
            unlink((m_mail_folder + "/" + entry->d_name).c_str());
    }
    closedir(folder);
}
