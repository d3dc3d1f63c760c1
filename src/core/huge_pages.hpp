#pragma once
// Large buffers written once from start to end: a reply body, a decoded list, a printed table.

#include <cstddef>

namespace admin_cli {

// Asks the kernel to back the 2 MiB-aligned part of a freshly reserved buffer with huge pages.
// Otherwise each 4 KiB of a buffer of tens of megabytes takes a page fault when first written,
// and those faults were most of the system time of listing 100,000 users. Only advice: where
// transparent huge pages are off, or for a buffer under 4 MiB, nothing changes.
void prefer_huge_pages(const void* data, std::size_t bytes);

// The same for a string's or a vector's whole reserved storage.
template <class Buffer>
void prefer_huge_pages_for(const Buffer& buffer) {
    prefer_huge_pages(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

}  // namespace admin_cli
