// cribbage-lobby: a lobby server to run on a LAN. Players log in to it, get a
// table id and are kept alive, list each other, swap their status and chat,
// and create, list and end tables; beside it runs the punch-through facilitator.
// It holds at most --max-clients programs, a few of them from one address, and
// closes a connection that has not logged in within 10 s; each program's chat
// is passed on at up to three lines a second. Every refused connection or
// login is logged with its reason (at most once a second an address), on the
// standard error stream or into --log.
// When ready it prints "cribbage-lobby listening on ADDRESS:PORT facilitator
// ADDRESS:PORT" on a line of its own; it ends on SIGINT or SIGTERM, or after
// its run-time limit.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#include "LobbyServer.h"
#include "ToolNumbers.h"

namespace
{
// Set by the signal handler and read by the main loop, hence atomic.
std::atomic<bool> g_stop{false};
// Null means the standard error stream. --log opens it while the options are read, before the
// server can log anything.
FILE* g_log = nullptr;

// Does nothing but set the flag, because printing or stopping the server is not allowed inside a
// signal handler. The main loop sees the flag and shuts down in the ordinary way.
void OnSignal(int)
{
    g_stop = true;
}

// Handed to the server as its log callback. Flushing after each line lets someone following the
// file see events at once, and keeps the lines already written if the program is killed.
void Log(const char* line)
{
    fprintf(g_log ? g_log : stderr, "cribbage-lobby: %s\n", line);
    fflush(g_log ? g_log : stderr);
}

// Goes to standard output when asked for with --help, and to standard error after an unknown
// option. The ranges in the text repeat those passed to number() in main, and the two default
// ports repeat the values set there, so change them together.
void Usage(FILE* out)
{
    fprintf(out, "usage: cribbage-lobby [options]\n"
                 "  --bind ADDRESS           listen on ADDRESS, an IPv4 address in dotted decimal (default 127.0.0.1;\n"
                 "                           0.0.0.0 for every interface; a name is not looked up)\n"
                 "  --port PORT              the lobby's port (0 to 65535, default 2994; 0: any free port)\n"
                 "  --facilitator-port PORT  the punch-through facilitator's port (0 to 65535, default 61122; 0: any)\n"
                 "  --max-clients N          programs connected at once (1 to 4094, default 1000)\n"
                 "  --max-per-address N      connections from one address at once (0 to 4094, default 8; 0: no limit)\n"
                 "  --keep-alive S           seconds between keep-alives (1 to 1000000, default 10)\n"
                 "  --news TEXT              news sent with every login\n"
                 "  --notice-kind N          kind (1 to 5) of the notice sent with every login\n"
                 "  --notice TEXT            a line of that notice (up to three)\n"
                 "  --seconds S              end after S seconds (1 to 10000000; default: run until stopped)\n"
                 "  --verbose                log every login and logout on the standard error stream\n"
                 "                           (refused connections and logins are always logged there)\n"
                 "  --log PATH               append that log to PATH instead\n"
                 "every number is a whole number in decimal digits\n"
                 "faults, for testing clients:\n"
                 "  --reject REASON          refuse every login with REASON (1 to 255; 1 to 4 named, other: refused)\n"
                 "  --reject-text TEXT       the server's text of reason 3\n"
                 "  --rejected-size N        send refusals of N bytes (6 to 143; 141 or 143 are malformed)\n"
                 "  --init-user-id ID        answer INIT_REQUEST for user ID (0 to 65535) instead of the asker\n"
                 "  --no-init-response       never answer INIT_REQUEST\n"
                 "  --zero-table-id          accept logins with table id 0\n"
                 "  --bad-lengths            send LOGIN_ACCEPTED whose lengths do not add up\n"
                 "  --unterminated-texts     send the news and the notice without their terminators\n"
                 "  --no-keep-alives         send no keep-alives\n"
                 "  --force-logout S         send LOGOUT S seconds (1 to 1000000) after each login\n"
                 "  --silent-facilitator     hold the facilitator's port but answer nothing there\n"
                 "  --login-notice TEXT      a \"System\" chat line to every login\n"
                 "  --list-extra N           add N (0 to 1000) made-up players to every player list\n"
                 "  --list-duplicate-table-id  repeat a player list's first table id under another player\n"
                 "  --list-count-extra N     announce N (0 to 1000) more players in a list than it holds\n"
                 "  --returning-player       after a list, another player comes back under a new table id\n"
                 "  --games-list-bad-size    send games lists one byte longer than their tables\n"
                 "  --games-list-zero-players     end every games list with a made-up table of 0 players\n"
                 "  --games-list-eleven-players   ... with a made-up table announcing 11 players\n"
                 "  --games-list-unknown-player   ... with a made-up table whose host nobody lists\n"
                 "  --create-result N        answer every table creation with N (1 to 255; 1 creates, 4 is an error)\n"
                 "  --swallow-join-forward   make no PEER_JOIN of a JOIN_FORWARD\n");
}

} // namespace

