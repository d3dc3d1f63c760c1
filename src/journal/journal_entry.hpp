#pragma once
// One line of the journal: a JSON object on one line, written before a change is sent (intent)
// and after its fate is known (outcome). It never holds a secret: the params it carries are the
// ones the admin API tells its observer, which leaves every password out.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace admin_cli {

// What every line of one run carries.
struct JournalRunFacts {
    std::string run;      // shared by all lines of one run
    std::string os_user;  // the operating-system user
    std::string host;
    std::optional<std::string> key;   // the admin key's fingerprint; none without a key
    std::string url;                  // the gateway's, credentials masked
    std::string context;              // empty: no named context
    std::string command;              // "user offboard", "apply", ...
    std::optional<std::string> plan;  // for a saved plan: its hash of its actions
};

struct JournalEntry {
    JournalRunFacts facts;
    std::string time;          // UTC with milliseconds: "2026-01-02T03:04:05.678Z"
    std::string event;         // "intent" or "outcome"
    std::uint64_t change = 0;  // pairs an intent with its outcome within a run
    std::string method;
    nlohmann::json params;
    std::optional<std::string> outcome;  // outcome lines: "done", "failed" or "unknown"
    std::optional<std::string> error;    // for "failed" and "unknown": the error's kind
};

inline constexpr std::string_view kIntent = "intent";
inline constexpr std::string_view kOutcome = "outcome";

// The line with its line feed. Bytes that are not UTF-8 are replaced, so the line is always
// one JSON document.
std::string journal_line(const JournalEntry& entry);

// A line read back; none for a line that is not one of ours (a cut or foreign line is skipped,
// not fatal: the journal is appended to by many runs).
std::optional<JournalEntry> read_journal_line(std::string_view line);

// "2026-01-02T03:04:05.678Z".
std::string utc_millis(std::chrono::system_clock::time_point when);

// The time of a line written by utc_millis, back as a point in time; none for another text.
std::optional<std::chrono::system_clock::time_point> parse_utc_millis(std::string_view text);

}  // namespace admin_cli
