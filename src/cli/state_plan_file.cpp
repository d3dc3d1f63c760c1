#include "cli/state_plan_file.hpp"

#include "cli/private_file.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace admin_cli {
namespace {

// Far above the plan of a 10,000-change file (about 1 MB); a larger file is not a plan.
constexpr std::size_t kMaxPlanSize = 64 * 1024 * 1024;

constexpr std::string_view kWhat = "plan file";

CoreError write_failure(const std::string& path, int error_number) {
    return CoreError::io("failed to write plan file `" + path + "`: " + system_error_text(error_number));
}

CoreError read_failure(const std::string& path, int error_number) {
    return CoreError::io("failed to read plan file `" + path + "`: " + system_error_text(error_number));
}

// Opened without waiting (a FIFO must not hang the run) and read whole from the descriptor
// whose kind and mode were checked.
std::string read_regular_file(const std::string& path, int flags, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
    if (fd < 0) throw read_failure(path, errno);
    FileDescriptor file{fd};
    if (::fstat(file.get(), &info) != 0) throw read_failure(path, errno);
    if (!S_ISREG(info.st_mode)) throw not_regular_file(kWhat, path);
    if (static_cast<std::size_t>(info.st_size) > kMaxPlanSize)
        throw CoreError::failed("plan file `" + path + "` is larger than any saved plan");
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw read_failure(path, errno);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxPlanSize)
            throw CoreError::failed("plan file `" + path + "` is larger than any saved plan");
    }
    return text;
}

// Only a new name or an earlier saved plan may be written over.
void refuse_to_overwrite(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw write_failure(path, errno);
    }
    if (!S_ISREG(info.st_mode)) throw not_regular_file(kWhat, path);
    if (!looks_like_saved_plan(read_regular_file(path, O_NOFOLLOW, info)))
        throw CoreError::failed("`" + path +
                                "` exists and is not a saved plan; nothing was written (name a new file or remove it)");
}

}  // namespace

void write_saved_plan_file(const std::string& path, const SavedPlan& plan) {
    const std::string text = saved_plan_text(plan);
    refuse_to_overwrite(path);
    write_private_file(path, text, kWhat, PrivateTarget::RegularOnly);
}

SavedPlan read_saved_plan_file(const std::string& path) {
    struct stat info {};
    std::string text = read_regular_file(path, 0, info);
    // As ssh refuses a loose key: whoever else can write the plan can choose what it does.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw CoreError::failed("plan file `" + path +
                                "` may be written by group or others; run chmod go-w on it, or plan again");
    return read_saved_plan(text);
}

}  // namespace admin_cli
