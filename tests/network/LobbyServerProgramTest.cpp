// cribbage-lobby as a program on 127.0.0.1 under what a hostile or careless
// program sends it: floods of connections that never finish or never log in,
// join answers nobody asked for, tables of impossible sizes, chat floods and
// names full of control characters; what it refuses and how it says so. The
// clients speak the lobby's records over the real peer transport, byte by
// byte, and one is the game's own lobby client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ConnectFlood.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngMisc.h"
#include "LobbyTestWorld.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "NetPeerEnet.h"
#include "PlatClock.h"
#include "ScopedEnv.h"
#include "ToolServer.h"

namespace
{
using Bytes = std::vector<EngUInt8>;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The resident memory of a process, in kB; -1 when it cannot be read.
long ResidentKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
    return -1;
}

// A UDP port free on 127.0.0.1 now.
EngUInt16 FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(at);
    EngUInt16 port = 0;
    if (fd >= 0 && bind(fd, (sockaddr*)&at, sizeof(at)) == 0 && getsockname(fd, (sockaddr*)&at, &size) == 0)
        port = ntohs(at.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

// A program's side of the lobby over the real transport, record by record.
class RawClient
{
  public:
    explicit RawClient(int port)
    {
        NetPeerEnetOptions options;
        options.pollMs = 2;
        m_peer.reset(new NetPeerEnet(options));
        if (m_peer->Startup(2, 0, "127.0.0.1") != NET_STARTED) return;
        if (m_peer->Connect("127.0.0.1", (EngUInt16)port) != NET_CONNECTION_ATTEMPT_STARTED) return;
        const double end = PlatClockNowSeconds() + 30.0;
        while (PlatClockNowSeconds() < end && !connected && !refused)
        {
            NetPacket* packet = m_peer->Receive();
            if (!packet)
            {
                EngMiscSleep(0.005);
                continue;
            }
            if (packet->data[0] == NET_ID_CONNECTION_REQUEST_ACCEPTED)
            {
                connected = true;
                m_server = packet->guid;
            }
            else if (packet->data[0] < NET_ID_USER_PACKET_ENUM)
            {
                refused = true;
                failure = packet->data[0];
            }
            m_peer->DeallocatePacket(packet);
        }
    }

    bool Send(Bytes message)
    {
        message[0] = (EngUInt8)(message[0] + 100);
        return m_peer->Send(message.data(), (unsigned)message.size(), NET_RELIABLE_ORDERED, NetAddressOrGUID(m_server));
    }
    // The next program message with this id, or with orId (its id less 100
    // in byte 0); other messages are kept in Seen. Empty when none came in
    // time. meanwhile runs while it waits.
    Bytes Next(int id, double seconds = 30.0, int orId = -1, const std::function<void()>& meanwhile = nullptr)
    {
        const double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            if (meanwhile) meanwhile();
            NetPacket* packet = m_peer->Receive();
            if (!packet)
            {
                EngMiscSleep(0.002);
                continue;
            }
            Bytes data(packet->data, packet->data + packet->length);
            m_peer->DeallocatePacket(packet);
            if (data.empty()) continue;
            if (data[0] < NET_ID_USER_PACKET_ENUM)
            {
                if (data[0] == NET_ID_DISCONNECTION_NOTIFICATION || data[0] == NET_ID_CONNECTION_LOST) closed = true;
                continue;
            }
            data[0] = (EngUInt8)(data[0] - 100);
            if (data[0] == id || data[0] == orId) return data;
            seen.push_back(data);
        }
        return {};
    }
    // The program messages of this id seen so far.
    int SeenOf(int id) const
    {
        int n = 0;
        for (const Bytes& message : seen)
            if (message[0] == id) n++;
        return n;
    }

    // True once the login is accepted; false when refused (rejected set) or unanswered.
    bool LogIn(EngUInt16 user, const char* name, const char* room = "")
    {
        userId = user;
        if (!Send(LobbyInitRequest(user)) || Next(MPS_MSG_INIT_RESPONSE).empty()) return false;
        Bytes login = LobbyLogin(user, name);
        BWsLoginMsg record;
        MpSystemMsgRead(login.data(), (unsigned)login.size(), &record);
        snprintf(record.extraInfo, sizeof(record.extraInfo), "%s", room);
        MpSystemMsgWrite(record, login.data(), (unsigned)login.size());
        if (!Send(login)) return false;
        Bytes accepted = Next(MPS_MSG_LOGIN_ACCEPTED, 30.0, MPS_MSG_LOGIN_REJECTED);
        rejected = !accepted.empty() && accepted[0] == MPS_MSG_LOGIN_REJECTED;
        BWsLoginAcceptedMsg answer{};
        if (accepted.empty() || rejected || !MpSystemMsgRead(accepted.data(), (unsigned)accepted.size(), &answer))
            return false;
        tableId = answer.tableId;
        return true;
    }
    // The tables the server lists now.
    std::vector<BWsLobbyGameEntry> Tables()
    {
        Bytes ask(MPS_IDS_MSG_SIZE);
        MpSystemMsgWrite(BWsLobbyGetGamesListMsg{tableId, userId}, ask.data(), (unsigned)ask.size());
        if (!Send(ask)) return {};
        Bytes list = Next(MPS_MSG_LOBBY_GAMES_LIST);
        BWsLobbyGamesListMsg games;
        if (list.empty() || !MpSystemMsgRead(list.data(), (unsigned)list.size(), &games)) return {};
        return games.games;
    }
    bool Chat(const std::string& text)
    {
        BWsChatTextMsg chat{};
        chat.tableId = tableId;
        chat.userId = userId;
        snprintf(chat.text, sizeof(chat.text), "%s", text.c_str());
        Bytes out(MPS_CHAT_TEXT_MSG_SIZE);
        MpSystemMsgWrite(chat, out.data(), (unsigned)out.size());
        return Send(out);
    }

    bool connected = false;
    bool refused = false;
    int failure = 0; // the event that ended the attempt: 20 when the server refused it
    bool closed = false;
    bool rejected = false;
    EngUInt16 tableId = 0, userId = 0;
    std::vector<Bytes> seen;

  private:
    std::unique_ptr<NetPeerEnet> m_peer;
    NetGUID m_server = NET_UNASSIGNED_GUID;
};

