// cribbage-webservice's forms beside their floors, in one run on the same
// cores: a bare libmicrohttpd server answering a fixed body (set up as the
// service's front is: its event loop in four polling threads), and bare
// SQLite writing the rows a game report writes, into a records.db the service
// made, with the service's pragmas (write-ahead log, full sync; each writer
// its own connection, its statements prepared once). The service's forms: a
// player's details (a read), a game report (every other one completes a pair
// and moves two ratings), a country update (a write) and the rankings (a
// read), each at 1, 8 and 64 clients on keep-alive connections from
// 127.0.0.1. Each is measured in rounds, each round its floor then the form,
// so that whatever else the machine does falls on both alike. Reported: the
// median round's rate a second ("per_s"), its floor's ("floor_per_s": the
// bare server for the reads, bare SQLite for the writes), the median of the
// rounds' ratios ("ratio"), the service's own CPU time a form ("cpu_us"), the
// answers that were not the form's success ("failed"), and for the writes the
// median request's time over the floor's median transaction's ("cost") and
// the 99th percentile's time and its ratio to the median ("p99_ms",
// "p99_over_median"), and the pages faulted in a write form ("faults_per_form")
// beside those of a floor transaction ("floor_faults_per_write").
// Last, one table's rankings at 10 rated players and with 100,000 more: the
// median times, their ratio ("ratio") and each over the bare server's median
// in the same run ("over_floor_10", "over_floor_100010"), and the service's
// own CPU time a form at each size and their ratio ("cpu_ratio").
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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

// Each form's rate is measured in rounds, each beside its floor's.
const int k_rounds = 5;
const double k_round_seconds = 0.6;
const int k_players = 256;
const int k_client_counts[] = {1, 8, 64};

std::string Name(int player)
{
    return BenchPlayerName(player % k_players);
}

// Social accounts: their credential is checked without a slow hash, so the
// figures are the forms' and the front's cost.
std::string Credential(int player)
{
    return BenchPlayerCredential(player % k_players);
}

std::string Sealed(const char* key, const std::string& text)
{
    std::string envelope;
    webcodec::Seal(key, text + std::string(1, '\0'), &envelope);
    return envelope;
}

// One request of a form: its answer is the form's success.
using Ask = std::function<bool(httplib::Client& client, int who, long n)>;

// The CPU time a process has had, user and system, in seconds.
// A process's minor page faults so far (field 10 of its stat file): pages
// it touched that were not mapped, memory handed back and taken again among
// them.
double MinorFaults(const std::string& process)
{
    std::ifstream stat("/proc/" + process + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; i++)
        if (i == 10) return atof(field.c_str());
    return 0;
}

double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    double user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; i++)
        if (i == 14)
            user = atof(field.c_str());
        else if (i == 15)
            system = atof(field.c_str());
    return (user + system) / (double)sysconf(_SC_CLK_TCK);
}

// Clients threads, each on a keep-alive connection of its own, asking as
// fast as they are answered for the measured time.
BenchOutcome Drive(int port, int clients, const Ask& ask, double seconds)
{
    return BenchMeasure(clients, seconds,
                        [&](int c, const std::atomic<bool>& stop, BenchCounts& counts, std::vector<double>* times)
                        {
                            httplib::Client client("127.0.0.1", port);
                            client.set_keep_alive(true);
                            // As the game's HTTP layer does: a body written after
                            // its head is not held back for the head's
                            // acknowledgement.
                            client.set_tcp_nodelay(true);
                            client.set_read_timeout(60);
                            for (long n = 0; !stop; n++)
                            {
                                const Clock::time_point asked = Clock::now();
                                if (!ask(client, c, n)) counts.failed++;
                                times->push_back(std::chrono::duration<double>(Clock::now() - asked).count());
                                counts.done++;
                            }
                        });
}

// The bare server's floor: a fixed body of a details answer's size, with
// nothing else done.
struct BareServer : BenchBareServer
{
    BareServer() : BenchBareServer("Y " + std::string(96, 'x')) {}
};

// The service with its accounts, all rated, in a data folder of its own.
struct Service : BenchService
{
    bool Start()
    {
        if (!StartService("forms", {"--connections-per-address", "256"})) return false;
        httplib::Client client("127.0.0.1", server.Port());
        client.set_keep_alive(true);
        client.set_read_timeout(60);
        if (!BenchSignUpPlayers(client, k_players)) return Fail("an account was refused");
        // One game for each player, so that every one is ranked, started
        // before any game the forms report.
        for (int i = 0; i < k_players; i += 2)
            for (int side : {i, i + 1})
                if (!Report(client, i, i + 1, side, -2)) return Fail("a game was refused");
        return true;
    }

