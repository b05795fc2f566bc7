// The network session owner's own records: the account rule, the record of a
// quit game, the players of the last rated game.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ServiceRecords.h"
#include "ServiceRelay.h"
#include "Account.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "AccountRecord.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngFont.h"
#include "EngMain.h"
#include "EngMiscDate.h"
#include "Game.h"
#include "Mp.h"
#include "NetworkControl.h"
#include "MWin.h"
#include "MWinWindow.h"
#include "MWinButton.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "Program.h"
#include "ScopedEnv.h"
#include "UserClass.h"
#include "UserInfoRecords.h"
#include "CribbageTypes.h"
#include "CurlInterface.h"
#include "EngBytes.h"
#include "EngList.h"
#include "MpPreGameControl.h"
#include "MpSystemConnectedGame.h"
#include "MpSystemGetIp.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"
#include "ToolServer.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace
{
struct Report
{
    std::string quitter, program, room;
    int gameType = 0;
};
// The hook has no context argument, so what it was given is kept here; SetUp() empties it.
std::vector<Report> g_reports;
// What the report hook answers: false plays a server that did not take the report.
bool g_reportAnswer = true;

bool RecordReport(const char* quitter, const char* program, const char* room, EngInt8 gameType, const char*,
                  const char*)
{
    g_reports.push_back({quitter, program, room, gameType});
    return g_reportAnswer;
}

// The peer session's set-up needs its screen's init callback.
char InstallInit(void* context)
{
    // The context is the address of the unique_ptr and not of an Mp, because Make() fills the
    // set-up before the new Mp exists. The pointer is read at the time of the call, and may then
    // still be null.
    Mp* mp = ((std::unique_ptr<Mp>*)context)->get();
    MpPreGameControl* session = mp ? mp->GetMpPreGameControl(1) : nullptr;
    if (session)
        session->SetupScreenCallbacks([](MpPreGameControl*, void*) { return true; }, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 1;
}

// Two identities make the account rule visible: the local user is "Mabel", GB, id 77, the network
// account "Mabel Net", IE. SetUpAccount() has to come before Make() for the competitive and casual
// types, since without the account the session has no NetworkControl.
class MpTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        MpBaseSetup(0);
        g_reports.clear();
        g_reportAnswer = true;
        MpSetReportQuitterHook(RecordReport);
        ASSERT_TRUE(game.GetUser()->CreateNewUser("Mabel", "GB", 0));
    }
    void TearDown() override
    {
        // The session is destroyed first, before the shared state of the network code and the
        // engine is taken down under it.
        mp.reset();
        MpFinalExit(0);
        MpSetReportQuitterHook(nullptr);
        EngMainResetForTests();
        DebugResetForTests();
    }

    // The account's password hash is the one of "p4ssword", as the web
    // site's account of the same name has it.
    void SetUpAccount(const char* name = "Mabel Net", const char* country = "IE")
    {
        Account* account = game.GetUser()->GetAccount(1);
        ASSERT_NE(account, nullptr);
        char* hash = Account_GetPasswordHashFromPassword("p4ssword");
        ASSERT_NE(hash, nullptr);
        // The result is kept until the hash, which the caller has to free, is gone: an ASSERT
        // around the call itself would return early and lose it.
        const bool set =
            account->SetupFromNetworkAccount(ACCOUNT_TYPE_OWN, name, hash, nullptr, "m@example.org", country, 1);
        EngFree(hash, 0, "test");
        ASSERT_TRUE(set);
    }

    Mp* Make(EngUInt8 type, const char* room = "")
    {
        _MpSetup setup = {};
        setup.gameType = type;
        setup.programName = MP_LOGIN_PROGRAM_NAME;
        setup.programVersion = MP_LOGIN_PROGRAM_VERSION;
        setup.roomName = room;
        setup.userId = 77;
        setup.userName = "Mabel";
        setup.countryCode = "GB";
        setup.gameExtraText = "C";
        setup.accountVerified = accountVerified;
        // The session works on the fixture's own records through these two pointers, so a test can
        // change QuittingRecord after Make() and read there what became of it.
        setup.lobbyServerIP = &options.LobbyServerIP;
        setup.quittingRecord = &options.QuittingRecord;
        setup.lobby.font = &font;
        setup.lobby.mwin = game.GetMWin();
        setup.lobby.port = 3000;
        setup.setupPreMpGameCB = InstallInit;
        setup.preMpGameContext = &mp;
        // The new session is built while the one before still exists; then the old one is
        // destroyed. Pointers taken from it, such as a NetworkControl or a MpPreGameControl, must
        // be fetched again after each Make().
        mp.reset(new Mp(&game, setup));
        return mp.get();
    }

    // The order of these members matters: game is built from program, and mp, which uses game,
    // font and options, comes last so that it is destroyed first.
    Program program;
    Game game{&program, nullptr, -1};
    EngFont font;
    _MpOptions options{};
    EngUInt8 accountVerified = 0;
    std::unique_ptr<Mp> mp;
};

