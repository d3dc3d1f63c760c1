/*
 * Masks credentials in URLs, quotes words for a shell and joins both into a command line in
 * backquotes. The masking doubles as the test for credentials: pasteable_command compares a value
 * with its masked form and, where the two differ, writes a reference to the variable in place of
 * the value. No state is kept between calls.
 */
#include "cli/doctor_text.hpp"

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
    // A colon alone proves no scheme: "host:8080" has no slash after the colon and no web scheme
    // before it, so its authority starts at 0, while that of "http:user@host" starts at 5.
    if (start > colon + 1 || is_web_scheme(url.substr(0, colon))) return start;
    return 0;
}

}  // namespace

std::string without_user_info(std::string_view url) {
    const std::size_t start = authority_start(url);
    const std::size_t end = std::min(url.find_first_of("/?#\\", start), url.size());
    const std::size_t at = url.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos) return std::string{url};
    return std::string{url.substr(0, start)} + "***" + std::string{url.substr(start + at)};
}

std::string shell_quoted(std::string_view text) {
    static constexpr std::string_view plain = "+-./:=@_,%";
    // An empty text must be quoted too, or the word would vanish from the command line.
    const bool as_is = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               plain.find(c) != std::string_view::npos;
    });
    if (as_is) return std::string{text};
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (const char c : text) quoted += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
    return quoted + "'";
}

std::string pasteable_command(const PasteContext& context, std::string_view words, std::string_view log_level) {
    std::string line;
    if (!log_level.empty()) line += "HOLVANE_LOG=" + std::string{log_level} + " ";
    for (const auto& [name, value] : context.environment) {
        const bool secret = without_user_info(value) != value;
        // Double quotes let the shell expand the variable and still keep its value one word.
        line += name + "=" + (secret ? "\"$" + name + "\"" : shell_quoted(value)) + " ";
    }
    line += "admin-cli";
    if (context.config_path) line += " -c " + shell_quoted(*context.config_path);
    if (context.context) line += " --context " + shell_quoted(*context.context);
    return "`" + line + " " + std::string{words} + "`";
}

}  // namespace admin_cli
