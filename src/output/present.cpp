#include "output/present.hpp"

#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "output/declared_rows.hpp"
#include "output/json_form.hpp"
#include "output/table_form.hpp"
#include "output/time_text.hpp"

namespace admin_cli {
namespace {

template <class Record>
std::string list_text(const std::vector<Record>& records, const ListPresentation& how) {
    const Selection& selection = how.selection;
    const std::vector<std::size_t> rows = selection.where.empty() && selection.sort.empty()
                                              ? all_indices(records.size())
                                              : selected_rows(DeclaredRows<Record>{records}, selection, how.now);
    static const std::vector<std::size_t> every_field = all_indices(field_count<Record>);
    static const std::vector<std::size_t> table_fields(kColumnFields<Record>.begin(), kColumnFields<Record>.end());
    const std::vector<std::size_t>& fields = selection.columns                   ? *selection.columns
                                             : how.format == OutputFormat::Table ? table_fields
                                                                                 : every_field;
    const RecordLayout layout{rows, fields};
    switch (how.format) {
    case OutputFormat::Table:
        return table_form_text(records, layout, how.headers);
    case OutputFormat::Json:
        return json_list_text(records, layout);
    case OutputFormat::Jsonl:
        return json_lines_text(records, layout);
    case OutputFormat::Csv:
        return delimited_form_text(records, layout, Delimited::Csv, how.headers, how.safety);
    case OutputFormat::Tsv:
        return delimited_form_text(records, layout, Delimited::Tsv, how.headers, how.safety);
    case OutputFormat::Name:
        return name_form_text(records, layout, how.safety.terminal);
    }
    return {};
}

ListPresentation plain(bool json) {
    ListPresentation how;
    how.format = json ? OutputFormat::Json : OutputFormat::Table;
    return how;
}

}  // namespace

void append_table_time(std::string& out, const Duration& stamp) {
    char text[kMaxTimeTextLength];
    if (auto length = write_local_time_text(stamp.seconds, text)) {
        out.append(text, *length);
        return;
    }
    out += '@';
    append_decimal(out, stamp.seconds);
}

std::string present_nothing(bool json, bool silent) {
    if (silent) return {};
    return json ? "null\n" : "OK\n";
}

std::string present_apps(const std::vector<AdminAppView>& apps, const ListPresentation& how) {
    return list_text(apps, how);
}
std::string present_groups(const std::vector<GroupInfo>& groups, const ListPresentation& how) {
    return list_text(groups, how);
}
std::string present_users(const std::vector<UserInfo>& users, const ListPresentation& how) {
    return list_text(users, how);
}

std::string present_history(const std::vector<HistoryRow>& changes, const ListPresentation& how) {
    return list_text(changes, how);
}

std::string present_apps(const std::vector<AdminAppView>& apps, bool json) {
    return list_text(apps, plain(json));
}
std::string present_groups(const std::vector<GroupInfo>& groups, bool json) {
    return list_text(groups, plain(json));
}
std::string present_users(const std::vector<UserInfo>& users, bool json) {
    return list_text(users, plain(json));
}

std::string present_token(const TokenInfo& token, bool json) {
    if (json) return json_text(token);
    const auto expires = local_time_text(token.exp);
    if (!expires) {
        throw CoreError::failed("Invalid expiration time: " + std::string{failure_reason(expires.error())});
    }
    const std::string rule(31, '-');
    // A real token is plain text; anything in it that could drive the terminal shows escaped.
    return "Token\n" + rule + '\n' + terminal_safe_text(token.token) + '\n' + rule + "\nExpires: " + *expires + '\n';
}

std::string present_token(const TokenInfo& token, OutputFormat format, const CellSafety& safety) {
    if (format == OutputFormat::Table || format == OutputFormat::Json)
        return present_token(token, format == OutputFormat::Json);
    const std::vector<TokenInfo> one{token};
    const std::vector<std::size_t> rows{0};
    static const std::vector<std::size_t> fields = all_indices(field_count<TokenInfo>);
    const RecordLayout layout{rows, fields};
    if (format == OutputFormat::Jsonl) return json_lines_text(one, layout);
    return delimited_form_text(one, layout, format == OutputFormat::Csv ? Delimited::Csv : Delimited::Tsv, true,
                               safety);
}

std::span<const FieldInfo> listed_fields(std::string_view command_path) {
    if (command_path == "user list") return kFieldInfos<UserInfo>;
    if (command_path == "group list") return kFieldInfos<GroupInfo>;
    if (command_path == "app list") return kFieldInfos<AdminAppView>;
    if (command_path == "history") return kFieldInfos<HistoryRow>;
    return {};
}

}  // namespace admin_cli
