// cribbage-webservice: the maker's web service for a LAN or for tests. It
// answers the forms the game reads on its web site, on one address and port;
// port 0 takes any free one. When ready it prints "listening on ADDRESS:PORT"
// on a line of its own; it ends on SIGINT or SIGTERM, after a number of
// requests, or after a run-time limit.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/resource.h>

#include "WebService.h"
#include "WebServiceCleanUp.h"
#include "WebServiceImport.h"
#include "WebServiceMails.h"
#include "WebServiceRecords.h"
#include "WebServiceSecrets.h"
#include "WebServiceServer.h"
#include "ToolNumbers.h"

namespace
{
const WebServiceFormGroup* const k_groups[] = {
    &web_service_common_forms, &web_service_mpsystem_forms,  &web_service_network_forms, &web_service_account_forms,
    &web_service_result_forms, &web_service_challenge_forms, &web_service_decks_forms,   &web_service_tour_forms,
};

void Usage(FILE* out)
{
    fprintf(out,
            "usage: cribbage-webservice [options]\n"
            "  --address ADDRESS     listen on ADDRESS, an address or a name (default 127.0.0.1)\n"
            "  --port PORT           listen on PORT (0 to 65535, default 0: any free port)\n"
            "  --max-requests N      end after answering N requests (1 to 1000000000)\n"
            "  --seconds S           end after S seconds (1 to 10000000)\n"
            "  --request-seconds S   drop a request not read, or its answer not sent, within S seconds\n"
            "                        (1 to 3600, default 20)\n"
            "  --connection-timeout S\n"
            "                        drop a connection that sends nothing for S seconds (1 to 3600, default %u)\n"
            "  --connections-per-address N\n"
            "                        hold at most N connections from one address at once (1 to 100000,\n"
            "                        default %u)\n"
            "  --workers N           run the forms on N threads (1 to 1024, default %u)\n"
            "  --waiting-forms N     let at most N forms wait for a thread, answering 503 past them\n"
            "                        (1 to 1000000, default %u)\n"
            "  --registrations-per-address N\n"
            "                        take at most N new accounts an hour from one address (0 to 1000000,\n"
            "                        default %u, 0: no limit)\n"
            "  --registrations-per-minute N\n"
            "                        take N new accounts in a sliding minute, shared by networks (IPv4 /24, IPv6\n"
            "                        /48): a network at most a sixth, past N only one with none (0 to 1000000,\n"
            "                        default %u, 0: no limit)\n"
            "  --clean-up-hold FILE  (tests) hold each batch of the clean-up's removals while FILE names the\n"
            "                        point it is at: \"read\" (the batch read) or \"turn\" (its turn to write\n"
            "                        taken; until a form waits for it)\n"
            "  --verbose             log every request, and every secret stretched, on the standard error\n"
            "                        stream\n",
            web_service_idle_seconds, web_service_connections_per_address, web_service_workers,
            web_service_waiting_forms, web_service_registrations_per_address, web_service_registrations_per_minute);
    for (const WebServiceFormGroup* group : k_groups)
        for (const WebServiceFormOption& option : group->options)
        {
            // The help starts with the value's name: "TEXT   what it does";
            // a number's range goes before its default.
            std::string help = option.help;
            size_t gap = help.find(' ');
            std::string head = std::string("--") + option.name + " " + help.substr(0, gap);
            size_t text = help.find_first_not_of(' ', gap);
            help = text == std::string::npos ? "" : help.substr(text);
            if (option.maximum > 0)
            {
                const std::string range = std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
                const size_t fallback = help.find("(default");
                if (fallback == std::string::npos)
                    help += " (" + range + ")";
                else
                    help.insert(fallback + 1, range + ", ");
            }
            fprintf(out, "  %-21s %s\n", head.c_str(), help.c_str());
        }
    fprintf(out, "Every number is a whole number in decimal digits.\n");
}

const WebServiceFormOption* FormOption(const std::string& name)
{
    for (const WebServiceFormGroup* group : k_groups)
        for (const WebServiceFormOption& option : group->options)
            if (name == option.name) return &option;
    return nullptr;
}

// 0: run, 1: help shown, -1: error shown.
int ParseOptions(int argc, char** argv, WebServiceOptions* options)
{
    for (int i = 1; i < argc; i++)
    {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            Usage(stdout);
            return 1;
        }
        if (arg == "--verbose")
        {
            options->verbose = true;
            continue;
        }
        if (arg.compare(0, 2, "--") != 0 || i + 1 >= argc)
        {
            fprintf(stderr, "cribbage-webservice: unknown or incomplete option %s\n", arg.c_str());
            Usage(stderr);
            return -1;
        }
        std::string name = arg.substr(2);
        const char* value = argv[++i];
        bool ok = true;
        // The value as a whole number within the range; a refusal names the range.
        auto number = [&](unsigned long minimum, unsigned long maximum)
        {
            unsigned long whole = 0;
            ok = ToolNumberOption("cribbage-webservice", arg.c_str(), value, minimum, maximum, &whole);
            return whole;
        };
        const WebServiceFormOption* form_option = nullptr;
        if (name == "address")
            options->address = value;
        else if (name == "clean-up-hold")
            options->clean_up_hold = value;
        else if (name == "port")
            options->port = (int)number(0, 65535);
        else if (name == "max-requests")
            options->max_requests = (long)number(1, 1000000000);
        else if (name == "seconds")
            options->seconds = (double)number(1, 10000000);
        else if (name == "request-seconds")
            options->request_seconds = (double)number(1, 3600);
        else if (name == "connection-timeout")
            options->connection_timeout = (unsigned)number(1, 3600);
        else if (name == "connections-per-address")
            options->connections_per_address = (unsigned)number(1, 100000);
        else if (name == "workers")
            options->workers = (unsigned)number(1, 1024);
        else if (name == "waiting-forms")
            options->waiting_forms = (unsigned)number(1, 1000000);
        else if (name == "registrations-per-address")
            options->registrations_per_address = (unsigned)number(0, 1000000);
        else if (name == "registrations-per-minute")
            options->registrations_per_minute = (unsigned)number(0, 1000000);
        else if ((form_option = FormOption(name)) != nullptr)
        {
            options->values[name] = value;
            if (form_option->maximum > 0) options->numbers[name] = number(form_option->minimum, form_option->maximum);
        }
        else
        {
            fprintf(stderr, "cribbage-webservice: unknown option %s\n", arg.c_str());
            Usage(stderr);
            return -1;
        }
        if (!ok) return -1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    WebServiceOptions options;
    int parsed = ParseOptions(argc, argv, &options);
    if (parsed) return parsed > 0 ? 0 : 2;

    // The signals that end the service are taken by the watcher below, never
    // by a handler: every thread the server starts inherits this mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Every connection is a descriptor: the soft limit, often 1,024, is
    // raised to the hard one, which only the system's owner may lower.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max)
    {
        const rlim_t found = files.rlim_cur;
        files.rlim_cur = files.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &files) != 0)
            fprintf(stderr, "cribbage-webservice: cannot raise the descriptor limit past %llu: %s\n",
                    (unsigned long long)found, strerror(errno));
    }

    // Requests larger than any form takes are refused before a form sees them.
    WebServiceLimits limits;
    limits.request_seconds = options.request_seconds;
    limits.idle_seconds = options.connection_timeout;
    limits.connections_per_address = options.connections_per_address;
    limits.workers = options.workers;
    limits.waiting_forms = options.waiting_forms;
    limits.max_body = web_service_max_body;
    limits.max_query = web_service_max_query;
    limits.verbose = options.verbose;
    WebServiceLogStretches(options.verbose);
    WebServiceServer server(limits);
    // The port first: a service that cannot have it leaves the data folder
    // as it found it, neither opened nor converted.
    std::string error;
    if (!server.Listen(options.address, options.port, &error))
    {
        fprintf(stderr, "cribbage-webservice: %s\n", error.c_str());
        return 1;
    }
    // The records before any form: checked, the files from before imported,
    // the layout brought up to date; or the service ends here.
    const std::string data = options.Get("data");
    if (!data.empty() && !(WebServiceRecords::Check(data) && WebServiceImport(data) && WebServiceRecords::Open(data)))
        return 1;
    for (const WebServiceFormGroup* group : k_groups)
        if (!group->add(server.Router(), options)) return 2;

    std::atomic<long> answered{0};
    // The path only: queries and bodies carry hashes, codes and tokens.
    server.SetLogger(
        [&](const WebRequest& request, const WebResponse& response)
        {
            if (options.verbose)
                fprintf(stderr, "cribbage-webservice: %s %s %s -> %d\n", request.remote_addr.c_str(),
                        request.method.c_str(), request.path.c_str(), response.status);
            answered++;
        });

    if (!server.Start(options.address, options.port, &error))
    {
        fprintf(stderr, "cribbage-webservice: %s\n", error.c_str());
        return 1;
    }
    // The clean-up beside the server's workers, on the records opened above
    // and on the accounts' clock their forms have set.
    WebServiceCleanUp clean_up(WebServiceMailFolder(options));
    clean_up.SetHold(options.clean_up_hold);
    if (!data.empty()) clean_up.Start(data);
    if (getrlimit(RLIMIT_NOFILE, &files) == 0)
        printf("cribbage-webservice holds at most %u connections (descriptor limit %llu)\n", server.ConnectionLimit(),
               (unsigned long long)files.rlim_cur);
    printf("cribbage-webservice listening on %s:%d\n", options.address.c_str(), server.Port());
    fflush(stdout);

    // Runs until a signal or a limit; polls a few times a second so that the
    // limits need no other wake-up.
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;)
    {
        timespec wait{0, 50 * 1000 * 1000};
        if (sigtimedwait(&stop_signals, nullptr, &wait) > 0) break;
        if (options.max_requests > 0 && answered >= options.max_requests) break;
        if (options.seconds > 0)
        {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            double elapsed = (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
            if (elapsed >= options.seconds) break;
        }
    }
    clean_up.Stop();
    server.Stop();
    return 0;
}
