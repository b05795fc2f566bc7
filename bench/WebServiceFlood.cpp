// cribbage-webservice under a wrong-credential flood: 256 connections from
// eight loopback addresses (127.0.0.11 to .18), each asking for an account's
// details with a wrong password, one request after another, while a player
// at 127.0.0.1 whose credential the service has proven before asks for her
// details, updates her country (a form that writes) and signs in again.
// Each failed check past the limits is refused without stretching the
// password, so the player's forms should take what they take without the
// flood. Reported: her forms' median and slowest time in the flood
// ("median_ms", "max_ms"), the same forms' median before the flood
// ("quiet_median_ms"), and the wrong credentials refused a second ("refused_per_s").
//
// And under a registration flood: 480 connections from sixteen addresses
// (127.0.0.21 to .36) signing up password accounts, one after another, for
// 20 s, under the service's own bounds on new accounts (/1) and without them
// (/0: every sign-up stretched, on half the workers), while the player asks
// for the server time and her details: her forms' median and slowest time,
// those answered busy ("busy"), and the flood's accounts made, refused and
// answered busy. Then 10,050 sign-ups from one address, one after another:
// the accounts made ("made") and refused ("refused").
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Account.h"
#include "EngMemory.h"
#include "LoopbackConnect.h"
#include "BenchWebService.h"
#include "WebServiceCodec.h"

