#pragma once
// The record of a private match at table "Table" that the player hosts alone
// on the given peer, as the lobby leaves it once the game is made: the player
// is local player 1001 (user 100) from GB on a Windows device.
#include <gtest/gtest.h>

#include <cstring>

#include "EngLogProbe.h"
#include "Mp.h"
#include "MpBase.h"
#include "MpSystemConnectedGame.h"
#include "NetPeer.h"
#include "NetPeerMemory.h"
#include "NetworkGame.h"

inline void FillHostedMatchRecord(_MpSystemConnectedGame* record, NetPeer* peer, const char* player)
{
    strcpy(record->name, "Table");
    record->isHost = 1;
    record->peer.peer = peer;
    MpBaseSetPeerIDFromGuid(&record->hostPeerId, peer->GetMyGUID());
    record->localId = 1001;
    record->localUserId = 100;
    strcpy(record->localName, player);
    strcpy(record->localCountry, "GB");
    record->localDevice = 'W';
    record->localPlayerNum = 0;
    record->numPlayers = 1;
    MpBaseSetPeerIDFromGuid(&record->players[0].peerId, peer->GetMyGUID());
    record->players[0].id = 1001;
    strcpy(record->players[0].name, player);
}

// The program's private room set up and such a match of one handed over to
// it on a peer of the given network, up to its pre-game screen: the match's
// Mp, or null (with the failure recorded) where a step failed.
inline Mp* HostMatchAlone(NetworkGame* network_game, NetMemoryNetwork* network, const char* player)
{
    EXPECT_NE(network_game, nullptr);
    if (!network_game) return nullptr;
    EXPECT_TRUE(network_game->Setup(MPS_GAME_TYPE_PRIVATE, "Back Room", 0)) << EngLogErrorRecords();
    Mp* mp = network_game->GetMp(1);
    EXPECT_NE(mp, nullptr);
    if (!mp) return nullptr;
    _MpSystemConnectedGame* record = mp->CreateConnectedGame();
    EXPECT_NE(record, nullptr);
    if (!record) return nullptr;
    NetPeer* peer = new NetPeerMemory(network);
    EXPECT_EQ(peer->Startup(8, 0), NET_STARTED);
    FillHostedMatchRecord(record, peer, player);
    const bool ready = mp->SetupConnectedGameForMpPreGame(nullptr, nullptr, 0);
    EXPECT_TRUE(ready) << EngLogErrorRecords();
    EXPECT_TRUE(ready && mp->GotToMpPreGameScreen());
    return ready ? mp : nullptr;
}
