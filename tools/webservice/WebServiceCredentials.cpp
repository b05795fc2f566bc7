#include "WebServiceCredentials.h"

#include <tomcrypt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <mutex>
#include <unordered_map>

#include "WebServiceCodec.h"
#include "WebServiceHttp.h"
#include "WebServiceSecrets.h"

namespace
{
using Clock = std::chrono::steady_clock;

const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
// A paused account is logged at most this often.
const double k_log_seconds = 60;
const size_t k_logged_accounts = 4096;
// The accounts whose hour of checks of refused credentials is remembered at
// once.
const double k_paused_check_seconds = 3600;
const size_t k_paused_accounts = 100000;

std::atomic<double> g_clock_ahead{0};

// The SHA-256 digest inside a hash the game sends: bytes 2 to 33 of its 36.
bool Digest(const std::string& sent, std::string* digest)
{
    std::string block;
    if (!webcodec::Base64UrlDecode(sent, &block) || block.size() != 36) return false;
    *digest = block.substr(2, 32);
    return true;
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); i++)
        difference |= (unsigned char)(a[i] ^ b[i]);
    return difference == 0;
}

// A bounded table that, when full, forgets the entry used longest ago.
template <typename Value> class RecentTable
{
  public:
    explicit RecentTable(size_t capacity) : m_capacity(std::max<size_t>(1, capacity)) {}
    void SetCapacity(size_t capacity)
    {
        m_capacity = std::max<size_t>(1, capacity);
        Trim();
    }
    // The entry, now the latest used; null when there is none.
    Value* Find(const std::string& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end()) return nullptr;
        m_order.splice(m_order.begin(), m_order, found->second);
        return &found->second->second;
    }
    // The entry, made with `fresh` when there is none.
    Value& Take(const std::string& key, const Value& fresh)
    {
        if (Value* value = Find(key)) return *value;
        m_order.emplace_front(key, fresh);
        m_index[key] = m_order.begin();
        Trim();
        return m_order.front().second;
    }
    void Erase(const std::string& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end()) return;
        m_order.erase(found->second);
        m_index.erase(found);
    }

  private:
    void Trim()
    {
        while (m_order.size() > m_capacity)
        {
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
    }
    using Entry = std::pair<std::string, Value>;
    size_t m_capacity;
    std::list<Entry> m_order; // the latest used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> m_index;
};

// Failures that drain by one every drain period.
struct Bucket
{
    double failures = 0, since = 0;
    double Now(double now, double drain_seconds) const
    {
        return std::max(0.0, failures - std::max(0.0, now - since) / drain_seconds);
    }
    // Whether no whole failure of a budget is left: one more comes back a
    // whole drain period after the budget was spent.
    bool Spent(double now, double drain_seconds, int budget) const { return Now(now, drain_seconds) > budget - 1; }
};

class Memory
{
  public:
    Memory()
        : m_key(WebServiceRandomBytes(32)), m_proofs(m_limits.proofs), m_addresses(m_limits.address_counters),
          m_logged(k_logged_accounts), m_paused_checks(k_paused_accounts), m_last_proven(web_service_marked_accounts)
    {
        // The key's two padded blocks of the keyed hash, hashed once here
        // rather than in every mark.
        unsigned char inner[64], outer[64];
        for (size_t i = 0; i < sizeof(inner); i++)
        {
            const unsigned char key = i < m_key.size() ? (unsigned char)m_key[i] : 0;
            inner[i] = key ^ 0x36;
            outer[i] = key ^ 0x5c;
        }
        m_marks_ready = sha256_init(&m_inner) == CRYPT_OK && sha256_process(&m_inner, inner, 64) == CRYPT_OK &&
                        sha256_init(&m_outer) == CRYPT_OK && sha256_process(&m_outer, outer, 64) == CRYPT_OK;
    }

