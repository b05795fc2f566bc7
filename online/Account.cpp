/*
 * Talks to the account scripts of the game's server over blocking HTTP and turns their short
 * replies into results, log lines and popups. Requests to the login script are query strings built
 * from coded members and sent through AskAccountScript, while details, e-mail changes and quitter
 * reports are encrypted first; both ways end in Ask, which returns an Exchange. Callers compare
 * its reply with fixed texts such as "Y" or "X NODB" and treat an unknown reply as a failure.
 * Ratings and games come back as tables, whose cells are checked before they reach the account's
 * rating entry.
 */
#include "Account.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AccountAvatar.h"
#include "CurlInterface.h"
#include "DataQuery.h"
#include "EngDebug.h"
#include "EngJson.h"
#include "EngLanguages.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngRandom.h"
#include "EngZlib.h"
#include "MWin.h"
#include "MpSystem.h"
#include "OnlineSettings.h"
#include "UserClass.h"
// Last: it defines a macro that the JSON headers also use as a name.
#include <tomcrypt.h>

// Fills a fresh zeroed record and hands it to AccountStoreGlobals, so a call replaces the settings
// as a whole. A program_record_wanted of 0 makes AddGameToNetUsersDbIfNeeded report success
// without asking the server.
void Account_SetupGlobals(int program_record_wanted, int ratings_available, int casual_games, int net_games_stored,
                          EngInt16 rated_game_types)
{
    _AccountGlobals globals{};
    globals.ProgramRecordWanted = program_record_wanted;
    globals.RatingsAvailable = ratings_available;
    globals.CasualGames = casual_games;
    globals.NetGamesStored = net_games_stored;
    globals.RatedGameTypes = rated_game_types;
    AccountStoreGlobals(&globals);
    MpSystemSetCasualGamesAvailable(casual_games != 0);
}

// Accepts ASCII letters and digits, plus blanks that are neither the first nor the last character.
// "Ann 2" passes, " Ann" and "Ann " do not, and two blanks in a row inside the text pass. Null and
// empty text are refused, as is any byte of an accented letter.
bool Account_IsTextAllowed(const char* text)
{
    if (!text || !text[0]) return false;
    for (const char* at = text; *at; ++at)
    {
        const char c = *at;
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (letter_or_digit) continue;
        if (c == ' ' && at != text && at[1] != 0) continue;
        return false;
    }
    return true;
}

bool Account_IsEmailValid(const char* text)
{
    return EngMiscIsEmailAddressValid(text, 100);
}

// ---------------------------------------------------------------- requests

namespace
{
const int k_timeout_seconds = 15;
const char* const k_login_script = "/cgi-bin/network/AccountsLogin.cgi";
const char* const k_details_script = "/cgi-bin/network/UpdateDetailsIG.cgi";
const char* const k_email_script = "/cgi-bin/network/ChangeEmail.cgi";
const char* const k_report_script = "/cgi-bin/network/UpdateStatsIG.cgi";
const char* const k_ratings_script = "/cgi-bin/network/GetRatings.cgi";
const char* const k_games_script = "/cgi-bin/network/GetGames.cgi";
// What a player sees while the service has paused sign-ins to her account
// after many wrong passwords ("X PWTM"): not her password's fault.
const char* const k_paused_text = "Too many sign-in attempts for this account. Please try again in a few minutes.";

// What a player sees when the service refuses to mail an address because its
// mailbox was mailed a short while ago ("X MBTM" and the seconds until it
// takes mail again): whichever account or request it was for.
std::string MailboxMailedText(const std::string& reply)
{
    // The trailing blank is part of the prefix, so a bare "X MBTM" does not match and gets the
    // fallback wording.
    const char* const prefix = "X MBTM ";
    // Stays in use when the reply carries no readable number of seconds.
    std::string when = "a day";
    // For a reply shorter than the prefix this subtraction wraps to a huge value. That does no
    // harm because the prefix comparison comes first in the condition below and fails for such a
    // reply. Keep that order. The limit of six digits keeps the number well inside a long.
    const size_t digits = reply.size() - strlen(prefix);
    if (reply.compare(0, strlen(prefix), prefix) == 0 && digits > 0 && digits <= 6 &&
        reply.find_first_not_of("0123456789", strlen(prefix)) == std::string::npos)
    {
        const long seconds = strtol(reply.c_str() + strlen(prefix), nullptr, 10);
        // Both divisions round up, so the player is not told to come back too early. 600 seconds
        // give 10 minutes; 3541 seconds give 60 minutes and 1 hour, shown as "an hour"; 5400
        // seconds give 90 minutes and 2 hours, shown as "about 2 hours".
        const long minutes = (seconds + 59) / 60, hours = (seconds + 3599) / 3600;
        when = minutes <= 1   ? "a minute"
               : minutes < 60 ? std::to_string(minutes) + " minutes"
               : hours == 1   ? "an hour"
                              : "about " + std::to_string(hours) + " hours";
    }
    std::string text = EngLanguagesGetStringOrDefault(
        "Account_MailboxMailedLately",
        "That e-mail address was sent a mail a short while ago. Please check its mail, or try again in %s.");
    // The time is put in by search and replace instead of a printf call, so a translated text that
    // lacks "%s" is simply shown without the time.
    const size_t slot = text.find("%s");
    if (slot != std::string::npos) text.replace(slot, 2, when);
    return text;
}
// The account script answers a text of at most 1024 bytes, the details,
// e-mail and report scripts at most 16 bytes; the transfer's cap counts the
// terminating zero.
const EngUInt32 k_text_reply_cap = 1024 + 1;
const EngUInt32 k_byte_reply_cap = 16 + 1;
const EngUInt32 k_table_reply_cap = 65536;
// Queries are made in a buffer of this size. One that does not fit is
// refused whole: cut short it would carry part of a hash or an address.
const size_t k_query_buffer = 512;

// One exchange with a script.
struct Exchange
{
    // An Exchange starts as REFUSED, and Ask changes that once it has looked for the script's
    // address or finished the transfer. An early return therefore needs no state of its own.
    // ANSWERED says that the transfer worked, not that the server agreed, and its reply may be
    // empty.
    enum State
    {
        REFUSED,  // nothing was sent (the reason is logged)
        FAILED,   // the request failed
        ANSWERED, // reply holds the answer
    } state = REFUSED;
    std::string reply;
    // Compares the whole reply, so "Y" does not match "Y 1" or a reply with a line end behind it.
    // Use StartsWith where the server adds data after the code.
    bool Is(const char* text) const { return state == ANSWERED && reply == text; }
    bool StartsWith(const char* text) const { return state == ANSWERED && reply.compare(0, strlen(text), text) == 0; }
};

// Base64 of a text as a string that frees itself. Null is coded like an empty text, and when the
// coding fails the result is empty too, so the member is then sent without a value.
std::string Coded(const char* text)
{
    char* coded = EngZlibGetBase64StringForString(text ? text : "");
    std::string out = coded ? coded : "";
    if (coded) EngFree(coded, 0, ENG_FN);
    return out;
}

// A value sent as it stands, percent-encoded: a country code such as "??"
// or a program name would otherwise end the query or start a new member.
std::string UrlValue(const char* text)
{
    char* coded = EngMiscUrlEncodeString(text ? text : "");
    std::string out = coded ? coded : "";
    if (coded) EngFree(coded, 0, ENG_FN);
    return out;
}

// "&ph=" and the account's credential, as the sign-in sends the password
// hash; nothing without one, and the server then refuses the request.
std::string CredentialMember(const char* credential)
{
    return credential && credential[0] ? "&ph=" + UrlValue(credential) : "";
}

// "em=" and the coded address for a name holding "@", else "un=".
std::string NameMember(const char* name)
{
    return std::string(strchr(name, '@') ? "em=" : "un=") + Coded(name);
}

// The one place where requests leave for the scripts. With a body it makes a POST, without one a
// GET carrying the query; cap limits the reply, and text is passed on to the transfer. It returns
// after the transfer has ended or failed, so the calling thread waits for it.
Exchange Ask(const char* caller, const char* tag, const char* script, const char* query, const char* body,
             EngUInt32 body_length, EngUInt32 cap, char text)
{
    Exchange exchange;
    // The limit counts the terminating zero: a query of 511 characters goes out and one of 512 is
    // refused. A POST passes a null query and is not measured here.
    if (query && strlen(query) >= k_query_buffer)
    {
        DebugError(caller, "Query too long.");
        return exchange;
    }
    // Having no address for the script counts as a failed connection, so the player gets the same
    // text as for a server that cannot be reached.
    const char* site_address = OnlineSettingsGetScriptAddress(script);
    if (!site_address)
    {
        exchange.state = Exchange::FAILED;
        return exchange;
    }
    const std::string address = site_address;
    // The nothrow form gives null when memory runs out, which is then logged instead of raising an
    // exception. The unique_ptr ends the transfer object on each return below, after the reply has
    // been copied out of it.
    std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface(tag, 0));
    if (!curl)
    {
        DebugErrorCode(caller, ENG_RESULT_OMEM);
        return exchange;
    }
    const bool ok = body ? curl->DownloadFromUrlWithPost(address.c_str(), query, cap, body, body_length, text,
                                                         k_timeout_seconds, nullptr)
                         : curl->DownloadFromUrl(address.c_str(), query, cap, text, k_timeout_seconds, nullptr);
    if (!ok)
    {
        exchange.state = Exchange::FAILED;
        return exchange;
    }
    exchange.state = Exchange::ANSWERED;
    // The length comes from the transfer and not from a search for a zero byte, so a zero sent by
    // the server becomes part of the reply and makes an exact comparison fail. Without data the
    // reply stays empty and the state is still ANSWERED.
    if (curl->GetDownloadedData()) exchange.reply.assign(curl->GetDownloadedData(), curl->GetDownloadedDataSize());
    return exchange;
}

