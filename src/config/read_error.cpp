/*
 * Collects the place of a failure piece by piece, so that the error can name it without changing
 * its own text. enter_key and enter_index append path segments, locate records a position, and
 * key_path joins the segments on request.
 */
#include "config/read_error.hpp"

#include "core/ascii.hpp"

#include <algorithm>

namespace admin_cli {
namespace {

// The test for empty is needed because all_of accepts an empty name.
bool is_bare_key(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-';
    });
}

}  // namespace

std::string_view kind_of(const toml::node& value) {
    switch (value.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    default:
        return "nothing";
    }
}

ConfigReadError::ConfigReadError(std::string message, std::string problem, std::string expected)
    : CoreError(ErrorKind::InvalidData, std::move(message)),
      problem_(std::move(problem)),
      expected_(std::move(expected)) {}

// The copied base keeps the other error's kind and text, and that text serves as the problem as
// well.
ConfigReadError::ConfigReadError(const CoreError& error, std::string expected)
    : CoreError(error), problem_(error.text()), expected_(std::move(expected)) {}

std::string ConfigReadError::key_path() const {
    std::string path;
    // Segments are stored innermost first, so they are walked backwards: "cert", "tls", "[0]",
    // "listener" becomes "listener[0].tls.cert", with no dot before an index.
    for (auto segment = segments_.rbegin(); segment != segments_.rend(); ++segment) {
        if (!segment->starts_with('[') && !path.empty()) path += '.';
        path += *segment;
    }
    return path;
}

void ConfigReadError::enter_key(std::string_view name) {
    // A key that is no bare key is written as TOML quotes it, so the path reads back.
    segments_.push_back(is_bare_key(name) ? std::string{name} : quote_escaped(name));
}

void ConfigReadError::enter_index(std::size_t index) {
    segments_.push_back('[' + std::to_string(index) + ']');
}

void ConfigReadError::locate(const toml::source_region& source) {
    // The first position recorded stays, so a later call from an outer reader cannot replace a
    // more exact one. A begin line of 0 means the node has no source place, as real lines count
    // from 1.
    if (position_ || source.begin.line == 0) return;
    position_ = SourcePosition{source.begin.line, source.begin.column};
}

}  // namespace admin_cli