TEST_F(MpTest, RatedGamesNeedTheNetworkAccountAndPlayUnderIt)
{
    // Without an account: 'IERR' and no lobby control.
    Make(MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(mp->GetNetworkControl(1), nullptr);

    SetUpAccount();
    for (EngUInt8 type : {MPS_GAME_TYPE_COMPETITIVE, MPS_GAME_TYPE_CASUAL, MPS_GAME_TYPE_PRIVATE})
    {
        SCOPED_TRACE(type);
        Make(type, "Back Room");
        EXPECT_NE(mp->GetNetworkControl(1), nullptr);
        EngUInt16 userId = 0;
        char name[MP_USER_NAME_SIZE], country[MP_COUNTRY_SIZE];
        mp->GetDetails(nullptr, nullptr, nullptr, nullptr, nullptr, &userId, name, country, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr);
        // The two rated types here are competitive and casual; a private game keeps the details
        // that Make() gave: 77, "Mabel" and "GB".
        const bool rated = type != MPS_GAME_TYPE_PRIVATE;
        EXPECT_EQ(userId, rated ? MP_NETWORK_ACCOUNT_USER_ID : 77);
        EXPECT_STREQ(name, rated ? "Mabel Net" : "Mabel");
        EXPECT_STREQ(country, rated ? "IE" : "GB");
    }
}

bool LogHasNote(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// Goes day by day through the engine's calendar, so month and year ends come out right: -3 from
// the 2nd of January gives the 30th of December. At most one of the loops runs; 0 gives today.
_EngMiscDate DaysFromToday(int days)
{
    _EngMiscDate date;
    EngMiscGetTodaysDate(&date);
    for (; days < 0; days++)
        EngMiscGetPreviousDay(&date);
    for (; days > 0; days--)
        EngMiscGetNextDay(&date);
    return date;
}

// Quits from today back to three days ago are reported and the record is then cleared; at four
// days it is cleared without a report. A record that makes no sense, by its date, flag, mark or
// type, is logged and left as it is.
TEST_F(MpTest, AQuitOfTheLastThreeDaysIsReportedOnceAndOlderOrOddRecordsAreNot)
{
    SetUpAccount();
    struct Case
    {
        const char* name;
        int days;
        // A good record has flag 1, mark 'c' and a rated type, 2 or 3. The 120 in the expected
        // "extra: 120." is the character code of 'x'.
        EngUInt8 flag, mark, type;
        int month; // 0: the date's own
        bool reported, cleared;
        const char* logged;
    } cases[] = {
        {"three days ago", -3, 1, 'c', 2, 0, true, true, nullptr},
        {"today, casual", 0, 1, 'c', 3, 0, true, true, nullptr},
        {"four days ago", -4, 1, 'c', 2, 0, false, true, nullptr},
        {"tomorrow", 1, 1, 'c', 2, 0, false, false, "Date later"},
        {"bad flag", -1, 2, 'c', 2, 0, false, false, "Started: 2."},
        {"no 'c'", -1, 1, 'x', 2, 0, false, false, "extra: 120."},
        {"private type", -1, 1, 'c', 10, 0, false, false, "GameType: 10."},
        {"invalid date", -1, 1, 'c', 2, 13, false, false, "Date invalid."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DebugResetForTests();
        g_reports.clear();
        Make(MPS_GAME_TYPE_COMPETITIVE);
        _MpSystemPlayerQuittingGameVars& record = options.QuittingRecord;
        const _EngMiscDate date = DaysFromToday(c.days);
        // A reference into options, which the session reads too; zeroed so that no field of the
        // case before remains.
        record = {};
        record.Flag = c.flag;
        record.GameType = c.type;
        strcpy(record.RoomName, "Snug");
        record.Mark = c.mark;
        // The record has one byte for the year: 2024 % 1000 gives 24.
        record.Year = (EngUInt8)(date.year % 1000);
        record.Month = (EngUInt8)(c.month ? c.month : date.month);
        record.Day = (EngUInt8)date.day;
        EXPECT_EQ(mp->CheckLocalPlayerQuittingVar(), c.reported);
        ASSERT_EQ(g_reports.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ(g_reports[0].quitter, "Mabel Net");
            EXPECT_EQ(g_reports[0].program, "Cribbage");
            EXPECT_EQ(g_reports[0].room, "Snug");
            EXPECT_EQ(g_reports[0].gameType, c.type);
        }
        EXPECT_EQ(record.Flag == 0 && record.Mark == 0, c.cleared);
        if (c.logged)
        {
            EXPECT_TRUE(EngLogHasError(c.logged));
        }
    }

    // A report the server refuses keeps the record for the next log-in.
    g_reportAnswer = false;
    // Goes on with the session and the record of the last case, whose month 13 is replaced below
    // with the rest of today's date.
    options.QuittingRecord.Flag = 1;
    options.QuittingRecord.Mark = 'c';
    options.QuittingRecord.GameType = 2;
    const _EngMiscDate today = DaysFromToday(0);
    options.QuittingRecord.Year = (EngUInt8)(today.year % 1000);
    options.QuittingRecord.Month = (EngUInt8)today.month;
    options.QuittingRecord.Day = (EngUInt8)today.day;
    EXPECT_FALSE(mp->CheckLocalPlayerQuittingVar());
    EXPECT_TRUE(EngLogHasError("Failed."));
    EXPECT_EQ(options.QuittingRecord.Flag, 1);
}

TEST_F(MpTest, TheQuittingRecordIsClearedOnlyForRatedGamesUnlessAskedForAny)
{
    SetUpAccount();
    Make(MPS_GAME_TYPE_PRIVATE, "Snug");
    // Fills every byte with a value other than 0, so that the comparison below would show each one
    // the clearing missed.
    memset(&options.QuittingRecord, 0x5a, sizeof(options.QuittingRecord));
    // The second argument lets the change through for a type that is not rated. With 0 there, a
    // private game's record keeps its 0x5a bytes and the call fails.
    EXPECT_FALSE(mp->UpdateLocalPlayerQuittingVar(0, 0));
    EXPECT_TRUE(EngLogHasError(DebugGetResultCodeText(ENG_RESULT_IERR)));
    EXPECT_EQ(options.QuittingRecord.Flag, 0x5a);
    EXPECT_TRUE(mp->UpdateLocalPlayerQuittingVar(0, 1));
    const std::vector<EngUInt8> zero(sizeof(options.QuittingRecord), 0);
    EXPECT_EQ(memcmp(&options.QuittingRecord, zero.data(), zero.size()), 0);
    EXPECT_FALSE(mp->UpdateLocalPlayerQuittingVar(2, 1));
    EXPECT_TRUE(EngLogHasError("Bad value 2."));
}

// ---------------------------------------------------------------------------
// A rated game of three, its results and its chat sent to the web service.

const char* WebSite()
{
    // The variable is read at each call, so the value a fixture sets after installing the hook
    // still counts. Unset and empty both give null.
    const char* site = getenv("CRIBBAGE_WEB_SITE");
    return site && site[0] ? site : nullptr;
}

// A request goes from the program to the relay, which notes its body and passes it to the service;
// the service keeps it in a JSON file under folder. Tests look at either end: relay->Bodies() for
// what was sent, Kept() for what was stored. Relay and service live for the whole suite, so
// SetUp() has to clear the files, the set answers and the noted bodies for each test.
class MpResultsTest : public MpTest
{
  protected:
    // gtest runs this once for each suite, and ReportPlayerTest inherits it, so the pair must be
    // able to run more than once in a process: TearDownTestSuite() deletes both servers and the
    // folder.
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run side by side out of each other's records.
        folder = ::testing::TempDir() + "mp_results_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
        service = new ToolServer();
        ASSERT_TRUE(service->Start("cribbage-webservice", {"--data", folder})) << service->Error();
        // The player's account at the site, which takes a result only from one of the game's players.
        char* hash = Account_GetPasswordHashFromPassword("p4ssword");
        char* name = EngZlibGetBase64StringForString("Mabel Net");
        char* email = EngZlibGetBase64StringForString("m@example.org");
        httplib::Client client("127.0.0.1", service->Port());
        auto made = client.Get((std::string("/cgi-bin/network/AccountsLogin.cgi?ac=1&un=") + name + "&ph=" + hash +
                                "&em=" + email + "&cc=IE")
                                   .c_str());
        for (char* text : {hash, name, email})
            EngFree(text, 0, "test");
        ASSERT_TRUE(made && made->body == "Y") << (made ? made->body : "no answer");
        // The program reaches the service through a relay that gives the
        // answers a test sets.
        relay = new ServiceRelay();
        ASSERT_TRUE(relay->Start(service->Port()));
    }
    static void TearDownTestSuite()
    {
        // The relay goes before the service it passes requests to.
        delete relay;
        relay = nullptr;
        delete service;
        service = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        (void)!system(command.c_str());
    }
    void SetUp() override
    {
        MpTest::SetUp();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemSetWebSiteHook(WebSite);
        // Points the program at the relay and not at the service itself; otherwise no set answer
        // would reach it and no body would be noted.
        site.reset(new ScopedEnv("CRIBBAGE_WEB_SITE", relay->Url().c_str()));
        ServiceClearRecords(folder + "/submitted_games.json");
        ServiceClearRecords(folder + "/chat_texts.json");
        SetAnswers({});
        relay->Forget();
        SetUpAccount();
        game.SetGameType(GAME_TYPE_NETWORK);
    }
    void TearDown() override
    {
        // First the session, whose record holds the host's peer, then the two other peers, then
        // the network they run on; the base class's clean-up comes last.
        mp.reset();
        for (NetPeer* peer : others)
            delete peer;
        others.clear();
        network.reset();
        MpSystemSetWebSiteHook(nullptr);
        site.reset();
        MpTest::TearDown();
    }

    // The forms' answers the program reads from now on; the service still
    // takes each request.
    static void SetAnswers(const nlohmann::json& answers)
    {
        // Replaces the whole set: a form not named in the new one gets the service's own answer
        // again.
        relay->ClearAnswers();
        for (auto answer = answers.begin(); answer != answers.end(); ++answer)
            relay->SetAnswer(answer.key(), answer.value().get<std::string>());
    }
    static nlohmann::json Kept(const char* file) { return ServiceRecords(folder + "/" + file); }
    // The game reports the program sent, opened as the web site opens them.
    static std::vector<nlohmann::json> SentReports()
    {
        std::vector<nlohmann::json> reports;
        for (const std::string& body : relay->Bodies("SubmitGameIG"))
        {
            EngUInt32 size = 0;
            char* text = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytIt("KPV_RM_736", body.c_str(), &size);
            // A body that cannot be opened or parsed still takes its place in the list, as a null
            // or discarded value, so report i belongs to body i; the false turns parse exceptions
            // off. strnlen leaves out an end mark and does not read past size.
            reports.push_back(text ? nlohmann::json::parse(std::string(text, strnlen(text, size)), nullptr, false)
                                   : nlohmann::json());
            if (text) EngFree(text, 0, "test");
        }
        return reports;
    }

    // A competitive session hosting a table of three, whose players' details
    // are known as the exchange leaves them.
    MpPreGameControl* HostThree(const char* room = "")
    {
        network.reset(new NetMemoryNetwork());
        network->InstallFakeClock();
        NetPeer* host = new NetPeerMemory(network.get(), "127.0.0.1");
        host->Startup(8, 0);
        host->SetMaximumIncomingConnections(8);
        for (int i = 0; i < 2; i++)
        {
            NetPeer* player = new NetPeerMemory(network.get(), "127.0.0.1");
            player->Startup(8, 0);
            // The host's peer is not listed here, because it goes into the session's record below.
            others.push_back(player);
            NetSystemAddress address = host->GetMyBoundAddress();
            char ip[24];
            address.ToString(false, ip, sizeof(ip));
            player->Connect(ip, address.port);
        }
        NetGUID connected[8];
        // At most 200 steps of 0.02 s, which is 4 s of the fake clock; the loop ends as soon as
        // both players are connected. All three peers are emptied at each step, and each packet
        // goes back to the peer it came from.
        for (int step = 0; step < 200 && host->GetConnectedGUIDs(connected, 8) < 2; step++)
        {
            network->Advance(0.02);
            for (NetPeer* peer : {host, others[0], others[1]})
                while (NetPacket* packet = peer->Receive())
                    peer->DeallocatePacket(packet);
        }
        Make(MPS_GAME_TYPE_COMPETITIVE, room);
        _MpSystemConnectedGame* record = mp->CreateConnectedGame();
        record->isHost = 1;
        record->peer.peer = host;
        MpBaseSetPeerIDFromGuid(&record->hostPeerId, host->GetMyGUID());
        record->localId = 1001;
        record->localUserId = MP_NETWORK_ACCOUNT_USER_ID;
        strcpy(record->localName, "Mabel Net");
        record->localPlayerNum = 0;
        record->numPlayers = 3;
        NetPeer* peers[3] = {host, others[0], others[1]};
        for (int i = 0; i < 3; i++)
            MpBaseSetPeerIDFromGuid(&record->players[i].peerId, peers[i]->GetMyGUID());
        // A null return stands for a failed set-up; the tests check it with ASSERT_NE before they
        // use the session.
        if (!mp->SetupConnectedGameForMpPreGame([](void*, char) {}, nullptr, 0)) return nullptr;
        MpPreGameControl* session = mp->GetMpPreGameControl(1);
        // The seats are the host, Ben, Ann. Tests depend on Ann sitting behind Ben: ordering a tie
        // by name then differs from the order of the seats.
        const char* names[3] = {"Mabel Net", "Ben", "Ann"};
        for (int i = 0; i < 3; i++)
        {
            _MpPgPlayerDetails* details = session->GetPlayerDetails(i);
            snprintf(details->name, sizeof(details->name), "%s", names[i]);
            details->userId = (EngUInt16)(500 + i);
        }
        return session;
    }
    void AddChat(MpPreGameControl* session, int player, const std::string& text)
    {
        // Layout of a chat message: the player's number in byte 0, the length in bytes 4 and 5
        // with the high one first, the text from byte 6 and a 0 behind it. "hello" makes 6 + 5 + 1
        // = 12 bytes, with 0 and 5 in bytes 4 and 5.
        std::vector<EngUInt8> payload(6 + text.size() + 1, 0);
        payload[0] = (EngUInt8)player;
        EngBytesPutUInt16BE(payload.data(), 4, (EngUInt16)text.size());
        memcpy(payload.data() + 6, text.c_str(), text.size());
        session->GetChatLog()->Add(payload.data(), (int)payload.size());
    }
    std::vector<int> Ratings(MpPreGameControl* session)
    {
        std::vector<int> ratings;
        for (int i = 0; i < 3; i++)
            ratings.push_back(session->GetServerPlayerInfo(i)->rating);
        return ratings;
    }

    static std::string folder;
    static ToolServer* service;
    static ServiceRelay* relay;
    std::unique_ptr<ScopedEnv> site;
    std::unique_ptr<NetMemoryNetwork> network;
    std::vector<NetPeer*> others;
};
std::string MpResultsTest::folder;
ToolServer* MpResultsTest::service = nullptr;
ServiceRelay* MpResultsTest::relay = nullptr;

TEST_F(MpResultsTest, TheGameGoesToTheServerInScoreOrderAndItsRatingsComeBackToTheirPlayers)
{
    MpPreGameControl* session = HostThree("Snug");
    ASSERT_NE(session, nullptr);
    // Ann and Ben tie: the tie is ordered by name.
    const EngInt16 scores[3] = {121, 97, 97};
    // The levels come in the order of the report, which is by score. With 121, 97 and 97 that is
    // the host, then Ann in seat 2 before Ben in seat 1, so 1500 1480 1460 reads 1500, 1460, 1480
    // by seats.
    SetAnswers({{"SubmitGameIG", "Y 1500 1480 1460"}});
    ASSERT_TRUE(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 0));
    EXPECT_EQ(Ratings(session), (std::vector<int>{1500, 1460, 1480}));
    std::vector<nlohmann::json> sent = SentReports();
    ASSERT_EQ(sent.size(), 1u);
    const nlohmann::json& game = sent[0];
    EXPECT_NEAR(game["vr"].get<double>(), 1.1, 1e-6);
    EXPECT_EQ(game["pr"], "Cribbage");
    EXPECT_EQ(game["rn"], "Snug");
    EXPECT_EQ(game["gt"], MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_EQ(game["ru"], "Standard rules");
    EXPECT_EQ(game.value("sn", "-"), "Mabel Net") << "this program's own player";
    EXPECT_EQ(game.value("gs", "-"), "") << "no game started";
    EXPECT_EQ(game["u1"], "Mabel Net");
    EXPECT_EQ(game["u2"], "Ann");
    EXPECT_EQ(game["u3"], "Ben");
    EXPECT_EQ(game["s1"], 121);
    EXPECT_EQ(game["s3"], 97);
    EXPECT_EQ(game["c2"], 1);

    // Lowest first puts the tie ahead. Answered without levels, the report
    // is sent once more on the way back to the match, the very same report,
    // and only once.
    SetAnswers({{"SubmitGameIG", "Y"}});
    // The last argument turns the order of the scores round: Ann, Ben, then the host with 121. The
    // levels 1400 1410 1420 therefore land as 1420, 1410, 1400 by seats.
    ASSERT_TRUE(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 1));
    EXPECT_EQ(SentReports()[1]["u1"], "Ann");
    SetAnswers({{"SubmitGameIG", "Y 1400 1410 1420"}});
    EXPECT_TRUE(mp->ResendGameReportForLevels());
    EXPECT_EQ(Ratings(session), (std::vector<int>{1420, 1410, 1400}));
    // Once the levels are there, nothing is left to ask for, so no request goes out: the count of
    // bodies stays at 3, two reports and one repeat.
    EXPECT_FALSE(mp->ResendGameReportForLevels());
    std::vector<std::string> bodies = relay->Bodies("SubmitGameIG");
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[2], bodies[1]);
    // Brings the ratings to known values, so the cases below can show that none of their answers
    // changes them.
    SetAnswers({{"SubmitGameIG", "Y 1500 1480 1460"}});
    ASSERT_TRUE(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 0));

    struct Case
    {
        const char* answer;
        bool result;
        const char* logged;
    } cases[] = {
        {"Y", true, nullptr},
        {"Y 1600 1590", true, "Only scanned 2 ratings not 3."},
        {"Y 1600 70000 1500", false, "Bad rating 70000."},
        {"N Database down", false, "Data: <N Database down>"},
        {"", false, "No data received from server."},
    };
    // Levels are taken all together or not at all: with two for three players, or with a bad one
    // among them, the good 1600 in front is not used either. Too few levels are logged but the
    // call still succeeds; a level of 70000 makes it fail.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        DebugResetForTests();
        SetAnswers({{"SubmitGameIG", c.answer}});
        EXPECT_EQ(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 0), c.result);
        EXPECT_EQ(Ratings(session), (std::vector<int>{1500, 1460, 1480}));
        if (c.logged)
        {
            EXPECT_TRUE(EngLogHasError(c.logged));
        }
    }
}

