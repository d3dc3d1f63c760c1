#include "cli/state_plan_file.hpp"

#include "config/file_text.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace admin_cli {
namespace {

CoreError write_failure(const std::string& path, int error_number) {
    return CoreError::io("failed to write plan file `" + path + "`: " + system_error_text(error_number));
}

}  // namespace

void write_saved_plan_file(const std::string& path, const SavedPlan& plan) {
    const std::string text = saved_plan_text(plan);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw write_failure(path, errno);
    FileDescriptor file{fd};
    // An existing file keeps its mode through O_TRUNC; a plan names every managed account.
    if (::fchmod(file.get(), 0600) != 0) throw write_failure(path, errno);
    if (const int error = write_all(file.get(), text)) throw write_failure(path, error);
    if (const int error = file.close()) throw write_failure(path, error);
}

SavedPlan read_saved_plan_file(const std::string& path) {
    return read_saved_plan(read_text_file(path));
}

}  // namespace admin_cli
