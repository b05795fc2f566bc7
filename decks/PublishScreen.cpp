/*
 * Runs a page on which the player enters a name and country, ticks two consents and uploads the
 * current deck to a web service. SendCB checks the consents and calls SendTheDeck, which packs the
 * settings and own pictures into one buffer, deflates it and makes three blocking requests: a
 * check, the upload and a closing request. The curl callbacks put their results into the single
 * g_transfer, and the Judge methods turn these into a return code and a popup. Because that state
 * is shared, one transfer can run at a time, and its reply and handle are cleared between
 * requests.
 */
#include "PublishScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curl/curl.h>
#include <strings.h>
#include <zlib.h>

#include "Cards.h"
#include "CardsDecks.h"
#include "Country.h"
#include "CurlInterface.h"
#include "DecksManage.h"
#include "EngDebug.h"
#include "EngFile.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngWindow.h"
#include "EngZlib.h"
#include "GameRegistry.h"
#include "MWin.h"
#include "MWinButton.h"
#include "MWinScreens.h"
#include "MWinWindow.h"
#include "OnlineSettings.h"
#include "UserInfo.h"

namespace
{
// Fills the columns that are the same in each row of this page. The last argument is a language
// token; rows with nullptr there have no caption to translate, or get their content in StartingCB,
// which replaces the "Unset" and "Row 1" captions.
#define PUBLISH_ROW(member, id, kind, texbut, caption, x, y, w, h, sx, sy, align, token)                               \
    {                                                                                                                  \
        member, id, kind, texbut, caption, x, y, w, h, "Main", 1, 1, 1, 0.7f, sx, sy, align, 0, 0, 0, 0, 0, 0, token   \
    }

// clang-format off
const _ScreenRow k_publish_rows[] = {
    PUBLISH_ROW(PUBLISH_BG, "Bg", MWIN_BUTTON_PUSH, "Back1", "", 134.45f, 5, 371.1f, 305, 1, 1.1f, 1, nullptr),
    PUBLISH_ROW(PUBLISH_NAME_TEXT, "NameText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Your Name", 190.36f, 25, 99.96f,
                20, 0.9f, 0.95f, 2, "Publish_NameText"),
    PUBLISH_ROW(PUBLISH_NAME, "Name", MWIN_BUTTON_TEXT_EDIT, "MWIN_TEXBUT_DEFAULT", "Unset", 294.55f, 25, 155.09f, 20,
                1, 1.1f, 1, nullptr),
    PUBLISH_ROW(PUBLISH_COUNTRY_TEXT, "CountryText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE", "Your Country", 191.3f, 55,
                99.96f, 20, 0.9f, 0.95f, 2, "Publish_CountryText"),
    PUBLISH_ROW(PUBLISH_COUNTRY, "Country", MWIN_BUTTON_LIST, "MWIN_TEXBUT_DEFAULT", "Row 1", 294.55f, 55, 155.09f, 20,
                1, 1.1f, 1, nullptr),
    PUBLISH_ROW(PUBLISH_COPY_TEXT, "CopyText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
                "I Agree that this deck does not contain any copyright images:", 141.46f, 100, 357.08f, 20, 0.9f, 0.95f,
                1, "Publish_CopyText"),
    PUBLISH_ROW(PUBLISH_COPY, "Copy", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 271.88f, 125, 96.24f, 20, 1, 1.1f,
                1, nullptr),
    PUBLISH_ROW(PUBLISH_ALLOW_TEXT, "AllowText", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_NONE",
                "I allow Brindlewood to modify and/or distribute my deck:", 141.46f, 160, 357.08f, 20, 0.9f, 0.95f, 1,
                "Publish_AllowText"),
    PUBLISH_ROW(PUBLISH_ALLOW, "Allow", MWIN_BUTTON_CHOICE, "MWIN_TEXBUT_DEFAULT", "", 271.88f, 185, 96.24f, 20, 1,
                1.1f, 1, nullptr),
    PUBLISH_ROW(PUBLISH_STATUS, "Status", MWIN_BUTTON_PUSH, "Black", "Unset", 143.91f, 225, 352.17f, 25, 1, 1.1f, 1,
                nullptr),
    PUBLISH_ROW(PUBLISH_SEND, "Send", MWIN_BUTTON_PUSH, "MWIN_TEXBUT_DEFAULT", "Send", 276, 265, 88, 30, 1, 1.1f, 1,
                "Publish_Send"),
};
// clang-format on

const _ScreenWindow k_publish_window = []
{
    _ScreenWindow w;
    w.has_hide_button = 1;
    w.has_title_bar = 1;
    w.title = "Send your card deck to Brindlewood";
    // The page shows the table's felt like the other deck pages.
    w.bg_texbut = "MWIN_TEXBUT_NONE";
    w.title_texbut = "MWIN_TEXBUT_NONE";
    w.font = "Main";
    w.hide_caption = "Back";
    w.hide_texbut = "MWIN_TEXBUT_DEFAULT";
    w.extra_caption = "";
    w.extra_texbut = "MWIN_TEXBUT_DEFAULT";
    w.title_a = 0.7f;
    w.title_scale_y = 1.1f;
    w.title_align = 1;
    return w;
}();

const _ScreenTable k_publish_normal = {
    0, 30, 640, 450, k_publish_rows, (int)(sizeof(k_publish_rows) / sizeof(k_publish_rows[0])), &k_publish_window};
// Of the five layout slots only the first is filled. PUBLISH_NUM_MEMBERS is also the length of
// s_buttons, so the definition and the button array have to grow together.
const _ScreenDef k_publish_def = {"Publish",
                                  "MainWin",
                                  0,
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_NONE",
                                  "MWIN_TEXBUT_DEFAULT",
                                  {&k_publish_normal, nullptr, nullptr, nullptr, nullptr},
                                  PUBLISH_NUM_MEMBERS};

// Each hook may be null, so each use tests its pointer first and falls back to a default or skips
// the step.
_PublishShellHooks g_hooks = {nullptr, nullptr, nullptr, nullptr};
// The state of the one transfer: the handle, the deflated packet, the reply and the acknowledged
// byte count. It outlives any single page object, and for that reason the page's destructor
// empties it.
_PublishTransfer g_transfer = {};

// The list row is the country number itself, so MakeRawPacket can hand the list position straight
// to CountryGetCountryNameFromNum.
const char* CountryEntry(int entry, MWinButton*, void*)
{
    return CountryGetCountryNameFromNum(entry);
}

const char* Text(const char* token)
{
    return EngLanguagesGetStringForToken(token);
}

// Writes the lowest byte first whatever the machine's own byte order: 259 becomes 3, 1, 0, 0.
// Going through the unsigned type keeps the shifts well defined for negative values.
void PutInt32(char* at, EngInt32 value)
{
    const EngUInt32 bits = (EngUInt32)value;
    for (int i = 0; i < 4; i++)
        at[i] = (char)((bits >> (8 * i)) & 0xFF);
}

// Whether element 1 (base) to 7 (jacks) is the deck's own picture: type 1,
// or for the aces any type above 0.
bool IsOwnElement(const _DgSettings& dg, int element)
{
    // The leading 0 fills the unused place of element 0, so element numbers index the table
    // directly; 4 is the aces.
    const EngInt32 types[8] = {
        0, dg.base_type, dg.suits_type, dg.ranks_type, dg.aces_type, dg.kings_type, dg.queens_type, dg.jacks_type};
    if (element < 1 || element > 7) return false;
    return element == 4 ? types[element] > 0 : types[element] == 1;
}

// Clears the pointer and length along with the memory, so a second call does nothing. The read
// position is left alone, and SendTheDeck resets that itself.
void FreeCompressed()
{
    if (g_transfer.compressed) EngFree(g_transfer.compressed, 0, ENG_FN);
    g_transfer.compressed = nullptr;
    g_transfer.compressed_length = 0;
}

// Can be called with no handle present. It has to come before each MakeHandle, which overwrites
// the stored pointer without cleaning up an earlier handle.
void DiscardHandle()
{
    if (g_transfer.handle) curl_easy_cleanup((CURL*)g_transfer.handle);
    g_transfer.handle = nullptr;
}

// A transfer handle with the reply collector, the body reader, IPv4 names
// and the time-outs.
bool MakeHandle(void* user)
{
    CURL* curl = CurlInterface_CallCurlEasyInit();
    if (!curl)
    {
        DebugError(ENG_FN, "CurlInterface_CallCurlEasyInit() failed");
        return false;
    }
    g_transfer.handle = curl;
    // UploadData later swaps this collector for its own callback on the same handle, so the
    // closing request needs a newly made handle to have its reply collected.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, PublishCurlWriteDataCB);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, user);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, PublishCurlReadDataCB);
    // PublishCurlReadDataCB casts this pointer to PublishCC, so the user argument of MakeHandle
    // has to be the page object.
    curl_easy_setopt(curl, CURLOPT_READDATA, user);
    // curl_easy_setopt takes variable arguments and reads numeric options as long, so the casts
    // here are needed where int and long differ in size.
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, (long)CURL_IPRESOLVE_V4);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, (long)PUBLISH_TIMEOUT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, (long)PUBLISH_TIMEOUT_SECONDS);
    // Keeps libcurl from using signals for its time-outs, which would otherwise affect the whole
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    return true;
}
} // namespace

