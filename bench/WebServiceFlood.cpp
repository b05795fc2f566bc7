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
#include <benchmark/benchmark.h>
#include <httplib.h>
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
} // namespace
