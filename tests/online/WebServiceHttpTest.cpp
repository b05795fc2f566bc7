// The web service reads a request's fields, path and headers as the forms
// were written against: the same texts give the same fields as the test
// server's library gives, and the routes pick the form and the rest of its
// path; no path crashes the service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ToolServer.h"
#include "WebServiceHttp.h"

namespace
{
// Sends a whole request on a connection of its own and answers the status
// line that comes back ("" when the connection ends without one).
std::string StatusLine(int port, const std::string& request)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialised, so the padding bytes of the address are zero as well; port and address
    // are then stored in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (sock < 0) return "";
    std::string answer;
    // The loop below runs only when the one send took the whole request; a short or failed send
    // leaves the answer empty. MSG_NOSIGNAL turns a connection closed early into an error return,
    // where SIGPIPE would end the test program.
    if (connect(sock, (sockaddr*)&address, sizeof(address)) == 0 &&
        send(sock, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size())
        while (answer.find("\r\n") == std::string::npos)
        {
            pollfd entry{sock, POLLIN, 0};
            char bytes[4096];
            // The minute bounds each wait for more bytes, not the whole answer.
            if (poll(&entry, 1, 60000) <= 0) break;
            const ssize_t got = recv(sock, bytes, sizeof(bytes), 0);
            if (got <= 0) break;
            // Pieces are joined before the next search, so a line end split between two reads is
            // still found.
            answer.append(bytes, (size_t)got);
        }
    close(sock);
    // With no line end in the answer, find gives npos and substr keeps whatever came, which is ""
    // when nothing did.
    return answer.substr(0, answer.find("\r\n"));
}
} // namespace

TEST(WebServiceHttp, QueriesAndPathsDecodeAsTheFormsExpect)
{
    // Beside plain pairs these hold a pair given twice, names without a value, an empty name,
    // spaces around the signs, a second "=" within a value, escapes that are cut short or not
    // hexadecimal, and a lone surrogate (%uD800).
    const char* const texts[] = {
        "a=1&b=2",        "un=QW5uYQ%3D%3D&ph=ab+cd",
        "a=1&a=1&a=2",    "a==b&=c&d&&e=",
        " x = y & z=%zz", "e=%u00e9%u4E2D%uD800%u12",
        "p=%41%2b%2",     "k%20ey=v+al%2Bue",
        "a=b=c",          "",
    };
    for (const char* text : texts)
    {
        std::multimap<std::string, std::string> ours;
        httplib::Params theirs;
        WebParseQuery(text, &ours);
        // These functions sit in the library's internal namespace, so another release of it may
        // change or drop them.
        httplib::detail::parse_query_text(text, theirs);
        // Copied into the type of ours so that the two compare. Multimap equality also holds the
        // order of values under one name: "a=1&a=1&a=2" must keep all three, in that order.
        const std::multimap<std::string, std::string> expected(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, expected) << text;
        // The whole text goes through the decoder here, separators included, once with a plus kept
        // and once with it read as a space.
        for (bool plus : {false, true})
            EXPECT_EQ(WebDecodeUrl(text, plus), httplib::detail::decode_url(text, plus)) << text;
    }

    WebRequest request;
    ASSERT_TRUE(WebParseTarget("/network/avatars/Anna%20B.png?x=1&y=a+b", &request));
    EXPECT_EQ(request.path, "/network/avatars/Anna B.png");
    EXPECT_EQ(request.get_param_value("y"), "a b");
    EXPECT_TRUE(request.has_param("x"));
    EXPECT_FALSE(request.has_param("z"));
    // A request of its own, so nothing parsed from the target above can stand in for this one; a
    // second "?" makes the parser refuse the target.
    WebRequest twice;
    EXPECT_FALSE(WebParseTarget("/a?b?c", &twice));
}