// Static storage that the constructor hands to the base class, so all objects of this controller
// share one collection, window and button array.
MWinCollection* PublishCollectionController::s_collection = nullptr;
MWinWindow* PublishCollectionController::s_window = nullptr;
MWinButton* PublishCollectionController::s_buttons[PUBLISH_NUM_MEMBERS] = {};

// Copies the table, so the caller's struct need not outlive the call. Null clears all four hooks.
void PublishSetShellHooks(const _PublishShellHooks* hooks)
{
    g_hooks = hooks ? *hooks : _PublishShellHooks{nullptr, nullptr, nullptr, nullptr};
}

// Gives out the live state and not a copy, so a change made through the pointer affects a transfer
// in progress.
_PublishTransfer* PublishGetTransfer()
{
    return &g_transfer;
}

// Resets the reply and its two flags together, so the Judge methods see "no reply" afterwards. The
// acknowledged count belongs to the upload and is not touched.
void PublishFreeReply()
{
    if (g_transfer.reply) EngFree(g_transfer.reply, 0, ENG_FN);
    g_transfer.reply = nullptr;
    g_transfer.reply_length = 0;
    g_transfer.reply_started = 0;
    g_transfer.reply_too_long = 0;
}

// Returns the bytes an element takes in the packet: the file plus three letters of its extension,
// so a 1000-byte picture gives 1003. An empty file still gives 3, while -1 means there is no name,
// the file cannot be opened or it is too large.
int PublishGetPartSize(GameRegistry* game, int element)
{
    Cards* cards = game ? game->GetCards(1) : nullptr;
    const char* name = cards ? cards->GenerateGetElementFilename(element, false) : nullptr;
    if (!name) return -1;
    EngFile file;
    if (!file.OpenForReading(name, 0, 0)) return -1;
    const EngUInt32 size = file.GetSize();
    file.Close();
    // The limit leaves room for the 3 added below, so the result still fits a signed int.
    if (size > 0x7FFFFFF0u) return -1;
    return (int)size + 3;
}

