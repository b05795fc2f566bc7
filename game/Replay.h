#pragma once
// Replays: a recorded game written as a script of one byte per token, parsed
// into still frames (the table after each step of the game) and shown on a
// small table of the replay's own, frame by frame or played at an interval.
// The program carries one script, the sample replay.
#include "Card.h"
#include "EngMath.h"
#include "EngTypes.h"

class Cards;
class CardGroup;
class Cribbage;
class GameRegistry;
class MWinButton;
class Replay;

#define REPLAY_HAND_CARDS 6
#define REPLAY_CRIB_CARDS 4
#define REPLAY_RUN_CARDS 8
#define REPLAY_NAME_SIZE 16
#define REPLAY_STATUS_SIZE 64
#define REPLAY_MAX_DEALS 100
#define REPLAY_SAMPLE_LENGTH 83

// The script's tokens; bytes 0 to 29 are count values, 31 to 89 cards.
#define REPLAY_TOKEN_DEAL_0 100 // 'd': dealt by player 0
#define REPLAY_TOKEN_DEAL_1 102 // 'f': dealt by player 1
#define REPLAY_TOKEN_DISCARD 103
#define REPLAY_TOKEN_STARTER 104
#define REPLAY_TOKEN_PLAY 105
#define REPLAY_TOKEN_RUN_END 106
#define REPLAY_TOKEN_SHOW 107
#define REPLAY_TOKEN_HAND_AWAY 108
#define REPLAY_TOKEN_CRIB_UP 109
#define REPLAY_TOKEN_DEAL_END 110
#define REPLAY_FIRST_CARD 31
#define REPLAY_LAST_CARD 89
#define REPLAY_MAX_COUNT_VALUE 29

// A card of a frame; rank 0 is no card.
struct _ReplayCard
{
    EngUInt8 Suit;
    EngUInt8 Rank;
};

// The table after one step of the script.
struct _ReplayFrame
{
    // Null for none, else [0] highlight (1 red, 0 white), [1] the player it
    // belongs to (which places it), then the text with its terminator.
    char* Status;
    EngInt8 Dealer; // -1 before the deal
    EngInt8 Player; // to play, -1 outside the play
    _ReplayCard Starter;
    _ReplayCard Hands[2][REPLAY_HAND_CARDS];
    EngInt8 NumHandCards[2];
    EngUInt8 ShowHand1; // player 1's hand face up
    _ReplayCard Crib[REPLAY_CRIB_CARDS];
    EngInt8 NumCribCards;
    _ReplayCard Run[REPLAY_RUN_CARDS];
    EngInt8 NumRunCards;
    EngUInt8 RunOwners[REPLAY_RUN_CARDS];
    EngInt8 RunStart; // first card of the current run of the play; earlier ones lie face down; -1 none
    EngUInt8 Count;   // running count of the play
    EngUInt8 ScoresChanged;
    EngUInt8 Scores[2];
};

// The frame just made current (null for none) and the user data.
typedef void (*ReplayFrameCB)(Replay* replay, _ReplayFrame* frame, void* user);

class Replay
{
  public:
    Replay(GameRegistry* game, MWinButton* status_button, ReplayFrameCB callback, void* user);
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    void FreeFrames();
    bool LoadSampleReplay();
    // Any script: copied, then parsed into frames as the sample is.
    bool LoadReplayScript(const EngUInt8* script, int length);
    void SetFrameInterval(double seconds) { m_interval = seconds; }
    void SetPlaying(bool on) { m_playing = on; }
    bool IsPlaying() const { return m_playing; }
    void Tick();
    void GotoFrame(int n);
    void Render(const _Dimension* viewport);
    bool SetStateFromCurrentReplayFrame();

    int GetNumFrames() const { return m_num_frames; }
    int GetCurrentFrameIndex() const { return m_current; }
    _ReplayFrame* GetFrame(int n) { return n >= 0 && n < m_num_frames ? &m_frames[n] : nullptr; }
    // 0 deck, 1 player 0's hand, 2 player 1's hand, 3 crib, 4 play pile.
    CardGroup* GetGroup(int n) { return n >= 0 && n < 5 ? m_groups[n] : nullptr; }

    // The smaller operations.
    static bool GetCardFromReplayCard(int byte, _ReplayCard* card);
    static bool AddCardToGroup(const _ReplayCard* card, _ReplayCard* cards, EngInt8* count, int most);
    static bool RemoveCardFromGroup(const _ReplayCard* card, _ReplayCard* cards, EngInt8* count);
    static bool SetupStatusButton(_ReplayFrame* frame, EngUInt8 highlight, EngUInt8 player, const char* text);
    void AddScore(_ReplayFrame* frame, const char* name, int points, EngUInt8* scores, int player, int position,
                  char* step_flag);

    // One frame: the table after the first m_limit bytes, the limit raised to
    // the end of the step it falls in. False: "Problem in replay." and an
    // empty frame.
    bool SetupCardsFromReplay(_ReplayFrame* frame, char* scored, char* game_over);

  private:
    enum _DealResult
    {
        DEAL_FAILED = -1,
        DEAL_GO_ON = 0,
        DEAL_FRAME_DONE = 1,
    };
    _DealResult SetupCardsFromReplayGame(_ReplayFrame* frame, int* position, char* scored, char* game_over);
    bool ReadByte(int position, int* byte) const;
    bool ReadCard(int position, _ReplayCard* card) const;
    bool StepDone(int end);
    static void ClearFrame(_ReplayFrame* frame, char keep_scores);
    static bool CopyFrame(_ReplayFrame* destination, const _ReplayFrame* source);
    bool ParseAll(char write);

    GameRegistry* m_game;
    MWinButton* m_status_button;
    ReplayFrameCB m_callback;
    void* m_user;
    Cribbage* m_cribbage;
    Cards* m_cards;
    EngUInt8* m_script;
    int m_length;
    int m_limit;
    _ReplayFrame* m_frames;
    int m_num_frames;
    int m_current;
    bool m_playing;
    EngUInt8 m_last_scores[2];
    double m_next_step;
    double m_interval;
    CardGroup* m_groups[5];
    char m_names[2][REPLAY_NAME_SIZE];
    char m_status[REPLAY_STATUS_SIZE];
};

// The built-in sample replay.
const EngUInt8* ReplayGetSampleScript(int* length);
