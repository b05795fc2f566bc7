// A finished rated game and its chat, sent to the maker's web server.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AccountRecord.h"
#include "CurlInterface.h"
#include "EngDebug.h"
#include "EngFrameHooks.h"
#include "EngJson.h"
#include "EngList.h"
#include "EngMemory.h"
#include "EngMisc.h"
#include "EngProgram.h"
#include "EngZlib.h"
#include "GameRegistry.h"
#include "Mp.h"
#include "MpKeptReports.h"
#include "MpPreGameControl.h"
#include "MpSystem.h"
#include "MpSystemGetIp.h"
#include "UserInfoRecords.h"

namespace
{
const char* const k_submit_game_script = "/cgi-bin/network/SubmitGameIG.cgi";
const char* const k_submit_chat_script = "/cgi-bin/network/SubmitChatTexts.cgi";
const char* const k_tag = "PMG_SubmitGame";
const EngUInt32 k_answer_cap = 128;
const int k_timeout_seconds = 15;
const int k_max_chat_line = 100;
std::atomic<bool> g_noSiteLogged{false};
// The asks for a game's levels after its first report was answered without
// them: when the player is back at the match, then after these pauses.
const double k_level_ask_pauses[] = {0.0, 5.0, 15.0, 45.0, 135.0, 405.0};
const int k_level_asks = (int)(sizeof(k_level_ask_pauses) / sizeof(k_level_ask_pauses[0]));

// A key the web site's scripts share: a setting, with the built-in value as its default.
const char* Key(const char* setting, const char* fallback)
{
    const char* value = getenv(setting);
    return value && value[0] ? value : fallback;
}

// The script's address on the maker's web site; null (logged once a run) without one.
bool ScriptAddress(const char* script, std::string* address)
{
    const char* site = MpSystemGetWebSite();
    if (!site || !site[0])
    {
        if (!g_noSiteLogged.exchange(true))
            DebugNote("MP> No web site set (CRIBBAGE_WEB_SITE): game results and chat texts are not sent.");
        return false;
    }
    *address = std::string(site) + script;
    return true;
}

enum class Sent
{
    NO_SITE,
    NO_CONNECTION,
    ANSWERED,
};

Sent Request(const char* script, const char* query, const char* body, std::string* answer)
{
    std::string address;
    if (!ScriptAddress(script, &address)) return Sent::NO_SITE;
    std::unique_ptr<CurlInterface> curl(new (std::nothrow) CurlInterface(k_tag, 0));
    if (!curl) return Sent::NO_CONNECTION;
    const bool ok = body ? curl->DownloadFromUrlWithPost(address.c_str(), query, k_answer_cap, body,
                                                         (EngUInt32)strlen(body), 1, k_timeout_seconds, nullptr)
                         : curl->DownloadFromUrl(address.c_str(), query, k_answer_cap, 1, k_timeout_seconds, nullptr);
    if (!ok) return Sent::NO_CONNECTION;
    answer->assign(curl->GetDownloadedData() ? curl->GetDownloadedData() : "", curl->GetDownloadedDataSize());
    answer->resize(strnlen(answer->c_str(), answer->size()));
    return Sent::ANSWERED;
}

struct Entry
{
    char lowScoreFirst;
    EngInt16 score;
    char name[MPPG_NAME_SIZE];
    EngUInt16 userId;
    char status;
};

// The sending player's credential, which the server asks of every result
// and chat it takes: the account's password hash, or the social identifier
// of an account without one; "" when neither is known.

// Marks that the record's own text uses between its fields.
bool HoldsRecordMarks(const char* text)
{
    return strstr(text, "_#P_") || strstr(text, "_#T_") || strstr(text, "##");
}
} // namespace

std::string MpAccountCredential(Account* account)
{
    const _AccountDetails* details = account ? account->GetDetails() : nullptr;
    if (!details) return "";
    return details->AccountType == ACCOUNT_TYPE_OWN ? details->PasswordHash : details->SocialId;
}

