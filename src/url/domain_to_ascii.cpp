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

template <class Visit>
void for_each_label(std::string_view domain, Visit visit) {
    for (std::size_t start = 0;;) {
        const auto dot = domain.find('.', start);
        visit(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return;
        start = dot + 1;
    }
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
    bool has_a_label = false;
    for_each_label(domain, [&](std::string_view label) { has_a_label = has_a_label || is_a_label(label); });
    if (is_ascii(domain) && !has_a_label) return ascii_lowercase(domain);
    // The library reads C strings: a NUL would cut the name short unseen.
    if (domain.find('\0') != std::string_view::npos) fail_url("invalid domain character");
    // Each "xn--" label on its own first, so that a bad one is named as such; the labels that
    // come out are checked again, since mapping may have made one ("ｘｎ--").
    auto check_a_labels = [](std::string_view name) {
        for_each_label(name, [](std::string_view label) {
            if (is_a_label(label) && !(is_ascii(label) && is_valid_a_label(label))) fail_url("invalid Punycode label");
        });
    };
    check_a_labels(domain);
    auto converted = idna_to_ascii(std::string{domain});
    if (!converted) fail_url("invalid international domain name");
    check_a_labels(*converted);
    return *converted;
}

}  // namespace admin_cli