// Writes one part at the position: the last three characters of the file name, then the file's
// bytes. It returns 1 on success and a negative number for each kind of failure. The four-byte
// length in front of the part is written by MakeRawPacket, not here.
char PublishAddPartToData(GameRegistry* game, int element, char* buffer, int position, int capacity)
{
    const int size = PublishGetPartSize(game, element);
    // PublishGetPartSize gives at least 3 for a readable file, so this test also catches its -1.
    if (size < 3 || !buffer || position < 0) return -1;
    // The sum is made in 64 bits because position plus size could overflow an int and slip past
    // the comparison.
    if ((long long)position + size > capacity)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return -2;
    }
    char name[CARDS_ELEMENT_PATH_SIZE + 8];
    EngSafeStrcpy(name, game->GetCards(1)->GenerateGetElementFilename(element, false), sizeof(name));
    const size_t length = strlen(name);
    if (length < 4) return -3;
    memcpy(buffer + position, name + length - 3, 3);
    EngFile file;
    if (!file.OpenForReading(name, 0, 0) || !file.Read(buffer + position + 3, (EngUInt32)(size - 3), 0))
    {
        DebugError(ENG_FN, "Problem reading file");
        return -4;
    }
    file.Close();
    return 1;
}

// Turns each byte into its decimal number, so the name needs no URL escaping: "Al" becomes
// "065108". Bytes are taken as signed, so 0xC3 is written as -61. An empty name gives an empty
// string, and false means bad arguments or a full buffer, in which case the output is not usable.
bool PublishEncodeName(const char* name, char* out, int size)
{
    if (!name || !out || size <= 0) return false;
    int at = 0;
    out[0] = 0;
    for (const char* c = name; *c; c++)
    {
        const int written = snprintf(out + at, (size_t)(size - at), "%03d", (int)(signed char)*c);
        // snprintf returns the length it wanted to write, so a value equal to the space left
        // already means the text was cut.
        if (written < 0 || written >= size - at) return false;
        at += written;
    }
    return true;
}

// Builds the address for both the check and the closing request, which differ only in the trailing
// "&check=1". A query that does not fit returns false, so a shortened one is not sent.
bool PublishMakeQuery(char* out, int size, const char* address, const char* player_name, EngUInt32 user_id, bool check)
{
    char name[PUBLISH_QUERY_SIZE];
    if (!out || !address || !PublishEncodeName(player_name ? player_name : "", name, sizeof(name))) return false;
    const char* game = g_hooks.game_name ? g_hooks.game_name() : "Cribbage";
    const char letter = g_hooks.own_letter ? g_hooks.own_letter() : 'W';
    const int written = check ? snprintf(out, (size_t)size, "%s?game=%s&v=%d&p=%c&un=%s&uid=%u&check=1", address, game,
                                         PUBLISH_VERSION, letter, name, user_id)
                              : snprintf(out, (size_t)size, "%s?game=%s&v=%d&p=%c&un=%s&uid=%u", address, game,
                                         PUBLISH_VERSION, letter, name, user_id);
    return written > 0 && written < size;
}

// Collects the reply in g_transfer, growing it with each block and keeping a zero at its end for
// the text functions that read it. Returning less than the block's size makes curl stop with
// CURLE_WRITE_ERROR, and Perform tells the over-long case from the others by reply_too_long.
size_t PublishCurlWriteDataCB(char* data, size_t size, size_t count, void*)
{
    // The first block of a request replaces whatever an earlier one left.
    if (!g_transfer.reply_started)
    {
        if (g_transfer.reply)
        {
            DebugError(ENG_FN, "Did not free earlier data");
            PublishFreeReply();
        }
        // Has to follow the clean-up above, since PublishFreeReply sets this flag back to 0 and
        // the next block would then throw this one away.
        g_transfer.reply_started = 1;
    }
    if (!data || !size || !count) return 0;
    const size_t block = size * count;
    // Anything this long is no reply of the service's: keep enough to judge
    // it as such and end the transfer.
    if (g_transfer.reply_length + block > PUBLISH_REPLY_CAP)
    {
        g_transfer.reply_too_long = 1;
        return 0;
    }
    // With 10 bytes held and a block of 5, this asks for 16: 15 of text and the closing zero. If
    // the memory is refused, the old reply stays in place until Perform frees it.
    char* grown = (char*)EngMalloc(g_transfer.reply_length + (EngUInt32)block + 1, ENG_FN, 0);
    if (!grown)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_OMEM);
        return 0;
    }
    if (g_transfer.reply) memcpy(grown, g_transfer.reply, g_transfer.reply_length);
    memcpy(grown + g_transfer.reply_length, data, block);
    const EngUInt32 length = g_transfer.reply_length + (EngUInt32)block;
    grown[length] = 0;
    if (g_transfer.reply) EngFree(g_transfer.reply, 0, ENG_FN);
    g_transfer.reply = grown;
    g_transfer.reply_length = length;
    return block;
}