// The lobby program with its log, for one test.
struct LobbyRun
{
    explicit LobbyRun(std::vector<std::string> extra = {})
    {
        log = testing::TempDir() + "lobby_program_" + std::to_string(getpid()) + ".log";
        remove(log.c_str());
        std::vector<std::string> args = {"--port", "0", "--facilitator-port", "0", "--log", log, "--seconds", "600"};
        args.insert(args.end(), extra.begin(), extra.end());
        started = server.Start("cribbage-lobby", args) && server.Ports().size() == 2;
    }
    ~LobbyRun()
    {
        // A sanitizer's report (a leak, say) ends the program non-zero.
        if (started)
        {
            EXPECT_EQ(0, server.Stop()) << "cribbage-lobby's exit status";
        }
        remove(log.c_str());
    }
    int Port() const { return server.Port(0); }

    ToolServer server;
    std::string log;
    bool started = false;
};

// The game's own lobby client pointed at the lobby, for as long as it lives.
class GameLobbyClient
{
  public:
    explicit GameLobbyClient(const LobbyRun& lobby)
        : m_server("CRIBBAGE_LOBBY_SERVER", ("127.0.0.1:" + std::to_string(lobby.Port())).c_str()),
          m_facilitator("CRIBBAGE_FACILITATOR_PORT", std::to_string(lobby.server.Port(1)).c_str()),
          m_lan("CRIBBAGE_LAN_ADDRESS", "127.0.0.1")
    {
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        NetPeerEnetOptions enet;
        enet.pollMs = 5;
        NetPeerEnetSetDefaultOptions(&enet);
        MpBaseSetup(0);
    }
    ~GameLobbyClient()
    {
        MpBaseExit();
        NetPeerEnetSetDefaultOptions(nullptr);
        MpSystemGetIpResetForTests();
    }
    GameLobbyClient(const GameLobbyClient&) = delete;
    GameLobbyClient& operator=(const GameLobbyClient&) = delete;

