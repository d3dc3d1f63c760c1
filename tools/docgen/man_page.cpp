/*
 * Builds the man page in roff by going through a fixed table of sections in page order. Each
 * section is either read from a hand-written file or made by a function that lists commands or
 * options from the command table. Table text goes through literal() where it is something to type
 * or fill in, and through prose() where it is a sentence; hand-written files are inserted
 * unchanged. An unreadable file throws, so no partial page is returned.
 */
#include "generated_text.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace admin_cli::docgen {
namespace {

// Literal text for roff: backslashes kept, '-' as the minus sign a user types.
std::string literal(std::string_view text) {
    std::string out;
    for (char c : text) {
        // roff reads a backslash as the start of an escape; \e prints one.
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Prose for roff: a line must not start with a control character.
std::string prose(std::string_view text) {
    std::string out{text};
    // \& prints nothing but keeps roff from taking the line as a request. Only the first character
    // is checked, so the text must be a single line.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string option_synopsis(const OptionEntry& option) {
    std::string out;
    for (const std::string& word : option_words(option)) {
        if (!out.empty()) out += ", ";
        out += "\\fB" + literal(word) + "\\fR";
    }
    if (!option.value_name.empty()) out += " \\fI" + literal(option.value_name) + "\\fR";
    return out;
}

std::string option_item(const OptionEntry& option) {
    std::string out = ".TP\n" + option_synopsis(option) + "\n" + prose(option.summary);
    if (!option.default_value.empty()) out += " (default: \\fI" + literal(option.default_value) + "\\fR)";
    // The full stop is added here and not expected in the summary, since it has to come after the
    // default value when there is one.
    out += ".";
    if (option.arity == Arity::Repeated) out += " May be given more than once.";
    if (option.required) out += " Required.";
    const std::vector<std::string_view> excluded = excluded_by(option);
    // Excluded options a and b give "Cannot be combined with --a or --b.", with the full stop
    // after the last one only.
    for (std::size_t i = 0; i < excluded.size(); ++i)
        out += std::string{i == 0 ? " Cannot be combined with" : " or"} + " \\fB\\-\\-" + literal(excluded[i]) +
               "\\fR" + (i + 1 == excluded.size() ? "." : "");
    return out + "\n";
}

std::string command_synopsis(const CommandEntry& command) {
    std::string out = "\\fB" + literal(command.path) + "\\fR";
    for (const OptionEntry& option : command.options) {
        // option_words puts the long name last and adds it unconditionally, so back() is valid for
        // an option without a short name.
        std::string word = "\\fB" + literal(option_words(option).back()) + "\\fR";
        if (!option.value_name.empty()) word += " \\fI" + literal(option.value_name) + "\\fR";
        out += option.required ? " " + word : " [" + word + "]";
        if (option.arity == Arity::Repeated) out += "...";
    }
    for (const PositionalEntry& positional : command.positionals) {
        const std::string word = "\\fI" + literal(positional.value_name) + "\\fR";
        // An argument with a non-empty unless is bracketed like an optional one, since an option
        // can stand in for it.
        out += positional.unless.empty() && !positional.optional ? " " + word : " [" + word + "]";
        if (positional.repeated) out += "...";
    }
    return out;
}

// Paths, URLs and quoted messages must stay whole: no hyphenation, no stretched spaces.
constexpr const char* kHeader = R"(.TH ADMIN\-CLI 1 "" "admin\-cli )" ADMIN_CLI_VERSION R"(" "User Commands"
.nh
.ad l
)";

std::string commands_section() {
    std::string out;
    for (const CommandView& view : command_views()) {
        const CommandEntry& command = *view.entry;
        // The root and the groups get no entry here; the root's options are listed by
        // options_section instead.
        if (command.path.empty() || view.is_group()) continue;
        out += ".TP\n" + command_synopsis(command) + "\n" + prose(command.summary) + ".\n";
        if (!command.description.empty()) out += prose(command.description) + ".\n";
        if (!command.options.empty()) {
            out += ".RS\n";
            for (const OptionEntry& option : command.options) out += option_item(option);
            out += ".RE\n";
        }
    }
    return out + ".TP\n\\fBhelp\\fR [\\fICOMMAND\\fR...]\nPrint the help of the program or of the given command.\n";
}

std::string options_section() {
    std::string out;
    // Relies on the root command being the first entry of the table.
    for (const OptionEntry& option : command_table().front().options) out += option_item(option);
    return out + ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nPrint help.\n";
}

std::string read_section(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the man page section " + file.string());
    return {std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
}

// The page's sections in order: the command list and the options are made from the command
// table, the prose is written by hand beside this file (man_sections/).
struct Section {
    const char* title;
    // When this is null, generate must be set, as man_page then calls it without a check.
    const char* file;  // null: generated
    std::string (*generate)();
};
constexpr Section kSections[] = {
    {"NAME", "name.man", nullptr},
    {"SYNOPSIS", "synopsis.man", nullptr},
    {"DESCRIPTION", "description.man", nullptr},
    {"COMMANDS", nullptr, commands_section},
    {"OPTIONS", nullptr, options_section},
    {"CONFIGURATION", "configuration.man", nullptr},
    {"ENVIRONMENT", "environment.man", nullptr},
    {"FILES", "files.man", nullptr},
    {"EXIT STATUS", "exit-status.man", nullptr},
    {"DIAGNOSTICS", "diagnostics.man", nullptr},
    {"EXAMPLES", "examples.man", nullptr},
    {"SEE ALSO", "see-also.man", nullptr},
};

}  // namespace

std::string man_page(const std::filesystem::path& sections) {
    std::string out = kHeader;
    for (const Section& section : kSections) {
        out += std::string{".SH "} + section.title + "\n";
        // Nothing is added after a section, so a hand-written file must end with a newline;
        // otherwise the next .SH would not start a line and would be printed as text.
        out += section.file != nullptr ? read_section(sections / section.file) : section.generate();
    }
    return out;
}

}  // namespace admin_cli::docgen
