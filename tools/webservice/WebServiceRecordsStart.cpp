#include "WebServiceRecords.h"
#include "WebServiceRecordsSql.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <map>
#include <set>
#include <vector>

using nlohmann::json;

namespace
{
// The service's first layout: documents in columns, as the JSON import
// writes them.
const char k_version_1[] = R"(
CREATE TABLE IF NOT EXISTS users(key TEXT PRIMARY KEY, email TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS users_email ON users(email);
CREATE TABLE IF NOT EXISTS confirmations(token TEXT PRIMARY KEY, user TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS confirmations_user ON confirmations(user);
CREATE TABLE IF NOT EXISTS ratings(id INTEGER PRIMARY KEY, program TEXT NOT NULL, room TEXT NOT NULL,
  game_type INTEGER NOT NULL, user_name TEXT NOT NULL, level INTEGER NOT NULL, played INTEGER NOT NULL,
  won INTEGER NOT NULL, lost INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS ratings_table ON ratings(program, room, game_type, user_name);
CREATE TABLE IF NOT EXISTS games(id INTEGER PRIMARY KEY, record TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS game_players(game INTEGER NOT NULL, user_name TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS game_players_user ON game_players(user_name, game);
CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS entries_kind ON entries(kind, id);
CREATE TABLE IF NOT EXISTS details(who TEXT NOT NULL, tag TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(who, tag));
CREATE TABLE IF NOT EXISTS decks(id INTEGER PRIMARY KEY, user TEXT NOT NULL, deck TEXT NOT NULL, file TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS decks_user ON decks(user, deck);
CREATE TABLE IF NOT EXISTS tours(id INTEGER PRIMARY KEY, program TEXT NOT NULL, name_key TEXT NOT NULL,
  record TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS tours_name ON tours(program, name_key);
CREATE TABLE IF NOT EXISTS challenges(period TEXT PRIMARY KEY, lines TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS game_reports(id INTEGER PRIMARY KEY, pair TEXT NOT NULL, sender TEXT NOT NULL,
  time INTEGER NOT NULL, counted INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS game_reports_pair ON game_reports(pair, time);
CREATE INDEX IF NOT EXISTS game_reports_time ON game_reports(time);
CREATE TABLE IF NOT EXISTS imported(name TEXT PRIMARY KEY);
)";

// A column for each field a form looks up, filters or ranks on. Names,
// e-mail addresses and social identifiers are unique folded as the forms fold
// them (fold(), ASCII letters in lower case); an account keeps the id of its
// row before, so the older of two (the first written) has the lower. No row
// is lost without a word: one that cannot be read, or whose key an older
// account holds, is kept whole in set_aside with the reason, and an account
// whose e-mail address or social identifier an older one holds is moved
// without that key (noted there too). Every look-up goes through an index or
// a key's first row by a window, so the move takes time in step with the
// records. A rating's place in its table is its "standing" (best level
// first, then most games), and the count of players at each level is kept
// beside it, so a player's place is summed over levels rather than counted
// over players.
const char k_version_2[] = R"(
DROP INDEX IF EXISTS users_email; DROP INDEX IF EXISTS confirmations_user; DROP INDEX IF EXISTS ratings_table;
DROP INDEX IF EXISTS game_players_user; DROP INDEX IF EXISTS tours_name; DROP INDEX IF EXISTS game_reports_pair;
DROP INDEX IF EXISTS game_reports_time;
ALTER TABLE confirmations RENAME TO old_confirmations;
ALTER TABLE ratings RENAME TO old_ratings;
ALTER TABLE games RENAME TO old_games;
ALTER TABLE game_players RENAME TO old_game_players;
ALTER TABLE tours RENAME TO old_tours;

CREATE TABLE set_aside(id INTEGER PRIMARY KEY, source TEXT NOT NULL, reason TEXT NOT NULL, row TEXT NOT NULL);
INSERT INTO set_aside(source, reason, row)
SELECT 'users', 'an account whose record is not a JSON object',
  json_object('key', key, 'email', email, 'record', record) FROM users
WHERE NOT (json_valid(record) AND json_type(record) = 'object') ORDER BY rowid;
CREATE TEMP TABLE moving_users AS
SELECT rowid AS id, key, email, record,
  row_number() OVER (PARTITION BY fold(key) ORDER BY rowid) AS name_rank FROM users
WHERE json_valid(record) AND json_type(record) = 'object';
INSERT INTO set_aside(source, reason, row)
SELECT 'users', 'an account whose name an older account has, in other case',
  json_object('key', key, 'email', email, 'record', record) FROM temp.moving_users WHERE name_rank > 1 ORDER BY id;

CREATE TABLE accounts(id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL, email_key TEXT UNIQUE, country TEXT NOT NULL, avatar TEXT NOT NULL, status INTEGER NOT NULL,
  renamed INTEGER NOT NULL, salt TEXT NOT NULL, hash TEXT NOT NULL, iterations INTEGER NOT NULL,
  social_id TEXT NOT NULL, social_key TEXT UNIQUE);
INSERT INTO accounts(id, name, name_key, email, email_key, country, avatar, status, renamed, salt, hash, iterations,
  social_id, social_key)
SELECT id, COALESCE(json_extract(record, '$.un'), key), fold(key), COALESCE(json_extract(record, '$.em'), ''),
  CASE WHEN email_rank = 1 THEN fold(email) END,
  COALESCE(json_extract(record, '$.cc'), ''), COALESCE(json_extract(record, '$.ave'), ''),
  CAST(COALESCE(json_extract(record, '$.status'), 0) AS INTEGER), COALESCE(json_extract(record, '$.renamed'), 0),
  COALESCE(json_extract(record, '$.salt'), ''), COALESCE(json_extract(record, '$.hash'), ''),
  CAST(COALESCE(json_extract(record, '$.iterations'), 20000) AS INTEGER), social,
  CASE WHEN social_rank = 1 THEN fold(social) END
FROM (SELECT id, key, email, record, social,
    CASE WHEN email <> '' THEN row_number() OVER (PARTITION BY fold(email) ORDER BY id) END AS email_rank,
    CASE WHEN social <> '' THEN row_number() OVER (PARTITION BY fold(social) ORDER BY id) END AS social_rank
  FROM (SELECT id, key, email, record, COALESCE(json_extract(record, '$.social_id'), '') AS social
    FROM temp.moving_users WHERE name_rank = 1))
ORDER BY id;
INSERT INTO set_aside(source, reason, row)
SELECT 'accounts', CASE WHEN email_key IS NULL AND email <> '' THEN 'an account whose e-mail address an older ' ||
    'account has: moved, found by its name only' ELSE 'an account whose social identifier an older account has: ' ||
    'moved, signs in with its password only' END, json_object('id', id, 'name', name, 'email', email, 'social_id',
    social_id)
FROM accounts WHERE (email_key IS NULL AND email <> '') OR (social_key IS NULL AND social_id <> '') ORDER BY id;
CREATE TABLE account_programs(account INTEGER NOT NULL, program TEXT NOT NULL, PRIMARY KEY(account, program));
INSERT OR IGNORE INTO account_programs(account, program)
SELECT a.id, p.value FROM accounts a JOIN users u ON u.rowid = a.id, json_each(u.record, '$.programs') p
WHERE p.type = 'text';
DROP TABLE temp.moving_users;
CREATE TABLE confirmations(token TEXT PRIMARY KEY, account INTEGER NOT NULL, kind TEXT NOT NULL,
  email TEXT NOT NULL);
CREATE INDEX confirmations_account ON confirmations(account);
INSERT INTO confirmations(token, account, kind, email)
SELECT c.token, a.id, COALESCE(json_extract(c.record, '$.kind'), ''), COALESCE(json_extract(c.record, '$.email'), '')
FROM old_confirmations c JOIN users u ON u.key = c.user JOIN accounts a ON a.id = u.rowid
WHERE json_valid(c.record) AND json_type(c.record) = 'object';
INSERT INTO set_aside(source, reason, row)
SELECT 'confirmations', CASE WHEN json_valid(c.record) AND json_type(c.record) = 'object'
    THEN 'a confirmation of an account not moved' ELSE 'a confirmation whose record is not a JSON object' END,
  json_object('token', c.token, 'user', c.user, 'record', c.record)
FROM old_confirmations c WHERE NOT EXISTS(SELECT 1 FROM confirmations n WHERE n.token = c.token);
DROP TABLE old_confirmations;
DROP TABLE users;

CREATE TABLE ratings(id INTEGER PRIMARY KEY, program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL,
  user_name TEXT NOT NULL, level INTEGER NOT NULL, played INTEGER NOT NULL, won INTEGER NOT NULL,
  lost INTEGER NOT NULL,
  standing INTEGER GENERATED ALWAYS AS ((65535 - level) * 1099511627776 + (1099511627775 - played)) VIRTUAL);
CREATE UNIQUE INDEX ratings_player ON ratings(program, room, game_type, user_name);
CREATE INDEX ratings_standing ON ratings(program, room, game_type, standing, user_name);
CREATE INDEX ratings_player_any_case ON ratings(program, room, game_type, user_name COLLATE NOCASE);
CREATE TABLE rating_levels(program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL,
  level INTEGER NOT NULL, players INTEGER NOT NULL, PRIMARY KEY(program, room, game_type, level)) WITHOUT ROWID;
CREATE TRIGGER ratings_added AFTER INSERT ON ratings WHEN new.user_name <> '' BEGIN
  INSERT INTO rating_levels VALUES(new.program, new.room, new.game_type, new.level, 1)
    ON CONFLICT(program, room, game_type, level) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER ratings_removed AFTER DELETE ON ratings WHEN old.user_name <> '' BEGIN
  UPDATE rating_levels SET players = players - 1
    WHERE program = old.program AND room = old.room AND game_type = old.game_type AND level = old.level;
  DELETE FROM rating_levels WHERE players <= 0;
END;
CREATE TRIGGER ratings_moved AFTER UPDATE OF program, room, game_type, user_name, level ON ratings BEGIN
  UPDATE rating_levels SET players = players - 1 WHERE old.user_name <> '' AND program = old.program
    AND room = old.room AND game_type = old.game_type AND level = old.level;
  INSERT INTO rating_levels SELECT new.program, new.room, new.game_type, new.level, 1 WHERE new.user_name <> ''
    ON CONFLICT(program, room, game_type, level) DO UPDATE SET players = players + 1;
  DELETE FROM rating_levels WHERE players <= 0;
END;
INSERT INTO set_aside(source, reason, row)
SELECT 'ratings', 'a second rating of one player in one table', json_object('id', id, 'program', program, 'room',
  room, 'game_type', game_type, 'user_name', user_name, 'level', level, 'played', played, 'won', won, 'lost', lost)
FROM (SELECT *, row_number() OVER (PARTITION BY program, room, game_type, user_name ORDER BY id) AS rank
  FROM old_ratings) WHERE rank > 1 ORDER BY id;
INSERT INTO ratings(id, program, room, game_type, user_name, level, played, won, lost)
SELECT id, program, room, game_type, user_name, max(0, min(65535, level)), max(0, min(1099511627775, played)), won,
  lost FROM (SELECT *, row_number() OVER (PARTITION BY program, room, game_type, user_name ORDER BY id) AS rank
  FROM old_ratings) WHERE rank = 1 ORDER BY id;
DROP TABLE old_ratings;

CREATE TABLE games(id INTEGER PRIMARY KEY, program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL,
  time INTEGER NOT NULL, date TEXT NOT NULL, mask INTEGER NOT NULL);
CREATE INDEX games_table ON games(program, room, game_type, time);
CREATE TABLE game_players(game INTEGER NOT NULL, seat INTEGER NOT NULL, user_name TEXT NOT NULL,
  score INTEGER NOT NULL, program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL,
  PRIMARY KEY(game, seat)) WITHOUT ROWID;
CREATE INDEX game_players_user ON game_players(user_name, program, room, game_type, game);
INSERT INTO games(id, program, room, game_type, time, date, mask)
SELECT id, COALESCE(json_extract(record, '$.program'), ''), COALESCE(json_extract(record, '$.room_name'), ''),
  CAST(COALESCE(json_extract(record, '$.game_type'), -1) AS INTEGER),
  COALESCE(CAST(strftime('%s', json_extract(record, '$.date')) AS INTEGER), 0),
  COALESCE(json_extract(record, '$.date'), ''), CAST(COALESCE(json_extract(record, '$.mask'), 0) AS INTEGER)
FROM old_games WHERE json_valid(record) AND json_type(record) = 'object';
INSERT INTO set_aside(source, reason, row)
SELECT 'games', 'a game whose record is not a JSON object', json_object('id', id, 'record', record) FROM old_games
WHERE NOT (json_valid(record) AND json_type(record) = 'object') ORDER BY id;
INSERT OR IGNORE INTO game_players(game, seat, user_name, score, program, room, game_type)
SELECT g.id, p.key, p.value, CAST(COALESCE(json_extract(o.record, '$.scores[' || p.key || ']'), 0) AS INTEGER),
  g.program, g.room, g.game_type
FROM old_games o JOIN games g ON g.id = o.id, json_each(o.record, '$.players') p WHERE p.type = 'text';
DROP TABLE old_games;
DROP TABLE old_game_players;

CREATE TABLE tours(id INTEGER PRIMARY KEY, program TEXT NOT NULL, name TEXT NOT NULL, name_key TEXT NOT NULL,
  type TEXT NOT NULL, access TEXT NOT NULL, settings TEXT NOT NULL, desc1 TEXT NOT NULL, desc2 TEXT NOT NULL,
  num_players TEXT NOT NULL, games_played TEXT NOT NULL, salt TEXT NOT NULL, hash TEXT NOT NULL,
  iterations INTEGER NOT NULL);
CREATE INDEX tours_name ON tours(program, name_key);
INSERT INTO tours(id, program, name, name_key, type, access, settings, desc1, desc2, num_players, games_played,
  salt, hash, iterations)
SELECT id, program, COALESCE(json_extract(record, '$.name'), ''), name_key, COALESCE(json_extract(record, '$.type'), '0'),
  COALESCE(json_extract(record, '$.access'), '0'), COALESCE(json_extract(record, '$.settings'), ''),
  COALESCE(json_extract(record, '$.desc1'), ''), COALESCE(json_extract(record, '$.desc2'), ''),
  COALESCE(json_extract(record, '$.num_players'), '0'), COALESCE(json_extract(record, '$.games_played'), '0'),
  COALESCE(json_extract(record, '$.salt'), ''), COALESCE(json_extract(record, '$.hash'), ''),
  CAST(COALESCE(json_extract(record, '$.iterations'), 0) AS INTEGER)
FROM old_tours WHERE json_valid(record) AND json_type(record) = 'object';
INSERT INTO set_aside(source, reason, row)
SELECT 'tours', 'a tournament whose record is not a JSON object', json_object('id', id, 'program', program,
  'name_key', name_key, 'record', record) FROM old_tours
WHERE NOT (json_valid(record) AND json_type(record) = 'object') ORDER BY id;
DROP TABLE old_tours;

ALTER TABLE entries ADD COLUMN sender TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN time INTEGER NOT NULL DEFAULT 0;
CREATE INDEX entries_sender ON entries(kind, sender, time);

CREATE TABLE pending_reports(id INTEGER PRIMARY KEY, pair TEXT NOT NULL, sender TEXT NOT NULL, time INTEGER NOT NULL);
CREATE INDEX pending_reports_pair ON pending_reports(pair, time);
CREATE INDEX pending_reports_sender ON pending_reports(sender);
CREATE INDEX pending_reports_time ON pending_reports(time);
CREATE TABLE counted_games(identity TEXT PRIMARY KEY, time INTEGER NOT NULL) WITHOUT ROWID;
INSERT OR IGNORE INTO counted_games(identity, time) SELECT pair, max(time) FROM game_reports WHERE counted <> 0
  GROUP BY pair;
INSERT INTO pending_reports(pair, sender, time) SELECT pair, sender, time FROM game_reports
  WHERE counted = 0 AND pair NOT IN (SELECT identity FROM counted_games) ORDER BY id;
DROP TABLE game_reports;
)";

// Layout 3: each table's count of rated players, kept by triggers on the
// levels' counts, so that the rankings read one row for it instead of every
// level's.
const char k_version_3[] = R"(
CREATE TABLE rating_totals(program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL,
  players INTEGER NOT NULL, PRIMARY KEY(program, room, game_type)) WITHOUT ROWID;
INSERT INTO rating_totals SELECT program, room, game_type, SUM(players) FROM rating_levels
  GROUP BY program, room, game_type;
CREATE TRIGGER rating_levels_added AFTER INSERT ON rating_levels BEGIN
  INSERT INTO rating_totals VALUES(new.program, new.room, new.game_type, new.players)
    ON CONFLICT(program, room, game_type) DO UPDATE SET players = players + excluded.players;
END;
CREATE TRIGGER rating_levels_changed AFTER UPDATE OF players ON rating_levels BEGIN
  UPDATE rating_totals SET players = players + new.players - old.players
    WHERE program = new.program AND room = new.room AND game_type = new.game_type;
END;
CREATE TRIGGER rating_levels_removed AFTER DELETE ON rating_levels BEGIN
  UPDATE rating_totals SET players = players - old.players
    WHERE program = old.program AND room = old.room AND game_type = old.game_type;
END;
)";

// Layout 4: where each account has proven its credential (an address, or an
// IPv6 address's /64, in the last 30 days) and the failed checks each such
// place has taken, with a row of address '' for every other place; and the
// games counted in the last few minutes by what they are without their start,
// so that a pair of reports sent again with another start counts nothing.
const char k_version_4[] = R"(
CREATE TABLE sign_ins(account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, address TEXT NOT NULL,
  proven REAL NOT NULL, failures REAL NOT NULL, since REAL NOT NULL, PRIMARY KEY(account, address)) WITHOUT ROWID;
CREATE TABLE recent_games(game TEXT PRIMARY KEY, time INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX recent_games_time ON recent_games(time);
)";

// Layout 5: a player's place without counting the players above. Each
// table keeps the count of its rated players in every span of levels that
// halving 0..65535 makes, 16 times over: a span is numbered as in a binary
// heap, level L's at depth d being (65536 + L) >> d, so that the players of
// levels above L are the sum of at most 16 spans (the right neighbours of
// L's own). The ratings' own triggers keep the spans, as they keep the
// levels' counts, each move writing only the spans it leaves or enters. And
// the games counted, by their program and two players, and by what they are
// without their rules and start, with their starts and the time of the
// count: the same game (players, scores, room and type) with a start within a
// few minutes of a counted one's start is that game again, whatever its
// rules, and the same game without a start
// (or counted without one) a few minutes after its count. The table of games
// counted lately by what they were without their start goes: its window ran
// from the counts, so that two games whose first was counted late were one.
const char k_version_5[] = R"(
CREATE TABLE rating_depths(depth INTEGER PRIMARY KEY);
INSERT INTO rating_depths(depth) VALUES(0), (1), (2), (3), (4), (5), (6), (7), (8), (9), (10), (11), (12), (13), (14),
  (15);
CREATE TABLE rating_spans(program TEXT NOT NULL, room TEXT NOT NULL, game_type INTEGER NOT NULL, span INTEGER NOT NULL,
  players INTEGER NOT NULL, PRIMARY KEY(program, room, game_type, span)) WITHOUT ROWID;
INSERT INTO rating_spans(program, room, game_type, span, players)
  SELECT l.program, l.room, l.game_type, (65536 + l.level) >> d.depth, SUM(l.players) FROM rating_levels l,
    rating_depths d GROUP BY 1, 2, 3, 4;
CREATE TRIGGER ratings_spans_added AFTER INSERT ON ratings WHEN new.user_name <> '' BEGIN
  INSERT INTO rating_spans SELECT new.program, new.room, new.game_type, (65536 + new.level) >> depth, 1
    FROM rating_depths WHERE true ON CONFLICT(program, room, game_type, span) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER ratings_spans_removed AFTER DELETE ON ratings WHEN old.user_name <> '' BEGIN
  UPDATE rating_spans SET players = players - 1 WHERE program = old.program AND room = old.room
    AND game_type = old.game_type AND span IN (SELECT (65536 + old.level) >> depth FROM rating_depths);
END;
CREATE TRIGGER ratings_spans_moved AFTER UPDATE OF program, room, game_type, user_name, level ON ratings BEGIN
  UPDATE rating_spans SET players = players - 1 WHERE old.user_name <> '' AND program = old.program
    AND room = old.room AND game_type = old.game_type AND span IN (SELECT (65536 + old.level) >> depth
      FROM rating_depths WHERE NOT (new.user_name <> '' AND new.program = old.program AND new.room = old.room
        AND new.game_type = old.game_type AND (65536 + new.level) >> depth = (65536 + old.level) >> depth));
  INSERT INTO rating_spans SELECT new.program, new.room, new.game_type, (65536 + new.level) >> depth, 1
    FROM rating_depths WHERE new.user_name <> '' AND NOT (old.user_name <> '' AND new.program = old.program
      AND new.room = old.room AND new.game_type = old.game_type
      AND (65536 + new.level) >> depth = (65536 + old.level) >> depth)
    ON CONFLICT(program, room, game_type, span) DO UPDATE SET players = players + 1;
END;

DROP TABLE recent_games;
CREATE TABLE counted_starts(id INTEGER PRIMARY KEY, players TEXT NOT NULL, game TEXT NOT NULL, start INTEGER,
  time INTEGER NOT NULL);
CREATE INDEX counted_starts_game ON counted_starts(game, time);
CREATE INDEX counted_starts_time ON counted_starts(time);
)";

// Layout 6: the mails' links and the accounts not yet activated. Each link
// keeps when its mail was written, the mail's file in the mail folder (so a
// used or replaced link takes its file with it), when it ends (NULL: never)
// and, for a link that proves an address, that address. An account not yet
// activated has one row of its activation: when it was made, its latest
// activation mail, the mails of the current day, and whether it is in use
// (proven a day or more after it was made, or named in a counted game), which
// keeps it for good. Links from before have no file known (the clean-up finds
// those by their token) and count from this move; an account from before is
// taken as in use when it has proven its credential anywhere or a game names
// it, since when it was made is not known.
const char k_version_6[] = R"(
ALTER TABLE confirmations ADD COLUMN sent INTEGER NOT NULL DEFAULT 0;
ALTER TABLE confirmations ADD COLUMN mail TEXT NOT NULL DEFAULT '';
ALTER TABLE confirmations ADD COLUMN until INTEGER;
ALTER TABLE confirmations ADD COLUMN place TEXT NOT NULL DEFAULT '';
UPDATE confirmations SET sent = CAST(strftime('%s', 'now') AS INTEGER);
CREATE INDEX confirmations_until ON confirmations(until) WHERE until IS NOT NULL;
CREATE TABLE activations(account INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  registered INTEGER, sent INTEGER NOT NULL, day_start INTEGER NOT NULL, day_sends INTEGER NOT NULL,
  in_use INTEGER NOT NULL);
CREATE INDEX activations_due ON activations(in_use, sent);
INSERT INTO activations(account, registered, sent, day_start, day_sends, in_use)
SELECT a.id, NULL, CAST(strftime('%s', 'now') AS INTEGER), 0, 0,
  EXISTS(SELECT 1 FROM sign_ins s WHERE s.account = a.id AND s.address <> '') OR
  a.name_key IN (SELECT fold(user_name) FROM game_players)
FROM accounts a WHERE a.status = 0 AND EXISTS(SELECT 1 FROM confirmations c WHERE c.account = a.id AND
  c.kind = 'activate') ORDER BY a.id;
)";

// Layout 7: the e-mail change mails, bounded as the activation mails are. An
// account that asked for a change has one row: its latest change mail and the
// mails of the current day. It has one pending change, whose link ends a day
// after its mail: of the links from before, each account keeps its latest,
// which ends a day from this move and counts as mailed then (the others' mail
// files, named by no link, go with the clean-up).
const char k_version_7[] = R"(
CREATE TABLE email_changes(account INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  sent INTEGER NOT NULL, day_start INTEGER NOT NULL, day_sends INTEGER NOT NULL);
CREATE INDEX email_changes_sent ON email_changes(sent);
DELETE FROM confirmations WHERE kind = 'email' AND rowid NOT IN (SELECT max(rowid) FROM confirmations
  WHERE kind = 'email' GROUP BY account);
UPDATE confirmations SET until = CAST(strftime('%s', 'now') AS INTEGER) + 86400 WHERE kind = 'email';
INSERT INTO email_changes(account, sent, day_start, day_sends)
SELECT account, until - 86400, until - 86400, 1 FROM confirmations WHERE kind = 'email' ORDER BY account;
)";

// Layout 8: the e-mail change mails to each address, from all accounts
// together, bounded as one account's are. An address mailed a change has one
// row (by its folded form): its latest change mail and the mails of the
// current day. The pending changes from before count as mailed a day before
// their links end (as layout 7 counted them for their accounts).
const char k_version_8[] = R"(
CREATE TABLE email_change_addresses(address TEXT PRIMARY KEY, sent INTEGER NOT NULL, day_start INTEGER NOT NULL,
  day_sends INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX email_change_addresses_sent ON email_change_addresses(sent);
INSERT INTO email_change_addresses(address, sent, day_start, day_sends)
SELECT fold(email), max(until) - 86400, min(until) - 86400, count(*) FROM confirmations
WHERE kind = 'email' AND email <> '' AND until IS NOT NULL GROUP BY fold(email) ORDER BY 1;
)";

// Layout 9: the mails to one mailbox counted together however its address is
// written (WebServiceMailbox: letter case, a "+" part of the local name, a
// trailing dot after the domain). The e-mail change mails' counts from
// before move to their mailboxes, those of one mailbox joined into one row:
// its latest mail, its latest day and all their mails counted in it (a
// mailbox may so count a few more for a day, never fewer). The activation
// mails get counts of their own by mailbox, from all accounts together, the
// same way; those from before are the pending activations' counts, joined by
// mailbox as well.
const char k_version_9[] = R"(
CREATE TEMP TABLE moving_addresses AS
SELECT mailbox(address) AS address, max(sent) AS sent, max(day_start) AS day_start, sum(day_sends) AS day_sends
FROM email_change_addresses GROUP BY mailbox(address);
DELETE FROM email_change_addresses;
INSERT INTO email_change_addresses(address, sent, day_start, day_sends)
SELECT address, sent, day_start, day_sends FROM moving_addresses ORDER BY address;
DROP TABLE moving_addresses;
CREATE TABLE activation_addresses(address TEXT PRIMARY KEY, sent INTEGER NOT NULL, day_start INTEGER NOT NULL,
  day_sends INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX activation_addresses_sent ON activation_addresses(sent);
INSERT INTO activation_addresses(address, sent, day_start, day_sends)
SELECT mailbox(a.email), max(v.sent), max(v.day_start), sum(v.day_sends) FROM activations v
JOIN accounts a ON a.id = v.account WHERE a.email <> '' AND v.day_sends > 0 GROUP BY mailbox(a.email) ORDER BY 1;
)";

// Layout 10: one count of the mails to each mailbox, whatever their route
// (activation, e-mail change, new place) and account, with the network
// whose request caused each, so that a network's share of a mailbox's day
// is its own: a row a mail, forgotten once its day is over. The counts from
// before, kept by route without their networks, come through as that many
// mails of no network, sent at the start of their day: they count against
// the mailbox's day from all networks until it is over, and against no
// network's share.
const char k_version_10[] = R"(
CREATE TABLE mailbox_mails(mailbox TEXT NOT NULL, network TEXT NOT NULL, sent INTEGER NOT NULL);
CREATE INDEX mailbox_mails_mailbox ON mailbox_mails(mailbox, sent);
CREATE INDEX mailbox_mails_sent ON mailbox_mails(sent);
WITH RECURSIVE mail(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM mail WHERE n < 20),
counts(mailbox, day_start, day_sends) AS (SELECT address, day_start, day_sends FROM email_change_addresses
  UNION ALL SELECT address, day_start, day_sends FROM activation_addresses)
INSERT INTO mailbox_mails(mailbox, network, sent)
SELECT c.mailbox, '', c.day_start FROM counts c JOIN mail ON mail.n <= c.day_sends ORDER BY 1;
DROP TABLE email_change_addresses;
DROP TABLE activation_addresses;
)";

const char* const k_migrations[] = {k_version_1, k_version_2, k_version_3, k_version_4, k_version_5,
                                    k_version_6, k_version_7, k_version_8, k_version_9, k_version_10};
const int k_version = (int)(sizeof(k_migrations) / sizeof(k_migrations[0]));

std::mutex g_opened_lock;
// The folders opened, each with one connection to its database kept until
// the process ends. While one connection is open the shared WAL index stays
// built; were the start's connection closed, the first of the threads'
// connections to read would rebuild it, and another thread reading meanwhile
// would wait in SQLite's back-off, as if another program held the records.
struct OpenedFolders
{
    std::map<std::string, sqlite3*> kept;
    ~OpenedFolders()
    {
        for (auto& opened : kept)
            sqlite3_close(opened.second);
    }
};
OpenedFolders g_opened;
// The folders whose records were checked at start (WebServiceRecords::Check).
std::set<std::string> g_checked;

thread_local std::map<std::string, std::unique_ptr<WebServiceRecords>> t_records;

// A step of the start (the check, the import, a migration) on a connection of
// its own, in the main thread before the service listens. SIGINT and SIGTERM
// are blocked in every thread then, and taken by the entry only once it
// serves; one that arrives meanwhile is seen here, from SQLite's progress
// handler, and interrupts the step, which rolls back whole. A long step says
// now and then how long it has run.
struct StartStep
{
    std::string path, what;
    double began = 0, said = 0;
    bool stopped = false;
};
StartStep g_step;

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + now.tv_nsec / 1e9;
}

void Doing(const std::string& path, const std::string& what)
{
    g_step.path = path;
    g_step.what = what;
    g_step.began = g_step.said = Now();
}

bool StopAsked()
{
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0 && (sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1))
        g_step.stopped = true;
    return g_step.stopped;
}

int StartProgress(void*)
{
    if (StopAsked()) return 1;
    const double now = Now();
    if (now - g_step.said >= 5)
    {
        fprintf(stderr, "cribbage-webservice: %s: %s, %.0f s so far\n", g_step.path.c_str(), g_step.what.c_str(),
                now - g_step.began);
        g_step.said = now;
    }
    return 0;
}

// fold(text): the text as the forms fold names and addresses (WebServiceFold),
// and mailbox(text) the mailbox an address reaches (WebServiceMailbox), for
// the migrations' keys; NULL stays NULL.
template <std::string (*Key)(std::string)> void KeyFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const unsigned char* text = sqlite3_value_text(values[0]);
    if (!text)
    {
        sqlite3_result_null(context);
        return;
    }
    const std::string key = Key(std::string((const char*)text, (size_t)sqlite3_value_bytes(values[0])));
    sqlite3_result_text(context, key.data(), (int)key.size(), SQLITE_TRANSIENT);
}

