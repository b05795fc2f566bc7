#pragma once
// The web service's records: one SQLite database, "records.db", in the data
// folder (--data). Its two files are the only ones that speak SQL:
// WebServiceRecords.cpp the statements the forms call, and
// WebServiceRecordsStart.cpp the start (the check, the import's writes, the
// layouts and their migrations). The forms call its
// typed functions through the records of their own thread (Here): every
// thread that runs forms has a connection of its own, opened on first use,
// with every statement prepared once for that connection. The database is in
// write-ahead-log mode, so a reader never waits for a writer; a form that
// writes waits for its turn among the process's writers (WebServiceWriters.h)
// and then takes the write lock (BEGIN IMMEDIATE), each wait at most a few
// seconds.
//
// The layout is versioned by "PRAGMA user_version": at start each migration
// the database has not had yet runs in a transaction of its own. Version 1 is
// the layout of records kept as JSON documents in columns (the service's
// first layout, into which a folder of JSON files from before is imported
// before the migrations, through WebServiceFirstLayout); version 2 gives each
// field that a form looks up, filters or ranks on a column with an index.
// A row a migration cannot carry as it is stays in the table set_aside.
//
// The start, in this order, before the service listens: Check, the import
// (WebServiceImport.h), Open. Each step on a connection of its own; a stop
// signal pending in the meantime (SIGINT or SIGTERM, blocked then) rolls the
// step back and ends it.
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WebServiceData.h"

struct WebServiceAccount
{
    long long id = 0;
    std::string name, email, country, avatar;
    int status = 0;
    bool renamed = false;
    // A password's salt (hex), its stretched digest (hex) and the rounds; or
    // the social identifier an account made by a social sign-in has.
    std::string salt, hash, social_id;
    int iterations = 0;
    bool HasPassword() const { return !hash.empty(); }
};

// One program's room and game type: the rating tables and game lists.
struct WebServiceTable
{
    std::string program, room;
    long long game_type = -1;
};

struct WebServiceRating
{
    std::string player;
    long long level = 1500, played = 0, won = 0, lost = 0;
    // Its key in the table's ranking, as read back.
    long long standing = 0;
};

struct WebServiceGame
{
    std::vector<std::string> players;
    std::vector<long long> scores;
    std::string date;
    long long mask = 0;
};

// A mail's link: what opening it does ("activate", "email": a new address,
// "place": an address made one of the account's places), when its mail was
// written (seconds since 1970) and its file in the mail folder ("" when not
// known), and when it ends (0: never).
struct WebServiceConfirmation
{
    long long account = 0;
    std::string kind, email;
    long long sent = 0, until = 0;
    std::string mail, place;
};

// The mails of one kind sent to an account: the latest, and how many since
// the current day's start.
struct WebServiceMailings
{
    long long sent = 0, day_start = 0, day_sends = 0;
};

// The mails to one mailbox within a day: all of them, and those a network's
// requests caused; the oldest of each (0 when none) and the network's latest.
struct WebServiceMailboxMails
{
    long long all = 0, all_oldest = 0;
    long long from_network = 0, network_oldest = 0, network_latest = 0;
};

// An account not yet activated: when it was made (0 when not known), its
// activation mails, and whether it is in use (which keeps it for good).
struct WebServiceActivation : WebServiceMailings
{
    long long account = 0, registered = 0;
    bool in_use = false;
};

struct WebServiceTour
{
    long long id = 0;
    std::string program, name, type, access, settings, desc1, desc2, num_players = "0", games_played = "0";
    std::string salt, hash;
    int iterations = 0;
};

// An account's failed credential checks at one place: an address key it has
// proven its credential from, or "" for every other address. The failures
// drain with time from `since`.
struct WebServiceSignIn
{
    std::string address;
    bool proven = false;
    double failures = 0, since = 0;
};

class WebServiceRecords
{
  public:
    // Checks the folder's database before anything writes it: the file and
    // its folder writable, the header of its write-ahead log intact, a
    // database of a layout this service knows (its tables and their columns
    // those of the layout its number names), no damaged page (PRAGMA
    // quick_check). A new folder or database passes.
    // False, with what is wrong on the standard error stream, the file left
    // as it was.
    static bool Check(const std::string& folder);
    // The layouts this service knows, 1 to Layouts(): a database of layout
    // n - 1 (0: a new one) takes layout n by TakeLayout, its migration and
    // its number in one transaction, as the start moves it. A layout once
    // released is never edited; a change is a new layout.
    static int Layouts();
    static bool TakeLayout(sqlite3* db, int layout);
    // Opens the folder's database for the process at start: made when new,
    // checked when Check has not, the migrations run. False (with a reason
    // on the standard error stream) when it cannot.
    static bool Open(const std::string& folder);
    // A stop signal came during a step of the start, which was rolled back.
    static bool Stopped();
    // The calling thread's records of a folder opened before; null when it
    // was never opened or its connection cannot be made.
    static WebServiceRecords* Here(const std::string& folder);
    // Test aid: every transaction of a form fails after this many writes
    // (0: never), as a full disk or a lost file would fail it.
    static void FailAfterWrites(int writes);

