// The forms a network game sends when it ends.
#include "WebServiceResults.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "WebServiceCodec.h"
#include "WebServiceCredentials.h"
#include "WebServiceGameReport.h"
#include "WebServiceRecords.h"
#include "WebServiceSenders.h"
#include "WebServiceText.h"

namespace
{
using json = nlohmann::json;

std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

// The envelope's text without its terminating zero, in UTF-8; false when it
// does not open.
bool OpenText(const std::string& key, const std::string& envelope, std::string* text)
{
    size_t size = envelope.size();
    while (size > 0 && envelope[size - 1] == '\0')
        size--;
    // Copied only when it has zeros to leave off.
    if (!(size == envelope.size() ? webcodec::Open(key, envelope, text, 65536)
                                  : webcodec::Open(key, envelope.substr(0, size), text, 65536)))
        return false;
    text->resize(std::min(text->find('\0'), text->size()));
    *text = WebServiceFromGameText(std::move(*text));
    return true;
}

// The game's own fields: a player's name of 63 characters (each up to three
// bytes as UTF-8), a program's and a room's name of 63, two of the rules; an
// account's name of 19.
const size_t k_max_name_bytes = 3 * 63;
const size_t k_max_field_bytes = 3 * 63;
const size_t k_max_account_bytes = 19;
const size_t k_max_players = web_service_report_players;
// The game's start as both programs' reports carry it: "YYYY-MM-DD
// HH:MM:SS", UTC, taken from a day before the report to a few minutes after
// it (the programs' clocks differ).
const size_t k_max_start_bytes = 64;
const long long k_start_behind_seconds = 86400;
const long long k_start_ahead_seconds = 300;
// The numbers a report may hold.
const long long k_least_number = -32768;
const long long k_most_number = 32767;
// What one account may keep waiting: reports of games whose other side has
// not reported (the newest), and chats within an hour.
const long long k_max_pending_reports = 20;
const long long k_max_chats_an_hour = 60;

// Tries a credential on accounts in order, on all of them or up to the first
// it fits, and adds the ones it fits to `fits`. A failure on an account it
// does not fit is counted only when it fits none: a player's own form, which
// names other players, spends none of their budgets. Own when it fits one,
// or why it fits none.
WebServiceProof ProveOnEach(WebServiceRecords& records, const std::vector<WebServiceAccount>& accounts,
                            const std::string& credential, const std::string& address, bool first_only,
                            std::vector<size_t>* fits)
{
    WebServiceProof refused = WebServiceProof::wrong;
    std::vector<WebServiceFailure> failures;
    for (size_t i = 0; i < accounts.size(); i++)
    {
        const WebServiceProof proof = WebServiceProve(records, accounts[i], credential, address, &failures);
        if (proof == WebServiceProof::own)
        {
            fits->push_back(i);
            if (first_only) break;
        }
        else if (proof != WebServiceProof::wrong)
            refused = proof;
    }
    if (!fits->empty()) return WebServiceProof::own;
    WebServiceCountFailures(records, failures);
    return refused;
}

// The account, among the named players, whose credential the form carries:
// own, or why it is none of theirs.
WebServiceProof Sender(WebServiceRecords& records, const json& players, const std::string& credential,
                       const std::string& address, WebServiceAccount* sender)
{
    if (credential.empty() || !players.is_array()) return WebServiceProof::wrong;
    std::vector<WebServiceAccount> named;
    for (const json& name : players)
        if (name.is_string() && name.get<std::string>().size() <= k_max_account_bytes &&
            records.FindAccount(name.get<std::string>(), sender))
            named.push_back(*sender);
    std::vector<size_t> fits;
    const WebServiceProof proof = ProveOnEach(records, named, credential, address, true, &fits);
    if (proof == WebServiceProof::own) *sender = named[fits.front()];
    return proof;
}

// A new player's level, and how far one game moves it.
const double k_level_step = 32.0;

std::string String(const json& object, const char* name)
{
    return WebServiceJsonString(object, name);
}

// What a sound report of a two players' game holds (SoundGame), read from it
// once.
struct Report
{
    WebServiceTable table;
    std::string rules;
    // "gs": whether the report has one, and its text.
    bool has_start = false;
    std::string start;
    std::string names[2];
    long long scores[2] = {0, 0};
    // The players' "c" fields: 0 for one who left the game.
    long long stayed[2] = {1, 1};
};

Report ReadReport(const WebServiceSentGame& game)
{
    Report report;
    report.table = {game.Text(sent_pr), game.Text(sent_rn), game.Number(sent_gt)};
    report.rules = game.Text(sent_ru);
    report.has_start = game.Has(sent_gs);
    report.start = game.Text(sent_gs);
    const WebServiceSentField fields[2][3] = {{sent_u1, sent_s1, sent_c1}, {sent_u2, sent_s2, sent_c2}};
    for (size_t i = 0; i < 2; i++)
    {
        report.names[i] = game.Text(fields[i][0]);
        report.scores[i] = game.Number(fields[i][1]);
        report.stayed[i] = game.Number(fields[i][2], 1);
    }
    return report;
}

// A finished game of two players: the one with the higher score wins (the
// first named on a tie, as the game sends the players in score order). Both
// levels move by the Elo rule, the winner's up by as much as the loser's goes
// down, more for a win against the higher level. The new levels in the
// report's order; "" on a failure.
std::string Rate(WebServiceRecords& records, const Report& report)
{
    const WebServiceTable& table = report.table;
    WebServiceRating levels[2];
    if (!records.RatingsOf(table, report.names, levels)) return "";
    const size_t w = report.scores[1] > report.scores[0] ? 1 : 0;
    WebServiceRating& winner = levels[w];
    WebServiceRating& loser = levels[1 - w];
    const double a = (double)winner.level, b = (double)loser.level;
    const double expected = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
    const long long change = std::llround(k_level_step * (1.0 - expected));
    auto level = [](double value) { return std::max(0LL, std::min(65535LL, (long long)value)); };
    winner.level = level(a + (double)change);
    loser.level = level(b - (double)change);
    winner.played++;
    winner.won++;
    loser.played++;
    loser.lost++;
    if (!records.SaveRating(table, winner) || !records.SaveRating(table, loser)) return "";
    return "Y " + std::to_string(levels[0].level) + " " + std::to_string(levels[1].level);
}

// The players' levels now, as a report of a counted game is answered: a
// player's program that reported first asks again with the same report.
std::string Levels(WebServiceRecords& records, const Report& report)
{
    std::string answer = "Y";
    for (size_t i = 0; i < 2; i++)
    {
        WebServiceRating level;
        if (!records.FindRating(report.table, report.names[i], &level)) return "Y";
        answer += " " + std::to_string(level.level);
    }
    return answer;
}

// The game's record among the players' recent games.
bool AddGame(WebServiceRecords& records, const Report& report, const std::vector<long long>& accounts)
{
    WebServiceGame record;
    for (size_t i = 0; i < 2; i++)
    {
        record.players.push_back(report.names[i]);
        record.scores.push_back(report.scores[i]);
        // A player who left the game is marked.
        if (report.stayed[i] == 0) record.mask |= 1LL << i;
    }
    char date[16];
    const time_t now = time(nullptr);
    struct tm day;
    gmtime_r(&now, &day);
    strftime(date, sizeof(date), "%Y-%m-%d", &day);
    record.date = date;
    return records.AddGame(report.table, record, accounts);
}

// The seconds since 1970 of a game's start as the program writes it; false
// for any other text.
bool StartTime(const std::string& text, long long* seconds)
{
    if (text.size() != 19) return false;
    for (size_t i = 0; i < text.size(); i++)
    {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != want) return false;
    }
    auto digits = [&text](size_t at, size_t count)
    {
        int value = 0;
        for (size_t i = at; i < at + count; i++)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    struct tm when = {};
    when.tm_year = digits(0, 4) - 1900;
    when.tm_mon = digits(5, 2) - 1;
    when.tm_mday = digits(8, 2);
    when.tm_hour = digits(11, 2);
    when.tm_min = digits(14, 2);
    when.tm_sec = digits(17, 2);
    const struct tm asked = when;
    const time_t at = timegm(&when);
    // A day or an hour the calendar does not have comes back as another.
    struct tm back;
    if (at == (time_t)-1 || !gmtime_r(&at, &back) || back.tm_year != asked.tm_year || back.tm_mon != asked.tm_mon ||
        back.tm_mday != asked.tm_mday || back.tm_hour != asked.tm_hour || back.tm_min != asked.tm_min ||
        back.tm_sec != asked.tm_sec)
        return false;
    *seconds = (long long)at;
    return true;
}

// A game's identity: what both reports of one game must agree on, and what
// makes a counted game known for good. The program, the room, the game type,
// the rules, each player with its score and, from programs that send it, the
// game's start; or, not whole, without the rules and the start: what a game
// sent again with another of those still is. Fields are joined by a byte no
// text of the game holds.
std::string Identity(const Report& report, bool whole = true)
{
    // Appended in place, without a string for each piece.
    std::string sides[2];
    for (size_t i = 0; i < 2; i++)
    {
        sides[i] = report.names[i];
        sides[i] += '\x1f';
        sides[i] += std::to_string(report.scores[i]);
    }
    if (sides[1] < sides[0]) std::swap(sides[0], sides[1]);
    std::string key;
    key.reserve(report.table.program.size() + report.table.room.size() + report.rules.size() + sides[0].size() +
                sides[1].size() + report.start.size() + 40);
    key += report.table.program;
    key += '\x1e';
    key += report.table.room;
    key += '\x1e';
    key += std::to_string(report.table.game_type);
    if (whole)
    {
        key += '\x1e';
        key += report.rules;
    }
    for (const std::string& side : sides)
    {
        key += '\x1e';
        key += side;
    }
    if (whole && report.has_start)
    {
        key += "\x1e\x1dstart\x1f";
        key += report.start;
    }
    return key;
}

// The game's players as a counted game's start is kept: the program and the
// two names, in either order.
std::string Players(const Report& report)
{
    const bool swap = report.names[1] < report.names[0];
    return report.table.program + '\x1e' + report.names[swap ? 1 : 0] + '\x1e' + report.names[swap ? 0 : 1];
}

// The rules as the game writes them: two digits, the game's length and
// muggins.
bool SoundRules(const WebServiceSentGame& game)
{
    const std::string& text = game.Text(sent_ru);
    return text.size() == 2 && text[0] >= '0' && text[0] <= '9' && text[1] >= '0' && text[1] <= '9';
}

// Whether a report holds what a rated game's report holds, within the game's
// own field sizes, its start (when it has one) a time near `now`. A program
// whose host told it no start sends an empty one. `started`: the start in
// seconds, 0 without one.
bool SoundGame(const WebServiceSentGame& game, long long now, long long* started)
{
    if (!SoundRules(game)) return false;
    if (game.players != 2 || game.Text(sent_pr).empty() || game.Text(sent_pr).size() > k_max_field_bytes ||
        game.Text(sent_rn).size() > k_max_field_bytes || game.Text(sent_ru).size() > k_max_field_bytes)
        return false;
    // The game's numbers are small ones (its scores, its type, the players'
    // statuses, the report's version): any number a field holds is within a
    // signed 16-bit number, one past a 64-bit number none either. A field
    // of another kind is read as the game's own texts are.
    for (const WebServiceSentValue& value : game.fields)
        if (value.IsNumber() && (!value.has_number || value.number < k_least_number || value.number > k_most_number))
            return false;
    // The game writes them as whole numbers in decimal digits, but for the
    // report's version, a decimal: any other form is none of its reports.
    if (game[sent_gt].kind != WebServiceSentValue::integer) return false;
    for (WebServiceSentField score : {sent_s1, sent_s2})
        if (game[score].kind != WebServiceSentValue::integer) return false;
    for (WebServiceSentField field : {sent_c1, sent_c2})
        if (game.Has(field) && game[field].kind != WebServiceSentValue::integer) return false;
    if (game.Has(sent_vr) && game[sent_vr].kind != WebServiceSentValue::integer &&
        game[sent_vr].kind != WebServiceSentValue::decimal)
        return false;
    for (WebServiceSentField field : {sent_sn, sent_gs})
        if (game.Has(field) &&
            (game[field].kind != WebServiceSentValue::text || game[field].value.size() > k_max_start_bytes))
            return false;
    const std::string& start = game.Text(sent_gs);
    *started = 0;
    if (!start.empty() && (!StartTime(start, started) || *started < now - k_start_behind_seconds ||
                           *started > now + k_start_ahead_seconds))
        return false;
    return true;
}

// A rated game counts when both of its players have reported it, each with
// the credential of its own account, the two reports agreeing on the game's
// identity (the two accounts by their exact names, the scores, the rules, the
// room, the type and the game's start), the second within the pairing window
// of the first. A report names its sender ("sn"), whose credential alone is
// checked; a report without one (from an older program) is taken only when
// its credential proves exactly one of the players, so a password two players
// share never makes one program's report stand for both. The first report is
// kept pending and answered "Y"; a sender's repeat of its own report is
// answered so again; the report of the other side moves both levels once and
// is answered with the new levels. A counted game is known for good: any
// later report of it changes nothing and is answered with the players'
// levels now, in the report's order. So is a report of the same game (its
// players, scores, room and type, whatever its rules) whose start lies
// within the shortest game's time of a counted one's start, and, within that
// time of the count of such a game, one without a start, or with one when
// that game had none.
std::string KeepGame(const std::string& folder, const WebServiceResultTimes& times, const WebServiceSentGame& game,
                     const std::string& address)
{
    WebServiceRecords* records = WebServiceRecords::Here(folder);
    if (!records) return "X NODB";
    if (game.longest_player > k_max_name_bytes) return "N Bad game";
    if (game.players == 0 || game.Text(sent_pr).size() > k_max_field_bytes ||
        game.Text(sent_rn).size() > k_max_field_bytes || game.Text(sent_ru).size() > k_max_field_bytes)
        return "N Bad game";
    const long long time_now = (long long)time(nullptr);
    // The game's start in seconds, when it has one.
    long long start = 0;
    if (game.players != 2 || !SoundGame(game, time_now, &start)) return "N Bad game";
    // Both players are accounts, named exactly.
    const std::string names[2] = {game.Text(sent_u1), game.Text(sent_u2)};
    // The sender's credential is checked, never kept.
    const std::string& credential = game.Text(sent_ph);
    for (const std::string& name : names)
        if (name.size() > k_max_account_bytes || name.find('@') != std::string::npos) return "X UNUN";
    WebServiceAccount accounts[2];
    bool found[2] = {false, false};
    if (!records->FindAccounts(names, accounts, found)) return "X UNUN";
    for (size_t i = 0; i < 2; i++)
        if (!found[i] || accounts[i].name != names[i]) return "X UNUN";
    if (accounts[0].id == accounts[1].id) return "X UNUN";
    // The sender, its credential checked before any transaction.
    int sender = -1;
    if (game.Has(sent_sn))
    {
        const std::string& named = game.Text(sent_sn);
        for (int i = 0; i < 2; i++)
            if (named == accounts[i].name) sender = i;
        if (sender < 0) return "N Bad game";
        const WebServiceProof proof = WebServiceProve(*records, accounts[sender], credential, address);
        if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    }
    else
    {
        std::vector<size_t> fits;
        const WebServiceProof proof =
            ProveOnEach(*records, {accounts[0], accounts[1]}, credential, address, false, &fits);
        if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
        // One password on both accounts tells no sender.
        if (fits.size() != 1) return "X PWBD";
        sender = (int)fits.front();
    }
    const std::string sender_key = WebServiceFold(accounts[sender].name);
    const Report report = ReadReport(game);
    const std::string identity = Identity(report);
    const std::string pair = Players(report), resent = Identity(report, false);
    const bool has_start = !report.start.empty();

    WebServiceRecords::Transaction transaction(*records);
    bool same = false, counted = false;
    // The game counted already, or the same game (players, scores, room,
    // type) sent again with another start near its own (or none), or with
    // other rules.
    if (!transaction.IsOpen() || !records->SecretUnchanged(accounts[sender], &same) || !same ||
        !records->CountedOrNear(identity, resent, has_start, start, time_now, times.shortest_game_seconds, &counted))
        return "X NODB";
    if (counted) return Levels(*records, report);
    std::vector<std::string> senders;
    // Reports older than the pairing window can pair with nothing any more.
    if (!records->ForgetPendingReports(time_now - times.pair_seconds) ||
        !records->PendingSenders(identity, time_now - times.pair_seconds, &senders))
        return "X NODB";
    if (std::find(senders.begin(), senders.end(), sender_key) != senders.end()) return "Y";
    const bool pairs =
        std::any_of(senders.begin(), senders.end(), [&](const std::string& other) { return other != sender_key; });
    std::string answer = "Y";
    if (pairs)
    {
        // A counted game's start is kept while a start near it is taken.
        const long long keep_start_seconds =
            k_start_behind_seconds + k_start_ahead_seconds + times.shortest_game_seconds;
        answer = Rate(*records, report);
        if (answer.empty() || !AddGame(*records, report, {accounts[0].id, accounts[1].id}) ||
            !records->CountGame(identity) ||
            !records->AddCountedStart(pair, resent, has_start, start, time_now, time_now - keep_start_seconds))
            return "X NODB";
    }
    else
    {
        long long pending = 0;
        if (!records->PendingReportsOf(sender_key, &pending)) return "X NODB";
        // A player's reports wait a day for their other sides: past the
        // bound the one that waited longest makes room, so that no report
        // of a real game is refused for opponents that never reported.
        if (pending >= k_max_pending_reports && !records->ForgetOldestPendingReportOf(sender_key)) return "X NODB";
        if (!records->AddPendingReport(identity, sender_key, time_now)) return "X NODB";
    }
    if (!records->AddEntryText("submitted_games", sender_key, WebServiceKeptReport(game)) || !transaction.Commit())
        return "X NODB";
    return answer;
}

// A whole number of a chat's text, as the game writes one ("%d"), read as
// atoi reads it but within its bounds: its digits are counted before any is
// added up, and a number of more than nine (past an int's range) reads as a
// text that holds none, 0.
int ChatNumber(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && isspace((unsigned char)text[at]))
        at++;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) at++;
    while (at + 1 < text.size() && text[at] == '0' && isdigit((unsigned char)text[at + 1]))
        at++;
    size_t end = at;
    while (end < text.size() && isdigit((unsigned char)text[end]))
        end++;
    if (end - at > 9) return 0;
    int number = 0;
    for (; at < end; at++)
        number = number * 10 + (text[at] - '0');
    return negative ? -number : number;
}

