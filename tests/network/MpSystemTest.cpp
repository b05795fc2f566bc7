// The lobby client's set-up, login and logout against the lobby server
// in-process on the in-memory network, where every wait of the login passes
// on the fake clock without taking real time.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "LobbyTestWorld.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
// Matches on part of a message, so a caller can leave out the time stamp in front of a note. A
// text left by an earlier case would match too, hence the resets inside the table loops.
bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// The time a client's note gives ("Test:MpS 1006.93 > ..."), of the last note with the text; -1 when none.
double NoteTime(const std::string& text)
{
    double time = -1;
    for (int i = 0; i < DebugGetNumMessages(); i++)
    {
        const std::string line = DebugGetMessage(i);
        const size_t at = line.find("Test:MpS ");
        // The 9 is the length of "Test:MpS ", so atof starts at the digits and stops at the space
        // behind them: "Test:MpS 1006.93 > ..." gives 1006.93. The loop goes on after a match, so
        // a later attempt's note replaces the time of an earlier one. A line with the text but
        // without the prefix is passed over.
        if (line.find(text) != std::string::npos && at != std::string::npos) time = atof(line.c_str() + at + 9);
    }
    return time;
}

// WebSite() takes no arguments, so the address it gives has to live outside the fixture. Empty
// means no web site and comes out as null; SetUp() empties it so that the next test starts without
// one.
std::string g_webSite;
const char* WebSite()
{
    return g_webSite.empty() ? nullptr : g_webSite.c_str();
}

// A player's login details as the network thread's owner fills them.
struct TestUser
{
    // Must not be copied: info.lobbyServer, info.quitting and pointer lead into this very object,
    // and a copy's would still lead into the first one.
    _MpOptions options{};
    _MpSystemUserInfo info{};
    _MpSystemUserInfo* pointer = &info;

    // The intruder test relies on both defaults: its answer carries the id as the bytes 0x12 and
    // 0x34 (18 * 256 + 52 = 4660), and it connects to port 3000.
    TestUser(EngUInt16 userId = 4660, EngUInt16 port = 3000)
    {
        info.gameType = MPS_GAME_TYPE_COMPETITIVE;
        strcpy(info.loginProgramName, "Cribbage");
        info.loginVersion = 1.85f;
        strcpy(info.netProgramName, "CribbageNet");
        strcpy(info.userExtraInfo, "");
        // The client gets an address, not a value, so a server it falls back to can be read
        // afterwards in options.LobbyServerIP.
        info.lobbyServer = &options.LobbyServerIP;
        info.quitting = &options.QuittingRecord;
        info.userId = userId;
        strcpy(info.userName, "Mabel Brindle");
        strcpy(info.countryCode, "GB");
        strcpy(info.gameExtraText, "len=121");
        info.extraFlag = 1;
        info.loginPort = port;
        // Above the 10000 that the login message is expected to carry, so the login test sees the
        // value cut down.
        info.loadCount = 12000;
    }
};

struct Events
{
    std::vector<int> sounds;
    std::vector<int> loggedInOrOut;
};
} // namespace

