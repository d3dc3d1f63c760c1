#include "cli/report_commands.hpp"
#include "cli/report_inputs.hpp"
#include "output/report_html.hpp"
#include "output/report_json.hpp"
#include "output/report_text.hpp"
#include "review/hygiene.hpp"

namespace admin_cli {

// The default span after which the page flags a regular user as stale, as `report hygiene` does.
inline constexpr Duration kDefaultInactive{90 * 86'400, 0};

CommandOutcome run_report_access(const Args& args, const ReportAccessCommand& command, boost::asio::io_context& io) {
    const LiveReview review = fetch_live_review(args, io);
    std::vector<AccessRow> rows =
        access_rows(review.lists(), {command.users, command.apps, command.groups, command.all_users});
    std::string out;
    if (command.html) {
        const auto findings = hygiene_findings(review.lists(), {review.now, kDefaultInactive});
        write_page(*command.html, review_page(review.header, access_matrix(review.lists()), &rows, findings), out);
        if (*command.html == "-") return CommandOutcome{std::move(out)};
    }
    if (command.by_app) {
        const std::vector<AppAccess> apps = group_by_app(rows);
        return CommandOutcome{args.json ? report_access_json(review.header, rows, &apps)
                                        : access_by_app_text(rows, apps)};
    }
    return CommandOutcome{args.json ? report_access_json(review.header, rows, nullptr) : access_table(rows)};
}

}  // namespace admin_cli
