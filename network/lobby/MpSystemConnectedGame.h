#pragma once
// A started lobby table as the network thread hands it to the main thread:
// the lobby's peer (which the game goes on using), the host, the local player
// and the players in table order. The lobby control provides the memory, the
// lobby client fills it, the game session reads it.
#include "EngTypes.h"
#include "MpBase.h"
#include "MpSystemMsgs.h"

class NatPunchthroughClient;
class MpSystemNPCDebugInterface;

#define MPS_CONNECTED_GAME_NAME_SIZE 32
#define MPS_CONNECTED_GAME_MAX_PLAYERS 11
// Table ids are stored with this added.
#define MPS_CONNECTED_GAME_ID_OFFSET 1000

struct _MpSystemConnectedGamePlayer
{
    MpBasePeerID peerId;            // not set for the local player
    NetSystemAddress systemAddress; // not set for the local player
    int id;                         // table id + 1000
    EngUInt16 userId;
    char name[MPS_USER_NAME_SIZE];
    char country[MPS_COUNTRY_SIZE];
    char device;
    EngUInt16 level; // the player's load count
    int connectionKind;
    char externalAddress[MPS_IP_SIZE];
    char localPublicAddress[MPS_IP_SIZE];
    char lanAddress[MPS_IP_SIZE];
    EngUInt16 lanPort;
    char netAddress[MPS_IP_SIZE];
    EngUInt16 netPort;
    char stunAddress[MPS_IP_SIZE];
    EngUInt16 stunPort;
};

struct _MpSystemConnectedGame
{
    char name[MPS_CONNECTED_GAME_NAME_SIZE];
    EngUInt8 isHost;
    MpBasePeer peer; // only the transport pointer; from the hand-over on it belongs to the game
    MpBasePeerID hostPeerId;
    NatPunchthroughClient* natPunchthroughClient;
    MpSystemNPCDebugInterface* natDebugInterface;
    int localId;
    EngUInt16 localUserId;
    char localName[MPS_USER_NAME_SIZE];
    char localCountry[MPS_COUNTRY_SIZE];
    char localDevice;
    int localPlayerNum; // -1 until found
    int numPlayers;
    _MpSystemConnectedGamePlayer players[MPS_CONNECTED_GAME_MAX_PLAYERS];
};

// A zeroed record with every peer id and system address unassigned.
void MpSystemConnectedGameReset(_MpSystemConnectedGame* game);
