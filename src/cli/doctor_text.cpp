#include "cli/doctor_text.hpp"

#include "http/transport_trace.hpp"

#include <algorithm>

namespace admin_cli {
namespace {

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool is_web_scheme(std::string_view scheme) {
    std::string lower{scheme};
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "http" || lower == "https";
}

// Where the authority begins: after "scheme://" (or after "http:" alone, which URL parsers
// read the same way), else at the start: "user:secret@host" has no scheme but credentials.
std::size_t authority_start(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), is_scheme_char))
        return 0;
    std::size_t start = colon + 1;
    while (start < url.size() && (url[start] == '/' || url[start] == '\\')) ++start;
    if (start > colon + 1 || is_web_scheme(url.substr(0, colon))) return start;
    return 0;
}

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

}  // namespace

std::string without_user_info(std::string_view url) {
    const std::size_t start = authority_start(url);
    const std::size_t end = std::min(url.find_first_of("/?#\\", start), url.size());
    const std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string{url};
    return std::string{url.substr(0, start)} + "***" + std::string{url.substr(start + at)};
}

std::string peer_words(std::string_view text) {
    if (text.size() <= kPeerExcerptLimit) return std::string{text};
    std::size_t cut = kPeerExcerptLimit;
    while (cut > 0 && is_continuation(text[cut])) --cut;
    return std::string{text.substr(0, cut)} + "\u2026";
}

}  // namespace admin_cli
