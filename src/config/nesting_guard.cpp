#include "config/nesting_guard.hpp"

#include <optional>
#include <vector>

namespace admin_cli {
namespace {

// A small TOML lexer that knows only what decides how deep the reader's tree grows: strings
// (four kinds, two of them spanning lines) and comments, whose brackets and '.' build nothing;
// table headers; where keys and values stand; and the arrays and inline tables that are open,
// across lines included. Depths count from the root table (0): a key's value lies one level
// below its table per key part, an array's elements one below the array. An element or inline
// table member exists only once something other than the closing bracket follows, so an empty
// array or inline table adds no level, as a TOML reader's tree has none for it.
class NestingDepthTracker {
  public:
    explicit NestingDepthTracker(std::string_view text) : text_(text) {}

    bool exceeds_bound() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (awaited_ && !is_blank_or_close(c)) {
                depth_ = *awaited_;
                awaited_.reset();
            }
            if (depth_ > kMaxNestingDepth) return true;
            if (c == '\n') {
                end_line();
            } else if (c == '#') {
                skip_comment();
                continue;
            } else if (c == '"' || c == '\'') {
                if (context_ == Context::line_start) start_key(table_depth_);
                skip_string(c);
                continue;
            } else if (c == '.') {
                if (context_ == Context::key || context_ == Context::header) ++depth_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                structural(c);
            }
            ++pos_;
        }
        return depth_ > kMaxNestingDepth;
    }

  private:
    enum class Context { line_start, key, header, value };

    struct Open {
        char bracket;       // '[' or '{'
        std::size_t depth;  // of the array or inline table itself
    };

    static bool is_blank_or_close(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ']' || c == '}';
    }

    void end_line() {
        // Only an open array (or an inline table around it) goes on over the line's end.
        if (open_.empty()) context_ = Context::line_start;
    }

    // A key's first part lies one level below the table that holds it; every '.' adds one.
    void start_key(std::size_t table_depth) {
        context_ = Context::key;
        depth_ = table_depth + 1;
    }

    // An array's elements lie one level below it; an inline table's keys too.
    void await_element() {
        context_ = Context::value;
        awaited_ = open_.back().depth + 1;
    }

    void await_member() {
        context_ = Context::key;
        awaited_ = open_.back().depth + 1;
    }

    void structural(char c) {
        switch (context_) {
        case Context::line_start:
            if (c == '[') {
                // "[[name]]" adds the array that holds the tables to the name's levels.
                const bool array_of_tables = pos_ + 1 < text_.size() && text_[pos_ + 1] == '[';
                if (array_of_tables) ++pos_;
                context_ = Context::header;
                depth_ = array_of_tables ? 2 : 1;
                table_depth_ = depth_;
                return;
            }
            start_key(table_depth_);
            return;
        case Context::header:
            if (c == ']') {
                table_depth_ = depth_;
                context_ = Context::value;  // nothing but a comment may follow
            }
            return;
        case Context::key:
            if (c == '=')
                context_ = Context::value;  // the value takes the key's depth
            else if (c == '}' && !open_.empty())
                close();  // the empty inline table
            return;
        case Context::value:
            value_structural(c);
            return;
        }
    }

    void value_structural(char c) {
        if (c == '[' || c == '{') {
            open_.push_back({c, depth_});
            if (c == '{')
                await_member();
            else
                await_element();
            return;
        }
        if (open_.empty()) return;
        if (c == ']' || c == '}') {
            close();
        } else if (c == ',') {
            if (open_.back().bracket == '{')
                await_member();
            else
                await_element();
        }
    }

    void close() {
        depth_ = open_.back().depth;
        awaited_.reset();
        open_.pop_back();
        context_ = Context::value;
    }

    bool is_triple(char quote) const {
        return text_.size() - pos_ >= 3 && text_[pos_] == quote && text_[pos_ + 1] == quote && text_[pos_ + 2] == quote;
    }

    void skip_comment() {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    }

    // From the opening quote to just past the closing one. Literal strings (') have no escapes;
    // three quotes open a string that may span lines, but only where a value stands (in a key,
    // '"""' is an empty part followed by a quote).
    void skip_string(char quote) {
        const bool multi_line = is_triple(quote) && context_ == Context::value;
        pos_ += multi_line ? 3 : 1;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && quote == '"') {
                pos_ += 2;
                continue;
            }
            if (c == '\n' && !multi_line) return;  // unterminated: the reader reports it
            if (c == quote) {
                if (!multi_line) {
                    ++pos_;
                    return;
                }
                if (is_triple(quote)) {
                    // Up to two more quotes may end the string's content ("""a"""").
                    pos_ += 3;
                    while (pos_ < text_.size() && text_[pos_] == quote) ++pos_;
                    return;
                }
            }
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Context context_ = Context::line_start;
    std::size_t table_depth_ = 0;         // of the table the last header named; the root is 0
    std::size_t depth_ = 0;               // of the key part, header part or value being read
    std::vector<Open> open_;              // the arrays and inline tables of the value being read
    std::optional<std::size_t> awaited_;  // the depth of the element or member a bracket or ',' opened
};

}  // namespace

bool nests_too_deeply(std::string_view text) {
    return NestingDepthTracker{text}.exceeds_bound();
}

}  // namespace admin_cli
