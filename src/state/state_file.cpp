/*
 * Turns TOML text into a DesiredState. read_state_text parses the document and hands it to
 * kStateFile, which passes the values on to read_name_list, read_groups and kPrune. A reader that
 * fails throws ConfigReadError, which gathers its place and key path on the way out, and
 * read_state_text turns it into the error callers see.
 */
#include "state/state_file.hpp"

#include "config/named_document.hpp"
#include "config/record_reader.hpp"
#include "config/value_readers.hpp"
#include "core/code_points.hpp"
#include "core/error.hpp"
#include "config/located_error.hpp"
#include "state/sha256_hex.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <string_view>
#include <unordered_set>

namespace admin_cli {
namespace {

// A list of names in which no name appears twice: a repeated name is most likely a copy-paste
// slip that would otherwise pass unnoticed.
std::vector<std::string> read_name_list(const toml::node& value) {
    auto names = read_text_list(value);
    // The set holds views into names, so names must not change while it is in use.
    std::unordered_set<std::string_view> seen;
    seen.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // For ["ann", "bob", "ann"] the insert fails at i = 2, so the error points at the repeat,
        // not at the first "ann".
        if (seen.insert(names[i]).second) continue;
        ConfigReadError error{"name " + quote_escaped(names[i]) + " listed twice", "a repeated name",
                              "an array of distinct strings"};
        // The index into names serves for the array too, which relies on read_text_list giving one
        // name per element, in order.
        error.locate((*value.as_array())[i].source());
        error.enter_index(i);
        throw error;
    }
    return names;
}

// The group's name is not a key here: read_groups fills it in from the table's key. Only members
// is required.
const RecordReader<DesiredGroup> kGroup{"group",
                                        UnknownKeys::reject,
                                        Positional::refused,
                                        {
                                            key("members", &DesiredGroup::members, read_name_list, required),
                                            key("exclusive", &DesiredGroup::exclusive, read_boolean),
                                        }};

std::vector<DesiredGroup> read_groups(const toml::node& value) {
    const auto* table = value.as_table();
    if (table == nullptr) fail_value("a table of groups", value);
    std::vector<DesiredGroup> groups;
    groups.reserve(table->size());
    for (const auto& [name, group_value] : *table) {
        try {
            groups.push_back(kGroup(group_value));
        } catch (ConfigReadError& error) {
            // kGroup sees just the group's own table, so the group's name joins the key path here.
            error.locate(group_value.source());
            error.enter_key(name.str());
            throw;
        }
        groups.back().name = name.str();
    }
    // Ordered by name, so the result does not depend on the order in which the table is walked.
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return groups;
}

const RecordReader<PruneScope> kPrune{"prune",
                                      UnknownKeys::reject,
                                      Positional::refused,
                                      {
                                          key("groups", &PruneScope::groups, read_name_list),
                                          key("service_users", &PruneScope::service_users, read_name_list),
                                      }};

// `missing = "skip"` plans without members that have left the gateway; "refuse" is the default.
constexpr std::pair<std::string_view, bool> kMissingModes[] = {{"refuse", false}, {"skip", true}};

// Must stay below kPrune: objects in one source file are initialized in order of definition, and
// this one uses kPrune while it is built.
const RecordReader<DesiredState> kStateFile{"state",
                                            UnknownKeys::reject,
                                            Positional::refused,
                                            {
                                                key("service_users", &DesiredState::service_users, read_name_list),
                                                key("groups", &DesiredState::groups, read_groups),
                                                key("prune", &DesiredState::prune, kPrune),
                                                key("missing", &DesiredState::skip_missing, choice_of(kMissingModes)),
                                            }};

}  // namespace

DesiredState read_state_text(std::string_view text) {
    const toml::table document = parse_named_document("state file", text);
    // The parse stays outside the try, so what it throws reaches the caller as it is.
    try {
        return kStateFile(document);
    } catch (const ConfigReadError& error) {
        // LocatedError carries line and column as numbers as well; an error without a position has
        // only its text.
        if (const auto& at = error.position())
            throw LocatedError(read_error_line("state file", error), at->line, at->column);
        throw CoreError::invalid_data(read_error_line("state file", error));
    }
}

// Covers the raw bytes, so an edited comment changes the hash even when the same state is read.
std::string state_file_hash(std::string_view text) {
    return sha256_hex(text);
}

}  // namespace admin_cli
