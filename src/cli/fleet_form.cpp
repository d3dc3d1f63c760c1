/*
 * Merges the results of several contexts into one output, one status and a closing summary.
 * combine_context_results picks a writer by format, and each writer ties the context's name to its
 * part of the text: as a key, a heading, a first column or a first member. The writers work on
 * text already rendered per context, so they split it into records or lines rather than format it
 * again. For csv and tsv this relies on fleet_member_args having turned off each context's header
 * row, while fleet_form reads the header choice from the operator's own arguments.
 */
#include "cli/fleet_form.hpp"

#include "cli/list_selection.hpp"
#include "cli/state_commands.hpp"
#include "core/terminal_text.hpp"
#include "output/json_terminal_safe.hpp"
#include "output/json_writer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <variant>

namespace admin_cli {
namespace {

bool delimited(OutputFormat format) {
    return format == OutputFormat::Csv || format == OutputFormat::Tsv;
}

// A context's pretty JSON nested one level down; a text that is no JSON (a state file) becomes a
// JSON text, and nothing (a silent confirmation) becomes null.
std::string nested_json(const ContextResult& result) {
    if (result.error) {
        nlohmann::ordered_json error;
        error["error"] = *result.error;
        error["status"] = result.outcome.status;
        return error.dump(2);
    }
    // Trailing line ends would leave a gap before the comma that follows this value. The string
    // fallback below uses the untrimmed text, so a state file keeps its last line end.
    std::string text = result.outcome.text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.empty()) return "null";
    if (!nlohmann::json::accept(text)) return nlohmann::json(result.outcome.text).dump();
    return text;
}

// Safe for JSON because a line break inside a JSON string is written as an escape: the real line
// feeds are layout only, and two spaces after each shift the nested value without altering it.
std::string indented(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '\n') out += "  ";
    }
    return out;
}

std::string json_whole(const std::vector<ContextResult>& results) {
    std::string out = "{";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out += i == 0 ? "\n  " : ",\n  ";
        out += terminal_safe_json(nlohmann::json(results[i].context).dump()) + ": " + indented(nested_json(results[i]));
    }
    // Without results the output is "{}" on one line; otherwise the closing brace gets a line of
    // its own.
    return out + (results.empty() ? "}\n" : "\n}\n");
}

std::string table_whole(const std::vector<ContextResult>& results) {
    std::string out;
    for (const ContextResult& result : results) {
        if (!out.empty()) out += '\n';
        out += fleet_heading(result.context);
        out += result.error ? "Error: " + *result.error + "\n" : result.outcome.text;
    }
    return out;
}

// The records of a context's csv or tsv text, without their line ends. A csv record ends at a
// line end outside quotes (a quoted cell may hold line breaks); a tsv record at every line feed.
std::vector<std::string_view> delimited_records(std::string_view text, OutputFormat format) {
    // The records are views into `text`, which must outlive them.
    std::vector<std::string_view> records;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A doubled quote inside a quoted cell flips the flag twice and so leaves it as it was.
        // The text a,"x, line feed, y" therefore stays one record.
        if (format == OutputFormat::Csv && text[i] == '"') quoted = !quoted;
        if (text[i] != '\n' || quoted) continue;
        std::size_t end = i;
        if (format == OutputFormat::Csv && end > start && text[end - 1] == '\r') --end;
        records.push_back(text.substr(start, end - start));
        start = i + 1;
    }
    // A last record without a line end still counts.
    if (start < text.size()) records.push_back(text.substr(start));
    return records;
}

