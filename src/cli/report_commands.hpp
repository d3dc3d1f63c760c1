#pragma once
// The access review reports: each fetches the three lists over one connection, works out the
// report in the review layer and prints it.

#include "cli/execute.hpp"
#include "command/args.hpp"

namespace boost::asio {
class io_context;
}

namespace admin_cli {

// Exit status of `report hygiene --fail-on` when a finding of those kinds is present.
inline constexpr int kFindingsPresent = 5;
// Exit status of `report diff` when access was gained or lost.
inline constexpr int kAccessChanged = 6;

CommandOutcome run_report_access(const Args& args, const ReportAccessCommand& command, boost::asio::io_context& io);
CommandOutcome run_report_hygiene(const Args& args, const ReportHygieneCommand& command, boost::asio::io_context& io);
CommandOutcome run_report_diff(const Args& args, const ReportDiffCommand& command, boost::asio::io_context& io);

}  // namespace admin_cli
