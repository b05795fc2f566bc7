#pragma once
// Programs of one network game as the peer-session tests run them: each side
// a peer and a session with recording screen callbacks, connected over the
// in-memory network on its fake clock or over ENet on 127.0.0.1, and the
// steps that bring them to the start.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngBytes.h"
#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngLogProbe.h"
#include "EngMain.h"
#include "EngMemory.h"
#include "MpChat.h"
#include "EngList.h"
#include "EngWindow.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinWindow.h"
#include "EngZlib.h"
#include "Game.h"
#include "LocalWebServer.h"
#include "ScopedEnv.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemConnectedGame.h"
#include "NetPeerEnet.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"
#include "Program.h"

namespace
{
inline bool LogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

// What the screen and the owner see of one session.
struct Calls
{
    std::vector<std::string> order;
    bool startOk = true;
    bool exitOnDisconnect = false;
    std::vector<int> disconnected;
    EngUInt8 settingsByte = 0;
    std::vector<EngUInt8> vars; // what mode 0 received
};

bool ServerVarsCB(MpPreGameControl*, char mode, void** data, EngUInt32* size, void* context)
{
    Calls* calls = (Calls*)context;
    if (mode == 1)
    {
        EngUInt8* block = (EngUInt8*)EngMalloc(88, "test", 0);
        memset(block, 'V', 88);
        *data = block;
        *size = 88;
        return true;
    }
    calls->vars.assign((EngUInt8*)*data, (EngUInt8*)*data + *size);
    return true;
}

// The game hands the session's own types back to it, as the running game does.
bool GameMessageCB(char toServer, _MpPgMessageType, const _MpPgMessageInfo* info, void* context)
{
    if (info->type < MPPG_FIRST_SESSION_TYPE) return true;
    return ((MpPreGameControl*)context)
        ->ProcessIncomingMessageWhilePlaying(toServer, info->fromPlayer, info->type, info->data, info->size);
}

// The game starts: it takes the session's messages from now on.
bool StartGameCB(MpPreGameControl* session, void* context)
{
    Calls* calls = (Calls*)context;
    calls->order.push_back(calls->startOk ? "start" : "start failed");
    if (calls->startOk) session->SetupUserMessageCallbacks(GameMessageCB, nullptr, session);
    return calls->startOk;
}

void ReturnToScreenCB(MpPreGameControl* session, void* context)
{
    ((Calls*)context)->order.push_back("return");
    session->SetupUserMessageCallbacks(nullptr, nullptr, nullptr);
    session->ResetForRestartingAfterGameEnd();
}

void DisconnectedCB(MpPreGameControl* session, int reason, const char*, void* context)
{
    Calls* calls = (Calls*)context;
    calls->disconnected.push_back(reason);
    if (calls->exitOnDisconnect) session->Exit();
}

bool SettingsCB(MpPreGameControl*, void* buffer, EngUInt32* size, void* context)
{
    if (buffer)
    {
        ((EngUInt8*)buffer)[0] = ((Calls*)context)->settingsByte;
        ((EngUInt8*)buffer)[1] = 7;
    }
    *size = 2;
    return true;
}

bool InitCB(MpPreGameControl*, void* context)
{
    ((Calls*)context)->order.push_back("init");
    return true;
}

void ResultCB(char result, void* context)
{
    ((Calls*)context)->order.push_back("result:" + std::to_string(result));
}

// One program: its peer, its session and what its callbacks saw.
struct Side
{
    NetPeer* net = nullptr;
    std::unique_ptr<MpPreGameControl> session;
    Calls calls;
    _MpSystemConnectedGame record{};
    bool handedOver = false; // a set-up took the peer
};

class MpPreGameControlTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        EngMainResetForTests();
        DebugResetForTests();
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        // The sessions own their peers; they go before the network.
        for (auto& side : sides)
        {
            side->session.reset();
            if (!side->handedOver) delete side->net;
        }
        sides.clear();
        memory.reset();
        MpBaseExit();
        eng_main_time = 0.0;
        EngMainResetForTests();
    }

    void UseMemoryNetwork()
    {
        memory.reset(new NetMemoryNetwork());
        memory->InstallFakeClock();
        eng_main_time = memory->Now();
    }

    Side& AddSide(const char* ip = "127.0.0.1")
    {
        sides.emplace_back(new Side());
        Side& side = *sides.back();
        if (memory)
            side.net = new NetPeerMemory(memory.get(), ip);
        else
            side.net = new NetPeerEnet();
        EXPECT_EQ(side.net->Startup(8, 0, memory ? nullptr : "127.0.0.1"), NET_STARTED);
        side.net->SetMaximumIncomingConnections(8);
        side.session.reset(new MpPreGameControl(&game));
        side.calls.settingsByte = (EngUInt8)(10 + sides.size());
        side.session->SetupScreenCallbacks(InitCB, nullptr, nullptr, nullptr, ServerVarsCB, SettingsCB, StartGameCB,
                                           ReturnToScreenCB, nullptr, nullptr, nullptr, nullptr, DisconnectedCB,
                                           &side.calls);
        side.session->SetLogFlags(1, 0, 0, 0);
        return side;
    }

    // Lets time pass (fake or real) and both sessions take their messages.
    void Pump(double seconds = 0.05)
    {
        if (memory)
            memory->Advance(seconds);
        else
            PlatClockSleepMs(2);
        eng_main_time = PlatClockNowSeconds();
        for (auto& side : sides)
            if (side->session) side->session->MessagesGetMessages();
    }
    bool PumpUntil(const std::function<bool()>& condition, double timeout = 60.0)
    {
        double end = PlatClockNowSeconds() + timeout;
        while (!condition())
        {
            if (PlatClockNowSeconds() > end) return false;
            Pump();
        }
        return true;
    }

    // The player's peer connects to the host's, as the lobby left them.
    void Connect(Side& player, Side& host)
    {
        NetSystemAddress address = host.net->GetMyBoundAddress();
        char ip[24];
        address.ToString(false, ip, sizeof(ip));
        ASSERT_EQ(player.net->Connect(ip, address.port), NET_CONNECTION_ATTEMPT_STARTED);
        ASSERT_TRUE(PumpUntilConnected(player, host));
    }
    bool PumpUntilConnected(Side& player, Side& host)
    {
        bool accepted = false, incoming = false;
        double end = PlatClockNowSeconds() + 60.0;
        while (!(accepted && incoming) && PlatClockNowSeconds() < end)
        {
            if (memory)
                memory->Advance(0.02);
            else
                PlatClockSleepMs(2);
            while (NetPacket* p = player.net->Receive())
            {
                accepted |= p->data[0] == NET_ID_CONNECTION_REQUEST_ACCEPTED;
                player.net->DeallocatePacket(p);
            }
            while (NetPacket* p = host.net->Receive())
            {
                incoming |= p->data[0] == NET_ID_NEW_INCOMING_CONNECTION;
                host.net->DeallocatePacket(p);
            }
        }
        eng_main_time = PlatClockNowSeconds();
        return accepted && incoming;
    }

    // The started table as the lobby hands it over.
    void FillRecord(Side& side, bool host, int localPlayer, int numPlayers, Side* hostSide,
                    const std::vector<Side*>& players)
    {
        _MpSystemConnectedGame& r = side.record;
        memset(&r, 0, sizeof(r));
        strcpy(r.name, "Table");
        r.isHost = host ? 1 : 0;
        r.peer.peer = side.net;
        MpBaseSetPeerIDFromGuid(&r.hostPeerId, hostSide->net->GetMyGUID());
        r.localId = 1001 + localPlayer;
        r.localUserId = (EngUInt16)(100 + localPlayer);
        snprintf(r.localName, sizeof(r.localName), "Player%d", localPlayer);
        strcpy(r.localCountry, "GB");
        r.localDevice = 'W';
        r.localPlayerNum = localPlayer;
        r.numPlayers = numPlayers;
        for (size_t i = 0; i < players.size(); i++)
        {
            MpBaseSetPeerIDFromGuid(&r.players[i].peerId, players[i]->net->GetMyGUID());
            r.players[i].id = 1001 + (int)i;
            r.players[i].level = (EngUInt16)(40 + i);
            snprintf(r.players[i].name, sizeof(r.players[i].name), "Player%d", (int)i);
        }
    }
    bool Setup(Side& side, EngUInt8 type = MPS_GAME_TYPE_PRIVATE)
    {
        side.handedOver = true;
        return side.session->SetupFromConnectedGame(type, &side.record, ResultCB, &side.calls, 1, 0);
    }

    // A host and a player connected and set up; the player has its initial message.
    void StartTwo(const char* playerIp = "127.0.0.1")
    {
        Side& host = AddSide();
        Side& player = AddSide(playerIp);
        Connect(player, host);
        FillRecord(host, true, 0, 2, &host, {&host, &player});
        FillRecord(player, false, 1, 2, &host, {&host, &player});
        ASSERT_TRUE(Setup(host));
        ASSERT_TRUE(Setup(player));
        ASSERT_TRUE(PumpUntil([&] { return !player.session->IsWaitingForInitialMsg(); }));
    }

    // A host and n - 1 players, all connected to the host and set up.
    void StartMany(int n)
    {
        Side& host = AddSide();
        std::vector<Side*> all = {&host};
        for (int i = 1; i < n; i++)
            all.push_back(&AddSide());
        for (int i = 1; i < n; i++)
            Connect(*all[i], host);
        for (int i = 0; i < n; i++)
            FillRecord(*all[i], i == 0, i, n, &host, all);
        for (int i = 0; i < n; i++)
            ASSERT_TRUE(Setup(*all[i]));
        ASSERT_TRUE(PumpUntil(
            [&]
            {
                for (Side* side : all)
                    if (side->session->IsWaitingForInitialMsg()) return false;
                return true;
            }));
    }
    // Every session ticks until it knows all details, the server vars and every settings block,
    // has the players' pictures and has checked for a saved match to resume.
    bool Ready()
    {
        return PumpUntil(
            [&]
            {
                // Each waits for the others: every one ticks before any is judged.
                for (auto& side : sides)
                    side->session->OnTickCB();
                for (auto& side : sides)
                {
                    if (!side->session->HaveAllDetails() || !side->session->GotServerVars()) return false;
                    for (int p = 0; p < side->session->GetNumPlayers(); p++)
                        if (side->session->GetPlayerSettings(p)->state != MPPG_DETAILS_COMPLETE) return false;
                    if (!side->session->AvatarsAreDone() || side->session->GetPreGameState() < 8) return false;
                }
                return true;
            },
            30.0);
    }
    // Every session ticks, as the pre-game screen does.
    void Tick(double seconds)
    {
        double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            Pump();
            for (auto& side : sides)
                if (side->session) side->session->OnTickCB();
        }
    }
    bool TickUntil(const std::function<bool()>& condition, double timeout = 60.0)
    {
        double end = PlatClockNowSeconds() + timeout;
        while (!condition())
        {
            if (PlatClockNowSeconds() > end) return false;
            Tick(0.05);
        }
        return true;
    }
    // Everybody presses Start and every game starts.
    void StartGames()
    {
        for (auto& side : sides)
            side->session->OnStartCB();
        ASSERT_TRUE(TickUntil(
            [&]
            {
                for (auto& side : sides)
                    if (side->session->GetStartState() != 10) return false;
                return true;
            }));
    }
    std::vector<std::string> ChatLines(Side& side)
    {
        std::vector<std::string> lines;
        MpChat* chat = side.session->GetChat();
        for (int i = 0; chat && i < chat->GetLineCount(); i++)
            lines.push_back(std::string(chat->GetChatEntryName(i)) + ": " + chat->GetChatEntryText(i));
        return lines;
    }
    bool HasLine(Side& side, const std::string& line)
    {
        for (const std::string& l : ChatLines(side))
            if (l == line) return true;
        return false;
    }

    // A raw program message from one side's peer to the other's.
    void SendRaw(Side& from, Side& to, std::vector<EngUInt8> bytes)
    {
        MpBasePeerID target;
        MpBaseSetPeerIDFromGuid(&target, to.net->GetMyGUID());
        MpBasePeer peer = {from.net, 0};
        ASSERT_TRUE(MpBaseSendMessageFromPeerToPeer(&peer, &target, bytes.data(), (unsigned)bytes.size(), 1, 0));
    }

    Program program;
    Game game{&program, nullptr, -1};
    std::unique_ptr<NetMemoryNetwork> memory;
    std::vector<std::unique_ptr<Side>> sides;
};
} // namespace
