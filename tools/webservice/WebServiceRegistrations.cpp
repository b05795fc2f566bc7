/*
 * Limits registrations in two ways: a sliding minute shared among networks, and an hourly count
 * per address. HasRoom and Take run the same decision, but only Take passes a ticket, so only it
 * counts. GiveBack uses that ticket to undo the count. One mutex guards the minute queue, its
 * per-network tallies and the address table, and the tallies must change together with the queue.
 */
#include "WebServiceRegistrations.h"

#include <algorithm>
#include <iterator>

#include "WebServiceHttp.h"

bool WebServiceRegistrations::HasRoom(const std::string& address)
{
    // The answer reserves nothing, so a later Take can still be refused.
    return Decide(address, nullptr);
}

bool WebServiceRegistrations::Take(const std::string& address, Ticket* ticket)
{
    return Decide(address, ticket);
}

bool WebServiceRegistrations::Decide(const std::string& address, Ticket* ticket)
{
    using namespace std::chrono;
    const Clock::time_point now = Clock::now();
    const std::string key = WebAddressKey(address), network = WebNetworkKey(address);
    std::lock_guard<std::mutex> guard(m_lock);
    // Expired entries leave the queue and their network's tally together; a tally reaching zero is
    // erased, so the map holds just networks present in the queue.
    while (!m_minute.empty() && now - m_minute.front().first >= minutes(1))
    {
        auto held = m_networks.find(m_minute.front().second);
        if (held != m_networks.end() && --held->second == 0) m_networks.erase(held);
        m_minute.pop_front();
    }
    if (per_minute)
    {
        auto held = m_networks.find(network);
        const unsigned holds = held == m_networks.end() ? 0 : held->second;
        // With per_minute 3 and k_network_shares 4 the division gives 0, which would refuse
        // everyone, hence the floor of 1.
        const unsigned share = std::max(1u, per_minute / k_network_shares);
        // Once the minute is full, a network holding nothing may still enter, until k_max_minute
        // stops everyone.
        if (holds >= share || (holds > 0 && m_minute.size() >= per_minute) || m_minute.size() >= k_max_minute)
            return false;
    }
    if (per_address)
    {
        auto found = m_addresses.find(key);
        // Only a look: nothing is counted.
        if (!ticket)
            return found == m_addresses.end() || now - found->second.start >= hours(1) ||
                   found->second.taken < per_address;
        if (found != m_addresses.end() && now - found->second.start >= hours(1))
        {
            m_addresses.erase(found);
            found = m_addresses.end();
        }
        if (found == m_addresses.end())
        {
            // Must precede the insertion, since it may erase entries to keep the table within
            // k_max_addresses.
            Room(now);
            found = m_addresses.emplace(key, Count{now, 0}).first;
        }
        if (found->second.taken >= per_address) return false;
        found->second.taken++;
        ticket->address_start = found->second.start;
    }
    if (!ticket) return true;
    if (per_minute)
    {
        m_minute.emplace_back(now, network);
        m_networks[network]++;
    }
    ticket->taken = true;
    ticket->address = key;
    ticket->network = network;
    ticket->at = now;
    return true;
}

void WebServiceRegistrations::GiveBack(const Ticket& ticket)
{
    if (!ticket.taken) return;
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_addresses.find(ticket.address);
    // A different start means the hour was restarted since, and the new count never included this
    // ticket.
    if (found != m_addresses.end() && found->second.start == ticket.address_start && found->second.taken > 0)
        found->second.taken--;
    for (auto entry = m_minute.rbegin(); entry != m_minute.rend(); ++entry)
        if (entry->first == ticket.at && entry->second == ticket.network)
        {
            // A reverse iterator's base() points one element past it, so stepping on first yields
            // the matched entry.
            m_minute.erase(std::next(entry).base());
            auto held = m_networks.find(ticket.network);
            if (held != m_networks.end() && --held->second == 0) m_networks.erase(held);
            break;
        }
}

void WebServiceRegistrations::Room(Clock::time_point now)
{
    if (m_addresses.size() < k_max_addresses) return;
    for (auto entry = m_addresses.begin(); entry != m_addresses.end();)
        entry = now - entry->second.start >= std::chrono::hours(1) ? m_addresses.erase(entry) : std::next(entry);
    // If dropping expired hours wasn't enough, the oldest live ones go, and those addresses start
    // afresh.
    while (m_addresses.size() >= k_max_addresses)
        m_addresses.erase(std::min_element(m_addresses.begin(), m_addresses.end(),
                                           [](const auto& a, const auto& b)
                                           { return a.second.start < b.second.start; }));
}