    // Logs in as Player N (user 5000 + N), calls loggedIn with "" or why not,
    // and logs out again.
    static void LogInAndOut(int n, const std::function<void(const std::string&)>& loggedIn = nullptr)
    {
        _MpOptions options{};
        _MpSystemUserInfo info{};
        info.gameType = MPS_GAME_TYPE_CASUAL;
        strcpy(info.loginProgramName, "Cribbage");
        info.loginVersion = 1.85f;
        strcpy(info.netProgramName, "CribbageNet");
        info.lobbyServer = &options.LobbyServerIP;
        info.quitting = &options.QuittingRecord;
        info.userId = (EngUInt16)(5000 + n);
        snprintf(info.userName, sizeof(info.userName), "Player %d", n);
        strcpy(info.countryCode, "GB");
        // A port free when it was picked can be taken before the program
        // binds it (the floods' own sockets take ports of the same range),
        // which is no fault of the lobby's: such a login is tried again on
        // another port.
        for (int attempt = 0;; attempt++)
        {
            info.loginPort = FreeUdpPort();
            _MpSystemUserInfo* pointer = &info;
            MpSystem client("Flood", 0, 1, 0, 0);
            const bool in = client.ControlSetup(&pointer) && client.ControlLoginUser(true);
            const std::string why = in ? "" : client.GetErrorText();
            if (!in && attempt < 4 && why.find("Could not create local server") != std::string::npos) continue;
            if (loggedIn) loggedIn(in ? "" : "login " + std::to_string(n) + " failed: " + why);
            if (in) client.LogoutUser();
            return;
        }
    }

  private:
    ScopedEnv m_server, m_facilitator, m_lan;
};

// Runs cribbage-lobby with the arguments, for a start meant to fail: its exit
// status (0 when it started after all), with what it wrote to both streams
// in output.
int RunLobbyToEnd(const std::vector<std::string>& args, std::string* output)
{
    ToolServer lobby;
    lobby.CaptureErrors(true);
    const bool started = lobby.Start("cribbage-lobby", args);
    *output = lobby.Output();
    return started ? 0 : lobby.FailedStatus();
}

// The lines of the log that begin with the text.
int LinesStartingWith(const std::string& log, const std::string& start)
{
    std::istringstream lines(log);
    std::string line;
    int n = 0;
    while (std::getline(lines, line))
        if (line.compare(0, start.size(), start) == 0) n++;
    return n;
}
} // namespace

class LobbyServerProgramTest : public testing::Test
{
  protected:
    void SetUp() override { DebugResetForTests(); }
    void TearDown() override { DebugResetForTests(); }
};

TEST_F(LobbyServerProgramTest, LoginsGoOnThroughHalfOpenConnectionsAndIdleOnesThatAreClosed)
{
    // Every connection here comes from 127.0.0.1, so the limit per address is off.
    LobbyRun lobby({"--max-per-address", "0"});
    ASSERT_TRUE(lobby.started) << lobby.server.Error();
    const int port = lobby.Port();

    // 70 connection requests a second that are never completed.
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::thread flood(
        [&]
        {
            const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons((uint16_t)port);
            for (EngUInt32 id = 1; !stop; id++)
            {
                const Bytes request = EnetConnectRequest(id * 2654435761u);
                sendto(fd, request.data(), request.size(), 0, (sockaddr*)&to, sizeof(to));
                requests++;
                char answer[512];
                while (recv(fd, answer, sizeof(answer), 0) > 0)
                {
                }
                EngMiscSleep(1.0 / 70);
            }
            close(fd);
        });

    // 64 connections that are made whole and then never log in.
    const int idle = 64;
    std::atomic<int> opened{0}, closedByServer{0};
    std::thread idlers(
        [&]
        {
            ENetAddress own{};
            enet_address_set_host(&own, "127.0.0.1");
            ENetHost* host = enet_host_create(&own, idle, 1, 0, 0);
            if (!host) return;
            ENetAddress lobbyAddress{};
            enet_address_set_host(&lobbyAddress, "127.0.0.1");
            lobbyAddress.port = (enet_uint16)port;
            for (int i = 0; i < idle; i++)
                enet_host_connect(host, &lobbyAddress, 1, 0);
            while (!stop)
            {
                ENetEvent event;
                while (enet_host_service(host, &event, 5) > 0)
                {
                    if (event.type == ENET_EVENT_TYPE_CONNECT)
                    {
                        NetGUID guid;
                        NetPeerMakeGUID(&guid);
                        unsigned char hello[NET_HELLO_SIZE];
                        NetPeerWriteHello(guid, hello);
                        enet_peer_send(event.peer, 0,
                                       enet_packet_create(hello, sizeof(hello), ENET_PACKET_FLAG_RELIABLE));
                        opened++;
                    }
                    else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                        closedByServer++;
                    else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                        enet_packet_destroy(event.packet);
                }
            }
            enet_host_destroy(host);
        });
    auto finish = [&]
    {
        stop = true;
        flood.join();
        idlers.join();
    };

    // The idle connections are all in before the program comes.
    const double end = PlatClockNowSeconds() + 60.0;
    while (opened < idle && PlatClockNowSeconds() < end)
        EngMiscSleep(0.05);
    if (opened < idle) finish();
    ASSERT_EQ(idle, opened.load());

    // The game's own lobby client logs in and out again and again while the
    // flood goes on, until the idle connections have been closed.
    std::string failure;
    {
        GameLobbyClient client(lobby);
        int logins = 0;
        const double loginsEnd = PlatClockNowSeconds() + 120.0;
        while ((closedByServer < idle || logins < 3) && PlatClockNowSeconds() < loginsEnd && failure.empty())
            GameLobbyClient::LogInAndOut(logins++, [&](const std::string& why) { failure = why; });
    }
    finish();

    EXPECT_EQ("", failure) << ReadAll(lobby.log);
    EXPECT_EQ(idle, closedByServer.load()) << "the server closes what does not log in";
    EXPECT_GE(requests.load(), 70) << "the flood ran while the program logged in";
    const std::string log = ReadAll(lobby.log);
    EXPECT_NE(std::string::npos, log.find("not logged in within 10 s: 127.0.0.1:")) << log;
}