// A report answered without levels waits for them: it is sent again when
// the player is back at the match, then 5, 15, 45, 135 and 405 s after each
// ask that brought none (the other side's report may be a kept one, sent
// again later), and no more. The last game's kept report, answered at last,
// brings its levels as well; an answer to another report changes nothing.
TEST_F(MpResultsTest, LevelsAreAskedForAgainOnAScheduleAndComeWithTheLastGamesKeptReport)
{
    MpPreGameControl* session = HostThree("Snug");
    ASSERT_NE(session, nullptr);
    // The asks wait on the engine's clock, which the test moves.
    struct Restore
    {
        // Put back by the destructor, so the clock is restored even when an ASSERT leaves the test
        // early.
        double saved = eng_main_time;
        ~Restore() { eng_main_time = saved; }
    } restore;
    eng_main_time = 500.0;

    const EngInt16 scores[3] = {121, 97, 97};
    SetAnswers({{"SubmitGameIG", "Y"}});
    ASSERT_TRUE(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 0));
    EXPECT_FALSE(mp->ResendGameReportForLevels());
    // One body from the report itself and one from the first repeat, which is sent without a wait.
    size_t asked = 2;
    EXPECT_EQ(relay->Bodies("SubmitGameIG").size(), asked) << "asked again at once";
    // Each pause is tried twice: 0.1 s before its end nothing may be sent, at its end one more
    // request must be. The count goes from 2 to 7. Each pause is three times the one before, 5 * 3
    // = 15 up to 135 * 3 = 405.
    for (double pause : {5.0, 15.0, 45.0, 135.0, 405.0})
    {
        eng_main_time = eng_main_time + (pause - 0.1);
        EXPECT_FALSE(mp->ResendGameReportForLevels());
        EXPECT_EQ(relay->Bodies("SubmitGameIG").size(), asked) << "asked " << pause - 0.1 << " s after the last";
        eng_main_time = eng_main_time + 0.1;
        EXPECT_FALSE(mp->ResendGameReportForLevels());
        EXPECT_EQ(relay->Bodies("SubmitGameIG").size(), ++asked) << "not asked " << pause << " s after the last";
    }
    // More than eleven days later: the schedule has run out and not just grown longer.
    eng_main_time = eng_main_time + 1e6;
    EXPECT_FALSE(mp->ResendGameReportForLevels());
    std::vector<std::string> bodies = relay->Bodies("SubmitGameIG");
    ASSERT_EQ(bodies.size(), asked) << "no more asks";
    for (const std::string& body : bodies)
        EXPECT_EQ(body, bodies[0]) << "the very same report";

    const std::vector<int> before = Ratings(session);
    // An answer is matched by the text of the report it belongs to, so one for another report
    // leaves the ratings alone.
    mp->KeptReportAnswered("another report", "Y 1400 1410 1420");
    EXPECT_EQ(Ratings(session), before);
    mp->KeptReportAnswered(bodies[0], "Y 1400 1410 1420");
    // The report's order is the host, Ann, Ben, so 1400 1410 1420 gives 1400, 1420, 1410 by seats.
    EXPECT_EQ(Ratings(session), (std::vector<int>{1400, 1420, 1410}));
}

