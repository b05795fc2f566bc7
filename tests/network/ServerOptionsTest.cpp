// The project's servers read every number they are given as a whole number in
// decimal digits: "1.5", "0x10" and "1e3" end the start with a message naming
// the option, where a reader of C numbers would take 1, 16 or 1000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolServer.h"

TEST(ServerOptions, EveryNumericOptionRefusesFractionsHexAndExponents)
{
    // Each server's other options keep it on 127.0.0.1, and end one that took
    // a value it should not have.
    const std::vector<std::string> web = {"--seconds", "30"};
    const std::vector<std::string> lobby = {"--seconds", "30", "--port", "0", "--facilitator-port", "0"};
    const std::vector<std::string> stun = {"--seconds", "30", "--primary", "127.0.0.1:0", "--alternate", "127.0.0.1:0"};
    const struct
    {
        const char* program;
        const std::vector<std::string>* others;
        const char* option;
        const char* prefix; // before the value, for an address and port
    } cases[] = {
        {"cribbage-webservice", &web, "--port", ""},
        {"cribbage-webservice", &web, "--max-requests", ""},
        {"cribbage-webservice", &web, "--seconds", ""},
        {"cribbage-webservice", &web, "--request-seconds", ""},
        {"cribbage-webservice", &web, "--connection-timeout", ""},
        {"cribbage-webservice", &web, "--connections-per-address", ""},
        {"cribbage-webservice", &web, "--workers", ""},
        {"cribbage-webservice", &web, "--waiting-forms", ""},
        {"cribbage-webservice", &web, "--registrations-per-address", ""},
        {"cribbage-webservice", &web, "--registrations-per-minute", ""},
        {"cribbage-webservice", &web, "--pair-seconds", ""},
        {"cribbage-webservice", &web, "--shortest-game", ""},
        {"cribbage-webservice", &web, "--fail-after-writes", ""},
        {"cribbage-webservice", &web, "--decks-version", ""},
        {"cribbage-lobby", &lobby, "--max-clients", ""},
        {"cribbage-lobby", &lobby, "--max-per-address", ""},
        {"cribbage-lobby", &lobby, "--port", ""},
        {"cribbage-lobby", &lobby, "--facilitator-port", ""},
        {"cribbage-lobby", &lobby, "--keep-alive", ""},
        {"cribbage-lobby", &lobby, "--notice-kind", ""},
        {"cribbage-lobby", &lobby, "--seconds", ""},
        {"cribbage-lobby", &lobby, "--reject", ""},
        {"cribbage-lobby", &lobby, "--rejected-size", ""},
        {"cribbage-lobby", &lobby, "--init-user-id", ""},
        {"cribbage-lobby", &lobby, "--list-extra", ""},
        {"cribbage-lobby", &lobby, "--list-count-extra", ""},
        {"cribbage-lobby", &lobby, "--create-result", ""},
        {"cribbage-lobby", &lobby, "--force-logout", ""},
        {"cribbage-stun", &stun, "--max-requests", ""},
        {"cribbage-stun", &stun, "--seconds", ""},
        {"cribbage-stun", &stun, "--primary", "127.0.0.1:"},
        {"cribbage-stun", &stun, "--alternate", "127.0.0.1:"},
    };
    for (const auto& c : cases)
        for (const char* value : {"1.5", "0x10", "1e3"})
        {
            // The value last, so that it overrides the option given above.
            std::vector<std::string> args = *c.others;
            args.push_back(c.option);
            args.push_back(std::string(c.prefix) + value);
            ToolServer server;
            server.CaptureErrors(true);
            const bool started = server.Start(c.program, args);
            const std::string said = server.Output();
            EXPECT_FALSE(started) << c.program << " " << c.option << " " << value << " was taken";
            EXPECT_EQ(server.FailedStatus(), 2) << c.program << " " << c.option << " " << value << ": " << said;
            EXPECT_NE(said.find(c.option), std::string::npos)
                << c.program << " " << c.option << " " << value << ": " << said;
        }
}
