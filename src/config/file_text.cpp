#include "config/file_text.hpp"

#include "core/error.hpp"
#include "core/file_system.hpp"
#include "core/unicode_text.hpp"

namespace admin_cli {
namespace {

// A configuration file is a few kilobytes; the cap keeps a path that names a device such
// as /dev/zero from eating memory.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

CoreError read_failure(const std::string& path, const std::string& message) {
    return CoreError::io("failed to read from file `" + path + "`: " + message);
}

}  // namespace

std::string read_text_file(const std::string& path) {
    std::string text = read_file_bytes(path, kMaxFileSize);
    if (!is_valid_utf8(text)) throw read_failure(path, "stream did not contain valid UTF-8");
    return text;
}

std::string read_file_bytes(const std::string& path, std::size_t max_size) {
    auto text = read_whole_file(path, max_size);
    if (!text) {
        const FileReadFailure& failure = text.error();
        if (failure.step == FileReadFailure::Step::open) {
            throw CoreError::io("failed to open file `" + path + "`: " + failure.description);
        }
        throw read_failure(path, failure.description);
    }
    return std::move(text->buffer());
}

}  // namespace admin_cli