TEST(WebServiceHttp, RoutesPickTheFormByMethodAndWholePath)
{
    WebRouter router;
    // Both GET forms write here through a reference, so the text tells which of them ran and what
    // rest of the path it was given.
    std::string ran;
    // This prefix also covers list.cgi, registered after it. The "list" case below therefore holds
    // that a whole-path route wins over a prefix, even one registered earlier.
    router.GetUnder("/network/avatars/",
                    [&](const WebRequest& request, WebResponse& response)
                    {
                        ran = "avatar " + request.rest;
                        response.set_content(request.get_header_value("x-asked"), "text/plain");
                    });
    router.Get("/network/avatars/list.cgi",
               [&](const WebRequest& request, WebResponse& response)
               {
                   // A route for a whole path leaves the rest empty: anything in it would make
                   // this differ from the expected "list".
                   ran = "list" + request.rest;
                   response.set_content(request.get_header_value("x-asked"), "text/plain");
               });
    // Records nothing in ran, so its case expects "" and only the answer of Route shows that it
    // was found.
    router.Post("/form.cgi", [&](const WebRequest&, WebResponse& response) { response.status = 201; });
    struct Case
    {
        const char* method;
        const char* path;
        bool routed;
        const char* ran;
    };
    // HEAD is served by the GET form. The rest must be one non-empty piece without a slash, so
    // "a/b" and the bare prefix find nothing. Prefixes match from the start of the path, and the
    // dot in "/form.cgi" stands for itself, so "/formxcgi" is another path.
    const Case cases[] = {
        {"GET", "/network/avatars/anna.png", true, "avatar anna.png"},
        {"HEAD", "/network/avatars/otto.png", true, "avatar otto.png"},
        {"POST", "/network/avatars/anna.png", false, ""},
        {"GET", "/network/avatars/a/b", false, ""},
        {"GET", "/network/avatars/", false, ""},
        {"GET", "/network/avatars", false, ""},
        {"GET", "/x/network/avatars/anna.png", false, ""},
        {"GET", "/network/avatars/list.cgi", true, "list"},
        {"POST", "/form.cgi", true, ""},
        {"POST", "/formxcgi", false, ""},
        {"POST", "/form.cgi/", false, ""},
        {"PUT", "/form.cgi", false, ""},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, or a path that finds no form would still show the one before it.
        ran.clear();
        WebRequest request;
        request.method = c.method;
        request.path = c.path;
        // Stored as "X-Asked" and asked for as "x-asked" by the forms: the body "yes" comes back
        // only if header names are matched without regard to case.
        request.headers.emplace("X-Asked", "yes");
        WebResponse response;
        EXPECT_EQ(router.Route(request, response), c.routed) << c.method << " " << c.path;
        EXPECT_EQ(ran, c.ran) << c.method << " " << c.path;
        if (!ran.empty())
        {
            EXPECT_EQ(response.body, "yes");
        }
    }
}

// Paths far longer than any form's, on every prefix the service routes: each
// is answered (a refusal or "not found"), and the service lives on.
TEST(WebServiceHttp, OverLongPathsOnEveryRouteAreAnsweredAndTheServiceLives)
{
    ToolServer server;
    ASSERT_TRUE(server.Start("cribbage-webservice", {"--seconds", "600"})) << server.Error();
    // The "a%2F" entry hides a slash in the avatar's name, which decoding turns into a second
    // slash below the prefix.
    const char* const prefixes[] = {
        "/network/avatars/",      "/cgi-bin/network/",     "/cgi-bin/common/",
        "/cgi-bin/common/decks/", "/cgi-bin/mpsystem/V2/", "/cgi-bin/cribbage/challenges/",
        "/networking/",           "/network/avatars/a%2F", "/",
    };
    // Nine prefixes, two lengths and two methods make 36 requests, each on its own connection.
    for (const char* prefix : prefixes)
        for (size_t length : {27000u, 31000u})
            for (const char* method : {"GET", "POST"})
            {
                const std::string path = prefix + std::string(length, 'a');
                const std::string line =
                    StatusLine(server.Port(),
                               std::string(method) + " " + path +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                // A service that ended answers nothing more: the first such path stops the test.
                ASSERT_EQ(line.compare(0, 9, "HTTP/1.1 "), 0) << method << " " << prefix << " + " << length;
            }
    // One ordinary form after all the long paths shows that the service still does its work,
    // beyond accepting connections. The result is asserted first because it holds no answer to
    // read when the request failed.
    httplib::Client client("127.0.0.1", server.Port());
    client.set_read_timeout(60);
    auto answer = client.Get("/cgi-bin/common/GetIPAddress.cgi");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "127.0.0.1");
    EXPECT_EQ(server.Stop(), 0);
}

TEST(WebServiceHttp, AnAddressIsCountedByItsIpv4AddressOrItsIpv6NetworkAndSharesBoundsWithItsWiderNetwork)
{
    const struct
    {
        const char* address;
        const char* key;
        const char* network;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1", "127.0.0.0/24"},
        {"192.0.2.255", "192.0.2.255", "192.0.2.0/24"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64", "2001:db8:1::/48"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64", "2001:db8:1::/48"},
        {"2001:db8:2:3::1", "2001:db8:2:3::/64", "2001:db8:2::/48"},
        {"::ffff:10.0.0.7", "10.0.0.7", "10.0.0.0/24"},
        {"::1", "::/64", "::/48"},
        {"not an address", "not an address", "not an address"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WebAddressKey(c.address), c.key) << c.address;
        EXPECT_EQ(WebNetworkKey(c.address), c.network) << c.address;
    }
}