    // One player's report of a game between a and b, told apart from the
    // other games of its players by its start (a slot of a few minutes
    // within the day before now, as the service takes no two games of two
    // players starting closer), naming its sender as the game does (a report
    // without one, from an older program, has its credential tried on both
    // players, and the other's failure written).
    static bool Report(httplib::Client& client, int a, int b, int side, long slot)
    {
        static const time_t first = time(nullptr) - 85000;
        const std::string start = BenchGameStart(first + (time_t)(slot * 181));
        const nlohmann::json report = {{"vr", 1.1},        {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                       {"ru", "00"},       {"u1", Name(a)},    {"s1", 121}, {"c1", 1},
                                       {"u2", Name(b)},    {"s2", 95},         {"c2", 1},   {"ph", Credential(side)},
                                       {"sn", Name(side)}, {"gs", start}};
        auto result = client.Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", report.dump()),
                                  "application/octet-stream");
        return result && result->body.compare(0, 1, "Y") == 0;
    }
};

Service* g_service = nullptr;
BareServer* g_bare = nullptr;
BenchSqliteFloor* g_sqlite = nullptr;
// BenchCounts the rounds, so that no round's games are an earlier round's.
std::atomic<int> g_round{0};
// The games the report form has begun, and each client's game under way:
// game k is between a pair of players (k modulo the pairs) in a start slot
// of its own (k over the pairs), so that no two games of one pair start
// within minutes of each other.
std::atomic<long> g_games{0};
long g_client_game[64];
const int k_pair_gaps = k_players / 2 - 1;
std::string g_sqlite_error;

const std::map<std::string, std::pair<const char*, Ask>>& Forms()
{
    static const std::map<std::string, std::pair<const char*, Ask>> forms = {
        {"details",
         {"server",
          [](httplib::Client& client, int who, long n)
          {
              const int player = (int)((who * 37 + n) % k_players);
              const std::string query =
                  "/cgi-bin/network/AccountsLogin.cgi?ac=5&un=" + webcodec::Base64UrlEncode(Name(player)) +
                  "&ph=" + Credential(player);
              auto result = client.Get(query.c_str());
              return result && result->body.compare(0, 2, "Y ") == 0;
          }}},
        {"report",
         {"sqlite",
          [](httplib::Client& client, int who, long n)
          {
              // Each client reports both sides of a game in turn, each game
              // between another pair: a and a player 1 to 127 places after
              // it, so that no pair comes twice in a slot.
              if (n % 2 == 0) g_client_game[who] = g_games++;
              const long game = g_client_game[who];
              const long pairs = (long)k_players * k_pair_gaps;
              const int a = (int)(game % k_players), b = (int)((a + 1 + (game / k_players) % k_pair_gaps) % k_players);
              return Service::Report(client, a, b, n % 2 ? b : a, game / pairs);
          }}},
        {"update",
         {"sqlite",
          [](httplib::Client& client, int who, long n)
          {
              const int player = (int)((who * 37 + n) % k_players);
              const std::string text = "_UN_:" + Name(player) + "_CC_:" + (n % 2 ? "DE" : "FR") + "_#_";
              const std::string query = "/cgi-bin/network/UpdateDetailsIG.cgi?b=" + Sealed("KTX_WORLF_58", text) +
                                        "&ph=" + Credential(player);
              auto result = client.Get(query.c_str());
              return result && result->body == "Y ";
          }}},
        {"rankings",
         {"server",
          [](httplib::Client& client, int who, long n)
          {
              const nlohmann::json query = {{"program", "Cribbage"},
                                            {"room_name", ""},
                                            {"game_type", 2},
                                            {"user_name", Name((int)((who * 37 + n) % k_players))}};
              auto result = client.Post("/cgi-bin/network/GetRatingsIG.fcgi", Sealed("TOLM_VAN_473", query.dump()),
                                        "application/octet-stream");
              return result && result->body.compare(0, 2, "Y ") == 0;
          }}},
    };
    return forms;
}