Exchange AskAccountScript(const char* caller, const char* tag, const std::string& query)
{
    return Ask(caller, tag, k_login_script, query.c_str(), nullptr, 0, k_text_reply_cap, 1);
}

// Popups only when there is a UI that is on and shows no other popup.
char PopupsPossible(const char* caller, MWin* mwin, char show)
{
    // The result also guards the window pointer: callers use mwin only after finding it non-zero.
    // They ask once near the start and keep the answer, since a message of their own put up later,
    // such as "Contacting server...", would count as a popup that is already on.
    if (!show) return 0;
    if (!mwin || !mwin->IsOn() || mwin->IsPopupOn())
    {
        DebugNoteWithCaller(caller, "Cannot show popups");
        return 0;
    }
    return 1;
}

void ShowNow(MWin* mwin, char show, const char* text)
{
    if (show) mwin->PopupShowNow(nullptr, text);
}

// Logs the text and, when popups are on, shows it as an error.
void Fail(const char* caller, MWin* mwin, char show, const char* text)
{
    // The text goes in as an argument and not as the format, so a percent sign in a translated
    // message cannot be read as a conversion.
    DebugError(caller, "%s", text);
    if (show) mwin->PopupError(text);
}

// The text of a failure that is not a refusal of the server's.
const char* NoAnswerText(const Exchange& exchange)
{
    // Callers come here after ruling out the replies they can use, so the last text stands for a
    // request that was answered with nothing, or with too little to read.
    if (exchange.state == Exchange::REFUSED) return "Query too long.";
    if (exchange.state == Exchange::FAILED) return "Problem connecting to server.";
    return "No data received from server.";
}

// An unsigned decimal cell of at most max; nothing else, no sign, no blank.
bool ReadUnsigned(const char* cell, unsigned long long max, unsigned long long* value)
{
    // Twenty characters are enough for the largest 64-bit number. The value is compared with max
    // after each digit, so with the limits used in this code, at most 32 bits wide, the sum cannot
    // overflow. With a max of 65535 the cell "70000" fails at its last digit. The output is
    // written only when the whole cell has been read.
    if (!cell || !cell[0] || strlen(cell) > 20) return false;
    unsigned long long total = 0;
    for (const char* at = cell; *at; ++at)
    {
        if (*at < '0' || *at > '9') return false;
        total = total * 10 + (unsigned long long)(*at - '0');
        if (total > max) return false;
    }
    *value = total;
    return true;
}

// A score: 16 bits, written with an optional minus sign.
bool ReadScore(const char* cell, EngInt16* score)
{
    // Accepts -32768 to 65535. Numbers above 32767 are taken as the unsigned writing of a negative
    // score, so "65436" becomes -100 through the cast. A lone "-" fails because ReadUnsigned
    // refuses an empty cell, and "--5" fails because it takes no sign.
    if (!cell) return false;
    const bool negative = cell[0] == '-';
    unsigned long long value = 0;
    if (!ReadUnsigned(cell + (negative ? 1 : 0), negative ? 32768 : 65535, &value)) return false;
    *score = (EngInt16)(negative ? -(long long)value : (long long)value);
    return true;
}

