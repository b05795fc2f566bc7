/*
 * Outgoing traffic ends in SendMessageToPlayer, which parses the header and files the message in
 * sent, or in RelayMessageToPlayer, which keeps the bytes unparsed in relayed. Incoming traffic
 * starts in Deliver, which builds a header and payload and calls the game's UserMessagesCB
 * directly, with no queue between. The public fields are the session state the getters report, so
 * a test can change them between calls.
 */
#pragma once
// A network match without a network: the game's messages are recorded as
// they leave, and a test plays the opponent by delivering messages to the
// game's entry points, the way the session would.
#include <cstring>
#include <vector>

#include "CribMpGame.h"
#include "Cribbage.h"

struct CribMpRecordedMessage
{
    int target;
    int sender;
    int id;
    std::vector<EngUInt8> payload;
};

class CribMpTestTransport : public CribMpTransport
{
  public:
    CribMpTestTransport()
    {
        memset(details, 0, sizeof(details));
        strcpy(details[0].Name, "Host");
        details[0].UserId = 101;
        strcpy(details[1].Name, "Guest");
        details[1].UserId = 202;
    }

    int GetLocalPlayerNum() override { return local; }
    int GetServerPlayerNum() override { return server; }
    int GetNumPlayers() override { return players; }
    EngUInt8 GetGameType() override { return game_type; }
    bool GetPlayerDetails(int player, _MpPgPlayerInfo* out) override
    {
        // Only seats 0 and 1 have details, even when a test raises players above 2.
        if (player < 0 || player > 1) return false;
        *out = details[player];
        return true;
    }
    bool IsLanGame() override { return lan; }
    bool SendMessageToPlayer(int target, const EngUInt8* message, unsigned size) override
    {
        // A refused send returns before recording, so sent and last_wire keep their earlier
        // contents.
        if (fail_sends) return false;
        _MsgHeader header;
        if (!MsgHeaderRead(message, size, &header)) return false;
        sent.push_back(
            {target, header.Sender, header.Id, std::vector<EngUInt8>(message + CRIB_MP_HEADER_SIZE, message + size)});
        last_wire.assign(message, message + size);
        return true;
    }
    bool RelayMessageToPlayer(int target, const void* message, unsigned size) override
    {
        // The bytes are not parsed, so sender and id are -1; fail_sends has no effect here.
        relayed.push_back(
            {target, -1, -1, std::vector<EngUInt8>((const EngUInt8*)message, (const EngUInt8*)message + size)});
        return true;
    }

    // The opponent's message to this program (or to target), as the session
    // hands it over.
    bool Deliver(Cribbage& cribbage, int id, const std::vector<EngUInt8>& payload = {}, int target = -1,
                 char at_server = 0)
    {
        // The opponent is the other of two seats: local 0 gives sender 1, local 1 gives 0.
        int sender = 1 - local;
        std::vector<EngUInt8> message(CRIB_MP_HEADER_SIZE);
        // The size field counts the payload alone: 3 payload bytes give 3 here, while
        // UserMessagesCB gets CRIB_MP_HEADER_SIZE + 3.
        _MsgHeader header = {(EngInt8)sender, (EngInt8)(target < 0 ? local : target), (EngInt8)id,
                             (EngUInt32)payload.size()};
        MsgHeaderWrite(&header, message.data());
        message.insert(message.end(), payload.begin(), payload.end());
        return cribbage.GetMpGame()->UserMessagesCB(at_server, sender, CRIB_MP_MESSAGE_TYPE_GAME, message.data(),
                                                    (unsigned)message.size());
    }

    std::vector<int> SentIds() const
    {
        std::vector<int> ids;
        for (const auto& m : sent)
            ids.push_back(m.id);
        return ids;
    }

    int local = 0;
    int server = 0;
    int players = 2;
    EngUInt8 game_type = 1;
    bool lan = false;
    bool fail_sends = false;
    _MpPgPlayerInfo details[2];
    std::vector<CribMpRecordedMessage> sent;
    std::vector<CribMpRecordedMessage> relayed;
    std::vector<EngUInt8> last_wire;
};
