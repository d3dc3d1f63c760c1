#pragma once
// Text from outside as the doctor's rows carry it: a URL without its credentials, the peer's own
// words cut to a length a row can hold, and commands in hints that work when pasted.

#include "http/peer_words.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace admin_cli {

// `url` with any user information in its authority replaced by "***", so that a URL an operator
// wrote with a password can be repeated: "http://***@host/". Text that is no URL is treated the
// same way, as far as it has an authority.
std::string without_user_info(std::string_view url);

// `text` as one word for a POSIX shell: as it is when it holds only characters no shell changes,
// else in single quotes.
std::string shell_quoted(std::string_view text);

// What a command in a hint must carry to do what the doctor did: the -c path it was given, and
// the environment variables (proxies, trust store) it read, as name and value.
struct PasteContext {
    std::optional<std::string> config_path;  // set when -c was given
    std::vector<std::pair<std::string, std::string>> environment;
    std::optional<std::string> context = {};  // set when the run's target is a named context
};

// "`HTTPS_PROXY=http://p:3128 admin-cli -c /x/client.toml test`": the variables, then the
// program with -c and `words`, in backquotes. A variable whose value holds credentials is
// written as a reference to itself ("$HTTPS_PROXY"), so that they are never shown. `log_level`,
// when given, comes first as HOLVANE_LOG.
std::string pasteable_command(const PasteContext& context, std::string_view words, std::string_view log_level = {});

}  // namespace admin_cli
