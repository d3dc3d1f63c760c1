/*
 * Resolves a command's list options against the fields of the records it writes. listed_command
 * pairs the command with its field path and options, and selection_of parses them. The parser's
 * check, the field names and the final presentation all go through these two, so options that pass
 * the check resolve the same way later.
 */
#include "cli/list_selection.hpp"

#include "core/error.hpp"

#include <unistd.h>

#include <chrono>
#include <variant>

namespace admin_cli {
namespace {

// Null `options` marks a command that lists nothing; callers test it before using `path`.
struct ListedCommand {
    std::string_view path;
    const ListOptions* options = nullptr;
};

// The options pointer refers into `args.command`, so it is valid only while `args` lives and holds
// the same command. A new list command needs a line here, or its options go unchecked and are
// ignored when its list is written.
ListedCommand listed_command(const Args& args) {
    if (const auto* c = std::get_if<ListUsersCommand>(&args.command)) return {"user list", &c->list};
    if (const auto* c = std::get_if<ListGroupsCommand>(&args.command)) return {"group list", &c->list};
    if (const auto* c = std::get_if<ListAppsCommand>(&args.command)) return {"app list", &c->list};
    if (const auto* c = std::get_if<ReportAccessCommand>(&args.command)) return {"report access", &c->list};
    if (const auto* c = std::get_if<ReportHygieneCommand>(&args.command)) return {"report hygiene", &c->list};
    if (const auto* c = std::get_if<ReportDiffCommand>(&args.command)) return {"report diff", &c->list};
    if (const auto* c = std::get_if<HistoryCommand>(&args.command)) return {"history", &c->list};
    return {};
}

std::expected<Selection, SelectError> selection_of(std::string_view path, const ListOptions& options) {
    return parse_selection(listed_fields(path), options.columns, options.sort_by, options.where);
}

// A clock set before 1970 counts as zero, because the negative count must not reach the cast.
Duration now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return nanoseconds <= 0 ? Duration{} : span_of_nanoseconds(static_cast<WideNanos>(nanoseconds));
}

}  // namespace

std::optional<std::string> check_list_options(const Args& args) {
    const ListedCommand listed = listed_command(args);
    if (listed.options == nullptr) return std::nullopt;
    auto selection = selection_of(listed.path, *listed.options);
    if (!selection) return select_error_text(selection.error());
    return std::nullopt;
}

ListOptions* record_list_options(Args& args) {
    // The options belong to `args`, which the caller may change.
    return const_cast<ListOptions*>(listed_command(args).options);
}

// Names follow the order of the chosen columns: indexes 2, 0 give the third field's name, then the
// first's. Options that do not parse fall back to every field, since reporting them is the check's
// work.
std::vector<std::string_view> written_field_names(const Args& args) {
    const ListedCommand listed = listed_command(args);
    if (listed.options == nullptr) return {};
    const std::span<const FieldInfo> fields = listed_fields(listed.path);
    auto selection = selection_of(listed.path, *listed.options);
    std::vector<std::string_view> names;
    if (selection && selection->columns) {
        for (const std::size_t index : *selection->columns) names.push_back(fields[index].name);
    } else {
        for (const FieldInfo& field : fields) names.push_back(field.name);
    }
    return names;
}

// Only standard output is asked whether it is a terminal, as that is where the cells go.
CellSafety cell_safety(const ListOptions& options) {
    return {options.raw_cells, isatty(STDOUT_FILENO) == 1};
}

// Fields come from `command_path` but options from `args`, so a caller must pass the path of the
// command that `args` holds. A command without list options gets the defaults.
ListPresentation list_presentation(const Args& args, std::string_view command_path) {
    const ListedCommand listed = listed_command(args);
    static const ListOptions none;
    const ListOptions& options = listed.options != nullptr ? *listed.options : none;
    auto selection = selection_of(command_path, options);
    // The parser has checked the options; this only guards a caller that skipped it.
    if (!selection) throw CoreError::failed(select_error_text(selection.error()));
    ListPresentation how;
    how.format = output_format(args);
    how.selection = std::move(*selection);
    how.headers = !options.no_headers;
    how.safety = cell_safety(options);
    // One clock reading serves the whole list, so its records are all measured against the same
    // moment.
    how.now = now();
    return how;
}

}  // namespace admin_cli
