// The numeric and duration texts of configuration values, and time stamps as a reply writes
// them in a string.
#include "config/duration_value.hpp"
#include "config/count_value.hpp"
#include "core/error.hpp"
#include "rpc/timestamp_decode.hpp"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    try {
        admin_cli::parse_count_text(text);
    } catch (const admin_cli::CoreError&) {}
    try {
        admin_cli::parse_duration_text(text);
    } catch (const admin_cli::CoreError&) {}
    try {
        // nlohmann refuses invalid UTF-8 only when dumping, so any bytes may stand in a string.
        admin_cli::decode_timestamp(nlohmann::json(std::string{text}), "created");
    } catch (const admin_cli::CoreError&) {}
    return 0;
}
