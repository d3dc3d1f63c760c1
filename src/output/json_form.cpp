/*
 * Gives the JSON text of whole lists and of a single token, with all declared fields, by way of
 * the header's templates. It also holds the checked conversion to nanoseconds that those templates
 * use for time stamps.
 */
#include "output/json_form.hpp"

#include "core/error.hpp"

namespace admin_cli {
namespace {

template <typename Record>
std::string list_text(const std::vector<Record>& records) {
    const auto rows = all_indices(records.size());
    // The fields depend on the record type alone, so they are made once per type; the rows depend
    // on this list's length.
    static const auto fields = all_indices(field_count<Record>);
    return json_list_text(records, {rows, fields});
}

}  // namespace

std::uint64_t total_nanoseconds(const Duration& stamp) {
    const auto total = nanoseconds_of(stamp);
    if (!total) {
        throw CoreError::invalid_data("time stamp of " + std::to_string(stamp.seconds) +
                                      " seconds does not fit into 64-bit nanoseconds");
    }
    return *total;
}

std::string json_text(const std::vector<AdminAppView>& apps) {
    return list_text(apps);
}
std::string json_text(const std::vector<GroupInfo>& groups) {
    return list_text(groups);
}
std::string json_text(const std::vector<UserInfo>& users) {
    return list_text(users);
}

std::string json_text(const TokenInfo& token) {
    // 256 is a first size guess, and false asks for the pretty form.
    JsonWriter writer{256, false};
    static const auto fields = all_indices(field_count<TokenInfo>);
    write_json_record(writer, token, fields);
    return std::move(writer).finish();
}

}  // namespace admin_cli
