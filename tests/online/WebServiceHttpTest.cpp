// The web service reads a request's fields, path and headers as the forms
// were written against: the same texts give the same fields as the test
// server's library gives, and the routes pick the form and its path groups.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "WebServiceHttp.h"

TEST(WebServiceHttp, QueriesAndPathsDecodeAsTheFormsExpect)
{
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
        httplib::detail::parse_query_text(text, theirs);
        const std::multimap<std::string, std::string> expected(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, expected) << text;
        for (bool plus : {false, true})
            EXPECT_EQ(WebDecodeUrl(text, plus), httplib::detail::decode_url(text, plus)) << text;
    }

    WebRequest request;
    ASSERT_TRUE(WebParseTarget("/network/avatars/Anna%20B.png?x=1&y=a+b", &request));
    EXPECT_EQ(request.path, "/network/avatars/Anna B.png");
    EXPECT_EQ(request.get_param_value("y"), "a b");
    EXPECT_TRUE(request.has_param("x"));
    EXPECT_FALSE(request.has_param("z"));
    WebRequest twice;
    EXPECT_FALSE(WebParseTarget("/a?b?c", &twice));
}

TEST(WebServiceHttp, RoutesPickTheFormByMethodAndWholePath)
{
    WebRouter router;
    std::string ran;
    router.Get(R"(/network/avatars/([^/]+))",
               [&](const WebRequest& request, WebResponse& response)
               {
                   ran = "avatar " + std::string(request.matches[1]);
                   response.set_content(request.get_header_value("x-asked"), "text/plain");
               });
    router.Post("/form.cgi", [&](const WebRequest&, WebResponse& response) { response.status = 201; });
    struct Case
    {
        const char* method;
        const char* path;
        bool routed;
        const char* ran;
    };
    const Case cases[] = {
        {"GET", "/network/avatars/anna.png", true, "avatar anna.png"},
        {"HEAD", "/network/avatars/otto.png", true, "avatar otto.png"},
        {"POST", "/network/avatars/anna.png", false, ""},
        {"GET", "/network/avatars/a/b", false, ""},
        {"GET", "/x/network/avatars/anna.png", false, ""},
        {"POST", "/form.cgi", true, ""},
        {"PUT", "/form.cgi", false, ""},
    };
    for (const Case& c : cases)
    {
        ran.clear();
        WebRequest request;
        request.method = c.method;
        request.path = c.path;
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
