#pragma once
// The saved plan on disk: written readable by its owner only, over nothing but a new name or
// an earlier saved plan, and read back only from a file no one else may have changed.

#include "state/saved_plan.hpp"

#include <string>

namespace admin_cli {

// Writes the plan to `path` with mode 0600, also when the file existed with another mode.
// Refuses (Failed) a path that is not a regular file (a FIFO, a device, a directory, a
// symbolic link) and a file that is not a saved plan (the state file, say); Io with the
// system's text when writing fails.
void write_saved_plan_file(const std::string& path, const SavedPlan& plan);

// Reads and checks a saved plan; Io when it cannot be read, Failed when it is not a regular
// file or group or others may write it, InvalidData (LocatedError) when it is malformed.
SavedPlan read_saved_plan_file(const std::string& path);

}  // namespace admin_cli
