#pragma once
// Where a run's journal goes and what its lines say of the run: the settings file's [journal]
// table, overridden by HOLVANE_JOURNAL (a path, or "off"), and the facts of the run.

#include "cli/run_setup.hpp"
#include "command/args.hpp"
#include "journal/journal_recorder.hpp"

#include <memory>
#include <optional>
#include <string>

namespace admin_cli {

struct JournalEnvironment {
    const char* holvane_journal = nullptr;
    const char* holvane_settings = nullptr;
    const char* xdg_config_home = nullptr;
    const char* xdg_state_home = nullptr;
    const char* home = nullptr;
};
JournalEnvironment process_journal_environment();

// The file, syslog and requirement in force; none when the journal is off.
std::optional<JournalTarget> journal_target(const JournalEnvironment& environment);

// The recorder a changing run attaches to its admin API; null when the journal is off.
// `plan_hash` is a saved plan's hash of its actions.
std::unique_ptr<JournalRecorder> open_journal(const Args& args, const Run& run,
                                              std::optional<std::string> plan_hash = std::nullopt);

}  // namespace admin_cli
