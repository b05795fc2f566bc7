#pragma once
// The cribbage game's messages over the peer session. Each message (header
// and payload) travels as the text of an enciphered, deflated, Base64
// envelope, sent to the host as a session message of type 2; the host's
// server part delivers it to its own game or passes the same text on to the
// other player. The message password is a setting both programs of a match
// must share (CRIBBAGE_GAME_MSG_KEY).
#include <string>

#include "CribMpGame.h"
#include "MpPreGameControl.h"

class Cribbage;

// The largest text a game message decodes to: the header and a deflated
// saved match (the largest payload) with deflate's worst-case growth.
#define CRIB_MP_SESSION_SAVED_MATCH_SIZE 264144u
#define CRIB_MP_SESSION_MAX_DECODED                                                                                    \
    (CRIB_MP_HEADER_SIZE + CRIB_MP_SESSION_SAVED_MATCH_SIZE + (CRIB_MP_SESSION_SAVED_MATCH_SIZE >> 12) +               \
     (CRIB_MP_SESSION_SAVED_MATCH_SIZE >> 14) + 13u)

// The message password: CRIBBAGE_GAME_MSG_KEY, else the built-in one.
const char* CribMpSessionGetMessageKey();

class CribMpSession : public CribMpTransport
{
  public:
    // The session must have started its game (the Start handshake is done).
    CribMpSession(MpPreGameControl* session, Cribbage* cribbage);
    ~CribMpSession() override;
    CribMpSession(const CribMpSession&) = delete;
    CribMpSession& operator=(const CribMpSession&) = delete;

    // Takes the session's user messages from now on (false when the session refuses).
    bool Register();
    void Unregister();

    int GetLocalPlayerNum() override;
    int GetServerPlayerNum() override;
    int GetNumPlayers() override;
    EngUInt8 GetGameType() override;
    bool GetPlayerDetails(int player, _MpPgPlayerInfo* out) override;
    bool IsLanGame() override;
    bool SendMessageToPlayer(int target, const EngUInt8* message, unsigned size) override;
    bool RelayMessageToPlayer(int target, const void* message, unsigned size) override;
    int GetPlayerPort(int player) override;

    // The session's user message callback.
    bool MessagesCB(char atServer, _MpPgMessageType kind, const _MpPgMessageInfo* info);
    static bool MessagesCB_Static(char atServer, _MpPgMessageType kind, const _MpPgMessageInfo* info, void* context);
    static const char* GetMessageName_Static(EngUInt8 type, void* context);

    // The last envelope this side sent, and the last one it took, as they travelled.
    const std::string& GetLastSentText() const { return lastSent; }
    const std::string& GetLastTakenText() const { return lastTaken; }

  private:
    bool UserMessagesCB(char atServer, int sender, int type, const void* data, unsigned size);

    MpPreGameControl* session;
    Cribbage* cribbage;
    bool registered;
    // The envelope being handled, which a relay passes on unchanged.
    const char* currentText;
    unsigned currentSize;
    std::string lastSent;
    std::string lastTaken;
};