// A test calls StartLobby() first, then fills a TestUser, then takes a client from Client(): the
// lobby's ports are known only once it runs, and the client needs the settings made from them. A
// login returns only when it is over, so whatever should happen in the middle of one must hang on
// the network, as the intruder's ticker does.
class MpSystemTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        // The program sets the transfer library up at its start.
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        // The machine's addresses once, in real time: the logins then reuse them.
        MpSystemGetIpLookupIntoSlots(false);
        MpSystemSetWebSiteHook(WebSite);
        g_webSite.clear();
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        // The client goes first, while the network it talks over and the base set-up still stand.
        // The environment settings are put back later, when the fixture's members are destroyed.
        client.reset();
        world.reset();
        MpBaseExit();
        MpSystemSetWebSiteHook(nullptr);
        MpSystemGetIpResetForTests();
        DebugResetForTests();
    }

    // The lobby on the in-memory network, and the settings that point the client at it.
    void StartLobby(const LobbyServerOptions& options = LobbyServerOptions())
    {
        // The old ones go first: each puts back what it found.
        client.reset();
        // Cleared before the new setting is made below, because reset(new ...) builds the new
        // object before it destroys the old one: the old destructor would then write the earlier
        // value over the new setting.
        facilitatorEnv.reset();
        lobbyEnv.reset();
        world.reset();
        world.reset(new LobbyTestWorld(options));
        ASSERT_TRUE(world->started);
        lobbySetting = "127.0.0.1:" + std::to_string(world->server->LobbyPort());
        lobbyEnv.reset(new ScopedEnv("CRIBBAGE_LOBBY_SERVER", lobbySetting.c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(world->server->FacilitatorPort()).c_str()));
    }

    MpSystem& Client(TestUser& user)
    {
        // The name shows in the notes as "Test:MpS" and in errors as "(Test)"; NoteTime() and
        // several expected texts depend on it. Replacing the client destroys the one before, so a
        // reference from an earlier call must no longer be used.
        client.reset(new MpSystem("Test", 0, 1, 0, 0));
        client->playSoundCB.function = [](void* context, int sound) { ((Events*)context)->sounds.push_back(sound); };
        client->playSoundCB.context = &events;
        client->userLoggedInOrOutCB.function = [](void* context, int flag)
        { ((Events*)context)->loggedInOrOut.push_back(flag); };
        client->userLoggedInOrOutCB.context = &events;
        // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(client->ControlSetup(&user.pointer));
        return *client;
    }

    double Now() { return PlatClockNowSeconds(); }

    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    std::string lobbySetting;
    std::unique_ptr<LobbyTestWorld> world;
    std::unique_ptr<MpSystem> client;
    Events events;
};

