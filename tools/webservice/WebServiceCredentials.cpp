#include "WebServiceCredentials.h"

#include <tomcrypt.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "WebServiceCodec.h"
#include "WebServiceSecrets.h"

namespace
{
using Clock = std::chrono::steady_clock;

const int k_hash_iterations = 20000;
const size_t k_salt_bytes = 16;
// The failure counters held at once; beyond, a new address or account is not
// counted until old counts expire.
const size_t k_max_counters = 100000;
// How long a failure counts against its address and its account.
const std::chrono::seconds k_failure_window(web_service_failure_seconds);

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

class Memory
{
  public:
    Memory() : m_key(WebServiceRandomBytes(32)) {}

    // The keyed hash that stands for a proof: no credential is kept. Of a
    // password hash only the digest inside counts: the game wraps it in
    // bytes of its own that change from one form to the next.
    std::string Mark(const WebServiceAccount& account, const std::string& credential) const
    {
        static const int sha256 = register_hash(&sha256_desc);
        std::string secret = credential;
        if (account.HasPassword() && !Digest(credential, &secret)) return "";
        const std::string text = std::to_string(account.id) + '\x1f' + account.hash + '\x1f' + account.salt + '\x1f' +
                                 account.social_id + '\x1f' + secret;
        unsigned char out[32];
        unsigned long size = sizeof(out);
        if (sha256 < 0 || hmac_memory(sha256, (const unsigned char*)m_key.data(), m_key.size(),
                                      (const unsigned char*)text.data(), text.size(), out, &size) != CRYPT_OK)
            return "";
        return std::string((const char*)out, size);
    }

    bool Proven(const std::string& mark)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_proofs.find(mark);
        return found != m_proofs.end() && found->second > Clock::now();
    }

    void Remember(const std::string& mark)
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_proofs.size() >= web_service_proofs)
            for (auto entry = m_proofs.begin(); entry != m_proofs.end();)
                entry = entry->second <= now ? m_proofs.erase(entry) : std::next(entry);
        // Still full of live proofs: all are forgotten, each proven again once.
        if (m_proofs.size() >= web_service_proofs) m_proofs.clear();
        m_proofs[mark] = now + std::chrono::seconds(web_service_proof_seconds);
    }

    bool Limited(const std::string& address, long long account)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Count(m_addresses, address, false) >= web_service_failures_per_address ||
               Count(m_accounts, std::to_string(account), false) >= web_service_failures_per_account;
    }

    void Failed(const std::string& address, long long account)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Count(m_addresses, address, true);
        Count(m_accounts, std::to_string(account), true);
    }

  private:
    struct Counter
    {
        Clock::time_point start;
        int failures = 0;
    };

    // The failures within the current window, one more when adding.
    int Count(std::unordered_map<std::string, Counter>& counters, const std::string& key, bool add)
    {
        const Clock::time_point now = Clock::now();
        auto found = counters.find(key);
        if (found != counters.end() && now - found->second.start >= k_failure_window)
        {
            counters.erase(found);
            found = counters.end();
        }
        if (!add) return found == counters.end() ? 0 : found->second.failures;
        if (found == counters.end())
        {
            if (counters.size() >= k_max_counters)
                for (auto entry = counters.begin(); entry != counters.end();)
                    entry = now - entry->second.start >= k_failure_window ? counters.erase(entry) : std::next(entry);
            if (counters.size() >= k_max_counters) return 0;
            found = counters.emplace(key, Counter{now, 0}).first;
        }
        return ++found->second.failures;
    }

    const std::string m_key;
    std::mutex m_lock;
    std::unordered_map<std::string, Clock::time_point> m_proofs;
    std::unordered_map<std::string, Counter> m_addresses, m_accounts;
};

Memory& TheMemory()
{
    static Memory memory;
    return memory;
}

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
} // namespace

WebServiceProof WebServiceProve(const WebServiceAccount& account, const std::string& credential,
                                const std::string& address)
{
    if (account.id == 0 || credential.empty()) return WebServiceProof::wrong;
    Memory& memory = TheMemory();
    const std::string mark = memory.Mark(account, credential);
    if (!mark.empty() && memory.Proven(mark)) return WebServiceProof::own;
    if (memory.Limited(address, account.id)) return WebServiceProof::limited;
    if (!Matches(account, credential))
    {
        memory.Failed(address, account.id);
        return WebServiceProof::wrong;
    }
    if (!mark.empty()) memory.Remember(mark);
    return WebServiceProof::own;
}

bool WebServiceIsOwn(const WebServiceAccount& account, const std::string& credential, const std::string& address)
{
    return WebServiceProve(account, credential, address) == WebServiceProof::own;
}

bool WebServiceIsOwnPassword(const WebServiceAccount& account, const std::string& credential,
                             const std::string& address)
{
    return account.HasPassword() && WebServiceIsOwn(account, credential, address);
}

void WebServiceRemember(const WebServiceAccount& account, const std::string& credential)
{
    const std::string mark = TheMemory().Mark(account, credential);
    if (!mark.empty()) TheMemory().Remember(mark);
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
