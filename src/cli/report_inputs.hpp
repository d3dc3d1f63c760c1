#pragma once
// What every report starts from: the live state from the three list calls over one kept
// connection, and the header that says where and when it was taken.

#include "command/args.hpp"
#include "review/access.hpp"
#include "review/report_header.hpp"
#include "state/live_state.hpp"

#include <optional>
#include <string>

namespace boost::asio {
class io_context;
}

namespace admin_cli {

struct LiveReview {
    LiveState live;
    ReportHeader header;
    Duration now;
    ReviewLists lists() const { return {live.users, live.groups, live.apps}; }
};

// `with_fingerprint`: the header carries the live state's fingerprint, which only the forms that
// show the header (json, the page) need, and which costs a pass over every list.
LiveReview fetch_live_review(const Args& args, boost::asio::io_context& io, bool with_fingerprint);

// A saved `report access -j` text: its header and rows. Io when it cannot be read, InvalidData
// (naming the file) when it is not such a report.
struct SavedAccess {
    ReportHeader header;
    std::vector<AccessRow> rows;
};
SavedAccess read_saved_access(const std::string& path);

// Whether the report's HTML page is asked for: -o html (standard output) or --html FILE ("-":
// standard output too).
bool wants_page(OutputFormat format, const std::optional<std::string>& html);
bool page_on_standard_output(OutputFormat format, const std::optional<std::string>& html);
// Writes the page to the file --html names, readable by its owner only (nothing for none or "-").
void write_page_file(const std::optional<std::string>& html, const std::string& page);

}  // namespace admin_cli