// Hands out the next piece of the deflated packet, at most PUBLISH_READ_BLOCK bytes, and shows the
// progress on the status line. A return of 0 tells curl that the body has ended.
size_t PublishCurlReadDataCB(char* buffer, size_t size, size_t count, void* user)
{
    DebugAssert(user != nullptr, ENG_FN, "%s", "No user data");
    if (!buffer || !size || !count || !g_transfer.compressed) return 0;
    size_t give = size * count;
    if (give > PUBLISH_READ_BLOCK) give = PUBLISH_READ_BLOCK;
    // Also covers a length of 0, so the percentage below cannot divide by zero.
    if (g_transfer.read_position >= g_transfer.compressed_length) return 0;
    const size_t left = g_transfer.compressed_length - g_transfer.read_position;
    if (give > left) give = left;
    memcpy(buffer, g_transfer.compressed + g_transfer.read_position, give);
    g_transfer.read_position += (EngUInt32)give;
    PublishCC* publish = (PublishCC*)user;
    if (MWinButton* status = publish->GetButton(PUBLISH_STATUS))
    {
        char percent[16];
        // The product is made in 64 bits, since position times 100 passes 32 bits from about 43
        // million bytes on. At 32768 of 100000 bytes the division cuts 32.768 down to 32.
        snprintf(percent, sizeof(percent), "%d",
                 (int)((unsigned long long)g_transfer.read_position * 100 / g_transfer.compressed_length));
        char text[PUBLISH_MESSAGE_SIZE];
        EngSafeStrcpy(text, Text("Publish_SendingNComplete"), sizeof(text));
        if (char* mark = strstr(text, "%1"))
        {
            char rest[PUBLISH_MESSAGE_SIZE];
            // The tail is copied out first because the next line writes over the same buffer from
            // the mark onwards. With 32 percent, a text such as "At %1 now" becomes "At 32 now".
            EngSafeStrcpy(rest, mark + 2, sizeof(rest));
            snprintf(mark, sizeof(text) - (size_t)(mark - text), "%s%s", percent, rest);
        }
        status->SetText(text);
        status->Show();
        for (int frame = 0; frame < 4; frame++)
            EngMiscRenderFrameNow(1, 0);
        status->Hide();
    }
    return give;
}

// A return other than 0 would make curl abort the transfer.
int PublishCurlProgressCB(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // The time-outs end a stuck upload.
    return 0;
}

// Runs from the success popup and leaves the page; a failed send has no such callback, so the
// player stays here and can try again.
void PublishSentOkCB(MWin*, char, void* user)
{
    PublishCC* publish = (PublishCC*)user;
    if (publish && publish->GetScreens()) publish->GetScreens()->GoBack();
}

PublishCollectionController::PublishCollectionController(MWinScreens* screens)
    : ScreenLayoutController(&k_publish_def, &s_collection, &s_window, s_buttons)
{
    if (screens) SetScreensVar(screens);
}

const _ScreenDef* PublishCollectionController::GetDef()
{
    return &k_publish_def;
}

char PublishCollectionController::CreateCollection(MWin* mwin)
{
    return AddTitledPageWithRows(mwin) ? 1 : 0;
}

// The transfer state is global and would outlive the page, so whatever is left is released here.
// Each of the three calls does nothing when there is nothing to free.
PublishCC::~PublishCC()
{
    DiscardHandle();
    FreeCompressed();
    PublishFreeReply();
}

// Prepares the page at each start: the list, the choices and the status line are set anew, while
// the publisher's name is kept in the options. A deck number out of range leaves the page at once.
void PublishCC::StartingCB(void*)
{
    const int deck = DecksGetCurrentDeckNum(m_game);
    if (deck < 0 || deck >= DecksGetNumDecks(m_game, false))
    {
        DebugError(ENG_FN, "Invalid deck num %d", deck);
        if (m_screens) m_screens->GoBack();
        return;
    }
    if (MWinWindow* window = GetWindow())
        if (MWinButton* back = window->GetHideButton()) back->SetEscapeButtonForParentWindow();
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (options)
    {
        char* publisher = options->DeckGenOptions.PublishTexts[0];
        // The player's own name is only a first suggestion: a publisher name already in the
        // options is kept.
        if (!publisher[0] && info) EngSafeStrcpy(publisher, info->Name, DECK_GEN_PUBLISH_TEXT_SIZE);
        // The field is tied to the options' own text, which is where MakeRawPacket reads the name;
        // nothing copies it from the button.
        if (MWinButton* name = GetButton(PUBLISH_NAME))
            name->TextEditRegisterStringVariable(publisher, DECK_GEN_PUBLISH_TEXT_SIZE);
    }
    if (MWinButton* country = GetButton(PUBLISH_COUNTRY))
    {
        country->ListSetStringsCallback(CountryGetNumCountries(), CountryEntry, this);
        // Row 0 stays selected when there is no user info or no country code matches.
        int position = 0;
        for (int i = 0; info && i < CountryGetNumCountries(); i++)
            if (strcasecmp(CountryGetCountryCodeFromNum(i), info->CountryCode) == 0)
            {
                position = i;
                break;
            }
        country->ListSetPosNoCallback(position);
    }
    for (int member : {PUBLISH_COPY, PUBLISH_ALLOW})
        if (MWinButton* choice = GetButton(member))
        {
            choice->ChoiceSetStringsLanguageToken(2, "Common_NoYesList");
            // Both consents go back to the first entry each time the page starts. SendCB asks for
            // selection 1, so the player has to agree again for each visit.
            choice->ChoiceSetSelNoCallback(0);
        }
    if (MWinButton* status = GetButton(PUBLISH_STATUS))
    {
        status->SetText("");
        status->Hide();
    }
}

