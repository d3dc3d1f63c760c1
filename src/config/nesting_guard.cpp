#include "config/nesting_guard.hpp"

#include <vector>

namespace admin_cli {
namespace {

// A small TOML lexer that knows only what decides whether a '.' separates key parts: strings
// (four kinds, two of them spanning lines), comments, table headers, and where keys and values
// stand, inline tables included.
class KeySeparatorCounter {
  public:
    explicit KeySeparatorCounter(std::string_view text) : text_(text) {}

    bool exceeds_bound() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                end_line();
            } else if (c == '#') {
                skip_comment();
                continue;
            } else if (c == '"' || c == '\'') {
                skip_string(c);
                if (context_ == Context::line_start) context_ = Context::key;
                continue;
            } else if (c == '.') {
                if ((context_ == Context::key || context_ == Context::header) &&
                    ++separators_ > kMaxKeySeparatorsPerLine) {
                    return true;
                }
            } else if (c != ' ' && c != '\t' && c != '\r') {
                structural(c);
            }
            ++pos_;
        }
        return false;
    }

  private:
    enum class Context { line_start, key, header, value };

    void end_line() {
        separators_ = 0;
        // An array may go on over several lines; everything else ends with its line.
        if (open_.empty()) context_ = Context::line_start;
    }

    void structural(char c) {
        switch (context_) {
        case Context::line_start:
            context_ = c == '[' ? Context::header : Context::key;
            return;
        case Context::header:
            if (c == ']') context_ = Context::value;  // nothing but a comment may follow
            return;
        case Context::key:
            if (c == '=')
                context_ = Context::value;
            else if (c == '}' && !open_.empty())
                close();  // the empty inline table
            return;
        case Context::value:
            if (c == '[' || c == '{') {
                open_.push_back(c);
                if (c == '{') context_ = Context::key;
            } else if ((c == ']' || c == '}') && !open_.empty()) {
                close();
            } else if (c == ',' && !open_.empty() && open_.back() == '{') {
                context_ = Context::key;
            }
            return;
        }
    }

    void close() {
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
    // three quotes open a string that may span lines.
    void skip_string(char quote) {
        const bool multi_line = is_triple(quote) && context_ != Context::key && context_ != Context::header &&
                                context_ != Context::line_start;
        pos_ += multi_line ? 3 : 1;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\\' && quote == '"') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') separators_ = 0;
                pos_ += 2;
                continue;
            }
            if (c == '\n') {
                if (!multi_line) return;  // unterminated: the reader reports it
                separators_ = 0;
            }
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
    std::size_t separators_ = 0;
    Context context_ = Context::line_start;
    std::vector<char> open_;  // the arrays and inline tables of the value being read
};

}  // namespace

bool nests_keys_too_deeply(std::string_view text) {
    return KeySeparatorCounter{text}.exceeds_bound();
}

}  // namespace admin_cli
