/*
 * Walks the journal's lines once, opening a change at each intent and folding the later outcome
 * into it, matched by run and change number. The filter is applied after the walk, to the merged
 * changes. An outcome must follow its intent in the lines, or it is dropped.
 */
#include "journal/history.hpp"

#include <map>
#include <utility>

namespace admin_cli {
namespace {

bool names(const nlohmann::json& params, const char* member, const std::optional<std::string>& wanted) {
    if (!wanted) return true;
    const auto found = params.find(member);
    return params.is_object() && found != params.end() && found->is_string() && *found == *wanted;
}

bool wanted(const JournalEntry& intent, const HistoryFilter& filter) {
    if (filter.run && intent.facts.run != *filter.run) return false;
    if (!names(intent.params, "user", filter.user) || !names(intent.params, "group", filter.group)) return false;
    if (filter.since) {
        // Once a since filter is set, an intent whose time cannot be parsed is left out.
        const auto when = parse_utc_millis(intent.time);
        if (!when || *when < *filter.since) return false;
    }
    return true;
}

}  // namespace

std::vector<RecordedChange> recorded_changes(const std::vector<std::string>& lines, const HistoryFilter& filter) {
    std::vector<RecordedChange> changes;
    // Holds indices, not pointers, since push_back may move the changes; a repeated key points to
    // the latest intent.
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> by_change;
    for (const std::string& line : lines) {
        std::optional<JournalEntry> entry = read_journal_line(line);
        if (!entry) continue;
        const auto key = std::pair{entry->facts.run, entry->change};
        if (entry->event == kIntent) {
            by_change[key] = changes.size();
            changes.push_back({std::move(*entry), std::nullopt, std::nullopt});
            continue;
        }
        const auto found = by_change.find(key);
        if (found == by_change.end()) continue;  // an outcome whose intent is gone
        RecordedChange& change = changes[found->second];
        change.outcome = entry->outcome;
        change.error = entry->error;
        change.intent.params = std::move(entry->params);
    }
    // Filtering waits until here because an outcome replaces its intent's params, which the user
    // and group tests read, and because erasing earlier would shift the stored indices.
    std::erase_if(changes, [&](const RecordedChange& change) { return !wanted(change.intent, filter); });
    return changes;
}

}  // namespace admin_cli
