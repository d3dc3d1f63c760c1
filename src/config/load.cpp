#include "config/load.hpp"

#include "config/config_shape.hpp"
#include "config/file_text.hpp"
#include "config/nesting_guard.hpp"
#include "core/file_descriptor.hpp"
#include "core/file_system.hpp"
#include "config/gateway/config.hpp"
#include "core/error.hpp"
#include "core/log.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace admin_cli {
namespace {

std::string find_config_file(const std::string& config_path, const std::string& gateway_config_path) {
    if (path_exists(config_path)) return config_path;
    if (path_exists(gateway_config_path)) return gateway_config_path;
    throw ConfigNotFound{config_path, gateway_config_path};
}

toml::table parse_toml(const std::string& text, const std::string& path) {
    if (nests_too_deeply(text)) {
        throw CoreError::invalid_data("TOML document refused: tables, arrays or keys nested more than " +
                                      std::to_string(kMaxNestingDepth) + " levels deep");
    }
    try {
        return toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        const auto& begin = error.source().begin;
        throw CoreError::invalid_data("TOML parse error at line " + std::to_string(begin.line) + ", column " +
                                      std::to_string(begin.column) + ": " + std::string{error.description()});
    }
}

// The parent as a path's components see it: trailing '/' do not start a component, and
// the root and the empty path have none. A bare file name lies in the working directory, so
// its parent is ".".
std::optional<std::string> parent_of(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    if (path.empty() || path == "/") return std::nullopt;
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string{"."};
    std::string_view parent = path.substr(0, slash);
    while (parent.size() > 1 && parent.ends_with('/')) parent.remove_suffix(1);
    return std::string{parent.empty() ? "/" : parent};
}

std::string config_directory(const std::string& config_path) {
    const auto parent = parent_of(config_path);
    if (!parent) throw CoreError::failed("Invalid config path");
    const std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(parent->c_str(), nullptr), &std::free};
    if (!resolved) {
        throw CoreError::io("failed to resolve configuration directory `" + *parent + "`: " + system_error_text(errno));
    }
    return resolved.get();
}

void strip_trailing_slashes(std::string& url) {
    while (url.ends_with('/')) url.pop_back();
}

std::string join(const std::string& directory, const std::string& relative) {
    return directory.ends_with('/') ? directory + relative : directory + '/' + relative;
}

// Everything after finding the file, into `loaded`.
void read_configuration(LoadedConfiguration& loaded, const std::string& config_path) {
    const ConfigVariant document = decide_shape(parse_toml(read_text_file(loaded.file), loaded.file));
    if (std::holds_alternative<GatewayConfig>(document)) loaded.shape = ConfigShape::Gateway;
    log_record(LogLevel::Info, "holvane::config", "Read configuration",
               {{"path", loaded.file}, {"shape", shape_name(loaded.shape)}});
    // The directory comes from the path given, even when the gateway file was read.
    loaded.directory = config_directory(config_path);

    ClientConfig& result = loaded.config;
    if (const auto* client = std::get_if<ClientConfig>(&document)) {
        result = *client;
        strip_trailing_slashes(result.url);
    } else {
        const GatewayConfig& gateway = std::get<GatewayConfig>(document);
        result = to_client_config(gateway);
        loaded.gateway_admin = gateway.admin;
    }
    loaded.written_key = result.key_file;
    if (result.key_file && !result.key_file->starts_with('/')) {
        result.key_file = join(loaded.directory, *result.key_file);
    }
}

}  // namespace

ConfigNotFound::ConfigNotFound(const std::string& config_path, const std::string& gateway_config_path)
    : CoreError(ErrorKind::Failed,
                "Config file not found (tried '" + config_path + "', '" + gateway_config_path + "')") {}

LoadedConfiguration load_configuration_details(const std::string& config_path, const std::string& gateway_config_path) {
    LoadedConfiguration loaded;
    loaded.file = find_config_file(config_path, gateway_config_path);
    try {
        read_configuration(loaded, config_path);
    } catch (CoreError& error) {
        // Some texts (a TOML syntax error, a file of neither shape) do not name the file. The
        // error is rethrown as it is, so that a file of neither shape keeps its reasons.
        error.with_cause("holvane::config", loaded.file + ": " + error.text());
        throw;
    }
    return loaded;
}

ClientConfig load_configuration(const std::string& config_path, const std::string& gateway_config_path) {
    return load_configuration_details(config_path, gateway_config_path).config;
}

}  // namespace admin_cli
