#include "WebServiceCleanUp.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "WebServiceCredentials.h"
#include "WebServiceData.h"
#include "WebServiceMails.h"
#include "WebServiceWriters.h"

namespace
{
const long long k_unactivated_seconds = 7 * 24 * 3600;
const auto k_pass_every = std::chrono::hours(1);
// Accounts removed, or links forgotten, a transaction: each takes a few
// milliseconds, so a form that wants to write meanwhile waits no longer.
const size_t k_removed_per_transaction = 20;
const long long k_unlinked_mail_seconds = 3600;
} // namespace

void WebServiceCleanUp::Start(const std::string& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_thread = std::thread([this, folder] { Run(folder); });
}

void WebServiceCleanUp::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool WebServiceCleanUp::Stopping()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}

void WebServiceCleanUp::Run(std::string folder)
{
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping)
    {
        guard.unlock();
        // The thread's own connection, as every thread that writes has.
        WebServiceRecords* records = WebServiceRecords::Here(folder);
        Removed removed;
        if (records && Pass(*records, &removed))
        {
            printf("cribbage-webservice: clean-up removed %lld accounts never activated, %lld links and %lld mail "
                   "files\n",
                   removed.accounts, removed.links, removed.files);
            fflush(stdout);
        }
        guard.lock();
        m_wake.wait_for(guard, k_pass_every, [this] { return m_stopping; });
    }
}

// The accounts never activated that are due, by the activations in the
// records, oldest first; then the links past their time (a new address's
// after its day, a new place's after its hour) and the counts of e-mail
// change mails and of mails to mailboxes whose day is over; then the mail
// files no link names (used links' and replaced ones' from before their files were
// recorded), the folder's files looked up one by one.
bool WebServiceCleanUp::Pass(WebServiceRecords& records, Removed* removed)
{
    const long long now = (long long)WebServiceNow();
    const long long due_before = now - k_unactivated_seconds;
    for (bool more = true; more;)
    {
        if (Stopping()) return false;
        // Read before the batch's transaction, so that the write lock is held
        // for the removals alone; each is decided again inside it.
        std::vector<long long> due;
        if (!records.DueActivations(due_before, k_removed_per_transaction, &due) || !Hold("read", due.size()))
            return false;
        std::vector<std::string> mails;
        long long gone = 0;
        {
            WebServiceRecords::Transaction transaction(records);
            if (!transaction.IsOpen() || !Hold("turn", due.size())) return false;
            for (long long account : due)
            {
                bool still_due = false;
                if (!records.RemoveUnactivated(account, due_before, &mails, &still_due)) return false;
                gone += still_due;
            }
            if (!transaction.Commit()) return false;
        }
        removed->files += (long long)WebServiceRemoveMails(m_mail_folder, mails);
        removed->accounts += gone;
        more = due.size() >= k_removed_per_transaction;
    }
    for (bool more = true; more;)
    {
        if (Stopping()) return false;
        std::vector<std::string> mails;
        size_t forgotten = 0;
        {
            WebServiceRecords::Transaction transaction(records);
            if (!transaction.IsOpen() ||
                !records.ForgetEndedLinks(now, k_removed_per_transaction, &mails, &forgotten) || !transaction.Commit())
                return false;
        }
        removed->files += (long long)WebServiceRemoveMails(m_mail_folder, mails);
        removed->links += (long long)forgotten;
        more = forgotten >= k_removed_per_transaction;
    }
    // The counts of mails (to accounts, to mailboxes) whose day is over.
    for (bool more = true; more;)
    {
        if (Stopping()) return false;
        size_t forgotten = 0;
        WebServiceRecords::Transaction transaction(records);
        if (!transaction.IsOpen() ||
            !records.ForgetMailCounts(now - web_service_mailings_seconds, k_removed_per_transaction, &forgotten) ||
            !transaction.Commit())
            return false;
        more = forgotten >= k_removed_per_transaction;
    }
    RemoveUnlinkedMails(records, now, removed);
    return true;
}

bool WebServiceCleanUp::Hold(const char* point, size_t due)
{
    auto named = [&]
    {
        std::string says;
        return WebServiceReadFile(m_hold, &says) && says.compare(0, strlen(point), point) == 0;
    };
    if (m_hold.empty() || due == 0 || !named()) return !Stopping();
    printf("cribbage-webservice: clean-up holding %zu due accounts at its %s\n", due, point);
    fflush(stdout);
    const bool for_a_form = strcmp(point, "turn") == 0;
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping && named() && !(for_a_form && WebServiceWriters().Waiting() > 0))
        m_wake.wait_for(guard, std::chrono::milliseconds(5));
    return !m_stopping;
}

void WebServiceCleanUp::RemoveUnlinkedMails(WebServiceRecords& records, long long now, Removed* removed)
{
    DIR* folder = opendir(m_mail_folder.c_str());
    if (!folder) return;
    while (dirent* entry = readdir(folder))
    {
        if (Stopping()) break;
        long long sent = 0;
        std::string token;
        if (!WebServiceMailFile(entry->d_name, &sent, &token) || sent >= now - k_unlinked_mail_seconds) continue;
        WebServiceConfirmation link;
        bool linked = true;
        if (records.FindConfirmation(token, &link, &linked) && !linked &&
            unlink((m_mail_folder + "/" + entry->d_name).c_str()) == 0)
            removed->files++;
    }
    closedir(folder);
}