void AddKeyFunctions(sqlite3* db)
{
    sqlite3_create_function(db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, KeyFunction<WebServiceFold>,
                            nullptr, nullptr);
    sqlite3_create_function(db, "mailbox", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            KeyFunction<WebServiceMailbox>, nullptr, nullptr);
}

bool Run(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    if (!g_step.stopped) fprintf(stderr, "cribbage-webservice: records: %s\n", error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
}

int UserVersion(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

// The message of a step that ended early: stopped by a signal, or failed.
bool StepFailed(const char* failed)
{
    if (g_step.stopped)
        fprintf(stderr,
                "cribbage-webservice: %s: stopped while %s; nothing of it was kept, the next start does it "
                "again\n",
                g_step.path.c_str(), g_step.what.c_str());
    else if (failed)
        fprintf(stderr, "cribbage-webservice: %s: %s failed\n", g_step.path.c_str(), failed);
    return false;
}

// Each migration the database has not had, in a transaction of its own with
// its version number. A database of the first layout made before versions
// were counted holds version 0 and takes the first migration as it stands
// (every statement of it keeps what is there). The JSON files from before
// were taken in already, into the first layout (WebServiceImport.h).
bool Migrate(sqlite3* db, const std::string& path)
{
    int version = UserVersion(db);
    if (version < 0 || version > k_version)
    {
        fprintf(stderr, "cribbage-webservice: %s is of layout %d, newer than this service's %d\n", path.c_str(),
                version, k_version);
        return false;
    }
    // A new database has no tables yet: its layout is made, not moved.
    int fresh = -1;
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM sqlite_schema", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 0)
            fresh = 1;
        sqlite3_finalize(statement);
    }
    for (; version < k_version; version++)
    {
        Doing(path, "moving the records to layout " + std::to_string(version + 1));
        const double began = g_step.began;
        if (version > 0 && fresh < 0)
            fprintf(stderr, "cribbage-webservice: %s: %s\n", path.c_str(), g_step.what.c_str());
        if (!WebServiceRecords::TakeLayout(db, version + 1))
            return StepFailed(("the move to layout " + std::to_string(version + 1)).c_str());
        if (version > 0 && fresh < 0)
            fprintf(stderr, "cribbage-webservice: %s moved to layout %d in %.1f s\n", path.c_str(), version + 1,
                    Now() - began);
    }
    return true;
}

// The rows a migration could not carry as they were, counted by why, once a
// start: they stay in the table set_aside for the operator to see to.
void SayWhatIsSetAside(sqlite3* db, const std::string& path)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT reason, COUNT(*) FROM set_aside GROUP BY reason ORDER BY MIN(id)", -1,
                           &statement, nullptr) != SQLITE_OK)
    {
        // A database whose layout came before the table has none.
        sqlite3_finalize(statement);
        return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        fprintf(stderr, "cribbage-webservice: %s: kept aside in its table set_aside: %lld x %s\n", path.c_str(),
                (long long)sqlite3_column_int64(statement, 1), (const char*)sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
}

// What is wrong with the header of the write-ahead log beside records.db, or
// "" when it checks or there is none (or it is empty). SQLite takes a log
// whose header does not check (its magic number, format 3007000, a page size,
// the checksum of its first 24 bytes, as SQLite's file format gives them) for
// an empty one and starts it again: every commit still in it would be lost
// without a word. The log is read only.
std::string WalHeaderFault(const std::string& wal)
{
    FILE* file = fopen(wal.c_str(), "rb");
    if (!file) return errno == ENOENT ? "" : std::string("cannot be read: ") + strerror(errno);
    unsigned char header[32];
    const size_t got = fread(header, 1, sizeof(header), file);
    fclose(file);
    if (got == 0) return "";
    if (got < sizeof(header))
        return "is cut short: " + std::to_string(got) + " bytes, less than a write-ahead log's header";
    auto big = [&](int at)
    {
        return (uint32_t)header[at] << 24 | (uint32_t)header[at + 1] << 16 | (uint32_t)header[at + 2] << 8 |
               (uint32_t)header[at + 3];
    };
    const uint32_t magic = big(0);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return "has a damaged header: its magic number is not a write-ahead log's";
    if (big(4) != 3007000) return "has a damaged header: its format is not 3007000";
    const uint32_t page = big(8);
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0)
        return "has a damaged header: its page size " + std::to_string(page) + " is none";
    // The magic number's low bit gives the byte order of the checksum's words.
    uint32_t first = 0, second = 0;
    for (int at = 0; at < 24; at += 8)
    {
        uint32_t words[2];
        for (int i = 0; i < 2; i++)
        {
            const unsigned char* b = header + at + 4 * i;
            words[i] = (magic & 1) ? big(at + 4 * i)
                                   : (uint32_t)b[3] << 24 | (uint32_t)b[2] << 16 | (uint32_t)b[1] << 8 | b[0];
        }
        first += words[0] + second;
        second += words[1] + first;
    }
    if (first != big(24) || second != big(28)) return "has a damaged header: its checksum does not match it";
    return "";
}

