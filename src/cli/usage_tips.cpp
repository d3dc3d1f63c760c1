/*
 * Builds the hints that go with a usage error: a subcommand spelled almost like the mistyped word,
 * and the command line with its root options moved ahead of the command word. The reordered words
 * rest on the indices an ArgumentScan recorded, so the scan must come from the same argv. Quoting
 * then makes them fit to paste into a shell, and the finished tip is spliced into the error text
 * in place.
 */
#include "cli/usage_tips.hpp"

#include <algorithm>
#include <numeric>

namespace admin_cli {

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the classic table are enough.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replace = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, replace});
            // Two swapped neighbours count as one edit: "lsit" is 1 away from "list", not 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Rotates the rows, so the finished one is in `previous`, also after the last round; the
        // oldest is overwritten next.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::optional<std::string> similar_subcommand_tip(const CommandEntry& group, std::string_view word) {
    constexpr std::size_t kMostEdits = 2;
    std::vector<std::string_view> names;
    for (const CommandEntry* child : children_of(group)) names.push_back(command_name(*child));
    names.push_back(kHelpCommandName);
    std::optional<std::string_view> best;
    // Starting at 3 admits distances up to 2. The strict comparison below keeps the earliest name
    // on a tie, so `help`, added last, loses ties.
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
    if (scan.misplaced_root_words.empty() || scan.first_command_word == 0) return argv;
    const auto misplaced = [&](std::size_t i) {
        return std::find(scan.misplaced_root_words.begin(), scan.misplaced_root_words.end(), i) !=
               scan.misplaced_root_words.end();
    };
    // With "prog apply --json f", index 1 is the command word and 2 is misplaced, giving "prog
    // --json apply f".
    std::vector<std::string> words(argv.begin(), argv.begin() + static_cast<std::ptrdiff_t>(scan.first_command_word));
    for (std::size_t i : scan.misplaced_root_words) words.push_back(argv[i]);
    for (std::size_t i = scan.first_command_word; i < argv.size(); ++i)
        if (!misplaced(i)) words.push_back(argv[i]);
    return words;
}

std::string shell_command_line(const std::vector<std::string>& words) {
    constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word needs quotes, or the shell would drop it.
        if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) {
            line += word;
            continue;
        }
        line += '\'';
        for (char c : word) {
            // A single quote cannot stand inside single quotes: it's becomes 'it'\''s'.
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
    // A second tip lands above an earlier one.
    usage_error.insert(first_line_end + 2, "  tip: " + std::string{tip} + "\n\n");
}

}  // namespace admin_cli