TEST_F(MpResultsTest, OnlyAChatOfSixRealLinesIsSentAndThenForgotten)
{
    MpPreGameControl* session = HostThree("Snug");
    ASSERT_NE(session, nullptr);
    // Five lines, one short of the six that the calls below ask for in their first argument.
    const std::vector<std::string> lines = {"hello", "good luck", "nice hand", "ouch", "well played"};
    for (size_t i = 0; i < lines.size(); i++)
        AddChat(session, (int)(i % 3), lines[i]);
    // None of these count: the system's lines, start notices, long lines,
    // and lines that would forge the record's own marks.
    AddChat(session, MPPG_SYSTEM_SENDER, "Ben has joined.");
    AddChat(session, 1, "Ben started.");
    AddChat(session, 1, std::string(100, 'x'));
    AddChat(session, 2, "x_#P_0_#T_I quit");
    AddChat(session, 2, "gg##");
    // Too few lines are no failure: the call returns true, sends nothing and keeps all ten
    // entries, so that the line added next can complete the six.
    EXPECT_TRUE(mp->SubmitGameChatTextsToServer(6, 0, 0));
    EXPECT_TRUE(Kept("chat_texts.json").empty());
    EXPECT_EQ(session->GetChatLog()->GetNumEntries(), 10);

    AddChat(session, 0, "thanks all");
    EXPECT_TRUE(mp->SubmitGameChatTextsToServer(6, 0, 0));
    nlohmann::json kept = Kept("chat_texts.json");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["version"], "1.000");
    EXPECT_EQ(kept[0]["program"], "Cribbage");
    EXPECT_EQ(kept[0]["room_name"], "Snug");
    EXPECT_EQ(kept[0]["game_type"], 2);
    EXPECT_EQ(kept[0]["players"], (nlohmann::json{"Mabel Net", "Ben", "Ann"}));
    ASSERT_EQ(kept[0]["lines"].size(), 6u);
    EXPECT_EQ(kept[0]["lines"][1], (nlohmann::json{{"player", 1}, {"text", "good luck"}}));
    EXPECT_EQ(kept[0]["lines"][5]["text"], "thanks all");
    // The log is emptied once the service has taken the chat; the refusal below leaves all six
    // entries.
    EXPECT_EQ(session->GetChatLog()->GetNumEntries(), 0);

    // A refusal keeps the log for another try.
    for (const std::string& line : lines)
        AddChat(session, 1, line);
    AddChat(session, 1, "bye");
    SetAnswers({{"SubmitChatTexts", "N Busy"}});
    EXPECT_FALSE(mp->SubmitGameChatTextsToServer(6, 0, 0));
    EXPECT_TRUE(EngLogHasError("Data: <N Busy>"));
    EXPECT_EQ(session->GetChatLog()->GetNumEntries(), 6);
}