// A layout's shape: each table (but SQLite's own) with its columns as PRAGMA
// table_xinfo gives them (name, type, NOT NULL, default, key, generated).
typedef std::map<std::string, std::string> Shape;

bool ShapeOf(sqlite3* db, Shape* shape)
{
    sqlite3_stmt* tables = nullptr;
    sqlite3_stmt* columns = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\' ORDER BY name",
                                 -1, &tables, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?) "
                                 "ORDER BY cid",
                                 -1, &columns, nullptr) == SQLITE_OK;
    int result = SQLITE_DONE;
    while (ok && (result = sqlite3_step(tables)) == SQLITE_ROW)
    {
        const std::string table = (const char*)sqlite3_column_text(tables, 0);
        std::string& described = (*shape)[table];
        sqlite3_bind_text(columns, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(columns) == SQLITE_ROW)
        {
            for (int i = 0; i < 6; i++)
            {
                const unsigned char* text = sqlite3_column_text(columns, i);
                described += text ? (const char*)text : "NULL";
                described += i < 5 ? " " : ", ";
            }
        }
        ok = sqlite3_reset(columns) == SQLITE_OK;
    }
    ok = ok && result == SQLITE_DONE;
    sqlite3_finalize(tables);
    sqlite3_finalize(columns);
    return ok;
}

