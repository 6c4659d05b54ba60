#include "secrets.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace gs {
namespace {
void ensureSodium() {
    // A static local is initialised once even when threads race here. sodium_init returns 1 if the
    // library was already set up, so only a negative result is a failure.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium failed to initialise");
}
std::string toHex(const unsigned char* p, std::size_t n) {
    // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, of which 64 are
    // kept.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.pop_back();
    return out;
}
}  // namespace

class Secrets::Slot {
  public:
    explicit Slot(std::counting_semaphore<1024>& s) : s_(s) { s_.acquire(); }
    ~Slot() { s_.release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

  private:
    std::counting_semaphore<1024>& s_;
};

Secrets::Secrets(PasswordCost cost) : cost_(cost) {
    ensureSodium();
    slots_ =
        std::make_shared<std::counting_semaphore<1024>>(std::clamp(cost_.concurrency, 1, 1024));
    if (cost_.opsLimit < 2) cost_.opsLimit = 2;
    if (cost_.memLimitBytes < 19u * 1024u * 1024u) cost_.memLimitBytes = 19u * 1024u * 1024u;
    // Must stay last: hashPassword takes a slot and reads the cost, so both have to be final by
    // now.
    dummyHash_ = hashPassword(newAuthToken());
}

std::string Secrets::hashPassword(const std::string& password) const {
    Slot slot(*slots_);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.opsLimit,
                              cost_.memLimitBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool Secrets::verifyPassword(const std::string& hash, const std::string& password) const {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        // Called before this method takes a slot, because burnVerification takes its own; holding
        // two would deadlock at a concurrency of 1.
        burnVerification(password);
        return false;
    }
    Slot slot(*slots_);
    ++*verifications_;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool Secrets::needsRehash(const std::string& hash) const {
    return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.opsLimit, cost_.memLimitBytes) != 0;
}

void Secrets::burnVerification(const std::string& password) const {
    Slot slot(*slots_);
    ++*verifications_;
    int wasted = crypto_pwhash_str_verify(dummyHash_.c_str(), password.data(), password.size());
    (void)wasted;
}

std::string Secrets::newAuthToken() {
    ensureSodium();
    unsigned char buf[32];
    randombytes_buf(buf, sizeof buf);
    return toHex(buf, sizeof buf);
}

std::string Secrets::randomDigits(int count) {
    ensureSodium();
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + randombytes_uniform(10));
    return s;
}

std::string Secrets::sha256Hex(const std::string& data) {
    ensureSodium();
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return toHex(h, sizeof h);
}

bool Secrets::equalConstantTime(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace gs