    void SetLimits(const WebServiceSignInLimits& limits)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_limits = limits;
        m_proofs.SetCapacity(limits.proofs);
        m_addresses.SetCapacity(limits.address_counters);
    }

    double DrainSeconds()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_limits.drain_seconds;
    }

    // The keyed hash (HMAC-SHA-256, keyed for this run) that stands for a
    // proof: no credential is kept. Of a password hash only the digest inside
    // counts: the game wraps it in bytes of its own that change from one form
    // to the next.
    std::string Mark(const WebServiceAccount& account, const std::string& credential) const
    {
        std::string digest;
        if (!m_marks_ready || (account.HasPassword() && !Digest(credential, &digest))) return "";
        const std::string id = std::to_string(account.id);
        const std::string* const fields[] = {&id, &account.hash, &account.salt, &account.social_id,
                                             account.HasPassword() ? &digest : &credential};
        hash_state inner = m_inner, outer = m_outer;
        unsigned char out[32];
        bool ok = true;
        for (const std::string* field : fields)
            ok = ok && (field == fields[0] || sha256_process(&inner, (const unsigned char*)"\x1f", 1) == CRYPT_OK) &&
                 sha256_process(&inner, (const unsigned char*)field->data(), field->size()) == CRYPT_OK;
        ok = ok && sha256_done(&inner, out) == CRYPT_OK && sha256_process(&outer, out, sizeof(out)) == CRYPT_OK &&
             sha256_done(&outer, out) == CRYPT_OK;
        return ok ? std::string((const char*)out, sizeof(out)) : "";
    }

    // Whether a proof is remembered; `new_place` tells whether it is used
    // from another address than the one it was last used from, which the
    // records are then to keep as a place the account was proven at.
    bool Proven(const std::string& mark, const std::string& address, bool* new_place)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Proof* proof = m_proofs.Find(mark);
        if (!proof) return false;
        if (proof->until <= Clock::now())
        {
            m_proofs.Erase(mark);
            return false;
        }
        *new_place = proof->address != address;
        proof->address = address;
        return true;
    }

    // A proof from an address ("" when none is known yet).
    void Remember(const std::string& mark, const std::string& address)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_proofs.Take(mark, Proof()) = Proof{Clock::now() + std::chrono::seconds(web_service_proof_seconds), address};
    }

    // Whether an address has spent its budget on accounts not proven there,
    // with `others` of its checks under way.
    bool AddressSpent(const std::string& address, double now, int others)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Bucket* bucket = m_addresses.Find(address);
        return (bucket ? *bucket : Bucket()).Spent(now, m_limits.drain_seconds, web_service_address_budget - others);
    }

    void AddressFailed(const std::string& address, double now)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Bucket& bucket = m_addresses.Take(address, Bucket());
        bucket.failures = bucket.Now(now, m_limits.drain_seconds) + 1;
        bucket.since = now;
    }

    // A check starting at an account's place: the checks of it under way
    // already, which may each yet count a failure.
    int Begin(const std::string& place)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_checking[place]++;
    }
    void End(const std::string& place)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_checking.find(place);
        if (found != m_checking.end() && --found->second <= 0) m_checking.erase(found);
    }

    // One of an account's few checks of refused credentials an hour, from
    // whatever address: false when the hour's are taken.
    bool TakePausedCheck(long long account, double now)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Hour& hour = m_paused_checks.Take(std::to_string(account), Hour{-k_paused_check_seconds, 0});
        if (now - hour.start >= k_paused_check_seconds) hour = Hour{now, 0};
        if (hour.taken >= web_service_paused_checks_an_hour) return false;
        hour.taken++;
        return true;
    }

    // The mark of an account's credential last proven since the start.
    void KeepLastProven(long long account, const std::string& mark)
    {
        if (mark.empty()) return;
        std::lock_guard<std::mutex> guard(m_lock);
        m_last_proven.Take(std::to_string(account), mark) = mark;
    }
    bool HasLastProven(long long account)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last_proven.Find(std::to_string(account)) != nullptr;
    }
    // Whether a mark is that of the account's credential last proven.
    bool IsLastProven(long long account, const std::string& mark)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const std::string* last = m_last_proven.Find(std::to_string(account));
        return last && !mark.empty() && SameText(*last, mark);
    }

    // True when a pause of the account is to be logged: once a minute at most.
    bool LogPause(long long account, double now)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        double& logged = m_logged.Take(std::to_string(account), -k_log_seconds);
        if (now - logged < k_log_seconds) return false;
        logged = now;
        return true;
    }

  private:
    struct Proof
    {
        Clock::time_point until;
        std::string address;
    };
    struct Hour
    {
        double start;
        int taken;
    };
    const std::string m_key;
    // The keyed hash's state after the key's inner and outer blocks.
    hash_state m_inner, m_outer;
    bool m_marks_ready = false;
    std::mutex m_lock;
    WebServiceSignInLimits m_limits;
    RecentTable<Proof> m_proofs;
    RecentTable<Bucket> m_addresses;
    RecentTable<double> m_logged;
    RecentTable<Hour> m_paused_checks;
    RecentTable<std::string> m_last_proven;
    std::unordered_map<std::string, int> m_checking;
};

Memory& TheMemory()
{
    static Memory memory;
    return memory;
}

// A check counted as under way while it lasts: at an account's place (its
// id, a unit separator and the place) and at its address.
class Checking
{
  public:
    Checking(Memory& memory, const std::string& place) : m_memory(memory), m_place(place), m_others(memory.Begin(place))
    {
    }
    ~Checking() { m_memory.End(m_place); }
    Checking(const Checking&) = delete;
    Checking& operator=(const Checking&) = delete;
    int Others() const { return m_others; }

  private:
    Memory& m_memory;
    const std::string m_place;
    const int m_others;
};

