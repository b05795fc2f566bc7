#include "WebServiceAccounts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WebServiceCodec.h"
#include "WebServiceCredentials.h"
#include "WebServiceData.h"
#include "WebServiceHttp.h"
#include "WebServiceMails.h"
#include "WebServiceRecords.h"
#include "WebServiceRegistrations.h"
#include "WebServiceSecrets.h"
#include "WebServiceSenders.h"
#include "WebServiceText.h"

using nlohmann::json;

namespace
{
const size_t k_max_games = 50;
// The game's own fields: a user name of 19 characters, an e-mail address of
// 99, a social identifier of 21 ("F_" or "G_" and the site's 19).
const size_t k_max_name_bytes = 19;
const size_t k_max_email_bytes = 99;
const size_t k_max_social_bytes = 21;
// The programs an account records itself playing.
const size_t k_max_programs = 16;
// A program's or a room's name: the game keeps 63 characters, each up to
// three bytes once it is UTF-8.
const size_t k_max_field_bytes = 3 * 63;

struct Context
{
    explicit Context(const std::string& mails) : mail_folder(mails) {}
    std::string folder;
    const std::string mail_folder;
    std::string email_key, quitter_key, ratings_key, games_key, avatar_key, rankings_key;
    mutable WebServiceRegistrations registrations;
};

// An avatar's file name: a user name, a dot and an extension of 1 to 4
// letters or digits.
bool ValidAvatarName(const std::string& name);

// The credential a form carries: "ph", as the sign-in sends it.
WebServiceProof Owner(WebServiceRecords& records, const WebRequest& request, const WebServiceAccount& account)
{
    if (!request.has_param("ph")) return WebServiceProof::wrong;
    return WebServiceProve(records, account, request.get_param_value("ph"), request.remote_addr);
}

std::string KeySetting(const char* name, const char* fallback)
{
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

void Answer(WebResponse& response, const std::string& text)
{
    response.status = 200;
    response.set_content(text, "text/plain");
}

// A query value as the game codes it: URL-safe Base64 of the text, which is
// the game's Windows-1252, kept as UTF-8.
bool Decoded(const WebRequest& request, const char* name, std::string* text)
{
    if (!request.has_param(name) || !webcodec::Base64UrlDecode(request.get_param_value(name), text) || text->empty() ||
        text->find('\0') != std::string::npos)
        return false;
    *text = WebServiceFromGameText(*text);
    return true;
}

// A value the game sends as it stands (a country code, a program name).
std::string Plain(const WebRequest& request, const char* name)
{
    return request.has_param(name) ? WebServiceFromGameText(request.get_param_value(name)) : "";
}

// JSON for the game: every character beyond ASCII as an escape, which the
// game reads back into its own code page.
std::string ForGame(const json& value)
{
    return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// A user name: 1 to 19 letters, digits and blanks, no blank at either end.
bool ValidUserName(const std::string& name)
{
    if (name.empty() || name.size() > 19 || name.front() == ' ' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (!isalnum(c) && c != ' ') return false;
    return true;
}

bool ValidSocialId(const std::string& id)
{
    if (id.size() < 3 || id.size() > k_max_social_bytes || (id.compare(0, 2, "F_") != 0 && id.compare(0, 2, "G_") != 0))
        return false;
    for (unsigned char c : id)
        if (c <= ' ' || c >= 127) return false;
    return true;
}

bool ValidEmail(const std::string& email)
{
    return email.size() <= k_max_email_bytes && WebServicePlainAddress(email);
}

long long Now()
{
    return (long long)WebServiceNow();
}

// The account read again inside a form's transaction, its secret as it was
// when the credential was checked outside it.
bool Unchanged(WebServiceRecords& records, const WebServiceAccount& checked, WebServiceAccount* account)
{
    return records.AccountById(checked.id, account) && WebServiceSameSecret(checked, *account);
}

// What every action of the account form reads before it runs: the account
// the request names, when it names one that is there.
struct LoginAsk
{
    LoginAsk(const Context& context_, const WebRequest& request_, WebServiceRecords& records_)
        : context(context_), request(request_), records(records_)
    {
    }
    const Context& context;
    const WebRequest& request;
    WebServiceRecords& records;
    std::string name, email;
    bool by_name = false, by_email = false, found = false;
    WebServiceAccount account;
    // The account's status as the game reads it, one digit.
    int status = 0;
};

// Action 0: whether a name or address is free.
std::string LoginNameFree(LoginAsk& ask)
{
    if (!ask.by_name && !ask.by_email) return "X bad_data";
    return ask.found ? "N" : "Y";
}

// Action 1: a registration.
std::string LoginRegister(LoginAsk& ask)
{
    const Context& context = ask.context;
    const WebRequest& request = ask.request;
    WebServiceRecords* records = &ask.records;
    const std::string& name = ask.name;
    const std::string& email = ask.email;
    // Two letters, or "??" from a computer whose locale names no country:
    // such a player still signs up and picks a country later.
    const std::string country_sent = request.has_param("cc") ? request.get_param_value("cc") : "";
    std::string social_id;
    const bool has_password = request.has_param("ph");
    const bool has_social = Decoded(request, "fb", &social_id);
    if (!ask.by_email || !ValidEmail(email)) return "X bad_email";
    if (!ask.by_name || !ValidUserName(name)) return "X bad_uname";
    if (has_password == has_social || country_sent.size() != 2) return "X bad_data";
    if (has_social && !ValidSocialId(social_id)) return "X bad_data";
    if (has_password && !WebServicePasswordHashWellFormed(request.get_param_value("ph"))) return "X bad_data";
    WebServiceAccount holder;
    if (records->FindAccount(email, &holder)) return "X email";
    if (records->FindAccount(name, &holder)) return "X uname";
    if (has_social && records->SocialIdTaken(social_id)) return "X bad_data";
    // Every check passed. Past its bounds a registration costs only the reads
    // above: it is refused here, before it waits for a worker that
    // stretches. Its place is taken only where the stretch will run, and
    // before it, so that a form that goes on to such a worker takes no place
    // twice. Its activation mail is within the bounds of the mails to its
    // mailbox, as every mail is: so that strangers' registrations under one
    // mailbox's addresses mail it no more than their network's share.
    std::string full;
    if (!WebServiceMailboxHasRoom(*records, email, request.remote_addr, Now(), &full)) return "X NODB";
    if (!full.empty()) return full;
    if (!context.registrations.HasRoom(request.remote_addr)) return "X too_many";
    if (has_password) WebServiceBeforeStretch();
    WebServiceRegistrationPlace place(context.registrations, request.remote_addr);
    if (!place.Taken()) return "X too_many";
    WebServiceAccount made;
    made.name = name;
    made.email = email;
    made.country = WebServiceFromGameText(country_sent);
    // Made by a social sign-in: its identifier is its credential, for good.
    if (has_social) made.social_id = social_id;
    // The password is stretched before the transaction.
    if (has_password && !WebServiceNewPassword(request.get_param_value("ph"), &made)) return "X bad_data";
    WebServiceMail mail(context.mail_folder, request, email, WebServiceActivationText(name));
    if (!mail.Written()) return "X NODB";
    WebServiceRecords::Transaction transaction(*records);
    if (!transaction.IsOpen()) return "X NODB";
    if (records->FindAccount(email, &holder)) return "X email";
    if (records->FindAccount(name, &holder)) return "X uname";
    if (has_social && records->SocialIdTaken(social_id)) return "X bad_data";
    if (!WebServiceMailboxHasRoom(*records, email, request.remote_addr, mail.sent, &full)) return "X NODB";
    if (!full.empty()) return full;
    if (!records->AddAccount(&made)) return "X NODB";
    WebServiceActivation activation;
    activation.account = made.id;
    activation.registered = activation.sent = activation.day_start = mail.sent;
    activation.day_sends = 1;
    // The address it is made from is a place its credential is proven at.
    if (!records->AddConfirmation(mail.token, mail.Link(made.id, "activate")) || !records->SaveActivation(activation) ||
        !WebServiceCountMailboxMail(*records, email, request.remote_addr, mail.sent) ||
        !WebServiceProvePlace(*records, made.id, WebAddressKey(request.remote_addr), WebServiceNow()) ||
        !transaction.Commit())
        return "X NODB";
    mail.Keep();
    place.Keep();
    WebServiceRemember(made, has_password ? request.get_param_value("ph") : social_id, request.remote_addr);
    return "Y";
}

// Action 2: the account's status. An account without a password says so,
// but only to its owner, as every read of an account does: its credential is
// its identifier.
std::string LoginStatus(LoginAsk& ask)
{
    return "Y " + std::to_string(ask.status) + (ask.account.HasPassword() ? "" : " ");
}

// The activation mail again, for action 3 and for action 6 of an account not
// yet activated: it replaces the one before, mail and link. Past the
// account's bounds, or for an account activated already, nothing is sent and
// `bounded` is the answer; past its mailbox's, `mailbox_full` when it is
// given, else the mailbox's own refusal. An address kept from before that is
// not a plain one is not mailed: `bounded` again, or "X bad_email".
std::string SendActivation(LoginAsk& ask, const char* sent, const char* bounded, const char* mailbox_full)
{
    const WebServiceAccount& account = ask.account;
    WebServiceActivation activation;
    bool found = false;
    std::string full;
    // Read before the mail is written: a bounded re-send costs no file. The
    // mailbox first, so that the account's own bound, read after it, is
    // never older: a re-send refused by both is told the account's.
    if (!WebServiceMailboxHasRoom(ask.records, account.email, ask.request.remote_addr, Now(), &full) ||
        !ask.records.FindActivation(account.id, &activation, &found))
        return "X NODB";
    if (!WebServiceMaySendActivation(account.status, found ? &activation : nullptr, Now())) return bounded;
    if (!WebServicePlainAddress(account.email))
    {
        fprintf(stderr, "cribbage-webservice: activation of account %lld not mailed: its address is not a plain one\n",
                account.id);
        return mailbox_full ? bounded : "X bad_email";
    }
    if (!full.empty()) return mailbox_full ? mailbox_full : full;
    WebServiceMail mail(ask.context.mail_folder, ask.request, account.email, WebServiceActivationText(account.name));
    if (!mail.Written()) return "X NODB";
    std::vector<std::string> replaced;
    {
        WebServiceRecords::Transaction transaction(ask.records);
        WebServiceAccount now;
        if (!transaction.IsOpen() || !Unchanged(ask.records, account, &now) ||
            !ask.records.FindActivation(account.id, &activation, &found) ||
            !WebServiceMailboxHasRoom(ask.records, account.email, ask.request.remote_addr, mail.sent, &full))
            return "X NODB";
        if (!WebServiceMaySendActivation(now.status, found ? &activation : nullptr, mail.sent)) return bounded;
        if (!full.empty()) return mailbox_full ? mailbox_full : full;
        // An account from before the activations were recorded starts its
        // record now, in use: nothing ever removed it before.
        if (!found)
        {
            activation = WebServiceActivation();
            activation.account = account.id;
            activation.in_use = true;
        }
        WebServiceCountMail(&activation, mail.sent);
        if (!ask.records.ForgetConfirmations(account.id, "activate", &replaced) ||
            !ask.records.AddConfirmation(mail.token, mail.Link(account.id, "activate")) ||
            !ask.records.SaveActivation(activation) ||
            !WebServiceCountMailboxMail(ask.records, account.email, ask.request.remote_addr, mail.sent) ||
            !transaction.Commit())
            return "X NODB";
    }
    mail.Keep();
    WebServiceRemoveMails(ask.context.mail_folder, replaced);
    return sent;
}

// Action 3: the activation mail sent again; "X MLTM" when one was sent the
// account a short while ago (older programs show it as an error of their
// own), "X MBTM" and the seconds to wait when its mailbox was mailed.
std::string LoginResendActivation(LoginAsk& ask)
{
    return SendActivation(ask, "Y", ask.account.status != 0 ? "Y" : "X MLTM", nullptr);
}

// Action 6: the status, with the activation mail sent again while it is 0
// and its bounds allow.
std::string LoginStatusOrActivate(LoginAsk& ask)
{
    if (ask.status == 0) return SendActivation(ask, "Y 0", "Y 0", "Y 0");
    return "Y " + std::to_string(ask.status);
}

// Action 5: the account's details.
std::string LoginDetails(LoginAsk& ask)
{
    const WebServiceAccount& account = ask.account;
    const json info = {{"un", account.name}, {"em", account.email}, {"cc", account.country}, {"ave", account.avatar}};
    return "Y " + ForGame(info);
}

// Action 7: a program the player uses, recorded.
std::string LoginAddProgram(LoginAsk& ask)
{
    const std::string program = Plain(ask.request, "pr");
    if (program.empty() || ask.request.get_param_value("pr").size() > 64 || !ask.by_email) return "X bad_data";
    WebServiceRecords::Transaction transaction(ask.records);
    WebServiceAccount now;
    std::vector<std::string> programs;
    if (!transaction.IsOpen() || !Unchanged(ask.records, ask.account, &now) ||
        !ask.records.AccountPrograms(ask.account.id, &programs))
        return "X NODB";
    if (std::find(programs.begin(), programs.end(), program) != programs.end()) return "Y";
    // A record of the programs the player uses, not a list anyone can grow.
    if (programs.size() >= k_max_programs) return "X bad_data";
    return ask.records.AddAccountProgram(ask.account.id, program) && transaction.Commit() ? "Y" : "X NODB";
}

// Action 8: the account's one change of name.
std::string LoginRename(LoginAsk& ask)
{
    std::string new_name;
    if (!ask.by_name || !Decoded(ask.request, "nun", &new_name) || !ValidUserName(new_name)) return "X bad_uname";
    WebServiceRecords::Transaction transaction(ask.records);
    WebServiceAccount now, holder;
    if (!transaction.IsOpen() || !Unchanged(ask.records, ask.account, &now)) return "X NODB";
    if (now.renamed) return "X UNCB";
    if (ask.records.FindAccount(new_name, &holder)) return "X NUNE";
    // A pending confirmation names the account, and so follows it.
    now.name = new_name;
    now.renamed = true;
    return ask.records.SaveAccount(now) && transaction.Commit() ? "Y" : "X NODB";
}

// The account form's actions ("ac"). What reads or changes an account, or
// mails its owner, is the owner's alone: the request carries the account's
// credential as the sign-in does.
struct LoginAction
{
    const char* code;
    std::string (*run)(LoginAsk&);
    bool owner_only;
};
const LoginAction k_login_actions[] = {
    {"0", LoginNameFree, false},        {"1", LoginRegister, false}, {"2", LoginStatus, true},
    {"3", LoginResendActivation, true}, {"5", LoginDetails, true},   {"6", LoginStatusOrActivate, true},
    {"7", LoginAddProgram, true},       {"8", LoginRename, true},
};

// An owner paused at an address her account has not proven (strangers'
// wrong guesses spent the budget all such addresses share) is mailed, once an
// hour at most, a link that makes that address one of her account's own when
// it is opened from there within the hour. Only a refusal that carried her
// own credential mails her, checked after its answer has gone (against the
// mark of her credential last proven, or stretched a few times an hour:
// WebServiceTakePausedCheck), so strangers' guesses never spend the hour's
// mail and learn nothing from it; the answer is the refusal all the same, and
// the link is worth nothing but from that address. `at`: when the sign-in was
// refused.
void MailNewPlace(const Context& context, WebServiceRecords& records, const WebRequest& request,
                  const WebServiceAccount& account, long long at)
{
    bool mailed = false;
    const long long now = Now();
    if (!records.MailedSince(account.id, "place", now - web_service_place_link_seconds, &mailed) || mailed) return;
    if (!WebServicePlainAddress(account.email))
    {
        fprintf(stderr, "cribbage-webservice: new place of account %lld not mailed: its address is not a plain one\n",
                account.id);
        return;
    }
    std::string full;
    if (!WebServiceMailboxHasRoom(records, account.email, request.remote_addr, now, &full) || !full.empty()) return;
    WebServiceMail mail(context.mail_folder, request, account.email,
                        WebServiceNewPlaceText(account.name, request.remote_addr, at));
    if (!mail.Written()) return;
    WebServiceConfirmation link = mail.Link(account.id, "place");
    link.until = mail.sent + web_service_place_link_seconds;
    link.place = WebAddressKey(request.remote_addr);
    WebServiceRecords::Transaction transaction(records);
    if (!transaction.IsOpen() ||
        !records.MailedSince(account.id, "place", now - web_service_place_link_seconds, &mailed) || mailed ||
        !WebServiceMailboxHasRoom(records, account.email, request.remote_addr, mail.sent, &full) || !full.empty() ||
        !records.AddConfirmation(mail.token, link) ||
        !WebServiceCountMailboxMail(records, account.email, request.remote_addr, mail.sent) || !transaction.Commit())
        return;
    mail.Keep();
}

// The check of a refused sign-in taken for a paused account, once its answer
// has gone: run whatever the mail's bounds say, so that the service's work is
// the same for a right credential and a wrong one.
void CheckPausedSignIn(const Context& context, const WebRequest& request, const WebServiceAccount& checked,
                       long long at, WebServicePausedCheck check)
{
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    WebServiceAccount account;
    if (!records || !WebServicePausedCheckIsOwn(checked, request.get_param_value("ph"), check) ||
        !Unchanged(*records, checked, &account))
        return;
    MailNewPlace(context, *records, request, account, at);
}

// `later`: set to what is left to do once the answer has gone.
std::string Login(const Context& context, const WebRequest& request, std::function<void(const Context&)>* later)
{
    const std::string code = request.has_param("ac") ? request.get_param_value("ac") : "";
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    if (!records) return "X NODB";
    LoginAsk ask(context, request, *records);
    ask.by_email = Decoded(request, "em", &ask.email);
    ask.by_name = Decoded(request, "un", &ask.name);
    // Nothing longer than the game's own fields is looked up.
    if ((ask.by_name && ask.name.size() > k_max_name_bytes) || (ask.by_email && ask.email.size() > k_max_email_bytes))
        return code == "1" ? "X bad_data" : "X UNUN";
    ask.found = (ask.by_name || ask.by_email) && records->FindAccount(ask.by_name ? ask.name : ask.email, &ask.account);
    const LoginAction* action = nullptr;
    for (const LoginAction& each : k_login_actions)
        if (code == each.code) action = &each;
    if (action && !action->owner_only) return action->run(ask);
    if (!ask.found) return (ask.by_name || ask.by_email) ? "X UNUN" : "X bad_data";
    if (!action) return "X bad_data";
    ask.status = std::min(9, std::max(0, ask.account.status));
    const WebServiceProof proof = Owner(*records, request, ask.account);
    const WebServicePausedCheck check =
        proof == WebServiceProof::limited
            ? WebServiceTakePausedCheck(*records, ask.account, request.get_param_value("ph"), request.remote_addr)
            : WebServicePausedCheck::none;
    if (check != WebServicePausedCheck::none)
        *later = [request, account = ask.account, at = Now(), check](const Context& context)
        { CheckPausedSignIn(context, request, account, at, check); };
    if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    return action->run(ask);
}

// A POSTed envelope under the key as a JSON object; the zero byte that ends
// the game's text, inside or behind the envelope, is dropped.
bool OpenJson(const std::string& key, std::string body, json* object)
{
    while (!body.empty() && body.back() == '\0')
        body.pop_back();
    std::string plain;
    if (!webcodec::Open(key, body, &plain, 65536)) return false;
    plain = WebServiceFromGameText(plain.substr(0, plain.find('\0')));
    *object = json::parse(plain, nullptr, false);
    return !object->is_discarded() && object->is_object();
}

std::string Text(const json& object, const char* name)
{
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The table a data script answers: "Y " and the envelope of its JSON.
std::string Table(const std::string& key, const json& rows, size_t columns)
{
    json table = {{"rc", rows.size()}, {"num_cols", columns}, {"rows", rows}};
    std::string envelope;
    if (!webcodec::Seal(key, ForGame(table), &envelope)) return "X Server error";
    return "Y " + envelope;
}

std::string Cell(const std::vector<std::string>& cells, size_t index)
{
    return index < cells.size() ? cells[index] : "";
}

// The query's program, room and game type.
WebServiceTable TableOf(const json& query)
{
    auto type = query.find("game_type");
    return {Text(query, "program"), Text(query, "room_name"),
            type != query.end() && type->is_number_integer() ? type->get<long long>() : -2LL};
}

std::string Ratings(const Context& context, WebServiceRecords& records, const json& query)
{
    (void)context;
    json rows = json::array();
    WebServiceRating rating;
    if (records.FindRating(TableOf(query), Text(query, "user_name"), &rating))
        rows.push_back({{"_0", rating.player},
                        {"_1", std::to_string(rating.level)},
                        {"_2", std::to_string(rating.played)},
                        {"_3", std::to_string(rating.won)},
                        {"_4", std::to_string(rating.lost)}});
    return Table(context.ratings_key, rows, 5);
}

// The rankings of one program's game type, best level first (then most
// games, then name): with few players the whole table, otherwise its first
// ten rows and the eleven around the asking player (or after the first ten
// when the player has no rating). Each part is read from the level index, so
// the answer costs the same however many players are rated.
std::string Rankings(const Context& context, WebServiceRecords& records, const json& query)
{
    const WebServiceTable table = TableOf(query);
    long long count = 0, own = -1;
    WebServiceRating rating;
    if (!records.RatedCount(table, &count) || !records.RatingPlace(table, Text(query, "user_name"), &own, &rating))
        return "X NODB";
    const long long top_rows = count > 20 ? 10 : 0;
    long long first = 0, last = count - 1;
    std::vector<WebServiceRating> top, values;
    if (top_rows)
    {
        first = std::max(top_rows, (own >= 0 ? own : top_rows) - 5);
        last = std::min(count - 1, first + 10);
        first = std::max(top_rows, last - 10);
        bool ok = records.TopRatings(table, 0, top_rows, &top);
        // Around the player from the player's own row; a player among the
        // first ten sees the rows after them, a few from the top.
        if (own >= first)
            ok = ok && records.RatingsAround(table, rating, own - first, last - own + 1, &values);
        else
            ok = ok && records.TopRatings(table, first, last - first + 1, &values);
        if (!ok) return "X NODB";
    }
    else if (!records.TopRatings(table, 0, count, &values))
        return "X NODB";
    auto row = [](const WebServiceRating& entry) {
        return json::array({entry.player, entry.level, entry.played, entry.won, entry.lost});
    };
    json answer = {{"range", {first, last, own}}, {"values", json::array()}, {"top", json::array()}};
    for (const WebServiceRating& entry : top)
        answer["top"].push_back(row(entry));
    for (const WebServiceRating& entry : values)
        answer["values"].push_back(row(entry));
    std::string envelope;
    if (!webcodec::Seal(context.rankings_key, ForGame(answer) + std::string(1, '\0'), &envelope))
        return "X Server error";
    return "Y " + envelope;
}

std::string Games(const Context& context, WebServiceRecords& records, const json& query)
{
    json rows = json::array();
    std::vector<WebServiceGame> games;
    // The player's newest games first, through the index of each game's players.
    if (!records.RecentGames(TableOf(query), Text(query, "user_name"), k_max_games, &games)) return "X NODB";
    for (const WebServiceGame& game : games)
    {
        json row = json::object();
        for (size_t j = 0; j < 4; j++)
        {
            row["_" + std::to_string(j)] = Cell(game.players, j);
            row["_" + std::to_string(j + 4)] = j < game.scores.size() ? std::to_string(game.scores[j]) : "";
        }
        row["_8"] = game.date;
        row["_9"] = "";
        row["_10"] = std::to_string(game.mask);
        rows.push_back(row);
    }
    return Table(context.games_key, rows, 11);
}

// A new e-mail address, mailed a link that makes it the account's: one
// pending change an account, each mail replacing the one before, file and
// link, and mailed within the bounds of the activation mails, counted for the
// account, and within its mailbox's (so that many accounts cannot mail one
// mailbox more than their network's share). Past the account's the answer
// is "X MLTM" (older programs show it as an error of their own), past the
// mailbox's "X MBTM" and the seconds to wait.
std::string ChangeEmail(const Context& context, const WebRequest& request, const json& change)
{
    const std::string user_name = Text(change, "un"), old_email = Text(change, "oe"), new_email = Text(change, "ne");
    if (WebServiceJsonNumber(change, "v") != 1 || !ValidEmail(new_email) || user_name.size() > k_max_name_bytes)
        return "N ";
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    WebServiceAccount account, holder;
    if (!records || !records->FindAccount(user_name, &account) ||
        WebServiceFold(account.email) != WebServiceFold(old_email) ||
        !WebServiceIsOwn(*records, account, Text(change, "ph"), request.remote_addr))
        return "N ";
    WebServiceMailings mailed;
    bool found = false;
    std::string full;
    // Read before the mail is written: a bounded change costs no file. The
    // mailbox first, so that the account's own bound, read after it, is
    // never older: a change refused by both is told the account's.
    if (!WebServiceMailboxHasRoom(*records, new_email, request.remote_addr, Now(), &full) ||
        !records->FindEmailChanges(account.id, &mailed, &found))
        return "N ";
    if (!WebServiceMayMailAgain(found ? &mailed : nullptr, Now())) return "X MLTM";
    if (!full.empty()) return full;
    WebServiceMail mail(context.mail_folder, request, new_email, WebServiceNewAddressText(account.name));
    if (!mail.Written()) return "N ";
    std::vector<std::string> replaced;
    {
        WebServiceRecords::Transaction transaction(*records);
        WebServiceAccount now;
        if (!transaction.IsOpen() || !Unchanged(*records, account, &now) ||
            !records->FindEmailChanges(account.id, &mailed, &found) ||
            !WebServiceMailboxHasRoom(*records, new_email, request.remote_addr, mail.sent, &full))
            return "N ";
        if (!WebServiceMayMailAgain(found ? &mailed : nullptr, mail.sent)) return "X MLTM";
        if (!full.empty()) return full;
        if (records->FindAccount(new_email, &holder) && holder.id != account.id) return "N ";
        if (!found) mailed = WebServiceMailings();
        WebServiceCountMail(&mailed, mail.sent);
        if (!records->ForgetConfirmations(account.id, "email", &replaced) ||
            !records->AddConfirmation(mail.token, WebServiceNewAddressLink(mail, account.id, new_email)) ||
            !records->SaveEmailChanges(account.id, mailed) ||
            !WebServiceCountMailboxMail(*records, new_email, request.remote_addr, mail.sent) || !transaction.Commit())
            return "N ";
    }
    mail.Keep();
    WebServiceRemoveMails(context.mail_folder, replaced);
    return "Y ";
}

// A mail's link opened, once. An activation's link activates the account and
// takes every activation mail of it along; a new place's link is taken only
// from the address it names, within its hour, and is left for that address
// when opened from another (a mail reader that fetches links to look at them,
// or the owner on another device), which is told so. `status`: the answer's.
std::string Confirm(const Context& context, const WebRequest& request, const std::string& token, int* status)
{
    *status = 404;
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    if (!records) return "";
    std::vector<std::string> used;
    std::string said;
    {
        WebServiceRecords::Transaction transaction(*records);
        WebServiceConfirmation what;
        bool found = false;
        if (!transaction.IsOpen() || !records->FindConfirmation(token, &what, &found) || !found) return "";
        const long long now = Now();
        if (what.until && now > what.until) return "";
        if (what.kind == "place" && what.place.empty()) return "";
        if (what.kind == "place" && WebAddressKey(request.remote_addr) != what.place)
        {
            *status = 403;
            return "Open this link from the device that tried to sign in: it works only from there, within the "
                   "hour of its mail.";
        }
        // A new place's link, used, still counts as its hour's mail.
        if (!(what.kind == "place" ? records->SpendConfirmation(token) : records->ForgetConfirmation(token))) return "";
        if (!what.mail.empty()) used.push_back(what.mail);
        WebServiceAccount account, holder;
        if (records->AccountById(what.account, &account))
        {
            bool saved = true;
            if (what.kind == "activate")
            {
                account.status = 1;
                said = "Your account is active.";
                saved = records->ForgetConfirmations(account.id, "activate", &used) &&
                        records->ForgetActivation(account.id) && records->SaveAccount(account);
            }
            else if (what.kind == "email" && (!records->FindAccount(what.email, &holder) || holder.id == account.id))
            {
                account.email = what.email;
                said = "Your new e-mail address is confirmed.";
                saved = records->SaveAccount(account);
            }
            else if (what.kind == "place")
            {
                said = "This address is now one of your account's own: sign in again from it.";
                saved = WebServiceProvePlace(*records, account.id, what.place, (double)now);
            }
            if (!saved) return "";
        }
        if (!transaction.Commit()) return "";
    }
    WebServiceRemoveMails(context.mail_folder, used);
    if (!said.empty()) *status = 200;
    return said;
}

bool ValidExtension(const std::string& extension)
{
    if (extension.empty() || extension.size() > 4) return false;
    for (unsigned char c : extension)
        if (!isalnum(c)) return false;
    return true;
}

bool ValidAvatarName(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && ValidUserName(name.substr(0, dot)) && ValidExtension(name.substr(dot + 1));
}

// "UN:" name "_^_" extension "_~_" credential "_#_" and the picture's bytes.
// Only the account's owner may replace its picture.
std::string StoreAvatar(const Context& context, const WebRequest& request, const std::string& packet)
{
    const size_t name_end = packet.find("_^_");
    const size_t extension_end = name_end == std::string::npos ? name_end : packet.find("_~_", name_end + 3);
    const size_t credential_end =
        extension_end == std::string::npos ? extension_end : packet.find("_#_", extension_end + 3);
    if (packet.compare(0, 3, "UN:") != 0 || credential_end == std::string::npos) return "N";
    const std::string name = packet.substr(3, name_end - 3);
    const std::string extension = WebServiceFold(packet.substr(name_end + 3, extension_end - name_end - 3));
    const std::string credential = packet.substr(extension_end + 3, credential_end - extension_end - 3);
    const std::string picture = packet.substr(credential_end + 3);
    if (!ValidUserName(name) || !ValidExtension(extension) || credential.empty() || picture.empty()) return "N";
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    if (!records) return "X NODB";
    WebServiceAccount account;
    if (!records->FindAccount(name, &account)) return "X UNUN";
    const WebServiceProof proof = WebServiceProve(*records, account, credential, request.remote_addr);
    if (proof != WebServiceProof::own) return WebServiceRefusal(proof);
    const std::string folder = context.folder + "/avatars";
    mkdir(folder.c_str(), 0700);
    if (!WebServiceWriteFile(folder + "/" + account.name + "." + extension, picture)) return "X NODB";
    WebServiceRecords::Transaction transaction(*records);
    WebServiceAccount now;
    if (!transaction.IsOpen() || !Unchanged(*records, account, &now)) return "X NODB";
    now.avatar = extension;
    return records->SaveAccount(now) && transaction.Commit() ? "Y" : "X NODB";
}

// A player's report that a player left a game: taken only with the
// credential of the account it names as the quitter or as the reporter, its
// texts no longer than the game's own fields, a few a minute an account. Of
// the report only the fields the game sends are kept.
std::string KeepQuitter(const Context& context, const WebRequest& request, const json& sent)
{
    const std::string quitter = Text(sent, "quitter"), reporter = Text(sent, "reporter");
    const std::string credential = Text(sent, "ph");
    if (quitter.size() > k_max_name_bytes || reporter.size() > k_max_name_bytes ||
        Text(sent, "program").size() > k_max_field_bytes || Text(sent, "room_short").size() > k_max_field_bytes)
        return "N ";
    json report = json::object();
    for (const char* field : {"version", "quitter", "program", "room_short", "game_type", "reporter"})
        if (sent.contains(field) && (sent[field].is_string() || sent[field].is_number())) report[field] = sent[field];
    WebServiceRecords* records = WebServiceRecords::Here(context.folder);
    if (!records) return "X NODB";
    std::string sender;
    WebServiceProof refused = WebServiceProof::wrong;
    for (const std::string& name : {quitter, reporter})
    {
        WebServiceAccount account;
        if (name.empty() || !records->FindAccount(name, &account)) continue;
        const WebServiceProof proof = WebServiceProve(*records, account, credential, request.remote_addr);
        if (proof == WebServiceProof::own)
            sender = WebServiceFold(account.name);
        else if (proof != WebServiceProof::wrong)
            refused = proof;
    }
    if (sender.empty()) return WebServiceRefusal(refused);
    if (!WebServiceMayReport("quitter " + sender)) return "N ";
    WebServiceRecords::Transaction transaction(*records);
    if (!transaction.IsOpen() || !records->AddEntry("quitters", sender, report) || !transaction.Commit())
        return "X NODB";
    return "Y ";
}
} // namespace

bool WebServiceAddAccountForms(WebRouter& server, const WebServiceOptions& options, const std::string& folder)
{
    const bool open = !folder.empty();
    auto context = std::make_shared<Context>(WebServiceMailFolder(options));
    context->folder = folder;
    context->email_key = KeySetting("CRIBBAGE_EMAIL_KEY", "VRQ_J_PLOVU_73");
    context->quitter_key = KeySetting("CRIBBAGE_QUITTER_KEY", "TWD_HAK_SM_64");
    context->ratings_key = KeySetting("CRIBBAGE_RATINGS_KEY", "PLW_SOMBERLY_37");
    context->games_key = KeySetting("CRIBBAGE_GAMES_KEY", "QZT_HOLVER_82");
    context->avatar_key = KeySetting("CRIBBAGE_AVATAR_KEY", "HMS_OKEZ_29");
    context->rankings_key = KeySetting("CRIBBAGE_RANKINGS_KEY", "TOLM_VAN_473");
    context->registrations.per_address = options.registrations_per_address;
    context->registrations.per_minute = options.registrations_per_minute;
    // Read within its range (below), ten years, before the start.
    if (options.Has("minutes-ahead")) WebServiceSetClockAhead((double)options.Number("minutes-ahead", 0) * 60.0);

    server.Post("/cgi-bin/network/UploadAvatarIG.cgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    // A picture of at most 256 x 256 pixels, or a small file as it was.
                    std::string packet;
                    if (!open || !webcodec::Unpack(context->avatar_key, request.body, &packet, 5u * 1024u * 1024u))
                        return Answer(response, "N");
                    const std::string stored = StoreAvatar(*context, request, packet);
                    Answer(response, stored == "Y" ? "Y " + std::to_string(request.body.size()) : stored);
                });
    server.GetUnder("/network/avatars/",
                    [context, open](const WebRequest& request, WebResponse& response)
                    {
                        const std::string& name = request.rest;
                        std::string picture;
                        if (!open || !ValidAvatarName(name) ||
                            !WebServiceReadFile(context->folder + "/avatars/" + name, &picture))
                        {
                            response.status = 404;
                            return;
                        }
                        response.set_content(picture, "application/octet-stream");
                    });

    server.Get("/cgi-bin/network/AccountsLogin.cgi",
               [context, open](const WebRequest& request, WebResponse& response)
               {
                   std::function<void(const Context&)> later;
                   Answer(response, Login(*context, request, &later));
                   if (later) response.after = [context, later] { later(*context); };
               });
    server.Get("/cgi-bin/network/Confirm.cgi",
               [context, open](const WebRequest& request, WebResponse& response)
               {
                   const std::string token = request.has_param("t") ? request.get_param_value("t") : "";
                   int status = 404;
                   const std::string said =
                       token.size() == 32 && open ? Confirm(*context, request, token, &status) : "";
                   response.status = said.empty() ? 404 : status;
                   response.set_content("<!DOCTYPE html><html><body><p>" +
                                            (said.empty() ? std::string("This link is not valid any more.") : said) +
                                            "</p></body></html>",
                                        "text/html");
               });
    server.Post("/cgi-bin/network/ChangeEmail.cgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    json change;
                    if (!OpenJson(context->email_key, request.body, &change)) return Answer(response, "N ");
                    Answer(response, ChangeEmail(*context, request, change));
                });
    server.Post("/cgi-bin/network/UpdateStatsIG.cgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    json report;
                    if (!OpenJson(context->quitter_key, request.body, &report) ||
                        WebServiceJsonNumber(report, "version") != 1 || Text(report, "quitter").empty() || !open)
                        return Answer(response, "N ");
                    Answer(response, KeepQuitter(*context, request, report));
                });
    server.Post("/cgi-bin/network/GetRatings.cgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->ratings_key, request.body, &query)) return Answer(response, "X Bad query");
                    WebServiceRecords* records = WebServiceRecords::Here(context->folder);
                    if (!records) return Answer(response, "X NODB");
                    Answer(response, Ratings(*context, *records, query));
                });
    server.Post("/cgi-bin/network/GetRatingsIG.fcgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->rankings_key, request.body, &query)) return Answer(response, "X Bad query");
                    WebServiceRecords* records = WebServiceRecords::Here(context->folder);
                    if (!records) return Answer(response, "X NODB");
                    Answer(response, Rankings(*context, *records, query));
                });
    server.Post("/cgi-bin/network/GetGames.cgi",
                [context, open](const WebRequest& request, WebResponse& response)
                {
                    json query;
                    if (!OpenJson(context->games_key, request.body, &query)) return Answer(response, "X Bad query");
                    WebServiceRecords* records = WebServiceRecords::Here(context->folder);
                    if (!records) return Answer(response, "X NODB");
                    Answer(response, Games(*context, *records, query));
                });
    return true;
}

namespace
{
bool AddAccountForms(WebRouter& server, const WebServiceOptions& options)
{
    // Records that cannot be opened leave the forms answering that they are not there.
    const std::string folder = options.Get("data");
    return WebServiceAddAccountForms(server, options, !folder.empty() && WebServiceRecords::Open(folder) ? folder : "");
}
} // namespace

const WebServiceFormGroup web_service_account_forms = {
    "accounts",
    {{"mail", "FOLDER write the account mails as files in FOLDER (default: DATA/mail)"},
     {"minutes-ahead", "N  (tests) run the accounts' clock N minutes ahead", 1, 10u * 366u * 1440u}},
    AddAccountForms,
};
