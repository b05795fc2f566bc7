#pragma once
// A direct connection between two programs, without the lobby: one side hosts
// on a port, the other searches for that host by address and port. The object
// only makes and watches the connection; it passes no program messages. The
// direct server and client screens and the start-up internet test drive it
// from their ticks and read its counters. Main thread (or one worker) only.
#include "EngTypes.h"
#include "MpBase.h"

#define MPCS_NAME_SIZE 32
#define MPCS_MAX_OPPONENTS 10
#define MPCS_SERVER_CONNECTIONS 16
#define MPCS_SEARCH_ADDRESS_SIZE 64
// A search attempt sends its requests for 6 s; a new one starts after this.
#define MPCS_SEARCH_RESTART_SECONDS 10.0

// What a poll reports about the packets it handled.
struct _MpClientServerMessageInfo
{
    MpBasePeerID peerId;    // the last packet's sender
    EngUInt8 newConnection; // 1 after a new incoming connection
    // The new opponent's slot on the host; 0 when the client was accepted;
    // -1 after the client was disconnected and on a connection to a client.
    int opponent;
    EngUInt8 field1;
    int field2, field3, field4, field5;
};

class MpClientServer
{
  public:
    MpClientServer(const char* name, int value, int logLevel);
    ~MpClientServer();
    MpClientServer(const MpClientServer&) = delete;
    MpClientServer& operator=(const MpClientServer&) = delete;

    // Hosts on the port with 16 connections, of which 10 may be opponents;
    // an existing server goes first. numOpponents is not used.
    bool CreateServer(int numOpponents, int port);
    int ServerGetNumOpponentsConnected();
    bool IsServerOk();

    // A client peer on any port taking maxIncoming connections.
    bool CreateClient(int maxIncoming);
    bool IsClientOk();
    // Starts looking for the host (queues must be 1); a running search is
    // stopped first. The address is at most 63 characters, the port 1-65535.
    bool ClientStartSearchForHost(const char* address, int port, int queues, void* unused);
    // -1 without a search, 1 once the host accepted, else 0; a search older
    // than 10 s starts a new attempt.
    signed char ClientDidSearchFindHost();
    // Stops the search and destroys the client peer.
    void ClientStopSearchForHost();

    // Handles every waiting packet, and for waitMs those that come meanwhile.
    // Always false: the state is read from the counters and flags.
    bool GetAnyMessages(_MpClientServerMessageInfo* info, int waitMs);

    // Closes one connection by its peer's ID, on the given host or else on
    // this object's server or client. data and wait are not used.
    bool DisconnectPeer(MpBaseHost* host, const MpBasePeerID* peerId, void* data, int wait);
    void DisconnectAll(void* data, int wait);
    void DestroyServer();
    void DestroyClient();
    // Disconnects every opponent and destroys both sides.
    void Exit();

    const char* GetName() const { return m_name; }
    int GetValue() const { return m_value; }
    bool IsSearching() const { return m_searching != 0; }
    bool IsConnected() const { return m_connected != 0; }
    const MpBasePeerID* GetOpponent(int index) const;
    const MpBasePeerID* GetHostPeerId() const { return &m_hostPeerId; }
    const MpBaseAddress* GetHostAddress() const { return &m_hostAddress; }
    MpBaseHost* GetServer() { return &m_server; }
    MpBasePeer* GetClient() { return &m_client; }

  private:
    void Reset();
    // Closes the connection of one opponent slot (host) or the client's own.
    bool DisconnectPeer(int opponent, void* data, int wait);
    bool StartAttempt();
    // Takes the sender out of the host's opponents, packing the rest; false
    // when it was not one of them.
    bool RemoveOpponent(const NetGUID& guid);
    void HandlePacket(NetPeer* net, NetPacket* packet, const char* tag, bool onServer, _MpClientServerMessageInfo* info,
                      bool* stop);

    char m_name[MPCS_NAME_SIZE];
    int m_value;
    EngUInt8 m_searching;
    signed char m_opponentsConnected;
    EngUInt8 m_connected;
    MpBaseHost m_server;
    MpBasePeer m_client;
    MpBasePeerID m_opponents[MPCS_MAX_OPPONENTS];
    MpBasePeerID m_hostPeerId;
    MpBaseAddress m_hostAddress;
    char m_searchAddress[MPCS_SEARCH_ADDRESS_SIZE];
    int m_searchPort;
    int m_searchQueues;
    double m_searchStart;
    EngUInt8 m_verbose;
    EngUInt8 m_verboseTicks;
    EngUInt8 m_packetPending;
    double m_nextTickNote;
};

// The start-up internet test's network half: a server for one opponent on
// serverPort, then a client searching the web site's host on clientPort.
// True when both could be made; message gets what failed.
bool MpClientServerInternetTest(int serverPort, int clientPort, char* message, int size);