    ~WebServiceRecords();
    WebServiceRecords(const WebServiceRecords&) = delete;
    WebServiceRecords& operator=(const WebServiceRecords&) = delete;

    // One form's writes: begun by the constructor, kept only when Commit
    // succeeds; a write outside one is refused.
    class Transaction
    {
      public:
        explicit Transaction(WebServiceRecords& records);
        ~Transaction();
        bool IsOpen() const { return m_open; }
        bool Commit();

      private:
        WebServiceRecords& m_records;
        bool m_open;
    };

    // Accounts, found by user name (any case) or e-mail address (any case),
    // or by id. False when there is none (or on a failure).
    bool FindAccount(const std::string& name_or_email, WebServiceAccount* account);
    bool AccountById(long long id, WebServiceAccount* account);
    // Whether an account read before still has the secret it was read with
    // (its password's salt and digest, or its social identifier): false in
    // `same` when it changed or is gone. False on a failure.
    bool SecretUnchanged(const WebServiceAccount& checked, bool* same);
    // Two accounts by user name (any case) in one look-up, as a game's
    // report names its players: found[i] tells whether names[i] has one.
    // Only what a credential's check reads is read (the id, the name, the
    // salt, the hash, its iterations and the social identifier); the rest
    // is left empty. False on a failure.
    bool FindAccounts(const std::string (&names)[2], WebServiceAccount (&accounts)[2], bool (&found)[2]);
    bool SocialIdTaken(const std::string& social_id);
    bool AddAccount(WebServiceAccount* account);
    // Name, e-mail, country, avatar, status and the rename mark by id.
    bool SaveAccount(const WebServiceAccount& account);
    bool AccountPrograms(long long account, std::vector<std::string>* programs);
    bool AddAccountProgram(long long account, const std::string& program);
    bool AddConfirmation(const std::string& token, const WebServiceConfirmation& what);
    // *found tells whether there is one; false on a failure.
    bool FindConfirmation(const std::string& token, WebServiceConfirmation* what, bool* found);
    bool ForgetConfirmation(const std::string& token);
    // A link used that still counts as mailed until it ends: its place and
    // its mail's file are forgotten, so that it proves nothing any more.
    bool SpendConfirmation(const std::string& token);
    // Forgets an account's links of one kind, their mails' files added to `mails`.
    bool ForgetConfirmations(long long account, const std::string& kind, std::vector<std::string>* mails);
    // Whether the account was mailed a link of this kind since a time.
    bool MailedSince(long long account, const std::string& kind, long long since, bool* mailed);
    // Links that ended before a time, at most `limit`, forgotten; their
    // mails' files added to `mails`, their count in *forgotten.
    bool ForgetEndedLinks(long long before, size_t limit, std::vector<std::string>* mails, size_t* forgotten);
    // An account's activation; *found false when it has none.
    bool FindActivation(long long account, WebServiceActivation* activation, bool* found);
    bool SaveActivation(const WebServiceActivation& activation);
    bool ForgetActivation(long long account);
    // Accounts never activated whose activation is not in use and whose
    // latest activation mail was written before a time, the oldest first, at
    // most `limit`. An activation is marked in use where the use is seen, for
    // good (ProveSignInPlace, AddGame): an account in use is never looked at
    // again, whatever it does later.
    bool DueActivations(long long before, size_t limit, std::vector<long long>* accounts);
    // Removes an account that is still due, as DueActivations finds them (its
    // latest activation mail written before a time), decided here, in the
    // caller's transaction: one proven or activated since it was found due is
    // kept, *removed false. A removed one goes with its links and the rest of
    // its rows; its mails' files are added to `mails`.
    bool RemoveUnactivated(long long account, long long before, std::vector<std::string>* mails, bool* removed);
    // An account's e-mail change mails; *found false when it has none.
    bool FindEmailChanges(long long account, WebServiceMailings* mailed, bool* found);
    bool SaveEmailChanges(long long account, const WebServiceMailings& mailed);
    // The mails to an address's mailbox (WebServiceMailbox) sent since a
    // time, every route's and every account's together: how many, and how
    // many of them the requests of one network caused (WebNetworkKey), with
    // the oldest of each and that network's latest.
    bool MailboxMails(const std::string& address, const std::string& network, long long since,
                      WebServiceMailboxMails* mails);
    // A mail to an address's mailbox, caused from a network, counted.
    bool AddMailboxMail(const std::string& address, const std::string& network, long long sent);
    // The counts of mails sent last before a time, at most `limit` of them
    // together, forgotten: the e-mail change mails of accounts, then the
    // mails to mailboxes; their count in *forgotten.
    bool ForgetMailCounts(long long before, size_t limit, size_t* forgotten);
    bool SetDetail(const std::string& who, const std::string& tag, const std::string& value);

