#pragma once
// How one command's results across several contexts are written as one whole: tables under a
// heading per context, JSON as one object keyed by context, and the forms for machines with the
// context in every record: csv and tsv with a first `context` column and a last `error` column
// under one header row, jsonl with a first `context` member, name lines as CONTEXT<tab>NAME.
// A context that failed shows its error in its place (for name, whose lines are names only, on
// standard error); a closing count of successes and failures goes to standard error.

#include "cli/execute.hpp"
#include "cli/fleet_run.hpp"
#include "command/args.hpp"
#include "output/delimited_form.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace admin_cli {

struct FleetForm {
    OutputFormat format = OutputFormat::Table;
    // csv and tsv: the list's field names, for the one header row and a failed context's row.
    std::vector<std::string_view> fields;
    bool headers = true;
    CellSafety safety;
};

// The whole's form for the command line `args`.
FleetForm fleet_form(const Args& args);

// One context's own run of `run`: csv and tsv leave the header row to the whole.
Args fleet_member_args(Args run);

// Its status is 0 when every context succeeded, else that of the first, in order, that did not;
// its notes close with the count.
CommandOutcome combine_context_results(const std::vector<ContextResult>& results, const FleetForm& form);

// The count for standard error: "3 contexts: 2 succeeded, 1 failed (down)".
std::string fleet_closing_line(const std::vector<ContextResult>& results);

// The heading of a context's part of a table: "== staging ==\n".
std::string fleet_heading(const std::string& context);

// True when the context ran and ended with status 0.
bool context_succeeded(const ContextResult& result);

}  // namespace admin_cli
