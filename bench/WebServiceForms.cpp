// cribbage-webservice's forms beside their floors, in one run on the same
// cores: a bare libmicrohttpd server answering a fixed body (set up as the
// service's front is: its event loop in four polling threads), and bare
// SQLite writing a game report's rows with the service's pragmas (write-ahead
// log, full sync; each writer its own connection, its statements prepared
// once). The service's forms: a player's details (a read), a game report
// (every other one completes a pair and moves two ratings), a country update
// (a write) and the rankings (a read), each at 1, 8 and 64 clients on
// keep-alive connections from 127.0.0.1. Reported for each: the rate a second
// ("per_s"), its floor's rate in this run ("floor_per_s": the bare server for
// the reads, bare SQLite for the writes) and their ratio ("ratio"), with the
// answers that were not the form's success ("failed").
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "BenchWebService.h"
#include "ToolServer.h"
#include "WebServiceCodec.h"

namespace
{
using Clock = std::chrono::steady_clock;

// How long each rate is measured.
const double k_seconds = 3.0;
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

struct Outcome
{
    double per_second = 0;
    long failed = 0;
};

// Clients threads, each on a keep-alive connection of its own, asking as
// fast as they are answered for the measured time.
Outcome Drive(int port, int clients, const Ask& ask)
{
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (int c = 0; c < clients; c++)
        threads.emplace_back(
            [&, c]
            {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                // As the game's HTTP layer does: a body written after its head
                // is not held back for the head's acknowledgement.
                client.set_tcp_nodelay(true);
                client.set_read_timeout(60);
                for (long n = 0; !stop; n++)
                {
                    if (!ask(client, c, n)) failed++;
                    done++;
                }
            });
    std::this_thread::sleep_for(std::chrono::milliseconds((long)(k_seconds * 1000)));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {(double)done / seconds, failed};
}

// The bare server's floor: libmicrohttpd answering a fixed body of a
// details answer's size, with nothing else done.
class BareServer
{
  public:
    BareServer()
    {
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Answer, this,
                                    MHD_OPTION_SOCK_ADDR, (sockaddr*)&loopback, MHD_OPTION_THREAD_POOL_SIZE, 4u,
                                    MHD_OPTION_CONNECTION_LIMIT, 4096u, MHD_OPTION_END);
        const MHD_DaemonInfo* info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
        m_port = info ? info->port : 0;
    }
    ~BareServer()
    {
        if (m_daemon) MHD_stop_daemon(m_daemon);
    }
    int Port() const { return m_port; }

  private:
    static MHD_Result Answer(void* self, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                             size_t* upload_size, void** context)
    {
        static int mark;
        if (!*context)
        {
            *context = &mark;
            return MHD_YES;
        }
        if (*upload_size)
        {
            *upload_size = 0;
            return MHD_YES;
        }
        const std::string& body = ((BareServer*)self)->m_body;
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), (void*)body.data(), MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return queued;
    }

    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
    const std::string m_body = "Y " + std::string(96, 'x');
};

