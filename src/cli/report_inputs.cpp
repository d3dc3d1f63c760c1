/*
 * Supplies the reports with their data and decides where their page goes. Live data comes from a
 * freshly built run, saved data from a json file whose structure is checked member by member
 * before it is used. A fault in that structure ends in refuse, which names the file and how to
 * make a proper one.
 */
#include "cli/report_inputs.hpp"

#include "cli/private_file.hpp"
#include "cli/run_setup.hpp"
#include "cli/state_inputs.hpp"
#include "config/file_text.hpp"
#include "core/civil_time.hpp"
#include "core/error.hpp"

#include <nlohmann/json.hpp>

namespace admin_cli {
namespace {

using Json = nlohmann::json;

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw CoreError::invalid_data("`" + path + "` is not a saved `report access -j`: " + why +
                                  "; save one with `admin-cli -j report access > FILE`");
}

// Returns a required string member. refuse does not return, so past the test `found` points at a
// string. A row that is just 7, or one whose user is a number, is refused like one without the
// member; an empty string is accepted.
std::string text_member(const Json& object, const char* name, const std::string& path) {
    const auto found = object.is_object() ? object.find(name) : object.end();
    if (!object.is_object() || found == object.end() || !found->is_string())
        refuse(path, std::string{"no text member \""} + name + '"');
    return found->get<std::string>();
}

}  // namespace

LiveReview fetch_live_review(const Args& args, boost::asio::io_context& io, bool with_fingerprint) {
    Run run = build_run(args, io);
    AdminApi api{run.client};
    LiveReview review;
    review.live = fetch_live_state(api);
    // Read once, after the lists have arrived, and used for both the header and the age
    // calculations.
    review.now = now_since_epoch();
    review.header = {masked_url(run.configuration.config.url), utc_time_text(review.now.seconds),
                     with_fingerprint ? live_fingerprint(review.live) : std::string{}};
    return review;
}

SavedAccess read_saved_access(const std::string& path) {
    const std::string text = read_text_file(path);
    try {
        const Json document = Json::parse(text);
        // Both keys must be known to exist before the lookups below: operator[] on a const json
        // object has undefined behaviour for a missing key.
        if (!document.is_object() || !document.contains("header") || !document.contains("rows"))
            refuse(path, "no \"header\" and \"rows\"");
        const Json& header = document["header"];
        SavedAccess saved{{text_member(header, "gateway", path), text_member(header, "time", path),
                           text_member(header, "fingerprint", path)},
                          {}};
        const Json& rows = document["rows"];
        // Without this test a null would pass as a report with no rows, since its size is 0.
        if (!rows.is_array()) refuse(path, "\"rows\" is not an array");
        saved.rows.reserve(rows.size());
        // Only these three members are read, so further ones in a row are ignored.
        for (const Json& row : rows) {
            AccessRow access;
            access.user = text_member(row, "user", path);
            access.app = text_member(row, "app", path);
            access.group = text_member(row, "group", path);
            saved.rows.push_back(std::move(access));
        }
        return saved;
    } catch (const Json::exception& error) {
        // Text that is not json at all, such as a file cut short, arrives here from the parser.
        refuse(path, error.what());
    }
}

bool wants_page(OutputFormat format, const std::optional<std::string>& html) {
    return format == OutputFormat::Html || html.has_value();
}

bool page_on_standard_output(OutputFormat format, const std::optional<std::string>& html) {
    // An empty optional compares unequal to "-", so no separate check for a value is needed.
    return format == OutputFormat::Html || html == "-";
}

void write_page_file(const std::optional<std::string>& html, const std::string& page) {
    if (html && *html != "-") write_private_file(*html, page, "report page");
}

}  // namespace admin_cli
