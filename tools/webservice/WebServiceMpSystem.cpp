// The forms of the lobby client.
#include "WebService.h"

namespace
{
bool AddMpSystemForms(WebRouter& server, const WebServiceOptions& options)
{
    // The lobby server's address, for a client that cannot reach its built-in
    // one. Without the option the form is not there, as on a site without a lobby.
    if (!options.Has("lobby-address")) return true;
    const std::string answer = options.Get("lobby-address");
    server.Get("/cgi-bin/mpsystem/V2/GetServerIP.cgi",
               [=](const WebRequest&, WebResponse& response) { response.set_content(answer, "text/plain"); });
    return true;
}
} // namespace

const WebServiceFormGroup web_service_mpsystem_forms = {
    "mpsystem",
    {{"lobby-address", "TEXT   answer GetServerIP.cgi with TEXT, the lobby server's address"}},
    AddMpSystemForms,
};
