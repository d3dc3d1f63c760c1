/*
 * Compares an older saved access report with a newer one, taken from a second file or from the
 * gateway, and returns the changes with an exit status. Both sides are brought to the same
 * SavedAccess shape first, so the comparison does not depend on where the newer one came from. The
 * selection is applied to the changes, not to the rows compared.
 */
#include "cli/list_selection.hpp"
#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "output/record_forms.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/access_diff.hpp"

namespace admin_cli {

CommandOutcome run_report_diff(const Args& args, const ReportDiffCommand& command, boost::asio::io_context& io) {
    const ListPresentation how = list_presentation(args, "report diff");
    // Both files are read first: a wrong path needs no key and no gateway to be pointed out.
    const SavedAccess old_report = read_saved_access(command.old_file);
    SavedAccess new_report;
    if (command.new_file) {
        new_report = read_saved_access(*command.new_file);
    } else {
        const LiveReview review = fetch_live_review(args, io, how.format == OutputFormat::Json);
        new_report = {review.header, access_rows(review.lists(), {})};
    }
    const AccessDiff diff = diff_access(old_report.rows, new_report.rows);
    const std::vector<std::size_t> shown = chosen_rows(diff.changes, how);
    const AccessCounts counts = count_changes(diff.changes, shown);
    // Counts and status follow the changes shown: if the selection leaves none of three changes,
    // the status is 0.
    const int status = shown.empty() ? 0 : kAccessChanged;
    const RecordLayout layout{shown, chosen_fields<AccessChange>(how)};
    switch (how.format) {
    case OutputFormat::Json:
        // The changes are passed whole because the layout holds indices into them.
        return CommandOutcome{report_diff_json(old_report.header, new_report.header, diff.changes, layout, counts),
                              status};
    case OutputFormat::Table:
        return CommandOutcome{diff_text(diff.changes, layout, how.headers, counts), status};
    default:
        return CommandOutcome{records_text(diff.changes, layout, how), status};
    }
}

}  // namespace admin_cli