namespace
{
using Clock = std::chrono::steady_clock;

const int k_victims = 40;
const int k_addresses = 8;
const int k_connections_per_address = 32;
const int k_player_rounds = 30;

std::string Coded(const std::string& text)
{
    return webcodec::Base64UrlEncode(text);
}

std::string Hash(const char* password)
{
    char* hash = Account_GetPasswordHashFromPassword(password);
    std::string out = hash ? hash : "";
    if (hash) EngFree(hash, 0, "bench");
    return out;
}

// One GET on a new connection from the loopback address given; the answer's
// body, or "" when none came.
std::string AskFrom(int port, const char* from, const std::string& target)
{
    const std::string answer = LoopbackAsk(port, from, target);
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? "" : answer.substr(body + 4);
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Flood(benchmark::State& state)
{
    for (auto _ : state)
    {
        BenchService service;
        if (!service.StartService("flood")) return state.SkipWithError(service.error.c_str());
        const int port = service.server.Port();
        auto get = [&](const std::string& target) { return AskFrom(port, "127.0.0.1", target); };
        auto join = [&](const std::string& name, const std::string& credential)
        {
            return get("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&ph=" + credential +
                       "&em=" + Coded(name + "@example.org") + "&cc=GB");
        };
        const std::string ann = Hash("secret-ann");
        bool made = join("Ann", ann) == "Y";
        for (int i = 0; made && i < k_victims; i++)
            made = join("Victim" + std::to_string(i), Hash(("victim" + std::to_string(i)).c_str())) == "Y";
        if (!made) return state.SkipWithError("an account was refused");
        const std::string details = "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Ann") + "&ph=" + ann;
        const std::string sign_in = "/cgi-bin/network/AccountsLogin.cgi?ac=2&un=" + Coded("Ann") + "&ph=" + ann;
        std::string country(std::string("_UN_:Ann_CC_:DE_#_").size() + 20, '\0');
        country.replace(0, 18, "_UN_:Ann_CC_:DE_#_");
        std::string sealed;
        webcodec::Seal("KTX_WORLF_58", country, &sealed);
        const std::string update = "/cgi-bin/network/UpdateDetailsIG.cgi?b=" + sealed + "&ph=" + ann;
        // The player's three forms, each timed; false when one failed.
        auto player = [&](std::vector<double>* times)
        {
            bool ok = true;
            for (const std::string* target : {&details, &update, &sign_in})
            {
                const Clock::time_point asked = Clock::now();
                const std::string answer = get(*target);
                times->push_back(std::chrono::duration<double>(Clock::now() - asked).count());
                ok = ok && answer.compare(0, 1, "Y") == 0;
            }
            return ok;
        };
        std::vector<double> quiet, flooded;
        long failed = 0;
        for (int round = 0; round < k_player_rounds; round++)
            failed += player(&quiet) ? 0 : 1;

        std::atomic<bool> stop{false};
        std::atomic<long> refused{0};
        std::vector<std::thread> flood;
        for (int a = 0; a < k_addresses; a++)
            for (int c = 0; c < k_connections_per_address; c++)
                flood.emplace_back(
                    [&, a, c]
                    {
                        const std::string from = "127.0.0." + std::to_string(11 + a);
                        for (int i = 0; !stop; i++)
                        {
                            const std::string victim = "Victim" + std::to_string((a * 32 + c + i) % k_victims);
                            const std::string wrong = "0123456789abcdef" + std::to_string(c * 1000 + i);
                            const std::string answer =
                                AskFrom(port, from.c_str(),
                                        "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded(victim) + "&ph=" + wrong);
                            if (answer.find("X PW") != std::string::npos) refused++;
                        }
                    });
        // Measured once the flood is under way and its checks are refused.
        const Clock::time_point until = Clock::now() + std::chrono::minutes(5);
        while (refused < 600 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long refused_before = refused;
        const Clock::time_point start = Clock::now();
        for (int round = 0; round < k_player_rounds; round++)
            failed += player(&flooded) ? 0 : 1;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long refused_during = refused - refused_before;
        stop = true;
        for (std::thread& thread : flood)
            thread.join();

        state.counters["median_ms"] = Median(flooded) * 1e3;
        state.counters["max_ms"] = flooded.empty() ? 0 : *std::max_element(flooded.begin(), flooded.end()) * 1e3;
        state.counters["quiet_median_ms"] = Median(quiet) * 1e3;
        state.counters["refused_per_s"] = (double)refused_during / seconds;
        state.counters["failed"] = (double)failed;
    }
}
BENCHMARK(Flood)->Name("flood/wrong_credentials_256")->Iterations(1)->UseRealTime();

// A password sign-up's query.
std::string Join(const std::string& name, const std::string& credential)
{
    return "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) + "&ph=" + credential +
           "&em=" + Coded(name + "@example.org") + "&cc=GB";
}

// A GET on a kept connection: the answer's status and body (0 when none came).
std::pair<int, std::string> AskOn(int sock, const std::string& target)
{
    const std::string head = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(sock, head.data(), head.size(), MSG_NOSIGNAL) != (ssize_t)head.size()) return {0, ""};
    std::string answer;
    char bytes[4096];
    for (;;)
    {
        const size_t end = answer.find("\r\n\r\n");
        if (end != std::string::npos)
        {
            const size_t length = answer.find("Content-Length: ");
            const size_t body = length == std::string::npos ? 0 : (size_t)atol(answer.c_str() + length + 16);
            if (answer.size() >= end + 4 + body) return {atoi(answer.c_str() + 9), answer.substr(end + 4, body)};
        }
        const ssize_t got = recv(sock, bytes, sizeof(bytes), 0);
        if (got <= 0) return {0, ""};
        answer.append(bytes, (size_t)got);
    }
}

void RegistrationFlood(benchmark::State& state)
{
    for (auto _ : state)
    {
        BenchService service;
        // The service's own bounds on new accounts, or none (every sign-up
        // stretched, on half the workers).
        const bool bounded = state.range(0) != 0;
        if (!service.StartService("registrations", {"--registrations-per-address", bounded ? "10" : "0",
                                                    "--registrations-per-minute", bounded ? "60" : "0"}))
            return state.SkipWithError(service.error.c_str());
        const int port = service.server.Port();
        const std::string ann = Hash("secret-ann");
        if (AskFrom(port, "127.0.0.1", Join("Ann", ann)) != "Y") return state.SkipWithError("Ann was refused");
        const std::string details = "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + Coded("Ann") + "&ph=" + ann;
        const std::string credential = Hash("flood-password");

        std::atomic<bool> stop{false};
        std::atomic<long> made{0}, refused{0}, busy_flood{0};
        std::vector<std::thread> flood;
        for (int a = 0; a < 16; a++)
            for (int c = 0; c < 30; c++)
                flood.emplace_back(
                    [&, a, c]
                    {
                        const std::string from = "127.0.0." + std::to_string(21 + a);
                        int sock = -1;
                        for (int i = 0; !stop; i++)
                        {
                            if (sock < 0) sock = LoopbackConnect(port, from.c_str());
                            if (sock < 0) continue;
                            const auto answer = AskOn(
                                sock, Join("J" + std::to_string(a) + "x" + std::to_string(c) + "x" + std::to_string(i),
                                           credential));
                            made += answer.second == "Y";
                            refused += answer.second == "X too_many";
                            busy_flood += answer.first == 503;
                            if (answer.first == 0 || answer.first == 503)
                            {
                                close(sock);
                                sock = -1;
                            }
                        }
                        if (sock >= 0) close(sock);
                    });
        std::vector<double> times;
        long busy = 0, failed = 0;
        const Clock::time_point until = Clock::now() + std::chrono::seconds(20);
        int sock = LoopbackConnect(port, "127.0.0.1");
        while (Clock::now() < until && sock >= 0)
        {
            const Clock::time_point asked = Clock::now();
            const auto time = AskOn(sock, "/cgi-bin/common/GetServerTime.cgi");
            times.push_back(std::chrono::duration<double>(Clock::now() - asked).count());
            const Clock::time_point asked_details = Clock::now();
            const auto own = AskOn(sock, details);
            times.push_back(std::chrono::duration<double>(Clock::now() - asked_details).count());
            busy += (time.first == 503) + (own.first == 503);
            failed += (time.first != 200) + (own.second.compare(0, 2, "Y ") != 0);
            if (time.first == 0 || own.first == 0)
            {
                close(sock);
                sock = LoopbackConnect(port, "127.0.0.1");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (sock >= 0) close(sock);
        stop = true;
        for (std::thread& thread : flood)
            thread.join();
        state.counters["median_ms"] = Median(times) * 1e3;
        state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end()) * 1e3;
        state.counters["asked"] = (double)times.size();
        state.counters["busy"] = (double)busy;
        state.counters["failed"] = (double)failed;
        state.counters["flood_made"] = (double)made;
        state.counters["flood_refused"] = (double)refused;
        state.counters["flood_busy"] = (double)busy_flood;
    }
}
BENCHMARK(RegistrationFlood)->Name("flood/registrations_480")->Arg(1)->Arg(0)->Iterations(1)->UseRealTime();

void SignUpsFromOneAddress(benchmark::State& state)
{
    for (auto _ : state)
    {
        BenchService service;
        if (!service.StartService("signups", {"--registrations-per-address", "10", "--registrations-per-minute", "0"}))
            return state.SkipWithError(service.error.c_str());
        const int sock = LoopbackConnect(service.server.Port(), "127.0.0.40");
        long made = 0, refused = 0, other = 0;
        const Clock::time_point start = Clock::now();
        for (int i = 0; sock >= 0 && i < 10050; i++)
        {
            const std::string name = "U" + std::to_string(i);
            const auto answer = AskOn(sock, "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + Coded(name) +
                                                "&fb=" + Coded("G_" + std::to_string(100000 + i)) +
                                                "&em=" + Coded(name + "@example.org") + "&cc=GB");
            made += answer.second == "Y";
            refused += answer.second == "X too_many";
            other += answer.second != "Y" && answer.second != "X too_many";
        }
        if (sock >= 0) close(sock);
        state.counters["made"] = (double)made;
        state.counters["refused"] = (double)refused;
        state.counters["other"] = (double)other;
        state.counters["seconds"] = std::chrono::duration<double>(Clock::now() - start).count();
    }
}
BENCHMARK(SignUpsFromOneAddress)->Name("flood/signups_one_address_10050")->Iterations(1)->UseRealTime();
} // namespace