// The bare SQLite floor: writers each on a connection of their own to one
// database with the service's pragmas, writing what a game report writes in
// one transaction: every other one a pending report (its row and its copy),
// the others the pair's completion (the two ratings, the game and its two
// players, the pending report marked, its own row and copy).
Outcome BareReports(int writers)
{
    char pattern[] = "/tmp/cribbage-bench-floor-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::string folder = pattern, path = folder + "/floor.db";
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "CREATE TABLE ratings(id INTEGER PRIMARY KEY, program TEXT NOT NULL, room TEXT NOT NULL,"
                     " game_type INTEGER NOT NULL, user_name TEXT NOT NULL, level INTEGER NOT NULL,"
                     " played INTEGER NOT NULL, won INTEGER NOT NULL, lost INTEGER NOT NULL);"
                     "CREATE INDEX ratings_table ON ratings(program, room, game_type, user_name);"
                     "CREATE TABLE games(id INTEGER PRIMARY KEY, record TEXT NOT NULL);"
                     "CREATE TABLE game_players(game INTEGER NOT NULL, user_name TEXT NOT NULL);"
                     "CREATE INDEX game_players_user ON game_players(user_name, game);"
                     "CREATE TABLE entries(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, record TEXT NOT NULL);"
                     "CREATE TABLE game_reports(id INTEGER PRIMARY KEY, pair TEXT NOT NULL, sender TEXT NOT NULL,"
                     " time INTEGER NOT NULL, counted INTEGER NOT NULL);"
                     "CREATE INDEX game_reports_pair ON game_reports(pair, time);",
                     nullptr, nullptr, nullptr);
        for (int i = 0; i < k_players; i++)
            sqlite3_exec(db,
                         ("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                          "VALUES('Cribbage', '', 2, '" +
                          Name(i) + "', 1500, 0, 0, 0)")
                             .c_str(),
                         nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const std::string record = R"({"vr":1.1,"pr":"Cribbage","rn":"","gt":2,"ru":"00","u1":"Player1","s1":121,)"
                               R"("c1":1,"u2":"Player2","s2":95,"c2":1})";
    std::atomic<long> done{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    for (int w = 0; w < writers; w++)
        threads.emplace_back(
            [&, w]
            {
                sqlite3* db = nullptr;
                sqlite3_open(path.c_str(), &db);
                sqlite3_busy_timeout(db, 60000);
                sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
                const char* const sql[] = {
                    "BEGIN IMMEDIATE",
                    "COMMIT",
                    "INSERT INTO game_reports(pair, sender, time, counted) VALUES(?, ?, ?, ?)",
                    "INSERT INTO entries(kind, record) VALUES('submitted_games', ?)",
                    "UPDATE ratings SET level = level + 1, played = played + 1, won = won + 1 WHERE program = "
                    "'Cribbage' AND room = '' AND game_type = 2 AND user_name = ?",
                    "INSERT INTO games(record) VALUES(?)",
                    "INSERT INTO game_players(game, user_name) VALUES(?, ?)",
                    "UPDATE game_reports SET counted = 1 WHERE id = ?",
                };
                std::vector<sqlite3_stmt*> statements;
                for (const char* text : sql)
                {
                    sqlite3_stmt* statement = nullptr;
                    sqlite3_prepare_v2(db, text, -1, &statement, nullptr);
                    statements.push_back(statement);
                }
                auto run = [&](int which, const std::vector<std::string>& texts)
                {
                    sqlite3_stmt* statement = statements[(size_t)which];
                    for (size_t i = 0; i < texts.size(); i++)
                        sqlite3_bind_text(statement, (int)i + 1, texts[i].data(), (int)texts[i].size(),
                                          SQLITE_TRANSIENT);
                    const int result = sqlite3_step(statement);
                    sqlite3_reset(statement);
                    return result == SQLITE_DONE;
                };
                for (long n = 0; !stop; n++)
                {
                    const std::string pair = "pair" + std::to_string(w) + "_" + std::to_string(n / 2);
                    const std::string a = Name(2 * w), b = Name(2 * w + 1);
                    bool ok = run(0, {});
                    if (n % 2)
                    {
                        ok = ok && run(4, {a}) && run(4, {b}) && run(5, {record});
                        const std::string game = std::to_string(sqlite3_last_insert_rowid(db));
                        ok = ok && run(6, {game, a}) && run(6, {game, b}) && run(7, {"1"});
                    }
                    ok = ok && run(2, {pair, n % 2 ? b : a, std::to_string(n), std::to_string(n % 2)}) &&
                         run(3, {record}) && run(1, {});
                    if (!ok)
                    {
                        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                        failed++;
                    }
                    done++;
                }
                for (sqlite3_stmt* statement : statements)
                    sqlite3_finalize(statement);
                sqlite3_close(db);
            });
    std::this_thread::sleep_for(std::chrono::milliseconds((long)(k_seconds * 1000)));
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    (void)!system(("rm -rf '" + folder + "'").c_str());
    return {(double)done / seconds, failed};
}

// The service with its accounts, all rated, in a data folder of its own.
struct Service
{
    std::string folder;
    ToolServer server;
    std::string error;

    bool Start()
    {
        char pattern[] = "/tmp/cribbage-bench-forms-XXXXXX";
        if (!mkdtemp(pattern)) return Fail("no temporary folder");
        folder = pattern;
        if (!server.Start("cribbage-webservice",
                          {"--data", folder, "--seconds", "3600", "--connections-per-address", "256"}))
            return Fail(server.Error());
        httplib::Client client("127.0.0.1", server.Port());
        client.set_keep_alive(true);
        client.set_read_timeout(60);
        if (!BenchSignUpPlayers(client, k_players)) return Fail("an account was refused");
        // One game for each player, so that every one is ranked.
        for (int i = 0; i < k_players; i += 2)
            for (int side : {i, i + 1})
                if (!Report(client, i, i + 1, side, "seed")) return Fail("a game was refused");
        return true;
    }

    ~Service()
    {
        server.Stop();
        if (!folder.empty()) (void)!system(("rm -rf '" + folder + "'").c_str());
    }

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    // One player's report of a game between a and b, told apart from every
    // other game by its rules field.
    static bool Report(httplib::Client& client, int a, int b, int side, const std::string& rules)
    {
        const nlohmann::json report = {{"vr", 1.1},     {"pr", "Cribbage"}, {"rn", ""},  {"gt", 2},
                                       {"ru", rules},   {"u1", Name(a)},    {"s1", 121}, {"c1", 1},
                                       {"u2", Name(b)}, {"s2", 95},         {"c2", 1},   {"ph", Credential(side)}};
        auto result = client.Post("/cgi-bin/network/SubmitGameIG.cgi", Sealed("KPV_RM_736", report.dump()),
                                  "application/octet-stream");
        return result && result->body.compare(0, 1, "Y") == 0;
    }
};

Service* g_service = nullptr;
BareServer* g_bare = nullptr;
// The floors' rates by name and client count, measured before the forms.
std::map<std::string, double> g_floors;

std::string FloorKey(const char* floor, int clients)
{
    return std::string(floor) + "/" + std::to_string(clients);
}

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
              // Each client plays one pair of accounts, both sides in turn.
              const int a = (2 * who) % k_players, b = a + 1;
              return Service::Report(client, a, b, n % 2 ? b : a, std::to_string(who) + "-" + std::to_string(n / 2));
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

void Count(benchmark::State& state, const Outcome& outcome, double floor)
{
    state.counters["per_s"] = outcome.per_second;
    state.counters["failed"] = (double)outcome.failed;
    if (floor > 0)
    {
        state.counters["floor_per_s"] = floor;
        state.counters["ratio"] = outcome.per_second / floor;
    }
}

void BareServerFloor(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    for (auto _ : state)
    {
        if (!g_bare || !g_bare->Port()) return state.SkipWithError("the bare server did not start");
        const Outcome outcome = Drive(g_bare->Port(), clients,
                                      [](httplib::Client& client, int, long)
                                      {
                                          auto result = client.Get("/fixed");
                                          return result && result->status == 200;
                                      });
        g_floors[FloorKey("server", clients)] = outcome.per_second;
        Count(state, outcome, 0);
    }
}

void BareSqliteFloor(benchmark::State& state)
{
    const int clients = (int)state.range(0);
    for (auto _ : state)
    {
        const Outcome outcome = BareReports(clients);
        g_floors[FloorKey("sqlite", clients)] = outcome.per_second;
        Count(state, outcome, 0);
    }
}

void Form(benchmark::State& state, const std::string& name)
{
    const int clients = (int)state.range(0);
    const auto& form = Forms().at(name);
    for (auto _ : state)
    {
        if (!g_service || !g_service->error.empty())
            return state.SkipWithError(g_service ? g_service->error.c_str() : "no service");
        const Outcome outcome = Drive(g_service->server.Port(), clients, form.second);
        Count(state, outcome, g_floors[FloorKey(form.first, clients)]);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BareServer bare;
    g_bare = &bare;
    Service service;
    if (!service.Start()) fprintf(stderr, "the service did not start: %s\n", service.error.c_str());
    g_service = &service;
    for (int clients : k_client_counts)
    {
        benchmark::RegisterBenchmark("floor/bare_server", BareServerFloor)->Arg(clients)->Iterations(1)->UseRealTime();
        benchmark::RegisterBenchmark("floor/bare_sqlite_report", BareSqliteFloor)
            ->Arg(clients)
            ->Iterations(1)
            ->UseRealTime();
    }
    for (const char* name : {"details", "report", "update", "rankings"})
        for (int clients : k_client_counts)
            benchmark::RegisterBenchmark((std::string("form/") + name).c_str(),
                                         [name](benchmark::State& state) { Form(state, name); })
                ->Arg(clients)
                ->Iterations(1)
                ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
