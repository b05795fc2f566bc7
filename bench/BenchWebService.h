#pragma once
// The web service's benchmarks' players: social accounts "Player<n>" whose
// credential is their identifier, so that no password is stretched while a
// benchmark makes them.
#include <httplib.h>

#include <string>

#include "WebServiceCodec.h"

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
