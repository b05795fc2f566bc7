// cribbage-webservice taking 10,000 game reports on 127.0.0.1, as two
// programs send them: 5,000 games between 100 accounts, each reported by
// both of its players, the second report of each pair moving both ratings.
// Reported: the milliseconds the first 1,000 reports took ("first_ms"), the
// last 1,000 ("last_ms") and their ratio ("last_over_first"), which stays
// near 1 when a report's cost does not grow with the games stored; and,
// beside the floor measured in the same run (bare SQLite writing the same
// rows, each report in one transaction, a thousand before each thousand
// reports, at one writer: BenchSqliteFloor.h), the median report's time ("median_ms"), the
// floor's median transaction's ("floor_median_ms") and their ratio
// ("over_floor"). Beside them, the same floor behind HTTP: a bare
// libmicrohttpd server (BenchBareServer.h), on records of its own, that
// writes one floor transaction on its polling thread for each post the same
// client makes of a sealed report, and answers "Y", with nothing of the
// service's own, a thousand of its posts before each thousand reports: its
// median post's time ("server_floor_median_ms"), its ratio to the floor's
// ("server_floor_over_floor"), and the median report's time over it
// ("over_server_floor").
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchBareServer.h"
#include "BenchSqliteFloor.h"
#include "BenchWebService.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"

namespace
{
using Clock = std::chrono::steady_clock;

const int k_players = 100;
const int k_reports = 10000;
const int k_window = 1000;

std::string Sealed(const char* key, const std::string& text)
{
    std::string envelope;
    webcodec::Seal(key, text + std::string(1, '\0'), &envelope);
    return envelope;
}

std::string Name(int player)
{
    return BenchPlayerName(player);
}

// Social accounts: their credential is checked without a slow hash, so the
// figures are the records' cost.
std::string Credential(int player)
{
    return BenchPlayerCredential(player);
}

// Side's report of a game a won against b, as the game seals it.
std::string SealedReport(int a, int b, int lost_with, const std::string& start, int side)
{
    const nlohmann::json report = {{"vr", 1.1},
                                   {"pr", "Cribbage"},
                                   {"rn", ""},
                                   {"gt", 2},
                                   {"ru", "00"},
                                   {"u1", Name(a)},
                                   {"s1", 121},
                                   {"c1", 1},
                                   {"u2", Name(b)},
                                   {"s2", lost_with},
                                   {"c2", 1},
                                   {"gs", start},
                                   {"ph", Credential(side)},
                                   {"sn", Name(side)}};
    return Sealed("KPV_RM_736", report.dump());
}

void Reports(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The floor, on records of its own, made before the service starts;
        // and the bare server's, on records of its own too.
        BenchSqliteFloor floor, server_records;
        std::string floor_error;
        for (BenchSqliteFloor* records : {&floor, &server_records})
            if (!records->Make(k_players, &floor_error)) return state.SkipWithError(floor_error.c_str());
        std::vector<double> floor_times, server_times;
        const std::unique_ptr<BenchFloorWriter> server_writer = server_records.Writer();
        long server_written = 0;
        BenchBareServer server_floor([&] { return server_writer->One(server_written++) ? "Y" : "X NODB"; });
        if (!server_floor.Port()) return state.SkipWithError("the bare server did not start");
        httplib::Client server_client("127.0.0.1", server_floor.Port());
        BenchService service;
        if (!service.StartService("reports")) return state.SkipWithError(service.error.c_str());
        httplib::Client client("127.0.0.1", service.server.Port());
        for (httplib::Client* each : {&client, &server_client})
        {
            each->set_read_timeout(60);
            each->set_keep_alive(true);
            // As the game's HTTP layer does: a report's body, written after
            // its head, is not held back for the head's acknowledgement (the
            // server's delayed one, some 40 ms a report).
            each->set_tcp_nodelay(true);
        }
        if (!BenchSignUpPlayers(client, k_players)) return state.SkipWithError("an account was refused");
        std::vector<double> took;
        took.reserve(k_reports);
        srand(7);
        // Each pair's games start a few minutes apart within the day before
        // now: two games of two players that start closer are one game sent
        // again, which counts once.
        std::map<std::pair<int, int>, int> played;
        const time_t earliest = time(nullptr) - 85000;
        // What the bare server is sent each time: a report as the service
        // is sent, which it drops unread.
        const std::string server_post = SealedReport(0, 1, 95, BenchGameStart(earliest), 0);
        for (int game = 0; game < k_reports / 2; game++)
        {
            // Before each thousand reports, a thousand of the floor's, so
            // that whatever else the machine does falls on both alike.
            if (game % (k_window / 2) == 0)
            {
                const BenchOutcome some = floor.RunCount(k_window);
                if (some.failed) return state.SkipWithError("a floor transaction failed");
                floor_times.insert(floor_times.end(), some.times.begin(), some.times.end());
                for (int i = 0; i < k_window; i++)
                {
                    const Clock::time_point start = Clock::now();
                    auto result = server_client.Post("/cgi-bin/network/SubmitGameIG.cgi", server_post,
                                                     "application/octet-stream");
                    server_times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (!result || result->body != "Y") return state.SkipWithError("the bare server's write failed");
                }
            }
            const int a = rand() % k_players, b = (a + 1 + rand() % (k_players - 1)) % k_players;
            const int lost_with = 60 + rand() % 60;
            const std::string start = BenchGameStart(earliest + 181 * played[{std::min(a, b), std::max(a, b)}]++);
            for (int side : {a, b})
            {
                const std::string body = SealedReport(a, b, lost_with, start, side);
                const Clock::time_point start = Clock::now();
                auto result = client.Post("/cgi-bin/network/SubmitGameIG.cgi", body, "application/octet-stream");
                took.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                if (!result || result->body.compare(0, 1, "Y") != 0)
                    return state.SkipWithError(("a report was refused: " + (result ? result->body : "")).c_str());
            }
        }
        double first = 0, last = 0;
        for (int i = 0; i < k_window; i++)
        {
            first += took[(size_t)i];
            last += took[took.size() - 1 - (size_t)i];
        }
        state.counters["first_ms"] = first;
        state.counters["last_ms"] = last;
        state.counters["last_over_first"] = last / first;
        state.counters["median_ms"] = BenchMedian(took);
        state.counters["floor_median_ms"] = BenchMedian(floor_times) * 1e3;
        state.counters["server_floor_median_ms"] = BenchMedian(server_times);
        if (BenchMedian(floor_times) > 0)
        {
            state.counters["over_floor"] = BenchMedian(took) / (BenchMedian(floor_times) * 1e3);
            state.counters["server_floor_over_floor"] = BenchMedian(server_times) / (BenchMedian(floor_times) * 1e3);
        }
        if (BenchMedian(server_times) > 0)
            state.counters["over_server_floor"] = BenchMedian(took) / BenchMedian(server_times);
    }
}
BENCHMARK(Reports)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
