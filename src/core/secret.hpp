#pragma once
// A text that holds secret material (a typed password). Its bytes are wiped when it is
// released, and it has no stream operator, so it cannot end up in a message by accident.

#include <openssl/crypto.h>

#include <string>
#include <string_view>
#include <utility>

namespace admin_cli {

class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string value) : value_(std::move(value)) {}
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    SecretString(SecretString&& other) noexcept : value_(std::move(other.value_)) { other.wipe(); }
    SecretString& operator=(SecretString&& other) noexcept {
        if (this != &other) {
            wipe();
            value_ = std::move(other.value_);
            other.wipe();
        }
        return *this;
    }
    ~SecretString() { wipe(); }

    std::string_view view() const noexcept { return value_; }
    std::string& buffer() noexcept { return value_; }

    void wipe() noexcept {
        // Wipe the whole capacity: a shrinking assignment may have left bytes behind the end.
        if (value_.capacity() > 0) OPENSSL_cleanse(value_.data(), value_.capacity());
        value_.clear();
    }

private:
    std::string value_;
};

// Wipes a string that held secret material (a serialised body with a password, a PEM text).
inline void wipe_string(std::string& text) noexcept {
    if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

}  // namespace admin_cli
