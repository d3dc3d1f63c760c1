#include "cli/state_confirm.hpp"

#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace admin_cli {
namespace {

// Longer answers are not the expected one (a context's name) either; reading stops there so a
// stuck key cannot grow memory.
constexpr std::size_t kMaxAnswer = 1024;

// Reads up to the first line feed; false when the input ended before one.
bool read_answer(int fd, std::string& answer) {
    for (;;) {
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw io_error(errno);
        }
        if (n == 0) return false;
        if (byte == '\n') return true;
        if (answer.size() <= kMaxAnswer) answer.push_back(byte);
    }
}

}  // namespace

Confirmation confirm_on_terminal(std::string_view shown, std::string_view question, std::string_view expected) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Confirmation::NoTerminal;
    FileDescriptor terminal{fd};
    std::string text{shown};
    text += question;
    if (const int error = write_all(terminal.get(), text)) throw io_error(error);
    std::string answer;
    if (!read_answer(terminal.get(), answer)) return Confirmation::No;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer == expected ? Confirmation::Yes : Confirmation::No;
}

void ask_before_changes(std::string_view shown, std::string_view command) {
    const std::string name{command};
    switch (confirm_on_terminal(shown, "Make these changes? Only 'yes' goes on: ")) {
    case Confirmation::Yes:
        return;
    case Confirmation::No:
        throw CoreError::failed(name + " cancelled; nothing was changed");
    case Confirmation::NoTerminal:
        break;
    }
    throw CoreError::failed("no terminal to ask on; nothing was changed (give --yes to " + name + " without asking)");
}

}  // namespace admin_cli