// Every row has the context, the listed fields and an error cell. With the fields name and id, the
// header is context,name,id,error; a record a,1 of "eu" becomes eu,a,1, with an empty last cell,
// and a failure of "eu" becomes eu,,,message.
std::string delimited_whole(const std::vector<ContextResult>& results, const FleetForm& form) {
    const bool csv = form.format == OutputFormat::Csv;
    const char separator = csv ? ',' : '\t';
    const std::string_view line_end = csv ? "\r\n" : "\n";
    const auto append_cell = [&](std::string& out, std::string_view cell) {
        if (csv) {
            append_csv_cell(out, cell, form.safety);
        } else {
            append_tsv_cell(out, cell, form.safety);
        }
    };
    std::string out;
    if (form.headers) {
        out += "context";
        for (const std::string_view field : form.fields) (out += separator) += field;
        (out += separator) += "error";
        out += line_end;
    }
    for (const ContextResult& result : results) {
        std::string label;
        append_cell(label, result.context);
        if (result.error) {
            out += label;
            // One separator per field, and one more below, put the message in the error column.
            // `form.fields` must therefore match the columns the contexts wrote.
            out.append(form.fields.size(), separator);
            out += separator;
            append_cell(out, *result.error);
            out += line_end;
            continue;
        }
        // The records were escaped when their context wrote them, so they are copied as they are;
        // escaping them again would double their quotes.
        for (const std::string_view record : delimited_records(result.outcome.text, form.format)) {
            ((out += label) += separator) += record;
            (out += separator) += line_end;
        }
    }
    return out;
}

// `"context":"NAME",` as a compact JSON member, its text escaped as the list's own texts are.
std::string context_member(const std::string& context) {
    JsonWriter writer{context.size() + 16, true};
    writer.open('{');
    writer.member(0, "context");
    writer.text(context);
    writer.close('}');
    std::string object = std::move(writer).finish();
    // "{" ... "}\n": the member alone.
    return object.substr(1, object.size() - 3);
}

std::string jsonl_whole(const std::vector<ContextResult>& results) {
    std::string out;
    for (const ContextResult& result : results) {
        const std::string member = context_member(result.context);
        if (result.error) {
            nlohmann::ordered_json error;
            error["error"] = *result.error;
            error["status"] = result.outcome.status;
            const std::string rest = error.dump();
            // The opening brace of the error object is cut off, so that its members follow the
            // context inside one object.
            out += "{" + member + "," + rest.substr(1) + "\n";
            continue;
        }
        const std::string_view text = result.outcome.text;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            // Lines that cannot be a JSON object are left out, blank ones included, as there is no
            // place in them for the context member.
            if (line.size() < 2 || line.front() != '{') continue;
            out += '{';
            out += member;
            // An empty object gets no comma: {} becomes {"context":"eu"}, while {"id":1} becomes
            // {"context":"eu","id":1}.
            if (line[1] != '}') out += ',';
            out += line.substr(1);
            out += '\n';
        }
    }
    return out;
}

// Name lines stay names: a failed context's error goes to standard error instead.
std::string name_whole(const std::vector<ContextResult>& results, const FleetForm& form, std::string& notes) {
    std::string out;
    for (const ContextResult& result : results) {
        if (result.error) {
            notes += terminal_safe_text(result.context) + ": Error: " + *result.error + "\n";
            continue;
        }
        std::string label;
        append_name_line(label, result.context, form.safety.terminal);
        // Removes the line end that append_name_line adds, since the label is followed by a tab
        // and the name on the same line.
        label.pop_back();
        const std::string_view text = result.outcome.text;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            ((out += label) += '\t') += text.substr(start, end - start);
            out += '\n';
            start = end + 1;
        }
    }
    return out;
}

// Only an error, status 1 and kStoppedPartway count as failures; fleet_closing_line lists other
// non-zero statuses separately.
bool failed(const ContextResult& result) {
    return result.attempted && (result.error || result.outcome.status == 1 || result.outcome.status == kStoppedPartway);
}

// A piece of the closing line, with its leading comma: 2 and "failed" give ", 2 failed (eu, us)".
// Without names the brackets are dropped, as in ", 0 failed".
std::string counted(std::size_t count, std::string_view what, const std::string& names) {
    std::string text = ", " + std::to_string(count) + " " + std::string{what};
    return names.empty() ? text : text + " (" + names + ")";
}

void add_name(std::string& names, const std::string& context) {
    names += (names.empty() ? "" : ", ") + terminal_safe_text(context);
}

}  // namespace

std::string fleet_heading(const std::string& context) {
    return "== " + terminal_safe_text(context) + " ==\n";
}

