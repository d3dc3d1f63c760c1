#include "command/argument_scan.hpp"

#include <algorithm>
#include <map>

namespace admin_cli {
namespace {

const OptionEntry* find_long(const CommandEntry* command, std::string_view name) {
    if (command == nullptr) return nullptr;
    for (const OptionEntry& option : command->options)
        if (option.long_name == name) return &option;
    return nullptr;
}

const OptionEntry* find_short(const CommandEntry* command, char letter) {
    if (command == nullptr) return nullptr;
    for (const OptionEntry& option : command->options)
        if (option.short_name == letter) return &option;
    return nullptr;
}

// Called for every word: the name is compared first, so the parent is looked up only for the
// entry that could match.
const CommandEntry* find_child(const CommandEntry& command, std::string_view name) {
    for (const CommandEntry& candidate : command_table())
        if (command_name(candidate) == name && parent_of(candidate) == &command) return &candidate;
    return nullptr;
}

// Walks the words as the parser does: options of the current command, their values, and the
// words that enter a subcommand. The parser's own `help` command takes only positionals.
class Scanner {
  public:
    explicit Scanner(const std::vector<std::string>& argv) : argv_(argv) {
        scan_.words.reserve(argv.size() + 1);
        if (!argv.empty()) scan_.words.push_back(argv.front());
    }

    ArgumentScan run() && {
        const CommandEntry* command = &command_table().front();
        bool groups_left = true;  // false once inside `help`, whose words are all positional
        for (std::size_t i = 1; i < argv_.size(); ++i) {
            const std::string& word = argv_[i];
            if (word == "--") {
                copy_rest(i);
                break;
            }
            if (word.starts_with("--") && word.size() > 2) {
                i = long_option(command, i);
            } else if (word.size() > 1 && word.front() == '-') {
                i = short_options(command, i);
            } else {
                scan_.words.push_back(word);
                if (groups_left && command != nullptr) {
                    if (const CommandEntry* child = find_child(*command, word)) {
                        if (command == root()) scan_.first_command_word = i;
                        command = child;
                    } else if (word == kHelpCommandName && command->build == nullptr) {
                        command = nullptr;
                        groups_left = false;
                    }
                }
            }
        }
        scan_.entered = command;
        return std::move(scan_);
    }

  private:
    static const CommandEntry* root() { return &command_table().front(); }

    // A root option given inside a command that does not know it: notes its words, the value
    // too when it is the next word. Returns whether the word was one.
    bool note_misplaced_root_option(const CommandEntry* command, std::size_t i) {
        if (command == nullptr || command == root()) return false;
        const std::string& word = argv_[i];
        bool value_follows = false;
        if (word.starts_with("--")) {
            const auto equals = word.find('=');
            const OptionEntry* option = find_long(root(), std::string_view{word}.substr(2, equals - 2));
            if (option == nullptr) return false;
            value_follows = option->arity != Arity::Switch && equals == std::string::npos;
        } else {
            for (std::size_t j = 1; j < word.size() && !value_follows; ++j) {
                const OptionEntry* option = find_short(root(), word[j]);
                if (option == nullptr) return false;
                value_follows = option->arity != Arity::Switch && j + 1 == word.size();
                if (option->arity != Arity::Switch) break;
            }
        }
        scan_.misplaced_root_words.push_back(i);
        if (value_follows && i + 1 < argv_.size()) scan_.misplaced_root_words.push_back(i + 1);
        return true;
    }

    void copy_rest(std::size_t from) { scan_.words.insert(scan_.words.end(), argv_.begin() + from, argv_.end()); }

    void count(const CommandEntry* command, const OptionEntry& option) {
        if (option.arity != Arity::One) return;
        if (++seen_[&option] == 2 && scan_.repeated_option_owner == nullptr) scan_.repeated_option_owner = command;
    }

    // Returns the index of the last word this option used.
    std::size_t long_option(const CommandEntry* command, std::size_t i) {
        const std::string& word = argv_[i];
        const auto equals = word.find('=');
        const std::string_view name =
            std::string_view{word}.substr(2, equals == std::string::npos ? word.npos : equals - 2);
        const OptionEntry* option = find_long(command, name);
        scan_.words.push_back(word);
        if (option == nullptr) {
            note_misplaced_root_option(command, i);
            return i;
        }
        count(command, *option);
        if (option->arity == Arity::Switch) {
            if (equals != std::string::npos && !scan_.switch_value)
                scan_.switch_value = "unexpected value '" + word.substr(equals + 1) + "' for '--" +
                                     std::string{option->long_name} + "' found";
            return i;
        }
        if (equals == std::string::npos) return take_value(command, *option, i);
        note_value(command, *option, word.substr(equals + 1));
        if (equals + 1 == word.size()) {
            scan_.words.back().pop_back();
            scan_.words.emplace_back();
        }
        return i;
    }

    // "-sj", "-cFILE", "-sc FILE": switches, then at most one option whose value follows.
    std::size_t short_options(const CommandEntry* command, std::size_t i) {
        const std::string& word = argv_[i];
        scan_.words.push_back(word);
        for (std::size_t j = 1; j < word.size(); ++j) {
            const OptionEntry* option = find_short(command, word[j]);
            if (option == nullptr) {
                if (j == 1) note_misplaced_root_option(command, i);
                // The parser goes on with '-' and the rest of the word after the switches.
                if (j > 1) scan_.cluster_rests.emplace_back("-" + word.substr(j), word);
                return i;
            }
            count(command, *option);
            if (option->arity == Arity::Switch) continue;
            if (j + 1 == word.size()) return take_value(command, *option, i);
            note_value(command, *option, word.substr(j + 1));
            return i;
        }
        return i;
    }

    // The next word is the option's value, whatever it looks like.
    std::size_t take_value(const CommandEntry* command, const OptionEntry& option, std::size_t i) {
        if (i + 1 < argv_.size()) {
            scan_.words.push_back(argv_[++i]);
            note_value(command, option, argv_[i]);
        }
        return i;
    }

    void note_value(const CommandEntry* command, const OptionEntry& option, std::string value) {
        if (command == root()) scan_.root_values.emplace_back(option.long_name, std::move(value));
    }

    const std::vector<std::string>& argv_;
    ArgumentScan scan_;
    std::map<const OptionEntry*, int> seen_;
};

}  // namespace

ArgumentScan scan_arguments(const std::vector<std::string>& argv) {
    return Scanner{argv}.run();
}

std::string root_option_value(const ArgumentScan& scan, std::string_view long_name) {
    for (auto given = scan.root_values.rbegin(); given != scan.root_values.rend(); ++given)
        if (given->first == long_name) return given->second;
    const OptionEntry* option = find_long(&command_table().front(), long_name);
    return option == nullptr ? std::string{} : std::string{option->default_value};
}

}  // namespace admin_cli