bool PasswordMatches(const WebServiceAccount& account, const std::string& credential)
{
    std::string digest;
    if (!account.HasPassword() || !Digest(credential, &digest)) return false;
    std::string salt;
    for (size_t i = 0; i + 1 < account.salt.size(); i += 2)
        salt += (char)strtol(account.salt.substr(i, 2).c_str(), nullptr, 16);
    const std::string stretched =
        WebServiceStretch(digest, salt, account.iterations > 0 ? account.iterations : k_hash_iterations);
    return !stretched.empty() && SameText(stretched, account.hash);
}

bool Matches(const WebServiceAccount& account, const std::string& credential)
{
    if (account.HasPassword()) return PasswordMatches(account, credential);
    return !account.social_id.empty() && SameText(account.social_id, credential);
}

// The records keep an address as one the account has proven its credential
// from, which marks an account not yet activated in use: own only once that
// is kept with the account still there. The clean-up removes an account in a
// transaction of its own that finds it still due, so whichever of the two
// comes first, an account answered as its owner's is never removed after.
WebServiceProof ProvenAt(WebServiceRecords& records, long long account, const std::string& address, double now)
{
    WebServiceRecords::Transaction transaction(records);
    WebServiceAccount there;
    if (!transaction.IsOpen()) return WebServiceProof::failed;
    if (!records.AccountById(account, &there)) return WebServiceProof::gone;
    return WebServiceProvePlace(records, account, address, now) && transaction.Commit() ? WebServiceProof::own
                                                                                        : WebServiceProof::failed;
}

// A failed check counted: in memory against its address, in the records
// against the account's place.
void CountFailure(WebServiceRecords& records, const WebServiceFailure& failure)
{
    Memory& memory = TheMemory();
    const double now = WebServiceNow();
    memory.AddressFailed(failure.key, now);
    WebServiceRecords::Transaction transaction(records);
    if (transaction.IsOpen() && records.AddSignInFailure(failure.account, failure.place, now, memory.DrainSeconds()))
        transaction.Commit();
}
// Whether a check at an account's place is refused at once, with `at_place`
// and `from_address` checks under way there and from its address: the
// place's budget is spent, or, at a place the account has not proven, the
// address's own. A pause is logged once a minute an account at most.
bool Paused(Memory& memory, long long account, const std::string& key, const WebServiceSignIn& place, double now,
            int at_place, int from_address)
{
    const Bucket spent{place.failures, place.since};
    if (!(!place.proven && memory.AddressSpent(key, now, from_address)) &&
        !spent.Spent(now, memory.DrainSeconds(), web_service_sign_in_budget - at_place))
        return false;
    if (memory.LogPause(account, now))
        fprintf(stderr, "cribbage-webservice: sign-ins to account %lld paused at %s: too many wrong credentials\n",
                account, place.proven ? key.c_str() : "addresses it has not proven");
    return true;
}
} // namespace

void WebServiceSetSignInLimits(const WebServiceSignInLimits& limits)
{
    TheMemory().SetLimits(limits);
}

double WebServiceNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9 + g_clock_ahead.load();
}

void WebServiceSetClockAhead(double seconds)
{
    g_clock_ahead = seconds;
}

WebServicePausedCheck WebServiceTakePausedCheck(WebServiceRecords& records, const WebServiceAccount& account,
                                                const std::string& credential, const std::string& address)
{
    std::string digest;
    if (account.id == 0 || credential.empty() || (account.HasPassword() && !Digest(credential, &digest)))
        return WebServicePausedCheck::none;
    Memory& memory = TheMemory();
    const std::string key = WebAddressKey(address);
    const double now = WebServiceNow();
    WebServiceSignIn place;
    if (!records.SignInPlace(account.id, key, now - web_service_proven_days * 86400.0, &place) || place.proven ||
        !Bucket{place.failures, place.since}.Spent(now, memory.DrainSeconds(), web_service_sign_in_budget))
        return WebServicePausedCheck::none;
    // With a mark to hold it against, every refused credential is checked,
    // from any address: it costs nothing, so nobody's guesses spend it.
    if (memory.HasLastProven(account.id)) return WebServicePausedCheck::mark;
    return !memory.AddressSpent(key, now, 0) && memory.TakePausedCheck(account.id, now) ? WebServicePausedCheck::stretch
                                                                                        : WebServicePausedCheck::none;
}

bool WebServicePausedCheckIsOwn(const WebServiceAccount& account, const std::string& credential,
                                WebServicePausedCheck check)
{
    Memory& memory = TheMemory();
    if (check == WebServicePausedCheck::mark) return memory.IsLastProven(account.id, memory.Mark(account, credential));
    if (check != WebServicePausedCheck::stretch) return false;
    const bool own = Matches(account, credential);
    fprintf(stderr, "cribbage-webservice: a refused sign-in to paused account %lld checked for its owner\n",
            account.id);
    if (own) memory.KeepLastProven(account.id, memory.Mark(account, credential));
    return own;
}

