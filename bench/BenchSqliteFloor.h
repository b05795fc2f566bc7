#pragma once
// The web service's write benchmarks' floor, measured in the same run: bare
// SQLite writing the rows a game report writes, into a records.db the service
// itself made (so its tables, indexes and triggers), with the service's
// pragmas (write-ahead log, full sync; each writer its own connection, its
// statements prepared once), each report in one transaction: every other one
// a pending report and its copy, the others the pair's completion (the two
// ratings, the game and its two players, the counted game and its start, the
// pending report gone, and its copy).
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchWebService.h"

struct BenchOutcome
{
    double per_second = 0;
    long done = 0;
    long failed = 0;
    // Each request's or transaction's time, in seconds.
    std::vector<double> times;
};

// The value that a fraction of the values lie below.
inline double BenchPercentile(std::vector<double> values, double fraction)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (size_t)((double)values.size() * fraction))];
}

inline double BenchMedian(const std::vector<double>& values)
{
    return BenchPercentile(values, 0.5);
}

// What a measurement's threads count together.
struct BenchCounts
{
    std::atomic<long> done{0}, failed{0};
};

// Runs body on each of threads threads for the measured time (until stop is
// set), each adding its requests' or transactions' times to its own list.
using BenchBody =
    std::function<void(int index, const std::atomic<bool>& stop, BenchCounts& counts, std::vector<double>* times)>;
inline BenchOutcome BenchMeasure(int threads, double seconds, const BenchBody& body)
{
    BenchCounts counts;
    std::atomic<bool> stop{false};
    std::vector<std::thread> running;
    std::vector<std::vector<double>> times((size_t)threads);
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (int i = 0; i < threads; i++)
        running.emplace_back([&, i] { body(i, stop, counts, &times[(size_t)i]); });
    std::this_thread::sleep_for(std::chrono::milliseconds((long)(seconds * 1000)));
    stop = true;
    for (std::thread& thread : running)
        thread.join();
    BenchOutcome outcome;
    outcome.per_second =
        (double)counts.done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.done = counts.done;
    outcome.failed = counts.failed;
    for (const std::vector<double>& some : times)
        outcome.times.insert(outcome.times.end(), some.begin(), some.end());
    return outcome;
}

// One writer's connection to the floor's records, its statements prepared
// once: each One writes the n-th report of the writer's reports.
class BenchFloorWriter
{
  public:
    BenchFloorWriter(const std::string& path, int w, int round) : m_w(w), m_round(round)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_busy_timeout(m_db, 10000);
        sqlite3_exec(m_db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
        const char* const sql[] = {
            "BEGIN IMMEDIATE",
            "COMMIT",
            "INSERT INTO pending_reports(pair, sender, time) VALUES(?, ?, ?)",
            "INSERT INTO entries(kind, record, sender, time) VALUES('submitted_games', ?, ?, "
            "CAST(strftime('%s', 'now') AS INTEGER))",
            "UPDATE ratings SET level = ?, played = ?, won = ?, lost = ? WHERE program = 'Cribbage' AND room = '' "
            "AND game_type = 2 AND user_name = ?",
            "INSERT INTO games(program, room, game_type, time, date, mask) VALUES('Cribbage', '', 2, "
            "CAST(strftime('%s', 'now') AS INTEGER), '2026-12-16', 0)",
            "INSERT INTO game_players(game, seat, user_name, score, program, room, game_type) "
            "VALUES(?, ?, ?, ?, 'Cribbage', '', 2)",
            "INSERT INTO counted_games(identity, time) VALUES(?, CAST(strftime('%s', 'now') AS INTEGER))",
            "DELETE FROM pending_reports WHERE pair = ?",
            "DELETE FROM counted_starts WHERE time < CAST(strftime('%s', 'now') AS INTEGER) - 86880",
            "INSERT INTO counted_starts(players, game, start, time) VALUES(?, ?, ?, CAST(strftime('%s', 'now') AS "
            "INTEGER))",
        };
        for (const char* text : sql)
        {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(m_db, text, -1, &statement, nullptr);
            m_statements.push_back(statement);
        }
    }
    ~BenchFloorWriter()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    BenchFloorWriter(const BenchFloorWriter&) = delete;
    BenchFloorWriter& operator=(const BenchFloorWriter&) = delete;

