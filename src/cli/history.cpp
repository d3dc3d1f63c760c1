/*
 * Turns the journal's recorded changes into rows for display. The filter is built first, then the
 * journal is located through the same journal_target that changing runs use, so reader and writer
 * agree on the file. Each change that passes the filter becomes one row, and the rows go to the
 * shared list presentation.
 */
#include "cli/history.hpp"

#include "cli/journal_setup.hpp"
#include "cli/list_selection.hpp"
#include "config/duration_value.hpp"
#include "core/error.hpp"
#include "journal/history.hpp"
#include "journal/journal_file.hpp"
#include "output/present.hpp"

#include <chrono>

namespace admin_cli {
namespace {

// Gives an empty string when `params` is no object, lacks the member or holds something other than
// a string there, so a change without a user or group leaves that cell blank instead of throwing.
std::string named(const nlohmann::json& params, const char* member) {
    const auto found = params.is_object() ? params.find(member) : params.end();
    return params.is_object() && found != params.end() && found->is_string() ? found->get<std::string>() : "";
}

// A change with an intent but no outcome says so in its row. Bytes in `params` that are not valid
// UTF-8 are replaced, since a strict dump would throw and lose the whole listing.
HistoryRow row_of(const RecordedChange& change) {
    const JournalEntry& intent = change.intent;
    return HistoryRow{
        .time = intent.time,
        .run = intent.facts.run,
        .os_user = intent.facts.os_user,
        .host = intent.facts.host,
        .context = intent.facts.context,
        .command = intent.facts.command,
        .method = intent.method,
        .user = named(intent.params, "user"),
        .group = named(intent.params, "group"),
        .outcome = change.outcome.value_or("no outcome recorded"),
        .error = change.error.value_or(""),
        .key = intent.facts.key.value_or(""),
        .url = intent.facts.url,
        .plan = intent.facts.plan.value_or(""),
        .params = intent.params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
    };
}

// Without a `since` option that bound stays unset. A span of 90 seconds asked for at 12:00:00 sets
// it to 11:58:30.
HistoryFilter filter_of(const HistoryCommand& command) {
    HistoryFilter filter{std::nullopt, command.user, command.group, command.run};
    if (command.since) {
        const Duration span = parse_duration_text(*command.since);
        // A span longer than the clock reaches back takes every change.
        constexpr std::uint64_t kReach = std::uint64_t{1} << 40;
        if (span.seconds < kReach)
            filter.since = std::chrono::system_clock::now() -
                           std::chrono::seconds{static_cast<std::int64_t>(span.seconds)} -
                           std::chrono::nanoseconds{span.nanoseconds};
    }
    return filter;
}

}  // namespace

CommandOutcome run_history(const Args& args, const HistoryCommand& command) {
    const HistoryFilter filter = filter_of(command);
    const std::optional<JournalTarget> target = journal_target(process_journal_environment());
    if (!target || target->path.empty())
        throw CoreError::failed(
            "The journal is off (HOLVANE_JOURNAL=off or enabled = false in the settings file's [journal] table), so "
            "there is no history to show");
    std::vector<HistoryRow> rows;
    for (const RecordedChange& change : recorded_changes(read_journal_lines(target->path), filter))
        rows.push_back(row_of(change));
    // "history" must stay the path listed_command gives this command, so that options are resolved
    // against the same fields the earlier check used.
    return CommandOutcome{present_history(rows, list_presentation(args, "history"))};
}

}  // namespace admin_cli