TEST_F(LobbyServerProgramTest, OneAddressHoldsAFewConnectionsAndTheClientLimitIsTheOptions)
{
    {
        LobbyRun lobby({"--max-per-address", "3"});
        ASSERT_TRUE(lobby.started) << lobby.server.Error();
        std::vector<std::unique_ptr<RawClient>> in;
        for (int i = 0; i < 3; i++)
        {
            in.emplace_back(new RawClient(lobby.Port()));
            ASSERT_TRUE(in.back()->connected) << i;
        }
        RawClient fourth(lobby.Port());
        EXPECT_FALSE(fourth.connected);
        EXPECT_EQ(NET_ID_NO_FREE_INCOMING_CONNECTIONS, fourth.failure) << "refused, not left to time out";
        // A place given up is free for the next.
        in.pop_back();
        const double end = PlatClockNowSeconds() + 60.0;
        std::unique_ptr<RawClient> next;
        do
            next.reset(new RawClient(lobby.Port()));
        while (!next->connected && PlatClockNowSeconds() < end);
        EXPECT_TRUE(next->connected);
    }
    {
        LobbyRun lobby({"--max-clients", "2", "--max-per-address", "0"});
        ASSERT_TRUE(lobby.started) << lobby.server.Error();
        RawClient one(lobby.Port()), two(lobby.Port()), three(lobby.Port());
        EXPECT_TRUE(one.connected);
        EXPECT_TRUE(two.connected);
        EXPECT_FALSE(three.connected);
        EXPECT_TRUE(three.refused);
    }
}

TEST_F(LobbyServerProgramTest, AProgramLogsInWithinFifteenSecondsThroughAFloodOfConnectionRequests)
{
    // Requests that are never completed, at rates that once kept every
    // program out: 1,040 a second from 130 addresses (8 ports each), or 70 a
    // second from the program's own address. Before the program comes, the
    // first flood has sent more than the lobby's 4,095 ENet slots, which it
    // would hold for half a minute unless the lobby gave a request's slot
    // back soon; the lobby runs with its own limits (1,000 programs, 8 from
    // an address).
    struct Flood
    {
        const char* name;
        int addresses;
        int perSecond;
        long before;
    } floods[] = {
        {"130 addresses", 130, 1040, 5200},
        {"the program's own address", 1, 70, 420},
    };
    for (const Flood& f : floods)
    {
        SCOPED_TRACE(f.name);
        LobbyRun lobby;
        ASSERT_TRUE(lobby.started) << lobby.server.Error();
        // It ends by itself, a minute after the program comes at the latest.
        ConnectFlood flood(lobby.Port(), f.addresses, 8, f.perSecond, f.before + 60L * f.perSecond);
        ASSERT_EQ("", flood.Error());
        const double end = PlatClockNowSeconds() + 120.0;
        while (flood.Sent() < f.before && flood.Running() && PlatClockNowSeconds() < end)
            EngMiscSleep(0.01);
        ASSERT_GE(flood.Sent(), f.before);

        GameLobbyClient client(lobby);
        std::mutex lock;
        std::condition_variable signal;
        bool done = false;
        std::string failure;
        std::thread login(
            [&]
            {
                GameLobbyClient::LogInAndOut(0,
                                             [&](const std::string& why)
                                             {
                                                 std::lock_guard<std::mutex> guard(lock);
                                                 failure = why;
                                                 done = true;
                                                 signal.notify_all();
                                             });
            });
        const long sentBefore = flood.Sent();
        bool inTime = false;
        {
            // The bound for a login under this flood.
            std::unique_lock<std::mutex> guard(lock);
            inTime = signal.wait_for(guard, std::chrono::seconds(15), [&] { return done; });
        }
        const long sentMeanwhile = flood.Sent() - sentBefore;
        flood.Stop();
        login.join();
        EXPECT_TRUE(inTime) << "no login within 15 s";
        EXPECT_EQ("", failure);
        EXPECT_GT(sentMeanwhile, 0) << "the flood went on while the program logged in";
    }
}

