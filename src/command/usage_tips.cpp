/*
 * Works out corrections for a mistyped or misordered command line and puts them into the error
 * text. One function picks the nearest subcommand by edit distance; another reorders the words by
 * the positions an ArgumentScan recorded, and its result can be turned into a pasteable line by
 * shell_command_line. The scan must come from the same argv, as its indices are used unchecked.
 */
#include "command/usage_tips.hpp"

#include "core/edit_distance.hpp"
#include "core/terminal_text.hpp"

#include <algorithm>
#include <numeric>

namespace admin_cli {

std::optional<std::string> similar_subcommand_tip(const CommandEntry& group, std::string_view word) {
    constexpr std::size_t kMostEdits = 2;
    std::vector<std::string_view> names;
    for (const CommandEntry* child : children_of(group)) names.push_back(command_name(*child));
    names.push_back(kHelpCommandName);
    std::optional<std::string_view> best;
    // Starting one above the limit lets a single "<" both refuse distances over 2 and keep the
    // earlier name on a tie.
    std::size_t best_distance = kMostEdits + 1;
    for (std::string_view name : names) {
        const std::size_t distance = edit_distance(word, name);
        if (distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    if (!best) return std::nullopt;
    return "a similar subcommand exists: '" + std::string{*best} + "'";
}

std::vector<std::string> root_options_first(const std::vector<std::string>& argv, const ArgumentScan& scan) {
    // A first_command_word of 0 counts as no command word, so there is nothing to move options in
    // front of.
    if (scan.misplaced_root_words.empty() || scan.first_command_word == 0) return argv;
    // One mark per word, so that the cost stays linear however many root options follow.
    std::vector<bool> misplaced(argv.size(), false);
    for (std::size_t i : scan.misplaced_root_words) misplaced[i] = true;
    std::vector<std::string> words;
    words.reserve(argv.size());
    words.assign(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(scan.first_command_word));
    for (std::size_t i : scan.misplaced_root_words) words.push_back(argv[i]);
    // With words admin-cli, user, list, --url, X, a first command word of 1 and misplaced 3 and 4,
    // the result is admin-cli, --url, X, user, list.
    for (std::size_t i = scan.first_command_word; i < argv.size(); ++i)
        if (!misplaced[i]) words.push_back(argv[i]);
    return words;
}

std::string shell_command_line(const std::vector<std::string>& words) {
    constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word must be quoted as '' or the shell would drop it. Inside single quotes only
        // the quote itself is special, so it's becomes 'it'\''s'.
        if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) {
            line += word;
            continue;
        }
        line += '\'';
        for (char c : word) {
            if (c == '\'')
                line += "'\\''";
            else
                line += c;
        }
        line += '\'';
    }
    return line;
}

void add_usage_tip(std::string& usage_error, std::string_view tip) {
    // Help shown for a missing subcommand is no error line and takes no tip.
    const auto first_line_end = usage_error.find("\n\n");
    if (!usage_error.starts_with("error: ") || first_line_end == std::string::npos) return;
    // Inserting after the blank line keeps the error first and leaves the usage text that followed
    // it below the tip.
    usage_error.insert(first_line_end + 2, "  tip: " + terminal_safe_text(tip) + "\n\n");
}

}  // namespace admin_cli
