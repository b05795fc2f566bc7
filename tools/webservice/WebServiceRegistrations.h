#pragma once
// The bounds on new accounts. Each address (IPv6: its /64) makes at most
// per_address within an hour of its first. The last minute holds per_minute
// places shared by networks (IPv4 /24, IPv6 /48): a network holds at most a
// sixth of them, and once they are all taken only a network with none of them
// takes one more, so neither one network nor a few spend the minute for a
// newcomer elsewhere. A bound of 0 lifts it. A place is taken only by a
// registration that passed every check, and given back when the account is
// not made.
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

class WebServiceRegistrations
{
    using Clock = std::chrono::steady_clock;

  public:
    unsigned per_address = 0;
    unsigned per_minute = 0;

    // What a registration took, to be given back.
    struct Ticket
    {
        bool taken = false;
        std::string address, network;
        Clock::time_point address_start, at;
    };

    // Whether a place for one more is free now, nothing taken: a registration
    // its bounds refuse is told so before it waits for anything.
    bool HasRoom(const std::string& address);
    // Takes a place for one more, or false when a bound is reached.
    bool Take(const std::string& address, Ticket* ticket);
    void GiveBack(const Ticket& ticket);

  private:
    // Take, or with no ticket only the look of HasRoom.
    bool Decide(const std::string& address, Ticket* ticket);
    struct Count
    {
        Clock::time_point start;
        unsigned taken;
    };
    // The counts held stay bounded: the spent ones go first, then the oldest.
    void Room(Clock::time_point now);

    static const size_t k_max_addresses = 100000;
    // The places of the minute held at most, however many networks ask.
    static const size_t k_max_minute = 100000;
    static const unsigned k_network_shares = 6;
    std::mutex m_lock;
    std::unordered_map<std::string, Count> m_addresses;
    // The places taken in the last minute, oldest first, and each network's count of them.
    std::deque<std::pair<Clock::time_point, std::string>> m_minute;
    std::unordered_map<std::string, unsigned> m_networks;
};

// A place of the bounds on new accounts, given back unless the account is made.
class WebServiceRegistrationPlace
{
  public:
    WebServiceRegistrationPlace(WebServiceRegistrations& registrations, const std::string& address)
        : m_registrations(registrations)
    {
        m_registrations.Take(address, &m_ticket);
    }
    ~WebServiceRegistrationPlace()
    {
        if (!m_kept) m_registrations.GiveBack(m_ticket);
    }
    WebServiceRegistrationPlace(const WebServiceRegistrationPlace&) = delete;
    WebServiceRegistrationPlace& operator=(const WebServiceRegistrationPlace&) = delete;
    bool Taken() const { return m_ticket.taken; }
    void Keep() { m_kept = true; }

  private:
    WebServiceRegistrations& m_registrations;
    WebServiceRegistrations::Ticket m_ticket;
    bool m_kept = false;
};
