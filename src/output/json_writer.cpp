#include "output/json_writer.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "core/buffer_pages.hpp"
#include "core/error.hpp"
#include "core/unicode_text.hpp"
#include "output/json_terminal_safe.hpp"

namespace admin_cli {
namespace {

// Text that is not UTF-8 cannot be written as JSON; the JSON library decides and words the
// refusal, so the rare text outside the fast path is written (or refused) exactly as it would.
std::string library_escaped(std::string_view value) {
    try {
        return nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        throw CoreError::invalid_data(error.what());
    }
}

}  // namespace

JsonWriter::JsonWriter(std::size_t expected_size, bool compact) : at_(out_.data()), end_(at_), compact_(compact) {
    grow(expected_size);
}

std::string JsonWriter::finish() && {
    put('\n');
    out_.resize(used());
    return std::move(out_);
}

void JsonWriter::text(std::string_view value) {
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
    // Text that is not UTF-8 is left to the library; in the rest, the characters that could act
    // on a terminal are escaped too.
    std::string written = is_valid_utf8(value) ? std::string{out_.data() + start, at_} : library_escaped(value);
    at_ = out_.data() + start;
    put(terminal_safe_json(std::move(written)));
}

void JsonWriter::number(std::uint64_t value) {
    room(20);
    at_ = std::to_chars(at_, end_, value).ptr;
}

void JsonWriter::text_list(const std::vector<std::string>& items) {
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

void JsonWriter::member(std::size_t index, std::string_view name) {
    next_item(index);
    room(name.size() + 4);
    *at_++ = '"';
    at_ = std::copy(name.begin(), name.end(), at_);
    at_ = compact_ ? std::copy_n("\":", 2, at_) : std::copy_n("\": ", 3, at_);
}

void JsonWriter::grow(std::size_t bytes) {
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

// Writes one escaped byte; text() has made room for it.
void JsonWriter::escape(unsigned char byte) {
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

}  // namespace admin_cli