// "#VER:..#PR:..#RO:..#GT:..#UN1:..", then "_#P_n_#T_text" per line, then "##".
bool ReadChat(const std::string& text, json* out)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "##") != 0) return false;
    const std::string body = text.substr(0, text.size() - 2);
    const size_t first = body.find("_#P_");
    const std::string head = body.substr(0, first);
    json record = {{"head", head}, {"players", json::array()}, {"lines", json::array()}};
    auto field = [&](const std::string& tag) -> std::string
    {
        size_t at = head.find(tag);
        if (at == std::string::npos) return "";
        at += tag.size();
        size_t end = head.find('#', at);
        return head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    };
    record["version"] = field("#VER:");
    record["program"] = field("#PR:");
    record["room_name"] = field("#RO:");
    record["game_type"] = ChatNumber(field("#GT:"));
    for (int i = 1; i <= 11; i++)
    {
        const std::string tag = "#UN" + std::to_string(i) + ":";
        if (head.find(tag) == std::string::npos) break;
        record["players"].push_back(field(tag));
    }
    if (record["version"].get<std::string>().empty() || record["program"].get<std::string>().empty()) return false;
    for (size_t at = first; at != std::string::npos;)
    {
        const size_t next = body.find("_#P_", at + 4);
        const std::string line = body.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4);
        const size_t mark = line.find("_#T_");
        if (mark == std::string::npos) return false;
        record["lines"].push_back({{"player", ChatNumber(line.substr(0, mark))}, {"text", line.substr(mark + 4)}});
        at = next;
    }
    *out = record;
    return true;
}
// A game's chat, kept when one of the game's players sent it, a few dozen
// an hour an account.
std::string KeepChat(const std::string& folder, const json& chat, const std::string& credential,
                     const std::string& address)
{
    WebServiceRecords* records = WebServiceRecords::Here(folder);
    if (!records) return "X NODB";
    WebServiceAccount sender;
    const WebServiceProof proof = Sender(*records, chat["players"], credential, address, &sender);
    if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    const std::string sender_key = WebServiceFold(sender.name);
    WebServiceRecords::Transaction transaction(*records);
    long long recent = 0;
    if (!transaction.IsOpen() ||
        !records->EntriesOf("chat_texts", sender_key, (long long)time(nullptr) - 3600, &recent))
        return "X NODB";
    if (recent >= k_max_chats_an_hour) return "N Too many chats";
    if (!records->AddEntry("chat_texts", sender_key, chat) || !transaction.Commit()) return "X NODB";
    return "Y";
}