TEST_F(MpResultsTest, WithoutAWebSiteNothingIsSent)
{
    MpPreGameControl* session = HostThree();
    ASSERT_NE(session, nullptr);
    site.reset(new ScopedEnv("CRIBBAGE_WEB_SITE", nullptr));
    const EngInt16 scores[3] = {121, 100, 90};
    EXPECT_FALSE(mp->SubmitGameToServer("Standard rules", scores, 0, 0, 0));
    // Six real lines would be enough to send, so the false below comes from the missing site and
    // not from the count.
    for (int i = 0; i < 6; i++)
        AddChat(session, 1, "line " + std::to_string(i));
    EXPECT_FALSE(mp->SubmitGameChatTextsToServer(6, 0, 0));
    EXPECT_TRUE(Kept("submitted_games.json").empty());
    EXPECT_TRUE(Kept("chat_texts.json").empty());
    EXPECT_EQ(session->GetChatLog()->GetNumEntries(), 6);
}

TEST_F(MpResultsTest, TheSavedPlayersBelongToTheirRoomAndGoWhenANewGameStarts)
{
    MpPreGameControl* session = HostThree("Snug");
    ASSERT_NE(session, nullptr);
    eng_main_time = 100.0; // the program has run a while
    EXPECT_EQ(mp->GetSavedPlayers(), nullptr);
    ASSERT_TRUE(mp->SaveCurrentPlayersIfNeeded(1));
    _MpSavedPlayers* saved = mp->GetSavedPlayers();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->numPlayers, 3);
    EXPECT_STREQ(saved->players[2].name, "Ann");
    EXPECT_EQ(saved->players[2].leftReason, -1);
    EXPECT_EQ(saved->gameFinished, 1);
    EXPECT_STREQ(saved->roomName, "Snug");
    mp->NewGameStarted();
    EXPECT_EQ(mp->GetSavedPlayers(), nullptr);

    // The same players seen from another room's session are not this room's.
    ASSERT_TRUE(mp->SaveCurrentPlayersIfNeeded(1));
    // The saved list outlives the session that made it: the next Mp finds it and removes it, as
    // the note in the log shows. The peers go after the session and before the network, as in
    // TearDown().
    mp.reset();
    for (NetPeer* peer : others)
        delete peer;
    others.clear();
    network.reset();
    Make(MPS_GAME_TYPE_COMPETITIVE, "Parlour");
    EXPECT_EQ(mp->GetSavedPlayers(), nullptr);
    EXPECT_TRUE(LogHasNote("Removing old saved players."));
    // Back in the first room: the list was removed and not merely hidden, so it does not return.
    Make(MPS_GAME_TYPE_COMPETITIVE, "Snug");
    EXPECT_EQ(mp->GetSavedPlayers(), nullptr);
}

