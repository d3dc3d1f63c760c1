#include "admin/key_file_io.hpp"

#include "core/file_descriptor.hpp"
#include "core/unicode_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace admin_cli {
namespace {

// Far above any key file; stops a path such as /dev/zero from filling memory.
constexpr std::size_t max_key_file_size = 1 << 20;

// Removes the temporary file on every way out, including after a successful link.
class TemporaryName {
public:
    explicit TemporaryName(std::string path) : path_(std::move(path)) {}
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    ~TemporaryName() { ::unlink(path_.c_str()); }
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

std::string temporary_template(const std::string& path) {
    const std::filesystem::path target{path};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-XXXXXX";
    return (target.parent_path() / name).string();
}

}  // namespace

bool key_file_present(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void create_key_file(const std::string& path, std::string_view text) {
    std::string name = temporary_template(path);
    // mkostemp creates the file exclusively with mode 600 (less the umask).
    FileDescriptor file{::mkostemp(name.data(), O_CLOEXEC)};
    if (file.get() < 0) throw CoreError::io(system_error_text(errno));
    const TemporaryName temporary{std::move(name)};

    if (const int error = write_all(file.get(), text)) throw CoreError::io(system_error_text(error));
    if (::fsync(file.get()) != 0) throw CoreError::io(system_error_text(errno));
    if (const int error = file.close()) throw CoreError::io(system_error_text(error));

    // link never replaces: if the name appeared since the presence check, that file wins.
    if (::link(temporary.path().c_str(), path.c_str()) != 0 && errno != EEXIST)
        throw CoreError::io(system_error_text(errno));
}

CoreError key_file_read_error(std::string_view description) {
    return CoreError::io("Failed to read admin key file: " + std::string{description});
}

SecretString read_key_file(const std::string& path) {
    // O_NONBLOCK keeps a FIFO without a writer from blocking the run forever.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.get() < 0) throw key_file_read_error(system_error_text(errno));

    // Sized from the file's metadata; growing copies into a new buffer and wipes the old one, so
    // no copy of the key is left behind.
    struct stat info {};
    const bool sized = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    std::size_t capacity = sized ? std::min<std::size_t>(info.st_size, max_key_file_size) + 1 : 4096;
    SecretString text{std::string(capacity, '\0')};
    std::size_t filled = 0;
    while (filled <= max_key_file_size) {
        if (filled == text.view().size()) {
            capacity = std::min(2 * capacity, max_key_file_size + 1);
            SecretString larger{std::string(capacity, '\0')};
            std::memcpy(larger.buffer().data(), text.view().data(), filled);
            text = std::move(larger);
        }
        std::string& buffer = text.buffer();
        const ssize_t got = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw key_file_read_error(system_error_text(errno));
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > max_key_file_size) throw key_file_read_error("file is larger than 1 MiB");
    text.buffer().resize(filled);
    if (!is_valid_utf8(text.view())) throw key_file_read_error("file is not valid UTF-8 text");
    return text;
}

}  // namespace admin_cli
