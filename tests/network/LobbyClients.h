#pragma once
// Lobby clients logged in to the lobby server in-process on the in-memory
// network with its fake clock, ticked as their network threads would tick
// them, and messages put straight into a client's receive queue from any GUID.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngLogProbe.h"
#include "EngMisc.h"
#include "LobbyTestWorld.h"
#include "MpBase.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "PlatClock.h"
#include "ScopedEnv.h"

struct LobbyClient
{
    _MpOptions options{};
    _MpSystemUserInfo info{};
    _MpSystemUserInfo* pointer = &info;
    std::unique_ptr<MpSystem> system;
    std::vector<int> sounds;

    LobbyClient(EngUInt16 userId, EngUInt16 port, const char* name, int maxPlayers)
    {
        info.gameType = MPS_GAME_TYPE_COMPETITIVE;
        strcpy(info.loginProgramName, "Cribbage");
        info.loginVersion = 1.85f;
        strcpy(info.netProgramName, "CribbageNet");
        info.lobbyServer = &options.LobbyServerIP;
        info.quitting = &options.QuittingRecord;
        info.userId = userId;
        strcpy(info.userName, name);
        strcpy(info.countryCode, "GB");
        info.loginPort = port;
        info.minPlayers = 2;
        info.maxPlayers = (EngInt16)maxPlayers;
        // The client's log name is the user's first name.
        char tag[MPS_NAME_SIZE];
        snprintf(tag, sizeof(tag), "%s", name);
        if (char* blank = strchr(tag, ' ')) *blank = 0;
        system.reset(new MpSystem(tag, 0, 1, 1, 0));
        system->playSoundCB.function = [](void* context, int sound)
        { ((LobbyClient*)context)->sounds.push_back(sound); };
        system->playSoundCB.context = this;
        EXPECT_TRUE(system->ControlSetup(&pointer));
    }
    ~LobbyClient() { system.reset(); }
    MpSystem& operator*() { return *system; }
    MpSystem* operator->() { return system.get(); }

    int Find(EngUInt16 userId)
    {
        std::vector<_MpSystemPlayerList> list = system->GetPlayersCopy();
        for (size_t i = 0; i < list.size(); i++)
            if (list[i].userId == userId) return (int)i;
        return -1;
    }
    NetGUID Guid() { return system->GetPeer()->peer->GetMyGUID(); }
    _MpSystemLobbyGame Table() { return system->GetCurrentGameCopy(); }
    std::vector<_MpSystemLobbyGame> Games() { return system->GetGamesListCopy(); }
};

inline bool LobbyLogHas(const std::string& text)
{
    for (int i = 0; i < DebugGetNumMessages(); i++)
        if (std::string(DebugGetMessage(i)).find(text) != std::string::npos) return true;
    return false;
}

class LobbyClientsTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        DebugResetForTests();
        if (!CurlInterface_IsCurlInitialised()) CurlInterface_InitCurl();
        MpSystemGetIpResetForTests();
        MpSystemGetIpLookupIntoSlots(false);
        MpBaseSetup(0);
    }
    void TearDown() override
    {
        clients.clear();
        world.reset();
        MpBaseExit();
        MpSystemGetIpResetForTests();
        DebugResetForTests();
    }

    void StartLobby(const LobbyServerOptions& options = LobbyServerOptions())
    {
        // The old ones go first: each setting puts back what it found.
        clients.clear();
        facilitatorEnv.reset();
        lobbyEnv.reset();
        world.reset();
        world.reset(new LobbyTestWorld(options));
        ASSERT_TRUE(world->started);
        setting = "127.0.0.1:" + std::to_string(world->server->LobbyPort());
        lobbyEnv.reset(new ScopedEnv("CRIBBAGE_LOBBY_SERVER", setting.c_str()));
        facilitatorEnv.reset(
            new ScopedEnv("CRIBBAGE_FACILITATOR_PORT", std::to_string(world->server->FacilitatorPort()).c_str()));
    }

    // A logged-in client whose player list is fetched.
    LobbyClient& LogIn(EngUInt16 userId, EngUInt16 port, const char* name, int maxPlayers = 2)
    {
        clients.emplace_back(new LobbyClient(userId, port, name, maxPlayers));
        LobbyClient& c = *clients.back();
        EXPECT_TRUE(c->ControlLoginUser(false)) << c->GetErrorText();
        return c;
    }

    // Ticks every client, as the network threads do, until done.
    bool TickUntil(const std::function<bool()>& done, double seconds = 60.0)
    {
        const double end = PlatClockNowSeconds() + seconds;
        while (PlatClockNowSeconds() < end)
        {
            for (auto& c : clients)
                (*c)->ControlTick();
            if (done()) return true;
            EngMiscSleep(0.01);
        }
        return done();
    }
    // Every client sees every other and its games list is in.
    bool AllListed()
    {
        return TickUntil(
            [&]
            {
                for (auto& c : clients)
                    if ((*c)->GetNumPlayers() != (int)clients.size() || (*c)->GetState() != MPS_STATE_IDLE)
                        return false;
                return true;
            });
    }

    // A message put at the end of the client's receive queue, from the
    // server's GUID unless another is given.
    void Inject(LobbyClient& c, std::vector<EngUInt8> message, const NetGUID* from = nullptr)
    {
        NetPeer* peer = c->GetPeer()->peer;
        NetPacket* packet = peer->AllocatePacket((unsigned)message.size());
        ASSERT_NE(nullptr, packet);
        message[0] = (EngUInt8)(message[0] + MPBASE_MESSAGE_ID_OFFSET);
        memcpy(packet->data, message.data(), message.size());
        packet->guid = from ? *from : c->GetServerPeerID().guid;
        packet->systemAddress = NET_UNASSIGNED_SYSTEM_ADDRESS;
        peer->PushBackPacket(packet, false);
    }

    // Whatever waits in the client's queue, the injected messages with it,
    // handled at once without the lobby's own step.
    void Handle(LobbyClient& c)
    {
        for (int i = 0; i < 50; i++)
            c->DoMessagesTick();
    }

    ScopedEnv lan{"CRIBBAGE_LAN_ADDRESS", "127.0.0.1"};
    ScopedEnv noStun{"CRIBBAGE_STUN_SERVERS", nullptr};
    std::unique_ptr<ScopedEnv> lobbyEnv, facilitatorEnv;
    std::string setting;
    std::unique_ptr<LobbyTestWorld> world;
    std::vector<std::unique_ptr<LobbyClient>> clients;
};
