#pragma once
// A lobby server in-process on the in-memory network with its fake clock, and
// raw peers that speak to it byte by byte. Every peer made through
// NetPeerGetInstance (the lobby client's too) lives on this network, so a
// wait of seconds takes no real time.
#include <cstring>
#include <memory>
#include <vector>

#include "EngMisc.h"
#include "LobbyServer.h"
#include "MpSystemMsgs.h"
#include "NetPeerMemory.h"
#include "PlatClock.h"

class LobbyTestWorld
{
  public:
    explicit LobbyTestWorld(const LobbyServerOptions& options = LobbyServerOptions()) : network(Options())
    {
        network.InstallFakeClock();
        network.InstallFactory("127.0.0.1");
        server.reset(new LobbyServer(options));
        started = server->Start();
        ticker = network.AddTicker([this](double now) { server->Tick(now); });
    }
    ~LobbyTestWorld()
    {
        network.RemoveTicker(ticker);
        for (NetPeer* peer : peers)
            delete peer;
        server.reset();
    }

    // A peer connected to the lobby; null when the connection failed.
    NetPeer* Connect(EngUInt16 port = 0)
    {
        NetPeer* peer = new NetPeerMemory(&network);
        peers.push_back(peer);
        peer->Startup(4, port);
        peer->Connect("127.0.0.1", server->LobbyPort());
        std::vector<unsigned char> first = Next(peer);
        return !first.empty() && first[0] == NET_ID_CONNECTION_REQUEST_ACCEPTED ? peer : nullptr;
    }
    // Sends a program message (its id + 100 on the wire).
    bool Send(NetPeer* peer, std::vector<unsigned char> message)
    {
        message[0] = (unsigned char)(message[0] + 100);
        NetGUID server_guid = NET_UNASSIGNED_GUID;
        peer->GetConnectedGUIDs(&server_guid, 1);
        return peer->Send(message.data(), (unsigned)message.size(), NET_RELIABLE_ORDERED,
                          NetAddressOrGUID(server_guid));
    }
    // The next packet, its first byte as received; empty when none came in time.
    std::vector<unsigned char> Next(NetPeer* peer, double timeout = 60.0)
    {
        const double end = PlatClockNowSeconds() + timeout;
        while (PlatClockNowSeconds() < end)
        {
            if (NetPacket* packet = peer->Receive())
            {
                std::vector<unsigned char> data(packet->data, packet->data + packet->length);
                peer->DeallocatePacket(packet);
                return data;
            }
            EngMiscSleep(0.01);
        }
        return {};
    }
    void Wait(double seconds) { EngMiscSleep(seconds); }

    static NetMemoryOptions Options()
    {
        NetMemoryOptions options;
        options.latencyMs = 5;
        return options;
    }

    NetMemoryNetwork network;
    std::unique_ptr<LobbyServer> server;
    bool started = false;
    int ticker = 0;
    std::vector<NetPeer*> peers;
};

// Records as the lobby client writes them, for raw peers.
inline std::vector<unsigned char> LobbyInitRequest(EngUInt16 userId)
{
    std::vector<unsigned char> out(MPS_INIT_MSG_SIZE);
    MpSystemMsgWrite(MPS_MSG_INIT_REQUEST, BWsInitMsg{userId}, out.data(), (unsigned)out.size());
    return out;
}

inline std::vector<unsigned char> LobbyLogin(EngUInt16 userId, const char* name, EngUInt8 gameType = 2)
{
    BWsLoginMsg login;
    memset(&login, 0, sizeof(login));
    login.gameType = gameType;
    strcpy(login.loginProgramName, "Cribbage");
    strcpy(login.netProgramName, "CribbageNet");
    login.platform = 'W';
    login.version = 1850;
    login.userId = userId;
    snprintf(login.userName, sizeof(login.userName), "%s", name);
    strcpy(login.country, "GB");
    std::vector<unsigned char> out(MPS_LOGIN_MSG_SIZE);
    MpSystemMsgWrite(login, out.data(), (unsigned)out.size());
    return out;
}
