#include "WebServiceSenders.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

bool WebServiceMayReport(const std::string& sender)
{
    using Clock = std::chrono::steady_clock;
    static std::mutex lock;
    static std::map<std::string, std::deque<Clock::time_point>> recent;
    std::lock_guard<std::mutex> guard(lock);
    const Clock::time_point now = Clock::now(), minute_ago = now - std::chrono::minutes(1);
    // Senders quiet for a minute are forgotten, so the table holds only the
    // accounts that reported within the last minute.
    for (auto entry = recent.begin(); entry != recent.end();)
    {
        while (!entry->second.empty() && entry->second.front() <= minute_ago)
            entry->second.pop_front();
        entry = entry->second.empty() ? recent.erase(entry) : std::next(entry);
    }
    std::deque<Clock::time_point>& times = recent[sender];
    if ((int)times.size() >= web_service_reports_per_minute) return false;
    times.push_back(now);
    return true;
}
