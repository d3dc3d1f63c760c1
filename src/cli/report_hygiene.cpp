/*
 * Looks for hygiene findings in the live state and returns them as a page, json, table or plain
 * records, with an exit status for scripts. The selection yields indices into the findings, and
 * both the output and the status are drawn from these. A page file is written before the ordinary
 * output is made, which is skipped when the page goes to standard output.
 */
#include "cli/list_selection.hpp"
#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "config/duration_value.hpp"
#include "output/record_forms.hpp"
#include "output/report_html.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/hygiene.hpp"

#include <algorithm>

namespace admin_cli {

CommandOutcome run_report_hygiene(const Args& args, const ReportHygieneCommand& command, boost::asio::io_context& io) {
    // The span and the kinds are checked before anything is sent.
    const Duration inactive = parse_duration_text(command.inactive);
    std::vector<FindingKind> fail_on;
    for (const std::string& id : command.fail_on)
        if (const auto kind = finding_kind_of(id)) fail_on.push_back(*kind);
    const ListPresentation how = list_presentation(args, "report hygiene");
    const bool page = wants_page(how.format, command.html);

    const LiveReview review = fetch_live_review(args, io, page || how.format == OutputFormat::Json);
    // Inactivity is measured from review.now, the same clock reading the header's time comes from,
    // so the findings agree with the time printed.
    const std::vector<Finding> findings = hygiene_findings(review.lists(), {review.now, inactive});
    const std::vector<std::size_t> shown = chosen_rows(findings, how);
    // Judged on the findings shown, so that --where can set aside what a review has accepted.
    const bool present = std::ranges::any_of(shown, [&](std::size_t i) { return is_finding_of(findings[i], fail_on); });
    // A finding of a listed kind that the selection leaves out does not count. The status goes
    // with every form of output, the page included.
    const int status = present ? kFindingsPresent : 0;
    if (page) {
        // The access rows that `report access` passes here are left empty; the findings carry the
        // indices shown, not all of them.
        std::string text = review_page(review.header, access_matrix(review.lists()), {}, {&findings, shown});
        write_page_file(command.html, text);
        if (page_on_standard_output(how.format, command.html)) return CommandOutcome{std::move(text), status};
    }
    const RecordLayout layout{shown, chosen_fields<Finding>(how)};
    switch (how.format) {
    case OutputFormat::Json:
        return CommandOutcome{report_hygiene_json(review.header, inactive, findings, layout), status};
    case OutputFormat::Table:
        return CommandOutcome{findings_text(findings, layout, how.headers), status};
    default:
        return CommandOutcome{records_text(findings, layout, how), status};
    }
}

}  // namespace admin_cli