    // A player's rating; false when there is none.
    bool FindRating(const WebServiceTable& table, const std::string& player, WebServiceRating* rating);
    // Two players' ratings, read in one look-up, each made at the start
    // level when there is none.
    bool RatingsOf(const WebServiceTable& table, const std::string (&players)[2], WebServiceRating (&ratings)[2]);
    bool SaveRating(const WebServiceTable& table, const WebServiceRating& rating);
    // The ranked players of a table (best level first, then most games, then
    // name), each read from the level index: the count, the first rows, a
    // player's place (-1 when unrated), the rows from a place on.
    bool RatedCount(const WebServiceTable& table, long long* count);
    bool TopRatings(const WebServiceTable& table, long long offset, long long limit,
                    std::vector<WebServiceRating>* rows);
    bool RatingPlace(const WebServiceTable& table, const std::string& player, long long* place,
                     WebServiceRating* rating);
    // `before` rows ahead of the rating and `after` rows from it on, in order.
    bool RatingsAround(const WebServiceTable& table, const WebServiceRating& from, long long before, long long after,
                       std::vector<WebServiceRating>* rows);

    // A counted game; a player's account (by its id, as the form found it)
    // not yet activated is in use from then on.
    bool AddGame(const WebServiceTable& table, const WebServiceGame& game, const std::vector<long long>& accounts);
    // A player's newest games of a table, newest first.
    bool RecentGames(const WebServiceTable& table, const std::string& player, size_t limit,
                     std::vector<WebServiceGame>* games);

    // Game reports: a counted game's identity, kept for good, and the
    // reports waiting for their other side.
    // Keeps the identity and forgets the game's pending reports.
    bool CountGame(const std::string& identity);
    bool ForgetPendingReports(long long before);
    // The senders of a pair's pending reports since a time.
    bool PendingSenders(const std::string& pair, long long since, std::vector<std::string>* senders);
    bool AddPendingReport(const std::string& pair, const std::string& sender, long long time);
    // The sender's report that has waited longest for its other side, forgotten.
    bool ForgetOldestPendingReportOf(const std::string& sender);
    bool PendingReportsOf(const std::string& sender, long long* count);

    // The kept records of one kind ("submitted_games", "chat_texts",
    // "reported_players", "quitters"), each with the account that sent it.
    bool AddEntry(const char* kind, const std::string& sender, const nlohmann::json& record);
    // The record already written as its JSON text (WebServiceJsonText's).
    bool AddEntryText(const char* kind, const std::string& sender, const std::string& text);
    bool EntriesOf(const char* kind, const std::string& sender, long long since, long long* count);

    bool DeckSent(const std::string& user, const std::string& deck, bool* sent);
    bool LastDeckNumber(long long* number);
    bool AddDeck(const std::string& user, const std::string& deck, const std::string& file);

    bool TourExists(const std::string& program, const std::string& name, bool* exists);
    bool AddTour(WebServiceTour* tour);
    bool ToursOf(const std::string& program, std::vector<WebServiceTour>* tours);

    bool ChallengeLines(const std::string& period, std::string* lines);

