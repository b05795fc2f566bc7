/*
 * Keeps the web service's records in one SQLite connection: accounts, mailed links, ratings,
 * games, reports, tours and sign-in counts. A form that writes opens a Transaction, which takes
 * the process's turn to write and then the database's write lock, calls the record methods, and
 * ends with Commit or, failing that, with a rollback when the Transaction goes out of scope. The
 * commit hook backs this rule up by refusing a commit that no form has open or that follows a
 * failed write. Statements are prepared on first use and kept with the connection until the
 * destructor finalizes them. Look-ups with a separate found flag report a missing row through that
 * flag and keep the return value for whether the query worked.
 */
#include "WebServiceRecords.h"
#include "WebServiceRecordsSql.h"

#include "WebServiceWriters.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

using nlohmann::json;

namespace
{
// Shared by the whole process and not tied to one connection, hence atomic.
std::atomic<int> g_fail_after_writes{0};
} // namespace

// A connection's statement, prepared once and kept by the text's address.
sqlite3_stmt* WebServiceRecordsPrepared(sqlite3* db, std::map<const char*, sqlite3_stmt*>* statements, const char* sql)
{
    // The map compares pointers, not characters, so the text must outlive the connection and never
    // change, as a string literal does. A buffer filled again with other text would get back the
    // statement prepared for its earlier contents.
    auto found = statements->find(sql);
    if (found != statements->end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long, so that it does
    // not tie up the small memory pool meant for short-lived ones.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
    {
        // A failure is not put in the map, so the next call with this text tries to prepare it
        // again.
        fprintf(stderr, "cribbage-webservice: %s: %s\n", sql, sqlite3_errmsg(db));
        return nullptr;
    }
    (*statements)[sql] = statement;
    return statement;
}

// Folds the ASCII letters only and leaves other bytes alone, so UTF-8 text stays whole and the
// locale plays no part. The stored look-up keys are made with it: a change here would stop new
// look-ups from matching rows already written.
std::string WebServiceFold(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return text;
}

std::string WebServiceMailbox(std::string address)
{
    address = WebServiceFold(std::move(address));
    const size_t at = address.rfind('@');
    if (at != std::string::npos)
    {
        const size_t plus = address.find('+');
        // Without a plus, find gives npos, which is larger than any position, so this one
        // comparison covers both a missing plus and one that stands after the at sign.
        if (plus < at) address.erase(plus, at - plus);
    }
    while (!address.empty() && address.back() == '.')
        address.pop_back();
    return address;
}

void WebServiceRecords::FailAfterWrites(int writes)
{
    g_fail_after_writes = writes;
}

// The log is copied into the database once it holds this many frames, as
// SQLite's own automatic checkpoint does.
const int k_checkpoint_frames = 1000;

// Takes over the connection, which the destructor closes. Both hooks are given this object's
// address, so it has to stay where it is for as long as the connection is open.
WebServiceRecords::WebServiceRecords(sqlite3* db) : m_db(db)
{
    sqlite3_commit_hook(m_db, CommitHook, this);
    // In place of SQLite's automatic checkpoint, which runs in the commit
    // that passes the bound while the writer still holds its turn, so that
    // every writer waiting behind it waits for the checkpoint's copy and
    // syncs too: a form checkpoints once it has given its turn back.
    sqlite3_wal_hook(m_db, WalHook, this);
}

int WebServiceRecords::WalHook(void* records, sqlite3*, const char*, int frames)
{
    ((WebServiceRecords*)records)->m_wal_frames = frames;
    // Any other result would be passed on as an error of the statement that committed, although
    // its data is already in the log.
    return SQLITE_OK;
}

// A passive checkpoint, as the automatic one is: it copies what no reader
// still needs, takes no write lock and never waits; a writer that comes
// meanwhile appends to the log. One at a time in the process.
void WebServiceRecords::CheckpointWhenDue()
{
    // Static, so it is shared by the connections of all the workers, unlike the frame count, which
    // belongs to one connection.
    static std::atomic<bool> running{false};
    // The size is tested first, so that a call with nothing due never sets the flag. The exchange
    // returns the earlier value: only the thread that finds false goes on, and the others leave
    // without waiting.
    if (m_wal_frames < k_checkpoint_frames || running.exchange(true)) return;
    // The result is not needed. Frames that a reader still holds back stay in the log, and the
    // next commit on this connection reports the log's size again through WalHook, which makes the
    // checkpoint due once more.
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    m_wal_frames = 0;
    running = false;
}

WebServiceRecords::~WebServiceRecords()
{
    // The statements go before the connection, because sqlite3_close refuses to close one that
    // still has unfinalized statements.
    for (auto& statement : m_statements)
        sqlite3_finalize(statement.second);
    sqlite3_close(m_db);
}

// A write commits only as the end of a form's transaction that saw no
// failure: a write outside one, by a form that forgot to begin it, is rolled
// back here.
int WebServiceRecords::CommitHook(void* records)
{
    const WebServiceRecords* self = (const WebServiceRecords*)records;
    // SQLite calls this during the COMMIT itself, so m_in_form has to stay set until COMMIT has
    // returned; Transaction::Commit clears it only afterwards.
    if (self->m_in_form && !self->m_failed) return 0;
    // The statement's text only: its values may be secrets.
    fprintf(stderr, "cribbage-webservice: records: refused %s, last: %s\n",
            self->m_in_form ? "a form's transaction after a failed write" : "a write outside a form's transaction",
            self->m_last_write ? self->m_last_write : "?");
    // A result other than zero makes SQLite turn the commit into a rollback, and the statement
    // that was committing reports an error.
    return 1;
}

sqlite3_stmt* WebServiceRecords::Statement(const char* sql)
{
    return WebServiceRecordsPrepared(m_db, &m_statements, sql);
}

// A transaction's own statement (its begin, commit or roll-back), prepared
// once like the rest rather than parsed again for every form.
bool WebServiceRecords::Exec(const char* sql)
{
    sqlite3_stmt* statement = Statement(sql);
    if (!statement) return false;
    // The statements run here yield no rows, so a single step carries them out and SQLITE_DONE is
    // the one good result. The reset makes the kept statement ready for its next use and has to
    // come before any return.
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    return result == SQLITE_DONE;
}

int WebServiceRecordsFailAfterWrites()
{
    return g_fail_after_writes;
}

// The writer's turn is taken before the write lock is asked for and given
// back once the lock is let go, so that the workers meet in the process, in
// the order they came, and never in SQLite's back-off.
WebServiceRecords::Transaction::Transaction(WebServiceRecords& records) : m_records(records), m_open(false)
{
    // A Transaction made inside another form's stays closed: its Commit returns false and its
    // destructor does nothing, so the outer one alone holds the turn and decides the outcome.
    if (records.m_in_form) return;
    if (!WebServiceWriters().Take(std::chrono::milliseconds(k_web_records_busy_milliseconds)))
    {
        fprintf(stderr, "cribbage-webservice: records: a form waited %d s for its turn to write and gave up\n",
                k_web_records_busy_milliseconds / 1000);
        return;
    }
    // IMMEDIATE asks for the write lock now and not at the first write. What the form reads can
    // then not be changed by another writer before it writes, and it cannot fail halfway on
    // turning a read into a write.
    if (!records.Exec("BEGIN IMMEDIATE"))
    {
        // The destructor does nothing while m_open is false, so the turn has to be given back here
        // or every later writer would wait in vain.
        WebServiceWriters().Give();
        return;
    }
    // Failure and write count belong to a single form. A failure left over from the form before
    // would make this one's commit be refused.
    records.m_failed = false;
    records.m_writes = 0;
    records.m_in_form = true;
    m_open = true;
}

// Reached with m_open still set when a form returns early or never commits: its writes are undone,
// and the turn is given back only after the lock is gone.
WebServiceRecords::Transaction::~Transaction()
{
    if (!m_open) return;
    m_records.Exec("ROLLBACK");
    m_records.m_in_form = false;
    WebServiceWriters().Give();
}

bool WebServiceRecords::Transaction::Commit()
{
    if (!m_open) return false;
    // Cleared before anything else, so that the destructor neither rolls back a second time nor
    // gives back a turn this object no longer holds.
    m_open = false;
    // After a failed write COMMIT is not even tried, so a form is stored whole or not at all.
    const bool ok = !m_records.m_failed && m_records.Exec("COMMIT");
    // A COMMIT that fails because the database is busy leaves the transaction open, and this ends
    // it. If the commit hook has already caused a rollback, this one merely fails, and its result
    // is ignored.
    if (!ok) m_records.Exec("ROLLBACK");
    m_records.m_in_form = false;
    WebServiceWriters().Give();
    // Comes after the turn is given back, so that the next writer need not wait for the copy into
    // the database.
    if (ok) m_records.CheckpointWhenDue();
    return ok;
}

// ReadAccount reads these columns by position, so a column added, removed or moved here has to be
// matched there.
#define ACCOUNT_COLUMNS "id, name, email, country, avatar, status, renamed, salt, hash, iterations, social_id"
#define ACCOUNT_SELECT "SELECT " ACCOUNT_COLUMNS " FROM accounts "

template <typename Statement> static void ReadAccount(const Statement& sql, WebServiceAccount* account)
{
    account->id = sql.Number(0);
    account->name = sql.Text(1);
    account->email = sql.Text(2);
    account->country = sql.Text(3);
    account->avatar = sql.Text(4);
    account->status = (int)sql.Number(5);
    account->renamed = sql.Number(6) != 0;
    account->salt = sql.Text(7);
    account->hash = sql.Text(8);
    account->iterations = (int)sql.Number(9);
    account->social_id = sql.Text(10);
}

// The at sign alone decides which key is searched, so a name that contained one could not be found
// by name. False means either no such account or a failed query, and account is left untouched in
// both cases.
bool WebServiceRecords::FindAccount(const std::string& name_or_email, WebServiceAccount* account)
{
    const bool by_email = name_or_email.find('@') != std::string::npos;
    Sql find(*this, by_email ? ACCOUNT_SELECT "WHERE email_key = ?" : ACCOUNT_SELECT "WHERE name_key = ?");
    find.Bind(WebServiceFold(name_or_email));
    if (!find.Row()) return false;
    ReadAccount(find, account);
    return true;
}

bool WebServiceRecords::AccountById(long long id, WebServiceAccount* account)
{
    Sql find(*this, ACCOUNT_SELECT "WHERE id = ?");
    find.Bind(id);
    if (!find.Row()) return false;
    ReadAccount(find, account);
    return true;
}

// Tells whether the hash, salt and social id read earlier are still those stored, for a caller
// that checked a secret against its own copy. An account deleted since counts as changed: same is
// false while the return value is true.
bool WebServiceRecords::SecretUnchanged(const WebServiceAccount& checked, bool* same)
{
    Sql find(*this, "SELECT hash, salt, social_id FROM accounts WHERE id = ?");
    find.Bind(checked.id);
    *same =
        find.Row() && find.TextIs(0, checked.hash) && find.TextIs(1, checked.salt) && find.TextIs(2, checked.social_id);
    return find.Ok();
}

bool WebServiceRecords::FindAccounts(const std::string (&names)[2], WebServiceAccount (&accounts)[2], bool (&found)[2])
{
    const std::string keys[2] = {WebServiceFold(names[0]), WebServiceFold(names[1])};
    // Two searches of the index in one statement (an IN list would build a
    // table of its values first).
#define PROOF_COLUMNS "id, name, salt, hash, iterations, social_id, name_key"
    // The numbered parameters let each half of the union use its own key. Only the columns needed
    // to check a secret are read.
    Sql find(*this, "SELECT " PROOF_COLUMNS " FROM accounts WHERE name_key = ?1 UNION ALL SELECT " PROOF_COLUMNS
                    " FROM accounts WHERE name_key = ?2");
#undef PROOF_COLUMNS
    find.Bind(keys[0]).Bind(keys[1]);
    found[0] = found[1] = false;
    // UNION ALL promises no order, so each row is matched to its place by its key. There is no
    // stop at the first match: the same name given twice yields two rows, and each fills both
    // places.
    while (find.Row())
        for (size_t i = 0; i < 2; i++)
            if (find.TextIs(6, keys[i]))
            {
                WebServiceAccount& account = accounts[i];
                // Reset first, so the e-mail, country, avatar, status and renamed fields hold
                // defaults and not the stored values. An account filled here must not go to
                // SaveAccount, which would write those defaults over the row.
                account = WebServiceAccount();
                account.id = find.Number(0);
                account.name = find.Text(1);
                account.salt = find.Text(2);
                account.hash = find.Text(3);
                account.iterations = (int)find.Number(4);
                account.social_id = find.Text(5);
                found[i] = true;
            }
    return find.Ok();
}

bool WebServiceRecords::SocialIdTaken(const std::string& social_id)
{
    Sql find(*this, "SELECT 1 FROM accounts WHERE social_key = ?");
    find.Bind(WebServiceFold(social_id));
    return find.Row();
}

bool WebServiceRecords::AddAccount(WebServiceAccount* account)
{
    Sql add(*this, "INSERT INTO accounts(name, name_key, email, email_key, country, avatar, status, renamed, salt, "
                   "hash, iterations, social_id, social_key) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The binds follow the column list one by one. Name, e-mail and social id are each stored
    // twice, as written for display and folded for look-ups; an empty e-mail or social id gets no
    // key.
    add.Bind(account->name)
        .Bind(WebServiceFold(account->name))
        .Bind(account->email)
        .BindOptional(WebServiceFold(account->email))
        .Bind(account->country)
        .Bind(account->avatar)
        .Bind((long long)account->status)
        .Bind(account->renamed ? 1LL : 0LL)
        .Bind(account->salt)
        .Bind(account->hash)
        .Bind((long long)account->iterations)
        .Bind(account->social_id)
        .BindOptional(WebServiceFold(account->social_id));
    if (!add.Run()) return false;
    // The connection remembers only its latest insert, so the id has to be read before anything
    // else is inserted.
    account->id = sqlite3_last_insert_rowid(m_db);
    return true;
}

bool WebServiceRecords::SaveAccount(const WebServiceAccount& account)
{
    // An address another account holds for look-ups (two accounts from
    // before may share one) stays that one's.
    return Sql(*this, "UPDATE accounts SET name = ?1, name_key = ?2, email = ?3, email_key = CASE WHEN ?4 IS NULL OR "
                      "EXISTS(SELECT 1 FROM accounts o WHERE o.email_key = ?4 AND o.id <> ?9) THEN NULL ELSE ?4 END, "
                      "country = ?5, avatar = ?6, status = ?7, renamed = ?8 WHERE id = ?9")
        .Bind(account.name)
        .Bind(WebServiceFold(account.name))
        .Bind(account.email)
        .BindOptional(WebServiceFold(account.email))
        .Bind(account.country)
        .Bind(account.avatar)
        .Bind((long long)account.status)
        .Bind(account.renamed ? 1LL : 0LL)
        .Bind(account.id)
        .Run();
}

bool WebServiceRecords::AccountPrograms(long long account, std::vector<std::string>* programs)
{
    Sql find(*this, "SELECT program FROM account_programs WHERE account = ? ORDER BY rowid");
    find.Bind(account);
    programs->clear();
    while (find.Row())
        programs->push_back(find.Text(0));
    return find.Ok();
}

// A program the account already has is skipped without an error where the table's uniqueness rule
// forbids the second row, so callers need not look first.
bool WebServiceRecords::AddAccountProgram(long long account, const std::string& program)
{
    return Sql(*this, "INSERT OR IGNORE INTO account_programs(account, program) VALUES(?, ?)")
        .Bind(account)
        .Bind(program)
        .Run();
}

bool WebServiceRecords::AddConfirmation(const std::string& token, const WebServiceConfirmation& what)
{
    Sql add(*this, "INSERT INTO confirmations(token, account, kind, email, sent, mail, until, place) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    add.Bind(token).Bind(what.account).Bind(what.kind).Bind(what.email).Bind(what.sent).Bind(what.mail);
    // Zero means a link without an end. It is stored as NULL, which FindConfirmation turns back
    // into 0 and which ForgetEndedLinks passes over; a stored 0 would look like a link that ended
    // long ago.
    if (what.until)
        add.Bind(what.until);
    else
        add.BindOptional("");
    return add.Bind(what.place).Run();
}

bool WebServiceRecords::FindConfirmation(const std::string& token, WebServiceConfirmation* what, bool* found)
{
    Sql find(*this, "SELECT account, kind, email, sent, mail, COALESCE(until, 0), place FROM confirmations WHERE "
                    "token = ?");
    find.Bind(token);
    *found = find.Row();
    // An unknown token is an answer and not a failure: found is false, the return value is true,
    // and what is left as it was.
    if (!*found) return find.Ok();
    what->account = find.Number(0);
    what->kind = find.Text(1);
    what->email = find.Text(2);
    what->sent = find.Number(3);
    what->mail = find.Text(4);
    what->until = find.Number(5);
    what->place = find.Text(6);
    return true;
}

bool WebServiceRecords::ForgetConfirmation(const std::string& token)
{
    return Sql(*this, "DELETE FROM confirmations WHERE token = ?").Bind(token).Run();
}

// Blanks the place and the mail but keeps the row, so the token can still be found and its sending
// time still counts in MailedSince.
bool WebServiceRecords::SpendConfirmation(const std::string& token)
{
    return Sql(*this, "UPDATE confirmations SET place = '', mail = '' WHERE token = ?").Bind(token).Run();
}

// The mails' names are gathered before the delete, since they are gone with the rows. They are
// added to whatever the vector already holds, and links whose mail was blanked by
// SpendConfirmation add nothing.
bool WebServiceRecords::ForgetConfirmations(long long account, const std::string& kind, std::vector<std::string>* mails)
{
    {
        Sql find(*this, "SELECT mail FROM confirmations WHERE account = ? AND kind = ? AND mail <> ''");
        find.Bind(account).Bind(kind);
        while (find.Row())
            mails->push_back(find.Text(0));
        if (!find.Ok()) return false;
    }
    return Sql(*this, "DELETE FROM confirmations WHERE account = ? AND kind = ?").Bind(account).Bind(kind).Run();
}

bool WebServiceRecords::MailedSince(long long account, const std::string& kind, long long since, bool* mailed)
{
    Sql find(*this, "SELECT 1 FROM confirmations WHERE account = ? AND kind = ? AND sent >= ? LIMIT 1");
    find.Bind(account).Bind(kind).Bind(since);
    *mailed = find.Row();
    // One row settles the question, so a hit counts as success even though the statement was not
    // read to its end.
    return find.Ok() || *mailed;
}

// Removes at most limit links per call, the longest ended first, which keeps the write lock short.
// A forgotten count equal to limit means that more may be waiting.
bool WebServiceRecords::ForgetEndedLinks(long long before, size_t limit, std::vector<std::string>* mails,
                                         size_t* forgotten)
{
    // The tokens are collected first and deleted after the search has ended, so that no row is
    // removed from the table while it is still being read.
    std::vector<std::string> tokens;
    {
        Sql find(*this, "SELECT token, mail FROM confirmations WHERE until IS NOT NULL AND until < ? ORDER BY until "
                        "LIMIT ?");
        find.Bind(before).Bind((long long)limit);
        while (find.Row())
        {
            tokens.push_back(find.Text(0));
            if (!find.Text(1).empty()) mails->push_back(find.Text(1));
        }
        if (!find.Ok()) return false;
    }
    *forgotten = tokens.size();
    // A failure partway leaves the earlier deletes in place until the form's transaction is rolled
    // back.
    for (const std::string& token : tokens)
        if (!ForgetConfirmation(token)) return false;
    return true;
}

bool WebServiceRecords::FindActivation(long long account, WebServiceActivation* activation, bool* found)
{
    Sql find(*this, "SELECT COALESCE(registered, 0), sent, day_start, day_sends, in_use FROM activations WHERE "
                    "account = ?");
    find.Bind(account);
    *found = find.Row();
    if (!*found) return find.Ok();
    activation->account = account;
    activation->registered = find.Number(0);
    activation->sent = find.Number(1);
    activation->day_start = find.Number(2);
    activation->day_sends = find.Number(3);
    activation->in_use = find.Number(4) != 0;
    return true;
}

// The row is replaced as a whole, so the caller has to fill in every field, normally from
// FindActivation, and not only the one that changed. A registered time of zero is stored as NULL
// and read back as zero.
bool WebServiceRecords::SaveActivation(const WebServiceActivation& activation)
{
    Sql save(*this, "INSERT OR REPLACE INTO activations(account, registered, sent, day_start, day_sends, in_use) "
                    "VALUES(?, ?, ?, ?, ?, ?)");
    save.Bind(activation.account);
    if (activation.registered)
        save.Bind(activation.registered);
    else
        save.BindOptional("");
    return save.Bind(activation.sent)
        .Bind(activation.day_start)
        .Bind(activation.day_sends)
        .Bind(activation.in_use ? 1LL : 0LL)
        .Run();
}

bool WebServiceRecords::ForgetActivation(long long account)
{
    return Sql(*this, "DELETE FROM activations WHERE account = ?").Bind(account).Run();
}

// Lists accounts that are not in use, still have status 0 and were last mailed before the given
// time, the longest waiting first. The list is only a proposal: RemoveUnactivated tests each
// account again.
bool WebServiceRecords::DueActivations(long long before, size_t limit, std::vector<long long>* accounts)
{
    Sql find(*this, "SELECT v.account FROM activations v JOIN accounts a ON a.id = v.account WHERE v.in_use = 0 AND "
                    "v.sent < ? AND a.status = 0 ORDER BY v.sent LIMIT ?");
    find.Bind(before).Bind((long long)limit);
    while (find.Row())
        accounts->push_back(find.Number(0));
    return find.Ok();
}

bool WebServiceRecords::RemoveUnactivated(long long account, long long before, std::vector<std::string>* mails,
                                          bool* removed)
{
    {
        // The same conditions as in DueActivations, tested anew because the account may have come
        // into use since the list was made, for instance through ProveSignInPlace. If it has,
        // removed is false and nothing is deleted.
        Sql due(*this, "SELECT 1 FROM activations v JOIN accounts a ON a.id = v.account WHERE v.account = ? AND "
                       "v.in_use = 0 AND v.sent < ? AND a.status = 0");
        due.Bind(account).Bind(before);
        *removed = due.Row();
        if (!*removed) return due.Ok();
    }
    {
        Sql find(*this, "SELECT mail FROM confirmations WHERE account = ? AND mail <> ''");
        find.Bind(account);
        while (find.Row())
            mails->push_back(find.Text(0));
        if (!find.Ok()) return false;
    }
    // The rows that refer to the account go before the account itself, and the chain stops at the
    // first failure. As removed was set before these deletes, it counts only together with a true
    // return.
    return Sql(*this, "DELETE FROM confirmations WHERE account = ?").Bind(account).Run() &&
           Sql(*this, "DELETE FROM account_programs WHERE account = ?").Bind(account).Run() &&
           Sql(*this, "DELETE FROM accounts WHERE id = ?").Bind(account).Run();
}

bool WebServiceRecords::FindEmailChanges(long long account, WebServiceMailings* mailed, bool* found)
{
    Sql find(*this, "SELECT sent, day_start, day_sends FROM email_changes WHERE account = ?");
    find.Bind(account);
    *found = find.Row();
    if (!*found) return find.Ok();
    mailed->sent = find.Number(0);
    mailed->day_start = find.Number(1);
    mailed->day_sends = find.Number(2);
    return true;
}

bool WebServiceRecords::SaveEmailChanges(long long account, const WebServiceMailings& mailed)
{
    return Sql(*this, "INSERT OR REPLACE INTO email_changes(account, sent, day_start, day_sends) VALUES(?, ?, ?, ?)")
        .Bind(account)
        .Bind(mailed.sent)
        .Bind(mailed.day_start)
        .Bind(mailed.day_sends)
        .Run();
}

// A mailbox is counted however its address is written.
bool WebServiceRecords::MailboxMails(const std::string& address, const std::string& network, long long since,
                                     WebServiceMailboxMails* mails)
{
    // A comparison yields 1 or 0, so the sum counts matching rows. With mails sent at 100 and 300
    // from the given network and at 200 from another, and since at 50, the row reads 3, 100, 2,
    // 100, 300. The COALESCE calls turn the NULLs of an empty set into zeros.
    Sql find(*this, "SELECT count(*), COALESCE(min(sent), 0), COALESCE(sum(network = ?), 0), "
                    "COALESCE(min(CASE WHEN network = ? THEN sent END), 0), "
                    "COALESCE(max(CASE WHEN network = ? THEN sent END), 0) "
                    "FROM mailbox_mails WHERE mailbox = ? AND sent > ?");
    find.Bind(network).Bind(network).Bind(network).Bind(WebServiceMailbox(address)).Bind(since);
    *mails = WebServiceMailboxMails();
    // A query of aggregates without grouping gives a row even when nothing matches, so a missing
    // row can only mean failure.
    if (!find.Row()) return false;
    mails->all = find.Number(0);
    mails->all_oldest = find.Number(1);
    mails->from_network = find.Number(2);
    mails->network_oldest = find.Number(3);
    mails->network_latest = find.Number(4);
    return true;
}

bool WebServiceRecords::AddMailboxMail(const std::string& address, const std::string& network, long long sent)
{
    return Sql(*this, "INSERT INTO mailbox_mails(mailbox, network, sent) VALUES(?, ?, ?)")
        .Bind(WebServiceMailbox(address))
        .Bind(network)
        .Bind(sent)
        .Run();
}

// One limit covers both tables, which bounds the work done under the write lock. With a limit of
// 100 and 30 old rows in email_changes, at most 70 rows of mailbox_mails follow.
bool WebServiceRecords::ForgetMailCounts(long long before, size_t limit, size_t* forgotten)
{
    std::vector<long long> accounts;
    {
        Sql find(*this, "SELECT account FROM email_changes WHERE sent < ? ORDER BY sent LIMIT ?");
        find.Bind(before).Bind((long long)limit);
        while (find.Row())
            accounts.push_back(find.Number(0));
        if (!find.Ok()) return false;
    }
    for (long long account : accounts)
        if (!Sql(*this, "DELETE FROM email_changes WHERE account = ?").Bind(account).Run()) return false;
    std::vector<long long> mails;
    // When the first table has used up the limit, the second is left for a later call.
    if (accounts.size() < limit)
    {
        Sql find(*this, "SELECT rowid FROM mailbox_mails WHERE sent < ? ORDER BY sent LIMIT ?");
        find.Bind(before).Bind((long long)(limit - accounts.size()));
        while (find.Row())
            mails.push_back(find.Number(0));
        if (!find.Ok()) return false;
    }
    for (long long mail : mails)
        if (!Sql(*this, "DELETE FROM mailbox_mails WHERE rowid = ?").Bind(mail).Run()) return false;
    *forgotten = accounts.size() + mails.size();
    return true;
}

bool WebServiceRecords::SetDetail(const std::string& who, const std::string& tag, const std::string& value)
{
    return Sql(*this, "INSERT OR REPLACE INTO details(who, tag, value) VALUES(?, ?, ?)")
        .Bind(who)
        .Bind(tag)
        .Bind(value)
        .Run();
}

// The blank at the end is needed, because FROM is joined directly to this text. ReadRating takes
// the columns by position.
#define RATING_COLUMNS "user_name, level, played, won, lost, standing "

template <typename Statement> static WebServiceRating ReadRating(const Statement& sql)
{
    WebServiceRating rating;
    rating.player = sql.Text(0);
    rating.level = sql.Number(1);
    rating.played = sql.Number(2);
    rating.won = sql.Number(3);
    rating.lost = sql.Number(4);
    rating.standing = sql.Number(5);
    return rating;
}

bool WebServiceRecords::FindRating(const WebServiceTable& table, const std::string& player, WebServiceRating* rating)
{
    Sql find(*this, "SELECT " RATING_COLUMNS
                    "FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND user_name = ?");
    // Binding the table fills three parameters, program, room and game type in that order, so each
    // statement that binds one has to name the three together and in this order.
    find.Bind(table).Bind(player);
    if (!find.Row()) return false;
    *rating = ReadRating(find);
    return true;
}

// Gives both players a rating and inserts a row for one who has none, so it can write and belongs
// inside a form's transaction. SaveRating is a plain UPDATE and relies on these rows being there.
bool WebServiceRecords::RatingsOf(const WebServiceTable& table, const std::string (&players)[2],
                                  WebServiceRating (&ratings)[2])
{
    bool found[2] = {false, false};
    {
        Sql find(*this, "SELECT " RATING_COLUMNS "FROM ratings WHERE program = ?1 AND room = ?2 AND game_type = ?3 AND "
                        "user_name = ?4 UNION ALL SELECT " RATING_COLUMNS "FROM ratings WHERE program = ?1 AND "
                        "room = ?2 AND game_type = ?3 AND user_name = ?5");
        find.Bind(table).Bind(players[0]).Bind(players[1]);
        while (find.Row())
        {
            const WebServiceRating rating = ReadRating(find);
            // Rows are matched by name, because the union promises no order.
            for (size_t i = 0; i < 2; i++)
                if (rating.player == players[i])
                {
                    ratings[i] = rating;
                    found[i] = true;
                }
        }
        if (!find.Ok()) return false;
    }
    for (size_t i = 0; i < 2; i++)
    {
        if (found[i]) continue;
        // A new player starts at the default level of WebServiceRating, with no games. The
        // standing in memory is also only a default, not the stored one.
        ratings[i] = WebServiceRating();
        ratings[i].player = players[i];
        if (!Sql(*this, "INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                        "VALUES(?, ?, ?, ?, ?, 0, 0, 0)")
                 .Bind(table)
                 .Bind(players[i])
                 .Bind(ratings[i].level)
                 .Run())
            return false;
    }
    return true;
}

// Writes level and counts but not standing, which RatingPlace expects to follow the level. The
// copy in the caller's hands is therefore out of date after a change of level, until it is read
// again.
bool WebServiceRecords::SaveRating(const WebServiceTable& table, const WebServiceRating& rating)
{
    return Sql(*this, "UPDATE ratings SET level = ?, played = ?, won = ?, lost = ? WHERE program = ? AND room = ? "
                      "AND game_type = ? AND user_name = ?")
        .Bind(rating.level)
        .Bind(rating.played)
        .Bind(rating.won)
        .Bind(rating.lost)
        .Bind(table)
        .Bind(rating.player)
        .Run();
}

bool WebServiceRecords::RatedCount(const WebServiceTable& table, long long* count)
{
    Sql total(*this, "SELECT players FROM rating_totals WHERE program = ? AND room = ? AND game_type = ?");
    total.Bind(table);
    *count = total.Row() ? total.Number(0) : 0;
    return total.Ok();
}

// A lower standing is better, and the name settles ties. RatingPlace and RatingsAround use the
// same order, and all three leave out empty names; a change in one alone would make pages and
// places disagree.
bool WebServiceRecords::TopRatings(const WebServiceTable& table, long long offset, long long limit,
                                   std::vector<WebServiceRating>* rows)
{
    Sql top(*this, "SELECT " RATING_COLUMNS "FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND "
                   "user_name <> '' ORDER BY standing, user_name LIMIT ? OFFSET ?");
    top.Bind(table).Bind(limit).Bind(offset);
    while (top.Row())
        rows->push_back(ReadRating(top));
    return top.Ok();
}

bool WebServiceRecords::RatingPlace(const WebServiceTable& table, const std::string& player, long long* place,
                                    WebServiceRating* rating)
{
    *place = -1;
    // The place is the number of players ahead, so the best has 0, and -1 means no place. An empty
    // name has none and is not an error.
    if (player.empty()) return true;
    Sql find(*this, "SELECT " RATING_COLUMNS "FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND "
                    "user_name = ? COLLATE NOCASE LIMIT 1");
    // The name is matched without regard to ASCII case, but rating receives the stored spelling.
    // The count below has to use that spelling, since it compares names exactly.
    find.Bind(table).Bind(player);
    if (!find.Row()) return find.Ok();
    *rating = ReadRating(find);
    // The players of better levels, from the counts of at most 16 spans of
    // levels (the right neighbours of the level's own span at each depth);
    // then those ahead at the same level, through the index.
    Sql better(*this, "SELECT COALESCE(SUM(players), 0) FROM rating_spans WHERE program = ? AND room = ? AND "
                      "game_type = ? AND span IN (SELECT ((65536 + ?4) >> depth) + 1 FROM rating_depths WHERE "
                      "((65536 + ?4) >> depth) & 1 = 0)");
    // Level n is leaf 65536 + n of a binary tree, and an even node has its better neighbour at the
    // next number. Level 65533 is leaf 131069, which is odd; one step up, 65534 is even, so span
    // 65535 is added, which covers levels 65534 and 65535. Every node above is odd and adds
    // nothing.
    better.Bind(table).Bind(rating->level);
    Sql level(*this, "SELECT COUNT(*) FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND standing >= ? "
                     "AND (standing, user_name) < (?, ?) AND user_name <> ''");
    // The product is the lowest standing a level can have: 0 for level 65535, 1099511627776 for
    // 65534. Counting from there keeps out the better levels, which the spans have already
    // counted.
    level.Bind(table).Bind((65535 - rating->level) * 1099511627776LL).Bind(rating->standing).Bind(rating->player);
    if (!better.Row() || !level.Row()) return false;
    *place = better.Number(0) + level.Number(0);
    return true;
}

bool WebServiceRecords::RatingsAround(const WebServiceTable& table, const WebServiceRating& from, long long before,
                                      long long after, std::vector<WebServiceRating>* rows)
{
    std::vector<WebServiceRating> ahead;
    // Read backwards from the given player, so that the limit keeps the nearest ones ahead and not
    // the best of the table.
    Sql earlier(*this, "SELECT " RATING_COLUMNS "FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND "
                       "(standing, user_name) < (?, ?) AND user_name <> '' ORDER BY standing DESC, user_name DESC "
                       "LIMIT ?");
    earlier.Bind(table).Bind(from.standing).Bind(from.player).Bind(before);
    while (earlier.Row())
        ahead.push_back(ReadRating(earlier));
    Sql later(*this, "SELECT " RATING_COLUMNS "FROM ratings WHERE program = ? AND room = ? AND game_type = ? AND "
                     "(standing, user_name) >= (?, ?) AND user_name <> '' ORDER BY standing, user_name LIMIT ?");
    later.Bind(table).Bind(from.standing).Bind(from.player).Bind(after);
    // Turns the backward rows into table order and replaces what rows held. With standings 10, 20,
    // 30, 40 and 50, from at 30 and both limits 2, ahead is 20, 10 and the result 10, 20, 30, 40:
    // the player itself is the first of the later rows and uses one of them.
    rows->assign(ahead.rbegin(), ahead.rend());
    while (later.Row())
        rows->push_back(ReadRating(later));
    return earlier.Ok() && later.Ok();
}

bool WebServiceRecords::AddGame(const WebServiceTable& table, const WebServiceGame& game,
                                const std::vector<long long>& accounts)
{
    if (!Sql(*this, "INSERT INTO games(program, room, game_type, time, date, mask) VALUES(?, ?, ?, "
                    "CAST(strftime('%s', 'now') AS INTEGER), ?, ?)")
             .Bind(table)
             .Bind(game.date)
             .Bind(game.mask)
             .Run())
        return false;
    // Read before the seats are inserted, because each of those inserts replaces the connection's
    // last row id.
    const long long id = sqlite3_last_insert_rowid(m_db);
    // The program, room and game type are repeated in each seat's row, which lets RecentGames
    // search by player and table in game_players alone. A player without a score is stored with 0.
    for (size_t seat = 0; seat < game.players.size(); seat++)
        if (!Sql(*this, "INSERT INTO game_players(game, seat, user_name, score, program, room, game_type) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?)")
                 .Bind(id)
                 .Bind((long long)seat)
                 .Bind(game.players[seat])
                 .Bind(seat < game.scores.size() ? game.scores[seat] : 0)
                 .Bind(table)
                 .Run())
            return false;
    // By the account's id, which a rename keeps.
    for (const long long account : accounts)
        if (!Sql(*this, "UPDATE activations SET in_use = 1 WHERE account = ? AND in_use = 0").Bind(account).Run())
            return false;
    return true;
}

// Works in two steps: first the player's latest games, newest first and at most limit of them,
// then the seats of each. The games are added to the vector only once their seats have been read.
bool WebServiceRecords::RecentGames(const WebServiceTable& table, const std::string& player, size_t limit,
                                    std::vector<WebServiceGame>* games)
{
    std::vector<std::pair<long long, WebServiceGame>> found;
    {
        Sql recent(*this, "SELECT g.id, g.date, g.mask FROM game_players p JOIN games g ON g.id = p.game WHERE "
                          "p.user_name = ? AND p.program = ? AND p.room = ? AND p.game_type = ? ORDER BY p.game DESC "
                          "LIMIT ?");
        recent.Bind(player).Bind(table).Bind((long long)limit);
        while (recent.Row())
        {
            WebServiceGame game;
            game.date = recent.Text(1);
            game.mask = recent.Number(2);
            found.emplace_back(recent.Number(0), game);
        }
        if (!recent.Ok()) return false;
    }
    for (auto& entry : found)
    {
        // Seat order puts players and scores in step, so the same index in both vectors belongs to
        // one player.
        Sql seats(*this, "SELECT user_name, score FROM game_players WHERE game = ? ORDER BY seat");
        seats.Bind(entry.first);
        while (seats.Row())
        {
            entry.second.players.push_back(seats.Text(0));
            entry.second.scores.push_back(seats.Number(1));
        }
        if (!seats.Ok()) return false;
        games->push_back(std::move(entry.second));
    }
    return true;
}

// The identity is also the pair under which reports wait, so counting a game drops the reports
// that were waiting for it. Both writes belong in one transaction, or a counted game could keep
// its waiting reports.
bool WebServiceRecords::CountGame(const std::string& identity)
{
    return Sql(*this, "INSERT INTO counted_games(identity, time) VALUES(?, CAST(strftime('%s', 'now') AS INTEGER))")
               .Bind(identity)
               .Run() &&
           Sql(*this, "DELETE FROM pending_reports WHERE pair = ?").Bind(identity).Run();
}

// Removes strictly older reports, while PendingSenders includes its bound, so with the same time
// passed to both, a report made exactly then is kept and seen.
bool WebServiceRecords::ForgetPendingReports(long long before)
{
    return Sql(*this, "DELETE FROM pending_reports WHERE time < ?").Bind(before).Run();
}

bool WebServiceRecords::PendingSenders(const std::string& pair, long long since, std::vector<std::string>* senders)
{
    Sql find(*this, "SELECT sender FROM pending_reports WHERE pair = ? AND time >= ? ORDER BY id");
    find.Bind(pair).Bind(since);
    while (find.Row())
        senders->push_back(find.Text(0));
    return find.Ok();
}

bool WebServiceRecords::AddPendingReport(const std::string& pair, const std::string& sender, long long time)
{
    return Sql(*this, "INSERT INTO pending_reports(pair, sender, time) VALUES(?, ?, ?)")
        .Bind(pair)
        .Bind(sender)
        .Bind(time)
        .Run();
}

// Removes at most one report, and the id decides between equal times. For a sender without reports
// the inner query is NULL, nothing matches, and the call still succeeds.
bool WebServiceRecords::ForgetOldestPendingReportOf(const std::string& sender)
{
    return Sql(*this, "DELETE FROM pending_reports WHERE id = (SELECT id FROM pending_reports WHERE sender = ? "
                      "ORDER BY time, id LIMIT 1)")
        .Bind(sender)
        .Run();
}

bool WebServiceRecords::PendingReportsOf(const std::string& sender, long long* count)
{
    Sql find(*this, "SELECT COUNT(*) FROM pending_reports WHERE sender = ?");
    find.Bind(sender);
    if (!find.Row()) return false;
    *count = find.Number(0);
    return true;
}

bool WebServiceRecords::AddEntry(const char* kind, const std::string& sender, const json& record)
{
    return AddEntryText(kind, sender, WebServiceJsonText(record));
}

// The time comes from the database's clock in whole seconds since 1970, so the since given to
// EntriesOf has to be in the same unit.
bool WebServiceRecords::AddEntryText(const char* kind, const std::string& sender, const std::string& text)
{
    return Sql(*this, "INSERT INTO entries(kind, record, sender, time) VALUES(?, ?, ?, "
                      "CAST(strftime('%s', 'now') AS INTEGER))")
        .Bind(std::string(kind))
        .Bind(text)
        .Bind(sender)
        .Run();
}

bool WebServiceRecords::EntriesOf(const char* kind, const std::string& sender, long long since, long long* count)
{
    Sql find(*this, "SELECT COUNT(*) FROM entries WHERE kind = ? AND sender = ? AND time >= ?");
    find.Bind(std::string(kind)).Bind(sender).Bind(since);
    if (!find.Row()) return false;
    *count = find.Number(0);
    return true;
}

bool WebServiceRecords::DeckSent(const std::string& user, const std::string& deck, bool* sent)
{
    Sql find(*this, "SELECT 1 FROM decks WHERE user = ? AND deck = ?");
    find.Bind(user).Bind(deck);
    *sent = find.Row();
    return find.Ok() || *sent;
}

// An empty table gives 0 and not a failure.
bool WebServiceRecords::LastDeckNumber(long long* number)
{
    Sql last(*this, "SELECT COALESCE(MAX(id), 0) FROM decks");
    if (!last.Row()) return false;
    *number = last.Number(0);
    return true;
}

bool WebServiceRecords::AddDeck(const std::string& user, const std::string& deck, const std::string& file)
{
    return Sql(*this, "INSERT INTO decks(user, deck, file) VALUES(?, ?, ?)").Bind(user).Bind(deck).Bind(file).Run();
}

// Names are compared folded and within one program, so "Spring Cup" and "spring cup" are the same
// tour there, while another program may have its own.
bool WebServiceRecords::TourExists(const std::string& program, const std::string& name, bool* exists)
{
    Sql find(*this, "SELECT 1 FROM tours WHERE program = ? AND name_key = ?");
    find.Bind(program).Bind(WebServiceFold(name));
    *exists = find.Row();
    return find.Ok() || *exists;
}

bool WebServiceRecords::AddTour(WebServiceTour* tour)
{
    if (!Sql(*this, "INSERT INTO tours(program, name, name_key, type, access, settings, desc1, desc2, num_players, "
                    "games_played, salt, hash, iterations) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
             .Bind(tour->program)
             .Bind(tour->name)
             .Bind(WebServiceFold(tour->name))
             .Bind(tour->type)
             .Bind(tour->access)
             .Bind(tour->settings)
             .Bind(tour->desc1)
             .Bind(tour->desc2)
             .Bind(tour->num_players)
             .Bind(tour->games_played)
             .Bind(tour->salt)
             .Bind(tour->hash)
             .Bind((long long)tour->iterations)
             .Run())
        return false;
    tour->id = sqlite3_last_insert_rowid(m_db);
    return true;
}

// Fills only what a list needs. The access, the descriptions, the salt, the hash and the
// iterations keep their defaults, so these tours cannot be used to check a password.
bool WebServiceRecords::ToursOf(const std::string& program, std::vector<WebServiceTour>* tours)
{
    Sql find(*this, "SELECT id, name, type, num_players, games_played, settings FROM tours WHERE program = ? ORDER BY "
                    "id");
    find.Bind(program);
    while (find.Row())
    {
        WebServiceTour tour;
        tour.id = find.Number(0);
        tour.program = program;
        tour.name = find.Text(1);
        tour.type = find.Text(2);
        tour.num_players = find.Text(3);
        tour.games_played = find.Text(4);
        tour.settings = find.Text(5);
        tours->push_back(tour);
    }
    return find.Ok();
}

// A period without a row gives empty lines and a true return.
bool WebServiceRecords::ChallengeLines(const std::string& period, std::string* lines)
{
    Sql find(*this, "SELECT lines FROM challenges WHERE period = ?");
    find.Bind(period);
    lines->clear();
    if (find.Row()) *lines = find.Text(0);
    return find.Ok() || !lines->empty();
}

bool WebServiceRecords::SignInPlace(long long account, const std::string& address, double proven_since,
                                    WebServiceSignIn* place)
{
    // The row with the empty address is shared by all the places where the account has not proven
    // itself. Empty text sorts before any other, so the descending order prefers the address's own
    // row. If that was proven at 1000, a proven_since of 900 picks it, and 1100 falls back to the
    // shared one.
    Sql find(*this, "SELECT address, proven, failures, since FROM sign_ins WHERE account = ?1 AND "
                    "(address = '' OR (address = ?2 AND proven >= ?3)) ORDER BY address DESC LIMIT 1");
    find.Bind(account).Bind(address).Bind(proven_since);
    *place = WebServiceSignIn();
    // No row means no failures recorded yet, so place stays at its defaults.
    if (!find.Row()) return find.Ok();
    place->address = find.Text(0);
    place->proven = !place->address.empty();
    place->failures = find.Real(2);
    place->since = find.Real(3);
    return true;
}

bool WebServiceRecords::AddSignInFailure(long long account, const std::string& address, double now,
                                         double drain_seconds)
{
    // The count drains by one for every drain_seconds passed and then grows by one. With 3
    // failures at 1000 and a drain of 60, a failure at 1120 gives 3 - 2 + 1 = 2. The outer max
    // stops the drained count at zero, and the inner one keeps a clock that went back from adding
    // failures. A new row has proven 0, so failing never proves an address.
    return Sql(*this, "INSERT INTO sign_ins(account, address, proven, failures, since) VALUES(?1, ?2, 0, 1, ?3) "
                      "ON CONFLICT(account, address) DO UPDATE SET "
                      "failures = max(0, failures - max(0, ?3 - since) / ?4) + 1, since = ?3")
        .Bind(account)
        .Bind(address)
        .Bind(now)
        .Bind(drain_seconds)
        .Run();
}

// Makes room before it adds: places proven too long ago go first, then surplus ones. The
// activation is marked as in use only if it has no registered time or at least 86400 seconds have
// passed since it; with registered at 1000000, a sign-in at 1050000 does not mark it. An address
// already known only gets a new proven time and keeps its failures.
bool WebServiceRecords::ProveSignInPlace(long long account, const std::string& address, double now,
                                         double forget_before, double keep_since, int max_places)
{
    // With max_places 3, the second delete spares the two latest other places and any proven since
    // keep_since. If three such places remain, a new address is not inserted, and the call still
    // returns true, so success does not mean that the address was stored.
    return Sql(*this, "DELETE FROM sign_ins WHERE account = ? AND address <> '' AND proven < ?")
               .Bind(account)
               .Bind(forget_before)
               .Run() &&
           Sql(*this, "DELETE FROM sign_ins WHERE account = ?1 AND address NOT IN ('', ?2) AND proven < ?3 AND "
                      "address NOT IN (SELECT address FROM sign_ins WHERE account = ?1 AND address NOT IN ('', ?2) "
                      "ORDER BY proven DESC LIMIT ?4)")
               .Bind(account)
               .Bind(address)
               .Bind(keep_since)
               .Bind((long long)max_places - 1)
               .Run() &&
           Sql(*this, "UPDATE activations SET in_use = 1 WHERE account = ? AND in_use = 0 AND (registered IS NULL "
                      "OR ? >= registered + 86400)")
               .Bind(account)
               .Bind(now)
               .Run() &&
           Sql(*this, "INSERT INTO sign_ins(account, address, proven, failures, since) SELECT ?1, ?2, ?3, 0, ?3 "
                      "WHERE EXISTS(SELECT 1 FROM sign_ins WHERE account = ?1 AND address = ?2) OR "
                      "(SELECT count(*) FROM sign_ins WHERE account = ?1 AND address NOT IN ('', ?2)) < ?4 "
                      "ON CONFLICT(account, address) DO UPDATE SET proven = ?3")
               .Bind(account)
               .Bind(address)
               .Bind(now)
               .Bind((long long)max_places)
               .Run();
}

// Both ends of the window are excluded: with a start of 1000 and a window of 300, starts from 701
// to 1299 are near. An equal identity counts at any distance in time.
bool WebServiceRecords::CountedOrNear(const std::string& identity, const std::string& game, bool has_start,
                                      long long start, long long now, long long window, bool* counted)
{
    // A game with a start is near the same game (its players, scores, room
    // and type) whose start lies within the window of its own, or the same
    // game counted without a start within it; a game without a start, the
    // same game counted within it. Two games of the same players with other
    // scores are two games, however close their starts.
    Sql find(*this, has_start
                        ? "SELECT 1 FROM counted_games WHERE identity = ?1 UNION ALL SELECT 1 FROM counted_starts "
                          "WHERE game = ?2 AND start > ?3 - ?5 AND start < ?3 + ?5 UNION ALL SELECT 1 FROM "
                          "counted_starts WHERE game = ?2 AND start IS NULL AND time > ?4 - ?5 LIMIT 1"
                        : "SELECT 1 FROM counted_games WHERE identity = ?1 UNION ALL SELECT 1 FROM counted_starts "
                          "WHERE game = ?2 AND time > ?4 - ?5 LIMIT 1");
    // The text for a game without a start never uses ?3, but its numbers still run up to ?5, so
    // the same five binds fit both texts.
    find.Bind(identity).Bind(game).Bind(start).Bind(now).Bind(window);
    *counted = find.Row();
    return find.Ok() || *counted;
}

bool WebServiceRecords::AddCountedStart(const std::string& players, const std::string& game, bool has_start,
                                        long long start, long long now, long long forget_before)
{
    // Old rows are cleared with each new one, which keeps the table small. The bound must not lie
    // within the window that CountedOrNear looks back over, or games it should still recognise
    // would be gone.
    if (!Sql(*this, "DELETE FROM counted_starts WHERE time < ?").Bind(forget_before).Run()) return false;
    Sql add(*this, "INSERT INTO counted_starts(players, game, start, time) VALUES(?, ?, ?, ?)");
    add.Bind(players).Bind(game);
    // A separate flag says whether there is a start, so 0 remains a valid one. A missing start is
    // stored as NULL, which CountedOrNear looks for by name and then judges by the time of
    // counting.
    if (has_start)
        add.Bind(start);
    else
        add.BindOptional(std::string());
    return add.Bind(now).Run();
}
