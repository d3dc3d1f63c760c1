#include "cli/config_check.hpp"

#include "cli/run_setup.hpp"
#include "config/config_warnings.hpp"
#include "config/load.hpp"
#include "core/file_system.hpp"
#include "output/config_report.hpp"
#include "rpc/rpc_client.hpp"
#include "url/url.hpp"

namespace admin_cli {
namespace {

LoadedConfiguration load_explained(const Args& args) {
    try {
        return load_run_configuration(args);
    } catch (const ConfigShapeError& error) {
        if (args.silent) throw;
        throw ExplainedFailure{error, present_config_reasons(error.reasons(), args.json)};
    }
}

// The URL as every admin call composes and parses it before anything is sent, so that the
// check refuses it with the run's own text.
void check_url(const ClientConfig& config) {
    parse_url(endpoint_url(config.url, "admin.test"));
}

}  // namespace

std::string check_configuration(const Args& args) {
    const LoadedConfiguration loaded = load_explained(args);
    check_url(loaded.config);
    // Asked as the key loading asks: does the metadata query succeed, following links.
    const bool key_file_exists = loaded.config.key_file && path_exists(*loaded.config.key_file);
    return present_configuration(loaded, key_file_exists, config_warnings(loaded), args.json, args.silent);
}

}  // namespace admin_cli
