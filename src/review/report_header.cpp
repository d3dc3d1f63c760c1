/*
 * Cuts the user name and password out of a URL's authority and leaves the rest as it was.
 */
#include "review/report_header.hpp"

#include <algorithm>

namespace admin_cli {

std::string masked_url(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string{url};
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
    // The last @ ends the credentials, so a password that itself holds an @ is masked whole.
    const auto at = url.substr(0, authority_end).rfind('@');
    if (at == std::string_view::npos || at < authority) return std::string{url};
    return std::string{url.substr(0, authority)} + "***" + std::string{url.substr(at)};
}

}  // namespace admin_cli
