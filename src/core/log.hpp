#pragma once
// Log records with a level, a target, a message and named fields. Nothing is shown unless the
// environment variable HOLVANE_LOG names a level (error, warn, info, debug, trace); then every
// record at that level or a more severe one goes to standard error, one line each. "off", an
// empty value and no variable show nothing.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace admin_cli {

enum class LogLevel { Error = 1, Warn, Info, Debug, Trace };

// Every value HOLVANE_LOG accepts, as the warning about any other value lists them.
inline constexpr std::string_view kLogSettingValues = "off, error, warn, info, debug, trace";

struct LogField {
    std::string_view name;
    std::string_view value;
};

// Reads a level name as HOLVANE_LOG spells it; case is ignored. Anything else is no level.
std::optional<LogLevel> parse_log_level(std::string_view text);

// What a HOLVANE_LOG value asks for: the least severe level shown (none when empty), and the
// warning line for a value that is neither a level nor "off", which then shows nothing.
struct LogSetting {
    std::optional<LogLevel> shown;
    std::string warning;  // empty, or one line with its line feed
};
LogSetting read_log_setting(std::string_view value);

// True when records at `level` are shown. HOLVANE_LOG is read once per process, on the first
// call of this or of check_log_setting, which also prints the setting's warning then.
bool log_enabled(LogLevel level) noexcept;

// Reads HOLVANE_LOG now, so that a mistyped value is pointed out on every run and not only on
// runs that happen to log something.
void check_log_setting() noexcept;

// `LEVEL target: message name="value" ...`, without a line feed. Values are quoted and escaped,
// so a record never spans lines whatever a path holds.
std::string format_log_record(LogLevel level, std::string_view target, std::string_view message,
                              std::span<const LogField> fields);
inline std::string format_log_record(LogLevel level, std::string_view target, std::string_view message,
                                     std::initializer_list<LogField> fields) {
    return format_log_record(level, target, message, std::span<const LogField>{fields.begin(), fields.size()});
}

// Writes one formatted record to standard error, whatever the level.
void write_log_record(LogLevel level, std::string_view target, std::string_view message,
                      std::span<const LogField> fields);
inline void write_log_record(LogLevel level, std::string_view target, std::string_view message,
                             std::initializer_list<LogField> fields) {
    write_log_record(level, target, message, std::span<const LogField>{fields.begin(), fields.size()});
}

// Writes the record when its level is shown; costs one comparison when it is not.
inline void log_record(LogLevel level, std::string_view target, std::string_view message,
                       std::initializer_list<LogField> fields = {}) {
    if (log_enabled(level)) write_log_record(level, target, message, fields);
}

}  // namespace admin_cli