// Each layout's shape as its migrations leave it, the first layout's first,
// made once on a database in memory: so every layout this service knows is
// checked as its migrations make it.
const std::vector<Shape>* LayoutShapes()
{
    static std::vector<Shape> shapes;
    static bool made = false;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (made) return &shapes;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK;
    for (int layout = 1; ok && layout <= k_version; layout++)
    {
        Shape shape;
        ok = WebServiceRecords::TakeLayout(db, layout) && ShapeOf(db, &shape);
        shapes.push_back(shape);
    }
    sqlite3_close(db);
    if (!ok) return nullptr;
    made = true;
    return &shapes;
}

// A table the move to layout 2 made only from its second release on: files
// moved by the first lack it, and are the service's all the same.
const char k_added_to_layout_2[] = "set_aside";

// Why a database of the given layout number is not of that layout (another
// program's file), or "" when its tables and their columns are that layout's.
// A file without a number (made before layouts had numbers) may lack tables
// of the first layout, which its move makes.
std::string ShapeFault(sqlite3* db, int version)
{
    const std::vector<Shape>* shapes = LayoutShapes();
    Shape found;
    if (!shapes || !ShapeOf(db, &found)) return std::string("cannot be read: ") + sqlite3_errmsg(db);
    const Shape& expected = (*shapes)[version > 0 ? version - 1 : 0];
    const std::string layout = version > 0 ? "its layout " + std::to_string(version) : "the first layout";
    for (const auto& table : found)
        if (!expected.count(table.first))
            return "it holds a table \"" + table.first + "\" that " + layout + " has not" +
                   (version > 0 ? "" : ", and no layout number");
    for (const auto& table : expected)
    {
        auto there = found.find(table.first);
        if (there == found.end())
        {
            if (version == 0 || (version >= 2 && table.first == k_added_to_layout_2)) continue;
            return "it lacks the table \"" + table.first + "\" of " + layout;
        }
        if (there->second != table.second)
            return "its table \"" + table.first + "\" has other columns than " + layout + "'s";
    }
    return "";
}

