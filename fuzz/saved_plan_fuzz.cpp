// A saved plan file: read, and when it reads, written and read again to the same plan.
#include "core/error.hpp"
#include "state/saved_plan.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace admin_cli;
    SavedPlan plan;
    try {
        plan = read_saved_plan(std::string_view{reinterpret_cast<const char*>(data), size});
    } catch (const CoreError&) {
        return 0;
    }
    try {
        if (read_saved_plan(saved_plan_text(plan)) == plan) return 0;
    } catch (const CoreError& error) {
        std::fprintf(stderr, "%s\n", error.report().c_str());
    }
    std::fprintf(stderr, "mismatch: a saved plan written back does not read as itself\n");
    std::abort();
}
