#include "url/domain_to_ascii.hpp"

#include "core/ascii.hpp"
#include "url/url_failure.hpp"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace admin_cli {
namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_a_label(std::string_view label) {
    return label.size() >= 4 && ascii_lowercase(label.substr(0, 4)) == "xn--";
}

// The separators UTS #46 maps to '.': the full stop, the ideographic, full-width and
// half-width ideographic full stops.
constexpr std::string_view kLabelSeparators[] = {".", "\xe3\x80\x82", "\xef\xbc\x8e", "\xef\xbd\xa1"};

std::size_t separator_length_at(std::string_view text, std::size_t at) {
    for (const std::string_view separator : kLabelSeparators)
        if (text.substr(at, separator.size()) == separator) return separator.size();
    return 0;
}

template <class Visit>
void for_each_label(std::string_view domain, Visit visit) {
    std::size_t start = 0;
    for (std::size_t at = 0; at < domain.size(); ++at) {
        const std::size_t length = separator_length_at(domain, at);
        if (length == 0) continue;
        visit(domain.substr(start, at - start));
        start = at + length;
        at = start - 1;
    }
    visit(domain.substr(start));
}

using Converter = int (*)(const char*, char**, int);

std::optional<std::string> convert(Converter converter, const std::string& text, int flags) {
    char* converted = nullptr;
    if (converter(text.c_str(), &converted, flags) != IDN2_OK) return std::nullopt;
    std::unique_ptr<char, decltype(&idn2_free)> owned(converted, &idn2_free);
    return std::string{converted};
}

std::optional<std::string> idna_to_ascii(const std::string& text) {
    return convert(&idn2_to_ascii_8z, text, IDN2_NONTRANSITIONAL);
}

// An "xn--" label must decode to a non-ASCII label that is valid as it stands: converting it
// back gives the same label. libidn2 alone lets some through whose code points would be mapped
// (such as U+3000, a space).
bool is_valid_a_label(std::string_view label) {
    const std::string lower = ascii_lowercase(label);
    const auto decoded = convert(&idn2_to_unicode_8z8z, lower, 0);
    if (!decoded || decoded->empty() || is_ascii(*decoded)) return false;
    return idna_to_ascii(*decoded) == lower;
}

}  // namespace

std::string domain_to_ascii(std::string_view domain) {
    // The library reads C strings: a NUL would cut the name short unseen.
    if (domain.find('\0') != std::string_view::npos) fail_url("invalid domain character");
    // The whole name is mapped first, label by label between the separators UTS #46 maps to '.':
    // an ASCII label is only made lower case (no IDNA2008 rule applies to it because another
    // label is international), the others go through the library.
    std::string mapped;
    bool first = true;
    for_each_label(domain, [&](std::string_view label) {
        if (!first) mapped += '.';
        first = false;
        if (is_ascii(label)) {
            mapped += ascii_lowercase(label);
            return;
        }
        const auto converted = idna_to_ascii(std::string{label});
        if (!converted) fail_url("invalid international domain name");
        mapped += *converted;
    });
    // "xn--" labels are checked as mapping left them ("ｘｎ--", or one holding a soft hyphen).
    for_each_label(mapped, [](std::string_view label) {
        if (is_a_label(label) && !is_valid_a_label(label)) fail_url("invalid Punycode label");
    });
    return mapped;
}

}  // namespace admin_cli
