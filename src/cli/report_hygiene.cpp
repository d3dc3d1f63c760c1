#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "config/duration_value.hpp"
#include "output/report_html.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/hygiene.hpp"

namespace admin_cli {

CommandOutcome run_report_hygiene(const Args& args, const ReportHygieneCommand& command, boost::asio::io_context& io) {
    // The span and the kinds are checked before anything is sent.
    const Duration inactive = parse_duration_text(command.inactive);
    std::vector<FindingKind> fail_on;
    for (const std::string& id : command.fail_on)
        if (const auto kind = finding_kind_of(id)) fail_on.push_back(*kind);

    const LiveReview review = fetch_live_review(args, io);
    const std::vector<Finding> findings = hygiene_findings(review.lists(), {review.now, inactive});
    const int status = has_finding_of(findings, fail_on) ? kFindingsPresent : 0;
    std::string out;
    if (command.html) {
        write_page(*command.html, review_page(review.header, access_matrix(review.lists()), nullptr, findings), out);
        if (*command.html == "-") return CommandOutcome{std::move(out), status};
    }
    out = args.json ? report_hygiene_json(review.header, inactive, findings) : findings_text(findings);
    return CommandOutcome{std::move(out), status};
}

}  // namespace admin_cli