bool Mp::SubmitGameToServer(const char* rulesText, const EngInt16* scores, EngUInt16, EngUInt16, char lowScoreFirst)
{
    if (!rulesText || !scores)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_BAPA);
        return false;
    }
    const char* program = NetProgramName();
    if (!GetAccount() || !preGameControl || gameType == 0 || !program)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    const int numPlayers = preGameControl->GetNumPlayers();
    if (numPlayers < 1)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    if (!IsGameTypeCompetitiveOrCasualOrTest()) return false;
    if (gameType == MPS_GAME_TYPE_CASUAL && !MpSystemAreCasualGamesRated()) return false;

    std::vector<Entry> entries((size_t)numPlayers);
    for (int i = 0; i < numPlayers; i++)
    {
        const _MpPgPlayerDetails* details = preGameControl->GetPlayerDetails(i);
        if (!details) return false;
        Entry& entry = entries[(size_t)i];
        entry.lowScoreFirst = lowScoreFirst;
        entry.score = scores[i];
        snprintf(entry.name, sizeof(entry.name), "%s", details->name);
        entry.userId = details->userId;
        entry.status = 1;
        if (preGameControl->HasPlayerLeft(i)) entry.status = preGameControl->HasPlayerLeftFromAgreement(i) ? 2 : 0;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b)
                     {
                         if (a.score != b.score) return a.lowScoreFirst ? a.score < b.score : a.score > b.score;
                         return strcmp(a.name, b.name) < 0;
                     });
    waitingReport.clear();
    lastReport.clear();
    reportOrder.clear();
    for (const Entry& entry : entries)
        reportOrder.emplace_back(entry.userId, entry.name);

    json::Object object;
    bool ok = EngJsonAddFloatToObject(&object, "vr", 1.1f) && EngJsonAddStringToObject(&object, "pr", program) &&
              EngJsonAddStringToObject(&object, "rn", roomName) &&
              EngJsonAddCharToObject(&object, "gt", (char)gameType) &&
              EngJsonAddStringToObject(&object, "ru", rulesText);
    for (size_t i = 0; ok && i < entries.size(); i++)
    {
        char name[8];
        snprintf(name, sizeof(name), "u%d", (int)i + 1);
        ok = EngJsonAddStringToObject(&object, name, entries[i].name);
        snprintf(name, sizeof(name), "s%d", (int)i + 1);
        ok = ok && EngJsonAddInt32ToObject(&object, name, entries[i].score);
        snprintf(name, sizeof(name), "c%d", (int)i + 1);
        ok = ok && EngJsonAddCharToObject(&object, name, entries[i].status);
    }
    // The sender is this program's own player, as the list above writes it,
    // and the game is known by its start, which both programs carry alike.
    const char* sender = preGameControl->GetPlayerName(preGameControl->GetLocalPlayerNum());
    ok = ok && sender && EngJsonAddStringToObject(&object, "sn", sender) &&
         EngJsonAddStringToObject(&object, "gs", preGameControl->GetGameStart());
    ok = ok && EngJsonAddStringToObject(&object, "ph", MpAccountCredential(GetAccount()).c_str());
    char* text = ok ? EngJsonWriteObjectToString(&object) : nullptr;
    if (!text) return false;
    char* envelope = EngZlibEncryptCompressAndEncodeToBase64Data(Key("CRIBBAGE_SUBMIT_GAME_KEY", "KPV_RM_736"), text,
                                                                 (EngUInt32)strlen(text) + 1, 0, 0, nullptr);
    EngFree(text, 0, ENG_FN);
    if (!envelope)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    std::string answer;
    const Sent sent = Request(k_submit_game_script, nullptr, envelope, &answer);
    const std::string sentReport = envelope;
    lastReport = sentReport;
    EngFree(envelope, 0, ENG_FN);
    if (sent == Sent::NO_SITE) return false;
    if (sent == Sent::NO_CONNECTION || answer.empty())
    {
        DebugError(ENG_FN,
                   sent == Sent::NO_CONNECTION ? "Could not connect to server." : "No data received from server.");
        // A report that got no answer may never have arrived: it is kept
        // and sent again until the site answers it. A refusal is final.
        MpKeptReportsKeep(game, sentReport.c_str());
        return false;
    }
    if (answer[0] != 'Y')
    {
        DebugError(ENG_FN, "Data: <%s>", answer.c_str());
        return false;
    }
    if (answer.size() < 5)
    {
        DebugNote("No ratings returned.");
        WaitForLevels(sentReport);
        return true;
    }
    return TakeReportedLevels(answer);
}

