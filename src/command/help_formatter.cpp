/*
 * Builds the help page and the usage line of one command from the CLI11 app tree. make_help
 * gathers commands, arguments and options as two-column rows, and append_section aligns each group
 * on its own, below the usage line. The description is the one part taken from the command table:
 * the app's chain of names is joined into a path and matched against the entries, so names in the
 * tree must agree with the table's paths. Nothing is kept between calls.
 */
#include "command/help_formatter.hpp"

#include "command/command_table.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace admin_cli {
namespace {

// One row of a help section: the left column and its description.
using Row = std::pair<std::string, std::string>;

// An option that expects at most zero values is a switch and gets an empty string, which
// option_names takes as "print no placeholder".
std::string option_value(const CLI::Option& opt) {
    if (opt.get_expected_max() == 0) return {};
    return "<" + opt.get_type_name() + ">";
}

std::string option_names(const CLI::Option& opt) {
    std::string out;
    for (const auto& s : opt.get_snames()) out += "-" + s + ", ";
    // Four spaces take the room of "-o, ", so that long names start in the same column whether or
    // not a short one precedes them.
    if (opt.get_snames().empty()) out += "    ";
    for (const auto& l : opt.get_lnames()) out += "--" + l;
    const std::string value = option_value(opt);
    if (!value.empty()) out += " " + value;
    return out;
}

std::string option_description(const CLI::Option& opt) {
    std::string out = opt.get_description();
    if (!opt.get_default_str().empty()) {
        if (!out.empty()) out += " ";
        out += "[default: " + opt.get_default_str() + "]";
    }
    return out;
}

void append_section(std::string& out, const std::string& title, const std::vector<Row>& rows) {
    // Without this return a command lacking, say, subcommands would still show a bare "Commands:"
    // title.
    if (rows.empty()) return;
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    out += "\n" + title + ":\n";
    for (const auto& [left, right] : rows) {
        std::string line = "  " + left;
        // The subtraction cannot wrap below zero, since width is the longest left column of these
        // same rows. With left columns of 4 and 9 characters, the shorter gets 9 - 4 + 2 = 7
        // spaces and the longer 2. Rows without a description get no trailing blanks.
        if (!right.empty()) line += std::string(width - left.size() + 2, ' ') + right;
        out += line + "\n";
    }
}

std::vector<const CLI::App*> named_subcommands(const CLI::App& app) {
    std::vector<const CLI::App*> subs;
    // The overload with a filter lists the declared subcommands, while the one without would list
    // just those met in parsing. CLI11 keeps option groups as subcommands with an empty name,
    // which must not show up as commands.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (!sub->get_name().empty()) subs.push_back(sub);
    return subs;
}

// "admin-cli user create": the command's words as the user would type them.
std::string command_path(const CLI::App& app) {
    std::string path = app.get_name();
    // Climbs from the command to the root and puts each parent's name in front: "create", "user
    // create", "admin-cli user create".
    for (const CLI::App* parent = app.get_parent(); parent != nullptr; parent = parent->get_parent())
        path = parent->get_name() + " " + path;
    return path;
}

// The command's words after the program name: "user create"; empty for the root.
std::string table_path(const CLI::App& app) {
    std::string path;
    // Stops at the app that has no parent, so the program name stays out and the root yields "",
    // the path its table entry has.
    for (const CLI::App* at = &app; at->get_parent() != nullptr; at = at->get_parent())
        path = path.empty() ? at->get_name() : at->get_name() + " " + path;
    return path;
}

// The description the command table gives the command, or empty.
std::string_view description_of(const CLI::App& app) {
    const std::string path = table_path(app);
    // A command the table does not hold gets an empty description, and make_help then starts with
    // the usage line.
    for (const CommandEntry& entry : command_table())
        if (entry.path == path) return entry.description;
    return {};
}

}  // namespace

// Required options are spelled out with their value, because a command line without them fails;
// the others fold into one "[OPTIONS]".
std::string usage_line(const CLI::App& app) {
    std::string out = "Usage: " + command_path(app);
    const auto options = app.get_options([](const CLI::Option* opt) { return opt->nonpositional(); });
    bool optional_options = false;
    std::string required_options;
    for (const CLI::Option* opt : options) {
        if (opt->get_required()) {
            // front() needs a required option to have at least one long name.
            required_options += " --" + opt->get_lnames().front() + " " + option_value(*opt);
        } else if (opt != app.get_help_ptr()) {
            // The help option alone does not bring up "[OPTIONS]".
            optional_options = true;
        }
    }
    if (optional_options) out += " [OPTIONS]";
    out += required_options;
    for (const CLI::Option* opt : app.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        const std::string name = "<" + opt->get_type_name() + ">";
        if (opt->get_required()) {
            out += " " + name;
            if (opt->get_expected_max() > 1) out += "...";
        } else {
            out += " [" + name + "]";
            if (opt->get_expected_max() > 1) out += "...";
        }
    }
    if (!named_subcommands(app).empty()) out += " <COMMAND>";
    return out;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
    std::string out = usage_line(*app) + "\n";
    if (const std::string_view description = description_of(*app); !description.empty())
        out = std::string{description} + "\n\n" + out;

    std::vector<Row> commands;
    for (const CLI::App* sub : named_subcommands(*app)) commands.emplace_back(sub->get_name(), sub->get_description());
    append_section(out, "Commands", commands);

    std::vector<Row> arguments;
    for (const CLI::Option* opt : app->get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        std::string name = "<" + opt->get_type_name() + ">";
        // A repeated argument reads "<USER>..." when required and "[USER]..." when optional; the
        // usage line writes the latter as "[<USER>]...". A single one is "<USER>" either way.
        if (opt->get_expected_max() > 1)
            name = opt->get_required() ? name + "..." : "[" + opt->get_type_name() + "]...";
        arguments.emplace_back(name, opt->get_description());
    }
    append_section(out, "Arguments", arguments);

    std::vector<Row> options;
    const CLI::Option* help = app->get_help_ptr();
    for (const CLI::Option* opt : app->get_options([](const CLI::Option* o) { return o->nonpositional(); }))
        if (opt != help) options.emplace_back(option_names(*opt), option_description(*opt));
    // The help option was held back in the loop so that it comes last; the pointer is null when
    // the app has none.
    if (help != nullptr) options.emplace_back(option_names(*help), help->get_description());
    append_section(out, "Options", options);
    return out;
}

}  // namespace admin_cli
