#pragma once
// One recorded change as `history` lists it, declared once for the table, JSON and the other
// formats, and for --columns, --sort-by and --where.

#include "core/member_count.hpp"
#include "rpc/records.hpp"

#include <string>

namespace admin_cli {

struct HistoryRow {
    std::string time;  // UTC with milliseconds, as the journal has it
    std::string run;
    std::string os_user;
    std::string host;
    std::string context;
    std::string command;
    std::string method;
    std::string user;     // the change's user, if it names one
    std::string group;    // the change's group, if it names one
    std::string outcome;  // "done", "failed", "unknown" or "no outcome recorded"
    std::string error;    // the failure's kind
    std::string key;
    std::string url;
    std::string plan;
    std::string params;  // the recorded params as compact JSON
};

template <>
inline constexpr auto record_fields<HistoryRow> = std::tuple{
    field<mk::Text>("time", &HistoryRow::time, {1, "Time (UTC)"}),
    field<mk::Text>("run", &HistoryRow::run, {2, "Run"}),
    field<mk::Text>("os_user", &HistoryRow::os_user, {3, "By"}),
    field<mk::Text>("host", &HistoryRow::host),
    field<mk::Text>("context", &HistoryRow::context),
    field<mk::Text>("command", &HistoryRow::command, {4, "Command"}),
    field<mk::Text>("method", &HistoryRow::method, {5, "Method"}),
    field<mk::Text>("user", &HistoryRow::user, {6, "User"}),
    field<mk::Text>("group", &HistoryRow::group, {7, "Group"}),
    field<mk::Text>("outcome", &HistoryRow::outcome, {8, "Outcome"}),
    field<mk::Text>("error", &HistoryRow::error),
    field<mk::Text>("key", &HistoryRow::key),
    field<mk::Text>("url", &HistoryRow::url),
    field<mk::Text>("plan", &HistoryRow::plan),
    field<mk::Text>("params", &HistoryRow::params),
};

static_assert(fields_cover_members<HistoryRow>());

}  // namespace admin_cli
