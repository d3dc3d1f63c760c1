/*
 * Passes madvise paging advice for the whole pages inside a buffer, choosing the advice by the
 * buffer's size.
 */
#include "core/buffer_pages.hpp"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace admin_cli {

void prepare_for_filling(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    // Advice only: a refusal (no transparent huge pages, a kernel before 5.14) changes nothing.
    if (bytes >= 2 * huge) {
        // Start rounds up and end rounds down, so memory outside the buffer is never advised and
        // madvise gets the aligned start it needs: 10 MiB starting at 5 MiB gives 6 to 14 MiB.
        const std::uintptr_t start = (first + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (first + bytes) & ~(huge - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    } else if (bytes >= 16 * page) {
        const std::uintptr_t start = (first + page - 1) & ~(page - 1);
        const std::uintptr_t end = (first + bytes) & ~(page - 1);
        if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
}

}  // namespace admin_cli