// Each form at a client count: rounds of its floor and the form one after
// the other, so that what else the machine does falls on both alike. The
// ratio is the median of the rounds' ratios; for a write form, its cost is its
// median request's time over the floor's median transaction's.
void Form(benchmark::State& state, const std::string& name)
{
    const int clients = (int)state.range(0);
    const auto& form = Forms().at(name);
    const bool writes = std::string(form.first) == "sqlite";
    for (auto _ : state)
    {
        if (!g_service || !g_service->error.empty())
            return state.SkipWithError(g_service ? g_service->error.c_str() : "no service");
        if (!writes && (!g_bare || !g_bare->Port())) return state.SkipWithError("the bare server did not start");
        if (writes && !g_sqlite_error.empty()) return state.SkipWithError(g_sqlite_error.c_str());
        std::vector<double> rates, floors, ratios, times, floor_times;
        long failed = 0, done = 0, floor_done = 0;
        double cpu = 0, faults = 0, floor_faults = 0;
        for (int round = 0; round < k_rounds; round++)
        {
            const double floor_faults_before = MinorFaults("self");
            const BenchOutcome floor = writes ? g_sqlite->Run(clients, k_round_seconds)
                                              : Drive(
                                                    g_bare->Port(), clients,
                                                    [](httplib::Client& client, int, long)
                                                    {
                                                        auto result = client.Get("/fixed");
                                                        return result && result->status == 200;
                                                    },
                                                    k_round_seconds);
            floor_faults += MinorFaults("self") - floor_faults_before;
            floor_done += floor.done;
            g_round++;
            const std::string service = std::to_string(g_service->server.Pid());
            const double cpu_before = CpuSeconds(g_service->server.Pid());
            const double faults_before = MinorFaults(service);
            const BenchOutcome outcome = Drive(g_service->server.Port(), clients, form.second, k_round_seconds);
            cpu += CpuSeconds(g_service->server.Pid()) - cpu_before;
            faults += MinorFaults(service) - faults_before;
            rates.push_back(outcome.per_second);
            floors.push_back(floor.per_second);
            if (floor.per_second > 0) ratios.push_back(outcome.per_second / floor.per_second);
            failed += outcome.failed + floor.failed;
            done += outcome.done;
            times.insert(times.end(), outcome.times.begin(), outcome.times.end());
            floor_times.insert(floor_times.end(), floor.times.begin(), floor.times.end());
        }
        state.counters["per_s"] = BenchMedian(rates);
        state.counters["floor_per_s"] = BenchMedian(floors);
        state.counters["ratio"] = BenchMedian(ratios);
        state.counters["failed"] = (double)failed;
        // The service's own CPU for one form, in microseconds.
        if (done) state.counters["cpu_us"] = cpu * 1e6 / (double)done;
        if (writes && BenchMedian(floor_times) > 0)
        {
            // Pages faulted in a write: the service keeps the memory its
            // workers grew to (glibc's trim threshold raised), where the bare
            // SQLite floor, in this process, runs with glibc's own threshold
            // and hands the top of its heap back after a write.
            if (done) state.counters["faults_per_form"] = faults / (double)done;
            if (floor_done) state.counters["floor_faults_per_write"] = floor_faults / (double)floor_done;
            state.counters["median_ms"] = BenchMedian(times) * 1e3;
            state.counters["floor_median_ms"] = BenchMedian(floor_times) * 1e3;
            state.counters["cost"] = BenchMedian(times) / BenchMedian(floor_times);
            // How long the slowest requests waited, beside the median's.
            state.counters["p99_ms"] = BenchPercentile(times, 0.99) * 1e3;
            state.counters["p99_over_median"] = BenchPercentile(times, 0.99) / BenchMedian(times);
            // The floor's own spread on the same disk in the same rounds:
            // what the syncs alone make of the slowest writes.
            state.counters["floor_p99_ms"] = BenchPercentile(floor_times, 0.99) * 1e3;
            state.counters["floor_p99_over_median"] = BenchPercentile(floor_times, 0.99) / BenchMedian(floor_times);
        }
    }
}
// The rankings of one table at 10 rated players, then with 100,000 more: a
// player's rankings are read from the level index and the levels' counts,
// so the time should not grow with the players.
bool AddRatings(const std::string& folder, const std::string& room, long long first, long long count)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2((folder + "/records.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_busy_timeout(db, 60000) == SQLITE_OK;
    sqlite3_stmt* add = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                  "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                                  "SELECT 'Cribbage', ?, 2, printf('G%06d', i), 1000 + (i * 7919) % 1000, i % 50, 0, 0 "
                                  "FROM n",
                                  -1, &add, nullptr) == SQLITE_OK;
    if (ok)
    {
        sqlite3_bind_int64(add, 1, first);
        sqlite3_bind_int64(add, 2, first + count - 1);
        sqlite3_bind_text(add, 3, room.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(add) == SQLITE_DONE;
    }
    sqlite3_finalize(add);
    sqlite3_close(db);
    return ok;
}

void RankingsBySize(benchmark::State& state)
{
    for (auto _ : state)
    {
        if (!g_service || !g_service->error.empty())
            return state.SkipWithError(g_service ? g_service->error.c_str() : "no service");
        const std::string room = "Growing";
        const Ask ask = [&room](httplib::Client& client, int, long n)
        {
            const nlohmann::json query = {{"program", "Cribbage"},
                                          {"room_name", room},
                                          {"game_type", 2},
                                          {"user_name", "G00000" + std::to_string(1 + n % 9)}};
            auto result = client.Post("/cgi-bin/network/GetRatingsIG.fcgi", Sealed("TOLM_VAN_473", query.dump()),
                                      "application/octet-stream");
            return result && result->body.compare(0, 2, "Y ") == 0;
        };
        // Each round the bare server's fixed body first, then the form.
        std::vector<double> floor_times;
        // The median request's time, and the service's own CPU time a form.
        auto measure = [&](long* failed, double* cpu_us)
        {
            std::vector<double> times;
            double cpu = 0;
            long done = 0;
            for (int round = 0; round < k_rounds; round++)
            {
                if (g_bare && g_bare->Port())
                {
                    const BenchOutcome floor = Drive(
                        g_bare->Port(), 1,
                        [](httplib::Client& client, int, long)
                        {
                            auto result = client.Get("/fixed");
                            return result && result->status == 200;
                        },
                        k_round_seconds);
                    floor_times.insert(floor_times.end(), floor.times.begin(), floor.times.end());
                }
                const double cpu_before = CpuSeconds(g_service->server.Pid());
                const BenchOutcome outcome = Drive(g_service->server.Port(), 1, ask, k_round_seconds);
                cpu += CpuSeconds(g_service->server.Pid()) - cpu_before;
                done += outcome.done;
                times.insert(times.end(), outcome.times.begin(), outcome.times.end());
                *failed += outcome.failed;
            }
            *cpu_us = done ? cpu * 1e6 / (double)done : 0;
            return BenchMedian(times);
        };
        long failed = 0;
        if (!AddRatings(g_service->folder, room, 1, 10)) return state.SkipWithError("the ratings were not added");
        double few_cpu = 0, many_cpu = 0;
        const double few = measure(&failed, &few_cpu);
        if (!AddRatings(g_service->folder, room, 11, 100000)) return state.SkipWithError("the ratings were not added");
        const double many = measure(&failed, &many_cpu);
        state.counters["median_ms_10"] = few * 1e3;
        state.counters["median_ms_100010"] = many * 1e3;
        state.counters["ratio"] = few > 0 ? many / few : 0;
        state.counters["cpu_us_10"] = few_cpu;
        state.counters["cpu_us_100010"] = many_cpu;
        state.counters["cpu_ratio"] = few_cpu > 0 ? many_cpu / few_cpu : 0;
        // Each size's median over the bare server's, one request at a time.
        const double floor = BenchMedian(floor_times);
        if (floor > 0)
        {
            state.counters["floor_median_ms"] = floor * 1e3;
            state.counters["over_floor_10"] = few / floor;
            state.counters["over_floor_100010"] = many / floor;
        }
        state.counters["failed"] = (double)failed;
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BareServer bare;
    g_bare = &bare;
    BenchSqliteFloor sqlite;
    if (!sqlite.Make(k_players, &g_sqlite_error))
        fprintf(stderr, "the SQLite floor was not made: %s\n", g_sqlite_error.c_str());
    g_sqlite = &sqlite;
    Service service;
    if (!service.Start()) fprintf(stderr, "the service did not start: %s\n", service.error.c_str());
    g_service = &service;
    for (const char* name : {"details", "report", "update", "rankings"})
        for (int clients : k_client_counts)
            benchmark::RegisterBenchmark((std::string("form/") + name).c_str(),
                                         [name](benchmark::State& state) { Form(state, name); })
                ->Arg(clients)
                ->Iterations(1)
                ->UseRealTime();
    benchmark::RegisterBenchmark("rankings/10_then_100010_rated", RankingsBySize)->Iterations(1)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
