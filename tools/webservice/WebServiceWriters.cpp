#include "WebServiceWriters.h"

bool WebServiceWriterTurns::Take(std::chrono::milliseconds patience)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const unsigned long long ticket = m_next++;
    if (m_serving == ticket) return true;
    m_waiting++;
    const bool taken = m_changed.wait_for(guard, patience, [&] { return m_serving == ticket; });
    m_waiting--;
    // A ticket given up is passed over when the turns reach it.
    if (!taken) m_gave_up.insert(ticket);
    return taken;
}

void WebServiceWriterTurns::Give()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_serving++;
        for (auto skipped = m_gave_up.find(m_serving); skipped != m_gave_up.end(); skipped = m_gave_up.find(m_serving))
        {
            m_gave_up.erase(skipped);
            m_serving++;
        }
        if (!m_waiting) return;
    }
    // Every waiter looks whether the turn is its own; there are no more of
    // them than workers.
    m_changed.notify_all();
}

unsigned WebServiceWriterTurns::Waiting()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_waiting;
}

WebServiceWriterTurns& WebServiceWriters()
{
    static WebServiceWriterTurns turns;
    return turns;
}
