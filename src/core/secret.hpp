#pragma once
// Texts that hold secret material (a typed password, a key file's text). Their bytes are wiped
// when they are released, and they have no stream operator, so they cannot end up in a message
// by accident.

#include <openssl/crypto.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace admin_cli {

// Wipes a string that held secret material (a serialised body with a password, a PEM text).
inline void wipe_string(std::string& text) noexcept {
    if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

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

// Collects a secret text piece by piece (a line typed at the terminal, a file as it is read, a
// serialised body). When it must grow, the old storage is wiped before it is freed, so no
// partial copy stays behind; what it holds is wiped when it is released.
class SecretBuffer {
  public:
    explicit SecretBuffer(std::size_t initial_capacity = 256) { text_.reserve(initial_capacity); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { wipe_string(text_); }

    void append(std::string_view bytes) {
        make_room(bytes.size());
        text_.append(bytes);
    }
    void push_back(char c) {
        make_room(1);
        text_.push_back(c);
    }

    std::string_view view() const noexcept { return text_; }
    std::size_t size() const noexcept { return text_.size(); }

    // Wipes what it holds and starts again empty.
    void clear() noexcept { wipe_string(text_); }

    // Hands the text over without a copy; the buffer is left empty.
    SecretString take() { return SecretString{std::exchange(text_, std::string{})}; }

  private:
    void make_room(std::size_t extra) {
        if (text_.size() + extra <= text_.capacity()) return;
        std::string larger;
        larger.reserve(std::max(text_.capacity() * 2, text_.size() + extra));
        larger.append(text_);
        wipe_string(text_);
        text_.swap(larger);
    }

    std::string text_;
};

}  // namespace admin_cli