    // Every other report a pending report and its copy, the others the
    // pair's completion; false when it failed (rolled back).
    bool One(long n)
    {
        const std::string a = BenchPlayerName(2 * m_w), b = BenchPlayerName(2 * m_w + 1);
        // A game's identity as the service makes it: program, room, type,
        // rules and each player with a score.
        const std::string pair = "Cribbage\x1e\x1e"
                                 "2\x1e" +
                                 std::to_string(m_round) + "-" + std::to_string(m_w) + "-" + std::to_string(n / 2) +
                                 "\x1e" + a + "\x1f" + "121\x1e" + b + "\x1f" + "95";
        const std::string sender = n % 2 ? b : a;
        bool ok = Run(0, {});
        if (n % 2)
        {
            const std::string up = std::to_string(1500 + n % 64), down = std::to_string(1500 - n % 64);
            const std::string played = std::to_string(n / 2 + 1);
            ok = ok && Run(4, {up, played, played, "0", a}) && Run(4, {down, played, "0", played, b}) && Run(5, {});
            const std::string game = std::to_string(sqlite3_last_insert_rowid(m_db));
            ok = ok && Run(6, {game, "0", a, "121"}) && Run(6, {game, "1", b, "95"}) && Run(7, {pair}) &&
                 Run(8, {pair}) && Run(9, {}) &&
                 Run(10, {"Cribbage\x1e" + a + "\x1e" + b, pair, std::to_string((long long)time(nullptr) - 600)});
        }
        else
            ok = ok && Run(2, {pair, sender, std::to_string((long long)time(nullptr))});
        ok = ok && Run(3, {k_record, sender}) && Run(1, {});
        if (!ok) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

  private:
    bool Run(int which, const std::vector<std::string>& texts)
    {
        sqlite3_stmt* statement = m_statements[(size_t)which];
        for (size_t i = 0; i < texts.size(); i++)
            sqlite3_bind_text(statement, (int)i + 1, texts[i].data(), (int)texts[i].size(), SQLITE_TRANSIENT);
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        return result == SQLITE_DONE;
    }

    static constexpr const char* k_record =
        R"({"c1":1,"c2":1,"gt":2,"pr":"Cribbage","rn":"","ru":"00","s1":121,"s2":95,)"
        R"("u1":"Player1","u2":"Player2","vr":1.1})";
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    const int m_w, m_round;
};

class BenchSqliteFloor
{
  public:
    // The service makes the records' layout, then leaves them to the floor,
    // with players 0 to players - 1 rated.
    bool Make(int players, std::string* error)
    {
        if (!m_made.StartService("floor")) return Fail(error, m_made.error);
        m_made.server.Stop();
        m_path = m_made.folder + "/records.db";
        sqlite3* db = nullptr;
        bool ok = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < players; i++)
            ok = sqlite3_exec(db,
                              ("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                               "VALUES('Cribbage', '', 2, '" +
                               BenchPlayerName(i) + "', 1500, 1, 0, 0)")
                                  .c_str(),
                              nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok || Fail(error, "the floor's records could not be made");
    }

    // Writers each writing as fast as they can for the measured time.
    BenchOutcome Run(int writers, double seconds)
    {
        const int round = m_rounds++;
        return BenchMeasure(writers, seconds,
                            [&](int w, const std::atomic<bool>& stop, BenchCounts& counts, std::vector<double>* times)
                            { Write(w, round, stop, -1, counts, times); });
    }

    // One writer writing a number of reports.
    BenchOutcome RunCount(long reports)
    {
        const int round = m_rounds++;
        BenchCounts counts;
        const std::atomic<bool> stop{false};
        BenchOutcome outcome;
        const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        Write(0, round, stop, reports, counts, &outcome.times);
        outcome.done = counts.done;
        outcome.failed = counts.failed;
        outcome.per_second =
            (double)counts.done / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return outcome;
    }

    // A writer of the floor's transactions one at a time, on a round of its own.
    std::unique_ptr<BenchFloorWriter> Writer(int w = 0)
    {
        return std::make_unique<BenchFloorWriter>(m_path, w, m_rounds++);
    }

  private:
    static bool Fail(std::string* error, const std::string& why)
    {
        *error = why;
        return false;
    }

    // Writer w's reports until stop is set, or `limit` of them when it is not
    // negative.
    void Write(int w, int round, const std::atomic<bool>& stop, long limit, BenchCounts& counts,
               std::vector<double>* times)
    {
        BenchFloorWriter writer(m_path, w, round);
        for (long n = 0; !stop && (limit < 0 || n < limit); n++)
        {
            const std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
            if (!writer.One(n)) counts.failed++;
            times->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
            counts.done++;
        }
    }

    BenchService m_made;
    std::string m_path;
    std::atomic<int> m_rounds{0};
};
