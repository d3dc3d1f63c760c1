#include "cli/config_check.hpp"

#include "config/load.hpp"
#include "output/config_report.hpp"

#include <sys/stat.h>

namespace admin_cli {
namespace {

// The same question the key loading asks: does the metadata query succeed, following links.
bool path_exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string check_configuration(const Args& args) {
    const LoadedConfiguration loaded = load_configuration_details(args.config);
    const bool key_file_exists = loaded.config.key_file && path_exists(*loaded.config.key_file);
    return present_configuration(loaded, key_file_exists, args.json, args.silent);
}

}  // namespace admin_cli
