#pragma once
// The program config_structure reads, and the text it writes. Configuration files are built
// from TOML's structure rather than from bytes: the input is a small program that writes the
// file, so that what byte mutation seldom grows (long dotted keys and headers, arrays and
// inline tables nested over many lines, the same structure repeated hundreds of times) is a
// few bytes away.
//
// Each instruction is one byte, whose value modulo 16 picks it, followed by its operands:
//   0 n bytes...   raw text: the next n bytes as they are
//   1              "[\n", an array opened
//   2              "{ ", an inline table opened
//   3 c            a close: "]", "}", "\n]" or " }, " by c
//   4 lo hi        a dotted key of 1 + (lo + 256 hi) % 16384 bare parts, then " = "
//   5 lo hi        a table header of as many parts
//   6 lo hi        an array-of-tables header of as many parts
//   7              a line end
//   8              ", "
//   9 v            a value from a list (numbers, strings of each kind, dates, empty arrays)
//  10 v            a comment holding brackets or quotes
//  11 v            a key from a list (quoted, literal, dotted, schema names), then " = "
//  12 s n          repeat: the text of the last 1 + s % 8 instructions, written 1 + n more times
//  13 lo hi        a dotted key of quoted and literal parts, then " = "
//  14 v            a value string holding brackets, escapes or a line end
//  15              a blank
// A missing operand reads as 0. The text stops growing at kMaxText. At the end, a key left
// without a value gets one, and the arrays and inline tables the instructions opened and did not
// close are closed, so that most texts parse to their end and the reader's passes over the
// finished tree run.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz::config_structure {

// Enough for 64,000 levels of dotted keys, past what overflows the stack of this build, while
// the loader's cost per input, about 80 ns a byte here, keeps the rate in the hundreds per second.
inline constexpr std::size_t kMaxText = 128 << 10;

// The operand bytes that follow each instruction; raw text (0) has, beyond its length byte,
// as many bytes of text as that length says.
inline constexpr std::array<std::uint8_t, 16> kOperandBytes = {1, 0, 0, 1, 2, 2, 2, 0, 0, 1, 1, 1, 2, 2, 1, 0};

constexpr std::array<std::string_view, 4> kCloses = {"]", "}", "\n]", " }, "};
constexpr std::array<std::string_view, 16> kValues = {"1",
                                                      "1.5",
                                                      "\"s\"",
                                                      "'a.b'",
                                                      "\"\"\"m\n[{\"\"\"",
                                                      "'''[{'''",
                                                      "true",
                                                      "1979-05-27T07:32:00.5Z",
                                                      "07:32:00.25",
                                                      "[]",
                                                      "{}",
                                                      "[[]]",
                                                      "\"10.0.0.0/8\"",
                                                      "\"1m 30s\"",
                                                      "\"http://h:1\"",
                                                      "-0.0e1"};
constexpr std::array<std::string_view, 4> kComments = {"# [{\n", "# ]}\n", "# \"\"\"'\n", "# a.b.c\n"};
constexpr std::array<std::string_view, 16> kKeys = {"a",       "\"q.[k\"", "'l{'",   "k.'m'.\"n\"", "1.5",  "url",
                                                    "timeout", "key_file", "server", "listener",    "bind", "allow",
                                                    "app",     "settings", "remote", "\"\\\"\""};
constexpr std::array<std::string_view, 8> kStrings = {
    "\"[\\\"{\"", "'''\n]}\n'''", "\"\"\"\\\n[\"\"\"", "\"\"\"a\"\"\"\"\"", "'\\'",
    "\"\\\\\"",   "\"#[\"",       "'''''[\n'''"};

class Program {
  public:
    // The text goes to `text`, emptied first: one buffer serves every input, so that its
    // hundred kilobytes are not allocated and faulted in again each time.
    Program(const std::uint8_t* data, std::size_t size, std::string& text) : data_(data), size_(size), text_(text) {
        text_.clear();
    }

    void run() {
        while (pos_ < size_ && text_.size() < kMaxText) {
            starts_.push_back({text_.size(), open_.size()});
            step(next() % 16);
        }
        if (text_.size() > kMaxText) text_.resize(kMaxText);
        finish();
    }

  private:
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::size_t parts() {
        const std::size_t low = next();
        return 1 + (low + 256 * next()) % 16384;
    }

    template <std::size_t N>
    std::string_view pick(const std::array<std::string_view, N>& list) {
        return list[next() % N];
    }

    void dotted(std::string_view first, std::string_view more, std::size_t count) {
        text_ += first;
        for (std::size_t i = 1; i < count && text_.size() < kMaxText; ++i) text_ += more;
    }

    void key(std::string_view first, std::string_view more) {
        dotted(first, more, parts());
        text_ += " = ";
    }

    void header(std::string_view open, std::string_view close) {
        dotted(open, ".h", parts());
        text_ += close;
    }

    void open(std::string_view text, char closer) {
        text_ += text;
        open_ += closer;
    }

    // A key left without its value gets one, and what is open is closed: an inline table on
    // its line (no line end may come before its '}'), an array on a line of its own (which
    // also ends a comment the text may end in).
    void finish() {
        if (text_.ends_with(" = ")) text_ += '1';
        for (auto closer = open_.rbegin(); closer != open_.rend(); ++closer) text_ += *closer == '}' ? " }" : "\n]";
        text_ += '\n';
    }

    void close() {
        text_ += pick(kCloses);
        if (!open_.empty()) open_.pop_back();
    }

    void step(unsigned instruction) {
        switch (instruction) {
        case 0: {
            const std::size_t length = next();
            for (std::size_t i = 0; i < length && pos_ < size_; ++i) text_ += static_cast<char>(next());
            return;
        }
        case 1:
            open("[\n", ']');
            return;
        case 2:
            open("{ ", '}');
            return;
        case 3:
            close();
            return;
        case 4:
            key("k", ".k");
            return;
        case 5:
            header("[h", "]\n");
            return;
        case 6:
            header("[[h", "]]\n");
            return;
        case 7:
            text_ += '\n';
            return;
        case 8:
            text_ += ", ";
            return;
        case 9:
            text_ += pick(kValues);
            return;
        case 10:
            text_ += pick(kComments);
            return;
        case 11:
            text_ += pick(kKeys);
            text_ += " = ";
            return;
        case 12:
            repeat();
            return;
        case 13:
            key("'a'", ".\"b\"");
            return;
        case 14:
            text_ += pick(kStrings);
            return;
        default:
            text_ += ' ';
            return;
        }
    }

    // What a piece opens is opened again by each copy; what it closes, closed again.
    void repeat() {
        const std::size_t span = 1 + next() % 8;
        const std::size_t times = 1 + next();
        // The instructions before this one; starts_.back() is this one's own start.
        const Start from = starts_[starts_.size() - 1 > span ? starts_.size() - 1 - span : 0];
        const std::string piece = text_.substr(from.text);
        const std::string opened = open_.size() > from.open ? open_.substr(from.open) : std::string{};
        const std::size_t closed = from.open > open_.size() ? from.open - open_.size() : 0;
        for (std::size_t i = 0; i < times && text_.size() < kMaxText && !piece.empty(); ++i) {
            text_ += piece;
            open_ += opened;
            open_.resize(open_.size() - std::min(closed, open_.size()));
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string& text_;
    struct Start {
        std::size_t text;  // where the instruction's text begins
        std::size_t open;  // how many arrays and inline tables were open there
    };
    std::vector<Start> starts_;
    std::string open_;  // the closers of what is open, innermost last
};

}  // namespace fuzz::config_structure