// Returns null for a missing table and for a row or column outside it, so callers need not check
// the table's size first. The pointer leads into the table and must not be used after
// DataFreeQueryResult.
const char* Cell(const _DataQueryResult* table, int row, EngUInt32 column)
{
    if (!table || !table->table || row < 0 || row >= table->num_rows || column >= table->num_cols) return nullptr;
    return table->table[row][column];
}

bool Filled(const char* cell)
{
    return cell && cell[0];
}

// The four members of a ratings or games query, in their order.
bool MakeTableQuery(json::Object* object, const char* program, const char* room_name, EngInt8 game_type,
                    const char* user_name)
{
    // The additions stop at the first that fails, and the caller must then give up the object,
    // which holds just part of the members.
    return EngJsonAddStringToObject(object, "program", program) &&
           EngJsonAddStringToObject(object, "room_name", room_name) &&
           EngJsonAddInt32ToObject(object, "game_type", game_type) &&
           EngJsonAddStringToObject(object, "user_name", user_name);
}

// POSTs a JSON object, with the zero byte ending its text, in an envelope
// under the key; zero_in_body also sends a zero byte behind the envelope.
Exchange PostEnvelope(const char* caller, const char* tag, const char* script, const json::Object& object,
                      OnlineKey key, bool zero_in_body)
{
    // Stays REFUSED if the JSON text, the key or the envelope cannot be had, so nothing is sent in
    // those cases. The JSON text and the envelope belong to this function and are freed on each
    // path. Since the envelope travels as the body, the length limit on queries does not apply to
    // it.
    Exchange exchange;
    const char* key_text = OnlineSettingsGetKey(key);
    char* text = EngJsonWriteObjectToString(&object);
    if (!text || !key_text)
    {
        if (text) EngFree(text, 0, caller);
        DebugErrorCode(caller, ENG_RESULT_IERR);
        return exchange;
    }
    char* envelope =
        EngZlibEncryptCompressAndEncodeToBase64Data(key_text, text, (EngUInt32)strlen(text) + 1, 0, 0, nullptr);
    EngFree(text, 0, caller);
    if (!envelope)
    {
        DebugErrorCode(caller, ENG_RESULT_IERR);
        return exchange;
    }
    // The added byte is the envelope's own terminating zero, so no further buffer is needed. The
    // e-mail script is sent that zero and the report script is not; the flag has to match what
    // each one is given today.
    const EngUInt32 length = (EngUInt32)strlen(envelope) + (zero_in_body ? 1 : 0);
    exchange = Ask(caller, tag, script, nullptr, envelope, length, k_byte_reply_cap, 0);
    EngFree(envelope, 0, caller);
    return exchange;
}
} // namespace

// Returns a new string that the caller must release with EngFree, or null for a missing password
// or a failing digest. Two results for one password differ, so hashes cannot be compared as text.
char* Account_GetPasswordHashFromPassword(const char* password)
{
    if (!password || !password[0])
    {
        DebugError(ENG_FN, "No password.");
        return nullptr;
    }
    // Two letters, the 32 bytes of the SHA-256 digest, and two letters again. That makes 36 bytes,
    // a multiple of three, so the base64 text is 48 characters long and has no "=" padding.
    unsigned char block[36];
    hash_state state;
    if (sha256_init(&state) != CRYPT_OK ||
        sha256_process(&state, (const unsigned char*)password, (unsigned long)strlen(password)) != CRYPT_OK ||
        sha256_done(&state, block + 2) != CRYPT_OK)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return nullptr;
    }
    // The letters around the digest make every hash of one password differ;
    // the server compares the digests alone.
    for (int at : {0, 34, 1, 35})
    {
        // One draw picks the case and another the letter: an odd first draw and a second of 27
        // give 27 % 26 = 1, the letter "B".
        const bool upper = (EngRandomNext() & 1) != 0;
        const int letter = (int)(EngRandomNext() % 26);
        block[at] = (unsigned char)((upper ? 'A' : 'a') + letter);
    }
    char* hash = EngZlibEncodeDataToBase64(block, sizeof(block));
    memset(block, 0, sizeof(block));
    return hash;
}

// Three results: 1 for "Y", 0 for "N" and -1 when the question could not be settled. Callers must
// compare with 1, because -1 is also true in a plain condition.
static EngInt8 AskAvailability(const char* caller, const std::string& query)
{
    const Exchange exchange = AskAccountScript(caller, "Accounts", query);
    if (exchange.Is("Y")) return 1;
    if (exchange.Is("N")) return 0;
    if (exchange.Is("X NODB"))
        DebugError(caller, "Could not connect to server.");
    else if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
        DebugError(caller, "Unknown data returned from the server.");
    else
        DebugError(caller, "%s", NoAnswerText(exchange));
    return -1;
}

EngInt8 Account_IsUserNameAvaliable(const char* name)
{
    if (!name || !name[0])
    {
        DebugError(ENG_FN, "The name was not valid.");
        return -1;
    }
    return AskAvailability(ENG_FN, "ac=0&un=" + Coded(name));
}

EngInt8 Account_IsEmailAvaliable(const char* email)
{
    if (!email || !email[0])
    {
        DebugError(ENG_FN, "No email.");
        return -1;
    }
    // A malformed address is turned down here without a request, with the same -1 as a failed one.
    if (!Account_IsEmailValid(email))
    {
        DebugError(ENG_FN, "Invalid email.");
        return -1;
    }
    return AskAvailability(ENG_FN, "ac=0&em=" + Coded(email));
}

