#pragma once
// Writes JSON straight into one growing string: pretty, in the layout nlohmann/json's dump(2)
// gives (one member or element per line, "[]" for an empty array), or compact, one value per
// line for JSON Lines. Printable non-ASCII text stays as it is; what could act on a terminal is
// escaped. A million-user list is millions of small pieces, so nothing is allocated per piece.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

class JsonWriter {
  public:
    JsonWriter(std::size_t expected_size, bool compact);
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    // The text written so far, then a line break.
    std::string finish() &&;

    // Throws CoreError (InvalidData) for text that is not UTF-8.
    void text(std::string_view value);
    void number(std::uint64_t value);
    void boolean(bool value) { put(value ? std::string_view{"true"} : std::string_view{"false"}); }
    // A JSON word or an empty container, as it is: null, [], {}.
    void literal(std::string_view word) { put(word); }
    void text_list(const std::vector<std::string>& items);

    void open(char bracket) {
        put(bracket);
        ++depth_;
    }
    void close(char bracket) {
        --depth_;
        new_line();
        put(bracket);
    }
    // Starts item `index` of the open container, on its own line when pretty.
    void next_item(std::size_t index) {
        if (index > 0) put(',');
        new_line();
    }
    // Member names are the declarations' own ASCII words, which need no escaping.
    void member(std::size_t index, std::string_view name);
    // Ends one value of JSON Lines.
    void end_line() { put('\n'); }

  private:
    std::size_t used() const { return static_cast<std::size_t>(at_ - out_.data()); }
    void room(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
    }
    void grow(std::size_t bytes);
    void put(char c) {
        room(1);
        *at_++ = c;
    }
    void put(std::string_view piece) {
        room(piece.size());
        at_ = std::copy(piece.begin(), piece.end(), at_);
    }
    void new_line() {
        if (compact_) return;
        room(1 + 2 * depth_);
        *at_++ = '\n';
        at_ = std::fill_n(at_, 2 * depth_, ' ');
    }
    void escape(unsigned char byte);

    std::string out_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t depth_ = 0;
    bool compact_ = false;
};

}  // namespace admin_cli
