// A started lobby table's record reset before the lobby client fills it.
#include "MpSystemConnectedGame.h"

#include <cstring>

void MpSystemConnectedGameReset(_MpSystemConnectedGame* record)
{
    memset(record, 0, sizeof(*record));
    MpBaseResetPeerID(&record->hostPeerId);
    record->localPlayerNum = -1;
    for (_MpSystemConnectedGamePlayer& player : record->players)
    {
        MpBaseResetPeerID(&player.peerId);
        player.systemAddress = NET_UNASSIGNED_SYSTEM_ADDRESS;
    }
}
