#pragma once
// What every report says about where and when it was taken.

#include <string>
#include <string_view>

namespace admin_cli {

struct ReportHeader {
    std::string gateway;      // the gateway's URL, credentials masked
    std::string time;         // RFC 3339, UTC
    std::string fingerprint;  // of the live state, as a plan computes it
};

// `url` with any user name and password replaced by "***", so a report never carries them.
std::string masked_url(std::string_view url);

}  // namespace admin_cli
