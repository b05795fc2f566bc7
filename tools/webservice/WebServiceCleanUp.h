#pragma once
// The clean-up of what nobody will use again. An account never activated and
// not in use is removed a week after its latest activation mail, with its
// mails; links past their end are forgotten with their mails, and an
// account's count of e-mail change mails once its day is over; a mail file no
// link names is removed once it is an hour old (a mail is written before its
// link commits).
//
// It runs on the service's own clock, never inside a form: a thread of its
// own, started and stopped with the service's other workers, takes a pass when
// the service starts and then every hour, and each pass removes all that is
// due then, a few accounts a transaction. Its transactions take their turns
// among the forms' (WebServiceWriters.h), so a form waits at most for one
// short transaction, never for the pass. An account found due is removed only
// if it is still due in the transaction that removes it: a sign-in that marks
// it in use meanwhile keeps it (and one that comes after finds it gone). Each
// pass ends with a line on the standard output saying what it removed, every
// mail file counted.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "WebServiceRecords.h"

class WebServiceCleanUp
{
  public:
    // What one pass removed.
    struct Removed
    {
        long long accounts = 0, links = 0, files = 0;
    };

    explicit WebServiceCleanUp(const std::string& mail_folder) : m_mail_folder(mail_folder) {}
    ~WebServiceCleanUp() { Stop(); }
    WebServiceCleanUp(const WebServiceCleanUp&) = delete;
    WebServiceCleanUp& operator=(const WebServiceCleanUp&) = delete;

    // Starts the passes on the records of a data folder opened before.
    void Start(const std::string& folder);
    // Ends the passes: one running stops after its transaction.
    void Stop();
    // One pass now, on the calling thread's records; false when it could not
    // end (the records failed, or the clean-up is stopping).
    bool Pass(WebServiceRecords& records, Removed* removed);
    // Test aid, set before Start: each batch of accounts found due waits,
    // saying so on the standard output, while the file names the point it is
    // at: "read" once the batch is read, its removal not begun; "turn" once
    // its turn to write is taken, and then only until a form waits for it.
    void SetHold(const std::string& file) { m_hold = file; }

  private:
    void Run(std::string folder);
    bool Stopping();
    // False when the clean-up is stopping.
    bool Hold(const char* point, size_t due);
    void RemoveUnlinkedMails(WebServiceRecords& records, long long now, Removed* removed);

    const std::string m_mail_folder;
    std::string m_hold;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
