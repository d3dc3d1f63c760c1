#pragma once
// The operator's own settings file: named contexts, each a gateway and how to reach it, and
// the context used when none is named. The file is read here from its text, without I/O; other
// tables join the top-level record as the file grows.

#include "core/duration.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

// One gateway: either a configuration file, read as `-c` reads it, or its settings inline.
// Paths are absolute once read: a relative one is taken from the settings file's directory,
// so that a context means the same gateway from whatever directory the operator runs in.
struct ContextSettings {
    std::string name;
    std::optional<std::string> config;  // set, or else `url` is
    std::optional<std::string> url;
    std::optional<std::string> key_file;  // only with `url`
    std::optional<Duration> timeout;      // only with `url`; the client file's default when absent
    std::optional<std::string> ca_file;   // trusted instead of SSL_CERT_FILE and SSL_CERT_DIR
    bool confirm = false;                 // changes must be confirmed by typing the name

    friend bool operator==(const ContextSettings&, const ContextSettings&) = default;
};

// The [journal] table: where the record of every change goes. The path is absolute once read.
struct JournalSettings {
    bool enabled = true;
    std::optional<std::string> path;           // the default place when absent
    bool syslog = false;                       // also send each line to syslog
    std::optional<std::string> syslog_socket;  // "/dev/log" when absent
    bool required = false;                     // refuse a change whose intent cannot be written

    friend bool operator==(const JournalSettings&, const JournalSettings&) = default;
};

struct Settings {
    std::vector<ContextSettings> contexts;  // in the file's order
    std::optional<std::string> default_context;
    JournalSettings journal;

    const ContextSettings* find(std::string_view name) const;
    std::vector<std::string> names() const;
};

// A list of context names on the command line or in HOLVANE_CONTEXT is split at this.
inline constexpr char kContextListSeparator = ',';

// The directory that the settings file at `path` takes its relative paths from.
std::string settings_directory(const std::string& path);

// Reads the text of the settings file at `path`. Fails with InvalidData naming the file, the
// line and column and the key: unknown keys (with the key probably meant), a context with
// both or neither of `config` and `url`, `key_file` or `timeout` beside `config`, a name that is
// empty or holds the list separator, or a `default_context` that names no context.
Settings read_settings_text(std::string_view text, const std::string& path);

// Where the settings file is: HOLVANE_SETTINGS when set, else holvane/admin-cli.toml under
// XDG_CONFIG_HOME when that is an absolute path, else under HOME's .config; none without HOME.
// `named` is true for a file named by HOLVANE_SETTINGS, which must then exist.
struct SettingsLocation {
    std::string path;
    bool named = false;
};
std::optional<SettingsLocation> settings_location(const char* holvane_settings, const char* xdg_config_home,
                                                  const char* home);

}  // namespace admin_cli
