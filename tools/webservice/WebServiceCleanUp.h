#pragma once
// The clean-up of what nobody will use again. An account never activated and
// not in use is removed a week after its latest activation mail, with its
// mails; links past their end are forgotten with their mails; a mail file no
// link names is removed once it is an hour old (a mail is written before its
// link commits). It runs at most once an hour and removes all that is due, a
// few accounts a transaction so that no form waits long for its turn to write.
#include <mutex>
#include <string>

#include "WebServiceRecords.h"

class WebServiceCleanUp
{
  public:
    explicit WebServiceCleanUp(const std::string& mail_folder) : m_mail_folder(mail_folder) {}
    WebServiceCleanUp(const WebServiceCleanUp&) = delete;
    WebServiceCleanUp& operator=(const WebServiceCleanUp&) = delete;

    // Runs when an hour has passed since it last ran (or it never has).
    void Run(WebServiceRecords& records);

  private:
    void RemoveUnlinkedMails(WebServiceRecords& records, long long now);

    const std::string m_mail_folder;
    // When it last ran.
    std::mutex m_lock;
    long long m_swept = 0;
};