// Returns 1 for the two buttons handled here, Back and Send, and 0 for others.
char PublishCC::ButtonsCallback(MWinButton* button, _MWinButtonCallbackInfo*)
{
    if (!button) return 0;
    if (button->IsHideButtonOfParentWindow())
    {
        if (m_screens) m_screens->GoBack();
        return 1;
    }
    if (button == GetButton(PUBLISH_SEND))
    {
        SendCB();
        return 1;
    }
    return 0;
}

void PublishCC::SendCB()
{
    // In full screen the player cannot see a system notice: the game's own
    // comes first, and Send is pressed again after it.
    if (!eng_screen_windowed && g_hooks.internet_warning && !g_hooks.internet_warning(m_game, 1)) return;
    // A missing consent button counts as a refusal, so the deck is not sent without both answers.
    MWinButton* copy = GetButton(PUBLISH_COPY);
    MWinButton* allow = GetButton(PUBLISH_ALLOW);
    if (!copy || copy->ChoiceGetSel() != 1)
    {
        if (m_mwinp) m_mwinp->PopupMessage(Text("Publish_MustAcceptCopyright"));
        return;
    }
    if (!allow || allow->ChoiceGetSel() != 1)
    {
        if (m_mwinp) m_mwinp->PopupMessage(Text("Publish_MustAlllow"));
        return;
    }
    MWinButton* send = GetButton(PUBLISH_SEND);
    MWinButton* hide = GetWindow() ? GetWindow()->GetHideButton() : nullptr;
    // SendTheDeck blocks but draws frames along the way. Send and Back stay inactive until it
    // returns, so neither can be used in the middle of a transfer.
    if (send) send->Deactivate();
    if (hide) hide->Deactivate();
    SendTheDeck();
    if (send) send->Activate();
    if (hide) hide->Activate();
}

void PublishCC::ErrorPopup(const char* message)
{
    if (m_mwinp) m_mwinp->PopupMessageTitled(Text("Common_Error"), message);
}

// Draws the text at once because the caller goes straight on to a blocking request. Hiding comes
// after the last of the four frames, so the text is part of what was drawn last.
void PublishCC::ShowStatus(const char* text)
{
    MWinButton* status = GetButton(PUBLISH_STATUS);
    if (!status) return;
    status->SetText(text);
    status->Show();
    for (int frame = 0; frame < 4; frame++)
        EngMiscRenderFrameNow(1, 0);
    status->Hide();
}

// Works in two passes: the first measures the own pictures to get the exact size, the second
// writes the header and then each part behind its four-byte length. The caller owns the returned
// buffer and frees it with EngFree; on failure the result is null.
char* PublishCC::MakeRawPacket(EngUInt32* size)
{
    Cards* cards = m_game ? m_game->GetCards(1) : nullptr;
    _UserOptions* options = m_game ? m_game->GetUserOptions(1) : nullptr;
    if (!cards || !options || !size)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return nullptr;
    }
    DeckGenSetElementFiles(m_game, 0);
    const _DgSettings& dg = *cards->DecksGetDgSettings();
    int lengths[PUBLISH_NUM_PARTS] = {};
    // Each part has a length field even when it is empty. With own pictures of 1000 and 500 bytes,
    // the total is the header, four bytes for each part, 1003 and 503.
    long long total = PUBLISH_HEADER_SIZE + PUBLISH_NUM_PARTS * 4;
    for (int element = 1; element <= 7; element++)
    {
        // An element that is not the deck's own keeps length 0, and so does part 0, which this
        // loop does not visit.
        if (!IsOwnElement(dg, element)) continue;
        lengths[element] = PublishGetPartSize(m_game, element);
        if (lengths[element] < 0)
        {
            if (m_mwinp) m_mwinp->PopupMessage("Internal Error 01.");
            return nullptr;
        }
        total += lengths[element];
    }
    // The sum is kept in 64 bits so that several large files cannot wrap it, and the limit makes
    // the later casts to int and EngUInt32 exact.
    char* raw = total < 0x7FFFFFF0LL ? (char*)EngMalloc((EngUInt32)total, ENG_FN, 1) : nullptr;
    if (!raw)
    {
        if (m_mwinp) m_mwinp->PopupMessage("Internal Error - no memory.");
        return nullptr;
    }
    EngSafeStrcpy(raw + PUBLISH_PUBLISHER_AT, options->DeckGenOptions.PublishTexts[0], DECK_GEN_PUBLISH_TEXT_SIZE);
    MWinButton* country = GetButton(PUBLISH_COUNTRY);
    // Byte 271, the country's last, stays zero.
    EngSafeStrcpy(raw + PUBLISH_COUNTRY_AT, CountryGetCountryNameFromNum(country ? country->ListGetPos() : 0),
                  PUBLISH_COUNTRY_SIZE);
    EngSafeStrcpy(raw + PUBLISH_DECK_NAME_AT, DecksGetCurrentDeckName(m_game), PUBLISH_DECK_NAME_SIZE);
    raw[PUBLISH_FLAGS_AT] = 1;
    raw[PUBLISH_FLAGS_AT + 1] = 1;
    raw[PUBLISH_FLAGS_AT + 2] = 1;
    DecksDgSettingsToBytes(&dg, (EngUInt8*)raw + PUBLISH_DG_AT);
    DecksMcgSettingsToBytes(cards->DecksGetMcgSettings(), (EngUInt8*)raw + PUBLISH_MCG_AT);
    int at = PUBLISH_HEADER_SIZE;
    for (int part = 0; part < PUBLISH_NUM_PARTS; part++)
    {
        PutInt32(raw + at, lengths[part]);
        at += 4;
        // An empty part consists of its length field alone, so the reader can still find each part
        // by its place in the sequence.
        if (lengths[part] <= 0) continue;
        if (PublishAddPartToData(m_game, part, raw, at, (int)total) != 1)
        {
            if (m_mwinp) m_mwinp->PopupMessage("Internal Error 02.");
            EngFree(raw, 0, ENG_FN);
            return nullptr;
        }
        at += lengths[part];
    }
    // Both passes have to agree to the byte. A difference means the lengths and contents no longer
    // match, so the packet is dropped.
    if (at != total)
    {
        if (m_mwinp) m_mwinp->PopupMessage("Internal Error 03.");
        EngFree(raw, 0, ENG_FN);
        return nullptr;
    }
    *size = (EngUInt32)total;
    return raw;
}