TEST_F(LobbyServerProgramTest, RefusedConnectionsAndLoginsAreLoggedWithTheirReasonOnceASecondAnAddress)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        const char* reason;
        bool login; // the connections are taken, their logins refused
    } cases[] = {
        {"client limit", {"--max-clients", "1", "--max-per-address", "0"}, ": client limit (1 at once)", false},
        {"per-address limit", {"--max-per-address", "1"}, ": per-address limit (1 at once from one address)", false},
        {"login", {}, ": login of Twin (701): already logged in", true},
    };
    const std::string refused = "cribbage-lobby: refused 127.0.0.1:";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LobbyRun lobby(c.options);
        ASSERT_TRUE(lobby.started) << lobby.server.Error();
        RawClient first(lobby.Port());
        ASSERT_TRUE(first.connected);
        if (c.login)
        {
            ASSERT_TRUE(first.LogIn(701, "Twin"));
        }
        const double start = PlatClockNowSeconds();
        const int tries = 6;
        for (int i = 0; i < tries; i++)
        {
            RawClient other(lobby.Port());
            if (c.login)
            {
                ASSERT_TRUE(other.connected);
                EXPECT_FALSE(other.LogIn(701, "Twin"));
                EXPECT_TRUE(other.rejected);
            }
            else
                EXPECT_EQ(NET_ID_NO_FREE_INCOMING_CONNECTIONS, other.failure);
        }
        std::string log;
        const double end = PlatClockNowSeconds() + 30.0;
        while ((log = ReadAll(lobby.log)).find(c.reason) == std::string::npos && PlatClockNowSeconds() < end)
            EngMiscSleep(0.05);
        const double seconds = PlatClockNowSeconds() - start;
        EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
        const int lines = LinesStartingWith(log, refused);
        EXPECT_GE(lines, 1) << log;
        EXPECT_LE(lines, (int)seconds + 1) << tries << " refusals over " << seconds << " s:\n" << log;
    }
}

