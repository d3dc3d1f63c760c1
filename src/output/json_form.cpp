#include "output/json_form.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "core/error.hpp"
#include "core/buffer_pages.hpp"
#include "core/unicode_text.hpp"
#include "output/json_terminal_safe.hpp"
#include "output/record_text.hpp"

namespace admin_cli {
namespace {

// Scripts read --json, so a time stamp that cannot be written truthfully is an error rather
// than a wrapped or clamped number.
std::uint64_t total_nanoseconds(const Duration& stamp) {
    const auto total = nanoseconds_of(stamp);
    if (!total) {
        throw CoreError::invalid_data("time stamp of " + std::to_string(stamp.seconds) +
                                      " seconds does not fit into 64-bit nanoseconds");
    }
    return *total;
}

// Writes the layout nlohmann/json's dump(2) gives: one member or element per line, "[]" for an
// empty array, printable non-ASCII text as it is. Bytes go straight into the string's storage, which
// grows by doubling; a million-user list is millions of small pieces.
class PrettyWriter {
  public:
    explicit PrettyWriter(std::size_t expected_size) : at_(out_.data()), end_(at_) { grow(expected_size); }
    PrettyWriter(const PrettyWriter&) = delete;
    PrettyWriter& operator=(const PrettyWriter&) = delete;

    // The text written so far, ending in a line break.
    std::string finish() && {
        put('\n');
        out_.resize(used());
        return std::move(out_);
    }

    void text(std::string_view value) {
        const std::size_t start = used();
        // Room for the worst case, every byte escaped as \u00XX, so the loop never checks.
        room(value.size() * 6 + 2);
        *at_++ = '"';
        // Plain bytes are copied as they are; DEL and bytes past ASCII are only noted, since
        // they are looked at as characters below.
        bool plain = true;
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x7F) {
                plain = false;
            } else if (byte < 0x20 || byte == '"' || byte == '\\') {
                escape(byte);
                continue;
            }
            *at_++ = c;
        }
        *at_++ = '"';
        if (plain) return;
        // Text that is not UTF-8 is left to the library below; in the rest, the characters that
        // could act on a terminal are escaped too.
        std::string written = is_valid_utf8(value) ? std::string{out_.data() + start, at_} : library_escaped(value);
        at_ = out_.data() + start;
        put(terminal_safe_json(std::move(written)));
    }

    void number(std::uint64_t value) {
        room(20);
        at_ = std::to_chars(at_, end_, value).ptr;
    }

    void boolean(bool value) { put(value ? std::string_view{"true"} : std::string_view{"false"}); }

    void text_list(const std::vector<std::string>& items) {
        if (items.empty()) {
            put("[]");
            return;
        }
        open('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            next_item(i);
            text(items[i]);
        }
        close(']');
    }

    void open(char bracket) {
        put(bracket);
        ++depth_;
    }
    void close(char bracket) {
        --depth_;
        new_line();
        put(bracket);
    }
    // Starts item `index` of the open container on its own line.
    void next_item(std::size_t index) {
        if (index > 0) put(',');
        new_line();
    }
    // Member names are the declarations' own ASCII words, which need no escaping.
    void member(std::size_t index, std::string_view name) {
        next_item(index);
        room(name.size() + 4);
        *at_++ = '"';
        at_ = std::copy(name.begin(), name.end(), at_);
        at_ = std::copy_n("\": ", 3, at_);
    }

  private:
    std::size_t used() const { return static_cast<std::size_t>(at_ - out_.data()); }

    void room(std::size_t bytes) {
        if (static_cast<std::size_t>(end_ - at_) < bytes) grow(bytes);
    }
    void grow(std::size_t bytes) {
        const std::size_t kept = used();
        // Only the written bytes are copied, and nothing is zero-filled: untouched pages of a
        // large guess then cost neither time nor memory.
        std::string larger;
        larger.resize_and_overwrite(std::max(2 * out_.size(), kept + bytes + 256), [&](char* data, std::size_t size) {
            prepare_for_filling(data, size);
            std::copy_n(out_.data(), kept, data);
            return size;
        });
        out_ = std::move(larger);
        at_ = out_.data() + kept;
        end_ = out_.data() + out_.size();
    }

    void put(char c) {
        room(1);
        *at_++ = c;
    }
    void put(std::string_view piece) {
        room(piece.size());
        at_ = std::copy(piece.begin(), piece.end(), at_);
    }

    void new_line() {
        room(1 + 2 * depth_);
        *at_++ = '\n';
        at_ = std::fill_n(at_, 2 * depth_, ' ');
    }

    // Writes one escaped byte; text() has made room for it.
    void escape(unsigned char byte) {
        const auto two = [this](char second) {
            *at_++ = '\\';
            *at_++ = second;
        };
        switch (byte) {
        case '"':
            return two('"');
        case '\\':
            return two('\\');
        case '\b':
            return two('b');
        case '\f':
            return two('f');
        case '\n':
            return two('n');
        case '\r':
            return two('r');
        case '\t':
            return two('t');
        default: {
            constexpr char hex[] = "0123456789abcdef";
            at_ = std::copy_n("\\u00", 4, at_);
            *at_++ = hex[byte >> 4];
            *at_++ = hex[byte & 0xF];
        }
        }
    }

    // Text that is not UTF-8 cannot be written as JSON; the JSON library decides and words the
    // refusal, so the rare text outside the fast path is written (or refused) exactly as it would.
    static std::string library_escaped(std::string_view value) {
        try {
            return nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        } catch (const nlohmann::json::exception& error) {
            throw CoreError::invalid_data(error.what());
        }
    }

    std::string out_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t depth_ = 0;
};

// One member's value, by the kind its declaration gives.
template <class MemberKind, class Value>
void write_value(PrettyWriter& writer, const Value& value) {
    if constexpr (std::is_same_v<MemberKind, mk::Text>) {
        writer.text(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::TextList>) {
        writer.text_list(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Flag>) {
        writer.boolean(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::Byte> || std::is_same_v<MemberKind, mk::Count>) {
        writer.number(value);
    } else if constexpr (std::is_same_v<MemberKind, mk::UserKind>) {
        writer.text(user_kind_text(value));
    } else {
        static_assert(std::is_same_v<MemberKind, mk::Stamp>);
        writer.number(total_nanoseconds(value));
    }
}

template <class Record>
void write_record(PrettyWriter& writer, const Record& record) {
    writer.open('{');
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) {
        using MemberKind = typename std::remove_cvref_t<decltype(field)>::member_kind;
        writer.member(index++, field.name);
        write_value<MemberKind>(writer, record.*field.member);
    });
    writer.close('}');
}

template <typename Record>
std::string list_text(const std::vector<Record>& records) {
    if (records.empty()) return "[]\n";
    // Most lists fit a first guess of a few hundred bytes per record.
    PrettyWriter writer{records.size() * 256};
    writer.open('[');
    for (std::size_t i = 0; i < records.size(); ++i) {
        writer.next_item(i);
        write_record(writer, records[i]);
    }
    writer.close(']');
    return std::move(writer).finish();
}

}  // namespace

std::string json_text(const std::vector<AdminAppView>& apps) {
    return list_text(apps);
}
std::string json_text(const std::vector<GroupInfo>& groups) {
    return list_text(groups);
}
std::string json_text(const std::vector<UserInfo>& users) {
    return list_text(users);
}

std::string json_text(const TokenInfo& token) {
    PrettyWriter writer{256};
    write_record(writer, token);
    return std::move(writer).finish();
}

}  // namespace admin_cli
