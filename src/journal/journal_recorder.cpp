/*
 * Writes an intent line before a change and an outcome line after it, both through record, to the
 * file first and then to the syslog socket. The number before_change returns must be passed to
 * after_change, as it pairs the two lines within the run. Several threads may call in: the counter
 * and the warned flag are atomic, and the other members are not altered after construction.
 */
#include "journal/journal_recorder.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "journal/journal_file.hpp"
#include "journal/syslog_send.hpp"

#include <unistd.h>

namespace admin_cli {

std::string_view change_fate_name(ChangeFate fate) {
    switch (fate) {
    case ChangeFate::Done:
        return "done";
    case ChangeFate::Failed:
        return "failed";
    case ChangeFate::Unknown:
        return "unknown";
    }
    // Reached only by a value that is none of the enumerators above.
    return "unknown";
}

JournalRecorder::JournalRecorder(JournalTarget target, JournalRunFacts facts, Warn warn, Clock clock)
    : target_(std::move(target)), facts_(std::move(facts)), warn_(std::move(warn)), clock_(std::move(clock)) {
    if (!warn_) warn_ = [](const std::string& text) { write_all(STDERR_FILENO, text); };
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

void JournalRecorder::warn_once(const std::string& problem) {
    // exchange sets the flag and returns its old value in one step, so of several threads failing
    // at once just one warns.
    if (warned_.exchange(true)) return;
    warn_("Warning: " + problem +
          "; changes go ahead unrecorded (set required = true in the settings file's [journal] table to "
          "refuse changes instead)\n");
}

void JournalRecorder::record(const JournalEntry& entry, bool refuse_on_failure) {
    const std::string line = journal_line(entry);
    if (!target_.path.empty()) {
        try {
            append_journal_line(target_.path, line);
        } catch (const CoreError& error) {
            // Throwing here skips the syslog step, so a refused change is not announced there
            // either.
            if (refuse_on_failure)
                throw CoreError::failed(error.text() +
                                        "; the journal is required, so the change was refused and not sent (make "
                                        "the journal writable, or set HOLVANE_JOURNAL to a path that is)");
            warn_once(error.text());
        }
    }
    // A syslog failure only warns, even when the journal is required.
    if (target_.syslog_socket) {
        try {
            send_syslog(*target_.syslog_socket, line);
        } catch (const CoreError& error) {
            warn_once(error.text());
        }
    }
}

std::uint64_t JournalRecorder::before_change(std::string_view method, const nlohmann::json& params) {
    JournalEntry entry{
        facts_, utc_millis(clock_()), std::string{kIntent}, next_change_.fetch_add(1), std::string{method},
        params, std::nullopt,         std::nullopt};
    // The line is written before the number is returned, so a throw reaches the caller before it
    // can go on to send the change.
    record(entry, target_.required);
    return entry.change;
}

void JournalRecorder::after_change(std::uint64_t change, std::string_view method, const nlohmann::json& params,
                                   ChangeFate fate, const CoreError* failure) noexcept {
    try {
        JournalEntry entry{
            facts_,
            utc_millis(clock_()),
            std::string{kOutcome},
            change,
            std::string{method},
            params,
            std::string{change_fate_name(fate)},
            failure != nullptr ? std::optional<std::string>{std::string{kind_name(failure->kind())}} : std::nullopt};
        // Passes false because refusing has no meaning once the change's fate is known; a failed
        // write goes to warn_once.
        record(entry, false);
    } catch (...) {
        // The change has happened or not whatever the journal says; its outcome line is lost,
        // and the intent line left behind says so.
    }
}

}  // namespace admin_cli
