#include "url/ipv6_host.hpp"

#include "core/ascii.hpp"
#include "url/url_failure.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace admin_cli {
namespace {

using Pieces = std::array<std::uint16_t, 8>;

[[noreturn]] void invalid() {
    fail_url("invalid IPv6 address");
}

std::optional<unsigned> hex_digit(char c) {
    if (is_ascii_digit(c)) return unsigned(c - '0');
    const char lower = ascii_lower(c);
    if (lower >= 'a' && lower <= 'f') return unsigned(lower - 'a' + 10);
    return std::nullopt;
}

// A dotted IPv4 tail fills the last two pieces: four decimal numbers up to 255 without leading
// zeros.
std::size_t read_ipv4_tail(std::string_view text, std::size_t at, Pieces& pieces, std::size_t piece) {
    if (piece > 6) invalid();
    int numbers_seen = 0;
    while (at < text.size()) {
        if (numbers_seen > 0) {
            if (text[at] != '.' || numbers_seen >= 4) invalid();
            ++at;
        }
        if (at >= text.size() || !is_ascii_digit(text[at])) invalid();
        std::optional<unsigned> value;
        while (at < text.size() && is_ascii_digit(text[at])) {
            const unsigned digit = unsigned(text[at] - '0');
            if (!value)
                value = digit;
            else if (*value == 0)
                invalid();
            else
                value = *value * 10 + digit;
            if (*value > 255) invalid();
            ++at;
        }
        pieces[piece] = static_cast<std::uint16_t>(pieces[piece] * 0x100 + *value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    if (numbers_seen != 4) invalid();
    return piece;
}

Pieces read_pieces(std::string_view text) {
    Pieces pieces{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t at = 0;
    if (!text.empty() && text[0] == ':') {
        if (text.size() < 2 || text[1] != ':') invalid();
        at = 2;
        compress = ++piece;
    }
    while (at < text.size()) {
        if (piece == 8) invalid();
        if (text[at] == ':') {
            if (compress) invalid();
            ++at;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && at < text.size() && hex_digit(text[at])) {
            value = value * 16 + *hex_digit(text[at]);
            ++at;
            ++length;
        }
        if (at < text.size() && text[at] == '.') {
            if (length == 0) invalid();
            piece = read_ipv4_tail(text, at - length, pieces, piece);
            at = text.size();
            break;
        }
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (at == text.size()) invalid();
        } else if (at < text.size()) {
            invalid();
        }
        pieces[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        // The pieces after "::" move to the end; zeros fill the gap.
        std::size_t swaps = piece - *compress;
        for (std::size_t last = 7; last != 0 && swaps > 0; --last, --swaps)
            std::swap(pieces[last], pieces[*compress + swaps - 1]);
    } else if (piece != 8) {
        invalid();
    }
    return pieces;
}

std::string write_pieces(const Pieces& pieces) {
    // The first longest run of at least two zero pieces.
    std::optional<std::size_t> compress;
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t run = 0;
        while (i + run < 8 && pieces[i + run] == 0) ++run;
        if (run > best) {
            best = run;
            compress = i;
        }
        i += run == 0 ? 1 : run;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i == *compress) {
            out += i == 0 ? "::" : ":";
            i += best - 1;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (pieces[i] >> shift) & 0xF;
            if (leading && digit == 0 && shift != 0) continue;
            leading = false;
            out += hex[digit];
        }
        if (i != 7) out += ':';
    }
    return out + "]";
}

}  // namespace

std::string parse_ipv6_host(std::string_view literal) {
    return write_pieces(read_pieces(literal));
}

}  // namespace admin_cli