TEST_F(LobbyServerProgramTest, NumberOptionsTakeWholeNumbersOnly)
{
    // The first --seconds ends a lobby that took a value it should not have.
    const struct
    {
        const char* option;
        const char* value;
        const char* range;
    } cases[] = {
        {"--max-clients", "1.5", "from 1 to 4094"},   {"--max-clients", "1e3", "from 1 to 4094"},
        {"--max-clients", "0x10", "from 1 to 4094"},  {"--max-per-address", "8.0", "from 0 to 4094"},
        {"--port", "0x10", "from 0 to 65535"},        {"--seconds", "0.5", "from 1 to 10000000"},
        {"--keep-alive", "1e1", "from 1 to 1000000"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        const int status =
            RunLobbyToEnd({"--seconds", "30", "--port", "0", "--facilitator-port", "0", c.option, c.value}, &output);
        EXPECT_EQ(2, status) << c.option << " " << c.value << ": " << output;
        EXPECT_NE(std::string::npos, output.find(std::string("cribbage-lobby: ") + c.option + " takes a whole number " +
                                                 c.range + ", not \"" + c.value + "\""))
            << output;
        EXPECT_EQ(std::string::npos, output.find("listening")) << output;
    }
}

TEST_F(LobbyServerProgramTest, OnlyTheAnswerToAnOpenJoinRequestIsPassedOnAndSpamLeavesMemoryFlat)
{
    // Freed memory goes straight back to the sanitizer's allocator, so that
    // what the server holds is what its size shows.
    const char* asan = getenv("ASAN_OPTIONS");
    ScopedEnv quarantine("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0").c_str());
    LobbyRun lobby;
    ASSERT_TRUE(lobby.started) << lobby.server.Error();
    RawClient asker(lobby.Port()), asked(lobby.Port());
    ASSERT_TRUE(asker.connected && asked.connected);
    ASSERT_TRUE(asker.LogIn(301, "Asker"));
    ASSERT_TRUE(asked.LogIn(302, "Asked"));

    BWsLobbyJoinRequestMsg request{0, asker.userId, asker.tableId, asked.userId, asked.tableId};
    Bytes ask(MPS_JOIN_REQUEST_MSG_SIZE);
    MpSystemMsgWrite(request, ask.data(), (unsigned)ask.size());
    Bytes refusal(MPS_JOIN_RESULT_MSG_SIZE);
    MpSystemMsgWrite(BWsLobbyJoinResultMsg{request, 3}, refusal.data(), (unsigned)refusal.size());

    // An open request's refusal reaches the asker once; the same again does not.
    ASSERT_TRUE(asker.Send(ask));
    ASSERT_FALSE(asked.Next(MPS_MSG_LOBBY_JOIN_REQUEST).empty());
    ASSERT_TRUE(asked.Send(refusal));
    Bytes answer = asker.Next(MPS_MSG_LOBBY_JOIN_RESULT);
    ASSERT_EQ(refusal, answer);
    ASSERT_TRUE(asked.Send(refusal));
    // A chat line after it passes the server after it.
    ASSERT_TRUE(asked.Chat("after"));
    ASSERT_FALSE(asker.Next(MPS_MSG_CHAT_TEXT).empty());
    EXPECT_EQ(0, asker.SeenOf(MPS_MSG_LOBBY_JOIN_RESULT));

    // Answers nobody asked for, in batches; the games list that follows each
    // batch is answered once the server has read it.
    long before = 0;
    const int batches = 30, batch = 5000;
    for (int b = 0; b < batches; b++)
    {
        for (int i = 0; i < batch; i++)
            ASSERT_TRUE(asked.Send(refusal));
        asked.Tables();
        if (b == 4) before = ResidentKb(lobby.server.Pid());
    }
    const long after = ResidentKb(lobby.server.Pid());
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 3 * 1024) << "kB grown over " << (batches - 5) * batch << " answers";
    ASSERT_TRUE(asked.Chat("spam over"));
    ASSERT_FALSE(asker.Next(MPS_MSG_CHAT_TEXT).empty());
    EXPECT_EQ(0, asker.SeenOf(MPS_MSG_LOBBY_JOIN_RESULT));
}

TEST_F(LobbyServerProgramTest, ATableOfMorePlayersThanAGamesListShowsIsRefused)
{
    LobbyRun lobby;
    ASSERT_TRUE(lobby.started) << lobby.server.Error();
    RawClient host(lobby.Port()), guest(lobby.Port());
    ASSERT_TRUE(host.connected && guest.connected);
    ASSERT_TRUE(host.LogIn(401, "Host"));
    ASSERT_TRUE(guest.LogIn(402, "Guest"));
    BWsLobbyCreateGameMsg create{host.userId, host.tableId, "Evening"};
    Bytes out(MPS_CREATE_GAME_MSG_SIZE);
    MpSystemMsgWrite(create, out.data(), (unsigned)out.size());
    ASSERT_TRUE(host.Send(out));
    Bytes created = host.Next(MPS_MSG_LOBBY_CREATE_GAME_RESULT);
    ASSERT_EQ(2u, created.size());
    ASSERT_EQ(1, created[1]);

    auto update = [&](int count)
    {
        BWsLobbyUpdateGameMsg msg{};
        snprintf(msg.game.name, sizeof(msg.game.name), "Evening");
        msg.game.type = 'S';
        msg.game.numPlayers = (EngUInt16)count;
        msg.game.players[0] = BWsLobbyGamePlayer{host.tableId, host.userId, 1};
        for (int k = 1; k < MPS_LOBBY_MAX_GAME_PLAYERS; k++)
            msg.game.players[k] = BWsLobbyGamePlayer{guest.tableId, guest.userId, 8};
        Bytes bytes(MpSystemMsgSize(msg.game));
        MpSystemMsgWrite(msg, bytes.data(), (unsigned)bytes.size());
        return host.Send(bytes);
    };
    // 11 players: refused, the table stays as it was and every program still reads the list.
    ASSERT_TRUE(update(MPS_LOBBY_MAX_GAME_PLAYERS));
    std::vector<BWsLobbyGameEntry> tables = guest.Tables();
    ASSERT_EQ(1u, tables.size());
    EXPECT_EQ(1, tables[0].numPlayers);
    // Two: taken.
    ASSERT_TRUE(update(2));
    tables = guest.Tables();
    ASSERT_EQ(1u, tables.size());
    EXPECT_EQ(2, tables[0].numPlayers);
    EXPECT_EQ(guest.userId, tables[0].players[1].userId);
    EXPECT_NE(std::string::npos, ReadAll(lobby.log).find("update refused: [Evening] of "));
}

