#include "output/report_json.hpp"

#include "core/error.hpp"
#include "output/json_terminal_safe.hpp"
#include "output/record_text.hpp"

#include <nlohmann/json.hpp>

#include <type_traits>

namespace admin_cli {
namespace {

using Json = nlohmann::ordered_json;

std::uint64_t stamp_nanoseconds(const Duration& stamp) {
    const auto total = nanoseconds_of(stamp);
    if (!total)
        throw CoreError::invalid_data("time stamp of " + std::to_string(stamp.seconds) +
                                      " seconds does not fit into 64-bit nanoseconds");
    return *total;
}

// A record as its field declarations describe it, members in declaration order.
template <class Record>
Json record_json(const Record& record) {
    Json object = Json::object();
    for_each_field<Record>([&](const auto& field) {
        using Kind = typename std::remove_cvref_t<decltype(field)>::member_kind;
        const auto& value = record.*field.member;
        if constexpr (std::is_same_v<Kind, mk::UserKind>)
            object[std::string{field.name}] = user_kind_text(value);
        else if constexpr (std::is_same_v<Kind, mk::Stamp>)
            object[std::string{field.name}] = stamp_nanoseconds(value);
        else
            object[std::string{field.name}] = value;
    });
    return object;
}

template <class Record>
Json records_json(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const Record& record : records) array.push_back(record_json(record));
    return array;
}

Json header_json(const ReportHeader& header) {
    return Json{{"gateway", header.gateway}, {"time", header.time}, {"fingerprint", header.fingerprint}};
}

std::string text_of(const Json& document) {
    try {
        return terminal_safe_json(document.dump(2, ' ', false, Json::error_handler_t::strict)) + '\n';
    } catch (const Json::exception& error) {
        throw CoreError::invalid_data(error.what());
    }
}

}  // namespace

std::string report_access_json(const ReportHeader& header, const std::vector<AccessRow>& rows,
                               const std::vector<AppAccess>* apps) {
    Json document{{"header", header_json(header)}};
    if (apps != nullptr) {
        Json summary = Json::array();
        for (const AppAccess& app : *apps)
            summary.push_back(Json{{"app", app.app},
                                   {"hosts", app.hosts},
                                   {"rows", app.rows},
                                   {"users", app.users},
                                   {"groups", app.groups}});
        document["apps"] = std::move(summary);
    }
    document["rows"] = records_json(rows);
    return text_of(document);
}

std::string report_hygiene_json(const ReportHeader& header, const Duration& inactive,
                                const std::vector<Finding>& findings) {
    Json document{{"header", header_json(header)}, {"inactive_seconds", inactive.seconds}};
    document["findings"] = records_json(findings);
    return text_of(document);
}

std::string report_diff_json(const ReportHeader& old_header, const ReportHeader& new_header, const AccessDiff& diff) {
    Json document{{"old", header_json(old_header)},
                  {"new", header_json(new_header)},
                  {"gained", diff.gained},
                  {"lost", diff.lost}};
    document["changes"] = records_json(diff.changes);
    return text_of(document);
}

}  // namespace admin_cli