// A player's report of an opponent: taken only with the credential of the
// reporting account ("un"), about one of the game's players it lists, its
// texts within the game's own fields, a few a minute an account. Of the
// report only the fields the game sends are kept.
std::string KeepReport(const std::string& folder, const json& sent, const std::string& address)
{
    const std::string credential = String(sent, "ph");
    const std::string reporter = String(sent, "un"), reported = String(sent, "rp");
    if (reporter.empty() || reported.empty() || reporter.size() > k_max_name_bytes ||
        reported.size() > k_max_name_bytes || sent["PNames"].size() > k_max_players)
        return "N Bad report";
    for (const char* field : {"gn", "lp", "pn", "rn"})
        if (String(sent, field).size() > k_max_field_bytes) return "N Bad report";
    bool listed = false;
    for (const json& name : sent["PNames"])
    {
        if (!name.is_string() || name.get<std::string>().size() > k_max_name_bytes) return "N Bad report";
        listed = listed || name.get<std::string>() == reported;
    }
    if (!listed) return "N Bad report";
    json report = json::object();
    for (const char* field : {"v", "gv", "gn", "ui", "un", "lv", "lp", "pn", "rn", "gt", "np", "rp", "br", "PNames"})
        if (sent.contains(field) && !sent[field].is_object()) report[field] = sent[field];
    WebServiceRecords* records = WebServiceRecords::Here(folder);
    if (!records) return "X NODB";
    WebServiceAccount account;
    if (reporter.size() > k_max_account_bytes || !records->FindAccount(reporter, &account)) return "X PWBD";
    const WebServiceProof proof = WebServiceProve(*records, account, credential, address);
    if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    const std::string sender = WebServiceFold(account.name);
    if (!WebServiceMayReport("player " + sender)) return "M You cannot make another report at this time.";
    WebServiceRecords::Transaction transaction(*records);
    if (!transaction.IsOpen() || !records->AddEntry("reported_players", sender, report) || !transaction.Commit())
        return "X NODB";
    return "Y";
}
} // namespace

