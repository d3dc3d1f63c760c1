/*
 * Turns record lists, tokens and empty results into the text a command prints. The list overloads
 * all pass through list_text, which chooses rows and fields from the presentation and hands them
 * to records_text; the bool overloads first build a default presentation with plain. A token has
 * its own table and JSON forms and borrows the record forms for the others, while listed_fields
 * maps a command path to the field descriptions of its record type.
 */
#include "output/present.hpp"

#include "core/error.hpp"
#include "core/terminal_text.hpp"
#include "output/record_forms.hpp"
#include "output/time_text.hpp"
#include "review/access_diff.hpp"
#include "review/hygiene.hpp"

namespace admin_cli {
namespace {

template <class Record>
std::string list_text(const std::vector<Record>& records, const ListPresentation& how) {
    const std::vector<std::size_t> rows = chosen_rows(records, how);
    return records_text(records, {rows, chosen_fields<Record>(how)}, how);
}

ListPresentation plain(bool json) {
    ListPresentation how;
    how.format = json ? OutputFormat::Json : OutputFormat::Table;
    return how;
}

}  // namespace

void append_table_time(std::string& out, const Duration& stamp) {
    char text[kMaxTimeTextLength];
    // A stamp with no local time text still fills its cell, as '@' and the raw seconds, for
    // example @1700000000, so one odd value does not fail the whole table.
    if (auto length = write_local_time_text(stamp.seconds, text)) {
        out.append(text, *length);
        return;
    }
    out += '@';
    append_decimal(out, stamp.seconds);
}

std::string present_nothing(bool json, bool silent) {
    // Silence wins over the format: even JSON output is then empty, not null.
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
    // Reached only for the table form, since JSON has returned already. Unlike append_table_time,
    // this has no fallback and throws with the reason.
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
    // The record forms work on lists, so the token becomes a list of one, with row 0 and every
    // field chosen. The field indices depend on the type alone, so they are built on the first
    // call and kept.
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
    if (command_path == "report access") return kFieldInfos<AccessRow>;
    if (command_path == "report hygiene") return kFieldInfos<Finding>;
    if (command_path == "report diff") return kFieldInfos<AccessChange>;
    if (command_path == "history") return kFieldInfos<HistoryRow>;
    // Paths are compared exactly, and one not named above gives an empty span rather than an
    // error.
    return {};
}

}  // namespace admin_cli