// Carries out the whole send and returns 1 only when the closing request was accepted. The raw
// packet is freed as soon as it is deflated, and the deflated one stays until all requests are
// over.
char PublishCC::SendTheDeck()
{
    EngUInt32 raw_size = 0;
    char* raw = MakeRawPacket(&raw_size);
    if (!raw) return 0;

    // Pictures are compressed already and do not shrink: the buffer takes
    // deflate's worst case, not the raw size.
    FreeCompressed();
    const uLong capacity = compressBound(raw_size);
    g_transfer.compressed = capacity < 0x7FFFFFF0uL ? (char*)EngMalloc((EngUInt32)capacity, ENG_FN, 0) : nullptr;
    if (!g_transfer.compressed)
    {
        if (m_mwinp) m_mwinp->PopupMessage("Internal Error - no memory (2).");
        EngFree(raw, 0, ENG_FN);
        return 0;
    }
    // Goes in as the room available and comes out as the bytes produced, which is the count the
    // service has to acknowledge.
    g_transfer.compressed_length = (EngUInt32)capacity;
    if (!EngZlibDeflateData(raw, raw_size, g_transfer.compressed, &g_transfer.compressed_length, 9) ||
        g_transfer.compressed_length == 0 || g_transfer.compressed_length > capacity)
    {
        if (m_mwinp) m_mwinp->PopupMessage("Internal Error - compression failed.");
        FreeCompressed();
        EngFree(raw, 0, ENG_FN);
        return 0;
    }
    EngFree(raw, 0, ENG_FN);

    PublishFreeReply();
    g_transfer.read_position = 0;
    DiscardHandle();
    if (!MakeHandle(this)) return 0;

    // 1 sent, 0 failed with its message shown, -1 an internal failure.
    int outcome = 0;
    if (CheckIfOkToUploadData())
    {
        // UploadData's codes differ from those of outcome: its 0 means that nothing was sent and
        // no message shown, so it becomes -1 and gets the general popup below. Its -1 has already
        // shown a message, so outcome stays 0.
        const char uploaded = UploadData();
        if (uploaded == 0)
            outcome = -1;
        else if (uploaded == 1)
        {
            // The upload left its POST settings and its own write callback on the handle, so the
            // closing request starts with a new one and an empty reply.
            DiscardHandle();
            PublishFreeReply();
            if (MakeHandle(this)) outcome = SendEmail() ? 1 : 0;
        }
    }
    // Refusals, failures and success all come through here, so nothing of this send is left for
    // the next.
    DiscardHandle();
    PublishFreeReply();
    FreeCompressed();
    g_transfer.read_position = 0;
    g_transfer.acknowledged = 0;
    if (MWinButton* status = GetButton(PUBLISH_STATUS)) status->Hide();

    if (outcome == 1)
    {
        if (m_mwinp) m_mwinp->PopupMessageCB(nullptr, Text("Publish_DeckSentOk"), PublishSentOkCB, this);
        return 1;
    }
    if (outcome < 0 && m_mwinp) m_mwinp->PopupMessage(Text("Publish_InternalError"));
    return 0;
}

// Runs the request set up on the handle and leaves the reply in g_transfer. The callers ignore the
// result and go by the reply, so a failed request has to end with none.
bool PublishCC::Perform()
{
    CURL* curl = (CURL*)g_transfer.handle;
    if (!curl) return false;
    // Makes the write callback treat the next block as the start of a new reply.
    g_transfer.reply_started = 0;
    g_transfer.reply_too_long = 0;
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK) return true;
    // A reply cut off at the cap is judged as the over-long reply it is;
    // anything else cut short is no reply at all.
    if (result == CURLE_WRITE_ERROR && g_transfer.reply_too_long) return true;
    DebugError(ENG_FN, "Request failed: %s", curl_easy_strerror(result));
    PublishFreeReply();
    return false;
}

