// The project's servers read every value they are given in its plain form and
// within its range: "1.5", "0x10", "1e3", "+430" or " 7" would be taken as
// some other number by a reader of C numbers. A bad value ends the start
// (exit status 2) with a message that names the option, what it takes and the
// value; --help gives every number's range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolServer.h"

namespace
{
// Each server's other options keep it on 127.0.0.1 on ports of its own, and
// end one that took a value it should not have.
const std::vector<std::string> k_web = {"--seconds", "30"};
const std::vector<std::string> k_lobby = {"--seconds", "30", "--port", "0", "--facilitator-port", "0"};
const std::vector<std::string> k_stun = {"--seconds", "30", "--primary", "127.0.0.1:0", "--alternate", "127.0.0.1:0"};

struct Refused
{
    bool started = false;
    int status = -1;
    std::string said;
};

Refused RunServer(const std::string& program, const std::vector<std::string>& args)
{
    ToolServer server;
    server.CaptureErrors(true);
    Refused result;
    result.started = server.Start(program, args);
    result.status = result.started ? server.Stop() : server.FailedStatus();
    result.said = server.Output();
    return result;
}

// What a server's --help says of an option: its line and those that go on
// from it.
std::string HelpOf(const std::string& help, const std::string& option)
{
    size_t at = help.find("\n  " + option + " ");
    if (at == std::string::npos) at = help.find("\n  " + option + "\n");
    if (at == std::string::npos) return "";
    size_t end = help.find("\n  --", at + 1);
    return help.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

struct NumberOption
{
    const char* option;
    unsigned long minimum, maximum;
    const char* prefix; // before the number, for an address and port
};

// Each number option's range in the server's --help, and each value outside
// it or not in plain decimal digits refused naming the option, the range and
// the value.
void ExpectRangesHeld(const std::string& program, const std::vector<std::string>& others,
                      const std::vector<NumberOption>& cases)
{
    const Refused help = RunServer(program, {"--help"});
    EXPECT_EQ(help.status, 0) << program << " --help: " << help.said;
    for (const NumberOption& c : cases)
    {
        const std::string range = std::to_string(c.minimum) + " to " + std::to_string(c.maximum);
        EXPECT_NE(HelpOf(help.said, c.option).find(range), std::string::npos)
            << program << " --help does not give " << c.option << " its range " << range << ":\n"
            << HelpOf(help.said, c.option);

        const std::string lowest = std::to_string(c.minimum);
        std::vector<std::string> values = {
            std::to_string(c.maximum + 1), "1.5", "0x10", "1e3", "+" + lowest, " " + lowest, ""};
        if (c.minimum > 0) values.push_back(std::to_string(c.minimum - 1));
        for (const std::string& number : values)
        {
            // The value last, so that it overrides the option given above.
            const std::string value = c.prefix + number;
            std::vector<std::string> args = others;
            args.push_back(c.option);
            args.push_back(value);
            const Refused run = RunServer(program, args);
            const std::string what = program + " " + c.option + " \"" + value + "\": " + run.said;
            EXPECT_FALSE(run.started) << what << " was taken";
            EXPECT_EQ(run.status, 2) << what;
            EXPECT_NE(run.said.find(c.option), std::string::npos) << what;
            EXPECT_NE(run.said.find("from " + range), std::string::npos) << what;
            EXPECT_NE(run.said.find("\"" + value + "\""), std::string::npos) << what;
        }
    }
}
} // namespace

TEST(ServerOptions, WebServiceNumbersOutsideTheirRangeOrFormAreRefusedNamingOptionRangeAndValue)
{
    ExpectRangesHeld("cribbage-webservice", k_web,
                     {
                         {"--port", 0, 65535, ""},
                         {"--max-requests", 1, 1000000000, ""},
                         {"--seconds", 1, 10000000, ""},
                         {"--request-seconds", 1, 3600, ""},
                         {"--connection-timeout", 1, 3600, ""},
                         {"--connections-per-address", 1, 100000, ""},
                         {"--workers", 1, 1024, ""},
                         {"--waiting-forms", 1, 1000000, ""},
                         {"--registrations-per-address", 0, 1000000, ""},
                         {"--registrations-per-minute", 0, 1000000, ""},
                         {"--sign-in-drain-seconds", 1, 86400, ""},
                         {"--failed-addresses", 1, 100000000, ""},
                         {"--remembered-proofs", 1, 100000000, ""},
                         {"--pair-seconds", 1, 86400, ""},
                         {"--shortest-game", 1, 3600, ""},
                         {"--fail-after-writes", 1, 1000, ""},
                         {"--minutes-ahead", 1, 5270400, ""},
                         {"--decks-version", 1, 999999, ""},
                     });
}

TEST(ServerOptions, LobbyNumbersOutsideTheirRangeOrFormAreRefusedNamingOptionRangeAndValue)
{
    ExpectRangesHeld("cribbage-lobby", k_lobby,
                     {
                         {"--max-clients", 1, 4094, ""},
                         {"--max-per-address", 0, 4094, ""},
                         {"--port", 0, 65535, ""},
                         {"--facilitator-port", 0, 65535, ""},
                         {"--keep-alive", 1, 1000000, ""},
                         {"--notice-kind", 1, 5, ""},
                         {"--seconds", 1, 10000000, ""},
                         {"--reject", 1, 255, ""},
                         {"--rejected-size", 6, 143, ""},
                         {"--init-user-id", 0, 65535, ""},
                         {"--list-extra", 0, 1000, ""},
                         {"--list-count-extra", 0, 1000, ""},
                         {"--create-result", 1, 255, ""},
                         {"--force-logout", 1, 1000000, ""},
                     });
}

TEST(ServerOptions, StunNumbersOutsideTheirRangeOrFormAreRefusedNamingOptionRangeAndValue)
{
    ExpectRangesHeld("cribbage-stun", k_stun,
                     {
                         {"--max-requests", 1, 1000000000, ""},
                         {"--seconds", 1, 10000000, ""},
                         {"--primary", 0, 65535, "127.0.0.1:"},
                         {"--alternate", 0, 65535, "127.0.0.1:"},
                     });
}

TEST(ServerOptions, AddressesAndTextsAreRefusedNamingOptionAndValue)
{
    const struct
    {
        const char* program;
        std::vector<std::string> args;
        std::vector<std::string> said; // each in the message
    } cases[] = {
        // An address is dotted decimal; a name is refused as such, never looked up.
        {"cribbage-lobby", {"--bind", "localhost"}, {"--bind", "dotted decimal", "name", "\"localhost\""}},
        {"cribbage-lobby", {"--bind", "999.1.1.1"}, {"--bind", "dotted decimal", "\"999.1.1.1\""}},
        {"cribbage-lobby", {"--bind", ""}, {"--bind", "dotted decimal", "\"\""}},
        {"cribbage-stun", {"--bind", "localhost"}, {"--bind", "dotted decimal", "\"localhost\""}},
        {"cribbage-stun", {"--primary", "localhost:0"}, {"--primary", "dotted decimal", "\"localhost\""}},
        {"cribbage-stun", {"--alternate", "127.0.0.1.1:0"}, {"--alternate", "dotted decimal", "\"127.0.0.1.1\""}},
        {"cribbage-lobby",
         {"--notice", "a", "--notice", "b", "--notice", "c", "--notice", "d"},
         {"--notice", "three", "\"d\""}},
        {"cribbage-lobby", {"--log", "/nonexistent/folder/lobby.log"}, {"--log", "\"/nonexistent/folder/lobby.log\""}},
        {"cribbage-stun", {"--no-such-option", "1"}, {"unknown option --no-such-option"}},
        {"cribbage-stun", {"--seconds"}, {"--seconds needs a value"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args =
            std::string(c.program) == "cribbage-lobby" ? k_lobby : std::vector<std::string>{"--seconds", "30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Refused run = RunServer(c.program, args);
        std::string what = c.program;
        for (const std::string& arg : c.args)
            what += " \"" + arg + "\"";
        EXPECT_FALSE(run.started) << what << " was taken";
        EXPECT_EQ(run.status, 2) << what << ": " << run.said;
        for (const std::string& text : c.said)
            EXPECT_NE(run.said.find(text), std::string::npos) << what << ": no " << text << " in: " << run.said;
    }
}

// The STUN server's --bind sets both its addresses, as --primary and
// --alternate do: given together they would mean one thing in one order and
// another in the other, so they are refused together, in either order.
TEST(ServerOptions, StunBindWithPrimaryOrAlternateIsRefusedInEitherOrder)
{
    for (const char* other : {"--primary", "--alternate"})
        for (bool bind_first : {true, false})
        {
            std::vector<std::string> bind = {"--bind", "127.0.0.1"};
            std::vector<std::string> endpoint = {other, "127.0.0.1:0"};
            std::vector<std::string> args = {"--seconds", "30"};
            const auto& first = bind_first ? bind : endpoint;
            const auto& second = bind_first ? endpoint : bind;
            args.insert(args.end(), first.begin(), first.end());
            args.insert(args.end(), second.begin(), second.end());
            const Refused run = RunServer("cribbage-stun", args);
            const std::string what = std::string(bind_first ? "--bind, then " : "") + other +
                                     (bind_first ? "" : ", then --bind") + ": " + run.said;
            EXPECT_FALSE(run.started) << what;
            EXPECT_EQ(run.status, 2) << what;
            EXPECT_NE(run.said.find("--bind and " + std::string(other)), std::string::npos) << what;
        }
}

// A lobby that cannot listen says on which port and address, and why.
TEST(ServerOptions, LobbyThatCannotListenNamesPortAddressAndReason)
{
    ToolServer first;
    ASSERT_TRUE(first.Start("cribbage-lobby", k_lobby)) << first.Error();
    ASSERT_GE(first.Ports().size(), 2u) << first.ReadyLine();
    const std::string lobby_port = std::to_string(first.Port(0)), facilitator_port = std::to_string(first.Port(1));
    const struct
    {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--port", lobby_port}, "cannot listen on lobby port " + lobby_port + " at 127.0.0.1: Address already in use"},
        {{"--facilitator-port", facilitator_port},
         "cannot listen on facilitator port " + facilitator_port + " at 127.0.0.1: Address already in use"},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args = k_lobby;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Refused run = RunServer("cribbage-lobby", args);
        EXPECT_FALSE(run.started) << c.said;
        EXPECT_EQ(run.status, 1) << run.said;
        EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
    }
}
