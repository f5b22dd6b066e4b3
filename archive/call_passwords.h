// The passwords one library call may decrypt with, and the AES keys derived from them. The call
// offers its passwords in order through a PasswordSupply (the password argument, then one answer
// of the password callback); the first is taken when a coder first needs one and kept while it
// fits. A password that fails on data is replaced by the next one, and a key is derived once per
// password, cycles power and salt, then reused by every folder of the call. Portable core.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/crypto_primitives.h"

namespace kel::archive {

class PasswordSupply {
  public:
    virtual ~PasswordSupply() = default;
    // The next password to try, or nothing when there is none left.
    virtual std::optional<std::string> Next() = 0;
    // Whether Next may still give one (found out without asking anybody).
    virtual bool HasMore() const = 0;
};

// Turns a password's 8-bit text into the UTF-16 its key is derived from.
using PasswordEncoder = std::u16string (*)(std::string_view password);

// The host's rule: the text is UTF-8, as the host's listing names are; a byte that is not part of
// valid UTF-8 stands for the Latin-1 character of the same value, so every text has one meaning.
std::u16string Utf8Password(std::string_view password);

class CallPasswords {
  public:
    CallPasswords() = default;
    CallPasswords(PasswordSupply* supply, PasswordEncoder encoder)
        : supply_(supply), encoder_(encoder) {}

    // The password in use, taking the first one on first use. Throws ArchiveError
    // KEL_ERROR_PASSWORD_REQUIRED when the call has none (an empty text counts as none).
    const std::u16string& Current();
    // True while the password in use has not fit any data yet and another could replace it: a
    // decoder then checks it on data it can throw away before it hands any data on.
    bool MayChange();
    // The password in use decrypted data that passed its checks: it stays for the whole call.
    void Confirm() { confirmed_ = true; }
    // The password in use did not fit: takes the next one. False when there is none, or when it
    // is the same text (trying it again could not help).
    bool Reject();
    // The password in use was taken and nothing can replace it any more (it was confirmed, or no
    // other is left): decoders may be built without asking for or settling one. Asks nobody.
    bool Settled() const {
        return started_ && (confirmed_ || supply_ == nullptr || !supply_->HasMore());
    }

    // The key for the password in use under these derivation parameters; `derive` makes it on
    // first use (it gets the password).
    const Aes256Key& KeyFor(std::uint32_t cyclesPower, std::span<const std::uint8_t> salt,
                            const std::function<Aes256Key(const std::u16string&)>& derive);

  private:
    std::optional<std::u16string> Take();

    PasswordSupply* supply_ = nullptr;
    PasswordEncoder encoder_ = Utf8Password;
    bool started_ = false;
    std::optional<std::u16string> current_;
    bool confirmed_ = false;
    std::map<std::pair<std::uint32_t, std::vector<std::uint8_t>>, Aes256Key> keys_;
};

}  // namespace kel::archive
