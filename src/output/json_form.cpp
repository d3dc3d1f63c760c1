#include "output/json_form.hpp"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "core/error.hpp"
#include "core/unicode_text.hpp"
#include "output/record_text.hpp"

namespace admin_cli {
namespace {

// Scripts read --json, so a time stamp that cannot be written truthfully is an error rather
// than a wrapped or clamped number.
std::uint64_t total_nanoseconds(const Timestamp& stamp) {
    const auto total = nanoseconds_of(stamp);
    if (!total) {
        throw CoreError::invalid_data("time stamp of " + std::to_string(stamp.seconds) +
                                      " seconds does not fit into 64-bit nanoseconds");
    }
    return *total;
}

// Writes the layout nlohmann/json's dump(2) gives: one member or element per line, "[]" for an
// empty array, non-ASCII text as it is.
class PrettyWriter {
public:
    explicit PrettyWriter(std::string& out) : out_(out) {}

    void text(std::string_view value) {
        bool ascii = true;
        for (char c : value) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (!ascii && !is_valid_utf8(value)) {
            out_ += library_escaped(value);
            return;
        }
        out_ += '"';
        std::size_t plain_from = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto byte = static_cast<unsigned char>(value[i]);
            if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
            out_.append(value.substr(plain_from, i - plain_from));
            plain_from = i + 1;
            escape(byte);
        }
        out_.append(value.substr(plain_from));
        out_ += '"';
    }

    void number(std::uint64_t value) {
        char digits[20];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out_.append(digits, end);
    }

    void boolean(bool value) { out_ += value ? "true" : "false"; }

    void text_list(const std::vector<std::string>& items) {
        if (items.empty()) {
            out_ += "[]";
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
        out_ += bracket;
        ++depth_;
    }
    void close(char bracket) {
        --depth_;
        out_ += '\n';
        indent();
        out_ += bracket;
    }
    // Starts item `index` of the open container on its own line.
    void next_item(std::size_t index) {
        if (index > 0) out_ += ',';
        out_ += '\n';
        indent();
    }
    void member(std::size_t index, std::string_view name) {
        next_item(index);
        text(name);
        out_ += ": ";
    }

private:
    void indent() { out_.append(2 * depth_, ' '); }

    void escape(unsigned char byte) {
        switch (byte) {
            case '"': out_ += "\\\""; return;
            case '\\': out_ += "\\\\"; return;
            case '\b': out_ += "\\b"; return;
            case '\f': out_ += "\\f"; return;
            case '\n': out_ += "\\n"; return;
            case '\r': out_ += "\\r"; return;
            case '\t': out_ += "\\t"; return;
            default: {
                constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[byte >> 4];
                out_ += hex[byte & 0xF];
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

    std::string& out_;
    std::size_t depth_ = 0;
};

// One member's value, by the kind its declaration gives.
template <class Kind, class Value>
void write_value(PrettyWriter& writer, const Value& value) {
    if constexpr (std::is_same_v<Kind, vk::Text>) {
        writer.text(value);
    } else if constexpr (std::is_same_v<Kind, vk::TextList>) {
        writer.text_list(value);
    } else if constexpr (std::is_same_v<Kind, vk::Flag>) {
        writer.boolean(value);
    } else if constexpr (std::is_same_v<Kind, vk::Byte> || std::is_same_v<Kind, vk::Count>) {
        writer.number(value);
    } else if constexpr (std::is_same_v<Kind, vk::Kind>) {
        writer.text(user_kind_text(value));
    } else {
        static_assert(std::is_same_v<Kind, vk::Stamp>);
        writer.number(total_nanoseconds(value));
    }
}

template <class Record>
void write_record(PrettyWriter& writer, const Record& record) {
    writer.open('{');
    std::size_t index = 0;
    for_each_field<Record>([&](const auto& field) {
        using Kind = typename std::remove_cvref_t<decltype(field)>::kind;
        writer.member(index++, field.name);
        write_value<Kind>(writer, record.*field.member);
    });
    writer.close('}');
}

template <typename Record>
std::string list_text(const std::vector<Record>& records) {
    std::string out;
    if (records.empty()) return "[]\n";
    // Grows by doubling; most lists fit a first guess of a few hundred bytes per record.
    out.reserve(records.size() * 256);
    PrettyWriter writer{out};
    writer.open('[');
    for (std::size_t i = 0; i < records.size(); ++i) {
        writer.next_item(i);
        write_record(writer, records[i]);
    }
    writer.close(']');
    out += '\n';
    return out;
}

}  // namespace

std::string json_text(const std::vector<AdminAppView>& apps) { return list_text(apps); }
std::string json_text(const std::vector<GroupInfo>& groups) { return list_text(groups); }
std::string json_text(const std::vector<UserInfo>& users) { return list_text(users); }

std::string json_text(const TokenInfo& token) {
    std::string out;
    PrettyWriter writer{out};
    write_record(writer, token);
    out += '\n';
    return out;
}

}  // namespace admin_cli