    // Sign-ins. The place a check from an address counts at: the address's
    // own when the account proved its credential there since proven_since,
    // else "" (the rest of the world). Times are seconds since 1970.
    bool SignInPlace(long long account, const std::string& address, double proven_since, WebServiceSignIn* place);
    // One more failure at a place, the earlier ones drained by one every
    // drain_seconds.
    bool AddSignInFailure(long long account, const std::string& address, double now, double drain_seconds);
    // The account proven from an address now; its places proven before
    // forget_before forgotten. It keeps at most max_places places: the ones
    // proven longest ago go first, but none proven since keep_since; a new
    // place finds no room while every place is that recent, and is not kept.
    // An account not yet activated proven a day or more after it was made is
    // in use from then on.
    bool ProveSignInPlace(long long account, const std::string& address, double now, double forget_before,
                          double keep_since, int max_places);
    // Counted games by their players (the program and the two names) and
    // by what they are without their rules and start, each with its start or
    // none and when it was counted: whether one is near a game now (a game
    // cannot start within `window` seconds of its players' counted game's
    // start; a game without a start, or one counted without, is near one of
    // the same kind counted within them), and one more (those counted before
    // forget_before forgotten). The first read also tells whether the game's
    // own identity was counted, as one look-up.
    bool CountedOrNear(const std::string& identity, const std::string& game, bool has_start, long long start,
                       long long now, long long window, bool* counted);
    bool AddCountedStart(const std::string& players, const std::string& game, bool has_start, long long start,
                         long long now, long long forget_before);

  private:
    class Sql;
    friend class Sql;
    friend class Transaction;
    friend class WebServiceFirstLayout;
    explicit WebServiceRecords(sqlite3* db);
    sqlite3_stmt* Statement(const char* sql);
    bool Exec(const char* sql);
    static int CommitHook(void* records);
    static int WalHook(void* records, sqlite3* db, const char* name, int frames);
    void CheckpointWhenDue();

    sqlite3* m_db;
    // The frames in the write-ahead log after this connection's last commit.
    int m_wal_frames = 0;
    // By the text's address: every statement is a literal of this file.
    std::map<const char*, sqlite3_stmt*> m_statements;
    bool m_in_form = false;
    bool m_failed = false;
    int m_writes = 0;
    // The text of the last write tried, for the commit hook's refusals.
    const char* m_last_write = nullptr;
};

// The first layout's writes, as the one-time import of a data folder from
// before makes them (WebServiceImport.h): on a connection of their own, with
// no form's guard, in the import's one transaction, before the migrations
// carry the records on. Records are kept as the JSON documents given; each
// function is false when its write failed.
class WebServiceFirstLayout
{
  public:
    explicit WebServiceFirstLayout(const std::string& folder);
    ~WebServiceFirstLayout();
    WebServiceFirstLayout(const WebServiceFirstLayout&) = delete;
    WebServiceFirstLayout& operator=(const WebServiceFirstLayout&) = delete;

    // The import's transaction: its write lock taken at once, the first
    // layout made in a new database. *wanted is false, with nothing begun,
    // for a database past the first layout, which takes no files from before.
    bool Begin(bool* wanted);
    // False when it failed or a stop signal came (rolled back, and said).
    bool Commit();
    void Rollback();
    // A stop signal is waiting: the import is to end, rolled back.
    bool Stopping();

    // The files of the folder already taken, by name in the folder.
    bool WasImported(const std::string& file);
    bool MarkImported(const std::string& file);

    // An account under its key (a record with the same key is replaced),
    // its e-mail address kept in lower case for look-ups.
    bool AddUser(const std::string& key, const std::string& email, const nlohmann::json& record);
    bool AddConfirmation(const std::string& token, const std::string& user, const nlohmann::json& record);
    bool AddRating(const WebServiceTable& table, const WebServiceRating& rating);
    // A game and its id, then its players one by one.
    bool AddGame(const nlohmann::json& record, long long* id);
    bool AddGamePlayer(long long game, const std::string& player);
    bool SetDetail(const std::string& who, const std::string& tag, const std::string& value);
    bool AddDeck(const std::string& user, const std::string& deck, const std::string& file);
    // A tournament keeps its number `id` where it is free (above 0 and not
    // taken); otherwise it takes the next, and its record's "id" says which.
    bool AddTour(long long id, const std::string& program, const std::string& name, const nlohmann::json& record);
    // A record of a record-a-line file ("submitted_games", "chat_texts", ...).
    bool AddEntry(const std::string& kind, const nlohmann::json& record);
    // A challenge period's file, whole (a period given again is replaced).
    bool SetChallenge(const std::string& period, const std::string& lines);

  private:
    using Sql = WebServiceRecords::Sql;
    sqlite3_stmt* Statement(const char* sql);

    std::string m_folder;
    sqlite3* m_db = nullptr;
    // By the text's address, as the records' own.
    std::map<const char*, sqlite3_stmt*> m_statements;
};

// ASCII letters in lower case: how names and addresses are compared.
std::string WebServiceFold(std::string text);
// The mailbox an e-mail address reaches, however it is written: folded, its
// local name without a "+" part and its domain without a trailing dot
// ("Victim+3@Example.NET." is "victim@example.net"). Only what the bounds on
// mails count by; the address mailed stays as it was written.
std::string WebServiceMailbox(std::string address);
