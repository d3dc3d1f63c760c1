#pragma once
// The saved plan on disk: written readable by its owner only, read back whole.

#include "state/saved_plan.hpp"

#include <string>

namespace admin_cli {

// Writes the plan to `path` with mode 0600, also when the file existed with another mode.
// Fails with Io and the system's text.
void write_saved_plan_file(const std::string& path, const SavedPlan& plan);

// Reads and checks a saved plan; Io when it cannot be read, InvalidData when it is malformed.
SavedPlan read_saved_plan_file(const std::string& path);

}  // namespace admin_cli
