// The rules of a password read from standard input, on bytes in memory and through a file.
#include "cli/password_stdin.hpp"
#include "core/error.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace admin_cli {
namespace {

// The failures are written as report() gives them, so that one table column can hold either a
// password or an error.
const std::string kLineBreak = "Failed(\"Password on standard input contains a line feed or carriage return\")";
const std::string kNotUtf8 = "Io(\"stream did not contain valid UTF-8\")";
const std::string kTooLong = "Failed(\"Password on standard input is longer than 65536 bytes\")";

// The password, or the report form of the failure.
std::string outcome(std::string input) {
    try {
        return std::string{password_from_input(SecretString{std::move(input)}).view()};
    } catch (const CoreError& error) {
        return error.report();
    }
}

// The same through a file descriptor, as standard input would be read.
std::string outcome_of_file(const std::string& content) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    // The reader works on the descriptor and does not see the stdio buffer, so the bytes are
    // flushed first. Writing also left the offset at the end, so it is then set back to the start.
    std::fflush(file);
    ::lseek(::fileno(file), 0, SEEK_SET);
    // The result is kept instead of returned from inside the try, so the file is closed on success
    // and on failure.
    std::string result;
    try {
        result = std::string{read_password_input(::fileno(file)).view()};
    } catch (const CoreError& error) {
        result = error.report();
    }
    std::fclose(file);
    return result;
}

TEST(PasswordInput, LineEndingsAndText) {
    // One final "\n" or "\r\n" is dropped, and a line break left after that is an error:
    // "pw\r\r\n" becomes "pw\r" and fails. The NUL case gives its lengths because a plain literal
    // would end at the NUL. "\xed\xa0\x80" is an encoded surrogate, which UTF-8 forbids.
    const std::pair<std::string, std::string> cases[] = {
        {"pw\n", "pw"},
        {"pw", "pw"},
        {"pw\r\n", "pw"},
        {"", ""},
        {"\n", ""},
        {"\r\n", ""},
        {" p\xc3\xa4ss\t \n", " p\xc3\xa4ss\t "},
        {std::string{"nul\0byte\n", 9}, std::string{"nul\0byte", 8}},
        {"pw\n\n", kLineBreak},
        {"a\nb", kLineBreak},
        {"pw\r", kLineBreak},
        {"pw\r\r\n", kLineBreak},
        {"\rpw\n", kLineBreak},
        {"\xff\n", kNotUtf8},
        {"ok\xc3", kNotUtf8},
        {"\xed\xa0\x80", kNotUtf8},
        // Text is checked before line breaks: both faults report the encoding.
        {"\xff\nx", kNotUtf8},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(outcome(input), expected) << testing::PrintToString(input);
}

// The limit applies to the bytes read, not to the password left over. 65535 characters and a line
// feed make 65536 bytes and pass; 65536 characters and a line feed make 65537 and fail, though the
// password alone would fit.
TEST(PasswordInput, SizeLimitCountsTheLineEnding) {
    const std::string at_limit(kPasswordInputLimit, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {at_limit, at_limit},
        {at_limit.substr(1) + "\n", at_limit.substr(1)},
        {at_limit + "\n", kTooLong},
        {at_limit + at_limit + at_limit, kTooLong},
        {"pw\r\n", "pw"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(outcome_of_file(input), expected) << input.size();
}

TEST(PasswordInput, ReadFailureIsAnIoError) {
    try {
        // -1 is never an open descriptor, so the read fails with EBADF, whose system text the
        // report carries.
        read_password_input(-1);
        FAIL() << "read from no descriptor succeeded";
    } catch (const CoreError& error) {
        EXPECT_EQ(error.report(), "Io(\"Bad file descriptor\")");
    }
}

}  // namespace
}  // namespace admin_cli
