#pragma once
// The web service's benchmarks' players: social accounts "Player<n>" whose
// credential is their identifier, so that no password is stretched while a
// benchmark makes them.
#include <httplib.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ToolServer.h"
#include "WebServiceCodec.h"

// A game's start as the game writes it in its report: UTC, to the second.
inline std::string BenchGameStart(time_t at)
{
    struct tm day;
    gmtime_r(&at, &day);
    char start[32];
    strftime(start, sizeof(start), "%Y-%m-%d %H:%M:%S", &day);
    return start;
}

inline std::string BenchPlayerName(int player)
{
    return "Player" + std::to_string(player);
}

inline std::string BenchPlayerCredential(int player)
{
    return "G_" + std::to_string(100000 + player);
}

// Signs up players 0 to count - 1; false when the service refused one.
inline bool BenchSignUpPlayers(httplib::Client& client, int count)
{
    for (int i = 0; i < count; i++)
    {
        const std::string query =
            "/cgi-bin/network/AccountsLogin.cgi?ac=1&un=" + webcodec::Base64UrlEncode(BenchPlayerName(i)) +
            "&fb=" + webcodec::Base64UrlEncode(BenchPlayerCredential(i)) +
            "&em=" + webcodec::Base64UrlEncode(BenchPlayerName(i) + "@example.org") + "&cc=GB";
        auto result = client.Get(query.c_str());
        if (!result || result->body != "Y") return false;
    }
    return true;
}

// The service started on a data folder of its own under /tmp; the service is
// stopped and the folder removed with this.
struct BenchService
{
    std::string folder;
    ToolServer server;
    std::string error;

    // False, with the reason in error, when no folder could be made or the
    // service did not start.
    bool StartService(const std::string& name, const std::vector<std::string>& options = {})
    {
        std::string pattern = "/tmp/cribbage-bench-" + name + "-XXXXXX";
        if (!mkdtemp(&pattern[0])) return Fail("no temporary folder");
        folder = pattern;
        // The benchmarks make their players from one address: the bounds on
        // new accounts are lifted, unless the options set them again.
        std::vector<std::string> args = {
            "--data", folder, "--seconds", "3600", "--registrations-per-address", "0", "--registrations-per-minute",
            "0"};
        args.insert(args.end(), options.begin(), options.end());
        return server.Start("cribbage-webservice", args) || Fail(server.Error());
    }

    ~BenchService()
    {
        server.Stop();
        if (!folder.empty()) (void)!system(("rm -rf '" + folder + "'").c_str());
    }

    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }
};