// Registers either an account with its own password or one tied to a social identifier, and
// returns true once the server has answered "Y". Bad arguments, an unusable password and an
// invalid name are caught before anything is sent. The result does not depend on whether the
// picture could be updated afterwards.
bool Account_RegisterNewUser(int type, const char* user_name, const char* password, const char* social_id,
                             const char* picture_source, const char* email, const char* country, char* email_taken,
                             MWin* mwin, char show_popups)
{
    const bool has_password = password && password[0];
    const bool has_social_id = social_id && social_id[0];
    if (type < ACCOUNT_TYPE_OWN || type > ACCOUNT_TYPE_GOOGLE)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    // The type decides which proof must be given, and giving both is an error too: an own account
    // needs a password and no social identifier, the other types need a social identifier and no
    // password. Null and empty count as not given.
    if (type == ACCOUNT_TYPE_OWN ? (!has_password || has_social_id) : (has_password || !has_social_id))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    char show = PopupsPossible(ENG_FN, mwin, show_popups);
    // The country is required just as the name and the address are; its value is percent-encoded
    // further down because it is sent as it stands.
    if (!user_name || !user_name[0] || !email || !email[0] || !country || !country[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        if (show) mwin->PopupError("An internal error occurred.");
        return false;
    }
    std::string query;
    if (type == ACCOUNT_TYPE_OWN)
    {
        char* hash = Account_GetPasswordHashFromPassword(password);
        if (!hash)
        {
            DebugError(ENG_FN, "Error processing password.");
            if (show) mwin->PopupError("There was an error processing your password.");
            return false;
        }
        // The query takes its own copy of the hash, so the original can be freed at once. A social
        // account sends its identifier as "fb" for both sites.
        query = "ac=1&un=" + Coded(user_name) + "&ph=" + hash;
        EngFree(hash, 0, ENG_FN);
    }
    else
        query = "ac=1&un=" + Coded(user_name) + "&fb=" + Coded(social_id);
    query += "&em=" + Coded(email) + "&cc=" + UrlValue(country);
    if (!UserIsNameValid(user_name, ACCOUNT_USER_NAME_SIZE, nullptr))
    {
        DebugError(ENG_FN, "Invalid username.");
        if (show) mwin->PopupError("The username is invalid.");
        return false;
    }
    // Shown before the request because Ask does not return until the transfer is over.
    ShowNow(mwin, show, "Contacting server...");
    const Exchange exchange = AskAccountScript(ENG_FN, "AccRNU", query);
    std::fill(query.begin(), query.end(), '\0');
    if (exchange.Is("Y"))
    {
        // The picture is a courtesy: the account stands without it.
        if (type != ACCOUNT_TYPE_OWN)
            Account_UpdateAvatarIfNeeded(type, user_name, social_id,
                                         type == ACCOUNT_TYPE_GOOGLE ? picture_source : nullptr, mwin, show_popups);
        return true;
    }
    static const struct
    {
        const char* reply;
        const char* text;
    } k_refusals[] = {
        {"X email", "That e-mail address is already associated with an account."},
        {"X bad_email", "That e-mail address is not acceptable."},
        {"X uname", "That username is already associated with an account."},
        {"X bad_uname", "That user name is not acceptable."},
        {"X NODB", "Could not connect to server."},
        {"X PWBD", "The name or password entered was not correct."},
        {"X PWTM", k_paused_text},
        {"X UNUN", "The name or password entered was not correct."},
        {"X too_many", "Too many new accounts were made from your network. Please try again later."},
    };
    // Declared outside the branches because text may point into it, and it has to live until Fail
    // has shown the message.
    std::string mailbox_text;
    const char* text = nullptr;
    if (exchange.StartsWith("X MBTM"))
        text = (mailbox_text = MailboxMailedText(exchange.reply)).c_str();
    else if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
    {
        // This general text stands for replies that are not in the table; an exact match in the
        // loop replaces it.
        text = "Problem reading data from the server.";
        for (const auto& refusal : k_refusals)
            if (exchange.Is(refusal.reply)) text = refusal.text;
        // The flag is set but not cleared here, so the caller must zero it beforehand. It lets the
        // caller tell a taken address from the other refusals, which all return false.
        if (exchange.Is("X email") && email_taken) *email_taken = 1;
    }
    else
        text = NoAnswerText(exchange);
    Fail(ENG_FN, mwin, show, text);
    return false;
}

// Signs in with a user name or an e-mail address; NameMember decides by the "@". True means that
// the server accepted the pair, and status, which may be null, then holds a number from 0 to 9. On
// failure status is left as it was.
bool Account_CheckUserAndPassword(MWin* mwin, const char* name, const char* password, char* status, char show_popups)
{
    const char show = PopupsPossible(ENG_FN, mwin, show_popups);
    if (!name || !name[0] || !password || !password[0])
    {
        Fail(ENG_FN, mwin, show, "The name, email or password entered was not valid.");
        return false;
    }
    // Visible ASCII characters are the only ones taken, so a password with a blank (32) or an
    // accented letter is refused before it is hashed or sent.
    for (const char* at = password; *at; ++at)
        if ((unsigned char)*at < 33 || (unsigned char)*at > 126)
        {
            Fail(ENG_FN, mwin, show, "Invalid password entered.");
            return false;
        }
    char* hash = Account_GetPasswordHashFromPassword(password);
    if (!hash)
    {
        Fail(ENG_FN, mwin, show, "Invalid password entered.");
        return false;
    }
    std::string query = "ac=2&" + NameMember(name) + "&ph=" + hash;
    EngFree(hash, 0, ENG_FN);
    const Exchange exchange = AskAccountScript(ENG_FN, "AccCUP", query);
    std::fill(query.begin(), query.end(), '\0');
    const std::string& reply = exchange.reply;
    const char* text;
    if (exchange.StartsWith("Y "))
    {
        // "Y 2" has three characters and gives status 2 as a number, not as the character "2". "Y
        // 2 " with a blank behind the digit means that the account has to sign in through a social
        // site, so it counts as a failure with its own message. "Y 12" is reported as incorrect
        // data.
        const bool digit = reply.size() >= 3 && reply[2] >= '0' && reply[2] <= '9';
        if (digit && reply.size() == 3)
        {
            if (status) *status = (char)(reply[2] - '0');
            return true;
        }
        text = digit && reply.size() == 4 && reply[3] == ' '
                   ? "This account needs to connected using Google+ or Facebook."
                   : "Incorrect data returned from the server.";
    }
    else if (exchange.Is("X PWBD"))
        text = "The password entered was not correct.";
    else if (exchange.Is("X PWTM"))
        text = k_paused_text;
    else if (exchange.Is("X NODB"))
        text = "Could not connect to server.";
    else if (exchange.Is("X UNUN"))
        text = "The name or email entered is not associated with an account.";
    else if (exchange.state == Exchange::ANSWERED && !reply.empty())
        text = "Problem reading data from the server.";
    else
        text = NoAnswerText(exchange);
    Fail(ENG_FN, mwin, show, text);
    return false;
}

// Asks for the account's status by name or address, without any popup. Unlike the sign-in check it
// looks at the third character alone, so "Y 1" and a longer reply beginning with it both give 1.
// Status must not be null and is written on success only.
bool Account_GetStatusOnServerAndSendEmailIfNotVerified(const char* name, char* status, const char* credential)
{
    if (!name || !name[0] || !status)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const Exchange exchange =
        AskAccountScript(ENG_FN, "AccGS", "ac=6&" + NameMember(name) + CredentialMember(credential));
    if (exchange.StartsWith("Y ") && exchange.reply.size() >= 3 && exchange.reply[2] >= '0' && exchange.reply[2] <= '9')
    {
        *status = (char)(exchange.reply[2] - '0');
        return true;
    }
    if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
        DebugError(ENG_FN, "Unexpected data: [%s].", exchange.reply.c_str());
    else
        DebugError(ENG_FN, "%s", NoAnswerText(exchange));
    return false;
}

// Asks for the activation mail of this account, so the user name must already be filled in; Setup
// is not looked at. The credential member goes along when the account has one.
bool Account::ReSendActivationEmail(MWin* mwin, char show_popups)
{
    const char show = PopupsPossible(ENG_FN, mwin, show_popups);
    if (!m_details.UserName[0])
    {
        DebugError(ENG_FN, "No user name");
        if (show)
            mwin->PopupErrorTitled(EngLanguagesGetStringOrDefault("Common_Error", "Error"), "Internal Error (NUN).");
        return false;
    }
    const Exchange exchange = AskAccountScript(ENG_FN, "AccRSAE",
                                               "ac=3&un=" + Coded(m_details.UserName) +
                                                   CredentialMember(Account_GetAvatarCredential(&m_details)));
    if (exchange.Is("Y")) return true;
    const char* text;
    // Must outlive the branches below, as text may point into it when Fail is called.
    std::string mailbox_text;
    if (exchange.StartsWith("X MBTM"))
        text = (mailbox_text = MailboxMailedText(exchange.reply)).c_str();
    else if (exchange.Is("X bad_email"))
        // An address kept from before the service took only plain ones.
        text = "That e-mail address is not acceptable.";
    else if (exchange.Is("X MLTM"))
        // The service sends an account's activation mail only every few
        // minutes and a few times a day.
        text = EngLanguagesGetStringOrDefault(
            "Account_ActivationSentLately",
            "An activation email was sent a short while ago. Please check your mail, or try again later.");
    else if (exchange.Is("X NODB"))
        text = "Server could not connect to the database.";
    else if (exchange.Is("X UNUN"))
    {
        // The server's own code goes to the log, while the player sees just a short internal code.
        DebugError(ENG_FN, "%s", exchange.reply.c_str());
        text = "Internal Error (NU).";
    }
    else if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
    {
        DebugError(ENG_FN, "Read %lu bytes: [ %s ]", (unsigned long)exchange.reply.size(), exchange.reply.c_str());
        text = "Internal Error (BD).";
    }
    else if (exchange.state == Exchange::ANSWERED)
        text = "No data was received from the server.";
    else
        text = exchange.state == Exchange::REFUSED ? "Query too long." : "Could not connect to the server.";
    Fail(ENG_FN, mwin, show, text);
    return false;
}

// Reads an account's details from the JSON object behind "Y ". An output may be null when the
// caller does not want it, but the others must have room for the size listed for them below. On
// failure no output is touched.
bool Account_GetUserInfoFromServer(const char* name, char* user_name, char* email, char* country,
                                   char* avatar_extension, const char* credential)
{
    if (!name || !name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const Exchange exchange =
        AskAccountScript(ENG_FN, "AccGUI", "ac=5&" + NameMember(name) + CredentialMember(credential));
    // At least one character has to follow "Y ", since the JSON text is read from the third
    // character on.
    if (!exchange.StartsWith("Y ") || exchange.reply.size() < 3)
    {
        if (exchange.Is("X NODB") || exchange.Is("X UNUN"))
            DebugError(ENG_FN, "%s", exchange.reply.c_str());
        else if (exchange.state == Exchange::ANSWERED && exchange.reply.size() > 2)
            DebugError(ENG_FN, "Read %lu bytes: [ %s ]", (unsigned long)exchange.reply.size(), exchange.reply.c_str());
        else
            DebugError(ENG_FN, "%s", NoAnswerText(exchange));
        return false;
    }
    json::Object info;
    if (!EngJsonReadObjectFromString(&info, exchange.reply.c_str() + 2)) return false;
    // Pairs the member names with their outputs and sizes, so that the check and the copying below
    // work from the same list. A new detail needs just one more line here, but it then becomes
    // required in the reply.
    const struct
    {
        const char* member;
        char* out;
        int size;
    } outputs[] = {
        {"un", user_name, ACCOUNT_USER_NAME_SIZE},
        {"em", email, ACCOUNT_EMAIL_SIZE},
        {"cc", country, ACCOUNT_COUNTRY_CODE_SIZE},
        {"ave", avatar_extension, ACCOUNT_AVATAR_EXTENSION_SIZE},
    };
    // Every member must be there, wanted or not; nothing is written until all are.
    for (const auto& output : outputs)
    {
        auto found = info.find(output.member);
        if (found == info.end() || !found->is_string())
        {
            DebugError(ENG_FN, "json::Exception <%s>", output.member);
            return false;
        }
    }
    // The loop above has shown that these members exist and are strings, so get_ref cannot throw
    // here.
    for (const auto& output : outputs)
        if (output.out)
            EngSafeStrcpy(output.out, info[output.member].get_ref<const std::string&>().c_str(), output.size);
    return true;
}

// Refreshes the stored details and the avatar of the account by its user name. Setup is 1
// afterwards if all of it worked. On failure past the name check it is 0 and the old e-mail,
// country and avatar details are gone, so a caller must not expect to keep them.
bool Account::GetUserInfoFromServer()
{
    if (!m_details.UserName[0])
    {
        DebugError(ENG_FN, "No user name");
        return false;
    }
    // The old details are wiped before the request, so a failed one cannot leave them looking
    // current.
    m_details.Setup = 0;
    memset(m_details.Email, 0, sizeof(m_details.Email));
    memset(m_details.CountryCode, 0, sizeof(m_details.CountryCode));
    memset(m_details.AvatarExtension, 0, sizeof(m_details.AvatarExtension));
    m_details.AvatarBlendType = 0;
    // The name output is null on purpose: the stored user name is the key of the request and is
    // not overwritten by the reply.
    if (!Account_GetUserInfoFromServer(m_details.UserName, nullptr, m_details.Email, m_details.CountryCode,
                                       m_details.AvatarExtension, Account_GetAvatarCredential(&m_details)))
        return false;
    // An account without an avatar has an empty extension; it skips the download and still counts
    // as set up.
    if (m_details.AvatarExtension[0])
    {
        // Setup is raised before the avatar calls and taken back if the download fails, so a false
        // return leaves it at 0.
        m_details.Setup = 1;
        const char* file_name = GetAvatarFilename();
        // The file name is copied before GetAvatarPath is called, so it stays intact even if both
        // calls should use one buffer.
        const std::string name = file_name ? file_name : "";
        const char* path = GetAvatarPath();
        if (!path || !Account_DownloadAvatarToFile(name.c_str(), path))
        {
            // Clearing the extension makes the account look as if it had no avatar, instead of
            // naming a picture that was not fetched. The e-mail and country just read are kept.
            memset(m_details.AvatarExtension, 0, sizeof(m_details.AvatarExtension));
            DebugError(ENG_FN, "Problem downloading avatar.");
            m_details.Setup = 0;
            return false;
        }
    }
    m_details.Setup = 1;
    FillExtraUserInfo();
    return true;
}

// Renames an account on the server and leaves the local one alone; after true the caller has to
// store the new name itself. There is no flag for popups: passing a window asks for them.
bool Account_UpdateUserNameOnServer(MWin* mwin, const char* old_name, const char* new_name, const char* credential)
{
    if (!old_name || !old_name[0] || !new_name || !new_name[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    // The test for a null window comes first so that a call meant to be silent does not log that
    // popups are impossible.
    const char show = mwin ? PopupsPossible(ENG_FN, mwin, 1) : 0;
    ShowNow(mwin, show, "Contacting server...");
    const Exchange exchange = AskAccountScript(
        ENG_FN, "AccUUNS", "ac=8&un=" + Coded(old_name) + "&nun=" + Coded(new_name) + CredentialMember(credential));
    if (exchange.Is("Y")) return true;
    if (exchange.Is("X UNUN"))
    {
        DebugError(ENG_FN, "Username [%s] does not exist", old_name);
        if (show) mwin->PopupMessage("An error occurred.\n\nYou may need to disconnect and connect again.");
    }
    else if (exchange.Is("X NUNE"))
    {
        if (show)
            mwin->PopupMessage("That username is already taken.");
        else
            DebugNoteWithCaller(ENG_FN, "Username [%s] taken already", new_name);
    }
    else if (exchange.Is("X UNCB"))
    {
        if (show)
            mwin->PopupError("You have already changed your username.");
        else
            DebugNoteWithCaller(ENG_FN, "Username changed already");
    }
    else
    {
        // The log and the player get differently worded texts, chosen together so that the two
        // stay in step.
        const char* log;
        const char* text;
        if (exchange.Is("X NODB"))
            log = "Could not connect to server.", text = "Could not connect to the server.";
        else if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
            log = "Unknown data returned from the server.", text = "An error occurred at the server.";
        else if (exchange.state == Exchange::ANSWERED)
            log = "No data received from server.", text = "No data was returned from the server.";
        else if (exchange.state == Exchange::FAILED)
            log = "Problem connecting to server.", text = "There was a problem connecting to the server.";
        else
            log = text = "Query too long.";
        DebugError(ENG_FN, "%s", log);
        if (show) mwin->PopupError(text);
    }
    return false;
}

namespace
{
// A details update: the formatted text in a zero-filled buffer, all of it enveloped.
bool UpdateDetails(const char* caller, const char* tag, const char* format, const char* first, const char* second,
                   const char* credential)
{
    // The formats in use have 13 fixed characters, so 20 leaves room for the terminating zero and
    // six more. With "Anna" and "de" the buffer has 26 bytes: 19 of text and 7 zeros, all of them
    // enveloped. A format with more than 19 fixed characters would be cut short by snprintf.
    const size_t size = strlen(first) + strlen(second) + 20;
    std::vector<char> buffer(size, '\0');
    snprintf(buffer.data(), size, format, first, second);
    const char* key = OnlineSettingsGetKey(ONLINE_KEY_DETAILS);
    char* envelope =
        key ? EngZlibEncryptCompressAndEncodeToBase64Data(key, buffer.data(), (EngUInt32)size, 0, 2, "b=") : nullptr;
    // A missing key and a failed encryption end up here alike, as both leave the envelope null.
    if (!envelope)
    {
        DebugErrorCode(caller, ENG_RESULT_IERR);
        return false;
    }
    // The envelope starts the query and the credential member brings its own "&". Because this
    // goes out as a query and not as a body, it falls under the 512-byte limit, so very long
    // values are refused by Ask.
    const std::string query = envelope + CredentialMember(credential);
    EngFree(envelope, 0, caller);
    const Exchange exchange = Ask(caller, tag, k_details_script, query.c_str(), nullptr, 0, k_byte_reply_cap, 0);
    // The details script has to answer with "Y" and a blank; a plain "Y", which the login script
    // uses, counts as an error here.
    if (exchange.StartsWith("Y ")) return true;
    DebugError(caller,
               exchange.state == Exchange::ANSWERED ? "Error uploading details." : "Problem uploading details.");
    return false;
}
} // namespace

bool Account_UpdateCountryCodeOnServer(const char* user_name, const char* country, const char* credential)
{
    if (!user_name || !user_name[0] || !country || !country[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return UpdateDetails(ENG_FN, "AccUpDet", "_UN_:%s_CC_:%s_#_", user_name, country, credential);
}

// Attaches a social identifier to an account. The name may also be an e-mail address, and the tag
// in front of it then changes from "_UN_" to "_EM_" so that the server looks in the right place.
bool Account_UpdateFacebookOrGoogleIdOnServer(const char* name, const char* social_id, const char* credential)
{
    if (!name || !name[0] || !social_id || !social_id[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    return UpdateDetails(ENG_FN, "AccUFGID", strchr(name, '@') ? "_EM_:%s_FB_:%s_#_" : "_UN_:%s_FB_:%s_#_", name,
                         social_id, credential);
}

// Asks the server to move an account from one address to another. The local account is not
// changed. Both addresses must be well formed before anything is sent, and the credential may be
// null, in which case an empty "ph" is sent.
bool Account_ChangeEmailAddress(MWin* mwin, const char* user_name, const char* old_email, const char* new_email,
                                const char* credential)
{
    if (!user_name || !user_name[0] || !old_email || !old_email[0] || !new_email || !new_email[0])
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char show = mwin ? PopupsPossible(ENG_FN, mwin, 1) : 0;
    if (!Account_IsEmailValid(old_email) || !Account_IsEmailValid(new_email))
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        // The old address is tested first, so when both are malformed the player is told about the
        // old one.
        if (show)
            mwin->PopupError(Account_IsEmailValid(old_email) ? "Your new email address is not valid."
                                                             : "Your old email address is not valid.");
        return false;
    }
    ShowNow(mwin, show, "Contacting server...");
    json::Object object;
    if (!EngJsonAddInt32ToObject(&object, "v", 1) || !EngJsonAddStringToObject(&object, "un", user_name) ||
        !EngJsonAddStringToObject(&object, "oe", old_email) || !EngJsonAddStringToObject(&object, "ne", new_email) ||
        !EngJsonAddStringToObject(&object, "ph", credential ? credential : ""))
        return false;
    const Exchange exchange = PostEnvelope(ENG_FN, "AccChEm", k_email_script, object, ONLINE_KEY_EMAIL, true);
    if (exchange.StartsWith("Y ")) return true;
    if (exchange.StartsWith("X MBTM"))
        Fail(ENG_FN, mwin, show, MailboxMailedText(exchange.reply).c_str());
    else if (exchange.Is("X MLTM"))
        // The service mails an account's new address only every few minutes
        // and a few times a day.
        Fail(ENG_FN, mwin, show,
             EngLanguagesGetStringOrDefault("Account_EmailChangeSentLately",
                                            "An email was sent to your new address a short while ago. Please check "
                                            "your mail, or try again later."));
    else if (exchange.state == Exchange::ANSWERED)
    {
        // The server's reply is written to the log in full, while the player gets a general text.
        DebugError(ENG_FN, "Error changing email [%s].", exchange.reply.empty() ? "(no data)" : exchange.reply.c_str());
        if (show) mwin->PopupError("A problem occurred at the server.");
    }
    else
        DebugError(ENG_FN, "Problem reporting.");
    return false;
}

// Tells the server once that this account uses this program. The result is 1 when that is recorded
// or not wanted, 0 when it cannot be done or was refused, and -1 when no answer came, so a caller
// can tell a connection problem from a refusal.
EngInt8 Account::AddGameToNetUsersDbIfNeeded()
{
    if (!IsSetup() || !m_details.Email[0]) return 0;
    const _AccountGlobals* globals = AccountGetGlobals();
    // Without stored globals the record counts as wanted, and the request is made.
    if (m_details.ProgramRecorded || (globals && globals->ProgramRecordWanted == 0)) return 1;
    const Exchange exchange = AskAccountScript(ENG_FN, "Accounts",
                                               "ac=7&pr=" + UrlValue(m_program_name) + "&em=" + Coded(m_details.Email) +
                                                   CredentialMember(Account_GetAvatarCredential(&m_details)));
    if (exchange.Is("Y"))
    {
        // Remembered in the details, so later calls return above without asking the server again.
        m_details.ProgramRecorded = 1;
        return 1;
    }
    if (exchange.state == Exchange::ANSWERED && !exchange.reply.empty())
    {
        DebugError(ENG_FN, "unexpected data: [%s].", exchange.reply.c_str());
        return 0;
    }
    DebugError(ENG_FN, "%s", NoAnswerText(exchange));
    // A failed transfer and an empty answer both give -1. A request that was not sent, for example
    // because the query was too long, gives 0.
    return exchange.state == Exchange::REFUSED ? 0 : -1;
}

// Fetches one row of ratings for a player, program, room and game type. The room name may be empty
// but not null. The outputs are written together or not at all, and since true can be returned
// without writing them, the caller must set them beforehand.
bool Account_GetRatingsFromServer(const char* program, const char* room_name, EngInt8 game_type, const char* user_name,
                                  EngUInt32* played, EngUInt32* won, EngUInt32* lost, EngUInt16* level)
{
    if (!program || !program[0] || !user_name || !user_name[0] || !room_name || game_type < 0 || !played || !won ||
        !lost || !level)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    json::Object object;
    if (!MakeTableQuery(&object, program, room_name, game_type, user_name)) return false;
    _DataQueryResult* table = OnlineSettingsDataQuery(k_ratings_script, &object, ONLINE_KEY_RATINGS, k_table_reply_cap);
    if (!table) return false;
    bool ok = true;
    // A table whose rc is 0 skips the reading and still returns true, with the outputs as the
    // caller left them. UpdateCurrentRatingFromServer zeroes them first, so such a player shows
    // zeros.
    if (table->rc != 0)
    {
        // Indexed by table column, so values[1] belongs to column 1. Column 0 counts towards the
        // five columns but is not read.
        unsigned long long values[5] = {0, 0, 0, 0, 0};
        if (table->num_rows != 1)
        {
            DebugError(ENG_FN, "Rows: %d.", table->num_rows);
            ok = false;
        }
        else if (table->num_cols != 5)
        {
            DebugError(ENG_FN, "Cols: %d.", (int)table->num_cols);
            ok = false;
        }
        else
        {
            // Level, then games played, won and lost.
            ok = ReadUnsigned(Cell(table, 0, 1), 0xFFFF, &values[1]);
            for (EngUInt32 column = 2; column <= 4; column++)
                ok = ReadUnsigned(Cell(table, 0, column), 0xFFFFFFFFull, &values[column]) && ok;
            if (!ok) DebugError(ENG_FN, "Problem in data");
        }
        // Copied after all four numbers have been read, so one bad cell cannot leave a mix of old
        // and new figures. The limits used in reading make these casts lossless.
        if (ok)
        {
            *level = (EngUInt16)values[1];
            *played = (EngUInt32)values[2];
            *won = (EngUInt32)values[3];
            *lost = (EngUInt32)values[4];
        }
    }
    DataFreeQueryResult(table);
    return ok;
}

// Refreshes the current rating entry: the figures first, then the list of games. The entry is
// emptied before the request, so after a failure it shows zeros and no games, and NeedsRefresh
// stays 1.
bool Account::UpdateCurrentRatingFromServer()
{
    _AccountRating* entry = GetCurrentRating(1);
    if (!entry) return false;
    entry->Level = 0;
    entry->GamesPlayed = entry->GamesWon = entry->GamesLost = 0;
    entry->GameCount = 0;
    // Set before the request and cleared at the end, so an early return leaves the entry marked
    // for another try.
    entry->NeedsRefresh = 1;
    if (!Account_GetRatingsFromServer(m_program_name, entry->RoomName, entry->GameType, m_details.UserName,
                                      &entry->GamesPlayed, &entry->GamesWon, &entry->GamesLost, &entry->Level))
    {
        entry->Level = 0;
        entry->GamesPlayed = entry->GamesWon = entry->GamesLost = 0;
        return false;
    }
    // The result is not looked at: the ratings are good without the games. If the list cannot be
    // fetched, GameCount stays at the 0 set above, and the entry still counts as refreshed.
    UpdateCurrentNetGamesFromServer(entry);
    entry->NeedsRefresh = 0;
    return true;
}

namespace
{
// One row of the games table as a game; false (the row dropped) when it holds
// no player or a number that does not read.
bool ReadNetGame(const _DataQueryResult* table, int row, const char* own_name, _AccountNetGame* game)
{
    // Column j holds the name of player j and column j + 4 the score; column 8 is the date and
    // column 10 the flags. Clearing the game first matters because the caller reuses a slot after
    // a dropped row, which may have been partly filled.
    memset(game, 0, sizeof(*game));
    int count = 0;
    // Counting stops at the first player whose name or score is empty, so players behind a gap are
    // left out: with columns 0 and 2 filled but 1 empty, the game has one player.
    while (count < ACCOUNT_MAX_NET_GAME_PLAYERS && Filled(Cell(table, row, count)) &&
           Filled(Cell(table, row, count + 4)))
        count++;
    if (count == 0)
    {
        DebugError(ENG_FN, "Game has no players.");
        return false;
    }
    // Bit j belongs to player j, and 15 allows four bits. A mask of 5, binary 0101, flags players
    // 0 and 2.
    unsigned long long mask = 0;
    if (!ReadUnsigned(Cell(table, row, 10), 15, &mask))
    {
        DebugError(ENG_FN, "Problem in data");
        return false;
    }
    if (const char* date = Cell(table, row, 8))
    {
        // The text is cut at the first blank, which leaves the day without the time behind it. A
        // missing date is no error and stays empty.
        EngSafeStrcpy(game->Date, date, ACCOUNT_DATE_SIZE);
        if (char* blank = strchr(game->Date, ' ')) *blank = 0;
    }
    // -1 stands for no unflagged player, in which case both score marks stay false for all
    // players.
    int first_unflagged = -1, last_unflagged = -1;
    for (int j = 0; j < count; j++)
    {
        _AccountNetGamePlayer* player = &game->Players[j];
        EngSafeStrcpy(player->Name, Cell(table, row, j), ACCOUNT_USER_NAME_SIZE);
        if (!ReadScore(Cell(table, row, j + 4), &player->Score))
        {
            DebugError(ENG_FN, "Problem in data");
            return false;
        }
        player->Flagged = (mask >> j) & 1;
        // Compares the whole name with case, so the stored user name must be written exactly as
        // the server writes it.
        player->IsLocal = own_name && strcmp(player->Name, own_name) == 0;
        if (!player->Flagged)
        {
            if (first_unflagged < 0) first_unflagged = j;
            last_unflagged = j;
        }
    }
    // Needs a second pass because the last unflagged player is known only after the first. The
    // marks go by score, so ties share them, even with flagged players: scores 50, 30, 30 with a
    // mask of 4 give the first mark to player 0 and the last mark to players 1 and 2.
    for (int j = 0; j < count; j++)
    {
        _AccountNetGamePlayer* player = &game->Players[j];
        player->FirstUnflaggedScore = first_unflagged >= 0 && player->Score == game->Players[first_unflagged].Score;
        player->LastUnflaggedScore = last_unflagged >= 0 && player->Score == game->Players[last_unflagged].Score;
    }
    game->PlayerCount = (EngInt8)count;
    return true;
}
} // namespace

// Replaces the entry's list of recent games and returns true even if the table turns out empty.
// The program, room, game type and user name make up the question, so the entry must already hold
// its room and type.
bool Account::UpdateCurrentNetGamesFromServer(_AccountRating* entry)
{
    if (!entry)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    json::Object object;
    if (!MakeTableQuery(&object, m_program_name, entry->RoomName, entry->GameType, m_details.UserName)) return false;
    _DataQueryResult* table = OnlineSettingsDataQuery(k_games_script, &object, ONLINE_KEY_GAMES, k_table_reply_cap);
    if (!table) return false;
    // Reset only after a table has arrived, so a failed query leaves the previous list in place.
    entry->GameCount = 0;
    // GameCount doubles as the next free slot. A row that does not read does not advance it, so
    // the next row overwrites the slot, and later rows can still fill the list up to
    // ACCOUNT_MAX_NET_GAMES.
    for (int row = 0; row < table->num_rows && entry->GameCount < ACCOUNT_MAX_NET_GAMES; row++)
        if (ReadNetGame(table, row, m_details.UserName, &entry->Games[entry->GameCount])) entry->GameCount++;
    DataFreeQueryResult(table);
    return true;
}

// Reports a player who left a game. The quitter and the program are required and the room may be
// empty; a null reporter or credential is sent as an empty text, so the JSON object has the same
// members in each report.
bool Account_ReportQuitter(const char* quitter, const char* program, const char* room_short, EngInt8 game_type,
                           const char* reporter, const char* credential)
{
    if (!quitter || !quitter[0] || !program || !program[0] || !room_short || game_type < 0)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    json::Object object;
    if (!EngJsonAddInt32ToObject(&object, "version", 1) || !EngJsonAddStringToObject(&object, "quitter", quitter) ||
        !EngJsonAddStringToObject(&object, "program", program) ||
        !EngJsonAddStringToObject(&object, "room_short", room_short) ||
        !EngJsonAddInt32ToObject(&object, "game_type", game_type) ||
        !EngJsonAddStringToObject(&object, "reporter", reporter ? reporter : "") ||
        !EngJsonAddStringToObject(&object, "ph", credential ? credential : ""))
        return false;
    const Exchange exchange = PostEnvelope(ENG_FN, "AccRep", k_report_script, object, ONLINE_KEY_QUITTER, false);
    // The report script confirms with "Y" and a blank, like the details and e-mail scripts.
    // Failures are logged and not shown, as this function has no window.
    if (exchange.StartsWith("Y ")) return true;
    DebugError(ENG_FN, exchange.state == Exchange::ANSWERED ? "Error reporting." : "Problem reporting.");
    return false;
}