bool MpIsGameReport(const char* envelope, const char* player, const char* account)
{
    if (!envelope || !envelope[0] || strlen(envelope) > MP_KEPT_REPORT_SIZE) return false;
    // The envelope opens with the key it was closed with, and holds the
    // report's own fields: its players, their scores, the rules, the game's
    // start and its sender.
    EngUInt32 size = 0;
    char* text = (char*)EngZlibDecodeDataFromBase64UncompressItAndDecrpytItLimited(
        Key("CRIBBAGE_SUBMIT_GAME_KEY", "KPV_RM_736"), envelope, MP_KEPT_REPORT_SIZE, &size);
    if (!text) return false;
    json::Object object;
    bool ok = size > 0 && memchr(text, 0, size) && EngJsonReadObjectFromString(&object, text);
    EngFree(text, 0, ENG_FN);
    for (const char* field : {"vr", "pr", "rn", "gt", "ru", "u1", "s1", "u2", "s2", "sn", "gs"})
        ok = ok && EngJsonDoesElementExistInObject(&object, field, 0);
    char sender[MPPG_NAME_SIZE] = "";
    if (!ok || !EngJsonGetStringFromObjectElement(&object, "sn", sender, sizeof(sender), 0) || !sender[0]) return false;
    // The player sends under her own name in a test game and under her
    // account's in a rated one: a report is hers only when she sent it, as
    // one of the game's players. Another player's report carries his
    // credential and his game, and is never sent from her file.
    const bool hers =
        (player && strcmp(sender, player) == 0) || (account && account[0] && strcmp(sender, account) == 0);
    if (!hers) return false;
    for (int i = 1; i <= MPPG_MAX_PLAYERS; i++)
    {
        char field[8], name[MPPG_NAME_SIZE] = "";
        snprintf(field, sizeof(field), "u%d", i);
        if (!EngJsonDoesElementExistInObject(&object, field, 0)) break;
        if (EngJsonGetStringFromObjectElement(&object, field, name, sizeof(name), 0) && strcmp(name, sender) == 0)
            return true;
    }
    return false;
}

MpReportSent MpSendGameReport(const char* envelope, std::string* answer)
{
    answer->clear();
    const Sent sent = envelope ? Request(k_submit_game_script, nullptr, envelope, answer) : Sent::NO_CONNECTION;
    if (sent == Sent::NO_SITE) return MpReportSent::NO_SITE;
    return sent == Sent::NO_CONNECTION || answer->empty() ? MpReportSent::NO_ANSWER : MpReportSent::ANSWERED;
}

void Mp::WaitForLevels(const std::string& report)
{
    waitingReport = report;
    levelAsks = 0;
    nextLevelAsk = 0;
}

bool Mp::ResendGameReportForLevels()
{
    if (waitingReport.empty() || !EngDue(nextLevelAsk)) return false;
    std::string answer;
    if (Request(k_submit_game_script, nullptr, waitingReport.c_str(), &answer) != Sent::ANSWERED || answer.size() < 5 ||
        answer[0] != 'Y')
    {
        DebugNote("No ratings returned again.");
        // The other side's report may come later: it is kept and sent again
        // while the site pairs the two (ten minutes), on a like schedule.
        if (++levelAsks < k_level_asks)
            nextLevelAsk = eng_main_time + k_level_ask_pauses[levelAsks];
        else
            waitingReport.clear();
        return false;
    }
    waitingReport.clear();
    return TakeReportedLevels(answer);
}

void Mp::KeptReportAnswered(const std::string& envelope, const std::string& answer)
{
    // Only this match's last game: an older game's levels are old news.
    if (envelope.empty() || envelope != lastReport || !preGameControl || answer.empty() || answer[0] != 'Y') return;
    if (answer.size() < 5)
    {
        DebugNote("No ratings returned to the kept report.");
        WaitForLevels(envelope);
        return;
    }
    waitingReport.clear();
    TakeReportedLevels(answer);
}

void Mp::KeptReportAnswered_Static(const std::string& envelope, const std::string& answer, void* context)
{
    if (context) ((Mp*)context)->KeptReportAnswered(envelope, answer);
}

