/*
 * Derives from the command table what the generators share: a view of each command with its
 * subcommand names, the spellings of an option, and the words known in advance for its value. The
 * views point into the table instead of copying its entries, so the table must outlive them. The
 * usage text is not assembled here but comes from running the command line parser on --help.
 */
#include "generated_text.hpp"

#include "command/command_line.hpp"
#include "core/output_format.hpp"
#include "output/present.hpp"

namespace admin_cli::docgen {

std::vector<CommandView> command_views() {
    std::vector<CommandView> views;
    for (const CommandEntry& entry : command_table()) {
        CommandView view{&entry, {}};
        for (const CommandEntry* child : children_of(entry)) view.subcommands.emplace_back(command_name(*child));
        if (view.is_group()) view.subcommands.emplace_back(kHelpCommandName);
        views.push_back(std::move(view));
    }
    return views;
}

std::vector<std::string> option_words(const OptionEntry& option) {
    std::vector<std::string> words;
    if (option.short_name != '\0') words.push_back(std::string{"-"} + option.short_name);
    words.push_back("--" + std::string{option.long_name});
    return words;
}

std::vector<std::string> value_words(const CommandEntry& command, const OptionEntry& option) {
    std::vector<std::string> words;
    // An option's own choices win over anything its kind would give.
    if (!option.choices.empty()) return {option.choices.begin(), option.choices.end()};
    if (option.kind == OperandKind::Format) {
        for (const std::string_view name : kOutputFormatNames) words.emplace_back(name);
        return words;
    }
    if (option.kind != OperandKind::Columns && option.kind != OperandKind::SortKey &&
        option.kind != OperandKind::Condition)
        return words;
    for (const FieldInfo& field : listed_fields(command.path)) words.emplace_back(field.name);
    // The '-' forms follow all the plain ones: fields a and b give a, b, -a, -b.
    if (option.kind == OperandKind::SortKey)
        for (const FieldInfo& field : listed_fields(command.path)) words.push_back("-" + std::string{field.name});
    return words;
}

bool takes_word_list(const OptionEntry& option) {
    return option.comma_list || option.kind == OperandKind::Columns;
}

// The root's help, exactly as `admin-cli --help` prints it.
std::string usage_block() {
    const auto parsed = parse_command_line({"admin-cli", "--help"});
    return std::get<ParseExit>(parsed).out;
}

}  // namespace admin_cli::docgen
