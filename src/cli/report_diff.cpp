#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/access_diff.hpp"

namespace admin_cli {

CommandOutcome run_report_diff(const Args& args, const ReportDiffCommand& command, boost::asio::io_context& io) {
    // Both files are read first: a wrong path needs no key and no gateway to be pointed out.
    const SavedAccess old_report = read_saved_access(command.old_file);
    SavedAccess new_report;
    if (command.new_file) {
        new_report = read_saved_access(*command.new_file);
    } else {
        const LiveReview review = fetch_live_review(args, io);
        new_report = {review.header, access_rows(review.lists(), {})};
    }
    const AccessDiff diff = diff_access(old_report.rows, new_report.rows);
    const int status = diff.changes.empty() ? 0 : kAccessChanged;
    return CommandOutcome{args.json ? report_diff_json(old_report.header, new_report.header, diff) : diff_text(diff),
                          status};
}

}  // namespace admin_cli