// Asks the service before the large upload whether it will take this deck. Returns 1 to go ahead,
// and 0 to stop.
char PublishCC::CheckIfOkToUploadData()
{
    char* query = (char*)EngMalloc(PUBLISH_QUERY_SIZE, ENG_FN, 0);
    if (!query) return 0;
    const char* address = OnlineSettingsGetScriptAddress(PUBLISH_CHECK_SCRIPT);
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    if (!address || !info ||
        !PublishMakeQuery(query, PUBLISH_QUERY_SIZE, address, info->Name, (EngUInt32)info->RandomNumber, true))
    {
        // No web site: nothing is sent.
        EngFree(query, 0, ENG_FN);
        ErrorPopup(Text("Misc_CouldNotConnectToBrindlewood"));
        return 0;
    }
    CURL* curl = (CURL*)g_transfer.handle;
    curl_easy_setopt(curl, CURLOPT_URL, query);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    ShowStatus(Text("Misc_ConnectingToBrindlewood"));
    Perform();
    EngFree(query, 0, ENG_FN);
    return JudgeCheckReply();
}

// Reads the answer by position: the code is the second character and its details start at the
// fourth. Details that cannot be parsed leave the switch and end in the unknown-error message.
char PublishCC::JudgeCheckReply()
{
    const char* reply = g_transfer.reply;
    char* message = g_transfer.message;
    // An over-long first block is refused before anything is stored, so a null reply alone does
    // not prove that no answer came.
    if (!reply && !g_transfer.reply_too_long)
    {
        ErrorPopup(Text("Misc_CouldNotConnectToBrindlewood"));
        return 0;
    }
    if (g_transfer.reply_too_long || g_transfer.reply_length >= PUBLISH_REPLY_LIMIT)
    {
        ErrorPopup(Text("Publish_CouldNotGetInfo"));
        return 0;
    }
    const char code = g_transfer.reply_length >= 2 ? reply[1] : 0;
    const char* rest = g_transfer.reply_length >= 3 ? reply + 3 : "";
    if (g_transfer.reply_length < 3) rest = "";
    switch (code)
    {
    case 'Y':
        return 1;
    case 'N':
        if (m_mwinp) m_mwinp->PopupMessageTitled(Text("Publish_ErrorSendingDeck"), rest);
        return 0;
    case 'V':
    {
        // The first number is the version the service says it was sent, the second the one it
        // supports. They are compared in this order, so the final else is reached only when the
        // service supports a higher version than this program's.
        unsigned received = 0, supported = 0;
        if (sscanf(rest, "%u %u", &received, &supported) != 2) break;
        if (received != PUBLISH_VERSION)
        {
            DebugError(ENG_FN, "Game version [%d] not same as reported game version [%d]", PUBLISH_VERSION,
                       (int)received);
            snprintf(message, PUBLISH_MESSAGE_SIZE, "Problem sending [GV%d != CGV%d]", PUBLISH_VERSION, (int)received);
        }
        else if (supported == PUBLISH_VERSION)
        {
            DebugError(ENG_FN, "Versions the same but version problem reported");
            snprintf(message, PUBLISH_MESSAGE_SIZE, "Problem sending [V SAME %d]", (int)supported);
        }
        else if (supported < PUBLISH_VERSION)
        {
            DebugError(ENG_FN, "Game version [%d] is greater than CGI version [%d]", PUBLISH_VERSION, (int)supported);
            snprintf(message, PUBLISH_MESSAGE_SIZE, "Problem sending [V%d > V%d]", PUBLISH_VERSION, (int)supported);
        }
        else
        {
            // The service knows a newer program: the start-up window offers it next time.
            if (g_hooks.show_startup_window_next_start) g_hooks.show_startup_window_next_start();
            if (m_mwinp) m_mwinp->PopupMessageTitled(Text("Publish_OldVersion"), Text("Publish_OldVersionMessage"));
            return 0;
        }
        ErrorPopup(message);
        return 0;
    }
    case 'X':
    {
        int number = 0;
        if (sscanf(rest, "%d", &number) != 1) break;
        DebugError(ENG_FN, "Cgi Result error: %02d", number);
        // Adding 10000 keeps service errors apart from the page's own "[99]": error 7 is logged as
        // 07 and shown as 10007.
        snprintf(message, PUBLISH_MESSAGE_SIZE, "Problem sending [%d]", number + 10000);
        ErrorPopup(message);
        return 0;
    }
    default:
        break;
    }
    DebugError(ENG_FN, "Cgi unknown error [%s]", reply);
    ErrorPopup("Problem sending [99]");
    return 0;
}