// ---------------------------------------------------------------------------
// Reporting an opponent of the last rated game from the lobby.

class ReportPlayerTest : public MpResultsTest
{
  protected:
    void SetUp() override
    {
        MpResultsTest::SetUp();
        ServiceClearRecords(folder + "/reported_players.json");
        mwin = game.GetMWin();
        if (!mwin->IsOn()) mwin->Startup();
        // Has to be set before HostThree(), because Make() passes the value on in the session's
        // set-up.
        accountVerified = 1;
        ASSERT_NE(HostThree("Snug"), nullptr);
        eng_main_time = 100.0;
        ASSERT_TRUE(mp->SaveCurrentPlayersIfNeeded(1));
        control = mp->GetNetworkControl();
    }
    std::string PopupText()
    {
        // Button 0 of a pop-up holds its message. With no pop-up on, or a button without text, the
        // result is an empty text and not a null pointer.
        MWinButton* message = mwin->PopupGetButton(0);
        return mwin->IsPopupOn() && message && message->GetTextP() ? message->GetTextP() : "";
    }
    std::string PopupTitle()
    {
        MWinWindow* window = mwin->PopupGetWindow();
        return mwin->IsPopupOn() && window && window->GetTitleText() ? window->GetTitleText() : "";
    }
    // The button, the question when it comes, then the player's row and the reason's row.
    void Report(int playerRow, int reasonRow)
    {
        // The title is checked before a list is used, so a refusal in its place stops the steps
        // here. Button 4 holds the list in both pop-ups; its row is set first, then PopupFinish(1)
        // confirms it.
        control->ReportPlayerButtonCB();
        if (PopupTitle() == "Report a player") mwin->PopupFinish(1);
        ASSERT_EQ(PopupTitle(), "Select a player to report");
        mwin->PopupGetButton(4)->PanelSetPos(playerRow, 0, 0);
        mwin->PopupFinish(1);
        ASSERT_EQ(PopupTitle(), "Select a reason for reporting this player");
        mwin->PopupGetButton(4)->PanelSetPos(reasonRow, 0, 0);
        mwin->PopupFinish(1);
    }

