#pragma once
// Whether a credential sent with a form is an account's own: the password
// hash the game keeps (the digest inside it is stretched and compared) for an
// account with a password, the social identifier for one made by a social
// sign-in. The stretching is slow on purpose, so it runs outside any
// transaction, and:
// - a credential proven once is remembered for web_service_proof_seconds,
//   under a keyed hash of the account, its stored secret and the
//   credential (at most web_service_proofs of them), so a player's later
//   forms do not pay the stretching again;
// - failed checks are counted per address and per account for
//   web_service_failure_seconds from the first; past
//   web_service_failures_per_address or web_service_failures_per_account a
//   check that is not remembered fails at once, without stretching.
#include <string>

#include "WebServiceRecords.h"

const int web_service_proof_seconds = 15 * 60;
const size_t web_service_proofs = 10000;
const int web_service_failures_per_address = 30;
const int web_service_failures_per_account = 10;
const int web_service_failure_seconds = 10 * 60;

enum class WebServiceProof
{
    own,     // the account's own credential
    wrong,   // not the account's
    limited, // not checked: too many failures from the address or on the account
};

WebServiceProof WebServiceProve(const WebServiceAccount& account, const std::string& credential,
                                const std::string& address);
// True only for the account's own credential.
bool WebServiceIsOwn(const WebServiceAccount& account, const std::string& credential, const std::string& address);
// Whether a credential is the account's password: the sign-in's own check,
// which a social identifier never passes.
bool WebServiceIsOwnPassword(const WebServiceAccount& account, const std::string& credential,
                             const std::string& address);
// The stored form of a new password (the digest inside the hash the game
// sends); false when the hash does not hold a digest.
bool WebServiceNewPassword(const std::string& sent, WebServiceAccount* account);
// Remembers a credential just made an account's own, as if proven.
void WebServiceRemember(const WebServiceAccount& account, const std::string& credential);
// The same secrets, unchanged since a check: a form that checked outside its
// transaction reads the account again inside it.
bool WebServiceSameSecret(const WebServiceAccount& checked, const WebServiceAccount& now);
