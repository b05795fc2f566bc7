#pragma once
// The publish screen ('cPUB'): one of the player's own decks sent to the
// maker's web service. The deck's settings and its own pictures are packed
// into one packet, compressed, and sent in three requests made one after the
// other on the main thread: a check that the service takes a deck now, the
// upload, and a final request that completes the submission. A send blocks
// the frame loop; a status line drawn before each request says what runs.
#include <cstddef>
#include <curl/curl.h>

#include "EngTypes.h"
#include "ScreenLayouts.h"

class GameRegistry;

#define PUBLISH_SCREEN_ID ENG_FOURCC('c', 'P', 'U', 'B')

enum PublishMember
{
    PUBLISH_BG,
    PUBLISH_NAME_TEXT,
    PUBLISH_NAME,
    PUBLISH_COUNTRY_TEXT,
    PUBLISH_COUNTRY,
    PUBLISH_COPY_TEXT,
    PUBLISH_COPY,
    PUBLISH_ALLOW_TEXT,
    PUBLISH_ALLOW,
    PUBLISH_STATUS,
    PUBLISH_SEND,
    PUBLISH_NUM_MEMBERS
};

// The packet before compression: a 576-byte header, then eleven parts, each an
// int32 length followed by that many bytes (a 3-character extension and the
// picture file's bytes).
#define PUBLISH_HEADER_SIZE 576
#define PUBLISH_NUM_PARTS 11
#define PUBLISH_PUBLISHER_AT 0
#define PUBLISH_COUNTRY_AT 144
#define PUBLISH_COUNTRY_SIZE 128
#define PUBLISH_DECK_NAME_AT 272
#define PUBLISH_DECK_NAME_SIZE 32
#define PUBLISH_FLAGS_AT 304
#define PUBLISH_DG_AT 308
#define PUBLISH_MCG_AT 372
// The version of the deck exchange this program speaks.
#define PUBLISH_VERSION 430
#define PUBLISH_QUERY_SIZE 1024
#define PUBLISH_MESSAGE_SIZE 512
// A check or final reply this long is no reply of the service's.
#define PUBLISH_REPLY_LIMIT 512
// The most of a reply kept; a longer one stops its transfer.
#define PUBLISH_REPLY_CAP 4096
#define PUBLISH_READ_BLOCK 8192
// Connect and whole-request limits of every request: a silent server must
// not hold the game.
#define PUBLISH_TIMEOUT_SECONDS 15
#define PUBLISH_CHECK_SCRIPT "/cgi-bin/common/decks/CheckOrSendEmail.cgi"
#define PUBLISH_UPLOAD_SCRIPT "/cgi-bin/common/decks/UploadDeck.cgi"

// What the publish screen needs of the program around it, installed by the
// application: the game's name and platform letter for the queries, the
// internet-access notice (false when it has just been shown, or going online
// must wait), and the start-up window at the next start.
struct _PublishShellHooks
{
    const char* (*game_name)();
    char (*own_letter)();
    char (*internet_warning)(GameRegistry* game, char show_popup);
    void (*show_startup_window_next_start)();
};
// Null removes them: no notice, no start-up flag, "Cribbage" and 'W'.
void PublishSetShellHooks(const _PublishShellHooks* hooks);

// The one send's state, program-wide: one send runs at a time.
struct _PublishTransfer
{
    char* compressed;
    EngUInt32 compressed_length;
    EngUInt32 read_position;
    EngUInt32 acknowledged;
    char* reply; // ends with a zero byte behind reply_length
    EngUInt32 reply_length;
    char reply_started; // a block of the running request has arrived
    char reply_too_long;
    void* handle; // the HTTP client's transfer
    char message[PUBLISH_MESSAGE_SIZE];
};
_PublishTransfer* PublishGetTransfer();
void PublishFreeReply();

// The element's part size: its file's size plus the 3-character extension,
// -1 without a file for it or when the file cannot be opened.
int PublishGetPartSize(GameRegistry* game, int element);
// The element's extension and file bytes at buffer + position: 1, or a
// negative value when the file cannot be sized, read or named, or would
// pass the capacity.
char PublishAddPartToData(GameRegistry* game, int element, char* buffer, int position, int capacity);
// Each byte of the name as a signed number printed "%03d": "abc" gives
// "097098099", byte 233 gives "-23". False when it does not fit.
bool PublishEncodeName(const char* name, char* out, int size);
// The check query (check set) or the final one, for the script's address.
bool PublishMakeQuery(char* out, int size, const char* address, const char* player_name, EngUInt32 user_id, bool check);

// The HTTP client's reply collector of the check and final requests and the
// upload's body reader.
size_t PublishCurlWriteDataCB(char* data, size_t size, size_t count, void* user);
size_t PublishCurlReadDataCB(char* buffer, size_t size, size_t count, void* user);
// The upload's progress function: the upload always goes on (0).
int PublishCurlProgressCB(void* user, curl_off_t download_total, curl_off_t download_now, curl_off_t upload_total,
                          curl_off_t upload_now);
// The success popup's OK: back to the screen before.
void PublishSentOkCB(MWin* mwin, char result, void* user);

class PublishCollectionController : public ScreenLayoutController
{
  public:
    explicit PublishCollectionController(MWinScreens* screens);
    static const _ScreenDef* GetDef();
    // The titled page "Send your card deck to Brindlewood" with its rows.
    char CreateCollection(MWin* mwin) override;

  private:
    // One publish screen exists: its pointers are kept once for the program.
    static MWinCollection* s_collection;
    static MWinWindow* s_window;
    static MWinButton* s_buttons[PUBLISH_NUM_MEMBERS];
};

class PublishCC : public PublishCollectionController
{
  public:
    explicit PublishCC(MWinScreens* screens) : PublishCollectionController(screens) {}
    ~PublishCC() override;

    void StartingCB(void* parameter) override;
    void TickCB() override {}
    void RenderCB(_MWinRenderStage) override {}
    char ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo* info) override;

    void SendCB();
    // 1 when the deck was sent and the service confirmed it.
    char SendTheDeck();
    // The raw packet of the chosen deck (EngFree it), or null with its popup
    // shown; *size its length.
    char* MakeRawPacket(EngUInt32* size);
    char CheckIfOkToUploadData();
    // 1 every byte acknowledged, -1 not (its message shown), 0 nothing to
    // send or no transfer.
    char UploadData();
    char SendEmail();
    // The verdicts on the stored replies, each showing its popup.
    char JudgeCheckReply();
    char JudgeUploadReply();
    char JudgeFinalReply();
    static size_t UploadWriteDataCB(char* data, size_t size, size_t count, void* user);

  private:
    // The status line's text drawn at once, then hidden again while the
    // request runs.
    void ShowStatus(const char* text);
    void ErrorPopup(const char* message);
    // Runs the handle's request; false when the transfer did not complete,
    // and then no reply counts.
    bool Perform();
};
