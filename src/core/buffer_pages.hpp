#pragma once
// Large buffers written once from start to end: a reply body, a decoded list, a printed table.

#include <cstddef>

namespace admin_cli {

// Readies a freshly reserved buffer for being written. Otherwise each 4 KiB of it takes a page
// fault when first written, and on a virtual machine those faults were most of the system time
// of listing 100,000 users. From 4 MiB on, the 2 MiB-aligned part is advised for transparent
// huge pages; from 64 KiB on, the pages are populated in one call instead. Only advice: where
// the kernel refuses, nothing changes.
void prepare_for_filling(const void* data, std::size_t bytes);

// The same for a string's or a vector's whole reserved storage.
template <class Buffer>
void prepare_for_filling(const Buffer& buffer) {
    prepare_for_filling(buffer.data(), buffer.capacity() * sizeof(*buffer.data()));
}

}  // namespace admin_cli
