// The cribbage game's messages over the real peer session: two programs, each
// a Game with its Cribbage, joined on the in-memory network.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CribMpSession.h"
#include "Cribbage.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "EngZlib.h"
#include "Game.h"
#include "MpBase.h"
#include "MpChat.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"
#include "Program.h"
#include "ScopedEnv.h"

namespace
{
typedef std::vector<EngUInt8> Bytes;

// As a base of the fixture it is built before the fixture's members and destroyed after them, so
// the engine's main state is reset before Program and Game exist and again once they are gone.
struct EngFrameReset
{
    EngFrameReset() { EngMainResetForTests(); }
    ~EngFrameReset() { EngMainResetForTests(); }
};

// The engine runs one program per process: the two sides share its Game and
// each has a Cribbage of its own.
Program* g_program = nullptr;
// SetUp must set this before the first Add, since each new Program_ builds its Cribbage from it.
Game* g_game = nullptr;

// One side: its cribbage, its peer and its session.
struct Program_
{
    Cribbage cribbage{g_game};
    NetPeer* net = nullptr;
    std::unique_ptr<MpPreGameControl> session;
    // Holds a bare pointer to the session above, so it has to go first. Being declared later, it
    // is also destroyed first.
    std::unique_ptr<CribMpSession> transport;
    _MpSystemConnectedGame record{};
};

bool InitCB(MpPreGameControl*, void*)
{
    return true;
}

// Mode 1 hands out an 8-byte block taken from EngMalloc. In other modes the outputs stay untouched
// and the call still succeeds.
bool ServerVarsCB(MpPreGameControl*, char mode, void** data, EngUInt32* size, void*)
{
    if (mode == 1)
    {
        EngUInt8* block = (EngUInt8*)EngMalloc(8, "test", 0);
        memset(block, 'V', 8);
        *data = block;
        *size = 8;
    }
    return true;
}

bool SettingsCB(MpPreGameControl*, void* buffer, EngUInt32* size, void*)
{
    // The buffer may be null. Then only the size, 2, is reported, and it has to match the bytes
    // written here.
    if (buffer) memset(buffer, 1, 2);
    *size = 2;
    return true;
}

// The game starts: the cribbage takes the session's user messages.
bool StartGameCB(MpPreGameControl*, void* context)
{
    // The context is the side that Add gave as the last argument of SetupScreenCallbacks.
    Program_* side = (Program_*)context;
    // The transport exists only from here on, so Hand may be used on a side only after its game
    // has started, which SetUp waits for.
    side->transport.reset(new CribMpSession(side->session.get(), &side->cribbage));
    // The chain stops at the first failure, so the game is not set up unless its messages were
    // registered, and a failure is returned to the session.
    return side->transport->Register() && side->cribbage.MpSetupAndStartGame(side->transport.get()) &&
           side->cribbage.MpInitForNewGame();
}

// Holds a host and a client in one process on one in-memory network. SetUp brings both to a
// running game; the tests then either let real messages travel through Pump or push a hand-made
// envelope straight into one side's callback with Hand.
class CribMpSessionTest : public ::testing::Test, private EngFrameReset
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        g_program = &program;
        g_game = &game;
        MpBaseSetup(0);
        network.reset(new NetMemoryNetwork());
        network->InstallFakeClock();
        // Engine time follows the network's fake clock here and in Pump, so time-outs on both run
        // in step and no test waits in real time.
        eng_main_time = network->Now();
        host = Add();
        client = Add();
        NetSystemAddress address = host->net->GetMyBoundAddress();
        char ip[24];
        address.ToString(false, ip, sizeof(ip));
        ASSERT_EQ(client->net->Connect(ip, address.port), NET_CONNECTION_ATTEMPT_STARTED);
        NetGUID connected[4];
        // At most 200 steps of 0.02, which is four seconds of network time.
        for (int i = 0; i < 200 && host->net->GetConnectedGUIDs(connected, 4) < 1; i++)
            network->Advance(0.02);
        // The packets left from connecting are taken out here, so the sessions start with empty
        // queues. Each goes back to the peer that delivered it.
        for (Program_* side : {host, client})
            while (NetPacket* packet = side->net->Receive())
                side->net->DeallocatePacket(packet);
        // Fill writes the network ids of both peers into each record, so both sides must exist
        // before the first call.
        Fill(*host, 0);
        Fill(*client, 1);
        for (Program_* side : {host, client})
            ASSERT_TRUE(
                side->session->SetupFromConnectedGame(MPS_GAME_TYPE_PRIVATE, &side->record, nullptr, nullptr, 0, 0));
        // Both sides need the other's details and the server variables before OnStartCB is called
        // on either.
        ASSERT_TRUE(TickUntil(
            [&]
            {
                for (Program_* side : {host, client})
                    if (!side->session->HaveAllDetails() || !side->session->GotServerVars()) return false;
                return true;
            }));
        for (Program_* side : {host, client})
        {
            side->session->OnStartCB();
            side->cribbage.GetGameVars()->GameState = GS_DEAL;
        }
        // The sides need not get there in the same step, so the wait covers all four conditions.
        ASSERT_TRUE(TickUntil(
            [&]
            {
                return host->cribbage.MpIsNetworkGame() && client->cribbage.MpIsNetworkGame() &&
                       host->session->GetStartState() == 10 && client->session->GetStartState() == 10;
            }));
        // Setting up may log. Clearing here lets a test count errors as its own.
        DebugResetForTests();
    }
    void TearDown() override
    {
        // The order matters: the game ends while its transport is still there, the transport goes
        // before the session it points to, and the network goes after all its peers.
        for (auto& side : sides)
        {
            side->cribbage.MpDestroyGame();
            side->transport.reset();
            side->session.reset();
        }
        sides.clear();
        network.reset();
        MpBaseExit();
        // The time is a global, so it would carry over into the next test.
        eng_main_time = 0.0;
        DebugResetForTests();
    }

    Program_* Add()
    {
        // Held by pointer, so the addresses returned here and kept in host and client stay valid
        // when the vector grows.
        sides.emplace_back(new Program_());
        Program_* side = sides.back().get();
        side->cribbage.GetGen()->GameType = GAME_TYPE_NETWORK;
        side->net = new NetPeerMemory(network.get(), "127.0.0.1");
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        EXPECT_EQ(side->net->Startup(8, 0), NET_STARTED);
        side->net->SetMaximumIncomingConnections(8);
        side->session.reset(new MpPreGameControl(g_game));
        side->session->SetupScreenCallbacks(InitCB, nullptr, nullptr, nullptr, ServerVarsCB, SettingsCB, StartGameCB,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, side);
        return side;
    }
    // The local number is 0 for the host and 1 for the client. With 1 the record says not host, id
    // 1002, user id 101 and "Gideon"; the id matches that of players[1], which both records list
    // alike.
    void Fill(Program_& side, int local)
    {
        _MpSystemConnectedGame& r = side.record;
        r.isHost = local == 0 ? 1 : 0;
        r.peer.peer = side.net;
        MpBaseSetPeerIDFromGuid(&r.hostPeerId, host->net->GetMyGUID());
        r.localId = 1001 + local;
        r.localUserId = (EngUInt16)(100 + local);
        snprintf(r.localName, sizeof(r.localName), local == 0 ? "Hester" : "Gideon");
        strcpy(r.localCountry, "GB");
        r.localPlayerNum = local;
        r.numPlayers = 2;
        MpBaseSetPeerIDFromGuid(&r.players[0].peerId, host->net->GetMyGUID());
        MpBaseSetPeerIDFromGuid(&r.players[1].peerId, client->net->GetMyGUID());
        strcpy(r.players[0].name, "Hester");
        strcpy(r.players[1].name, "Gideon");
        r.players[0].id = 1001;
        r.players[1].id = 1002;
    }

    // One step of 0.02 seconds: the network moves first, then engine time, and then each side
    // reads what arrived before it ticks.
    void Pump()
    {
        network->Advance(0.02);
        eng_main_time = network->Now();
        for (auto& side : sides)
        {
            side->session->MessagesGetMessages();
            side->session->OnTickCB();
        }
    }
    // The limit is in simulated seconds; the default of 30 is about 1500 steps. The condition is
    // tested before the first step, so one that already holds passes without any pumping.
    bool TickUntil(const std::function<bool()>& done, double seconds = 30.0)
    {
        for (double waited = 0; !done(); waited += 0.02)
        {
            if (waited > seconds) return false;
            Pump();
        }
        return true;
    }

    // The envelope of a game message as a program would send it.
    static std::string Envelope(int sender, int target, int id, const Bytes& payload = {},
                                const char* key = CribMpSessionGetMessageKey())
    {
        Bytes message(CRIB_MP_HEADER_SIZE);
        // The sender and target here are only what the message claims. A test can make them differ
        // from the player that Hand reports.
        _MsgHeader header = {(EngInt8)sender, (EngInt8)target, (EngInt8)id, (EngUInt32)payload.size()};
        MsgHeaderWrite(&header, message.data());
        message.insert(message.end(), payload.begin(), payload.end());
        char* text =
            EngZlibEncryptCompressAndEncodeToBase64Data(key, message.data(), (EngUInt32)message.size(), 0, 0, nullptr);
        // A failed encoding gives an empty string.
        std::string out = text ? text : "";
        EngFree(text, 0, "test");
        return out;
    }
    // What the session hands the game: a user message of the type from a player.
    static bool Hand(Program_& side, char atServer, int from, EngUInt8 type, const std::string& text)
    {
        // The length counts the closing zero. The info only borrows the text, which has to outlive
        // the call.
        _MpPgMessageInfo info = {(EngInt8)from, type, text.c_str(), (EngUInt32)text.size() + 1};
        return CribMpSession::MessagesCB_Static(atServer, MPPG_MESSAGE_USER, &info, side.transport.get());
    }

    Program program;
    // Takes the address of the program, so it must stay declared after it.
    Game game{&program, nullptr, -1};
    std::unique_ptr<NetMemoryNetwork> network;
    std::vector<std::unique_ptr<Program_>> sides;
    // Borrowed from sides; both pointers are dead once TearDown has cleared it.
    Program_* host = nullptr;
    Program_* client = nullptr;
};

