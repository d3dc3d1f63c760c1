#include "cli/state_plan_file.hpp"

#include "cli/private_file.hpp"
#include "config/file_text.hpp"

namespace admin_cli {

void write_saved_plan_file(const std::string& path, const SavedPlan& plan) {
    write_private_file(path, saved_plan_text(plan), "plan file");
}

SavedPlan read_saved_plan_file(const std::string& path) {
    return read_saved_plan(read_text_file(path));
}

}  // namespace admin_cli