    MWin* mwin = nullptr;
    NetworkControl* control = nullptr;
};

TEST_F(ReportPlayerTest, AReportSendsTheChosenRowsPlayerAndTheServiceKeepsIt)
{
    // Two opponents of one name: the second row is the one reported.
    _MpSavedPlayers* saved = mp->GetSavedPlayers();
    // Renames Ben, so the name alone cannot tell the two opponents apart. The own player in seat 0
    // is not listed: row 0 is players[1] and row 1 is players[2], which is why the latter is the
    // one marked after Report(1, 2).
    strcpy(saved->players[1].name, "Ann");
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupText(), "Do you wish to report a player you recently played against?");
    mwin->PopupFinish(1);
    ASSERT_EQ(mwin->PopupGetButton(4)->PanelGetNumEntries(), 2);
    EXPECT_STREQ(control->GetReportablePlayerName(0), "Ann");
    EXPECT_STREQ(control->GetReportablePlayerName(1), "Ann");
    EXPECT_EQ(control->GetReportablePlayerName(2), nullptr);
    mwin->PopupTurnOff();

    Report(1, 2); // "Uses vulgar language"
    EXPECT_EQ(PopupText(), "Your report was successful.");
    EXPECT_EQ(saved->players[1].reported, 0);
    EXPECT_EQ(saved->players[2].reported, 1);
    nlohmann::json kept = Kept("reported_players.json");
    ASSERT_EQ(kept.size(), 1u);
    const nlohmann::json& report = kept[0];
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it)
        keys.push_back(it.key());
    // nlohmann's default object keeps its keys sorted by character code, so the capital P comes
    // before the small letters.
    EXPECT_EQ(keys, (std::vector<std::string>{"PNames", "br", "gn", "gt", "gv", "lp", "lv", "np", "pn", "rn", "rp",
                                              "ui", "un", "v"}));
    EXPECT_NEAR(report["gv"].get<double>(), 4.21, 1e-5);
    EXPECT_EQ(report["ui"], MP_NETWORK_ACCOUNT_USER_ID);
    EXPECT_EQ(report["un"], "Mabel Net");
    EXPECT_EQ(report["lp"], MP_LOGIN_PROGRAM_NAME);
    EXPECT_EQ(report["pn"], "Cribbage");
    EXPECT_EQ(report["rn"], "Snug");
    EXPECT_EQ(report["gt"], MPS_GAME_TYPE_COMPETITIVE);
    EXPECT_EQ(report["np"], 3);
    EXPECT_EQ(report["rp"], "Ann");
    // The reason travels as its row in the list, 2 as chosen above.
    EXPECT_EQ(report["br"], 2);
    EXPECT_EQ(report["PNames"], (nlohmann::json{"Mabel Net", "Ann", "Ann"}));
    mwin->PopupTurnOff();

    // Within 15 s of it the button refuses before any question.
    eng_main_time = 110.0;
    // The report was made at 100, so 110 is 10 s after it and within the pause; 116 below is past
    // it.
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupText(), "You cannot make another report at this time.");
    mwin->PopupTurnOff();

    // Later, the question is not asked again, and the same player is refused
    // without a request.
    eng_main_time = 116.0;
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupTitle(), "Select a player to report");
    mwin->PopupTurnOff();
    // The refusal comes only after the player and the reason were chosen, by the mark on the saved
    // player; the file still holds the one report.
    Report(1, 0);
    EXPECT_EQ(PopupText(), "You have already reported this player.");
    EXPECT_EQ(Kept("reported_players.json").size(), 1u);
}