// SQLite's own back-off (as sqlite3_busy_timeout sets it), saying that it
// waits: the service's writers take their turns before they ask for the
// write lock, so a wait here is for another program holding it (the sqlite3
// tool, a copy being taken), and the operator should know.
int BusyWait(void*, int count)
{
    static const int delays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static const int totals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    const int last = (int)(sizeof(delays) / sizeof(delays[0])) - 1;
    int delay = delays[count < last ? count : last];
    const int prior = count <= last ? totals[count] : totals[last] + delays[last] * (count - last);
    if (prior + delay > k_web_records_busy_milliseconds) delay = k_web_records_busy_milliseconds - prior;
    if (count == 0)
        fprintf(stderr, "cribbage-webservice: records: records.db is locked by another connection; waiting for it\n");
    if (delay <= 0)
    {
        fprintf(stderr, "cribbage-webservice: records: records.db stayed locked by another connection for %d s\n",
                k_web_records_busy_milliseconds / 1000);
        return 0;
    }
    sqlite3_sleep(delay);
    return 1;
}

// Every write's statement journal is SQLite memory freed at the top of the
// worker's heap; with glibc's own trim threshold that top goes back to the
// kernel after each rating update (an madvise, and the pages faulted in
// again by the next form). The service keeps the memory its workers grew to.
void KeepFreedMemory()
{
    static const int kept = mallopt(M_TRIM_THRESHOLD, 64 << 20);
    (void)kept;
}

