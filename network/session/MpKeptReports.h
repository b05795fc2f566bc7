#pragma once
// A finished rated game's report that the web site never answered (no
// connection, an empty reply, a time-out) is kept in the player's file
// "<name>.rep" in the Users folder and sent again, exactly as it was first
// sent, until the site answers it: a few times a run with growing pauses
// while the player is in the main menu or a network session (the lobby, a
// match's screens and tables), and again at each later start. An answer of
// any kind ends it; a refusal is as final as an acceptance. The site counts a
// program's report once however often it comes, so a repeat of a report it
// did take counts nothing twice.
//
// The file holds the reports' envelopes (the enciphered text the game
// posts), one a line under a heading line; it is replaced whole through the
// file layer, holds at most MP_KEPT_REPORTS_MAX of them (the oldest goes
// first), and is checked line by line when read back. It is read only when
// it is a regular file at its own name (a link, a FIFO or anything else there
// is left alone, and never waited on), and a line that is no game report of
// the player's own (one she sent, as one of its players) is dropped from it.
// The player is known by her name and, when she has one set up, her
// account's user name: a rated game's report names her by the latter.
#include <string>

#define MP_KEPT_REPORTS_MAX 8
// The longest envelope kept; a game report's is well under 2,000 bytes.
#define MP_KEPT_REPORT_SIZE 8192

// What became of one send of a game report's envelope.
enum class MpReportSent
{
    NO_SITE,   // no web site is set: nothing was sent
    NO_ANSWER, // no connection, no reply, an empty one or a time-out
    ANSWERED,  // the site answered (answer holds it)
};
// One synchronous send on the calling thread (15 s at most).
MpReportSent MpSendGameReport(const char* envelope, std::string* answer);

// True when the text is a game report's envelope as the game writes it: it
// opens with the reports' key into a report with its players, scores, rules,
// start and sender, and the sender, one of the players, is the player (her
// name or her account's, either may be null). Nothing else is kept or sent
// again.
bool MpIsGameReport(const char* envelope, const char* player, const char* account);

// Keeps a report that got no answer in the player's file; false when it
// could not be written, or is no report of hers (logged).
bool MpKeptReportsKeep(const char* player, const char* account, const char* envelope);
// Called on every frame of the main menu and of a network session: starts
// the next due send on a worker thread when the engine's clock has reached it
// (a still main loop wakes for it) and takes the last one's answer (the
// worker wakes the loop when it has one). Nothing happens without a player
// or without a web site. True while a send is under way when it returns.
bool MpKeptReportsTick(const char* player, const char* account);
// The same for the game's loaded player and her account, if any.
class GameRegistry;
bool MpKeptReportsTick(GameRegistry* game);
bool MpKeptReportsKeep(GameRegistry* game, const char* envelope);
// Told on the main thread, from the tick, of every answer the site gave to a
// kept report (the envelope as sent, the answer as it came): a match still
// under way takes the new levels from it. One listener; a null function
// removes the listener of that context.
typedef void (*MpKeptReportAnsweredCB)(const std::string& envelope, const std::string& answer, void* context);
void MpKeptReportsSetAnsweredCB(MpKeptReportAnsweredCB callback, void* context);

// The worker is let go (it ends on its own within the request's time-out)
// and the schedule forgotten: when the player is unloaded and at shut-down.
void MpKeptReportsStop();

// For tests: how many reports the player's file holds as read back now.
int MpKeptReportsCount(const char* player, const char* account);
int MpKeptReportsCount(GameRegistry* game);