// Takes the place of the reply collector during the upload and reads an answer such as "Y 48213"
// as the number of bytes received. Here the code is the first character, not the second as in the
// other replies.
size_t PublishCC::UploadWriteDataCB(char* data, size_t size, size_t count, void*)
{
    // Reset first, so a block that does not read as a count leaves 0, which JudgeUploadReply
    // reports as no data sent.
    g_transfer.acknowledged = 0;
    const size_t block = size * count;
    if (!data || !block || !data[0])
    {
        DebugError(ENG_FN, "No buffer.");
        // The full size is returned even for a bad answer, because a smaller one would make curl
        // break off; the verdict is left to JudgeUploadReply.
        return block;
    }
    // The reply is text within the block: never read past it.
    char text[64];
    const size_t length = block < sizeof(text) - 1 ? block : sizeof(text) - 1;
    memcpy(text, data, length);
    text[length] = 0;
    unsigned long received = 0;
    if (text[0] == 'Y' && text[1] == ' ' && sscanf(text + 2, "%lu", &received) == 1)
        g_transfer.acknowledged = received > 0xFFFFFFFFul ? 0xFFFFFFFFu : (EngUInt32)received;
    else
        DebugError(ENG_FN, "Problem: [%s].", text);
    return block;
}

// Posts the deflated packet. Returns 1 when the service confirms the full length, -1 after a
// failure whose message was shown, and 0 when the request could not be set up.
char PublishCC::UploadData()
{
    CURL* curl = (CURL*)g_transfer.handle;
    if (!g_transfer.compressed || !g_transfer.compressed_length || !curl) return 0;
    g_transfer.read_position = 0;
    g_transfer.acknowledged = 0;
    const char* address = OnlineSettingsGetScriptAddress(PUBLISH_UPLOAD_SCRIPT);
    if (!address) return 0;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml");
    if (!headers) return 0;
    curl_easy_setopt(curl, CURLOPT_URL, address);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer to this data, so the packet must stay allocated until the
    // request is over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, g_transfer.compressed);
    // Deflated data can contain zero bytes, and without an explicit size curl would measure it as
    // text and stop at the first one.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, (long)g_transfer.compressed_length);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, PublishCC::UploadWriteDataCB);
    // curl calls the progress callback only while this option is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, PublishCurlProgressCB);
    ShowStatus(Text("Publish_SettingUpTransfer"));
    const CURLcode result = curl_easy_perform(curl);
    // The handle holds a pointer to the list, so it is detached before the list is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    if (result != CURLE_OK)
    {
        // A reply that came over a broken transfer proves nothing.
        DebugError(ENG_FN, "Upload failed: %s", curl_easy_strerror(result));
        ErrorPopup(Text("Misc_CouldNotConnectToBrindlewood"));
        return -1;
    }
    return JudgeUploadReply();
}

// Both numbers count deflated bytes, not the raw packet. With 48213 sent, only 48213 passes and
// 40000 counts as incomplete; zero is tested first to give its own message.
char PublishCC::JudgeUploadReply()
{
    if (g_transfer.acknowledged == 0)
    {
        ErrorPopup(Text("Publish_NoDataSent"));
        return -1;
    }
    if (g_transfer.acknowledged != g_transfer.compressed_length)
    {
        ErrorPopup(Text("Publish_NotAllDataSent"));
        return -1;
    }
    return 1;
}

// Repeats the check's query without "&check=1" to close the transfer. If the query cannot be
// built, no request is made, and the reply emptied by SendTheDeck makes JudgeFinalReply report the
// failure.
char PublishCC::SendEmail()
{
    char* query = (char*)EngMalloc(PUBLISH_QUERY_SIZE, ENG_FN, 0);
    if (!query) return 0;
    const char* address = OnlineSettingsGetScriptAddress(PUBLISH_CHECK_SCRIPT);
    _UserInfo* info = m_game ? m_game->GetUserInfo(1) : nullptr;
    CURL* curl = (CURL*)g_transfer.handle;
    const bool made =
        address && info && curl &&
        PublishMakeQuery(query, PUBLISH_QUERY_SIZE, address, info->Name, (EngUInt32)info->RandomNumber, false);
    if (made)
    {
        curl_easy_setopt(curl, CURLOPT_URL, query);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    // Can be freed before Perform because libcurl makes its own copy of the URL, unlike the posted
    // data in UploadData.
    EngFree(query, 0, ENG_FN);
    if (made)
    {
        ShowStatus(Text("Publish_FinalisingTransfer"));
        Perform();
    }
    return JudgeFinalReply();
}

// Uses the same layout as the check's reply: code in the second character, details from the
// fourth. Only 'Y' returns 1, and each other outcome shows its own message.
char PublishCC::JudgeFinalReply()
{
    const char* reply = g_transfer.reply;
    if (!reply && !g_transfer.reply_too_long)
    {
        ErrorPopup("Could not complete transfer.");
        return 0;
    }
    if (g_transfer.reply_too_long || g_transfer.reply_length >= PUBLISH_REPLY_LIMIT)
    {
        ErrorPopup("Error completing transfer.");
        return 0;
    }
    const char code = g_transfer.reply_length >= 2 ? reply[1] : 0;
    if (code == 'Y') return 1;
    if (code == 'X')
    {
        DebugError(ENG_FN, "Cgi Result error: %s", reply);
        // The details are cut to fit the message buffer, and a reply shorter than three characters
        // gives empty brackets.
        snprintf(g_transfer.message, PUBLISH_MESSAGE_SIZE, "Problem completing transfer [%s]",
                 g_transfer.reply_length >= 3 ? reply + 3 : "");
        ErrorPopup(g_transfer.message);
        return 0;
    }
    DebugError(ENG_FN, "Cgi unknown error [%s]", reply);
    ErrorPopup("Unknown problem completing transfer");
    return 0;
}