TEST_F(LobbyServerProgramTest, ChatIsHeldToAFewLinesASecondAndTheLogEscapesControlCharacters)
{
    LobbyRun lobby;
    ASSERT_TRUE(lobby.started) << lobby.server.Error();
    RawClient talker(lobby.Port()), listener(lobby.Port());
    ASSERT_TRUE(talker.connected && listener.connected);
    ASSERT_TRUE(talker.LogIn(501, "Eve\x1b[2J\r\nlogin: Mallory", "Back\tRoom"));
    ASSERT_TRUE(listener.LogIn(502, "Ear", "Back\tRoom"));

    const double start = PlatClockNowSeconds();
    const int sent = 100;
    for (int i = 0; i < sent; i++)
        ASSERT_TRUE(talker.Chat("line " + std::to_string(i) + "\x07\n"));
    // The last line gets through once its second has come: it goes again
    // every second until the listener has it (the lines before it are all
    // in by then).
    double again = 0;
    auto sendLast = [&]
    {
        if (PlatClockNowSeconds() < again) return;
        EXPECT_TRUE(talker.Chat("the end"));
        again = PlatClockNowSeconds() + 1.0;
    };
    Bytes last = listener.Next(MPS_MSG_CHAT_TEXT, 60.0, -1, sendLast);
    while (!last.empty() && strcmp((const char*)&last[6], "the end") != 0)
    {
        listener.seen.push_back(last);
        last = listener.Next(MPS_MSG_CHAT_TEXT, 60.0, -1, sendLast);
    }
    ASSERT_FALSE(last.empty());
    const double seconds = PlatClockNowSeconds() - start;
    const int passed = listener.SeenOf(MPS_MSG_CHAT_TEXT);
    EXPECT_GE(passed, 1);
    EXPECT_LT(passed, sent);
    EXPECT_LE(passed, 3 * ((int)seconds + 2)) << "over " << seconds << " s";

    // A table name with control characters too; then every log line is one
    // line of printable text, and the escapes show what was sent.
    BWsLobbyCreateGameMsg create{talker.userId, talker.tableId, "Bell\x07Table"};
    Bytes out(MPS_CREATE_GAME_MSG_SIZE);
    MpSystemMsgWrite(create, out.data(), (unsigned)out.size());
    ASSERT_TRUE(talker.Send(out));
    ASSERT_FALSE(talker.Next(MPS_MSG_LOBBY_CREATE_GAME_RESULT).empty());
    std::string log;
    const double end = PlatClockNowSeconds() + 30.0;
    while ((log = ReadAll(lobby.log)).find("create: ") == std::string::npos && PlatClockNowSeconds() < end)
        EngMiscSleep(0.05);
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
        for (unsigned char c : line)
            ASSERT_TRUE(c >= 32 && c != 127) << "byte " << (int)c << " in: " << line;
    EXPECT_NE(std::string::npos, log.find("login: Eve\\x1b[2J\\x0d\\x0alogin: Mallory (501)")) << log;
    EXPECT_NE(std::string::npos, log.find("room [Back\\x09Room]")) << log;
    EXPECT_NE(std::string::npos, log.find("line 0\\x07\\x0a")) << log;
    EXPECT_NE(std::string::npos, log.find("create: [Bell\\x07Table]")) << log;
    EXPECT_NE(std::string::npos, log.find("chat held back: ")) << log;
}
