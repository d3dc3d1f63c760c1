#include "cli/password_stdin.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/unicode_text.hpp"

#include <unistd.h>

#include <cerrno>

namespace admin_cli {

SecretString read_password_input(int fd) {
    // One buffer of the whole allowed size plus one byte, so that it never reallocates (a
    // reallocation would free a copy of the secret unwiped) and an over-long input shows
    // without reading it all.
    SecretString input{std::string(kPasswordInputLimit + 1, '\0')};
    std::string& buffer = input.buffer();
    std::size_t size = 0;
    while (size < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CoreError::io(system_error_text(errno));
        }
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    if (size > kPasswordInputLimit) {
        throw CoreError::failed("Password on standard input is longer than " + std::to_string(kPasswordInputLimit) +
                                " bytes");
    }
    buffer.resize(size);  // shrinking keeps the same storage, which the secret wipes whole
    return password_from_input(std::move(input));
}

SecretString password_from_input(SecretString input) {
    std::string& text = input.buffer();
    if (text.ends_with('\n')) {
        text.pop_back();
        if (text.ends_with('\r')) text.pop_back();
    }
    if (!is_valid_utf8(text)) throw CoreError::io("stream did not contain valid UTF-8");
    if (text.find_first_of("\r\n") != std::string::npos) {
        throw CoreError::failed("Password on standard input contains a line feed or carriage return");
    }
    return input;
}

}  // namespace admin_cli