// The cases with two faults fix the order of the checks: version before name, name before country.
// The player counts must lie within 1 to 10 with the lower one first; [0,0] asks for the default
// of 2 and 2, but a single 0, as in [0,3], is an error.
TEST_F(MpSystemTest, SetUpChecksTheDetailsInOrderAndThePlayerCounts)
{
    const struct
    {
        const char* what;
        std::function<void(_MpSystemUserInfo&)> change;
        bool ok;
        const char* log;
    } cases[] = {
        {"both counts 0", [](_MpSystemUserInfo&) {}, true, nullptr},
        {"0 and 3", [](_MpSystemUserInfo& u) { u.maxPlayers = 3; }, false, "Bad num players specified: [0,3]"},
        {"2 and 11", [](_MpSystemUserInfo& u) { u.minPlayers = 2, u.maxPlayers = 11; }, false,
         "Bad num players specified: [2,11]"},
        {"3 and 2", [](_MpSystemUserInfo& u) { u.minPlayers = 3, u.maxPlayers = 2; }, false,
         "Bad num players specified: [3,2]"},
        {"1 and 10", [](_MpSystemUserInfo& u) { u.minPlayers = 1, u.maxPlayers = 10; }, true, nullptr},
        {"no version, no name", [](_MpSystemUserInfo& u) { u.loginVersion = 0, u.userName[0] = 0; }, false,
         "No login version"},
        {"no name, no country", [](_MpSystemUserInfo& u) { u.userName[0] = 0, u.countryCode[0] = 0; }, false,
         "No user name"},
        {"no port", [](_MpSystemUserInfo& u) { u.loginPort = 0; }, false, "No login port num"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DebugResetForTests();
        TestUser user;
        c.change(user.info);
        // Built here and not by Client(), which expects the set-up to succeed.
        MpSystem system("Test", 0, 0, 0, 0);
        EXPECT_EQ(c.ok, system.ControlSetup(&user.pointer));
        if (c.log)
        {
            EXPECT_TRUE(EngLogHasError(c.log)) << EngLogErrorRecords();
        }
        EXPECT_EQ(c.ok ? 1 : 0, user.info.setUp);
        // strcmp gives 0 for equal texts, so this runs for the first case alone. The defaults are
        // written back into the owner's own record, where 0 and 0 become 2 and 2.
        if (!strcmp(c.what, "both counts 0"))
        {
            EXPECT_EQ(2, user.info.minPlayers);
            EXPECT_EQ(2, user.info.maxPlayers);
            EXPECT_EQ(1, system.GetInterfaceBlock().layOut.load());
            EXPECT_EQ(0, system.GetInterfaceBlock().changed.load());
        }
    }
}

TEST_F(MpSystemTest, GameTypeTexts)
{
    const struct
    {
        int type;
        bool brackets;
        const char* text;
    } cases[] = {{11, true, " (Local)"}, {11, false, "Local"},   {2, true, " (Competitive)"},
                 {3, false, "Casual"},   {10, false, "Private"}, {1, true, " (Old)"},
                 {5, false, ""},         {4, true, ""},          {0, false, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, MpSystem_GetGameTypeAsString(c.type, c.brackets)) << c.type;
    MpSystem_GetGameTypeAsString(5, false, true);
    EXPECT_TRUE(EngLogHasError("Invalid game type 5."));

    TestUser user;
    MpSystem system("Test", 0, 0, 0, 0);
    EXPECT_FALSE(system.IsGameTypeCompetitiveOrCasualOrTest());
    EXPECT_TRUE(EngLogHasError("Not setup."));
    ASSERT_TRUE(system.ControlSetup(&user.pointer));
    for (int type : {2, 3, 4})
    {
        // The client reads the type through the pointer it was given, so a change after the set-up
        // counts at the next question. With a copy taken at set-up, the private type below would
        // still pass as competitive.
        user.info.gameType = (EngUInt8)type;
        EXPECT_TRUE(system.IsGameTypeCompetitiveOrCasualOrTest()) << type;
    }
    user.info.gameType = MPS_GAME_TYPE_PRIVATE;
    EXPECT_FALSE(system.IsGameTypeCompetitiveOrCasualOrTest());
}

TEST_F(MpSystemTest, ALoginIsAcceptedWithTheNewsAndTheServerKnowsThePlayer)
{
    LobbyServerOptions options;
    options.news = "Tournament tonight";
    options.noticeKind = 2;
    options.noticeTexts[0] = "Maintenance";
    options.noticeTexts[1] = "at midnight";
    StartLobby(options);
    TestUser user;
    user.info.gameType = MPS_GAME_TYPE_CASUAL;
    strcpy(user.info.userExtraInfo, "Back Room");
    MpSystem& system = Client(user);

    ASSERT_TRUE(system.ControlLoginUser(true)) << system.GetErrorText();
    EXPECT_EQ(MPS_STATE_IDLE, system.GetState());
    EXPECT_EQ(MPS_LOBBY_STATUS_FREE, system.GetLobbyStatus());
    EXPECT_TRUE(system.IsUserLoggedIn());
    // 0 stands for no table: LoginAtBrindlewoodServer() returns it on failure, and a server that
    // hands it out fails the login.
    EXPECT_NE(0, system.GetTableId());
    EXPECT_STREQ("Tournament tonight", system.GetNews());
    EXPECT_EQ(2, system.GetCustomMessageKind());
    EXPECT_STREQ("Maintenance", system.GetCustomMessageText(0));
    EXPECT_STREQ("at midnight", system.GetCustomMessageText(1));
    EXPECT_EQ(nullptr, system.GetCustomMessageText(2));
    EXPECT_EQ(std::vector<int>{MPS_SOUND_LOGIN}, events.sounds);
    EXPECT_EQ(std::vector<int>{0}, events.loggedInOrOut);
    EXPECT_STREQ("Login Successful.", system.GetInterfaceBlock().statusText);
    // The defaults were the built-in server's.
    EXPECT_STREQ("127.0.0.1", user.options.LobbyServerIP.Address);

    std::vector<LobbyProgram> programs = world->server->Programs();
    ASSERT_EQ(1u, programs.size());
    const BWsLoginMsg& login = programs[0].login;
    EXPECT_EQ(system.GetTableId(), programs[0].tableId);
    EXPECT_EQ(MPS_GAME_TYPE_CASUAL, login.gameType);
    EXPECT_EQ(1, login.rated);
    // The version travels as a whole number of thousandths: 1.85 becomes 1850.
    EXPECT_EQ(1850, login.version);
    EXPECT_STREQ("Mabel Brindle", login.userName);
    EXPECT_STREQ("Back Room", login.extraInfo);
    EXPECT_STREQ("127.0.0.1", login.lanIp);
    EXPECT_STREQ("", login.stunIp);
    EXPECT_EQ(3000, login.loginPort);
    EXPECT_EQ(10000, login.loadCount);
    char guid[32];
    system.GetPeer()->peer->GetMyGUID().ToString(guid, sizeof(guid));
    EXPECT_STREQ(guid, login.guidText);
    EXPECT_EQ(programs[0].seen.port, login.ownPort);
}

// A valid refusal or a zero table id ends the login after one LOGIN_V6. An answer of the wrong
// size or with wrong lengths is passed over, so the attempts run out one by one and three are
// seen. Without a usable INIT_RESPONSE the client does not get as far as LOGIN_V6, so none is
// seen.
TEST_F(MpSystemTest, EveryRefusalEndsTheLoginWithItsText)
{
    struct Case
    {
        const char* what;
        std::function<void(LobbyServerOptions&)> fault;
        const char* text;
        int logins;      // LOGIN_V6 the server saw: a refusal ends the attempts at once
        const char* log; // and what the client logged
    };
    // In the case with bad lengths the news "News" takes 5 bytes with its end mark, so the message
    // has 80 + 5 = 85 bytes, while the lengths given in it add up to 80 + 6 = 86. A refusal of 141
    // or 143 bytes is logged with its id 105 and its size, and its reason is not acted on.
    const Case cases[] = {
        {"unknown game", [](LobbyServerOptions& o) { o.rejectReason = 1; }, "Unknown game specified.", 1, nullptr},
        {"too old", [](LobbyServerOptions& o) { o.rejectReason = 2; }, "Your version of the game is too old.", 1,
         nullptr},
        {"server text",
         [](LobbyServerOptions& o)
         {
             o.rejectReason = 3;
             o.rejectText = "Closed for the night.";
         },
         "Closed for the night.", 1, nullptr},
        {"already in", [](LobbyServerOptions& o) { o.rejectReason = 4; }, "You are already logged in.", 1, nullptr},
        {"other reason", [](LobbyServerOptions& o) { o.rejectReason = 9; }, "The server refused your login request.", 1,
         nullptr},
        {"table id 0", [](LobbyServerOptions& o) { o.zeroTableId = true; }, "Invalid result returned from the server",
         1, "Got a zero table id"},
        // Not refusals: the client keeps waiting, and tries again after the time-out.
        {"refusal of 141 bytes", [](LobbyServerOptions& o) { o.rejectReason = 1, o.rejectedSize = 141; },
         "No login reponse received from the server.", 3, "Got unexpected messeage (LI): 105 [141]"},
        {"refusal of 143 bytes", [](LobbyServerOptions& o) { o.rejectReason = 1, o.rejectedSize = 143; },
         "No login reponse received from the server.", 3, "Got unexpected messeage (LI): 105 [143]"},
        {"bad lengths", [](LobbyServerOptions& o) { o.badLengths = true, o.news = "News"; },
         "No login reponse received from the server.", 3, "LOGIN_ACCEPTED has bad length (85 != 80 + 6 + 0 + 0 + 0)"},
        {"INIT_RESPONSE for someone else", [](LobbyServerOptions& o) { o.initResponseUserId = 77; },
         "No reponse received from the server.", 0, "Received unexpected INIT_RESPONSE to 77"},
        {"no INIT_RESPONSE", [](LobbyServerOptions& o) { o.noInitResponse = true; },
         "No reponse received from the server.", 0, "No init response received from the server."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DebugResetForTests();
        LobbyServerOptions options;
        c.fault(options);
        StartLobby(options);
        TestUser user;
        MpSystem& system = Client(user);
        EXPECT_FALSE(system.ControlLoginUser(true));
        EXPECT_STREQ(c.text, system.GetErrorText());
        EXPECT_EQ(c.logins, world->server->LoginsSeen());
        if (c.log)
        {
            EXPECT_TRUE(LogHas(c.log)) << EngLogErrorRecords();
        }
        EXPECT_EQ(MPS_STATE_DISCONNECTED, system.GetState());
        EXPECT_FALSE(system.IsPeerOk());
        EXPECT_EQ(!strcmp(c.what, "too old"), system.IsVersionTooOld());
        EXPECT_STREQ("Login Failed", system.GetInterfaceBlock().messageTitle);
        // The list is not cleared in the loop, so this covers the cases before as well: no failed
        // login may play a sound.
        EXPECT_TRUE(events.sounds.empty());
    }
}

// Without their end marks the texts cannot be read as C strings without running past the message.
// The client drops and logs each one by itself and still takes the table id, so a bad text costs
// the player only that text.
TEST_F(MpSystemTest, BrokenNewsAndNoticesAreDroppedButTheLoginStands)
{
    LobbyServerOptions options;
    options.news = "News";
    options.noticeKind = 1;
    options.noticeTexts[0] = "Notice";
    options.unterminatedTexts = true;
    StartLobby(options);
    TestUser user;
    MpSystem& system = Client(user);
    ASSERT_TRUE(system.ControlLoginUser(false));
    EXPECT_EQ(nullptr, system.GetNews());
    EXPECT_EQ(0, system.GetCustomMessageKind());
    EXPECT_TRUE(EngLogHasError("Problem in news."));
    EXPECT_TRUE(EngLogHasError("Problem in custom message."));
}

// LoginAtBrindlewoodServer() makes one attempt for each call, so the same client can be led into
// one wait after the other. As NoteTime() takes the last match, each difference below belongs to
// the attempt just made.
TEST_F(MpSystemTest, EachWaitOfTheLoginEndsAfterSixSeconds)
{
    // The server is there but never answers INIT_REQUEST.
    LobbyServerOptions options;
    options.noInitResponse = true;
    StartLobby(options);
    TestUser user;
    MpSystem& system = Client(user);
    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    // The notes give hundredths of a second, so the difference of two can be off by the rounding;
    // 0.03 allows for that.
    EXPECT_NEAR(6.0, NoteTime("Timeout while waiting for init response.") - NoteTime("Sending INIT_REQUEST"), 0.03);

    // Nor LOGIN_V6.
    options.noInitResponse = false;
    options.rejectReason = 1;
    // A refusal of this size is not accepted as an answer, so the wait goes on to its end.
    options.rejectedSize = 141;
    // Changes the running server instead of calling StartLobby(), which would destroy the client
    // and with it the count of attempts.
    world->server->SetOptions(options);
    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    EXPECT_NEAR(6.0, NoteTime("LOGIN time-out") - NoteTime("Sending LOGIN request"), 0.03);

    // Nothing at the address: the facilitator's try (the last left to this
    // third attempt) and the server's connection are each given up after 6 s.
    strcpy(user.options.LobbyServerIP.Address, "127.0.0.3");
    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    EXPECT_EQ(3, system.GetLoginAttemptCounter());
    EXPECT_NEAR(6.0, NoteTime("(NatPT) Timeout while waiting for connect.") - NoteTime("(NatPT) Connecting to"), 0.03);
    EXPECT_NEAR(6.0, NoteTime("(Login1) Timeout while waiting for connect.") - NoteTime("(Login1) Connecting to"),
                0.03);
    EXPECT_TRUE(LogHas("Could not connect to NAT PT server [attempt:2]."));
    // The log still holds the two attempts before, so this says for the whole test that no try
    // numbered 1 was made and failed.
    EXPECT_FALSE(LogHas("[attempt:1]"));
    EXPECT_STREQ("No connection to the server.", system.GetErrorText());
}

TEST_F(MpSystemTest, AFailedServerFallsBackToTheBuiltInOneThenToTheWebSitesAnswer)
{
    StartLobby();
    ToolServer web;
    ASSERT_TRUE(web.Start("cribbage-webservice", {"--lobby-address", "127.0.0.1"})) << web.Error();
    g_webSite = "http://127.0.0.1:" + std::to_string(web.Port());
    // The built-in server is not there; the player's own choice neither.
    ScopedEnv dead("CRIBBAGE_LOBBY_SERVER", ("127.0.0.2:" + std::to_string(world->server->LobbyPort())).c_str());
    TestUser user;
    strcpy(user.options.LobbyServerIP.Address, "127.0.0.3");
    MpSystem& system = Client(user);

    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    EXPECT_STREQ("127.0.0.2", user.options.LobbyServerIP.Address);
    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    EXPECT_STREQ("127.0.0.1", user.options.LobbyServerIP.Address);
    EXPECT_NE(0, system.LoginAtBrindlewoodServer());
    EXPECT_EQ(1, world->server->LoginsSeen());
}

// The length decides which error is given: a dotted IPv4 address has 7 to 15 characters, so the
// answers of 5 and 17 are unexpected, while those of 8 and 9 pass that test and fail on their
// contents, an empty part in "1..2.3.4" and a letter in "10.0.0.x1".
TEST_F(MpSystemTest, TheWebSitesAnswerMustBeAnAddress)
{
    StartLobby();
    const struct
    {
        const char* answer; // null: no web site
        const char* text;
        const char* log;
    } cases[] = {
        {"1..2.3.4", "Invalid server address received.", "Invalid server address returned: [8] [1..2.3.4]"},
        {"10.0.0.x1", "Invalid server address received.", "Invalid server address returned: [9] [10.0.0.x1]"},
        {"1.2.3", "Unexpected error trying to get server's address.",
         "Unexpected error returned from get IP script: [5] [1.2.3]"},
        {"1234567890.123456", "Unexpected error trying to get server's address.", "[17]"},
        {nullptr, "Could not get server's address", "Could not connect to get IP script"},
    };
    ScopedEnv dead("CRIBBAGE_LOBBY_SERVER", "127.0.0.2");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer ? c.answer : "no site");
        DebugResetForTests();
        ToolServer web;
        g_webSite.clear();
        // Without an answer no service is started and g_webSite stays empty, so WebSite() gives
        // null.
        if (c.answer)
        {
            ASSERT_TRUE(web.Start("cribbage-webservice", {"--lobby-address", c.answer})) << web.Error();
            g_webSite = "http://127.0.0.1:" + std::to_string(web.Port());
        }
        TestUser user;
        MpSystem& system = Client(user);
        EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
        EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
        EXPECT_STREQ(c.text, system.GetErrorText());
        EXPECT_TRUE(LogHas(c.log)) << EngLogErrorRecords();
        // A bad answer must not replace the stored address: the built-in one stays.
        EXPECT_STREQ("127.0.0.2", user.options.LobbyServerIP.Address);
    }
}

// Each block stops the login at another check. The server's counters are read once at the end, so
// a request from whichever block would show.
TEST_F(MpSystemTest, LoginsThatCannotStartSendNothing)
{
    StartLobby();
    {
        // No server in the options nor in the settings.
        ScopedEnv none("CRIBBAGE_LOBBY_SERVER", nullptr);
        TestUser user;
        MpSystem& system = Client(user);
        EXPECT_FALSE(system.ControlLoginUser(true));
        EXPECT_STREQ("No connection to the server.", system.GetErrorText());
        EXPECT_EQ(0, system.GetLoginAttemptCounter());
        EXPECT_FALSE(system.IsPeerOk());
    }
    {
        TestUser user;
        // Set-up asks only for a port other than 0; it is the login that refuses 1023, just below
        // 1024, where the well-known ports end.
        user.info.loginPort = 1023;
        MpSystem& system = Client(user);
        EXPECT_FALSE(system.ControlLoginUser(true));
        EXPECT_STREQ("Internal Error (BP)", system.GetErrorText());
        EXPECT_TRUE(EngLogHasError("(Test) Invalid Parameters"));
    }
    {
        TestUser user;
        MpSystem& system = Client(user);
        MpBaseExit();
        EXPECT_FALSE(system.ControlLoginUser(true));
        EXPECT_STREQ("Internal Error (MPB)", system.GetErrorText());
        // Set up again for the rest of the test, as TearDown() calls MpBaseExit() once more.
        MpBaseSetup(0);
    }
    // Gives a packet that was sent after all the time to arrive before the counters are read.
    world->Wait(1.0);
    EXPECT_EQ(0, world->server->InitRequestsSeen());
    EXPECT_TRUE(world->server->Programs().empty());
}

TEST_F(MpSystemTest, ASilentFacilitatorDoesNotStopTheLogin)
{
    LobbyServerOptions options;
    options.facilitatorSilent = true;
    StartLobby(options);
    TestUser user;
    MpSystem& system = Client(user);
    EXPECT_TRUE(system.ControlLoginUser(true)) << system.GetErrorText();
    EXPECT_TRUE(LogHas("Could not connect to NAT PT server [attempt:2]."));
}

TEST_F(MpSystemTest, LoginsStopAskingForTheStunAddressAfterTwoLookups)
{
    StartLobby();
    for (int login = 1; login <= 3; login++)
    {
        SCOPED_TRACE(login);
        TestUser user;
        MpSystem& system = Client(user);
        ASSERT_TRUE(system.ControlLoginUser(true)) << system.GetErrorText();
        MpSystemStunResult stun;
        MpSystemGetStunResult(&stun);
        // Expected are 1, 2 and 2. Every round has a new client, so the count is kept outside the
        // client.
        EXPECT_EQ(login < 2 ? login : 2, stun.lookups);
        system.LogoutUser();
        EXPECT_FALSE(system.IsPeerOk());
    }
}

// The two ways out differ in what the server hears: LogoutAtBrindlewoodServer() ends the
// connection without a logout message, and the server drops the program all the same;
// LogoutForStartingGame() sends the message and leaves the peer running for the game.
TEST_F(MpSystemTest, OnlyTheGameStartsLogoutTellsTheServer)
{
    StartLobby();
    TestUser user;
    MpSystem& system = Client(user);
    ASSERT_TRUE(system.ControlLoginUser(true));
    EXPECT_TRUE(system.LogoutAtBrindlewoodServer());
    EXPECT_EQ(0, system.GetTableId());
    EXPECT_FALSE(system.IsPeerOk());
    world->Wait(1.0);
    EXPECT_EQ(0, world->server->LogoutsSeen());
    EXPECT_TRUE(world->server->Programs().empty());
    // Logged out already: nothing to do.
    EXPECT_TRUE(system.LogoutAtBrindlewoodServer());

    TestUser second(4661, 3002);
    MpSystem& starting = Client(second);
    ASSERT_TRUE(starting.ControlLoginUser(true));
    // Taken before the logout, which sets the client's own pointer to null; from then on the test
    // has to destroy the peer.
    NetPeer* handedOver = starting.GetPeer()->peer;
    events.sounds.clear();
    starting.LogoutForStartingGame(false, true);
    world->Wait(1.0);
    EXPECT_EQ(1, world->server->LogoutsSeen());
    // The peer is the game's now, still running; the client forgot it.
    EXPECT_EQ(nullptr, starting.GetPeer()->peer);
    EXPECT_TRUE(handedOver->IsActive());
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_EQ(MPS_LOBBY_STATUS_NONE, starting.GetLobbyStatus());
    EXPECT_EQ(nullptr, starting.GetUserInfo(false));
    // Has to happen before TearDown() destroys the world whose network the peer uses.
    NetPeerDestroyInstance(handedOver);
}

TEST_F(MpSystemTest, AnswersFromAnyoneButTheServerAreNotBelieved)
{
    // The server stays silent; another program that reaches the client's
    // login port answers INIT_REQUEST in its place.
    LobbyServerOptions options;
    options.noInitResponse = true;
    StartLobby(options);
    NetPeer* intruder = new NetPeerMemory(&world->network);
    world->peers.push_back(intruder);
    intruder->Startup(4, 0);
    // 0: waiting for the server to see INIT_REQUEST, 1: connecting to the client, 2: answered.
    // Connecting earlier could put the answer before the wait it is meant for.
    int step = 0;
    // The intruder acts from a ticker that the network calls as its time moves on, since the login
    // keeps the test's own thread. The lambda refers to this test's locals, so it must be removed
    // before they go.
    const int ticker = world->network.AddTicker(
        [&](double)
        {
            if (step == 0 && world->server->InitRequestsSeen() > 0)
            {
                intruder->Connect("127.0.0.1", 3000);
                step = 1;
            }
            else if (step == 1)
                while (NetPacket* packet = intruder->Receive())
                {
                    if (packet->data[0] == NET_ID_CONNECTION_REQUEST_ACCEPTED)
                    {
                        // Correct in all but its sender: MPS_MSG_INIT_RESPONSE + 100 is the 102 of
                        // the expected error, and 0x12, 0x34 is the user's id 4660. That leaves
                        // the sender as the reason for the refusal.
                        unsigned char answer[4] = {MPS_MSG_INIT_RESPONSE + 100, 0, 0x12, 0x34};
                        intruder->Send(answer, sizeof(answer), NET_RELIABLE_ORDERED, NetAddressOrGUID(packet->guid));
                        step = 2;
                    }
                    intruder->DeallocatePacket(packet);
                }
        });
    TestUser user;
    MpSystem& system = Client(user);
    EXPECT_EQ(0, system.LoginAtBrindlewoodServer());
    world->network.RemoveTicker(ticker);
    // Proves that the answer was sent; without this check an intruder that failed to connect would
    // let the test pass.
    EXPECT_EQ(2, step);
    EXPECT_STREQ("No reponse received from the server.", system.GetErrorText());
    EXPECT_TRUE(EngLogHasError("(Test) Got unexpected messeage (IR): 102 [4]")) << EngLogErrorRecords();
}
