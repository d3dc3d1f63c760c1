#include "admin/key_file_io.hpp"

#include "core/file_descriptor.hpp"
#include "core/file_system.hpp"
#include "core/unicode_text.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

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

// Fixed and short, so that every name the file system accepts for the key file works: a name
// derived from the key file's would be longer than it and could pass the file system's limit.
// mkostemp makes it unique.
std::string temporary_template(const std::string& path) {
    return (std::filesystem::path{path}.parent_path() / ".key-XXXXXX").string();
}

}  // namespace

void create_key_file(const std::string& path, std::string_view text) {
    std::string name = temporary_template(path);
    // mkostemp creates the file exclusively with mode 600 (less the umask).
    FileDescriptor file{::mkostemp(name.data(), O_CLOEXEC)};
    if (file.get() < 0) throw io_error(errno);
    const TemporaryName temporary{std::move(name)};

    if (const int error = write_all(file.get(), text)) throw io_error(error);
    if (::fsync(file.get()) != 0) throw io_error(errno);
    if (const int error = file.close()) throw io_error(error);

    // link never replaces: if the name appeared since the presence check, that file wins.
    if (::link(temporary.path().c_str(), path.c_str()) != 0 && errno != EEXIST) throw io_error(errno);
}

CoreError key_file_read_error(std::string_view description) {
    return CoreError::io("Failed to read admin key file: " + std::string{description});
}

SecretString read_key_file(const std::string& path) {
    auto text = read_whole_file(path, max_key_file_size);
    if (!text) throw key_file_read_error(text.error().description);
    if (!is_valid_utf8(text->view())) throw key_file_read_error("file is not valid UTF-8 text");
    return std::move(*text);
}

}  // namespace admin_cli