sqlite3* Connect(const std::string& folder, bool create)
{
    KeepFreedMemory();
    sqlite3* db = nullptr;
    const std::string path = folder + "/records.db";
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK ||
        sqlite3_busy_handler(db, BusyWait, nullptr) != SQLITE_OK ||
        !Run(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON"))
    {
        fprintf(stderr, "cribbage-webservice: cannot open %s: %s\n", path.c_str(),
                db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A connection for a step of the start: interrupted by a stop signal, and
// with the keys the migrations key names and addresses by.
sqlite3* ConnectAtStart(const std::string& folder, bool create)
{
    sqlite3* db = Connect(folder, create);
    if (!db) return nullptr;
    sqlite3_progress_handler(db, 10000, StartProgress, nullptr);
    AddKeyFunctions(db);
    return db;
}

bool Writable(const std::string& path, const struct stat& status)
{
    // A file or folder marked read-only is taken as meant so, by any user.
    return access(path.c_str(), W_OK) == 0 && (status.st_mode & 0222) != 0;
}
} // namespace

bool WebServiceRecords::Check(const std::string& folder)
{
    if (folder.empty()) return false;
    const std::string path = folder + "/records.db";
    auto refuse = [&](const std::string& what)
    {
        fprintf(stderr, "cribbage-webservice: %s %s; the service does not start on it\n", path.c_str(), what.c_str());
        return false;
    };
    struct stat status = {};
    if (stat(folder.c_str(), &status) != 0)
        // A new folder is made when the records are opened.
        return errno == ENOENT ? true : refuse(std::string("cannot be reached: ") + strerror(errno));
    if (!S_ISDIR(status.st_mode)) return refuse("cannot be made: " + folder + " is not a folder");
    if (!Writable(folder, status))
        return refuse("cannot be kept: its folder " + folder +
                      " is read-only (the records keep their write-ahead "
                      "log beside the file)");
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT ? true : refuse(std::string("cannot be reached: ") + strerror(errno));
    if (!S_ISREG(status.st_mode)) return refuse("is not a file");
    if (!Writable(path, status)) return refuse("is read-only: the service must be able to write its records");
    // Before SQLite sees the log: it would take a damaged one for none.
    const std::string wal = path + "-wal";
    const std::string wal_fault = WalHeaderFault(wal);
    if (!wal_fault.empty())
    {
        fprintf(stderr,
                "cribbage-webservice: %s %s (SQLite would drop it and the commits it holds); the service does not "
                "start on it\n",
                wal.c_str(), wal_fault.c_str());
        return false;
    }
    if (status.st_size == 0 && access(wal.c_str(), F_OK) != 0)
        return refuse("is empty: it holds no records, not even their layout (remove it to start with none)");
    // Read only: whatever is wrong, the file is left as it was.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    {
        const std::string error = db ? sqlite3_errmsg(db) : "no memory";
        sqlite3_close(db);
        return refuse("cannot be opened: " + error);
    }
    sqlite3_progress_handler(db, 10000, StartProgress, nullptr);
    Doing(path, "checking the records");
    std::string damage;
    int version = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    else if (sqlite3_errcode(db) == SQLITE_CORRUPT)
        damage = std::string("is damaged: ") + sqlite3_errmsg(db);
    else
        damage = std::string("is not a records database: ") + sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    statement = nullptr;
    // Its tables and their columns those of the layout its number names, read
    // before anything writes it: another program's file is left as it was. A
    // file without a layout number is taken for the first layout (made before
    // layouts had numbers) only when every table is one of it.
    if (damage.empty() && version >= 0 && version <= k_version)
    {
        const std::string fault = ShapeFault(db, version);
        if (!fault.empty()) damage = "is of no layout this service knows: " + fault;
    }
    if (damage.empty() && version > k_version)
        damage = "is of layout " + std::to_string(version) + ", newer than this service's " +
                 std::to_string(k_version) + ": a newer service wrote it";
    if (damage.empty())
    {
        // Every page of every table and index read and its structure checked:
        // a damaged page is found, the cost one read of the file.
        std::string found;
        int rows = 0;
        int result = sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &statement, nullptr);
        while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW)
        {
            const unsigned char* line = sqlite3_column_text(statement, 0);
            const std::string text = line ? (const char*)line : "";
            if (text != "ok") found += std::string(rows++ ? "; " : "") + text;
            result = SQLITE_OK;
        }
        if (g_step.stopped)
            damage = "stopped";
        else if (result != SQLITE_DONE)
            damage = std::string("is damaged: ") + sqlite3_errmsg(db);
        else if (!found.empty())
            damage = "is damaged (PRAGMA quick_check: " + found + ")";
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    if (g_step.stopped) return StepFailed(nullptr);
    if (!damage.empty()) return refuse(damage);
    std::lock_guard<std::mutex> guard(g_opened_lock);
    g_checked.insert(folder);
    return true;
}

int WebServiceRecords::Layouts()
{
    return k_version;
}

bool WebServiceRecords::TakeLayout(sqlite3* db, int layout)
{
    if (layout < 1 || layout > k_version) return false;
    AddKeyFunctions(db);
    if (!Run(db, "BEGIN IMMEDIATE")) return false;
    const std::string stamp = "PRAGMA user_version = " + std::to_string(layout);
    if (Run(db, k_migrations[layout - 1]) && Run(db, stamp.c_str()) && Run(db, "COMMIT")) return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool WebServiceRecords::Open(const std::string& folder)
{
    if (folder.empty()) return false;
    bool checked = false;
    {
        std::lock_guard<std::mutex> guard(g_opened_lock);
        if (g_opened.kept.count(folder)) return true;
        checked = g_checked.count(folder) != 0;
    }
    if (!checked && !Check(folder)) return false;
    std::lock_guard<std::mutex> guard(g_opened_lock);
    // Opened by another thread meanwhile: its kept connection stays the one.
    if (g_opened.kept.count(folder)) return true;
    // Every worker allocates through SQLite at every step; its memory figures
    // would put them all behind one lock for counts nobody reads. Refused,
    // harmlessly, once SQLite is in use.
    static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)configured;
    mkdir(folder.c_str(), 0700);
    // The migrations run on a connection of their own, outside any form's
    // transaction guard.
    sqlite3* db = ConnectAtStart(folder, true);
    const std::string path = folder + "/records.db";
    if (!db || !Run(db, "PRAGMA journal_mode=WAL") || !Migrate(db, path))
    {
        sqlite3_close(db);
        return false;
    }
    SayWhatIsSetAside(db, path);
    // Kept idle: no statement of its is left open, no progress is watched.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    g_opened.kept[folder] = db;
    return true;
}

bool WebServiceRecords::Stopped()
{
    return g_step.stopped;
}

WebServiceRecords* WebServiceRecords::Here(const std::string& folder)
{
    auto found = t_records.find(folder);
    if (found != t_records.end()) return found->second.get();
    {
        std::lock_guard<std::mutex> guard(g_opened_lock);
        if (!g_opened.kept.count(folder)) return nullptr;
    }
    sqlite3* db = Connect(folder, false);
    if (!db) return nullptr;
    std::unique_ptr<WebServiceRecords>& records = t_records[folder];
    records.reset(new WebServiceRecords(db));
    return records.get();
}

WebServiceFirstLayout::WebServiceFirstLayout(const std::string& folder) : m_folder(folder) {}

WebServiceFirstLayout::~WebServiceFirstLayout()
{
    for (auto& statement : m_statements)
        sqlite3_finalize(statement.second);
    if (m_db) sqlite3_close(m_db);
}

sqlite3_stmt* WebServiceFirstLayout::Statement(const char* sql)
{
    return WebServiceRecordsPrepared(m_db, &m_statements, sql);
}

bool WebServiceFirstLayout::Begin(bool* wanted)
{
    *wanted = false;
    mkdir(m_folder.c_str(), 0700);
    m_db = ConnectAtStart(m_folder, true);
    Doing(m_folder + "/records.db", "importing the JSON files from before");
    if (!m_db || !Run(m_db, "PRAGMA journal_mode=WAL") || !Run(m_db, "BEGIN IMMEDIATE"))
        return StepFailed("the import");
    // Past the first layout, files from before are no longer taken; a new
    // database takes the first layout, in this transaction.
    if (UserVersion(m_db) > 1)
    {
        Rollback();
        return true;
    }
    if (!Run(m_db, k_version_1) || !Run(m_db, "PRAGMA user_version = 1"))
    {
        Rollback();
        return StepFailed("the import");
    }
    *wanted = true;
    return true;
}

bool WebServiceFirstLayout::Commit()
{
    if (StopAsked() || !Run(m_db, "COMMIT"))
    {
        Rollback();
        return StepFailed("the import");
    }
    return true;
}

void WebServiceFirstLayout::Rollback()
{
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool WebServiceFirstLayout::Stopping()
{
    return StopAsked();
}

bool WebServiceFirstLayout::WasImported(const std::string& file)
{
    Sql seen(Statement("SELECT 1 FROM imported WHERE name = ?"));
    seen.Bind(file);
    return seen.Row();
}

bool WebServiceFirstLayout::MarkImported(const std::string& file)
{
    return Sql(Statement("INSERT INTO imported(name) VALUES(?)")).Bind(file).Run();
}

bool WebServiceFirstLayout::AddUser(const std::string& key, const std::string& email, const json& record)
{
    return Sql(Statement("INSERT OR REPLACE INTO users(key, email, record) VALUES(?, ?, ?)"))
        .Bind(key)
        .Bind(WebServiceFold(email))
        .Bind(WebServiceJsonText(record))
        .Run();
}

bool WebServiceFirstLayout::AddConfirmation(const std::string& token, const std::string& user, const json& record)
{
    return Sql(Statement("INSERT OR REPLACE INTO confirmations(token, user, record) VALUES(?, ?, ?)"))
        .Bind(token)
        .Bind(user)
        .Bind(WebServiceJsonText(record))
        .Run();
}

bool WebServiceFirstLayout::AddRating(const WebServiceTable& table, const WebServiceRating& rating)
{
    return Sql(Statement("INSERT INTO ratings(program, room, game_type, user_name, level, played, won, lost) "
                         "VALUES(?, ?, ?, ?, ?, ?, ?, ?)"))
        .Bind(table)
        .Bind(rating.player)
        .Bind(rating.level)
        .Bind(rating.played)
        .Bind(rating.won)
        .Bind(rating.lost)
        .Run();
}

bool WebServiceFirstLayout::AddGame(const json& record, long long* id)
{
    if (!Sql(Statement("INSERT INTO games(record) VALUES(?)")).Bind(WebServiceJsonText(record)).Run()) return false;
    *id = sqlite3_last_insert_rowid(m_db);
    return true;
}

bool WebServiceFirstLayout::AddGamePlayer(long long game, const std::string& player)
{
    return Sql(Statement("INSERT INTO game_players(game, user_name) VALUES(?, ?)")).Bind(game).Bind(player).Run();
}

bool WebServiceFirstLayout::SetDetail(const std::string& who, const std::string& tag, const std::string& value)
{
    return Sql(Statement("INSERT OR REPLACE INTO details(who, tag, value) VALUES(?, ?, ?)"))
        .Bind(who)
        .Bind(tag)
        .Bind(value)
        .Run();
}

bool WebServiceFirstLayout::AddDeck(const std::string& user, const std::string& deck, const std::string& file)
{
    return Sql(Statement("INSERT INTO decks(user, deck, file) VALUES(?, ?, ?)")).Bind(user).Bind(deck).Bind(file).Run();
}

bool WebServiceFirstLayout::AddTour(long long id, const std::string& program, const std::string& name,
                                    const json& record)
{
    Sql taken(Statement("SELECT 1 FROM tours WHERE id = ?"));
    taken.Bind(id);
    const bool free = id > 0 && !taken.Row() && taken.Ok();
    {
        Sql insert(Statement(free ? "INSERT INTO tours(program, name_key, record, id) VALUES(?, ?, ?, ?)"
                                  : "INSERT INTO tours(program, name_key, record) VALUES(?, ?, ?)"));
        insert.Bind(program).Bind(WebServiceFold(name)).Bind(WebServiceJsonText(record));
        if (free) insert.Bind(id);
        if (!insert.Run()) return false;
    }
    if (free) return true;
    const long long given = sqlite3_last_insert_rowid(m_db);
    json renumbered = record;
    renumbered["id"] = std::to_string(given);
    return Sql(Statement("UPDATE tours SET record = ? WHERE id = ?"))
        .Bind(WebServiceJsonText(renumbered))
        .Bind(given)
        .Run();
}

bool WebServiceFirstLayout::AddEntry(const std::string& kind, const json& record)
{
    return Sql(Statement("INSERT INTO entries(kind, record) VALUES(?, ?)"))
        .Bind(kind)
        .Bind(WebServiceJsonText(record))
        .Run();
}

bool WebServiceFirstLayout::SetChallenge(const std::string& period, const std::string& lines)
{
    return Sql(Statement("INSERT OR REPLACE INTO challenges(period, lines) VALUES(?, ?)"))
        .Bind(period)
        .Bind(lines)
        .Run();
}