TEST_F(ReportPlayerTest, TheServersAnswerDecidesWhatThePlayerSeesAndWhetherThePlayerIsMarked)
{
    struct Case
    {
        // The first letter of the answer decides: with M the rest is shown and the player stays
        // unmarked, with Y the player is marked, with N neither a mark nor a pause is set.
        const char* answer;
        const char* shown;
        bool marked;
        bool pause; // a new report must wait 15 s
    } cases[] = {
        {"M Thanks, we will look into it.", "Thanks, we will look into it.", false, true},
        {"Y", "Your report was successful.", true, true},
        {"N Who?", "Your report did not complete.", false, false},
    };
    // Each round begins 20 s after the last, beyond its pause of 15 s: reports go out at 1020,
    // 1040 and 1060, and the button is tried again 14 s later, at 1034 in the first round.
    double now = 1000.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        _MpSavedPlayers* saved = mp->GetSavedPlayers();
        // Row 0 is players[1]; a mark left by the round before would have the next report refused
        // without a request.
        saved->players[1].reported = 0;
        SetAnswers({{"UpdateStats2IG", c.answer}});
        now += 20.0;
        eng_main_time = now;
        Report(0, 5);
        EXPECT_EQ(PopupText(), c.shown);
        EXPECT_EQ(saved->players[1].reported, c.marked ? 1 : 0);
        mwin->PopupTurnOff();
        eng_main_time = now + 14.0;
        control->ReportPlayerButtonCB();
        EXPECT_EQ(PopupText() == "You cannot make another report at this time.", c.pause);
        mwin->PopupTurnOff();
    }

    // A service that cannot be reached.
    site.reset(new ScopedEnv("CRIBBAGE_WEB_SITE", "http://127.0.0.1:9"));
    DebugResetForTests();
    eng_main_time = now + 100.0;
    EXPECT_FALSE(control->DoReportPlayer(1, 7));
    EXPECT_TRUE(EngLogHasError("Could not connect to server."));
}

TEST_F(ReportPlayerTest, NothingToReportWithoutAGameOfTwoOrMoreOrAVerifiedAccount)
{
    // A game of two lists only the opponent.
    _MpSavedPlayers* saved = mp->GetSavedPlayers();
    saved->numPlayers = 2;
    control->ReportPlayerButtonCB();
    mwin->PopupFinish(1);
    EXPECT_EQ(mwin->PopupGetButton(4)->PanelGetNumEntries(), 1);
    EXPECT_STREQ(control->GetReportablePlayerName(0), "Ben");
    mwin->PopupTurnOff();

    saved->numPlayers = 1;
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupText(), "No players to report.");
    mwin->PopupTurnOff();

    // No saved game and a saved game without opponents are told apart by their messages.
    mp->ClearSavedPlayers();
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupText(), "You can only use this feature after you have played a network game.");
    mwin->PopupTurnOff();

    // A lobby control of an account not yet verified, asked for the first time.
    accountVerified = 0;
    Make(MPS_GAME_TYPE_COMPETITIVE, "Snug");
    // Make() destroyed the session with the control used so far. The new one has not asked its
    // question yet, so it asks again.
    control = mp->GetNetworkControl();
    control->ReportPlayerButtonCB();
    EXPECT_EQ(PopupText(), "Do you wish to report a player you recently played against?");
    mwin->PopupFinish(1);
    // The saved players are gone by now, yet the message is the one about the account, so that
    // check comes first here. A find() of 0 means that the text begins with these words.
    EXPECT_EQ(PopupText().find("You need to verify your account first."), 0u);
}
} // namespace
