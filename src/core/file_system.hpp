#pragma once
// File-system queries and whole-file reading, for the configuration file and the key file.

#include "core/secret.hpp"

#include <cstddef>
#include <expected>
#include <string>

namespace admin_cli {

// True when the path's metadata can be read, following symbolic links. Any failure of the query
// (a dangling link, an unsearchable directory) counts as nothing being there; a directory or a
// file of any size counts as existing.
bool path_exists(const std::string& path) noexcept;

struct FileReadFailure {
    enum class Step { open, read } step;
    std::string description;  // the system's message, or "file is larger than N MiB"
};

// Reads the whole file, at most `max_size` bytes. The open cannot hang: a FIFO without a writer
// reads as empty. The reading then waits for a slow writer (a pipe from another process) like
// any blocking read; the run has no clock of its own for it. The text may be secret, so the
// buffer is wiped as it grows.
std::expected<SecretString, FileReadFailure> read_whole_file(const std::string& path, std::size_t max_size);

}  // namespace admin_cli
