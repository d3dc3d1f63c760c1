#include "core/log.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace admin_cli {
namespace {

constexpr std::string_view level_names[] = {"error", "warn", "info", "debug", "trace"};
constexpr std::string_view level_labels[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};

bool same_name(std::string_view text, std::string_view name) {
    return text.size() == name.size() &&
           std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) { return ascii_lower(a) == b; });
}

int shown_threshold() noexcept {
    static const int threshold = [] {
        const char* value = std::getenv("HOLVANE_LOG");
        if (value == nullptr) return 0;
        try {
            const LogSetting setting = read_log_setting(value);
            // Like a log record, the warning must not end the run when it cannot be written.
            if (!setting.warning.empty()) static_cast<void>(write_all(STDERR_FILENO, setting.warning));
            return setting.shown ? static_cast<int>(*setting.shown) : 0;
        } catch (...) {
            return 0;  // no memory for the warning: the run goes on without a log
        }
    }();
    return threshold;
}

}  // namespace

std::optional<LogLevel> parse_log_level(std::string_view text) {
    for (std::size_t i = 0; i < std::size(level_names); ++i)
        if (same_name(text, level_names[i])) return static_cast<LogLevel>(i + 1);
    return std::nullopt;
}

LogSetting read_log_setting(std::string_view value) {
    if (value.empty() || same_name(value, "off")) return {};
    if (auto level = parse_log_level(value)) return {level, {}};
    return {std::nullopt, "warning: HOLVANE_LOG=" + quote_escaped(value) + " is not a log level; accepted values: " +
                              std::string{kLogSettingValues} + ". Logging stays off.\n"};
}

bool log_enabled(LogLevel level) noexcept {
    return static_cast<int>(level) <= shown_threshold();
}

void check_log_setting() noexcept {
    static_cast<void>(shown_threshold());
}

std::string format_log_record(LogLevel level, std::string_view target, std::string_view message,
                              std::span<const LogField> fields) {
    std::string line{level_labels[static_cast<int>(level) - 1]};
    line += ' ';
    line += target;
    line += ": ";
    // Messages are fixed texts of this program, but keep the one-line promise regardless.
    for (char c : message) line += (c == '\n' || c == '\r') ? ' ' : c;
    for (const auto& field : fields) {
        line += ' ';
        line += field.name;
        line += '=';
        line += quote_escaped(field.value);
    }
    return line;
}

void write_log_record(LogLevel level, std::string_view target, std::string_view message,
                      std::span<const LogField> fields) {
    // One write per record, so records from two threads never interleave within a line.
    // A log that cannot be written must not end the run, so the result is not looked at.
    std::string line = format_log_record(level, target, message, fields);
    line += '\n';
    static_cast<void>(write_all(STDERR_FILENO, line));
}

}  // namespace admin_cli