TEST_F(CribMpSessionTest, MessagesReachTheHostsGameOrAreRelayedToTheClientAsTheSameText)
{
    // The client's READY reaches the host's game through the host's server part.
    ASSERT_TRUE(client->cribbage.GetMpGame()->SendMessageToPlayer(-1, READY_TO_DEAL, nullptr, 0, 0));
    // The index is not the player number: the client is player 1, yet its READY sets entry 0 on
    // the host.
    ASSERT_TRUE(TickUntil([&] { return host->cribbage.MpGetVars()->ReadyToDeal[0] != 0; }));
    EXPECT_EQ(host->transport->GetLastTakenText(), client->transport->GetLastSentText());

    // The host's goes to its own server part, which passes the same text on.
    ASSERT_TRUE(host->cribbage.GetMpGame()->SendMessageToPlayer(-1, WANT_READY_TO_DEAL, nullptr, 0, 0));
    // Copied before any pumping, so a later send by the host cannot change what is compared.
    const std::string sent = host->transport->GetLastSentText();
    ASSERT_TRUE(TickUntil([&] { return client->cribbage.MpGetVars()->ReadyToDeal[1] != 0; }));
    EXPECT_EQ(client->transport->GetLastTakenText(), sent);
    // The client answered the request, and the answer came back to the host.
    ASSERT_TRUE(TickUntil([&] { return host->transport->GetLastTakenText() == client->transport->GetLastSentText(); }));
    EXPECT_EQ(EngLogErrorCount(), 0) << EngLogErrorRecords();
}

