/*
 * Looks at a loaded configuration and at the file system and collects findings in one list, in a
 * fixed order: relative key path, key directory, time-out. The shape picks the key names the
 * findings carry, while the values come from the same ClientConfig for both shapes. The relative
 * test reads the path as written and the directory test the path in the config, so one key file
 * can yield two findings.
 */
#include "config/config_warnings.hpp"

#include "config/duration_value.hpp"
#include "core/error.hpp"
#include "core/file_descriptor.hpp"
#include "core/file_system.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace admin_cli {
namespace {

// Needs a path with a slash: "/etc/app/key" gives "/etc/app", and "/key" gives "/" where a plain
// cut would leave an empty string.
std::string directory_of(const std::string& absolute_path) {
    const auto slash = absolute_path.rfind('/');
    return slash == 0 ? std::string{"/"} : absolute_path.substr(0, slash);
}

// Where the chosen shape sets the value a warning is about.
struct Keys {
    std::string_view key_file;
    std::string_view timeout;
};

Keys keys_of(ConfigShape shape) {
    if (shape == ConfigShape::Client) return {"key_file", "timeout"};
    return {"admin.key_file", "server.timeout"};
}

// Adds at most one warning, since a failed test makes the later ones pointless.
void check_key_directory(const std::string& key_file, std::string_view key, std::vector<ConfigWarning>& warnings) {
    const std::string directory = directory_of(key_file);
    const std::string where = "the key file's directory " + quote_escaped(directory);
    struct stat status {};
    if (::stat(directory.c_str(), &status) != 0) {
        // Saved at once, as building the message may change errno.
        const int error = errno;
        warnings.push_back({std::string{key}, where + (error == ENOENT ? std::string{" does not exist"}
                                                                       : ": " + system_error_text(error))});
        return;
    }
    if (!S_ISDIR(status.st_mode)) {
        warnings.push_back({std::string{key}, where + " is not a directory"});
        return;
    }
    // A key that exists is only read; one still to be made is created there by the first run.
    if (!path_exists(key_file) && ::access(directory.c_str(), W_OK | X_OK) != 0) {
        warnings.push_back({std::string{key}, where + " cannot be written, so the key cannot be created there"});
    }
}

}  // namespace

std::vector<ConfigWarning> config_warnings(const LoadedConfiguration& loaded) {
    std::vector<ConfigWarning> warnings;
    const Keys keys = keys_of(loaded.shape);
    const ClientConfig& config = loaded.config;
    if (loaded.written_key && !loaded.written_key->starts_with('/')) {
        warnings.push_back({std::string{keys.key_file}, "the key file " + quote_escaped(*loaded.written_key) +
                                                            " is relative; it resolves against the directory " +
                                                            quote_escaped(loaded.directory)});
    }
    if (config.key_file) check_key_directory(*config.key_file, keys.key_file, warnings);
    // Looks at whole seconds, so 999 ms is caught and so is a time-out of zero.
    if (config.timeout.seconds == 0) {
        warnings.push_back({std::string{keys.timeout},
                            "the time-out of " + exact_seconds_text(config.timeout) + " is under one second"});
    }
    return warnings;
}

}  // namespace admin_cli
