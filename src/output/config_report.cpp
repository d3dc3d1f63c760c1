/*
 * Renders a loaded configuration with its warnings, or a list of configuration reasons, as text or
 * as indented JSON. The two present functions choose the form and return a string, leaving the
 * printing to the caller. Both JSON forms go through dump, which refuses text that is not UTF-8.
 * The ordered JSON type keeps members as they were added, so the order of the code is the order of
 * the output.
 */
#include "output/config_report.hpp"

#include "config/duration_value.hpp"
#include "core/error.hpp"
#include "output/json_terminal_safe.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <string_view>
#include <utility>

namespace admin_cli {
namespace {

using Json = nlohmann::ordered_json;

// Plain when a script can take the rest of the line as it stands; quoted otherwise.
std::string value_text(std::string_view value) {
    // The value is quoted first to see whether that changes it: a length of just two more is taken
    // to mean that only the quotes were added. An empty value, or one with a space at either end,
    // stays quoted, since its extent would not show.
    std::string quoted = quote_escaped(value);
    const bool plain =
        !value.empty() && !value.starts_with(' ') && !value.ends_with(' ') && quoted.size() == value.size() + 2;
    return plain ? std::string{value} : quoted;
}

// The longest fixed label sets the column: 15 characters, the colon and one space make 17.
constexpr std::size_t kLabelWidth = std::string_view{"key_file_exists: "}.size();

std::string labelled(std::string_view name, std::string_view value) {
    std::string label = std::string{name} + ':';
    // Pads "url:" with 13 spaces, but would also cut a label that is too long, so a name longer
    // than key_file_exists needs a larger kLabelWidth.
    label.resize(kLabelWidth, ' ');
    return label + std::string{value} + '\n';
}

std::string text_form(const LoadedConfiguration& loaded, bool key_file_exists,
                      const std::vector<ConfigWarning>& warnings) {
    const ClientConfig& config = loaded.config;
    const std::array<std::pair<std::string_view, std::string>, 6> lines{{
        {"file", value_text(loaded.file)},
        {"shape", std::string{shape_name(loaded.shape)}},
        {"url", value_text(config.url)},
        {"key_file", config.key_file ? value_text(*config.key_file) : "none"},
        {"key_file_exists", key_file_exists ? "yes" : "no"},
        {"timeout", exact_seconds_text(config.timeout)},
    }};
    std::string out;
    if (!loaded.context.empty()) out += labelled("context", value_text(loaded.context));
    for (const auto& [name, value] : lines) out += labelled(name, value);
    if (loaded.ca_file) out += labelled("ca_file", value_text(*loaded.ca_file));
    for (const ConfigWarning& warning : warnings)
        out += labelled("warning", '`' + warning.key_path + "`: " + warning.text);
    return out;
}

std::string dump(const Json& document) {
    try {
        // The strict handler makes dump throw on bytes that are not UTF-8, where journal_line
        // replaces them.
        return terminal_safe_json(document.dump(2, ' ', false, Json::error_handler_t::strict)) + '\n';
    } catch (const Json::exception& error) {
        // A path given on the command line need not be UTF-8; JSON cannot carry it truthfully.
        throw CoreError::invalid_data(error.what());
    }
}

std::string json_form(const LoadedConfiguration& loaded, bool key_file_exists,
                      const std::vector<ConfigWarning>& warnings) {
    // Made an array from the start so that having no warnings prints as [] and not as null.
    Json warning_list = Json::array();
    for (const ConfigWarning& warning : warnings)
        warning_list.push_back({{"key", warning.key_path}, {"text", warning.text}});
    const ClientConfig& config = loaded.config;
    Json document{
        {"file", loaded.file},
        {"shape", shape_name(loaded.shape)},
        {"url", config.url},
        {"key_file", config.key_file ? Json(*config.key_file) : Json(nullptr)},
        {"key_file_exists", key_file_exists},
        {"timeout", Json{{"seconds", config.timeout.seconds}, {"nanoseconds", config.timeout.nanoseconds}}},
        {"warnings", std::move(warning_list)},
    };
    // Only a run with a named context has these, so that other runs print what they always did.
    if (!loaded.context.empty()) document["context"] = loaded.context;
    // Added after warnings, so context and ca_file end the document, while the text form puts
    // context first.
    if (loaded.ca_file) document["ca_file"] = *loaded.ca_file;
    return dump(document);
}

// Each reason carries the same seven members, with null for an absent position or suggestion, so a
// reader need not test for missing keys.
Json reason_json(const ConfigReason& reason) {
    return {
        {"shape", shape_name(reason.shape)},
        {"key", reason.key_path},
        {"line", reason.position ? Json(reason.position->line) : Json(nullptr)},
        {"column", reason.position ? Json(reason.position->column) : Json(nullptr)},
        {"problem", reason.problem},
        {"expected", reason.expected},
        {"suggestion", reason.suggestion ? Json(*reason.suggestion) : Json(nullptr)},
    };
}

}  // namespace

std::string present_configuration(const LoadedConfiguration& loaded, bool key_file_exists,
                                  const std::vector<ConfigWarning>& warnings, bool json, bool silent) {
    // silent wins over json, and returning before dump means that a path that is not UTF-8 raises
    // no error in that case.
    if (silent) return {};
    return json ? json_form(loaded, key_file_exists, warnings) : text_form(loaded, key_file_exists, warnings);
}

std::string present_config_reasons(const std::vector<ConfigReason>& reasons, bool json) {
    if (json) {
        // An empty list of reasons gives an empty array here but an empty string in the text form.
        Json list = Json::array();
        for (const ConfigReason& reason : reasons) list.push_back(reason_json(reason));
        return dump(list);
    }
    std::string out;
    for (const ConfigReason& reason : reasons) out += "  " + reason_text(reason) + '\n';
    return out;
}

}  // namespace admin_cli
