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

LiveReview fetch_live_review(const Args& args, boost::asio::io_context& io);

// A saved `report access -j` text: its header and rows. Io when it cannot be read, InvalidData
// (naming the file) when it is not such a report.
struct SavedAccess {
    ReportHeader header;
    std::vector<AccessRow> rows;
};
SavedAccess read_saved_access(const std::string& path);

// Writes a page to `target` ("-": appended to `out`, the standard output) readable by its
// owner only.
void write_page(const std::string& target, const std::string& page, std::string& out);

}  // namespace admin_cli
