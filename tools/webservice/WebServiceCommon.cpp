// The forms every program of the maker asks for.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "WebService.h"

namespace
{
bool AddCommonForms(WebRouter& server, const WebServiceOptions& options)
{
    // The caller's address as this server sees it, unless a test fixes the
    // answer: either once on the command line or in a file read at every
    // request, so that one server can give a run of different answers.
    const bool fixed = options.Has("ip-answer");
    const std::string answer = options.Get("ip-answer");
    const std::string answer_file = options.Get("ip-answer-file");
    server.Get("/cgi-bin/common/GetIPAddress.cgi",
               [=](const WebRequest& request, WebResponse& response)
               {
                   std::string body = request.remote_addr;
                   if (!answer_file.empty())
                   {
                       std::ifstream file(answer_file, std::ios::binary);
                       if (!file)
                       {
                           response.status = 500;
                           return;
                       }
                       std::ostringstream text;
                       text << file.rdbuf();
                       body = text.str();
                   }
                   else if (fixed)
                       body = answer;
                   response.set_content(body, "text/plain");
               });
    // The version check, which the game also reads at its start to learn
    // whether the web site can be reached at all: any version it asks about
    // is the newest, so the game never offers a download from here.
    server.Get("/cgi-bin/common/updater/CheckVersionV2.cgi", [](const WebRequest&, WebResponse& response)
               { response.set_content("You have the latest version.", "text/plain"); });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_common_forms = {
    "common",
    {{"ip-answer", "TEXT   answer GetIPAddress.cgi with TEXT instead of the caller's address"},
     {"ip-answer-file", "PATH   answer GetIPAddress.cgi with the contents of PATH, read at each request"}},
    AddCommonForms,
};
