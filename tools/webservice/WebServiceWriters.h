#pragma once
// The turns of the process's writers at its records: a form that writes
// waits here, in the order it asked, before it begins its transaction and
// until that transaction ends, so that one worker at a time asks SQLite for
// the write lock. Left to SQLite, a writer finding the lock taken sleeps in
// its back-off (1, 2, 5, 10 ... 100 ms a try) whatever the time the holder
// needs, and a later writer may take the lock before an earlier one: a few
// forms wait hundreds of times the median. Here a waiting writer sleeps on a
// condition of its own and is woken, alone, when its turn comes.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

class WebServiceWriterTurns
{
  public:
    WebServiceWriterTurns() = default;
    WebServiceWriterTurns(const WebServiceWriterTurns&) = delete;
    WebServiceWriterTurns& operator=(const WebServiceWriterTurns&) = delete;

    // Waits for the caller's turn; false, with no turn taken (and its place
    // given up), when it has not come within patience.
    bool Take(std::chrono::milliseconds patience);
    // Ends the turn taken and begins the next writer's.
    void Give();
    // How many writers wait for their turn now.
    unsigned Waiting();

  private:
    std::mutex m_lock;
    // Tickets in the order asked: the one being served holds the turn.
    unsigned long long m_next = 0;
    unsigned long long m_serving = 0;
    // The waiting writers' conditions by ticket, and the tickets given up.
    std::map<unsigned long long, std::condition_variable*> m_waiters;
    std::set<unsigned long long> m_gave_up;
};

// The process's writers' turns (the service keeps one records database).
WebServiceWriterTurns& WebServiceWriters();
