#pragma once
// Walks UTF-8 text one code point at a time. A byte that does not start a valid sequence comes
// out alone, with the value -1, so callers decide whether to refuse, replace or escape it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace admin_cli {

struct CodePoint {
    std::int32_t value = -1;  // -1 for an invalid byte
    std::string_view bytes;   // its encoding in the text; one byte when invalid

    bool valid() const noexcept { return value >= 0; }
};

// The code point at the start of `text`, which must not be empty.
CodePoint first_code_point(std::string_view text) noexcept;

// A range over the code points of a text: `for (const CodePoint cp : CodePoints{text})`.
class CodePoints {
  public:
    class iterator {
      public:
        using value_type = CodePoint;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(std::string_view rest) noexcept : rest_(rest) { decode(); }

        const CodePoint& operator*() const noexcept { return current_; }
        const CodePoint* operator->() const noexcept { return &current_; }
        iterator& operator++() noexcept {
            rest_.remove_prefix(current_.bytes.size());
            decode();
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept { return it.rest_.empty(); }

      private:
        void decode() noexcept {
            if (!rest_.empty()) current_ = first_code_point(rest_);
        }

        std::string_view rest_;
        CodePoint current_;
    };

    explicit CodePoints(std::string_view text) noexcept : text_(text) {}
    iterator begin() const noexcept { return iterator{text_}; }
    std::default_sentinel_t end() const noexcept { return {}; }

  private:
    std::string_view text_;
};

}  // namespace admin_cli
