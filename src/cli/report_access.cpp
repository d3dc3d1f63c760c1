/*
 * Builds the access report from one fetch of the live state and returns the text to print. The
 * rows stay where access_rows put them; chosen_rows yields indices into them, and the grouping,
 * the page and the record layout all go through those indices. A page file is written on the way,
 * and the ordinary output still follows unless the page itself is what goes to standard output.
 */
#include "cli/list_selection.hpp"
#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "output/record_forms.hpp"
#include "output/report_html.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/hygiene.hpp"

namespace admin_cli {

// The default span after which the page flags a regular user as stale, as `report hygiene` does.
inline constexpr Duration kDefaultInactive{90 * 86'400, 0};

CommandOutcome run_report_access(const Args& args, const ReportAccessCommand& command, boost::asio::io_context& io) {
    const ListPresentation how = list_presentation(args, "report access");
    const bool page = wants_page(how.format, command.html);
    const LiveReview review = fetch_live_review(args, io, page || how.format == OutputFormat::Json);
    std::vector<AccessRow> rows =
        access_rows(review.lists(), {command.users, command.apps, command.groups, command.all_users});
    std::vector<std::size_t> order = chosen_rows(rows, how);
    std::vector<AppAccess> apps;
    if (command.by_app) apps = group_by_app(rows, order);
    if (page) {
        // Findings come from the full lists, so the command's user, app and group options narrow
        // the page's rows but not its findings.
        const std::vector<Finding> findings = hygiene_findings(review.lists(), {review.now, kDefaultInactive});
        const std::vector<std::size_t> every = all_indices(findings.size());
        std::string text =
            review_page(review.header, access_matrix(review.lists()), {&rows, order}, {&findings, every});
        write_page_file(command.html, text);
        // With -o html and --html FILE together the page goes to both places.
        if (page_on_standard_output(how.format, command.html)) return CommandOutcome{std::move(text)};
    }
    const RecordLayout layout{order, chosen_fields<AccessRow>(how)};
    if (how.format == OutputFormat::Json)
        return CommandOutcome{report_access_json(review.header, rows, layout, command.by_app ? &apps : nullptr)};
    if (how.format == OutputFormat::Table && command.by_app)
        return CommandOutcome{access_by_app_text(rows, order, apps, layout.fields, how.headers)};
    // Grouping by app shapes only the json and table forms; the remaining formats print the flat
    // rows even when it is asked for.
    return CommandOutcome{records_text(rows, layout, how)};
}

}  // namespace admin_cli