// Reads the options, starts the server and ticks it until a signal or the time limit. Returns 0
// after a normal end or --help, 1 if the server cannot start, and 2 for a bad option.
int main(int argc, char** argv)
{
    LobbyServerOptions options;
    options.lobbyPort = 2994;
    options.facilitatorPort = 61122;
    // Zero stands for no limit. --seconds takes nothing below 1, so no given value can be mistaken
    // for it.
    double seconds = 0;
    bool verbose = false;
    // Counts the notice lines stored so far and is also the index of the next one.
    int notices = 0;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i];
        // Acts as soon as it is reached, so in "--port x --help" the bad port ends the program
        // first, with 2.
        if (arg == "--help" || arg == "-h")
        {
            Usage(stdout);
            return 0;
        }
        // Options without a value are tried first. That way they never swallow the argument after
        // them, which the branch for options with a value does.
        if (arg == "--verbose")
            verbose = true;
        else if (arg == "--no-init-response")
            options.noInitResponse = true;
        else if (arg == "--zero-table-id")
            options.zeroTableId = true;
        else if (arg == "--bad-lengths")
            options.badLengths = true;
        else if (arg == "--unterminated-texts")
            options.unterminatedTexts = true;
        else if (arg == "--no-keep-alives")
            options.keepAlivesStopped = true;
        else if (arg == "--silent-facilitator")
            options.facilitatorSilent = true;
        else if (arg == "--list-duplicate-table-id")
            options.listDuplicateTableId = true;
        else if (arg == "--returning-player")
            options.returningPlayer = true;
        else if (arg == "--games-list-bad-size")
            options.gamesListBadSize = true;
        else if (arg == "--swallow-join-forward")
            options.joinForwardSwallowed = true;
        else if (arg == "--games-list-zero-players")
            options.gamesListZeroPlayers = true;
        else if (arg == "--games-list-eleven-players")
            options.gamesListElevenPlayers = true;
        else if (arg == "--games-list-unknown-player")
            options.gamesListUnknownPlayer = true;
        else if (i + 1 < argc && arg.compare(0, 2, "--") == 0)
        {
            // Takes the next argument whatever it looks like: after "--news --verbose" the news is
            // "--verbose" and logging is unchanged. Moving i on keeps the loop from reading the
            // value as an option.
            const char* value = argv[++i];
            // Stays true for options that take any text; the others clear it, and one check after
            // the chain ends the program.
            bool ok = true;
            // The value as a whole number within the range; a refusal names the range.
            auto number = [&](unsigned long minimum, unsigned long maximum)
            {
                // A refused value comes back as 0 and is still stored, but ok is then false and
                // the program ends before the options are used. For example, "--port 70000"
                // exceeds 65535, prints the range, sets the port to 0 and returns 2.
                unsigned long n = 0;
                ok = ToolNumberOption("cribbage-lobby", arg.c_str(), value, minimum, maximum, &n);
                return n;
            };
            if (arg == "--bind")
            {
                // The number is needed just for the check; the server is given the address as
                // text.
                uint32_t address = 0;
                ok = ToolAddressOption("cribbage-lobby", "--bind", value, &address);
                options.address = value;
            }
            else if (arg == "--max-clients")
                options.maxConnections = (unsigned)number(1, 4094);
            else if (arg == "--max-per-address")
                options.maxPerAddress = (unsigned)number(0, 4094);
            else if (arg == "--port")
                options.lobbyPort = (int)number(0, 65535);
            else if (arg == "--facilitator-port")
                options.facilitatorPort = (int)number(0, 65535);
            else if (arg == "--keep-alive")
                options.keepAlivePeriod = (double)number(1, 1000000);
            else if (arg == "--news")
                options.news = value;
            else if (arg == "--log")
            {
                // Logging to a file implies --verbose, so logins and logouts are written there as
                // well as refusals.
                verbose = true;
                // With --log given twice, the first file is closed and the last one is used. Mode
                // "a" adds to an existing log instead of emptying it.
                if (g_log) fclose(g_log);
                g_log = fopen(value, "a");
                ok = g_log != nullptr;
                if (!ok) fprintf(stderr, "cribbage-lobby: --log cannot open \"%s\": %s\n", value, strerror(errno));
            }
            else if (arg == "--notice-kind")
                options.noticeKind = (int)number(1, 5);
            else if (arg == "--notice")
            {
                // The third line goes to index 2 and brings the count to 3; a fourth is refused
                // before it could be stored past that.
                ok = notices < 3;
                if (ok)
                    options.noticeTexts[notices++] = value;
                else
                    fprintf(stderr, "cribbage-lobby: --notice takes up to three lines, not a fourth: \"%s\"\n", value);
            }
            else if (arg == "--seconds")
                seconds = (double)number(1, 10000000);
            else if (arg == "--reject")
                options.rejectReason = (int)number(1, 255);
            else if (arg == "--reject-text")
                options.rejectText = value;
            else if (arg == "--rejected-size")
                options.rejectedSize = (unsigned)number(6, 143);
            else if (arg == "--init-user-id")
                options.initResponseUserId = (int)number(0, 65535);
            else if (arg == "--login-notice")
                options.loginNotice = value;
            else if (arg == "--list-extra")
                options.listExtraRecords = (int)number(0, 1000);
            else if (arg == "--list-count-extra")
                options.listCountExtra = (int)number(0, 1000);
            else if (arg == "--create-result")
                options.createResult = (int)number(1, 255);
            else if (arg == "--force-logout")
                options.forceLogoutAfter = (double)number(1, 1000000);
            else
            {
                // An unknown option followed by another argument ends up here, with that argument
                // already taken as its value.
                fprintf(stderr, "cribbage-lobby: unknown option %s\n", arg.c_str());
                Usage(stderr);
                return 2;
            }
            // Whichever check failed has already printed its message, so nothing more is said
            // here.
            if (!ok) return 2;
        }
        else
        {
            // Reached by a word that does not start with "--", and by a last argument that needs a
            // value or is unknown, such as a closing "--port".
            fprintf(stderr, "cribbage-lobby: unknown or incomplete option %s\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Installed before the server starts, so a signal during startup is remembered and the loop
    // ends at its first test instead of the process being cut off.
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    LobbyServer server(options);
    // Refusals are logged in any case; the other events with --verbose.
    server.SetLog(Log, verbose);
    // A failure to start is reported with the server's own text, and its exit code 1 tells it
    // apart from a bad option.
    if (!server.Start())
    {
        fprintf(stderr, "cribbage-lobby: %s\n", server.Error().c_str());
        return 1;
    }
    // An empty address is shown as 0.0.0.0. The ports printed below come from the server, not the
    // options, because port 0 asks for any free one and the real number is known only after the
    // start.
    const char* shown = options.address.empty() ? "0.0.0.0" : options.address.c_str();
    printf("cribbage-lobby listening on %s:%u facilitator %s:%u\n", shown, (unsigned)server.LobbyPort(), shown,
           (unsigned)server.FacilitatorPort());
    // Standard output is held back when it goes to a pipe or a file, so without this a program
    // waiting for the ready line might not see it while the server runs.
    fflush(stdout);

    timespec start{};
    // The monotonic clock does not jump when the system time is set, which would otherwise cut
    // short or stretch the run and the server's periods.
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!g_stop)
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative and still adds up: from 10.9 s to 12.1 s it is 2 -
        // 0.8 = 1.2 s.
        const double elapsed = (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        // Tested before the tick, so the server does no more work once the limit is reached.
        if (seconds > 0 && elapsed >= seconds) break;
        // The server is given seconds since the loop began, not a time of day, so its times start
        // near zero in each run.
        server.Tick(elapsed);
        // Five milliseconds, which keeps the loop to about 200 ticks a second at most and the
        // processor mostly idle. A signal wakes the nap early, so stopping does not have to wait
        // for it.
        timespec nap{0, 5 * 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    // Both ways out of the loop, signal and time limit, lead through this one shutdown.
    server.Stop();
    return 0;
}
