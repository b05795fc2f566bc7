#pragma once
// Whether a credential sent with a form is an account's own: the password
// hash the game keeps (the digest inside it is stretched and compared) for an
// account with a password, the social identifier for one made by a social
// sign-in. The stretching is slow on purpose, so it runs outside any
// transaction, and:
// - a credential proven once is remembered for web_service_proof_seconds,
//   under a keyed hash of the account, its stored secret and the credential,
//   so a player's later forms do not pay the stretching again; the memory
//   holds a bounded number of proofs and, when full, forgets the one used
//   longest ago. A proof only spares the stretch: where a budget below is
//   spent, a remembered credential is refused as any other;
// - an account's failed checks are counted in its records at the place they
//   came from: each address (an IPv6 address's /64) from which it proved its
//   credential in the last web_service_proven_days (or was registered from)
//   is a place of its own, every other address together one more. An
//   account keeps at most web_service_proven_places places: a new one
//   forgets the place proven longest ago, but never one proven within
//   web_service_kept_places_seconds (while all are that recent, a new
//   address stays with the rest of the world). A place takes a budget of checks
//   (web_service_sign_in_budget failures) that refills by one every drain
//   period; past it every check is refused at once without stretching, as
//   limited, and the owner is told to try again in a few minutes. So a
//   stranger's guesses never refuse the owner at an address she proved her
//   credential from, and no trickle of guesses keeps an account shut for
//   good;
// - an address's failures on any account are counted in memory (a bounded
//   table, the address used longest ago forgotten first): past
//   web_service_address_budget, again refilling, the address's checks are
//   refused at once, but for accounts proven from that very address.
#include <cstddef>
#include <string>
#include <vector>

#include "WebServiceRecords.h"

const int web_service_proof_seconds = 15 * 60;
const int web_service_proven_days = 30;
const int web_service_proven_places = 32;
const double web_service_kept_places_seconds = 24 * 3600.0;
const int web_service_sign_in_budget = 10;
const int web_service_address_budget = 30;

struct WebServiceSignInLimits
{
    // One failure drains from every budget in this time.
    double drain_seconds = 60;
    // The addresses counted, and the proofs remembered, at once.
    size_t address_counters = 100000;
    size_t proofs = 10000;
};
// Set at start, before any form runs.
void WebServiceSetSignInLimits(const WebServiceSignInLimits& limits);

// The clock of the accounts' times (sign-ins, mails, activations): seconds
// since 1970, the machine's clock run ahead by the seconds set at start, so
// that a test can see what days or weeks later bring.
double WebServiceNow();
void WebServiceSetClockAhead(double seconds);

enum class WebServiceProof
{
    own,     // the account's own credential
    wrong,   // not the account's
    limited, // not checked: the place's budget is spent; try again later
    gone,    // the account was removed (by the clean-up) before its proof was kept
    failed,  // the records could not keep the proof
};

// A failed check not counted yet. A form that tries one credential on each
// player it names (an older program's report or chat names no sender) holds
// its failures until it knows the credential fits none of them: a player's
// own form never spends another player's budget.
struct WebServiceFailure
{
    long long account = 0;
    std::string key, place;
};

// A proof that the records are to keep (the address it came from, and the
// account in use from then on: WebServiceProvePlace) is kept, and the account
// found still there, in one transaction before the proof is own, so that the
// clean-up never removes an account a form has just let in.
// With `held`, a failure is added there instead of counted.
WebServiceProof WebServiceProve(WebServiceRecords& records, const WebServiceAccount& account,
                                const std::string& credential, const std::string& address,
                                std::vector<WebServiceFailure>* held = nullptr);
// Counts failures held by WebServiceProve.
void WebServiceCountFailures(WebServiceRecords& records, const std::vector<WebServiceFailure>& failures);
// A paused owner's way in. A credential refused as limited because the
// budget that every address the account has not proven shares is spent may
// yet be checked, only to mail the account's owner a link (the answer stays
// the refusal). So that this is no way around the budget:
// - whether and how it is checked is decided on the form's path without
//   looking at the credential past its form (WebServiceTakePausedCheck);
// - the check itself (WebServicePausedCheckIsOwn) runs once the answer has
//   gone, and what it finds changes nothing a sender sees: a wrong one counts
//   as no failure (the length of the pause would tell it from the owner's),
//   and a right one only mails the owner.
// An account proven since the service started has the mark of the
// credential last proven kept in memory (a keyed hash, as a remembered
// proof's; never in the records, lost at a restart; at most
// web_service_marked_accounts, the one used longest ago forgotten first):
// every credential refused at it is held against that mark, without
// stretching, from any address, so strangers' guesses spend nothing the owner
// needs. An account without one has web_service_paused_checks_an_hour
// stretched checks an hour, all addresses together, none from an address
// past its own budget, the first refused credentials of the hour taking them:
// strangers who keep guessing may so spend them before the owner comes (she
// is mailed nothing that hour), never make an address hers.
const int web_service_paused_checks_an_hour = 3;
const size_t web_service_marked_accounts = 100000;
enum class WebServicePausedCheck
{
    none,    // not checked
    mark,    // held against the mark of the credential last proven
    stretch, // stretched: one of the account's checks of the hour is taken
};
WebServicePausedCheck WebServiceTakePausedCheck(WebServiceRecords& records, const WebServiceAccount& account,
                                                const std::string& credential, const std::string& address);
// Whether a credential taken for a check is the account's own. A stretched
// check runs on a worker that may stretch, and the log notes each; one that
// finds the credential right keeps its mark.
bool WebServicePausedCheckIsOwn(const WebServiceAccount& account, const std::string& credential,
                                WebServicePausedCheck check);
// True only for the account's own credential.
bool WebServiceIsOwn(WebServiceRecords& records, const WebServiceAccount& account, const std::string& credential,
                     const std::string& address);
// The answer of an account form that a check refused: "X PWTM" (too many
// failed checks: wait) when it was limited, "X UNUN" (no such account) when
// it is gone, "X NODB" when the records failed, "X PWBD" (wrong) otherwise.
std::string WebServiceRefusal(WebServiceProof proof);
// The stored form of a new password (the digest inside the hash the game
// sends); false when the hash does not hold a digest.
bool WebServiceNewPassword(const std::string& sent, WebServiceAccount* account);
// Whether a password hash as the game sends it holds a digest: checked
// without stretching anything.
bool WebServicePasswordHashWellFormed(const std::string& sent);
// Remembers a credential just made an account's own, as if proven from an
// address.
void WebServiceRemember(const WebServiceAccount& account, const std::string& credential, const std::string& address);
// Inside the caller's transaction: an address key (WebAddressKey) kept as a
// place the account proved its credential at now, as a sign-in from there
// keeps it, within the account's bound of places (a new account's address, a
// mailed link's).
bool WebServiceProvePlace(WebServiceRecords& records, long long account, const std::string& address_key, double now);
// The same secrets, unchanged since a check: a form that checked outside its
// transaction reads the account again inside it.
bool WebServiceSameSecret(const WebServiceAccount& checked, const WebServiceAccount& now);