void WebServiceAddResultForms(WebRouter& server, const std::string& folder, const WebServiceResultTimes& times)
{
    const std::string game_key = KeySetting("CRIBBAGE_SUBMIT_GAME_KEY", "KPV_RM_736");
    const std::string chat_key = KeySetting("CRIBBAGE_SUBMIT_CHAT_KEY", "HQT_WLD_58");
    const std::string report_key = KeySetting("CRIBBAGE_REPORT_KEY", "ZMK_TV_QOS_47");
    server.Post("/cgi-bin/network/SubmitGameIG.cgi",
                [=](const WebRequest& request, WebResponse& response)
                {
                    std::string text;
                    WebServiceSentGame game;
                    if (!OpenText(game_key, request.body, &text))
                        return response.set_content("N Bad game", "text/plain");
                    if (!WebServiceScanReport(text, &game) && !WebServiceParseReport(text, &game))
                        return response.set_content("N Bad game", "text/plain");
                    response.set_content(KeepGame(folder, times, game, request.remote_addr), "text/plain");
                });
    server.Get("/cgi-bin/network/SubmitChatTexts.cgi",
               [=](const WebRequest& request, WebResponse& response)
               {
                   std::string text;
                   json chat;
                   if (!request.has_param("c") || !OpenText(chat_key, request.get_param_value("c"), &text) ||
                       !ReadChat(text, &chat))
                       return response.set_content("N Bad chat", "text/plain");
                   const std::string credential = request.has_param("ph") ? request.get_param_value("ph") : "";
                   response.set_content(KeepChat(folder, chat, credential, request.remote_addr), "text/plain");
               });
    // A player's report of an opponent of the last rated game.
    server.Post("/cgi-bin/network/UpdateStats2IG.cgi",
                [=](const WebRequest& request, WebResponse& response)
                {
                    std::string text;
                    json report;
                    if (OpenText(report_key, request.body, &text)) report = json::parse(text, nullptr, false);
                    if (report.is_discarded() || !report.is_object() || !report.contains("rp") ||
                        !report["rp"].is_string() || !report.contains("PNames") || !report["PNames"].is_array())
                        return response.set_content("N Bad report", "text/plain");
                    response.set_content(KeepReport(folder, report, request.remote_addr), "text/plain");
                });
}

namespace
{
bool AddResultForms(WebRouter& server, const WebServiceOptions& options)
{
    // The numbers were read within their ranges (below) before the start.
    WebServiceResultTimes times;
    times.pair_seconds = (long long)options.Number("pair-seconds", (unsigned long)times.pair_seconds);
    times.shortest_game_seconds =
        (long long)options.Number("shortest-game", (unsigned long)times.shortest_game_seconds);
    // Records that cannot be opened leave the forms answering that they are not there.
    const std::string folder = options.Get("data");
    WebServiceAddResultForms(server, !folder.empty() && WebServiceRecords::Open(folder) ? folder : "", times);
    return true;
}
} // namespace

const WebServiceFormGroup web_service_result_forms = {
    "results",
    {{"pair-seconds", "S    take a game's second report within S seconds of its first (default 86400, a day)", 1,
      86400},
     {"shortest-game", "S   (tests) no game is shorter than S seconds (default 180)", 1, 3600}},
    AddResultForms,
};