WebServiceProof WebServiceProve(WebServiceRecords& records, const WebServiceAccount& account,
                                const std::string& credential, const std::string& address,
                                std::vector<WebServiceFailure>* held)
{
    // A credential that is not even a password hash costs nothing to refuse
    // and spends no budget.
    std::string digest;
    if (account.id == 0 || credential.empty() || (account.HasPassword() && !Digest(credential, &digest)))
        return WebServiceProof::wrong;
    Memory& memory = TheMemory();
    const std::string mark = memory.Mark(account, credential);
    const std::string key = WebAddressKey(address);
    const double now = WebServiceNow();
    const double proven_since = now - web_service_proven_days * 86400.0;
    // Where a budget is spent every credential is refused, a remembered one
    // too: a proof only spares the stretch. Otherwise a stranger who learnt
    // the password would pass a pause on the owner's proof of a moment ago,
    // and every guess before it would go unbounded.
    WebServiceSignIn place;
    if (!records.SignInPlace(account.id, key, proven_since, &place)) return WebServiceProof::limited;
    if (Paused(memory, account.id, key, place, now, 0, 0)) return WebServiceProof::limited;
    // A proof remembered (for minutes) was kept in the records when it was
    // made: the account was then in use, or too young for the clean-up.
    bool new_place = false;
    if (!mark.empty() && memory.Proven(mark, key, &new_place))
    {
        const WebServiceProof kept = new_place ? ProvenAt(records, account.id, key, now) : WebServiceProof::own;
        if (kept == WebServiceProof::own) memory.KeepLastProven(account.id, mark);
        return kept;
    }
    // The checks under way at the place, then its failures again: a check
    // that ends after this one began is either still counted as under way or
    // has written its failure before this reads it.
    Checking checking(memory, std::to_string(account.id) + '\x1f' + place.address);
    Checking from(memory, key);
    if (!records.SignInPlace(account.id, key, proven_since, &place)) return WebServiceProof::limited;
    if (Paused(memory, account.id, key, place, now, checking.Others(), from.Others())) return WebServiceProof::limited;
    if (!Matches(account, credential))
    {
        const WebServiceFailure failure{account.id, key, place.address};
        if (held)
            held->push_back(failure);
        else
            CountFailure(records, failure);
        return WebServiceProof::wrong;
    }
    const WebServiceProof kept = ProvenAt(records, account.id, key, now);
    if (kept != WebServiceProof::own) return kept;
    if (!mark.empty()) memory.Remember(mark, key);
    memory.KeepLastProven(account.id, mark);
    return kept;
}

bool WebServiceIsOwn(WebServiceRecords& records, const WebServiceAccount& account, const std::string& credential,
                     const std::string& address)
{
    return WebServiceProve(records, account, credential, address) == WebServiceProof::own;
}

void WebServiceCountFailures(WebServiceRecords& records, const std::vector<WebServiceFailure>& failures)
{
    for (const WebServiceFailure& failure : failures)
        CountFailure(records, failure);
}

std::string WebServiceRefusal(WebServiceProof proof)
{
    switch (proof)
    {
    case WebServiceProof::limited:
        return "X PWTM";
    case WebServiceProof::gone:
        return "X UNUN";
    case WebServiceProof::failed:
        return "X NODB";
    default:
        return "X PWBD";
    }
}

void WebServiceRemember(const WebServiceAccount& account, const std::string& credential, const std::string& address)
{
    const std::string mark = TheMemory().Mark(account, credential);
    if (!mark.empty()) TheMemory().Remember(mark, WebAddressKey(address));
    TheMemory().KeepLastProven(account.id, mark);
}

bool WebServiceProvePlace(WebServiceRecords& records, long long account, const std::string& address_key, double now)
{
    return records.ProveSignInPlace(account, address_key, now, now - web_service_proven_days * 86400.0,
                                    now - web_service_kept_places_seconds, web_service_proven_places);
}

bool WebServicePasswordHashWellFormed(const std::string& sent)
{
    std::string digest;
    return Digest(sent, &digest);
}

bool WebServiceNewPassword(const std::string& sent, WebServiceAccount* account)
{
    std::string digest;
    if (!Digest(sent, &digest)) return false;
    const std::string salt = WebServiceRandomBytes(k_salt_bytes);
    account->salt = WebServiceHex(salt);
    account->iterations = k_hash_iterations;
    account->hash = WebServiceStretch(digest, salt, k_hash_iterations);
    return !account->hash.empty();
}

bool WebServiceSameSecret(const WebServiceAccount& checked, const WebServiceAccount& now)
{
    return checked.id == now.id && checked.hash == now.hash && checked.salt == now.salt &&
           checked.social_id == now.social_id;
}
