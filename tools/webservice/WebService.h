#pragma once
// The web service's parts. Each group of forms names the options it reads and
// adds its routes to the server; the program's entry parses the command line
// against every group's options, so a new form needs only its own file and one
// line in the group table (WebServiceMain.cpp).
#include "WebServiceHttp.h"

#include <map>
#include <string>
#include <vector>

// The connections one address may hold at once, and the seconds one may stay
// idle, unless the command line says otherwise.
const unsigned web_service_connections_per_address = 32;
const unsigned web_service_idle_seconds = 10;
// The threads that run the forms, and the forms that may wait for one.
const unsigned web_service_workers = 16;
const unsigned web_service_waiting_forms = 256;
// New accounts taken from one address (IPv6: its /64) an hour, and in a
// sliding minute shared by networks, unless the command line says otherwise
// (0: no limit).
const unsigned web_service_registrations_per_address = 10;
const unsigned web_service_registrations_per_minute = 60;

struct WebServiceOptions
{
    std::string address = "127.0.0.1";
    int port = 0;          // 0: any free port
    long max_requests = 0; // 0: no limit
    double seconds = 0.0;  // 0: no limit; whole seconds
    bool verbose = false;
    double request_seconds = 20.0;
    unsigned connection_timeout = web_service_idle_seconds;
    unsigned connections_per_address = web_service_connections_per_address;
    unsigned workers = web_service_workers;
    unsigned waiting_forms = web_service_waiting_forms;
    unsigned registrations_per_address = web_service_registrations_per_address;
    unsigned registrations_per_minute = web_service_registrations_per_minute;
    // (tests) The file that holds the clean-up's batches (WebServiceCleanUp::SetHold).
    std::string clean_up_hold;
    // "--name value" of the forms' own options, by name without the dashes.
    std::map<std::string, std::string> values;
    // The values of those that take a number, read within their ranges.
    std::map<std::string, unsigned long> numbers;

    bool Has(const std::string& name) const { return values.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const
    {
        auto found = values.find(name);
        return found == values.end() ? fallback : found->second;
    }
    unsigned long Number(const std::string& name, unsigned long fallback) const
    {
        auto found = numbers.find(name);
        return found == numbers.end() ? fallback : found->second;
    }
};

// An option of a group of forms. One that takes a number names its range: the
// command line is read against it before the service starts, and a value
// outside it ends the start with a message naming the option and the range.
struct WebServiceFormOption
{
    const char* name;
    const char* help;          // starts with the value's name: "N   what it sets (default 7)"
    unsigned long minimum = 0; // maximum 0: a text, taken as it stands
    unsigned long maximum = 0;
};

struct WebServiceFormGroup
{
    const char* name;
    // Options taking a value, each with a line of help.
    std::vector<WebServiceFormOption> options;
    // False (with a reason on the standard error stream) when the options do not fit.
    bool (*add)(WebRouter& server, const WebServiceOptions& options);
};

// "/cgi-bin/common/...": the public address of the caller.
extern const WebServiceFormGroup web_service_common_forms;
// "/cgi-bin/mpsystem/...": the lobby server's address.
extern const WebServiceFormGroup web_service_mpsystem_forms;
// "/cgi-bin/network/...": the data folder and the details form.
extern const WebServiceFormGroup web_service_network_forms;
// "/cgi-bin/network/...": the account forms, kept in the data folder.
extern const WebServiceFormGroup web_service_account_forms;
// "/cgi-bin/network/...": game results, chats and player reports.
extern const WebServiceFormGroup web_service_result_forms;
// The server's time and the challenge periods.
extern const WebServiceFormGroup web_service_challenge_forms;
// "/cgi-bin/common/decks/...": decks sent from the deck designer.
extern const WebServiceFormGroup web_service_decks_forms;
// "/networking/ToursMain.php": tournaments, kept in the data folder.
extern const WebServiceFormGroup web_service_tour_forms;

// The most a request may carry: its query text and its body.
const size_t web_service_max_query = 2048;
const size_t web_service_max_body = 6u * 1024u * 1024u;