TEST_F(CribMpSessionTest, MessagesThatDoNotFitTheirSendersAreDropped)
{
    struct Case
    {
        const char* name;
        Program_* side;
        char atServer;
        // The player the session names as the source, against which the sender inside the envelope
        // is held. In the second case this is 1 while the envelope says 0.
        int from;
        std::string text;
        const char* logged;
    } cases[] = {
        {"a client gets one for another player", client, 0, 0, Envelope(0, 0, READY_TO_DEAL),
         "not meant for our player"},
        {"the host gets one posing as itself", host, 1, 1, Envelope(0, 0, READY_TO_DEAL), "claims sender 0"},
        {"a client gets one from itself", client, 0, 0, Envelope(1, 1, READY_TO_DEAL), "claims sender 1"},
        {"a client gets one not from the host", client, 0, 1, Envelope(0, 1, READY_TO_DEAL), "claims sender 0"},
        {"another password", host, 1, 1, Envelope(1, 0, READY_TO_DEAL, {}, "OTHER_KEY_12345"), "Dec failed."},
        {"not an envelope", host, 1, 1, std::string(40, '*'), "Dec failed."},
        {"too short", host, 1, 1, "QUJD", "Msg too small"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so an error left by the previous one cannot satisfy the check.
        DebugResetForTests();
        EXPECT_FALSE(Hand(*c.side, c.atServer, c.from, CRIB_MP_MESSAGE_TYPE_GAME, c.text));
        EXPECT_TRUE(EngLogHasError(c.logged)) << EngLogErrorRecords();
        EXPECT_EQ(c.side->cribbage.MpGetVars()->ReadyToDeal[0], 0);
    }
    // The same message from the right sender is taken.
    EXPECT_TRUE(Hand(*host, 1, 1, CRIB_MP_MESSAGE_TYPE_GAME, Envelope(1, 0, READY_TO_DEAL)));
    EXPECT_EQ(host->cribbage.MpGetVars()->ReadyToDeal[0], 1);
}

TEST_F(CribMpSessionTest, ATextThatWouldUnpackPastTheLargestMessageIsRefused)
{
    // A saved match of the largest size would fit; one byte more than the cap does not.
    Bytes large(CRIB_MP_SESSION_MAX_DECODED - CRIB_MP_HEADER_SIZE + 1, 0);
    // The zeros compress well, so it is the unpacked size and not the length of the text that goes
    // past the cap.
    const std::string text = Envelope(1, 0, GAME_STATE, large);
    ASSERT_FALSE(text.empty());
    EXPECT_FALSE(Hand(*host, 1, 1, CRIB_MP_MESSAGE_TYPE_GAME, text));
    // The log text is the same as for a wrong key in the test above.
    EXPECT_TRUE(EngLogHasError("Dec failed."));
}

TEST_F(CribMpSessionTest, ChatReachesTheSessionAndAPreGameMessageAfterTheGameReturnsToTheMenus)
{
    // A chat line handed to the host's game goes to the session, which relays it.
    const std::string line = "good luck";
    // Six bytes come before the line and a zero after it: "good luck" has 9 characters, which
    // makes 16 bytes, with the 9 stored big-endian at offset 4.
    Bytes chat(6 + line.size() + 1, 0);
    chat[0] = 1;
    chat[1] = 0xFF;
    chat[2] = 0xFF;
    EngBytesPutUInt16BE(chat.data(), 4, (EngUInt16)line.size());
    memcpy(chat.data() + 6, line.c_str(), line.size());
    _MpPgMessageInfo info = {1, 'W', chat.data(), (EngUInt32)chat.size()};
    EXPECT_TRUE(CribMpSession::MessagesCB_Static(1, MPPG_MESSAGE_USER, &info, host->transport.get()));
    // The client may have no chat panel yet, which counts as not having the line.
    auto clientHas = [&]
    {
        MpChat* panel = client->session->GetChat();
        for (int i = 0; panel && i < panel->GetLineCount(); i++)
            if (line == panel->GetChatEntryText(i)) return true;
        return false;
    };
    ASSERT_TRUE(TickUntil(clientHas));

    // Another kind of callback is refused.
    EXPECT_FALSE(CribMpSession::MessagesCB_Static(1, (_MpPgMessageType)3, &info, host->transport.get()));
    EXPECT_TRUE(EngLogHasError("Unexpected message type 3."));

    // While the game runs a pre-game type is the session's, not the game's.
    DebugResetForTests();
    const std::string anything = "x";
    // 'F' is 70, so this type is the 72 named in the log line.
    EXPECT_FALSE(Hand(*client, 0, 0, 'F' + 2, anything));
    EXPECT_TRUE(EngLogHasError("Got unsupported message 72."));
    EXPECT_TRUE(client->cribbage.MpIsNetworkGame());

    // Once the game is over it sends the program back to the menus at the next tick.
    client->cribbage.GetGen()->GameOver = 2;
    EXPECT_TRUE(Hand(*client, 0, 0, 'F' + 2, anything));
    EXPECT_TRUE(client->cribbage.MpIsReturningToMenus());
    client->cribbage.MpTick();
    EXPECT_FALSE(client->cribbage.MpIsNetworkGame());
}
} // namespace
