#pragma once
// Passwords, auth tokens and one-time codes: generated, hashed and compared here only.
#include <atomic>
#include <cstddef>
#include <memory>
#include <semaphore>
#include <string>

namespace gs {

struct PasswordCost {
    // OWASP's minimum for argon2id: 19 MiB, 2 passes, 1 lane (libsodium always uses 1 lane).
    unsigned long long opsLimit = 2;
    std::size_t memLimitBytes = 19u * 1024u * 1024u;
    // Hashes computed at once; each holds memLimitBytes, so a burst of sign-ins cannot take
    // the machine's memory (72 at once would need 1.4 GB).
    int concurrency = 8;
};

class Secrets {
  public:
    explicit Secrets(PasswordCost cost = {});

    std::string hashPassword(const std::string& password) const;
    // Always spends the full verification time, so unknown accounts are not told apart.
    bool verifyPassword(const std::string& hash, const std::string& password) const;
    bool needsRehash(const std::string& hash) const;
    // Verifies against a throwaway hash of the same cost: the time of a real verification.
    void burnVerification(const std::string& password) const;

    // 256 random bits as 64 lowercase hex digits; handed to the client once.
    static std::string newAuthToken();
    static std::string randomDigits(int count);
    // What the database keeps of a token or code: its SHA-256 in hex.
    static std::string sha256Hex(const std::string& data);
    static bool equalConstantTime(const std::string& a, const std::string& b);
    // Verifications run so far (real and throwaway): what a guessing attacker gets to try.
    long long verifications() const { return verifications_->load(); }

  private:
    class Slot;
    PasswordCost cost_;
    std::shared_ptr<std::counting_semaphore<1024>> slots_;
    std::string dummyHash_;
    std::shared_ptr<std::atomic<long long>> verifications_ =
        std::make_shared<std::atomic<long long>>(0);
};

}  // namespace gs
