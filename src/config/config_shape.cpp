/*
 * Decides whether a configuration document is a client or a gateway file by reading it as each in
 * turn. A failed attempt leaves a reason and a progress count; when both fail, the reasons are
 * ordered by progress and thrown together in one ConfigShapeError. explain_config_failure gets
 * those reasons back, and reason_text words each one for display.
 */
#include "config/config_shape.hpp"

#include "config/client_file.hpp"

#include <algorithm>
#include <utility>

namespace admin_cli {
namespace {

constexpr const char* kNoShape = "data did not match any variant of untagged enum ConfigVariant";

ConfigReason reason_of(ConfigShape shape, const ConfigReadError& error) {
    return {shape, error.key_path(), error.position(), error.problem(), error.expected(), error.suggestion()};
}

// Reads the document as one shape; on failure keeps the reason and how far the reader got.
template <class Read>
auto attempt(Read read, ConfigShape shape, std::optional<std::pair<ConfigReason, std::size_t>>& failure)
    -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const ConfigReadError& error) {
        failure.emplace(reason_of(shape, error), error.progress());
    } catch (const CoreError& error) {
        // A plain CoreError tells nothing of how far reading got, so it ranks lowest, at 0.
        // Exceptions of other types pass through.
        failure.emplace(reason_of(shape, ConfigReadError{error}), 0);
    }
    return std::nullopt;
}

}  // namespace

std::string_view shape_name(ConfigShape shape) {
    return shape == ConfigShape::Client ? "client" : "gateway";
}

ConfigShapeError::ConfigShapeError(std::vector<ConfigReason> reasons)
    : CoreError(ErrorKind::InvalidData, kNoShape), reasons_(std::move(reasons)) {}

// The file carries no mark of its shape: it is the first shape whose rules it meets. The
// reasons either reader gave travel beside the one message a run shows.
ConfigVariant decide_shape(const toml::table& document) {
    std::optional<std::pair<ConfigReason, std::size_t>> as_client;
    if (auto client = attempt([&] { return read_client_file(document); }, ConfigShape::Client, as_client)) {
        return std::move(*client);
    }
    std::optional<std::pair<ConfigReason, std::size_t>> as_gateway;
    if (auto gateway = attempt([&] { return read_gateway_config(document); }, ConfigShape::Gateway, as_gateway)) {
        return std::move(*gateway);
    }
    // Both optionals are set here, since attempt fills its failure whenever it returns nullopt.
    std::vector<ConfigReason> reasons{std::move(as_client->first), std::move(as_gateway->first)};
    // The reader that got further is the likelier intent, so its reason goes first: client 1 and
    // gateway 3 puts the gateway first. On a tie the client stays ahead.
    if (as_gateway->second > as_client->second) std::swap(reasons[0], reasons[1]);
    throw ConfigShapeError{std::move(reasons)};
}

// Runs the whole decision again and drops its result; an empty list means the document fits a
// shape.
std::vector<ConfigReason> explain_config_failure(const toml::table& document) {
    try {
        decide_shape(document);
    } catch (const ConfigShapeError& error) {
        return error.reasons();
    }
    return {};
}

std::string reason_text(const ConfigReason& reason) {
    std::string text = "as a " + std::string{shape_name(reason.shape)} + " file: ";
    if (reason.position) {
        text += "line " + std::to_string(reason.position->line) + ", column " +
                std::to_string(reason.position->column) + ": ";
    }
    text += reason.key_path.empty() ? std::string{"the document"} : '`' + reason.key_path + '`';
    text += ": " + reason.problem;
    // A suggestion replaces the expected text, so a reason carrying both shows just the
    // suggestion.
    if (reason.suggestion) return text + "; did you mean `" + *reason.suggestion + "`?";
    if (!reason.expected.empty()) text += "; expected " + reason.expected;
    return text;
}

}  // namespace admin_cli
