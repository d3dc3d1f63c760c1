#include "output/config_report.hpp"

#include "core/error.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <utility>

namespace admin_cli {
namespace {

using Json = nlohmann::ordered_json;

// Nanoseconds as a decimal fraction without trailing zeros, so the text is exact.
std::string seconds_text(const Duration& duration) {
    std::string text = std::to_string(duration.seconds);
    if (duration.nanoseconds != 0) {
        std::string fraction = std::to_string(duration.nanoseconds);
        fraction.insert(0, 9 - fraction.size(), '0');
        while (fraction.ends_with('0')) fraction.pop_back();
        text += '.' + fraction;
    }
    return text + 's';
}

// Plain when a script can take the rest of the line as it stands; quoted otherwise.
std::string value_text(std::string_view value) {
    std::string quoted = quote_escaped(value);
    const bool plain =
        !value.empty() && !value.starts_with(' ') && !value.ends_with(' ') && quoted.size() == value.size() + 2;
    return plain ? std::string{value} : quoted;
}

std::string text_form(const LoadedConfiguration& loaded, bool key_file_exists) {
    const ClientConfig& config = loaded.config;
    const std::array<std::pair<std::string_view, std::string>, 6> lines{{
        {"file", value_text(loaded.file)},
        {"shape", std::string{shape_name(loaded.shape)}},
        {"url", value_text(config.url)},
        {"key_file", config.key_file ? value_text(*config.key_file) : "none"},
        {"key_file_exists", key_file_exists ? "yes" : "no"},
        {"timeout", seconds_text(config.timeout)},
    }};
    constexpr std::size_t kWidth = std::string_view{"key_file_exists: "}.size();
    std::string out;
    for (const auto& [name, value] : lines) {
        std::string label = std::string{name} + ':';
        label.resize(kWidth, ' ');
        out += label + value + '\n';
    }
    return out;
}

std::string json_form(const LoadedConfiguration& loaded, bool key_file_exists) {
    const ClientConfig& config = loaded.config;
    const Json document{
        {"file", loaded.file},
        {"shape", shape_name(loaded.shape)},
        {"url", config.url},
        {"key_file", config.key_file ? Json(*config.key_file) : Json(nullptr)},
        {"key_file_exists", key_file_exists},
        {"timeout", Json{{"seconds", config.timeout.seconds}, {"nanoseconds", config.timeout.nanoseconds}}},
    };
    try {
        return document.dump(2, ' ', false, Json::error_handler_t::strict) + '\n';
    } catch (const Json::exception& error) {
        // A path given on the command line need not be UTF-8; JSON cannot carry it truthfully.
        throw CoreError::invalid_data(error.what());
    }
}

}  // namespace

std::string present_configuration(const LoadedConfiguration& loaded, bool key_file_exists, bool json, bool silent) {
    if (silent) return {};
    return json ? json_form(loaded, key_file_exists) : text_form(loaded, key_file_exists);
}

}  // namespace admin_cli
