#pragma once
// The record of a private match at table "Table" that the player hosts alone
// on the given peer, as the lobby leaves it once the game is made: the player
// is local player 1001 (user 100) from GB on a Windows device.
#include <cstring>

#include "MpBase.h"
#include "MpSystemConnectedGame.h"
#include "NetPeer.h"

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
