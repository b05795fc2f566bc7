// A whole network match between two instances of the program on 127.0.0.1,
// as the network match test plays it: cribbage-lobby, two driven programs
// (cribbage-driven, built beside the benchmarks) in a private room, a table
// made, joined and started, and each side playing itself with the computer
// player's choices until the game is over. Reported: the wall time of the
// game from the first move to the game over, the wall time of the lobby part
// before it, and the game messages per game (both sides' together).
//
// The programs' clocks run ten times as fast as the real one (counter
// "clock_rate"), as in the test: the game's own pauses and animations then
// take a tenth, and what is left shows the programs and the transport.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>

#include "DrivenProgram.h"
#include "ToolServer.h"

namespace
{
const int clock_rate = 10;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool Both(DrivenProgram& a, DrivenProgram& b, const std::string& command, double seconds = 120)
{
    if (!a.Send(command) || !b.Send(command)) return false;
    const bool first = DrivenProgram::IsOk(a.Reply(seconds + 60));
    const bool second = DrivenProgram::IsOk(b.Reply(seconds + 60));
    return first && second;
}

std::string Until(const std::string& query, const std::string& value, double seconds = 60)
{
    return "until " + std::to_string(seconds) + " " + query + " = " + value;
}

unsigned MessagesSent(DrivenProgram& p)
{
    std::istringstream counts(p.Get("messages"));
    unsigned sent = 0;
    counts >> sent;
    return sent;
}

// One match; false with the reason in *why when it did not get to its end.
bool PlayMatch(int port, double* lobby_seconds, double* game_seconds, unsigned* messages, std::string* why)
{
    ToolServer lobby;
    if (!lobby.Start("cribbage-lobby", {"--port", "0", "--facilitator-port", "0", "--seconds", "900"}) ||
        lobby.Ports().size() != 2)
    {
        *why = "no lobby: " + lobby.Error();
        return false;
    }
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"CRIBBAGE_LOBBY_SERVER", "127.0.0.1:" + std::to_string(lobby.Port(0))},
        {"CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby.Port(1))},
        {"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"},
        {"CRIBBAGE_UPNP", "0"},
        {"CRIBBAGE_RENDERER", "null"},
        {"SDL_VIDEODRIVER", "offscreen"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"CRIBBAGE_HEADLESS", "1"}};
    DrivenProgram host("Hester", settings), guest("Gideon", settings);
    const Clock::time_point start = Clock::now();
    int n = 0;
    for (DrivenProgram* p : {&host, &guest})
    {
        if (!p->Launch() || !p->Ok("start") || !p->Ok("option NetGameLength 1") || !p->Ok("option NetMuggins 0") ||
            !p->Ok("net port " + std::to_string(port + 2 * n++)) || !p->Ok("net setup 10 1 Back Room"))
        {
            *why = p->Failure();
            return false;
        }
    }
    const bool lobby_part = Both(host, guest, Until("loggedin", "1")) && Both(host, guest, Until("players", "2")) &&
                            host.Ok("lobby create") && host.Until("hosting", "1", 60) &&
                            guest.Until("tables", "1", 60) && guest.Ok("lobby join") &&
                            host.Until("request", "1", 60) && host.Ok("lobby accept") &&
                            Both(host, guest, Until("seated", "2")) && host.Ok("lobby start") &&
                            Both(host, guest, Until("pregame", "details")) && Both(host, guest, "match start") &&
                            Both(host, guest, Until("mode", "3"));
    if (!lobby_part)
    {
        *why = host.Failure() + guest.Failure();
        return false;
    }
    *lobby_seconds = Seconds(start);
    const Clock::time_point game = Clock::now();
    if (!Both(host, guest, "clock " + std::to_string(clock_rate)) || !Both(host, guest, "fps 30") ||
        !Both(host, guest, "autoplay on") || !Both(host, guest, Until("gameover", "2", 600), 600))
    {
        *why = host.Failure() + guest.Failure();
        return false;
    }
    *game_seconds = Seconds(game);
    *messages = MessagesSent(host) + MessagesSent(guest);
    return true;
}
} // namespace

static void BM_NetworkMatch(benchmark::State& state)
{
    const int port = 30000 + getpid() % 20000;
    double lobby_total = 0, game_total = 0, messages_total = 0;
    for (auto _ : state)
    {
        double lobby_seconds = 0, game_seconds = 0;
        unsigned messages = 0;
        std::string why;
        if (!PlayMatch(port, &lobby_seconds, &game_seconds, &messages, &why))
        {
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(game_seconds);
        lobby_total += lobby_seconds;
        game_total += game_seconds;
        messages_total += messages;
    }
    const double games = (double)state.iterations();
    state.counters["game_s"] = game_total / games;
    state.counters["lobby_s"] = lobby_total / games;
    state.counters["messages_per_game"] = messages_total / games;
    state.counters["clock_rate"] = clock_rate;
}
// A match takes tens of seconds: two are enough.
BENCHMARK(BM_NetworkMatch)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);
