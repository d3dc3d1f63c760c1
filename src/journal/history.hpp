#pragma once
// The journal read back as changes: each intent with the outcome recorded for it, if any, in the
// order the intents were written, narrowed to what the operator asks about.

#include "journal/journal_entry.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace admin_cli {

struct HistoryFilter {
    std::optional<std::chrono::system_clock::time_point> since;  // intents at or after this
    std::optional<std::string> user;                             // params.user is this
    std::optional<std::string> group;                            // params.group is this
    std::optional<std::string> run;
};

struct RecordedChange {
    JournalEntry intent;  // its params as the outcome gave them when there is one
    // "done", "failed", "unknown"; none when the run left no outcome (it was killed, or its
    // journal could not be written afterwards).
    std::optional<std::string> outcome;
    std::optional<std::string> error;  // the failure's kind
};

// Lines that are not the journal's (cut, foreign) are passed over.
std::vector<RecordedChange> recorded_changes(const std::vector<std::string>& lines, const HistoryFilter& filter);

}  // namespace admin_cli