bool Mp::TakeReportedLevels(const std::string& answer)
{
    const int numPlayers = preGameControl ? preGameControl->GetNumPlayers() : 0;
    if (numPlayers < 1 || (size_t)numPlayers != reportOrder.size())
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    // Ratings are 16-bit: a larger number is no rating, and the answer is refused.
    unsigned long read[4] = {0, 0, 0, 0};
    int scanned = 0;
    const char* ratings = answer.c_str() + 2;
    if (numPlayers == 2)
        scanned = sscanf(ratings, "%lu %lu", &read[0], &read[1]);
    else if (numPlayers == 3)
        scanned = sscanf(ratings, "%lu %lu %lu", &read[0], &read[1], &read[2]);
    else if (numPlayers == 4)
        scanned = sscanf(ratings, "%lu %lu %lu %lu", &read[0], &read[1], &read[2], &read[3]);
    if (scanned < numPlayers)
    {
        DebugError(ENG_FN, "Only scanned %d ratings not %d.", scanned < 0 ? 0 : scanned, numPlayers);
        return true;
    }
    for (int i = 0; i < numPlayers; i++)
        if (read[i] > 65535)
        {
            DebugError(ENG_FN, "Bad rating %lu.", read[i]);
            return false;
        }
    std::vector<EngUInt16> bySeat((size_t)numPlayers, 0);
    for (int i = 0; i < numPlayers; i++)
    {
        int seat = -1;
        for (int p = 0; p < numPlayers && seat < 0; p++)
        {
            const _MpPgPlayerDetails* details = preGameControl->GetPlayerDetails(p);
            if (details && details->userId == reportOrder[(size_t)i].first &&
                reportOrder[(size_t)i].second == details->name)
                seat = p;
        }
        if (seat < 0)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return false;
        }
        bySeat[(size_t)seat] = (EngUInt16)read[i];
    }
    preGameControl->UpdatePlayersRatings(numPlayers, bySeat.data());
    return true;
}

bool Mp::SubmitGameChatTextsToServer(int minimumLines, EngUInt16, EngUInt16)
{
    const char* program = NetProgramName();
    if (!GetAccount() || !preGameControl || gameType == 0 || !program)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_NSTP);
        return false;
    }
    EngIndexedList* log = preGameControl->GetChatLog();
    if (!log || log->GetNumEntries() == 0) return true;

    // The lines worth keeping: a player's (not the system's), not empty, not
    // long, not a start notice, and none that could pass for the record's marks.
    std::string lines;
    int counted = 0;
    for (int i = 0; i < log->GetNumEntries(); i++)
    {
        int size = 0;
        const EngUInt8* bytes = (const EngUInt8*)log->GetEntryData(i, &size);
        if (!bytes || size < 7) continue;
        const int player = (EngInt8)bytes[0];
        const char* text = (const char*)bytes + 6;
        const size_t length = strnlen(text, (size_t)size - 6);
        if (length == (size_t)size - 6) continue; // unterminated
        if (player < 0 || length == 0 || length >= k_max_chat_line || strstr(text, " started.") ||
            HoldsRecordMarks(text))
            continue;
        char head[32];
        snprintf(head, sizeof(head), "_#P_%d_#T_", player);
        lines += head;
        lines += text;
        counted++;
    }
    if (counted < minimumLines) return true;

    char buffer[160];
    snprintf(buffer, sizeof(buffer), "#VER:%.3f#PR:%s#RO:%s#GT:%d", 1.0, program, roomName, (int)gameType);
    std::string record = buffer;
    for (int i = 0; i < preGameControl->GetNumPlayers(); i++)
    {
        const _MpPgPlayerDetails* details = preGameControl->GetPlayerDetails(i);
        if (!details)
        {
            DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
            return false;
        }
        snprintf(buffer, sizeof(buffer), "#UN%d:%s", i + 1, details->name);
        record += buffer;
    }
    record += lines;
    record += "##";
    char* query = EngZlibEncryptCompressAndEncodeToBase64Data(Key("CRIBBAGE_SUBMIT_CHAT_KEY", "HQT_WLD_58"),
                                                              record.c_str(), (EngUInt32)record.size() + 1, 0, 2, "c=");
    if (!query)
    {
        DebugErrorCode(ENG_FN, ENG_RESULT_IERR);
        return false;
    }
    std::string full = query;
    EngFree(query, 0, ENG_FN);
    const std::string credential = MpAccountCredential(GetAccount());
    char* coded = credential.empty() ? nullptr : EngMiscUrlEncodeString(credential.c_str());
    if (coded)
    {
        full += std::string("&ph=") + coded;
        EngFree(coded, 0, ENG_FN);
    }
    std::string answer;
    const Sent sent = Request(k_submit_chat_script, full.c_str(), nullptr, &answer);
    if (sent == Sent::NO_SITE) return false;
    if (sent == Sent::NO_CONNECTION)
    {
        DebugError(ENG_FN, "Could not connect to server.");
        return false;
    }
    if (!answer.empty() && answer[0] == 'Y')
    {
        preGameControl->ClearChatLog();
        return true;
    }
    if (answer.empty())
        DebugError(ENG_FN, "No data received from server.");
    else
        DebugError(ENG_FN, "Data: <%s>", answer.c_str());
    return false;
}