// Stricter than "not failed": a context that ended with a status such as 2 has neither succeeded
// nor failed. run_fleet_apply changes nothing unless this holds for every planning result.
bool context_succeeded(const ContextResult& result) {
    return result.attempted && !result.error && result.outcome.status == 0;
}

std::string fleet_closing_line(const std::vector<ContextResult>& results) {
    std::size_t good = 0;
    std::size_t bad = 0;
    std::size_t skipped = 0;
    std::string failed_names;
    std::string skipped_names;
    // Statuses that answer a question rather than report a failure (a plan with changes, a
    // finding, a changed access), each with its contexts.
    struct Answered {
        int status;
        std::size_t count;
        std::string names;
    };
    std::vector<Answered> answered;
    for (const ContextResult& result : results) {
        if (context_succeeded(result)) {
            ++good;
        } else if (!result.attempted) {
            // Tested before the status, because a skipped context may still carry the outcome of
            // its planning.
            ++skipped;
            add_name(skipped_names, result.context);
        } else if (failed(result)) {
            ++bad;
            add_name(failed_names, result.context);
        } else {
            auto it = std::ranges::find(answered, result.outcome.status, &Answered::status);
            // Insertion may move the vector's elements, so the iterator is taken from its return
            // value. Statuses are listed in the order they first occur.
            if (it == answered.end()) it = answered.insert(answered.end(), {result.outcome.status, 0, {}});
            ++it->count;
            add_name(it->names, result.context);
        }
    }
    // The failed count is printed even when zero: two good contexts give "2 contexts: 2 succeeded,
    // 0 failed". Other groups appear only when they have members.
    std::string line = std::to_string(results.size()) + (results.size() == 1 ? " context: " : " contexts: ") +
                       std::to_string(good) + " succeeded" + counted(bad, "failed", failed_names);
    for (const Answered& each : answered)
        line += counted(each.count, "ended with status " + std::to_string(each.status), each.names);
    if (skipped > 0) line += counted(skipped, "not attempted", skipped_names);
    return line + "\n";
}

// Must be given the operator's arguments, not those returned by fleet_member_args, which for csv
// and tsv would always report headers as off.
FleetForm fleet_form(const Args& args) {
    FleetForm form;
    form.format = output_format(args);
    // record_list_options hands out a pointer for writing into its argument, so a const `args`
    // needs a copy, and that copy must live as long as `options` is used.
    Args copy = args;
    if (const ListOptions* options = record_list_options(copy)) {
        form.headers = !options->no_headers;
        form.safety = cell_safety(*options);
        form.fields = written_field_names(args);
    } else {
        form.safety = cell_safety({});
    }
    return form;
}

// Without this, each context's header row would reach delimited_whole as a record and be repeated
// with a context name in front. Other formats pass through unchanged.
Args fleet_member_args(Args run) {
    if (delimited(output_format(run)))
        if (ListOptions* options = record_list_options(run)) options->no_headers = true;
    return run;
}

CommandOutcome combine_context_results(const std::vector<ContextResult>& results, const FleetForm& form) {
    CommandOutcome whole;
    switch (form.format) {
    case OutputFormat::Json:
        whole.text = json_whole(results);
        break;
    case OutputFormat::Csv:
    case OutputFormat::Tsv:
        whole.text = delimited_whole(results, form);
        break;
    case OutputFormat::Jsonl:
        whole.text = jsonl_whole(results);
        break;
    case OutputFormat::Name:
        whole.text = name_whole(results, form, whole.notes);
        break;
    case OutputFormat::Table:
    case OutputFormat::Html:  // refused before any context runs; one page is one gateway's
        whole.text = table_whole(results);
        break;
    }
    // Appended, because name_whole may already have put the errors of failed contexts into the
    // notes.
    whole.notes += fleet_closing_line(results);
    for (const ContextResult& result : results) {
        if (!context_succeeded(result) && result.attempted) {
            // The first attempted context that did not succeed decides, not the highest status: 0,
            // 2, 1 gives 2. Skipped contexts have no say.
            whole.status = result.outcome.status;
            break;
        }
    }
    return whole;
}

}  // namespace admin_cli
