#include "WebServiceWriters.h"

bool WebServiceWriterTurns::Take(std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const unsigned long long ticket = m_next++;
    if (m_serving == ticket) return true;
    // Woken alone when its turn comes: the others sleep on.
    std::condition_variable mine;
    m_waiters[ticket] = &mine;
    const bool taken = mine.wait_for(guard, patience, [&] { return m_serving == ticket; });
    m_waiters.erase(ticket);
    // A ticket given up is passed over when the turns reach it.
    if (!taken) m_gave_up.insert(ticket);
    return taken;
}

void WebServiceWriterTurns::Give()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_serving++;
    for (auto skipped = m_gave_up.find(m_serving); skipped != m_gave_up.end(); skipped = m_gave_up.find(m_serving))
    {
        m_gave_up.erase(skipped);
        m_serving++;
    }
    auto next = m_waiters.find(m_serving);
    if (next != m_waiters.end()) next->second->notify_one();
}

unsigned WebServiceWriterTurns::Waiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return (unsigned)m_waiters.size();
}

WebServiceWriterTurns& WebServiceWriters()
{
    static WebServiceWriterTurns turns;
    return turns;
}
