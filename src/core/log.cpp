#include "core/log.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace admin_cli {
namespace {

constexpr std::string_view level_names[] = {"error", "warn", "info", "debug"};
constexpr std::string_view level_labels[] = {"ERROR", "WARN", "INFO", "DEBUG"};

int shown_threshold() noexcept {
    static const int threshold = [] {
        const char* setting = std::getenv("HOLVANE_LOG");
        if (setting == nullptr) return 0;
        auto level = parse_log_level(setting);
        return level ? static_cast<int>(*level) : 0;
    }();
    return threshold;
}

}  // namespace

std::optional<LogLevel> parse_log_level(std::string_view text) {
    for (std::size_t i = 0; i < std::size(level_names); ++i) {
        const auto name = level_names[i];
        const bool same = text.size() == name.size() && std::equal(text.begin(), text.end(), name.begin(),
                                                                   [](char a, char b) { return ascii_lower(a) == b; });
        if (same) return static_cast<LogLevel>(i + 1);
    }
    return std::nullopt;
}

bool log_enabled(LogLevel level) noexcept {
    return static_cast<int>(level) <= shown_threshold();
}

std::string format_log_record(LogLevel level, std::string_view target, std::string_view message,
                              std::initializer_list<LogField> fields) {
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
                      std::initializer_list<LogField> fields) {
    // One write per record, so records from two threads never interleave within a line.
    // A log that cannot be written must not end the run, so the result is not looked at.
    std::string line = format_log_record(level, target, message, fields);
    line += '\n';
    static_cast<void>(write_all(STDERR_FILENO, line));
}

}  // namespace admin_cli
